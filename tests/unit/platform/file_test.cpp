// platform::File: modes, positions past 4 GiB, end of file, error codes and
// a full disk.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "temp_folder.h"

namespace kelvaros::platform {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

constexpr uint64_t kGiB = uint64_t{1} << 30;

// Opens that must fail, in every mode they apply to, with the error a
// caller is told (0: any error) and nothing made or changed.
TEST(FileTest, RefusedOpens) {
  TempFolder dir;
  ASSERT_TRUE(dir.ok());
  using M = File::Mode;
  struct Case {
    const char* what;
    std::string path;
    std::vector<M> modes;
    uint32_t error;
  };
  const Case cases[] = {
      {"missing file", dir / "missing.bin", {M::kRead, M::kReadSequential, M::kUpdate},
       kErrorFileNotFound},
      {"missing folder", dir / (std::string("no-such-folder") + kPathSeparator + "f.bin"),
       {M::kWrite, M::kAppend, M::kCreateNew}, 0},
      {"folder", dir.path(), {M::kRead, M::kReadSequential, M::kWrite, M::kAppend},
       kErrorAccessDenied},
  };
  for (const Case& c : cases) {
    for (M mode : c.modes) {
      File file;
      EXPECT_FALSE(file.Open(c.path, mode)) << c.what << ", mode " << static_cast<int>(mode);
      EXPECT_FALSE(file.IsOpen()) << c.what;
      if (c.error != 0) {
        EXPECT_EQ(file.LastError(), c.error) << c.what << ", mode " << static_cast<int>(mode);
      } else {
        EXPECT_NE(file.LastError(), 0u) << c.what << ", mode " << static_cast<int>(mode);
      }
    }
  }
  // Nothing was made.
  EXPECT_FALSE(std::filesystem::exists(dir / "missing.bin"));
  EXPECT_FALSE(std::filesystem::exists(dir / "no-such-folder"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.path()));
}

TEST(FileTest, WritesThenReadsWithPositionsAndEndOfFile) {
  TempFolder dir;
  ASSERT_TRUE(dir.ok());
  const std::string path = dir / "data.bin";
  {
    File file;
    ASSERT_TRUE(file.Open(path, File::Mode::kWrite));
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Position(), 0u);
    ASSERT_TRUE(file.Write("hello ", 6));
    ASSERT_TRUE(file.Write("world", 5));
    EXPECT_TRUE(file.Write("", 0));
    EXPECT_EQ(file.Position(), 11u);
    uint64_t size = 0;
    ASSERT_TRUE(file.Size(&size));
    EXPECT_EQ(size, 11u);
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
  }
  EXPECT_EQ(ReadBytes(path), "hello world");

  File file;
  ASSERT_TRUE(file.Open(path, File::Mode::kReadSequential));
  char buffer[32] = {};
  EXPECT_EQ(file.Read(buffer, 5), 5u);
  EXPECT_EQ(std::string(buffer, 5), "hello");
  EXPECT_EQ(file.Position(), 5u);
  ASSERT_TRUE(file.Seek(6));
  EXPECT_EQ(file.Position(), 6u);
  // A request past the end gives what is there, with no error.
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 5u);
  EXPECT_EQ(std::string(buffer, 5), "world");
  EXPECT_EQ(file.LastError(), 0u);
  EXPECT_EQ(file.Position(), 11u);
  // At the end: nothing, and still no error.
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
  EXPECT_EQ(file.LastError(), 0u);
  // Seeking back re-reads; seeking past the end reads nothing.
  ASSERT_TRUE(file.Seek(0));
  EXPECT_EQ(file.Read(buffer, 1), 1u);
  EXPECT_EQ(buffer[0], 'h');
  ASSERT_TRUE(file.Seek(100));
  EXPECT_EQ(file.Read(buffer, 1), 0u);
  EXPECT_EQ(file.LastError(), 0u);
}

TEST(FileTest, AFailedReadIsToldApartFromTheEndOfFile) {
  TempFolder dir;
  ASSERT_TRUE(dir.ok());
  File file;
  ASSERT_TRUE(file.Open(dir / "w.bin", File::Mode::kWrite));
  ASSERT_TRUE(file.Write("abc", 3));
  ASSERT_TRUE(file.Seek(0));
  char buffer[4];
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);  // opened for writing only
  EXPECT_NE(file.LastError(), 0u);
  // The next successful call clears the error.
  EXPECT_TRUE(file.Write("d", 1));
  EXPECT_EQ(file.LastError(), 0u);
}

TEST(FileTest, LargeTransfersMoveWholeRequests) {
  TempFolder dir;
  ASSERT_TRUE(dir.ok());
  const std::string path = dir / "large.bin";
  std::string data(3 * 1024 * 1024 + 17, '\0');
  for (size_t i = 0; i < data.size(); ++i) {
    data[i] = static_cast<char>((i * 131) ^ (i >> 11));
  }
  {
    File file;
    ASSERT_TRUE(file.Open(path, File::Mode::kWrite));
    ASSERT_TRUE(file.Write(data.data(), data.size()));
    ASSERT_TRUE(file.Close());
  }
  EXPECT_EQ(ReadBytes(path), data);
  File file;
  ASSERT_TRUE(file.Open(path, File::Mode::kRead));
  std::string back(data.size() + 100, '\0');
  EXPECT_EQ(file.Read(&back[0], back.size()), data.size());
  back.resize(data.size());
  EXPECT_EQ(back, data);
}

// The writing modes over an existing file and over none: where the
// position starts, the size seen once open, and what the file holds after
// "xyz" is written.
TEST(FileTest, WritingModesStartWhereTheyShould) {
  TempFolder dir;
  ASSERT_TRUE(dir.ok());
  using M = File::Mode;
  struct Case {
    M mode;
    const char* existing;  // nullptr: no file
    bool opens;
    uint64_t position;     // after opening; also the size then
    const char* after;     // after writing "xyz" and closing
  };
  const Case cases[] = {
      {M::kWrite, "abc", true, 0, "xyz"},        // truncated
      {M::kWrite, nullptr, true, 0, "xyz"},
      {M::kAppend, "abc", true, 3, "abcxyz"},    // after the existing bytes
      {M::kAppend, nullptr, true, 0, "xyz"},     // created
      {M::kUpdate, "abcdef", true, 0, "xyzdef"}, // written in place
      {M::kUpdate, nullptr, false, 0, nullptr},
      {M::kReadUpdate, "abcdef", true, 0, "xyzdef"},  // written in place
      {M::kReadUpdate, nullptr, false, 0, nullptr},
      {M::kCreateNew, nullptr, true, 0, "xyz"},
      {M::kCreateNew, "abc", false, 0, "abc"},   // never touched
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string path = dir / ("mode" + std::to_string(n++) + ".bin");
    const std::string label = "mode " + std::to_string(static_cast<int>(c.mode)) +
                              (c.existing ? " over a file" : " over none");
    if (c.existing) WriteBytes(path, c.existing);
    File file;
    ASSERT_EQ(file.Open(path, c.mode), c.opens) << label;
    if (c.opens) {
      EXPECT_EQ(file.LastError(), 0u) << label;
      EXPECT_EQ(file.Position(), c.position) << label;
      uint64_t size = 99;
      ASSERT_TRUE(file.Size(&size)) << label;
      EXPECT_EQ(size, c.existing && c.mode != M::kWrite ? std::string(c.existing).size() : 0u)
          << label;
      ASSERT_TRUE(file.Write("xyz", 3)) << label;
      EXPECT_EQ(file.Position(), c.position + 3) << label;
      ASSERT_TRUE(file.Close()) << label;
    } else {
      EXPECT_NE(file.LastError(), 0u) << label;
    }
    if (c.after) {
      EXPECT_EQ(ReadBytes(path), c.after) << label;
    } else {
      EXPECT_FALSE(std::filesystem::exists(path)) << label;
    }
  }
}

// One handle that reads what the file holds and writes over it, anywhere.
TEST(FileTest, ReadUpdateReadsAndWritesInPlace) {
  TempFolder dir;
  ASSERT_TRUE(dir.ok());
  const std::string path = dir / "piece.bin";
  WriteBytes(path, "abcdef");
  File file;
  ASSERT_TRUE(file.Open(path, File::Mode::kReadUpdate));
  char got[3] = {};
  ASSERT_EQ(file.Read(got, 3), 3u);
  EXPECT_EQ(std::string(got, 3), "abc");
  ASSERT_TRUE(file.Seek(4) && file.Write("XYZ", 3));
  ASSERT_TRUE(file.Seek(1));
  ASSERT_EQ(file.Read(got, 3), 3u);
  EXPECT_EQ(std::string(got, 3), "bcd");
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(ReadBytes(path), "abcdXYZ");
}

TEST(FileTest, AppendingAgainAddsAfterTheLastAppendAndTheDestructorCloses) {
  TempFolder dir;
  ASSERT_TRUE(dir.ok());
  const std::string path = dir / "a.bin";
  WriteBytes(path, "abc");
  for (const char* more : {"def", "g"}) {
    File file;
    ASSERT_TRUE(file.Open(path, File::Mode::kAppend));
    ASSERT_TRUE(file.Write(more, std::string(more).size()));
  }  // closed by the destructor
  EXPECT_EQ(ReadBytes(path), "abcdefg");
}

TEST(FileTest, TwoReadersShareAFile) {
  TempFolder dir;
  ASSERT_TRUE(dir.ok());
  const std::string path = dir / "shared.bin";
  WriteBytes(path, "0123456789");
  File first;
  File second;
  ASSERT_TRUE(first.Open(path, File::Mode::kReadSequential));
  ASSERT_TRUE(second.Open(path, File::Mode::kRead));
  char a[4];
  char b[4];
  ASSERT_TRUE(second.Seek(6));
  EXPECT_EQ(first.Read(a, 4), 4u);
  EXPECT_EQ(second.Read(b, 4), 4u);
  EXPECT_EQ(std::string(a, 4), "0123");
  EXPECT_EQ(std::string(b, 4), "6789");
}

TEST(FileTest, ClosedFilesRefuseWorkAndCloseQuietly) {
  File file;
  EXPECT_FALSE(file.IsOpen());
  char buffer[4];
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
  EXPECT_NE(file.LastError(), 0u);
  EXPECT_FALSE(file.Write("x", 1));
  EXPECT_NE(file.LastError(), 0u);
  EXPECT_FALSE(file.Seek(0));
  uint64_t size = 0;
  EXPECT_FALSE(file.Size(&size));
  EXPECT_TRUE(file.Close());
  EXPECT_TRUE(file.Close());
}

TEST(FileTest, MovingHandsOverTheOpenFile) {
  TempFolder dir;
  ASSERT_TRUE(dir.ok());
  const std::string path = dir / "m.bin";
  File original;
  ASSERT_TRUE(original.Open(path, File::Mode::kWrite));
  ASSERT_TRUE(original.Write("ab", 2));

  File moved(std::move(original));
  EXPECT_FALSE(original.IsOpen());
  ASSERT_TRUE(moved.IsOpen());
  EXPECT_EQ(moved.Position(), 2u);
  ASSERT_TRUE(moved.Write("c", 1));

  File assigned;
  ASSERT_TRUE(assigned.Open(dir / "other.bin", File::Mode::kWrite));
  assigned = std::move(moved);  // closes other.bin, takes m.bin
  EXPECT_FALSE(moved.IsOpen());
  ASSERT_TRUE(assigned.Write("d", 1));
  EXPECT_TRUE(assigned.Close());
  EXPECT_EQ(ReadBytes(path), "abcd");
  EXPECT_TRUE(std::filesystem::exists(dir / "other.bin"));
}

TEST(FileTest, ReopeningClosesThePreviousFile) {
  TempFolder dir;
  ASSERT_TRUE(dir.ok());
  File file;
  ASSERT_TRUE(file.Open(dir / "one.bin", File::Mode::kWrite));
  ASSERT_TRUE(file.Write("1", 1));
  ASSERT_TRUE(file.Open(dir / "two.bin", File::Mode::kWrite));
  EXPECT_EQ(file.Position(), 0u);
  ASSERT_TRUE(file.Write("22", 2));
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(ReadBytes(dir / "one.bin"), "1");
  EXPECT_EQ(ReadBytes(dir / "two.bin"), "22");
  // The first file is closed: it can be removed and replaced.
  EXPECT_TRUE(RemoveFile(dir / "one.bin"));
}

// A sparse file with a few bytes just past 5 GiB. On a filesystem without
// sparse files this would take 5 GiB of disk, so it needs that much room.
class LargeFileTest : public ::testing::Test {
 protected:
  static constexpr uint64_t kTail = 5 * kGiB + 3;

  void SetUp() override {
    ASSERT_TRUE(dir_.ok());
    uint64_t free_bytes = 0;
    if (!FreeSpace(dir_.path(), &free_bytes) || free_bytes < 6 * kGiB) {
      GTEST_SKIP() << "less than 6 GiB free in the temporary folder";
    }
    path_ = dir_ / "big.bin";
    File file;
    ASSERT_TRUE(file.Open(path_, File::Mode::kWrite));
    ASSERT_TRUE(file.Write("head", 4));
    if (!file.Seek(kTail) || !file.Write("tail", 4)) {
      GTEST_SKIP() << "the filesystem refuses files over 4 GiB (error "
                   << file.LastError() << ")";
    }
    EXPECT_EQ(file.Position(), kTail + 4);
    uint64_t size = 0;
    ASSERT_TRUE(file.Size(&size));
    EXPECT_EQ(size, kTail + 4);
    ASSERT_TRUE(file.Close());
  }

  TempFolder dir_;
  std::string path_;
};

TEST_F(LargeFileTest, PositionsAndSizesPast4GiB) {
  EXPECT_EQ(FileSize(path_), kTail + 4);
  File file;
  ASSERT_TRUE(file.Open(path_, File::Mode::kRead));
  uint64_t size = 0;
  ASSERT_TRUE(file.Size(&size));
  EXPECT_EQ(size, kTail + 4);
  char buffer[16];
  ASSERT_TRUE(file.Seek(kTail));
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 4u);
  EXPECT_EQ(std::string(buffer, 4), "tail");
  EXPECT_EQ(file.Position(), kTail + 4);
  // Nothing landed where a position cut to 32 bits would have put it.
  ASSERT_TRUE(file.Seek(kTail & 0xFFFFFFFFu));
  EXPECT_EQ(file.Read(buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), std::string(4, '\0'));
  ASSERT_TRUE(file.Seek(0));
  EXPECT_EQ(file.Read(buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "head");
  // Across the 4 GiB line the hole reads as zeros.
  ASSERT_TRUE(file.Seek(4 * kGiB - 2));
  EXPECT_EQ(file.Read(buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), std::string(4, '\0'));
  EXPECT_EQ(file.Position(), 4 * kGiB + 2);
}

TEST_F(LargeFileTest, AppendingPast4GiB) {
  File file;
  ASSERT_TRUE(file.Open(path_, File::Mode::kAppend));
  EXPECT_EQ(file.Position(), kTail + 4);
  ASSERT_TRUE(file.Write("!", 1));
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(FileSize(path_), kTail + 5);
}

// Writing more than fits on a small filesystem. Give one with
// KELVAROS_SMALL_FS=<a folder on it> (a few MiB of tmpfs, say).
TEST(FileDiskFullTest, AWriteThatDoesNotFitIsReportedAsDiskFull) {
  const char* folder = std::getenv("KELVAROS_SMALL_FS");
  if (folder == nullptr || *folder == '\0') {
    GTEST_SKIP() << "set KELVAROS_SMALL_FS to a folder on a small filesystem";
  }
  uint64_t free_bytes = 0;
  ASSERT_TRUE(FreeSpace(folder, &free_bytes)) << folder;
  if (free_bytes > 256u << 20) {
    GTEST_SKIP() << "KELVAROS_SMALL_FS has " << free_bytes
                 << " bytes free; at most 256 MiB expected";
  }
  const std::string path = std::string(folder) + kPathSeparator +
                           "kelvaros-disk-full-test.bin";
  const size_t chunk = 1 << 20;
  std::vector<char> data(static_cast<size_t>(free_bytes) + 2 * chunk, 'z');

  // One request larger than the free space: part goes out, then the disk
  // is full.
  {
    File file;
    ASSERT_TRUE(file.Open(path, File::Mode::kWrite)) << file.LastError();
    EXPECT_FALSE(file.Write(data.data(), data.size()));
    EXPECT_EQ(file.LastError(), kErrorDiskFull);
    EXPECT_LT(file.Position(), data.size());
    EXPECT_EQ(FileSize(path), file.Position());
    file.Close();
  }
  ASSERT_TRUE(RemoveFile(path));

  // Many small requests: one of them fails before the disk could have held
  // them all.
  {
    File file;
    ASSERT_TRUE(file.Open(path, File::Mode::kWrite)) << file.LastError();
    bool failed = false;
    for (size_t written = 0; written < data.size() && !failed;
         written += chunk) {
      failed = !file.Write(data.data(), chunk);
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(file.LastError(), kErrorDiskFull);
    file.Close();
  }
  EXPECT_TRUE(RemoveFile(path));
}

}  // namespace
}  // namespace kelvaros::platform
