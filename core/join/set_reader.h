// The data stream of a piece set, read piece by piece and block by block:
// plain blocks or expanded compressed records, deciphered (record rules:
// core/set/records.h). The join engine reads it for every front (the
// tool's join, the joiner program's join, verify), which differ only in
// how they pace and report the pieces.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/set/sealed_set.h"
#include "core/set/trailer.h"
#include "platform/platform.h"
#include "transforms/blowfish.h"

namespace kelvaros {

// One block of a set on its way through a pipeline: read as stored (the
// run's thread), then decoded (any thread).
struct SetBlock {
  std::vector<uint8_t> stored;  // as read: plain bytes, or a record's compressed bytes
  std::vector<uint8_t> data;    // decoded (compressed sets; plain ones decode in place)
  size_t stored_n = 0;          // bytes in `stored`, the cipher tail excluded
  size_t tail = 0;              // cipher tail bytes read behind the last record
  size_t n = 0;                 // source bytes the block stands for
  uint64_t offset = 0;          // of its first byte in the source
  int piece = 0;                // index of the piece it was read from
  uint64_t piece_consumed = 0;  // bytes read from its piece up to its end
  bool damaged = false;         // set by Decode
  uint32_t crc = 0;             // of its first `take` bytes, set by Decode
  uint64_t chunk = 0;           // a sealed set's chunk index
  bool final_chunk = false;     // the chunk that completes a sealed set
  // The sizes the join measures pieces by, as known when the block was read.
  uint64_t first_data = 0;
  uint64_t piece_data = 0;
  const uint8_t* decoded() const { return data.empty() ? stored.data() : data.data(); }
};

class SetReader {
 public:
  enum class Block {
    kData,       // a block of the current piece
    kPieceEnd,   // the piece holds no more data
    kDamaged,    // a compressed record the writer cannot have made
    kReadError,  // the piece could not be read (its LastError() says why)
  };

  // Data bytes of a piece when it is read to its end.
  static constexpr uint64_t kToEnd = UINT64_MAX;

  // block_size: bytes of an uncompressed piece read at a time. seal: a
  // sealed set's seal, opened with the password (which is then not needed):
  // the stream is read as its header and chunks, each chunk opened at its
  // index, the one that completes the total size as final.
  SetReader(const PieceTrailer& trailer, const std::string& password, size_t block_size,
            std::unique_ptr<SetSeal> seal = nullptr);

  // Reads `piece` from its position on, at most `limit` bytes (the data
  // that stand before a self-joining executable's trailer). The piece stays
  // owned by the caller and open until the next BeginPiece.
  void BeginPiece(platform::File* piece, uint64_t limit);
  // Goes on in the current piece (just begun, and positioned at the byte
  // where a stopped read left it) as if `consumed` bytes of it had been
  // read, a sealed set's header passed and `next_chunk` chunks read.
  void ResumeAt(uint64_t consumed, uint64_t next_chunk);
  // Reads and skips the padding count byte that stands in front of the
  // last piece's data; false when it is not there (or cannot be read: the
  // piece's LastError() is then nonzero).
  bool SkipPaddingCount();

  // A block's work in two halves, for a pipeline. MakeBlock sizes a block's
  // buffers once. Read (the run's thread, in order) fills `block` with the
  // next block of the current piece, stored as it is, and its place in the
  // source (`written`: source bytes before it). Decode (any thread) expands
  // and deciphers it, checks it, and takes the CRC-32 of the bytes up to
  // the total size. Read returns kData, kPieceEnd, kDamaged or kReadError.
  void MakeBlock(SetBlock* block) const;
  Block Read(uint64_t written, SetBlock* block);
  void Decode(SetBlock* block) const;

  // Whether Decode does more than take a checksum (expands or deciphers
  // with Blowfish): work worth handing to other cores.
  bool DecodesHeavily() const;

  // A sealed set's seal header as read; empty for other sets.
  std::string SealHeaderBytes() const {
    return seal_ ? std::string(reinterpret_cast<const char*>(seal_->header_bytes), kSealHeaderSize)
                 : std::string();
  }

  // Bytes read from the current piece since BeginPiece.
  uint64_t consumed() const { return consumed_; }

  // Whether the stream has been read to its end, `read` source bytes read:
  // the total size reached, or for a sealed set its final chunk read.
  bool AllRead(uint64_t read) const;

 private:
  size_t ReadPiece(uint8_t* to, size_t n);
  Block ReadSealed(uint64_t written, SetBlock* block);
  // Behind a sealed set's final chunk: nothing but its padding bytes.
  Block PaddingOnly();

  const PieceTrailer& trailer_;
  std::string password_;
  size_t block_size_;
  std::unique_ptr<BlowfishCipher> blowfish_;
  platform::File* piece_ = nullptr;
  uint64_t limit_ = 0;
  uint64_t consumed_ = 0;
  // A sealed set: its seal, whether its header has been passed, the next
  // chunk's index, the bytes of a chunk that goes on in the next piece,
  // and whether the final chunk has been read.
  std::unique_ptr<SetSeal> seal_;
  bool header_passed_ = false;
  uint64_t next_chunk_ = 0;
  size_t partial_ = 0;
  bool final_read_ = false;
};

}  // namespace kelvaros
