// A piece set decoded to its checksum, the join's reading without its output.
#include "core/join/verify.h"

#include <algorithm>
#include <memory>
#include <new>

#include "core/set/naming.h"
#include "core/set/sealed_set.h"
#include "core/run/pipeline.h"
#include "core/join/join_engine.h"
#include "core/join/open_set.h"
#include "core/join/set_reader.h"
#include "core/set/trailer.h"
#include "platform/platform.h"
#include "transforms/crc32.h"

namespace kelvaros {
namespace {

// Runs the set join engine with no output to learn whether a set would join, and reports a single
// JoinEnd. CheckSetByDecoding opens the first piece, starts the reader, then hands both to JoinSet
// with a VerifyPolicy that answers the engine's questions. For another tool's volumes the policy
// also passes each written block to VolumeDigests, whose verdict decides the result; for our own
// sets the engine's CRC-32 does. The opened set must outlive the digests, and the digests the
// policy, since both are held by reference or plain pointer.
constexpr size_t kBlock = 512 * 1024;

// A verify's side of the set join: no prompts (a missing piece is the
// answer), no messages, progress by bytes, a stop within a block.
class VerifyPolicy : public SetJoinPolicy {
 public:
  // Keeps references to running and progress, so a policy must not outlive the call that made it.
  // digests may be null, which is the case for our own sets.
  VerifyPolicy(const RunningFlag& running,
               const std::function<void(uint64_t, uint64_t)>& progress, uint64_t total,
               VolumeDigests* digests)
      : running_(running), progress_(progress), total_(total), digests_(digests) {}
  // Answers at once: an absent or empty piece gives false, and the resulting kAbandoned end is
  // reported as kMissingPiece.
  bool AwaitPiece(const std::string& name) override { return platform::FileSize(name) > 0; }
  void PieceNotOpened(const std::string&) override {}
  void PieceReadFailed(const std::string&) override {}
  void OutputIsPiece() override {}
  void WriteFailed() override {}
  void Written(const SetBlock& block, uint64_t written, uint64_t) override {
    // written is the running total, so the difference from the previous call is this block's
    // share: totals of 524288 and then 600000 give 75712 bytes for the second block.
    if (digests_ != nullptr) digests_->Add(block, static_cast<size_t>(written - before_));
    before_ = written;
    // The cap keeps the reported progress from passing its total.
    if (progress_) progress_(std::min(written, total_), total_);
  }
  bool StopAsked() override { return !running_.load(); }
  bool stops_within_pieces() const override { return true; }
  unsigned threads() const override { return DefaultThreads(); }

 private:
  const RunningFlag& running_;
  const std::function<void(uint64_t, uint64_t)>& progress_;
  uint64_t total_;
  VolumeDigests* digests_;
  uint64_t before_ = 0;
};

}  // namespace

DecodeCheck CheckSetByDecoding(const std::string& first_piece,
                               const std::function<std::string()>& password,
                               const RunningFlag& running,
                               const std::function<void(uint64_t, uint64_t)>& progress) {
  DecodeCheck check;
  // Fills in successes as well as failures. It returns a copy of check, so whatever was stored
  // there earlier, such as the volume count or verdict, goes out with the result.
  auto fail = [&check](JoinEnd result, const std::string& piece) {
    check.result = result;
    check.piece = piece;
    return check;
  };
  if (platform::FileSize(first_piece) == 0) return fail(JoinEnd::kMissingPiece, first_piece);
  OpenedSet set;
  switch (OpenSetOrVolumes(first_piece, &set)) {
    case OpenSetEnd::kOpen:
      break;
    case OpenSetEnd::kNotOpened:
    case OpenSetEnd::kUnreadable:
      return fail(JoinEnd::kUnreadable, first_piece);
    case OpenSetEnd::kNoSet:
      return fail(JoinEnd::kNoSet, first_piece);
  }
  const PieceTrailer& trailer = set.trailer;
  switch (StartReading(&set, password, kBlock)) {
    case ReadingEnd::kReading:
      break;
    case ReadingEnd::kCancelled:
      return fail(JoinEnd::kCancelled, std::string());
    case ReadingEnd::kNoMemory:
    case ReadingEnd::kUnreadable:
      return fail(JoinEnd::kUnreadable, first_piece);
    case ReadingEnd::kWrongPassword:
      return fail(JoinEnd::kWrongPassword, std::string());
    case ReadingEnd::kSealNewer:
      return fail(JoinEnd::kSealNewer, first_piece);
    case ReadingEnd::kSealDamaged:
      return fail(JoinEnd::kSealBroken, first_piece);
  }
  // This choice sets both the progress total and the final check. Volumes carry a made-up trailer
  // with an unknown size, so their present bytes serve as the total instead.
  const bool volumes = set.layout.names.other_tools();
  std::unique_ptr<VolumeDigests> digests;
  if (volumes) {
    check.other_tools = true;
    check.volumes = set.volumes.count;
    digests = std::make_unique<VolumeDigests>(set.volumes);
  }
  VerifyPolicy policy(running, progress, volumes ? set.volumes.present_bytes : trailer.total_size,
                      digests.get());
  SetJoinResult joined =
      JoinSet(trailer, set.layout, *set.reader, set.first, nullptr, std::string(), policy);
  switch (joined.end) {
    case SetJoinEnd::kJoined:
      break;
    case SetJoinEnd::kDamaged:
      // The order matters: a short piece is named as such even in a sealed set, and only then does
      // a sealed set's damage count as a broken seal.
      return fail(joined.short_piece ? JoinEnd::kShortPiece
                  : IsSealed(trailer)    ? JoinEnd::kSealBroken
                                         : JoinEnd::kDamagedRecord,
                  joined.failed_piece);
    case SetJoinEnd::kAbandoned:
      return fail(JoinEnd::kMissingPiece, joined.failed_piece);
    case SetJoinEnd::kStopped:
      return fail(JoinEnd::kStopped, std::string());
    case SetJoinEnd::kFailed:
    case SetJoinEnd::kNoMemory:
      return fail(JoinEnd::kUnreadable, joined.failed_piece);
  }
  // Must come before the trailer's own test: the trailer made for volumes has checksum 0 and would
  // end every such set as kUnchecked.
  if (volumes) {
    check.verdict = digests->Finish();
    if (!check.verdict.listed) return fail(JoinEnd::kUnchecked, std::string());
    return fail(check.verdict.AllIntact() ? JoinEnd::kJoined : JoinEnd::kChecksumFailed,
                std::string());
  }
  // The data decoded to its end, but with no recorded CRC-32 there is nothing to compare it with.
  if (!trailer.checksum) return fail(JoinEnd::kUnchecked, std::string());
  return fail(joined.crc == trailer.crc32 ? JoinEnd::kJoined : JoinEnd::kChecksumFailed,
              std::string());
}

}  // namespace kelvaros
