// MD5 message digest (RFC 1321): the password digest that keys Blowfish,
// and the checksums of recovery files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kelvaros {

using Md5Value = std::array<uint8_t, 16>;

class Md5Digest {
 public:
  Md5Digest() { Start(); }
  ~Md5Digest();  // wipes the state
  void Start();
  void Absorb(const void* data, size_t length);
  // Writes the 16 digest bytes, then clears state, count and block buffer.
  void Finish(uint8_t digest[16]);

  // Absorbs data[i][0, lengths[i]) into *digests[i] for each i < count,
  // as Absorb would one digest after the other, with the digests' blocks
  // worked on side by side where the processor has vector lanes. The
  // digests must be distinct.
  static void AbsorbMany(Md5Digest* const* digests, const uint8_t* const* data,
                         const size_t* lengths, size_t count);

  // Digest of the bytes of a text (without any terminator).
  static Md5Value DigestOfText(const std::string& text);

 private:
  uint32_t state_[4];
  uint64_t bit_count_;
  uint8_t block_[64];
};

}  // namespace kelvaros
