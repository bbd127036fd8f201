#include "YMPBinaryEncoder.h"

#include <new>

#include "YMPLog.h"

namespace
{
const char* const BUFFER_NOT_GOOD = "Buffer not good";
} // namespace

void YMPBinaryEncoder::_ReadFailed()
{
    YMPLog("Read", BUFFER_NOT_GOOD);
}

void YMPBinaryEncoder::_WriteFailed()
{
    YMPLog("Write", BUFFER_NOT_GOOD);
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
        _ReadFailed();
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

int YMPBinaryEncoder::WriteBlob(const YMPBlob& blob)
{
    if (blob.nLength < 0 || (blob.nLength > 0 && blob.pData == nullptr))
        return -1;
    if (WriteUInt32(static_cast<uint32_t>(blob.nLength)) == 0)
        return -1;
    if (blob.nLength > 0)
    {
        // Room for the fields after the blob too, so that it is copied once.
        m_pStream->Reserve(m_pStream->Size() + static_cast<size_t>(blob.nLength) + 64);
        if (!_Put(blob.pData, static_cast<size_t>(blob.nLength)))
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
    const uint8_t head[2] = {static_cast<uint8_t>((size + 1) >> 8), static_cast<uint8_t>(size + 1)};
    if (!_Put(head, 2) || !_Put(text.c_str(), size + 1))
        return 0;
    return static_cast<int>(size + 1);
}

bool YMPBinaryEncoder::CheckCount(int count, size_t itemBytes)
{
    if (count <= 0 || static_cast<size_t>(count) * itemBytes <= m_pStream->Remaining())
        return true;
    m_pStream->SetFailed();
    _ReadFailed();
    return false;
}
