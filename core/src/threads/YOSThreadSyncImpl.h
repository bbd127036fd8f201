// The synchronisation objects of the thread factory.
#pragma once

#include <pthread.h>

#include "YOSCoreGlobals.h"

// The owning thread may lock again without blocking itself; Lock and Unlock return the pthread
// result, 0 on success.
class YOSThreadSyncImpl final : public YOSThreadSync
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    YOSThreadSyncImpl();
    ~YOSThreadSyncImpl() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    int32_t Lock() override;
    int32_t Unlock() override;

private:
    pthread_mutex_t m_mutex;
};

// Waiters sleep on m_cond and decide by m_bState, so a Set that comes before the Wait is not lost.
class YOSThreadEventImpl final : public YOSThreadEvent
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    YOSThreadEventImpl(uint32_t mode, YOSBOOL initialState);
    ~YOSThreadEventImpl() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    int32_t Pulse() override;
    int32_t Reset() override;
    int32_t Set() override;
    YOSBOOL Wait(uint32_t milliseconds) override;

private:
    int32_t _Wake(bool setState);

    // 1 wakes one waiter and lowers the flag as it leaves; other values wake all and keep it up.
    const uint32_t m_nMode;
    // Guarded by m_mutex once the constructor is done.
    bool m_bState;
    pthread_mutex_t m_mutex;
    pthread_cond_t m_cond;
};

// Holds nothing but its count.
class YOSThreadExchangeImpl final : public YOSThreadExchange
{
public:
    int32_t Retain() override { return __atomic_add_fetch(&m_nRefCount, 1, __ATOMIC_ACQ_REL); }
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    // Increment and Decrement return the new value, Exchange the one it replaced.
    int32_t Increment(int32_t* value) override;
    int32_t Decrement(int32_t* value) override;
    int32_t Exchange(int32_t* value, int32_t newValue) override;

private:
    int32_t m_nRefCount = 1;
};
