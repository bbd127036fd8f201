// The VP8 decoder of the codec object over arbitrary bytes: no crash, and
// the getters agree with the result.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "YMSVp8Codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static YMSVp8Codec* codec = new YMSVp8Codec(160, 120);
    // Half the inputs go to a fresh decoder, half to one with history.
    YMSVp8Codec fresh(160, 120);
    YMSVp8Codec& target = size % 2 == 0 ? fresh : *codec;
    const bool decoded = target.Decode(data, static_cast<uint32_t>(size));
    target.Lock();
    const bool planes = target.GetYPlane() != nullptr && target.GetUPlane() != nullptr &&
                        target.GetVPlane() != nullptr && target.GetYStride() > 0;
    const bool none = target.GetYPlane() == nullptr && target.GetUPlane() == nullptr &&
                      target.GetVPlane() == nullptr && target.GetYStride() == 0 && target.GetUStride() == 0;
    target.Unlock();
    if (decoded ? !planes : !none)
        std::abort();
    return 0;
}
