// Any bytes as a driver's answers: byte 0 splits the rest into format
// codes, frame-size records and frame-interval records (whole records as
// the kernel lays them out, any field any value); the choices of format,
// size and rate run over them. A chosen size is one offered or the request
// within a range; a chosen rate is finite.
#include <linux/videodev2.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "YDCNegotiation.h"

namespace
{
template <class Record> std::vector<Record> Records(const uint8_t* data, size_t size)
{
    std::vector<Record> records(size / sizeof(Record));
    if (!records.empty())
        std::memcpy(records.data(), data, records.size() * sizeof(Record));
    return records;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t rest = size - 1;
    const size_t formats = std::min(rest, size_t(data[0] & 0x3F) * 4);
    const size_t sizes = (rest - formats) / 2;
    const uint8_t* at = data + 1;
    const std::vector<uint32_t> codes = Records<uint32_t>(at, formats);
    const std::vector<v4l2_frmsizeenum> frames = Records<v4l2_frmsizeenum>(at + formats, sizes);
    const std::vector<v4l2_frmivalenum> intervals =
        Records<v4l2_frmivalenum>(at + formats + sizes, rest - formats - sizes);

    uint32_t chosen = 0;
    YDCSelectBestPixelFormat(codes, &chosen);
    for (const YOSSIZE request : {YOSSIZE{2048, 1536}, YOSSIZE{0, 0}, YOSSIZE{4294967040.0f, 1}})
    {
        const YOSSIZE size = YDCChooseResolution(frames, request);
        if (!std::isfinite(size.width) || !std::isfinite(size.height) || size.width < 0 || size.height < 0)
            std::abort();
    }
    for (double request : {30.0, 0.0, 1e9})
        if (!std::isfinite(YDCChooseFrameRate(intervals, request)))
            std::abort();
    return 0;
}
