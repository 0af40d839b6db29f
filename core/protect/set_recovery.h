// Recovery files of a piece set: which files they protect (the pieces as
// written, a self-joining BASE.exe included), the block size, their names
// beside the pieces, and finding them from a first piece's name. The PAR 2.0
// work itself is recovery/'s.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/run/run_ui.h"
#include "core/set/naming.h"
#include "core/set/set_names.h"
#include "core/set/summary.h"
#include "core/split/split_engine.h"
#include "recovery/file_hasher.h"
#include "recovery/recovery.h"

namespace kelvaros {

// The recovery work's progress on a run's progress bar, in thousandths:
// the bar set to 0 first, then moved only when the figure changes.
recovery::Progress ProgressOnBar(RunUi& ui, const RunningFlag& running);

// Largest block chosen by itself: bigger pieces are cut into equal blocks
// of at most this size, so that a little damage costs little recovery data
// and a slice fits in memory easily.
inline constexpr uint64_t kMaxChosenBlock = 64ull << 20;

// The block size for pieces of these sizes: the largest piece fits in as
// few blocks as possible (one, up to kMaxChosenBlock), every piece in no
// more, and the set has at most 32768 blocks. 0 when no block size can
// (more than 32768 pieces).
uint64_t ChooseBlockSize(const std::vector<uint64_t>& piece_sizes);

// Largest block chosen so that the recovery blocks rebuild a whole piece
// (PlanSetRecovery): a slice is held in memory whole when the set is
// verified.
inline constexpr uint64_t kMaxRebuildingBlock = 1ull << 30;

// How many lost pieces, whichever they are, `recovery_blocks` blocks of
// block_size bytes rebuild: the largest pieces' blocks counted first.
int PiecesRebuildable(const std::vector<uint64_t>& piece_sizes, uint64_t block_size,
                      uint64_t recovery_blocks);

// The block size for recovery files of `percent` over pieces of these
// sizes, given ChooseBlockSize's choice: that choice when its recovery
// blocks rebuild a lost piece; else the smallest larger block, up to
// kMaxRebuildingBlock and within the set's block limit, whose recovery
// blocks do; else the choice unchanged.
uint64_t ChooseRebuildingBlockSize(const std::vector<uint64_t>& piece_sizes, int percent,
                                   uint64_t chosen);

// Recovery blocks for `percent` (1 to 100) of `source_blocks`, rounded up.
uint32_t RecoveryBlockCount(uint64_t source_blocks, int percent);

// The set's names as its first piece gives them: for a self-joining
// executable also by the base its trailer records (its pieces keep that
// name when it is renamed); by the first piece's name alone when it holds
// no set that can be read.
SetNames NamesOfSet(const std::string& first_piece);

// The `piece_count` pieces of the set that starts with `first_piece` (as
// many as its split wrote: a compressed set's trailer holds the count
// planned before compression), named as its trailer says, as recovery
// inputs named by their file names. False when the trailer cannot be read
// or a piece is missing.
bool ListSetPieces(const std::string& first_piece, int piece_count,
                   std::vector<recovery::InputFile>* pieces);

struct SetRecoveryPlan {
  std::vector<recovery::InputFile> pieces;
  uint64_t block_size = 0;
  uint64_t source_blocks = 0;
  uint32_t recovery_blocks = 0;
  std::string prefix;  // folder + separator + BASE
  // Lost pieces, whichever they are, that the recovery blocks rebuild;
  // and the blocks of the largest piece (what one lost piece can cost).
  int rebuildable_pieces = 0;
  uint64_t largest_piece_blocks = 0;
};

enum class PlanResult { kReady, kNoSet, kTooManyBlocks, kBadBlockSize, kBlockTooLarge };

// Plans recovery files for the set of `piece_count` pieces (as in
// ListSetPieces): block_size 0 chooses one (ChooseBlockSize, then
// ChooseRebuildingBlockSize); one larger than the largest piece (rounded
// up to 4) is refused, kBlockTooLarge.
PlanResult PlanSetRecovery(const std::string& first_piece, int piece_count, int percent,
                           uint64_t block_size, SetRecoveryPlan* plan);

// Whether a split of `source_size` bytes with recovery files had better
// hash its pieces as it writes them (PieceHashesWhileSplitting) than leave
// them to be read back and hashed many at once when the recovery files are
// made: only where MD5 has no vector lanes, or the set is too large to be
// still in memory when it is read back.
bool HashPiecesWhileSplitting(uint64_t source_size);

// The pieces' checksums taken as the split writes them, on worker threads,
// so that making the set's recovery files afterwards reads each piece once
// (for the recovery data, whose coefficients follow the order of the
// pieces' file IDs and so are known only once every piece is written). The
// first piece is left to that read: its trailer is completed at the end.
class PieceHashesWhileSplitting : public PieceWriteObserver {
 public:
  // block_size: the one asked for, 0 when it is to be chosen.
  PieceHashesWhileSplitting(uint64_t block_size, unsigned threads);
  void PieceOpened(int index, const std::string& path) override;
  void PieceWritten(const uint8_t* data, size_t n) override;
  void PieceClosed() override;
  // Gives the plan's pieces the checksums taken of them, where they fit its
  // block size and the piece's size on the disk; how many it gave.
  size_t AttachTo(SetRecoveryPlan* plan);

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);
  uint64_t block_size_;
  std::string first_path_;
  recovery::ParallelHasher hasher_;
  std::map<std::string, size_t> streams_;  // piece path -> hasher stream
  size_t current_ = kNone;
};

// The recovery files of the set that starts with `first_piece`: those
// named after its base (FindRecoveryFiles); when there are none, the
// *.par2 files beside it, whatever they are called, of the first recovery
// set (by name order) whose main packet protects the set's pieces: one at
// least of the files it describes is named as a piece of the set and has
// that piece's size on the disk. `named` (a file given by the user):
// that file first, then the *.par2 files beside it of its recovery set,
// whether or not they protect this set (the repair says what they
// describe). Empty when there are none.
std::vector<std::string> SetRecoveryFiles(const std::string& first_piece,
                                          const std::string& named = std::string());

// The line of the set's summary about its recovery files ("" when there
// are none beside the first piece, or none usable); `brief` leaves out the
// blocks' size, for the window's information box.
std::string RecoverySummary(const std::string& first_piece, bool brief = false);
// The recovery files beside a set and the recovery blocks they hold, for
// a set's description; empty when there are none (or none can be read).
std::optional<RecoveryFiles> DescribeRecoveryFiles(const std::string& first_piece);

// The creator text written into the recovery files.
std::string RecoveryCreator();

// A percentage of recovery data as typed: digits only, 1 to 100.
bool ParseRecoveryPercent(const std::string& text, int* percent);

// Recovery files made for a set just written: planned, then written beside
// the pieces, which are read back.
struct MadeSetRecovery {
  PlanResult plan_result = PlanResult::kNoSet;
  SetRecoveryPlan plan;
  recovery::CreateResult created;  // when plan_result is kReady
  bool Done() const {
    return plan_result == PlanResult::kReady && created.status == recovery::Status::kDone;
  }
};
// `piece_count`: the pieces the split wrote (RunSplit tells it). `hashes`:
// the pieces' checksums taken as they were written, if they were.
MadeSetRecovery WriteSetRecoveryFiles(const std::string& first_piece, int piece_count, int percent,
                                      uint64_t block_size, unsigned threads,
                                      const recovery::Progress& progress,
                                      PieceHashesWhileSplitting* hashes = nullptr);

// A split asked to delete its source leaves that to the caller when it
// makes recovery files: the source goes only once they are written. This
// puts the set's pieces and recovery files on the disk, then removes the
// source; false (the source kept) when any of that fails.
bool RemoveSourceAfterRecovery(const std::string& source, const std::string& first_piece,
                               int piece_count);

enum class SetRepairResult {
  kNoRecoveryFiles,  // none beside the first piece
  kUnusable,         // they cannot be loaded (notes say why)
  kIntact,           // every piece matches its checksums: nothing to do
  kRepaired,         // rebuilt names the pieces written again
  kNotEnough,        // report.Shortfall() more blocks needed; nothing changed
  kForeign,          // no piece matches, or a rebuilt piece would carry
                     // another trailer than the one here: files left from
                     // another set of the same name, which must not turn
                     // these pieces into its own; nothing changed
  kFailed,           // status and path say what failed; nothing changed
  kStopped,
};

enum class RepairStep { kVerifying, kRepairing };

struct SetRepair {
  SetRepairResult result = SetRepairResult::kNoRecoveryFiles;
  std::vector<std::string> notes;     // about recovery files skipped
  recovery::VerifyReport report;      // once verified
  std::vector<std::string> rebuilt;   // piece names as the recovery files record them, sorted
  recovery::Status status = recovery::Status::kDone;
  std::string path;                   // the file a failure concerns
};

// Checks the pieces of the set against the recovery files beside its first
// piece and rebuilds the missing and damaged ones when they can. `step` is
// told when verifying and when repairing begin.
SetRepair RepairSetPieces(const std::string& first_piece, unsigned threads,
                          const recovery::Progress& progress,
                          const std::function<void(RepairStep)>& step = nullptr);

// The same with a recovery set already loaded (its own notes are the
// caller's), for the set whose first piece is `first_piece`. Only the set's
// pieces are written; what else the recovery files describe is told in the
// notes and left alone. `found` is told of the report when verifying finds
// missing or damaged pieces, before anything else is decided.
SetRepair RepairLoadedSet(const recovery::RecoverySet& set, const std::string& first_piece,
                          unsigned threads, const recovery::Progress& progress,
                          const std::function<void(RepairStep)>& step = nullptr,
                          const std::function<void(const recovery::VerifyReport&)>& found =
                              nullptr);

// Whether the recovery files can rebuild, before any piece is read, the
// pieces of the set whose first piece is `first_piece` that are missing or
// not of their recorded length: the blocks of those pieces, all counted as
// lost, are no more than the recovery blocks at hand and one repair
// rebuilds; and some piece is of its length (files of another set of the
// same name are left to the join).
bool RebuildableBeforeJoin(const recovery::RecoverySet& set, const std::string& first_piece);

// The names the recovery files describe that are not pieces of the set
// whose first piece is `first_piece`, sorted.
std::vector<std::string> DescribedOutsideSet(const recovery::RecoverySet& set,
                                             const std::string& first_piece);

}  // namespace kelvaros
