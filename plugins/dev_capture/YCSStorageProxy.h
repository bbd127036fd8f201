// The ink memory of a device driven in the owner process, as a client sees
// it: the values the owner reported, and download and erase requests that
// the message device carries to the owner. The stored ink arrives on the
// proxy's event source once the owner's download has ended.
#pragma once

#include <atomic>
#include <mutex>

#include "YCSCaptureGlobals.h"

class YCSMessageDevice;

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
    YOSBOOL Download(YOSInterface* parent) override;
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
