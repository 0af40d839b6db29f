// The preset table. Each piece fits its medium with the piece's trailer
// (at the start of a first piece) and padding; a self-joining set takes the
// joiner program off its first piece, so its executable fits too.
#include "core/set/presets.h"

namespace kelvaros {

const std::vector<Preset>& Presets() {
  static const std::vector<Preset> presets = {
      // A 1.44 MB floppy: 2880 sectors of 512 bytes, 1,474,560 bytes; FAT12
      // leaves 2847 clusters of 512 bytes, 1,457,664, for files.
      {"floppy", "1.44 MB 软盘", 1350, true, 1457664},
      // A ZIP 100 disk: 196,608 sectors of 512 bytes, 100,663,296 bytes (96
      // MiB); 95 MiB leave room for its FAT16 (512 KiB counted).
      {"zip100", "100 MB ZIP", 95, false, 100663296 - 524288},
      // A ZIP 250 disk: 489,532 sectors of 512 bytes, 250,640,384 bytes (239
      // MiB); 238 MiB leave room for its FAT16 (512 KiB counted).
      {"zip250", "250 MB ZIP", 238, false, 250640384 - 524288},
      // A 650 MB CD-R: 333,000 sectors of 2048 bytes, 681,984,000 bytes;
      // 648 MiB leave about 2 MiB for its ISO 9660 file system.
      {"cd650", "650 MB CD-R", 648, false, 681984000 - 1048576},
      // A 700 MB CD-R: 360,000 sectors of 2048 bytes, 737,280,000 bytes.
      {"cd700", "700 MB CD-R", 699, false, 737280000 - 1048576},
      // "4.7 GB": the smaller single-layer DVD, DVD+R, holds 2,295,104
      // sectors of 2048 bytes, 4,700,372,992 bytes, and the name promises
      // 4,700,000,000; 4470 MiB leave 12 MiB for the disc's file system.
      {"dvd", "4.7 GB DVD", 4470, false, 4700000000ull - 12 * 1048576ull},
      // FAT32 holds files of at most 4 GiB - 1 byte (its size field is 32
      // bits): 4,294,967,295 bytes, whose whole KiB less one are 4194303K;
      // the trailer and padding fit in the KiB left.
      {"fat32", nullptr, 4194303, true, 4294967295ull},
      // A single-layer DVD-R holds 2,298,496 sectors of 2048 bytes:
      // 4,707,319,808 bytes; 12 MiB kept for its file system, as on the
      // 4.7 GB DVD.
      {"dvd-r", nullptr, 4470, false, 4707319808ull - 12 * 1048576ull},
      // A single-layer BD-R holds 12,219,392 clusters of 2048 bytes:
      // 25,025,314,816 bytes, 23866 MiB; 64 MiB of it kept for the file
      // system.
      {"bd25", nullptr, 23800, false, 25025314816ull - 64 * 1048576ull},
      // GitHub release assets must each be under 2 GiB: 2047 MiB stays under.
      {"github", nullptr, 2047, false, 2147483647ull},
      // Telegram accepts uploads of up to 2 GB (2,000,000,000 bytes, 1907
      // MiB): 1900 MiB leaves room for the piece trailer.
      {"telegram", nullptr, 1900, false, 2000000000ull},
      // A 25 MB attachment limit (common to large mail services) counts the
      // Base64-encoded message: 4/3 of the data, a line end every 76
      // characters and 64 KiB of headers, so 18,203,694 bytes of data fit:
      // 17 MiB.
      {"email", nullptr, 17, false, 25000000ull * 3 / 4 * 76 / 78 - 65536},
  };
  return presets;
}

const Preset* FindPreset(const std::string& name) {
  for (const Preset& preset : Presets()) {
    if (name == preset.name) return &preset;
  }
  return nullptr;
}

std::string PresetNames() {
  std::string names;
  for (const Preset& preset : Presets()) {
    if (!names.empty()) names += ", ";
    names += preset.name;
  }
  return names;
}

}  // namespace kelvaros
