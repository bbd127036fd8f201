#include "YCSStorageProxy.h"

#include "YCSMessageDevice.h"

YCSStorageProxy::YCSStorageProxy(YCSMessageDevice* owner, YCSDevice* device, uint32_t present, uint32_t capacity,
                                 uint32_t used)
    : m_pOwner(owner), m_pDevice(device), m_nPresent(present), m_nCapacity(capacity), m_nUsed(used)
{
    if (!g_oEventFactory.IsNull())
        g_oEventFactory->CreateEventSource(static_cast<YCSLocalStorage*>(this), nullptr, &m_oEventSource);
}

void YCSStorageProxy::Detach()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_pOwner = nullptr;
}

YOSBOOL YCSStorageProxy::QueryInterface(const YOSIID& id, void** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (YOSIsEqualId(id, IID_YOSInterface) || (YOSIsEqualId(id, IID_YCSLocalStorage) && (m_nPresent & 1) != 0))
    {
        Retain();
        *out = static_cast<YCSLocalStorage*>(this);
        return 1;
    }
    return 0;
}

YOSBOOL YCSStorageProxy::Download(YOSInterface*)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_pOwner != nullptr)
        m_pOwner->RequestDownload(m_pDevice);
    return 1;
}

YOSBOOL YCSStorageProxy::Erase()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_pOwner != nullptr)
            m_pOwner->RequestErase(m_pDevice);
    }
    m_nUsed.store(0);
    return 1;
}
