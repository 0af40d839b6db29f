// Destination folders made before a run writes into them.
#include "core/run/folders.h"

#include <vector>

#include "core/set/naming.h"
#include "platform/platform.h"

namespace kelvaros {

bool MakeFolderPath(const std::string& folder, std::string* failed, std::string* reason) {
  // Whether anything (file or folder) is at path.
  auto exists = [](const std::string& path) {
    return platform::FileSize(path) > 0 || platform::SameFile(path, path);
  };
  // The missing folders from the deepest up; made from the top down.
  std::vector<std::string> missing;
  for (std::string at = folder; !at.empty() && !exists(at); at = ParentFolder(at)) {
    missing.push_back(at);
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (!platform::CreateFolder(*it, reason)) {
      *failed = *it;
      return false;
    }
  }
  return true;
}

}  // namespace kelvaros
