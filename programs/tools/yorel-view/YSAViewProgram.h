// The viewer program's entry, its application callback and its globals: the
// four services it asks the root for and the one camera window.
#pragma once

#include <functional>

#include "YDKApplication.h"
#include "YDKPtr.h"
#include "YOSIds.h"

class YDCDocumentCameraManager;
class YOMCanvasViewFactory;
class YOMClipboardManager;
class YOMObjectFactory;
class YSADocumentCameraWindow;

// The object view's events reach the window as the document's events; the
// waiting animation's ticks are of a type of the viewer's own.
inline constexpr YOSGUID YOM_EVENT_TYPE_VIEW = YOM_EVENT_TYPE_DOCUMENT;
YOS_DEFINE_GUID(YOM_EVENT_TYPE_TIMER, 0xB8CE4B4A, 0x0B5D, 0x44BD, 0xB7, 0x97, 0x09, 0x5A, 0x78, 0xEB, 0xB9, 0x5B);

class YDKApplicationCallbackImpl final : public YDKApplicationCallback
{
public:
    YOSBOOL OnAppStart(YDK_APPLICATION_ARGS* arguments) override;
    YOSBOOL OnAppExit() override;
    YOSBOOL OnCommandLine(YDK_APPLICATION_ARGS* arguments) override;
};

// Runs the viewer; 0 however it ended.
int ViewMain(const wchar_t* commandLine);

// Whether a command item asks the viewer to close: "<CLOSE>", "<TOGGLE>",
// or an XML element whose "NAME" is "CLOSE" or "TOGGLE" (case counts).
bool YSAIsCloseRequest(const wchar_t* item);

// Made by the start, released by the exit. GTK thread.
extern YDKPtr<YOMObjectFactory> g_pObjectFactory;
extern YDKPtr<YOMCanvasViewFactory> g_pViewFactory;
extern YDKPtr<YOMClipboardManager> g_pClipboardManager;
extern YDKPtr<YDCDocumentCameraManager> g_pCameraManager;
extern YSADocumentCameraWindow* g_pCameraWindow;
// Ends the program; YOSSystem::Shutdown (0) once idle when not set (tests
// that make the window in their own process put a recorder here).
extern std::function<void()> g_viewShutdown;
void YSAShutdownView();
