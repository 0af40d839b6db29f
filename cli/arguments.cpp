// Command-line parsing and the usage text.
#include "cli/arguments.h"

#include <cctype>
#include <cstdint>
#include <limits>

#include "core/set/naming.h"
#include "core/run/options.h"

namespace kelvaros::cli {

const char kPieceSizeWords[] =
    "a number, decimals allowed, with an optional unit B, K, KB, KiB, M, MB, MiB, G, GB "
    "or GiB (any case; no unit: K; K = 1024 bytes, M = 1024 K, G = 1024 M)";

bool ParsePieceSize(const std::string& text, uint64_t* bytes) {
  size_t at = 0;
  auto digits = [&] {
    size_t from = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return text.substr(from, at - from);
  };
  const std::string whole = digits();
  std::string fraction;
  if (at < text.size() && text[at] == '.') {
    ++at;
    fraction = digits();
  }
  if (whole.empty() && fraction.empty()) return false;
  std::string unit;
  for (; at < text.size(); ++at) {
    unit += static_cast<char>(std::toupper(static_cast<unsigned char>(text[at])));
  }
  uint64_t scale = 0;
  if (unit == "B") {
    scale = 1;
  } else if (unit.empty() || unit == "K" || unit == "KB" || unit == "KIB") {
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
    if (value > (kLargest / scale - digit) / 10) return false;
    value = value * 10 + digit;
  }
  value *= scale;
  uint64_t tenths = 0;
  uint64_t divisor = 1;
  for (size_t i = 0; i < fraction.size() && i < 9; ++i) {
    tenths = tenths * 10 + static_cast<uint64_t>(fraction[i] - '0');
    divisor *= 10;
  }
  const uint64_t part = tenths * scale / divisor;  // below 10^9 * 2^30: no overflow
  if (value > kLargest - part) return false;
  *bytes = value + part;
  return *bytes > 0;
}

namespace {

// How a split cuts the source, as given: -s, -c or -p (or none).
enum class CutKind { kDefault, kSize, kCount, kPreset };

// The words of the command line as they come, before they become requests.
struct Words {
  Command command = Command::kNone;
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
  unsigned threads = 0;
  bool delete_after = false;
  bool quiet = false;
  bool force = false;
  bool json = false;
  std::string password_file;
  bool password_file_given = false;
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
  bool recovery = false;
  std::string recovery_percent;
  bool block_size_given = false;
  std::string block_size;
  uint32_t name_codepage = 0;  // 0 = not given
};

enum class Option {
  kDir, kName, kSize, kCount, kPreset, kKeepExtension, kCompress, kEncrypt,
  kCipher, kNoCrc, kBuffer, kRate, kDeleteSource, kDeletePieces, kQuiet,
  kPasswordFile, kHelp, kSfx, kSfxCommentTitle, kSfxComment,
  kSfxLicenseTitle, kSfxLicense, kSfxSilent, kSfxPath, kSfxOverwrite, kSfxRun,
  kSfxIcon, kThreads, kForce, kJson, kRecovery, kBlockSize, kNameCodepage,
};

struct OptionSpec {
  Option option;
  char short_name;  // 0 when there is none
  const char* long_name;
  bool takes_value;
  bool split, join, info;  // the commands that accept it
  bool verify = false, repair = false;
};

constexpr OptionSpec kOptions[] = {
    {Option::kDir, 'd', "dir", true, true, true, false},
    {Option::kName, 'n', "name", true, true, false, false},
    {Option::kSize, 's', "size", true, true, false, false},
    {Option::kCount, 'c', "count", true, true, false, false},
    {Option::kPreset, 'p', "preset", true, true, false, false},
    {Option::kKeepExtension, 'k', "keep-extension", false, true, false, false},
    {Option::kCompress, 'z', "compress", false, true, false, false},
    {Option::kEncrypt, 'e', "encrypt", false, true, false, false},
    {Option::kCipher, 0, "cipher", true, true, false, false},
    {Option::kNoCrc, 0, "no-crc", false, true, false, false},
    {Option::kBuffer, 0, "buffer", true, true, true, false},
    {Option::kRate, 0, "rate", true, true, true, false},
    {Option::kThreads, 0, "threads", true, true, true, false},
    {Option::kDeleteSource, 0, "delete-source", false, true, false, false},
    {Option::kDeletePieces, 0, "delete-pieces", false, false, true, false},
    {Option::kQuiet, 'q', "quiet", false, true, true, false, true, true},
    {Option::kPasswordFile, 0, "password-file", true, true, true, false, true, false},
    {Option::kHelp, 'h', "help", false, true, true, true, true, true},
    {Option::kSfx, 0, "sfx", false, true, false, false},
    {Option::kSfxCommentTitle, 0, "sfx-comment-title", true, true, false, false},
    {Option::kSfxComment, 0, "sfx-comment", true, true, false, false},
    {Option::kSfxLicenseTitle, 0, "sfx-license-title", true, true, false, false},
    {Option::kSfxLicense, 0, "sfx-license", true, true, false, false},
    {Option::kSfxSilent, 0, "sfx-silent", false, true, false, false},
    {Option::kSfxPath, 0, "sfx-path", true, true, false, false},
    {Option::kSfxOverwrite, 0, "sfx-overwrite", false, true, false, false},
    {Option::kSfxRun, 0, "sfx-run", true, true, false, false},
    {Option::kSfxIcon, 0, "sfx-icon", true, true, false, false},
    {Option::kForce, 'f', "force", false, true, true, false},
    {Option::kJson, 0, "json", false, false, false, true},
    {Option::kRecovery, 0, "recovery", true, true, false, false},
    {Option::kBlockSize, 0, "block-size", true, true, false, false},
    {Option::kNameCodepage, 0, "name-codepage", true, true, true, true, true, true},
};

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

bool Accepts(const OptionSpec& spec, Command command) {
  return (command == Command::kSplit && spec.split) ||
         (command == Command::kJoin && spec.join) ||
         (command == Command::kInfo && spec.info) ||
         (command == Command::kVerify && spec.verify) ||
         (command == Command::kRepair && spec.repair);
}

const OptionSpec* FindLong(const std::string& name) {
  for (const OptionSpec& spec : kOptions) {
    if (name == spec.long_name) return &spec;
  }
  return nullptr;
}

const OptionSpec* FindShort(char name) {
  for (const OptionSpec& spec : kOptions) {
    if (spec.short_name != 0 && name == spec.short_name) return &spec;
  }
  return nullptr;
}

// A word of digits only, within [low, high].
bool ParseWholeNumber(const std::string& text, int64_t low, int64_t high, int64_t* value) {
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  *value = ParseNumber(text);
  return *value >= low && *value <= high;
}

bool SetCut(Words* line, CutKind kind, const std::string& value,
            std::string* error) {
  if (line->cut != CutKind::kDefault && line->cut != kind) {
    *error = "use only one of -s, -c and -p";
    return false;
  }
  line->cut = kind;
  line->cut_value = value;
  return true;
}

bool Apply(const OptionSpec& spec, const std::string& value, Words* line,
           std::string* error) {
  switch (spec.option) {
    case Option::kDir:
      line->folder = value;
      line->folder_given = true;
      return true;
    case Option::kName:
      // A base name with a folder in it would put the pieces outside the
      // folder the split writes in.
      if (value.find('/') != std::string::npos ||
          value.find(platform::kPathSeparator) != std::string::npos) {
        *error = "-n takes a base name, not a path: '" + value + "' (give the folder with -d)";
        return false;
      }
      line->base_name = value;
      line->base_name_given = true;
      return true;
    case Option::kSize: {
      uint64_t bytes = 0;
      if (!ParsePieceSize(value, &bytes)) {
        *error = std::string("-s takes a piece size larger than 0: ") + kPieceSizeWords +
                 "; not '" + value + "'";
        return false;
      }
      return SetCut(line, CutKind::kSize, value, error);
    }
    case Option::kCount: {
      // The core reads what a count field holds as the window program does
      // (a negative count or one past 32 bits wraps); a command line says so.
      const int64_t count = ParseNumber(value);
      if (count < 0 || count > std::numeric_limits<int32_t>::max()) {
        *error = "--count takes a number of pieces from 1 to 2147483647, not '" + value + "'";
        return false;
      }
      return SetCut(line, CutKind::kCount, value, error);
    }
    case Option::kPreset:
      if (FindPreset(value) == nullptr) {
        *error = "unknown preset '" + value + "' (" + PresetNames() + ")";
        return false;
      }
      return SetCut(line, CutKind::kPreset, value, error);
    case Option::kKeepExtension: line->keep_extension = true; return true;
    case Option::kCompress: line->compress = true; return true;
    case Option::kEncrypt: line->encrypt = true; return true;
    case Option::kCipher:
      if (value != "simple" && value != "blowfish") {
        *error = "unknown cipher '" + value + "' (simple, blowfish)";
        return false;
      }
      line->cipher = value;
      return true;
    case Option::kNoCrc: line->no_crc = true; return true;
    case Option::kBuffer: line->buffer_kb = value; return true;
    case Option::kRate: line->rate = value; return true;
    case Option::kThreads: {
      // 1 to 64 threads; the checks of the other numbers live in the core,
      // but this one is the command line's own.
      size_t digits = 0;
      while (digits < value.size() && std::isdigit(static_cast<unsigned char>(value[digits]))) {
        ++digits;
      }
      unsigned long count = digits == value.size() && digits > 0 && digits <= 3
                                ? std::stoul(value) : 0;
      if (count < 1 || count > 64) {
        *error = "--threads takes a number from 1 to 64, not '" + value + "'";
        return false;
      }
      line->threads = static_cast<unsigned>(count);
      return true;
    }
    case Option::kDeleteSource:
    case Option::kDeletePieces: line->delete_after = true; return true;
    case Option::kQuiet: line->quiet = true; return true;
    case Option::kForce: line->force = true; return true;
    case Option::kJson: line->json = true; return true;
    case Option::kPasswordFile:
      line->password_file = value;
      line->password_file_given = true;
      return true;
    case Option::kHelp: line->command = Command::kHelp; return true;
    case Option::kSfx: line->sfx = true; return true;
    case Option::kRecovery:
      line->recovery = true;
      line->recovery_percent = value;
      return true;
    case Option::kBlockSize:
      line->block_size_given = true;
      line->block_size = value;
      return true;
    case Option::kNameCodepage: {
      // Which numbers the system can use is the platform's to say.
      int64_t code_page = 0;
      if (!ParseWholeNumber(value, 1, 65535, &code_page)) {
        *error = "--name-codepage takes a code page number (936, 950, 932, 949, 874, 1250 to "
                 "1258, or 65001 for UTF-8), not '" + value + "'";
        return false;
      }
      line->name_codepage = static_cast<uint32_t>(code_page);
      return true;
    }
    default: break;
  }
  line->sfx_option_given = true;
  switch (spec.option) {
    case Option::kSfxCommentTitle:
      line->sfx_comment = true;
      line->sfx_comment_title = value;
      return true;
    case Option::kSfxComment:
      line->sfx_comment = true;
      line->sfx_comment_file = value;
      return true;
    case Option::kSfxLicenseTitle:
      line->sfx_license = true;
      line->sfx_license_title = value;
      return true;
    case Option::kSfxLicense:
      line->sfx_license = true;
      line->sfx_license_file = value;
      return true;
    case Option::kSfxSilent: line->sfx_silent = true; return true;
    case Option::kSfxPath: line->sfx_path = value; return true;
    case Option::kSfxOverwrite: line->sfx_overwrite = true; return true;
    case Option::kSfxRun:
      line->sfx_run = true;
      line->sfx_command = value;
      return true;
    case Option::kSfxIcon:
      line->sfx_icon = true;
      line->sfx_icon_file = value;
      return true;
    default: break;
  }
  return false;
}

}  // namespace

const std::vector<Preset>& Presets() {
  static const std::vector<Preset> presets = {
      // The six removable media of the window program's preset list.
      {"floppy", "1350", true}, {"zip100", "98", false},
      {"zip250", "245", false}, {"cd650", "648", false},
      {"cd700", "699", false},  {"dvd", "4800", false},
      // FAT32 holds files of at most 4 GiB - 1 byte (its size field is 32
      // bits): 4,294,967,295 bytes, whose whole KiB are 4194303K.
      {"fat32", "4194303", true},
      // A single-layer DVD-R holds 2,295,104 sectors of 2048 bytes:
      // 4,700,372,992 bytes, 4482 MiB; 12 MiB are left for the disc's file
      // system.
      {"dvd-r", "4470", false},
      // A single-layer BD-R holds 12,219,392 clusters of 2048 bytes:
      // 25,025,314,816 bytes, 23866 MiB; the rest of it for the file system.
      {"bd25", "23800", false},
      // GitHub release assets must each be under 2 GiB: 2047 MiB stays under.
      {"github", "2047", false},
      // Telegram accepts uploads of up to 2 GB (2,000,000,000 bytes, 1907
      // MiB): 1900 MiB leaves room for the piece trailer.
      {"telegram", "1900", false},
      // A 25 MB attachment limit (common to large mail services) counts the
      // Base64-encoded message: 4/3 of the data plus line ends and headers,
      // so about 18 MiB of data fit.
      {"email", "18", false},
  };
  return presets;
}

const Preset* FindPreset(const std::string& name) {
  for (const Preset& preset : Presets()) {
    if (name == preset.name) return &preset;
  }
  return nullptr;
}

std::string PresetNames() {
  std::string names;
  for (const Preset& preset : Presets()) {
    if (!names.empty()) names += ", ";
    names += preset.name;
  }
  return names;
}

namespace {

SplitRequest SplitRequestOf(const Words& words, const std::string& source) {
  SplitRequest request;
  request.source_path = source;
  request.destination_folder = words.folder_given ? words.folder : FolderOrCurrent(source);
  request.base_name = words.base_name_given ? words.base_name : DefaultBaseName(source);
  switch (words.cut) {
    case CutKind::kDefault:
    case CutKind::kPreset: {
      const Preset* preset =
          FindPreset(words.cut == CutKind::kPreset ? words.cut_value : "floppy");
      request.mode = SplitMode::kBySize;
      request.value_text = preset->value;
      request.unit_kb = preset->unit_kb;
      break;
    }
    case CutKind::kSize:
      request.mode = SplitMode::kBySize;
      ParsePieceSize(words.cut_value, &request.piece_bytes);  // checked by Apply
      break;
    case CutKind::kCount:
      request.mode = SplitMode::kByCount;
      request.value_text = words.cut_value;
      break;
  }
  request.keep_extension = words.keep_extension;
  request.compress = words.compress;
  request.encrypt = words.encrypt;
  request.options.buffer_kb = words.buffer_kb;
  request.options.rate = words.rate;
  request.options.skip_checksum = words.no_crc;
  request.options.blowfish = words.cipher == "blowfish";
  request.self_joining = words.sfx;
  SfxOptions& sfx = request.sfx;
  sfx.comment_flag = words.sfx_comment ? 1 : 0;
  sfx.comment_title = words.sfx_comment_title;
  sfx.agreement_flag = words.sfx_license ? 1 : 0;
  sfx.agreement_title = words.sfx_license_title;
  sfx.silent_flag = words.sfx_silent ? 1 : 0;
  sfx.overwrite_flag = words.sfx_overwrite ? 1 : 0;
  sfx.extraction_path = words.sfx_path;
  sfx.autorun_flag = words.sfx_run ? 1 : 0;
  sfx.autorun_command = words.sfx_command;
  sfx.icon_flag = words.sfx_icon ? 1 : 0;
  sfx.icon_path = words.sfx_icon_file;
  return request;
}

JoinRequest JoinRequestOf(const Words& words, const std::string& first_piece) {
  JoinRequest request;
  request.first_piece = first_piece;
  request.destination_folder = words.folder_given ? words.folder : FolderOrCurrent(first_piece);
  request.options.buffer_kb = words.buffer_kb;
  request.options.rate = words.rate;
  // No window to keep in step with: Ctrl-C is seen within one buffer.
  request.stop_within_piece = true;
  // A file that appears at the output path during the join is not
  // replaced either, unless -f.
  request.replace_existing = words.force;
  return request;
}

// The parsed words as the complete command line.
void Complete(const Words& words, const std::string& path, CommandLine* line) {
  line->command = words.command;
  line->path = path;
  if (words.command == Command::kSplit) {
    line->split = SplitRequestOf(words, path);
    line->sfx_comment_file = words.sfx_comment_file;
    line->sfx_license_file = words.sfx_license_file;
    line->recovery = words.recovery;
    int64_t percent = 0;
    if (words.recovery && ParseWholeNumber(words.recovery_percent, 1, 100, &percent)) {
      line->recovery_percent = static_cast<int>(percent);
    }
    line->block_size_given = words.block_size_given;
    int64_t block = 0;
    if (words.block_size_given && ParseWholeNumber(words.block_size, 4, INT64_MAX, &block) &&
        block % 4 == 0) {
      line->block_size = static_cast<uint64_t>(block);
    }
  }
  if (words.command == Command::kJoin) line->join = JoinRequestOf(words, path);
  line->threads = words.threads;
  line->delete_after = words.delete_after;
  line->quiet = words.quiet;
  line->force = words.force;
  line->json = words.json;
  line->password_file = words.password_file;
  line->password_file_given = words.password_file_given;
  line->name_codepage = words.name_codepage;
}

}  // namespace

bool ParseCommandLine(const std::vector<std::string>& args, CommandLine* line,
                      std::string* error) {
  *line = CommandLine();
  Words words;
  if (args.empty()) {
    *error = "no command given";
    return false;
  }
  const std::string& word = args[0];
  if (word == "-h" || word == "--help" || word == "help") {
    line->command = Command::kHelp;
    return true;
  }
  if (word == "--version" || word == "-V") {
    line->command = Command::kVersion;
    return true;
  }
  if (word == "split") {
    words.command = Command::kSplit;
  } else if (word == "join") {
    words.command = Command::kJoin;
  } else if (word == "info") {
    words.command = Command::kInfo;
  } else if (word == "verify") {
    words.command = Command::kVerify;
  } else if (word == "repair") {
    words.command = Command::kRepair;
  } else {
    *error = "unknown command '" + word + "'";
    return false;
  }
  const Command command = words.command;
  std::vector<std::string> paths;
  bool options_end = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_end || arg.size() < 2 || arg[0] != '-') {
      paths.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_end = true;
      continue;
    }
    if (arg[1] == '-') {
      size_t eq = arg.find('=');
      std::string name = arg.substr(2, eq == std::string::npos ? eq : eq - 2);
      const OptionSpec* spec = FindLong(name);
      if (spec == nullptr || !Accepts(*spec, command)) {
        *error = "'" + arg.substr(0, eq) + "' is not an option of " +
                 CommandName(command);
        return false;
      }
      std::string value;
      if (spec->takes_value) {
        if (eq != std::string::npos) {
          value = arg.substr(eq + 1);
        } else if (i + 1 < args.size()) {
          value = args[++i];
        } else {
          *error = "--" + name + " needs a value";
          return false;
        }
      } else if (eq != std::string::npos) {
        *error = "--" + name + " takes no value";
        return false;
      }
      if (!Apply(*spec, value, &words, error)) return false;
      continue;
    }
    // One or more short options; one that takes a value takes the rest of
    // the word or the next word.
    for (size_t k = 1; k < arg.size(); ++k) {
      const OptionSpec* spec = FindShort(arg[k]);
      if (spec == nullptr || !Accepts(*spec, command)) {
        *error = std::string("'-") + arg[k] + "' is not an option of " +
                 CommandName(command);
        return false;
      }
      std::string value;
      if (spec->takes_value) {
        if (k + 1 < arg.size()) {
          value = arg.substr(k + 1);
        } else if (i + 1 < args.size()) {
          value = args[++i];
        } else {
          *error = std::string("-") + arg[k] + " needs a value";
          return false;
        }
        k = arg.size();
      }
      if (!Apply(*spec, value, &words, error)) return false;
    }
  }
  if (words.command == Command::kHelp) {
    line->command = Command::kHelp;
    return true;
  }
  if (paths.size() != 1) {
    *error = paths.empty() ? std::string(CommandName(command)) +
                                 " needs a file"
                           : std::string(CommandName(command)) +
                                 " takes one file, not " +
                                 std::to_string(paths.size());
    return false;
  }
  if (command == Command::kSplit && !words.encrypt) {
    if (!words.cipher.empty()) {
      *error = "--cipher needs -e";
      return false;
    }
    if (words.password_file_given) {
      *error = "--password-file needs -e";
      return false;
    }
  }
  if (words.sfx_option_given && !words.sfx) {
    *error = "the --sfx-... options need --sfx";
    return false;
  }
  if (words.block_size_given && !words.recovery) {
    *error = "--block-size needs --recovery";
    return false;
  }
  Complete(words, paths[0], line);
  return true;
}

const char kShortUsage[] =
    "Usage: kelvaros split|join|info|verify|repair FILE [options] | --help | --version\n"
    "Run 'kelvaros --help' for the options.\n";

const char kUsage[] =
    R"(Usage: kelvaros split SOURCE [options]
       kelvaros join FIRST_PIECE [options]
       kelvaros info [--json] FIRST_PIECE
       kelvaros verify FIRST_PIECE [options]
       kelvaros repair FIRST_PIECE [options]
       kelvaros --help | --version

split  cuts SOURCE into numbered pieces (BASE.000, BASE.001, ...; with -k
       BASE-000.ext, ...), optionally compressed and encrypted, and records
       a CRC-32 of the whole file.
join   rebuilds the original file from a set, given its first piece (or its
       self-joining BASE.exe), and verifies it against the recorded CRC-32.
info   shows what a set holds: names, size, encrypted, compressed, and the
       recovery files beside it; with --json as one JSON object for scripts.
verify checks a set without writing the file: with recovery files, every
       piece against them (naming each missing or damaged piece and whether
       they can rebuild it); without, by decoding the whole set and
       comparing its CRC-32.
repair rebuilds missing and damaged pieces from the recovery files (PAR 2.0
       files: Kelvaros's own or another PAR 2.0 client's over the pieces).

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
                         floppy (1350K, the default), zip100 (98M),
                         zip250 (245M), cd650 (648M), cd700 (699M),
                         dvd (4800M), fat32 (4194303K: the largest file
                         FAT32 holds), dvd-r (4470M), bd25 (23800M),
                         github (2047M: release assets), telegram (1900M:
                         uploads), email (18M: a 25 MB attachment)
  -f, --force            replace an existing set of that name (its first piece
                         exists; refused without -f): the old set's pieces
                         that the new set does not replace are removed
  -k, --keep-extension   keep the source's extension in the piece names
  -z, --compress         compress the pieces (LZO)
  -e, --encrypt          encrypt the pieces with a password
      --cipher NAME      with -e: simple (default, fast) or blowfish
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
A join that finds a piece missing (and not inserted) or the file failing its
CRC-32 repairs the set from recovery files beside the first piece when they
can, says which pieces it rebuilt, and joins again.

Verify and repair options:
      --password-file F  verify without recovery files: the password of an
                         encrypted set
  -q, --quiet            no progress line; only problems are reported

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

}  // namespace kelvaros::cli
