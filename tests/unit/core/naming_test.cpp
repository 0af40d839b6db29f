// Piece names (SetNames), written and derived, and path pieces, checked
// with Windows paths.
#include "core/set/naming.h"
#include "core/set/set_names.h"

#include <gtest/gtest.h>

namespace kelvaros {
namespace {

// Fixes the naming rules for pieces of a set. WrittenFrom splits a prefix into folder, base and
// extension and hands them to SetNames::Written; the tests then compare those names with what
// FromFirstPiece or SelfJoining derives from a first file alone. The later tests check the free
// path functions with tables of literal cases. The separator is passed in explicitly, so the
// Windows paths here don't depend on the host system.
constexpr char kBack = '\\';

struct WriteCase {
  std::string prefix;
  bool self_joining;
  std::string index0;
  std::string index1;
};

// The writer's names from a prefix: folder + separator + base [+ kept
// extension], split where Written splits it.
SetNames WrittenFrom(const std::string& prefix, bool self_joining) {
  const std::string folder = ParentFolder(prefix, kBack);
  const std::string name = FileNamePart(prefix, kBack);
  // The search covers the file name alone, so the dot in D:\my.files is ignored. It takes the
  // first dot: a.b.tar.gz splits into "a" and ".b.tar.gz". For a self-joining set npos makes
  // substr take the whole name, so a.b stays the base.
  const size_t dot = self_joining ? std::string::npos : name.find('.');
  return SetNames::Written(folder, name.substr(0, dot),
                           dot == std::string::npos ? std::string() : name.substr(dot),
                           self_joining, kBack);
}

TEST(SetNames, FollowsTheWritersPatterns) {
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
    EXPECT_EQ(WrittenFrom(c.prefix, c.self_joining).Piece(0), c.index0);
    EXPECT_EQ(WrittenFrom(c.prefix, c.self_joining).first_piece(), c.index0);
    EXPECT_EQ(WrittenFrom(c.prefix, c.self_joining).Piece(1), c.index1);
  }
  EXPECT_EQ(WrittenFrom("D:\\out\\film", false).Piece(7), "D:\\out\\film.007");
  // Three digits are a minimum width, not a limit: 7 is padded to 007, while 1000 is written in
  // full.
  EXPECT_EQ(WrittenFrom("D:\\out\\film", false).Piece(1000), "D:\\out\\film.1000");
  EXPECT_EQ(WrittenFrom("D:\\out\\film", true).NamedExecutable(), "D:\\out\\film.exe");
  EXPECT_EQ(WrittenFrom("D:\\out\\film", false).NamedExecutable(), "");
}

TEST(SetNames, FromTheFirstPieceInvertsTheWritersNames) {
  const std::vector<std::string> prefixes = {"D:\\out\\film", "D:\\out\\film.avi",
                                             "D:\\out\\a.b.tar.gz", "D:\\my.files\\film",
                                             "D:\\my.files\\clip.mp4"};
  for (const std::string& prefix : prefixes) {
    const SetNames written = WrittenFrom(prefix, false);
    const SetNames read = SetNames::FromFirstPiece(written.first_piece(), kBack);
    // 999 and 1000 straddle the point where the number grows from three digits to four, which
    // reading must follow as well as writing.
    for (int i : {0, 1, 2, 99, 999, 1000, 12345}) {
      EXPECT_EQ(read.Piece(i), written.Piece(i)) << prefix << " index " << i;
      // IndexOf is given a bare file name, so the folder is stripped first.
      EXPECT_EQ(read.IndexOf(FileNamePart(written.Piece(i), kBack)), i) << prefix;
    }
  }
}

TEST(SetNames, SelfJoiningSetsKeepNoExtensionAndFollowTheirRecordedBase) {
  // A kept extension never reaches a self-joining set's names, whichever
  // of the writer's names is asked for (the longest-name check included).
  const SetNames written = SetNames::Written("D:\\out", "film", ".avi", true, kBack);
  EXPECT_EQ(written.first_piece(), "D:\\out\\film.exe");
  EXPECT_EQ(written.Piece(12), "D:\\out\\film.012");
  // The executable renamed: its pieces keep the recorded base.
  const SetNames read = SetNames::SelfJoining("D:\\in\\renamed.exe", "film", kBack);
  EXPECT_EQ(read.Piece(0), "D:\\in\\renamed.exe");
  EXPECT_EQ(read.Piece(3), "D:\\in\\film.003");
  EXPECT_EQ(read.NamedExecutable(), "D:\\in\\film.exe");
  EXPECT_EQ(read.IndexOf("renamed.exe"), 0);
  EXPECT_EQ(read.IndexOf("film.003"), 3);
  // NamedExecutable still reports film.exe, but index 0 belongs to the file actually opened,
  // renamed.exe.
  EXPECT_EQ(read.IndexOf("film.exe"), -1);
  // Lookup accepts numbered pieces under the executable's current base too, although Piece only
  // produces the recorded one.
  EXPECT_EQ(read.IndexOf("renamed.003"), 3);
  EXPECT_EQ(SetNames::SelfJoining("film.exe", "film", kBack).Piece(2), "film.002");
}

TEST(SetNames, OddFirstNamesStayWithinTheirOwnName) {
  struct Case {
    std::string first;
    std::string index1;
  };
  // The last four characters before the dot are replaced by the marker: renamed.avi loses "amed"
  // and becomes ren-001.avi. With fewer than four in the file name itself, the number is appended
  // to the whole name instead, so the cut never reaches into the folder.
  const std::vector<Case> cases = {
      {"D:\\out\\film", "D:\\out\\film.001"},            // no dot
      {"D:\\out\\abc.txt", "D:\\out\\abc.txt.001"},      // fewer than 4 before the dot
      {"D:\\o.ut\\ab.x", "D:\\o.ut\\ab.x.001"},          // dot in the folder only
      {"D:\\out\\renamed.avi", "D:\\out\\ren-001.avi"},  // taken to end in "-000"
  };
  for (const Case& c : cases) EXPECT_EQ(SetNames::FromFirstPiece(c.first, kBack).Piece(1), c.index1) << c.first;
}

TEST(Naming, PathPartsAndDefaults) {
  EXPECT_EQ(FileNamePart("D:\\data.old\\clip.mp4", kBack), "clip.mp4");
  EXPECT_EQ(FileNamePart("clip.mp4", kBack), "clip.mp4");
  EXPECT_EQ(ParentFolder("D:\\data\\backup.tar", kBack), "D:\\data");
  EXPECT_EQ(ParentFolder("backup.tar", kBack), "");
  EXPECT_EQ(KeptExtension("D:\\data.old\\clip.mp4", kBack), ".mp4");
  EXPECT_EQ(KeptExtension("D:\\data.old\\a.tar.gz", kBack), ".tar.gz");
  EXPECT_EQ(KeptExtension("D:\\data\\image", kBack), "");
  // The base ends at the first dot, so ".2004" goes as well as ".avi".
  EXPECT_EQ(DefaultBaseName("D:\\video\\holiday.2004.avi", kBack), "S_holiday");
  EXPECT_EQ(DefaultBaseName("D:\\data\\backup.tar", kBack), "S_backup");
  EXPECT_EQ(DefaultBaseName("D:\\data\\image", kBack), "S_image");
  EXPECT_EQ(JoinPath("D:\\", "film", kBack), "D:\\\\film");  // always inserted
}

TEST(Naming, ContainedOutputNameNeverLeavesTheFolder) {
  struct Case {
    std::string recorded;
    std::string name;
  };
  // Both slashes and the colon end a folder part whatever the host, and only what follows the last
  // of them is kept. Dot names and a trailing separator give an empty name.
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
  // Results follow first appearance, without repeats. Control characters such as 0x1b count, but
  // 0x7f and 0xff don't; compared as signed char, 0xff would be negative and pass for a control
  // character.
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
