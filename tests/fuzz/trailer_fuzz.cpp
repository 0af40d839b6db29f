// Fuzz target: the trailer read from a file's start and from its end; a
// record read whole must write back to bytes that read the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/set/trailer.h"
#include "fuzz_support.h"
#include "platform/platform.h"

using namespace kelvaros;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz::Scratch() + "/trailer.bin";
  std::string bytes(reinterpret_cast<const char*>(data), size);
  fuzz::WriteFile(path, bytes);

  PieceTrailer front;
  platform::File file;
  if (file.Open(path, platform::File::Mode::kRead) && front.ReadFrom(file)) {
    if (front.piece_count < 1) std::abort();
    std::string again = front.Serialize();
    if (again.size() != front.Length()) std::abort();
    fuzz::WriteFile(path + ".2", again);
    PieceTrailer back;
    platform::File copy;
    if (!copy.Open(path + ".2", platform::File::Mode::kRead) || !back.ReadFrom(copy) ||
        back.Serialize() != again) {
      std::abort();
    }
  }
  file.Close();
  PieceTrailer end;
  end.ReadFromEnd(path);
  return 0;
}
