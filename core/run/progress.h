// Progress bar scaling and the once-per-second status line of a run.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/run/run_ui.h"

namespace kelvaros {

class ProgressReporter {
 public:
  // clock: calendar time in whole seconds (the platform clock by default).
  explicit ProgressReporter(RunUi& ui, std::function<int64_t()> clock = nullptr);
  void Begin(uint64_t total);
  void Update(uint64_t done, uint64_t total);

  // Power of two that 64-bit counts are divided by for the bar (up to 2^33
  // for the largest totals).
  static uint64_t DivisorFor(uint64_t total);
  // The running status text for the given times and counts.
  static std::string StatusText(int64_t elapsed, int64_t remaining, uint64_t done, uint64_t total);

 private:
  RunUi& ui_;
  std::function<int64_t()> clock_;
  uint64_t divisor_ = 1;
  int64_t start_ = 0;
  int64_t last_shown_ = 1;
};

}  // namespace kelvaros
