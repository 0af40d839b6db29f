// What the pages share through the main window: its handle (status line
// and progress bar), the start-up arguments, the shared tooltip, the
// accelerators and the Options page, and the joiner program a self-joining
// split writes.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "selfjoin/sfx_options.h"
#include "winui/tooltip.h"

namespace kelvaros::app {

class COptionsDlg;

// The command line as the pages read it: arguments after the program name,
// as ANSI code page bytes.
struct StartArguments {
  std::vector<std::string> arguments;
  // The second character of the first argument when it is an ASCII
  // letter, lower-cased ('j', 'v', 's' ...); otherwise 0.
  char switch_letter = 0;

  char Switch() const { return switch_letter; }
  // The second argument (the file a page takes), when there are two.
  bool HasFile() const { return arguments.size() >= 2; }
  const std::string& File() const { return arguments[1]; }

  // From the process's command line.
  static StartArguments FromCommandLine();
};

struct PageHost {
  HWND main = nullptr;  // set when the main window initialises
  StartArguments arguments;
  winui::SharedTooltip tooltip;
  HACCEL accelerators = nullptr;  // loaded by the Split page
  COptionsDlg* options = nullptr;
  JoinerWriter* joiner = nullptr;  // none: self-joining splits are refused
  SfxOptions sfx;                  // as last confirmed in their dialog
  // Shows the self-joining options dialog owned by the given page.
  std::function<void(HWND)> show_sfx_options;
};

// A path without its last component, as the system's remove-file-spec
// forms it (ANSI bytes in and out): a root keeps its separator ("C:\f"
// gives "C:\"), a bare name gives "". (core/naming.h's FolderOrCurrent
// gives "." for a bare name, for opening files.)
std::string FolderKeepingRoot(const std::string& path);

}  // namespace kelvaros::app
