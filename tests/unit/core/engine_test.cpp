// Split and join engines: the layout of the pieces on disk, round trips of
// every layout, and each way a run can end.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <thread>

#include "core/join/tool_join.h"
#include "core/set/naming.h"
#include "core/join/verify.h"
#include "core/split/split_engine.h"
#include "core/run/staged_output.h"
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

// Runs the split and join engines on real files in scratch folders and checks bytes, messages and
// outcomes. Session stands for everything a run gets from outside: the scripted UI, the running
// flag, the delete choice and the thread count. EngineTest keeps one request, which Source fills
// in and Split uses, and Join starts from the first piece on disk. Fields set on that request stay
// set for later splits in the same test. JoinTest builds on this with a three-piece set that its
// tests damage, hide or rename before joining.
struct Session {
  FakeUi ui;
  RunningFlag running{1};
  bool delete_after = false;
  unsigned threads = DefaultThreads();
  // The delete callback reads the member through this when it is called, and the context refers to
  // ui and running. The Session must therefore stay alive and in place for the whole run.
  RunContext Context() {
    RunContext ctx{ui, running, [this] { return delete_after; }, [](uint32_t) {}};
    ctx.threads = threads;
    return ctx;
  }
};

class EngineTest : public ::testing::Test {
 protected:
  // Points the request at the new file and puts the pieces in the same folder under the base name
  // "film". The other fields keep their values, so options set before a second call still apply.
  std::string Source(const std::string& bytes, const std::string& name = "source.bin") {
    std::string path = dir_ / name;
    WriteAll(path, bytes);
    request_.source_path = path;
    request_.destination_folder = dir_.str();
    request_.base_name = "film";
    return path;
  }
  // A request refused by ReadSplitJob gives kFailed, just as a split that fails later does. Tests
  // tell the two apart by the last message shown.
  SplitOutcome Split(Session& run, JoinerProgramWriter* joiner = nullptr) {
    SplitJob job;
    if (!ReadSplitJob(request_, run.ui, &job)) return SplitOutcome::kFailed;
    return RunSplit(job, run.Context(), joiner);
  }
  JoinEnd Join(Session& run, const std::string& first, const std::string& folder,
                   const std::string& buffer_kb = "1000") {
    JoinRequest r;
    r.first_piece = first;
    r.destination_folder = folder;
    r.options.buffer_kb = buffer_kb;
    return RunJoin(r, run.Context());
  }
  // Can be called repeatedly: an existing folder is kept along with the files in it.
  std::string OutFolder() {
    std::string out = dir_ / "out";
    std::filesystem::create_directories(out);
    return out;
  }

  ScratchFolder dir_;
  SplitRequest request_;
};

// 3000000 bytes cut at 1350 * 1024 = 1382400 give two full pieces and a rest of 235200.
TEST_F(EngineTest, PiecesHoldTheTrailerDataAndPaddingCount) {
  std::string data = Random(3000000);
  Source(data);
  Session run;
  ASSERT_EQ(Split(run), SplitOutcome::kCompleted);
  EXPECT_EQ(run.ui.Messages(), std::vector<std::string>{texts::kSplitDone});
  EXPECT_EQ(run.ui.shown.back().caption, texts::kCaptionSuccess);
  EXPECT_EQ(run.ui.status.back(), texts::kDone);
  std::string p0 = ReadAll(dir_ / "film.000"), p1 = ReadAll(dir_ / "film.001"),
              p2 = ReadAll(dir_ / "film.002");
  // The trailer's 644 bytes come on top of the piece size, so the first piece still carries a full
  // 1382400 bytes of data.
  ASSERT_EQ(p0.size(), 644u + 1382400u);
  ASSERT_EQ(p1.size(), 1382400u);
  // The last piece begins with one byte for the padding count, followed by the 235200 bytes left.
  // That rest divides by 8, so no padding follows it.
  ASSERT_EQ(p2.size(), 1u + 235200u);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "film.003"));
  // The last four bytes of the trailer, at offset 640, hold its own length.
  EXPECT_EQ(GetU32(p0, 640), 644u);
  EXPECT_EQ(p2[0], 0);
  // Taking away the trailer and the padding count leaves the source, cut but not changed.
  EXPECT_EQ(p0.substr(644) + p1 + p2.substr(1), data);
}

TEST_F(EngineTest, ExactMultipleGivesNoEmptyPieceAndRemainderGetsPadding) {
  Source(Random(2 * 1382400));
  Session run;
  ASSERT_EQ(Split(run), SplitOutcome::kCompleted);
  // The padding count is written even when it is 0, which makes a full last piece one byte longer
  // than the piece size.
  EXPECT_EQ(ReadAll(dir_ / "film.001").size(), 1u + 1382400u);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "film.002"));

  // 1382413 leaves 13 bytes for the second piece. They are filled up to 16, the next multiple of
  // 8, so the count is 3 and three zero bytes end the piece.
  std::string data = Random(1382413);
  Source(data);
  Session run2;
  ASSERT_EQ(Split(run2), SplitOutcome::kCompleted);
  std::string last = ReadAll(dir_ / "film.001");
  ASSERT_EQ(last.size(), 1u + 13u + 3u);
  EXPECT_EQ(last[0], 3);
  EXPECT_EQ(last.substr(1, 13), data.substr(1382400));
  EXPECT_EQ(last.substr(14), std::string(3, '\0'));
}

// In a set of one piece the first is also the last, so both the trailer and the padding count
// stand in it. Ten bytes need 6 more to reach 16, which gives 644 + 1 + 10 + 6 = 661.
TEST_F(EngineTest, OnePieceSetHasPaddingCountBehindTheTrailer) {
  Source("0123456789");
  Session run;
  ASSERT_EQ(Split(run), SplitOutcome::kCompleted);
  std::string p0 = ReadAll(dir_ / "film.000");
  ASSERT_EQ(p0.size(), 644u + 1u + 10u + 6u);
  EXPECT_EQ(p0[644], 6);
  EXPECT_EQ(p0.substr(645, 10), "0123456789");
}

// One layout of a set: how it is cut and transformed.
struct Layout {
  const char* name;
  SplitMode mode;
  // Read according to the mode: a piece size in KB for kBySize, a number of pieces for kByCount.
  const char* value;
  bool keep_extension;
  bool encrypt;
  // Chooses the cipher and has an effect only together with encrypt.
  bool blowfish;
  bool compress;
};

// The compressed layouts use 500 KB pieces, close above the 400 KB buffer, so that records have to
// be spread over several small pieces.
const Layout kLayouts[] = {
    {"plain", SplitMode::kBySize, "1350", false, false, false, false},
    {"by count", SplitMode::kByCount, "3", false, false, false, false},
    {"kept extension", SplitMode::kBySize, "1350", true, false, false, false},
    {"simple cipher", SplitMode::kBySize, "1350", false, true, false, false},
    {"blowfish", SplitMode::kBySize, "1350", false, true, true, false},
    {"compressed", SplitMode::kBySize, "500", false, false, false, true},
    {"compressed simple", SplitMode::kBySize, "500", false, true, false, true},
    {"compressed blowfish", SplitMode::kBySize, "500", false, true, true, true},
};

TEST_F(EngineTest, EveryLayoutJoinsBackToTheSource) {
  // The sizes sit on and beside each boundary: 8 for the padding, 409600 for the 400 KB buffer and
  // 1382400 for the piece size. 3000005 adds an odd rest.
  const size_t sizes[] = {1,      7,       8,       9,       409599,      409600,
                          409601, 1382399, 1382400, 1382401, 2 * 1382400, 3000005};
  for (const Layout& layout : kLayouts) {
    for (size_t size : sizes) {
      SCOPED_TRACE(std::string(layout.name) + " size " + std::to_string(size));
      // A fresh folder for each round keeps pieces of a larger set from standing beside a smaller
      // one.
      ScratchFolder dir;
      // Half compressible, half random: records of both kinds.
      std::string data =
          Compressible(size / 2) + Random(size - size / 2, static_cast<uint32_t>(size));
      SplitRequest r;
      r.source_path = dir / "movie.part.avi";
      WriteAll(r.source_path, data);
      r.destination_folder = dir.str();
      r.base_name = "movie";
      r.mode = layout.mode;
      r.value_text = layout.value;
      r.keep_extension = layout.keep_extension;
      r.encrypt = layout.encrypt;
      // The last two bytes lie outside ASCII, so a password treated as plain 7-bit text would not
      // open the set again.
      r.password = "s3cret\xB0\xA1";
      r.options.blowfish = layout.blowfish;
      r.compress = layout.compress;
      r.options.buffer_kb = "400";
      // Pieces by count must stay larger than the buffer.
      if (layout.mode == SplitMode::kByCount && size < 3 * 409600) continue;
      Session split;
      // Fixed at three threads, so the comparison with the one-thread run below means the same on
      // a machine with a single core.
      split.threads = 3;
      SplitJob job;
      ASSERT_TRUE(ReadSplitJob(r, split.ui, &job)) << split.ui.Last();
      ASSERT_EQ(RunSplit(job, split.Context()), SplitOutcome::kCompleted) << split.ui.Last();
      // The one-thread path writes the same bytes.
      std::string one = dir / "one";
      std::filesystem::create_directories(one);
      r.destination_folder = one;
      Session single;
      single.threads = 1;
      ASSERT_TRUE(ReadSplitJob(r, single.ui, &job)) << single.ui.Last();
      ASSERT_EQ(RunSplit(job, single.Context()), SplitOutcome::kCompleted) << single.ui.Last();
      // Walks the files of the one-thread run and compares each with the file of the same name
      // from the threaded run, trailer included.
      for (const auto& entry : std::filesystem::directory_iterator(one)) {
        std::string name = entry.path().filename().string();
        EXPECT_TRUE(ReadAll(entry.path().string()) == ReadAll(dir / name)) << name;
      }

      // With the extension kept, the number goes between the base name and everything from the
      // first dot of "movie.part.avi".
      std::string first = dir / (layout.keep_extension ? "movie-000.part.avi" : "movie.000");
      std::string out = dir / "out";
      std::filesystem::create_directories(out);
      Session join;
      join.ui.password = r.password;
      JoinRequest j;
      j.first_piece = first;
      j.destination_folder = out;
      j.options.buffer_kb = "1000";  // other than the split's: must not matter
      ASSERT_EQ(RunJoin(j, join.Context()), JoinEnd::kJoined) << join.ui.Last();
      EXPECT_EQ(join.ui.Messages(), std::vector<std::string>{texts::kJoined});
      // The password is asked for once in an encrypted set and not at all otherwise, however many
      // pieces there are.
      EXPECT_EQ(join.ui.password_asked, layout.encrypt ? 1 : 0);
      EXPECT_TRUE(ReadAll(out + platform::kPathSeparator + "movie.part.avi") == data);
      // And by the one-thread path, with another block size.
      std::string out1 = dir / "out1";
      std::filesystem::create_directories(out1);
      Session single_join;
      single_join.threads = 1;
      single_join.ui.password = r.password;
      j.destination_folder = out1;
      j.options.buffer_kb = "400";
      // The second join goes to its own folder, so its result cannot be mistaken for the file the
      // first one wrote.
      ASSERT_EQ(RunJoin(j, single_join.Context()), JoinEnd::kJoined) << single_join.ui.Last();
      EXPECT_TRUE(ReadAll(out1 + platform::kPathSeparator + "movie.part.avi") == data);
    }
  }
}

TEST_F(EngineTest, CompressedBlowfishKeepsTheCipherTailBehindTheLastRecord) {
  // 5003 bytes: not a whole number of 8-byte cipher blocks, so a tail of
  // 5 bytes is left after the last record.
  std::string data = Compressible(5000) + "abc";
  Source(data);
  request_.compress = true;
  request_.encrypt = true;
  request_.password = "pw";
  request_.options.blowfish = true;
  request_.options.buffer_kb = "400";
  Session run;
  ASSERT_EQ(Split(run), SplitOutcome::kCompleted);
  std::string p0 = ReadAll(dir_ / "film.000");
  // trailer, padding count 5, one record, then the 5 tail bytes unframed.
  ASSERT_EQ(p0[644], 5);
  // A record starts with two lengths of four bytes each, the compressed one at 645 and the
  // original one at 649. The compressed bytes follow from 653.
  uint32_t c = GetU32(p0, 645);
  EXPECT_EQ(GetU32(p0, 649), 5003u);
  // The pieces of the sum are trailer and padding count (645), the record's two lengths (8), its
  // compressed bytes (c) and the tail (5).
  EXPECT_EQ(p0.size(), 645u + 8u + c + 5u);
  Session join;
  join.ui.password = "pw";
  ASSERT_EQ(Join(join, dir_ / "film.000", OutFolder()), JoinEnd::kJoined) << join.ui.Last();
  EXPECT_EQ(ReadAll(dir_ / "out" + std::string(1, platform::kPathSeparator) + "source.bin"), data);
}

TEST_F(EngineTest, CompressedSetWithMorePiecesThanItsCount) {
  // Random data grows under compression: with pieces barely larger than the
  // buffer every record needs a piece of its own, and the first piece holds
  // none.
  std::string data = Random(4 * 409600 + 123);
  Source(data);
  request_.compress = true;
  // 401 KB is 410624 bytes, just 1024 more than the buffer. A record that grew in compression can
  // still fit a piece, but two full ones cannot.
  request_.value_text = "401";
  request_.options.buffer_kb = "400";
  request_.encrypt = true;
  request_.password = "key";
  request_.options.blowfish = true;
  Session run;
  ASSERT_EQ(Split(run), SplitOutcome::kCompleted);
  PieceTrailer t;
  platform::File f;
  ASSERT_TRUE(f.Open(dir_ / "film.000", platform::File::Mode::kRead));
  ASSERT_TRUE(t.ReadFrom(f));
  f.Close();
  // The count comes from the uncompressed size: 1638523 / 410624 rounds up to 4. The data makes
  // five records, four of 409600 bytes and one of 123, which end up in film.001 to film.005.
  EXPECT_EQ(t.piece_count, 4);
  EXPECT_EQ(ReadAll(dir_ / "film.000").size(), 644u);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "film.005"));  // two past the count
  // The padding count stands in the piece numbered count - 1, not the last.
  EXPECT_EQ(ReadAll(dir_ / "film.003")[0], static_cast<char>(8 - t.total_size % 8));
  Session join;
  join.ui.password = "key";
  join.delete_after = true;
  ASSERT_EQ(Join(join, dir_ / "film.000", OutFolder(), "400"), JoinEnd::kJoined)
      << join.ui.Last();
  EXPECT_EQ(ReadAll(dir_ / "out" + std::string(1, platform::kPathSeparator) + "source.bin"), data);
  // film.005 is in the list because deletion has to follow the pieces that were read, not the
  // recorded count of 4.
  for (const char* piece : {"film.000", "film.003", "film.005"}) {
    EXPECT_FALSE(std::filesystem::exists(dir_ / piece)) << piece;
  }
}

TEST_F(EngineTest, CompressedSetWithFewerPiecesThanItsCount) {
  std::string data = Compressible(3000000);
  Source(data);
  request_.compress = true;
  Session run;
  ASSERT_EQ(Split(run), SplitOutcome::kCompleted);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "film.000"));
  // 3000000 bytes at 1382400 each are recorded as three pieces, but the compressed data runs out
  // before the third is begun.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "film.002"));  // count 3, fewer written
  // Files of the set's names beyond the pieces read are not the set's.
  WriteAll(dir_ / "film.002", "unrelated");
  WriteAll(dir_ / "film.004", "unrelated");
  Session join;
  join.delete_after = true;
  ASSERT_EQ(Join(join, dir_ / "film.000", OutFolder()), JoinEnd::kJoined) << join.ui.Last();
  // The recorded count must not make the join ask for film.002 once the data is complete.
  EXPECT_EQ(join.ui.shown.size(), 1u);  // no prompt for pieces never written
  EXPECT_FALSE(std::filesystem::exists(dir_ / "film.000"));
  EXPECT_EQ(ReadAll(dir_ / "film.002"), "unrelated");
  EXPECT_EQ(ReadAll(dir_ / "film.004"), "unrelated");
}

TEST_F(EngineTest, HugeRecordedCountWithTheDeleteOptionDeletesOnlyWhatWasRead) {
  std::string data = Random(5000);
  Source(data);
  Session run;
  ASSERT_EQ(Split(run), SplitOutcome::kCompleted);
  // A recorded count of 2^31 - 1 over a one-piece set (the padding byte is
  // looked for in the last counted piece only, so the data end first).
  std::string p0 = ReadAll(dir_ / "film.000");
  // The count is a little-endian number of four bytes at offset 263, so these bytes read as
  // 0x7FFFFFFF.
  p0.replace(263, 4, "\xFF\xFF\xFF\x7F");
  WriteAll(dir_ / "film.000", p0);
  WriteAll(dir_ / "film.001", "unrelated");
  Session join;
  join.delete_after = true;
  JoinEnd outcome = Join(join, dir_ / "film.000", OutFolder());
  // Any end but a successful join will do here. What matters is that neither the set's own piece
  // nor the unrelated film.001 is deleted on the strength of a false count.
  EXPECT_NE(outcome, JoinEnd::kJoined);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "film.000"));
  EXPECT_EQ(ReadAll(dir_ / "film.001"), "unrelated");
}


// An empty file has nothing to cut: refused before anything is written,
// the source kept when it was to be deleted.
TEST_F(EngineTest, EmptySourceIsRefusedBeforeAnythingIsWritten) {
  Source("");
  Session run;
  run.delete_after = true;
  EXPECT_EQ(Split(run), SplitOutcome::kFailed);
  EXPECT_EQ(run.ui.Last(), texts::kEmptySource);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "film.000"));
  EXPECT_TRUE(std::filesystem::exists(request_.source_path));
}

TEST_F(EngineTest, StopKeepsWhatWasWrittenAndTheSource) {
  std::string source = Source(Random(3000000));
  Session run;
  // Cleared before the split starts, so the run stops at its first look at the flag, with the
  // first piece already created.
  run.running = 0;
  run.delete_after = true;
  ASSERT_EQ(Split(run), SplitOutcome::kStopped);
  EXPECT_TRUE(run.ui.shown.empty());
  std::string p0 = ReadAll(dir_ / "film.000");
  // The trailer is written ahead of the data, which is why a stopped split leaves these 644 bytes
  // and nothing behind them.
  EXPECT_EQ(p0.size(), 644u);
  // The checksum, taken as the source is read, was never reached: the
  // trailer claims none.
  EXPECT_EQ(p0.substr(kTrailerChecksumAt, 5), std::string(5, '\0'));
  EXPECT_TRUE(std::filesystem::exists(source));
}

TEST_F(EngineTest, GivingUpAtTheSpacePromptKeepsTheSource) {
  std::string source = Source(Random(3000));
  request_.destination_folder = dir_ / "no such folder";
  Session run;
  run.delete_after = true;
  // A missing folder is reported as lack of space. Yes tries again and meets the same prompt, and
  // No gives up, so two prompts and one closing warning are shown.
  run.ui.answers = {MessageAnswer::kYes, MessageAnswer::kNo};
  ASSERT_EQ(Split(run), SplitOutcome::kAbandoned);
  ASSERT_EQ(run.ui.shown.size(), 3u);
  EXPECT_EQ(run.ui.shown[0].text, texts::kNoSpace);
  EXPECT_EQ(run.ui.shown[1].text, texts::kNoSpace);
  EXPECT_EQ(run.ui.shown[2].text, texts::kAbandoned);
  EXPECT_EQ(run.ui.shown[2].caption, texts::kCaptionWarning);
  EXPECT_EQ(run.ui.shown[2].icon, MessageIcon::kWarning);
  EXPECT_TRUE(std::filesystem::exists(source));
}

TEST_F(EngineTest, CompletedSplitDeletesTheSourceWhenAsked) {
  std::string source = Source(Random(3000));
  Session run;
  run.delete_after = true;
  ASSERT_EQ(Split(run), SplitOutcome::kCompleted);
  EXPECT_FALSE(std::filesystem::exists(source));
}

TEST_F(EngineTest, MissingSourceIsReported) {
  Source("x");
  request_.source_path = dir_ / "gone.bin";
  Session run;
  EXPECT_EQ(Split(run), SplitOutcome::kFailed);
  EXPECT_EQ(run.ui.Last(), texts::kSourceNotOpened);
  EXPECT_EQ(run.ui.shown.back().caption, texts::kCaptionError);
}

TEST_F(EngineTest, APieceNeverReplacesTheSource) {
  std::string data = Random(3000);
  // The source has the very name the first piece would get in the same folder. Opening that piece
  // for writing would destroy the data before it was read.
  std::string source = Source(data, "film.000");
  Session run;
  run.delete_after = true;
  EXPECT_EQ(Split(run), SplitOutcome::kFailed);
  EXPECT_EQ(run.ui.Last(), texts::kPieceIsSource);
  // Also shows that the wish to delete the source is ignored when the split fails.
  EXPECT_EQ(ReadAll(source), data);
}

TEST_F(EngineTest, CipherStreamDoesNotDependOnTheBufferSize) {
  for (bool blowfish : {false, true}) {
    SCOPED_TRACE(blowfish ? "blowfish" : "simple");
    // 3000001 leaves one byte over a multiple of 8, so the end of the data needs padding as well.
    Source(Random(3000001));
    request_.encrypt = true;
    request_.password = "abc";
    request_.options.blowfish = blowfish;
    std::string pieces[2];
    const char* buffers[2] = {"400", "1000"};
    for (int i = 0; i < 2; ++i) {
      request_.options.buffer_kb = buffers[i];
      Session run;
      ASSERT_EQ(Split(run), SplitOutcome::kCompleted);
      // The second run writes over the first run's files, so the bytes are taken into memory at
      // once. Trailers are part of the comparison.
      pieces[i] =
          ReadAll(dir_ / "film.000") + ReadAll(dir_ / "film.001") + ReadAll(dir_ / "film.002");
    }
    EXPECT_TRUE(pieces[0] == pieces[1]);
  }
}

// A piece cut short is told as that piece, by the join and by a verify,
// never as a piece after the last (which would be asked for otherwise).
TEST_F(EngineTest, APieceCutShortIsToldAsItself) {
  struct Case {
    const char* name;
    size_t source;
    bool blowfish;
    const char* cut;  // the piece cut to half its size
  } cases[] = {
      {"a middle piece", 5 * 1382400 + 1000, false, "film.002"},
      {"the first piece", 5 * 1382400 + 1000, false, "film.000"},
      {"the last piece", 5 * 1382400 + 300000, false, "film.005"},
      {"a one-piece set", 1000000, false, "film.000"},
      {"a middle piece with blowfish", 3 * 1382400 + 1000, true, "film.001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder dir;
    Source(Random(c.source, 3));
    // Has to come after Source, which sets the destination to the fixture's own folder.
    request_.destination_folder = dir.str();
    request_.encrypt = c.blowfish;
    request_.options.blowfish = c.blowfish;
    request_.password = "pw";
    Session run;
    ASSERT_EQ(Split(run), SplitOutcome::kCompleted) << run.ui.Last();
    std::string cut = dir / c.cut;
    std::string bytes = ReadAll(cut);
    // Half of the piece is cut off its end. The first piece keeps its trailer that way, so the set
    // can still be recognised.
    WriteAll(cut, bytes.substr(0, bytes.size() / 2));
    RunningFlag running{1};
    DecodeCheck check = CheckSetByDecoding(
        dir / "film.000", [] { return std::string("pw"); }, running, nullptr);
    // The verify names the short piece, while the join further down reports the same damage as a
    // failed checksum.
    EXPECT_EQ(check.result, JoinEnd::kShortPiece);
    EXPECT_EQ(check.piece, cut);
    Session join;
    join.ui.password = "pw";
    std::filesystem::create_directories(dir / "out");
    EXPECT_EQ(Join(join, dir / "film.000", dir / "out"), JoinEnd::kChecksumFailed);
    for (const std::string& message : join.ui.Messages()) {
      // The forbidden name is one past the last piece: 6913000 / 1382400 gives 5, and adding 1
      // gives film.006. For the one-piece set it is 0 + 1, film.001.
      EXPECT_EQ(message.find("film.00" + std::to_string(c.source / 1382400 + 1)), std::string::npos)
          << "asked for a piece after the last: " << message;
    }
  }
}

TEST_F(EngineTest, SelfJoiningSetPutsTheTrailerAtTheEndOfTheExecutable) {
  std::string data = Random(3000000);
  Source(data);
  request_.self_joining = true;
  request_.keep_extension = true;  // never applies to a self-joining set
  request_.sfx.agreement_flag = 1;
  request_.sfx.agreement_text = "abc";
  request_.sfx.agreement_title = "T";
  request_.sfx.extraction_path = "C:\\Program Files\\film.bin";
  request_.sfx.icon_flag = 1;
  request_.sfx.icon_path = "my.ico";
  FakeJoinerProgramWriter joiner;
  Session run;
  ASSERT_EQ(Split(run, &joiner), SplitOutcome::kCompleted) << run.ui.Last();
  EXPECT_TRUE(joiner.icon_asked);
  EXPECT_EQ(joiner.asked_icon_path, "my.ico");
  std::string exe = ReadAll(dir_ / "film.exe");
  const size_t d = joiner.bytes.size();
  EXPECT_EQ(exe.substr(0, d), joiner.bytes);
  // A size typed (no medium named): the executable holds a whole piece of
  // data behind the joiner program, as sets have always been laid out.
  ASSERT_EQ(exe.size(), d + 1382400u + 648u);
  // The data starts right behind the joiner program, at the offset the trailer records, so the
  // program can be of any length.
  EXPECT_EQ(exe.substr(d, 1382400), data.substr(0, 1382400));
  // The executable's last four bytes give the trailer's length, which is how a reader finds its
  // start from the end. It is 648 here instead of 644 because of the texts set above.
  EXPECT_EQ(GetU32(exe, exe.size() - 4), 648u);
  PieceTrailer t;
  ASSERT_TRUE(t.ReadFromEnd(dir_ / "film.exe"));
  EXPECT_EQ(t.data_offset, d);
  EXPECT_EQ(t.piece_count, 3);
  EXPECT_EQ(t.agreement_text, "abc");
  // The extraction path typed for the set is recorded as the output name, in place of the source's
  // own name.
  EXPECT_EQ(t.output_file_name, "C:\\Program Files\\film.bin");
  EXPECT_EQ(ReadAll(dir_ / "film.001"), data.substr(1382400, 1382400));
  EXPECT_EQ(ReadAll(dir_ / "film.002")[0], 0);
}

TEST_F(EngineTest, SelfJoiningExecutableFitsThePieceSizeAndJoinsBack) {
  // A medium's size (a preset): sizes around the point where the first
  // piece's data runs out, plain and compressed: the executable never
  // exceeds the piece size, the piece count recorded is the count written,
  // and the set joins back.
  FakeJoinerProgramWriter joiner;
  joiner.bytes.assign(300000, 'J');
  // The program and the trailer share the first piece with the data, so the data gets only what
  // they leave of the 1382400 bytes.
  const uint64_t first = FirstPieceData(1382400, joiner.bytes.size() + kTrailerFixedLength);
  for (bool compress : {false, true}) {
    // One byte below, at and above the end of the first piece's data, then the same around the end
    // of the second piece: first + 1382400 fills both, and one byte more begins a third.
    for (uint64_t size : {first - 1, first, first + 1, first + 1382400, first + 1382401}) {
      SCOPED_TRACE(std::to_string(size) + (compress ? " compressed" : ""));
      // Results of the round before have to go, because the checks below also ask for the absence
      // of the next piece and would trip over an old one.
      std::filesystem::remove_all(dir_ / "out");
      for (const char* name : {"film.exe", "film.001", "film.002", "film.003"}) {
        std::filesystem::remove(dir_ / name);
      }
      std::string data = Random(static_cast<size_t>(size));
      Source(data);
      request_.self_joining = true;
      request_.fit_medium = true;  // a preset's size
      request_.compress = compress;
      Session run;
      ASSERT_EQ(Split(run, &joiner), SplitOutcome::kCompleted) << run.ui.Last();
      EXPECT_LE(std::filesystem::file_size(dir_ / "film.exe"), 1382400u);
      PieceTrailer t;
      ASSERT_TRUE(t.ReadFromEnd(dir_ / "film.exe"));
      // The comparison is made for plain sets only. In a compressed set the recorded count can
      // differ from the number of files.
      if (!compress) {
        EXPECT_EQ(t.piece_count, PieceCount(size, 1382400, first));
        // film.exe takes the place of film.000, so a set of one piece has no numbered file to look
        // for.
        EXPECT_TRUE(std::filesystem::exists(dir_ / ("film.00" + std::to_string(t.piece_count - 1))) ||
                    t.piece_count == 1);
        EXPECT_FALSE(std::filesystem::exists(dir_ / ("film.00" + std::to_string(t.piece_count))));
      }
      Session join;
      ASSERT_EQ(Join(join, dir_ / "film.exe", OutFolder()), JoinEnd::kJoined)
          << join.ui.Last();
      EXPECT_EQ(ReadAll(dir_ / "out" + "/source.bin"), data);
    }
  }
}

TEST_F(EngineTest, OnePieceSelfJoiningSetAndCompressedOne) {
  for (bool compress : {false, true}) {
    SCOPED_TRACE(compress ? "compressed" : "plain");
    // The two sources differ on purpose: 1000 bytes fit the executable as they are, while 3000000
    // fit only because they compress well.
    std::string data = Compressible(compress ? 3000000 : 1000);
    Source(data);
    request_.self_joining = true;
    request_.compress = compress;
    FakeJoinerProgramWriter joiner;
    Session run;
    ASSERT_EQ(Split(run, &joiner), SplitOutcome::kCompleted);
    std::string exe = ReadAll(dir_ / "film.exe");
    PieceTrailer t;
    ASSERT_TRUE(t.ReadFromEnd(dir_ / "film.exe"));
    EXPECT_EQ(t.data_offset, joiner.bytes.size());
    // No texts were set for this set, so the trailer has its shortest length.
    EXPECT_EQ(t.Length(), 644u);
    if (!compress) {
      // 1000 divides by 8, hence the 0, and the data follows one byte further on.
      EXPECT_EQ(exe[joiner.bytes.size()], 0);  // padding count at the data offset
      EXPECT_EQ(exe.substr(joiner.bytes.size() + 1, 1000), data);
    } else {
      EXPECT_FALSE(std::filesystem::exists(dir_ / "film.001"));  // all fit the executable
    }
  }
}

// Names a set records are in the Windows programs' code page (936 unless
// chosen otherwise); here the system's names are UTF-8 and converted.
TEST_F(EngineTest, ChineseNamesAreRecordedInTheCodePageAndJoinUnderTheirOwnName) {
  if (platform::kPathSeparator != '/') GTEST_SKIP() << "names are not converted on Windows";
  const std::string name = "\xE5\xB9\xB4\xE5\xBA\xA6 \xE6\x8A\xA5\xE5\x91\x8A.bin";  // 年度 报告.bin
  const std::string base = "\xE4\xB9\x97\xE8\xA1\xA8";                            // 乗表
  for (bool self_joining : {false, true}) {
    SCOPED_TRACE(self_joining ? "self-joining" : "plain");
    std::string data = Random(3000000);
    Source(data, name);
    request_.base_name = base;
    request_.self_joining = self_joining;
    FakeJoinerProgramWriter joiner;
    Session run;
    ASSERT_EQ(Split(run, &joiner), SplitOutcome::kCompleted) << run.ui.Last();
    // The file on disk keeps its UTF-8 name; only the names inside the trailer are converted.
    const std::string first = dir_ / (base + (self_joining ? ".exe" : ".000"));
    PieceTrailer t;
    if (self_joining) {
      ASSERT_TRUE(t.ReadFromEnd(first));
    } else {
      platform::File file;
      ASSERT_TRUE(file.Open(first, platform::File::Mode::kRead));
      ASSERT_TRUE(t.ReadFrom(file));
    }
    // Each character takes two bytes here. Code that looked for a separator byte by byte would cut
    // at 0x5C and keep only the second character.
    EXPECT_EQ(t.base_file_name, "\x81\x5C\xB1\xED");  // a trail byte that is a backslash
    EXPECT_EQ(t.output_file_name, "\xC4\xEA\xB6\xC8 \xB1\xA8\xB8\xE6.bin");
    Session join;
    const std::string out = OutFolder();
    ASSERT_EQ(Join(join, first, out), JoinEnd::kJoined) << join.ui.Last();
    // The join converts the recorded name back, so the file appears under the UTF-8 name the
    // source had.
    EXPECT_TRUE(ReadAll(out + "/" + name) == data);
    // The second round writes the same output name, so an old file could hide a join that wrote
    // nothing.
    std::filesystem::remove_all(out);
  }
}

TEST_F(EngineTest, ANameTheCodePageCannotHoldIsRefusedBeforeAnythingIsWritten) {
  if (platform::kPathSeparator != '/') GTEST_SKIP() << "names are not converted on Windows";
  // The name can fail in three places: the source's name, the set's base name or a text of a
  // self-joining set. The last case therefore turns self_joining and the comment on.
  const struct {
    const char* source;
    const char* base;
    const char* comment_title;
  } cases[] = {
      {"\xF0\x9F\x98\x80.bin", "film", nullptr},  // an emoji
      {"caf\xE9.bin", "film", nullptr},           // not UTF-8
      {"source.bin", "\xED\x95\x9C", nullptr},    // Hangul
      {"source.bin", "film", "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    ScratchFolder dir;
    const std::string source = dir / c.source;
    WriteAll(source, Random(3000));
    request_.source_path = source;
    request_.destination_folder = dir.str();
    request_.base_name = c.base;
    request_.self_joining = c.comment_title != nullptr;
    request_.sfx.comment_flag = c.comment_title != nullptr;
    request_.sfx.comment_title = c.comment_title ? c.comment_title : "";
    FakeJoinerProgramWriter joiner;
    Session run;
    run.delete_after = true;
    EXPECT_EQ(Split(run, &joiner), SplitOutcome::kFailed);
    EXPECT_EQ(run.ui.Last(), texts::kNameNotRecorded);
    std::vector<std::string> names;
    // The folder must hold the source alone: no piece was started, and the source was not deleted
    // although that was asked for.
    ASSERT_TRUE(platform::ListFiles(dir.str(), &names));
    EXPECT_EQ(names, std::vector<std::string>{c.source});
  }
}

TEST_F(EngineTest, SelfJoiningSetNeedsAJoinerProgram) {
  Source("data");
  request_.self_joining = true;
  Session run;
  // Without a program to put in front there is no executable to build, so the split ends before
  // film.exe is created.
  EXPECT_EQ(Split(run, nullptr), SplitOutcome::kFailed);
  EXPECT_EQ(run.ui.Last(), texts::kNoJoinerProgram);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "film.exe"));
}

class JoinTest : public EngineTest {
 protected:
  // Makes film.000 to film.002 with the password "right" and an output folder. It returns void
  // because ASSERT_EQ needs that. A failure in here ends only this helper, and the calling test
  // goes on.
  void MakeSet(bool encrypt, bool blowfish, bool checksum = true) {
    data_ = Random(3000000);
    Source(data_);
    request_.encrypt = encrypt;
    request_.password = "right";
    request_.options.blowfish = blowfish;
    // Without the checksum a join has nothing to compare its result with, which some tests below
    // depend on.
    request_.options.skip_checksum = !checksum;
    Session run;
    ASSERT_EQ(Split(run), SplitOutcome::kCompleted);
    out_ = OutFolder();
  }
  std::string Output() { return ReadAll(out_ + platform::kPathSeparator + "source.bin"); }

  std::string data_;
  std::string out_;
};

TEST_F(JoinTest, InputChecksComeFirst) {
  MakeSet(false, false);
  struct Case {
    std::string first, folder, buffer;
    const char* message;
  };
  // Each row breaks one input: a missing field, a buffer size that is not a number or is too
  // small, and a piece that is not the first of its set.
  const std::vector<Case> cases = {
      {"", out_, "500", texts::kFieldsMissing},
      {dir_ / "film.000", "", "500", texts::kFieldsMissing},
      {dir_ / "film.000", out_, "abc", texts::kBadBufferSize},
      {dir_ / "film.000", out_, "-5", texts::kBufferTooSmall},
      {dir_ / "film.001", out_, "500", texts::kBadInputFile},
  };
  for (const Case& c : cases) {
    Session run;
    EXPECT_EQ(Join(run, c.first, c.folder, c.buffer), JoinEnd::kRefused);
    // Exactly one message is expected, so a refused join must not go on to further prompts.
    EXPECT_EQ(run.ui.Messages(), std::vector<std::string>{c.message});
  }
}

TEST_F(JoinTest, WrongPasswordShowsAsAChecksumFailure) {
  for (bool blowfish : {false, true}) {
    MakeSet(true, blowfish);
    Session run;
    run.ui.password = "wrong";
    run.delete_after = true;
    // Decoding with the wrong password still yields bytes, so the mistake shows only when the
    // finished output is compared with the recorded checksum.
    EXPECT_EQ(Join(run, dir_ / "film.000", out_), JoinEnd::kChecksumFailed);
    EXPECT_EQ(run.ui.Last(), texts::kJoinFailedEncrypted);
    EXPECT_EQ(run.ui.shown.back().caption, texts::kCaptionFailed);
    EXPECT_EQ(run.ui.shown.back().icon, MessageIcon::kError);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "film.000"));  // pieces kept
  }
}

TEST_F(JoinTest, WithoutAChecksumAWrongPasswordGoesUnnoticed) {
  MakeSet(true, false, false);
  Session run;
  run.ui.password = "wrong";
  EXPECT_EQ(Join(run, dir_ / "film.000", out_), JoinEnd::kJoined);
  // The join calls itself successful although the output is wrong, because there is no checksum to
  // contradict it.
  EXPECT_NE(Output(), data_);
}

TEST_F(JoinTest, CancelledPasswordLeavesNoOutput) {
  MakeSet(true, true);
  Session run;
  // An empty password stands for a cancelled prompt.
  run.ui.password = "";
  EXPECT_EQ(Join(run, dir_ / "film.000", out_), JoinEnd::kCancelled);
  EXPECT_TRUE(run.ui.shown.empty());
  // The prompt comes before the output is created, or the staged file is removed again; either way
  // nothing may remain.
  EXPECT_TRUE(std::filesystem::is_empty(out_));
}

// A join that does not succeed never touches a file of the output's name;
// what it wrote, it keeps only under the incomplete name.
TEST_F(JoinTest, AnExistingOutputChangesOnlyAtTheEndOfASuccessfulJoin) {
  struct Case {
    const char* name;
    // Runs after the set is made and the old output is in place, right before the join, so it can
    // change both the session and the files.
    std::function<void(Session&)> arrange;
    JoinEnd outcome;
    bool kept_incomplete;  // a file "source.bin.incomplete" stays
  };
  const std::vector<Case> cases = {
      {"password cancelled", [](Session& r) { r.ui.password = ""; },
       JoinEnd::kCancelled, false},
      {"wrong password", [](Session& r) { r.ui.password = "wrong"; },
       JoinEnd::kChecksumFailed, true},
      {"missing piece given up",
       [this](Session& r) {
         r.ui.password = "right";
         // The first two pieces are joined before this gap is met, which is why an incomplete file
         // is left in this case.
         std::filesystem::rename(dir_ / "film.002", dir_ / "away");
       },
       JoinEnd::kAbandoned, true},
      {"stopped before anything was written",
       [](Session& r) {
         r.ui.password = "right";
         r.running = 0;
       },
       JoinEnd::kStopped, false},
      {"first piece unreadable as a set",
       [this](Session& r) {
         r.ui.password = "right";
         // Five bytes are too few for a trailer, so the join refuses before it creates any output.
         WriteAll(dir_ / "film.000", "short");
       },
       JoinEnd::kRefused, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The set is made anew in each round, since some cases move or overwrite its pieces.
    MakeSet(true, false);
    const std::string output = out_ + platform::kPathSeparator + "source.bin";
    WriteAll(output, "precious");
    Session run;
    run.delete_after = true;
    c.arrange(run);
    EXPECT_EQ(Join(run, dir_ / "film.000", out_), c.outcome) << run.ui.Last();
    // The old content must be there after each kind of failure, even when a full-length but wrong
    // output was written under the other name.
    EXPECT_EQ(ReadAll(output), "precious");
    EXPECT_EQ(std::filesystem::exists(output + ".incomplete"), c.kept_incomplete);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "film.001"));
    std::filesystem::remove_all(out_);
    // Removes what the missing piece case set aside. For the other cases the file does not exist
    // and this does nothing.
    std::filesystem::remove(dir_ / "away");
  }
  MakeSet(true, false);
  const std::string output = out_ + platform::kPathSeparator + "source.bin";
  WriteAll(output, "precious");
  Session ok;
  ok.ui.password = "right";
  EXPECT_EQ(Join(ok, dir_ / "film.000", out_), JoinEnd::kJoined);
  EXPECT_EQ(Output(), data_);
  EXPECT_FALSE(std::filesystem::exists(output + ".incomplete"));
}

TEST_F(JoinTest, WithoutReplacingAnExistingOutputTheJoinedFileIsKeptAside) {
  MakeSet(false, false);
  const std::string output = out_ + platform::kPathSeparator + "source.bin";
  WriteAll(output, "precious");
  Session run;
  run.delete_after = true;
  JoinRequest r;
  r.first_piece = dir_ / "film.000";
  r.destination_folder = out_;
  r.replace_existing = false;
  // Reported as a failure although the data was joined correctly, because the file did not get its
  // proper name. The complete result is under the incomplete name, and the message says where.
  EXPECT_EQ(RunJoin(r, run.Context()), JoinEnd::kFailed);
  EXPECT_EQ(run.ui.Last(), "文件: " + output + " 已存在，没有替换它！合并的文件保存为: " + output +
                               ".incomplete");
  EXPECT_EQ(ReadAll(output), "precious");
  EXPECT_EQ(ReadAll(output + ".incomplete"), data_);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "film.000"));  // nothing deleted
}

TEST_F(JoinTest, TwoJoinsIntoOneFolderBothSucceed) {
  MakeSet(false, false);
  // Sized before the threads start, so each writes an element of its own and the vector never
  // moves under them.
  std::vector<JoinEnd> outcomes(4);
  std::vector<std::thread> joins;
  for (size_t i = 0; i < outcomes.size(); ++i) {
    // The index is captured by value, as the loop changes it while threads are already running.
    joins.emplace_back([&, i] {
      Session run;
      outcomes[i] = Join(run, dir_ / "film.000", out_);
    });
  }
  for (std::thread& t : joins) t.join();
  for (JoinEnd o : outcomes) EXPECT_EQ(o, JoinEnd::kJoined);
  EXPECT_EQ(Output(), data_);
  // One entry in the folder means that each join used a staged file of its own and left none
  // behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out_),
                          std::filesystem::directory_iterator()),
            1);
}

// What failed joins kept beside the output goes when a join of the set
// succeeds; a file another join is still writing, a file larger than the
// output and files of other names stay.
TEST_F(JoinTest, AGoodJoinRemovesWhatFailedJoinsOfTheSetKept) {
  MakeSet(true, false);
  const std::string output = out_ + platform::kPathSeparator + "source.bin";
  Session wrong;
  wrong.ui.password = "wrong";
  ASSERT_EQ(Join(wrong, dir_ / "film.000", out_), JoinEnd::kChecksumFailed);
  ASSERT_TRUE(std::filesystem::exists(output + ".incomplete"));
  // The name fits the pattern of staged files and no running join holds it, so it counts as left
  // over.
  WriteAll(output + ".incomplete3", "a killed join's start");
  WriteAll(output + ".incomplete4", data_ + "x");      // larger than any output of the set
  WriteAll(output + ".incomplete.txt", "not a staged name");
  WriteAll(out_ + platform::kPathSeparator + "other.bin.incomplete", "another output's");
  // A join of the set that is still writing (it took .incomplete2).
  StagedOutput writing;
  uint32_t error = 0;
  // The failed join above still occupies .incomplete, so the next free number is taken.
  ASSERT_TRUE(writing.Create(output, &error));
  ASSERT_EQ(writing.path(), output + ".incomplete2");

  Session right;
  right.ui.password = "right";
  ASSERT_EQ(Join(right, dir_ / "film.000", out_), JoinEnd::kJoined);
  EXPECT_EQ(Output(), data_);
  // The message names what was removed, one line per file: .incomplete and .incomplete3, but not
  // the one in use or the one that is too large.
  EXPECT_EQ(right.ui.Last(), std::string(texts::kJoined) + "\n已删除之前合并失败留下的文件: " +
                                 output + ".incomplete\n已删除之前合并失败留下的文件: " +
                                 output + ".incomplete3");
  EXPECT_FALSE(std::filesystem::exists(output + ".incomplete"));
  EXPECT_FALSE(std::filesystem::exists(output + ".incomplete3"));
  EXPECT_TRUE(std::filesystem::exists(output + ".incomplete2"));
  EXPECT_TRUE(std::filesystem::exists(output + ".incomplete4"));
  EXPECT_TRUE(std::filesystem::exists(output + ".incomplete.txt"));
  EXPECT_TRUE(std::filesystem::exists(out_ + platform::kPathSeparator + "other.bin.incomplete"));

  // The other join is undisturbed: it writes and puts its file in place.
  ASSERT_TRUE(writing.file().Write(data_.data(), data_.size()));
  ASSERT_TRUE(writing.Commit(true, false, &error)) << error;
  EXPECT_EQ(Output(), data_);
  // Empty although .incomplete4 is still there: with 3000001 bytes it is larger than the output
  // and is not taken for a leftover.
  EXPECT_EQ(writing.RemoveLeftovers(), std::vector<std::string>{});
  // A join with nothing left over says only that it joined.
  Session again;
  again.ui.password = "right";
  ASSERT_EQ(Join(again, dir_ / "film.000", out_), JoinEnd::kJoined);
  EXPECT_EQ(again.ui.Last(), texts::kJoined);
}

TEST_F(JoinTest, AnEncryptedSetWithoutAChecksumKeepsItsPieces) {
  MakeSet(true, false, false);
  Session run;
  run.ui.password = "wrong";
  run.delete_after = true;
  EXPECT_EQ(Join(run, dir_ / "film.000", out_), JoinEnd::kJoined);
  // The pieces are kept despite the wish to delete them, since nothing can tell whether the
  // password was right. The user is told this before the success message.
  EXPECT_EQ(run.ui.Messages(),
            (std::vector<std::string>{texts::kPiecesKeptUnverified, texts::kJoined}));
  for (const char* p : {"film.000", "film.001", "film.002"}) {
    EXPECT_TRUE(std::filesystem::exists(dir_ / p)) << p;
  }
}

TEST_F(JoinTest, StopWithinAPieceWhenAsked) {
  MakeSet(false, false);
  Session run;
  JoinRequest r;
  r.first_piece = dir_ / "film.000";
  r.destination_folder = out_;
  r.options.buffer_kb = "400";
  r.stop_within_piece = true;
  // Stopped at the first progress report: the blocks already read (one per
  // thread and one more) are written, no more.
  struct StoppingUi : FakeUi {
    // Has to be set before the join starts, because the second progress report writes through it
    // without a test for null.
    RunningFlag* running = nullptr;
    void SetProgressPosition(uint32_t position) override {
      FakeUi::SetProgressPosition(position);
      // Compared with == so that the flag is cleared just once, at the second position recorded.
      if (positions.size() == 2) running->store(0);
    }
  } ui;
  ui.running = &run.running;
  // Built by hand because Session brings its own FakeUi, and this test needs the one that stops
  // the run.
  RunContext ctx{ui, run.running, [] { return false; }, [](uint32_t) {}};
  ctx.threads = 2;
  EXPECT_EQ(RunJoin(r, ctx), JoinEnd::kStopped);
  EXPECT_LE(std::filesystem::file_size(out_ + platform::kPathSeparator + "source.bin.incomplete"),
            4 * 409600u);
}

TEST_F(JoinTest, MissingPieceIsAskedForUntilItComesOrTheUserGivesUp) {
  MakeSet(false, false);
  std::string piece = dir_ / "film.001";
  std::string away = dir_ / "away";
  std::filesystem::rename(piece, away);
  Session no;
  // Yes looks for the piece again, still in vain, and No gives up. With the closing message that
  // makes the three messages counted below.
  no.ui.answers = {MessageAnswer::kYes, MessageAnswer::kNo};
  // Whatever was read before the prompt is written before it shows.
  uint64_t written_at_prompt = 0;
  no.ui.on_prompt = [&](size_t) {
    written_at_prompt =
        platform::FileSize(out_ + platform::kPathSeparator + "source.bin.incomplete");
  };
  EXPECT_EQ(Join(no, dir_ / "film.000", out_), JoinEnd::kAbandoned);
  // Exactly the data of the first piece: nothing read before the prompt may still be waiting in
  // memory.
  EXPECT_EQ(written_at_prompt, 1382400u);
  ASSERT_EQ(no.ui.shown.size(), 3u);
  EXPECT_EQ(no.ui.shown[0].text, "文件: " + piece + " 无法找到，请输入有此文件的磁盘");
  EXPECT_EQ(no.ui.shown[0].buttons, MessageButtons::kYesNo);
  EXPECT_EQ(no.ui.shown[2].text, texts::kAbandoned);
  // The partial output stays, under a name that says so.
  EXPECT_EQ(ReadAll(out_ + platform::kPathSeparator + "source.bin.incomplete").size(), 1382400u);

  Session yes;
  yes.ui.answers = {MessageAnswer::kYes, MessageAnswer::kYes};
  yes.ui.on_prompt = [&](size_t n) {
    // The argument counts prompts from 1. The first Yes is thus answered too early and fails, and
    // the second finds the piece.
    if (n == 2) std::filesystem::rename(away, piece);  // the disk goes in
  };
  EXPECT_EQ(Join(yes, dir_ / "film.000", out_), JoinEnd::kJoined);
  EXPECT_EQ(Output(), data_);
}

TEST_F(JoinTest, EmptyPieceCountsAsMissing) {
  MakeSet(false, false);
  // A file that exists but holds no bytes is treated like one that is not there, so the user is
  // prompted for it instead of getting a damaged output.
  WriteAll(dir_ / "film.002", "");
  Session run;
  EXPECT_EQ(Join(run, dir_ / "film.000", out_), JoinEnd::kAbandoned);
  EXPECT_EQ(run.ui.shown[0].text.find("文件: "), 0u);
}

TEST_F(JoinTest, PiecesAreDeletedOnlyAfterSuccess) {
  MakeSet(false, false);
  // Damage piece 1: the checksum fails, nothing is deleted.
  std::string p1 = ReadAll(dir_ / "film.001");
  std::string damaged = p1;
  damaged[1000] ^= 1;
  WriteAll(dir_ / "film.001", damaged);
  Session failed;
  failed.delete_after = true;
  EXPECT_EQ(Join(failed, dir_ / "film.000", out_), JoinEnd::kChecksumFailed);
  EXPECT_EQ(failed.ui.Last(), texts::kJoinFailed);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "film.001"));

  WriteAll(dir_ / "film.001", p1);
  // The set ends at film.002, so a file with the next number must survive the deletion.
  WriteAll(dir_ / "film.003", "not part of the set");
  Session ok;
  ok.delete_after = true;
  EXPECT_EQ(Join(ok, dir_ / "film.000", out_), JoinEnd::kJoined);
  EXPECT_EQ(ok.ui.shown.back().icon, MessageIcon::kInformation);
  for (const char* p : {"film.000", "film.001", "film.002"}) {
    EXPECT_FALSE(std::filesystem::exists(dir_ / p)) << p;
  }
  EXPECT_TRUE(std::filesystem::exists(dir_ / "film.003"));
}

TEST_F(JoinTest, StopEndsAfterTheCurrentPieceWithoutAMessage) {
  MakeSet(false, false);
  Session run;
  run.ui.answers = {MessageAnswer::kYes};
  // Stop before the run: the first piece is still read to its end.
  run.running = 0;
  // The run ends as stopped and not as joined, and without a word to the user.
  EXPECT_EQ(Join(run, dir_ / "film.000", out_), JoinEnd::kStopped);
  EXPECT_TRUE(run.ui.shown.empty());
}

TEST_F(JoinTest, OutputStaysInsideTheDestinationFolder) {
  MakeSet(false, false);
  // Rewrite the trailer's output name to climb out of the folder.
  std::string p0 = ReadAll(dir_ / "film.000");
  std::string evil = std::string("..") + platform::kPathSeparator + ".." +
                     platform::kPathSeparator + "escaped.bin";
  // The output name is a field of 261 bytes at offset 334. Filling the rest with zeros replaces it
  // completely and leaves all later offsets as they were.
  p0.replace(334, 261, evil + std::string(261 - evil.size(), '\0'));
  WriteAll(dir_ / "film.000", p0);
  Session run;
  EXPECT_EQ(Join(run, dir_ / "film.000", out_), JoinEnd::kJoined) << run.ui.Last();
  // Only the last part of the recorded name is used, so the climbing parts have no effect.
  EXPECT_EQ(ReadAll(out_ + platform::kPathSeparator + "escaped.bin"), data_);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "escaped.bin"));
}

TEST_F(JoinTest, OutputNeverReplacesAPiece) {
  MakeSet(false, false);
  std::string p0 = ReadAll(dir_ / "film.000");
  std::string p1 = ReadAll(dir_ / "film.001");
  // The length of 9 makes the zero byte part of the string. It ends the name before the last
  // letter of the old "source.bin", which stays behind it in the field.
  p0.replace(334, 9, std::string("film.001\0", 9));
  WriteAll(dir_ / "film.000", p0);
  Session run;
  // Joining into the pieces' own folder makes the recorded name point at film.001, a piece that
  // has yet to be read.
  EXPECT_EQ(Join(run, dir_ / "film.000", dir_.str()), JoinEnd::kFailed);
  EXPECT_EQ(run.ui.Last(), texts::kOutputIsPiece);
  EXPECT_EQ(ReadAll(dir_ / "film.001"), p1);
}

TEST_F(JoinTest, DamagedRecordsEndInTheFailureBoxEvenWithoutAChecksum) {
  data_ = Compressible(900000);
  Source(data_);
  request_.compress = true;
  request_.options.skip_checksum = true;
  Session split;
  ASSERT_EQ(Split(split), SplitOutcome::kCompleted);
  std::string p0 = ReadAll(dir_ / "film.000");
  struct Case {
    const char* name;
    std::function<void(std::string*)> damage;
  };
  // Offsets follow from the layout: 644 bytes of trailer and the padding count put the first
  // compressed length at 645 and the stream at 653. The huge length reads as 0x0FFFFFFF, about 268
  // million bytes, and the cut at 700 leaves 47 bytes of stream.
  const std::vector<Case> cases = {
      {"huge compressed length", [](std::string* b) { b->replace(645, 4, "\xFF\xFF\xFF\x0F"); }},
      {"zero compressed length", [](std::string* b) { b->replace(645, 4, std::string(4, '\0')); }},
      {"garbage stream",
       [](std::string* b) {
         for (size_t i = 660; i < 700; ++i) (*b)[i] = 'Z';
       }},
      {"record cut short", [](std::string* b) { b->resize(700); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string damaged = p0;
    c.damage(&damaged);
    WriteAll(dir_ / "film.000", damaged);
    Session run;
    // Records that cannot be decoded give the same outcome as a wrong checksum, even though this
    // set was made without one.
    EXPECT_EQ(Join(run, dir_ / "film.000", OutFolder()), JoinEnd::kChecksumFailed);
    EXPECT_EQ(run.ui.Last(), texts::kJoinFailed);
  }
}

TEST_F(JoinTest, ProgressAndVerificationStatus) {
  MakeSet(false, false);
  Session run;
  ASSERT_EQ(Join(run, dir_ / "film.000", out_), JoinEnd::kJoined);
  ASSERT_GE(run.ui.status.size(), 2u);
  // The data is finished first and verified afterwards, so the verifying text is the last one
  // shown.
  EXPECT_EQ(run.ui.status[run.ui.status.size() - 2], texts::kDone);
  EXPECT_EQ(run.ui.status.back(), texts::kVerifying);
  // Progress is counted in bytes of the output, and the last position equals the range.
  EXPECT_EQ(run.ui.range, 3000000u);
  EXPECT_EQ(run.ui.positions.back(), 3000000u);
}

#ifndef _WIN32
// Links planted at the names the engines write: the join replaces the link
// itself with the file; the split refuses to write through one.
TEST_F(JoinTest, ALinkAtTheOutputNameIsReplacedNotFollowed) {
  MakeSet(false, false);
  std::string outside = dir_ / "victim.txt";
  WriteAll(outside, "victim");
  std::string output = out_ + platform::kPathSeparator + "source.bin";
  // One link leads to an existing file, the other to a name that does not exist. Following the
  // first would overwrite that file, following the second would create one.
  for (const std::string& target : {outside, dir_ / "nowhere.txt"}) {
    SCOPED_TRACE(target);
    // Takes away the joined file of the round before, as a link cannot be created over an existing
    // name.
    std::filesystem::remove(output);
    std::filesystem::create_symlink(target, output);
    Session run;
    EXPECT_EQ(Join(run, dir_ / "film.000", out_), JoinEnd::kJoined) << run.ui.Last();
    EXPECT_FALSE(std::filesystem::is_symlink(output));
    EXPECT_EQ(Output(), data_);
  }
  EXPECT_EQ(ReadAll(outside), "victim");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "nowhere.txt"));
}

TEST_F(EngineTest, ALinkAtAPieceNameIsRefused) {
  std::string source = Source(Random(3000000));
  std::string outside = dir_ / "victim.txt";
  WriteAll(outside, "victim");
  for (const char* piece : {"film.000", "film.001"}) {
    SCOPED_TRACE(piece);
    // Clears the link and pieces of the round before. Removing a link leaves the file it points to
    // alone.
    std::filesystem::remove(dir_ / "film.000");
    std::filesystem::remove(dir_ / "film.001");
    // With the link at film.001 the refusal comes in the middle of the split, after the first
    // piece has been written.
    std::filesystem::create_symlink(outside, dir_ / piece);
    Session run;
    run.delete_after = true;
    EXPECT_EQ(Split(run), SplitOutcome::kFailed);
    EXPECT_EQ(run.ui.Last(), "文件: " + (dir_ / piece) + " 是一个链接，不会写入它！放弃：（");
    EXPECT_EQ(ReadAll(outside), "victim");
    EXPECT_TRUE(std::filesystem::exists(source));
  }
}
#endif

// Calls a hook at the second progress position, when the split is under way but has not read
// everything. The count is compared with ==, so the hook runs once.
class ChangingSourceUi : public FakeUi {
 public:
  std::function<void()> on_progress;
  void SetProgressPosition(uint32_t position) override {
    FakeUi::SetProgressPosition(position);
    if (positions.size() == 2 && on_progress) on_progress();
  }
};

TEST_F(EngineTest, ASourceChangedDuringTheSplitIsNeverDeleted) {
  std::string data = Random(3000000);
  std::string source = Source(data);
  request_.options.buffer_kb = "400";
  SplitJob job;
  FakeUi check_ui;
  ASSERT_TRUE(ReadSplitJob(request_, check_ui, &job));
  ChangingSourceUi ui;
  // Rewritten in place, same size, while the split reads it.
  bool changed = false;
  // Writes one byte at 2500000, far beyond the first 400 KB blocks. XOR with 0x55 always changes
  // the byte, and opening for both reading and writing keeps the rest of the file.
  ui.on_progress = [&] {
    std::fstream f(source, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(2500000);
    f.put(static_cast<char>(data[2500000] ^ 0x55));
    f.close();
    // Stays false if opening, seeking, writing or closing failed, which sends the test down the
    // branch for a source that could not be changed.
    changed = !f.fail();
  };
  RunningFlag running{1};
  // Deletion is asked for on purpose, so that only the detected change can save the source.
  RunContext ctx{ui, running, [] { return true; }, [](uint32_t) {}};
  SplitOutcome outcome = RunSplit(job, ctx);
  if (!changed) {
    // Windows shares a source being split for reading only: it cannot
    // change.
    EXPECT_EQ(outcome, SplitOutcome::kCompleted);
    return;
  }
  EXPECT_EQ(outcome, SplitOutcome::kFailed);
  // The size is the same as before, so the change has to be noticed by other means and is reported
  // as a failure to read the source.
  EXPECT_EQ(ui.Last(), texts::kSourceReadFailed);
  EXPECT_TRUE(std::filesystem::exists(source));
}

}  // namespace
}  // namespace kelvaros
