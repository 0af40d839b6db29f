// What a split is asked to do: the raw request as a page or the command line
// holds it, the checked SplitJob, and the checks in their fixed order.
#pragma once

#include <cstdint>
#include <string>

#include "core/run/options.h"
#include "core/run/run_ui.h"
#include "core/set/set_names.h"
#include "core/set/trailer.h"
#include "selfjoin/sfx_options.h"

namespace kelvaros {

enum class SplitMode { kBySize, kByCount };

inline constexpr uint64_t kKiB = 1024;
inline constexpr uint64_t kMiB = 1048576;
inline constexpr uint64_t kMaxSfxPiece = 4000 * kMiB;

// The request exactly as entered: texts and boxes.
struct SplitRequest {
  SplitMode mode = SplitMode::kBySize;
  std::string value_text = "1350";  // piece size or number of pieces
  bool unit_kb = true;              // by size: KB, else MB
  // By size: the piece size in bytes when not 0 (the command line's sizes,
  // which may have decimals); value_text and unit_kb are then unused.
  uint64_t piece_bytes = 0;
  bool encrypt = false;
  std::string password;  // 8-bit system code page bytes
  std::string source_path;
  // The source is the process's standard input (source_path unused): its
  // length is known only at its end, so the split is by size, the set is
  // not sealed and its counts are completed in the first piece at the end.
  bool from_stream = false;
  std::string destination_folder;
  std::string base_name;
  bool compress = false;
  bool self_joining = false;
  // The piece size is a medium's (a preset): a self-joining set's
  // executable, joiner program included, is to fit it as every piece does.
  bool fit_medium = false;
  bool keep_extension = false;
  SfxOptions sfx;
  OptionsInput options;
};

struct SplitJob {
  std::string source_path;
  bool from_stream = false;  // SplitRequest::from_stream; total_size then 0
  std::string destination_folder;
  std::string base_name;
  SplitMode mode = SplitMode::kBySize;
  uint64_t total_size = 0;
  uint64_t piece_size = 0;
  int32_t piece_count = 0;
  bool encrypt = false;
  std::string password;
  CipherKind cipher = CipherKind::kSimple;
  bool compress = false;
  bool self_joining = false;
  bool fit_medium = false;  // SplitRequest::fit_medium
  SfxOptions sfx;
  bool keep_extension = false;
  uint32_t buffer_size = 500 * 1024;
  int32_t transfer_rate = 25;
  bool skip_checksum = false;
};

// Piece size and count from the mode and value (value is the parsed number;
// negative values behave as the unsigned arithmetic of the format gives).
void WorkOutPieces(SplitMode mode, int64_t value, uint64_t unit, uint64_t total_size,
                   uint64_t* piece_size, int32_t* piece_count);

// Result of the checks: which message failed, and whether the value field is
// to be emptied and focused.
struct SplitCheck {
  bool ok = false;
  const char* message = nullptr;  // UTF-8, caption "错误", error icon
  bool clear_value_field = false;
  // Refused for kBufferLargerThanPiece: the sizes compared, in bytes.
  uint64_t piece_size = 0;
  uint32_t buffer_size = 0;
};

// The name the source is known by: its path, or for a stream the base
// name (the joined file's name, and the extension a kept one comes from).
const std::string& SourceNameOf(const SplitJob& job);
// The names of the set a job writes.
SetNames SetNamesOf(const SplitJob& job);
// The path of the first piece a job writes (BASE.000, BASE-000.ext or
// BASE.exe in its folder).
std::string FirstPieceOf(const SplitJob& job);

// A self-joining set cut by a medium's size (fit_medium): the data its
// first piece holds, the
// piece size less `executable_part` (the joiner program, the trailer and
// the padding), so that the executable is no larger than a piece and fits
// the medium a piece fits; in whole KBs. Where the executable part leaves
// less than a KB, the piece size (no medium that small holds the
// executable anyway).
uint64_t FirstPieceData(uint64_t piece_size, uint64_t executable_part);
// The pieces `total_size` bytes take when the first piece holds
// `first_piece_data` and each other one `piece_size`.
int32_t PieceCount(uint64_t total_size, uint64_t piece_size, uint64_t first_piece_data);

// The texts a split of `job` records, set in *trailer as the record holds
// them: the base name, the source's name (or the extraction path) and the
// self-joining options. False when the recorded code page cannot hold one,
// *unfit naming it; nothing is set then.
bool RecordSplitTexts(const SplitJob& job, PieceTrailer* trailer, RecordedText* unfit);

// Whether the password's checks run: kLater leaves them out for a program
// that asks for the password only when everything else has passed (the
// job then holds none).
enum class PasswordCheck { kNow, kLater };

// Runs the checks in order; fills *job when all pass.
SplitCheck CheckSplitRequest(const SplitRequest& request, SplitJob* job,
                             PasswordCheck password = PasswordCheck::kNow);

// CheckSplitRequest, showing the failure on ui. True when the job is ready.
bool ReadSplitJob(const SplitRequest& request, RunUi& ui, SplitJob* job,
                  SplitCheck* check = nullptr, PasswordCheck password = PasswordCheck::kNow);

}  // namespace kelvaros
