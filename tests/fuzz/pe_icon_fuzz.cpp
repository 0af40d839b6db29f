// Fuzz target: the icon image of an icon file and the resource rewrite of
// an executable. A refused rewrite changes nothing; one that is done grows
// the file by its new tree only (the old resources, the new data and the
// alignment), never by what the headers merely claim; its result is read
// again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "selfjoin/pe_icon.h"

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
    if (exe.size() > 4 * in.size() + icon.size() + (2u << 20)) std::abort();
    // The result is read again (it may be refused: a tree that could not
    // stay in place took the last free section header).
    std::string again = exe;
    if (!ReplaceResource(&again, kResourceIcon, kJoinerIconId, kJoinerIconLanguage, "x") &&
        again != exe) {
      std::abort();
    }
  } else if (exe != in) {
    std::abort();
  }
  return 0;
}
