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
#include "YBSProgramHub.h"
#include "YBSSimRemote.h"
#include "YDKModule.h"
#include "YDKPlatform.h"
#include "YDKUtils.h"
#include "YHDHub.h"
#include "YTDTablet.h"

namespace
{
constexpr uint32_t kTabletProduct = 0x01050001;
constexpr uint32_t kFirstTablet = 0xC000;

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
        m_hub.Unplug();
        return 1;
    }
    YOSBOOL Shutdown() override
    {
        OnServiceStop();
        m_hub.Release();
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
        for (const YDKPtr<YTDDevice>& device : ybstest::TakeItems<YTDDevice>(list))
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
        if (!m_hub.Plug(m_worker.Stopping()))
            return false;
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
            m_hub.Hub().SetDeviceResponder(
                id, [answering](const ybstest::RemotePacket& host) { return answering->Answer(host); });
            // One at a time: the tablet device system numbers them in the
            // order they come.
            if (!m_hub.Bind(device, [&] { return _Device(size_t(i)) != nullptr; }, m_worker.Stopping()))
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
            m_hub.Hub().SendPackets(
                id, {ybstest::SimTablet::PadChange(value, true), ybstest::SimTablet::PadChange(value, false)});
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
        m_hub.Hub().SendPackets(id, tablet.Stroke(4, points));
        return "stroke " + which;
    }

    const bool m_bHost;
    ybstest::ProgramHub m_hub;
    std::vector<std::unique_ptr<ybstest::SimTablet>> m_tablets;
    std::vector<YDKPtr<YTDDevice>> m_found;
    coteachtest::CommandWorker m_worker;
};
} // namespace

YDK_IMPLEMENT_MODULE(CoteachHubTablets)
