// Fuzz target: a whole join of a crafted set. The input, cut at the piece
// marks, is the set's pieces set.000, set.001 ...; the join runs into a
// scratch folder with the delete option on, and every prompt (a missing
// piece) is answered No. Whatever happens, the join writes inside its
// output folder only, and pieces are deleted only after a completed join.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/join/tool_join.h"
#include "fuzz_support.h"

using namespace kelvaros;

namespace {

std::string PieceName(const std::string& folder, size_t i) {
  std::string n = std::to_string(i);
  return folder + "/" + fuzz::kBase + "." + std::string(3 - std::min<size_t>(3, n.size()), '0') + n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string set = fuzz::Scratch() + "/set";
  static const std::string out = fuzz::Scratch() + "/out";
  fuzz::Empty(set);
  fuzz::Empty(out);
  std::vector<std::string> pieces =
      fuzz::CutAtMarks(std::string(reinterpret_cast<const char*>(data), size), 6);
  for (size_t i = 0; i < pieces.size(); ++i) fuzz::WriteFile(PieceName(set, i), pieces[i]);

  fuzz::SilentUi ui;
  RunningFlag running{1};
  RunContext ctx{ui, running, [] { return true; }, [](uint32_t) {}};
  JoinRequest request;
  request.first_piece = PieceName(set, 0);
  request.destination_folder = out;
  request.options.buffer_kb = "400";
  JoinEnd outcome = RunJoin(request, ctx);

  // Pieces go only with a completed join.
  if (outcome != JoinEnd::kJoined) {
    for (size_t i = 0; i < pieces.size(); ++i) {
      if (!std::filesystem::exists(PieceName(set, i))) std::abort();
    }
  }
  // Nothing but the pieces in their folder.
  size_t in_set = 0;
  for (const auto& e : std::filesystem::directory_iterator(set)) {
    (void)e;
    ++in_set;
  }
  if (in_set > pieces.size()) std::abort();
  // Nothing beside the two folders (a recorded name such as "../x").
  for (const auto& e : std::filesystem::directory_iterator(fuzz::Scratch())) {
    if (e.path() != set && e.path() != out) std::abort();
  }
  return 0;
}
