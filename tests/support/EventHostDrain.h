// Waits until every event posted so far has reached the listeners of the
// default event host: a marker posted last, on a source of its own, comes
// through after them (the host hands its queue out in order).
#pragma once

#include <atomic>
#include <chrono>

#include "YDKPtr.h"
#include "YOSEvents.h"
#include "YorelTestSupport.h"

namespace yoreltest
{
// False when the marker has not come within the wait.
inline bool DrainDefaultEventHost(YOSEventFactory* events)
{
    struct Marker final : public YOSEventListenerCallback
    {
        void OnEvent(YOSEvent*) override { seen = true; }
        std::atomic<bool> seen{false};
    } marker;
    YDKPtr<YOSEventSource> source;
    YDKPtr<YOSEventListener> listener;
    YDKPtr<YOSEventHost> host;
    if (events == nullptr || !events->CreateEventSource(nullptr, nullptr, &source) ||
        !events->CreateEventListener(&marker, 0, &listener) || !events->GetCurrentEventHost(&host) ||
        !host->AddSource(source, listener))
        return false;
    YOS_EVENT_RECORD record = {};
    record.size = YOS_EVENT_RECORD_SHORT_SIZE;
    record.id = 0x7F;
    record.sender = source.Get();
    record.senderAccessor = YOSEventValueAccessor;
    YDKPtr<YOSEvent> event;
    const bool posted = events->CreateEvent(&record, &event) && source->Post(event);
    const bool seen = posted && WaitFor([&] { return marker.seen.load(); });
    host->RemoveSource(source, listener);
    return seen;
}
} // namespace yoreltest
