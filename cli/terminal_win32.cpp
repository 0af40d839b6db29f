// The console seam on Windows: UTF-16 console output (UTF-8 bytes when the
// output is redirected), CONIN$ for prompts, the console control handler
// for the stop key.
#include "cli/terminal.h"

#include <windows.h>

#include <cstdlib>

namespace kelvaros::cli {
namespace {

// Carries text between the program's UTF-8 strings and the Windows console, and turns Ctrl-C into
// a request to stop. Output goes through WriteTo, which picks UTF-16 for a console and raw bytes
// for a file or pipe. Both prompts share Ask, which works on the console itself and returns UTF-16
// that each caller narrows to its own code page. The control handler runs on a thread of its own
// and shares this pointer and the press count with the rest; Ask reads the flag through Stopped to
// tell a stopped prompt from an answered one.
RunningFlag* volatile g_running = nullptr;
LONG g_presses = 0;
UINT g_saved_output_cp = 0;

BOOL WINAPI OnControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  // The count is never reset, so from the second press on the event is passed to the default
  // handler, which ends the process. The increment is interlocked because presses may be handled
  // on different threads.
  if (InterlockedIncrement(&g_presses) > 1) return FALSE;  // default: exit
  if (g_running != nullptr) g_running->store(0);
  return TRUE;
}

bool Stopped() { return g_running != nullptr && g_running->load() == 0; }

std::wstring Widen(const std::string& utf8) {
  // The conversion call fails on a length of 0, so empty text is answered first.
  if (utf8.empty()) return std::wstring();
  // The first call only measures. The explicit length keeps a terminator out of the count: the two
  // bytes C3 A9 give n = 1.
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(),
                              static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                      &wide[0], n);
  return wide;
}

std::string Narrow(const std::wstring& wide, UINT code_page) {
  if (wide.empty()) return std::string();
  int n = WideCharToMultiByte(code_page, 0, wide.data(),
                              static_cast<int>(wide.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string text(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()),
                      &text[0], n, nullptr, nullptr);
  return text;
}

bool IsConsole(HANDLE handle) {
  DWORD mode;
  // GetConsoleMode fails for files and pipes, which is what tells them from a console.
  return handle != INVALID_HANDLE_VALUE && handle != nullptr &&
         GetConsoleMode(handle, &mode) != 0;
}

void WriteTo(HANDLE handle, const std::string& utf8) {
  if (IsConsole(handle)) {
    std::wstring wide = Widen(utf8);
    DWORD written;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()),
                  &written, nullptr);
    return;
  }
  size_t done = 0;
  while (done < utf8.size()) {
    DWORD written = 0;
    // A pipe may take only part of the bytes, so the loop goes on from done. A write of 0 bytes
    // ends it too, or it would spin forever.
    if (!WriteFile(handle, utf8.data() + done,
                   static_cast<DWORD>(utf8.size() - done), &written,
                   nullptr) ||
        written == 0) {
      return;
    }
    done += written;
  }
}

// Prompts on the console and reads one line; echo off for a secret.
bool Ask(const std::string& prompt, std::wstring* answer, bool secret) {
  answer->clear();
  // Redirected standard input means no prompt, even if a console could still be opened below.
  if (!HasTerminal()) return false;
  HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) return false;
  // Opened by name so that the prompt shows even when standard output is redirected. If this
  // fails, the answer is still read, without a prompt.
  HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
  DWORD saved = 0;
  GetConsoleMode(in, &saved);
  // Line input makes the read wait for Enter, and processed input leaves Ctrl-C to the handler
  // instead of putting it into the answer.
  DWORD mode = saved | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT;
  mode = secret ? (mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT))
                : (mode | ENABLE_ECHO_INPUT);
  SetConsoleMode(in, mode);
  if (out != INVALID_HANDLE_VALUE) WriteTo(out, prompt);
  bool ended = false;
  wchar_t buffer[256];
  for (;;) {
    DWORD got = 0;
    // A line longer than the buffer arrives in parts: 300 characters with CR LF are 302 units,
    // read as 256 and then 46. Only the part ending in a line feed completes the answer.
    if (!ReadConsoleW(in, buffer, 256, &got, nullptr) || got == 0) break;
    answer->append(buffer, got);
    if (answer->back() == L'\n') {
      ended = true;
      break;
    }
  }
  // The mode belongs to the console, not to this handle, so without this line echo would stay off
  // after a secret.
  SetConsoleMode(in, saved);
  // The stop key makes ReadConsoleW return without a line end.
  bool ok = ended && !Stopped();
  if (secret && out != INVALID_HANDLE_VALUE) WriteTo(out, "\r\n");
  while (!answer->empty() &&
         (answer->back() == L'\n' || answer->back() == L'\r')) {
    answer->pop_back();
  }
  if (!ok) answer->clear();
  if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
  CloseHandle(in);
  return ok;
}

void RestoreOutputCodePage() {
  if (g_saved_output_cp != 0) SetConsoleOutputCP(g_saved_output_cp);
}

}  // namespace

void PrepareConsole() {
  g_saved_output_cp = GetConsoleOutputCP();
  // The exit handler is registered only if the switch worked, after the old code page was saved
  // for it.
  if (g_saved_output_cp != 0 && SetConsoleOutputCP(CP_UTF8)) {
    std::atexit(RestoreOutputCodePage);
  }
}

void Write(Stream stream, const std::string& utf8) {
  WriteTo(GetStdHandle(stream == Stream::kOut ? STD_OUTPUT_HANDLE
                                              : STD_ERROR_HANDLE),
          utf8);
}

bool HasTerminal() { return IsConsole(GetStdHandle(STD_INPUT_HANDLE)); }

bool ErrorIsTerminal() { return IsConsole(GetStdHandle(STD_ERROR_HANDLE)); }

int TerminalColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) {
    return 0;
  }
  // Both edges are inclusive: columns 0 to 119 give 120. The visible window is measured, not the
  // wider scroll buffer.
  return info.srWindow.Right - info.srWindow.Left + 1;
}

bool AskLine(const std::string& prompt, std::string* line) {
  std::wstring wide;
  bool ok = Ask(prompt, &wide, false);
  *line = Narrow(wide, CP_UTF8);
  return ok;
}

bool AskSecret(const std::string& prompt, std::string* secret) {
  std::wstring wide;
  bool ok = Ask(prompt, &wide, true);
  // Passwords are 8-bit texts in the system code page, as the window
  // program's password box gives them.
  *secret = Narrow(wide, CP_ACP);
  return ok;
}

void InstallStopHandler(RunningFlag* running) {
  // Set before the handler is registered, so that a press right afterwards finds the flag.
  g_running = running;
  SetConsoleCtrlHandler(OnControl, TRUE);
}

}  // namespace kelvaros::cli
