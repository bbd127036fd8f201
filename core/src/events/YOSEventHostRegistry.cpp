#include "YOSEventHostRegistry.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "YOSEventHostImpl.h"
#include "YOSServiceManagerImpl.h"

namespace yoseventhostregistry
{
// Runs the hosts' threads while the core's services run.
class EventHostService final : public YOSServiceCallback
{
public:
    ~EventHostService() override { YOSRemoveServiceCallback(this); }
    YOSBOOL OnServiceStart() override;
    YOSBOOL OnServiceStop() override;
};

std::recursive_mutex s_lock;
bool s_bPresent = false;
bool s_bStarted = false;
std::vector<YOSEventHostImpl*> s_hosts; // one reference each
YOSEventHostImpl* s_pDefault = nullptr;
EventHostService* s_pService = nullptr;

// The hosts, retained, after setting the started flag; their threads are
// started or stopped outside the lock, so that a listener the stop waits for
// may still create or release hosts.
std::vector<YOSEventHostImpl*> SnapshotSetting(bool started)
{
    std::lock_guard<std::recursive_mutex> guard(s_lock);
    s_bStarted = started;
    for (YOSEventHostImpl* host : s_hosts)
        host->Retain();
    return s_hosts;
}

YOSBOOL EventHostService::OnServiceStart()
{
    for (YOSEventHostImpl* host : SnapshotSetting(true))
    {
        host->StartThread();
        host->Release();
    }
    return 1;
}

YOSBOOL EventHostService::OnServiceStop()
{
    for (YOSEventHostImpl* host : SnapshotSetting(false))
    {
        host->StopThread();
        host->Release();
    }
    return 1;
}
} // namespace yoseventhostregistry

void YOSEventHostRegistryInitialize()
{
    namespace r = yoseventhostregistry;
    {
        std::lock_guard<std::recursive_mutex> guard(r::s_lock);
        if (r::s_bPresent)
            return;
        r::s_bPresent = true;
        r::s_pDefault = new YOSEventHostImpl();
        r::s_pService = new r::EventHostService();
    }
    // The service manager calls back into the registry under its callback
    // lock: never take the two the other way round.
    YOSAddServiceCallback(r::s_pService);
}

void YOSEventHostRegistryShutdown()
{
    namespace r = yoseventhostregistry;
    r::EventHostService* service = nullptr;
    YOSEventHostImpl* defaultHost = nullptr;
    std::vector<YOSEventHostImpl*> hosts;
    {
        std::lock_guard<std::recursive_mutex> guard(r::s_lock);
        std::swap(service, r::s_pService);
        std::swap(defaultHost, r::s_pDefault);
    }
    // Stops the threads when the services still run.
    delete service;
    {
        std::lock_guard<std::recursive_mutex> guard(r::s_lock);
        hosts.swap(r::s_hosts);
        r::s_bPresent = false;
        r::s_bStarted = false;
    }
    if (defaultHost != nullptr)
        defaultHost->Release();
    for (YOSEventHostImpl* host : hosts)
        host->Release();
}

YOSEventHost* YOSGetDefaultEventHost()
{
    namespace r = yoseventhostregistry;
    std::lock_guard<std::recursive_mutex> guard(r::s_lock);
    if (r::s_pDefault == nullptr)
        return nullptr;
    r::s_pDefault->Retain();
    return r::s_pDefault;
}

void YOSEventHostRegistryAdd(YOSEventHostImpl* host)
{
    namespace r = yoseventhostregistry;
    std::lock_guard<std::recursive_mutex> guard(r::s_lock);
    if (!r::s_bPresent)
        return;
    host->Retain();
    r::s_hosts.push_back(host);
    if (r::s_bStarted)
        host->StartThread();
}

int32_t YOSEventHostRegistryRelease(YOSEventHostImpl* host, int32_t* refCount)
{
    namespace r = yoseventhostregistry;
    bool left = false;
    int32_t count = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(r::s_lock);
        count = YOSAtomicDecrement(refCount);
        if (count == 1)
        {
            auto it = std::find(r::s_hosts.begin(), r::s_hosts.end(), host);
            if (it != r::s_hosts.end())
            {
                r::s_hosts.erase(it);
                left = true;
            }
        }
    }
    if (left)
        count = YOSAtomicDecrement(refCount);
    return count;
}
