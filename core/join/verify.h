// Checking a piece set without recovery files and without writing the file:
// the whole data stream decoded (deciphered, expanded) and its CRC-32
// compared with the trailer's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/run/run_ui.h"
#include "core/join/join_end.h"
#include "core/join/volume_check.h"

namespace kelvaros {

// Verify ends (JoinEnd) in kJoined (the CRC-32 matches), kUnchecked,
// kChecksumFailed, kDamagedRecord, kShortPiece, kMissingPiece and
// kUnreadable (*piece says which piece), kNoSet, kCancelled (no password)
// or kStopped.

struct DecodeCheck {
  JoinEnd result = JoinEnd::kNoSet;
  std::string piece;  // the piece a failure concerns
  // Another tool's volumes (read to their end: kJoined when the checksum
  // file beside them matches, kChecksumFailed when not, kUnchecked without
  // one): how many, and what the checksum file says of them.
  bool other_tools = false;
  int volumes = 0;
  VolumesVerdict verdict;
};

// A first piece without a trailer may be the first of another tool's
// volumes (core/set/volume_set.h).
// password: asked only for an encrypted set; empty = cancelled.
// progress(done, total) in bytes of the source.
DecodeCheck CheckSetByDecoding(const std::string& first_piece,
                               const std::function<std::string()>& password,
                               const RunningFlag& running,
                               const std::function<void(uint64_t, uint64_t)>& progress);

}  // namespace kelvaros
