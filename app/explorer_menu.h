// Explorer's classic context menu: "用 Kelvaros 分割" on every file and
// "用 Kelvaros 合并" on first pieces (BASE.000, BASE-000.ext), per user
// under HKEY_CURRENT_USER\Software\Classes, so that no administrator
// rights are needed. Written only when the user asks for it (the Options
// page's box); nothing here writes otherwise.
#pragma once

#include <string>

namespace kelvaros::app {

// Under HKEY_CURRENT_USER: every file's verbs, and our two verbs there.
inline constexpr wchar_t kFileVerbsKey[] = L"Software\\Classes\\*\\shell";
inline constexpr wchar_t kSplitVerb[] = L"Kelvaros.Split";
inline constexpr wchar_t kJoinVerb[] = L"Kelvaros.Join";

// Whether both verbs are there (read only).
bool ExplorerMenuInstalled();

// Writes both verbs, each starting `program` (a full path) with the file
// on its command line, quoted: the split verb with /s, the join verb with
// the path alone (the program takes a first piece to the Join page). False
// when a key or value could not be written; what was written is removed.
bool InstallExplorerMenu(const std::wstring& program);

// Removes both verbs with their keys, then the parent keys up to
// Software\Classes that are left without keys or values (those the
// writing made); nothing else. False
// when a verb's key is still there.
bool RemoveExplorerMenu();

}  // namespace kelvaros::app
