// Repeating-key XOR: the fast cipher. Encrypting and deciphering are one
// operation; the key position runs on across buffers and pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kelvaros {

class SimpleCipher {
 public:
  // XORs buffer[0..n) in place with the password bytes starting at
  // key_position; returns the position for the next byte. The password must
  // not be empty.
  static size_t Apply(size_t key_position, const std::string& password,
                      uint8_t* buffer, size_t n);
};

}  // namespace kelvaros
