// The password prompt a join shows for an encrypted set.
#pragma once

#include "winui/password_prompt.h"

namespace kelvaros::app {

// Afterwards password() is 1 to 99 bytes, or empty when cancelled.
class CEnterPassword : public winui::PasswordPrompt {
 public:
  CEnterPassword();
};

}  // namespace kelvaros::app
