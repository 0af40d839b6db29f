// Icon images and executable resources as bytes.
#include "core/pe_icon.h"

#include "core/bytes.h"

namespace kelvaros {
namespace {

// Pulls the first image out of an ICO file held in memory, after checking the header and the
// entry's bounds. A usable file has at least 6 + 16 = 22 bytes.
constexpr size_t kIconDirLength = 6;
constexpr size_t kIconEntryLength = 16;

// Reads little-endian, so bytes 01 00 give 1; the caller ensures that at + 1 is inside the string.
uint16_t GetU16At(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) |
                               static_cast<uint8_t>(bytes[at + 1]) << 8);
}

}  // namespace

bool IconImageFromFile(const std::string& icon_file, std::string* image) {
  if (icon_file.size() < kIconDirLength + kIconEntryLength) return false;
  if (GetU16At(icon_file, 0) != 0 || GetU16At(icon_file, 2) != 1 || GetU16At(icon_file, 4) == 0) {
    return false;
  }
  const auto* entry = reinterpret_cast<const uint8_t*>(icon_file.data()) + kIconDirLength;
  uint64_t size = GetU32(entry + 8);
  uint64_t offset = GetU32(entry + 12);
  // The offset is tested first so that the subtraction cannot wrap. In a 1000-byte file, offset 22
  // allows a size up to 978.
  if (size == 0 || offset < kIconDirLength + kIconEntryLength || offset > icon_file.size() ||
      size > icon_file.size() - offset) {
    return false;
  }
  image->assign(icon_file, static_cast<size_t>(offset), static_cast<size_t>(size));
  return true;
}

bool ReplaceResource(std::string*, uint16_t, uint16_t, uint16_t, const std::string&) {
  return false;  // being written
}

}  // namespace kelvaros
