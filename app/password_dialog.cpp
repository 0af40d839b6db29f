// The password prompt.
#include "app/password_dialog.h"

#include "app/resource.h"
#include "core/split_job.h"
#include "core/texts.h"
#include "winui/shell.h"
#include "winui/text.h"

namespace kelvaros::app {

std::string ApplicationName() {
  std::wstring path = winui::ProgramPath();
  size_t slash = path.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos) name.erase(dot);
  return winui::Utf8(name);
}

CEnterPassword::CEnterPassword() : Dialog(IDD_PASSWORD) {}

void CEnterPassword::OnOk() {
  std::string text = ItemTextAnsi(IDC_PASSWORD_TEXT);
  if (text.empty()) {
    ShowMessageBox(texts::kBadPassword, ApplicationName(), MB_OK);
    return;
  }
  if (text.size() > kMaxPassword) {
    ShowMessageBox(texts::kPasswordTooLong, ApplicationName(), MB_OK);
    return;
  }
  password_ = text;
  End(IDOK);
}

void CEnterPassword::OnCancel() {
  password_.clear();
  End(IDCANCEL);
}

}  // namespace kelvaros::app
