// The CRC-32 of a whole source file, read ahead of the split for the
// trailer. Reads in blocks and stops early when the run's flag is cleared.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kelvaros {

class FileCrc32 {
 public:
  static constexpr size_t kReadBlock = 65536;

  // Nonzero flag means go on.
  void SetRunningFlag(const std::atomic<uint8_t>* flag) { running_ = flag; }
  // 0, or the system's error code of opening the file (or of the block
  // memory); *crc always receives the checksum of the blocks folded in.
  uint32_t CrcByReading(const std::string& path, uint32_t* crc);

 private:
  const std::atomic<uint8_t>* running_ = nullptr;
};

}  // namespace kelvaros
