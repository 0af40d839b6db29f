// info --json: the set's description as one JSON object.
#include "cli/set_json.h"

#include <cstdio>

#include "cli/text_escape.h"
#include "core/set/naming.h"
#include "platform/platform.h"

namespace kelvaros::cli {
namespace {

// Builds the two JSON objects by appending to a string, one from a set's trailer and its recovery
// files, the other from a run of volumes and their checksum file. Recorded names go from the
// recorded code page to the native one, then through this helper to UTF-8 and a quoted literal, so
// no name reaches the output unescaped. After the first key, each piece of text brings its own
// leading comma, which lets keys be added at the end without touching the earlier ones. Absent
// values are written as null rather than left out, so the keys stay the same for every set.
std::string Name(const std::string& native) { return JsonString(platform::NativeToUtf8(native)); }

const char* Bool(bool value) { return value ? "true" : "false"; }


}  // namespace

std::string CipherName(uint8_t cipher) {
  switch (cipher) {
    case 0: return "blowfish";
    case 1: return "simple";
    case 2: return "sealed";
    // An unknown kind still gives a string: 7 becomes "7", which the JSON caller then quotes like
    // the names.
    default: return std::to_string(cipher);
  }
}

std::string SetDescriptionJson(const SetDescription& set) {
  const PieceTrailer& t = set.trailer;
  const std::string base = platform::RecordedToNative(t.base_file_name);
  const std::string output = platform::RecordedToNative(t.output_file_name);
  std::string joins_as = ContainedOutputName(output);
  char crc[16];
  // The quotes are part of the buffer, so null can take its place unquoted. Eight digits keep
  // leading zeros: 0x1a2b gives "00001a2b", 10 characters and the terminator in 16 bytes.
  std::snprintf(crc, sizeof crc, "\"%08x\"", static_cast<unsigned>(t.crc32));
  std::string out = "{";
  out += "\"base_name\": " + Name(base);
  out += ", \"output_name\": " + Name(output);
  out += ", \"joins_as\": " + (joins_as.empty() ? std::string("null") : Name(joins_as));
  out += ", \"size\": " + std::to_string(t.total_size);
  out += ", \"pieces\": " + std::to_string(t.piece_count);
  out += std::string(", \"encrypted\": ") + Bool(t.encrypted != 0);
  // The cipher field counts only when the encrypted flag is set; otherwise its value is ignored
  // and null is written.
  out += std::string(", \"cipher\": ") + (t.encrypted == 0 ? "null" : JsonString(CipherName(t.cipher)));
  out += std::string(", \"compressed\": ") + Bool(t.compressed != 0);
  out += std::string(", \"checksum\": ") + Bool(t.checksum != 0);
  out += std::string(", \"crc32\": ") + (t.checksum != 0 ? crc : "null");
  out += std::string(", \"self_joining\": ") + Bool(set.self_joining);
  out += ", \"recovery\": ";
  if (!set.recovery) {
    out += "null";
  } else {
    out += "{\"files\": [";
    for (size_t i = 0; i < set.recovery->names.size(); ++i) {
      out += (i == 0 ? "" : ", ") + Name(set.recovery->names[i]);
    }
    out += "], \"blocks\": " + std::to_string(set.recovery->blocks) + "}";
  }
  return out + "}\n";
}

std::string VolumeSetJson(const VolumeSet& set) {
  std::string out = "{\"other_tools\": true";
  out += ", \"joins_as\": " + Name(set.output_name);
  out += ", \"volumes\": [";
  for (int i = 0; i < set.count; ++i) {
    const std::string path = set.names.Piece(i);
    const uint64_t size = platform::FileSize(path);
    // One operand has to be a std::string here, as two char pointers cannot be added.
    out += (i == 0 ? "" : ", ") + std::string("{\"name\": ") + Name(FileNamePart(path)) +
           ", \"size\": " + (size > 0 ? std::to_string(size) : std::string("null")) + "}";
  }
  out += "], \"checksum_file\": ";
  // Without a checksum file the object is closed here, before set.list is read.
  if (!set.listed()) return out + "null}\n";
  out += "{\"name\": " + Name(FileNamePart(set.list.path)) +
         ", \"kind\": " + JsonString(DigestName(set.list.kind)) +
         ", \"lines\": " + std::to_string(set.list.entries.size()) + "}";
  return out + "}\n";
}

}  // namespace kelvaros::cli
