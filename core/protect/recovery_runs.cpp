// The split with recovery files, the repair of a set, and the join that
// repairs its set: each once, for the command line and the window program.
#include "core/protect/recovery_runs.h"

#include <algorithm>
#include <memory>

#include "core/run/staged_output.h"
#include "core/set/naming.h"
#include "core/set/set_names.h"
#include "platform/platform.h"
#include "recovery/packet_reader.h"

namespace kelvaros {
namespace {

// Verifies the loaded set and repairs what it can, each step on the
// progress its view gives; the end told.
SetRepair RepairLoaded(const recovery::RecoverySet& set, const std::string& first_piece,
                       unsigned threads, const RunningFlag& running, RepairView& view) {
  // One progress for both steps, each reported where its view says.
  auto shown = std::make_shared<recovery::Progress>();
  recovery::Progress progress;
  progress.running = &running;
  progress.report = [shown](uint64_t done, uint64_t total) {
    if (shown->report) shown->report(done, total);
  };
  SetRepair repair = RepairLoadedSet(
      set, first_piece, threads, progress,
      [&view, shown](RepairStep step) { *shown = view.StepBegins(step); },
      [&view](const recovery::VerifyReport& report) { view.Found(report); });
  view.Ended(repair);
  return repair;
}

// The recovery files beside a first piece, read; false when there are
// none. *loaded: whether they can be used. `quick` trusts the recovery
// blocks by their headers: enough to count them, before a join.
// `named`: a recovery file the user gave (SetRecoveryFiles).
bool ReadRecoverySet(const std::string& first_piece, recovery::RecoverySet* set, bool* loaded,
                     bool quick = false, const std::string& named = std::string()) {
  const std::vector<std::string> files = SetRecoveryFiles(first_piece, named);
  *loaded = false;
  if (files.empty()) return false;
  *set = recovery::RecoverySet();
  *loaded = recovery::LoadRecoverySet(files, set, !quick) == recovery::LoadResult::kLoaded;
  return true;
}

}  // namespace

SplitRecoveryEnd SplitWithRecovery(const SplitJob& job, const RunContext& ctx,
                                   JoinerProgramWriter* joiner,
                                   const SplitRecoveryRequest& request, SplitRecoveryView& view) {
  SplitRecoveryEnd end;
  // The source goes only once its recovery files are written too.
  RunContext split_ctx = ctx;
  split_ctx.delete_when_done = [] { return false; };
  std::unique_ptr<PieceHashesWhileSplitting> hashes;
  if (HashPiecesWhileSplitting(platform::FileSize(job.source_path))) {
    hashes = std::make_unique<PieceHashesWhileSplitting>(request.block_size,
                                                         std::max(2u, ctx.threads));
  }
  std::vector<PieceWriteObserver*> observers;
  if (hashes) observers.push_back(hashes.get());
  if (request.piece_observer != nullptr) observers.push_back(request.piece_observer);
  PieceWriteFanOut fan_out(observers);
  end.split = RunSplit(job, split_ctx, joiner, observers.empty() ? nullptr : &fan_out, &end.pieces,
                       request.source_observer);
  if (end.split != SplitOutcome::kCompleted) return end;
  end.split_written_ok = view.SplitWritten(end.pieces);
  const std::string first = SetNamesOf(job).first_piece();
  end.recovery_tried = true;
  end.made = WriteSetRecoveryFiles(first, end.pieces, request.percent, request.block_size,
                                   ctx.threads, view.MakingBegins(), hashes.get());
  if (!request.delete_source || !request.delete_source()) return end;
  if (!end.made.Done()) {
    end.source = SourceEnd::kKeptNoRecovery;
  } else if (!RemoveSourceAfterRecovery(job.source_path, first, end.pieces)) {
    end.source = SourceEnd::kKeptNotSynced;
  } else {
    end.source = SourceEnd::kRemoved;
  }
  return end;
}

SetRepair RepairSet(const std::string& first_piece, unsigned threads, const RunningFlag& running,
                    RepairView& view, const std::string& named) {
  SetRepair repair;
  recovery::RecoverySet set;
  bool loaded = false;
  if (!ReadRecoverySet(first_piece, &set, &loaded, false, named)) return repair;
  view.Loaded(set.notes);
  if (!loaded) {
    repair.result = SetRepairResult::kUnusable;
    view.Ended(repair);
    return repair;
  }
  return RepairLoaded(set, first_piece, threads, running, view);
}

JoinRepairEnd JoinWithRepair(const JoinRequest& request, const RunContext& ctx,
                             JoinRepairView& view) {
  JoinRepairEnd end;
  recovery::RecoverySet set;
  bool loaded = false;
  // Counted quickly first: a set whose pieces are all there costs the join
  // no more than that.
  const bool present = ReadRecoverySet(request.first_piece, &set, &loaded, true, request.recovery_file);
  // Bytes written to standard output cannot be taken back: every piece is
  // checked (and repaired when it needs it) before the first is written.
  if (present && loaded && request.to_standard_output) {
    view.VerifyingFirst();
    end.repair = RepairSet(request.first_piece, ctx.threads, ctx.running, view, request.recovery_file);
    switch (end.repair.result) {
      case SetRepairResult::kStopped:
        end.outcome = JoinEnd::kStopped;
        return end;
      case SetRepairResult::kNotEnough:
      case SetRepairResult::kFailed:
        // Damage the recovery files cannot mend: nothing is written.
        end.outcome = JoinEnd::kChecksumFailed;
        return end;
      case SetRepairResult::kRepaired:
        end.outcome = view.BeforeJoinAfterRepair();
        if (end.outcome != JoinEnd::kJoined) return end;
        break;
      default:
        break;
    }
    end.outcome = RunJoin(request, ctx);
    return end;
  }
  if (present && loaded && RebuildableBeforeJoin(set, request.first_piece)) {
    // Repair first: the join then never meets the missing pieces. When the
    // repair cannot help after all, it has been told and the join goes on
    // as it would have without it.
    view.RepairingFirst();
    end.repair = RepairSet(request.first_piece, ctx.threads, ctx.running, view, request.recovery_file);
    if (end.repair.result == SetRepairResult::kStopped) {
      end.outcome = JoinEnd::kStopped;
      return end;
    }
    if (end.repair.result == SetRepairResult::kRepaired) {
      end.outcome = view.BeforeJoinAfterRepair();
      if (end.outcome != JoinEnd::kJoined) return end;
    }
    end.outcome = RunJoin(request, ctx);
    return end;
  }
  std::string partial;  // the first join's output, kept under its incomplete name
  end.outcome = RunJoin(request, ctx, &partial);
  if (!present || request.to_standard_output ||
      (end.outcome != JoinEnd::kAbandoned && end.outcome != JoinEnd::kChecksumFailed)) {
    return end;
  }
  if (!ReadRecoverySet(request.first_piece, &set, &loaded, false, request.recovery_file)) return end;
  view.Loaded(set.notes);
  if (!loaded) {
    end.repair.result = SetRepairResult::kUnusable;
    view.Ended(end.repair);
    return end;
  }
  view.RepairingAfterJoin();
  end.repair = RepairLoaded(set, request.first_piece, ctx.threads, ctx.running, view);
  if (end.repair.result != SetRepairResult::kRepaired) return end;
  const JoinEnd checked = view.BeforeJoinAfterRepair();
  if (checked != JoinEnd::kJoined) {
    end.outcome = checked;
    return end;
  }
  view.JoiningAgain();
  end.outcome = RunJoin(request, ctx);
  // The joined file replaces what the first join had kept.
  if (end.outcome == JoinEnd::kJoined && !partial.empty()) {
    platform::RemoveFile(partial);
    platform::RemoveFile(partial + kResumeSuffix);
  }
  return end;
}

}  // namespace kelvaros
