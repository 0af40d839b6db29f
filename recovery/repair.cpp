// Rebuilding the damaged and missing files of a verified folder: the solve,
// then the missing slices a column at a time, each rebuilt file checked
// against its MD5 before it takes its name.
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
#include "recovery/solve.h"

namespace kelvaros::recovery {
namespace {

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

Status RepairFiles(const RecoverySet& set, const std::string& folder, const VerifyReport& report,
                   const Progress& progress, std::vector<std::string>* rebuilt, std::string* path,
                   size_t memory_budget, unsigned threads, const RepairLimits& limits) {
  return Repairer(set, folder, report, progress, rebuilt, path, memory_budget, threads, limits)
      .Process();
}

}  // namespace kelvaros::recovery
