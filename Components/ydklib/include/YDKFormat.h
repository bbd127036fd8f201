// Formatting of translated format texts. A text of a string table is
// formatted only when its conversions are exactly the arguments the caller
// hands in, so a translation cannot make printf read an argument it was not
// given; a text that does not fit is shown as it stands, with one level-2
// line. Any thread.
#pragma once

#include <initializer_list>
#include <string>

// One argument: kind 'd' an integer, 'f' a floating-point number, 's' a text.
struct YDKFormatArgument
{
    YDKFormatArgument(int value) : kind('d'), integer(value) {}
    YDKFormatArgument(unsigned value) : kind('d'), integer(value) {}
    YDKFormatArgument(long long value) : kind('d'), integer(value) {}
    YDKFormatArgument(double value) : kind('f'), real(value) {}
    YDKFormatArgument(const wchar_t* value) : kind('s'), text(value != nullptr ? value : L"") {}
    YDKFormatArgument(const std::wstring& value) : kind('s'), text(value.c_str()) {}

    char kind;
    long long integer = 0;
    double real = 0;
    const wchar_t* text = nullptr;
};

// The kinds of the format's conversions in order ("%%" takes none); false
// for a text printf must not see: positional or "*" arguments, "%n", an
// unknown or unfinished conversion.
bool YDKFormatKinds(const std::wstring& format, std::string* kinds);

// The format with the arguments, or the format itself (logged under the
// key) when its kinds are not the arguments'.
std::wstring YDKFormatChecked(const wchar_t* key, const std::wstring& format,
                              std::initializer_list<YDKFormatArgument> arguments);
// The same for the text of a key of the module's string table; the key
// itself when the table lacks it.
std::wstring YDKFormatModuleText(const wchar_t* key, std::initializer_list<YDKFormatArgument> arguments);
