// The kit's bridge between a window and the other threads: YDKEventManager
// queues core events and hands them to its owner window's listener on the
// GTK thread, runs posted calls there for any thread, and runs one long
// background function of the window at a time on a thread of its own
// ("Event Manager Processing Thread") while the owner's top-level window is
// disabled and the system is marked busy.
//
// Every crossing to the GTK thread is a command posted to the owner window;
// the owner's listener gives each window event to DispatchEvent first and
// ignores the events it answers true for.
//
// Threads: PostCall, WaitForCall, StartProcessingThread, IsProcessing,
// CancelProcessing and StopProcessingThread may be called on any thread; they
// never wait for the GTK thread while holding the manager's lock. The posted
// calls, the queued events and the end of processing run on the GTK thread.
// Releasing the manager ends a running background function (it should poll
// IsProcessing) and waits for it, while the GTK thread goes on running posted
// calls and the window calls carried to it.
#pragma once

#include <cstdint>

#include "YDKObject.h"
#include "YDKPtr.h"
#include "YOSEvents.h"
#include "YOSThread.h"

class YWSWindow;

typedef uint32_t (*YDK_PROCESS_FUNCTION)(void* argument);

// A posted call. The record owns one reference to its completion event.
struct YDK_PROCESS_DATA
{
    int32_t nCallId;               // handed out by PostCall; -1 is never run
    YDK_PROCESS_FUNCTION pFunction;
    void* pArgument;
    YOSThreadEvent* pCompletion;   // set once the function has run
    uint8_t nState;                // 1 pending, 0 taken (running or done)
};

constexpr uint8_t YDK_CALL_PENDING = 1;
constexpr uint8_t YDK_CALL_TAKEN = 0;

int32_t YDKBoxCompare(const YDK_PROCESS_DATA& a, const YDK_PROCESS_DATA& b);

// The record of YDKCounterCallback: operation 0 stores *value, 1 adds one,
// 2 subtracts one.
struct YDK_COUNTER_DATA
{
    int32_t* pCounter;
    uint32_t nOperation;
    const int32_t* pValue;
};
uint32_t YDKCounterCallback(void* record);

// The function half of the kit's object references in event records: the
// value for request 1, else null.
void* YDKGetReferencedObject(void* value, uint32_t request);

// Command ids and the event host the managers of this library share.
extern uint16_t g_wEventMessage;
extern uint16_t g_wPostedCallMessage;
extern uint16_t g_wProcessingDoneMessage;
extern YDKPtr<YOSEventHost> g_oEventHost;
extern uint32_t g_nWindowEventType;

class YDKEventManager : public YOSInterface, public YOSEventListenerCallback, public YOSThreadCallback
{
public:
    // Once per library when it starts with the window-system facility bound;
    // false when the window system or the event factory is missing.
    static bool InitializeMessages();
    static void UninitializeMessages();

    // Retains both. IsValid tells whether the manager could be made.
    YDKEventManager(YWSWindow* owner, YOSEventListener* ownerListener);
    YDKEventManager(const YDKEventManager&) = delete;
    YDKEventManager& operator=(const YDKEventManager&) = delete;
    bool IsValid() const { return m_pLock != nullptr && m_pQueue != nullptr && m_pListener != nullptr; }

    int32_t Retain() override;
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    // The source's events reach the owner's listener on the GTK thread, in
    // order, through the process's event host.
    bool AddListener(YOSEventSource* source);
    bool RemoveListener(YOSEventSource* source);
    // The same for a caster, whose events are queued on the casting thread.
    bool AddSourceListener(YOSEventCaster* caster);
    bool RemoveSourceListener(YOSEventCaster* caster);

    // The call id, or -1 when the call cannot be posted (manager not usable,
    // messages not initialised, owner window gone); the function then never
    // runs.
    int32_t PostCall(YDK_PROCESS_FUNCTION function, void* argument);
    // 1 once the call has run or when it is not (or no longer) known; 0 when
    // it was given up because its window went away. On the GTK thread a
    // pending call runs at once.
    int32_t WaitForCall(int32_t callId);
    // Raises (false) or lowers (true) the busy count on the GTK thread and
    // waits for it.
    void PostAndWait(bool done);
    bool IsIdle() const { return __atomic_load_n(&m_nBusyCount, __ATOMIC_ACQUIRE) == 0; }

    // False when a background function is already there.
    bool StartProcessingThread(YDK_PROCESS_FUNCTION function, void* data, bool disableOwner);
    bool IsProcessing();
    void CancelProcessing();
    // Ends the background function (clearing the processing flag first) and
    // waits for it; then enables the owner again and ends the busy mark.
    // Nothing when none runs.
    void StopProcessingThread();
    static YOSBOOL _CleanupProcessingThread(void* manager);

    // True when the event was one of this manager's commands and is finished
    // with. The processing-done command answers false after its work, so the
    // owner's own handler sees it too.
    bool DispatchEvent(YOSEvent* event);

    // YOSEventListenerCallback: an event of a watched source, on its thread.
    void OnEvent(YOSEvent* event) override;
    // YOSThreadCallback: the background function.
    void Run() override;

protected:
    ~YDKEventManager() override;

private:
    struct RunFrame
    {
        bool destroyed = false;
    };

    bool _Post(uint16_t command);
    // Takes the first pending call (state 1 -> 0) under the lock; false when none.
    bool _TakeCall(int32_t onlyId, YDK_PROCESS_DATA& taken);
    void _RunTakenCall(const YDK_PROCESS_DATA& taken);
    void _RemoveCall(int32_t callId);
    // The index of the call's entry, or -1; under the lock.
    int32_t _FindCall(int32_t callId);
    void _WaitForThreadEnd(YOSThread* thread);
    void _ReleasePendingCalls();

    int32_t m_nRefCount = 1;
    YOSEventListener* m_pListener = nullptr;
    YWSWindow* m_pOwner = nullptr;
    YOSEventListener* m_pOwnerListener = nullptr;
    YOSEventQueue* m_pQueue = nullptr;
    YOSThreadSync* m_pLock = nullptr;
    YOSThread* m_pThread = nullptr;
    bool m_bProcessing = false;
    int32_t m_nBusyCount = 0;
    YDK_PROCESS_FUNCTION m_pfnProcess = nullptr;
    void* m_pProcessData = nullptr;
    bool m_bOwnerDisabled = false;
    int32_t m_nNextCallId = 0;
    YDKArray<YDK_PROCESS_DATA> m_calls;
    // Guards a start or a stop in progress, whose window calls run outside
    // the lock.
    bool m_bStarting = false;
    bool m_bStopping = false;
    RunFrame* m_pRunFrame = nullptr;
    // The background function has returned and posted its end.
    bool m_bFunctionReturned = false;
};
