// MD5 rounds in vector lanes: each lane runs one digest's chain, so the
// round functions, additions and rotations of up to 16 chains take one
// instruction each. The message words come in as one 64-byte row per chain
// and are transposed so that vector j holds word j of every lane.
#include "transforms/md5_lanes.h"

#include <cstring>

#include "transforms/cpu_features.h"

// Only on 64-bit x86 outside Windows: there the compilers keep 32- and
// 64-byte vectors spilled to the stack aligned; elsewhere the one-chain
// rounds run.
#if defined(__x86_64__) && !defined(_WIN32) && defined(__GNUC__)
#include <immintrin.h>
#define KELVAROS_MD5_LANES 1
#endif

namespace kelvaros {
namespace {

void OneByOne(uint32_t* const* states, const uint8_t* const* data, size_t count, size_t blocks) {
  for (size_t i = 0; i < count; ++i) {
    for (size_t b = 0; b < blocks; ++b) Md5Transform(states[i], data[i] + 64 * b);
  }
}

#ifdef KELVAROS_MD5_LANES

// Per-step rotations (RFC 1321 3.4) and the order in which each round
// reads the message words; the additive constants are kMd5Sine.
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
    const V sum = a + f + x[kWordOrder[round][step % 16]] + kMd5Sine[step];
    a = b + ((sum << s) | (sum >> (32 - s)));
  }
  for (int i = 0; i < 4; ++i) state[i] += v[i];
}

// The shuffles start from an undefined vector that GCC 12 takes for an
// uninitialised read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// The chains' states in and out of lanes: vector w holds word w of each.
template <typename V, int kWidth>
__attribute__((always_inline)) inline void LoadStates(uint32_t* const* states, V state[4]) {
  for (int w = 0; w < 4; ++w) {
    for (int i = 0; i < kWidth; ++i) state[w][i] = states[i][w];
  }
}

template <typename V, int kWidth>
__attribute__((always_inline)) inline void StoreStates(const V state[4], uint32_t* const* states) {
  for (int w = 0; w < 4; ++w) {
    for (int i = 0; i < kWidth; ++i) states[i][w] = state[w][i];
  }
}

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
  LoadStates<V16, 16>(states, state);
  for (size_t blk = 0; blk < blocks; ++blk) {
    __m512i words[16];
    Transpose16(data, 64 * blk, words);
    V16 x[16];
    for (int j = 0; j < 16; ++j) x[j] = reinterpret_cast<V16>(words[j]);
    Rounds(state, x);
  }
  StoreStates<V16, 16>(state, states);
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
  LoadStates<V8, 8>(states, state);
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
  StoreStates<V8, 8>(state, states);
}

#pragma GCC diagnostic pop

#endif

// One chain: what a method does for one lane group when there are no lanes.
void OneChain(uint32_t* const* states, const uint8_t* const* data, size_t blocks) {
  OneByOne(states, data, 1, blocks);
}

struct LaneMethod {
  const char* name;
  uint32_t needs;  // cpu_features bits
  size_t width;    // chains per call
  void (*function)(uint32_t* const* states, const uint8_t* const* data, size_t blocks);
};

const LaneMethod kLaneMethods[] = {
    {"one chain", 0, 1, OneChain},
#ifdef KELVAROS_MD5_LANES
    {"avx2", cpu_features::kAvx2, 8, Lanes8},
    {"avx512", cpu_features::kAvx512f, 16, Lanes16},
#endif
};

const LaneMethod& Chosen() {
  return cpu_features::Choose(kLaneMethods, sizeof kLaneMethods / sizeof kLaneMethods[0]);
}

}  // namespace

size_t Md5LaneWidth() { return Chosen().width; }

void Md5BlocksOneByOne(uint32_t* const* states, const uint8_t* const* data, size_t count,
                       size_t blocks) {
  OneByOne(states, data, count, blocks);
}

void Md5BlocksInLanes(uint32_t* const* states, const uint8_t* const* data, size_t count,
                      size_t blocks) {
  const LaneMethod& method = Chosen();
  const size_t width = method.width;
  // A block of lanes costs about what three chains one by one cost
  // (bench/NOTES.md), so fewer than four go one by one. A group with lanes
  // left over fills them with a scratch chain over the first lane's data.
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
    method.function(group_states, group_data, blocks);
    states += n;
    data += n;
    count -= n;
  }
  OneByOne(states, data, count, blocks);
}

}  // namespace kelvaros
