/*
 * Ties the vote window's life to the program's: OnAppStart takes the vote view factory and makes
 * the window, which needs it, and OnAppExit releases them in reverse order. The window's closing
 * and the command word both lead to YSAShutdownQuickVote.
 */
#include "YSAQuickVoteProgram.h"

#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKUtils.h"
#include "YSAAskWindow.h"
#include "yvm/YVMVoteViewFactory.h"

namespace
{
// Set only once the initialization has succeeded, so a repeated start does not redo it and the
// exit undoes it once.
bool s_bMessagesInitialized = false;

void ReleaseWindow()
{
    YSAAskWindow* window = g_pAskWindow;
    // Cleared before Release, so nothing run by the destructor finds a dying window here.
    g_pAskWindow = nullptr;
    if (window != nullptr)
        window->Release();
}
} // namespace

YDKPtr<YVMVoteViewFactory> g_pVoteViewFactory;
YSAAskWindow* g_pAskWindow = nullptr;
std::function<void()> g_quickVoteShutdown;

void YSAShutdownQuickVote()
{
    // The exit releases the window: it waits until the window's handler
    // that asked has returned.
    YDKEndProgram(g_quickVoteShutdown);
}

YOSBOOL YDKApplicationCallbackImpl::OnAppStart(YDK_APPLICATION_ARGS*)
{
    g_pVoteViewFactory.Release();
    if (g_oRoot.IsNull() || !g_oRoot->GetInterface(IID_YVMVoteViewFactory, g_pVoteViewFactory.Receive()) ||
        g_pVoteViewFactory.IsNull())
    {
        g_pVoteViewFactory.Release();
        return 0;
    }
    if (!s_bMessagesInitialized)
        s_bMessagesInitialized = YDKEventManager::InitializeMessages();
    ReleaseWindow();
    g_pAskWindow = new YSAAskWindow();
    return 1;
}

YOSBOOL YDKApplicationCallbackImpl::OnAppExit()
{
    ReleaseWindow();
    g_pVoteViewFactory.Release();
    if (s_bMessagesInitialized)
        YDKEventManager::UninitializeMessages();
    s_bMessagesInitialized = false;
    return 1;
}

YOSBOOL YDKApplicationCallbackImpl::OnCommandLine(YDK_APPLICATION_ARGS* arguments)
{
    // File names and other words are no command. A poll under way ends with
    // the program, unasked.
    if (YDKHasCommandWord(arguments, L"<CLOSE>") && g_pAskWindow != nullptr)
        YSAShutdownQuickVote();
    return 1;
}

int AskProgramMain(const wchar_t* commandLine)
{
    // Declared outside the inner block so that it outlives the application, which holds its
    // address.
    YDKApplicationCallbackImpl callback;
    {
        YDKApplication application(L"bus:quickvote", 3, L"app_quickvote.yrf", &callback, 2,
                                   YDK_FACILITY_GRAPHICS | YDK_FACILITY_WINDOW_SYSTEM);
        application.AddService(&IID_YVMVoteViewFactory);
        application.Run(commandLine);
    }
    return 0;
}
