// The code pages of RTF text: the \fcharset numbers of font tables, the names
// the character-set converter knows each Windows code page by, and the
// conversion of bytes in a code page to UTF-8.
#pragma once

#include <cstdint>
#include <string>

// The code page of a font's \fcharset; 0 (ANSI) is 1252, an unknown set
// keeps the current code page.
int32_t CharsetToCodePage(int32_t charset, int32_t current);

// The name of a Windows code page's character set; windows-1252 for one
// without a name.
std::string CodePageToCharset(int32_t codePage);

// glibc's name of a set it knows under another name; other names as they
// are. Valid as long as the argument.
const char* CodePageConverterName(const std::string& charset);

// The bytes as UTF-8. When the set cannot convert them, the ASCII bytes stay
// and every other byte (and NUL) becomes U+FFFD, and *failed is set.
std::string ConvertCodePageText(const std::string& bytes, const std::string& charset, bool* failed = nullptr);
