// The commands of the program, each from a parsed command line to an
// exit status.
#pragma once

#include "cli/arguments.h"

namespace kelvaros::cli {

enum ExitStatus : int {
  kExitDone = 0,     // completed
  kExitFailed = 1,   // an error, or the rebuilt file failed its checksum
  kExitRefused = 2,  // bad usage, or an input check refused the run
  kExitGivenUp = 3,  // No at a question, stopped, or no password
};

// The environment variable that may hold the password.
inline constexpr char kPasswordVariable[] = "KELVAROS_PASSWORD";

int RunSplitCommand(const CommandLine& line);
int RunJoinCommand(const CommandLine& line);
int RunInfoCommand(const CommandLine& line);
int RunVerifyCommand(const CommandLine& line);
int RunRepairCommand(const CommandLine& line);

}  // namespace kelvaros::cli
