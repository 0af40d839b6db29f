// The program's message loop for a modeless main dialog: every message is
// offered to a filter first (keys the program handles itself), then to the
// dialog's keyboard navigation, then dispatched.
#pragma once

#include <windows.h>

#include <functional>

namespace kelvaros::winui {

// Runs until WM_QUIT; returns its exit code. filter returns true for a
// message it consumed.
int RunMessageLoop(HWND dialog, const std::function<bool(MSG*)>& filter);

}  // namespace kelvaros::winui
