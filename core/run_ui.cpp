// The run context's pause: the injected sleep, or the platform's.
#include "core/run_ui.h"

#include "platform/platform.h"

namespace kelvaros {

void RunContext::Pause(uint32_t ms) const {
  if (sleep) {
    sleep(ms);
  } else {
    platform::SleepMs(ms);
  }
}

}  // namespace kelvaros
