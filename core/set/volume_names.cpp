// Other tools' volume names: recognised, formed, and read back.
#include "core/set/volume_names.h"

#include <cstdio>

namespace kelvaros {
namespace {

constexpr int kMostDigits = 9;   // an int holds every index
constexpr int kMostLetters = 6;  // 26^6 volumes

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

size_t TrailingRun(const std::string& name, bool (*in_run)(char)) {
  size_t n = 0;
  while (n < name.size() && in_run(name[name.size() - 1 - n])) ++n;
  return n;
}

bool IsLetterA(char c) { return c == 'a'; }

int Power26(int width) {
  int p = 1;
  for (int i = 0; i < width; ++i) p *= 26;
  return p;
}

}  // namespace

bool RecogniseFirstVolume(const std::string& name,
                          const std::function<bool(const std::string&)>& exists,
                          VolumeNaming* naming) {
  const size_t digits = TrailingRun(name, IsDigit);
  if (digits > 0) {
    if (digits == name.size() || digits > kMostDigits) return false;
    const std::string number = name.substr(name.size() - digits);
    // All zeros, or zeros ending in a single 1.
    const size_t nonzero = number.find_first_not_of('0');
    if (nonzero != std::string::npos && (nonzero != digits - 1 || number.back() != '1')) return false;
    naming->style = VolumeNaming::Style::kDigits;
    naming->prefix = name.substr(0, name.size() - digits);
    naming->width = static_cast<int>(digits);
    naming->first = nonzero == std::string::npos ? 0 : 1;
    // Number 1 is the second of a set numbered from 0 beside it: ours
    // (BASE.000, or a self-joining set's BASE.exe) or another tool's.
    if (naming->first == 1 && (exists(naming->prefix + std::string(digits, '0')) ||
                               (naming->prefix.back() == '.' && (exists(naming->prefix + "exe") ||
                                                                 exists(naming->prefix + "EXE"))))) {
      return false;
    }
    return true;
  }
  const size_t letters = TrailingRun(name, IsLetterA);
  if (letters == 0 || letters == name.size()) return false;
  naming->style = VolumeNaming::Style::kLetters;
  // The longest suffix whose second volume is there; else GNU split's two
  // letters, or one when the name has a single "a".
  for (size_t width = std::min<size_t>(letters, kMostLetters); width >= 1; --width) {
    naming->prefix = name.substr(0, name.size() - width);
    naming->width = static_cast<int>(width);
    if (exists(VolumeName(*naming, 1))) return true;
  }
  if (letters < 2) return false;  // "data" alone is no volume
  naming->width = 2;
  naming->prefix = name.substr(0, name.size() - 2);
  return true;
}

std::string VolumeName(const VolumeNaming& naming, int index) {
  if (index < 0) return std::string();
  if (naming.style == VolumeNaming::Style::kDigits) {
    char number[32];
    std::snprintf(number, sizeof number, "%0*d", naming.width, naming.first + index);
    return naming.prefix + number;
  }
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
  return name.empty() ? naming.prefix : name;
}

}  // namespace kelvaros
