// Reading a set's data stream: the record framing of compressed sets, the
// two ciphers, and the bounds that keep damaged pieces out of the buffers.
#include "core/join/set_reader.h"

#include <algorithm>

#include "core/run/options.h"
#include "core/set/records.h"
#include "transforms/bytes.h"
#include "transforms/crc32.h"
#include "transforms/lzo_glue.h"
#include "transforms/simple_cipher.h"

namespace kelvaros {

SetReader::SetReader(const PieceTrailer& trailer, const std::string& password, size_t block_size,
                     std::unique_ptr<SetSeal> seal)
    : trailer_(trailer), password_(password), block_size_(block_size), seal_(std::move(seal)) {
  if (trailer_.encrypted && trailer_.cipher == static_cast<uint8_t>(CipherKind::kBlowfish)) {
    blowfish_ = SetBlowfish(password_);
  }
}

void SetReader::BeginPiece(platform::File* piece, uint64_t limit) {
  piece_ = piece;
  limit_ = limit;
  consumed_ = 0;
}

void SetReader::ResumeAt(uint64_t consumed, uint64_t next_chunk) {
  consumed_ = consumed;
  header_passed_ = true;
  next_chunk_ = next_chunk;
  partial_ = 0;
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

bool SetReader::DecodesHeavily() const {
  return trailer_.compressed || blowfish_ != nullptr || seal_ != nullptr;
}

bool SetReader::AllRead(uint64_t read) const {
  return seal_ ? final_read_ : read >= trailer_.total_size;
}

void SetReader::MakeBlock(SetBlock* block) const {
  // 8 spare bytes: a Blowfish block cut by the end of the data is
  // deciphered whole.
  size_t size = std::max(block_size_, kLzoMaxRecord) + 8;
  if (seal_) {
    size = std::max<size_t>(seal_->header.chunk_size, kLzoMaxRecord) + kSealTagBytes + 8;
  }
  block->stored.assign(size, 0);
  if (trailer_.compressed) block->data.assign(size, 0);
}

SetReader::Block SetReader::Read(uint64_t written, SetBlock* block) {
  block->offset = written;
  block->tail = 0;
  block->damaged = false;
  if (seal_) return ReadSealed(written, block);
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

// A sealed stream: the header (the bytes the seal was opened from), then
// chunks at consecutive indices; an uncompressed set's chunks may go on in
// the next piece, a compressed set's records never do.
SetReader::Block SetReader::ReadSealed(uint64_t written, SetBlock* block) {
  if (final_read_) return Block::kPieceEnd;
  if (!header_passed_) {
    uint8_t header[kSealHeaderSize];
    size_t got = ReadPiece(header, sizeof header);
    if (piece_->LastError() != 0) return Block::kReadError;
    if (got != sizeof header || !std::equal(header, header + got, seal_->header_bytes)) {
      return Block::kDamaged;
    }
    header_passed_ = true;
  }
  const uint64_t left = trailer_.total_size > written ? trailer_.total_size - written : 0;
  uint8_t* stored = block->stored.data();
  if (!trailer_.compressed) {
    const size_t plain = static_cast<size_t>(std::min<uint64_t>(seal_->header.chunk_size, left));
    const size_t sealed = plain + kSealTagBytes;
    partial_ += ReadPiece(stored + partial_, sealed - partial_);
    if (piece_->LastError() != 0) return Block::kReadError;
    if (partial_ < sealed) return Block::kPieceEnd;  // it goes on in the next piece
    partial_ = 0;
    block->stored_n = sealed;
    block->n = plain;
  } else {
    uint8_t header[kRecordHeaderSize];
    size_t got = ReadPiece(header, sizeof header);
    if (piece_->LastError() != 0) return Block::kReadError;
    if (got == 0) return Block::kPieceEnd;
    if (got != sizeof header) return Block::kDamaged;
    const uint32_t c = GetU32(header);
    const uint32_t u = GetU32(header + 4);
    // Only the final chunk may stand for fewer bytes than a record can, or
    // none (an empty source).
    if (c < kSealTagBytes || c - kSealTagBytes > kLzoMaxRecord || u > kLzoChunk || u > left ||
        (u == 0 && left != 0)) {
      return Block::kDamaged;
    }
    if (ReadPiece(stored, c) != c) {
      return piece_->LastError() != 0 ? Block::kReadError : Block::kDamaged;
    }
    block->stored_n = c;
    block->n = u;
  }
  block->chunk = next_chunk_++;
  block->final_chunk = block->n == left;
  if (!block->final_chunk) return Block::kData;
  final_read_ = true;
  return PaddingOnly();
}

SetReader::Block SetReader::PaddingOnly() {
  const size_t padding = PaddingCount(trailer_.total_size);
  uint8_t rest[9] = {};
  size_t got = ReadPiece(rest, padding + 1);
  if (piece_->LastError() != 0) return Block::kReadError;
  if (got != padding || std::any_of(rest, rest + got, [](uint8_t b) { return b != 0; })) {
    return Block::kDamaged;
  }
  return Block::kData;
}

void SetReader::Decode(SetBlock* block) const {
  uint8_t* out = block->stored.data();
  size_t n = block->n;
  if (seal_) {
    // Opened in place; nothing of a chunk that does not open is used.
    const size_t plain = block->stored_n - kSealTagBytes;
    size_t expanded = plain;
    if (!seal_->chunks->Open(block->chunk, block->final_chunk, out, block->stored_n, out) ||
        (trailer_.compressed && plain > 0 &&
         !LzoDecompress(out, plain, block->data.data(), block->data.size() - 8, &expanded)) ||
        expanded != n) {
      block->damaged = true;
      return;
    }
    if (trailer_.compressed) out = block->data.data();
    block->crc = Crc32Update(0, out, n);
    return;
  }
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
