// The classroom manager's connection paths with arbitrary input: devices on
// in-memory connections send any payload before and after they log in
// (every message type the engine knows), authentication messages with
// arbitrary fields and the codes that open, and student choices with
// arbitrary ids, against fakes of the active class and its students. After
// every step the claims are exactly the devices' students and the hidden
// class's maps mirror each other; once every connection closed, no pending
// entry, device or claim is left.
//
// Input: byte 0 picks the class (bit 0: hidden) and the server kind (bit 1),
// then steps of one byte each followed by their operands:
//   0 open a connection (operand: bit 0 a device type the server refuses)
//   1 a raw payload (connection, length, bytes)
//   2 an authentication (connection, flags, the code, class name and device
//     id: the right one or bytes of the input)
//   3 a student choice (connection, a row id of the class or bytes)
//   4 close a connection (connection)
//   5 move the login clock on (seconds)
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <boost/make_shared.hpp>

#include "FakeClassroom.h"
#include "YDKServices.h"
#include "FuzzReader.h"
#include "MemoryConnection.h"
#include "ProtocolTestSupport.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YMPManagementMessages.h"
#include "YMPProtocolHandlers.h"
#include "YMPServiceFactory.h"

namespace
{
void Check(bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf(stderr, "manager fuzz check failed: %s\n", what);
        std::abort();
    }
}

const char kClassName[] = "Period 1";
const char kClassCode[] = "24681357";

// Everything lives for the process: made once, never torn down.
struct Rig
{
    Rig()
    {
        YMPServiceFactory().SetLogFunction([](const char*) {});
        // The runner's temporary HOME. No server listens: connections come
        // only from here.
        const char* home = std::getenv("HOME");
        Check(home != nullptr, "HOME");
        manager = ndfake::StartManager(home, 0, &core);
        probe = ndfake::ProbeOf(manager);
        Check(probe != nullptr, "manager");
        Check(!manager->IsServiceRunning(0) && !manager->IsServiceRunning(1), "no server");
        YDKPtr<YOSString> code;
        Check(manager->GetTeacherPassword(&code) && !code.IsNull(), "teacher code");
        teacherCode = YDKToUTF8(code->GetBuffer());
        probe->SetLoginClock([this] { return std::chrono::steady_clock::now() + std::chrono::seconds(offset.load()); });
        classes[0] = new ndfake::FakeClass(3, L"Period 1", L"24681357", false, 7, 3);
        classes[1] = new ndfake::FakeClass(4, L"Period 1", L"24681357", true, 7, 3);
    }
    // Waits until what was posted to the I/O thread so far, and what that
    // posted in turn, has run.
    void Drain()
    {
        for (int round = 0; round < 4; ++round)
        {
            std::promise<void> done;
            boost::asio::post(io.IO(), [&done] { done.set_value(); });
            done.get_future().wait();
        }
    }

    // Taken down at exit, so that the leak check sees only what inputs left.
    void TakeDown()
    {
        probe->SetActiveClassForTest(nullptr);
        manager->Release();
        for (ndfake::FakeClass* each : classes)
            each->Release();
    }

    YOSCore* core = nullptr;
    YTDNetworkDeviceManager* manager = nullptr;
    YNDNetworkDeviceManagerProbe* probe = nullptr;
    std::string teacherCode;
    std::atomic<int64_t> offset{0};
    ndfake::FakeClass* classes[2] = {};
    protocoltest::IOThread io;
};

Rig& TheRig()
{
    static Rig* rig = [] {
        Rig* made = new Rig();
        std::atexit([] {
            TheRig().TakeDown();
            YOSCore* core = TheRig().core;
            delete &TheRig();
            YDKReleaseCoreServices();
            core->StopServices();
            core->Release();
        });
        return made;
    }();
    return *rig;
}

// One device: the client end and its protocol.
struct Device
{
    boost::shared_ptr<MemoryConnection> end;
    YMPProtocolPtr client;
};

constexpr size_t kMaxDevices = 4;
constexpr size_t kMaxSteps = 24;

Device Open(Rig& rig, uint32_t kind, bool refused)
{
    auto pair = MemoryConnection::Pair(rig.io.IO());
    Device device;
    device.end = pair.second;
    device.client = boost::make_shared<YMPProtocol>(pair.second);
    device.client->AddProtocolHandler(YMPCreateProtocolHandler(YMP_PROTOCOL_MANAGEMENT, 0));
    device.client->SetDeviceType(refused ? static_cast<mobileprotocol::DEVICE_TYPE>(8) : mobileprotocol::DEVICE_IPAD);
    rig.probe->AcceptConnection(kind, pair.first);
    Check(device.client->Start(), "client start");
    // The handshake ends either way well within the engine's time-out.
    for (int i = 0; i < 2000 && device.client->GetState() == 1 && device.end->IsOpen(); ++i)
    {
        rig.Drain();
        if (device.client->GetState() == 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    rig.Drain();
    return device;
}

std::string Field(FuzzReader& in, const std::string& right)
{
    return (in.Byte() & 1) != 0 ? right : in.Bytes(in.Byte() % 24);
}

void Step(Rig& rig, FuzzReader& in, uint32_t kind, std::vector<Device>& devices)
{
    const uint8_t step = in.Byte() % 6;
    if (step == 0)
    {
        const bool refused = (in.Byte() & 1) != 0;
        if (devices.size() < kMaxDevices)
            devices.push_back(Open(rig, kind, refused));
        return;
    }
    if (step == 5)
    {
        rig.offset += in.Byte();
        rig.probe->CheckLoginDeadlines();
        return;
    }
    if (devices.empty())
        return;
    Device& device = devices[in.Byte() % devices.size()];
    if (step == 1)
    {
        const size_t length = static_cast<size_t>(in.Byte()) | (static_cast<size_t>(in.Byte() & 0x03) << 8);
        const std::string bytes = in.Bytes(length);
        device.end->Send(boost::asio::const_buffer(bytes.data(), bytes.size()));
    }
    else if (step == 2)
    {
        const uint8_t flags = in.Byte();
        const bool teacher = (flags & 1) != 0;
        const std::string code = Field(in, teacher ? rig.teacherCode : std::string(kClassCode));
        const std::string className = Field(in, kClassName);
        const std::string deviceId = Field(in, "device-" + std::to_string(flags >> 5));
        device.client->Send(YMP_PROTOCOL_MANAGEMENT,
                            boost::make_shared<YMPAuthenticationMsg>(deviceId, "Fuzz tablet", "OS 1", "App 1", teacher,
                                                                     className, code));
    }
    else if (step == 3)
    {
        const uint8_t pick = in.Byte();
        const std::string id = (pick & 1) != 0 ? std::to_string(7 + (pick >> 1) % 4) : in.Bytes(in.Byte() % 12);
        device.client->Send(YMP_PROTOCOL_MANAGEMENT,
                            boost::make_shared<YMPStudentMessage>(kClassName, sizeof(kClassName) - 1, "Fuzz", id));
    }
    else
        device.end->Disconnect();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Rig& rig = TheRig();
    FuzzReader in{data, size};
    const uint8_t pick = in.Byte();
    const uint32_t kind = (pick >> 1) & 1;
    // The limits and the hidden maps of earlier inputs are forgotten.
    rig.offset += 120;
    rig.probe->SetActiveClassForTest(rig.classes[pick & 1]);
    std::vector<Device> devices;
    for (size_t steps = 0; in.More() && steps < kMaxSteps; ++steps)
    {
        Step(rig, in, kind, devices);
        rig.Drain();
        Check(rig.probe->AreTablesConsistent(), "claims and devices agree");
    }
    for (Device& device : devices)
        device.end->Disconnect();
    rig.Drain();
    for (uint32_t each = 0; each < 2; ++each)
    {
        Check(rig.probe->GetPendingCount(each) == 0, "no pending connection is left");
        Check(rig.probe->GetDeviceCount(each, false) == 0 && rig.probe->GetDeviceCount(each, true) == 0,
              "no device is left");
    }
    Check(rig.probe->GetClaimCount() == 0, "no claim is left");
    Check(rig.probe->AreTablesConsistent(), "the tables agree");
    return 0;
}
