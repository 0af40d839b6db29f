// Checking the files of a recovery set: whole-file MD5s read in step, and
// for a file that fails, its slices at their places by their checksums.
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
#include "transforms/crc32.h"

namespace kelvaros::recovery {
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

size_t VerifyReport::Damaged() const {
  size_t n = 0;
  for (const FileCheck& file : files) n += file.state != FileState::kIntact ? 1 : 0;
  return n;
}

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

}  // namespace kelvaros::recovery
