// The set's checksum file: libsodium's SHA-256 as sha256sum prints it, the
// lines and their escapes, the source's digest from the split's own read
// (before any cipher), the file written only whole, and the check of the
// pieces it lists.
#include "core/protect/checksum_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/split/split_engine.h"
#include "core/split/split_job.h"
#include "platform/fault.h"
#include "test_support.h"

namespace kelvaros {
namespace {

using test::FakeUi;
using test::Random;
using test::ReadAll;
using test::ScratchFolder;
using test::WriteAll;

// Checks the checksum file of a set against independent digests: Of hashes a whole string in one
// go and Hex shows the result as text. The first tests need no set and cover the hash, the line
// format and its parsing. The fixture then splits a compressed and enciphered source, hands the
// digests gathered during the split to WriteChecksumFile, and compares the file with digests of
// the bytes on disk. The digest observers must be passed to the split itself, because
// WriteChecksumFile is given their results afterwards.
Sha256Digest Of(const std::string& bytes) {
  Sha256Stream stream;
  stream.Add(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  return stream.Finish();
}

// The name "x" needs no escape, so the line starts with the 64 hex digits. A name with a backslash
// or line break would put a backslash in front and shift them by one.
std::string Hex(const Sha256Digest& digest) {
  std::string line = ChecksumLine(digest, "x");
  return line.substr(0, 64);
}

TEST(ChecksumFile, Sha256KnownAnswersWholeAndInParts) {
  EXPECT_EQ(Hex(Of("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Hex(Of("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const std::string million(1000000, 'a');
  EXPECT_EQ(Hex(Of(million)), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  Sha256Stream parts;  // told in uneven parts, as buffers come
  // Part sizes run 1, 4, 13, 40 and so on, starting at offsets 0, 1, 5 and 18. In the step, at
  // moves on by the old n before n grows; swapping the two would skip bytes.
  for (size_t at = 0, n = 1; at < million.size(); at += n, n = n * 3 + 1) {
    // The last part is trimmed to what is left, since n soon passes the end of the string.
    const size_t take = std::min(n, million.size() - at);
    parts.Add(reinterpret_cast<const uint8_t*>(million.data()) + at, take);
  }
  EXPECT_EQ(parts.Finish(), Of(million));
}

TEST(ChecksumFile, LinesAsSha256sumWritesThemAndReadBack) {
  const Sha256Digest digest = Of("abc");
  const std::string hex = Hex(digest);
  // A backslash, newline or carriage return in the name is escaped, and the whole line then starts
  // with a backslash to say so. Spaces and UTF-8 bytes stand as they are.
  struct Case {
    std::string name;
    std::string line;
  } cases[] = {
      {"S_film.000", hex + "  S_film.000\n"},
      {"my set.001", hex + "  my set.001\n"},
      {"a\\b.000", "\\" + hex + "  a\\\\b.000\n"},
      {"a\nb", "\\" + hex + "  a\\nb\n"},
      {"a\rb", "\\" + hex + "  a\\rb\n"},
      {"\xe5\xb9\xb4\xe5\xba\xa6.000", hex + "  \xe5\xb9\xb4\xe5\xba\xa6.000\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(ChecksumLine(digest, c.name), c.line);
    Sha256Digest read{};
    std::string name;
    // The parser takes a line without its newline, so the last character is cut off first.
    ASSERT_TRUE(ParseChecksumLine(c.line.substr(0, c.line.size() - 1), &read, &name));
    EXPECT_EQ(read, digest);
    EXPECT_EQ(name, c.name);
  }
  Sha256Digest read{};
  std::string name;
  // Binary mode is read too.
  EXPECT_TRUE(ParseChecksumLine(hex + " *piece.000", &read, &name));
  EXPECT_EQ(name, "piece.000");
  // In order: one space where two characters belong, 63 digits instead of 64, an empty name, an
  // unknown escape, a backslash with nothing behind it, and an empty line.
  for (const std::string& bad : {hex + " piece", hex.substr(1) + "  piece", hex + "  ",
                                 "\\" + hex + "  a\\qb", "\\" + hex + "  a\\", std::string()}) {
    EXPECT_FALSE(ParseChecksumLine(bad, &read, &name)) << bad;
  }
}

// The context refers to the members here, so a Session must outlive the run it is used for. Its
// callbacks never ask for the source to be deleted and ignore the number they are given.
struct Session {
  FakeUi ui;
  RunningFlag running{1};
  RunContext Context() { return RunContext{ui, running, [] { return false; }, [](uint32_t) {}}; }
};

// 3 000 000 bytes, compressed and enciphered, in pieces of 1 000 KB.
class ChecksumFileSplit : public ::testing::Test {
 protected:
  // Random data hardly shrinks, so 3000000 bytes in pieces of 1000 * 1024 = 1024000 bytes still
  // give the several pieces the tests rely on.
  void SetUp() override {
    data_ = Random(3000000, 26);
    WriteAll(dir_ / "source.bin", data_);
    request_.source_path = dir_ / "source.bin";
    request_.destination_folder = dir_.str();
    request_.base_name = "film";
    request_.value_text = "1000";
    request_.compress = true;
    request_.encrypt = true;
    request_.password = "secret-words";
  }
  // Returns the number of pieces written, or 0 when the request is refused or the split does not
  // complete. Callers must assert a minimum count before they use any piece.
  int Split(SourceDigestWhileSplitting* digest, PieceWriteObserver* pieces_heard = nullptr) {
    Session run;
    SplitJob job;
    if (!ReadSplitJob(request_, run.ui, &job)) return 0;
    int pieces = 0;
    if (RunSplit(job, run.Context(), nullptr, pieces_heard, &pieces, digest) !=
        SplitOutcome::kCompleted) {
      return 0;
    }
    return pieces;
  }

  ScratchFolder dir_;
  std::string data_;
  SplitRequest request_;
  RunningFlag running_{1};
};

TEST_F(ChecksumFileSplit, ListsThePiecesAsStoredAndTheSourceAsRead) {
  SourceDigestWhileSplitting digest;
  const int pieces = Split(&digest);
  ASSERT_GE(pieces, 2);
  const std::string first = dir_ / "film.000";
  const WrittenChecksumFile written =
      WriteChecksumFile(first, pieces, "source.bin", digest.Finish(), running_);
  ASSERT_EQ(written.result, ChecksumFileResult::kWritten);
  EXPECT_EQ(written.path, dir_ / "film.sha256");
  std::string want;
  for (int i = 0; i < pieces; ++i) {
    // One digit is appended, so the names hold for up to ten pieces.
    const std::string name = "film.00" + std::to_string(i);
    want += ChecksumLine(Of(ReadAll(dir_ / name)), name);
  }
  want += ChecksumLine(Of(data_), "source.bin");  // the plain bytes, not the stored ones
  EXPECT_EQ(ReadAll(written.path), want);
  EXPECT_FALSE(std::filesystem::exists(written.path + ".incomplete"));

  ChecksumFileCheck check = CheckChecksumFile(first, running_);
  EXPECT_TRUE(check.present);
  EXPECT_TRUE(check.readable);
  ASSERT_EQ(check.pieces.size(), static_cast<size_t>(pieces));  // not the source's line
  EXPECT_TRUE(check.AllIntact());

  // One byte changed, one piece gone: named as such, the others intact.
  std::string piece = ReadAll(dir_ / "film.001");
  // Flipping one bit keeps the size, so only the digest can show the damage.
  piece[700] ^= 1;
  WriteAll(dir_ / "film.001", piece);
  std::filesystem::remove(dir_ / "film.000");
  check = CheckChecksumFile(first, running_);
  ASSERT_EQ(check.pieces.size(), static_cast<size_t>(pieces));
  EXPECT_EQ(check.pieces[0].name, "film.000");
  EXPECT_EQ(check.pieces[0].state, PieceCheck::kMissing);
  EXPECT_EQ(check.pieces[1].state, PieceCheck::kDamaged);
  EXPECT_EQ(check.pieces[2].state, PieceCheck::kIntact);
  EXPECT_FALSE(check.AllIntact());
}

// The pieces' digests taken as they are written give the file a reading
// back gives; the first piece (its trailer completed at the end) and a
// piece whose size changed since are read back.
TEST_F(ChecksumFileSplit, DigestsTakenWhileWritingMatchThePiecesOnTheDisk) {
  SourceDigestWhileSplitting digest;
  PieceDigestsWhileSplitting taken;
  const int pieces = Split(&digest, &taken);
  ASSERT_GE(pieces, 3);
  const std::string first = dir_ / "film.000";
  Sha256Digest got{};
  // The first piece has no digest to offer, so WriteChecksumFile has to read it from the disk even
  // when it is given the taken ones.
  EXPECT_FALSE(taken.DigestOf(first, &got));
  for (int i = 1; i < pieces; ++i) {
    const std::string name = "film.00" + std::to_string(i);
    ASSERT_TRUE(taken.DigestOf(dir_ / name, &got)) << name;
    EXPECT_EQ(got, Of(ReadAll(dir_ / name))) << name;
  }
  const Sha256Digest source = digest.Finish();
  ASSERT_EQ(WriteChecksumFile(first, pieces, "source.bin", source, running_, &taken).result,
            ChecksumFileResult::kWritten);
  const std::string with_taken = ReadAll(dir_ / "film.sha256");
  // The same file is written again without the taken digests, so each piece is read back. Equal
  // bytes show that both ways agree.
  ASSERT_EQ(WriteChecksumFile(first, pieces, "source.bin", source, running_).result,
            ChecksumFileResult::kWritten);
  EXPECT_EQ(ReadAll(dir_ / "film.sha256"), with_taken);

  // A byte put in front of a piece's data after it was closed (as a
  // stream's split puts its padding count): read back, not taken.
  std::string piece = ReadAll(dir_ / "film.001");
  piece.insert(piece.begin(), '\0');
  WriteAll(dir_ / "film.001", piece);
  // The piece is now one byte longer than when its digest was taken, and that difference makes the
  // digest unusable.
  EXPECT_FALSE(taken.DigestOf(dir_ / "film.001", &got));
  ASSERT_EQ(WriteChecksumFile(first, pieces, "source.bin", source, running_, &taken).result,
            ChecksumFileResult::kWritten);
  EXPECT_NE(ReadAll(dir_ / "film.sha256").find(ChecksumLine(Of(piece), "film.001")),
            std::string::npos);
}

TEST_F(ChecksumFileSplit, AFailedWriteLeavesNoFileUnderEitherName) {
  SourceDigestWhileSplitting digest;
  const int pieces = Split(&digest);
  ASSERT_GE(pieces, 2);
  const std::string first = dir_ / "film.000";
  for (platform::FaultOp op : {platform::FaultOp::kWrite, platform::FaultOp::kFlush}) {
    platform::InjectFault({op, ".sha256.incomplete", 10, 1117});
    const WrittenChecksumFile written =
        WriteChecksumFile(first, pieces, "source.bin", digest.Finish(), running_);
    // Cleared before anything is checked, so that the fault does not reach the next round or the
    // final check.
    platform::ClearFault();
    EXPECT_EQ(written.result, ChecksumFileResult::kWriteFailed);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "film.sha256"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "film.sha256.incomplete"));
  }
  EXPECT_FALSE(CheckChecksumFile(first, running_).present);
}

// Separates two cases: no file at all gives present as false, while a file without a usable line
// is present but not readable.
TEST(ChecksumFile, NoneBesideASetIsNotPresent) {
  ScratchFolder dir;
  EXPECT_FALSE(CheckChecksumFile(dir / "film.000", RunningFlag{1}).present);
  WriteAll(dir / "film.sha256", "not a checksum file\n");
  const ChecksumFileCheck check = CheckChecksumFile(dir / "film.000", RunningFlag{1});
  EXPECT_TRUE(check.present);
  EXPECT_FALSE(check.readable);
}

}  // namespace
}  // namespace kelvaros
