// Where a dropped or named path belongs.
#include "app/path_place.h"

#include "core/set/summary.h"
#include "platform/platform.h"

namespace kelvaros::app {

PathPlace PlaceOf(const std::string& path) {
  if (platform::IsFolder(path)) return PathPlace::kDestination;
  SetDescription set;
  switch (ReadSetDescription(path, &set)) {
    case SummaryResult::kShown:
    case SummaryResult::kUnchanged:  // a renamed first piece is still one
      return PathPlace::kJoinSource;
    case SummaryResult::kNotFound:
    case SummaryResult::kNoTrailer:
      break;
  }
  return PathPlace::kSplitSource;
}

}  // namespace kelvaros::app
