// Blowfish: the published key schedule and 16-round Feistel network, used in
// ECB mode with big-endian block halves.
#include "transforms/blowfish.h"

#include <algorithm>
#include <cstring>

#include "transforms/blowfish_tables.h"

namespace kelvaros {
namespace {

// Expands a key into 18 subkeys and four 256-entry tables, then runs 8-byte blocks through them.
// After the constructor the tables are only read until the destructor wipes them. Encrypt and
// Decrypt share Process, which sends groups of four blocks to FourBlocks and the rest to
// EncryptBlock or DecryptBlock, so both routes must compute the same result. The padded forms fill
// the last block with zeros first and work in place.
constexpr char kKeyLengthMessage[] = "密钥长度错误";
constexpr char kBufferLengthMessage[] = "缓存长度错误";
constexpr size_t kBlockBytes = 8;

inline uint32_t LoadBigEndian(const uint8_t* p) {
  // The casts come before the shifts because a byte would otherwise promote to signed int, where
  // 0x80 << 24 does not fit.
  return (static_cast<uint32_t>(p[0]) << 24) |
         (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

inline void StoreBigEndian(uint32_t v, uint8_t* p) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// Overwrites memory in a way the optimiser may not drop as a dead store.
void Wipe(void* data, size_t n) {
  volatile uint8_t* p = static_cast<volatile uint8_t*>(data);
  while (n-- > 0) *p++ = 0;
}

}  // namespace

BlowfishCipher::BlowfishCipher(const uint8_t* key, size_t key_length) {
  // A zero length must stop here: the wrap test below would not match at the first byte, and the
  // reads would run on past the key.
  if (key == nullptr || key_length == 0) {
    throw BlowfishError(kKeyLengthMessage);
  }
  key_length = std::min(key_length, kMaxKeyLength);
  std::memcpy(p_, kBlowfishInitialP, sizeof p_);
  std::memcpy(s_, kBlowfishInitialS, sizeof s_);

  // The key bytes, taken cyclically, XORed into P four bytes at a time.
  size_t next = 0;
  // P takes 18 * 4 = 72 key bytes, so even a 56-byte key wraps. A 3-byte key A B C gives the words
  // ABCA, BCAB and so on.
  for (uint32_t& subkey : p_) {
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i) {
      word = (word << 8) | key[next];
      next = (next + 1 == key_length) ? 0 : next + 1;
    }
    subkey ^= word;
  }

  // One chain of encryptions from the zero block replaces P, then every
  // S-box entry, two words at a time (521 encryptions).
  uint32_t left = 0;
  uint32_t right = 0;
  for (size_t i = 0; i < 18; i += 2) {
    // EncryptBlock reads the tables as they stand, so each pair must be stored before the next
    // call. The halves carry over into the S-box loop without a reset.
    EncryptBlock(&left, &right);
    p_[i] = left;
    p_[i + 1] = right;
  }
  for (auto& box : s_) {
    for (size_t i = 0; i < 256; i += 2) {
      EncryptBlock(&left, &right);
      box[i] = left;
      box[i + 1] = right;
    }
  }
}

BlowfishCipher::~BlowfishCipher() {
  Wipe(p_, sizeof p_);
  Wipe(s_, sizeof s_);
}

// The argument is expanded four times, so it must have no side effects. The sums wrap modulo 2^32.
#define KELVAROS_BLOWFISH_F(x)                                       \
  (((s_[0][(x) >> 24] + s_[1][((x) >> 16) & 0xFFu]) ^               \
    s_[2][((x) >> 8) & 0xFFu]) +                                     \
   s_[3][(x) & 0xFFu])

// The halves leave crossed, r to *left and l to *right, which undoes the swap of the last round.
void BlowfishCipher::EncryptBlock(uint32_t* left, uint32_t* right) const {
  uint32_t l = *left;
  uint32_t r = *right;
  // Two rounds per pass; the swap of halves is done by alternating roles.
  for (size_t i = 0; i < 16; i += 2) {
    l ^= p_[i];
    r ^= KELVAROS_BLOWFISH_F(l);
    r ^= p_[i + 1];
    l ^= KELVAROS_BLOWFISH_F(r);
  }
  *left = r ^ p_[17];
  *right = l ^ p_[16];
}

void BlowfishCipher::DecryptBlock(uint32_t* left, uint32_t* right) const {
  uint32_t l = *left;
  uint32_t r = *right;
  // Runs the same rounds with the subkeys reversed. i goes 17, 15, ... 3, using p_[17] down to
  // p_[2] and leaving p_[1] and p_[0] for the output step.
  for (size_t i = 17; i > 1; i -= 2) {
    l ^= p_[i];
    r ^= KELVAROS_BLOWFISH_F(l);
    r ^= p_[i - 1];
    l ^= KELVAROS_BLOWFISH_F(r);
  }
  *left = r ^ p_[0];
  *right = l ^ p_[1];
}

#undef KELVAROS_BLOWFISH_F

template <bool kEncrypt>
void BlowfishCipher::FourBlocks(uint32_t left[4], uint32_t right[4]) const {
  uint32_t l[4] = {left[0], left[1], left[2], left[3]};
  uint32_t r[4] = {right[0], right[1], right[2], right[3]};
  // Must stay equal to KELVAROS_BLOWFISH_F, or a block's result would depend on whether it fell in
  // a group of four.
  auto f = [this](uint32_t x) {
    return ((s_[0][x >> 24] + s_[1][(x >> 16) & 0xFFu]) ^ s_[2][(x >> 8) & 0xFFu]) +
           s_[3][x & 0xFFu];
  };
  for (size_t round = 0; round < 16; round += 2) {
    // Round 0 takes p_[0] and p_[1] to encrypt, p_[17] and p_[16] to decrypt; round 14 takes
    // p_[14] and p_[15], or p_[3] and p_[2].
    uint32_t a = kEncrypt ? p_[round] : p_[17 - round];
    uint32_t b = kEncrypt ? p_[round + 1] : p_[16 - round];
    for (int k = 0; k < 4; ++k) l[k] ^= a;
    for (int k = 0; k < 4; ++k) r[k] ^= f(l[k]) ^ b;
    for (int k = 0; k < 4; ++k) l[k] ^= f(r[k]);
  }
  uint32_t last_l = kEncrypt ? p_[17] : p_[0];
  uint32_t last_r = kEncrypt ? p_[16] : p_[1];
  for (int k = 0; k < 4; ++k) {
    left[k] = r[k] ^ last_l;
    right[k] = l[k] ^ last_r;
  }
}

// ECB: every 8-byte block on its own, four at a time while they last.
template <bool kEncrypt>
void BlowfishCipher::Process(const uint8_t* in, uint8_t* out, size_t length) const {
  // Zero needs its own test, since 0 % 8 is 0.
  if (length == 0 || length % kBlockBytes != 0) {
    throw BlowfishError(kBufferLengthMessage);
  }
  size_t i = 0;
  // For 72 bytes this loop handles offsets 0 and 32, and the loop after it the last 8 bytes.
  for (; i + 4 * kBlockBytes <= length; i += 4 * kBlockBytes) {
    // All four blocks are loaded before one is stored, so in may equal out.
    uint32_t l[4], r[4];
    for (int k = 0; k < 4; ++k) {
      l[k] = LoadBigEndian(in + i + 8 * k);
      r[k] = LoadBigEndian(in + i + 8 * k + 4);
    }
    FourBlocks<kEncrypt>(l, r);
    for (int k = 0; k < 4; ++k) {
      StoreBigEndian(l[k], out + i + 8 * k);
      StoreBigEndian(r[k], out + i + 8 * k + 4);
    }
  }
  for (; i < length; i += kBlockBytes) {
    uint32_t l = LoadBigEndian(in + i);
    uint32_t r = LoadBigEndian(in + i + 4);
    if (kEncrypt) {
      EncryptBlock(&l, &r);
    } else {
      DecryptBlock(&l, &r);
    }
    StoreBigEndian(l, out + i);
    StoreBigEndian(r, out + i + 4);
  }
}

void BlowfishCipher::Encrypt(const uint8_t* in, uint8_t* out,
                             size_t length) const {
  Process<true>(in, out, length);
}

void BlowfishCipher::Decrypt(const uint8_t* in, uint8_t* out,
                             size_t length) const {
  Process<false>(in, out, length);
}

namespace {
size_t RoundUpToBlock(size_t n) {
  // 8 stays 8, while 9 becomes (9 + 7) / 8 * 8 = 16.
  return (n + kBlockBytes - 1) / kBlockBytes * kBlockBytes;
}
}  // namespace

void BlowfishCipher::EncryptPadded(uint8_t* buffer, size_t n) const {
  // Process would throw on a zero length.
  if (n == 0) return;
  size_t padded = RoundUpToBlock(n);
  // For n = 13 this clears bytes 13 to 15. The length n is not stored, so the caller must keep it.
  std::fill(buffer + n, buffer + padded, uint8_t{0});
  Encrypt(buffer, buffer, padded);
}

void BlowfishCipher::DecryptPadded(uint8_t* buffer, size_t n) const {
  if (n == 0) return;
  size_t padded = RoundUpToBlock(n);
  std::fill(buffer + n, buffer + padded, uint8_t{0});
  Decrypt(buffer, buffer, padded);
}

}  // namespace kelvaros
