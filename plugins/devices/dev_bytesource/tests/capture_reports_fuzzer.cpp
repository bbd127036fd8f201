// Arbitrary report sequences: records of (code selector, index, value, x, y).
// Nothing comes of a pen beyond the device's pens, and an index-0
// disconnection always ends the device.
#include <cstdlib>
#include <cstring>

#include "YBSCaptureReports.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int32_t codes[] = {YBS_REPORT_NONE, YBS_REPORT_PEN_DOWN, YBS_REPORT_PEN_UP, YBS_REPORT_PEN_MOVE,
                                    YBS_REPORT_BUTTON, YBS_REPORT_DISCONNECTED, YBS_REPORT_STATUS, 7};
    if (size < 1)
        return 0;
    const uint32_t pens = data[0] % 5;
    YBSCaptureReports reports(pens, pens != 0);
    for (size_t at = 1; at + 13 <= size; at += 13)
    {
        const int32_t code = codes[data[at] % 8];
        uint32_t index, value;
        YOSPOINT point;
        std::memcpy(&index, data + at + 1, 4);
        std::memcpy(&value, data + at + 5, 4);
        std::memcpy(&point, data + at + 9, 4);
        point.y = point.x;
        // Small indices are common in real streams.
        if (data[at] & 0x80)
            index &= 3;
        const YBSCaptureAction action = reports.Handle(code, index, value, point);
        if (action.kind == YBSCaptureAction::Pen && action.pen >= pens)
            std::abort();
        if (code == YBS_REPORT_DISCONNECTED && (index == 0) != (action.kind == YBSCaptureAction::End))
            std::abort();
    }
    return 0;
}
