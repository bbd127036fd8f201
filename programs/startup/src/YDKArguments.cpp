#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>

#include "YDKPlatform.h"
#include "YDKProgramMain.h"

namespace
{
// One argument in the locale's multibyte encoding; bytes the locale cannot
// read are taken as UTF-8.
std::wstring ProgramMainWiden(const char* argument)
{
    std::wstring wide;
    std::mbstate_t state = {};
    const char* p = argument;
    size_t left = std::strlen(argument);
    while (left > 0)
    {
        wchar_t c = 0;
        const size_t n = std::mbrtowc(&c, p, left, &state);
        if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2) || n == 0)
            return YDKFromUTF8(argument);
        wide.push_back(c);
        p += n;
        left -= n;
    }
    return wide;
}

// The line has no escape for a quote. Quotes inside an argument (a command
// word's attributes) are kept only when the reader still takes the argument
// as one word: their count is even and no blank lies between an odd and an
// even one. Otherwise they would end the argument early and let the rest read
// as switches ("-install"), so they go.
bool ProgramMainQuotesKeepWhole(const std::wstring& argument)
{
    bool inner = false;
    for (const wchar_t c : argument)
    {
        if (c == L'"')
            inner = !inner;
        else if (c == L' ' && inner)
            return false;
    }
    return !inner;
}
} // namespace

std::wstring YDKJoinArguments(int argc, char** argv)
{
    std::wstring line;
    for (int i = 1; i < argc; ++i)
    {
        if (i > 1)
            line.push_back(L' ');
        std::wstring argument = ProgramMainWiden(argv[i] != nullptr ? argv[i] : "");
        if (!ProgramMainQuotesKeepWhole(argument))
            argument.erase(std::remove(argument.begin(), argument.end(), L'"'), argument.end());
        line.push_back(L'"');
        line += argument;
        line.push_back(L'"');
    }
    return line;
}
