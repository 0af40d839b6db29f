// The builder of self-joining executables in the window program: the joiner
// program it carries as resource "BinaryFile" 141, written by the portable
// writer with the author's icon (selfjoin/joiner_image.h), as the command
// line writes it.
#pragma once

#include "selfjoin/joiner_image.h"

namespace kelvaros::sfx {

class ResourceJoinerProgramWriter : public ImageJoinerProgramWriter {
 public:
  // Over the resource's bytes in the program's own module (size 0 when the
  // program carries none).
  ResourceJoinerProgramWriter();
};

}  // namespace kelvaros::sfx
