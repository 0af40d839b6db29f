// The checksums a recovery set records of each file (whole-file MD5, the
// MD5 of its first 16 KiB, MD5 and CRC-32 of each slice), taken from the
// file's bytes as they go by, and many files hashed at once on worker
// threads while their bytes are still being produced. Making recovery files
// for files hashed this way needs no second read of them for checksums.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "recovery/packets.h"
#include "transforms/md5.h"

namespace kelvaros::recovery {

struct FileHashes {
  uint64_t length = 0;
  Md5Value md5{};
  Md5Value md5_16k{};
  std::vector<SliceChecksum> slices;  // each slice padded with zeros
};

// One file's checksums from its bytes in order. The slice size may be
// settled only after the bytes were seen: a file no longer than the final
// slice size is one slice, whose checksums follow from the whole file's;
// longer files need the slice size given at the start.
class FileHasher {
 public:
  // slice_size: the expected slice size (0: none expected).
  explicit FileHasher(uint64_t slice_size = 0) : slice_size_(slice_size) {}
  void Absorb(const uint8_t* data, size_t n);
  // Absorbs data[i][0, lengths[i]) into *hashers[i] for each i < count,
  // their MD5s worked on side by side (see Md5Digest::AbsorbMany): many
  // files hashed in step cost little more than one. The hashers must be
  // distinct.
  static void AbsorbMany(FileHasher* const* hashers, const uint8_t* const* data,
                         const size_t* lengths, size_t count);
  uint64_t length() const { return length_; }
  // The checksums at `slice_size` (a multiple of 4, nonzero); false when
  // the file is longer than one slice of that size and that is not the size
  // it was hashed for.
  bool Finish(uint64_t slice_size, FileHashes* out) const;

 private:
  void EndSlice();  // a slice at slice_size_ has just been completed
  uint32_t WholeCrc() const;  // of every byte so far, from the slices' ones

  uint64_t slice_size_;
  uint64_t length_ = 0;
  Md5Digest whole_;
  Md5Digest head_;  // the first 16 KiB
  uint32_t crc_ = 0;  // of the whole file, or its first slice at slice_size_
  // Slices at slice_size_, once the file is longer than one: the finished
  // ones and the one under way.
  std::vector<SliceChecksum> slices_;
  Md5Digest slice_md5_;
  uint32_t slice_crc_ = 0;
};

// Files hashed on worker threads: each file's bytes are copied into a
// bounded queue as they come, and each file is hashed in order by one
// thread at a time, different files by different threads at once.
class ParallelHasher {
 public:
  // memory_limit: bytes queued at most; Absorb waits while it is full.
  ParallelHasher(unsigned threads, size_t memory_limit);
  ~ParallelHasher();
  ParallelHasher(const ParallelHasher&) = delete;
  ParallelHasher& operator=(const ParallelHasher&) = delete;

  // A new file, hashed for `slice_size` (see FileHasher); its number.
  size_t Add(uint64_t slice_size);
  void Absorb(size_t file, const uint8_t* data, size_t n);
  // Waits until every byte given so far is hashed; the file's hasher.
  const FileHasher& Result(size_t file);

 private:
  struct Stream {
    explicit Stream(uint64_t slice_size) : hasher(slice_size) {}
    FileHasher hasher;
    std::deque<std::vector<uint8_t>> chunks;
    bool busy = false;
  };
  void Work();
  std::vector<uint8_t> TakeBuffer();

  std::mutex mutex_;
  std::condition_variable work_ready_;  // a chunk queued, or stop
  std::condition_variable drained_;     // a chunk hashed
  std::vector<std::unique_ptr<Stream>> streams_;
  std::vector<std::vector<uint8_t>> spare_;  // hashed chunks kept for reuse
  size_t queued_ = 0;
  size_t memory_limit_;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace kelvaros::recovery
