// Writes a joiner program held in memory, with the author's icon.
#include "selfjoin/joiner_image.h"

#include "platform/platform.h"
#include "selfjoin/pe_icon.h"

namespace kelvaros {

// Patches the icon in a private copy of the joiner bytes, then writes that copy out. Nothing is
// returned, so a failure shows only in what is left at exe_path.
void ImageJoinerProgramWriter::WriteJoinerProgram(const std::string& exe_path, bool icon_flag,
                                           const std::string& icon_path) {
  if (size_ == 0) return;
  std::string program(reinterpret_cast<const char*>(data_), size_);
  std::string icon_file;
  std::string image;
  if (icon_flag && !icon_path.empty() &&
      platform::ReadSmallFile(icon_path, kMaxSfxFile, &icon_file) &&
      IconImageFromFile(icon_file, &image)) {
    // The result can be ignored: ReplaceResource swaps in the new bytes only as its last step, so
    // on false the program is still whole.
    ReplaceResource(&program, kResourceIcon, kJoinerIconId, kJoinerIconLanguage, image);
  }
  platform::File exe;
  if (!exe.Open(exe_path, platform::File::Mode::kWrite)) return;
  bool written = exe.Write(program.data(), program.size());
  // Close comes first in the expression so that it runs even after a failed Write.
  written = exe.Close() && written;
  if (!written) platform::RemoveFile(exe_path);
}

}  // namespace kelvaros
