#include "YOSMainLoop.h"

#include <gdk/gdk.h>
#include <glib.h>
#include <pthread.h>

#include <atomic>

#include "YOSThread.h"
#include "YOSThreadSyncImpl.h"

namespace
{
std::atomic<bool> s_bMainLoopRunning{false};
pthread_mutex_t s_gdkMutex;
bool s_bGdkLockInstalled = false;
// How deep the calling thread holds the GDK lock.
thread_local int t_nGdkLockDepth = 0;

void MainLoopGdkEnter()
{
    pthread_mutex_lock(&s_gdkMutex);
    ++t_nGdkLockDepth;
}

void MainLoopGdkLeave()
{
    --t_nGdkLockDepth;
    pthread_mutex_unlock(&s_gdkMutex);
}

struct MainLoopCall
{
    void (*function)(void*);
    void* argument;
};

gboolean MainLoopRunCall(gpointer data)
{
    MainLoopCall* call = static_cast<MainLoopCall*>(data);
    call->function(call->argument);
    return G_SOURCE_REMOVE;
}

void MainLoopFreeCall(gpointer data)
{
    delete static_cast<MainLoopCall*>(data);
}
} // namespace

void YOSSetMainLoopRunning(bool running)
{
    s_bMainLoopRunning.store(running);
}

bool YOSIsMainLoopRunning()
{
    return s_bMainLoopRunning.load();
}

void YOSInstallGdkLock()
{
    if (s_bGdkLockInstalled)
        return;
    s_bGdkLockInstalled = true;
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&s_gdkMutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    gdk_threads_set_lock_functions(&MainLoopGdkEnter, &MainLoopGdkLeave);
    gdk_threads_init();
}

void YOSEnterGdkLock()
{
    gdk_threads_enter();
}

void YOSLeaveGdkLock()
{
    gdk_threads_leave();
}

YOSBOOL YOSCallUnderGdkLock(YOSMainThreadFn function, void* argument)
{
    gdk_threads_enter();
    const YOSBOOL result = function(argument);
    gdk_threads_leave();
    return result;
}

void YOSWaitOutsideGdkLock(YOSThreadEvent* event)
{
    const int depth = t_nGdkLockDepth;
    for (int i = 0; i < depth; ++i)
        gdk_threads_leave();
    event->Wait(0);
    for (int i = 0; i < depth; ++i)
        gdk_threads_enter();
}

void YOSInvokeOnMainLoop(void (*function)(void*), void* argument, int priority)
{
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, priority);
    g_source_set_callback(source, &MainLoopRunCall, new MainLoopCall{function, argument}, &MainLoopFreeCall);
    g_source_attach(source, nullptr);
    g_source_unref(source);
}

YOSMainThreadQueue::YOSMainThreadQueue() : m_pLock(new YOSThreadSyncImpl())
{
}

YOSMainThreadQueue::~YOSMainThreadQueue()
{
    // Callers still waiting get their calls run rather than never.
    RunAll();
    m_pLock->Release();
}

bool YOSMainThreadQueue::Post(YOSMainThreadFn function, void* argument, YOSThreadEvent* completion,
                              YOSBOOL* result, const std::function<void()>& wake)
{
    m_pLock->Lock();
    // Checked under the lock the main loop's owner takes to drain the queue
    // once the loop has ended: a call is either drained or never queued.
    if (!YOSIsMainLoopRunning())
    {
        m_pLock->Unlock();
        return false;
    }
    // The queue holds its own reference until the event is set.
    completion->Retain();
    m_calls.push_back({function, argument, completion, result});
    if (!m_bProcessing)
        wake();
    m_pLock->Unlock();
    return true;
}

YOSBOOL YOSMainThreadQueue::PostAndWait(YOSMainThreadFn function, void* argument,
                                        const std::function<void()>& wake)
{
    YOSThreadEvent* completion = new YOSThreadEventImpl(0, 0);
    YOSBOOL result = 0;
    if (Post(function, argument, completion, &result, wake))
        YOSWaitOutsideGdkLock(completion);
    else
        result = YOSCallUnderGdkLock(function, argument);
    completion->Release();
    return result;
}

void YOSMainThreadQueue::RunAll()
{
    gdk_threads_enter();
    m_pLock->Lock();
    m_bProcessing = true;
    while (!m_calls.empty())
    {
        const Call call = m_calls.front();
        m_calls.pop_front();
        m_pLock->Unlock();
        *call.result = call.function(call.argument);
        call.completion->Set();
        call.completion->Release();
        m_pLock->Lock();
    }
    m_bProcessing = false;
    m_pLock->Unlock();
    gdk_threads_leave();
}

size_t YOSMainThreadQueue::Count()
{
    m_pLock->Lock();
    const size_t count = m_calls.size();
    m_pLock->Unlock();
    return count;
}
