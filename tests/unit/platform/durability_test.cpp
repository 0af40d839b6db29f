// platform: exclusive creation, links at the name of a written file,
// renames with and without replacing, flushing, and file stamps.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "temp_folder.h"

namespace kelvaros::platform {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

TEST(DurabilityTest, CreateNewNeverOpensAnExistingName) {
  TempFolder dir;
  ASSERT_TRUE(dir.ok());
  File file;
  ASSERT_TRUE(file.Open(dir / "new.bin", File::Mode::kCreateNew));
  ASSERT_TRUE(file.Write("abc", 3));
  ASSERT_TRUE(file.Flush());
  ASSERT_TRUE(file.Close());
  File again;
  EXPECT_FALSE(again.Open(dir / "new.bin", File::Mode::kCreateNew));
  EXPECT_EQ(again.LastError(), kErrorFileExists);
  EXPECT_EQ(ReadBytes(dir / "new.bin"), "abc");
}

TEST(DurabilityTest, RenameReplacesOnlyWhenAsked) {
  TempFolder dir;
  ASSERT_TRUE(dir.ok());
  struct Case {
    const char* name;
    bool target_exists, replace, renamed;
  } cases[] = {
      {"new name", false, false, true},
      {"new name, replace allowed", false, true, true},
      {"taken name kept", true, false, false},
      {"taken name replaced", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(dir / "from", "joined");
    std::filesystem::remove(dir / "to");
    if (c.target_exists) WriteBytes(dir / "to", "precious");
    uint32_t error = 0;
    EXPECT_EQ(RenameFile(dir / "from", dir / "to", c.replace, &error), c.renamed);
    if (c.renamed) {
      EXPECT_EQ(ReadBytes(dir / "to"), "joined");
      EXPECT_FALSE(std::filesystem::exists(dir / "from"));
    } else {
      EXPECT_EQ(error, kErrorFileExists);
      EXPECT_EQ(ReadBytes(dir / "to"), "precious");
      EXPECT_EQ(ReadBytes(dir / "from"), "joined");
    }
  }
}

TEST(DurabilityTest, SyncOfFilesAndFolders) {
  TempFolder dir;
  ASSERT_TRUE(dir.ok());
  WriteBytes(dir / "piece", "data");
  EXPECT_TRUE(SyncFile(dir / "piece"));
  EXPECT_TRUE(SyncFolder(dir.path()));
  EXPECT_FALSE(SyncFile(dir / "missing"));
}

TEST(DurabilityTest, StampChangesWithTheContentsAndTheFile) {
  TempFolder dir;
  ASSERT_TRUE(dir.ok());
  WriteBytes(dir / "source", "0123456789");
  FileStamp before;
  ASSERT_TRUE(StampOf(dir / "source", &before));
  FileStamp same;
  ASSERT_TRUE(StampOf(dir / "source", &same));
  EXPECT_EQ(before, same);
  // Same size, new bytes: the times move (set explicitly, since a coarse
  // clock could keep them equal within one tick).
  WriteBytes(dir / "source", "9876543210");
  std::filesystem::last_write_time(dir / "source", std::filesystem::last_write_time(dir / "source") +
                                                       std::chrono::seconds(5));
  FileStamp rewritten;
  ASSERT_TRUE(StampOf(dir / "source", &rewritten));
  EXPECT_NE(before, rewritten);
  // Replaced by another file of the same size.
  WriteBytes(dir / "other", "abcdefghij");
  uint32_t error = 0;
  ASSERT_TRUE(RenameFile(dir / "other", dir / "source", true, &error));
  FileStamp replaced;
  ASSERT_TRUE(StampOf(dir / "source", &replaced));
  EXPECT_NE(rewritten.id, replaced.id);
  EXPECT_FALSE(StampOf(dir / "missing", &replaced));
}

#ifndef _WIN32
// A link planted at the name of a file to be written is refused, whether it
// points at a file or nowhere; its target stays as it was.
TEST(DurabilityTest, WritingModesNeverFollowALink) {
  TempFolder dir;
  ASSERT_TRUE(dir.ok());
  WriteBytes(dir / "victim", "victim");
  std::filesystem::create_symlink(dir / "victim", dir / "link");
  std::filesystem::create_symlink(dir / "nowhere", dir / "dangling");
  for (File::Mode mode : {File::Mode::kWrite, File::Mode::kAppend, File::Mode::kCreateNew}) {
    for (const char* name : {"link", "dangling"}) {
      SCOPED_TRACE(name);
      File file;
      EXPECT_FALSE(file.Open(dir / name, mode));
      EXPECT_EQ(file.LastError(),
                mode == File::Mode::kCreateNew ? kErrorFileExists : kErrorIsLink);
    }
  }
  EXPECT_EQ(ReadBytes(dir / "victim"), "victim");
  EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));
  // A rename over the link replaces the link, not its target.
  WriteBytes(dir / "joined", "joined");
  uint32_t error = 0;
  ASSERT_TRUE(RenameFile(dir / "joined", dir / "link", true, &error));
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "link"));
  EXPECT_EQ(ReadBytes(dir / "victim"), "victim");
}
#endif

}  // namespace
}  // namespace kelvaros::platform
