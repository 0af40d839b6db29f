// The destination of a run, prepared and checked before the engine starts.
#include "cli/destination.h"

#include <algorithm>
#include <vector>

#include "cli/terminal.h"
#include "cli/text_escape.h"
#include "core/run/folders.h"
#include "core/set/naming.h"
#include "core/set/summary.h"
#include "platform/platform.h"

namespace kelvaros::cli {
namespace {

// Whether anything (file or folder) is at path.
bool Exists(const std::string& path) {
  return platform::FileSize(path) > 0 || platform::SameFile(path, path);
}

void Tell(const std::string& text) { Write(Stream::kErr, "kelvaros: " + text + "\n"); }

std::string Quoted(const std::string& native) { return "'" + ShownName(native) + "'"; }

}  // namespace

std::string ShownName(const std::string& native) {
  return EscapeControls(platform::NativeToUtf8(native));
}

bool MakeFolder(const std::string& folder) {
  std::string failed;
  std::string reason;
  if (MakeFolderPath(folder, &failed, &reason)) return true;
  Tell("cannot create the folder " + Quoted(failed) + ": " + reason);
  return false;
}

bool CheckFolderGiven(const std::string& folder) {
  if (!Exists(folder) || platform::IsFolder(folder)) return true;
  Tell(Quoted(folder) + " is a file, not a folder; -d names the folder to write in");
  return false;
}

bool CheckSource(const std::string& source_path) {
  if (platform::IsFolder(source_path)) {
    Tell("the source " + Quoted(source_path) + " is a folder, not a file");
    return false;
  }
  std::string reason;
  if (platform::OpensForReading(source_path, &reason)) return true;
  Tell("cannot open the source " + Quoted(source_path) + ": " + reason);
  return false;
}

bool CheckSetReplaced(const std::string& first_piece, bool replace, int* old_count) {
  *old_count = 0;
  // A folder there is no set: the split tells that it cannot write.
  if (!Exists(first_piece) || platform::IsFolder(first_piece)) return true;
  if (!replace) {
    Tell(Quoted(first_piece) + " exists (a set of that name); give -f to replace it");
    return false;
  }
  SetDescription set;
  SummaryResult result = ReadSetDescription(first_piece, &set);
  if (result == SummaryResult::kShown || result == SummaryResult::kUnchanged) {
    // A damaged trailer's count costs at most a million looks.
    *old_count = std::clamp(set.trailer.piece_count, 0, 1000000);
  }
  return true;
}

bool RemoveLeftPieces(const SetNames& names, int pieces, int old_count,
                      const std::string& source_path, bool quiet) {
  int removed = 0;
  for (int index = pieces; index >= 1; ++index) {
    const std::string piece = names.Piece(index);
    if (!Exists(piece)) {
      if (index >= old_count) break;
      continue;
    }
    if (platform::SameFile(piece, source_path)) continue;
    if (!platform::RemoveFile(piece)) {
      Tell("cannot remove " + Quoted(piece) + ", a piece of the set this split replaced");
      return false;
    }
    ++removed;
  }
  if (removed > 0 && !quiet) {
    Tell("removed " + std::to_string(removed) + (removed == 1 ? " piece" : " pieces") +
         " left from the set this split replaced");
  }
  return true;
}

void WarnUnfitSourceName(const std::string& source_path) {
  std::string name = FileNamePart(source_path);
  std::string unfit = CharactersUnfitForWindows(name);
  if (unfit.empty()) return;
  std::string joined = ContainedOutputName(name);
  std::string text = "warning: the name " + Quoted(name) + " holds characters that a Windows " +
                     "file name cannot hold (" + ShownName(unfit) + "); ";
  text += joined.empty() ? "a join cannot write it under any name"
                         : "a join writes it as " + Quoted(joined);
  Tell(text);
}

bool CheckJoinOutput(const std::string& first_piece, const std::string& folder, bool replace,
                     bool* readable) {
  SetDescription set;
  SummaryResult result = ReadSetDescription(first_piece, &set);
  *readable = result == SummaryResult::kShown || result == SummaryResult::kUnchanged;
  if (!*readable) return true;
  const std::string recorded = platform::RecordedToNative(set.trailer.output_file_name);
  std::string name = ContainedOutputName(recorded);
  if (name.empty()) return true;  // the join refuses the set
  if (name != recorded) {
    Tell("the set's recorded name " + Quoted(recorded) + " is written as " + Quoted(name));
  }
  std::string output = JoinPath(folder, name);
  std::vector<std::string> entries;
  if (platform::ListFiles(output, &entries)) {
    Tell(Quoted(output) + " is a folder; the join cannot write the file there (give -d another "
         "folder)");
    return false;
  }
  if (SetNames::FromFirstPiece(first_piece).IndexOf(name) >= 0 &&
      platform::SameFile(output, JoinPath(FolderOrCurrent(first_piece), name))) {
    Tell(Quoted(output) + " is a piece of the set itself; join into another folder (-d)");
    return false;
  }
  if (!replace && Exists(output)) {
    Tell(Quoted(output) + " exists; give -f to replace it");
    return false;
  }
  return true;
}

}  // namespace kelvaros::cli
