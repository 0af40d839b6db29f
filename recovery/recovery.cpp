// Making recovery files, checking files against a recovery set, and
// rebuilding what is missing. All three reduce to one kernel: sums of
// GF(2^16) multiples of input slices into a few output slices, computed a
// window of bytes at a time on worker threads while the next batch of input
// is read.
#include "recovery/recovery.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "platform/platform.h"
#include "recovery/gf16.h"
#include "recovery/read_in_step.h"
#include "recovery/solve.h"
#include "transforms/crc32.h"
#include "transforms/md5_lanes.h"

namespace kelvaros::recovery {
namespace {

// Slices are worked on in columns of at most kMaxWindow bytes: every input
// slice's column is read once into a small reused buffer, and the output
// columns are written out before the next. Small buffers matter: memory
// touched for the first time costs far more than a copy on some systems.
constexpr size_t kMaxWindow = 1u << 20;
// Input read ahead of the workers: at columns of 1 MiB, sixteen slices, so
// that as many files as MD5 has lanes are hashed side by side.
constexpr size_t kBatchBytes = 16u << 20;
constexpr size_t kTile = 32u << 10;       // bytes of a slice worked on at once
constexpr size_t kReadBlock = 1u << 20;

// File IDs in the order of the main packet: as 16-byte little-endian numbers.
bool IdLess(const Md5Value& a, const Md5Value& b) {
  for (int i = 15; i >= 0; --i) {
    if (a[i] != b[i]) return a[i] < b[i];
  }
  return false;
}

std::string InFolder(const std::string& folder, const std::string& name) {
  return folder + platform::kPathSeparator + name;
}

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
bool ReadPadded(platform::File& file, uint64_t length, uint64_t offset, uint8_t* to, size_t n) {
  size_t have = offset >= length ? 0 : static_cast<size_t>(std::min<uint64_t>(n, length - offset));
  if (have > 0) {
    if (!file.Seek(offset) || file.Read(to, have) != have) return false;
  }
  std::memset(to + have, 0, n - have);
  return true;
}

size_t WindowFor(uint64_t slice_size, size_t outputs, size_t budget) {
  uint64_t window = outputs == 0 ? slice_size : std::min<uint64_t>(budget / outputs, kMaxWindow);
  window &= ~static_cast<uint64_t>(63);
  if (window < 64) window = 64;
  return static_cast<size_t>(std::min<uint64_t>(window, slice_size));
}

// How many threads share `chains` MD5 chains worked on side by side: where
// MD5 has vector lanes, a thread for each group of lanes (eight chains or
// more in one group on one core outrun two cores taking a chain at a time;
// figures in bench/NOTES.md); elsewhere every thread, a chain at a time.
unsigned ChainShares(size_t chains, unsigned threads) {
  const size_t lanes = Md5LaneWidth();
  const size_t shares = lanes >= 8 && chains >= 8 ? (chains + lanes - 1) / lanes : chains;
  return static_cast<unsigned>(std::max<size_t>(1, std::min<size_t>(std::max(1u, threads), shares)));
}

size_t Digits(uint64_t n) {
  size_t digits = 1;
  while (n >= 10) {
    n /= 10;
    ++digits;
  }
  return digits;
}

std::string Padded(uint64_t n, size_t width) {
  std::string text = std::to_string(n);
  return std::string(width > text.size() ? width - text.size() : 0, '0') + text;
}

// The packets that describe the set, written into every recovery file.
std::string DescriptionPackets(const Md5Value& set_id, const std::string& main_body,
                               const std::vector<FileDescription>& files,
                               const std::string& creator) {
  std::string out = MakePacket(set_id, kTypeMain, main_body);
  for (const FileDescription& file : files) {
    out += MakePacket(set_id, kTypeFileDescription, FileDescriptionBody(file));
  }
  for (const FileDescription& file : files) {
    out += MakePacket(set_id, kTypeSliceChecksums, SliceChecksumBody(file));
  }
  out += MakePacket(set_id, kTypeCreator, CreatorBody(creator));
  return out;
}

// The whole-file MD5 of the file at `path`, `length` bytes long, read by
// the in-step reader as a group of one; false when it cannot be read.
bool Md5OfFile(const std::string& path, uint64_t length, Md5Value* md5) {
  std::vector<platform::File> file(1);
  if (!file[0].Open(path, platform::File::Mode::kReadSequential)) return false;
  std::vector<bool> live(1, true);
  Md5Digest whole;
  StepReader(1).Read(file, {length}, &live, [&](const StepRound& round) {
    whole.Absorb(round.data[0], round.sizes[0]);
    return true;
  });
  if (!live[0]) return false;
  whole.Finish(md5->data());
  return true;
}

// Files read in step, a round of kStepRead bytes of each at a time, hashed
// together (FileHasher::AbsorbMany); the whole-file MD5s and the slice
// checksums at slice_size. `advanced` hears of every round; false when
// `stopped` says so or a file is unreadable (*failed names it).
bool HashFilesInStep(const std::vector<std::string>& paths, const std::vector<uint64_t>& lengths,
                     uint64_t slice_size, std::vector<FileHashes>* out,
                     const std::function<bool()>& stopped,
                     const std::function<void(uint64_t)>& advanced, std::string* failed) {
  out->assign(paths.size(), FileHashes());
  StepReader reader(paths.size());
  for (size_t first = 0; first < paths.size(); first += kStepFiles) {
    const size_t n = std::min(kStepFiles, paths.size() - first);
    std::vector<platform::File> inputs(n);
    std::vector<FileHasher> hashers;
    for (size_t i = 0; i < n; ++i) {
      hashers.emplace_back(slice_size);
      if (!inputs[i].Open(paths[first + i], platform::File::Mode::kReadSequential)) {
        *failed = paths[first + i];
        return false;
      }
    }
    const std::vector<uint64_t> group_lengths(lengths.begin() + first, lengths.begin() + first + n);
    std::vector<bool> live(n, true);
    std::vector<FileHasher*> group;
    bool stopped_now = false;
    reader.Read(inputs, group_lengths, &live, [&](const StepRound& round) {
      if (std::find(live.begin(), live.end(), false) != live.end()) return false;
      group.clear();
      for (size_t i : round.files) group.push_back(&hashers[i]);
      FileHasher::AbsorbMany(group.data(), round.data.data(), round.sizes.data(), group.size());
      if (advanced) advanced(round.bytes);
      stopped_now = stopped();
      return !stopped_now;
    });
    for (size_t i = 0; i < n; ++i) {
      if (live[i]) continue;
      *failed = paths[first + i];
      return false;
    }
    if (stopped_now) return false;
    for (size_t i = 0; i < n; ++i) hashers[i].Finish(slice_size, &(*out)[first + i]);
  }
  return true;
}

// Removes files made by a run that did not finish.
struct MadeFiles {
  std::vector<std::string> paths;
  bool keep = false;
  ~MadeFiles() {
    if (keep) return;
    for (const std::string& path : paths) platform::RemoveFile(path);
  }
};

// Solves for the missing slices (recovery/solve.h): m independent rows
// among `exponents` (*rows, ascending) and the inverse of their
// coefficients over the missing slices' constants.
Status InvertCoefficients(const std::vector<uint32_t>& exponents,
                          const std::vector<uint16_t>& constants, const Progress& progress,
                          std::vector<size_t>* rows, std::vector<uint16_t>* inverse) {
  switch (ChooseAndInvert(RecoveryCoefficients(exponents, constants), exponents.size(),
                          constants.size(), progress.running, rows, inverse)) {
    case SolveResult::kSolved:
      return Status::kDone;
    case SolveResult::kStopped:
      return Status::kStopped;
    case SolveResult::kSingular:
      break;
  }
  return Status::kUnsolvable;
}

// Making the recovery files of a request, as a list of stages; each stage
// returns false when the run ends there, with result_ set.
//
// The files' checksums (whole-file MD5, slice MD5s and CRCs) reach the
// description by one of three routes, and all three stay because each saves
// a read of the data: checksums taken while the caller wrote the file
// (InputFile::hashes) are used as they are; a file of one slice at most is
// hashed from the column buffers as they pass, its columns coming in the
// file's order; a longer file's columns come slice by slice out of the
// file's order, so it is read once more, in step with the others, by
// hashing threads of its own (FileHasher::AbsorbMany either way).
class Creator {
 public:
  Creator(const CreateRequest& request, const Progress& progress)
      : request_(request), progress_(progress), slice_size_(request.slice_size),
        rc_(request.recovery_count) {}
  ~Creator() { StopHashing(); }

  CreateResult Process() {
    // The request and its files: sizes, first 16 KiB, checksums taken as
    // they were written; the slice count and the main packet's order.
    if (!Accepted() || !DescribeFiles() || !OrderFiles()) return result_;
    // Room for every recovery file, then the buffers and the files open.
    if (!CheckRoom() || !MakeBuffers() || !OpenOutputs() || !OpenInputs()) return result_;
    // The longer files hashed beside the recovery data; the data made a
    // column pass at a time; the description completed with the hashes.
    StartHashing();
    for (uint64_t pass = 0; pass < passes_; ++pass) {
      if (!MakePass(pass)) return result_;
    }
    if (!CollectHashes()) return result_;
    // The packets written, then the files take their names.
    if (WriteVolumes() && WriteIndex()) Publish();
    return result_;
  }

 private:
  bool Fail(Status status, const std::string& path) {
    if (acc_) acc_->Wait();
    result_.status = status;
    result_.path = path;
    return false;
  }

  bool Accepted() {
    if (slice_size_ == 0 || slice_size_ % 4 != 0 || rc_ == 0 || rc_ > 65535 ||
        request_.files.empty()) {
      return Fail(Status::kRefused, std::string());
    }
    return true;
  }

  // The description of every file; the checksums of a file hashed as it
  // was written are taken over while its size still matches.
  bool DescribeFiles() {
    files_.resize(request_.files.size());
    paths_.resize(request_.files.size());
    known_.assign(request_.files.size(), false);
    for (size_t f = 0; f < request_.files.size(); ++f) {
      platform::File file;
      FileDescription& d = files_[f];
      paths_[f] = request_.files[f].path;
      d.name = request_.files[f].name;
      if (!file.Open(paths_[f], platform::File::Mode::kRead) || !file.Size(&d.length)) {
        return Fail(Status::kReadFailed, paths_[f]);
      }
      const FileHashes* hashes = request_.files[f].hashes.get();
      if (hashes != nullptr && hashes->length == d.length &&
          hashes->slices.size() == (d.length + slice_size_ - 1) / slice_size_) {
        known_[f] = true;
        d.md5 = hashes->md5;
        d.md5_16k = hashes->md5_16k;
        d.slices = hashes->slices;
        d.id = FileId(d.md5_16k, d.length, d.name);
        lengths_.push_back(d.length);
        continue;
      }
      std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(d.length, k16kLength)));
      if (file.Read(head.data(), head.size()) != head.size()) {
        return Fail(Status::kReadFailed, paths_[f]);
      }
      Md5Digest digest;
      digest.Absorb(head.data(), head.size());
      digest.Finish(d.md5_16k.data());
      d.id = FileId(d.md5_16k, d.length, d.name);
      lengths_.push_back(d.length);
    }
    return true;
  }

  // The slice count, the main packet's order of the files and the set id.
  bool OrderFiles() {
    total_slices_ = CountSlices(lengths_, slice_size_);
    if (total_slices_ == 0 || total_slices_ > kMaxInputSlices) {
      return Fail(Status::kRefused, std::string());
    }
    order_.resize(files_.size());
    for (size_t i = 0; i < order_.size(); ++i) order_[i] = i;
    std::sort(order_.begin(), order_.end(),
              [&](size_t a, size_t b) { return IdLess(files_[a].id, files_[b].id); });
    std::vector<Md5Value> ids;
    for (size_t i : order_) ids.push_back(files_[i].id);
    main_body_ = MainBody(slice_size_, ids);
    set_id_ = Md5Digest::DigestOfText(main_body_);
    return true;
  }

  // Room for every recovery file, known before any is made: the slices and
  // the description packets, whose size does not depend on the checksums.
  bool CheckRoom() {
    for (FileDescription& d : files_) {
      d.slices.resize(static_cast<size_t>((d.length + slice_size_ - 1) / slice_size_));
    }
    volumes_ = VolumeFiles(request_.output_prefix, rc_);
    packet_length_ = kHeaderLength + 4 + slice_size_;
    result_.needed = rc_ * packet_length_ + (volumes_.size() + 1) *
                     DescriptionPackets(set_id_, main_body_, files_, request_.creator).size();
    const size_t cut = request_.output_prefix.rfind(platform::kPathSeparator);
    const std::string folder = cut == std::string::npos ? std::string(".")
                               : cut == 0 ? request_.output_prefix.substr(0, 1)
                                          : request_.output_prefix.substr(0, cut);
    uint64_t free = 0;
    const bool known_free = request_.free_space ? request_.free_space(folder, &free)
                                                : platform::FreeSpace(folder, &free);
    if (known_free && free < result_.needed) return Fail(Status::kNoSpace, folder);
    return true;
  }

  // The column width and passes, which files are hashed how, and the
  // accumulator and the two batches.
  bool MakeBuffers() {
    uint64_t total_bytes = 0;
    for (uint64_t length : lengths_) total_bytes += length;
    window_ = WindowFor(slice_size_, rc_, request_.memory_budget);
    passes_ = (slice_size_ + window_ - 1) / window_;
    // Files not hashed yet: one of a single slice is hashed as its columns
    // go by (in order, by a worker beside the others); a longer one is
    // hashed before, its slices' columns not being in the file's order.
    hashers_.resize(files_.size());
    inline_hash_.assign(files_.size(), false);
    uint64_t prehashed_bytes = 0;
    for (size_t f = 0; f < files_.size(); ++f) {
      if (known_[f]) continue;
      inline_hash_[f] = files_[f].length <= slice_size_;
      if (!inline_hash_[f]) prehashed_bytes += files_[f].length;
    }
    work_ = total_bytes + prehashed_bytes;
    try {
      acc_ = std::make_unique<Accumulator>(rc_, window_, request_.threads);
      for (Batch& batch : batches_) {
        // Two slices at least, so that both threads hash a file each.
        batch.capacity = std::max<size_t>(2, kBatchBytes / window_);
        batch.capacity = static_cast<size_t>(std::min<uint64_t>(batch.capacity, total_slices_));
        batch.data.reset(new uint8_t[batch.capacity * window_]);
      }
    } catch (const std::bad_alloc&) {
      acc_.reset();
      return Fail(Status::kNoMemory, std::string());
    }
    return true;
  }

  // The recovery files, each opened before the first byte is computed so
  // that a folder that cannot take them fails early. Each is written under
  // a temporary name and takes its own only when all of them are complete
  // and on the disk: a run that ends early leaves no partial recovery file
  // under a name that verify would read.
  bool OpenOutputs() {
    outputs_.resize(volumes_.size());
    for (size_t v = 0; v < volumes_.size(); ++v) {
      const std::string temporary = volumes_[v].path + kTemporarySuffix;
      if (!outputs_[v].Open(temporary, platform::File::Mode::kWrite)) {
        return Fail(Status::kWriteFailed, volumes_[v].path);
      }
      made_.paths.push_back(temporary);
    }
    slice_digests_.resize(rc_);
    for (uint32_t e = 0; e < rc_; ++e) {
      slice_digests_[e].Absorb(set_id_.data(), set_id_.size());
      slice_digests_[e].Absorb(kTypeRecoverySlice, 16);
      uint8_t exponent[4] = {static_cast<uint8_t>(e), static_cast<uint8_t>(e >> 8), 0, 0};
      slice_digests_[e].Absorb(exponent, 4);
    }
    return true;
  }

  bool OpenInputs() {
    inputs_.resize(files_.size());
    for (size_t f = 0; f < files_.size(); ++f) {
      if (!inputs_[f].Open(paths_[f], platform::File::Mode::kReadSequential)) {
        return Fail(Status::kReadFailed, paths_[f]);
      }
    }
    return true;
  }

  // Longer files not hashed yet: read in step by threads of their own
  // while the recovery data are made (their checksums are needed only for
  // the description at the end). Where MD5 has vector lanes one thread
  // takes them all, its lanes the fuller; else each thread a share.
  void StartHashing() {
    for (size_t f = 0; f < files_.size(); ++f) {
      if (!known_[f] && !inline_hash_[f]) todo_.push_back(f);
    }
    prehashed_.resize(files_.size());
    const unsigned threads = static_cast<unsigned>(std::min<size_t>(
        Md5LaneWidth() >= 8 ? 1 : std::max(1u, request_.threads), todo_.size()));
    for (unsigned t = 0; t < threads; ++t) {
      hashing_.emplace_back([this, t, threads] { HashShare(t, threads); });
    }
  }

  void HashShare(unsigned t, unsigned threads) {
    std::vector<std::string> share_paths;
    std::vector<uint64_t> share_lengths;
    std::vector<size_t> share;
    for (size_t i = t; i < todo_.size(); i += threads) {
      share.push_back(todo_[i]);
      share_paths.push_back(paths_[todo_[i]]);
      share_lengths.push_back(files_[todo_[i]].length);
    }
    std::vector<FileHashes> hashes;
    std::string failed;
    if (!HashFilesInStep(
            share_paths, share_lengths, slice_size_, &hashes,
            [&] { return progress_.Stopped() || abandon_; },
            [&](uint64_t n) { hashed_ += n; }, &failed)) {
      std::lock_guard<std::mutex> lock(failure_mutex_);
      if (failed_path_.empty()) failed_path_ = failed;
      return;
    }
    for (size_t i = 0; i < share.size(); ++i) prehashed_[share[i]] = std::move(hashes[i]);
  }

  // A run that ends early leaves the hashing threads no work.
  void StopHashing() {
    abandon_ = true;
    for (std::thread& thread : hashing_) {
      if (thread.joinable()) thread.join();
    }
  }

  // The columns [w0, w0 + length) of every recovery slice: each input
  // slice's column read into a batch, the batches added up by the
  // accumulator's threads, then the columns digested and written.
  bool MakePass(uint64_t pass) {
    const uint64_t w0 = pass * window_;
    const size_t length = static_cast<size_t>(std::min<uint64_t>(window_, slice_size_ - w0));
    acc_->Clear();
    Batch* filling = &batches_[0];
    Batch* spare = &batches_[1];
    filling->Empty();
    uint32_t global = 0;
    for (size_t f : order_) {
      FileDescription& d = files_[f];
      for (uint64_t s = 0; s < d.slices.size(); ++s, ++global) {
        uint8_t* slot = filling->slot(filling->count, window_);
        const uint64_t offset = s * slice_size_ + w0;
        if (!ReadPadded(inputs_[f], d.length, offset, slot, length)) {
          return Fail(Status::kReadFailed, paths_[f]);
        }
        const uint64_t have =
            offset >= d.length ? 0 : std::min<uint64_t>(length, d.length - offset);
        if (inline_hash_[f] && have > 0) {
          filling->hashers.push_back(&hashers_[f]);
          filling->hashed.push_back(slot);
          filling->hashed_lengths.push_back(static_cast<size_t>(have));
        }
        done_ += have;
        if (progress_.report) progress_.report(done_ + hashed_, work_);
        if (progress_.Stopped()) return Fail(Status::kStopped, std::string());
        filling->slices.push_back(global);
        if (++filling->count == filling->capacity) {
          StartBatch(*filling, length);
          std::swap(filling, spare);  // Start waited for the spare's work
          filling->Empty();
        }
      }
    }
    if (filling->count > 0) StartBatch(*filling, length);
    acc_->Wait();
    DigestColumns(length);
    return WriteColumns(w0, length);
  }

  // Hands a full batch to the accumulator, with the hashing of the files
  // hashed as their columns go by, in step, a share per thread.
  void StartBatch(Batch& batch, size_t length) {
    const size_t shares =
        batch.hashers.empty() ? 0 : ChainShares(batch.hashers.size(), request_.threads);
    for (size_t t = 0; t < shares; ++t) {
      batch.jobs.push_back([&batch, t, shares] {
        std::vector<FileHasher*> hashers;
        std::vector<const uint8_t*> data;
        std::vector<size_t> lengths;
        for (size_t i = t; i < batch.hashers.size(); i += shares) {
          hashers.push_back(batch.hashers[i]);
          data.push_back(batch.hashed[i]);
          lengths.push_back(batch.hashed_lengths[i]);
        }
        FileHasher::AbsorbMany(hashers.data(), data.data(), lengths.data(), hashers.size());
      });
    }
    batch.inputs.resize(batch.count);
    batch.factors.resize(static_cast<size_t>(rc_) * batch.count);
    for (size_t i = 0; i < batch.count; ++i) {
      batch.inputs[i] = batch.slot(i, window_);
      const uint16_t c = InputSliceConstant(batch.slices[i]);
      uint16_t f = 1;  // c^e for exponent e
      for (uint32_t e = 0; e < rc_; ++e) {
        batch.factors[e * batch.count + i] = f;
        f = GfMultiply(f, c);
      }
    }
    acc_->Start(&batch.inputs, &batch.factors, length, &batch.jobs);
  }

  // The recovery packets' digests, the outputs shared among the threads
  // (when the columns are long enough to be worth a thread).
  void DigestColumns(size_t length) {
    const unsigned threads = length < (256u << 10) ? 1u : ChainShares(rc_, request_.threads);
    std::vector<std::thread> helpers;
    auto digest = [&](unsigned t) {
      std::vector<Md5Digest*> digests;
      std::vector<const uint8_t*> columns;
      for (uint32_t e = t; e < rc_; e += threads) {
        digests.push_back(&slice_digests_[e]);
        columns.push_back(acc_->output(e));
      }
      const std::vector<size_t> lengths(digests.size(), length);
      Md5Digest::AbsorbMany(digests.data(), columns.data(), lengths.data(), digests.size());
    };
    for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(digest, t);
    digest(0);
    for (std::thread& helper : helpers) helper.join();
  }

  bool WriteColumns(uint64_t w0, size_t length) {
    for (size_t v = 0; v < volumes_.size(); ++v) {
      for (uint32_t i = 0; i < volumes_[v].count; ++i) {
        const uint32_t e = volumes_[v].first_exponent + i;
        if (!outputs_[v].Seek(i * packet_length_ + kHeaderLength + 4 + w0) ||
            !outputs_[v].Write(acc_->output(e), length)) {
          return Fail(Status::kWriteFailed, volumes_[v].path);
        }
      }
    }
    return true;
  }

  // Every file's checksums into its description, once the hashing
  // threads are done.
  bool CollectHashes() {
    for (std::thread& thread : hashing_) thread.join();
    if (!failed_path_.empty() || progress_.Stopped()) {
      return Fail(progress_.Stopped() ? Status::kStopped : Status::kReadFailed, failed_path_);
    }
    if (progress_.report) progress_.report(work_, work_);
    for (size_t f : todo_) {
      files_[f].md5 = prehashed_[f].md5;
      files_[f].slices = prehashed_[f].slices;
    }
    for (size_t f = 0; f < files_.size(); ++f) {
      if (!inline_hash_[f]) continue;
      FileHashes hashes;
      hashers_[f].Finish(slice_size_, &hashes);
      files_[f].md5 = hashes.md5;
      files_[f].slices = hashes.slices;
    }
    std::vector<FileDescription> sorted;
    for (size_t f : order_) sorted.push_back(files_[f]);
    described_ = DescriptionPackets(set_id_, main_body_, sorted, request_.creator);
    return true;
  }

  // Each volume's recovery packet headers, then its description packets.
  bool WriteVolumes() {
    for (size_t v = 0; v < volumes_.size(); ++v) {
      for (uint32_t i = 0; i < volumes_[v].count; ++i) {
        const uint32_t e = volumes_[v].first_exponent + i;
        Md5Value packet_md5;
        slice_digests_[e].Finish(packet_md5.data());
        std::string header = RecoverySliceHeader(set_id_, e, slice_size_, packet_md5);
        if (!outputs_[v].Seek(i * packet_length_) ||
            !outputs_[v].Write(header.data(), header.size())) {
          return Fail(Status::kWriteFailed, volumes_[v].path);
        }
      }
      if (!outputs_[v].Seek(volumes_[v].count * packet_length_) ||
          !outputs_[v].Write(described_.data(), described_.size()) || !outputs_[v].Flush() ||
          !outputs_[v].Close()) {
        return Fail(Status::kWriteFailed, volumes_[v].path);
      }
    }
    return true;
  }

  bool WriteIndex() {
    index_path_ = request_.output_prefix + ".par2";
    platform::File index;
    if (!index.Open(index_path_ + kTemporarySuffix, platform::File::Mode::kWrite)) {
      return Fail(Status::kWriteFailed, index_path_);
    }
    made_.paths.push_back(index_path_ + kTemporarySuffix);
    if (!index.Write(described_.data(), described_.size()) || !index.Flush() || !index.Close()) {
      return Fail(Status::kWriteFailed, index_path_);
    }
    return true;
  }

  // The volumes first, the index last: a stop between two renames leaves
  // complete files only.
  bool Publish() {
    std::vector<std::string> finals;
    for (const VolumeFile& volume : volumes_) finals.push_back(volume.path);
    finals.push_back(index_path_);
    for (size_t i = 0; i < finals.size(); ++i) {
      uint32_t error = 0;
      if (!platform::RenameFile(made_.paths[i], finals[i], true, &error)) {
        for (size_t j = 0; j < i; ++j) platform::RemoveFile(finals[j]);
        return Fail(Status::kWriteFailed, finals[i]);
      }
    }
    const size_t separator = index_path_.rfind(platform::kPathSeparator);
    if (!platform::SyncFolder(separator == std::string::npos ? std::string(".")
                                                             : index_path_.substr(0, separator))) {
      return Fail(Status::kWriteFailed, index_path_);
    }
    made_.keep = true;
    result_.written.push_back(index_path_);
    for (const VolumeFile& volume : volumes_) result_.written.push_back(volume.path);
    return true;
  }

  const CreateRequest& request_;
  const Progress& progress_;
  const uint64_t slice_size_;
  const uint32_t rc_;
  CreateResult result_;
  // The files: descriptions, paths, lengths, hashed as written (known_),
  // and the main packet's order.
  std::vector<FileDescription> files_;
  std::vector<std::string> paths_;
  std::vector<uint64_t> lengths_;
  std::vector<bool> known_;
  uint64_t total_slices_ = 0;
  std::vector<size_t> order_;
  std::string main_body_;
  Md5Value set_id_{};
  std::vector<VolumeFile> volumes_;
  uint64_t packet_length_ = 0;
  // The column passes, the progress's bytes, and the files hashed as their
  // columns go by.
  size_t window_ = 0;
  uint64_t passes_ = 0;
  uint64_t work_ = 0;
  uint64_t done_ = 0;
  std::vector<FileHasher> hashers_;
  std::vector<bool> inline_hash_;
  std::unique_ptr<Accumulator> acc_;
  Batch batches_[2];
  // Declared after the buffers and before the files: on the way out the
  // files are closed first, then the unfinished ones removed.
  MadeFiles made_;
  std::vector<platform::File> outputs_;
  std::vector<Md5Digest> slice_digests_;
  std::vector<platform::File> inputs_;
  // The longer files, hashed by threads of their own.
  std::vector<size_t> todo_;
  std::vector<FileHashes> prehashed_;
  std::atomic<uint64_t> hashed_{0};
  std::atomic<bool> abandon_{false};
  std::mutex failure_mutex_;
  std::string failed_path_;
  std::vector<std::thread> hashing_;
  std::string described_;
  std::string index_path_;
};

// Rebuilding the damaged and missing files of a verified folder, as a list
// of stages; each returns kDone to go on, else the repair's outcome (*path_
// set where a file is concerned).
class Repairer {
 public:
  Repairer(const RecoverySet& set, const std::string& folder, const VerifyReport& report,
           const Progress& progress, std::vector<std::string>* rebuilt, std::string* path,
           size_t memory_budget, unsigned threads, const RepairLimits& limits)
      : set_(set), folder_(folder), report_(report), progress_(progress), rebuilt_(rebuilt),
        path_(path), memory_budget_(memory_budget), threads_(threads), limits_(limits),
        slice_size_(set.slice_size) {}

  Status Process() {
    rebuilt_->clear();
    ListSlices();
    bool any_file = false;
    for (const FileCheck& check : report_.files) any_file |= Writes(check);
    if (!any_file) return Status::kDone;
    if (missing_.size() > set_.recovery.size()) return Status::kNotEnough;
    if (missing_.size() > kMaxRebuiltSlices) return Status::kTooManyMissing;
    using Stage = Status (Repairer::*)();
    static constexpr Stage kStages[] = {
        &Repairer::Solve,              // which recovery slices, and the inverse
        &Repairer::MakeBuffers,        // the two accumulators and two batches
        &Repairer::OpenSources,        // the files with good slices
        &Repairer::StartTargets,       // temporary files: good slices, zeros
        &Repairer::OpenRecoveryFiles,  // the chosen recovery slices' files
        &Repairer::Rebuild,            // the missing slices, a column pass at a time
        &Repairer::CheckRebuilt,       // each rebuilt file against its MD5
        &Repairer::Publish,            // the caller's last look; the renames
    };
    for (Stage stage : kStages) {
      const Status status = (this->*stage)();
      if (status != Status::kDone) return status;
    }
    made_.keep = true;
    return Status::kDone;
  }

 private:
  // Every slice: its file, its place, its constant.
  struct SliceRef {
    size_t file;
    uint64_t index;
    uint32_t global;
  };

  bool Writes(const FileCheck& check) const {
    return check.state != FileState::kIntact &&
           (!limits_.may_write || limits_.may_write(check.name));
  }

  void ListSlices() {
    uint32_t global = 0;
    for (size_t f = 0; f < report_.files.size(); ++f) {
      const FileCheck& check = report_.files[f];
      for (uint64_t s = 0; s < check.slice_count; ++s, ++global) {
        (check.good[s] ? present_ : missing_).push_back({f, s, global});
      }
    }
  }

  Status Solve() {
    if (missing_.empty()) return Status::kDone;
    std::vector<uint32_t> exponents;
    for (size_t j = 0; j < std::min(set_.recovery.size(), missing_.size() + 8); ++j) {
      exponents.push_back(set_.recovery[j].exponent);
    }
    std::vector<uint16_t> constants;
    for (const SliceRef& ref : missing_) constants.push_back(InputSliceConstant(ref.global));
    return InvertCoefficients(exponents, constants, progress_, &rows_, &inverse_);
  }

  Status MakeBuffers() {
    const size_t m = missing_.size();
    window_ = m == 0 ? 64 : WindowFor(slice_size_, 2 * m, memory_budget_);
    passes_ = m == 0 ? 0 : (slice_size_ + window_ - 1) / window_;
    if (m == 0) return Status::kDone;
    try {
      sums_ = std::make_unique<Accumulator>(m, window_, threads_);
      solved_ = std::make_unique<Accumulator>(m, window_, threads_);
      for (Batch& batch : batches_) {
        batch.capacity = std::max<size_t>(1, kBatchBytes / window_);
        batch.capacity = std::min(batch.capacity, std::max<size_t>(1, present_.size()));
        batch.data.reset(new uint8_t[batch.capacity * window_]);
      }
    } catch (const std::bad_alloc&) {
      return Status::kNoMemory;
    }
    return Status::kDone;
  }

  // Intact and damaged files, to read their good slices.
  Status OpenSources() {
    sources_.resize(report_.files.size());
    lengths_.resize(report_.files.size());
    for (size_t f = 0; f < report_.files.size(); ++f) {
      lengths_[f] = set_.files.at(set_.file_ids[f]).length;
      if (report_.files[f].good_count == 0) continue;
      const std::string source = InFolder(folder_, report_.files[f].name);
      if (!sources_[f].Open(source, platform::File::Mode::kRead)) {
        *path_ = source;
        return Status::kReadFailed;
      }
    }
    return Status::kDone;
  }

  // The rebuilt files, first with their good slices and zeros, under
  // temporary names.
  Status StartTargets() {
    targets_.resize(report_.files.size());
    temporary_.resize(report_.files.size());
    for (size_t f = 0; f < report_.files.size(); ++f) {
      const FileCheck& check = report_.files[f];
      if (!Writes(check)) continue;
      // A new file of its own beside the piece (created exclusively:
      // nothing existing is truncated or followed), a free name among a few.
      for (int attempt = 0; attempt < 10 && temporary_[f].empty(); ++attempt) {
        std::string candidate = InFolder(folder_, check.name + kTemporarySuffix +
                                                      (attempt == 0 ? "" : std::to_string(attempt)));
        if (targets_[f].Open(candidate, platform::File::Mode::kCreateNew)) {
          temporary_[f] = candidate;
        } else if (targets_[f].LastError() != platform::kErrorFileExists) {
          break;
        }
      }
      if (temporary_[f].empty()) {
        *path_ = InFolder(folder_, check.name + kTemporarySuffix);
        return Status::kWriteFailed;
      }
      made_.paths.push_back(temporary_[f]);
      const Status copied = CopyGoodSlices(f);
      if (copied != Status::kDone) return copied;
    }
    return Status::kDone;
  }

  Status CopyGoodSlices(size_t f) {
    const FileCheck& check = report_.files[f];
    std::vector<uint8_t> copy(static_cast<size_t>(std::min<uint64_t>(slice_size_, kReadBlock)));
    for (uint64_t s = 0; s < check.slice_count; ++s) {
      const uint64_t offset = s * slice_size_;
      const uint64_t want = std::min<uint64_t>(slice_size_, lengths_[f] - offset);
      for (uint64_t at = 0; at < want; at += copy.size()) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(copy.size(), want - at));
        if (check.good[s]) {
          if (!ReadPadded(sources_[f], lengths_[f], offset + at, copy.data(), n)) {
            *path_ = InFolder(folder_, check.name);
            return Status::kReadFailed;
          }
        } else {
          std::memset(copy.data(), 0, n);
        }
        if (!targets_[f].Write(copy.data(), n)) {
          *path_ = temporary_[f];
          return Status::kWriteFailed;
        }
      }
    }
    return Status::kDone;
  }

  Status OpenRecoveryFiles() {
    recovery_files_.resize(rows_.size());
    for (size_t j = 0; j < rows_.size(); ++j) {
      if (!recovery_files_[j].Open(set_.recovery[rows_[j]].path, platform::File::Mode::kRead)) {
        *path_ = set_.recovery[rows_[j]].path;
        return Status::kReadFailed;
      }
    }
    return Status::kDone;
  }

  Status Rebuild() {
    work_ = passes_ * (present_.size() + missing_.size()) * slice_size_;
    for (uint64_t pass = 0; pass < passes_; ++pass) {
      const uint64_t w0 = pass * window_;
      const size_t length = static_cast<size_t>(std::min<uint64_t>(window_, slice_size_ - w0));
      Status status = SumMissing(w0, length);
      if (status == Status::kDone) status = SolveAndWrite(w0, length);
      if (status != Status::kDone) return status;
    }
    return Status::kDone;
  }

  // Each chosen recovery slice plus the contributions of the slices at hand
  // leaves the sum over the missing slices alone.
  Status SumMissing(uint64_t w0, size_t length) {
    const size_t m = missing_.size();
    for (size_t j = 0; j < m; ++j) {
      const RecoverySliceLocation& at = set_.recovery[rows_[j]];
      if (!ReadPadded(recovery_files_[j], at.offset + slice_size_, at.offset + w0,
                      sums_->output(j), length)) {
        *path_ = at.path;
        sums_->Wait();
        return Status::kReadFailed;
      }
    }
    Batch* filling = &batches_[0];
    Batch* spare = &batches_[1];
    filling->count = 0;
    filling->slices.clear();
    for (const SliceRef& ref : present_) {
      uint8_t* slot = filling->slot(filling->count, window_);
      if (!ReadPadded(sources_[ref.file], lengths_[ref.file], ref.index * slice_size_ + w0, slot,
                      length)) {
        sums_->Wait();
        *path_ = InFolder(folder_, report_.files[ref.file].name);
        return Status::kReadFailed;
      }
      done_ += length;
      if (progress_.report) progress_.report(done_, work_);
      if (progress_.Stopped()) {
        sums_->Wait();
        return Status::kStopped;
      }
      filling->slices.push_back(ref.global);
      if (++filling->count == filling->capacity) {
        StartBatch(*filling, length);
        std::swap(filling, spare);
        filling->count = 0;
        filling->slices.clear();
      }
    }
    if (filling->count > 0) StartBatch(*filling, length);
    sums_->Wait();
    return Status::kDone;
  }

  void StartBatch(Batch& batch, size_t length) {
    const size_t m = missing_.size();
    batch.inputs.resize(batch.count);
    batch.factors.resize(m * batch.count);
    for (size_t i = 0; i < batch.count; ++i) {
      batch.inputs[i] = batch.slot(i, window_);
      const uint16_t c = InputSliceConstant(batch.slices[i]);
      for (size_t j = 0; j < m; ++j) {
        batch.factors[j * batch.count + i] = GfPower(c, set_.recovery[rows_[j]].exponent);
      }
    }
    sums_->Start(&batch.inputs, &batch.factors, length);
  }

  // The inverse matrix turns those sums into the missing slices, whose
  // columns go to their places in the temporary files.
  Status SolveAndWrite(uint64_t w0, size_t length) {
    const size_t m = missing_.size();
    std::vector<const uint8_t*> sum_inputs(m);
    for (size_t j = 0; j < m; ++j) sum_inputs[j] = sums_->output(j);
    solved_->Clear();
    solved_->Start(&sum_inputs, &inverse_, length);
    solved_->Wait();
    done_ += m * length;
    for (size_t k = 0; k < m; ++k) {
      const SliceRef& ref = missing_[k];
      const uint64_t offset = ref.index * slice_size_ + w0;
      if (temporary_[ref.file].empty() || offset >= lengths_[ref.file]) continue;
      const size_t n = static_cast<size_t>(std::min<uint64_t>(length, lengths_[ref.file] - offset));
      if (!targets_[ref.file].Seek(offset) || !targets_[ref.file].Write(solved_->output(k), n)) {
        *path_ = temporary_[ref.file];
        return Status::kWriteFailed;
      }
    }
    return Status::kDone;
  }

  // Each rebuilt file must match its MD5 before it takes its name.
  Status CheckRebuilt() {
    for (size_t f = 0; f < report_.files.size(); ++f) {
      if (temporary_[f].empty()) continue;
      if (!targets_[f].Flush() || !targets_[f].Close()) {
        *path_ = temporary_[f];
        return Status::kWriteFailed;
      }
      Md5Value md5;
      if (!Md5OfFile(temporary_[f], lengths_[f], &md5)) {
        *path_ = temporary_[f];
        return Status::kReadFailed;
      }
      if (md5 != set_.files.at(set_.file_ids[f]).md5) {
        *path_ = InFolder(folder_, report_.files[f].name);
        return Status::kCheckFailed;
      }
    }
    return Status::kDone;
  }

  Status Publish() {
    if (limits_.accept) {
      std::vector<std::pair<std::string, std::string>> made_now;
      for (size_t f = 0; f < report_.files.size(); ++f) {
        if (!temporary_[f].empty()) made_now.emplace_back(report_.files[f].name, temporary_[f]);
      }
      if (!limits_.accept(made_now)) return Status::kRefused;
    }
    for (size_t f = 0; f < report_.files.size(); ++f) {
      if (temporary_[f].empty()) continue;
      sources_[f].Close();
      const std::string final_path = InFolder(folder_, report_.files[f].name);
      uint32_t error = 0;
      if (!platform::RenameFile(temporary_[f], final_path, true, &error)) {
        *path_ = final_path;
        return Status::kWriteFailed;
      }
      rebuilt_->push_back(report_.files[f].name);
    }
    return Status::kDone;
  }

  const RecoverySet& set_;
  const std::string& folder_;
  const VerifyReport& report_;
  const Progress& progress_;
  std::vector<std::string>* rebuilt_;
  std::string* path_;
  const size_t memory_budget_;
  const unsigned threads_;
  const RepairLimits& limits_;
  const uint64_t slice_size_;
  std::vector<SliceRef> present_, missing_;
  std::vector<size_t> rows_;
  std::vector<uint16_t> inverse_;
  size_t window_ = 0;
  uint64_t passes_ = 0;
  uint64_t work_ = 0;
  uint64_t done_ = 0;
  std::unique_ptr<Accumulator> sums_, solved_;
  Batch batches_[2];
  std::vector<platform::File> sources_;
  std::vector<uint64_t> lengths_;
  // Declared before the files it names: on the way out the temporary
  // files are closed first, then removed unless kept.
  MadeFiles made_;
  std::vector<platform::File> targets_;
  std::vector<std::string> temporary_;
  std::vector<platform::File> recovery_files_;
};

}  // namespace

std::vector<VolumeFile> VolumeFiles(const std::string& prefix, uint32_t recovery_count) {
  std::vector<VolumeFile> volumes;
  uint32_t first = 0;
  uint32_t size = 1;
  uint32_t largest = 0;
  while (first < recovery_count) {
    uint32_t count = std::min(size, recovery_count - first);
    volumes.push_back({std::string(), first, count});
    largest = std::max(largest, count);
    first += count;
    size *= 2;
  }
  const size_t first_width = Digits(recovery_count);
  const size_t count_width = Digits(largest);
  for (VolumeFile& volume : volumes) {
    volume.path = prefix + ".vol" + Padded(volume.first_exponent, first_width) + "+" +
                  Padded(volume.count, count_width) + ".par2";
  }
  return volumes;
}

uint64_t CountSlices(const std::vector<uint64_t>& lengths, uint64_t slice_size) {
  uint64_t total = 0;
  for (uint64_t length : lengths) {
    total += slice_size == 0 ? 0 : length / slice_size + (length % slice_size != 0 ? 1 : 0);
  }
  return total;
}

size_t VerifyReport::Damaged() const {
  size_t n = 0;
  for (const FileCheck& file : files) n += file.state != FileState::kIntact ? 1 : 0;
  return n;
}

CreateResult CreateRecoveryFiles(const CreateRequest& request, const Progress& progress) {
  return Creator(request, progress).Process();
}

namespace {

// The slices of a file that failed its whole-file MD5, each at its own
// place by its checksums; a slice cut short by the end of the file counts
// only if the file's recorded end falls inside it as well. A slice is read
// a block at a time and its padding is hashed from a block of zeros: no
// buffer grows with the slice size. False when memory for a block is
// lacking.
bool CheckSlices(const RecoverySet& set, const FileDescription& d, platform::File& file,
                 uint64_t size, FileCheck* check) {
  check->state = FileState::kDamaged;
  if (!d.checksums) return true;
  std::vector<uint8_t> buffer;
  try {
    buffer.resize(static_cast<size_t>(std::min<uint64_t>(set.slice_size, kReadBlock)));
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (uint64_t s = 0; s < check->slice_count; ++s) {
    const uint64_t offset = s * set.slice_size;
    const uint64_t want = std::min<uint64_t>(set.slice_size, d.length - offset);
    if (offset + want > size || !file.Seek(offset)) break;
    uint32_t crc = 0;
    Md5Digest digest;
    bool read = true;
    for (uint64_t at = 0; at < set.slice_size && read;) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(buffer.size(), set.slice_size - at));
      const size_t have = at >= want ? 0 : static_cast<size_t>(std::min<uint64_t>(n, want - at));
      read = have == 0 || file.Read(buffer.data(), have) == have;
      std::memset(buffer.data() + have, 0, n - have);
      crc = Crc32Update(crc, buffer.data(), n);
      digest.Absorb(buffer.data(), n);
      at += n;
    }
    if (!read) break;
    Md5Value slice_md5;
    digest.Finish(slice_md5.data());
    if (crc == d.slices[s].crc32 && slice_md5 == d.slices[s].md5) {
      check->good[s] = true;
      ++check->good_count;
    }
  }
  return true;
}

// Files of the set (indices into set.file_ids): each missing, intact, or
// damaged with its good slices. The files of the recorded size are read in
// step, their whole-file MD5s side by side (Md5Digest::AbsorbMany); a file
// that cannot be read to its end counts as damaged. False when memory for
// a slice is lacking.
bool CheckFiles(const RecoverySet& set, const std::vector<size_t>& which, const std::string& folder,
                const Progress& progress, const std::function<void(uint64_t)>& advanced,
                VerifyReport* report) {
  StepReader reader(which.size());
  for (size_t first = 0; first < which.size(); first += kStepFiles) {
    const size_t n = std::min(kStepFiles, which.size() - first);
    std::vector<platform::File> files(n);
    std::vector<uint64_t> sizes(n, 0);
    std::vector<Md5Digest> digests(n);
    std::vector<bool> hashing(n, false);
    for (size_t i = 0; i < n; ++i) {
      const FileDescription& d = set.files.at(set.file_ids[which[first + i]]);
      FileCheck& check = report->files[which[first + i]];
      check.name = d.name;
      check.slice_count = set.SliceCount(d.length);
      check.good.assign(check.slice_count, false);
      check.good_count = 0;
      check.state = FileState::kMissing;
      if (!files[i].Open(InFolder(folder, d.name), platform::File::Mode::kReadSequential) ||
          !files[i].Size(&sizes[i])) {
        continue;
      }
      check.state = FileState::kDamaged;
      hashing[i] = sizes[i] == d.length;  // another size cannot match
    }
    std::vector<Md5Digest*> group;
    reader.Read(files, sizes, &hashing, [&](const StepRound& round) {
      group.clear();
      for (size_t i : round.files) group.push_back(&digests[i]);
      Md5Digest::AbsorbMany(group.data(), round.data.data(), round.sizes.data(), group.size());
      if (advanced) advanced(round.bytes);
      return !progress.Stopped();
    });
    if (progress.Stopped()) return true;
    for (size_t i = 0; i < n; ++i) {
      const FileDescription& d = set.files.at(set.file_ids[which[first + i]]);
      FileCheck& check = report->files[which[first + i]];
      if (check.state == FileState::kMissing) continue;
      Md5Value md5{};
      if (hashing[i]) digests[i].Finish(md5.data());
      if (hashing[i] && md5 == d.md5) {
        check.state = FileState::kIntact;
        check.good.assign(check.slice_count, true);
        check.good_count = check.slice_count;
        continue;
      }
      if (!CheckSlices(set, d, files[i], sizes[i], &check)) return false;
      if (progress.Stopped()) return true;
    }
  }
  return true;
}

}  // namespace

Status VerifyFiles(const RecoverySet& set, const std::string& folder, const Progress& progress,
                   VerifyReport* report, std::string* path, unsigned threads) {
  *report = VerifyReport();
  report->recovery_slices = set.recovery.size();
  const size_t n = set.file_ids.size();
  uint64_t total = 0;
  for (const Md5Value& id : set.file_ids) total += set.files.at(id).length;
  report->files.resize(n);
  // Files are independent: each thread checks a share of them, in step;
  // only the first thread tells the progress.
  const unsigned shares = static_cast<unsigned>(
      std::max<size_t>(1, std::min<size_t>(std::max(1u, threads), n)));
  std::atomic<uint64_t> done{0};
  std::atomic<bool> no_memory{false};
  auto work = [&](unsigned t) {
    auto advanced = [&, t](uint64_t bytes) {
      uint64_t now = done.fetch_add(bytes) + bytes;
      if (t == 0 && progress.report) progress.report(now, total);
    };
    std::vector<size_t> which;
    for (size_t i = t; i < n; i += shares) which.push_back(i);
    if (!CheckFiles(set, which, folder, progress, advanced, report)) no_memory = true;
  };
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < shares; ++t) helpers.emplace_back(work, t);
  work(0);
  for (std::thread& helper : helpers) helper.join();
  if (progress.Stopped()) return Status::kStopped;
  if (no_memory) {
    *path = folder;
    return Status::kNoMemory;
  }
  for (const FileCheck& check : report->files) {
    report->missing_slices += check.slice_count - check.good_count;
  }
  return Status::kDone;
}

Status RepairFiles(const RecoverySet& set, const std::string& folder, const VerifyReport& report,
                   const Progress& progress, std::vector<std::string>* rebuilt, std::string* path,
                   size_t memory_budget, unsigned threads, const RepairLimits& limits) {
  return Repairer(set, folder, report, progress, rebuilt, path, memory_budget, threads, limits)
      .Process();
}

}  // namespace kelvaros::recovery
