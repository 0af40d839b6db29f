// The main window: the property sheet with the Split, Join and Options
// pages, the progress bar, the status line, the Exit, About and Help
// buttons, the system menu's about item and the keyboard filter.
#pragma once

#include <windows.h>

#include <memory>

#include "app/join_page.h"
#include "app/options_page.h"
#include "app/page_host.h"
#include "app/split_page.h"
#include "app/taskbar.h"
#include "winui/dialog.h"
#include "winui/property_sheet.h"

namespace kelvaros::app {

class MainDialog : public winui::Dialog {
 public:
  explicit MainDialog(StartArguments arguments);
  ~MainDialog() override;

  // Creates the window, shows it and runs the program's message loop until
  // the window closes; returns the exit code.
  int Run();

 protected:
  bool OnInitDialog() override;
  void OnOk() override;
  void OnCancel() override { Close(); }
  bool OnClose() override;
  void OnDestroy() override { PostQuitMessage(0); }
  // The system menu's about item.
  bool OnSysCommand(UINT command) override;
  // Minimised: the program's icon.
  bool OnPaint() override;
  HICON OnQueryDragIcon() override { return icon_; }
  // Files dropped anywhere on the window: the first goes where it belongs
  // (TakePath); when there were more, the user is told.
  bool OnDropFiles(HDROP drop) override;

 private:
  // Keys before dispatch: Escape is swallowed, accelerators translated.
  bool FilterKeys(MSG* message);
  // Stops the runs, waits for their workers, then ends the program.
  void Close();
  void ShowAbout();
  void PressPageButton(RunPage* page);
  // A path (ANSI bytes) dropped on the window or named alone on the
  // command line: a first piece or self-joining executable to the Join
  // page, a folder to the destination field of the Split or Join page in
  // front, any other file to the Split page; the page it went to comes to
  // the front.
  void TakePath(const std::string& path);

  HICON icon_;        // SM_CXICON: the system picks the image of its size
  HICON small_icon_;  // SM_CXSMICON
  HACCEL accelerators_;  // Alt+X, Alt+S, Alt+J: loaded and destroyed here
  std::unique_ptr<Taskbar> taskbar_;  // made with the window
  PageHost host_;
  CSplit split_;
  CJoin join_;
  COptionsDlg options_;
  winui::EmbeddedSheet sheet_;
  bool closing_ = false;
};

}  // namespace kelvaros::app
