// The connection manager, the device source's lists and its scanning thread
// on the test clock, set-ups that make no device object, and the module in
// a core of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <vector>

#include "FakeHubProtocol.h"
#include "RecordingLogger.h"
#include "TestInstallation.h"
#include "YBSByteSourceModule.h"
#include "YBSConnectionManagerImpl.h"
#include "YBSDeviceSourceImpl.h"
#include "YBSFakeConnection.h"
#include "YBSKitTest.h"
#include "YBSManualClock.h"
#include "YBSVote.h"
#include "YDKGlobals.h"
#include "YDKObject.h"
#include "YDKServices.h"
#include "YHDHub.h"
#include "YVDDevices.h"

namespace
{
using ybstest::FakeConnection;
using ybstest::WaitUntil;

using ByteSourceTest = ybstest::KitTest;

// Records (code, id) of every connection event cast to it.
class ConnectionEvents final : public YDKCounted<YOSEventListener>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YOSEventListener>(this, id, out);
    }
    YOSBOOL IsSynchronized() override { return 1; }
    void OnEvent(YOSEvent* event) override
    {
        const YOS_EVENT_RECORD* record = event->GetData();
        // Only the low byte of the record's id is kept as the code, so the pair compares equal to
        // a YBS_CONNECTION_ constant whatever the higher bits hold.
        seen.push_back({record->id & 0xFF, YBSConnectionEventId(record)});
    }
    // Filled during the test's own calls to the manager; the test compares it straight after the
    // last step, without waiting.
    std::vector<std::pair<uint32_t, uint32_t>> seen;
};

TEST_F(ByteSourceTest, ConnectionManagerListsIdsAndCastsOnlyRealChanges)
{
    YDKPtr<YBSConnectionManagerImpl> manager;
    manager.Attach(new YBSConnectionManagerImpl(g_oEventFactory->RegisterEventType(&YBS_EVENT_TYPE_CONNECTION)));
    YDKPtr<ConnectionEvents> events;
    events.Attach(new ConnectionEvents());
    ASSERT_TRUE(manager->AddListener(events));

    struct Step
    {
        bool add;
        uint32_t id;
        bool result;
    };
    // Six calls, three real changes: adding 7 a second time, removing 8, which was not added, and
    // removing 7 a second time answer false and must leave no event.
    const Step steps[] = {{true, 7, true}, {true, 9, true}, {true, 7, false}, {false, 8, false},
                          {false, 7, true}, {false, 7, false}};
    // The manager answers with a YOSBOOL; the cast to bool makes any non-zero answer equal to the
    // expected true.
    for (const Step& s : steps)
        EXPECT_EQ(s.result, bool(s.add ? manager->AddConnection(s.id) : manager->RemoveConnection(s.id)))
            << (s.add ? "add " : "remove ") << s.id;
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {YBS_CONNECTION_ADDED, 7}, {YBS_CONNECTION_ADDED, 9}, {YBS_CONNECTION_REMOVED, 7}};
    // Compared as a whole vector, so an extra event, a missing one or a different order fails the
    // test as well as a wrong id.
    EXPECT_EQ(expected, events->seen);

    YDKPtr<YOSList> ids;
    ASSERT_TRUE(manager->GetConnections(&ids));
    ASSERT_EQ(1u, ids->GetCount());
    YOSInterface* head = nullptr;
    ASSERT_TRUE(ids->GetHead(&head));
    // After the steps only 9 is left. The list holds plain interfaces, so the id is reached in two
    // casts, first to YOSObject and then to the object that wraps a uint32_t.
    EXPECT_EQ(9u, static_cast<YDKObject<uint32_t>*>(static_cast<YOSObject*>(head))->GetValue());
    // Locals are destroyed in reverse order, so the listener's pointer would go before the
    // manager's; the listener is taken out while both are still held.
    manager->RemoveListener(events);
}

// A capture factory that hands out no protocol, and counts the asks.
class NullFactory final : public YDKCounted<YBSProtocolFactory>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YBSProtocolFactory>(this, id, out);
    }
    uint32_t GetProtocolType() override { return 0x20000; }
    // Clears the out pointer as well as answering 0, so a caller that looks at either one finds
    // that there is no protocol.
    YOSBOOL CreateProtocol(YBSProtocol** out) override
    {
        *out = nullptr;
        return 0;
    }
};

class DeviceSourceTest : public ByteSourceTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first and TearDown runs the other way round, so the source exists
        // only while the kit's core does.
        ByteSourceTest::SetUp();
        m_source.Attach(new YBSDeviceSourceImpl(&m_clock));
    }
    void TearDown() override
    {
        // The stop goes through the clock because the source's thread pauses on it. The answer is
        // ignored: a test may have stopped the source itself, and a second stop answers false.
        m_clock.RunExpiring([&] { m_source->OnServiceStop(); });
        m_source.Release();
        ByteSourceTest::TearDown();
    }
    // Lets the thread's pause run out, so that it scans again.
    void NextScan()
    {
        // One pause between scans is made of kScanPauses waits of kScanPause each, so every one of
        // them has to run out before the thread scans again.
        for (int i = 0; i < YBSDeviceSourceImpl::kScanPauses; ++i)
        {
            uint32_t asked = 0;
            // Blocks until the thread is really waiting, so that ExpireWait has a wait to end. A
            // failed ASSERT here leaves only this helper, not the test that called it.
            ASSERT_TRUE(m_clock.WaitForWaiter(&asked));
            EXPECT_EQ(YBSDeviceSourceImpl::kScanPause, asked);
            ASSERT_TRUE(m_clock.ExpireWait());
        }
    }

    // Declared before the source, which is given its address: members are destroyed in reverse
    // order, so the clock outlives the source.
    ybstest::ManualClock m_clock;
    YDKPtr<YBSDeviceSourceImpl> m_source;
};

// The factory makes no protocol, so a scan can do no more than open a connection and close it
// again. That makes the counts of opens and closes a measure of how many scans have run.
TEST_F(DeviceSourceTest, EveryFreeConnectionIsOpenedAndClosedOnEveryScan)
{
    YDKPtr<FakeConnection> a, b, failing;
    a.Attach(new FakeConnection());
    b.Attach(new FakeConnection(YBS_PROTOCOL_ANY));
    failing.Attach(new FakeConnection());
    // Opening this one fails, so its scans can be counted by its opens only; its closes stay at 0.
    failing->FailOpen(true);
    YDKPtr<NullFactory> factory;
    factory.Attach(new NullFactory());
    ASSERT_TRUE(m_source->RegisterProtocolFactory(factory));
    for (FakeConnection* c : {a.Get(), b.Get(), failing.Get()})
        ASSERT_TRUE(m_source->AddConnection(c));

    ASSERT_TRUE(m_source->OnServiceStart());
    // A source that is already running refuses a second start.
    EXPECT_FALSE(m_source->OnServiceStart());
    // The scan runs on the source's own thread, so the test polls. After this scan the thread
    // pauses on the manual clock, and no further scan comes until NextScan lets one through.
    ASSERT_TRUE(WaitUntil([&] { return a->Closes() >= 1 && b->Closes() >= 1 && failing->Opens() >= 1; }));
    NextScan();
    // A second open and close of the same connections shows that a failed try does not take a
    // connection out of later scans.
    ASSERT_TRUE(WaitUntil([&] { return a->Closes() >= 2 && b->Closes() >= 2 && failing->Opens() >= 2; }));
    EXPECT_FALSE(a->IsOpen());
    // A connection that does not open is not closed either.
    EXPECT_EQ(0, failing->Closes());
    // With no protocol made there is nothing to own the connection, so its in-use flag is not
    // touched at all, neither set nor cleared.
    EXPECT_EQ(0, a->InUseCalls());

    // Factories stay while the source runs.
    EXPECT_FALSE(m_source->UnregisterProtocolFactory(factory));
    // Stopping is what lets the factory go: the same call that answered false above answers true
    // below. The second stop finds nothing running and answers false.
    EXPECT_TRUE(m_source->OnServiceStop());
    EXPECT_FALSE(m_source->OnServiceStop());
    EXPECT_TRUE(m_source->UnregisterProtocolFactory(factory));
    // Unregistering a factory that is no longer in the list still answers true.
    EXPECT_TRUE(m_source->UnregisterProtocolFactory(factory));
}

TEST_F(DeviceSourceTest, ARemovedConnectionIsClosedAndItsReleaseStillClearsInUse)
{
    YDKPtr<FakeConnection> connection;
    connection.Attach(new FakeConnection());
    ASSERT_TRUE(m_source->AddConnection(connection));
    ASSERT_TRUE(m_source->OnServiceStart());
    ASSERT_TRUE(WaitUntil([&] { return connection->Closes() >= 1; }));
    // The count is steady here: the thread is pausing on the manual clock, so the one further
    // close seen below can only come from RemoveConnection.
    const int closes = connection->Closes();
    EXPECT_TRUE(m_source->RemoveConnection(connection));
    EXPECT_EQ(closes + 1, connection->Closes());
    // The device made from it gives it back after its entry left.
    connection->SetInUse(1);
    // The connection has already left the source's list, so clearing the flag must not depend on
    // finding its entry. No protocol is handed back with it.
    m_source->ReleaseConnection(connection, nullptr);
    EXPECT_FALSE(connection->InUse());
    // Removing it again, or removing while stopped, answers true.
    EXPECT_TRUE(m_source->RemoveConnection(connection));
}

// A hub system that makes no hub object.
class HublessFactory final : public YDKCounted<YHDHubFactory>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YHDHubFactory>(this, id, out);
    }
    YOSBOOL CreateDevice(YHDHub*, uint32_t, uint32_t, YOSList*, const wchar_t*, YGSBitmapImage*, YHDDevice** out) override
    {
        *out = nullptr;
        return 0;
    }
    YOSBOOL CreateDeviceFromPackage(YHDHub*, uint32_t, uint32_t, YOSList*, YHDDevice** out) override
    {
        *out = nullptr;
        return 0;
    }
    // Of the four methods only this one counts, so the test's wait for asks proves that the hub
    // set-up came through here with no package.
    YOSBOOL CreateHub(uint32_t, uint32_t, const wchar_t*, YHDHub** out) override
    {
        ++asks;
        *out = nullptr;
        return 0;
    }
    YOSBOOL CreateHubFromPackage(uint32_t, uint32_t, YHDHub** out) override
    {
        *out = nullptr;
        return 0;
    }
    // Atomic because the test polls it while the source's thread is running.
    std::atomic<int> asks{0};
};

// A vote device system that makes no device.
class DevicelessVoteFactory final : public YDKCounted<YVDDeviceFactory>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YVDDeviceFactory>(this, id, out);
    }
    YOSBOOL CreateDevice(const wchar_t*, uint32_t, uint32_t, const YVD_DEVICE_CAPS*, YVDDevice** out) override
    {
        ++asks;
        *out = nullptr;
        return 0;
    }
    YOSBOOL CreateAssessment(YVDAssessment** out) override { return Nothing(out); }
    YOSBOOL CreateQuestion(YVDQuestion** out) override { return Nothing(out); }
    YOSBOOL CreateResponse(YVDResponse** out) override { return Nothing(out); }
    YOSBOOL CreateFeedback(YVDFeedback** out) override { return Nothing(out); }
    std::atomic<int> asks{0};

private:
    // The type is deduced from the out pointer, which lets the four Create methods above share one
    // body: clear the pointer and answer 0.
    template <class T> static YOSBOOL Nothing(T** out)
    {
        *out = nullptr;
        return 0;
    }
};

// A receiver that answers its set-up, and counts its closes.
class AnsweringVoteProtocol final : public YDKCounted<YBSVoteProtocol>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YBSVoteProtocol>(this, id, out);
    }
    // Fills in the two ids only and leaves the list and the caps as the caller had them. Answering
    // 1 matters: it carries the set-up on to the vote device factory, the step that is meant to
    // fail.
    YOSBOOL Setup(YBSConnection*, uint32_t* productId, uint32_t* deviceId, YOSList**, YVD_DEVICE_CAPS*) override
    {
        *productId = 0x01030010;
        *deviceId = 0xC1;
        return 1;
    }
    YOSBOOL Close() override
    {
        ++closes;
        return 1;
    }
    uint32_t ReadEvent(YBS_VOTE_EVENT** record) override
    {
        *record = nullptr;
        return YBS_VOTE_NONE;
    }
    void FreeEvent(YBS_VOTE_EVENT*) override {}
    YOSBOOL ExecuteCommand(const YBS_VOTE_COMMAND*) override { return 0; }
    std::atomic<int> closes{0};
};

// Hands out the same protocol object at each request, so its closes add up over all set-ups and
// can be read from the factory at the end.
class AnsweringVoteFactory final : public YDKCounted<YBSVoteProtocolFactory>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YBSVoteProtocolFactory>(this, id, out);
    }
    uint32_t GetProtocolType() override { return YBS_PROTOCOL_VOTE; }
    AnsweringVoteFactory() { protocol.Attach(new AnsweringVoteProtocol()); }
    YOSBOOL CreateProtocol(YBSVoteProtocol** out) override
    {
        *out = protocol.Get();
        // The caller gets a reference of its own. Without the Retain, its release would use up the
        // one that the factory's pointer holds.
        protocol->Retain();
        return 1;
    }
    YDKPtr<AnsweringVoteProtocol> protocol;
};

// A hub set-up with no hub object, and a vote set-up whose device system
// makes no device: the connection is closed and free again at once, no
// device runs, and the next scan tries it afresh.
TEST_F(DeviceSourceTest, ASetUpThatMakesNoDeviceObjectFreesItsConnection)
{
    for (const bool hub : {true, false})
    {
        SCOPED_TRACE(hub ? "hub without a hub object" : "vote set-up without a device");
        // A source of its own for each case.
        m_clock.RunExpiring([&] { m_source->OnServiceStop(); });
        m_source.Attach(new YBSDeviceSourceImpl(&m_clock));
        YOSRoot* root = m_core->Root();
        YDKPtr<FakeConnection> connection;
        // The protocol type of the connection picks the path: the hub type leads to the hub
        // protocol factory, the vote type to the vote protocol factory.
        connection.Attach(new FakeConnection(hub ? YBS_PROTOCOL_HUB : YBS_PROTOCOL_VOTE));
        YDKPtr<HublessFactory> hubs;
        YDKPtr<DevicelessVoteFactory> votes;
        YDKPtr<hubtest::FakeHubProtocol> hubProtocol;
        YDKPtr<hubtest::FakeHubProtocolFactory> hubFactory;
        YDKPtr<AnsweringVoteFactory> voteFactory;
        // Hides which factory is counting, so the checks after the set-up are the same for both
        // cases. The lambdas hold references to the pointers above, which live until the end of
        // the pass.
        std::function<int()> asks;
        if (hub)
        {
            hubs.Attach(new HublessFactory());
            // The device system is registered with the root before the source starts, so that it
            // is there for the first scan.
            ASSERT_TRUE(root->RegisterInterface(IID_YHDHubFactory, static_cast<YHDHubFactory*>(hubs.Get())));
            hubProtocol.Attach(new hubtest::FakeHubProtocol());
            hubFactory.Attach(new hubtest::FakeHubProtocolFactory(hubProtocol));
            ASSERT_TRUE(m_source->RegisterHubProtocolFactory(hubFactory));
            asks = [&] { return hubs->asks.load(); };
        }
        else
        {
            votes.Attach(new DevicelessVoteFactory());
            ASSERT_TRUE(root->RegisterInterface(IID_YVDDeviceFactory, static_cast<YVDDeviceFactory*>(votes.Get())));
            voteFactory.Attach(new AnsweringVoteFactory());
            ASSERT_TRUE(m_source->RegisterVoteProtocolFactory(voteFactory));
            asks = [&] { return votes->asks.load(); };
        }
        ASSERT_TRUE(m_source->AddConnection(connection));
        ASSERT_TRUE(m_source->OnServiceStart());
        // The ask is counted before the set-up has failed, and the connection is closed and freed
        // after that. All three conditions are polled together, so the moment in between is not
        // taken for the result.
        EXPECT_TRUE(WaitUntil([&] { return asks() == 1 && !connection->InUse() && !connection->IsOpen(); }))
            << asks() << (connection->InUse() ? ", in use" : "") << (connection->IsOpen() ? ", open" : "");
        EXPECT_EQ(0u, m_source->LiveDevices());
        NextScan();
        // A second ask is possible only if the first set-up left the connection free, as a scan
        // passes over one that is in use.
        EXPECT_TRUE(WaitUntil([&] { return asks() == 2 && !connection->InUse(); })) << asks();

        // Each set-up's protocol was closed.
        bool stopped = false;
        // The stop runs inside the clock's call, so its answer is carried out through a local and
        // checked afterwards.
        m_clock.RunExpiring([&] { stopped = m_source->OnServiceStop(); });
        EXPECT_TRUE(stopped);
        // Read after the stop, when the thread adds no more. Two scans made two set-ups, and each
        // had to close its protocol once.
        EXPECT_EQ(2, hub ? hubProtocol->shutdowns : voteFactory->protocol->closes.load());
        EXPECT_TRUE(m_source->RemoveConnection(connection));
        if (hub)
        {
            EXPECT_TRUE(m_source->UnregisterHubProtocolFactory(hubFactory));
            // The root belongs to the fixture's core and lives through both passes, while the
            // factory is a local of this pass; its registration is taken back before it goes.
            root->UnregisterInterface(IID_YHDHubFactory);
        }
        else
        {
            EXPECT_TRUE(m_source->UnregisterVoteProtocolFactory(voteFactory));
            root->UnregisterInterface(IID_YVDDeviceFactory);
        }
    }
}

TEST_F(ByteSourceTest, TheModuleServesBothObjectsAndKeepsTheDevicePlugIns)
{
    // Held by a plain pointer: the test owns the reference that new gives, and the Release at the
    // end returns it.
    YBSByteSourceModule* module = new YBSByteSourceModule(m_core->Root());
    YDKPtr<YOSList> wanted;
    ASSERT_TRUE(g_oObjectFactory->CreateList(&wanted));
    EXPECT_TRUE(module->MergeInterfaces(wanted, 0));
    YDKPtr<YOSList> five;
    ASSERT_TRUE(g_oObjectFactory->CreateList(&five));
    // The expected ids go into a list of their own, so both sides are YOSObjects and can be
    // compared with Compare.
    for (const YOSIID* id : {&IID_YBSConnection, &IID_YBSProtocolFactory, &IID_YBSHubProtocolFactory,
                             &IID_YBSVoteProtocolFactory, &IID_YBSTesselProtocolFactory})
        YDKAddIdToList(five, *id);
    YDKPtr<YOSEnumeration> expected;
    ASSERT_TRUE(five->CreateEnumeration(&expected));
    while (expected->HasMore())
    {
        YOSInterface* id = nullptr;
        ASSERT_TRUE(expected->GetNext(&id));
        // An enumeration is used up by one walk, so the merged list gets a new one for each
        // expected id. Only presence is checked: ids beyond the five in the merged list do not
        // fail the test.
        bool found = false;
        YDKPtr<YOSEnumeration> items;
        ASSERT_TRUE(wanted->CreateEnumeration(&items));
        while (items->HasMore())
        {
            YOSInterface* item = nullptr;
            items->GetNext(&item);
            // Compare answers 0 for equal objects, so two separate objects with the same id match.
            found = found || static_cast<YOSObject*>(item)->Compare(static_cast<YOSObject*>(id)) == 0;
        }
        EXPECT_TRUE(found);
    }

    ASSERT_TRUE(module->Initialize());
    YDKPtr<YBSDeviceSource> source;
    YDKPtr<YBSConnectionManager> manager;
    EXPECT_TRUE(g_oRoot->GetInterface(&source));
    EXPECT_TRUE(g_oRoot->GetInterface(&manager));
    EXPECT_TRUE(module->OnServiceStart());
    EXPECT_TRUE(module->OnServiceStop());
    // Both are released before Shutdown, so the test holds neither object while the module takes
    // them down, and the pointers are empty for the two lookups that must fail.
    source.Release();
    manager.Release();
    module->Shutdown();
    EXPECT_FALSE(g_oRoot->GetInterface(&source));
    EXPECT_FALSE(g_oRoot->GetInterface(&manager));
    module->Release();
}
} // namespace
