// The program's main loop: the single-instance pipe, the hidden application
// window whose dispatchers carry the core's progress to the GTK main thread,
// the program events, and the calls other threads post to the main thread.
#pragma once

#include "YOSCore.h"
#include "YOSSystem.h"

class YOSCoreImpl;

// YOSCore::RunApplication of the core; on the GTK main thread only.
YOSBOOL YOSRunApplication(YOSCoreImpl* core, const wchar_t* applicationId, uint32_t applicationFlags,
                          YOSCoreCallback callback, void* user, const YOSIID* wantedIds, uint32_t idCount,
                          const wchar_t* commandLine);

// The core callback the program's main loop gives the core: it hands every
// call on to the program's callback, turns the core's codes into program
// events and drives the main loop.
struct YOSAppGlueCallback
{
    static uint32_t YOSCoreCallback(void* user, uint32_t kind, void* record);
};

// Runs the function on the GTK main thread of the running application and
// waits for it; at once (under the GDK lock) on that thread or when no main
// loop runs. Answers the function's result.
YOSBOOL YOSAppPostAndWait(YOSMainThreadFn function, void* argument);

// Sets up the single-instance pipe of the application in the per-user
// folder: true for the first instance, which then watches the pipe. A second
// instance writes its command line into the pipe and answers false with
// *forwarded set; any failure answers false with *forwarded clear.
bool SetupAppSingleInstance(const wchar_t* applicationId, const wchar_t* commandLine, bool* forwarded);
// Stops watching the pipe and closes it (the lock goes with it).
void CloseAppSingleInstance();
