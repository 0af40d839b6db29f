// Recovery files of a piece set: block size, recovery block count, names.
#include "core/set_recovery.h"

#include <gtest/gtest.h>

#include "platform/platform.h"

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

}  // namespace
}  // namespace kelvaros
