// The run context's pause: the injected sleep, or the platform's.
#include "core/run/run_ui.h"

#include <cstdio>

#include "platform/platform.h"

namespace kelvaros {

// A format with a single %s works too, because snprintf ignores surplus arguments.
std::string WithPaths(const char* format, const std::string& first, const std::string& second) {
  std::string a = platform::NativeToUtf8(first);
  std::string b = platform::NativeToUtf8(second);
  // Writes nothing and only returns the length needed.
  int n = std::snprintf(nullptr, 0, format, a.c_str(), b.c_str());
  if (n <= 0) return format;
  // The extra byte holds the terminator that snprintf writes; the resize below drops it.
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(&out[0], out.size(), format, a.c_str(), b.c_str());
  out.resize(static_cast<size_t>(n));
  return out;
}

void RunContext::Pause(uint32_t ms) const {
  if (sleep) {
    sleep(ms);
  } else {
    platform::SleepMs(ms);
  }
}

}  // namespace kelvaros
