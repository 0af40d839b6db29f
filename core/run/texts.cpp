// The language of the fixed texts, chosen once at a program's start. (The
// texts shown until then, Chinese, are set in texts_zh.cpp: a program that
// never chooses, the joiner program, links no other table.)
#include "core/run/texts.h"

namespace kelvaros::texts {

namespace {
Language current_language = Language::kChinese;
}  // namespace

const Table& TableOf(Language language) {
  return language == Language::kEnglish ? EnglishTable() : ChineseTable();
}

void UseLanguage(Language language) {
  current_texts = TableOf(language);
  current_language = language;
}

Language CurrentLanguage() { return current_language; }

}  // namespace kelvaros::texts
