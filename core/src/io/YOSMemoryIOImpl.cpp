/*
 * Keeps a stream's bytes in one heap block with a size, a capacity and a position. The rule
 * position <= size <= capacity holds between calls: seeks past the end are refused, and a write
 * grows the block before it moves the size. Reads and writes share the one position. Close frees
 * the block and zeroes the counters, so a later Open starts empty.
 */
#include "YOSMemoryIOImpl.h"

#include <cstdlib>
#include <cstring>

#include "YOSIOCommon.h"

YOSMemoryIOImpl::~YOSMemoryIOImpl()
{
    _Free();
}

YOSBOOL YOSMemoryIOImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSIO>(this, id, out);
}

YOSBOOL YOSMemoryIOImpl::GetName(YOSString** out)
{
    // A memory stream has no name.
    if (out != nullptr)
        *out = nullptr;
    return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_ALLOWED);
}

YOSBOOL YOSMemoryIOImpl::Open(const wchar_t*, uint32_t mode)
{
    if (m_bOpen)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_ALREADY_OPEN);
    // Nothing needs resetting here, as the members start at zero and Close returns them to it. The
    // mode is stored unchecked; Read and Write test their own bit of it.
    m_nMode = mode;
    m_bOpen = 1;
    return 1;
}

YOSBOOL YOSMemoryIOImpl::Close()
{
    if (!m_bOpen)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_OPEN);
    _Free();
    m_bOpen = 0;
    return 1;
}

YOSBOOL YOSMemoryIOImpl::Lock()
{
    return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_ALLOWED);
}

YOSBOOL YOSMemoryIOImpl::Unlock()
{
    return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_ALLOWED);
}

YOSBOOL YOSMemoryIOImpl::Read(void* buffer, uint32_t elementSize, uint32_t count, uint32_t* countRead)
{
    if (!m_bOpen)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_OPEN);
    if ((m_nMode & YOS_IO_READ) == 0)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_ALLOWED);
    YOSIOStoreCount(countRead, 0);
    // Comes before the zero-count test, so at the end even a read of no elements reports the end.
    if (buffer == nullptr || m_nPosition >= m_nSize)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_END);
    if (elementSize == 0 || count == 0)
        return 1;
    // Whole elements only; a trailing partial element stays unread.
    const uint32_t available = (m_nSize - m_nPosition) / elementSize;
    // With 10 bytes, elements of 4 and a count of 5, 2 elements are copied and the position
    // becomes 8. A further read finds 0 whole elements in the last 2 bytes and answers 1 with a
    // count of 0, not an end error.
    const uint32_t elements = available < count ? available : count;
    // Cannot overflow: the elements were counted by dividing the remaining 32-bit size.
    const uint32_t bytes = elements * elementSize;
    if (bytes != 0)
        std::memcpy(buffer, m_pData + m_nPosition, bytes);
    m_nPosition += bytes;
    YOSIOStoreCount(countRead, elements);
    return 1;
}

YOSBOOL YOSMemoryIOImpl::Write(const void* data, uint32_t elementSize, uint32_t count, uint32_t* countWritten)
{
    if (!m_bOpen)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_OPEN);
    if ((m_nMode & YOS_IO_WRITE) == 0)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_ALLOWED);
    YOSIOStoreCount(countWritten, 0);
    uint32_t bytes = 0;
    if (!YOSIOByteCount(elementSize, count, &bytes))
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_FAILED);
    if (data == nullptr || bytes == 0)
        return 1;
    // Subtracting on the right keeps the test itself from wrapping, and it guarantees that the end
    // computed next fits 32 bits.
    if (bytes > UINT32_MAX - m_nPosition)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_FAILED);
    const uint32_t end = m_nPosition + bytes;
    // Only a write that passes the old end changes the size. With 10 bytes stored, 4 bytes at
    // position 2 overwrite in place, while 4 bytes at position 8 make the size 12.
    if (end > m_nSize)
    {
        // On failure the size, position and old contents are unchanged, so the stream stays
        // usable.
        if (!_Reserve(end))
            return YOSIOFail(&m_nLastError, YOS_IO_ERROR_FAILED);
        m_nSize = end;
    }
    std::memmove(m_pData + m_nPosition, data, bytes);
    m_nPosition = end;
    YOSIOStoreCount(countWritten, count);
    return 1;
}

YOSBOOL YOSMemoryIOImpl::SeekForward(uint32_t offset, uint32_t* newPosition)
{
    if (!m_bOpen)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_OPEN);
    // Summed in 64 bits so a large offset cannot wrap to a small target. Landing exactly on the
    // size is allowed; one byte more fails and leaves the position where it was.
    const uint64_t target = static_cast<uint64_t>(m_nPosition) + offset;
    if (target > m_nSize)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_END);
    m_nPosition = static_cast<uint32_t>(target);
    YOSIOStoreCount(newPosition, m_nPosition);
    return 1;
}

YOSBOOL YOSMemoryIOImpl::SeekBackward(uint32_t offset, uint32_t* newPosition)
{
    if (!m_bOpen)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_OPEN);
    if (offset > m_nPosition)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_END);
    m_nPosition -= offset;
    YOSIOStoreCount(newPosition, m_nPosition);
    return 1;
}

YOSBOOL YOSMemoryIOImpl::GetPosition(uint32_t* position)
{
    if (!m_bOpen)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_OPEN);
    YOSIOStoreCount(position, m_nPosition);
    return 1;
}

YOSBOOL YOSMemoryIOImpl::SetPosition(uint32_t position)
{
    if (!m_bOpen)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_OPEN);
    // The end itself is a valid position, where the next write appends. Refusing more than that
    // means no write can leave a gap of unset bytes.
    if (position > m_nSize)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_END);
    m_nPosition = position;
    return 1;
}

YOSBOOL YOSMemoryIOImpl::Flush()
{
    if (!m_bOpen)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_OPEN);
    return 1;
}

YOSBOOL YOSMemoryIOImpl::GetSize(uint32_t* size)
{
    if (!m_bOpen)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_OPEN);
    YOSIOStoreCount(size, m_nSize);
    return 1;
}

bool YOSMemoryIOImpl::_Reserve(uint32_t size)
{
    if (size <= m_nCapacity)
        return true;
    // Grow by half again, so a stream written in small pieces reallocates
    // a logarithmic number of times.
    uint64_t capacity = static_cast<uint64_t>(m_nCapacity) + m_nCapacity / 2;
    // The first allocation, from capacity 0, takes the requested size exactly. Later a capacity of
    // 100 becomes 150 for a request of 101, but 400 for a request of 400.
    if (capacity < size)
        capacity = size;
    // The cap still covers the request, since size is itself a 32-bit number.
    if (capacity > UINT32_MAX)
        capacity = UINT32_MAX;
    // When realloc fails the old block stays valid and owned, so the members are updated only
    // after the check.
    void* grown = std::realloc(m_pData, static_cast<size_t>(capacity));
    if (grown == nullptr)
        return false;
    m_pData = static_cast<uint8_t*>(grown);
    m_nCapacity = static_cast<uint32_t>(capacity);
    return true;
}

void YOSMemoryIOImpl::_Free()
{
    std::free(m_pData);
    m_pData = nullptr;
    m_nSize = 0;
    m_nCapacity = 0;
    m_nPosition = 0;
}
