// The module in a core of its own: the device list and its hot-plug thread,
// four connections for the device source, a device plugged in through a
// udev "add" that a connection then opens, and the system shutdown event.
#include <gtest/gtest.h>

#include "YBSRecordingSource.h"
#include "YBSDevices.h"
#include "YBSFakeConnection.h"
#include "YBSHIDConnectionModule.h"
#include "YBSHIDDeviceManager.h"
#include "YBSHardware.h"
#include "YBSSimTest.h"
#include "YOSSystem.h"

namespace
{
using ybstest::FakeUdev;
using ybstest::SimDevice;
using ybstest::WaitUntil;

class HIDModuleTest : public ybstest::SimTest
{
};

TEST_F(HIDModuleTest, PluggedDevicesBecomeOpenableUntilTheSystemShutsDown)
{
    YBSHIDConnectionModule* module = new YBSHIDConnectionModule(m_core->Root());
    // Initialisation fails as no device source is registered, and it must leave no process-wide
    // device list behind.
    EXPECT_FALSE(module->Initialize()) << "no device source";
    EXPECT_TRUE(YBSGetHIDDeviceManager().IsNull());
    module->Release();

    YDKPtr<ybstest::RecordingSource> source;
    source.Attach(new ybstest::RecordingSource());
    ASSERT_TRUE(m_core->Root()->RegisterInterface(IID_YBSDeviceSource, source));
    module = new YBSHIDConnectionModule(m_core->Root());
    ASSERT_TRUE(module->Initialize());
    ASSERT_EQ(4u, source->Connections().size());
    // A plain pointer without a reference of its own, so it is not used after the module's
    // Shutdown has emptied the source.
    YBSConnection* connection = source->Connections()[0];
    EXPECT_EQ(YBS_PROTOCOL_HUB, connection->GetProtocolType());
    EXPECT_FALSE(connection->Open()) << "nothing plugged in";

    std::shared_ptr<SimDevice> device = SimDevice::Interrupt(3, 7, YBS_PRODUCT_HID_B, 64);
    // On the bus before the udev event, so the device can be opened as soon as the list shows it.
    m_bus.Plug(device);
    char vendor[5];
    YBSHardwareVendorText(vendor);
    m_udev.Post("add", FakeUdev::Device(3, 7, vendor, "0005"));
    YDKPtr<YBSHIDDeviceManagerCommonImpl> list = YBSGetHIDDeviceManager();
    ASSERT_FALSE(list.IsNull());
    // The event travels through the hot-plug thread, so the list fills some time after Post
    // returns.
    ASSERT_TRUE(WaitUntil([&] { return list->Count() == 1; }));
    ASSERT_TRUE(connection->Open()) << connection->GetState();
    EXPECT_EQ(1, device->OpenHandles());

    YOSEventListener* listener = module->Connections().SystemListener();
    ASSERT_NE(nullptr, listener);
    YOS_EVENT_RECORD record{};
    record.size = YOS_EVENT_RECORD_SHORT_SIZE;
    record.id = YOSMakeEventId(g_oEventFactory->RegisterEventType(&YOS_EVENT_TYPE_SYSTEM), 0,
                               YOS_SYSTEM_EVENT_SHUTDOWN_NEXT);
    YOSEvent* event = nullptr;
    ASSERT_TRUE(g_oEventFactory->CreateEvent(&record, &event));
    // The event is handed straight to the listener on this thread, and the handle count right
    // after it shows that the connections are closed before OnEvent returns.
    listener->OnEvent(event);
    event->Release();
    EXPECT_EQ(0, device->OpenHandles());
    EXPECT_FALSE(connection->Open());
    // State 1 is what a connection reports when its enabled flag is off, so later opens are
    // refused although the device is still plugged in.
    EXPECT_EQ(1, connection->GetState());

    module->Shutdown();
    EXPECT_TRUE(source->Connections().empty());
    EXPECT_TRUE(YBSGetHIDDeviceManager().IsNull());
    EXPECT_EQ(0, m_udev.Backends()) << "the hot-plug thread has ended";
    module->Release();
    m_core->Root()->UnregisterInterface(IID_YBSDeviceSource);
}
} // namespace
