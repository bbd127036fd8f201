/*
 * Checks and converts UTF-8, and keeps node texts as a small record with the characters right
 * behind it, stored as UTF-8 bytes or as wide characters. The copying factories get their room
 * through _Make, from a document's region or from the heap, and the record notes which, so that
 * Free releases heap records alone. Stored bytes must be well-formed beforehand, because ToWide
 * and Compare decode them without bounds checks. Compare reads either form as a sequence of
 * characters, so the two forms can be compared with each other.
 */
#include "YOSDocumentText.h"

#include <algorithm>
#include <cwchar>
#include <new>

#include "YDKPlatform.h"
#include "YOSCoreGlobals.h"
#include "YOSObject.h"
#include "YOSDocumentArena.h"

bool YOSDecodeUTF8(const char* bytes, size_t length, std::wstring& out)
{
    out.clear();
    // Each character takes at least one byte, so this room suffices. After a failure out still
    // holds the characters decoded before the bad one.
    out.reserve(length);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    const unsigned char* end = p + length;
    while (p < end)
    {
        // The decoder looks at as many bytes as the lead byte announces.
        const unsigned char lead = *p;
        // A stray continuation byte counts as 1 here and is left to the decoder to refuse. E2 82
        // at the end of the input announces 3 bytes with 2 left, so it fails before the decoder
        // could read past the end.
        const size_t announced = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (static_cast<size_t>(end - p) < announced)
            return false;
        uint32_t c = 0;
        const uint32_t used = YDKDecodeUTF8(p, &c);
        if (used == 0)
            return false;
        p += used;
        out.push_back(static_cast<wchar_t>(c));
    }
    return true;
}

void YOSAppendUTF8(std::string& out, wchar_t ch)
{
    uint32_t c = static_cast<uint32_t>(ch);
    // A negative wchar_t becomes a huge unsigned value in the cast and is replaced here too.
    // U+FFFD goes out as EF BF BD.
    if (!YOSIsScalarValue(c))
        c = 0xFFFD;
    unsigned char bytes[4];
    out.append(reinterpret_cast<const char*>(bytes), YDKEncodeUTF8(c, bytes));
}

bool YOSCheckUTF8(const char* bytes, size_t length)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    const unsigned char* end = p + length;
    while (p < end)
    {
        // Runs of ASCII go eight bytes at a time.
        while (end - p >= 8)
        {
            uint64_t word;
            std::memcpy(&word, p, sizeof(word));
            // The mask picks the top bit of each byte, so one test finds any non-ASCII byte among
            // the eight, whatever the byte order. The word is copied out because p need not be
            // aligned.
            if ((word & 0x8080808080808080ull) != 0)
                break;
            p += 8;
        }
        // A text whose length is a multiple of eight can end inside the fast loop; without this
        // test the next read would be past its end.
        if (p == end)
            break;
        const unsigned char lead = *p;
        if (lead < 0x80)
        {
            ++p;
            continue;
        }
        const size_t announced = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (static_cast<size_t>(end - p) < announced)
            return false;
        uint32_t c = 0;
        const uint32_t used = YDKDecodeUTF8(p, &c);
        if (used == 0)
            return false;
        p += used;
    }
    return true;
}

// ---- node texts

const YOSNodeText* YOSNodeText::Empty()
{
    // No character of it is ever read.
    static const YOSNodeText empty(0, false, false);
    // It is marked as not owned, so nodes can share it and pass it to Free like any other text.
    return &empty;
}

YOSNodeText* YOSNodeText::_Make(YOSDocumentArena* arena, size_t units, bool wide)
{
    // One allocation holds the record and its characters, with no terminator: five characters as
    // bytes need the record's size plus 5. The caller must fill them in, as only the record is
    // initialised here.
    const size_t bytes = sizeof(YOSNodeText) + units * (wide ? sizeof(wchar_t) : 1);
    void* room = arena != nullptr ? arena->Allocate(bytes) : ::operator new(bytes);
    return new (room) YOSNodeText(static_cast<uint32_t>(units), wide, arena == nullptr);
}

const YOSNodeText* YOSNodeText::FromUTF8(YOSDocumentArena* arena, const char* bytes, size_t length)
{
    if (length == 0)
        return Empty();
    YOSNodeText* text = _Make(arena, length, false);
    std::memcpy(const_cast<char*>(text->Bytes()), bytes, length);
    return text;
}

const YOSNodeText* YOSNodeText::FromWide(const wchar_t* text)
{
    return FromWide(text, text != nullptr ? std::wcslen(text) : 0);
}

const YOSNodeText* YOSNodeText::FromWide(const wchar_t* text, size_t length)
{
    if (length == 0)
        return Empty();
    // ASCII goes in as its bytes: a quarter of the room, and the writers
    // copy it in runs. Its UTF-8 and wide forms read alike everywhere.
    const wchar_t* end = text + length;
    // The cast makes negative wide characters large, so they count as non-ASCII. One character of
    // 0x80 or above makes the whole text wide.
    const wchar_t* p = text;
    while (p != end && static_cast<uint32_t>(*p) < 0x80)
        ++p;
    if (p == end)
    {
        YOSNodeText* bytes = _Make(nullptr, length, false);
        char* out = const_cast<char*>(bytes->Bytes());
        for (size_t i = 0; i < length; ++i)
            out[i] = static_cast<char>(text[i]);
        return bytes;
    }
    YOSNodeText* copy = _Make(nullptr, length, true);
    std::memcpy(const_cast<wchar_t*>(copy->Wide()), text, length * sizeof(wchar_t));
    return copy;
}

// The copy keeps the form of the source but lies on the heap, so it may outlive the region the
// source came from and must go back through Free.
const YOSNodeText* YOSNodeText::CopyOf(const YOSNodeText* text)
{
    if (text->IsEmpty())
        return Empty();
    const size_t bytes = text->m_nUnits * (text->IsWide() ? sizeof(wchar_t) : 1);
    YOSNodeText* copy = _Make(nullptr, text->m_nUnits, text->IsWide());
    std::memcpy(const_cast<char*>(copy->Bytes()), text->Bytes(), bytes);
    return copy;
}

void YOSNodeText::Free(const YOSNodeText* text)
{
    if (text != nullptr && text->m_bOwn)
        ::operator delete(const_cast<YOSNodeText*>(text));
}

size_t YOSNodeText::Length() const
{
    if (IsWide())
        return m_nUnits;
    // Every character has one byte that is not a continuation byte.
    const char* p = Bytes();
    // For the bytes 61 C3 A9 E2 82 AC, the continuation bytes A9, 82 and AC are skipped, which
    // leaves three characters.
    return static_cast<size_t>(
        std::count_if(p, p + m_nUnits, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::wstring YOSNodeText::ToWide() const
{
    if (IsWide())
        return std::wstring(Wide(), m_nUnits);
    // Never more characters than bytes: filled in place, runs of ASCII in a
    // tight loop.
    std::wstring wide(m_nUnits, L'\0');
    wchar_t* out = &wide[0];
    const unsigned char* p = reinterpret_cast<const unsigned char*>(Bytes());
    const unsigned char* end = p + m_nUnits;
    while (p != end)
    {
        while (p != end && *p < 0x80)
            *out++ = static_cast<wchar_t>(*p++);
        if (p != end)
            *out++ = static_cast<wchar_t>(YOSNextUTF8(p));
    }
    // Cuts the unused tail: 61 C3 A9 sizes the string at three characters, of which two are
    // written.
    wide.resize(static_cast<size_t>(out - wide.data()));
    return wide;
}

bool YOSNodeText::CopyTo(YOSString** out) const
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    const std::wstring wide = ToWide();
    return g_pYOSObjectFactory->CreateString(wide.c_str(), out) && *out != nullptr;
}

namespace
{
// Walks two character sequences side by side.
template <class NextA, class NextB> int YOSCompareCharacters(NextA nextA, NextB nextB)
{
    // Both sides advance on every turn, even when one has ended, to tell equal texts from a
    // prefix. For "ab" and "abc" the third turn ends only the first, which gives -1: the prefix
    // sorts first.
    for (;;)
    {
        wchar_t a = 0;
        wchar_t b = 0;
        const bool moreA = nextA(a);
        const bool moreB = nextB(b);
        if (!moreA || !moreB)
            return moreA == moreB ? 0 : (moreA ? 1 : -1);
        if (a != b)
            return a < b ? -1 : 1;
    }
}

// The characters of a text, one per call.
class YOSNodeTextReader
{
public:
    explicit YOSNodeTextReader(const YOSNodeText& text)
        : m_pWide(text.IsWide() ? text.Wide() : nullptr),
          m_pBytes(reinterpret_cast<const unsigned char*>(text.Bytes())),
          m_pEnd(m_pBytes + text.Units() * (text.IsWide() ? sizeof(wchar_t) : 1))
    {
    }
    bool operator()(wchar_t& c)
    {
        if (m_pBytes == m_pEnd)
            return false;
        // A wide text moves both pointers in step, so the one end test above serves both forms.
        if (m_pWide != nullptr)
        {
            c = *m_pWide++;
            m_pBytes += sizeof(wchar_t);
        }
        else
            c = static_cast<wchar_t>(YOSNextUTF8(m_pBytes));
        return true;
    }

private:
    const wchar_t* m_pWide;
    const unsigned char* m_pBytes;
    const unsigned char* m_pEnd;
};
} // namespace

int YOSNodeText::Compare(const YOSNodeText& other) const
{
    if (this == &other)
        return 0;
    // Byte order of well-formed UTF-8 is the order of its characters.
    if (!IsWide() && !other.IsWide())
    {
        // The shared length is compared first, and only a tie lets the shorter text sort first. C3
        // A9 (U+00E9) comes after 7A (z), because memcmp compares unsigned bytes.
        const size_t common = std::min(m_nUnits, other.m_nUnits);
        const int byBytes = common != 0 ? std::memcmp(Bytes(), other.Bytes(), common) : 0;
        if (byBytes != 0)
            return byBytes < 0 ? -1 : 1;
        return m_nUnits == other.m_nUnits ? 0 : (m_nUnits < other.m_nUnits ? -1 : 1);
    }
    return YOSCompareCharacters(YOSNodeTextReader(*this), YOSNodeTextReader(other));
}

int YOSNodeText::Compare(const wchar_t* text) const
{
    // The given text must not be null and ends at its first zero character. The capture by
    // reference lets each call move the parameter itself along.
    return YOSCompareCharacters(YOSNodeTextReader(*this), [&text](wchar_t& c) {
        if (*text == 0)
            return false;
        c = *text++;
        return true;
    });
}
