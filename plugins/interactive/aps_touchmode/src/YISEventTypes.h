// The process's numbers of the four event types the interactive manager
// uses, set by the module (or a test) before a manager is made, and the one
// way its events are made.
#pragma once

#include <cstdint>

#include "YDKPtr.h"
#include "YOSEvents.h"

struct YISEventTypes
{
    uint32_t notify = 0;  // YIS_EVENT_TYPE_NOTIFY
    uint32_t request = 0; // YIS_EVENT_TYPE_REQUEST
    uint32_t device = 0;  // the capture device events
    uint32_t window = 0;  // the kit's window events
};

extern YISEventTypes g_oYISEventTypes;

// Registers the four ids with the event factory; false without one.
bool YISRegisterEventTypes();

// A new event whose sender and data are the source (null: no sender).
YDKPtr<YOSEvent> YISMakeEvent(YOSEventSource* source, uint32_t type, uint32_t group, uint32_t code);
// The bus word of an event of the two interactive types as four bytes;
// false for any other event, which is not shared.
YOSBOOL YISSerializeEvent(YOSEvent* event, YOSData** out);
// Makes the event for the source and posts it there; false when either fails.
bool YISPostEvent(YOSEventSource* source, uint32_t type, uint32_t group, uint32_t code);
