// The command line's own texts (UTF-8): its messages ("kelvaros: ..."),
// prompts, progress statuses and report lines, in the language chosen for
// the core's texts (core/run/texts.h: Chinese under a zh locale, English
// otherwise). One table per language (messages_en.cpp, messages_zh.cpp)
// gives every text; Msg() is the chosen language's. A text with %s fields
// is a format for Format(), its fields in the same order in every language.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "core/run/texts.h"

namespace kelvaros::cli {

// The name of every text, in the order of the tables.
#define KELVAROS_CLI_MESSAGES(X) \
  /* Prompts. */ \
  X(kPasswordPrompt) \
  X(kPasswordAgainPrompt) \
  X(kAnswerYesNo) \
  /* Parsing the command line. */ \
  X(kNoCommand) \
  X(kUnknownCommand) \
  X(kNotAnOption) \
  X(kNeedsValue) \
  X(kTakesNoValue) \
  X(kNeedsFile) \
  X(kTakesOneFile) \
  X(kOneCutOnly) \
  X(kNameIsPath) \
  X(kBadPieceSize) \
  X(kPieceSizeWords) \
  X(kBadCount) \
  X(kUnknownPreset) \
  X(kUnknownCipher) \
  X(kBadThreads) \
  X(kBadNameCodepage) \
  X(kCipherNeedsEncrypt) \
  X(kPasswordFileNeedsEncrypt) \
  X(kSfxOptionsNeedSfx) \
  X(kBlockSizeNeedsRecovery) \
  X(kOutputOnlyStdout) \
  X(kStdoutNoFileOptions) \
  X(kVerifyingFirst) \
  X(kStreamNeedsName) \
  X(kStreamNoCount) \
  X(kStreamNoDelete) \
  X(kHelpHint) \
  /* Passwords and the self-joining options. */ \
  X(kPasswordFileUnreadable) \
  X(kNoPasswordSource) \
  X(kPasswordsDiffer) \
  X(kCommentFileUnreadable) \
  X(kLicenseFileUnreadable) \
  X(kSfxPathTooLong) \
  X(kSfxIconTooLong) \
  /* Texts the set cannot record. */ \
  X(kUnrecordableBaseName) \
  X(kUnrecordablePath) \
  X(kUnrecordableName) \
  X(kUnrecordableLicenseTitle) \
  X(kUnrecordableLicense) \
  X(kUnrecordableCommentTitle) \
  X(kUnrecordableComment) \
  X(kUnrecordableCommand) \
  X(kNotRecordable) \
  /* Destination checks. */ \
  X(kFolderNotMade) \
  X(kFolderIsFile) \
  X(kSourceIsFolder) \
  X(kSourceNotOpened) \
  X(kSetExists) \
  X(kLeftPieceNotRemoved) \
  X(kLeftPieceRemoved) \
  X(kLeftPiecesRemoved) \
  X(kUnfitName) \
  X(kUnfitNameNotWritten) \
  X(kUnfitNameWrittenAs) \
  X(kRecordedNameWrittenAs) \
  X(kOutputIsFolder) \
  X(kOutputIsPiece) \
  X(kOutputExists) \
  /* The split's checks. */ \
  X(kPiecesOfBytes) \
  X(kPiecesOfSize) \
  X(kPiecesBelowBuffer) \
  X(kCutFewer) \
  X(kSmallerBuffer) \
  X(kBadRecoveryPercent) \
  X(kBadBlockSize) \
  X(kBlockSizeTooLarge) \
  X(kSourceKeptNoRecovery) \
  X(kSourceKeptNotSynced) \
  /* Counts: a number and its noun, one and many. */ \
  X(kBlockOne) \
  X(kBlockMany) \
  X(kRecoveryBlockOne) \
  X(kRecoveryBlockMany) \
  X(kMoreRecoveryBlockOne) \
  X(kMoreRecoveryBlockMany) \
  X(kVolumeFileOne) \
  X(kVolumeFileMany) \
  X(kPieceOne) \
  X(kPieceMany) \
  /* Recovery files: statuses. */ \
  X(kMakingRecovery) \
  X(kRepairing) \
  X(kStatusDone) \
  X(kCannotRead) \
  X(kCannotWrite) \
  X(kStatusStopped) \
  X(kStatusRefused) \
  X(kStatusNoMemory) \
  X(kStatusNotEnough) \
  X(kStatusUnsolvable) \
  X(kStatusCheckFailed) \
  X(kStatusTooManyMissing) \
  X(kStatusNoSpace) \
  X(kStatusFailed) \
  /* Recovery files: making them. */ \
  X(kNoRecoveryUnreadable) \
  X(kNoRecoveryTooManyBlocks) \
  X(kNoRecoveryBlockNotMultiple) \
  X(kNoRecoveryBlockTooLarge) \
  X(kNoRecoveryNoSpace) \
  X(kNoRecoveryBecause) \
  X(kRecoveryMade) \
  X(kRecoveryRebuildsNone) \
  X(kOrLargerBlockSize) \
  X(kRecoveryRebuildsOne) \
  X(kRecoveryRebuildsMany) \
  /* Recovery files: verify and repair. */ \
  X(kNoRecoveryFiles) \
  X(kNoRecoveryFilesBeside) \
  X(kRecoveryUnusable) \
  X(kPieceIntact) \
  X(kPieceMissing) \
  X(kPieceDamaged) \
  X(kMissingOrDamaged) \
  X(kCanRebuild) \
  X(kCannotRebuild) \
  X(kAllIntact) \
  X(kDecodesIntact) \
  X(kDecodesUnchecked) \
  X(kCrcMismatch) \
  X(kPieceCutShort) \
  X(kPieceBadRecord) \
  X(kPieceSealBroken) \
  X(kPieceEmpty) \
  X(kPieceAbsent) \
  X(kRebuilt) \
  X(kForeignRecovery) \
  X(kCannotRepairShort) \
  X(kCannotRepairBecause) \
  X(kNothingToRepair) \
  X(kRepairingFirst) \
  X(kTryingRecovery) \
  X(kJoiningAgain) \
  X(kRecoveryFindsIntact) \
  /* The checksum file (BASE.sha256). */ \
  X(kChecksumFileMade) \
  X(kNoChecksumFile) \
  X(kSourceKeptNoChecksum) \
  X(kChecksumPieceDamaged) \
  X(kChecksumAllIntact) \
  X(kChecksumNotAllIntact) \
  X(kChecksumFileUnreadable)

// One language's texts.
struct MessageTable {
#define KELVAROS_CLI_MESSAGE_MEMBER(id) const char* id = nullptr;
  KELVAROS_CLI_MESSAGES(KELVAROS_CLI_MESSAGE_MEMBER)
#undef KELVAROS_CLI_MESSAGE_MEMBER
};

const MessageTable& ChineseMessages();  // messages_zh.cpp
const MessageTable& EnglishMessages();  // messages_en.cpp

// The texts of the language chosen for the core's texts (texts::UseLanguage).
const MessageTable& Msg();

// A text's %s fields filled with the values in order; "%%" is a "%". (The
// texts have no other fields.)
std::string Format(const char* format, std::initializer_list<std::string> values = {});

// "1 block", "2 blocks": a number and its noun, by the text for one and the
// text for many (%s: the number).
std::string Count(uint64_t n, const char* one, const char* many);

}  // namespace kelvaros::cli
