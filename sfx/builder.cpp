// The window program's joiner writer over its own resource.
#include "sfx/builder.h"

#include "platform/embedded_joiner.h"

namespace kelvaros::sfx {
namespace {

ImageJoinerProgramWriter CarriedJoiner() {
  const uint8_t* data = nullptr;
  size_t size = 0;
  platform::EmbeddedJoiner(&data, &size);
  return ImageJoinerProgramWriter(data, size);
}

}  // namespace

ResourceJoinerProgramWriter::ResourceJoinerProgramWriter() : ImageJoinerProgramWriter(CarriedJoiner()) {}

}  // namespace kelvaros::sfx
