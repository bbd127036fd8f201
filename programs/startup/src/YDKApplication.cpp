/*
 * Holds one program's identity, callback and service list in process-wide variables and runs the
 * program through the core. The constructor loads the core library, creates the core and takes its
 * root; Run builds the kit module, adds that module's service ids to the list and stays in the
 * core's RunApplication. During that call the core reports back through CoreCallbackFn, which uses
 * the same variables to reach the program's callback and the module. So the application object
 * must outlive the run, and AddService has to come before Run.
 */
#include "YDKApplication.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "YDKModule.h"
#include "YDKPlatform.h"

namespace
{
// The process's application: one set of state per process.
void* s_pCoreLibrary = nullptr;
YDKPtr<YOSCore> g_oCore;
YDKApplicationCallback* s_pCallback = nullptr;
std::wstring s_applicationId;
std::wstring s_resourceFile;
// Keeps a null resource file apart from an empty name: InitializeImpl gets null only in the first
// case.
bool s_bHasResourceFile = false;
uint32_t s_nApplicationFlags = 0;
uint32_t s_nModuleMask = 0;
std::vector<YOSIID> s_services;
// Set only while Run is under way; outside it the start and exit events find null and leave the
// module alone.
YDKModule* s_pModule = nullptr;
// Atomic because the start and the exit can come on different threads.
std::atomic<bool> s_bStarted{false};
int s_nExitStatus = 0;

// Empties the list into s_services and uses up the caller's reference to it. Elements that are not
// data of exactly the size of a YOSIID are skipped, but still released.
void ApplicationAddIds(YOSList* list)
{
    if (list == nullptr)
        return;
    YOSInterface* element = nullptr;
    while (list->PopHead(&element))
    {
        YOSData* data = nullptr;
        if (element != nullptr && element->QueryInterface(IID_YOSData, reinterpret_cast<void**>(&data)) &&
            data != nullptr)
        {
            if (data->GetSize() == sizeof(YOSIID))
            {
                YOSIID id;
                std::memcpy(&id, data->GetData(), sizeof(id));
                s_services.push_back(id);
            }
            data->Release();
        }
        if (element != nullptr)
            element->Release();
    }
    list->Release();
}

// The module is initialised before OnAppStart, so the program finds its facilities ready. If
// either step answers 0, s_bStarted stays false and the later exit event does not call OnAppExit.
void ApplicationStart(YDK_APPLICATION_ARGS* arguments)
{
    if (s_pModule == nullptr)
        return;
    if (s_pModule->InitializeImpl(s_bHasResourceFile ? s_resourceFile.c_str() : nullptr) && s_pCallback != nullptr &&
        s_pCallback->OnAppStart(arguments))
        s_bStarted = true;
    if (s_bStarted)
        return;
    // The program did not start: it ends through the normal stop sequence.
    s_pModule->UninitializeImpl();
    if (!g_oSystem.IsNull())
        g_oSystem->Shutdown(0);
}
} // namespace

// A program has to override this one: the 0 counts as a failed start and ApplicationStart shuts
// the system down.
YOSBOOL YDKApplicationCallback::OnAppStart(YDK_APPLICATION_ARGS*)
{
    return 0;
}
YOSBOOL YDKApplicationCallback::OnAppExit()
{
    return 0;
}
YOSBOOL YDKApplicationCallback::OnCommandLine(YDK_APPLICATION_ARGS*)
{
    return 0;
}
YOSBOOL YDKApplicationCallback::OnAppEvent3()
{
    return 0;
}
YOSBOOL YDKApplicationCallback::OnCoreEvent0()
{
    return 0;
}
YOSBOOL YDKApplicationCallback::OnCoreEvent1()
{
    return 0;
}
YOSBOOL YDKApplicationCallback::OnCoreEvent10()
{
    return 0;
}
YOSBOOL YDKApplicationCallback::OnCoreEvent11()
{
    return 0;
}

YDKApplication::YDKApplication(const wchar_t* applicationId, uint32_t applicationFlags, const wchar_t* resourceFile,
                               YDKApplicationCallback* callback, int32_t coreFlags, uint32_t moduleMask)
{
    // Set first so that each early return below leaves the failure status; it becomes 0 only once
    // both core and root are there.
    s_nExitStatus = YDK_EXIT_NO_CORE;
    // Kept even without CreateCore; the destructor closes it.
    s_pCoreLibrary = YDKLoadLibrary(L"yorelsys.so");
    if (s_pCoreLibrary == nullptr)
        return;
    YOSCreateCoreFn create = reinterpret_cast<YOSCreateCoreFn>(YDKGetAddress(s_pCoreLibrary, "CreateCore"));
    // The kit has said so on standard error.
    if (create == nullptr)
        return;
    g_oCore.Release();
    g_oCore.Attach(create(coreFlags));
    if (g_oCore.IsNull())
    {
        std::fputs("The core library made no core\n", stderr);
        return;
    }
    YOSRoot* root = g_oCore->GetRoot();
    g_oRoot.Release();
    if (root != nullptr)
    {
        root->QueryInterface(IID_YOSRoot, g_oRoot.Receive());
        // g_oRoot keeps the reference from QueryInterface; the one from GetRoot is given back
        // here.
        root->Release();
    }
    if (g_oRoot.IsNull())
    {
        std::fputs("The core has no root\n", stderr);
        return;
    }
    s_nExitStatus = 0;
    s_pCallback = callback;
    s_applicationId = applicationId != nullptr ? applicationId : L"";
    s_bHasResourceFile = resourceFile != nullptr;
    s_resourceFile = s_bHasResourceFile ? resourceFile : L"";
    s_nApplicationFlags = applicationFlags;
    s_nModuleMask = moduleMask;
}

// Root and core go before the library closes, since their code lives in it. s_nExitStatus is left
// alone, so GetExitStatus still answers after the object is gone.
YDKApplication::~YDKApplication()
{
    s_services.clear();
    s_applicationId.clear();
    s_resourceFile.clear();
    s_bHasResourceFile = false;
    g_oRoot.Release();
    g_oCore.Release();
    if (s_pCoreLibrary != nullptr)
        YDKFreeLibrary(s_pCoreLibrary);
    s_pCoreLibrary = nullptr;
    s_pCallback = nullptr;
}

bool YDKApplication::AddService(const YOSIID* id)
{
    if (id == nullptr)
        return false;
    s_services.push_back(*id);
    return true;
}

YOSBOOL YDKApplication::Run(const wchar_t* commandLine)
{
    YDKSetDefaultLocale();
    if (g_oRoot.IsNull())
        return 0;
    s_pModule = new YDKModule(g_oRoot.Get(), nullptr);
    s_pModule->Configure(nullptr, 0, s_nModuleMask);

    // The kit facilities of the mask are services the program needs as well.
    YOSList* required = nullptr;
    // One AddService call, two required ids and one optional id make a list of four for
    // RunApplication.
    if (s_pModule->GetRequiredInterfaces(&required))
        ApplicationAddIds(required);
    YOSList* optional = nullptr;
    if (s_pModule->GetOptionalInterfaces(&optional))
        ApplicationAddIds(optional);

    const YOSBOOL result = g_oCore->RunApplication(
        s_applicationId.c_str(), s_nApplicationFlags, &CoreCallbackFn, nullptr,
        s_services.empty() ? nullptr : s_services.data(), static_cast<uint32_t>(s_services.size()), commandLine);
    // Deleted only after RunApplication returns, because the callbacks use the module until then.
    delete s_pModule;
    s_pModule = nullptr;
    s_bStarted = false;
    // Other results, a hand-over among them, keep the 0 from the constructor although Run may
    // answer 0.
    if (result == YOS_APP_RUN_FAILED)
        s_nExitStatus = YDK_EXIT_NOT_STARTED;
    return result == YOS_APP_RUN_DONE ? 1 : 0;
}

int YDKApplication::GetExitStatus()
{
    return s_nExitStatus;
}

// Answers 1 in all cases; of the callback's own answers only OnAppStart's has an effect.
uint32_t CoreCallbackFn(void*, uint32_t kind, void* record)
{
    const YOS_CALLBACK_EVENT* event = static_cast<const YOS_CALLBACK_EVENT*>(record);
    if (event == nullptr || (kind != YOS_CALLBACK_CORE && kind != YOS_CALLBACK_APPLICATION))
        return 1;
    YDK_APPLICATION_ARGS* arguments = static_cast<YDK_APPLICATION_ARGS*>(event->pointer);
    if (kind == YOS_CALLBACK_CORE)
    {
        if (s_pCallback == nullptr)
            return 1;
        switch (event->code)
        {
        case YOS_CORE_STARTING:
            s_pCallback->OnCoreEvent0();
            break;
        case YOS_CORE_STOPPING:
            s_pCallback->OnCoreEvent1();
            break;
        case YOS_CORE_STARTED:
            s_pCallback->OnCoreEvent10();
            break;
        case YOS_CORE_STOPPED:
            s_pCallback->OnCoreEvent11();
            break;
        default:
            break;
        }
        return 1;
    }
    switch (event->code)
    {
    case YOS_APP_START:
        ApplicationStart(arguments);
        break;
    case YOS_APP_EXIT:
        // The exchange lets only one exit event per successful start through: the first reads true
        // and leaves false, a second reads false. OnAppExit runs before the module is
        // uninitialised, so the program can still use its facilities while it ends.
        if (s_bStarted.exchange(false) && s_pCallback != nullptr)
            s_pCallback->OnAppExit();
        if (s_pModule != nullptr)
            s_pModule->UninitializeImpl();
        break;
    case YOS_APP_COMMAND_LINE:
        if (s_pCallback != nullptr)
            s_pCallback->OnCommandLine(arguments);
        break;
    case YOS_APP_SETUP:
        if (s_pCallback != nullptr)
            s_pCallback->OnAppEvent3();
        break;
    default:
        break;
    }
    return 1;
}

// Null entries are passed over: with the commands {null, "a"} and the word "a", index 0 is skipped
// and index 1 matches.
bool YDKHasCommandWord(const YDK_APPLICATION_ARGS* arguments, const wchar_t* word)
{
    for (uint32_t i = 0; arguments != nullptr && word != nullptr && arguments->commands != nullptr &&
                         i < arguments->commandCount;
         ++i)
        if (arguments->commands[i] != nullptr && std::wcscmp(arguments->commands[i], word) == 0)
            return true;
    return false;
}
