// Checksums taken as bytes go by: the same as those of the whole file at
// every split point, from any number of files fed at once, and recovery
// files made with them the same bytes as those made by reading the files.
#include "recovery/file_hasher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>

#include "recovery/recovery.h"
#include "tests/unit/platform/temp_folder.h"
#include "transforms/crc32.h"
#include "tests/unit/random_bytes.h"

namespace kelvaros::recovery {
namespace {

using platform::testing::ReadBytes;
using platform::testing::TempFolder;
using platform::testing::WriteBytes;

using test_data::RandomBytes;

Md5Value Md5Of(const std::string& bytes) { return Md5Digest::DigestOfText(bytes); }

// The checksums straight from the definition: each slice padded with zeros.
FileHashes Expected(const std::string& bytes, uint64_t slice) {
  FileHashes h;
  h.length = bytes.size();
  h.md5 = Md5Of(bytes);
  h.md5_16k = Md5Of(bytes.substr(0, k16kLength));
  for (size_t at = 0; at < bytes.size(); at += slice) {
    std::string padded = bytes.substr(at, slice);
    padded.resize(slice, '\0');
    SliceChecksum s;
    s.md5 = Md5Of(padded);
    s.crc32 = Crc32Update(0, padded.data(), padded.size());
    h.slices.push_back(s);
  }
  return h;
}

void ExpectSame(const FileHashes& a, const FileHashes& b) {
  EXPECT_EQ(a.length, b.length);
  EXPECT_EQ(a.md5, b.md5);
  EXPECT_EQ(a.md5_16k, b.md5_16k);
  ASSERT_EQ(a.slices.size(), b.slices.size());
  for (size_t i = 0; i < a.slices.size(); ++i) {
    EXPECT_EQ(a.slices[i].md5, b.slices[i].md5) << "slice " << i;
    EXPECT_EQ(a.slices[i].crc32, b.slices[i].crc32) << "slice " << i;
  }
}

TEST(FileHasher, SameChecksumsAtEverySplitPoint) {
  struct Case {
    size_t length;
    uint64_t hashed_for;  // the slice size expected while hashing
    uint64_t slice;       // the one settled at the end
  };
  const Case cases[] = {
      {0, 0, 64},          {1, 0, 4},            {3, 4, 4},
      {4096, 1024, 1024},  {4097, 1024, 1024},   {16384, 0, 16384},
      {16385, 4096, 4096}, {40000, 16384, 16384}, {40000, 8, 40000},  // one slice after all
      {40000, 0, 40004},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " bytes hashed for " << c.hashed_for
                                    << ", slices of " << c.slice);
    const std::string bytes = RandomBytes(c.length, static_cast<uint32_t>(c.length));
    const FileHashes expected = Expected(bytes, c.slice);
    std::vector<size_t> splits = {0, c.length / 2, c.length};
    for (size_t at = 1; at < c.length && at < 64; at += 7) splits.push_back(at);
    if (c.length > 16384) splits.push_back(16384);
    if (c.hashed_for != 0 && c.hashed_for < c.length) {
      splits.push_back(c.hashed_for);
      splits.push_back(c.hashed_for + 1);
      splits.push_back(c.hashed_for - 1);
    }
    for (size_t split : splits) {
      FileHasher hasher(c.hashed_for);
      hasher.Absorb(reinterpret_cast<const uint8_t*>(bytes.data()), split);
      hasher.Absorb(reinterpret_cast<const uint8_t*>(bytes.data()) + split, c.length - split);
      FileHashes got;
      ASSERT_TRUE(hasher.Finish(c.slice, &got)) << "split at " << split;
      ExpectSame(got, expected);
    }
  }
}

// A file longer than one slice hashed for another slice size cannot give
// its slices' checksums; it must be read again.
TEST(FileHasher, LongerFileHashedForAnotherSliceSizeIsRefused) {
  const std::string bytes = RandomBytes(5000, 1);
  for (uint64_t hashed_for : {0ull, 1024ull, 4096ull}) {
    FileHasher hasher(hashed_for);
    hasher.Absorb(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    FileHashes got;
    EXPECT_FALSE(hasher.Finish(2048, &got)) << hashed_for;
    EXPECT_TRUE(hasher.Finish(8192, &got)) << hashed_for;  // one slice
  }
}

// Files hashed in step, their MD5s side by side in vector lanes: each
// gets its own checksums, whatever the others' lengths and slice sizes and
// however the bytes are cut into rounds (some files run out first).
TEST(FileHasher, FilesHashedInStepGetTheirOwnChecksums) {
  struct File {
    size_t length;
    uint64_t slice;
  };
  const File files[] = {{0, 64},        {1, 4},         {5000, 1024},  {16385, 4096},
                        {40000, 16384}, {40000, 40004}, {70001, 8192}, {64 * 300, 64 * 100},
                        {9000, 0},      {33333, 1028},  {12345, 4},    {20000, 20000},
                        {100, 64},      {65536, 65536}, {7777, 2048},  {50000, 12500},
                        {30000, 3000},  {99, 100}};
  const size_t n = sizeof files / sizeof files[0];
  for (size_t chunk : {1000u, 4096u, 65536u}) {
    std::vector<std::string> bytes;
    std::vector<FileHasher> hashers;
    for (size_t i = 0; i < n; ++i) {
      bytes.push_back(RandomBytes(files[i].length, static_cast<uint32_t>(i + 1)));
      hashers.emplace_back(files[i].slice);
    }
    for (size_t at = 0;; at += chunk) {
      std::vector<FileHasher*> group;
      std::vector<const uint8_t*> data;
      std::vector<size_t> lengths;
      for (size_t i = 0; i < n; ++i) {
        if (at >= bytes[i].size()) continue;
        group.push_back(&hashers[i]);
        data.push_back(reinterpret_cast<const uint8_t*>(bytes[i].data()) + at);
        lengths.push_back(std::min(chunk, bytes[i].size() - at));
      }
      if (group.empty()) break;
      FileHasher::AbsorbMany(group.data(), data.data(), lengths.data(), group.size());
    }
    for (size_t i = 0; i < n; ++i) {
      SCOPED_TRACE(testing::Message() << "file " << i << ", rounds of " << chunk);
      const uint64_t slice = files[i].slice != 0 ? files[i].slice : 12000;
      FileHashes got;
      ASSERT_TRUE(hashers[i].Finish(slice, &got));
      ExpectSame(got, Expected(bytes[i], slice));
    }
  }
}

// A file hashed for one slice size that turns out to be one slice at a
// larger size gives that slice's checksums too: the whole file's CRC-32
// follows from its slices' ones.
TEST(FileHasher, LongerFileIsOneSliceAtALargerSize) {
  const std::string bytes = RandomBytes(10000, 3);
  for (uint64_t hashed_for : {1024ull, 2500ull, 5000ull, 9996ull}) {
    FileHasher hasher(hashed_for);
    hasher.Absorb(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    FileHashes got;
    ASSERT_TRUE(hasher.Finish(10000, &got)) << hashed_for;
    ExpectSame(got, Expected(bytes, 10000));
    ASSERT_TRUE(hasher.Finish(16384, &got)) << hashed_for;
    ExpectSame(got, Expected(bytes, 16384));
  }
}

TEST(ParallelHasher, FilesFedAtOnceInAnyPiecesGiveTheirOwnChecksums) {
  const size_t kFiles = 5;
  std::vector<std::string> contents;
  for (size_t f = 0; f < kFiles; ++f) {
    contents.push_back(RandomBytes(3000000 + 77777 * f, static_cast<uint32_t>(f + 1)));
  }
  for (unsigned threads : {1u, 2u, 3u}) {
    SCOPED_TRACE(threads);
    // The smallest queue: the producer waits for the workers often.
    ParallelHasher hasher(threads, 0);
    std::vector<size_t> ids;
    for (size_t f = 0; f < kFiles; ++f) ids.push_back(hasher.Add(f % 2 == 0 ? 65536 : 0));
    std::mt19937 random(threads);
    std::vector<size_t> at(kFiles, 0);
    for (bool more = true; more;) {
      more = false;
      for (size_t f = 0; f < kFiles; ++f) {
        size_t n = std::min<size_t>(random() % 300000, contents[f].size() - at[f]);
        hasher.Absorb(ids[f], reinterpret_cast<const uint8_t*>(contents[f].data()) + at[f], n);
        at[f] += n;
        more |= at[f] < contents[f].size();
      }
    }
    for (size_t f = 0; f < kFiles; ++f) {
      // Files hashed for no slice size: one slice of 4 MB.
      const uint64_t slice = f % 2 == 0 ? 65536 : 4000000;
      FileHashes got;
      ASSERT_TRUE(hasher.Result(ids[f]).Finish(slice, &got));
      ExpectSame(got, Expected(contents[f], slice));
    }
  }
}

// Recovery files from checksums taken as the files were written are the
// same bytes as those made by reading the files; checksums that no longer
// fit a file (its size changed) are not used.
TEST(FileHasher, RecoveryFilesFromTakenChecksumsAreTheSame) {
  struct Case {
    const char* what;
    std::vector<size_t> sizes;
    uint64_t slice;
    uint32_t recovery;
    const char* given;  // per file: 'h' checksums given, '.' none, 's' stale ones
    size_t budget;
  };
  const Case cases[] = {
      {"all given, one slice each", {70000, 70000, 12345}, 70000, 2, "hhh", kDefaultMemoryBudget},
      {"the first read, the others given", {70000, 70000, 12345}, 70000, 3, ".hh", kDefaultMemoryBudget},
      {"longer files, small columns", {70000, 33333, 4}, 8192, 9, "h.h", 9 * 1024},
      {"a stale one is read", {40000, 40000}, 4096, 4, "sh", kDefaultMemoryBudget},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    CreateRequest plain, taken;
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      const std::string name = "f" + std::to_string(i);
      const std::string bytes = RandomBytes(c.sizes[i], static_cast<uint32_t>(7 + i));
      WriteBytes(folder / name, bytes);
      plain.files.push_back({folder / name, name, nullptr});
      InputFile file{folder / name, name, nullptr};
      if (c.given[i] != '.') {
        FileHasher hasher(c.slice);
        // A stale checksum: of the file before its last byte changed.
        std::string seen = bytes;
        if (c.given[i] == 's') seen.back() ^= 1;
        hasher.Absorb(reinterpret_cast<const uint8_t*>(seen.data()), seen.size());
        auto hashes = std::make_shared<FileHashes>();
        ASSERT_TRUE(hasher.Finish(c.slice, hashes.get()));
        if (c.given[i] == 's') hashes->length += 1;  // as if the file had been cut since
        file.hashes = hashes;
      }
      taken.files.push_back(file);
    }
    for (CreateRequest* r : {&plain, &taken}) {
      r->slice_size = c.slice;
      r->recovery_count = c.recovery;
      r->creator = "Kelvaros unit tests";
      r->memory_budget = c.budget;
    }
    plain.output_prefix = folder / "plain";
    taken.output_prefix = folder / "taken";
    CreateResult a = CreateRecoveryFiles(plain, Progress());
    CreateResult b = CreateRecoveryFiles(taken, Progress());
    ASSERT_EQ(a.status, Status::kDone);
    ASSERT_EQ(b.status, Status::kDone);
    ASSERT_EQ(a.written.size(), b.written.size());
    for (size_t i = 0; i < a.written.size(); ++i) {
      EXPECT_EQ(ReadBytes(a.written[i]), ReadBytes(b.written[i])) << b.written[i];
    }
  }
}

}  // namespace
}  // namespace kelvaros::recovery
