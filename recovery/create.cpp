// Making the recovery files of a list of files: the description packets
// and the recovery slices, sums of GF(2^16) multiples of the input slices
// computed a column at a time on worker threads while the next batch of
// input is read.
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
#include "recovery/columns.h"
#include "recovery/read_in_step.h"
#include "transforms/md5_lanes.h"

namespace kelvaros::recovery {
namespace {

// File IDs in the order of the main packet: as 16-byte little-endian numbers.
bool IdLess(const Md5Value& a, const Md5Value& b) {
  for (int i = 15; i >= 0; --i) {
    if (a[i] != b[i]) return a[i] < b[i];
  }
  return false;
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

CreateResult CreateRecoveryFiles(const CreateRequest& request, const Progress& progress) {
  return Creator(request, progress).Process();
}

}  // namespace kelvaros::recovery
