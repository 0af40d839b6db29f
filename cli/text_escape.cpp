// Escaping of recorded names for the terminal and for JSON.
#include "cli/text_escape.h"

#include <cstdint>
#include <cstdio>

namespace kelvaros::cli {
namespace {

// Decodes one well-formed UTF-8 sequence at text[*i] (shortest form, no
// surrogates, at most U+10FFFF) and moves *i past it. False, with *i
// unchanged, when the byte there does not start one.
bool DecodeUtf8(const std::string& text, size_t* i, uint32_t* code_point) {
  // Unsigned, so that bytes from 80 up compare as 128 to 255 and not as negative numbers.
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(*i);
  int extra;
  uint32_t cp;
  uint32_t minimum;
  if (lead < 0x80) {
    *code_point = lead;
    ++*i;
    return true;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    // C0 and C1 are left out above because they could only start overlong forms. minimum is the
    // smallest value that needs this length.
    extra = 1, cp = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, cp = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, cp = lead & 0x07, minimum = 0x10000;
  } else {
    return false;
  }
  // The last continuation byte must lie inside the text; a sequence cut off at the end is refused
  // before it is read.
  if (*i + static_cast<size_t>(extra) >= text.size()) return false;
  for (int n = 1; n <= extra; ++n) {
    unsigned char next = byte(*i + n);
    if ((next & 0xC0) != 0x80) return false;
    // Each continuation byte adds six bits: E4 BD A0 goes 0x4, 0x13D, 0x4F60.
    cp = (cp << 6) | (next & 0x3F);
  }
  // Refuses what the lead byte alone lets through: E0 80 80 (overlong), ED A0 80 (U+D800) and F4
  // 90 80 80 (0x110000).
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  *code_point = cp;
  *i += static_cast<size_t>(extra) + 1;
  return true;
}

std::string Hex(const char* format, unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

std::string EscapeControls(const std::string& utf8) {
  std::string out;
  size_t i = 0;
  while (i < utf8.size()) {
    size_t start = i;
    uint32_t cp;
    if (!DecodeUtf8(utf8, &i, &cp)) {
      // The cast stops sign extension, which would print FF as ffffffff. Only one byte is skipped,
      // so decoding resumes at the very next one.
      out += Hex("\\x%02x", static_cast<unsigned char>(utf8[i]));
      ++i;
    } else if (cp < 0x20 || cp == 0x7F) {
      out += Hex("\\x%02x", cp);
    } else if (cp >= 0x80 && cp <= 0x9F) {
      out += Hex("\\u%04x", cp);
    } else {
      out.append(utf8, start, i - start);
    }
  }
  return out;
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  size_t i = 0;
  while (i < text.size()) {
    size_t start = i;
    uint32_t cp;
    if (!DecodeUtf8(text, &i, &cp)) {
      out += Hex("\\udc%02x", static_cast<unsigned char>(text[i]));
      ++i;
      continue;
    }
    switch (cp) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        // JSON allows U+2028 and U+2029 unescaped, but older JavaScript treats them as line ends
        // inside a string.
        if (cp < 0x20 || cp == 0x7F || cp == 0x2028 || cp == 0x2029) {
          out += Hex("\\u%04x", cp);
        } else {
          out.append(text, start, i - start);
        }
    }
  }
  return out + "\"";
}

}  // namespace kelvaros::cli
