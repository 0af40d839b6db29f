// The joiner program: the start of every self-joining executable. It reads
// the set's trailer from the end of its own file and rebuilds the file.
#include <windows.h>
// (after windows.h)
#include <commctrl.h>

#include "sfx/stub/joiner_dialog.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  InitCommonControls();
  kelvaros::joiner::JoinerDialog window;
  window.DoModal(nullptr);
  // The window closed: the program ends at once, even while a join runs
  // (Escape on the progress window); what was written stays.
  ExitProcess(0);
}
