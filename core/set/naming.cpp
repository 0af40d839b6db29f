// Piece names for writing and for finding a set's files from its first
// piece. Scans for separators step over double-byte characters, whose
// second byte can equal a backslash in East Asian code pages.
#include "core/set/naming.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace kelvaros {
namespace {

// Position of the last separator, or npos.
size_t LastSeparator(const std::string& path, char separator) {
  size_t last = std::string::npos;
  for (size_t i = 0; i < path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (platform::IsLeadByte(c) && i + 1 < path.size()) {
      ++i;
    } else if (path[i] == separator) {
      last = i;
    }
  }
  return last;
}

size_t NameStart(const std::string& path, char separator) {
  size_t sep = LastSeparator(path, separator);
  return sep == std::string::npos ? 0 : sep + 1;
}

}  // namespace

std::string IndexText(int index) {
  char text[16];
  std::snprintf(text, sizeof text, "%03d", index);
  return text;
}

std::string FileNamePart(const std::string& path, char separator) {
  return path.substr(NameStart(path, separator));
}

std::string ParentFolder(const std::string& path, char separator) {
  size_t sep = LastSeparator(path, separator);
  return sep == std::string::npos ? std::string() : path.substr(0, sep);
}

std::string FolderOrCurrent(const std::string& path, char separator) {
  std::string folder = ParentFolder(path, separator);
  return folder.empty() ? std::string(".") : folder;
}

std::string JoinPath(const std::string& folder, const std::string& name, char separator) {
  return folder + separator + name;
}

std::string KeptExtension(const std::string& source_path, char separator) {
  std::string name = FileNamePart(source_path, separator);
  size_t dot = name.find('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string DefaultBaseName(const std::string& source_path, char separator) {
  std::string name = FileNamePart(source_path, separator);
  return "S_" + name.substr(0, name.find('.'));
}

std::string ExecutableName(const std::string& folder, const std::string& base, char separator) {
  return JoinPath(folder, base, separator) + ".exe";
}

std::string PieceName(const std::string& prefix, int index, bool self_joining, char separator) {
  if (self_joining && index == 0) return prefix + ".exe";
  size_t start = NameStart(prefix, separator);
  size_t dot = prefix.find('.', start);
  if (dot == std::string::npos || self_joining) return prefix + "." + IndexText(index);
  return prefix.substr(0, dot) + "-" + IndexText(index) + prefix.substr(dot);
}

std::string PieceNameFromFirst(const std::string& first_piece, int index, char separator) {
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

bool ContainsText(const std::string& text, const std::string& needle) {
  if (needle.empty()) return true;
  for (size_t i = 0; i + needle.size() <= text.size(); ++i) {
    if (text.compare(i, needle.size(), needle) == 0) return true;
    if (platform::IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) ++i;
  }
  return false;
}

std::string ContainedOutputName(const std::string& recorded) {
  // Cut at every kind of separator, and at ':' (a drive, or a stream name),
  // so that the name cannot leave the folder it is joined to.
  size_t start = 0;
  for (size_t i = 0; i < recorded.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(recorded[i]);
    if (platform::IsLeadByte(c) && i + 1 < recorded.size()) {
      ++i;
    } else if (c == '\\' || c == '/' || c == ':') {
      start = i + 1;
    }
  }
  std::string name = recorded.substr(start);
  if (name == "." || name == "..") return std::string();
  return name;
}

std::string CharactersUnfitForWindows(const std::string& name) {
  std::string found;
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (platform::IsLeadByte(c) && i + 1 < name.size()) {
      ++i;
      continue;
    }
    bool unfit = c < 0x20 || std::string_view("<>:\"/\\|?*").find(name[i]) != std::string_view::npos;
    if (unfit && found.find(name[i]) == std::string::npos) found.push_back(name[i]);
  }
  return found;
}

namespace {

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

std::string RecoveryBaseFromFirst(const std::string& first_piece) {
  const std::string name = FileNamePart(first_piece);
  const size_t dot = name.find('.');
  if (dot == std::string::npos) return name;
  const std::string rest = name.substr(dot + 1);
  if (rest == "000" || rest == "exe" || rest == "EXE") return name.substr(0, dot);
  if (dot >= 4 && name.compare(dot - 4, 4, "-000") == 0) return name.substr(0, dot - 4);
  return name.substr(0, dot);
}

std::vector<std::string> FindRecoveryFiles(const std::string& first_piece) {
  const std::string folder = FolderOrCurrent(first_piece);
  const std::string base = RecoveryBaseFromFirst(first_piece);
  std::vector<std::string> names;
  std::vector<std::string> found;
  if (base.empty() || !platform::ListFiles(folder, &names)) return found;
  std::sort(names.begin(), names.end());
  const std::string index = base + ".par2";
  for (const std::string& name : names) {
    if (name == index) found.insert(found.begin(), JoinPath(folder, name));
  }
  for (const std::string& name : names) {
    if (name != index && name.compare(0, base.size() + 1, base + ".") == 0 && EndsWith(name, ".par2")) {
      found.push_back(JoinPath(folder, name));
    }
  }
  return found;
}

std::vector<std::string> FindLeftRecoveryFiles(const std::string& first_piece) {
  std::vector<std::string> found = FindRecoveryFiles(first_piece);
  const std::string folder = FolderOrCurrent(first_piece);
  const std::string base = RecoveryBaseFromFirst(first_piece);
  std::vector<std::string> names;
  if (base.empty() || !platform::ListFiles(folder, &names)) return found;
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const size_t at = name.rfind(".par2" + std::string(kTemporarySuffix));
    if (name.compare(0, base.size() + 1, base + ".") == 0 && at != std::string::npos &&
        name.find_first_not_of("0123456789", at + 5 + std::strlen(kTemporarySuffix)) ==
            std::string::npos) {
      found.push_back(JoinPath(folder, name));
    }
  }
  return found;
}

int PieceIndexOf(const std::string& first_piece, const std::string& name, char separator) {
  const std::string first = FileNamePart(first_piece, separator);
  if (name == first) return 0;
  // The index sits where the first piece's name gives "000" (or "exe"):
  // between the same text before and after it, written as IndexText writes it.
  const size_t dot = first.find('.');
  if (dot == std::string::npos) return -1;
  std::string before, after;
  const std::string rest = first.substr(dot + 1);
  if (rest == "000" || rest == "exe" || rest == "EXE") {
    before = first.substr(0, dot + 1);
  } else if (dot >= 4 && first.compare(dot - 4, 4, "-000") == 0) {
    before = first.substr(0, dot - 3);
    after = first.substr(dot);
  } else {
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

bool IsPieceNameOf(const std::string& first_piece, const std::string& name, char separator) {
  return PieceIndexOf(first_piece, name, separator) >= 0;
}

}  // namespace kelvaros
