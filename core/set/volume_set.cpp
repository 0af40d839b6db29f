// Another tool's volumes and their checksum file, looked up beside the
// first volume.
#include "core/set/volume_set.h"

#include <algorithm>

#include "core/set/naming.h"
#include "core/set/trailer.h"
#include "platform/platform.h"

namespace kelvaros {
namespace {

// More volumes than any set of them has: a checksum file that lists a
// higher number is not believed.
constexpr int kMostVolumes = 100000;

// A name a checksum file records, as a bare name beside it ("./xaa" as
// "xaa"); names in other folders are not the volumes'.
std::string ListedName(const std::string& recorded) {
  std::string name = recorded;
  while (name.compare(0, 2, "./") == 0) name.erase(0, 2);
  return name;
}

// Which volume, or the joined file, each entry of `list` names; true when
// one names something of the set.
bool MatchList(const VolumeNaming& naming, const std::string& joined, VolumeSet* set) {
  set->entry_volume.assign(set->list.entries.size(), -1);
  set->whole_entry = -1;
  bool any = false;
  for (size_t i = 0; i < set->list.entries.size(); ++i) {
    const std::string name = ListedName(set->list.entries[i].name);
    const int index = VolumeIndex(naming, name);
    if (index >= 0) {
      set->entry_volume[i] = index;
      any = true;
    } else if (name == joined && set->whole_entry < 0) {
      set->whole_entry = static_cast<int>(i);
      any = true;
    }
  }
  return any;
}

// Whether the file's start holds our trailer's signature: a first piece of
// ours whose trailer is damaged is no other tool's volume.
bool HoldsOurSignature(const std::string& path) {
  platform::File file;
  if (!file.Open(path, platform::File::Mode::kRead)) return false;
  std::string start(kTrailerFixedLength, '\0');
  start.resize(file.Read(&start[0], start.size()));
  return start.find(kSignature) != std::string::npos;
}

// Other tools cut every volume but the last to one size (the last holds
// the rest, or with GNU split -n a remainder of fewer bytes than volumes
// more): a first piece of ours is larger than our further pieces by its
// trailer, and one cut short is smaller.
bool SizedAsVolumes(const VolumeSet& set) {
  const uint64_t first = platform::FileSize(set.names.Piece(0));
  for (int i = 1; i < set.count; ++i) {
    const uint64_t size = platform::FileSize(set.names.Piece(i));
    if (size == 0) continue;  // missing: asked for
    if (i < set.count - 1 ? size != first : size > first + static_cast<uint64_t>(set.count)) {
      return false;
    }
  }
  return true;
}

constexpr size_t kMostDigits = 9;  // an int holds every index
constexpr size_t kMostLetters = 6;  // 26^6 volumes

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetterA(char c) { return c == 'a'; }

size_t TrailingRun(const std::string& name, bool (*in_run)(char)) {
  size_t n = 0;
  while (n < name.size() && in_run(name[name.size() - 1 - n])) ++n;
  return n;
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

bool VolumeSet::ChecksEverything() const {
  if (!listed()) return false;
  if (whole_entry >= 0) return true;
  std::vector<bool> seen(static_cast<size_t>(count), false);
  for (int volume : entry_volume) {
    if (volume >= 0 && volume < count) seen[static_cast<size_t>(volume)] = true;
  }
  return std::find(seen.begin(), seen.end(), false) == seen.end();
}

bool FindVolumeSet(const std::string& first_volume, VolumeSet* set) {
  *set = VolumeSet();
  const std::string folder = FolderOrCurrent(first_volume);
  std::vector<std::string> names;
  if (!platform::ListFiles(folder, &names)) return false;
  std::sort(names.begin(), names.end());
  auto exists = [&names](const std::string& name) {
    return std::binary_search(names.begin(), names.end(), name);
  };
  VolumeNaming naming;
  if (!RecogniseFirstVolume(FileNamePart(first_volume), exists, &naming)) return false;
  set->names = SetNames::Volumes(first_volume, naming);
  set->output_name = JoinedFileName(naming);

  int highest = 0;
  for (const std::string& name : names) highest = std::max(highest, VolumeIndex(naming, name));

  // The first checksum file (by name) that lists a volume or the joined
  // file by the name the volumes give. One that lists other names only is
  // another file's (a checksum file of a file that is not here says
  // nothing of these volumes).
  for (const std::string& name : names) {
    DigestKind kind;
    if (!ChecksumKindOf(name, &kind)) continue;
    set->list = ChecksumList();
    if (ReadChecksumList(JoinPath(folder, name), &set->list) &&
        MatchList(naming, set->output_name, set)) {
      break;
    }
    set->list = ChecksumList();
    set->entry_volume.clear();
    set->whole_entry = -1;
  }
  for (int volume : set->entry_volume) highest = std::max(highest, volume);
  // A lone file of a volume's name, listed nowhere, is no set.
  if (highest == 0 && std::count(set->entry_volume.begin(), set->entry_volume.end(), 0) == 0) {
    return false;
  }
  if (highest >= kMostVolumes) return false;
  set->count = highest + 1;
  if (HoldsOurSignature(first_volume) || !SizedAsVolumes(*set)) return false;
  for (int i = 0; i < set->count; ++i) {
    const uint64_t size = platform::FileSize(set->names.Piece(i));
    if (size > 0) {
      ++set->present;
      set->present_bytes += size;
    }
  }
  return true;
}

}  // namespace kelvaros
