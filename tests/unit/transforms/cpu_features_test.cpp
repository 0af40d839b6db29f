// The one CPU-feature detector: the off list's names, and every module's
// choice following the features turned off.
#include "transforms/cpu_features.h"

#include <gtest/gtest.h>

#include <string>

#include "transforms/crc32.h"
#include "transforms/md5_lanes.h"

namespace kelvaros::cpu_features {
namespace {

TEST(CpuFeatures, OffListNames) {
  struct Case {
    const char* list;
    uint32_t features;
    const char* unknown;
  };
  const Case cases[] = {
      {"", 0, ""},
      {"all", kAll, ""},
      {"avx2", kAvx2, ""},
      {"avx512", kAvx512f | kAvx512bw, ""},
      {"avx2,avx512,pclmul,sse4.1,ssse3", kAvx2 | kAvx512f | kAvx512bw | kPclmul | kSse41 | kSsse3,
       ""},
      {" gfni , vpclmulqdq ", kGfni | kVpclmulqdq, ""},
      {"sse2,,sse2", kSse2, ""},
      {"avx-2,pclmul,mmx", kPclmul, "avx-2,mmx"},
      {"AVX2", 0, "AVX2"},  // names are lower case, as listed
  };
  for (const Case& c : cases) {
    std::string unknown;
    EXPECT_EQ(ParseOffList(c.list, &unknown), c.features) << '"' << c.list << '"';
    EXPECT_EQ(unknown, c.unknown) << '"' << c.list << '"';
  }
}

TEST(CpuFeatures, UsableIsDetectedLessOff) {
  const uint32_t before = Off();
  SetOff(kAvx2 | kPclmul);
  EXPECT_EQ(Usable(), Detected() & ~(kAvx2 | kPclmul));
  EXPECT_FALSE(Has(kAvx2));
  EXPECT_FALSE(Has(kSse2 | kPclmul));
  EXPECT_TRUE(Has(0));
  SetOff(before);
}

struct FakeMethod {
  const char* name;
  uint32_t needs;
  void (*function)();
};
void Nothing() {}

// The last runnable method wins; one that this build lacks (no function)
// or whose features are off is passed over; the first is the fallback.
TEST(CpuFeatures, ChooseTakesTheLastRunnableMethod) {
  const uint32_t before = Off();
  SetOff(0);
  const FakeMethod methods[] = {
      {"portable", 0, Nothing},
      {"sse2", kSse2, Nothing},
      {"missing", 0, nullptr},
  };
  const char* expected = Has(kSse2) ? "sse2" : "portable";
  EXPECT_STREQ(Choose(methods, 3).name, expected);
  SetOff(kSse2);
  EXPECT_STREQ(Choose(methods, 3).name, "portable");
  EXPECT_FALSE(Runnable(methods[1]));
  EXPECT_FALSE(Runnable(methods[2]));
  SetOff(before);
}

// With everything off, each module runs its portable path at once.
TEST(CpuFeatures, AllOffLeavesOnlyThePortablePaths) {
  const uint32_t before = Off();
  SetOff(kAll);
  EXPECT_EQ(Usable(), 0u);
  EXPECT_EQ(Md5LaneWidth(), 1u);
  EXPECT_FALSE(crc32_methods::Wide());
  SetOff(before);
}

}  // namespace
}  // namespace kelvaros::cpu_features
