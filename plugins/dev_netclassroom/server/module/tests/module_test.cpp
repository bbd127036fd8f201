// The classroom server plug-in in a host process: the module's lists and
// event types, the settings, the sealed teacher pass code, and connections
// over loopback through the handshake.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>

#include "FakeVoteView.h"
#include "LayoutTestSupport.h"
#include "MenuTestSupport.h"
#include "ModuleTestSupport.h"
#include "ProcessPeer.h"
#include "TransportTestSupport.h"
#include "YBSDevices.h"
#include "YDKFacilities.h"
#include "YHDHub.h"
#include "YMPClient.h"
#include "YMPWebClient.h"
#include "YNDManagerProbe.h"
#include "YTDTablet.h"
#include "YVDDevices.h"
#include "YVMManager.h"
#include "ygs/YGSGraphics.h"

namespace
{
using namespace ndtest;

// A second host process of this program (see ClassroomLoader) runs with
// one staged plug-in left out, named here.
const char kLeaveOut[] = "YND_TEST_LEAVE_OUT";

yoreltest::WindowSystemServices Host()
{
    yoreltest::WindowSystemServices services = ClassroomHost();
    const char* left = std::getenv(kLeaveOut);
    if (left == nullptr)
        return services;
    const std::string name = left;
    // Modules load for the services asked for: the manager only.
    services.services = {IID_YNDNetworkDeviceManager};
    const auto prepare = services.prepare;
    services.prepare = [prepare, name](yoreltest::TestInstallation& installation) {
        prepare(installation);
        // The system folder holds links of its own by now.
        const std::string link = installation.Dir() + "/system/" + name;
        ASSERT_EQ(::unlink(link.c_str()), 0) << name;
        // The classroom plug-in is not left out but staged as programs get
        // it, in the probed one's place.
        const char* stage = std::getenv("YOREL_STAGE");
        if (name == "dev_netclassroom.so")
        {
            const std::string staged = std::string(stage != nullptr ? stage : "") + "/system/" + name;
            ASSERT_EQ(::symlink(staged.c_str(), link.c_str()), 0);
        }
    };
    return services;
}

::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new yoreltest::WindowSystemEnvironment(true, "en_US.UTF-8", Host()));

YNDNetworkDeviceManagerProbe* Probe()
{
    YDKPtr<YNDNetworkDeviceManager> manager = Manager();
    void* probe = nullptr;
    if (manager.IsNull() || !manager->QueryInterface(IID_YNDNetworkDeviceManagerProbe, &probe))
        return nullptr;
    return static_cast<YNDNetworkDeviceManagerProbe*>(probe);
}

std::vector<YOSIID> Ids(YOSList* list)
{
    std::vector<YOSIID> ids;
    YDKPtr<YOSEnumeration> each;
    if (list == nullptr || !list->CreateEnumeration(&each) || each.IsNull())
        return ids;
    while (each->HasMore())
    {
        YOSInterface* item = nullptr;
        each->GetNext(&item);
        YOSData* data = static_cast<YOSData*>(item);
        YOSIID id = {};
        if (data != nullptr && data->GetSize() == sizeof(YOSIID))
            std::memcpy(&id, data->GetData(), sizeof(id));
        ids.push_back(id);
    }
    return ids;
}

bool SameIds(const std::vector<YOSIID>& a, const std::vector<YOSIID>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!YOSIsEqualId(a[i], b[i]))
            return false;
    return true;
}

bool Contains(const std::vector<YOSIID>& ids, const YOSIID& id)
{
    for (const YOSIID& each : ids)
        if (YOSIsEqualId(each, id))
            return true;
    return false;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The code as the registry or a log would hold it: UTF-8 and wide.
std::vector<std::string> Forms(const std::string& code)
{
    std::string wide;
    for (char c : code)
    {
        wide += c;
        wide.append(sizeof(wchar_t) - 1, '\0');
    }
    std::string utf16;
    for (char c : code)
    {
        utf16 += c;
        utf16 += '\0';
    }
    return {code, wide, utf16};
}

// Every regular file under the folder that holds one of the forms.
void FilesHolding(const std::string& folder, const std::vector<std::string>& forms, std::vector<std::string>& found)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    while (struct dirent* entry = ::readdir(dir))
    {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + "/" + name;
        struct stat info = {};
        if (::lstat(path.c_str(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode))
            FilesHolding(path, forms, found);
        else if (S_ISREG(info.st_mode))
        {
            const std::string bytes = ReadAll(path);
            for (const std::string& form : forms)
                if (bytes.find(form) != std::string::npos)
                    found.push_back(path);
        }
    }
    ::closedir(dir);
}

uint32_t Pending(uint32_t kind)
{
    YNDNetworkDeviceManagerProbe* probe = Probe();
    return probe != nullptr ? probe->GetPendingCount(kind) : 999;
}

// Restarts the module's services as the host's stop and start would.
void RestartServices()
{
    YOSModule* module = Module();
    ASSERT_NE(module, nullptr);
    ASSERT_TRUE(module->OnServiceStop());
    ASSERT_TRUE(Manager().IsNull());
    ASSERT_TRUE(module->OnServiceStart());
    ASSERT_FALSE(Manager().IsNull());
}

// ---- module

TEST(ClassroomModule, ListsTheServicesItNeedsInOrderAndProvidesTheManager)
{
    YOSModule* module = Module();
    ASSERT_NE(module, nullptr);
    YDKPtr<YOSList> required;
    ASSERT_TRUE(module->GetRequiredInterfaces(&required, 1));
    std::vector<YOSIID> ids = Ids(required);
    const std::vector<YOSIID> own = {IID_YBSConnectionManager, IID_YHDHubFactory,  IID_YTDDeviceFactory,
                                     IID_YVDDeviceFactory,     IID_YNSNetworkServices, IID_YVDDeviceManager,
                                     IID_YVMManager};
    ASSERT_GE(ids.size(), own.size());
    // The kit's required facilities (graphics, window system) come first.
    EXPECT_TRUE(SameIds(std::vector<YOSIID>(ids.end() - own.size(), ids.end()), own));
    YDKPtr<YOSList> provided;
    ASSERT_TRUE(module->GetProvidedInterfaces(&provided, 1));
    EXPECT_TRUE(SameIds(Ids(provided), {IID_YNDNetworkDeviceManager}));
    YDKPtr<YOSList> optional;
    ASSERT_TRUE(module->GetOptionalInterfaces(&optional, 1));
    EXPECT_TRUE(Contains(Ids(optional), IID_YHSHelpManager));
    EXPECT_FALSE(Contains(ids, IID_YHSHelpManager));
}

TEST(ClassroomModule, ProtocolLinesReachTheCoreLogAndTheStartIsLogged)
{
    // Written by LogToDebugLog for the servers' starts.
    std::vector<std::string> lines;
    for (const yoreltest::RawRecord& record : yoreltest::ReadLogRing(50000).unread)
        if (record.function == "LogToDebugLog")
            lines.push_back(record.text);
    EXPECT_FALSE(lines.empty());
    EXPECT_GE(LogCount("Successfully started yorel mobile network service on port"), 2u);
}

TEST(ClassroomModule, AfterAStopTheRootNoLongerAnswersTheManager)
{
    YOSModule* module = Module();
    ASSERT_NE(module, nullptr);
    ASSERT_TRUE(module->OnServiceStop());
    EXPECT_TRUE(Manager().IsNull());
    // Without a manager the stop is still true.
    EXPECT_TRUE(module->OnServiceStop());
    ASSERT_TRUE(module->OnServiceStart());
    ASSERT_FALSE(Manager().IsNull());
    EXPECT_TRUE(Manager()->IsServiceRunning(0));
    EXPECT_TRUE(Manager()->IsServiceRunning(1));
}

// ---- settings

TEST(ClassroomSettings, PortsStartsAndKindsFollowTheirRules)
{
    YDKPtr<YNDNetworkDeviceManager> manager = Manager();
    ASSERT_FALSE(manager.IsNull());
    YDKRegistryKey settings(2, YOS_REGISTRY_ROOT_SYSTEM, L"YND");
    int32_t stored = -1;
    // Port 0 took a free port; the setting stays 0.
    EXPECT_NE(Port(0), 0);
    EXPECT_NE(Port(1), 0);
    ASSERT_TRUE(settings.GetInt(L"NetworkServicesPort", &stored));
    EXPECT_EQ(stored, 0);
    // Missing automatic starts were written as 1.
    ASSERT_TRUE(settings.GetInt(L"StartNetworkWebServices", &stored));
    EXPECT_EQ(stored, 1);

    const uint16_t running = Port(0);
    manager->SetPort(0, 0);
    EXPECT_EQ(Port(0), running);
    EXPECT_TRUE(manager->StartService(0));
    EXPECT_EQ(Port(0), running) << "a second start makes no second server";

    const size_t stopped = LogCount("Successfully stopped yorel mobile network service");
    ASSERT_TRUE(manager->StopService(1));
    EXPECT_FALSE(manager->IsServiceRunning(1));
    EXPECT_FALSE(manager->StopService(1));
    EXPECT_EQ(LogCount("Successfully stopped yorel mobile network service"), stopped + 2);
    ASSERT_TRUE(manager->StartService(1));

    uint32_t port = 0;
    EXPECT_FALSE(manager->StartService(2));
    EXPECT_FALSE(manager->StopService(2));
    EXPECT_FALSE(manager->IsServiceRunning(2));
    EXPECT_FALSE(manager->GetPort(2, &port));
    EXPECT_FALSE(manager->SetServiceAutoStart(2, 1));

    // A port out of range and starts switched off, read at the next start
    // (the default port is never listened on here).
    ASSERT_TRUE(settings.SetInt(L"NetworkServicesPort", 70000));
    ASSERT_TRUE(settings.SetInt(L"StartNetworkServices", 0));
    ASSERT_TRUE(settings.SetInt(L"StartNetworkWebServices", 0));
    RestartServices();
    ASSERT_TRUE(settings.GetInt(L"NetworkServicesPort", &stored));
    EXPECT_EQ(stored, 59710);
    EXPECT_EQ(Port(0), 59710);
    EXPECT_FALSE(Manager()->IsServiceRunning(0));
    EXPECT_FALSE(Manager()->IsServiceRunning(1));
    ASSERT_TRUE(settings.GetInt(L"StartNetworkWebServices", &stored));
    EXPECT_EQ(stored, 0) << "an automatic start of 0 is not rewritten";
    // Back to free ports on loopback.
    Manager()->SetPort(0, 0);
    ASSERT_TRUE(Manager()->SetServiceAutoStart(0, 1));
    ASSERT_TRUE(Manager()->SetServiceAutoStart(1, 1));
    RestartServices();
    EXPECT_TRUE(Manager()->IsServiceRunning(0));
    EXPECT_TRUE(Manager()->IsServiceRunning(1));
    EXPECT_NE(Port(0), 59710);
}

TEST(ClassroomSettings, ABindAddressThatDoesNotParseLeavesTheServiceOff)
{
    YDKRegistryKey settings(2, YOS_REGISTRY_ROOT_SYSTEM, L"YND");
    ASSERT_TRUE(settings.SetString(L"BindAddress", L"not-an-address"));
    RestartServices();
    EXPECT_FALSE(Manager()->IsServiceRunning(0));
    EXPECT_FALSE(Manager()->IsServiceRunning(1));
    EXPECT_GE(LogCount("the bind address \"not-an-address\" is no address"), 2u);
    ASSERT_TRUE(settings.SetString(L"BindAddress", L"127.0.0.1"));
    RestartServices();
    EXPECT_TRUE(Manager()->IsServiceRunning(0));
}

// ---- pass code

TEST(ClassroomPassCode, IsEightDigitsSealedInTheUsersRegistryAndNotTheSharedOne)
{
    const std::string code = TeacherCode();
    ASSERT_EQ(code.size(), 8u);
    for (char c : code)
        EXPECT_TRUE(c >= '0' && c <= '9');
    EXPECT_NE(code, YDKToUTF8(kSharedCode));
    YDKRegistryKey shared(2, YOS_REGISTRY_ROOT_SYSTEM, L"YVM", false);
    YDKPtr<YOSString> planted;
    EXPECT_FALSE(!shared.IsNull() && shared.GetString(L"Teacher Password", &planted));
    EXPECT_EQ(LogCount("A teacher pass code in the shared registry was removed"), 1u);

    const std::string user = CoreHome() + "/.yorel";
    for (const std::string file : {"user.reg", "netclassroom.key"})
    {
        struct stat info = {};
        ASSERT_EQ(::stat((user + "/" + file).c_str(), &info), 0) << file;
        EXPECT_EQ(info.st_mode & 0777, 0600u) << file;
    }
    // The code survives a restart.
    RestartServices();
    EXPECT_EQ(TeacherCode(), code);
}

TEST(ClassroomPassCode, SetTeacherPasswordTakesSixToTwentyCharacters)
{
    YDKPtr<YNDNetworkDeviceManager> manager = Manager();
    const std::string before = TeacherCode();
    const struct
    {
        std::wstring code;
        bool taken;
    } cases[] = {{L"", false},
                 {L"12345", false},
                 {L"123456", true},
                 {std::wstring(20, L'7'), true},
                 {std::wstring(21, L'7'), false}};
    std::string expected = before;
    for (const auto& each : cases)
    {
        EXPECT_EQ(manager->SetTeacherPassword(each.code.c_str()) != 0, each.taken) << each.code.size();
        if (each.taken)
            expected = YDKToUTF8(each.code.c_str());
        EXPECT_EQ(TeacherCode(), expected);
    }
    EXPECT_FALSE(manager->SetTeacherPassword(nullptr));
    // Twenty characters stay over a restart.
    RestartServices();
    EXPECT_EQ(TeacherCode(), std::string(20, '7'));
    ASSERT_TRUE(Manager()->SetTeacherPassword(YDKFromUTF8(before.c_str()).c_str()));
}

TEST(ClassroomPassCode, ADamagedSealedValueGivesANewCode)
{
    const std::string before = TeacherCode();
    YDKRegistryKey user(1, YOS_REGISTRY_ROOT_SYSTEM, L"YVM");
    YDKPtr<YOSString> sealed;
    ASSERT_TRUE(user.GetString(L"Teacher Password", &sealed));
    std::wstring damaged = sealed->GetBuffer();
    EXPECT_EQ(YDKToUTF8(damaged.c_str()).find(before), std::string::npos);
    damaged[damaged.size() - 1] = damaged[damaged.size() - 1] == L'0' ? L'1' : L'0';
    ASSERT_TRUE(user.SetString(L"Teacher Password", damaged.c_str()));
    RestartServices();
    const std::string after = TeacherCode();
    EXPECT_EQ(after.size(), 8u);
    EXPECT_NE(after, before);
    EXPECT_GE(LogCount("The stored teacher pass code does not open"), 1u);
}

// ---- threads

TEST(ClassroomThreads, StartAndStopFromAWorkerRunOnTheMainThread)
{
    YDKPtr<YNDNetworkDeviceManager> manager = Manager();
    bool stopped = false;
    bool started = false;
    ASSERT_TRUE(yoreltest::RunOnWorker([&] {
        stopped = manager->StopService(0) != 0;
        started = manager->StartService(0) != 0;
    }));
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(started);
    EXPECT_TRUE(manager->IsServiceRunning(0));
}

size_t ThreadsNow()
{
    size_t count = 0;
    if (DIR* dir = ::opendir("/proc/self/task"))
    {
        while (const dirent* entry = ::readdir(dir))
            count += entry->d_name[0] != '.' ? 1 : 0;
        ::closedir(dir);
    }
    return count;
}

// The screen share's monitor is read on the GTK thread (here the test's,
// held until it pumps) by a posted job, with no thread waiting for it; a
// stop drops an ask still waiting, and nothing is left to run.
TEST(ClassroomThreads, TheScreenSharesMonitorIsAskedOnTheMainThreadAndAStopLeavesNothingRunning)
{
    YOSRECT screen{};
    ASSERT_TRUE(g_oWindowSystem->GetMonitorRect(YWS_MONITOR_FULL, YWS_AREA_WINDOW_MONITOR, &screen));
    const size_t threads = ThreadsNow();
    float rect[4] = {};
    {
        auto monitor = Probe()->ScreenShareMonitor();
        ASSERT_TRUE(static_cast<bool>(monitor));
        EXPECT_FALSE(monitor(&rect[0], &rect[1], &rect[2], &rect[3])) << "nothing is read off the GTK thread";
        EXPECT_EQ(ThreadsNow(), threads) << "no helper waits for the GTK thread";
        ASSERT_TRUE(Eventually([&] { return monitor(&rect[0], &rect[1], &rect[2], &rect[3]); }));
        EXPECT_EQ(rect[0], screen.left);
        EXPECT_EQ(rect[1], screen.top);
        EXPECT_EQ(rect[2], screen.right);
        EXPECT_EQ(rect[3], screen.bottom);
    }
    // An ask posted, then the services stop before the GTK thread runs it.
    auto pending = Probe()->ScreenShareMonitor();
    EXPECT_EQ(ThreadsNow(), threads);
    RestartServices();
    // The dropped ask never answers, and asks no more of the new manager.
    yoreltest::PumpUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_FALSE(pending(&rect[0], &rect[1], &rect[2], &rect[3]));
    pending = nullptr;
    // A thread the stop joined can still be listed for a moment as it ends.
    EXPECT_TRUE(yoreltest::WaitFor([&] { return ThreadsNow() == threads; }, std::chrono::seconds(20)))
        << ThreadsNow() << " threads, " << threads << " before";
    EXPECT_TRUE(Manager()->IsServiceRunning(0));
}

TEST(ClassroomThreads, TheVoteModelsClassChangesReachTheManagerOnTheMainThread)
{
    YNDNetworkDeviceManagerProbe* probe = Probe();
    ASSERT_NE(probe, nullptr);
    YDKPtr<YVMManager> model;
    ASSERT_TRUE(g_oRoot->GetInterface(IID_YVMManager, reinterpret_cast<void**>(model.Receive())));
    YDKPtr<YVMClass> first;
    YDKPtr<YVMClass> second;
    ASSERT_TRUE(model->CreateClass(L"Period 1", 0, &first));
    ASSERT_TRUE(model->CreateClass(L"Period 2", 0, &second));
    const uint32_t before = probe->GetClassChanges();
    EXPECT_EQ(probe->GetActiveClassId(), -1) << "no class until the model says one";
    // Set from a worker: the change still arrives on this (the GTK) thread.
    ASSERT_TRUE(yoreltest::RunOnWorker([&] { model->SetActiveClass(first); }));
    EXPECT_TRUE(Eventually([&] { return probe->GetClassChanges() == before + 1; }));
    EXPECT_EQ(probe->GetActiveClassId(), first->GetID());
    EXPECT_EQ(probe->GetClassChangeThread(), static_cast<unsigned long>(::pthread_self()));
    // The same class again changes nothing; another one does.
    model->SetActiveClass(first);
    yoreltest::PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(probe->GetClassChanges(), before + 1);
    model->SetActiveClass(second);
    EXPECT_TRUE(Eventually([&] { return probe->GetActiveClassId() == second->GetID(); }));
    EXPECT_EQ(probe->GetClassChanges(), before + 2);
    // The services go on.
    EXPECT_TRUE(Manager()->IsServiceRunning(0));
    EXPECT_TRUE(Manager()->IsServiceRunning(1));
    // A server started while a class is active lets its students in at once.
    RestartServices();
    ASSERT_NE(Probe(), nullptr);
    EXPECT_EQ(Probe()->GetActiveClassId(), second->GetID());
    model->SetActiveClass(nullptr);
    EXPECT_TRUE(Eventually([&] { return Probe()->GetActiveClassId() == -1; }));
}

// Whether the peer printed a line starting with the prefix since `from`,
// looked at without blocking, so that this (the GTK) thread keeps pumping.
bool Printed(yoreltest::ProcessPeer& peer, const std::string& prefix, size_t from)
{
    for (const std::string& line : peer.Lines(from))
        if (line.compare(0, prefix.size(), prefix) == 0)
            return true;
    return false;
}

TEST(ClassroomThreads, AClassChangePostedFromAnotherProgramReachesTheManagerOnTheMainThread)
{
    YNDNetworkDeviceManagerProbe* probe = Probe();
    ASSERT_NE(probe, nullptr);
    YDKPtr<YVMManager> model;
    ASSERT_TRUE(g_oRoot->GetInterface(IID_YVMManager, reinterpret_cast<void**>(model.Receive())));
    YDKPtr<YVMClass> made;
    ASSERT_TRUE(model->CreateClass(L"Period 7 from the other program", 0, &made));
    const int32_t id = made->GetID();
    // A program of the desktop with the vote model, a client of this host's
    // bus. It runs in the core's HOME: each case has a HOME of its own, and
    // the gradebook and the bus are the core's.
    const std::string home = "HOME=" + CoreHome();
    yoreltest::ProcessPeer other("/usr/bin/env", {home, VOTE_PEER});
    ASSERT_TRUE(Eventually([&] { return Printed(other, "ready", 0); }, std::chrono::seconds(120)));
    const uint32_t before = probe->GetClassChanges();
    size_t mark = other.LineCount();
    other.Command("activate " + std::to_string(id));
    ASSERT_TRUE(Eventually([&] { return Printed(other, "done", mark); }, std::chrono::seconds(120)));
    {
        YDKPtr<YVMClass> active;
        EXPECT_TRUE(Eventually(
            [&] {
                active.Release();
                return model->GetActiveClass(&active) && !active.IsNull() && active->GetID() == id;
            },
            std::chrono::seconds(60)));
    }
    EXPECT_TRUE(Eventually([&] { return probe->GetActiveClassId() == id; }, std::chrono::seconds(60)));
    EXPECT_EQ(probe->GetClassChanges(), before + 1);
    EXPECT_EQ(probe->GetClassChangeThread(), static_cast<unsigned long>(::pthread_self()));
    // The same class again changes nothing; none ends the class.
    mark = other.LineCount();
    other.Command("activate " + std::to_string(id));
    ASSERT_TRUE(Eventually([&] { return Printed(other, "done", mark); }, std::chrono::seconds(120)));
    mark = other.LineCount();
    other.Command("activate none");
    ASSERT_TRUE(Eventually([&] { return Printed(other, "done", mark); }, std::chrono::seconds(120)));
    EXPECT_TRUE(Eventually([&] { return probe->GetActiveClassId() == -1; }, std::chrono::seconds(60)));
    EXPECT_EQ(probe->GetClassChanges(), before + 2);
    other.Command("quit");
    EXPECT_TRUE(Eventually([&] { return other.WaitExit(std::chrono::milliseconds(50)) == 0; }, std::chrono::seconds(60)));
    EXPECT_TRUE(Manager()->IsServiceRunning(0));
}

// ---- connections

class ClassroomConnections : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (int fd : m_sockets)
            ::close(fd);
        m_sockets.clear();
        EXPECT_TRUE(Eventually([] { return Pending(0) == 0 && Pending(1) == 0; }));
    }
    int Open(const char* source = nullptr)
    {
        const int fd = Connect(Port(0), source);
        if (fd >= 0)
            m_sockets.push_back(fd);
        return fd;
    }
    std::vector<int> m_sockets;
};

TEST_F(ClassroomConnections, AHandshakeLeavesAPendingConnectionUntilItCloses)
{
    const size_t accepted = LogCount("Accepted connection from 127.0.0.1");
    const int fd = Open();
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(SendAll(fd, ClientHandshake(mobileprotocol::DEVICE_IPAD)));
    EXPECT_TRUE(Eventually([] { return Pending(0) == 1; }));
    EXPECT_EQ(LogCount("Accepted connection from 127.0.0.1"), accepted + 1);
    // Still there after the handshake's time-out would have passed.
    yoreltest::PumpFor(std::chrono::milliseconds(YMPProtocol::HANDSHAKE_TIMEOUT_MS + 500));
    EXPECT_EQ(Pending(0), 1u);
    ::close(fd);
    m_sockets.clear();
    EXPECT_TRUE(Eventually([] { return Pending(0) == 0; }));
    EXPECT_TRUE(Eventually([] { return LogCount("OnConnectionDropped: ") >= 1; }));
}

TEST_F(ClassroomConnections, AnUnknownDeviceAndAnEarlyCloseLeaveNoEntry)
{
    const size_t invalid = LogCount("Invalid connection error");
    const int unknown = Open();
    ASSERT_GE(unknown, 0);
    ASSERT_TRUE(SendAll(unknown, ClientHandshake(8)));
    EXPECT_TRUE(ClosedByServer(unknown));
    EXPECT_TRUE(Eventually([&] { return LogCount("Invalid connection error") == invalid + 1; }));
    EXPECT_TRUE(Eventually([] { return Pending(0) == 0; }));

    // Closed before a handshake, and garbage for a handshake.
    const int early = Open();
    ASSERT_GE(early, 0);
    EXPECT_TRUE(Eventually([] { return Pending(0) == 1; }));
    ::shutdown(early, SHUT_RDWR);
    EXPECT_TRUE(Eventually([] { return Pending(0) == 0; }));
    const int garbage = Open();
    ASSERT_TRUE(SendAll(garbage, {0, 0, 0, 4, 0xFF, 0xFE, 0xFD, 0xFC}));
    EXPECT_TRUE(ClosedByServer(garbage));
    EXPECT_TRUE(Eventually([] { return Pending(0) == 0; }));
}

TEST_F(ClassroomConnections, AWebSocketClosedBeforeItsHandshakeLeavesNoEntry)
{
    auto client = boost::make_shared<YMPWebClient>();
    std::mutex lock;
    YMPConnectionPtr connection;
    std::atomic<bool> done{false};
    ASSERT_TRUE(client->Connect("127.0.0.1", std::to_string(Port(1)),
                                [&](YMPConnectionPtr made, const boost::system::error_code&) {
                                    std::lock_guard<std::mutex> guard(lock);
                                    connection = made;
                                    done = true;
                                }));
    ASSERT_TRUE(Eventually([&] { return done.load(); }));
    {
        std::lock_guard<std::mutex> guard(lock);
        ASSERT_TRUE(connection);
    }
    EXPECT_TRUE(Eventually([] { return Pending(1) == 1; }));
    connection->Disconnect();
    EXPECT_TRUE(Eventually([] { return Pending(1) == 0; }));
}

TEST_F(ClassroomConnections, Beyond64FromOneAddressOr256InAllAreClosedAtAccept)
{
    const std::vector<uint8_t> handshake = ClientHandshake(mobileprotocol::DEVICE_ANDROID_PAD);
    const size_t exceeded = LogCount("Max Connections Exceeded");
    // Past the first 20, an address may open 20 connections a second.
    auto paced = [](int n) {
        if (n >= 19)
            std::this_thread::sleep_for(std::chrono::milliseconds(55));
    };
    for (int n = 0; n < 64; ++n)
    {
        paced(n);
        const int fd = Open("127.0.0.2");
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(SendAll(fd, handshake));
    }
    ASSERT_TRUE(Eventually([] { return Pending(0) == 64; }));
    const int sixtyFifth = Open("127.0.0.2");
    ASSERT_GE(sixtyFifth, 0);
    EXPECT_TRUE(ClosedByServer(sixtyFifth));
    EXPECT_EQ(Pending(0), 64u);
    for (const char* source : {"127.0.0.3", "127.0.0.4", "127.0.0.5"})
        for (int n = 0; n < 64; ++n)
        {
            paced(n);
            const int fd = Open(source);
            ASSERT_GE(fd, 0);
            ASSERT_TRUE(SendAll(fd, handshake));
        }
    ASSERT_TRUE(Eventually([] { return Pending(0) == 256; }));
    const int last = Open("127.0.0.6");
    ASSERT_GE(last, 0);
    EXPECT_TRUE(ClosedByServer(last));
    EXPECT_EQ(Pending(0), 256u);
    // 127.0.0.2's refusal came past its ten connection lines a minute.
    EXPECT_EQ(LogCount("Max Connections Exceeded"), exceeded + 1);
    // The others go on: the first is still open.
    pollfd first = {m_sockets[0], POLLIN, 0};
    char byte = 0;
    EXPECT_TRUE(::poll(&first, 1, 0) == 0 || ::recv(m_sockets[0], &byte, 1, MSG_PEEK) > 0);
}

// ---- removal

TEST(ClassroomRemoval, AStopWithOnlyPendingConnectionsReturnsOnceTheJobHasRun)
{
    YDKPtr<YNDNetworkDeviceManager> manager = Manager();
    const int fd = Connect(Port(0));
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(SendAll(fd, ClientHandshake(mobileprotocol::DEVICE_IPAD)));
    ASSERT_TRUE(Eventually([] { return Pending(0) == 1; }));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(manager->StopService(0));
    // Far below the removal's five-second wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(Pending(0), 0u);
    EXPECT_TRUE(ClosedByServer(fd));
    ::close(fd);
    ASSERT_TRUE(manager->StartService(0));
}

TEST(ClassroomRemoval, AHeldIOThreadEndsTheWaitWithTheLevelTwoLine)
{
    YDKPtr<YNDNetworkDeviceManager> manager = Manager();
    YNDNetworkDeviceManagerProbe* probe = Probe();
    ASSERT_NE(probe, nullptr);
    probe->HoldRemovalJobs(true);
    std::atomic<bool> done{false};
    bool stopped = false;
    const auto start = std::chrono::steady_clock::now();
    std::thread worker([&] {
        stopped = manager->StopService(0) != 0;
        done = true;
    });
    // The hold ends once the stop has given up on the I/O thread, so that
    // the server's own stop can end that thread. The main thread is inside
    // the stop meanwhile: the log is watched from a thread of its own.
    std::atomic<bool> gaveUp{false};
    std::chrono::steady_clock::duration waited{};
    std::thread watcher([&] {
        const auto end = start + std::chrono::seconds(60);
        while (!gaveUp && std::chrono::steady_clock::now() < end)
        {
            if (LogCount("Whack Devices timed out") >= 1)
            {
                waited = std::chrono::steady_clock::now() - start;
                gaveUp = true;
            }
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        probe->HoldRemovalJobs(false);
    });
    EXPECT_TRUE(Eventually([&] { return done.load(); }, std::chrono::seconds(90)));
    watcher.join();
    worker.join();
    EXPECT_TRUE(stopped);
    EXPECT_GE(LogCount("Timeout occurred"), 1u);
    // Two bounded waits of five seconds, not one without a bound.
    EXPECT_TRUE(gaveUp.load());
    EXPECT_GE(waited, std::chrono::seconds(9));
    EXPECT_LT(waited, std::chrono::seconds(40));
    ASSERT_TRUE(manager->StartService(0));
}

// ---- the settings page

YNDFakeVoteView* FakeView()
{
    YDKPtr<YVMVoteViewFactory> factory;
    void* fake = nullptr;
    if (g_oRoot.IsNull() || !g_oRoot->GetInterface(IID_YVMVoteViewFactory, reinterpret_cast<void**>(factory.Receive())) ||
        factory.IsNull() || !factory->QueryInterface(IID_YNDFakeVoteView, &fake))
        return nullptr;
    return static_cast<YNDFakeVoteView*>(fake);
}

// The mapped settings window (the top-level with the pages' notebook), or null.
// The settings window and its "Mobile devices" page.
void MobileDevicesPage(YDKPtr<YWSWindow>& system, YDKPtr<YWSWindow>& page)
{
    ASSERT_TRUE(g_oWindowSystem->GetSettingsWindow(&system));
    ASSERT_TRUE(system->GetControl(L"NetworkSettingsDialogTest", 1, &page));
}

GtkWidget* SettingsTop()
{
    GtkWidget* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* item = all; item != nullptr; item = item->next)
    {
        GtkWidget* window = GTK_WIDGET(item->data);
        if (gtk_widget_get_mapped(window) &&
            yoreltest::FindWidget(window, [](GtkWidget* w) { return GTK_IS_NOTEBOOK(w); }) != nullptr)
            found = window;
    }
    g_list_free(all);
    return found;
}

// Whether a widget under the root shows the text (labels, tree and list rows).
bool ShowsText(GtkWidget* root, const std::string& text)
{
    if (yoreltest::FindLabel(root, text) != nullptr)
        return true;
    return yoreltest::FindWidget(root, [&](GtkWidget* w) {
               if (!GTK_IS_TREE_VIEW(w))
                   return false;
               GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(w));
               GtkTreeIter iter;
               for (bool more = model != nullptr && gtk_tree_model_get_iter_first(model, &iter); more;
                    more = gtk_tree_model_iter_next(model, &iter))
                   for (int column = 0; column < gtk_tree_model_get_n_columns(model); ++column)
                   {
                       if (gtk_tree_model_get_column_type(model, column) != G_TYPE_STRING)
                           continue;
                       gchar* value = nullptr;
                       gtk_tree_model_get(model, &iter, column, &value, -1);
                       const bool same = value != nullptr && text == value;
                       g_free(value);
                       if (same)
                           return true;
                   }
               return false;
           }) != nullptr;
}

TEST(ClassroomSettingsPage, TheSettingsWindowShowsTheMobileDevicesPageWithTheHostedPanel)
{
    YNDFakeVoteView* fake = FakeView();
    ASSERT_NE(fake, nullptr);
    EXPECT_EQ(fake->GetPanelCount(), 1u);
    YDKPtr<YWSWindow> system;
    YDKPtr<YWSWindow> page;
    ASSERT_NO_FATAL_FAILURE(MobileDevicesPage(system, page));
    ASSERT_TRUE(system->SelectSettingsPage(page));
    system->Show(1);
    system->BringToFront();
    GtkWidget* top = nullptr;
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return (top = SettingsTop()) != nullptr; }));
    EXPECT_TRUE(ShowsText(top, "Mobile devices"));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return page->IsVisible() != 0; }));
    yoreltest::PumpFor(std::chrono::milliseconds(300));
    yoreltest::SaveScreenOf("settings-mobile-devices.png", top);
    // Commands the page does not serve, and help without a help system, do nothing.
    const uint32_t refreshes = fake->GetRefreshCount();
    system->Show(0);
    yoreltest::PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(fake->GetRefreshCount(), refreshes);
    // A stop takes the page out, a start puts it back with a new panel.
    RestartServices();
    EXPECT_EQ(fake->GetPanelCount(), 2u);
    YDKPtr<YWSWindow> again;
    ASSERT_TRUE(system->GetControl(L"NetworkSettingsDialogTest", 1, &again));
    EXPECT_NE(again.Get(), page.Get());
    EXPECT_TRUE(system->SelectSettingsPage(again));
    EXPECT_FALSE(system->SelectSettingsPage(page)) << "the old page is gone";
}

// The server tries a held port again this often.
constexpr std::chrono::milliseconds kPortRetry(5000);

// Whether the page's notice is shown and holds every text.
bool ShowsNotice(YWSWindow* notice, const std::vector<std::string>& texts)
{
    return yoreltest::PumpUntil([&] {
        const std::string shown = yoreltest::TextOf(notice);
        return notice->IsVisible() != 0 && std::all_of(texts.begin(), texts.end(), [&](const std::string& text) {
                   return shown.find(text) != std::string::npos;
               });
    });
}

// A fixed port that another program holds: the service says so once, tries
// again until the port is free, and the "Mobile devices" page tells the
// teacher meanwhile. Both kinds, the second stopped while it waits.
TEST(ClassroomSettingsPage, AServiceWhosePortIsHeldTriesAgainAndThePageSaysSo)
{
    YDKPtr<YNDNetworkDeviceManager> manager = Manager();
    ASSERT_FALSE(manager.IsNull());
    YDKPtr<YWSWindow> system;
    YDKPtr<YWSWindow> page;
    ASSERT_NO_FATAL_FAILURE(MobileDevicesPage(system, page));
    YDKPtr<YWSWindow> notice;
    ASSERT_TRUE(page->GetControl(L"TEXT_SERVICE_NOTICE", 1, &notice));
    EXPECT_FALSE(notice->IsVisible()) << "nothing to say while the services run";
    // Ports held as another program would hold them.
    transporttest::LoopbackListener tcp;
    transporttest::LoopbackListener web;
    ASSERT_NE(tcp.PortNumber(), 0);
    ASSERT_NE(web.PortNumber(), 0);
    const std::string tcpText = tcp.Port();
    const size_t before = LogCount("Error starting yorel mobile network service on port " + tcpText);
    for (uint32_t kind = 0; kind < 2; ++kind)
    {
        manager->StopService(kind);
        manager->SetPort(kind, kind == 0 ? tcp.PortNumber() : web.PortNumber());
        EXPECT_FALSE(manager->StartService(kind));
        EXPECT_FALSE(manager->IsServiceRunning(kind));
    }
    EXPECT_TRUE(ShowsNotice(notice, {tcpText, web.Port(), "in use by another program"}));
    ASSERT_TRUE(system->SelectSettingsPage(page));
    system->Show(1);
    system->BringToFront();
    GtkWidget* top = nullptr;
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return (top = SettingsTop()) != nullptr && notice->IsVisible() != 0; }));
    yoreltest::PumpFor(std::chrono::milliseconds(300));
    yoreltest::SaveScreenOf("settings-mobile-devices-port-held.png", top);

    // The WebSocket service is switched off meanwhile: it stops waiting.
    ASSERT_FALSE(manager->StopService(1)) << "no server to stop";
    EXPECT_TRUE(ShowsNotice(notice, {tcpText}));
    EXPECT_EQ(yoreltest::TextOf(notice).find(web.Port()), std::string::npos)
        << yoreltest::TextOf(notice);
    web.Close();
    tcp.Close();
    // Tried again within seconds, and still said once only.
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return manager->IsServiceRunning(0) != 0; }, std::chrono::seconds(60)));
    EXPECT_EQ(Port(0), tcp.PortNumber());
    EXPECT_EQ(LogCount("Error starting yorel mobile network service on port " + tcpText), before + 1);
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return notice->IsVisible() == 0; }));
    yoreltest::PumpFor(kPortRetry + std::chrono::seconds(1));
    EXPECT_FALSE(manager->IsServiceRunning(1)) << "a stopped service stays off";
    system->Show(0);

    for (uint32_t kind = 0; kind < 2; ++kind)
    {
        manager->StopService(kind);
        manager->SetPort(kind, 0);
        ASSERT_TRUE(manager->StartService(kind));
    }
}

// The help topics asked for so far.
std::vector<std::string> HelpTopics()
{
    std::vector<std::string> topics;
    std::ifstream file(HelpTopicsFile());
    for (std::string line; std::getline(file, line);)
        topics.push_back(line);
    return topics;
}

// Hands the page's listener a paint of `window` on a transparent 8 x 8
// bitmap; whether anything was drawn.
bool PaintDrawsFor(YOSEventListener* listener, YWSWindow* window)
{
    YDKPtr<YGSGraphics> graphics;
    if (g_oGraphicsFactory.IsNull() || !g_oGraphicsFactory->CreateBitmapImage(8, 8, &graphics) || graphics.IsNull())
    {
        ADD_FAILURE() << "no bitmap graphics";
        return false;
    }
    YWS_EVENT_RECORD record = YWSMakeEventRecord(g_oEventFactory->RegisterEventType(&YDK_EVENT_TYPE_KIT),
                                                 YWS_GROUP_PAINT, YWS_EVENT_PAINT, window);
    record.paint.graphics = YWSReference(graphics.Get());
    record.paint.right = 8;
    record.paint.bottom = 8;
    YDKPtr<YOSEvent> event;
    if (!g_oEventFactory->CreateEvent(reinterpret_cast<const YOS_EVENT_RECORD*>(&record), &event) || event.IsNull())
    {
        ADD_FAILURE() << "no paint event";
        return false;
    }
    listener->OnEvent(event);
    // The graphics' own image: not retained.
    YGSBitmapImage* image = nullptr;
    std::vector<uint32_t> pixels(8 * 8, 0);
    if (!graphics->GetImage(&image) || image == nullptr || !image->GetPixelData(pixels.data()))
    {
        ADD_FAILURE() << "no pixels";
        return false;
    }
    return std::any_of(pixels.begin(), pixels.end(), [](uint32_t pixel) { return pixel != 0; });
}

TEST(ClassroomSettingsPage, HelpRefreshesAndPaintsAnswerOnlyThePagesOwnWindowsAndCommand)
{
    YNDFakeVoteView* fake = FakeView();
    YNDNetworkDeviceManagerProbe* probe = Probe();
    ASSERT_NE(fake, nullptr);
    ASSERT_NE(probe, nullptr);
    YOSEventListener* listener = probe->GetSettingsPageListener();
    ASSERT_NE(listener, nullptr);
    YDKPtr<YWSWindow> system;
    YDKPtr<YWSWindow> page;
    ASSERT_NO_FATAL_FAILURE(MobileDevicesPage(system, page));
    YDKPtr<YWSWindow> host;
    ASSERT_TRUE(page->GetControl(L"WINDOW_CLASS_CONNECTION", 1, &host));
    const std::string topic = "Customizing/Mobile Settings.htm";
    const size_t asked = HelpTopics().size();

    // Help (command 4) with the settings window hidden shows nothing.
    system->Show(0);
    yoreltest::PumpFor(std::chrono::milliseconds(100));
    ASSERT_TRUE(g_oWindowSystem->SendCommand(page, 4, 0));
    yoreltest::PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(HelpTopics().size(), asked);

    // Shown, help opens the page's topic once; command 5 does nothing.
    ASSERT_TRUE(system->SelectSettingsPage(page));
    system->Show(1);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return page->IsVisible() != 0 && system->IsVisible() != 0; }));
    ASSERT_TRUE(g_oWindowSystem->SendCommand(page, 5, 0));
    ASSERT_TRUE(g_oWindowSystem->SendCommand(page, 4, 0));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return HelpTopics().size() > asked; }));
    yoreltest::PumpFor(std::chrono::milliseconds(100));
    const std::vector<std::string> topics = HelpTopics();
    ASSERT_EQ(topics.size(), asked + 1);
    EXPECT_EQ(topics.back(), topic);

    // Each notification of the page's own window refreshes the panel once;
    // one of the hosted window does not.
    uint32_t refreshes = fake->GetRefreshCount();
    page->Show(0);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return fake->GetRefreshCount() > refreshes; }));
    yoreltest::PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(fake->GetRefreshCount(), refreshes + 1);
    page->Show(1);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return fake->GetRefreshCount() > refreshes + 1; }));
    yoreltest::PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(fake->GetRefreshCount(), refreshes + 2);
    refreshes = fake->GetRefreshCount();
    host->Show(0);
    host->Show(1);
    yoreltest::PumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(fake->GetRefreshCount(), refreshes);

    // The page paints its own window's background, not another's.
    EXPECT_TRUE(PaintDrawsFor(listener, page));
    EXPECT_TRUE(PaintDrawsFor(listener, host));
    EXPECT_FALSE(PaintDrawsFor(listener, system));
    system->Show(0);
    yoreltest::PumpFor(std::chrono::milliseconds(100));
}

// ---- the loader, in a second host process

// What a host without one plug-in shows: these run only in that process.
bool InSecondHost(const char* plugin)
{
    const char* left = std::getenv(kLeaveOut);
    return left != nullptr && std::string(left) == plugin;
}

void ExpectRefused()
{
    // The loader keeps it out before it is initialised.
    EXPECT_EQ(Module(), nullptr);
    EXPECT_EQ(LogCount("Module initialization failed"), 0u);
    EXPECT_TRUE(Manager().IsNull());
    EXPECT_EQ(LogCount("Successfully started yorel mobile network service"), 0u);
    // The rest of the host goes on.
    EXPECT_FALSE(g_oWindowSystem.IsNull());
}

TEST(ClassroomWithout, TheVoteModelTheModuleIsRefused)
{
    if (!InSecondHost("crs_poll.so"))
        GTEST_SKIP() << "second host only";
    ExpectRefused();
}

TEST(ClassroomWithout, TheHubFactoryTheModuleIsRefused)
{
    if (!InSecondHost("dev_relayunit.so"))
        GTEST_SKIP() << "second host only";
    ExpectRefused();
}

TEST(ClassroomWithout, TheVoteViewTheDevicesAreServedWithNoPageAndOneLine)
{
    if (!InSecondHost("fake_vote_view.so"))
        GTEST_SKIP() << "second host only";
    ASSERT_NE(Module(), nullptr);
    ASSERT_FALSE(Manager().IsNull());
    EXPECT_TRUE(Manager()->IsServiceRunning(0));
    EXPECT_TRUE(Manager()->IsServiceRunning(1));
    RestartServices();
    RestartServices();
    EXPECT_TRUE(Manager()->IsServiceRunning(0));
    // One line for the load, none for each start.
    EXPECT_EQ(LogCount("No vote view"), 1u);
    YDKPtr<YWSWindow> system;
    ASSERT_TRUE(g_oWindowSystem->GetSettingsWindow(&system));
    YDKPtr<YWSWindow> page;
    EXPECT_FALSE(system->GetControl(L"NetworkSettingsDialogTest", 1, &page) && !page.IsNull());
}

TEST(ClassroomWithout, TheProbeTheStagedPlugInsManagerRefusesItsId)
{
    if (!InSecondHost("dev_netclassroom.so"))
        GTEST_SKIP() << "second host only";
    ASSERT_FALSE(Manager().IsNull());
    EXPECT_TRUE(Manager()->IsServiceRunning(0));
    void* probe = &probe;
    EXPECT_FALSE(Manager()->QueryInterface(IID_YNDNetworkDeviceManagerProbe, &probe));
    EXPECT_EQ(probe, nullptr);
}

// Runs this program's ClassroomWithout cases in a host of their own, with
// its own HOME, the plug-in left out of the installation; its output.
std::string RunSecondHost(const std::string& plugin, int& status)
{
    char self[4096] = {};
    status = -1;
    if (::readlink("/proc/self/exe", self, sizeof(self) - 1) <= 0)
        return "no /proc/self/exe";
    std::string home = CoreHome() + "/second-XXXXXX";
    if (::mkdtemp(home.data()) == nullptr)
        return "mkdtemp failed";
    const std::string output = home + "/output.txt";
    // A log ring of its own too: LogCount reads only that host's lines.
    const std::string ring = home.substr(home.rfind('/') + 1);
    const std::string command = "HOME='" + home + "' YOREL_LOG_NAME='" + ring + "' " + kLeaveOut + "='" + plugin + "' '" + self +
                                "' --gtest_filter='ClassroomWithout.*' >'" + output + "' 2>&1";
    status = std::system(command.c_str());
    return ReadAll(output);
}

// The last host has the staged plug-in in place of the probed one: the
// probe is built into the tests only.
TEST(ClassroomLoader, AHostWithoutTheVoteModelTheHubFactoryOrTheVoteViewBehavesAsDocumented)
{
    if (std::getenv(kLeaveOut) != nullptr)
        GTEST_SKIP() << "first host only";
    const std::string view = FAKE_VOTE_VIEW_PLUGIN;
    for (const std::string& plugin : {std::string("crs_poll.so"), std::string("dev_relayunit.so"),
                                     view.substr(view.rfind('/') + 1), std::string("dev_netclassroom.so")})
    {
        int status = -1;
        const std::string output = RunSecondHost(plugin, status);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << plugin << "\n" << output;
        // The other cases skipped, one run and passed.
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << plugin << "\n" << output;
    }
}

// ---- last: the code is nowhere in the clear

TEST(ZClassroomSecrets, TheCodeIsInNoFileOfTheHomeOrTheInstallation)
{
    const std::string code = TeacherCode();
    ASSERT_EQ(code.size(), 8u);
    std::vector<std::string> found;
    FilesHolding(CoreHome(), Forms(code), found);
    FilesHolding(yoreltest::Process().installation->Dir(), Forms(code), found);
    EXPECT_TRUE(found.empty()) << found.front();
    for (const std::string& text : LogTexts())
        EXPECT_EQ(text.find(code), std::string::npos) << text;
}
} // namespace
