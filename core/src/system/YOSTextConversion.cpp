/*
 * Converts zero-terminated text between wide characters, UTF-8 and UTF-16, counting output units
 * as it goes and writing them only when a destination is given. The UTF-8 functions first run a
 * pass that measures and validates, then one that writes. The UTF-16 functions and the wide copy
 * refuse nothing and need one pass, in which the running length is also the write index. No
 * function knows the destination's capacity: the caller provides room and keeps the text unchanged
 * between the measuring and the writing call.
 */
#include "YOSTextConversion.h"

#include "YDKPlatform.h"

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
    // The shift works on int and the cast drops what lands above 16 bits: 0x12AB gives 0x12AB12,
    // cut to 0xAB12.
    return static_cast<uint16_t>((v << 8) | (v >> 8));
}

inline uint32_t TextSwap32(uint32_t v)
{
    return __builtin_bswap32(v);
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
            // As unsigned, a negative wchar_t becomes a huge value and fails the range check
            // below.
            const uint32_t c = static_cast<uint32_t>(*p);
            if (c > kTextMaxCodePoint)
            {
                length = 0;
                // Dropping the text makes the second pass skip it, so only the terminator is
                // written.
                text = nullptr;
                break;
            }
            // A surrogate counts as 3 bytes here, which is also the size of the U+FFFD written in
            // its place, so both passes agree.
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
            out += YDKEncodeUTF8(c, out);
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
            const uint32_t n = YDKDecodeUTF8(p, &c);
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
            // The first pass has accepted this text, so the step is never zero and the loop moves
            // on.
            p += YDKDecodeUTF8(p, &c);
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
                    // For U+1F600 the offset 0xF600 gives 0x3D in its upper bits, so the pair is
                    // D83D DE00. The low half can use c without the subtraction because 0x10000
                    // has its low ten bits clear.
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
                    // Values above U+10FFFF also reach this branch, so they take one unit and not
                    // a pair.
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
                // The current unit is not zero, so this reads at most the terminator, which fails
                // the low-surrogate test and then ends the loop.
                const uint16_t next = unitAt(p);
                if (next >= 0xDC00 && next <= 0xDFFF)
                {
                    // D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is U+1F600.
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
                // With the swap, 0x00000041 is stored as 0x41000000; the loop tests the source, so
                // the swapped value never affects where it ends.
                destination[length] = static_cast<wchar_t>(swap ? TextSwap32(c) : c);
            }
            ++length;
        }
    }
    if (destination != nullptr)
        destination[length] = 0;
    return length;
}
