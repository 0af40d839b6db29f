// The joiner program this command-line program carries, if any.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvaros::cli {

// False (and size 0) when this build carries no joiner program.
bool EmbeddedJoiner(const uint8_t** data, size_t* size);

}  // namespace kelvaros::cli
