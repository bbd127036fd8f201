/*
 * Moves untrusted-length data in two steps: YOSReadExactly collects a stream's bytes in bounded
 * pieces, and YOSDecodeImage copies such bytes into a memory stream for the graphics factory to
 * decode.
 */
#include "YOSImageBytes.h"

#include <algorithm>
#include <cstdint>

#include "YDKGlobals.h"
#include "YOSIO.h"

bool YOSDecodeImage(YGSGraphicsFactory* graphics, const std::string& bytes, const wchar_t* mimeType,
                    YDKPtr<YGSBitmapImage>& out)
{
    out.Release();
    YDKPtr<YOSIO> memory;
    uint32_t written = 0;
    // The size limit comes from Write's 32-bit count. SetPosition(0) rewinds after the write, so
    // the decoder reads from the first byte.
    if (graphics == nullptr || mimeType == nullptr || *mimeType == 0 || bytes.empty() || bytes.size() > UINT32_MAX ||
        g_oIOFactory.IsNull() || !g_oIOFactory->CreateMemoryIO(&memory) || memory.IsNull() ||
        !memory->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE | YOS_IO_CREATE) ||
        !memory->Write(bytes.data(), 1, uint32_t(bytes.size()), &written) || written != bytes.size() ||
        !memory->SetPosition(0) || !graphics->LoadImage(memory, mimeType, &out) || out.IsNull())
    {
        out.Release();
        return false;
    }
    return true;
}

bool YOSReadExactly(YOSIO* stream, uint64_t size, std::string* bytes)
{
    constexpr uint32_t kPiece = 1u << 20;
    bytes->clear();
    size_t done = 0;
    // A size of 2.5 MiB takes pieces of 1, 1 and 0.5 MiB. A null stream succeeds only for size 0.
    while (stream != nullptr && done < size)
    {
        const uint32_t piece = uint32_t(std::min<uint64_t>(size - done, kPiece));
        bytes->resize(done + piece);
        uint32_t read = 0;
        const bool ok = stream->Read(&(*bytes)[done], 1, piece, &read) && read != 0;
        done += ok ? std::min(read, piece) : 0;
        bytes->resize(done);
        if (!ok)
            return false;
    }
    return done == size;
}
