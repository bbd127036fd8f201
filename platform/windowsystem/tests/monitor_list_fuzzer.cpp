// The reader of YOREL_MONITORS over any bytes, against a screen whose size
// the first two bytes give: no crash, and every rectangle it answers lies
// within the screen with a positive size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../YWSMonitorList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int width = 256 + data[0] * 16, height = 256 + data[1] * 16;
    std::vector<YWS_MONITOR_BOX> boxes;
    if (!YWSParseMonitorList(std::string(reinterpret_cast<const char*>(data) + 2, size - 2), width, height, &boxes))
        return boxes.empty() ? 0 : (std::abort(), 0);
    for (const YWS_MONITOR_BOX& box : boxes)
        if (box.x < 0 || box.y < 0 || box.width <= 0 || box.height <= 0 || box.x + box.width > width ||
            box.y + box.height > height)
            std::abort();
    return 0;
}
