// The engines' run interface for a page: message boxes and the password
// prompt owned by the page, status line and progress bar of the main
// window. Called on the worker thread; every call is a message to the
// user-interface thread's windows, sent and waited for.
#pragma once

#include <windows.h>

#include "core/run_ui.h"

namespace kelvaros::app {

class PageRunUi : public RunUi {
 public:
  PageRunUi(HWND page, HWND main) : page_(page), main_(main) {}

  MessageAnswer ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon,
                            MessageButtons buttons) override;
  std::string AskPassword() override;
  void SetStatus(const std::string& text) override;
  void SetProgressRange(uint32_t upper) override;
  void SetProgressPosition(uint32_t position) override;

 private:
  HWND page_;
  HWND main_;
};

}  // namespace kelvaros::app
