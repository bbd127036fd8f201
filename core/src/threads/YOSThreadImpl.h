// Threads, the thread factory and the thread manager.
//
// A thread object runs its callback on a detached system thread. Threads are
// registered with the manager when they are made (system threads are not);
// a registered thread is unregistered once only the manager's three
// references remain. Threads (not system threads) announce their start,
// end and priority changes through their own event source; the manager
// announces threads added and removed through its own.
#pragma once

#include <pthread.h>

#include <initializer_list>

#include "YOSCoreGlobals.h"
#include "YOSRegisteredList.h"

class YOSThreadManagerImpl;

// Waits until every thread procedure that announced its end has also let go
// of its last reference; false when some had not within the time.
bool YOSWaitForEndingThreads(uint32_t milliseconds);

class YOSThreadCoreImpl final : public YOSThread
{
public:
    typedef YOSThreadManagerImpl Manager;

    YOSThreadCoreImpl(YOSThreadCallback* callback, const wchar_t* name, int32_t priority, uint32_t flags);
    ~YOSThreadCoreImpl() override;

    int32_t Retain() override;
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    uint32_t GetState() override;
    YOSBOOL SetState(uint32_t clearBits, uint32_t setBits) override;
    // Answers 0 when no system thread could be made.
    YOSBOOL Start() override;
    YOSBOOL Stop() override;
    YOSBOOL Suspend() override { return 1; }
    YOSBOOL Resume() override { return 1; }
    YOSBOOL SetPriority(int32_t priority) override;
    int32_t GetPriority() override;
    uint32_t GetId() override { return m_nId; }
    YOSBOOL GetName(YOSString** out) override;
    YOSBOOL IsRunning() override { return (GetState() & YOS_THREAD_STATE_RUNNING) != 0 ? 1 : 0; }
    void Sleep(uint32_t milliseconds) override;
    void Yield(uint32_t flag) override;
    YOSBOOL IsCurrentThread() override;
    YOSBOOL GetEventSource(YOSEventSource** out) override;

    bool IsSystemThread() const { return m_bSystem; }

private:
    friend class YOSRegisteredList<YOSThreadCoreImpl>;

    static void* _ThreadProc(void* self);
    void _Run();
    // Posts the codes through the thread's own source, under the lock.
    void _PostStateEvents(std::initializer_list<uint32_t> codes);

    int32_t m_nRefCount = 1;
    YOSThreadCallback* const m_pCallback; // not retained
    YOSString* m_pName = nullptr;
    uint32_t m_nState;
    int32_t m_nPriority;
    YOSEventSource* m_pEventSource = nullptr;
    YOSThreadEvent* m_pEndEvent = nullptr;
    YOSThreadSync* m_pLock = nullptr;
    const bool m_bSystem;
    pthread_t m_hThread{};
    bool m_bHasThread = false;
    // Set once at registration, before the creator sees the thread.
    YOSThreadManagerImpl* m_pManager = nullptr; // retained
    uint32_t m_nId = 0;
    // Guarded by the manager's list.
    bool m_bRegistered = false;
};

class YOSThreadFactoryImpl final : public YOSThreadFactory
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL CreateThread(YOSThreadCallback* callback, const wchar_t* name, int32_t priority, uint32_t flags,
                         YOSThread** out) override;
    YOSBOOL CreateThreadSync(YOSThreadSync** out) override;
    YOSBOOL CreateThreadExchange(YOSThreadExchange** out) override;
    YOSBOOL CreateThreadEvent(uint32_t mode, YOSBOOL initialState, YOSThreadEvent** out) override;
};

class YOSThreadManagerImpl final : public YOSThreadManager
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL GetThreads(uint32_t requiredBits, uint32_t excludedBits, YOSList** out) override;
    void Sleep(uint32_t milliseconds) override;
    void Yield(uint32_t flag) override;
    YOSBOOL FindThread(YOSThread** out) override;
    YOSBOOL GetEventSource(YOSEventSource** out) override;

    // Called once by the core after all its services exist; threads made
    // before that are not registered.
    void Initialize();
    // Called by the core's shutdown: drops the manager's references to the
    // threads still registered.
    void Shutdown();

private:
    friend class YOSThreadCoreImpl;
    friend class YOSThreadFactoryImpl;

    void _Register(YOSThreadCoreImpl* thread);
    // The release of a registered thread.
    int32_t _ReleaseThread(YOSThreadCoreImpl* thread);

    YOSRegisteredList<YOSThreadCoreImpl> m_threads; // holds the manager's event source
};
