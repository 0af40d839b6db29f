// The recovery-file steps of the Split and Join pages, as the pages show
// them: the files made after a split, and the repair around a join. The
// runs are core's (core/protect/recovery_runs.h); this is their texts,
// status line, boxes and progress bar.
#pragma once

#include <string>

#include "app/page_run_ui.h"
#include "core/protect/recovery_runs.h"
#include "core/run/run_ui.h"

namespace kelvaros::app {

// A split's recovery files on a page: the status line and progress bar.
class PageSplitRecoveryView : public SplitRecoveryView {
 public:
  PageSplitRecoveryView(RunUi& ui, const RunningFlag& running) : ui_(ui), running_(running) {}
  recovery::Progress MakingBegins() override;

 private:
  RunUi& ui_;
  const RunningFlag& running_;
};

// What follows "分割完成。" in the split's message once the recovery files
// were attempted: the files made, or why there are none; and whether the
// source was kept when it was to go. *made: whether they were.
std::string RecoveryAfterSplitText(const SplitRecoveryEnd& end, RunUi& ui, bool* made);

// The repair around a join on a page: each step's status line, the
// progress bar, a box for a repair that cannot help, and the rebuilt
// pieces named after "文件已合并" (held back through `follow`).
class PageJoinRepairView : public JoinRepairView {
 public:
  PageJoinRepairView(RunUi& ui, const RunningFlag& running, FollowUpRunUi& follow)
      : ui_(ui), running_(running), follow_(follow) {}
  // The lines that name the rebuilt pieces ("" when none were).
  const std::string& rebuilt() const { return rebuilt_; }

  recovery::Progress StepBegins(RepairStep step) override;
  void Ended(const SetRepair& repair) override;

 private:
  RunUi& ui_;
  const RunningFlag& running_;
  FollowUpRunUi& follow_;
  std::string rebuilt_;
};

}  // namespace kelvaros::app
