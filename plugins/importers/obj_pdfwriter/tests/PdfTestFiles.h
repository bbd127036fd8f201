// What the PDF writer's tests and fuzz target share: a stream into memory
// (that may start at a given position or stop taking bytes), a bitmap of
// given pixels, and a small reader of written files: the cross-reference
// table checked against the objects it points at, an object's text and its
// inflated stream.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "YorelCounted.h"
#include "ygs/YGSGraphics.h"

namespace pdftest
{
// Bytes written go to `bytes`; the position starts at `start` (as a stream
// that was written to before), and past `limit` bytes writes are short.
class MemoryIO final : public yoreldouble::Counted<YOSIO>
{
public:
    explicit MemoryIO(uint32_t start = 0, size_t limit = SIZE_MAX) : m_nStart(start), m_nLimit(limit) {}

    YOSBOOL GetName(YOSString** out) override
    {
        *out = nullptr;
        return 0;
    }
    uint32_t GetMode() override { return 7; }
    YOSBOOL Open(const wchar_t*, uint32_t) override { return 1; }
    YOSBOOL Close() override { return 1; }
    YOSBOOL IsOpen() override { return 1; }
    YOSBOOL Lock() override { return 1; }
    YOSBOOL Unlock() override { return 1; }
    YOSBOOL Read(void*, uint32_t, uint32_t, uint32_t* read) override
    {
        *read = 0;
        return 0;
    }
    YOSBOOL Write(const void* data, uint32_t size, uint32_t count, uint32_t* written) override
    {
        const size_t wanted = size_t(size) * count;
        const size_t room = m_nLimit > bytes.size() ? m_nLimit - bytes.size() : 0;
        const size_t taken = wanted < room ? wanted : room;
        bytes.append(static_cast<const char*>(data), taken);
        *written = size != 0 ? uint32_t(taken / size) : 0;
        ++writes;
        return taken == wanted;
    }
    YOSBOOL SeekForward(uint32_t, uint32_t*) override { return 0; }
    YOSBOOL SeekBackward(uint32_t, uint32_t*) override { return 0; }
    YOSBOOL GetPosition(uint32_t* position) override
    {
        *position = m_nStart + uint32_t(bytes.size());
        return 1;
    }
    YOSBOOL SetPosition(uint32_t) override { return 0; }
    YOSBOOL Flush() override { return 1; }
    YOSBOOL GetSize(uint32_t* size) override
    {
        *size = uint32_t(bytes.size());
        return 1;
    }
    uint32_t GetLastError() override { return 0; }

    std::string bytes;
    size_t writes = 0;

private:
    uint32_t m_nStart;
    size_t m_nLimit;
};

// A bitmap of the given ARGB words; `refuse` makes it hand out no pixels.
class PixelBitmap final : public yoreldouble::Counted<YGSBitmapImage, YGSImage, YOSObject>
{
public:
    PixelBitmap(uint32_t width, uint32_t height, std::vector<uint32_t> pixels, bool refuse = false)
        : m_nWidth(width), m_nHeight(height), m_pixels(std::move(pixels)), m_bRefuse(refuse)
    {
    }
    // One colour.
    PixelBitmap(uint32_t width, uint32_t height, uint32_t color)
        : PixelBitmap(width, height, std::vector<uint32_t>(size_t(width) * height, color))
    {
    }
    YOSBOOL Clone(YOSObject** out) override
    {
        *out = new PixelBitmap(m_nWidth, m_nHeight, m_pixels, m_bRefuse);
        return 1;
    }
    int32_t Compare(YOSObject* other) override { return other == this ? 0 : 1; }
    const YOSIID* GetTypeId() override { return &IID_YGSBitmapImage; }
    YOSBOOL Save(YOSIO*, const wchar_t*) override { return 0; }
    uint32_t GetWidth() override { return m_nWidth; }
    uint32_t GetHeight() override { return m_nHeight; }
    void SetFlags(uint32_t, uint32_t) override {}
    uint32_t GetFlags() override { return 0; }
    YOSBOOL GetPixelData(void* buffer) override
    {
        if (m_bRefuse || buffer == nullptr)
            return 0;
        std::memcpy(buffer, m_pixels.data(), m_pixels.size() * 4);
        return 1;
    }
    YOSBOOL SetPixelData(const void*) override { return 0; }
    YOSBOOL IsValid() override { return 1; }

private:
    uint32_t m_nWidth;
    uint32_t m_nHeight;
    std::vector<uint32_t> m_pixels;
    bool m_bRefuse;
};

// A written file read back through its cross-reference table.
class PdfFile
{
public:
    explicit PdfFile(std::string bytes) : m_bytes(std::move(bytes)) { m_error = _Read(); }

    // Empty when the table was read and each of its offsets points at the
    // "N 0 obj" line of its own number; else what is wrong.
    const std::string& Error() const { return m_error; }
    // The number of objects the table lists (without the free entry 0).
    size_t ObjectCount() const { return m_offsets.size(); }
    const std::string& Bytes() const { return m_bytes; }

    // The object's text from after its "obj" line to its "endobj" (a
    // stream's bytes included, found by its length), or empty.
    std::string Object(size_t number) const
    {
        if (number == 0 || number > m_offsets.size())
            return std::string();
        const size_t begin = m_bytes.find('\n', m_offsets[number - 1]) + 1;
        size_t end = begin;
        const std::string dictionary = _DictionaryAt(begin);
        if (!dictionary.empty())
        {
            end = begin + dictionary.size();
            if (_At(end, "stream\r\n"))
            {
                const size_t length = dictionary.find("\r\n/Length ");
                if (length == std::string::npos)
                    return std::string();
                end += 8 + std::strtoul(dictionary.c_str() + length + 10, nullptr, 10);
                if (!_At(end, "\r\nendstream\r\n"))
                    return std::string();
                end += 13;
            }
        }
        end = m_bytes.find("endobj\r\n", end);
        return end == std::string::npos ? std::string() : m_bytes.substr(begin, end - begin);
    }
    // The dictionary of the object, from its "<<" line to its ">>" line.
    std::string Dictionary(size_t number) const
    {
        if (number == 0 || number > m_offsets.size())
            return std::string();
        return _DictionaryAt(m_bytes.find('\n', m_offsets[number - 1]) + 1);
    }
    // The object's stream, inflated; empty when it has none or it does not
    // inflate.
    std::string Stream(size_t number) const
    {
        const std::string text = Object(number);
        const std::string dictionary = Dictionary(number);
        if (dictionary.empty() || text.size() < dictionary.size() + 8 ||
            text.compare(dictionary.size(), 8, "stream\r\n") != 0)
            return std::string();
        const size_t length = dictionary.find("\r\n/Length ");
        const size_t size = std::strtoul(dictionary.c_str() + length + 10, nullptr, 10);
        return Inflate(text.substr(dictionary.size() + 8, size));
    }

    static std::string Inflate(const std::string& deflated)
    {
        z_stream stream{};
        if (inflateInit(&stream) != Z_OK)
            return std::string();
        std::string out;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
        stream.avail_in = uInt(deflated.size());
        int result = Z_OK;
        char buffer[65536];
        while (result == Z_OK)
        {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof(buffer);
            result = inflate(&stream, Z_NO_FLUSH);
            out.append(buffer, sizeof(buffer) - stream.avail_out);
            if (result == Z_BUF_ERROR && stream.avail_in == 0)
                break;
        }
        inflateEnd(&stream);
        return result == Z_STREAM_END ? out : std::string();
    }

private:
    // Whether the text stands at the position.
    bool _At(size_t at, const std::string& text) const
    {
        return at <= m_bytes.size() && m_bytes.compare(at, text.size(), text) == 0;
    }

    // The dictionary that begins at `at`: "<<", its lines, ">>" on a line of
    // its own; empty when there is none.
    std::string _DictionaryAt(size_t at) const
    {
        if (at >= m_bytes.size() || !_At(at, "<<\r\n"))
            return std::string();
        const size_t end = m_bytes.find("\r\n>>\r\n", at);
        return end == std::string::npos ? std::string() : m_bytes.substr(at, end + 6 - at);
    }

    std::string _Read()
    {
        const size_t start = m_bytes.rfind("startxref\r\n");
        if (start == std::string::npos || m_bytes.size() < 5 || !_At(m_bytes.size() - 5, "%%EOF"))
            return "no startxref or %%EOF at the end";
        const size_t table = std::strtoul(m_bytes.c_str() + start + 11, nullptr, 10);
        if (!_At(table, "xref\r\n0 "))
            return "startxref does not point at the table";
        char* end = nullptr;
        const unsigned long count = std::strtoul(m_bytes.c_str() + table + 8, &end, 10);
        size_t at = size_t(end - m_bytes.c_str());
        if (count == 0 || !_At(at, "\r\n") ||
            !_At(at + 2, "0000000000 65535 f\r\n"))
            return "a bad table head";
        at += 22;
        for (unsigned long number = 1; number < count; ++number, at += 20)
        {
            if (at + 20 > m_bytes.size() || !_At(at + 10, " 00000 n\r\n"))
                return "entry " + std::to_string(number) + " is not 20 bytes";
            const size_t offset = std::strtoul(m_bytes.substr(at, 10).c_str(), nullptr, 10);
            const std::string header = std::to_string(number) + " 0 obj\r\n";
            if (!_At(offset, header))
                return "entry " + std::to_string(number) + " does not point at its object";
            m_offsets.push_back(offset);
        }
        if (!_At(at, "trailer\r\n"))
            return "no trailer after the table";
        if (m_bytes.find("/Size " + std::to_string(count) + "\r\n", at) == std::string::npos)
            return "the trailer's /Size is not the table's count";
        return std::string();
    }

    std::string m_bytes;
    std::string m_error;
    std::vector<size_t> m_offsets;
};
} // namespace pdftest
