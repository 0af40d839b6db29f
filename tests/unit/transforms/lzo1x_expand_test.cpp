// Our LZO1X expander against liblzo2's safe expander (the reference): the
// same bytes and the same accept/refuse decision for compressed data of
// every kind, for damaged streams, and for small hand-made streams of each
// instruction form.
#include "transforms/lzo1x_expand.h"
#include "transforms/lzo_glue.h"
#include "tests/unit/random_bytes.h"

#include <gtest/gtest.h>
#include <lzo/lzo1x.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace kelvaros {
namespace {

using Bytes = std::vector<uint8_t>;
using Expander = std::function<bool(const uint8_t*, size_t, uint8_t*, size_t, size_t*)>;

bool ReferenceExpand(const uint8_t* in, size_t c, uint8_t* out, size_t capacity,
                     size_t* produced) {
  lzo_uint n = static_cast<lzo_uint>(capacity);
  const int result = lzo1x_decompress_safe(in, static_cast<lzo_uint>(c), out, &n, nullptr);
  *produced = static_cast<size_t>(n);
  return result == LZO_E_OK;
}

struct Outcome {
  bool ok = false;
  Bytes bytes;  // the output, when ok
};

constexpr size_t kGuard = 32;

// Runs one expander on a copy of the stream in a buffer of exactly its size
// (so that the sanitizer flavour sees any read past it) into `capacity`
// bytes followed by guard bytes that must stay untouched.
Outcome Run(const Expander& expand, const Bytes& stream, size_t capacity) {
  std::unique_ptr<uint8_t[]> in(new uint8_t[stream.size() + (stream.empty() ? 1 : 0)]);
  std::copy(stream.begin(), stream.end(), in.get());
  Bytes out(capacity + kGuard, 0xA5);
  size_t produced = 0;
  Outcome outcome;
  outcome.ok = expand(in.get(), stream.size(), out.data(), capacity, &produced);
  EXPECT_LE(produced, capacity);
  EXPECT_TRUE(std::all_of(out.begin() + static_cast<std::ptrdiff_t>(capacity), out.end(),
                          [](uint8_t b) { return b == 0xA5; }))
      << "wrote past the capacity";
  if (outcome.ok) outcome.bytes.assign(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(produced));
  return outcome;
}

Outcome Ours(const Bytes& stream, size_t capacity) { return Run(Lzo1xExpand, stream, capacity); }
Outcome Reference(const Bytes& stream, size_t capacity) {
  return Run(ReferenceExpand, stream, capacity);
}

Bytes Compress(const Bytes& data) {
  Bytes out(LzoWorstCase(data.size()));
  Bytes work(LzoWorkMemorySize());
  out.resize(LzoCompressWith(data.data(), data.size(), out.data(), work.data()));
  return out;
}

Bytes RandomBytes(size_t n, uint32_t seed) {
  return test_data::RandomBytes<Bytes>(n, seed);
}

Bytes TextBytes(size_t n, uint32_t seed) {
  static const char* const kWords[] = {"piece ", "split ", "join ", "trailer\n",
                                       "record ", "0x1F3A ", "volume ", "disk "};
  std::mt19937 generator(seed);
  Bytes bytes;
  while (bytes.size() < n) {
    const char* word = kWords[generator() % 8];
    bytes.insert(bytes.end(), word, word + std::strlen(word));
  }
  bytes.resize(n);
  return bytes;
}

// Stretches that repeat the bytes `distance` back, between short random
// runs: matches at exactly that distance, of lengths from 3 to 300.
Bytes RepeatsAt(size_t distance, size_t n, uint32_t seed) {
  std::mt19937 generator(seed);
  Bytes bytes = RandomBytes(distance, seed);
  while (bytes.size() < n) {
    for (size_t i = generator() % 6; i > 0; --i) bytes.push_back(static_cast<uint8_t>(generator()));
    for (size_t i = 3 + generator() % 298; i > 0; --i) bytes.push_back(bytes[bytes.size() - distance]);
  }
  bytes.resize(n);
  return bytes;
}

// Random blocks, each repeated once `distance` later: far matches.
Bytes FarRepeats(size_t distance, size_t n, uint32_t seed) {
  Bytes bytes = RandomBytes(distance, seed);
  while (bytes.size() < n) bytes.push_back(bytes[bytes.size() - distance]);
  return bytes;
}

struct Input {
  std::string name;
  Bytes data;
};

std::vector<Input> Inputs() {
  std::vector<Input> inputs = {
      {"nothing", {}},
      {"1 byte", {0x42}},
      {"2 bytes", {0x42, 0x43}},
      {"3 bytes", {1, 2, 3}},
      {"4 bytes", {1, 2, 3, 4}},
      {"5 zeros", Bytes(5, 0)},
      {"300 random (a literal run with a length byte)", RandomBytes(300, 1)},
      {"1000 zeros", Bytes(1000, 0)},
      {"a chunk of zeros (long lengths)", Bytes(kLzoChunk, 0)},
      {"a random chunk (long literal runs)", RandomBytes(kLzoChunk, 2)},
      {"a text chunk", TextBytes(kLzoChunk, 3)},
      {"text, 70001", TextBytes(70001, 4)},
      {"distance 16385", FarRepeats(16385, 40000, 5)},
      {"distance 20000", FarRepeats(20000, 60000, 6)},
      {"distance 32769", FarRepeats(32769, 70000, 7)},
      {"distance 49151", FarRepeats(49151, 120000, 8)},
  };
  for (size_t distance = 1; distance <= 16; ++distance) {
    inputs.push_back({"repeats at distance " + std::to_string(distance),
                      RepeatsAt(distance, 6000 + distance, static_cast<uint32_t>(distance))});
  }
  // Everything at once, in one chunk.
  Bytes mixed;
  for (const Input& input : inputs) {
    if (mixed.size() + input.data.size() <= kLzoChunk) {
      mixed.insert(mixed.end(), input.data.begin(), input.data.end());
    }
  }
  inputs.push_back({"mixed", mixed});
  return inputs;
}

class LzoExpandTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LzoInit()); }
};

// Whole streams: ours gives the data back where the reference does; with
// one byte of room less, both refuse.
TEST_F(LzoExpandTest, MatchesTheReferenceOnCompressedData) {
  for (const Input& input : Inputs()) {
    SCOPED_TRACE(input.name);
    const Bytes stream = Compress(input.data);
    const size_t u = input.data.size();
    for (size_t capacity : {u, u + 100}) {
      const Outcome ours = Ours(stream, capacity);
      ASSERT_TRUE(ours.ok) << "capacity " << capacity;
      EXPECT_TRUE(ours.bytes == input.data) << "capacity " << capacity;
      const Outcome reference = Reference(stream, capacity);
      EXPECT_TRUE(reference.ok && reference.bytes == input.data) << "capacity " << capacity;
    }
    if (u > 0) {
      EXPECT_FALSE(Ours(stream, u - 1).ok);
      EXPECT_FALSE(Reference(stream, u - 1).ok);
    }
    // LzoDecompress is this expander.
    Bytes out(u + 1);
    size_t produced = 0;
    EXPECT_TRUE(LzoDecompress(stream.data(), stream.size(), out.data(), u, &produced));
    EXPECT_EQ(produced, u);
  }
}

void ExpectSameDecision(const Bytes& stream, size_t capacity, const std::string& what) {
  const Outcome ours = Ours(stream, capacity);
  const Outcome reference = Reference(stream, capacity);
  ASSERT_EQ(ours.ok, reference.ok) << what;
  if (ours.ok) {
    ASSERT_TRUE(ours.bytes == reference.bytes) << what;
  }
}

// Every cut of a few streams: refused like the reference (only the whole
// stream ends at its end marker).
TEST_F(LzoExpandTest, EveryTruncationIsRefused) {
  const Bytes samples[] = {TextBytes(3000, 11), RandomBytes(700, 12), Bytes(2000, 0),
                           RepeatsAt(3, 1500, 13)};
  for (const Bytes& data : samples) {
    const Bytes stream = Compress(data);
    for (size_t cut = 0; cut < stream.size(); ++cut) {
      const Bytes head(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut));
      EXPECT_FALSE(Ours(head, data.size()).ok) << "cut at " << cut;
      ExpectSameDecision(head, data.size(), "cut at " + std::to_string(cut));
    }
  }
}

// Seeded damage (bytes changed, inserted, removed; and capacities around
// the right size): the same decision as the reference, and the same bytes
// when both accept.
TEST_F(LzoExpandTest, DamagedStreamsGetTheReferenceDecision) {
  const Bytes samples[] = {TextBytes(4000, 21), RandomBytes(400, 22), Bytes(3000, 0),
                           RepeatsAt(5, 3000, 23), FarRepeats(16390, 17000, 24)};
  std::mt19937 generator(2024);
  for (const Bytes& data : samples) {
    const Bytes stream = Compress(data);
    for (int round = 0; round < 1000; ++round) {
      Bytes damaged = stream;
      for (int edits = 1 + static_cast<int>(generator() % 3); edits > 0; --edits) {
        const size_t at = generator() % damaged.size();
        const uint8_t value = static_cast<uint8_t>(generator());
        switch (generator() % 4) {
          case 0: damaged[at] ^= static_cast<uint8_t>(1u << (value % 8)); break;
          case 1: damaged[at] = value; break;
          case 2: damaged.insert(damaged.begin() + static_cast<std::ptrdiff_t>(at), value); break;
          default:
            if (damaged.size() > 1) damaged.erase(damaged.begin() + static_cast<std::ptrdiff_t>(at));
        }
      }
      const size_t capacity = data.size() - 8 + generator() % 16;
      ExpectSameDecision(damaged, capacity, "round " + std::to_string(round));
    }
  }
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes Text(const char* text) { return Bytes(text, text + std::strlen(text)); }

const Bytes kEnd = {0x11, 0x00, 0x00};

struct HandCase {
  const char* name;
  Bytes stream;
  size_t capacity;
  bool ok;
  Bytes expected;  // when ok
};

// Small streams, one instruction form each. Notation in the names: the
// first byte 17+n copies n literals; "run" is the 0000LLLL literal run.
std::vector<HandCase> HandCases() {
  const Bytes abcd = Cat({{0x15}, Text("abcd")});  // 4 literals, state 4
  Bytes long_run = {0x00, 0x00, 0x01};              // 15 + 255 + 1 + 3 = 274
  const Bytes run_bytes = RandomBytes(274, 31);
  // 16,400 literals (64 zero bytes: 64 * 255 + 62 + 18), then matches 16385
  // and 32768 + 16385 back.
  Bytes far_literals(16400);
  for (size_t i = 0; i < far_literals.size(); ++i) far_literals[i] = static_cast<uint8_t>(i * 7 + i / 256);
  Bytes far_run = {0x00};
  far_run.insert(far_run.end(), 64, 0x00);
  far_run.push_back(62);
  Bytes far_expected = far_literals;
  for (size_t i = 0; i < 3; ++i) far_expected.push_back(far_expected[far_expected.size() - 16385]);

  // 2,049 literals (7 zero bytes: 7 * 255 + 246 + 18), so that the 3-byte
  // match of state 4 can reach its nearest distance, 2049.
  const Bytes mid_literals = RandomBytes(2049, 32);
  Bytes mid_run = {0x00};
  mid_run.insert(mid_run.end(), 7, 0x00);
  mid_run.push_back(246);
  Bytes mid_expected = mid_literals;
  mid_expected.insert(mid_expected.end(), mid_literals.begin(), mid_literals.begin() + 3);
  mid_expected.push_back('z');

  return {
      {"the end marker alone", kEnd, 0, true, {}},
      {"the end marker with a long length and low bits set", {0x10, 0x00, 0x07, 0x03, 0x00}, 0, true, {}},
      {"nothing at all", {}, 16, false, {}},
      {"the end marker cut short", {0x11, 0x00}, 16, false, {}},
      {"a byte after the end marker", Cat({kEnd, {0x00}}), 16, false, {}},
      {"first byte: 1 literal", Cat({{0x12}, Text("a"), kEnd}), 1, true, Text("a")},
      {"first byte: 4 literals", Cat({abcd, kEnd}), 4, true, Text("abcd")},
      {"first byte: literals past the input", {0x15, 'a', 'b'}, 16, false, {}},
      {"first byte: literals past the capacity", Cat({abcd, kEnd}), 3, false, {}},
      {"run of 4", Cat({{0x01}, Text("wxyz"), kEnd}), 4, true, Text("wxyz")},
      {"run, long form", Cat({long_run, run_bytes, kEnd}), 274, true, run_bytes},
      {"run, long form, one byte of room less", Cat({long_run, run_bytes, kEnd}), 273, false, {}},
      // State 2: 0000DDSS copies 2 bytes from H*4+D+1 back.
      {"2-byte match", Cat({{0x13}, Text("ab"), {0x04, 0x00}, kEnd}), 4, true, Text("abab")},
      {"2-byte match, 1 literal after", Cat({{0x13}, Text("ab"), {0x05, 0x00}, Text("c"), kEnd}),
       5, true, Text("ababc")},
      {"2-byte match before the start", Cat({{0x13}, Text("ab"), {0x08, 0x00}, kEnd}), 16, false, {}},
      // State 4: 0000DDSS copies 3 bytes from H*4+D+2049 back.
      {"3-byte match, 1 literal after", Cat({mid_run, mid_literals, {0x01, 0x00}, Text("z"), kEnd}),
       2053, true, mid_expected},
      {"3-byte match one byte too far", Cat({mid_run, mid_literals, {0x04, 0x00}, kEnd}), 2053,
       false, {}},
      {"3-byte match before the start", Cat({abcd, {0x00, 0x00}, kEnd}), 16, false, {}},
      // 64..255: LLLDDDSS HHHHHHHH, LLL+1 bytes from H*8+D+1 back.
      {"short match", Cat({abcd, {0x4C, 0x00}, kEnd}), 7, true, Text("abcdabc")},
      {"short match, 2 literals after", Cat({abcd, {0x4E, 0x00}, Text("xy"), kEnd}), 9, true,
       Text("abcdabcxy")},
      {"short match of 8 bytes, distance 1", Cat({abcd, {0xE0, 0x00}, kEnd}), 12, true,
       Text("abcddddddddd")},
      {"short match before the start", Cat({abcd, {0x50, 0x00}, kEnd}), 16, false, {}},
      {"short match past the capacity", Cat({abcd, {0x4C, 0x00}, kEnd}), 6, false, {}},
      {"literals after a match past the input", Cat({abcd, {0x4F, 0x00}, Text("xy")}), 16, false, {}},
      {"a run after a match without literals", Cat({abcd, {0x4C, 0x00, 0x01}, Text("wxyz"), kEnd}),
       11, true, Text("abcdabcwxyz")},
      // 001LLLLL W: L+2 bytes from W/4+1 back.
      {"middle match", Cat({abcd, {0x21, 0x0C, 0x00}, kEnd}), 7, true, Text("abcdabc")},
      {"middle match, 3 literals after", Cat({abcd, {0x21, 0x0F, 0x00}, Text("xyz"), kEnd}), 10,
       true, Text("abcdabcxyz")},
      {"middle match, long form", Cat({abcd, {0x20, 0x05, 0x00, 0x00}, kEnd}), 42, true,
       Cat({Text("abcd"), Bytes(38, 'd')})},
      {"middle match before the start", Cat({abcd, {0x21, 0x10, 0x00}, kEnd}), 16, false, {}},
      {"middle match, long form past the capacity", Cat({abcd, {0x20, 0x00, 0x01, 0x00, 0x00}, kEnd}),
       200, false, {}},
      // 0001HLLL W: L+2 bytes from 16384 + H*16384 + W/4 back.
      {"far match", Cat({far_run, far_literals, {0x11, 0x04, 0x00}, kEnd}), 16403, true, far_expected},
      {"far match one byte too far", Cat({far_run, far_literals, {0x11, 0x44, 0x00}, kEnd}), 16403,
       false, {}},
      {"far match with H set", Cat({far_run, far_literals, {0x19, 0x04, 0x00}, kEnd}), 16403, false, {}},
      {"far match at the start", {0x11, 0x04, 0x00, 0x11, 0x00, 0x00}, 16, false, {}},
  };
}

TEST_F(LzoExpandTest, HandMadeStreams) {
  for (const HandCase& c : HandCases()) {
    SCOPED_TRACE(c.name);
    const Outcome ours = Ours(c.stream, c.capacity);
    EXPECT_EQ(ours.ok, c.ok);
    if (c.ok) {
      EXPECT_TRUE(ours.bytes == c.expected);
    }
    ExpectSameDecision(c.stream, c.capacity, c.name);
  }
}

// A long form whose zero bytes alone count past 2^32 / 255: refused, not
// wrapped to a small length (size_t is 32 bits in the i686 programs).
TEST_F(LzoExpandTest, LengthThatWouldWrapIsRefused) {
  Bytes stream = {0x15, 'a', 'b', 'c', 'd', 0x20};
  stream.insert(stream.end(), static_cast<size_t>((uint64_t{1} << 32) / 255 + 10), 0x00);
  stream.insert(stream.end(), {0x01, 0x00, 0x00, 0x11, 0x00, 0x00});
  EXPECT_FALSE(Ours(stream, 4096).ok);
}

}  // namespace
}  // namespace kelvaros
