// Options of a self-joining executable, the limits on what they name, and
// the seam through which a split writes the joiner program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kelvaros {

// The largest comment, agreement or icon file read for a self-joining set
// (an icon is a few hundred kilobytes at most).
inline constexpr size_t kMaxSfxFile = 16u << 20;

struct SfxOptions {
  uint32_t agreement_flag = 0;
  std::string agreement_title;
  std::string agreement_text;
  uint32_t comment_flag = 0;
  std::string comment_title;
  std::string comment_text;
  uint32_t silent_flag = 0;
  std::string extraction_path;  // at most kMaxSfxPath bytes (core/set/trailer.h)
  uint8_t overwrite_flag = 0;
  uint32_t autorun_flag = 0;
  std::string autorun_command;
  uint8_t icon_flag = 0;
  std::string icon_path;  // at most kMaxSfxPath bytes
};

// The text with every bare line feed preceded by a carriage return: an edit
// control breaks lines only at CR LF, and a text written elsewhere may hold
// bare line feeds.
std::string WithCrLf(const std::string& text);

// A comment or agreement file's text as the joiner program shows it: its
// bytes (at most kMaxSfxFile), with line breaks as CR LF. False when the
// file cannot be read or is larger.
bool ReadSfxTextFile(const std::string& path, std::string* text);

// Writes the joiner program (with the chosen icon) as the start of a
// self-joining executable.
class JoinerProgramWriter {
 public:
  virtual ~JoinerProgramWriter() = default;
  // Size of the joiner program in bytes; 0 when this build carries none.
  virtual uint64_t JoinerSize() const = 0;
  // Creates (or replaces) exe_path holding the joiner program. The split
  // goes on whatever happened; a failure shows when it appends to the file.
  virtual void WriteJoinerProgram(const std::string& exe_path, bool icon_flag,
                                  const std::string& icon_path) = 0;
};

}  // namespace kelvaros
