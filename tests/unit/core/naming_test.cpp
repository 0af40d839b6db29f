// Piece names, written and derived, checked with Windows paths.
#include "core/set/naming.h"

#include <gtest/gtest.h>

namespace kelvaros {
namespace {

constexpr char kBack = '\\';

struct WriteCase {
  std::string prefix;
  bool self_joining;
  std::string index0;
  std::string index1;
};

TEST(PieceName, FollowsTheWritersPatterns) {
  const std::vector<WriteCase> cases = {
      {"D:\\out\\film", false, "D:\\out\\film.000", "D:\\out\\film.001"},
      {"D:\\out\\film.avi", false, "D:\\out\\film-000.avi", "D:\\out\\film-001.avi"},
      {"D:\\out\\a.b.tar.gz", false, "D:\\out\\a-000.b.tar.gz", "D:\\out\\a-001.b.tar.gz"},
      {"D:\\out\\film", true, "D:\\out\\film.exe", "D:\\out\\film.001"},
      {"D:\\out\\a.b", true, "D:\\out\\a.b.exe", "D:\\out\\a.b.001"},
      {"D:\\my.files\\film", false, "D:\\my.files\\film.000", "D:\\my.files\\film.001"},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.prefix);
    EXPECT_EQ(PieceName(c.prefix, 0, c.self_joining, kBack), c.index0);
    EXPECT_EQ(PieceName(c.prefix, 1, c.self_joining, kBack), c.index1);
  }
  EXPECT_EQ(PieceName("D:\\out\\film", 1000, false, kBack), "D:\\out\\film.1000");
}

TEST(PieceNameFromFirst, InvertsTheWritersNames) {
  const std::vector<std::string> prefixes = {"D:\\out\\film", "D:\\out\\film.avi",
                                             "D:\\out\\a.b.tar.gz", "D:\\my.files\\film",
                                             "D:\\my.files\\clip.mp4"};
  for (const std::string& prefix : prefixes) {
    std::string first = PieceName(prefix, 0, false, kBack);
    for (int i : {0, 1, 2, 99, 999, 1000, 12345}) {
      EXPECT_EQ(PieceNameFromFirst(first, i, kBack), PieceName(prefix, i, false, kBack))
          << prefix << " index " << i;
    }
  }
}

TEST(PieceNameFromFirst, OddFirstNamesStayWithinTheirOwnName) {
  struct Case {
    std::string first;
    std::string index1;
  };
  const std::vector<Case> cases = {
      {"D:\\out\\film", "D:\\out\\film.001"},            // no dot
      {"D:\\out\\abc.txt", "D:\\out\\abc.txt.001"},      // fewer than 4 before the dot
      {"D:\\o.ut\\ab.x", "D:\\o.ut\\ab.x.001"},          // dot in the folder only
      {"D:\\out\\renamed.avi", "D:\\out\\ren-001.avi"},  // taken to end in "-000"
  };
  for (const Case& c : cases) EXPECT_EQ(PieceNameFromFirst(c.first, 1, kBack), c.index1) << c.first;
}

TEST(Naming, PathPartsAndDefaults) {
  EXPECT_EQ(FileNamePart("D:\\data.old\\clip.mp4", kBack), "clip.mp4");
  EXPECT_EQ(FileNamePart("clip.mp4", kBack), "clip.mp4");
  EXPECT_EQ(ParentFolder("D:\\data\\backup.tar", kBack), "D:\\data");
  EXPECT_EQ(ParentFolder("backup.tar", kBack), "");
  EXPECT_EQ(KeptExtension("D:\\data.old\\clip.mp4", kBack), ".mp4");
  EXPECT_EQ(KeptExtension("D:\\data.old\\a.tar.gz", kBack), ".tar.gz");
  EXPECT_EQ(KeptExtension("D:\\data\\image", kBack), "");
  EXPECT_EQ(DefaultBaseName("D:\\video\\holiday.2004.avi", kBack), "S_holiday");
  EXPECT_EQ(DefaultBaseName("D:\\data\\backup.tar", kBack), "S_backup");
  EXPECT_EQ(DefaultBaseName("D:\\data\\image", kBack), "S_image");
  EXPECT_EQ(ExecutableName("D:\\out", "film", kBack), "D:\\out\\film.exe");
  EXPECT_EQ(JoinPath("D:\\", "film", kBack), "D:\\\\film");  // always inserted
  EXPECT_EQ(IndexText(7), "007");
  EXPECT_EQ(IndexText(1000), "1000");
}

TEST(Naming, ContainedOutputNameNeverLeavesTheFolder) {
  struct Case {
    std::string recorded;
    std::string name;
  };
  const std::vector<Case> cases = {
      {"film.avi", "film.avi"},
      {"C:\\Windows\\system32\\evil.dll", "evil.dll"},
      {"..\\..\\autoexec.bat", "autoexec.bat"},
      {"../../etc/passwd", "passwd"},
      {"C:evil.txt", "evil.txt"},
      {"file.txt:stream", "stream"},
      {"..", ""},
      {".", ""},
      {"C:\\out\\", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ContainedOutputName(c.recorded), c.name) << c.recorded;
}

TEST(Naming, CharactersUnfitForWindowsAreFoundOnceEach) {
  struct Case {
    std::string name;
    std::string unfit;
  };
  const std::vector<Case> cases = {
      {"film.avi", ""},
      {"report:v2.txt", ":"},
      {"\xe7\x94\xb5\xe5\xbd\xb1\\.bin", "\\"},  // 电影\.bin in UTF-8
      {"a<b>c\"d|e?f*g/h", "<>\"|?*/"},
      {"a::b:c", ":"},
      {"tab\there\x1b[31m", "\t\x1b"},
      {"\x7f and \xff are fine", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CharactersUnfitForWindows(c.name), c.unfit) << c.name;
  }
}

TEST(Naming, ContainsTextFindsPieceMarkers) {
  EXPECT_TRUE(ContainsText("D:\\out\\film.000", ".000"));
  EXPECT_TRUE(ContainsText("D:\\out\\film-000.avi", "-000"));
  EXPECT_TRUE(ContainsText("D:\\x.000\\renamed", ".000"));  // a folder counts
  EXPECT_FALSE(ContainsText("D:\\out\\renamed.avi", ".000"));
}

}  // namespace
}  // namespace kelvaros
