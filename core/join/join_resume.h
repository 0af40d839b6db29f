// How far a stopped join got: the record kept beside its staged output
// (NAME.incomplete.resume, kResumeSuffix in core/run/staged_output.h) so that the same join run
// again goes on from there instead of from the first byte. Written by the tool's join after each
// durable flush of the output (the data on the disk first, then the record, then the record on the
// disk); read back, checked against the set and the bytes already written, and trusted only when
// everything matches.
//
// The record holds nothing secret: the set is named by a hash of its
// trailer (and a sealed set's seal header, which holds its password check)
// and of the first piece's name; the pieces read by a hash of their sizes
// and modification times; the output by its CRC-32 so far and a hash of its
// last block. The password of a set with an old cipher is checked by
// decoding the set's first block again and comparing it with the output's
// first bytes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/set/trailer.h"
#include "platform/platform.h"

namespace kelvaros {

// Bytes of output written between two durable flushes of a join of
// `total` bytes: a 64th of it, from 1 MiB to 16 MiB (bench/NOTES.md,
// "resume").
uint64_t JoinDurableEvery(uint64_t total);
// The least time between two durable flushes of a join that goes on
// (bench/NOTES.md, "resume"): a join stopped cleanly (Ctrl-C, a prompt
// given up, a failure) flushes where it stopped whenever that is.
inline constexpr uint32_t kJoinDurableMs = 1000;

using ResumeDigest = std::array<uint8_t, 32>;

// Where the reading of a set goes on: the piece, the bytes read from it (a
// last piece's padding count byte not counted), a sealed set's next chunk,
// and the sizes the join measures pieces by (join_engine.cpp, ShortPiece).
struct JoinPosition {
  uint64_t written = 0;  // output bytes, all durable
  uint32_t crc = 0;      // CRC-32 of those bytes
  int32_t piece = 0;
  uint64_t piece_consumed = 0;
  uint64_t next_chunk = 0;
  uint64_t first_data = 0;
  uint64_t piece_data = 0;
};

struct ResumeRecord {
  ResumeDigest set{};     // SetDigest
  ResumeDigest pieces{};  // PiecesDigest of pieces 0 .. position.piece
  ResumeDigest tail{};    // TailDigest of the output's last `tail_length` bytes before `written`
  uint32_t tail_length = 0;
  uint8_t cipher = 0;  // CipherKindOf
  uint8_t compressed = 0;
  JoinPosition position;

  // The record's bytes: a signature, the fields, and a hash of them all.
  std::string Serialize() const;
  // False for anything Serialize did not make (wrong length, signature,
  // version, hash, or impossible fields).
  bool Parse(const std::string& bytes);
};

// The set's identity: its trailer as recorded, a sealed set's seal header
// (empty otherwise), and the first piece's name (without its folder).
ResumeDigest SetDigest(const PieceTrailer& trailer, const std::string& seal_header,
                       const std::string& first_piece);
// The sizes and modification times of pieces, added in order; its value
// can be taken after each.
class PiecesDigest {
 public:
  PiecesDigest();
  ~PiecesDigest();
  // False when the piece cannot be looked up.
  bool Add(const std::string& piece);
  ResumeDigest Value() const;
  int count() const { return count_; }

 private:
  class Hasher;
  std::unique_ptr<Hasher> hasher_;
  int count_ = 0;
};
ResumeDigest TailDigest(const uint8_t* bytes, size_t n);
// 0 none, 1 Blowfish, 2 simple cipher, 3 sealed.
uint8_t CipherKindOf(const PieceTrailer& trailer);

// The record file of a staged output, written in place at each durable
// flush. Write is false when the record could not be put on the disk.
class ResumeRecordFile {
 public:
  explicit ResumeRecordFile(std::string path) : path_(std::move(path)) {}
  const std::string& path() const { return path_; }
  bool Write(const ResumeRecord& record);
  void Close() { file_.Close(); }

 private:
  std::string path_;
  platform::File file_;
};

// Why a record is not trusted: the join then starts afresh and says so.
enum class ResumeMismatch {
  kNone,
  kDamaged,        // the record cannot be read
  kOtherSet,       // it is another set's
  kPieceChanged,   // a piece already read changed (size, time or bytes)
  kOtherPassword,  // the set's first block decodes to other bytes
  kOutputChanged,  // the staged output is shorter, longer, or its bytes differ
};

// Reads the record at path; kDamaged when it cannot be read or parsed.
ResumeMismatch ReadResumeRecord(const std::string& path, ResumeRecord* record);

}  // namespace kelvaros
