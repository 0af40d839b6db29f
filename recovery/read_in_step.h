// Files read in step: a round reads the next kStepRead bytes of every file
// of a group that has some left, each into its own buffer, so that their
// hashes can be taken side by side in vector lanes (Md5Digest::AbsorbMany,
// FileHasher::AbsorbMany). The one reader behind hashing the files to
// protect and checking the files of a set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/platform.h"

namespace kelvaros::recovery {

inline constexpr size_t kStepRead = 256u << 10;
inline constexpr size_t kStepFiles = 32;  // read in step at most: 8 MiB of buffers

// What one round read.
struct StepRound {
  std::vector<size_t> files;  // indices of the files read
  std::vector<const uint8_t*> data;
  std::vector<size_t> sizes;
  uint64_t bytes = 0;
};

class StepReader {
 public:
  // Buffers for groups of up to min(kStepFiles, most_files) files.
  explicit StepReader(size_t most_files);

  // Reads files[i], open at their starts, to lengths[i] in rounds, for the
  // files whose (*live)[i] is set; a file that cannot be read has its entry
  // cleared and is read no further. Each round that read something goes to
  // `take`, which ends the reading by returning false. files.size() is at
  // most the buffers' count.
  void Read(std::vector<platform::File>& files, const std::vector<uint64_t>& lengths,
            std::vector<bool>* live, const std::function<bool(const StepRound&)>& take);

 private:
  std::vector<uint8_t> buffers_;
};

}  // namespace kelvaros::recovery
