// The builder of self-joining executables: the joiner program a program
// carries, as bytes in memory, written with its icon replaced in those bytes
// (the resource rewriter, selfjoin/pe_icon.h), the same on every system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "selfjoin/sfx_options.h"

namespace kelvaros {

class ImageJoinerProgramWriter : public JoinerProgramWriter {
 public:
  // `data` stays valid for the writer's life; size 0 = no joiner program.
  ImageJoinerProgramWriter(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint64_t JoinerSize() const override { return size_; }
  // A missing or unusable icon file leaves the joiner program's own icon.
  // A file that cannot be written completely is removed, so that no
  // executable without its whole joiner program is left to append to.
  void WriteJoinerProgram(const std::string& exe_path, bool icon_flag,
                          const std::string& icon_path) override;

 private:
  const uint8_t* data_;
  size_t size_;
};

}  // namespace kelvaros
