// Destination folders made before a run writes into them.
#pragma once

#include <string>

namespace kelvaros {

// Makes `folder` and its missing parents, as mkdir -p does; true when they
// all are there. Otherwise false: *failed is the folder that could not be
// made, *reason the system's words (UTF-8).
bool MakeFolderPath(const std::string& folder, std::string* failed, std::string* reason);

}  // namespace kelvaros
