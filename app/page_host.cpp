// Start-up arguments and the folder of a path.
#include "app/page_host.h"

#include <shellapi.h>

#include "platform/platform.h"
#include "winui/shell.h"
#include "winui/text.h"

namespace kelvaros::app {

StartArguments StartArguments::FromCommandLine() {
  StartArguments result;
  int count = 0;
  LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (words == nullptr) return result;
  for (int i = 1; i < count; ++i) result.arguments.push_back(winui::ToAnsi(words[i]));
  // The first character (a slash or a dash) is not looked at.
  if (count >= 2 && words[1][0] != L'\0') {
    wchar_t c = words[1][1];
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    if (c >= L'a' && c <= L'z') result.switch_letter = static_cast<char>(c);
  }
  LocalFree(words);
  return result;
}

bool StartArguments::IsLonePath() const {
  if (arguments.size() != 1 || arguments[0].empty()) return false;
  std::string reason;
  return platform::IsFolder(arguments[0]) || platform::OpensForReading(arguments[0], &reason);
}

std::string FolderKeepingRoot(const std::string& path) {
  return winui::ToAnsi(winui::RemoveFileSpec(winui::FromAnsi(path)));
}

}  // namespace kelvaros::app
