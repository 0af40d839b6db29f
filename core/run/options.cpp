// Number parsing, the Options checks shared by split and join, and pacing.
#include "core/run/options.h"

#include <limits>

#include "core/run/texts.h"

namespace kelvaros {

// Turns the typed options into checked numbers and slows a run as its byte count grows.
// CheckOptions reads both numeric texts through ParseNumber, so text without digits arrives as 0
// and is refused. The buffer size and rate it accepts are in the ranges the Pacer's arithmetic
// relies on.
int64_t ParseNumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' ||
                             text[i] == '\r' || text[i] == '\v' || text[i] == '\f')) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    int digit = text[i] - '0';
    // Testing before multiplying avoids signed overflow; once at kMax, further digits leave it
    // there, and its negation still fits.
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  return negative ? -value : value;
}

bool CheckOptions(const OptionsInput& input, ProgramOptions* options, const char** message) {
  int64_t buffer_kb = ParseNumber(input.buffer_kb);
  // A byte count must fit the 32-bit buffer size with room for the cipher
  // tail; larger values are as unusable as no number at all.
  constexpr int64_t kLargestBufferKb = (std::numeric_limits<uint32_t>::max() - 8) / 1024;
  if (buffer_kb == 0 || buffer_kb > kLargestBufferKb) {
    *message = texts::kBadBufferSize;
    return false;
  }
  // Negative sizes pass the check above and are refused here.
  if (buffer_kb < 400) {
    *message = texts::kBufferTooSmall;
    return false;
  }
  int64_t rate = ParseNumber(input.rate);
  if (rate <= 1 || rate >= 200) {
    *message = texts::kBadTransferRate;
    return false;
  }
  // Written only after both checks pass, so a refusal leaves *options untouched. The largest size,
  // 4194303 KB, gives 4294966272 bytes.
  options->buffer_size = static_cast<uint32_t>(buffer_kb * 1024);
  options->transfer_rate = static_cast<int32_t>(rate);
  options->skip_checksum = input.skip_checksum;
  options->cipher = input.sealed     ? CipherKind::kSealed
                    : input.blowfish ? CipherKind::kBlowfish
                                     : CipherKind::kSimple;
  return true;
}

Pacer::Pacer(uint32_t buffer_size, int32_t rate, std::function<void(uint32_t)> sleep)
    : sleep_(std::move(sleep)) {
  // Widened first, since doubling a buffer of 2 GiB or more would overflow 32 bits.
  step_ = 2 * static_cast<uint64_t>(buffer_size);
  // rate must not be 0.
  pause_ = static_cast<uint32_t>(step_ / (static_cast<uint64_t>(rate) * 1048576));
  threshold_ = pause_ < 50 ? 524288000 : step_;
}

void Pacer::Add(uint64_t bytes) {
  processed_ += bytes;
  if (processed_ > threshold_) {
    // Moves one step per call, so a call sleeps at most once however many bytes it adds.
    threshold_ += step_;
    if (sleep_) sleep_(pause_);
  }
}

}  // namespace kelvaros
