// PAR 2.0 packets made: the header and the body of each kind the writer
// emits.
#include "recovery/packets.h"

#include <cstring>

#include "transforms/bytes.h"

namespace kelvaros::recovery {

// Builds packets as byte strings in memory. The body functions lay out the fields of one kind, and
// MakePacket pads such a body, takes the MD5 and puts the header in front. A recovery slice goes
// another way: its header and exponent are built here, its data written by the caller.
const char kTypeMain[16] = {'P', 'A', 'R', ' ', '2', '.', '0', '\0', 'M', 'a', 'i', 'n', 0, 0, 0, 0};
const char kTypeFileDescription[16] = {'P', 'A', 'R', ' ', '2', '.', '0', '\0',
                                       'F', 'i', 'l', 'e', 'D', 'e', 's', 'c'};
const char kTypeSliceChecksums[16] = {'P', 'A', 'R', ' ', '2', '.', '0', '\0', 'I', 'F', 'S', 'C', 0, 0, 0, 0};
const char kTypeRecoverySlice[16] = {'P', 'A', 'R', ' ', '2', '.', '0', '\0',
                                     'R', 'e', 'c', 'v', 'S', 'l', 'i', 'c'};
const char kTypeCreator[16] = {'P', 'A', 'R', ' ', '2', '.', '0', '\0', 'C', 'r', 'e', 'a', 't', 'o', 'r', 0};
namespace {

void PutHash(std::string* out, const Md5Value& hash) {
  out->append(reinterpret_cast<const char*>(hash.data()), hash.size());
}

void PadToFour(std::string* text) {
  while (text->size() % 4 != 0) text->push_back('\0');
}

// The fields take 8 + 8 + 16 + 16 + 16 = 64 bytes, which must stay equal to kHeaderLength, since
// callers add that constant to get `length`.
std::string HeaderBytes(uint64_t length, const Md5Value& packet_md5, const Md5Value& set_id,
                        const char type[16]) {
  std::string header(kPacketMagic, sizeof kPacketMagic);
  AppendU64(&header, length);
  PutHash(&header, packet_md5);
  PutHash(&header, set_id);
  header.append(type, 16);
  return header;
}

}  // namespace

// The name is hashed unpadded, though MakePacket may pad it in the description packet.
Md5Value FileId(const Md5Value& md5_16k, uint64_t length, const std::string& name) {
  std::string bytes;
  PutHash(&bytes, md5_16k);
  AppendU64(&bytes, length);
  bytes += name;
  return Md5Digest::DigestOfText(bytes);
}

std::string MakePacket(const Md5Value& set_id, const char type[16], const std::string& body_in) {
  std::string body = body_in;
  // Padding comes before the digest and the length, so both cover the zeros: a 5-byte body becomes
  // 8, the packet 72.
  PadToFour(&body);
  Md5Digest digest;
  digest.Absorb(set_id.data(), set_id.size());
  digest.Absorb(type, 16);
  digest.Absorb(body.data(), body.size());
  Md5Value packet_md5;
  digest.Finish(packet_md5.data());
  return HeaderBytes(kHeaderLength + body.size(), packet_md5, set_id, type) + body;
}

// Takes 12 bytes plus 16 per ID, a multiple of 4, so padding never makes the packet's body differ
// from the one hashed for the set id.
std::string MainBody(uint64_t slice_size, const std::vector<Md5Value>& file_ids) {
  std::string body;
  AppendU64(&body, slice_size);
  AppendU32(&body, static_cast<uint32_t>(file_ids.size()));
  for (const Md5Value& id : file_ids) PutHash(&body, id);
  return body;
}

std::string FileDescriptionBody(const FileDescription& file) {
  std::string body;
  PutHash(&body, file.id);
  PutHash(&body, file.md5);
  PutHash(&body, file.md5_16k);
  AppendU64(&body, file.length);
  body += file.name;
  return body;
}

// The size depends on the slice count alone (three slices give 16 + 3 * 20 = 76 bytes), so it can
// be measured before the checksums are known.
std::string SliceChecksumBody(const FileDescription& file) {
  std::string body;
  PutHash(&body, file.id);
  for (const SliceChecksum& slice : file.slices) {
    PutHash(&body, slice.md5);
    AppendU32(&body, static_cast<uint32_t>(slice.crc32));
  }
  return body;
}

std::string CreatorBody(const std::string& creator) { return creator; }

std::string RecoverySliceHeader(const Md5Value& set_id, uint32_t exponent, uint64_t slice_size,
                                const Md5Value& packet_md5) {
  // The length counts data not yet appended: for 1000-byte slices it says 1068, while 68 bytes are
  // returned.
  std::string header = HeaderBytes(kHeaderLength + 4 + slice_size, packet_md5, set_id,
                                   kTypeRecoverySlice);
  AppendU32(&header, static_cast<uint32_t>(exponent));
  return header;
}

}  // namespace kelvaros::recovery
