// The byte form of the network classroom protocol's primitive values.
//
// One YMPByteStream holds exactly one message: the sender writes a message
// into a fresh stream and hands its bytes to the connection; the receiver
// copies a received payload into a fresh stream and reads it back. Integers
// travel big-endian, floats and doubles least significant byte first,
// strings as a signed 16-bit length that counts a closing NUL, blobs as a
// 32-bit count and the bytes. Decoding never throws and never allocates more
// than the message holds: a malformed message simply reads as failed.
//
// A stream and its encoder are used by one thread at a time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// One message's bytes. Writes append; reads consume from the front. A read
// that finds fewer bytes than it asks for fails the stream, and a failed
// stream stays failed: every later read and write of it fails too. Small
// messages stay inside the stream object; larger ones grow on the heap.
class YMPByteStream
{
public:
    YMPByteStream() = default;
    // A received payload, copied.
    YMPByteStream(const void* data, size_t size) { Append(data, size); }
    YMPByteStream(const YMPByteStream&) = delete;
    YMPByteStream& operator=(const YMPByteStream&) = delete;
    ~YMPByteStream()
    {
        if (m_pBytes != m_inline)
            delete[] m_pBytes;
    }

    bool IsGood() const { return m_bGood; }
    void SetFailed() { m_bGood = false; }

    // Bytes not read yet.
    size_t Remaining() const { return m_nSize - m_nReadPos; }

    // The next `count` bytes, consumed; null (and the stream failed) when
    // fewer are left.
    const uint8_t* Take(size_t count)
    {
        if (count > Remaining())
        {
            m_bGood = false;
            return nullptr;
        }
        const uint8_t* bytes = m_pBytes + m_nReadPos;
        m_nReadPos += count;
        return bytes;
    }

    void Append(const void* data, size_t count)
    {
        if (count > m_nCapacity - m_nSize)
            Reserve(std::max(2 * m_nCapacity, m_nSize + count));
        if (count > 0)
            std::memcpy(m_pBytes + m_nSize, data, count);
        m_nSize += count;
    }

    void Reserve(size_t capacity)
    {
        if (capacity <= m_nCapacity)
            return;
        uint8_t* bytes = new uint8_t[capacity];
        std::memcpy(bytes, m_pBytes, m_nSize);
        if (m_pBytes != m_inline)
            delete[] m_pBytes;
        m_pBytes = bytes;
        m_nCapacity = capacity;
    }

    // Everything written, read or not.
    const uint8_t* Data() const { return m_pBytes; }
    size_t Size() const { return m_nSize; }

private:
    static constexpr size_t INLINE_BYTES = 128;

    uint8_t m_inline[INLINE_BYTES];
    uint8_t* m_pBytes = m_inline;
    size_t m_nSize = 0;
    size_t m_nCapacity = INLINE_BYTES;
    size_t m_nReadPos = 0;
    bool m_bGood = true;
};

// A byte buffer as the encoder hands it out and takes it in. A blob from
// ReadBlob is allocated with new[]; whoever holds it afterwards frees it with
// delete[]. The empty blob has a null pointer and length 0.
struct YMPBlob
{
    uint8_t* pData = nullptr;
    int32_t nLength = 0;
};

class YMPBinaryEncoder
{
public:
    // The stream is the caller's and must outlive the encoder.
    explicit YMPBinaryEncoder(YMPByteStream* stream) : m_pStream(stream) {}
    virtual ~YMPBinaryEncoder() {}

    YMPByteStream* GetStream() const { return m_pStream; }

    // Raw bytes: the count on success, 0 on failure.
    int Read(void* buffer, int count);
    int Write(const void* buffer, int count);

    // The value's width on success, 0 on failure; the destination changes
    // only on success.
    int ReadBool(bool& value)
    {
        const uint8_t* p = _Take(1);
        if (p == nullptr)
            return 0;
        value = *p != 0;
        return 1;
    }
    int ReadInt8(char& value)
    {
        const uint8_t* p = _Take(1);
        if (p == nullptr)
            return 0;
        value = static_cast<char>(*p);
        return 1;
    }
    int ReadInt16(int16_t& value)
    {
        const uint8_t* p = _Take(2);
        if (p == nullptr)
            return 0;
        value = static_cast<int16_t>((p[0] << 8) | p[1]);
        return 2;
    }
    int ReadUInt32(uint32_t& value)
    {
        const uint8_t* p = _Take(4);
        if (p == nullptr)
            return 0;
        value = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
        return 4;
    }
    int ReadFloat(float& value)
    {
        const uint8_t* p = _Take(4);
        if (p == nullptr)
            return 0;
        const uint32_t bits = static_cast<uint32_t>(_LoadLittle(p, 4));
        std::memcpy(&value, &bits, 4);
        return 4;
    }
    int ReadDouble(double& value)
    {
        const uint8_t* p = _Take(8);
        if (p == nullptr)
            return 0;
        const uint64_t bits = _LoadLittle(p, 8);
        std::memcpy(&value, &bits, 8);
        return 8;
    }
    // The byte count N (0 for the empty blob), -1 on failure. A count beyond
    // the bytes left in the message fails before anything is allocated.
    int ReadBlob(YMPBlob& blob);
    // The length L read (text bytes plus the NUL), 0 on failure; a length of
    // 0 or less fails. The text ends at the first NUL among the L bytes.
    int ReadString(std::string& text);

    int WriteBool(bool value)
    {
        const uint8_t byte = value ? 1 : 0;
        return _Put(&byte, 1) ? 1 : 0;
    }
    int WriteInt8(char value) { return _Put(&value, 1) ? 1 : 0; }
    int WriteInt16(int16_t value)
    {
        const uint8_t bytes[2] = {static_cast<uint8_t>(uint16_t(value) >> 8), static_cast<uint8_t>(value)};
        return _Put(bytes, 2) ? 2 : 0;
    }
    int WriteUInt32(uint32_t value)
    {
        const uint8_t bytes[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                                  static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
        return _Put(bytes, 4) ? 4 : 0;
    }
    int WriteFloat(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        uint8_t bytes[4];
        _StoreLittle(bytes, bits, 4);
        return _Put(bytes, 4) ? 4 : 0;
    }
    int WriteDouble(double value)
    {
        uint64_t bits;
        std::memcpy(&bits, &value, 8);
        uint8_t bytes[8];
        _StoreLittle(bytes, bits, 8);
        return _Put(bytes, 8) ? 8 : 0;
    }
    // N (0 for the empty blob) on success, -1 on failure.
    int WriteBlob(const YMPBlob& blob);
    // L on success; 0 on failure, and for a text of more than
    // YMP_MAX_TEXT_BYTES, of which nothing is written.
    int WriteString(const std::string& text);

    // Before a list is read: false, with the stream failed as by a read past
    // the end, when `count` items of at least `itemBytes` bytes each cannot
    // fit in the bytes left, so that no item is made for bytes that are not
    // there.
    bool CheckCount(int count, size_t itemBytes);

private:
    const uint8_t* _Take(size_t count)
    {
        if (m_pStream->IsGood())
        {
            if (const uint8_t* bytes = m_pStream->Take(count))
                return bytes;
        }
        _ReadFailed();
        return nullptr;
    }
    bool _Put(const void* data, size_t count)
    {
        if (!m_pStream->IsGood())
        {
            _WriteFailed();
            return false;
        }
        m_pStream->Append(data, count);
        return true;
    }
    // Log "Buffer not good".
    static void _ReadFailed();
    static void _WriteFailed();

    // Floats travel least significant byte first, whatever the host's order.
    static uint64_t _LoadLittle(const uint8_t* p, int width)
    {
        uint64_t v = 0;
        for (int i = width - 1; i >= 0; --i)
            v = (v << 8) | p[i];
        return v;
    }
    static void _StoreLittle(uint8_t* p, uint64_t v, int width)
    {
        for (int i = 0; i < width; ++i, v >>= 8)
            p[i] = static_cast<uint8_t>(v);
    }

    YMPByteStream* m_pStream;
};

// The longest text whose length field (bytes plus NUL) fits in 16 signed bits.
constexpr size_t YMP_MAX_TEXT_BYTES = 32766;
// The longest list a signed 16-bit count can describe.
constexpr size_t YMP_MAX_LIST16 = 32767;
