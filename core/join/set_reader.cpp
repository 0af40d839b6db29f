// Reading a set's data stream: the record framing of compressed sets, the
// two ciphers, and the bounds that keep damaged pieces out of the buffers.
#include "core/join/set_reader.h"

#include <algorithm>

#include "core/run/options.h"
#include "core/set/records.h"
#include "transforms/crc32.h"
#include "transforms/lzo_glue.h"
#include "transforms/simple_cipher.h"

namespace kelvaros {

SetReader::SetReader(const PieceTrailer& trailer, const std::string& password, size_t block_size)
    : trailer_(trailer), password_(password), block_size_(block_size) {
  if (trailer_.encrypted && trailer_.cipher == static_cast<uint8_t>(CipherKind::kBlowfish)) {
    blowfish_ = SetBlowfish(password_);
  }
}

void SetReader::BeginPiece(platform::File* piece, uint64_t limit) {
  piece_ = piece;
  limit_ = limit;
  consumed_ = 0;
}

size_t SetReader::ReadPiece(uint8_t* to, size_t n) {
  if (limit_ != kToEnd) n = static_cast<size_t>(std::min<uint64_t>(n, limit_ - consumed_));
  if (n == 0) return 0;
  size_t got = piece_->Read(to, n);
  consumed_ += got;
  return got;
}

bool SetReader::SkipPaddingCount() {
  uint8_t count = 0;
  if (ReadPiece(&count, 1) != 1) return false;
  // The byte stands in front of the data; it does not count as read data.
  consumed_ = 0;
  if (limit_ != kToEnd) --limit_;
  return true;
}

bool SetReader::DecodesHeavily() const { return trailer_.compressed || blowfish_ != nullptr; }

void SetReader::MakeBlock(SetBlock* block) const {
  // 8 spare bytes: a Blowfish block cut by the end of the data is
  // deciphered whole.
  size_t size = std::max(block_size_, kLzoMaxRecord) + 8;
  block->stored.assign(size, 0);
  if (trailer_.compressed) block->data.assign(size, 0);
}

SetReader::Block SetReader::Read(uint64_t written, SetBlock* block) {
  block->offset = written;
  block->tail = 0;
  block->damaged = false;
  if (!trailer_.compressed) {
    size_t n = ReadPiece(block->stored.data(), block_size_);
    if (piece_->LastError() != 0) return Block::kReadError;
    if (n == 0) return Block::kPieceEnd;
    block->stored_n = block->n = n;
    return Block::kData;
  }
  uint8_t header[kRecordHeaderSize];
  size_t got = ReadPiece(header, sizeof header);
  if (piece_->LastError() != 0) return Block::kReadError;
  if (got == 0) return Block::kPieceEnd;
  uint32_t c = 0;
  uint32_t u = 0;
  if (!ReadRecordHeader(header, got, &c, &u)) return Block::kDamaged;
  if (ReadPiece(block->stored.data(), c) != c) {
    return piece_->LastError() != 0 ? Block::kReadError : Block::kDamaged;
  }
  block->stored_n = c;
  block->n = u;
  // The tail of the last cipher block stands unframed behind the last
  // record: read it now, in order, for Decode.
  if (blowfish_ && trailer_.encrypted && written + u >= trailer_.total_size && u % 8 != 0) {
    block->tail = ReadPiece(block->stored.data() + c, CipherTailLength(trailer_.total_size, u));
    if (piece_->LastError() != 0) return Block::kReadError;
  }
  return Block::kData;
}

void SetReader::Decode(SetBlock* block) const {
  uint8_t* out = block->stored.data();
  size_t n = block->n;
  if (trailer_.compressed) {
    size_t expanded = 0;
    if (!LzoDecompress(block->stored.data(), block->stored_n, block->data.data(),
                       block->data.size() - 8, &expanded) ||
        expanded != n) {
      block->damaged = true;
      return;
    }
    out = block->data.data();
  }
  if (trailer_.encrypted) {
    if (blowfish_) {
      size_t length = n;
      if (trailer_.compressed && n % 8 != 0 && block->offset + n >= trailer_.total_size) {
        std::fill(out + n, out + n + 8, 0);
        std::copy(block->stored.data() + block->stored_n,
                  block->stored.data() + block->stored_n + block->tail, out + n);
        length += block->tail;
      }
      blowfish_->DecryptPadded(out, length);
    } else if (trailer_.cipher == static_cast<uint8_t>(CipherKind::kSimple)) {
      if (!password_.empty()) {
        SimpleCipher::Apply(static_cast<size_t>(block->offset % password_.size()), password_, out,
                            n);
      }
    }
  }
  uint64_t left = trailer_.total_size > block->offset ? trailer_.total_size - block->offset : 0;
  block->crc = Crc32Update(0, out, static_cast<size_t>(std::min<uint64_t>(n, left)));
}

}  // namespace kelvaros
