// Path pieces, names made safe, and the recovery files found beside a set
// (the set's own names are set_names.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace kelvaros {

inline constexpr size_t kMaxPath = 259;  // bytes, without the terminator

// Every function that looks for a separator takes it as its last argument,
// the platform's by default, so that the naming rules can be checked with
// either kind of path on any system.
// Text after the last separator (the whole text when there is none);
// separators are found by a scan that skips double-byte characters.
std::string FileNamePart(const std::string& path, char separator = platform::kPathSeparator);
// The path without its last component (empty when there is no separator).
std::string ParentFolder(const std::string& path, char separator = platform::kPathSeparator);
// ParentFolder, or "." (the current folder) when the path has no folder:
// where to open files that lie beside it.
std::string FolderOrCurrent(const std::string& path, char separator = platform::kPathSeparator);
// folder + separator + name; the separator is always inserted.
std::string JoinPath(const std::string& folder, const std::string& name,
                     char separator = platform::kPathSeparator);

// From the first "." of the source's file name to its end; empty when the
// name has no dot.
std::string KeptExtension(const std::string& source_path,
                          char separator = platform::kPathSeparator);
// "S_" + the source's file name up to its first ".".
std::string DefaultBaseName(const std::string& source_path,
                            char separator = platform::kPathSeparator);

// Whether text contains needle, matching only at character starts.
bool ContainsText(const std::string& text, const std::string& needle);

// A trailer's output file name reduced to a bare name that stays inside the
// destination folder: the text after the last '\\', '/' or ':'; empty when
// nothing usable is left ("", ".", "..").
std::string ContainedOutputName(const std::string& recorded);

// The characters of a file name that a Windows file name cannot hold
// (control characters and < > : " / \ | ? *), each once, in the order they
// first appear; empty when there are none.
std::string CharactersUnfitForWindows(const std::string& name);

// What a file being made takes behind its name until it is complete, renamed
// into place only then (a number may follow when the name is taken).
inline constexpr char kTemporarySuffix[] = ".kvr-tmp";

// The recovery files beside the first piece (BASE.par2 first, then every
// other BASE.*.par2 in its folder); empty when there are none.
std::vector<std::string> FindRecoveryFiles(const std::string& first_piece);

// FindRecoveryFiles, then the recovery files that a run which ended early
// left under their temporary names (BASE.*.par2.kvr-tmp).
std::vector<std::string> FindLeftRecoveryFiles(const std::string& first_piece);

}  // namespace kelvaros
