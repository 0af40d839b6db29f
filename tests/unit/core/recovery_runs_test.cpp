// The runs that use recovery files (core/protect/recovery_runs.h), seen
// through a view that records what it is told, in order.
#include "core/protect/recovery_runs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/run/texts.h"
#include "core/set/naming.h"
#include "core/split/split_job.h"
#include "platform/platform.h"
#include "tests/unit/core/test_support.h"

namespace kelvaros {
namespace {

// Every call a front's view gets, as a word.
class RecordingView : public JoinRepairView {
 public:
  void Loaded(const std::vector<std::string>&) override { told.push_back("loaded"); }
  recovery::Progress StepBegins(RepairStep step) override {
    told.push_back(step == RepairStep::kVerifying ? "verifying" : "repairing");
    return recovery::Progress();
  }
  void Found(const recovery::VerifyReport&) override { told.push_back("found"); }
  void Ended(const SetRepair& repair) override {
    told.push_back("ended");
    ended = repair.result;
  }
  void RepairingFirst() override { told.push_back("first"); }
  void RepairingAfterJoin() override { told.push_back("after"); }
  JoinEnd BeforeJoinAfterRepair() override {
    told.push_back("check");
    return check;
  }
  void JoiningAgain() override { told.push_back("again"); }

  std::vector<std::string> told;
  SetRepairResult ended = SetRepairResult::kNoRecoveryFiles;
  JoinEnd check = JoinEnd::kJoined;
};

class RecordingSplitView : public SplitRecoveryView {
 public:
  bool SplitWritten(int pieces) override {
    written = pieces;
    return true;
  }
  recovery::Progress MakingBegins() override {
    ++making;
    return recovery::Progress();
  }
  int written = -1;
  int making = 0;
};

// Eleven pieces of about 400 KB, one block each, and recovery files of
// 20 percent (three recovery blocks), made by the split with recovery.
class RecoveryRunsTest : public ::testing::Test {
 public:  // for the damage table's functions
  SplitRecoveryEnd MakeSet(bool delete_source = false) {
    source_ = test::Random(11 * 410000 - 77, 5);
    SplitRequest request;
    request.source_path = dir_ / "data.bin";
    test::WriteAll(request.source_path, source_);
    request.destination_folder = dir_.str();
    request.base_name = "S_data";
    request.mode = SplitMode::kByCount;
    request.value_text = "11";
    request.options.buffer_kb = "400";
    SplitJob job;
    EXPECT_TRUE(CheckSplitRequest(request, &job).ok);
    first_ = FirstPieceOf(job);
    SplitRecoveryRequest protect;
    protect.percent = 20;
    protect.delete_source = [delete_source] { return delete_source; };
    // The split's own delete option is never the one that removes the
    // source: it would go before its recovery files exist.
    RunContext context{ui_, running_, [] { return true; }, [](uint32_t) {}};
    return SplitWithRecovery(job, context, nullptr, protect, split_view_);
  }
  std::string Piece(int i) const {
    std::string n = std::to_string(i);
    return dir_ / ("S_data." + std::string(3 - n.size(), '0') + n);
  }
  JoinRepairEnd Join(RecordingView& view) {
    JoinRequest request;
    request.first_piece = first_;
    request.destination_folder = out_;
    request.options.buffer_kb = "400";
    std::filesystem::create_directories(out_);
    RunContext context{join_ui_, running_, [] { return false; }, [](uint32_t) {}};
    return JoinWithRepair(request, context, view);
  }
  // The boxes with Yes and No: the missing-piece prompts.
  size_t Prompts() const {
    size_t n = 0;
    for (const test::Shown& s : join_ui_.shown) n += s.buttons == MessageButtons::kYesNo;
    return n;
  }
  bool Told(const char* text) const {
    for (const test::Shown& s : join_ui_.shown) {
      if (s.text == text) return true;
    }
    return false;
  }

  test::ScratchFolder dir_;
  std::string out_ = dir_ / "out";
  std::string source_;
  std::string first_;
  test::FakeUi ui_;
  test::FakeUi join_ui_;
  RunningFlag running_{1};
  RecordingSplitView split_view_;
};

TEST_F(RecoveryRunsTest, SplitMakesRecoveryFilesAndRemovesTheSourceOnlyAfterThem) {
  const SplitRecoveryEnd end = MakeSet(true);
  ASSERT_EQ(end.split, SplitOutcome::kCompleted);
  EXPECT_EQ(end.pieces, 11);
  EXPECT_EQ(split_view_.written, 11);
  EXPECT_EQ(split_view_.making, 1);
  ASSERT_TRUE(end.made.Done());
  EXPECT_EQ(end.made.plan.recovery_blocks, 3u);
  EXPECT_EQ(end.source, SourceEnd::kRemoved);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "data.bin"));
  EXPECT_FALSE(FindRecoveryFiles(first_).empty());
}

TEST_F(RecoveryRunsTest, SplitKeepsTheSourceUnlessAsked) {
  const SplitRecoveryEnd end = MakeSet(false);
  ASSERT_TRUE(end.made.Done());
  EXPECT_EQ(end.source, SourceEnd::kNotAsked);
  EXPECT_EQ(test::ReadAll(dir_ / "data.bin"), source_);
}

// Pieces gone or cut short that the recovery blocks rebuild are rebuilt
// before the join: no missing-piece prompt, no "abandoned", one join.
TEST_F(RecoveryRunsTest, MissingOrShortPiecesAreRebuiltBeforeTheJoin) {
  struct Case {
    const char* name;
    void (*harm)(const RecoveryRunsTest&);
  };
  const Case cases[] = {
      {"first piece removed", [](const RecoveryRunsTest& t) { platform::RemoveFile(t.Piece(0)); }},
      {"piece removed", [](const RecoveryRunsTest& t) { platform::RemoveFile(t.Piece(6)); }},
      {"piece emptied", [](const RecoveryRunsTest& t) { test::WriteAll(t.Piece(3), ""); }},
      {"piece cut short",
       [](const RecoveryRunsTest& t) { std::filesystem::resize_file(t.Piece(10), 1000); }},
      {"three pieces removed",
       [](const RecoveryRunsTest& t) {
         for (int i : {1, 5, 9}) platform::RemoveFile(t.Piece(i));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir_.str());
    std::filesystem::create_directories(dir_.str());
    join_ui_ = test::FakeUi();
    ASSERT_TRUE(MakeSet().made.Done());
    c.harm(*this);
    RecordingView view;
    const JoinRepairEnd end = Join(view);
    EXPECT_EQ(end.outcome, JoinEnd::kJoined);
    EXPECT_EQ(end.repair.result, SetRepairResult::kRepaired);
    EXPECT_EQ(view.told, (std::vector<std::string>{"first", "loaded", "verifying", "found",
                                                   "repairing", "ended", "check"}));
    EXPECT_EQ(Prompts(), 0u);
    EXPECT_FALSE(Told(texts::kAbandoned));
    EXPECT_TRUE(Told(texts::kJoined));
    EXPECT_EQ(test::ReadAll(out_ + "/data.bin"), source_);
  }
}

// A piece damaged in place is found only by the join's checksum: then the
// repair, and a second join that replaces what the first one kept.
TEST_F(RecoveryRunsTest, DamageFoundByTheChecksumIsRepairedAndJoinedAgain) {
  ASSERT_TRUE(MakeSet().made.Done());
  std::string piece = test::ReadAll(Piece(4));
  piece[200000] ^= 0x5a;
  test::WriteAll(Piece(4), piece);
  RecordingView view;
  const JoinRepairEnd end = Join(view);
  EXPECT_EQ(end.outcome, JoinEnd::kJoined);
  EXPECT_EQ(view.told, (std::vector<std::string>{"loaded", "after", "verifying", "found",
                                                 "repairing", "ended", "check", "again"}));
  EXPECT_EQ(test::ReadAll(out_ + "/data.bin"), source_);
  EXPECT_FALSE(std::filesystem::exists(out_ + "/data.bin.incomplete"));
}

// Too little to rebuild: the join meets the missing piece as it always
// has, then the repair is tried once and told; the join's outcome stands.
TEST_F(RecoveryRunsTest, TooLittleToRebuildLeavesTheJoinAsItWas) {
  ASSERT_TRUE(MakeSet().made.Done());
  for (int i : {1, 2, 3, 4}) platform::RemoveFile(Piece(i));
  RecordingView view;
  const JoinRepairEnd end = Join(view);
  EXPECT_EQ(end.outcome, JoinEnd::kAbandoned);
  EXPECT_EQ(end.repair.result, SetRepairResult::kNotEnough);
  EXPECT_EQ(view.told,
            (std::vector<std::string>{"loaded", "after", "verifying", "found", "ended"}));
  EXPECT_EQ(Prompts(), 1u);
  EXPECT_TRUE(Told(texts::kAbandoned));
  EXPECT_FALSE(std::filesystem::exists(Piece(1)));
}

TEST_F(RecoveryRunsTest, AnIntactSetIsJoinedWithoutTouchingItsRecoveryFiles) {
  ASSERT_TRUE(MakeSet().made.Done());
  RecordingView view;
  const JoinRepairEnd end = Join(view);
  EXPECT_EQ(end.outcome, JoinEnd::kJoined);
  EXPECT_EQ(end.repair.result, SetRepairResult::kNoRecoveryFiles);
  EXPECT_TRUE(view.told.empty());
  EXPECT_EQ(test::ReadAll(out_ + "/data.bin"), source_);
}

// The front's check after a rebuilt first piece ends the run before any join.
TEST_F(RecoveryRunsTest, TheFrontsCheckAfterTheRepairCanEndTheRun) {
  ASSERT_TRUE(MakeSet().made.Done());
  platform::RemoveFile(Piece(0));
  RecordingView view;
  view.check = JoinEnd::kRefused;
  const JoinRepairEnd end = Join(view);
  EXPECT_EQ(end.outcome, JoinEnd::kRefused);
  EXPECT_TRUE(std::filesystem::exists(Piece(0)));  // rebuilt
  EXPECT_TRUE(join_ui_.shown.empty());
  EXPECT_FALSE(std::filesystem::exists(out_ + "/data.bin"));
}

TEST_F(RecoveryRunsTest, RepairSetTellsItsViewAndRebuildsWhatItCan) {
  ASSERT_TRUE(MakeSet().made.Done());
  const std::string lost = test::ReadAll(Piece(7));
  platform::RemoveFile(Piece(7));
  RecordingView view;
  const SetRepair repair = RepairSet(first_, 2, running_, view);
  EXPECT_EQ(repair.result, SetRepairResult::kRepaired);
  EXPECT_EQ(repair.rebuilt, (std::vector<std::string>{"S_data.007"}));
  EXPECT_EQ(view.told,
            (std::vector<std::string>{"loaded", "verifying", "found", "repairing", "ended"}));
  EXPECT_EQ(test::ReadAll(Piece(7)), lost);

  RecordingView again;
  EXPECT_EQ(RepairSet(first_, 2, running_, again).result, SetRepairResult::kIntact);
  EXPECT_EQ(again.told, (std::vector<std::string>{"loaded", "verifying", "ended"}));
}

TEST_F(RecoveryRunsTest, RepairSetWithoutRecoveryFilesTellsNothing) {
  ASSERT_TRUE(MakeSet().made.Done());
  for (const std::string& file : FindRecoveryFiles(first_)) platform::RemoveFile(file);
  RecordingView view;
  EXPECT_EQ(RepairSet(first_, 2, running_, view).result, SetRepairResult::kNoRecoveryFiles);
  EXPECT_TRUE(view.told.empty());
}

}  // namespace
}  // namespace kelvaros
