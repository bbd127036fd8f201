#include "YOSTextConversion.h"

namespace
{
constexpr uint32_t kTextReplacement = 0xFFFD;
constexpr uint32_t kTextMaxCodePoint = 0x10FFFF;

inline bool TextIsSurrogate(uint32_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

inline uint16_t TextSwap16(uint16_t v)
{
    return static_cast<uint16_t>((v << 8) | (v >> 8));
}

inline uint32_t TextSwap32(uint32_t v)
{
    return __builtin_bswap32(v);
}

// Length of one well-formed UTF-8 sequence at p, or 0 when it is ill-formed
// (overlong forms, surrogates, values above U+10FFFF, cut short). Follows the
// table of well-formed byte sequences of the Unicode standard.
inline uint32_t TextUTF8SequenceLength(const unsigned char* p, uint32_t* codePoint)
{
    const unsigned char b0 = p[0];
    if (b0 < 0x80)
    {
        *codePoint = b0;
        return 1;
    }
    auto isTrail = [](unsigned char b) { return (b & 0xC0) == 0x80; };
    if (b0 >= 0xC2 && b0 <= 0xDF)
    {
        if (!isTrail(p[1]))
            return 0;
        *codePoint = ((b0 & 0x1Fu) << 6) | (p[1] & 0x3Fu);
        return 2;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF)
    {
        const unsigned char lo = b0 == 0xE0 ? 0xA0 : 0x80;
        const unsigned char hi = b0 == 0xED ? 0x9F : 0xBF;
        if (p[1] < lo || p[1] > hi || !isTrail(p[2]))
            return 0;
        *codePoint = ((b0 & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4)
    {
        const unsigned char lo = b0 == 0xF0 ? 0x90 : 0x80;
        const unsigned char hi = b0 == 0xF4 ? 0x8F : 0xBF;
        if (p[1] < lo || p[1] > hi || !isTrail(p[2]) || !isTrail(p[3]))
            return 0;
        *codePoint = ((b0 & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
        return 4;
    }
    // 0x80..0xC1 and 0xF5..0xFF never lead a sequence.
    return 0;
}
} // namespace

uint32_t YOSTextWideToUTF8(char* destination, const wchar_t* text)
{
    // First pass: measure and refuse values above U+10FFFF, so a failure
    // never leaves part of the text behind.
    uint32_t length = 0;
    if (text != nullptr)
    {
        for (const wchar_t* p = text; *p != 0; ++p)
        {
            const uint32_t c = static_cast<uint32_t>(*p);
            if (c > kTextMaxCodePoint)
            {
                length = 0;
                text = nullptr;
                break;
            }
            length += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        }
    }
    if (destination == nullptr)
        return length;
    unsigned char* out = reinterpret_cast<unsigned char*>(destination);
    if (text != nullptr)
    {
        for (const wchar_t* p = text; *p != 0; ++p)
        {
            uint32_t c = static_cast<uint32_t>(*p);
            if (TextIsSurrogate(c))
                c = kTextReplacement;
            if (c < 0x80)
            {
                *out++ = static_cast<unsigned char>(c);
            }
            else if (c < 0x800)
            {
                *out++ = static_cast<unsigned char>(0xC0 | (c >> 6));
                *out++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
            }
            else if (c < 0x10000)
            {
                *out++ = static_cast<unsigned char>(0xE0 | (c >> 12));
                *out++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
                *out++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
            }
            else
            {
                *out++ = static_cast<unsigned char>(0xF0 | (c >> 18));
                *out++ = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
                *out++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
                *out++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
            }
        }
    }
    *out = 0;
    return length;
}

uint32_t YOSTextUTF8ToWide(wchar_t* destination, const char* text)
{
    uint32_t length = 0;
    bool valid = text != nullptr;
    if (valid)
    {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
        while (*p != 0)
        {
            uint32_t c = 0;
            // A NUL inside a sequence is not a continuation byte, so a cut-short
            // sequence is refused before anything is read past the terminator.
            const uint32_t n = TextUTF8SequenceLength(p, &c);
            if (n == 0)
            {
                valid = false;
                length = 0;
                break;
            }
            p += n;
            ++length;
        }
    }
    if (destination == nullptr)
        return length;
    if (valid)
    {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
        wchar_t* out = destination;
        while (*p != 0)
        {
            uint32_t c = 0;
            p += TextUTF8SequenceLength(p, &c);
            *out++ = static_cast<wchar_t>(c);
        }
        *out = 0;
    }
    else
    {
        *destination = 0;
    }
    return length;
}

uint32_t YOSTextWideToUTF16(uint16_t* destination, const wchar_t* text, int32_t byteOrder)
{
    const bool swap = byteOrder == 0;
    uint32_t length = 0;
    if (text != nullptr)
    {
        for (const wchar_t* p = text; *p != 0; ++p)
        {
            const uint32_t c = static_cast<uint32_t>(*p);
            if (c >= 0x10000 && c <= kTextMaxCodePoint)
            {
                if (destination != nullptr)
                {
                    const uint16_t high = static_cast<uint16_t>(0xD800 + ((c - 0x10000) >> 10));
                    const uint16_t low = static_cast<uint16_t>(0xDC00 + (c & 0x3FF));
                    destination[length] = swap ? TextSwap16(high) : high;
                    destination[length + 1] = swap ? TextSwap16(low) : low;
                }
                length += 2;
            }
            else
            {
                if (destination != nullptr)
                {
                    const uint16_t unit =
                        static_cast<uint16_t>(c < 0x10000 && !TextIsSurrogate(c) ? c : kTextReplacement);
                    destination[length] = swap ? TextSwap16(unit) : unit;
                }
                length += 1;
            }
        }
    }
    if (destination != nullptr)
        destination[length] = 0;
    return length;
}

uint32_t YOSTextUTF16ToWide(wchar_t* destination, const uint16_t* text, int32_t byteOrder)
{
    const bool swap = byteOrder == 0;
    uint32_t length = 0;
    if (text != nullptr)
    {
        auto unitAt = [&](const uint16_t* p) { return swap ? TextSwap16(*p) : *p; };
        const uint16_t* p = text;
        for (uint16_t unit = unitAt(p); unit != 0; unit = unitAt(p))
        {
            uint32_t c = unit;
            ++p;
            if (unit >= 0xD800 && unit <= 0xDBFF)
            {
                const uint16_t next = unitAt(p);
                if (next >= 0xDC00 && next <= 0xDFFF)
                {
                    c = 0x10000 + ((static_cast<uint32_t>(unit) - 0xD800) << 10) + (next - 0xDC00u);
                    ++p;
                }
                // Otherwise the high surrogate stands alone and the next unit
                // is read as a character of its own.
            }
            if (destination != nullptr)
                destination[length] = static_cast<wchar_t>(c);
            ++length;
        }
    }
    if (destination != nullptr)
        destination[length] = 0;
    return length;
}

uint32_t YOSTextCopyWide(wchar_t* destination, const wchar_t* text, int32_t byteOrder)
{
    const bool swap = byteOrder == 0;
    uint32_t length = 0;
    if (text != nullptr)
    {
        for (const wchar_t* p = text; *p != 0; ++p)
        {
            if (destination != nullptr)
            {
                const uint32_t c = static_cast<uint32_t>(*p);
                destination[length] = static_cast<wchar_t>(swap ? TextSwap32(c) : c);
            }
            ++length;
        }
    }
    if (destination != nullptr)
        destination[length] = 0;
    return length;
}
