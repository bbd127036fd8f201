// The camera manager on scripted video nodes and the simulated camera:
// which nodes become cameras, cameras plugged in and pulled out while its
// thread runs, an Open waiting on a camera pulled out, the hub model's
// wired hub, and the thread's stop.
#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "DoccamTestSupport.h"
#include "YDCDocumentCameraDeviceImpl.h"
#include "YDCDocumentCameraManagerImpl.h"
#include "YDCScriptedNodeWatcher.h"
#include "YDCSimulatedVideoNode.h"
#include "YHDHub.h"
#include "YHDRelayModule.h"
#include "YOSObject.h"
#include "YorelTestSupport.h"

namespace
{
// The scripted nodes outlive the core: a removed camera's event may still
// hold it when the core's stop lets the event go, and the camera closes its
// node as it ends.
struct ScriptedNodes
{
    ScriptedNodes() : m_node(doccamtest::SmallCamera()) {}
    YDCSimulatedVideoNode m_node;
    YDCNodeScript m_script;
};

// The order of the bases matters: ScriptedNodes comes first, so it is built before the core and
// destroyed after it.
class CameraManager : protected ScriptedNodes, public doccamtest::GraphicsCore
{
protected:
    // The core has to be up before the manager is made. The recorder listens before a test calls
    // Start, so no camera's arrival is missed.
    void SetUp() override
    {
        doccamtest::GraphicsCore::SetUp();
        // The manager gets a function that makes its watcher and the script as that function's
        // argument, so plugging is driven by the test and not by the machine's own devices.
        m_manager.Attach(new YDCDocumentCameraManagerImpl(m_node, false, YDCNodeScript::Watcher, &m_script));
        YDKPtr<YOSEventSource> source;
        ASSERT_TRUE(m_manager->GetEventCaster(&source));
        m_recorder.reset(new doccamtest::EventRecorder());
        m_recorder->Listen(source);
    }
    void TearDown() override
    {
        // Before a module's shutdown lets the kit go.
        m_recorder.reset();
        // Stops the thread before the manager is released and before the core goes down, as the
        // thread uses both. A test may have stopped it already; a second Stop succeeds.
        m_manager->Stop();
        m_manager.Release();
        doccamtest::GraphicsCore::TearDown();
    }
    size_t DeviceCount()
    {
        YDKPtr<YOSList> devices;
        return m_manager->GetDevices(&devices, 0) && !devices.IsNull() ? devices->GetCount() : 0;
    }
    // Returns null when the list cannot be had or is shorter than the index. Popping empties the
    // list, which does no harm because GetDevices fills a new one for each call.
    YDKPtr<YDCDocumentCameraDeviceImpl> Device(size_t index = 0)
    {
        YDKPtr<YOSList> devices;
        YDKPtr<YDCDocumentCameraDeviceImpl> device;
        YOSInterface* element = nullptr;
        if (!m_manager->GetDevices(&devices, 0))
            return device;
        for (size_t i = 0; devices->PopHead(&element); ++i)
        {
            // PopHead hands over a reference, and held gives it back at the end of each round,
            // also for elements that are not the wanted one.
            YDKPtr<YOSInterface> held;
            held.Attach(element);
            // The casts go through the device interface to reach the right base and are not
            // checked; they rely on the manager listing only its own device class.
            if (i == index)
                device = YDKPtr<YDCDocumentCameraDeviceImpl>(
                    static_cast<YDCDocumentCameraDeviceImpl*>(static_cast<YDCDocumentCameraDevice*>(element)));
        }
        return device;
    }

    YDKPtr<YDCDocumentCameraManagerImpl> m_manager;
    std::unique_ptr<doccamtest::EventRecorder> m_recorder;
};

TEST_F(CameraManager, OnlyTheSuitesTwoProductsBecomeCamerasAndTheyFollowThePlug)
{
    // Each refused node fails in one way: a listed product of another vendor, an unlisted product,
    // an id of five characters that has the same number as 0004, and a node without any ids. The
    // id is thus compared as text, not as a number.
    YDC_VIDEO_NODE_INFO webcam = YDCSuiteNode("/dev/video1", "0004");
    webcam.vendor = "046d";
    YDC_VIDEO_NODE_INFO noParent;
    noParent.node = "/dev/video3";
    m_script.Present(YDCSuiteNode("/dev/video0", "000c"));
    m_script.Present(webcam);
    m_script.Present(YDCSuiteNode("/dev/video2", "0005"));
    m_script.Present(YDCSuiteNode("/dev/video4", "00004"));
    m_script.Present(noParent);
    ASSERT_TRUE(m_manager->Start());
    ASSERT_TRUE(yoreltest::WaitFor([&] { return DeviceCount() == 1; }));
    EXPECT_EQ(Device()->GetProductId(), 12u);
    EXPECT_EQ(std::wstring(Device()->GetDevicePath().GetBuffer()), L"/dev/video0");

    m_script.Plug(YDCSuiteNode("/dev/video6", "0004"));
    ASSERT_TRUE(yoreltest::WaitFor([&] { return DeviceCount() == 2; }));
    // The total counts the camera found at the start and the one plugged in later.
    EXPECT_TRUE(yoreltest::WaitFor([&] { return m_recorder->Total(0x0000) == 2; })) << "code 0 for each camera";

    // A node never added: only its line.
    m_script.Unplug("/dev/video2");
    // Video2 never became a camera, so its removal must post nothing; a total of one removal event
    // below belongs to video0 alone.
    m_script.Unplug("/dev/video0");
    ASSERT_TRUE(yoreltest::WaitFor([&] { return DeviceCount() == 1; }));
    EXPECT_TRUE(yoreltest::WaitFor([&] { return m_recorder->Total(0x0001) == 1; }));
    // The remaining camera has moved to the front of the list.
    EXPECT_EQ(Device()->GetProductId(), 4u);
}

TEST_F(CameraManager, ACameraPulledOutIsClosedFirstAndAnOpenWaitingOnItLetsGo)
{
    m_script.Present(YDCSuiteNode("/dev/video0", "000c"));
    ASSERT_TRUE(m_manager->Start());
    ASSERT_TRUE(yoreltest::WaitFor([&] { return DeviceCount() == 1; }));
    YDKPtr<YDCDocumentCameraDeviceImpl> device = Device();
    YDKPtr<YOSEventSource> deviceEvents;
    ASSERT_TRUE(device->GetEventSource(&deviceEvents));
    // One recorder listens to the manager, the device and its message object, so their events land
    // in one sequence that can be compared below.
    m_recorder->Listen(deviceEvents);
    ASSERT_NE(device->GetMessageSource(), nullptr) << "the manager's cameras are shared";
    m_recorder->Listen(device->GetMessageSource());

    // No bus host answers: the Open would wait its ten seconds.
    std::atomic<int> opened{-1};
    std::thread viewer([&] { opened = device->Open(); });
    // Its request comes back to this process's own listeners too.
    ASSERT_TRUE(yoreltest::WaitFor([&] { return m_recorder->Total(0x0105) == 1; }));
    const auto pulled = std::chrono::steady_clock::now();
    m_script.Unplug("/dev/video0");
    // Eight seconds is less than the Open's own ten, so a return within it comes from the removal
    // and not from the timeout.
    EXPECT_TRUE(yoreltest::WaitFor([&] { return opened.load() >= 0; }, std::chrono::seconds(8)))
        << "the Open went on waiting";
    viewer.join();
    EXPECT_EQ(opened.load(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - pulled, std::chrono::seconds(9));
    ASSERT_TRUE(yoreltest::WaitFor([&] { return m_recorder->Total(0x0001) == 1; }));
    // The device's "closed" came before the manager's removal.
    const auto seen = m_recorder->Order();
    const auto closed = std::find(seen.begin(), seen.end(), 0x0101u);
    const auto removed = std::find(seen.begin(), seen.end(), 0x0001u);
    // If the closed event were missing, its position would be the end of the list and the
    // comparison would fail too.
    EXPECT_LT(closed - seen.begin(), removed - seen.begin());
    // The test still holds the device, so the object outlives its removal but must not open again.
    EXPECT_FALSE(device->Open()) << "a camera that is gone";
    EXPECT_EQ(DeviceCount(), 0u);
}

TEST_F(CameraManager, TheStopEndsTheThreadAtOnce)
{
    ASSERT_TRUE(m_manager->Start());
    EXPECT_TRUE(m_manager->Start()) << "a running thread stays";
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(m_manager->Stop());
    // The thread has to be woken by the Stop; one that sat out a long wait first would go over the
    // second.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_TRUE(m_manager->Stop()) << "no thread";
}

TEST_F(CameraManager, TheWiredHubListsACameraWhilePluggedIn)
{
    YHDRelayModule* hubs = new YHDRelayModule(m_core.Root());
    ASSERT_TRUE(hubs->Initialize());
    // Counts the wired hub's devices with this product id, asking for the hub and its list anew
    // each time. A step that fails gives 0.
    const auto wiredDevices = [&](uint32_t product) {
        YDKPtr<YHDHubFactory> factory;
        YDKPtr<YHDHub> wired;
        YDKPtr<YOSList> devices;
        size_t count = 0;
        if (!m_core.Root()->GetInterface(IID_YHDHubFactory, factory.Receive()) ||
            !factory->CreateHub(YHD_WIRED_HUB, YHD_WIRED_HUB, nullptr, &wired) || !wired->GetDevices(&devices))
            return count;
        YOSInterface* element = nullptr;
        while (devices->PopHead(&element))
        {
            count += static_cast<YHDDevice*>(element)->GetProductID() == product ? 1 : 0;
            // Each popped element carries a reference that is let go here by hand.
            element->Release();
        }
        return count;
    };
    ASSERT_TRUE(m_manager->Start());
    m_script.Plug(YDCSuiteNode("/dev/video0", "000c"));
    ASSERT_TRUE(yoreltest::WaitFor([&] { return DeviceCount() == 1; }));
    // Not polled: once the manager lists the camera, the hub must list it as well. After the
    // removal the hub is given time to follow.
    EXPECT_EQ(wiredDevices(0x01040002), 1u);
    m_script.Unplug("/dev/video0");
    ASSERT_TRUE(yoreltest::WaitFor([&] { return DeviceCount() == 0; }));
    EXPECT_TRUE(yoreltest::WaitFor([&] { return wiredDevices(0x01040002) == 0; }));
    // The manager's thread ends before the hub module shuts down, so no camera comes or goes while
    // the module is being taken apart.
    m_manager->Stop();
    // The module's shutdown lets the kit go.
    m_recorder.reset();
    hubs->Shutdown();
    hubs->Release();
}
} // namespace
