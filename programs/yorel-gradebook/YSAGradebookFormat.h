// The program's translated format texts: the kit's checked formatting
// (YDKFormat.h) and the kinds every format text of the program takes.
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "YDKFormat.h"

// The kit's checked formatting under the program's names.
typedef YDKFormatArgument YSAFormatArgument;

inline bool YSAFormatKinds(const std::wstring& format, std::string* kinds)
{
    return YDKFormatKinds(format, kinds);
}
inline std::wstring YSAFormatChecked(const wchar_t* key, const std::wstring& format,
                                     std::initializer_list<YSAFormatArgument> arguments)
{
    return YDKFormatChecked(key, format, arguments);
}
// The text of a key of the program's string table; the key itself when the
// table lacks it.
inline std::wstring YSAFormatText(const wchar_t* key, std::initializer_list<YSAFormatArgument> arguments)
{
    return YDKFormatModuleText(key, arguments);
}

// Every format text of the program with the kinds its callers hand in.
const std::map<std::wstring, std::string>& YSAGradebookFormats();

// The problems of one locale's texts (key to text): a "*_FORMAT" key the
// program does not know, a format whose kinds differ from its callers'.
std::vector<std::wstring> YSACheckFormatTexts(const std::map<std::wstring, std::wstring>& texts);
