// The command line's texts in English: its language outside a zh locale.
// Each says what its Chinese text says, with the same %s fields in the same
// order. Quoted names come with their quotes ('%s' or a %s that is one).
#include "cli/messages.h"

namespace kelvaros::cli {

// Every name in KELVAROS_CLI_MESSAGES needs a line here. One left out still compiles but stays
// nullptr, and Format would then read through a null pointer when the text is used.
const MessageTable& EnglishMessages() {
  // Built once, at the first call, and kept to the end of the program, so references to the table
  // and the pointers in it stay valid.
  static const MessageTable table = [] {
    MessageTable t;
    // Prompts.
    t.kPasswordPrompt = "Password: ";
    t.kPasswordAgainPrompt = "Password again: ";
    // The space in front parts it from the question it follows, and the one at the end parts it
    // from the typed answer.
    t.kAnswerYesNo = " [y/N] ";

    // Parsing the command line: a word, an option ("--name", "-x"), a command.
    t.kNoCommand = "no command given";
    t.kUnknownCommand = "unknown command '%s'";
    // The option comes first, then the command: "--foo" and "join" give "'--foo' is not an option
    // of join". Swapping the fields here would need the other language and the caller changed too.
    t.kNotAnOption = "'%s' is not an option of %s";
    t.kNeedsValue = "%s needs a value";
    t.kTakesNoValue = "%s takes no value";
    t.kNeedsFile = "%s needs a file";
    t.kTakesOneFile = "%s takes one file, not %s";
    t.kOneCutOnly = "use only one of -s, -c and -p";
    t.kNameIsPath = "-n takes a base name, not a path: '%s' (give the folder with -d)";
    // The first field has room for the long description in kPieceSizeWords, the second for the
    // word that was typed.
    t.kBadPieceSize = "-s takes a piece size larger than 0: %s; not '%s'";
    // By these rules a plain 100 means 102400 bytes and 1.5M means 1572864. The text has to follow
    // the parser whenever a unit is added or changed.
    t.kPieceSizeWords =
        "a number, decimals allowed, with an optional unit B, K, KB, KiB, M, MB, MiB, G, GB "
        "or GiB (any case; no unit: K; K = 1024 bytes, M = 1024 K, G = 1024 M)";
    // The upper limit is the largest 32-bit signed integer; piece counts are held as int, as in
    // RemoveLeftPieces.
    t.kBadCount = "--count takes a number of pieces from 1 to 2147483647, not '%s'";
    t.kUnknownPreset = "unknown preset '%s' (%s)";
    // The ciphers are written out here, so a new one must be added by hand; the preset text above
    // takes its list through a field.
    t.kUnknownCipher = "unknown cipher '%s' (sealed, simple, blowfish)";
    t.kBadThreads = "--threads takes a number from 1 to 64, not '%s'";
    t.kBadNameCodepage =
        "--name-codepage takes a code page number (936, 950, 932, 949, 874, 1250 to 1258, or "
        "65001 for UTF-8), not '%s'";
    t.kCipherNeedsEncrypt = "--cipher needs -e";
    t.kPasswordFileNeedsEncrypt = "--password-file needs -e";
    t.kSfxOptionsNeedSfx = "the --sfx-... options need --sfx";
    t.kBlockSizeNeedsRecovery = "--block-size needs --recovery";
    t.kOutputOnlyStdout =
        "-o takes '-' (standard output), not '%s'; the folder of the joined file is given with -d";
    t.kStdoutNoFileOptions =
        "join -o - writes no file: -d, -f and --delete-pieces do not go with it";
    t.kVerifyingFirst =
        "the joined file goes to standard output: every piece is checked against the recovery "
        "files first";
    t.kStreamNeedsName =
        "split - (standard input) needs -n BASE: the name of the pieces and of the joined file";
    t.kStreamNoCount =
        "split - cannot cut standard input into a number of pieces (its length is known only at "
        "its end): give a piece size with -s or -p";
    t.kStreamNoDelete = "split - has no source file to delete: --delete-source is for a file";
    // Brings its own line end, because main writes the hint last and adds nothing after it.
    t.kHelpHint = "Run 'kelvaros --help' for the options.\n";

    // Passwords and the self-joining options.
    t.kPasswordFileUnreadable = "cannot read the password file '%s'";
    t.kNoPasswordSource =
        "no password: give --password-file, set KELVAROS_PASSWORD, or run on a terminal";
    t.kPasswordsDiffer = "the passwords do not match";
    t.kCommentFileUnreadable = "cannot read the comment file '%s'";
    t.kLicenseFileUnreadable = "cannot read the licence file '%s'";
    t.kSfxPathTooLong = "--sfx-path: the path is longer than 260 bytes";
    t.kSfxIconTooLong = "--sfx-icon: the path is longer than 260 bytes";

    // Texts the set cannot record: what, then the message (what, code page).
    t.kUnrecordableBaseName = "the base name '%s'";
    // These are phrases, not sentences: each one, with its own field filled, becomes the subject
    // of kNotRecordable. They therefore start in lower case and have no full stop.
    t.kUnrecordablePath = "the path '%s' (--sfx-path)";
    t.kUnrecordableName = "the name '%s'";
    t.kUnrecordableLicenseTitle = "the licence title (--sfx-license-title)";
    t.kUnrecordableLicense = "the licence text (--sfx-license)";
    t.kUnrecordableCommentTitle = "the comment title (--sfx-comment-title)";
    t.kUnrecordableComment = "the comment text (--sfx-comment)";
    t.kUnrecordableCommand = "the command (--sfx-run)";
    // Filled in a second step. The path phrase and "936" give "the path 'x' (--sfx-path) cannot be
    // recorded in the set: code page 936, ...".
    t.kNotRecordable =
        "%s cannot be recorded in the set: code page %s, in which the Windows programs read it, "
        "has no characters for it (or it is not UTF-8 text); nothing was written "
        "(--name-codepage chooses another code page)";

    // Destination checks; the names are quoted.
    t.kFolderNotMade = "cannot create the folder %s: %s";
    t.kFolderIsFile = "%s is a file, not a folder; -d names the folder to write in";
    t.kSourceIsFolder = "the source %s is a folder, not a file";
    // The second field is the system's own reason, as OpensForReading gives it.
    t.kSourceNotOpened = "cannot open the source %s: %s";
    t.kSetExists = "%s exists (a set of that name); give -f to replace it";
    t.kLeftPieceNotRemoved = "cannot remove %s, a piece of the set this split replaced";
    // Has no field although Count passes the number: Format drops a value it has no place for.
    t.kLeftPieceRemoved = "removed 1 piece left from the set this split replaced";
    t.kLeftPiecesRemoved = "removed %s pieces left from the set this split replaced";
    // Ends in "; " because WarnUnfitSourceName appends one of the next two texts directly to it.
    // The characters in brackets come escaped but without quotes.
    t.kUnfitName =
        "warning: the name %s holds characters that a Windows file name cannot hold (%s); ";
    t.kUnfitNameNotWritten = "a join cannot write it under any name";
    t.kUnfitNameWrittenAs = "a join writes it as %s";
    // The recorded name comes first and the name on disk second; CheckJoinOutput uses it only when
    // the two differ.
    t.kRecordedNameWrittenAs = "the set's recorded name %s is written as %s";
    t.kOutputIsFolder =
        "%s is a folder; the join cannot write the file there (give -d another folder)";
    // Advises another folder and does not mention -f, since CheckJoinOutput refuses this case even
    // when replacing is allowed. Only the next text can be answered with -f.
    t.kOutputIsPiece = "%s is a piece of the set itself; join into another folder (-d)";
    t.kOutputExists = "%s exists; give -f to replace it";

    // The split's checks.
    t.kPiecesOfBytes = "pieces of %s bytes (%s pieces of this source)";
    t.kPiecesOfSize = "pieces of %s";
    // The first field takes a phrase in the plural such as kPiecesOfSize, so that "pieces of 100
    // K" runs on into "are not larger than the buffer".
    t.kPiecesBelowBuffer =
        "%s are not larger than the buffer (--buffer %s): the smallest piece size it accepts "
        "is %s";
    // This text and the next begin with "; " so that they can be added to the end of the message
    // above.
    t.kCutFewer = "; cut into fewer pieces";
    t.kSmallerBuffer = "; or give a smaller --buffer (400 at least)";
    t.kBadRecoveryPercent = "--recovery takes a percentage from 1 to 100";
    t.kBadBlockSize = "--block-size takes a number of bytes, a multiple of 4";
    t.kBlockSizeTooLarge =
        "--block-size is larger than the largest piece of this split (at most %s bytes)";
    // The quotes are part of the text here, so the name goes in bare, unlike the destination
    // texts, which get it from Quoted.
    t.kSourceKeptNoRecovery = "'%s' was kept: the recovery files were not made";
    t.kSourceKeptNotSynced =
        "'%s' was kept: the pieces and recovery files could not be put on the disk";

    // Counts.
    t.kBlockOne = "%s block";
    // Count picks between the two forms, and its result fills a field of a larger text: "2 pieces"
    // and "7 blocks" turn kMissingOrDamaged into "2 pieces missing or damaged (7 blocks); ".
    t.kBlockMany = "%s blocks";
    t.kRecoveryBlockOne = "%s recovery block";
    t.kRecoveryBlockMany = "%s recovery blocks";
    // Made for the texts that end in "needed": "cannot repair: 3 more recovery blocks needed;
    // nothing was changed".
    t.kMoreRecoveryBlockOne = "%s more recovery block";
    t.kMoreRecoveryBlockMany = "%s more recovery blocks";
    t.kVolumeFileOne = "%s volume file";
    t.kVolumeFileMany = "%s volume files";
    t.kPieceOne = "%s piece";
    t.kPieceMany = "%s pieces";

    // Recovery files: the progress line's statuses, and how a step ended.
    t.kMakingRecovery = "Making recovery files...";
    t.kRepairing = "Repairing...";
    // From here on the texts are lower-case fragments without a line end, so that they can also
    // stand after a colon, as in "no recovery files: stopped". The two above are whole progress
    // lines.
    t.kStatusDone = "done";
    t.kCannotRead = "cannot read '%s'";
    t.kCannotWrite = "cannot write '%s'";
    t.kStatusStopped = "stopped";
    t.kStatusRefused = "the set cannot have recovery files of that kind";
    t.kStatusNoMemory = "not enough memory";
    t.kStatusNotEnough = "not enough recovery data";
    t.kStatusUnsolvable = "the recovery blocks at hand cannot rebuild the missing blocks";
    t.kStatusCheckFailed = "the rebuilt '%s' does not match its checksum; it was not kept";
    // The limit comes through the field, so this text need not change when the limit does.
    t.kStatusTooManyMissing =
        "more than %s blocks are missing; one repair rebuilds at most that many";
    t.kStatusNoSpace = "not enough free space in '%s'";
    t.kStatusFailed = "failed";

    // Recovery files: making them.
    t.kNoRecoveryUnreadable = "no recovery files: the pieces cannot be read back";
    // A larger block lowers the number of blocks: 64 MiB in blocks of 1024 bytes are 65536, too
    // many, but in blocks of 4096 bytes only 16384. The limit is written out here and must match
    // the one the recovery code keeps.
    t.kNoRecoveryTooManyBlocks =
        "no recovery files: the set would have more than 32768 blocks; give a larger "
        "--block-size";
    // The same rule as in kBadBlockSize, here told as the reason why no recovery files were made.
    t.kNoRecoveryBlockNotMultiple = "no recovery files: the block size must be a multiple of 4";
    t.kNoRecoveryBlockTooLarge =
        "no recovery files: the block size is larger than the largest piece";
    t.kNoRecoveryNoSpace = "no recovery files: %s (they take %s bytes)";
    t.kNoRecoveryBecause = "no recovery files: %s";
    // The first file, the volume files, the recovery blocks, the blocks, bytes.
    t.kRecoveryMade = "recovery files %s and %s: %s for %s of %s bytes";
    // The blocks a piece costs, the recovery blocks, then kOrLargerBlockSize
    // or nothing.
    t.kRecoveryRebuildsNone =
        "warning: the recovery files cannot rebuild a lost piece: one costs up to %s and they "
        "hold %s; give a larger --recovery%s";
    // Starts with a space because it follows "--recovery" directly; when the field is empty, the
    // warning simply ends there.
    t.kOrLargerBlockSize = " or a larger --block-size";
    t.kRecoveryRebuildsOne = "they can rebuild any lost piece";
    // Takes the bare number, not a phrase from Count, since "lost" stands between the number and
    // its noun.
    t.kRecoveryRebuildsMany = "they can rebuild any %s lost pieces";

    // Recovery files: verify and repair.
    t.kNoRecoveryFiles = "no recovery files";
    // The text adds ".par2" itself, so the second field is the name without that ending.
    t.kNoRecoveryFilesBeside = "no recovery files beside '%s' (%s.par2)";
    t.kRecoveryUnusable = "the recovery files cannot be used";
    // The report lines for single pieces carry their own line end; giving one to Tell would leave
    // an empty line after it.
    t.kPieceIntact = "%s: intact\n";
    t.kPieceMissing = "%s: missing\n";
    // The piece, its intact blocks, its blocks.
    t.kPieceDamaged = "%s: damaged (%s of %s intact)\n";
    // The pieces, the blocks; then kCanRebuild, kCannotRebuild or a status.
    t.kMissingOrDamaged = "%s missing or damaged (%s); ";
    t.kCanRebuild = "the recovery files can rebuild them (%s at hand)";
    // Follows kMissingOrDamaged on the same line, which is why "them" needs no noun here.
    t.kCannotRebuild = "the recovery files cannot rebuild them: %s needed";
    // Both fields are counts with their nouns: "all 5 pieces intact (10 recovery blocks at hand)".
    t.kAllIntact = "all %s intact (%s at hand)";
    // Why the recovery files take no part (kNoRecoveryFiles, kRecoveryUnusable).
    t.kDecodesIntact = "%s; the set decodes to its CRC-32: intact";
    // Does not say "intact": without a recorded CRC-32 there is nothing to compare the decoded
    // data with.
    t.kDecodesUnchecked = "%s; the set decodes without fault but records no CRC-32";
    // Names both causes because the checksum alone cannot tell them apart.
    t.kCrcMismatch = "the set does not match its CRC-32 (a damaged piece, or a wrong password)";
    t.kPieceCutShort = "'%s' is damaged: it is cut short";
    t.kPieceBadRecord = "'%s' is damaged: it holds a compressed record that cannot be decoded";
    t.kPieceSealBroken = "'%s' is damaged or was changed: its sealed data do not open";
    t.kPieceEmpty = "'%s' is empty";
    t.kPieceAbsent = "'%s' is missing";
    t.kRebuilt = "rebuilt %s";
    t.kForeignRecovery =
        "the recovery files describe no piece that is here intact, or would rebuild a piece "
        "with another set's trailer; they seem to belong to another set; nothing was changed";
    // This text and the next promise that nothing was changed, so they fit only where the repair
    // stops before it has written anything.
    t.kCannotRepairShort = "cannot repair: %s needed; nothing was changed";
    t.kCannotRepairBecause = "cannot repair: %s; nothing was changed";
    t.kNothingToRepair = "every piece is intact; nothing to repair";
    t.kRepairingFirst =
        "pieces are missing or cut short; the recovery files beside the first piece rebuild them "
        "before the join";
    t.kTryingRecovery = "trying the recovery files beside the first piece";
    t.kJoiningAgain = "joining again";
    t.kRecoveryFindsIntact = "the recovery files find every piece intact";

    // The checksum file (BASE.sha256).
    t.kChecksumFileMade = "wrote %s (sha256sum's format)";
    // Why: kCannotRead or kCannotWrite with the file's name, or kStatusStopped.
    t.kNoChecksumFile = "no checksum file: %s";
    t.kSourceKeptNoChecksum = "'%s' was kept: the checksum file was not made";
    // The piece, the checksum file.
    t.kChecksumPieceDamaged = "%s: damaged (its SHA-256 differs from %s)\n";
    // The checksum file, the pieces.
    t.kChecksumAllIntact = "checked %s: %s intact";
    // Keeps the field order of the text above, the checksum file and then the pieces, so both can
    // be filled the same way.
    t.kChecksumNotAllIntact = "checked %s: %s missing or damaged";
    t.kChecksumFileUnreadable = "%s cannot be read as a checksum file: not checked";
    return t;
  }();
  return table;
}

}  // namespace kelvaros::cli
