// A test seam in the file layer: one injected failure of a file operation,
// process-wide. Tests arm it to see how the engines treat a failing read,
// write, flush or close; the programs never do. Unarmed it costs one atomic
// load per File::Open and one flag test per operation.
#pragma once

#include <cstdint>
#include <string>

namespace kelvaros::platform {

enum class FaultOp : uint8_t { kNone, kRead, kWrite, kFlush, kClose };

struct Fault {
  FaultOp op = FaultOp::kNone;
  // Files opened, after the fault is armed, with a path ending in this.
  std::string path_suffix;
  // Reads and writes: the byte offset in the file where the operation
  // fails; the bytes before it are moved. Flush and close fail whatever
  // the position.
  uint64_t offset = 0;
  // The error the failing operation reports (a platform.h error number).
  uint32_t error = 0;
};

// Arms `fault` for files opened from now on; op kNone disarms it.
void InjectFault(const Fault& fault);
void ClearFault();

namespace fault_detail {
// Whether the armed fault targets a file opened at `path` now.
bool Targets(const std::string& path);
// For a targeted file: whether `op` of n bytes at `position` meets the
// fault; then *allowed is how many bytes go through first and *error the
// error to report.
bool Meets(FaultOp op, uint64_t position, uint64_t n, uint64_t* allowed, uint32_t* error);
}  // namespace fault_detail

}  // namespace kelvaros::platform
