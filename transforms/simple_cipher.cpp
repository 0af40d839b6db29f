// Repeating-key XOR with a key position that runs on across calls.
#include "transforms/simple_cipher.h"

namespace kelvaros {

size_t SimpleCipher::Apply(size_t key_position, const std::string& password,
                           uint8_t* buffer, size_t n) {
  const size_t key_length = password.size();
  if (key_length == 0) return key_position;  // misuse: nothing to mix in
  const uint8_t* key = reinterpret_cast<const uint8_t*>(password.data());
  size_t position = key_position % key_length;
  size_t i = 0;
  // Whole key-length runs first: a plain inner loop the compiler vectorises.
  if (position != 0) {
    for (; i < n && position < key_length; ++i, ++position) {
      buffer[i] ^= key[position];
    }
    if (position < key_length) return position;
    position = 0;
  }
  for (; n - i >= key_length; i += key_length) {
    for (size_t k = 0; k < key_length; ++k) buffer[i + k] ^= key[k];
  }
  for (; i < n; ++i, ++position) buffer[i] ^= key[position];
  return position;
}

}  // namespace kelvaros
