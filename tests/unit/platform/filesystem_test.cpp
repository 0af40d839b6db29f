// Directory lookups: FileSize, FreeSpace, RemoveFile, ListFiles and
// SameFile.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/platform.h"
#include "temp_folder.h"

namespace kelvaros::platform {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

// Adds one more level below any path, which TempFolder's operator/ can't do as it starts from the
// folder itself. Nothing is normalised: the parts are put together as given.
std::string Join(const std::string& a, const std::string& b) {
  return a + kPathSeparator + b;
}

// FileSize has no separate failure result, so a caller can't tell an empty file from a missing
// one, a folder or an empty path: each gives 0.
TEST(FileSizeTest, ListsTheSizeAndZeroForAnythingElse) {
  TempFolder dir;
  ASSERT_TRUE(dir.ok());
  WriteBytes(dir / "empty", "");
  WriteBytes(dir / "one", "1");
  // More than 16 bits can hold: a size cut to 16 bits would come back as 70000 - 65536 = 4464.
  WriteBytes(dir / "many", std::string(70000, 'm'));
  std::filesystem::create_directory(dir / "folder");
  WriteBytes(Join(dir / "folder", "inner"), "12345");
  struct Case {
    std::string path;
    uint64_t size;
  };
  const Case cases[] = {
      {dir / "missing", 0},
      {dir / "empty", 0},
      {dir / "one", 1},
      {dir / "many", 70000},
      {Join(dir / "folder", "inner"), 5},
      {dir / "folder", 0},                          // folders have no size
      {Join(dir / "missing-folder", "inner"), 0},
      {Join(dir / "one", "inner"), 0},              // a file is no folder
      {"", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileSize(c.path), c.size) << c.path;
  }
}

// Only the last part of the path is made, so a missing parent is a failure. A folder that already
// exists counts as success, while a plain file of that name does not.
TEST(CreateFolderTest, MakesOneFolderAndTellsWhyNot) {
  TempFolder dir;
  ASSERT_TRUE(dir.ok());
  WriteBytes(dir / "file", "1");
  std::filesystem::create_directory(dir / "there");
  struct Case {
    std::string path;
    bool made;
  };
  const Case cases[] = {
      {dir / "new", true},
      {dir / "there", true},                    // a folder already: fine
      {Join(dir / "missing", "inner"), false},  // its parent must exist
      {dir / "file", false},                    // a file in the way
      {Join(dir / "file", "inner"), false},
      {"", false},
  };
  for (const Case& c : cases) {
    // Fresh for each case, so that text left by an earlier failure can't pass the check below.
    std::string reason;
    EXPECT_EQ(CreateFolder(c.path, &reason), c.made) << c.path;
    if (c.made) {
      EXPECT_TRUE(std::filesystem::is_directory(c.path)) << c.path;
    } else {
      EXPECT_FALSE(reason.empty()) << c.path;  // the system's words
      // Asks for a folder rather than for existence, because in the "file in the way" case a plain
      // file does stay at that path.
      EXPECT_FALSE(std::filesystem::is_directory(c.path)) << c.path;
    }
  }
}

TEST(FileSizeTest, SeesWrittenAndTruncatedFiles) {
  TempFolder dir;
  ASSERT_TRUE(dir.ok());
  const std::string path = dir / "growing";
  File file;
  ASSERT_TRUE(file.Open(path, File::Mode::kWrite));
  ASSERT_TRUE(file.Write("12345678", 8));
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(FileSize(path), 8u);
  // Opening alone empties the file: nothing is written before the close, yet the size goes from 8
  // to 0.
  ASSERT_TRUE(file.Open(path, File::Mode::kWrite));  // truncated
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(FileSize(path), 0u);
}

TEST(FreeSpaceTest, TheTemporaryFolderHasRoomForTheUser) {
  TempFolder dir;
  ASSERT_TRUE(dir.ok());
  uint64_t bytes = 0;
  ASSERT_TRUE(FreeSpace(dir.path(), &bytes));
  EXPECT_GT(bytes, 0u);
  // The same figure as the library's space available to the user, which
  // leaves out blocks kept for the administrator. Other programs may write
  // in between, hence the margin.
  std::error_code error;
  std::filesystem::space_info space = std::filesystem::space(dir.path(), error);
  ASSERT_FALSE(error) << error.message();
  // 256 MiB, allowed in both directions. It is added to one side or the other, never subtracted,
  // because the values are unsigned and a difference would wrap on a disk with less than that
  // free.
  const uint64_t margin = uint64_t{256} << 20;
  EXPECT_LE(bytes, space.available + margin);
  EXPECT_GE(bytes + margin, space.available);
}

TEST(FreeSpaceTest, AnEmptyFolderMeansTheCurrentFolder) {
  uint64_t bytes = 0;
  EXPECT_TRUE(FreeSpace("", &bytes));
}

TEST(FreeSpaceTest, AMissingFolderFails) {
  TempFolder dir;
  ASSERT_TRUE(dir.ok());
  WriteBytes(dir / "file", "not a folder");
  // A marker value, set again for each folder, that shows a failed call leaves the caller's
  // variable alone. A plain file is refused too, although it lies on a disk with free space.
  const uint64_t untouched = 12345;
  for (const std::string& folder :
       {dir / "missing", Join(dir / "missing", "deeper"), dir / "file"}) {
    uint64_t bytes = untouched;
    EXPECT_FALSE(FreeSpace(folder, &bytes)) << folder;
    EXPECT_EQ(bytes, untouched);
  }
}

TEST(RemoveFileTest, RemovesFilesOnly) {
  TempFolder dir;
  ASSERT_TRUE(dir.ok());
  WriteBytes(dir / "doomed", "x");
  std::filesystem::create_directory(dir / "folder");
  EXPECT_TRUE(RemoveFile(dir / "doomed"));
  EXPECT_FALSE(std::filesystem::exists(dir / "doomed"));
  // Removing a name that is already gone is a failure, not a quiet success.
  EXPECT_FALSE(RemoveFile(dir / "doomed"));
  // The folder is empty on purpose: a call that also takes empty folders, as remove() does on
  // POSIX, would delete it.
  EXPECT_FALSE(RemoveFile(dir / "folder"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
}

TEST(ListFilesTest, PlainFilesOnly) {
  TempFolder folder;
  ASSERT_TRUE(folder.ok());
  WriteBytes(folder / "b.par2", "x");
  WriteBytes(folder / "a.000", "");
  // Named like a file, so it is left out only if entries are judged by type and not by name.
  std::filesystem::create_directory(folder / "sub.par2");
  std::vector<std::string> names;
  ASSERT_TRUE(ListFiles(folder.path(), &names));
  // Directory order depends on the filesystem, so the names are sorted before comparing. They come
  // back bare, without the folder, and the empty a.000 is listed as well.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.000", "b.par2"}));
  EXPECT_FALSE(ListFiles(folder / "no-such-folder", &names));
}

TEST(SameFileTest, OneFileUnderDifferentSpellings) {
  TempFolder dir;
  ASSERT_TRUE(dir.ok());
  WriteBytes(dir / "f", "same bytes");
  WriteBytes(dir / "g", "same bytes");  // equal content, another file
  // Has to exist for the "sub/.." spelling: POSIX systems look up each folder on the way, even one
  // that ".." leaves again.
  std::filesystem::create_directory(dir / "sub");
  const std::string f = dir / "f";
  const std::string sep(1, kPathSeparator);
  struct Case {
    std::string a;
    std::string b;
    bool same;
  };
  // Neither equal text nor equal content decides: a missing path is not even the same file as
  // itself, and f and g differ despite holding the same bytes.
  const Case cases[] = {
      {f, f, true},
      {f, dir.path() + sep + "." + sep + "f", true},
      {f, dir.path() + sep + "sub" + sep + ".." + sep + "f", true},
      {dir.path() + sep + "." + sep + "f",
       dir.path() + sep + "sub" + sep + ".." + sep + "f", true},
      {f, dir / "g", false},
      {f, dir / "missing", false},
      {dir / "missing", f, false},
      {dir / "missing", dir / "missing", false},
      {f, dir / "sub", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameFile(c.a, c.b), c.same) << c.a << " / " << c.b;
  }
  // The separator tells the systems apart at run time, so this block compiles everywhere but runs
  // only on Windows.
  if (kPathSeparator == '\\') {
    // Windows also takes forward slashes and ignores case.
    std::string forward = f;
    for (char& c : forward) {
      if (c == '\\') c = '/';
    }
    EXPECT_TRUE(SameFile(f, forward)) << forward;
    EXPECT_TRUE(SameFile(f, dir / "F"));
  }
}

TEST(SameFileTest, TwoLinksToOneFileAreTheSameFile) {
  TempFolder dir;
  ASSERT_TRUE(dir.ok());
  WriteBytes(dir / "f", "linked");
  std::error_code error;
  // The error_code form doesn't throw for a filesystem without hard links, so the test can skip
  // instead of failing.
  std::filesystem::create_hard_link(dir / "f", dir / "link", error);
  if (error) GTEST_SKIP() << "no hard links here: " << error.message();
  EXPECT_TRUE(SameFile(dir / "f", dir / "link"));
  // Copying the file does not.
  std::filesystem::copy_file(dir / "f", dir / "copy", error);
  ASSERT_FALSE(error) << error.message();
  // The copy has the same bytes but is a file of its own, unlike the link, which is a second name
  // for f.
  EXPECT_FALSE(SameFile(dir / "f", dir / "copy"));
  EXPECT_EQ(ReadBytes(dir / "copy"), "linked");
}

TEST(SameFileTest, AnOpenFileIsStillFound) {
  TempFolder dir;
  ASSERT_TRUE(dir.ok());
  const std::string path = dir / "open";
  File writer;
  ASSERT_TRUE(writer.Open(path, File::Mode::kWrite));
  File reader;
  // Reading needs an existing file, so "other" is first created by a write open and closed again.
  ASSERT_TRUE(reader.Open(dir / "other", File::Mode::kWrite));
  ASSERT_TRUE(reader.Close());
  ASSERT_TRUE(reader.Open(dir / "other", File::Mode::kRead));
  // Both files are still open here, one for writing and one for reading, and neither handle may
  // keep SameFile from looking the paths up.
  EXPECT_TRUE(SameFile(path, path));
  EXPECT_TRUE(SameFile(dir / "other", dir / "other"));
  EXPECT_FALSE(SameFile(path, dir / "other"));
}

}  // namespace
}  // namespace kelvaros::platform
