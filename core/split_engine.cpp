// The split engine: checksum, trailer, then one pass over the source in
// buffers, each enciphered in place and either cut at piece boundaries or
// compressed into whole records that never span two pieces.
#include "core/split_engine.h"

#include <memory>
#include <new>
#include <vector>

#include "core/bytes.h"
#include "core/naming.h"
#include "core/progress.h"
#include "core/space_check.h"
#include "core/texts.h"
#include "core/trailer.h"
#include "transforms/blowfish.h"
#include "transforms/crc32.h"
#include "transforms/lzo_glue.h"
#include "transforms/md5.h"
#include "transforms/simple_cipher.h"

namespace kelvaros {
namespace {

// The checksum of the source, by mapped views; when mapping is refused the
// file is read instead, so that a readable source never gets a wrong value.
bool SourceChecksum(const std::string& path, const RunningFlag& running, uint32_t* crc) {
  FileCrc32 checksum;
  checksum.SetRunningFlag(&running);
  checksum.Init();
  uint32_t status = checksum.CrcByMapping(path, crc);
  if (status != 0) status = checksum.CrcByReading(path, crc);
  checksum.Free();
  return status == 0;
}

class Splitter {
 public:
  Splitter(const SplitJob& job, const RunContext& ctx, JoinerWriter* joiner)
      : job_(job), ctx_(ctx), ui_(ctx.ui), joiner_(joiner), progress_(ctx.ui) {}

  SplitOutcome Run();

 private:
  void Error(const std::string& text) {
    ui_.ShowMessage(text, texts::kCaptionError, MessageIcon::kError, MessageButtons::kOk);
  }
  void Abandon() {
    ui_.ShowMessage(texts::kAbandoned, texts::kCaptionWarning, MessageIcon::kWarning,
                    MessageButtons::kOk);
  }
  bool Write(const void* data, size_t n) {
    if (n == 0 || output_.Write(data, n)) return true;
    Error(texts::kWriteFailed);
    return false;
  }
  // Closes the current output; a failed close means lost data. While the
  // source is to be deleted, the piece goes to the disk first: after a disk
  // change it can no longer be reached by its name.
  bool CloseOutput() {
    bool flush = ctx_.delete_when_done && ctx_.delete_when_done();
    if ((!flush || FlushOutput()) && output_.Close()) return true;
    Error(texts::kWriteFailed);
    return false;
  }
  bool FlushOutput() {
    if (!output_.Flush() || !platform::SyncFolder(ParentFolder(written_.back()))) return false;
    flushed_ = written_.size();
    return true;
  }
  // Opens a piece for writing; a link planted at its name is refused, never
  // followed.
  bool OpenPiece(const std::string& path, platform::File::Mode mode) {
    if (output_.Open(path, mode)) {
      written_.push_back(path);
      return true;
    }
    if (output_.LastError() == platform::kErrorIsLink) {
      Error(WithPaths(texts::kOutputIsLink, path));
    } else {
      Error(texts::kTargetNotCreated);
    }
    return false;
  }
  bool SourceUnchanged() {
    platform::FileStamp now;
    return platform::StampOf(job_.source_path, &now) && now == source_stamp_;
  }
  bool MakeDurable();
  bool WouldOverwriteSource(const std::string& path) {
    if (!platform::SameFile(job_.source_path, path)) return false;
    Error(texts::kPieceIsSource);
    return true;
  }
  SplitOutcome Prepare();
  SplitOutcome Transfer();
  SplitOutcome Next();
  SplitOutcome WriteRecord(const uint8_t* chunk, size_t u);
  SplitOutcome Finish();

  const SplitJob& job_;
  const RunContext& ctx_;
  RunUi& ui_;
  JoinerWriter* joiner_;
  ProgressReporter progress_;

  platform::File source_;
  platform::FileStamp source_stamp_;
  platform::File output_;
  // Every file the run wrote to, in order: flushed before the source goes.
  std::vector<std::string> written_;
  size_t flushed_ = 0;  // the first this many are on the disk
  PieceTrailer trailer_;
  std::string exe_path_;
  std::string prefix_;
  bool trailer_appended_ = false;
  int index_ = 0;
  uint64_t in_piece_ = 0;
  uint64_t compressed_in_piece_ = 0;
  uint8_t padding_ = 0;
  size_t key_position_ = 0;
  std::unique_ptr<BlowfishCipher> blowfish_;
  std::vector<uint8_t> read_buffer_;
  std::vector<uint8_t> record_buffer_;
};

SplitOutcome Splitter::Prepare() {
  // Taken before anything is read: a source changed during the run is
  // found at its end.
  if (!platform::StampOf(job_.source_path, &source_stamp_)) {
    Error(texts::kSourceNotOpened);
    return SplitOutcome::kFailed;
  }
  uint32_t crc = 0;
  bool crc_read = true;
  if (job_.total_size > 0 && !job_.skip_checksum) {
    ui_.SetStatus(texts::kInitialising);
    crc_read = SourceChecksum(job_.source_path, ctx_.running, &crc);
  }
  if (!source_.Open(job_.source_path, platform::File::Mode::kReadSequential)) {
    Error(texts::kSourceNotOpened);
    return SplitOutcome::kFailed;
  }
  if (!crc_read) {
    Error(texts::kSourceReadFailed);
    return SplitOutcome::kFailed;
  }
  if (job_.self_joining) {
    exe_path_ = ExecutableName(job_.destination_folder, job_.base_name);
    if (!joiner_ || joiner_->JoinerSize() == 0) {
      Error(texts::kNoJoinerProgram);
      return SplitOutcome::kFailed;
    }
    if (WouldOverwriteSource(exe_path_)) return SplitOutcome::kFailed;
    joiner_->WriteJoinerProgram(exe_path_, job_.sfx.icon_flag != 0, job_.sfx.icon_path);
  }
  if (job_.encrypt && job_.cipher == CipherKind::kBlowfish) {
    Md5Value key = Md5Digest::DigestOfText(job_.password);
    blowfish_ = std::make_unique<BlowfishCipher>(key.data(), key.size());
  }

  trailer_.base_file_name = FileNamePart(JoinPath(job_.destination_folder, job_.base_name));
  trailer_.piece_count = job_.piece_count;
  trailer_.total_size = job_.total_size;
  trailer_.encrypted = job_.encrypt ? 1 : 0;
  trailer_.compressed = job_.compress ? 1 : 0;
  trailer_.cipher = static_cast<uint8_t>(job_.cipher);
  trailer_.crc32 = crc;
  trailer_.checksum = job_.skip_checksum ? 0 : 1;
  trailer_.output_file_name = FileNamePart(job_.source_path);
  trailer_.reserved = 1;
  trailer_.data_offset = job_.self_joining ? platform::FileSize(exe_path_) : 0;
  if (job_.self_joining) CopySfxOptions(job_.sfx, &trailer_);

  prefix_ = JoinPath(job_.destination_folder, job_.base_name);
  if (job_.keep_extension && !job_.self_joining) prefix_ += KeptExtension(job_.source_path);
  std::string first = PieceName(prefix_, 0, job_.self_joining);
  if (!job_.self_joining && WouldOverwriteSource(first)) return SplitOutcome::kFailed;

  if (!CheckSpace(0, first, job_.total_size, job_.piece_size, ui_)) {
    Abandon();
    return SplitOutcome::kAbandoned;
  }
  if (job_.self_joining) {
    // Appending to an executable the joiner program never reached would
    // make a first piece that cannot join itself.
    if (trailer_.data_offset == 0) {
      Error(texts::kTargetNotCreated);
      return SplitOutcome::kFailed;
    }
    if (!OpenPiece(exe_path_, platform::File::Mode::kAppend)) return SplitOutcome::kFailed;
  } else {
    if (!OpenPiece(first, platform::File::Mode::kWrite)) return SplitOutcome::kFailed;
    if (!trailer_.WriteTo(output_)) {
      Error(texts::kWriteFailed);
      return SplitOutcome::kFailed;
    }
  }
  try {
    read_buffer_.assign(static_cast<size_t>(job_.buffer_size) + 8, 0);
    if (job_.compress) record_buffer_.assign(8 + kLzoMaxRecord, 0);
  } catch (const std::bad_alloc&) {
    Error(texts::kOutOfMemory);
    return SplitOutcome::kFailed;
  }
  progress_.Begin(job_.total_size);
  padding_ = static_cast<uint8_t>((8 - job_.total_size % 8) % 8);
  if (job_.piece_count == 1 && !Write(&padding_, 1)) return SplitOutcome::kFailed;
  return SplitOutcome::kCompleted;
}

// Closes the current piece and opens the following one.
SplitOutcome Splitter::Next() {
  if (!CloseOutput()) return SplitOutcome::kFailed;
  if (job_.self_joining && index_ == 0) {
    bool flush = ctx_.delete_when_done && ctx_.delete_when_done();
    if (!trailer_.AppendTo(exe_path_) || (flush && !platform::SyncFile(exe_path_))) {
      Error(texts::kWriteFailed);
      return SplitOutcome::kFailed;
    }
    trailer_appended_ = true;
  }
  ++index_;
  std::string name = PieceName(prefix_, index_, job_.self_joining);
  if (WouldOverwriteSource(name)) return SplitOutcome::kFailed;
  if (!CheckSpace(index_, name, job_.total_size, job_.piece_size, ui_)) {
    Abandon();
    return SplitOutcome::kAbandoned;
  }
  if (!OpenPiece(name, platform::File::Mode::kWrite)) return SplitOutcome::kFailed;
  if (index_ == job_.piece_count - 1 && !Write(&padding_, 1)) return SplitOutcome::kFailed;
  in_piece_ = 0;
  compressed_in_piece_ = 0;
  return SplitOutcome::kCompleted;
}

SplitOutcome Splitter::WriteRecord(const uint8_t* chunk, size_t u) {
  uint8_t* record = record_buffer_.data();
  size_t c = LzoCompress(chunk, u, record + 8);
  if (compressed_in_piece_ + c >= job_.piece_size) {
    SplitOutcome next = Next();
    if (next != SplitOutcome::kCompleted) return next;
  }
  PutU32(record, static_cast<uint32_t>(c));
  PutU32(record + 4, static_cast<uint32_t>(u));
  if (!Write(record, 8 + c)) return SplitOutcome::kFailed;
  compressed_in_piece_ += c;
  return SplitOutcome::kCompleted;
}

SplitOutcome Splitter::Transfer() {
  Pacer pacer(job_.buffer_size, job_.transfer_rate, [this](uint32_t ms) { ctx_.Pause(ms); });
  LzoInit();
  uint8_t* buffer = read_buffer_.data();
  uint64_t processed = 0;
  size_t last_n = 0;
  for (;;) {
    if (!ctx_.running.load()) return SplitOutcome::kStopped;
    size_t n = source_.Read(buffer, job_.buffer_size);
    // A source that cannot be read to its end, or that is longer than
    // measured, would make a set whose trailer does not describe it.
    if (source_.LastError() != 0 || processed + n > job_.total_size ||
        (n == 0 && processed != job_.total_size)) {
      Error(texts::kSourceReadFailed);
      return SplitOutcome::kFailed;
    }
    if (n == 0) {
      // The padding: with Blowfish the tail of the last cipher block, which
      // stands right behind the last data byte; otherwise zero bytes.
      uint8_t zeros[8] = {};
      const uint8_t* pad = blowfish_ ? buffer + last_n : zeros;
      if (!Write(pad, padding_)) return SplitOutcome::kFailed;
      return CloseOutput() ? SplitOutcome::kCompleted : SplitOutcome::kFailed;
    }
    last_n = n;
    if (job_.encrypt) {
      if (blowfish_) {
        blowfish_->EncryptPadded(buffer, n);
        ctx_.Pause(10);
      } else if (job_.cipher == CipherKind::kSimple) {
        key_position_ = SimpleCipher::Apply(key_position_, job_.password, buffer, n);
      }
    }
    if (!job_.compress) {
      if (in_piece_ + n > job_.piece_size) {
        size_t first = static_cast<size_t>(job_.piece_size - in_piece_);
        if (!Write(buffer, first)) return SplitOutcome::kFailed;
        SplitOutcome next = Next();
        if (next != SplitOutcome::kCompleted) return next;
        if (!Write(buffer + first, n - first)) return SplitOutcome::kFailed;
        in_piece_ = n - first;
      } else {
        if (!Write(buffer, n)) return SplitOutcome::kFailed;
        in_piece_ += n;
      }
    } else {
      for (size_t at = 0; at < n; at += kLzoChunk) {
        SplitOutcome record = WriteRecord(buffer + at, std::min(kLzoChunk, n - at));
        if (record != SplitOutcome::kCompleted) return record;
      }
    }
    processed += n;
    pacer.Add(n);
    progress_.Update(processed, job_.total_size);
  }
}

SplitOutcome Splitter::Finish() {
  source_.Close();
  if (job_.self_joining && !trailer_appended_) {
    if (!trailer_.AppendTo(exe_path_)) {
      Error(texts::kWriteFailed);
      return SplitOutcome::kFailed;
    }
  }
  progress_.Update(job_.total_size, job_.total_size);
  // A set whose source changed while it was read does not describe any
  // version of it.
  if (!SourceUnchanged()) {
    Error(texts::kSourceReadFailed);
    return SplitOutcome::kFailed;
  }
  if (ctx_.delete_when_done && ctx_.delete_when_done()) {
    if (!MakeDurable()) {
      Error(texts::kWriteFailed);
      return SplitOutcome::kFailed;
    }
    platform::RemoveFile(job_.source_path);
  }
  ui_.ShowMessage(texts::kSplitDone, texts::kCaptionSuccess, MessageIcon::kNone,
                  MessageButtons::kOk);
  return SplitOutcome::kCompleted;
}

// The pieces' data and names on the disk before the source, their only
// other copy, is deleted.
bool Splitter::MakeDurable() {
  for (size_t i = flushed_; i < written_.size(); ++i) {
    if (!platform::SyncFile(written_[i])) return false;
  }
  return platform::SyncFolder(job_.destination_folder);
}

SplitOutcome Splitter::Run() {
  SplitOutcome outcome = Prepare();
  if (outcome == SplitOutcome::kCompleted) outcome = Transfer();
  if (outcome == SplitOutcome::kCompleted) return Finish();
  // Stopped, abandoned or failed: what was written stays; the source stays.
  output_.Close();
  source_.Close();
  return outcome;
}

}  // namespace

SplitOutcome RunSplit(const SplitJob& job, const RunContext& ctx, JoinerWriter* joiner) {
  Splitter splitter(job, ctx, joiner);
  return splitter.Run();
}

}  // namespace kelvaros
