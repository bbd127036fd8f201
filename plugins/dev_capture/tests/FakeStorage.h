// A capture device's ink memory with a scripted download, for the tests and
// their peer programs.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "YCSStorageProxy.h"

namespace capturetest
{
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
    YOSBOOL Download(YOSInterface*) override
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
} // namespace capturetest
