#include "YDKFormat.h"

#include <cwchar>
#include <vector>

#include "YDKGlobals.h"
#include "YDKServices.h"

namespace
{
// One conversion: its text as written, rewritten for the argument's C type.
struct Segment
{
    std::wstring literal; // the text before it, "%%" already one "%"
    std::wstring directive;    // empty after the last conversion
    char kind = 0;
};

bool IsFlag(wchar_t c)
{
    return c == L'-' || c == L'+' || c == L' ' || c == L'#' || c == L'0';
}

// Splits the format; false for one printf must not see.
bool Split(const std::wstring& format, std::vector<Segment>* segments)
{
    Segment segment;
    for (size_t at = 0; at < format.size();)
    {
        if (format[at] != L'%')
        {
            segment.literal += format[at++];
            continue;
        }
        size_t end = at + 1;
        if (end < format.size() && format[end] == L'%')
        {
            segment.literal += L'%';
            at = end + 1;
            continue;
        }
        std::wstring directive = L"%";
        std::wstring flags;
        while (end < format.size() && IsFlag(format[end]))
            flags += format[end++];
        directive += flags;
        while (end < format.size() && format[end] >= L'0' && format[end] <= L'9')
            directive += format[end++];
        bool precision = false;
        if (end < format.size() && format[end] == L'.')
        {
            precision = true;
            directive += format[end++];
            while (end < format.size() && format[end] >= L'0' && format[end] <= L'9')
                directive += format[end++];
        }
        // Length modifiers are dropped: each argument goes with the widest
        // C type of its kind.
        while (end < format.size() && std::wcschr(L"hlLqjzt", format[end]) != nullptr)
            ++end;
        if (end >= format.size())
            return false;
        const wchar_t conversion = format[end];
        // Flags C leaves undefined for the conversion.
        if ((conversion == L's' || conversion == L'c') && flags.find_first_not_of(L'-') != std::wstring::npos)
            return false;
        if ((conversion == L'c' && precision) ||
            (std::wcschr(L"diuc", conversion) != nullptr && flags.find(L'#') != std::wstring::npos))
            return false;
        if (std::wcschr(L"diouxXc", conversion) != nullptr)
        {
            segment.kind = 'd';
            directive += conversion == L'c' ? L"lc" : std::wstring(L"ll") + conversion;
        }
        else if (std::wcschr(L"fFeEgGaA", conversion) != nullptr)
        {
            segment.kind = 'f';
            directive += conversion;
        }
        else if (conversion == L's')
        {
            segment.kind = 's';
            directive += L"ls";
        }
        else
            return false; // "$", "*", "n" and anything unknown
        segment.directive = directive;
        segments->push_back(segment);
        segment = Segment();
        at = end + 1;
    }
    segments->push_back(segment);
    return true;
}

std::wstring Print(const Segment& segment, const YDKFormatArgument& argument)
{
    std::vector<wchar_t> buffer(256);
    for (;;)
    {
        int written = -1;
        if (segment.kind == 'd')
            written = segment.directive.back() == L'c'
                          ? std::swprintf(buffer.data(), buffer.size(), segment.directive.c_str(),
                                          static_cast<wint_t>(argument.integer))
                          : std::swprintf(buffer.data(), buffer.size(), segment.directive.c_str(), argument.integer);
        else if (segment.kind == 'f')
            written = std::swprintf(buffer.data(), buffer.size(), segment.directive.c_str(), argument.real);
        else
            written = std::swprintf(buffer.data(), buffer.size(), segment.directive.c_str(), argument.text);
        if (written >= 0)
            return std::wstring(buffer.data(), static_cast<size_t>(written));
        // swprintf gives -1 when the room is short; wide texts are bounded by
        // their own length and the width written.
        if (buffer.size() > (1u << 20))
            return std::wstring();
        buffer.resize(buffer.size() * 4);
    }
}
} // namespace

bool YDKFormatKinds(const std::wstring& format, std::string* kinds)
{
    std::vector<Segment> segments;
    if (!Split(format, &segments))
        return false;
    kinds->clear();
    for (const Segment& segment : segments)
        if (segment.kind != 0)
            *kinds += segment.kind;
    return true;
}

std::wstring YDKFormatChecked(const wchar_t* key, const std::wstring& format,
                              std::initializer_list<YDKFormatArgument> arguments)
{
    std::vector<Segment> segments;
    std::string given;
    for (const YDKFormatArgument& argument : arguments)
        given += argument.kind;
    std::string kinds;
    if (!Split(format, &segments) || !YDKFormatKinds(format, &kinds) || kinds != given)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The text of %ls does not take the arguments '%hs': shown unformatted",
                key != nullptr ? key : L"(no key)", given.c_str());
        return format;
    }
    std::wstring text;
    const YDKFormatArgument* argument = arguments.begin();
    for (const Segment& segment : segments)
    {
        text += segment.literal;
        if (segment.kind != 0)
            text += Print(segment, *argument++);
    }
    return text;
}

std::wstring YDKFormatModuleText(const wchar_t* key, std::initializer_list<YDKFormatArgument> arguments)
{
    const wchar_t* format = YDKGetModuleString(key);
    return YDKFormatChecked(key, format != nullptr ? format : key, arguments);
}
