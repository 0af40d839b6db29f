// The source file's checksum read ahead of the split (FileCrc32): the
// standard CRC-32 of the file, the error of a missing file, and the run's
// flag ending the scan at a block boundary.
#include "core/split/source_checksum.h"

#include <gtest/gtest.h>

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
#include "transforms/crc32.h"

namespace kelvaros {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  return test_data::RandomBytes<std::vector<uint8_t>>(n, seed);
}

// A fresh folder under the system's temporary folder, removed afterwards.
class FileCrc32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device device;
    folder_ = fs::temp_directory_path() /
              ("kelvaros-crc-" + std::to_string(device()) + "-" + std::to_string(device()));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  std::string Write(const std::string& name, const std::vector<uint8_t>& data) {
    fs::path path = folder_ / name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    out.close();
    EXPECT_TRUE(out.good()) << path;
    return path.string();
  }

  fs::path folder_;
};

TEST_F(FileCrc32Test, GivesTheStandardCrcOfTheFile) {
  const size_t kBlock = FileCrc32::kReadBlock;
  // Empty, tiny, around one read block, several blocks and a tail.
  const size_t sizes[] = {0, 1, 9, kBlock - 1, kBlock, kBlock + 1, 5 * kBlock + 77};
  std::atomic<uint8_t> running{1};
  for (size_t size : sizes) {
    auto data = RandomBytes(size, static_cast<uint32_t>(size) + 5);
    if (size == 9) std::memcpy(data.data(), "123456789", 9);
    const std::string path = Write("file" + std::to_string(size), data);
    const uint32_t expected = Crc32Update(0, data.data(), data.size());
    if (size == 9) {
      EXPECT_EQ(expected, 0xCBF43926u);
    }
    FileCrc32 crc;
    crc.SetRunningFlag(&running);
    uint32_t value = 0xDEADBEEFu;
    EXPECT_EQ(crc.CrcByReading(path, &value), 0u) << "size " << size;
    EXPECT_EQ(value, expected) << "size " << size;
  }
}

TEST_F(FileCrc32Test, MissingFileGivesNotFoundAndChecksumZero) {
  const std::string path = (folder_ / "no such file").string();
  std::atomic<uint8_t> running{1};
  FileCrc32 crc;
  crc.SetRunningFlag(&running);
  uint32_t value = 0xDEADBEEFu;
  EXPECT_EQ(crc.CrcByReading(path, &value), platform::kErrorFileNotFound);
  EXPECT_EQ(value, 0u);
}

// The flag is tested after each read: with the flag already clear, the first
// block is read but not folded in, so nothing is.
TEST_F(FileCrc32Test, ReadingWithFlagClearFoldsNoBlock) {
  const auto data = RandomBytes(3 * FileCrc32::kReadBlock, 8);
  const std::string path = Write("data", data);
  std::atomic<uint8_t> stopped{0};
  FileCrc32 crc;
  crc.SetRunningFlag(&stopped);
  uint32_t value = 0xDEADBEEFu;
  EXPECT_EQ(crc.CrcByReading(path, &value), 0u);
  EXPECT_EQ(value, 0u);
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

}  // namespace
}  // namespace kelvaros
