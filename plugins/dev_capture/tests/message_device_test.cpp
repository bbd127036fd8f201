// What the message device does with the bytes of the other side, without a
// bus: tables that build and drop proxies, events applied to them, pens found
// by their keys, and what the owner refuses from its clients.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "CaptureReplay.h"
#include "RecordingLogger.h"
#include "YCSMessageDevice.h"

namespace
{
using capturetest::DeviceTest;
using capturetest::Drain;
using capturetest::StrokeLog;

class MessageDevice : public DeviceTest
{
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        m_kept = g_oDebug;
        g_oDebug.Assign(&m_logger);
    }
    void TearDown() override
    {
        g_oDebug = m_kept;
        m_kept.Release();
        DeviceTest::TearDown();
    }
    static bool Apply(YCSMessageDevice& side, const YCSDeviceMessage& message)
    {
        const std::vector<uint8_t> bytes = YCSEncodeMessage(message);
        YOSEvent* event = nullptr;
        EXPECT_FALSE(side.DeserializeEvent(bytes.data(), static_cast<uint32_t>(bytes.size()), &event));
        return event == nullptr;
    }
    static YCSDeviceMessage Message(uint32_t kind, uint32_t groupAndCode, const YCS_DEVICE& key)
    {
        YCSDeviceMessage message;
        message.kind = kind;
        message.id = 0x00770000u | groupAndCode;
        message.device = key;
        return message;
    }

    yoreltest::RecordingLogger m_logger;
    YDKPtr<YOSDebug> m_kept;
};

TEST_F(MessageDevice, TablesBuildConnectAndDropProxies)
{
    std::unique_ptr<YCSMessageDevice> client(YCSMessageDevice::CreateUnshared(false));
    const std::vector<uint8_t> table =
        YCSEncodeTable({{{2, 7, 0}, 0x17 | YCS_DEVICE_USER, {0, 0, 0}}, {{0x77, 1, 0}, 0x13, {0, 0, 0}}});
    client->ApplyData(0, table.data(), static_cast<uint32_t>(table.size()));
    YDKPtr<YCSDevice> proxy = Make(2, 7);
    ASSERT_FALSE(proxy.IsNull());
    EXPECT_EQ(proxy->GetFlags(), 0x37u) << "connected, with the owner's user bit";

    // A table that lies about its count changes nothing.
    std::vector<uint8_t> forged = table;
    forged[0] = 9;
    client->ApplyData(0, forged.data(), static_cast<uint32_t>(forged.size()));
    EXPECT_TRUE(proxy->IsConnected());
    EXPECT_EQ(m_logger.Count(L"2 YCSMessageDevice: message dropped"), 1u);

    const std::vector<uint8_t> empty = YCSEncodeTable({});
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
        YDKRegistryKey parent = Record(L"Virtual\\0x0000000B-0x00000000\\Parent", true);
        YCS_PARENT_LINK link = {0xFFFFFFFFu, 10, 0, 6, {1, 0, 5, 0, 1, 0}};
        ASSERT_TRUE(YCSWriteParentLink(parent, link));
    }
    std::unique_ptr<YCSMessageDevice> client(YCSMessageDevice::CreateUnshared(false));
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
    for (float size : {0.25003f, 0.2502f})
    {
        YCSDeviceMessage point = Message(YCS_MESSAGE_DEVICE, YCS_DEVICE_DATA_DOWN, key);
        point.pen = YCSMessageDevice::PenKeyOf(pens[1]);
        std::memcpy(&point.pen.value, &size, sizeof(size));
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
    YCSDeviceMessage point = Message(YCS_MESSAGE_DEVICE, YCS_DEVICE_DATA_DOWN, key);
    Apply(*owner, point);
    YCSDeviceMessage state = Message(YCS_MESSAGE_DEVICE, YCS_DEVICE_CHANGED_STATE, key);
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
} // namespace
