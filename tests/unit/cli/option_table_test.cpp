// The option table against what tells the user about the options: the
// usage text, the bash completion and the man page, option by option.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "cli/arguments.h"

namespace kelvaros::cli {
namespace {

std::string ReadSource(const std::string& path) {
  std::ifstream in(std::string(KELVAROS_SOURCE_DIR) + "/" + path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

const std::pair<const char*, unsigned> kCommands[] = {
    {"split", kOnSplit}, {"join", kOnJoin}, {"info", kOnInfo},
    {"verify", kOnVerify}, {"repair", kOnRepair}};

// "-d --dir" for each row a command takes.
std::set<std::string> TableWords(unsigned command) {
  std::set<std::string> words;
  for (const OptionRow& row : Options()) {
    if ((row.commands & command) == 0) continue;
    words.insert(std::string("--") + row.name);
    if (row.letter != 0) words.insert(std::string("-") + row.letter);
  }
  return words;
}

std::set<std::string> OptionWords(const std::string& text) {
  std::set<std::string> words;
  static const std::regex word(R"((^|[\s"|(])(--?[a-zA-Z][a-z0-9-]*))");
  for (std::sregex_iterator it(text.begin(), text.end(), word), end; it != end; ++it) {
    words.insert((*it)[2]);
  }
  return words;
}

TEST(OptionTableTest, CompletionOffersEachCommandItsOptionsAndNoOthers) {
  const std::string completion = ReadSource("cli/completion/kelvaros");
  ASSERT_FALSE(completion.empty());
  for (const auto& [name, bit] : kCommands) {
    SCOPED_TRACE(name);
    // The command's case: "split)" up to its ";;".
    const size_t at = completion.find(std::string("      ") + name + ")\n");
    ASSERT_NE(at, std::string::npos);
    const size_t end = completion.find(";;", at);
    EXPECT_EQ(OptionWords(completion.substr(at, end - at)), TableWords(bit));
  }
  // The options that take a value complete their value (or nothing), not
  // an option name: each is a pattern of the case on the previous word.
  const size_t from = completion.find("case $prev in");
  std::istringstream block(completion.substr(from, completion.find("esac", from) - from));
  std::string prev;  // the patterns' lines: "-d | --dir)", "--buffer | \\"
  for (std::string line; std::getline(block, line);) {
    const size_t start = line.find_first_not_of(' ');
    if (start != std::string::npos && line[start] == '-' &&
        (line.back() == ')' || line.back() == '\\')) {
      prev += line + "\n";
    }
  }
  std::set<std::string> with_value;
  for (const OptionRow& row : Options()) {
    if (row.value == nullptr) continue;
    with_value.insert(std::string("--") + row.name);
    if (row.letter != 0) with_value.insert(std::string("-") + row.letter);
  }
  EXPECT_EQ(OptionWords(prev), with_value);
}

// The first line of an item of the man page as troff shows it: the
// macro's arguments (quoted or not) joined, fonts and escapes dropped:
// ".BR \\-d ", " \\-\\-dir" is "-d, --dir".
std::string ManItem(const std::string& line) {
  std::string shown;
  size_t at = line.find(' ');
  while (at != std::string::npos && at < line.size()) {
    if (line[at] == ' ') {
      ++at;
    } else if (line[at] == '"') {
      const size_t end = line.find('"', at + 1);
      shown += line.substr(at + 1, end - at - 1);
      at = end == std::string::npos ? end : end + 1;
    } else {
      const size_t end = line.find(' ', at);
      shown += line.substr(at, end - at);
      at = end;
    }
  }
  shown = std::regex_replace(shown, std::regex(R"(\\-)"), "-");
  return std::regex_replace(shown, std::regex(R"(\\f[IRBP])"), "");
}

TEST(OptionTableTest, ManPageHasAnItemForEveryOptionWithItsLetterAndValue) {
  const std::string man = ReadSource("docs/kelvaros.1");
  ASSERT_FALSE(man.empty());
  std::string items;  // every item's first line, options only
  std::istringstream lines(man);
  std::string line;
  bool item = false;
  while (std::getline(lines, line)) {
    if (item && line.rfind(".B", 0) == 0) items += ManItem(line) + "\n";
    item = line == ".TP";
  }
  for (const OptionRow& row : Options()) {
    SCOPED_TRACE(row.name);
    std::string shown = std::string("--") + row.name;
    if (row.letter != 0) shown = std::string("-") + row.letter + ", " + shown;
    if (row.value != nullptr) shown += std::string(" ") + row.value;
    // Whole: followed by the line's end or a comma.
    EXPECT_TRUE(std::regex_search(items, std::regex("(^|[ ,])" + shown + "($|,)",
                                                    std::regex::multiline)))
        << "no item '" << shown << "' in:\n" << items;
  }
  std::set<std::string> table = TableWords(kOnSplit | kOnJoin | kOnInfo | kOnVerify | kOnRepair);
  table.insert({"-V", "--version"});
  EXPECT_EQ(OptionWords(items), table);
}

TEST(OptionTableTest, UsageTextShowsEveryOptionWithItsLetterAndValue) {
 for (const char* text : {kUsage, kUsageChinese}) {
  const std::string usage = text;
  for (const OptionRow& row : Options()) {
    SCOPED_TRACE(std::string(row.name) + (text == kUsage ? "" : " (Chinese)"));
    std::string shown = std::string("--") + row.name;
    if (row.letter != 0) shown = std::string("-") + row.letter + ", " + shown;
    if (row.value != nullptr) shown += std::string(" ") + row.value;
    EXPECT_TRUE(std::regex_search(usage, std::regex("(  |, )" + shown + "( |,|\n)")))
        << "no '" << shown << "' in the usage text";
  }
  // And it names no option the table lacks.
  std::set<std::string> table = TableWords(kOnSplit | kOnJoin | kOnInfo | kOnVerify | kOnRepair);
  table.insert({"-V", "--version"});
  for (const std::string& word : OptionWords(usage)) EXPECT_EQ(table.count(word), 1u) << word;
 }
}

TEST(OptionTableTest, NamesAndLettersAreUniqueAndEveryOptionBelongsToACommand) {
  std::set<std::string> names;
  std::set<char> letters;
  for (const OptionRow& row : Options()) {
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    if (row.letter != 0) {
      EXPECT_TRUE(letters.insert(row.letter).second) << row.letter;
    }
    EXPECT_NE(row.commands, 0u) << row.name;
    EXPECT_NE(row.set, nullptr) << row.name;
  }
}

}  // namespace
}  // namespace kelvaros::cli
