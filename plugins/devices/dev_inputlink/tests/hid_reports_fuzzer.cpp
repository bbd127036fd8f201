// Arbitrary report descriptors and report sizes: the lengths chosen always
// fit a slot and their endpoint, and the ring never hands out more than a
// report held or more reports than went in.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "YBSHIDReports.h"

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
    if (size < 3)
        return 0;
    const uint32_t inputPacket = uint32_t(data[0]) * 2;
    const uint32_t outputPacket = uint32_t(data[1]) * 2;
    const size_t described = std::min<size_t>(data[2] % 65, size - 3);
    const YBS_HID_REPORT_LENGTHS lengths =
        YBSChooseReportLengths(described > 0 ? data + 3 : nullptr, int(described), inputPacket, outputPacket);
    Check(lengths.input <= YBS_HID_SLOT_SIZE && lengths.input <= inputPacket);
    Check(lengths.output <= YBS_HID_SLOT_SIZE && lengths.output <= outputPacket);

    // The rest: one byte a step; even bytes put a report of that many bytes
    // in, odd ones take the oldest out.
    static YBSHIDReportRing ring;
    ring.Clear();
    std::deque<uint32_t> model;
    uint8_t out[2 * YBS_HID_SLOT_SIZE];
    for (size_t i = 3 + described; i < size; ++i)
    {
        const uint32_t length = data[i] >> 1;
        if ((data[i] & 1) == 0)
        {
            std::memset(ring.WriteSlot(), int(length), YBS_HID_SLOT_SIZE);
            const bool dropped = ring.Commit(length);
            model.push_back(length);
            Check(dropped == (model.size() == YBS_HID_SLOTS));
            if (dropped)
                model.pop_front();
        }
        else if (!ring.Empty())
        {
            const uint32_t copied = ring.Take(out, length + 64);
            Check(copied == std::min(model.front(), length + 64));
            for (uint32_t b = 0; b < copied; ++b)
                Check(out[b] == uint8_t(model.front()));
            model.pop_front();
        }
        Check(ring.Count() == model.size());
    }
    return 0;
}
