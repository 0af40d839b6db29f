// Rounds of reads over a group of files, each into its own buffer.
#include "recovery/read_in_step.h"

#include <algorithm>

namespace kelvaros::recovery {

// Reads a group of files round by round into one block of fixed slots, so a round's pointers hold
// only until the next round overwrites them.
StepReader::StepReader(size_t most_files)
    : buffers_(kStepRead * std::min(kStepFiles, most_files)) {}

void StepReader::Read(std::vector<platform::File>& files, const std::vector<uint64_t>& lengths,
                      std::vector<bool>* live,
                      const std::function<bool(const StepRound&)>& take) {
  StepRound round;
  for (uint64_t at = 0;; at += kStepRead) {
    round = StepRound();
    for (size_t i = 0; i < files.size(); ++i) {
      if (!(*live)[i] || at >= lengths[i]) continue;
      // A 600 KiB file gives 256, 256 and 88 KiB, then drops out.
      const size_t size = static_cast<size_t>(std::min<uint64_t>(kStepRead, lengths[i] - at));
      uint8_t* buffer = buffers_.data() + i * kStepRead;
      if (files[i].Read(buffer, size) != size) {
        (*live)[i] = false;
        continue;
      }
      round.files.push_back(i);
      round.data.push_back(buffer);
      round.sizes.push_back(size);
      round.bytes += size;
    }
    // Ends once every file is finished or failed, so `take` never gets an empty round.
    if (round.files.empty() || !take(round)) return;
  }
}

}  // namespace kelvaros::recovery
