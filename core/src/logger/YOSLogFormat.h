// Formatting of log texts that does not depend on the process's locale.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

// Formats like vswprintf into `out`, but narrow text (%s, %c) is read as
// UTF-8, a byte that starts no character becoming U+FFFD, and numbers are
// written as in the C locale, whatever the process's locale. False for a
// format it cannot read or a text of `limit` characters or more.
bool YOSFormatWideV(std::wstring& out, size_t limit, const wchar_t* format, va_list arguments);
