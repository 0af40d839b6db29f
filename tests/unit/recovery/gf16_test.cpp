// GF(2^16) arithmetic and the block multiply-add: every method against the
// word-by-word definition, on the same inputs.
#include "recovery/gf16.h"

#include "transforms/cpu_features.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace kelvaros::recovery {
namespace {

// Multiplication by shifts and the polynomial 0x1100B, independent of the
// tables behind GfMultiply.
uint16_t SlowMultiply(uint16_t a, uint16_t b) {
  uint32_t product = 0;
  uint32_t x = a;
  for (int bit = 0; bit < 16; ++bit) {
    if (b & (1u << bit)) product ^= x;
    x <<= 1;
    if (x & 0x10000) x ^= 0x1100B;
  }
  return static_cast<uint16_t>(product);
}

TEST(Gf16, MultiplyMatchesShiftAndReduce) {
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) {
    uint16_t a = static_cast<uint16_t>(random());
    uint16_t b = static_cast<uint16_t>(random());
    ASSERT_EQ(GfMultiply(a, b), SlowMultiply(a, b)) << a << " * " << b;
  }
  EXPECT_EQ(GfMultiply(0x8000, 2), 0x100B);  // x^16 reduced
}

TEST(Gf16, DivideUndoesMultiplyAndPowerRepeatsIt) {
  for (uint32_t a = 1; a < 65536; a += 97) {
    for (uint16_t b : {1, 2, 3, 0x100B, 0xFFFF}) {
      ASSERT_EQ(GfDivide(GfMultiply(static_cast<uint16_t>(a), b), b), a);
    }
  }
  uint16_t x = 1;
  for (uint32_t e = 0; e < 40; ++e) {
    ASSERT_EQ(GfPower(17132, e), x) << e;
    x = GfMultiply(x, 17132);
  }
  EXPECT_EQ(GfPower(2, 65535), 1);
}

// The first constants as the format's description lists them.
TEST(Gf16, InputSliceConstantsStartAsPublished) {
  const uint16_t published[] = {2, 4, 16, 128, 256, 2048, 8192, 16384, 4107, 32856, 17132};
  for (uint32_t i = 0; i < sizeof published / sizeof published[0]; ++i) {
    EXPECT_EQ(InputSliceConstant(i), published[i]) << i;
  }
  // Every constant has full order: no power below 65535 gives 1, which
  // holds exactly when its exponent is prime to 3, 5, 17 and 257; the
  // constants are distinct.
  std::vector<bool> seen(65536, false);
  for (uint32_t i = 0; i < kMaxInputSlices; ++i) {
    uint16_t c = InputSliceConstant(i);
    ASSERT_FALSE(seen[c]) << i;
    seen[c] = true;
    for (uint32_t divisor : {3u, 5u, 17u, 257u}) {
      ASSERT_NE(GfPower(c, 65535 / divisor), 1) << i;
    }
  }
}

TEST(Gf16, EveryMethodGivesTheDefinitionsBytes) {
  size_t count = 0;
  const gf16_methods::Method* methods = gf16_methods::Methods(&count);
  ASSERT_GE(count, 1u);
  std::mt19937 random(11);
  // Lengths around the vector widths, with tails of every even size.
  const size_t lengths[] = {0,   2,   14,  30,  32,  34,  62,  64,   66,
                            94,  96,  126, 128, 130, 190, 192, 254, 256,
                            258, 318, 4096, 65538};
  const uint16_t factors[] = {0, 1, 2, 0x100B, 0x8000, 0xFFFF, 12345, 0x00FF, 0xFF00, 0x5A3C};
  for (size_t length : lengths) {
    std::vector<uint8_t> src(length + 1), start(length + 1);
    for (auto& b : src) b = static_cast<uint8_t>(random());
    for (auto& b : start) b = static_cast<uint8_t>(random());
    for (uint16_t factor : factors) {
      std::vector<uint8_t> expected = start;
      for (size_t i = 0; i + 1 < length; i += 2) {
        uint16_t w = static_cast<uint16_t>(src[i] | (src[i + 1] << 8));
        uint16_t p = SlowMultiply(w, factor);
        expected[i] ^= static_cast<uint8_t>(p);
        expected[i + 1] ^= static_cast<uint8_t>(p >> 8);
      }
      for (size_t m = 0; m < count; ++m) {
        if (!cpu_features::Runnable(methods[m])) continue;
        // Unaligned on purpose: buffers start one byte in.
        std::vector<uint8_t> dst_buffer(length + 2), src_buffer(length + 2);
        std::copy(start.begin(), start.begin() + length, dst_buffer.begin() + 1);
        std::copy(src.begin(), src.begin() + length, src_buffer.begin() + 1);
        methods[m].function(dst_buffer.data() + 1, src_buffer.data() + 1, length, factor);
        ASSERT_TRUE(std::equal(expected.begin(), expected.begin() + length, dst_buffer.begin() + 1))
            << methods[m].name << " length " << length << " factor " << factor;
        ASSERT_EQ(dst_buffer[0], 0) << methods[m].name << " wrote before the block";
        ASSERT_EQ(dst_buffer[length + 1], 0) << methods[m].name << " wrote past the block";
      }
      std::vector<uint8_t> dst(start.begin(), start.begin() + length);
      MulAdd(dst.data(), src.data(), length, factor);
      ASSERT_TRUE(std::equal(dst.begin(), dst.end(), expected.begin())) << "MulAdd";
    }
  }
}

}  // namespace
}  // namespace kelvaros::recovery
