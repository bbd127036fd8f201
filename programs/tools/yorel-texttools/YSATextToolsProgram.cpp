/*
 * Runs the text tools as an application whose callback makes the one writing pad window at the
 * start and deletes it at the exit. TextToolsMain names the services and hands over the command
 * line; OnCommandLine passes each toggle word on to the window. The globals defined here are set
 * in OnAppStart, before the window that uses them is made.
 */
#include "YSATextToolsProgram.h"

#include <cwchar>

#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKUtils.h"
#include "YDKXMLUtils.h"
#include "YOSXML.h"
#include "YSATextToolsGlobals.h"
#include "YSAWritingPadWindow.h"
#include "yom/YOMFacets.h"

namespace
{
// Remembers that InitializeMessages succeeded, so that OnAppExit undoes it only then.
bool s_bMessagesInitialized = false;
} // namespace

YSAWritingPadWindow* g_pWritingPadWindow = nullptr;
YDKPtr<YOMObjectFactory> g_pObjectFactory;
uint32_t g_nRecognizerEventType = 0;
std::function<void()> g_textToolsShutdown;

void YSAShutdownTextTools()
{
    YDKEndProgram(g_textToolsShutdown);
}

bool YSAIsToggleWord(const wchar_t* word)
{
    if (word == nullptr)
        return false;
    // The fixed word is tested first because it is no complete XML document; a word such as <TOOL
    // NAME="TOGGLE"/> takes the longer way.
    if (std::wcscmp(word, L"<TOGGLE>") == 0)
        return true;
    YDKPtr<YOSXMLDocument> document;
    YDKPtr<YOSXMLElement> element;
    std::wstring name;
    return YDKStringToXML(word, &document) && !document.IsNull() && document->GetDocumentElement(&element) &&
           !element.IsNull() && element->GetNodeType() == YOS_XML_ELEMENT_NODE &&
           YDKGetAttributeText(element, L"NAME", name) && name == L"TOGGLE";
}

YOSBOOL YDKApplicationCallbackImpl::OnAppStart(YDK_APPLICATION_ARGS*)
{
    // Without an event factory the number stays as it was; at 0 the window ignores recognizer
    // events.
    if (!g_oEventFactory.IsNull())
        g_nRecognizerEventType = g_oEventFactory->RegisterEventType(&YOM_EVENT_TYPE_DOCUMENT);
    g_pObjectFactory.Release();
    if (g_oRoot.IsNull() || !g_oRoot->GetInterface(IID_YOMObjectFactory, g_pObjectFactory.Receive()) ||
        g_pObjectFactory.IsNull())
        return 0;
    if (!s_bMessagesInitialized)
        s_bMessagesInitialized = YDKEventManager::InitializeMessages();
    g_pWritingPadWindow = new YSAWritingPadWindow();
    return 1;
}

YOSBOOL YDKApplicationCallbackImpl::OnAppExit()
{
    // The window goes first: its destructor still releases strokes and its event manager, so the
    // factory and the messages must outlast it.
    delete g_pWritingPadWindow;
    g_pWritingPadWindow = nullptr;
    g_pObjectFactory.Release();
    if (s_bMessagesInitialized)
        YDKEventManager::UninitializeMessages();
    s_bMessagesInitialized = false;
    return 1;
}

YOSBOOL YDKApplicationCallbackImpl::OnCommandLine(YDK_APPLICATION_ARGS* arguments)
{
    if (arguments == nullptr)
        return 0;
    // File names are ignored; each toggle word toggles once, in order.
    for (uint32_t i = 0; arguments->commands != nullptr && i < arguments->commandCount; ++i)
        if (YSAIsToggleWord(arguments->commands[i]) && g_pWritingPadWindow != nullptr)
            g_pWritingPadWindow->Toggle();
    return 1;
}

int TextToolsMain(const wchar_t* commandLine)
{
    // Declared ahead of the application, which keeps a pointer to it, and so destroyed after it.
    YDKApplicationCallbackImpl callback;
    {
        // Help is optional: the tools run without it.
        YDKApplication application(L"bus:texttools", 3, L"app_texttools.yrf", &callback, 2,
                                   YDK_FACILITY_GRAPHICS | YDK_FACILITY_WINDOW_SYSTEM | YDK_FACILITY_HELP |
                                       (YDK_FACILITY_HELP << YDK_FACILITY_OPTIONAL_SHIFT));
        application.AddService(&IID_YOMObjectFactory);
        application.AddService(&IID_YOMRecognizerManager);
        // And the recognition plug-in, for the recognizers it registers.
        application.AddService(&IID_YOMInkRecognizer);
        application.Run(commandLine);
    }
    return 0;
}
