// The comment, agreement and password dialogs of the joiner program.
#include "sfx/stub/prompts.h"

#include <utility>

#include "core/texts.h"
#include "sfx/stub/joiner_resource.h"

namespace kelvaros::joiner {
namespace {

constexpr size_t kMaxPassword = 99;  // bytes

// An edit control breaks lines only at CR LF; a text written elsewhere may
// hold bare line feeds.
std::string WithCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out.push_back('\r');
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace

TextDialog::TextDialog(int template_id, std::string heading, std::string body)
    : Dialog(template_id), heading_(std::move(heading)), body_(std::move(body)) {}

bool TextDialog::OnInitDialog() {
  SetItemTextAnsi(IDC_JOINER_HEADING, heading_);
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
