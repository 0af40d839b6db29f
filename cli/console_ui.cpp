// The engines' run interface on a console.
#include "cli/console_ui.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <utility>

#include "cli/messages.h"
#include "cli/terminal.h"
#include "core/run/texts.h"

namespace kelvaros::cli {
namespace {

// Each cell stands for 50 permille of the bar.
constexpr int kBarCells = 20;

// Decodes the code point that starts at text[*i] and moves *i past it;
// a stray byte counts as one code point.
uint32_t NextCodePoint(const std::string& text, size_t* i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(*i);
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  // The mask keeps only the payload bits of the lead byte: 0xE2 gives extra 2 and mask 0x0F, so cp
  // starts as 2.
  uint32_t cp = extra == 0 ? lead : (lead & (0x3F >> extra));
  size_t k = *i + 1;
  // A sequence cut short by the end of the text or by a non-continuation byte consumes only the
  // bytes that belong to it. The index still moves by at least one, so the callers' loops end.
  for (int n = 0; n < extra && k < text.size() && (byte(k) & 0xC0) == 0x80;
       ++n, ++k) {
    cp = (cp << 6) | (byte(k) & 0x3F);
  }
  *i = k;
  return cp;
}

bool IsWide(uint32_t cp) {
  return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
         (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
         (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
         (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
}

// The longest start of text that fits into columns.
std::string FitWidth(const std::string& text, int columns) {
  int width = 0;
  size_t i = 0;
  while (i < text.size()) {
    size_t start = i;
    int w = IsWide(NextCodePoint(text, &i)) ? 2 : 1;
    // Cutting at the start of the code point never splits its bytes; a wide character with only
    // one column left is dropped whole.
    if (width + w > columns) return text.substr(0, start);
    width += w;
  }
  return text;
}

std::string ReplaceAll(std::string text, const std::string& from,
                       const std::string& to) {
  // The search resumes behind the inserted text, so a replacement is not scanned again. from must
  // not be empty, or the loop would not end.
  for (size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

// Recomputes the done figure from the bar: "3MB/200MB" at position 50 of 100 becomes
// "100MB/200MB". A status that does not end in this form comes back unchanged.
std::string WithDoneFigure(const std::string& status, uint32_t position, uint32_t upper) {
  // The running status ends "...<done>MB/<total>MB".
  const std::string unit = "MB";
  if (status.size() < 2 * unit.size() + 3 ||
      status.compare(status.size() - unit.size(), unit.size(), unit) != 0) {
    return status;
  }
  size_t total_end = status.size() - unit.size();
  size_t total_start = total_end;
  while (total_start > 0 && std::isdigit(static_cast<unsigned char>(status[total_start - 1]))) {
    --total_start;
  }
  // At least one digit and "MB/" must precede the total, which also keeps the subtraction from
  // wrapping below zero.
  if (total_start == total_end || total_start < unit.size() + 2 ||
      status.compare(total_start - unit.size() - 1, unit.size() + 1, unit + "/") != 0) {
    return status;
  }
  size_t done_end = total_start - unit.size() - 1;
  size_t done_start = done_end;
  while (done_start > 0 && std::isdigit(static_cast<unsigned char>(status[done_start - 1]))) {
    --done_start;
  }
  // With at most nine digits the total parses without overflow, and its product with a 32-bit
  // position fits into 64 bits.
  if (done_start == done_end || total_end - total_start > 9) return status;
  uint64_t total_mb = std::stoull(status.substr(total_start, total_end - total_start));
  uint64_t done_mb = upper == 0 ? total_mb : total_mb * std::min(position, upper) / upper;
  return status.substr(0, done_start) + std::to_string(done_mb) + status.substr(done_end);
}

std::string OneLine(const std::string& text) {
  // The pair goes first so that it yields one space and leaves no carriage return behind, which
  // would send the cursor back to the line start.
  return ReplaceAll(ReplaceAll(text, "\r\n", " "), "\n", " ");
}

int DisplayWidth(const std::string& utf8) {
  int width = 0;
  for (size_t i = 0; i < utf8.size();) width += IsWide(NextCodePoint(utf8, &i)) ? 2 : 1;
  return width;
}

ConsoleUi::ConsoleUi(bool quiet, PasswordSource ask_password)
    : quiet_(quiet),
      draw_(!quiet && ErrorIsTerminal()),
      ask_password_(std::move(ask_password)) {}

ConsoleUi::~ConsoleUi() { FinishProgress(); }

MessageAnswer ConsoleUi::ShowMessage(const std::string& text,
                                     const std::string& caption,
                                     MessageIcon /*icon*/,
                                     MessageButtons buttons) {
  ClearLine();
  std::string line = caption + ": " + OneLine(text);
  if (buttons == MessageButtons::kYesNo) {
    std::string answer;
    if (!HasTerminal()) {
      // Nobody to ask: the question is shown and answered No.
      Write(Stream::kErr, line + "\n");
      return MessageAnswer::kNo;
    }
    // A failed read counts as No, as does an empty or blank answer below; only the first character
    // after blanks decides.
    if (!AskLine(line + Msg().kAnswerYesNo, &answer)) return MessageAnswer::kNo;
    size_t first = answer.find_first_not_of(" \t");
    bool yes = first != std::string::npos &&
               (answer[first] == 'y' || answer[first] == 'Y');
    return yes ? MessageAnswer::kYes : MessageAnswer::kNo;
  }
  // Quiet mode drops only the success message; other messages and questions still appear.
  if (!(quiet_ && caption == texts::kCaptionSuccess)) {
    Write(Stream::kErr, line + "\n");
  }
  return MessageAnswer::kOk;
}

std::string ConsoleUi::AskPassword() {
  ClearLine();
  return ask_password_ ? ask_password_() : std::string();
}

void ConsoleUi::SetStatus(const std::string& text) {
  if (text == status_) return;
  status_ = text;
  if (draw_) Draw();
}

void ConsoleUi::SetProgressRange(uint32_t upper) {
  has_range_ = true;
  upper_ = upper;
  position_ = 0;
  // No real permille equals -1, so the next position is drawn even if it is 0.
  shown_permille_ = -1;
  if (draw_) Draw();
}

void ConsoleUi::SetProgressPosition(uint32_t position) {
  position_ = position;
  if (!draw_) return;
  // The product is widened to 64 bits because position * 1000 overflows 32 bits above 4294967. An
  // empty range counts as complete.
  int permille = upper_ == 0 ? 1000
                             : static_cast<int>(uint64_t{position} * 1000 /
                                                upper_);
  if (permille != shown_permille_) Draw();
}

void ConsoleUi::Draw() {
  std::string line;
  int permille = -1;
  if (has_range_) {
    permille = upper_ == 0
                   ? 1000
                   : static_cast<int>(uint64_t{position_} * 1000 / upper_);
    if (permille > 1000) permille = 1000;
    // Rounds down: 505 permille fills 10 of the 20 cells and shows 50%.
    int cells = permille * kBarCells / 1000;
    char percent[16];
    std::snprintf(percent, sizeof percent, "] %3d%%", permille / 10);
    line = "[" + std::string(static_cast<size_t>(cells), '#') +
           std::string(static_cast<size_t>(kBarCells - cells), '-') + percent;
    if (!status_.empty()) line += "  ";
  }
  // The status text is renewed once a second, the bar at every step: the
  // done figure is taken from the bar so that the two always agree.
  std::string status = has_range_ ? WithDoneFigure(status_, position_, upper_) : status_;
  // Tabs become spaces because DisplayWidth counts a tab as one column, while a terminal may jump
  // several.
  line += ReplaceAll(OneLine(status), "\t\t", "  ");
  line = ReplaceAll(line, "\t", " ");
  int columns = TerminalColumns();
  // The last column stays free so that the line does not wrap; "\r" returns only to the start of
  // the current row.
  if (columns > 1) line = FitWidth(line, columns - 1);
  int width = DisplayWidth(line);
  std::string out = "\r" + line;
  // Spaces cover the rest of a longer previous line: after 60 columns, a line of 52 gets 8.
  if (shown_width_ > width) {
    out += std::string(static_cast<size_t>(shown_width_ - width), ' ');
  }
  Write(Stream::kErr, out);
  // Zero means that no progress line is on the screen; ClearLine and FinishProgress then do
  // nothing.
  shown_width_ = width;
  shown_permille_ = permille;
}

void ConsoleUi::ClearLine() {
  if (shown_width_ == 0) return;
  Write(Stream::kErr,
        "\r" + std::string(static_cast<size_t>(shown_width_), ' ') + "\r");
  shown_width_ = 0;
  shown_permille_ = -1;
}

void ConsoleUi::Notice(const std::string& text) {
  ClearLine();
  Write(Stream::kErr, OneLine(text) + "\n");
}

// Unlike ClearLine, this leaves the last bar visible and moves below it. A repeated call, such as
// the destructor's, adds no blank line.
void ConsoleUi::FinishProgress() {
  if (shown_width_ == 0) return;
  Write(Stream::kErr, "\n");
  shown_width_ = 0;
  shown_permille_ = -1;
}

}  // namespace kelvaros::cli
