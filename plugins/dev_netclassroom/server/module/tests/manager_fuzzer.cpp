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

#include <sys/stat.h>

#include <boost/make_shared.hpp>

#include "MemoryConnection.h"
#include "ProtocolTestSupport.h"
#include "YDKCounted.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YDKRegistryKey.h"
#include "YDKServices.h"
#include "YMPManagementMessages.h"
#include "YMPProtocolHandlers.h"
#include "YMPServiceFactory.h"
#include "YOSCore.h"
#include "YTDNetworkDeviceManager.h"
#include "YVMManager.h"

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

YOSBOOL Text(const std::wstring& text, YOSString** out)
{
    *out = nullptr;
    return !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateString(text.c_str(), out) && *out != nullptr;
}

// A student: the row id and a name; attendance is kept per day.
class FakeStudent final : public YDKCounted<YVMStudent>
{
public:
    FakeStudent(int32_t id, const wchar_t* first) : m_id(id), m_first(first) {}
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YVMStudent>(this, id, out);
    }
    int32_t GetID() override { return m_id; }
    YOSBOOL GetStudentID(int32_t* out) override
    {
        *out = m_id;
        return 1;
    }
    YOSBOOL SetStudentID(int32_t) override { return 1; }
    YOSBOOL IsHidden() override { return 0; }
    YOSBOOL GetFirstName(YOSString** out) override { return Text(m_first, out); }
    YOSBOOL GetMiddleName(YOSString** out) override { return Text(L"", out); }
    YOSBOOL GetLastName(YOSString** out) override { return Text(L"Fuzz", out); }
    YOSBOOL GetGender(int32_t* out) override
    {
        *out = 0;
        return 1;
    }
    YOSBOOL GetBirthdate(YOS_SYSTEM_TIME*) override { return 0; }
    YOSBOOL GetAddress(YOSString** out) override { return Text(L"", out); }
    YOSBOOL GetCity(YOSString** out) override { return Text(L"", out); }
    YOSBOOL GetState(YOSString** out) override { return Text(L"", out); }
    YOSBOOL GetZipcode(YOSString** out) override { return Text(L"", out); }
    YOSBOOL GetCountry(YOSString** out) override { return Text(L"", out); }
    YOSBOOL SetFirstName(const wchar_t*) override { return 1; }
    YOSBOOL SetMiddleName(const wchar_t*) override { return 1; }
    YOSBOOL SetLastName(const wchar_t*) override { return 1; }
    YOSBOOL SetGender(int32_t) override { return 1; }
    YOSBOOL SetBirthdate(const YOS_SYSTEM_TIME&) override { return 1; }
    YOSBOOL SetAddress(const wchar_t*) override { return 1; }
    YOSBOOL SetCity(const wchar_t*) override { return 1; }
    YOSBOOL SetState(const wchar_t*) override { return 1; }
    YOSBOOL SetZipcode(const wchar_t*) override { return 1; }
    YOSBOOL SetCountry(const wchar_t*) override { return 1; }
    YOSBOOL SetAttendance(const YOS_SYSTEM_TIME&, YVMClass*, int32_t value) override
    {
        m_attendance = value;
        return 1;
    }
    YOSBOOL GetAttendance(const YOS_SYSTEM_TIME&, YVMClass*, int32_t* out) override
    {
        *out = m_attendance;
        return 1;
    }
    YOSBOOL GetAttendanceDates(YVMClass*, YOSList**) override { return 0; }
    YOSBOOL GetClasses(YOSList**) override { return 0; }
    YOSBOOL GetSessions(YOSList**) override { return 0; }
    YOSBOOL GetEventSource(YOSEventSource**) override { return 0; }

private:
    const int32_t m_id;
    const std::wstring m_first;
    std::atomic<int32_t> m_attendance{0};
};

// A class of three students with a name and a code.
class FakeClass final : public YDKCounted<YVMClass>
{
public:
    FakeClass(int32_t id, const wchar_t* name, const wchar_t* code, bool hidden)
        : m_id(id), m_name(name), m_code(code), m_bHidden(hidden)
    {
        for (int32_t row = 7; row <= 9; ++row)
            m_students.emplace_back(new FakeStudent(row, std::to_wstring(row).c_str()));
    }
    ~FakeClass() override
    {
        for (YVMStudent* student : m_students)
            student->Release();
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YVMClass>(this, id, out);
    }
    int32_t GetID() override { return m_id; }
    YOSBOOL GetName(YOSString** out) override { return Text(m_name, out); }
    YOSBOOL SetName(const wchar_t*) override { return 1; }
    YOSBOOL GetPassword(YOSString** out) override { return Text(m_code, out); }
    YOSBOOL SetPassword(const wchar_t*) override { return 1; }
    YOSBOOL IsHidden() override { return m_bHidden ? 1 : 0; }
    YOSBOOL AddStudent(YVMStudent*) override { return 0; }
    YOSBOOL RemoveStudent(YVMStudent*) override { return 0; }
    YOSBOOL GetStudents(YOSList** out) override
    {
        *out = nullptr;
        if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(out) || *out == nullptr)
            return 0;
        for (YVMStudent* student : m_students)
            (*out)->AddTail(student);
        return 1;
    }
    YOSBOOL GetAttendanceDates(YOSList**) override { return 0; }
    YOSBOOL CreateSessionNow(const wchar_t*, int32_t, YVMSession**) override { return 0; }
    YOSBOOL CreateSession(const wchar_t*, int32_t, YOS_SYSTEM_TIME, YVMSession**) override { return 0; }
    YOSBOOL GetSession(int32_t, YVMSession**) override { return 0; }
    YOSBOOL GetSessions(YOSList**, int32_t) override { return 0; }
    YOSBOOL DeleteSession(YVMSession*) override { return 0; }
    YOSBOOL SetHandsetID(YVMStudent*, int32_t) override { return 0; }
    YOSBOOL GetHandsetID(YVMStudent*, int32_t*) override { return 0; }
    YOSBOOL CompleteHandsetIDs(int32_t*) override { return 0; }
    YOSBOOL GetScore(float*, float*) override { return 0; }
    YOSBOOL GetStudentScore(YVMStudent*, float*, float*) override { return 0; }
    YOSBOOL GetEventSource(YOSEventSource**) override { return 0; }

private:
    const int32_t m_id;
    const std::wstring m_name;
    const std::wstring m_code;
    const bool m_bHidden;
    std::vector<YVMStudent*> m_students;
};

const char kClassName[] = "Period 1";
const char kClassCode[] = "24681357";

// Everything lives for the process: made once, never torn down.
struct Rig
{
    Rig()
    {
        YMPServiceFactory().SetLogFunction([](const char*) {});
        // The runner's temporary HOME; the shared settings beside it.
        const char* home = std::getenv("HOME");
        Check(home != nullptr, "HOME");
        const std::string installation = std::string(home) + "/installation";
        ::mkdir(installation.c_str(), 0755);
        ::mkdir((installation + "/global").c_str(), 0755);
        ::setenv("YOREL_APPLICATION_DIR", installation.c_str(), 1);
        core = CreateCore(1);
        Check(core->StartServices(), "core");
        Check(YDKBindCoreServices(core->GetRoot(), nullptr), "services");
        // No server listens: connections come only from here.
        YDKRegistryKey settings(2, YOS_REGISTRY_ROOT_SYSTEM, L"YND");
        Check(settings.SetInt(L"StartNetworkServices", 0) && settings.SetInt(L"StartNetworkWebServices", 0),
              "settings");
        manager = new YTDNetworkDeviceManager();
        void* view = nullptr;
        Check(manager->QueryInterface(IID_YNDNetworkDeviceManagerProbe, &view) && view != nullptr, "probe");
        probe = static_cast<YNDNetworkDeviceManagerProbe*>(view);
        Check(!manager->IsServiceRunning(0) && !manager->IsServiceRunning(1), "no server");
        YDKPtr<YOSString> code;
        Check(manager->GetTeacherPassword(&code) && !code.IsNull(), "teacher code");
        teacherCode = YDKToUTF8(code->GetBuffer());
        probe->SetLoginClock([this] { return std::chrono::steady_clock::now() + std::chrono::seconds(offset.load()); });
        classes[0] = new FakeClass(3, L"Period 1", L"24681357", false);
        classes[1] = new FakeClass(4, L"Period 1", L"24681357", true);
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

    YOSCore* core = nullptr;
    YTDNetworkDeviceManager* manager = nullptr;
    YNDNetworkDeviceManagerProbe* probe = nullptr;
    std::string teacherCode;
    std::atomic<int64_t> offset{0};
    FakeClass* classes[2] = {};
    protocoltest::IOThread io;
};

Rig& TheRig()
{
    static Rig* rig = new Rig();
    return *rig;
}

struct Reader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    std::string Bytes(size_t n)
    {
        n = std::min(n, size - std::min(at, size));
        std::string out(reinterpret_cast<const char*>(data + at), n);
        at += n;
        return out;
    }
};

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

std::string Field(Reader& in, const std::string& right)
{
    return (in.Byte() & 1) != 0 ? right : in.Bytes(in.Byte() % 24);
}

void Step(Rig& rig, Reader& in, uint32_t kind, std::vector<Device>& devices)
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
    Reader in{data, size};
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
