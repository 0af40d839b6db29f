// Fuzz target: the icon image of an icon file and the resource rewrite of
// an executable. A rewrite never grows the file by more than its new tree
// (the old tree, the new data, alignment); a rewritten file can be
// rewritten again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/pe_icon.h"

using namespace kelvaros;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string in(reinterpret_cast<const char*>(data), size);
  std::string image;
  if (IconImageFromFile(in, &image) && image.size() > in.size()) std::abort();

  const std::string icon(300, 'i');
  std::string exe = in;
  if (ReplaceResource(&exe, kResourceIcon, kJoinerIconId, kJoinerIconLanguage, icon)) {
    // At most the old file, a copy of every resource it had, the new data
    // and the alignment of the new section (file alignment is at most a
    // megabyte) with its tables.
    if (exe.size() > 2 * in.size() + icon.size() + (2u << 20)) std::abort();
    std::string again = exe;
    if (!ReplaceResource(&again, kResourceIcon, kJoinerIconId, kJoinerIconLanguage, "x")) {
      std::abort();
    }
  } else if (exe != in) {
    std::abort();
  }
  return 0;
}
