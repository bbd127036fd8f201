/*
 * Brings events and function calls from other threads to a window's thread, and runs one long
 * function at a time on a processing thread. Each event, posted call and finished function is
 * announced by a command posted to the owner window, and DispatchEvent answers it by emptying the
 * queue, running one call or stopping the thread. InitializeMessages has to run first, because it
 * registers those commands. m_pLock guards the call list and the thread state; posted functions,
 * waits and window calls run outside it.
 */
#include "YDKEventManager.h"

#include <glib.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKUtils.h"

// These are shared by all managers. A command of 0 means not registered, and _Post refuses it.
uint16_t g_wEventMessage = 0;
uint16_t g_wPostedCallMessage = 0;
uint16_t g_wProcessingDoneMessage = 0;
YDKPtr<YOSEventHost> g_oEventHost;
uint32_t g_nWindowEventType = 0;

namespace
{
std::atomic<bool> s_bGtkThreadKnown{false};
std::atomic<pthread_t> s_gtkThread{};

YOSBOOL NoteGtkThread(void*)
{
    // The thread is stored before the flag, so whoever sees the flag set also reads a valid
    // thread.
    s_gtkThread.store(pthread_self());
    s_bGtkThreadKnown.store(true);
    return 1;
}

bool OnGtkThread()
{
    if (s_bGtkThreadKnown.load() && pthread_equal(s_gtkThread.load(), pthread_self()) != 0)
        return true;
    // Before the thread has been noted, owning GLib's default main context is what marks the GTK
    // thread.
    return g_main_context_is_owner(g_main_context_default()) != FALSE;
}

// Compares rather than subtracts, because the difference of two addresses may not fit into 32
// bits.
int32_t CompareWords(uintptr_t a, uintptr_t b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// How long a waiter sleeps between looks at whether its call can still run.
constexpr uint32_t kCallWaitSliceMs = 100;
} // namespace

// Orders by call ID first, then by function, argument, completion and state. The answer is 0 only
// when all five are equal.
int32_t YDKBoxCompare(const YDK_PROCESS_DATA& a, const YDK_PROCESS_DATA& b)
{
    if (a.nCallId != b.nCallId)
        return a.nCallId < b.nCallId ? -1 : 1;
    if (int32_t r = CompareWords(reinterpret_cast<uintptr_t>(a.pFunction), reinterpret_cast<uintptr_t>(b.pFunction)))
        return r;
    if (int32_t r = CompareWords(reinterpret_cast<uintptr_t>(a.pArgument), reinterpret_cast<uintptr_t>(b.pArgument)))
        return r;
    if (int32_t r =
            CompareWords(reinterpret_cast<uintptr_t>(a.pCompletion), reinterpret_cast<uintptr_t>(b.pCompletion)))
        return r;
    return int32_t(a.nState) - int32_t(b.nState);
}

// Has the shape of a posted call so that PostAndWait can send it. Operation 0 stores a value, 1
// adds one and 2 subtracts one; other numbers change nothing.
uint32_t YDKCounterCallback(void* record)
{
    YDK_COUNTER_DATA* data = static_cast<YDK_COUNTER_DATA*>(record);
    if (data == nullptr || data->pCounter == nullptr)
        return 1;
    switch (data->nOperation)
    {
    case 0:
        if (data->pValue != nullptr)
            __atomic_store_n(data->pCounter, *data->pValue, __ATOMIC_RELEASE);
        break;
    case 1: __atomic_add_fetch(data->pCounter, 1, __ATOMIC_ACQ_REL); break;
    case 2: __atomic_sub_fetch(data->pCounter, 1, __ATOMIC_ACQ_REL); break;
    default: break;
    }
    return 1;
}

void* YDKGetReferencedObject(void* value, uint32_t request)
{
    return request == 1 ? value : nullptr;
}

bool YDKEventManager::InitializeMessages()
{
    if (g_oWindowSystem.IsNull() || g_oEventFactory.IsNull())
        return false;
    g_wEventMessage = g_oWindowSystem->RegisterCommand();
    g_wPostedCallMessage = g_oWindowSystem->RegisterCommand();
    g_wProcessingDoneMessage = g_oWindowSystem->RegisterCommand();
    g_oEventHost.Release();
    g_oEventFactory->GetCurrentEventHost(&g_oEventHost);
    g_nWindowEventType = g_oEventFactory->RegisterEventType(&YDK_EVENT_TYPE_KIT);
    // The manager needs to know the GTK thread: a waiter there must not wait
    // for itself.
    if (!g_oSystem.IsNull())
        g_oSystem->RunOnMainThread(&NoteGtkThread, nullptr);
    // Success depends on the three commands alone. A missing event host shows up later, when
    // AddListener returns false.
    return g_wEventMessage != 0 && g_wPostedCallMessage != 0 && g_wProcessingDoneMessage != 0;
}

void YDKEventManager::UninitializeMessages()
{
    if (!g_oWindowSystem.IsNull())
        for (uint16_t* id : {&g_wEventMessage, &g_wPostedCallMessage, &g_wProcessingDoneMessage})
            if (*id != 0)
                g_oWindowSystem->UnregisterCommand(*id);
    // With the commands at 0, _Post refuses from here on, and so does PostCall.
    g_wEventMessage = 0;
    g_wPostedCallMessage = 0;
    g_wProcessingDoneMessage = 0;
    g_oEventHost.Release();
}

// Keeps a reference to the owner and its listener until destruction. A missing factory leaves the
// queue, listener or lock unset, which is why PostCall and StartProcessingThread ask IsValid
// first.
YDKEventManager::YDKEventManager(YWSWindow* owner, YOSEventListener* ownerListener)
    : m_pOwner(owner), m_pOwnerListener(ownerListener)
{
    if (m_pOwner != nullptr)
        m_pOwner->Retain();
    if (m_pOwnerListener != nullptr)
        m_pOwnerListener->Retain();
    if (!g_oEventFactory.IsNull())
    {
        g_oEventFactory->CreateEventQueue(&m_pQueue);
        g_oEventFactory->CreateEventListener(this, 0, &m_pListener);
    }
    if (!g_oThreadFactory.IsNull())
        g_oThreadFactory->CreateThreadSync(&m_pLock);
    if (m_pOwner == nullptr || m_pOwnerListener == nullptr)
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Event manager made without %ls", m_pOwner == nullptr ? L"a window" : L"a listener");
}

YDKEventManager::~YDKEventManager()
{
    bool ownThread = false;
    if (m_pLock != nullptr)
    {
        m_pLock->Lock();
        ownThread = m_pThread != nullptr && m_pThread->IsCurrentThread();
        // The frame lives on the stack of Run, so it outlasts the manager. Run looks at it after
        // the function returns and then leaves the members alone.
        if (ownThread && m_pRunFrame != nullptr)
            m_pRunFrame->destroyed = true;
        m_pLock->Unlock();
    }
    // On its own processing thread the manager must not wait for that
    // thread, nor for the GTK thread to wait for it.
    if (ownThread || g_oSystem.IsNull())
        StopProcessingThread();
    else
        g_oSystem->RunOnMainThread(&_CleanupProcessingThread, this);
    // This comes after the thread has stopped, because its function could post calls until then,
    // and before the lock it needs is released.
    _ReleasePendingCalls();
    YOSSafeRelease(m_pOwner);
    YOSSafeRelease(m_pOwnerListener);
    YOSSafeRelease(m_pQueue);
    YOSSafeRelease(m_pListener);
    YOSSafeRelease(m_pLock);
}

int32_t YDKEventManager::Retain()
{
    if (!g_oThreadExchange.IsNull())
        return g_oThreadExchange->Increment(&m_nRefCount);
    return __atomic_add_fetch(&m_nRefCount, 1, __ATOMIC_ACQ_REL);
}

int32_t YDKEventManager::Release()
{
    const int32_t count = !g_oThreadExchange.IsNull() ? g_oThreadExchange->Decrement(&m_nRefCount)
                                                      : __atomic_sub_fetch(&m_nRefCount, 1, __ATOMIC_ACQ_REL);
    if (count == 0)
        delete this;
    // The count is a local copy, because the object may be gone by now.
    return count;
}

YOSBOOL YDKEventManager::QueryInterface(const YOSIID& id, void** out)
{
    if (out == nullptr)
        return 0;
    if (YOSIsEqualId(id, IID_YOSInterface))
    {
        Retain();
        *out = static_cast<YOSInterface*>(this);
        return 1;
    }
    *out = nullptr;
    return 0;
}

// Registers m_pListener through the shared event host, whereas AddSourceListener registers the
// same listener directly with a caster. Each must be undone by its own counterpart.
bool YDKEventManager::AddListener(YOSEventSource* source)
{
    return source != nullptr && m_pListener != nullptr && !g_oEventHost.IsNull() &&
           g_oEventHost->AddSource(source, m_pListener);
}

bool YDKEventManager::RemoveListener(YOSEventSource* source)
{
    return source != nullptr && m_pListener != nullptr && !g_oEventHost.IsNull() &&
           g_oEventHost->RemoveSource(source, m_pListener);
}

bool YDKEventManager::AddSourceListener(YOSEventCaster* caster)
{
    return caster != nullptr && m_pListener != nullptr && caster->AddListener(m_pListener);
}

bool YDKEventManager::RemoveSourceListener(YOSEventCaster* caster)
{
    return caster != nullptr && m_pListener != nullptr && caster->RemoveListener(m_pListener);
}

bool YDKEventManager::_Post(uint16_t command)
{
    return command != 0 && m_pOwner != nullptr && !g_oWindowSystem.IsNull() &&
           g_oWindowSystem->PostCommand(m_pOwner, command, 3);
}

void YDKEventManager::OnEvent(YOSEvent* event)
{
    if (event == nullptr || m_pQueue == nullptr)
        return;
    // The event is queued before the command is posted, so it is there when the command arrives.
    // If the post fails, the event stays queued until a later command empties the queue.
    m_pQueue->Push(event);
    _Post(g_wEventMessage);
}

// Returns the ID to pass to WaitForCall, or -1 when the call was refused and will not run. The
// argument is kept as a bare pointer and must stay valid until the call has finished.
int32_t YDKEventManager::PostCall(YDK_PROCESS_FUNCTION function, void* argument)
{
    if (function == nullptr || !IsValid() || g_oThreadFactory.IsNull() || g_wPostedCallMessage == 0)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"PostCall refused: %ls",
                function == nullptr ? L"no function" : L"the event manager is not running");
        return -1;
    }
    // The list entry takes over this reference, and _RemoveCall releases it.
    YOSThreadEvent* completion = nullptr;
    if (!g_oThreadFactory->CreateThreadEvent(0, 0, &completion) || completion == nullptr)
        return -1;
    completion->Reset();
    m_pLock->Lock();
    const int32_t id = m_nNextCallId++;
    if (m_nNextCallId < 0)
        m_nNextCallId = 0;
    // The entry must be in the list before the command is posted, since the owner's thread may
    // handle the command at once.
    m_calls.Add(YDK_PROCESS_DATA{id, function, argument, completion, YDK_CALL_PENDING});
    m_pLock->Unlock();
    if (!_Post(g_wPostedCallMessage))
    {
        // Nobody would ever run it: the waiter must not wait.
        YDK_LOG(YOS_LOG_ERROR, this, L"PostCall %d refused: the owner window takes no commands", id);
        _RemoveCall(id);
        return -1;
    }
    return id;
}

// Claims a call for the current thread: the first pending one for -1, otherwise the one with that
// ID. The change from pending to taken happens under the lock, so no two threads run the same
// call. With call 4 taken and call 5 pending, -1 yields 5, while asking for 4 yields nothing. The
// entry stays listed until _RemoveCall, so that a waiter can still find its completion.
bool YDKEventManager::_TakeCall(int32_t onlyId, YDK_PROCESS_DATA& taken)
{
    bool found = false;
    m_pLock->Lock();
    if (YOSArray* array = m_calls.GetCollection())
    {
        const uint32_t count = array->GetCount();
        for (uint32_t i = 0; i < count && !found; ++i)
        {
            YOSInterface* element = nullptr;
            array->GetAt(i, &element);
            YDKObject<YDK_PROCESS_DATA>* box = YDKObject<YDK_PROCESS_DATA>::FromElement(element);
            if (box == nullptr)
                continue;
            // A reference to the stored record, so the new state reaches the list. The caller gets
            // a copy that outlives the entry.
            YDK_PROCESS_DATA& record = box->GetValue();
            if (onlyId != -1 && record.nCallId != onlyId)
                continue;
            if (record.nState != YDK_CALL_PENDING)
            {
                if (onlyId != -1)
                    break;
                continue;
            }
            record.nState = YDK_CALL_TAKEN;
            taken = record;
            found = true;
        }
    }
    m_pLock->Unlock();
    return found;
}

void YDKEventManager::_RunTakenCall(const YDK_PROCESS_DATA& taken)
{
    if (taken.nCallId != -1 && taken.pFunction != nullptr)
    {
        try
        {
            taken.pFunction(taken.pArgument);
        }
        catch (...)
        {
            // Its waiter must still be released and its entry removed.
            YDK_LOG(YOS_LOG_ERROR, this, L"Posted call %d threw an exception", taken.nCallId);
        }
    }
    // Waiters are woken before the entry goes, because _RemoveCall gives up the entry's reference
    // to this event.
    if (taken.pCompletion != nullptr)
        taken.pCompletion->Set();
    _RemoveCall(taken.nCallId);
}

// The caller must hold the lock, and the index is good only for as long as it does.
int32_t YDKEventManager::_FindCall(int32_t callId)
{
    YOSArray* array = m_calls.GetCollection();
    const uint32_t count = array != nullptr ? array->GetCount() : 0;
    for (uint32_t i = 0; i < count; ++i)
        if (m_calls.GetAt(i).nCallId == callId)
            return int32_t(i);
    return -1;
}

void YDKEventManager::_RemoveCall(int32_t callId)
{
    YOSThreadEvent* completion = nullptr;
    m_pLock->Lock();
    const int32_t index = _FindCall(callId);
    if (index >= 0)
    {
        completion = m_calls.GetAt(uint32_t(index)).pCompletion;
        m_calls.RemoveAt(uint32_t(index));
    }
    m_pLock->Unlock();
    // Released after unlocking. An unknown ID leaves this null and changes nothing.
    if (completion != nullptr)
        completion->Release();
}

// Returns 0 only when the call was given up because its window is gone. An unknown, refused or
// already finished call gives 1 at once.
int32_t YDKEventManager::WaitForCall(int32_t callId)
{
    if (!IsValid() || callId < 0)
        return 1;
    if (OnGtkThread())
    {
        // The GTK thread would wait for itself: run the call now.
        YDK_PROCESS_DATA taken{};
        // Only a call that is still pending is run. One already taken is not waited for, so a
        // posted function that waits for its own ID does not hang.
        if (_TakeCall(callId, taken))
            _RunTakenCall(taken);
        return 1;
    }
    YOSThreadEvent* completion = nullptr;
    m_pLock->Lock();
    const int32_t index = _FindCall(callId);
    if (index >= 0)
    {
        completion = m_calls.GetAt(uint32_t(index)).pCompletion;
        // The waiter needs a reference of its own, because the thread that runs the call removes
        // the entry right after setting the event.
        completion->Retain();
    }
    m_pLock->Unlock();
    if (completion == nullptr)
        return 1;
    int32_t result = 1;
    while (!completion->Wait(kCallWaitSliceMs))
    {
        // A command for a window destroyed meanwhile is dropped: give the
        // call up rather than wait for good.
        if (m_pOwner != nullptr && !m_pOwner->IsDestroyed())
            continue;
        YDK_PROCESS_DATA taken{};
        // Only a pending call can be withdrawn. If it has been taken, its function may be using
        // the waiter's argument, so the loop goes on until the event is set.
        if (_TakeCall(callId, taken))
        {
            YDK_LOG(YOS_LOG_ERROR, this, L"Posted call %d given up: its window is gone", callId);
            if (taken.pCompletion != nullptr)
                taken.pCompletion->Set();
            _RemoveCall(callId);
            result = 0;
            break;
        }
    }
    completion->Release();
    return result;
}

void YDKEventManager::PostAndWait(bool done)
{
    // The record is on this stack frame, so the wait has to last until the call has run or been
    // withdrawn. True takes one off the busy count and false adds one. A refused post gives -1,
    // for which WaitForCall returns at once, leaving the count unchanged.
    YDK_COUNTER_DATA record{&m_nBusyCount, done ? 2u : 1u, nullptr};
    WaitForCall(PostCall(&YDKCounterCallback, &record));
}

bool YDKEventManager::IsProcessing()
{
    if (m_pLock == nullptr)
        return false;
    m_pLock->Lock();
    const bool processing = m_bProcessing;
    m_pLock->Unlock();
    return processing;
}

// Only clears the flag that IsProcessing reports. The function has to look at it and return by
// itself; the thread is cleaned up later by StopProcessingThread.
void YDKEventManager::CancelProcessing()
{
    if (m_pLock == nullptr)
        return;
    m_pLock->Lock();
    m_bProcessing = false;
    m_pLock->Unlock();
}

bool YDKEventManager::StartProcessingThread(YDK_PROCESS_FUNCTION function, void* data, bool disableOwner)
{
    if (function == nullptr || !IsValid() || g_oThreadFactory.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"StartProcessingThread refused: %ls",
                function == nullptr ? L"no function" : L"the event manager is not usable");
        return false;
    }
    m_pLock->Lock();
    // A thread whose function has returned still counts until StopProcessingThread has run, so a
    // new start is refused until then.
    if (m_pThread != nullptr || m_bStarting || m_bStopping)
    {
        m_pLock->Unlock();
        return false;
    }
    // Claims the start, so that a second caller is refused while the lock is open for the window
    // calls.
    m_bStarting = true;
    m_pLock->Unlock();

    // Window calls may wait for the GTK thread: never under the lock.
    bool disabled = false;
    if (disableOwner)
    {
        if (YWSWindow* top = YDKGetTopLevelWindow(m_pOwner))
        {
            disabled = top->Enable(0) != 0;
            top->Release();
        }
    }
    // Paired with the EndBusy in StopProcessingThread, or with the one below when the thread does
    // not start.
    if (!g_oSystem.IsNull())
        g_oSystem->BeginBusy();

    m_pLock->Lock();
    m_bProcessing = true;
    m_pfnProcess = function;
    m_pProcessData = data;
    m_bOwnerDisabled = disabled;
    m_bFunctionReturned = false;
    YOSThread* thread = nullptr;
    // The lock is held across Start. Run takes it first, so the function cannot begin before
    // m_pThread is stored.
    const bool started = g_oThreadFactory->CreateThread(this, L"Event Manager Processing Thread", 3, 0, &thread) &&
                         thread != nullptr && thread->Start();
    if (started)
        m_pThread = thread;
    m_bStarting = false;
    m_pLock->Unlock();
    // Takes back each step made so far: the state, the disabled window and the busy mark.
    if (!started)
    {
        YOSSafeRelease(thread);
        YDK_LOG(YOS_LOG_ERROR, this, L"The event manager's processing thread did not start");
        m_pLock->Lock();
        m_bProcessing = false;
        m_pfnProcess = nullptr;
        m_pProcessData = nullptr;
        m_bOwnerDisabled = false;
        m_pLock->Unlock();
        if (disabled)
        {
            if (YWSWindow* top = YDKGetTopLevelWindow(m_pOwner))
            {
                top->Enable(1);
                top->Release();
            }
        }
        if (!g_oSystem.IsNull())
            g_oSystem->EndBusy();
    }
    return started;
}

void YDKEventManager::Run()
{
    RunFrame frame;
    m_pLock->Lock();
    // Lets the destructor tell this frame that the manager is gone if the function releases its
    // last reference.
    m_pRunFrame = &frame;
    YDK_PROCESS_FUNCTION function = m_pfnProcess;
    void* data = m_pProcessData;
    m_pLock->Unlock();
    if (function != nullptr)
        function(data);
    // The function may have released the manager's last reference here.
    if (frame.destroyed)
        return;
    m_pLock->Lock();
    m_pRunFrame = nullptr;
    // Set before the command is posted, because DispatchEvent stops the thread only when it finds
    // this flag set.
    m_bFunctionReturned = true;
    m_pLock->Unlock();
    _Post(g_wProcessingDoneMessage);
}

void YDKEventManager::_WaitForThreadEnd(YOSThread* thread)
{
    if (!OnGtkThread())
    {
        thread->Stop();
        return;
    }
    // The function may wait for a posted call or a window call: keep the
    // GTK thread serving them until it has returned.
    while (thread->IsRunning())
    {
        YDK_PROCESS_DATA taken{};
        bool ran = false;
        // Calls are taken straight from the list here. Their commands may arrive later, find
        // nothing pending and do no harm.
        if (_TakeCall(-1, taken))
        {
            _RunTakenCall(taken);
            ran = true;
        }
        // The limit of 100 rounds makes sure that a busy main loop cannot keep the thread's state
        // from being checked again.
        for (int i = 0; i < 100 && g_main_context_iteration(nullptr, FALSE); ++i)
            ran = true;
        if (!ran)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    thread->Stop();
}

// Ends the processing thread and undoes what StartProcessingThread set up. It can be reached from
// the done command, the destructor or a direct call, and does nothing when no thread is left.
void YDKEventManager::StopProcessingThread()
{
    if (m_pLock == nullptr)
        return;
    m_pLock->Lock();
    // The wait below may run the main loop, which can dispatch the done command and come back
    // here. The flag turns that nested call away. m_pThread stays set meanwhile, so a new start is
    // refused too.
    if (m_pThread == nullptr || m_bStopping)
    {
        m_pLock->Unlock();
        return;
    }
    // The function reads the flag under this lock: clear it, then let go of
    // the lock before waiting.
    m_bStopping = true;
    m_bProcessing = false;
    YOSThread* thread = m_pThread;
    m_pLock->Unlock();

    // A thread cannot wait for its own end, so when called from the function itself only the state
    // is cleared.
    if (!thread->IsCurrentThread())
        _WaitForThreadEnd(thread);

    m_pLock->Lock();
    m_pThread = nullptr;
    const bool disabled = m_bOwnerDisabled;
    m_pfnProcess = nullptr;
    m_pProcessData = nullptr;
    m_bOwnerDisabled = false;
    m_bFunctionReturned = false;
    m_bStopping = false;
    m_pLock->Unlock();
    thread->Release();

    // The window is touched only after the lock has been let go, for the same reason as at the
    // start.
    if (disabled)
    {
        if (YWSWindow* top = YDKGetTopLevelWindow(m_pOwner))
        {
            top->Enable(1);
            top->RestoreCursor();
            top->Update();
            top->Release();
        }
    }
    if (m_pOwner != nullptr)
        m_pOwner->SetBusy(1, 0);
    if (!g_oSystem.IsNull())
        g_oSystem->EndBusy();
}

// Gives StopProcessingThread the signature RunOnMainThread takes, for the destructor.
YOSBOOL YDKEventManager::_CleanupProcessingThread(void* manager)
{
    if (manager != nullptr)
        static_cast<YDKEventManager*>(manager)->StopProcessingThread();
    return 1;
}

void YDKEventManager::_ReleasePendingCalls()
{
    if (m_pLock == nullptr)
        return;
    // Whoever still waits for a call that will never run is let go.
    YDK_PROCESS_DATA taken{};
    while (_TakeCall(-1, taken))
    {
        if (taken.pCompletion != nullptr)
            taken.pCompletion->Set();
        _RemoveCall(taken.nCallId);
    }
    if (m_calls.GetCollection() != nullptr)
        m_calls.RemoveAll();
}

// Handles only command events sent by the owner window and carrying one of the three registered
// commands; for everything else it returns false. Events and posted calls return true.
bool YDKEventManager::DispatchEvent(YOSEvent* event)
{
    if (event == nullptr || g_nWindowEventType == 0)
        return false;
    const YOS_EVENT_ID id = event->GetCode();
    if (YOSEventTypeNumber(id) != g_nWindowEventType || YOSEventGroup(id) != YWS_GROUP_PAINT ||
        YOSEventCode(id) != YWS_EVENT_COMMAND)
        return false;
    const YWS_EVENT_RECORD* record = YWSEventRecord(event);
    if (record == nullptr || m_pOwner == nullptr)
        return false;
    YWSWindow* sender = static_cast<YWSWindow*>(YOSEventSender(reinterpret_cast<const YOS_EVENT_RECORD*>(record)));
    if (sender == nullptr || sender->GetId() != m_pOwner->GetId())
        return false;
    // Only the low 16 bits are the command: 0x1002A is compared as 0x002A.
    const uint16_t command = static_cast<uint16_t>(record->command.command & 0xFFFFu);
    if (command == 0)
        return false;
    if (command == g_wEventMessage)
    {
        for (;;)
        {
            YOSEvent* queued = nullptr;
            // Peek and Pop each hand out a reference, so both are released. One command empties
            // the whole queue, and the commands of the other events then find nothing and still
            // return true.
            if (!m_pQueue->Peek(&queued) || queued == nullptr)
                return true;
            queued->Release();
            queued = nullptr;
            if (!m_pQueue->Pop(&queued) || queued == nullptr)
                return true;
            if (m_pOwnerListener != nullptr)
                m_pOwnerListener->OnEvent(queued);
            queued->Release();
        }
    }
    if (command == g_wPostedCallMessage)
    {
        YDK_PROCESS_DATA taken{};
        // One command runs one call, matching the one command PostCall posts for each. The list
        // order decides which call that is, not the command.
        if (_TakeCall(-1, taken))
            _RunTakenCall(taken);
        return true;
    }
    if (command == g_wProcessingDoneMessage)
    {
        // A command left over from an earlier function (stopped before its
        // command arrived) must not end the one running now.
        m_pLock->Lock();
        const bool returned = m_bFunctionReturned;
        m_pLock->Unlock();
        if (returned)
            StopProcessingThread();
        // False even when the thread was stopped just now, unlike the other two commands.
        return false;
    }
    return false;
}
