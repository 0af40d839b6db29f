// The command line's texts in the chosen language, and their fields filled.
#include "cli/messages.h"

namespace kelvaros::cli {

const MessageTable& Msg() {
  return texts::CurrentLanguage() == texts::Language::kChinese ? ChineseMessages()
                                                                : EnglishMessages();
}

std::string Format(const char* format, std::initializer_list<std::string> values) {
  std::string out;
  const std::string* value = values.begin();
  for (const char* p = format; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == '%') {
      out += '%';
      ++p;
    } else if (p[0] == '%' && p[1] == 's') {
      // A value is added without being scanned again, so a "%s" inside a file name stays as it is.
      // A field with no value left becomes empty, and a value with no field is dropped.
      if (value != values.end()) out += *value++;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

// Only 1 takes the text for one; 0 takes the other and gives "0 blocks".
std::string Count(uint64_t n, const char* one, const char* many) {
  return Format(n == 1 ? one : many, {std::to_string(n)});
}

}  // namespace kelvaros::cli
