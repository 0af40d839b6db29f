// Icon images and executable resources as bytes: the image an icon file
// holds, and a PE32 or PE32+ executable's resource tree read whole, changed
// and written back, without the system's resource update functions.
//
// Every number taken from an input is checked against the bytes that hold
// it before it is used as an offset or a size; a damaged or hostile file
// gives false, never a read or write outside the strings.
#include "selfjoin/pe_icon.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <vector>

#include "transforms/bytes.h"

namespace kelvaros {
namespace {

// True when n bytes at `at` lie inside b.
bool Fits(const std::string& b, uint64_t at, uint64_t n) {
  return at <= b.size() && n <= b.size() - at;
}

uint64_t AlignUp(uint64_t v, uint64_t alignment) {
  return (v + alignment - 1) / alignment * alignment;
}

// ---------------------------------------------------------------------------
// Icon files: a 6-byte header (reserved 0, type 1, image count), 16-byte
// entries (width, height, colours, reserved, planes, bits, image size, image
// offset), then the images.

constexpr size_t kIconDirLength = 6;
constexpr size_t kIconEntryLength = 16;

// ---------------------------------------------------------------------------
// Executable headers. Offsets inside the optional header are the same for
// PE32 and PE32+ up to the checksum; the data directories follow the fields
// whose width differs.

constexpr uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
constexpr uint16_t kPe32Magic = 0x10B;
constexpr uint16_t kPe32PlusMagic = 0x20B;
constexpr size_t kCoffHeaderLength = 20;
constexpr size_t kSectionHeaderLength = 40;
constexpr size_t kOptSizeOfInitializedData = 8;
constexpr size_t kOptSectionAlignment = 32;
constexpr size_t kOptFileAlignment = 36;
constexpr size_t kOptSizeOfImage = 56;
constexpr size_t kOptSizeOfHeaders = 60;
constexpr size_t kOptCheckSum = 64;
constexpr uint32_t kResourceDirectory = 2;
constexpr uint32_t kSecurityDirectory = 4;  // a file offset, not an address
constexpr uint32_t kInitializedDataReadable = 0x40000040;
// File alignments are at most 64 KB and programs' section alignments no
// larger; the bound keeps the arithmetic below in range.
constexpr uint32_t kMaxAlignment = 1u << 20;
constexpr uint32_t kPageSize = 0x1000;

struct Section {
  uint64_t header;  // offset of the 40-byte section header
  uint32_t virtual_size;
  uint32_t virtual_address;
  uint32_t raw_size;
  uint32_t raw_pointer;
  // Bytes of the image the section spans (the loader takes the raw size
  // when the virtual size is 0).
  uint64_t Span() const { return virtual_size != 0 ? virtual_size : raw_size; }
  // Bytes the file holds and the loader maps at the section's address.
  uint64_t Mapped() const { return std::min<uint64_t>(raw_size, Span()); }
};

struct PeImage {
  uint64_t coff;      // offset of the file header, after the signature
  uint64_t optional;  // offset of the optional header
  uint64_t data_directories;
  uint32_t directory_count;  // usable entries of the data directory table
  uint64_t section_table;
  std::vector<Section> sections;
  uint32_t file_alignment;
  uint32_t section_alignment;
  uint32_t size_of_headers;
  uint64_t raw_end;  // end of the last section's bytes in the file
};

bool IsPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

bool ParsePe(const std::string& b, PeImage* pe) {
  if (!Fits(b, 0, 64) || GetU16(b, 0) != 0x5A4D) return false;  // "MZ"
  uint64_t signature = GetU32(b, 0x3C);
  if (!Fits(b, signature, 4 + kCoffHeaderLength) || GetU32(b, signature) != kPeSignature) return false;
  pe->coff = signature + 4;
  uint16_t section_count = GetU16(b, pe->coff + 2);
  uint16_t optional_size = GetU16(b, pe->coff + 16);
  pe->optional = pe->coff + kCoffHeaderLength;
  if (!Fits(b, pe->optional, optional_size) || optional_size < kOptCheckSum + 4) return false;
  uint16_t magic = GetU16(b, pe->optional);
  uint64_t count_field;
  if (magic == kPe32Magic) {
    count_field = 92;
  } else if (magic == kPe32PlusMagic) {
    count_field = 108;
  } else {
    return false;
  }
  if (optional_size < count_field + 4) return false;
  // The declared count may exceed what the optional header holds; only the
  // entries inside it exist.
  uint64_t room = (optional_size - count_field - 4) / 8;
  pe->directory_count =
      static_cast<uint32_t>(std::min<uint64_t>(GetU32(b, pe->optional + count_field), room));
  if (pe->directory_count <= kResourceDirectory) return false;
  pe->data_directories = pe->optional + count_field + 4;

  pe->section_alignment = GetU32(b, pe->optional + kOptSectionAlignment);
  pe->file_alignment = GetU32(b, pe->optional + kOptFileAlignment);
  pe->size_of_headers = GetU32(b, pe->optional + kOptSizeOfHeaders);
  if (!IsPowerOfTwo(pe->file_alignment) || !IsPowerOfTwo(pe->section_alignment) ||
      pe->file_alignment > pe->section_alignment || pe->section_alignment > kMaxAlignment) {
    return false;
  }

  pe->section_table = pe->optional + optional_size;
  if (section_count == 0 ||
      !Fits(b, pe->section_table, uint64_t{section_count} * kSectionHeaderLength)) {
    return false;
  }
  if (pe->section_table + uint64_t{section_count} * kSectionHeaderLength > pe->size_of_headers) {
    return false;
  }
  // As the loader wants them: sections in ascending address order without
  // overlap, after the headers; their bytes inside the file, at offsets
  // the file alignment divides.
  pe->sections.clear();
  pe->raw_end = pe->size_of_headers;
  uint64_t image_end = pe->size_of_headers;
  for (uint16_t i = 0; i < section_count; ++i) {
    uint64_t h = pe->section_table + uint64_t{i} * kSectionHeaderLength;
    Section s{h, GetU32(b, h + 8), GetU32(b, h + 12), GetU32(b, h + 16), GetU32(b, h + 20)};
    if (s.virtual_address < image_end) return false;
    image_end = AlignUp(uint64_t{s.virtual_address} + s.Span(), pe->section_alignment);
    if (s.raw_size != 0) {
      uint64_t end = uint64_t{s.raw_pointer} + s.raw_size;
      if (end > b.size() || s.raw_pointer % pe->file_alignment != 0) return false;
      pe->raw_end = std::max(pe->raw_end, end);
    }
    // Images aligned below a page are mapped as they lie in the file: each
    // section sits at its own file offset and the image ends with the file.
    // A span past the file's end would make a rewrite fill the gap up to
    // the next free address with zeros: gigabytes from a few bytes.
    if (pe->section_alignment < kPageSize &&
        ((s.raw_size != 0 && s.raw_pointer != s.virtual_address) ||
         image_end > AlignUp(b.size(), pe->section_alignment))) {
      return false;
    }
    pe->sections.push_back(s);
  }
  return pe->raw_end <= b.size();
}

// The section whose mapped bytes hold `size` bytes at `rva`, or null.
const Section* SectionHolding(const PeImage& pe, uint64_t rva, uint64_t size) {
  for (const Section& s : pe.sections) {
    if (rva < s.virtual_address) continue;
    uint64_t into = rva - s.virtual_address;
    if (into <= s.Mapped() && size <= s.Mapped() - into) return &s;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// The resource tree: three levels of directories (type, name, language)
// whose language entries point at data entries (address, size, code page).
// Names are numbers or counted UTF-16 strings.

constexpr uint32_t kHighBit = 0x80000000u;
constexpr size_t kDirectoryHeaderLength = 16;
constexpr size_t kDirectoryEntryLength = 8;
constexpr size_t kDataEntryLength = 16;
constexpr int kLeafLevel = 3;

struct ResourceEntry;

struct ResourceDirectory {
  // Characteristics, time stamp and version, kept as they were read.
  std::string head = std::string(12, '\0');
  std::vector<ResourceEntry> entries;
};

struct ResourceEntry {
  bool named = false;
  std::string name;  // UTF-16LE code units of a named entry, without the count
  uint16_t id = 0;
  ResourceDirectory directory;  // levels 1 and 2
  uint32_t code_page = 0;       // level 3
  std::string data;             // level 3
};

class TreeReader {
 public:
  // `area` holds the tree from its first byte to the end of the section's
  // mapped bytes; the tree's own offsets count from its start.
  TreeReader(const std::string& exe, const PeImage& pe, uint64_t area_offset, uint64_t area_size)
      : exe_(exe),
        pe_(pe),
        area_offset_(area_offset),
        area_size_(area_size),
        // Each entry of a well-formed tree has bytes of its own, and its
        // data lies in the file without overlap. Entries or data shared
        // between branches (a loop, a bomb of repeated offsets) run out of
        // these budgets instead of running without end.
        entries_left_(area_size / kDirectoryEntryLength),
        bytes_left_(exe.size()) {}

  bool Read(uint64_t offset, int level, ResourceDirectory* dir) {
    if (!InArea(offset, kDirectoryHeaderLength)) return false;
    uint64_t at = area_offset_ + offset;
    dir->head = exe_.substr(at, 12);
    uint64_t named = GetU16(exe_, at + 12);
    uint64_t count = named + GetU16(exe_, at + 14);
    if (count > entries_left_ ||
        !InArea(offset + kDirectoryHeaderLength, count * kDirectoryEntryLength)) {
      return false;
    }
    entries_left_ -= count;
    dir->entries.resize(count);
    for (uint64_t i = 0; i < count; ++i) {
      uint64_t e = at + kDirectoryHeaderLength + i * kDirectoryEntryLength;
      uint32_t name = GetU32(exe_, e);
      uint32_t target = GetU32(exe_, e + 4);
      ResourceEntry& entry = dir->entries[i];
      entry.named = i < named;
      if (entry.named != ((name & kHighBit) != 0)) return false;
      if (entry.named) {
        if (!ReadName(name & ~kHighBit, &entry.name)) return false;
      } else {
        if (name > 0xFFFF) return false;
        entry.id = static_cast<uint16_t>(name);
      }
      bool is_directory = (target & kHighBit) != 0;
      if (is_directory != (level < kLeafLevel)) return false;
      if (is_directory) {
        if (!Read(target & ~kHighBit, level + 1, &entry.directory)) return false;
      } else if (!ReadData(target, &entry)) {
        return false;
      }
    }
    return !HasDuplicates(*dir);
  }

 private:
  // Two entries of one name: the loader's search finds one of them only,
  // and a rewrite could not tell which one to keep.
  static bool HasDuplicates(const ResourceDirectory& dir) {
    std::vector<const std::string*> names;
    std::vector<uint16_t> ids;
    for (const ResourceEntry& e : dir.entries) {
      if (e.named) {
        names.push_back(&e.name);
      } else {
        ids.push_back(e.id);
      }
    }
    auto less = [](const std::string* a, const std::string* b) { return *a < *b; };
    auto same = [](const std::string* a, const std::string* b) { return *a == *b; };
    std::sort(names.begin(), names.end(), less);
    std::sort(ids.begin(), ids.end());
    return std::adjacent_find(names.begin(), names.end(), same) != names.end() ||
           std::adjacent_find(ids.begin(), ids.end()) != ids.end();
  }

  bool InArea(uint64_t offset, uint64_t size) const {
    return offset <= area_size_ && size <= area_size_ - offset;
  }

  bool Spend(uint64_t bytes) {
    if (bytes > bytes_left_) return false;
    bytes_left_ -= bytes;
    return true;
  }

  bool ReadName(uint64_t offset, std::string* name) {
    if (!InArea(offset, 2)) return false;
    uint64_t length = uint64_t{GetU16(exe_, area_offset_ + offset)} * 2;
    if (!InArea(offset + 2, length) || !Spend(length)) return false;
    *name = exe_.substr(area_offset_ + offset + 2, length);
    return true;
  }

  bool ReadData(uint64_t offset, ResourceEntry* entry) {
    if (!InArea(offset, kDataEntryLength)) return false;
    uint64_t at = area_offset_ + offset;
    uint32_t rva = GetU32(exe_, at);
    uint32_t size = GetU32(exe_, at + 4);
    entry->code_page = GetU32(exe_, at + 8);
    const Section* s = SectionHolding(pe_, rva, size);
    if (s == nullptr || !Spend(size)) return false;
    entry->data = exe_.substr(uint64_t{s->raw_pointer} + (rva - s->virtual_address), size);
    return true;
  }

  const std::string& exe_;
  const PeImage& pe_;
  uint64_t area_offset_;
  uint64_t area_size_;
  uint64_t entries_left_;
  uint64_t bytes_left_;
};

// The entry with numeric `id` in dir, added when missing.
ResourceEntry* FindOrAdd(ResourceDirectory* dir, uint16_t id) {
  for (ResourceEntry& e : dir->entries) {
    if (!e.named && e.id == id) return &e;
  }
  dir->entries.emplace_back();
  dir->entries.back().id = id;
  return &dir->entries.back();
}

// Named entries first, in the order they came (the loader's search already
// accepted it, and no name is ever added here), then numbers ascending.
void SortEntries(ResourceDirectory* dir) {
  std::stable_sort(dir->entries.begin(), dir->entries.end(),
                   [](const ResourceEntry& a, const ResourceEntry& b) {
                     if (a.named != b.named) return a.named;
                     return !a.named && a.id < b.id;
                   });
}

// Writes the tree as it will lie at `rva`: every directory (level by
// level), then the data entries, the names and the data, each data block
// 8-byte aligned. Empty when it would not fit the 31-bit offsets.
std::string SerializeTree(ResourceDirectory* root, uint32_t rva) {
  struct Placed {
    ResourceDirectory* dir;
    int level;
    uint64_t offset;
  };
  std::vector<Placed> dirs{{root, 1, 0}};
  uint64_t size = 0;
  for (size_t i = 0; i < dirs.size(); ++i) {
    SortEntries(dirs[i].dir);
    dirs[i].offset = size;
    size += kDirectoryHeaderLength + dirs[i].dir->entries.size() * kDirectoryEntryLength;
    if (dirs[i].level < kLeafLevel) {
      for (ResourceEntry& e : dirs[i].dir->entries)
        dirs.push_back({&e.directory, dirs[i].level + 1, 0});
    }
  }
  std::map<const ResourceEntry*, uint64_t> data_entry_at;
  for (const Placed& p : dirs) {
    if (p.level != kLeafLevel) continue;
    for (const ResourceEntry& e : p.dir->entries) {
      data_entry_at[&e] = size;
      size += kDataEntryLength;
    }
  }
  std::map<const ResourceEntry*, uint64_t> name_at;
  for (const Placed& p : dirs) {
    for (const ResourceEntry& e : p.dir->entries) {
      if (!e.named) continue;
      name_at[&e] = size;
      size += 2 + e.name.size();
    }
  }
  std::map<const ResourceEntry*, uint64_t> data_at;
  for (const Placed& p : dirs) {
    if (p.level != kLeafLevel) continue;
    for (const ResourceEntry& e : p.dir->entries) {
      size = AlignUp(size, 8);
      data_at[&e] = size;
      size += e.data.size();
    }
  }
  size = AlignUp(size, 8);
  if (size >= kHighBit || uint64_t{rva} + size > 0xFFFFFFFFu) return std::string();

  std::string out(size, '\0');
  std::map<const ResourceDirectory*, uint64_t> dir_at;
  for (const Placed& p : dirs) dir_at[p.dir] = p.offset;
  for (const Placed& p : dirs) {
    const ResourceDirectory& d = *p.dir;
    out.replace(p.offset, 12, d.head);
    uint16_t named = static_cast<uint16_t>(std::count_if(
        d.entries.begin(), d.entries.end(), [](const ResourceEntry& e) { return e.named; }));
    PutU16(&out, p.offset + 12, named);
    PutU16(&out, p.offset + 14, static_cast<uint16_t>(d.entries.size() - named));
    uint64_t at = p.offset + kDirectoryHeaderLength;
    for (const ResourceEntry& e : d.entries) {
      if (e.named) {
        PutU32(&out, at, static_cast<uint32_t>(name_at[&e]) | kHighBit);
        PutU16(&out, name_at[&e], static_cast<uint16_t>(e.name.size() / 2));
        out.replace(name_at[&e] + 2, e.name.size(), e.name);
      } else {
        PutU32(&out, at, e.id);
      }
      if (p.level < kLeafLevel) {
        PutU32(&out, at + 4, static_cast<uint32_t>(dir_at[&e.directory]) | kHighBit);
      } else {
        uint64_t entry = data_entry_at[&e];
        PutU32(&out, at + 4, static_cast<uint32_t>(entry));
        PutU32(&out, entry, static_cast<uint32_t>(rva + data_at[&e]));
        PutU32(&out, entry + 4, static_cast<uint32_t>(e.data.size()));
        PutU32(&out, entry + 8, e.code_page);
        out.replace(data_at[&e], e.data.size(), e.data);
      }
      at += kDirectoryEntryLength;
    }
  }
  return out;
}

// The checksum the loader verifies for drivers and some system files: a
// 16-bit ones'-complement style sum of the file, skipping the field itself,
// plus the file's length.
uint32_t PeChecksum(const std::string& b, uint64_t field) {
  uint64_t sum = 0;
  for (uint64_t i = 0; i < b.size(); i += 2) {
    if (i == field || i == field + 2) continue;
    uint32_t word = static_cast<uint8_t>(b[i]);
    if (i + 1 < b.size()) word |= static_cast<uint32_t>(static_cast<uint8_t>(b[i + 1])) << 8;
    sum += word;
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint32_t>(sum + b.size());
}

}  // namespace

bool IconImageFromFile(const std::string& icon_file, std::string* image) {
  if (icon_file.size() < kIconDirLength + kIconEntryLength) return false;
  uint64_t count = GetU16(icon_file, 4);
  if (GetU16(icon_file, 0) != 0 || GetU16(icon_file, 2) != 1 || count == 0) return false;
  uint64_t directory_end = kIconDirLength + count * kIconEntryLength;
  uint64_t size = GetU32(icon_file, kIconDirLength + 8);
  uint64_t offset = GetU32(icon_file, kIconDirLength + 12);
  // The image lies after the whole directory and inside the file.
  if (directory_end > icon_file.size() || size == 0 || offset < directory_end ||
      !Fits(icon_file, offset, size)) {
    return false;
  }
  // A file with one image is that image to its end, as its entry (at 22
  // in every such file) says; with more, the first image's own bytes.
  if (count == 1) size = icon_file.size() - offset;
  image->assign(icon_file, static_cast<size_t>(offset), static_cast<size_t>(size));
  return true;
}

bool ReplaceResource(std::string* exe, uint16_t type, uint16_t id, uint16_t language,
                     const std::string& data) {
  const std::string& in = *exe;
  PeImage pe;
  // Bytes after the last section (a signature, a symbol table, appended
  // data) would be lost or left pointing at the wrong place.
  if (!ParsePe(in, &pe) || pe.raw_end != in.size()) return false;

  uint64_t dir_entry = pe.data_directories + uint64_t{kResourceDirectory} * 8;
  uint32_t tree_rva = GetU32(in, dir_entry);
  ResourceDirectory root;
  const Section* holder = nullptr;
  if (tree_rva != 0) {
    holder = SectionHolding(pe, tree_rva, kDirectoryHeaderLength);
    if (holder == nullptr) return false;
    uint64_t into = tree_rva - holder->virtual_address;
    TreeReader reader(in, pe, holder->raw_pointer + into, holder->Mapped() - into);
    if (!reader.Read(0, 1, &root)) return false;
  }

  ResourceEntry* names = FindOrAdd(&root, type);
  ResourceEntry* languages = FindOrAdd(&names->directory, id);
  FindOrAdd(&languages->directory, language)->data = data;

  // The tree is written in place when it starts the last section, whose
  // bytes end the file, and that section holds nothing another directory
  // points at; otherwise it goes into a new section after all the others.
  bool in_place = holder == &pe.sections.back() && holder->virtual_address == tree_rva &&
                  uint64_t{holder->raw_pointer} + holder->raw_size == in.size();
  for (const Section& s : pe.sections) {
    if (!in_place) break;
    // Another section's bytes after the holder's start in the file.
    if (&s != holder && s.raw_size != 0 &&
        uint64_t{s.raw_pointer} + s.raw_size > holder->raw_pointer) {
      in_place = false;
    }
  }
  for (uint32_t i = 0; in_place && i < pe.directory_count; ++i) {
    if (i == kResourceDirectory || i == kSecurityDirectory) continue;
    uint64_t rva = GetU32(in, pe.data_directories + uint64_t{i} * 8);
    uint64_t size = GetU32(in, pe.data_directories + uint64_t{i} * 8 + 4);
    if (size != 0 && rva < uint64_t{holder->virtual_address} + holder->Span() &&
        rva + size > holder->virtual_address) {
      in_place = false;
    }
  }

  std::string out;
  uint64_t header;
  uint32_t rva;
  uint64_t raw_pointer;
  uint64_t old_raw_size = 0;
  if (in_place) {
    header = holder->header;
    rva = holder->virtual_address;
    raw_pointer = holder->raw_pointer;
    old_raw_size = holder->raw_size;
  } else {
    // Room for one more section header inside the headers, before any
    // section's bytes; the room must be unused (zero).
    header = pe.section_table + pe.sections.size() * kSectionHeaderLength;
    uint64_t room_end = pe.size_of_headers;
    for (const Section& s : pe.sections) {
      if (s.raw_size != 0) room_end = std::min<uint64_t>(room_end, s.raw_pointer);
    }
    if (pe.sections.size() >= 0xFFFF || header + kSectionHeaderLength > room_end ||
        in.compare(header, kSectionHeaderLength, std::string(kSectionHeaderLength, '\0')) != 0) {
      return false;
    }
    const Section& last = pe.sections.back();
    uint64_t next = AlignUp(uint64_t{last.virtual_address} + last.Span(), pe.section_alignment);
    raw_pointer = AlignUp(in.size(), pe.file_alignment);
    // Images aligned below a page are mapped as they lie in the file: each
    // section's address is its file offset.
    if (pe.section_alignment < kPageSize) next = raw_pointer = std::max(next, raw_pointer);
    if (next > 0xFFFFFFFFu) return false;
    rva = static_cast<uint32_t>(next);
  }
  std::string tree = SerializeTree(&root, rva);
  if (tree.empty()) return false;
  uint64_t raw_size = AlignUp(tree.size(), pe.file_alignment);
  // The tree's section is the last in the image either way.
  uint64_t new_image_end = AlignUp(uint64_t{rva} + tree.size(), pe.section_alignment);
  if (raw_pointer + raw_size > 0xFFFFFFFFu || new_image_end > 0xFFFFFFFFu) return false;

  out.reserve(raw_pointer + raw_size);
  out.assign(in, 0, std::min<uint64_t>(in.size(), raw_pointer));
  out.resize(raw_pointer, '\0');
  out += tree;
  out.resize(raw_pointer + raw_size, '\0');

  if (!in_place) {
    out.replace(header, 8, std::string(".rsrc\0\0\0", 8));
    PutU32(&out, header + 36, kInitializedDataReadable);
    PutU16(&out, pe.coff + 2, static_cast<uint16_t>(pe.sections.size() + 1));
  }
  PutU32(&out, header + 8, static_cast<uint32_t>(tree.size()));
  PutU32(&out, header + 12, rva);
  PutU32(&out, header + 16, static_cast<uint32_t>(raw_size));
  PutU32(&out, header + 20, static_cast<uint32_t>(raw_pointer));
  PutU32(&out, dir_entry, rva);
  PutU32(&out, dir_entry + 4, static_cast<uint32_t>(tree.size()));
  PutU32(&out, pe.optional + kOptSizeOfImage, static_cast<uint32_t>(new_image_end));
  uint64_t initialized = GetU32(in, pe.optional + kOptSizeOfInitializedData);
  initialized = initialized + raw_size >= old_raw_size ? initialized + raw_size - old_raw_size : 0;
  PutU32(&out, pe.optional + kOptSizeOfInitializedData,
        static_cast<uint32_t>(std::min<uint64_t>(initialized, 0xFFFFFFFFu)));
  // A checksum of 0 means none; one that was set is made right again.
  if (GetU32(in, pe.optional + kOptCheckSum) != 0) {
    PutU32(&out, pe.optional + kOptCheckSum, PeChecksum(out, pe.optional + kOptCheckSum));
  }
  exe->swap(out);
  return true;
}

}  // namespace kelvaros
