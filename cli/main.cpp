// The command-line program: kelvaros split | join | info | verify | repair.
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/terminal.h"
#include "kelvaros_version.h"
#include "core/run/texts.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  using namespace kelvaros::cli;
  PrepareConsole();
  // The language of every message, once: the user's (English unless it is
  // Chinese).
  kelvaros::texts::UseLanguage(kelvaros::platform::UserLanguageIsChinese()
                                   ? kelvaros::texts::Language::kChinese
                                   : kelvaros::texts::Language::kEnglish);
  // Plain main: on Windows the arguments arrive in the ANSI code page, the
  // 8-bit system code page that the engines take paths in.
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (args.empty()) {
    Write(Stream::kErr, ShortUsage());
    return kExitRefused;
  }
  CommandLine line;
  std::string error;
  if (!ParseCommandLine(args, &line, &error)) {
    Write(Stream::kErr, "kelvaros: " + error + "\n" + HelpHint());
    return kExitRefused;
  }
  std::string reason;
  if (line.name_codepage != 0 &&
      !kelvaros::platform::SetRecordCodePage(line.name_codepage, &reason)) {
    Write(Stream::kErr, "kelvaros: --name-codepage: " + reason + "\n");
    return kExitRefused;
  }
  switch (line.command) {
    case Command::kHelp:
      Write(Stream::kOut, Usage());
      return kExitDone;
    case Command::kVersion:
      Write(Stream::kOut, std::string("kelvaros ") + KELVAROS_VERSION_TEXT + "\n");
      return kExitDone;
    case Command::kSplit: return RunSplitCommand(line);
    case Command::kJoin: return RunJoinCommand(line);
    case Command::kInfo: return RunInfoCommand(line);
    case Command::kVerify: return RunVerifyCommand(line);
    case Command::kRepair: return RunRepairCommand(line);
    case Command::kNone: break;
  }
  return kExitRefused;
}
