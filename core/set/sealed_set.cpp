// The seal header, the associated data and the seal of one set.
#include "core/set/sealed_set.h"

#include <algorithm>
#include <mutex>

#include "transforms/bytes.h"

namespace kelvaros {
namespace {

std::mutex settings_mutex;
SealSettings settings;  // guarded by settings_mutex

// Fills out with n random bytes, from the source in the settings when one is set and otherwise
// from SealRandomBytes. The function object is copied under the lock and called after the lock is
// released, so a slow source holds up no other thread and a source that itself changes the
// settings cannot deadlock.
bool RandomBytes(uint8_t* out, size_t n) {
  std::function<bool(uint8_t*, size_t)> random;
  {
    std::lock_guard<std::mutex> lock(settings_mutex);
    random = settings.random;
  }
  return random ? random(out, n) : SealRandomBytes(out, n);
}

SealCost NewSetCost() {
  std::lock_guard<std::mutex> lock(settings_mutex);
  // The settings hold a pointer to the cost, not a copy, so the SealCost behind it must outlive
  // its use here. The lock covers the pointer, not the object it points to.
  return settings.cost ? *settings.cost : kSealDefaultCost;
}

// The key and the check: derived, and the chunks keyed for the set.
SealEnd KeySeal(const std::string& password, const PieceTrailer& trailer, bool new_set,
                SetSeal* seal) {
  SealKey key;
  if (!DeriveSealKey(password, seal->header.salt, seal->header.cost, &key)) {
    return SealEnd::kNoMemory;
  }
  // The check binds no associated data: a wrong password is told apart
  // from a changed header.
  SealedChunks checker(key, seal->header.prefix, std::string());
  // The order matters for a new set: the check value must be in the header before the header is
  // turned into bytes, and those bytes must be final before the chunks below bind them. For an
  // existing set the caller has already filled header_bytes.
  if (new_set) {
    checker.MakeCheck(seal->header.check);
    PutSealHeader(seal->header, seal->header_bytes);
  } else if (!checker.CheckMatches(seal->header.check)) {
    return SealEnd::kWrongPassword;
  }
  seal->chunks = std::make_unique<SealedChunks>(key, seal->header.prefix,
                                                SealAssociatedData(trailer, seal->header_bytes));
  return SealEnd::kReady;
}

}  // namespace

bool IsSealed(const PieceTrailer& trailer) {
  return trailer.encrypted != 0 && trailer.cipher == kSealedCipherField;
}

// Writes the 80 bytes at fixed places: four single bytes, three 32-bit numbers at 4, 8 and 12,
// then the salt at 16, the prefix at 32 and the check at 48. ReadSealHeader reads from the same
// offsets, so the two must change together.
void PutSealHeader(const SealHeader& header, uint8_t out[kSealHeaderSize]) {
  out[0] = header.version;
  out[1] = header.derivation;
  out[2] = header.lanes;
  out[3] = header.chunk_cipher;
  PutU32(out + 4, header.cost.passes);
  PutU32(out + 8, header.cost.memory_kib);
  PutU32(out + 12, header.chunk_size);
  std::copy(header.salt, header.salt + kSealSaltBytes, out + 16);
  std::copy(header.prefix, header.prefix + kSealNoncePrefixBytes, out + 32);
  std::copy(header.check, header.check + kSealCheckBytes, out + 48);
}

SealHeaderRead ReadSealHeader(const uint8_t bytes[kSealHeaderSize], bool compressed,
                              SealHeader* header) {
  // A default header carries the four layout values this code knows, so it serves as the pattern
  // to compare with. The caller's header is assigned only on kRead.
  SealHeader h;
  if (bytes[0] != h.version || bytes[1] != h.derivation || bytes[2] != h.lanes ||
      bytes[3] != h.chunk_cipher) {
    return SealHeaderRead::kNewer;
  }
  h.cost.passes = GetU32(bytes + 4);
  h.cost.memory_kib = GetU32(bytes + 8);
  h.chunk_size = GetU32(bytes + 12);
  std::copy(bytes + 16, bytes + 32, h.salt);
  std::copy(bytes + 32, bytes + 48, h.prefix);
  std::copy(bytes + 48, bytes + 80, h.check);
  // A compressed set must record 0 here. Otherwise the size must lie from 1 to kSealMaxChunk, that
  // value included.
  const bool chunk_fits = compressed ? h.chunk_size == 0
                                     : h.chunk_size > 0 && h.chunk_size <= kSealMaxChunk;
  if (!SealCostAcceptable(h.cost) || !chunk_fits) return SealHeaderRead::kDamaged;
  *header = h;
  return SealHeaderRead::kRead;
}

std::string SealAssociatedData(const PieceTrailer& trailer,
                               const uint8_t header[kSealHeaderSize]) {
  std::string data = trailer.Serialize();
  // The CRC-32 and the checksum flag: written by a split after the data.
  for (size_t i = kTrailerChecksumAt; i < kTrailerChecksumAt + 5 && i < data.size(); ++i) {
    data[i] = '\0';
  }
  data.append(reinterpret_cast<const char*>(header), kSealHeaderSize);
  return data;
}

uint64_t SealedChunkCount(uint64_t total, uint64_t chunk_size) {
  // An empty source still has its one final chunk, and the test for a zero chunk size also keeps
  // the division below defined.
  if (total == 0 || chunk_size == 0) return 1;
  // Rounds up without adding to total first, which could overflow: 10 bytes in chunks of 4 give 2
  // + 1 = 3, and 8 bytes give 2 + 0 = 2.
  return total / chunk_size + (total % chunk_size != 0);
}

uint64_t SealedStreamLength(uint64_t total, uint64_t chunk_size) {
  return kSealHeaderSize + total + SealedChunkCount(total, chunk_size) * kSealTagBytes;
}

SealEnd MakeSetSeal(const std::string& password, const PieceTrailer& trailer,
                    uint32_t chunk_size, SetSeal* seal) {
  if (!SealInit()) return SealEnd::kNoMemory;
  // Starts from a default header, so that a SetSeal used before passes on no old header values.
  seal->header = SealHeader();
  seal->header.cost = NewSetCost();
  seal->header.chunk_size = chunk_size;
  if (!RandomBytes(seal->header.salt, kSealSaltBytes) ||
      !RandomBytes(seal->header.prefix, kSealNoncePrefixBytes)) {
    return SealEnd::kNoRandom;
  }
  return KeySeal(password, trailer, true, seal);
}

SealEnd OpenSetSeal(const std::string& password, const PieceTrailer& trailer,
                    const uint8_t header[kSealHeaderSize], SetSeal* seal) {
  // The header is judged before any key is derived, so an unknown layout or an unacceptable cost
  // ends here without the time and memory of a derivation.
  switch (ReadSealHeader(header, trailer.compressed != 0, &seal->header)) {
    case SealHeaderRead::kRead:
      break;
    case SealHeaderRead::kNewer:
      return SealEnd::kNewer;
    case SealHeaderRead::kDamaged:
      return SealEnd::kDamaged;
  }
  if (!SealInit()) return SealEnd::kNoMemory;
  // Keeps the bytes as they were read, since the chunks were sealed against exactly these.
  std::copy(header, header + kSealHeaderSize, seal->header_bytes);
  return KeySeal(password, trailer, false, seal);
}

void SetSealSettingsForTests(const SealSettings& new_settings) {
  std::lock_guard<std::mutex> lock(settings_mutex);
  settings = new_settings;
}

}  // namespace kelvaros
