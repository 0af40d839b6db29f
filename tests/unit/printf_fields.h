// The printf fields of a text, in order ("%s", "%02d", "%llu", "%%"): every
// language's table of texts must give each text the same fields.
#pragma once

#include <string>
#include <vector>

namespace kelvaros::test_data {

inline std::vector<std::string> PrintfFields(const char* text) {
  std::vector<std::string> fields;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p != '%') continue;
    const char* start = p++;
    while (*p != '\0' && std::string("0123456789.-+ l").find(*p) != std::string::npos) ++p;
    if (*p == '\0') break;
    fields.emplace_back(start, p + 1);
  }
  return fields;
}

}  // namespace kelvaros::test_data
