/*
 * Starts, commands and ends the tools program. ToolsMain hands a callback object to the
 * application, whose start fetches the two managers into the shared state and makes the toolbox
 * manager. Command words then act on that manager through a global pointer, which is null before a
 * successful start and after the exit. The exit closes the toolboxes, drops the manager and
 * services, and undoes the message setup; a failed start uses it for cleaning up too.
 */
#include "YSAToolsProgram.h"

#include <cwchar>

#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKUtils.h"
#include "YOMObjectView.h"
#include "YSAToolsGlobals.h"
#include "YSAToolsWindowManager.h"
#include "yis/YISManager.h"
#include "yom/YOMObjectModel.h"

namespace
{
// Remembers whether the message setup succeeded, so that the exit undoes it just once and not at
// all after a failure.
bool s_bMessagesInitialized = false;
} // namespace

// Holds the one reference made by `new` in OnAppStart; OnAppExit gives it up with Release.
YSAToolsWindowManager* g_pToolsWindowManager = nullptr;

// Made at the first call, so it does not depend on the order in which global objects are
// constructed.
YSA_TOOLS_STATE& YSAToolsState()
{
    static YSA_TOOLS_STATE state;
    return state;
}

// Without an event factory the five numbers keep the values they had, 0 at first.
bool YSARegisterToolsEventTypes()
{
    if (g_oEventFactory.IsNull())
        return false;
    YSA_TOOLS_STATE& state = YSAToolsState();
    state.editorToolsEvent = g_oEventFactory->RegisterEventType(&YOM_EVENT_TYPE_EDITOR_TOOLS);
    state.interactiveEvent = g_oEventFactory->RegisterEventType(&YIS_EVENT_TYPE_MANAGER);
    state.applicationEvent = g_oEventFactory->RegisterEventType(&YOS_EVENT_TYPE_APPLICATION);
    state.colorPickerEvent = g_oEventFactory->RegisterEventType(&YSA_EVENT_TYPE_COLOR_PICKER);
    state.windowEvent = g_oEventFactory->RegisterEventType(&YDK_EVENT_TYPE_KIT);
    return true;
}

void YSAShutdownTools()
{
    // The shutdown runs the program's exit at once, which releases the
    // toolboxes and their manager: it waits until the toolbox or manager
    // that asked for it has returned to the main loop.
    YDKEndProgram(YSAToolsState().shutdown);
}

YOSBOOL YDKApplicationCallbackImpl::OnAppStart(YDK_APPLICATION_ARGS*)
{
    s_bMessagesInitialized = YDKEventManager::InitializeMessages();
    YSARegisterToolsEventTypes();
    YSA_TOOLS_STATE& state = YSAToolsState();
    if (g_oRoot.IsNull() ||
        !g_oRoot->GetInterface(IID_YOMEditorToolsManager, state.editorToolsManager.Receive()) ||
        state.editorToolsManager.IsNull() ||
        !g_oRoot->GetInterface(IID_YISManager, state.interactiveManager.Receive()) ||
        state.interactiveManager.IsNull())
    {
        // The exit copes with a half-finished start: the manager is still null and either service
        // may be missing.
        OnAppExit();
        return 0;
    }
    g_pToolsWindowManager = new YSAToolsWindowManager();
    return 1;
}

YOSBOOL YDKApplicationCallbackImpl::OnAppExit()
{
    if (g_pToolsWindowManager != nullptr)
    {
        // The toolboxes close while the global pointer is still valid. It is cleared before the
        // Release, so code that runs during the release finds null instead of a dying object.
        g_pToolsWindowManager->CloseToolsWindows();
        YSAToolsWindowManager* manager = g_pToolsWindowManager;
        g_pToolsWindowManager = nullptr;
        manager->Release();
    }
    YSA_TOOLS_STATE& state = YSAToolsState();
    state.editorToolsManager.Release();
    state.interactiveManager.Release();
    if (s_bMessagesInitialized)
        YDKEventManager::UninitializeMessages();
    s_bMessagesInitialized = false;
    return 1;
}

// Null arguments refresh the toolboxes; otherwise the words are carried out.
YOSBOOL YDKApplicationCallbackImpl::OnCommandLine(YDK_APPLICATION_ARGS* arguments)
{
    if (g_pToolsWindowManager == nullptr)
        return 1;
    if (arguments == nullptr)
    {
        g_pToolsWindowManager->RefreshToolsWindows();
        return 1;
    }
    // File names are ignored; the words run in their order, exactly as written.
    for (uint32_t i = 0; i < arguments->commandCount && g_pToolsWindowManager != nullptr; ++i)
    {
        // The loop tests the manager before each word, so the remaining words are dropped once
        // OnAppExit has cleared it.
        const wchar_t* word = arguments->commands[i];
        if (word == nullptr)
            continue;
        if (std::wcscmp(word, L"<CLOSE>") == 0)
            g_pToolsWindowManager->CloseToolsWindows();
        else if (std::wcscmp(word, L"<TOGGLE>") == 0)
            g_pToolsWindowManager->ShowToolsWindows(true);
    }
    return 1;
}

int ToolsMain(const wchar_t* commandLine)
{
    // Declared outside the inner block so that it outlives the application, which keeps using its
    // address.
    YDKApplicationCallbackImpl callback;
    {
        YDKApplication application(L"bus:tools", 3, L"app_tools.yrf", &callback, 2,
                                   YDK_FACILITY_GRAPHICS | YDK_FACILITY_WINDOW_SYSTEM);
        application.AddService(&IID_YOMObjectFactory);
        application.AddService(&IID_YOMEditorToolsManager);
        application.AddService(&IID_YISManager);
        application.Run(commandLine);
    }
    return 0;
}
