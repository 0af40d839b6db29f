// The record rules that the split engine writes and the set reader reads.
#include "core/set/records.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelvaros {
namespace {

TEST(Records, HeaderIsTwoLittleEndianLengths) {
  uint8_t header[kRecordHeaderSize] = {};
  PutRecordHeader(header, 0x0102, 409600);
  const std::vector<uint8_t> expected = {0x02, 0x01, 0, 0, 0x00, 0x40, 0x06, 0};
  EXPECT_EQ(std::vector<uint8_t>(header, header + sizeof header), expected);
  uint32_t c = 0, u = 0;
  ASSERT_TRUE(ReadRecordHeader(header, sizeof header, &c, &u));
  EXPECT_EQ(c, 0x0102u);
  EXPECT_EQ(u, 409600u);
}

TEST(Records, HeadersTheWriterCannotHaveMadeAreRefused) {
  struct Case {
    size_t compressed, expanded, got;
    bool ok;
  } cases[] = {
      {1, 1, 8, true},
      {kLzoMaxRecord, kLzoChunk, 8, true},
      {0, 1, 8, false},
      {1, 0, 8, false},
      {kLzoMaxRecord + 1, 1, 8, false},
      {1, kLzoChunk + 1, 8, false},
      {1, 1, 7, false},  // cut short by the end of the piece
  };
  for (const Case& k : cases) {
    uint8_t header[kRecordHeaderSize];
    PutRecordHeader(header, k.compressed, k.expanded);
    uint32_t c = 0, u = 0;
    EXPECT_EQ(ReadRecordHeader(header, k.got, &c, &u), k.ok)
        << k.compressed << " " << k.expanded << " " << k.got;
  }
}

TEST(Records, PaddingAndCipherTail) {
  struct Case {
    uint64_t total;
    size_t last_expanded;
    uint8_t padding;
    size_t tail;
  } cases[] = {
      {16, 16, 0, 0}, {17, 17, 7, 7}, {23, 23, 1, 1}, {1, 1, 7, 7},
      // The last record holds only part of the last block's bytes.
      {409600 + 3, 3, 5, 5}, {409600 + 12, 12, 4, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PaddingCount(c.total), c.padding) << c.total;
    EXPECT_EQ(CipherTailLength(c.total, c.last_expanded), c.tail) << c.total;
  }
}

}  // namespace
}  // namespace kelvaros
