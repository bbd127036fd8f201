/*
 * Moves whole frames over a stream in either direction through one shared retry loop that goes on
 * from the bytes already moved. WriteFrame and ReadFrame supply the stream call; WriteFrame folds
 * the loop's result into true or false, while ReadFrame hands it on unchanged.
 */
#include "YBSFrameIO.h"

#include "YBSConnection.h"

namespace
{
// One loop for both directions: `call` moves up to `remaining` bytes at
// `offset` and reports how many moved.
template <class Call> uint32_t YBSTransferFrame(YOSIO* stream, uint32_t count, uint32_t retries, Call call)
{
    if (stream == nullptr)
        return YBS_READ_FAILED;
    uint32_t offset = 0;
    for (uint32_t attempt = 0; attempt <= retries; ++attempt)
    {
        const uint32_t remaining = count - offset;
        uint32_t moved = 0;
        const bool succeeded = call(offset, remaining, &moved) != 0;
        // The cap keeps offset at or below count, so the subtraction above cannot wrap.
        offset += moved < remaining ? moved : remaining;
        // Tested before the error, so a call that timed out but moved the last byte still
        // completes.
        if (offset == count)
            return YBS_READ_COMPLETE;
        if (!succeeded && stream->GetLastError() != YBS_IO_ERROR_TIMEOUT)
            return YBS_READ_FAILED;
    }
    return YBS_READ_NOTHING;
}
} // namespace

bool WriteFrame(YOSIO* stream, const void* bytes, uint32_t count, uint32_t retries)
{
    const uint8_t* data = static_cast<const uint8_t*>(bytes);
    return YBSTransferFrame(stream, count, retries, [&](uint32_t offset, uint32_t remaining, uint32_t* moved) {
               return stream->Write(data + offset, 1, remaining, moved);
           }) == YBS_READ_COMPLETE;
}

uint32_t ReadFrame(YOSIO* stream, void* buffer, uint32_t count, uint32_t retries)
{
    uint8_t* data = static_cast<uint8_t*>(buffer);
    return YBSTransferFrame(stream, count, retries, [&](uint32_t offset, uint32_t remaining, uint32_t* moved) {
        return stream->Read(data + offset, 1, remaining, moved);
    });
}
