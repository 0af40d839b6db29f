// The split engine: one source file into a piece set.
#pragma once

#include "core/run_ui.h"
#include "selfjoin/sfx_options.h"
#include "core/split_job.h"

namespace kelvaros {

enum class SplitOutcome { kCompleted, kStopped, kAbandoned, kFailed };

// Runs a checked job on the calling (worker) thread. Every outcome has been
// told through ctx.ui when this returns. joiner is needed for self-joining
// jobs only. The source is deleted only after a completed run, and only when
// ctx.delete_when_done() says so at that moment.
SplitOutcome RunSplit(const SplitJob& job, const RunContext& ctx, JoinerWriter* joiner = nullptr);

}  // namespace kelvaros
