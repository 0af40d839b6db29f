// Repeating-key XOR: key position bookkeeping across buffers.
#include "transforms/simple_cipher.h"
#include "tests/unit/random_bytes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace kelvaros {
namespace {

// Checks that SimpleCipher::Apply XORs a buffer in place with a repeated password and returns the
// key position for the next call. Small cases have results worked out by hand; larger ones are
// compared with a plain byte loop, undone by a second pass, or cut into pieces. Each cut piece is
// fed the position the previous one returned.
std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  return test_data::RandomBytes<std::vector<uint8_t>>(n, seed);
}

TEST(SimpleCipherTest, XorsWithThePasswordFromTheKeyPosition) {
  // Over a zero buffer the output is the key stream itself. Ten bytes are three turns of the
  // password and one byte more, so the position returned is 10 % 3 = 1.
  const std::string password = "\x01\x02\x04";
  std::vector<uint8_t> buffer(10, 0);
  EXPECT_EQ(SimpleCipher::Apply(0, password, buffer.data(), buffer.size()),
            1u);
  EXPECT_EQ(buffer, (std::vector<uint8_t>{1, 2, 4, 1, 2, 4, 1, 2, 4, 1}));

  // The next buffer goes on with the second password byte.
  std::vector<uint8_t> next(4, 0);
  EXPECT_EQ(SimpleCipher::Apply(1, password, next.data(), next.size()), 2u);
  EXPECT_EQ(next, (std::vector<uint8_t>{2, 4, 1, 2}));
}

TEST(SimpleCipherTest, PositionAfterEachLength) {
  const std::string password = "abc";
  struct Case {
    size_t start;
    size_t n;
    size_t end;
  };
  // The expected end is (start + n) % 3: from 1, 1000 bytes give 1001 % 3 = 2. An empty buffer
  // must hand its start back unchanged.
  for (Case c : {Case{0, 0, 0}, Case{2, 0, 2}, Case{0, 3, 0}, Case{1, 2, 0},
                 Case{2, 1, 0}, Case{2, 2, 1}, Case{1, 1000, 2},
                 Case{0, 999, 0}}) {
    std::vector<uint8_t> buffer(c.n, 0);
    EXPECT_EQ(SimpleCipher::Apply(c.start, password, buffer.data(), c.n),
              c.end)
        << "start " << c.start << " n " << c.n;
    for (size_t i = 0; i < c.n; ++i) {
      ASSERT_EQ(buffer[i], password[(c.start + i) % 3]) << "byte " << i;
    }
  }
}

// Against the definition, one byte at a time, for password lengths from 1
// to beyond the longest allowed, every start position and lengths on both
// sides of the long-run path.
TEST(SimpleCipherTest, MatchesTheByteByByteDefinition) {
  const auto plain = RandomBytes(20000, 3);
  for (size_t key_length : {size_t{1}, size_t{2}, size_t{13}, size_t{64},
                            size_t{99}, size_t{200}}) {
    const auto key_bytes = RandomBytes(key_length, 4);
    const std::string password(key_bytes.begin(), key_bytes.end());
    // The step grows with the key: length 2 tries starts 0 and 1, length 13 steps by 3, and length
    // 200 by 41 (0, 41, 82, 123, 164).
    for (size_t start = 0; start < key_length; start += 1 + key_length / 5) {
      for (size_t n : {size_t{0}, size_t{1}, size_t{511}, size_t{1023},
                       size_t{1024}, size_t{1500}, size_t{20000}}) {
        std::vector<uint8_t> buffer(plain.begin(), plain.begin() + n);
        size_t end = SimpleCipher::Apply(start, password, buffer.data(), n);
        size_t position = start;
        for (size_t i = 0; i < n; ++i) {
          // Uses key_bytes and not password, because a char may be signed and a byte above 0x7F
          // would then widen to a negative number and never equal the buffer's.
          ASSERT_EQ(buffer[i], plain[i] ^ key_bytes[position])
              << "key " << key_length << " start " << start << " n " << n
              << " byte " << i;
          position = (position + 1) % key_length;
        }
        ASSERT_EQ(end, position)
            << "key " << key_length << " start " << start << " n " << n;
      }
    }
  }
}

TEST(SimpleCipherTest, ApplyingTwiceRestores) {
  const std::string password = "p\xE5ss w0rd";
  const auto plain = RandomBytes(5000, 1);
  for (size_t start = 0; start < password.size(); ++start) {
    std::vector<uint8_t> buffer = plain;
    size_t end = SimpleCipher::Apply(start, password, buffer.data(),
                                     buffer.size());
    // Without this check an Apply that changed nothing would pass the test.
    EXPECT_NE(buffer, plain);
    // The second pass begins at start, not end: XOR cancels only where a byte meets the same key
    // byte again.
    EXPECT_EQ(SimpleCipher::Apply(start, password, buffer.data(),
                                  buffer.size()),
              end);
    EXPECT_EQ(buffer, plain) << "start " << start;
  }
}

// A split and a join may cut the data into different buffer sizes: only the
// count of bytes moves the key, so any cutting gives the same stream.
TEST(SimpleCipherTest, AnyCuttingGivesTheSameKeyStream) {
  const std::string password = "seven77";
  const auto plain = RandomBytes(100000, 2);
  std::vector<uint8_t> whole = plain;
  const size_t whole_end =
      SimpleCipher::Apply(0, password, whole.data(), whole.size());

  // Pieces of 7 match the password length, so each starts at position 0; pieces of 1024 move it by
  // 1024 % 7 = 2; 409600 exceeds the data and makes one call.
  for (size_t piece : {size_t{1}, size_t{3}, size_t{7}, size_t{1024},
                       size_t{409600}}) {
    std::vector<uint8_t> cut = plain;
    size_t position = 0;
    for (size_t at = 0; at < cut.size(); at += piece) {
      size_t n = std::min(piece, cut.size() - at);
      position = SimpleCipher::Apply(position, password, cut.data() + at, n);
    }
    EXPECT_EQ(position, whole_end) << "pieces of " << piece;
    EXPECT_EQ(cut, whole) << "pieces of " << piece;
  }
}

}  // namespace
}  // namespace kelvaros
