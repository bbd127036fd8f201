// The device side's parts on their own: the main-thread executor, the
// connection records, the task runner, and the management service's own
// rules against a client that connects only when the test says.
#include <atomic>

#include <boost/asio/error.hpp>
#include <boost/function.hpp>

#include "ClientTestSupport.h"
#include "MemoryConnection.h"
#include "YMPMainThreadExecution.h"
#include "YMPProtocolHandlers.h"
#include "YMPServiceConnectionInfo.h"
#include "YMPTaskRunner.h"

namespace
{
using namespace clienttest;

// The executor is built on the test's own thread, which the later checks treat as its main thread.
// Two things decide where a call runs: whether a dispatcher is set, and whether the caller is
// already on that main thread.
TEST(ClassroomMainThreadTest, RunsAtOnceOrHandsToTheDispatcher)
{
    auto executor = boost::make_shared<YMPMainThreadExecution>();
    const std::thread::id main = std::this_thread::get_id();

    // Without a dispatcher, a call from another thread runs there, before Run returns.
    std::thread::id ranOn;
    // Joining at once puts the write to ranOn before the comparison below, so the variable needs
    // no lock.
    std::thread([&]() {
        executor->Run([&]() { ranOn = std::this_thread::get_id(); });
        EXPECT_EQ(ranOn, std::this_thread::get_id());
    }).join();
    EXPECT_NE(ranOn, main);

    std::vector<boost::function<void()>> queued;
    std::mutex lock;
    // This dispatcher only stores calls. Nothing in queued runs until the test invokes it, which
    // is how a call that was handed over can be told from one that ran at once.
    executor->SetDispatcher([&](boost::function<void()> call) {
        std::lock_guard<std::mutex> guard(lock);
        queued.push_back(call);
    });
    // On the main thread the call runs at once; the dispatcher stays unused.
    int ran = 0;
    executor->Run([&]() { ++ran; });
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(queued.empty());
    // An empty function throws when invoked. Because Run invokes it directly on this thread, the
    // exception reaches the caller instead of being lost in a queue.
    EXPECT_THROW(executor->Run(boost::function<void()>()), boost::bad_function_call);

    // From another thread the dispatcher gets it, empty calls unchanged.
    std::thread([&]() {
        executor->Post([&]() { ++ran; });
        executor->Run(boost::function<void()>());
    }).join();
    // Both calls were stored and neither ran, so ran is still 1. Invoking the first entry makes it
    // 2; the second is only checked for emptiness, since invoking it would throw.
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(ran, 1);
    queued[0]();
    EXPECT_EQ(ran, 2);
    EXPECT_TRUE(queued[1].empty());

    // An empty dispatcher takes the executor back to its starting behaviour: the worker's call
    // runs on the worker itself, and ran goes from 2 to 3 before the join returns.
    executor->SetDispatcher(YMPMainThreadExecution::Dispatcher());
    std::thread([&]() { executor->Run([&]() { ++ran; }); }).join();
    EXPECT_EQ(ran, 3);
}

// Constructing a service installs an executor as the current one, and destroying it removes that
// executor only if it is still current. Holding firstExecutor keeps the first object alive, so the
// second cannot reuse its address and make the inequality check meaningless.
TEST(ClassroomMainThreadTest, EachServiceInstallsItsOwnAndRemovesOnlyItsOwn)
{
    auto first = boost::make_shared<YMPManagementServiceImpl>(1, false);
    boost::shared_ptr<YMPMainThreadExecution> firstExecutor = YMPMainThreadExecution::Current();
    ASSERT_TRUE(firstExecutor);
    auto second = boost::make_shared<YMPManagementServiceImpl>(1, false);
    boost::shared_ptr<YMPMainThreadExecution> secondExecutor = YMPMainThreadExecution::Current();
    EXPECT_NE(firstExecutor, secondExecutor);
    // The older service going leaves the newer one's executor in place.
    first.reset();
    EXPECT_EQ(YMPMainThreadExecution::Current(), secondExecutor);
    second.reset();
    EXPECT_FALSE(YMPMainThreadExecution::Current());
}

// Two protocols over in-memory connections for the records to attach to.
struct Protocols
{
    // Declared first and therefore destroyed last, so keep lets go of its connections before the
    // I/O they were made on ends.
    protocoltest::IOThread io;
    YMPProtocolPtr Make()
    {
        auto pair = MemoryConnection::Pair(io.IO());
        // The protocol is given only the second end. Storing the first here keeps the far side of
        // the pair alive after Make returns.
        keep.push_back(pair.first);
        return boost::make_shared<YMPProtocol>(pair.second);
    }
    std::vector<boost::shared_ptr<MemoryConnection>> keep;
};

TEST(ClassroomConnectionInfoTest, AttachDetachAndTheNegotiatedVersion)
{
    Protocols protocols;
    auto handler = boost::make_shared<YMPManagementProtocolHandler>(0);
    YMPServiceConnectionInfo info(true, 1, handler);
    EXPECT_TRUE(info.IsPrimary());
    EXPECT_EQ(info.GetServiceFlag(), 1);
    // Starts out non-null on purpose: the check after GetProtocol then proves that an unattached
    // record clears the caller's pointer rather than leaving it alone.
    YMPProtocolPtr got = protocols.Make();
    info.GetProtocol(got);
    EXPECT_FALSE(got);

    YMPProtocolPtr first = protocols.Make();
    YMPProtocolPtr second = protocols.Make();
    info.Attach(first);
    // Neither protocol is ever started, so no handshake settles a version and the record reports
    // 0.
    EXPECT_EQ(info.GetNegotiatedVersion(), 0u);
    EXPECT_EQ(first->GetProtocolHandler(YMP_PROTOCOL_MANAGEMENT), handler);
    // Attaching again without a Detach replaces the protocol.
    info.Attach(second);
    info.GetProtocol(got);
    EXPECT_EQ(got, second);
    // The second protocol has a handler of its own: the first may still read its one.
    YMPProtocolHandlerPtr registered = second->GetProtocolHandler(YMP_PROTOCOL_MANAGEMENT);
    ASSERT_TRUE(registered);
    EXPECT_EQ(registered, info.GetHandler());
    EXPECT_EQ(registered->GetSide(), 0);
    info.Detach();
    info.GetProtocol(got);
    EXPECT_FALSE(got);
    EXPECT_EQ(info.GetNegotiatedVersion(), 0u);
}

// One thread attaches and detaches while four read. A reader may see null, one or two, depending
// on timing; anything else counts as bad.
TEST(ClassroomConnectionInfoTest, ReadersNeverSeeATornProtocol)
{
    Protocols protocols;
    YMPProtocolPtr one = protocols.Make();
    YMPProtocolPtr two = protocols.Make();
    YMPServiceConnectionInfo info(false, 2, boost::make_shared<YMPVoteProtocolHandler>(0));
    std::atomic<bool> done(false);
    std::atomic<int> bad(0);
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&]() {
            while (!done)
            {
                YMPProtocolPtr got;
                info.GetProtocol(got);
                // Adds 1 when the pointer is non-null and matches neither protocol, otherwise 0.
                bad += got && got != one && got != two;
            }
        });
    for (int round = 0; round < 10000; ++round)
    {
        info.Attach(round % 2 ? one : two);
        info.Detach();
    }
    // Must come before the joins, because the readers loop until they see it.
    done = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(bad, 0);
}

TEST(ClassroomTaskRunnerTest, TasksRunInOrderOnOneThreadOfTheirOwn)
{
    YMPTaskRunner runner;
    std::mutex lock;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    // The number is captured by value because the parameter is gone by the time the task runs; the
    // lock and the vectors outlive the call and are captured by reference.
    auto task = [&](int n) {
        return [&, n]() {
            std::lock_guard<std::mutex> guard(lock);
            order.push_back(n);
            threads.push_back(std::this_thread::get_id());
        };
    };
    // Posted before Start: waits for it.
    runner.Post(task(1));
    EXPECT_TRUE(runner.Start());
    EXPECT_FALSE(runner.Start());
    runner.Post(task(2));
    runner.Post(task(3));
    // The runner's thread is still appending, so the size is read under the lock. Once all three
    // tasks are recorded nothing more is queued, and the checks below read without it.
    ASSERT_TRUE(WaitFor([&]() {
        std::lock_guard<std::mutex> guard(lock);
        return order.size() == 3;
    }));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(threads[0], threads[1]);
    EXPECT_EQ(threads[1], threads[2]);
    EXPECT_NE(threads[0], std::this_thread::get_id());
    EXPECT_TRUE(runner.Stop());
    // Stopped for good.
    runner.Post(task(4));
    EXPECT_TRUE(runner.Stop());

    YMPTaskRunner unstarted;
    EXPECT_TRUE(unstarted.Stop());
}

TEST(ClassroomTaskRunnerTest, StopWaitsForTheRunningTaskAndDropsTheQueue)
{
    YMPTaskRunner runner;
    ASSERT_TRUE(runner.Start());
    std::atomic<bool> started(false), finished(false), behind(false);
    runner.Post([&]() {
        started = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        finished = true;
    });
    runner.Post([&]() { behind = true; });
    // Without this wait Stop could arrive before the first task began and drop it too, leaving
    // finished false. The sleep in that task keeps it busy while Stop is called, so finished is
    // true only if Stop waited.
    ASSERT_TRUE(WaitFor([&]() { return started.load(); }));
    EXPECT_TRUE(runner.Stop());
    EXPECT_TRUE(finished);
    EXPECT_FALSE(behind);
}

TEST(ClassroomTaskRunnerTest, StopFromItsOwnTaskReturnsFalseAtOnce)
{
    LogCapture log;
    YMPTaskRunner runner;
    ASSERT_TRUE(runner.Start());
    std::promise<bool> result;
    runner.Post([&]() { result.set_value(runner.Stop()); });
    std::future<bool> stopped = result.get_future();
    // The time limit ends the wait even if Stop blocks on its own thread.
    ASSERT_EQ(stopped.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_FALSE(stopped.get());
    EXPECT_EQ(log.Count("Stop: called on the runner's own thread"), 1u);
    // The refused call does not use up the runner: a Stop from another thread still succeeds.
    EXPECT_TRUE(runner.Stop());
}

// A client whose attempts end when the test says.
class HeldClient : public YMPClient
{
public:
    bool Connect(const std::string& host, const std::string& port, const ResultHandler& handler) override
    {
        std::lock_guard<std::mutex> guard(lock);
        hosts.push_back(host + ":" + port);
        this->handler = handler;
        return true;
    }
    // Only counts the call. The stored handler stays, so a test can still complete the attempt
    // after it was cancelled.
    bool Cancel() override
    {
        std::lock_guard<std::mutex> guard(lock);
        ++cancels;
        return true;
    }
    void Fail()
    {
        ResultHandler call;
        {
            std::lock_guard<std::mutex> guard(lock);
            // Swapping takes the handler out, so each one is used for a single completion.
            call.swap(handler);
        }
        // Called with the lock released: a handler that led back to Connect or Cancel on this
        // client would otherwise block on the same mutex.
        call(boost::shared_ptr<YMPConnection>(), boost::asio::error::connection_refused);
    }
    std::mutex lock;
    std::vector<std::string> hosts;
    ResultHandler handler;
    int cancels = 0;
};

struct HeldClients
{
    std::mutex lock;
    std::vector<boost::shared_ptr<HeldClient>> made;
    // The returned maker captures this, so the struct has to outlive any service that may still
    // call it. Clients are kept in the order they were made, which lets tests pick an attempt by
    // index.
    YMPManagementServiceImpl::ClientMaker Maker()
    {
        return [this]() {
            auto client = boost::make_shared<HeldClient>();
            std::lock_guard<std::mutex> guard(lock);
            made.push_back(client);
            return client;
        };
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> guard(lock);
        return made.size();
    }
};

TEST(ClassroomServiceRulesTest, BadInputAndASecondConnectAreRefused)
{
    LogCapture log;
    HeldClients clients;
    auto service = boost::make_shared<YMPManagementServiceImpl>(1, false, clients.Maker());
    // The last row is wrong in all three ways yet expects only the host line, which fixes the
    // order of the checks: hosts, then port, then pass code.
    const struct
    {
        std::vector<std::string> hosts;
        std::string port, passcode, line;
    } cases[] = {{{" ", "\t\n", ""}, "59710", "code", "Connect: No valid host names"},
                 {{}, "59710", "code", "Connect: No valid host names"},
                 {{"a"}, "", "code", "Connect: Invalid port"},
                 {{"a"}, "59710", "", "Connect: Invalid pass code"},
                 {{" "}, "", "", "Connect: No valid host names"}};
    for (const auto& test : cases)
    {
        log.Clear();
        EXPECT_FALSE(service->Connect(test.hosts, test.port, false, "", test.passcode)) << test.line;
        EXPECT_EQ(log.Lines(), std::vector<std::string>{test.line});
    }
    // Refused input is caught before the maker is asked for a client.
    EXPECT_EQ(clients.Count(), 0u);

    // An empty class name is allowed; the hosts are trimmed.
    ASSERT_TRUE(service->Connect(" host-a ", "59710", false, "", "code"));
    EXPECT_EQ(service->GetConnectionState(), 1);
    log.Clear();
    EXPECT_FALSE(service->Connect("host-b", "59710", false, "", "code"));
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"Connect: Already connected or connecting: 1"});
    ASSERT_EQ(clients.Count(), 1u);
    EXPECT_EQ(clients.made[0]->hosts, std::vector<std::string>{"host-a:59710"});
    service->Disconnect();
    EXPECT_EQ(clients.made[0]->cancels, 1);
}

TEST(ClassroomServiceRulesTest, AFailureAfterDisconnectConnectsNowhere)
{
    LogCapture log;
    HeldClients clients;
    auto service = boost::make_shared<YMPManagementServiceImpl>(1, false, clients.Maker());
    Reports reports;
    reports.Watch(*service, std::this_thread::get_id());
    ASSERT_TRUE(service->Connect(std::vector<std::string>{"127.0.0.3", "127.0.0.1"}, "59710", false, "", "code"));
    service->Disconnect();
    // The cancelled attempt ends with an error on the client's thread.
    std::thread([&]() { clients.made[0]->Fail(); }).join();
    EXPECT_EQ(clients.Count(), 1u);
    EXPECT_EQ(reports.Count(), 0u);
    EXPECT_EQ(service->GetConnectionState(), 0);
    EXPECT_EQ(log.CountContaining("OnConnection: Ignoring the completion of an abandoned attempt"), 1u);

    // Without the Disconnect, the failure moves on to the next host.
    ASSERT_TRUE(service->Connect(std::vector<std::string>{"127.0.0.3", "127.0.0.1"}, "59710", false, "", "code"));
    // Index 1 is the new attempt's first client, index 0 being the abandoned one. Its failure
    // makes the service create client 2 for the second host.
    std::thread([&]() { clients.made[1]->Fail(); }).join();
    ASSERT_EQ(clients.Count(), 3u);
    EXPECT_EQ(clients.made[2]->hosts, std::vector<std::string>{"127.0.0.1:59710"});
    // No host is left after this failure, so the whole attempt yields a single report and the
    // state returns to 0.
    std::thread([&]() { clients.made[2]->Fail(); }).join();
    // No dispatcher: the report ran on the client's thread.
    EXPECT_EQ(reports.Lines(),
              std::vector<std::string>{"status 1 " + std::to_string(boost::asio::error::connection_refused) + " 0"});
    EXPECT_EQ(service->GetConnectionState(), 0);
}
} // namespace
