// Text plumbing shared by the XML and JSON readers and writers: UTF-8 and
// UTF-16 coding of wide text, and buffered writing into a core stream.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "YOSIO.h"

// Arrays, objects and elements nest at most this deep in loaded documents:
// the trees are walked recursively, and input may come from the network.
constexpr uint32_t YOS_DOCUMENT_MAX_DEPTH = 512;

// Decodes `length` bytes of well-formed UTF-8 (a NUL byte is a character);
// false for a bad lead or continuation byte, an overlong form, an encoded
// surrogate, a cut sequence or a value above U+10FFFF. `out` is replaced.
bool YOSDecodeUTF8(const char* bytes, size_t length, std::wstring& out);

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
