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
// more in one group on one core outrun two cores taking a chain at a time:
// 8 chains in 16 lanes about 2.4 GB/s, one chain alone 0.74); elsewhere
// every thread, a chain at a time.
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

// The whole-file MD5 of one file, by one sequential read from its start.
// `advanced` hears of every block read; false when stopped or unreadable.
bool HashFile(platform::File& file, uint64_t length, Md5Value* md5, const Progress& progress,
              const std::function<void(uint64_t)>& advanced) {
  Md5Digest whole;
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(length, kReadBlock)));
  if (!file.Seek(0)) return false;
  for (uint64_t at = 0; at < length; at += buffer.size()) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(buffer.size(), length - at));
    if (file.Read(buffer.data(), n) != n) return false;
    whole.Absorb(buffer.data(), n);
    if (advanced) advanced(n);
    if (progress.Stopped()) return false;
  }
  whole.Finish(md5->data());
  return true;
}

// Files read in step: a round reads the next kStepRead bytes (from `at`)
// of every live file that has some left into its own buffer. A file that
// cannot be read stops being live. `round` lists what was read.
constexpr size_t kStepRead = 256u << 10;
constexpr size_t kStepFiles = 32;  // read in step at most: 8 MiB of buffers

struct StepRound {
  std::vector<size_t> files;  // indices of the files read
  std::vector<const uint8_t*> data;
  std::vector<size_t> sizes;
  uint64_t bytes = 0;
};

void ReadStepRound(std::vector<platform::File>& files, const std::vector<uint64_t>& lengths,
                   std::vector<bool>* live, uint64_t at, uint8_t* buffers, StepRound* round) {
  *round = StepRound();
  for (size_t i = 0; i < files.size(); ++i) {
    if (!(*live)[i] || at >= lengths[i]) continue;
    const size_t size = static_cast<size_t>(std::min<uint64_t>(kStepRead, lengths[i] - at));
    uint8_t* buffer = buffers + i * kStepRead;
    if (files[i].Read(buffer, size) != size) {
      (*live)[i] = false;
      continue;
    }
    round->files.push_back(i);
    round->data.push_back(buffer);
    round->sizes.push_back(size);
    round->bytes += size;
  }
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
  std::vector<uint8_t> buffers(kStepRead * std::min(kStepFiles, paths.size()));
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
    StepRound round;
    for (uint64_t at = 0;; at += kStepRead) {
      ReadStepRound(inputs, group_lengths, &live, at, buffers.data(), &round);
      for (size_t i = 0; i < n; ++i) {
        if (live[i]) continue;
        *failed = paths[first + i];
        return false;
      }
      if (round.files.empty()) break;
      group.clear();
      for (size_t i : round.files) group.push_back(&hashers[i]);
      FileHasher::AbsorbMany(group.data(), round.data.data(), round.sizes.data(), group.size());
      if (advanced) advanced(round.bytes);
      if (stopped()) return false;
    }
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

// Solves for the missing slices: the inverse of the matrix of the chosen
// recovery slices' coefficients over the missing slices' constants. Picks
// m independent rows among `exponents` (*rows, ascending): kUnsolvable when
// there are not m, kStopped when the running flag is cleared (looked at
// every column). One Gauss-Jordan pass over all candidate rows, each beside
// its row of the identity: a pivot row is only ever reduced by other pivot
// rows, so its identity part ends as its row of the inverse over the
// chosen rows alone. Rows are little-endian 16-bit words worked on by
// MulAdd, the kernel of the slices themselves; the work still grows with
// m^3 (RepairFiles bounds m).
Status InvertCoefficients(const std::vector<uint32_t>& exponents,
                          const std::vector<uint16_t>& constants, const Progress& progress,
                          std::vector<size_t>* rows, std::vector<uint16_t>* inverse) {
  const size_t m = constants.size();
  const size_t r = exponents.size();
  const size_t width = m + r;
  const size_t row_bytes = 2 * width;
  std::vector<uint8_t> a(r * row_bytes, 0);
  auto at = [&](size_t j, size_t c) -> uint16_t {
    const uint8_t* p = &a[j * row_bytes + 2 * c];
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
  };
  auto put = [&](size_t j, size_t c, uint16_t v) {
    uint8_t* p = &a[j * row_bytes + 2 * c];
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
  };
  for (size_t j = 0; j < r; ++j) {
    for (size_t k = 0; k < m; ++k) put(j, k, GfPower(constants[k], exponents[j]));
    put(j, m + j, 1);
  }
  std::vector<bool> used(r, false);
  std::vector<size_t> pivots(m, 0);
  std::vector<uint8_t> scaled(row_bytes);
  for (size_t k = 0; k < m; ++k) {
    if (progress.Stopped()) return Status::kStopped;
    size_t p = r;
    for (size_t j = 0; j < r; ++j) {
      if (!used[j] && at(j, k) != 0) {
        p = j;
        break;
      }
    }
    if (p == r) return Status::kUnsolvable;
    used[p] = true;
    pivots[k] = p;
    // Columns before k are zero in the pivot row: only the rest is worked.
    uint8_t* pivot = &a[p * row_bytes + 2 * k];
    const size_t tail = row_bytes - 2 * k;
    std::memset(scaled.data(), 0, tail);
    MulAdd(scaled.data(), pivot, tail, GfDivide(1, at(p, k)));
    std::memcpy(pivot, scaled.data(), tail);
    for (size_t j = 0; j < r; ++j) {
      const uint16_t f = at(j, k);
      if (j == p || f == 0) continue;
      MulAdd(&a[j * row_bytes + 2 * k], pivot, tail, f);
    }
  }
  std::vector<size_t> chosen(pivots);
  std::sort(chosen.begin(), chosen.end());
  inverse->assign(m * m, 0);
  for (size_t k = 0; k < m; ++k) {
    for (size_t j = 0; j < m; ++j) (*inverse)[k * m + j] = at(pivots[k], m + chosen[j]);
  }
  *rows = chosen;
  return Status::kDone;
}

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
  CreateResult result;
  const uint64_t slice_size = request.slice_size;
  const uint32_t rc = request.recovery_count;
  if (slice_size == 0 || slice_size % 4 != 0 || rc == 0 || rc > 65535 || request.files.empty()) {
    result.status = Status::kRefused;
    return result;
  }
  // The description of every file and the order of the main packet.
  std::vector<FileDescription> files(request.files.size());
  std::vector<std::string> paths(request.files.size());
  std::vector<uint64_t> lengths;
  std::vector<bool> known(request.files.size(), false);  // hashed as written
  for (size_t f = 0; f < request.files.size(); ++f) {
    platform::File file;
    FileDescription& d = files[f];
    paths[f] = request.files[f].path;
    d.name = request.files[f].name;
    if (!file.Open(paths[f], platform::File::Mode::kRead) || !file.Size(&d.length)) {
      result.status = Status::kReadFailed;
      result.path = paths[f];
      return result;
    }
    const FileHashes* hashes = request.files[f].hashes.get();
    if (hashes != nullptr && hashes->length == d.length &&
        hashes->slices.size() == (d.length + slice_size - 1) / slice_size) {
      known[f] = true;
      d.md5 = hashes->md5;
      d.md5_16k = hashes->md5_16k;
      d.slices = hashes->slices;
      d.id = FileId(d.md5_16k, d.length, d.name);
      lengths.push_back(d.length);
      continue;
    }
    std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(d.length, k16kLength)));
    if (file.Read(head.data(), head.size()) != head.size()) {
      result.status = Status::kReadFailed;
      result.path = paths[f];
      return result;
    }
    Md5Digest digest;
    digest.Absorb(head.data(), head.size());
    digest.Finish(d.md5_16k.data());
    d.id = FileId(d.md5_16k, d.length, d.name);
    lengths.push_back(d.length);
  }
  const uint64_t total_slices = CountSlices(lengths, slice_size);
  if (total_slices == 0 || total_slices > kMaxInputSlices) {
    result.status = Status::kRefused;
    return result;
  }
  std::vector<size_t> order(files.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return IdLess(files[a].id, files[b].id); });
  std::vector<Md5Value> ids;
  for (size_t i : order) ids.push_back(files[i].id);
  const std::string main_body = MainBody(slice_size, ids);
  const Md5Value set_id = Md5Digest::DigestOfText(main_body);

  // Room for every recovery file, known before any is made: the slices and
  // the description packets, whose size does not depend on the checksums.
  for (FileDescription& d : files) {
    d.slices.resize(static_cast<size_t>((d.length + slice_size - 1) / slice_size));
  }
  std::vector<VolumeFile> volumes = VolumeFiles(request.output_prefix, rc);
  const uint64_t packet_length = kHeaderLength + 4 + slice_size;
  result.needed = rc * packet_length + (volumes.size() + 1) *
                  DescriptionPackets(set_id, main_body, files, request.creator).size();
  {
    const size_t cut = request.output_prefix.rfind(platform::kPathSeparator);
    const std::string folder = cut == std::string::npos ? std::string(".")
                               : cut == 0 ? request.output_prefix.substr(0, 1)
                                          : request.output_prefix.substr(0, cut);
    uint64_t free = 0;
    const bool known_free = request.free_space ? request.free_space(folder, &free)
                                               : platform::FreeSpace(folder, &free);
    if (known_free && free < result.needed) {
      result.status = Status::kNoSpace;
      result.path = folder;
      return result;
    }
  }

  uint64_t total_bytes = 0;
  for (uint64_t length : lengths) total_bytes += length;
  const size_t window = WindowFor(slice_size, rc, request.memory_budget);
  const uint64_t passes = (slice_size + window - 1) / window;
  // Files not hashed yet: one of a single slice is hashed as its columns go
  // by (in order, by a worker beside the others); a longer one is hashed
  // before, its slices' columns not being in the file's order.
  std::vector<FileHasher> hashers(files.size());
  std::vector<bool> inline_hash(files.size(), false);
  uint64_t prehashed_bytes = 0;
  for (size_t f = 0; f < files.size(); ++f) {
    if (known[f]) continue;
    inline_hash[f] = files[f].length <= slice_size;
    if (!inline_hash[f]) prehashed_bytes += files[f].length;
  }
  const uint64_t work = total_bytes + prehashed_bytes;
  uint64_t done = 0;

  std::unique_ptr<Accumulator> acc;
  Batch batches[2];
  try {
    acc = std::make_unique<Accumulator>(rc, window, request.threads);
    for (Batch& batch : batches) {
      // Two slices at least, so that both threads hash a file each.
      batch.capacity = std::max<size_t>(2, kBatchBytes / window);
      batch.capacity = static_cast<size_t>(std::min<uint64_t>(batch.capacity, total_slices));
      batch.data.reset(new uint8_t[batch.capacity * window]);
    }
  } catch (const std::bad_alloc&) {
    result.status = Status::kNoMemory;
    return result;
  }

  // The recovery files, each opened before the first byte is computed so
  // that a folder that cannot take them fails early.
  MadeFiles made;
  std::vector<platform::File> outputs(volumes.size());
  // Each is written under a temporary name and takes its own only when all
  // of them are complete and on the disk: a run that ends early leaves no
  // partial recovery file under a name that verify would read.
  for (size_t v = 0; v < volumes.size(); ++v) {
    const std::string temporary = volumes[v].path + kTemporarySuffix;
    if (!outputs[v].Open(temporary, platform::File::Mode::kWrite)) {
      result.status = Status::kWriteFailed;
      result.path = volumes[v].path;
      return result;
    }
    made.paths.push_back(temporary);
  }
  std::vector<Md5Digest> slice_digests(rc);
  for (uint32_t e = 0; e < rc; ++e) {
    slice_digests[e].Absorb(set_id.data(), set_id.size());
    slice_digests[e].Absorb(kTypeRecoverySlice, 16);
    uint8_t exponent[4] = {static_cast<uint8_t>(e), static_cast<uint8_t>(e >> 8), 0, 0};
    slice_digests[e].Absorb(exponent, 4);
  }
  auto fail = [&](Status status, const std::string& path) {
    acc->Wait();
    result.status = status;
    result.path = path;
    return result;
  };

  std::vector<platform::File> inputs(files.size());
  for (size_t f = 0; f < files.size(); ++f) {
    if (!inputs[f].Open(paths[f], platform::File::Mode::kReadSequential)) {
      return fail(Status::kReadFailed, paths[f]);
    }
  }
  // Longer files not hashed yet: read in step by threads of their own
  // while the recovery data are made (their checksums are needed only for
  // the description at the end). Where MD5 has vector lanes one thread
  // takes them all, its lanes the fuller; else each thread a share.
  std::vector<size_t> todo;
  for (size_t f = 0; f < files.size(); ++f) {
    if (!known[f] && !inline_hash[f]) todo.push_back(f);
  }
  std::vector<FileHashes> prehashed(files.size());
  std::atomic<uint64_t> hashed{0};
  std::atomic<bool> abandon{false};
  std::mutex failure_mutex;
  std::string failed_path;
  const unsigned hash_threads = static_cast<unsigned>(std::min<size_t>(
      Md5LaneWidth() >= 8 ? 1 : std::max(1u, request.threads), todo.size()));
  auto hash_share = [&](unsigned t) {
    std::vector<std::string> share_paths;
    std::vector<uint64_t> share_lengths;
    std::vector<size_t> share;
    for (size_t i = t; i < todo.size(); i += hash_threads) {
      share.push_back(todo[i]);
      share_paths.push_back(paths[todo[i]]);
      share_lengths.push_back(files[todo[i]].length);
    }
    std::vector<FileHashes> hashes;
    std::string failed;
    if (!HashFilesInStep(
            share_paths, share_lengths, slice_size, &hashes,
            [&] { return progress.Stopped() || abandon; },
            [&](uint64_t n) { hashed += n; }, &failed)) {
      std::lock_guard<std::mutex> lock(failure_mutex);
      if (failed_path.empty()) failed_path = failed;
      return;
    }
    for (size_t i = 0; i < share.size(); ++i) prehashed[share[i]] = std::move(hashes[i]);
  };
  std::vector<std::thread> hashers_running;
  for (unsigned t = 0; t < hash_threads; ++t) hashers_running.emplace_back(hash_share, t);
  struct JoinAll {
    std::vector<std::thread>* threads;
    std::atomic<bool>* abandon;
    ~JoinAll() {
      *abandon = true;  // a run that ends early leaves them no work
      for (std::thread& thread : *threads) {
        if (thread.joinable()) thread.join();
      }
    }
  } join_hashers{&hashers_running, &abandon};

  auto prepare = [&](Batch& batch, size_t length) {
    // The files hashed as their columns go by, in step, a share per thread.
    const size_t shares =
        batch.hashers.empty() ? 0 : ChainShares(batch.hashers.size(), request.threads);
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
    batch.factors.resize(static_cast<size_t>(rc) * batch.count);
    for (size_t i = 0; i < batch.count; ++i) {
      batch.inputs[i] = batch.slot(i, window);
      const uint16_t c = InputSliceConstant(batch.slices[i]);
      uint16_t f = 1;  // c^e for exponent e
      for (uint32_t e = 0; e < rc; ++e) {
        batch.factors[e * batch.count + i] = f;
        f = GfMultiply(f, c);
      }
    }
    acc->Start(&batch.inputs, &batch.factors, length, &batch.jobs);
  };
  for (uint64_t pass = 0; pass < passes; ++pass) {
    const uint64_t w0 = pass * window;
    const size_t length = static_cast<size_t>(std::min<uint64_t>(window, slice_size - w0));
    acc->Clear();
    Batch* filling = &batches[0];
    Batch* spare = &batches[1];
    filling->Empty();
    uint32_t global = 0;
    for (size_t f : order) {
      FileDescription& d = files[f];
      for (uint64_t s = 0; s < d.slices.size(); ++s, ++global) {
        uint8_t* slot = filling->slot(filling->count, window);
        const uint64_t offset = s * slice_size + w0;
        if (!ReadPadded(inputs[f], d.length, offset, slot, length)) {
          return fail(Status::kReadFailed, paths[f]);
        }
        const uint64_t have = offset >= d.length ? 0 : std::min<uint64_t>(length, d.length - offset);
        if (inline_hash[f] && have > 0) {
          filling->hashers.push_back(&hashers[f]);
          filling->hashed.push_back(slot);
          filling->hashed_lengths.push_back(static_cast<size_t>(have));
        }
        done += have;
        if (progress.report) progress.report(done + hashed, work);
        if (progress.Stopped()) return fail(Status::kStopped, std::string());
        filling->slices.push_back(global);
        if (++filling->count == filling->capacity) {
          prepare(*filling, length);
          std::swap(filling, spare);  // Start waited for the spare's work
          filling->Empty();
        }
      }
    }
    if (filling->count > 0) prepare(*filling, length);
    acc->Wait();
    // The recovery packets' digests, the outputs shared among the threads
    // (when the columns are long enough to be worth a thread).
    {
      const unsigned threads = length < (256u << 10) ? 1u : ChainShares(rc, request.threads);
      std::vector<std::thread> helpers;
      auto digest = [&](unsigned t) {
        std::vector<Md5Digest*> digests;
        std::vector<const uint8_t*> columns;
        for (uint32_t e = t; e < rc; e += threads) {
          digests.push_back(&slice_digests[e]);
          columns.push_back(acc->output(e));
        }
        const std::vector<size_t> lengths(digests.size(), length);
        Md5Digest::AbsorbMany(digests.data(), columns.data(), lengths.data(), digests.size());
      };
      for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(digest, t);
      digest(0);
      for (std::thread& helper : helpers) helper.join();
    }
    for (size_t v = 0; v < volumes.size(); ++v) {
      for (uint32_t i = 0; i < volumes[v].count; ++i) {
        const uint32_t e = volumes[v].first_exponent + i;
        if (!outputs[v].Seek(i * packet_length + kHeaderLength + 4 + w0) ||
            !outputs[v].Write(acc->output(e), length)) {
          return fail(Status::kWriteFailed, volumes[v].path);
        }
      }
    }
  }
  for (std::thread& thread : hashers_running) thread.join();
  if (!failed_path.empty() || progress.Stopped()) {
    return fail(progress.Stopped() ? Status::kStopped : Status::kReadFailed, failed_path);
  }
  if (progress.report) progress.report(work, work);
  for (size_t f : todo) {
    files[f].md5 = prehashed[f].md5;
    files[f].slices = prehashed[f].slices;
  }
  for (size_t f = 0; f < files.size(); ++f) {
    if (!inline_hash[f]) continue;
    FileHashes hashes;
    hashers[f].Finish(slice_size, &hashes);
    files[f].md5 = hashes.md5;
    files[f].slices = hashes.slices;
  }
  std::vector<FileDescription> sorted;
  for (size_t f : order) sorted.push_back(files[f]);
  const std::string described = DescriptionPackets(set_id, main_body, sorted, request.creator);
  for (size_t v = 0; v < volumes.size(); ++v) {
    for (uint32_t i = 0; i < volumes[v].count; ++i) {
      const uint32_t e = volumes[v].first_exponent + i;
      Md5Value packet_md5;
      slice_digests[e].Finish(packet_md5.data());
      std::string header = RecoverySliceHeader(set_id, e, slice_size, packet_md5);
      if (!outputs[v].Seek(i * packet_length) || !outputs[v].Write(header.data(), header.size())) {
        return fail(Status::kWriteFailed, volumes[v].path);
      }
    }
    if (!outputs[v].Seek(volumes[v].count * packet_length) ||
        !outputs[v].Write(described.data(), described.size()) || !outputs[v].Flush() ||
        !outputs[v].Close()) {
      return fail(Status::kWriteFailed, volumes[v].path);
    }
  }
  const std::string index_path = request.output_prefix + ".par2";
  platform::File index;
  if (!index.Open(index_path + kTemporarySuffix, platform::File::Mode::kWrite)) {
    return fail(Status::kWriteFailed, index_path);
  }
  made.paths.push_back(index_path + kTemporarySuffix);
  if (!index.Write(described.data(), described.size()) || !index.Flush() || !index.Close()) {
    return fail(Status::kWriteFailed, index_path);
  }
  // The volumes first, the index last: a stop between two renames leaves
  // complete files only.
  std::vector<std::string> finals;
  for (const VolumeFile& volume : volumes) finals.push_back(volume.path);
  finals.push_back(index_path);
  for (size_t i = 0; i < finals.size(); ++i) {
    uint32_t error = 0;
    if (!platform::RenameFile(made.paths[i], finals[i], true, &error)) {
      for (size_t j = 0; j < i; ++j) platform::RemoveFile(finals[j]);
      return fail(Status::kWriteFailed, finals[i]);
    }
  }
  const size_t separator = index_path.rfind(platform::kPathSeparator);
  if (!platform::SyncFolder(separator == std::string::npos ? std::string(".")
                                                           : index_path.substr(0, separator))) {
    return fail(Status::kWriteFailed, index_path);
  }
  made.keep = true;
  result.written.push_back(index_path);
  for (const VolumeFile& volume : volumes) result.written.push_back(volume.path);
  return result;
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
  std::vector<uint8_t> buffers(kStepRead * std::min(kStepFiles, which.size()));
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
    StepRound round;
    for (uint64_t at = 0;; at += kStepRead) {
      ReadStepRound(files, sizes, &hashing, at, buffers.data(), &round);
      if (round.files.empty()) break;
      group.clear();
      for (size_t i : round.files) group.push_back(&digests[i]);
      Md5Digest::AbsorbMany(group.data(), round.data.data(), round.sizes.data(), group.size());
      if (advanced) advanced(round.bytes);
      if (progress.Stopped()) return true;
    }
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
  rebuilt->clear();
  auto writes = [&limits](const FileCheck& check) {
    return check.state != FileState::kIntact && (!limits.may_write || limits.may_write(check.name));
  };
  const uint64_t slice_size = set.slice_size;
  // Every slice: its file, its place, its constant; missing ones listed.
  struct SliceRef {
    size_t file;
    uint64_t index;
    uint32_t global;
  };
  std::vector<SliceRef> present, missing;
  uint32_t global = 0;
  for (size_t f = 0; f < report.files.size(); ++f) {
    const FileCheck& check = report.files[f];
    for (uint64_t s = 0; s < check.slice_count; ++s, ++global) {
      (check.good[s] ? present : missing).push_back({f, s, global});
    }
  }
  const size_t m = missing.size();
  bool any_file = false;
  for (const FileCheck& check : report.files) any_file |= writes(check);
  if (!any_file) return Status::kDone;
  if (m > set.recovery.size()) return Status::kNotEnough;
  if (m > kMaxRebuiltSlices) return Status::kTooManyMissing;

  std::vector<size_t> rows;
  std::vector<uint16_t> inverse;
  if (m > 0) {
    std::vector<uint32_t> exponents;
    for (size_t j = 0; j < std::min(set.recovery.size(), m + 8); ++j) {
      exponents.push_back(set.recovery[j].exponent);
    }
    std::vector<uint16_t> constants;
    for (const SliceRef& ref : missing) constants.push_back(InputSliceConstant(ref.global));
    const Status solved = InvertCoefficients(exponents, constants, progress, &rows, &inverse);
    if (solved != Status::kDone) return solved;
  }

  const size_t window = m == 0 ? 64 : WindowFor(slice_size, 2 * m, memory_budget);
  const uint64_t passes = m == 0 ? 0 : (slice_size + window - 1) / window;
  std::unique_ptr<Accumulator> sums, solved;
  Batch batches[2];
  try {
    if (m > 0) {
      sums = std::make_unique<Accumulator>(m, window, threads);
      solved = std::make_unique<Accumulator>(m, window, threads);
      for (Batch& batch : batches) {
        batch.capacity = std::max<size_t>(1, kBatchBytes / window);
        batch.capacity = std::min(batch.capacity, std::max<size_t>(1, present.size()));
        batch.data.reset(new uint8_t[batch.capacity * window]);
      }
    }
  } catch (const std::bad_alloc&) {
    return Status::kNoMemory;
  }

  // Open the sources: intact and damaged files to read, recovery files.
  std::vector<platform::File> sources(report.files.size());
  std::vector<uint64_t> lengths(report.files.size());
  for (size_t f = 0; f < report.files.size(); ++f) {
    lengths[f] = set.files.at(set.file_ids[f]).length;
    if (report.files[f].good_count == 0) continue;
    const std::string source = InFolder(folder, report.files[f].name);
    if (!sources[f].Open(source, platform::File::Mode::kRead)) {
      *path = source;
      return Status::kReadFailed;
    }
  }

  // The rebuilt files, first with their good slices and zeros, under
  // temporary names.
  MadeFiles made;
  std::vector<platform::File> targets(report.files.size());
  std::vector<std::string> temporary(report.files.size());
  std::vector<uint8_t> copy(static_cast<size_t>(std::min<uint64_t>(slice_size, kReadBlock)));
  for (size_t f = 0; f < report.files.size(); ++f) {
    const FileCheck& check = report.files[f];
    if (!writes(check)) continue;
    // A new file of its own beside the piece (created exclusively: nothing
    // existing is truncated or followed), a free name among a few.
    for (int attempt = 0; attempt < 10 && temporary[f].empty(); ++attempt) {
      std::string candidate = InFolder(folder, check.name + kTemporarySuffix +
                                                   (attempt == 0 ? "" : std::to_string(attempt)));
      if (targets[f].Open(candidate, platform::File::Mode::kCreateNew)) {
        temporary[f] = candidate;
      } else if (targets[f].LastError() != platform::kErrorFileExists) {
        break;
      }
    }
    if (temporary[f].empty()) {
      *path = InFolder(folder, check.name + kTemporarySuffix);
      return Status::kWriteFailed;
    }
    made.paths.push_back(temporary[f]);
    for (uint64_t s = 0; s < check.slice_count; ++s) {
      const uint64_t offset = s * slice_size;
      const uint64_t want = std::min<uint64_t>(slice_size, lengths[f] - offset);
      for (uint64_t at = 0; at < want; at += copy.size()) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(copy.size(), want - at));
        if (check.good[s]) {
          if (!ReadPadded(sources[f], lengths[f], offset + at, copy.data(), n)) {
            *path = InFolder(folder, check.name);
            return Status::kReadFailed;
          }
        } else {
          std::memset(copy.data(), 0, n);
        }
        if (!targets[f].Write(copy.data(), n)) {
          *path = temporary[f];
          return Status::kWriteFailed;
        }
      }
    }
  }

  std::vector<platform::File> recovery_files(rows.size());
  for (size_t j = 0; j < rows.size(); ++j) {
    if (!recovery_files[j].Open(set.recovery[rows[j]].path, platform::File::Mode::kRead)) {
      *path = set.recovery[rows[j]].path;
      return Status::kReadFailed;
    }
  }
  const uint64_t work = passes * (present.size() + m) * slice_size;
  uint64_t done = 0;
  for (uint64_t pass = 0; pass < passes; ++pass) {
    const uint64_t w0 = pass * window;
    const size_t length = static_cast<size_t>(std::min<uint64_t>(window, slice_size - w0));
    // Stage 1: each chosen recovery slice plus the contributions of the
    // slices at hand leaves the sum over the missing slices alone.
    for (size_t j = 0; j < m; ++j) {
      const RecoverySliceLocation& at = set.recovery[rows[j]];
      if (!ReadPadded(recovery_files[j], at.offset + slice_size, at.offset + w0, sums->output(j),
                      length)) {
        *path = at.path;
        sums->Wait();
        return Status::kReadFailed;
      }
    }
    Batch* filling = &batches[0];
    Batch* spare = &batches[1];
    filling->count = 0;
    filling->slices.clear();
    auto prepare = [&](Batch& batch) {
      batch.inputs.resize(batch.count);
      batch.factors.resize(m * batch.count);
      for (size_t i = 0; i < batch.count; ++i) {
        batch.inputs[i] = batch.slot(i, window);
        const uint16_t c = InputSliceConstant(batch.slices[i]);
        for (size_t j = 0; j < m; ++j) {
          batch.factors[j * batch.count + i] = GfPower(c, set.recovery[rows[j]].exponent);
        }
      }
      sums->Start(&batch.inputs, &batch.factors, length);
    };
    for (const SliceRef& ref : present) {
      uint8_t* slot = filling->slot(filling->count, window);
      if (!ReadPadded(sources[ref.file], lengths[ref.file], ref.index * slice_size + w0, slot,
                      length)) {
        sums->Wait();
        *path = InFolder(folder, report.files[ref.file].name);
        return Status::kReadFailed;
      }
      done += length;
      if (progress.report) progress.report(done, work);
      if (progress.Stopped()) {
        sums->Wait();
        return Status::kStopped;
      }
      filling->slices.push_back(ref.global);
      if (++filling->count == filling->capacity) {
        prepare(*filling);
        std::swap(filling, spare);
        filling->count = 0;
        filling->slices.clear();
      }
    }
    if (filling->count > 0) prepare(*filling);
    sums->Wait();
    // Stage 2: the inverse matrix turns those sums into the missing slices.
    std::vector<const uint8_t*> sum_inputs(m);
    for (size_t j = 0; j < m; ++j) sum_inputs[j] = sums->output(j);
    solved->Clear();
    solved->Start(&sum_inputs, &inverse, length);
    solved->Wait();
    done += m * length;
    for (size_t k = 0; k < m; ++k) {
      const SliceRef& ref = missing[k];
      const uint64_t offset = ref.index * slice_size + w0;
      if (temporary[ref.file].empty() || offset >= lengths[ref.file]) continue;
      const size_t n = static_cast<size_t>(std::min<uint64_t>(length, lengths[ref.file] - offset));
      if (!targets[ref.file].Seek(offset) || !targets[ref.file].Write(solved->output(k), n)) {
        *path = temporary[ref.file];
        return Status::kWriteFailed;
      }
    }
  }

  // Each rebuilt file must match its MD5 before it takes its name.
  for (size_t f = 0; f < report.files.size(); ++f) {
    if (temporary[f].empty()) continue;
    if (!targets[f].Flush() || !targets[f].Close()) {
      *path = temporary[f];
      return Status::kWriteFailed;
    }
    platform::File check;
    Md5Value md5;
    if (!check.Open(temporary[f], platform::File::Mode::kReadSequential) ||
        !HashFile(check, lengths[f], &md5, Progress(), nullptr)) {
      *path = temporary[f];
      return Status::kReadFailed;
    }
    if (md5 != set.files.at(set.file_ids[f]).md5) {
      *path = InFolder(folder, report.files[f].name);
      return Status::kCheckFailed;
    }
  }
  if (limits.accept) {
    std::vector<std::pair<std::string, std::string>> made_now;
    for (size_t f = 0; f < report.files.size(); ++f) {
      if (!temporary[f].empty()) made_now.emplace_back(report.files[f].name, temporary[f]);
    }
    if (!limits.accept(made_now)) return Status::kRefused;
  }
  for (size_t f = 0; f < report.files.size(); ++f) {
    if (temporary[f].empty()) continue;
    sources[f].Close();
    const std::string final_path = InFolder(folder, report.files[f].name);
    uint32_t error = 0;
    if (!platform::RenameFile(temporary[f], final_path, true, &error)) {
      *path = final_path;
      return Status::kWriteFailed;
    }
    rebuilt->push_back(report.files[f].name);
  }
  made.keep = true;
  return Status::kDone;
}

}  // namespace kelvaros::recovery
