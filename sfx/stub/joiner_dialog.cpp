// Start-up and finishing of the joiner program around the join itself
// (core/join/self_join.h), which runs on a worker thread.
#include "sfx/stub/joiner_dialog.h"

#include <shellapi.h>

#include "core/run/texts.h"
#include "sfx/stub/joiner_resource.h"
#include "sfx/stub/prompts.h"
#include "winui/message_icon.h"
#include "winui/text.h"

namespace kelvaros::joiner {
namespace {

namespace jt = texts::joiner;

// The join's boxes have no owner window; the percentage goes to the
// progress window (a message sent to the window's thread).
class WorkerUi : public SelfJoinUi {
 public:
  explicit WorkerUi(HWND window) : window_(window) {}
  void ShowMessage(const std::string& text, const std::string& caption,
                   MessageIcon icon) override {
    MessageBoxW(nullptr, winui::Widen(text).c_str(), winui::Widen(caption).c_str(),
                MB_OK | winui::MessageIconFlag(icon));
  }
  bool AskForPiece(const std::string& text, const std::string& caption) override {
    return MessageBoxW(nullptr, winui::Widen(text).c_str(), winui::Widen(caption).c_str(),
                       MB_YESNO) == IDYES;
  }
  void SetProgressText(const std::string& text) override {
    SetDlgItemTextW(window_, IDC_JOINER_PROGRESS, winui::Widen(text).c_str());
  }
  void Sleep(uint32_t ms) override { ::Sleep(ms); }

 private:
  HWND window_;
};

}  // namespace

JoinerDialog::JoinerDialog() : Dialog(IDD_JOINER_PROGRESS) {
  // Sent (not posted) by the join thread when it has finished.
  On(winui::messages::kJoinDone, [this](SelfJoinCheck check) { FinishSelfJoin(check); });
  On(winui::messages::kJoinAbandoned, [this] { End(IDCANCEL); });
}

bool JoinerDialog::OnInitDialog() {
  HICON icon = LoadIconW(winui::ModuleInstance(), MAKEINTRESOURCEW(IDI_JOINER));
  SetIcons(icon, icon);
  if (!StartUp()) {
    End(IDCANCEL);
    return true;
  }
  // Without a password (the prompt cancelled) nothing is joined: the window
  // stays at "0% Complete" until it is closed.
  if (!job_.trailer.encrypted || !job_.password.empty()) {
    // A modal dialog is shown only once its message queue first runs empty,
    // and the worker's messages come before that: a tiny set could be joined
    // and its result (or a missing-piece prompt) shown over a window not yet
    // in sight. So the window is shown, and painted, before the join starts.
    ShowWindow(hwnd(), SW_SHOWNORMAL);
    UpdateWindow(hwnd());
    StartJoin();
  }
  return true;
}

bool JoinerDialog::StartUp() {
  job_.own_path = winui::ToAnsi(winui::ProgramPath());
  if (!job_.trailer.ReadFromEnd(job_.own_path)) {
    // A failed read keeps the silent flag only if it got as far as reading it.
    if (!job_.trailer.silent_flag) {
      ShowMessageBox(jt::kBadExecutable, jt::kCaptionError, MB_OK | MB_ICONERROR);
    }
    return false;
  }
  const PieceTrailer& trailer = job_.trailer;
  if (trailer.silent_flag) {
    // Out of sight: off the screen and one pixel large.
    SetWindowPos(hwnd(), nullptr, 10000, 10000, 1, 1,
                 SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE);
  }
  if (trailer.comment_flag) {
    CComments comments(trailer.comment_title, trailer.comment_text);
    comments.DoModal(hwnd());
  }
  if (trailer.agreement_flag) {
    CLicenseAgreement agreement(trailer.agreement_title, trailer.agreement_text);
    if (agreement.DoModal(hwnd()) != IDOK) {
      ShowMessageBox(jt::kNotAgreed, jt::kCaptionAborting, MB_OK);
      return false;
    }
  }
  if (trailer.encrypted) {
    CEnterPassword prompt;
    prompt.DoModal(hwnd());
    job_.password = prompt.password();
  }
  return true;
}

void JoinerDialog::StartJoin() {
  job_.input_total = InputTotal(job_.trailer, job_.own_path);
  HWND window = hwnd();
  worker_.Start([this, window] {
    WorkerUi ui(window);
    SelfJoinCheck check = SelfJoinCheck::kNone;
    JoinEnd end = RunSelfJoin(job_, ui, &check);
    if (end == JoinEnd::kAbandoned) {
      winui::Send(window, winui::messages::kJoinAbandoned);
    } else {
      winui::Send(window, winui::messages::kJoinDone, check);
    }
  });
}

void JoinerDialog::FinishSelfJoin(SelfJoinCheck check) {
  const PieceTrailer& trailer = job_.trailer;
  std::string text, caption;
  MessageIcon icon = MessageIcon::kNone;
  if (CheckMessage(trailer, check, &text, &caption, &icon)) {
    ShowMessageBox(text, caption, MB_OK | winui::MessageIconFlag(icon));
  }
  std::string command;
  if (trailer.autorun_flag &&
      AutorunCommand(trailer.autorun_command, trailer.output_file_name, job_.own_path, &command)) {
    std::string file, parameters;
    SplitCommand(command, &file, &parameters);
    std::wstring wide_parameters = winui::FromAnsi(parameters);
    ShellExecuteW(nullptr, L"open", winui::FromAnsi(file).c_str(),
                  parameters.empty() ? nullptr : wide_parameters.c_str(), nullptr,
                  SW_SHOWNORMAL);
  }
  End(IDOK);
}

}  // namespace kelvaros::joiner
