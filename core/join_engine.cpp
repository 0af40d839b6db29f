// The join engine: reads the trailer of the first piece, then the pieces in
// order, expanding and deciphering block by block, writes the source file
// back and verifies it against the recorded checksum.
#include "core/join_engine.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "core/bytes.h"
#include "core/naming.h"
#include "core/progress.h"
#include "core/texts.h"
#include "core/trailer.h"
#include "platform/platform.h"
#include "transforms/blowfish.h"
#include "transforms/crc32.h"
#include "transforms/lzo_glue.h"
#include "transforms/md5.h"
#include "transforms/simple_cipher.h"

namespace kelvaros {
namespace {

// Pieces looked at when making sure the output does not replace one of
// them; a set has far fewer in practice.
constexpr int kPiecesCheckedAgainstOutput = 100000;

std::string FormatPath(const char* format, const std::string& path) {
  std::string shown = platform::NativeToUtf8(path);
  int n = std::snprintf(nullptr, 0, format, shown.c_str());
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(&out[0], out.size(), format, shown.c_str());
  out.resize(static_cast<size_t>(n));
  return out;
}

class Joiner {
 public:
  Joiner(const JoinRequest& request, const RunContext& ctx)
      : request_(request), ctx_(ctx), ui_(ctx.ui), progress_(ctx.ui) {}

  JoinOutcome Run();

 private:
  enum class Block { kData, kPieceEnd, kDamaged };

  void Show(const std::string& text, const char* caption, MessageIcon icon) {
    ui_.ShowMessage(text, caption, icon, MessageButtons::kOk);
  }
  void Error(const std::string& text) { Show(text, texts::kCaptionError, MessageIcon::kError); }
  void ShowFailure() {
    Show(trailer_.encrypted ? texts::kJoinFailedEncrypted : texts::kJoinFailed,
         texts::kCaptionFailed, MessageIcon::kError);
  }
  bool OutputIsAPiece();
  bool SkipPaddingCount() {
    uint8_t count = 0;
    return piece_.Read(&count, 1) == 1;
  }
  Block ReadBlock(size_t* n);
  void Decipher(size_t n);
  JoinOutcome Check();
  JoinOutcome Transfer();
  JoinOutcome Finish(bool damaged);

  const JoinRequest& request_;
  const RunContext& ctx_;
  RunUi& ui_;
  ProgressReporter progress_;

  ProgramOptions options_;
  PieceTrailer trailer_;
  platform::File piece_;
  platform::File output_;
  std::string output_path_;
  std::string password_;
  std::unique_ptr<BlowfishCipher> blowfish_;
  size_t key_position_ = 0;
  int index_ = 0;
  int last_index_ = 0;
  uint64_t written_ = 0;
  uint8_t padding_ = 0;
  std::vector<uint8_t> buffer_;
  std::vector<uint8_t> expanded_;
};

bool Joiner::OutputIsAPiece() {
  if (platform::FileSize(output_path_) == 0 && !platform::SameFile(output_path_, output_path_)) {
    return false;  // no such file yet: nothing to replace
  }
  int count = std::min(trailer_.piece_count, kPiecesCheckedAgainstOutput);
  for (int i = 0; i < count; ++i) {
    if (platform::SameFile(output_path_, PieceNameFromFirst(request_.first_piece, i))) return true;
  }
  return false;
}

JoinOutcome Joiner::Check() {
  if (request_.first_piece.empty() || request_.destination_folder.empty()) {
    Error(texts::kFieldsMissing);
    return JoinOutcome::kRefused;
  }
  if (request_.first_piece.size() > kMaxPath || request_.destination_folder.size() > kMaxPath) {
    Error(texts::kPathTooLong);
    return JoinOutcome::kRefused;
  }
  const char* message = nullptr;
  if (!CheckOptions(request_.options, &options_, &message)) {
    Error(message);
    return JoinOutcome::kRefused;
  }
  if (!WaitForPiece(request_.first_piece, ui_)) {
    Show(texts::kAbandoned, texts::kCaptionWarning, MessageIcon::kWarning);
    return JoinOutcome::kAbandoned;
  }
  if (!piece_.Open(request_.first_piece, platform::File::Mode::kRead)) {
    Error(texts::kSourceNotFound);
    return JoinOutcome::kFailed;
  }
  if (!trailer_.ReadFrom(piece_)) {
    Error(texts::kBadInputFile);
    return JoinOutcome::kRefused;
  }
  // The recorded name may hold a full path (a self-joining set's extraction
  // path) or worse; only its last component is joined to the folder.
  std::string name = ContainedOutputName(trailer_.output_file_name);
  if (name.empty()) {
    Error(texts::kBadInputFile);
    return JoinOutcome::kRefused;
  }
  output_path_ = JoinPath(request_.destination_folder, name);
  if (output_path_.size() > kMaxPath) {
    Error(texts::kPathTooLong);
    return JoinOutcome::kRefused;
  }
  if (OutputIsAPiece()) {
    Error(texts::kOutputIsPiece);
    return JoinOutcome::kFailed;
  }
  if (!output_.Open(output_path_, platform::File::Mode::kWrite)) {
    Error(texts::kOutputNotCreated);
    return JoinOutcome::kFailed;
  }
  try {
    size_t size =
        std::max<size_t>(static_cast<size_t>(options_.buffer_size) + 8, kLzoMaxRecord + 8);
    buffer_.assign(size, 0);
    if (trailer_.compressed) expanded_.assign(size, 0);
  } catch (const std::bad_alloc&) {
    Error(texts::kOutOfMemory);
    return JoinOutcome::kFailed;
  }
  if (trailer_.encrypted) {
    password_ = ui_.AskPassword();
    if (password_.empty()) return JoinOutcome::kCancelled;
  }
  return JoinOutcome::kCompleted;
}

// Reads the next block of the current piece into buffer_: up to a buffer
// size of data, or one compressed record expanded. *n is its data length.
Joiner::Block Joiner::ReadBlock(size_t* n) {
  if (!trailer_.compressed) {
    *n = piece_.Read(buffer_.data(), options_.buffer_size);
    return *n == 0 ? Block::kPieceEnd : Block::kData;
  }
  uint8_t header[8];
  size_t got = piece_.Read(header, sizeof header);
  if (got == 0) return Block::kPieceEnd;
  uint32_t c = GetU32(header);
  uint32_t u = GetU32(header + 4);
  // A record the writer cannot have made is damage; its bytes are never
  // read into a buffer that cannot hold them.
  if (got < sizeof header || c == 0 || c > kLzoMaxRecord || u == 0 || u > kLzoChunk) {
    return Block::kDamaged;
  }
  if (piece_.Read(buffer_.data(), c) != c) return Block::kDamaged;
  size_t expanded = 0;
  if (!LzoDecompress(buffer_.data(), c, expanded_.data(), expanded_.size() - 8, &expanded) ||
      expanded != u) {
    return Block::kDamaged;
  }
  buffer_.swap(expanded_);
  *n = expanded;
  return Block::kData;
}

void Joiner::Decipher(size_t n) {
  if (!trailer_.encrypted) return;
  if (trailer_.cipher == static_cast<uint8_t>(CipherKind::kBlowfish)) {
    size_t length = n;
    // A compressed set keeps the tail of its last cipher block unframed
    // behind the last record: take it back before deciphering that block.
    if (trailer_.compressed && written_ + n >= trailer_.total_size && n % 8 != 0) {
      size_t tail = std::min<size_t>(padding_, 8 - n % 8);
      std::fill(buffer_.begin() + static_cast<ptrdiff_t>(n),
                buffer_.begin() + static_cast<ptrdiff_t>(n + 8), 0);
      length += piece_.Read(buffer_.data() + n, tail);
    }
    blowfish_->DecryptPadded(buffer_.data(), length);
    ctx_.Pause(10);
  } else if (trailer_.cipher == static_cast<uint8_t>(CipherKind::kSimple)) {
    key_position_ = SimpleCipher::Apply(key_position_, password_, buffer_.data(), n);
  }
}

JoinOutcome Joiner::Transfer() {
  const uint64_t total = trailer_.total_size;
  progress_.Begin(total);
  if (trailer_.encrypted && trailer_.cipher == static_cast<uint8_t>(CipherKind::kBlowfish)) {
    Md5Value key = Md5Digest::DigestOfText(password_);
    blowfish_ = std::make_unique<BlowfishCipher>(key.data(), key.size());
  }
  Pacer pacer(options_.buffer_size, options_.transfer_rate,
              [this](uint32_t ms) { ctx_.Pause(ms); });
  padding_ = static_cast<uint8_t>((8 - total % 8) % 8);
  // The padding count byte is skipped, not trusted: padding is dropped by
  // never writing past the total size, which also holds for compressed sets
  // with more or fewer pieces than their piece count.
  if (trailer_.piece_count == 1 && !SkipPaddingCount()) return Finish(true);
  if (total == 0) return Finish(false);

  for (;;) {
    if (!ctx_.running.load()) break;
    for (;;) {
      size_t n = 0;
      Block block = ReadBlock(&n);
      if (block == Block::kDamaged) return Finish(true);
      if (block == Block::kPieceEnd) break;
      pacer.Add(n);
      progress_.Update(written_, total);
      Decipher(n);
      size_t take = static_cast<size_t>(std::min<uint64_t>(n, total - written_));
      if (!output_.Write(buffer_.data(), take)) {
        Error(texts::kWriteFailed);
        return JoinOutcome::kFailed;
      }
      written_ += take;
      if (written_ == total) break;
    }
    piece_.Close();
    if (written_ == total) break;
    ++index_;
    std::string name = PieceNameFromFirst(request_.first_piece, index_);
    if (!WaitForPiece(name, ui_)) {
      output_.Close();
      Show(texts::kAbandoned, texts::kCaptionWarning, MessageIcon::kWarning);
      return JoinOutcome::kAbandoned;
    }
    if (platform::SameFile(name, output_path_)) {
      Error(texts::kOutputIsPiece);
      return JoinOutcome::kFailed;
    }
    // A present piece that cannot be read must not end as a success.
    if (!piece_.Open(name, platform::File::Mode::kRead)) {
      Error(FormatPath(texts::kPieceNotOpened, name));
      return JoinOutcome::kFailed;
    }
    last_index_ = index_;
    if (index_ == trailer_.piece_count - 1 && !SkipPaddingCount()) return Finish(true);
  }
  return Finish(false);
}

JoinOutcome Joiner::Finish(bool damaged) {
  piece_.Close();
  if (!output_.Close()) {
    Error(texts::kWriteFailed);
    return JoinOutcome::kFailed;
  }
  buffer_ = {};
  expanded_ = {};
  if (damaged) {
    ShowFailure();
    return JoinOutcome::kChecksumFailed;
  }
  if (!ctx_.running.load()) return JoinOutcome::kStopped;
  progress_.Update(trailer_.total_size, trailer_.total_size);
  if (trailer_.checksum) {
    ui_.SetStatus(texts::kVerifying);
    FileCrc32 checksum;
    checksum.SetRunningFlag(&ctx_.running);
    checksum.Init();
    uint32_t crc = 0;
    checksum.CrcByReading(output_path_, &crc);
    checksum.Free();
    if (crc != trailer_.crc32) {
      ShowFailure();
      return JoinOutcome::kChecksumFailed;
    }
  }
  if (ctx_.delete_when_done && ctx_.delete_when_done()) {
    // Every piece of the set: the counted ones, and any a compressed set
    // needed beyond its count.
    int last = std::max(trailer_.piece_count - 1, last_index_);
    for (int i = 0; i <= last; ++i) {
      platform::RemoveFile(PieceNameFromFirst(request_.first_piece, i));
    }
  }
  Show(texts::kJoined, texts::kCaptionSuccess, MessageIcon::kInformation);
  return JoinOutcome::kCompleted;
}

JoinOutcome Joiner::Run() {
  JoinOutcome outcome = Check();
  if (outcome != JoinOutcome::kCompleted) {
    piece_.Close();
    output_.Close();
    return outcome;
  }
  outcome = Transfer();
  piece_.Close();
  output_.Close();
  return outcome;
}

}  // namespace

bool WaitForPiece(const std::string& path, RunUi& ui) {
  while (platform::FileSize(path) == 0) {
    MessageAnswer answer =
        ui.ShowMessage(FormatPath(texts::kMissingPiece, path), texts::kCaptionError,
                       MessageIcon::kNone, MessageButtons::kYesNo);
    if (answer != MessageAnswer::kYes) return false;
  }
  return true;
}

JoinOutcome RunJoin(const JoinRequest& request, const RunContext& ctx) {
  Joiner joiner(request, ctx);
  return joiner.Run();
}

}  // namespace kelvaros
