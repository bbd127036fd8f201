// What the vote device tests and their peer program share: the manager's
// device list as held pointers, a device's event source, and a listener on
// an event host of its own for the sources it is given.
#pragma once

#include <vector>

#include "YDKGlobals.h"
#include "YDKPtr.h"
#include "YVDDevices.h"

namespace votetest
{
inline std::vector<YDKPtr<YVDDevice>> DevicesOf(YVDDeviceManager* manager)
{
    std::vector<YDKPtr<YVDDevice>> devices;
    YDKPtr<YOSList> list;
    if (manager == nullptr || !manager->GetDevices(&list) || list.IsNull())
        return devices;
    YDKPtr<YOSEnumeration> walk;
    list->CreateEnumeration(&walk);
    while (walk->HasMore())
    {
        YOSInterface* item = nullptr;
        walk->GetNext(&item);
        devices.emplace_back(static_cast<YVDDevice*>(item));
    }
    return devices;
}

inline YDKPtr<YOSEventSource> SourceOf(YVDDevice* device)
{
    YDKPtr<YOSEventSource> source;
    device->GetEventSource(&source);
    return source;
}

class HostedListener : public YOSEventListenerCallback
{
public:
    HostedListener()
    {
        g_oEventFactory->CreateEventListener(this, 0, &m_listener);
        g_oEventFactory->CreateEventHost(&m_host);
    }
    ~HostedListener() override { StopAll(); }
    HostedListener(const HostedListener&) = delete;
    HostedListener& operator=(const HostedListener&) = delete;

    void Listen(YOSEventSource* source)
    {
        m_host->AddSource(source, m_listener);
        m_sources.emplace_back(source);
    }
    // Call from the derived class's destructor: no event reaches it after.
    void StopAll()
    {
        for (YDKPtr<YOSEventSource>& source : m_sources)
            m_host->RemoveSource(source, m_listener);
        m_sources.clear();
    }

private:
    YDKPtr<YOSEventListener> m_listener;
    YDKPtr<YOSEventHost> m_host;
    std::vector<YDKPtr<YOSEventSource>> m_sources;
};
} // namespace votetest
