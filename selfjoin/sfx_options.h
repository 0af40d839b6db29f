// Options of a self-joining executable, their copy into the trailer, and the
// seam through which a split writes the joiner program.
#pragma once

#include <cstdint>
#include <string>

#include "core/trailer.h"

namespace kelvaros {

struct SfxOptions {
  uint32_t agreement_flag = 0;
  std::string agreement_title;
  std::string agreement_text;
  uint32_t comment_flag = 0;
  std::string comment_title;
  std::string comment_text;
  uint32_t silent_flag = 0;
  std::string extraction_path;  // at most 260 bytes
  uint8_t overwrite_flag = 0;
  uint32_t autorun_flag = 0;
  std::string autorun_command;
  uint8_t icon_flag = 0;
  std::string icon_path;  // at most 260 bytes
};

// Copies the options into the trailer; a non-empty extraction path replaces
// the output file name.
void CopySfxOptions(const SfxOptions& options, PieceTrailer* trailer);

// Writes the joiner program (with the chosen icon) as the start of a
// self-joining executable.
class JoinerWriter {
 public:
  virtual ~JoinerWriter() = default;
  // Size of the joiner program in bytes; 0 when this build carries none.
  virtual uint64_t JoinerSize() const = 0;
  // Creates (or replaces) exe_path holding the joiner program. The split
  // goes on whatever happened; a failure shows when it appends to the file.
  virtual void WriteJoinerProgram(const std::string& exe_path, bool icon_flag,
                                  const std::string& icon_path) = 0;
};

}  // namespace kelvaros
