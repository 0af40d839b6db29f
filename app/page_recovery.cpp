// The recovery-file steps of the Split and Join pages.
#include "app/page_recovery.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/app_texts.h"
#include "core/set/naming.h"
#include "core/protect/set_recovery.h"
#include "core/run/texts.h"

namespace kelvaros::app {
namespace {

// Rebuilt pieces named in the message; more are counted.
constexpr size_t kPiecesNamed = 10;

std::string Format(const char* format, unsigned long long value) {
  char text[512];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Why a recovery step could not be done, for a file it concerns.
std::string StatusReason(recovery::Status status, const std::string& path) {
  switch (status) {
    case recovery::Status::kReadFailed: return WithPaths(app_texts::kRecoveryReadFailed, path);
    case recovery::Status::kWriteFailed: return WithPaths(app_texts::kRecoveryWriteFailed, path);
    case recovery::Status::kNoMemory: return app_texts::kRecoveryNoMemory;
    case recovery::Status::kStopped: return app_texts::kRecoveryStopped;
    case recovery::Status::kNoSpace: return WithPaths(app_texts::kRecoveryNoSpace, path);
    case recovery::Status::kTooManyMissing: {
      char text[256];
      std::snprintf(text, sizeof text, app_texts::kRecoveryTooManyMissing,
                    static_cast<unsigned long long>(recovery::kMaxRebuiltSlices));
      return text;
    }
    default: return app_texts::kRecoveryFailed;
  }
}

}  // namespace

std::string MakeRecoveryAfterSplit(const std::string& first_piece, int piece_count, int percent,
                                   RunUi& ui, const RunningFlag& running, unsigned threads,
                                   bool* made) {
  *made = false;
  ui.SetStatus(app_texts::kMakingRecovery);
  MadeSetRecovery result = WriteSetRecoveryFiles(first_piece, piece_count, percent, 0, threads,
                                                 ProgressOnBar(ui, running));
  std::string reason;
  switch (result.plan_result) {
    case PlanResult::kReady:
      if (result.created.status != recovery::Status::kDone) {
        reason = StatusReason(result.created.status, result.created.path);
      }
      break;
    case PlanResult::kTooManyBlocks: reason = app_texts::kRecoveryTooManyBlocks; break;
    case PlanResult::kNoSet:
    case PlanResult::kBadBlockSize:
    case PlanResult::kBlockTooLarge: reason = app_texts::kRecoveryNoPieces; break;
  }
  if (!reason.empty()) {
    if (result.created.status != recovery::Status::kStopped) ui.SetStatus(texts::kDone);
    char text[512];
    std::snprintf(text, sizeof text, app_texts::kRecoveryNotMade, reason.c_str());
    return text;
  }
  *made = true;
  ui.SetStatus(texts::kDone);
  const std::vector<std::string>& written = result.created.written;
  const std::string index = WithPaths("%s", FileNamePart(written.front()));
  char text[1024];
  std::snprintf(text, sizeof text, app_texts::kRecoveryMade, index.c_str(),
                static_cast<int>(written.size() - 1),
                static_cast<unsigned long long>(result.plan.recovery_blocks),
                static_cast<unsigned long long>(result.plan.source_blocks));
  return text;
}

RepairEnd RepairBeforeJoiningAgain(const std::string& first_piece, RunUi& ui,
                                   const RunningFlag& running, unsigned threads,
                                   std::string* rebuilt) {
  rebuilt->clear();
  if (FindRecoveryFiles(first_piece).empty()) return RepairEnd::kNoRecoveryFiles;
  SetRepair repair = RepairSetPieces(
      first_piece, threads, ProgressOnBar(ui, running), [&ui](RepairStep step) {
        ui.SetStatus(step == RepairStep::kVerifying ? app_texts::kRecoveryChecking
                                                    : app_texts::kRecoveryRepairing);
      });
  auto tell = [&ui](const std::string& text, const char* caption, MessageIcon icon) {
    ui.SetStatus(texts::kDone);
    ui.ShowMessage(text, caption, icon, MessageButtons::kOk);
    return RepairEnd::kNotRepaired;
  };
  switch (repair.result) {
    case SetRepairResult::kNoRecoveryFiles: return RepairEnd::kNoRecoveryFiles;
    case SetRepairResult::kStopped: return RepairEnd::kStopped;
    case SetRepairResult::kUnusable:
      return tell(app_texts::kRecoveryUnusable, texts::kCaptionError, MessageIcon::kError);
    case SetRepairResult::kIntact:
      return tell(app_texts::kRecoveryIntact, texts::kCaptionWarning, MessageIcon::kWarning);
    case SetRepairResult::kNotEnough:
      return tell(Format(app_texts::kRecoveryNotEnough, repair.report.Shortfall()),
                  texts::kCaptionError, MessageIcon::kError);
    case SetRepairResult::kForeign:
      return tell(app_texts::kRecoveryForeign, texts::kCaptionError, MessageIcon::kError);
    case SetRepairResult::kFailed: {
      std::string reason = StatusReason(repair.status, repair.path);
      char text[1024];
      std::snprintf(text, sizeof text, app_texts::kRepairFailed, reason.c_str());
      return tell(text, texts::kCaptionError, MessageIcon::kError);
    }
    case SetRepairResult::kRepaired:
      break;
  }
  *rebuilt = app_texts::kRebuiltPieces;
  for (size_t i = 0; i < repair.rebuilt.size() && i < kPiecesNamed; ++i) {
    *rebuilt += "\n" + WithPaths("%s", repair.rebuilt[i]);
  }
  if (repair.rebuilt.size() > kPiecesNamed) {
    *rebuilt += Format(app_texts::kMorePieces, repair.rebuilt.size());
  }
  return RepairEnd::kRepaired;
}

}  // namespace kelvaros::app
