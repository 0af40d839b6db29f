// The join engine: pieces opened in order as the reader needs them, blocks
// through the ordered pipeline, the output written up to the total size.
#include "core/join/join_engine.h"

#include <algorithm>
#include <new>
#include <vector>

#include "core/set/naming.h"
#include "core/run/pipeline.h"
#include "transforms/crc32.h"

namespace kelvaros {

bool ReadSetStart(const std::string& first_piece, platform::File& first, PieceTrailer* trailer,
                  SetLayout* layout) {
  *layout = SetLayout();
  layout->names = SetNames::FromFirstPiece(first_piece);
  if (trailer->ReadFrom(first)) return true;
  uint64_t size = platform::FileSize(first_piece);
  if (!trailer->ReadFromEnd(first_piece) || trailer->data_offset == 0 ||
      trailer->data_offset > size - trailer->Length() || !first.Seek(trailer->data_offset)) {
    return false;
  }
  // Only the name of the recorded base is used: the pieces are read from
  // the executable's folder, never from elsewhere.
  const std::string base = ContainedOutputName(platform::RecordedToNative(trailer->base_file_name));
  if (base.empty()) return false;
  layout->names = SetNames::SelfJoining(first_piece, base);
  layout->first_limit = size - trailer->Length() - trailer->data_offset;
  return true;
}

namespace {

class JoinEngine {
 public:
  JoinEngine(const PieceTrailer& trailer, const SetLayout& layout, SetReader& reader,
            platform::File& first, platform::File* output, const std::string& output_path,
            SetJoinPolicy& policy, const JoinPosition* resume)
      : trailer_(trailer),
        layout_(layout),
        reader_(reader),
        piece_(first),
        output_(output),
        output_path_(output_path),
        policy_(policy),
        resume_(resume),
        durable_every_(output != nullptr ? policy.durable_every() : 0) {}

  SetJoinResult Run();

 private:
  bool ReadBlock(SetBlock& block, const OrderedPipeline<SetBlock>::Drain& drain);
  bool WriteBlock(const SetBlock& block);
  // Opens piece `index` (asking for it when it is missing) and begins it.
  bool OpenPiece(int index);
  // Goes on where resume_ says.
  bool Resume();
  // Reads the padding count byte in front of the last counted piece.
  bool SkipPaddingCount();
  // At the end of a piece: the piece found cut short, if any.
  std::string ShortPiece();

  const PieceTrailer& trailer_;
  const SetLayout& layout_;
  SetReader& reader_;
  platform::File& piece_;   // piece 0 first; further pieces reopen it
  platform::File* output_;  // nullptr: decode only
  const std::string& output_path_;
  SetJoinPolicy& policy_;
  const JoinPosition* resume_;
  const uint64_t durable_every_;
  uint64_t last_durable_ = 0;  // the writing side's output bytes at its last look at Durable
  // The last block written whole: where the reading goes on behind it, and
  // its last bytes (at most kTailKept), for a Durable at the end.
  JoinPosition last_at_;
  std::vector<uint8_t> last_tail_;
  static constexpr size_t kTailKept = 65536;

  // The reading side's (the calling thread's) result; the writing side,
  // which may run on a thread of its own, keeps its own until the end.
  SetJoinResult result_;
  int index_ = 0;
  std::string piece_name_;
  uint64_t read_ = 0;         // source bytes read, ahead of those written
  bool ended_ = false;        // result_.end is set
  bool read_failed_ = false;  // told once the writing side is done
  uint64_t first_data_ = 0;   // bytes a self-joining set's executable held
  uint64_t piece_data_ = 0;   // bytes the measure held: every piece's but the last
  const bool volumes_ = layout_.names.other_tools();
  bool last_ended_ = false;   // another tool's last volume read to its end

  struct Writing {
    uint64_t written = 0;
    uint32_t crc = 0;
    bool ended = false;
    SetJoinEnd end = SetJoinEnd::kJoined;
    std::string failed_piece;
  } writing_;
};

bool JoinEngine::SkipPaddingCount() {
  if (reader_.SkipPaddingCount()) return true;
  result_.failed_piece = piece_name_;
  if (piece_.LastError() != 0) {
    policy_.PieceReadFailed(piece_name_);
    result_.end = SetJoinEnd::kFailed;
  } else {
    result_.end = SetJoinEnd::kDamaged;
  }
  ended_ = true;
  return false;
}

// Without compression every piece but the last holds as many bytes as the
// first, and the last holds the rest: a piece cut short would otherwise
// shift the set onto a piece after the last, which never existed. A
// self-joining set's first piece may hold less (the joiner program was
// taken off it): there the second piece is the measure, and the
// executable, whose trailer is at its end, is never the short one. The
// piece found short at the end of the current one, or empty.
std::string JoinEngine::ShortPiece() {
  if (trailer_.compressed) return std::string();
  const int last = trailer_.piece_count - 1;
  const uint64_t here = reader_.consumed();
  const int measure = layout_.names.self_joining() ? 1 : 0;  // the piece every other is held to
  if (index_ < measure && index_ < last) {
    first_data_ = here;
    return std::string();
  }
  if (index_ == measure && index_ < last) {
    if (here < first_data_) return piece_name_;  // less than the executable's data
    piece_data_ = here;
    return std::string();
  }
  const std::string measure_name = measure == 0 ? layout_.names.first_piece() : layout_.names.Piece(1);
  if (index_ < last) {
    if (here < piece_data_) return piece_name_;
    return here > piece_data_ ? measure_name : std::string();
  }
  if (reader_.AllRead(read_)) return std::string();
  // The data end early in the last piece: the measure is the short one
  // when it holds less than the share of a piece.
  const uint64_t count = static_cast<uint64_t>(trailer_.piece_count);
  if (index_ > measure && piece_data_ < trailer_.total_size / count) return measure_name;
  return piece_name_;
}

bool JoinEngine::ReadBlock(SetBlock& block, const OrderedPipeline<SetBlock>::Drain& drain) {
  const uint64_t total = trailer_.total_size;
  for (;;) {
    if (ended_ || reader_.AllRead(read_)) return false;
    if (policy_.stops_within_pieces() && policy_.StopAsked()) return false;
    switch (reader_.Read(read_, &block)) {
      case SetReader::Block::kData:
        read_ += std::min<uint64_t>(block.n, total - read_);
        block.piece = index_;
        block.piece_consumed = reader_.consumed();
        block.first_data = first_data_;
        block.piece_data = piece_data_;
        return true;
      case SetReader::Block::kReadError:
        read_failed_ = true;
        result_.end = SetJoinEnd::kFailed;
        result_.failed_piece = piece_name_;
        ended_ = true;
        return false;
      case SetReader::Block::kDamaged:
        result_.end = SetJoinEnd::kDamaged;
        result_.failed_piece = piece_name_;
        ended_ = true;
        return false;
      case SetReader::Block::kPieceEnd: {
        if (volumes_ && index_ == trailer_.piece_count - 1) {
          last_ended_ = true;
          return false;
        }
        std::string cut = volumes_ ? std::string() : ShortPiece();
        if (!cut.empty()) {
          result_.end = SetJoinEnd::kDamaged;
          result_.failed_piece = cut;
          result_.short_piece = true;
          ended_ = true;
          return false;
        }
        break;
      }
    }
    piece_.Close();
    // Everything read so far is written before the next piece is looked
    // for: a prompt for it shows the progress made, and waits with nothing
    // held back.
    if (!drain()) return false;
    if (policy_.StopAsked()) return false;
    if (!OpenPiece(index_ + 1)) return false;
  }
}

bool JoinEngine::OpenPiece(int index) {
  index_ = index;
  std::string name = layout_.names.Piece(index_);
  result_.failed_piece = name;
  if (!policy_.AwaitPiece(name)) {
    result_.end = SetJoinEnd::kAbandoned;
    ended_ = true;
    return false;
  }
  if (platform::SameFile(name, output_path_)) {
    policy_.OutputIsPiece();
    result_.end = SetJoinEnd::kFailed;
    ended_ = true;
    return false;
  }
  // A present piece that cannot be read must not end as a success.
  if (!piece_.Open(name, platform::File::Mode::kRead)) {
    policy_.PieceNotOpened(name);
    result_.end = SetJoinEnd::kFailed;
    ended_ = true;
    return false;
  }
  piece_name_ = name;
  result_.pieces_read.push_back(name);
  reader_.BeginPiece(&piece_, SetReader::kToEnd);
  return volumes_ || index_ != trailer_.piece_count - 1 || SkipPaddingCount();
}

bool JoinEngine::Resume() {
  const JoinPosition& at = *resume_;
  read_ = at.written;
  writing_.written = at.written;
  writing_.crc = at.crc;
  last_durable_ = at.written;
  first_data_ = at.first_data;
  piece_data_ = at.piece_data;
  if (at.piece > 0) {
    piece_.Close();
    // The pieces before it were read by the join that stopped: they are
    // as much this join's as the rest (the delete option removes them).
    for (int i = 1; i < at.piece; ++i) result_.pieces_read.push_back(layout_.names.Piece(i));
    if (!OpenPiece(at.piece)) return false;
  }
  if (!piece_.Seek(piece_.Position() + at.piece_consumed)) {
    policy_.PieceReadFailed(piece_name_);
    result_.end = SetJoinEnd::kFailed;
    result_.failed_piece = piece_name_;
    ended_ = true;
    return false;
  }
  reader_.ResumeAt(at.piece_consumed, at.next_chunk);
  return true;
}

bool JoinEngine::WriteBlock(const SetBlock& block) {
  if (block.damaged) {
    writing_.end = SetJoinEnd::kDamaged;
    writing_.failed_piece = layout_.names.Piece(block.piece);
    writing_.ended = true;
    return false;
  }
  size_t take =
      static_cast<size_t>(std::min<uint64_t>(block.n, trailer_.total_size - writing_.written));
  if (output_ != nullptr && !output_->Write(block.decoded(), take)) {
    policy_.WriteFailed();
    writing_.end = SetJoinEnd::kFailed;
    writing_.ended = true;
    return false;
  }
  writing_.crc = Crc32Combine(writing_.crc, block.crc, take);
  writing_.written += take;
  policy_.Written(block, writing_.written, block.piece_consumed);
  if (durable_every_ == 0) return true;
  last_at_.written = writing_.written;
  last_at_.crc = writing_.crc;
  last_at_.piece = block.piece;
  last_at_.piece_consumed = block.piece_consumed;
  last_at_.next_chunk = block.chunk + 1;
  last_at_.first_data = block.first_data;
  last_at_.piece_data = block.piece_data;
  const size_t kept = std::min(take, kTailKept);
  last_tail_.assign(block.decoded() + take - kept, block.decoded() + take);
  if (writing_.written - last_durable_ >= durable_every_ &&
      writing_.written < trailer_.total_size) {
    if (!policy_.Durable(last_at_, last_tail_.data(), last_tail_.size(), false)) {
      writing_.end = SetJoinEnd::kFailed;
      writing_.ended = true;
      return false;
    }
    last_durable_ = writing_.written;
  }
  return true;
}

SetJoinResult JoinEngine::Run() {
  piece_name_ = layout_.names.first_piece();
  result_.pieces_read.push_back(piece_name_);
  reader_.BeginPiece(&piece_, layout_.first_limit);
  // The padding count byte is skipped, not trusted: padding is dropped by
  // never writing past the total size, which also holds for compressed sets
  // with more or fewer pieces than their piece count.
  if (!volumes_ && trailer_.piece_count == 1 && !SkipPaddingCount()) return result_;
  if (resume_ != nullptr && !Resume()) return result_;
  if (reader_.AllRead(read_)) return result_;
  if (policy_.StopAsked()) {
    result_.end = SetJoinEnd::kStopped;
    return result_;
  }
  try {
    // Reading, decoding and writing overlap; a plain set's only work on the
    // way is its checksum, which the reading thread takes itself: handing
    // it to workers costs more than it does (bench/NOTES.md, "core").
    OrderedPipeline<SetBlock> pipeline(policy_.threads(), reader_.DecodesHeavily(),
                                       [this](SetBlock& block) { reader_.MakeBlock(&block); });
    pipeline.Run(
        [this](SetBlock& block, const OrderedPipeline<SetBlock>::Drain& drain) {
          return ReadBlock(block, drain);
        },
        [this](SetBlock& block) { reader_.Decode(&block); },
        [this](SetBlock& block) { return WriteBlock(block); });
  } catch (const std::bad_alloc&) {
    result_.end = SetJoinEnd::kNoMemory;
    return result_;
  }
  piece_.Close();
  // A read failure is told once nothing is written any more, unless the
  // blocks read before it already failed to be written (one failure told).
  if (read_failed_ && !writing_.ended) policy_.PieceReadFailed(result_.failed_piece);
  result_.written = writing_.written;
  result_.crc = writing_.crc;
  // What the writing side met concerns earlier bytes than what the reading
  // side met after it.
  if (writing_.ended) {
    result_.end = writing_.end;
    result_.failed_piece = writing_.failed_piece;
  } else if (!ended_ && (volumes_ ? !last_ended_ : result_.written != trailer_.total_size)) {
    result_.end = SetJoinEnd::kStopped;
  }
  // A join that ends before its end keeps what it wrote whole, for a
  // later join to go on from (a damaged one's output is not gone on from).
  const bool unfinished = result_.end == SetJoinEnd::kStopped ||
                          result_.end == SetJoinEnd::kAbandoned ||
                          result_.end == SetJoinEnd::kFailed;
  if (durable_every_ != 0 && unfinished && !last_tail_.empty() &&
      last_at_.written < trailer_.total_size) {
    policy_.Durable(last_at_, last_tail_.data(), last_tail_.size(), true);
  }
  return result_;
}

}  // namespace

SetJoinResult JoinSet(const PieceTrailer& trailer, const SetLayout& layout, SetReader& reader,
                      platform::File& first, platform::File* output, const std::string& output_path,
                      SetJoinPolicy& policy, const JoinPosition* resume) {
  JoinEngine engine(trailer, layout, reader, first, output, output_path, policy, resume);
  return engine.Run();
}

}  // namespace kelvaros
