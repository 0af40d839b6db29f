// Fuzz target: opening a sealed chunk made of arbitrary bytes. The input is
// byte 0 (bit 0: final, bits 1-7: the chunk index), byte 1 (n: the length of
// the associated data), n bytes of associated data, then the sealed chunk.
// The key and the nonce prefix are those of sealed_seeds, so its seeds open.
// A chunk may open only when sealing what came out gives the input back (an
// authentic chunk), and never under the other finality; the password check
// accepts only the check value itself. The output buffer is exactly the
// chunk's plain size, so a write outside it is a sanitizer report.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "tests/fuzz/sealed_fuzz_key.h"
#include "transforms/sealed_cipher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kelvaros;
  if (size < 2) return 0;
  static const SealKey& key = *[] {
    auto* k = new SealKey;  // for the whole run
    fuzz::SealedFuzzKey(k);
    return k;
  }();
  const bool final = (data[0] & 1) != 0;
  const uint64_t index = data[0] >> 1;
  const size_t ad_length = std::min<size_t>(data[1], size - 2);
  const std::string associated(reinterpret_cast<const char*>(data + 2), ad_length);
  const uint8_t* chunk = data + 2 + ad_length;
  const size_t sealed = size - 2 - ad_length;

  SealedChunks chunks(key, fuzz::kSealedFuzzPrefix, associated);
  const size_t n = sealed >= kSealTagBytes ? sealed - kSealTagBytes : 0;
  std::unique_ptr<uint8_t[]> out(new uint8_t[n]);
  if (chunks.Open(index, final, chunk, sealed, out.get())) {
    if (sealed < kSealTagBytes) std::abort();
    std::unique_ptr<uint8_t[]> again(new uint8_t[sealed]);
    if (!chunks.Seal(index, final, out.get(), n, again.get()) ||
        std::memcmp(again.get(), chunk, sealed) != 0) {
      std::abort();
    }
    if (chunks.Open(index, !final, chunk, sealed, out.get())) std::abort();
  }
  if (sealed == kSealCheckBytes && chunks.CheckMatches(chunk)) {
    uint8_t check[kSealCheckBytes];
    chunks.MakeCheck(check);
    if (std::memcmp(check, chunk, sizeof check) != 0) std::abort();
  }
  return 0;
}
