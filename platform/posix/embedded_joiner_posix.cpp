// The joiner program assembled into this program's read-only data (see
// cmake/Joiner.cmake).
#include "platform/embedded_joiner.h"

#ifdef KELVAROS_HAS_JOINER
extern "C" const uint8_t kelvaros_joiner_begin[];
extern "C" const uint8_t kelvaros_joiner_end[];
#endif

namespace kelvaros::platform {

bool EmbeddedJoiner(const uint8_t** data, size_t* size) {
#ifdef KELVAROS_HAS_JOINER
  *data = kelvaros_joiner_begin;
  *size = static_cast<size_t>(kelvaros_joiner_end - kelvaros_joiner_begin);
  return *size > 0;
#else
  *data = nullptr;
  *size = 0;
  return false;
#endif
}

}  // namespace kelvaros::platform
