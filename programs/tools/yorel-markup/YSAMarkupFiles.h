// What the markup program reads and names without windows: the dated name
// of a new markup and the command words of a later start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "YDKApplication.h"
#include "YOSSystem.h"

// "%02d_%02d_%04d_%02d_%02d_%02d.ink" of month, day, year, hour, minute and
// second; copy 2 and up put "_<copy>" before the extension.
std::wstring YSAMarkupFileName(const YOS_SYSTEM_TIME& time, uint32_t copy = 1);
// False for the all-zero time of a markup that took no snapshot.
bool YSAIsTimeSet(const YOS_SYSTEM_TIME& time);

// A later start's record: close when a command word is exactly "<CLOSE>"
// (letter case counts), then every file path in order.
struct YSA_MARKUP_REQUEST
{
    bool close = false;
    std::vector<std::wstring> paths;
};
YSA_MARKUP_REQUEST YSAReadMarkupRequest(const YDK_APPLICATION_ARGS* arguments);
