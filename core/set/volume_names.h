// The names of plain volumes that other tools write: a file cut into
// numbered parts with nothing of ours in them. Three numberings are known:
//   NAME.001, NAME.000, NAME.0001 ...  digits of any width at the end (also
//                                      GNU split -d: x00, x01 ...)
//   NAME.part1, NAME.part01 ...        the same, behind ".part"
//   xaa, xab ... (any prefix)          GNU split's letters, any length
// The first volume is numbered 0 or 1 (all zeros, or zeros and a 1), or is
// all "a"s.
#pragma once

#include <functional>
#include <string>

namespace kelvaros {

struct VolumeNaming {
  enum class Style { kDigits, kLetters };
  Style style = Style::kDigits;
  std::string prefix;  // the bare name before the number
  int width = 0;       // digits or letters of the first volume's number
  int first = 0;       // the first volume's number (digits)
};

// Recognises the bare name of a set's first volume; `exists(name)` tells
// whether a bare name is present beside it (a number 1 is no first volume
// when number 0 is there, or BASE.exe beside BASE.001: the second piece of
// a set numbered from 0, or of a self-joining set; letters: the length of the
// suffix is the one whose second volume is there; without one, two letters
// as GNU split writes by default when the name allows it). False for a name
// of no such numbering.
bool RecogniseFirstVolume(const std::string& name,
                          const std::function<bool(const std::string&)>& exists,
                          VolumeNaming* naming);

// Bare name of volume `index` (0: the first); empty when the numbering
// cannot hold it (letters run out).
std::string VolumeName(const VolumeNaming& naming, int index);

// Index the bare name gives as a volume of the set; -1 when it names none.
int VolumeIndex(const VolumeNaming& naming, const std::string& name);

// The name the joined file takes by the volumes' names alone: the prefix
// without a trailing "." or ".part" ("x" for GNU split's default names).
std::string JoinedFileName(const VolumeNaming& naming);

}  // namespace kelvaros
