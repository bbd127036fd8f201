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
#include <vector>

// One message's bytes. Writes append; reads consume from the front. A read
// that finds fewer bytes than it asks for fails the stream, and a failed
// stream stays failed: every later read and write of it fails too.
class YMPByteStream
{
public:
    YMPByteStream() = default;
    // A received payload, copied.
    YMPByteStream(const void* data, size_t size)
        : m_bytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size)
    {
    }
    YMPByteStream(const YMPByteStream&) = delete;
    YMPByteStream& operator=(const YMPByteStream&) = delete;

    bool IsGood() const { return m_bGood; }
    void SetFailed() { m_bGood = false; }

    // Bytes not read yet.
    size_t Remaining() const { return m_bytes.size() - m_nReadPos; }

    // The next `count` bytes, consumed; null (and the stream failed) when
    // fewer are left.
    const uint8_t* Take(size_t count)
    {
        if (count > Remaining())
        {
            m_bGood = false;
            return nullptr;
        }
        const uint8_t* bytes = m_bytes.data() + m_nReadPos;
        m_nReadPos += count;
        return bytes;
    }

    void Append(const void* data, size_t count)
    {
        const size_t size = m_bytes.size();
        // Grows past the request so that the fields after a large blob do
        // not copy the blob a second time.
        if (size + count > m_bytes.capacity())
            m_bytes.reserve(std::max(2 * m_bytes.capacity(), size + count + 64));
        m_bytes.resize(size + count);
        std::memcpy(m_bytes.data() + size, data, count);
    }

    void Reserve(size_t size) { m_bytes.reserve(size); }

    // Everything written, read or not.
    const uint8_t* Data() const { return m_bytes.data(); }
    size_t Size() const { return m_bytes.size(); }

private:
    std::vector<uint8_t> m_bytes;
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
    int ReadBool(bool& value);
    int ReadInt8(char& value);
    int ReadInt16(int16_t& value);
    int ReadUInt32(uint32_t& value);
    int ReadFloat(float& value);
    int ReadDouble(double& value);
    // The byte count N (0 for the empty blob), -1 on failure. A count beyond
    // the bytes left in the message fails before anything is allocated.
    int ReadBlob(YMPBlob& blob);
    // The length L read (text bytes plus the NUL), 0 on failure; a length of
    // 0 or less fails. The text ends at the first NUL among the L bytes.
    int ReadString(std::string& text);

    int WriteBool(bool value);
    int WriteInt8(char value);
    int WriteInt16(int16_t value);
    int WriteUInt32(uint32_t value);
    int WriteFloat(float value);
    int WriteDouble(double value);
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
    const uint8_t* _Take(size_t count);
    bool _Put(const void* data, size_t count);

    YMPByteStream* m_pStream;
};

// The longest text whose length field (bytes plus NUL) fits in 16 signed bits.
constexpr size_t YMP_MAX_TEXT_BYTES = 32766;
// The longest list a signed 16-bit count can describe.
constexpr size_t YMP_MAX_LIST16 = 32767;
