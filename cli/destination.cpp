// The destination of a run, prepared and checked before the engine starts.
#include "cli/destination.h"

#include <vector>

#include "cli/terminal.h"
#include "cli/text_escape.h"
#include "core/naming.h"
#include "core/set_summary.h"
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
  // The missing folders from the deepest up; made from the top down.
  std::vector<std::string> missing;
  for (std::string at = folder; !at.empty() && !Exists(at); at = ParentFolder(at)) {
    missing.push_back(at);
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    std::string reason;
    if (!platform::CreateFolder(*it, &reason)) {
      Tell("cannot create the folder " + Quoted(*it) + ": " + reason);
      return false;
    }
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
  if (IsPieceNameOf(first_piece, name) &&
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
