// Formatting of the program's translated format texts. A text of the
// string table is formatted only when its conversions are exactly the
// arguments the caller hands in, so a translation cannot make printf read
// an argument it was not given; a text that does not fit is shown as it
// stands, with one level-2 line.
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

// One argument: kind 'd' an integer, 'f' a floating-point number, 's' a text.
struct YSAFormatArgument
{
    YSAFormatArgument(int value) : kind('d'), integer(value) {}
    YSAFormatArgument(unsigned value) : kind('d'), integer(value) {}
    YSAFormatArgument(long long value) : kind('d'), integer(value) {}
    YSAFormatArgument(double value) : kind('f'), real(value) {}
    YSAFormatArgument(const wchar_t* value) : kind('s'), text(value != nullptr ? value : L"") {}
    YSAFormatArgument(const std::wstring& value) : kind('s'), text(value.c_str()) {}

    char kind;
    long long integer = 0;
    double real = 0;
    const wchar_t* text = nullptr;
};

// The kinds of the format's conversions in order ("%%" takes none); false
// for a text printf must not see: positional or "*" arguments, "%n", an
// unknown or unfinished conversion.
bool YSAFormatKinds(const std::wstring& format, std::string* kinds);

// The format with the arguments, or the format itself (logged under the
// key) when its kinds are not the arguments'.
std::wstring YSAFormatChecked(const wchar_t* key, const std::wstring& format,
                              std::initializer_list<YSAFormatArgument> arguments);
// The same for the text of a key of the program's string table; the key
// itself when the table lacks it.
std::wstring YSAFormatText(const wchar_t* key, std::initializer_list<YSAFormatArgument> arguments);

// Every format text of the program with the kinds its callers hand in.
const std::map<std::wstring, std::string>& YSAGradebookFormats();

// The problems of one locale's texts (key to text): a "*_FORMAT" key the
// program does not know, a format whose kinds differ from its callers'.
std::vector<std::wstring> YSACheckFormatTexts(const std::map<std::wstring, std::wstring>& texts);
