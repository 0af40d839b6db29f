// What a piece set holds, in the four summary lines of the information view.
#include "core/set/summary.h"

#include <cstdio>

#include "core/set/naming.h"
#include "core/run/texts.h"
#include "platform/platform.h"

namespace kelvaros {
namespace {

// Formats in two passes: the first only measures, the second writes into a string with one extra
// byte for the terminator, which the last resize drops. The format must take exactly two strings.
// Text built so far is passed as an argument, so a percent sign in a file name is not read as a
// format.
std::string Format(const char* format, const std::string& a, const std::string& b) {
  int n = std::snprintf(nullptr, 0, format, a.c_str(), b.c_str());
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(&out[0], out.size(), format, a.c_str(), b.c_str());
  out.resize(static_cast<size_t>(n));
  return out;
}

}  // namespace

std::string BuildSetSummary(const PieceTrailer& trailer) {
  std::string summary =
      Format(texts::kSummaryNames,
             platform::NativeToUtf8(platform::RecordedToNative(trailer.base_file_name)),
             platform::NativeToUtf8(platform::RecordedToNative(trailer.output_file_name)));
  char size_line[64];
  // The size is in whole units of 1048576 bytes, rounded down: 5000000 bytes show as 4.
  std::snprintf(size_line, sizeof size_line, texts::kSummarySize, "",
                static_cast<int>(static_cast<int32_t>(trailer.total_size / 1048576)));
  summary += size_line;
  summary = Format(texts::kSummaryEncrypted, summary, trailer.encrypted ? texts::kYes : texts::kNo);
  summary =
      Format(texts::kSummaryCompressed, summary, trailer.compressed ? texts::kYes : texts::kNo);
  return summary;
}

std::string BuildSetSummary(const std::string& base_name, const std::string& output_name,
                            uint64_t total_size, bool encrypted, bool compressed) {
  std::string summary = Format(texts::kSummaryNames, base_name, output_name);
  // Each step passes the summary so far as the first argument, so the order of these calls is the
  // order of the lines.
  summary = Format(texts::kSummarySizeFull, summary, std::to_string(total_size / 1048576));
  summary = Format(texts::kSummaryEncrypted, summary, encrypted ? texts::kYes : texts::kNo);
  return Format(texts::kSummaryCompressed, summary, compressed ? texts::kYes : texts::kNo);
}

SummaryResult ReadSetDescription(const std::string& path, SetDescription* description) {
  // An empty file is reported the same way as one that cannot be opened.
  if (path.empty() || platform::FileSize(path) == 0) return SummaryResult::kNotFound;
  platform::File file;
  if (!file.Open(path, platform::File::Mode::kRead)) return SummaryResult::kNotFound;
  PieceTrailer trailer;
  bool valid = trailer.ReadFrom(file);
  file.Close();
  // A self-joining executable carries its trailer at its end.
  bool self_joining = !valid && trailer.ReadFromEnd(path) && trailer.data_offset > 0;
  if (!valid && !self_joining) return SummaryResult::kNoTrailer;
  description->trailer = trailer;
  description->self_joining = self_joining;
  description->recovery.reset();
  // The description is already filled at this point. A plain set whose first piece was renamed to
  // "movie.bin" gives kUnchanged, while "movie.000" and "movie-000.avi" give kShown.
  if (!self_joining && !ContainsText(path, "-000") && !ContainsText(path, ".000")) {
    return SummaryResult::kUnchanged;
  }
  return SummaryResult::kShown;
}

SummaryResult ReadSetSummary(const std::string& path, std::string* summary) {
  SetDescription description;
  SummaryResult result = ReadSetDescription(path, &description);
  // Both results come with a filled description; for the others *summary is left as it was.
  if (result == SummaryResult::kShown || result == SummaryResult::kUnchanged) {
    *summary = BuildSetSummary(description.trailer);
  }
  return result;
}

}  // namespace kelvaros
