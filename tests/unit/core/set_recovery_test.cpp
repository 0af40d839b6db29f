// Recovery files of a piece set: block size, recovery block count, names,
// and checksums taken while the split writes the pieces.
#include "core/set_recovery.h"

#include <gtest/gtest.h>

#include "core/naming.h"
#include "core/trailer.h"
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
  EXPECT_EQ(RecoveryBaseFromFirst(d + "S_film.000"), "S_film");
  EXPECT_EQ(RecoveryBaseFromFirst(d + "S_film-000.tar.gz"), "S_film");
  EXPECT_EQ(RecoveryBaseFromFirst(d + "S_film.exe"), "S_film");
  EXPECT_EQ(RecoveryBaseFromFirst("S_film"), "S_film");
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
    test::FakeJoiner joiner;
    PieceHashesWhileSplitting hashes(c.block_size, 2);
    ASSERT_EQ(RunSplit(job, ctx, &joiner, &hashes), SplitOutcome::kCompleted) << ui.Last();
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
    ASSERT_EQ(PlanSetRecovery(first, 40, c.block_size, &afterwards), PlanResult::kReady);
    ASSERT_EQ(PlanSetRecovery(first, 40, c.block_size, &streamed), PlanResult::kReady);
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

}  // namespace
}  // namespace kelvaros
