// Reading the packets of one recovery set from any number of PAR 2.0
// files, however damaged.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "recovery/packets.h"

namespace kelvaros::recovery {

// Where one recovery slice's data lie in a PAR 2.0 file.
struct RecoverySliceLocation {
  uint32_t exponent = 0;
  std::string path;
  uint64_t offset = 0;  // of the data, behind the exponent
};

// One recovery set read from PAR 2.0 files.
struct RecoverySet {
  Md5Value set_id{};
  uint64_t slice_size = 0;
  std::vector<Md5Value> file_ids;  // the recovery set, in the main packet's order
  std::map<Md5Value, FileDescription> files;
  std::vector<RecoverySliceLocation> recovery;  // one per exponent, ascending
  std::string creator;
  // What was skipped and why, one line each, for the user.
  std::vector<std::string> notes;

  // Slices of a file of this length.
  uint64_t SliceCount(uint64_t length) const;
  // Input slices of the whole set (files without a description count 0).
  uint64_t SourceSliceCount() const;
};

enum class LoadResult {
  kLoaded,
  kNoMainPacket,      // no intact main packet in any file
  kIncomplete,        // a file of the set has no description or checksums
  kUnusable,          // absurd values (slice size, counts, names)
};

// What reading the files cost, in bytes: bounded by a small multiple of
// their sizes whatever they hold (each byte is scanned once; a claimed
// length past a file's end is refused before anything is hashed; the
// bodies of damaged packets a file may cost to hash are limited).
struct LoadCost {
  uint64_t read = 0;
  uint64_t hashed = 0;
};

// Reads every packet of every file in `paths`. The set is the one of the
// first intact main packet found (files in the given order); packets of
// other sets, damaged packets, truncated files and absurd values are
// skipped, each with a note. A set that describes one name twice, or whose
// slices are longer than its largest file, is refused (kUnusable).
// check_slice_data false trusts recovery slice packets by their headers
// (no MD5 over their data): enough to count them, quickly.
LoadResult LoadRecoverySet(const std::vector<std::string>& paths, RecoverySet* set,
                           bool check_slice_data = true, LoadCost* cost = nullptr);

}  // namespace kelvaros::recovery
