// The run interface of the Split and Join pages.
#include "app/page_run_ui.h"

#include <cstring>
#include <functional>

#include <commctrl.h>

#include "app/password_dialog.h"
#include "app/resource.h"
#include "winui/dialog.h"
#include "winui/message_icon.h"
#include "winui/text.h"

namespace kelvaros::app {

// Every taskbar call of this class goes through here, so the test for a missing taskbar is needed
// only once.
void PageRunUi::WithTaskbar(const std::function<void(Taskbar&)>& call) {
  if (taskbar_ == nullptr) return;
  // Holds `call` by reference and lives on this stack, which is sound only because the send below
  // waits. A posted message would find both gone.
  const std::function<void()> body = [this, &call] { call(*taskbar_); };
  winui::Send(page_, winui::messages::kRunOnWindowThread, &body);
}

void PageRunUi::SetTaskbarState(Taskbar::State state) {
  WithTaskbar([state](Taskbar& taskbar) { taskbar.SetState(state); });
}

void PageRunUi::WaitForUser(Taskbar::State state) {
  // Read before the hand-over, so the lambda carries plain copies to the interface thread.
  const bool flash = InBackground();
  WithTaskbar([state, flash](Taskbar& taskbar) {
    taskbar.SetState(state);
    if (flash) taskbar.Flash();
  });
}

MessageAnswer PageRunUi::ShowMessage(const std::string& text, const std::string& caption,
                                     MessageIcon icon, MessageButtons buttons) {
  UINT flags =
      (buttons == MessageButtons::kYesNo ? MB_YESNO : MB_OK) | winui::MessageIconFlag(icon);
  // A failure's box turns the button red until the run is over; any other
  // box (a question among them) waits for the user, the run paused.
  const bool failure = icon == MessageIcon::kError && buttons == MessageButtons::kOk;
  WaitForUser(failure ? Taskbar::State::kError : Taskbar::State::kPaused);
  int pressed = winui::Window(page_).ShowMessageBox(text, caption, flags);
  if (!failure) SetTaskbarState(Taskbar::State::kNormal);
  // Anything other than yes or no counts as kOk.
  if (pressed == IDYES) return MessageAnswer::kYes;
  if (pressed == IDNO) return MessageAnswer::kNo;
  return MessageAnswer::kOk;
}

// The dialog's result is not looked at; the caller gets whatever password the prompt holds once it
// closes.
std::string PageRunUi::AskPassword() {
  CEnterPassword prompt;
  WaitForUser(Taskbar::State::kPaused);
  prompt.DoModal(page_);
  SetTaskbarState(Taskbar::State::kNormal);
  return prompt.password();
}

void PageRunUi::SetStatus(const std::string& text) {
  winui::SetTextUtf8(GetDlgItem(main_, IDC_MAIN_STATUS), text);
}

// The range starts at 0. Setting it also returns the taskbar button to normal.
void PageRunUi::SetProgressRange(uint32_t upper) {
  SendDlgItemMessageW(main_, IDC_MAIN_PROGRESS, PBM_SETRANGE32, 0, static_cast<LPARAM>(upper));
  SetTaskbarState(Taskbar::State::kNormal);
}

void PageRunUi::SetProgressPosition(uint32_t position) {
  HWND bar = GetDlgItem(main_, IDC_MAIN_PROGRESS);
  SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
  // Repainted at once, not when the interface thread gets round to it.
  UpdateWindow(bar);
  // FALSE asks the bar for its upper limit. Reading it back keeps the taskbar on the same scale
  // without storing the range here.
  const auto upper = static_cast<uint64_t>(SendMessageW(bar, PBM_GETRANGE, FALSE, 0));
  WithTaskbar([position, upper](Taskbar& taskbar) { taskbar.SetProgress(position, upper); });
}

// Compares only the beginning of the text, so "X" plus further lines still matches a held "X". A
// yes/no question is passed on regardless, because its answer is needed now.
MessageAnswer FollowUpRunUi::ShowMessage(const std::string& text, const std::string& caption,
                                         MessageIcon icon, MessageButtons buttons) {
  // The held text may have lines after it (the leftovers a join removed).
  if (held_text_ != nullptr && buttons == MessageButtons::kOk &&
      text.compare(0, std::strlen(held_text_), held_text_) == 0) {
    // There is one slot: a later match replaces the earlier message. The engine gets kOk at once,
    // with no box shown.
    held_ = {true, text, caption, icon};
    return MessageAnswer::kOk;
  }
  return inner_.ShowMessage(text, caption, icon, buttons);
}

bool FollowUpRunUi::ShowHeld(const std::string& more) {
  if (!held_.present) return false;
  // Cleared before the box, so a held message is shown once and a second call returns false.
  held_.present = false;
  inner_.ShowMessage(held_.text + more, held_.caption, held_.icon, MessageButtons::kOk);
  return true;
}

std::string FollowUpRunUi::AskPassword() {
  // An empty answer is not remembered: the next request prompts again.
  if (password_.empty()) password_ = inner_.AskPassword();
  return password_;
}

}  // namespace kelvaros::app
