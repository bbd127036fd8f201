/*
 * Makes services, keeps them in the manager's list and turns their start and stop into posted
 * events. CreateService puts a service into the list through _Register, and from then on its
 * Release runs through the manager, which notices when it is to be unregistered. Start and Stop
 * ask the service's callback and, if it agrees, change the running bit and post the state events.
 * For the manager's own service that callback is the manager itself, which passes the call on to
 * the added callbacks.
 */
#include "YOSServiceManagerImpl.h"

#include <algorithm>

#include "YOSEventPosting.h"
#include "YOSEventSourceImpl.h"
#include "YOSValueObjects.h"

namespace yosservicemanagerimpl
{
// A null `text` stores null in `out` and answers 0.
YOSBOOL CloneString(YOSString* text, YOSString** out)
{
    if (out == nullptr)
        return 0;
    YOSObject* copy = nullptr;
    if (text != nullptr)
        text->Clone(&copy);
    *out = static_cast<YOSString*>(copy);
    return copy != nullptr ? 1 : 0;
}

YOSServiceManagerImpl* Manager()
{
    return static_cast<YOSServiceManagerImpl*>(g_pYOSServiceManager.Get());
}
} // namespace yosservicemanagerimpl

// ---- YOSServiceCoreImpl

YOSServiceCoreImpl::YOSServiceCoreImpl(const wchar_t* name, const wchar_t* description,
                                       YOSServiceCallback* callback, uint32_t flags)
    : m_pCallback(callback), m_pName(new YOSStringImpl(name != nullptr ? name : L"")),
      m_pDescription(new YOSStringImpl(description != nullptr ? description : L"")), m_nState(flags)
{
    // The service is the source's owner, so a listening queue keeps the service alive; without
    // listeners the source holds no reference back and the two form no cycle.
    m_pEventSource = new YOSEventSourceCoreImpl(static_cast<YOSService*>(this), nullptr);
}

YOSServiceCoreImpl::~YOSServiceCoreImpl()
{
    YOSSafeRelease(m_pEventSource);
    YOSSafeRelease(m_pName);
    YOSSafeRelease(m_pDescription);
    YOSSafeRelease(m_pManager);
}

// A registered service leaves the decrement to the manager, because the list's own references
// count too and the last outside release has to unregister it. The plain path serves a service
// made while there was no manager.
int32_t YOSServiceCoreImpl::Release()
{
    if (m_pManager != nullptr)
        return m_pManager->_ReleaseService(this);
    const int32_t count = YOSAtomicDecrement(&m_nRefCount);
    if (count == 0)
        delete this;
    return count;
}

YOSBOOL YOSServiceCoreImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSService>(this, id, out);
}

// A start posts CHANGED, RUNNING_CHANGED and STARTED in this order. Callers change m_nState first,
// so a listener that asks for the state finds the change already made.
void YOSServiceCoreImpl::_PostStateEvents(uint32_t code)
{
    for (uint32_t posted : {YOS_STATE_EVENT_CHANGED, YOS_STATE_EVENT_RUNNING_CHANGED, code})
        YOSPostServiceEvent(posted, m_pEventSource, static_cast<YOSService*>(this));
}

YOSBOOL YOSServiceCoreImpl::Start()
{
    std::lock_guard<std::recursive_mutex> guard(m_startStopLock);
    if (IsRunning() || m_pCallback == nullptr)
        return 1;
    // Only the low byte of the answer counts: 1 starts the service, 0x100 gives 0 and leaves it
    // stopped without events. Start answers 1 either way, so the outcome shows in IsRunning.
    if ((m_pCallback->OnServiceStart() & 0xFF) != 0)
    {
        __atomic_or_fetch(&m_nState, YOS_SERVICE_STATE_RUNNING, __ATOMIC_ACQ_REL);
        _PostStateEvents(YOS_SERVICE_EVENT_STARTED);
    }
    return 1;
}

YOSBOOL YOSServiceCoreImpl::Stop()
{
    std::lock_guard<std::recursive_mutex> guard(m_startStopLock);
    if (!IsRunning() || m_pCallback == nullptr)
        return 1;
    if ((m_pCallback->OnServiceStop() & 0xFF) != 0)
    {
        __atomic_and_fetch(&m_nState, ~YOS_SERVICE_STATE_RUNNING, __ATOMIC_ACQ_REL);
        _PostStateEvents(YOS_SERVICE_EVENT_STOPPED);
    }
    return 1;
}

// Acts on the running bit only; other bits in the masks change nothing. With that bit in both
// masks a stopped service is started and then stopped again, while a running one is just stopped.
YOSBOOL YOSServiceCoreImpl::SetState(uint32_t clearBits, uint32_t setBits)
{
    std::lock_guard<std::recursive_mutex> guard(m_startStopLock);
    if ((setBits & YOS_SERVICE_STATE_RUNNING) != 0 && !IsRunning())
        Start();
    if ((clearBits & YOS_SERVICE_STATE_RUNNING) != 0 && IsRunning())
        Stop();
    return 1;
}

YOSBOOL YOSServiceCoreImpl::GetName(YOSString** out)
{
    return yosservicemanagerimpl::CloneString(m_pName, out);
}

YOSBOOL YOSServiceCoreImpl::GetDescription(YOSString** out)
{
    return yosservicemanagerimpl::CloneString(m_pDescription, out);
}

YOSBOOL YOSServiceCoreImpl::GetEventSource(YOSEventSource** out)
{
    return YOSHandOutRetained(m_pEventSource, out);
}

// ---- YOSServiceFactoryImpl

YOSBOOL YOSServiceFactoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSServiceFactory>(this, id, out);
}

YOSBOOL YOSServiceFactoryImpl::CreateService(const wchar_t* name, const wchar_t* description,
                                             YOSServiceCallback* callback, uint32_t flags, YOSService** out)
{
    YOSServiceCoreImpl* service = new YOSServiceCoreImpl(name, description, callback, flags);
    // Registered before it is handed out, so the creator's releases already go through the
    // manager. Without a manager the service stays unlisted.
    if (YOSServiceManagerImpl* manager = yosservicemanagerimpl::Manager())
        manager->_Register(service);
    return YOSHandOut(static_cast<YOSService*>(service), out);
}

// ---- YOSServiceManagerImpl

YOSBOOL YOSServiceManagerImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSServiceManager>(this, id, out);
}

void YOSServiceManagerImpl::Initialize()
{
    if (m_services.IsOpen())
        return;
    m_services.Open(new YOSEventSourceCoreImpl(static_cast<YOSServiceManager*>(this), nullptr));
    YOSServiceFactory* factory = g_pYOSServiceFactory.Get();
    if (factory != nullptr)
        factory->CreateService(L"System Services", L"This service manages system and module services.",
                               static_cast<YOSServiceCallback*>(this), 2, &m_pOwnService);
}

void YOSServiceManagerImpl::Shutdown()
{
    if (!m_services.IsOpen())
        return;
    // Released while the list is still open, since this release runs through _ReleaseService and
    // that list.
    YOSSafeRelease(m_pOwnService);
    m_services.Close();
    {
        std::lock_guard<std::recursive_mutex> guard(m_callbackLock);
        m_callbacks.clear();
        m_bCallbacksStarted = false;
    }
}

void YOSServiceManagerImpl::_Register(YOSServiceCoreImpl* service)
{
    YOSEventSource* source = nullptr;
    // Event 0 is posted only for a service the list took. The false leaves the creator's reference
    // alone, unlike the true in _ReleaseService.
    if (m_services.Add(service, this, &source))
        YOSPostObjectEvent(0, source, static_cast<YOSService*>(service), false);
    YOSSafeRelease(source);
}

int32_t YOSServiceManagerImpl::_ReleaseService(YOSServiceCoreImpl* service)
{
    bool unregistered = false;
    YOSEventSource* source = nullptr;
    const int32_t count = m_services.Release(service, unregistered, &source);
    // The event holds the last reference until every listener is done with
    // it; the service's own reference to this manager keeps it alive until then.
    if (unregistered)
    {
        // When the event lets go of the service, that release comes back through this method:
        // `unregistered` is then false, the count reaches 0 and the service is deleted.
        YOSPostObjectEvent(1, source, static_cast<YOSService*>(service), true);
        YOSSafeRelease(source);
    }
    else if (count == 0)
        delete service; // may drop the last reference to this manager: nothing follows
    return count;
}

YOSBOOL YOSServiceManagerImpl::GetServices(uint32_t requiredBits, uint32_t excludedBits, YOSList** out)
{
    if (out == nullptr)
        return 0;
    YOSList* list = new YOSListImpl();
    m_services.Select(requiredBits, excludedBits, list);
    *out = list;
    return 1;
}

YOSBOOL YOSServiceManagerImpl::GetEventSource(YOSEventSource** out)
{
    if (out == nullptr)
        return 0;
    *out = m_services.RetainedSource();
    return *out != nullptr ? 1 : 0;
}

YOSBOOL YOSServiceManagerImpl::OnServiceStart()
{
    std::lock_guard<std::recursive_mutex> guard(m_callbackLock);
    if (m_bCallbacksStarted)
        return 1;
    // By index: a callback may add others, which then start in this pass.
    for (size_t i = 0; i < m_callbacks.size(); ++i)
        m_callbacks[i]->OnServiceStart();
    // Set only after the loop: with the flag set earlier, AddCallback would start a callback added
    // during the pass at once and the loop would start it again.
    m_bCallbacksStarted = true;
    return 1;
}

YOSBOOL YOSServiceManagerImpl::OnServiceStop()
{
    std::lock_guard<std::recursive_mutex> guard(m_callbackLock);
    if (!m_bCallbacksStarted)
        return 1;
    for (size_t i = m_callbacks.size(); i > 0; --i)
    {
        // The list can shrink during a call, so the index is checked first: if three entries drop
        // to one while i is 3, i = 2 is skipped and i = 1 reads entry 0.
        if (i <= m_callbacks.size())
            m_callbacks[i - 1]->OnServiceStop();
    }
    m_bCallbacksStarted = false;
    return 1;
}

// Keeps the plain pointer and takes no reference, so the callback has to exist until it is removed
// or Shutdown clears the list.
YOSBOOL YOSServiceManagerImpl::AddCallback(YOSServiceCallback* callback)
{
    if (callback == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(m_callbackLock);
    if (std::find(m_callbacks.begin(), m_callbacks.end(), callback) != m_callbacks.end())
        return 0;
    m_callbacks.push_back(callback);
    if (m_bCallbacksStarted)
        callback->OnServiceStart();
    return 1;
}

YOSBOOL YOSServiceManagerImpl::RemoveCallback(YOSServiceCallback* callback)
{
    if (callback == nullptr)
        return 1;
    std::lock_guard<std::recursive_mutex> guard(m_callbackLock);
    auto it = std::find(m_callbacks.begin(), m_callbacks.end(), callback);
    if (it != m_callbacks.end())
        m_callbacks.erase(it);
    if (m_bCallbacksStarted)
        callback->OnServiceStop();
    return 1;
}

// Answers 0 when the process has no manager; the removal below answers 1 even then.
YOSBOOL YOSAddServiceCallback(YOSServiceCallback* callback)
{
    YOSServiceManagerImpl* manager = yosservicemanagerimpl::Manager();
    return manager != nullptr ? manager->AddCallback(callback) : 0;
}

YOSBOOL YOSRemoveServiceCallback(YOSServiceCallback* callback)
{
    if (YOSServiceManagerImpl* manager = yosservicemanagerimpl::Manager())
        manager->RemoveCallback(callback);
    return 1;
}
