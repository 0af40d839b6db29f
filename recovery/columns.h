// What making recovery files and repairing share: slices worked on in
// columns of a bounded width, an accumulator whose threads add GF(2^16)
// multiples of a batch of input columns into the output columns, the two
// batches that take turns, and the files a run removes when it fails.
// Internal to recovery/ (recovery.h is the way in).
#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "recovery/file_hasher.h"
#include "recovery/gf16.h"

namespace kelvaros::recovery {

// Slices are worked on in columns of at most kMaxWindow bytes: every input
// slice's column is read once into a small reused buffer, and the output
// columns are written out before the next. Small buffers matter: memory
// touched for the first time costs far more than a copy on some systems.
inline constexpr size_t kMaxWindow = 1u << 20;
// Input read ahead of the workers: at columns of 1 MiB, sixteen slices, so
// that as many files as MD5 has lanes are hashed side by side.
inline constexpr size_t kBatchBytes = 16u << 20;
inline constexpr size_t kTile = 32u << 10;       // bytes of a slice worked on at once
inline constexpr size_t kReadBlock = 1u << 20;

std::string InFolder(const std::string& folder, const std::string& name);

// Output slices and the threads that add batches of input into them.
class Accumulator {
 public:
  Accumulator(size_t outputs, size_t window, unsigned threads)
      : outputs_(outputs), window_(window), threads_(std::max(1u, threads)),
        size_(outputs * window), data_(new uint8_t[outputs * window]) {}

  uint8_t* output(size_t k) { return data_.get() + k * window_; }
  void Clear() { std::memset(data_.get(), 0, size_); }

  // Starts adding factors[k * n + i] * inputs[i] into every output k over
  // `length` bytes; Wait() ends it. Inputs and factors must stay put.
  // `jobs` (optional) run first, spread over the threads: work on the inputs
  // that needs no order, such as the checksums of whole files.
  void Start(const std::vector<const uint8_t*>* inputs, const std::vector<uint16_t>* factors,
             size_t length, const std::vector<std::function<void()>>* jobs = nullptr) {
    Wait();
    // Each thread owns a column range of every output, so no two threads
    // write the same bytes.
    size_t share = ((length / threads_) + 63) & ~static_cast<size_t>(63);
    for (unsigned t = 0; t < threads_; ++t) {
      size_t from = std::min(length, t * share);
      size_t to = t + 1 == threads_ ? length : std::min(length, from + share);
      workers_.emplace_back([this, inputs, factors, from, to, jobs, t] {
        if (jobs != nullptr) {
          for (size_t j = t; j < jobs->size(); j += threads_) (*jobs)[j]();
        }
        if (from < to) Work(*inputs, *factors, from, to);
      });
    }
  }
  void Wait() {
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
  }
  ~Accumulator() { Wait(); }

 private:
  void Work(const std::vector<const uint8_t*>& inputs, const std::vector<uint16_t>& factors,
            size_t from, size_t to) {
    const size_t n = inputs.size();
    for (size_t tile = from; tile < to; tile += kTile) {
      size_t length = std::min(kTile, to - tile);
      for (size_t i = 0; i < n; ++i) {
        for (size_t k = 0; k < outputs_; ++k) {
          MulAdd(output(k) + tile, inputs[i] + tile, length, factors[k * n + i]);
        }
      }
    }
  }

  size_t outputs_;
  size_t window_;
  unsigned threads_;
  size_t size_;
  std::unique_ptr<uint8_t[]> data_;  // left unset until Clear or a read
  std::vector<std::thread> workers_;
};

// Two input buffers: one is read while the workers use the other.
struct Batch {
  std::unique_ptr<uint8_t[]> data;  // capacity slots, filled by reads
  std::vector<const uint8_t*> inputs;
  std::vector<uint32_t> slices;  // global slice index of each input
  std::vector<uint16_t> factors;
  std::vector<std::function<void()>> jobs;
  // Files hashed from the batch's slots (each at most once) and their bytes.
  std::vector<FileHasher*> hashers;
  std::vector<const uint8_t*> hashed;
  std::vector<size_t> hashed_lengths;
  size_t capacity = 0;
  size_t count = 0;
  uint8_t* slot(size_t i, size_t window) { return data.get() + i * window; }
  void Empty() {
    count = 0;
    slices.clear();
    jobs.clear();
    hashers.clear();
    hashed.clear();
    hashed_lengths.clear();
  }
};

// Reads [offset, offset + n) of an open file into `to`, zero-filling what
// lies beyond its end. False on a read error.
bool ReadPadded(platform::File& file, uint64_t length, uint64_t offset, uint8_t* to, size_t n);

// Column width for `outputs` output slices within `budget` bytes.
size_t WindowFor(uint64_t slice_size, size_t outputs, size_t budget);

// How many threads share `chains` MD5 chains worked on side by side: where
// MD5 has vector lanes, a thread for each group of lanes (eight chains or
// more in one group on one core outrun two cores taking a chain at a time;
// figures in bench/NOTES.md); elsewhere every thread, a chain at a time.
unsigned ChainShares(size_t chains, unsigned threads);

// Removes files made by a run that did not finish.
struct MadeFiles {
  std::vector<std::string> paths;
  bool keep = false;
  ~MadeFiles() {
    if (keep) return;
    for (const std::string& path : paths) platform::RemoveFile(path);
  }
};

}  // namespace kelvaros::recovery
