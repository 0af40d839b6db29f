// The builder of self-joining executables in the window program: the joiner
// program carried as resource "BinaryFile" 141, written in front of a set's
// first piece, its icon replaced through the system's resource update
// functions.
#pragma once

#include <cstdint>
#include <string>

#include "core/sfx_options.h"

namespace kelvaros::sfx {

class ResourceJoinerWriter : public JoinerWriter {
 public:
  // Looks the resource up in the program's own module.
  ResourceJoinerWriter();
  uint64_t JoinerSize() const override { return size_; }
  void WriteJoinerProgram(const std::string& exe_path, bool icon_flag,
                          const std::string& icon_path) override;

 private:
  const void* bytes_ = nullptr;
  uint64_t size_ = 0;
};

}  // namespace kelvaros::sfx
