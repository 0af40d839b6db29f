// The free-space check made before each piece is created.
#include "core/split/space_check.h"

#include <algorithm>

#include "core/set/naming.h"
#include "core/run/texts.h"
#include "platform/platform.h"

namespace kelvaros {

uint64_t NeededBytes(int index, uint64_t total_size, uint64_t piece_size) {
  if (index <= 0) return std::min(piece_size, total_size);
  uint64_t i = static_cast<uint64_t>(index);
  // Piece i starts at i * piece_size of the uncompressed data; compare by
  // division so that huge piece sizes cannot overflow.
  if (piece_size != 0 && total_size > 0 && i <= (total_size - 1) / piece_size) {
    return std::min(piece_size, total_size - i * piece_size);
  }
  // A compressed set can need pieces past its uncompressed count; each can
  // take up to a piece size of records.
  return piece_size;
}

bool CheckSpace(int index, const std::string& piece_path, uint64_t total_size, uint64_t piece_size,
                RunUi& ui, FreeSpaceQuery query) {
  if (!query) query = platform::FreeSpace;
  uint64_t needed = NeededBytes(index, total_size, piece_size);
  std::string folder = ParentFolder(piece_path);
  for (;;) {
    uint64_t free_bytes = 0;
    if (query(folder, &free_bytes) && free_bytes > needed) return true;
    MessageAnswer answer = ui.ShowMessage(texts::kNoSpace, texts::kCaptionError, MessageIcon::kNone,
                                          MessageButtons::kYesNo);
    if (answer != MessageAnswer::kYes) return false;
  }
}

}  // namespace kelvaros
