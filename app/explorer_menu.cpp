// Explorer's context menu verbs in the user's registry.
#include "app/explorer_menu.h"

#include <windows.h>

#include "app/app_texts.h"
#include "winui/text.h"

namespace kelvaros::app {
namespace {

// The join verb shows only on first pieces where the system filters verbs
// by name (AppliesTo).
constexpr wchar_t kFirstPieceFilter[] =
    L"System.FileName:\"*.000\" OR System.FileName:\"*-000.*\"";

std::wstring VerbKey(const wchar_t* verb) { return std::wstring(kFileVerbsKey) + L"\\" + verb; }

bool SetString(HKEY key, const wchar_t* name, const std::wstring& value) {
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) ==
         ERROR_SUCCESS;
}

// The verb's key with its menu text (and filter), and its command key.
bool WriteVerb(const wchar_t* verb, const std::string& text, const wchar_t* filter,
               const std::wstring& command) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, VerbKey(verb).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  bool ok = SetString(key, nullptr, winui::Widen(text)) &&
            (filter == nullptr || SetString(key, L"AppliesTo", filter));
  HKEY command_key = nullptr;
  ok = ok && RegCreateKeyExW(key, L"command", 0, nullptr, 0, KEY_WRITE, nullptr, &command_key,
                             nullptr) == ERROR_SUCCESS;
  if (command_key != nullptr) {
    ok = SetString(command_key, nullptr, command) && ok;
    RegCloseKey(command_key);
  }
  RegCloseKey(key);
  return ok;
}

bool KeyExists(const std::wstring& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

// Deletes the key at path when it holds neither keys nor values.
void DeleteIfEmpty(const std::wstring& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  DWORD subkeys = 0;
  DWORD values = 0;
  const bool read = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                                     &values, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(key);
  if (read && subkeys == 0 && values == 0) RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str());
}

bool DeleteVerb(const wchar_t* verb) {
  LSTATUS status = RegDeleteTreeW(HKEY_CURRENT_USER, VerbKey(verb).c_str());
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

}  // namespace

bool ExplorerMenuInstalled() {
  return KeyExists(VerbKey(kSplitVerb) + L"\\command") &&
         KeyExists(VerbKey(kJoinVerb) + L"\\command");
}

bool InstallExplorerMenu(const std::wstring& program) {
  // The file's path is quoted where the shell puts it, so that no name
  // becomes part of the command.
  const std::wstring quoted = L"\"" + program + L"\"";
  if (WriteVerb(kSplitVerb, app_texts::kSplitVerbText, nullptr, quoted + L" /s \"%1\"") &&
      WriteVerb(kJoinVerb, app_texts::kJoinVerbText, kFirstPieceFilter, quoted + L" \"%1\"")) {
    return true;
  }
  RemoveExplorerMenu();
  return false;
}

bool RemoveExplorerMenu() {
  bool removed = DeleteVerb(kSplitVerb);
  removed = DeleteVerb(kJoinVerb) && removed;
  // The parents, innermost first, when nothing but our verbs was in them.
  DeleteIfEmpty(kFileVerbsKey);
  DeleteIfEmpty(L"Software\\Classes\\*");
  DeleteIfEmpty(L"Software\\Classes");
  return removed && !KeyExists(VerbKey(kSplitVerb)) && !KeyExists(VerbKey(kJoinVerb));
}

}  // namespace kelvaros::app
