// Named and system threads, the thread manager's list, and a thread whose
// callback throws.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ThreadCreationSwitch.h"
#include "YOSCoreFunctions.h"
#include "YOSCoreImpl.h"
#include "YOSDebugImpl.h"
#include "YOSObject.h"
#include "YOSThreadImpl.h"
#include "YorelTestSupport.h"

namespace
{
// Runs until released; counts its runs.
class GateCallback final : public YOSThreadCallback
{
public:
    void Run() override
    {
        // The count goes up before running is set, so a test that sees running as true also sees
        // the new count.
        ++runs;
        running = true;
        while (!open)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        running = false;
    }
    std::atomic<int> runs{0};
    std::atomic<bool> running{false};
    // Run never closes the gate again, so a test that wants a second blocking run has to set this
    // back to false first.
    std::atomic<bool> open{false};
};

class CoreThreads : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pCore = CreateCore(2);
        // The factory and manager pointers are borrowed from the global holders without a
        // reference of their own, and are used only while the core is held.
        m_pFactory = g_pYOSThreadFactory.Get();
        m_pManager = g_pYOSThreadManager.Get();
    }
    void TearDown() override
    {
        // Every test lets go of its threads; ended procedures let go of theirs.
        EXPECT_TRUE(yoreltest::WaitFor([&] { return Listed(0, 0).empty(); }));
        // An answer of 0 means that nothing still holds the core, which is why the threads have to
        // be gone first.
        EXPECT_EQ(m_pCore->Release(), 0);
    }

    // The caller owns the reference it gets back and must release it. The callback may be null as
    // long as the thread is never started.
    YOSThread* NewThread(YOSThreadCallback* callback, const wchar_t* name, uint32_t flags = 0)
    {
        YOSThread* thread = nullptr;
        EXPECT_TRUE(m_pFactory->CreateThread(callback, name, 3, flags, &thread));
        return thread;
    }

    // The result holds plain pointers without references. They are good for comparing, and may be
    // followed only while the caller holds the thread itself.
    std::vector<YOSThread*> Listed(uint32_t required, uint32_t excluded)
    {
        YOSList* list = nullptr;
        EXPECT_TRUE(m_pManager->GetThreads(required, excluded, &list));
        std::vector<YOSThread*> threads;
        YOSInterface* element = nullptr;
        // PopHead hands a reference to the caller for each element, so each one has to be released
        // here or the thread would never leave the manager's list.
        while (list->PopHead(&element))
        {
            threads.push_back(static_cast<YOSThread*>(element));
            element->Release(); // the caller's own reference keeps the thread alive
        }
        list->Release();
        return threads;
    }

    static std::wstring NameOf(YOSThread* thread)
    {
        YOSString* name = nullptr;
        // A thread that answers no name leaves nothing to release, so the helper returns a marker
        // text instead.
        if (!thread->GetName(&name))
            return L"<none>";
        std::wstring text = name->GetBuffer();
        name->Release();
        return text;
    }

    YOSCore* m_pCore = nullptr;
    YOSThreadFactory* m_pFactory = nullptr;
    YOSThreadManager* m_pManager = nullptr;
};
} // namespace

TEST_F(CoreThreads, NamedThreadStartsStopsAndRestarts)
{
    GateCallback gate;
    YOSThread* thread = NewThread(&gate, L"Worker");
    EXPECT_EQ(NameOf(thread), L"Worker");
    EXPECT_FALSE(thread->IsRunning());

    for (int run = 1; run <= 2; ++run)
    {
        SCOPED_TRACE(run);
        // The gate has to be closed again before each Start, otherwise the second run would end at
        // once and the checks on a running thread would fail.
        gate.open = false;
        ASSERT_TRUE(thread->Start());
        EXPECT_TRUE(thread->IsRunning());
        EXPECT_TRUE(thread->Start()) << "starting a running thread is a no-op";
        // IsRunning is already true when Start returns, but the callback may not have begun yet.
        // Waiting for both values makes sure that this run, not the one before, is inside the
        // callback.
        ASSERT_TRUE(yoreltest::WaitFor([&] { return gate.runs == run && gate.running; }));
        EXPECT_FALSE(thread->IsCurrentThread());

        std::atomic<bool> stopped{false};
        // Stop blocks until the gate opens, and this thread has to open it, so the call is made
        // from a second thread.
        std::thread stopper([&] {
            thread->Stop();
            stopped = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(stopped) << "Stop waits for the callback to return";
        gate.open = true;
        stopper.join();
        // Stop has returned, so the callback has too, and the flag can be checked without waiting.
        EXPECT_FALSE(gate.running);
        EXPECT_FALSE(thread->IsRunning());
    }
    EXPECT_EQ(gate.runs, 2);
    thread->Release();
}

TEST_F(CoreThreads, SetStateStartsAndStopsWithoutHoldingTheThreadsLock)
{
    GateCallback gate;
    YOSThread* thread = NewThread(&gate, L"Stateful");
    // The first argument names the bits to clear and the second the bits to set, so this call
    // starts the thread and the later one with the arguments exchanged stops it.
    ASSERT_TRUE(thread->SetState(0, YOS_THREAD_STATE_RUNNING));
    ASSERT_TRUE(yoreltest::WaitFor([&] { return gate.running.load(); }));
    EXPECT_EQ(thread->GetState() & YOS_THREAD_STATE_RUNNING, YOS_THREAD_STATE_RUNNING);
    // The gate opens only after a delay, so the SetState below really has to wait for the
    // callback. It needs a helper thread because this one is blocked meanwhile.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        gate.open = true;
    });
    EXPECT_TRUE(thread->SetState(YOS_THREAD_STATE_RUNNING, 0));
    EXPECT_FALSE(thread->IsRunning());
    opener.join();
    thread->Release();
}

TEST_F(CoreThreads, StartAnswers0AndKeepsNothingWhenNoThreadCanBeMade)
{
    for (const uint32_t flags : {0u, YOS_THREAD_FLAG_SYSTEM})
    {
        SCOPED_TRACE(flags);
        GateCallback gate;
        // The gate is open from the beginning, so the one start that succeeds runs through without
        // blocking.
        gate.open = true;
        YOSThread* thread = NewThread(&gate, L"Refused", flags);
        // Retain answers the count including the new reference, which is given back right away.
        // The same pair of calls after the failures must give the same number.
        const int32_t references = thread->Retain();
        thread->Release();
        const int refusedBefore = yoreltest::RefusedThreadCreations();
        {
            // Thread creation fails only while this object lives, so the block marks exactly the
            // calls that are meant to fail.
            yoreltest::ThreadCreationFails fails;
            EXPECT_EQ(thread->Start(), 0);
            EXPECT_FALSE(thread->IsRunning());
            EXPECT_EQ(thread->SetState(0, YOS_THREAD_STATE_RUNNING), 0);
            EXPECT_EQ(thread->GetState() & YOS_THREAD_STATE_RUNNING, 0u);
            EXPECT_TRUE(thread->Stop()) << "stopping a thread that never ran";
        }
        // Start and SetState each tried to create one thread. The difference is taken because
        // earlier passes have already raised the counter.
        EXPECT_EQ(yoreltest::RefusedThreadCreations() - refusedBefore, 2);
        EXPECT_EQ(thread->Retain(), references) << "a failed start keeps no reference";
        thread->Release();
        EXPECT_EQ(gate.runs, 0);

        // The same object starts once threads can be made again.
        ASSERT_TRUE(thread->Start());
        EXPECT_TRUE(yoreltest::WaitFor([&] { return gate.runs == 1 && !thread->IsRunning(); }));
        // The run is already over; the call still has to return normally before the thread and
        // then the gate go away.
        thread->Stop();
        thread->Release();
    }
}

TEST_F(CoreThreads, StopFromTheThreadsOwnCallbackReturnsAtOnce)
{
    struct SelfStopper final : YOSThreadCallback
    {
        void Run() override
        {
            // Waiting for the callback to end would block forever here, since the callback itself
            // is the caller. Stop has to recognize its own thread and return.
            self->Stop();
            wasCurrent = self->IsCurrentThread() != 0;
            YOSThread* found = nullptr;
            // FindThread answers the calling thread's own object with a reference added, hence the
            // Release after the comparison.
            foundSelf = g_pYOSThreadManager->FindThread(&found) && found == self;
            if (found != nullptr)
                found->Release();
            // This is written last, so once the test sees it the other two results are final.
            done = true;
        }
        YOSThread* self = nullptr;
        std::atomic<bool> wasCurrent{false};
        std::atomic<bool> foundSelf{false};
        std::atomic<bool> done{false};
    } callback;
    YOSThread* thread = NewThread(&callback, L"SelfStopper");
    // The callback can learn its thread only after creation, so the pointer is filled in before
    // Start, when nothing else reads it yet.
    callback.self = thread;
    ASSERT_TRUE(thread->Start());
    ASSERT_TRUE(yoreltest::WaitFor([&] { return callback.done.load(); }));
    EXPECT_TRUE(callback.wasCurrent);
    EXPECT_TRUE(callback.foundSelf);
    // From outside, Stop waits for the callback, which lives on this stack, to finish.
    thread->Stop();
    // The invalid start value shows that a failed lookup writes null instead of leaving the
    // pointer alone.
    YOSThread* found = reinterpret_cast<YOSThread*>(1);
    EXPECT_FALSE(m_pManager->FindThread(&found)) << "the test's own thread is not a core thread";
    EXPECT_EQ(found, nullptr);
    thread->Release();
}

TEST_F(CoreThreads, ManagerListsRegisteredThreadsByState)
{
    GateCallback gate;
    YOSThread* first = NewThread(&gate, L"First");
    YOSThread* second = NewThread(&gate, L"Second");
    // Ids are handed out one after another, and nothing else creates a thread between these two.
    EXPECT_EQ(second->GetId(), first->GetId() + 1);
    YOSThread* system = NewThread(&gate, L"Ignored", YOS_THREAD_FLAG_SYSTEM);

    EXPECT_EQ(Listed(0, 0), std::vector<YOSThread*>({first, second})) << "system threads are not listed";
    // Only the second thread is started, so the required mask selects it and the excluded mask
    // leaves the first.
    ASSERT_TRUE(second->Start());
    EXPECT_EQ(Listed(YOS_THREAD_STATE_RUNNING, 0), std::vector<YOSThread*>({second}));
    EXPECT_EQ(Listed(0, YOS_THREAD_STATE_RUNNING), std::vector<YOSThread*>({first}));
    gate.open = true;
    second->Stop();

    EXPECT_EQ(NameOf(system), L"<none>") << "a system thread answers no name";
    void* source = reinterpret_cast<void*>(1);
    // A system thread has no event source to offer, just as it answers no name.
    EXPECT_FALSE(system->GetEventSource(reinterpret_cast<YOSEventSource**>(&source)));
    system->Release();
    second->Release();
    // The ended procedure lets go of its own reference just after Stop returns.
    EXPECT_TRUE(yoreltest::WaitFor([&] { return Listed(0, 0) == std::vector<YOSThread*>({first}); }))
        << "released threads leave the list";
    first->Release();
    EXPECT_TRUE(Listed(0, 0).empty());
}

TEST_F(CoreThreads, AThreadHeldByAListingLeavesTheListWhenTheListingLetsGo)
{
    YOSThread* thread = NewThread(nullptr, L"Listed");
    // Retain answers 5: one reference of the creator, three of the manager and the one just added.
    // The Release below takes the count back to 4.
    EXPECT_EQ(thread->Retain(), 5) << "the creator's reference and three of the manager's";
    thread->Release();
    YOSList* listing = nullptr;
    m_pManager->GetThreads(0, 0, &listing);
    // The creator's reference is gone, but the listing still holds one, so the thread must stay
    // registered. The shorter listing made by the next check must not remove it either.
    thread->Release();
    EXPECT_EQ(Listed(0, 0), std::vector<YOSThread*>({thread}));
    // This drops the last reference from outside the manager, which is the point at which the
    // thread leaves the list.
    listing->Release();
    EXPECT_TRUE(Listed(0, 0).empty());
}

TEST_F(CoreThreads, ListingsRacingTheLastReleaseUnregisterEachThreadOnce)
{
    std::vector<YOSThread*> threads;
    for (int i = 0; i < 200; ++i)
        threads.push_back(NewThread(nullptr, L"Racer"));
    std::atomic<bool> done{false};
    std::vector<std::thread> listers;
    for (int i = 0; i < 3; ++i)
        listers.emplace_back([&] {
            // A listing may hold the last outside reference to a thread, so either the lister or
            // the main thread can be the one to unregister it. Whoever it is, it has to happen
            // once for each thread.
            while (!done)
            {
                YOSList* list = nullptr;
                m_pManager->GetThreads(0, 0, &list);
                list->Release();
            }
        });
    for (YOSThread* thread : threads)
        thread->Release();
    // The listers keep going until all 200 threads are released, so the race covers the whole
    // loop.
    done = true;
    for (std::thread& lister : listers)
        lister.join();
    EXPECT_TRUE(Listed(0, 0).empty());
}

TEST_F(CoreThreads, LastReleasesRacingTheManagersShutdownAnnounceThroughALiveSource)
{
    // Initialize and Shutdown are called on the implementation class, not on the interface pointer
    // that the fixture holds.
    auto* manager = static_cast<YOSThreadManagerImpl*>(m_pManager);
    for (int round = 0; round < 20; ++round)
    {
        // The round before ended in Shutdown, so the manager has to be brought up again.
        manager->Initialize();
        std::vector<YOSThread*> threads;
        for (int i = 0; i < 1000; ++i)
            threads.push_back(NewThread(nullptr, L"Racer"));
        // The counter rises after each Release. Once it reaches 500 of 1000, the shutdown starts
        // while the other half may still be on its way.
        std::atomic<size_t> released{0};
        std::thread releaser([&] {
            for (YOSThread* thread : threads)
            {
                thread->Release();
                ++released;
            }
        });
        // Shut down while the removals are being announced.
        while (released < threads.size() / 2)
            std::this_thread::yield();
        manager->Shutdown();
        releaser.join();
        // The list still has to answer after the shutdown, and threads released after it must have
        // left as well.
        EXPECT_TRUE(Listed(0, 0).empty());
    }
}

TEST_F(CoreThreads, ThreadIdsAreCachedPerThread)
{
    const int32_t mine = YOSGetThreadId();
    EXPECT_EQ(YOSGetThreadId(), mine);
    EXPECT_EQ(mine, static_cast<int32_t>(::gettid()));
    int32_t other = 0;
    // The temporary thread is joined in the same statement, so other is final when it is read. The
    // new thread must get its own id and not the one cached for this thread.
    std::thread([&] { other = YOSGetThreadId(); }).join();
    EXPECT_NE(other, mine);
    EXPECT_GT(other, 0);
}

namespace
{
struct Thrower final : YOSThreadCallback
{
    // An int is thrown, so a handler for std::exception alone would not catch it.
    void Run() override { throw 42; }
};

// Starts a thread whose callback throws in a child process; answers the
// child's wait status.
int StatusOfThrowingChild(YOSThreadFactory* factory, const wchar_t* name, uint32_t flags)
{
    // The child gets a copy of the process with only the calling thread, so the thrower's thread
    // is created anew in it and the test process itself survives.
    const pid_t child = ::fork();
    if (child == 0)
    {
        Thrower thrower;
        YOSThread* thread = nullptr;
        factory->CreateThread(&thrower, name, 3, flags, &thread);
        // The new thread is expected to end the whole child process. The loop below keeps this
        // thread from returning into the test runner in the meantime.
        thread->Start();
        for (;;)
            ::pause();
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

// The child wrote the records and the parent reads them here, so the log has to be shared across
// the fork. Reading also uses records up: the second check expects only the newer message.
std::vector<std::string> UnreadTexts(const char* function)
{
    std::vector<std::string> texts;
    YOSDebugImpl* logger = static_cast<YOSDebugImpl*>(g_pYOSDebug.Get());
    std::vector<YOS_LOG_RECORD> records(64);
    uint32_t read = 0, written = 0;
    const uint32_t count = logger->GetRecords(records.data(), 64, &read, &written, 1000);
    // Other functions may have logged as well, so only records whose function name matches are
    // kept.
    for (uint32_t i = 0; i < count; ++i)
        if (std::string(records[i].function) == function)
            texts.push_back(records[i].text);
    return texts;
}
} // namespace

TEST_F(CoreThreads, AnExceptionEscapingACallbackEndsTheProcessWithStatus255AfterLogging)
{
    const int status = StatusOfThrowingChild(m_pFactory, L"Thrower", 0);
    // An uncaught exception would normally end the process through a signal. A regular exit shows
    // that the thread procedure caught it and ended the process itself.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
    EXPECT_EQ(UnreadTexts("ThreadProc"),
              std::vector<std::string>({"Unhandled exception caught in thread 'Thrower' ending"}));

    // The name passed for a system thread is not used; the message says 'System Thread' instead of
    // 'Given'.
    const int systemStatus = StatusOfThrowingChild(m_pFactory, L"Given", YOS_THREAD_FLAG_SYSTEM);
    ASSERT_TRUE(WIFEXITED(systemStatus));
    EXPECT_EQ(WEXITSTATUS(systemStatus), 255);
    EXPECT_EQ(UnreadTexts("ThreadProc"),
              std::vector<std::string>({"Unhandled exception caught in thread 'System Thread' ending"}));
}
