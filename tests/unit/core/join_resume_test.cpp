// The resume record of a stopped join: its bytes refused whenever anything
// in them is off, and joins that fail at many points through the file
// layer's injected fault, then run again, ending in the same file.
#include "core/join/join_resume.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/join/tool_join.h"
#include "core/run/run_ui.h"
#include "core/run/staged_output.h"
#include "core/run/texts.h"
#include "core/set/sealed_set.h"
#include "core/split/split_engine.h"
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

ResumeRecord SomeRecord() {
  ResumeRecord r;
  for (size_t i = 0; i < r.set.size(); ++i) {
    r.set[i] = static_cast<uint8_t>(i);
    r.pieces[i] = static_cast<uint8_t>(i * 3);
    r.tail[i] = static_cast<uint8_t>(255 - i);
  }
  r.tail_length = 65536;
  r.cipher = 1;
  r.compressed = 1;
  r.position.written = 5000000;
  r.position.crc = 0x89abcdef;
  r.position.piece = 3;
  r.position.piece_consumed = 123456;
  r.position.next_chunk = 7;
  r.position.first_data = 1381756;
  r.position.piece_data = 1382400;
  return r;
}

TEST(ResumeRecordTest, ReadsBackWhatItWroteAndRefusesEveryDamage) {
  const ResumeRecord record = SomeRecord();
  const std::string bytes = record.Serialize();
  ResumeRecord read;
  ASSERT_TRUE(read.Parse(bytes));
  EXPECT_EQ(read.Serialize(), bytes);
  EXPECT_EQ(read.position.written, 5000000u);
  EXPECT_EQ(read.position.crc, 0x89abcdefu);
  EXPECT_EQ(read.position.piece, 3);
  EXPECT_EQ(read.position.piece_consumed, 123456u);
  EXPECT_EQ(read.position.next_chunk, 7u);
  EXPECT_EQ(read.position.piece_data, 1382400u);
  EXPECT_EQ(read.tail, record.tail);

  // Any byte changed, anywhere: the signature, the version, a digest, a
  // field, the record's own hash.
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::string damaged = bytes;
    damaged[i] = static_cast<char>(damaged[i] ^ 0x10);
    EXPECT_FALSE(ResumeRecord().Parse(damaged)) << "byte " << i;
  }
  // Cut short, a byte more, empty, twice over.
  for (const std::string& damaged :
       {bytes.substr(0, bytes.size() - 1), bytes + '\0', std::string(), bytes + bytes}) {
    EXPECT_FALSE(ResumeRecord().Parse(damaged)) << damaged.size() << " bytes";
  }
  // Whole records, hashed as written, whose fields no join writes.
  const std::vector<std::pair<const char*, std::function<void(ResumeRecord*)>>> impossible = {
      {"nothing written", [](ResumeRecord* r) { r->position.written = 0; }},
      {"no tail", [](ResumeRecord* r) { r->tail_length = 0; }},
      {"a tail longer than the output", [](ResumeRecord* r) { r->tail_length = 5000001; }},
      {"a piece before the first", [](ResumeRecord* r) { r->position.piece = -1; }},
      {"an unknown cipher", [](ResumeRecord* r) { r->cipher = 4; }},
      {"compressed neither yes nor no", [](ResumeRecord* r) { r->compressed = 2; }},
  };
  for (const auto& c : impossible) {
    ResumeRecord r = SomeRecord();
    c.second(&r);
    EXPECT_FALSE(ResumeRecord().Parse(r.Serialize())) << c.first;
  }
}

TEST(ResumeRecordTest, TheDurableStepScalesWithTheFileBetweenOneAndSixteenMiB) {
  EXPECT_EQ(JoinDurableEvery(0), 1u << 20);
  EXPECT_EQ(JoinDurableEvery(64ull << 20), 1u << 20);
  EXPECT_EQ(JoinDurableEvery(320ull << 20), 5u << 20);
  EXPECT_EQ(JoinDurableEvery(40ull << 30), 16u << 20);
}

struct Session {
  FakeUi ui;
  RunningFlag running{1};
  RunContext Context() {
    return RunContext{ui, running, [] { return false; }, [](uint32_t) {}};
  }
};

constexpr uint32_t kIoError = 1117;

// 3 000 000 bytes in pieces of 700 KB, joined with a durable flush every
// 500 000 bytes (at 800 000, 1 600 000, 2 400 000) from a 400 KB buffer,
// however soon after the last, and where the join fails.
class ResumeJoinTest : public ::testing::TestWithParam<const char*> {
 protected:
  void TearDown() override { SetSealSettingsForTests(SealSettings()); }
  void SetUp() override {
    // Sealed sets at a cheap cost: a derivation takes no time here.
    static constexpr SealCost kCheap{1, 8};
    SealSettings settings;
    settings.cost = &kCheap;
    SetSealSettingsForTests(settings);
    data_ = Random(3000000, 43);
    WriteAll(dir_ / "source.bin", data_);
    SplitRequest request;
    request.source_path = dir_ / "source.bin";
    request.destination_folder = dir_.str();
    request.base_name = "film";
    request.value_text = "700";
    const std::string kind = GetParam();
    request.compress = kind.find("compressed") != std::string::npos;
    if (kind.find("blowfish") != std::string::npos || kind.find("sealed") != std::string::npos ||
        kind.find("simple") != std::string::npos) {
      request.encrypt = true;
      request.password = "secret-words";
      request.options.blowfish = kind.find("blowfish") != std::string::npos;
      request.options.sealed = kind.find("sealed") != std::string::npos;
    }
    request.self_joining = kind.find("sfx") != std::string::npos;
    Session split;
    SplitJob job;
    ASSERT_TRUE(ReadSplitJob(request, split.ui, &job));
    ASSERT_EQ(RunSplit(job, split.Context(), request.self_joining ? &joiner_ : nullptr),
              SplitOutcome::kCompleted)
        << split.ui.Last();
    first_ = request.self_joining ? dir_ / "film.exe" : dir_ / "film.000";
    out_ = dir_ / "out";
    std::filesystem::create_directories(out_);
  }
  JoinEnd Join(Session& run, bool restart = false) {
    run.ui.password = "secret-words";
    JoinRequest r;
    r.first_piece = first_;
    r.destination_folder = out_;
    r.options.buffer_kb = "400";
    r.durable_every = 500000;
    r.durable_ms = 0;
    r.restart = restart;
    return RunJoin(r, run.Context());
  }
  std::string Out(const std::string& name) { return out_ + platform::kPathSeparator + name; }

  ScratchFolder dir_;
  test::FakeJoinerProgramWriter joiner_;
  std::string data_;
  std::string first_;
  std::string out_;
};

bool HasResumedLine(const FakeUi& ui) {
  const std::string resumed = texts::kJoinResumed;
  const std::string head = resumed.substr(0, resumed.find("%s"));
  const std::string last = ui.Last();
  return last.find(head) != std::string::npos;
}

// Failing writes and flushes of the output and of its record, at many
// points: the join fails (said once), keeps what is durable, and the same
// join run again goes on from there to the same file.
TEST_P(ResumeJoinTest, AJoinThatFailedGoesOnToTheSameFile) {
  struct Case {
    const char* what;
    Fault fault;
    bool resumes;  // a record was made before the failure
  };
  const Case cases[] = {
      {"write of the output before the first durable point",
       {FaultOp::kWrite, ".incomplete", 300000, platform::kErrorDiskFull},
       false},
      {"write of the output past one durable point",
       {FaultOp::kWrite, ".incomplete", 1000000, platform::kErrorDiskFull},
       true},
      {"write of the output in the third piece",
       {FaultOp::kWrite, ".incomplete", 1700001, platform::kErrorDiskFull},
       true},
      {"write of the output near its end",
       {FaultOp::kWrite, ".incomplete", 2990000, platform::kErrorDiskFull},
       true},
      {"flush of the output", {FaultOp::kFlush, ".incomplete", 0, kIoError}, false},
      {"write of the record", {FaultOp::kWrite, ".resume", 0, kIoError}, false},
      // Written, only not known to be on the disk: read back and checked
      // like any other.
      {"flush of the record", {FaultOp::kFlush, ".resume", 0, kIoError}, true},
  };
  for (const Case& c : cases) {
    {
      Session run;
      platform::InjectFault(c.fault);
      EXPECT_EQ(Join(run), JoinEnd::kFailed) << c.what;
      platform::ClearFault();
      EXPECT_EQ(run.ui.Messages(), std::vector<std::string>{texts::kWriteFailed}) << c.what;
      EXPECT_FALSE(std::filesystem::exists(Out("source.bin"))) << c.what;
    }
    Session again;
    ASSERT_EQ(Join(again), JoinEnd::kJoined) << c.what;
    EXPECT_EQ(HasResumedLine(again.ui), c.resumes) << c.what << ": " << again.ui.Last();
    EXPECT_EQ(ReadAll(Out("source.bin")), data_) << c.what;
    for (const auto& e : std::filesystem::directory_iterator(out_)) {
      EXPECT_EQ(e.path().filename().string(), "source.bin") << c.what << ": left " << e.path();
    }
    std::filesystem::remove(Out("source.bin"));
  }
}

// Stopped at the missing last piece, then asked for it afresh: --restart
// joins from the start and the stopped join's file goes as a leftover.
TEST_P(ResumeJoinTest, RestartJoinsFromTheStartAndRemovesTheStoppedFile) {
  const std::string last = dir_ / "film.004";
  const std::string held = ReadAll(last);
  std::filesystem::remove(last);
  {
    Session run;
    EXPECT_EQ(Join(run), JoinEnd::kAbandoned);
  }
  ASSERT_TRUE(std::filesystem::exists(Out("source.bin.incomplete.resume")));
  WriteAll(last, held);
  Session run;
  ASSERT_EQ(Join(run, true), JoinEnd::kJoined);
  EXPECT_FALSE(HasResumedLine(run.ui)) << run.ui.Last();
  EXPECT_EQ(ReadAll(Out("source.bin")), data_);
  EXPECT_FALSE(std::filesystem::exists(Out("source.bin.incomplete")));
  EXPECT_FALSE(std::filesystem::exists(Out("source.bin.incomplete.resume")));
  EXPECT_FALSE(std::filesystem::exists(Out("source.bin.incomplete2")));
}

INSTANTIATE_TEST_SUITE_P(Sets, ResumeJoinTest,
                         ::testing::Values("plain", "compressed", "simple", "blowfish",
                                           "compressed-blowfish", "sealed", "compressed-sealed",
                                           "sfx", "sfx-compressed-sealed"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& ch : name) {
                             if (ch == '-') ch = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace kelvaros

namespace kelvaros {
namespace {

// The record goes with its staged file: a new file of the name drops a
// record left there, a commit drops its own, and a good join's cleanup
// takes the records of the leftovers it removes and those whose file is
// gone, never a record of a file it leaves.
TEST(StagedOutputRecordTest, TheRecordGoesWithItsStagedFile) {
  ScratchFolder dir;
  const std::string final_path = dir / "data.bin";
  const std::string staged = final_path + ".incomplete";
  WriteAll(staged + ".resume", "an earlier run's record");  // its file is gone
  StagedOutput output;
  uint32_t error = 0;
  ASSERT_TRUE(output.Create(final_path, &error));
  ASSERT_EQ(output.path(), staged);
  EXPECT_FALSE(std::filesystem::exists(staged + ".resume")) << "a stale record kept";
  WriteAll(output.record_path(), "this run's record");
  ASSERT_TRUE(output.file().Write("12345678", 8));
  // Leftovers: a smaller file with its record (removed), a larger one
  // with its record (kept), and a record alone (removed).
  WriteAll(final_path + ".incomplete2", "1234");
  WriteAll(final_path + ".incomplete2.resume", "r");
  WriteAll(final_path + ".incomplete3", "123456789012");
  WriteAll(final_path + ".incomplete3.resume", "r");
  WriteAll(final_path + ".incomplete4.resume", "r");
  ASSERT_TRUE(output.Commit(true, false, &error)) << error;
  EXPECT_FALSE(std::filesystem::exists(staged + ".resume"));
  EXPECT_EQ(output.RemoveLeftovers(), std::vector<std::string>{final_path + ".incomplete2"});
  EXPECT_FALSE(std::filesystem::exists(final_path + ".incomplete2.resume"));
  EXPECT_TRUE(std::filesystem::exists(final_path + ".incomplete3"));
  EXPECT_TRUE(std::filesystem::exists(final_path + ".incomplete3.resume"));
  EXPECT_FALSE(std::filesystem::exists(final_path + ".incomplete4.resume"));
  EXPECT_EQ(ReadAll(final_path), "12345678");
}

// Taken up again: only the named staged file, and not while another
// writer holds it.
TEST(StagedOutputRecordTest, AStoppedFileIsTakenUpOnlyWhenNoWriterHoldsIt) {
  ScratchFolder dir;
  const std::string final_path = dir / "data.bin";
  StagedOutput first;
  uint32_t error = 0;
  ASSERT_TRUE(first.Create(final_path, &error));
  ASSERT_TRUE(first.file().Write("1234", 4));
  StagedOutput second;
  EXPECT_FALSE(second.Resume(first.path(), final_path)) << "taken while being written";
  first.Abandon(true);
  ASSERT_TRUE(second.Resume(first.path(), final_path));
  ASSERT_TRUE(second.file().Seek(4));
  ASSERT_TRUE(second.file().Write("5678", 4));
  ASSERT_TRUE(second.Commit(true, false, &error)) << error;
  EXPECT_EQ(ReadAll(final_path), "12345678");
}

}  // namespace
}  // namespace kelvaros
