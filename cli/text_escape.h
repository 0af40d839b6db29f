// Recorded names made safe to show: on a terminal (control characters
// escaped) and in JSON (a string literal that any parser takes).
#pragma once

#include <string>

namespace kelvaros::cli {

// The UTF-8 text with every control character (C0, DEL, C1) written as
// \xHH (C0 and DEL) or \uHHHH (C1), and every byte that is not part of valid
// UTF-8 as \xHH, so that nothing in it can move the cursor, change colours or
// retitle the terminal. Other characters, the backslash included, stay.
std::string EscapeControls(const std::string& utf8);

// A JSON string literal, quotes included, of the bytes of text read as
// UTF-8. Valid UTF-8 is kept as it is; quote, backslash, control characters,
// DEL and U+2028/U+2029 are escaped. A byte that is not part of valid UTF-8
// becomes the lone surrogate escape \udcHH (HH = the byte, 80 to FF), the
// convention of Python's "surrogateescape": os.fsencode(json.loads(...))
// gives the recorded bytes back, and parsers that take only valid Unicode
// show U+FFFD in its place.
std::string JsonString(const std::string& text);

}  // namespace kelvaros::cli
