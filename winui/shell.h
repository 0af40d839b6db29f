// The system's common dialogs and the shell: choosing a file or a folder,
// opening a file or an address.
#pragma once

#include <windows.h>

#include <string>

namespace kelvaros::winui {

struct OpenFileOptions {
  std::wstring filter;  // pairs of "name\0pattern\0", empty for none
  bool file_must_exist = false;
};

// The file-open dialog (Explorer style, read-only box hidden) starting in
// the running program's folder. True and *path (ANSI bytes) when the user
// confirmed a name of at most 259 characters.
bool ChooseFileToOpen(HWND owner, const OpenFileOptions& options, std::string* path);

// The folder browser starting at the desktop. True and *path (ANSI bytes)
// when the user confirmed a folder that has a file-system path.
bool ChooseFolder(HWND owner, const std::string& title, std::string* path);

// Hands file or address to the shell with the verb "open", shown normally.
bool ShellOpen(const std::wstring& file);

// Opens a web or mail address through the internet-shortcut object, falling
// back to the shell; true when one of them took it.
bool OpenLink(const std::wstring& address);

// A path without its last component ("C:\dir\f" -> "C:\dir", "C:\f" -> "C:\").
std::wstring RemoveFileSpec(const std::wstring& path);

}  // namespace kelvaros::winui
