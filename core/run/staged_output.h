// A file that is written under a name of its own beside its final name and
// put in place only once it is complete, so that a failed, cancelled,
// stopped or killed run never changes a file of the final name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace kelvaros {

// Suffix of a file being written; what a failed run keeps, it keeps under
// this name, never under the final one.
//
// Every writer holds a lock on its staged file (platform::FileLock) from
// Create until after the rename into place, so that a later good join of
// the same set can remove what a failed one kept without ever taking the
// file another join of the set is still writing or about to rename.
inline constexpr char kIncompleteSuffix[] = ".incomplete";

class StagedOutput {
 public:
  StagedOutput() = default;
  ~StagedOutput();
  StagedOutput(const StagedOutput&) = delete;
  StagedOutput& operator=(const StagedOutput&) = delete;

  // Creates a new, empty file beside final_path: final_path + ".incomplete",
  // or + ".incomplete2" ... when that name is taken (created exclusively, so
  // nothing existing is opened or followed). False when none can be made;
  // *error is the system's reason for the first name.
  bool Create(const std::string& final_path, uint32_t* error);

  platform::File& file() { return file_; }
  const std::string& path() const { return path_; }
  const std::string& final_path() const { return final_path_; }

  // Closes the file and renames it to the final name, replacing a file (or
  // a link itself) there only when `replace`. With `sync`, the data are on
  // the disk before the rename and the folder's entries after it. False
  // with *error (platform::kErrorFileExists: the name is taken and not to
  // be replaced) when any step fails; the file then keeps its own name.
  bool Commit(bool replace, bool sync, uint32_t* error);

  // After a good Commit: removes the files that failed runs kept for the
  // same final name (final_path + ".incomplete", ".incomplete2" ...) that
  // no writer holds and that are no larger than the committed file.
  // Returns the paths removed.
  std::vector<std::string> RemoveLeftovers();

  // Closes the file; it stays under its own name when `keep`, else it is
  // removed. Nothing when the file was never created or is committed.
  void Abandon(bool keep);

 private:
  platform::File file_;
  platform::FileLock lock_;
  uint64_t committed_size_ = 0;
  bool committed_ = false;
  std::string path_;
  std::string final_path_;
  bool pending_ = false;
};

}  // namespace kelvaros
