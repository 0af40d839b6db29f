// Staged output files: exclusive creation under an incomplete name, then one
// rename into place.
#include "core/run/staged_output.h"

#include "core/set/naming.h"

namespace kelvaros {
namespace {

// Names tried before giving up: a folder full of leftovers from killed runs
// is not worth searching further.
constexpr int kNamesTried = 100;

}  // namespace

StagedOutput::~StagedOutput() { Abandon(true); }

bool StagedOutput::Create(const std::string& final_path, uint32_t* error) {
  Abandon(true);
  final_path_ = final_path;
  *error = 0;
  for (int i = 1; i <= kNamesTried; ++i) {
    std::string number = i > 1 ? std::to_string(i) : std::string();
    std::string candidate = final_path + kIncompleteSuffix + number;
    // Paths are held in 260-byte buffers: a long final name gets a short
    // stand-in in the same folder.
    if (candidate.size() > kMaxPath) {
      candidate = JoinPath(ParentFolder(final_path), std::string("kelvaros") + kIncompleteSuffix + number);
    }
    if (file_.Open(candidate, platform::File::Mode::kCreateNew)) {
      path_ = candidate;
      pending_ = true;
      return true;
    }
    if (i == 1) *error = file_.LastError();
    if (file_.LastError() != platform::kErrorFileExists) break;
  }
  return false;
}

bool StagedOutput::Commit(bool replace, bool sync, uint32_t* error) {
  *error = 0;
  if (!pending_) return false;
  if (sync && !file_.Flush()) {
    *error = file_.LastError();
    return false;
  }
  if (!file_.Close()) {
    *error = file_.LastError();
    return false;
  }
  if (!platform::RenameFile(path_, final_path_, replace, error)) return false;
  pending_ = false;
  if (sync && !platform::SyncFolder(ParentFolder(final_path_))) {
    *error = platform::kErrorDiskFull;
    return false;
  }
  return true;
}

void StagedOutput::Abandon(bool keep) {
  if (!pending_) return;
  file_.Close();
  if (!keep) platform::RemoveFile(path_);
  pending_ = false;
}

}  // namespace kelvaros
