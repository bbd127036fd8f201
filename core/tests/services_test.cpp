// Services, service callbacks and the service manager; thread events.
#include "events_test_support.h"

#include <string>

#include "YOSObject.h"
#include "YOSServiceManagerImpl.h"
#include "YOSThreadImpl.h"

using eventstest::CoreTest;
using eventstest::Gate;
using eventstest::Recorder;

namespace
{
// Appends "+name" on start and "-name" on stop to a shared log.
class LoggingCallback final : public YOSServiceCallback
{
public:
    // The log is borrowed and must outlive the callback. accept is the answer given to both start
    // and stop, so a callback built with 0 refuses either one.
    LoggingCallback(std::string name, std::vector<std::string>* log, YOSBOOL accept = 1)
        : m_name(std::move(name)), m_pLog(log), m_accept(accept)
    {
    }
    YOSBOOL OnServiceStart() override
    {
        // The entry is logged before the answer is given, so a refused start shows up in the log
        // as well. The tests use this to tell "called and refused" from "not called".
        m_pLog->push_back("+" + m_name);
        if (onStart)
            onStart();
        return m_accept;
    }
    YOSBOOL OnServiceStop() override
    {
        m_pLog->push_back("-" + m_name);
        return m_accept;
    }
    // Optional hook that runs inside OnServiceStart, on the thread that is starting the service
    // and after the "+name" entry. It is empty by default, hence the check before the call.
    std::function<void()> onStart;

private:
    std::string m_name;
    std::vector<std::string>* m_pLog;
    YOSBOOL m_accept;
};

class Services : public CoreTest
{
protected:
    // A failed creation is reported with EXPECT, because gtest's ASSERT macros need a function
    // returning void. The test then goes on with whatever the pointer holds.
    YDKPtr<YOSService> NewService(const wchar_t* name, YOSServiceCallback* callback, uint32_t flags = 0)
    {
        YDKPtr<YOSService> service;
        EXPECT_TRUE(g_pYOSServiceFactory->CreateService(name, L"A test service", callback, flags, &service));
        return service;
    }
    // Lists service names by state bits: required bits must be set, excluded bits must be clear.
    // Names(RUNNING, 0) gives the running services, Names(0, RUNNING) the others, and Names(0, 0)
    // filters nothing. The order of the manager's list is kept, which the tests compare.
    static std::vector<std::wstring> Names(uint32_t required, uint32_t excluded)
    {
        YOSList* list = nullptr;
        EXPECT_TRUE(g_pYOSServiceManager->GetServices(required, excluded, &list));
        std::vector<std::wstring> names;
        YOSInterface* element = nullptr;
        // PopHead hands over a reference with the element, so each one is released here in
        // addition to the list itself. A forgotten release would keep a service registered and
        // spoil the later counts.
        while (list->PopHead(&element))
        {
            YOSString* name = nullptr;
            if (static_cast<YOSService*>(element)->GetName(&name))
            {
                names.push_back(name->GetBuffer());
                name->Release();
            }
            element->Release();
        }
        list->Release();
        return names;
    }
    static YDKPtr<YOSEventSource> SourceOf(YOSService* service)
    {
        YDKPtr<YOSEventSource> source;
        EXPECT_TRUE(service->GetEventSource(&source));
        return source;
    }
    // Packs the event type into the bits from 16 up and the code into the low bits, with 0x100 set
    // between them. With a type of 5, code 3 would give 0x50103. Codes must stay below 0x100 or
    // they would run into that bit.
    static YOS_EVENT_ID ServiceEvent(uint32_t code) { return (g_nYOSEventTypeService << 16) | 0x100 | code; }
    static YOS_EVENT_ID ThreadEvent(uint32_t code) { return (g_nYOSEventTypeThread << 16) | 0x100 | code; }
};

// Keeps a thread inside Run until the test opens the gate, so that the test can act on a thread
// that is known not to have finished.
struct GateCallback final : YOSThreadCallback
{
    void Run() override { gate.Wait(); }
    Gate gate;
};
} // namespace

TEST_F(Services, SystemServicesComesFirstWithIdZeroAndFlagTwo)
{
    YDKPtr<YOSService> first;
    {
        YOSList* list = nullptr;
        ASSERT_TRUE(g_pYOSServiceManager->GetServices(0, 0, &list));
        YOSInterface* head = nullptr;
        ASSERT_TRUE(list->GetHead(&head));
        // The service is used after the list is released, so it has to be kept alive by this
        // pointer and not by the list.
        first.Assign(static_cast<YOSService*>(head));
        list->Release();
    }
    YDKPtr<YOSString> name, description;
    ASSERT_TRUE(first->GetName(&name));
    ASSERT_TRUE(first->GetDescription(&description));
    EXPECT_STREQ(name->GetBuffer(), L"System Services");
    EXPECT_STREQ(description->GetBuffer(), L"This service manages system and module services.");
    EXPECT_EQ(first->GetId(), 0u);
    EXPECT_EQ(first->GetState(), 2u);

    std::vector<std::string> log;
    LoggingCallback callback("module", &log);
    // System Services has id 0, so the next service gets 1. The creation flags come back unchanged
    // as the state, which shows that creating a service does not start it.
    YDKPtr<YOSService> module = NewService(L"Module", &callback, 0x40);
    EXPECT_EQ(module->GetId(), 1u);
    EXPECT_EQ(module->GetState(), 0x40u);
    yoreltest::ExpectInterfaceContract(module, {IID_YOSService});
    yoreltest::ExpectInterfaceContract(g_pYOSServiceManager.Get(), {IID_YOSServiceManager});
    yoreltest::ExpectInterfaceContract(g_pYOSServiceFactory.Get(), {IID_YOSServiceFactory});
}

// Adding a callback before the start only registers it. The exact log comparisons check both the
// order and that nothing is called twice or too early.
TEST_F(Services, StartRunsSystemServicesFirstAndCallbacksInOrderStopReverses)
{
    std::vector<std::string> log;
    LoggingCallback a("a", &log), b("b", &log), late("late", &log), service("service", &log);
    EXPECT_TRUE(YOSAddServiceCallback(&a));
    EXPECT_TRUE(YOSAddServiceCallback(&b));
    EXPECT_FALSE(YOSAddServiceCallback(&a)) << "a duplicate is refused";
    YDKPtr<YOSService> own = NewService(L"Own", &service);

    StartServices();
    EXPECT_EQ(log, (std::vector<std::string>{"+a", "+b", "+service"}))
        << "the callbacks start with System Services, the services after it";
    EXPECT_EQ(Names(YOS_SERVICE_STATE_RUNNING, 0), (std::vector<std::wstring>{L"System Services", L"Own"}));

    log.clear();
    EXPECT_TRUE(YOSAddServiceCallback(&late));
    EXPECT_EQ(log, std::vector<std::string>{"+late"}) << "started at once while the services run";
    // While the services run, removing a callback also stops it on the spot, which mirrors the
    // immediate start on adding.
    EXPECT_TRUE(YOSRemoveServiceCallback(&late));
    EXPECT_EQ(log, (std::vector<std::string>{"+late", "-late"}));
    log.clear();
    EXPECT_TRUE(YOSRemoveServiceCallback(&late)) << "never added now, and still stopped";
    EXPECT_EQ(log, std::vector<std::string>{"-late"});

    log.clear();
    StopServices();
    // Exact mirror of the start: the ordinary service goes first, then the callbacks of System
    // Services from last to first.
    EXPECT_EQ(log, (std::vector<std::string>{"-service", "-b", "-a"}));
    EXPECT_EQ(Names(YOS_SERVICE_STATE_RUNNING, 0), std::vector<std::wstring>{});
    // Stopping does not unregister anything. System Services and Own are both still listed, now
    // without the running bit.
    EXPECT_EQ(Names(0, YOS_SERVICE_STATE_RUNNING).size(), 2u);
    // The callbacks are stack objects, so they are taken off before they go out of scope. This
    // follows the last log check because a removal can itself call OnServiceStop and add an entry.
    YOSRemoveServiceCallback(&a);
    YOSRemoveServiceCallback(&b);
}

TEST_F(Services, StartAndStopPostTheirEventsOnlyWhenTheCallbackAccepts)
{
    StartServices();
    std::vector<std::string> log;
    LoggingCallback accepting("yes", &log), refusing("no", &log, 0);
    YDKPtr<YOSService> yes = NewService(L"Yes", &accepting), no = NewService(L"No", &refusing);
    YDKPtr<YOSEventHost> host = NewHost();
    Recorder yesEvents, noEvents, marker;
    YDKPtr<YOSEventListener> yesListener = NewListener(&yesEvents), noListener = NewListener(&noEvents),
                             markerListener = NewListener(&marker);
    YDKPtr<YOSEventSource> yesSource = SourceOf(yes), noSource = SourceOf(no), markerSource = NewSource();
    host->AddSource(yesSource, yesListener);
    host->AddSource(noSource, noListener);
    host->AddSource(markerSource, markerListener);

    // Start answers 1 even when the callback refuses, as it does for "no". Whether the service
    // really runs has to be asked with IsRunning.
    EXPECT_TRUE(yes->Start());
    EXPECT_TRUE(yes->Start());
    EXPECT_TRUE(no->Start());
    EXPECT_TRUE(yes->IsRunning());
    EXPECT_FALSE(no->IsRunning());
    // The first argument selects the bits to change and the second gives their new value. Clearing
    // the running bit this way goes through the callback like a stop, hence "-yes" in the log.
    EXPECT_TRUE(yes->SetState(YOS_SERVICE_STATE_RUNNING, 0));
    EXPECT_FALSE(yes->IsRunning());
    EXPECT_EQ(log, (std::vector<std::string>{"+yes", "+no", "-yes"})) << "a second start calls nothing";
    // The marker is posted last on the same host. Once it arrives, the earlier events have been
    // delivered too, so the zero count for "no" can be checked without a sleep. This relies on the
    // host delivering in posting order.
    EXPECT_TRUE(Post(markerSource, 1));
    ASSERT_TRUE(marker.WaitForCount(1));
    // The start gives codes 0, 1, 2 and the stop gives 0, 1, 3. The repeated Start adds none, so
    // six ids are expected.
    EXPECT_EQ(yesEvents.Ids(), (std::vector<YOS_EVENT_ID>{ServiceEvent(0), ServiceEvent(1), ServiceEvent(2),
                                                          ServiceEvent(0), ServiceEvent(1), ServiceEvent(3)}));
    EXPECT_EQ(yesEvents.Calls()[0].data, static_cast<void*>(yes.Get()));
    EXPECT_EQ(noEvents.Count(), 0u);

    // The host is declared before the recorders and so outlives them. Removing the pairs here
    // keeps it from delivering to a recorder that is already destroyed.
    host->RemoveSource(yesSource, yesListener);
    host->RemoveSource(noSource, noListener);
    host->RemoveSource(markerSource, markerListener);
}

TEST_F(Services, AStartingCallbackMayWaitForAThreadThatReadsTheService)
{
    std::vector<std::string> log;
    LoggingCallback callback("reader", &log);
    YDKPtr<YOSService> service = NewService(L"Reader", &callback);
    std::atomic<bool> read{false};
    // Start must not hold a lock that the getters need while it runs the callback. If it did, the
    // reader would block, join would not return and the test would hang instead of failing.
    callback.onStart = [&] {
        std::thread reader([&] {
            YDKPtr<YOSString> name;
            service->GetState();
            service->IsRunning();
            service->GetName(&name);
            YDKPtr<YOSEventSource> source = SourceOf(service);
            read = true;
        });
        reader.join();
    };
    EXPECT_TRUE(service->Start());
    EXPECT_TRUE(read);
    EXPECT_TRUE(service->IsRunning());
    service->Stop();
}

TEST_F(Services, ManagerAnnouncesRegistrationAndUnregistersOnceDespiteListings)
{
    StartServices();
    YDKPtr<YOSEventSource> managerSource;
    ASSERT_TRUE(g_pYOSServiceManager->GetEventSource(&managerSource));
    YDKPtr<YOSEventHost> host = NewHost();
    Recorder recorder;
    // Atomic because the action may run on a delivery thread while the test polls the value.
    std::atomic<int> namedWhileHeld{0};
    recorder.action = [&](YOSEvent* event) {
        // The removed service is still alive while its event is delivered.
        YOSService* service = static_cast<YOSService*>(static_cast<YOSInterface*>(YOSEventData(event->GetData())));
        YOSString* name = nullptr;
        // Code 1 is the removal. The registration event, code 0, passes through here as well and
        // is not counted.
        if (event->GetCode() == 1 && service->GetName(&name))
        {
            namedWhileHeld += name->IsEqual(L"Listed") ? 1 : 0;
            name->Release();
        }
    };
    YDKPtr<YOSEventListener> listener = NewListener(&recorder);
    host->AddSource(managerSource, listener);

    std::vector<std::string> log;
    LoggingCallback callback("listed", &log);
    // A raw pointer is used so that the test decides exactly when its own reference goes.
    YOSService* service = nullptr;
    ASSERT_TRUE(g_pYOSServiceFactory->CreateService(L"Listed", L"", &callback, 0, &service));
    YOSList* listing = nullptr;
    ASSERT_TRUE(g_pYOSServiceManager->GetServices(0, 0, &listing));
    service->Release(); // the listing still holds it
    // Names takes and drops a listing of its own while the first one still holds the service. That
    // must not count as the last release, or the removal would be announced too early or twice.
    EXPECT_EQ(Names(0, 0).back(), L"Listed");
    listing->Release();
    // Only System Services is left. The service is off the list at once, even though its removal
    // event may still keep the object alive.
    EXPECT_EQ(Names(0, 0).size(), 1u);

    ASSERT_TRUE(recorder.WaitForCount(2));
    EXPECT_EQ(recorder.Ids(), (std::vector<YOS_EVENT_ID>{0, 1}));
    EXPECT_EQ(recorder.Calls()[0].sender, static_cast<void*>(managerSource.Get()))
        << "ids 0 and 1 are told apart from the bus type's by their source";
    // Waited for separately, so the test does not depend on whether the recorder counts a call
    // before or after running its action.
    EXPECT_TRUE(yoreltest::WaitFor([&] { return namedWhileHeld == 1; }));
    host->RemoveSource(managerSource, listener);
}

TEST_F(Services, ThreadsAnnounceStartEndAndPriority)
{
    StartServices();
    GateCallback callback;
    YDKPtr<YOSThread> thread;
    ASSERT_TRUE(g_pYOSThreadFactory->CreateThread(&callback, L"Announcer", 3, 0, &thread));
    YDKPtr<YOSEventSource> source;
    ASSERT_TRUE(thread->GetEventSource(&source));
    YDKPtr<YOSEventHost> host = NewHost();
    Recorder recorder;
    YDKPtr<YOSEventListener> listener = NewListener(&recorder);
    host->AddSource(source, listener);

    thread->Start();
    thread->SetPriority(3); // unchanged: no event
    thread->SetPriority(5);
    // Run returns only after the gate opens, so both priority calls above are made before the
    // thread can end.
    callback.gate.Open();
    thread->Stop();
    ASSERT_TRUE(recorder.WaitForCount(8));
    // In the order of the calls: the start gives 0, 1, 4, the change to priority 5 gives 0, 6, and
    // the end gives 0, 1, 3. That makes 3 + 2 + 3 = 8 events, and an event for the unchanged
    // priority would break the sequence.
    EXPECT_EQ(recorder.Ids(), (std::vector<YOS_EVENT_ID>{ThreadEvent(0), ThreadEvent(1), ThreadEvent(4),
                                                         ThreadEvent(0), ThreadEvent(6), ThreadEvent(0),
                                                         ThreadEvent(1), ThreadEvent(3)}));
    EXPECT_EQ(recorder.Calls()[0].data, static_cast<void*>(thread.Get()));
    EXPECT_EQ(recorder.Calls()[0].sender, static_cast<void*>(source.Get()));

    // System threads have no source and post nothing.
    YDKPtr<YOSThread> system;
    ASSERT_TRUE(g_pYOSThreadFactory->CreateThread(&callback, nullptr, 3, YOS_THREAD_FLAG_SYSTEM, &system));
    YDKPtr<YOSEventSource> none;
    EXPECT_FALSE(system->GetEventSource(&none));
    host->RemoveSource(source, listener);
}

TEST_F(Services, RemovedThreadLivesUntilTheLastHolderOfItsEventLetsGo)
{
    StartServices();
    YDKPtr<YOSEventSource> managerSource;
    ASSERT_TRUE(g_pYOSThreadManager->GetEventSource(&managerSource));
    YDKPtr<YOSEventHost> host = NewHost();
    Recorder recorder;
    std::mutex heldLock;
    std::vector<YOSEvent*> held;
    recorder.action = [&](YOSEvent* event) {
        // The extra reference keeps the event, and through it the thread object, alive after the
        // delivery has ended. It is paid back in the loop at the end of the test.
        event->Retain();
        std::lock_guard<std::mutex> guard(heldLock);
        held.push_back(event);
    };
    YDKPtr<YOSEventListener> listener = NewListener(&recorder);
    host->AddSource(managerSource, listener);

    GateCallback callback;
    callback.gate.Open();
    YOSThread* thread = nullptr;
    ASSERT_TRUE(g_pYOSThreadFactory->CreateThread(&callback, L"Short-lived", 3, 0, &thread));
    thread->Release(); // unregistered now: its removal event holds it

    // The list is filled by the listener and read here, so the predicate takes the same lock. Two
    // events are due: the registration and the removal.
    ASSERT_TRUE(yoreltest::WaitFor([&] {
        std::lock_guard<std::mutex> guard(heldLock);
        return held.size() == 2;
    }));
    const std::vector<eventstest::Call> calls = recorder.Calls();
    // The manager's events lack the 0x100 bit that ThreadEvent sets, which keeps them apart from
    // the events of a single thread.
    EXPECT_EQ(calls[0].id, (g_nYOSEventTypeThread << 16) | 0u);
    EXPECT_EQ(calls[1].id, (g_nYOSEventTypeThread << 16) | 1u);
    EXPECT_EQ(calls[1].data, static_cast<void*>(static_cast<YOSThread*>(thread)));
    // Still alive while a listener holds the event.
    YOSString* name = nullptr;
    // The test gave up its own reference above, so this call is valid only because the held
    // removal event still owns one.
    ASSERT_TRUE(thread->GetName(&name));
    EXPECT_STREQ(name->GetBuffer(), L"Short-lived");
    name->Release();
    host->RemoveSource(managerSource, listener);
    // Both expected events have arrived and the source is removed, so the list is read without the
    // lock here.
    for (YOSEvent* event : held)
        event->Release(); // the last one frees the thread (ASan checks both ways)
}
