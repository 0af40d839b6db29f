// Runs that are stopped, given up or changed on the way: the Stop button of
// both pages, the delete options (honoured only on success, read when the
// run succeeds), and a split and a join running at the same time.
//
// A slow split comes from a big sparse source enciphered with Blowfish (the
// engine rests after every Blowfish buffer), so a run is still going when
// the test presses Stop; the test waits for the bar to move first.
#include "tests/ui/ui_test.h"

namespace kelvaros::ui {
namespace {

using namespace splitpage;

constexpr uint64_t kMiB = 1048576;

class Stop : public UiTest {
 protected:
  // A Split page ready to cut `size` bytes of big.bin into `pieces` pieces
  // with Blowfish, into "out".
  std::string PrepareSlowSplit(uint64_t size, int pieces) {
    MakeFolder(Path("out"));
    std::string big = Path("big.bin");
    MakeSparseFile(big, size);
    app.Start();
    FillSplit(big, Path("out"), "S_big");
    app.Choose(app.split(), kByCount);
    app.SetText(app.split(), kValue, std::to_string(pieces));
    app.Choose(app.options(), optionspage::kBlowfish);
    app.Tick(app.split(), kEncrypt, true);
    app.SetText(app.split(), kPassword, "slow");
    return big;
  }
  // Presses Split and waits until the bar moves.
  void StartAndWaitForProgress(HWND page, int button) {
    app.Press(page, button);
    EXPECT_TRUE(app.WaitForText(page, button, says::kStopButton));
    ASSERT_TRUE(app.WaitUntil([&] { return app.Progress() > 0 || app.MessageBoxWithin(0); }))
        << "the run does not move the bar";
    ASSERT_FALSE(app.MessageBoxWithin(0))
        << "the run ended with a message: " << app.MessageBoxWithin(0)->text;
  }
  // Presses Stop and reads the caption and status line once the press is
  // handled. A progress update the worker sent before it saw the flag may
  // still rewrite the status line after the press, by design; the stopped
  // worker says "已停止！" again as it ends, so the line is waited for.
  void PressStop(HWND page, int button, const std::string& caption) {
    app.PressNoSync(page, button);
    EXPECT_TRUE(app.WaitUntil([&] { return app.Text(page, button) == caption; }));
    EXPECT_TRUE(app.WaitUntil([&] { return app.Status() == says::kStopped; }))
        << "the status line says \"" << app.Status() << "\"";
  }
};

TEST_F(Stop, SplitStoppedDuringTransferKeepsItsSourceAndSaysNothing) {
  std::string big = PrepareSlowSplit(300 * kMiB, 3);
  app.Tick(app.options(), optionspage::kDeleteSource, true);
  StartAndWaitForProgress(app.split(), kSplit);
  PressStop(app.split(), kSplit, says::kSplitButton);
  ExpectQuiet();
  EXPECT_EQ(app.Text(app.split(), kSplit), says::kSplitButton);
  EXPECT_EQ(SizeOf(big), 300 * kMiB) << "a stopped split keeps its source";
  EXPECT_TRUE(Exists(Path("out\\S_big.000")));
  EXPECT_FALSE(Exists(Path("out\\S_big.002"))) << "the split went on after Stop";
  EXPECT_LT(app.Progress(), app.ProgressMax());
}

TEST_F(Stop, SplitPressedTwiceQuicklyStartsAndStopsOneRun) {
  std::string big = PrepareSlowSplit(300 * kMiB, 3);
  app.Tick(app.options(), optionspage::kDeleteSource, true);
  app.PressNoSync(app.split(), kSplit);
  app.PressNoSync(app.split(), kSplit);
  app.Sync();
  // The status line is not looked at: the worker, started by the first
  // press, may announce its checksum pass after the Stop text.
  EXPECT_EQ(app.Text(app.split(), kSplit), says::kSplitButton);
  ExpectQuiet();
  EXPECT_TRUE(Exists(big));
  // Stopped before its first buffer: the first piece holds the 644-byte
  // set record only, and no other piece was made.
  EXPECT_EQ(SizeOf(Path("out\\S_big.000")), 644u);
  EXPECT_EQ(FilesIn(Path("out")), std::vector<std::string>{"S_big.000"});
}

TEST_F(Stop, JoinStoppedFinishesThePieceInHandThenEndsQuietly) {
  // Two pieces of 100 MiB, Blowfish: the join rests after every buffer.
  MakeFolder(Path("set"));
  MakeFolder(Path("out"));
  std::string big = Path("big.bin");
  MakeSparseFile(big, 200 * kMiB);
  CliSplit({big, "-d", Path("set"), "-c", "2", "-e", "--cipher", "blowfish", "--buffer", "20000"},
           "slow");
  std::string first = Path("set\\S_big.000");
  app.Start();
  app.ShowPage(1);
  FillJoin(first, Path("out"));
  app.Tick(app.options(), optionspage::kDeletePieces, true);
  app.Press(app.join(), joinpage::kJoin);
  HWND prompt = AnswerPrompt("slow");
  ASSERT_TRUE(app.WaitUntil([&] { return !IsWindow(prompt); }));
  ASSERT_TRUE(app.WaitUntil([&] { return app.Progress() > 0; }));
  PressStop(app.join(), joinpage::kJoin, says::kJoinButton);
  // The worker reads the first piece to its end and stops there: what it
  // wrote, the first piece's data, stays under the incomplete name.
  uint64_t first_data = SizeOf(first) - 644;
  std::string kept = Path("out\\big.bin.incomplete");
  EXPECT_TRUE(app.WaitUntil([&] { return SizeOf(kept) == first_data; }))
      << "output size " << SizeOf(kept) << ", first piece's data " << first_data;
  ExpectQuiet();
  EXPECT_EQ(SizeOf(kept), first_data);
  EXPECT_FALSE(Exists(Path("out\\big.bin")));
  EXPECT_EQ(FilesIn(Path("set")).size(), 2u) << "a stopped join deletes no piece";
}

TEST_F(Stop, SplitStoppedEarlyLeavesATrailerThatClaimsNoChecksum) {
  MakeFolder(Path("out"));
  std::string big = Path("big.bin");
  MakeSparseFile(big, 2ull << 30);
  app.Start();
  FillSplit(big, Path("out"), "S_big");
  app.Choose(app.split(), kByCount);
  app.SetText(app.split(), kValue, "3");
  app.Press(app.split(), kSplit);
  // The set fits on the disk: the checksum is taken as the source is split
  // and set in the trailer only at the end.
  ASSERT_TRUE(app.WaitUntil([&] { return Exists(Path("out\\S_big.000")); }));
  PressStop(app.split(), kSplit, says::kSplitButton);
  ExpectQuiet();
  std::string first = ReadBytes(Path("out\\S_big.000"));
  ASSERT_GE(first.size(), 644u);
  EXPECT_LT(first.size(), 644u + (2ull << 30) / 3);
  // The CRC-32 and its flag, at 595: never claimed by a split that did not
  // reach the end of its source.
  EXPECT_EQ(first.substr(595, 5), std::string(5, '\0'));
}

TEST_F(Stop, GivingUpAtTheSpacePromptKeepsTheSource) {
  // One piece of a sparse terabyte: more than the disk has free. Without a
  // checksum the source is not read before the question.
  MakeFolder(Path("out"));
  std::string source = Path("huge.bin");
  MakeSparseFile(source, 1ull << 40);
  app.Start();
  FillSplit(source, Path("out"), "S_huge");
  app.Choose(app.split(), kByCount);
  app.SetText(app.split(), kValue, "1");
  app.Tick(app.options(), optionspage::kNoChecksum, true);
  app.Tick(app.options(), optionspage::kDeleteSource, true);
  app.Press(app.split(), kSplit);
  // Not enough space: asked again after Yes.
  MessageBoxInfo ask = ExpectBox(caption::kError, says::kNoSpace, IDYES);
  EXPECT_FALSE(ask.has_icon);
  EXPECT_EQ(ask.buttons, (std::vector<int>{IDYES, IDNO}));
  ExpectBox(caption::kError, says::kNoSpace, IDNO);
  MessageBoxInfo box = ExpectBox(caption::kWarning, says::kAbandoned);
  EXPECT_TRUE(box.has_icon) << "warning icon";
  EXPECT_TRUE(app.WaitForText(app.split(), kSplit, says::kSplitButton));
  ExpectQuiet(500);
  EXPECT_EQ(SizeOf(source), 1ull << 40);
  EXPECT_EQ(FilesIn(Path("out")), std::vector<std::string>{});
}

TEST_F(Stop, AMissingFolderIsMadeWithoutAQuestion) {
  std::string bytes = NoiseBytes(3000000, 52);
  std::string source = Source("data.bin", bytes);
  app.Start();
  FillSplit(source, Path("later\\sub"), "S_data");
  SplitAndConfirm();
  EXPECT_EQ(FilesIn(Path("later\\sub")),
            (std::vector<std::string>{"S_data.000", "S_data.001", "S_data.002"}));
}

TEST_F(Stop, AFolderThatCannotBeMadeIsToldWithItsReason) {
  std::string source = Source("data.bin", NoiseBytes(3000000, 53));
  WriteBytes(Path("blocker"), "a file");
  app.Start();
  FillSplit(source, Path("blocker\\sub"), "S_data");
  app.Press(app.split(), kSplit);
  MessageBoxInfo box = app.WaitForMessageBox();
  EXPECT_EQ(box.caption, caption::kError);
  const std::string told = says::kFolderNotMade + Path("blocker\\sub") + "\n";
  EXPECT_EQ(box.text.substr(0, told.size()), told) << box.text;
  EXPECT_GT(box.text.size(), told.size()) << "no reason after the folder";
  app.Answer(box.window, IDOK);
  EXPECT_TRUE(app.WaitForText(app.split(), kSplit, says::kSplitButton));
  ExpectQuiet(300);
  EXPECT_TRUE(Exists(source));
}

TEST_F(Stop, SplitDeletesItsSourceOnlyAfterSuccess) {
  std::string source = Source("data.bin", NoiseBytes(3000000, 53));
  MakeFolder(Path("out"));
  app.Start();
  FillSplit(source, Path("out"), "S_data");
  app.Tick(app.options(), optionspage::kDeleteSource, true);
  SplitAndConfirm();
  EXPECT_FALSE(Exists(source));
  EXPECT_EQ(FilesIn(Path("out")).size(), 3u);
}

TEST_F(Stop, DeleteSourceCountsAsTickedWhenTheSplitSucceeds) {
  std::string big = PrepareSlowSplit(60 * kMiB, 2);
  StartAndWaitForProgress(app.split(), kSplit);
  // Ticked while the run goes on.
  app.Tick(app.options(), optionspage::kDeleteSource, true);
  ExpectBox(caption::kSuccess, says::kSplitDone);
  EXPECT_FALSE(Exists(big));
  EXPECT_EQ(FilesIn(Path("out")), (std::vector<std::string>{"S_big.000", "S_big.001"}));
}

TEST_F(Stop, SplitAndJoinRunAtTheSameTime) {
  // A small set to join while a slow split runs.
  MakeFolder(Path("set"));
  MakeFolder(Path("joined"));
  std::string bytes = NoiseBytes(2000000, 54);
  CliSplit({Source("data.bin", bytes), "-d", Path("set")});
  std::string big = PrepareSlowSplit(300 * kMiB, 3);
  StartAndWaitForProgress(app.split(), kSplit);
  app.ShowPage(1);
  FillJoin(Path("set\\S_data.000"), Path("joined"));
  JoinAndConfirm();
  EXPECT_TRUE(ReadBytes(Path("joined\\data.bin")) == bytes);
  EXPECT_EQ(app.Text(app.split(), kSplit), says::kStopButton) << "the split still runs";
  app.ShowPage(0);
  PressStop(app.split(), kSplit, says::kSplitButton);
  ExpectQuiet();
}

}  // namespace
}  // namespace kelvaros::ui
