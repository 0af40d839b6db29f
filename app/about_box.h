// The about box (name, version and licence) and the help page beside the
// program.
#pragma once

#include "winui/dialog.h"

namespace kelvaros::app {

class CAboutBox : public winui::Dialog {
 public:
  CAboutBox();

 protected:
  bool OnInitDialog() override;
};

// The help page's file name, installed beside the program.
inline constexpr wchar_t kHelpFileName[] = L"kelvaros.html";

// Opens the help page beside the program with the system's browser (the
// shell's "open"); a box owned by `owner` says when it is missing or
// cannot be opened.
void OpenHelp(const winui::Window& owner);

}  // namespace kelvaros::app
