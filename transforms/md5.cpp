// MD5 (RFC 1321): the digest that turns a password into the Blowfish key
// and the checksums of recovery files.
#include "transforms/md5.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "transforms/bytes.h"
#include "transforms/md5_lanes.h"

namespace kelvaros {

// Per-step additive constants: floor(|sin(i + 1)| * 2^32), RFC 1321 3.4.
const uint32_t kMd5Sine[64] = {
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

namespace {


inline uint32_t RotateLeft(uint32_t x, int n) {
  return (x << n) | (x >> (32 - n));
}

void Wipe(void* data, size_t n) {
  volatile uint8_t* p = static_cast<volatile uint8_t*>(data);
  while (n-- > 0) *p++ = 0;
}

// One step: a = b + ((a + f(b, c, d) + x + t) <<< s). Each round's f is
// written so that the fewest operations wait for b, the value the previous
// step has just made: the parts of c and d are ready earlier.
template <int Round>
inline void Step(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t) {
  a += x + t;
  if constexpr (Round == 0) {
    a += d ^ (b & (c ^ d));
  } else if constexpr (Round == 1) {
    // (b & d) | (c & ~d): the two terms share no bit, so their sum is the
    // same, and c & ~d needs no b.
    a += c & ~d;
    a += b & d;
  } else if constexpr (Round == 2) {
    a += b ^ (c ^ d);
  } else {
    a += c ^ (b | ~d);
  }
  a = b + RotateLeft(a, s);
}

inline uint32_t Word(const uint8_t* block, int i) { return GetU32(block + 4 * i); }

}  // namespace

// One 64-byte block, the 64 steps written out: the message words are read
// straight from the block, so no copy of them is left to wipe.
void Md5Transform(uint32_t state[4], const uint8_t block[64]) {
  uint32_t a = state[0];
  uint32_t b = state[1];
  uint32_t c = state[2];
  uint32_t d = state[3];
  Step<0>(a, b, c, d, Word(block, 0), 7, kMd5Sine[0]);
  Step<0>(d, a, b, c, Word(block, 1), 12, kMd5Sine[1]);
  Step<0>(c, d, a, b, Word(block, 2), 17, kMd5Sine[2]);
  Step<0>(b, c, d, a, Word(block, 3), 22, kMd5Sine[3]);
  Step<0>(a, b, c, d, Word(block, 4), 7, kMd5Sine[4]);
  Step<0>(d, a, b, c, Word(block, 5), 12, kMd5Sine[5]);
  Step<0>(c, d, a, b, Word(block, 6), 17, kMd5Sine[6]);
  Step<0>(b, c, d, a, Word(block, 7), 22, kMd5Sine[7]);
  Step<0>(a, b, c, d, Word(block, 8), 7, kMd5Sine[8]);
  Step<0>(d, a, b, c, Word(block, 9), 12, kMd5Sine[9]);
  Step<0>(c, d, a, b, Word(block, 10), 17, kMd5Sine[10]);
  Step<0>(b, c, d, a, Word(block, 11), 22, kMd5Sine[11]);
  Step<0>(a, b, c, d, Word(block, 12), 7, kMd5Sine[12]);
  Step<0>(d, a, b, c, Word(block, 13), 12, kMd5Sine[13]);
  Step<0>(c, d, a, b, Word(block, 14), 17, kMd5Sine[14]);
  Step<0>(b, c, d, a, Word(block, 15), 22, kMd5Sine[15]);
  Step<1>(a, b, c, d, Word(block, 1), 5, kMd5Sine[16]);
  Step<1>(d, a, b, c, Word(block, 6), 9, kMd5Sine[17]);
  Step<1>(c, d, a, b, Word(block, 11), 14, kMd5Sine[18]);
  Step<1>(b, c, d, a, Word(block, 0), 20, kMd5Sine[19]);
  Step<1>(a, b, c, d, Word(block, 5), 5, kMd5Sine[20]);
  Step<1>(d, a, b, c, Word(block, 10), 9, kMd5Sine[21]);
  Step<1>(c, d, a, b, Word(block, 15), 14, kMd5Sine[22]);
  Step<1>(b, c, d, a, Word(block, 4), 20, kMd5Sine[23]);
  Step<1>(a, b, c, d, Word(block, 9), 5, kMd5Sine[24]);
  Step<1>(d, a, b, c, Word(block, 14), 9, kMd5Sine[25]);
  Step<1>(c, d, a, b, Word(block, 3), 14, kMd5Sine[26]);
  Step<1>(b, c, d, a, Word(block, 8), 20, kMd5Sine[27]);
  Step<1>(a, b, c, d, Word(block, 13), 5, kMd5Sine[28]);
  Step<1>(d, a, b, c, Word(block, 2), 9, kMd5Sine[29]);
  Step<1>(c, d, a, b, Word(block, 7), 14, kMd5Sine[30]);
  Step<1>(b, c, d, a, Word(block, 12), 20, kMd5Sine[31]);
  Step<2>(a, b, c, d, Word(block, 5), 4, kMd5Sine[32]);
  Step<2>(d, a, b, c, Word(block, 8), 11, kMd5Sine[33]);
  Step<2>(c, d, a, b, Word(block, 11), 16, kMd5Sine[34]);
  Step<2>(b, c, d, a, Word(block, 14), 23, kMd5Sine[35]);
  Step<2>(a, b, c, d, Word(block, 1), 4, kMd5Sine[36]);
  Step<2>(d, a, b, c, Word(block, 4), 11, kMd5Sine[37]);
  Step<2>(c, d, a, b, Word(block, 7), 16, kMd5Sine[38]);
  Step<2>(b, c, d, a, Word(block, 10), 23, kMd5Sine[39]);
  Step<2>(a, b, c, d, Word(block, 13), 4, kMd5Sine[40]);
  Step<2>(d, a, b, c, Word(block, 0), 11, kMd5Sine[41]);
  Step<2>(c, d, a, b, Word(block, 3), 16, kMd5Sine[42]);
  Step<2>(b, c, d, a, Word(block, 6), 23, kMd5Sine[43]);
  Step<2>(a, b, c, d, Word(block, 9), 4, kMd5Sine[44]);
  Step<2>(d, a, b, c, Word(block, 12), 11, kMd5Sine[45]);
  Step<2>(c, d, a, b, Word(block, 15), 16, kMd5Sine[46]);
  Step<2>(b, c, d, a, Word(block, 2), 23, kMd5Sine[47]);
  Step<3>(a, b, c, d, Word(block, 0), 6, kMd5Sine[48]);
  Step<3>(d, a, b, c, Word(block, 7), 10, kMd5Sine[49]);
  Step<3>(c, d, a, b, Word(block, 14), 15, kMd5Sine[50]);
  Step<3>(b, c, d, a, Word(block, 5), 21, kMd5Sine[51]);
  Step<3>(a, b, c, d, Word(block, 12), 6, kMd5Sine[52]);
  Step<3>(d, a, b, c, Word(block, 3), 10, kMd5Sine[53]);
  Step<3>(c, d, a, b, Word(block, 10), 15, kMd5Sine[54]);
  Step<3>(b, c, d, a, Word(block, 1), 21, kMd5Sine[55]);
  Step<3>(a, b, c, d, Word(block, 8), 6, kMd5Sine[56]);
  Step<3>(d, a, b, c, Word(block, 15), 10, kMd5Sine[57]);
  Step<3>(c, d, a, b, Word(block, 6), 15, kMd5Sine[58]);
  Step<3>(b, c, d, a, Word(block, 13), 21, kMd5Sine[59]);
  Step<3>(a, b, c, d, Word(block, 4), 6, kMd5Sine[60]);
  Step<3>(d, a, b, c, Word(block, 11), 10, kMd5Sine[61]);
  Step<3>(c, d, a, b, Word(block, 2), 15, kMd5Sine[62]);
  Step<3>(b, c, d, a, Word(block, 9), 21, kMd5Sine[63]);
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

Md5Digest::~Md5Digest() {
  Wipe(state_, sizeof state_);
  Wipe(&bit_count_, sizeof bit_count_);
  Wipe(block_, sizeof block_);
}

void Md5Digest::Start() {
  state_[0] = 0x67452301;
  state_[1] = 0xefcdab89;
  state_[2] = 0x98badcfe;
  state_[3] = 0x10325476;
  bit_count_ = 0;
  std::memset(block_, 0, sizeof block_);
}

void Md5Digest::Absorb(const void* data, size_t length) {
  // Nothing to absorb: an empty buffer may come with a null pointer, which
  // memcpy must never be given.
  if (length == 0) return;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  size_t used = static_cast<size_t>((bit_count_ / 8) % 64);
  bit_count_ += static_cast<uint64_t>(length) * 8;
  if (used > 0) {
    size_t take = 64 - used;
    if (length < take) {
      std::memcpy(block_ + used, p, length);
      return;
    }
    std::memcpy(block_ + used, p, take);
    Md5Transform(state_, block_);
    p += take;
    length -= take;
  }
  for (; length >= 64; p += 64, length -= 64) Md5Transform(state_, p);
  if (length > 0) std::memcpy(block_, p, length);
}

void Md5Digest::AbsorbMany(Md5Digest* const* digests, const uint8_t* const* data,
                           const size_t* lengths, size_t count) {
  // First each digest's started block is completed; then the whole blocks
  // go through the lanes, as many blocks at a time as the shortest run among
  // the digests still having some; the rest waits in each block buffer.
  std::vector<uint32_t*> states;
  std::vector<const uint8_t*> from;
  std::vector<size_t> blocks;
  for (size_t i = 0; i < count; ++i) {
    Md5Digest* d = digests[i];
    const uint8_t* p = data[i];
    size_t n = lengths[i];
    const size_t used = static_cast<size_t>((d->bit_count_ / 8) % 64);
    if (used > 0) {
      const size_t take = std::min(n, 64 - used);
      d->Absorb(p, take);
      p += take;
      n -= take;
    }
    if (n == 0) continue;
    const size_t whole = n / 64;
    const size_t rest = n % 64;
    // The buffer is empty here (or n is 0): the tail goes straight in.
    if (rest > 0) std::memcpy(d->block_, p + 64 * whole, rest);
    d->bit_count_ += static_cast<uint64_t>(n) * 8;
    if (whole == 0) continue;
    states.push_back(d->state_);
    from.push_back(p);
    blocks.push_back(whole);
  }
  while (!states.empty()) {
    const size_t run = *std::min_element(blocks.begin(), blocks.end());
    Md5BlocksInLanes(states.data(), from.data(), states.size(), run);
    size_t kept = 0;
    for (size_t i = 0; i < states.size(); ++i) {
      if (blocks[i] == run) continue;
      states[kept] = states[i];
      from[kept] = from[i] + 64 * run;
      blocks[kept] = blocks[i] - run;
      ++kept;
    }
    states.resize(kept);
    from.resize(kept);
    blocks.resize(kept);
  }
}

void Md5Digest::Finish(uint8_t digest[16]) {
  uint8_t length_bytes[8];
  for (int i = 0; i < 8; ++i) {
    length_bytes[i] = static_cast<uint8_t>(bit_count_ >> (8 * i));
  }
  // 0x80, then zeros up to 56 bytes modulo 64, then the bit length.
  static const uint8_t kPadding[64] = {0x80};
  size_t used = static_cast<size_t>((bit_count_ / 8) % 64);
  Absorb(kPadding, used < 56 ? 56 - used : 120 - used);
  Absorb(length_bytes, sizeof length_bytes);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      digest[4 * i + j] = static_cast<uint8_t>(state_[i] >> (8 * j));
    }
  }
  Wipe(state_, sizeof state_);
  Wipe(&bit_count_, sizeof bit_count_);
  Wipe(block_, sizeof block_);
}

Md5Value Md5Digest::DigestOfText(const std::string& text) {
  Md5Digest digest;
  digest.Absorb(text.data(), text.size());
  Md5Value value;
  digest.Finish(value.data());
  return value;
}

}  // namespace kelvaros
