// Path pieces and the recovery files beside a set. Scans for separators step over double-byte characters, whose
// second byte can equal a backslash in East Asian code pages.
#include "core/set/naming.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/set/set_names.h"

namespace kelvaros {
namespace {

// Position of the last separator, or npos.
size_t LastSeparator(const std::string& path, char separator) {
  // A lead byte takes the next byte with it, so a trail byte equal to the separator is never taken
  // for one. The scan has to run forward from the start: going backward, a byte alone does not
  // show whether it is a trail byte. A lead byte at the very end has no partner and is compared
  // like any other.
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

// Without a separator the name starts at 0; with one at the very end the start equals the path's
// length, and FileNamePart gives an empty string.
size_t NameStart(const std::string& path, char separator) {
  size_t sep = LastSeparator(path, separator);
  return sep == std::string::npos ? 0 : sep + 1;
}

}  // namespace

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
  // Cuts at the first dot, not the last: "a.tar.gz" keeps ".tar.gz", and DefaultBaseName makes
  // "S_a" of it, so the two split the name at the same place.
  size_t dot = name.find('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string DefaultBaseName(const std::string& source_path, char separator) {
  std::string name = FileNamePart(source_path, separator);
  // Without a dot find gives npos, and substr then takes the whole name.
  return "S_" + name.substr(0, name.find('.'));
}

bool ContainsText(const std::string& text, const std::string& needle) {
  if (needle.empty()) return true;
  for (size_t i = 0; i + needle.size() <= text.size(); ++i) {
    if (text.compare(i, needle.size(), needle) == 0) return true;
    // Stepping over the trail byte keeps a match from starting in the middle of a double-byte
    // character.
    if (platform::IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) ++i;
  }
  return false;
}

std::string ContainedOutputName(const std::string& recorded) {
  // Cut at every kind of separator, and at ':' (a drive, or a stream name),
  // so that the name cannot leave the folder it is joined to.
  size_t start = 0;
  // Each separator moves the start on, so the last one decides: for "C:\dir\a.txt" it goes to 2, 3
  // and then 7, leaving "a.txt". Both slashes count on every platform, since the recorded name may
  // come from another system.
  for (size_t i = 0; i < recorded.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(recorded[i]);
    if (platform::IsLeadByte(c) && i + 1 < recorded.size()) {
      ++i;
    } else if (c == '\\' || c == '/' || c == ':') {
      start = i + 1;
    }
  }
  std::string name = recorded.substr(start);
  // These two names hold no separator but mean a folder, so they are turned into the empty result
  // that callers must treat as no name.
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
    // Control characters include the zero byte. The search in `found` keeps repeats out: "a?b:c?"
    // gives "?:".
    bool unfit = c < 0x20 || std::string_view("<>:\"/\\|?*").find(name[i]) != std::string_view::npos;
    if (unfit && found.find(name[i]) == std::string::npos) found.push_back(name[i]);
  }
  return found;
}

namespace {

bool EndsWith(const std::string& text, const std::string& end) {
  // The size test comes first because the subtraction would wrap around for a text shorter than
  // `end`.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

std::vector<std::string> FindRecoveryFiles(const std::string& first_piece) {
  const std::string folder = FolderOrCurrent(first_piece);
  const std::string base = SetNames::FromFirstPiece(first_piece).RecoveryBase();
  std::vector<std::string> names;
  std::vector<std::string> found;
  if (base.empty() || !platform::ListFiles(folder, &names)) return found;
  // Sorting makes the order of the result independent of the order in which the folder is listed.
  std::sort(names.begin(), names.end());
  const std::string index = base + ".par2";
  for (const std::string& name : names) {
    if (name == index) found.insert(found.begin(), JoinPath(folder, name));
  }
  for (const std::string& name : names) {
    // The dot is part of the compared prefix, so a set named "ab" does not pick up
    // "abc.vol0.par2". The index file is left out here because the loop above has already put it
    // first.
    if (name != index && name.compare(0, base.size() + 1, base + ".") == 0 && EndsWith(name, ".par2")) {
      found.push_back(JoinPath(folder, name));
    }
  }
  return found;
}

std::vector<std::string> FindLeftRecoveryFiles(const std::string& first_piece) {
  std::vector<std::string> found = FindRecoveryFiles(first_piece);
  const std::string folder = FolderOrCurrent(first_piece);
  const std::string base = SetNames::FromFirstPiece(first_piece).RecoveryBase();
  std::vector<std::string> names;
  if (base.empty() || !platform::ListFiles(folder, &names)) return found;
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    // Finds the last ".par2.kvr-tmp"; what follows it, 5 + 8 characters on, may only be digits or
    // nothing. So "BASE.vol0.par2.kvr-tmp2" is taken and "BASE.vol0.par2.kvr-tmp.txt" is not.
    const size_t at = name.rfind(".par2" + std::string(kTemporarySuffix));
    if (name.compare(0, base.size() + 1, base + ".") == 0 && at != std::string::npos &&
        name.find_first_not_of("0123456789", at + 5 + std::strlen(kTemporarySuffix)) ==
            std::string::npos) {
      found.push_back(JoinPath(folder, name));
    }
  }
  return found;
}

}  // namespace kelvaros
