// Capture devices driven as the byte-stream device source drives them: made
// with CreateDevice, attached to a connection, and fed the point and button
// records of a stroke text on a worker thread, as a protocol thread does.
// A listener writes what each device delivers as text lines.
//
// Stroke text, one record a line ('#' starts a comment):
//   down X Y [PEN]   move X Y [PEN]   up X Y [PEN]   button VALUE
// PEN is the index of the pen among the device class's pens (0 by default).
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CaptureTestSupport.h"
#include "PackageFixtures.h"
#include "YCSStorageProxy.h"

namespace capturetest
{
struct ReplayRecord
{
    uint32_t code; // 0 down, 1 up, 2 move, 3 button
    float x;
    float y;
    uint32_t value; // pen index, or the button value
};

inline std::vector<ReplayRecord> ParseStrokes(const std::string& text)
{
    std::vector<ReplayRecord> records;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string verb;
        if (!(words >> verb))
            continue;
        ReplayRecord record = {0, 0, 0, 0};
        if (verb == "button")
        {
            record.code = 3;
            words >> record.value;
        }
        else
        {
            record.code = verb == "down" ? 0 : verb == "up" ? 1 : 2;
            words >> record.x >> record.y;
            words >> record.value;
        }
        records.push_back(record);
    }
    return records;
}

// The class pens of a device, in package order.
inline std::vector<YDKPtr<YCSPen>> PensOf(YCSDevice* device)
{
    std::vector<YDKPtr<YCSPen>> pens;
    YDKPtr<YCSDeviceClass> deviceClass;
    YDKPtr<YOSArray> array;
    if (device == nullptr || !device->GetOwner(&deviceClass) || deviceClass.IsNull() ||
        !deviceClass->GetPens(&array) || array.IsNull())
        return pens;
    for (uint32_t i = 0; i < array->GetCount(); ++i)
    {
        YOSInterface* item = nullptr;
        YDKPtr<YCSPen> pen;
        if (array->GetAt(i, &item) && item != nullptr)
            item->QueryInterface(IID_YCSPen, pen.Receive());
        pens.push_back(pen);
    }
    return pens;
}

// Posts one record on the device's source as the device source's thread
// does; answers the post.
inline YOSBOOL PostReplayRecord(YCSDevice* device, const ReplayRecord& record, YCSPen* pen)
{
    YDKPtr<YOSEventSource> source;
    device->GetEventSource(&source);
    if (record.code == 3)
    {
        YCS_DEVICE_BUTTON_RECORD button = {};
        button.header.size = sizeof(button);
        button.header.id = YCSMakeEventId(g_nYCSDeviceEventType, YCS_DEVICE_DATA_BUTTON);
        button.header.sender = source.Get();
        button.header.senderAccessor = YOSEventValueAccessor;
        button.header.data = device;
        button.header.dataAccessor = YOSEventValueAccessor;
        button.value = record.value;
        return YCSPostRecord(source, &button.header);
    }
    YCS_DEVICE_DATA_RECORD point = {};
    point.header.size = sizeof(point);
    point.header.id = YCSMakeEventId(g_nYCSDeviceEventType, YCS_DEVICE_DATA_DOWN + record.code);
    point.header.sender = source.Get();
    point.header.senderAccessor = YOSEventValueAccessor;
    point.header.data = device;
    point.header.dataAccessor = YOSEventValueAccessor;
    point.pen = pen;
    point.penAccessor = YOSEventValueAccessor;
    point.x = record.x;
    point.y = record.y;
    return YCSPostRecord(source, &point.header);
}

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

// A device's ink memory as the capture-bar protocol gives it, with a
// scripted download: the records given to Script are posted on its source
// while Download runs, and Download waits while the gate is closed. Attach
// it with Connect: it answers YCSLocalStorage itself.
class FakeStorage final : public YCSCounted<YCSLocalStorage>
{
public:
    FakeStorage(uint32_t capacity, uint32_t used) : m_nCapacity(capacity), m_nUsed(used)
    {
        g_oEventFactory->CreateEventSource(static_cast<YCSLocalStorage*>(this), nullptr, &m_oSource);
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        if (out == nullptr)
            return 0;
        *out = nullptr;
        if (!YOSIsEqualId(id, IID_YOSInterface) && !YOSIsEqualId(id, IID_YCSLocalStorage))
            return 0;
        Retain();
        *out = static_cast<YCSLocalStorage*>(this);
        return 1;
    }
    uint32_t GetCapacity() override { return m_nCapacity; }
    uint32_t GetUsedSize() override { return m_nUsed; }
    YOSBOOL StartDownload() override { return 0; }
    YOSBOOL CancelDownload() override { return 0; }
    YOSBOOL Download(uint32_t) override
    {
        std::unique_lock<std::mutex> lock(m_lock);
        ++m_nDownloads;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_bOpen; });
        for (std::vector<uint64_t>& record : m_script)
            YCSPostRecord(m_oSource, reinterpret_cast<YOS_EVENT_RECORD*>(record.data()));
        ++m_nEnded;
        m_changed.notify_all();
        return 1;
    }
    uint32_t GetDownloadedSize() override { return 0; }
    uint32_t GetDownloadRate() override { return 1; }
    YOSBOOL Erase() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_nUsed = 0;
        ++m_nErases;
        m_changed.notify_all();
        return 1;
    }
    YOSBOOL GetEventSource(YOSEventSource** out) override { return YCSHandOut(m_oSource.Get(), out); }

    // Group 1 code 0 with the value, group 1 code 1 with the pen and items,
    // group 3 with the code.
    void ScriptValue(uint32_t value)
    {
        YCS_STORAGE_VALUE_RECORD record = {};
        record.size = sizeof(record);
        record.id = YCSMakeEventId(g_nYCSStorageEventType, 0x100);
        record.value = value;
        Add(&record, sizeof(record));
    }
    void ScriptStroke(YCSPen* pen, const std::vector<uint8_t>& items)
    {
        std::vector<uint8_t> bytes(YCS_STORAGE_ITEMS_OFFSET + std::max<size_t>(items.size(), 8), 0);
        auto* record = reinterpret_cast<YCS_STORAGE_STROKE_RECORD*>(bytes.data());
        record->header.size = static_cast<uint32_t>(bytes.size());
        record->header.id = YCSMakeEventId(g_nYCSStorageEventType, 0x101);
        record->header.data = pen;
        record->header.dataAccessor = YOSEventValueAccessor;
        record->count = static_cast<uint32_t>(items.size() / 8);
        std::memcpy(bytes.data() + YCS_STORAGE_ITEMS_OFFSET, items.data(), items.size());
        Add(bytes.data(), bytes.size());
    }
    void ScriptEnd(uint32_t code)
    {
        YOS_EVENT_RECORD record = {};
        record.size = YOS_EVENT_RECORD_SHORT_SIZE;
        record.id = YCSMakeEventId(g_nYCSStorageEventType, 0x300 | code);
        Add(&record, record.size);
    }
    void SetOpen(bool open)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bOpen = open;
        m_changed.notify_all();
    }
    // Waits up to the deadline until the count reaches `count`.
    bool WaitFor(const int& counter, int count)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return counter >= count; });
    }
    int Counted(const int& counter)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return counter;
    }

    int m_nDownloads = 0; // started
    int m_nEnded = 0;
    int m_nErases = 0;

private:
    ~FakeStorage() override = default;
    void Add(const void* record, size_t size)
    {
        std::vector<uint64_t> copy((size + 7) / 8, 0);
        std::memcpy(copy.data(), record, size);
        auto* header = reinterpret_cast<YOS_EVENT_RECORD*>(copy.data());
        header->sender = m_oSource.Get();
        header->senderAccessor = YOSEventValueAccessor;
        m_script.push_back(std::move(copy));
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_bOpen = true;
    uint32_t m_nCapacity;
    uint32_t m_nUsed;
    YDKPtr<YOSEventSource> m_oSource;
    std::vector<std::vector<uint64_t>> m_script;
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
