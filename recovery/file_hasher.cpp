// Checksums of files from their bytes as they go by, on worker threads.
#include "recovery/file_hasher.h"

#include <algorithm>
#include <cstring>

#include "transforms/crc32.h"

namespace kelvaros::recovery {
namespace {

constexpr size_t kChunk = 1u << 20;  // bytes of one queued chunk at most

// Feeds `n` zero bytes to an MD5 and a CRC-32: the padding of a slice.
void AbsorbZeros(uint64_t n, Md5Digest* md5, uint32_t* crc) {
  static const uint8_t zeros[64 * 1024] = {};
  while (n > 0) {
    size_t step = static_cast<size_t>(std::min<uint64_t>(n, sizeof zeros));
    md5->Absorb(zeros, step);
    *crc = Crc32Update(*crc, zeros, step);
    n -= step;
  }
}

}  // namespace

void FileHasher::Absorb(const uint8_t* data, size_t n) {
  FileHasher* self = this;
  AbsorbMany(&self, &data, &n, 1);
}

// Within the first slice, that slice's checksums are the whole file's (its
// CRC-32 is not taken past it); past it, each slice has its own. Each round
// takes every file up to the end of its slice at most, its MD5s together.
void FileHasher::AbsorbMany(FileHasher* const* hashers, const uint8_t* const* data,
                            const size_t* lengths, size_t count) {
  std::vector<const uint8_t*> at(data, data + count);
  std::vector<size_t> left(lengths, lengths + count);
  std::vector<size_t> steps(count);
  std::vector<Md5Digest*> digests;
  std::vector<const uint8_t*> from;
  std::vector<size_t> sizes;
  for (;;) {
    digests.clear();
    from.clear();
    sizes.clear();
    for (size_t i = 0; i < count; ++i) {
      FileHasher& h = *hashers[i];
      size_t step = left[i];
      if (h.slice_size_ != 0) {
        step = static_cast<size_t>(
            std::min<uint64_t>(step, h.slice_size_ - h.length_ % h.slice_size_));
      }
      steps[i] = step;
      if (step == 0) continue;
      if (h.length_ < k16kLength) {
        h.head_.Absorb(at[i], static_cast<size_t>(std::min<uint64_t>(step, k16kLength - h.length_)));
      }
      digests.push_back(&h.whole_);
      from.push_back(at[i]);
      sizes.push_back(step);
      if (h.slice_size_ == 0 || h.length_ < h.slice_size_) {
        h.crc_ = Crc32Update(h.crc_, at[i], step);
      } else {
        digests.push_back(&h.slice_md5_);
        from.push_back(at[i]);
        sizes.push_back(step);
        h.slice_crc_ = Crc32Update(h.slice_crc_, at[i], step);
      }
    }
    if (digests.empty()) return;
    Md5Digest::AbsorbMany(digests.data(), from.data(), sizes.data(), digests.size());
    for (size_t i = 0; i < count; ++i) {
      if (steps[i] == 0) continue;
      FileHasher& h = *hashers[i];
      h.length_ += steps[i];
      at[i] += steps[i];
      left[i] -= steps[i];
      if (h.slice_size_ != 0 && h.length_ % h.slice_size_ == 0) h.EndSlice();
    }
  }
}

uint32_t FileHasher::WholeCrc() const {
  if (slice_size_ == 0 || length_ <= slice_size_) return crc_;
  uint32_t crc = crc_;
  for (size_t i = 1; i < slices_.size(); ++i) crc = Crc32Combine(crc, slices_[i].crc32, slice_size_);
  return Crc32Combine(crc, slice_crc_, length_ % slice_size_);
}

void FileHasher::EndSlice() {
  SliceChecksum done;
  if (length_ == slice_size_) {
    Md5Digest first = whole_;
    first.Finish(done.md5.data());
    done.crc32 = crc_;
  } else {
    slice_md5_.Finish(done.md5.data());
    done.crc32 = slice_crc_;
    slice_md5_.Start();
    slice_crc_ = 0;
  }
  slices_.push_back(done);
}

bool FileHasher::Finish(uint64_t slice_size, FileHashes* out) const {
  if (slice_size == 0) return false;
  if (length_ > slice_size && slice_size != slice_size_) return false;
  *out = FileHashes();
  out->length = length_;
  Md5Digest whole = whole_;
  whole.Finish(out->md5.data());
  Md5Digest head = head_;
  head.Finish(out->md5_16k.data());
  if (length_ == 0) return true;
  if (length_ <= slice_size) {
    Md5Digest slice = whole_;
    uint32_t crc = WholeCrc();
    AbsorbZeros(slice_size - length_, &slice, &crc);
    SliceChecksum only;
    slice.Finish(only.md5.data());
    only.crc32 = crc;
    out->slices.push_back(only);
    return true;
  }
  out->slices = slices_;
  const uint64_t tail = length_ % slice_size;
  if (tail != 0) {
    Md5Digest last = slice_md5_;
    uint32_t crc = slice_crc_;
    AbsorbZeros(slice_size - tail, &last, &crc);
    SliceChecksum end;
    last.Finish(end.md5.data());
    end.crc32 = crc;
    out->slices.push_back(end);
  }
  return true;
}


ParallelHasher::ParallelHasher(unsigned threads, size_t memory_limit)
    : memory_limit_(std::max(memory_limit, 2 * kChunk)) {
  for (unsigned t = 0; t < std::max(1u, threads); ++t) threads_.emplace_back([this] { Work(); });
}

ParallelHasher::~ParallelHasher() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  work_ready_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

size_t ParallelHasher::Add(uint64_t slice_size) {
  std::lock_guard<std::mutex> lock(mutex_);
  streams_.push_back(std::make_unique<Stream>(slice_size));
  return streams_.size() - 1;
}

std::vector<uint8_t> ParallelHasher::TakeBuffer() {
  if (spare_.empty()) {
    std::vector<uint8_t> buffer;
    buffer.reserve(kChunk);
    return buffer;
  }
  std::vector<uint8_t> buffer = std::move(spare_.back());
  spare_.pop_back();
  buffer.clear();
  return buffer;
}

void ParallelHasher::Absorb(size_t file, const uint8_t* data, size_t n) {
  while (n > 0) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (queued_ + kChunk > memory_limit_) {
      work_ready_.notify_all();  // partly filled chunks too, to make room
      drained_.wait(lock, [this] { return queued_ + kChunk <= memory_limit_; });
    }
    Stream& stream = *streams_[file];
    // Small writes (compressed records) gather into chunks; a chunk still
    // queued has not been taken by a worker.
    if (stream.chunks.empty() || stream.chunks.back().size() == kChunk) {
      stream.chunks.push_back(TakeBuffer());
      queued_ += kChunk;
    }
    std::vector<uint8_t>& chunk = stream.chunks.back();
    size_t step = std::min(n, kChunk - chunk.size());
    chunk.insert(chunk.end(), data, data + step);
    data += step;
    n -= step;
    const bool ready = chunk.size() == kChunk;
    lock.unlock();
    if (ready) work_ready_.notify_one();
  }
}

const FileHasher& ParallelHasher::Result(size_t file) {
  std::unique_lock<std::mutex> lock(mutex_);
  Stream& stream = *streams_[file];
  work_ready_.notify_all();  // partly filled chunks are due now
  drained_.wait(lock, [&stream] { return stream.chunks.empty() && !stream.busy; });
  return stream.hasher;
}

// Takes the next chunk of a file no other thread is hashing, the earliest
// file first; a chunk taken while partly filled leaves the producer to start
// another.
void ParallelHasher::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    Stream* picked = nullptr;
    for (size_t i = 0; i < streams_.size() && picked == nullptr; ++i) {
      Stream& stream = *streams_[i];
      if (!stream.busy && !stream.chunks.empty()) picked = &stream;
    }
    if (picked == nullptr) {
      if (stop_) return;
      work_ready_.wait(lock);
      continue;
    }
    std::vector<uint8_t> chunk = std::move(picked->chunks.front());
    picked->chunks.pop_front();
    picked->busy = true;
    lock.unlock();
    picked->hasher.Absorb(chunk.data(), chunk.size());
    lock.lock();
    picked->busy = false;
    queued_ -= kChunk;
    spare_.push_back(std::move(chunk));
    drained_.notify_all();
  }
}

}  // namespace kelvaros::recovery
