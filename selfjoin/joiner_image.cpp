// Writes a joiner program held in memory, with the author's icon.
#include "core/joiner_image.h"

#include "core/pe_icon.h"
#include "platform/platform.h"

namespace kelvaros {
namespace {

// An icon file is a few hundred kilobytes at most.
constexpr size_t kMaxIconFile = 16u << 20;

}  // namespace

bool ReadSmallFile(const std::string& path, size_t max_size, std::string* bytes) {
  platform::File file;
  uint64_t size = 0;
  if (!file.Open(path, platform::File::Mode::kRead) || !file.Size(&size) || size > max_size) {
    return false;
  }
  bytes->assign(static_cast<size_t>(size), '\0');
  return file.Read(&(*bytes)[0], bytes->size()) == bytes->size();
}

void ImageJoinerWriter::WriteJoinerProgram(const std::string& exe_path, bool icon_flag,
                                           const std::string& icon_path) {
  if (size_ == 0) return;
  std::string program(reinterpret_cast<const char*>(data_), size_);
  std::string icon_file;
  std::string image;
  if (icon_flag && !icon_path.empty() && ReadSmallFile(icon_path, kMaxIconFile, &icon_file) &&
      IconImageFromFile(icon_file, &image)) {
    ReplaceResource(&program, kResourceIcon, kJoinerIconId, kJoinerIconLanguage, image);
  }
  platform::File exe;
  if (!exe.Open(exe_path, platform::File::Mode::kWrite)) return;
  bool written = exe.Write(program.data(), program.size());
  written = exe.Close() && written;
  if (!written) platform::RemoveFile(exe_path);
}

}  // namespace kelvaros
