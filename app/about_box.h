// The about box (version line, the maker's notice, web and mail links) and
// the help file beside the program.
#pragma once

#include "winui/dialog.h"

namespace kelvaros::app {

class CAboutBox : public winui::Dialog {
 public:
  CAboutBox();

 protected:
  bool OnInitDialog() override;
  bool OnMessage(UINT message, WPARAM wparam, LPARAM lparam, INT_PTR* result) override;

 private:
  bool IsLink(HWND control) const;
};

// Opens "KVRHELP.HLP" in the program's folder through the shell; the shell
// reports a missing file itself.
void OpenHelp();

}  // namespace kelvaros::app
