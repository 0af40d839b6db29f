// Recovery files of a piece set: block size, recovery block count, names,
// checksums taken while the split writes the pieces, the percentage as
// typed, and making the files and repairing with them as the window program
// does.
#include "core/protect/set_recovery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/set/naming.h"
#include "core/split/split_engine.h"
#include "core/split/split_job.h"
#include "core/set/trailer.h"
#include "platform/platform.h"
#include "test_support.h"

namespace kelvaros {
namespace {

TEST(SetRecovery, BlockSizeFitsTheLargestPieceInFewestBlocks) {
  struct Case {
    std::vector<uint64_t> sizes;
    uint64_t block;
  } cases[] = {
      // One block per piece while pieces stay within the limit: a lost
      // piece costs one recovery block. Sizes round up to a multiple of 4.
      {{1382400, 1382400, 1382400, 777}, 1382400},
      {{1382401, 1382400, 5}, 1382404},
      // The first piece of a self-joining set is the largest.
      {{1382400 + 377000, 1382400, 1000}, 1382400 + 377000},
      // Bigger pieces in equal blocks: 4800 MiB in 75 blocks of 64 MiB.
      {{4800ull << 20, 4800ull << 20, 1}, 64ull << 20},
      {{(64ull << 20) + 4}, ((64ull << 20) + 4 + 4) / 2},
      // Too many blocks at 64 MiB: fewer, larger blocks per piece.
      // (81 blocks of 129453828 bytes per piece: 32400 blocks.)
      {std::vector<uint64_t>(400, 10000ull << 20), 129453828},
      // More pieces than a set can hold blocks.
      {std::vector<uint64_t>(32769, 100), 0},
      {std::vector<uint64_t>(32768, 100), 100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseBlockSize(c.sizes), c.block) << c.sizes.size() << " pieces of " << c.sizes[0];
  }
}

TEST(SetRecovery, PiecesRebuildableCountTheLargestFirst) {
  struct Case {
    std::vector<uint64_t> sizes;
    uint64_t block, recovery;
    int pieces;
  } cases[] = {
      {{100, 100, 100}, 100, 0, 0},
      {{100, 100, 100}, 100, 1, 1},
      {{100, 100, 100}, 100, 3, 3},
      {{100, 100, 100}, 100, 7, 3},
      {{100, 100, 100}, 12, 8, 0},   // 9 blocks a piece
      {{100, 100, 100}, 12, 9, 1},
      {{400, 100, 8}, 100, 4, 1},   // the largest costs 4; the next 1 more
      {{400, 100, 8}, 100, 5, 2},
      {{400, 100, 8}, 100, 6, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PiecesRebuildable(c.sizes, c.block, c.recovery), c.pieces)
        << c.sizes[0] << " block " << c.block << " recovery " << c.recovery;
  }
}

TEST(SetRecovery, ChosenBlockRebuildsAPieceWhereItCan) {
  const uint64_t cd = (699ull << 20) + 644;  // a cd700 first piece, the largest
  const uint64_t dvd = 4800ull << 20;
  auto pieces = [](uint64_t first, uint64_t size, size_t count) {
    std::vector<uint64_t> sizes(count, size);
    sizes[0] = first;
    return sizes;
  };
  struct Case {
    const char* name;
    std::vector<uint64_t> sizes;
    int percent;
    uint64_t block;
  } cases[] = {
      // 3 pieces of 11 blocks: 10 % is 4 recovery blocks; one block a piece
      // makes 3 blocks and 1 recovery block, which rebuilds a piece. So do
      // 5 pieces (2 blocks a piece would make 10 and 1).
      {"cd700, 3 pieces, 10 %", pieces(cd, 699ull << 20, 3), 10, cd},
      {"cd700, 5 pieces, 10 %", pieces(cd, 699ull << 20, 5), 10, cd},
      // 10 pieces: 11 recovery blocks rebuild a piece of 11 already.
      {"cd700, 10 pieces, 10 %", pieces(cd, 699ull << 20, 10), 10,
       ChooseBlockSize(pieces(cd, 699ull << 20, 10))},
      {"cd700, 5 pieces, 30 %", pieces(cd, 699ull << 20, 5), 30,
       ChooseBlockSize(pieces(cd, 699ull << 20, 5))},
      // 3 pieces at 20 %: 2 blocks a piece make 6 blocks and 2 recovery
      // blocks (3 a piece would make 9 and 2).
      {"cd700, 3 pieces, 20 %", pieces(cd, 699ull << 20, 3), 20, cd / 2 + 2},
      // Floppy pieces are one block each already.
      {"floppy", pieces(1382400, 1382400, 4), 1, 1382400},
      // A block a piece of 4800 MiB is beyond the limit: left as chosen.
      {"dvd, 3 pieces, 10 %", pieces(dvd, dvd, 3), 10, 64ull << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t chosen = ChooseRebuildingBlockSize(c.sizes, c.percent, ChooseBlockSize(c.sizes));
    EXPECT_EQ(chosen, c.block);
    EXPECT_EQ(chosen % 4, 0u);
  }
}

TEST(SetRecovery, RecoveryBlocksRoundUp) {
  EXPECT_EQ(RecoveryBlockCount(11, 10), 2u);
  EXPECT_EQ(RecoveryBlockCount(10, 10), 1u);
  EXPECT_EQ(RecoveryBlockCount(1, 1), 1u);
  EXPECT_EQ(RecoveryBlockCount(32768, 100), 32768u);
  EXPECT_EQ(RecoveryBlockCount(531, 5), 27u);
}

TEST(SetRecovery, BaseNameFromTheFirstPiece) {
  const char sep = platform::kPathSeparator;
  const std::string d = std::string("dir") + sep;
  EXPECT_EQ(SetNames::FromFirstPiece(d + "S_film.000").RecoveryBase(), "S_film");
  EXPECT_EQ(SetNames::FromFirstPiece(d + "S_film-000.tar.gz").RecoveryBase(), "S_film");
  EXPECT_EQ(SetNames::FromFirstPiece(d + "S_film.exe").RecoveryBase(), "S_film");
  EXPECT_EQ(SetNames::FromFirstPiece("S_film").RecoveryBase(), "S_film");
}

// Recovery files made with the checksums taken while the split wrote the
// pieces are the bytes of those made over the finished set afterwards: the
// first piece's trailer gets its CRC-32 only at the end of the split, and
// the pieces' block size is settled only then.
TEST(SetRecovery, ChecksumsTakenWhileSplittingGiveTheSameFiles) {
  struct Case {
    const char* what;
    bool compress;
    bool self_joining;
    const char* piece_kb;
    uint64_t block_size;  // 0: chosen
    size_t streamed;      // pieces given checksums taken as written
  };
  const Case cases[] = {
      {"one block a piece", false, false, "500", 0, 4},
      {"compressed", true, false, "500", 0, 0},  // counted below
      {"self-joining", false, true, "500", 0, 4},
      {"blocks smaller than the pieces", false, false, "500", 65536, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScratchFolder dir;
    const std::string source = dir / "source.bin";
    test::WriteAll(source, test::Random(2400000));
    SplitRequest request;
    request.source_path = source;
    request.destination_folder = dir.str();
    request.base_name = "film";
    request.value_text = c.piece_kb;
    request.compress = c.compress;
    request.self_joining = c.self_joining;
    request.options.buffer_kb = "400";
    test::FakeUi ui;
    SplitJob job;
    ASSERT_TRUE(ReadSplitJob(request, ui, &job)) << ui.Last();
    RunningFlag running{1};
    RunContext ctx{ui, running, [] { return false; }, [](uint32_t) {}};
    test::FakeJoinerProgramWriter joiner;
    PieceHashesWhileSplitting hashes(c.block_size, 2);
    int pieces = 0;
    ASSERT_EQ(RunSplit(job, ctx, &joiner, &hashes, &pieces), SplitOutcome::kCompleted) << ui.Last();
    const std::string first = c.self_joining ? dir / "film.exe" : dir / "film.000";
    // The checksum was completed at the end: the case this is about.
    PieceTrailer trailer;
    if (c.self_joining) {
      ASSERT_TRUE(trailer.ReadFromEnd(first));
    } else {
      platform::File file;
      ASSERT_TRUE(file.Open(first, platform::File::Mode::kRead));
      ASSERT_TRUE(trailer.ReadFrom(file));
    }
    ASSERT_EQ(trailer.checksum, 1);

    SetRecoveryPlan afterwards, streamed;
    ASSERT_EQ(PlanSetRecovery(first, pieces, 40, c.block_size, &afterwards), PlanResult::kReady);
    ASSERT_EQ(PlanSetRecovery(first, pieces, 40, c.block_size, &streamed), PlanResult::kReady);
    const size_t given = hashes.AttachTo(&streamed);
    EXPECT_EQ(given, c.compress ? streamed.pieces.size() - 1 : c.streamed);
    EXPECT_GE(streamed.pieces.size(), 3u);
    EXPECT_EQ(streamed.pieces.front().hashes, nullptr);  // the first is read
    std::vector<std::string> made[2];
    for (int i = 0; i < 2; ++i) {
      const SetRecoveryPlan& plan = i == 0 ? afterwards : streamed;
      recovery::CreateRequest create;
      create.files = plan.pieces;
      create.slice_size = plan.block_size;
      create.recovery_count = plan.recovery_blocks;
      create.output_prefix = dir / (i == 0 ? "afterwards" : "streamed");
      create.creator = RecoveryCreator();
      recovery::CreateResult result = recovery::CreateRecoveryFiles(create, recovery::Progress());
      ASSERT_EQ(result.status, recovery::Status::kDone);
      made[i] = result.written;
    }
    ASSERT_EQ(made[0].size(), made[1].size());
    for (size_t i = 0; i < made[0].size(); ++i) {
      EXPECT_EQ(test::ReadAll(made[0][i]), test::ReadAll(made[1][i])) << made[1][i];
    }
  }
}

// A compressed set's trailer holds the piece count planned before
// compression; the split writes fewer pieces when compression saves some,
// and more when it adds (records of random data grow a little and never
// span two pieces). The recovery files protect the pieces written, each of
// them, and can rebuild the last one.
TEST(SetRecovery, ACompressedSetIsProtectedAsWritten) {
  struct Case {
    const char* what;
    bool compressible;
    bool self_joining;
    int pieces;  // written; the trailer says 5
  } cases[] = {
      {"compression saved pieces", true, false, 2},
      {"compression added a piece", false, false, 6},
      {"self-joining, compression saved pieces", true, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScratchFolder dir;
    const std::string source = dir / "source.bin";
    // Mostly text, random at the end: more than one piece either way.
    const std::string data = c.compressible
                                 ? test::Compressible(1600000) + test::Random(800000)
                                 : test::Random(2400000);
    test::WriteAll(source, data);
    SplitRequest request;
    request.source_path = source;
    request.destination_folder = dir.str();
    request.base_name = "film";
    request.value_text = "500";
    request.compress = true;
    request.self_joining = c.self_joining;
    request.options.buffer_kb = "400";
    test::FakeUi ui;
    SplitJob job;
    ASSERT_TRUE(ReadSplitJob(request, ui, &job)) << ui.Last();
    ASSERT_EQ(job.piece_count, 5);
    RunningFlag running{1};
    RunContext ctx{ui, running, [] { return false; }, [](uint32_t) {}};
    test::FakeJoinerProgramWriter joiner;
    int pieces = 0;
    ASSERT_EQ(RunSplit(job, ctx, &joiner, nullptr, &pieces), SplitOutcome::kCompleted)
        << ui.Last();
    EXPECT_EQ(pieces, c.pieces);
    const std::string first = FirstPieceOf(job);
    std::vector<std::string> on_disk;
    const SetNames names = SetNamesOf(job);
    for (int i = 0; i < pieces; ++i) on_disk.push_back(names.Piece(i));
    EXPECT_EQ(platform::FileSize(names.Piece(pieces)), 0u);

    MadeSetRecovery made = WriteSetRecoveryFiles(first, pieces, 50, 0, 2, recovery::Progress());
    ASSERT_TRUE(made.Done());
    std::vector<std::string> protected_pieces;
    for (const recovery::InputFile& piece : made.plan.pieces) protected_pieces.push_back(piece.path);
    EXPECT_EQ(protected_pieces, on_disk);

    const std::string last = on_disk.back();
    const std::string bytes = test::ReadAll(last);
    platform::RemoveFile(last);
    SetRepair repair = RepairSetPieces(first, 2, recovery::Progress(), {});
    ASSERT_EQ(repair.result, SetRepairResult::kRepaired);
    EXPECT_EQ(repair.rebuilt, std::vector<std::string>{FileNamePart(last)});
    EXPECT_EQ(test::ReadAll(last), bytes);
  }
}

// A block size above the largest piece only pads: the split refuses it
// before it starts (LargestPieceBound is never below a piece it writes),
// and a plan refuses one above the largest piece written.
TEST(SetRecovery, ABlockSizeAboveTheLargestPieceIsRefused) {
  struct Case {
    const char* what;
    bool compress;
    bool self_joining;
    size_t source;
    const char* piece_kb;
  };
  const Case cases[] = {
      {"plain pieces", false, false, 2400000, "500"},
      {"one piece", false, false, 300000, "500"},
      {"compressed random data", true, false, 2400000, "500"},
      {"self-joining", false, true, 1200000, "500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScratchFolder dir;
    const std::string source = dir / "source.bin";
    test::WriteAll(source, test::Random(c.source));
    SplitRequest request;
    request.source_path = source;
    request.destination_folder = dir.str();
    request.base_name = "film";
    request.value_text = c.piece_kb;
    request.compress = c.compress;
    request.self_joining = c.self_joining;
    request.options.buffer_kb = "400";
    test::FakeUi ui;
    SplitJob job;
    ASSERT_TRUE(ReadSplitJob(request, ui, &job)) << ui.Last();
    RunningFlag running{1};
    RunContext ctx{ui, running, [] { return false; }, [](uint32_t) {}};
    test::FakeJoinerProgramWriter joiner;
    int pieces = 0;
    ASSERT_EQ(RunSplit(job, ctx, &joiner, nullptr, &pieces), SplitOutcome::kCompleted) << ui.Last();
    uint64_t largest = 0;
    for (int i = 0; i < pieces; ++i) {
      largest = std::max(largest, platform::FileSize(SetNamesOf(job).Piece(i)));
    }
    const uint64_t bound = LargestPieceBound(job, c.self_joining ? joiner.JoinerSize() : 0);
    EXPECT_GE(bound, largest);
    EXPECT_LE(bound, largest + (1u << 20));  // a bound, not a guess: near the piece
    const std::string first = FirstPieceOf(job);
    const uint64_t fitting = (largest + 3) / 4 * 4;
    SetRecoveryPlan plan;
    EXPECT_EQ(PlanSetRecovery(first, pieces, 10, fitting, &plan), PlanResult::kReady);
    EXPECT_EQ(plan.source_blocks, static_cast<uint64_t>(pieces));
    EXPECT_EQ(PlanSetRecovery(first, pieces, 10, fitting + 4, &plan), PlanResult::kBlockTooLarge);
    EXPECT_EQ(PlanSetRecovery(first, pieces, 10, 1ull << 40, &plan), PlanResult::kBlockTooLarge);
  }
}

TEST(SetRecovery, PercentAsTyped) {
  struct Case {
    const char* text;
    int percent;  // 0: refused
  } cases[] = {{"1", 1}, {"10", 10}, {"100", 100}, {"007", 7}, {"0", 0},  {"101", 0},
               {"", 0},  {"5x", 0},  {" 5", 0},    {"-5", 0},  {"1000", 0}, {"99999999999", 0}};
  for (const Case& c : cases) {
    int percent = 0;
    EXPECT_EQ(ParseRecoveryPercent(c.text, &percent), c.percent != 0) << '"' << c.text << '"';
    if (c.percent != 0) {
      EXPECT_EQ(percent, c.percent) << c.text;
    }
  }
}

TEST(SetRecovery, FirstPieceOfAJob) {
  const char sep = platform::kPathSeparator;
  SplitJob job;
  job.destination_folder = "out";
  job.base_name = "S_film";
  job.source_path = std::string("in") + sep + "film.tar.gz";
  EXPECT_EQ(FirstPieceOf(job), std::string("out") + sep + "S_film.000");
  job.keep_extension = true;
  EXPECT_EQ(FirstPieceOf(job), std::string("out") + sep + "S_film-000.tar.gz");
  job.self_joining = true;  // a self-joining set never keeps the extension
  EXPECT_EQ(FirstPieceOf(job), std::string("out") + sep + "S_film.exe");
}

// A set of eleven pieces of about 400 KB, one recovery block each, with
// recovery files of `percent`, made as the window program makes them.
class SetRepairTest : public ::testing::Test {
 public:  // for the damage tables' functions
  void MakeSet(int percent) {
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
    ASSERT_TRUE(CheckSplitRequest(request, &job).ok);
    test::FakeUi ui;
    RunningFlag running{1};
    RunContext context{ui, running, [] { return false; }, [](uint32_t) {}};
    int pieces = 0;
    ASSERT_EQ(RunSplit(job, context, nullptr, nullptr, &pieces), SplitOutcome::kCompleted)
        << ui.Last();
    ASSERT_EQ(pieces, 11);
    first_ = FirstPieceOf(job);
    MadeSetRecovery made =
        WriteSetRecoveryFiles(first_, pieces, percent, 0, 2, recovery::Progress());
    ASSERT_TRUE(made.Done());
    ASSERT_EQ(made.plan.source_blocks, 11u);
    for (int i = 0; i < 11; ++i) pieces_.push_back(test::ReadAll(Piece(i)));
  }
  std::string Piece(int i) const { return dir_ / PieceName(i); }
  std::string PieceName(int i) const {
    std::string n = std::to_string(i);
    return "S_data." + std::string(3 - n.size(), '0') + n;
  }
  SetRepair Repair(std::vector<RepairStep>* steps = nullptr) {
    return RepairSetPieces(first_, 2, recovery::Progress(), [steps](RepairStep step) {
      if (steps != nullptr) steps->push_back(step);
    });
  }
  void ExpectPiecesAsMade() {
    for (int i = 0; i < 11; ++i) EXPECT_EQ(test::ReadAll(Piece(i)), pieces_[i]) << PieceName(i);
  }

  test::ScratchFolder dir_;
  std::string source_;
  std::string first_;
  std::vector<std::string> pieces_;
};

TEST_F(SetRepairTest, RebuildsMissingAndDamagedPiecesUpToTheRedundancy) {
  struct Case {
    const char* name;
    std::function<void(SetRepairTest&)> damage;
    std::vector<std::string> rebuilt;
  } cases[] = {
      {"one_piece_missing",
       [](SetRepairTest& t) { platform::RemoveFile(t.Piece(6)); },
       {"S_data.006"}},
      {"the_first_piece_missing",
       [](SetRepairTest& t) { platform::RemoveFile(t.Piece(0)); },
       {"S_data.000"}},
      {"one_byte_changed_and_the_short_last_piece_cut",
       [](SetRepairTest& t) {
         std::string bytes = t.pieces_[4];
         bytes[5000] ^= 1;
         test::WriteAll(t.Piece(4), bytes);
         test::WriteAll(t.Piece(10), t.pieces_[10].substr(0, 1000));
       },
       {"S_data.004", "S_data.010"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeSet(20);
    c.damage(*this);
    std::vector<RepairStep> steps;
    SetRepair repair = Repair(&steps);
    ASSERT_EQ(repair.result, SetRepairResult::kRepaired);
    std::vector<std::string> rebuilt = repair.rebuilt;
    std::sort(rebuilt.begin(), rebuilt.end());
    EXPECT_EQ(rebuilt, c.rebuilt);
    EXPECT_EQ(steps, (std::vector<RepairStep>{RepairStep::kVerifying, RepairStep::kRepairing}));
    ExpectPiecesAsMade();
    // Repaired, the set has nothing more to do.
    EXPECT_EQ(Repair().result, SetRepairResult::kIntact);
  }
}

TEST_F(SetRepairTest, WhatCannotBeRepairedChangesNothing) {
  struct Case {
    const char* name;
    std::function<void(SetRepairTest&)> damage;
    SetRepairResult result;
    uint64_t shortfall;
  } cases[] = {
      // 10 % of 11 blocks is 2 recovery blocks.
      {"one_block_beyond_the_redundancy",
       [](SetRepairTest& t) {
         for (int i : {1, 2, 3}) platform::RemoveFile(t.Piece(i));
       },
       SetRepairResult::kNotEnough, 1},
      {"every_piece_of_another_split_of_that_name",
       [](SetRepairTest& t) {
         for (int i = 0; i < 11; ++i) test::WriteAll(t.Piece(i), test::Random(5000, 90 + i));
       },
       // Too few recovery blocks too, but the pieces are told as not this set's.
       SetRepairResult::kForeign, 9},
      {"the_recovery_files_unreadable",
       [](SetRepairTest& t) {
         for (const std::string& file : FindRecoveryFiles(t.first_)) {
           test::WriteAll(file, "not a recovery file");
         }
       },
       SetRepairResult::kUnusable, 0},
      {"no_recovery_files",
       [](SetRepairTest& t) {
         for (const std::string& file : FindRecoveryFiles(t.first_)) platform::RemoveFile(file);
         platform::RemoveFile(t.Piece(3));
       },
       SetRepairResult::kNoRecoveryFiles, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeSet(10);
    c.damage(*this);
    std::vector<std::string> before;
    for (int i = 0; i < 11; ++i) before.push_back(test::ReadAll(Piece(i)));
    std::vector<std::string> names;
    platform::ListFiles(dir_.str(), &names);
    std::sort(names.begin(), names.end());
    SetRepair repair = Repair();
    EXPECT_EQ(repair.result, c.result);
    EXPECT_EQ(repair.report.Shortfall(), c.shortfall);
    EXPECT_TRUE(repair.rebuilt.empty());
    for (int i = 0; i < 11; ++i) EXPECT_EQ(test::ReadAll(Piece(i)), before[i]) << PieceName(i);
    std::vector<std::string> after;
    platform::ListFiles(dir_.str(), &after);
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, names);
  }
}

// The set split again from a changed source into the same folder and
// name, without recovery files: the earlier set's recovery files, put back
// beside it (as a copy or an older program could leave them), must never
// turn its pieces into the earlier set's.
TEST_F(SetRepairTest, RecoveryFilesOfAnEarlierSetOfTheNameChangeNoPiece) {
  struct Case {
    const char* name;
    int pieces;  // of the new set
    std::function<void(SetRepairTest&)> damage;
  } cases[] = {
      {"the_new_set_intact", 11, [](SetRepairTest&) {}},
      {"a_middle_piece_of_the_new_set_missing", 11,
       [](SetRepairTest& t) { platform::RemoveFile(t.Piece(5)); }},
      {"a_one_piece_set", 1, [](SetRepairTest&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeSet(50);
    std::vector<std::pair<std::string, std::string>> old_recovery;
    for (const std::string& file : FindRecoveryFiles(first_)) {
      old_recovery.emplace_back(file, test::ReadAll(file));
    }
    std::string changed = source_;
    changed.back() ^= 0x5a;
    test::WriteAll(dir_ / "data.bin", changed);
    SplitRequest request;
    request.source_path = dir_ / "data.bin";
    request.destination_folder = dir_.str();
    request.base_name = "S_data";
    request.mode = SplitMode::kByCount;
    request.value_text = std::to_string(c.pieces);
    request.options.buffer_kb = "400";
    SplitJob job;
    ASSERT_TRUE(CheckSplitRequest(request, &job).ok);
    test::FakeUi ui;
    RunningFlag running{1};
    RunContext context{ui, running, [] { return false; }, [](uint32_t) {}};
    ASSERT_EQ(RunSplit(job, context), SplitOutcome::kCompleted) << ui.Last();
    // The split took the earlier set's recovery files away ...
    EXPECT_TRUE(FindRecoveryFiles(first_).empty());
    // ... and here they are again.
    for (const auto& [file, bytes] : old_recovery) test::WriteAll(file, bytes);
    c.damage(*this);
    std::vector<std::string> names;
    platform::ListFiles(dir_.str(), &names);
    std::sort(names.begin(), names.end());
    std::vector<std::string> before;
    for (const std::string& name : names) before.push_back(test::ReadAll(dir_ / name));

    SetRepair repair = Repair();
    EXPECT_EQ(repair.result, SetRepairResult::kForeign);
    EXPECT_TRUE(repair.rebuilt.empty());
    std::vector<std::string> after;
    platform::ListFiles(dir_.str(), &after);
    std::sort(after.begin(), after.end());
    ASSERT_EQ(after, names);
    for (size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(test::ReadAll(dir_ / names[i]), before[i]) << names[i];
    }
    for (const std::string& name : after) platform::RemoveFile(dir_ / name);
    pieces_.clear();
  }
}

// A split removes what a run of its own name left beside the pieces: the
// recovery files of an earlier set, and recovery files cut short under
// their temporary names.
TEST_F(SetRepairTest, ASplitRemovesRecoveryFilesLeftUnderItsName) {
  MakeSet(20);
  test::WriteAll(dir_ / "S_data.vol31+32.par2.kvr-tmp", "cut short");
  test::WriteAll(dir_ / "S_data.par2.kvr-tmp1", "cut short");
  test::WriteAll(dir_ / "S_other.par2", "another set's");
  test::WriteAll(dir_ / "S_data.notes", "kept");
  EXPECT_EQ(FindLeftRecoveryFiles(first_).size(), FindRecoveryFiles(first_).size() + 2);
  SplitRequest request;
  request.source_path = dir_ / "data.bin";
  request.destination_folder = dir_.str();
  request.base_name = "S_data";
  request.mode = SplitMode::kByCount;
  request.value_text = "3";
  request.options.buffer_kb = "400";
  SplitJob job;
  ASSERT_TRUE(CheckSplitRequest(request, &job).ok);
  test::FakeUi ui;
  RunningFlag running{1};
  RunContext context{ui, running, [] { return false; }, [](uint32_t) {}};
  ASSERT_EQ(RunSplit(job, context), SplitOutcome::kCompleted) << ui.Last();
  EXPECT_TRUE(FindLeftRecoveryFiles(first_).empty());
  EXPECT_EQ(test::ReadAll(dir_ / "S_other.par2"), "another set's");
  EXPECT_EQ(test::ReadAll(dir_ / "S_data.notes"), "kept");
}

// Recovery files may describe files beside the pieces that are no piece of
// the set (another client's choice, or a crafted set): they are checked,
// noted, and never written, while the pieces are repaired.
TEST_F(SetRepairTest, FilesDescribedBesideThePiecesAreNeverWritten) {
  MakeSet(20);
  for (const std::string& file : FindRecoveryFiles(first_)) platform::RemoveFile(file);
  const std::string notes = test::Random(3000, 41);
  test::WriteAll(dir_ / "notes.txt", notes);
  recovery::CreateRequest request;
  for (int i = 0; i < 11; ++i) request.files.push_back({Piece(i), PieceName(i), nullptr});
  request.files.push_back({dir_ / "notes.txt", "notes.txt", nullptr});
  request.slice_size = 409600;
  request.recovery_count = 6;
  request.output_prefix = dir_ / "S_data";
  request.creator = "test";
  ASSERT_EQ(recovery::CreateRecoveryFiles(request, recovery::Progress()).status,
            recovery::Status::kDone);
  // The notes changed since; a piece is lost.
  test::WriteAll(dir_ / "notes.txt", "edited since");
  platform::RemoveFile(Piece(3));
  SetRepair repair = Repair();
  ASSERT_EQ(repair.result, SetRepairResult::kRepaired);
  EXPECT_EQ(repair.rebuilt, std::vector<std::string>{"S_data.003"});
  EXPECT_EQ(test::ReadAll(dir_ / "notes.txt"), "edited since");
  ExpectPiecesAsMade();
  ASSERT_EQ(repair.notes.size(), 1u);
  EXPECT_NE(repair.notes[0].find("'notes.txt'"), std::string::npos) << repair.notes[0];
  // Only the notes differ now: nothing is left for a repair to do.
  EXPECT_EQ(Repair().result, SetRepairResult::kIntact);
}

// With the first piece gone there is no trailer to count the pieces: a name
// of the set's form that the recovery files describe past a gap (S_data.615
// beside S_data.001 to .010) is no piece, and is never made.
TEST_F(SetRepairTest, ANameDescribedPastTheDescribedPiecesIsNeverMade) {
  MakeSet(20);
  for (const std::string& file : FindRecoveryFiles(first_)) platform::RemoveFile(file);
  recovery::CreateRequest request;
  for (int i = 1; i < 11; ++i) request.files.push_back({Piece(i), PieceName(i), nullptr});
  request.files.push_back({Piece(10), "S_data.615", nullptr});
  request.slice_size = 409600;
  request.recovery_count = 6;
  request.output_prefix = dir_ / "S_data";
  request.creator = "test";
  ASSERT_EQ(recovery::CreateRecoveryFiles(request, recovery::Progress()).status,
            recovery::Status::kDone);
  platform::RemoveFile(Piece(0));
  SetRepair repair = Repair();
  EXPECT_NE(repair.result, SetRepairResult::kRepaired);
  EXPECT_EQ(platform::FileSize(dir_ / "S_data.615"), 0u) << "a name past the set was made";
  for (int i = 1; i < 11; ++i) EXPECT_EQ(test::ReadAll(Piece(i)), pieces_[i]) << PieceName(i);
}

// Recovery files under another name are found by what they protect: the
// set's own names first; else the *.par2 files (of one recovery set) one
// of whose described files is a piece of the set with its size, never
// those of a set over other files, whatever the names' order.
TEST_F(SetRepairTest, RecoveryFilesUnderAnotherNameAreFoundByWhatTheyProtect) {
  MakeSet(20);
  const std::vector<std::string> own = FindRecoveryFiles(first_);
  ASSERT_FALSE(own.empty());
  EXPECT_EQ(SetRecoveryFiles(first_), own);
  for (const std::string& file : own) platform::RemoveFile(file);
  EXPECT_TRUE(SetRecoveryFiles(first_).empty());
  auto make = [this](const std::string& prefix, const std::vector<recovery::InputFile>& files) {
    recovery::CreateRequest request;
    request.files = files;
    request.slice_size = 409600;
    request.recovery_count = 3;
    request.output_prefix = dir_ / prefix;
    request.creator = "test";
    ASSERT_EQ(recovery::CreateRecoveryFiles(request, recovery::Progress()).status,
              recovery::Status::kDone);
  };
  // Another set's files, over a file that is no piece, come first by name.
  test::WriteAll(dir_ / "album.bin", test::Random(500000, 42));
  make("aaa", {{dir_ / "album.bin", "album.bin", nullptr}});
  std::vector<recovery::InputFile> pieces;
  for (int i = 0; i < 11; ++i) pieces.push_back({Piece(i), PieceName(i), nullptr});
  make("backup", pieces);
  const std::vector<std::string> found = SetRecoveryFiles(first_);
  ASSERT_FALSE(found.empty());
  for (const std::string& file : found) {
    EXPECT_EQ(FileNamePart(file).rfind("backup.", 0), 0u) << file;
  }
  // A lost piece: they rebuild it.
  platform::RemoveFile(Piece(3));
  SetRepair repair = Repair();
  ASSERT_EQ(repair.result, SetRepairResult::kRepaired);
  EXPECT_EQ(repair.rebuilt, std::vector<std::string>{"S_data.003"});
  ExpectPiecesAsMade();
  // A file named by the user comes first, with its set's files beside it.
  const std::vector<std::string> named = SetRecoveryFiles(first_, dir_ / "aaa.par2");
  ASSERT_FALSE(named.empty());
  EXPECT_EQ(named[0], dir_ / "aaa.par2");
  for (const std::string& file : named) {
    EXPECT_EQ(FileNamePart(file).rfind("aaa.", 0), 0u) << file;
  }
  // Pieces of other sizes than described (another set of these names):
  // not protected.
  for (int i = 0; i < 11; ++i) test::WriteAll(Piece(i), "x");
  EXPECT_TRUE(SetRecoveryFiles(first_).empty());
}

TEST(SetRecovery, PieceNamesOfASetByItsFirstPiece) {
  const char sep = platform::kPathSeparator;
  const std::string d = std::string("dir") + sep;
  struct Case {
    std::string first;
    const char* name;
    bool piece;
  } cases[] = {
      {d + "S_x.000", "S_x.000", true},     {d + "S_x.000", "S_x.001", true},
      {d + "S_x.000", "S_x.999", true},     {d + "S_x.000", "S_x.1000", true},
      {d + "S_x.000", "S_x.0001", false},   {d + "S_x.000", "S_x.01", false},
      {d + "S_x.000", "S_x.abc", false},    {d + "S_x.000", "S_x.par2", false},
      {d + "S_x.000", "notes.txt", false},  {d + "S_x.000", "x", false},
      {d + "S_x.000", "S_x.-01", false},    {d + "S_x.000", "S_x.+01", false},
      {d + "S_x-000.tar.gz", "S_x-007.tar.gz", true},
      {d + "S_x-000.tar.gz", "S_x-007.tar", false},
      {d + "S_x-000.tar.gz", "S_x.007", false},
      {d + "S_x.exe", "S_x.exe", true},     {d + "S_x.exe", "S_x.012", true},
      {d + "S_x.exe", "S_x.000", false},    {d + "S_x.exe", "S_y.001", false},
      {d + "data", "data.001", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SetNames::FromFirstPiece(c.first).IndexOf(c.name) >= 0, c.piece) << c.first << " " << c.name;
  }
}

TEST_F(SetRepairTest, AStoppedRepairChangesNothing) {
  MakeSet(20);
  platform::RemoveFile(Piece(6));
  RunningFlag running{0};
  recovery::Progress progress;
  progress.running = &running;
  SetRepair repair = RepairSetPieces(first_, 2, progress);
  EXPECT_EQ(repair.result, SetRepairResult::kStopped);
  EXPECT_EQ(platform::FileSize(Piece(6)), 0u);
}

}  // namespace
}  // namespace kelvaros
