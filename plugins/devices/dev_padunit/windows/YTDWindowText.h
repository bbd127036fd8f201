// What both tablet windows read: the module's texts, a tablet's name and
// the manager's tablets.
#pragma once

#include <string>
#include <vector>

#include "YDKPtr.h"
#include "YTDTablet.h"

// The module string of the key; empty when the archive lacks it.
const wchar_t* YTDWindowText(const wchar_t* key);
std::wstring YTDDeviceName(YTDDevice* device);
// The manager's tablets in its order, the teacher first, each retained.
std::vector<YDKPtr<YTDDevice>> YTDListDevices(YTDDeviceManager* manager);
