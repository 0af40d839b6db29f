// The system's fixed texts (UTF-8): messages, captions and status lines, in
// one place so that every front end shows the same words. One table per
// language (texts_zh.cpp, texts_en.cpp) gives every text; a program chooses
// the language once at its start (UseLanguage), and texts::kX is then the
// text of that language. A further language is a further table.
#pragma once

namespace kelvaros::texts {

// The name of every text, in the order of the tables.
#define KELVAROS_TEXTS(X) \
  X(kCaptionError) \
  X(kCaptionWarning) \
  X(kCaptionFailed) \
  X(kCaptionSuccess) \
  X(kBadSizeValue) \
  X(kBadCountValue) \
  X(kBadPassword) \
  X(kPasswordTooLong) \
  X(kFieldsMissing) \
  X(kSfxTooLargeBySize) \
  X(kSfxTooLargeByCount) \
  X(kBufferLargerThanPiece) \
  X(kPathTooLong) \
  X(kBadBufferSize) \
  X(kBufferTooSmall) \
  X(kBadTransferRate) \
  X(kInitialising) \
  X(kSourceNotOpened) \
  X(kNameNotRecorded) \
  X(kEmptySource) \
  X(kEmptyStream) \
  X(kStreamNotSealed) \
  X(kStandardOutputUnverified) \
  X(kTargetNotCreated) \
  X(kStaleRecoveryKept) \
  X(kAbandoned) \
  X(kSplitDone) \
  X(kNoSpace) \
  X(kWriteFailed) \
  X(kSourceReadFailed) \
  X(kPieceIsSource) \
  X(kOutOfMemory) \
  X(kNoJoinerProgram) \
  X(kSourceNotFound) \
  X(kBadInputFile) \
  X(kOutputNotCreated) \
  X(kMissingPiece) \
  X(kPieceNotOpened) \
  X(kOutputIsPiece) \
  X(kVerifying) \
  X(kJoinFailedEncrypted) \
  X(kJoinFailed) \
  X(kJoined) \
  X(kLeftoverRemoved) \
  X(kJoinResumed) \
  X(kJoinRestarted) \
  X(kResumeRecordDamaged) \
  X(kResumeOtherSet) \
  X(kResumePieceChanged) \
  X(kResumeOtherPassword) \
  X(kResumeOutputChanged) \
  X(kPieceReadFailed) \
  X(kSealedPieceDamaged) \
  X(kSealNewer) \
  X(kOutputExists) \
  X(kPiecesKeptUnverified) \
  X(kVolumesKeptUnverified) \
  X(kVolumeDamaged) \
  X(kJoinedFileMismatch) \
  X(kVolumesMatchList) \
  X(kOutputIsLink) \
  X(kDone) \
  X(kStopped) \
  X(kElapsedFormat) \
  X(kRemainingFormat) \
  X(kNoSetInformation) \
  X(kSummaryNames) \
  X(kSummarySize) \
  X(kSummarySizeFull) \
  X(kSummaryEncrypted) \
  X(kSummaryCompressed) \
  X(kSummaryCipher) \
  X(kSummaryRecovery) \
  X(kSummaryRecoveryBrief) \
  X(kSummaryRecoveryUnusable) \
  X(kRecoveryNotAPiece) \
  X(kSummaryVolumes) \
  X(kSummaryVolume) \
  X(kSummaryVolumeMissing) \
  X(kSummaryChecksumList) \
  X(kSummaryNoChecksumList) \
  X(kVolumeListedDamaged) \
  X(kVolumesChecked) \
  X(kVolumesNotAllIntact) \
  X(kVolumesReadUnchecked) \
  X(kYes) \
  X(kNo)

// One language's texts.
struct Table {
#define KELVAROS_TEXT_MEMBER(id) const char* id = nullptr;
  KELVAROS_TEXTS(KELVAROS_TEXT_MEMBER)
#undef KELVAROS_TEXT_MEMBER
};

enum class Language { kChinese, kEnglish };

const Table& ChineseTable();  // texts_zh.cpp
const Table& EnglishTable();  // texts_en.cpp
const Table& TableOf(Language language);

// The texts shown: Chinese until a program chooses another language.
extern Table current_texts;
// Chooses the language of every text; called once at a program's start,
// before any thread that shows texts runs.
void UseLanguage(Language language);
Language CurrentLanguage();

// texts::kCaptionError and the rest: the current language's text.
#define KELVAROS_TEXT_NAME(id) inline const char* const& id = current_texts.id;
KELVAROS_TEXTS(KELVAROS_TEXT_NAME)
#undef KELVAROS_TEXT_NAME

// The joiner program (English). %s is a file name.
namespace joiner {
inline constexpr char kCaptionError[] = "Error";
inline constexpr char kCaptionWarning[] = "Warning";
inline constexpr char kCaptionSuccess[] = "Success";
inline constexpr char kCaptionFailure[] = "Failure";
inline constexpr char kCaptionAborting[] = "Aborting";
inline constexpr char kBadExecutable[] = "Incorrect self extracting file found! Aborting";
inline constexpr char kNotAgreed[] = "You didn't agree with the License Agreement, Aborting";
inline constexpr char kIncorrectPassword[] = "Incorrect Password!";
inline constexpr char kPasswordTooLong[] = "Password too long!";
inline constexpr char kOutputExists[] = "File: %s already found, can not overwrite";
inline constexpr char kMissingPiece[] = "File: %s not found, please enter disk having this file";
inline constexpr char kAborted[] = "Aborted";
inline constexpr char kPercent[] = "%d%% Complete";
inline constexpr char kVerifying[] = "Merging complete... Verifying";
inline constexpr char kJoined[] = "Files joined";
inline constexpr char kLeftoverRemoved[] = "File: %s left by an earlier failed join was removed";
inline constexpr char kJoinFailedEncrypted[] =
    "Failure joining files, either one or more split files is corrupt, or you entered an "
    "incorrect password\nJoined file is not identical to original file!";
inline constexpr char kJoinFailed[] =
    "Failure joining files, one or more split files is corrupt\nJoined file is not identical "
    "to original file!";
// Failures that would otherwise pass unnoticed.
inline constexpr char kOutputIsSetFile[] =
    "File: %s is one of the files being joined, can not overwrite";
inline constexpr char kOutputNotCreated[] = "File: %s can not be created, Aborting";
inline constexpr char kPieceNotOpened[] = "File: %s can not be opened, Aborting";
inline constexpr char kPieceReadFailed[] = "File: %s could not be read, Aborting";
inline constexpr char kOutputReplaceFailed[] =
    "File: %s could not be put in place, the joined file is kept as %s";
inline constexpr char kWriteFailed[] = "File: %s could not be written completely, Aborting";
inline constexpr char kOutOfMemory[] = "Not enough memory to join the files, Aborting";
}  // namespace joiner

}  // namespace kelvaros::texts
