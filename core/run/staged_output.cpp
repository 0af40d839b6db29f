// Staged output files: exclusive creation under an incomplete name, then one
// rename into place.
#include "core/run/staged_output.h"

#include "core/set/naming.h"

namespace kelvaros {

std::string StagedName(const std::string& final_path, int i) {
  std::string number = i > 1 ? std::to_string(i) : std::string();
  std::string candidate = final_path + kIncompleteSuffix + number;
  // Paths are held in 260-byte buffers: a long final name gets a short
  // stand-in in the same folder.
  if (candidate.size() > kMaxPath) {
    candidate = JoinPath(ParentFolder(final_path), std::string("kelvaros") + kIncompleteSuffix + number);
  }
  return candidate;
}

namespace {
// Names tried before giving up: a folder full of leftovers from killed runs
// is not worth searching further.
constexpr int kNamesTried = kStagedNamesTried;
}  // namespace

StagedOutput::~StagedOutput() { Abandon(true); }

bool StagedOutput::Create(const std::string& final_path, uint32_t* error) {
  Abandon(true);
  final_path_ = final_path;
  *error = 0;
  committed_ = false;
  for (int i = 1; i <= kNamesTried; ++i) {
    std::string candidate = StagedName(final_path, i);
    if (file_.Open(candidate, platform::File::Mode::kCreateNew)) {
      // Locked at once. A later join's cleanup that took the new, empty
      // file for a leftover first has removed it or is about to: the name
      // counts as taken. Where the file system has no locks the file is
      // written unlocked, and no cleanup can take it either.
      bool contended = false;
      bool locked = lock_.Take(candidate, &contended);
      if (contended || (locked && !lock_.Covers(file_))) {
        lock_.Release();
        file_.Close();
        continue;
      }
      path_ = candidate;
      pending_ = true;
      // A record left behind for this name describes another file.
      platform::RemoveFile(record_path());
      return true;
    }
    if (i == 1) *error = file_.LastError();
    if (file_.LastError() != platform::kErrorFileExists) break;
  }
  return false;
}

bool StagedOutput::Resume(const std::string& staged_path, const std::string& final_path) {
  Abandon(true);
  final_path_ = final_path;
  committed_ = false;
  if (!file_.Open(staged_path, platform::File::Mode::kReadUpdate)) return false;
  bool contended = false;
  bool locked = lock_.Take(staged_path, &contended);
  if (contended || (locked && !lock_.Covers(file_))) {
    lock_.Release();
    file_.Close();
    return false;
  }
  path_ = staged_path;
  pending_ = true;
  return true;
}

bool StagedOutput::Commit(bool replace, bool sync, uint32_t* error) {
  *error = 0;
  if (!pending_) return false;
  if (sync && !file_.Flush()) {
    *error = file_.LastError();
    return false;
  }
  uint64_t size = 0;
  if (!file_.Size(&size)) {
    *error = file_.LastError();
    return false;
  }
  if (!file_.Close()) {
    *error = file_.LastError();
    return false;
  }
  // Renamed under the lock; it is released only once the file has its
  // final name.
  if (!platform::RenameFile(path_, final_path_, replace, error)) return false;
  lock_.Release();
  pending_ = false;
  committed_ = true;
  committed_size_ = size;
  platform::RemoveFile(record_path());
  if (sync && !platform::SyncFolder(ParentFolder(final_path_))) {
    *error = platform::kErrorDiskFull;
    return false;
  }
  return true;
}

std::vector<std::string> StagedOutput::RemoveLeftovers() {
  std::vector<std::string> removed;
  if (!committed_) return removed;
  for (int i = 1; i <= kNamesTried; ++i) {
    std::string candidate = StagedName(final_path_, i);
    // The short stand-in of a long name is shared by every output of the
    // folder: it is never taken for this one's.
    if (candidate.compare(0, final_path_.size(), final_path_) != 0) break;
    platform::FileLock lock;
    uint64_t size = 0;
    const std::string record = candidate + kResumeSuffix;
    if (!lock.Take(candidate)) {
      // A record whose file is gone (a run stopped as it put it in place).
      platform::File probe;
      if (!probe.Open(candidate, platform::File::Mode::kRead) &&
          probe.LastError() == platform::kErrorFileNotFound) {
        platform::RemoveFile(record);
      }
      continue;  // none, or being written
    }
    if (lock.Covers(candidate) && lock.Size(&size) && size <= committed_size_ &&
        platform::RemoveFile(candidate)) {
      platform::RemoveFile(record);
      removed.push_back(candidate);
    }
  }
  return removed;
}

void StagedOutput::Abandon(bool keep) {
  if (!pending_) return;
  file_.Close();
  if (!keep) {
    platform::RemoveFile(path_);
    platform::RemoveFile(record_path());
  }
  lock_.Release();
  pending_ = false;
}

}  // namespace kelvaros
