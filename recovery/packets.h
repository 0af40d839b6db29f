// PAR 2.0 packets: their layout and the making of each kind the writer
// emits (the reading is recovery/packet_reader.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "recovery/gf16.h"
#include "transforms/md5.h"

namespace kelvaros::recovery {

inline constexpr char kPacketMagic[8] = {'P', 'A', 'R', '2', '\0', 'P', 'K', 'T'};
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

}  // namespace kelvaros::recovery
