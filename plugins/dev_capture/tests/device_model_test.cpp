// Virtual devices in an owner process: ids, records in global.reg, state,
// connections, parents, names, lists and the release rule; and records that
// others wrote badly.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <thread>

#include "CaptureTestSupport.h"
#include "YCSDeviceCoreImpl.h"
#include "LogRingReader.h"

namespace
{
using capturetest::CaptureTest;
using capturetest::Drain;
using capturetest::EventRecorder;
using capturetest::RemovalClaimHook;

// The matrix is two rows of three with the offsets at the third and sixth place: a translation by
// (10, -20) is stored as 1, 0, 10, 0, 1, -20. Records hold these bytes as they are, so the element
// type and order matter.
const YOSMATRIX kIdentity = {1, 0, 0, 0, 1, 0};

// Gives the tests both views of a device: its record in the registry, read and written directly,
// and the manager's live list. Changes to a live device reach the record through the manager's
// listener, so a test drains the events before it reads a record.
class DeviceModel : public CaptureTest
{
protected:
    // The empty path names the folder that holds the NextID counter and the Virtual subfolder.
    static YDKRegistryKey DeviceRoot() { return Record(L""); }
    static std::wstring Key(uint32_t deviceId, uint32_t netId = 0)
    {
        // Device 8 with net id 9 gives 0x00000008-0x00000009, which is 21 characters and fits the
        // buffer with its terminating zero.
        wchar_t key[32];
        std::swprintf(key, 32, L"0x%08X-0x%08X", deviceId, netId);
        return key;
    }
    // Without create, a missing record gives a null key, which is how the tests see that a record
    // was deleted or not written. The net id is 0 here; records with another one are opened
    // through Key.
    static YDKRegistryKey VirtualRecord(uint32_t deviceId, bool create = false)
    {
        return Record(L"Virtual\\" + Key(deviceId), create);
    }
    static std::vector<YCSDevice*> Listed(YOSList* list)
    {
        std::vector<YCSDevice*> devices;
        YDKPtr<YOSEnumeration> items;
        list->CreateEnumeration(&items);
        while (items->HasMore())
        {
            YOSInterface* item = nullptr;
            items->GetNext(&item);
            // The cast does not ask for the interface, so this helper may be used only on lists
            // that hold devices. The result holds plain pointers, good for comparing while
            // something else keeps the devices alive.
            devices.push_back(static_cast<YCSDevice*>(item));
        }
        return devices;
    }
    // A device is listed when it has all the required bits and none of the excluded ones, so (0,
    // 0) lists them all.
    std::vector<YCSDevice*> Devices(uint32_t required, uint32_t excluded)
    {
        YDKPtr<YOSList> list;
        EXPECT_TRUE(m_oDevices->GetDevices(required, excluded, &list));
        return Listed(list);
    }
    // A record holding a parent link to the virtual device `parentId`.
    static void WriteLink(YDKRegistryKey& record, uint32_t parentId, uint32_t relationship)
    {
        // The values go straight into the registry, as another process would write them, and no
        // live device is told. All five are written because a link with only some of them counts
        // as half stored.
        YDKRegistryKey parent = record.GetSubKey(L"Parent", true);
        parent.SetUInt(L"ProductID", 0xFFFFFFFFu);
        parent.SetUInt(L"DeviceID", parentId);
        parent.SetUInt(L"NetID", 0);
        parent.SetUInt(L"Relationship", relationship);
        YCSSetBytes(parent, L"Transform", &kIdentity, sizeof(kIdentity));
    }
    // Every one of `removals` removed events came, no more, and no device is
    // listed.
    void ExpectRemovedAll(EventRecorder& seen, size_t removals)
    {
        ASSERT_TRUE(seen.WaitCount(YCS_DEVICE_REMOVED, removals));
        // The wait ends as soon as the expected number is reached. Draining then lets a surplus
        // event arrive, so that the exact comparison can catch it.
        Drain();
        EXPECT_EQ(seen.Count(YCS_DEVICE_REMOVED), removals);
        EXPECT_TRUE(Devices(0, 0).empty());
        seen.StopAll();
    }
    // Makes a record without a live device, for a device created later to load. The style 0x13 is
    // enabled, direct and persistent.
    static YDKRegistryKey StoredRecord(uint32_t deviceId)
    {
        YDKRegistryKey record = VirtualRecord(deviceId, true);
        record.SetString(L"Name", L"Stored");
        record.SetUInt(L"Style", 0x13);
        return record;
    }
};

TEST_F(DeviceModel, NewVirtualDevicesTakeTheMachinesNextIds)
{
    // The id 0xFFFFFFFF asks for a new one. The first device gets 0 and the stored counter moves
    // to 1, the id that the second device then takes.
    YDKPtr<YCSDevice> first = Virtual(0xFFFFFFFFu);
    EXPECT_EQ(first->GetDeviceID(), 0u);
    uint32_t next = 0;
    YDKRegistryKey root = DeviceRoot();
    EXPECT_TRUE(root.GetUInt(L"NextID", &next));
    EXPECT_EQ(next, 1u);
    YDKPtr<YCSDevice> second = Virtual(0xFFFFFFFFu);
    EXPECT_EQ(second->GetDeviceID(), 1u);
    // Only the step between the two numbers is checked, as the first number depends on what was
    // created before.
    EXPECT_EQ(second->GetInstanceNumber(), first->GetInstanceNumber() + 1);
    // The same ids give the registered device.
    YDKPtr<YCSDevice> again = Virtual(1);
    EXPECT_EQ(again.Get(), second.Get());
    yoreltest::ExpectInterfaceContract(first, {IID_YCSDevice});
    yoreltest::ExpectInterfaceContract(m_oDevices, {IID_YCSDeviceManager});
    yoreltest::ExpectInterfaceContract(m_oPens, {IID_YCSPenManager});
    yoreltest::ExpectInterfaceContract(m_oDeviceFactory, {IID_YCSDeviceFactory});
    yoreltest::ExpectInterfaceContract(m_oPenFactory, {IID_YCSPenFactory});
}

TEST_F(DeviceModel, RecordsHoldTheirValuesByteForByte)
{
    YDKPtr<YCSDevice> parent = Virtual(7, 0, 0x13, L"Surface");
    YDKPtr<YOSShape> shape = Rect(1.5f, 2, 300, 200.25f);
    // The style 0x31 is enabled, persistent and user. The net id 9 becomes part of the record's
    // key, and the accented letter shows that names are stored as wide characters.
    YDKPtr<YCSDevice> child = Virtual(8, 9, 0x31, L"Board \u00e9", shape);
    ASSERT_TRUE(child->SetParent(parent, 6, Translation(10, -20)));
    // The change is saved by the manager's listener.
    Drain();

    YDKRegistryKey record = Record(L"Virtual\\" + Key(8, 9));
    ASSERT_FALSE(record.IsNull());
    EXPECT_EQ(Value(record, L"Name"), WideBytes(L"Board \u00e9"));
    EXPECT_EQ(Value(record, L"Description"), WideBytes(L""));
    EXPECT_EQ(Value(record, L"Style"), Bytes(uint32_t(0x31)));
    YDKRegistryKey shapeFolder = record.GetSubKey(L"Shape", false);
    EXPECT_EQ(Value(shapeFolder, L"Type"), Bytes(uint32_t(0)));
    EXPECT_EQ(Value(shapeFolder, L"Rect"), Bytes(YOSRECT{1.5f, 2, 300, 200.25f}));
    EXPECT_EQ(Value(shapeFolder, L"Transform"), Bytes(kIdentity));
    YDKRegistryKey link = record.GetSubKey(L"Parent", false);
    EXPECT_EQ(Value(link, L"ProductID"), Bytes(uint32_t(0xFFFFFFFF)));
    EXPECT_EQ(Value(link, L"DeviceID"), Bytes(uint32_t(7)));
    EXPECT_EQ(Value(link, L"NetID"), Bytes(uint32_t(0)));
    EXPECT_EQ(Value(link, L"Relationship"), Bytes(uint32_t(6)));
    EXPECT_EQ(Value(link, L"Transform"), Bytes(YOSMATRIX{1, 0, 10, 0, 1, -20}));
    EXPECT_EQ(Value(Record(L"Virtual\\" + Key(7)), L"Name"), WideBytes(L"Surface"));

    // A rotated ellipse keeps its transform's six doubles.
    YDKPtr<YOSEllipticShape> ellipse;
    YDKPtr<YOSTransform> rotation;
    // A rotation by 30 degrees has sines and cosines that are not round numbers, so the expected
    // bytes come from the transform itself and not from literals.
    g_oGeometryFactory->CreateRotation(30, &rotation);
    g_oGeometryFactory->CreateEllipticShape(0, 0, 40, 20, rotation, &ellipse);
    ASSERT_TRUE(parent->SetShape(ellipse));
    Drain();
    YDKRegistryKey parentShape = Record(L"Virtual\\" + Key(7)).GetSubKey(L"Shape", false);
    YOSMATRIX matrix;
    rotation->GetMatrix(matrix);
    EXPECT_EQ(Value(parentShape, L"Type"), Bytes(uint32_t(1)));
    EXPECT_EQ(Value(parentShape, L"Transform"), Bytes(matrix));

    // Detaching removes the link's values.
    ASSERT_TRUE(child->SetParent(nullptr, 0, nullptr));
    Drain();
    // The folder was opened before the link was dropped and is read again here. This checks that
    // the values are gone, not that the folder is.
    EXPECT_EQ(Value(link, L"DeviceID"), "missing");
    EXPECT_EQ(Value(link, L"Transform"), "missing");
}

TEST_F(DeviceModel, ARecordOutlivesTheProcessAndIsReadBack)
{
    {
        YDKPtr<YOSPolygonShape> polygon;
        const YOSPOINT points[] = {{0, 0}, {10, 0}, {5, 8}};
        g_oGeometryFactory->CreatePolygonShape(points, 3, nullptr, &polygon);
        YDKPtr<YCSDevice> device = Virtual(3, 0, 0x13, L"Triangle", polygon);
        device->SetDescription(L"Three corners");
        EXPECT_TRUE(device->SetFlags(YCS_DEVICE_USER | YCS_DEVICE_UNCLIPPED));
        // The record must be written before the block ends and the device goes. After the restart,
        // the values below can come only from that record.
        Drain();
    }
    Restart();
    // Asked for without a name or a polygon, and with other flags, so the stored name, description
    // and shape must win over what the call gives.
    YDKPtr<YCSDevice> device = Virtual(3, 0, 0x11);
    EXPECT_EQ(NameOf(device), L"Triangle");
    YDKPtr<YOSString> description;
    device->GetDescription(&description);
    EXPECT_STREQ(description->GetBuffer(), L"Three corners");
    // The stored word, but enabled, connected and unclipped as built.
    EXPECT_EQ(device->GetFlags(), 0x11u | YCS_DEVICE_USER | YCS_DEVICE_DIRECT);
    // In numbers: the stored word was 0x13 with user 0x20 and unclipped 0x08 added, so 0x3B. This
    // call's 0x11 lacks unclipped, so that bit is dropped and 0x33 remains.
    YDKPtr<YOSShape> shape;
    ASSERT_TRUE(device->GetShape(&shape));
    EXPECT_EQ(shape->GetShapeType(), YOS_SHAPE_POLYGON);
    // Both points lie inside the bounds of 10 by 8. At height 4 the triangle spans 2.5 to 7.5 and
    // contains 5; at height 7 it spans about 4.4 to 5.6 and leaves out 9. A shape read back as its
    // bounding rectangle would fail the second check.
    EXPECT_TRUE(shape->ContainsPoint(5, 4));
    EXPECT_FALSE(shape->ContainsPoint(9, 7));
}

TEST_F(DeviceModel, ClearingThePersistentBitDeletesTheRecordAtTheNextSave)
{
    YDKPtr<YCSDevice> device = Virtual(4);
    ASSERT_FALSE(VirtualRecord(4).IsNull());
    ASSERT_TRUE(device->ClearFlags(YCS_DEVICE_PERSISTENT));
    // The record goes when the change is saved, which happens after ClearFlags has returned, so
    // the test has to wait for it.
    EXPECT_TRUE(yoreltest::WaitFor([] { return VirtualRecord(4).IsNull(); }));
    // A device made without the bit never writes one.
    YDKPtr<YCSDevice> passing = Virtual(5, 0, 0x03);
    // The new name causes an event that would save a persistent device. The style 0x03 lacks the
    // persistent bit 0x10, so no record may appear.
    device->SetName(L"Renamed");
    Drain();
    EXPECT_TRUE(VirtualRecord(5).IsNull());
    EXPECT_TRUE(VirtualRecord(4).IsNull());
}

TEST_F(DeviceModel, ConnectionsAreCountedAndOnlyGroupRootsTakeThem)
{
    YDKPtr<YCSDevice> root = Virtual(10);
    YDKPtr<YCSDevice> member = Virtual(11);
    EventRecorder seen;
    seen.Listen(SourceOf(root));

    EXPECT_FALSE(root->Connect(nullptr)) << "a virtual device without children is no group root";
    EXPECT_FALSE(root->Disconnect());
    // Having a child is what turns the virtual device into a group root, so this link must exist
    // before Connect can succeed.
    ASSERT_TRUE(member->SetParent(root, 6, nullptr));
    EXPECT_FALSE(member->Connect(nullptr)) << "a member of a group takes no connection";

    EXPECT_TRUE(root->Connect(nullptr));
    EXPECT_TRUE(root->Connect(nullptr));
    EXPECT_TRUE(root->IsConnected());
    // Disconnect reports success only when the last connection goes, so its 0 here means "still
    // connected" and not that the call had no effect.
    EXPECT_FALSE(root->Disconnect()) << "one connection remains";
    EXPECT_TRUE(root->IsConnected());
    Drain();
    // Two connects and one disconnect have posted a single pair of events: only the steps from 0
    // to 1 and from 1 to 0 connections are reported. The final disconnect brings each count to 2.
    EXPECT_EQ(seen.Count(YCS_DEVICE_CHANGED_CONNECTION), 1u);
    EXPECT_EQ(seen.Count(YCS_DEVICE_CHANGED_STATE), 1u);
    EXPECT_TRUE(root->Disconnect());
    EXPECT_FALSE(root->IsConnected());
    Drain();
    EXPECT_EQ(seen.Count(YCS_DEVICE_CHANGED_CONNECTION), 2u);
    EXPECT_EQ(seen.Count(YCS_DEVICE_CHANGED_STATE), 2u);
    seen.StopAll();
}

TEST_F(DeviceModel, AChildLinkedDownwardFollowsItsParentsConnection)
{
    YDKPtr<YCSDevice> root = Virtual(20);
    YDKPtr<YCSDevice> upward = Virtual(21);
    YDKPtr<YCSDevice> early = Virtual(22);
    YDKPtr<YCSDevice> late = Virtual(23);
    ASSERT_TRUE(upward->SetParent(root, 6, nullptr));
    // The downward bit is what lets the child take over its parent's connection. The plain
    // relationship 6 of the device above lacks it, so that one stays unconnected.
    ASSERT_TRUE(early->SetParent(root, YCS_RELATION_DOWNWARD | YCS_RELATION_POINTS, nullptr));
    EXPECT_FALSE(early->IsConnected());

    ASSERT_TRUE(root->Connect(nullptr));
    EXPECT_TRUE(early->IsConnected()) << "attached before the parent connected";
    EXPECT_FALSE(upward->IsConnected());
    ASSERT_TRUE(late->SetParent(root, YCS_RELATION_DOWNWARD, nullptr));
    EXPECT_TRUE(late->IsConnected()) << "attached under a connected parent";

    // A downward child does not count for its parent: the root stays
    // connected only through its own connection.
    ASSERT_TRUE(root->Disconnect());
    // The disconnect succeeded while both downward children were still connected. Had they counted
    // as connections of the root, it would have returned 0 like the one that leaves a connection
    // behind.
    EXPECT_FALSE(root->IsConnected());
    EXPECT_FALSE(early->IsConnected());
    EXPECT_FALSE(late->IsConnected());
    ASSERT_TRUE(root->Connect(nullptr));
    ASSERT_TRUE(late->SetParent(nullptr, 0, nullptr));
    // The root is still connected at this point, so it is the detaching alone that ends the
    // child's connection.
    EXPECT_FALSE(late->IsConnected()) << "detached";
    ASSERT_TRUE(root->Disconnect());
}

TEST_F(DeviceModel, ModifyFlagsChangesFourBitsAndRefusesLockedOnes)
{
    YDKPtr<YCSDevice> device = Virtual(30, 0, YCS_DEVICE_ENABLED | YCS_DEVICE_DIRECT | YCS_DEVICE_PERSISTENT);
    EventRecorder seen;
    seen.Listen(SourceOf(device));

    struct Step
    {
        uint32_t remove;
        uint32_t add;
        YOSBOOL result;
        uint32_t flags;
        size_t events; // change 0 posted by this step
    };
    // The flags carry over from step to step, so the order matters. Starting at 0x13, adding
    // unclipped 0x08 gives 0x1B, and adding it again changes nothing and posts nothing. Adding
    // user 0x20 gives 0x3B. A call that touches the direct bit 0x02 on either side is refused as a
    // whole: the sixth step does not add the user bit either.
    const Step steps[] = {
        {0, YCS_DEVICE_UNCLIPPED, 1, 0x1B, 1},
        {0, YCS_DEVICE_UNCLIPPED, 1, 0x1B, 0},
        {0, YCS_DEVICE_USER | YCS_DEVICE_UNCLIPPED, 1, 0x3B, 1},
        {0, YCS_DEVICE_DIRECT, 0, 0x3B, 0},
        {YCS_DEVICE_DIRECT, 0, 0, 0x3B, 0},
        {YCS_DEVICE_DIRECT, YCS_DEVICE_USER, 0, 0x3B, 0},
        // Connected is not for callers; other unknown bits are ignored.
        {0, YCS_DEVICE_CONNECTED | 0x100, 1, 0x3B, 0},
        {YCS_DEVICE_USER, 0, 1, 0x1B, 1},
        // Adding comes first, then removing: the bit ends cleared.
        {YCS_DEVICE_ENABLED, YCS_DEVICE_ENABLED, 1, 0x1A, 1},
        {0, YCS_DEVICE_ENABLED | YCS_DEVICE_PERSISTENT, 1, 0x1B, 1},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0x1B, 0},
    };
    // The recorder is not cleared between steps, so its count is compared with a running sum.
    // Draining in each step makes an event count for the step that posted it.
    size_t total = 0;
    for (const Step& step : steps)
    {
        EXPECT_EQ(device->ModifyFlags(step.remove, step.add), step.result) << step.remove << " " << step.add;
        EXPECT_EQ(device->GetFlags(), step.flags) << step.remove << " " << step.add;
        total += step.events;
        Drain();
        EXPECT_EQ(seen.Count(YCS_DEVICE_CHANGED_STATE), total) << step.remove << " " << step.add;
    }
    EXPECT_TRUE(device->SetFlags(YCS_DEVICE_USER));
    EXPECT_TRUE(device->ClearFlags(YCS_DEVICE_USER));
    EXPECT_EQ(device->GetFlags(), 0x1Bu);
    seen.StopAll();
}

// A status report swaps bits from the device's thread while others read
// them: a reader sees the flags before the change or after it, never the
// bits added with those removed still set.
TEST_F(DeviceModel, ModifyFlagsChangesTheBitsInOneStep)
{
    YDKPtr<YCSDevice> device = Virtual(31, 0, YCS_DEVICE_ENABLED);
    // The swapper waits for the reader's first pass, so the swaps do not finish before anyone
    // looks. It also means that done cannot be set before the loop below has run once.
    std::atomic<bool> reading{false};
    std::atomic<bool> done{false};
    std::thread swapper([&] {
        while (!reading.load())
            std::this_thread::yield();
        // Even rounds replace enabled with persistent, odd rounds the reverse. The last round,
        // 1999, is odd, so the device ends with enabled alone, as the final check expects.
        for (int i = 0; i < 2000; ++i)
            if (i % 2 == 0)
                device->ModifyFlags(YCS_DEVICE_ENABLED, YCS_DEVICE_PERSISTENT);
            else
                device->ModifyFlags(YCS_DEVICE_PERSISTENT, YCS_DEVICE_ENABLED);
        done = true;
    });
    size_t both = 0;
    size_t reads = 0;
    while (!done.load())
    {
        reading = true;
        const uint32_t flags = device->GetFlags() & (YCS_DEVICE_ENABLED | YCS_DEVICE_PERSISTENT);
        // Counts the reads that caught both bits, which would show up if adding and removing were
        // two separate stores.
        both += flags == (YCS_DEVICE_ENABLED | YCS_DEVICE_PERSISTENT) ? 1 : 0;
        ++reads;
    }
    swapper.join();
    EXPECT_EQ(both, 0u) << "of " << reads << " reads";
    EXPECT_EQ(device->GetFlags() & (YCS_DEVICE_ENABLED | YCS_DEVICE_PERSISTENT), uint32_t(YCS_DEVICE_ENABLED));
}

TEST_F(DeviceModel, SetParentLinksAndRefusesLoops)
{
    YDKPtr<YCSDevice> a = Virtual(40);
    YDKPtr<YCSDevice> b = Virtual(41);
    YDKPtr<YCSDevice> c = Virtual(42);
    EventRecorder seen;
    // One recorder listens to all three devices, so the counts below name the device wherever it
    // matters who reported the change.
    for (YCSDevice* device : {a.Get(), b.Get(), c.Get()})
        seen.Listen(SourceOf(device));
    const uint32_t placement = YCS_DEVICE_CHANGED_PLACEMENT;
    const uint32_t children = YCS_DEVICE_CHANGED_CHILDREN;

    EXPECT_FALSE(a->SetRelationship(6)) << "no parent";
    EXPECT_FALSE(a->SetPlacement(Translation(1, 1)));
    YDKPtr<YOSTransform> none;
    EXPECT_FALSE(a->GetPlacement(&none));
    EXPECT_FALSE(a->SetParent(a, 6, nullptr)) << "its own parent";
    EXPECT_FALSE(a->HasParent());

    ASSERT_TRUE(b->SetParent(a, 6, Translation(5, 0)));
    ASSERT_TRUE(c->SetParent(b, 6, nullptr));
    Drain();
    // Each new link is reported twice: as a placement change of the child and as a change of
    // children by the parent.
    EXPECT_EQ(seen.Count(placement, b.Get()), 1u);
    EXPECT_EQ(seen.Count(children, a.Get()), 1u);
    EXPECT_EQ(seen.Count(children, b.Get()), 1u);
    YDKPtr<YCSDevice> parent;
    ASSERT_TRUE(b->GetParent(&parent));
    EXPECT_EQ(parent.Get(), a.Get());
    YDKPtr<YOSTransform> copy;
    ASSERT_TRUE(b->GetPlacement(&copy));
    EXPECT_EQ(copy->GetDX(), 5);

    // A descendant as parent would close a loop: refused, a stays detached.
    seen.Clear();
    // Here c is under b and b is under a, so walking up from c reaches a. The next line tries the
    // direct child, the shortest such loop.
    EXPECT_FALSE(a->SetParent(c, 6, nullptr));
    EXPECT_FALSE(a->SetParent(b, 6, nullptr));
    EXPECT_FALSE(a->HasParent());
    Drain();
    EXPECT_EQ(seen.Count(placement), 0u) << "a had no parent before";

    // Moving c from b to a: c changes, b and a hear about their children.
    seen.Clear();
    ASSERT_TRUE(c->SetParent(a, 5, nullptr));
    Drain();
    EXPECT_EQ(seen.Count(placement, c.Get()), 1u);
    EXPECT_EQ(seen.Count(children, b.Get()), 1u);
    EXPECT_EQ(seen.Count(children, a.Get()), 1u);
    YDKPtr<YOSArray> list;
    ASSERT_TRUE(a->GetChildren(&list));
    ASSERT_EQ(list->GetCount(), 2u);
    YOSInterface* second = nullptr;
    // The array hands out a plain pointer here. Index 0 is b, which was attached first.
    list->GetAt(1, &second);
    EXPECT_EQ(second, static_cast<YOSInterface*>(c.Get())) << "in order of attachment";
    EXPECT_FALSE(b->HasChildren());

    // A refused move out of a link detaches and reports the change.
    seen.Clear();
    // The old link is dropped before the new parent is refused. A caller must not read the result
    // 0 as "nothing changed": b has lost its parent a.
    EXPECT_FALSE(b->SetParent(b, 6, nullptr));
    EXPECT_FALSE(b->HasParent());
    Drain();
    EXPECT_EQ(seen.Count(placement, b.Get()), 1u);
    EXPECT_EQ(seen.Count(children, a.Get()), 1u);

    EXPECT_TRUE(c->SetRelationship(6));
    EXPECT_EQ(c->GetRelationship(), 6u);
    // A null placement is accepted and removes the stored transform, so the getter then has
    // nothing to give while the parent link stays.
    EXPECT_TRUE(c->SetPlacement(nullptr));
    EXPECT_FALSE(c->GetPlacement(&none));
    EXPECT_TRUE(c->SetParent(nullptr, 0, nullptr));
    EXPECT_EQ(c->GetRelationship(), 0u);
    seen.StopAll();
}

// Another process writes and removes a link one value at a time: a reload
// that meets only part of it keeps the link it has and stores nothing.
TEST_F(DeviceModel, AReloadMeetingAHalfStoredLinkKeepsTheParent)
{
    YDKPtr<YCSDevice> parent = Virtual(120);
    YDKPtr<YCSDevice> child = Virtual(121);
    ASSERT_TRUE(child->SetParent(parent, 6, nullptr));
    Drain();
    YDKRegistryKey record = VirtualRecord(121);
    YDKRegistryKey link = record.GetSubKey(L"Parent", false);
    ASSERT_FALSE(link.IsNull());

    // Each set leaves another half of the link behind: one without the parent's ids, one without
    // the transform, one without the net id and the relationship.
    const std::vector<std::vector<const wchar_t*>> removals = {
        {L"ProductID", L"DeviceID"}, {L"Transform"}, {L"NetID", L"Relationship"}};
    const std::vector<const wchar_t*> all = {L"ProductID", L"DeviceID", L"NetID", L"Relationship", L"Transform"};
    for (size_t i = 0; i < removals.size(); ++i)
    {
        // All five values are written again first, so each round starts from a whole link and
        // lacks only the values of its own set.
        WriteLink(record, 120, 6);
        for (const wchar_t* name : removals[i])
            link.Get()->RemoveValue(name);
        // The call is refused because it touches the direct bit, so it changes no flag, but it
        // makes the device read its record again. That is all the test needs from it.
        EXPECT_FALSE(child->ModifyFlags(0xFFFFFFFFu, 0xFFFFFFFFu));
        Drain();
        EXPECT_TRUE(child->HasParent()) << "removal " << i;
        for (const wchar_t* kept : all)
        {
            // The record must look as the other writer left it. A device that saved its own link
            // after the reload would bring the removed values back, and could mix its values with
            // those still being written.
            const bool removed = std::any_of(removals[i].begin(), removals[i].end(),
                                             [&](const wchar_t* name) { return std::wcscmp(name, kept) == 0; });
            EXPECT_EQ(Value(link, kept) == "missing", removed) << "removal " << i << ": left as the writer put it ";
        }
    }

    // Once every value is gone the link is gone.
    link.Get()->RemoveAll();
    // An empty folder is a finished removal, unlike a partial one, so this reload has to drop the
    // parent.
    EXPECT_FALSE(child->ModifyFlags(0xFFFFFFFFu, 0xFFFFFFFFu));
    Drain();
    EXPECT_FALSE(child->HasParent());
    // And a whole one is followed.
    WriteLink(record, 120, 6);
    EXPECT_FALSE(child->ModifyFlags(0xFFFFFFFFu, 0xFFFFFFFFu));
    Drain();
    EXPECT_TRUE(child->HasParent());
    ASSERT_TRUE(child->SetParent(nullptr, 0, nullptr));
}

TEST_F(DeviceModel, DevicesWithoutNameAreNamedAfterTheirIdentity)
{
    struct Case
    {
        uint32_t deviceId;
        uint32_t netId;
        const wchar_t* given;
        const wchar_t* name;
    };
    // The ids appear as eight hexadecimal digits, and the net id is added only when it is not 0. A
    // given name is used as it is.
    const Case cases[] = {
        {5, 0, L"", L"Virtual Device (#00000005)"},
        {0x1A2B, 9, L"", L"Virtual Device (#00001A2B) (#00000009)"},
        {6, 0, L"Left board", L"Left board"},
    };
    for (const Case& c : cases)
    {
        YDKPtr<YCSDevice> device = Virtual(c.deviceId, c.netId, 0x11, c.given);
        EXPECT_EQ(NameOf(device), c.name);
    }
}

TEST_F(DeviceModel, GetDevicesFiltersByRequiredAndExcludedBits)
{
    YDKPtr<YCSDevice> persistent = Virtual(50, 0, 0x11);
    YDKPtr<YCSDevice> disabled = Virtual(51, 0, 0x10);
    YDKPtr<YCSDevice> connected = Virtual(52, 0, 0x11);
    YDKPtr<YCSDevice> direct = Virtual(53, 0, 0x13);
    YDKPtr<YCSDevice> member = Virtual(54, 0, 0x11);
    // The link has to come before the connection, since a virtual device takes one only when it
    // has children.
    ASSERT_TRUE(member->SetParent(connected, 6, nullptr));
    ASSERT_TRUE(connected->Connect(nullptr));

    // Required are enabled 0x01 and persistent 0x10, excluded is connected 0x04. Device 51 is not
    // enabled and 52 is connected, so 50, 53 and 54 remain, in the order of their creation.
    EXPECT_EQ(Devices(0x11, 0x04), (std::vector<YCSDevice*>{persistent, direct, member}));
    EXPECT_EQ(Devices(0, 0).size(), 5u);
    EXPECT_EQ(Devices(YCS_DEVICE_CONNECTED, 0), (std::vector<YCSDevice*>{connected}));
    EXPECT_EQ(Devices(0, YCS_DEVICE_ENABLED), (std::vector<YCSDevice*>{disabled}));
    EXPECT_TRUE(m_oDevices->HasKnownDevices());
    ASSERT_TRUE(connected->Disconnect());
}

TEST_F(DeviceModel, TheLastOutsideReleaseRemovesTheDeviceWhichLivesUntilTheEventGoes)
{
    EventRecorder seen;
    YDKPtr<YOSEventSource> managerSource;
    m_oDevices->GetEventSource(&managerSource);
    YDKPtr<YOSEvent> removed;
    std::vector<size_t> listedAtRemoval;
    seen.OnEach([&](YOSEvent* event) {
        if ((event->GetCode() & 0xFFFF) != YCS_DEVICE_REMOVED)
            return;
        // Keeping the event keeps the removed device alive, so the plain pointer to it can still
        // be used below until the event is released at the end.
        removed.Assign(event);
        // Listing from inside the callback records whether the device had already left the list
        // when its removal was announced.
        listedAtRemoval.push_back(Devices(0, 0).size());
    });
    seen.Listen(managerSource);

    YDKPtr<YCSDevice> kept = Virtual(60);
    // Detach hands over the pointer with its reference, so the test decides when the last outside
    // release happens.
    YCSDevice* device = Virtual(61).Detach();
    YDKPtr<YCSDevice> parent = Virtual(62);
    ASSERT_TRUE(device->SetParent(parent, 6, nullptr));
    ASSERT_TRUE(seen.WaitCount(YCS_DEVICE_ADDED, 3));
    // Found again: one more reference, which goes again without removing it.
    YDKPtr<YCSDevice> again = Virtual(61);
    ASSERT_EQ(again.Get(), device);
    again.Release();
    Drain();
    EXPECT_EQ(seen.Count(YCS_DEVICE_REMOVED), 0u);

    device->Release();
    ASSERT_TRUE(seen.WaitCount(YCS_DEVICE_REMOVED, 1, device));
    Drain();
    // Only devices 60 and 62 were listed when the event came. The link to the parent did not keep
    // device 61 in the list.
    EXPECT_EQ(listedAtRemoval, (std::vector<size_t>{2}));
    // Held by the event: still a device, detached from its parent.
    EXPECT_EQ(device->GetDeviceID(), 61u);
    EXPECT_FALSE(device->HasParent());
    EXPECT_FALSE(parent->HasChildren());
    EXPECT_EQ(Devices(0, 0), (std::vector<YCSDevice*>{kept, parent}));
    // A new request makes a new device of the stored record.
    YDKPtr<YCSDevice> remade = Virtual(61);
    // The event still holds the old device, so its address cannot have been reused and different
    // pointers do mean different devices.
    EXPECT_NE(remade.Get(), device);
    seen.StopAll();
    removed.Release();
}

// The last outside holder lets go; just before it claims the removal,
// another holder finds the device, lets go of it in turn and the events of
// that are delivered. The device is removed once, and the first release
// does not touch a device the second one's removal may have freed.
TEST_F(DeviceModel, AHolderComingAndGoingAsTheLastOneLetsGoLeavesOneRemoval)
{
    EventRecorder seen;
    YDKPtr<YOSEventSource> managerSource;
    m_oDevices->GetEventSource(&managerSource);
    seen.Listen(managerSource);
    YCSDevice* device = Virtual(80, 0, 0x03).Detach();
    ASSERT_TRUE(seen.WaitCount(YCS_DEVICE_ADDED, 1, device));
    // The hook is told the core object and not the device interface, so the core is looked up here
    // for the comparison.
    void* const core = YCSDeviceCoreImpl::FromDevice(device);
    int interruptions = 0;
    {
        RemovalClaimHook hook([&](void* claiming) {
            // The release inside the hook can reach the same point and call the hook again. The
            // counter lets only the first call act, which keeps it from recursing. It is raised
            // only for this device, as the comparison comes first.
            if (claiming != core || interruptions++ > 0)
                return;
            YCSDevice* found = g_pYCSDeviceManager->FindDevice(nullptr, 80, 0);
            ASSERT_EQ(found, device);
            // FindDevice returned the device with a reference, and this gives it back while the
            // outer release is still under way.
            found->Release();
            // Delivers the events of the inner release before the outer one goes on. If that
            // release removed the device, the event that kept it alive is gone by then.
            Drain();
        });
        device->Release();
    }
    EXPECT_GE(interruptions, 1);
    ExpectRemovedAll(seen, 1);
}

// The same with two threads, in rounds: one lets go of each new device while
// the other keeps finding it and letting go again. Where the first is about
// to claim the removal, it waits until the other has come and gone twice
// more, or has found the device gone.
TEST_F(DeviceModel, HoldersFindingADeviceWhileItsLastOneLetsGoLeaveOneRemovalEach)
{
    EventRecorder seen;
    YDKPtr<YOSEventSource> managerSource;
    m_oDevices->GetEventSource(&managerSource);
    seen.Listen(managerSource);
    constexpr uint32_t kFirst = 100;
    constexpr uint32_t kRounds = 40;
    std::atomic<uint32_t> current{0};
    std::atomic<void*> currentCore{nullptr};
    std::atomic<bool> stop{false};
    std::atomic<uint32_t> found{0};
    std::atomic<uint32_t> missed{0};
    std::thread other([&] {
        while (!stop.load())
        {
            // The id 0 means that no round has begun; such passes count neither as found nor as
            // missed.
            const uint32_t id = current.load();
            YCSDevice* device = id != 0 ? g_pYCSDeviceManager->FindDevice(nullptr, id, 0) : nullptr;
            if (device == nullptr)
            {
                if (id != 0)
                    missed.fetch_add(1);
                std::this_thread::yield();
                continue;
            }
            found.fetch_add(1);
            device->Release();
        }
    });
    // The hook acts only on this thread. If it also held up the other thread's releases, that
    // thread would wait for progress that only it can make.
    const std::thread::id releasing = std::this_thread::get_id();
    {
        RemovalClaimHook hook([&](void* claiming) {
            if (std::this_thread::get_id() != releasing || claiming != currentCore.load())
                return;
            // Both counters are read before waiting, so only what the other thread does from here
            // on can end the wait.
            const uint32_t foundBefore = found.load();
            const uint32_t missedBefore = missed.load();
            // Two more finds are not always possible: a release by the other thread may remove the
            // device first. A miss therefore ends the wait as well.
            EXPECT_TRUE(yoreltest::WaitFor(
                [&] { return found.load() >= foundBefore + 2 || missed.load() > missedBefore; }));
            Drain();
        });
        for (uint32_t id = kFirst; id < kFirst + kRounds; ++id)
        {
            YCSDevice* device = Virtual(id, 0, 0x03).Detach();
            // Leaves the loop instead of the test, because returning while the other thread is
            // still joinable would end the process.
            if (device == nullptr)
            {
                ADD_FAILURE() << "no device " << id;
                break;
            }
            const uint32_t before = found.load();
            // The core is published before the id. Once the other thread can find the device, the
            // hook already knows which core belongs to this round.
            currentCore.store(YCSDeviceCoreImpl::FromDevice(device));
            current.store(id);
            // Makes sure that the other thread has found this device at least once before its
            // creator lets go, so that the two really compete.
            EXPECT_TRUE(yoreltest::WaitFor([&] { return found.load() > before; }));
            device->Release();
        }
        // The thread is stopped and joined inside the block, so the hook outlives its last
        // release.
        stop.store(true);
        other.join();
    }
    ExpectRemovedAll(seen, kRounds);
}

// The host may hand the manager's listener an event it took before the
// device was removed, from a source whose address a new device's source has
// taken since: only an event of a listed device from its own source is
// posted again (and saved); the others touch nothing.
TEST_F(DeviceModel, EventsTakenBeforeADevicesRemovalAreIgnored)
{
    EventRecorder seen;
    YDKPtr<YOSEventSource> managerSource;
    m_oDevices->GetEventSource(&managerSource);
    // The removed event keeps the removed device alive for the test.
    YDKPtr<YOSEvent> removed;
    seen.OnEach([&](YOSEvent* event) {
        if ((event->GetCode() & 0xFFFF) == YCS_DEVICE_REMOVED)
            removed.Assign(event);
    });
    seen.Listen(managerSource);
    YDKPtr<YCSDevice> listed = Virtual(70);
    YCSDevice* gone = Virtual(71).Detach();
    // The source is held separately, so it can still be named as a sender after its device has
    // been removed.
    YDKPtr<YOSEventSource> goneSource = SourceOf(gone);
    gone->Release();
    ASSERT_TRUE(seen.WaitCount(YCS_DEVICE_REMOVED, 1, gone));
    Drain();
    // Marks the record of the removed device. If one of the late events led to a save, the
    // device's own name would replace this one.
    VirtualRecord(71).SetString(L"Name", L"Untouched");

    struct Case
    {
        YOSEventSource* sender;
        YCSDevice* about;
        size_t reposted;
    };
    // The four cases pair each source with each device. Only the last names a listed device
    // together with its own source; the two mixed pairs show that neither check is enough alone.
    const Case cases[] = {
        {goneSource, gone, 0},
        {SourceOf(listed), gone, 0},
        {goneSource, listed, 0},
        {SourceOf(listed), listed, 1},
    };
    for (const Case& c : cases)
    {
        seen.Clear();
        YDKPtr<YOSEvent> event = capturetest::ObjectEvent(c.sender, g_nYCSDeviceEventType, YCS_DEVICE_CHANGED_NAME, c.about);
        ASSERT_FALSE(event.IsNull());
        // Called directly to play the part of a late delivery, since a removed device no longer
        // posts such an event itself.
        g_pYCSDeviceManager->OnEvent(event);
        Drain();
        EXPECT_EQ(seen.Count(YCS_DEVICE_CHANGED_NAME), c.reposted) << (c.about == gone ? "gone" : "listed");
        EXPECT_EQ(seen.Count(YCS_DEVICE_CHANGED_NAME, c.about), c.reposted);
    }
    EXPECT_EQ(Value(VirtualRecord(71), L"Name"), WideBytes(L"Untouched"));
    EXPECT_EQ(Devices(0, 0), (std::vector<YCSDevice*>{listed}));
    seen.StopAll();
    removed.Release();
}

TEST_F(DeviceModel, HostileRecordsLoadWithoutTheirBadParts)
{
    // A parent loop between two records.
    for (uint32_t id : {70u, 71u})
    {
        // Each record names the other as its parent, so following the links without a check would
        // not end.
        YDKRegistryKey record = StoredRecord(id);
        WriteLink(record, id == 70 ? 71 : 70, 6);
    }
    // "Points" shorter than 8 x "Size".
    {
        YDKRegistryKey shape = StoredRecord(72).GetSubKey(L"Shape", true);
        shape.SetUInt(L"Type", YOS_SHAPE_POLYGON);
        // Ten points need 80 bytes, but only two points, 16 bytes, are stored. Trusting the size
        // would read past the end of the value.
        shape.SetUInt(L"Size", 10);
        const YOSPOINT points[2] = {{0, 0}, {1, 1}};
        YCSSetBytes(shape, L"Points", points, sizeof(points));
    }
    // A complex shape of a billion parts, of which two exist.
    {
        YDKRegistryKey shape = StoredRecord(73).GetSubKey(L"Shape", true);
        shape.SetUInt(L"Type", YOS_SHAPE_COMPLEX);
        // Loading has to stop when the parts run out. Counting up to the stored size would take a
        // billion lookups.
        shape.SetUInt(L"Size", 1000000000u);
        for (const wchar_t* part : {L"Shape-0", L"Shape-1"})
        {
            YDKRegistryKey sub = shape.GetSubKey(part, true);
            sub.SetUInt(L"Type", YOS_SHAPE_RECTANGLE);
            const YOSRECT rect = {0, 0, 5, 5};
            YCSSetBytes(sub, L"Rect", &rect, sizeof(rect));
        }
    }
    // Complex shapes nested 100 deep.
    {
        YDKRegistryKey level = StoredRecord(74).GetSubKey(L"Shape", true);
        for (int depth = 0; depth < 100; ++depth)
        {
            level.SetUInt(L"Type", YOS_SHAPE_COMPLEX);
            level.SetUInt(L"Size", 1);
            // Opens the next level below the current one before the current key is replaced. After
            // the loop the key stands at the hundredth subfolder, which becomes a rectangle.
            YDKRegistryKey next = level.GetSubKey(L"Shape-0", true);
            level = std::move(next);
        }
        level.SetUInt(L"Type", YOS_SHAPE_RECTANGLE);
    }
    // A name without its zero, a style and a rect of the wrong size.
    {
        YDKRegistryKey record = StoredRecord(75);
        // Built from single characters because a string literal would add the terminating zero
        // that this name has to lack.
        const wchar_t name[] = {L'E', L'v', L'i', L'l'};
        YCSSetBytes(record, L"Name", name, sizeof(name));
        // Two bytes where a style has four. The value differs from the expected 0x13, so the flags
        // would show if it were taken anyway.
        const uint16_t shortStyle = 0x1F;
        YCSSetBytes(record, L"Style", &shortStyle, sizeof(shortStyle));
        YDKRegistryKey shape = record.GetSubKey(L"Shape", true);
        shape.SetUInt(L"Type", YOS_SHAPE_RECTANGLE);
        const float rect[3] = {1, 2, 3};
        YCSSetBytes(shape, L"Rect", rect, sizeof(rect));
    }
    // A chain of parent links longer than any surface needs.
    for (uint32_t id = 80; id < 110; ++id)
    {
        // Device 80 names 81 as its parent, and so on up to 109, which names 110: thirty links in
        // a row. The record of 110 has no parent and ends the chain.
        YDKRegistryKey record = StoredRecord(id);
        WriteLink(record, id + 1, 6);
    }
    StoredRecord(110);

    YDKPtr<YCSDevice> looped = Virtual(70);
    YDKPtr<YCSDevice> other = Virtual(71);
    // One link of the loop holds, the other is refused: the parents end.
    const bool firstUnder = looped->HasParent() != 0;
    // Either link may be the one that is refused, so the test asks only that exactly one of the
    // two devices has a parent.
    EXPECT_NE(firstUnder, other->HasParent() != 0);
    YDKPtr<YCSDevice> up;
    ASSERT_TRUE((firstUnder ? looped : other)->GetParent(&up));
    EXPECT_FALSE(up->HasParent());

    YDKPtr<YOSShape> shape;
    YDKPtr<YCSDevice> shortPoints = Virtual(72);
    ASSERT_TRUE(shortPoints->GetShape(&shape));
    EXPECT_EQ(shape->GetShapeType(), YOS_SHAPE_RECTANGLE) << "kept the shape it was made with";

    YDKPtr<YCSDevice> huge = Virtual(73);
    ASSERT_TRUE(huge->GetShape(&shape));
    ASSERT_EQ(shape->GetShapeType(), YOS_SHAPE_COMPLEX);
    YDKPtr<YOSComplexShape> complex;
    shape.QueryInterface(complex);
    YDKPtr<YOSArray> parts;
    complex->GetShapes(&parts);
    EXPECT_EQ(parts->GetCount(), 2u);

    YDKPtr<YCSDevice> deep = Virtual(74);
    ASSERT_TRUE(deep->GetShape(&shape));
    int levels = 0;
    // Follows the first member of each complex shape down and counts the levels until one is no
    // longer complex or has no member.
    for (YDKPtr<YOSShape> level = shape; !level.IsNull() && level->GetShapeType() == YOS_SHAPE_COMPLEX; ++levels)
    {
        YDKPtr<YOSComplexShape> nested;
        level.QueryInterface(nested);
        YDKPtr<YOSArray> members;
        nested->GetShapes(&members);
        YOSInterface* first = nullptr;
        YDKPtr<YOSShape> next;
        if (members->GetAt(0, &first) && first != nullptr)
            first->QueryInterface(IID_YOSShape, next.Receive());
        level = next;
    }
    // Of the hundred stored levels only four are loaded, so the depth is cut off by the loader and
    // not by the record.
    EXPECT_EQ(levels, 4);

    YDKPtr<YCSDevice> evil = Virtual(75);
    // The unterminated name is treated as missing, so the device is named after its id: 75 is 4B
    // in hexadecimal.
    EXPECT_EQ(NameOf(evil), L"Virtual Device (#0000004B)");
    EXPECT_EQ(evil->GetFlags(), 0x13u);
    ASSERT_TRUE(evil->GetShape(&shape));
    EXPECT_EQ(shape->GetBounds().right, 100) << "the rect of the wrong size is missing";

    YDKPtr<YCSDevice> chained = Virtual(80);
    int depth = 0;
    // Climbs from device 80 until a device has no parent, counting the links that were really
    // loaded.
    for (YDKPtr<YCSDevice> at = chained; at->GetParent(&up); at = up)
        ++depth;
    EXPECT_GE(depth, 1);
    // At most 17 of the thirty stored links may be followed. The bounds leave the exact number
    // open, but a loader without a limit would reach 30.
    EXPECT_LE(depth, 17);

    const yoreltest::RingSnapshot ring = yoreltest::ReadLogRing();
    size_t errors = 0;
    for (const yoreltest::RawRecord& record : ring.unread)
        errors += record.level == YOS_LOG_ERROR ? 1 : 0;
    // A lower bound only: the bad records must leave errors in the log, but how many each one
    // causes is not fixed here.
    EXPECT_GE(errors, 6u);
}
} // namespace
