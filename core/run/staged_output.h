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
// Suffix, behind a staged file's name, of the record a join keeps of how
// far that file is durable (core/join/join_resume.h). It goes with its
// staged file: removed when the file is put in place, abandoned or removed
// as a leftover, and when a new staged file takes the name.
inline constexpr char kResumeSuffix[] = ".resume";
// Staged names tried for one final name.
inline constexpr int kStagedNamesTried = 100;

// The i-th staged name (1, 2 ...) of final_path: final_path +
// ".incomplete", ".incomplete2" ..., or a short stand-in in its folder for
// a long name.
std::string StagedName(const std::string& final_path, int i);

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

  // Takes up the staged file at staged_path (one of final_path's staged
  // names, which a stopped run kept) again, read and written in place.
  // False when it cannot be opened or another writer holds it.
  bool Resume(const std::string& staged_path, const std::string& final_path);

  platform::File& file() { return file_; }
  std::string record_path() const { return path_ + kResumeSuffix; }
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
  // removed with its record. Nothing when the file was never created or is committed.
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
