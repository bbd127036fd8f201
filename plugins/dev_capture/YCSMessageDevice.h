// The capture devices of the owner process, shared with every other program
// over the bus object "YCSMessageDevice". The owner side publishes the table
// of its devices (data id 0) and sends every device and pen event; a client
// side rebuilds each device of the table as a proxy made from its own
// packages, applies the owner's events to the proxies and sends back only
// shape changes and storage requests. The owner runs a client's download
// and erase on a worker thread of its own and relays the storage's events to
// the clients afterwards, in order; a client posts them again on the device's
// storage proxy.
//
// Threads: the bus object's callbacks run on its event-host thread;
// AddDevice and RemoveDevice on the thread that registers a device; the
// forwards on the managers' listener threads. The table is guarded by the
// bus object, a recursive lock that is always taken after the device lock.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "YCSCaptureGlobals.h"
#include "YCSDeviceMessages.h"
#include "YCSStorageProxy.h"
#include "YOSMessage.h"

class YCSMessageDevice final : public YOSMessageObjectCallback
{
public:
    // The side of this process, or null when the bus object cannot be made.
    // A client waits for the owner's table at most the bus object's connect
    // limit.
    static YCSMessageDevice* Create(bool owner);
    // A side without bus object, that only acts on the bytes it is handed
    // (checks of what other processes may send). What it would send goes to
    // `outgoing` when given.
    static YCSMessageDevice* CreateUnshared(bool owner, YOSEventSource* outgoing = nullptr);
    ~YCSMessageDevice() override;
    YCSMessageDevice(const YCSMessageDevice&) = delete;
    YCSMessageDevice& operator=(const YCSMessageDevice&) = delete;

    bool IsOwner() const { return m_bOwner; }

    // Owner: the device joins or leaves the published table.
    void AddDevice(YCSDevice* device);
    void RemoveDevice(YCSDevice* device);
    // Sends the event to the other side when it is one that side takes.
    bool ForwardDeviceEvent(YOSEvent* event);
    bool ForwardPenEvent(YOSEvent* event);
    // Client: asks the owner to download or erase the device's stored ink.
    bool RequestDownload(YCSDevice* device);
    bool RequestErase(YCSDevice* device);
    // Present 1 with the values of the device's storage, or all 0.
    static YCS_STORAGE_INFO StorageInfoOf(YCSDevice* device);

    // YOSMessageObjectCallback.
    void ApplyData(int32_t kind, const uint8_t* bytes, uint32_t length) override;
    YOSBOOL GetData(int32_t kind, YOSData** out) override;
    void OnDisconnected() override;
    void OnResynced() override {}
    YOSBOOL SerializeEvent(YOSEvent* event, YOSData** out) override;
    YOSBOOL DeserializeEvent(const uint8_t* bytes, uint32_t length, YOSEvent** out) override;

    static YCS_DEVICE KeyOf(YCSDevice* device);
    static YCS_PEN_KEY PenKeyOf(YCSPen* pen);

private:
    explicit YCSMessageDevice(bool owner) : m_bOwner(owner) {}

    struct Entry
    {
        YCS_DEVICE key;
        // Owner: no reference. Client: the proxy, one reference, or null.
        YCSDevice* device;
        // Client: the shape bounds the owner last sent for the device.
        bool hasShape;
        YOSRECT shape;
        // Client: the device's storage proxy, when the owner's has storage.
        YDKPtr<YCSStorageProxy> storage;
        // Owner: the device's storage as of its registration or its last
        // connection change; asking the device here would take the device
        // lock after the bus object's.
        YCS_STORAGE_INFO storageInfo;
    };
    // A client's storage request, run by the owner's worker.
    struct StorageJob
    {
        YDKPtr<YCSLocalStorage> storage;
        YCS_DEVICE key;
        uint32_t code;
    };
    Entry* _Find(const YCS_DEVICE& key);
    void _Publish();
    void _RemoveEntry(size_t index);
    void _RemoveAll();
    void _RefreshParents();
    bool _Forward(YOSEvent* event);
    void _ApplyDeviceMessage(const YCSDeviceMessage& message);
    void _ApplyPenMessage(const YCSDeviceMessage& message);
    void _AttachStorage(Entry& entry, const YCS_STORAGE_INFO& info);
    bool _PostStorageRequest(YCSDevice* device, uint32_t code);
    void _ApplyStorageMessage(const YCSDeviceMessage& message);
    void _QueueStorageJob(StorageJob job);
    void _RunStorageJobs();
    void _RunDownload(const StorageJob& job);
    void _StopWorker();
    static YDKPtr<YCSDevice> _FindDevice(const YCS_DEVICE& key);
    static YDKPtr<YCSPen> _FindPen(const YCS_PEN_KEY& key);

    const bool m_bOwner;
    YDKPtr<YOSMessageObject> m_oBus;
    YDKPtr<YOSEventSource> m_oBusSource;
    std::vector<Entry> m_table;
    // Owner: the worker that runs the clients' storage requests in order.
    std::mutex m_jobsLock;
    std::condition_variable m_jobsReady;
    std::deque<StorageJob> m_jobs;
    bool m_bStopping = false;
    std::thread m_worker;
};

// The message device of the process while the module's services run, held
// by each caller while it uses it: devices, pens and event hosts call it from
// their own threads while the module's stop may let go of it.
std::shared_ptr<YCSMessageDevice> YCSMessageDeviceInUse();
void YCSSetMessageDevice(YCSMessageDevice* device);
// Lets go of the device once the calls still inside it have returned (at
// most a few seconds), so that it ends on the stopping thread.
void YCSDropMessageDevice();
