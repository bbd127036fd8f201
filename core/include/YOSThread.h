// Threads and synchronisation. Every thread of the suite is made through the
// core's thread factory; all core locks are recursive mutexes.
#pragma once

#include "YOSInterface.h"

class YOSString;
class YOSList;
class YOSEventSource;

// Thread state word.
constexpr uint32_t YOS_THREAD_STATE_RUNNING = 0x1;
constexpr uint32_t YOS_THREAD_STATE_SUSPENDED = 0x2;
// Named "System Thread", not listed by the manager, posts no events.
constexpr uint32_t YOS_THREAD_FLAG_SYSTEM = 0x10000000;

class YOSThread : public YOSInterface
{
public:
    virtual uint32_t GetState() = 0;
    virtual YOSBOOL SetState(uint32_t clearBits, uint32_t setBits) = 0;
    virtual YOSBOOL Start() = 0;
    // Waits for the callback to end unless called from the thread itself.
    virtual YOSBOOL Stop() = 0;
    virtual YOSBOOL Suspend() = 0;
    virtual YOSBOOL Resume() = 0;
    virtual YOSBOOL SetPriority(int32_t priority) = 0;
    virtual int32_t GetPriority() = 0;
    virtual uint32_t GetId() = 0;
    virtual YOSBOOL GetName(YOSString** out) = 0;
    virtual YOSBOOL IsRunning() = 0;
    virtual void Sleep(uint32_t milliseconds) = 0;
    virtual void Yield(uint32_t flag) = 0;
    virtual YOSBOOL IsCurrentThread() = 0;
    virtual YOSBOOL GetEventSource(YOSEventSource** out) = 0;
};

// A recursive mutex. Lock and Unlock answer the system call's result (0 on success).
class YOSThreadSync : public YOSInterface
{
public:
    virtual int32_t Lock() = 0;
    virtual int32_t Unlock() = 0;
};

// Mode 1 wakes one waiter and a successful wait clears the state; any other
// mode wakes all waiters and the state stays set until Reset.
class YOSThreadEvent : public YOSInterface
{
public:
    virtual int32_t Pulse() = 0;
    virtual int32_t Reset() = 0;
    virtual int32_t Set() = 0;
    // 1 when the event was or became set; 0 on time-out. 0 ms waits without limit.
    virtual YOSBOOL Wait(uint32_t milliseconds) = 0;
};

// Atomic read-modify-write on a 32-bit value; every reference count rests on it.
class YOSThreadExchange : public YOSInterface
{
public:
    virtual int32_t Increment(int32_t* value) = 0;
    virtual int32_t Decrement(int32_t* value) = 0;
    // Answers the old value.
    virtual int32_t Exchange(int32_t* value, int32_t newValue) = 0;
};

class YOSThreadFactory : public YOSInterface
{
public:
    virtual YOSBOOL CreateThread(YOSThreadCallback* callback, const wchar_t* name, int32_t priority,
                                 uint32_t flags, YOSThread** out) = 0;
    virtual YOSBOOL CreateThreadSync(YOSThreadSync** out) = 0;
    virtual YOSBOOL CreateThreadExchange(YOSThreadExchange** out) = 0;
    virtual YOSBOOL CreateThreadEvent(uint32_t mode, YOSBOOL initialState, YOSThreadEvent** out) = 0;
};

class YOSThreadManager : public YOSInterface
{
public:
    virtual YOSBOOL GetThreads(uint32_t requiredBits, uint32_t excludedBits, YOSList** out) = 0;
    virtual void Sleep(uint32_t milliseconds) = 0;
    virtual void Yield(uint32_t flag) = 0;
    virtual YOSBOOL FindThread(YOSThread** out) = 0;
    virtual YOSBOOL GetEventSource(YOSEventSource** out) = 0;
};
