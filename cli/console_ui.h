// The engines' run interface on a console: each message box becomes one
// line "caption: text" on standard error, Yes/No prompts are asked on the
// terminal, and the progress bar and status line are drawn as one line that
// redraws itself on standard error when that is a terminal.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/run/run_ui.h"

namespace kelvaros::cli {

// A message text as one line: line breaks become spaces.
std::string OneLine(const std::string& text);

// Columns that a UTF-8 text takes on a terminal (CJK characters take two).
int DisplayWidth(const std::string& utf8);

// The running status text ("...<done>MB/<total>MB") with its done figure
// worked out from the progress bar's position in [0, upper]; other texts
// unchanged.
std::string WithDoneFigure(const std::string& status, uint32_t position, uint32_t upper);

class ConsoleUi : public RunUi {
 public:
  using PasswordSource = std::function<std::string()>;

  // quiet: no progress line and no success messages. ask_password answers
  // AskPassword (empty = cancelled).
  ConsoleUi(bool quiet, PasswordSource ask_password);
  ~ConsoleUi() override;

  MessageAnswer ShowMessage(const std::string& text, const std::string& caption,
                            MessageIcon icon, MessageButtons buttons) override;
  std::string AskPassword() override;
  void SetStatus(const std::string& text) override;
  void SetProgressRange(uint32_t upper) override;
  void SetProgressPosition(uint32_t position) override;

  // A line of the program's own on standard error, below the progress line.
  void Notice(const std::string& text);
  // Leaves the progress line standing and moves below it.
  void FinishProgress();

 private:
  void Draw();
  void ClearLine();

  bool quiet_;
  bool draw_;
  PasswordSource ask_password_;
  bool has_range_ = false;
  uint32_t upper_ = 0;
  uint32_t position_ = 0;
  std::string status_;
  int shown_permille_ = -1;
  int shown_width_ = 0;  // columns of the line now on the screen
};

}  // namespace kelvaros::cli
