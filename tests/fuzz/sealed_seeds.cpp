// Writes the first inputs of sealed_open_fuzz into the folder given: chunks
// sealed with its fixed key (empty, small, a few KB; final and not; with
// and without associated data) and the password check value.
//
//   sealed_seeds DIR
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/fuzz/sealed_fuzz_key.h"
#include "transforms/sealed_cipher.h"

int main(int argc, char** argv) {
  using namespace kelvaros;
  if (argc != 2) {
    std::fprintf(stderr, "usage: sealed_seeds DIR\n");
    return 2;
  }
  SealKey key;
  fuzz::SealedFuzzKey(&key);
  int written = 0;
  auto write = [&](uint8_t index, bool final, const std::string& associated,
                   const std::vector<uint8_t>& chunk) {
    std::string input;
    input += static_cast<char>(index << 1 | (final ? 1 : 0));
    input += static_cast<char>(associated.size());
    input += associated;
    input.append(chunk.begin(), chunk.end());
    std::ofstream(std::string(argv[1]) + "/seed" + std::to_string(written++), std::ios::binary)
        << input;
  };
  for (const std::string associated : {std::string(), std::string("trailer bytes \x01\x02", 16)}) {
    SealedChunks chunks(key, fuzz::kSealedFuzzPrefix, associated);
    for (size_t n : {0, 1, 15, 16, 17, 100, 4000}) {
      std::vector<uint8_t> plain(n);
      for (size_t i = 0; i < n; ++i) plain[i] = static_cast<uint8_t>(i * 7);
      for (bool final : {false, true}) {
        std::vector<uint8_t> sealed(n + kSealTagBytes);
        chunks.Seal(n % 100, final, plain.data(), n, sealed.data());
        write(static_cast<uint8_t>(n % 100), final, associated, sealed);
      }
    }
    std::vector<uint8_t> check(kSealCheckBytes);
    chunks.MakeCheck(check.data());
    write(0, false, associated, check);
  }
  return written > 0 ? 0 : 1;
}
