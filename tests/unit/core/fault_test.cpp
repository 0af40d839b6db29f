// Splits and joins whose file operations fail, through the file layer's
// injected fault: the outcome, the message, and that nothing the run read
// from is lost (the source and the pieces stay with the delete options on).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/join/tool_join.h"
#include "core/run/run_ui.h"
#include "core/split/split_engine.h"
#include "core/run/texts.h"
#include "platform/fault.h"
#include "test_support.h"

namespace kelvaros {
namespace {

using platform::Fault;
using platform::FaultOp;
using test::FakeUi;
using test::Random;
using test::ReadAll;
using test::ScratchFolder;
using test::WriteAll;

constexpr uint32_t kIoError = 1117;  // what a failing device reports

// Arms a fault for the life of the object.
class ArmedFault {
 public:
  // The fault is set in the platform layer, not held in this object, so one fault is armed at a
  // time by scope: declare it just before the run that should meet it.
  explicit ArmedFault(const Fault& fault) { platform::InjectFault(fault); }
  // Clearing in the destructor ends the fault at the closing brace even if the run throws, so the
  // checks after the block read files with nothing armed.
  ~ArmedFault() { platform::ClearFault(); }
  // A copy's destructor would clear the fault while the first object still counts on it.
  ArmedFault(const ArmedFault&) = delete;
  ArmedFault& operator=(const ArmedFault&) = delete;
};

// One interface and running flag per run: a fresh Session for each case keeps an earlier case's
// messages out of the comparison.
struct Session {
  FakeUi ui;
  RunningFlag running{1};
  RunContext Context() {
    // The first callback answers true. With that answer a good join removes its pieces, as the end
    // of the join test shows, so pieces surviving a failed run is a real result.
    return RunContext{ui, running, [] { return true; }, [](uint32_t) {}};
  }
};

// 3 000 000 bytes in pieces of 1 382 400: film.000, film.001, film.002.
class FaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = Random(3000000, 41);
    source_ = dir_ / "source.bin";
    WriteAll(source_, data_);
    request_.source_path = source_;
    request_.destination_folder = dir_.str();
    request_.base_name = "film";
  }
  // A request refused by ReadSplitJob also gives kFailed, so the outcome alone does not prove that
  // the fault was reached. Callers compare the message as well.
  SplitOutcome Split(Session& run) {
    SplitJob job;
    if (!ReadSplitJob(request_, run.ui, &job)) return SplitOutcome::kFailed;
    return RunSplit(job, run.Context(), nullptr);
  }
  // Needs out_ set and its folder created first; SetUp leaves it empty.
  JoinEnd Join(Session& run) {
    JoinRequest r;
    r.first_piece = dir_ / "film.000";
    r.destination_folder = out_;
    r.options.buffer_kb = "400";
    return RunJoin(r, run.Context());
  }
  // Listed in set order, whether or not the files exist. The join test relies on that order to
  // match each path with its saved bytes.
  std::vector<std::string> Pieces() {
    return {dir_ / "film.000", dir_ / "film.001", dir_ / "film.002"};
  }

  ScratchFolder dir_;
  std::string data_;
  std::string source_;
  std::string out_;
  SplitRequest request_;
};

TEST_F(FaultTest, AFailingSplitKeepsTheSourceAndWhatItWrote) {
  struct Case {
    const char* what;
    Fault fault;
    std::string message;
  };
  // The offset 235200 is what remains after two full pieces: 3 000 000 - 2 x 1 382 400.
  const Case cases[] = {
      {"write inside the second piece", {FaultOp::kWrite, "film.001", 5000, kIoError},
       texts::kWriteFailed},
      {"write of the first piece's trailer", {FaultOp::kWrite, "film.000", 0, kIoError},
       texts::kWriteFailed},
      {"write of the last byte", {FaultOp::kWrite, "film.002", 235200, platform::kErrorDiskFull},
       texts::kWriteFailed},
      {"flush of the second piece", {FaultOp::kFlush, "film.001", 0, kIoError},
       texts::kWriteFailed},
      {"close of the first piece", {FaultOp::kClose, "film.000", 0, kIoError},
       texts::kWriteFailed},
      {"close of the last piece", {FaultOp::kClose, "film.002", 0, kIoError},
       texts::kWriteFailed},
      {"read of the source", {FaultOp::kRead, "source.bin", 1500000, kIoError},
       texts::kSourceReadFailed},
      {"read of the source's first byte", {FaultOp::kRead, "source.bin", 0, kIoError},
       texts::kSourceReadFailed},
  };
  for (const Case& c : cases) {
    // Clears what the previous case left, or an old film.000 could satisfy the existence check
    // below. Removing a path that does not exist is no error, so the first pass and cases that
    // stopped early are fine.
    for (const std::string& p : Pieces()) std::filesystem::remove(p);
    Session run;
    {
      ArmedFault armed(c.fault);
      EXPECT_EQ(Split(run), SplitOutcome::kFailed) << c.what;
    }
    // Compares the whole list, so a second message for the same failure fails the test just as a
    // missing one does.
    EXPECT_EQ(run.ui.Messages(), std::vector<std::string>{c.message}) << c.what;
    EXPECT_EQ(ReadAll(source_), data_) << c.what;
    // The pieces written before the fault are still there.
    if (c.fault.op != FaultOp::kRead) {
      // This also covers the faults in film.000 itself: a piece whose own write or close failed
      // must stay. Read faults are left out, since a source failing at byte 0 may leave no piece
      // to find.
      EXPECT_TRUE(std::filesystem::exists(dir_ / "film.000")) << c.what;
    }
  }
}

TEST_F(FaultTest, AFailingJoinKeepsEveryPieceAndMakesNoOutput) {
  {
    Session split;
    SplitJob job;
    ASSERT_TRUE(ReadSplitJob(request_, split.ui, &job));
    // Set up with its own context, whose first callback answers false, unlike Session's.
    ASSERT_EQ(RunSplit(job, RunContext{split.ui, split.running, [] { return false; },
                                       [](uint32_t) {}},
                       nullptr),
              SplitOutcome::kCompleted);
  }
  // The joined file is named source.bin like the original in dir_, so a separate folder is needed
  // for the check that no output appeared.
  out_ = dir_ / "out";
  std::filesystem::create_directories(out_);
  std::vector<std::string> pieces;
  for (const std::string& p : Pieces()) pieces.push_back(ReadAll(p));

  const std::string second = dir_ / "film.001";
  // Read failures name the piece they happened in, so each read case expects the path of its own
  // piece, not just the general text.
  const std::string read_failed = WithPaths(texts::kPieceReadFailed, second);
  struct Case {
    const char* what;
    Fault fault;
    std::string message;
  };
  // Faults on the output give only the end of its name: ".incomplete" matches
  // source.bin.incomplete, the name it carries until the join succeeds.
  const Case cases[] = {
      {"read inside the second piece", {FaultOp::kRead, "film.001", 70000, kIoError}, read_failed},
      {"read of the second piece's first byte", {FaultOp::kRead, "film.001", 0, kIoError},
       read_failed},
      {"read of the first piece's trailer",
       {FaultOp::kRead, "film.000", 10, kIoError},
       WithPaths(texts::kPieceReadFailed, dir_ / "film.000")},
      {"read of the last piece's padding count", {FaultOp::kRead, "film.002", 0, kIoError},
       WithPaths(texts::kPieceReadFailed, dir_ / "film.002")},
      {"write of the output", {FaultOp::kWrite, ".incomplete", 2000000, platform::kErrorDiskFull},
       texts::kWriteFailed},
      {"flush of the output", {FaultOp::kFlush, ".incomplete", 0, kIoError}, texts::kWriteFailed},
      {"close of the output", {FaultOp::kClose, ".incomplete", 0, kIoError}, texts::kWriteFailed},
  };
  for (const Case& c : cases) {
    Session run;
    {
      ArmedFault armed(c.fault);
      EXPECT_EQ(Join(run), JoinEnd::kFailed) << c.what;
    }
    EXPECT_EQ(run.ui.Messages(), std::vector<std::string>{c.message}) << c.what;
    // Compares contents, not mere existence, so a piece cut short or rewritten by a failed join is
    // caught too.
    for (size_t i = 0; i < pieces.size(); ++i) {
      EXPECT_EQ(ReadAll(Pieces()[i]), pieces[i]) << c.what << ": piece " << i;
    }
    EXPECT_FALSE(std::filesystem::exists(out_ + platform::kPathSeparator + "source.bin"))
        << c.what;
    // A failed join keeps nothing but its output under its incomplete
    // name: what a later join goes on from, with the record of how far it
    // was written whole, or a complete, verified output that could not be
    // flushed or closed.
    const std::string incomplete = out_ + platform::kPathSeparator + "source.bin.incomplete";
    for (const auto& e : std::filesystem::directory_iterator(out_)) {
      const std::string name = e.path().filename().string();
      EXPECT_TRUE(name == "source.bin.incomplete" || name == "source.bin.incomplete.resume")
          << c.what << ": left " << name;
    }
    // Holds one way only: a record needs the output it describes, while an output without a record
    // is allowed.
    if (std::filesystem::exists(incomplete + ".resume")) {
      EXPECT_TRUE(std::filesystem::exists(incomplete)) << c.what;
    }
    // Empties the folder so the next case joins from the start. A kept output and record would let
    // it go on from a later point, possibly past the offset its fault waits for.
    for (const auto& e : std::filesystem::directory_iterator(out_)) std::filesystem::remove(e);
  }

  // Unarmed, the same set joins and its pieces go.
  Session run;
  // Shows that the failures above came from the faults and not from a bad set, and that the failed
  // joins left the pieces usable.
  ASSERT_EQ(Join(run), JoinEnd::kJoined);
  EXPECT_EQ(ReadAll(out_ + platform::kPathSeparator + "source.bin"), data_);
  for (const std::string& p : Pieces()) EXPECT_FALSE(std::filesystem::exists(p)) << p;
}

}  // namespace
}  // namespace kelvaros
