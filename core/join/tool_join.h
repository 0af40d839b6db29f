// The tool's join (the window program's Join page and the command line's
// join): a piece set back into its source file through the join engine
// (join_engine.h), with the tool's texts, prompts and staged output.
#pragma once

#include <cstdint>
#include <string>

#include "core/run/options.h"
#include "core/join/join_end.h"
#include "core/join/join_resume.h"
#include "core/run/run_ui.h"

namespace kelvaros {

struct JoinRequest {
  std::string first_piece;
  std::string destination_folder;
  OptionsInput options;
  // An existing file of the output's name is replaced at the end of a
  // successful join (never before); without, the join keeps its output
  // under its incomplete name and says so.
  bool replace_existing = true;
  // The stop flag is looked at after every block, not only between pieces.
  bool stop_within_piece = false;
  // The file goes to the process's standard output (destination_folder
  // and replace_existing unused): no file is made, and a checksum that
  // fails at the end concerns bytes already written there.
  bool to_standard_output = false;
  // A join that an earlier run of the same set left stopped (its staged
  // output and the record beside it, core/join/join_resume.h) goes on
  // from where that output is durable, unless `restart`.
  bool restart = false;
  // Output bytes between two looks at a durable flush and record (0: as
  // JoinDurableEvery says for the set's size), and the least time between
  // two flushes: a join that ends sooner flushes only if it is stopped.
  uint64_t durable_every = 0;
  uint32_t durable_ms = kJoinDurableMs;
  // A recovery file the user named (empty: those beside the set, by any
  // name; SetRecoveryFiles).
  std::string recovery_file;
};

// The tool's join ends (JoinEnd) in kJoined ("文件已合并"),
// kChecksumFailed (the failure box), kFailed (an error box: unreadable
// piece, write failure ...), kRefused (an input check failed), kAbandoned
// (No at a prompt), kCancelled (the password prompt was cancelled) or
// kStopped.

// The missing-piece prompt: true when the file is present (size above 0),
// false when the user answers No.
bool WaitForPiece(const std::string& path, RunUi& ui);

// Runs on the calling (worker) thread; every outcome has been told through
// ctx.ui when this returns. The output is written only inside the
// destination folder, under its name + ".incomplete" until the join has
// succeeded; a run that does not succeed never changes a file of the
// output's name. What a stopped or abandoned join, or one whose checksum
// fails, has written stays under the incomplete name; other failures remove
// it. Pieces are deleted (when asked) only after the output is on the disk,
// exactly those the join read, and never for an encrypted set without a
// checksum, where a wrong password cannot be told. *kept (when given): the
// partial output kept under its incomplete name, else empty; a caller that
// joins again after a repair removes it once that join has succeeded.
JoinEnd RunJoin(const JoinRequest& request, const RunContext& ctx,
                    std::string* kept = nullptr);

}  // namespace kelvaros
