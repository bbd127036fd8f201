#include "YSAGradebookProgram.h"

#include <cwchar>

#include "YCMComponentManager.h"
#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKServices.h"
#include "YSAGradebookWindow.h"
#include "YSAProgramDialogs.h"
#include "YVMManager.h"
#include "YDKUtils.h"
#include "yws/YWSWindowSystem.h"

namespace
{
YSAGradebookWindow* s_pGradebookWindow = nullptr;

// The switches the core passes on as file entries; never a file.
bool IsStartSwitch(const wchar_t* word)
{
    return std::wcscmp(word, L"-d") == 0 || std::wcscmp(word, L"-noui") == 0 ||
           std::wcscmp(word, L"-install") == 0 || std::wcscmp(word, L"-silent") == 0;
}
} // namespace

YSAGradebookWindow* YSAGetGradebookWindow()
{
    return s_pGradebookWindow;
}

YOSBOOL YDKApplicationCallbackImpl::OnAppStart(YDK_APPLICATION_ARGS* arguments)
{
    // Without the component manager there is no splash.
    YDKPtr<YCMComponentManager> components;
    if (!g_oRoot.IsNull() && g_oRoot->GetInterface(IID_YCMComponentManager, components.Receive()) &&
        !components.IsNull())
        components->ShowSplashWindow(-1);
    components.Release();

    m_bMessages = YDKEventManager::InitializeMessages();
    // The panels' edit links open the program's own dialogs.
    YSAInstallProgramDialogs();
    YSAGradebookWindow* window = new YSAGradebookWindow();
    if (!window->IsValid())
    {
        // No window to work in: say so instead of running on unseen.
        window->Release();
        const wchar_t* text = YDKGetModuleString(L"STR_ERROR_NO_WINDOW");
        const wchar_t* caption = YDKGetModuleString(L"STR_GRADEBOOK_NAME");
        YDKMessageBox(nullptr, text != nullptr ? text : L"STR_ERROR_NO_WINDOW", caption != nullptr ? caption : L"",
                      YWS_MB_OK | YWS_MB_ICON_ERROR);
        YDKShutdownWhenIdle();
        return 1;
    }
    if (s_pGradebookWindow != nullptr)
        s_pGradebookWindow->Release();
    s_pGradebookWindow = window;
    OnCommandLine(arguments);
    return 1;
}

YOSBOOL YDKApplicationCallbackImpl::OnAppExit()
{
    if (s_pGradebookWindow != nullptr)
        s_pGradebookWindow->Release();
    s_pGradebookWindow = nullptr;
    if (m_bMessages)
        YDKEventManager::UninitializeMessages();
    m_bMessages = false;
    return 1;
}

YOSBOOL YDKApplicationCallbackImpl::OnCommandLine(YDK_APPLICATION_ARGS* arguments)
{
    if (arguments == nullptr)
        return 1;
    for (uint32_t i = 0; i < arguments->wordCount && arguments->words != nullptr; ++i)
    {
        const wchar_t* file = arguments->words[i];
        if (file != nullptr && !IsStartSwitch(file) && s_pGradebookWindow != nullptr)
            s_pGradebookWindow->ImportClasses(file);
    }
    for (uint32_t i = 0; i < arguments->commandCount && arguments->commands != nullptr; ++i)
    {
        const wchar_t* command = arguments->commands[i];
        // Any other word is ignored.
        if (command != nullptr && std::wcscmp(command, L"<CLOSE>") == 0 && s_pGradebookWindow != nullptr)
            s_pGradebookWindow->Close();
    }
    return 1;
}

int GradebookMain(const wchar_t* commandLine)
{
    YDKApplicationCallbackImpl callback;
    // Help is optional until its plug-in is installed everywhere.
    const uint32_t modules = YDK_FACILITY_GRAPHICS | YDK_FACILITY_WINDOW_SYSTEM | YDK_FACILITY_HELP |
                             (YDK_FACILITY_HELP << YDK_FACILITY_OPTIONAL_SHIFT);
    {
        YDKApplication application(L"bus:gradebook", 3, L"app_gradebook.yrf", &callback, 2, modules);
        application.AddService(&IID_YVMManager);
        // The splash and the about window, when the component manager is
        // installed: the loader keeps its plug-in only for a program that
        // asks for it, and nothing fails without it.
        application.AddService(&IID_YCMComponentManager);
        application.Run(commandLine);
    }
    return 0;
}
