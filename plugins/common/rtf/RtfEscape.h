// Text as RTF characters, the one escape every RTF writer of the suite uses:
// ASCII unchanged; "\", "{", "}" and U+0001-U+001F as \'hh; U+0080-U+FFFF as
// \uN? with N the unsigned decimal code; above U+FFFF as a surrogate pair of
// two \uN?. Font names also write ";" as \'3b, so that a name cannot end its
// table entry early. The result is always ASCII.
#pragma once

#include <cstddef>
#include <string>

class YDKString;

// UTF-8 in; NUL and a byte that starts no well-formed character stand for
// U+FFFD.
std::string RtfEscape(const std::string& text, bool escapeSemicolon = false);

// Wide (UTF-32) text in; NUL and a value that is no Unicode scalar value (a
// surrogate, above U+10FFFF) stand for U+FFFD.
std::string RtfEscapeWide(const wchar_t* text, size_t length, bool escapeSemicolon = false);
std::string RtfEscapeWide(const YDKString& text, bool escapeSemicolon = false);
