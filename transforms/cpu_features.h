// The one place that says which vector paths may run: the processor's
// features, less those the environment variable KELVAROS_CPU_OFF names.
// Every module with vector code (CRC-32, MD5 lanes, GF(2^16) multiply-add)
// lists its methods in a table, portable first, and runs the last one whose
// features are all usable; the choice is made again on every call, so a test
// that turns features off sees the portable path at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kelvaros::cpu_features {

// One bit per feature a vector path needs.
enum Feature : uint32_t {
  kSse2 = 1u << 0,
  kSsse3 = 1u << 1,
  kSse41 = 1u << 2,
  kPclmul = 1u << 3,
  kAvx2 = 1u << 4,
  kAvx512f = 1u << 5,
  kAvx512bw = 1u << 6,
  kVpclmulqdq = 1u << 7,
  kGfni = 1u << 8,
  kAll = (1u << 9) - 1,
};

// Comma-separated names of features to leave unused, or "all":
//   sse2 ssse3 sse4.1 pclmul avx2 avx512 (AVX-512 F and BW) vpclmulqdq gfni
// Read once, at the first question about features.
inline constexpr char kOffVariable[] = "KELVAROS_CPU_OFF";

// The features a list in kOffVariable's form names. Names not in the list
// above are ignored; *unknown (when given) receives them, comma-separated.
uint32_t ParseOffList(const std::string& list, std::string* unknown = nullptr);

// What the processor has (0 off x86), whatever is turned off.
uint32_t Detected();
// The features turned off: kOffVariable's, or the last SetOff.
uint32_t Off();
// Replaces the features turned off (for tests and measurements).
void SetOff(uint32_t features);
// Detected() less Off().
uint32_t Usable();
// Whether every feature in `features` is usable.
inline bool Has(uint32_t features) { return (Usable() & features) == features; }

// Whether a method from a module's table can run here: built into this
// program (function set) and every feature it needs usable.
template <typename Method>
bool Runnable(const Method& method) {
  return method.function != nullptr && Has(method.needs);
}

// The method to run: the last runnable one of a table ordered slowest
// first, whose first entry is the portable method (needs nothing).
template <typename Method>
const Method& Choose(const Method* methods, size_t count) {
  const uint32_t usable = Usable();
  const Method* chosen = methods;
  for (size_t i = 1; i < count; ++i) {
    if (methods[i].function != nullptr && (usable & methods[i].needs) == methods[i].needs) {
      chosen = &methods[i];
    }
  }
  return *chosen;
}

}  // namespace kelvaros::cpu_features
