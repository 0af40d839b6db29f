// The comment, agreement and password dialogs of the joiner program.
#include "sfx/stub/prompts.h"

#include <utility>

#include "core/run/options.h"
#include "core/run/texts.h"
#include "selfjoin/sfx_options.h"
#include "sfx/stub/joiner_resource.h"

namespace kelvaros::joiner {
// The texts are taken by value and moved, so the dialog holds its own copies by the time
// OnInitDialog reads them.
TextDialog::TextDialog(int template_id, std::string heading, std::string body)
    : Dialog(template_id), heading_(std::move(heading)), body_(std::move(body)) {}

// Both text dialogs use this, so each of their templates must have controls with these two ids.
bool TextDialog::OnInitDialog() {
  SetItemTextAnsi(IDC_JOINER_HEADING, heading_);
  // A Windows edit control breaks lines only at CR LF, so the body is converted; the heading goes
  // in unchanged.
  SetItemTextAnsi(IDC_JOINER_BODY, WithCrLf(body_));
  return true;
}

CComments::CComments(std::string heading, std::string body)
    : TextDialog(IDD_JOINER_COMMENTS, std::move(heading), std::move(body)) {}

CLicenseAgreement::CLicenseAgreement(std::string heading, std::string body)
    : TextDialog(IDD_JOINER_LICENSE, std::move(heading), std::move(body)) {}

CEnterPassword::CEnterPassword()
    : PasswordPrompt(IDD_JOINER_PASSWORD, IDC_JOINER_PASSWORD, kMaxPassword,
                     {texts::joiner::kIncorrectPassword, texts::joiner::kPasswordTooLong}) {}

}  // namespace kelvaros::joiner
