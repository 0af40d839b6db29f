// The command line of the program: commands, their options, and the usage
// text. Parsing only moves words into a record; the engines check values.
#pragma once

#include <string>
#include <vector>

namespace kelvaros::cli {

enum class Command { kNone, kHelp, kVersion, kSplit, kJoin, kInfo, kVerify, kRepair };

// How a split cuts the source, as given: -s, -c or -p (or none).
enum class CutKind { kDefault, kSize, kCount, kPreset };

struct CommandLine {
  Command command = Command::kNone;
  std::string path;            // SOURCE or FIRST_PIECE
  std::string folder;          // -d; empty = the path's folder
  bool folder_given = false;
  std::string base_name;       // -n
  bool base_name_given = false;
  CutKind cut = CutKind::kDefault;
  std::string cut_value;       // the word after -s, -c or -p
  bool keep_extension = false;
  bool compress = false;
  bool encrypt = false;
  std::string cipher;          // --cipher; empty = not given
  bool no_crc = false;
  std::string buffer_kb = "500";
  std::string rate = "25";
  unsigned threads = 0;        // --threads; 0 = the number of cores
  bool delete_after = false;   // --delete-source / --delete-pieces
  bool quiet = false;
  bool force = false;          // join -f: replace an existing output file
  bool json = false;           // info --json
  std::string password_file;   // empty = not given
  bool password_file_given = false;
  // A self-joining executable (--sfx) and its options: texts as given,
  // files still to be read.
  bool sfx = false;
  bool sfx_option_given = false;  // any --sfx-* option
  bool sfx_comment = false;       // a comment title or file was given
  std::string sfx_comment_title;
  std::string sfx_comment_file;
  bool sfx_license = false;
  std::string sfx_license_title;
  std::string sfx_license_file;
  bool sfx_silent = false;
  std::string sfx_path;
  bool sfx_overwrite = false;
  bool sfx_run = false;
  std::string sfx_command;
  bool sfx_icon = false;
  std::string sfx_icon_file;
  // Recovery files (split): a percentage and a block size, as given.
  bool recovery = false;
  std::string recovery_percent;
  bool block_size_given = false;
  std::string block_size;
};

// A media preset: its name on the command line and the piece size it sets
// (value in K when unit_kb, else in M).
struct Preset {
  const char* name;
  const char* value;
  bool unit_kb;
};
// The presets in the order --help lists them.
const std::vector<Preset>& Presets();
// nullptr when the name is unknown.
const Preset* FindPreset(const std::string& name);
// "floppy, zip100, ...": the names, for messages.
std::string PresetNames();

// Parses argv[1..]. False with *error set on bad usage.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine* line,
                      std::string* error);

// Piece size words: a number with an optional unit K or M ("KB" and "MB"
// too, any case); no unit means K. Fills the number text and the unit.
void ParseSizeText(const std::string& text, std::string* number,
                   bool* unit_kb);

extern const char kUsage[];

}  // namespace kelvaros::cli
