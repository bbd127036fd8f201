// The camera manager: one device per connected document camera, found at
// start and followed as cameras come and go on its thread "UVC Manager";
// listeners hear of each camera added (group 0, code 0) and removed (code
// 1, after the device was closed).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "YDCDocumentCamera.h"
#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YOSEvents.h"
#include "YOSThread.h"

class YDCDocumentCameraDeviceImpl;
class YDCNodeWatcher;
class YDCVideoNode;
class YHDDevice;

class YDCDocumentCameraManagerCommonImpl : public YDKCounted<YDCDocumentCameraManager>
{
public:
    // Devices call the node; those made in the bus host start streaming.
    YDCDocumentCameraManagerCommonImpl(YDCVideoNode& node, bool busHost);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL GetDevices(YOSList** out, uint32_t flags) override;
    YOSBOOL GetEventCaster(YOSEventSource** out) override;
    // The node the devices made from now on call.
    void SetVideoNode(YDCVideoNode& node);
    // Lets every device go (as the destruction does): before the node they
    // call goes.
    void DropDevices();

    // A camera of that path and USB product text ("%x") appeared.
    void AddDevice(const std::wstring& path, const std::string& product);
    // The camera of that path went; a path never added only logs.
    void RemoveDevice(const std::wstring& path);

protected:
    ~YDCDocumentCameraManagerCommonImpl() override;

private:
    void _Post(uint32_t code, YDCDocumentCameraDeviceImpl* device);
    // The hub model's registration id of a product (0 for unknown ones).
    static uint32_t _HubProductId(uint32_t product);

    YDCVideoNode* m_pNode;
    const bool m_bBusHost;
    uint32_t m_nEventType = 0;
    YDKPtr<YOSEventSource> m_events;
    std::recursive_mutex m_lock;
    std::map<std::wstring, YDKPtr<YDCDocumentCameraDeviceImpl>> m_devices;
    std::vector<YDKPtr<YHDDevice>> m_hubDevices;
};

class YDCDocumentCameraManagerImpl final : public YDCDocumentCameraManagerCommonImpl, public YOSThreadCallback
{
public:
    // The watcher's factory is asked on the thread (null: "Can't create udev").
    typedef std::unique_ptr<YDCNodeWatcher> (*WatcherFactory)(void* context);
    YDCDocumentCameraManagerImpl(YDCVideoNode& node, bool busHost, WatcherFactory watchers, void* context);

    YOSBOOL Start() override;
    YOSBOOL Stop() override;
    void Run() override;

private:
    ~YDCDocumentCameraManagerImpl() override;

    WatcherFactory m_watchers;
    void* m_pContext;
    int m_wake[2] = {-1, -1};
    YDKPtr<YOSThread> m_thread;
};
