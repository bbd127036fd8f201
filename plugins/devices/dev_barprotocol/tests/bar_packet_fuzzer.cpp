// Any bytes as what a bar sends: read through the receive ring in pieces
// of up to 8 bytes, each packet taken and decoded as the reader would.
// Nothing may read out of bounds; every packet taken is whole with a good
// check byte, memory data never claims more than it carries, and the ring
// never holds more than its bound.
#include <algorithm>
#include <cstdlib>

#include "YBSBarDecode.h"
#include "YBSBarPacket.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t offset = 0;
    size_t reads = 0;
    YBSBarReader read = [&](uint8_t* into, size_t most) {
        if (offset >= size)
            return YBSBarReadResult{-1, 2};
        // Pieces of 1 to 8 bytes in turn, as a bar's reports come in.
        const size_t count = std::min<size_t>({most, size - offset, 1 + reads++ % 8});
        std::copy_n(data + offset, count, into);
        offset += count;
        return YBSBarReadResult{static_cast<int32_t>(count), 0};
    };
    YBSBarSleeper sleep = [](uint32_t) {};

    YBSBarRing ring;
    YBSBarButtons buttons;
    uint32_t now = 0;
    while (offset < size)
    {
        Check(ring.Receive(read, sleep, true));
        Check(ring.Held() <= YBS_BAR_RING_BOUND);
        while (const YBSBarPacket* packet = ring.TakePacket())
        {
            Check(packet->length == YBSBarPacketLength(packet->Command()));
            Check(YBSBarCheckByte(packet->bytes, packet->length - 1) == packet->bytes[packet->length - 1]);
            int32_t index = 0, aux = 0;
            switch (packet->Command())
            {
            case YBS_BAR_MEMORY_DATA:
                Check(packet->At(3) <= YBS_BAR_MEMORY_DATA_MAX);
                (void)YBSBarPlacementFromMemory(packet->bytes + 4);
                break;
            case YBS_BAR_PEN_SELECT:
                (void)YBSBarPenFromCode(packet->At(2), &index, &aux);
                break;
            case YBS_BAR_POSITION:
                (void)YBSBarDecodeX(packet->At(1), packet->At(2));
                (void)YBSBarDecodeY(packet->At(3), packet->At(4));
                break;
            case YBS_BAR_BUTTONS:
                (void)buttons.Handle(packet->bytes + 1, now += 700);
                break;
            default:
                (void)buttons.Handle(nullptr, now += 700);
                break;
            }
        }
    }
    return 0;
}
