// Throughput of the transforms over buffer sizes from 64 bytes to 4 MiB.
// zlib's crc32 runs alongside the CRC-32 methods as the reference speed, and
// liblzo2's safe expander alongside our LZO1X expander.
//
//   build/native/bench/transforms_bench --benchmark_filter=Crc
#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "transforms/blowfish.h"
#include "transforms/cpu_features.h"
#include "transforms/crc32.h"
#include "transforms/lzo_glue.h"
#include "transforms/md5.h"
#include "transforms/sealed_cipher.h"
#include "transforms/simple_cipher.h"

namespace {

using kelvaros::BlowfishCipher;
using kelvaros::kLzoChunk;

std::vector<uint8_t> RandomBytes(size_t n) {
  std::vector<uint8_t> bytes(n);
  std::mt19937 generator(12345);
  for (auto& b : bytes) b = static_cast<uint8_t>(generator());
  return bytes;
}

// Text-like data that compresses to about half: words from a small list.
std::vector<uint8_t> TextBytes(size_t n) {
  static const char* const kWords[] = {
      "piece ", "split ", "join ", "checksum ", "trailer ", "buffer ",
      "record ", "cipher ", "0x1F3A ", "disk\n", "volume ", "123456 "};
  std::vector<uint8_t> bytes;
  bytes.reserve(n + 16);
  std::mt19937 generator(777);
  while (bytes.size() < n) {
    const char* word = kWords[generator() % 12];
    bytes.insert(bytes.end(), word, word + std::char_traits<char>::length(word));
  }
  bytes.resize(n);
  return bytes;
}

void SizesFrom64To4M(benchmark::internal::Benchmark* b) {
  b->RangeMultiplier(8)->Range(64, 4 << 20);
}

void SetBytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          state.range(0));
}

void BM_Crc32Zlib(benchmark::State& state) {
  auto data = RandomBytes(static_cast<size_t>(state.range(0)));
  uLong crc = 0;
  for (auto _ : state) {
    crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    benchmark::DoNotOptimize(crc);
  }
  SetBytes(state);
}
BENCHMARK(BM_Crc32Zlib)->Apply(SizesFrom64To4M);

void BM_Crc32Update(benchmark::State& state) {
  auto data = RandomBytes(static_cast<size_t>(state.range(0)));
  uint32_t crc = 0;
  for (auto _ : state) {
    crc = kelvaros::Crc32Update(crc, data.data(), data.size());
    benchmark::DoNotOptimize(crc);
  }
  SetBytes(state);
}
BENCHMARK(BM_Crc32Update)->Apply(SizesFrom64To4M);

// Each CRC-32 method of this build by its place in crc32_methods::Methods
// (0 the portable one), skipped where the processor or KELVAROS_CPU_OFF
// rules it out.
void BM_Crc32Method(benchmark::State& state, size_t index) {
  size_t count = 0;
  const kelvaros::crc32_methods::Method* methods = kelvaros::crc32_methods::Methods(&count);
  if (index >= count || !kelvaros::cpu_features::Runnable(methods[index])) {
    state.SkipWithError("method not built or not usable here");
    return;
  }
  auto data = RandomBytes(static_cast<size_t>(state.range(0)));
  uint32_t crc = 0;
  for (auto _ : state) {
    crc = methods[index].function(crc, data.data(), data.size());
    benchmark::DoNotOptimize(crc);
  }
  SetBytes(state);
}
BENCHMARK_CAPTURE(BM_Crc32Method, portable, 0)->Apply(SizesFrom64To4M);
BENCHMARK_CAPTURE(BM_Crc32Method, pclmul, 1)->Apply(SizesFrom64To4M);
BENCHMARK_CAPTURE(BM_Crc32Method, vpclmulqdq, 2)->Apply(SizesFrom64To4M);

const uint8_t kKey[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                          0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};

void BM_BlowfishEncrypt(benchmark::State& state) {
  BlowfishCipher cipher(kKey, sizeof kKey);
  auto data = RandomBytes(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    cipher.Encrypt(data.data(), data.data(), data.size());
    benchmark::ClobberMemory();
  }
  SetBytes(state);
}
BENCHMARK(BM_BlowfishEncrypt)->Apply(SizesFrom64To4M);

void BM_BlowfishDecrypt(benchmark::State& state) {
  BlowfishCipher cipher(kKey, sizeof kKey);
  auto data = RandomBytes(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    cipher.Decrypt(data.data(), data.data(), data.size());
    benchmark::ClobberMemory();
  }
  SetBytes(state);
}
BENCHMARK(BM_BlowfishDecrypt)->Apply(SizesFrom64To4M);

// The key schedule runs once per split or join: 521 block encryptions.
void BM_BlowfishKeySchedule(benchmark::State& state) {
  for (auto _ : state) {
    BlowfishCipher cipher(kKey, sizeof kKey);
    benchmark::DoNotOptimize(&cipher);
  }
}
BENCHMARK(BM_BlowfishKeySchedule);

void BM_Md5(benchmark::State& state) {
  auto data = RandomBytes(static_cast<size_t>(state.range(0)));
  uint8_t digest[16];
  for (auto _ : state) {
    kelvaros::Md5Digest md5;
    md5.Absorb(data.data(), data.size());
    md5.Finish(digest);
    benchmark::DoNotOptimize(digest);
  }
  SetBytes(state);
}
BENCHMARK(BM_Md5)->Apply(SizesFrom64To4M);

void BM_SimpleCipher(benchmark::State& state) {
  auto data = RandomBytes(static_cast<size_t>(state.range(0)));
  const std::string password = "correct horse";  // 13 bytes: odd period
  size_t position = 0;
  for (auto _ : state) {
    position = kelvaros::SimpleCipher::Apply(position, password, data.data(),
                                             data.size());
    benchmark::ClobberMemory();
  }
  SetBytes(state);
}
BENCHMARK(BM_SimpleCipher)->Apply(SizesFrom64To4M);

// Compression works chunk by chunk (at most 409,600 bytes), so the sizes
// stop at one chunk; arg 1 selects text-like data, 0 random data.
void LzoSizes(benchmark::internal::Benchmark* b) {
  for (int text = 0; text <= 1; ++text) {
    for (int64_t size : {int64_t{4096}, int64_t{65536}, int64_t{kLzoChunk}}) {
      b->Args({size, text});
    }
  }
}

std::vector<uint8_t> LzoInput(const benchmark::State& state) {
  size_t n = static_cast<size_t>(state.range(0));
  return state.range(1) != 0 ? TextBytes(n) : RandomBytes(n);
}

void BM_LzoCompress(benchmark::State& state) {
  if (!kelvaros::LzoInit()) {
    state.SkipWithError("lzo_init refused this build's types");
    return;
  }
  auto data = LzoInput(state);
  std::vector<uint8_t> out(kelvaros::LzoWorstCase(data.size()));
  std::vector<uint8_t> work(kelvaros::LzoWorkMemorySize());
  size_t c = 0;
  for (auto _ : state) {
    c = kelvaros::LzoCompressWith(data.data(), data.size(), out.data(), work.data());
    benchmark::DoNotOptimize(c);
  }
  SetBytes(state);
  state.counters["ratio"] = static_cast<double>(c) / data.size();
}
BENCHMARK(BM_LzoCompress)->Apply(LzoSizes);

// Expands one record again and again with `expand` (ours, or liblzo2's
// safe expander as the reference), in the same run so the two compare.
template <class Expand>
void LzoExpandBench(benchmark::State& state, Expand expand) {
  if (!kelvaros::LzoInit()) {
    state.SkipWithError("lzo_init refused this build's types");
    return;
  }
  auto data = LzoInput(state);
  std::vector<uint8_t> packed(kelvaros::LzoWorstCase(data.size()));
  std::vector<uint8_t> work(kelvaros::LzoWorkMemorySize());
  size_t c = kelvaros::LzoCompressWith(data.data(), data.size(), packed.data(), work.data());
  std::vector<uint8_t> out(data.size());
  for (auto _ : state) {
    size_t produced = 0;
    bool ok = expand(packed.data(), c, out.data(), out.size(), &produced);
    if (!ok || produced != data.size()) {
      state.SkipWithError("round trip failed");
      break;
    }
    benchmark::ClobberMemory();
  }
  SetBytes(state);  // bytes produced
}

void BM_LzoDecompress(benchmark::State& state) {
  LzoExpandBench(state, kelvaros::LzoDecompress);
}
BENCHMARK(BM_LzoDecompress)->Apply(LzoSizes);

void BM_LzoDecompressReference(benchmark::State& state) {
  LzoExpandBench(state, [](const uint8_t* in, size_t c, uint8_t* out, size_t capacity,
                           size_t* produced) {
    lzo_uint n = static_cast<lzo_uint>(capacity);
    int result = lzo1x_decompress_safe(in, static_cast<lzo_uint>(c), out, &n, nullptr);
    *produced = static_cast<size_t>(n);
    return result == LZO_E_OK;
  });
}
BENCHMARK(BM_LzoDecompressReference)->Apply(LzoSizes);

// The sealed cipher over 256 MiB in memory, in chunks of the default
// buffer (500 KB) as a split seals them: seal each chunk into a second
// area, open it back; and a plain copy of the same chunks as the
// yardstick. Bytes counted once per pass (the plain data).
constexpr size_t kSealArea = size_t{256} << 20;
constexpr size_t kSealChunk = 500 * 1024;

void BM_SealedChunkCopy(benchmark::State& state) {
  std::vector<uint8_t> plain = RandomBytes(kSealArea);
  std::vector<uint8_t> other(kSealArea);
  for (auto _ : state) {
    for (size_t at = 0; at < kSealArea; at += kSealChunk) {
      const size_t n = std::min(kSealChunk, kSealArea - at);
      std::memcpy(other.data() + at, plain.data() + at, n);
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSealArea);
}
BENCHMARK(BM_SealedChunkCopy)->Unit(benchmark::kMillisecond);

// arg 0: seal only; 1: open only (of chunks sealed before); 2: both.
void BM_SealedChunks(benchmark::State& state) {
  std::vector<uint8_t> plain = RandomBytes(kSealArea);
  const size_t chunks = (kSealArea + kSealChunk - 1) / kSealChunk;
  std::vector<uint8_t> sealed(kSealArea + chunks * kelvaros::kSealTagBytes);
  kelvaros::SealKey key;  // all zero: the speed does not depend on it
  const uint8_t prefix[kelvaros::kSealNoncePrefixBytes] = {7};
  const kelvaros::SealedChunks cipher(key, prefix, std::string(724, 'h'));
  auto seal_all = [&] {
    for (size_t i = 0; i < chunks; ++i) {
      const size_t n = std::min(kSealChunk, kSealArea - i * kSealChunk);
      cipher.Seal(i, i + 1 == chunks, plain.data() + i * kSealChunk, n,
                  sealed.data() + i * (kSealChunk + kelvaros::kSealTagBytes));
    }
  };
  auto open_all = [&] {
    for (size_t i = 0; i < chunks; ++i) {
      const size_t n = std::min(kSealChunk, kSealArea - i * kSealChunk);
      if (!cipher.Open(i, i + 1 == chunks, sealed.data() + i * (kSealChunk + kelvaros::kSealTagBytes),
                       n + kelvaros::kSealTagBytes, plain.data() + i * kSealChunk)) {
        return false;
      }
    }
    return true;
  };
  seal_all();
  for (auto _ : state) {
    if (state.range(0) != 1) seal_all();
    if (state.range(0) != 0 && !open_all()) {
      state.SkipWithError("a chunk did not open");
      break;
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSealArea);
}
BENCHMARK(BM_SealedChunks)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
