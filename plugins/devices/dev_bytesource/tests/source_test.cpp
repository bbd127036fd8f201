// The connection manager, the device source's lists and its scanning thread
// on the test clock, and the module in a core of its own.
#include <gtest/gtest.h>

#include <vector>

#include "RecordingLogger.h"
#include "TestInstallation.h"
#include "YBSByteSourceModule.h"
#include "YBSConnectionManagerImpl.h"
#include "YBSDeviceSourceImpl.h"
#include "YBSFakeConnection.h"
#include "YBSKitTest.h"
#include "YBSManualClock.h"
#include "YDKGlobals.h"
#include "YDKObject.h"
#include "YDKServices.h"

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
        seen.push_back({record->id & 0xFF, YBSConnectionEventId(record)});
    }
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
    const Step steps[] = {{true, 7, true}, {true, 9, true}, {true, 7, false}, {false, 8, false},
                          {false, 7, true}, {false, 7, false}};
    for (const Step& s : steps)
        EXPECT_EQ(s.result, bool(s.add ? manager->AddConnection(s.id) : manager->RemoveConnection(s.id)))
            << (s.add ? "add " : "remove ") << s.id;
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {YBS_CONNECTION_ADDED, 7}, {YBS_CONNECTION_ADDED, 9}, {YBS_CONNECTION_REMOVED, 7}};
    EXPECT_EQ(expected, events->seen);

    YDKPtr<YOSList> ids;
    ASSERT_TRUE(manager->GetConnections(&ids));
    ASSERT_EQ(1u, ids->GetCount());
    YOSInterface* head = nullptr;
    ASSERT_TRUE(ids->GetHead(&head));
    EXPECT_EQ(9u, static_cast<YDKObject<uint32_t>*>(static_cast<YOSObject*>(head))->GetValue());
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
        ByteSourceTest::SetUp();
        m_source.Attach(new YBSDeviceSourceImpl(&m_clock));
    }
    void TearDown() override
    {
        m_source->OnServiceStop();
        m_source.Release();
        ByteSourceTest::TearDown();
    }
    // Lets the thread's pause run out, so that it scans again.
    void NextScan()
    {
        for (int i = 0; i < YBSDeviceSourceImpl::kScanPauses; ++i)
        {
            uint32_t asked = 0;
            ASSERT_TRUE(m_clock.WaitForWaiter(&asked));
            EXPECT_EQ(YBSDeviceSourceImpl::kScanPause, asked);
            ASSERT_TRUE(m_clock.ExpireWait());
        }
    }

    ybstest::ManualClock m_clock;
    YDKPtr<YBSDeviceSourceImpl> m_source;
};

TEST_F(DeviceSourceTest, EveryFreeConnectionIsOpenedAndClosedOnEveryScan)
{
    YDKPtr<FakeConnection> a, b, failing;
    a.Attach(new FakeConnection());
    b.Attach(new FakeConnection(YBS_PROTOCOL_ANY));
    failing.Attach(new FakeConnection());
    failing->FailOpen(true);
    YDKPtr<NullFactory> factory;
    factory.Attach(new NullFactory());
    ASSERT_TRUE(m_source->RegisterProtocolFactory(factory));
    for (FakeConnection* c : {a.Get(), b.Get(), failing.Get()})
        ASSERT_TRUE(m_source->AddConnection(c));

    ASSERT_TRUE(m_source->OnServiceStart());
    EXPECT_FALSE(m_source->OnServiceStart());
    ASSERT_TRUE(WaitUntil([&] { return a->Closes() >= 1 && b->Closes() >= 1 && failing->Opens() >= 1; }));
    NextScan();
    ASSERT_TRUE(WaitUntil([&] { return a->Closes() >= 2 && b->Closes() >= 2 && failing->Opens() >= 2; }));
    EXPECT_FALSE(a->IsOpen());
    // A connection that does not open is not closed either.
    EXPECT_EQ(0, failing->Closes());
    EXPECT_EQ(0, a->InUseCalls());

    // Factories stay while the source runs.
    EXPECT_FALSE(m_source->UnregisterProtocolFactory(factory));
    EXPECT_TRUE(m_source->OnServiceStop());
    EXPECT_FALSE(m_source->OnServiceStop());
    EXPECT_TRUE(m_source->UnregisterProtocolFactory(factory));
    EXPECT_TRUE(m_source->UnregisterProtocolFactory(factory));
}

TEST_F(DeviceSourceTest, ARemovedConnectionIsClosedAndItsReleaseStillClearsInUse)
{
    YDKPtr<FakeConnection> connection;
    connection.Attach(new FakeConnection());
    ASSERT_TRUE(m_source->AddConnection(connection));
    ASSERT_TRUE(m_source->OnServiceStart());
    ASSERT_TRUE(WaitUntil([&] { return connection->Closes() >= 1; }));
    const int closes = connection->Closes();
    EXPECT_TRUE(m_source->RemoveConnection(connection));
    EXPECT_EQ(closes + 1, connection->Closes());
    // The device made from it gives it back after its entry left.
    connection->SetInUse(1);
    m_source->ReleaseConnection(connection, nullptr);
    EXPECT_FALSE(connection->InUse());
    // Removing it again, or removing while stopped, answers true.
    EXPECT_TRUE(m_source->RemoveConnection(connection));
}

TEST_F(ByteSourceTest, TheModuleServesBothObjectsAndKeepsTheDevicePlugIns)
{
    YBSByteSourceModule* module = new YBSByteSourceModule(m_core->Root());
    YDKPtr<YOSList> wanted;
    ASSERT_TRUE(g_oObjectFactory->CreateList(&wanted));
    EXPECT_TRUE(module->MergeInterfaces(wanted, 0));
    YDKPtr<YOSList> five;
    ASSERT_TRUE(g_oObjectFactory->CreateList(&five));
    for (const YOSIID* id : {&IID_YBSConnection, &IID_YBSProtocolFactory, &IID_YBSHubProtocolFactory,
                             &IID_YBSVoteProtocolFactory, &IID_YBSTesselProtocolFactory})
        YDKAddIdToList(five, *id);
    YDKPtr<YOSEnumeration> expected;
    ASSERT_TRUE(five->CreateEnumeration(&expected));
    while (expected->HasMore())
    {
        YOSInterface* id = nullptr;
        ASSERT_TRUE(expected->GetNext(&id));
        bool found = false;
        YDKPtr<YOSEnumeration> items;
        ASSERT_TRUE(wanted->CreateEnumeration(&items));
        while (items->HasMore())
        {
            YOSInterface* item = nullptr;
            items->GetNext(&item);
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
    source.Release();
    manager.Release();
    module->Shutdown();
    EXPECT_FALSE(g_oRoot->GetInterface(&source));
    EXPECT_FALSE(g_oRoot->GetInterface(&manager));
    module->Release();
}
} // namespace
