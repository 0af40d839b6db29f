// Blowfish block cipher (16 rounds, published key schedule) in ECB mode,
// blocks read as two big-endian 32-bit halves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace kelvaros {

// Misuse report; what() is the UTF-8 message ("密钥长度错误", "缓存长度错误").
class BlowfishError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class BlowfishCipher {
 public:
  static constexpr size_t kMaxKeyLength = 56;

  // Keys longer than 56 bytes are cut; an empty key throws BlowfishError.
  BlowfishCipher(const uint8_t* key, size_t key_length);
  ~BlowfishCipher();  // wipes the expanded key

  void EncryptBlock(uint32_t* left, uint32_t* right) const;
  void DecryptBlock(uint32_t* left, uint32_t* right) const;
  // length must be a positive multiple of 8, else BlowfishError and no
  // output; in and out may be the same buffer.
  void Encrypt(const uint8_t* in, uint8_t* out, size_t length) const;
  void Decrypt(const uint8_t* in, uint8_t* out, size_t length) const;
  // Zero-pads buffer[n .. round8(n)) and processes round8(n) bytes in place;
  // the buffer must hold round8(n) bytes. n == 0 does nothing.
  void EncryptPadded(uint8_t* buffer, size_t n) const;
  void DecryptPadded(uint8_t* buffer, size_t n) const;

 private:
  // Four independent blocks at once: their rounds interleave, which keeps
  // the processor busy while each waits on its S-box loads.
  template <bool kEncrypt>
  void FourBlocks(uint32_t left[4], uint32_t right[4]) const;
  template <bool kEncrypt>
  void Process(const uint8_t* in, uint8_t* out, size_t length) const;

  uint32_t p_[18];
  uint32_t s_[4][256];
};

}  // namespace kelvaros
