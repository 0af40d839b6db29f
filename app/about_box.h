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
  // The two links: blue, and a hand over them.
  HBRUSH OnStaticColour(HDC dc, HWND control) override;
  bool OnSetCursor(HWND over) override;

 private:
  bool IsLink(HWND control) const;
};

// Opens "KVRHELP.HLP" in the program's folder through the shell; the shell
// reports a missing file itself.
void OpenHelp();

}  // namespace kelvaros::app
