// Command-line parsing and the usage text.
#include "cli/arguments.h"

#include <cctype>
#include <cstdint>
#include <limits>

#include "core/set/naming.h"
#include "core/run/options.h"
#include "core/run/pipeline.h"
#include "core/run/texts.h"
#include "cli/messages.h"

namespace kelvaros::cli {

// Reads the word from left to right: digits, an optional dot with more digits, then everything
// left over as the unit. "1.5M" gives 1048576 + 524288 = 1572864. The result is false for a word
// without digits, an unknown unit, a size past the int64_t maximum, or a size that comes to zero.
// In the zero case *bytes has already been set to 0; the other refusals leave it untouched.
bool ParsePieceSize(const std::string& text, uint64_t* bytes) {
  size_t at = 0;
  // Shares the cursor with the code below by reference, so each call starts where the last
  // stopped. It returns an empty string, not an error, when no digit is there.
  auto digits = [&] {
    size_t from = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return text.substr(from, at - from);
  };
  const std::string whole = digits();
  std::string fraction;
  // The dot may have digits on one side only: ".5" and "5." are both read, and only a word with
  // none on either side is refused below.
  if (at < text.size() && text[at] == '.') {
    ++at;
    fraction = digits();
  }
  if (whole.empty() && fraction.empty()) return false;
  std::string unit;
  for (; at < text.size(); ++at) {
    // std::toupper is undefined for negative values, which a plain char can hold for bytes above
    // 127, hence the cast to unsigned char. The whole remainder goes into the unit, so a blank or
    // a second dot makes it unknown: "1.2.3" ends with the unit ".3" and is refused.
    unit += static_cast<char>(std::toupper(static_cast<unsigned char>(text[at])));
  }
  uint64_t scale = 0;
  if (unit == "B") {
    scale = 1;
  } else if (unit.empty() || unit == "K" || unit == "KB" || unit == "KIB") {
    // A bare number counts in K, so "500" means 512000 bytes; plain bytes need an explicit B.
    scale = kKiB;
  } else if (unit == "M" || unit == "MB" || unit == "MIB") {
    scale = kMiB;
  } else if (unit == "G" || unit == "GB" || unit == "GIB") {
    scale = 1024 * kMiB;
  } else {
    return false;
  }
  // Whole bytes, exactly: the whole part times the unit, and the fraction's
  // part of the unit rounded down (at most 9 decimals count).
  constexpr uint64_t kLargest = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  uint64_t value = 0;
  for (char c : whole) {
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // The test comes before the multiplication, so value * 10 + digit can never pass kLargest /
    // scale, and value *= scale below cannot overflow. With G the limit is 8589934591: at the last
    // digit value is 858993459, which passes with a 1 but not with a 2.
    if (value > (kLargest / scale - digit) / 10) return false;
    value = value * 10 + digit;
  }
  value *= scale;
  // Holds the fraction's digits as one integer over divisor: ".25" becomes 25 over 100. Integers
  // avoid the rounding a double would bring into a byte count.
  uint64_t tenths = 0;
  uint64_t divisor = 1;
  // Digits past the ninth are skipped without an error. This cap is what keeps the product below
  // within 64 bits, so it cannot be raised without another way to multiply.
  for (size_t i = 0; i < fraction.size() && i < 9; ++i) {
    tenths = tenths * 10 + static_cast<uint64_t>(fraction[i] - '0');
    divisor *= 10;
  }
  // Multiplying before dividing keeps the precision: for 1.5M it is 5 * 1048576 / 10 = 524288,
  // while 5 / 10 first would give 0.
  const uint64_t part = tenths * scale / divisor;  // below 10^9 * 2^30: no overflow
  // Compared by subtraction, because value + part is the very sum that must not pass the limit.
  if (value > kLargest - part) return false;
  *bytes = value + part;
  // A piece of no bytes is refused, which covers "0" and also "0.5B", whose fraction rounds down
  // to nothing.
  return *bytes > 0;
}

namespace {

// How a split cuts the source, as given: -s, -c or -p (or none).
enum class CutKind { kDefault, kSize, kCount, kPreset };

}  // namespace

// The command line as the words build it, and what is still to be told
// apart once every word is read.
struct Parsing {
  // Points at the caller's CommandLine and does not own it; the setters write through it while the
  // words are still being read.
  CommandLine* line = nullptr;
  // Stays kNone until ParseCommandLine copies the command in, and kNone has no bit in CommandBit,
  // so every option would be refused before that.
  Command command = Command::kNone;  // the one the options are checked against
  bool help = false;         // -h among them
  CutKind cut = CutKind::kDefault;
  // Kept as text and read again by Complete. It has a meaning only together with cut, so SetCut
  // writes both at once.
  std::string cut_value;     // the word after -s, -c or -p
  // This and the flags below record that an option was present, which the stored value alone
  // cannot tell. Complete uses them to leave given values alone, and CheckTogether and CheckStream
  // to refuse combinations.
  bool folder_given = false;
  bool base_name_given = false;
  bool cipher_given = false;
  bool sfx_option_given = false;  // any --sfx-* option
};

namespace {

// Turns the command into the mask that the option rows are tested with. Commands that take no
// options give 0, which matches no row.
unsigned CommandBit(Command command) {
  switch (command) {
    case Command::kSplit: return kOnSplit;
    case Command::kJoin: return kOnJoin;
    case Command::kInfo: return kOnInfo;
    case Command::kVerify: return kOnVerify;
    case Command::kRepair: return kOnRepair;
    default: return 0;
  }
}

// One spelling serves both ways: ParseCommand compares the typed word with it, and the error
// messages print it. A new command needs a case here and in CommandBit, and an entry in
// ParseCommand's list.
const char* CommandName(Command command) {
  switch (command) {
    case Command::kSplit: return "split";
    case Command::kJoin: return "join";
    case Command::kInfo: return "info";
    case Command::kVerify: return "verify";
    case Command::kRepair: return "repair";
    default: return "";
  }
}

// A word of digits only, within [low, high].
bool ParseWholeNumber(const std::string& text, int64_t low, int64_t high, int64_t* value) {
  // Eighteen digits at most, since any such number is below the int64_t maximum of about 9.2 *
  // 10^18. The digit test also refuses signs and blanks, while leading zeros pass.
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  *value = ParseNumber(text);
  // An out-of-range number has already been stored in *value by now, so callers must go by the
  // result and not by the value.
  return *value >= low && *value <= high;
}

// Shared by -s, -c and -p, so that a split has one way of cutting. The same option twice is
// allowed and the last word wins: -s 1M -s 2M leaves 2M, whereas -s 1M -c 5 is refused.
bool SetCut(Parsing* p, CutKind kind, const std::string& value, std::string* error) {
  if (p->cut != CutKind::kDefault && p->cut != kind) {
    *error = Msg().kOneCutOnly;
    return false;
  }
  p->cut = kind;
  p->cut_value = value;
  return true;
}

// The options' setters: each checks its word and puts it where the
// requests hold it.
bool SetDir(const std::string& v, Parsing* p, std::string*) {
  // Written to both requests without asking which command runs, as the option is valid on split
  // and on join. folder_given then keeps Complete from putting the default folder over it.
  p->line->split.destination_folder = v;
  p->line->join.destination_folder = v;
  p->folder_given = true;
  return true;
}

bool SetName(const std::string& v, Parsing* p, std::string* error) {
  // A base name with a folder in it would put the pieces outside the
  // folder the split writes in.
  if (v.find('/') != std::string::npos || v.find(platform::kPathSeparator) != std::string::npos) {
    *error = Format(Msg().kNameIsPath, {v});
    return false;
  }
  // Stored only after the check above, with base_name_given set beside it; a split of standard
  // input is refused without that flag.
  p->line->split.base_name = v;
  p->base_name_given = true;
  return true;
}

bool SetSize(const std::string& v, Parsing* p, std::string* error) {
  // The number serves as a check only and is dropped. The text goes on to SetCut, and Complete
  // converts it once more when it is known that the split is cut by size.
  uint64_t bytes = 0;
  if (!ParsePieceSize(v, &bytes)) {
    *error = Format(Msg().kBadPieceSize, {Msg().kPieceSizeWords, v});
    return false;
  }
  return SetCut(p, CutKind::kSize, v, error);
}

bool SetCount(const std::string& v, Parsing* p, std::string* error) {
  // The core reads what a count field holds as the window program does
  // (a negative count or one past 32 bits wraps); a command line says so.
  const int64_t count = ParseNumber(v);
  // The upper bound is 2147483647, the largest value a signed 32-bit count holds. Zero is not
  // refused here, and the word is passed on as text.
  if (count < 0 || count > std::numeric_limits<int32_t>::max()) {
    *error = Format(Msg().kBadCount, {v});
    return false;
  }
  return SetCut(p, CutKind::kCount, v, error);
}

bool SetPreset(const std::string& v, Parsing* p, std::string* error) {
  // Complete looks the name up again and uses the result without a null check, so an unknown
  // preset has to be stopped here.
  if (FindPreset(v) == nullptr) {
    *error = Format(Msg().kUnknownPreset, {v, PresetNames()});
    return false;
  }
  return SetCut(p, CutKind::kPreset, v, error);
}

bool SetCipher(const std::string& v, Parsing* p, std::string* error) {
  if (v != "sealed" && v != "simple" && v != "blowfish") {
    *error = Format(Msg().kUnknownCipher, {v});
    return false;
  }
  // Two flags hold three choices: "simple" is the case with both false. Each use sets both, so a
  // later --cipher replaces an earlier one completely.
  p->line->split.options.sealed = v == "sealed";
  p->line->split.options.blowfish = v == "blowfish";
  p->cipher_given = true;
  return true;
}

// -o takes "-" only: the file to standard output (its folder is -d's).
bool SetOutput(const std::string& v, Parsing* p, std::string* error) {
  if (v != "-") {
    *error = Format(Msg().kOutputOnlyStdout, {v});
    return false;
  }
  // The same field that --stdout sets, so either form, or both together, leads to the same checks
  // in CheckTogether.
  p->line->join.to_standard_output = true;
  return true;
}

bool SetPar2(const std::string& v, Parsing* p, std::string*) {
  // The option is accepted on join, verify and repair. The join request carries its own copy, and
  // the one in the command line does not depend on a join request.
  p->line->recovery_file = v;
  p->line->join.recovery_file = v;
  return true;
}

bool SetStdout(const std::string&, Parsing* p, std::string*) {
  p->line->join.to_standard_output = true;
  return true;
}

bool SetRestart(const std::string&, Parsing* p, std::string*) {
  p->line->join.restart = true;
  return true;
}

bool SetBuffer(const std::string& v, Parsing* p, std::string*) {
  // Kept as typed and not checked here. Both requests get the text, as split and join accept the
  // option.
  p->line->split.options.buffer_kb = v;
  p->line->join.options.buffer_kb = v;
  return true;
}

bool SetRate(const std::string& v, Parsing* p, std::string*) {
  p->line->split.options.rate = v;
  p->line->join.options.rate = v;
  return true;
}

bool SetThreads(const std::string& v, Parsing* p, std::string* error) {
  // 1 to 64 threads; the checks of the other numbers live in the core,
  // but this one is the command line's own.
  int64_t count = 0;
  // Zero must stay refused, because Complete takes a threads value of 0 to mean that the option
  // was not given. The length test also limits leading zeros: "008" is read as 8, "0008" is
  // refused.
  if (!ParseWholeNumber(v, 1, 64, &count) || v.size() > 3) {
    *error = Format(Msg().kBadThreads, {v});
    return false;
  }
  p->line->threads = static_cast<unsigned>(count);
  return true;
}

bool SetPasswordFile(const std::string& v, Parsing* p, std::string*) {
  p->line->password_file = v;
  // A flag apart from the name, so that an empty name still counts as given when CheckTogether
  // looks for a password file on a split without -e.
  p->line->password_file_given = true;
  return true;
}

bool SetHelp(const std::string&, Parsing* p, std::string*) {
  // Only noted here, and the remaining words are still parsed. A bad option after -h is therefore
  // reported as an error instead of the help being shown.
  p->help = true;
  return true;
}

bool SetRecovery(const std::string& v, Parsing* p, std::string*) {
  // A percentage from 1 to 100; 0 tells the command the word is none.
  int64_t percent = 0;
  // Set even when the percentage is unusable, so that "not asked for" and "asked for with a bad
  // number" stay apart: --recovery 150 leaves recovery true with a percentage of 0.
  p->line->recovery = true;
  p->line->recovery_percent = ParseWholeNumber(v, 1, 100, &percent) ? static_cast<int>(percent) : 0;
  return true;
}

bool SetBlockSize(const std::string& v, Parsing* p, std::string*) {
  // A multiple of 4; 0 tells the command the word is none.
  int64_t block = 0;
  // Set for a bad size too, so --block-size without --recovery is refused whatever its value. For
  // the size itself, 4096 is stored as it is, while 6 or "4K" becomes 0.
  p->line->block_size_given = true;
  p->line->block_size =
      ParseWholeNumber(v, 4, INT64_MAX, &block) && block % 4 == 0 ? static_cast<uint64_t>(block) : 0;
  return true;
}

bool SetNameCodepage(const std::string& v, Parsing* p, std::string* error) {
  // Which numbers the system can use is the platform's to say.
  int64_t code_page = 0;
  // The range is that of a 16-bit code page number without 0. A number that passes may still be
  // one the system cannot use.
  if (!ParseWholeNumber(v, 1, 65535, &code_page)) {
    *error = Format(Msg().kBadNameCodepage, {v});
    return false;
  }
  p->line->name_codepage = static_cast<uint32_t>(code_page);
  return true;
}

// A switch: sets one flag of the command line.
template <bool CommandLine::*kFlag>
bool SetFlag(const std::string&, Parsing* p, std::string*) {
  // The member pointer is a template argument, so each instance is a plain function with the same
  // parameters as the other setters and needs no captured state. --delete-source and
  // --delete-pieces share delete_after this way, and the command decides which of the two it
  // means.
  p->line->*kFlag = true;
  return true;
}

// A switch of the split request.
template <bool SplitRequest::*kFlag>
bool SetSplitFlag(const std::string&, Parsing* p, std::string*) {
  p->line->split.*kFlag = true;
  return true;
}

bool SetNoCrc(const std::string&, Parsing* p, std::string*) {
  p->line->split.options.skip_checksum = true;
  return true;
}

// The self-joining options: each sets its flag and, with a value, its text
// (the comment and licence files are read by the command).
template <auto kFlag, auto kText>
bool SetSfxText(const std::string& v, Parsing* p, std::string*) {
  p->sfx_option_given = true;
  // A title and its text file raise the same flag, so --sfx-comment-title alone is enough to turn
  // the comment on, as is --sfx-comment alone.
  p->line->split.sfx.*kFlag = 1;
  p->line->split.sfx.*kText = v;
  return true;
}

// For the options without a value: the flag is all there is to record. sfx_option_given lets
// CheckTogether refuse them without --sfx.
template <auto kFlag>
bool SetSfxFlag(const std::string&, Parsing* p, std::string*) {
  p->sfx_option_given = true;
  p->line->split.sfx.*kFlag = 1;
  return true;
}

// Differs from SetSfxText in where the word goes: the file's name is put in the command line, not
// in the sfx options, since its contents have yet to be read.
template <auto kFlag, auto kFile>
bool SetSfxFile(const std::string& v, Parsing* p, std::string*) {
  p->sfx_option_given = true;
  p->line->split.sfx.*kFlag = 1;
  p->line->*kFile = v;
  return true;
}

bool SetSfxPath(const std::string& v, Parsing* p, std::string*) {
  p->sfx_option_given = true;
  // No flag goes with the path; the text itself is all that is stored in the sfx options.
  p->line->split.sfx.extraction_path = v;
  return true;
}

// Masks for the commands column of the table, built from the same bits that CommandBit returns.
constexpr unsigned kSplitJoin = kOnSplit | kOnJoin;
constexpr unsigned kEvery = kOnSplit | kOnJoin | kOnInfo | kOnVerify | kOnRepair;

}  // namespace

const std::vector<OptionRow>& Options() {
  using S = SfxOptions;
  using L = CommandLine;
  // Built once, on the first call, and never changed, so the row pointers that FindLong and
  // FindShort return stay valid. A row holds the long name, the letter (0 for none), the commands
  // that accept it, the word for its value (nullptr for a switch), the setter and a description.
  // The value column decides whether ParseOptionWord takes a value at all.
  static const std::vector<OptionRow> rows = {
      {"dir", 'd', kSplitJoin, "DIR", SetDir, "the folder for the pieces or the rebuilt file"},
      {"name", 'n', kOnSplit, "BASE", SetName, "the base name of the pieces"},
      {"size", 's', kOnSplit, "SIZE", SetSize, "the piece size"},
      {"count", 'c', kOnSplit, "COUNT", SetCount, "the number of pieces"},
      {"preset", 'p', kOnSplit, "MEDIUM", SetPreset, "the piece size for a medium or a limit"},
      {"keep-extension", 'k', kOnSplit, nullptr, SetSplitFlag<&SplitRequest::keep_extension>,
       "keep the source's extension in the piece names"},
      {"compress", 'z', kOnSplit, nullptr, SetSplitFlag<&SplitRequest::compress>,
       "compress the pieces (LZO)"},
      {"encrypt", 'e', kOnSplit, nullptr, SetSplitFlag<&SplitRequest::encrypt>,
       "encrypt the pieces with a password"},
      {"cipher", 0, kOnSplit, "NAME", SetCipher, "with -e: sealed, simple or blowfish"},
      {"no-crc", 0, kOnSplit, nullptr, SetNoCrc, "record no CRC-32"},
      {"buffer", 0, kSplitJoin, "KB", SetBuffer, "the buffer size in KB"},
      {"rate", 0, kSplitJoin, "MBPS", SetRate, "the disk transfer rate that paces long runs"},
      {"threads", 0, kSplitJoin, "N", SetThreads, "threads that work at once"},
      {"delete-source", 0, kOnSplit, nullptr, SetFlag<&L::delete_after>,
       "delete the source after a completed split"},
      {"delete-pieces", 0, kOnJoin, nullptr, SetFlag<&L::delete_after>,
       "delete the pieces after a verified join"},
      {"quiet", 'q', kSplitJoin | kOnVerify | kOnRepair, nullptr, SetFlag<&L::quiet>,
       "no progress line (and no success message)"},
      {"password-file", 0, kSplitJoin | kOnVerify, "F", SetPasswordFile,
       "the password is the first line of F"},
      {"help", 'h', kEvery, nullptr, SetHelp, "the help"},
      {"sfx", 0, kOnSplit, nullptr, SetSplitFlag<&SplitRequest::self_joining>,
       "make the first piece a self-joining Windows program"},
      {"sfx-comment-title", 0, kOnSplit, "TEXT", SetSfxText<&S::comment_flag, &S::comment_title>,
       "the title of a comment the program shows first"},
      {"sfx-comment", 0, kOnSplit, "FILE", SetSfxFile<&S::comment_flag, &L::sfx_comment_file>,
       "the comment's text"},
      {"sfx-license-title", 0, kOnSplit, "TEXT",
       SetSfxText<&S::agreement_flag, &S::agreement_title>,
       "the title of an agreement the user must accept"},
      {"sfx-license", 0, kOnSplit, "FILE", SetSfxFile<&S::agreement_flag, &L::sfx_license_file>,
       "the agreement's text"},
      {"sfx-silent", 0, kOnSplit, nullptr, SetSfxFlag<&S::silent_flag>,
       "join without messages or progress window"},
      {"sfx-path", 0, kOnSplit, "PATH", SetSfxPath, "the full path of the rebuilt file"},
      {"sfx-overwrite", 0, kOnSplit, nullptr, SetSfxFlag<&S::overwrite_flag>,
       "replace an existing file of that name"},
      {"sfx-run", 0, kOnSplit, "COMMAND", SetSfxText<&S::autorun_flag, &S::autorun_command>,
       "run COMMAND afterwards"},
      {"sfx-icon", 0, kOnSplit, "FILE", SetSfxText<&S::icon_flag, &S::icon_path>,
       "the program's icon, from an .ico file"},
      {"force", 'f', kSplitJoin, nullptr, SetFlag<&L::force>, "replace an existing set or file"},
      {"output", 'o', kOnJoin, "-", SetOutput, "'-': write the file to standard output"},
      {"stdout", 0, kOnJoin, nullptr, SetStdout, "write the file to standard output"},
      {"restart", 0, kOnJoin, nullptr, SetRestart,
       "join from the start, not from where a stopped join left off"},
      {"par2", 0, kOnJoin | kOnVerify | kOnRepair, "FILE", SetPar2,
       "the recovery file to use, whatever its name"},
      {"json", 0, kOnInfo, nullptr, SetFlag<&L::json>, "print the description as JSON"},
      {"recovery", 0, kOnSplit, "PCT", SetRecovery, "also write PAR 2.0 recovery files"},
      {"block-size", 0, kOnSplit, "BYTES", SetBlockSize, "with --recovery: the block size"},
      {"checksum-file", 0, kOnSplit, nullptr, SetFlag<&L::checksum_file>,
       "also write BASE.sha256 (sha256sum's format)"},
      {"name-codepage", 0, kEvery, "CP", SetNameCodepage,
       "the code page in which a set records its names"},
  };
  return rows;
}

namespace {

const OptionRow* FindLong(const std::string& name) {
  for (const OptionRow& row : Options()) {
    // Only the full name matches; a shortened one such as --comp is not found and ends as an
    // unknown option.
    if (name == row.name) return &row;
  }
  return nullptr;
}

const OptionRow* FindShort(char letter) {
  for (const OptionRow& row : Options()) {
    // Rows without a short form hold 0 as their letter, so the first test keeps a zero character
    // in a word from matching one of them.
    if (row.letter != 0 && letter == row.letter) return &row;
  }
  return nullptr;
}

// The defaults that depend on the file, and the cut, once every word is
// read.
void Complete(const Parsing& p, const std::string& path) {
  CommandLine* line = p.line;
  // Both requests are filled whatever the command is, from the same path. This has to follow
  // CheckTogether and CheckStream, which make sure that the options fit together.
  line->path = path;
  SplitRequest& split = line->split;
  // "-": standard input, whose pieces go to the current folder by default.
  split.from_stream = line->command == Command::kSplit && path == "-";
  // Left empty for a stream, so that "-" is not taken for the name of a file. With join and the
  // other commands "-" is an ordinary path.
  split.source_path = split.from_stream ? std::string() : path;
  // -e seals unless another cipher is named (a set without -e records the
  // simple cipher, as ever).
  if (!p.cipher_given) split.options.sealed = true;
  // Defaults are filled in only where the option was absent. The base name below is never derived
  // from "-", because CheckStream has refused a stream without -n.
  if (!p.folder_given) split.destination_folder = FolderOrCurrent(path);
  if (!p.base_name_given) split.base_name = DefaultBaseName(path);
  switch (p.cut) {
    case CutKind::kDefault:
    case CutKind::kPreset: {
      // Without any cut option the split behaves as with -p floppy, apart from fit_medium below.
      // The pointer is used unchecked: SetPreset has verified a named preset, and the preset table
      // must keep its "floppy" entry for the other case.
      const Preset* preset = FindPreset(p.cut == CutKind::kPreset ? p.cut_value : "floppy");
      split.mode = SplitMode::kBySize;
      split.value_text = std::to_string(preset->value);
      split.unit_kb = preset->unit_kb;
      // A medium named: the executable of a self-joining set fits it too.
      split.fit_medium = p.cut == CutKind::kPreset;
      break;
    }
    case CutKind::kSize:
      // Uses piece_bytes, an exact number of bytes, where a preset passes a number as text with
      // its unit. That is how 1.5M or a size in single bytes keeps its precision.
      split.mode = SplitMode::kBySize;
      ParsePieceSize(p.cut_value, &split.piece_bytes);  // checked by SetSize
      break;
    case CutKind::kCount:
      split.mode = SplitMode::kByCount;
      split.value_text = p.cut_value;
      break;
  }
  JoinRequest& join = line->join;
  join.first_piece = path;
  // The same default as for a split: the folder of the path given, here the first piece.
  if (!p.folder_given) join.destination_folder = FolderOrCurrent(path);
  // No window to keep in step with: Ctrl-C is seen within one buffer.
  join.stop_within_piece = true;
  // A file that appears at the output path during the join is not
  // replaced either, unless -f.
  join.replace_existing = line->force;
  // 0 means that --threads was absent, since SetThreads accepts nothing below 1.
  if (line->threads == 0) line->threads = DefaultThreads();
}

// The refusals that concern options together.
bool CheckTogether(const Parsing& p, std::string* error) {
  // Runs after the last word, so the order of options does not matter: --cipher simple -e is as
  // good as -e --cipher simple. Only the first conflict found is reported.
  const CommandLine& line = *p.line;
  // Limited to split because join and verify accept --password-file too, and they have no -e that
  // could go with it.
  if (line.command == Command::kSplit && !line.split.encrypt) {
    if (p.cipher_given) {
      *error = Msg().kCipherNeedsEncrypt;
      return false;
    }
    if (line.password_file_given) {
      *error = Msg().kPasswordFileNeedsEncrypt;
      return false;
    }
  }
  // The command needs no test here: the table accepts the --sfx options on split only, so the flag
  // cannot be set for another one.
  if (p.sfx_option_given && !line.split.self_joining) {
    *error = Msg().kSfxOptionsNeedSfx;
    return false;
  }
  if (line.block_size_given && !line.recovery) {
    *error = Msg().kBlockSizeNeedsRecovery;
    return false;
  }
  // Only join options set to_standard_output, so delete_after means --delete-pieces here. Output
  // to a stream leaves no folder to choose and no file to replace.
  if (line.join.to_standard_output && (line.delete_after || p.folder_given || line.force)) {
    *error = Msg().kStdoutNoFileOptions;
    return false;
  }
  return true;
}

// A split of standard input ("-"): its name is given, and it is cut by
// size and deletes nothing.
bool CheckStream(const Parsing& p, const std::string& path, std::string* error) {
  // Anything but a split of "-" passes at once. For a stream each branch below sets one message
  // and falls through to the false at the end; only the last branch accepts.
  if (p.line->command != Command::kSplit || path != "-") return true;
  if (!p.base_name_given) {
    *error = Msg().kStreamNeedsName;
  } else if (p.cut == CutKind::kCount) {
    *error = Msg().kStreamNoCount;
  } else if (p.line->delete_after) {
    *error = Msg().kStreamNoDelete;
  } else {
    return true;
  }
  return false;
}

bool ParseCommand(const std::string& word, Command* command, std::string* error) {
  static const Command kCommands[] = {Command::kSplit, Command::kJoin, Command::kInfo,
                                      Command::kVerify, Command::kRepair};
  // Compares whole words, case included, with the names from CommandName. The empty name it gives
  // for other commands is never compared, as the list holds only commands that have one.
  for (Command c : kCommands) {
    if (word == CommandName(c)) {
      *command = c;
      return true;
    }
  }
  *error = Format(Msg().kUnknownCommand, {word});
  return false;
}

// One word of options: --name, --name=value, or letters (-zk, -s500K);
// *i moves past a value taken from the next word.
bool ParseOptionWord(const std::vector<std::string>& args, size_t* i, Parsing* p,
                     std::string* error) {
  // The caller guarantees a word of at least two characters that starts with '-' and is not "--"
  // itself, so arg[1] can be read without a check.
  const std::string& arg = args[*i];
  const Command command = p->command;
  if (arg[1] == '-') {
    const size_t eq = arg.find('=');
    // Takes what lies between the dashes and the '='. For --size=5M, eq is 6 and four characters
    // from position 2 give "size". Without '=' the length is npos, which substr reads as "to the
    // end".
    const std::string name = arg.substr(2, eq == std::string::npos ? eq : eq - 2);
    const OptionRow* row = FindLong(name);
    // An option of another command gets the same answer as one that does not exist: join --encrypt
    // is reported as no option of join.
    if (row == nullptr || (row->commands & CommandBit(command)) == 0) {
      *error = Format(Msg().kNotAnOption, {arg.substr(0, eq), CommandName(command)});
      return false;
    }
    std::string value;
    if (row->value != nullptr) {
      if (eq != std::string::npos) {
        // Everything after the first '=' is the value, further '=' signs included. --name= gives
        // an empty value and does not reach for the next word.
        value = arg.substr(eq + 1);
      } else if (*i + 1 < args.size()) {
        // The next word is taken as it is, even when it starts with '-'; --output - depends on
        // that. Advancing *i keeps the caller from reading the word again as a path or an option.
        value = args[++*i];
      } else {
        *error = Format(Msg().kNeedsValue, {"--" + name});
        return false;
      }
    } else if (eq != std::string::npos) {
      *error = Format(Msg().kTakesNoValue, {"--" + name});
      return false;
    }
    return row->set(value, p, error);
  }
  // One that takes a value takes the rest of the word or the next word.
  for (size_t k = 1; k < arg.size(); ++k) {
    // Letters are handled from left to right: -zk sets compress and then keep-extension. With
    // -zs500K the z is a switch and the s takes "500K". Setters that ran before a refused letter
    // keep their effect.
    const OptionRow* row = FindShort(arg[k]);
    if (row == nullptr || (row->commands & CommandBit(command)) == 0) {
      *error = Format(Msg().kNotAnOption, {std::string("-") + arg[k], CommandName(command)});
      return false;
    }
    std::string value;
    if (row->value != nullptr) {
      if (k + 1 < arg.size()) {
        // The rest of the word is the value exactly as written, so an '=' after the letter is not
        // skipped but becomes part of it.
        value = arg.substr(k + 1);
      } else if (*i + 1 < args.size()) {
        value = args[++*i];
      } else {
        *error = Format(Msg().kNeedsValue, {std::string("-") + arg[k]});
        return false;
      }
      // Ends the loop after this option, as its value has used up the word. The setter below still
      // runs, with value already filled.
      k = arg.size();
    }
    if (!row->set(value, p, error)) return false;
  }
  return true;
}

}  // namespace

// Reads the command, then options and paths in any order, then checks them together and fills in
// the defaults. On true, line is ready for use. On false, error holds the message, and line may be
// partly filled and should not be used.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine* line,
                      std::string* error) {
  *line = CommandLine();
  if (args.empty()) {
    *error = Msg().kNoCommand;
    return false;
  }
  const std::string& word = args[0];
  // Recognised only as the first word, and whatever follows is not looked at. A -h after a command
  // goes through the option table instead.
  if (word == "-h" || word == "--help" || word == "help") {
    line->command = Command::kHelp;
    return true;
  }
  if (word == "--version" || word == "-V") {
    line->command = Command::kVersion;
    return true;
  }
  if (!ParseCommand(word, &line->command, error)) return false;
  const Command command = line->command;
  Parsing parsing;
  parsing.line = line;
  // Must be set before the loop, because ParseOptionWord checks every option against it.
  parsing.command = command;
  std::vector<std::string> paths;
  bool options_end = false;
  // Starts after the command word. The index is also moved inside ParseOptionWord when an option
  // takes its value from the next word.
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" has one character and counts as a path, which is how standard input is named. An
    // empty word counts as a path too.
    if (options_end || arg.size() < 2 || arg[0] != '-') {
      paths.push_back(arg);
    } else if (arg == "--") {
      // From here on every word is a path, so a file whose name starts with '-' can be given:
      // split -- -data.bin.
      options_end = true;
    } else if (!ParseOptionWord(args, &i, &parsing, error)) {
      return false;
    }
  }
  // Tested before the paths are counted, so "split -h" works without a file. The line is reset
  // first, so no option read on the way remains in it.
  if (parsing.help) {
    *line = CommandLine();
    line->command = Command::kHelp;
    return true;
  }
  // Exactly one path is required for each of the commands, and the message tells none apart from
  // too many.
  if (paths.size() != 1) {
    *error = paths.empty() ? Format(Msg().kNeedsFile, {CommandName(command)})
                           : Format(Msg().kTakesOneFile,
                                    {CommandName(command), std::to_string(paths.size())});
    return false;
  }
  // Both checks come before Complete, which relies on them: for a stream it leaves the base name
  // as it is, because CheckStream has made sure that one was given.
  if (!CheckTogether(parsing, error)) return false;
  if (!CheckStream(parsing, paths[0], error)) return false;
  Complete(parsing, paths[0]);
  return true;
}

// Names the commands and points to the full help. The list is written out here, so it has to
// follow any change to the commands in ParseCommand.
const char kShortUsage[] =
    "Usage: kelvaros split|join|info|verify|repair FILE [options] | --help | --version\n"
    "Run 'kelvaros --help' for the options.\n";

// Written by hand and not built from Options(), so a new or changed option has to be entered in
// both, and in the Chinese text as well. Several figures repeat what the code does and must stay
// in step with it: K as the unit when none is given, floppy as the default preset, 1 to 64
// threads, 1 to 100 percent for recovery, and block sizes in multiples of 4.
const char kUsage[] =
    R"(Usage: kelvaros split SOURCE [options]
       kelvaros join FIRST_PIECE [options]
       kelvaros info [--json] FIRST_PIECE
       kelvaros verify FIRST_PIECE [options]
       kelvaros repair FIRST_PIECE [options]
       kelvaros --help | --version

split  cuts SOURCE into numbered pieces (BASE.000, BASE.001, ...; with -k
       BASE-000.ext, ...), optionally compressed and encrypted, and records
       a CRC-32 of the whole file. SOURCE - reads standard input (with -n
       BASE, which also names the joined file; cut by size, not by count;
       -e with --cipher blowfish or simple).
join   rebuilds the original file from a set, given its first piece (or its
       self-joining BASE.exe), and verifies it against the recorded CRC-32;
       with -o - (--stdout) it writes the file to standard output.
info   shows what a set holds: names, size, encrypted, compressed, and the
       recovery files beside it; with --json as one JSON object for scripts.
verify checks a set without writing the file: with recovery files, every
       piece against them (naming each missing or damaged piece and whether
       they can rebuild it); without, by decoding the whole set and
       comparing its CRC-32.
repair rebuilds missing and damaged pieces from the recovery files (PAR 2.0
       files: Kelvaros's own or another PAR 2.0 client's over the pieces).
join, info and verify also take the first of another tool's plain volumes
(NAME.001, xaa, NAME.part1) and check them against the .sfv, .md5, .sha1,
.sha256 or .sha512 file beside them.

Split options:
  -d, --dir DIR          folder for the pieces (default: the source's folder);
                         made with its missing parents when it does not exist
  -n, --name BASE        base name of the pieces (default: S_ and the
                         source's file name up to its first dot)
  -s, --size SIZE        piece size: a number, decimals allowed, with an
                         optional unit B, K (KB, KiB), M (MB, MiB) or G (GB,
                         GiB), any case; no unit: K. The units are binary:
                         K = 1024 bytes, M = 1024 K, G = 1024 M (1.5M is
                         1572864 bytes)
  -c, --count COUNT      cut into COUNT pieces instead
  -p, --preset MEDIUM    piece size for a medium or a limit:
                         floppy (1350K, the default), zip100 (95M),
                         zip250 (238M), cd650 (648M), cd700 (699M),
                         dvd (4470M), fat32 (4194303K: the largest file
                         FAT32 holds), dvd-r (4470M), bd25 (23800M),
                         github (2047M: release assets), telegram (1900M:
                         uploads), email (17M: a 25 MB attachment); with
                         --sfx the executable fits the medium too
  -f, --force            replace an existing set of that name (its first piece
                         exists; refused without -f): the old set's pieces
                         that the new set does not replace are removed
  -k, --keep-extension   keep the source's extension in the piece names
  -z, --compress         compress the pieces (LZO)
  -e, --encrypt          encrypt the pieces with a password
      --cipher NAME      with -e: sealed (the default: authenticated, a
                         wrong password or a changed piece is found), or
                         simple or blowfish (weak; for sets that older
                         joiners must open)
      --no-crc           record no CRC-32 (faster; the join cannot verify)
      --delete-source    delete SOURCE after a completed split
      --recovery PCT     also write PAR 2.0 recovery files (BASE.par2,
                         BASE.volNN+MM.par2) holding PCT percent (1 to 100)
                         of the set's size: they rebuild lost or damaged
                         pieces up to that much; the split says how many
                         lost pieces they rebuild, and warns when none
      --block-size BYTES with --recovery: the recovery block size, a multiple
                         of 4 (default: chosen so that a lost piece costs as
                         few recovery blocks as possible, and larger, up to
                         1 GiB, where that lets them rebuild a lost piece)
      --checksum-file    also write BASE.sha256 beside the pieces, in
                         sha256sum's format: a line per piece (the .par2
                         files not) and the source's own line; verify checks
                         it, and so does sha256sum -c without this program
                         (the README says how)

Self-joining executable (split):
      --sfx              make the first piece BASE.exe, a Windows program that
                         rebuilds the file by itself (further pieces BASE.001,
                         ...; pieces of 4000M at most)
      --sfx-comment-title TEXT, --sfx-comment FILE
                         a comment it shows first (FILE: its text)
      --sfx-license-title TEXT, --sfx-license FILE
                         an agreement the user must accept (FILE: its text)
      --sfx-silent       join without messages or progress window
      --sfx-path PATH    full path of the rebuilt file (default: its name,
                         in the current folder)
      --sfx-overwrite    replace an existing file of that name
      --sfx-run COMMAND  run COMMAND afterwards; %1 stands for the rebuilt file
      --sfx-icon FILE    the program's icon, from an .ico file

Join options:
  -d, --dir DIR          folder for the rebuilt file (default: the first
                         piece's folder; made when it does not exist); the
                         file takes its recorded name
  -f, --force            replace an existing file of that name
      --delete-pieces    delete the pieces after a verified join
  -o, --output -         write the file to standard output (messages go to
                         standard error); its CRC-32 is checked at the end
                         and a mismatch exits with status 1; recovery files
                         beside the set check every piece first
      --stdout           the same as -o -
      --restart          join from the first byte even where a stopped join
                         of the set left its file to go on from
A join that was stopped (Ctrl-C, a crash, a power cut) keeps FILE.incomplete
and a record of how far it is on the disk; the same join run again checks
that record against the set, the password and the bytes kept, says so and
goes on from there, or says why not and starts afresh.
A join that finds a piece missing (and not inserted) or the file failing its
CRC-32 repairs the set from recovery files beside the first piece when they
can, says which pieces it rebuilt, and joins again.

Verify and repair options:
      --password-file F  verify without recovery files: the password of an
                         encrypted set
  -q, --quiet            no progress line; only problems are reported
      --par2 FILE        (also join) the recovery file to use, whatever its
                         name; by default Kelvaros's own (BASE.par2 ...),
                         else any *.par2 beside the set that protects its
                         pieces (by their names and sizes)

Split and join:
      --buffer KB        buffer size in KB, at least 400 (default 500); a
                         split needs pieces larger than the buffer
      --rate MBPS        disk transfer rate that paces long runs, 2 to 199
                         (default 25)
      --threads N        threads that encipher, compress and checksum at
                         once, 1 to 64 (default: the number of cores)
      --password-file F  the password is the first line of F
  -q, --quiet            no progress line and no success message
  -h, --help             this help

Info options:
      --json             print the description as one JSON object

Names (every command):
      --name-codepage CP the code page in which a set records its names and
                         self-joining texts, as the Windows programs read
                         them: 936 (GBK, the default), 950, 932, 949, 874,
                         1250 to 1258, or 65001 to record them as they are
                         (UTF-8). A split refuses a name CP cannot hold; a
                         recorded name that is valid UTF-8 is read as UTF-8.
                         On Windows only the system's code page is accepted

The password of an encrypted set comes from --password-file, else from the
environment variable KELVAROS_PASSWORD, else it is asked on the terminal
without echo (split asks twice). It is never taken as an argument.

Messages go to standard error as "caption: text". Questions (not enough free
space: insert another disk; a missing piece) are asked on the terminal and
answered No when there is none. Ctrl-C stops a run; a second Ctrl-C ends the
program at once.

Exit status: 0 done; 1 failed (an error, such as a folder that cannot be
made, or the rebuilt file does not match its CRC-32, as after a wrong
password, or a source that cannot be opened); 2 bad usage or input refused
(an existing file or set without -f); 3 given up at a question, stopped, or
no password given. verify: 0 every piece intact, 1 damaged, 2 input refused.
repair: 0 repaired (or nothing to repair), 1 not enough recovery data or a
failure (nothing changed), 2 input refused.
)";

namespace {
// Asks for the language on each call and does not store it, so the usage texts follow the language
// that is current when they are requested.
bool InChinese() { return texts::CurrentLanguage() == texts::Language::kChinese; }
}  // namespace

// Returns a pointer to a constant text, which the caller must not free. Every language other than
// Chinese gets the English text.
const char* Usage() { return InChinese() ? kUsageChinese : kUsage; }
const char* ShortUsage() { return InChinese() ? kShortUsageChinese : kShortUsage; }
const char* HelpHint() { return Msg().kHelpHint; }

}  // namespace kelvaros::cli
