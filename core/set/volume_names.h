// The names of plain volumes that other tools write: a file cut into
// numbered parts with nothing of ours in them. Three numberings are known:
//   NAME.001, NAME.000, NAME.0001 ...  digits of any width at the end (also
//                                      GNU split -d: x00, x01 ...)
//   NAME.part1, NAME.part01 ...        the same, behind ".part"
//   xaa, xab ... (any prefix)          GNU split's letters, any length
// The first volume is numbered 0 or 1 (all zeros, or zeros and a 1), or is
// all "a"s (recognised by RecogniseFirstVolume, volume_set.h).
#pragma once

#include <string>

namespace kelvaros {

struct VolumeNaming {
  enum class Style { kDigits, kLetters };
  Style style = Style::kDigits;
  std::string prefix;  // the bare name before the number
  int width = 0;       // digits or letters of the first volume's number
  int first = 0;       // the first volume's number (digits)
};

// Bare name of volume `index` (0: the first); empty when the numbering
// cannot hold it (letters run out).
std::string VolumeName(const VolumeNaming& naming, int index);

// Index the bare name gives as a volume of the set; -1 when it names none.
int VolumeIndex(const VolumeNaming& naming, const std::string& name);

// The name the joined file takes by the volumes' names alone: the prefix
// without a trailing "." or ".part" ("x" for GNU split's default names).
std::string JoinedFileName(const VolumeNaming& naming);

}  // namespace kelvaros
