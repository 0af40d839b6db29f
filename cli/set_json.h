// The description of a set as JSON, for scripts (info --json).
#pragma once

#include <cstdint>
#include <string>

#include "core/set/summary.h"
#include "core/set/volume_set.h"

namespace kelvaros::cli {

// One JSON object and a line end. Names are the recorded bytes (system code
// page, converted to UTF-8) as JSON strings (see JsonString); sizes are
// bytes; "recovery" is null when no recovery files were found, else
// {"files": [names...], "blocks": N}.
std::string SetDescriptionJson(const SetDescription& set);

// The trailer's cipher field as --cipher names it (a kind this program
// does not know: its number).
std::string CipherName(uint8_t cipher);

// info --json of another tool's volumes: the joined file's name, each
// volume with its size (null when missing), the checksum file (null when
// none) and its kind.
std::string VolumeSetJson(const VolumeSet& set);

}  // namespace kelvaros::cli
