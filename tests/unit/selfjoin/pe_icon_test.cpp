// Icon images taken from icon files, and executables whose resource trees
// are rewritten: small PE32 and PE32+ images are built here, rewritten, and
// read back by a reader of their own (independent of the one under test)
// that also checks the headers the way the loader does.
#include "selfjoin/pe_icon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../core/test_support.h"

namespace kelvaros {
namespace {

using test::Random;

// The reader's reads and writes stay inside the string: at() throws
// before a byte past its end is touched.
uint16_t Get16(const std::string& b, size_t at) {
  // Checking the field's last byte covers its first as well, so one at() is enough. The value is
  // thrown away; the call is there for the std::out_of_range it raises when the field runs over
  // the end.
  b.at(at + 1);
  return GetU16(b, at);
}

uint32_t Get32(const std::string& b, size_t at) {
  b.at(at + 3);
  return GetU32(b, at);
}

// A write cannot lengthen the string: callers that need more room resize or append first, as
// TreeWriter and BuildExe do before they patch a field.
void Set16(std::string* b, size_t at, uint16_t v) {
  b->at(at + 1);
  PutU16(b, at, v);
}

void Set32(std::string* b, size_t at, uint32_t v) {
  b->at(at + 3);
  PutU32(b, at, v);
}

// Goes through Set16 so that the byte order of built pieces and of patched fields comes from one
// place.
std::string Le16(uint16_t v) {
  std::string s(2, '\0');
  Set16(&s, 0, v);
  return s;
}

std::string Le32(uint32_t v) {
  std::string s(4, '\0');
  Set32(&s, 0, v);
  return s;
}

// Rounds v up to a multiple of a, which must not be 0 but need not be a power of two.
// Align(0x1234, 0x200) is 0x1400, a v that is a multiple already stays as it is, and 0 stays 0.
size_t Align(size_t v, size_t a) { return (v + a - 1) / a * a; }

// ---------------------------------------------------------------------------
// Icon files

std::string IconHeader(uint16_t reserved, uint16_t type, uint16_t count) {
  return Le16(reserved) + Le16(type) + Le16(count);
}

// A 32-pixel, 32-bit entry for an image of `size` bytes at `offset`.
std::string IconEntry(uint32_t size, uint32_t offset) {
  // The length 8 is needed because the literal holds zero bytes; without it the string would end
  // after the two 0x20 bytes. With the two 32-bit fields an entry is 16 bytes: size at 8, offset
  // at 12.
  return std::string("\x20\x20\x00\x00\x01\x00\x20\x00", 8) + Le32(size) + Le32(offset);
}

// A one-image file has 6 bytes of header and one 16-byte entry, so the image starts at 22 and the
// file is 22 + 744 = 766 bytes long.
TEST(IconImage, OneImageIsTheFileFromByte22ToItsEnd) {
  std::string image = Random(744, 1);
  std::string file = IconHeader(0, 1, 1) + IconEntry(744, 22) + image;
  ASSERT_EQ(file.size(), 766u);
  std::string got;
  ASSERT_TRUE(IconImageFromFile(file, &got));
  EXPECT_EQ(got, image);
}

// The entry declares 700 bytes but 744 follow it, so a result cut at the declared size would come
// out 44 bytes short.
TEST(IconImage, OneImageTakesTheBytesPastItsDeclaredSizeToo) {
  // The image runs to the file's end whatever its entry says, as long as
  // the entry itself lies inside the file.
  std::string file = IconHeader(0, 1, 1) + IconEntry(700, 22) + Random(744, 2);
  std::string got;
  ASSERT_TRUE(IconImageFromFile(file, &got));
  EXPECT_EQ(got, file.substr(22));
}

TEST(IconImage, SeveralImagesGiveTheFirstImageOnly) {
  std::string first = Random(300, 3);
  std::string second = Random(500, 4);
  std::string third = Random(40, 5);
  // Three entries end at 6 + 48 = 54, so the images start at 54, 354 and 854. The declared size
  // matters here, unlike in a one-image file: the first image must stop at 354 although the file
  // goes on.
  uint32_t at = 6 + 3 * 16;
  std::string file = IconHeader(0, 1, 3) + IconEntry(300, at) + IconEntry(500, at + 300) +
                     IconEntry(40, at + 800) + first + second + third;
  std::string got;
  ASSERT_TRUE(IconImageFromFile(file, &got));
  EXPECT_EQ(got, first);

  // The first entry may name any image, not only the one after the table.
  Set32(&file, 6 + 12, at + 300);
  // The table starts at byte 6, so 6 + 8 is the first entry's size and 6 + 12 its offset. Both
  // must change together, or the image would be read from 354 with the first image's 300 bytes.
  Set32(&file, 6 + 8, 500);
  ASSERT_TRUE(IconImageFromFile(file, &got));
  EXPECT_EQ(got, second);
}

// The limits are tried from both sides of one byte. With a 100-byte body the file has 122 bytes,
// so an image of 100 at 23, of 1 at 122 or of 101 at 22 each ends at 123, one too far.
TEST(IconImage, RefusesWhatIsNoIconFile) {
  std::string body = Random(100, 6);
  struct Case {
    const char* what;
    std::string file;
  };
  // Two cases aim at sums that wrap in 32 bits: 0xFFFFFFF0 + 100 gives 84 and 0xFFFFFFFF + 22
  // gives 21, both of which look as if they lay inside the file. In the last case two entries end
  // at 38, so an image at 22 would be the second entry itself.
  const Case cases[] = {
      {"empty", ""},
      {"21 bytes", (IconHeader(0, 1, 1) + IconEntry(0, 22)).substr(0, 21)},
      {"header and entry only", IconHeader(0, 1, 1) + IconEntry(1, 22)},
      {"reserved not 0", IconHeader(1, 1, 1) + IconEntry(100, 22) + body},
      {"a cursor file", IconHeader(0, 2, 1) + IconEntry(100, 22) + body},
      {"no image", IconHeader(0, 1, 0) + IconEntry(100, 22) + body},
      {"image of 0 bytes", IconHeader(0, 1, 1) + IconEntry(0, 22) + body},
      {"image inside the header", IconHeader(0, 1, 1) + IconEntry(100, 6) + body},
      {"image past the end", IconHeader(0, 1, 1) + IconEntry(100, 23) + body},
      {"image starting at the end", IconHeader(0, 1, 1) + IconEntry(1, 122) + body},
      {"image far past the end", IconHeader(0, 1, 1) + IconEntry(100, 0xFFFFFFF0) + body},
      {"size beyond the file", IconHeader(0, 1, 1) + IconEntry(0xFFFFFFFF, 22) + body},
      {"size just over the file", IconHeader(0, 1, 1) + IconEntry(101, 22) + body},
      {"table longer than the file", IconHeader(0, 1, 0xFFFF) + IconEntry(100, 22) + body},
      {"image inside a longer table",
       IconHeader(0, 1, 2) + IconEntry(16, 22) + IconEntry(84, 38) + body},
  };
  for (const Case& c : cases) {
    // The output starts with a known text so that a refusal which had already written to it shows
    // up.
    std::string got = "untouched";
    EXPECT_FALSE(IconImageFromFile(c.file, &got)) << c.what;
    EXPECT_EQ(got, "untouched") << c.what;
  }
}

// ---------------------------------------------------------------------------
// Resource trees as the tests see them: a leaf per (type, name, language),
// each name written "#<number>" or as the name itself (ASCII here).

using Path = std::array<std::string, 3>;

// The code page is part of the comparison, so a rewrite that keeps a resource's bytes but loses
// its code page makes the trees differ.
struct Leaf {
  std::string data;
  uint32_t code_page = 0;
  bool operator==(const Leaf& o) const { return data == o.data && code_page == o.code_page; }
};

using Tree = std::map<Path, Leaf>;

std::string Id(uint32_t n) { return "#" + std::to_string(n); }

// The first character alone tells numbers from names, so a test tree must not use a name that
// itself begins with '#'.
bool IsId(const std::string& key) { return !key.empty() && key[0] == '#'; }

// The order the loader's binary search needs: names first, then numbers
// ascending.
bool KeyBefore(const std::string& a, const std::string& b) {
  // Exactly one of the two is a number here, and a comes first when it is the name. This is the
  // opposite of plain string order, where '#' sorts before the letters.
  if (IsId(a) != IsId(b)) return !IsId(a);
  if (!IsId(a)) return a < b;
  // Numbers compare by value: as strings "#14" would come before "#3", which is not the order a
  // search by number needs.
  return std::stoul(a.substr(1)) < std::stoul(b.substr(1));
}

// Adding a zero byte after each character is right for ASCII only, which is all the test trees
// use.
std::string Utf16(const std::string& ascii) {
  std::string s;
  for (char c : ascii) s += std::string(1, c) + '\0';
  return s;
}

// Where the writer put things, for tests that damage them.
struct TreeMap {
  // All offsets count from the start of the tree, not of the file; add Exe::tree_offset to patch
  // the file. The order is that of the writing, so directories[1][0] belongs to the first type in
  // loader order and data_entries[0] to the first leaf reached.
  std::vector<size_t> directories[3];  // offsets by level (0 = root)
  std::vector<size_t> names;           // offsets of counted names
  std::vector<size_t> data_entries;
};

// Writes a tree as it lies at `rva`, depth first: each directory is followed
// by its names, then by its children; each data entry by its data, 4-byte
// aligned. A layout unlike the one the code under test writes.
class TreeWriter {
 public:
  // Keeps a reference to the tree, which must therefore outlive the writer. The rva is needed
  // because data entries hold image addresses, while directories and names are found by offsets
  // inside the tree.
  TreeWriter(const Tree& tree, uint32_t rva) : tree_(tree), rva_(rva) {}

  // The text is started afresh on each call but the map is only appended to, so it must be given
  // empty for its indices to mean anything.
  std::string Write(TreeMap* map) {
    map_ = map;
    out_.clear();
    Directory(0, {});
    return out_;
  }

 private:
  // Writes one directory and, by recursion, all below it. The prefix holds the keys chosen on the
  // way down: none at level 0 (types), the type at level 1 (names), type and name at level 2
  // (languages).
  void Directory(int level, const std::vector<std::string>& prefix) {
    std::vector<std::string> keys;
    for (const auto& [path, leaf] : tree_) {
      // The comparison covers as many keys as the prefix has, so at the root, with an empty
      // prefix, each path passes.
      if (!std::equal(prefix.begin(), prefix.end(), path.begin())) continue;
      if (std::find(keys.begin(), keys.end(), path[level]) == keys.end())
        keys.push_back(path[level]);
    }
    // The map's string order would put "#10" before "#3" and numbers before names, so the keys are
    // sorted again into loader order. The two counts in the header depend on this: they say that
    // the first `named` entries are names.
    std::sort(keys.begin(), keys.end(), KeyBefore);
    size_t at = out_.size();
    map_->directories[level].push_back(at);
    size_t named = std::count_if(keys.begin(), keys.end(), [](const auto& k) { return !IsId(k); });
    // The directory header takes 16 bytes, with the number of names at 12 and the number of
    // numbers at 14. Entries of 8 bytes follow from 16 on.
    out_ += Le32(0) + Le32(0x5EED0000u + level) + Le16(4) + Le16(0);
    out_ += Le16(static_cast<uint16_t>(named)) + Le16(static_cast<uint16_t>(keys.size() - named));
    // The entries are reserved as zeros first because they point at names and children whose
    // places are known only once those are written. Each entry's two words are patched afterwards.
    out_.append(keys.size() * 8, '\0');
    for (size_t i = 0; i < keys.size(); ++i) {
      size_t entry = at + 16 + i * 8;
      if (IsId(keys[i])) {
        Set32(&out_, entry, static_cast<uint32_t>(std::stoul(keys[i].substr(1))));
      } else {
        // The high bit says that the word is the offset of a counted name and not a number. The
        // count in front of the name is in characters, so "AVI" stores 3 and then 6 bytes.
        Set32(&out_, entry, static_cast<uint32_t>(out_.size()) | 0x80000000u);
        map_->names.push_back(out_.size());
        out_ += Le16(static_cast<uint16_t>(keys[i].size())) + Utf16(keys[i]);
        // Padding after the name keeps the next name, directory or data entry at a multiple of 4.
        out_.resize(Align(out_.size(), 4), '\0');
      }
    }
    for (size_t i = 0; i < keys.size(); ++i) {
      size_t entry = at + 16 + i * 8;
      std::vector<std::string> path = prefix;
      path.push_back(keys[i]);
      if (level < 2) {
        // The child will start at the present end of the text, so the pointer must be set right
        // before the recursive call, with nothing appended in between. The high bit marks the
        // target as a directory.
        Set32(&out_, entry + 4, static_cast<uint32_t>(out_.size()) | 0x80000000u);
        Directory(level + 1, path);
      } else {
        const Leaf& leaf = tree_.at({path[0], path[1], path[2]});
        // Without the high bit the target is a data entry, which is what ends the tree at the
        // third level.
        Set32(&out_, entry + 4, static_cast<uint32_t>(out_.size()));
        map_->data_entries.push_back(out_.size());
        // The data lies right behind its 16-byte entry. An entry at offset 0x100 of a tree at
        // address 0x4000 has its data at offset 0x110, and the entry stores the address 0x4110.
        size_t data = out_.size() + 16;
        out_ += Le32(rva_ + static_cast<uint32_t>(data)) +
                Le32(static_cast<uint32_t>(leaf.data.size())) + Le32(leaf.code_page) + Le32(0);
        out_ += leaf.data;
        // The entry states the length before padding. The padding keeps the following entries and
        // data 4-byte aligned, as TreeReader demands; the tree's own address is a multiple of 4
        // because sections are aligned to at least 0x200 here.
        out_.resize(Align(out_.size(), 4), '\0');
      }
    }
  }

  const Tree& tree_;
  uint32_t rva_;
  TreeMap* map_ = nullptr;
  std::string out_;
};

// ---------------------------------------------------------------------------
// Executables

constexpr uint32_t kFileAlignment = 0x200;
constexpr uint32_t kSectionAlignment = 0x1000;
// In these flags 0x40 marks initialized data, and BuildExe counts just the sections that carry it
// into SizeOfInitializedData. Code carries 0x20 instead and is left out.
constexpr uint32_t kCode = 0x60000020;
constexpr uint32_t kData = 0xC0000040;
constexpr uint32_t kReadOnlyData = 0x40000040;

// At most one section of a spec should be marked as the resource section, since Exe has room for
// one tree's place. Its bytes need not be filled in: BuildExe replaces them.
struct SectionSpec {
  std::string name;
  std::string bytes;  // for the resource section: filled with the tree
  uint32_t characteristics;
  bool resources = false;
  bool relocations = false;   // the relocation directory points here
  // A size larger than the bytes makes the section longer in the image than in the file. 0 stands
  // for the bytes' own size.
  uint32_t virtual_size = 0;  // when not the bytes' size
};

// The headers must fit: with the defaults and three sections the PE32+ table ends at 0x80 + 24 +
// 240 + 3 * 40 = 0x200, leaving 0x200 bytes below size_of_headers for further section headers.
struct ExeSpec {
  bool plus = true;
  std::vector<SectionSpec> sections;
  Tree tree;
  uint32_t pe_offset = 0x80;
  uint32_t size_of_headers = 0x400;
  // Below a page, sections lie in the image as in the file.
  uint32_t section_alignment = kSectionAlignment;
  bool checksum = false;
  std::string after_table;  // bytes right after the section table
  std::string overlay;      // bytes after the last section
};

// Keeps the built bytes together with the file offsets the tests patch. Without a resource section
// tree_offset and tree_rva stay 0, and the damage test uses that 0 to tell that there is no tree.
struct Exe {
  std::string bytes;
  size_t coff = 0;
  size_t optional = 0;
  size_t table = 0;
  size_t tree_offset = 0;  // file offset of the resource tree
  uint32_t tree_rva = 0;
  TreeMap map;
};

// Offsets in the optional header the checks below use.
constexpr size_t kSizeOfInitializedData = 8;
// These offsets are the same in PE32 and PE32+; the two formats part only further on, which is why
// DirectoriesAt needs to know the format and these do not.
constexpr size_t kSizeOfImage = 56;
constexpr size_t kSizeOfHeaders = 60;
constexpr size_t kCheckSum = 64;

// PE32+ is 16 bytes longer up to here because four stack and heap sizes take 8 bytes each instead
// of 4. The 4 bytes in front of this offset hold the number of directories.
size_t DirectoriesAt(bool plus) { return plus ? 112 : 96; }

// The PE checksum: the file summed as 16-bit little-endian words with carries folded back in, plus
// the file's length. It is computed apart from the code under test so that the two can be
// compared.
uint32_t Checksum(const std::string& b, size_t field) {
  uint32_t sum = 0;
  for (size_t i = 0; i < b.size(); i += 2) {
    // The checksum's own two words are left out, so the result is the same before and after it is
    // stored. The words are taken at even offsets, so the field must be at an even offset too.
    if (i == field || i == field + 2) continue;
    uint32_t word = static_cast<uint8_t>(b[i]);
    // In a file of odd length the last byte counts as a word whose high byte is 0.
    if (i + 1 < b.size()) word += static_cast<uint32_t>(static_cast<uint8_t>(b[i + 1])) << 8;
    sum += word;
    // Folding after each word keeps the sum within 16 bits: at worst 0xFFFF + 0xFFFF = 0x1FFFE,
    // which folds to 0xFFFF.
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  return ((sum & 0xFFFF) + (sum >> 16)) + static_cast<uint32_t>(b.size());
}

// Works in two passes. The first gives each section its address and writes the tree, whose data
// entries need that address; the second writes headers and section bytes, when sizes and addresses
// are all known.
Exe BuildExe(const ExeSpec& spec) {
  Exe exe;
  // A copy, because the resource section's bytes are filled in here and the caller's spec is
  // compared with the result later.
  std::vector<SectionSpec> sections = spec.sections;
  std::vector<uint32_t> rvas;
  const uint32_t alignment = spec.section_alignment;
  const bool low = alignment < 0x1000;
  // Below a page an address must equal the file offset, so the first section starts right where
  // the headers end; otherwise it starts at the first multiple of the alignment.
  uint32_t rva = low ? spec.size_of_headers : alignment;
  for (SectionSpec& s : sections) {
    rvas.push_back(rva);
    if (s.resources) {
      exe.tree_rva = rva;
      s.bytes = TreeWriter(spec.tree, rva).Write(&exe.map);
    }
    // Counting at least one byte gives even an empty section an address of its own. With page
    // alignment a .text of 0x1234 bytes at 0x1000 spans 0x2000, so the next section is at 0x3000.
    size_t span = s.virtual_size != 0 ? s.virtual_size : std::max<size_t>(s.bytes.size(), 1);
    rva += static_cast<uint32_t>(Align(span, alignment));
  }
  uint32_t image_size = rva;

  std::string& b = exe.bytes;
  b.assign(spec.size_of_headers, '\0');
  b[0] = 'M';
  b[1] = 'Z';
  Set32(&b, 0x3C, spec.pe_offset);
  b.replace(spec.pe_offset, 4, std::string("PE\0\0", 4));
  exe.coff = spec.pe_offset + 4;
  // 16 directories of 8 bytes take 128 bytes, and 112 + 128 = 240 while 96 + 128 = 224.
  uint16_t optional_size = spec.plus ? 240 : 224;
  Set16(&b, exe.coff, spec.plus ? 0x8664 : 0x14C);
  Set16(&b, exe.coff + 2, static_cast<uint16_t>(sections.size()));
  Set16(&b, exe.coff + 16, optional_size);
  Set16(&b, exe.coff + 18, spec.plus ? 0x22 : 0x102);
  exe.optional = exe.coff + 20;
  size_t o = exe.optional;
  Set16(&b, o, spec.plus ? 0x20B : 0x10B);
  Set32(&b, o + 16, kSectionAlignment);  // entry point: the first section
  Set32(&b, o + 32, alignment);
  // The PE format wants both alignments equal when the section alignment is below a page.
  Set32(&b, o + 36, low ? alignment : kFileAlignment);
  Set16(&b, o + 40, 4);
  Set16(&b, o + 48, 4);
  Set32(&b, o + kSizeOfImage, image_size);
  Set32(&b, o + kSizeOfHeaders, spec.size_of_headers);
  Set16(&b, o + 68, 2);  // window program
  size_t directories = o + DirectoriesAt(spec.plus);
  Set32(&b, directories - 4, 16);
  exe.table = o + optional_size;
  // Overwrites as many bytes as the text has, so the headers keep their size and the sections
  // their places, as long as the text fits below size_of_headers.
  b.replace(exe.table + sections.size() * 40, spec.after_table.size(), spec.after_table);

  uint32_t initialized = 0;
  for (size_t i = 0; i < sections.size(); ++i) {
    const SectionSpec& s = sections[i];
    size_t h = exe.table + i * 40;
    // The headers and each section are padded to the file alignment, so the present end of the
    // file is an aligned place for the next section.
    size_t raw = b.size();
    if (low) {
      // Grows the file up to the section's address so that offset and address agree, even after a
      // section that took more room in the image than in the file.
      b.resize(rvas[i], '\0');
      raw = rvas[i];
    }
    b.replace(h, std::min<size_t>(8, s.name.size()), s.name);
    // The virtual size is the length before padding, while the raw size is rounded up. For the
    // resource section it is therefore the same number as the directory's size.
    Set32(&b, h + 8, static_cast<uint32_t>(s.virtual_size != 0 ? s.virtual_size : s.bytes.size()));
    Set32(&b, h + 12, rvas[i]);
    Set32(&b, h + 16, static_cast<uint32_t>(Align(s.bytes.size(), kFileAlignment)));
    Set32(&b, h + 20, static_cast<uint32_t>(raw));
    Set32(&b, h + 36, s.characteristics);
    // Initialized data is counted by its size in the file: a .data of 0x300 bytes adds 0x400.
    if (s.characteristics & 0x40)
      initialized += static_cast<uint32_t>(Align(s.bytes.size(), kFileAlignment));
    b += s.bytes;
    b.resize(Align(b.size(), kFileAlignment), '\0');
    if (s.resources) {
      exe.tree_offset = raw;
      // Directory 2 is the resource directory, at byte 16 of the directories with its size at byte
      // 20; these are the + 16 and + 20 the tests use. Directory 5, at byte 40, is the relocation
      // directory.
      Set32(&b, directories + 2 * 8, rvas[i]);
      Set32(&b, directories + 2 * 8 + 4, static_cast<uint32_t>(s.bytes.size()));
    }
    if (s.relocations) {
      Set32(&b, directories + 5 * 8, rvas[i]);
      Set32(&b, directories + 5 * 8 + 4, static_cast<uint32_t>(s.bytes.size()));
    }
  }
  Set32(&b, o + kSizeOfInitializedData, initialized);
  b += spec.overlay;
  // This has to be the last step, because the checksum covers the headers, the sections and the
  // overlay.
  if (spec.checksum) Set32(&b, o + kCheckSum, Checksum(b, o + kCheckSum));
  return exe;
}

// A tree with what an executable usually carries and the unusual: named
// types and names, several languages, data of odd lengths, code pages.
Tree SampleTree() {
  // The root gets six entries: the names AVI and BINARYFILE, then the numbers 3, 10, 14 and 24.
  // Tests that patch the root's counts or its first entries, or that add types before, between and
  // after these, rely on it.
  Tree t;
  // This is the leaf most rewrites replace. Its code page is not 0, so a rewrite that resets the
  // code page is noticed.
  t[{Id(3), Id(1), Id(1033)}] = {Random(744, 11), 1252};
  t[{Id(3), Id(2), Id(1033)}] = {Random(296, 12), 0};
  t[{Id(14), Id(128), Id(1033)}] = {Random(34, 13), 0};
  t[{Id(24), Id(1), Id(0)}] = {"<assembly/>", 0};
  t[{Id(10), Id(141), Id(1033)}] = {Random(5, 14), 0};
  t[{Id(10), Id(141), Id(2052)}] = {Random(1, 15), 936};
  t[{Id(10), "CONFIG", Id(0)}] = {Random(17, 16), 0};
  t[{Id(10), "ABOUT", Id(1033)}] = {"", 0};
  t[{"BINARYFILE", Id(141), Id(2052)}] = {Random(3000, 17), 0};
  t[{"BINARYFILE", "EXTRA", Id(1033)}] = {Random(9, 18), 0};
  t[{"AVI", Id(7), Id(1033)}] = {Random(2, 19), 0};
  return t;
}

enum class Layout {
  kResourcesLast,    // .text .data .rsrc: the tree is rewritten in place
  kResourcesInside,  // .text .rsrc .reloc: the tree goes to a new section
  kNoResources,      // .text .data: a tree is made in a new section
};

const char* LayoutName(Layout l) {
  switch (l) {
    case Layout::kResourcesLast:
      return "ResourcesLast";
    case Layout::kResourcesInside:
      return "ResourcesInside";
    case Layout::kNoResources:
      return "NoResources";
  }
  return "";
}

ExeSpec SampleSpec(Layout layout, bool plus) {
  ExeSpec spec;
  spec.plus = plus;
  spec.tree = SampleTree();
  spec.sections.push_back({".text", Random(0x1234, 21), kCode});
  switch (layout) {
    case Layout::kResourcesLast:
      spec.sections.push_back({".data", Random(0x300, 22), kData});
      spec.sections.push_back({".rsrc", "", kReadOnlyData, true});
      break;
    case Layout::kResourcesInside:
      spec.sections.push_back({".rsrc", "", kReadOnlyData, true});
      spec.sections.push_back({".reloc", Random(0x78, 23), kReadOnlyData, false, true});
      break;
    case Layout::kNoResources:
      spec.sections.push_back({".data", Random(0x300, 22), kData});
      // With no resource section the built file holds no tree, so the spec's tree is emptied to
      // stay the right expectation.
      spec.tree.clear();
      break;
  }
  return spec;
}

// ---------------------------------------------------------------------------
// The reader the results are checked with.

struct SectionView {
  // The order follows the section header, where these fields lie at 8, 12, 16 and 20; ReadHeaders
  // fills the struct in that order.
  uint32_t virtual_size, rva, raw_size, raw_pointer;
  uint32_t Span() const { return virtual_size != 0 ? virtual_size : raw_size; }
};

struct Headers {
  size_t optional = 0;
  bool plus = false;
  size_t directories = 0;
  uint32_t directory_count = 0;
  std::vector<SectionView> sections;
};

::testing::AssertionResult ReadHeaders(const std::string& b, Headers* h) {
  // 64 bytes are the least that hold the PE header's offset, a 4-byte field at 0x3C.
  if (b.size() < 64 || b.substr(0, 2) != "MZ") return ::testing::AssertionFailure() << "no MZ";
  size_t pe = Get32(b, 0x3C);
  // The signature takes 4 bytes and the COFF header 20, so the optional header starts at pe + 24.
  if (pe + 24 > b.size() || b.substr(pe, 4) != std::string("PE\0\0", 4)) {
    return ::testing::AssertionFailure() << "no PE signature";
  }
  size_t count = Get16(b, pe + 6);
  size_t optional_size = Get16(b, pe + 20);
  h->optional = pe + 24;
  if (h->optional + optional_size > b.size())
    return ::testing::AssertionFailure() << "optional header cut";
  h->plus = Get16(b, h->optional) == 0x20B;
  h->directories = h->optional + DirectoriesAt(h->plus);
  // A count larger than the optional header holds counts what it holds.
  h->directory_count =
      std::min<uint32_t>(Get32(b, h->directories - 4),
                         static_cast<uint32_t>(optional_size < DirectoriesAt(h->plus)
                                                   ? 0
                                                   : (optional_size - DirectoriesAt(h->plus)) / 8));
  // The resource directory is number 2, so at least three must be present before Read looks at it.
  if (h->directory_count < 3) {
    return ::testing::AssertionFailure() << "data directories";
  }
  uint32_t file_alignment = Get32(b, h->optional + 36);
  uint32_t section_alignment = Get32(b, h->optional + 32);
  size_t table = h->optional + optional_size;
  size_t headers = Get32(b, h->optional + kSizeOfHeaders);
  if (table + count * 40 > headers || headers > b.size()) {
    return ::testing::AssertionFailure() << "section table outside the headers";
  }
  // Two running ends: the next address a section may take, and the furthest file byte a section
  // uses. Both start at the end of the headers.
  size_t image_end = headers;
  size_t file_end = headers;
  h->sections.clear();
  for (size_t i = 0; i < count; ++i) {
    size_t at = table + i * 40;
    SectionView s{Get32(b, at + 8), Get32(b, at + 12), Get32(b, at + 16), Get32(b, at + 20)};
    // One comparison catches both overlap and wrong order, because image_end is already rounded up
    // past the section before.
    if (s.rva < image_end) return ::testing::AssertionFailure() << "section " << i << " overlaps";
    image_end = Align(size_t{s.rva} + s.Span(), section_alignment);
    // A section without file bytes may hold anything in its file pointer, so the pointer is
    // neither checked nor counted.
    if (s.raw_size != 0) {
      if (s.raw_pointer % file_alignment != 0) {
        return ::testing::AssertionFailure() << "section " << i << " unaligned in the file";
      }
      file_end = std::max(file_end, size_t{s.raw_pointer} + s.raw_size);
    }
    h->sections.push_back(s);
  }
  // The file must end exactly with its furthest section, so this refuses both a cut file and bytes
  // left over behind the sections.
  if (file_end != b.size()) {
    return ::testing::AssertionFailure()
           << "sections end at " << file_end << ", the file at " << b.size();
  }
  if (Get32(b, h->optional + kSizeOfImage) != image_end) {
    return ::testing::AssertionFailure() << "SizeOfImage " << Get32(b, h->optional + kSizeOfImage)
                                         << " for an image ending at " << image_end;
  }
  uint32_t checksum = Get32(b, h->optional + kCheckSum);
  // A stored 0 means that the file has no checksum, so it passes; anything else must be right.
  if (checksum != 0 && checksum != Checksum(b, h->optional + kCheckSum)) {
    return ::testing::AssertionFailure() << "wrong checksum";
  }
  return ::testing::AssertionSuccess();
}

// File offset of `size` bytes at `rva` inside one section's file bytes.
bool Locate(const Headers& h, uint32_t rva, uint32_t size, size_t* offset) {
  for (const SectionView& s : h.sections) {
    // Counts just the bytes that are both in the file and in the image: raw padding beyond the
    // virtual size does not count, nor does image space beyond the raw size.
    uint32_t mapped = std::min(s.raw_size, s.Span());
    // The sums are made in 64 bits, so an address such as 0xFFFFFFF0 plus a size cannot wrap round
    // into a section. A range that runs from one section into the next is not found.
    if (rva >= s.rva && uint64_t{rva} + size <= uint64_t{s.rva} + mapped) {
      *offset = s.raw_pointer + (rva - s.rva);
      return true;
    }
  }
  return false;
}

// Reads the whole resource tree, checking that nothing lies outside the
// file, that entries come in the loader's order (names optionally), that
// data is 4-byte aligned and that no directory or data entry is used twice.
class TreeReader {
 public:
  // With name_order false, names may come in any order among themselves; numbers must still ascend
  // and names must still come before them. The bytes and headers are held by reference.
  TreeReader(const std::string& b, const Headers& h, bool name_order)
      : b_(b), h_(h), name_order_(name_order) {}

  ::testing::AssertionResult Read(Tree* tree) {
    uint32_t rva = Get32(b_, h_.directories + 16);
    // An address of 0 means that there are no resources: the read succeeds and adds nothing to the
    // tree.
    if (rva == 0) return ::testing::AssertionSuccess();
    size_t base;
    if (!Locate(h_, rva, 16, &base))
      return ::testing::AssertionFailure() << "tree outside the sections";
    base_ = base;
    return Directory(0, 0, {}, tree);
  }

 private:
  ::testing::AssertionResult Directory(size_t offset, int level, std::vector<std::string> prefix,
                                       Tree* tree) {
    size_t at = base_ + offset;
    // An offset that was seen before is an error, which ends loops and shared branches.
    // Directories and data entries go into the same set, so one offset cannot serve as both
    // either.
    if (at + 16 > b_.size() || !seen_.insert(offset).second) {
      return ::testing::AssertionFailure() << "directory at " << offset;
    }
    size_t named = Get16(b_, at + 12);
    size_t count = named + Get16(b_, at + 14);
    if (at + 16 + count * 8 > b_.size()) return ::testing::AssertionFailure() << "entries cut";
    std::string previous;
    for (size_t i = 0; i < count; ++i) {
      uint32_t name = Get32(b_, at + 16 + i * 8);
      uint32_t target = Get32(b_, at + 20 + i * 8);
      std::string key;
      if (name & 0x80000000u) {
        size_t n = base_ + (name & 0x7FFFFFFF);
        if (n + 2 > b_.size() || n + 2 + 2 * size_t{Get16(b_, n)} > b_.size()) {
          return ::testing::AssertionFailure() << "name outside";
        }
        // The stored count is in 16-bit units. Each unit is cut to a char, enough for the ASCII
        // names of the test trees.
        for (size_t c = 0; c < Get16(b_, n); ++c)
          key += static_cast<char>(Get16(b_, n + 2 + 2 * c));
        if (i >= named) return ::testing::AssertionFailure() << "name among the numbers";
      } else {
        if (i < named) return ::testing::AssertionFailure() << "number among the names";
        key = Id(name);
      }
      // The comparison is strict, so equal neighbours fail as well as swapped ones. With the name
      // order switched off the check still applies whenever the new key is a number.
      if (i > 0 && !KeyBefore(previous, key) && (name_order_ || IsId(key))) {
        return ::testing::AssertionFailure() << previous << " before " << key;
      }
      previous = key;
      std::vector<std::string> path = prefix;
      path.push_back(key);
      // The first two levels must lead to directories and the third to data, so the depth is fixed
      // at three and the recursion ends there.
      if (level < 2) {
        if (!(target & 0x80000000u))
          return ::testing::AssertionFailure() << "leaf at level " << level;
        auto r = Directory(target & 0x7FFFFFFF, level + 1, path, tree);
        if (!r) return r;
        continue;
      }
      size_t entry = base_ + target;
      if ((target & 0x80000000u) || entry + 16 > b_.size()) {
        return ::testing::AssertionFailure() << "data entry of " << key;
      }
      if (!seen_.insert(target).second) return ::testing::AssertionFailure() << "data entry shared";
      uint32_t rva = Get32(b_, entry);
      uint32_t size = Get32(b_, entry + 4);
      size_t data;
      // A data entry holds an address in the image, not an offset in the tree, so it has to be
      // looked up through the sections. The data may lie in another section than the tree.
      if (rva % 4 != 0 || !Locate(h_, rva, size, &data)) {
        return ::testing::AssertionFailure() << "data of " << key << " at " << rva;
      }
      (*tree)[{path[0], path[1], path[2]}] = {b_.substr(data, size), Get32(b_, entry + 8)};
    }
    return ::testing::AssertionSuccess();
  }

  const std::string& b_;
  const Headers& h_;
  bool name_order_;
  size_t base_ = 0;
  std::set<size_t> seen_;
};

::testing::AssertionResult ReadExe(const std::string& b, Tree* tree, Headers* headers = nullptr,
                                   bool name_order = true) {
  Headers h;
  // Tree and headers are left alone when the headers fail. When the tree fails, the headers are
  // still handed out and the tree holds the leaves read up to the fault.
  auto r = ReadHeaders(b, &h);
  if (!r) return r;
  tree->clear();
  r = TreeReader(b, h, name_order).Read(tree);
  if (headers != nullptr) *headers = h;
  return r;
}

// Tries the two test tools on each other without the code under test, so a mistake in them shows
// here and not as a failed rewrite. The checksum is on because a 0 there would pass unchecked.
TEST(ResourceTestTools, TheWriterAndTheReaderAgree) {
  for (bool plus : {false, true}) {
    for (Layout layout : {Layout::kResourcesLast, Layout::kResourcesInside, Layout::kNoResources}) {
      ExeSpec spec = SampleSpec(layout, plus);
      spec.checksum = true;
      Tree tree;
      ASSERT_TRUE(ReadExe(BuildExe(spec).bytes, &tree)) << LayoutName(layout);
      EXPECT_EQ(tree, spec.tree) << LayoutName(layout);
    }
  }
}

// ---------------------------------------------------------------------------
// Rewrites

struct RewriteCase {
  bool plus;
  Layout layout;
};

class Rewrite : public ::testing::TestWithParam<RewriteCase> {
 protected:
  ExeSpec Spec() const { return SampleSpec(GetParam().layout, GetParam().plus); }
  // Only when the tree's section is the last one can it grow or shrink without moving another
  // section.
  bool InPlace() const { return GetParam().layout == Layout::kResourcesLast; }
};

// The header bytes with every field a rewrite may change cleared: the
// section count, SizeOfInitializedData, SizeOfImage, CheckSum, the resource
// directory and the resource section's header (or the new one).
std::string FixedHeaderBytes(const Exe& original, const std::string& b, size_t changing_section) {
  // The original's offsets are used for both files, so a header field that moved would show up as
  // a difference.
  std::string h = b.substr(0, Get32(original.bytes, original.optional + kSizeOfHeaders));
  Set16(&h, original.coff + 2, 0);
  for (size_t field : {kSizeOfInitializedData, kSizeOfImage, kCheckSum}) {
    Set32(&h, original.optional + field, 0);
  }
  size_t directory = original.optional + DirectoriesAt(Get16(b, original.optional) == 0x20B) + 16;
  h.replace(directory, 8, std::string(8, '\0'));
  // For a new section this is the slot behind the old table. It is cleared in both files, so the
  // new header does not count as a change while bytes beyond it do.
  h.replace(original.table + changing_section * 40, 40, std::string(40, '\0'));
  return h;
}

TEST_P(Rewrite, ReplacesOneResourceAndKeepsEverythingElse) {
  // Sizes from a single byte through the old icon's own 744 to one that needs many more file
  // blocks, so sections shrink, keep their size or grow.
  for (size_t size : {1u, 5u, 744u, 20000u}) {
    SCOPED_TRACE(size);
    ExeSpec spec = Spec();
    Exe original = BuildExe(spec);
    std::string data = Random(size, 31);
    std::string exe = original.bytes;
    ASSERT_TRUE(ReplaceResource(&exe, kResourceIcon, kJoinerIconId, kJoinerIconLanguage, data));

    Tree tree;
    Headers h;
    ASSERT_TRUE(ReadExe(exe, &tree, &h));
    Tree expected = spec.tree;
    // Where the tree had no such leaf this creates one with code page 0, which is what a new
    // resource must get; otherwise the sample's 1252 stays.
    Leaf& leaf = expected[{Id(3), Id(1), Id(1033)}];
    leaf.data = data;  // and the code page it had
    EXPECT_EQ(tree, expected);

    // Every section before the tree's own keeps its header and its bytes
    // where they were; a new section comes after them all.
    size_t sections = spec.sections.size();
    ASSERT_EQ(h.sections.size(), InPlace() ? sections : sections + 1);
    // The index of the section that may change: the last old one when the tree is rewritten in
    // place, the added one otherwise.
    size_t changing = InPlace() ? sections - 1 : sections;
    for (size_t i = 0; i < changing; ++i) {
      EXPECT_EQ(exe.substr(original.table + i * 40, 40),
                original.bytes.substr(original.table + i * 40, 40));
      size_t raw = h.sections[i].raw_pointer;
      EXPECT_EQ(exe.substr(raw, h.sections[i].raw_size),
                original.bytes.substr(raw, h.sections[i].raw_size));
    }
    EXPECT_EQ(FixedHeaderBytes(original, exe, changing),
              FixedHeaderBytes(original, original.bytes, changing));
    const SectionView& rsrc = h.sections[changing];
    EXPECT_EQ(Get32(exe, original.optional + DirectoriesAt(spec.plus) + 16), rsrc.rva);
    EXPECT_EQ(rsrc.raw_size % kFileAlignment, 0u);
    // The directory's size must be the tree's length before padding, the same number as the
    // section's virtual size.
    EXPECT_EQ(Get32(exe, original.optional + DirectoriesAt(spec.plus) + 20), rsrc.virtual_size);
    if (!InPlace()) {
      EXPECT_EQ(exe.substr(original.table + changing * 40, 8), std::string(".rsrc\0\0\0", 8));
      EXPECT_EQ(Get32(exe, original.table + changing * 40 + 36), 0x40000040u);
    }
    // The initialized data grows by what the file gained.
    int64_t grown = static_cast<int64_t>(exe.size()) - static_cast<int64_t>(original.bytes.size());
    EXPECT_EQ(
        static_cast<int64_t>(Get32(exe, original.optional + kSizeOfInitializedData)),
        static_cast<int64_t>(Get32(original.bytes, original.optional + kSizeOfInitializedData)) +
            grown);
  }
}

TEST_P(Rewrite, AddsTheLevelsAResourceLacks) {
  struct Add {
    uint16_t type, id, language;
  };
  // Types 3, 10, 14 and 24 exist in the sample, so these rows insert at each level and at the
  // front, the middle and the end. In the layout without resources all three levels are made from
  // nothing.
  const Add adds[] = {
      {3, 1, 2052},   // a language
      {3, 9, 1033},   // a name, after the others
      {14, 1, 1033},  // a name, before the others
      {5, 1, 1033},   // a type between two
      {1, 1, 0},      // a type before every number
      {0xFFFF, 0xFFFF, 0xFFFF},
      {0, 0, 0},
  };
  for (const Add& a : adds) {
    SCOPED_TRACE(std::to_string(a.type) + "/" + std::to_string(a.id) + "/" +
                 std::to_string(a.language));
    ExeSpec spec = Spec();
    std::string exe = BuildExe(spec).bytes;
    // The lengths come out as 2, 10, 36 and 1 for the ids 1, 9, 0xFFFF and 0, so the data is not
    // empty and mostly needs padding.
    std::string data = Random(a.id % 50 + 1, a.language);
    ASSERT_TRUE(ReplaceResource(&exe, a.type, a.id, a.language, data));
    Tree tree;
    ASSERT_TRUE(ReadExe(exe, &tree));
    Tree expected = spec.tree;
    expected[{Id(a.type), Id(a.id), Id(a.language)}] = {data, 0};
    EXPECT_EQ(tree, expected);
  }
}

TEST_P(Rewrite, LaterRewritesReuseTheTreesSection) {
  ExeSpec spec = Spec();
  std::string exe = BuildExe(spec).bytes;
  ASSERT_TRUE(ReplaceResource(&exe, 3, 1, 1033, Random(3000, 41)));
  Headers first;
  Tree tree;
  ASSERT_TRUE(ReadExe(exe, &tree, &first));
  size_t size = exe.size();
  // The first rewrite may have added a section. If later ones added another instead of using that
  // one again, the section count and the file size compared below would grow.
  for (uint32_t round = 0; round < 5; ++round) {
    ASSERT_TRUE(ReplaceResource(&exe, 3, 1, 1033, Random(3000, 42 + round)));
  }
  // Putting the first image back gives the first file again.
  ASSERT_TRUE(ReplaceResource(&exe, 3, 1, 1033, Random(3000, 41)));
  Headers last;
  Tree again;
  ASSERT_TRUE(ReadExe(exe, &again, &last));
  EXPECT_EQ(again, tree);
  EXPECT_EQ(last.sections.size(), first.sections.size());
  EXPECT_EQ(exe.size(), size);
}

TEST_P(Rewrite, ASmallerResourceShrinksTheTreesSection) {
  ExeSpec spec = Spec();
  std::string exe = BuildExe(spec).bytes;
  ASSERT_TRUE(ReplaceResource(&exe, 3, 1, 1033, Random(40000, 51)));
  size_t big = exe.size();
  ASSERT_TRUE(ReplaceResource(&exe, 3, 1, 1033, Random(10, 52)));
  Tree tree;
  ASSERT_TRUE(ReadExe(exe, &tree));
  EXPECT_EQ(tree.at({Id(3), Id(1), Id(1033)}).data, Random(10, 52));
  // The data shrinks by 39990 bytes. Asking for 38000 leaves 1990 for rounding to 0x200 and for
  // alignment inside the tree.
  EXPECT_LE(exe.size() + 38000, big);
}

TEST_P(Rewrite, AChecksumIsMadeRightAndNoneStaysNone) {
  for (bool checksum : {false, true}) {
    ExeSpec spec = Spec();
    spec.checksum = checksum;
    Exe original = BuildExe(spec);
    std::string exe = original.bytes;
    ASSERT_TRUE(ReplaceResource(&exe, 3, 1, 1033, Random(100, 61)));
    uint32_t sum = Get32(exe, original.optional + kCheckSum);
    if (checksum) {
      EXPECT_EQ(sum, Checksum(exe, original.optional + kCheckSum));
      // Makes sure that the checksum was computed anew for the changed bytes and is not the one
      // the file came with.
      EXPECT_NE(sum, Get32(original.bytes, original.optional + kCheckSum));
    } else {
      EXPECT_EQ(sum, 0u);
    }
  }
}

TEST_P(Rewrite, RefusesAFileWithBytesAfterItsSections) {
  ExeSpec spec = Spec();
  spec.overlay = Random(100, 71);
  std::string exe = BuildExe(spec).bytes;
  std::string before = exe;
  EXPECT_FALSE(ReplaceResource(&exe, 3, 1, 1033, "icon"));
  EXPECT_EQ(exe, before);
}

// Starts with the empty file and goes up to one byte short of the whole, so cuts inside headers,
// trees and the last section's padding are all tried.
TEST_P(Rewrite, EveryCutOfTheFileIsRefused) {
  std::string whole = BuildExe(Spec()).bytes;
  for (size_t n = 0; n < whole.size(); ++n) {
    std::string exe = whole.substr(0, n);
    ASSERT_FALSE(ReplaceResource(&exe, 3, 1, 1033, "icon")) << n;
    ASSERT_EQ(exe.size(), n);
  }
}

// Damages every byte of the headers and of the tree in turn. A refused file
// stays as it was; an accepted one must come out whole, holding the new
// image, and with every other resource of the damaged input when this
// reader can read that input.
TEST_P(Rewrite, DamagedBytesGiveARefusalOrASoundFile) {
  Exe original = BuildExe(Spec());
  std::vector<std::pair<size_t, size_t>> ranges = {{0, 0x400}};
  if (original.tree_rva != 0) {
    size_t tree_size =
        Get32(original.bytes, original.optional + DirectoriesAt(GetParam().plus) + 20);
    // The tree's range ends at its length from the directory, so padding behind it is not damaged:
    // changes there would not touch anything the tree uses.
    ranges.push_back({original.tree_offset, original.tree_offset + tree_size});
  }
  std::string data = Random(77, 81);
  size_t accepted = 0;
  for (auto [from, to] : ranges) {
    for (size_t at = from; at < to; ++at) {
      uint8_t old = static_cast<uint8_t>(original.bytes[at]);
      // The values aim at limits: nothing, all bits, the high bit that tells directories and names
      // apart, a neighbouring value and a shift by 16. The last one wraps within the byte.
      for (uint8_t value : {uint8_t{0}, uint8_t{0xFF}, uint8_t{0x80}, static_cast<uint8_t>(old ^ 1),
                            static_cast<uint8_t>(old + 0x10)}) {
        if (value == old) continue;
        std::string input = original.bytes;
        input[at] = static_cast<char>(value);
        std::string exe = input;
        if (!ReplaceResource(&exe, 3, 1, 1033, data)) {
          ASSERT_EQ(exe, input) << at;
          continue;
        }
        ++accepted;
        // Names keep their order, so a damaged name may stay out of order.
        Tree before;
        // A false here can mean no more than names out of order, which a rewrite keeps. The answer
        // is passed on below as name_order, so the output is held to name order only if the input
        // had it.
        bool readable = ReadExe(input, &before);
        Tree tree;
        ASSERT_TRUE(ReadExe(exe, &tree, nullptr, readable)) << "byte " << at << " = " << int{value};
        ASSERT_EQ(tree.at({Id(3), Id(1), Id(1033)}).data, data) << at;
        if (readable) {
          // When the input could not be read, the tree in `before` may be incomplete, so this
          // comparison is left to readable inputs.
          before[{Id(3), Id(1), Id(1033)}].data = data;
          ASSERT_EQ(tree, before) << "byte " << at << " = " << int{value};
        }
      }
    }
  }
  // Without this the test would also pass if each damaged file were refused.
  EXPECT_GT(accepted, 0u);
}

INSTANTIATE_TEST_SUITE_P(Layouts, Rewrite,
                         ::testing::Values(RewriteCase{false, Layout::kResourcesLast},
                                           RewriteCase{true, Layout::kResourcesLast},
                                           RewriteCase{false, Layout::kResourcesInside},
                                           RewriteCase{true, Layout::kResourcesInside},
                                           RewriteCase{false, Layout::kNoResources},
                                           RewriteCase{true, Layout::kNoResources}),
                         [](const auto& info) {
                           // Gives names such as "Pe32PlusResourcesLast"; GoogleTest accepts only
                           // letters, digits and underscores in them.
                           return std::string(info.param.plus ? "Pe32Plus" : "Pe32") +
                                  LayoutName(info.param.layout);
                         });

TEST(RewriteRefusal, NoRoomForAnotherSectionHeader) {
  struct Case {
    const char* what;
    std::function<void(ExeSpec*)> change;
  };
  // A new section header needs 40 bytes behind the table. The last case puts 39 zeros and an 'x'
  // there, so a check that stops short of the slot's final byte would miss it.
  const Case cases[] = {
      // The section table ends where the headers end.
      {"table fills the headers", [](ExeSpec* s) { s->pe_offset = 0x400 - 24 - 240 - 3 * 40; }},
      // The same, with zeros after the headers where a header would fit.
      {"table fills the headers, zeros follow",
       [](ExeSpec* s) {
         // That is 0x280. The optional header then starts at 0x298, the table at 0x388, and its
         // three headers end at 0x400, leaving no byte of header space.
         s->pe_offset = 0x400 - 24 - 240 - 3 * 40;
         // The 40 bytes behind the table now are zeros but belong to .text, so looking for zeros
         // without comparing against the size of the headers would overwrite code.
         s->sections[0].bytes.replace(0, 64, std::string(64, '\0'));
       }},
      // The room after the table holds something (bound imports live there).
      {"room in use", [](ExeSpec* s) { s->after_table = std::string(39, '\0') + "x"; }},
  };
  for (const Case& c : cases) {
    ExeSpec spec = SampleSpec(Layout::kResourcesInside, true);
    c.change(&spec);
    std::string exe = BuildExe(spec).bytes;
    Tree tree;
    // Shows that the file is sound before the refusal is tested, so the missing room is the one
    // thing left to refuse.
    ASSERT_TRUE(ReadExe(exe, &tree)) << c.what;
    std::string before = exe;
    EXPECT_FALSE(ReplaceResource(&exe, 3, 1, 1033, "icon")) << c.what;
    EXPECT_EQ(exe, before) << c.what;

    // The same room is not needed when the tree is last and is rewritten
    // in place.
    ExeSpec last = SampleSpec(Layout::kResourcesLast, true);
    c.change(&last);
    exe = BuildExe(last).bytes;
    EXPECT_TRUE(ReplaceResource(&exe, 3, 1, 1033, "icon")) << c.what;
  }
}

// Damage at known places: the headers and the tree.
TEST(RewriteRefusal, DamagedHeadersAndTrees) {
  struct Case {
    const char* what;
    std::function<void(Exe*)> damage;
  };
  // Turns an offset from TreeMap into a file offset. In a directory the counts are at 12, the
  // first entry's name or number at 16 and its target at 20; the second entry starts at 24.
  auto at_tree = [](Exe* e, size_t offset) { return e->tree_offset + offset; };
  auto dirs = [](Exe* e) { return e->optional + DirectoriesAt(true); };
  // In the section cases e->table + 40 is the second section's header, with its address at + 12,
  // raw size at + 16 and file offset at + 20. The first section runs from 0x1000 to 0x3000, so
  // 0x800 is out of order and a virtual size of 0x5000 overlaps the second.
  const Case cases[] = {
      {"no MZ", [](Exe* e) { e->bytes[0] = 'X'; }},
      {"PE header past the end", [](Exe* e) { Set32(&e->bytes, 0x3C, 0xFFFFFFF0); }},
      {"PE header at the end",
       [](Exe* e) { Set32(&e->bytes, 0x3C, static_cast<uint32_t>(e->bytes.size() - 4)); }},
      {"no PE signature", [](Exe* e) { e->bytes[e->coff - 2] = 'X'; }},
      {"unknown optional header", [](Exe* e) { Set16(&e->bytes, e->optional, 0x107); }},
      {"optional header too short", [](Exe* e) { Set16(&e->bytes, e->coff + 16, 0x40); }},
      {"two data directories", [dirs](Exe* e) { Set32(&e->bytes, dirs(e) - 4, 2); }},
      {"no sections", [](Exe* e) { Set16(&e->bytes, e->coff + 2, 0); }},
      {"more sections than the headers hold",
       [](Exe* e) { Set16(&e->bytes, e->coff + 2, 0xFFFF); }},
      {"file alignment 0", [](Exe* e) { Set32(&e->bytes, e->optional + 36, 0); }},
      {"file alignment 3", [](Exe* e) { Set32(&e->bytes, e->optional + 36, 3); }},
      {"file alignment over the section alignment",
       [](Exe* e) { Set32(&e->bytes, e->optional + 36, 0x2000); }},
      {"section alignment 2^31", [](Exe* e) { Set32(&e->bytes, e->optional + 32, 0x80000000u); }},
      {"headers larger than the file",
       [](Exe* e) { Set32(&e->bytes, e->optional + kSizeOfHeaders, 0x7FFFFFFF); }},
      {"section bytes past the end",
       [](Exe* e) { Set32(&e->bytes, e->table + 40 + 20, 0xFFFFFE00u); }},
      {"section size past the end",
       [](Exe* e) { Set32(&e->bytes, e->table + 40 + 16, 0xFFFFFE00u); }},
      {"sections out of order", [](Exe* e) { Set32(&e->bytes, e->table + 40 + 12, 0x800); }},
      {"sections overlapping", [](Exe* e) { Set32(&e->bytes, e->table + 8, 0x5000); }},
      {"tree outside the image", [dirs](Exe* e) { Set32(&e->bytes, dirs(e) + 16, 0x7FFF0000); }},
      {"tree in the headers", [dirs](Exe* e) { Set32(&e->bytes, dirs(e) + 16, 0x100); }},
      {"tree at the section's last bytes",
       [dirs](Exe* e) {
         // Leaves 8 bytes of the tree behind the new address, too few for the 16-byte header of
         // the root.
         Set32(&e->bytes, dirs(e) + 16, e->tree_rva + Get32(e->bytes, dirs(e) + 20) - 8);
       }},
      {"type entry is a data entry",
       [at_tree](Exe* e) {
         // Clearing the high bit leaves the target in place but calls it a data entry, two levels
         // too early.
         Set32(&e->bytes, at_tree(e, 20), Get32(e->bytes, at_tree(e, 20)) & 0x7FFFFFFF);
       }},
      {"type entry points at a data entry",
       [at_tree](Exe* e) {
         Set32(&e->bytes, at_tree(e, 20), static_cast<uint32_t>(e->map.data_entries[0]));
       }},
      {"type entry loops to the root",
       [at_tree](Exe* e) { Set32(&e->bytes, at_tree(e, 20), 0x80000000u); }},
      {"name entry loops to its type",
       [at_tree](Exe* e) {
         // The first type's directory: the target of its first entry becomes the directory itself,
         // so following it would not end unless depth or repeats are checked.
         size_t d = e->map.directories[1][0];
         Set32(&e->bytes, at_tree(e, d + 20), 0x80000000u | static_cast<uint32_t>(d));
       }},
      {"language entry is a directory (deeper tree)",
       [at_tree](Exe* e) {
         // Sets the high bit on a language's target, which would make a fourth level.
         size_t d = e->map.directories[2][0];
         Set32(&e->bytes, at_tree(e, d + 20), 0x80000000u | static_cast<uint32_t>(d));
       }},
      {"huge counts", [at_tree](Exe* e) { Set32(&e->bytes, at_tree(e, 12), 0xFFFFFFFFu); }},
      // The root has 2 names and 4 numbers; the total stays 6.
      {"names counted as numbers",
       [at_tree](Exe* e) { Set32(&e->bytes, at_tree(e, 12), 0 | 6 << 16); }},
      {"numbers counted as names",
       [at_tree](Exe* e) { Set32(&e->bytes, at_tree(e, 12), 3 | 3 << 16); }},
      {"subdirectory past the section",
       [at_tree](Exe* e) { Set32(&e->bytes, at_tree(e, 20), 0xFFFFFFF0u); }},
      {"number over 16 bits",
       [at_tree](Exe* e) {
         size_t d = e->map.directories[0][0];
         // Skips the header and the names: with two names the root's first number is at 16 + 2 * 8
         // = 32.
         size_t first_number = d + 16 + 8 * Get16(e->bytes, at_tree(e, d + 12));
         // The low half is 3, the icon type, so code that cut the number to 16 bits would take it
         // for that type.
         Set32(&e->bytes, at_tree(e, first_number), 0x00010003);
       }},
      {"the same number twice",
       [at_tree](Exe* e) {
         size_t d = e->map.directories[0][0];
         size_t first_number = d + 16 + 8 * Get16(e->bytes, at_tree(e, d + 12));
         // Repeats the root's first number, 3, in the entry after it. The entries keep different
         // targets, so the fault is in the key alone.
         Set32(&e->bytes, at_tree(e, first_number + 8), Get32(e->bytes, at_tree(e, first_number)));
       }},
      {"the same name twice",
       [at_tree](Exe* e) {
         // Names "AVI" and "BINARYFILE" are the root's first two entries.
         Set32(&e->bytes, at_tree(e, 24), Get32(e->bytes, at_tree(e, 16)));
       }},
      {"name past the section",
       [at_tree](Exe* e) { Set32(&e->bytes, at_tree(e, 16), 0xFFFFFFF0u); }},
      {"name longer than the section",
       [at_tree](Exe* e) { Set16(&e->bytes, at_tree(e, e->map.names[0]), 0xFFFF); }},
      {"data outside the image",
       [at_tree](Exe* e) { Set32(&e->bytes, at_tree(e, e->map.data_entries[0]), 0xFFFFFFF0u); }},
      {"data in the headers",
       [at_tree](Exe* e) { Set32(&e->bytes, at_tree(e, e->map.data_entries[0]), 0x10); }},
      {"data larger than its section",
       [at_tree](Exe* e) { Set32(&e->bytes, at_tree(e, e->map.data_entries[0] + 4), 0x7FFFFFFF); }},
      {"data running over the section's end",
       [at_tree](Exe* e) { Set32(&e->bytes, at_tree(e, e->map.data_entries[0] + 4), 0x2000); }},
      {"data entry past the section",
       [at_tree](Exe* e) {
         size_t d = e->map.directories[2][0];
         // The high bit stays clear, so this still reads as a data entry and is wrong only by its
         // distance.
         Set32(&e->bytes, at_tree(e, d + 20), 0x7FFFFFF0u);
       }},
  };
  // The layout without resources is left out because the tree cases need a tree to damage.
  for (Layout layout : {Layout::kResourcesLast, Layout::kResourcesInside}) {
    for (const Case& c : cases) {
      Exe exe = BuildExe(SampleSpec(layout, true));
      c.damage(&exe);
      // Taken after the damage: a refusal must leave the file as it was handed over.
      std::string before = exe.bytes;
      EXPECT_FALSE(ReplaceResource(&exe.bytes, 3, 1, 1033, "icon"))
          << LayoutName(layout) << ": " << c.what;
      EXPECT_EQ(exe.bytes, before) << c.what;
    }
  }
}

// Trees whose branches share their directories or their data: a few
// kilobytes that would name hundreds of millions of resources, or copy
// one block of data thousands of times, if followed.
TEST(RewriteRefusal, TreesOfSharedBranches) {
  struct Case {
    const char* what;
    uint16_t counts[3];
    size_t data_size;
  };
  // The first tree names 600 * 600 * 600 = 216 million resources in 3 * 4816 bytes of directories.
  // The second would copy 10000 bytes 2000 times, 20 million in all.
  const Case cases[] = {
      {"shared directories, empty data", {600, 600, 600}, 0},
      {"one data block named 2000 times", {1, 1, 2000}, 10000},
  };
  for (const Case& c : cases) {
    Exe exe = BuildExe(SampleSpec(Layout::kResourcesLast, true));
    std::string tree;
    size_t next = 0;
    for (int level = 0; level < 3; ++level) {
      // There is one directory per level, and adding this one's size first makes `next` the start
      // of the level below. With 600 entries the steps are 4816, 9632 and 14448, the last being
      // the data entry.
      next += 16 + 8 * size_t{c.counts[level]};
      tree += Le32(0) + Le32(0) + Le32(0) + Le16(0) + Le16(c.counts[level]);
      for (uint16_t i = 0; i < c.counts[level]; ++i) {
        // Each entry of a directory gets the same target, which is what makes the branches shared.
        tree += Le32(i) + Le32(static_cast<uint32_t>(next) | (level < 2 ? 0x80000000u : 0));
      }
    }
    // The size is read before anything is appended, so it is the data entry's own offset and 16
    // more is where its data starts.
    tree += Le32(exe.tree_rva + static_cast<uint32_t>(tree.size()) + 16) +
            Le32(static_cast<uint32_t>(c.data_size)) + Le32(0) + Le32(0) + Random(c.data_size, 91);

    // The hand-made tree in the place of the resource section's.
    std::string& b = exe.bytes;
    // Works because the resource section is the last one in this layout; cutting there loses no
    // other section.
    b.resize(exe.tree_offset);
    b += tree;
    b.resize(Align(b.size(), kFileAlignment), '\0');
    size_t h = exe.table + 2 * 40;
    // The section's virtual and raw sizes must follow the new tree, or the tree could be refused
    // for lying outside its section.
    Set32(&b, h + 8, static_cast<uint32_t>(tree.size()));
    Set32(&b, h + 16, static_cast<uint32_t>(Align(tree.size(), kFileAlignment)));
    std::string before = b;
    EXPECT_FALSE(ReplaceResource(&b, 3, 1, 1033, "icon")) << c.what;
    EXPECT_EQ(b, before) << c.what;
  }
}

TEST(RewritePlacement, BelowAPageAddressesStayFileOffsets) {
  for (Layout layout : {Layout::kResourcesLast, Layout::kResourcesInside}) {
    ExeSpec spec = SampleSpec(layout, false);
    spec.section_alignment = 0x200;
    // A last section longer in the image than in its own bytes, still
    // inside the file's last aligned block.
    if (layout == Layout::kResourcesInside) spec.sections.back().virtual_size = 0x200;
    Exe original = BuildExe(spec);
    std::string exe = original.bytes;
    ASSERT_TRUE(ReplaceResource(&exe, 3, 1, 1033, Random(1000, 92))) << LayoutName(layout);
    Tree tree;
    Headers h;
    ASSERT_TRUE(ReadExe(exe, &tree, &h)) << LayoutName(layout);
    EXPECT_EQ(tree.at({Id(3), Id(1), Id(1033)}).data, Random(1000, 92));
    // Holds for the added section too, whose place in the file has to be chosen to match its
    // address.
    for (const SectionView& s : h.sections) EXPECT_EQ(s.rva, s.raw_pointer) << LayoutName(layout);
  }
}

// Images aligned below a page are mapped as the file lies: sizes that reach
// past the file describe bytes it does not hold. A rewrite would have filled
// the gap to the next free address with zeros (a gigabyte from 1.5 KB).
TEST(RewriteRefusal, BelowAPageSizesPastTheFile) {
  Tree small;
  small[{Id(3), Id(1), Id(1033)}] = {Random(40, 93), 0};
  struct Case {
    const char* what;
    Layout layout;
    std::function<void(ExeSpec*)> change;
    std::function<void(Exe*)> damage;
  };
  auto none = [](Exe*) {};
  // Shrinks the file as far as the layout allows: a single 40-byte icon for the tree and 0x40
  // bytes for each other section.
  auto tiny = [small](ExeSpec* s) {
    s->tree = small;
    for (SectionSpec& section : s->sections) {
      if (!section.resources) section.bytes.resize(0x40);
    }
  };
  const Case cases[] = {
      {"resource section of a gigabyte, 1.5 KB file", Layout::kResourcesLast,
       [tiny](ExeSpec* s) {
         tiny(s);
         // Only the last section is given the huge size. BuildExe fills gaps up to a section's
         // start, so the built file stays small.
         s->sections.back().virtual_size = 0x40000000;
       },
       none},
      // The tree goes to a new section after this one: at a gigabyte.
      {"section after the tree a gigabyte long, 1.5 KB file", Layout::kResourcesInside,
       [tiny](ExeSpec* s) {
         tiny(s);
         s->sections.back().virtual_size = 0x40000000;
       },
       none},
      {"last section a page past the file", Layout::kResourcesInside,
       [](ExeSpec* s) { s->sections.back().virtual_size = 0x1000; }, none},
      {"no resources, last section past the file", Layout::kNoResources,
       [](ExeSpec* s) { s->sections.back().virtual_size = 0x10000; }, none},
      {"section bytes away from its address", Layout::kResourcesLast, tiny,
       [](Exe* e) {
         // The second section's address moved on by one block; its bytes
         // stay where they were.
         Set32(&e->bytes, e->table + 40 + 12, Get32(e->bytes, e->table + 40 + 12) + 0x200);
       }},
  };
  for (const Case& c : cases) {
    ExeSpec spec = SampleSpec(c.layout, false);
    spec.section_alignment = 0x200;
    c.change(&spec);
    Exe exe = BuildExe(spec);
    c.damage(&exe);
    // Confirms that the input is small, so that the size it claims is what the refusal is about.
    ASSERT_LT(exe.bytes.size(), 0x10000u) << c.what;
    std::string before = exe.bytes;
    EXPECT_FALSE(ReplaceResource(&exe.bytes, 3, 1, 1033, "icon")) << c.what;
    EXPECT_EQ(exe.bytes, before) << c.what;
  }
  // The same huge span in a page-aligned image adds a section at the file's
  // end (its address far on), never gigabytes of zeros.
  ExeSpec spec = SampleSpec(Layout::kResourcesInside, false);
  tiny(&spec);
  // The alignment is left at a page here, so addresses and file offsets are independent and the
  // claimed gigabyte costs address space alone.
  spec.sections.back().virtual_size = 0x40000000;
  std::string exe = BuildExe(spec).bytes;
  size_t before = exe.size();
  ASSERT_TRUE(ReplaceResource(&exe, 3, 1, 1033, "icon"));
  EXPECT_LE(exe.size(), before + 0x1000);
}

TEST(RewritePlacement, ASectionAnotherDirectoryUsesIsLeftAlone) {
  // The last section holds the tree and, as the relocation directory says,
  // something else: the tree moves to a new section and the old bytes stay.
  ExeSpec spec = SampleSpec(Layout::kResourcesLast, false);
  // Both the resource and the relocation directory now point at this section.
  spec.sections.back().relocations = true;
  Exe original = BuildExe(spec);
  std::string exe = original.bytes;
  ASSERT_TRUE(ReplaceResource(&exe, 3, 1, 1033, "icon"));
  Tree tree;
  Headers h;
  ASSERT_TRUE(ReadExe(exe, &tree, &h));
  ASSERT_EQ(h.sections.size(), 4u);
  // The new file is cut to the old length first, so the comparison covers the old tree's bytes up
  // to the old end and not the section added behind them.
  EXPECT_EQ(exe.substr(0, original.bytes.size()).substr(original.tree_offset),
            original.bytes.substr(original.tree_offset));
  EXPECT_EQ(Get32(exe, original.optional + DirectoriesAt(false) + 16), h.sections[3].rva);
  Tree expected = spec.tree;
  // Changes the data alone, so the icon's old code page is expected to have moved along with the
  // tree.
  expected[{Id(3), Id(1), Id(1033)}].data = "icon";
  EXPECT_EQ(tree, expected);
}

}  // namespace
}  // namespace kelvaros
