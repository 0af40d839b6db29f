// The window program's texts in English: its language on a system whose
// interface language is not Chinese. Each says what its Chinese text says,
// with the same % fields in the same order; an access key is marked with &
// inside the word, on the same control as in Chinese.
#include "app/app_texts.h"

namespace kelvaros::app_texts {

// Builds the English table on the first call and returns the same one after that. TableOf picks it
// for kEnglish, and UseLanguage copies it into current_texts, where the kX names read it. Some
// texts are shown as they stand, some are prefixes that the caller adds a path to, and some are
// printf formats, so new wording has to keep the kind of text it replaces.
const Table& EnglishTable() {
  static const Table table = [] {
    // Each member starts as nullptr, so a name added to KELVAROS_APP_TEXTS but not set here still
    // compiles and leaves a null text.
    Table t;
    // The main window.
    t.kExitButton = "E&xit";
    t.kAboutButton = "&About";
    t.kHelpButton = "&Help";
    t.kReady = "Ready";
    t.kAboutItem = "&About Kelvaros...";

    // The Split page.
    t.kSplitPageTitle = "Split";
    t.kSplitCaption = "&Split";
    t.kStopCaption = "S&top";
    t.kSourceLabel = "Source file:";
    t.kFolderLabel = "Target folder:";
    t.kBaseLabel = "Target base name:";
    t.kBrowseButton = "&Browse...";
    t.kChooseButton = "&Choose...";
    t.kKeepExtension = "Keep the &extension";
    // Access keys on one page must differ: S belongs to Split, so this takes Z and Stop takes T.
    // X, A and H are used by the main window's buttons.
    t.kBySize = "By si&ze";
    t.kByCount = "By &number";
    t.kSizeLabel = "Piece size:";
    t.kCountLabel = "Pieces:";
    t.kKbUnit = "&KB";
    t.kMbUnit = "&MB";
    t.kPresetsLabel = "Removable media:";
    t.kFloppyPreset = "1.44 MB floppy";
    t.kSfxBox = "Make a sel&f-joining file?";
    t.kSfxOptionsButton = "SFX &options";
    t.kEncryptBox = "Encr&ypt?";
    t.kPasswordLabel = "Password:";
    t.kCompressBox = "Com&press (slower, but smaller pieces)";
    // kBadRecoveryPercent quotes this label, so the two change together.
    t.kRecoveryBox = "&Recovery files";
    t.kSourceGroup = "Source and target";
    t.kSplitTypeGroup = "Split by";
    t.kSplitOptionsGroup = "Split options";
    t.kOkButton = "OK";
    t.kCancelButton = "Cancel";
    t.kSfxSizeNote = "(adds %d KB to the file)";

    // The Join page.
    t.kJoinPageTitle = "Join";
    t.kJoinCaption = "&Join";
    t.kJoinGroup = "Join files";
    t.kShowInfoButton = "Set &information";
    t.kInfoGroup = "Set information";

    // The Options page.
    t.kOptionsPageTitle = "Options";
    t.kDeleteSource = "&Delete the source file after a split";
    t.kDeletePieces = "Delete all the &pieces after a join";
    t.kExplorerMenuBox = "Add Split and Join to Explorer's right-click &menu";
    t.kNoCrc = "Turn off the &CRC check (faster splits and joins)";
    t.kBufferLabel = "Buffer (KB):";
    t.kRateLabel = "Disk transfer rate:";
    t.kRateUnit = "MB/s";
    t.kPriorityLabel = "Process priority:";
    t.kSealedCipher = "&Use authenticated encryption (recommended: finds tampering)";
    t.kBlowfishCipher = "Use &Blowfish encryption (for older joiners)";
    t.kSimpleCipher = "Use a simp&le cipher (for older joiners)";
    t.kGeneralGroup = "General";
    t.kOptimiseGroup = "Performance";
    t.kCipherGroup = "Encryption";
    t.kOptimiseNote = "Note: leave these values alone unless you know what they mean.";

    // The password prompt and the about box.
    t.kPasswordTitle = "Enter the encryption password";
    t.kAboutTitle = "About Kelvaros";
    t.kAboutMaker = "The Kelvaros developers\nA file splitter and joiner, free to use.";
    // A printf format given exactly one string, the version: a second field would read an argument
    // that CAboutBox does not pass.
    t.kVersionFormat = "Kelvaros version %s";

    // Messages.
    t.kChooseFolderTitle = "Choose a folder";
    t.kAllFilesFilter = "All files";
    t.kFolderNotMade = "Cannot create the target folder: ";
    // OpenHelp adds the path directly after this text and the next, so the colon and the space at
    // the end have to stay.
    t.kHelpMissing = "Cannot find the help file: ";
    t.kHelpNotOpened = "Cannot open the help file: ";
    t.kFirstDroppedOnly = "Drop one file at a time! Only the first file is used: ";

    // Explorer's context menu.
    t.kSplitVerbText = "Split with Kelvaros";
    // InstallExplorerMenu writes the verb texts into the registry, so a menu already installed
    // keeps its old wording until the verbs are written again.
    t.kJoinVerbText = "Join with Kelvaros";
    t.kExplorerMenuNotAdded = "Cannot add Split and Join to Explorer's right-click menu!";
    t.kExplorerMenuNotRemoved = "Cannot remove Split and Join from Explorer's right-click menu!";

    // Recovery files.
    t.kBadRecoveryPercent =
        "The percentage for \"Recovery files\" is not valid! Enter a number from 1 to 100.";
    t.kMakingRecovery = "Making the recovery files...";
    // Begins with a line break because it follows the split's own success text. The arguments are
    // the index file, an int count of volume files, then two unsigned 64-bit counts, recovery
    // blocks before data blocks; swapping the last two would still compile but report the wrong
    // numbers.
    t.kRecoveryMade =
        "\nMade the recovery files %s and %d volume files (%llu recovery blocks, %llu data "
        "blocks).";
    // The reason goes in as an argument, and printf does not expand fields inside one, so a reason
    // with its own %s has to be formatted first.
    t.kRecoveryNotMade = "\nBut no recovery files were made: %s";
    t.kRecoveryNoPieces = "Cannot read the pieces back!";
    // Gives its own reason for keeping the source, while kSourceKeptNoRecovery relies on the
    // reason already shown before it.
    t.kSourceKept =
        "\nThe source file was kept: the pieces and recovery files could not be put "
        "on the disk!";
    t.kSourceKeptNoRecovery = "\nThe source file was kept.";
    // PAR 2.0 allows at most 32768 data blocks in a set; the number is part of the wording, not a
    // field.
    t.kRecoveryTooManyBlocks = "The set has more than 32768 data blocks!";
    t.kRecoveryReadFailed = "Cannot read the file: %s";
    t.kRecoveryWriteFailed = "Cannot write the file: %s";
    t.kRecoveryNoMemory = "Not enough memory!";
    t.kRecoveryStopped = "Stopped!";
    t.kRecoveryFailed = "The recovery files failed!";
    t.kRecoveryNoSpace = "Not enough disk space to write the recovery file: %s";
    t.kRecoveryTooManyMissing =
        "More than %llu data blocks are missing or damaged: they cannot be rebuilt at once!";
    t.kRecoveryChecking = "Checking the pieces with the recovery files...";
    t.kRecoveryRepairing = "Rebuilding pieces with the recovery files...";
    // CJoin::RunWorker drops the first character when it shows the rebuilt pieces in a box of
    // their own, so the line break at the start has to stay.
    t.kRebuiltPieces = "\nThese pieces were rebuilt with the recovery files:";
    // The number is the total, not how many pieces were left off the list.
    t.kMorePieces = "\n... %llu pieces in all";
    t.kRecoveryUnusable =
        "The recovery files beside the pieces cannot be used! No file was repaired.";
    t.kRecoveryIntact = "The recovery files show that every piece is intact.";
    // The field is the shortfall: with 5 data blocks lost and 3 recovery blocks at hand it reads
    // 2.
    t.kRecoveryNotEnough =
        "Not enough recovery files to rebuild the missing or damaged pieces: %llu more recovery "
        "blocks are needed. No file was changed.";
    t.kRecoveryForeign =
        "The recovery files do not match these pieces (they may belong to another set of the "
        "same name). No file was changed.";
    // No full stop follows %s because the reason brings its own ending, as in "Not enough memory!
    // No file was changed."
    t.kRepairFailed = "Cannot rebuild the pieces with the recovery files: %s No file was changed.";

    // Split page tooltips.
    t.kTipSplitSource = "Enter the source file's name (the file to split)";
    t.kTipSplitFolder = "Enter the target folder (where the pieces are saved)";
    t.kTipSplitBase = "Enter the pieces' \"base\" file name";
    t.kTipSplitValue = "Enter the size of each piece (in KB)";
    t.kTipBySize = "Choose this to split into pieces of a size";
    t.kTipByCount = "Choose this to split into a number of pieces";
    t.kTipSfx =
        "Choose this to make a self-joining file (it joins the pieces without this program)";
    t.kTipEncrypt = "Choose this to encrypt the pieces";
    t.kTipPassword = "Enter the encryption password";
    // Quotes the wording of kSourceLabel, which has to match.
    t.kTipSplitButton = "Click to split the file in \"Source file\"";
    t.kTipCompress = "Choose this to compress the pieces as they are split";
    t.kTipRecovery =
        "Choose this to make recovery files (PAR 2.0: they rebuild missing or damaged pieces)";
    // The range is also stated in kBadRecoveryPercent, and the two must agree.
    t.kTipRecoveryPercent =
        "Enter the size of the recovery files, as a percentage of the set's size (1 - 100)";

    // Join page tooltips.
    t.kTipJoinSource = "Enter the source file's name (the first file of the set to join)";
    t.kTipJoinFolder = "Enter the target folder (where the joined file is saved)";
    // Only pointers are returned; the string literals behind them last as long as the program.
    return t;
  }();
  return table;
}

}  // namespace kelvaros::app_texts
