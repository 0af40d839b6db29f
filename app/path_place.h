// Where a path handed to the window program belongs, whether it was dropped
// on the main window or named alone on the command line (a file dropped on
// the program's icon): a set's first piece or a self-joining executable,
// told by the trailer it carries and not by its name, to the Join page; any
// other file to the Split page; a folder to a destination field.
#pragma once

#include <string>

namespace kelvaros::app {

enum class PathPlace {
  kSplitSource,  // a file without a trailer (or one that cannot be read)
  kJoinSource,   // a first piece or a self-joining executable
  kDestination,  // a folder
};

// path: ANSI code page bytes.
PathPlace PlaceOf(const std::string& path);

}  // namespace kelvaros::app
