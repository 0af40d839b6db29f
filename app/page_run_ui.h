// The engines' run interface for a page: message boxes and the password
// prompt owned by the page, status line and progress bar of the main
// window. Called on the page's worker thread. The message boxes and the
// password prompt are made and run on that thread, owned by the page (the
// interface thread goes on handling its windows meanwhile); the status and
// progress calls are messages sent to the main window's controls on the
// interface thread and waited for. The taskbar button follows: progress,
// paused while a box or the prompt waits, error from a failure's box on.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "app/page_host.h"
#include "app/taskbar.h"
#include "core/run/run_ui.h"

namespace kelvaros::app {

class PageRunUi : public RunUi {
 public:
  PageRunUi(HWND page, const PageHost& host)
      : page_(page), main_(host.main), taskbar_(host.taskbar) {}

  MessageAnswer ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon,
                            MessageButtons buttons) override;
  std::string AskPassword() override;
  void SetStatus(const std::string& text) override;
  void SetProgressRange(uint32_t upper) override;
  void SetProgressPosition(uint32_t position) override;

 private:
  // A taskbar call, made on the interface thread (the taskbar object
  // belongs to it) and waited for; nothing without a taskbar.
  void WithTaskbar(const std::function<void(Taskbar&)>& call);
  void SetTaskbarState(Taskbar::State state);
  // Before a box or the prompt waits for the user: the state, and a flash
  // when the user is in another program.
  void WaitForUser(Taskbar::State state);

  HWND page_;
  HWND main_;
  Taskbar* taskbar_;
};

// A run interface over another for a page that does more after an engine
// has run (recovery files after a split, a join again after a repair): it
// holds back the engine's message `held_text` so that the page can add to
// it, and asks for a set's password once for all runs.
class FollowUpRunUi : public RunUi {
 public:
  explicit FollowUpRunUi(RunUi& inner) : inner_(inner) {}

  // The message held back from now on (nullptr: none).
  void Hold(const char* held_text) { held_text_ = held_text; }
  // Shows the held message with `more` after its text; false when none was
  // held.
  bool ShowHeld(const std::string& more);

  MessageAnswer ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon,
                            MessageButtons buttons) override;
  std::string AskPassword() override;
  void SetStatus(const std::string& text) override { inner_.SetStatus(text); }
  void SetProgressRange(uint32_t upper) override { inner_.SetProgressRange(upper); }
  void SetProgressPosition(uint32_t position) override { inner_.SetProgressPosition(position); }

 private:
  struct Held {
    bool present = false;
    std::string text;
    std::string caption;
    MessageIcon icon = MessageIcon::kNone;
  };
  RunUi& inner_;
  const char* held_text_ = nullptr;
  Held held_;
  std::string password_;
};

}  // namespace kelvaros::app
