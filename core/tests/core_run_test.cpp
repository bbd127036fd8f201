// The core run without a display: the start and stop sequences and their
// codes, the command line's switches and words, and the system service's
// main-thread calls, shutdown, busy count and signal route.
#include <gtest/gtest.h>

#include <glib.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LogRingReader.h"
#include "ThreadCreationSwitch.h"
#include "YDKPlatform.h"
#include "YDKPtr.h"
#include "YOSCommandLine.h"
#include "YOSCoreFunctions.h"
#include "YOSCoreImpl.h"
#include "YOSEventFactoryImpl.h"
#include "YOSMainLoop.h"
#include "YOSSystemImpl.h"
#include "YorelTestSupport.h"

namespace
{
// What a core callback heard, from any thread.
struct Heard
{
    std::mutex lock;
    std::vector<uint32_t> codes;
    std::vector<uint32_t> values;
    std::vector<int32_t> threads;
    std::atomic<int> calls{0};

    std::vector<uint32_t> Codes()
    {
        std::lock_guard<std::mutex> guard(lock);
        return codes;
    }
    bool Has(uint32_t code)
    {
        std::lock_guard<std::mutex> guard(lock);
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    }
};

uint32_t RecordCall(void* data, uint32_t kind, void* record)
{
    Heard* heard = static_cast<Heard*>(data);
    ++heard->calls;
    if (kind == YOS_CALLBACK_CORE)
    {
        const YOS_CALLBACK_EVENT* event = static_cast<const YOS_CALLBACK_EVENT*>(record);
        std::lock_guard<std::mutex> guard(heard->lock);
        heard->codes.push_back(event->code);
        heard->values.push_back(event->value);
        heard->threads.push_back(YOSGetThreadId());
    }
    return 1;
}

// Iterates the default main context until the condition holds.
bool IterateUntil(const std::function<bool()>& condition)
{
    return yoreltest::WaitFor([&] {
        while (g_main_context_iteration(nullptr, FALSE))
        {
        }
        return condition();
    });
}

std::vector<uint32_t> Slice(const std::vector<uint32_t>& codes, size_t from, size_t count)
{
    return std::vector<uint32_t>(codes.begin() + static_cast<long>(from),
                                 codes.begin() + static_cast<long>(std::min(codes.size(), from + count)));
}

class CoreRunTest : public ::testing::Test
{
protected:
    void SetUp() override { m_core = CreateCore(2); }
    void TearDown() override { m_core->Release(); }
    YOSSystemImpl* System() { return g_pYOSSystem.Get(); }

    YOSCore* m_core = nullptr;
};

TEST_F(CoreRunTest, SequencesReportTheirCodesInOrder)
{
    struct Case
    {
        uint32_t flags;
        std::vector<uint32_t> start;
        std::vector<uint32_t> stop;
    };
    const Case cases[] = {
        {YOS_CORE_RUN_THREAD | YOS_CORE_RUN_SERVICES, {0, 2, 6, 4, 8, 10}, {1, 5, 9, 3, 7, 11}},
        {YOS_CORE_RUN_THREAD, {0, 2, 6, 10}, {1, 3, 7, 11}},
        {YOS_CORE_RUN_SERVICES, {0, 2, 6, 4, 8, 10}, {1, 5, 9, 3, 7, 11}},
        {0, {0, 2, 6, 10}, {1, 3, 7, 11}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        Heard heard;
        ASSERT_EQ(m_core->Run(c.flags, &RecordCall, &heard), 1);
        ASSERT_TRUE(yoreltest::WaitFor([&] { return heard.Has(YOS_CORE_STARTED); }));
        EXPECT_EQ(heard.Codes(), c.start);
        EXPECT_EQ(m_core->Run(c.flags, &RecordCall, &heard), 0) << "a run is going on";
        ASSERT_EQ(m_core->Quit(), 1);
        ASSERT_TRUE(yoreltest::WaitFor([&] { return heard.Has(YOS_CORE_STOPPED); }));
        EXPECT_EQ(Slice(heard.Codes(), c.start.size(), 100), c.stop);
        EXPECT_EQ(m_core->Quit(), 0) << "no run any more";
        // With the thread flag the sequences run on "System Thread".
        std::lock_guard<std::mutex> guard(heard.lock);
        for (int32_t thread : heard.threads)
            EXPECT_EQ(thread != YOSGetThreadId(), (c.flags & YOS_CORE_RUN_THREAD) != 0);
    }
}

TEST_F(CoreRunTest, QuitBeforeTheWorkerWaitsIsNotLost)
{
    Heard heard;
    ASSERT_EQ(m_core->Run(YOS_CORE_RUN_THREAD | YOS_CORE_RUN_SERVICES, &RecordCall, &heard), 1);
    ASSERT_EQ(m_core->Quit(), 1);
    ASSERT_TRUE(yoreltest::WaitFor([&] { return heard.Has(YOS_CORE_STOPPED); }));
    EXPECT_EQ(heard.Codes(), (std::vector<uint32_t>{0, 2, 6, 4, 8, 10, 1, 5, 9, 3, 7, 11}));
    // The system service reports to the run's callback; a run with none does nothing.
    EXPECT_EQ(m_core->Run(YOS_CORE_RUN_THREAD, nullptr, nullptr), 1);
    EXPECT_EQ(m_core->Quit(), 1);
}

TEST_F(CoreRunTest, ARunWhoseThreadCannotStartFailsAtOnceAndIsLogged)
{
    Heard heard;
    std::atomic<int> answer{-1};
    {
        yoreltest::ThreadCreationFails fails;
        // On a thread of the test's own, so that a run that waits for ever
        // shows as a failure rather than a test that never ends.
        std::thread caller([&] {
            answer = m_core->RunWithArguments(YOS_CORE_RUN_THREAD | YOS_CORE_RUN_SERVICES, &RecordCall, &heard,
                                              &IID_YOSSystem, 1);
        });
        if (!yoreltest::WaitFor([&] { return answer >= 0; }))
        {
            std::fprintf(stderr, "RunWithArguments waits for a thread that was never made\n");
            std::_Exit(1);
        }
        caller.join();
    }
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(heard.calls, 0) << "no sequence ran";
    EXPECT_EQ(m_core->Quit(), 0) << "no run is going on";
    EXPECT_EQ(yoreltest::TextsFrom(yoreltest::ReadLogRing(), "_AbandonRun"),
              std::vector<std::string>{"The system thread could not be started: the run ends"});
    // The system service no longer reports to the failed run's callback.
    EXPECT_EQ(System()->Shutdown(0), 0);
    EXPECT_EQ(heard.calls, 0);

    // Once threads can be made again, the next run goes through.
    ASSERT_EQ(m_core->Run(YOS_CORE_RUN_THREAD, &RecordCall, &heard), 1);
    ASSERT_TRUE(yoreltest::WaitFor([&] { return heard.Has(YOS_CORE_STARTED); }));
    ASSERT_EQ(m_core->Quit(), 1);
    ASSERT_TRUE(yoreltest::WaitFor([&] { return heard.Has(YOS_CORE_STOPPED); }));
}

TEST(CommandLine, SwitchesAreWholeWords)
{
    struct Case
    {
        const wchar_t* line;
        uint32_t flags;
    };
    const Case cases[] = {
        {nullptr, 0},
        {L"", 0},
        {L"\"-noui\" \"-install\"", YOS_RUN_FLAG_NOUI | YOS_RUN_FLAG_INSTALL},
        {L"-silent -d", YOS_RUN_FLAG_SILENT | YOS_RUN_FLAG_D},
        // A file name that holds a switch is no switch.
        {L"\"lesson-silent.ink\"", 0},
        {L"\"my-document.ink\"", 0},
        {L"lesson-install -noui", YOS_RUN_FLAG_NOUI},
        {L"\"-d foo\"", 0},
        {L"-dx <CLOSE>", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseRunFlags(c.line), c.flags) << (c.line != nullptr ? YDKToUTF8(c.line) : "null");
}

TEST(CommandLine, SplitsIntoPlainAndCommandWords)
{
    struct Case
    {
        const wchar_t* line;
        bool none;
        std::vector<std::wstring> words;
        std::vector<std::wstring> commands;
    };
    const Case cases[] = {
        {L"\"my file.ink\" <CLOSE> -silent last", false, {L"my file.ink", L"last"}, {L"<CLOSE>"}},
        {L"\"my file.ink\" \"<CLOSE>\" \"-silent\" \"last\"", false, {L"my file.ink", L"last"}, {L"<CLOSE>"}},
        // Inner quotes of an XML command stay; the outer ones go.
        {L"\"<COMMAND NAME=\"X\"/>\"", false, {}, {L"<COMMAND NAME=\"X\"/>"}},
        // A blank between inner quotes lies outside quotes by the count: two
        // halves, neither of them a command.
        {L"\"<C N=\"a b\"/>\"", false, {L"<C N=\"a", L"b\"/>"}, {}},
        {L"-install -silent", true, {}, {}},
        {L"\"-d\" \"-noui\"", true, {}, {}},
        {L"\"unfinished", true, {}, {}},
        {L"", true, {}, {}},
        {nullptr, true, {}, {}},
        {L"a  b", false, {L"a", L"b"}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line != nullptr ? YDKToUTF8(c.line) : "null");
        YOS_APP_ARGUMENTS* arguments = SplitCommandLine(c.line);
        ASSERT_EQ(arguments == nullptr, c.none);
        if (arguments == nullptr)
            continue;
        EXPECT_EQ(std::vector<std::wstring>(arguments->words, arguments->words + arguments->wordCount), c.words);
        EXPECT_EQ(std::vector<std::wstring>(arguments->commands, arguments->commands + arguments->commandCount),
                  c.commands);
        YOSFreeAppArguments(arguments);
    }
}

// One call for the main thread: where and in which order it ran.
struct MainCall
{
    YOSBOOL answer;
    int32_t thread = 0;
    int order = 0;
};
std::atomic<int> g_nMainCallOrder{0};

YOSBOOL RunMainCall(void* argument)
{
    MainCall* call = static_cast<MainCall*>(argument);
    call->thread = YOSGetThreadId();
    call->order = ++g_nMainCallOrder;
    return call->answer;
}

TEST_F(CoreRunTest, MainThreadCallsFromThreeThreadsRunInQueueOrder)
{
    YOSInstallGdkLock();
    YOSSetMainLoopRunning(true);
    MainCall calls[4] = {{1}, {0}, {1}, {0}};
    // Read by this thread while the workers write them.
    std::atomic<YOSBOOL> results[4] = {9, 9, 9, 9};
    std::vector<std::thread> workers;
    for (int i = 0; i < 3; ++i)
    {
        workers.emplace_back([&, i] {
            // A caller holding the GDK lock lets go of it while it waits.
            YOSEnterGdkLock();
            results[i] = System()->RunOnMainThread(&RunMainCall, &calls[i]);
            YOSLeaveGdkLock();
        });
        // The next thread queues only once this one's call waits.
        ASSERT_TRUE(yoreltest::WaitFor([&] { return System()->GetQueuedCallCount() == static_cast<size_t>(i + 1); }));
    }
    ASSERT_TRUE(IterateUntil([&] { return results[2] != 9; }));
    for (std::thread& worker : workers)
        worker.join();
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(results[i].load(), calls[i].answer) << i;
        EXPECT_EQ(calls[i].thread, YOSGetThreadId()) << i;
        EXPECT_EQ(calls[i].order, i + 1) << i;
    }

    // A call still queued when the main loop ends runs when its owner drains
    // the queue, not never.
    std::thread late([&] { results[3] = System()->RunOnMainThread(&RunMainCall, &calls[3]); });
    ASSERT_TRUE(yoreltest::WaitFor([&] { return System()->GetQueuedCallCount() == 1; }));
    YOSSetMainLoopRunning(false);
    System()->RunQueuedCalls();
    late.join();
    EXPECT_EQ(results[3].load(), 0);
    EXPECT_EQ(calls[3].order, 4);
}

TEST_F(CoreRunTest, MainThreadCallRunsAtOnceOnTheMainThreadOrWithoutMainLoop)
{
    MainCall here = {1};
    EXPECT_EQ(System()->RunOnMainThread(&RunMainCall, &here), 1);
    EXPECT_EQ(here.thread, YOSGetThreadId());

    // Nothing serves the queue: the call runs on its own thread at once.
    MainCall there = {0};
    YOSBOOL result = 9;
    int32_t worker = 0;
    std::thread([&] {
        worker = YOSGetThreadId();
        result = System()->RunOnMainThread(&RunMainCall, &there);
    }).join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(there.thread, worker);
    EXPECT_EQ(System()->RunOnMainThread(nullptr, nullptr), 0);
}

TEST_F(CoreRunTest, CallbackThatRunsTheCallGivesItsResult)
{
    System()->SetCallback(
        [](void*, uint32_t kind, void* record) -> uint32_t {
            if (kind != YOS_CALLBACK_MAIN_THREAD)
                return 0;
            YOS_MAIN_THREAD_CALL* call = static_cast<YOS_MAIN_THREAD_CALL*>(record);
            call->result = call->function(call->argument);
            return 1;
        },
        nullptr);
    MainCall call = {1};
    EXPECT_EQ(System()->RunOnMainThread(&RunMainCall, &call), 1);
    EXPECT_EQ(call.order, g_nMainCallOrder.load());
    // A callback that does not handle the call leaves it to the service.
    System()->SetCallback([](void*, uint32_t, void*) -> uint32_t { return 0; }, nullptr);
    MainCall again = {0};
    EXPECT_EQ(System()->RunOnMainThread(&RunMainCall, &again), 0);
    EXPECT_NE(again.order, 0);
}

// System events cast by the service, by code.
class SystemEvents final : public YOSEventListenerCallback
{
public:
    void OnEvent(YOSEvent* event) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_codes.push_back(YOSEventCode(event->GetCode()));
    }
    std::vector<uint32_t> Codes()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_codes;
    }

private:
    std::mutex m_lock;
    std::vector<uint32_t> m_codes;
};

TEST_F(CoreRunTest, ShutdownRunsOnceAndBusyChangesAreCast)
{
    SystemEvents events;
    YDKPtr<YOSEventListener> listener;
    ASSERT_TRUE(g_pYOSEventFactory->CreateEventListener(&events, 0, &listener));
    ASSERT_TRUE(System()->AddListener(listener));
    Heard heard;
    System()->SetCallback(&RecordCall, &heard);

    EXPECT_TRUE(System()->BeginBusy());
    EXPECT_FALSE(System()->IsIdle());
    System()->EndBusy();
    EXPECT_TRUE(System()->IsIdle());
    // Not the bus host: no restart value, nobody else terminated.
    EXPECT_EQ(System()->Shutdown(YOS_SHUTDOWN_RESTART | YOS_SHUTDOWN_TERMINATE_ALL), 1);
    EXPECT_EQ(System()->Shutdown(0), 1);
    EXPECT_TRUE(System()->BeginBusy());
    System()->EndBusy();

    EXPECT_EQ(events.Codes(), (std::vector<uint32_t>{0, 0, 1, 2}));
    EXPECT_EQ(heard.Codes(), (std::vector<uint32_t>{YOS_CORE_QUIT_REQUESTED}));
    EXPECT_EQ(heard.values, (std::vector<uint32_t>{0}));
    System()->RemoveListener(listener);
}

TEST(CoreRunHost, RestartIsAskedOnlyInTheBusHost)
{
    YOSCore* core = CreateCore(1);
    Heard heard;
    g_pYOSSystem->SetCallback(&RecordCall, &heard);
    EXPECT_EQ(g_pYOSSystem->Shutdown(YOS_SHUTDOWN_RESTART), 1);
    EXPECT_EQ(heard.values, (std::vector<uint32_t>{1}));
    // Without a callback a shutdown answers 0.
    core->Release();
    YOSSystemImpl* alone = new YOSSystemImpl();
    EXPECT_EQ(alone->Shutdown(0), 0);
    alone->Release();
}

TEST_F(CoreRunTest, Sigusr1AsksForShutdownAndSighupIsIgnored)
{
    Heard heard;
    System()->SetCallback(&RecordCall, &heard);
    ASSERT_EQ(::raise(SIGHUP), 0);
    ASSERT_EQ(::kill(::getpid(), SIGUSR1), 0);
    ASSERT_EQ(::kill(::getpid(), SIGUSR1), 0);
    ASSERT_TRUE(IterateUntil([&] { return heard.Has(YOS_CORE_QUIT_REQUESTED); }));
    IterateUntil([] { return true; });
    EXPECT_EQ(heard.Codes(), (std::vector<uint32_t>{YOS_CORE_QUIT_REQUESTED}));
    EXPECT_TRUE(System()->IsShuttingDown());
}

TEST_F(CoreRunTest, CoreAndSystemKeepTheInterfaceContract)
{
    yoreltest::ExpectInterfaceContract(m_core, {IID_YOSCore});
    yoreltest::ExpectInterfaceContract(static_cast<YOSSystem*>(System()), {IID_YOSSystem, IID_YOSEventCaster});
}
} // namespace
