// Simulated tablets in the system program, for the tests that run the
// staged suite: in the tablet device system's place, the bus host's module
// serves a device manager with the teacher's pad and $COTEACH_TABLETS
// student pads ("Pad 1" ...; 2 when unset, none for 0), and draws their
// pens on commands a test appends to the file "commands" of the folder
// $COTEACH_TABLETS_DIR (one a line), each answered by a line appended to
// "answers" there:
//   stroke I X1 Y1 X2 Y2   pen down, ten moves and up on student pad I
//                          (tablet units, 10000 x 7500), none while the
//                          pad is told collaborate state 2 or 3 -> stroke I
//   button I V             pad button V of pad I (1: the pen) -> button I
//   state I                what the collaboration told pad I
//                          -> state I <collaborate state>
// A pad that is not there answers "failed I". Never staged.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CoteachCommandFiles.h"
#include "CoteachFakeDevices.h"
#include "PadPen.h"
#include "YDKModule.h"

namespace
{

class CoteachTablets final : public YOSModuleImpl
{
public:
    explicit CoteachTablets(YOSRoot* root)
        : YOSModuleImpl(root, {L"Coteach Tablets", L"Simulated tablets for the collaboration's tests.", nullptr,
                               YDK_MODULE_FLAG_SETUP, 0, {}, {}, {IID_YTDDeviceManager}}),
          m_bHost(root != nullptr && (root->GetFlags() & 1) != 0)
    {
    }

    YOSBOOL OnServiceStart() override
    {
        if (m_bHost)
            m_worker.Start(nullptr, [this](const std::string& line) { return _Run(line); });
        return 1;
    }
    YOSBOOL OnServiceStop() override
    {
        m_worker.Stop();
        return 1;
    }
    YOSBOOL Shutdown() override
    {
        OnServiceStop();
        if (m_manager != nullptr)
            for (const auto& device : m_manager->devices)
                device->Disconnect();
        m_manager = nullptr;
        return YOSModuleImpl::Shutdown();
    }

protected:
    YOSBOOL CreateServices() override
    {
        if (!m_bHost)
            return 1;
        const char* count = std::getenv("COTEACH_TABLETS");
        const int students = count != nullptr ? std::atoi(count) : 2;
        m_manager = new coteachtest::FakeDeviceManager();
        for (int i = 0; i <= students; ++i)
        {
            const std::wstring name = i == 0 ? L"Teacher" : L"Pad " + std::to_wstring(i);
            YDKPtr<ybstest::FakeTabletDevice> device;
            device.Attach(new ybstest::FakeTabletDevice(name.c_str(), YTD_PRODUCT_WIRELESS_PAD, 0xC000 + i, 10000, 7500));
            device->mode = i == 0 ? 1 : 0;
            device->padNumber = static_cast<uint8_t>(i);
            device->Connect(&m_handler, nullptr);
            m_manager->devices.push_back(device);
        }
        return RegisterService(IID_YTDDeviceManager, static_cast<YTDDeviceManager*>(m_manager));
    }

private:
    std::string _Run(const std::string& line)
    {
        std::istringstream in(line);
        std::string verb;
        size_t index = 0;
        in >> verb >> index;
        if (index == 0 || index >= m_manager->devices.size())
            return "failed " + std::to_string(index);
        ybstest::FakeTabletDevice* pad = m_manager->devices[index].Get();
        if (verb == "state")
            return "state " + std::to_string(index) + " " + std::to_string(pad->collaborateState);
        uint32_t value = 0;
        if (verb == "button" && in >> value)
        {
            padtest::PostPadButton(pad, value);
            return "button " + std::to_string(index);
        }
        float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        if (verb != "stroke" || !(in >> x1 >> y1 >> x2 >> y2))
            return "failed " + std::to_string(index);
        // As a wireless pad's bridge: a pad that is not interactive sends no
        // pen from collaborate state 2 on (hidden or paused).
        if (pad->interactive == 0 && pad->collaborateState >= 2)
            return "stroke " + std::to_string(index);
        padtest::PostPadPen(pad, YTD_PEN_DOWN, x1, y1);
        for (int step = 1; step <= 10; ++step)
        {
            padtest::PostPadPen(pad, YTD_PEN_MOVE, x1 + (x2 - x1) * step / 10, y1 + (y2 - y1) * step / 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        padtest::PostPadPen(pad, YTD_PEN_UP, x2, y2, 0);
        return "stroke " + std::to_string(index);
    }

    const bool m_bHost;
    coteachtest::FakeDeviceManager* m_manager = nullptr;
    coteachtest::AcceptingHandler m_handler;
    coteachtest::CommandWorker m_worker;
};
} // namespace

YDK_IMPLEMENT_MODULE(CoteachTablets)
