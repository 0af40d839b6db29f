// The password prompt a join shows for an encrypted set.
#pragma once

#include <string>

#include "winui/dialog.h"

namespace kelvaros::app {

class CEnterPassword : public winui::Dialog {
 public:
  CEnterPassword();
  // The password (ANSI code page bytes, 1 to 99 of them), or empty when the
  // user cancelled.
  const std::string& password() const { return password_; }

 protected:
  void OnOk() override;
  void OnCancel() override;

 private:
  std::string password_;
};

// The program file's name without its extension: the caption of the
// prompt's own messages.
std::string ApplicationName();

}  // namespace kelvaros::app
