// Run and Stop of the Split and Join pages.
#include "app/run_page.h"

#include <new>

#include "app/app_texts.h"
#include "app/page_run_ui.h"
#include "app/resource.h"
#include "app/taskbar.h"
#include "core/run/folders.h"
#include "core/run/texts.h"
#include "platform/platform.h"
#include "winui/shell.h"
#include "winui/text.h"

namespace kelvaros::app {

RunPage::RunPage(int template_id, int run_button, int folder_field, const char* idle_caption,
                 PageHost* host)
    : PropertyPage(template_id),
      host_(host),
      run_button_(run_button),
      folder_field_(folder_field),
      idle_caption_(idle_caption) {
  On(winui::messages::kWorkerEnded, [this](uintptr_t run) { WorkerEnded(run); });
}

void RunPage::PressRun() {
  if (running_ == 0) {
    // A stopped run that has not ended yet keeps the page.
    if (worker_.Running()) return;
    running_ = 1;
    uintptr_t run = ++run_;
    HWND page = hwnd();
    bool started = worker_.Start([this, run, page] {
      try {
        // A run stopped before its first status text (the checksum pass
        // says "正在初始化...") would leave that text standing.
        if (RunWorker()) PageRunUi(page, *host_).SetStatus(texts::kStopped);
      } catch (const std::bad_alloc&) {
        PageRunUi(page, *host_)
            .ShowMessage(texts::kOutOfMemory, texts::kCaptionError, MessageIcon::kError,
                         MessageButtons::kOk);
      } catch (...) {
        // The engines report their own failures; nothing else is expected.
      }
      running_ = 0;
      // The interface thread restores the button once the thread is over.
      winui::Post(page, winui::messages::kWorkerEnded, run);
    });
    if (!started) {
      running_ = 0;
      return;
    }
    SetItemText(run_button_, app_texts::kStopCaption);
  } else {
    running_ = 0;
    SetItemText(run_button_, idle_caption_);
    winui::SetTextUtf8(GetDlgItem(host_->main, IDC_MAIN_STATUS), texts::kStopped);
    // The worker stops at its next test of the flag; until it has ended
    // the button waits.
    if (worker_.Running()) EnableItem(run_button_, false);
  }
}

void RunPage::ChooseFolder(int field) {
  SetItemTextAnsi(field, "");
  std::string folder;
  if (winui::ChooseFolder(hwnd(), app_texts::kChooseFolderTitle, &folder)) {
    SetItemTextAnsi(field, folder);
  }
}

bool RunPage::MakeDestinationFolder(const std::string& folder, RunUi& ui) const {
  std::string failed;
  std::string reason;
  if (MakeFolderPath(folder, &failed, &reason)) return true;
  ui.ShowMessage(std::string(app_texts::kFolderNotMade) + platform::NativeToUtf8(failed) + "\n" +
                     reason,
                 texts::kCaptionError, MessageIcon::kError, MessageButtons::kOk);
  return false;
}

void RunPage::FocusFromWorker(int id) const {
  RunOnWindowThread([this, id] { SetFocus(Item(id)); });
}

void RunPage::WorkerEnded(uintptr_t run) {
  if (run != run_) return;
  worker_.Wait();
  // The run is over: no progress on the button, and a flash for a user
  // who is busy in another window.
  if (host_->taskbar != nullptr) {
    host_->taskbar->SetState(Taskbar::State::kNone);
    if (InBackground()) host_->taskbar->Flash();
  }
  if (running_ == 0) {
    SetItemText(run_button_, idle_caption_);
    EnableItem(run_button_, true);
  }
  // A run that ended at its first step (a question answered No, a piece
  // that could not be made) leaves no claim that it is still starting.
  HWND status = GetDlgItem(host_->main, IDC_MAIN_STATUS);
  if (winui::GetTextUtf8(status) == texts::kInitialising) winui::SetTextUtf8(status, "");
}

}  // namespace kelvaros::app
