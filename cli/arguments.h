// The command line of the program: commands, their options, and the usage
// text. Parsing moves the words into the engines' requests once; the
// engines check the values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/join/tool_join.h"
#include "core/set/presets.h"
#include "core/split/split_job.h"

namespace kelvaros::cli {

enum class Command { kNone, kHelp, kVersion, kSplit, kJoin, kInfo, kVerify, kRepair };

// The command line parsed once: the command, its file, and what the
// engines are asked to do, complete but unchecked (the engines check values
// and tell their own refusals).
struct CommandLine {
  Command command = Command::kNone;
  std::string path;  // SOURCE or FIRST_PIECE

  // split: the request as the words give it; the folder defaults to the
  // source's, the base name to "S_" and its name. The comment and licence
  // texts are still to be read from these files (empty: none).
  SplitRequest split;
  std::string sfx_comment_file;
  std::string sfx_license_file;
  // --recovery: a percentage from 1 to 100, 0 when the word is not one;
  // --block-size: bytes, a multiple of 4, 0 when the word is not one.
  bool recovery = false;
  int recovery_percent = 0;
  bool block_size_given = false;
  uint64_t block_size = 0;
  // --checksum-file: BASE.sha256 beside the pieces.
  bool checksum_file = false;
  // --par2 FILE (join, verify, repair): the recovery file to use; empty:
  // those beside the set, by any name.
  std::string recovery_file;

  // join: the first piece, the folder (default: the first piece's) and
  // the options.
  JoinRequest join;

  // --threads, else DefaultThreads(): every step of the run uses these.
  unsigned threads = 0;
  bool delete_after = false;   // --delete-source / --delete-pieces
  bool quiet = false;
  bool force = false;          // join -f: replace an existing output file
  bool json = false;           // info --json
  std::string password_file;   // empty = not given
  bool password_file_given = false;
  // --name-codepage: the code page of the names a set records; 0 = not
  // given (the platform's default: 936 on Linux, the system's on Windows).
  uint32_t name_codepage = 0;
};

// The commands an option belongs to, as bits.
enum : unsigned { kOnSplit = 1, kOnJoin = 2, kOnInfo = 4, kOnVerify = 8, kOnRepair = 16 };

// The command line being parsed (arguments.cpp).
struct Parsing;

// One option of the command line. Parsing reads this table; the usage
// text, the completion (cli/completion/kelvaros) and the man page
// (docs/kelvaros.1) are checked against it by the tests.
struct OptionRow {
  const char* name;   // --name
  char letter;        // -x; 0 when there is none
  unsigned commands;  // kOnSplit | ...: the commands that take it
  const char* value;  // the value's name in the help ("DIR"); nullptr: takes none
  // What it sets: checks the value and puts it into the command line; false
  // with *error set when it refuses it.
  bool (*set)(const std::string& value, Parsing* parsing, std::string* error);
  const char* help;  // what it does, in a line
};
// Every option, in the order the completion lists them.
const std::vector<OptionRow>& Options();

// A piece size as -s takes it, in bytes: a number, decimals allowed, with
// an optional unit B, K/KB/KiB, M/MB/MiB or G/GB/GiB in any case (no unit:
// K). The units are binary (K = 1024 bytes), as the window program's KB and
// MB are; a fraction of a byte is dropped. False when the text is not such a
// size, is 0, or exceeds 2^63 - 1 bytes.
bool ParsePieceSize(const std::string& text, uint64_t* bytes);
// (What it accepts is told by Msg().kPieceSizeWords, cli/messages.h.)

// Parses argv[1..]. False with *error set on bad usage.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine* line,
                      std::string* error);

extern const char kUsage[];
// What a bare `kelvaros` prints on standard error: one usage line and where
// the options are told.
extern const char kShortUsage[];
// The same in Chinese (usage_zh.cpp).
extern const char kUsageChinese[];
extern const char kShortUsageChinese[];
// The usage texts in the language chosen for the texts (core/run/texts.h),
// and the line that says where the options are told.
const char* Usage();
const char* ShortUsage();
const char* HelpHint();

}  // namespace kelvaros::cli
