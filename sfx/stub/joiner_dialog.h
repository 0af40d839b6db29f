// The joiner program's main window: the small progress window, which runs
// the start-up (trailer, comment, agreement, password) and then the join on
// a worker thread.
#pragma once

#include <windows.h>

#include <string>

#include "core/join/self_join.h"
#include "winui/dialog.h"
#include "winui/worker.h"

namespace kelvaros::joiner {

class JoinerDialog : public winui::Dialog {
 public:
  JoinerDialog();

 protected:
  bool OnInitDialog() override;
  // Enter does nothing; Escape closes the window, which ends the program.
  void OnOk() override {}

 private:
  // Trailer, dialogs and password; false when the program is to end.
  bool StartUp();
  void StartJoin();
  void FinishSelfJoin(SelfJoinCheck check);

  SelfJoinJob job_;
  winui::WorkerThread worker_;
};

}  // namespace kelvaros::joiner
