/*
 * Puts pthread primitives and atomic operations behind reference-counted interfaces: a recursive
 * lock, an event to wait on, and arithmetic on counters the caller owns. The event keeps a flag
 * under its own mutex: Set raises it and wakes waiters, Wait blocks until it is up, Reset lowers
 * it. In mode 1 a successful Wait also lowers the flag; in other modes it stays up until Reset.
 */
#include "YOSThreadSyncImpl.h"

#include "YOSCoreFunctions.h"

#include <cerrno>
#include <ctime>

YOSThreadSyncImpl::YOSThreadSyncImpl()
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // A thread holding the lock may take it again, and must unlock as often as it locked before
    // another thread gets in.
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

YOSThreadSyncImpl::~YOSThreadSyncImpl()
{
    pthread_mutex_destroy(&m_mutex);
}

YOSBOOL YOSThreadSyncImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSThreadSync>(this, id, out);
}

int32_t YOSThreadSyncImpl::Lock()
{
    return pthread_mutex_lock(&m_mutex);
}

int32_t YOSThreadSyncImpl::Unlock()
{
    return pthread_mutex_unlock(&m_mutex);
}

// Only the low byte of initialState counts: 1 starts the event set, 0x100 does not.
YOSThreadEventImpl::YOSThreadEventImpl(uint32_t mode, YOSBOOL initialState)
    : m_nMode(mode), m_bState((initialState & 0xFF) != 0)
{
    pthread_mutex_init(&m_mutex, nullptr);
    // Deadlines on the monotonic clock, so that a change of the wall clock
    // neither ends a wait early nor stretches it.
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&m_cond, &attr);
    pthread_condattr_destroy(&attr);
}

YOSThreadEventImpl::~YOSThreadEventImpl()
{
    pthread_cond_destroy(&m_cond);
    pthread_mutex_destroy(&m_mutex);
}

YOSBOOL YOSThreadEventImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSThreadEvent>(this, id, out);
}

// The signal may precede the change of the flag: a woken waiter needs the mutex before it can
// look, and this holds it until both are done.
int32_t YOSThreadEventImpl::_Wake(bool setState)
{
    pthread_mutex_lock(&m_mutex);
    if (m_nMode == 1)
        pthread_cond_signal(&m_cond);
    else
        pthread_cond_broadcast(&m_cond);
    if (setState)
        m_bState = true;
    return pthread_mutex_unlock(&m_mutex);
}

int32_t YOSThreadEventImpl::Set()
{
    return _Wake(true);
}

// Wakes without setting: a waiter returns only when the state is set, so a
// pulse alone releases nobody.
int32_t YOSThreadEventImpl::Pulse()
{
    return _Wake(false);
}

int32_t YOSThreadEventImpl::Reset()
{
    pthread_mutex_lock(&m_mutex);
    m_bState = false;
    return pthread_mutex_unlock(&m_mutex);
}

YOSBOOL YOSThreadEventImpl::Wait(uint32_t milliseconds)
{
    // Fixed once, so that wake-ups which find the flag down do not extend the limit. For 0
    // milliseconds the wait has no limit and the deadline goes unused.
    const timespec deadline = YOSDeadlineAfter(CLOCK_MONOTONIC, milliseconds);
    pthread_mutex_lock(&m_mutex);
    while (!m_bState)
    {
        const int rc = milliseconds == 0 ? pthread_cond_wait(&m_cond, &m_mutex)
                                         : pthread_cond_timedwait(&m_cond, &m_mutex, &deadline);
        // A flag raised just as the time ran out still counts as success.
        if (rc != 0 && !m_bState)
        {
            pthread_mutex_unlock(&m_mutex);
            return 0;
        }
    }
    // Lowered under the same lock that saw it raised, so one Set lets one waiter through; two Sets
    // before a Wait count as one.
    if (m_nMode == 1)
        m_bState = false;
    pthread_mutex_unlock(&m_mutex);
    return 1;
}

int32_t YOSThreadExchangeImpl::Release()
{
    const int32_t count = __atomic_sub_fetch(&m_nRefCount, 1, __ATOMIC_ACQ_REL);
    if (count == 0)
        delete this;
    return count;
}

YOSBOOL YOSThreadExchangeImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSThreadExchange>(this, id, out);
}

int32_t YOSThreadExchangeImpl::Increment(int32_t* value)
{
    return __atomic_add_fetch(value, 1, __ATOMIC_ACQ_REL);
}

int32_t YOSThreadExchangeImpl::Decrement(int32_t* value)
{
    return __atomic_sub_fetch(value, 1, __ATOMIC_ACQ_REL);
}

int32_t YOSThreadExchangeImpl::Exchange(int32_t* value, int32_t newValue)
{
    return __atomic_exchange_n(value, newValue, __ATOMIC_ACQ_REL);
}
