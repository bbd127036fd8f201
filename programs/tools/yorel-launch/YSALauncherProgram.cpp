/*
 * Runs the launcher's application and ties the one launchpad to its life: OnAppStart sets up the
 * event messages and makes the launchpad, OnAppExit drops both, and OnCommandLine shuts the system
 * down on "<CLOSE>".
 */
#include "YSALauncherProgram.h"

#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YSALauncherGlobals.h"
#include "YSALaunchpadWindow.h"
#include "yis/YISManager.h"

namespace
{
bool s_bMessagesInitialized = false;
} // namespace

YOSBOOL YDKApplicationCallbackImpl::OnAppStart(YDK_APPLICATION_ARGS*)
{
    if (!s_bMessagesInitialized)
        s_bMessagesInitialized = YDKEventManager::InitializeMessages();
    g_pLaunchpadWindow.Release();
    // Attach takes over the count of one that a new launchpad starts with.
    g_pLaunchpadWindow.Attach(new YSALaunchpadWindow());
    return 1;
}

YOSBOOL YDKApplicationCallbackImpl::OnAppExit()
{
    // The launchpad goes first: its destructor still takes its timers off its event manager.
    g_pLaunchpadWindow.Release();
    if (s_bMessagesInitialized)
        YDKEventManager::UninitializeMessages();
    s_bMessagesInitialized = false;
    return 1;
}

YOSBOOL YDKApplicationCallbackImpl::OnCommandLine(YDK_APPLICATION_ARGS* arguments)
{
    // Case counts: "<close>" is no command.
    if (YDKHasCommandWord(arguments, L"<CLOSE>") && !g_pLaunchpadWindow.IsNull() && !g_oSystem.IsNull())
        g_oSystem->Shutdown(0);
    return 1;
}

int LauncherMain(const wchar_t* commandLine)
{
    // Declared outside the block so that it outlives the application that is given its address.
    YDKApplicationCallbackImpl callback;
    {
        YDKApplication application(L"bus:launch", 3, L"app_launch.yrf", &callback, 2,
                                   YDK_FACILITY_GRAPHICS | YDK_FACILITY_WINDOW_SYSTEM);
        application.AddService(&IID_YISManager);
        application.Run(commandLine);
    }
    return 0;
}
