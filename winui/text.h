// Text at the window boundary: the system's fixed texts are UTF-8, windows
// speak UTF-16, and paths and passwords are 8-bit strings in the ANSI code
// page (as pieces made on a Chinese system hold GBK bytes).
#pragma once

#include <windows.h>

#include <string>

namespace kelvaros::winui {

std::wstring Widen(const std::string& utf8);
std::string Utf8(const std::wstring& wide);

// The window's text as ANSI code page bytes, and back.
std::string GetTextAnsi(HWND window);
void SetTextAnsi(HWND window, const std::string& ansi);
// The window's text from and to UTF-8.
std::string GetTextUtf8(HWND window);
void SetTextUtf8(HWND window, const std::string& utf8);

// A wide string (a path from a system dialog or the command line) as ANSI
// code page bytes.
std::string ToAnsi(const std::wstring& wide);
std::wstring FromAnsi(const std::string& ansi);

}  // namespace kelvaros::winui
