// GF(2^16) by log and antilog tables; the block multiply-add by split 4-bit
// tables: the product of a word is the sum of the products of its four
// nibbles, so sixteen-entry tables per nibble position (low and high result
// bytes apart) fit byte shuffles (SSSE3 pshufb, AVX2 and AVX-512 vpshufb);
// or, where the processor has GFNI, by bit-matrix transforms of bytes.
#include "recovery/gf16.h"

#include <cstring>

#include "transforms/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KELVAROS_GF16_X86 1
#endif

namespace kelvaros::recovery {
namespace {

constexpr uint32_t kPolynomial = 0x1100B;
constexpr uint32_t kOrder = 65535;

struct Tables {
  uint16_t log[65536];
  uint16_t exp[2 * 65536];
  Tables() {
    uint32_t x = 1;
    for (uint32_t i = 0; i < kOrder; ++i) {
      exp[i] = static_cast<uint16_t>(x);
      log[x] = static_cast<uint16_t>(i);
      x <<= 1;
      if (x & 0x10000) x ^= kPolynomial;
    }
    for (uint32_t i = kOrder; i < 2 * 65536; ++i) exp[i] = exp[i - kOrder];
    log[0] = 0;
  }
};

const Tables& T() {
  static const Tables tables;
  return tables;
}

// factor * 2^j for j = 0 .. 15: multiplying by factor is linear over GF(2),
// so these sixteen products make every other one. Doubling is a shift and,
// past the top bit, the polynomial: no table lookups, which cost more than
// the rest of a block's set-up.
struct Columns {
  uint16_t of_bit[16];
  explicit Columns(uint16_t factor) {
    uint32_t column = factor;
    for (int j = 0; j < 16; ++j) {
      of_bit[j] = static_cast<uint16_t>(column);
      column <<= 1;
      if (column & 0x10000) column ^= kPolynomial;
    }
  }
};

// The nibble tables of one factor: for nibble position p (0 = lowest) and
// value v, the low and the high byte of factor * (v << 4p).
struct NibbleTables {
  alignas(32) uint8_t low[4][16];
  alignas(32) uint8_t high[4][16];
  explicit NibbleTables(uint16_t factor) {
    const Columns columns(factor);
    for (int p = 0; p < 4; ++p) {
      for (int v = 0; v < 16; ++v) {
        uint16_t product = 0;
        for (int b = 0; b < 4; ++b) {
          if ((v >> b) & 1) product ^= columns.of_bit[4 * p + b];
        }
        low[p][v] = static_cast<uint8_t>(product & 0xff);
        high[p][v] = static_cast<uint8_t>(product >> 8);
      }
    }
  }
};

// Tail words after the vector loop, and the whole block in the portable path.
void MulAddWords(uint8_t* dst, const uint8_t* src, size_t length, uint16_t factor) {
  if (factor == 0) return;
  const Tables& t = T();
  const uint32_t log_factor = t.log[factor];
  for (size_t i = 0; i + 1 < length; i += 2) {
    uint16_t word = static_cast<uint16_t>(src[i] | (src[i + 1] << 8));
    if (word == 0) continue;
    uint16_t product = t.exp[t.log[word] + log_factor];
    dst[i] ^= static_cast<uint8_t>(product & 0xff);
    dst[i + 1] ^= static_cast<uint8_t>(product >> 8);
  }
}

#ifdef KELVAROS_GF16_X86
__attribute__((target("ssse3"))) void MulAddSsse3(uint8_t* dst, const uint8_t* src,
                                                 size_t length, uint16_t factor) {
  if (factor == 0) return;
  const NibbleTables tables(factor);
  __m128i low[4], high[4];
  for (int p = 0; p < 4; ++p) {
    low[p] = _mm_load_si128(reinterpret_cast<const __m128i*>(tables.low[p]));
    high[p] = _mm_load_si128(reinterpret_cast<const __m128i*>(tables.high[p]));
  }
  const __m128i byte_mask = _mm_set1_epi16(0x00ff);
  const __m128i nibble_mask = _mm_set1_epi8(0x0f);
  size_t i = 0;
  for (; i + 32 <= length; i += 32) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 16));
    // Low bytes of the sixteen words in one register, high bytes in another.
    __m128i lo = _mm_packus_epi16(_mm_and_si128(a, byte_mask), _mm_and_si128(b, byte_mask));
    __m128i hi = _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
    __m128i n0 = _mm_and_si128(lo, nibble_mask);
    __m128i n1 = _mm_and_si128(_mm_srli_epi16(lo, 4), nibble_mask);
    __m128i n2 = _mm_and_si128(hi, nibble_mask);
    __m128i n3 = _mm_and_si128(_mm_srli_epi16(hi, 4), nibble_mask);
    __m128i rl = _mm_xor_si128(
        _mm_xor_si128(_mm_shuffle_epi8(low[0], n0), _mm_shuffle_epi8(low[1], n1)),
        _mm_xor_si128(_mm_shuffle_epi8(low[2], n2), _mm_shuffle_epi8(low[3], n3)));
    __m128i rh = _mm_xor_si128(
        _mm_xor_si128(_mm_shuffle_epi8(high[0], n0), _mm_shuffle_epi8(high[1], n1)),
        _mm_xor_si128(_mm_shuffle_epi8(high[2], n2), _mm_shuffle_epi8(high[3], n3)));
    __m128i* out = reinterpret_cast<__m128i*>(dst + i);
    _mm_storeu_si128(out, _mm_xor_si128(_mm_loadu_si128(out), _mm_unpacklo_epi8(rl, rh)));
    _mm_storeu_si128(out + 1,
                     _mm_xor_si128(_mm_loadu_si128(out + 1), _mm_unpackhi_epi8(rl, rh)));
  }
  if (i < length) MulAddWords(dst + i, src + i, length - i, factor);
}

// As the SSSE3 method on 32 words at a time. Packing and unpacking work
// within 128-bit lanes; the unpack undoes the pack's lane order exactly.
__attribute__((target("avx2"))) void MulAddAvx2(uint8_t* dst, const uint8_t* src,
                                               size_t length, uint16_t factor) {
  if (factor == 0) return;
  const NibbleTables tables(factor);
  __m256i low[4], high[4];
  for (int p = 0; p < 4; ++p) {
    low[p] = _mm256_broadcastsi128_si256(
        _mm_load_si128(reinterpret_cast<const __m128i*>(tables.low[p])));
    high[p] = _mm256_broadcastsi128_si256(
        _mm_load_si128(reinterpret_cast<const __m128i*>(tables.high[p])));
  }
  const __m256i byte_mask = _mm256_set1_epi16(0x00ff);
  const __m256i nibble_mask = _mm256_set1_epi8(0x0f);
  size_t i = 0;
  for (; i + 64 <= length; i += 64) {
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 32));
    __m256i lo = _mm256_packus_epi16(_mm256_and_si256(a, byte_mask),
                                     _mm256_and_si256(b, byte_mask));
    __m256i hi = _mm256_packus_epi16(_mm256_srli_epi16(a, 8), _mm256_srli_epi16(b, 8));
    __m256i n0 = _mm256_and_si256(lo, nibble_mask);
    __m256i n1 = _mm256_and_si256(_mm256_srli_epi16(lo, 4), nibble_mask);
    __m256i n2 = _mm256_and_si256(hi, nibble_mask);
    __m256i n3 = _mm256_and_si256(_mm256_srli_epi16(hi, 4), nibble_mask);
    __m256i rl = _mm256_xor_si256(
        _mm256_xor_si256(_mm256_shuffle_epi8(low[0], n0), _mm256_shuffle_epi8(low[1], n1)),
        _mm256_xor_si256(_mm256_shuffle_epi8(low[2], n2), _mm256_shuffle_epi8(low[3], n3)));
    __m256i rh = _mm256_xor_si256(
        _mm256_xor_si256(_mm256_shuffle_epi8(high[0], n0), _mm256_shuffle_epi8(high[1], n1)),
        _mm256_xor_si256(_mm256_shuffle_epi8(high[2], n2), _mm256_shuffle_epi8(high[3], n3)));
    __m256i* out = reinterpret_cast<__m256i*>(dst + i);
    _mm256_storeu_si256(out, _mm256_xor_si256(_mm256_loadu_si256(out),
                                              _mm256_unpacklo_epi8(rl, rh)));
    _mm256_storeu_si256(out + 1, _mm256_xor_si256(_mm256_loadu_si256(out + 1),
                                                  _mm256_unpackhi_epi8(rl, rh)));
  }
  if (i < length) MulAddSsse3(dst + i, src + i, length - i, factor);
}

#if defined(__x86_64__) && !defined(_WIN32)
#define KELVAROS_GF16_AVX512 1
// As the AVX2 method on 64 words at a time (64-bit x86 outside Windows
// only, where 64-byte vectors spilled to the stack stay aligned). The
// broadcasts start from an undefined vector that GCC 12 takes for an
// uninitialised read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
__attribute__((target("avx512bw"))) void MulAddAvx512(uint8_t* dst, const uint8_t* src,
                                                     size_t length, uint16_t factor) {
  if (factor == 0) return;
  const NibbleTables tables(factor);
  __m512i low[4], high[4];
  for (int p = 0; p < 4; ++p) {
    low[p] = _mm512_broadcast_i32x4(_mm_load_si128(reinterpret_cast<const __m128i*>(tables.low[p])));
    high[p] =
        _mm512_broadcast_i32x4(_mm_load_si128(reinterpret_cast<const __m128i*>(tables.high[p])));
  }
  const __m512i byte_mask = _mm512_set1_epi16(0x00ff);
  const __m512i nibble_mask = _mm512_set1_epi8(0x0f);
  size_t i = 0;
  for (; i + 128 <= length; i += 128) {
    __m512i a = _mm512_loadu_si512(src + i);
    __m512i b = _mm512_loadu_si512(src + i + 64);
    __m512i lo = _mm512_packus_epi16(_mm512_and_si512(a, byte_mask),
                                     _mm512_and_si512(b, byte_mask));
    __m512i hi = _mm512_packus_epi16(_mm512_srli_epi16(a, 8), _mm512_srli_epi16(b, 8));
    __m512i n0 = _mm512_and_si512(lo, nibble_mask);
    __m512i n1 = _mm512_and_si512(_mm512_srli_epi16(lo, 4), nibble_mask);
    __m512i n2 = _mm512_and_si512(hi, nibble_mask);
    __m512i n3 = _mm512_and_si512(_mm512_srli_epi16(hi, 4), nibble_mask);
    __m512i rl = _mm512_xor_si512(
        _mm512_xor_si512(_mm512_shuffle_epi8(low[0], n0), _mm512_shuffle_epi8(low[1], n1)),
        _mm512_xor_si512(_mm512_shuffle_epi8(low[2], n2), _mm512_shuffle_epi8(low[3], n3)));
    __m512i rh = _mm512_xor_si512(
        _mm512_xor_si512(_mm512_shuffle_epi8(high[0], n0), _mm512_shuffle_epi8(high[1], n1)),
        _mm512_xor_si512(_mm512_shuffle_epi8(high[2], n2), _mm512_shuffle_epi8(high[3], n3)));
    uint8_t* out = dst + i;
    _mm512_storeu_si512(out, _mm512_xor_si512(_mm512_loadu_si512(out),
                                              _mm512_unpacklo_epi8(rl, rh)));
    _mm512_storeu_si512(out + 64, _mm512_xor_si512(_mm512_loadu_si512(out + 64),
                                                   _mm512_unpackhi_epi8(rl, rh)));
  }
  if (i < length) MulAddAvx2(dst + i, src + i, length - i, factor);
}
#pragma GCC diagnostic pop

// Multiplying by a factor is linear over GF(2): a 16 x 16 bit matrix whose
// column j is factor * 2^j. Cut into four 8 x 8 blocks (low or high result
// byte from low or high source byte), each block is one GFNI affine
// transform of bytes. In a vector of little-endian words the even bytes
// are low bytes and the odd bytes high ones, so one transform of the
// words (masked to the odd bytes for the second block) gives each result
// byte its part from its own source byte, and one of the words with their
// bytes swapped the part from the other byte.
struct AffineBlocks {
  uint64_t low_from_low = 0, high_from_high = 0, low_from_high = 0, high_from_low = 0;
  explicit AffineBlocks(uint16_t factor) {
    // The transform makes result bit i from the source bits selected by
    // byte 7 - i of its 64-bit matrix.
    const Columns columns(factor);
    for (int j = 0; j < 16; ++j) {
      const uint32_t column = columns.of_bit[j];
      uint64_t& to_low_byte = j < 8 ? low_from_low : low_from_high;
      uint64_t& to_high_byte = j < 8 ? high_from_low : high_from_high;
      const int bit = j & 7;
      for (int i = 0; i < 8; ++i) {
        to_low_byte |= static_cast<uint64_t>((column >> i) & 1) << (8 * (7 - i) + bit);
        to_high_byte |= static_cast<uint64_t>((column >> (8 + i)) & 1) << (8 * (7 - i) + bit);
      }
    }
  }
};

__attribute__((target("avx512bw,gfni"))) void MulAddGfni(uint8_t* dst, const uint8_t* src,
                                                        size_t length, uint16_t factor) {
  if (factor == 0) return;
  const AffineBlocks blocks(factor);
  const __m512i own_even = _mm512_set1_epi64(static_cast<long long>(blocks.low_from_low));
  const __m512i own_odd = _mm512_set1_epi64(static_cast<long long>(blocks.high_from_high));
  const __m512i other_even = _mm512_set1_epi64(static_cast<long long>(blocks.low_from_high));
  const __m512i other_odd = _mm512_set1_epi64(static_cast<long long>(blocks.high_from_low));
  const __mmask64 odd = 0xAAAAAAAAAAAAAAAAull;
  const __m512i swap = _mm512_set4_epi32(0x0e0f0c0d, 0x0a0b0809, 0x06070405, 0x02030001);
  size_t i = 0;
  for (; i + 64 <= length; i += 64) {
    const __m512i words = _mm512_loadu_si512(src + i);
    const __m512i swapped = _mm512_shuffle_epi8(words, swap);
    __m512i own = _mm512_gf2p8affine_epi64_epi8(words, own_even, 0);
    own = _mm512_mask_gf2p8affine_epi64_epi8(own, odd, words, own_odd, 0);
    __m512i other = _mm512_gf2p8affine_epi64_epi8(swapped, other_even, 0);
    other = _mm512_mask_gf2p8affine_epi64_epi8(other, odd, swapped, other_odd, 0);
    uint8_t* out = dst + i;
    _mm512_storeu_si512(out, _mm512_ternarylogic_epi64(_mm512_loadu_si512(out), own, other, 0x96));
  }
  if (i < length) MulAddAvx2(dst + i, src + i, length - i, factor);
}
#endif
#endif

using cpu_features::kAvx2;
using cpu_features::kAvx512bw;
using cpu_features::kAvx512f;
using cpu_features::kGfni;
using cpu_features::kSsse3;

// Slowest first; each wider method finishes its tail with the one before.
const gf16_methods::Method kMethods[] = {
    {"portable", 0, gf16_methods::MulAddPortable},
#ifdef KELVAROS_GF16_X86
    {"ssse3", kSsse3, MulAddSsse3},
    {"avx2", kSsse3 | kAvx2, MulAddAvx2},
#endif
#ifdef KELVAROS_GF16_AVX512
    {"avx512", kSsse3 | kAvx2 | kAvx512f | kAvx512bw, MulAddAvx512},
    {"gfni", kSsse3 | kAvx2 | kAvx512f | kAvx512bw | kGfni, MulAddGfni},
#endif
};
constexpr size_t kMethodCount = sizeof kMethods / sizeof kMethods[0];

}  // namespace

uint16_t GfMultiply(uint16_t a, uint16_t b) {
  if (a == 0 || b == 0) return 0;
  const Tables& t = T();
  return t.exp[t.log[a] + t.log[b]];
}

uint16_t GfDivide(uint16_t a, uint16_t b) {
  if (a == 0) return 0;
  const Tables& t = T();
  return t.exp[t.log[a] + kOrder - t.log[b]];
}

uint16_t GfPower(uint16_t base, uint32_t exponent) {
  if (exponent == 0) return 1;
  if (base == 0) return 0;
  const Tables& t = T();
  uint64_t e = (static_cast<uint64_t>(t.log[base]) * exponent) % kOrder;
  return t.exp[e];
}

uint16_t InputSliceConstant(uint32_t index) {
  // The table of exponents is built once; 32768 entries.
  static const auto exponents = [] {
    static uint16_t table[kMaxInputSlices];
    uint32_t n = 0;
    for (uint32_t i = 0; i < kMaxInputSlices; ++i) {
      do {
        ++n;
      } while (n % 3 == 0 || n % 5 == 0 || n % 17 == 0 || n % 257 == 0);
      table[i] = static_cast<uint16_t>(n);
    }
    return table;
  }();
  return T().exp[exponents[index % kMaxInputSlices]];
}

void MulAdd(uint8_t* dst, const uint8_t* src, size_t length, uint16_t factor) {
  cpu_features::Choose(kMethods, kMethodCount).function(dst, src, length, factor);
}

namespace gf16_methods {

const Method* Methods(size_t* count) {
  *count = kMethodCount;
  return kMethods;
}

void MulAddPortable(uint8_t* dst, const uint8_t* src, size_t length, uint16_t factor) {
  MulAddWords(dst, src, length, factor);
}

}  // namespace gf16_methods
}  // namespace kelvaros::recovery
