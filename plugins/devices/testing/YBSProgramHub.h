// A virtual radio hub plugged into a running system program's device source
// by a test plug-in, with every bind request of the hub granted as the
// devices page's user would: how simulated wireless devices get into the
// staged suite. All of it runs on the plug-in's own thread, never on the
// program's main loop.
#pragma once

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "YBSHubProtocol.h"
#include "YBSSocketConnection.h"
#include "YBSVirtualHub.h"
#include "YDKGlobals.h"
#include "YHDHub.h"

namespace ybstest
{
// The items of a list the caller owns, taken out of it.
template <class T> std::vector<YDKPtr<T>> TakeItems(YOSList* list)
{
    std::vector<YDKPtr<T>> items;
    YOSInterface* element = nullptr;
    while (list != nullptr && list->PopHead(&element))
    {
        YDKPtr<T> item;
        item.Attach(static_cast<T*>(element));
        items.push_back(item);
    }
    return items;
}

// Polls `done` every 50 ms until it holds, `stop` is set or `limit` passes.
inline bool WaitUntil(const std::function<bool()>& done, const std::atomic<bool>& stop, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!stop && std::chrono::steady_clock::now() < end)
    {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

// Grants every bind request of the hub.
class BindGrants final : public YOSEventListenerCallback
{
public:
    explicit BindGrants(YHDHub* hub) : m_hub(hub)
    {
        m_type = g_oEventFactory->RegisterEventType(&YHD_EVENT_TYPE);
        g_oEventFactory->CreateEventListener(this, 0, &m_listener);
        g_oEventFactory->GetCurrentEventHost(&m_host);
        if (m_hub->GetEventSource(&m_source) && !m_source.IsNull() && !m_host.IsNull())
            m_host->AddSource(m_source, m_listener);
    }
    ~BindGrants() override
    {
        if (!m_host.IsNull() && !m_source.IsNull())
            m_host->RemoveSource(m_source, m_listener);
    }
    void OnEvent(YOSEvent* event) override
    {
        const YOS_EVENT_ID id = event->GetCode();
        if (YOSEventTypeNumber(id) != m_type || YOSEventGroup(id) != YHD_GROUP_DEVICE ||
            YOSEventCode(id) != YHD_EVENT_BIND_REQUEST)
            return;
        YHD_HUB_TWO_VALUES_RECORD record;
        std::memcpy(&record, event->GetData(), sizeof(record));
        m_hub->BindDevice(record.productId, record.deviceId);
    }

private:
    YDKPtr<YHDHub> m_hub;
    uint32_t m_type = 0;
    YDKPtr<YOSEventListener> m_listener;
    YDKPtr<YOSEventHost> m_host;
    YDKPtr<YOSEventSource> m_source;
};

// The virtual hub on a socketpair whose host end the device source reads
// as a connection, the radio hub the hub device system made of it, and the
// grants of its binds.
class ProgramHub
{
public:
    static constexpr uint32_t kRadioHubProduct = 0x01010007;

    ~ProgramHub() { Unplug(); }

    // False when the device source or the radio hub did not come within a
    // minute, or `stop` was set.
    bool Plug(const std::atomic<bool>& stop)
    {
        YDKPtr<YBSDeviceSource> source;
        YDKPtr<YHDHubManager> hubs;
        if (g_oRoot.IsNull() || !WaitUntil([&] { return g_oRoot->GetInterface(&source) && !source.IsNull() &&
                                                        g_oRoot->GetInterface(&hubs) && !hubs.IsNull(); },
                                          stop, std::chrono::seconds(60)))
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"No device source or hub manager for the virtual hub");
            return false;
        }
        SocketPair pair;
        m_hub = std::make_unique<VirtualHub>(pair.TakeFar(), VirtualHubConfig());
        YDKPtr<SocketIO> stream;
        stream.Attach(new SocketIO(pair.TakeHost()));
        m_connection.Attach(new StreamConnection(stream));
        if (!source->AddConnection(m_connection))
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"The device source refused the virtual hub's connection");
            return false;
        }
        if (!WaitUntil(
                [&] {
                    YDKPtr<YOSList> list;
                    if (hubs->GetHubs(&list))
                        for (const YDKPtr<YHDHub>& hub : TakeItems<YHDHub>(list))
                            if (hub->GetProductID() == kRadioHubProduct && hub->IsConnected())
                                m_radio = hub;
                    return !m_radio.IsNull();
                },
                stop, std::chrono::seconds(60)))
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"The virtual hub never came up as a connected radio hub");
            return false;
        }
        m_grants = std::make_unique<BindGrants>(m_radio);
        return true;
    }

    // The device added behind the hub asks to bind until it has an address
    // and `arrived` holds (the device system made a device of it).
    bool Bind(const VirtualDevice& device, const std::function<bool()>& arrived, const std::atomic<bool>& stop)
    {
        m_hub->AddDevice(device);
        return WaitUntil(
            [&] {
                if (m_hub->Device(device.deviceId).address == 0 && m_hub->RequestBindUntilBound(device.deviceId))
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                return m_hub->Device(device.deviceId).address != 0 && arrived();
            },
            stop, std::chrono::seconds(60));
    }

    VirtualHub& Hub() { return *m_hub; }

    // The grants and the hub end; the connection stays with the device
    // source until the module's shutdown lets it go.
    void Unplug()
    {
        m_grants.reset();
        m_radio.Release();
        m_hub.reset();
    }
    void Release()
    {
        Unplug();
        m_connection.Release();
    }

private:
    std::unique_ptr<VirtualHub> m_hub;
    YDKPtr<StreamConnection> m_connection;
    YDKPtr<YHDHub> m_radio;
    std::unique_ptr<BindGrants> m_grants;
};
} // namespace ybstest
