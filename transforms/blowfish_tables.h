// The Blowfish constants before any key is mixed in: the fractional
// hexadecimal digits of pi, in blowfish_tables.cpp (generated).
#pragma once

#include <cstdint>

namespace kelvaros {

extern const uint32_t kBlowfishInitialP[18];
extern const uint32_t kBlowfishInitialS[4][256];

}  // namespace kelvaros
