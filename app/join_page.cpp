// The Join page, its worker and the set information view.
#include "app/join_page.h"

#include "app/app_texts.h"
#include "app/options_page.h"
#include "app/page_run_ui.h"
#include "app/resource.h"
#include "core/set_summary.h"
#include "core/texts.h"
#include "winui/shell.h"

namespace kelvaros::app {

CJoin::CJoin(PageHost* host) : RunPage(IDD_JOIN_PAGE, IDC_JOIN_RUN, app_texts::kJoinCaption, host) {
  OnCommand(IDC_JOIN_RUN, [this] { PressRun(); });
  OnCommand(IDC_JOIN_BROWSE, [this] { BrowseForFirstPiece(); });
  OnCommand(IDC_JOIN_CHOOSE, [this] { ChooseFolder(IDC_JOIN_FOLDER); });
  OnCommand(IDC_JOIN_INFO, [this] { ShowSetInformation(); });
}

bool CJoin::OnInitDialog() {
  const StartArguments& start = host_->arguments;
  char letter = start.Switch();
  bool switched = start.HasFile() && (letter == 'j' || letter == 'v');
  if (switched) {
    SetItemTextAnsi(IDC_JOIN_SOURCE, start.File());
    SetItemTextAnsi(IDC_JOIN_FOLDER, FolderKeepingRoot(start.File()));
  }
  SetItemText(IDC_JOIN_INFO_BOX, "");
  host_->tooltip.AddTool(Item(IDC_JOIN_SOURCE), app_texts::kTipJoinSource);
  host_->tooltip.AddTool(Item(IDC_JOIN_FOLDER), app_texts::kTipJoinFolder);
  if (switched) {
    if (letter == 'j') {
      PressRun();
    } else {
      // Once the main window shows, so that a message box has it behind.
      PostMessageW(hwnd(), kShowInformationMessage, 0, 0);
    }
  }
  return true;
}

bool CJoin::OnMessage(UINT message, WPARAM wparam, LPARAM lparam, INT_PTR* result) {
  if (message == kShowInformationMessage) {
    ShowSetInformation();
    *result = TRUE;
    return true;
  }
  return RunPage::OnMessage(message, wparam, lparam, result);
}

void CJoin::BrowseForFirstPiece() {
  std::string path;
  if (winui::ChooseFileToOpen(hwnd(), winui::OpenFileOptions{}, &path)) {
    SetItemTextAnsi(IDC_JOIN_SOURCE, path);
  }
}

void CJoin::ShowSetInformation() {
  std::string summary;
  switch (ReadSetSummary(ItemTextAnsi(IDC_JOIN_SOURCE), &summary)) {
    case SummaryResult::kShown:
      SetItemText(IDC_JOIN_INFO_BOX, summary);
      break;
    case SummaryResult::kNotFound:
      ShowMessageBox(texts::kSourceNotFound, texts::kCaptionError, MB_OK | MB_ICONERROR);
      break;
    case SummaryResult::kNoTrailer:
      SetItemText(IDC_JOIN_INFO_BOX, texts::kNoSetInformation);
      break;
    case SummaryResult::kUnchanged:
      // A renamed first piece: the box keeps what it showed.
      break;
  }
}

bool CJoin::RunWorker() {
  PageRunUi ui(hwnd(), host_->main);
  JoinRequest request;
  request.first_piece = ItemTextAnsi(IDC_JOIN_SOURCE);
  request.destination_folder = ItemTextAnsi(IDC_JOIN_FOLDER);
  COptionsDlg* options = host_->options;
  request.options = options->ReadInput();
  RunContext context{ui, running_, [options] { return options->DeletePiecesAfterJoin(); }, {}};
  return RunJoin(request, context) == JoinOutcome::kStopped;
}

}  // namespace kelvaros::app
