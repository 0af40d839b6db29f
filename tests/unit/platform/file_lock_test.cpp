// platform: the exclusive lock a staged file is written under: one holder
// at a time, held through writes, a close of the writer's handle and a
// rename, and tied to the very file it was taken on.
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

TEST(FileLockTest, ASecondHolderCannotTakeItWhileItIsHeld) {
  TempFolder dir;
  ASSERT_TRUE(dir.ok());
  const std::string path = dir / "out.bin.incomplete";
  File writer;
  ASSERT_TRUE(writer.Open(path, File::Mode::kCreateNew));
  FileLock held;
  ASSERT_TRUE(held.Take(path));
  EXPECT_TRUE(held.Covers(path));
  EXPECT_TRUE(held.Covers(writer));

  // The writer's own handle goes on writing under the lock.
  EXPECT_TRUE(writer.Write("data", 4));
  FileLock other;
  bool contended = false;
  EXPECT_FALSE(other.Take(path, &contended));
  EXPECT_TRUE(contended);
  EXPECT_FALSE(other.Covers(path));

  // Closed and renamed under the lock, the file is still held at its new
  // name, and its old name is no longer covered.
  ASSERT_TRUE(writer.Close());
  uint32_t error = 0;
  ASSERT_TRUE(RenameFile(path, dir / "out.bin", false, &error)) << error;
  EXPECT_FALSE(held.Covers(path));
  EXPECT_FALSE(other.Take(dir / "out.bin"));

  held.Release();
  EXPECT_TRUE(other.Take(dir / "out.bin"));
  uint64_t size = 0;
  EXPECT_TRUE(other.Size(&size));
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(ReadBytes(dir / "out.bin"), "data");
}

TEST(FileLockTest, ItCoversOnlyTheFileItWasTakenOn) {
  TempFolder dir;
  ASSERT_TRUE(dir.ok());
  WriteBytes(dir / "a", "first");
  WriteBytes(dir / "b", "second");
  FileLock lock;
  bool contended = false;
  EXPECT_FALSE(lock.Take(dir / "missing", &contended));
  EXPECT_TRUE(contended) << "a file that is gone counts as taken by another";
  ASSERT_TRUE(lock.Take(dir / "a", &contended));
  EXPECT_FALSE(contended);
  File b;
  ASSERT_TRUE(b.Open(dir / "b", File::Mode::kRead));
  EXPECT_FALSE(lock.Covers(b));
  EXPECT_FALSE(lock.Covers(dir / "b"));
  // Another file put at the locked name is not the locked file.
  uint32_t error = 0;
  ASSERT_TRUE(RenameFile(dir / "a", dir / "moved", false, &error)) << error;
  WriteBytes(dir / "a", "planted");
  EXPECT_FALSE(lock.Covers(dir / "a"));
  // A file held by nobody is taken at once.
  FileLock again;
  EXPECT_TRUE(again.Take(dir / "a"));
}

}  // namespace
}  // namespace kelvaros::platform
