// The source file's CRC-32, by sequential reads of 64 KiB blocks.
#include "core/split/source_checksum.h"

#include <memory>
#include <new>

#include "platform/platform.h"
#include "transforms/crc32.h"

namespace kelvaros {

uint32_t FileCrc32::CrcByReading(const std::string& path, uint32_t* crc) {
  uint32_t value = 0;
  uint32_t status = 0;
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[kReadBlock]);
  platform::File file;
  if (block == nullptr) {
    status = platform::kErrorNotEnoughMemory;
  } else if (!file.Open(path, platform::File::Mode::kReadSequential)) {
    status = file.LastError();
  } else {
    for (;;) {
      size_t got = file.Read(block.get(), kReadBlock);
      // A failed read ends the scan but is not reported: the caller sees
      // the checksum of the blocks before it and compares as usual.
      bool failed = got < kReadBlock && file.LastError() != 0;
      if (got == 0 || failed) break;
      // Tested after the read: the block read when Stop came is dropped.
      if (running_ != nullptr && running_->load() == 0) break;
      value = Crc32Update(value, block.get(), got);
      if (got < kReadBlock) break;  // end of file
    }
    file.Close();
  }
  *crc = value;
  return status;
}

}  // namespace kelvaros
