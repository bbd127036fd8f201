// The device source making capture devices from packages with scripted
// protocols on fake connections, and the capture device thread's events as
// a listener of the device gets them; on the test clock.
#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CaptureReplay.h"
#include "RecordingLogger.h"
#include "YBSDeviceSourceImpl.h"
#include "YBSFakeConnection.h"
#include "YBSManualClock.h"
#include "YBSRecordingFactories.h"
#include "YBSScriptedProtocol.h"
#include "YDKGlobals.h"

namespace
{
using ybstest::FakeConnection;
using ybstest::Hold;
using ybstest::Report;
using ybstest::Script;
using ybstest::ScriptedFactory;
using ybstest::WaitUntil;

// What one device delivered, as "down PEN X Y EXTRA" and "button V" lines.
class DeviceLog
{
public:
    DeviceLog()
    {
        m_recorder.OnEach([this](YOSEvent* event) {
            const YOS_EVENT_RECORD* header = event->GetData();
            if (YOSEventTypeNumber(header->id) != g_nYCSDeviceEventType || ((header->id >> 8) & 0xFF) != 2)
                return;
            const uint32_t code = header->id & 0xFF;
            char line[128];
            if (code == 3)
                std::snprintf(line, sizeof(line), "button %u\n",
                              reinterpret_cast<const YCS_DEVICE_BUTTON_RECORD*>(header)->value);
            else
            {
                const auto* point = reinterpret_cast<const YCS_DEVICE_DATA_RECORD*>(header);
                static const char* const kVerbs[] = {"down", "up", "move"};
                size_t pen = 0;
                while (pen < m_pens.size() && m_pens[pen].Get() != point->pen)
                    ++pen;
                std::snprintf(line, sizeof(line), "%s %zu %g %g %u\n", kVerbs[code], pen, point->x, point->y,
                              point->extra);
            }
            std::lock_guard<std::mutex> guard(m_lock);
            m_text += line;
            m_device = YOSEventData(header);
            ++m_count;
        });
    }
    void Listen(YCSDevice* device)
    {
        m_pens = capturetest::PensOf(device);
        YDKPtr<YOSEventSource> source;
        device->GetEventSource(&source);
        m_recorder.Listen(source);
    }
    std::string Text()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_text;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_count;
    }
    const void* Device()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_device;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_text.clear();
        m_count = 0;
    }

private:
    std::vector<YDKPtr<YCSPen>> m_pens;
    std::mutex m_lock;
    std::string m_text;
    const void* m_device = nullptr;
    size_t m_count = 0;
    // Last, so that it stops listening first.
    capturetest::EventRecorder m_recorder;
};

class CaptureSource : public capturetest::DeviceTest
{
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        m_source.Attach(new YBSDeviceSourceImpl(&m_clock));
        m_connection.Attach(new FakeConnection(YBS_PROTOCOL_CAPTURE_BAR));
    }
    void TearDown() override
    {
        if (m_source->IsRunning())
            StopOnClock();
        m_source.Release();
        if (!m_oldLog.IsNull())
            g_oDebug.Attach(m_oldLog.Detach());
        DeviceTest::TearDown();
    }
    // Starts the source with one factory of the script on the connection.
    ScriptedFactory* StartWith(const Script& script)
    {
        m_factory.Attach(new ScriptedFactory(script));
        EXPECT_TRUE(m_source->RegisterProtocolFactory(m_factory));
        EXPECT_TRUE(m_source->AddConnection(m_connection));
        EXPECT_TRUE(m_source->OnServiceStart());
        return m_factory.Get();
    }
    // Lets the scan's pause run out, so that it scans again.
    void NextScan()
    {
        for (int i = 0; i < YBSDeviceSourceImpl::kScanPauses; ++i)
            ASSERT_TRUE(m_clock.ExpireWait());
    }
    // Stops the source on another thread, moving the clock for its waits;
    // answers how long it waited on the clock, and the clock's time at each
    // wait the stop itself began.
    uint32_t StopOnClock(std::vector<uint32_t>* stopWaits = nullptr)
    {
        const uint32_t start = m_clock.GetTickCount();
        // Thread ids are used again: only this stop's waits count.
        const size_t earlierWaits = m_clock.Waits().size();
        std::atomic<bool> done{false};
        std::thread stopper([&] {
            m_source->OnServiceStop();
            done = true;
        });
        const std::thread::id stopperId = stopper.get_id();
        while (!done.load())
            if (m_clock.Waiting())
                m_clock.ExpireWait();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        stopper.join();
        if (stopWaits != nullptr)
            *stopWaits = m_clock.WaitStartsOf(stopperId, earlierWaits);
        return m_clock.GetTickCount() - start;
    }
    YDKPtr<YCSDevice> TheDevice() { return Make(2, 1); }
    void RecordLog()
    {
        m_oldLog.Assign(g_oDebug.Get());
        g_oDebug.Attach(&m_log);
    }

    ybstest::ManualClock m_clock;
    YDKPtr<YBSDeviceSourceImpl> m_source;
    YDKPtr<FakeConnection> m_connection;
    YDKPtr<ScriptedFactory> m_factory;
    yoreltest::RecordingLogger m_log;
    YDKPtr<YOSDebug> m_oldLog;
};

struct ReportCase
{
    const char* name;
    std::vector<ybstest::ScriptStep> steps;
    const char* expected;
};

TEST_F(CaptureSource, ReportsBecomePenAndButtonEventsOfTheDevice)
{
    // Product 2 has three pens; its wall style centres the bar on the
    // surface, so the listener sees points 100 right and 200 down.
    const ReportCase cases[] = {
        {"a move while up is a down, a down while down a move, an up keeps the last position",
         {Report(YBS_REPORT_PEN_MOVE, 1, 5, 10, 20), Report(YBS_REPORT_PEN_DOWN, 1, 6, 30, 40),
          Report(YBS_REPORT_PEN_UP, 1, 7, 99, 99), Report(YBS_REPORT_PEN_UP, 1, 8, 50, 50)},
         "down 1 110 220 5\nmove 1 130 240 6\nup 1 130 240 7\n"},
        {"pens at or past the pen count post nothing",
         {Report(YBS_REPORT_PEN_DOWN, 3, 0, 10, 10), Report(YBS_REPORT_PEN_MOVE, 0xFFFFFFFFu, 0, 10, 10),
          Report(YBS_REPORT_PEN_DOWN, 2, 0, 11, 12)},
         "down 2 111 212 0\n"},
        {"a disconnection that recovers keeps the thread; unknown codes do nothing",
         {Report(YBS_REPORT_DISCONNECTED, 3), Report(999, 0), Report(YBS_REPORT_BUTTON, 9),
          Report(YBS_REPORT_PEN_DOWN, 0, 0, 1, 2)},
         "button 9\ndown 0 101 202 0\n"},
    };
    YDKPtr<YCSDevice> device = TheDevice();
    ASSERT_FALSE(device.IsNull());
    DeviceLog log;
    log.Listen(device);
    for (const ReportCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Script script;
        script.steps = c.steps;
        script.steps.push_back(Hold());
        YDKPtr<ScriptedFactory> factory;
        factory.Attach(new ScriptedFactory(script));
        YDKPtr<FakeConnection> connection;
        connection.Attach(new FakeConnection());
        ASSERT_TRUE(m_source->RegisterProtocolFactory(factory));
        ASSERT_TRUE(m_source->AddConnection(connection));
        if (!m_source->IsRunning())
            ASSERT_TRUE(m_source->OnServiceStart());
        else
            NextScan();
        ASSERT_TRUE(WaitUntil(
            [&] { return factory->Made() == 1 && factory->Protocol(0)->Position() >= c.steps.size(); }));
        capturetest::Drain();
        EXPECT_EQ(c.expected, log.Text());
        EXPECT_TRUE(device->IsConnected());
        EXPECT_TRUE(connection->InUse());
        // The closed stream ends the device; its connection is free again.
        ASSERT_TRUE(m_source->RemoveConnection(connection));
        ASSERT_TRUE(WaitUntil([&] { return !connection->InUse() && m_source->LiveDevices() == 0; }));
        EXPECT_FALSE(device->IsConnected());
        EXPECT_EQ(1, factory->Protocol(0)->Closes());
        StopOnClock();
        ASSERT_TRUE(m_source->UnregisterProtocolFactory(factory));
        log.Clear();
    }
}

TEST_F(CaptureSource, AStatusSetsAndClearsFlagsAndTheEndFreesTheConnection)
{
    YDKPtr<YCSDevice> device = TheDevice();
    ASSERT_TRUE(device->ModifyFlags(YCS_DEVICE_PERSISTENT, YCS_DEVICE_ENABLED));
    Script script;
    script.steps = {Report(YBS_REPORT_STATUS, YCS_DEVICE_PERSISTENT, YCS_DEVICE_ENABLED), Hold(),
                    Report(YBS_REPORT_DISCONNECTED, 0), Report(YBS_REPORT_PEN_DOWN, 0, 0, 5, 5)};
    ScriptedFactory* factory = StartWith(script);
    ASSERT_TRUE(WaitUntil([&] { return factory->Made() == 1 && factory->Protocol(0)->Position() >= 1; }));
    ASSERT_TRUE(WaitUntil([&] { return (device->GetFlags() & YCS_DEVICE_PERSISTENT) != 0; }));
    EXPECT_EQ(0u, device->GetFlags() & YCS_DEVICE_ENABLED);
    EXPECT_TRUE(device->IsConnected());
    EXPECT_TRUE(m_connection->InUse());

    DeviceLog log;
    log.Listen(device);
    factory->Protocol(0)->Resume();
    ASSERT_TRUE(WaitUntil([&] { return !m_connection->InUse() && m_source->LiveDevices() == 0; }));
    EXPECT_FALSE(device->IsConnected());
    EXPECT_FALSE(m_connection->IsOpen());
    // Nothing after the end was read.
    EXPECT_EQ(3u, factory->Protocol(0)->Position());
    capturetest::Drain();
    EXPECT_EQ("", log.Text());
}

TEST_F(CaptureSource, AProductWithoutADeviceIsToldOncePerAppearance)
{
    struct Case
    {
        uint32_t product;
        uint32_t reason;
    };
    for (const Case& c : {Case{YBS_PRODUCT_UNKNOWN, YBS_NOT_MADE_UNKNOWN_PRODUCT}, Case{7, YBS_NOT_MADE_NO_DEVICE}})
    {
        SCOPED_TRACE(c.product);
        capturetest::EventRecorder told;
        std::vector<uint32_t> reasons;
        std::mutex lock;
        told.OnEach([&](YOSEvent* event) {
            const YOS_EVENT_RECORD* record = event->GetData();
            if ((record->id & 0xFFFF) == YCS_DEVICE_NOT_MADE && YOSEventTypeNumber(record->id) == g_nYCSDeviceEventType)
            {
                std::lock_guard<std::mutex> guard(lock);
                reasons.push_back(reinterpret_cast<const YBS_DEVICE_NOT_MADE_RECORD*>(record)->reason);
            }
        });
        YDKPtr<YOSEventSource> managerEvents;
        ASSERT_TRUE(m_oDevices->GetEventSource(&managerEvents));
        told.Listen(managerEvents);

        Script script;
        script.productId = c.product;
        m_source.Attach(new YBSDeviceSourceImpl(&m_clock));
        ScriptedFactory* factory = StartWith(script);
        // Each scan sets it up again once the protocol made without a device
        // has seen the closed stream.
        for (int scan = 0; scan < 50 && factory->Setups() < 3; ++scan)
            NextScan();
        EXPECT_GE(factory->Setups(), 3);
        capturetest::Drain();
        {
            std::lock_guard<std::mutex> guard(lock);
            EXPECT_EQ(std::vector<uint32_t>{c.reason}, reasons);
        }
        // Appearing again, it is told again.
        ASSERT_TRUE(m_source->RemoveConnection(m_connection));
        ASSERT_TRUE(WaitUntil([&] { return m_source->LiveDevices() == 0; }));
        ASSERT_TRUE(m_source->AddConnection(m_connection));
        const int setups = factory->Setups();
        // The telling comes after the set-up that counts it, from another
        // thread: waited for, not read at the set-up.
        const auto toldAgain = [&] {
            capturetest::Drain();
            std::lock_guard<std::mutex> guard(lock);
            return reasons.size() >= 2u;
        };
        for (int scan = 0; scan < 50 && (factory->Setups() == setups || !toldAgain()); ++scan)
            NextScan();
        EXPECT_TRUE(WaitUntil(toldAgain));
        {
            std::lock_guard<std::mutex> guard(lock);
            EXPECT_EQ(2u, reasons.size());
        }
        StopOnClock();
        told.StopAll();
    }
}

TEST_F(CaptureSource, AnUnpluggedDeviceComesBackWithAFreshThread)
{
    YDKPtr<YCSDevice> device = TheDevice();
    DeviceLog log;
    log.Listen(device);
    Script script;
    script.steps = {Report(YBS_REPORT_PEN_DOWN, 0, 0, 10, 10), Report(YBS_REPORT_PEN_MOVE, 0, 0, 20, 10),
                    Report(YBS_REPORT_PEN_MOVE, 0, 0, 30, 10), Report(YBS_REPORT_PEN_MOVE, 0, 0, 40, 10),
                    Report(YBS_REPORT_PEN_UP, 0, 0, 0, 0)};
    const std::string stroke =
        "down 0 110 210 0\nmove 0 120 210 0\nmove 0 130 210 0\nmove 0 140 210 0\nup 0 140 210 0\n";
    ScriptedFactory* factory = StartWith(script);
    ASSERT_TRUE(WaitUntil([&] { return log.Count() == 5; }));
    EXPECT_EQ(stroke, log.Text());

    m_connection->Unplug();
    ASSERT_TRUE(WaitUntil([&] { return !m_connection->InUse() && m_source->LiveDevices() == 0; }));
    EXPECT_FALSE(device->IsConnected());
    ASSERT_TRUE(m_source->RemoveConnection(m_connection));
    m_connection->Replug();
    ASSERT_TRUE(m_source->AddConnection(m_connection));
    log.Clear();
    for (int scan = 0; scan < 50 && factory->Made() < 2; ++scan)
        NextScan();
    ASSERT_EQ(2u, factory->Made());
    ASSERT_TRUE(WaitUntil([&] { return log.Count() == 5; }));
    EXPECT_EQ(stroke, log.Text());
    EXPECT_EQ(device.Get(), log.Device());
    EXPECT_TRUE(device->IsConnected());
    EXPECT_EQ(1u, m_source->LiveDevices());
}

TEST_F(CaptureSource, StopWaitsForEveryDeviceButAtMostFiveSeconds)
{
    // A device that ends when its stream closes: stop returns after it.
    ScriptedFactory* factory = StartWith(Script());
    ASSERT_TRUE(WaitUntil([&] { return m_source->LiveDevices() == 1; }));
    StopOnClock();
    EXPECT_EQ(0u, m_source->LiveDevices());
    EXPECT_FALSE(m_connection->InUse());
    EXPECT_EQ(1, factory->Protocol(0)->Closes());
    ASSERT_TRUE(m_source->UnregisterProtocolFactory(factory));

    // One stuck in its read is given up after 5 s of the clock.
    RecordLog();
    Script stuck;
    stuck.endOnClose = false;
    YDKPtr<ScriptedFactory> stubborn;
    stubborn.Attach(new ScriptedFactory(stuck));
    ASSERT_TRUE(m_source->RegisterProtocolFactory(stubborn));
    // A stop leaves every connection gone: it is found again.
    ASSERT_TRUE(m_source->RemoveConnection(m_connection));
    ASSERT_TRUE(m_source->AddConnection(m_connection));
    ASSERT_TRUE(m_source->OnServiceStart());
    ASSERT_TRUE(WaitUntil([&] { return m_source->LiveDevices() == 1; }));
    std::vector<uint32_t> stopWaits;
    const uint32_t waited = StopOnClock(&stopWaits);
    EXPECT_GE(waited, YBSDeviceSourceImpl::kStopWait);
    // The stop begins no wait once five seconds of its clock have passed;
    // counted on its own waits, as the scan thread still leaving moves the
    // clock too, by as many pauses as the load gives it.
    ASSERT_FALSE(stopWaits.empty());
    EXPECT_LT(stopWaits.back() - stopWaits.front(), YBSDeviceSourceImpl::kStopWait);
    EXPECT_EQ(1u, m_log.Count(L"still in use at stop"));
    EXPECT_EQ(1u, m_log.Count(L"2 Connection"));
    EXPECT_EQ(0u, m_source->LiveDevices());
    EXPECT_FALSE(m_connection->InUse());
    // Its thread has gone: the protocol was closed and is read no more.
    EXPECT_EQ(1, stubborn->Protocol(0)->Closes());
    const uint64_t reads = stubborn->Protocol(0)->Reads();
    EXPECT_EQ(reads, stubborn->Protocol(0)->Reads());
}

TEST_F(CaptureSource, TheWalkTakesTheFirstFactoryWhoseSetupSucceeds)
{
    Script failing;
    failing.setupResult = false;
    YDKPtr<ybstest::RecordingVoteFactory> vote;
    vote.Attach(new ybstest::RecordingVoteFactory(YBS_PROTOCOL_ANY));
    YDKPtr<ScriptedFactory> refusing, broken, taking, later;
    refusing.Attach(new ScriptedFactory(failing));
    broken.Attach(new ScriptedFactory(Script()));
    broken->FailCreate(true);
    taking.Attach(new ScriptedFactory(Script()));
    later.Attach(new ScriptedFactory(Script()));
    // No vote device system here: the vote factory is passed over.
    ASSERT_TRUE(m_source->RegisterVoteProtocolFactory(vote));
    ASSERT_TRUE(m_source->RegisterProtocolFactory(refusing));
    ASSERT_TRUE(m_source->RegisterProtocolFactory(broken));
    ASSERT_TRUE(m_source->RegisterProtocolFactory(taking));
    ASSERT_TRUE(m_source->RegisterProtocolFactory(later));
    ASSERT_TRUE(m_source->AddConnection(m_connection));
    ASSERT_TRUE(m_source->OnServiceStart());
    ASSERT_TRUE(WaitUntil([&] { return m_source->LiveDevices() == 1; }));
    EXPECT_EQ(0, vote->Asks());
    EXPECT_EQ(1, refusing->Setups());
    EXPECT_EQ(1, broken->Asks());
    EXPECT_EQ(1, taking->Setups());
    EXPECT_EQ(0, later->Asks());
    EXPECT_TRUE(m_connection->InUse());
}

TEST_F(CaptureSource, AThousandCyclesOfAddProbeAndRemove)
{
    // Devices of a product without a package: each cycle sets a protocol up
    // and runs its thread, without writing a device record each time.
    Script script;
    script.productId = 7;
    ScriptedFactory* factory = StartWith(script);
    ASSERT_TRUE(m_source->RemoveConnection(m_connection));
    for (int cycle = 1; cycle <= 1000; ++cycle)
    {
        YDKPtr<FakeConnection> connection;
        connection.Attach(new FakeConnection());
        const size_t made = factory->Made();
        ASSERT_TRUE(m_source->AddConnection(connection));
        while (factory->Made() == made)
            ASSERT_TRUE(m_clock.ExpireWait()) << cycle;
        ASSERT_TRUE(m_source->RemoveConnection(connection));
        ASSERT_TRUE(WaitUntil([&] { return !connection->InUse(); })) << cycle;
    }
    StopOnClock();
    EXPECT_EQ(0u, m_source->LiveDevices());
    EXPECT_EQ(factory->Made(), size_t(factory->Setups()));
}
} // namespace
