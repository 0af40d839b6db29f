// The Options values a run takes (buffer size, transfer rate, checksum,
// cipher), the number parsing and checks shared by split and join, and the
// pacing rule that paces long runs by the configured transfer rate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace kelvaros {

// The trailer's cipher field: Blowfish and the simple cipher for sets that
// older joiners must open, the sealed (authenticated) cipher for the rest
// (docs/sealed-sets.md).
enum class CipherKind : uint8_t { kBlowfish = 0, kSimple = 1, kSealed = 2 };

// The longest password, in bytes, that any program takes for a set.
inline constexpr size_t kMaxPassword = 99;

struct ProgramOptions {
  uint32_t buffer_size = 500 * 1024;  // bytes
  int32_t transfer_rate = 25;         // MB/s, 2 to 199
  bool skip_checksum = false;
  CipherKind cipher = CipherKind::kSimple;
};

// The Options page as text, before checking.
struct OptionsInput {
  std::string buffer_kb = "500";
  std::string rate = "25";
  bool skip_checksum = false;
  bool blowfish = false;
  bool sealed = false;  // the sealed cipher; before blowfish
};

// Leading blanks, an optional sign, then digits up to the first non-digit;
// no digits reads as 0. Saturates instead of overflowing.
int64_t ParseNumber(const std::string& text);

// Checks buffer size, then rate. On failure returns false and *message is
// the UTF-8 text to show (caption "错误").
bool CheckOptions(const OptionsInput& input, ProgramOptions* options, const char** message);

// Pacing: after each buffer the run adds the bytes it read; whenever the
// count passes the threshold the worker sleeps `pause` ms.
class Pacer {
 public:
  Pacer(uint32_t buffer_size, int32_t rate, std::function<void(uint32_t)> sleep);
  void Add(uint64_t bytes);

 private:
  uint64_t step_;
  uint64_t threshold_;
  uint32_t pause_;
  uint64_t processed_ = 0;
  std::function<void(uint32_t)> sleep_;
};

}  // namespace kelvaros
