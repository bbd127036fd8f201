// Texts the client reads and writes: received header lines, and URLs as it
// logs them.
#pragma once

#include <cstddef>
#include <string>

// Splits one received line: the bytes before its first ':' are the name, the
// bytes after it (further colons included) the value; the line ends at its
// first CR or LF. Both are trimmed of blanks, tabs, CR, LF, VT and FF and
// decoded (YNSDecodeHeaderText). Answers false, with empty outputs, when the
// name is empty (the blank line that ends the headers).
bool YNSSplitHeaderLine(const char* data, size_t size, std::wstring* name, std::wstring* value);

// UTF-8 text as wide text; text that is not well-formed UTF-8 is read as
// Latin-1 (HTTP's historical header charset), so no byte is lost.
std::wstring YNSDecodeHeaderText(const char* data, size_t size);

// The URL with the password of its user information ("ftp://user:password@
// host/") written as "***", so that no log keeps it.
std::string YNSUrlForLog(const std::string& url);
