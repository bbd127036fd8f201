// The interactive manager in every program but the system program: reads
// come from a cache of the host's values, kept by the message object
// "YISManager"; switching the mode and calibrating travel to the host as
// requests; the host's notifications are posted again on the client's own
// source. Commands and style changes are the host's alone.
//
// Locks: the client's mutex guards the cache and is never held while the
// message object is called; the object calls back under its own lock.
#pragma once

#include <atomic>
#include <mutex>

#include "YDKPtr.h"
#include "YISBusWord.h"
#include "YOSMessage.h"
#include "yis/YISManager.h"

class YISManagerClient final : public YISManager, public YOSMessageObjectCallback
{
public:
    YISManagerClient();

    int32_t Retain() override;
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL GetDevice(YCSDevice** out) override;
    int32_t GetDisplay() override;
    YOSBOOL Calibrate() override;
    YOSBOOL Enable(YOSBOOL on) override;
    YOSBOOL IsEnabled() override;
    YOSBOOL ModifyStyle(uint32_t, uint32_t) override { return 0; }
    uint32_t GetStyle() override;
    YOSBOOL SetMode(uint8_t mode) override;
    uint8_t GetMode() override;
    YOSBOOL AddCommand(const wchar_t*, const wchar_t*, YISCommandCallback*) override { return 0; }
    YOSBOOL RemoveCommand(const wchar_t*) override { return 0; }
    YOSBOOL GetCommands(YOSList** out) override { return Nothing(out); }
    YOSBOOL GetCommandName(const wchar_t*, YOSString** out) override { return Nothing(out); }
    YOSBOOL GetPenCommand(uint32_t, uint32_t, YOSString** out) override { return Nothing(out); }
    YOSBOOL GetStylusCommand(uint32_t, uint32_t, YOSString** out) override { return Nothing(out); }
    YOSBOOL GetEraserCommand(float, uint32_t, YOSString** out) override { return Nothing(out); }
    YOSBOOL GetFunctionCommand(uint32_t, uint32_t, YOSString** out) override { return Nothing(out); }
    YOSBOOL SetPenCommand(uint32_t, const wchar_t*, uint32_t) override { return 0; }
    YOSBOOL SetStylusCommand(uint32_t, const wchar_t*, uint32_t) override { return 0; }
    YOSBOOL SetEraserCommand(float, const wchar_t*, uint32_t) override { return 0; }
    YOSBOOL SetFunctionCommand(uint32_t, const wchar_t*, uint32_t) override { return 0; }
    YOSBOOL GetEventSource(YOSEventSource** out) override;

    // The message object's callback.
    void ApplyData(int32_t kind, const uint8_t* bytes, uint32_t length) override;
    YOSBOOL GetData(int32_t kind, YOSData** out) override;
    void OnDisconnected() override;
    void OnResynced() override {}
    YOSBOOL SerializeEvent(YOSEvent* event, YOSData** out) override;
    YOSBOOL DeserializeEvent(const uint8_t* bytes, uint32_t length, YOSEvent** out) override;

    // Joins the host's message object (waiting for its values when it runs).
    bool Start();
    void Stop();

    float GetScale();
    bool IsCalibrating();

private:
    ~YISManagerClient();

    template <class T> static YOSBOOL Nothing(T** out)
    {
        if (out != nullptr)
            *out = nullptr;
        return 0;
    }

    void _Notify(uint32_t group, uint32_t code);
    YDKPtr<YOSEventSource> _SharedSource();
    YDKPtr<YCSDevice> _FindDevice(const YISDeviceTriple& triple);

    std::atomic<int32_t> m_nRefCount{1};
    YDKPtr<YOSEventSource> m_notify;

    std::mutex m_lock;
    YISSharedValues m_cache;
    YDKPtr<YCSDevice> m_device;
    bool m_bCalibrating = false;
    YDKPtr<YOSMessageObject> m_object;
    YDKPtr<YOSEventSource> m_objectSource;
};
