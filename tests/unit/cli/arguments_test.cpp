// The command line's words: piece sizes, and what a split request becomes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/arguments.h"
#include "core/run/texts.h"
#include "core/run/pipeline.h"

namespace kelvaros::cli {
namespace {

// Feeds literal command words to the parser and compares what comes back with exact numbers or
// message fragments. ParsePieceSize is tried alone first, then through ParseCommandLine, which
// fills a CommandLine or an error text. Each parse gets a fresh CommandLine, so no case sees
// another's options. The one state that outlives a test is the language of the texts, which the
// refusal test switches and sets back.
constexpr uint64_t K = 1024;
constexpr uint64_t M = 1024 * K;
constexpr uint64_t G = 1024 * M;

// The last two rows sit at the upper end of the range: 9223372036854775807 is 2^63 - 1, and
// 8589934591G is 2^63 - 2^30, the largest whole number of G below 2^63.
TEST(PieceSizeTest, UnitsAndDecimalsGiveExactBytes) {
  struct Case {
    const char* text;
    uint64_t bytes;
  } cases[] = {
      {"401", 401 * K},  // no unit: K, as the window program's KB
      {"1350K", 1350 * K},      {"1350kb", 1350 * K},   {"500KiB", 500 * K},
      {"2M", 2 * M},            {"2m", 2 * M},          {"2MB", 2 * M},
      {"10MiB", 10 * M},        {"10mib", 10 * M},      {"1G", G},
      {"10G", 10 * G},          {"3gb", 3 * G},         {"4GiB", 4 * G},
      {"1.5M", 1572864},        {"1.5", 1536},          {".5M", M / 2},
      {"2.", 2 * K},            {"1.3K", 1331},  // 1331.2 bytes: the fraction dropped
      {"0.001K", 1},            {"512001B", 512001},    {"1b", 1},
      {"2.25G", 2 * G + G / 4}, {"0.1234567891G", 132560717},  // nine decimals count
      {"007K", 7 * K},
      {"9223372036854775807B", 9223372036854775807ull},
      {"8589934591G", 8589934591ull * G},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // No row expects 0, so a parser that returned true without writing the size would fail.
    uint64_t bytes = 0;
    EXPECT_TRUE(ParsePieceSize(c.text, &bytes));
    EXPECT_EQ(bytes, c.bytes);
  }
}

TEST(PieceSizeTest, AnythingElseIsRefused) {
  // Some of these are well formed and fail on their value alone: 0.0001B drops to 0 bytes, and
  // 8589934592G is exactly 2^63, one past the largest size taken.
  for (const char* text :
       {"", "0", "0K", "0.0M", "0.0001B", "-5", "-1M", "+5", "10x", "M", "K", ".", ".K",
        "1.5.2", "1e3", " 5", "5 ", "5 K", "1,5M", "5KK", "5T", "5KBB", "5iB", "0x10",
        "9223372036854775808B", "8589934592G", "99999999999999999999"}) {
    SCOPED_TRACE(text);
    uint64_t bytes = 77;
    EXPECT_FALSE(ParsePieceSize(text, &bytes));
  }
}

bool Parse(std::vector<std::string> args, CommandLine* line, std::string* error) {
  return ParseCommandLine(args, line, error);
}

// The value may be the next word, follow "=", or be joined to the letter: "-s401" has no unit and
// so gives 401 * 1024 = 410624 bytes.
TEST(SplitWordsTest, SizesReachTheRequestInBytes) {
  struct Case {
    std::vector<std::string> args;
    uint64_t piece_bytes;
  } cases[] = {
      {{"split", "a.bin", "-s", "1.5M"}, 1572864},
      {{"split", "a.bin", "--size=10G"}, 10 * G},
      {{"split", "a.bin", "-s401"}, 401 * K},
      {{"split", "a.bin", "-s", "500K"}, 500 * K},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[2]);
    CommandLine line;
    std::string error;
    ASSERT_TRUE(Parse(c.args, &line, &error)) << error;
    EXPECT_EQ(line.split.mode, SplitMode::kBySize);
    EXPECT_EQ(line.split.piece_bytes, c.piece_bytes);
  }
  // Presets keep the window program's fields.
  CommandLine line;
  std::string error;
  ASSERT_TRUE(Parse({"split", "a.bin", "-p", "dvd"}, &line, &error));
  // A preset's size travels as text plus a unit flag, with piece_bytes left at 0, unlike a size
  // given with -s.
  EXPECT_EQ(line.split.piece_bytes, 0u);
  EXPECT_EQ(line.split.value_text, "4470");
  EXPECT_FALSE(line.split.unit_kb);
}

TEST(SplitWordsTest, RefusedWordsSayWhatIsAccepted) {
  struct Case {
    std::vector<std::string> args;
    // A fragment looked for anywhere in the message, so the wording around it may change freely.
    const char* said;
  } cases[] = {
      {{"split", "a.bin", "-s", "-5"}, "-s takes a piece size larger than 0: a number"},
      {{"split", "a.bin", "-s", "10x"}, "G, GB or GiB"},
      {{"split", "a.bin", "-s", "0"}, "not '0'"},
      {{"split", "a.bin", "-n", "a/b"}, "-n takes a base name, not a path: 'a/b'"},
      {{"split", "a.bin", "--name=/tmp/x"}, "give the folder with -d"},
  };
  // The messages in English, as outside a zh locale.
  texts::UseLanguage(texts::Language::kEnglish);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[2] + " " + c.args.back());
    CommandLine line;
    std::string error;
    // These checks must not be ASSERTs: one that failed would leave the function before the
    // language is set back, and later tests would run with English texts.
    EXPECT_FALSE(Parse(c.args, &line, &error));
    EXPECT_NE(error.find(c.said), std::string::npos) << error;
  }
  texts::UseLanguage(texts::Language::kChinese);
}

TEST(SplitWordsTest, ForceIsAnOptionOfSplitAndJoin) {
  for (const char* command : {"split", "join"}) {
    for (const char* word : {"-f", "--force"}) {
      SCOPED_TRACE(std::string(command) + " " + word);
      CommandLine line;
      std::string error;
      ASSERT_TRUE(Parse({command, "a.000", word}, &line, &error)) << error;
      EXPECT_TRUE(line.force);
    }
  }
  CommandLine line;
  std::string error;
  // The same word that split and join accept makes the whole parse fail for info.
  EXPECT_FALSE(Parse({"info", "a.000", "-f"}, &line, &error));
}

}  // namespace
}  // namespace kelvaros::cli

namespace kelvaros::cli {
namespace {

// The expected default is asked of DefaultThreads() instead of being written as a number, so the
// rows hold whatever it returns.
TEST(ThreadsWordTest, GivenOrTheOneDefaultForEveryStep) {
  struct Case {
    std::vector<std::string> args;
    unsigned threads;
  } cases[] = {
      {{"split", "a.bin"}, DefaultThreads()},
      {{"split", "a.bin", "--threads", "3", "--recovery", "10"}, 3},
      {{"join", "S_a.000", "--threads=1"}, 1},
      {{"join", "S_a.000"}, DefaultThreads()},
  };
  for (const Case& c : cases) {
    CommandLine line;
    std::string error;
    ASSERT_TRUE(ParseCommandLine(c.args, &line, &error)) << error;
    EXPECT_EQ(line.threads, c.threads) << c.args.size();
  }
}

}  // namespace
}  // namespace kelvaros::cli
