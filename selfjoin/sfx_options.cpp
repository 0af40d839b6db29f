// The texts of a self-joining set as the joiner program shows them.
#include "selfjoin/sfx_options.h"

#include "platform/platform.h"

namespace kelvaros {

std::string WithCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out.push_back('\r');
    out.push_back(text[i]);
  }
  return out;
}

bool ReadSfxTextFile(const std::string& path, std::string* text) {
  std::string bytes;
  if (!platform::ReadSmallFile(path, kMaxSfxFile, &bytes)) return false;
  *text = WithCrLf(bytes);
  return true;
}

}  // namespace kelvaros
