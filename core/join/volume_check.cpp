// Digests of another tool's volumes as they are joined.
#include "core/join/volume_check.h"

namespace kelvaros {

// Opens a set or another tool's volumes for the join engine, and digests the volumes while they
// are joined. A first piece without a trailer is looked up as a volume set, rewound to its start
// and given a plain trailer and layout, so the engine can read it like a set. VolumeDigests then
// takes the written blocks in piece order through Add, and a single Finish compares the results
// with the checksum list.
OpenSetEnd OpenSetOrVolumes(const std::string& first_piece, OpenedSet* set) {
  const OpenSetEnd opened = OpenSet(first_piece, set);
  if (opened != OpenSetEnd::kNoSet || !FindVolumeSet(first_piece, &set->volumes)) return opened;
  if (!set->first.Seek(0)) return OpenSetEnd::kUnreadable;
  set->trailer = PieceTrailer();
  set->trailer.piece_count = set->volumes.count;
  set->trailer.total_size = kSizeUnknown;
  set->trailer.checksum = 0;
  set->layout = SetLayout();
  set->layout.names = set->volumes.names;
  return OpenSetEnd::kOpen;
}

// An unlisted joined file passes, as whole_intact starts true, and so does an empty list; callers
// must look at listed first.
bool VolumesVerdict::AllIntact() const {
  if (!whole_intact) return false;
  for (const CheckedVolume& volume : volumes) {
    if (!volume.intact) return false;
  }
  return true;
}

VolumeDigests::VolumeDigests(const VolumeSet& set) : set_(set) {
  listed_.assign(static_cast<size_t>(set.count), false);
  digests_.resize(static_cast<size_t>(set.count));
  if (!set.listed()) return;
  // Entries that name no volume hold a negative index and are skipped.
  for (int volume : set.entry_volume) {
    if (volume >= 0 && volume < set.count) listed_[static_cast<size_t>(volume)] = true;
  }
  if (set.whole_entry >= 0) whole_ = std::make_unique<AnyDigest>(set.list.kind);
}

VolumeDigests::~VolumeDigests() = default;

// Leaves the digest empty for a volume that was not listed, and does nothing when called again.
void VolumeDigests::EndVolume() {
  if (volume_) digests_[static_cast<size_t>(volume_index_)] = volume_->Finish();
  volume_.reset();
}

void VolumeDigests::Add(const SetBlock& block, size_t take) {
  // The joined file's digest takes the decoded bytes cut to take, while a volume's digest below
  // takes the stored bytes in full.
  if (whole_) whole_->Add(block.decoded(), take);
  if (block.piece != volume_index_) {
    EndVolume();
    volume_index_ = block.piece;
    if (block.piece >= 0 && block.piece < set_.count && listed_[static_cast<size_t>(block.piece)]) {
      volume_ = std::make_unique<AnyDigest>(set_.list.kind);
    }
  }
  if (volume_) volume_->Add(block.stored.data(), block.stored_n);
}

VolumesVerdict VolumeDigests::Finish() {
  EndVolume();
  VolumesVerdict verdict;
  verdict.listed = set_.listed();
  if (!verdict.listed) return verdict;
  verdict.list_path = set_.list.path;
  verdict.kind = set_.list.kind;
  for (size_t i = 0; i < set_.list.entries.size(); ++i) {
    // entry_volume runs parallel to the list's entries, so the same i serves both.
    const int volume = set_.entry_volume[i];
    if (volume < 0) continue;
    CheckedVolume checked;
    checked.path = set_.names.Piece(volume);
    const std::vector<uint8_t>& digest = digests_[static_cast<size_t>(volume)];
    // An empty digest means no block of that volume arrived, which counts as not intact.
    checked.intact = !digest.empty() && digest == set_.list.entries[i].digest;
    verdict.volumes.push_back(checked);
  }
  if (whole_) {
    verdict.whole_listed = true;
    const std::vector<uint8_t> digest = whole_->Finish();
    verdict.whole_intact =
        !digest.empty() && digest == set_.list.entries[static_cast<size_t>(set_.whole_entry)].digest;
  }
  return verdict;
}

}  // namespace kelvaros
