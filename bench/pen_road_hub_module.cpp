// The classroom's wireless pen behind a virtual radio hub, in the system
// program, for the pen's end-to-end benchmark: at service start the bus
// host's module plugs a virtual hub into the device source, grants its
// binds and binds one simulated pen (product 0x01020031) that polls the hub
// as a running pen does. Once the pen's capture device is there, the lines
// the benchmark writes into the FIFO "hubpen/strokes" of the installation
// become the pen's packets, each sent as it is read:
//   down X Y     the tip down at the point (hundredths of an inch)
//   pos X Y      a pen-data packet of the next sequence number
//   up           the tip lifted at the last point
// The FIFO is opened only then, so a writer that can open it knows the pen
// is ready; "hubpen/played" beside it tells how far the set-up came ("hub",
// "bound", "arrived", or "failed" after one of them). Never staged.
#include <atomic>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "YBSFifoLines.h"
#include "YBSProgramHub.h"
#include "YBSSimRemote.h"
#include "YDKModule.h"
#include "YDKPlatform.h"
#include "ycs/YCSDevices.h"

namespace
{
constexpr uint32_t kPenProduct = 0x01020031;
constexpr uint32_t kPenId = 0xA1;
// The pen byte of the first pen of the pen's stylus set.
constexpr uint8_t kPenByte = 1;

class PenRoadHub final : public YOSModuleImpl
{
public:
    explicit PenRoadHub(YOSRoot* root)
        : YOSModuleImpl(root, {L"Pen Road Hub", L"A simulated wireless pen behind a virtual hub for the pen's "
                                                L"end-to-end benchmark.",
                               nullptr, YDK_MODULE_FLAG_SETUP, 0,
                               // So that the program loads them: the device source (which brings
                               // the protocols) and the hub device system.
                               {IID_YBSDeviceSource, IID_YHDHubManager},
                               {}, {}}),
          m_bHost(root != nullptr && (root->GetFlags() & 1) != 0)
    {
    }
    ~PenRoadHub() override { OnServiceStop(); }

    YOSBOOL OnServiceStart() override
    {
        if (m_bHost && !m_worker.joinable())
        {
            m_bStop = false;
            m_worker = std::thread([this] { _Start(); });
        }
        return 1;
    }
    YOSBOOL OnServiceStop() override
    {
        m_bStop = true;
        if (m_worker.joinable())
            m_worker.join();
        // The lines stop before the hub they play on goes.
        m_lines.reset();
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
    // Whether the capture device system has the pen, connected.
    static bool _PenArrived()
    {
        YDKPtr<YCSDeviceManager> manager;
        YDKPtr<YOSList> list;
        if (g_oRoot.IsNull() || !g_oRoot->GetInterface(&manager) || manager.IsNull() ||
            !manager->GetDevices(0, 0, &list))
            return false;
        for (const YDKPtr<YCSDevice>& device : ybstest::TakeItems<YCSDevice>(list))
            if (device->GetDeviceID() == kPenId && device->IsConnected())
                return true;
        return false;
    }

    void _Start()
    {
        char installation[4096] = {};
        YDKGetApplicationDirectory(installation, sizeof(installation));
        const std::string folder = std::string(installation) + "hubpen/";
        auto tell = [&](const char* step) { std::ofstream(folder + "played", std::ios::app) << step << "\n"; };
        if (!m_hub.Plug(m_bStop))
            return tell("failed");
        tell("hub");
        ybstest::VirtualDevice device;
        device.product = kPenProduct;
        device.deviceId = kPenId;
        device.polls = true;
        m_hub.Hub().SetDeviceResponder(kPenId,
                                       [this](const ybstest::RemotePacket& host) { return m_pen.Answer(host); });
        if (!m_hub.Bind(device, [] { return true; }, m_bStop))
            return tell("failed");
        tell("bound");
        if (!ybstest::WaitUntil(&PenRoadHub::_PenArrived, m_bStop, std::chrono::seconds(60)))
            return tell("failed");
        tell("arrived");
        m_lines = std::make_unique<ybstest::FifoLines>(folder + "strokes",
                                                       [this](const std::string& line) { _Play(line); });
    }

    void _Play(const std::string& line)
    {
        std::istringstream words(line);
        std::string verb;
        ybstest::SimPoint at{0, 0};
        words >> verb;
        if (verb == "up")
        {
            m_hub.Hub().SendPackets(kPenId, {ybstest::SimPen::PenReport(kPenByte, 0, m_last)});
            return;
        }
        if (!(words >> at.x >> at.y))
            return;
        m_last = at;
        if (verb == "down")
        {
            // A report restarts the pen-data sequence at 1.
            m_sequence = 1;
            m_hub.Hub().SendPackets(kPenId, {ybstest::SimPen::PenReport(kPenByte, 1, at)});
        }
        else if (verb == "pos")
        {
            m_hub.Hub().SendPackets(kPenId, {ybstest::SimPen::PenData(kPenByte, m_sequence, at, {})});
            m_sequence = uint8_t((m_sequence + 1) & 0x1F);
        }
    }

    const bool m_bHost;
    std::atomic<bool> m_bStop{false};
    ybstest::SimPen m_pen{kPenProduct, kPenId};
    ybstest::ProgramHub m_hub;
    // The reading thread's own.
    ybstest::SimPoint m_last{0, 0};
    uint8_t m_sequence = 1;
    // Last: its thread plays on the hub.
    std::unique_ptr<ybstest::FifoLines> m_lines;
    std::thread m_worker;
};
} // namespace

YDK_IMPLEMENT_MODULE(PenRoadHub)
