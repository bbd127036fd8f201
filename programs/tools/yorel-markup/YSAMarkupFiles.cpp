/*
 * Builds the dated file names of markups and reads a start's argument record into a close flag and
 * a list of paths. The functions share no state and touch no disk: whether a name is already taken
 * is for the caller to check.
 */
#include "YSAMarkupFiles.h"

#include <cwchar>

std::wstring YSAMarkupFileName(const YOS_SYSTEM_TIME& time, uint32_t copy)
{
    wchar_t name[64];
    std::swprintf(name, sizeof(name) / sizeof(name[0]), L"%02u_%02u_%04u_%02u_%02u_%02u", time.month, time.day,
                  time.year, time.hour, time.minute, time.second);
    std::wstring file = name;
    if (copy > 1)
        file += L"_" + std::to_wstring(copy);
    return file + L".ink";
}

bool YSAIsTimeSet(const YOS_SYSTEM_TIME& time)
{
    return time.year != 0 || time.month != 0 || time.day != 0 || time.hour != 0 || time.minute != 0 ||
           time.second != 0;
}

YSA_MARKUP_REQUEST YSAReadMarkupRequest(const YDK_APPLICATION_ARGS* arguments)
{
    YSA_MARKUP_REQUEST request;
    if (arguments == nullptr)
        return request;
    for (uint32_t i = 0; arguments->commands != nullptr && i < arguments->commandCount && !request.close; ++i)
        request.close = arguments->commands[i] != nullptr && std::wcscmp(arguments->commands[i], L"<CLOSE>") == 0;
    // Null and empty words are dropped, so a caller that finds paths non-empty can use paths[0] as
    // a real string.
    for (uint32_t i = 0; arguments->words != nullptr && i < arguments->wordCount; ++i)
        if (arguments->words[i] != nullptr && arguments->words[i][0] != L'\0')
            request.paths.emplace_back(arguments->words[i]);
    return request;
}
