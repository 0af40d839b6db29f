// Icons of Windows executables, handled as bytes on any system: the image
// an icon file holds, and putting that image into an executable's resources
// in place of one of its icons. Used to give a self-joining executable the
// icon its author chose, by builders that cannot call the system's resource
// update functions (the command-line program on Linux).
#pragma once

#include <cstdint>
#include <string>

namespace kelvaros {

// Resource type of an icon image (RT_ICON) and of an icon group
// (RT_GROUP_ICON).
inline constexpr uint16_t kResourceIcon = 3;
inline constexpr uint16_t kResourceGroupIcon = 14;
// The joiner program's window and file icon: image 1, US English.
inline constexpr uint16_t kJoinerIconId = 1;
inline constexpr uint16_t kJoinerIconLanguage = 1033;

// The image of an icon file (.ico) as an icon resource holds it: for a file
// with one image, its bytes from offset 22 to the end; for a file with more,
// the first image. False (nothing allocated from the file's numbers) when
// the bytes are not an icon file: shorter than 22 bytes, a wrong header, no
// image, or an image lying outside the file.
bool IconImageFromFile(const std::string& icon_file, std::string* image);

// Replaces the data of resource (type, id, language) in the executable held
// in *exe (PE32 or PE32+) with `data`, keeping every other resource; adds it
// when the executable has no such resource. The new resource tree takes the
// old one's place when that ends the executable, else a section added after
// the others. False, with *exe unchanged, when *exe is not a Windows
// executable whose resources this can rewrite: damaged headers or resource
// tree, sizes the file does not hold (an image aligned below a page is
// mapped as it lies, so its sections must end inside the file), bytes after
// the last section (a signature, symbols, appended data), or no free room
// for one more section header. The result is at most the file, its
// resources and `data` with their tables, aligned.
bool ReplaceResource(std::string* exe, uint16_t type, uint16_t id, uint16_t language,
                     const std::string& data);

}  // namespace kelvaros
