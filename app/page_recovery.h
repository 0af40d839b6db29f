// The recovery-file steps of the Split and Join pages: the files made after
// a split, and the repair after a join that was given up or failed its
// checksum. The work is core's (core/protect/set_recovery.h); this is its texts,
// status line and progress bar.
#pragma once

#include <string>

#include "core/run/run_ui.h"

namespace kelvaros::app {

// Makes the recovery files of the set whose first piece a split has just
// written, `piece_count` pieces (as RunSplit told). Returns what follows
// "分割完成。" in the split's message: the files made, or why there are
// none. *made: whether they were.
std::string MakeRecoveryAfterSplit(const std::string& first_piece, int piece_count, int percent,
                                   RunUi& ui, const RunningFlag& running, unsigned threads,
                                   bool* made);

enum class RepairEnd {
  kNoRecoveryFiles,  // none beside the first piece: the join ends as before
  kRepaired,         // join again
  kNotRepaired,      // told through ui
  kStopped,
};

// Checks the set against the recovery files beside its first piece and
// rebuilds what it can. For kRepaired, *rebuilt holds the lines that name
// the rebuilt pieces (to follow the join's message).
RepairEnd RepairBeforeJoiningAgain(const std::string& first_piece, RunUi& ui,
                                   const RunningFlag& running, unsigned threads,
                                   std::string* rebuilt);

}  // namespace kelvaros::app
