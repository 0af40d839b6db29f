// The set's checksum file in sha256sum's format: written after a split,
// checked by verify.
#include "core/protect/checksum_file.h"

#include <algorithm>
#include <map>
#include <vector>

#include "core/protect/set_recovery.h"
#include "core/run/staged_output.h"
#include "core/set/checksum_list.h"
#include "core/set/naming.h"
#include "core/set/set_names.h"
#include "platform/platform.h"

namespace kelvaros {
namespace {

// Writes and checks a list of SHA-256 digests for a set's pieces and its source. During a split,
// PieceDigestsWhileSplitting gathers digests through PieceOpened, PieceWritten and PieceClosed, in
// that order for each piece. WriteChecksumFile uses those it can and reads the other pieces back,
// then commits the text through a staged output. RemoveSourceAfterChecksumFile deletes the source
// once the list exists and the pieces are synced. CheckChecksumFile reads the list again and
// digests each piece it names.
constexpr size_t kReadBlock = 1 << 20;
constexpr char kHex[] = "0123456789abcdef";

// The digest of a whole file read in blocks; false when it cannot be read
// to its end (*missing: it cannot be opened at all) or the run is stopped.
bool DigestOfFile(const std::string& path, const RunningFlag& running, Sha256Digest* digest,
                  bool* missing) {
  *missing = false;
  platform::File file;
  if (!file.Open(path, platform::File::Mode::kReadSequential)) {
    *missing = true;
    return false;
  }
  std::vector<uint8_t> block(kReadBlock);
  Sha256Stream stream;
  for (;;) {
    // Asked before every block, so a stop waits for at most one read of 1 MiB.
    if (!running.load()) return false;
    const size_t n = file.Read(block.data(), block.size());
    // Tested before the end of file, so that a failed read returning no bytes is not taken for the
    // end.
    if (file.LastError() != 0) return false;
    if (n == 0) break;
    stream.Add(block.data(), n);
  }
  *digest = stream.Finish();
  return true;
}

}  // namespace

// Piece 0 gets no stream, so PieceWritten and PieceClosed ignore it and WriteChecksumFile later
// digests it from disk.
void PieceDigestsWhileSplitting::PieceOpened(int index, const std::string& path) {
  stream_.reset();
  taken_.erase(path);  // a piece written again is told again
  if (index == 0) return;
  stream_ = std::make_unique<Sha256Stream>();
  path_ = path;
  bytes_ = 0;
}

void PieceDigestsWhileSplitting::PieceWritten(const uint8_t* data, size_t n) {
  if (!stream_) return;
  stream_->Add(data, n);
  bytes_ += n;
}

// A digest is recorded only here; a piece that is not closed has none and is read back instead.
void PieceDigestsWhileSplitting::PieceClosed() {
  if (!stream_) return;
  taken_[path_] = Taken{stream_->Finish(), bytes_};
  stream_.reset();
}

bool PieceDigestsWhileSplitting::DigestOf(const std::string& path, Sha256Digest* digest) const {
  const auto found = taken_.find(path);
  // The file must still have the size that was counted: a piece written as 1000 bytes and now 1016
  // long is refused, and the caller reads it from disk.
  if (found == taken_.end() || platform::FileSize(path) != found->second.bytes) return false;
  *digest = found->second.digest;
  return true;
}

std::string ChecksumFilePath(const std::string& first_piece) {
  return SetNames::FromFirstPiece(first_piece).RecoveryPrefix() + ".sha256";
}

// A line is the hex digest, two spaces and the name. A name with a backslash or line break is
// escaped and the whole line starts with a backslash, so a\b is written as a\\b behind that mark.
std::string ChecksumLine(const Sha256Digest& digest, const std::string& name) {
  std::string escaped;
  bool escapes = false;
  for (char c : name) {
    switch (c) {
      case '\\': escaped += "\\\\"; escapes = true; break;
      case '\n': escaped += "\\n"; escapes = true; break;
      case '\r': escaped += "\\r"; escapes = true; break;
      default: escaped += c;
    }
  }
  std::string line = escapes ? "\\" : "";
  for (uint8_t byte : digest) {
    // High half first: the byte 0x3f becomes "3" and then "f".
    line += kHex[byte >> 4];
    line += kHex[byte & 15];
  }
  return line + "  " + escaped + "\n";
}

bool ParseChecksumLine(const std::string& line, Sha256Digest* digest, std::string* name) {
  ChecksumEntry entry;
  // The expected digest length is passed in, so the copy below fits; both outputs stay untouched
  // when the line is no entry.
  if (ParseSumLine(line, digest->size(), &entry) != ChecksumLineRead::kEntry) return false;
  std::copy(entry.digest.begin(), entry.digest.end(), digest->begin());
  *name = entry.name;
  return true;
}

WrittenChecksumFile WriteChecksumFile(const std::string& first_piece, int piece_count,
                                      const std::string& source_name,
                                      const Sha256Digest& source_digest,
                                      const RunningFlag& running,
                                      const PieceDigestsWhileSplitting* taken) {
  WrittenChecksumFile written;
  std::vector<recovery::InputFile> pieces;
  if (!ListSetPieces(first_piece, piece_count, &pieces)) return written;
  std::string text;
  for (const recovery::InputFile& piece : pieces) {
    Sha256Digest digest{};
    bool missing = false;
    // The digest taken during the split is tried first, and the file is read only when there is
    // none.
    if ((taken == nullptr || !taken->DigestOf(piece.path, &digest)) &&
        !DigestOfFile(piece.path, running, &digest, &missing)) {
      // DigestOfFile returns false for a stop and for a failed read alike; the flag tells them
      // apart.
      written.result = running.load() ? ChecksumFileResult::kReadFailed : ChecksumFileResult::kStopped;
      written.path = piece.path;
      return written;
    }
    text += ChecksumLine(digest, platform::NativeToUtf8(piece.name));
  }
  text += ChecksumLine(source_digest, platform::NativeToUtf8(source_name));

  written.path = ChecksumFilePath(first_piece);
  // Set ahead of the work so that each early return below already carries the failure.
  written.result = ChecksumFileResult::kWriteFailed;
  StagedOutput output;
  uint32_t error = 0;
  if (!output.Create(written.path, &error)) return written;
  if (!output.file().Write(text.data(), text.size()) || !output.Commit(true, true, &error)) {
    output.Abandon(false);
    return written;
  }
  written.result = ChecksumFileResult::kWritten;
  return written;
}

bool RemoveSourceAfterChecksumFile(const std::string& source, const std::string& first_piece,
                                   int piece_count) {
  std::vector<recovery::InputFile> pieces;
  // Comparing the path with itself serves as a test that the checksum file exists.
  if (!platform::SameFile(ChecksumFilePath(first_piece), ChecksumFilePath(first_piece)) ||
      !ListSetPieces(first_piece, piece_count, &pieces)) {
    return false;
  }
  // Pieces first, then their folder, and the source last: any failure on the way returns with the
  // source still in place.
  for (const recovery::InputFile& piece : pieces) {
    if (!platform::SyncFile(piece.path)) return false;
  }
  if (!platform::SyncFolder(FolderOrCurrent(first_piece))) return false;
  return platform::RemoveFile(source);
}

// A missing piece counts against the set too. An empty list gives true, so readable has to be
// consulted as well.
bool ChecksumFileCheck::AllIntact() const {
  for (const CheckedPiece& piece : pieces) {
    if (piece.state != PieceCheck::kIntact) return false;
  }
  return true;
}

ChecksumFileCheck CheckChecksumFile(const std::string& first_piece, const RunningFlag& running) {
  ChecksumFileCheck check;
  check.path = ChecksumFilePath(first_piece);
  platform::File file;
  check.present = platform::SameFile(check.path, check.path);
  if (!check.present || !file.Open(check.path, platform::File::Mode::kRead)) return check;
  std::string text;
  std::vector<uint8_t> block(65536);
  for (;;) {
    const size_t n = file.Read(block.data(), block.size());
    if (file.LastError() != 0) return check;
    if (n == 0) break;
    text.append(reinterpret_cast<const char*>(block.data()), n);
    // The limit is 64 MiB, tested after each append so that a huge file is not read to its end.
    if (text.size() > (64u << 20)) return check;  // no checksum file of ours
  }
  // The file's names (UTF-8) of the pieces it can list: no more pieces
  // than it has lines; the executable also by the name the set gave it,
  // which a renamed one no longer bears.
  const SetNames names = NamesOfSet(first_piece);
  // The extra one covers a last line without a newline. Three pieces and the source make four
  // newlines, so five names are prepared.
  const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  std::map<std::string, std::string> pieces;  // name in the file -> path
  for (size_t i = 0; i < lines && i < 1000000; ++i) {
    const std::string path = names.Piece(static_cast<int>(i));
    pieces.emplace(platform::NativeToUtf8(FileNamePart(path)), path);
  }
  if (!names.NamedExecutable().empty()) {
    pieces.emplace(platform::NativeToUtf8(FileNamePart(names.NamedExecutable())), first_piece);
  }
  size_t start = 0;
  bool any = false;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    Sha256Digest recorded{};
    CheckedPiece piece;
    // One line that does not parse ends the check with readable unset, though the pieces checked
    // before it stay in the result.
    if (!ParseChecksumLine(line, &recorded, &piece.name)) return check;
    any = true;
    // The source's line, and any name that is not a piece's, is left alone.
    const auto found = pieces.find(piece.name);
    if (found == pieces.end()) continue;
    Sha256Digest digest{};
    bool missing = false;
    if (DigestOfFile(found->second, running, &digest, &missing)) {
      piece.state = digest == recorded ? PieceCheck::kIntact : PieceCheck::kDamaged;
    } else if (!running.load()) {
      return check;
    } else {
      // A piece that opens but cannot be read to its end is damaged, not missing.
      piece.state = missing ? PieceCheck::kMissing : PieceCheck::kDamaged;
    }
    check.pieces.push_back(piece);
  }
  // Reached only when every line parsed; an empty file leaves any false and so is not readable.
  check.readable = any;
  return check;
}

}  // namespace kelvaros
