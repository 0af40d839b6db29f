// The Options page.
#include "app/options_page.h"

#include <commctrl.h>

#include "app/app_texts.h"
#include "app/explorer_menu.h"
#include "app/resource.h"
#include "core/run/texts.h"

namespace kelvaros::app {

COptionsDlg::COptionsDlg() : PropertyPage(IDD_OPTIONS_PAGE) {
  // Every repaint of the trackbar sets the priority.
  OnNotify(IDC_OPTIONS_PRIORITY, NM_CUSTOMDRAW, [this](NMHDR*) {
    SetPriority();
    return LRESULT{CDRF_DODEFAULT};
  });
  OnCommand(IDC_OPTIONS_EXPLORER_MENU, [this] { ExplorerMenuBox(); });
}

void COptionsDlg::ExplorerMenuBox() {
  const bool wanted = IsChecked(IDC_OPTIONS_EXPLORER_MENU);
  const bool done =
      wanted ? InstallExplorerMenu(winui::ProgramPath()) : RemoveExplorerMenu();
  if (done) return;
  SetChecked(IDC_OPTIONS_EXPLORER_MENU, ExplorerMenuInstalled());
  ShowMessageBox(wanted ? app_texts::kExplorerMenuNotAdded : app_texts::kExplorerMenuNotRemoved,
                 texts::kCaptionError, MB_OK | MB_ICONERROR);
}

bool COptionsDlg::OnInitDialog() {
  // The sealed cipher unless another is chosen; Blowfish and the simple
  // cipher are for sets that older joiners must open.
  SetChecked(IDC_OPTIONS_SEALED, true);
  // Read only: nothing is written until the box is ticked.
  SetChecked(IDC_OPTIONS_EXPLORER_MENU, ExplorerMenuInstalled());
  SendItem(IDC_OPTIONS_PRIORITY, TBM_SETRANGE, TRUE, MAKELPARAM(-2, 2));
  SendItem(IDC_OPTIONS_PRIORITY, TBM_SETLINESIZE, 0, 5);
  SendItem(IDC_OPTIONS_PRIORITY, TBM_SETPOS, TRUE, 0);
  SetItemTextAnsi(IDC_OPTIONS_BUFFER, "500");
  SetItemTextAnsi(IDC_OPTIONS_RATE, "25");
  return true;
}

int COptionsDlg::PriorityFor(int position) {
  switch (position) {
    case -2:
      return THREAD_PRIORITY_LOWEST;
    case -1:
      return THREAD_PRIORITY_BELOW_NORMAL;
    case 1:
      return THREAD_PRIORITY_ABOVE_NORMAL;
    case 2:
      return THREAD_PRIORITY_HIGHEST;
    default:
      return THREAD_PRIORITY_NORMAL;
  }
}

void COptionsDlg::SetPriority() {
  // The priority of this (the interface) thread; the workers keep theirs.
  auto position = static_cast<int>(SendItem(IDC_OPTIONS_PRIORITY, TBM_GETPOS));
  SetThreadPriority(GetCurrentThread(), PriorityFor(position));
}

OptionsInput COptionsDlg::ReadInput() const {
  OptionsInput input;
  input.skip_checksum = IsChecked(IDC_OPTIONS_NO_CRC);
  input.buffer_kb = ItemTextAnsi(IDC_OPTIONS_BUFFER);
  input.rate = ItemTextAnsi(IDC_OPTIONS_RATE);
  input.sealed = IsChecked(IDC_OPTIONS_SEALED);
  input.blowfish = IsChecked(IDC_OPTIONS_BLOWFISH);
  return input;
}

bool COptionsDlg::DeleteSourceAfterSplit() const { return IsChecked(IDC_OPTIONS_DELETE_SOURCE); }
bool COptionsDlg::DeletePiecesAfterJoin() const { return IsChecked(IDC_OPTIONS_DELETE_PIECES); }

}  // namespace kelvaros::app
