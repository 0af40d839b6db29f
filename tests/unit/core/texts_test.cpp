// The fixed texts: every language's table gives every text, with the same
// % fields in the same order; the language chosen is the one shown.
#include "core/run/texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/printf_fields.h"

namespace kelvaros::texts {
namespace {

using test_data::PrintfFields;

TEST(TextsTest, EveryTableGivesEveryTextWithTheSameFields) {
  const Table& zh = ChineseTable();
  const Table& en = EnglishTable();
#define KELVAROS_CHECK_TEXT(id)                                      \
  ASSERT_NE(zh.id, nullptr) << #id;                                  \
  ASSERT_NE(en.id, nullptr) << #id;                                  \
  EXPECT_NE(std::string(en.id), "") << #id;                          \
  EXPECT_EQ(PrintfFields(zh.id), PrintfFields(en.id)) << #id << ": " << en.id;
  KELVAROS_TEXTS(KELVAROS_CHECK_TEXT)
#undef KELVAROS_CHECK_TEXT
}

TEST(TextsTest, TheLanguageChosenIsShownAndChineseIsKeptAsItWas) {
  EXPECT_EQ(CurrentLanguage(), Language::kChinese) << "the start, before any choice";
  EXPECT_STREQ(kBufferLargerThanPiece, "您不能将“缓存大小”设置为大于组块大小！");
  UseLanguage(Language::kEnglish);
  EXPECT_STREQ(kBufferLargerThanPiece, "The buffer size cannot be larger than the piece size!");
  EXPECT_STREQ(kCaptionError, "Error");
  EXPECT_EQ(CurrentLanguage(), Language::kEnglish);
  UseLanguage(Language::kChinese);
  EXPECT_STREQ(kCaptionError, "错误");
  EXPECT_STREQ(kMissingPiece, "文件: %s 无法找到，请输入有此文件的磁盘");
}

}  // namespace
}  // namespace kelvaros::texts
