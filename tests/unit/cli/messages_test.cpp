// The command line's texts: every language's table gives every text, with
// the same fields in the same order; the language chosen for the core's
// texts is the one they speak; the fields are filled in order.
#include "cli/messages.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/unit/printf_fields.h"

namespace kelvaros::cli {
namespace {

using test_data::PrintfFields;

TEST(MessagesTest, EveryTableGivesEveryTextWithTheSameFields) {
  const MessageTable& zh = ChineseMessages();
  const MessageTable& en = EnglishMessages();
  // Format fills only %s (and writes %% as %): no other field may appear.
  auto only_strings = [](const char* text) {
    for (const std::string& field : PrintfFields(text)) {
      if (field != "%s" && field != "%%") return false;
    }
    return true;
  };
#define KELVAROS_CHECK_MESSAGE(id)                                            \
  ASSERT_NE(zh.id, nullptr) << #id;                                          \
  ASSERT_NE(en.id, nullptr) << #id;                                          \
  EXPECT_NE(std::string(zh.id), "") << #id;                                  \
  EXPECT_NE(std::string(en.id), "") << #id;                                  \
  EXPECT_EQ(PrintfFields(zh.id), PrintfFields(en.id)) << #id << ": " << en.id; \
  EXPECT_TRUE(only_strings(en.id)) << #id << ": " << en.id;                  \
  EXPECT_TRUE(only_strings(zh.id)) << #id << ": " << zh.id;
  KELVAROS_CLI_MESSAGES(KELVAROS_CHECK_MESSAGE)
#undef KELVAROS_CHECK_MESSAGE
}

TEST(MessagesTest, TheCoreTextsLanguageIsSpoken) {
  texts::UseLanguage(texts::Language::kEnglish);
  EXPECT_STREQ(Msg().kPasswordPrompt, "Password: ");
  EXPECT_EQ(Count(1, Msg().kBlockOne, Msg().kBlockMany), "1 block");
  EXPECT_EQ(Count(2, Msg().kBlockOne, Msg().kBlockMany), "2 blocks");
  texts::UseLanguage(texts::Language::kChinese);
  EXPECT_STREQ(Msg().kPasswordPrompt, "密码: ");
  EXPECT_EQ(Count(1, Msg().kBlockOne, Msg().kBlockMany), "1 个数据块");
}

TEST(MessagesTest, FieldsAreFilledInOrder) {
  EXPECT_EQ(Format("%s exists; give %s", {"'a'", "-f"}), "'a' exists; give -f");
  // A value is put in as it is: a % or %s in it is no field.
  EXPECT_EQ(Format("'%s' at 100%%", {"50%s"}), "'50%s' at 100%");
  // A field without a value is left out; a value without a field is unused.
  EXPECT_EQ(Format("%s and %s", {"one"}), "one and ");
  EXPECT_EQ(Format("none", {"unused"}), "none");
}

}  // namespace
}  // namespace kelvaros::cli
