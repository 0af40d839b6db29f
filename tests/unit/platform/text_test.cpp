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

// The code page of recorded texts, set back to the default after each test.
class RecordedTextTest : public ::testing::Test {
 protected:
  void TearDown() override {
    std::string reason;
    if (kPathSeparator == '/') ASSERT_TRUE(SetRecordCodePage(kDefaultRecordCodePage, &reason));
  }
  static bool Converts() { return kPathSeparator == '/'; }
};

TEST_F(RecordedTextTest, WindowsProgramsRecordTheirOwnCodePageUnchanged) {
  if (Converts()) GTEST_SKIP() << "names are converted here";
  std::string recorded;
  for (const std::string& text : {std::string("report.txt"), std::string("\xD6\xD0\xCE\xC4.txt"),
                                  std::string("\xFF\x81")}) {
    ASSERT_TRUE(NativeToRecorded(text, &recorded));
    EXPECT_EQ(recorded, text);
    EXPECT_EQ(RecordedToNative(text), text);
  }
  std::string reason;
  EXPECT_TRUE(SetRecordCodePage(RecordCodePage(), &reason));
  EXPECT_FALSE(SetRecordCodePage(RecordCodePage() == 1252 ? 936 : 1252, &reason));
  EXPECT_NE(reason.find("system's code page"), std::string::npos) << reason;
}

// The names a split records in the default code page (936, GBK), and the
// names a join on this system gives what the Windows programs record.
TEST_F(RecordedTextTest, NamesAndCodePage936BothWays) {
  if (!Converts()) GTEST_SKIP() << "the system's code page is the recorded one";
  ASSERT_EQ(RecordCodePage(), kDefaultRecordCodePage);
  struct Case {
    const char* what;
    std::string native;  // UTF-8
    bool recordable;
    std::string recorded;  // GBK
  };
  const Case cases[] = {
      {"ascii", "report 2024.txt", true, "report 2024.txt"},
      {"empty", "", true, ""},
      {"chinese", "\xE5\xB9\xB4\xE5\xBA\xA6\xE6\x8A\xA5\xE5\x91\x8A \xE6\x9C\x80\xE7\xBB\x88\xE7\x89\x88.txt",  // 年度报告 最终版.txt
       true, "\xC4\xEA\xB6\xC8\xB1\xA8\xB8\xE6 \xD7\xEE\xD6\xD5\xB0\xE6.txt"},
      // A trail byte that is a backslash: the name is one name, never a path.
      {"trail 0x5C", "\xE4\xB9\x97.txt", true, "\x81\x5C.txt"},  // 乗.txt
      {"greek, cyrillic, pinyin", "\xCE\xA9\xD1\x8F caf\xC3\xA9", true, "\xA6\xB8\xA7\xF1 caf\xA8\xA6"},
      {"euro", "\xE2\x82\xAC", true, "\x80"},
      {"emoji", "\xF0\x9F\x98\x80.txt", false, ""},
      {"hangul", "\xED\x95\x9C.txt", false, ""},
      {"latin extended", "\xC4\x80", false, ""},  // Ā
      {"not utf-8", "caf\xE9.txt", false, ""},
      {"cut utf-8", "\xE5\xB9", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string recorded = "unchanged";
    EXPECT_EQ(NativeToRecorded(c.native, &recorded), c.recordable);
    if (!c.recordable) {
      EXPECT_EQ(recorded, "unchanged");
      continue;
    }
    EXPECT_EQ(recorded, c.recorded);
    EXPECT_EQ(RecordedToNative(c.recorded), c.native);
  }
}

// What a join here makes of recorded names that are not this code page's:
// sets the Linux program made with UTF-8 names stay readable, and bytes
// no code page reads are kept as they are.
TEST_F(RecordedTextTest, RecordedNamesThatAreNotTheCodePages) {
  if (!Converts()) GTEST_SKIP() << "the system's code page is the recorded one";
  const std::string utf8 = "\xE5\xB9\xB4\xE5\xBA\xA6\xE6\x8A\xA5\xE5\x91\x8A.txt";  // 年度报告.txt
  const std::string emoji = "\xF0\x9F\x98\x80.txt";
  const struct {
    const char* what;
    std::string recorded;
    std::string native;
  } cases[] = {
      // Also valid GBK (it reads as 骞村害鎶ュ憡): UTF-8 is taken first.
      {"utf-8 of an earlier set", utf8, utf8},
      {"utf-8 no code page holds", emoji, emoji},
      {"neither", "\xFF\xFE.txt", "\xFF\xFE.txt"},
      {"cut double byte", "abc\xC4", "abc\xC4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RecordedToNative(c.recorded), c.native);
  }
}

TEST_F(RecordedTextTest, OtherCodePages) {
  if (!Converts()) GTEST_SKIP() << "the system's code page is the recorded one";
  const std::string cafe = "caf\xC3\xA9";                    // café
  const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC.txt";  // 日本.txt
  const std::string emoji = "\xF0\x9F\x98\x80";
  const struct {
    uint32_t code_page;
    std::string native;
    bool recordable;
    std::string recorded;
  } cases[] = {
      {1252, cafe, true, "caf\xE9"},
      {1252, japanese, false, ""},
      {932, japanese, true, "\x93\xFA\x96\x7B.txt"},
      {932, cafe, false, ""},
      {950, japanese, true, "\xA4\xE9\xA5\xBB.txt"},
      {65001, emoji, true, emoji},
      {65001, "\xFF", true, "\xFF"},  // byte for byte, as before names were converted
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code_page);
    std::string reason;
    ASSERT_TRUE(SetRecordCodePage(c.code_page, &reason)) << reason;
    EXPECT_EQ(RecordCodePage(), c.code_page);
    std::string recorded;
    ASSERT_EQ(NativeToRecorded(c.native, &recorded), c.recordable);
    if (c.recordable) {
      EXPECT_EQ(recorded, c.recorded);
      EXPECT_EQ(RecordedToNative(recorded), c.native);
    }
  }
}

TEST_F(RecordedTextTest, CodePagesThatAreRefused) {
  if (!Converts()) GTEST_SKIP() << "the system's code page is the recorded one";
  for (uint32_t code_page : {0u, 437u, 850u, 1200u, 1259u, 20936u, 65000u}) {
    SCOPED_TRACE(code_page);
    std::string reason;
    EXPECT_FALSE(SetRecordCodePage(code_page, &reason));
    EXPECT_NE(reason.find(std::to_string(code_page)), std::string::npos) << reason;
    EXPECT_EQ(RecordCodePage(), kDefaultRecordCodePage);
  }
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
