#include "YSAGradebookFormat.h"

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

std::wstring Print(const Segment& segment, const YSAFormatArgument& argument)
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

bool YSAFormatKinds(const std::wstring& format, std::string* kinds)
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

std::wstring YSAFormatChecked(const wchar_t* key, const std::wstring& format,
                              std::initializer_list<YSAFormatArgument> arguments)
{
    std::vector<Segment> segments;
    std::string given;
    for (const YSAFormatArgument& argument : arguments)
        given += argument.kind;
    std::string kinds;
    if (!Split(format, &segments) || !YSAFormatKinds(format, &kinds) || kinds != given)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The text of %ls does not take the arguments '%hs': shown unformatted",
                key != nullptr ? key : L"(no key)", given.c_str());
        return format;
    }
    std::wstring text;
    const YSAFormatArgument* argument = arguments.begin();
    for (const Segment& segment : segments)
    {
        text += segment.literal;
        if (segment.kind != 0)
            text += Print(segment, *argument++);
    }
    return text;
}

std::wstring YSAFormatText(const wchar_t* key, std::initializer_list<YSAFormatArgument> arguments)
{
    const wchar_t* format = YDKGetModuleString(key);
    return YSAFormatChecked(key, format != nullptr ? format : key, arguments);
}

const std::map<std::wstring, std::string>& YSAGradebookFormats()
{
    // The date order is a word ("MDY", "DMY", "YMD"), no conversion.
    static const std::map<std::wstring, std::string> formats = {
        {L"STR_ADDRESS_FORMAT", "sss"},
        {L"STR_ANSWER_POOL_FORMAT", "dd"},
        {L"STR_ATTENDANCE_ABSENT_FORMAT", "d"},
        {L"STR_ATTENDANCE_EXCUSED_FORMAT", "d"},
        {L"STR_ATTENDANCE_PRESENT_FORMAT", "d"},
        {L"STR_ATTENDANCE_TARDY_FORMAT", "d"},
        {L"STR_BIRTHDATE_FORMAT", "ddd"},
        {L"STR_DATE_FORMAT_DDMMYYYY", "ddd"},
        {L"STR_DATE_FORMAT_MMDDYYYY", "ddd"},
        {L"STR_DATE_FORMAT_YYYYMMDD", "ddd"},
        {L"STR_DATE_ORDER_FORMAT", ""},
        {L"STR_EXTRA_CREDIT_FORMAT", "fff"},
        {L"STR_HOMEWORK_FORMAT", "d"},
        {L"STR_MISC_FORMAT", "d"},
        {L"STR_NUM_QUESTIONS_FORMAT", "d"},
        {L"STR_NUM_SESSIONS_FORMAT", "d"},
        {L"STR_NUM_STUDENTS_FORMAT", "d"},
        {L"STR_QUESTION_TEXT", "s"},
        {L"STR_QUESTION_TYPE", "s"},
        {L"STR_REQUIRED_CORRECT", "d"},
        {L"STR_REPLACE_FILE_FORMAT", "s"},
        {L"STR_SESSION_NAME_FORMAT", "ss"},
        {L"STR_STUDENT_ID_FORMAT", "d"},
        {L"STR_TEST_FORMAT", "d"},
        {L"STR_TEXTS_SHORTENED_FORMAT", "ddd"},
        {L"STR_VOTER_FORMAT", "d"},
        {L"STR_WEIGHT_FORMAT", "f"},
    };
    return formats;
}

std::vector<std::wstring> YSACheckFormatTexts(const std::map<std::wstring, std::wstring>& texts)
{
    std::vector<std::wstring> problems;
    const std::map<std::wstring, std::string>& formats = YSAGradebookFormats();
    const std::wstring suffix = L"_FORMAT";
    for (const auto& [key, text] : texts)
    {
        const auto known = formats.find(key);
        const bool named = key.size() >= suffix.size() && key.compare(key.size() - suffix.size(), suffix.size(),
                                                                        suffix) == 0;
        if (known == formats.end())
        {
            if (named)
                problems.push_back(key + L": no caller knows this format");
            continue;
        }
        std::string kinds;
        if (!YSAFormatKinds(text, &kinds))
            problems.push_back(key + L": \"" + text + L"\" is no format for printf");
        else if (kinds != known->second)
            problems.push_back(key + L": \"" + text + L"\" takes '" + std::wstring(kinds.begin(), kinds.end()) +
                               L"', its callers hand '" +
                               std::wstring(known->second.begin(), known->second.end()) + L"'");
    }
    return problems;
}
