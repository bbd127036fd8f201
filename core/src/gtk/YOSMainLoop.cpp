#include "YOSMainLoop.h"

#include <gdk/gdk.h>
#include <glib.h>
#include <pthread.h>

#include <atomic>

#include "YOSThread.h"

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
