// Opening a piece set for reading, the same for every join front (the
// tool's join, the joiner program's join, verify): the first piece, its
// trailer and data limit, the password, and the set reader.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "core/join/join_engine.h"
#include "core/join/set_reader.h"
#include "core/set/trailer.h"
#include "core/set/volume_set.h"
#include "platform/platform.h"

namespace kelvaros {

struct OpenedSet {
  PieceTrailer trailer;
  SetLayout layout;
  platform::File first;  // open at its data
  std::unique_ptr<SetReader> reader;
  // Another tool's volumes (layout.names.other_tools(), opened by
  // OpenSetOrVolumes): what was found beside them.
  VolumeSet volumes;
};

enum class OpenSetEnd {
  kOpen,
  kNotOpened,   // the first piece cannot be opened
  kUnreadable,  // the first piece cannot be read
  kNoSet,       // the first piece holds no set
};

// Opens the first piece and reads its trailer: at its start, or at the end
// of a self-joining executable (whose data then end where the trailer
// begins, and whose further pieces lie in its folder). (Another tool's
// volumes: OpenSetOrVolumes, volume_check.h.)
OpenSetEnd OpenSet(const std::string& first_piece, OpenedSet* set);

enum class ReadingEnd {
  kReading,
  kCancelled,      // an encrypted set, and no password given
  kNoMemory,       // the reader's buffers (or the key's memory) could not be had
  kWrongPassword,  // a sealed set, and its check value does not open: nothing read
  kSealNewer,      // a sealed set of a layout this program does not know
  kSealDamaged,    // a sealed set whose seal header is missing or impossible
  kUnreadable,     // the first piece could not be read
};

// Makes the set reader (`block_size`: bytes of an uncompressed piece read
// at a time). The password is asked for only when the set is encrypted; an
// empty answer cancels. A sealed set's header is read from `first` (left
// where it was) and the password checked before this returns; the password
// is wiped once the key is derived.
ReadingEnd StartReading(const PieceTrailer& trailer, platform::File& first,
                        const SetLayout& layout, const std::function<std::string()>& password,
                        size_t block_size, std::unique_ptr<SetReader>* reader);
// StartReading for an opened set.
ReadingEnd StartReading(OpenedSet* set, const std::function<std::string()>& password,
                        size_t block_size);

}  // namespace kelvaros
