// The destination of a run, prepared and checked before the engine starts.
#include "cli/destination.h"

#include <algorithm>
#include <vector>

#include "cli/messages.h"
#include "cli/terminal.h"
#include "cli/text_escape.h"
#include "core/protect/set_recovery.h"
#include "core/run/folders.h"
#include "core/set/naming.h"
#include "core/set/summary.h"
#include "core/set/volume_set.h"
#include "platform/platform.h"

namespace kelvaros::cli {
namespace {

// Whether anything (file or folder) is at path.
bool Exists(const std::string& path) {
  // An empty file has size 0, so the first test misses it; comparing the path with itself is what
  // still finds it, and a folder too.
  return platform::FileSize(path) > 0 || platform::SameFile(path, path);
}

// Adds the prefix and the line end itself, so a text given here must not end in a line break.
void Tell(const std::string& text) { Write(Stream::kErr, "kelvaros: " + text + "\n"); }

// For texts whose %s has no quotes of its own; a text with '%s' would show them twice.
std::string Quoted(const std::string& native) { return "'" + ShownName(native) + "'"; }

}  // namespace

std::string ShownName(const std::string& native) {
  // The conversion comes first because the escaping works on the UTF-8 text, not on the bytes of
  // the system's code page.
  return EscapeControls(platform::NativeToUtf8(native));
}

bool MakeFolder(const std::string& folder) {
  std::string failed;
  std::string reason;
  if (MakeFolderPath(folder, &failed, &reason)) return true;
  Tell(Format(Msg().kFolderNotMade, {Quoted(failed), reason}));
  return false;
}

bool CheckFolderGiven(const std::string& folder) {
  // A path with nothing there passes, as MakeFolder can still create it; only something that
  // exists and is no folder is refused.
  if (!Exists(folder) || platform::IsFolder(folder)) return true;
  Tell(Format(Msg().kFolderIsFile, {Quoted(folder)}));
  return false;
}

bool CheckSource(const std::string& source_path) {
  // Asked before the opening test, because some systems let a folder be opened for reading and it
  // would pass there.
  if (platform::IsFolder(source_path)) {
    Tell(Format(Msg().kSourceIsFolder, {Quoted(source_path)}));
    return false;
  }
  std::string reason;
  if (platform::OpensForReading(source_path, &reason)) return true;
  Tell(Format(Msg().kSourceNotOpened, {Quoted(source_path), reason}));
  return false;
}

bool CheckSetReplaced(const std::string& first_piece, bool replace, int* old_count) {
  *old_count = 0;
  // A folder there is no set: the split tells that it cannot write.
  if (!Exists(first_piece) || platform::IsFolder(first_piece)) return true;
  // Refused before the old set is read, so *old_count is still 0 on this return.
  if (!replace) {
    Tell(Format(Msg().kSetExists, {Quoted(first_piece)}));
    return false;
  }
  SetDescription set;
  SummaryResult result = ReadSetDescription(first_piece, &set);
  // With any other result the count stays 0, and RemoveLeftPieces then goes on only while pieces
  // follow one another without a gap.
  if (result == SummaryResult::kShown || result == SummaryResult::kUnchanged) {
    // A damaged trailer's count costs at most a million looks.
    *old_count = std::clamp(set.trailer.piece_count, 0, 1000000);
  }
  return true;
}

bool RemoveLeftPieces(const SetNames& names, int pieces, int old_count,
                      const std::string& source_path, bool quiet) {
  int removed = 0;
  // Pieces count from index 0, so the first one left over has index `pieces`. With 3 new pieces
  // over an old set of 5, a missing index 3 is passed over because 3 < 5, index 4 is removed, and
  // the first missing index from 5 on ends the loop. With 0 pieces nothing is removed.
  for (int index = pieces; index >= 1; ++index) {
    const std::string piece = names.Piece(index);
    if (!Exists(piece)) {
      if (index >= old_count) break;
      continue;
    }
    // The source may itself bear the name of an old piece; it is passed over, not counted, and the
    // loop goes on behind it.
    if (platform::SameFile(piece, source_path)) continue;
    if (!platform::RemoveFile(piece)) {
      Tell(Format(Msg().kLeftPieceNotRemoved, {Quoted(piece)}));
      return false;
    }
    ++removed;
  }
  if (removed > 0 && !quiet) {
    Tell(Count(static_cast<uint64_t>(removed), Msg().kLeftPieceRemoved, Msg().kLeftPiecesRemoved));
  }
  return true;
}

void WarnUnfitSourceName(const std::string& source_path) {
  std::string name = FileNamePart(source_path);
  std::string unfit = CharactersUnfitForWindows(name);
  if (unfit.empty()) return;
  // The same function names the file in CheckJoinOutput, so the warning and a later join agree on
  // the name.
  std::string joined = ContainedOutputName(name);
  std::string text = Format(Msg().kUnfitName, {Quoted(name), ShownName(unfit)});
  text += joined.empty() ? Msg().kUnfitNameNotWritten
                         : Format(Msg().kUnfitNameWrittenAs, {Quoted(joined)});
  Tell(text);
}

bool CheckJoinOutput(const std::string& first_piece, const std::string& folder, bool replace,
                     bool* readable) {
  SetDescription set;
  SummaryResult result = ReadSetDescription(first_piece, &set);
  *readable = result == SummaryResult::kShown || result == SummaryResult::kUnchanged;
  // Another tool's volumes: the joined file's name from their names (or
  // their checksum file).
  VolumeSet volumes;
  // The search for another tool's volumes runs only when no trailer was found; a set that fails in
  // another way stays unreadable.
  const bool other_tools =
      result == SummaryResult::kNoTrailer && FindVolumeSet(first_piece, &volumes);
  if (other_tools) *readable = true;
  if (!*readable) return true;
  const std::string recorded =
      other_tools ? volumes.output_name : platform::RecordedToNative(set.trailer.output_file_name);
  std::string name = ContainedOutputName(recorded);
  if (name.empty()) return true;  // the join refuses the set
  if (name != recorded) {
    Tell(Format(Msg().kRecordedNameWrittenAs, {Quoted(recorded), Quoted(name)}));
  }
  std::string output = JoinPath(folder, name);
  std::vector<std::string> entries;
  // The listing serves as the folder test: it succeeds only for a folder, and the entries are not
  // used.
  if (platform::ListFiles(output, &entries)) {
    Tell(Format(Msg().kOutputIsFolder, {Quoted(output)}));
    return false;
  }
  // The set's names by its trailer: a renamed self-joining executable's
  // pieces keep the recorded base.
  if ((other_tools ? volumes.names : NamesOfSet(first_piece)).IndexOf(name) >= 0 &&
      platform::SameFile(output, JoinPath(FolderOrCurrent(first_piece), name))) {
    Tell(Format(Msg().kOutputIsPiece, {Quoted(output)}));
    return false;
  }
  // Comes after the piece test, so that replace cannot let the join write over one of its own
  // pieces.
  if (!replace && Exists(output)) {
    Tell(Format(Msg().kOutputExists, {Quoted(output)}));
    return false;
  }
  return true;
}

}  // namespace kelvaros::cli
