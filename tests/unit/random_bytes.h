// Reproducible test data for every layer's tests: n bytes drawn from a
// Mersenne twister seeded with `seed` (the low byte of each draw), as a
// string or as a byte vector.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace kelvaros::test_data {

template <class Bytes = std::string>
Bytes RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 generator(seed);
  Bytes bytes(n, 0);
  for (auto& b : bytes) b = static_cast<typename Bytes::value_type>(generator() & 0xFF);
  return bytes;
}

}  // namespace kelvaros::test_data
