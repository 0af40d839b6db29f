// The about box and the help command.
#include "app/about_box.h"

#include <cstdio>

#include "app/app_texts.h"
#include "app/resource.h"
#include "app/version.h"
#include "winui/shell.h"
#include "winui/text.h"

namespace kelvaros::app {

CAboutBox::CAboutBox() : Dialog(IDD_ABOUT) {
  OnCommand(IDC_ABOUT_WEB, STN_CLICKED, [] { winui::OpenLink(winui::Widen(KELVAROS_WEB_TEXT)); });
  OnCommand(IDC_ABOUT_MAIL, STN_CLICKED,
            [] { winui::OpenLink(winui::Widen(std::string("mailto:") + KELVAROS_MAIL_TEXT)); });
}

bool CAboutBox::OnInitDialog() {
  char line[64];
  snprintf(line, sizeof line, app_texts::kVersionFormat, KELVAROS_VERSION_TEXT);
  SetItemText(IDC_ABOUT_VERSION, line);
  return true;
}

bool CAboutBox::IsLink(HWND control) const {
  return control != nullptr && (control == Item(IDC_ABOUT_WEB) || control == Item(IDC_ABOUT_MAIL));
}

HBRUSH CAboutBox::OnStaticColour(HDC dc, HWND control) {
  if (!IsLink(control)) return nullptr;
  // Blue text on the dialog's own background.
  SetTextColor(dc, RGB(0, 0, 255));
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  return GetSysColorBrush(COLOR_BTNFACE);
}

bool CAboutBox::OnSetCursor(HWND over) {
  if (!IsLink(over)) return false;
  SetCursor(LoadCursorW(nullptr, IDC_UPARROW));
  return true;
}

void OpenHelp() {
  std::wstring program = winui::ProgramPath();
  if (program.empty()) return;
  std::wstring folder = winui::RemoveFileSpec(program);
  if (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  winui::ShellOpen(folder + L"\\KVRHELP.HLP");
}

}  // namespace kelvaros::app
