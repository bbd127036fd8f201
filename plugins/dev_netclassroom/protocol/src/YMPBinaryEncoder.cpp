#include "YMPBinaryEncoder.h"

#include <new>

#include "YMPLog.h"

namespace
{
const char* const BUFFER_NOT_GOOD = "Buffer not good";

inline uint16_t LoadBig16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

inline uint32_t LoadBig32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline void StoreBig16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

inline void StoreBig32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// Floats travel least significant byte first, whatever the host's order.
inline uint64_t LoadLittle(const uint8_t* p, int width)
{
    uint64_t v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

inline void StoreLittle(uint8_t* p, uint64_t v, int width)
{
    for (int i = 0; i < width; ++i, v >>= 8)
        p[i] = static_cast<uint8_t>(v);
}
} // namespace

const uint8_t* YMPBinaryEncoder::_Take(size_t count)
{
    if (m_pStream->IsGood())
    {
        if (const uint8_t* bytes = m_pStream->Take(count))
            return bytes;
    }
    YMPLog("Read", BUFFER_NOT_GOOD);
    return nullptr;
}

bool YMPBinaryEncoder::_Put(const void* data, size_t count)
{
    if (!m_pStream->IsGood())
    {
        YMPLog("Write", BUFFER_NOT_GOOD);
        return false;
    }
    m_pStream->Append(data, count);
    return true;
}

int YMPBinaryEncoder::Read(void* buffer, int count)
{
    if (count < 0)
        return 0;
    const uint8_t* bytes = _Take(static_cast<size_t>(count));
    if (bytes == nullptr)
        return 0;
    if (count > 0)
        std::memcpy(buffer, bytes, static_cast<size_t>(count));
    return count;
}

int YMPBinaryEncoder::Write(const void* buffer, int count)
{
    if (count < 0 || !_Put(buffer, static_cast<size_t>(count)))
        return 0;
    return count;
}

int YMPBinaryEncoder::ReadBool(bool& value)
{
    const uint8_t* p = _Take(1);
    if (p == nullptr)
        return 0;
    value = *p != 0;
    return 1;
}

int YMPBinaryEncoder::ReadInt8(char& value)
{
    const uint8_t* p = _Take(1);
    if (p == nullptr)
        return 0;
    value = static_cast<char>(*p);
    return 1;
}

int YMPBinaryEncoder::ReadInt16(int16_t& value)
{
    const uint8_t* p = _Take(2);
    if (p == nullptr)
        return 0;
    value = static_cast<int16_t>(LoadBig16(p));
    return 2;
}

int YMPBinaryEncoder::ReadUInt32(uint32_t& value)
{
    const uint8_t* p = _Take(4);
    if (p == nullptr)
        return 0;
    value = LoadBig32(p);
    return 4;
}

int YMPBinaryEncoder::ReadFloat(float& value)
{
    const uint8_t* p = _Take(4);
    if (p == nullptr)
        return 0;
    const uint32_t bits = static_cast<uint32_t>(LoadLittle(p, 4));
    std::memcpy(&value, &bits, 4);
    return 4;
}

int YMPBinaryEncoder::ReadDouble(double& value)
{
    const uint8_t* p = _Take(8);
    if (p == nullptr)
        return 0;
    const uint64_t bits = LoadLittle(p, 8);
    std::memcpy(&value, &bits, 8);
    return 8;
}

int YMPBinaryEncoder::ReadBlob(YMPBlob& blob)
{
    uint32_t count = 0;
    if (ReadUInt32(count) == 0)
        return -1;
    if (count == 0)
    {
        blob.pData = nullptr;
        blob.nLength = 0;
        return 0;
    }
    // A count the message cannot hold fails as the read of its bytes would,
    // before any allocation: the count comes from the peer.
    if (count > 0x7FFFFFFFu || count > m_pStream->Remaining())
    {
        m_pStream->SetFailed();
        YMPLog("Read", BUFFER_NOT_GOOD);
        return -1;
    }
    const uint8_t* bytes = _Take(count);
    if (bytes == nullptr)
        return -1;
    uint8_t* data = new (std::nothrow) uint8_t[count];
    if (data == nullptr)
        return -1;
    std::memcpy(data, bytes, count);
    blob.pData = data;
    blob.nLength = static_cast<int32_t>(count);
    return static_cast<int>(count);
}

int YMPBinaryEncoder::ReadString(std::string& text)
{
    int16_t length = 0;
    if (ReadInt16(length) == 0 || length <= 0)
        return 0;
    const uint8_t* bytes = _Take(static_cast<size_t>(length));
    if (bytes == nullptr)
        return 0;
    const void* nul = std::memchr(bytes, 0, static_cast<size_t>(length));
    const size_t textBytes = nul != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - bytes)
                                            : static_cast<size_t>(length);
    text.assign(reinterpret_cast<const char*>(bytes), textBytes);
    return length;
}

int YMPBinaryEncoder::WriteBool(bool value)
{
    const uint8_t byte = value ? 1 : 0;
    return Write(&byte, 1);
}

int YMPBinaryEncoder::WriteInt8(char value)
{
    return Write(&value, 1);
}

int YMPBinaryEncoder::WriteInt16(int16_t value)
{
    uint8_t bytes[2];
    StoreBig16(bytes, static_cast<uint16_t>(value));
    return Write(bytes, 2);
}

int YMPBinaryEncoder::WriteUInt32(uint32_t value)
{
    uint8_t bytes[4];
    StoreBig32(bytes, value);
    return Write(bytes, 4);
}

int YMPBinaryEncoder::WriteFloat(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    uint8_t bytes[4];
    StoreLittle(bytes, bits, 4);
    return Write(bytes, 4);
}

int YMPBinaryEncoder::WriteDouble(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    uint8_t bytes[8];
    StoreLittle(bytes, bits, 8);
    return Write(bytes, 8);
}

int YMPBinaryEncoder::WriteBlob(const YMPBlob& blob)
{
    if (blob.nLength < 0 || (blob.nLength > 0 && blob.pData == nullptr))
        return -1;
    if (WriteUInt32(static_cast<uint32_t>(blob.nLength)) == 0)
        return -1;
    if (blob.nLength > 0)
    {
        m_pStream->Reserve(m_pStream->Size() + static_cast<size_t>(blob.nLength) + 64);
        if (Write(blob.pData, blob.nLength) == 0)
            return -1;
    }
    return blob.nLength;
}

int YMPBinaryEncoder::WriteString(const std::string& text)
{
    // A longer text would need a length field that disagrees with its bytes.
    if (text.size() > YMP_MAX_TEXT_BYTES)
    {
        YMPLog("WriteString", "Text too long");
        return 0;
    }
    const size_t size = text.size();
    uint8_t head[2];
    StoreBig16(head, static_cast<uint16_t>(size + 1));
    if (!_Put(head, 2) || !_Put(text.c_str(), size + 1))
        return 0;
    return static_cast<int>(size + 1);
}

bool YMPBinaryEncoder::CheckCount(int count, size_t itemBytes)
{
    if (count <= 0 || static_cast<size_t>(count) * itemBytes <= m_pStream->Remaining())
        return true;
    m_pStream->SetFailed();
    YMPLog("Read", BUFFER_NOT_GOOD);
    return false;
}
