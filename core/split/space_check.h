// Free-space check before a piece is created, with the "insert another disk"
// prompt repeated until there is room or the user gives up.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/run/run_ui.h"

namespace kelvaros {

// Data bytes piece `index` receives in the uncompressed layout; pieces past
// the uncompressed count (compressed sets can have more) need a piece size.
uint64_t NeededBytes(int index, uint64_t total_size, uint64_t piece_size);

using FreeSpaceQuery = std::function<bool(const std::string&, uint64_t*)>;

// True when the piece's folder has strictly more free bytes than needed;
// false when the user answers No at the prompt. query defaults to the
// platform's free-space query.
bool CheckSpace(int index, const std::string& piece_path, uint64_t total_size, uint64_t piece_size,
                RunUi& ui, FreeSpaceQuery query = nullptr);

}  // namespace kelvaros
