// The fixed texts in English: the window program's language on a system
// whose interface language is not Chinese, the command line's outside a zh
// locale. Each says what its Chinese text says, with the same % fields in
// the same order.
#include "core/run/texts.h"

namespace kelvaros::texts {

// Builds the English table on the first call and returns the same object on each later one.
// UseLanguage copies it into current_texts, through which the texts::kX names read, so choosing
// English changes what those names give without touching this table.
const Table& EnglishTable() {
  // A function-local static is initialised once, even when several threads make the first call
  // together, and the lambda lets it be const although it is filled field by field.
  static const Table table = [] {
    // Every member starts as nullptr, so an id added to KELVAROS_TEXTS but not assigned here still
    // compiles and leaves a null pointer for its users. Assignment is by name, so the order of the
    // lines below has no effect.
    Table t;
    // Captions.
    t.kCaptionError = "Error";
    t.kCaptionWarning = "Warning";
    t.kCaptionFailed = "Failed";
    t.kCaptionSuccess = "Success";

    // Split request checks.
    t.kBadSizeValue = "The piece size is not a valid number!";
    t.kBadCountValue = "The number of pieces is not a valid number!";
    t.kBadPassword = "Wrong password!";
    t.kPasswordTooLong = "Password too long!";
    t.kFieldsMissing = "One or more fields are missing!";
    // The limit is spelled out in the wording, here and in kSfxTooLargeByCount, so a change to it
    // has to be made in both texts as well.
    t.kSfxTooLargeBySize =
        "A self-joining file cannot be larger than 4000 MB!\n"
        "Make the piece size smaller than 4000 MB, or make no self-joining file.";
    t.kSfxTooLargeByCount =
        "A self-joining file cannot be larger than 4000 MB!\n"
        "Make more pieces, or make no self-joining file.";
    t.kBufferLargerThanPiece = "The buffer size cannot be larger than the piece size!";
    // 259 bytes plus the terminator fill a 260-byte path buffer.
    t.kPathTooLong = "Path too long! A path cannot be longer than 259 bytes.";

    // Options checks.
    t.kBadBufferSize = "The buffer size is not a valid number!";
    t.kBufferTooSmall = "The buffer size cannot be below 400 KB!";
    t.kBadTransferRate = "The disk transfer rate is not a valid number!";

    // Split engine.
    t.kInitialising = "Initialising...";
    t.kSourceNotOpened = "Cannot open or find the source file! Aborting";
    // Adjacent literals are joined with nothing between them, so the space that ends a part must
    // stay: without it this would read "cannothold!".
    t.kNameNotRecorded =
        "The file name or a self-joining text has characters the Windows code page cannot "
        "hold! Aborting";
    t.kEmptySource = "The source file is empty (0 bytes): nothing to split!";
    t.kEmptyStream = "Standard input gave no bytes: nothing to split!";
    t.kStandardOutputUnverified =
        "The bytes already written to standard output do not match the set: do not use them.";
    t.kStreamNotSealed =
        "A sealed set binds its size from its first byte, which standard input tells only at its end: "
        "split a file, or choose another cipher (--cipher blowfish).";
    t.kTargetNotCreated = "Cannot create the target file! Aborting";
    t.kStaleRecoveryKept =
        "Cannot remove the old recovery file %s of a set of the same name! Aborting";
    t.kAbandoned = "Abandoned";
    t.kSplitDone = "Split complete.";
    t.kNoSpace =
        "Not enough disk space in your target folder: insert a disk with enough free space!";
    t.kWriteFailed = "Writing the target file failed (the disk is full or was removed)! Aborting";
    t.kSourceReadFailed =
        "Reading the source file failed, or it was changed during the split! Aborting";
    t.kPieceIsSource =
        "A piece would overwrite the source file! Choose another target folder or base name.";
    t.kOutOfMemory = "Not enough memory for the buffer! Aborting";
    t.kNoJoinerProgram =
        "This version has no joiner program: it cannot make self-joining files!";

    // Join engine.
    t.kSourceNotFound = "The source file was not found! Aborting";
    t.kBadInputFile = "Wrong input file!";
    t.kOutputNotCreated = "Cannot find the file! Aborting";
    // One %s, filled by the file name. The number and type of the fields are a contract with the
    // caller, which the compiler cannot check through a table pointer.
    t.kMissingPiece = "File: %s not found, please insert the disk that has this file";
    t.kPieceNotOpened = "Cannot open the piece: %s Aborting";
    t.kOutputIsPiece = "The output file would overwrite a piece! Choose another target folder.";
    t.kVerifying = "Verifying...";
    t.kJoinFailedEncrypted =
        "Joining failed: one or more pieces are damaged, or you entered a wrong password.\n"
        "The joined file is not the same as the source file!";
    t.kJoinFailed =
        "Joining failed: one or more pieces are damaged.\n"
        "The joined file is not the same as the source file!";
    t.kJoined = "Files joined";
    t.kLeftoverRemoved = "Removed the file an earlier failed join had left: %s";
    // The byte count is a %s, not a number field, so it must be passed as text already formatted,
    // ahead of the piece's name.
    t.kJoinResumed =
        "Resumed the stopped join: kept the %s bytes already joined, reading on in the piece %s";
    t.kJoinRestarted = "Did not resume the stopped join, joined from the start: %s";
    // This and the next four texts are lower-case clauses without a full stop, worded to fit after
    // the colon of kJoinRestarted.
    t.kResumeRecordDamaged = "its progress record is damaged";
    t.kResumeOtherSet = "its progress record belongs to another set";
    t.kResumePieceChanged = "a piece it had read has changed";
    t.kResumeOtherPassword = "the password differs from the one it was joined with";
    t.kResumeOutputChanged = "its incomplete file was cut short or changed";
    t.kPieceReadFailed = "Reading the piece failed: %s Aborting";
    // A sealed set whose chunk does not open: damaged or changed.
    t.kSealedPieceDamaged =
        "The piece %s is damaged or was changed: its sealed data do not open. The join stopped "
        "there; the joined file was not put in place.";
    t.kSealNewer =
        "This set was encrypted by a newer version of the program and cannot be read here.";
    // The existing file comes first and the saved one second. Both fields are %s, so swapped
    // arguments would go unnoticed and name the wrong file.
    t.kOutputExists = "File: %s exists and was not replaced! The joined file is saved as: %s";
    t.kPiecesKeptUnverified =
        "This set is encrypted and has no checksum: the password cannot be confirmed, so the "
        "pieces were not deleted.";
    t.kOutputIsLink = "File: %s is a link and is not written to! Aborting";
    t.kVolumesKeptUnverified =
        "These volumes were made by another tool and no checksum file beside them lists them all "
        "or the joined file: the joined file cannot be confirmed, so the volumes were not "
        "deleted.";
    // Takes the volume and then the checksum file, while kJoinedFileMismatch and kVolumesMatchList
    // take the checksum file alone.
    t.kVolumeDamaged =
        "Volume: %s is damaged, it does not match the checksum file %s! Joined file is not "
        "identical to original file!";
    t.kJoinedFileMismatch =
        "The joined file does not match the checksum file %s! Joined file is not identical to "
        "original file!";
    t.kVolumesMatchList = "Checked against the checksum file %s: the file is intact";

    // Status line.
    t.kDone = "Done";
    t.kStopped = "Stopped!";
    // StatusText passes hours, minutes and seconds as ints: 3725 seconds give "Elapsed: 01:02:05".
    // It formats into a 64-byte buffer, where a longer wording would be cut short.
    t.kElapsedFormat = "Elapsed: %02d:%02d:%02d";
    // The first field is the finished kElapsedFormat text, followed by the remaining time and the
    // two sizes in units of 2^20 bytes. The whole line has to fit StatusText's 256-byte buffer.
    t.kRemainingFormat = "%s\t\tRemaining: %02d:%02d:%02d\t\t%dMB/%dMB";

    // Set information view.
    t.kNoSetInformation = "Cannot read the set's information!";
    // The tabs line up the values at column 24 with tab stops every 8 columns: a label of 15
    // characters needs two tabs, one of 17 needs one, and the 7 of "Cipher:" need three. A
    // reworded label may need a different number.
    t.kSummaryNames = "Base file name:\t\t%s\nOutput file name:\t%s\n";
    // This and the next three formats begin with a %s before the label, so their first argument is
    // text to put in front and the value comes second.
    t.kSummarySize = "%sTotal size:\t\t%d MBs\n";
    t.kSummarySizeFull = "%sTotal size:\t\t%s MBs\n";
    t.kSummaryEncrypted = "%sEncrypted: \t\t%s\n";
    t.kSummaryCompressed = "%sCompressed: \t\t%s\n";
    t.kSummaryCipher = "Cipher:\t\t\t%s\n";
    // %llu requires unsigned long long arguments; a uint64_t is a different type on some platforms
    // and needs a cast there.
    t.kSummaryRecovery =
        "Recovery files:\t\t%llu recovery blocks (%llu data blocks of %llu bytes each)\n";
    t.kSummaryRecoveryBrief = "Recovery files:\t\t%llu recovery, %llu data blocks\n";
    t.kSummaryRecoveryUnusable = "Recovery files:\t\tunusable\n";
    t.kRecoveryNotAPiece =
        "the recovery files also describe '%s', which is not a piece of this set: it is checked "
        "but never written";
    t.kSummaryVolumes = "Output file name:\t%s\nVolumes:\t\t%s (made by another tool, %s present)\n";
    t.kSummaryVolume = "  %s\t%s bytes\n";
    t.kSummaryVolumeMissing = "  %s\tmissing\n";
    t.kSummaryChecksumList = "Checksum file:\t\t%s (%s, %s lines)\n";
    t.kSummaryNoChecksumList = "Checksum file:\t\tnone\n";
    // Three %s fields, one more than WithPaths can fill.
    t.kVolumeListedDamaged = "%s: damaged (its %s does not match %s)\n";
    t.kVolumesChecked = "checked against %s: %s volumes read, the file is intact";
    t.kVolumesNotAllIntact = "checked against %s: damage among the %s volumes";
    // The count is the only field here, whereas the two texts above take the checksum file first
    // and the count second.
    t.kVolumesReadUnchecked =
        "%s volumes read; no checksum file beside them, so their contents cannot be checked";
    t.kYes = "yes";
    t.kNo = "no";
    // The members point at string literals, which last as long as the program, so copies of the
    // table stay valid.
    return t;
  }();
  return table;
}

}  // namespace kelvaros::texts
