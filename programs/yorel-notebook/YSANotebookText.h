// The notebook's texts from its string table.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

// The text of the key in the program's string table; the key itself when
// the table lacks it, so that a missing text shows up rather than vanishes.
std::wstring YSAText(const wchar_t* key);

// Fills the format's %d, %u and %i conversions with the numbers, in order;
// "%%" stands for "%". A format whose conversions are not exactly that many
// of those kinds is returned unformatted: texts come from resource archives
// and must not make the program read what is not there.
std::wstring YSAFormatNumbers(const std::wstring& format, std::initializer_list<uint32_t> numbers);
