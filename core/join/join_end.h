// How a join ended: one type for its three fronts, the tool's join
// (tool_join.h), the joiner program's join (self_join.h) and verify
// (verify.h). Each front ends only in some of these; each says which.
#pragma once

namespace kelvaros {

enum class JoinEnd {
  kJoined,          // every byte decoded (and written by a join); the CRC-32
                    // matches where the front checks it (verify: recorded)
  kUnchecked,       // verify: decoded without fault, but the set records no CRC-32
  kChecksumFailed,  // decoded, and the CRC-32 differs (or a wrong password)
  kDamagedRecord,   // a compressed record the writer cannot have made ended the data
  kSealBroken,      // a sealed set: a chunk that does not open (damaged or changed)
  kWrongPassword,   // a sealed set, and the password's check does not open: nothing read
  kSealNewer,       // a sealed set of a layout this program does not know
  kShortPiece,      // a piece holds fewer bytes than its place in the set needs
  kMissingPiece,    // a piece is missing or empty
  kUnreadable,      // a piece cannot be read
  kNoSet,           // the first piece holds no trailer
  kFailed,          // an error told (unreadable piece, write failure ...)
  kRefused,         // an input check failed
  kAbandoned,       // given up (No at a prompt, or refused); told
  kCancelled,       // the password prompt was cancelled
  kStopped,
};

}  // namespace kelvaros
