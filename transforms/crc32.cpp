// CRC-32 (IEEE 802.3, reflected 0xEDB88320) over memory.
//
// Three methods compute the same register. The portable one is a braided table
// lookup: kBraids independent CRCs run over interleaved machine words, so the
// table loads of one word do not wait for the previous word, and they are
// merged word by word at the end of the buffer. On x86 processors that have
// the carry-less multiply instruction, 64-byte strides are folded with it
// instead (several times faster), and 256-byte strides where the processor
// has VPCLMULQDQ; cpu_features chooses at run time, so one build serves
// every processor.
#include "transforms/crc32.h"

#include <array>
#include <type_traits>

#include "transforms/cpu_features.h"

#if (defined(__GNUC__) || defined(__clang__)) && \
    (defined(__x86_64__) || defined(__i386__))
#define KELVAROS_CRC_CLMUL 1
#include <immintrin.h>
#else
#define KELVAROS_CRC_CLMUL 0
#endif

namespace kelvaros {
namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;  // reflected IEEE polynomial

// Word of the braided loop: 8 bytes where registers are 64 bits wide.
using Word = std::conditional_t<(sizeof(void*) >= 8), uint64_t, uint32_t>;
constexpr size_t kWordBytes = sizeof(Word);
constexpr size_t kBraids = 5;
constexpr size_t kBraidBlock = kBraids * kWordBytes;

// Table layout, 256 entries per block, 2 * kWordBytes blocks:
//  - block k < kWordBytes: byte k of a word followed by kWordBytes-1-k zero
//    bytes (the word-at-a-time tables; block kWordBytes-1 is the classic
//    byte table);
//  - block kWordBytes + k: the same byte followed by a further
//    (kBraids-1) * kWordBytes zero bytes, which carries a lane's CRC over the
//    words of the other lanes.
constexpr size_t kTableWords = 2 * kWordBytes * 256;

// Register value of byte b followed by `zeros` zero bytes, from register 0.
constexpr uint32_t ByteThenZeros(uint32_t b, size_t zeros) {
  uint32_t r = b;
  for (size_t step = 0; step < 8 * (zeros + 1); ++step) {
    r = (r >> 1) ^ (kPolynomial & (0u - (r & 1u)));
  }
  return r;
}

constexpr void FillTables(uint32_t* t) {
  for (uint32_t b = 0; b < 256; ++b) {
    uint32_t r = ByteThenZeros(b, 0);
    // Each further zero byte is one more step of the byte table.
    for (size_t zeros = 0; zeros < kBraids * kWordBytes; ++zeros) {
      if (zeros < kWordBytes) {
        t[(kWordBytes - 1 - zeros) * 256 + b] = r;
      }
      if (zeros >= (kBraids - 1) * kWordBytes) {
        size_t k = kWordBytes - 1 - (zeros - (kBraids - 1) * kWordBytes);
        t[(kWordBytes + k) * 256 + b] = r;
      }
      r = (r >> 8) ^ ByteThenZeros(r & 0xFFu, 0);
    }
  }
}

struct Tables {
  uint32_t words[kTableWords];
};

constexpr Tables MakeTables() {
  Tables tables{};
  FillTables(tables.words);
  return tables;
}

constexpr Tables kTables = MakeTables();

// Little-endian load, written bytewise so that it is right on any machine;
// compilers turn it into one load.
inline Word LoadWord(const uint8_t* p) {
  Word w = 0;
  for (size_t i = kWordBytes; i-- > 0;) {
    w = (w << 8) | p[i];
  }
  return w;
}

// XOR of the table entries of the bytes of w, byte k looked up in block k.
inline uint32_t FoldWord(Word w, const uint32_t* blocks) {
  uint32_t r = 0;
#pragma GCC unroll 8
  for (size_t k = 0; k < kWordBytes; ++k) {
    r ^= blocks[k * 256 + static_cast<uint8_t>(w >> (8 * k))];
  }
  return r;
}

// Register (not inverted) after the bytes p[0..n), starting from reg.
uint32_t ExtendPortable(uint32_t reg, const uint8_t* p, size_t n,
                        const uint32_t* tables) {
  const uint32_t* word_tables = tables;
  const uint32_t* braid_tables = tables + kWordBytes * 256;
  if (n >= 2 * kBraidBlock) {
    // Lane j holds the CRC of its words so far, to be XORed into its next
    // word. All blocks but the last run braided; the last block merges the
    // lanes into one register.
    size_t blocks = n / kBraidBlock;
    Word lane[kBraids] = {};
    lane[0] = reg;
    for (size_t block = 1; block < blocks; ++block) {
#pragma GCC unroll 8
      for (size_t j = 0; j < kBraids; ++j) {
        lane[j] = FoldWord(LoadWord(p + j * kWordBytes) ^ lane[j],
                           braid_tables);
      }
      p += kBraidBlock;
    }
    uint32_t merged = 0;
    for (size_t j = 0; j < kBraids; ++j) {
      merged = FoldWord(LoadWord(p + j * kWordBytes) ^ lane[j] ^ merged,
                        word_tables);
    }
    p += kBraidBlock;
    n -= blocks * kBraidBlock;
    reg = merged;
  }
  while (n >= kWordBytes) {
    reg = FoldWord(LoadWord(p) ^ reg, word_tables);
    p += kWordBytes;
    n -= kWordBytes;
  }
  const uint32_t* byte_table = word_tables + (kWordBytes - 1) * 256;
  while (n-- > 0) {
    reg = byte_table[(reg ^ *p++) & 0xFFu] ^ (reg >> 8);
  }
  return reg;
}

#if KELVAROS_CRC_CLMUL

// x^e modulo the polynomial, in the reflected 32-bit form (bit 31 is x^0).
constexpr uint32_t PowerOfX(uint32_t e) {
  uint32_t r = 0x80000000u;
  for (uint32_t i = 0; i < e; ++i) {
    r = (r >> 1) ^ (kPolynomial & (0u - (r & 1u)));
  }
  return r;
}

// Multiplier for a 64-bit half: carry-less products of bit-reflected values
// come out one bit low, so the constant is x^(e-1) instead of x^e; it goes
// in the upper half of the 64-bit operand.
constexpr long long FoldConstant(uint32_t e) {
  return static_cast<long long>(static_cast<uint64_t>(PowerOfX(e - 1)) << 32);
}

// A 16-byte value X at byte distance d before another is X * x^(8d): its
// first 8 bytes (the low lane) weigh x^(8d+64), its last 8 bytes x^(8d).
#define KELVAROS_FOLD_PAIR(d) \
  _mm_set_epi64x(FoldConstant(8 * (d)), FoldConstant(8 * (d) + 64))

__attribute__((target("pclmul,sse2")))
inline __m128i Fold(__m128i x, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00),
                       _mm_clmulepi64_si128(x, k, 0x11));
}

__attribute__((target("pclmul,sse2")))
inline __m128i Load128(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// 32-bit Windows guarantees only 4-byte stack alignment on entry.
#if defined(__i386__)
__attribute__((force_align_arg_pointer))
#endif
__attribute__((target("pclmul,sse2")))
uint32_t ExtendClmul(uint32_t reg, const uint8_t* p, size_t n,
                     const uint32_t* tables) {
  if (n < 64) return ExtendPortable(reg, p, n, tables);
  const __m128i by64 = KELVAROS_FOLD_PAIR(64);
  const __m128i by16 = KELVAROS_FOLD_PAIR(16);
  // The register enters as an XOR into the first four data bytes.
  __m128i x0 = _mm_xor_si128(Load128(p),
                             _mm_cvtsi32_si128(static_cast<int>(reg)));
  __m128i x1 = Load128(p + 16);
  __m128i x2 = Load128(p + 32);
  __m128i x3 = Load128(p + 48);
  p += 64;
  n -= 64;
  while (n >= 64) {
    x0 = _mm_xor_si128(Fold(x0, by64), Load128(p));
    x1 = _mm_xor_si128(Fold(x1, by64), Load128(p + 16));
    x2 = _mm_xor_si128(Fold(x2, by64), Load128(p + 32));
    x3 = _mm_xor_si128(Fold(x3, by64), Load128(p + 48));
    p += 64;
    n -= 64;
  }
  __m128i x = _mm_xor_si128(Fold(x0, by16), x1);
  x = _mm_xor_si128(Fold(x, by16), x2);
  x = _mm_xor_si128(Fold(x, by16), x3);
  while (n >= 16) {
    x = _mm_xor_si128(Fold(x, by16), Load128(p));
    p += 16;
    n -= 16;
  }
  // The folded 16 bytes stand for everything before them: their CRC from a
  // zero register equals the CRC of all the data folded so far.
  alignas(16) uint8_t folded[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(folded), x);
  reg = ExtendPortable(0, folded, sizeof folded, tables);
  return ExtendPortable(reg, p, n, tables);
}

#if defined(__x86_64__) && !defined(_WIN32)
#define KELVAROS_CRC_WIDE 1
// The same folding four 16-byte lanes at a time (VPCLMULQDQ on 64-byte
// vectors), 256 bytes a stride; the lanes are then folded into one 16-byte
// value and the 16-byte method finishes. 64-bit x86 outside Windows only,
// where 64-byte vectors spilled to the stack stay aligned.
#define KELVAROS_FOLD_PAIR_X4(d)                                              \
  _mm512_set_epi64(FoldConstant(8 * (d)), FoldConstant(8 * (d) + 64),       \
                   FoldConstant(8 * (d)), FoldConstant(8 * (d) + 64),       \
                   FoldConstant(8 * (d)), FoldConstant(8 * (d) + 64),       \
                   FoldConstant(8 * (d)), FoldConstant(8 * (d) + 64))

// The lane extractions start from an undefined vector that GCC 12 takes
// for an uninitialised read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

__attribute__((target("avx512f,vpclmulqdq")))
inline __m512i Fold4(__m512i x, __m512i k, __m512i next) {
  return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(x, k, 0x00),
                                   _mm512_clmulepi64_epi128(x, k, 0x11), next, 0x96);
}

__attribute__((target("avx512f,vpclmulqdq,pclmul,sse2")))
uint32_t ExtendWide(uint32_t reg, const uint8_t* p, size_t n, const uint32_t* tables) {
  if (n < 512) return ExtendClmul(reg, p, n, tables);
  const __m512i by256 = KELVAROS_FOLD_PAIR_X4(256);
  const __m512i by64 = KELVAROS_FOLD_PAIR_X4(64);
  __m512i z0 = _mm512_xor_si512(_mm512_loadu_si512(p),
                                _mm512_castsi128_si512(_mm_cvtsi32_si128(static_cast<int>(reg))));
  __m512i z1 = _mm512_loadu_si512(p + 64);
  __m512i z2 = _mm512_loadu_si512(p + 128);
  __m512i z3 = _mm512_loadu_si512(p + 192);
  p += 256;
  n -= 256;
  while (n >= 256) {
    z0 = Fold4(z0, by256, _mm512_loadu_si512(p));
    z1 = Fold4(z1, by256, _mm512_loadu_si512(p + 64));
    z2 = Fold4(z2, by256, _mm512_loadu_si512(p + 128));
    z3 = Fold4(z3, by256, _mm512_loadu_si512(p + 192));
    p += 256;
    n -= 256;
  }
  __m512i z = Fold4(z0, by64, z1);
  z = Fold4(z, by64, z2);
  z = Fold4(z, by64, z3);
  // The four lanes, 16 bytes apart: each folded over the distance to the
  // last one.
  __m128i x = _mm_xor_si128(Fold(_mm512_extracti32x4_epi32(z, 0), KELVAROS_FOLD_PAIR(48)),
                            Fold(_mm512_extracti32x4_epi32(z, 1), KELVAROS_FOLD_PAIR(32)));
  x = _mm_xor_si128(x, Fold(_mm512_extracti32x4_epi32(z, 2), KELVAROS_FOLD_PAIR(16)));
  x = _mm_xor_si128(x, _mm512_extracti32x4_epi32(z, 3));
  while (n >= 16) {
    x = _mm_xor_si128(Fold(x, KELVAROS_FOLD_PAIR(16)), Load128(p));
    p += 16;
    n -= 16;
  }
  alignas(16) uint8_t folded[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(folded), x);
  reg = ExtendPortable(0, folded, sizeof folded, tables);
  return ExtendPortable(reg, p, n, tables);
}
#pragma GCC diagnostic pop
#undef KELVAROS_FOLD_PAIR_X4
#endif

#undef KELVAROS_FOLD_PAIR

uint32_t UpdateClmul(uint32_t crc, const void* data, size_t length) {
  return ~ExtendClmul(~crc, static_cast<const uint8_t*>(data), length, kTables.words);
}

#ifdef KELVAROS_CRC_WIDE
uint32_t UpdateWide(uint32_t crc, const void* data, size_t length) {
  return ~ExtendWide(~crc, static_cast<const uint8_t*>(data), length, kTables.words);
}
#endif

#endif  // KELVAROS_CRC_CLMUL

using cpu_features::kAvx512f;
using cpu_features::kPclmul;
using cpu_features::kSse2;
using cpu_features::kVpclmulqdq;

const crc32_methods::Method kMethods[] = {
    {"portable", 0, crc32_methods::UpdatePortable},
#if KELVAROS_CRC_CLMUL
    {"pclmul", kPclmul | kSse2, UpdateClmul},
#else
    {"pclmul", kPclmul | kSse2, nullptr},
#endif
#ifdef KELVAROS_CRC_WIDE
    {"vpclmulqdq", kPclmul | kSse2 | kAvx512f | kVpclmulqdq, UpdateWide},
#else
    {"vpclmulqdq", kPclmul | kSse2 | kAvx512f | kVpclmulqdq, nullptr},
#endif
};
constexpr size_t kMethodCount = sizeof kMethods / sizeof kMethods[0];

}  // namespace

namespace crc32_methods {

uint32_t UpdatePortable(uint32_t crc, const void* data, size_t length) {
  return ~ExtendPortable(~crc, static_cast<const uint8_t*>(data), length,
                         kTables.words);
}

const Method* Methods(size_t* count) {
  *count = kMethodCount;
  return kMethods;
}

bool Wide() {
  return &cpu_features::Choose(kMethods, kMethodCount) == &kMethods[kMethodCount - 1];
}

}  // namespace crc32_methods

uint32_t Crc32Update(uint32_t crc, const void* data, size_t length) {
  return cpu_features::Choose(kMethods, kMethodCount).function(crc, data, length);
}

namespace {

// Polynomials over GF(2) modulo the CRC-32 polynomial, in the reflected bit
// order of the checksum (bit 31 is x^0).
constexpr uint32_t kReflectedPolynomial = 0xEDB88320u;

uint32_t MultiplyModP(uint32_t a, uint32_t b) {
  uint32_t product = 0;
  for (uint32_t bit = 1u << 31; bit != 0; bit >>= 1) {
    if (a & bit) product ^= b;
    b = (b & 1) ? (b >> 1) ^ kReflectedPolynomial : b >> 1;
  }
  return product;
}

// x^(8 * bytes) modulo the polynomial, by squaring: powers[k] is x^(2^k),
// and x^(8n) the product of x^(2^(k+3)) over the set bits k of n.
uint32_t ShiftByBytes(uint64_t bytes) {
  static const auto powers = [] {
    std::array<uint32_t, 64 + 3> p{};
    p[0] = 1u << 30;  // x^1
    for (size_t k = 1; k < p.size(); ++k) p[k] = MultiplyModP(p[k - 1], p[k - 1]);
    return p;
  }();
  uint32_t result = 1u << 31;  // x^0
  for (unsigned k = 0; bytes != 0; ++k, bytes >>= 1) {
    if (bytes & 1) result = MultiplyModP(powers[k + 3], result);
  }
  return result;
}

}  // namespace

uint32_t Crc32Combine(uint32_t crc_a, uint32_t crc_b, uint64_t length_b) {
  return MultiplyModP(ShiftByBytes(length_b), crc_a) ^ crc_b;
}

}  // namespace kelvaros
