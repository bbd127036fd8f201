#include "YOSEventHostImpl.h"

#include "YOSCoreFunctions.h"
#include "YOSEventHostRegistry.h"
#include "YOSEventSourceImpl.h"

YOSEventHostImpl::YOSEventHostImpl() : m_pQueue(new YOSEventQueueImpl())
{
    YOSEventHostRegistryAdd(this);
}

YOSEventHostImpl::~YOSEventHostImpl()
{
    StopThread();
    // Sources the host still listens to would otherwise keep feeding a
    // queue nobody reads, and keep their owners alive.
    for (auto& entry : m_sources)
    {
        entry.second.source->RemoveListener(m_pQueue);
        entry.second.source->Release();
        for (YOSEventListener* listener : entry.second.listeners)
            listener->Release();
    }
    m_pQueue->Release();
}

int32_t YOSEventHostImpl::Release()
{
    const int32_t count = YOSEventHostRegistryRelease(this, &m_nRefCount);
    if (count == 0)
    {
        if (_OnDispatchThread())
            __atomic_store_n(&m_bDeleteOnExit, true, __ATOMIC_RELEASE);
        else
            delete this;
    }
    return count;
}

YOSBOOL YOSEventHostImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSEventHost>(this, id, out);
}

YOSBOOL YOSEventHostImpl::AddSource(YOSEventSource* source, YOSEventListener* listener)
{
    return AddFilteredSource(source, listener, nullptr);
}

YOSBOOL YOSEventHostImpl::AddFilteredSource(YOSEventSource* source, YOSEventListener* listener,
                                            YOSEventQueueFilter* filter)
{
    if (source == nullptr || listener == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> subscribing(m_subscribeLock);
    bool subscribe = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        Subscription& subscription = m_sources[static_cast<void*>(source)];
        if (subscription.source == nullptr)
        {
            source->Retain();
            subscription.source = source;
            subscribe = true;
        }
        YOSAddRetained(subscription.listeners, listener);
    }
    if (subscribe)
    {
        YOSEventSourceCoreImpl* filtering = filter != nullptr ? dynamic_cast<YOSEventSourceCoreImpl*>(source) : nullptr;
        if (filtering != nullptr)
            filtering->AddFilteredListener(m_pQueue, filter);
        else
            source->AddListener(m_pQueue);
    }
    return 1;
}

YOSBOOL YOSEventHostImpl::RemoveSource(YOSEventSource* source, YOSEventListener* listener)
{
    if (source == nullptr || listener == nullptr)
        return 0;
    bool removed = false;
    bool unsubscribe = false;
    std::vector<YOSEvent*> dropped;
    YOSInterface* owner = nullptr;
    {
        std::lock_guard<std::recursive_mutex> subscribing(m_subscribeLock);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            auto it = m_sources.find(static_cast<void*>(source));
            if (it != m_sources.end())
            {
                removed = YOSTakeFirst(it->second.listeners, listener);
                if (removed && it->second.listeners.empty())
                {
                    m_sources.erase(it);
                    unsubscribe = true;
                }
            }
        }
        if (unsubscribe)
        {
            // The queue's hold on the source's owner may be the owner's last:
            // it goes after the locks, since an owner's end may take locks
            // under which others subscribe here.
            YOSEventSourceCoreImpl* core = dynamic_cast<YOSEventSourceCoreImpl*>(source);
            owner = core != nullptr ? core->GetOwner() : nullptr;
            if (owner != nullptr)
                owner->Retain();
            // No post of the source reaches the queue after this. What it
            // posted before waits here with nobody to take it, and would go
            // to whatever source next takes its address.
            source->RemoveListener(m_pQueue);
            std::lock_guard<std::mutex> guard(m_lock);
            YOSTakeEventsOf(m_batch, source, &dropped);
            m_pQueue->TakeFrom(source, &dropped);
        }
    }
    for (YOSEvent* event : dropped)
        event->Release();
    // A call of this listener in progress on the host's thread finishes
    // before the caller may free what the listener uses. On the host's own
    // thread the call in progress is the caller's own stack.
    if (removed && !_OnDispatchThread())
    {
        std::unique_lock<std::mutex> guard(m_lock);
        m_callEnded.wait(guard, [&] { return m_pCallSource != source || m_pCallListener != listener; });
    }
    if (unsubscribe)
        source->Release();
    if (removed)
        listener->Release();
    if (owner != nullptr)
        owner->Release();
    return 1;
}

YOSBOOL YOSEventHostImpl::HasSource(YOSEventSource* source, YOSEventListener* listener)
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_sources.find(static_cast<void*>(source));
    return it != m_sources.end() && YOSContains(it->second.listeners, listener) ? 1 : 0;
}

bool YOSEventHostImpl::_OnDispatchThread() const
{
    return __atomic_load_n(&m_nDispatchThread, __ATOMIC_ACQUIRE) == YOSGetThreadId();
}

void YOSEventHostImpl::_Dispatch(YOSEvent* event, std::unique_lock<std::mutex>& guard)
{
    void* sender = YOSEventSender(event->GetData());
    {
        auto it = m_sources.find(sender);
        if (it == m_sources.end())
            return;
        m_snapshot = it->second.listeners;
        for (YOSEventListener* listener : m_snapshot)
        {
            if (__atomic_load_n(&m_bDeleteOnExit, __ATOMIC_ACQUIRE))
                break;
            // Removed meanwhile: its owner may already have freed its callback.
            it = m_sources.find(sender);
            if (it == m_sources.end() || !YOSContains(it->second.listeners, listener))
                continue;
            m_pCallSource = sender;
            m_pCallListener = listener;
            // It may remove itself, and its owner let go of it, while it runs.
            listener->Retain();
            m_called.push_back(listener);
            guard.unlock();
            listener->OnEvent(event);
            guard.lock();
            m_pCallSource = nullptr;
            m_pCallListener = nullptr;
            m_callEnded.notify_all();
        }
    }
    guard.unlock();
    for (YOSEventListener* listener : m_called)
        listener->Release();
    m_called.clear();
    m_snapshot.clear();
}

bool YOSEventHostImpl::_LoopEnds(bool poppedNull)
{
    const bool deleting = __atomic_load_n(&m_bDeleteOnExit, __ATOMIC_ACQUIRE);
    if (!deleting && !poppedNull)
        return false;
    std::lock_guard<std::mutex> guard(m_threadLock);
    if (!deleting && m_bWanted)
        return false;
    m_bLoopActive = false;
    m_loopChanged.notify_all();
    return true;
}

void YOSEventHostImpl::_PrefetchAhead()
{
    // The events were made on the posting threads' cores: fetched while the
    // one before is dispatched, they arrive without a stall each. The one
    // after next gets its object fetched; the next, whose object was fetched
    // the round before, its record.
    if (m_batch.empty())
        return;
    if (m_batch.size() > 1 && m_batch[1] != nullptr)
        __builtin_prefetch(m_batch[1]);
    if (YOSEvent* next = m_batch.front())
    {
        const YOS_EVENT_RECORD* record = next->GetData();
        __builtin_prefetch(record);
        __builtin_prefetch(reinterpret_cast<const char*>(record) + 64);
    }
}

void YOSEventHostImpl::Run()
{
    __atomic_store_n(&m_nDispatchThread, YOSGetThreadId(), __ATOMIC_RELEASE);
    for (;;)
    {
        // In batches: one queue lock per burst leaves the lock to the posters.
        // The batch is taken, and an event from it matched to its listeners,
        // under the host's lock, so that a removal of its source in between
        // drops it rather than leave it to the source's successor.
        std::unique_lock<std::mutex> guard(m_lock);
        while (m_batch.empty())
        {
            guard.unlock();
            m_pQueue->WaitForEntries();
            guard.lock();
            m_pQueue->TakeAll(m_batch);
        }
        YOSEvent* event = m_batch.front();
        m_batch.pop_front();
        _PrefetchAhead();
        if (event != nullptr)
            _Dispatch(event, guard);
        if (guard.owns_lock())
            guard.unlock();
        if (event != nullptr)
            event->Release();
        if (_LoopEnds(event == nullptr))
        {
            // What this run did not reach waits for the next one.
            guard.lock();
            m_pQueue->PushFront(m_batch);
            break;
        }
    }
    __atomic_store_n(&m_nDispatchThread, 0, __ATOMIC_RELEASE);
    if (__atomic_load_n(&m_bDeleteOnExit, __ATOMIC_ACQUIRE))
        delete this;
}

void YOSEventHostImpl::StartThread()
{
    std::lock_guard<std::mutex> guard(m_threadLock);
    m_bWanted = true;
    if (m_bLoopActive)
        return;
    if (m_pThread != nullptr)
    {
        // The previous loop has ended; let its procedure finish first.
        m_pThread->Stop();
    }
    else
    {
        YOSThreadFactory* factory = g_pYOSThreadFactory.Get();
        if (factory == nullptr || !factory->CreateThread(this, L"Event Host", 3, 0, &m_pThread))
        {
            m_pThread = nullptr;
            return;
        }
    }
    m_bLoopActive = true;
    m_pThread->Start();
    if (!m_pThread->IsRunning())
        m_bLoopActive = false;
}

bool YOSEventHostImpl::IsDispatching()
{
    std::lock_guard<std::mutex> guard(m_threadLock);
    return m_bWanted && m_bLoopActive;
}

void YOSEventHostImpl::StopThread()
{
    std::unique_lock<std::mutex> guard(m_threadLock);
    m_bWanted = false;
    if (m_pThread == nullptr)
        return;
    if (m_bLoopActive)
    {
        m_pQueue->Push(nullptr);
        // On the host's own thread the loop ends after the call in progress.
        if (_OnDispatchThread())
            return;
        m_loopChanged.wait(guard, [this] { return !m_bLoopActive || m_bWanted; });
        if (m_bLoopActive)
            return; // started again meanwhile
    }
    m_pThread->Stop();
    m_pThread->Release();
    m_pThread = nullptr;
}
