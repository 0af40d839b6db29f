// Checking a piece set without recovery files and without writing the file:
// the whole data stream decoded (deciphered, expanded) and its CRC-32
// compared with the trailer's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/run/run_ui.h"

namespace kelvaros {

enum class DecodeResult {
  kIntact,          // the CRC-32 matches
  kUnchecked,       // decoded without fault, but the set records no CRC-32
  kChecksumFailed,  // decoded, and the CRC-32 differs (or a wrong password)
  kDamagedRecord,   // *piece holds a compressed record the writer cannot have made
  kSealBroken,      // a sealed set: *piece holds a chunk that does not open (damaged or changed)
  kWrongPassword,   // a sealed set, and the password's check does not open
  kSealNewer,       // a sealed set of a layout this program does not know
  kShortPiece,      // *piece holds fewer bytes than its place in the set needs
  kMissingPiece,    // *piece is missing or empty
  kUnreadable,      // *piece cannot be read
  kNoSet,           // the first piece holds no trailer
  kCancelled,       // no password
  kStopped,
};

struct DecodeCheck {
  DecodeResult result = DecodeResult::kNoSet;
  std::string piece;  // the piece a failure concerns
};

// password: asked only for an encrypted set; empty = cancelled.
// progress(done, total) in bytes of the source.
DecodeCheck CheckSetByDecoding(const std::string& first_piece,
                               const std::function<std::string()>& password,
                               const RunningFlag& running,
                               const std::function<void(uint64_t, uint64_t)>& progress);

}  // namespace kelvaros
