// PAR 2.0 packets: their layout, the making of each kind the writer emits,
// and the reading of the packets of one recovery set from any number of
// PAR 2.0 files, however damaged.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "recovery/gf16.h"
#include "transforms/md5.h"

namespace kelvaros::recovery {

inline constexpr size_t kHeaderLength = 64;
inline constexpr size_t kHashedFrom = 32;  // the packet MD5 starts at the set id
inline constexpr size_t k16kLength = 16384;

// Packet types (16 bytes each).
extern const char kTypeMain[16];
extern const char kTypeFileDescription[16];
extern const char kTypeSliceChecksums[16];
extern const char kTypeRecoverySlice[16];
extern const char kTypeCreator[16];

struct SliceChecksum {
  Md5Value md5{};
  uint32_t crc32 = 0;
};

// One input file as the set describes it.
struct FileDescription {
  Md5Value id{};
  Md5Value md5{};
  Md5Value md5_16k{};
  uint64_t length = 0;
  std::string name;  // as recorded, without padding
  std::vector<SliceChecksum> slices;
  bool described = false;  // a File Description packet was read
  bool checksums = false;  // an Input File Slice Checksum packet was read
};

// The file ID: MD5 of the 16 KiB hash, the length and the name.
Md5Value FileId(const Md5Value& md5_16k, uint64_t length, const std::string& name);

// A whole packet's bytes: header (magic, length, packet MD5, set id, type)
// and the body, which is padded with zeros to a multiple of 4.
std::string MakePacket(const Md5Value& set_id, const char type[16], const std::string& body);

// Bodies of the packets the writer makes. file_ids in the main packet must
// be sorted already.
std::string MainBody(uint64_t slice_size, const std::vector<Md5Value>& file_ids);
std::string FileDescriptionBody(const FileDescription& file);
std::string SliceChecksumBody(const FileDescription& file);
std::string CreatorBody(const std::string& creator);
// Header and exponent of a recovery slice packet whose data (slice_size
// bytes) follow; `packet_md5` is the packet's MD5 (over set id, type,
// exponent and data), which the caller works out as the data are made.
std::string RecoverySliceHeader(const Md5Value& set_id, uint32_t exponent, uint64_t slice_size,
                                const Md5Value& packet_md5);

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
