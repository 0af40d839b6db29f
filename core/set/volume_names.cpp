// Other tools' volume names: formed, and read back.
#include "core/set/volume_names.h"

#include <cstdio>

namespace kelvaros {
namespace {

// Maps volume indices to file names and back, for number and letter suffixes alike, and derives
// the joined file's name from the same prefix. Reading a numbered name back ends by forming it
// again and comparing, so both directions must change together.
constexpr size_t kMostDigits = 9;  // an int holds every index

int Power26(int width) {
  int p = 1;
  for (int i = 0; i < width; ++i) p *= 26;
  return p;
}

}  // namespace

std::string VolumeName(const VolumeNaming& naming, int index) {
  if (index < 0) return std::string();
  if (naming.style == VolumeNaming::Style::kDigits) {
    char number[32];
    std::snprintf(number, sizeof number, "%0*d", naming.width, naming.first + index);
    return naming.prefix + number;
  }
  // Letter suffixes never widen, so width 2 ends at index 675 ("zz"), whereas %0*d above only
  // pads: width 1 starting at 1 gives "10" for index 9.
  if (index >= Power26(naming.width)) return std::string();
  std::string suffix(static_cast<size_t>(naming.width), 'a');
  for (int i = naming.width - 1; i >= 0 && index > 0; --i) {
    suffix[static_cast<size_t>(i)] = static_cast<char>('a' + index % 26);
    index /= 26;
  }
  return naming.prefix + suffix;
}

int VolumeIndex(const VolumeNaming& naming, const std::string& name) {
  if (name.size() <= naming.prefix.size() || name.compare(0, naming.prefix.size(), naming.prefix) != 0) {
    return -1;
  }
  const std::string number = name.substr(naming.prefix.size());
  if (naming.style == VolumeNaming::Style::kLetters) {
    if (number.size() != static_cast<size_t>(naming.width)) return -1;
    int index = 0;
    for (char c : number) {
      if (c < 'a' || c > 'z') return -1;
      index = index * 26 + (c - 'a');
    }
    return index;
  }
  // Nine digits at most stay within an int, and the size test above leaves at least one character,
  // so stoi cannot throw.
  if (number.size() > kMostDigits || number.find_first_not_of("0123456789") != std::string::npos) {
    return -1;
  }
  const int value = std::stoi(number);
  const int index = value - naming.first;
  // Only the way VolumeName writes it: "002", never "02" or "0002".
  return index >= 0 && VolumeName(naming, index) == name ? index : -1;
}

std::string JoinedFileName(const VolumeNaming& naming) {
  std::string name = naming.prefix;
  const std::string part = ".part";
  if (naming.style == VolumeNaming::Style::kDigits && name.size() > part.size() &&
      name.compare(name.size() - part.size(), part.size(), part) == 0) {
    name.resize(name.size() - part.size());
  }
  while (!name.empty() && (name.back() == '.' || name.back() == '_' || name.back() == '-')) {
    name.pop_back();
  }
  // A prefix made only of separators would be stripped to nothing, so it is returned whole.
  return name.empty() ? naming.prefix : name;
}

}  // namespace kelvaros
