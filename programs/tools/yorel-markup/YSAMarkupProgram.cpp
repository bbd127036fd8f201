/*
 * Starts, feeds and ends the markup program. MarkupMain runs the application with one callback:
 * OnAppStart fetches four services into the shared state and makes the window, OnCommandLine
 * passes the words of later starts to that window, and OnAppExit releases the window before the
 * services. The state and the window pointer have no lock.
 */
#include "YSAMarkupProgram.h"

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKUtils.h"
#include "YOMObjectView.h"
#include "YSAMarkupFiles.h"
#include "YSAMarkupGlobals.h"
#include "YSAMarkupWindow.h"
#include "yom/YOMObjectModel.h"

namespace
{
void ReleaseServices()
{
    YSA_MARKUP_STATE& state = YSAMarkupState();
    state.objectFactory.Release();
    state.viewFactory.Release();
    state.editorToolsManager.Release();
    state.settingsManager.Release();
}
} // namespace

YSAMarkupWindow* g_pMarkupWindow = nullptr;

YSA_MARKUP_STATE& YSAMarkupState()
{
    static YSA_MARKUP_STATE state;
    return state;
}

// A clock put in the state wins over the system's. With neither, the all-zero time comes back,
// which YSAIsTimeSet reads as not set.
YOS_SYSTEM_TIME YSAMarkupNow()
{
    YSA_MARKUP_STATE& state = YSAMarkupState();
    if (state.clock)
        return state.clock();
    return g_oSystem.IsNull() ? YOS_SYSTEM_TIME{} : g_oSystem->GetLocalTime();
}

void YSAShutdownMarkup()
{
    // The exit releases the window: it waits until the window's handler
    // that asked has returned.
    YDKEndProgram(YSAMarkupState().shutdown);
}

YOSBOOL YDKApplicationCallbackImpl::OnAppStart(YDK_APPLICATION_ARGS* arguments)
{
    YSA_MARKUP_STATE& state = YSAMarkupState();
    // The chain stops at the first service that is missing; ReleaseServices then drops those
    // already received, so a failed start keeps none.
    if (g_oRoot.IsNull() || !g_oRoot->GetInterface(IID_YOMObjectFactory, state.objectFactory.Receive()) ||
        state.objectFactory.IsNull() ||
        !g_oRoot->GetInterface(IID_YOMCanvasViewFactory, state.viewFactory.Receive()) ||
        state.viewFactory.IsNull() ||
        !g_oRoot->GetInterface(IID_YOMEditorToolsManager, state.editorToolsManager.Receive()) ||
        state.editorToolsManager.IsNull() ||
        !g_oRoot->GetInterface(IID_YOMSettingsManager, state.settingsManager.Receive()) ||
        state.settingsManager.IsNull())
    {
        ReleaseServices();
        return 0;
    }
    const YSA_MARKUP_REQUEST request = YSAReadMarkupRequest(arguments);
    // Only the first path is opened at the start: of a.ink and b.ink, a.ink.
    g_pMarkupWindow = new YSAMarkupWindow(request.paths.empty() ? nullptr : request.paths[0].c_str());
    return 1;
}

YOSBOOL YDKApplicationCallbackImpl::OnAppExit()
{
    // Its last release saves the markup.
    YSAMarkupWindow* window = g_pMarkupWindow;
    // Cleared before the release, so that a command line coming in during the last save finds no
    // window.
    g_pMarkupWindow = nullptr;
    if (window != nullptr)
        window->Release();
    ReleaseServices();
    return 1;
}

YOSBOOL YDKApplicationCallbackImpl::OnCommandLine(YDK_APPLICATION_ARGS* arguments)
{
    if (arguments == nullptr)
        return 0;
    const YSA_MARKUP_REQUEST request = YSAReadMarkupRequest(arguments);
    if (g_pMarkupWindow == nullptr)
        return 1;
    // The window lives until the exit, which waits for this handler: each
    // path is still opened after a save of the page before it.
    YSAMarkupWindow* window = g_pMarkupWindow;
    // Keeps the window alive through the calls below. Paths a and b save the present page, load a,
    // save a, then load b.
    window->Retain();
    if (request.close)
        window->CloseWindow();
    for (const std::wstring& path : request.paths)
        window->SaveMarkup(path.c_str());
    window->Release();
    return 1;
}

int MarkupMain(const wchar_t* commandLine)
{
    // Declared outside the inner block: the application holds its address and is destroyed first,
    // at that block's end.
    YDKApplicationCallbackImpl callback;
    {
        YDKApplication application(L"bus:markup", 3, L"app_markup.yrf", &callback, 2,
                                   YDK_FACILITY_GRAPHICS | YDK_FACILITY_WINDOW_SYSTEM | YDK_FACILITY_MULTIMEDIA |
                                       (YDK_FACILITY_HELP << YDK_FACILITY_OPTIONAL_SHIFT));
        application.AddService(&IID_YOMCanvasViewFactory);
        application.AddService(&IID_YOMEditorToolsManager);
        application.AddService(&IID_YOMSettingsManager);
        application.AddService(&IID_YOMObjectFactory);
        application.Run(commandLine);
    }
    return 0;
}
