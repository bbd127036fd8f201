// The plug-in's module-wide state, one set per process: the services the
// module made or bound and the numbers it registered. Every class of the
// plug-in reaches the others through it.
#pragma once

#include <cstdint>

#include "YDKGlobals.h"
#include "YDKPtr.h"
#include "YOMObjectView.h"

class YOMSettingsManagerImpl;
class YOMDeviceManagerImpl;
class YOMMessageManager;
class YOMCanvasViewFactoryImpl;
class YOMCursorManager;
class YOMEditorToolsManagerImpl;
class YOMTextEditorImpl;
class YOMClipboardManagerImpl;
class YOMWindowManagerImpl;
class YOMObjectFactory;
class YOMSerializerManager;
class YOMRecognizerManager;
class YICLessonWizardFactory;

// The twelve event types in the order the module registers them.
enum YOMEventTypeIndex : uint32_t
{
    YOM_TYPE_DOCUMENT,
    YOM_TYPE_KIT,
    YOM_TYPE_DEVICE,
    YOM_TYPE_MESSAGE_DEVICE,
    YOM_TYPE_OBJECT_VIEW,
    YOM_TYPE_SETTINGS,
    YOM_TYPE_DEVICE_MANAGER,
    YOM_TYPE_PLAYER,
    YOM_TYPE_INTERACTIVE_SYSTEM,
    YOM_TYPE_EDITOR_TOOLS,
    YOM_TYPE_APPLICATION,
    YOM_TYPE_COMPONENT_MANAGER,
    YOM_TYPE_COUNT
};

struct YOMCanvasViewGlobals
{
    YDKPtr<YOMCanvasViewFactoryImpl> viewFactory;
    YDKPtr<YOMSettingsManagerImpl> settingsManager;
    YDKPtr<YOMDeviceManagerImpl> deviceManager;
    YDKPtr<YOMEditorToolsManagerImpl> editorToolsManager;
    YDKPtr<YOMObjectFactory> objectFactory;
    YDKPtr<YOMSerializerManager> serializerManager;
    YDKPtr<YOMRecognizerManager> recognizerManager;
    YDKPtr<YICLessonWizardFactory> wizardFactory;
    // Made only where there are windows to show cursors in.
    YDKPtr<YOMCursorManager> cursorManager;
    // The text style of the process (no service: reached through here).
    YDKPtr<YOMTextEditorImpl> textEditor;
    uint32_t eventTypes[YOM_TYPE_COUNT] = {};
    uint32_t drawFlag = 0xFFFFFFFFu;
    uint32_t hitKind1 = 0xFFFFFFFFu;
    uint32_t hitKind2 = 0xFFFFFFFFu;
    uint32_t windowMessage = 0xFFFF;
    // The object data format and the clipboard manager (with windows only).
    uint32_t objectDataFormat = 0;
    YDKPtr<YOMClipboardManagerImpl> clipboardManager;
    // Keeps the windows of every process out from under the floating ones.
    YDKPtr<YOMWindowManagerImpl> windowManager;
};

YOMCanvasViewGlobals& YOMGlobals();

// The kit's bound service, else the root's (tests and programs that bind
// only some facilities).
template <class T> YDKPtr<T> YOMBoundService(const YDKPtr<T>& bound)
{
    if (!bound.IsNull())
        return bound;
    YDKPtr<T> found;
    if (!g_oRoot.IsNull())
        g_oRoot->GetInterface(YOSIdOf<T>(), found.Receive());
    return found;
}

// The message manager lives from the service start to the service stop,
// and other threads (the bus's, the GTK thread) reach it meanwhile: through
// these two only.
YDKPtr<YOMMessageManager> YOMGetMessageManager();
// Takes over the reference (null: none); the one held before is released
// outside the lock.
void YOMSetMessageManager(YOMMessageManager* manager);

// Registers the twelve event types in order and keeps their numbers; false
// without an event factory.
bool YOMRegisterEventTypes();
inline uint32_t YOMEventType(YOMEventTypeIndex index)
{
    return YOMGlobals().eventTypes[index];
}

// A number for a new document manager: 1 first, never handed out twice in a
// process.
uint32_t YOMNewDocumentManagerId();
