// The text/uri-list of file lists (RFC 2483): local paths to and from it.
// No GTK: the parser also runs under the fuzzer.
#pragma once

#include <string>
#include <vector>

namespace ywsurilist
{
// The local paths of the list's file URIs ("file:///p", "file://localhost/p"),
// in order. Comment lines, other schemes, other hosts, bad percent-escapes,
// entries holding a NUL or control character (raw or escaped) and empty lines
// are skipped; *skipped counts the skipped
// non-empty lines when not null.
std::vector<std::string> Parse(const char* bytes, size_t size, size_t* skipped = nullptr);
// The list of the absolute paths (others are left out), each line ended by CRLF.
std::string Build(const std::vector<std::string>& paths);
} // namespace ywsurilist
