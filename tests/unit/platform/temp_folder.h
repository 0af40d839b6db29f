// A fresh folder under the system's temporary folder for one test, removed
// with everything in it when the test ends; plus small file helpers that do
// not go through the platform layer, so they can check it independently.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>

#include "platform/platform.h"

namespace kelvaros::platform::testing {

class TempFolder {
 public:
  TempFolder() {
    std::random_device random;
    std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::filesystem::path candidate =
          base / ("kelvaros-platform-" + std::to_string(random()));
      std::error_code error;
      if (std::filesystem::create_directory(candidate, error)) {
        folder_ = candidate;
        break;
      }
    }
  }
  ~TempFolder() {
    std::error_code error;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, error);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  bool ok() const { return !folder_.empty(); }
  // The folder itself, without a final separator.
  std::string path() const { return folder_.string(); }
  // folder + separator + name, spelled as the program spells paths.
  std::string operator/(const std::string& name) const {
    return path() + kPathSeparator + name;
  }

 private:
  std::filesystem::path folder_;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(std::filesystem::path(path),
                    std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

}  // namespace kelvaros::platform::testing
