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

}  // namespace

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
