// Shared by sealed_open_fuzz and sealed_seeds: the fixed key and nonce
// prefix the seeds are sealed with, so that the fuzzer starts from chunks
// that open.
#pragma once

#include <cstdint>

#include "transforms/sealed_cipher.h"

namespace kelvaros::fuzz {

inline constexpr uint8_t kSealedFuzzPrefix[kSealNoncePrefixBytes] = {
    0x4b, 0x56, 0x52, 0x20, 0x66, 0x75, 0x7a, 0x7a, 0x20, 0x70, 0x72, 0x65, 0x66, 0x69, 0x78, 0x21};

inline void SealedFuzzKey(SealKey* key) {
  for (size_t i = 0; i < kSealKeyBytes; ++i) key->mutable_bytes()[i] = static_cast<uint8_t>(i * 37 + 11);
}

}  // namespace kelvaros::fuzz
