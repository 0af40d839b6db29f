// The set's checksum file on the command line: written after a split and
// checked by verify, with what they find told (core/protect/checksum_file).
#pragma once

#include <string>

#include "core/protect/checksum_file.h"
#include "core/run/run_ui.h"

namespace kelvaros::cli {

// The checksum file of a set just written (the split's `pieces` and their
// digests taken as they were written, the source's digest taken as it was
// read), told; kExitDone when it is in
// place, else kExitFailed, or kExitGivenUp when stopped.
int MakeChecksumFile(const std::string& first_piece, int pieces, const std::string& source,
                     SourceDigestWhileSplitting& digest,
                     const PieceDigestsWhileSplitting& piece_digests, const RunningFlag& running,
                     bool quiet);

// verify's check of the checksum file beside the set, when there is one:
// a line per piece (intact ones unless quiet) on standard output, then
// what was checked. kExitDone when every piece it lists is intact (or there
// is no checksum file), kExitFailed when one is missing or damaged or the
// file cannot be read, kExitGivenUp when stopped.
int VerifyChecksumFile(const std::string& first_piece, const RunningFlag& running, bool quiet);

}  // namespace kelvaros::cli
