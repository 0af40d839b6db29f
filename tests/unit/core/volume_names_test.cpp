// Other tools' volume names: which first volumes are recognised, the names
// of the further volumes, the index a name gives, the joined file's name.
#include "core/set/volume_names.h"

#include <gtest/gtest.h>

#include <set>

#include "core/set/set_names.h"
#include "core/set/volume_set.h"

namespace kelvaros {
namespace {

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

}  // namespace
}  // namespace kelvaros
