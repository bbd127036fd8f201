/*
 * Expands a wide printf-style format one conversion at a time, so that narrow text can be read as
 * UTF-8 and numbers take the C locale's form. YOSFormatWideV copies plain characters and hands
 * each '%' to ReadConversion, then the parsed Conversion to AppendConversion, which lays out text
 * itself and sends numbers and pointers through swprintf. One argument list is passed by reference
 * all the way, so each step must take exactly the arguments its conversion owns. A false from a
 * step ends the walk.
 */
#include "YOSLogFormat.h"

#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <cwchar>
#include <vector>

#include "YDKPlatform.h"

namespace yoslogformat
{
// One conversion of a format, read up to its conversion character.
// Widths and precisions beyond this make no log line.
constexpr int kMaxField = 4096;

// Width and precision are -1 when absent, which is not the same as 0: "%.0f" has precision 0, "%f"
// has -1 and gets the C library's default.
struct Conversion
{
    std::wstring flags;
    int width = -1;
    int precision = -1;
    std::wstring length;
    wchar_t type = 0;
};

bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

// A decimal field of the format; false when it would not fit an int.
bool ReadNumber(const wchar_t*& p, int* value)
{
    long number = 0;
    while (IsDigit(*p))
    {
        number = number * 10 + (*p++ - L'0');
        if (number > 0x7FFFFFFF)
            return false;
    }
    *value = static_cast<int>(number);
    return true;
}

// Reads flags, width, precision and length after the '%'; a '*' takes its
// value from the arguments, as the C library does.
bool ReadConversion(const wchar_t*& p, va_list& args, Conversion* conversion)
{
    while (*p != 0 && std::wcschr(L"-+ #0'", *p) != nullptr)
        conversion->flags.push_back(*p++);
    if (*p == L'*')
    {
        ++p;
        conversion->width = va_arg(args, int);
        // A negative '*' width means left-justified: -8 becomes the '-' flag and width 8. The most
        // negative int has no positive counterpart, so it becomes the largest int, which
        // YOSFormatWideV then refuses as too wide.
        if (conversion->width < 0)
        {
            conversion->flags.push_back(L'-');
            conversion->width = conversion->width == -2147483647 - 1 ? 0x7FFFFFFF : -conversion->width;
        }
    }
    else if (IsDigit(*p) && !ReadNumber(p, &conversion->width))
    {
        return false;
    }
    if (*p == L'.')
    {
        ++p;
        if (*p == L'*')
        {
            ++p;
            const int precision = va_arg(args, int);
            conversion->precision = precision < 0 ? -1 : precision;
        }
        else
        {
            conversion->precision = 0;
            if (!ReadNumber(p, &conversion->precision))
                return false;
        }
    }
    while (*p != 0 && std::wcschr(L"hlLqjzZt", *p) != nullptr)
        conversion->length.push_back(*p++);
    // p stays on the conversion character, which the loop in YOSFormatWideV steps over. A format
    // that ends here, such as "%5", is refused.
    conversion->type = *p;
    return *p != 0;
}

// Text cut to the precision (characters) and padded to the width.
void AppendText(std::wstring& out, const std::wstring& text, const Conversion& conversion)
{
    // "%-5.2s" with "abcd" gives length 2 and padding 3: "ab" and three spaces.
    const size_t length = conversion.precision >= 0 ? std::min(text.size(), size_t(conversion.precision)) : text.size();
    const size_t padding = conversion.width > 0 && size_t(conversion.width) > length ? conversion.width - length : 0;
    const bool left = conversion.flags.find(L'-') != std::wstring::npos;
    if (!left)
        out.append(padding, L' ');
    out.append(text, 0, length);
    if (left)
        out.append(padding, L' ');
}

// One number or pointer through the C library, in the C locale.
template <class T> bool AppendValue(std::wstring& out, const Conversion& conversion, T value)
{
    // The width was checked by YOSFormatWideV, the precision only here: for a number it sizes the
    // buffer below, while for text it can only shorten.
    if (conversion.precision >= kMaxField)
        return false;
    // Rebuilt from the parsed parts with any '*' value now in digits, so that swprintf takes value
    // as its single argument.
    std::wstring spec = L"%" + conversion.flags;
    if (conversion.width >= 0)
        spec += std::to_wstring(conversion.width);
    if (conversion.precision >= 0)
        spec += L"." + std::to_wstring(conversion.precision);
    spec += conversion.length;
    spec.push_back(conversion.type);
    // Room for the widest double in fixed notation besides width and precision.
    std::vector<wchar_t> buffer(size_t(std::max(conversion.width, 0)) + size_t(std::max(conversion.precision, 0)) +
                                400);
    const int written = std::swprintf(buffer.data(), buffer.size(), spec.c_str(), value);
    if (written < 0)
        return false;
    out.append(buffer.data(), size_t(written));
    return true;
}

// An integer argument of the type its length modifier names.
template <class Int, class Long, class LongLong, class Max, class Size>
bool AppendInteger(std::wstring& out, const Conversion& c, va_list& args)
{
    const std::wstring& l = c.length;
    if (l == L"ll" || l == L"q" || l == L"L")
        return AppendValue(out, c, va_arg(args, LongLong));
    if (l == L"l")
        return AppendValue(out, c, va_arg(args, Long));
    if (l == L"j")
        return AppendValue(out, c, va_arg(args, Max));
    if (l == L"z" || l == L"Z")
        return AppendValue(out, c, va_arg(args, Size));
    if (l == L"t")
        return AppendValue(out, c, va_arg(args, ptrdiff_t));
    // No modifier, h or hh: such arguments arrive promoted to int, and the modifier kept in the
    // spec makes swprintf narrow them, so 300 under "%hhd" prints as 44.
    return AppendValue(out, c, va_arg(args, Int));
}

bool AppendConversion(std::wstring& out, const Conversion& c, va_list& args, int savedErrno)
{
    const bool wide = c.length == L"l" || c.type == L'S' || c.type == L'C';
    switch (c.type)
    {
    case L'd':
    case L'i':
        return AppendInteger<int, long, long long, intmax_t, ssize_t>(out, c, args);
    case L'o':
    case L'u':
    case L'x':
    case L'X':
        return AppendInteger<unsigned int, unsigned long, unsigned long long, uintmax_t, size_t>(out, c, args);
    case L'e':
    case L'E':
    case L'f':
    case L'F':
    case L'g':
    case L'G':
    case L'a':
    case L'A':
        if (c.length == L"L")
            return AppendValue(out, c, va_arg(args, long double));
        return AppendValue(out, c, va_arg(args, double));
    case L'p':
        return AppendValue(out, c, va_arg(args, void*));
    case L'c':
    case L'C':
    {
        wchar_t one = 0;
        if (wide)
        {
            one = static_cast<wchar_t>(va_arg(args, wint_t));
        }
        else
        {
            // A single byte is a character of its own only below 0x80.
            const unsigned char byte = static_cast<unsigned char>(va_arg(args, int));
            one = byte < 0x80 ? wchar_t(byte) : wchar_t(0xFFFD);
        }
        AppendText(out, std::wstring(1, one), c);
        return true;
    }
    case L's':
    case L'S':
    {
        if (wide)
        {
            const wchar_t* text = va_arg(args, const wchar_t*);
            AppendText(out, text != nullptr ? text : L"(null)", c);
        }
        else
        {
            const char* text = va_arg(args, const char*);
            AppendText(out, text != nullptr ? YDKFromUTF8(text) : L"(null)", c);
        }
        return true;
    }
    case L'm':
        AppendText(out, YDKFromUTF8(std::strerror(savedErrno)), c);
        return true;
    case L'n':
        // Nothing is written back through a log call's arguments.
        (void)va_arg(args, void*);
        // The pointer is still taken, so that the conversions after it read their own arguments.
        return true;
    default:
        return false;
    }
}
} // namespace yoslogformat

bool YOSFormatWideV(std::wstring& out, size_t limit, const wchar_t* format, va_list arguments)
{
    using namespace yoslogformat;
    // Taken first, for "%m": the calls below may change errno.
    const int savedErrno = errno;
    out.clear();
    if (format == nullptr)
        return true;
    // Numbers as the C locale writes them, whatever the process's locale.
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    // uselocale switches the calling thread only. If the C locale could not be made, nothing is
    // switched and previous stays null, so nothing is put back at the end.
    const locale_t previous = cLocale != static_cast<locale_t>(nullptr) ? ::uselocale(cLocale) : nullptr;
    va_list args;
    va_copy(args, arguments);
    bool ok = true;
    // A failure leaves the loop through ok rather than a return, so that va_end and the return to
    // the previous locale still run. out then holds the text made so far.
    for (const wchar_t* p = format; *p != 0 && ok; ++p)
    {
        if (*p != L'%')
        {
            out.push_back(*p);
        }
        else if (p[1] == L'%')
        {
            out.push_back(L'%');
            ++p;
        }
        else
        {
            ++p;
            Conversion conversion;
            ok = ReadConversion(p, args, &conversion) && conversion.width < kMaxField &&
                 AppendConversion(out, conversion, args, savedErrno);
        }
        // With a limit of 10, 9 characters pass and 10 fail.
        if (out.size() >= limit)
            ok = false;
    }
    va_end(args);
    if (previous != static_cast<locale_t>(nullptr))
        ::uselocale(previous);
    return ok;
}
