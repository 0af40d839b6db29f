// LZO1X-1 glue: chunked round trips, worst-case bounds, damaged records and
// the decompressor's capacity.
#include "transforms/lzo_glue.h"
#include "tests/unit/random_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace kelvaros {
namespace {

// Tests the LZO glue by compressing generated buffers into records and expanding them again with
// an explicit output capacity. Input comes from fixed seeds, either random bytes that do not
// shrink or patterned bytes that do, so a failure repeats exactly. Compress turns one chunk into
// one record with work memory of its own, and LzoDecompress must give back the chunk's bytes and
// length, or fail within the capacity. The fixture runs LzoInit before the body of each test, and
// nothing else is shared between tests.
std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  return test_data::RandomBytes<std::vector<uint8_t>>(n, seed);
}

// Compressible data: runs and repeats with some noise.
std::vector<uint8_t> MixedBytes(size_t n, uint32_t seed) {
  // About one byte in eight is noise; the others follow the eight-letter word by position, so long
  // matches exist. The second draw happens only when the first is divisible by 8, so adding or
  // removing a draw changes all bytes after it.
  std::vector<uint8_t> bytes(n);
  std::mt19937 generator(seed);
  for (size_t i = 0; i < n; ++i) {
    bytes[i] = (generator() % 8 == 0) ? static_cast<uint8_t>(generator())
                                      : static_cast<uint8_t>("kelvaros"[i % 8]);
  }
  return bytes;
}

std::vector<uint8_t> Compress(const uint8_t* in, size_t u) {
  // LzoCompressWith is given no output capacity, so the buffer must hold the worst case before the
  // call.
  std::vector<uint8_t> out(LzoWorstCase(u));
  std::vector<uint8_t> work(LzoWorkMemorySize());
  size_t c = LzoCompressWith(in, u, out.data(), work.data());
  // EXPECT is used because the ASSERT macros return without a value and so do not compile in a
  // function that returns one.
  EXPECT_GT(c, 0u);
  EXPECT_LE(c, LzoWorstCase(u));
  // Cutting the buffer to c makes record.size() the compressed length that callers pass to the
  // decompressor.
  out.resize(c);
  return out;
}

class LzoTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no test compresses after a failed
  // initialisation.
  void SetUp() override { ASSERT_TRUE(LzoInit()); }
};

TEST_F(LzoTest, WorstCaseBound) {
  // The bound works out as 409,600 + 409,600 / 16 + 64 + 3 = 435,267.
  EXPECT_EQ(LzoWorstCase(409600), 435267u);
  EXPECT_EQ(kLzoMaxRecord, 435267u);
  EXPECT_EQ(kLzoChunk, 409600u);
}

// A buffer of 1,000,000 bytes is cut into chunks of 409,600, 409,600 and
// 180,800 bytes; each is one complete stream that expands back alone.
TEST_F(LzoTest, MillionByteBufferRoundTripsInThreeChunks) {
  const auto buffer = MixedBytes(1000000, 1);
  std::vector<size_t> chunk_lengths;
  std::vector<uint8_t> rebuilt;
  std::vector<uint8_t> expanded(kLzoChunk);
  for (size_t at = 0; at < buffer.size(); at += kLzoChunk) {
    // The last chunk takes what is left: 1,000,000 - 819,200 = 180,800 bytes.
    size_t u = std::min(kLzoChunk, buffer.size() - at);
    chunk_lengths.push_back(u);
    const auto record = Compress(buffer.data() + at, u);
    EXPECT_LT(record.size(), u);
    size_t produced = 0;
    // The capacity is a full chunk even for the short last one; produced reports the real length.
    ASSERT_TRUE(LzoDecompress(record.data(), record.size(), expanded.data(),
                              expanded.size(), &produced));
    ASSERT_EQ(produced, u);
    // Only the first u bytes count, as the reused buffer still holds the previous chunk's bytes
    // behind them after the last round.
    rebuilt.insert(rebuilt.end(), expanded.begin(), expanded.begin() + u);
  }
  EXPECT_EQ(chunk_lengths, (std::vector<size_t>{409600, 409600, 180800}));
  EXPECT_EQ(rebuilt, buffer);
}

TEST_F(LzoTest, RandomChunkGrowsButFitsTheRecordBuffer) {
  const auto chunk = RandomBytes(kLzoChunk, 2);
  const auto record = Compress(chunk.data(), chunk.size());
  // Random bytes offer next to no matches, so the record carries the data plus the format's
  // overhead and comes out longer than its input.
  EXPECT_GT(record.size(), chunk.size());
  EXPECT_LE(record.size(), kLzoMaxRecord);
  std::vector<uint8_t> expanded(kLzoChunk);
  size_t produced = 0;
  ASSERT_TRUE(LzoDecompress(record.data(), record.size(), expanded.data(),
                            expanded.size(), &produced));
  EXPECT_EQ(produced, chunk.size());
  // Whole vectors can be compared because this chunk fills the output buffer exactly.
  EXPECT_EQ(expanded, chunk);
}

TEST_F(LzoTest, SmallChunksRoundTrip) {
  for (size_t u : {size_t{1}, size_t{2}, size_t{15}, size_t{16}, size_t{100},
                   size_t{4096}}) {
    // The length doubles as the seed, so each size gets its own data.
    const auto chunk = MixedBytes(u, static_cast<uint32_t>(u));
    const auto record = Compress(chunk.data(), u);
    std::vector<uint8_t> expanded(kLzoChunk);
    size_t produced = 0;
    ASSERT_TRUE(LzoDecompress(record.data(), record.size(), expanded.data(),
                              expanded.size(), &produced))
        << u << " bytes";
    // Building the vector from produced bytes checks length and content together.
    EXPECT_EQ(std::vector<uint8_t>(expanded.begin(), expanded.begin() + produced),
              chunk);
  }
}

// Damaged records: refused without a crash; the decoder reads no more than
// c bytes (the record sits at the very end of its buffer here).
TEST_F(LzoTest, DamagedRecordsAreRefused) {
  const auto chunk = MixedBytes(50000, 3);
  const auto good = Compress(chunk.data(), chunk.size());
  // The two cut records lose the end of the stream, so the decoder runs out of input before it is
  // complete.
  std::vector<std::vector<uint8_t>> damaged = {
      {},                                                  // c = 0
      RandomBytes(1000, 4),                                // not LZO at all
      std::vector<uint8_t>(good.begin(), good.end() - 1),  // cut short
      std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2),
  };
  // A complete stream is not enough: the record must end where the stream ends, so one extra byte
  // makes it refused.
  std::vector<uint8_t> extended = good;  // bytes after the end marker
  extended.push_back(0);
  damaged.push_back(extended);

  std::vector<uint8_t> expanded(kLzoChunk);
  for (size_t i = 0; i < damaged.size(); ++i) {
    const std::vector<uint8_t>& record = damaged[i];
    std::unique_ptr<uint8_t[]> exact(new uint8_t[record.size() + 1]);
    std::copy(record.begin(), record.end(), exact.get());
    size_t produced = 0;
    EXPECT_FALSE(LzoDecompress(exact.get(), record.size(), expanded.data(),
                               expanded.size(), &produced))
        << "damaged record " << i;
    // Even on failure the reported length must stay within the capacity.
    EXPECT_LE(produced, expanded.size());
  }
}

// The decompressor never writes past the capacity it is given, even when
// the record would expand to more.
TEST_F(LzoTest, CapacityIsNeverExceeded) {
  const size_t u = 100000;
  const size_t kGuard = 64;
  // One chunk compresses and the other does not, so both matches and long literal runs meet the
  // capacity limit.
  for (const auto& chunk : {MixedBytes(u, 5), RandomBytes(u, 6)}) {
    const auto record = Compress(chunk.data(), u);
    // The capacities are 0, 1, 50,000 and 99,999, all short of the 100,000 bytes needed.
    for (size_t capacity : {size_t{0}, size_t{1}, u / 2, u - 1}) {
      // The 64 bytes behind the capacity are really allocated, so an overrun shows up as a changed
      // 0xA5 instead of undefined behaviour.
      std::vector<uint8_t> out(capacity + kGuard, 0xA5);
      size_t produced = 0;
      EXPECT_FALSE(LzoDecompress(record.data(), record.size(), out.data(),
                                 capacity, &produced))
          << "capacity " << capacity;
      EXPECT_LE(produced, capacity);
      EXPECT_TRUE(std::all_of(out.begin() + capacity, out.end(),
                              [](uint8_t b) { return b == 0xA5; }))
          << "wrote past capacity " << capacity;
    }
    // A capacity of exactly u must succeed, which catches a limit that is one byte too strict.
    std::vector<uint8_t> exact(u + kGuard, 0xA5);
    size_t produced = 0;
    EXPECT_TRUE(LzoDecompress(record.data(), record.size(), exact.data(), u,
                              &produced));
    EXPECT_EQ(produced, u);
    EXPECT_TRUE(std::equal(chunk.begin(), chunk.end(), exact.begin()));
    EXPECT_TRUE(std::all_of(exact.begin() + u, exact.end(),
                            [](uint8_t b) { return b == 0xA5; }));
  }
}

// Compression from two threads at once, each with its own work memory (as
// the split's workers do), gives each the same records as compressing alone.
TEST_F(LzoTest, ConcurrentCompressionGivesTheSameRecords) {
  const auto a = MixedBytes(kLzoChunk, 7);
  const auto b = MixedBytes(kLzoChunk, 8);
  const auto expected_a = Compress(a.data(), a.size());
  const auto expected_b = Compress(b.data(), b.size());
  // Arguments go in as pointers because std::thread copies what it is given. The worker only
  // counts mismatches, and the test judges them after the threads end.
  auto worker = [](const std::vector<uint8_t>* in,
                   const std::vector<uint8_t>* expected, int* mismatches) {
    std::vector<uint8_t> out(LzoWorstCase(in->size()));
    // The work memory is kept for all 40 rounds, so what one round leaves in it must not alter the
    // next record.
    std::vector<uint8_t> work(LzoWorkMemorySize());
    for (int round = 0; round < 40; ++round) {
      size_t c = LzoCompressWith(in->data(), in->size(), out.data(), work.data());
      // The length is compared first; without it, a longer record that starts with the expected
      // bytes would pass.
      if (c != expected->size() ||
          !std::equal(expected->begin(), expected->end(), out.begin())) {
        ++*mismatches;
      }
    }
  };
  int mismatches_a = 0;
  int mismatches_b = 0;
  std::thread first(worker, &a, &expected_a, &mismatches_a);
  std::thread second(worker, &b, &expected_b, &mismatches_b);
  // Each counter is written by one thread only and read after its join, so plain ints are enough.
  first.join();
  second.join();
  EXPECT_EQ(mismatches_a, 0);
  EXPECT_EQ(mismatches_b, 0);
}

}  // namespace
}  // namespace kelvaros
