/*
 * Turns numbers, colours, bytes and wide text into the characters of an XML entry and back, and
 * lets code that expects a YOSIO work on a string in memory. The append functions add to the end
 * of the caller's string, so a writer can build an entry in one buffer. On the way back, the
 * number and colour parsers all pass through one template, which takes a whole text or nothing.
 * StringIO borrows its string and keeps one read position, which must never pass the string's end.
 */
#include "YOMInkFormat.h"

#include <cmath>
#include <cstring>

namespace yomink
{
// The number is padded to four digits but not cut: 7 gives "p0007" and 12345 gives "p12345". The
// extension comes without its dot and must be short enough for the whole name to fit the buffer.
std::wstring PageEntry(uint32_t number, const wchar_t* extension)
{
    wchar_t name[64];
    std::swprintf(name, 64, L"pages/p%04u.%ls", number, extension);
    return name;
}

bool IsSafeEntryName(const std::wstring& name)
{
    if (name.empty() || name[0] == L'/' || name.find(L'\\') != std::wstring::npos)
        return false;
    // ".." as a whole part of the path.
    size_t start = 0;
    // Runs while start equals the size too, so the part after a last slash is also compared. Only
    // a whole part counts: "a/../b" is refused, "a..b" passes.
    while (start <= name.size())
    {
        size_t end = name.find(L'/', start);
        if (end == std::wstring::npos)
            end = name.size();
        if (name.compare(start, end - start, L"..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

void AppendColor(std::string& out, uint32_t value)
{
    static const char digits[] = "0123456789ABCDEF";
    char text[8];
    // The lowest four bits come out first, so the text is filled from its end; leading zeros stay,
    // as in 0x00FF12AB to "00FF12AB".
    for (int i = 7; i >= 0; --i, value >>= 4)
        text[i] = digits[value & 0xF];
    out.append(text, 8);
}

namespace
{
// The ASCII text of a number; false for anything longer or not ASCII.
bool Narrow(const wchar_t* text, char* buffer, size_t size, size_t& length)
{
    if (text == nullptr)
        return false;
    length = 0;
    for (; text[length] != 0; ++length)
    {
        // Keeps one place free for the closing zero, so a 64-byte buffer takes at most 63
        // characters.
        if (length + 1 >= size || text[length] > 0x7F)
            return false;
        buffer[length] = static_cast<char>(text[length]);
    }
    buffer[length] = 0;
    return length != 0;
}

// Uses from_chars, which ignores the locale and takes no leading blank or plus sign. The caller's
// value is written only on success, so a default set beforehand survives a bad text.
template <class T> bool ParseWhole(const wchar_t* text, T& value, int base = 10)
{
    char buffer[64];
    size_t length = 0;
    if (!Narrow(text, buffer, sizeof(buffer), length))
        return false;
    T parsed{};
    std::from_chars_result result{};
    if constexpr (std::is_floating_point_v<T>)
        result = std::from_chars(buffer, buffer + length, parsed);
    else
        result = std::from_chars(buffer, buffer + length, parsed, base);
    // The end pointer must reach the end of the text: "12a" stops at the "a" and is refused. A
    // number too large for T is refused through the error code.
    if (result.ec != std::errc() || result.ptr != buffer + length)
        return false;
    // from_chars reads "inf" and "nan" as valid floating point, so they have to be turned away
    // here.
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(parsed))
            return false;
    value = parsed;
    return true;
}
} // namespace

bool ParseNumber(const wchar_t* text, float& value)
{
    return ParseWhole(text, value);
}
bool ParseNumber(const wchar_t* text, uint32_t& value)
{
    return ParseWhole(text, value);
}
bool ParseNumber(const wchar_t* text, int32_t& value)
{
    return ParseWhole(text, value);
}
bool ParseNumber(const wchar_t* text, uint64_t& value)
{
    return ParseWhole(text, value);
}
bool ParseNumber(const wchar_t* text, double& value)
{
    return ParseWhole(text, value);
}

// The closing zero ends a number just as a space does, so the last one is parsed before the
// return. An empty text, a doubled space or a trailing space leaves an empty part, which fails.
// Numbers parsed before a failure stay in the output.
template <class T> bool ParseNumberList(const wchar_t* text, std::vector<T>& out)
{
    if (text == nullptr)
        return false;
    std::wstring part;
    for (const wchar_t* at = text;; ++at)
    {
        if (*at == L' ' || *at == 0)
        {
            T value{};
            if (!ParseNumber(part.c_str(), value))
                return false;
            out.push_back(value);
            part.clear();
            if (*at == 0)
                return true;
            continue;
        }
        part.push_back(*at);
    }
}
// The template's body is visible only in this source file, so each element type used elsewhere
// needs its own line here to link.
template bool ParseNumberList<float>(const wchar_t*, std::vector<float>&);
template bool ParseNumberList<double>(const wchar_t*, std::vector<double>&);
template bool ParseNumberList<uint64_t>(const wchar_t*, std::vector<uint64_t>&);
template bool ParseNumberList<uint32_t>(const wchar_t*, std::vector<uint32_t>&);

// Fewer than eight digits are accepted, in either case but without "0x": "ff" gives 255.
bool ParseColor(const wchar_t* text, uint32_t& value)
{
    return ParseWhole(text, value, 16);
}

void AppendBase64(std::string& out, const uint8_t* bytes, size_t size)
{
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    size_t i = 0;
    for (; i + 3 <= size; i += 3)
    {
        const uint32_t v = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        const char group[4] = {table[v >> 18], table[(v >> 12) & 63], table[(v >> 6) & 63], table[v & 63]};
        out.append(group, 4);
    }
    // One or two bytes are left over; the missing ones count as zero and "=" fills the group. The
    // single byte 0x4D becomes "TQ==".
    if (i < size)
    {
        const uint32_t v = uint32_t(bytes[i]) << 16 | (i + 1 < size ? uint32_t(bytes[i + 1]) << 8 : 0);
        const char group[4] = {table[v >> 18], table[(v >> 12) & 63], i + 1 < size ? table[(v >> 6) & 63] : '=',
                               '='};
        out.append(group, 4);
    }
}

// Blanks and line breaks are skipped, so wrapped text decodes. Output is appended, and bytes
// decoded before a failure remain.
bool DecodeBase64(const std::wstring& text, std::string& out)
{
    uint32_t bits = 0;
    int count = 0;
    size_t padding = 0;
    for (wchar_t c : text)
    {
        int v = -1;
        if (c >= L'A' && c <= L'Z')
            v = c - L'A';
        else if (c >= L'a' && c <= L'z')
            v = c - L'a' + 26;
        else if (c >= L'0' && c <= L'9')
            v = c - L'0' + 52;
        else if (c == L'+')
            v = 62;
        else if (c == L'/')
            v = 63;
        else if (c == L'=')
        {
            ++padding;
            continue;
        }
        else if (c == L' ' || c == L'\n' || c == L'\r' || c == L'\t')
            continue;
        // Once a "=" was seen, only more padding or blanks may follow.
        if (v < 0 || padding != 0)
            return false;
        bits = (bits << 6) | uint32_t(v);
        if (++count == 4)
        {
            out.push_back(char(bits >> 16));
            out.push_back(char(bits >> 8));
            out.push_back(char(bits));
            bits = 0;
            count = 0;
        }
    }
    // A lone last character carries six bits, too few for a byte.
    if (count == 1 || padding > 2)
        return false;
    // Two characters hold 12 bits, of which the low 4 are filler: "TQ" is 0x4D0, giving 0x4D.
    // Three hold 18 bits, with 2 of filler.
    if (count == 2)
        out.push_back(char(bits >> 4));
    else if (count == 3)
    {
        out.push_back(char(bits >> 10));
        out.push_back(char(bits >> 2));
    }
    return true;
}

bool AppendEscaped(std::string& out, const wchar_t* text, size_t length, bool attribute)
{
    for (size_t i = 0; i < length; ++i)
    {
        const uint32_t c = static_cast<uint32_t>(text[i]);
        // Each "continue" goes on with the next character of the loop, past the encoding below. An
        // XML parser turns a raw carriage return into a line feed, and line feeds and tabs in
        // attributes into spaces, hence the numeric references.
        switch (c)
        {
        case '&':
            out += "&amp;";
            continue;
        case '<':
            out += "&lt;";
            continue;
        case '>':
            out += "&gt;";
            continue;
        case '"':
            out += attribute ? "&quot;" : "\"";
            continue;
        case '\r':
            out += "&#13;";
            continue;
        case '\n':
            out += attribute ? "&#10;" : "\n";
            continue;
        case '\t':
            out += attribute ? "&#9;" : "\t";
            continue;
        default:
            break;
        }
        // Each wide character must be a full code point, so surrogates are refused even in pairs.
        // Text before the refused character is already in the output.
        if (c < 0x20 || (c >= 0xD800 && c < 0xE000) || c == 0xFFFE || c == 0xFFFF || c > 0x10FFFF)
            return false;
        if (c < 0x80)
            out.push_back(static_cast<char>(c));
        else if (c < 0x800)
        {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
        else if (c < 0x10000)
        {
            // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
        else
        {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return true;
}

YOSBOOL StringIO::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSIO>(this, id, out);
}

YOSBOOL StringIO::GetName(YOSString** out)
{
    if (out != nullptr)
        *out = nullptr;
    return 0;
}

YOSBOOL StringIO::Read(void* buffer, uint32_t elementSize, uint32_t count, uint32_t* countRead)
{
    if (countRead != nullptr)
        *countRead = 0;
    if (m_bWriting || elementSize == 0 || buffer == nullptr)
        return 0;
    // Cannot wrap while the position stays within the string, so the owner must not shorten it
    // during reading.
    const size_t left = m_pBytes->size() - m_nPosition;
    // Only whole elements are read: with 10 bytes left, five elements of 4 bytes yield two, and 2
    // bytes remain. Such a short read still answers 1, so callers need countRead.
    const size_t whole = std::min<size_t>(left / elementSize, count);
    if (whole == 0)
    {
        m_nLastError = YOS_IO_ERROR_END;
        return 0;
    }
    std::memcpy(buffer, m_pBytes->data() + m_nPosition, whole * elementSize);
    m_nPosition += whole * elementSize;
    if (countRead != nullptr)
        *countRead = static_cast<uint32_t>(whole);
    return 1;
}

YOSBOOL StringIO::Write(const void* data, uint32_t elementSize, uint32_t count, uint32_t* countWritten)
{
    if (countWritten != nullptr)
        *countWritten = 0;
    if (!m_bWriting || (data == nullptr && elementSize != 0 && count != 0))
        return 0;
    // Always adds at the end, whatever the position, and does not move it. Widening before the
    // multiplication keeps the product from wrapping at 32 bits where size_t is larger.
    m_pBytes->append(static_cast<const char*>(data), size_t(elementSize) * count);
    if (countWritten != nullptr)
        *countWritten = count;
    return 1;
}

YOSBOOL StringIO::SeekForward(uint32_t offset, uint32_t* newPosition)
{
    return SetPosition(static_cast<uint32_t>(m_nPosition) + offset) && GetPosition(newPosition);
}

YOSBOOL StringIO::SeekBackward(uint32_t offset, uint32_t* newPosition)
{
    // The offset is compared first because the unsigned subtraction would wrap below zero. A
    // refused seek leaves both the position and newPosition alone.
    return offset <= m_nPosition && SetPosition(static_cast<uint32_t>(m_nPosition - offset)) &&
           GetPosition(newPosition);
}

YOSBOOL StringIO::GetPosition(uint32_t* position)
{
    if (position != nullptr)
        *position = static_cast<uint32_t>(m_nPosition);
    return 1;
}

YOSBOOL StringIO::SetPosition(uint32_t position)
{
    // The position just past the last byte is allowed; a read there reports the end.
    if (position > m_pBytes->size())
        return 0;
    m_nPosition = position;
    return 1;
}

YOSBOOL StringIO::GetSize(uint32_t* size)
{
    if (size != nullptr)
        *size = static_cast<uint32_t>(m_pBytes->size());
    return 1;
}
} // namespace yomink
