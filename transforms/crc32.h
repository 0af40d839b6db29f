// CRC-32 of IEEE 802.3 (the value zlib's crc32 computes) over memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvaros {

// Continues a CRC-32: start with crc = 0; the result is the standard value of
// all bytes fed so far (the same contract as zlib's crc32()).
uint32_t Crc32Update(uint32_t crc, const void* data, size_t length);

// The CRC-32 of A followed by B from crc_a, crc_b and B's length: blocks
// checksummed apart (on several threads) give the checksum of the whole.
uint32_t Crc32Combine(uint32_t crc_a, uint32_t crc_b, uint64_t length_b);

// The methods behind Crc32Update, reachable for tests and benchmarks; all
// give the same values. Crc32Update runs the last one that can run here
// (cpu_features::Choose).
namespace crc32_methods {
using UpdateFunction = uint32_t (*)(uint32_t crc, const void* data, size_t length);
struct Method {
  const char* name;
  uint32_t needs;           // cpu_features bits
  UpdateFunction function;  // nullptr when this build lacks the method
};
// Braided table lookup in portable C++ (several independent CRCs over
// interleaved words, merged at the end of the buffer); carry-less multiply
// folding (PCLMULQDQ); the same folding four times as wide (VPCLMULQDQ on
// 64-byte vectors, 64-bit x86 outside Windows only).
const Method* Methods(size_t* count);
uint32_t UpdatePortable(uint32_t crc, const void* data, size_t length);
// Whether Crc32Update now runs the widest method, which checksums faster
// than the split's reader can hand blocks over.
bool Wide();
}  // namespace crc32_methods

}  // namespace kelvaros
