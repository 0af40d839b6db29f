// Every name of a piece set, by one rule: each piece, the first piece (a
// self-joining set's executable), the further pieces of a self-joining set
// beside it, the base the recovery files take, and the index a file name
// gives. The writer forms the names from the folder, base name and kept
// extension; a reader derives them from the first piece (and, for a
// self-joining executable, from the base its trailer records).
#pragma once

#include <string>

#include "core/set/volume_names.h"
#include "platform/platform.h"

namespace kelvaros {

class SetNames {
 public:
  SetNames() = default;

  // The set a split writes into `folder`: BASE.000, BASE.001 ... or, with
  // a kept extension (".avi", ".tar.gz"), BASE-000.avi ...; a self-joining
  // set is BASE.exe, BASE.001 ... and keeps no extension.
  static SetNames Written(const std::string& folder, const std::string& base,
                          const std::string& kept_extension, bool self_joining,
                          char separator = platform::kPathSeparator);
  // A plain set found by its first piece (BASE.000 or BASE-000.ext): the
  // further pieces are named from the first piece's name alone.
  static SetNames FromFirstPiece(const std::string& first_piece,
                                 char separator = platform::kPathSeparator);
  // A self-joining set found by its executable, whatever the executable is
  // called now: the further pieces are `base` (the recorded base, reduced
  // to a bare name) + "." + index, in the executable's folder (the current
  // one when its path names none).
  static SetNames SelfJoining(const std::string& executable, const std::string& base,
                              char separator = platform::kPathSeparator);

  // Plain volumes another tool wrote (volume_names.h), found by the first
  // one: the further volumes lie in its folder.
  static SetNames Volumes(const std::string& first_volume, const VolumeNaming& naming,
                          char separator = platform::kPathSeparator);

  // Path of piece `index` (0: the first piece); the index in at least three
  // digits.
  std::string Piece(int index) const;
  const std::string& first_piece() const { return first_; }
  bool self_joining() const { return self_joining_; }
  // Another tool's volumes (Volumes()).
  bool other_tools() const { return kind_ == Kind::kVolumes; }
  // The executable's path by the set's rule (BASE.exe beside the pieces),
  // which a renamed executable no longer bears; empty for a plain set.
  std::string NamedExecutable() const;
  // The base name the recovery files take (BASE of BASE.par2), from the
  // first piece's name: BASE.000, BASE-000.ext or BASE.exe.
  std::string RecoveryBase() const;
  // Folder of the recovery files + separator + RecoveryBase().
  std::string RecoveryPrefix() const;
  // The index the bare file name `name` gives as a piece of this set (0 for
  // the first piece; for a self-joining set also by the recorded base), -1
  // when it names no piece.
  int IndexOf(const std::string& name) const;

 private:
  enum class Kind { kWritten, kFromFirst, kSelfJoining, kVolumes };
  Kind kind_ = Kind::kFromFirst;
  bool self_joining_ = false;
  char separator_ = platform::kPathSeparator;
  std::string first_;
  std::string prefix_;  // kWritten: folder + separator + base [+ kept extension]
  std::string folder_;  // kSelfJoining: the executable's folder (may be empty)
  std::string base_;    // kSelfJoining: the recorded base
  VolumeNaming volumes_;  // kVolumes (folder_: the first volume's folder)
};

}  // namespace kelvaros
