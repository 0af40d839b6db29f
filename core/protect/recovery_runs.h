// The runs that use a set's recovery files, each written once for every
// front: a split that makes them, the repair of a set, and a join that
// repairs its set when it can. The fronts (the command line, the window
// program) only render what these runs tell their views; the recovery work
// itself is set_recovery.h's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/join/tool_join.h"
#include "core/protect/set_recovery.h"
#include "core/run/run_ui.h"
#include "core/split/split_engine.h"
#include "core/split/split_job.h"
#include "recovery/recovery.h"

namespace kelvaros {

// --- A split with recovery files --------------------------------------------

// What a front shows of a split that makes recovery files. Calls come on
// the run's thread.
class SplitRecoveryView {
 public:
  virtual ~SplitRecoveryView() = default;
  // The split has written its `pieces` pieces; the recovery files follow.
  // False marks the run as failed (the recovery files are made all the same).
  virtual bool SplitWritten(int pieces) {
    (void)pieces;
    return true;
  }
  // Making the recovery files begins: the progress it reports to.
  virtual recovery::Progress MakingBegins() = 0;
};

struct SplitRecoveryRequest {
  int percent = 0;          // 1 to 100
  uint64_t block_size = 0;  // 0: chosen
  // Whether the source goes once the pieces and recovery files are on the
  // disk (read only after the recovery files are made).
  std::function<bool()> delete_source;
  // Shown every buffer the split reads from the source (a checksum file's
  // digest), when given.
  SourceReadObserver* source_observer = nullptr;
  // Hears the pieces as they are written (a checksum file's digests),
  // beside the recovery files' own hashing, when given.
  PieceWriteObserver* piece_observer = nullptr;
};

enum class SourceEnd {
  kNotAsked,        // the source stays, as asked
  kRemoved,
  kKeptNoRecovery,  // kept: the recovery files were not made
  kKeptNotSynced,   // kept: the pieces and recovery files could not be put on the disk
};

struct SplitRecoveryEnd {
  SplitOutcome split = SplitOutcome::kFailed;
  int pieces = 0;
  bool split_written_ok = true;  // SplitWritten's answer
  bool recovery_tried = false;   // the split completed, so recovery files were attempted
  MadeSetRecovery made;          // when recovery_tried
  SourceEnd source = SourceEnd::kNotAsked;
};

// Splits the job (ctx's delete option is not used: the source goes only
// once its recovery files are made too), then makes the recovery files of
// the pieces written, the pieces hashed as they are written when that pays
// (HashPiecesWhileSplitting), then removes the source when asked.
SplitRecoveryEnd SplitWithRecovery(const SplitJob& job, const RunContext& ctx,
                                   JoinerProgramWriter* joiner,
                                   const SplitRecoveryRequest& request, SplitRecoveryView& view);

// --- The repair of a set ----------------------------------------------------

// What a front shows of a repair. Calls come on the run's thread.
class RepairView {
 public:
  virtual ~RepairView() = default;
  // The recovery files were read: what was skipped in them, one line each.
  virtual void Loaded(const std::vector<std::string>& notes) { (void)notes; }
  // A step begins: the progress it reports to.
  virtual recovery::Progress StepBegins(RepairStep step) = 0;
  // Verifying found missing or damaged pieces, before anything is decided.
  virtual void Found(const recovery::VerifyReport& report) { (void)report; }
  // The repair has ended, however it ended (but not told when there are no
  // recovery files).
  virtual void Ended(const SetRepair& repair) { (void)repair; }
};

// Checks the pieces of the set whose first piece is `first_piece` against
// the recovery files beside it (SetRecoveryFiles: by any name; `named`, a
// file the user gave, first) and rebuilds what they can.
SetRepair RepairSet(const std::string& first_piece, unsigned threads, const RunningFlag& running,
                    RepairView& view, const std::string& named = std::string());

// --- A join that repairs its set --------------------------------------------

// What a front shows of a join whose set may be repaired.
class JoinRepairView : public RepairView {
 public:
  // Pieces are missing or cut short and the recovery files beside the set
  // can rebuild them: they are rebuilt before the join.
  virtual void RepairingFirst() {}
  // The join was given up or its checksum failed: the recovery files are
  // tried.
  virtual void RepairingAfterJoin() {}
  // The join writes to standard output: every piece is checked against
  // the recovery files (and repaired) before it begins.
  virtual void VerifyingFirst() {}
  // Pieces were rebuilt: whatever depends on them (a first piece that was
  // missing) is checked before the join. An outcome other than kCompleted
  // ends the run with it.
  virtual JoinEnd BeforeJoinAfterRepair() { return JoinEnd::kJoined; }
  // A second join follows the repair after a failed join.
  virtual void JoiningAgain() {}
};

struct JoinRepairEnd {
  JoinEnd outcome = JoinEnd::kFailed;
  // The repair tried (result kNoRecoveryFiles when none was).
  SetRepair repair;
};

// The tool's join (RunJoin) with the recovery files beside the set: when
// RebuildableBeforeJoin, the set is repaired first and then joined; else it
// is joined, and a join given up or failing its checksum is followed by a
// repair and, when pieces were rebuilt, a second join (whose success
// removes what the first kept under its incomplete name). A repair that
// cannot help is told and the join's outcome stands; no set is repaired
// twice in a run. A join to standard output checks every piece against
// the recovery files first, repairs what needs it, and joins once; a set
// they cannot mend is not joined (kChecksumFailed).
JoinRepairEnd JoinWithRepair(const JoinRequest& request, const RunContext& ctx,
                             JoinRepairView& view);

}  // namespace kelvaros
