// MD5 rounds in vector lanes: each lane runs one digest's chain, so the
// round functions, additions and rotations of up to 16 chains take one
// instruction each. The message words come in as one 64-byte row per chain
// and are transposed so that vector j holds word j of every lane.
#include "transforms/md5_lanes.h"

#include <atomic>
#include <cstring>

// Only on 64-bit x86 outside Windows: there the compilers keep 32- and
// 64-byte vectors spilled to the stack aligned; elsewhere the one-chain
// rounds run.
#if defined(__x86_64__) && !defined(_WIN32) && defined(__GNUC__)
#include <immintrin.h>
#define KELVAROS_MD5_LANES 1
#endif

namespace kelvaros {
namespace {

std::atomic<size_t> width_limit{0};  // 0: none

void OneByOne(uint32_t* const* states, const uint8_t* const* data, size_t count, size_t blocks) {
  for (size_t i = 0; i < count; ++i) {
    for (size_t b = 0; b < blocks; ++b) Md5Transform(states[i], data[i] + 64 * b);
  }
}

#ifdef KELVAROS_MD5_LANES

// Per-step additive constants and rotations (RFC 1321 3.4), the order in
// which each round reads the message words.
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a,
    0xa8304613, 0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be,
    0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340,
    0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8,
    0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c,
    0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
    0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92,
    0xffeff47d, 0x85845dd1, 0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1,
    0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
constexpr int kWordOrder[4][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {1, 6, 11, 0, 5, 10, 15, 4, 9, 14, 3, 8, 13, 2, 7, 12},
    {5, 8, 11, 14, 1, 4, 7, 10, 13, 0, 3, 6, 9, 12, 15, 2},
    {0, 7, 14, 5, 12, 3, 10, 1, 8, 15, 6, 13, 4, 11, 2, 9},
};

// The 64 steps over vectors of any width (GCC vector types: the operators
// work lane by lane). a, b, c, d rotate roles each step as in the one-chain
// rounds; x[j] is message word j of every lane.
template <typename V>
__attribute__((always_inline)) inline void Rounds(V state[4], const V x[16]) {
  V v[4] = {state[0], state[1], state[2], state[3]};
#pragma GCC unroll 64
  for (int step = 0; step < 64; ++step) {
    const int round = step / 16;
    // Which of a, b, c, d this step's a is: a, d, c, b in turn.
    const int ai = (4 - step % 4) % 4;
    V& a = v[ai];
    const V b = v[(ai + 1) % 4];
    const V c = v[(ai + 2) % 4];
    const V d = v[(ai + 3) % 4];
    V f;
    if (round == 0) {
      f = d ^ (b & (c ^ d));
    } else if (round == 1) {
      f = c ^ (d & (b ^ c));
    } else if (round == 2) {
      f = b ^ c ^ d;
    } else {
      f = c ^ (b | ~d);
    }
    const int s = kShift[round][step % 4];
    const V sum = a + f + x[kWordOrder[round][step % 16]] + kSine[step];
    a = b + ((sum << s) | (sum >> (32 - s)));
  }
  for (int i = 0; i < 4; ++i) state[i] += v[i];
}

// The shuffles start from an undefined vector that GCC 12 takes for an
// uninitialised read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

typedef uint32_t V16 __attribute__((vector_size(64)));
typedef uint32_t V8 __attribute__((vector_size(32)));

// Sixteen chains: rows[i] = lane i's 16 message words; afterwards x[j]
// holds word j of every lane. Two interleaving steps inside the 128-bit
// quarters, then the quarters moved across.
__attribute__((target("avx512f"))) void Transpose16(const uint8_t* const* data, size_t offset,
                                                   __m512i x[16]) {
  __m512i r[16], a[16], b[16];
  for (int i = 0; i < 16; ++i) r[i] = _mm512_loadu_si512(data[i] + offset);
  for (int k = 0; k < 8; ++k) {
    a[2 * k] = _mm512_unpacklo_epi32(r[2 * k], r[2 * k + 1]);
    a[2 * k + 1] = _mm512_unpackhi_epi32(r[2 * k], r[2 * k + 1]);
  }
  // b[4k + m], quarter q: word 4q + m of rows 4k ... 4k + 3.
  for (int k = 0; k < 4; ++k) {
    b[4 * k] = _mm512_unpacklo_epi64(a[4 * k], a[4 * k + 2]);
    b[4 * k + 1] = _mm512_unpackhi_epi64(a[4 * k], a[4 * k + 2]);
    b[4 * k + 2] = _mm512_unpacklo_epi64(a[4 * k + 1], a[4 * k + 3]);
    b[4 * k + 3] = _mm512_unpackhi_epi64(a[4 * k + 1], a[4 * k + 3]);
  }
  for (int m = 0; m < 4; ++m) {
    const __m512i x0 = _mm512_shuffle_i32x4(b[m], b[4 + m], 0x44);
    const __m512i x1 = _mm512_shuffle_i32x4(b[m], b[4 + m], 0xEE);
    const __m512i y0 = _mm512_shuffle_i32x4(b[8 + m], b[12 + m], 0x44);
    const __m512i y1 = _mm512_shuffle_i32x4(b[8 + m], b[12 + m], 0xEE);
    x[m] = _mm512_shuffle_i32x4(x0, y0, 0x88);
    x[4 + m] = _mm512_shuffle_i32x4(x0, y0, 0xDD);
    x[8 + m] = _mm512_shuffle_i32x4(x1, y1, 0x88);
    x[12 + m] = _mm512_shuffle_i32x4(x1, y1, 0xDD);
  }
}

__attribute__((target("avx512f"))) void Lanes16(uint32_t* const* states,
                                               const uint8_t* const* data, size_t blocks) {
  V16 state[4];
  for (int w = 0; w < 4; ++w) {
    for (int i = 0; i < 16; ++i) state[w][i] = states[i][w];
  }
  for (size_t blk = 0; blk < blocks; ++blk) {
    __m512i words[16];
    Transpose16(data, 64 * blk, words);
    V16 x[16];
    for (int j = 0; j < 16; ++j) x[j] = reinterpret_cast<V16>(words[j]);
    Rounds(state, x);
  }
  for (int w = 0; w < 4; ++w) {
    for (int i = 0; i < 16; ++i) states[i][w] = state[w][i];
  }
}

// Eight chains, each block as two 8-by-8 squares of words.
__attribute__((target("avx2"))) void Transpose8(const uint8_t* const* data, size_t offset,
                                               __m256i x[8]) {
  __m256i r[8], a[8], b[8];
  for (int i = 0; i < 8; ++i) {
    r[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data[i] + offset));
  }
  for (int k = 0; k < 4; ++k) {
    a[2 * k] = _mm256_unpacklo_epi32(r[2 * k], r[2 * k + 1]);
    a[2 * k + 1] = _mm256_unpackhi_epi32(r[2 * k], r[2 * k + 1]);
  }
  // b[4k + m], half h: word 4h + m of rows 4k ... 4k + 3.
  for (int k = 0; k < 2; ++k) {
    b[4 * k] = _mm256_unpacklo_epi64(a[4 * k], a[4 * k + 2]);
    b[4 * k + 1] = _mm256_unpackhi_epi64(a[4 * k], a[4 * k + 2]);
    b[4 * k + 2] = _mm256_unpacklo_epi64(a[4 * k + 1], a[4 * k + 3]);
    b[4 * k + 3] = _mm256_unpackhi_epi64(a[4 * k + 1], a[4 * k + 3]);
  }
  for (int m = 0; m < 4; ++m) {
    x[m] = _mm256_permute2x128_si256(b[m], b[4 + m], 0x20);
    x[4 + m] = _mm256_permute2x128_si256(b[m], b[4 + m], 0x31);
  }
}

__attribute__((target("avx2"))) void Lanes8(uint32_t* const* states, const uint8_t* const* data,
                                           size_t blocks) {
  V8 state[4];
  for (int w = 0; w < 4; ++w) {
    for (int i = 0; i < 8; ++i) state[w][i] = states[i][w];
  }
  for (size_t blk = 0; blk < blocks; ++blk) {
    __m256i low[8], high[8];
    Transpose8(data, 64 * blk, low);
    Transpose8(data, 64 * blk + 32, high);
    V8 x[16];
    for (int j = 0; j < 8; ++j) {
      x[j] = reinterpret_cast<V8>(low[j]);
      x[8 + j] = reinterpret_cast<V8>(high[j]);
    }
    Rounds(state, x);
  }
  for (int w = 0; w < 4; ++w) {
    for (int i = 0; i < 8; ++i) states[i][w] = state[w][i];
  }
}

#pragma GCC diagnostic pop

size_t DetectWidth() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f")) return 16;
  if (__builtin_cpu_supports("avx2")) return 8;
  return 1;
}

#else

size_t DetectWidth() { return 1; }

#endif

size_t BestWidth() {
  static const size_t width = DetectWidth();
  return width;
}

}  // namespace

size_t Md5LaneWidth() {
  const size_t limit = width_limit;
  return limit != 0 && limit < BestWidth() ? limit : BestWidth();
}

void Md5LimitLaneWidth(size_t width) { width_limit = width; }

void Md5BlocksOneByOne(uint32_t* const* states, const uint8_t* const* data, size_t count,
                       size_t blocks) {
  OneByOne(states, data, count, blocks);
}

void Md5BlocksInLanes(uint32_t* const* states, const uint8_t* const* data, size_t count,
                      size_t blocks) {
  const size_t width = Md5LaneWidth();
#ifdef KELVAROS_MD5_LANES
  // A block of lanes costs about what three chains one by one cost here
  // (measured: 16 lanes of 2 chains 0.51 GB/s, of 4 chains 1.19, of 16
  // chains 4.8; one chain alone 0.74), so fewer than four go one by one. A
  // group with lanes left over fills them with a scratch chain over the
  // first lane's data.
  constexpr size_t kFewestInLanes = 4;
  while (width > 1 && count >= kFewestInLanes) {
    const size_t n = count < width ? count : width;
    uint32_t scratch[4] = {};
    uint32_t* group_states[16];
    const uint8_t* group_data[16];
    for (size_t i = 0; i < width; ++i) {
      group_states[i] = i < n ? states[i] : scratch;
      group_data[i] = i < n ? data[i] : data[0];
    }
    if (width == 16) {
      Lanes16(group_states, group_data, blocks);
    } else {
      Lanes8(group_states, group_data, blocks);
    }
    states += n;
    data += n;
    count -= n;
  }
#endif
  (void)width;
  OneByOne(states, data, count, blocks);
}

}  // namespace kelvaros
