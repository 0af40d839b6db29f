// Path separator, code page helpers and the clock.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/platform.h"

namespace kelvaros::platform {
namespace {

TEST(PathSeparatorTest, IsTheSystemsPreferredSeparator) {
  EXPECT_EQ(kPathSeparator,
            static_cast<char>(std::filesystem::path::preferred_separator));
}

TEST(LeadByteTest, NoAsciiByteStartsADoubleByteCharacter) {
  for (int c = 0; c < 0x80; ++c) {
    EXPECT_FALSE(IsLeadByte(static_cast<unsigned char>(c))) << c;
  }
  if (kPathSeparator == '/') {
    // Paths here are plain bytes: no byte leads a pair.
    for (int c = 0x80; c < 0x100; ++c) {
      EXPECT_FALSE(IsLeadByte(static_cast<unsigned char>(c))) << c;
    }
  }
}

TEST(CodePageTest, AsciiAndEmptyTextsPassUnchanged) {
  for (const std::string& text :
       {std::string(), std::string("C:\\out\\film.000"),
        std::string("tab\tand\nnewline"), std::string("nul\0inside", 10)}) {
    EXPECT_EQ(NativeToUtf8(text), text);
  }
}

TEST(CodePageTest, ConvertsBetweenTheSystemCodePageAndUtf8) {
  const std::string utf8 = "\xE4\xB8\xAD\xE6\x96\x87.txt";  // 中文.txt
  if (kPathSeparator == '/') {
    // Text is kept as bytes: nothing is converted either way.
    const std::string latin1 = "caf\xE9";
    EXPECT_EQ(NativeToUtf8(latin1), latin1);
    return;
  }
  if (!IsLeadByte(0xD6)) {
    GTEST_SKIP() << "the system code page is not GBK";
  }
  const std::string gbk = "\xD6\xD0\xCE\xC4.txt";
  EXPECT_EQ(NativeToUtf8(gbk), utf8);
  EXPECT_TRUE(IsLeadByte(0xD6));
  EXPECT_FALSE(IsLeadByte('.'));
}

TEST(ClockTest, NowSecondsIsTheCalendarTime) {
  const int64_t before = static_cast<int64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(
          std::chrono::system_clock::now().time_since_epoch())
          .count());
  const int64_t now = NowSeconds();
  const int64_t after = static_cast<int64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(
          std::chrono::system_clock::now().time_since_epoch())
          .count());
  // time() may read a coarser clock that lags by a tick.
  EXPECT_GE(now, before - 1);
  EXPECT_LE(now, after);
}

}  // namespace
}  // namespace kelvaros::platform
