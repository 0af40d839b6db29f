// The split engine: checksum, trailer, then one pass over the source in
// buffers, each enciphered in place and either cut at piece boundaries or
// compressed into whole records that never span two pieces.
#include "core/split/split_engine.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "transforms/bytes.h"
#include "core/set/naming.h"
#include "core/set/records.h"
#include "core/set/sealed_set.h"
#include "core/run/pipeline.h"
#include "core/run/progress.h"
#include "core/split/space_check.h"
#include "core/split/source_checksum.h"
#include "core/run/texts.h"
#include "core/set/trailer.h"
#include "transforms/blowfish.h"
#include "transforms/crc32.h"
#include "transforms/lzo_glue.h"
#include "transforms/simple_cipher.h"

namespace kelvaros {
namespace {

// The checksum of the source, read ahead of the split (reading measures
// faster than mapped views here).
bool SourceChecksum(const std::string& path, const RunningFlag& running, uint32_t* crc) {
  FileCrc32 checksum;
  checksum.SetRunningFlag(&running);
  uint32_t status = checksum.CrcByReading(path, crc);
  return status == 0;
}

// Bytes a set can take on its disk at most: the data (LZO records can grow
// a little), the trailer, a record header and the padding per piece, and
// the joiner program.
uint64_t MostBytesWritten(const SplitJob& job, uint64_t joiner_size) {
  uint64_t data = job.total_size;
  if (job.compress) data += data / 16 + (data / kLzoChunk + 1) * 80;
  // A sealed set: its header and a tag per chunk.
  if (job.encrypt && job.cipher == CipherKind::kSealed) {
    data += SealedStreamLength(job.total_size, job.compress ? kLzoChunk : job.buffer_size) -
            job.total_size;
  }
  return data + joiner_size + 64 * 1024 + static_cast<uint64_t>(job.piece_count) * 16;
}

// Inserts one byte at `at` in the file at path, the bytes behind it moved
// up by one, from the end down, a buffer at a time.
bool InsertByte(const std::string& path, uint64_t at, uint8_t byte) {
  platform::File file;
  uint64_t size = 0;
  if (!file.Open(path, platform::File::Mode::kReadUpdate) || !file.Size(&size) || size < at) {
    return false;
  }
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(size - at, 1u << 20)));
  uint64_t end = size;
  while (end > at) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(buffer.size(), end - at));
    if (!file.Seek(end - n) || file.Read(buffer.data(), n) != n || !file.Seek(end - n + 1) ||
        !file.Write(buffer.data(), n)) {
      return false;
    }
    end -= n;
  }
  const bool written = file.Seek(at) && file.Write(&byte, 1);
  return file.Close() && written;
}

}  // namespace

uint64_t LargestPieceBound(const SplitJob& job, uint64_t joiner_size) {
  // A stream's set may be as large as any: its pieces bound it.
  const uint64_t set = job.from_stream ? UINT64_MAX : MostBytesWritten(job, joiner_size);
  if (job.piece_size >= set) return set;
  uint64_t data = job.piece_size;
  // A piece of records closes at the first that would fill it: their
  // headers and the last record may carry it past the piece size.
  if (job.compress) data += data / 16 + 2 * (kLzoChunk + 80);
  return std::min(set, data + joiner_size + 64 * 1024);
}

namespace {

// One buffer of the source on its way through the pipeline: read, its
// checksum taken, enciphered, and (compressed sets) cut into framed records.
struct SplitUnit {
  std::vector<uint8_t> data;  // the buffer, with room to pad a cipher block
  size_t n = 0;
  size_t stored = 0;    // bytes of data[] to write: n, or sealed n + tag
  uint64_t offset = 0;  // of data[0] in the source
  uint64_t chunk = 0;   // a sealed set's index of its first chunk
  uint32_t crc = 0;
  std::vector<uint8_t> records;        // header and compressed bytes, each
  std::vector<size_t> record_lengths;  // compressed length of each record
  std::vector<uint8_t> work;           // the compressor's work memory
};

class Splitter {
 public:
  Splitter(const SplitJob& job, const RunContext& ctx, JoinerProgramWriter* joiner,
           PieceWriteObserver* observer, SourceReadObserver* source_observer)
      : job_(job), ctx_(ctx), ui_(ctx.ui), joiner_(joiner), observer_(observer),
        source_observer_(source_observer), progress_(ctx.ui) {}

  SplitOutcome Run();
  int PiecesWritten() const { return index_ + 1; }

 private:
  void Error(const std::string& text) {
    ui_.ShowMessage(text, texts::kCaptionError, MessageIcon::kError, MessageButtons::kOk);
  }
  void Abandon() {
    ui_.ShowMessage(texts::kAbandoned, texts::kCaptionWarning, MessageIcon::kWarning,
                    MessageButtons::kOk);
  }
  bool Write(const void* data, size_t n) {
    if (n == 0) return true;
    if (output_.Write(data, n)) {
      if (observer_) observer_->PieceWritten(static_cast<const uint8_t*>(data), n);
      return true;
    }
    Error(texts::kWriteFailed);
    return false;
  }
  // Closes the current output; a failed close means lost data. While the
  // source is to be deleted, the piece goes to the disk first: after a disk
  // change it can no longer be reached by its name.
  bool CloseOutput() {
    bool flush = ctx_.delete_when_done && ctx_.delete_when_done();
    if ((!flush || FlushOutput()) && output_.Close()) {
      if (observer_) observer_->PieceClosed();
      return true;
    }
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
      if (observer_) observer_->PieceOpened(index_, path);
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
    if (job_.from_stream) return true;
    platform::FileStamp now;
    return platform::StampOf(job_.source_path, &now) && now == source_stamp_;
  }
  bool MakeDurable();
  bool WouldOverwriteSource(const std::string& path) {
    if (job_.from_stream || !platform::SameFile(job_.source_path, path)) return false;
    Error(texts::kPieceIsSource);
    return true;
  }
  bool PutChecksumInTrailer();
  bool OpenSource();
  void CompleteStreamSet();
  bool PutPaddingCount();
  // The total size while it is not known (a stream's): room for any piece.
  uint64_t KnownTotal() const { return job_.from_stream ? UINT64_MAX : job_.total_size; }
  SplitOutcome Prepare();
  SplitOutcome Transfer();
  SplitOutcome Next();
  bool ReadUnit(SplitUnit& unit);
  void TransformUnit(SplitUnit& unit) const;
  SplitOutcome WriteUnit(const SplitUnit& unit);
  SplitOutcome WriteAcrossPieces(const uint8_t* data, size_t n);
  SplitOutcome SealEmptySource();
  bool MakeSeal();
  SplitOutcome WriteRecord(const uint8_t* record, size_t c);
  SplitOutcome Finish();

  // The job; a self-joining set cut by a medium's size gets its piece count
  // here, its first piece holding less (FirstPieceData).
  SplitJob job_;
  const RunContext& ctx_;
  RunUi& ui_;
  JoinerProgramWriter* joiner_;
  PieceWriteObserver* observer_;
  SourceReadObserver* source_observer_;
  ProgressReporter progress_;

  platform::File source_;
  platform::FileStamp source_stamp_;
  platform::File output_;
  // Every file the run wrote to, in order: flushed before the source goes.
  std::vector<std::string> written_;
  size_t flushed_ = 0;  // the first this many are on the disk
  // The checksum is taken as the source is split and set in the trailer at
  // the end; otherwise (the set may need another disk, on which the first
  // piece could be gone by then) it is read before the split.
  bool checksum_as_we_go_ = false;
  uint32_t crc_ = 0;
  PieceTrailer trailer_;
  std::string exe_path_;
  SetNames names_;
  bool trailer_appended_ = false;
  int index_ = 0;
  uint64_t first_piece_data_ = 0;  // data bytes the first piece holds at most
  uint64_t PieceData() const { return index_ == 0 ? first_piece_data_ : job_.piece_size; }
  uint64_t in_piece_ = 0;
  uint64_t compressed_in_piece_ = 0;
  uint8_t padding_ = 0;
  std::unique_ptr<BlowfishCipher> blowfish_;
  // A sealed set: its seal, and the index of the next chunk read.
  bool sealed_ = false;
  SetSeal seal_;
  uint64_t next_chunk_ = 0;
  uint64_t processed_ = 0;  // source bytes read
  // How the reading ended: the source read to its end, or kFailed or
  // kStopped (told) before it; and what writing ended with.
  bool source_ended_ = false;
  SplitOutcome read_outcome_ = SplitOutcome::kCompleted;
  SplitOutcome write_outcome_ = SplitOutcome::kCompleted;
  uint8_t cipher_tail_[8] = {};  // behind the last data byte, enciphered
  // A stream's first buffer, read before anything is written (an empty
  // stream writes nothing); handed to the first unit.
  std::vector<uint8_t> first_buffer_;
  size_t first_read_ = 0;
  bool first_pending_ = false;
};

// Opens the source; a stream's first buffer is read here, so that an
// empty one is refused before anything is written.
bool Splitter::OpenSource() {
  if (!job_.from_stream) {
    if (source_.Open(job_.source_path, platform::File::Mode::kReadSequential)) return true;
    Error(texts::kSourceNotOpened);
    return false;
  }
  if (!source_.OpenStandard(platform::File::Standard::kInput)) {
    Error(texts::kSourceNotOpened);
    return false;
  }
  try {
    first_buffer_.assign(job_.buffer_size, 0);
  } catch (const std::bad_alloc&) {
    Error(texts::kOutOfMemory);
    return false;
  }
  first_read_ = source_.Read(first_buffer_.data(), job_.buffer_size);
  if (source_.LastError() != 0) {
    Error(texts::kSourceReadFailed);
    return false;
  }
  if (first_read_ == 0) {
    Error(texts::kEmptyStream);
    return false;
  }
  first_pending_ = true;
  return true;
}

SplitOutcome Splitter::Prepare() {
  // The recorded names first: one the recorded code page cannot hold is
  // refused before anything is written.
  RecordedText unfit = RecordedText::kBaseName;
  if (!RecordSplitTexts(job_, &trailer_, &unfit)) {
    Error(texts::kNameNotRecorded);
    return SplitOutcome::kFailed;
  }
  // Taken before anything is read: a source changed during the run is
  // found at its end.
  if (!job_.from_stream && !platform::StampOf(job_.source_path, &source_stamp_)) {
    Error(texts::kSourceNotOpened);
    return SplitOutcome::kFailed;
  }
  uint32_t crc = 0;
  bool crc_read = true;
  // A stream is read once: its checksum is always taken as it is split.
  checksum_as_we_go_ = job_.from_stream && !job_.skip_checksum;
  if (!job_.from_stream && job_.total_size > 0 && !job_.skip_checksum) {
    uint64_t free = 0;
    uint64_t joiner = job_.self_joining && joiner_ ? joiner_->JoinerSize() : 0;
    checksum_as_we_go_ = platform::FreeSpace(job_.destination_folder, &free) &&
                         free > MostBytesWritten(job_, joiner);
    if (!checksum_as_we_go_) {
      ui_.SetStatus(texts::kInitialising);
      crc_read = SourceChecksum(job_.source_path, ctx_.running, &crc);
    }
  }
  if (!OpenSource()) return SplitOutcome::kFailed;
  if (!crc_read) {
    Error(texts::kSourceReadFailed);
    return SplitOutcome::kFailed;
  }
  names_ = SetNamesOf(job_);
  // Recovery files left beside an earlier set of this name describe the
  // pieces this split replaces; kept, they would rebuild the new pieces
  // into the old ones. Those of this split, if any, are made afterwards.
  for (const std::string& stale : FindLeftRecoveryFiles(names_.first_piece())) {
    if (!platform::RemoveFile(stale)) {
      Error(WithPaths(texts::kStaleRecoveryKept, stale));
      return SplitOutcome::kFailed;
    }
  }
  if (job_.self_joining) {
    exe_path_ = names_.first_piece();
    if (!joiner_ || joiner_->JoinerSize() == 0) {
      Error(texts::kNoJoinerProgram);
      return SplitOutcome::kFailed;
    }
    if (WouldOverwriteSource(exe_path_)) return SplitOutcome::kFailed;
    joiner_->WriteJoinerProgram(exe_path_, job_.sfx.icon_flag != 0, job_.sfx.icon_path);
  }
  sealed_ = job_.encrypt && job_.cipher == CipherKind::kSealed;
  first_piece_data_ = job_.piece_size;
  if (job_.self_joining && job_.mode == SplitMode::kBySize && job_.fit_medium) {
    first_piece_data_ = FirstPieceData(job_.piece_size, joiner_->JoinerSize() + trailer_.Length());
    // An uncompressed sealed set's pieces are cut from its longer stream.
    const uint64_t stream = sealed_ && !job_.compress
                                ? SealedStreamLength(job_.total_size, job_.buffer_size)
                                : job_.total_size;
    job_.piece_count = PieceCount(stream, job_.piece_size, first_piece_data_);
  }
  if (job_.encrypt) {
    std::string recorded = RecordedPassword(job_.password);
    WipeString(&job_.password);
    job_.password = std::move(recorded);
  }
  if (job_.encrypt && job_.cipher == CipherKind::kBlowfish) {
    blowfish_ = SetBlowfish(job_.password);
  }

  trailer_.piece_count = job_.piece_count;
  trailer_.total_size = job_.total_size;
  trailer_.encrypted = job_.encrypt ? 1 : 0;
  trailer_.compressed = job_.compress ? 1 : 0;
  trailer_.cipher = static_cast<uint8_t>(job_.cipher);
  trailer_.crc32 = crc;
  // Until the end, a trailer written now claims no checksum it lacks.
  trailer_.checksum = job_.skip_checksum || checksum_as_we_go_ ? 0 : 1;
  trailer_.reserved = 1;
  trailer_.data_offset = job_.self_joining ? platform::FileSize(exe_path_) : 0;
  // The key is derived once every trailer field it binds is known, before
  // the first piece is made.
  if (sealed_ && !MakeSeal()) return SplitOutcome::kFailed;

  const std::string& first = names_.first_piece();
  if (!job_.self_joining && WouldOverwriteSource(first)) return SplitOutcome::kFailed;

  if (!CheckSpace(0, first, KnownTotal(), job_.piece_size, ui_)) {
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
  // A stream's length, and so its bar, is known only at its end.
  if (!job_.from_stream) progress_.Begin(job_.total_size);
  padding_ = PaddingCount(job_.total_size);
  if (job_.piece_count == 1 && !Write(&padding_, 1)) return SplitOutcome::kFailed;
  if (sealed_) {
    // The seal header opens the data stream.
    if (!Write(seal_.header_bytes, kSealHeaderSize)) return SplitOutcome::kFailed;
    in_piece_ = kSealHeaderSize;
    compressed_in_piece_ = kSealHeaderSize;
  }
  return SplitOutcome::kCompleted;
}

bool Splitter::MakeSeal() {
  const uint32_t chunk = job_.compress ? 0 : job_.buffer_size;
  const SealEnd end = MakeSetSeal(job_.password, trailer_, chunk, &seal_);
  // The key is all the split needs of the password from here on.
  WipeString(&job_.password);
  if (end == SealEnd::kReady) return true;
  Error(texts::kOutOfMemory);
  return false;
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
  std::string name = names_.Piece(index_);
  if (WouldOverwriteSource(name)) return SplitOutcome::kFailed;
  if (!CheckSpace(index_, name, KnownTotal(), job_.piece_size, ui_)) {
    Abandon();
    return SplitOutcome::kAbandoned;
  }
  if (!OpenPiece(name, platform::File::Mode::kWrite)) return SplitOutcome::kFailed;
  if (index_ == job_.piece_count - 1 && !Write(&padding_, 1)) return SplitOutcome::kFailed;
  in_piece_ = 0;
  compressed_in_piece_ = 0;
  return SplitOutcome::kCompleted;
}

SplitOutcome Splitter::WriteRecord(const uint8_t* record, size_t c) {
  if (compressed_in_piece_ + c >= PieceData()) {
    SplitOutcome next = Next();
    if (next != SplitOutcome::kCompleted) return next;
  }
  if (!Write(record, kRecordHeaderSize + c)) return SplitOutcome::kFailed;
  compressed_in_piece_ += c;
  return SplitOutcome::kCompleted;
}

// On the run's thread (the reading side): the next buffer of the source.
bool Splitter::ReadUnit(SplitUnit& unit) {
  if (!ctx_.running.load()) {
    read_outcome_ = SplitOutcome::kStopped;
    return false;
  }
  if (first_pending_) {
    std::copy(first_buffer_.begin(), first_buffer_.begin() + first_read_, unit.data.begin());
    unit.n = first_read_;
    first_pending_ = false;
    std::vector<uint8_t>().swap(first_buffer_);
  } else {
    unit.n = source_.Read(unit.data.data(), job_.buffer_size);
  }
  // A source that cannot be read to its end, or that is longer than
  // measured, would make a set whose trailer does not describe it (a
  // stream's length is what it gives).
  if (source_.LastError() != 0 ||
      (!job_.from_stream && (processed_ + unit.n > job_.total_size ||
                             (unit.n == 0 && processed_ != job_.total_size)))) {
    read_outcome_ = SplitOutcome::kFailed;  // told once writing has ended
    return false;
  }
  if (unit.n == 0) {
    source_ended_ = true;
    return false;
  }
  unit.offset = processed_;
  processed_ += unit.n;
  unit.chunk = next_chunk_;
  if (sealed_) next_chunk_ += job_.compress ? SealedChunkCount(unit.n, kLzoChunk) : 1;
  if (source_observer_) source_observer_->SourceRead(unit.data.data(), unit.n);
  return true;
}

// On a worker: everything that depends on the buffer alone. The simple
// cipher's key position follows from the offset; Blowfish blocks and LZO
// records never span two buffers (buffers are whole KBs).
void Splitter::TransformUnit(SplitUnit& unit) const {
  uint8_t* data = unit.data.data();
  if (checksum_as_we_go_) unit.crc = Crc32Update(0, data, unit.n);
  unit.stored = unit.n;
  if (sealed_ && !job_.compress) {
    // One buffer is one chunk; the index cannot run out (2^56 chunks).
    seal_.chunks->Seal(unit.chunk, unit.offset + unit.n == job_.total_size, data, unit.n, data);
    unit.stored = unit.n + kSealTagBytes;
  }
  if (job_.encrypt) {
    if (blowfish_) {
      blowfish_->EncryptPadded(data, unit.n);
    } else if (job_.cipher == CipherKind::kSimple) {
      SimpleCipher::Apply(static_cast<size_t>(unit.offset % job_.password.size()), job_.password,
                          data, unit.n);
    }
  }
  if (!job_.compress) return;
  unit.record_lengths.clear();
  size_t used = 0;
  for (size_t at = 0; at < unit.n; at += kLzoChunk) {
    size_t u = std::min(kLzoChunk, unit.n - at);
    uint8_t* record = unit.records.data() + used;
    size_t c = LzoCompressWith(data + at, u, record + kRecordHeaderSize, unit.work.data());
    if (sealed_) {
      // One record is one chunk: c is the sealed length.
      seal_.chunks->Seal(unit.chunk + at / kLzoChunk, unit.offset + at + u == job_.total_size,
                         record + kRecordHeaderSize, c, record + kRecordHeaderSize);
      c += kSealTagBytes;
    }
    PutRecordHeader(record, c, u);
    unit.record_lengths.push_back(c);
    used += kRecordHeaderSize + c;
  }
}

// On the writing side (a thread of its own when the run has more than
// one), in order: into the pieces.
SplitOutcome Splitter::WriteUnit(const SplitUnit& unit) {
  const uint8_t* buffer = unit.data.data();
  size_t n = unit.n;
  if (checksum_as_we_go_) crc_ = Crc32Combine(crc_, unit.crc, n);
  if (blowfish_) {
    std::copy(buffer + n, buffer + n + 8, cipher_tail_);
    if (ctx_.blowfish_pauses) ctx_.Pause(10);
  }
  if (!job_.compress) {
    SplitOutcome written = WriteAcrossPieces(buffer, unit.stored);
    if (written != SplitOutcome::kCompleted) return written;
  } else {
    const uint8_t* record = unit.records.data();
    for (size_t c : unit.record_lengths) {
      SplitOutcome written = WriteRecord(record, c);
      if (written != SplitOutcome::kCompleted) return written;
      record += kRecordHeaderSize + c;
    }
  }
  return SplitOutcome::kCompleted;
}

// Stream bytes into the pieces, cut at the fixed points where a piece is
// full (a sealed chunk, longer than a buffer by its tag, may span more than
// two pieces).
SplitOutcome Splitter::WriteAcrossPieces(const uint8_t* data, size_t n) {
  for (;;) {
    const uint64_t room = PieceData();
    if (in_piece_ + n <= room) break;
    size_t first = static_cast<size_t>(room - in_piece_);
    if (!Write(data, first)) return SplitOutcome::kFailed;
    SplitOutcome next = Next();
    if (next != SplitOutcome::kCompleted) return next;
    data += first;
    n -= first;
  }
  if (!Write(data, n)) return SplitOutcome::kFailed;
  in_piece_ += n;
  return SplitOutcome::kCompleted;
}

// An empty source still has its one final chunk, of no plain bytes: it
// binds the trailer of an empty set.
SplitOutcome Splitter::SealEmptySource() {
  uint8_t chunk[kRecordHeaderSize + kSealTagBytes] = {};
  uint8_t* sealed = chunk + kRecordHeaderSize;
  seal_.chunks->Seal(0, true, sealed, 0, sealed);
  if (!job_.compress) return WriteAcrossPieces(sealed, kSealTagBytes);
  PutRecordHeader(chunk, kSealTagBytes, 0);
  return WriteRecord(chunk, kSealTagBytes);
}

SplitOutcome Splitter::Transfer() {
  Pacer pacer(job_.buffer_size, job_.transfer_rate, [this](uint32_t ms) { ctx_.Pause(ms); });
  if (job_.compress && !LzoInit()) {
    Error(texts::kOutOfMemory);
    return SplitOutcome::kFailed;
  }
  const size_t records_size =
      job_.compress ? (job_.buffer_size / kLzoChunk + 1) * (kMaxFramedRecord + kSealTagBytes) : 0;
  try {
    // Reading, transforming and writing overlap. The checksum goes to the
    // workers too where it folds 16 bytes at a time (the reading thread,
    // the split's slowest part, would be held up); where it folds 64 bytes
    // at a time the reading thread takes it (bench/NOTES.md, "core"). With
    // only the simple cipher (or nothing) the reading thread does the work.
    const bool heavy = job_.compress || blowfish_ != nullptr || sealed_ ||
                       (checksum_as_we_go_ && !crc32_methods::Wide());
    OrderedPipeline<SplitUnit> pipeline(ctx_.threads, heavy, [&](SplitUnit& unit) {
      // Room behind the data for a Blowfish block's padding or a tag.
      unit.data.assign(static_cast<size_t>(job_.buffer_size) + kSealTagBytes + 8, 0);
      if (job_.compress) {
        unit.records.assign(records_size, 0);
        unit.work.assign(LzoWorkMemorySize() + 16, 0);
      }
    });
    pipeline.Run([this](SplitUnit& unit,
                        const OrderedPipeline<SplitUnit>::Drain&) { return ReadUnit(unit); },
                 [this](SplitUnit& unit) { TransformUnit(unit); },
                 [&](SplitUnit& unit) {
                   write_outcome_ = WriteUnit(unit);
                   if (write_outcome_ != SplitOutcome::kCompleted) return false;
                   pacer.Add(unit.n);
                   if (!job_.from_stream) progress_.Update(unit.offset + unit.n, job_.total_size);
                   return true;
                 });
  } catch (const std::bad_alloc&) {
    Error(texts::kOutOfMemory);
    return SplitOutcome::kFailed;
  }
  // One failure is told: a write failure concerns bytes read before the
  // read failure behind it.
  if (write_outcome_ != SplitOutcome::kCompleted) return write_outcome_;
  if (read_outcome_ == SplitOutcome::kFailed) Error(texts::kSourceReadFailed);
  if (!source_ended_) return read_outcome_;
  if (job_.from_stream) CompleteStreamSet();
  if (sealed_ && next_chunk_ == 0) {
    SplitOutcome sealed = SealEmptySource();
    if (sealed != SplitOutcome::kCompleted) return sealed;
  }
  // The padding: with Blowfish the tail of the last cipher block, which
  // stands right behind the last data byte; otherwise zero bytes.
  uint8_t zeros[8] = {};
  if (!Write(blowfish_ ? cipher_tail_ : zeros, padding_)) return SplitOutcome::kFailed;
  return CloseOutput() ? SplitOutcome::kCompleted : SplitOutcome::kFailed;
}

// A stream has ended: its length gives the counts a file's split knows
// from the start (the pieces planned, as CheckSplitRequest and Prepare work
// them out, and the padding).
void Splitter::CompleteStreamSet() {
  job_.total_size = processed_;
  int32_t count = 0;
  uint64_t piece_size = 0;
  WorkOutPieces(SplitMode::kBySize, static_cast<int64_t>(job_.piece_size), 1, job_.total_size,
                &piece_size, &count);
  if (job_.self_joining && job_.fit_medium) {
    count = PieceCount(job_.total_size, job_.piece_size, first_piece_data_);
  }
  job_.piece_count = count;
  trailer_.piece_count = count;
  trailer_.total_size = job_.total_size;
  padding_ = PaddingCount(job_.total_size);
}

// The padding count a file's split writes as the first data byte of its
// planned last piece (when the set reaches that piece): put in place once
// a stream's pieces are closed, the piece's data moved up by one byte.
bool Splitter::PutPaddingCount() {
  const int at_piece = job_.piece_count - 1;
  if (at_piece < 0 || at_piece > index_) return true;
  uint64_t at = 0;
  if (at_piece == 0) at = job_.self_joining ? trailer_.data_offset : trailer_.Length();
  return InsertByte(written_[static_cast<size_t>(at_piece)], at, padding_);
}

// Sets the CRC-32 and its flag in the trailer already written, in one
// write: at the start of the first piece, or at the end of the executable.
bool Splitter::PutChecksumInTrailer() {
  trailer_.crc32 = crc_;
  trailer_.checksum = 1;
  if (job_.self_joining && !trailer_appended_) return true;  // not written yet
  bool flush = ctx_.delete_when_done && ctx_.delete_when_done();
  if (!job_.self_joining) return trailer_.WriteChecksumInto(written_.front(), 0, flush);
  uint64_t size = platform::FileSize(exe_path_);
  return size >= trailer_.Length() &&
         trailer_.WriteChecksumInto(exe_path_, size - trailer_.Length(), flush);
}

SplitOutcome Splitter::Finish() {
  source_.Close();
  if (job_.from_stream) {
    if (!PutPaddingCount()) {
      Error(texts::kWriteFailed);
      return SplitOutcome::kFailed;
    }
    // The counts, the checksum and its flag: the whole record, once (a
    // self-joining set's record not yet appended is appended below).
    trailer_.crc32 = crc_;
    trailer_.checksum = job_.skip_checksum ? 0 : 1;
    bool written = true;
    if (!job_.self_joining) {
      written = trailer_.WriteRecordInto(written_.front(), 0, false);
    } else if (trailer_appended_) {
      const uint64_t size = platform::FileSize(exe_path_);
      written = size >= trailer_.Length() &&
                trailer_.WriteRecordInto(exe_path_, size - trailer_.Length(), false);
    }
    if (!written) {
      Error(texts::kWriteFailed);
      return SplitOutcome::kFailed;
    }
  } else if (checksum_as_we_go_ && !PutChecksumInTrailer()) {
    Error(texts::kWriteFailed);
    return SplitOutcome::kFailed;
  }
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
  // A stream has no source to delete.
  if (!job_.from_stream && ctx_.delete_when_done && ctx_.delete_when_done()) {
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

SplitOutcome RunSplit(const SplitJob& job, const RunContext& ctx, JoinerProgramWriter* joiner,
                      PieceWriteObserver* observer, int* pieces,
                      SourceReadObserver* source_observer) {
  Splitter splitter(job, ctx, joiner, observer, source_observer);
  SplitOutcome outcome = splitter.Run();
  if (pieces != nullptr) *pieces = outcome == SplitOutcome::kCompleted ? splitter.PiecesWritten() : 0;
  return outcome;
}

}  // namespace kelvaros
