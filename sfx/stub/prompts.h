// The joiner program's modal dialogs before the join: the comment, the
// agreement and the password prompt.
#pragma once

#include <string>

#include "winui/dialog.h"
#include "winui/password_prompt.h"

namespace kelvaros::joiner {

// A heading and a body (8-bit code page texts) shown read-only. DoModal
// returns 1 (OK, "Yes") or 2 ("No", Escape, the close box).
class TextDialog : public winui::Dialog {
 public:
  TextDialog(int template_id, std::string heading, std::string body);

 protected:
  bool OnInitDialog() override;

 private:
  std::string heading_;
  std::string body_;
};

class CComments : public TextDialog {
 public:
  CComments(std::string heading, std::string body);
};

class CLicenseAgreement : public TextDialog {
 public:
  CLicenseAgreement(std::string heading, std::string body);
};

// Afterwards password() is 1 to 99 bytes, or empty when cancelled. Its
// boxes are captioned with the executable's name as the user sees it.
class CEnterPassword : public winui::PasswordPrompt {
 public:
  CEnterPassword();
};

}  // namespace kelvaros::joiner
