// The join engine: reads the trailer of the first piece (or from the end of a
// self-joining executable), then the pieces in order, expanding and
// deciphering block by block, writes the source file back under an
// incomplete name while computing its checksum, compares it with the
// recorded one and only then puts the file in place.
#include "core/join_engine.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "core/bytes.h"
#include "core/naming.h"
#include "core/options.h"
#include "core/pipeline.h"
#include "core/progress.h"
#include "core/set_reader.h"
#include "core/staged_output.h"
#include "core/texts.h"
#include "core/trailer.h"
#include "platform/platform.h"
#include "transforms/crc32.h"

namespace kelvaros {
namespace {

// Pieces looked at when making sure the output does not replace one of
// them; a set has far fewer in practice.
constexpr int kPiecesCheckedAgainstOutput = 100000;

class Joiner {
 public:
  Joiner(const JoinRequest& request, const RunContext& ctx)
      : request_(request), ctx_(ctx), ui_(ctx.ui), progress_(ctx.ui) {}

  JoinOutcome Run();

 private:
  void Show(const std::string& text, const char* caption, MessageIcon icon) {
    ui_.ShowMessage(text, caption, icon, MessageButtons::kOk);
  }
  void Error(const std::string& text) { Show(text, texts::kCaptionError, MessageIcon::kError); }
  void ShowFailure() {
    Show(trailer_.encrypted ? texts::kJoinFailedEncrypted : texts::kJoinFailed,
         texts::kCaptionFailed, MessageIcon::kError);
  }
  bool OutputIsAPiece();
  bool ReadTrailer();
  std::string PieceName(int index) const;
  JoinOutcome Check();
  bool ReadBlock(SetBlock& block);
  bool WriteBlock(const SetBlock& block, Pacer& pacer);
  JoinOutcome Transfer();
  JoinOutcome Finish(bool damaged);
  JoinOutcome ReadFailed(const std::string& piece) {
    Error(WithPaths(texts::kPieceReadFailed, piece));
    return JoinOutcome::kFailed;
  }

  const JoinRequest& request_;
  const RunContext& ctx_;
  RunUi& ui_;
  ProgressReporter progress_;

  ProgramOptions options_;
  PieceTrailer trailer_;
  platform::File piece_;
  StagedOutput output_;
  std::string output_path_;
  std::string piece_name_;
  // The pieces read, in order: the only ones the delete option removes.
  std::vector<std::string> read_pieces_;
  uint32_t crc_ = 0;
  bool verified_ = false;
  uint64_t read_ = 0;  // source bytes read (ahead of those written)
  bool damaged_ = false;
  JoinOutcome read_end_ = JoinOutcome::kCompleted;  // an early end, told
  std::string password_;
  std::unique_ptr<SetReader> reader_;
  // A self-joining executable: its data end where its trailer begins, and
  // its further pieces are named from the trailer's base file name.
  bool self_joining_ = false;
  uint64_t first_limit_ = SetReader::kToEnd;
  std::string piece_folder_;
  std::string piece_base_;
  int index_ = 0;
  uint64_t written_ = 0;
};

std::string Joiner::PieceName(int index) const {
  if (!self_joining_) return PieceNameFromFirst(request_.first_piece, index);
  if (index == 0) return request_.first_piece;
  std::string name = piece_base_ + "." + IndexText(index);
  return piece_folder_.empty() ? name : JoinPath(piece_folder_, name);
}

// The trailer at the start of a plain set's first piece, or at the end of a
// self-joining executable, whose further pieces lie in its folder.
bool Joiner::ReadTrailer() {
  if (trailer_.ReadFrom(piece_)) return true;
  uint64_t size = platform::FileSize(request_.first_piece);
  if (!trailer_.ReadFromEnd(request_.first_piece) || trailer_.data_offset == 0 ||
      trailer_.data_offset > size - trailer_.Length() || !piece_.Seek(trailer_.data_offset)) {
    return false;
  }
  // Only the name of the recorded base is used: the pieces are read from
  // the executable's folder, never from elsewhere.
  piece_base_ = ContainedOutputName(trailer_.base_file_name);
  if (piece_base_.empty()) return false;
  self_joining_ = true;
  first_limit_ = size - trailer_.Length() - trailer_.data_offset;
  piece_folder_ = ParentFolder(request_.first_piece);
  return true;
}

bool Joiner::OutputIsAPiece() {
  if (platform::FileSize(output_path_) == 0 && !platform::SameFile(output_path_, output_path_)) {
    return false;  // no such file yet: nothing to replace
  }
  int count = std::min(trailer_.piece_count, kPiecesCheckedAgainstOutput);
  for (int i = 0; i < count; ++i) {
    if (platform::SameFile(output_path_, PieceName(i))) return true;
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
  if (!ReadTrailer()) {
    if (piece_.LastError() != 0) return ReadFailed(request_.first_piece);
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
  if (trailer_.encrypted) {
    password_ = ui_.AskPassword();
    if (password_.empty()) return JoinOutcome::kCancelled;
  }
  try {
    reader_ = std::make_unique<SetReader>(trailer_, password_, options_.buffer_size);
  } catch (const std::bad_alloc&) {
    Error(texts::kOutOfMemory);
    return JoinOutcome::kFailed;
  }
  // Only now, with everything known, is a file made: beside the output,
  // never over it.
  uint32_t error = 0;
  if (!output_.Create(output_path_, &error)) {
    Error(texts::kOutputNotCreated);
    return JoinOutcome::kFailed;
  }
  piece_name_ = request_.first_piece;
  read_pieces_.push_back(piece_name_);
  return JoinOutcome::kCompleted;
}

// On the run's thread: the next block of the set, stored as it is, opening
// the pieces as they are needed. False at the end of the data, or when the
// run ends early (read_end_ says why; every message has been shown).
bool Joiner::ReadBlock(SetBlock& block) {
  const uint64_t total = trailer_.total_size;
  for (;;) {
    if (read_ == total) return false;
    if (request_.stop_within_piece && !ctx_.running.load()) return false;
    switch (reader_->Read(read_, &block)) {
      case SetReader::Block::kData:
        read_ += std::min<uint64_t>(block.n, total - read_);
        return true;
      case SetReader::Block::kReadError:
        read_end_ = ReadFailed(piece_name_);
        return false;
      case SetReader::Block::kDamaged:
        damaged_ = true;
        return false;
      case SetReader::Block::kPieceEnd:
        break;
    }
    piece_.Close();
    // The window program sees its stop between pieces.
    if (!ctx_.running.load()) return false;
    ++index_;
    std::string name = PieceName(index_);
    if (!WaitForPiece(name, ui_)) {
      Show(texts::kAbandoned, texts::kCaptionWarning, MessageIcon::kWarning);
      read_end_ = JoinOutcome::kAbandoned;
      return false;
    }
    if (platform::SameFile(name, output_path_)) {
      Error(texts::kOutputIsPiece);
      read_end_ = JoinOutcome::kFailed;
      return false;
    }
    // A present piece that cannot be read must not end as a success.
    if (!piece_.Open(name, platform::File::Mode::kRead)) {
      Error(WithPaths(texts::kPieceNotOpened, name));
      read_end_ = JoinOutcome::kFailed;
      return false;
    }
    piece_name_ = name;
    read_pieces_.push_back(name);
    reader_->BeginPiece(&piece_, SetReader::kToEnd);
    if (index_ == trailer_.piece_count - 1 && !reader_->SkipPaddingCount()) {
      if (piece_.LastError() != 0) {
        read_end_ = ReadFailed(name);
      } else {
        damaged_ = true;
      }
      return false;
    }
  }
}

// On the run's thread, in order: the decoded block into the output.
bool Joiner::WriteBlock(const SetBlock& block, Pacer& pacer) {
  if (block.damaged) {
    damaged_ = true;
    return false;
  }
  const uint64_t total = trailer_.total_size;
  pacer.Add(block.n);
  progress_.Update(written_, total);
  if (reader_->deciphers_with_blowfish() && ctx_.blowfish_pauses) ctx_.Pause(10);
  size_t take = static_cast<size_t>(std::min<uint64_t>(block.n, total - written_));
  if (!output_.file().Write(block.decoded(), take)) {
    Error(texts::kWriteFailed);
    read_end_ = JoinOutcome::kFailed;
    return false;
  }
  crc_ = Crc32Combine(crc_, block.crc, take);
  written_ += take;
  return true;
}

JoinOutcome Joiner::Transfer() {
  const uint64_t total = trailer_.total_size;
  progress_.Begin(total);
  Pacer pacer(options_.buffer_size, options_.transfer_rate,
              [this](uint32_t ms) { ctx_.Pause(ms); });
  reader_->BeginPiece(&piece_, first_limit_);
  // The padding count byte is skipped, not trusted: padding is dropped by
  // never writing past the total size, which also holds for compressed sets
  // with more or fewer pieces than their piece count.
  if (trailer_.piece_count == 1 && !reader_->SkipPaddingCount()) {
    if (piece_.LastError() != 0) return ReadFailed(piece_name_);
    return Finish(true);
  }
  if (total == 0) return Finish(false);
  if (!ctx_.running.load()) return Finish(false);
  try {
    OrderedPipeline<SetBlock> pipeline(ctx_.threads,
                                       [this](SetBlock& block) { reader_->MakeBlock(&block); });
    pipeline.Run([this](SetBlock& block) { return ReadBlock(block); },
                 [this](SetBlock& block) { reader_->Decode(&block); },
                 [&](SetBlock& block) { return WriteBlock(block, pacer); });
  } catch (const std::bad_alloc&) {
    Error(texts::kOutOfMemory);
    return JoinOutcome::kFailed;
  }
  if (read_end_ != JoinOutcome::kCompleted) return read_end_;
  return Finish(damaged_);
}

JoinOutcome Joiner::Finish(bool damaged) {
  piece_.Close();
  reader_.reset();
  if (damaged) {
    ShowFailure();
    return JoinOutcome::kChecksumFailed;
  }
  if (!ctx_.running.load()) return JoinOutcome::kStopped;
  progress_.Update(trailer_.total_size, trailer_.total_size);
  if (trailer_.checksum) {
    // The checksum was taken as the bytes were written; only the comparison
    // is left.
    ui_.SetStatus(texts::kVerifying);
    if (crc_ != trailer_.crc32) {
      ShowFailure();
      return JoinOutcome::kChecksumFailed;
    }
  }
  // An encrypted set without a checksum joins garbage under a wrong
  // password and nothing can tell: its pieces are the only good copy.
  bool deleting = ctx_.delete_when_done && ctx_.delete_when_done();
  bool unverifiable = deleting && trailer_.encrypted && !trailer_.checksum;
  if (unverifiable) deleting = false;
  uint32_t error = 0;
  verified_ = true;  // complete: kept even when it cannot be put in place
  if (!output_.Commit(request_.replace_existing, deleting, &error)) {
    if (error == platform::kErrorFileExists) {
      Error(WithPaths(texts::kOutputExists, output_path_, output_.path()));
    } else {
      Error(texts::kWriteFailed);
    }
    return JoinOutcome::kFailed;
  }
  if (unverifiable) Show(texts::kPiecesKeptUnverified, texts::kCaptionWarning, MessageIcon::kWarning);
  if (deleting) {
    for (const std::string& piece : read_pieces_) platform::RemoveFile(piece);
  }
  Show(texts::kJoined, texts::kCaptionSuccess, MessageIcon::kInformation);
  return JoinOutcome::kCompleted;
}

JoinOutcome Joiner::Run() {
  JoinOutcome outcome = Check();
  if (outcome == JoinOutcome::kCompleted) outcome = Transfer();
  piece_.Close();
  // What a stopped or given-up join, or one that failed its checksum, has
  // written stays under its incomplete name; other failures leave nothing.
  bool keep = written_ > 0 && (outcome == JoinOutcome::kStopped ||
                               outcome == JoinOutcome::kAbandoned ||
                               outcome == JoinOutcome::kChecksumFailed);
  output_.Abandon(keep || verified_);
  return outcome;
}

}  // namespace

bool WaitForPiece(const std::string& path, RunUi& ui) {
  while (platform::FileSize(path) == 0) {
    MessageAnswer answer =
        ui.ShowMessage(WithPaths(texts::kMissingPiece, path), texts::kCaptionError,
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
