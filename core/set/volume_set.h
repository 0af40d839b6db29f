// A set of another tool's plain volumes found by its first volume: how
// many volumes it has, what the joined file is called, and the checksum
// file beside it, if any. Without a trailer, the set ends at the highest
// number present beside the first volume or listed in its checksum file,
// so that a missing volume in the middle is still asked for.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/set/checksum_list.h"
#include "core/set/set_names.h"

namespace kelvaros {

// Recognises the bare name of a set's first volume; `exists(name)` tells
// whether a bare name is present beside it (a number 1 is no first volume
// when number 0 is there, or BASE.exe beside BASE.001: the second piece of
// a set numbered from 0, or of a self-joining set; letters: the length of the
// suffix is the one whose second volume is there; without one, two letters
// as GNU split writes by default when the name allows it). False for a name
// of no such numbering.
bool RecogniseFirstVolume(const std::string& name,
                          const std::function<bool(const std::string&)>& exists,
                          VolumeNaming* naming);

struct VolumeSet {
  SetNames names;
  int count = 0;               // volumes, the missing ones among them included
  int present = 0;             // volumes present
  uint64_t present_bytes = 0;  // their bytes
  std::string output_name;     // bare name of the joined file (JoinedFileName)
  // The checksum file beside the volumes that lists them (or the joined
  // file); list.path is empty when there is none.
  ChecksumList list;
  // For each of list.entries: the volume it names, or -1.
  std::vector<int> entry_volume;
  int whole_entry = -1;  // the entry that names the joined file, or -1
  bool listed() const { return !list.path.empty(); }
  // The checksum file lists the joined file, or every volume.
  bool ChecksEverything() const;
};

// True when `first_volume` is the first of a set of volumes (volume_names.h)
// with a second volume beside it, or with a checksum file that lists it:
// a lone file of such a name is no set. Nor is one that starts with our
// trailer's signature (a damaged first piece of ours), or whose volumes
// are not of one size but for the last (a set of ours without its
// trailer: the first piece is larger than the others by it).
bool FindVolumeSet(const std::string& first_volume, VolumeSet* set);

}  // namespace kelvaros
