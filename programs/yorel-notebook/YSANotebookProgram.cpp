/*
 * Runs the notebook process: it registers the services, runs the application object and turns the
 * outcome into an exit code. The start callback fetches the factories, reads the command line and
 * builds the main window, and the exit callback takes these down again. The window pointer, the
 * factories and the pending tools launch are shared through file-level variables, so the order of
 * release at exit matters. A count of running notebooks decides which process shows the splash,
 * starts the tools program and ends it.
 */
#include "YSANotebookProgram.h"

#include <glib.h>

#include <string>
#include <vector>

#include "YDKFacilities.h"
#include "YCMComponentManager.h"
#include "YDKGlobals.h"
#include "YOMObjectView.h"
#include "YOSApplication.h"
#include "YOSDebug.h"
#include "YSANotebookStart.h"
#include "YSANotebookWindow.h"
#include "yis/YISManager.h"
#include "yom/YOMObjectModel.h"
#include "yvm/YVMVoteViewFactory.h"

namespace
{
YSANotebookWindow* s_pNotebookWindow = nullptr;
YDKPtr<YOMObjectFactory> s_oObjectFactory;
YDKPtr<YOMCanvasViewFactory> s_oViewFactory;
YDKPtr<YVMVoteViewFactory> s_oVoteFactory;
uint32_t s_nDocumentEventType = 0;

// Copies the words into owned strings. A null array gives an empty list and null entries are
// dropped, so the result can be shorter than `count`.
std::vector<std::wstring> YSAWords(uint32_t count, wchar_t** words)
{
    std::vector<std::wstring> out;
    for (uint32_t i = 0; words != nullptr && i < count; ++i)
        if (words[i] != nullptr)
            out.emplace_back(words[i]);
    return out;
}

// The running notebooks, this process among them; 0 when the list cannot
// be read.
uint32_t YSANotebookCount()
{
    if (g_oApplicationManager.IsNull())
        return 0;
    YDKPtr<YOSApplication> application;
    if (!g_oApplicationManager->FindApplication(L"bus:notebook", &application) || application.IsNull())
        return 0;
    YDKPtr<YOSList> instances;
    if (!application->GetInstances(&instances) || instances.IsNull())
        return 0;
    return instances->GetCount();
}

YDKPtr<YOSApplication> YSAFindTools()
{
    YDKPtr<YOSApplication> tools;
    if (!g_oApplicationManager.IsNull())
        g_oApplicationManager->FindApplication(L"bus:tools", &tools);
    return tools;
}

// The tools program's start would share the processor with the notebook's
// own: it is launched from the main loop once the main window is up and its
// first lesson loaded.
guint s_nToolsLaunch = 0;

gboolean YSALaunchTools(gpointer)
{
    // The id is cleared first because returning G_SOURCE_REMOVE destroys the source; OnAppExit
    // would otherwise remove an id that no longer exists.
    s_nToolsLaunch = 0;
    YDKPtr<YOSApplication> tools = YSAFindTools();
    if (!tools.IsNull())
    {
        YDKPtr<YOSApplicationInstance> instance;
        tools->Launch(nullptr, &instance);
    }
    return G_SOURCE_REMOVE;
}

void YSALaunchToolsLater()
{
    // A nonzero id means a launch is already waiting, so a second call adds no second one.
    if (s_nToolsLaunch == 0)
        s_nToolsLaunch = g_idle_add(&YSALaunchTools, nullptr);
}
} // namespace

YSANotebookWindow* YSAGetNotebookWindow()
{
    return s_pNotebookWindow;
}

void YDKApplicationCallbackImpl::_ReleaseFactories()
{
    s_oViewFactory.Release();
    s_oObjectFactory.Release();
    s_oVoteFactory.Release();
}

YOSBOOL YDKApplicationCallbackImpl::OnAppStart(YDK_APPLICATION_ARGS* arguments)
{
    // The count includes this process, so 1 means that no other notebook runs. An unreadable list
    // counts 0, and then neither the splash nor the tools program is started from here.
    const bool only = YSANotebookCount() == 1;
    if (!g_oEventFactory.IsNull())
        s_nDocumentEventType = g_oEventFactory->RegisterEventType(&YOM_EVENT_TYPE_DOCUMENT);

    // Each slot is the address inside one of the file-level pointers, so filling the table's slots
    // fills those pointers directly.
    struct
    {
        const YOSIID& id;
        void** slot;
        const wchar_t* message;
    } const factories[] = {
        {IID_YOMObjectFactory, s_oObjectFactory.Receive(), L"Unable to get pointer to the Object Model Factory"},
        {IID_YOMCanvasViewFactory, s_oViewFactory.Receive(), L"Unable to get pointer to the Object View Factory"},
        {IID_YVMVoteViewFactory, s_oVoteFactory.Receive(), L"Unable to get pointer to the Vote View Factory"},
    };
    for (const auto& factory : factories)
    {
        if (!g_oRoot.IsNull() && g_oRoot->GetInterface(factory.id, factory.slot) && *factory.slot != nullptr)
            continue;
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"%ls", factory.message);
        // One missing factory fails the whole start: those already received are given back, and
        // the flag lets NotebookMain return 1 once the application has ended.
        _ReleaseFactories();
        m_bStartFailed = true;
        return 0;
    }

    bool badConnect = false;
    const YSA_START_REQUEST request =
        arguments != nullptr
            ? YSAReadStartRequest(YSAWords(arguments->wordCount, arguments->words),
                                  YSAWords(arguments->commandCount, arguments->commands), &badConnect)
            : YSA_START_REQUEST();
    if (badConnect)
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"A CONNECT command names no readable device id; it is ignored");
    // The lesson is read while the window is built; the window's open takes it.
    if (!request.document.empty())
        s_oViewFactory->LoadAhead(request.document.c_str());

    if (only)
    {
        YDKPtr<YCMComponentManager> components;
        if (g_oRoot->GetInterface(IID_YCMComponentManager, components.Receive()) && !components.IsNull())
            components->ShowSplashWindow(-1);
    }

    // An empty document is passed as null, and the device only with the CONNECT flag; otherwise
    // its three zeros would be taken for a requested device.
    s_pNotebookWindow =
        new YSANotebookWindow(request.document.empty() ? nullptr : request.document.c_str(), request.flags,
                              (request.flags & YSA_START_CONNECT) != 0 ? request.device : nullptr,
                              request.showProperties);
    // There are further files only when there is a first document. While that one's load is
    // pending, OpenExternalFile hands each of these to another notebook process.
    for (const std::wstring& file : request.moreFiles)
        s_pNotebookWindow->OpenExternalFile(file.c_str());
    if (only)
        s_pNotebookWindow->WhenStarted(&YSALaunchToolsLater);
    return 1;
}

YOSBOOL YDKApplicationCallbackImpl::OnAppExit()
{
    // A launch still waiting is cancelled, so that it cannot start the tools program after the
    // code below has decided whether to end it.
    if (s_nToolsLaunch != 0)
        g_source_remove(s_nToolsLaunch);
    s_nToolsLaunch = 0;
    // The window and its views go before the factories are released.
    if (s_pNotebookWindow != nullptr)
        s_pNotebookWindow->Release();
    s_pNotebookWindow = nullptr;
    _ReleaseFactories();
    if (g_oApplicationManager.IsNull())
        return 1;
    // As at the start, this process is still expected in the list, so 1 means the last notebook is
    // closing. With 0, an unreadable list, the tools program is left running.
    const uint32_t notebooks = YSANotebookCount();
    if (notebooks != 1)
    {
        YDK_LOG(YOS_LOG_STATUS, nullptr, L"%u notebooks run: the tools program stays", notebooks);
        return 1;
    }
    YDKPtr<YOSApplication> tools = YSAFindTools();
    if (!tools.IsNull())
        tools->Terminate(0);
    return 1;
}

// Opens the file words in the running window. Switches and words that decode to an empty path are
// skipped, and the command words are not read here.
YOSBOOL YDKApplicationCallbackImpl::OnCommandLine(YDK_APPLICATION_ARGS* arguments)
{
    if (arguments == nullptr || s_pNotebookWindow == nullptr)
        return 1;
    for (const std::wstring& word : YSAWords(arguments->wordCount, arguments->words))
    {
        if (YSAIsStartSwitch(word))
            continue;
        const std::wstring path = YSADecodeFileEntry(word);
        if (!path.empty())
            s_pNotebookWindow->OpenExternalFile(path.c_str());
    }
    return 1;
}

int NotebookMain(const wchar_t* commandLine)
{
    // Declared before the application, which is given its address, so that it is destroyed after
    // it.
    YDKApplicationCallbackImpl callback;
    // Multimedia and help are optional: without them lessons still open and
    // edit, only their sounds and the help topics are missing.
    const uint32_t modules = YDK_FACILITY_GRAPHICS | YDK_FACILITY_WINDOW_SYSTEM | YDK_FACILITY_DEVICE_SYSTEM |
                             YDK_FACILITY_MULTIMEDIA | YDK_FACILITY_HELP |
                             ((YDK_FACILITY_MULTIMEDIA | YDK_FACILITY_HELP) << YDK_FACILITY_OPTIONAL_SHIFT);
    // Kept outside the block so that it outlives the application object, which is destroyed before
    // the exit status is read.
    bool failed = false;
    {
        YDKApplication application(L"bus:notebook", 2, L"app_notebook.yrf", &callback, 2, modules);
        application.AddService(&IID_YOMCanvasViewFactory);
        application.AddService(&IID_YOMObjectFactory);
        application.AddService(&IID_YVMVoteViewFactory);
        application.AddService(&IID_YISManager);
        // The splash at the first start and the about dialog.
        application.AddService(&IID_YCMComponentManager);
        // The loader keeps every document serializer plug-in for it.
        application.AddService(&IID_YOMSerializer);
        // And the recognition plug-in, for the recognizers it registers.
        application.AddService(&IID_YOMInkRecognizer);
        application.Run(commandLine);
        failed = callback.StartFailed();
    }
    if (failed)
        return 1;
    return YDKApplication::GetExitStatus();
}
