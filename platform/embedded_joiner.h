// The joiner program this program carries, if any: as resource "BinaryFile"
// 141 on Windows (win32/embedded_joiner_win32.cpp), as read-only data linked
// in elsewhere (posix/embedded_joiner_posix.cpp). cmake/Joiner.cmake builds
// the one that fits into each program that carries the joiner, not into the
// platform library: the data belong to the program.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvaros::platform {

// False (and size 0) when this build carries no joiner program.
bool EmbeddedJoiner(const uint8_t** data, size_t* size);

}  // namespace kelvaros::platform
