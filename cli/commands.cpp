// split, join and info: the command line turned into engine requests, the
// password found, the engine run on this thread, the outcome turned into an
// exit status.
#include "cli/commands.h"

#include <cstdlib>
#include <fstream>
#include <string>

#include "cli/console_ui.h"
#include "cli/destination.h"
#include "cli/embedded_joiner.h"
#include "cli/set_json.h"
#include "cli/terminal.h"
#include "core/join_engine.h"
#include "core/joiner_image.h"
#include "core/naming.h"
#include "core/options.h"
#include "core/set_summary.h"
#include "core/split_engine.h"
#include "core/split_job.h"
#include "core/texts.h"

namespace kelvaros::cli {
namespace {

// The caption of the program's own password messages, as the window
// program's password box uses its own name.
constexpr char kProgramCaption[] = "kelvaros";
constexpr char kPasswordPrompt[] = "Password: ";
constexpr char kPasswordAgainPrompt[] = "Password again: ";
constexpr char kNoPasswordSource[] =
    "kelvaros: no password: give --password-file, set KELVAROS_PASSWORD, or "
    "run on a terminal";

std::string FolderOf(const std::string& path) {
  std::string folder = ParentFolder(path);
  return folder.empty() ? std::string(".") : folder;
}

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
      Write(Stream::kErr, "kelvaros: cannot read the password file '" +
                              line.password_file + "'\n");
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
    Write(Stream::kErr, std::string(kNoPasswordSource) + "\n");
    return std::string();
  }
  for (;;) {
    std::string answer;
    if (!AskSecret(kPasswordPrompt, &answer)) return std::string();
    if (answer.size() <= kMaxPassword) return answer;
    too_long();
  }
}

// A comment or agreement file's text as the joiner program shows it: its
// bytes, with line breaks as carriage return and line feed.
bool ReadTextFile(const std::string& path, std::string* text) {
  constexpr size_t kMaxText = 16u << 20;
  std::string bytes;
  if (!ReadSmallFile(path, kMaxText, &bytes)) return false;
  text->clear();
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) text->push_back('\r');
    text->push_back(bytes[i]);
  }
  return true;
}

// The self-joining options of the command line; false (told) when a file
// cannot be read or a path is too long for its field.
bool ReadSfxOptions(const CommandLine& line, SfxOptions* sfx) {
  auto refuse = [](const std::string& text) {
    Write(Stream::kErr, "kelvaros: " + text + "\n");
    return false;
  };
  constexpr size_t kMaxSfxPath = 260;  // bytes, as the trailer's name field
  if (line.sfx_comment) {
    sfx->comment_flag = 1;
    sfx->comment_title = line.sfx_comment_title;
    if (!line.sfx_comment_file.empty() && !ReadTextFile(line.sfx_comment_file, &sfx->comment_text)) {
      return refuse("cannot read the comment file '" + line.sfx_comment_file + "'");
    }
  }
  if (line.sfx_license) {
    sfx->agreement_flag = 1;
    sfx->agreement_title = line.sfx_license_title;
    if (!line.sfx_license_file.empty() &&
        !ReadTextFile(line.sfx_license_file, &sfx->agreement_text)) {
      return refuse("cannot read the licence file '" + line.sfx_license_file + "'");
    }
  }
  sfx->silent_flag = line.sfx_silent ? 1 : 0;
  sfx->overwrite_flag = line.sfx_overwrite ? 1 : 0;
  if (line.sfx_path.size() > kMaxSfxPath) {
    return refuse("--sfx-path: the path is longer than 260 bytes");
  }
  sfx->extraction_path = line.sfx_path;
  if (line.sfx_run) {
    sfx->autorun_flag = 1;
    sfx->autorun_command = line.sfx_command;
  }
  if (line.sfx_icon) {
    if (line.sfx_icon_file.size() > kMaxSfxPath) {
      return refuse("--sfx-icon: the path is longer than 260 bytes");
    }
    sfx->icon_flag = 1;
    sfx->icon_path = line.sfx_icon_file;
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

int JoinExit(JoinOutcome outcome, ConsoleUi& ui) {
  switch (outcome) {
    case JoinOutcome::kCompleted: return kExitDone;
    case JoinOutcome::kChecksumFailed:
    case JoinOutcome::kFailed: return kExitFailed;
    case JoinOutcome::kRefused: return kExitRefused;
    case JoinOutcome::kAbandoned:
    case JoinOutcome::kCancelled: return kExitGivenUp;
    case JoinOutcome::kStopped:
      ui.Notice(texts::kStopped);
      return kExitGivenUp;
  }
  return kExitFailed;
}

}  // namespace

int RunSplitCommand(const CommandLine& line) {
  RunningFlag running{1};
  InstallStopHandler(&running);

  SplitRequest request;
  request.source_path = line.path;
  request.destination_folder = line.folder_given ? line.folder
                                                 : FolderOf(line.path);
  request.base_name = line.base_name_given ? line.base_name
                                           : DefaultBaseName(line.path);
  switch (line.cut) {
    case CutKind::kDefault:
    case CutKind::kPreset: {
      const Preset* preset = FindPreset(
          line.cut == CutKind::kPreset ? line.cut_value : "floppy");
      request.mode = SplitMode::kBySize;
      request.value_text = preset->value;
      request.unit_kb = preset->unit_kb;
      break;
    }
    case CutKind::kSize:
      request.mode = SplitMode::kBySize;
      ParseSizeText(line.cut_value, &request.value_text, &request.unit_kb);
      break;
    case CutKind::kCount:
      request.mode = SplitMode::kByCount;
      request.value_text = line.cut_value;
      break;
  }
  request.keep_extension = line.keep_extension;
  request.compress = line.compress;
  request.encrypt = line.encrypt;
  request.options.buffer_kb = line.buffer_kb;
  request.options.rate = line.rate;
  request.options.skip_checksum = line.no_crc;
  request.options.blowfish = line.cipher == "blowfish";
  request.self_joining = line.sfx;
  if (line.sfx && !ReadSfxOptions(line, &request.sfx)) return kExitRefused;

  ConsoleUi ui(line.quiet, nullptr);
  if (line.encrypt) {
    bool given = false;
    if (!PresetPassword(line, &request.password, &given)) return kExitRefused;
    if (!given) {
      // Ask only for a request that passes every other check: the checks
      // run with a stand-in password first, and a refusal shows as usual.
      SplitRequest probe = request;
      probe.password = "x";
      SplitJob unused;
      if (!CheckSplitRequest(probe, &unused).ok) {
        ReadSplitJob(probe, ui, &unused);
        return kExitRefused;
      }
      if (!HasTerminal()) {
        ui.Notice(kNoPasswordSource);
        return kExitGivenUp;
      }
      std::string again;
      if (!AskSecret(kPasswordPrompt, &request.password) ||
          request.password.empty()) {
        return kExitGivenUp;
      }
      if (!AskSecret(kPasswordAgainPrompt, &again) || again.empty()) {
        return kExitGivenUp;
      }
      if (again != request.password) {
        ui.Notice("kelvaros: the passwords do not match");
        return kExitRefused;
      }
    }
  }

  SplitJob job;
  if (!ReadSplitJob(request, ui, &job)) return kExitRefused;
  WarnUnfitSourceName(job.source_path);
  if (!MakeFolder(job.destination_folder)) return kExitFailed;
  const bool delete_source = line.delete_after;
  RunContext context{ui, running, [delete_source] { return delete_source; },
                     nullptr};
  context.blowfish_pauses = false;  // no window to keep responsive
  if (line.threads != 0) context.threads = line.threads;
  const uint8_t* joiner_data = nullptr;
  size_t joiner_size = 0;
  EmbeddedJoiner(&joiner_data, &joiner_size);
  ImageJoinerWriter joiner(joiner_data, joiner_size);
  SplitOutcome outcome = RunSplit(job, context, &joiner);
  ui.FinishProgress();
  return SplitExit(outcome, ui);
}

int RunJoinCommand(const CommandLine& line) {
  RunningFlag running{1};
  InstallStopHandler(&running);

  std::string preset;
  bool given = false;
  if (!PresetPassword(line, &preset, &given)) return kExitRefused;
  ConsoleUi ui(line.quiet,
               [given, preset] { return JoinPassword(given, preset); });

  JoinRequest request;
  request.first_piece = line.path;
  request.destination_folder = line.folder_given ? line.folder
                                                 : FolderOf(line.path);
  request.options.buffer_kb = line.buffer_kb;
  request.options.rate = line.rate;
  // No window to keep in step with: Ctrl-C is seen within one buffer.
  request.stop_within_piece = true;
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
  // A file that appears at the output path during the join is not
  // replaced either, unless -f.
  request.replace_existing = line.force;
  const bool delete_pieces = line.delete_after;
  RunContext context{ui, running, [delete_pieces] { return delete_pieces; },
                     nullptr};
  context.blowfish_pauses = false;  // no window to keep responsive
  if (line.threads != 0) context.threads = line.threads;
  JoinOutcome outcome = RunJoin(request, context);
  ui.FinishProgress();
  return JoinExit(outcome, ui);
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
      Write(Stream::kErr, std::string(texts::kNoSetInformation) + "\n");
      return kExitFailed;
    case SummaryResult::kUnchanged:
      // The window program keeps its box as it was when the name has no
      // -000 or .000; a command line has no earlier answer to keep, so the
      // summary of the valid trailer is shown all the same.
      break;
  }
  if (line.json) {
    Write(Stream::kOut, SetDescriptionJson(set));
    return kExitDone;
  }
  // The window program's four lines, with names safe for a terminal and
  // the size in MB as it is, however large.
  const PieceTrailer& trailer = set.trailer;
  Write(Stream::kOut, BuildSetSummary(ShownName(trailer.base_file_name),
                                      ShownName(trailer.output_file_name), trailer.total_size,
                                      trailer.encrypted != 0, trailer.compressed != 0));
  return kExitDone;
}

}  // namespace kelvaros::cli
