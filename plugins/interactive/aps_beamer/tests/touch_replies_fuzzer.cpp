// Arbitrary bytes as what a touch projector sends back, in 64-byte reports
// (the last one short): camera and version replies, touch point reports and
// camera tile blocks placed into a 752 x 480 frame at tile origins on it,
// on its edge and past it. Replies name a command of the table and end
// their text; at most ten points come out, each finite; a block is placed
// only when it is one (kind 4, block 0 to 68), and never beyond its tile.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "YIPImage.h"
#include "YIPPointProcessing.h"
#include "YIPReports.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Top left corners of tiles: inside, the last whole one, the edge, beyond.
const uint32_t kTiles[4][2] = {{0, 0}, {704, 448}, {750, 470}, {800, 512}};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint32_t* tile = kTiles[data[0] & 3];
    ++data;
    --size;
    YIPImage frame(YIP_CAMERA_WIDTH, YIP_CAMERA_HEIGHT);
    uint8_t query[YIP_REPORT_SIZE];
    YIPMakeVersionQuery(query);
    for (size_t at = 0; at < size; at += YIP_REPORT_SIZE)
    {
        const size_t length = size - at < YIP_REPORT_SIZE ? size - at : YIP_REPORT_SIZE;
        // A whole report as the reader hands it on: what did not come is 0.
        uint8_t report[YIP_REPORT_SIZE] = {};
        std::memcpy(report, data + at, length);

        YIP_CAMERA_VALUE value;
        if (YIPReadCameraReply(report, length, &value))
        {
            Check(value.command <= YIP_COMMAND_LAST);
            const size_t text = std::strlen(value.text);
            Check(text < sizeof(value.text));
            for (size_t i = 0; i < text; ++i)
                Check(value.text[i] >= 0x20 && value.text[i] < 0x7F);
        }
        YHD_FIRMWARE_VERSION version;
        if (YIPReadVersionReply(report, length, &version))
            Check(YIPIsReplyTo(report, query) && int32_t(version.build) >= 0);

        YOSPOINT points[YIP_MAX_POINTS];
        const size_t count = YIPReadTouchPoints(report, length, points);
        Check(count <= YIP_MAX_POINTS);
        for (size_t i = 0; i < count; ++i)
            Check(std::isfinite(points[i].x) && std::isfinite(points[i].y));

        const YIPImage before = frame;
        const bool placed = YIPPlaceTileBlock(report, length, tile[0], tile[1], &frame);
        Check(placed == (length >= 4 && report[0] == YIP_REPORT_TILE && report[3] <= YIP_TILE_LAST_BLOCK));
        for (uint32_t y = 0; y < frame.Height(); ++y)
            for (uint32_t x = 0; x < frame.Width(); ++x)
                if (frame.At(x, y) != before.At(x, y))
                    Check(placed && x >= tile[0] && x < tile[0] + YIP_TILE_SIZE && y >= tile[1] &&
                          y < tile[1] + YIP_TILE_SIZE);
    }
    return 0;
}
