// The client manager's worker thread, the clients' events, and the module
// that starts and stops the manager with its services.
#include <curl/curl.h>
#include <dirent.h>

#include <chrono>
#include <set>

#include "WebClientTestSupport.h"
#include "YNSNetworkIOModule.h"
#include "YorelTestSupport.h"

namespace
{
using nettest::EventRecorder;
using nettest::SeenEvent;
using nettest::TestHttpServer;
typedef std::chrono::steady_clock Clock;

YDKPtr<EventRecorder> ListenTo(YNSNetworkClient* client)
{
    YDKPtr<EventRecorder> recorder;
    recorder.Attach(new EventRecorder());
    EXPECT_TRUE(client->AddListener(recorder));
    return recorder;
}

class ManagerTest : public nettest::WebClientTest
{
protected:
    ManagerTest() { StartManager(); }

    TestHttpServer m_server;
};

TEST_F(ManagerTest, TransfersOfSeveralClientsRunOnOneWorkerThread)
{
    YDKPtr<YNSNetworkClient> slow = NewClient(m_server.Url("/think/700"));
    YDKPtr<YNSNetworkClient> big = NewClient(m_server.Url("/bytes/3000000"));
    YDKPtr<EventRecorder> slowEvents = ListenTo(slow);
    YDKPtr<EventRecorder> bigEvents = ListenTo(big);
    auto first = StartGet(slow);
    auto second = StartGet(big);
    // Both are under way at once.
    m_server.Requests(2);
    EXPECT_FALSE(first.first->IsComplete());
    EXPECT_EQ(200, Status(second.first));
    EXPECT_EQ(200, Status(first.first));
    EXPECT_EQ(3000000u, StreamBytes(second.second).size());
    EXPECT_TRUE(slowEvents->WaitForCompletions(1));
    EXPECT_TRUE(bigEvents->WaitForCompletions(1));

    std::set<std::thread::id> threads;
    for (const auto& recorder : {slowEvents, bigEvents})
        for (const SeenEvent& seen : recorder->Events())
            threads.insert(seen.thread);
    ASSERT_EQ(1u, threads.size());
    EXPECT_NE(std::this_thread::get_id(), *threads.begin());
    EXPECT_EQ(1u, slowEvents->CountOf(YNS_NETWORK_CLIENT_COMPLETE));
    EXPECT_EQ(1u, bigEvents->CountOf(YNS_NETWORK_CLIENT_COMPLETE));
    EXPECT_FALSE(LoggedContaining("returns CURLM_"));
}

TEST_F(ManagerTest, ProgressRisesAndOneCompletionEndsEachTransfer)
{
    YDKPtr<YNSNetworkClient> client = NewClient(m_server.Url("/bytes/400000"));
    YDKPtr<EventRecorder> recorder = ListenTo(client);
    // A completion listener may wait on the response: it is complete.
    std::atomic<int32_t> statusInListener{-100};
    std::atomic<bool> completeInListener{false};
    recorder->onEvent = [&](const SeenEvent& seen) {
        if (seen.code != YNS_NETWORK_CLIENT_COMPLETE)
            return;
        YNSNetworkResponse* response = static_cast<YNSNetworkResponse*>(seen.response);
        completeInListener = response->IsComplete() != 0;
        int32_t status = -1;
        if (response->GetStatus(&status, 0))
            statusInListener = status;
    };
    auto call = StartGet(client);
    ASSERT_EQ(200, Status(call.first));
    ASSERT_TRUE(recorder->WaitForCompletions(1));

    const std::vector<SeenEvent> events = recorder->Events();
    ASSERT_GE(events.size(), 2u);
    const uint32_t type = YNSGetNetworkEventType();
    EXPECT_NE(0u, type);
    double last = 0;
    for (size_t i = 0; i + 1 < events.size(); ++i)
    {
        const SeenEvent& seen = events[i];
        EXPECT_EQ(YNS_NETWORK_CLIENT_PROGRESS, seen.code);
        EXPECT_EQ(type, seen.typeNumber);
        EXPECT_EQ(sizeof(YNS_NETWORK_CLIENT_PROGRESS_RECORD), seen.size);
        EXPECT_EQ(static_cast<void*>(static_cast<YNSNetworkClient*>(client)), seen.client);
        EXPECT_EQ(static_cast<void*>(call.first.Get()), seen.response);
        EXPECT_GE(seen.downloaded, last);
        last = seen.downloaded;
    }
    EXPECT_EQ(400000.0, last);
    EXPECT_EQ(400000.0, events[events.size() - 2].downloadTotal);
    const SeenEvent& done = events.back();
    EXPECT_EQ(YNS_NETWORK_CLIENT_COMPLETE, done.code);
    EXPECT_EQ(type, done.typeNumber);
    EXPECT_EQ(sizeof(YNS_NETWORK_CLIENT_COMPLETE_RECORD), done.size);
    EXPECT_EQ(static_cast<void*>(call.first.Get()), done.response);
    EXPECT_EQ(1u, recorder->CountOf(YNS_NETWORK_CLIENT_COMPLETE));
    EXPECT_TRUE(completeInListener.load());
    EXPECT_EQ(200, statusInListener.load());
    for (const SeenEvent& seen : events)
        EXPECT_EQ(events.front().thread, seen.thread);
    EXPECT_NE(std::this_thread::get_id(), done.thread);

    // Upload figures rise the same way.
    YDKPtr<YNSNetworkClient> upload = NewClient(m_server.Url("/upload"));
    YDKPtr<EventRecorder> uploads = ListenTo(upload);
    YDKPtr<YNSNetworkRequest> request = NewRequest();
    request->SetBody(L"application/octet-stream", NewStream(YOS_IO_READ | YOS_IO_WRITE, std::string(300000, 'u')));
    YDKPtr<YNSNetworkResponse> response;
    ASSERT_TRUE(upload->Post(request, NewStream(), &response));
    ASSERT_EQ(200, Status(response));
    double uploaded = 0;
    for (const SeenEvent& seen : uploads->Events())
        if (seen.code == YNS_NETWORK_CLIENT_PROGRESS)
        {
            EXPECT_GE(seen.uploaded, uploaded);
            uploaded = seen.uploaded;
        }
    EXPECT_EQ(300000.0, uploaded);
}

TEST_F(ManagerTest, AHostOnlyOnIPv6Fails)
{
    TestHttpServer server6({"--bind", "::1"});
    YDKPtr<YNSNetworkClient> client = NewClient(server6.Url("/"));
    auto call = StartGet(client);
    EXPECT_EQ(0, StatusWithin(call.first, std::chrono::seconds(20)));
    EXPECT_TRUE(LoggedContaining("Request Complete (Failsure): " + server6.Url("/")));
    EXPECT_TRUE(server6.Requests().empty());
}

TEST_F(ManagerTest, StopCompletesTransfersInFlight)
{
    YDKPtr<YNSNetworkClient> stalled = NewClient(m_server.Url("/stall"));
    YDKPtr<YNSNetworkClient> thinking = NewClient(m_server.Url("/think/20000"));
    YDKPtr<EventRecorder> recorder = ListenTo(stalled);
    auto first = StartGet(stalled);
    auto second = StartGet(thinking);
    m_server.Requests(2);
    // A released busy client is finished by the stop as well.
    thinking.Release();

    // Complete by the time the stop returns, which waits for no transfer
    // (both would run for many seconds yet).
    const Clock::time_point start = Clock::now();
    m_manager->Stop();
    EXPECT_TRUE(first.first->IsComplete());
    EXPECT_TRUE(second.first->IsComplete());
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(0, StatusWithin(first.first, std::chrono::milliseconds(1)));
    EXPECT_EQ(0, StatusWithin(second.first, std::chrono::milliseconds(1)));
    EXPECT_EQ(1u, recorder->CountOf(YNS_NETWORK_CLIENT_COMPLETE));
    EXPECT_TRUE(LoggedContaining("Request Complete (Failsure): " + m_server.Url("/stall") + " => (CURL Code: 42, "));

    // A stopped manager takes nothing: the call completes at once.
    auto later = StartGet(stalled);
    EXPECT_TRUE(later.first->IsComplete());
    EXPECT_EQ(0, Status(later.first));
    // And it starts again.
    m_manager->Start();
    YDKPtr<YNSNetworkClient> again = NewClient(m_server.Url("/plain"));
    EXPECT_EQ(200, Status(StartGet(again).first));
}

TEST_F(ManagerTest, ATransferLibcurlRefusesCompletesAsFailed)
{
    YDKPtr<YNSNetworkClient> client = NewClient(m_server.Url("/plain"));
    // The handle is in another multi handle already.
    CURLM* other = curl_multi_init();
    CURL* handle = static_cast<YNSNetworkClientImpl*>(client.Get())->GetHandle();
    ASSERT_EQ(CURLM_OK, curl_multi_add_handle(other, handle));
    auto call = StartGet(client);
    EXPECT_EQ(0, StatusWithin(call.first, std::chrono::seconds(20)));
    EXPECT_TRUE(LoggedContaining("ERROR: AddHandleImpl"));
    curl_multi_remove_handle(other, handle);
    curl_multi_cleanup(other);
    EXPECT_EQ(200, Status(StartGet(client).first));
}

TEST_F(ManagerTest, AListenerMayLetGoOfTheLastReference)
{
    struct Case
    {
        std::string path;
        uint32_t releaseOn;
        int32_t status;
    };
    // Inside the completion, and inside a progress callback of a download
    // that would take a long while.
    const std::vector<Case> cases = {{"/plain", YNS_NETWORK_CLIENT_COMPLETE, 200},
                                     {"/stall", YNS_NETWORK_CLIENT_PROGRESS, 0}};
    for (const Case& c : cases)
    {
        YNSNetworkClient* client = NewClient(m_server.Url(c.path)).Detach();
        YDKPtr<EventRecorder> recorder = ListenTo(client);
        std::atomic<bool> released{false};
        recorder->onEvent = [&](const SeenEvent& seen) {
            if (seen.code == c.releaseOn && !released.exchange(true))
                static_cast<YNSNetworkClient*>(seen.client)->Release();
        };
        YDKPtr<YNSNetworkResponse> response;
        ASSERT_TRUE(client->Get(nullptr, NewStream(), &response));
        EXPECT_EQ(c.status, StatusWithin(response, std::chrono::seconds(20))) << c.path;
        EXPECT_TRUE(yoreltest::WaitFor([&] { return released.load(); })) << c.path;
        EXPECT_TRUE(recorder->WaitForCompletions(1)) << c.path;
        EXPECT_EQ(1u, recorder->CountOf(YNS_NETWORK_CLIENT_COMPLETE)) << c.path;
    }
}

// The module in this process, with the kit bound by the module itself.
class ModuleTest : public nettest::WebClientTest
{
protected:
    ModuleTest()
    {
        m_kit.reset();
        m_module = new YNSNetworkIOModule(m_core.Root());
        EXPECT_TRUE(m_module->Initialize());
    }
    ~ModuleTest() override
    {
        m_module->Shutdown();
        m_module->Release();
    }

    static size_t ThreadCount()
    {
        size_t count = 0;
        if (DIR* tasks = ::opendir("/proc/self/task"))
        {
            while (const dirent* entry = ::readdir(tasks))
                count += entry->d_name[0] != '.' ? 1 : 0;
            ::closedir(tasks);
        }
        return count;
    }

    YNSNetworkIOModule* m_module;
    TestHttpServer m_server;
};

TEST_F(ModuleTest, CallsWhileTheServicesAreStoppedCompleteAtOnce)
{
    YDKPtr<YNSNetworkIOFactory> factory = m_core.Get<YNSNetworkIOFactory>();
    ASSERT_FALSE(factory.IsNull());
    YDKPtr<YNSNetworkClient> client;
    ASSERT_TRUE(factory->CreateClient(YDKFromUTF8(m_server.Url("/plain").c_str()).c_str(), &client));

    auto before = StartGet(client);
    EXPECT_TRUE(before.first->IsComplete());
    EXPECT_EQ(0, Status(before.first));

    m_module->OnServiceStart();
    EXPECT_EQ(200, Status(StartGet(client).first));
    m_module->OnServiceStop();

    const Clock::time_point start = Clock::now();
    auto after = StartGet(client);
    EXPECT_TRUE(after.first->IsComplete());
    EXPECT_EQ(0, Status(after.first));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(1u, m_server.Requests(1).size());
    EXPECT_TRUE(LoggedContaining("(CURL Code: 2, "));
}

TEST_F(ModuleTest, ASecondStartLeavesOneWorkerThread)
{
    const size_t baseline = ThreadCount();
    m_module->OnServiceStart();
    EXPECT_TRUE(yoreltest::WaitFor([&] { return ThreadCount() == baseline + 1; })) << ThreadCount();
    m_module->OnServiceStart();
    EXPECT_TRUE(yoreltest::WaitFor([&] { return ThreadCount() == baseline + 1; })) << ThreadCount();

    YDKPtr<YNSNetworkIOFactory> factory = m_core.Get<YNSNetworkIOFactory>();
    YDKPtr<YNSNetworkClient> client;
    factory->CreateClient(YDKFromUTF8(m_server.Url("/plain").c_str()).c_str(), &client);
    EXPECT_EQ(200, Status(StartGet(client).first));

    m_module->OnServiceStop();
    EXPECT_TRUE(yoreltest::WaitFor([&] { return ThreadCount() == baseline; })) << ThreadCount();
}

TEST_F(ModuleTest, TheModuleDescribesItself)
{
    YDKPtr<YOSString> name;
    YDKPtr<YOSString> description;
    ASSERT_TRUE(m_module->GetName(&name));
    ASSERT_TRUE(m_module->GetDescription(&description));
    EXPECT_EQ(L"Network IO", Text(name));
    EXPECT_EQ(L"This module provides basic FTP and HTTP client and server capability.", Text(description));
    YDKPtr<YOSList> provided;
    ASSERT_TRUE(m_module->GetProvidedInterfaces(&provided, 0));
    EXPECT_EQ(1u, provided->GetCount());
    YDKPtr<YOSList> required;
    ASSERT_TRUE(m_module->GetRequiredInterfaces(&required, 0));
    EXPECT_TRUE(required->IsEmpty());

    YDKPtr<YNSNetworkIOFactory> factory = m_core.Get<YNSNetworkIOFactory>();
    yoreltest::ExpectInterfaceContract(factory, {IID_YNSNetworkIOFactory});
    YDKPtr<YNSNetworkRequest> request;
    ASSERT_TRUE(factory->CreateRequest(&request));
    EXPECT_FALSE(request.IsNull());
}
} // namespace
