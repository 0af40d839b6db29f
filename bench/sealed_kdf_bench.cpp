// Times one Argon2id key derivation (DeriveSealKey) at a range of costs, to
// choose the cost new sealed sets get (kSealDefaultCost: about half a
// second and 64 MiB). The machine may be busy: each cost runs several times
// and the least and the median wall-clock times are printed, and the median
// processor time of this process (what the derivation costs on an idle
// core).
//
//   build/native/bench/sealed_kdf_bench [runs]
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "transforms/sealed_cipher.h"

int main(int argc, char** argv) {
  using kelvaros::SealCost;
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const uint8_t salt[kelvaros::kSealSaltBytes] = {1, 2, 3};
  const SealCost costs[] = {{1, 65536},  {2, 65536},  {4, 65536},  {6, 65536},
                            {8, 65536},  {10, 65536}, {12, 65536}, {14, 65536},
                            {16, 65536}, {2, 262144}, {3, 262144}};
  std::printf("%8s %8s %10s %10s %10s   (%d runs each)\n", "passes", "MiB", "least ms",
              "median ms", "cpu ms", runs);
  for (const SealCost& cost : costs) {
    std::vector<double> ms, cpu_ms;
    for (int i = 0; i < runs; ++i) {
      kelvaros::SealKey key;
      const auto start = std::chrono::steady_clock::now();
      const std::clock_t cpu_start = std::clock();
      if (!kelvaros::DeriveSealKey("correct horse battery staple", salt, cost, &key)) {
        std::fprintf(stderr, "sealed_kdf_bench: derivation failed\n");
        return 1;
      }
      cpu_ms.push_back(1000.0 * static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC);
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                       .count());
    }
    std::sort(ms.begin(), ms.end());
    std::sort(cpu_ms.begin(), cpu_ms.end());
    std::printf("%8u %8u %10.0f %10.0f %10.0f%s\n", cost.passes, cost.memory_kib / 1024, ms.front(),
                ms[ms.size() / 2], cpu_ms[cpu_ms.size() / 2],
                cost.passes == kelvaros::kSealDefaultCost.passes &&
                        cost.memory_kib == kelvaros::kSealDefaultCost.memory_kib
                    ? "   <- default"
                    : "");
  }
  return 0;
}
