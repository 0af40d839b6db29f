// Self-joining sets read back: by the joiner program's engine (pieces and
// output relative to the current folder), and by the tool's own join and
// information view; the autorun command's forming.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

#include "core/join/tool_join.h"
#include "core/join/self_join.h"
#include "core/set/sealed_set.h"
#include "core/set/summary.h"
#include "core/split/split_engine.h"
#include "core/run/texts.h"
#include "core/set/trailer.h"
#include "test_support.h"

namespace kelvaros {
namespace {

using test::Compressible;
using test::FakeJoinerProgramWriter;
using test::FakeUi;
using test::Random;
using test::ReadAll;
using test::ScratchFolder;
using test::WriteAll;
namespace jt = texts::joiner;

// Returned as a string, not a char: in "set" + Sep() a bare char would be added to the literal's
// pointer and move it instead of joining text.
std::string Sep() { return std::string(1, platform::kPathSeparator); }

// One recorded message box or prompt. Prompts have no icon of their own and are stored with
// MessageIcon::kNone.
struct Box {
  std::string text;
  std::string caption;
  MessageIcon icon;
};

// Stands in for the joiner program's windows: it records what it is told and answers prompts from
// a list prepared by the test. With the list used up the answer is No, so an unexpected prompt
// ends the join as abandoned and cannot loop.
class ScriptedUi : public SelfJoinUi {
 public:
  void ShowMessage(const std::string& text, const std::string& caption,
                   MessageIcon icon) override {
    boxes.push_back({text, caption, icon});
  }
  bool AskForPiece(const std::string& text, const std::string& caption) override {
    prompts.push_back({text, caption, MessageIcon::kNone});
    // The callback runs before the answer is taken, so a test can put the missing piece back while
    // the prompt is open and the engine finds it once it hears Yes.
    if (on_prompt) on_prompt();
    if (answers.empty()) return false;
    bool yes = answers.front();
    answers.pop_front();
    return yes;
  }
  void SetProgressText(const std::string& text) override { progress.push_back(text); }
  // Adds the pauses up without waiting, so a test can tell whether the engine paused and still run
  // at full speed.
  void Sleep(uint32_t ms) override { slept += ms; }

  std::vector<Box> boxes;
  std::vector<Box> prompts;
  // Taken from the front: the first entry answers the first prompt.
  std::deque<bool> answers;
  std::function<void()> on_prompt;
  std::vector<std::string> progress;
  uint64_t slept = 0;
};

// Runs in a scratch folder made the current folder, as the joiner program
// finds its pieces and writes its output relative to it.
class SelfJoinTest : public ::testing::Test {
 protected:
  // The fake joiner program is "MZ" and 3000 filler bytes, 3002 in all. The tests of the input
  // total subtract that number from film.exe, so a change here has to be made there too.
  void SetUp() override {
    saved_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.str());
    joiner_.bytes = std::string("MZ") + std::string(3000, 'j');
  }
  // Runs before the fixture's members are destroyed, so the process has already left the scratch
  // folder when dir_ goes.
  void TearDown() override { std::filesystem::current_path(saved_); }

  // Splits `data` (as source.bin) into a self-joining set film.exe,
  // film.001 ... in the scratch folder.
  void MakeSet(const std::string& data, const std::string& value = "1350", bool compress = false,
               bool encrypt = false, bool blowfish = false, const SfxOptions& sfx = {}) {
    // The ASSERT macros below return from MakeSet alone; after a failure here the calling test
    // still runs on, without a usable set.
    WriteAll(dir_ / "source.bin", data);
    SplitRequest r;
    r.source_path = dir_ / "source.bin";
    r.destination_folder = dir_.str();
    r.base_name = "film";
    // The default "1350" is in units of 1024 bytes: 1350 * 1024 = 1382400. A source of 3000000
    // bytes therefore gives film.exe, film.001 and film.002, the last with the remaining 235200
    // bytes.
    r.value_text = value;
    r.compress = compress;
    r.encrypt = encrypt;
    // Set even when encrypt is off. The two bytes in the middle lie outside ASCII, so the password
    // has to pass through split and join as plain bytes.
    r.password = "pa\xB0\xA1ss";
    r.options.blowfish = blowfish;
    r.options.buffer_kb = "400";
    r.self_joining = true;
    r.sfx = sfx;
    FakeUi ui;
    RunningFlag running{1};
    RunContext ctx{ui, running, [] { return false; }, [](uint32_t) {}};
    SplitJob job;
    ASSERT_TRUE(ReadSplitJob(r, ui, &job)) << ui.Last();
    ASSERT_EQ(RunSplit(job, ctx, &joiner_), SplitOutcome::kCompleted) << ui.Last();
    // With the source gone, a source.bin found later can come only from a join or from the test
    // itself. A test that wants a file already in the way has to write it after MakeSet.
    std::filesystem::remove(dir_ / "source.bin");
  }
  // Builds what the joiner program would know about itself: its path, the trailer at its own end
  // and the bytes to be read. film.exe must exist already. The trailer is read before InputTotal,
  // which works from it.
  SelfJoinJob Job(const std::string& password = "pa\xB0\xA1ss") {
    SelfJoinJob job;
    job.own_path = dir_ / "film.exe";
    // EXPECT and not ASSERT: the ASSERT macros return without a value, which a function with a
    // result does not allow.
    EXPECT_TRUE(job.trailer.ReadFromEnd(job.own_path));
    job.password = password;
    job.input_total = InputTotal(job.trailer, job.own_path);
    return job;
  }

  ScratchFolder dir_;
  std::filesystem::path saved_;
  FakeJoinerProgramWriter joiner_;
  // Filled in by RunSelfJoin through its address. Several runs in one test share it, so it has to
  // be looked at before the next run.
  SelfJoinCheck check_ = SelfJoinCheck::kNone;
};

// Takes each layout and size through a split and a join by the joiner program's engine, then
// checks the bytes, the checksum's verdict, the file names left behind and what the user was
// shown.
TEST_F(SelfJoinTest, EveryLayoutJoinsBackAndVerifies) {
  struct Layout {
    const char* name;
    bool compress, encrypt, blowfish;
  } layouts[] = {{"plain", false, false, false},      {"simple", false, true, false},
                 {"blowfish", false, true, true},     {"compressed", true, false, false},
                 {"compressed simple", true, true, false},
                 {"compressed blowfish", true, true, true}};
  // One piece; a multiple of 8 (no padding); records cut across pieces.
  const size_t sizes[] = {0, 1, 7, 8, 1000, 1382400, 1382401, 3000005};
  for (const Layout& layout : layouts) {
    for (size_t size : sizes) {
      SCOPED_TRACE(std::string(layout.name) + " size " + std::to_string(size));
      if (size == 0) continue;  // an empty source is refused (EngineTest)
      // Half the data compresses well and half hardly at all, so compressed records come out in
      // very different lengths. For size 7 that is 3 bytes of the first kind and 4 of the second;
      // the size is also the random seed, which makes a failure repeatable.
      std::string data = Compressible(size / 2) + Random(size - size / 2, static_cast<uint32_t>(size));
      // Compressed sets get smaller pieces: the incompressible half of the largest source, 1500003
      // bytes, cannot fit in one piece of 512000, so the set has to continue in further pieces.
      MakeSet(data, layout.compress ? "500" : "1350", layout.compress, layout.encrypt,
              layout.blowfish);
      ScriptedUi ui;
      SelfJoinJob job = Job();
      JoinEnd end = RunSelfJoin(job, ui, &check_);
      ASSERT_EQ(end, JoinEnd::kJoined);
      // The streamed text is evaluated only when the check fails, so boxes[0] is not touched while
      // the list is empty.
      EXPECT_TRUE(ui.boxes.empty()) << ui.boxes[0].text;
      EXPECT_TRUE(ui.prompts.empty());
      EXPECT_TRUE(ReadAll(dir_ / "source.bin") == data);
      EXPECT_EQ(check_, SelfJoinCheck::kEqual);
      // The output is written under the incomplete name and gets its real name on success, so
      // nothing may be left under the first one.
      EXPECT_FALSE(std::filesystem::exists(dir_ / "source.bin.incomplete"));
      // Must stop the test here: back() on an empty list is undefined.
      ASSERT_FALSE(ui.progress.empty());
      EXPECT_EQ(ui.progress.back(), jt::kVerifying);
      EXPECT_EQ(ui.slept > 0, layout.blowfish);  // a pause after each Blowfish block
      std::filesystem::remove(dir_ / "source.bin");
    }
  }
}

// The percentage is measured against every byte to be read, not against the size of the joined
// file. The 3000000 data bytes are slightly less than that total, which is why the last percentage
// stays at 99.
TEST_F(SelfJoinTest, PercentageFollowsTheInputTotal) {
  std::string data = Random(3000000);
  MakeSet(data);
  ScriptedUi ui;
  SelfJoinJob job = Job();
  // Executable data and trailer, plus both further pieces.
  EXPECT_EQ(job.input_total, std::filesystem::file_size(dir_ / "film.exe") - 3002 +
                                 std::filesystem::file_size(dir_ / "film.001") +
                                 std::filesystem::file_size(dir_ / "film.002"));
  ASSERT_EQ(RunSelfJoin(job, ui, &check_), JoinEnd::kJoined);
  // The final text is the one about verifying, so the last percentage is the entry before it and
  // two entries are needed for the index to be valid.
  ASSERT_GE(ui.progress.size(), 2u);
  // The total counts the trailer and the padding count byte: never 100.
  EXPECT_EQ(ui.progress[ui.progress.size() - 2], "99% Complete");
}

// A Blowfish set does not notice a wrong password while decoding. The run ends as kJoined and only
// check_ tells that the bytes are wrong, so a caller has to look at both results.
TEST_F(SelfJoinTest, WrongPasswordOrDamageFailsTheChecksum) {
  std::string data = Random(100000);
  MakeSet(data, "1350", false, true, true);
  ScriptedUi ui;
  SelfJoinJob job = Job("wrong");
  JoinEnd end = RunSelfJoin(job, ui, &check_);
  ASSERT_EQ(end, JoinEnd::kJoined);
  SelfJoinCheck check = check_;
  EXPECT_EQ(check, SelfJoinCheck::kDifferent);
  // What failed its checksum is kept under the incomplete name only.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "source.bin"));
  // The wrong password spoils the contents but not the length: the full 100000 bytes are there.
  EXPECT_EQ(std::filesystem::file_size(dir_ / "source.bin.incomplete"), data.size());
  std::string text, caption;
  MessageIcon icon;
  // The return value says whether there is anything to show. For an encrypted set the text allows
  // for a wrong password as well as for damage.
  ASSERT_TRUE(CheckMessage(job.trailer, check, &text, &caption, &icon));
  EXPECT_EQ(text, jt::kJoinFailedEncrypted);
  EXPECT_EQ(caption, jt::kCaptionFailure);
  EXPECT_EQ(icon, MessageIcon::kError);
  // Silent sets and sets without a checksum tell nothing.
  job.trailer.silent_flag = 1;
  EXPECT_FALSE(CheckMessage(job.trailer, check, &text, &caption, &icon));
  // Switched back so that the next false is due to the missing checksum and not to the silent
  // flag.
  job.trailer.silent_flag = 0;
  EXPECT_FALSE(CheckMessage(job.trailer, SelfJoinCheck::kNone, &text, &caption, &icon));
}

// A sealed set in the joiner program: joined; a wrong password told before
// anything is made; a changed piece never put in place.
TEST_F(SelfJoinTest, SealedSetJoinsAndTellsAWrongPasswordAtOnce) {
  // One pass and 8 KiB keep the key derivation quick. The settings hold a pointer to this object,
  // so it has to live until they are reset after the split.
  const SealCost cheap{1, 8};
  SealSettings settings;
  settings.cost = &cheap;
  SetSealSettingsForTests(settings);
  const std::string data = Random(3000000);
  WriteAll(dir_ / "source.bin", data);
  // Built by hand because MakeSet has no parameter for a sealed set.
  SplitRequest r;
  r.source_path = dir_ / "source.bin";
  r.destination_folder = dir_.str();
  r.base_name = "film";
  r.encrypt = true;
  r.password = "pa\xB0\xA1ss";
  r.options.sealed = true;
  r.options.buffer_kb = "400";
  r.self_joining = true;
  FakeUi split_ui;
  RunningFlag running{1};
  RunContext ctx{split_ui, running, [] { return false; }, [](uint32_t) {}};
  SplitJob split;
  ASSERT_TRUE(ReadSplitJob(r, split_ui, &split));
  ASSERT_EQ(RunSplit(split, ctx, &joiner_), SplitOutcome::kCompleted) << split_ui.Last();
  // Put back before the first join. The joins below thus have to work with the cost recorded in
  // the set, not with the cheap one given here.
  SetSealSettingsForTests(SealSettings());
  std::filesystem::remove(dir_ / "source.bin");

  ScriptedUi wrong;
  // Differs from the right password in its last letter alone. Unlike the Blowfish set, which is
  // decoded to the end, this run is abandoned with one message and without even an incomplete
  // file.
  EXPECT_EQ(RunSelfJoin(Job("pa\xB0\xA1sz"), wrong, &check_), JoinEnd::kAbandoned);
  ASSERT_EQ(wrong.boxes.size(), 1u);
  EXPECT_EQ(wrong.boxes[0].text, jt::kIncorrectPassword);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "source.bin"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "source.bin.incomplete"));

  ScriptedUi ui;
  ASSERT_EQ(RunSelfJoin(Job(), ui, &check_), JoinEnd::kJoined);
  EXPECT_EQ(check_, SelfJoinCheck::kEqual);
  EXPECT_TRUE(ReadAll(dir_ / "source.bin") == data);
  // Cleared so that the check after the damaged run speaks of that run and not of this successful
  // one.
  std::filesystem::remove(dir_ / "source.bin");

  std::string piece = ReadAll(dir_ / "film.001");
  // Flips a single bit well inside the second piece. One bit is enough for the seal to fail, and
  // the run ends as kDamagedRecord instead of joining wrong bytes.
  piece[500] ^= 0x20;
  WriteAll(dir_ / "film.001", piece);
  ScriptedUi damaged;
  SelfJoinJob damaged_job = Job();
  EXPECT_EQ(RunSelfJoin(damaged_job, damaged, &check_), JoinEnd::kDamagedRecord);
  EXPECT_EQ(check_, SelfJoinCheck::kDifferent);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "source.bin"));
  // Told as damage: the password was proven, so the text does not blame it.
  std::string text, caption;
  MessageIcon icon;
  ASSERT_TRUE(CheckMessage(damaged_job.trailer, check_, &text, &caption, &icon));
  EXPECT_EQ(text, jt::kJoinFailed);
  EXPECT_EQ(caption, jt::kCaptionFailure);
  EXPECT_EQ(icon, MessageIcon::kError);
}

// Damage to the record structure has to be reported by the decoder itself, as the checksum that
// would otherwise reveal it is switched off below.
TEST_F(SelfJoinTest, DamagedRecordFailsEvenWithoutAChecksumAndReplacesNothing) {
  std::string data = Compressible(300000);
  SfxOptions sfx;
  // Overwriting is allowed, so it is the damage and not the overwrite rule that keeps the existing
  // file.
  sfx.overwrite_flag = 1;
  MakeSet(data, "1350", true, false, false, sfx);
  // The first record's compressed length, made impossible.
  std::string exe = ReadAll(dir_ / "film.exe");
  PieceTrailer trailer;
  ASSERT_TRUE(trailer.ReadFromEnd(dir_ / "film.exe"));
  size_t record = static_cast<size_t>(trailer.data_offset) + 1;  // behind the padding byte
  // The top byte of the record's little-endian length: the value becomes at least 0x7F000000, more
  // than two thousand million bytes, for a source of 300000.
  exe[record + 3] = '\x7F';
  WriteAll(dir_ / "film.exe", exe);
  // Written after MakeSet, which uses the same name for its source and removes it.
  WriteAll(dir_ / "source.bin", "existing");
  ScriptedUi ui;
  SelfJoinJob job = Job();
  // Zero stands for a set without a checksum. It is changed in the job's copy of the trailer, not
  // in the executable.
  job.trailer.checksum = 0;
  EXPECT_EQ(RunSelfJoin(job, ui, &check_), JoinEnd::kDamagedRecord);
  EXPECT_EQ(check_, SelfJoinCheck::kDifferent);
  EXPECT_EQ(ReadAll(dir_ / "source.bin"), "existing");
}

TEST_F(SelfJoinTest, MissingPieceIsAskedForUntilItComesOrTheUserGivesUp) {
  std::string data = Random(3000000);
  MakeSet(data);
  std::filesystem::rename(dir_ / "film.002", dir_ / "kept");
  {
    ScriptedUi ui;
    ui.answers = {true, false};  // Yes without the file, then No
    SelfJoinJob job = Job();
    EXPECT_EQ(RunSelfJoin(job, ui, &check_), JoinEnd::kAbandoned);
    ASSERT_EQ(ui.prompts.size(), 2u);
    EXPECT_EQ(ui.prompts[0].text, "File: film.002 not found, please enter disk having this file");
    EXPECT_EQ(ui.prompts[0].caption, jt::kCaptionError);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, jt::kAborted);
    EXPECT_EQ(ui.boxes[0].caption, jt::kCaptionWarning);
    EXPECT_EQ(ui.boxes[0].icon, MessageIcon::kWarning);
    // The partial output stays, under a name that says it is incomplete.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "source.bin"));
    // film.exe and film.001 were joined in full before film.002 was missed: 2 * 1382400 = 2764800
    // bytes of the 3000000.
    EXPECT_EQ(std::filesystem::file_size(dir_ / "source.bin.incomplete"), 2 * 1382400u);
  }
  {
    ScriptedUi ui;
    ui.answers = {true};
    // Brings the piece back during the prompt, so the Yes that follows is true and one prompt is
    // enough. The incomplete file left by the run above does not hinder this one.
    ui.on_prompt = [this] { std::filesystem::rename(dir_ / "kept", dir_ / "film.002"); };
    SelfJoinJob job = Job();
    EXPECT_EQ(RunSelfJoin(job, ui, &check_), JoinEnd::kJoined);
    EXPECT_EQ(ui.prompts.size(), 1u);
    EXPECT_TRUE(ReadAll(dir_ / "source.bin") == data);
  }
}

// Renaming the executable must not lose the set: the names of the further pieces are formed from
// the trailer's base name, film, while their folder is taken from the executable's path.
TEST_F(SelfJoinTest, PiecesAreLookedForBesideTheExecutableUnderTheTrailersBaseName) {
  std::string data = Random(3000000);
  MakeSet(data);
  std::filesystem::rename(dir_ / "film.exe", dir_ / "renamed.exe");
  std::filesystem::create_directories(dir_ / "elsewhere");
  SelfJoinJob job;
  job.own_path = dir_ / "renamed.exe";
  ASSERT_TRUE(job.trailer.ReadFromEnd(job.own_path));
  // Started from another folder: the further pieces are found beside the
  // executable without a prompt; the file is made in the current folder.
  std::filesystem::current_path(dir_ / "elsewhere");
  // Worked out after the change of folder, so InputTotal too has to find the pieces beside
  // own_path and not in the current folder.
  job.input_total = InputTotal(job.trailer, job.own_path);
  EXPECT_EQ(job.input_total, std::filesystem::file_size(dir_ / "renamed.exe") - 3002 +
                                 std::filesystem::file_size(dir_ / "film.001") +
                                 std::filesystem::file_size(dir_ / "film.002"));
  ScriptedUi ui;
  EXPECT_EQ(RunSelfJoin(job, ui, &check_), JoinEnd::kJoined);
  std::filesystem::current_path(dir_.str());
  EXPECT_TRUE(ui.prompts.empty());
  EXPECT_EQ(check_, SelfJoinCheck::kEqual);
  EXPECT_TRUE(ReadAll(dir_ / ("elsewhere" + Sep() + "source.bin")) == data);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "source.bin"));
}

// Run from another folder, so the path at which the piece is looked for differs from its bare name
// and the prompt shows which of the two it uses. The empty answer list means No and ends the run
// after one prompt.
TEST_F(SelfJoinTest, AMissingPieceIsAskedForByItsNameAlone) {
  std::string data = Random(3000000);
  MakeSet(data);
  std::filesystem::create_directories(dir_ / "elsewhere");
  std::filesystem::rename(dir_ / "film.002", dir_ / "aside");
  std::filesystem::current_path(dir_ / "elsewhere");
  ScriptedUi ui;  // answers No
  SelfJoinJob job = Job();
  EXPECT_EQ(RunSelfJoin(job, ui, &check_), JoinEnd::kAbandoned);
  std::filesystem::current_path(dir_.str());
  ASSERT_EQ(ui.prompts.size(), 1u);
  EXPECT_EQ(ui.prompts[0].text, WithPaths(jt::kMissingPiece, "film.002"));
}

// The real pieces lie beside the executable in set/deeper. From there the recorded "../film" leads
// to set, and from the current folder, set, it leads to the scratch folder; both hold decoys, so
// following the path either way would spoil the output.
TEST_F(SelfJoinTest, ACraftedBaseNameReadsOnlyFromTheExecutablesFolder) {
  std::string data = Random(3000000);
  MakeSet(data);
  // A trailer whose base file name points to the parent folder, where
  // pieces of another content lie: only its name is used.
  PieceTrailer t;
  ASSERT_TRUE(t.ReadFromEnd(dir_ / "film.exe"));
  std::string exe = ReadAll(dir_ / "film.exe");
  std::string old_record = t.Serialize();
  t.base_file_name = std::string("..") + platform::kPathSeparator + "film";
  std::string record = t.Serialize();
  // The new record is laid over the old one at the end of the file, which works only if both have
  // the same length.
  ASSERT_EQ(record.size(), old_record.size());
  exe.replace(exe.size() - record.size(), record.size(), record);
  std::filesystem::create_directories(dir_ / ("set" + Sep() + "deeper"));
  WriteAll(dir_ / ("set" + Sep() + "deeper" + Sep() + "film.exe"), exe);
  for (const char* piece : {"film.001", "film.002"}) {
    // Read before the decoy overwrites this very file further down.
    std::string bytes = ReadAll(dir_ / piece);
    WriteAll(dir_ / ("set" + Sep() + "deeper" + Sep() + piece), bytes);
    // Where the recorded path leads from the current folder, and from the
    // executable's.
    WriteAll(dir_ / piece, std::string(bytes.size(), 'x'));
    // Decoys are as long as the real pieces, so sizes and totals would fit and only the contents
    // can give them away.
    WriteAll(dir_ / ("set" + Sep() + piece), std::string(bytes.size(), 'x'));
  }
  std::filesystem::current_path(dir_ / "set");
  ScriptedUi ui;
  SelfJoinJob job;
  job.own_path = dir_ / ("set" + Sep() + "deeper" + Sep() + "film.exe");
  ASSERT_TRUE(job.trailer.ReadFromEnd(job.own_path));
  job.password = "pa\xB0\xA1ss";
  job.input_total = InputTotal(job.trailer, job.own_path);
  EXPECT_EQ(RunSelfJoin(job, ui, &check_), JoinEnd::kJoined);
  std::filesystem::current_path(dir_.str());
  EXPECT_EQ(check_, SelfJoinCheck::kEqual);
  // The output goes to the current folder, not to the executable's.
  EXPECT_TRUE(ReadAll(dir_ / ("set" + Sep() + "source.bin")) == data);
}

// An existing file stops the join unless it is empty or the set allows overwriting. The silent
// flag changes only whether the refusal is shown, not the refusal.
TEST_F(SelfJoinTest, OverwriteRule) {
  struct Case {
    const char* name;
    std::string existing;  // "" = an empty file; "none" = no file
    uint8_t overwrite;
    uint32_t silent;
    bool joined;
    // Null means that no box may appear at all.
    const char* message;
  } cases[] = {
      {"no file", "none", 0, 0, true, nullptr},
      {"empty file is replaced", "", 0, 0, true, nullptr},
      {"file kept", "precious", 0, 0, false, "File: source.bin already found, can not overwrite"},
      {"file kept silently", "precious", 0, 1, false, nullptr},
      {"file replaced", "old", 1, 0, true, nullptr},
  };
  std::string data = Random(5000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SfxOptions sfx;
    sfx.overwrite_flag = c.overwrite;
    sfx.silent_flag = c.silent;
    // Has to come before the existing file is written, because MakeSet deletes source.bin when it
    // is done.
    MakeSet(data, "1350", false, false, false, sfx);
    if (std::string(c.existing) != "none") WriteAll(dir_ / "source.bin", c.existing);
    ScriptedUi ui;
    SelfJoinJob job = Job();
    EXPECT_EQ(RunSelfJoin(job, ui, &check_), c.joined ? JoinEnd::kJoined : JoinEnd::kAbandoned);
    // Where the join is refused, the old contents must still be there unchanged.
    EXPECT_EQ(ReadAll(dir_ / "source.bin"), c.joined ? data : c.existing);
    if (c.message) {
      ASSERT_EQ(ui.boxes.size(), 1u);
      EXPECT_EQ(ui.boxes[0].text, c.message);
      EXPECT_EQ(ui.boxes[0].caption, jt::kCaptionError);
    } else {
      EXPECT_TRUE(ui.boxes.empty());
    }
    std::filesystem::remove(dir_ / "source.bin");
  }
}

// The overwrite flag does not extend to the set's own files. Without it the usual message about an
// existing file appears; with it the refusal gives the other reason. Either way nothing is written
// over.
TEST_F(SelfJoinTest, OutputNeverReplacesTheExecutableOrAPiece) {
  std::string data = Random(3000000);
  for (const char* output : {"film.exe", "film.001"}) {
    for (uint8_t overwrite : {0, 1}) {
      SCOPED_TRACE(std::string(output) + (overwrite ? " overwrite" : ""));
      SfxOptions sfx;
      sfx.extraction_path = output;
      sfx.overwrite_flag = overwrite;
      MakeSet(data, "1350", false, false, false, sfx);
      // Kept from before the run, to show that neither file was touched by the refused join.
      std::string exe = ReadAll(dir_ / "film.exe");
      std::string piece = ReadAll(dir_ / "film.001");
      ScriptedUi ui;
      SelfJoinJob job = Job();
      EXPECT_EQ(RunSelfJoin(job, ui, &check_), JoinEnd::kAbandoned);
      ASSERT_EQ(ui.boxes.size(), 1u);
      EXPECT_EQ(ui.boxes[0].text,
                std::string("File: ") + output +
                    (overwrite ? " is one of the files being joined, can not overwrite"
                               : " already found, can not overwrite"));
      EXPECT_TRUE(ReadAll(dir_ / "film.exe") == exe);
      EXPECT_TRUE(ReadAll(dir_ / "film.001") == piece);
    }
  }
}

TEST_F(SelfJoinTest, UncreatableOutputAndUnreadablePieceAreTold) {
  std::string data = Random(3000000);
  SfxOptions sfx;
  // The join does not create missing folders for its output, and the message repeats the recorded
  // path in full.
  sfx.extraction_path = dir_ / ("no-such-folder" + Sep() + "out.bin");
  MakeSet(data, "1350", false, false, false, sfx);
  ScriptedUi ui;
  SelfJoinJob job = Job();
  EXPECT_EQ(RunSelfJoin(job, ui, &check_), JoinEnd::kAbandoned);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "File: " + sfx.extraction_path + " can not be created, Aborting");

  // A further piece that is a folder: present, but not readable as a file.
  MakeSet(data);
  std::filesystem::remove(dir_ / "film.002");
  std::filesystem::create_directories(dir_ / ("film.002" + Sep() + "x"));
  ScriptedUi ui2;
  SelfJoinJob job2 = Job();
  if (platform::FileSize(dir_ / "film.002") == 0) GTEST_SKIP() << "folders list as size 0 here";
  EXPECT_EQ(RunSelfJoin(job2, ui2, &check_), JoinEnd::kAbandoned);
  ASSERT_EQ(ui2.boxes.size(), 1u);
  // Had the folder been taken for a missing piece, the empty answer list would have meant No and
  // this box would hold the text about aborting.
  EXPECT_EQ(ui2.boxes[0].text, "File: film.002 can not be opened, Aborting");
}

// A joined file without a folder part is given the folder of the executable: "a.txt" with
// C:\dl\set.exe becomes C:\dl\a.txt. A name that has its own folder or drive is inserted as it is.
TEST_F(SelfJoinTest, AutorunCommandReplacesPercentOneWithTheJoinedFile) {
  struct Case {
    std::string command, output, own, expected;
  } cases[] = {
      {"notepad %1", "a.txt", "C:\\dl\\set.exe", "notepad C:\\dl\\a.txt"},
      {"notepad %1", "D:\\x\\a.txt", "C:\\dl\\set.exe", "notepad D:\\x\\a.txt"},
      {"cmd %1 %1", "a", "C:\\dl\\s.exe", "cmd C:\\dl\\a C:\\dl\\a"},
      // Inserted text is not scanned again.
      {"x %1", "%1.txt", "C:\\d\\s.exe", "x C:\\d\\%1.txt"},
      {"no marker", "a", "C:\\d\\s.exe", "no marker"},
      // A drive without a folder counts as a folder part.
      {"x %1", "D:a.txt", "C:\\d\\s.exe", "x D:a.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    std::string result;
    // The separator is passed in so that the Windows paths of these cases are taken apart alike on
    // each platform.
    ASSERT_TRUE(AutorunCommand(c.command, c.output, c.own, &result, '\\'));
    EXPECT_EQ(result, c.expected);
  }
  // A replacement past 999 bytes is not made, nor any after it.
  std::string path_name(600, 'p');
  std::string result;
  ASSERT_TRUE(AutorunCommand("%1 %1 %1", path_name, "C:\\d\\s.exe", &result, '\\'));
  // This is 5 + 600 = 605 bytes. The first replacement gives 605 + 6 = 611; a second would give
  // 611 - 2 + 605 = 1214, past the limit of 999, so the two later markers stay as they are.
  std::string full = "C:\\d\\" + path_name;
  EXPECT_EQ(result, full + " %1 %1");
  EXPECT_LE(result.size(), 999u);
  // 1,000 bytes or more are not run.
  EXPECT_FALSE(AutorunCommand(std::string(1000, 'c'), "a", "C:\\d\\s.exe", &result, '\\'));
  // 999 bytes is the longest command accepted.
  EXPECT_TRUE(AutorunCommand(std::string(999, 'c'), "a", "C:\\d\\s.exe", &result, '\\'));
}

// The cut falls at the first blank, or after the closing quote if the command begins with one. The
// quotes stay with the file, the blank at the cut is dropped and later blanks remain in the
// parameters. Without a closing quote the whole command counts as the file.
TEST_F(SelfJoinTest, CommandIsCutIntoFileAndParameters) {
  struct Case {
    std::string command, file, parameters;
  } cases[] = {
      {"notepad C:\\dl\\a.txt", "notepad", "C:\\dl\\a.txt"},
      {"\"C:\\Program Files\\v.exe\" C:\\a b", "\"C:\\Program Files\\v.exe\"", "C:\\a b"},
      {"\"C:\\Program Files\\v.exe\"", "\"C:\\Program Files\\v.exe\"", ""},
      {"\"C:\\no closing quote x", "\"C:\\no closing quote x", ""},
      {"single", "single", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    std::string file, parameters;
    SplitCommand(c.command, &file, &parameters);
    EXPECT_EQ(file, c.file);
    EXPECT_EQ(parameters, c.parameters);
  }
}

// The tool's join and information view take a self-joining executable as
// the first piece.
// Both programs join through one engine and judge a set alike: an
// executable whose data lack the padding count byte is damaged, for the
// tool's join and for the joiner program.
TEST_F(SelfJoinTest, BothProgramsTakeAMissingPaddingByteForDamage) {
  for (bool compress : {false, true}) {
    SCOPED_TRACE(compress ? "compressed" : "plain");
    MakeSet(Random(5000), "1350", compress);
    std::string exe = ReadAll(dir_ / "film.exe");
    PieceTrailer trailer;
    ASSERT_TRUE(trailer.ReadFromEnd(dir_ / "film.exe"));
    // With one piece the data and the trailer are both in film.exe, so cutting out what lies
    // between program and trailer leaves no data anywhere in the set.
    ASSERT_EQ(trailer.piece_count, 1);
    // The joiner program and the trailer, nothing between them.
    std::string empty = exe.substr(0, static_cast<size_t>(trailer.data_offset)) +
                        exe.substr(exe.size() - trailer.Length());
    WriteAll(dir_ / "film.exe", empty);

    ScriptedUi ui;
    SelfJoinJob job = Job();
    // The two programs report the same finding by different values: kDamagedRecord here,
    // kChecksumFailed from the tool's join below.
    EXPECT_EQ(RunSelfJoin(job, ui, &check_), JoinEnd::kDamagedRecord);
    EXPECT_EQ(check_, SelfJoinCheck::kDifferent);
    // The absent data must not be mistaken for a missing piece and asked for.
    EXPECT_TRUE(ui.prompts.empty());

    FakeUi tool;
    RunningFlag running{1};
    RunContext ctx{tool, running, [] { return false; }, [](uint32_t) {}};
    JoinRequest request;
    request.first_piece = dir_ / "film.exe";
    request.destination_folder = dir_ / "out";
    std::filesystem::create_directories(dir_ / "out");
    EXPECT_EQ(RunJoin(request, ctx), JoinEnd::kChecksumFailed);
    EXPECT_EQ(tool.Last(), texts::kJoinFailed);
    // Left in the current folder by the joiner engine's run; cleared before the next round.
    std::filesystem::remove(dir_ / "source.bin.incomplete");
  }
}

TEST_F(SelfJoinTest, ToolJoinsAndDescribesAnExecutable) {
  std::string data = Compressible(1500000) + Random(1500003);
  SfxOptions sfx;
  // A Windows path with a parent step in it. The tool has to recognise the backslashes as
  // separators on other platforms too, or the whole text would become the file's name.
  sfx.extraction_path = "C:\\Program Files\\..\\evil\\film.bin";
  MakeSet(data, "500", true, true, true, sfx);
  std::string out = dir_ / "out";
  std::filesystem::create_directories(out);
  FakeUi ui;
  ui.password = "pa\xB0\xA1ss";
  RunningFlag running{1};
  // Asks for the pieces to be deleted after a successful join, which the checks on film.exe and
  // film.001 then confirm.
  bool delete_pieces = true;
  RunContext ctx{ui, running, [&] { return delete_pieces; }, [](uint32_t) {}};
  JoinRequest request;
  request.first_piece = dir_ / "film.exe";
  request.destination_folder = out;
  request.options.buffer_kb = "500";
  ASSERT_EQ(RunJoin(request, ctx), JoinEnd::kJoined) << ui.Last();
  // Only the recorded name's last component, inside the chosen folder.
  EXPECT_TRUE(ReadAll(out + platform::kPathSeparator + "film.bin") == data);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "film.exe"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "film.001"));

  // The join above deleted its pieces, so the information view needs a new set.
  MakeSet(data);
  std::string summary;
  EXPECT_EQ(ReadSetSummary(dir_ / "film.exe", &summary), SummaryResult::kShown);
  EXPECT_NE(summary.find("film"), std::string::npos);
  EXPECT_NE(summary.find("source.bin"), std::string::npos);
}

// The same crafted base name as in the joiner program's test, here against the tool's join. The
// further pieces are moved into set, so a join that followed "../film" would not find them.
TEST_F(SelfJoinTest, ToolReadsFurtherPiecesOnlyFromTheExecutablesFolder) {
  std::string data = Random(3000000);
  MakeSet(data);
  // A trailer whose base file name points elsewhere: only its name is used.
  PieceTrailer t;
  ASSERT_TRUE(t.ReadFromEnd(dir_ / "film.exe"));
  std::string exe = ReadAll(dir_ / "film.exe");
  std::string old_record = t.Serialize();
  t.base_file_name = std::string("..") + platform::kPathSeparator + "film";
  std::string record = t.Serialize();
  // Equal lengths are needed for replacing the record in place at the end of the executable.
  ASSERT_EQ(record.size(), old_record.size());
  exe.replace(exe.size() - record.size(), record.size(), record);
  std::filesystem::create_directories(dir_ / "set");
  WriteAll(dir_ / ("set" + Sep() + "film.exe"), exe);
  std::filesystem::rename(dir_ / "film.001", dir_ / ("set" + Sep() + "film.001"));
  std::filesystem::rename(dir_ / "film.002", dir_ / ("set" + Sep() + "film.002"));
  FakeUi ui;
  RunningFlag running{1};
  RunContext ctx{ui, running, [] { return false; }, [](uint32_t) {}};
  JoinRequest request;
  request.first_piece = (dir_ / "set") + platform::kPathSeparator + "film.exe";
  request.destination_folder = dir_ / "set";
  request.options.buffer_kb = "500";
  ASSERT_EQ(RunJoin(request, ctx), JoinEnd::kJoined) << ui.Last();
  EXPECT_TRUE(ReadAll((dir_ / "set") + platform::kPathSeparator + "source.bin") == data);
}

TEST_F(SelfJoinTest, DamagedTrailersAreRefusedWithoutReadingPastTheFile) {
  std::string data = Random(20000);
  MakeSet(data);
  std::string exe = ReadAll(dir_ / "film.exe");
  // Returns a copy of the executable whose last four bytes, the trailer's length in little-endian
  // order, are replaced. A length of 100 is stored as 64 00 00 00 in hexadecimal.
  auto with_length = [&](uint32_t length) {
    std::string bad = exe;
    for (int i = 0; i < 4; ++i) bad[bad.size() - 4 + i] = static_cast<char>(length >> (8 * i));
    return bad;
  };
  // The lengths go wrong in both directions: one too small for the fixed fields, one that would
  // start a byte before the file and the largest 32-bit value. The bare joiner ends in "jjjj",
  // which read as a length is 0x6A6A6A6A, far beyond its 3002 bytes; "MZ!" is too short even for
  // the length field.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"joiner alone", joiner_.bytes},
      {"length below the fixed part", with_length(100)},
      {"length past the start", with_length(static_cast<uint32_t>(exe.size() + 1))},
      {"huge length", with_length(0xFFFFFFFFu)},
      {"three bytes", "MZ!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAll(dir_ / "bad.exe", c.bytes);
    PieceTrailer t;
    EXPECT_FALSE(t.ReadFromEnd(dir_ / "bad.exe"));
    // A refused trailer must not leave the silent flag set, since that flag suppresses messages to
    // the user.
    EXPECT_EQ(t.silent_flag, 0u);
    FakeUi ui;
    RunningFlag running{1};
    RunContext ctx{ui, running, [] { return false; }, [](uint32_t) {}};
    JoinRequest request;
    request.first_piece = dir_ / "bad.exe";
    request.destination_folder = dir_.str();
    // The tool turns the file down as an input and does not begin a join that would end as failed.
    EXPECT_EQ(RunJoin(request, ctx), JoinEnd::kRefused);
    EXPECT_EQ(ui.Last(), texts::kBadInputFile);
  }
}

}  // namespace
}  // namespace kelvaros
