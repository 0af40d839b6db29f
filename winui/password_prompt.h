// A modal prompt for a password: one masked field, OK and Cancel.
#pragma once

#include <cstddef>
#include <string>

#include "winui/dialog.h"

namespace kelvaros::winui {

class PasswordPrompt : public Dialog {
 public:
  // The boxes OK shows, captioned with the program's name, when the field
  // is empty or holds more than the longest password allowed.
  struct Refusals {
    const char* empty;
    const char* too_long;
  };
  PasswordPrompt(int template_id, int field_id, size_t max_length, Refusals refusals);

  // The password (ANSI code page bytes, 1 to max_length of them), or empty
  // when the user cancelled.
  const std::string& password() const { return password_; }

 protected:
  void OnOk() override;
  void OnCancel() override;

 private:
  int field_id_;
  size_t max_length_;
  Refusals refusals_;
  std::string password_;
};

}  // namespace kelvaros::winui
