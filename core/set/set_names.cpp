// The naming rules of a piece set, written once: the writer's pattern, the
// further pieces derived from a first piece, a self-joining set's pieces by
// its recorded base, and the inverse (which index a name gives).
#include "core/set/set_names.h"

#include <cstdio>

#include "core/set/naming.h"

namespace kelvaros {
namespace {

// "%03d" for the piece index.
std::string IndexText(int index) {
  char text[16];
  std::snprintf(text, sizeof text, "%03d", index);
  return text;
}

size_t NameStart(const std::string& path, char separator) {
  return path.size() - FileNamePart(path, separator).size();
}

// The writer's pattern: `prefix` is folder + separator + base name [+ kept
// extension].
std::string WrittenPiece(const std::string& prefix, int index, bool self_joining,
                         char separator) {
  if (self_joining && index == 0) return prefix + ".exe";
  size_t dot = prefix.find('.', NameStart(prefix, separator));
  if (dot == std::string::npos || self_joining) return prefix + "." + IndexText(index);
  return prefix.substr(0, dot) + "-" + IndexText(index) + prefix.substr(dot);
}

std::string PieceFromFirst(const std::string& first_piece, int index, char separator) {
  size_t start = NameStart(first_piece, separator);
  size_t dot = first_piece.find('.', start);
  if (dot == std::string::npos) return first_piece + "." + IndexText(index);
  if (first_piece.compare(dot + 1, std::string::npos, "000") == 0) {
    return first_piece.substr(0, dot) + "." + IndexText(index);
  }
  // The first piece is taken to end in "-000" just before its first dot.
  // A name too short for that gives a name that is not found, formed only
  // from the file's own name.
  if (dot - start < 4) return first_piece + "." + IndexText(index);
  return first_piece.substr(0, dot - 4) + "-" + IndexText(index) + first_piece.substr(dot);
}

// Where a first piece's bare name shows its index: the text after its
// first dot ("BASE.000", or "BASE.exe" for a self-joining set), or the four
// characters before it ("BASE-000.ext").
enum class IndexPlace { kAfterDot, kBeforeDot, kNone };

IndexPlace FirstPieceIndexPlace(const std::string& name, size_t dot) {
  if (dot == std::string::npos) return IndexPlace::kNone;
  const std::string rest = name.substr(dot + 1);
  if (rest == "000" || rest == "exe" || rest == "EXE") return IndexPlace::kAfterDot;
  if (dot >= 4 && name.compare(dot - 4, 4, "-000") == 0) return IndexPlace::kBeforeDot;
  return IndexPlace::kNone;
}

// The index `name` gives as a piece of the set whose first piece is
// `first_piece`, by the names alone; -1 for none.
int IndexFromFirst(const std::string& first_piece, const std::string& name, char separator) {
  const std::string first = FileNamePart(first_piece, separator);
  if (name == first) return 0;
  // The index sits where the first piece's name gives "000" (or "exe"):
  // between the same text before and after it, written as IndexText writes it.
  const size_t dot = first.find('.');
  std::string before, after;
  switch (FirstPieceIndexPlace(first, dot)) {
    case IndexPlace::kAfterDot:
      before = first.substr(0, dot + 1);
      break;
    case IndexPlace::kBeforeDot:
      before = first.substr(0, dot - 3);
      after = first.substr(dot);
      break;
    case IndexPlace::kNone:
      return -1;
  }
  if (name.size() < before.size() + after.size() + 3 || name.compare(0, before.size(), before) != 0 ||
      name.compare(name.size() - after.size(), after.size(), after) != 0) {
    return -1;
  }
  const std::string digits = name.substr(before.size(), name.size() - before.size() - after.size());
  if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
  const int index = std::stoi(digits);
  return index >= 1 && IndexText(index) == digits ? index : -1;
}

}  // namespace

SetNames SetNames::Written(const std::string& folder, const std::string& base,
                           const std::string& kept_extension, bool self_joining, char separator) {
  SetNames names;
  names.kind_ = Kind::kWritten;
  names.self_joining_ = self_joining;
  names.separator_ = separator;
  names.prefix_ = JoinPath(folder, base, separator) + (self_joining ? "" : kept_extension);
  names.first_ = WrittenPiece(names.prefix_, 0, self_joining, separator);
  return names;
}

SetNames SetNames::FromFirstPiece(const std::string& first_piece, char separator) {
  SetNames names;
  names.kind_ = Kind::kFromFirst;
  names.separator_ = separator;
  names.first_ = first_piece;
  return names;
}

SetNames SetNames::SelfJoining(const std::string& executable, const std::string& base,
                               char separator) {
  SetNames names;
  names.kind_ = Kind::kSelfJoining;
  names.self_joining_ = true;
  names.separator_ = separator;
  names.first_ = executable;
  names.folder_ = ParentFolder(executable, separator);
  names.base_ = base;
  return names;
}

SetNames SetNames::Volumes(const std::string& first_volume, const VolumeNaming& naming,
                           char separator) {
  SetNames names;
  names.kind_ = Kind::kVolumes;
  names.separator_ = separator;
  names.first_ = first_volume;
  names.folder_ = ParentFolder(first_volume, separator);
  names.volumes_ = naming;
  return names;
}

std::string SetNames::Piece(int index) const {
  if (index == 0) return first_;
  switch (kind_) {
    case Kind::kWritten:
      return WrittenPiece(prefix_, index, self_joining_, separator_);
    case Kind::kFromFirst:
      return PieceFromFirst(first_, index, separator_);
    case Kind::kSelfJoining: {
      std::string name = base_ + "." + IndexText(index);
      return folder_.empty() ? name : JoinPath(folder_, name, separator_);
    }
    case Kind::kVolumes: {
      std::string name = VolumeName(volumes_, index);
      if (name.empty()) return std::string();
      return folder_.empty() ? name : JoinPath(folder_, name, separator_);
    }
  }
  return std::string();
}

std::string SetNames::NamedExecutable() const {
  if (!self_joining_) return std::string();
  if (kind_ == Kind::kWritten) return first_;
  return JoinPath(FolderOrCurrent(first_, separator_), base_ + ".exe", separator_);
}

std::string SetNames::RecoveryBase() const {
  if (kind_ == Kind::kVolumes) return JoinedFileName(volumes_);
  const std::string name = FileNamePart(first_, separator_);
  const size_t dot = name.find('.');
  if (dot == std::string::npos) return name;
  switch (FirstPieceIndexPlace(name, dot)) {
    case IndexPlace::kBeforeDot:
      return name.substr(0, dot - 4);
    case IndexPlace::kAfterDot:
    case IndexPlace::kNone:
      break;
  }
  return name.substr(0, dot);
}

std::string SetNames::RecoveryPrefix() const {
  return JoinPath(FolderOrCurrent(first_, separator_), RecoveryBase(), separator_);
}

int SetNames::IndexOf(const std::string& name) const {
  if (kind_ == Kind::kVolumes) return VolumeIndex(volumes_, name);
  const int index = IndexFromFirst(first_, name, separator_);
  const std::string named = kind_ == Kind::kSelfJoining ? NamedExecutable() : std::string();
  if (index >= 0 || named.empty() || name == FileNamePart(named, separator_)) return index;
  return IndexFromFirst(named, name, separator_);
}

}  // namespace kelvaros
