// Keeps one capture device's pen to the interactive manager while a
// calibration runs: hooked to the device's event source, it copies every
// capture-device event onto an event source of its own (the host's queue
// listens there) and swallows the pen and function-button events, so the
// device's other listeners never act on them.
//
// The owner calls Detach before its last Release: a release never detaches
// (the source holds a reference while it posts, and a detach on the posting
// thread would run under the source's hook lock).
#pragma once

#include <mutex>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YOSEvents.h"

class YISExclusiveEventHook final : public YDKCounted<YOSEventHook>
{
public:
    // Hooks itself to the source (which keeps a reference until Detach).
    explicit YISExclusiveEventHook(YOSEventSource* deviceSource);
    YISExclusiveEventHook(const YISExclusiveEventHook&) = delete;
    YISExclusiveEventHook& operator=(const YISExclusiveEventHook&) = delete;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL HookEvent(YOSEvent* event) override;

    // The source the copies are posted on, retained.
    YOSBOOL GetEventSource(YOSEventSource** out);
    bool IsAttached();
    // Unhooks from the device's source; waits for a hook call in progress.
    // Once; later calls do nothing.
    void Detach();

private:
    ~YISExclusiveEventHook();

    YDKPtr<YOSEventSource> m_attached;
    YDKPtr<YOSEventSource> m_own;
    std::mutex m_detachLock;
    bool m_bAttached = false;
};
