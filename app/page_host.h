// What the Split and Join pages share through the main window: its handle
// (status line and progress bar), the start-up arguments, the shared
// tooltip and the Options page.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "winui/tooltip.h"

namespace kelvaros::app {

class COptionsDlg;
class Taskbar;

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
  // A lone argument that names a file or folder which exists (a file
  // dropped on the program's icon): it goes where a dropped path goes.
  bool IsLonePath() const;

  // From the process's command line.
  static StartArguments FromCommandLine();
};

// Held by the main dialog, which fills it in; the pages only read it (and
// register their controls with the tooltip).
struct PageHost {
  // The main window: set by the main dialog when its window initialises.
  HWND main = nullptr;
  // Set by the main dialog before any page exists.
  StartArguments arguments;
  // Made by the main dialog; lives as long as the PageHost.
  winui::SharedTooltip tooltip;
  // The Options page, a member of the main dialog: runs read their options
  // from it.
  COptionsDlg* options = nullptr;
  // The taskbar button, made by the main dialog when its window
  // initialises; used on the interface thread only.
  Taskbar* taskbar = nullptr;
};

// A path without its last component, as the system's remove-file-spec
// forms it (ANSI bytes in and out): a root keeps its separator ("C:\f"
// gives "C:\"), a bare name gives "". (core/set/naming.h's FolderOrCurrent
// gives "." for a bare name, for opening files.)
std::string FolderKeepingRoot(const std::string& path);

}  // namespace kelvaros::app
