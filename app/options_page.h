// The Options page: delete after a run, checksum, buffer size, transfer
// rate, priority of the interface thread and the cipher. The values live
// in the controls only; the engines read them at the start of a run (and
// the two delete boxes when a run has succeeded) from their worker thread.
#pragma once

#include "core/run/options.h"
#include "winui/property_sheet.h"

namespace kelvaros::app {

class COptionsDlg : public winui::PropertyPage {
 public:
  COptionsDlg();

  // Read from a worker thread: each read is a message to the page's thread.
  OptionsInput ReadInput() const;
  bool DeleteSourceAfterSplit() const;
  bool DeletePiecesAfterJoin() const;

  // The thread priority for a trackbar position.
  static int PriorityFor(int position);

 protected:
  bool OnInitDialog() override;
  // The page's hidden OK and Cancel buttons do nothing.
  void OnOk() override {}
  void OnCancel() override {}

 private:
  void SetPriority();
  // The box for Explorer's context menu: ticked, the verbs are written;
  // cleared, removed. A failure is told and the box shows what is there.
  void ExplorerMenuBox();
};

}  // namespace kelvaros::app
