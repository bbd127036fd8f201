// The process's GTK main loop as the core's main-thread calls see it: whether
// it runs, the GDK lock the core installs, and one-shot calls on the loop.
//
// A caller that waits for the main thread must never hold the GDK lock while
// it waits, and must not wait at all while no main loop runs: the functions
// here let the main-thread calls keep both rules.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>

#include "YOSSystem.h"

class YOSThreadEvent;
class YOSThreadSync;

// Set around the program's main loop. While it is clear nothing services the
// main-thread queues, so a main-thread call runs at once on its own thread.
void YOSSetMainLoopRunning(bool running);
bool YOSIsMainLoopRunning();

// Installs a recursive mutex as GDK's lock and initialises GDK's thread
// support; once per process, later calls do nothing. Must run on the main
// thread before the main loop starts.
void YOSInstallGdkLock();

// The GDK lock (recursive once installed; nothing before).
void YOSEnterGdkLock();
void YOSLeaveGdkLock();
// Runs the function on the calling thread under the GDK lock.
YOSBOOL YOSCallUnderGdkLock(YOSMainThreadFn function, void* argument);

// Waits without limit for the event, first letting go of the GDK lock the
// calling thread holds (however deep) and taking it back afterwards.
void YOSWaitOutsideGdkLock(YOSThreadEvent* event);

// Queues a one-shot call of the function on the default GLib main context at
// the priority (G_PRIORITY_DEFAULT 0, G_PRIORITY_DEFAULT_IDLE 200), whatever
// thread asks; it runs on the thread that iterates that context.
void YOSInvokeOnMainLoop(void (*function)(void*), void* argument, int priority);

// Calls other threads hand to the main thread, run there in arrival order
// under the GDK lock; each caller waits for its own.
class YOSMainThreadQueue
{
public:
    YOSMainThreadQueue();
    ~YOSMainThreadQueue();
    YOSMainThreadQueue(const YOSMainThreadQueue&) = delete;
    YOSMainThreadQueue& operator=(const YOSMainThreadQueue&) = delete;

    // Queues the call unless no main loop runs (then it answers false and
    // the caller runs the call itself). `wake` runs under the queue's lock
    // when nobody is working through the queue, to get the main loop to it.
    // The completion is set once *result holds the function's result.
    bool Post(YOSMainThreadFn function, void* argument, YOSThreadEvent* completion, YOSBOOL* result,
              const std::function<void()>& wake);
    // Posts the call and waits outside the GDK lock until it has run; runs
    // it here when it cannot be posted.
    YOSBOOL PostAndWait(YOSMainThreadFn function, void* argument, const std::function<void()>& wake);
    // Runs the queued calls, also those queued meanwhile; on the main thread.
    void RunAll();
    size_t Count();

private:
    struct Call
    {
        YOSMainThreadFn function;
        void* argument;
        YOSThreadEvent* completion;
        YOSBOOL* result;
    };

    YOSThreadSync* m_pLock;
    bool m_bProcessing = false;
    std::deque<Call> m_calls;
};
