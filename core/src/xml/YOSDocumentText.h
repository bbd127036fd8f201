// Text plumbing shared by the XML and JSON readers and writers: UTF-8 and
// UTF-16 coding of wide text, the texts nodes keep, and buffered writing
// into a core stream.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "YOSIO.h"

class YOSDocumentArena;
class YOSString;

// Arrays, objects and elements nest at most this deep in loaded documents:
// the trees are walked recursively, and input may come from the network.
constexpr uint32_t YOS_DOCUMENT_MAX_DEPTH = 512;

// Decodes `length` bytes of well-formed UTF-8 (a NUL byte is a character);
// false for a bad lead or continuation byte, an overlong form, an encoded
// surrogate, a cut sequence or a value above U+10FFFF. `out` is replaced.
bool YOSDecodeUTF8(const char* bytes, size_t length, std::wstring& out);

// Whether `length` bytes are well-formed UTF-8, by the rules of
// YOSDecodeUTF8.
bool YOSCheckUTF8(const char* bytes, size_t length);

// True for the characters that UTF-8 and UTF-16 can carry.
inline bool YOSIsScalarValue(uint32_t c)
{
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// Appends one character; surrogates and values above U+10FFFF become U+FFFD.
void YOSAppendUTF8(std::string& out, wchar_t ch);

template <class Units> inline void YOSAppendUTF16(Units& out, wchar_t ch)
{
    uint32_t c = static_cast<uint32_t>(ch);
    if (!YOSIsScalarValue(c))
        c = 0xFFFD;
    typedef typename Units::value_type Unit;
    if (c < 0x10000)
    {
        out.push_back(static_cast<Unit>(c));
        return;
    }
    c -= 0x10000;
    out.push_back(static_cast<Unit>(0xD800 + (c >> 10)));
    out.push_back(static_cast<Unit>(0xDC00 + (c & 0x3FF)));
}

// The next character of well-formed UTF-8 (checked when the text was kept).
inline uint32_t YOSNextUTF8(const unsigned char*& p)
{
    const uint32_t c = *p++;
    if (c < 0x80)
        return c;
    if (c < 0xE0)
        return (c & 0x1F) << 6 | (*p++ & 0x3Fu);
    if (c < 0xF0)
    {
        const uint32_t value = (c & 0x0F) << 12 | (p[0] & 0x3Fu) << 6 | (p[1] & 0x3Fu);
        p += 2;
        return value;
    }
    const uint32_t value = (c & 0x07) << 18 | (p[0] & 0x3Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
    p += 3;
    return value;
}

// A text a node keeps: well-formed UTF-8 as a reader found it, until a
// caller sets another, which is kept as the wide characters given (as its
// bytes when it is all ASCII). The characters follow the record in memory. A record in a document's region
// lives as long as the region; one of the node's own goes with Free.
class YOSNodeText
{
public:
    // The empty text, shared.
    static const YOSNodeText* Empty();
    // A copy of the bytes (well-formed UTF-8) in the region, or on the heap
    // without one.
    static const YOSNodeText* FromUTF8(YOSDocumentArena* arena, const char* bytes, size_t length);
    // An own copy of the wide characters (of their bytes when all are
    // ASCII); null gives the empty text.
    static const YOSNodeText* FromWide(const wchar_t* text);
    static const YOSNodeText* FromWide(const wchar_t* text, size_t length);
    // An own copy of any text.
    static const YOSNodeText* CopyOf(const YOSNodeText* text);
    // Frees a text of the node's own; region texts and the empty one stay.
    static void Free(const YOSNodeText* text);

    bool IsWide() const { return m_bWide != 0; }
    bool IsEmpty() const { return m_nUnits == 0; }
    // Bytes of UTF-8 or wide characters.
    size_t Units() const { return m_nUnits; }
    const char* Bytes() const { return reinterpret_cast<const char*>(this + 1); }
    const wchar_t* Wide() const { return reinterpret_cast<const wchar_t*>(this + 1); }

    // Calls `visit` with each character in order.
    template <class Visit> void ForEach(Visit visit) const
    {
        if (IsWide())
        {
            for (const wchar_t *p = Wide(), *end = p + m_nUnits; p != end; ++p)
                visit(*p);
            return;
        }
        const unsigned char* p = reinterpret_cast<const unsigned char*>(Bytes());
        const unsigned char* end = p + m_nUnits;
        while (p != end)
            visit(static_cast<wchar_t>(YOSNextUTF8(p)));
    }
    // Wide characters.
    size_t Length() const;
    std::wstring ToWide() const;
    // A new core string with the text.
    bool CopyTo(YOSString** out) const;
    // Code order of wide characters, as core strings compare: -1, 0 or 1.
    int Compare(const YOSNodeText& other) const;
    int Compare(const wchar_t* text) const;
    bool Equals(const wchar_t* text) const { return Compare(text) == 0; }
    // Equal UTF-8 bytes.
    bool IsUTF8(const char* bytes, size_t length) const
    {
        return !IsWide() && m_nUnits == length && std::memcmp(Bytes(), bytes, length) == 0;
    }

private:
    YOSNodeText(uint32_t units, bool wide, bool own) : m_nUnits(units), m_bWide(wide), m_bOwn(own) {}
    static YOSNodeText* _Make(YOSDocumentArena* arena, size_t units, bool wide);

    uint32_t m_nUnits;
    uint8_t m_bWide;
    uint8_t m_bOwn;
};

// Names of one load, each kept once in its region: most documents repeat a
// few names many times. A bounded table with bounded probing, so that no
// choice of names makes a load slow; names it cannot place are simply kept
// once more.
class YOSNodeNamePool
{
public:
    const YOSNodeText* Intern(YOSDocumentArena* arena, const char* bytes, size_t length)
    {
        if (length > kLongest || m_nCount >= kSlots / 2)
            return YOSNodeText::FromUTF8(arena, bytes, length);
        uint32_t hash = 2166136261u;
        for (size_t i = 0; i < length; ++i)
            hash = (hash ^ static_cast<unsigned char>(bytes[i])) * 16777619u;
        for (uint32_t probe = 0; probe < kProbes; ++probe)
        {
            Slot& slot = m_slots[(hash + probe) & (kSlots - 1)];
            if (slot.text == nullptr)
            {
                slot.hash = hash;
                slot.text = YOSNodeText::FromUTF8(arena, bytes, length);
                ++m_nCount;
                return slot.text;
            }
            if (slot.hash == hash && slot.text->IsUTF8(bytes, length))
                return slot.text;
        }
        return YOSNodeText::FromUTF8(arena, bytes, length);
    }

private:
    static constexpr uint32_t kSlots = 4096;
    static constexpr uint32_t kProbes = 8;
    static constexpr size_t kLongest = 64;

    struct Slot
    {
        uint32_t hash = 0;
        const YOSNodeText* text = nullptr;
    };
    std::vector<Slot> m_slots = std::vector<Slot>(kSlots);
    uint32_t m_nCount = 0;
};

// Collects output and hands it to a stream in large writes. The first failed
// or empty write makes every later one fail too.
template <class Unit> class YOSStreamWriter
{
public:
    explicit YOSStreamWriter(YOSIO* stream) : m_pStream(stream) { m_buffer.reserve(kChunk + 64); }
    ~YOSStreamWriter() = default;
    YOSStreamWriter(const YOSStreamWriter&) = delete;
    YOSStreamWriter& operator=(const YOSStreamWriter&) = delete;

    std::basic_string<Unit>& Buffer() { return m_buffer; }
    // Writes out the buffer when it has grown past one chunk.
    void MaybeFlush()
    {
        if (m_buffer.size() >= kChunk)
            Flush();
    }
    // Writes everything collected; false once any write has failed.
    bool Flush()
    {
        const Unit* data = m_buffer.data();
        size_t left = m_buffer.size();
        while (m_bOk && left != 0)
        {
            const uint32_t count = left > 0x10000000 ? 0x10000000 : static_cast<uint32_t>(left);
            uint32_t written = 0;
            if (!m_pStream->Write(data, sizeof(Unit), count, &written) || written == 0 || written > count)
                m_bOk = false;
            else
            {
                data += written;
                left -= written;
            }
        }
        m_buffer.clear();
        return m_bOk;
    }
    bool IsOk() const { return m_bOk; }

private:
    static constexpr size_t kChunk = 64 * 1024;

    YOSIO* m_pStream;
    std::basic_string<Unit> m_buffer;
    bool m_bOk = true;
};
