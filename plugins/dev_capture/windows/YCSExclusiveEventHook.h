// Keeps one capture device's pen to a window of the capture device system
// while it runs: hooked to the device's event source, it hands every event
// of the device to the window's listener at once, on the posting thread, and
// swallows the pen data (down, up, move, button), so that no page, editor
// tool or mouse mapping acts on it. State changes go on to everybody.
//
// The owner calls Detach before its last Release: a release never detaches
// (a holder's release may run on the posting thread inside a hook call,
// under the source's hook lock). Detach waits for a hook call in progress on
// another thread, so the window's listener hears nothing once it returns;
// the listener must therefore never wait for the thread that detaches.
#pragma once

#include <mutex>

#include "YCSCaptureGlobals.h"
#include "YDKPtr.h"
#include "YOSEvents.h"

class YCSExclusiveEventHook final : public YOSEventHook
{
public:
    // Retains both and hooks itself to the source when it answers
    // YOSEventProcessor (the source then holds a reference until Detach);
    // without that face it stays unhooked.
    YCSExclusiveEventHook(YOSEventSource* source, YOSEventListener* listener);
    YCSExclusiveEventHook(const YCSExclusiveEventHook&) = delete;
    YCSExclusiveEventHook& operator=(const YCSExclusiveEventHook&) = delete;

    int32_t Retain() override;
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL HookEvent(YOSEvent* event) override;

    bool IsAttached();
    // Unhooks from the source; once, later calls do nothing.
    void Detach();

private:
    ~YCSExclusiveEventHook();
    void _Detach();

    YDKPtr<YOSEventSource> m_oSource;
    YDKPtr<YOSEventListener> m_oListener;
    int32_t m_nRefCount = 1;
    std::mutex m_detachLock;
    bool m_bAttached = false;
};
