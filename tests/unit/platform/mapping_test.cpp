// platform::FileMapping: 10 MiB views, the last short view, empty and
// missing files, ranges outside the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "temp_folder.h"

namespace kelvaros::platform {
namespace {

using testing::TempFolder;
using testing::WriteBytes;

constexpr size_t kView = size_t{10} << 20;  // 10 MiB

// A byte that depends on its position in more than its low bits, so a view
// mapped at the wrong offset shows.
char PatternAt(uint64_t i) {
  return static_cast<char>((i * 251) ^ (i >> 9) ^ (i >> 21));
}

std::string Pattern(size_t length) {
  std::string bytes(length, '\0');
  for (size_t i = 0; i < length; ++i) bytes[i] = PatternAt(i);
  return bytes;
}

// Index of the first byte of view that differs from the pattern at offset,
// or length when all match.
size_t FirstMismatch(const uint8_t* view, uint64_t offset, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (view[i] != static_cast<uint8_t>(PatternAt(offset + i))) return i;
  }
  return length;
}

TEST(FileMappingTest, TenMiBPlusOneByteTakesAFullViewAndAOneByteView) {
  TempFolder dir;
  ASSERT_TRUE(dir.ok());
  const std::string path = dir / "ten.bin";
  WriteBytes(path, Pattern(kView + 1));

  FileMapping mapping;
  ASSERT_EQ(mapping.Open(path), 0u);
  EXPECT_EQ(mapping.size(), kView + 1);

  uint32_t error = 1;
  const uint8_t* first = mapping.MapView(0, kView, &error);
  ASSERT_NE(first, nullptr) << error;
  EXPECT_EQ(error, 0u);
  EXPECT_EQ(FirstMismatch(first, 0, kView), kView);

  // Mapping the next view replaces the first.
  error = 1;
  const uint8_t* second = mapping.MapView(kView, 1, &error);
  ASSERT_NE(second, nullptr) << error;
  EXPECT_EQ(error, 0u);
  EXPECT_EQ(second[0], static_cast<uint8_t>(PatternAt(kView)));

  // And back to the start again.
  first = mapping.MapView(0, 4096, &error);
  ASSERT_NE(first, nullptr) << error;
  EXPECT_EQ(FirstMismatch(first, 0, 4096), 4096u);
  mapping.UnmapView();
  mapping.UnmapView();  // harmless when nothing is mapped
  mapping.Close();
  EXPECT_EQ(mapping.size(), 0u);
}

// Files with nothing to map: an empty file opens (with size 0), a missing
// file and a folder do not; none gives a view.
TEST(FileMappingTest, NothingToMapGivesNoView) {
  TempFolder dir;
  ASSERT_TRUE(dir.ok());
  WriteBytes(dir / "empty.bin", "");
  struct Case {
    const char* what;
    std::string path;
    uint32_t open_result;
  };
  for (const Case& c : {Case{"empty file", dir / "empty.bin", 0u},
                        Case{"missing file", dir / "missing.bin", kErrorFileNotFound},
                        Case{"folder", dir.path(), kErrorAccessDenied}}) {
    FileMapping mapping;
    EXPECT_EQ(mapping.Open(c.path), c.open_result) << c.what;
    EXPECT_EQ(mapping.size(), 0u) << c.what;
    uint32_t error = 0;
    EXPECT_EQ(mapping.MapView(0, 1, &error), nullptr) << c.what;
    EXPECT_NE(error, 0u) << c.what;
  }
}

TEST(FileMappingTest, RangesOutsideTheFileAreRefused) {
  TempFolder dir;
  ASSERT_TRUE(dir.ok());
  const std::string path = dir / "small.bin";
  WriteBytes(path, Pattern(100));
  FileMapping mapping;
  ASSERT_EQ(mapping.Open(path), 0u);
  struct Case {
    uint64_t offset;
    size_t length;
  };
  for (Case bad : {Case{0, 101}, Case{0, 0}, Case{kView, 1},
                   Case{uint64_t{1} << 40, 1}}) {
    uint32_t error = 0;
    EXPECT_EQ(mapping.MapView(bad.offset, bad.length, &error), nullptr)
        << bad.offset << "+" << bad.length;
    EXPECT_NE(error, 0u) << bad.offset << "+" << bad.length;
  }
  // A refused request leaves the mapping usable.
  uint32_t error = 1;
  const uint8_t* view = mapping.MapView(0, 100, &error);
  ASSERT_NE(view, nullptr) << error;
  EXPECT_EQ(FirstMismatch(view, 0, 100), 100u);
}

TEST(FileMappingTest, OpeningAgainReplacesTheFile) {
  TempFolder dir;
  ASSERT_TRUE(dir.ok());
  WriteBytes(dir / "a.bin", "aaaa");
  WriteBytes(dir / "b.bin", "bbbbbb");
  FileMapping mapping;
  ASSERT_EQ(mapping.Open(dir / "a.bin"), 0u);
  uint32_t error = 1;
  ASSERT_NE(mapping.MapView(0, 4, &error), nullptr) << error;
  ASSERT_EQ(mapping.Open(dir / "b.bin"), 0u);
  EXPECT_EQ(mapping.size(), 6u);
  const uint8_t* view = mapping.MapView(0, 6, &error);
  ASSERT_NE(view, nullptr) << error;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(view), 6), "bbbbbb");
  // The first file is no longer held open: it can be removed.
  EXPECT_TRUE(RemoveFile(dir / "a.bin"));
  // A failed open leaves the object closed.
  EXPECT_EQ(mapping.Open(dir / "a.bin"), kErrorFileNotFound);
  EXPECT_EQ(mapping.size(), 0u);
  EXPECT_TRUE(RemoveFile(dir / "b.bin"));
}

}  // namespace
}  // namespace kelvaros::platform
