/*
 * Runs callbacks on detached pthreads and keeps their state, reference counts and events. The
 * factory makes a thread object and registers it with the manager unless it is a system thread;
 * Start then launches _Run, which calls the callback, announces the end and drops the reference
 * Start took for it. State changes and their events happen under the thread's own lock, which its
 * owner must be able to take again, since SetState calls Start while holding it. Once a thread is
 * registered, its releases go through the manager, which posts the removal event. A separate
 * process-wide count tracks procedures that have signalled their end but are still releasing.
 */
#include "YOSThreadImpl.h"

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "YOSEventPosting.h"
#include "YOSEventSourceImpl.h"
#include "YOSEvents.h"
#include "YOSThreadSyncImpl.h"
#include "YOSValueObjects.h"

namespace yosthreadimpl
{
constexpr const wchar_t* kSystemThreadName = L"System Thread";

// Procedures past their end event that still hold their own reference: its
// release reaches the core's services, which must outlive it.
// Never destroyed: a procedure may still be ending while the process runs
// its static destructors.
struct Ending
{
    std::mutex lock;
    std::condition_variable done;
    int count = 0;
};
Ending& TheEnding()
{
    static Ending* ending = new Ending;
    return *ending;
}
// True only on a thread that is inside the last steps of _Run, so that a wait made from there can
// leave out its own entry in the count.
thread_local bool t_bEnding = false;

void SleepMilliseconds(uint32_t milliseconds)
{
    // 2500 ms becomes 2 s and 500000000 ns; the split keeps the nanoseconds below one full second,
    // as nanosleep requires.
    timespec pause{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    // When a signal interrupts the sleep, nanosleep stores the time left in pause, so the next
    // round sleeps only the rest.
    while (::nanosleep(&pause, &pause) != 0)
    {
    }
}

// Only the low byte of the flag counts: 1 sleeps for a microsecond, any other value asks for a
// sleep of zero.
void YieldProcessor(uint32_t flag)
{
    ::usleep((flag & 0xFF) == 1 ? 1 : 0);
}
} // namespace yosthreadimpl

// ---- YOSThreadCoreImpl

YOSThreadCoreImpl::YOSThreadCoreImpl(YOSThreadCallback* callback, const wchar_t* name, int32_t priority,
                                     uint32_t flags)
    : m_pCallback(callback), m_nState(flags), m_nPriority(priority),
      m_bSystem((flags & YOS_THREAD_FLAG_SYSTEM) != 0)
{
    m_pEndEvent = new YOSThreadEventImpl(0, 0);
    m_pLock = new YOSThreadSyncImpl();
    // A system thread ignores the caller's name, and a null name becomes the empty text.
    m_pName = new YOSStringImpl(m_bSystem ? yosthreadimpl::kSystemThreadName : (name != nullptr ? name : L""));
    // System threads get no event source, which is what keeps _PostStateEvents silent for them.
    if (!m_bSystem)
        m_pEventSource = new YOSEventSourceCoreImpl(static_cast<YOSThread*>(this), nullptr);
}

YOSThreadCoreImpl::~YOSThreadCoreImpl()
{
    YOSSafeRelease(m_pEventSource);
    YOSSafeRelease(m_pName);
    YOSSafeRelease(m_pLock);
    YOSSafeRelease(m_pEndEvent);
    YOSSafeRelease(m_pManager);
}

int32_t YOSThreadCoreImpl::Retain()
{
    return YOSAtomicIncrement(&m_nRefCount);
}

int32_t YOSThreadCoreImpl::Release()
{
    // The manager's table drops the count and decides on unregistering in one place. The object
    // may be gone when this returns, so no member is touched afterwards.
    if (m_pManager != nullptr)
        return m_pManager->_ReleaseThread(this);
    const int32_t count = YOSAtomicDecrement(&m_nRefCount);
    if (count == 0)
        delete this;
    return count;
}

YOSBOOL YOSThreadCoreImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSThread>(this, id, out);
}

uint32_t YOSThreadCoreImpl::GetState()
{
    m_pLock->Lock();
    const uint32_t state = m_nState;
    m_pLock->Unlock();
    return state;
}

// Applies the requests in a fixed order: start, suspend, resume, stop, and a failed step skips the
// later ones. Bits may appear in both masks: setting and clearing RUNNING on an idle thread starts
// it and then stops it.
YOSBOOL YOSThreadCoreImpl::SetState(uint32_t clearBits, uint32_t setBits)
{
    m_pLock->Lock();
    YOSBOOL ok = 1;
    if ((setBits & YOS_THREAD_STATE_RUNNING) != 0 && (m_nState & YOS_THREAD_STATE_RUNNING) == 0)
        ok = Start();
    bool resumeStep = ok != 0;
    if (ok && (setBits & YOS_THREAD_STATE_SUSPENDED) != 0)
    {
        if ((m_nState & YOS_THREAD_STATE_SUSPENDED) != 0)
        {
            if ((clearBits & YOS_THREAD_STATE_SUSPENDED) != 0)
                ok = Resume();
            // The resume, if asked for, was already tried here; this keeps the general step below
            // from trying it a second time.
            resumeStep = false;
        }
        else
        {
            ok = Suspend();
            resumeStep = ok != 0;
        }
    }
    if (resumeStep && (clearBits & YOS_THREAD_STATE_SUSPENDED) != 0 && (m_nState & YOS_THREAD_STATE_SUSPENDED) != 0)
        ok = Resume();
    // Decided while the state is still locked, after the steps above, so a thread started by this
    // same call counts as running.
    const bool stop = ok && (clearBits & YOS_THREAD_STATE_RUNNING) != 0 && (m_nState & YOS_THREAD_STATE_RUNNING) != 0;
    // Stop waits for the thread procedure, which needs this lock to finish.
    m_pLock->Unlock();
    if (stop)
        ok = Stop();
    return ok;
}

YOSBOOL YOSThreadCoreImpl::Start()
{
    m_pLock->Lock();
    // A second Start on a running thread succeeds without a new pthread, reference or event.
    if ((m_nState & YOS_THREAD_STATE_RUNNING) != 0)
    {
        m_pLock->Unlock();
        return 1;
    }
    // The procedure's own reference, taken before it can run: the creator
    // may let go of the thread as soon as Start returns.
    Retain();
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // Nobody joins the thread; its end is learned from m_pEndEvent, and the system reclaims a
    // detached thread by itself.
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    const int rc = pthread_create(&m_hThread, &attr, &YOSThreadCoreImpl::_ThreadProc, this);
    pthread_attr_destroy(&attr);
    if (rc != 0)
    {
        m_pLock->Unlock();
        // Gives back the procedure's reference, as no procedure will run. It follows the unlock
        // because a last release would destroy the lock too.
        Release();
        return 0;
    }
    m_bHasThread = true;
    m_nState = (m_nState & ~YOS_THREAD_STATE_SUSPENDED) | YOS_THREAD_STATE_RUNNING;
    // After an earlier run the event is still set, and without the reset a Stop of the new run
    // could return before the callback has finished.
    m_pEndEvent->Reset();
    // Still under the lock: the procedure cannot announce its end before
    // the start is announced.
    _PostStateEvents({YOS_STATE_EVENT_CHANGED, YOS_STATE_EVENT_RUNNING_CHANGED, YOS_THREAD_EVENT_STARTED});
    m_pLock->Unlock();
    return 1;
}

void YOSThreadCoreImpl::_PostStateEvents(std::initializer_list<uint32_t> codes)
{
    // Callers hold m_pLock, so events are posted in the order of the state changes they report.
    if (m_pEventSource == nullptr)
        return;
    for (uint32_t code : codes)
        YOSPostObjectEvent(YOSMakeEventId(g_nYOSEventTypeThread, YOS_CORE_EVENT_GROUP, code), m_pEventSource,
                           static_cast<YOSThread*>(this), false);
}

void* YOSThreadCoreImpl::_ThreadProc(void* self)
{
    static_cast<YOSThreadCoreImpl*>(self)->_Run();
    return nullptr;
}

void YOSThreadCoreImpl::_Run()
{
    // Start finishes its bookkeeping before the callback runs.
    m_pLock->Lock();
    // The pair is only a gate: Start holds the lock from before pthread_create until its events
    // are posted, so m_hThread and the state are in place once this thread gets through. Under
    // SetState the gate opens when SetState unlocks.
    m_pLock->Unlock();
    try
    {
        m_pCallback->Run();
    }
    catch (...)
    {
        // Without a logger the message is skipped, but the process still ends.
        if (YOSDebug* logger = g_pYOSDebug.Get())
            logger->LogFormat(YOSSourceBaseName(__FILE__), __LINE__, "ThreadProc", YOS_LOG_ERROR, YOS_LOG_FLAG_SHARED,
                              0, static_cast<YOSThread*>(this), L"Unhandled exception caught in thread '%ls' ending",
                              m_pName->GetBuffer());
        // Static destructors must not run under live threads: end at once.
        ::_exit(255);
    }
    yosthreadimpl::Ending& ending = yosthreadimpl::TheEnding();
    m_pLock->Lock();
    // The system may reuse the handle for another thread once this one ends, so it must stop
    // matching in IsCurrentThread.
    m_bHasThread = false;
    m_nState &= ~(YOS_THREAD_STATE_RUNNING | YOS_THREAD_STATE_SUSPENDED);
    _PostStateEvents({YOS_STATE_EVENT_CHANGED, YOS_STATE_EVENT_RUNNING_CHANGED, YOS_THREAD_EVENT_ENDED});
    {
        std::lock_guard<std::mutex> guard(ending.lock);
        // Counted before the end event is set, so that whoever is woken by the event and then
        // calls YOSWaitForEndingThreads finds this procedure in the count.
        ++ending.count;
        yosthreadimpl::t_bEnding = true;
    }
    // The state is cleared before this, so a Stop woken here sees the thread as ended when it gets
    // the lock.
    m_pEndEvent->Set();
    m_pLock->Unlock();
    // This may delete the object; from here on only the process-wide record and the thread-local
    // flag are used.
    Release();
    std::lock_guard<std::mutex> guard(ending.lock);
    --ending.count;
    yosthreadimpl::t_bEnding = false;
    ending.done.notify_all();
}

bool YOSWaitForEndingThreads(uint32_t milliseconds)
{
    yosthreadimpl::Ending& ending = yosthreadimpl::TheEnding();
    std::unique_lock<std::mutex> guard(ending.lock);
    // A release of an ending procedure may itself end the core.
    const int own = yosthreadimpl::t_bEnding ? 1 : 0;
    // Answers false when the time runs out first. With own at 1 and a count of 2, it waits for the
    // other procedure only.
    return ending.done.wait_for(guard, std::chrono::milliseconds(milliseconds),
                                [&ending, own] { return ending.count <= own; });
}

// Does not interrupt the callback: it waits until Run returns, so the callback needs its own way
// to learn that it should finish.
YOSBOOL YOSThreadCoreImpl::Stop()
{
    m_pLock->Lock();
    if ((m_nState & YOS_THREAD_STATE_RUNNING) != 0)
    {
        m_pLock->Unlock();
        // A suspended thread could not reach the end of its procedure, so it is resumed before the
        // wait.
        Resume();
        // A thread stopping itself would wait for an event that only it can set.
        if (!IsCurrentThread())
            m_pEndEvent->Wait(0);
        m_pLock->Lock();
        // After a thread has called Stop on itself it is still running, and its handle must stay
        // valid for IsCurrentThread.
        if ((m_nState & YOS_THREAD_STATE_RUNNING) == 0)
            m_bHasThread = false;
    }
    else
    {
        m_bHasThread = false;
    }
    m_pLock->Unlock();
    return 1;
}

// Setting the value already stored posts no event and still answers 1.
YOSBOOL YOSThreadCoreImpl::SetPriority(int32_t priority)
{
    m_pLock->Lock();
    // Stored, reported and announced; it does not change scheduling on this platform.
    if (m_nPriority != priority)
    {
        m_nPriority = priority;
        _PostStateEvents({YOS_STATE_EVENT_CHANGED, YOS_THREAD_EVENT_PRIORITY});
    }
    m_pLock->Unlock();
    return 1;
}

int32_t YOSThreadCoreImpl::GetPriority()
{
    m_pLock->Lock();
    const int32_t priority = m_nPriority;
    m_pLock->Unlock();
    return priority;
}

YOSBOOL YOSThreadCoreImpl::GetName(YOSString** out)
{
    // For a system thread the out pointer is left as it was.
    if (m_bSystem)
        return 0;
    YOSObject* copy = nullptr;
    // The caller gets a copy, so changing it does not alter the thread's own name.
    m_pName->Clone(&copy);
    *out = static_cast<YOSString*>(copy);
    return copy != nullptr ? 1 : 0;
}

void YOSThreadCoreImpl::Sleep(uint32_t milliseconds)
{
    yosthreadimpl::SleepMilliseconds(milliseconds);
}

void YOSThreadCoreImpl::Yield(uint32_t flag)
{
    yosthreadimpl::YieldProcessor(flag);
}

YOSBOOL YOSThreadCoreImpl::IsCurrentThread()
{
    m_pLock->Lock();
    // The flag is tested first because m_hThread holds no usable handle before the first Start or
    // after the procedure has ended.
    const bool current = m_bHasThread && pthread_equal(m_hThread, pthread_self()) != 0;
    m_pLock->Unlock();
    return current ? 1 : 0;
}

YOSBOOL YOSThreadCoreImpl::GetEventSource(YOSEventSource** out)
{
    return YOSHandOutRetained(m_pEventSource, out);
}

// ---- YOSThreadFactoryImpl

YOSBOOL YOSThreadFactoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSThreadFactory>(this, id, out);
}

YOSBOOL YOSThreadFactoryImpl::CreateThread(YOSThreadCallback* callback, const wchar_t* name, int32_t priority,
                                           uint32_t flags, YOSThread** out)
{
    YOSThreadCoreImpl* thread = new YOSThreadCoreImpl(callback, name, priority, flags);
    if (!thread->IsSystemThread())
    {
        // Without a manager the thread stays unregistered and counts its own references in
        // Release.
        if (YOSThreadManager* manager = g_pYOSThreadManager.Get())
            static_cast<YOSThreadManagerImpl*>(manager)->_Register(thread);
    }
    *out = thread;
    return 1;
}

YOSBOOL YOSThreadFactoryImpl::CreateThreadSync(YOSThreadSync** out)
{
    *out = new YOSThreadSyncImpl();
    return 1;
}

YOSBOOL YOSThreadFactoryImpl::CreateThreadExchange(YOSThreadExchange** out)
{
    *out = new YOSThreadExchangeImpl();
    return 1;
}

YOSBOOL YOSThreadFactoryImpl::CreateThreadEvent(uint32_t mode, YOSBOOL initialState, YOSThreadEvent** out)
{
    *out = new YOSThreadEventImpl(mode, initialState);
    return 1;
}

// ---- YOSThreadManagerImpl

YOSBOOL YOSThreadManagerImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSThreadManager>(this, id, out);
}

void YOSThreadManagerImpl::Initialize()
{
    // A repeated call keeps the open table and its event source.
    if (!m_threads.IsOpen())
        m_threads.Open(new YOSEventSourceCoreImpl(static_cast<YOSThreadManager*>(this), nullptr));
}

void YOSThreadManagerImpl::Shutdown()
{
    m_threads.Close();
}

void YOSThreadManagerImpl::_Register(YOSThreadCoreImpl* thread)
{
    YOSEventSource* source = nullptr;
    // The added event is posted only if the table took the thread, and before CreateThread hands
    // it to the caller.
    if (m_threads.Add(thread, this, &source))
        YOSPostThreadObjectEvent(YOS_THREAD_EVENT_ADDED, source, static_cast<YOSThread*>(thread), false);
    YOSSafeRelease(source);
}

int32_t YOSThreadManagerImpl::_ReleaseThread(YOSThreadCoreImpl* thread)
{
    // A registered thread can come through here again after being unregistered: the removal
    // event's own release then brings the count to zero and takes the delete branch.
    bool unregistered = false;
    YOSEventSource* source = nullptr;
    const int32_t count = m_threads.Release(thread, unregistered, &source);
    // The event holds the last reference until every listener is done with
    // it; the thread's own reference to this manager keeps it alive until then.
    if (unregistered)
    {
        YOSPostThreadObjectEvent(YOS_THREAD_EVENT_REMOVED, source, static_cast<YOSThread*>(thread), true);
        YOSSafeRelease(source);
    }
    else if (count == 0)
        delete thread; // may drop the last reference to this manager: nothing follows
    return count;
}

YOSBOOL YOSThreadManagerImpl::GetThreads(uint32_t requiredBits, uint32_t excludedBits, YOSList** out)
{
    YOSList* list = new YOSListImpl();
    m_threads.Select(requiredBits, excludedBits, list);
    *out = list;
    return 1;
}

void YOSThreadManagerImpl::Sleep(uint32_t milliseconds)
{
    yosthreadimpl::SleepMilliseconds(milliseconds);
}

void YOSThreadManagerImpl::Yield(uint32_t flag)
{
    yosthreadimpl::YieldProcessor(flag);
}

// Looks up the calling thread by its pthread handle. A caller that is not registered, such as a
// system thread, gets null and 0.
YOSBOOL YOSThreadManagerImpl::FindThread(YOSThread** out)
{
    *out = m_threads.FindRetained([](YOSThreadCoreImpl* thread) { return thread->IsCurrentThread() != 0; });
    return *out != nullptr ? 1 : 0;
}

YOSBOOL YOSThreadManagerImpl::GetEventSource(YOSEventSource** out)
{
    if (out == nullptr)
        return 0;
    *out = m_threads.RetainedSource();
    return *out != nullptr ? 1 : 0;
}
