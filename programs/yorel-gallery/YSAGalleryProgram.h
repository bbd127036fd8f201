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

// A gallery folder's path as wide text, on drag data and the clipboard.
YOS_DEFINE_GUID(YSA_GALLERY_FOLDER_DATA_FORMAT_ID, 0xCCF0F0EF, 0xA884, 0x4C58, 0xBB, 0x2B, 0xCF, 0xC2, 0xD0, 0x7E,
                0x50, 0x6C);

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

// Set by the start words "MULTI_KEYWORD" (properties of several items).
extern bool g_bMultiKeyword;

// Registered at start; 0 without a window system.
extern uint32_t g_nGalleryFolderFormat;
extern uint32_t g_nGalleryItemFormat;

// The main window with its panes over the manager (g_pGalleryManager, when
// there), as the start makes them; false, with what was made left for
// YSAReleaseGalleryWindows, when the main window cannot be made.
bool YSAMakeGalleryWindows();
// The panes and the main window, the manager's views emptied first.
void YSAReleaseGalleryWindows();

// Runs the gallery; 0 whatever the run gave.
int GalleryMain(const wchar_t* commandLine);
