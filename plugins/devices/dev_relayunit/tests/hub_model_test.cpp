// The hub model: find-or-create of hubs and devices, the wired hub's
// connection, removal on the last outside release with the removal event
// keeping the object, names (also across a restart), the manager's relay,
// shutdown, the removal race, and a firmware list given after the device
// was made.
#include <atomic>
#include <thread>

#include "HubModelTestSupport.h"
#include "YDKRegistryKey.h"

using namespace hubtest;

namespace
{
// The list holds one YOSData whose bytes are a YHD_FIRMWARE_VERSION. Just the major number varies,
// so a test can tell its lists apart: FirmwareList(4) gives 4, 2, 3, 0.
YDKPtr<YOSList> FirmwareList(uint32_t major)
{
    YDKPtr<YOSList> list;
    g_oObjectFactory->CreateList(&list);
    const YHD_FIRMWARE_VERSION version = {major, 2, 3, 0};
    YDKPtr<YOSData> data;
    g_oObjectFactory->CreateData(&version, sizeof(version), 0, &data);
    list->AddTail(data);
    return list;
}

// A missing string reads as empty text, so a name that was not handed out fails a comparison
// instead of a null access.
std::wstring Text(YOSString* text)
{
    return text != nullptr ? text->GetBuffer() : L"";
}
} // namespace

TEST_F(HubModelTest, FindOrCreateKeepsOneObjectPerIdentity)
{
    YDKPtr<YHDHub> first = Hub(0x01010007, 7, L"First");
    // Same product and hub id, another name: the name takes no part in the identity, and the one
    // given first stays.
    YDKPtr<YHDHub> again = Hub(0x01010007, 7, L"Second");
    YDKPtr<YHDHub> other = Hub(0x01010007, 8, L"Other");
    EXPECT_EQ(first.Get(), again.Get());
    EXPECT_NE(first.Get(), other.Get());
    YDKPtr<YOSString> name;
    ASSERT_TRUE(first->GetName(&name));
    EXPECT_EQ(Text(name), L"First");

    YDKPtr<YHDDevice> d1 = Device(first, 0x20002, 5);
    YDKPtr<YHDDevice> d2 = Device(first, 0x20002, 5);
    // A device's identity includes its hub: the same product and device id behind another hub is
    // another object.
    YDKPtr<YHDDevice> d3 = Device(other, 0x20002, 5);
    YDKPtr<YHDDevice> d4 = Device(first, 0x20002, 6);
    EXPECT_EQ(d1.Get(), d2.Get());
    EXPECT_NE(d1.Get(), d3.Get());
    EXPECT_NE(d1.Get(), d4.Get());
    YDKPtr<YOSList> devices;
    ASSERT_TRUE(first->GetDevices(&devices));
    // d1 and d2 are one device and d4 is the second; d3 is listed by the other hub.
    EXPECT_EQ(devices->GetCount(), 2u);
    YDKPtr<YOSList> hubs;
    ASSERT_TRUE(m_manager->GetHubs(&hubs));
    EXPECT_EQ(hubs->GetCount(), 2u);
    YDKPtr<YHDHub> behind;
    ASSERT_TRUE(d3->GetHub(&behind));
    EXPECT_EQ(behind.Get(), other.Get());
}

TEST_F(HubModelTest, TheWiredHubIsConnectedWhileItHasDevices)
{
    HubRecorder recorder;
    // Listening starts before the hub is made, so that its added event is in the record as the
    // first one.
    recorder.Listen(ManagerSource());
    YDKPtr<YHDHub> wired = Hub(YHD_WIRED_HUB, YHD_WIRED_HUB);
    ASSERT_TRUE(recorder.WaitCount(YHD_GROUP_HUB, YHD_EVENT_HUB_CONNECTION_CHANGED, 1));
    std::vector<SeenEvent> seen = recorder.Events();
    // Asserted, not just expected: the lines below index the first two events.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0].group, YHD_GROUP_MANAGER);
    EXPECT_EQ(seen[0].code, YHD_EVENT_HUB_ADDED);
    EXPECT_EQ(seen[0].hub, static_cast<void*>(wired.Get()));
    EXPECT_EQ(seen[1].group, YHD_GROUP_HUB);
    EXPECT_EQ(seen[1].code, YHD_EVENT_HUB_CONNECTION_CHANGED);
    EXPECT_TRUE(wired->IsConnected());

    YDKPtr<YHDDevice> camera = Device(wired, 0x1040001, YHD_NO_DEVICE_ID);
    EXPECT_TRUE(wired->IsConnected());
    // This was the last outside reference. The connection state changes within the release, so it
    // is read at once, while the event comes later and has to be waited for.
    camera.Release();
    EXPECT_FALSE(wired->IsConnected());
    ASSERT_TRUE(recorder.WaitCount(YHD_GROUP_HUB, YHD_EVENT_HUB_CONNECTION_CHANGED, 2));
    // The event counts are running totals: 1 when the hub was made, 2 when its last device went, 3
    // now.
    camera = Device(wired, 0x1040001, YHD_NO_DEVICE_ID);
    EXPECT_TRUE(wired->IsConnected());
    ASSERT_TRUE(recorder.WaitCount(YHD_GROUP_HUB, YHD_EVENT_HUB_CONNECTION_CHANGED, 3));
    // A radio hub stays as it was made: not connected.
    EXPECT_FALSE(Hub(0x01010007, 1)->IsConnected());
}

TEST_F(HubModelTest, TheRemovalEventKeepsTheDeviceAndItsHub)
{
    YDKPtr<YHDHub> hub = Hub(0x01010007, 9);
    HubRecorder recorder;
    // Kept events hold their objects. Without this the device would be gone after its release, and
    // the reads through the bare pointer below would not be valid.
    recorder.KeepEvents(true);
    recorder.Listen(SourceOf(hub));
    YDKPtr<YHDDevice> device = Device(hub, 0x20002, 11, nullptr, L"Pen");
    ASSERT_TRUE(recorder.WaitCount(YHD_GROUP_DEVICE, YHD_EVENT_DEVICE_ADDED, 1));
    // A bare pointer, which holds no reference: it serves to compare identities, and to read the
    // device while the kept event holds it.
    YHDDevice* raw = device.Get();
    // Both counts include the hub and the device made here, so one less of each is what remains at
    // the end.
    const int64_t devices = YHDLiveDevices();
    const int64_t hubs = YHDLiveHubs();
    device.Release();
    ASSERT_TRUE(recorder.WaitCount(YHD_GROUP_DEVICE, YHD_EVENT_DEVICE_REMOVED, 1));
    hub.Release();
    // Both still alive: the recorder keeps the event.
    EXPECT_EQ(YHDLiveDevices(), devices);
    EXPECT_EQ(YHDLiveHubs(), hubs);
    const std::vector<SeenEvent> seen = recorder.Events();
    const SeenEvent& removed = seen.back();
    YHD_DEVICE_EVENT_RECORD record;
    ASSERT_EQ(removed.record.size(), sizeof(record));
    // The record is copied out of the byte buffer after its size was checked; this needs no
    // alignment of the buffer and cannot read past its end.
    std::memcpy(&record, removed.record.data(), sizeof(record));
    EXPECT_EQ(record.deviceAccessor(record.device, 1), static_cast<void*>(raw));
    EXPECT_EQ(raw->GetDeviceID(), 11u);
    // Stopped before it is cleared, so that no later event is kept and holds the objects again.
    recorder.StopAll();
    recorder.Clear();
    // The hub's own removal event has no listener here.
    EXPECT_TRUE(yoreltest::WaitFor([&] { return YHDLiveDevices() == devices - 1 && YHDLiveHubs() == hubs - 1; }));
}

TEST_F(HubModelTest, NamesAndFirmwareAreOptional)
{
    YDKPtr<YHDHub> hub = Hub(0x01010007, 2);
    YDKPtr<YHDDevice> bare = Device(hub, 0x20002, 1);
    YDKPtr<YOSString> name;
    YDKPtr<YOSList> firmware;
    // A device made without a name answers false, not an empty string; the same goes for its
    // firmware list and its image.
    EXPECT_FALSE(bare->GetName(&name));
    EXPECT_FALSE(bare->GetFirmwareVersions(&firmware));
    // A value that is not null and points to nothing: the check below shows that GetImage sets its
    // result to null even when it answers false.
    YGSBitmapImage* image = reinterpret_cast<YGSBitmapImage*>(1);
    EXPECT_FALSE(bare->GetImage(&image));
    EXPECT_EQ(image, nullptr);

    YDKPtr<YOSList> given = FirmwareList(4);
    YDKPtr<YHDDevice> full = Device(hub, 0x20002, 2, given, L"Pen 2");
    ASSERT_TRUE(full->GetName(&name));
    EXPECT_EQ(Text(name), L"Pen 2");
    ASSERT_TRUE(full->GetFirmwareVersions(&firmware));
    // A copy each time.
    EXPECT_NE(firmware.Get(), given.Get());
    ASSERT_EQ(firmware->GetCount(), 1u);
    YOSInterface* head = nullptr;
    ASSERT_TRUE(firmware->GetHead(&head));
    YDKPtr<YOSData> data;
    ASSERT_TRUE(head->QueryInterface(IID_YOSData, data.Receive()));
    YHD_FIRMWARE_VERSION version;
    // The size is compared before the copy, so that the copy reads exactly one whole version.
    ASSERT_EQ(data->GetSize(), sizeof(version));
    std::memcpy(&version, data->GetData(), sizeof(version));
    EXPECT_EQ(version.major, 4u);
    EXPECT_EQ(version.build, 3u);

    // No package for the product: nothing made.
    YDKPtr<YHDHub> fromPackage;
    EXPECT_FALSE(m_factory->CreateHubFromPackage(0x7777, 1, &fromPackage));
    EXPECT_TRUE(fromPackage.IsNull());
    YDKPtr<YHDDevice> deviceFromPackage;
    EXPECT_FALSE(m_factory->CreateDeviceFromPackage(hub, 0x7777, 1, nullptr, &deviceFromPackage));
    // No callback was connected to this hub, so there is nobody to carry out the bind and the
    // answer is false.
    EXPECT_FALSE(hub->BindDevice(1, 2));
}

// A device made before its firmware answered takes the list later: one
// versions-changed event names it, and the event holds it until it goes.
TEST_F(HubModelTest, ADeviceTakesItsFirmwareListLater)
{
    YDKPtr<YHDHub> hub = Hub(YHD_WIRED_HUB, YHD_WIRED_HUB);
    HubRecorder recorder;
    recorder.KeepEvents(true);
    recorder.Listen(SourceOf(hub));
    YDKPtr<YHDDevice> device = Device(hub, 0x01070003, 1);
    yoreltest::ExpectInterfaceContract(device, {IID_YHDDevice, IID_YHDDeviceVersions});
    YDKPtr<YOSList> firmware;
    EXPECT_FALSE(device->GetFirmwareVersions(&firmware));
    YDKPtr<YHDDeviceVersions> late;
    // This second interface is a reference to the same device, so it has to be released as well
    // before the device can go.
    ASSERT_TRUE(device->QueryInterface(IID_YHDDeviceVersions, late.Receive()));
    ASSERT_TRUE(late->SetFirmwareVersions(FirmwareList(7)));
    ASSERT_TRUE(recorder.WaitCount(YHD_GROUP_DEVICE, YHD_EVENT_DEVICE_VERSIONS_CHANGED, 1));
    ASSERT_TRUE(device->GetFirmwareVersions(&firmware));
    YOSInterface* head = nullptr;
    ASSERT_TRUE(firmware->GetHead(&head));
    YDKPtr<YOSData> data;
    ASSERT_TRUE(head->QueryInterface(IID_YOSData, data.Receive()));
    YHD_FIRMWARE_VERSION version;
    std::memcpy(&version, data->GetData(), sizeof(version));
    EXPECT_EQ(version.major, 7u);
    const SeenEvent changed = recorder.Events().back();
    YHD_DEVICE_EVENT_RECORD record;
    ASSERT_EQ(changed.record.size(), sizeof(record));
    std::memcpy(&record, changed.record.data(), sizeof(record));
    EXPECT_EQ(record.deviceAccessor(record.device, 1), static_cast<void*>(device.Get()));

    // Released by its maker while the event is kept: not removed until the
    // event goes.
    late.Release();
    device.Release();
    // Drained first, so that a count of zero means no removal was posted, not that one is still on
    // its way.
    Drain();
    EXPECT_EQ(recorder.Count(YHD_GROUP_DEVICE, YHD_EVENT_DEVICE_REMOVED), 0u);
    // The kept events were the last holders of the device; dropping them is the last release,
    // which posts the removal.
    recorder.Clear();
    EXPECT_TRUE(recorder.WaitCount(YHD_GROUP_DEVICE, YHD_EVENT_DEVICE_REMOVED, 1));
    // None again.
    YDKPtr<YHDDevice> again = Device(hub, 0x01070003, 1, FirmwareList(1));
    YDKPtr<YHDDeviceVersions> clear;
    ASSERT_TRUE(again->QueryInterface(IID_YHDDeviceVersions, clear.Receive()));
    // A null list takes the versions away, and the device answers again like one made without
    // them.
    ASSERT_TRUE(clear->SetFirmwareVersions(nullptr));
    EXPECT_FALSE(again->GetFirmwareVersions(&firmware));
    // Otherwise the kept events would hold the device and its hub beyond the test.
    recorder.StopAll();
    recorder.Clear();
}

TEST_F(HubModelTest, ARenameIsRelayedOnceAndSurvivesARestart)
{
    YDKPtr<YHDHub> hub = Hub(0x01010007, 0x42, L"Made");
    HubRecorder onHub;
    HubRecorder onManager;
    onHub.Listen(SourceOf(hub));
    onManager.Listen(ManagerSource());
    ASSERT_TRUE(hub->SetName(L"Room 12"));
    ASSERT_TRUE(onManager.WaitCount(YHD_GROUP_HUB, YHD_EVENT_HUB_NAME_CHANGED, 1));
    // Waits out whatever is still queued, so that a second copy of the rename would be counted
    // below.
    Drain();
    EXPECT_EQ(onHub.Count(YHD_GROUP_HUB, YHD_EVENT_HUB_NAME_CHANGED), 1u);
    EXPECT_EQ(onManager.Count(YHD_GROUP_HUB, YHD_EVENT_HUB_NAME_CHANGED), 1u);
    const SeenEvent relayed = onManager.Events().back();
    EXPECT_EQ(relayed.hub, static_cast<void*>(hub.Get()));
    // The relayed event names the manager as its source, while the hub in it stays the one
    // renamed.
    EXPECT_EQ(relayed.source, ManagerSource().Get());
    uint32_t hubId = 0, managerId = 0;
    // Bytes 4 to 7 of both records are compared: relaying must leave the event's id as the hub
    // posted it.
    std::memcpy(&hubId, onHub.Events().back().record.data() + 4, 4);
    std::memcpy(&managerId, relayed.record.data() + 4, 4);
    EXPECT_EQ(hubId, managerId);

    onHub.StopAll();
    onManager.StopAll();
    // No reference of the test may keep the hub past the restart, so that the name read afterwards
    // comes from the store and not from a living object.
    hub.Release();
    Stop();
    Start();
    YDKPtr<YOSString> name;
    ASSERT_TRUE(Hub(0x01010007, 0x42, L"Other")->GetName(&name));
    EXPECT_EQ(Text(name), L"Room 12");

    // A stored name that is not a whole wide string ending in a zero counts
    // as missing.
    {
        // The key's name is made of the product id and the hub id, each as eight hexadecimal
        // digits: 0x01010007 and 0x43 give 0x01010007-0x00000043. It is written before the hub is
        // first made, as the name is looked up then.
        YDKRegistryKey key(YOS_REGISTRY_GLOBAL, 1, L"YHD\\0x01010007-0x00000043", true);
        YDKPtr<YOSData> bad;
        // Three bytes are less than one wide character, which takes four on Linux, and no zero
        // ends them.
        const char bytes[] = {'a', 'b', 'c'};
        g_oObjectFactory->CreateData(bytes, sizeof(bytes), 0, &bad);
        ASSERT_TRUE(key.SetData(L"Name", bad));
    }
    ASSERT_TRUE(Hub(0x01010007, 0x43, L"Given")->GetName(&name));
    EXPECT_EQ(Text(name), L"Given");
}

TEST_F(HubModelTest, ShutdownRemovesEveryListedHubOnce)
{
    HubRecorder recorder;
    recorder.Listen(ManagerSource());
    YDKPtr<YHDHub> a = Hub(1, 1);
    YDKPtr<YHDHub> b = Hub(1, 2);
    YDKPtr<YHDHub> wired = Hub(YHD_WIRED_HUB, YHD_WIRED_HUB);
    YDKPtr<YHDDevice> device = Device(a, 3, 3);
    ASSERT_TRUE(recorder.WaitCount(YHD_GROUP_MANAGER, YHD_EVENT_HUB_ADDED, 3));
    // Outside holders keep theirs past the shutdown.
    m_process->ShutdownModule();
    // The three removals arrive while the test still holds all three hubs: the shutdown does not
    // wait for the last release.
    ASSERT_TRUE(recorder.WaitCount(YHD_GROUP_MANAGER, YHD_EVENT_HUB_REMOVED, 3));
    device.Release();
    a.Release();
    b.Release();
    wired.Release();
    // The releases above are the last outside ones, which would normally post a removal; after the
    // shutdown they must not add a fourth.
    Drain();
    EXPECT_EQ(recorder.Count(YHD_GROUP_MANAGER, YHD_EVENT_HUB_REMOVED), 3u);
    recorder.StopAll();
    recorder.Clear();
    EXPECT_TRUE(yoreltest::WaitFor([] { return YHDLiveHubs() == 0 && YHDLiveDevices() == 0; }));
}

// Find-or-create and the last release meet on the same devices from many
// threads: every device made is removed exactly once, none is handed out
// while it is being removed, and nothing outlives its removal event.
TEST_F(HubModelTest, FindAndReleaseRaceRemovesEachDeviceOnce)
{
    // Held throughout the test, so that devices alone come and go.
    YDKPtr<YHDHub> hub = Hub(0x01010007, 0x77);
    HubRecorder recorder;
    recorder.Listen(SourceOf(hub));
    const int64_t devicesBefore = YHDLiveDevices();
    const uint64_t removalsBefore = YHDRemovalsPosted();
    // 8 threads with 12500 rounds each make 100000 calls.
    constexpr int kThreads = 8;
    constexpr int kRounds = 100000 / kThreads;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i)
            {
                // The threads start one id apart and share 16 ids, so they keep meeting: thread 0
                // in round 3 and thread 3 in round 0 both ask for id 3.
                const uint32_t id = uint32_t((i + t) % 16);
                // A bare pointer, so that the reference is given back by the explicit Release
                // below, which is the device's last one whenever no other thread holds it.
                YHDDevice* device = nullptr;
                m_factory->CreateDevice(hub, 0x20002, id, nullptr, nullptr, nullptr, &device);
                if (device == nullptr || device->GetDeviceID() != id)
                    ++wrong;
                if (device != nullptr)
                    device->Release();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    // Every device made has been removed once, and has gone.
    ASSERT_TRUE(yoreltest::WaitFor([&] { return YHDLiveDevices() == devicesBefore; }));
    // The number differs from run to run, because threads that overlap share a device; so the
    // events are compared with the model's own count.
    const uint64_t removals = YHDRemovalsPosted() - removalsBefore;
    EXPECT_GT(removals, 0u);
    ASSERT_TRUE(recorder.WaitCount(YHD_GROUP_DEVICE, YHD_EVENT_DEVICE_REMOVED, removals));
    Drain();
    // WaitCount showed that enough removals came; after the drain this shows that there was not
    // one too many.
    EXPECT_EQ(recorder.Count(YHD_GROUP_DEVICE, YHD_EVENT_DEVICE_REMOVED), removals);
    // The hub began and ended without devices, so each added event must have its removal.
    EXPECT_EQ(recorder.Count(YHD_GROUP_DEVICE, YHD_EVENT_DEVICE_ADDED), removals);
    YDKPtr<YOSList> devices;
    ASSERT_TRUE(hub->GetDevices(&devices));
    EXPECT_EQ(devices->GetCount(), 0u);
}
