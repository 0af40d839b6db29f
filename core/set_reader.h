// The data stream of a piece set, read piece by piece and block by block:
// plain blocks or expanded compressed records, deciphered. Shared by the
// tool's join and the joiner program, which differ only in how they find,
// open, pace and report the pieces.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/trailer.h"
#include "platform/platform.h"
#include "transforms/blowfish.h"

namespace kelvaros {

class SetReader {
 public:
  enum class Block {
    kData,      // *n bytes of the source at data()
    kPieceEnd,  // the piece holds no more data
    kDamaged,   // a compressed record the writer cannot have made
    kReadError, // the piece could not be read (its LastError() says why)
  };

  // Data bytes of a piece when it is read to its end.
  static constexpr uint64_t kToEnd = UINT64_MAX;

  // block_size: bytes of an uncompressed piece read at a time. Allocates
  // the buffers (std::bad_alloc when that fails).
  SetReader(const PieceTrailer& trailer, const std::string& password, size_t block_size);

  // Reads `piece` from its position on, at most `limit` bytes (the data
  // that stand before a self-joining executable's trailer). The piece stays
  // owned by the caller and open until the next BeginPiece.
  void BeginPiece(platform::File* piece, uint64_t limit);
  // Reads and skips the padding count byte that stands in front of the
  // last piece's data; false when it is not there (or cannot be read: the
  // piece's LastError() is then nonzero).
  bool SkipPaddingCount();

  // The next block of the current piece, deciphered. `written`: bytes of
  // the source delivered before this block, so that the cipher block cut at
  // the very end of a compressed stream is made whole. *stored: the bytes
  // the block took in its piece (a record's compressed length).
  Block Next(uint64_t written, size_t* n, uint64_t* stored);
  uint8_t* data() { return buffer_.data(); }

  // Blowfish sets pause after each block (the caller's pacing).
  bool deciphers_with_blowfish() const { return blowfish_ != nullptr; }
  // Bytes read from the current piece since BeginPiece.
  uint64_t consumed() const { return consumed_; }

 private:
  size_t ReadPiece(uint8_t* to, size_t n);
  // False when the cipher tail behind the last record cannot be read.
  bool Decipher(uint64_t written, size_t n);

  const PieceTrailer& trailer_;
  std::string password_;
  size_t block_size_;
  std::unique_ptr<BlowfishCipher> blowfish_;
  size_t key_position_ = 0;
  platform::File* piece_ = nullptr;
  uint64_t limit_ = 0;
  uint64_t consumed_ = 0;
  std::vector<uint8_t> buffer_;
  std::vector<uint8_t> expanded_;
};

}  // namespace kelvaros
