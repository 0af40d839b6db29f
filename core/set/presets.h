// The piece-size presets: a medium or a limit, the piece size that fits it,
// and its name on the command line and in the window program's list. One
// table for both programs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvaros {

struct Preset {
  const char* name;   // on the command line (-p)
  const char* label;  // in the window program's list (UTF-8); nullptr: not listed there
  int value;          // the piece size as the size fields hold it:
  bool unit_kb;       //   in KB when unit_kb, else in MB
  // The bytes one file can take on the medium (its file system's share
  // already taken off): a piece, its trailer and its padding fit in it.
  uint64_t capacity;
  uint64_t Bytes() const { return static_cast<uint64_t>(value) * (unit_kb ? 1024 : 1048576); }
};

// Every preset, in the order the command line's help lists them.
const std::vector<Preset>& Presets();
// nullptr when the name is unknown.
const Preset* FindPreset(const std::string& name);
// "floppy, zip100, ...": the names, for messages.
std::string PresetNames();

}  // namespace kelvaros
