// Repeating-key XOR with a key position that runs on across calls.
#include "transforms/simple_cipher.h"

#include <cstring>

namespace kelvaros {
namespace {

// Passwords are short (at most 99 bytes) and their length rarely divides a
// vector width; XORing with the key repeated out to a stretch of at least
// kMinStretch bytes gives the compiler long runs it can vectorise.
constexpr size_t kMinStretch = 512;
constexpr size_t kMaxStretchKey = 128;  // longer keys are XORed as they are
constexpr size_t kStretchCapacity = kMinStretch + kMaxStretchKey;

inline void XorRun(uint8_t* buffer, const uint8_t* key, size_t n) {
  for (size_t i = 0; i < n; ++i) buffer[i] ^= key[i];
}

}  // namespace

size_t SimpleCipher::Apply(size_t key_position, const std::string& password,
                           uint8_t* buffer, size_t n) {
  const size_t key_length = password.size();
  if (key_length == 0) return key_position;  // misuse: nothing to mix in
  const uint8_t* key = reinterpret_cast<const uint8_t*>(password.data());
  size_t position = key_position % key_length;

  // Up to the end of the current key period.
  size_t head = key_length - position;
  if (n < head) {
    XorRun(buffer, key + position, n);
    return position + n;
  }
  XorRun(buffer, key + position, head);
  buffer += head;
  n -= head;

  // Whole periods, as long stretches of the repeated key when it pays.
  const uint8_t* period = key;
  size_t period_length = key_length;
  uint8_t stretch[kStretchCapacity];
  if (key_length <= kMaxStretchKey && n >= 2 * kMinStretch) {
    period_length = (kMinStretch + key_length - 1) / key_length * key_length;
    for (size_t at = 0; at < period_length; at += key_length) {
      std::memcpy(stretch + at, key, key_length);
    }
    period = stretch;
  }
  for (; n >= period_length; buffer += period_length, n -= period_length) {
    XorRun(buffer, period, period_length);
  }
  // What is left is shorter than one stretch: whole key periods, then a tail.
  for (; n >= key_length; buffer += key_length, n -= key_length) {
    XorRun(buffer, key, key_length);
  }
  XorRun(buffer, key, n);
  return n;
}

}  // namespace kelvaros
