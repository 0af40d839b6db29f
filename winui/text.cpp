// Code page conversions for the window layer.
#include "winui/text.h"

#include <vector>

namespace kelvaros::winui {
namespace {

// The first call, given no buffer, only counts the UTF-16 units; the second fills a string of that
// size. Passing the byte count leaves the terminator out, so the UTF-8 bytes C3 A9 give n = 1.
std::wstring ToWide(UINT code_page, const std::string& text) {
  // The API treats a source length of zero as an error, so empty text is answered here.
  if (text.empty()) return std::wstring();
  int n = MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

// Counts, then fills, as ToWide does. With CP_ACP, a character the code page lacks becomes a
// substitute, so text can change on a round trip through ANSI; CP_UTF8 requires the last two
// arguments to be null.
std::string FromWide(UINT code_page, const std::wstring& text) {
  if (text.empty()) return std::string();
  int n = WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

std::wstring GetTextWide(HWND window) {
  // WM_GETTEXT works for windows of other threads too (it is sent).
  int length = GetWindowTextLengthW(window);
  if (length <= 0) return std::wstring();
  // One extra place for the terminator: a length of 3 needs 4, and the call below is told 4.
  std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1);
  int got = GetWindowTextW(window, buffer.data(), length + 1);
  // The reported length may exceed the real one, so the count actually copied decides the size.
  return std::wstring(buffer.data(), static_cast<size_t>(got > 0 ? got : 0));
}

}  // namespace

std::wstring Widen(const std::string& utf8) { return ToWide(CP_UTF8, utf8); }
std::string Utf8(const std::wstring& wide) { return FromWide(CP_UTF8, wide); }
std::string ToAnsi(const std::wstring& wide) { return FromWide(CP_ACP, wide); }
std::wstring FromAnsi(const std::string& ansi) { return ToWide(CP_ACP, ansi); }

std::string GetTextAnsi(HWND window) { return ToAnsi(GetTextWide(window)); }
void SetTextAnsi(HWND window, const std::string& ansi) {
  // The window reads up to the first null character, so anything after an embedded one is not
  // shown.
  SetWindowTextW(window, FromAnsi(ansi).c_str());
}
std::string GetTextUtf8(HWND window) { return Utf8(GetTextWide(window)); }
void SetTextUtf8(HWND window, const std::string& utf8) {
  SetWindowTextW(window, Widen(utf8).c_str());
}

}  // namespace kelvaros::winui
