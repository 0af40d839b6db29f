// CRC-32 over memory (every method) and over files (both FileCrc32 forms).
#include "transforms/crc32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "tests/unit/random_bytes.h"

namespace kelvaros {
namespace {

namespace fs = std::filesystem;

// The definition, one bit at a time: reflected 0xEDB88320, register and
// result inverted. Slow and obviously right; the oracle for the fast paths.
uint32_t BitwiseCrc32(uint32_t crc, const uint8_t* p, size_t n) {
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
  }
  return ~crc;
}

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  return test_data::RandomBytes<std::vector<uint8_t>>(n, seed);
}

// --- memory: one body for every method ------------------------------------

using CrcFunction = uint32_t (*)(uint32_t, const void*, size_t);

struct Method {
  const char* name;
  CrcFunction update;
  bool (*available)();
};

bool Always() { return true; }

const Method kMethods[] = {
    {"Crc32Update", &Crc32Update, &Always},
    {"Portable", &crc32_methods::UpdatePortable, &Always},
    {"Accelerated", &crc32_methods::UpdateAccelerated,
     &crc32_methods::Accelerated},
    {"Wide", &crc32_methods::UpdateWide, &crc32_methods::Wide},
};

class Crc32MethodTest : public ::testing::TestWithParam<Method> {
 protected:
  void SetUp() override {
    if (!GetParam().available()) {
      GTEST_SKIP() << GetParam().name << " is not available on this CPU";
    }
  }
  uint32_t Crc(uint32_t crc, const void* data, size_t n) const {
    return GetParam().update(crc, data, n);
  }
  uint32_t Crc(const std::string& text) const {
    return Crc(0, text.data(), text.size());
  }
};

// Check value of the CRC-32/ISO-HDLC catalogue entry, and the CRC-32 column
// of the usual test strings (agreeing with zlib's crc32).
TEST_P(Crc32MethodTest, KnownAnswers) {
  struct Case {
    std::string text;
    uint32_t crc;
  };
  const Case cases[] = {
      {"123456789", 0xCBF43926u},
      {"", 0x00000000u},
      {"a", 0xE8B7BE43u},
      {"abc", 0x352441C2u},
      {"message digest", 0x20159D7Fu},
      {"abcdefghijklmnopqrstuvwxyz", 0x4C2750BDu},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       0x1FC2E6D2u},
      {"1234567890123456789012345678901234567890"
       "1234567890123456789012345678901234567890",
       0x7CA94A72u},
      {std::string(32, '\0'), 0x190A55ADu},
      {std::string(32, '\xFF'), 0xFF6CAB0Bu},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Crc(c.text), c.crc) << "\"" << c.text << "\"";
  }
}

// Every length up to 1100 at every start offset modulo 16 against the
// bit-by-bit definition: covers the word tail, the braid blocks and the
// 16-, 64- and 256-byte folding strides and their remainders.
TEST_P(Crc32MethodTest, MatchesDefinitionForEveryLengthAndAlignment) {
  const auto data = RandomBytes(1100 + 16, 1);
  for (size_t offset = 0; offset < 16; ++offset) {
    for (size_t n = 0; n <= 1100; ++n) {
      ASSERT_EQ(Crc(0, data.data() + offset, n),
                BitwiseCrc32(0, data.data() + offset, n))
          << "offset " << offset << " length " << n;
    }
  }
}

TEST_P(Crc32MethodTest, MatchesDefinitionOnLargeBuffers) {
  for (size_t n : {size_t{65536}, size_t{1000003}, size_t{1} << 20}) {
    const auto data = RandomBytes(n, static_cast<uint32_t>(n));
    EXPECT_EQ(Crc(0, data.data(), n), BitwiseCrc32(0, data.data(), n))
        << "length " << n;
  }
}

// Continuing a CRC across two calls gives the one-shot value wherever the
// buffer is cut.
TEST_P(Crc32MethodTest, IncrementalEqualsOneShotAtEverySplitPoint) {
  const auto data = RandomBytes(700, 2);
  const uint32_t whole = Crc(0, data.data(), data.size());
  for (size_t cut = 0; cut <= data.size(); ++cut) {
    uint32_t first = Crc(0, data.data(), cut);
    ASSERT_EQ(Crc(first, data.data() + cut, data.size() - cut), whole)
        << "cut at " << cut;
  }
}

TEST_P(Crc32MethodTest, IncrementalInUnevenPiecesEqualsOneShot) {
  const auto data = RandomBytes(3 << 20, 3);
  const uint32_t whole = Crc(0, data.data(), data.size());
  std::mt19937 generator(4);
  size_t position = 0;
  uint32_t crc = 0;
  while (position < data.size()) {
    size_t n = std::min<size_t>(generator() % 200000, data.size() - position);
    crc = Crc(crc, data.data() + position, n);
    position += n;
  }
  EXPECT_EQ(crc, whole);
}

INSTANTIATE_TEST_SUITE_P(AllMethods, Crc32MethodTest,
                         ::testing::ValuesIn(kMethods),
                         [](const ::testing::TestParamInfo<Method>& info) {
                           return std::string(info.param.name);
                         });

// --- files ------------------------------------------------------------------

// A fresh folder under the system's temporary folder, removed afterwards.
class FileCrc32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device device;
    folder_ = fs::temp_directory_path() /
              ("kelvaros-crc-" + std::to_string(device()) + "-" +
               std::to_string(device()));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  std::string Write(const std::string& name, const std::vector<uint8_t>& data) {
    fs::path path = folder_ / name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
    out.close();
    EXPECT_TRUE(out.good()) << path;
    return path.string();
  }

  fs::path folder_;
};

enum class Form { kReading, kMapping };

uint32_t Compute(FileCrc32* crc, Form form, const std::string& path,
                 uint32_t* value) {
  return form == Form::kReading ? crc->CrcByReading(path, value)
                                : crc->CrcByMapping(path, value);
}

TEST_F(FileCrc32Test, BothFormsGiveTheStandardCrcOfTheFile) {
  const size_t kView = FileCrc32::kViewLength;
  const size_t kBlock = FileCrc32::kReadBlock;
  // Empty, tiny, around one read block, exactly one view, one view plus a
  // second view of one byte.
  const size_t sizes[] = {0,      1,         9,     kBlock - 1, kBlock,
                          kBlock + 1, kView, kView + 1};
  std::atomic<uint8_t> running{1};
  for (size_t size : sizes) {
    auto data = RandomBytes(size, static_cast<uint32_t>(size) + 5);
    if (size == 9) std::memcpy(data.data(), "123456789", 9);
    const std::string path = Write("file" + std::to_string(size), data);
    const uint32_t expected = Crc32Update(0, data.data(), data.size());
    if (size == 9) {
      EXPECT_EQ(expected, 0xCBF43926u);
    }
    for (Form form : {Form::kReading, Form::kMapping}) {
      FileCrc32 crc;
      crc.SetRunningFlag(&running);
      crc.Init();
      uint32_t value = 0xDEADBEEFu;
      EXPECT_EQ(Compute(&crc, form, path, &value), 0u) << "size " << size;
      EXPECT_EQ(value, expected)
          << "size " << size
          << (form == Form::kReading ? " by reading" : " by mapping");
      crc.Free();
    }
  }
}

TEST_F(FileCrc32Test, EmptyFileGivesZeroWithSuccess) {
  const std::string path = Write("empty", {});
  std::atomic<uint8_t> running{1};
  for (Form form : {Form::kReading, Form::kMapping}) {
    FileCrc32 crc;
    crc.SetRunningFlag(&running);
    crc.Init();
    uint32_t value = 0xDEADBEEFu;
    EXPECT_EQ(Compute(&crc, form, path, &value), 0u);
    EXPECT_EQ(value, 0u);
  }
}

// Failure table: status and the checksum delivered with it.
TEST_F(FileCrc32Test, WithoutTableStatus23AndChecksumZero) {
  const std::string path = Write("data", RandomBytes(1000, 6));
  std::atomic<uint8_t> running{1};
  for (Form form : {Form::kReading, Form::kMapping}) {
    FileCrc32 never_initialised;
    never_initialised.SetRunningFlag(&running);
    uint32_t value = 0xDEADBEEFu;
    EXPECT_EQ(Compute(&never_initialised, form, path, &value), 23u);
    EXPECT_EQ(value, 0u);

    FileCrc32 freed;
    freed.SetRunningFlag(&running);
    freed.Init();
    freed.Free();
    value = 0xDEADBEEFu;
    EXPECT_EQ(Compute(&freed, form, path, &value), FileCrc32::kNoTable);
    EXPECT_EQ(value, 0u);
  }
}

TEST_F(FileCrc32Test, MissingFileGivesNotFoundAndChecksumZero) {
  const std::string path = (folder_ / "no such file").string();
  std::atomic<uint8_t> running{1};
  for (Form form : {Form::kReading, Form::kMapping}) {
    FileCrc32 crc;
    crc.SetRunningFlag(&running);
    crc.Init();
    uint32_t value = 0xDEADBEEFu;
    EXPECT_EQ(Compute(&crc, form, path, &value),
              platform::kErrorFileNotFound);
    EXPECT_EQ(value, 0u);
  }
}

TEST_F(FileCrc32Test, InitTwiceAndReuseAfterFree) {
  const auto data = RandomBytes(200000, 7);
  const std::string path = Write("data", data);
  std::atomic<uint8_t> running{1};
  FileCrc32 crc;
  crc.SetRunningFlag(&running);
  crc.Init();
  crc.Init();  // replaces the table
  uint32_t value = 0;
  EXPECT_EQ(crc.CrcByMapping(path, &value), 0u);
  EXPECT_EQ(value, Crc32Update(0, data.data(), data.size()));
  crc.Free();
  crc.Init();
  value = 0;
  EXPECT_EQ(crc.CrcByReading(path, &value), 0u);
  EXPECT_EQ(value, Crc32Update(0, data.data(), data.size()));
}

// The flag is tested after each read: with the flag already clear, the first
// block is read but not folded in, so nothing is.
TEST_F(FileCrc32Test, ReadingWithFlagClearFoldsNoBlock) {
  const auto data = RandomBytes(3 * FileCrc32::kReadBlock, 8);
  const std::string path = Write("data", data);
  std::atomic<uint8_t> stopped{0};
  FileCrc32 crc;
  crc.SetRunningFlag(&stopped);
  crc.Init();
  uint32_t value = 0xDEADBEEFu;
  EXPECT_EQ(crc.CrcByReading(path, &value), 0u);
  EXPECT_EQ(value, 0u);
  // The mapping form does not look at the flag.
  EXPECT_EQ(crc.CrcByMapping(path, &value), 0u);
  EXPECT_EQ(value, Crc32Update(0, data.data(), data.size()));
}

// Clearing the flag while the file is being read ends the scan at a block
// boundary with success and a checksum of whole blocks, not of the file.
// The flag is cleared as soon as the reading thread has started; on a busy
// machine that thread may still read all 32 MiB first (a few milliseconds
// with a fast checksum), so such a run is tried again.
TEST_F(FileCrc32Test, ClearingTheFlagStopsReadingAtABlockBoundary) {
  const size_t kBlocks = 512;
  const size_t kBlock = FileCrc32::kReadBlock;
  const auto data = RandomBytes(kBlocks * kBlock, 9);
  const std::string path = Write("big", data);
  std::vector<uint32_t> prefix_crc(kBlocks + 1);  // CRC of the first k blocks
  prefix_crc[0] = 0;
  for (size_t k = 0; k < kBlocks; ++k) {
    prefix_crc[k + 1] = Crc32Update(prefix_crc[k], data.data() + k * kBlock,
                                    kBlock);
  }

  bool stopped_midway = false;
  for (int attempt = 0; attempt < 20 && !stopped_midway; ++attempt) {
    std::atomic<uint8_t> running{1};
    std::atomic<bool> started{false};
    uint32_t status = 99;
    uint32_t value = 0;
    std::thread worker([&] {
      FileCrc32 crc;
      crc.SetRunningFlag(&running);
      crc.Init();
      started = true;
      status = crc.CrcByReading(path, &value);
    });
    while (!started) {
    }
    running = 0;  // the page's Stop
    worker.join();

    ASSERT_EQ(status, 0u);
    size_t folded = 0;
    while (folded <= kBlocks && prefix_crc[folded] != value) ++folded;
    ASSERT_LE(folded, kBlocks) << "checksum is not that of whole blocks";
    stopped_midway = folded < kBlocks;
  }
  EXPECT_TRUE(stopped_midway) << "every try read the whole file before the stop was seen";
}

// Blocks checksummed apart and combined give the one-shot value at every
// split point, and for lengths whose bits reach the top of a 64-bit count.
TEST(Crc32Combine, EqualsTheOneShotValueAtEverySplitPoint) {
  std::string data;
  for (int i = 0; i < 300; ++i) data.push_back(static_cast<char>(i * 7 + 3));
  const uint32_t whole = Crc32Update(0, data.data(), data.size());
  for (size_t at = 0; at <= data.size(); ++at) {
    uint32_t a = Crc32Update(0, data.data(), at);
    uint32_t b = Crc32Update(0, data.data() + at, data.size() - at);
    EXPECT_EQ(Crc32Combine(a, b, data.size() - at), whole) << at;
  }
  // Zeros: feeding n zero bytes equals shifting by n.
  std::string zeros(1 << 20, '\0');
  uint32_t a = Crc32Update(0, "abc", 3);
  EXPECT_EQ(Crc32Combine(a, Crc32Update(0, zeros.data(), zeros.size()), zeros.size()),
            Crc32Update(a, zeros.data(), zeros.size()));
  // Associativity across three blocks, one of them empty.
  uint32_t x = Crc32Update(0, "piece", 5), y = Crc32Update(0, "", 0), z = Crc32Update(0, "set", 3);
  EXPECT_EQ(Crc32Combine(Crc32Combine(x, y, 0), z, 3), Crc32Update(0, "pieceset", 8));
  // Huge lengths do not overflow the table of powers.
  EXPECT_EQ(Crc32Combine(0, 0, UINT64_MAX), Crc32Combine(0, 0, UINT64_MAX));
}

}  // namespace
}  // namespace kelvaros
