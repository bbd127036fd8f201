// Simulated wireless tablets behind a virtual radio hub, in the system
// program, for the tests that run the staged suite: at service start the
// bus host's module plugs a virtual hub into the device source, grants the
// binds, and binds the teacher's tablet and $COTEACH_TABLETS student
// tablets (2 when unset) one after the other, so that the tablet device
// system numbers them 0 (the teacher's), 1, 2 ... Their pens are driven by
// commands a test appends to the file "commands" of the folder
// $COTEACH_TABLETS_DIR (one a line), each answered by a line appended to
// "answers" there:
//   ready                  -> ready N once N student tablets have devices
//   name I                 -> name I <the tablet device's name>
//   stroke I X1 Y1 X2 Y2   a stroke of ten steps on student tablet I
//                          (tablet units, 10000 x 7500); none while the
//                          host has told the tablet to stop -> stroke I
//   button I B             pad button B of tablet I (1 to 18; 2 is the
//                          pen's) pressed and let go -> button I
//   enabled I              what the host last told tablet I
//                          -> enabled I <0 or 1>
// A tablet that is not there answers "failed I". Never staged.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CoteachCommandFiles.h"
#include "YBSHubProtocol.h"
#include "YBSSimRemote.h"
#include "YBSSocketConnection.h"
#include "YBSVirtualHub.h"
#include "YDKModule.h"
#include "YDKPlatform.h"
#include "YDKUtils.h"
#include "YHDHub.h"
#include "YTDTablet.h"

namespace
{
constexpr uint32_t kRadioHubProduct = 0x01010007;
constexpr uint32_t kTabletProduct = 0x01050001;
constexpr uint32_t kFirstTablet = 0xC000;


template <class T>
std::vector<YDKPtr<T>> Items(YOSList* list)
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

bool WaitFor(const std::function<bool()>& done, const std::atomic<bool>& stop, std::chrono::seconds limit)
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

// Grants every bind request of the radio hub, as the devices page's user
// would.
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

class CoteachHubTablets final : public YOSModuleImpl
{
public:
    explicit CoteachHubTablets(YOSRoot* root)
        : YOSModuleImpl(root, {L"Coteach Hub Tablets", L"Simulated tablets behind a virtual hub for the "
                                                       L"collaboration's tests.",
                               nullptr, YDK_MODULE_FLAG_SETUP, 0, {}, {}, {}}),
          m_bHost(root != nullptr && (root->GetFlags() & 1) != 0)
    {
    }

    YOSBOOL OnServiceStart() override
    {
        if (m_bHost)
            m_worker.Start([this] { return _Plug(); }, [this](const std::string& line) { return _Run(line); });
        return 1;
    }
    YOSBOOL OnServiceStop() override
    {
        m_worker.Stop();
        m_grants.reset();
        m_radio.Release();
        m_hub.reset();
        return 1;
    }
    YOSBOOL Shutdown() override
    {
        OnServiceStop();
        m_connection.Release();
        return YOSModuleImpl::Shutdown();
    }

private:
    // The tablet devices the tablet device system made of ours.
    std::vector<YDKPtr<YTDDevice>> _Devices()
    {
        std::vector<YDKPtr<YTDDevice>> ours;
        YDKPtr<YTDDeviceManager> manager;
        YDKPtr<YOSList> list;
        if (g_oRoot.IsNull() || !g_oRoot->GetInterface(&manager) || manager.IsNull() || !manager->GetDevices(&list))
            return ours;
        for (const YDKPtr<YTDDevice>& device : Items<YTDDevice>(list))
            if (device->GetDeviceID() >= kFirstTablet && device->GetDeviceID() <= kFirstTablet + m_tablets.size())
                ours.push_back(device);
        return ours;
    }
    YTDDevice* _Device(size_t index)
    {
        m_found = _Devices();
        for (const YDKPtr<YTDDevice>& device : m_found)
            if (device->GetDeviceID() == kFirstTablet + index)
                return device.Get();
        return nullptr;
    }

    // The hub plugged in and the tablets bound in order; false when the
    // hub or a tablet did not come.
    bool _Plug()
    {
        YDKPtr<YBSDeviceSource> source;
        YDKPtr<YHDHubManager> hubs;
        if (g_oRoot.IsNull() || !WaitFor([&] { return g_oRoot->GetInterface(&source) && !source.IsNull() &&
                                                       g_oRoot->GetInterface(&hubs) && !hubs.IsNull(); },
                                         m_worker.Stopping(), std::chrono::seconds(60)))
            return false;
        ybstest::SocketPair pair;
        m_hub = std::make_unique<ybstest::VirtualHub>(pair.TakeFar(), ybstest::VirtualHubConfig());
        YDKPtr<ybstest::SocketIO> stream;
        stream.Attach(new ybstest::SocketIO(pair.TakeHost()));
        m_connection.Attach(new ybstest::StreamConnection(stream));
        if (!source->AddConnection(m_connection))
            return false;
        if (!WaitFor(
                [&] {
                    YDKPtr<YOSList> list;
                    if (hubs->GetHubs(&list))
                        for (const YDKPtr<YHDHub>& hub : Items<YHDHub>(list))
                            if (hub->GetProductID() == kRadioHubProduct && hub->IsConnected())
                                m_radio = hub;
                    return !m_radio.IsNull();
                },
                m_worker.Stopping(), std::chrono::seconds(60)))
            return false;
        m_grants = std::make_unique<BindGrants>(m_radio);
        const char* count = std::getenv("COTEACH_TABLETS");
        const int students = count != nullptr ? std::atoi(count) : 2;
        for (int i = 0; i <= students && !m_worker.Stopping(); ++i)
        {
            const uint32_t id = kFirstTablet + uint32_t(i);
            auto tablet = std::make_unique<ybstest::SimTablet>(kTabletProduct, id);
            tablet->SetSize(10000, 7500);
            ybstest::SimTablet* answering = tablet.get();
            m_tablets.push_back(std::move(tablet));
            ybstest::VirtualDevice device;
            device.product = kTabletProduct;
            device.deviceId = id;
            device.polls = true;
            m_hub->AddDevice(device);
            m_hub->SetDeviceResponder(id, [answering](const ybstest::RemotePacket& host) { return answering->Answer(host); });
            // One at a time: the tablet device system numbers them in the
            // order they come.
            if (!WaitFor(
                    [&] {
                        if (m_hub->Device(id).address == 0 && m_hub->RequestBindUntilBound(id))
                            std::this_thread::sleep_for(std::chrono::milliseconds(100));
                        return m_hub->Device(id).address != 0 && _Device(size_t(i)) != nullptr;
                    },
                    m_worker.Stopping(), std::chrono::seconds(60)))
                return false;
        }
        return true;
    }

    // Whether the host last told the tablet to send its pen (selector bit 1
    // of the tablet control command).
    static bool Enabled(ybstest::SimTablet& tablet)
    {
        bool enabled = true;
        for (const ybstest::Packet& packet : tablet.Received())
            if (packet.size() >= 5 && packet[0] == 6 && packet[1] == 0xC3 && (packet[3] & 1) != 0)
                enabled = (packet[4] & 1) != 0;
        return enabled;
    }
    std::string _Run(const std::string& line)
    {
        std::istringstream in(line);
        std::string verb;
        size_t index = 0;
        in >> verb;
        if (verb == "ready")
            return "ready " + std::to_string(_Devices().size() > 0 ? _Devices().size() - 1 : 0);
        in >> index;
        const std::string which = std::to_string(index);
        YTDDevice* device = index < m_tablets.size() ? _Device(index) : nullptr;
        if (index == 0 || device == nullptr)
            return "failed " + which;
        ybstest::SimTablet& tablet = *m_tablets[index];
        const uint32_t id = kFirstTablet + uint32_t(index);
        if (verb == "name")
        {
            YDKPtr<YOSString> name;
            return "name " + which + " " +
                   (device->GetName(&name) && !name.IsNull() ? YDKToUTF8(name->GetBuffer()) : std::string());
        }
        if (verb == "enabled")
            return "enabled " + which + " " + (Enabled(tablet) ? "1" : "0");
        uint32_t value = 0;
        if (verb == "button" && in >> value)
        {
            m_hub->SendPackets(id, {ybstest::SimTablet::PadChange(value, true), ybstest::SimTablet::PadChange(value, false)});
            return "button " + which;
        }
        int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        if (verb != "stroke" || !(in >> x1 >> y1 >> x2 >> y2))
            return "failed " + which;
        // As a tablet told to stop: no pen at all.
        if (!Enabled(tablet))
            return "stroke " + which;
        std::vector<ybstest::SimPoint> points;
        for (int step = 0; step <= 10; ++step)
            points.push_back({x1 + (x2 - x1) * step / 10, y1 + (y2 - y1) * step / 10});
        m_hub->SendPackets(id, tablet.Stroke(4, points));
        return "stroke " + which;
    }

    const bool m_bHost;
    std::unique_ptr<ybstest::VirtualHub> m_hub;
    YDKPtr<ybstest::StreamConnection> m_connection;
    YDKPtr<YHDHub> m_radio;
    std::unique_ptr<BindGrants> m_grants;
    std::vector<std::unique_ptr<ybstest::SimTablet>> m_tablets;
    std::vector<YDKPtr<YTDDevice>> m_found;
    coteachtest::CommandWorker m_worker;
};
} // namespace

YDK_IMPLEMENT_MODULE(CoteachHubTablets)
