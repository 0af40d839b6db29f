// Common dialogs and the shell.
#include "winui/shell.h"

#include <objbase.h>
// (before intshcut.h, which needs the COM declarations)
#include <commdlg.h>
#include <intshcut.h>
#include <shellapi.h>
#include <shlobj.h>

#include "winui/dialog.h"
#include "winui/text.h"

namespace kelvaros::winui {

// Wraps the system's file and folder pickers and opens files and links through the shell,
// reporting each outcome as a bool. The pickers write *path, converted by ToAnsi, only on success.
// Opening a link tries the Internet Shortcut object first and falls back on ShellOpen.
std::wstring RemoveFileSpec(const std::wstring& path) {
  size_t cut = path.find_last_of(L"\\/");
  if (cut == std::wstring::npos) {
    // "C:file" keeps its drive; a bare name has no folder.
    return path.size() >= 2 && path[1] == L':' ? path.substr(0, 2) : std::wstring();
  }
  // The root keeps its separator: "C:\f" -> "C:\", "\f" -> "\".
  bool root = cut == 0 || (cut == 2 && path[1] == L':');
  return path.substr(0, root ? cut + 1 : cut);
}

bool ChooseFileToOpen(HWND owner, const OpenFileOptions& options, std::string* path) {
  wchar_t name[MAX_PATH] = {};
  std::wstring folder = RemoveFileSpec(ProgramPath());
  OPENFILENAMEW dialog = {};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = options.filter.empty() ? nullptr : options.filter.c_str();
  dialog.lpstrFile = name;
  // Counted in characters with the terminating null; a longer choice makes the call fail and looks
  // to the caller like a cancel.
  dialog.nMaxFile = MAX_PATH;
  dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  dialog.Flags =
      OFN_EXPLORER | OFN_HIDEREADONLY | (options.file_must_exist ? OFN_FILEMUSTEXIST : 0);
  if (!GetOpenFileNameW(&dialog)) return false;
  *path = ToAnsi(name);
  return true;
}

bool ChooseFolder(HWND owner, const std::string& title, std::string* path) {
  std::wstring wide_title = Widen(title);
  BROWSEINFOW browse = {};
  browse.hwndOwner = owner;
  browse.lpszTitle = wide_title.c_str();
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&browse);
  if (chosen == nullptr) return false;
  wchar_t folder[MAX_PATH] = {};
  // Virtual folders can be chosen but have no file system path, so this can fail after a valid
  // choice.
  bool has_path = SHGetPathFromIDListW(chosen, folder) != FALSE;
  // The id list belongs to the caller and is freed before has_path is tested, so both outcomes
  // release it.
  CoTaskMemFree(chosen);
  if (!has_path) return false;
  *path = ToAnsi(folder);
  return true;
}

bool ShellOpen(const std::wstring& file) {
  auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // The returned value is not a real handle: values up to 32 are error codes.
  return result > 32;
}

bool OpenLink(const std::wstring& address) {
  IUniformResourceLocatorW* shortcut = nullptr;
  HRESULT made =
      CoCreateInstance(CLSID_InternetShortcut, nullptr, CLSCTX_INPROC_SERVER,
                       IID_IUniformResourceLocatorW, reinterpret_cast<void**>(&shortcut));
  bool opened = false;
  if (SUCCEEDED(made) && shortcut != nullptr) {
    URLINVOKECOMMANDINFOW invoke = {};
    invoke.dwcbSize = sizeof(invoke);
    invoke.dwFlags = 0;
    invoke.hwndParent = nullptr;
    invoke.pcszVerb = L"open";
    opened = SUCCEEDED(shortcut->SetURL(address.c_str(), IURL_SETURL_FL_GUESS_PROTOCOL)) &&
             SUCCEEDED(shortcut->InvokeCommand(&invoke));
  }
  if (!opened) opened = ShellOpen(address);
  if (shortcut != nullptr) shortcut->Release();
  return opened;
}

}  // namespace kelvaros::winui
