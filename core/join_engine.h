// The join engine: a piece set back into its source file.
#pragma once

#include <cstdint>
#include <string>

#include "core/options.h"
#include "core/run_ui.h"

namespace kelvaros {

struct JoinRequest {
  std::string first_piece;
  std::string destination_folder;
  OptionsInput options;
};

enum class JoinOutcome {
  kCompleted,       // "文件已合并"
  kChecksumFailed,  // the failure box
  kFailed,          // an error box (unreadable piece, write failure ...)
  kRefused,         // an input check failed
  kAbandoned,       // No at a prompt
  kCancelled,       // the password prompt was cancelled
  kStopped,
};

// The missing-piece prompt: true when the file is present (size above 0),
// false when the user answers No.
bool WaitForPiece(const std::string& path, RunUi& ui);

// Runs on the calling (worker) thread; every outcome has been told through
// ctx.ui when this returns. The output is written only inside the
// destination folder.
JoinOutcome RunJoin(const JoinRequest& request, const RunContext& ctx);

}  // namespace kelvaros
