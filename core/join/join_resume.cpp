// The resume record of a join: its bytes, the digests it compares, and its
// file written in place.
#include "core/join/join_resume.h"

#include <sodium.h>

#include <algorithm>
#include <mutex>

#include "core/run/options.h"
#include "core/set/naming.h"
#include "core/set/sealed_set.h"
#include "transforms/bytes.h"

namespace kelvaros {
namespace {

constexpr char kRecordSignature[8] = {'K', 'V', 'R', 'E', 'S', 'U', 'M', 'E'};
constexpr uint32_t kVersion = 1;
// Signature, version, three digests, tail length, cipher, compressed, two
// spare bytes, the position (written, crc, piece, consumed, chunk, first
// data, piece data), then the hash of all that.
constexpr size_t kBodySize = 8 + 4 + 32 * 3 + 4 + 4 + 8 + 4 + 4 + 8 * 4;
constexpr size_t kRecordSize = kBodySize + 32;

void EnsureSodium() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (sodium_init() < 0) return;
  });
}

}  // namespace

// BLAKE2b over the parts in order, each behind its length so that no two
// lists of parts hash alike.
class ResumeHasher {
 public:
  ResumeHasher() {
    EnsureSodium();
    crypto_generichash_init(&state_, nullptr, 0, 32);
  }
  void Add(const void* bytes, size_t n) {
    uint8_t length[8];
    PutU64(length, n);
    crypto_generichash_update(&state_, length, sizeof length);
    crypto_generichash_update(&state_, static_cast<const uint8_t*>(bytes), n);
  }
  void Add(const std::string& s) { Add(s.data(), s.size()); }
  ResumeDigest Final() {
    ResumeDigest digest{};
    crypto_generichash_final(&state_, digest.data(), digest.size());
    return digest;
  }

 private:
  crypto_generichash_state state_;
};

namespace {

ResumeDigest BodyDigest(const std::string& body) {
  ResumeHasher h;
  h.Add(body);
  return h.Final();
}

}  // namespace

uint64_t JoinDurableEvery(uint64_t total) {
  return std::min<uint64_t>(std::max<uint64_t>(total / 64, 1ull << 20), 16ull << 20);
}

uint8_t CipherKindOf(const PieceTrailer& trailer) {
  if (!trailer.encrypted) return 0;
  if (IsSealed(trailer)) return 3;
  return trailer.cipher == static_cast<uint8_t>(CipherKind::kSimple) ? 2 : 1;
}

ResumeDigest SetDigest(const PieceTrailer& trailer, const std::string& seal_header,
                       const std::string& first_piece) {
  ResumeHasher h;
  h.Add(trailer.Serialize());
  h.Add(seal_header);
  h.Add(FileNamePart(first_piece));
  return h.Final();
}

class PiecesDigest::Hasher : public ResumeHasher {};

PiecesDigest::PiecesDigest() : hasher_(std::make_unique<Hasher>()) {}
PiecesDigest::~PiecesDigest() = default;

bool PiecesDigest::Add(const std::string& piece) {
  platform::FileStamp stamp;
  if (!platform::StampOf(piece, &stamp)) return false;
  uint8_t fields[16];
  PutU64(fields, stamp.size);
  PutU64(fields + 8, static_cast<uint64_t>(stamp.modified));
  hasher_->Add(fields, sizeof fields);
  ++count_;
  return true;
}

ResumeDigest PiecesDigest::Value() const {
  Hasher copy = *hasher_;
  return copy.Final();
}

ResumeDigest TailDigest(const uint8_t* bytes, size_t n) {
  ResumeHasher h;
  h.Add(bytes, n);
  return h.Final();
}

std::string ResumeRecord::Serialize() const {
  std::string b(kBodySize, '\0');
  std::copy(kRecordSignature, kRecordSignature + 8, b.begin());
  size_t at = 8;
  PutU32(&b[at], kVersion), at += 4;
  for (const ResumeDigest* d : {&set, &pieces, &tail}) {
    std::copy(d->begin(), d->end(), b.begin() + static_cast<ptrdiff_t>(at));
    at += 32;
  }
  PutU32(&b[at], tail_length), at += 4;
  b[at] = static_cast<char>(cipher);
  b[at + 1] = static_cast<char>(compressed);
  at += 4;
  PutU64(&b[at], position.written), at += 8;
  PutU32(&b[at], position.crc), at += 4;
  PutU32(&b[at], static_cast<uint32_t>(position.piece)), at += 4;
  PutU64(&b[at], position.piece_consumed), at += 8;
  PutU64(&b[at], position.next_chunk), at += 8;
  PutU64(&b[at], position.first_data), at += 8;
  PutU64(&b[at], position.piece_data);
  ResumeDigest check = BodyDigest(b);
  b.append(check.begin(), check.end());
  return b;
}

bool ResumeRecord::Parse(const std::string& bytes) {
  if (bytes.size() != kRecordSize ||
      !std::equal(kRecordSignature, kRecordSignature + 8, bytes.begin())) {
    return false;
  }
  const std::string body = bytes.substr(0, kBodySize);
  ResumeDigest check = BodyDigest(body);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data());
  if (!std::equal(check.begin(), check.end(), p + kBodySize)) return false;
  size_t at = 8;
  if (GetU32(p + at) != kVersion) return false;
  at += 4;
  ResumeRecord r;
  for (ResumeDigest* d : {&r.set, &r.pieces, &r.tail}) {
    std::copy(p + at, p + at + 32, d->begin());
    at += 32;
  }
  r.tail_length = GetU32(p + at), at += 4;
  r.cipher = p[at];
  r.compressed = p[at + 1];
  at += 4;
  r.position.written = GetU64(p + at), at += 8;
  r.position.crc = GetU32(p + at), at += 4;
  r.position.piece = static_cast<int32_t>(GetU32(p + at)), at += 4;
  r.position.piece_consumed = GetU64(p + at), at += 8;
  r.position.next_chunk = GetU64(p + at), at += 8;
  r.position.first_data = GetU64(p + at), at += 8;
  r.position.piece_data = GetU64(p + at);
  // A record is only ever written with output behind it, from a piece
  // of the set, with its last block as the tail.
  if (r.position.written == 0 || r.position.piece < 0 || r.cipher > 3 || r.compressed > 1 ||
      r.tail_length == 0 || r.tail_length > r.position.written) {
    return false;
  }
  *this = r;
  return true;
}

bool ResumeRecordFile::Write(const ResumeRecord& record) {
  const std::string bytes = record.Serialize();
  if (!file_.IsOpen()) {
    // Written in place over the record an earlier run left (it described
    // the same output, no further than this one does), or made.
    if (!file_.Open(path_, platform::File::Mode::kUpdate) &&
        !file_.Open(path_, platform::File::Mode::kWrite)) {
      return false;
    }
    if (!platform::SyncFolder(ParentFolder(path_))) return false;
  }
  return file_.Seek(0) && file_.Write(bytes.data(), bytes.size()) && file_.Flush();
}

ResumeMismatch ReadResumeRecord(const std::string& path, ResumeRecord* record) {
  std::string bytes;
  if (!platform::ReadSmallFile(path, kRecordSize, &bytes) || !record->Parse(bytes)) {
    return ResumeMismatch::kDamaged;
  }
  return ResumeMismatch::kNone;
}

}  // namespace kelvaros
