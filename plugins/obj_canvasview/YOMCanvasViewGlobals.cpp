#include "YOMCanvasViewGlobals.h"

#include <atomic>
#include <mutex>

#include "YDKGlobals.h"
#include "YOMCanvasViewFactoryImpl.h"
#include "YOMCursorManager.h"
#include "YOMDeviceManagerImpl.h"
#include "YOMEditorToolsManagerImpl.h"
#include "YOMMessageManager.h"
#include "yic/YICLessonWizard.h"
#include "YOMSettingsManagerImpl.h"
#include "YOMTextEditorImpl.h"
#include "yom/YOMObjectModel.h"

YOMCanvasViewGlobals& YOMGlobals()
{
    static YOMCanvasViewGlobals globals;
    return globals;
}

namespace
{
std::mutex g_messageLock;
YOMMessageManager* g_pMessageManager = nullptr;
} // namespace

YDKPtr<YOMMessageManager> YOMGetMessageManager()
{
    std::lock_guard<std::mutex> guard(g_messageLock);
    return YDKPtr<YOMMessageManager>(g_pMessageManager);
}

void YOMSetMessageManager(YOMMessageManager* manager)
{
    YOMMessageManager* previous = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_messageLock);
        previous = g_pMessageManager;
        g_pMessageManager = manager;
    }
    // Its last release waits for a message-object callback in progress,
    // which may ask for the manager: not under the lock.
    if (previous != nullptr)
        previous->Release();
}

bool YOMRegisterEventTypes()
{
    if (g_oEventFactory.IsNull())
        return false;
    static const YOSGUID* const kTypes[YOM_TYPE_COUNT] = {
        &YOM_EVENT_TYPE_DOCUMENT,       &YDK_EVENT_TYPE_KIT,       &YCS_EVENT_TYPE_DEVICE,
        &YCS_EVENT_TYPE_MESSAGE_DEVICE, &YOM_EVENT_TYPE_OBJECT_VIEW, &YOM_EVENT_TYPE_SETTINGS,
        &YOM_EVENT_TYPE_DEVICE_MANAGER, &YMS_EVENT_TYPE_PLAYER,    &YIS_EVENT_TYPE_MANAGER,
        &YOM_EVENT_TYPE_EDITOR_TOOLS,   &YOS_EVENT_TYPE_APPLICATION, &YCM_EVENT_TYPE_COMPONENT_MANAGER};
    for (uint32_t i = 0; i < YOM_TYPE_COUNT; ++i)
        YOMGlobals().eventTypes[i] = g_oEventFactory->RegisterEventType(kTypes[i]);
    return true;
}

uint32_t YOMNewDocumentManagerId()
{
    // Addresses are reused once freed; a counter is not, so a new manager
    // never inherits another's devices or pass-on codes.
    static std::atomic<uint32_t> next{1};
    return next.fetch_add(1);
}
