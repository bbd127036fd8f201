#include "YOSTrayProgram.h"

#include <sys/stat.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "YCECommandManagerImpl.h"
#include "YCEFileTypeManagerImpl.h"
#include "YCESetupManagerImpl.h"
#include "YDKApplication.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YOSCommandHandlerImpl.h"
#include "YOSSetupRun.h"
#include "YOSTray.h"
#include "YOSTrayText.h"
#include "yis/YISManager.h"

namespace
{
constexpr wchar_t kTrayApplicationId[] = L"bus:system";
constexpr wchar_t kRestartProgram[] = L"yorel-restart";
// Application flags of the run: single instance (bit 0); bit 1 has no effect.
constexpr uint32_t kTrayApplicationFlags = 3;

// The services while the core runs. Made and released on the core's worker
// thread; the command words of other threads take what they need under the
// lock.
struct TrayServices
{
    std::recursive_mutex lock;
    YDKPtr<YOSRoot> root;
    YDKPtr<YOSSystem> system;
    YDKPtr<YOSResource> applet;
    YDKPtr<YOSStringTable> texts;
    YDKPtr<YCEFileTypeManagerImpl> fileTypes;
    YDKPtr<YCECommandManagerImpl> commands;
    YDKPtr<YOSCommandHandlerImpl> handler;
    YDKPtr<YCESetupManagerImpl> setup;
    uint32_t runFlags = 0;
};
TrayServices s_tray;

// The core of the run, kept with a reference while RunApplication runs.
YOSCore* s_pTrayCore = nullptr;
bool s_bTrayUserInterface = true;

uint32_t TrayRunFlags()
{
    return s_pTrayCore != nullptr ? s_pTrayCore->GetCommandLineFlags() : 0;
}

void TrayReleaseSetup()
{
    YDKPtr<YCESetupManagerImpl> setup;
    YDKPtr<YOSRoot> root;
    {
        std::lock_guard<std::recursive_mutex> guard(s_tray.lock);
        setup = s_tray.setup;
        s_tray.setup.Release();
        root = s_tray.root;
    }
    if (setup.IsNull())
        return;
    setup->CloseOnMainThread();
    if (!root.IsNull())
        root->UnregisterInterface(IID_YCESetupManager);
}

// The set-up run of the SETUP event, on the core's worker thread.
void TrayRunSetup()
{
    YOS_SETUP_RUN run;
    YDKPtr<YOSRoot> root;
    YDKPtr<YCESetupManagerImpl> setup;
    {
        std::lock_guard<std::recursive_mutex> guard(s_tray.lock);
        root = s_tray.root;
        setup = s_tray.setup;
        run.itemFormat = YOSTableText(s_tray.texts, L"STR_SETUP_APPLICATION_FORMAT");
    }
    run.root = root;
    run.setup = setup;
    run.silent = (TrayRunFlags() & YOS_RUN_FLAG_SILENT) != 0;
    run.waitLimitMs = YOS_SETUP_WAIT_LIMIT_MS;
    YOSRunSetup(run);
}

void TrayStartRestartProgram()
{
    const std::wstring program = YDKGetApplicationFile(kRestartProgram);
    const wchar_t* arguments = (TrayRunFlags() & YOS_RUN_FLAG_SILENT) != 0 ? L"-silent" : L"";
    int32_t processId = -1;
    if (YDKExecuteShellProcess(program.c_str(), arguments, 0, &processId, g_oDebug.Get()))
        YDK_LOG(YOS_LOG_STATUS, nullptr, L"The restart program '%ls' started (process %d)", program.c_str(),
                processId);
    else
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The restart program '%ls' could not be started", program.c_str());
}

// An update that an interrupted or skipped restart left waiting goes in
// before the core loads any module. The restart program applies it, and only
// when no program of the suite runs; what it did is in the shared log.
void TrayApplyWaitingUpdate()
{
    char folder[4096];
    YDKGetApplicationDirectory(folder, sizeof(folder));
    struct stat info = {};
    if (::lstat((std::string(folder) + "update").c_str(), &info) != 0)
        return;
    const std::string program = std::string(folder) + "yorel-restart";
    if (YDKRunProcess(program.c_str(), {program, "-apply"}, YDK_PROCESS_QUIET) != 0)
        std::fputs("A staged update is still waiting (see the shared log)\n", stderr);
}

// The files and words of one event, checked whole before any is handled.
bool TrayArgumentsAcceptable(const YOS_APP_ARGUMENTS* arguments)
{
    size_t total = 0;
    auto acceptable = [&total](const wchar_t* word) {
        const std::wstring text = word != nullptr ? word : L"";
        total += text.size();
        // U+FFFD stands for bytes that were text in no encoding: such a name
        // would open some other file.
        return text.find(L'\xFFFD') == std::wstring::npos;
    };
    bool valid = true;
    for (uint32_t i = 0; i < arguments->wordCount; ++i)
        valid = acceptable(arguments->words[i]) && valid;
    for (uint32_t i = 0; i < arguments->commandCount; ++i)
        valid = acceptable(arguments->commands[i]) && valid;
    if (!valid)
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"A command line holding bytes that are no text is refused");
    else if (total > YOS_TRAY_ARGUMENTS_LIMIT)
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"A command line of %u characters is refused (at most %u)",
                static_cast<unsigned>(total), static_cast<unsigned>(YOS_TRAY_ARGUMENTS_LIMIT));
    return valid && total <= YOS_TRAY_ARGUMENTS_LIMIT;
}

struct TrayArgumentsCall
{
    const YOS_APP_ARGUMENTS* arguments;
    YDKPtr<YOSRoot> root;
    YDKPtr<YCEFileTypeManagerImpl> fileTypes;
};

YOSBOOL TrayHandleArgumentsOnMain(void* argument)
{
    TrayArgumentsCall* call = static_cast<TrayArgumentsCall*>(argument);
    const YOS_APP_ARGUMENTS* arguments = call->arguments;
    if (!TrayArgumentsAcceptable(arguments))
        return 0;
    bool handled = true;
    for (uint32_t i = 0; i < arguments->wordCount; ++i)
    {
        const std::wstring word = arguments->words[i] != nullptr ? arguments->words[i] : L"";
        // The switches the core appends are no files.
        if (word == L"-d" || word == L"-noui")
            continue;
        handled = call->fileTypes->OpenFile(word.c_str()) && handled;
    }
    for (uint32_t i = 0; i < arguments->commandCount; ++i)
        handled = YOSHandleCommandWord(call->root, arguments->commands[i]) && handled;
    return handled ? 1 : 0;
}
} // namespace

void YOSStartTrayServices(YOSRoot* root, uint32_t runFlags, bool userInterface)
{
    std::lock_guard<std::recursive_mutex> guard(s_tray.lock);
    s_tray.runFlags = runFlags;
    s_tray.root.Assign(root);
    YDKBindCoreServices(root, nullptr);
    s_tray.system = g_oSystem;
    YDKPtr<YOSResourceProperty> table;
    if (g_oResourceFactory.IsNull() || !g_oResourceFactory->OpenResource(kYOSAppletArchive, L"resource.xml", &s_tray.applet) ||
        s_tray.applet.IsNull() || !s_tray.applet->GetProperty(L"STRINGTABLE", &table) ||
        !table.QueryInterface(s_tray.texts))
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The applet's texts ('%ls') cannot be read: the set-up shows none",
                kYOSAppletArchive);

    s_tray.fileTypes.Attach(new YCEFileTypeManagerImpl(root));
    root->RegisterInterface(IID_YCEFileTypeManager, static_cast<YCEFileTypeManager*>(s_tray.fileTypes.Get()));
    s_tray.commands.Attach(new YCECommandManagerImpl(root));
    root->RegisterInterface(IID_YCECommandManager, static_cast<YCECommandManager*>(s_tray.commands.Get()));
    s_tray.handler.Attach(new YOSCommandHandlerImpl(root, s_tray.commands));
    if ((runFlags & YOS_RUN_FLAG_SILENT) != 0 || !userInterface)
        return;
    s_tray.setup.Attach(new YCESetupManagerImpl(s_tray.system, s_tray.texts));
    root->RegisterInterface(IID_YCESetupManager, static_cast<YCESetupManager*>(s_tray.setup.Get()));
}

void YOSStopTrayServices()
{
    TrayReleaseSetup();
    std::lock_guard<std::recursive_mutex> guard(s_tray.lock);
    YOSRoot* root = s_tray.root;
    s_tray.handler.Release();
    if (root != nullptr)
    {
        root->UnregisterInterface(IID_YCEFileTypeManager);
        root->UnregisterInterface(IID_YCECommandManager);
    }
    s_tray.fileTypes.Release();
    s_tray.commands.Release();
    s_tray.system.Release();
    s_tray.texts.Release();
    s_tray.applet.Release();
    s_tray.root.Release();
    YDKReleaseCoreServices();
}

YCESetupManagerImpl* YOSTraySetupManager()
{
    std::lock_guard<std::recursive_mutex> guard(s_tray.lock);
    return s_tray.setup;
}

bool YOSHandleTrayArguments(const YOS_APP_ARGUMENTS* arguments)
{
    if (arguments == nullptr)
        return true;
    TrayArgumentsCall call = {arguments, nullptr, nullptr};
    YDKPtr<YOSSystem> system;
    {
        std::lock_guard<std::recursive_mutex> guard(s_tray.lock);
        call.root = s_tray.root;
        call.fileTypes = s_tray.fileTypes;
        system = s_tray.system;
    }
    if (call.root.IsNull() || call.fileTypes.IsNull())
        return false;
    // A command line from another program comes on the application
    // manager's thread: words are handled on the GTK main thread only.
    return (system.IsNull() ? TrayHandleArgumentsOnMain(&call) : system->RunOnMainThread(&TrayHandleArgumentsOnMain, &call)) != 0;
}

uint32_t YOSPrivateCoreCallbackFn(void*, uint32_t kind, void* record)
{
    const YOS_CALLBACK_EVENT* event = static_cast<const YOS_CALLBACK_EVENT*>(record);
    if (event != nullptr && kind == YOS_CALLBACK_CORE)
    {
        switch (event->code)
        {
        case YOS_CORE_STARTING:
            if (YOSRoot* root = s_pTrayCore != nullptr ? s_pTrayCore->GetRoot() : nullptr)
            {
                YOSStartTrayServices(root, TrayRunFlags(), s_bTrayUserInterface);
                root->Release();
            }
            break;
        case YOS_CORE_STOPPING:
            YOSDestroyTray();
            break;
        case YOS_CORE_MODULES_UNLOADED:
            TrayReleaseSetup();
            break;
        case YOS_CORE_STARTED:
            if (YCESetupManagerImpl* setup = YOSTraySetupManager())
                setup->SetAllStarted();
            if ((TrayRunFlags() & (YOS_RUN_FLAG_INSTALL | YOS_RUN_FLAG_SILENT)) == 0 && s_bTrayUserInterface)
            {
                // Not under the lock: the tray's window calls wait for the GTK
                // thread, which takes it for command words.
                YDKPtr<YOSRoot> root;
                {
                    std::lock_guard<std::recursive_mutex> guard(s_tray.lock);
                    root = s_tray.root;
                }
                YOSCreateTray(root);
            }
            break;
        case YOS_CORE_STOPPED:
            YOSStopTrayServices();
            break;
        default:
            break;
        }
    }
    else if (event != nullptr && kind == YOS_CALLBACK_APPLICATION)
    {
        if (event->code == YOS_APP_START || event->code == YOS_APP_COMMAND_LINE)
            YOSHandleTrayArguments(static_cast<const YOS_APP_ARGUMENTS*>(event->pointer));
        else if (event->code == YOS_APP_SETUP)
            TrayRunSetup();
    }
    return CoreCallbackFn(nullptr, kind, record);
}

uint32_t CoreCallbackFn(void*, uint32_t kind, void* record)
{
    const YOS_CALLBACK_EVENT* event = static_cast<const YOS_CALLBACK_EVENT*>(record);
    if (kind == YOS_CALLBACK_CORE && event != nullptr && event->code == YOS_CORE_QUIT_REQUESTED && event->value != 0)
        TrayStartRestartProgram();
    return 1;
}

int TrayMain(const wchar_t* commandLine, bool userInterface)
{
    s_bTrayUserInterface = userInterface;
    TrayApplyWaitingUpdate();
    void* library = YDKLoadLibrary(L"yorelsys.so");
    if (library == nullptr)
        return YDK_EXIT_NO_CORE;
    // The kit has said on standard error what is missing.
    YOSCreateCoreFn create = reinterpret_cast<YOSCreateCoreFn>(YDKGetAddress(library, "CreateCore"));
    YOSCore* core = create != nullptr ? create(1) : nullptr;
    if (core == nullptr)
    {
        if (create != nullptr)
            std::fputs("The core library made no core\n", stderr);
        YDKFreeLibrary(library);
        return YDK_EXIT_NO_CORE;
    }
    s_pTrayCore = core;
    s_pTrayCore->Retain();
    // The object view module owns the editor tools of every program and
    // answers the tool commands of pads and buttons: it runs here, where the
    // command manager is. The capture device system runs here too: the bus
    // host drives the capture hardware and owns the devices every other
    // program mirrors. So does the byte-stream device source, which keeps
    // every connection and protocol plug-in beside it. The interactive
    // manager's host runs here too: it owns the devices' calibrations. So do
    // the interactive projectors, found on the bus as the other hardware is,
    // and the control panels, which place themselves on the boards as children.
    const YOSIID wanted[] = {IID_YWSWindowSystem, IID_YOMCanvasViewFactory, IID_YCSDeviceManager,
                             IID_YBSDeviceSource, IID_YISManager, IID_YIPDeviceManager,
                             IID_YCSControlPanelManager};
    const YOSBOOL result = core->RunApplication(kTrayApplicationId, kTrayApplicationFlags, &YOSPrivateCoreCallbackFn,
                                                nullptr, wanted, sizeof(wanted) / sizeof(wanted[0]), commandLine);
    s_pTrayCore->Release();
    s_pTrayCore = nullptr;
    core->Release();
    YDKFreeLibrary(library);
    return result == YOS_APP_RUN_FAILED ? YDK_EXIT_NOT_STARTED : 0;
}
