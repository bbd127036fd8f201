// The process's GTK main loop as the core's main-thread calls see it: whether
// it runs, the GDK lock the core installs, and one-shot calls on the loop.
//
// A caller that waits for the main thread must never hold the GDK lock while
// it waits, and must not wait at all while no main loop runs: the functions
// here let the main-thread calls keep both rules.
#pragma once

class YOSThreadEvent;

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

// Waits without limit for the event, first letting go of the GDK lock the
// calling thread holds (however deep) and taking it back afterwards.
void YOSWaitOutsideGdkLock(YOSThreadEvent* event);

// Queues a one-shot call of the function on the default GLib main context at
// the priority (G_PRIORITY_DEFAULT 0, G_PRIORITY_DEFAULT_IDLE 200), whatever
// thread asks; it runs on the thread that iterates that context.
void YOSInvokeOnMainLoop(void (*function)(void*), void* argument, int priority);
