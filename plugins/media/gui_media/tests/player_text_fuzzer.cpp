// Any bytes as the slave-mode player's output: the identify run's checks
// and reader, then every line through the play-run rules. Sizes stay in
// range, positions in 0..100, a known length never changes.
#include <cmath>
#include <cstdlib>
#include <string>

#include "player/YMSPlayerText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    bool fallback = false;
    YMSCheckIdentifyErrors(text, &fallback);
    const YMS_IDENTIFY_RESULT found = YMSParseIdentifyOutput(text);
    if (found.width < 0 || found.width > kYMSLargestVideoSide || found.height < 0 ||
        found.height > kYMSLargestVideoSide || (found.width == 0) != (found.height == 0))
        std::abort();
    YMS_PLAYER_STATUS status;
    status.kind = size % 2 == 0 ? YMS_PLAYER_KIND_AUDIO : YMS_PLAYER_KIND_VIDEO;
    for (const std::string& line : YMSSplitPlayerLines(text))
    {
        const float before = status.length;
        const YMS_PLAYER_LINE_ACTION action = YMSParsePlayLine(line, &status);
        YMSIsBusyDeviceLine(line);
        if (status.position > 100 || !std::isfinite(status.length) || status.length < 0 ||
            (before != 0 && status.length != before) || (!action.keep && action.state < 0))
            std::abort();
        if (YMSDurationSeconds(status.length) < 1 || YMSPositionSeconds(status.position, status.length) < 0)
            std::abort();
    }
    return 0;
}
