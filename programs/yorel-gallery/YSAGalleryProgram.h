// The gallery program's entry, its application callback and the objects it
// owns for the process: the store and its windows, the services they share
// and the two drag-and-drop formats of gallery folders and items.
#pragma once

#include <cstdint>

#include "YDKApplication.h"
#include "YDKPtr.h"
#include "YOSIds.h"

class YOSInterface;
class YSAContentWindow;
class YSAGalleryWindow;
class YSANavigationWindow;
class YSASearchWindow;

class YDKApplicationCallbackImpl final : public YDKApplicationCallback
{
public:
    YOSBOOL OnAppStart(YDK_APPLICATION_ARGS* arguments) override;
    YOSBOOL OnAppExit() override;
    YOSBOOL OnCommandLine(YDK_APPLICATION_ARGS* arguments) override;
    // The set-up run ("-install"): the top folders and the shipped content,
    // no window.
    YOSBOOL OnAppEvent3() override;
};

// The services the program holds for the process, bound at start by their
// ids (YOMObjectFactory, YOMEditorToolsManager, YICRepositoryManager and
// YICItemFactory required; YOMCanvasViewFactory, and YOMClipboardManager
// with it, optional); their users ask them for their interfaces.
extern YDKPtr<YOSInterface> g_pObjectFactory;
extern YDKPtr<YOSInterface> g_pEditorToolsManager;
extern YDKPtr<YOSInterface> g_pRepositoryManager;
extern YDKPtr<YOSInterface> g_pItemFactory;
extern YDKPtr<YOSInterface> g_pViewFactory;
extern YDKPtr<YOSInterface> g_pClipboardManager;

extern YSAGalleryWindow* g_pGalleryWindow;
extern YSANavigationWindow* g_pNavigationWindow;
extern YSASearchWindow* g_pSearchWindow;
extern YSAContentWindow* g_pContentWindow;

// The main window with its panes over the manager (g_pGalleryManager, when
// there), as the start makes them; false, with what was made left for
// YSAReleaseGalleryWindows, when the main window cannot be made.
bool YSAMakeGalleryWindows();
// The panes and the main window, the manager's views emptied first.
void YSAReleaseGalleryWindows();

// Runs the gallery; 0 whatever the run gave.
int GalleryMain(const wchar_t* commandLine);
