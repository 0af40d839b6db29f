// CRC-32 of IEEE 802.3 (the value zlib's crc32 computes) over memory and
// over whole files, by sequential reads or by read-only mapped views.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kelvaros {

// Continues a CRC-32: start with crc = 0; the result is the standard value of
// all bytes fed so far (the same contract as zlib's crc32()).
uint32_t Crc32Update(uint32_t crc, const void* data, size_t length);

// The CRC-32 of A followed by B from crc_a, crc_b and B's length: blocks
// checksummed apart (on several threads) give the checksum of the whole.
uint32_t Crc32Combine(uint32_t crc_a, uint32_t crc_b, uint64_t length_b);

// The methods behind Crc32Update, reachable for tests and benchmarks. All
// give the same values as Crc32Update.
namespace crc32_methods {
// Braided table lookup in portable C++: several independent CRCs over
// interleaved words, merged at the end of the buffer.
uint32_t UpdatePortable(uint32_t crc, const void* data, size_t length);
// Carry-less multiply folding (x86 PCLMULQDQ); only when Accelerated().
bool Accelerated();
uint32_t UpdateAccelerated(uint32_t crc, const void* data, size_t length);
// The same multiply folding four times as wide (VPCLMULQDQ on AVX-512
// vectors); only when Wide(), which Crc32Update then prefers.
bool Wide();
uint32_t UpdateWide(uint32_t crc, const void* data, size_t length);
}  // namespace crc32_methods

// Checksum of a whole file. Calling order: construct, SetRunningFlag, Init,
// one computation, Free. Both computations return 0 or an error code (23: no
// table, 24: size unreadable, else the system's code) and always deliver a
// checksum through *crc (see the status table in the tests).
class FileCrc32 {
 public:
  static constexpr uint32_t kNoTable = 23;
  static constexpr uint32_t kNoSize = 24;
  static constexpr size_t kReadBlock = 65536;
  static constexpr size_t kViewLength = 10485760;  // 10 MiB

  FileCrc32() = default;
  ~FileCrc32();
  FileCrc32(const FileCrc32&) = delete;
  FileCrc32& operator=(const FileCrc32&) = delete;

  // Nonzero flag means go on; only CrcByReading looks at it.
  void SetRunningFlag(const std::atomic<uint8_t>* flag) { running_ = flag; }
  void Init();
  void Free();
  uint32_t CrcByReading(const std::string& path, uint32_t* crc);
  uint32_t CrcByMapping(const std::string& path, uint32_t* crc);

 private:
  uint32_t* table_ = nullptr;
  const std::atomic<uint8_t>* running_ = nullptr;
};

}  // namespace kelvaros
