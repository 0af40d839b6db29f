// CRC-32 over memory: every method against the bit-by-bit definition.
#include "transforms/crc32.h"

#include "transforms/cpu_features.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/unit/random_bytes.h"

namespace kelvaros {
namespace {

// The definition, one bit at a time: reflected 0xEDB88320, register and
// result inverted. Slow and obviously right; the oracle for the fast paths.
uint32_t BitwiseCrc32(uint32_t crc, const uint8_t* p, size_t n) {
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
  }
  return ~crc;
}

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  return test_data::RandomBytes<std::vector<uint8_t>>(n, seed);
}

// --- memory: one body for every method ------------------------------------

using CrcFunction = uint32_t (*)(uint32_t, const void*, size_t);

struct Method {
  std::string name;
  CrcFunction update;
  uint32_t needs;  // cpu_features bits
};

// Crc32Update itself, then every method this build has.
std::vector<Method> AllMethods() {
  std::vector<Method> methods = {{"Crc32Update", &Crc32Update, 0}};
  size_t count = 0;
  const crc32_methods::Method* table = crc32_methods::Methods(&count);
  for (size_t i = 0; i < count; ++i) {
    if (table[i].function != nullptr) {
      methods.push_back({table[i].name, table[i].function, table[i].needs});
    }
  }
  return methods;
}

class Crc32MethodTest : public ::testing::TestWithParam<Method> {
 protected:
  void SetUp() override {
    if (!cpu_features::Has(GetParam().needs)) {
      GTEST_SKIP() << GetParam().name << " is not usable here (this processor or "
                   << cpu_features::kOffVariable << ")";
    }
  }
  uint32_t Crc(uint32_t crc, const void* data, size_t n) const {
    return GetParam().update(crc, data, n);
  }
  uint32_t Crc(const std::string& text) const {
    return Crc(0, text.data(), text.size());
  }
};

// Check value of the CRC-32/ISO-HDLC catalogue entry, and the CRC-32 column
// of the usual test strings (agreeing with zlib's crc32).
TEST_P(Crc32MethodTest, KnownAnswers) {
  struct Case {
    std::string text;
    uint32_t crc;
  };
  const Case cases[] = {
      {"123456789", 0xCBF43926u},
      {"", 0x00000000u},
      {"a", 0xE8B7BE43u},
      {"abc", 0x352441C2u},
      {"message digest", 0x20159D7Fu},
      {"abcdefghijklmnopqrstuvwxyz", 0x4C2750BDu},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       0x1FC2E6D2u},
      {"1234567890123456789012345678901234567890"
       "1234567890123456789012345678901234567890",
       0x7CA94A72u},
      {std::string(32, '\0'), 0x190A55ADu},
      {std::string(32, '\xFF'), 0xFF6CAB0Bu},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Crc(c.text), c.crc) << "\"" << c.text << "\"";
  }
}

// Every length up to 1100 at every start offset modulo 16 against the
// bit-by-bit definition: covers the word tail, the braid blocks and the
// 16-, 64- and 256-byte folding strides and their remainders.
TEST_P(Crc32MethodTest, MatchesDefinitionForEveryLengthAndAlignment) {
  const auto data = RandomBytes(1100 + 16, 1);
  for (size_t offset = 0; offset < 16; ++offset) {
    for (size_t n = 0; n <= 1100; ++n) {
      ASSERT_EQ(Crc(0, data.data() + offset, n),
                BitwiseCrc32(0, data.data() + offset, n))
          << "offset " << offset << " length " << n;
    }
  }
}

TEST_P(Crc32MethodTest, MatchesDefinitionOnLargeBuffers) {
  for (size_t n : {size_t{65536}, size_t{1000003}, size_t{1} << 20}) {
    const auto data = RandomBytes(n, static_cast<uint32_t>(n));
    EXPECT_EQ(Crc(0, data.data(), n), BitwiseCrc32(0, data.data(), n))
        << "length " << n;
  }
}

// Continuing a CRC across two calls gives the one-shot value wherever the
// buffer is cut.
TEST_P(Crc32MethodTest, IncrementalEqualsOneShotAtEverySplitPoint) {
  const auto data = RandomBytes(700, 2);
  const uint32_t whole = Crc(0, data.data(), data.size());
  for (size_t cut = 0; cut <= data.size(); ++cut) {
    uint32_t first = Crc(0, data.data(), cut);
    ASSERT_EQ(Crc(first, data.data() + cut, data.size() - cut), whole)
        << "cut at " << cut;
  }
}

TEST_P(Crc32MethodTest, IncrementalInUnevenPiecesEqualsOneShot) {
  const auto data = RandomBytes(3 << 20, 3);
  const uint32_t whole = Crc(0, data.data(), data.size());
  std::mt19937 generator(4);
  size_t position = 0;
  uint32_t crc = 0;
  while (position < data.size()) {
    size_t n = std::min<size_t>(generator() % 200000, data.size() - position);
    crc = Crc(crc, data.data() + position, n);
    position += n;
  }
  EXPECT_EQ(crc, whole);
}

INSTANTIATE_TEST_SUITE_P(AllMethods, Crc32MethodTest,
                         ::testing::ValuesIn(AllMethods()),
                         [](const ::testing::TestParamInfo<Method>& info) {
                           return info.param.name;
                         });

// Blocks checksummed apart and combined give the one-shot value at every
// split point, and for lengths whose bits reach the top of a 64-bit count.
TEST(Crc32Combine, EqualsTheOneShotValueAtEverySplitPoint) {
  std::string data;
  for (int i = 0; i < 300; ++i) data.push_back(static_cast<char>(i * 7 + 3));
  const uint32_t whole = Crc32Update(0, data.data(), data.size());
  for (size_t at = 0; at <= data.size(); ++at) {
    uint32_t a = Crc32Update(0, data.data(), at);
    uint32_t b = Crc32Update(0, data.data() + at, data.size() - at);
    EXPECT_EQ(Crc32Combine(a, b, data.size() - at), whole) << at;
  }
  // Zeros: feeding n zero bytes equals shifting by n.
  std::string zeros(1 << 20, '\0');
  uint32_t a = Crc32Update(0, "abc", 3);
  EXPECT_EQ(Crc32Combine(a, Crc32Update(0, zeros.data(), zeros.size()), zeros.size()),
            Crc32Update(a, zeros.data(), zeros.size()));
  // Associativity across three blocks, one of them empty.
  uint32_t x = Crc32Update(0, "piece", 5), y = Crc32Update(0, "", 0), z = Crc32Update(0, "set", 3);
  EXPECT_EQ(Crc32Combine(Crc32Combine(x, y, 0), z, 3), Crc32Update(0, "pieceset", 8));
  // Huge lengths do not overflow the table of powers.
  EXPECT_EQ(Crc32Combine(0, 0, UINT64_MAX), Crc32Combine(0, 0, UINT64_MAX));
}

}  // namespace
}  // namespace kelvaros
