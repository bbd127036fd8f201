// The message object "YCMMessageManager": carries a check-for-updates
// request from any process to the bus host, whose manager runs the check.
// The host holds the owner side, every other process a client side.
#pragma once

#include <mutex>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YOSMessage.h"

class YCMComponentManager;
class YCMUpdateWindow;

class YCMMessageManager final : public YDKCounted<YOSInterface>, public YOSMessageObjectCallback
{
public:
    // `manager` answers the host's requests; not counted (the module
    // releases the message manager first).
    YCMMessageManager(bool host, YCMComponentManager* manager, uint32_t eventType);
    ~YCMMessageManager() override;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    // Posts the request on the object's event source; the client side turns
    // it into the one-word record for the host.
    void RequestUpdateCheck();
    // The host's update page, which shows itself and checks for a request;
    // null takes it away (waiting for a request being handed to it).
    void SetUpdateWindow(YCMUpdateWindow* page);

    // The object carries no data items.
    void ApplyData(int32_t, const uint8_t*, uint32_t) override {}
    YOSBOOL GetData(int32_t, YOSData** out) override;
    void OnDisconnected() override {}
    void OnResynced() override {}
    YOSBOOL SerializeEvent(YOSEvent* event, YOSData** out) override;
    // Runs the request in the host; never makes an event.
    YOSBOOL DeserializeEvent(const uint8_t* bytes, uint32_t length, YOSEvent** out) override;

    // The names the component manager's documents use.
    YOSBOOL EventToRequest(YOSEvent* event, YOSData** out) { return SerializeEvent(event, out); }
    YOSBOOL OnRequest(const uint8_t* bytes, uint32_t length, YOSEvent** out)
    {
        return DeserializeEvent(bytes, length, out);
    }

private:
    bool m_bHost;
    YCMComponentManager* m_pManager;
    uint32_t m_nEventType;
    YDKPtr<YOSMessageObject> m_object;
    YDKPtr<YOSEventSource> m_source;
    std::mutex m_pageLock;
    YCMUpdateWindow* m_pPage = nullptr;
};
