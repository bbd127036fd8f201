#include "YOSCoreFunctions.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace yoscorefunctions
{
thread_local int32_t t_nThreadId = -1;
int32_t s_nProcessId = -1;

// A forked child is a new process whose one thread is the forking thread:
// both cached ids belong to the parent.
void ForgetCachedIdsInChild()
{
    t_nThreadId = -1;
    __atomic_store_n(&s_nProcessId, -1, __ATOMIC_RELAXED);
}

const int s_nAtForkRegistered = pthread_atfork(nullptr, nullptr, &ForgetCachedIdsInChild);
} // namespace yoscorefunctions

int32_t YOSGetThreadId()
{
    int32_t id = yoscorefunctions::t_nThreadId;
    if (id == -1)
    {
        id = static_cast<int32_t>(::syscall(SYS_gettid));
        yoscorefunctions::t_nThreadId = id;
    }
    return id;
}

int32_t YOSGetProcessId()
{
    int32_t id = __atomic_load_n(&yoscorefunctions::s_nProcessId, __ATOMIC_RELAXED);
    if (id == -1)
    {
        id = static_cast<int32_t>(::getpid());
        __atomic_store_n(&yoscorefunctions::s_nProcessId, id, __ATOMIC_RELAXED);
    }
    return id;
}

timespec YOSDeadlineAfter(clockid_t clock, uint32_t milliseconds)
{
    timespec deadline{};
    clock_gettime(clock, &deadline);
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L)
    {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return deadline;
}
