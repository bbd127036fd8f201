// The editor tools manager in one process: which inputs share a tool set,
// what removing a device reports, the published input table, the callbacks'
// thread and order, and a received table whose new tool sets are made off
// the bus's lock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "CanvasViewTestSupport.h"
#include "RecordingLogger.h"
#include "YDKCounted.h"
#include "YOMEditorToolsManagerImpl.h"
#include "YOMToolsData.h"

namespace
{
using canvastest::CanvasCore;

class Recorder final : public YOMEditorToolsManagerCallback
{
public:
    void EditorToolsAdded(YOMEditorTools* tools) override { seen.push_back("+" + std::to_string(tools->GetUID())); }
    void EditorToolsRemoved(YOMEditorTools* tools) override
    {
        seen.push_back("-" + std::to_string(tools->GetUID()));
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(seen);
        return taken;
    }
    std::vector<std::string> seen;
};

class Manager : public ::testing::Test
{
protected:
    Manager()
    {
        m_manager.Attach(new YOMEditorToolsManagerImpl(true));
        m_manager->Initialize();
        m_manager->AddCallback(&m_recorder);
    }
    ~Manager() override { m_manager->Shutdown(); }
    YDKPtr<YOMEditorTools> Get(const YWS_INPUT_INFO& input)
    {
        YDKPtr<YOMEditorTools> tools;
        EXPECT_TRUE(m_manager->GetEditorTools(input, &tools));
        return tools;
    }
    std::vector<YOM_MSGBUS_INPUT_DATA> Published()
    {
        YDKPtr<YOSData> data;
        EXPECT_TRUE(m_manager->GetData(YOM_TOOLS_ITEM_INPUTS, &data));
        std::vector<YOM_MSGBUS_INPUT_DATA> inputs;
        EXPECT_TRUE(YOMDecodeInputTable(data->GetData(), data->GetSize(), &inputs));
        return inputs;
    }
    CanvasCore m_core;
    Recorder m_recorder;
    YDKPtr<YOMEditorToolsManagerImpl> m_manager;
};

constexpr YWS_INPUT_INFO Pen(int32_t id)
{
    return {3, YOM_DEVICE_TYPE_OWN_TOOLS, id, 1};
}

TEST_F(Manager, SharingFollowsTheDeviceType)
{
    yoreltest::ExpectInterfaceContract(static_cast<YOMEditorToolsManager*>(m_manager.Get()),
                                       {IID_YOMEditorToolsManager});
    YDKPtr<YOMEditorTools> fallback = Get(YWS_INPUT_INFO_MOUSE);
    EXPECT_EQ(fallback->GetUID(), 0xFFFFFFFFu);
    auto* impl = static_cast<YOMEditorToolsImpl*>(fallback.Get());
    EXPECT_EQ(impl->GetSettingsIndex(), 0u);
    EXPECT_EQ(impl->GetMessageObjectName(), L"YOMEditorToolsMsgBus_FFFFFFFF");
    EXPECT_EQ(m_recorder.Take(), std::vector<std::string>{"+4294967295"});

    // Another device type shares the default; so does the first pen.
    EXPECT_EQ(Get({3, 5, 1, 1}).Get(), fallback.Get());
    EXPECT_EQ(Get(Pen(7)).Get(), fallback.Get());
    // The second pen gets its own, with settings index 1 and its identifier.
    YDKPtr<YOMEditorTools> second = Get(Pen(8));
    EXPECT_EQ(second->GetUID(), 8u);
    EXPECT_EQ(static_cast<YOMEditorToolsImpl*>(second.Get())->GetSettingsIndex(), 1u);
    // The third shares the first non-default input's in table order: Pen(7),
    // which holds the default's.
    EXPECT_EQ(Get(Pen(9)).Get(), fallback.Get());
    EXPECT_EQ(m_recorder.Take(), std::vector<std::string>{"+8"});
    EXPECT_EQ(Published().size(), 5u);

    YDKPtr<YOSArray> all;
    ASSERT_TRUE(m_manager->GetAllEditorTools(&all));
    EXPECT_EQ(all->GetCount(), 2u);

    // Removing the pens: the default input stays, the pen's own set is
    // reported once.
    EXPECT_TRUE(m_manager->RemoveDevice(YOM_DEVICE_TYPE_OWN_TOOLS));
    EXPECT_EQ(m_recorder.Take(), std::vector<std::string>{"-8"});
    EXPECT_EQ(m_manager->GetTable().size(), 2u);
    EXPECT_TRUE(m_manager->RemoveDevice(-1));
    EXPECT_EQ(m_manager->GetTable().size(), 2u) << "the default input is never removed";
    EXPECT_TRUE(m_recorder.Take().empty());
}

TEST_F(Manager, SixtyFiveInputsSendSixtyFourAndLogOnce)
{
    yoreltest::RecordingLogger logger;
    YDKPtr<YOSDebug> previous = g_oDebug;
    g_oDebug.Attach(&logger);
    Get(YWS_INPUT_INFO_MOUSE);
    for (int32_t i = 0; i < 64; ++i)
        Get({3, 5, i, 1});
    EXPECT_EQ(Published().size(), 64u);
    EXPECT_EQ(Published().size(), 64u);
    g_oDebug.Detach();
    g_oDebug = previous;
    EXPECT_EQ(logger.Count(L"Fatal error - too many inputs - trouble ahead!"), 1u);
}

TEST_F(Manager, BeforeInitializeNothingIsHandedOut)
{
    YDKPtr<YOMEditorToolsManagerImpl> fresh;
    fresh.Attach(new YOMEditorToolsManagerImpl(true));
    YOMEditorTools* marker = reinterpret_cast<YOMEditorTools*>(0x10);
    YOMEditorTools* out = marker;
    EXPECT_FALSE(fresh->GetEditorTools(YWS_INPUT_INFO_MOUSE, &out));
    EXPECT_EQ(out, marker);
    YDKPtr<YOSArray> all;
    EXPECT_TRUE(fresh->GetAllEditorTools(&all));
    EXPECT_EQ(all->GetCount(), 0u);
}

TEST_F(Manager, AReceivedTableMakesToolSetsOffTheLockAndRemovesWhatItLacks)
{
    YDKPtr<YOMEditorTools> fallback = Get(YWS_INPUT_INFO_MOUSE);
    Get({3, 5, 1, 1});
    m_recorder.Take();
    // Another process knows the default input, a pen of its own (UID 8) and
    // not the device of type 5.
    const std::vector<uint8_t> table =
        YOMEncodeInputTable({{YWS_INPUT_INFO_MOUSE, 0xFFFFFFFFu}, {Pen(8), 8}, {Pen(11), 8}});
    std::thread bus([&] { m_manager->ApplyData(YOM_TOOLS_ITEM_INPUTS, table.data(), 1284); });
    bus.join();
    m_manager->WaitForWorker();
    // Notices from other threads wait for this thread's main loop.
    m_manager->DeliverPending();
    EXPECT_EQ(m_recorder.Take(), std::vector<std::string>{"+8"});
    const YOMEditorToolsManagerImpl::Table held = m_manager->GetTable();
    ASSERT_EQ(held.size(), 3u);
    EXPECT_EQ(held.at(Pen(11)).Get(), held.at(Pen(8)).Get()) << "one tool set per UID";
    EXPECT_EQ(held.count({3, 5, 1, 1}), 0u);

    // Malformed tables are dropped whole.
    std::vector<uint8_t> bad = table;
    bad[0] = 65;
    m_manager->ApplyData(YOM_TOOLS_ITEM_INPUTS, bad.data(), 1284);
    m_manager->ApplyData(YOM_TOOLS_ITEM_INPUTS, table.data(), 1000);
    EXPECT_EQ(m_manager->GetTable().size(), 3u);
}

TEST_F(Manager, KnownInputsAreServedWhileTheBusHoldsTheLock)
{
    YDKPtr<YOMEditorTools> fallback = Get(YWS_INPUT_INFO_MOUSE);
    // The bus holds the manager's lock while it applies a table; it lets go
    // when the test is done, or after 10 s should the test wait for it.
    std::atomic<bool> release{false};
    std::atomic<bool> held{false};
    std::thread bus([&] {
        m_manager->RunLocked([&] {
            held = true;
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!release && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    });
    ASSERT_TRUE(yoreltest::WaitFor([&] { return held.load(); }));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 1000; ++i)
    {
        YDKPtr<YOMEditorTools> tools;
        ASSERT_TRUE(m_manager->GetEditorTools(YWS_INPUT_INFO_MOUSE, &tools));
    }
    YDKPtr<YOSArray> all;
    EXPECT_TRUE(m_manager->GetAllEditorTools(&all));
    EXPECT_EQ(all->GetCount(), 1u);
    const auto spent = std::chrono::steady_clock::now() - start;
    release = true;
    bus.join();
    // Waiting for the lock would have taken the bus's 10 s.
    EXPECT_LT(spent, std::chrono::seconds(5)) << "never waiting for the lock the bus holds";
}

// Message objects of the process, the manager's counting what it marks for
// publication (each mark is one table sent at the outermost unlock).
class CountedMessageObject final : public YDKCounted<YOSMessageObject>
{
public:
    CountedMessageObject(YOSMessageObject* inner, std::atomic<int>* marks) : m_inner(inner), m_pMarks(marks) {}
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YDKQueryInterfaceOnly(this, id, out); }
    int32_t Lock() override { return m_inner->Lock(); }
    int32_t Unlock() override { return m_inner->Unlock(); }
    YOSBOOL GetName(YOSString** out) override { return m_inner->GetName(out); }
    int32_t GetOwnerId() override { return m_inner->GetOwnerId(); }
    int32_t GetKind() override { return m_inner->GetKind(); }
    YOSBOOL SetChanged(int32_t kind) override
    {
        if (kind == YOM_TOOLS_ITEM_INPUTS)
            ++*m_pMarks;
        return m_inner->SetChanged(kind);
    }
    YOSBOOL GetEventSource(YOSEventSource** out) override { return m_inner->GetEventSource(out); }

private:
    YDKPtr<YOSMessageObject> m_inner;
    std::atomic<int>* m_pMarks;
};

class CountingMessageFactory final : public YDKCounted<YOSMessageFactory>
{
public:
    explicit CountingMessageFactory(YOSMessageFactory* inner) : m_inner(inner) {}
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YDKQueryInterfaceOnly(this, id, out); }
    YOSBOOL CreateMessageObject(const wchar_t* name, int32_t kind, YOSMessageObjectCallback* callback,
                                const int32_t* dataKinds, uint32_t kindCount, YOSMessageObject** out) override
    {
        YDKPtr<YOSMessageObject> made;
        if (!m_inner->CreateMessageObject(name, kind, callback, dataKinds, kindCount, &made) || made.IsNull())
            return 0;
        if (std::wstring(name) != L"YOMEditorToolsManagerMsgBus")
        {
            *out = made.Detach();
            return 1;
        }
        *out = new CountedMessageObject(made, &marks);
        return 1;
    }
    std::atomic<int> marks{0};

private:
    YDKPtr<YOSMessageFactory> m_inner;
};

TEST(ManagerRemoval, ADeviceIsReportedOncePerToolSetAndPublishedOnce)
{
    CanvasCore core;
    YDKPtr<YOSMessageFactory> previous = g_oMessageFactory;
    YDKPtr<CountingMessageFactory> counting;
    counting.Attach(new CountingMessageFactory(previous));
    g_oMessageFactory = YDKPtr<YOSMessageFactory>(counting.Get());
    {
        Recorder recorder;
        YDKPtr<YOMEditorToolsManagerImpl> manager;
        manager.Attach(new YOMEditorToolsManagerImpl(true));
        manager->Initialize();
        manager->AddCallback(&recorder);
        YDKPtr<YOMEditorTools> tools;
        ASSERT_TRUE(manager->GetEditorTools(YWS_INPUT_INFO_MOUSE, &tools));
        for (const YWS_INPUT_INFO& input : {Pen(7), Pen(8), YWS_INPUT_INFO{3, 5, 1, 1}})
        {
            tools.Release();
            ASSERT_TRUE(manager->GetEditorTools(input, &tools));
        }
        // Another process enters a second pen of the tool set 8: two inputs
        // of the device type hold it.
        const std::vector<uint8_t> table = YOMEncodeInputTable({{YWS_INPUT_INFO_MOUSE, 0xFFFFFFFFu},
                                                                {Pen(7), 0xFFFFFFFFu},
                                                                {Pen(8), 8},
                                                                {Pen(11), 8},
                                                                {{3, 5, 1, 1}, 0xFFFFFFFFu}});
        std::thread bus([&] { manager->ApplyData(YOM_TOOLS_ITEM_INPUTS, table.data(), 1284); });
        bus.join();
        manager->WaitForWorker();
        manager->DeliverPending();
        ASSERT_EQ(manager->GetTable().size(), 5u);
        recorder.Take();

        const int before = counting->marks.load();
        EXPECT_TRUE(manager->RemoveDevice(YOM_DEVICE_TYPE_OWN_TOOLS));
        EXPECT_EQ(counting->marks.load() - before, 1) << "one table for the three inputs";
        EXPECT_EQ(recorder.Take(), std::vector<std::string>{"-8"}) << "the default's set is not reported";
        const YOMEditorToolsManagerImpl::Table held = manager->GetTable();
        EXPECT_EQ(held.size(), 2u);
        EXPECT_EQ(held.count(YWS_INPUT_INFO_MOUSE), 1u);
        EXPECT_EQ(held.count({3, 5, 1, 1}), 1u);

        // Nothing removed: nothing published, nothing reported; the default
        // input stays whatever its device type.
        for (int32_t type : {YOM_DEVICE_TYPE_OWN_TOOLS, 77, -1})
        {
            const int marks = counting->marks.load();
            EXPECT_TRUE(manager->RemoveDevice(type));
            EXPECT_EQ(counting->marks.load(), marks) << type;
        }
        EXPECT_TRUE(recorder.Take().empty());
        EXPECT_EQ(manager->GetTable().size(), 2u);
        manager->RemoveCallback(&recorder);
        manager->Shutdown();
    }
    g_oMessageFactory = previous;
}

// The process's event factory, holding up the first tool set made until let
// go (a minute at most): its maker has looked for the input and not yet
// entered the set.
class HoldingEventFactory final : public YDKCounted<YOSEventFactory>
{
public:
    explicit HoldingEventFactory(YOSEventFactory* inner) : m_inner(inner) {}
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YDKQueryInterfaceOnly(this, id, out); }
    YOSBOOL CreateEventQueue(YOSEventQueue** out) override { return m_inner->CreateEventQueue(out); }
    YOSBOOL CreateEventSource(YOSInterface* owner, YOSEventSourceCallback* callback, YOSEventSource** out) override
    {
        YDKPtr<YOMEditorTools> tools;
        if (owner != nullptr && owner->QueryInterface(IID_YOMEditorTools, tools.Receive()))
        {
            std::unique_lock<std::mutex> lock(m_lock);
            if (!m_bHeld)
            {
                m_bHeld = true;
                m_changed.notify_all();
                m_changed.wait_for(lock, std::chrono::minutes(1), [this] { return m_bLetGo; });
            }
        }
        return m_inner->CreateEventSource(owner, callback, out);
    }
    YOSBOOL CreateTimerEventSource(YOSInterface* owner, uint32_t intervalMs, YOSBOOL repeating, YOSEvent* target,
                                   YOSTimerEventSource** out) override
    {
        return m_inner->CreateTimerEventSource(owner, intervalMs, repeating, target, out);
    }
    YOSBOOL CreateEvent(const YOS_EVENT_RECORD* record, YOSEvent** out) override
    {
        return m_inner->CreateEvent(record, out);
    }
    YOSBOOL CreateWaitEvent(const YOS_EVENT_RECORD* record, YOSWaitEvent** out) override
    {
        return m_inner->CreateWaitEvent(record, out);
    }
    YOSBOOL CreateTriggerEvent(const YOS_EVENT_RECORD* record, YOSEventTriggerCallback* trigger,
                               YOSEvent** out) override
    {
        return m_inner->CreateTriggerEvent(record, trigger, out);
    }
    uint32_t RegisterEventType(const YOSGUID* typeId) override { return m_inner->RegisterEventType(typeId); }
    YOSBOOL CreateEventListener(YOSEventListenerCallback* callback, uint32_t flags, YOSEventListener** out) override
    {
        return m_inner->CreateEventListener(callback, flags, out);
    }
    YOSBOOL CreateEventCasterControl(YOSEventCasterControl** out) override
    {
        return m_inner->CreateEventCasterControl(out);
    }
    YOSBOOL CreateEventHost(YOSEventHost** out) override { return m_inner->CreateEventHost(out); }
    YOSBOOL GetCurrentEventHost(YOSEventHost** out) override { return m_inner->GetCurrentEventHost(out); }

    bool WaitHeld()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::minutes(1), [this] { return m_bHeld; });
    }
    void LetGo()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bLetGo = true;
        m_changed.notify_all();
    }

private:
    YDKPtr<YOSEventFactory> m_inner;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_bHeld = false;
    bool m_bLetGo = false;
};

// A table received while the program asks for the same input: the worker
// and the caller both make its first tool set. One is entered and joins the
// message object, whichever is held up while the other is made; the caller
// gets that one (a second set would take every shared command too).
TEST(ManagerCreation, AnInputMadeOnTwoThreadsAtOnceGetsOneToolSet)
{
    for (const bool workerHeld : {true, false})
    {
        SCOPED_TRACE(workerHeld ? "the received table's set held up" : "the caller's set held up");
        CanvasCore core;
        YDKPtr<HoldingEventFactory> holding;
        holding.Attach(new HoldingEventFactory(g_oEventFactory));
        struct Swap
        {
            explicit Swap(YOSEventFactory* factory) : previous(g_oEventFactory)
            {
                g_oEventFactory = YDKPtr<YOSEventFactory>(factory);
            }
            ~Swap() { g_oEventFactory = previous; }
            YDKPtr<YOSEventFactory> previous;
        } swap(holding);
        Recorder recorder;
        YDKPtr<YOMEditorToolsManagerImpl> manager;
        manager.Attach(new YOMEditorToolsManagerImpl(true));
        manager->Initialize();
        manager->AddCallback(&recorder);
        const std::vector<uint8_t> table = YOMEncodeInputTable({{YWS_INPUT_INFO_MOUSE, 0xFFFFFFFFu}});
        auto receive = [&] {
            std::thread bus(
                [&] { manager->ApplyData(YOM_TOOLS_ITEM_INPUTS, table.data(), static_cast<uint32_t>(table.size())); });
            bus.join();
        };
        YDKPtr<YOMEditorTools> asked;
        auto ask = [&] { manager->GetEditorTools(YWS_INPUT_INFO_MOUSE, &asked); };
        if (workerHeld)
        {
            receive();
            EXPECT_TRUE(holding->WaitHeld());
            ask();
            holding->LetGo();
            manager->WaitForWorker();
        }
        else
        {
            std::thread caller(ask);
            EXPECT_TRUE(holding->WaitHeld());
            receive();
            manager->WaitForWorker();
            holding->LetGo();
            caller.join();
        }
        manager->DeliverPending();
        ASSERT_FALSE(asked.IsNull());
        const YOMEditorToolsManagerImpl::Table held = manager->GetTable();
        ASSERT_EQ(held.count(YWS_INPUT_INFO_MOUSE), 1u);
        EXPECT_EQ(held.at(YWS_INPUT_INFO_MOUSE).Get(), asked.Get()) << "the caller has the set entered";
        EXPECT_EQ(recorder.Take(), std::vector<std::string>{"+4294967295"}) << "one set made and joined";
        asked.Release();
        manager->RemoveCallback(&recorder);
        manager->Shutdown();
    }
}
} // namespace

namespace
{
std::vector<YOM_MSGBUS_INPUT_DATA> Sent(YOMEditorToolsManagerImpl* manager)
{
    YDKPtr<YOSData> data;
    std::vector<YOM_MSGBUS_INPUT_DATA> inputs;
    EXPECT_TRUE(manager->GetData(YOM_TOOLS_ITEM_INPUTS, &data));
    EXPECT_TRUE(YOMDecodeInputTable(data->GetData(), data->GetSize(), &inputs));
    return inputs;
}

void Receive(YOMEditorToolsManagerImpl* manager, const std::vector<uint8_t>& table,
             int32_t kind = YOM_TOOLS_ITEM_INPUTS)
{
    std::thread bus([&] { manager->ApplyData(kind, table.data(), static_cast<uint32_t>(table.size())); });
    bus.join();
}

// A table sent while the worker still makes the tool sets of a received one
// (a synchronisation's reply, another program's first table) holds those
// inputs: without them it would remove them from every process.
TEST(ManagerCreation, ATableSentWhileReceivedToolSetsAreMadeHoldsTheirInputs)
{
    CanvasCore core;
    YDKPtr<HoldingEventFactory> holding;
    holding.Attach(new HoldingEventFactory(g_oEventFactory));
    const YDKPtr<YOSEventFactory> previous = g_oEventFactory;
    g_oEventFactory = YDKPtr<YOSEventFactory>(holding.Get());
    YDKPtr<YOMEditorToolsManagerImpl> manager;
    manager.Attach(new YOMEditorToolsManagerImpl(true));
    manager->Initialize();
    Receive(manager, YOMEncodeInputTable({{YWS_INPUT_INFO_MOUSE, 0xFFFFFFFFu}, {Pen(8), 8}}));
    EXPECT_TRUE(holding->WaitHeld());
    EXPECT_EQ(Sent(manager).size(), 2u) << "the inputs still being made";
    // A later table without the pen drops it before it is made.
    Receive(manager, YOMEncodeInputTable({{YWS_INPUT_INFO_MOUSE, 0xFFFFFFFFu}}));
    EXPECT_EQ(Sent(manager).size(), 1u);
    holding->LetGo();
    manager->WaitForWorker();
    EXPECT_EQ(manager->GetTable().size(), 1u);
    EXPECT_EQ(Sent(manager).size(), 1u);
    manager->Shutdown();
    manager.Release();
    g_oEventFactory = previous;
}

// A client whose tables went to no owner (none yet) and which hears the
// owner's state crossing the table it sends when the owner comes: that
// table's echo is the newest and is applied, whatever equal tables went
// before.
TEST(ManagerCreation, AClientsTableSentWhenTheOwnerCameIsAppliedWhenItComesBack)
{
    CanvasCore core;
    YDKPtr<YOMEditorToolsManagerImpl> manager;
    manager.Attach(new YOMEditorToolsManagerImpl(false));
    manager->Initialize();
    YDKPtr<YOMEditorTools> tools;
    ASSERT_TRUE(manager->GetEditorTools(YWS_INPUT_INFO_MOUSE, &tools));
    tools.Release();
    ASSERT_TRUE(manager->GetEditorTools(Pen(7), &tools));
    tools.Release();
    ASSERT_TRUE(manager->GetEditorTools(Pen(8), &tools));
    tools.Release();
    const std::vector<uint8_t> mine = YOMEncodeInputTable(Sent(manager));
    // The owner's first state and another program's table, each equal to
    // one this side sent to nobody; then the owner's answer.
    Receive(manager, YOMEncodeInputTable({}));
    Receive(manager, YOMEncodeInputTable({{YWS_INPUT_INFO_MOUSE, 0xFFFFFFFFu}}));
    manager->OnResynced();
    // The owner's state from before it took this side's table.
    Receive(manager, YOMEncodeInputTable({}));
    Receive(manager, mine);
    manager->WaitForWorker();
    const YOMEditorToolsManagerImpl::Table held = manager->GetTable();
    ASSERT_EQ(held.count(Pen(8)), 1u) << "the pen's own set is back";
    EXPECT_EQ(held.at(Pen(8))->GetUID(), 8u);
    EXPECT_EQ(held.size(), 3u);
    manager->Shutdown();
}

// An owner that came after the programs made their tool sets: each program
// sends what it knows when it synchronises, the one without the pens last.
// Known inputs add up, on the owner and on a client hearing the owner's
// state; a change's whole table still removes what it lacks.
TEST(ManagerSynchronisation, KnownInputsAddUpAndOnlyAWholeTableRemoves)
{
    CanvasCore core;
    const std::vector<uint8_t> withPens =
        YOMEncodeInputTable({{YWS_INPUT_INFO_MOUSE, 0xFFFFFFFFu}, {Pen(7), 0xFFFFFFFFu}, {Pen(8), 8}});
    const std::vector<uint8_t> mouseOnly = YOMEncodeInputTable({{YWS_INPUT_INFO_MOUSE, 0xFFFFFFFFu}});
    for (const bool owner : {true, false})
    {
        YDKPtr<YOMEditorToolsManagerImpl> manager;
        manager.Attach(new YOMEditorToolsManagerImpl(owner));
        manager->Initialize();
        Receive(manager, withPens, YOM_TOOLS_ITEM_KNOWN_INPUTS);
        Receive(manager, mouseOnly, YOM_TOOLS_ITEM_KNOWN_INPUTS);
        Receive(manager, YOMEncodeInputTable({}), YOM_TOOLS_ITEM_KNOWN_INPUTS);
        manager->WaitForWorker();
        YOMEditorToolsManagerImpl::Table held = manager->GetTable();
        ASSERT_EQ(held.count(Pen(8)), 1u) << owner;
        EXPECT_EQ(held.at(Pen(8))->GetUID(), 8u);
        EXPECT_EQ(held.size(), 3u) << owner;
        // What a synchronisation sends holds them too.
        YDKPtr<YOSData> data;
        std::vector<YOM_MSGBUS_INPUT_DATA> known;
        ASSERT_TRUE(manager->GetData(YOM_TOOLS_ITEM_KNOWN_INPUTS, &data));
        ASSERT_TRUE(YOMDecodeInputTable(data->GetData(), data->GetSize(), &known));
        EXPECT_EQ(known.size(), 3u);
        Receive(manager, mouseOnly);
        manager->WaitForWorker();
        EXPECT_EQ(manager->GetTable().size(), 1u) << owner;
        manager->Shutdown();
    }
}
} // namespace
