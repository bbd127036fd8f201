// Capture devices driven as the byte-stream device source drives them: made
// with CreateDevice, attached to a connection, and fed the point and button
// records of a stroke text on a worker thread, as a protocol thread does.
// A listener writes what each device delivers as text lines.
//
// Stroke text: CaptureReplayRecords.h.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CaptureReplayRecords.h"
#include "CaptureTestSupport.h"
#include "PackageFixtures.h"
#include "FakeStorage.h"

namespace capturetest
{
// Plays the stroke text on the device from a worker thread and waits for it.
inline void Replay(YCSDevice* device, const std::string& strokes)
{
    const std::vector<ReplayRecord> records = ParseStrokes(strokes);
    const std::vector<YDKPtr<YCSPen>> pens = PensOf(device);
    std::thread protocol([&] {
        for (const ReplayRecord& record : records)
        {
            YCSPen* pen = record.code != 3 && record.value < pens.size() ? pens[record.value].Get() : nullptr;
            PostReplayRecord(device, record, pen);
        }
    });
    protocol.join();
}

// What each listened device delivered, as "down X Y" ... lines per device.
class StrokeLog final : public YOSEventListenerCallback
{
public:
    StrokeLog() { g_oEventFactory->CreateEventListener(this, 0, &m_oListener); }
    ~StrokeLog() override
    {
        YDKPtr<YOSEventHost> host;
        g_oEventFactory->GetCurrentEventHost(&host);
        for (auto& entry : m_sources)
            if (!host.IsNull())
                host->RemoveSource(entry, m_oListener);
    }
    StrokeLog(const StrokeLog&) = delete;
    StrokeLog& operator=(const StrokeLog&) = delete;

    void Listen(YCSDevice* device, const std::string& label)
    {
        YDKPtr<YOSEventSource> source;
        device->GetEventSource(&source);
        YDKPtr<YOSEventHost> host;
        g_oEventFactory->GetCurrentEventHost(&host);
        host->AddSource(source, m_oListener);
        m_sources.push_back(source);
        std::lock_guard<std::mutex> lock(m_lock);
        m_labels[device] = label;
    }

    void OnEvent(YOSEvent* event) override
    {
        const YOS_EVENT_RECORD* header = event->GetData();
        if (YOSEventTypeNumber(header->id) != g_nYCSDeviceEventType || ((header->id >> 8) & 0xFF) != 2)
            return;
        const uint32_t code = header->id & 0xFF;
        char line[128];
        if (code == 3)
        {
            std::snprintf(line, sizeof(line), "button %u\n",
                          reinterpret_cast<const YCS_DEVICE_BUTTON_RECORD*>(header)->value);
        }
        else
        {
            const auto* point = reinterpret_cast<const YCS_DEVICE_DATA_RECORD*>(header);
            static const char* const kVerbs[] = {"down", "up", "move"};
            std::snprintf(line, sizeof(line), "%s %g %g\n", kVerbs[code], point->x, point->y);
        }
        std::lock_guard<std::mutex> lock(m_lock);
        auto label = m_labels.find(YOSEventData(header));
        m_text[label != m_labels.end() ? label->second : "?"] += line;
        ++m_nCount;
    }
    // The lines that the device of the label delivered, about itself.
    std::string Text(const std::string& label)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_text[label];
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_nCount;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_text.clear();
        m_nCount = 0;
    }

private:
    YDKPtr<YOSEventListener> m_oListener;
    std::vector<YDKPtr<YOSEventSource>> m_sources;
    std::mutex m_lock;
    std::map<const void*, std::string> m_labels;
    std::map<std::string, std::string> m_text;
    size_t m_nCount = 0;
};

// An owner process with the device packages installed.
class DeviceTest : public CaptureTest
{
protected:
    void SetUp() override
    {
        const std::string devices = m_installation.Dir() + "/devices";
        ::mkdir(devices.c_str(), 0755);
        ASSERT_TRUE(WriteDevicePackages(devices));
        CaptureTest::SetUp();
    }
    YDKPtr<YCSDevice> Make(uint32_t productId, uint32_t deviceId, uint32_t netId = 0)
    {
        YDKPtr<YCSDevice> device;
        EXPECT_TRUE(m_oDeviceFactory->CreateDevice(productId, deviceId, netId, &device));
        return device;
    }
};
} // namespace capturetest
