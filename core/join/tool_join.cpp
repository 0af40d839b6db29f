// The tool's join: reads the trailer of the first piece (or from the end of a
// self-joining executable), then the pieces in order, expanding and
// deciphering block by block, writes the source file back under an
// incomplete name while computing its checksum, compares it with the
// recorded one and only then puts the file in place.
#include "core/join/tool_join.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "core/set/naming.h"
#include "core/set/sealed_set.h"
#include "core/run/options.h"
#include "core/run/pipeline.h"
#include "core/run/progress.h"
#include "core/join/join_engine.h"
#include "core/join/open_set.h"
#include "core/join/set_reader.h"
#include "core/join/volume_check.h"
#include "core/run/staged_output.h"
#include "core/run/texts.h"
#include "core/set/trailer.h"
#include "platform/platform.h"
#include "transforms/bytes.h"
#include "transforms/crc32.h"

namespace kelvaros {
namespace {

// Pieces looked at when making sure the output does not replace one of
// them; a set has far fewer in practice.
constexpr int kPiecesCheckedAgainstOutput = 100000;

class ToolJoin {
 public:
  ToolJoin(const JoinRequest& request, const RunContext& ctx)
      : request_(request), ctx_(ctx), ui_(ctx.ui), progress_(ctx.ui) {}

  JoinEnd Run(std::string* kept);

 private:
  void Show(const std::string& text, const char* caption, MessageIcon icon) {
    ui_.ShowMessage(text, caption, icon, MessageButtons::kOk);
  }
  void Error(const std::string& text) { Show(text, texts::kCaptionError, MessageIcon::kError); }
  // A sealed set's chunk that does not open: the piece that holds it.
  void ShowSealBroken(const std::string& piece) {
    Show(WithPaths(texts::kSealedPieceDamaged, piece), texts::kCaptionFailed, MessageIcon::kError);
  }
  void ShowFailure() {
    Show(trailer_.encrypted ? texts::kJoinFailedEncrypted : texts::kJoinFailed,
         texts::kCaptionFailed, MessageIcon::kError);
    if (request_.to_standard_output && written_ > 0) {
      Show(texts::kStandardOutputUnverified, texts::kCaptionFailed, MessageIcon::kError);
    }
  }
  bool OutputIsAPiece();
  uint64_t ProgressTotal() const {
    return layout_.names.other_tools() ? set_.volumes.present_bytes : trailer_.total_size;
  }
  // Another tool's volumes against the checksum file beside them: each
  // wrong one told, or the joined file's mismatch; true when all match (or
  // there is no checksum file).
  bool VolumesIntact();
  JoinEnd Check();
  // Takes up a staged output an earlier join of the set left, when its
  // record matches; the reason a record found was not trusted otherwise.
  bool TakeUpStopped();
  ResumeMismatch CheckStopped(const std::string& staged, ResumeRecord* record);
  ResumeMismatch CheckFirstBlock(uint64_t written);
  // The writing side's durable flush: the output, then its record.
  bool MakeDurable(const JoinPosition& at, const uint8_t* tail, size_t tail_n, bool last);
  std::string Notes() const;
  JoinEnd Transfer();
  JoinEnd Finish(bool damaged);
  std::string LeftoversRemoved();
  JoinEnd ReadFailed(const std::string& piece) {
    Error(WithPaths(texts::kPieceReadFailed, piece));
    return JoinEnd::kFailed;
  }

  const JoinRequest& request_;
  const RunContext& ctx_;
  RunUi& ui_;
  ProgressReporter progress_;

  ProgramOptions options_;
  // The set: its first piece open at its data, and (a self-joining
  // executable) the end of its data where its trailer begins and its
  // further pieces named from the trailer's base file name.
  OpenedSet set_;
  PieceTrailer& trailer_ = set_.trailer;
  platform::File& piece_ = set_.first;
  const SetLayout& layout_ = set_.layout;
  StagedOutput output_;
  std::string output_path_;  // empty for standard output
  platform::File standard_output_;  // the output, when it is standard output
  // The pieces read, in order: the only ones the delete option removes.
  std::vector<std::string> read_pieces_;
  uint32_t crc_ = 0;
  std::string damaged_piece_;  // the piece a damaged end concerns
  bool verified_ = false;
  uint64_t written_ = 0;
  // Resuming: where the stopped join's output is durable, what its record
  // says and the record file written at each durable flush.
  bool resumed_ = false;
  JoinPosition resume_at_;
  ResumeRecord record_;
  std::unique_ptr<ResumeRecordFile> record_file_;
  PiecesDigest pieces_digest_;
  std::chrono::steady_clock::time_point last_flush_;
  std::string note_;  // said at the start and after the success message
  std::unique_ptr<VolumeDigests> volume_digests_;  // another tool's volumes
};

bool ToolJoin::VolumesIntact() {
  const VolumesVerdict verdict = volume_digests_->Finish();
  if (!verdict.listed) return true;
  ui_.SetStatus(texts::kVerifying);
  const std::string list = FileNamePart(verdict.list_path);
  for (const CheckedVolume& volume : verdict.volumes) {
    if (!volume.intact) {
      Show(WithPaths(texts::kVolumeDamaged, volume.path, list), texts::kCaptionFailed,
           MessageIcon::kError);
    }
  }
  if (verdict.whole_listed && !verdict.whole_intact) {
    Show(WithPaths(texts::kJoinedFileMismatch, list), texts::kCaptionFailed, MessageIcon::kError);
  }
  if (!verdict.AllIntact()) {
    if (request_.to_standard_output && written_ > 0) {
      Show(texts::kStandardOutputUnverified, texts::kCaptionFailed, MessageIcon::kError);
    }
    return false;
  }
  Show(WithPaths(texts::kVolumesMatchList, list), texts::kCaptionSuccess, MessageIcon::kInformation);
  return true;
}

bool ToolJoin::OutputIsAPiece() {
  if (platform::FileSize(output_path_) == 0 && !platform::SameFile(output_path_, output_path_)) {
    return false;  // no such file yet: nothing to replace
  }
  int count = std::min(trailer_.piece_count, kPiecesCheckedAgainstOutput);
  for (int i = 0; i < count; ++i) {
    if (platform::SameFile(output_path_, layout_.names.Piece(i))) return true;
  }
  return false;
}

JoinEnd ToolJoin::Check() {
  if (request_.first_piece.empty() || request_.destination_folder.empty()) {
    Error(texts::kFieldsMissing);
    return JoinEnd::kRefused;
  }
  if (request_.first_piece.size() > kMaxPath || request_.destination_folder.size() > kMaxPath) {
    Error(texts::kPathTooLong);
    return JoinEnd::kRefused;
  }
  const char* message = nullptr;
  if (!CheckOptions(request_.options, &options_, &message)) {
    Error(message);
    return JoinEnd::kRefused;
  }
  if (!WaitForPiece(request_.first_piece, ui_)) {
    Show(texts::kAbandoned, texts::kCaptionWarning, MessageIcon::kWarning);
    return JoinEnd::kAbandoned;
  }
  switch (OpenSetOrVolumes(request_.first_piece, &set_)) {
    case OpenSetEnd::kOpen:
      break;
    case OpenSetEnd::kNotOpened:
      Error(texts::kSourceNotFound);
      return JoinEnd::kFailed;
    case OpenSetEnd::kUnreadable:
      return ReadFailed(request_.first_piece);
    case OpenSetEnd::kNoSet:
      Error(texts::kBadInputFile);
      return JoinEnd::kRefused;
  }
  // The recorded name may hold a full path (a self-joining set's extraction
  // path) or worse; only its last component is joined to the folder, under
  // the name the system gives it.
  std::string name = layout_.names.other_tools()
                         ? set_.volumes.output_name
                         : ContainedOutputName(platform::RecordedToNative(trailer_.output_file_name));
  if (name.empty()) {
    Error(texts::kBadInputFile);
    return JoinEnd::kRefused;
  }
  if (!request_.to_standard_output) output_path_ = JoinPath(request_.destination_folder, name);
  if (output_path_.size() > kMaxPath) {
    Error(texts::kPathTooLong);
    return JoinEnd::kRefused;
  }
  if (OutputIsAPiece()) {
    Error(texts::kOutputIsPiece);
    return JoinEnd::kFailed;
  }
  switch (StartReading(&set_, [this] { return ui_.AskPassword(); }, options_.buffer_size)) {
    case ReadingEnd::kReading:
      break;
    case ReadingEnd::kCancelled:
      return JoinEnd::kCancelled;
    case ReadingEnd::kNoMemory:
      Error(texts::kOutOfMemory);
      return JoinEnd::kFailed;
    case ReadingEnd::kWrongPassword:
      // Told before anything is made.
      Error(texts::kBadPassword);
      return JoinEnd::kFailed;
    case ReadingEnd::kSealNewer:
      Error(texts::kSealNewer);
      return JoinEnd::kRefused;
    case ReadingEnd::kSealDamaged:
      // As a damaged chunk: recovery files beside the set may repair it.
      ShowSealBroken(request_.first_piece);
      return JoinEnd::kChecksumFailed;
    case ReadingEnd::kUnreadable:
      return ReadFailed(request_.first_piece);
  }
  if (request_.to_standard_output) {
    if (standard_output_.OpenStandard(platform::File::Standard::kOutput)) return JoinEnd::kJoined;
    Error(texts::kOutputNotCreated);
    return JoinEnd::kFailed;
  }
  record_.set = SetDigest(trailer_, set_.reader->SealHeaderBytes(), request_.first_piece);
  record_.cipher = CipherKindOf(trailer_);
  record_.compressed = trailer_.compressed != 0 ? 1 : 0;
  if (!request_.restart && !layout_.names.other_tools() && TakeUpStopped()) {
    return JoinEnd::kJoined;
  }
  // Only now, with everything known, is a file made: beside the output,
  // never over it.
  uint32_t error = 0;
  if (!output_.Create(output_path_, &error)) {
    Error(texts::kOutputNotCreated);
    return JoinEnd::kFailed;
  }
  return JoinEnd::kJoined;
}

const char* MismatchText(ResumeMismatch why) {
  switch (why) {
    case ResumeMismatch::kNone:
    case ResumeMismatch::kDamaged: return texts::kResumeRecordDamaged;
    case ResumeMismatch::kOtherSet: return texts::kResumeOtherSet;
    case ResumeMismatch::kPieceChanged: return texts::kResumePieceChanged;
    case ResumeMismatch::kOtherPassword: return texts::kResumeOtherPassword;
    case ResumeMismatch::kOutputChanged: return texts::kResumeOutputChanged;
  }
  return texts::kResumeRecordDamaged;
}

bool ToolJoin::TakeUpStopped() {
  ResumeMismatch first_reason = ResumeMismatch::kNone;
  for (int i = 1; i <= kStagedNamesTried; ++i) {
    const std::string staged = StagedName(output_path_, i);
    if (staged.compare(0, output_path_.size(), output_path_) != 0) break;  // a shared stand-in
    if (platform::FileSize(staged + kResumeSuffix) == 0) continue;
    // Taken under its lock before it is checked: a join of the set still
    // writing it is left alone.
    if (!output_.Resume(staged, output_path_)) continue;
    ResumeRecord record;
    ResumeMismatch why = CheckStopped(staged, &record);
    if (why == ResumeMismatch::kNone && output_.file().Seek(record.position.written)) {
      resumed_ = true;
      resume_at_ = record.position;
      const std::string piece = layout_.names.Piece(record.position.piece);
      note_ = WithPaths(texts::kJoinResumed, std::to_string(record.position.written),
                        FileNamePart(piece));
      ui_.SetStatus(note_);
      return true;
    }
    output_.Abandon(true);
    if (first_reason == ResumeMismatch::kNone) first_reason = why;
  }
  if (first_reason != ResumeMismatch::kNone) {
    // The reason is a text of ours (UTF-8), not a path of the system's.
    note_ = texts::kJoinRestarted;
    const size_t at = note_.find("%s");
    if (at != std::string::npos) note_.replace(at, 2, MismatchText(first_reason));
    ui_.SetStatus(note_);
  }
  return false;
}

ResumeMismatch ToolJoin::CheckStopped(const std::string& staged, ResumeRecord* record) {
  ResumeMismatch read = ReadResumeRecord(staged + kResumeSuffix, record);
  if (read != ResumeMismatch::kNone) return read;
  const JoinPosition& at = record->position;
  if (record->set != record_.set || record->cipher != record_.cipher ||
      record->compressed != record_.compressed || at.written >= trailer_.total_size) {
    return ResumeMismatch::kOtherSet;
  }
  uint64_t size = 0;
  if (!output_.file().Size(&size) || size < at.written || size > trailer_.total_size) {
    return ResumeMismatch::kOutputChanged;
  }
  // A compressed set may hold more pieces than its count says: the
  // pieces are looked up until one is missing.
  PiecesDigest pieces;
  for (int i = 0; i <= at.piece; ++i) {
    if (!pieces.Add(layout_.names.Piece(i))) return ResumeMismatch::kPieceChanged;
  }
  if (pieces.Value() != record->pieces) return ResumeMismatch::kPieceChanged;
  // The output's last block before the durable end, read back.
  std::vector<uint8_t> tail;
  try {
    tail.resize(record->tail_length);
  } catch (const std::bad_alloc&) {
    return ResumeMismatch::kDamaged;
  }
  platform::File& file = output_.file();
  if (!file.Seek(at.written - record->tail_length) ||
      file.Read(tail.data(), tail.size()) != tail.size() ||
      TailDigest(tail.data(), tail.size()) != record->tail) {
    return ResumeMismatch::kOutputChanged;
  }
  return CheckFirstBlock(at.written);
}

// The set's first block decoded again under this run's password and
// compared with the output's first bytes: another password (or a changed
// first piece) decodes to other bytes. A sealed set's password was checked
// against its seal already, which the set's digest holds.
ResumeMismatch ToolJoin::CheckFirstBlock(uint64_t written) {
  if (IsSealed(trailer_)) return ResumeMismatch::kNone;
  SetReader& reader = *set_.reader;
  const uint64_t start = piece_.Position();
  bool same = false;
  try {
    SetBlock block;
    reader.MakeBlock(&block);
    reader.BeginPiece(&piece_, layout_.first_limit);
    if ((trailer_.piece_count != 1 || reader.SkipPaddingCount()) &&
        reader.Read(0, &block) == SetReader::Block::kData) {
      reader.Decode(&block);
      const size_t n = static_cast<size_t>(
          std::min<uint64_t>({static_cast<uint64_t>(block.n), written, trailer_.total_size}));
      std::vector<uint8_t> have(n);
      platform::File& file = output_.file();
      same = !block.damaged && file.Seek(0) && file.Read(have.data(), n) == n &&
             std::equal(have.begin(), have.end(), block.decoded());
    }
  } catch (const std::bad_alloc&) {
    same = false;
  }
  // The join itself begins the piece anew from its data.
  if (!piece_.Seek(start)) return ResumeMismatch::kPieceChanged;
  if (same) return ResumeMismatch::kNone;
  return trailer_.encrypted ? ResumeMismatch::kOtherPassword : ResumeMismatch::kPieceChanged;
}

bool ToolJoin::MakeDurable(const JoinPosition& at, const uint8_t* tail, size_t tail_n,
                           bool last) {
  const auto now = std::chrono::steady_clock::now();
  if (!last && now - last_flush_ < std::chrono::milliseconds(request_.durable_ms)) return true;
  last_flush_ = now;
  if (!output_.file().Flush()) return false;
  // The pieces read so far: each looked up once, when the join first
  // passes a durable flush in it.
  while (pieces_digest_.count() <= at.piece) {
    if (!pieces_digest_.Add(layout_.names.Piece(pieces_digest_.count()))) return false;
  }
  ResumeRecord record = record_;
  record.position = at;
  record.pieces = pieces_digest_.Value();
  record.tail = TailDigest(tail, tail_n);
  record.tail_length = static_cast<uint32_t>(tail_n);
  if (!record_file_) record_file_ = std::make_unique<ResumeRecordFile>(output_.record_path());
  return record_file_->Write(record);
}

std::string ToolJoin::Notes() const { return note_.empty() ? std::string() : "\n" + note_; }

// The tool's side of the set join: its texts and prompts, pacing by the
// transfer rate, the pause after Blowfish blocks, progress by bytes.
class ToolJoinPolicy : public SetJoinPolicy {
 public:
  using DurableFlush = std::function<bool(const JoinPosition&, const uint8_t*, size_t, bool)>;
  ToolJoinPolicy(const JoinRequest& request, const RunContext& ctx, const PieceTrailer& trailer,
                 const ProgramOptions& options, ProgressReporter& progress, uint64_t total,
                 VolumeDigests* digests, DurableFlush durable)
      : request_(request), ctx_(ctx), ui_(ctx.ui), trailer_(trailer), progress_(progress),
        total_(total), digests_(digests),
        pacer_(options.buffer_size, options.transfer_rate, [&ctx](uint32_t ms) { ctx.Pause(ms); }),
        durable_(std::move(durable)) {}

  bool AwaitPiece(const std::string& name) override {
    if (WaitForPiece(name, ui_)) return true;
    Show(texts::kAbandoned, texts::kCaptionWarning, MessageIcon::kWarning);
    return false;
  }
  void PieceNotOpened(const std::string& name) override {
    Error(WithPaths(texts::kPieceNotOpened, name));
  }
  void PieceReadFailed(const std::string& name) override {
    Error(WithPaths(texts::kPieceReadFailed, name));
  }
  void OutputIsPiece() override { Error(texts::kOutputIsPiece); }
  void WriteFailed() override { Error(texts::kWriteFailed); }
  void Written(const SetBlock& block, uint64_t written, uint64_t) override {
    pacer_.Add(block.n);
    if (digests_ != nullptr) digests_->Add(block, static_cast<size_t>(written - before_));
    before_ = written;
    progress_.Update(std::min(written, total_), total_);
    if (trailer_.encrypted && trailer_.cipher == static_cast<uint8_t>(CipherKind::kBlowfish) &&
        ctx_.blowfish_pauses) {
      ctx_.Pause(10);
    }
  }
  bool StopAsked() override { return !ctx_.running.load(); }
  bool stops_within_pieces() const override { return request_.stop_within_piece; }
  unsigned threads() const override { return ctx_.threads; }
  uint64_t durable_every() const override {
    if (request_.to_standard_output || !durable_) return 0;
    return request_.durable_every != 0 ? request_.durable_every
                                       : JoinDurableEvery(trailer_.total_size);
  }
  bool Durable(const JoinPosition& at, const uint8_t* tail, size_t tail_n, bool last) override {
    if (durable_(at, tail, tail_n, last)) return true;
    if (!last) Error(texts::kWriteFailed);
    return false;
  }

 private:
  void Show(const std::string& text, const char* caption, MessageIcon icon) {
    ui_.ShowMessage(text, caption, icon, MessageButtons::kOk);
  }
  void Error(const std::string& text) { Show(text, texts::kCaptionError, MessageIcon::kError); }

  const JoinRequest& request_;
  const RunContext& ctx_;
  RunUi& ui_;
  const PieceTrailer& trailer_;
  ProgressReporter& progress_;
  const uint64_t total_;  // for the progress: another tool's volumes' bytes present
  VolumeDigests* digests_;
  uint64_t before_ = 0;
  Pacer pacer_;
  DurableFlush durable_;
};

JoinEnd ToolJoin::Transfer() {
  if (layout_.names.other_tools()) volume_digests_ = std::make_unique<VolumeDigests>(set_.volumes);
  progress_.Begin(ProgressTotal());
  // The first durable flush comes a while after the join begins, not after
  // the password was asked for.
  last_flush_ = std::chrono::steady_clock::now();
  // Another tool's volumes are checked against their checksum file as they
  // are read whole, once: such a join is not gone on from.
  ToolJoinPolicy::DurableFlush durable;
  if (!layout_.names.other_tools()) {
    durable = [this](const JoinPosition& at, const uint8_t* tail, size_t tail_n, bool last) {
      return MakeDurable(at, tail, tail_n, last);
    };
  }
  ToolJoinPolicy policy(request_, ctx_, trailer_, options_, progress_, ProgressTotal(),
                        volume_digests_.get(), durable);
  SetJoinResult result =
      JoinSet(trailer_, layout_, *set_.reader, piece_,
              request_.to_standard_output ? &standard_output_ : &output_.file(), output_path_,
              policy, resumed_ ? &resume_at_ : nullptr);
  read_pieces_ = result.pieces_read;
  crc_ = result.crc;
  written_ = result.written;
  switch (result.end) {
    case SetJoinEnd::kJoined:
    case SetJoinEnd::kStopped:
      return Finish(false);
    case SetJoinEnd::kDamaged:
      damaged_piece_ = result.failed_piece;
      return Finish(true);
    case SetJoinEnd::kAbandoned:
      return JoinEnd::kAbandoned;
    case SetJoinEnd::kNoMemory:
      Error(texts::kOutOfMemory);
      return JoinEnd::kFailed;
    case SetJoinEnd::kFailed:
      break;
  }
  return JoinEnd::kFailed;
}

JoinEnd ToolJoin::Finish(bool damaged) {
  piece_.Close();
  set_.reader.reset();
  if (damaged) {
    if (IsSealed(trailer_)) {
      ShowSealBroken(damaged_piece_);
      if (request_.to_standard_output && written_ > 0) {
        Show(texts::kStandardOutputUnverified, texts::kCaptionFailed, MessageIcon::kError);
      }
    } else {
      ShowFailure();
    }
    return JoinEnd::kChecksumFailed;
  }
  if (!ctx_.running.load()) return JoinEnd::kStopped;
  progress_.Update(ProgressTotal(), ProgressTotal());
  if (volume_digests_ && !VolumesIntact()) return JoinEnd::kChecksumFailed;
  if (trailer_.checksum) {
    // The checksum was taken as the bytes were written; only the comparison
    // is left.
    ui_.SetStatus(texts::kVerifying);
    if (crc_ != trailer_.crc32) {
      ShowFailure();
      return JoinEnd::kChecksumFailed;
    }
  }
  // An encrypted set without a checksum joins garbage under a wrong
  // password and nothing can tell: its pieces are the only good copy.
  bool deleting = ctx_.delete_when_done && ctx_.delete_when_done();
  bool unverifiable = deleting && trailer_.encrypted && !trailer_.checksum;
  // Another tool's volumes that nothing checks whole likewise.
  const bool volumes_unverified =
      deleting && layout_.names.other_tools() && !set_.volumes.ChecksEverything();
  if (unverifiable || volumes_unverified) deleting = false;
  if (request_.to_standard_output) {
    // What the reader of the stream has is all there is: the pieces stay.
    if (!standard_output_.Close()) {
      Error(texts::kWriteFailed);
      return JoinEnd::kFailed;
    }
    Show(texts::kJoined, texts::kCaptionSuccess, MessageIcon::kInformation);
    return JoinEnd::kJoined;
  }
  uint32_t error = 0;
  verified_ = true;  // complete: kept even when it cannot be put in place
  if (record_file_) record_file_->Close();
  if (!output_.Commit(request_.replace_existing, deleting, &error)) {
    if (error == platform::kErrorFileExists) {
      Error(WithPaths(texts::kOutputExists, output_path_, output_.path()));
    } else {
      Error(texts::kWriteFailed);
    }
    return JoinEnd::kFailed;
  }
  if (unverifiable) Show(texts::kPiecesKeptUnverified, texts::kCaptionWarning, MessageIcon::kWarning);
  if (volumes_unverified) {
    Show(texts::kVolumesKeptUnverified, texts::kCaptionWarning, MessageIcon::kWarning);
  }
  if (deleting) {
    for (const std::string& piece : read_pieces_) platform::RemoveFile(piece);
  }
  Show(texts::kJoined + Notes() + LeftoversRemoved(), texts::kCaptionSuccess,
       MessageIcon::kInformation);
  return JoinEnd::kJoined;
}

// What earlier failed joins of the set kept, removed now that it is
// joined: one line for each after the success message.
std::string ToolJoin::LeftoversRemoved() {
  std::string lines;
  for (const std::string& path : output_.RemoveLeftovers()) {
    lines += "\n" + WithPaths(texts::kLeftoverRemoved, path);
  }
  return lines;
}

JoinEnd ToolJoin::Run(std::string* kept) {
  JoinEnd outcome = Check();
  if (outcome == JoinEnd::kJoined) outcome = Transfer();
  piece_.Close();
  // What a stopped or given-up join, or one that failed its checksum, has
  // written stays under its incomplete name; other failures leave nothing
  // but what a record says is durable, which a later join goes on from.
  if (record_file_) record_file_->Close();
  bool keep = (written_ > 0 && (outcome == JoinEnd::kStopped ||
                                outcome == JoinEnd::kAbandoned ||
                                outcome == JoinEnd::kChecksumFailed)) ||
              (outcome != JoinEnd::kJoined && outcome != JoinEnd::kChecksumFailed &&
               (resumed_ || record_file_ != nullptr));
  // An output whose checksum failed is not gone on from: the bytes before
  // the record's point may be what failed.
  if (outcome == JoinEnd::kChecksumFailed && !request_.to_standard_output) {
    platform::RemoveFile(output_.record_path());
  }
  if (kept != nullptr) *kept = keep && !verified_ ? output_.path() : std::string();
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

JoinEnd RunJoin(const JoinRequest& request, const RunContext& ctx, std::string* kept) {
  ToolJoin join(request, ctx);
  return join.Run(kept);
}

}  // namespace kelvaros
