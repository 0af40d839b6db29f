// The Join page, its worker and the set information view.
#include "app/join_page.h"

#include "app/app_texts.h"
#include "app/options_page.h"
#include "app/page_recovery.h"
#include "app/page_run_ui.h"
#include "app/resource.h"
#include "core/run/options.h"
#include "core/protect/set_recovery.h"
#include "core/set/summary.h"
#include "core/run/texts.h"
#include "platform/platform.h"
#include "winui/shell.h"

namespace kelvaros::app {

CJoin::CJoin(PageHost* host) : RunPage(IDD_JOIN_PAGE, IDC_JOIN_RUN, IDC_JOIN_FOLDER, app_texts::kJoinCaption, host) {
  OnCommand(IDC_JOIN_RUN, [this] { PressRun(); });
  OnCommand(IDC_JOIN_BROWSE, [this] { BrowseForFirstPiece(); });
  OnCommand(IDC_JOIN_CHOOSE, [this] { ChooseFolder(IDC_JOIN_FOLDER); });
  OnCommand(IDC_JOIN_INFO, [this] { ShowSetInformation(); });
  On(winui::messages::kShowInformation, [this] { ShowSetInformation(); });
}

bool CJoin::OnInitDialog() {
  const StartArguments& start = host_->arguments;
  char letter = start.Switch();
  bool switched = start.HasFile() && (letter == 'j' || letter == 'v');
  if (switched) TakeFirstPiece(start.File());
  SetItemText(IDC_JOIN_INFO_BOX, "");
  host_->tooltip.AddTool(Item(IDC_JOIN_SOURCE), app_texts::kTipJoinSource);
  host_->tooltip.AddTool(Item(IDC_JOIN_FOLDER), app_texts::kTipJoinFolder);
  if (switched) {
    if (letter == 'j') {
      PressRun();
    } else {
      // Once the main window shows, so that a message box has it behind.
      winui::Post(hwnd(), winui::messages::kShowInformation);
    }
  }
  return true;
}

void CJoin::TakeFirstPiece(const std::string& path) {
  SetItemTextAnsi(IDC_JOIN_SOURCE, path);
  SetItemTextAnsi(IDC_JOIN_FOLDER, FolderKeepingRoot(path));
  // What the box showed belongs to another set.
  SetItemText(IDC_JOIN_INFO_BOX, "");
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
      SetItemText(IDC_JOIN_INFO_BOX, summary + RecoverySummary(ItemTextAnsi(IDC_JOIN_SOURCE), true));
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
  PageRunUi ui(hwnd(), *host_);
  JoinRequest request;
  request.first_piece = ItemTextAnsi(IDC_JOIN_SOURCE);
  request.destination_folder = ItemTextAnsi(IDC_JOIN_FOLDER);
  COptionsDlg* options = host_->options;
  request.options = options->ReadInput();
  // A missing folder is made, as the command line makes it, for a join the
  // engine will not refuse at once (it tells its own refusals).
  SetDescription set;
  const SummaryResult read = ReadSetDescription(request.first_piece, &set);
  ProgramOptions checked;
  const char* refusal = nullptr;
  if (!request.destination_folder.empty() &&
      (read == SummaryResult::kShown || read == SummaryResult::kUnchanged) &&
      CheckOptions(request.options, &checked, &refusal) &&
      !MakeDestinationFolder(request.destination_folder, ui)) {
    return false;
  }
  // A join again after a repair takes the password given the first time.
  FollowUpRunUi follow(ui);
  RunContext context{follow, running_, [options] { return options->DeletePiecesAfterJoin(); }, {}};
  // Recovery files beside the first piece may rebuild the set, before the
  // join when pieces are missing, or after one given up or failing its
  // checksum; without them the join ends as it always has.
  PageJoinRepairView view(ui, running_, follow);
  const JoinRepairEnd end = JoinWithRepair(request, context, view);
  if (!view.rebuilt().empty() && !follow.ShowHeld(view.rebuilt())) {
    ui.ShowMessage(view.rebuilt().substr(1), texts::kCaptionSuccess, MessageIcon::kInformation,
                   MessageButtons::kOk);
  }
  return end.outcome == JoinEnd::kStopped || end.repair.result == SetRepairResult::kStopped;
}

}  // namespace kelvaros::app
