// The password prompt: the text typed is checked before the dialog ends.
#include "winui/password_prompt.h"

#include <utility>

namespace kelvaros::winui {

// Stores the typed password only once OK finds it non-empty and within max_length_, so a refusal
// leaves the dialog open and password() unchanged.
PasswordPrompt::PasswordPrompt(int template_id, int field_id, size_t max_length,
                               Refusals refusals)
    : Dialog(template_id), field_id_(field_id), max_length_(max_length), refusals_(refusals) {}

void PasswordPrompt::OnOk() {
  std::string text = ItemTextAnsi(field_id_);
  if (text.empty()) {
    ShowMessageBox(refusals_.empty, ProgramName(), MB_OK);
    return;
  }
  if (text.size() > max_length_) {
    ShowMessageBox(refusals_.too_long, ProgramName(), MB_OK);
    return;
  }
  password_ = std::move(text);
  End(IDOK);
}

void PasswordPrompt::OnCancel() {
  // Drops what an earlier accepted run stored, so cancelling a reused prompt reads as empty.
  password_.clear();
  End(IDCANCEL);
}

}  // namespace kelvaros::winui
