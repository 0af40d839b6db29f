// Number parsing, the Options checks, pacing and the progress arithmetic.
#include <gtest/gtest.h>

#include "core/run/options.h"
#include "core/run/progress.h"
#include "core/run/texts.h"
#include "test_support.h"

namespace kelvaros {
namespace {

TEST(ParseNumber, ReadsLeadingDecimalDigits) {
  const std::vector<std::pair<std::string, int64_t>> cases = {
      {"500", 500}, {"  42abc", 42}, {"+7", 7},
      {"-5", -5},   {"abc", 0},      {"", 0},
      {" - 3", 0},  {"0012", 12},    {"99999999999999999999999", INT64_MAX}};
  for (const auto& c : cases) EXPECT_EQ(ParseNumber(c.first), c.second) << c.first;
}

TEST(CheckOptions, RefusesBadBufferAndRateInOrder) {
  struct Case {
    std::string buffer, rate;
    const char* message;  // nullptr: accepted
  };
  const std::vector<Case> cases = {
      {"", "25", texts::kBadBufferSize},
      {"0", "25", texts::kBadBufferSize},
      {"abc", "25", texts::kBadBufferSize},
      {"399", "25", texts::kBufferTooSmall},
      {"-5", "25", texts::kBufferTooSmall},
      {"400", "25", nullptr},
      {"400", "1", texts::kBadTransferRate},
      {"400", "200", texts::kBadTransferRate},
      {"400", "2", nullptr},
      {"400", "199", nullptr},
      {"399", "1", texts::kBufferTooSmall},
      {"99999999", "25", texts::kBadBufferSize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buffer + " / " + c.rate);
    OptionsInput in;
    in.buffer_kb = c.buffer;
    in.rate = c.rate;
    ProgramOptions out;
    const char* message = nullptr;
    bool ok = CheckOptions(in, &out, &message);
    if (c.message) {
      EXPECT_FALSE(ok);
      EXPECT_STREQ(message, c.message);
    } else {
      EXPECT_TRUE(ok);
      EXPECT_EQ(out.buffer_size, ParseNumber(c.buffer) * 1024);
    }
  }
}

// The pauses a run sees: each buffer pair (twice the buffer size) at the
// transfer rate takes `pause` ms; pauses under 50 ms wait until 500 MiB
// have gone by first. Bytes are added just up to each threshold and then
// one more, since a pause comes only once the count passes it.
TEST(Pacer, PausesByTheTransferRate) {
  struct Case {
    uint32_t buffer_kb;
    int32_t rate;
    uint32_t pause;   // ms, every time
    uint64_t first;   // bytes passed before the first pause
    uint64_t step;    // bytes between pauses
  };
  for (const Case& c : {Case{51200, 2, 50, 104857600, 104857600},
                        Case{51199, 2, 49, 524288000, 104855552},
                        Case{500, 25, 0, 524288000, 1024000},
                        Case{400, 199, 0, 524288000, 819200}}) {
    SCOPED_TRACE(testing::Message() << c.buffer_kb << " KB at " << c.rate << " MB/s");
    std::vector<uint32_t> sleeps;
    Pacer pacer(c.buffer_kb * 1024, c.rate, [&](uint32_t ms) { sleeps.push_back(ms); });
    pacer.Add(c.first);
    EXPECT_TRUE(sleeps.empty());  // strictly more is needed
    pacer.Add(1);
    ASSERT_EQ(sleeps.size(), 1u);
    pacer.Add(c.step - 1);
    EXPECT_EQ(sleeps.size(), 1u);
    pacer.Add(1);
    ASSERT_EQ(sleeps.size(), 2u);
    EXPECT_EQ(sleeps[0], c.pause);
    EXPECT_EQ(sleeps[1], c.pause);
  }
}

TEST(ProgressReporter, DivisorKeepsTheRangeIn31Bits) {
  EXPECT_EQ(ProgressReporter::DivisorFor(0), 1u);
  EXPECT_EQ(ProgressReporter::DivisorFor(2147483645ull), 1u);
  EXPECT_EQ(ProgressReporter::DivisorFor(2147483646ull), 2u);
  EXPECT_EQ(ProgressReporter::DivisorFor(10737418240ull), 8u);
  test::FakeUi ui;
  ProgressReporter p(ui, [] { return int64_t{0}; });
  p.Begin(2147483646ull);
  EXPECT_EQ(ui.range, 1073741823u);
  p.Begin(10737418240ull);
  EXPECT_EQ(ui.range, 1342177280u);
}

TEST(ProgressReporter, AnyTotalFitsTheBar) {
  // Totals a crafted trailer can record, up to the largest 64-bit value.
  for (uint64_t total : {uint64_t{1} << 62, (uint64_t{1} << 62) + 1, uint64_t{1} << 63,
                         UINT64_MAX}) {
    SCOPED_TRACE(total);
    test::FakeUi ui;
    ProgressReporter p(ui, [] { return int64_t{5}; });
    p.Begin(total);
    EXPECT_GE(ui.range, 0x3FFFFFFFu);
    EXPECT_LE(ui.range, 0x7FFFFFFDu);
    p.Update(total / 2, total);
    p.Update(total, total);
    EXPECT_EQ(ui.positions.back(), ui.range);
  }
}

TEST(ProgressReporter, StatusTextFormat) {
  EXPECT_EQ(ProgressReporter::StatusText(65, 130, 312ull << 20, 940ull << 20),
            "已用: 00:01:05\t\t剩余: 00:02:10\t\t312MB/940MB");
  EXPECT_EQ(ProgressReporter::StatusText(360000, 0, 0, 0),
            "已用: 100:00:00\t\t剩余: 00:00:00\t\t0MB/0MB");
}

TEST(ProgressReporter, RewritesTheStatusAtMostOncePerSecond) {
  test::FakeUi ui;
  int64_t now = 1000;
  ProgressReporter p(ui, [&] { return now; });
  p.Begin(100);
  p.Update(10, 100);  // elapsed 0 differs from the initial 1
  p.Update(20, 100);  // same second
  EXPECT_EQ(ui.positions.size(), 3u);
  EXPECT_EQ(ui.status.size(), 1u);
  now = 1030;
  p.Update(50, 100);
  ASSERT_EQ(ui.status.size(), 2u);
  EXPECT_NE(ui.status.back().find("已用: 00:00:30\t\t剩余: 00:00:30"), std::string::npos);
  p.Update(100, 100);
  EXPECT_EQ(ui.status.back(), texts::kDone);
}

TEST(ProgressReporter, EmptyTotalAndNothingDoneYet) {
  test::FakeUi ui;
  int64_t now = 5;
  ProgressReporter p(ui, [&] { return now; });
  p.Begin(0);
  EXPECT_EQ(ui.range, 0u);
  p.Update(0, 0);
  EXPECT_EQ(ui.status.back(), texts::kDone);
  p.Begin(1000);
  now = 7;
  p.Update(0, 1000);  // no speed yet: no estimate, no crash
  EXPECT_NE(ui.status.back().find("剩余: 00:00:00"), std::string::npos);
}

}  // namespace
}  // namespace kelvaros
