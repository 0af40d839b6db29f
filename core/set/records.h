// The set's record rules, shared by the writer (the split engine) and the
// reader (the set reader): the header that frames each compressed record,
// the padding count, the Blowfish key from the password, and the cipher's
// tail that stands unframed behind the last data byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "transforms/blowfish.h"
#include "transforms/lzo_glue.h"

namespace kelvaros {

// A compressed record: its compressed length and the source bytes it
// expands to, each 32 bits little-endian, then the compressed bytes.
inline constexpr size_t kRecordHeaderSize = 8;
// Room for one framed record at most.
inline constexpr size_t kMaxFramedRecord = kRecordHeaderSize + kLzoMaxRecord;

void PutRecordHeader(uint8_t* at, size_t compressed, size_t expanded);
// The header read: false when it is short (`got` bytes of it) or names a
// record the writer cannot have made.
bool ReadRecordHeader(const uint8_t* header, size_t got, uint32_t* compressed,
                      uint32_t* expanded);

// The padding count: the bytes that fill the source up to whole 8-byte
// blocks. Its byte stands in front of the last piece's data; that many
// bytes stand behind the last data byte: with Blowfish the tail of the last
// cipher block, otherwise zeros.
uint8_t PaddingCount(uint64_t total_size);

// Bytes of the cipher's tail behind a compressed set's last record, which
// expands to `last_expanded` bytes (none when they fill whole blocks).
size_t CipherTailLength(uint64_t total_size, size_t last_expanded);

// The password's bytes as every cipher of a set uses them: the typed text
// in the code page the set records its texts in (platform::NativeToRecorded),
// so that a password of Chinese characters typed on Linux (UTF-8) keys a set
// as the same password typed in the Windows programs (GBK) does. Text that
// code page has no characters for, or that is not UTF-8, is used as typed.
std::string RecordedPassword(const std::string& typed);

// The Blowfish cipher of a set: keyed with the MD5 digest of the password.
std::unique_ptr<BlowfishCipher> SetBlowfish(const std::string& password);

}  // namespace kelvaros
