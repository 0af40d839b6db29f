// The checks a split request passes, in their fixed order, and the piece
// size and count rule.
#include "core/split/split_job.h"

#include <algorithm>
#include <cstdint>

#include "core/set/naming.h"
#include "core/set/sealed_set.h"
#include "core/run/texts.h"
#include "platform/platform.h"

namespace kelvaros {

void WorkOutPieces(SplitMode mode, int64_t value, uint64_t unit, uint64_t total_size,
                   uint64_t* piece_size, int32_t* piece_count) {
  if (mode == SplitMode::kBySize) {
    // A negative value wraps to a piece size larger than any file.
    uint64_t size = static_cast<uint64_t>(value) * unit;
    *piece_size = size;
    uint64_t count = size == 0 ? 0 : total_size / size + (total_size % size != 0);
    *piece_count = static_cast<int32_t>(count);
    return;
  }
  *piece_count = static_cast<int32_t>(value);
  // Negative counts divide by a huge unsigned number: piece size 8.
  uint64_t size = total_size / static_cast<uint64_t>(value) + 1;
  if (size % 8 != 0) size += 8 - size % 8;
  *piece_size = size;
}

const std::string& SourceNameOf(const SplitJob& job) {
  return job.from_stream ? job.base_name : job.source_path;
}

SetNames SetNamesOf(const SplitJob& job) {
  return SetNames::Written(job.destination_folder, job.base_name,
                           job.keep_extension ? KeptExtension(SourceNameOf(job)) : std::string(),
                           job.self_joining);
}

std::string FirstPieceOf(const SplitJob& job) { return SetNamesOf(job).first_piece(); }

uint64_t FirstPieceData(uint64_t piece_size, uint64_t executable_part) {
  // The padding: the count byte and at most 7 bytes at the end. Whole KBs,
  // as the buffers are: a Blowfish block never spans two pieces.
  const uint64_t taken = executable_part + 8;
  const uint64_t data = piece_size > taken ? (piece_size - taken) / kKiB * kKiB : 0;
  return data > 0 ? data : piece_size;
}

int32_t PieceCount(uint64_t total_size, uint64_t piece_size, uint64_t first_piece_data) {
  if (total_size == 0) return 0;
  if (total_size <= first_piece_data || piece_size == 0) return 1;
  const uint64_t rest = total_size - first_piece_data;
  return static_cast<int32_t>(1 + rest / piece_size + (rest % piece_size != 0));
}

bool RecordSplitTexts(const SplitJob& job, PieceTrailer* trailer, RecordedText* unfit) {
  std::string base;
  std::string output;
  SfxOptions sfx;
  // An extraction path takes the place of the source's name.
  const bool extraction_path = job.self_joining && !job.sfx.extraction_path.empty();
  if (!extraction_path && !platform::NativeToRecorded(FileNamePart(SourceNameOf(job)), &output)) {
    *unfit = RecordedText::kOutputName;
    return false;
  }
  if (!platform::NativeToRecorded(FileNamePart(JoinPath(job.destination_folder, job.base_name)),
                                  &base)) {
    *unfit = RecordedText::kBaseName;
    return false;
  }
  if (job.self_joining && !RecordSfxTexts(job.sfx, &sfx, unfit)) return false;
  trailer->base_file_name = base;
  trailer->output_file_name = output;
  if (job.self_joining) CopySfxOptions(sfx, trailer);
  return true;
}

namespace {

SplitCheck Fail(const char* message, bool clear_value_field = false) {
  SplitCheck check;
  check.message = message;
  check.clear_value_field = clear_value_field;
  return check;
}

// The longest name the split will form; paths are held in 260-byte buffers.
size_t LongestPieceName(const SplitJob& job) {
  const SetNames names = SetNamesOf(job);
  int last = job.piece_count > 0 ? job.piece_count - 1 : 0;
  return std::max(names.Piece(last).size(), names.first_piece().size());
}

}  // namespace

SplitCheck CheckSplitRequest(const SplitRequest& request, SplitJob* job,
                             PasswordCheck password) {
  SplitJob out;
  out.mode = request.mode;
  const bool in_bytes = request.mode == SplitMode::kBySize && request.piece_bytes != 0;
  int64_t value = in_bytes ? static_cast<int64_t>(std::min<uint64_t>(request.piece_bytes, INT64_MAX))
                           : ParseNumber(request.value_text);
  if (value == 0) {
    return Fail(request.mode == SplitMode::kByCount ? texts::kBadCountValue : texts::kBadSizeValue,
                true);
  }
  if (request.encrypt) {
    if (password == PasswordCheck::kNow) {
      if (request.password.empty()) return Fail(texts::kBadPassword);
      if (request.password.size() > kMaxPassword) return Fail(texts::kPasswordTooLong);
    }
    out.encrypt = true;
    out.password = request.password;
  }
  uint64_t unit = in_bytes ? 1 : request.unit_kb ? kKiB : kMiB;
  if ((request.source_path.empty() && !request.from_stream) || request.destination_folder.empty() ||
      request.base_name.empty()) {
    return Fail(texts::kFieldsMissing);
  }
  if (request.source_path.size() > kMaxPath || request.destination_folder.size() > kMaxPath ||
      request.base_name.size() > kMaxPath) {
    return Fail(texts::kPathTooLong);
  }
  out.destination_folder = request.destination_folder;
  out.base_name = request.base_name;
  out.from_stream = request.from_stream;
  if (!out.from_stream) {
    out.source_path = request.source_path;
    out.total_size = platform::FileSize(request.source_path);
    // An empty file has nothing to cut: refused before anything is written
    // (a missing one is told when the split opens it; an empty stream when
    // the split has read it).
    platform::FileStamp stamp;
    if (out.total_size == 0 && platform::StampOf(request.source_path, &stamp)) {
      return Fail(texts::kEmptySource);
    }
  } else if (request.mode != SplitMode::kBySize) {
    return Fail(texts::kBadCountValue, true);
  }
  out.compress = request.compress;
  out.self_joining = request.self_joining;
  out.fit_medium = request.fit_medium;
  out.keep_extension = request.keep_extension && !request.self_joining;
  WorkOutPieces(request.mode, value, unit, out.total_size, &out.piece_size, &out.piece_count);
  if (out.self_joining && out.piece_size > kMaxSfxPiece) {
    return Fail(request.mode == SplitMode::kByCount ? texts::kSfxTooLargeByCount
                                                    : texts::kSfxTooLargeBySize);
  }
  ProgramOptions options;
  const char* message = nullptr;
  if (!CheckOptions(request.options, &options, &message)) return Fail(message);
  if (options.buffer_size >= out.piece_size) {
    SplitCheck check = Fail(texts::kBufferLargerThanPiece);
    check.piece_size = out.piece_size;
    check.buffer_size = options.buffer_size;
    return check;
  }
  if (LongestPieceName(out) > kMaxPath) return Fail(texts::kPathTooLong);
  out.buffer_size = options.buffer_size;
  out.transfer_rate = options.transfer_rate;
  out.skip_checksum = options.skip_checksum;
  out.cipher = options.cipher;
  if (out.cipher == CipherKind::kSealed) {
    if (out.encrypt && out.from_stream) return Fail(texts::kStreamNotSealed);
    if (!out.encrypt) {
      // A set without encryption records the simple cipher as it always
      // has: unencrypted sets stay as earlier versions made them.
      out.cipher = CipherKind::kSimple;
    } else {
      // Sealed chunks are the buffers; the stream is longer than the
      // source by the seal header and a tag per chunk, and pieces are cut
      // from it (a compressed set's pieces are planned before compression,
      // as ever).
      out.buffer_size = std::min(out.buffer_size, kSealMaxChunk);
      if (!out.compress) {
        WorkOutPieces(request.mode, value, unit,
                      SealedStreamLength(out.total_size, out.buffer_size), &out.piece_size,
                      &out.piece_count);
        if (LongestPieceName(out) > kMaxPath) return Fail(texts::kPathTooLong);
      }
    }
  }
  if (out.self_joining) out.sfx = request.sfx;
  *job = std::move(out);
  SplitCheck check;
  check.ok = true;
  return check;
}

bool ReadSplitJob(const SplitRequest& request, RunUi& ui, SplitJob* job, SplitCheck* check,
                  PasswordCheck password) {
  SplitCheck result = CheckSplitRequest(request, job, password);
  if (!result.ok) {
    ui.ShowMessage(result.message, texts::kCaptionError, MessageIcon::kError, MessageButtons::kOk);
  }
  if (check) *check = result;
  return result.ok;
}

}  // namespace kelvaros
