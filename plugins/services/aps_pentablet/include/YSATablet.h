// The pen tablet service's interfaces: the tablet manager (its device
// objects and its event source) and the tablet event its hot keys post.
#pragma once

#include <cstdint>

#include "YOSEvents.h"
#include "YOSIds.h"

class YOSList;

// Tablet events (type YSA_EVENT_TYPE_TABLET): group 2, code 0, a hot key
// pressed and released; the record's data value is the button index (0 to
// 15) as a pointer-sized number.
constexpr uint32_t YSA_TABLET_GROUP_HOT_KEY = 2;
constexpr uint32_t YSA_TABLET_EVENT_HOT_KEY = 0;
constexpr uint32_t YSA_TABLET_BUTTON_COUNT = 16;

// A tablet device object; this plug-in makes none.
class YSATabletDevice : public YOSInterface
{
};

class YSATabletManager : public YOSInterface
{
public:
    // A new list holding every device object; any thread.
    virtual YOSBOOL GetDevices(YOSList** out) = 0;
    // The source of the tablet events; any thread.
    virtual YOSBOOL GetEventSource(YOSEventSource** out) = 0;
};
