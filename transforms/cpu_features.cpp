// The processor's vector features, asked once, and the features turned off.
#include "transforms/cpu_features.h"

#include <atomic>
#include <cstdlib>

namespace kelvaros::cpu_features {
namespace {

// Answers which processor features may be used: the detected bits less those turned off. Both sets
// are filled on first use by function-local statics, one from compiler builtins, the other by
// parsing the environment variable. SetOff replaces the second set whole, and the next call of
// Usable sees it.
struct Name {
  const char* name;
  uint32_t features;
};

constexpr Name kNames[] = {
    {"sse2", kSse2},     {"ssse3", kSsse3},           {"sse4.1", kSse41},
    {"pclmul", kPclmul}, {"avx2", kAvx2},             {"avx512", kAvx512f | kAvx512bw},
    {"gfni", kGfni},     {"vpclmulqdq", kVpclmulqdq}, {"all", kAll},
};

uint32_t Detect() {
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
  // Needed in case the first question comes from a static initialiser, before the compiler's own
  // setup has run.
  __builtin_cpu_init();
  struct Probe {
    bool present;
    uint32_t feature;
  };
  const Probe probes[] = {
      {__builtin_cpu_supports("sse2") != 0, kSse2},
      {__builtin_cpu_supports("ssse3") != 0, kSsse3},
      {__builtin_cpu_supports("sse4.1") != 0, kSse41},
      {__builtin_cpu_supports("pclmul") != 0, kPclmul},
      {__builtin_cpu_supports("avx2") != 0, kAvx2},
      {__builtin_cpu_supports("avx512f") != 0, kAvx512f},
      {__builtin_cpu_supports("avx512bw") != 0, kAvx512bw},
      {__builtin_cpu_supports("vpclmulqdq") != 0, kVpclmulqdq},
      {__builtin_cpu_supports("gfni") != 0, kGfni},
  };
  uint32_t features = 0;
  for (const Probe& probe : probes) {
    if (probe.present) features |= probe.feature;
  }
  return features;
#else
  return 0;
#endif
}

std::atomic<uint32_t>& OffState() {
  static std::atomic<uint32_t> off{[] {
    const char* list = std::getenv(kOffVariable);
    return list == nullptr ? 0u : ParseOffList(list);
  }()};
  return off;
}

}  // namespace

uint32_t ParseOffList(const std::string& list, std::string* unknown) {
  uint32_t features = 0;
  size_t start = 0;
  // With <=, an empty list or a trailing comma gives one last empty word. For "avx2, gfni" start
  // goes 0, 5, 11 and the loop ends past size 10.
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    std::string word = list.substr(start, end - start);
    while (!word.empty() && word.front() == ' ') word.erase(0, 1);
    while (!word.empty() && word.back() == ' ') word.pop_back();
    // Empty words count as known, so "avx2,,gfni" reports nothing.
    bool known = word.empty();
    for (const Name& name : kNames) {
      if (word == name.name) {
        features |= name.features;
        known = true;
      }
    }
    if (!known && unknown != nullptr) {
      // Appends to what the caller's string already holds; it is not cleared first.
      if (!unknown->empty()) *unknown += ',';
      *unknown += word;
    }
    start = end + 1;
  }
  return features;
}

uint32_t Detected() {
  static const uint32_t features = Detect();
  return features;
}

// Relaxed order is enough because no other data is published through this value.
uint32_t Off() { return OffState().load(std::memory_order_relaxed); }

void SetOff(uint32_t features) { OffState().store(features, std::memory_order_relaxed); }

uint32_t Usable() { return Detected() & ~Off(); }

}  // namespace kelvaros::cpu_features
