// Other tools' volume names: which first volumes are recognised, the names
// of the further volumes, the index a name gives, the joined file's name;
// and the set found beside a first volume.
#include "core/set/volume_names.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "core/set/naming.h"
#include "core/set/set_names.h"
#include "core/set/trailer.h"
#include "core/set/volume_set.h"
#include "test_support.h"

namespace kelvaros {
namespace {

using test::ScratchFolder;
using test::WriteAll;

struct RecogniseCase {
  std::string first;
  std::set<std::string> beside;  // further names present
  bool recognised;
  std::string second;  // the name of volume 1
  std::string tenth;   // the name of volume 10 (empty: none)
  std::string joined;
};

TEST(VolumeNamesTest, FirstVolumesAndTheirFurtherNames) {
  const RecogniseCase cases[] = {
      // Numbers behind a dot, of any width, from 0 or 1.
      {"name.001", {}, true, "name.002", "name.011", "name"},
      {"name.000", {}, true, "name.001", "name.010", "name"},
      {"photos.tar.gz.0001", {}, true, "photos.tar.gz.0002", "photos.tar.gz.0011", "photos.tar.gz"},
      {"name.1", {}, true, "name.2", "name.11", "name"},
      // GNU split -d, and --numeric-suffixes=1 with -a 3.
      {"x00", {}, true, "x01", "x10", "x"},
      {"big.iso.001", {}, true, "big.iso.002", "big.iso.011", "big.iso"},
      // .partN.
      {"film.part1", {}, true, "film.part2", "film.part11", "film"},
      {"film.part01", {}, true, "film.part02", "film.part11", "film"},
      // Letters: two by default, more when the second volume shows it.
      {"xaa", {}, true, "xab", "xak", "x"},
      {"backup.tar.aa", {}, true, "backup.tar.ab", "backup.tar.ak", "backup.tar"},
      {"xaaa", {"xaab"}, true, "xaab", "xaak", "x"},
      // A prefix ending in "a" cannot be told from a longer suffix: the
      // longest whose second volume is there is taken.
      {"dataaa", {"dataab"}, true, "dataab", "dataak", "dat"},
      {"xa", {"xb"}, true, "xb", "xk", "x"},
      // Not the first volume, or no numbering at all.
      {"name.002", {}, false, "", "", ""},
      // The second piece of a set numbered from 0, or of a self-joining set.
      {"S_src.001", {"S_src.000"}, false, "", "", ""},
      {"S_src.001", {"S_src.exe"}, false, "", "", ""},
      {"x01", {"x00"}, false, "", "", ""},
      {"S_src.001", {"S_src.002", "S_src.0000"}, true, "S_src.002", "S_src.011", "S_src"},
      {"name.010", {}, false, "", "", ""},
      {"name.txt", {}, false, "", "", ""},
      {"001", {}, false, "", "", ""},
      {"aa", {}, false, "", "", ""},
      {"data", {}, false, "", "", ""},
      {"xab", {}, false, "", "", ""},
  };
  for (const RecogniseCase& c : cases) {
    SCOPED_TRACE(c.first);
    VolumeNaming naming;
    const bool recognised = RecogniseFirstVolume(
        c.first, [&c](const std::string& name) { return c.beside.count(name) > 0; }, &naming);
    ASSERT_EQ(recognised, c.recognised);
    if (!recognised) continue;
    EXPECT_EQ(VolumeName(naming, 0), c.first);
    EXPECT_EQ(VolumeName(naming, 1), c.second);
    EXPECT_EQ(VolumeName(naming, 10), c.tenth);
    EXPECT_EQ(JoinedFileName(naming), c.joined);
    EXPECT_EQ(VolumeIndex(naming, c.first), 0);
    EXPECT_EQ(VolumeIndex(naming, c.second), 1);
    EXPECT_EQ(VolumeIndex(naming, c.tenth), 10);
  }
}

TEST(VolumeNamesTest, IndexOnlyOfNamesWrittenAsTheNumberingWritesThem) {
  VolumeNaming digits;
  ASSERT_TRUE(RecogniseFirstVolume("name.001", [](const std::string&) { return false; }, &digits));
  VolumeNaming letters;
  ASSERT_TRUE(RecogniseFirstVolume("xaa", [](const std::string&) { return false; }, &letters));
  const struct {
    const VolumeNaming* naming;
    std::string name;
    int index;
  } cases[] = {
      {&digits, "name.003", 2},    {&digits, "name.1000", 999}, {&digits, "name.03", -1},
      {&digits, "name.0003", -1},  {&digits, "name.000", -1},   {&digits, "name.sfv", -1},
      {&digits, "other.002", -1},  {&digits, "name.", -1},      {&letters, "xzz", 675},
      {&letters, "xba", 26},       {&letters, "xa", -1},        {&letters, "xaaa", -1},
      {&letters, "xA1", -1},       {&letters, "yaa", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VolumeIndex(*c.naming, c.name), c.index);
  }
  // Letters run out: GNU split's two letters hold 676 volumes.
  EXPECT_EQ(VolumeName(letters, 675), "xzz");
  EXPECT_EQ(VolumeName(letters, 676), "");
}

TEST(VolumeNamesTest, SetNamesOfVolumesLieInTheFirstVolumesFolder) {
  VolumeNaming naming;
  ASSERT_TRUE(RecogniseFirstVolume("film.part01", [](const std::string&) { return false; }, &naming));
  const SetNames names = SetNames::Volumes("d:\\in\\film.part01", naming, '\\');
  EXPECT_TRUE(names.other_tools());
  EXPECT_EQ(names.Piece(0), "d:\\in\\film.part01");
  EXPECT_EQ(names.Piece(2), "d:\\in\\film.part03");
  EXPECT_EQ(names.IndexOf("film.part03"), 2);
  EXPECT_EQ(names.IndexOf("film.part3"), -1);
  EXPECT_EQ(names.RecoveryBase(), "film");
  EXPECT_EQ(SetNames::Volumes("film.part01", naming, '\\').Piece(1), "film.part02");
}

// The set found beside a first volume: its count from the highest number
// present or listed, the checksum file that names it, and what is no set.
TEST(VolumeSetTest, CountChecksumFileAndRefusals) {
  const std::string k100(100, 'v');
  const std::string sha = std::string(64, '0');
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // name, bytes
    bool found;
    int count;
    std::string list;  // the checksum file used
    int whole_entry;
    std::string output;
  };
  const Case cases[] = {
      {"three volumes", {{"a.001", k100}, {"a.002", k100}, {"a.003", "v"}}, true, 3, "", -1, "a"},
      {"a missing middle volume",
       {{"a.001", k100}, {"a.003", "v"}}, true, 3, "", -1, "a"},
      {"a last volume only listed",
       {{"a.001", k100}, {"a.sha256", sha + "  a.001\n" + sha + "  a.004\n"}},
       true, 4, "a.sha256", -1, "a"},
      {"the joined file listed",
       {{"a.001", k100}, {"a.002", "v"}, {"a.md5", std::string(32, '0') + "  a\n"}},
       true, 2, "a.md5", 0, "a"},
      {"another file's checksum file left alone",
       {{"xaa", k100}, {"xab", "v"}, {"other.iso.sha256", sha + "  other.iso\n"}},
       true, 2, "", -1, "x"},
      {"a lone volume", {{"a.001", k100}}, false, 0, "", -1, ""},
      {"a lone volume a checksum file lists",
       {{"a.001", k100}, {"a.sfv", "a.001 00000000\n"}}, true, 1, "a.sfv", -1, "a"},
      {"volumes of two sizes but the last",
       {{"a.000", k100 + "x"}, {"a.001", k100}, {"a.002", "v"}}, false, 0, "", -1, ""},
      {"a last volume larger than a remainder",
       {{"a.000", k100}, {"a.001", k100 + "xxxx"}}, false, 0, "", -1, ""},
      {"our signature at the start",
       {{"a.000", std::string(284, '\0') + kSignature + k100}, {"a.001", "v"}}, false, 0, "", -1,
       ""},
      {"a number no set reaches",
       {{"a.001", k100}, {"a.sha1", std::string(40, '0') + "  a.200000\n"}}, false, 0, "", -1,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder dir;
    for (const auto& file : c.files) WriteAll(dir / file.first, file.second);
    VolumeSet set;
    ASSERT_EQ(FindVolumeSet(dir / c.files[0].first, &set), c.found);
    if (!c.found) continue;
    EXPECT_EQ(set.count, c.count);
    EXPECT_EQ(set.listed() ? FileNamePart(set.list.path) : std::string(), c.list);
    EXPECT_EQ(set.whole_entry, c.whole_entry);
    EXPECT_EQ(set.output_name, c.output);
  }
}

}  // namespace
}  // namespace kelvaros
