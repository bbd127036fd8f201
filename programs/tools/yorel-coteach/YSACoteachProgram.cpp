/*
 * Runs a short-lived application whose start callback looks up the system program and launches it
 * with one fixed command word.
 */
#include "YSACoteachProgram.h"

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YOSApplication.h"

const wchar_t* const YSA_COTEACH_LAUNCH_WORD = L"\"<COMMAND NAME=\"APS_COTEACH_LAUNCH\"/>\"";

YOSBOOL YDKApplicationCallbackImpl::OnAppStart(YDK_APPLICATION_ARGS*)
{
    // No system program known: nothing is sent and nothing is said.
    YDKPtr<YOSApplication> system;
    // The manager is tested before the lookup that goes through it.
    if (!g_oApplicationManager.IsNull() && g_oApplicationManager->FindApplication(L"bus:system", &system) &&
        !system.IsNull())
    {
        YDKPtr<YOSApplicationInstance> instance;
        system->Launch(YSA_COTEACH_LAUNCH_WORD, &instance);
    }
    return 0;
}

int CoteachMain(const wchar_t* commandLine)
{
    // Declared outside the block so that it outlives the application, which is given its address.
    YDKApplicationCallbackImpl callback;
    {
        YDKApplication application(L"bus:quickcollaborate", 3, nullptr, &callback, 2, YDK_FACILITY_WINDOW_SYSTEM);
        application.Run(commandLine);
    }
    return 0;
}
