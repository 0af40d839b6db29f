// Scales 64-bit byte counts into the progress bar's 32-bit range and
// rewrites the status line at most once per second.
#include "core/run/progress.h"

#include <cstdio>

#include "core/run/texts.h"
#include "platform/platform.h"

namespace kelvaros {

// Begin must run before Update, which divides by the divisor and subtracts the start time that
// Begin stores. An empty clock falls back to platform::NowSeconds.
ProgressReporter::ProgressReporter(RunUi& ui, std::function<int64_t()> clock)
    : ui_(ui), clock_(clock ? std::move(clock) : platform::NowSeconds) {}

uint64_t ProgressReporter::DivisorFor(uint64_t total) {
  uint64_t divisor = 1;
  // A total of 5368709120 is halved twice, to 1342177280, which gives a divisor of 4. A total of 0
  // skips the loop and gives 1, so the result can be divided by.
  while (total > 0x7FFFFFFD) {
    total >>= 1;
    divisor <<= 1;
  }
  return divisor;
}

void ProgressReporter::Begin(uint64_t total) {
  divisor_ = DivisorFor(total);
  ui_.SetProgressRange(static_cast<uint32_t>(total / divisor_));
  ui_.SetProgressPosition(0);
  start_ = clock_();
  // Elapsed time starts at 0, so holding 1 here lets an Update in the first second write the line
  // at once.
  last_shown_ = 1;
}

std::string ProgressReporter::StatusText(int64_t elapsed, int64_t remaining, uint64_t done,
                                         uint64_t total) {
  char used[64];
  std::snprintf(used, sizeof used, texts::kElapsedFormat, static_cast<int>(elapsed / 3600),
                static_cast<int>(elapsed % 3600 / 60), static_cast<int>(elapsed % 60));
  char line[256];
  std::snprintf(line, sizeof line, texts::kRemainingFormat, used,
                static_cast<int>(remaining / 3600), static_cast<int>(remaining % 3600 / 60),
                static_cast<int>(remaining % 60),
                static_cast<int>(static_cast<int32_t>(done >> 20)),
                static_cast<int>(static_cast<int32_t>(total >> 20)));
  return line;
}

void ProgressReporter::Update(uint64_t done, uint64_t total) {
  ui_.SetProgressPosition(static_cast<uint32_t>(done / divisor_));
  // Tested before the once-per-second check, so the final text appears even when a line was
  // already written in this second.
  if (done == total) {
    ui_.SetStatus(texts::kDone);
    return;
  }
  int64_t elapsed = clock_() - start_;
  if (elapsed == last_shown_) return;
  last_shown_ = elapsed;
  // Nothing done yet gives no speed to estimate from.
  int64_t remaining = 0;
  if (done > 0) {
    // With 100 of 400 bytes done in 10 seconds, the whole run is put at 40 seconds, so 30 remain.
    remaining = static_cast<int64_t>(static_cast<double>(total) / static_cast<double>(done) *
                                     static_cast<double>(elapsed)) -
                elapsed;
    // A clock set back during the run makes the estimate negative.
    if (remaining < 0) remaining = 0;
  }
  ui_.SetStatus(StatusText(elapsed < 0 ? 0 : elapsed, remaining, done, total));
}

}  // namespace kelvaros
