// split, join, info, verify and repair: the command line turned into engine requests, the
// password found, the engine run on this thread, the outcome turned into an
// exit status.
#include "cli/commands.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <fstream>
#include <string>

#include "cli/checksum_report.h"
#include "cli/console_ui.h"
#include "cli/destination.h"
#include "cli/messages.h"
#include "cli/set_json.h"
#include "cli/terminal.h"
#include "core/join/tool_join.h"
#include "selfjoin/joiner_image.h"
#include "core/set/naming.h"
#include "core/set/set_names.h"
#include "core/run/options.h"
#include "core/protect/recovery_runs.h"
#include "core/protect/checksum_file.h"
#include "core/protect/set_recovery.h"
#include "core/join/verify.h"
#include "core/set/summary.h"
#include "core/set/volume_set.h"
#include "core/split/split_engine.h"
#include "core/split/split_job.h"
#include "core/run/texts.h"
#include "platform/embedded_joiner.h"
#include "platform/platform.h"
#include "recovery/recovery.h"

namespace kelvaros::cli {
namespace {

// The caption of the program's own password messages, as the window
// program's password box uses its own name.
constexpr char kProgramCaption[] = "kelvaros";

// The first line of the file, without its line end. False when the file
// cannot be read. Only the start of the file is read (a password, its
// line's carriage return, and one byte more to know that it is too long),
// so that a device or a huge file costs nothing.
bool ReadPasswordFile(const std::string& path, std::string* password) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::string text(kMaxPassword + 2, '\0');
  file.read(&text[0], static_cast<std::streamsize>(text.size()));
  if (file.bad()) return false;
  text.resize(static_cast<size_t>(file.gcount()));
  size_t end = text.find('\n');
  if (end != std::string::npos) text.erase(end);
  if (!text.empty() && text.back() == '\r') text.pop_back();
  *password = text;
  return true;
}

// A password given before the run: the file, else the environment.
// *given is false when neither holds one. False when the file is unreadable.
bool PresetPassword(const CommandLine& line, std::string* password,
                    bool* given) {
  *given = false;
  password->clear();
  if (line.password_file_given) {
    if (!ReadPasswordFile(line.password_file, password)) {
      Write(Stream::kErr, "kelvaros: " + Format(Msg().kPasswordFileUnreadable,
                                                {line.password_file}) + "\n");
      return false;
    }
    *given = true;
    return true;
  }
  const char* value = std::getenv(kPasswordVariable);
  if (value != nullptr && value[0] != '\0') {
    *password = value;
    *given = true;
  }
  return true;
}

// The password of a set being joined, asked when the engine finds the set
// encrypted; empty = cancelled. The window program's prompt refuses empty
// and over-long texts; here an over-long given password cancels, and an
// empty answer on the terminal cancels. The progress line has been cleared.
std::string JoinPassword(bool given, const std::string& preset) {
  auto too_long = [] {
    Write(Stream::kErr, std::string(kProgramCaption) + ": " +
                            texts::kPasswordTooLong + "\n");
  };
  if (given) {
    if (preset.size() > kMaxPassword) {
      too_long();
      return std::string();
    }
    return preset;
  }
  if (!HasTerminal()) {
    Write(Stream::kErr, std::string("kelvaros: ") + Msg().kNoPasswordSource + "\n");
    return std::string();
  }
  for (;;) {
    std::string answer;
    if (!AskSecret(Msg().kPasswordPrompt, &answer)) return std::string();
    if (answer.size() <= kMaxPassword) return answer;
    too_long();
  }
}

// The self-joining options of the command line completed: the comment and
// licence texts read; false (told) when a file cannot be read or a path is
// too long for its field.
bool ReadSfxOptions(const CommandLine& line, SfxOptions* sfx) {
  auto refuse = [](const std::string& text) {
    Write(Stream::kErr, "kelvaros: " + text + "\n");
    return false;
  };
  if (sfx->comment_flag != 0 && !line.sfx_comment_file.empty() &&
      !ReadSfxTextFile(line.sfx_comment_file, &sfx->comment_text)) {
    return refuse(Format(Msg().kCommentFileUnreadable, {line.sfx_comment_file}));
  }
  if (sfx->agreement_flag != 0 && !line.sfx_license_file.empty() &&
      !ReadSfxTextFile(line.sfx_license_file, &sfx->agreement_text)) {
    return refuse(Format(Msg().kLicenseFileUnreadable, {line.sfx_license_file}));
  }
  if (sfx->extraction_path.size() > kMaxSfxPath) {
    return refuse(Msg().kSfxPathTooLong);
  }
  if (sfx->icon_flag != 0 && sfx->icon_path.size() > kMaxSfxPath) {
    return refuse(Msg().kSfxIconTooLong);
  }
  return true;
}

int SplitExit(SplitOutcome outcome, ConsoleUi& ui) {
  switch (outcome) {
    case SplitOutcome::kCompleted: return kExitDone;
    case SplitOutcome::kFailed: return kExitFailed;
    case SplitOutcome::kAbandoned: return kExitGivenUp;
    case SplitOutcome::kStopped:
      ui.Notice(texts::kStopped);
      return kExitGivenUp;
  }
  return kExitFailed;
}

int JoinExit(JoinEnd outcome, ConsoleUi& ui) {
  switch (outcome) {
    case JoinEnd::kJoined: return kExitDone;
    case JoinEnd::kChecksumFailed:
    case JoinEnd::kFailed:
    // Ends only verify gives.
    case JoinEnd::kUnchecked:
    case JoinEnd::kDamagedRecord:
    case JoinEnd::kShortPiece:
    case JoinEnd::kMissingPiece:
    case JoinEnd::kUnreadable:
    case JoinEnd::kSealBroken:
    case JoinEnd::kWrongPassword:
    case JoinEnd::kNoSet: return kExitFailed;
    case JoinEnd::kSealNewer:
    case JoinEnd::kRefused: return kExitRefused;
    case JoinEnd::kAbandoned:
    case JoinEnd::kCancelled: return kExitGivenUp;
    case JoinEnd::kStopped:
      ui.Notice(texts::kStopped);
      return kExitGivenUp;
  }
  return kExitFailed;
}

// --- Recovery files --------------------------------------------------------

void Say(const std::string& text) { Write(Stream::kErr, "kelvaros: " + text + "\n"); }

// Whether the set can record every text of the job in the recorded code
// page; false (told) when not. Nothing has been written.
bool RecordableTexts(const SplitJob& job) {
  PieceTrailer unused;
  RecordedText unfit = RecordedText::kBaseName;
  if (RecordSplitTexts(job, &unused, &unfit)) return true;
  std::string what;
  switch (unfit) {
    case RecordedText::kBaseName:
      what = Format(Msg().kUnrecordableBaseName,
                    {ShownName(FileNamePart(JoinPath(job.destination_folder, job.base_name)))});
      break;
    case RecordedText::kOutputName:
      what = job.self_joining && !job.sfx.extraction_path.empty()
                 ? Format(Msg().kUnrecordablePath, {ShownName(job.sfx.extraction_path)})
                 : Format(Msg().kUnrecordableName, {ShownName(FileNamePart(SourceNameOf(job)))});
      break;
    case RecordedText::kAgreementTitle: what = Msg().kUnrecordableLicenseTitle; break;
    case RecordedText::kAgreement: what = Msg().kUnrecordableLicense; break;
    case RecordedText::kCommentTitle: what = Msg().kUnrecordableCommentTitle; break;
    case RecordedText::kComment: what = Msg().kUnrecordableComment; break;
    case RecordedText::kCommand: what = Msg().kUnrecordableCommand; break;
  }
  const std::string code_page = std::to_string(platform::RecordCodePage());
  Say(Format(Msg().kNotRecordable, {what, code_page}));
  return false;
}

// The recovery library's progress as the console's progress line.
recovery::Progress ConsoleProgress(ConsoleUi& ui, const RunningFlag& running,
                                   const std::string& status) {
  ui.SetStatus(status);
  return ProgressOnBar(ui, running);
}

std::string StatusText(recovery::Status status, const std::string& path) {
  const std::string shown = ShownName(path);
  switch (status) {
    case recovery::Status::kDone: return Msg().kStatusDone;
    case recovery::Status::kReadFailed: return Format(Msg().kCannotRead, {shown});
    case recovery::Status::kWriteFailed: return Format(Msg().kCannotWrite, {shown});
    case recovery::Status::kStopped: return Msg().kStatusStopped;
    case recovery::Status::kRefused: return Msg().kStatusRefused;
    case recovery::Status::kNoMemory: return Msg().kStatusNoMemory;
    case recovery::Status::kNotEnough: return Msg().kStatusNotEnough;
    case recovery::Status::kUnsolvable: return Msg().kStatusUnsolvable;
    case recovery::Status::kCheckFailed: return Format(Msg().kStatusCheckFailed, {shown});
    case recovery::Status::kTooManyMissing:
      return Format(Msg().kStatusTooManyMissing, {std::to_string(recovery::kMaxRebuiltSlices)});
    case recovery::Status::kNoSpace: return Format(Msg().kStatusNoSpace, {shown});
  }
  return Msg().kStatusFailed;
}

// What became of the recovery files made for a set just written (the
// pieces read back): kExitDone when they were made.
int TellSetRecovery(const MadeSetRecovery& made, uint64_t block_size, ConsoleUi& ui, bool quiet) {
  switch (made.plan_result) {
    case PlanResult::kReady: break;
    case PlanResult::kNoSet:
      Say(Msg().kNoRecoveryUnreadable);
      return kExitFailed;
    case PlanResult::kTooManyBlocks:
      Say(Msg().kNoRecoveryTooManyBlocks);
      return kExitFailed;
    case PlanResult::kBadBlockSize:
      Say(Msg().kNoRecoveryBlockNotMultiple);
      return kExitFailed;
    case PlanResult::kBlockTooLarge:
      Say(Msg().kNoRecoveryBlockTooLarge);
      return kExitFailed;
  }
  ui.FinishProgress();
  const recovery::CreateResult& result = made.created;
  const SetRecoveryPlan& plan = made.plan;
  if (result.status == recovery::Status::kNoSpace) {
    Say(Format(Msg().kNoRecoveryNoSpace,
               {StatusText(result.status, result.path), std::to_string(result.needed)}));
    return kExitFailed;
  }
  if (result.status != recovery::Status::kDone) {
    Say(Format(Msg().kNoRecoveryBecause, {StatusText(result.status, result.path)}));
    return result.status == recovery::Status::kStopped ? kExitGivenUp : kExitFailed;
  }
  if (!quiet) {
    Say(Format(Msg().kRecoveryMade,
               {ShownName(FileNamePart(result.written.front())),
                Count(result.written.size() - 1, Msg().kVolumeFileOne, Msg().kVolumeFileMany),
                Count(plan.recovery_blocks, Msg().kRecoveryBlockOne, Msg().kRecoveryBlockMany),
                Count(plan.source_blocks, Msg().kBlockOne, Msg().kBlockMany),
                std::to_string(plan.block_size)}));
  }
  if (plan.rebuildable_pieces == 0) {
    Say(Format(Msg().kRecoveryRebuildsNone,
               {Count(plan.largest_piece_blocks, Msg().kBlockOne, Msg().kBlockMany),
                Count(plan.recovery_blocks, Msg().kRecoveryBlockOne, Msg().kRecoveryBlockMany),
                block_size != 0 ? Msg().kOrLargerBlockSize : ""}));
  } else if (!quiet) {
    Say(Count(plan.rebuildable_pieces, Msg().kRecoveryRebuildsOne, Msg().kRecoveryRebuildsMany));
  }
  return kExitDone;
}

// The recovery set beside a first piece, its notes told. False (told) when
// there is none or it cannot be used.
// `named`: the recovery file given with --par2 (empty: those beside the set).
bool LoadSetRecovery(const std::string& first_piece, recovery::RecoverySet* set, bool tell_absent,
                     const std::string& named = std::string()) {
  std::vector<std::string> files = SetRecoveryFiles(first_piece, named);
  if (files.empty()) {
    if (tell_absent) {
      Say(Format(Msg().kNoRecoveryFilesBeside,
                 {ShownName(first_piece),
                  ShownName(SetNames::FromFirstPiece(first_piece).RecoveryBase())}));
    }
    return false;
  }
  recovery::LoadResult loaded = recovery::LoadRecoverySet(files, set);
  for (const std::string& note : set->notes) Say(ShownName(note));
  if (loaded != recovery::LoadResult::kLoaded) {
    Say(Msg().kRecoveryUnusable);
    return false;
  }
  return true;
}

// One line per piece that is not intact, then the verdict.
// `to`: standard error where standard output carries a joined file.
void TellReport(const recovery::VerifyReport& report, bool list_intact, Stream to = Stream::kOut) {
  std::vector<recovery::FileCheck> files = report.files;  // by name, as the pieces go
  std::sort(files.begin(), files.end(),
            [](const recovery::FileCheck& a, const recovery::FileCheck& b) { return a.name < b.name; });
  for (const recovery::FileCheck& file : files) {
    std::string name = ShownName(file.name);
    switch (file.state) {
      case recovery::FileState::kIntact:
        if (list_intact) Write(to, Format(Msg().kPieceIntact, {name}));
        break;
      case recovery::FileState::kMissing:
        Write(to, Format(Msg().kPieceMissing, {name}));
        break;
      case recovery::FileState::kDamaged:
        Write(to,
              Format(Msg().kPieceDamaged,
                     {name, std::to_string(file.good_count),
                      Count(file.slice_count, Msg().kBlockOne, Msg().kBlockMany)}));
        break;
    }
  }
}

std::string VerdictText(const recovery::VerifyReport& report) {
  size_t bad = report.Damaged();
  std::string text =
      Format(Msg().kMissingOrDamaged, {Count(bad, Msg().kPieceOne, Msg().kPieceMany),
                                       Count(report.missing_slices, Msg().kBlockOne,
                                             Msg().kBlockMany)});
  if (report.Repairable() && report.missing_slices > recovery::kMaxRebuiltSlices) {
    return text + StatusText(recovery::Status::kTooManyMissing, std::string());
  }
  if (report.Repairable()) {
    return text + Format(Msg().kCanRebuild, {Count(report.recovery_slices, Msg().kRecoveryBlockOne,
                                                   Msg().kRecoveryBlockMany)});
  }
  return text + Format(Msg().kCannotRebuild, {Count(report.Shortfall(), Msg().kMoreRecoveryBlockOne,
                                                    Msg().kMoreRecoveryBlockMany)});
}

// verify of another tool's volumes read to their end: a line per volume
// their checksum file lists, then what was checked; -1 when the check
// ended otherwise (told as for any set).
int VolumesVerified(const DecodeCheck& check, bool quiet) {
  const std::string count = std::to_string(check.volumes);
  switch (check.result) {
    case JoinEnd::kUnchecked:
      if (!quiet) Say(Format(texts::kVolumesReadUnchecked, {count}));
      return kExitDone;
    case JoinEnd::kJoined:
    case JoinEnd::kChecksumFailed:
      break;
    default:
      return -1;
  }
  const VolumesVerdict& verdict = check.verdict;
  const std::string list = ShownName(FileNamePart(verdict.list_path));
  for (const CheckedVolume& volume : verdict.volumes) {
    const std::string name = ShownName(FileNamePart(volume.path));
    if (!volume.intact) {
      Write(Stream::kOut, Format(texts::kVolumeListedDamaged, {name, DigestName(verdict.kind), list}));
    } else if (!quiet) {
      Write(Stream::kOut, Format(Msg().kPieceIntact, {name}));
    }
  }
  if (verdict.whole_listed && !verdict.whole_intact) Say(Format(texts::kJoinedFileMismatch, {list}));
  if (verdict.AllIntact()) {
    if (!quiet) Say(Format(texts::kVolumesChecked, {list, count}));
    return kExitDone;
  }
  Say(Format(texts::kVolumesNotAllIntact, {list, count}));
  return kExitFailed;
}

// verify without recovery files: the whole set decoded, its CRC-32 compared.
// `without`: why the recovery files do not take part ("no recovery files").
int VerifyByDecoding(const CommandLine& line, ConsoleUi& ui, const RunningFlag& running,
                     const std::string& without) {
  std::string preset;
  bool given = false;
  if (!PresetPassword(line, &preset, &given)) return kExitRefused;
  ui.SetStatus(texts::kVerifying);
  ui.SetProgressRange(1000);
  DecodeCheck check = CheckSetByDecoding(
      line.path, [given, preset] { return JoinPassword(given, preset); }, running,
      [&ui](uint64_t done, uint64_t total) {
        ui.SetProgressPosition(total == 0 ? 1000 : static_cast<uint32_t>(done * 1000 / total));
      });
  ui.FinishProgress();
  if (check.other_tools) {
    const int told = VolumesVerified(check, line.quiet);
    if (told >= 0) return told;
  }
  const std::string piece = ShownName(check.piece);
  switch (check.result) {
    case JoinEnd::kJoined:
      if (!line.quiet) Say(Format(Msg().kDecodesIntact, {without}));
      return kExitDone;
    case JoinEnd::kUnchecked:
      if (!line.quiet) Say(Format(Msg().kDecodesUnchecked, {without}));
      return kExitDone;
    case JoinEnd::kChecksumFailed:
      Say(Msg().kCrcMismatch);
      return kExitFailed;
    case JoinEnd::kShortPiece:
      Say(Format(Msg().kPieceCutShort, {piece}));
      return kExitFailed;
    case JoinEnd::kDamagedRecord:
      Say(Format(Msg().kPieceBadRecord, {piece}));
      return kExitFailed;
    case JoinEnd::kSealBroken:
      Say(Format(Msg().kPieceSealBroken, {piece}));
      return kExitFailed;
    case JoinEnd::kWrongPassword:
      Write(Stream::kErr, std::string(texts::kBadPassword) + "\n");
      return kExitFailed;
    case JoinEnd::kSealNewer:
      Write(Stream::kErr, std::string(texts::kSealNewer) + "\n");
      return kExitRefused;
    case JoinEnd::kMissingPiece:
      // A piece of no bytes is there, but holds nothing of the set.
      Say(Format(platform::SameFile(check.piece, check.piece) ? Msg().kPieceEmpty
                                                               : Msg().kPieceAbsent,
                 {piece}));
      return kExitFailed;
    case JoinEnd::kUnreadable:
      Say(Format(Msg().kCannotRead, {piece}));
      return kExitFailed;
    case JoinEnd::kNoSet:
      Write(Stream::kErr, std::string(texts::kNoSetInformation) + "\n");
      return kExitRefused;
    case JoinEnd::kCancelled: return kExitGivenUp;
    case JoinEnd::kStopped:
      ui.Notice(texts::kStopped);
      return kExitGivenUp;
    // Ends only a join gives.
    case JoinEnd::kFailed:
    case JoinEnd::kRefused:
    case JoinEnd::kAbandoned: break;
  }
  return kExitFailed;
}

enum class RepairOutcome { kNothing, kRepaired, kCannot, kFailed, kStopped };

// The end of a repair told; `repairing`: it had begun rebuilding.
RepairOutcome TellRepairEnd(const SetRepair& repair, bool repairing) {
  for (const std::string& note : repair.notes) Say(ShownName(note));
  switch (repair.result) {
    case SetRepairResult::kIntact: return RepairOutcome::kNothing;
    case SetRepairResult::kRepaired:
      for (const std::string& name : repair.rebuilt) Say(Format(Msg().kRebuilt, {ShownName(name)}));
      return RepairOutcome::kRepaired;
    case SetRepairResult::kForeign:
      // Recovery files left from another set of the same name find no
      // piece intact: they must not turn these pieces into that set's.
      Say(Msg().kForeignRecovery);
      return RepairOutcome::kCannot;
    case SetRepairResult::kNotEnough:
      Say(Format(Msg().kCannotRepairShort,
                 {Count(repair.report.Shortfall(), Msg().kMoreRecoveryBlockOne,
                        Msg().kMoreRecoveryBlockMany)}));
      return RepairOutcome::kCannot;
    case SetRepairResult::kUnusable:
      Say(Msg().kRecoveryUnusable);
      return RepairOutcome::kFailed;
    case SetRepairResult::kStopped:
    case SetRepairResult::kFailed:
    case SetRepairResult::kNoRecoveryFiles:
      break;
  }
  if (!repairing) {
    Say(StatusText(repair.status, repair.path));
    return repair.status == recovery::Status::kStopped ? RepairOutcome::kStopped
                                                       : RepairOutcome::kFailed;
  }
  Say(Format(Msg().kCannotRepairBecause, {StatusText(repair.status, repair.path)}));
  if (repair.status == recovery::Status::kStopped) return RepairOutcome::kStopped;
  return repair.status == recovery::Status::kNotEnough ||
                 repair.status == recovery::Status::kUnsolvable ||
                 repair.status == recovery::Status::kTooManyMissing
             ? RepairOutcome::kCannot
             : RepairOutcome::kFailed;
}

// A repair and a join that repairs, on the console: the recovery files'
// notes, each step's progress line, the pieces not intact, the end.
class ConsoleRepairView : public JoinRepairView {
 public:
  ConsoleRepairView(ConsoleUi& ui, const RunningFlag& running, bool list)
      : ui_(ui), running_(running), list_(list) {}

  // What a join checks again once pieces were rebuilt.
  std::function<JoinEnd()> before_join;
  // Where the pieces' report goes: standard error when standard output
  // carries the joined file.
  Stream report_to = Stream::kOut;

  RepairOutcome outcome() const { return outcome_; }

  void Loaded(const std::vector<std::string>& notes) override {
    for (const std::string& note : notes) Say(ShownName(note));
  }
  recovery::Progress StepBegins(RepairStep step) override {
    repairing_ = step == RepairStep::kRepairing;
    return ConsoleProgress(ui_, running_, repairing_ ? Msg().kRepairing : texts::kVerifying);
  }
  void Found(const recovery::VerifyReport& report) override {
    ui_.FinishProgress();
    TellReport(report, list_, report_to);
  }
  void Ended(const SetRepair& repair) override {
    ui_.FinishProgress();
    outcome_ = TellRepairEnd(repair, repairing_);
  }
  void RepairingFirst() override {
    Say(Msg().kRepairingFirst);
  }
  void RepairingAfterJoin() override { Say(Msg().kTryingRecovery); }
  void VerifyingFirst() override { Say(Msg().kVerifyingFirst); }
  JoinEnd BeforeJoinAfterRepair() override {
    return before_join ? before_join() : JoinEnd::kJoined;
  }
  void JoiningAgain() override { Say(Msg().kJoiningAgain); }

 private:
  ConsoleUi& ui_;
  const RunningFlag& running_;
  bool list_;
  bool repairing_ = false;
  RepairOutcome outcome_ = RepairOutcome::kFailed;
};

// A split's recovery files on the console: the set it replaced goes once
// the new one is written, then the recovery files' progress line.
class ConsoleSplitRecoveryView : public SplitRecoveryView {
 public:
  ConsoleSplitRecoveryView(ConsoleUi& ui, const RunningFlag& running,
                           std::function<bool(int)> written)
      : ui_(ui), running_(running), written_(std::move(written)) {}
  bool SplitWritten(int pieces) override {
    ui_.FinishProgress();
    return written_(pieces);
  }
  recovery::Progress MakingBegins() override {
    return ConsoleProgress(ui_, running_, Msg().kMakingRecovery);
  }

 private:
  ConsoleUi& ui_;
  const RunningFlag& running_;
  std::function<bool(int)> written_;
};

// "500K", "2M", "512001B": a size as -s takes it, in its largest whole unit.
std::string SizeWords(uint64_t bytes) {
  if (bytes % kMiB == 0) return std::to_string(bytes / kMiB) + "M";
  if (bytes % kKiB == 0) return std::to_string(bytes / kKiB) + "K";
  return std::to_string(bytes) + "B";
}

// A split whose pieces would not be larger than the buffer: told with the
// smallest piece size that buffer accepts.
void TellPiecesBelowBuffer(const SplitRequest& request, const SplitCheck& check) {
  const uint64_t buffer = check.buffer_size;
  std::string text =
      request.mode == SplitMode::kByCount
          ? Format(Msg().kPiecesOfBytes, {std::to_string(check.piece_size), request.value_text})
          : Format(Msg().kPiecesOfSize, {SizeWords(check.piece_size)});
  text = Format(Msg().kPiecesBelowBuffer,
                {text, std::to_string(buffer / kKiB), SizeWords(buffer + 1)});
  if (request.mode == SplitMode::kByCount) text += Msg().kCutFewer;
  if (buffer > 400 * kKiB) text += Msg().kSmallerBuffer;
  Say(text);
}

// The split's own refusals, told before a password is asked or anything is
// written: kExitDone when none applies (the engine's checks follow).
int CheckBeforeSplit(const SplitRequest& request, bool force, int* old_count) {
  *old_count = 0;
  if (!request.source_path.empty() && !CheckSource(request.source_path)) return kExitFailed;
  if (!CheckFolderGiven(request.destination_folder)) return kExitRefused;
  SplitJob job;
  SplitCheck check = CheckSplitRequest(request, &job, PasswordCheck::kLater);
  if (!check.ok) {
    if (check.message != texts::kBufferLargerThanPiece) return kExitDone;
    TellPiecesBelowBuffer(request, check);
    return kExitRefused;
  }
  return CheckSetReplaced(FirstPieceOf(job), force, old_count) ? kExitDone : kExitRefused;
}

// An encrypted split's password: given (a file, the environment) or asked
// for twice on the terminal. kExitDone when *request holds it.
int SplitPassword(const CommandLine& line, ConsoleUi& ui, SplitRequest* request) {
  bool given = false;
  if (!PresetPassword(line, &request->password, &given)) return kExitRefused;
  if (given) return kExitDone;
  // Ask only for a request that passes every other check; a refusal shows
  // as usual.
  SplitJob unused;
  if (!ReadSplitJob(*request, ui, &unused, nullptr, PasswordCheck::kLater)) return kExitRefused;
  if (!HasTerminal()) {
    ui.Notice(std::string("kelvaros: ") + Msg().kNoPasswordSource);
    return kExitGivenUp;
  }
  std::string again;
  if (!AskSecret(Msg().kPasswordPrompt, &request->password) || request->password.empty()) {
    return kExitGivenUp;
  }
  if (!AskSecret(Msg().kPasswordAgainPrompt, &again) || again.empty()) return kExitGivenUp;
  if (again != request->password) {
    ui.Notice(std::string("kelvaros: ") + Msg().kPasswordsDiffer);
    return kExitRefused;
  }
  return kExitDone;
}

}  // namespace

int RunSplitCommand(const CommandLine& line) {
  RunningFlag running{1};
  InstallStopHandler(&running);

  SplitRequest request = line.split;
  if (request.self_joining && !ReadSfxOptions(line, &request.sfx)) return kExitRefused;
  if (line.recovery) {
    if (line.recovery_percent == 0) {
      Say(Msg().kBadRecoveryPercent);
      return kExitRefused;
    }
    if (line.block_size_given && line.block_size == 0) {
      Say(Msg().kBadBlockSize);
      return kExitRefused;
    }
  }

  int old_count = 0;
  const int refused = CheckBeforeSplit(request, line.force, &old_count);
  if (refused != kExitDone) return refused;

  ConsoleUi ui(line.quiet, nullptr);
  if (request.encrypt) {
    const int password = SplitPassword(line, ui, &request);
    if (password != kExitDone) return password;
  }

  SplitJob job;
  if (!ReadSplitJob(request, ui, &job)) return kExitRefused;
  if (!RecordableTexts(job)) return kExitRefused;
  const uint8_t* joiner_data = nullptr;
  size_t joiner_size = 0;
  platform::EmbeddedJoiner(&joiner_data, &joiner_size);
  if (line.recovery && line.block_size_given) {
    // A block larger than every piece holds only padding: a typing slip
    // that would fill the disk with recovery data.
    const uint64_t largest = LargestPieceBound(job, job.self_joining ? joiner_size : 0);
    if (line.block_size > largest) {
      Say(Format(Msg().kBlockSizeTooLarge, {std::to_string(largest)}));
      return kExitRefused;
    }
  }
  WarnUnfitSourceName(SourceNameOf(job));
  if (!MakeFolder(job.destination_folder)) return kExitFailed;
  // With a checksum file the source goes only once it is written too (with
  // recovery files, once they are: SplitWithRecovery).
  const bool delete_source = line.delete_after && !line.checksum_file;
  RunContext context{ui, running, [delete_source] { return delete_source; },
                     nullptr};
  context.blowfish_pauses = false;  // no window to keep responsive
  context.threads = line.threads;
  ImageJoinerProgramWriter joiner(joiner_data, joiner_size);
  std::unique_ptr<SourceDigestWhileSplitting> digest;
  std::unique_ptr<PieceDigestsWhileSplitting> piece_digests;
  if (line.checksum_file) {
    digest = std::make_unique<SourceDigestWhileSplitting>();
    piece_digests = std::make_unique<PieceDigestsWhileSplitting>();
  }
  const SetNames names = SetNamesOf(job);
  const std::string& first = names.first_piece();
  // The set replaced with -f: its further pieces go once the new set is
  // complete; then the checksum file, when asked for.
  int checksum = kExitDone;
  auto written = [&line, &names, &job, &first, &digest, &piece_digests, &running, &checksum,
                  old_count](int pieces) {
    const bool left_removed =
        !line.force || RemoveLeftPieces(names, pieces, old_count, job.source_path, line.quiet);
    if (line.checksum_file) {
      checksum = MakeChecksumFile(first, pieces, SourceNameOf(job), *digest, *piece_digests,
                                  running, line.quiet);
    }
    return left_removed;
  };
  if (!line.recovery) {
    int pieces = 0;
    const SplitOutcome outcome =
        RunSplit(job, context, &joiner, piece_digests.get(), &pieces, digest.get());
    ui.FinishProgress();
    int status = SplitExit(outcome, ui);
    if (status != kExitDone) return status;
    if (!written(pieces)) status = kExitFailed;
    if (checksum != kExitDone) status = checksum;
    if (!line.delete_after || !line.checksum_file) return status;
    if (checksum != kExitDone) {
      Say(Format(Msg().kSourceKeptNoChecksum, {ShownName(job.source_path)}));
      return status;
    }
    if (!RemoveSourceAfterChecksumFile(job.source_path, first, pieces)) {
      Say(Format(Msg().kSourceKeptNotSynced, {ShownName(job.source_path)}));
      return kExitFailed;
    }
    return status;
  }
  SplitRecoveryRequest protect;
  protect.percent = line.recovery_percent;
  protect.block_size = line.block_size;
  protect.delete_source = [&line, &checksum] { return line.delete_after && checksum == kExitDone; };
  protect.source_observer = digest.get();
  protect.piece_observer = piece_digests.get();
  ConsoleSplitRecoveryView view(ui, running, written);
  const SplitRecoveryEnd end = SplitWithRecovery(job, context, &joiner, protect, view);
  ui.FinishProgress();
  int status = SplitExit(end.split, ui);
  if (status != kExitDone) return status;
  if (!end.split_written_ok) status = kExitFailed;
  if (checksum != kExitDone) status = checksum;
  const int made = TellSetRecovery(end.made, line.block_size, ui, line.quiet);
  if (made != kExitDone) status = made;
  if (line.delete_after && checksum != kExitDone) {
    Say(Format(Msg().kSourceKeptNoChecksum, {ShownName(job.source_path)}));
    return status;
  }
  switch (end.source) {
    case SourceEnd::kNotAsked:
    case SourceEnd::kRemoved:
      break;
    case SourceEnd::kKeptNoRecovery:
      Say(Format(Msg().kSourceKeptNoRecovery, {ShownName(job.source_path)}));
      break;
    case SourceEnd::kKeptNotSynced:
      Say(Format(Msg().kSourceKeptNotSynced, {ShownName(job.source_path)}));
      return kExitFailed;
  }
  return status;
}

namespace {

// join -o -: no folder or output file to check; the pieces' report and
// every message go to standard error.
int JoinToStandardOutput(const CommandLine& line, ConsoleUi& ui, RunningFlag& running) {
  RunContext context{ui, running, [] { return false; }, nullptr};
  context.blowfish_pauses = false;
  context.threads = line.threads;
  ConsoleRepairView view(ui, running, false);
  view.report_to = Stream::kErr;
  view.before_join = [&ui]() {
    ui.FinishProgress();
    return JoinEnd::kJoined;
  };
  const JoinRepairEnd end = JoinWithRepair(line.join, context, view);
  ui.FinishProgress();
  return JoinExit(end.outcome, ui);
}

}  // namespace

int RunJoinCommand(const CommandLine& line) {
  RunningFlag running{1};
  InstallStopHandler(&running);

  std::string preset;
  bool given = false;
  if (!PresetPassword(line, &preset, &given)) return kExitRefused;
  // A second join after a repair takes the password given at the first.
  auto answered = std::make_shared<std::string>();
  ConsoleUi ui(line.quiet, [given, preset, answered] {
    if (answered->empty()) *answered = JoinPassword(given, preset);
    return *answered;
  });

  const JoinRequest& request = line.join;
  if (request.to_standard_output) return JoinToStandardOutput(line, ui, running);
  if (!CheckFolderGiven(request.destination_folder)) return kExitRefused;
  // The output checked and the folder made only for a run the engine will
  // not refuse at once; the engine tells its own refusals.
  bool readable = false;
  if (!CheckJoinOutput(request.first_piece, request.destination_folder, line.force, &readable)) {
    return kExitRefused;
  }
  ProgramOptions unused;
  const char* refusal = nullptr;
  if (readable && CheckOptions(request.options, &unused, &refusal) &&
      !MakeFolder(request.destination_folder)) {
    return kExitFailed;
  }
  const bool delete_pieces = line.delete_after;
  RunContext context{ui, running, [delete_pieces] { return delete_pieces; },
                     nullptr};
  context.blowfish_pauses = false;  // no window to keep responsive
  context.threads = line.threads;
  ConsoleRepairView view(ui, running, false);
  // A rebuilt first piece makes the set readable only now: its output is
  // checked and its folder made as they would have been at first.
  view.before_join = [&]() {
    ui.FinishProgress();
    if (readable) return JoinEnd::kJoined;
    if (!CheckJoinOutput(request.first_piece, request.destination_folder, line.force,
                         &readable)) {
      return JoinEnd::kRefused;
    }
    if (readable && CheckOptions(request.options, &unused, &refusal) &&
        !MakeFolder(request.destination_folder)) {
      return JoinEnd::kFailed;
    }
    return JoinEnd::kJoined;
  };
  const JoinRepairEnd end = JoinWithRepair(request, context, view);
  ui.FinishProgress();
  if (end.repair.result == SetRepairResult::kIntact) {
    Say(Msg().kRecoveryFindsIntact);
  }
  return JoinExit(end.outcome, ui);
}

// info of a first piece without a trailer: another tool's volumes, when
// it is the first of them.
static int VolumeSetInfo(const CommandLine& line) {
  VolumeSet set;
  if (!FindVolumeSet(line.path, &set)) {
    Write(Stream::kErr, std::string(texts::kNoSetInformation) + "\n");
    return kExitFailed;
  }
  if (line.json) {
    Write(Stream::kOut, VolumeSetJson(set));
    return kExitDone;
  }
  std::string text = Format(texts::kSummaryVolumes, {ShownName(set.output_name),
                                                     std::to_string(set.count),
                                                     std::to_string(set.present)});
  for (int i = 0; i < set.count; ++i) {
    const std::string path = set.names.Piece(i);
    const uint64_t size = platform::FileSize(path);
    const std::string name = ShownName(FileNamePart(path));
    text += size > 0 ? Format(texts::kSummaryVolume, {name, std::to_string(size)})
                     : Format(texts::kSummaryVolumeMissing, {name});
  }
  text += set.listed() ? Format(texts::kSummaryChecksumList,
                                {ShownName(FileNamePart(set.list.path)), DigestName(set.list.kind),
                                 std::to_string(set.list.entries.size())})
                       : std::string(texts::kSummaryNoChecksumList);
  Write(Stream::kOut, text);
  return kExitDone;
}

int RunInfoCommand(const CommandLine& line) {
  SetDescription set;
  switch (ReadSetDescription(line.path, &set)) {
    case SummaryResult::kShown:
      break;
    case SummaryResult::kNotFound:
      Write(Stream::kErr, std::string(texts::kCaptionError) + ": " +
                              texts::kSourceNotFound + "\n");
      return kExitFailed;
    case SummaryResult::kNoTrailer:
      return VolumeSetInfo(line);
    case SummaryResult::kUnchanged:
      // The window program keeps its box as it was when the name has no
      // -000 or .000; a command line has no earlier answer to keep, so the
      // summary of the valid trailer is shown all the same.
      break;
  }
  set.recovery = DescribeRecoveryFiles(line.path);
  if (line.json) {
    Write(Stream::kOut, SetDescriptionJson(set));
    return kExitDone;
  }
  // The window program's four lines, with names safe for a terminal and
  // the size in MB as it is, however large.
  const PieceTrailer& trailer = set.trailer;
  Write(Stream::kOut, BuildSetSummary(ShownName(platform::RecordedToNative(trailer.base_file_name)),
                                      ShownName(platform::RecordedToNative(trailer.output_file_name)),
                                      trailer.total_size,
                                      trailer.encrypted != 0, trailer.compressed != 0));
  if (trailer.encrypted != 0) {
    char cipher[128];
    std::snprintf(cipher, sizeof cipher, texts::kSummaryCipher, CipherName(trailer.cipher).c_str());
    Write(Stream::kOut, cipher);
  }
  Write(Stream::kOut, RecoverySummary(line.path));
  return kExitDone;
}

// verify's own check of the set: by its recovery files, else by decoding it.
static int VerifySet(const CommandLine& line, ConsoleUi& ui, const RunningFlag& running) {
  recovery::RecoverySet set;
  if (SetRecoveryFiles(line.path, line.recovery_file).empty()) {
    return VerifyByDecoding(line, ui, running, Msg().kNoRecoveryFiles);
  }
  // Recovery files that cannot be used (cut short, damaged, another set's)
  // leave the check that needs none.
  if (!LoadSetRecovery(line.path, &set, true, line.recovery_file)) {
    return VerifyByDecoding(line, ui, running, Msg().kRecoveryUnusable);
  }
  for (const std::string& name : DescribedOutsideSet(set, line.path)) {
    char note[600];
    std::snprintf(note, sizeof note, texts::kRecoveryNotAPiece, name.c_str());
    Say(ShownName(note));
  }
  recovery::VerifyReport report;
  std::string path;
  recovery::Status status = recovery::VerifyFiles(
      set, FolderOrCurrent(line.path), ConsoleProgress(ui, running, texts::kVerifying), &report, &path);
  ui.FinishProgress();
  if (status != recovery::Status::kDone) {
    Say(StatusText(status, path));
    return status == recovery::Status::kStopped ? kExitGivenUp : kExitFailed;
  }
  TellReport(report, !line.quiet);
  if (report.AllIntact()) {
    if (!line.quiet) {
      Say(Format(Msg().kAllIntact,
                 {Count(report.files.size(), Msg().kPieceOne, Msg().kPieceMany),
                  Count(report.recovery_slices, Msg().kRecoveryBlockOne,
                        Msg().kRecoveryBlockMany)}));
    }
    return kExitDone;
  }
  Say(VerdictText(report));
  return kExitFailed;
}

int RunVerifyCommand(const CommandLine& line) {
  RunningFlag running{1};
  InstallStopHandler(&running);
  ConsoleUi ui(line.quiet, nullptr);
  // The checksum file beside the set, when there is one, first; the set's
  // own check follows whatever it finds.
  // Another tool's volumes have their own checksum file, checked as they
  // are read.
  VolumeSet volumes;
  SetDescription described;
  const bool other_tools = ReadSetDescription(line.path, &described) == SummaryResult::kNoTrailer &&
                           FindVolumeSet(line.path, &volumes);
  const int checksum =
      other_tools ? kExitDone : VerifyChecksumFile(line.path, running, line.quiet);
  if (checksum == kExitGivenUp) return checksum;
  const int verified = VerifySet(line, ui, running);
  return verified != kExitDone ? verified : checksum;
}

int RunRepairCommand(const CommandLine& line) {
  RunningFlag running{1};
  InstallStopHandler(&running);
  ConsoleUi ui(line.quiet, nullptr);
  ConsoleRepairView view(ui, running, false);
  const SetRepair repair = RepairSet(line.path, line.threads, running, view, line.recovery_file);
  switch (repair.result) {
    case SetRepairResult::kNoRecoveryFiles:
      Say(Format(Msg().kNoRecoveryFilesBeside,
                 {ShownName(line.path),
                  ShownName(SetNames::FromFirstPiece(line.path).RecoveryBase())}));
      return kExitRefused;
    case SetRepairResult::kUnusable: return kExitRefused;
    default: break;
  }
  switch (view.outcome()) {
    case RepairOutcome::kNothing:
      if (!line.quiet) Say(Msg().kNothingToRepair);
      return kExitDone;
    case RepairOutcome::kRepaired: return kExitDone;
    case RepairOutcome::kStopped: return kExitGivenUp;
    case RepairOutcome::kCannot:
    case RepairOutcome::kFailed: return kExitFailed;
  }
  return kExitFailed;
}

}  // namespace kelvaros::cli
