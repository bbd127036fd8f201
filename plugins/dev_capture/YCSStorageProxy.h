// The ink memory of a device driven in the owner process, as a client sees
// it: the values the owner reported, and download and erase requests that
// the message device carries to the owner. The stored ink arrives on the
// proxy's event source once the owner's download has ended.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>

#include "YCSCaptureGlobals.h"

class YCSMessageDevice;

// Storage events as a storage posts them (type YCS_EVENT_TYPE_STORAGE):
// group 3 carries the short header only; group 1 code 0 a value; group 1
// code 1 a stroke of the pen in `data`, with `count` items of 8 bytes.
struct YCS_STORAGE_VALUE_RECORD
{
    uint32_t size;
    YOS_EVENT_ID id;
    void* sender;
    YOSEventAccessor senderAccessor;
    uint32_t value;
};
struct YCS_STORAGE_STROKE_RECORD
{
    YOS_EVENT_RECORD header;
    uint32_t count;
    uint8_t items[8]; // `count` items, at least room for one
};
constexpr uint32_t YCS_STORAGE_ITEM_SIZE = 8;
constexpr size_t YCS_STORAGE_ITEMS_OFFSET = offsetof(YCS_STORAGE_STROKE_RECORD, items);

class YCSStorageProxy final : public YCSCounted<YCSLocalStorage>
{
public:
    // `owner` carries the requests until Detach; `device` is not retained.
    YCSStorageProxy(YCSMessageDevice* owner, YCSDevice* device, uint32_t present, uint32_t capacity, uint32_t used);
    YCSStorageProxy(const YCSStorageProxy&) = delete;
    YCSStorageProxy& operator=(const YCSStorageProxy&) = delete;

    // The message device is going: later requests do nothing.
    void Detach();

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    uint32_t GetCapacity() override { return m_nCapacity.load(); }
    uint32_t GetUsedSize() override { return m_nUsed.load(); }
    YOSBOOL StartDownload() override { return 0; }
    YOSBOOL CancelDownload() override { return 0; }
    // Returns at once; the owner runs the download.
    YOSBOOL Download(uint32_t value) override;
    uint32_t GetDownloadedSize() override { return 0; }
    uint32_t GetDownloadRate() override { return 0; }
    // Shows 0 used at once, before the owner has erased anything.
    YOSBOOL Erase() override;
    YOSBOOL GetEventSource(YOSEventSource** out) override { return YCSHandOut(m_oEventSource.Get(), out); }

private:
    ~YCSStorageProxy() override = default;

    std::mutex m_lock; // guards m_pOwner
    YCSMessageDevice* m_pOwner;
    YCSDevice* const m_pDevice;
    const uint32_t m_nPresent;
    std::atomic<uint32_t> m_nCapacity;
    std::atomic<uint32_t> m_nUsed;
    YDKPtr<YOSEventSource> m_oEventSource;
};
