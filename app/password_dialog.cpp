// The password prompt.
#include "app/password_dialog.h"

#include "app/resource.h"
#include "core/split/split_job.h"
#include "core/run/texts.h"

namespace kelvaros::app {

// Builds the password prompt from its dialog template, text field, length limit and two refusal
// messages; PasswordPrompt does the rest.
CEnterPassword::CEnterPassword()
    : PasswordPrompt(IDD_PASSWORD, IDC_PASSWORD_TEXT, kMaxPassword,
                     {texts::kBadPassword, texts::kPasswordTooLong}) {}

}  // namespace kelvaros::app
