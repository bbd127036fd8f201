#include "YOSTray.h"

#include "YDKGlobals.h"
#include "YOSCore.h"

bool YOSCreateTray(YOSRoot* root)
{
    YDKPtr<YOSInterface> windowSystem;
    if (root == nullptr || !root->GetInterface(IID_YWSWindowSystem, windowSystem.Receive()) || windowSystem.IsNull())
    {
        YDK_LOG(YOS_LOG_STATUS, nullptr, L"No window system: the system program runs without tray");
        return false;
    }
    // The window system has no system window to give yet.
    YDK_LOG(YOS_LOG_STATUS, nullptr, L"The window system has no system window: the system program runs without tray");
    return false;
}

void YOSDestroyTray()
{
}

bool YOSShowSettings(const wchar_t*)
{
    return false;
}
