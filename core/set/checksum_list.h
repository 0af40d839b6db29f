// Checksum files other tools write beside a set of volumes, read: cksfv's
// .sfv (CRC-32) and the md5sum / sha1sum / sha256sum / sha512sum format
// (.md5, .sha1, .sha256, .sha512), with text and binary markers, escaped
// names, CRLF line ends and .sfv comments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "transforms/digest.h"

namespace kelvaros {

struct ChecksumEntry {
  std::string name;             // as the file records it (UTF-8 on the disk's own terms)
  std::vector<uint8_t> digest;  // DigestBytes(kind) bytes
};

struct ChecksumList {
  std::string path;
  DigestKind kind = DigestKind::kSha256;
  std::vector<ChecksumEntry> entries;
};

enum class ChecksumLineRead {
  kEntry,  // a name and its digest
  kSkip,   // a blank line, or an .sfv comment (";")
  kBad,    // not a line of the format
};

// One line (without its line feed; a carriage return at its end is
// dropped) in the format of md5sum and its kin: "HEX  NAME" (text) or
// "HEX *NAME" (binary), or the same behind a "\" whose names escape "\\",
// "\n" and "\r"; `digest_bytes` says how many hex digits make the digest.
ChecksumLineRead ParseSumLine(const std::string& line, size_t digest_bytes, ChecksumEntry* entry);

// One line of an .sfv file: "NAME CRC" (the CRC-32 in eight hex digits
// after the last run of blanks), comments from ";".
ChecksumLineRead ParseSfvLine(const std::string& line, ChecksumEntry* entry);

// The kind a checksum file's name gives by its extension (".sfv", ".md5",
// ".sha1", ".sha256", ".sha512", in any case); false for another name.
bool ChecksumKindOf(const std::string& file_name, DigestKind* kind);

// A whole file's text parsed: false when a line is not of its format or no
// line names anything.
bool ParseChecksumText(const std::string& text, DigestKind kind, std::vector<ChecksumEntry>* entries);

// Reads the checksum file at `path` (its kind by its name); false when it
// cannot be read, is larger than any such file, or does not parse.
bool ReadChecksumList(const std::string& path, ChecksumList* list);

}  // namespace kelvaros
