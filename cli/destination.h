// Where a run writes, checked and prepared before it starts: the folder made
// when it is missing, the join's output file looked at, names that do not
// survive on Windows pointed out.
#pragma once

#include <string>

#include "core/set/set_names.h"

namespace kelvaros::cli {

// A path or recorded name as the program shows it in a message: UTF-8 with
// control characters escaped.
std::string ShownName(const std::string& native);

// Makes the folder and its missing parents, as mkdir -p does. False (told on
// standard error, naming the folder that could not be made and the system's
// reason) when one cannot be made.
bool MakeFolder(const std::string& folder);

// A folder given with -d that is there but is not a folder (a file): false,
// told on standard error.
bool CheckFolderGiven(const std::string& folder);

// The source of a split opens for reading: false, told with its name and
// the system's reason, when it does not (missing, unreadable, a folder).
bool CheckSource(const std::string& source_path);

// Before a split whose first piece is first_piece: false (told) when it
// exists (a file, not a folder) and replace is false. Otherwise *old_count
// is the number of pieces the set there records (0 when there is none or it
// cannot be read).
bool CheckSetReplaced(const std::string& first_piece, bool replace, int* old_count);

// After a split of `pieces` pieces named by `names` over a set of
// old_count pieces: removes the old set's pieces from index `pieces` on (up
// to its count, and on while they follow one another), never the source.
// Says how many unless quiet; false (told) when one cannot be removed.
bool RemoveLeftPieces(const SetNames& names, int pieces, int old_count,
                      const std::string& source_path, bool quiet);

// The split records the source's file name: a warning on standard error when
// that name holds characters a Windows file name cannot, with the name a
// join will write.
void WarnUnfitSourceName(const std::string& source_path);

// Before a join into folder: the output path as the join computes it, read
// from the set's trailer as info reads it. Says so when the name written
// differs from the recorded one. False (told) when a file of that path
// exists and replace is false. *readable is false when the set's trailer
// cannot be read (the join then reports it).
bool CheckJoinOutput(const std::string& first_piece, const std::string& folder,
                     bool replace, bool* readable);

}  // namespace kelvaros::cli
