/*
 * Wraps a stream and turns round the bytes of each multi-byte element on its way through. Reads
 * are reversed in the caller's buffer after the wrapped stream has filled it; writes are copied to
 * a scratch buffer, reversed there and passed on chunk by chunk. The wrapper takes its own
 * reference at construction and, at destruction, closes the stream before giving that reference
 * up.
 */
#include "YOSReverseByteOrderIOImpl.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "YOSIOCommon.h"

namespace
{
// Writes go through a scratch copy of at most this many bytes (or one element
// when an element is larger), so the caller's data is never changed and a
// large write needs no buffer of its own size.
constexpr size_t kReverseScratchBytes = 64 * 1024;
} // namespace

void YOSReverseElements(uint8_t* bytes, uint32_t width, size_t count)
{
    // Widths 0 and 1 have nothing to reverse.
    if (width < 2)
        return;
    if (width == 2)
    {
        for (size_t i = 0; i < count; ++i, bytes += 2)
            std::swap(bytes[0], bytes[1]);
        return;
    }
    if (width == 4)
    {
        for (size_t i = 0; i < count; ++i, bytes += 4)
        {
            uint32_t v;
            // Copied through a local because the buffer need not be aligned for 32-bit access. The
            // bytes 12 34 56 78 become 78 56 34 12.
            std::memcpy(&v, bytes, 4);
            v = __builtin_bswap32(v);
            std::memcpy(bytes, &v, 4);
        }
        return;
    }
    for (size_t i = 0; i < count; ++i, bytes += width)
        std::reverse(bytes, bytes + width);
}

YOSReverseByteOrderIOImpl::YOSReverseByteOrderIOImpl(YOSIO* stream)
{
    m_pTarget = stream;
    m_pTarget->Retain();
}

YOSReverseByteOrderIOImpl::~YOSReverseByteOrderIOImpl()
{
    // Closes the stream for every other holder too; their references stay valid, but the stream is
    // no longer open.
    if (m_pTarget->IsOpen())
        m_pTarget->Close();
    m_pTarget->Release();
}

YOSBOOL YOSReverseByteOrderIOImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSIO>(this, id, out);
}

YOSBOOL YOSReverseByteOrderIOImpl::Read(void* buffer, uint32_t elementSize, uint32_t count, uint32_t* countRead)
{
    if (elementSize <= 1 || buffer == nullptr)
        return m_pTarget->Read(buffer, elementSize, count, countRead);
    // Counted in a local, so the number of elements to reverse is known even when the caller
    // passed no counter.
    uint32_t read = 0;
    if (!m_pTarget->Read(buffer, elementSize, count, &read))
        return 0;
    YOSReverseElements(static_cast<uint8_t*>(buffer), elementSize, read);
    YOSIOStoreCount(countRead, read);
    return 1;
}

YOSBOOL YOSReverseByteOrderIOImpl::Write(const void* data, uint32_t elementSize, uint32_t count,
                                         uint32_t* countWritten)
{
    if (elementSize <= 1 || data == nullptr || count == 0)
        return m_pTarget->Write(data, elementSize, count, countWritten);
    YOSIOStoreCount(countWritten, 0);
    // 4-byte elements go 16384 at a time. An element above 65536 bytes would give 0 per chunk, so
    // at least 1 is taken and the loop can advance.
    const size_t perChunk = std::max<size_t>(1, kReverseScratchBytes / elementSize);
    std::vector<uint8_t> scratch;
    try
    {
        // A small write allocates only what it needs: 10 elements of 4 bytes take 40 bytes.
        scratch.resize(std::min<size_t>(perChunk, count) * elementSize);
    }
    catch (const std::bad_alloc&)
    {
        return 0;
    }
    const uint8_t* source = static_cast<const uint8_t*>(data);
    uint32_t total = 0;
    while (total < count)
    {
        // 40000 elements of 4 bytes go out as 16384, 16384 and 7232.
        const uint32_t elements = static_cast<uint32_t>(std::min<size_t>(perChunk, count - total));
        const size_t bytes = static_cast<size_t>(elements) * elementSize;
        // The product is taken in size_t, because the byte offset can pass 32 bits although both
        // factors fit.
        std::memcpy(scratch.data(), source + static_cast<size_t>(total) * elementSize, bytes);
        YOSReverseElements(scratch.data(), elementSize, elements);
        uint32_t written = 0;
        const YOSBOOL ok = m_pTarget->Write(scratch.data(), elementSize, elements, &written);
        total += written;
        // Stops at the first short chunk, since going on would leave a gap in the output. The
        // count covers the earlier chunks as well, and the wrapped stream's own answer is passed
        // on.
        if (!ok || written < elements)
        {
            YOSIOStoreCount(countWritten, total);
            return ok;
        }
    }
    YOSIOStoreCount(countWritten, total);
    return 1;
}
