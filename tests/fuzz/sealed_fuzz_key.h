// Shared by sealed_open_fuzz, sealed_reader_fuzz and sealed_seeds: the
// fixed key and nonce prefix the seeds are sealed with, so that the fuzzer
// starts from chunks that open, and the reader target's trailer.
#pragma once

#include <cstdint>

#include "core/set/sealed_set.h"
#include "core/set/trailer.h"
#include "transforms/sealed_cipher.h"

namespace kelvaros::fuzz {

inline constexpr uint8_t kSealedFuzzPrefix[kSealNoncePrefixBytes] = {
    0x4b, 0x56, 0x52, 0x20, 0x66, 0x75, 0x7a, 0x7a, 0x20, 0x70, 0x72, 0x65, 0x66, 0x69, 0x78, 0x21};

inline void SealedFuzzKey(SealKey* key) {
  for (size_t i = 0; i < kSealKeyBytes; ++i) key->mutable_bytes()[i] = static_cast<uint8_t>(i * 37 + 11);
}

// The trailer sealed_reader_fuzz binds its chunks to (its total size
// comes from the input).
inline PieceTrailer SealedFuzzTrailer(bool compressed) {
  PieceTrailer trailer;
  trailer.base_file_name = "set";
  trailer.output_file_name = "set.bin";
  trailer.piece_count = 1;
  trailer.encrypted = 1;
  trailer.cipher = kSealedCipherField;
  trailer.compressed = compressed ? 1 : 0;
  return trailer;
}

}  // namespace kelvaros::fuzz
