// The main dialog's message loop.
#include "winui/message_loop.h"

namespace kelvaros::winui {

// Pumps messages for every window of the calling thread; WM_QUIT (0) or an error (-1) ends it, and
// IsWindow skips navigation once the dialog is destroyed.
int RunMessageLoop(HWND dialog, const std::function<bool(MSG*)>& filter) {
  MSG message;
  for (;;) {
    BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0 || got == -1) break;
    if (filter && filter(&message)) continue;
    if (IsWindow(dialog) && IsDialogMessageW(dialog, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

}  // namespace kelvaros::winui
