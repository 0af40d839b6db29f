// Another tool's volumes opened for the join engine, and checked against
// the checksum file beside them as the join reads them: each listed
// volume's digest and the joined file's, taken from the blocks the engine
// writes (no second reading). Apart from open_set.h so that the joiner
// program, which reads only our sets, carries none of it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/join/open_set.h"
#include "core/join/set_reader.h"
#include "core/set/volume_set.h"
#include "transforms/digest.h"

namespace kelvaros {

// OpenSet, or when the first piece holds no trailer, the first of another
// tool's plain volumes (core/set/volume_set.h), open at its start, with a
// trailer made for them: their count, kSizeUnknown, no checksum of ours,
// nothing encrypted or compressed. A trailer always comes first.
OpenSetEnd OpenSetOrVolumes(const std::string& first_piece, OpenedSet* set);

struct CheckedVolume {
  std::string path;  // the volume's path
  bool intact = true;
};

struct VolumesVerdict {
  bool listed = false;  // a checksum file was there to check against
  std::string list_path;
  DigestKind kind = DigestKind::kSha256;
  std::vector<CheckedVolume> volumes;  // the volumes it lists, in its order
  bool whole_listed = false;           // it lists the joined file
  bool whole_intact = true;
  bool AllIntact() const;
};

class VolumeDigests {
 public:
  explicit VolumeDigests(const VolumeSet& set);
  ~VolumeDigests();
  // A block the join wrote: `take` of its bytes belong to the file.
  void Add(const SetBlock& block, size_t take);
  // Once every volume has been read to its end.
  VolumesVerdict Finish();

 private:
  void EndVolume();

  const VolumeSet& set_;
  std::vector<bool> listed_;  // by volume index
  std::unique_ptr<AnyDigest> whole_;
  std::unique_ptr<AnyDigest> volume_;
  int volume_index_ = -1;
  std::vector<std::vector<uint8_t>> digests_;  // by volume index
};

}  // namespace kelvaros
