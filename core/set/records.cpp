// The record framing, the padding count, the cipher's tail and key.
#include "core/set/records.h"

#include <algorithm>

#include "platform/platform.h"
#include "transforms/bytes.h"
#include "transforms/md5.h"

namespace kelvaros {

void PutRecordHeader(uint8_t* at, size_t compressed, size_t expanded) {
  PutU32(at, static_cast<uint32_t>(compressed));
  PutU32(at + 4, static_cast<uint32_t>(expanded));
}

// A short header leaves both outputs untouched, while a refused one has already set them, so they
// count only on true. The upper limits keep an accepted record within kMaxFramedRecord and its
// expansion within one chunk.
bool ReadRecordHeader(const uint8_t* header, size_t got, uint32_t* compressed,
                      uint32_t* expanded) {
  if (got < kRecordHeaderSize) return false;
  *compressed = GetU32(header);
  *expanded = GetU32(header + 4);
  return *compressed != 0 && *compressed <= kLzoMaxRecord && *expanded != 0 &&
         *expanded <= kLzoChunk;
}

uint8_t PaddingCount(uint64_t total_size) {
  // For 13 bytes this is 8 - 5 = 3; the outer % 8 turns the 8 of a whole multiple into 0.
  return static_cast<uint8_t>((8 - total_size % 8) % 8);
}

size_t CipherTailLength(uint64_t total_size, size_t last_expanded) {
  if (last_expanded % 8 == 0) return 0;
  // With 13 bytes in one record both values are 3.
  return std::min<size_t>(PaddingCount(total_size), 8 - last_expanded % 8);
}

std::string RecordedPassword(const std::string& typed) {
  std::string recorded;
  // On failure the typed text is returned, not whatever the conversion left in `recorded`.
  if (!platform::NativeToRecorded(typed, &recorded)) return typed;
  return recorded;
}

std::unique_ptr<BlowfishCipher> SetBlowfish(const std::string& password) {
  // Hashes the bytes as given, without calling RecordedPassword.
  Md5Value key = Md5Digest::DigestOfText(password);
  return std::make_unique<BlowfishCipher>(key.data(), key.size());
}

}  // namespace kelvaros
