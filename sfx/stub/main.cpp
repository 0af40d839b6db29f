// The joiner program: the start of every self-joining executable. It reads
// the set's trailer from the end of its own file and rebuilds the file.
#include <windows.h>
// (after windows.h)
#include <commctrl.h>

#include <cstdlib>

#include "sfx/stub/joiner_dialog.h"

// The library's default handler for an uncaught exception prints its type
// name, which pulls a demangler of some 45 KB into every self-joining
// executable. Nothing is printed here anyway (no console): end at once.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // The core's texts stay in the language they start in, Chinese: choosing
  // none links no other table into every self-joining executable.
  InitCommonControls();
  kelvaros::joiner::JoinerDialog window;
  window.DoModal(nullptr);
  // The window closed: the program ends at once, even while a join runs
  // (Escape on the progress window); what was written stays.
  ExitProcess(0);
}
