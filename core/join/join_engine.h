// The join engine, the one join of a piece set, shared by its three fronts:
// the tool's join (tool_join.h), the joiner program's join (self_join.h)
// and verify (verify.h). It finds the pieces (the name of each index, the
// first piece's data limit), reads the padding count byte, sends the blocks
// through the pipeline (read in order, decoded on every core, written up to
// the total size with their CRC-32), and keeps the output from being one of
// the pieces. What the fronts differ in (texts, prompts, pacing, pauses,
// progress, stop) is their policy.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/join/join_resume.h"
#include "core/join/set_reader.h"
#include "core/set/set_names.h"
#include "core/set/trailer.h"
#include "platform/platform.h"

namespace kelvaros {

// Where a set's pieces are.
struct SetLayout {
  // Piece 0 (BASE.000, BASE-000.ext, or a self-joining executable) and the
  // further pieces.
  SetNames names;
  // Data bytes of piece 0 from where the caller left it open (a
  // self-joining executable's data end where its trailer begins).
  uint64_t first_limit = SetReader::kToEnd;
  // Another tool's plain volumes (names.other_tools()): no padding count
  // byte, volumes of any size, and no total size known: the data end with
  // the last volume (the trailer made for them counts the volumes and
  // gives kSizeUnknown).
};

// The total size of a set of another tool's volumes, read to their end.
inline constexpr uint64_t kSizeUnknown = UINT64_MAX;

// The trailer at the start of a plain set's first piece, or at the end of a
// self-joining executable, whose further pieces lie in its folder. `first`
// is the first piece, open at its start; it is left at the data. False
// when it holds no set (first.LastError() is nonzero when it could not be
// read).
bool ReadSetStart(const std::string& first_piece, platform::File& first, PieceTrailer* trailer,
                  SetLayout* layout);

// What a program does at each step of the join. Written and WriteFailed
// come from the writing side (a thread of its own when the run has more
// than one), in order; the others from the run's thread, so StopAsked may
// run beside Written. The prompts and the refusals of the reading side come
// only once everything read is written, never beside a Written. Every
// refusal is told by the policy itself.
class SetJoinPolicy {
 public:
  virtual ~SetJoinPolicy() = default;
  // The missing-piece prompt: true once the piece is there, false when the
  // user gave up (told).
  virtual bool AwaitPiece(const std::string& name) = 0;
  virtual void PieceNotOpened(const std::string& name) = 0;
  virtual void PieceReadFailed(const std::string& name) = 0;
  virtual void OutputIsPiece() = 0;
  virtual void WriteFailed() = 0;
  // After each block is written: progress, pacing, pauses.
  // piece_consumed: bytes read from the block's piece up to its end.
  virtual void Written(const SetBlock& block, uint64_t written, uint64_t piece_consumed) = 0;
  // A stop asked for: looked at between pieces, and after every block when
  // stops_within_pieces().
  virtual bool StopAsked() = 0;
  virtual bool stops_within_pieces() const = 0;
  // Blocks decoded at once (1: the one-thread path).
  virtual unsigned threads() const = 0;
  // Output bytes between two looks at a durable flush (0: never one).
  // Durable comes from the writing side once that many more are written
  // (never at the end), and once more from the run's thread as a join that
  // wrote output ends stopped, given up or failed (`last`: the output as
  // far as it was written whole): the output is to be put on the disk with
  // `at`, the reading position that follows it, and `tail`, the last bytes
  // of the last block written. The policy may let a look pass (true, nothing
  // done). False when a flush failed (told unless `last`): a join not
  // ended yet then ends as failed.
  virtual uint64_t durable_every() const { return 0; }
  virtual bool Durable(const JoinPosition& /*at*/, const uint8_t* /*tail*/, size_t /*tail_n*/,
                       bool /*last*/) {
    return true;
  }
};

enum class SetJoinEnd {
  kJoined,     // every byte up to the total size (or of the last volume) written; crc: their CRC-32
  kDamaged,    // a record that cannot be expanded, or a missing padding byte
  kFailed,     // told by the policy: unreadable piece, write failure, output is a piece
  kAbandoned,  // the user gave up at a prompt (told)
  kStopped,
  kNoMemory,   // the buffers could not be had (not told)
};

struct SetJoinResult {
  SetJoinEnd end = SetJoinEnd::kJoined;
  uint32_t crc = 0;
  uint64_t written = 0;
  std::vector<std::string> pieces_read;  // in order, the first included
  std::string failed_piece;  // the piece a damaged or failed end concerns
  // A damaged end because failed_piece holds fewer bytes than a piece of its
  // place in the set holds (a set whose pieces are not compressed).
  bool short_piece = false;
};

// Joins the set into `output` (open for writing; nullptr: the set is only
// decoded and checksummed, as a verify does). `first` is piece 0, open and
// positioned at its data; `output_path` names the output for the check
// that no piece is the output. `resume` (when given): the output already
// holds resume->written bytes, durable, and the reading goes on where a
// Durable call of an earlier join of the set said; `output` is positioned
// behind those bytes.
SetJoinResult JoinSet(const PieceTrailer& trailer, const SetLayout& layout, SetReader& reader,
                      platform::File& first, platform::File* output,
                      const std::string& output_path, SetJoinPolicy& policy,
                      const JoinPosition* resume = nullptr);

}  // namespace kelvaros
