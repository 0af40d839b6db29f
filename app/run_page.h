// What the Split and Join pages share: a Run button that turns into Stop
// while a worker thread runs the engine, the running flag the engine reads,
// and the end of a run handed back to the interface thread.
#pragma once

#include <string>

#include "app/page_host.h"
#include "core/run/run_ui.h"
#include "winui/property_sheet.h"
#include "winui/worker.h"

namespace kelvaros::app {

class RunPage : public winui::PropertyPage {
 public:
  RunPage(int template_id, int run_button, int folder_field, const char* idle_caption,
          PageHost* host);

  // The Run button: starts a run when idle, stops it while it runs. While a
  // stopped worker still winds down the button is disabled and a press does
  // nothing, so that two workers never run side by side.
  void PressRun();
  // Clears the running flag (the main window closing).
  void Stop() { running_ = 0; }
  // A folder dropped on the page (ANSI bytes): the destination field.
  void TakeFolder(const std::string& folder) { SetItemTextAnsi(folder_field_, folder); }
  winui::WorkerThread* worker() { return &worker_; }

 protected:
  // The body of the worker thread, with the running flag set; true when
  // the run ended because the user stopped it.
  virtual bool RunWorker() = 0;
  // Gives control id the focus, which belongs to the interface thread
  // (from the worker, after a refusal).
  void FocusFromWorker(int id) const;
  // The destination folder button of both pages: the field is emptied,
  // then filled with the folder the user confirms in the folder browser.
  void ChooseFolder(int field);
  // The destination folder made with its missing parents before a run
  // writes into it; false (told in a box naming the folder and the
  // system's reason) when one cannot be made.
  bool MakeDestinationFolder(const std::string& folder, RunUi& ui) const;
  // The page's hidden OK and Cancel buttons, Enter and Escape do nothing.
  void OnOk() override {}
  void OnCancel() override {}

  PageHost* host_;
  RunningFlag running_{0};

 private:
  void WorkerEnded(uintptr_t run);

  int run_button_;
  int folder_field_;
  const char* idle_caption_;
  winui::WorkerThread worker_;
  uintptr_t run_ = 0;  // numbers the runs, so a late end message is not
                       // taken for the end of a later run
};

}  // namespace kelvaros::app
