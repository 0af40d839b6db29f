// The about box and the help command.
#include "app/about_box.h"

#include <cstdio>

#include "app/app_texts.h"
#include "app/resource.h"
#include "core/run/texts.h"
#include "kelvaros_version.h"
#include "winui/shell.h"
#include "winui/text.h"

namespace kelvaros::app {

// Fills in the about box's version and licence as it opens, and opens the help page from the
// program's folder, with one message box for whichever way that fails.
CAboutBox::CAboutBox() : Dialog(IDD_ABOUT) {}

bool CAboutBox::OnInitDialog() {
  char line[64];
  // "Kelvaros version " takes 17 of the 63 usable bytes, so a version text longer than 46 bytes is
  // cut.
  snprintf(line, sizeof line, app_texts::kVersionFormat, KELVAROS_VERSION_TEXT);
  SetItemText(IDC_ABOUT_VERSION, line);
  SetItemText(IDC_ABOUT_LICENSE, KELVAROS_LICENSE_TEXT "\n" KELVAROS_COPYRIGHT_TEXT);
  return true;
}

void OpenHelp(const winui::Window& owner) {
  std::wstring program = winui::ProgramPath();
  std::wstring folder = winui::RemoveFileSpec(program);
  if (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  std::wstring page = folder + L"\\" + kHelpFileName;
  DWORD attributes = GetFileAttributesW(page.c_str());
  const char* problem = nullptr;
  // An empty program path leaves no folder to look in, so it counts as missing whatever the
  // attributes say.
  if (program.empty() || attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    problem = app_texts::kHelpMissing;
  } else if (!winui::ShellOpen(page)) {
    problem = app_texts::kHelpNotOpened;
  }
  if (problem != nullptr) {
    owner.ShowMessageBox(problem + winui::Utf8(page), texts::kCaptionError,
                         MB_OK | MB_ICONERROR);
  }
}

}  // namespace kelvaros::app
