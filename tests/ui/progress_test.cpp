// The progress bar and the status line during a split: the bar's range for
// files below and above 2 GiB, and the running text with elapsed time,
// remaining time and megabytes. Each run is stopped once it has shown them.
#include <regex>

#include "tests/ui/ui_test.h"

namespace kelvaros::ui {
namespace {

struct Scale {
  const char* name;
  uint64_t size;
  int range;  // the bar's upper end
  const char* total_mb;
};

void PrintTo(const Scale& value, std::ostream* os) { *os << value.name; }

class ProgressScale : public UiTest, public ::testing::WithParamInterface<Scale> {};

TEST_P(ProgressScale, BarRangeAndRunningStatusText) {
  const Scale& scale = GetParam();
  MakeFolder(Path("out"));
  std::string big = Path("big.bin");
  MakeSparseFile(big, scale.size);
  app.Start();
  FillSplit(big, Path("out"), "S_big");
  app.Choose(app.split(), splitpage::kByCount);
  app.SetText(app.split(), splitpage::kValue, "3");
  // No checksum pass; Blowfish keeps the run slow enough to watch.
  app.Tick(app.options(), optionspage::kNoChecksum, true);
  app.Choose(app.options(), optionspage::kBlowfish);
  Encrypt("slow");
  app.Press(app.split(), splitpage::kSplit);
  ASSERT_TRUE(app.WaitUntil([&] { return app.Progress() > 0; })) << "the bar does not move";
  EXPECT_EQ(app.ProgressMax(), scale.range);
  std::regex running(
      std::string("已用: \\d\\d:\\d\\d:\\d\\d\t\t剩余: \\d\\d:\\d\\d:\\d\\d\t\t\\d+MB/") +
      scale.total_mb + "MB");
  std::string status;
  EXPECT_TRUE(app.WaitUntil([&] {
    status = app.Status();
    return std::regex_match(status, running);
  })) << "status line: "
      << status;
  app.PressNoSync(app.split(), splitpage::kSplit);
  EXPECT_TRUE(app.WaitForText(app.split(), splitpage::kSplit, says::kSplitButton));
  ExpectQuiet(1000);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ProgressScale,
    ::testing::Values(Scale{"mib_300", 300ull << 20, 314572800, "300"},
                      Scale{"largest_without_divisor", 2147483645ull, 2147483645, "2047"},
                      Scale{"smallest_with_divisor_2", 2147483646ull, 1073741823, "2047"},
                      Scale{"gib_10", 10ull << 30, 1342177280, "10240"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvaros::ui
