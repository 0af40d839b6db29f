// The sealed set's layout rules (docs/sealed-sets.md), shared by the writer
// (the split engine) and the reader (opening a set, the set reader): the
// seal header that opens the data stream, the associated data every chunk
// binds, the chunk count and stream length, and the seal of one set (its
// header and its sealed chunks) made for a split or opened for a join. The
// cryptography itself is transforms/sealed_cipher.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/set/trailer.h"
#include "transforms/sealed_cipher.h"

namespace kelvaros {

// The trailer's cipher field of a sealed set.
inline constexpr uint8_t kSealedCipherField = 2;
inline constexpr size_t kSealHeaderSize = 80;
// The largest chunk of an uncompressed sealed set: a split with a larger
// buffer seals in chunks of this size, and a reader refuses a larger one
// as damaged, so that a hostile header cannot ask for gigabytes of buffers.
inline constexpr uint32_t kSealMaxChunk = 64u * 1024 * 1024;

// Whether a set is sealed: encrypted with the cipher field 2.
bool IsSealed(const PieceTrailer& trailer);

struct SealHeader {
  uint8_t version = 1;       // layout version
  uint8_t derivation = 1;    // 1: Argon2id, version 1.3
  uint8_t lanes = 1;
  uint8_t chunk_cipher = 1;  // 1: XChaCha20-Poly1305 (IETF)
  SealCost cost;
  uint32_t chunk_size = 0;   // plain bytes per chunk; 0 for a compressed set
  uint8_t salt[kSealSaltBytes] = {};
  uint8_t prefix[kSealNoncePrefixBytes] = {};
  uint8_t check[kSealCheckBytes] = {};
};

void PutSealHeader(const SealHeader& header, uint8_t out[kSealHeaderSize]);

enum class SealHeaderRead {
  kRead,
  kNewer,    // a version, derivation, lane count or chunk cipher this program does not know
  kDamaged,  // a cost outside the limits, or a chunk size no writer makes
};
SealHeaderRead ReadSealHeader(const uint8_t bytes[kSealHeaderSize], bool compressed,
                              SealHeader* header);

// What every chunk binds: the trailer's bytes as written with the CRC-32
// and the checksum flag as zeros, then the seal header's bytes.
std::string SealAssociatedData(const PieceTrailer& trailer,
                               const uint8_t header[kSealHeaderSize]);

// Chunks of a set of `total` source bytes: at least one (an empty source
// has one final chunk of no bytes). chunk_size: plain bytes per chunk
// (kLzoChunk for a compressed set's records).
uint64_t SealedChunkCount(uint64_t total, uint64_t chunk_size);
// The data stream of an uncompressed sealed set: the header and every
// chunk with its tag (the padding not counted).
uint64_t SealedStreamLength(uint64_t total, uint64_t chunk_size);

// One set's seal: its header as written, and its chunks sealed or opened
// under the set's key, nonce prefix and associated data.
struct SetSeal {
  SealHeader header;
  uint8_t header_bytes[kSealHeaderSize] = {};
  std::unique_ptr<SealedChunks> chunks;
};

enum class SealEnd {
  kReady,
  kWrongPassword,  // the check value does not open under the key
  kNewer,          // the header names a layout this program does not know
  kDamaged,        // the header holds values no writer makes
  kNoRandom,       // no secure random bytes for a new set
  kNoMemory,       // the key derivation could not have its memory
};

// A new set's seal: a random salt and nonce prefix, the cost new sets get,
// the key derived from the password, the check value; `trailer` is the
// trailer as it will be written (its CRC-32 and checksum flag aside).
SealEnd MakeSetSeal(const std::string& password, const PieceTrailer& trailer,
                    uint32_t chunk_size, SetSeal* seal);
// An existing set's seal from its header's bytes: the key derived at the
// recorded cost and the password checked before anything else is read.
SealEnd OpenSetSeal(const std::string& password, const PieceTrailer& trailer,
                    const uint8_t header[kSealHeaderSize], SetSeal* seal);

// The seam for tests: the random source and the cost new sets get (a cheap
// one, so that tests do not spend seconds per derivation). nullptr for
// either part restores the system's random source / the default cost.
struct SealSettings {
  std::function<bool(uint8_t*, size_t)> random;
  const SealCost* cost = nullptr;
};
void SetSealSettingsForTests(const SealSettings& settings);

}  // namespace kelvaros
