// The set's checksum file on the command line: its messages and exit
// statuses.
#include "cli/checksum_report.h"

#include "cli/commands.h"
#include "cli/destination.h"
#include "cli/messages.h"
#include "cli/terminal.h"
#include "core/set/naming.h"

namespace kelvaros::cli {
namespace {

// Turns the results of WriteChecksumFile and CheckChecksumFile into messages and exit statuses;
// the work on the files is left to those two. Verdicts and failures go through Say to standard
// error, while the check's line per piece goes to standard output, so that list can be redirected
// alone. With quiet only good news is dropped: missing or damaged pieces are still told.
void Say(const std::string& text) { Write(Stream::kErr, "kelvaros: " + text + "\n"); }

}  // namespace

int MakeChecksumFile(const std::string& first_piece, int pieces, const std::string& source,
                     SourceDigestWhileSplitting& digest,
                     const PieceDigestsWhileSplitting& piece_digests, const RunningFlag& running,
                     bool quiet) {
  // The source's digest is finished here, so the split must have ended before this call.
  const WrittenChecksumFile written = WriteChecksumFile(
      first_piece, pieces, FileNamePart(source), digest.Finish(), running, &piece_digests);
  const std::string shown = ShownName(written.path);
  switch (written.result) {
    case ChecksumFileResult::kWritten:
      if (!quiet) Say(Format(Msg().kChecksumFileMade, {ShownName(FileNamePart(written.path))}));
      return kExitDone;
    case ChecksumFileResult::kNoSet:
    case ChecksumFileResult::kReadFailed:
      Say(Format(Msg().kNoChecksumFile, {Format(Msg().kCannotRead, {shown})}));
      return kExitFailed;
    case ChecksumFileResult::kWriteFailed:
      Say(Format(Msg().kNoChecksumFile, {Format(Msg().kCannotWrite, {shown})}));
      return kExitFailed;
    case ChecksumFileResult::kStopped:
      Say(Format(Msg().kNoChecksumFile, {Msg().kStatusStopped}));
      return kExitGivenUp;
  }
  // Reached only by a result outside the cases above, which counts as a failure.
  return kExitFailed;
}

int VerifyChecksumFile(const std::string& first_piece, const RunningFlag& running, bool quiet) {
  const ChecksumFileCheck check = CheckChecksumFile(first_piece, running);
  if (!check.present) return kExitDone;
  // Tested before the file's state and its pieces, so that a stopped check gives no verdict on the
  // set.
  if (!running.load()) return kExitGivenUp;
  const std::string file = ShownName(FileNamePart(check.path));
  if (!check.readable) {
    Say(Format(Msg().kChecksumFileUnreadable, {"'" + file + "'"}));
    return kExitFailed;
  }
  // Missing and damaged pieces count alike: with three listed, one missing and one damaged, this
  // ends at 2 and the status is kExitFailed.
  size_t bad = 0;
  for (const CheckedPiece& piece : check.pieces) {
    const std::string name = ShownName(piece.name);
    switch (piece.state) {
      case PieceCheck::kIntact:
        if (!quiet) Write(Stream::kOut, Format(Msg().kPieceIntact, {name}));
        break;
      case PieceCheck::kMissing:
        ++bad;
        Write(Stream::kOut, Format(Msg().kPieceMissing, {name}));
        break;
      case PieceCheck::kDamaged:
        ++bad;
        Write(Stream::kOut, Format(Msg().kChecksumPieceDamaged, {name, file}));
        break;
    }
  }
  if (bad == 0) {
    if (!quiet) {
      Say(Format(Msg().kChecksumAllIntact,
                 {file, Count(check.pieces.size(), Msg().kPieceOne, Msg().kPieceMany)}));
    }
    return kExitDone;
  }
  Say(Format(Msg().kChecksumNotAllIntact, {file, Count(bad, Msg().kPieceOne, Msg().kPieceMany)}));
  return kExitFailed;
}

}  // namespace kelvaros::cli
