// The set's checksum file, BASE.sha256 beside the pieces, in the format
// sha256sum writes and reads: a line per piece (the self-joining executable
// included, the recovery files not) and the source file's own line, so that
// a recipient without this program checks the pieces with
// `sha256sum -c --ignore-missing BASE.sha256` and the joined file with
// `sha256sum -c` in the folder it was joined into. Digests from libsodium.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <cstdint>
#include <string>
#include <vector>

#include "core/split/split_engine.h"
#include "transforms/digest.h"

namespace kelvaros {

// The source's digest from the bytes the split reads.
class SourceDigestWhileSplitting : public SourceReadObserver {
 public:
  void SourceRead(const uint8_t* data, size_t n) override { stream_.Add(data, n); }
  Sha256Digest Finish() { return stream_.Finish(); }

 private:
  Sha256Stream stream_;
};

// The pieces' digests taken as the split writes them, so that the checksum
// file needs no second reading of the set: every piece but the first
// (whose trailer is completed at the end). A piece whose size on the disk
// is not what was told (a stream's last piece takes its padding count at
// the end) is read back all the same.
class PieceDigestsWhileSplitting : public PieceWriteObserver {
 public:
  void PieceOpened(int index, const std::string& path) override;
  void PieceWritten(const uint8_t* data, size_t n) override;
  void PieceClosed() override;
  // The digest taken of the piece at `path` when it was written whole and
  // its size on the disk is the bytes told; false otherwise.
  bool DigestOf(const std::string& path, Sha256Digest* digest) const;

 private:
  struct Taken {
    Sha256Digest digest{};
    uint64_t bytes = 0;
  };
  std::map<std::string, Taken> taken_;  // closed pieces, by path
  std::unique_ptr<Sha256Stream> stream_;  // the piece being written, when told whole
  std::string path_;
  uint64_t bytes_ = 0;
};

// "BASE.sha256" beside the set whose first piece (or executable) is
// `first_piece`, BASE as the recovery files take it.
std::string ChecksumFilePath(const std::string& first_piece);

// One line as sha256sum writes it: "HEX  NAME\n"; a name holding a
// backslash, a line feed or a carriage return is written escaped (\\, \n,
// \r) after a leading backslash.
std::string ChecksumLine(const Sha256Digest& digest, const std::string& name);

// One line read back: false when it is not a line of that format.
bool ParseChecksumLine(const std::string& line, Sha256Digest* digest, std::string* name);

enum class ChecksumFileResult { kWritten, kNoSet, kReadFailed, kWriteFailed, kStopped };

struct WrittenChecksumFile {
  ChecksumFileResult result = ChecksumFileResult::kNoSet;
  std::string path;  // the checksum file, or the file a failure concerns
};

// Writes the checksum file of the `piece_count` pieces a split has just
// written (their digests `taken` as they were written, or read back), and
// the source's line: `source_name` (a bare name) with `source_digest`. Written under its incomplete name and put in place,
// on the disk, only once it is whole; nothing under the final name when it
// fails.
WrittenChecksumFile WriteChecksumFile(const std::string& first_piece, int piece_count,
                                      const std::string& source_name,
                                      const Sha256Digest& source_digest,
                                      const RunningFlag& running,
                                      const PieceDigestsWhileSplitting* taken = nullptr);

// A split asked to delete its source leaves that to the caller when it
// writes a checksum file (and no recovery files): the source goes only once
// the file is in place. This puts the set's pieces on the disk (the checksum
// file is already), then removes the source; false (the source kept) when
// any of that fails.
bool RemoveSourceAfterChecksumFile(const std::string& source, const std::string& first_piece,
                                   int piece_count);

enum class PieceCheck { kIntact, kDamaged, kMissing };

struct CheckedPiece {
  std::string name;  // as the checksum file records it
  PieceCheck state = PieceCheck::kIntact;
};

struct ChecksumFileCheck {
  bool present = false;   // a checksum file beside the first piece
  bool readable = false;  // it could be read and holds lines of the format
  std::string path;
  std::vector<CheckedPiece> pieces;  // the lines naming pieces of the set, in order
  bool AllIntact() const;
};

// Checks the pieces the checksum file beside the set lists (the source's
// line and other names are left alone: the joined file is not beside the
// pieces).
ChecksumFileCheck CheckChecksumFile(const std::string& first_piece, const RunningFlag& running);

}  // namespace kelvaros
