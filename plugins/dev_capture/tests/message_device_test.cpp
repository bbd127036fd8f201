// What the message device does with the bytes of the other side, without a
// bus: tables that build and drop proxies, events applied to them, pens found
// by their keys, and what the owner refuses from its clients.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "CaptureReplay.h"
#include "RecordingLogger.h"
#include "YCSMessageDevice.h"

namespace
{
using capturetest::DeviceTest;
using capturetest::Drain;
using capturetest::FakeStorage;
using capturetest::StrokeLog;

// Drives YCSMessageDevice from both ends within one process: CreateUnshared(true) makes an owner
// and CreateUnshared(false) a client. Input goes in as encoded bytes, a whole table through
// ApplyData or a single message through Apply and DeserializeEvent, and the outcome is read from
// the device objects, the recorded log and the queue in Outgoing. Because DeserializeEvent answers
// false for applied and refused messages alike, each test tells them apart by state and log text.
// The recording logger replaces the global one for the length of a test. The storage test uses
// both roles in turn: bytes relayed by an owner are kept and replayed into a client.
class MessageDevice : public DeviceTest
{
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        m_kept = g_oDebug;
        // The global now points at a member of this fixture, so the previous logger is held in
        // m_kept and has to be put back before the fixture is destroyed.
        g_oDebug.Assign(&m_logger);
    }
    void TearDown() override
    {
        // Restored in the reverse order of SetUp: the global goes back first, then the extra
        // reference is dropped, and the base class is torn down last.
        g_oDebug = m_kept;
        m_kept.Release();
        DeviceTest::TearDown();
    }
    // True means that no event was handed back through the out parameter. DeserializeEvent is
    // expected to answer false even for a message that took effect, so a passing call does not say
    // whether the message was accepted.
    static bool Apply(YCSMessageDevice& side, const YCSDeviceMessage& message)
    {
        const std::vector<uint8_t> bytes = YCSEncodeMessage(message);
        YOSEvent* event = nullptr;
        EXPECT_FALSE(side.DeserializeEvent(bytes.data(), static_cast<uint32_t>(bytes.size()), &event));
        return event == nullptr;
    }
    // The upper half of the id is the sender's own type number, an arbitrary 0x0077 here, and the
    // lower 16 bits are group and code. For example 0x0301 becomes 0x00770301, which is why the
    // tests mask ids with 0xFFFF.
    static YCSDeviceMessage Message(uint32_t kind, uint32_t groupAndCode, const YCS_DEVICE& key)
    {
        YCSDeviceMessage message;
        message.kind = kind;
        message.id = 0x00770000u | groupAndCode;
        message.device = key;
        return message;
    }

    // What a side posts for the other processes, decoded as the bus would
    // send it.
    class Outgoing
    {
    public:
        // The source is what a test passes to CreateUnshared, so whatever that side posts lands in
        // this queue instead of on a bus.
        Outgoing()
        {
            g_oEventFactory->CreateEventSource(nullptr, nullptr, &source);
            g_oEventFactory->CreateEventQueue(&m_oQueue);
            source->AddListener(m_oQueue);
        }
        // Members are destroyed in reverse order, the queue before the source, so the listener is
        // taken off while both still exist.
        ~Outgoing() { source->RemoveListener(m_oQueue); }
        // The next message, within a generous deadline; kind 0xFF for none.
        YCSDeviceMessage Next(YCSMessageDevice& side, std::vector<uint8_t>* bytes = nullptr)
        {
            YCSDeviceMessage message;
            // Stays 0xFF when the deadline passes or when the event cannot be serialized, so a
            // caller that compares the kind or id fails instead of reading a default message.
            message.kind = 0xFF;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            YDKPtr<YOSEvent> peeked;
            // Storage events are posted from the owner's worker, so the queue is polled every 2 ms
            // for up to 20 seconds. Peek leaves the event in place, and the Pop further down takes
            // it without waiting.
            while (!m_oQueue->Peek(&peeked) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (peeked.IsNull())
                return message;
            YDKPtr<YOSEvent> event;
            m_oQueue->Pop(&event);
            YDKPtr<YOSData> data;
            // The posting side does its own serializing, so the bytes checked here are the ones it
            // would give to the bus.
            if (!side.SerializeEvent(event, &data) || data.IsNull())
                return message;
            const auto* start = data->GetData();
            std::vector<uint8_t> copy(start, start + data->GetSize());
            EXPECT_TRUE(YCSDecodeMessage(copy.data(), static_cast<uint32_t>(copy.size()), message));
            if (bytes != nullptr)
                *bytes = copy;
            return message;
        }
        // Looks once without waiting: it tells what has arrived so far, not what may still come.
        bool Empty()
        {
            YDKPtr<YOSEvent> peeked;
            return !m_oQueue->Peek(&peeked);
        }
        YDKPtr<YOSEventSource> source;

    private:
        YDKPtr<YOSEventQueue> m_oQueue;
    };

    yoreltest::RecordingLogger m_logger;
    YDKPtr<YOSDebug> m_kept;
};

TEST_F(MessageDevice, TablesBuildConnectAndDropProxies)
{
    std::unique_ptr<YCSMessageDevice> client(YCSMessageDevice::CreateUnshared(false));
    const std::vector<uint8_t> table =
        YCSEncodeTable({{{2, 7, 0}, 0x17 | YCS_DEVICE_USER, {0, 0, 0}}, {{0x77, 1, 0}, 0x13, {0, 0, 0}}});
    client->ApplyData(0, table.data(), static_cast<uint32_t>(table.size()));
    // Made after the table was applied and read back with the table's flags, so this is the proxy
    // that the table built. The entry's 0x17 with the user bit 0x20 gives the expected 0x37.
    YDKPtr<YCSDevice> proxy = Make(2, 7);
    ASSERT_FALSE(proxy.IsNull());
    EXPECT_EQ(proxy->GetFlags(), 0x37u) << "connected, with the owner's user bit";

    // A table that lies about its count changes nothing.
    std::vector<uint8_t> forged = table;
    // Changes the count from 2 to 9. An entry takes 28 bytes, so nine would need 4 + 9 * 28 = 256
    // bytes where the message has 60, and the table is refused before any entry is applied.
    forged[0] = 9;
    client->ApplyData(0, forged.data(), static_cast<uint32_t>(forged.size()));
    EXPECT_TRUE(proxy->IsConnected());
    EXPECT_EQ(m_logger.Count(L"2 YCSMessageDevice: message dropped"), 1u);

    const std::vector<uint8_t> empty = YCSEncodeTable({});
    // Count 0 in the full 32 bytes is a valid table, unlike the forged one, so it is applied and
    // the key 2, 7 counts as gone.
    client->ApplyData(0, empty.data(), 32);
    EXPECT_FALSE(proxy->IsConnected()) << "a key that left the table disconnects its proxy";
}

TEST_F(MessageDevice, AVirtualDeviceInTheTableMakesEveryDeviceReadItsLinkAgain)
{
    YDKPtr<YCSDevice> surface = Virtual(10);
    YDKPtr<YCSDevice> board = Virtual(11);
    ASSERT_FALSE(board->HasParent());
    // The owner linked them and stored the link in the shared registry.
    {
        // The record belongs to the board: 0x0000000B is its number 11. The key is closed at the
        // end of this block, before the client reads the link.
        YDKRegistryKey parent = Record(L"Virtual\\0x0000000B-0x00000000\\Parent", true);
        // The 10 names the surface as parent and the 6 is the relationship; both are read back
        // from the board at the end of the test.
        YCS_PARENT_LINK link = {0xFFFFFFFFu, 10, 0, 6, {1, 0, 5, 0, 1, 0}};
        ASSERT_TRUE(YCSWriteParentLink(parent, link));
    }
    std::unique_ptr<YCSMessageDevice> client(YCSMessageDevice::CreateUnshared(false));
    // The table lists the surface alone. The board, number 11, is not in it and still finds its
    // parent afterwards, so the reading covers devices beyond those in the table.
    const std::vector<uint8_t> table = YCSEncodeTable({{{0, 10, 0}, 0x13, {0, 0, 0}}});
    client->ApplyData(0, table.data(), static_cast<uint32_t>(table.size()));
    YDKPtr<YCSDevice> linked;
    ASSERT_TRUE(board->GetParent(&linked));
    EXPECT_EQ(linked.Get(), surface.Get());
    EXPECT_EQ(board->GetRelationship(), 6u);
}

TEST_F(MessageDevice, EventsReachTheProxyAndNamesOfLengthZeroClearIt)
{
    YDKPtr<YCSDevice> device = Make(2, 7);
    std::unique_ptr<YCSMessageDevice> client(YCSMessageDevice::CreateUnshared(false));
    const YCS_DEVICE key = YCSMessageDevice::KeyOf(device);
    YCSDeviceMessage name = Message(YCS_MESSAGE_DEVICE, YCS_DEVICE_CHANGED_NAME, key);
    Apply(*client, name);
    EXPECT_EQ(NameOf(device), L"");

    // The eraser of 0.25 is found by 0.25003, not by 0.2502.
    StrokeLog log;
    log.Listen(device, "bar");
    const std::vector<YDKPtr<YCSPen>> pens = capturetest::PensOf(device);
    ASSERT_EQ(pens.size(), 3u);
    ASSERT_EQ(pens[1]->GetPenType(), YCS_PEN_ERASER);
    // The first size is off by 0.00003 and matches, the second by 0.0002 and does not, so the
    // tolerance lies between the two.
    for (float size : {0.25003f, 0.2502f})
    {
        YCSDeviceMessage point = Message(YCS_MESSAGE_DEVICE, YCS_DEVICE_DATA_DOWN, key);
        point.pen = YCSMessageDevice::PenKeyOf(pens[1]);
        // A pen key holds the eraser's size as the raw bits of a float in an integer field, so the
        // bits are copied rather than the number converted.
        std::memcpy(&point.pen.value, &size, sizeof(size));
        // The two points get different x values, so the single logged line shows which of them got
        // through.
        point.x = size > 0.2501f ? 2 : 1;
        point.y = 1;
        Apply(*client, point);
    }
    Drain();
    EXPECT_EQ(log.Text("bar"), "down 101 201\n") << "routed here as the owner's own points";
    EXPECT_EQ(m_logger.Count(L"2 YCSMessageDevice: message dropped: no such pen"), 1u);

    YCSDeviceMessage shape = Message(YCS_MESSAGE_DEVICE, YCS_DEVICE_CHANGED_SHAPE, key);
    shape.rect = {0, 0, 47.3f, 35.1f};
    Apply(*client, shape);
    YDKPtr<YOSShape> applied;
    ASSERT_TRUE(device->GetShape(&applied));
    EXPECT_EQ(applied->GetBounds().right, 47.3f);
    EXPECT_EQ(applied->GetBounds().bottom, 35.1f);

    // No device with this key was made, so the message is dropped with its own log text and no
    // proxy is created for it.
    YCSDeviceMessage unknown = Message(YCS_MESSAGE_DEVICE, YCS_DEVICE_CHANGED_STATE, {2, 99, 0});
    Apply(*client, unknown);
    EXPECT_EQ(m_logger.Count(L"no such device"), 1u);
}

TEST_F(MessageDevice, TheOwnerTakesOnlyShapesFromItsClients)
{
    YDKPtr<YCSDevice> device = Make(2, 7);
    std::unique_ptr<YCSMessageDevice> owner(YCSMessageDevice::CreateUnshared(true));
    const YCS_DEVICE key = YCSMessageDevice::KeyOf(device);
    StrokeLog log;
    log.Listen(device, "bar");
    // No pen is set on this point. The log count of 2 below shows that it is refused because a
    // client sent it, not because a pen was not found.
    YCSDeviceMessage point = Message(YCS_MESSAGE_DEVICE, YCS_DEVICE_DATA_DOWN, key);
    Apply(*owner, point);
    YCSDeviceMessage state = Message(YCS_MESSAGE_DEVICE, YCS_DEVICE_CHANGED_STATE, key);
    // Taken over, this value would clear the flags; that they still read 0x13 afterwards shows the
    // refusal.
    state.value = 0;
    Apply(*owner, state);
    YCSDeviceMessage shape = Message(YCS_MESSAGE_DEVICE, YCS_DEVICE_CHANGED_SHAPE, key);
    shape.rect = {0, 0, 800, 600};
    Apply(*owner, shape);
    Drain();
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(device->GetFlags(), 0x13u);
    EXPECT_EQ(m_logger.Count(L"a client may send only"), 2u);
    YDKPtr<YOSShape> applied;
    ASSERT_TRUE(device->GetShape(&applied));
    EXPECT_EQ(applied->GetBounds().right, 800);
}

TEST_F(MessageDevice, AClientsDownloadRunsOnTheOwnersWorkerAndItsEventsReachTheProxy)
{
    // Owner: a bar whose connection has storage; its download waits at the
    // gate and posts a value, a stroke and the end.
    YDKPtr<YCSDevice> bar = Make(2, 7);
    YDKPtr<FakeStorage> storage;
    // Capacity and used size; both reappear in the table entry that a new client is given.
    storage.Attach(new FakeStorage(65536, 1200));
    const std::vector<YDKPtr<YCSPen>> pens = capturetest::PensOf(bar);
    ASSERT_FALSE(pens.empty());
    // Sixteen bytes are two stroke items of 8 bytes each, which is the count of 2 checked on the
    // client's side.
    const std::vector<uint8_t> items = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    storage->ScriptValue(3);
    storage->ScriptStroke(pens[0], items);
    storage->ScriptEnd(1);
    ASSERT_TRUE(bar->Connect(storage.Get()));
    // Declared before the owner, so that the owner is destroyed first even when a failed ASSERT
    // leaves the test early.
    Outgoing toClients;
    std::unique_ptr<YCSMessageDevice> owner(YCSMessageDevice::CreateUnshared(true, toClients.source));
    owner->AddDevice(bar);
    const YCS_DEVICE key = YCSMessageDevice::KeyOf(bar);

    // The gate closes before the request is sent; otherwise the worker could finish the download
    // before the checks on the waiting state have run.
    storage->SetOpen(false);
    Apply(*owner, Message(YCS_MESSAGE_STORAGE, 0xFF00 | YCS_STORAGE_REQUEST_DOWNLOAD, key));
    Apply(*owner, Message(YCS_MESSAGE_STORAGE, 0xFF00 | YCS_STORAGE_REQUEST_ERASE, key));
    // Waits until the worker is inside the download. Without this the checks below could run
    // before the request was picked up and would show nothing about serving others meanwhile.
    ASSERT_TRUE(storage->WaitFor(storage->m_nDownloads, 1));
    // Meanwhile other clients are served: a shape applies at once and a new
    // client gets the table, with the storage's values.
    YCSDeviceMessage shape = Message(YCS_MESSAGE_DEVICE, YCS_DEVICE_CHANGED_SHAPE, key);
    shape.rect = {0, 0, 47.3f, 35.1f};
    // Applied while the download still waits at its gate: nothing here
    // waits for it.
    Apply(*owner, shape);
    YDKPtr<YOSShape> applied;
    ASSERT_TRUE(bar->GetShape(&applied));
    EXPECT_EQ(applied->GetBounds().right, 47.3f);
    YDKPtr<YOSData> table;
    // GetData produces the bytes that ApplyData takes on the other side, so decoding them shows
    // what a newly joined client would learn.
    ASSERT_TRUE(owner->GetData(0, &table));
    std::vector<YCSTableEntry> entries;
    ASSERT_TRUE(YCSDecodeTable(table->GetData(), table->GetSize(), entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].storage.present, 1u);
    EXPECT_EQ(entries[0].storage.capacity, 65536u);
    EXPECT_EQ(entries[0].storage.used, 1200u);
    EXPECT_EQ(storage->Counted(storage->m_nErases), 0) << "the erase waits for the download asked before it";
    EXPECT_TRUE(toClients.Empty()) << "nothing is relayed before the download has ended";

    storage->SetOpen(true);
    std::vector<std::vector<uint8_t>> relayed;
    // The scripted value, stroke and end arrive as 0x100, 0x101 and 0x301, in the order in which
    // they were scripted.
    for (uint32_t expected : {0x100u, 0x101u, 0x301u})
    {
        std::vector<uint8_t> bytes;
        const YCSDeviceMessage message = toClients.Next(*owner, &bytes);
        EXPECT_EQ(message.kind, YCS_MESSAGE_STORAGE);
        EXPECT_EQ(message.id & 0xFFFF, expected);
        EXPECT_TRUE(message.device == key);
        relayed.push_back(bytes);
    }
    ASSERT_TRUE(storage->WaitFor(storage->m_nErases, 1));
    EXPECT_EQ(storage->GetUsedSize(), 0u);
    owner.reset();

    // Client: its proxy of bar 8 gets the relayed events, renamed to it.
    YDKPtr<YCSDevice> proxy = Make(2, 8);
    const YCS_DEVICE proxyKey = YCSMessageDevice::KeyOf(proxy);
    Outgoing toOwner;
    std::unique_ptr<YCSMessageDevice> client(YCSMessageDevice::CreateUnshared(false, toOwner.source));
    const std::vector<uint8_t> clientTable = YCSEncodeTable({{proxyKey, 0x17, {1, 65536, 1200}}});
    client->ApplyData(0, clientTable.data(), static_cast<uint32_t>(clientTable.size()));
    YDKPtr<YCSLocalStorage> local;
    ASSERT_TRUE(proxy->QueryHardwareInterface(IID_YCSLocalStorage, local.Receive()));
    EXPECT_EQ(local->GetCapacity(), 65536u);
    EXPECT_EQ(local->GetUsedSize(), 1200u);
    // Of the requests tried here, Download and Erase are the ones the proxy turns into messages;
    // these two answer 0.
    EXPECT_EQ(local->StartDownload() + local->CancelDownload(), 0);
    EXPECT_EQ(local->GetDownloadedSize() + local->GetDownloadRate(), 0u);
    YDKPtr<YOSEventSource> proxySource;
    ASSERT_TRUE(local->GetEventSource(&proxySource));
    YDKPtr<YOSEventQueue> received;
    ASSERT_TRUE(g_oEventFactory->CreateEventQueue(&received));
    proxySource->AddListener(received);
    for (std::vector<uint8_t>& bytes : relayed)
    {
        // The key follows the kind and the id, 4 bytes each, so it starts at byte 8. Overwriting
        // its 12 bytes turns a message about bar 7 into one about bar 8 and leaves the payload as
        // it was.
        std::memcpy(bytes.data() + 8, &proxyKey, sizeof(proxyKey));
        YOSEvent* none = nullptr;
        EXPECT_FALSE(client->DeserializeEvent(bytes.data(), static_cast<uint32_t>(bytes.size()), &none));
    }
    proxySource->RemoveListener(received);
    // A null event marks the end. The listener is already removed, so no event can follow the
    // marker, and the loop stops there instead of waiting on an empty queue.
    received->Push(nullptr);
    std::vector<uint32_t> codes;
    YOSEvent* event = nullptr;
    while (received->Pop(&event) && event != nullptr)
    {
        const YOS_EVENT_RECORD* record = event->GetData();
        codes.push_back(record->id & 0xFFFF);
        if ((record->id & 0xFFFF) == 0x100)
        {
            EXPECT_EQ(reinterpret_cast<const YCS_STORAGE_VALUE_RECORD*>(record)->value, 3u);
        }
        if ((record->id & 0xFFFF) == 0x101)
        {
            const auto* stroke = reinterpret_cast<const YCS_STORAGE_STROKE_RECORD*>(record);
            // The event carries a pen object, not a key. Pens of two different bars are separate
            // objects, so they are compared by type, sub id and value.
            const YCS_PEN_KEY pen = YCSMessageDevice::PenKeyOf(static_cast<YCSPen*>(YOSEventData(record)));
            const YCS_PEN_KEY sent = YCSMessageDevice::PenKeyOf(pens[0]);
            EXPECT_TRUE(pen.type == sent.type && pen.subId == sent.subId && pen.value == sent.value);
            // Must hold before the memory comparison: two items of 8 bytes cover the 16 bytes it
            // reads.
            ASSERT_EQ(stroke->count, 2u);
            EXPECT_EQ(std::memcmp(stroke->items, items.data(), items.size()), 0);
        }
        // Pop filled a raw pointer, so the reference is given back by hand.
        event->Release();
    }
    EXPECT_EQ(codes, (std::vector<uint32_t>{0x100, 0x101, 0x301}));

    // The proxy's requests travel to the owner; an erase shows 0 at once.
    EXPECT_TRUE(local->Download(0));
    EXPECT_EQ(toOwner.Next(*client).id & 0xFFFF, 0xFF00u | YCS_STORAGE_REQUEST_DOWNLOAD);
    EXPECT_TRUE(local->Erase());
    // Checked before the request is even taken from the queue, so the 0 comes from the proxy
    // itself and not from an answer of the owner.
    EXPECT_EQ(local->GetUsedSize(), 0u);
    const YCSDeviceMessage erase = toOwner.Next(*client);
    EXPECT_EQ(erase.id & 0xFFFF, 0xFF00u | YCS_STORAGE_REQUEST_ERASE);
    EXPECT_TRUE(erase.device == proxyKey);

    // A connection change from the owner brings its values again.
    YCSDeviceMessage connection = Message(YCS_MESSAGE_DEVICE, YCS_DEVICE_CHANGED_CONNECTION, proxyKey);
    connection.connected = true;
    connection.storage = {1, 65536, 77};
    Apply(*client, connection);
    YDKPtr<YCSLocalStorage> replaced;
    ASSERT_TRUE(proxy->QueryHardwareInterface(IID_YCSLocalStorage, replaced.Receive()));
    // The old proxy is still held in local, so its address cannot have been reused and a different
    // pointer does mean a new object.
    EXPECT_NE(replaced.Get(), local.Get());
    EXPECT_EQ(replaced->GetUsedSize(), 77u);
    EXPECT_TRUE(proxy->IsConnected());

    // A key that leaves the table takes its storage: the old proxy asks
    // nothing more.
    const std::vector<uint8_t> empty = YCSEncodeTable({});
    client->ApplyData(0, empty.data(), 32);
    EXPECT_FALSE(proxy->IsConnected());
    EXPECT_FALSE(proxy->QueryHardwareInterface(IID_YCSLocalStorage, local.Receive()));
    // The detached proxy still answers true; only the empty queue shows that the request went
    // nowhere.
    EXPECT_TRUE(replaced->Download(0));
    EXPECT_TRUE(toOwner.Empty());
}

TEST_F(MessageDevice, StorageProxyAnswersItsInterfaceOnlyWhenPresent)
{
    YDKPtr<YCSDevice> device = Make(2, 7);
    for (uint32_t present : {1u, 0u})
    {
        YDKPtr<YCSStorageProxy> proxy;
        // Built directly with no message device behind it, so the answers depend on the present
        // value alone: 1 offers the storage interface, 0 withholds it, and the base interface is
        // there in both cases.
        proxy.Attach(new YCSStorageProxy(nullptr, device, present, 10, 5));
        YDKPtr<YCSLocalStorage> storage;
        YDKPtr<YOSInterface> base;
        EXPECT_EQ(proxy->QueryInterface(IID_YCSLocalStorage, storage.Receive()) != 0, present == 1);
        EXPECT_TRUE(proxy->QueryInterface(IID_YOSInterface, base.Receive()));
        YDKPtr<YCSDevice> other;
        EXPECT_FALSE(proxy->QueryInterface(IID_YCSDevice, other.Receive()));
        EXPECT_TRUE(other.IsNull());
    }
}

TEST_F(MessageDevice, StorageRequestsForADeviceWithoutStorageDoNothing)
{
    YDKPtr<YCSDevice> bar = Make(2, 7);
    std::unique_ptr<YCSMessageDevice> owner(YCSMessageDevice::CreateUnshared(true));
    Apply(*owner, Message(YCS_MESSAGE_STORAGE, 0xFF00 | YCS_STORAGE_REQUEST_DOWNLOAD, YCSMessageDevice::KeyOf(bar)));
    Apply(*owner, Message(YCS_MESSAGE_STORAGE, 0xFF00, {2, 99, 0}));
    // The count of 1 belongs to key 2, 99. The request for the existing bar without storage adds
    // no such line.
    EXPECT_EQ(m_logger.Count(L"no such device"), 1u);
    // A storage event from a client is not the owner's to take.
    Apply(*owner, Message(YCS_MESSAGE_STORAGE, 0x301, YCSMessageDevice::KeyOf(bar)));
    // Both 0xFF requests passed the check on what a client may send, so the single refusal is the
    // 0x301 event.
    EXPECT_EQ(m_logger.Count(L"a client may send only"), 1u);
}
} // namespace
