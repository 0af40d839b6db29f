// Other tools' checksum files, parsed line by line.
#include "core/set/checksum_list.h"

#include <cctype>

#include "core/set/naming.h"
#include "platform/platform.h"

namespace kelvaros {
namespace {

// Larger than any checksum file of a set: a line per volume.
constexpr size_t kLargestList = 16u << 20;

// Gives -1 for anything but a hex digit, so that 0 stays a valid value and ReadHex can tell
// failure by the sign.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Takes two digits a byte, the high one first: "1f" becomes 1 * 16 + 15 = 31. What follows the
// digits is the caller's to check. A bad digit leaves `digest` partly filled, so its content
// counts only when the result is true.
bool ReadHex(const std::string& text, size_t at, size_t bytes, std::vector<uint8_t>* digest) {
  if (text.size() < at + 2 * bytes) return false;
  digest->assign(bytes, 0);
  for (size_t i = 0; i < bytes; ++i) {
    const int high = HexValue(text[at + 2 * i]);
    const int low = HexValue(text[at + 2 * i + 1]);
    if (high < 0 || low < 0) return false;
    (*digest)[i] = static_cast<uint8_t>(high * 16 + low);
  }
  return true;
}

// ParseChecksumText splits at line feeds alone, so a CRLF file leaves a carriage return on each
// line. Kept, it would become part of a name in ParseSumLine and be taken for the last CRC digit
// in ParseSfvLine.
std::string WithoutCarriageReturn(const std::string& line) {
  return !line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line;
}

// An empty line counts as blank too, which is what lets both parsers read line[0] right after this
// test.
bool Blank(const std::string& line) {
  for (char c : line) {
    if (c != ' ' && c != '\t') return false;
  }
  return true;
}

std::string Lower(std::string text) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which the bytes of a UTF-8 name can be.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

ChecksumLineRead ParseSumLine(const std::string& raw, size_t digest_bytes, ChecksumEntry* entry) {
  const std::string line = WithoutCarriageReturn(raw);
  if (Blank(line)) return ChecksumLineRead::kSkip;
  // The leading backslash shifts the digest by one and turns on unescaping; without it a backslash
  // in the name is an ordinary character.
  const bool escaped = line[0] == '\\';
  size_t at = escaped ? 1 : 0;
  if (!ReadHex(line, at, digest_bytes, &entry->digest)) return ChecksumLineRead::kBad;
  // With MD5's 16 bytes `at` is now 32, or 33 on an escaped line. Two marker characters and at
  // least one character of a name must follow.
  at += 2 * digest_bytes;
  // "  NAME" (text) or " *NAME" (binary).
  if (line.size() < at + 3 || line[at] != ' ' || (line[at + 1] != ' ' && line[at + 1] != '*')) {
    return ChecksumLineRead::kBad;
  }
  at += 2;
  entry->name.clear();
  for (; at < line.size(); ++at) {
    char c = line[at];
    if (escaped && c == '\\') {
      if (++at == line.size()) return ChecksumLineRead::kBad;
      switch (line[at]) {
        case '\\': c = '\\'; break;
        case 'n': c = '\n'; break;
        case 'r': c = '\r'; break;
        default: return ChecksumLineRead::kBad;
      }
    }
    entry->name += c;
  }
  return ChecksumLineRead::kEntry;
}

ChecksumLineRead ParseSfvLine(const std::string& raw, ChecksumEntry* entry) {
  const std::string line = WithoutCarriageReturn(raw);
  if (Blank(line) || line[0] == ';') return ChecksumLineRead::kSkip;
  size_t end = line.find_last_not_of(" \t");
  // The shortest entry is a one-character name, one blank and eight digits. In "a.bin 0A1B2C3D"
  // `end` is 13, so the CRC starts at 6, the blank is at 5 and the name ends at 4. Measuring from
  // the end lets names contain blanks.
  if (end + 1 < 8 + 2) return ChecksumLineRead::kBad;
  const size_t crc_at = end + 1 - 8;
  if (line[crc_at - 1] != ' ' && line[crc_at - 1] != '\t') return ChecksumLineRead::kBad;
  if (!ReadHex(line, crc_at, 4, &entry->digest)) return ChecksumLineRead::kBad;
  const size_t name_end = line.find_last_not_of(" \t", crc_at - 1);
  if (name_end == std::string::npos) return ChecksumLineRead::kBad;
  entry->name = line.substr(0, name_end + 1);
  return ChecksumLineRead::kEntry;
}

bool ChecksumKindOf(const std::string& file_name, DigestKind* kind) {
  const size_t dot = file_name.rfind('.');
  // A name that is only an extension, such as ".md5", is refused as well.
  if (dot == std::string::npos || dot == 0) return false;
  const std::string extension = Lower(file_name.substr(dot + 1));
  if (extension == "sfv") *kind = DigestKind::kCrc32;
  else if (extension == "md5") *kind = DigestKind::kMd5;
  else if (extension == "sha1") *kind = DigestKind::kSha1;
  else if (extension == "sha256") *kind = DigestKind::kSha256;
  else if (extension == "sha512") *kind = DigestKind::kSha512;
  else return false;
  return true;
}

bool ParseChecksumText(const std::string& text, DigestKind kind, std::vector<ChecksumEntry>* entries) {
  entries->clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // The last line may lack a line feed; `start` then passes the end of the text and the loop
    // stops.
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    ChecksumEntry entry;
    const ChecksumLineRead read = kind == DigestKind::kCrc32
                                      ? ParseSfvLine(line, &entry)
                                      : ParseSumLine(line, DigestBytes(kind), &entry);
    // One bad line rejects the whole text, though entries read before it stay in `entries`;
    // callers must go by the result.
    if (read == ChecksumLineRead::kBad) return false;
    if (read == ChecksumLineRead::kEntry) entries->push_back(std::move(entry));
  }
  return !entries->empty();
}

bool ReadChecksumList(const std::string& path, ChecksumList* list) {
  list->path = path;
  list->entries.clear();
  if (!ChecksumKindOf(FileNamePart(path), &list->kind)) return false;
  std::string text;
  if (!platform::ReadSmallFile(path, kLargestList, &text)) return false;
  return ParseChecksumText(text, list->kind, &list->entries);
}

}  // namespace kelvaros
