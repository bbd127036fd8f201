/*
 * Runs the viewer as an application object whose callback does the work: the start fetches four
 * services from the root and makes one camera window, a command line may close that window, and
 * the exit takes everything down. The steps share the globals below, and a null window pointer
 * means there is nothing to close. A failed start and the exit tear down in the same order:
 * window, services, messages.
 */
#include "YSAViewProgram.h"

#include <cwchar>

#include "YDCDocumentCamera.h"
#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKUtils.h"
#include "YDKXMLUtils.h"
#include "YOMClipboardManager.h"
#include "YOMObjectView.h"
#include "YSADocumentCameraWindow.h"
#include "yom/YOMObjectModel.h"

YDKPtr<YOMObjectFactory> g_pObjectFactory;
YDKPtr<YOMCanvasViewFactory> g_pViewFactory;
YDKPtr<YOMClipboardManager> g_pClipboardManager;
YDKPtr<YDCDocumentCameraManager> g_pCameraManager;
YSADocumentCameraWindow* g_pCameraWindow = nullptr;
std::function<void()> g_viewShutdown;

namespace
{
// Holds what InitializeMessages returned, so a failed initialization is not undone and the next
// start tries it again.
bool s_bMessagesInitialized = false;

void ReleaseServices()
{
    g_pObjectFactory.Release();
    g_pViewFactory.Release();
    g_pClipboardManager.Release();
    g_pCameraManager.Release();
}

void ReleaseWindow()
{
    // The global is cleared before the calls below, so code they reach finds no window and a
    // repeated release does nothing.
    YSADocumentCameraWindow* window = g_pCameraWindow;
    g_pCameraWindow = nullptr;
    if (window != nullptr)
    {
        // A session end can come while a camera still opens; the open is finished before the
        // window closes and the reference is dropped.
        window->FinishOpen();
        window->CloseWindow();
        window->Release();
    }
}

void UninitializeMessages()
{
    if (s_bMessagesInitialized)
        YDKEventManager::UninitializeMessages();
    s_bMessagesInitialized = false;
}

// The start's failures are logged under the program's own source name.
void LogMissing(const wchar_t* text)
{
    // The text goes in as an argument, not as the format, so a percent sign in it prints as it
    // stands.
    if (!g_oDebug.IsNull())
        g_oDebug->LogFormat("main.cpp", __LINE__, "OnAppStart", YOS_LOG_ERROR, YOS_LOG_FLAG_SHARED, 0, nullptr, L"%ls",
                            text);
}

template <class T> bool GetService(const YOSIID& id, YDKPtr<T>& out, const wchar_t* missing)
{
    // Drops a pointer left from an earlier start before the root writes a new one into the same
    // place.
    out.Release();
    // Success takes both a true result and a non-null pointer; otherwise the output is left empty
    // and the message logged.
    if (!g_oRoot.IsNull() && g_oRoot->GetInterface(id, reinterpret_cast<void**>(out.Receive())) && !out.IsNull())
        return true;
    out.Release();
    LogMissing(missing);
    return false;
}
} // namespace

void YSAShutdownView()
{
    YDKEndProgram(g_viewShutdown);
}

bool YSAIsCloseRequest(const wchar_t* item)
{
    if (item == nullptr)
        return false;
    if (std::wcscmp(item, L"<CLOSE>") == 0 || std::wcscmp(item, L"<TOGGLE>") == 0)
        return true;
    YDKPtr<YOSXMLDocument> document;
    YDKPtr<YOSXMLElement> element;
    std::wstring name;
    // Each test guards the next, so text that does not parse gives false. The element's own name
    // is not looked at: <X NAME="CLOSE"/> counts, <X NAME="OPEN"/> does not.
    return YDKStringToXML(item, &document) && !document.IsNull() && document->GetDocumentElement(&element) &&
           !element.IsNull() && element->GetNodeType() == YOS_XML_ELEMENT_NODE &&
           YDKGetAttributeText(element, L"NAME", name) && (name == L"CLOSE" || name == L"TOGGLE");
}

YOSBOOL YDKApplicationCallbackImpl::OnAppStart(YDK_APPLICATION_ARGS*)
{
    if (!s_bMessagesInitialized)
        s_bMessagesInitialized = YDKEventManager::InitializeMessages();
    // Stops at the first missing service, so one message is logged. Without the clipboard manager,
    // for example, the camera manager is not asked for and the two factories already fetched are
    // released.
    if (!GetService(IID_YOMObjectFactory, g_pObjectFactory, L"Unable to get pointer to the Object Model Factory") ||
        !GetService(IID_YOMCanvasViewFactory, g_pViewFactory, L"Unable to get pointer to the Object View Factory") ||
        !GetService(IID_YOMClipboardManager, g_pClipboardManager, L"Unable to get pointer to the Clipboard Manager") ||
        !GetService(IID_YDCDocumentCameraManager, g_pCameraManager,
                    L"Unable to get pointer to the Document Camera Manager"))
    {
        ReleaseWindow();
        ReleaseServices();
        UninitializeMessages();
        return 0;
    }
    if (!g_oEventFactory.IsNull())
    {
        g_oEventFactory->RegisterEventType(&YDC_EVENT_TYPE_CAMERA);
        g_oEventFactory->RegisterEventType(&YOM_EVENT_TYPE_VIEW);
        g_oEventFactory->RegisterEventType(&YOM_EVENT_TYPE_TIMER);
    }
    // A start repeated without an exit closes the earlier window here instead of losing its
    // pointer.
    ReleaseWindow();
    g_pCameraWindow = new YSADocumentCameraWindow();
    g_pCameraWindow->AttachCamera(nullptr);
    return 1;
}

YOSBOOL YDKApplicationCallbackImpl::OnAppExit()
{
    // The window goes before the services it uses.
    ReleaseWindow();
    ReleaseServices();
    UninitializeMessages();
    return 1;
}

YOSBOOL YDKApplicationCallbackImpl::OnCommandLine(YDK_APPLICATION_ARGS* arguments)
{
    if (arguments == nullptr || g_pCameraWindow == nullptr)
        return 1;
    // The window lives until the exit, which waits for this handler.
    YSADocumentCameraWindow* window = g_pCameraWindow;
    window->Retain();
    // Goes on after a match, so two close items call CloseWindow twice; a null list gives no
    // turns.
    for (uint32_t i = 0; arguments->commands != nullptr && i < arguments->commandCount; ++i)
        if (YSAIsCloseRequest(arguments->commands[i]))
            window->CloseWindow();
    window->Release();
    return 1;
}

int ViewMain(const wchar_t* commandLine)
{
    // Declared outside the block so that it outlives the application, which is given its address.
    YDKApplicationCallbackImpl callback;
    {
        YDKApplication application(L"bus:view", 3, L"app_view.yrf", &callback, 2,
                                   YDK_FACILITY_GRAPHICS | YDK_FACILITY_WINDOW_SYSTEM | YDK_FACILITY_MULTIMEDIA);
        application.AddService(&IID_YOMCanvasViewFactory);
        application.AddService(&IID_YOMObjectFactory);
        application.AddService(&IID_YDCDocumentCameraManager);
        application.AddService(&IID_YOMClipboardManager);
        // The camera plug-in's video backend, where one is installed (the
        // simulated cameras of the tests), comes in the same load; nothing
        // asks for it to be there.
        application.AddService(&IID_YDCCameraBackend);
        application.Run(commandLine);
    }
    return 0;
}
