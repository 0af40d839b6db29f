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

// The format must hold exactly one conversion, for an unsigned long long. A result longer than 511
// bytes is cut there, since snprintf keeps the last byte for the terminator.
std::string Format(const char* format, unsigned long long value) {
  char text[512];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Why a recovery step could not be done, for a file it concerns.
std::string StatusReason(recovery::Status status, const std::string& path) {
  // The path goes into the text for read, write and space failures only; the other reasons stand
  // without it. The default also takes kDone, so callers ask for a reason only after a step that
  // did not succeed.
  switch (status) {
    case recovery::Status::kReadFailed: return WithPaths(app_texts::kRecoveryReadFailed, path);
    case recovery::Status::kWriteFailed: return WithPaths(app_texts::kRecoveryWriteFailed, path);
    case recovery::Status::kNoMemory: return app_texts::kRecoveryNoMemory;
    case recovery::Status::kStopped: return app_texts::kRecoveryStopped;
    case recovery::Status::kNoSpace: return WithPaths(app_texts::kRecoveryNoSpace, path);
    case recovery::Status::kTooManyMissing: {
      char text[256];
      // This text carries the limit itself, kMaxRebuiltSlices, widened to match the format's
      // conversion.
      std::snprintf(text, sizeof text, app_texts::kRecoveryTooManyMissing,
                    static_cast<unsigned long long>(recovery::kMaxRebuiltSlices));
      return text;
    }
    default: return app_texts::kRecoveryFailed;
  }
}

}  // namespace

// The status line changes before the work starts; the returned progress object carries the running
// flag along with the page's interface.
recovery::Progress PageSplitRecoveryView::MakingBegins() {
  ui_.SetStatus(app_texts::kMakingRecovery);
  return ProgressOnBar(ui_, running_);
}

// Works in two independent parts: first the recovery files, where an empty `reason` stands for
// success, then what became of the source. The returned text is meant to be added to a message, so
// nothing is shown here except the status line.
std::string RecoveryAfterSplitText(const SplitRecoveryEnd& end, RunUi& ui, bool* made) {
  *made = false;
  const MadeSetRecovery& result = end.made;
  std::string reason;
  // kReady says only that the plan could be made; whether the files were written is in
  // created.status. For the other plan results the reason comes from the plan alone.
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
  std::string more;
  if (!reason.empty()) {
    // After a stop the status line keeps what it shows, rather than being overwritten with the
    // text for a finished run.
    if (result.created.status != recovery::Status::kStopped) ui.SetStatus(texts::kDone);
    char text[512];
    std::snprintf(text, sizeof text, app_texts::kRecoveryNotMade, reason.c_str());
    more = text;
  } else {
    *made = true;
    ui.SetStatus(texts::kDone);
    // The first file written is named without its folder and the rest are only counted: with 5
    // files written, the message gets the first name and the number 4. This relies on a successful
    // creation having listed at least one file.
    const std::vector<std::string>& written = result.created.written;
    const std::string index = WithPaths("%s", FileNamePart(written.front()));
    char text[1024];
    std::snprintf(text, sizeof text, app_texts::kRecoveryMade, index.c_str(),
                  static_cast<int>(written.size() - 1),
                  static_cast<unsigned long long>(result.plan.recovery_blocks),
                  static_cast<unsigned long long>(result.plan.source_blocks));
    more = text;
  }
  // Added whether or not the files were made: a source can be kept because its recovery files are
  // absent, or kept for the sync reason after they were made.
  switch (end.source) {
    case SourceEnd::kNotAsked:
    case SourceEnd::kRemoved: break;
    case SourceEnd::kKeptNoRecovery: more += app_texts::kSourceKeptNoRecovery; break;
    case SourceEnd::kKeptNotSynced: more += app_texts::kSourceKept; break;
  }
  return more;
}

// Called for each step of the repair, so the status line moves from the checking text to the
// repairing text and each step gets its own progress object.
recovery::Progress PageJoinRepairView::StepBegins(RepairStep step) {
  ui_.SetStatus(step == RepairStep::kVerifying ? app_texts::kRecoveryChecking
                                               : app_texts::kRecoveryRepairing);
  return ProgressOnBar(ui_, running_);
}

// Each result except kRepaired returns from inside the switch, leaving rebuilt_ and the held
// message untouched. Only a repair that rebuilt pieces reaches the lines after it.
void PageJoinRepairView::Ended(const SetRepair& repair) {
  // The status line is set first because the box blocks this thread until the user answers.
  auto tell = [this](const std::string& text, const char* caption, MessageIcon icon) {
    ui_.SetStatus(texts::kDone);
    ui_.ShowMessage(text, caption, icon, MessageButtons::kOk);
  };
  switch (repair.result) {
    // Neither result gets a box, and the status line stays as it was.
    case SetRepairResult::kNoRecoveryFiles:
    case SetRepairResult::kStopped:
      return;
    case SetRepairResult::kUnusable:
      return tell(app_texts::kRecoveryUnusable, texts::kCaptionError, MessageIcon::kError);
    case SetRepairResult::kIntact:
      return tell(app_texts::kRecoveryIntact, texts::kCaptionWarning, MessageIcon::kWarning);
    case SetRepairResult::kNotEnough:
      // The box tells how much is lacking, as the report's Shortfall() counts it.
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
  // Assigned rather than appended, so the text of an earlier repair does not linger.
  rebuilt_ = app_texts::kRebuiltPieces;
  for (size_t i = 0; i < repair.rebuilt.size() && i < kPiecesNamed; ++i) {
    rebuilt_ += "\n" + WithPaths("%s", repair.rebuilt[i]);
  }
  // The number passed is the total, not the remainder: with 12 rebuilt pieces, 10 are named and
  // the text receives 12.
  if (repair.rebuilt.size() > kPiecesNamed) {
    rebuilt_ += Format(app_texts::kMorePieces, repair.rebuilt.size());
  }
  // "文件已合并" names the rebuilt pieces; a join that fails has its own
  // message, and the rebuilt pieces are told after it.
  follow_.Hold(texts::kJoined);
}

}  // namespace kelvaros::app
