// The opening every join front shares.
#include "core/join/open_set.h"

#include <algorithm>
#include <new>

#include "core/set/records.h"
#include "core/set/sealed_set.h"

namespace kelvaros {

OpenSetEnd OpenSet(const std::string& first_piece, OpenedSet* set) {
  if (!set->first.Open(first_piece, platform::File::Mode::kRead)) return OpenSetEnd::kNotOpened;
  if (!ReadSetStart(first_piece, set->first, &set->trailer, &set->layout)) {
    return set->first.LastError() != 0 ? OpenSetEnd::kUnreadable : OpenSetEnd::kNoSet;
  }
  return OpenSetEnd::kOpen;
}

namespace {

// A sealed set's header: behind the padding count byte in a one-piece
// set, else where the data begin. The piece is left where it was.
ReadingEnd PeekSealHeader(const PieceTrailer& trailer, platform::File& first,
                          const SetLayout& layout, uint8_t header[kSealHeaderSize]) {
  const uint64_t at = first.Position();
  const size_t skip = trailer.piece_count == 1 ? 1 : 0;
  uint8_t bytes[1 + kSealHeaderSize];
  const size_t want = skip + kSealHeaderSize;
  size_t got = layout.first_limit < want ? 0 : first.Read(bytes, want);
  const bool error = first.LastError() != 0;
  if (!first.Seek(at) || error) return ReadingEnd::kUnreadable;
  if (got != want) return ReadingEnd::kSealDamaged;
  std::copy(bytes + skip, bytes + want, header);
  return ReadingEnd::kReading;
}

}  // namespace

ReadingEnd StartReading(const PieceTrailer& trailer, platform::File& first,
                        const SetLayout& layout, const std::function<std::string()>& password,
                        size_t block_size, std::unique_ptr<SetReader>* reader) {
  std::unique_ptr<SetSeal> seal;
  uint8_t header[kSealHeaderSize] = {};
  if (IsSealed(trailer)) {
    // Refused for what it is before a password is asked for.
    ReadingEnd peeked = PeekSealHeader(trailer, first, layout, header);
    if (peeked != ReadingEnd::kReading) return peeked;
    SealHeader unused;
    switch (ReadSealHeader(header, trailer.compressed != 0, &unused)) {
      case SealHeaderRead::kRead:
        break;
      case SealHeaderRead::kNewer:
        return ReadingEnd::kSealNewer;
      case SealHeaderRead::kDamaged:
        return ReadingEnd::kSealDamaged;
    }
  }
  std::string key;
  std::string typed;
  if (trailer.encrypted) {
    typed = password();
    if (typed.empty()) return ReadingEnd::kCancelled;
    key = RecordedPassword(typed);
  }
  if (IsSealed(trailer)) {
    try {
      seal = std::make_unique<SetSeal>();
    } catch (const std::bad_alloc&) {
      WipeString(&key);
      WipeString(&typed);
      return ReadingEnd::kNoMemory;
    }
    SealEnd opened = OpenSetSeal(key, trailer, header, seal.get());
    // A sealed set made by an earlier Linux program keyed with the typed
    // bytes themselves; the password check tells which one the set took.
    if (opened == SealEnd::kWrongPassword && typed != key) {
      opened = OpenSetSeal(typed, trailer, header, seal.get());
    }
    WipeString(&key);
    WipeString(&typed);
    switch (opened) {
      case SealEnd::kReady:
        break;
      case SealEnd::kWrongPassword:
        return ReadingEnd::kWrongPassword;
      case SealEnd::kNewer:
        return ReadingEnd::kSealNewer;
      case SealEnd::kDamaged:
        return ReadingEnd::kSealDamaged;
      case SealEnd::kNoRandom:
      case SealEnd::kNoMemory:
        return ReadingEnd::kNoMemory;
    }
  }
  WipeString(&typed);  // the reader keeps its own copy of the key
  try {
    *reader = std::make_unique<SetReader>(trailer, key, block_size, std::move(seal));
  } catch (const std::bad_alloc&) {
    return ReadingEnd::kNoMemory;
  }
  return ReadingEnd::kReading;
}

ReadingEnd StartReading(OpenedSet* set, const std::function<std::string()>& password,
                        size_t block_size) {
  return StartReading(set->trailer, set->first, set->layout, password, block_size, &set->reader);
}

}  // namespace kelvaros
