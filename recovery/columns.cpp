// The shared pieces of making and repairing: column widths, padded reads,
// thread shares.
#include "recovery/columns.h"

#include "transforms/md5_lanes.h"

namespace kelvaros::recovery {

std::string InFolder(const std::string& folder, const std::string& name) {
  return folder + platform::kPathSeparator + name;
}

// Reads [offset, offset + n) of an open file into `to`, zero-filling what
// lies beyond its end. False on a read error.
bool ReadPadded(platform::File& file, uint64_t length, uint64_t offset, uint8_t* to, size_t n) {
  size_t have = offset >= length ? 0 : static_cast<size_t>(std::min<uint64_t>(n, length - offset));
  if (have > 0) {
    if (!file.Seek(offset) || file.Read(to, have) != have) return false;
  }
  std::memset(to + have, 0, n - have);
  return true;
}

size_t WindowFor(uint64_t slice_size, size_t outputs, size_t budget) {
  uint64_t window = outputs == 0 ? slice_size : std::min<uint64_t>(budget / outputs, kMaxWindow);
  window &= ~static_cast<uint64_t>(63);
  if (window < 64) window = 64;
  return static_cast<size_t>(std::min<uint64_t>(window, slice_size));
}

// How many threads share `chains` MD5 chains worked on side by side: where
// MD5 has vector lanes, a thread for each group of lanes (eight chains or
// more in one group on one core outrun two cores taking a chain at a time;
// figures in bench/NOTES.md); elsewhere every thread, a chain at a time.
unsigned ChainShares(size_t chains, unsigned threads) {
  const size_t lanes = Md5LaneWidth();
  const size_t shares = lanes >= 8 && chains >= 8 ? (chains + lanes - 1) / lanes : chains;
  return static_cast<unsigned>(std::max<size_t>(1, std::min<size_t>(std::max(1u, threads), shares)));
}

}  // namespace kelvaros::recovery
