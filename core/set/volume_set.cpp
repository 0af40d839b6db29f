// Another tool's volumes and their checksum file, looked up beside the
// first volume.
#include "core/set/volume_set.h"

#include <algorithm>

#include "core/set/naming.h"
#include "core/set/trailer.h"
#include "platform/platform.h"

namespace kelvaros {
namespace {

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
  // file; else one whose single line names a file that is not beside the
  // volumes: the joined file under a name of its own.
  ChecksumList lone;
  for (const std::string& name : names) {
    DigestKind kind;
    if (!ChecksumKindOf(name, &kind)) continue;
    set->list = ChecksumList();
    if (!ReadChecksumList(JoinPath(folder, name), &set->list)) continue;
    if (MatchList(naming, set->output_name, set)) break;
    if (lone.path.empty() && set->list.entries.size() == 1 &&
        !exists(ListedName(set->list.entries[0].name))) {
      lone = set->list;
    }
    set->list = ChecksumList();
  }
  if (!set->listed() && !lone.path.empty()) {
    set->list = lone;
    set->entry_volume.assign(1, -1);
    set->whole_entry = 0;
  }
  if (set->listed() && set->whole_entry >= 0) {
    const std::string named =
        ContainedOutputName(ListedName(set->list.entries[static_cast<size_t>(set->whole_entry)].name));
    if (!named.empty()) set->output_name = named;
  }
  for (int volume : set->entry_volume) highest = std::max(highest, volume);
  // A lone file of a volume's name, listed nowhere, is no set.
  if (highest == 0 && std::count(set->entry_volume.begin(), set->entry_volume.end(), 0) == 0) {
    return false;
  }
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
