// The virtual hub on a socketpair, added to a device source as a hub
// connection, and the radio hub the hub device system makes of it; its
// listener grants every bind request, as the devices page would. The caller
// gives the wait: a process whose events come on the GTK thread spins it.
#pragma once

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "HubModelTestSupport.h"
#include "YBSHubProtocol.h"
#include "YBSSimRemote.h"
#include "YBSSocketConnection.h"
#include "YBSVirtualHub.h"

namespace hubtest
{
constexpr uint32_t kRadioHubProduct = 0x01010007;

// The hubs the manager lists.
inline std::vector<YDKPtr<YHDHub>> Hubs(YHDHubManager* manager)
{
    std::vector<YDKPtr<YHDHub>> hubs;
    YDKPtr<YOSList> list;
    if (!manager->GetHubs(&list) || list.IsNull())
        return hubs;
    YOSInterface* element = nullptr;
    while (list->PopHead(&element))
    {
        YDKPtr<YHDHub> hub;
        hub.Attach(static_cast<YHDHub*>(element));
        hubs.push_back(hub);
    }
    return hubs;
}

// A recorder that grants every bind request it hears, as the devices
// page's user would; it hears the sources it is given to listen to.
inline std::unique_ptr<HubRecorder> GrantingBinds()
{
    auto recorder = std::make_unique<HubRecorder>();
    recorder->OnEach([](YOSEvent* event) {
        const YOS_EVENT_ID id = event->GetCode();
        if (YOSEventTypeNumber(id) == g_nYHDEventType && YOSEventGroup(id) == YHD_GROUP_DEVICE &&
            YOSEventCode(id) == YHD_EVENT_BIND_REQUEST)
        {
            YHD_HUB_TWO_VALUES_RECORD record;
            std::memcpy(&record, event->GetData(), sizeof(record));
            static_cast<YHDHub*>(YOSEventData(&record.header))->BindDevice(record.productId, record.deviceId);
        }
    });
    return recorder;
}

class PluggedHub
{
public:
    using Wait = std::function<bool(const std::function<bool()>&)>;

    explicit PluggedHub(Wait wait) : m_wait(std::move(wait)) {}
    ~PluggedHub() { Release(); }
    PluggedHub(const PluggedHub&) = delete;
    PluggedHub& operator=(const PluggedHub&) = delete;

    // Whether the radio hub came up connected.
    bool Plug(YBSDeviceSource* source, YHDHubManager* manager)
    {
        Unplug();
        ybstest::SocketPair pair;
        m_virtualHub = std::make_unique<ybstest::VirtualHub>(pair.TakeFar(), ybstest::VirtualHubConfig());
        YDKPtr<ybstest::SocketIO> stream;
        stream.Attach(new ybstest::SocketIO(pair.TakeHost()));
        m_connection.Attach(new ybstest::StreamConnection(stream));
        if (!source->AddConnection(m_connection))
            return false;
        const bool found = m_wait([&] {
            for (const YDKPtr<YHDHub>& hub : Hubs(manager))
                if (hub->GetProductID() == kRadioHubProduct && hub->IsConnected())
                    m_radio = hub;
            return !m_radio.IsNull();
        });
        if (!found)
            return false;
        m_hubEvents = GrantingBinds();
        YDKPtr<YOSEventSource> events;
        m_radio->GetEventSource(&events);
        m_hubEvents->Listen(events);
        return true;
    }

    // A simulated device behind the hub asks to bind until it has an
    // address; its address, 0 when it got none. Bound, it polls the hub as
    // a running device does, so that a quiet spell (a loaded machine
    // between two commands) does not drop it.
    uint16_t Bind(uint32_t product, uint32_t deviceId, ybstest::SimRemote* sim)
    {
        ybstest::VirtualDevice device;
        device.product = product;
        device.deviceId = deviceId;
        device.polls = true;
        m_virtualHub->AddDevice(device);
        m_virtualHub->SetDeviceResponder(deviceId, [sim](const ybstest::RemotePacket& host) { return sim->Answer(host); });
        m_wait([&] {
            if (m_virtualHub->RequestBindUntilBound(deviceId))
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return m_virtualHub->Device(deviceId).address != 0;
        });
        return m_virtualHub->Device(deviceId).address;
    }

    ybstest::VirtualHub& Virtual() { return *m_virtualHub; }
    YHDHub* Radio() { return m_radio.Get(); }

    // The hub and the devices behind it leave together; the device source
    // may still hold the connection.
    void Unplug()
    {
        m_hubEvents.reset();
        m_radio.Release();
        m_virtualHub.reset();
    }
    // Unplugged, and the connection let go (once the device source's
    // services stopped).
    void Release()
    {
        Unplug();
        m_connection.Release();
    }

private:
    Wait m_wait;
    std::unique_ptr<ybstest::VirtualHub> m_virtualHub;
    YDKPtr<ybstest::StreamConnection> m_connection;
    YDKPtr<YHDHub> m_radio;
    std::unique_ptr<HubRecorder> m_hubEvents;
};
} // namespace hubtest
