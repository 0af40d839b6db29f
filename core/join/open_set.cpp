// The opening every join front shares.
#include "core/join/open_set.h"

#include <new>

namespace kelvaros {

OpenSetEnd OpenSet(const std::string& first_piece, OpenedSet* set) {
  if (!set->first.Open(first_piece, platform::File::Mode::kRead)) return OpenSetEnd::kNotOpened;
  if (!ReadSetStart(first_piece, set->first, &set->trailer, &set->layout)) {
    return set->first.LastError() != 0 ? OpenSetEnd::kUnreadable : OpenSetEnd::kNoSet;
  }
  return OpenSetEnd::kOpen;
}

ReadingEnd StartReading(const PieceTrailer& trailer, const std::function<std::string()>& password,
                        size_t block_size, std::unique_ptr<SetReader>* reader) {
  std::string key;
  if (trailer.encrypted) {
    key = password();
    if (key.empty()) return ReadingEnd::kCancelled;
  }
  try {
    *reader = std::make_unique<SetReader>(trailer, key, block_size);
  } catch (const std::bad_alloc&) {
    return ReadingEnd::kNoMemory;
  }
  return ReadingEnd::kReading;
}

}  // namespace kelvaros
