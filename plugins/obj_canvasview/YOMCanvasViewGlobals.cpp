#include "YOMCanvasViewGlobals.h"

#include <atomic>

#include "YDKGlobals.h"
#include "YOMCanvasViewFactoryImpl.h"
#include "YOMDeviceManagerImpl.h"
#include "YOMMessageManager.h"
#include "YOMSettingsManagerImpl.h"
#include "yom/YOMObjectModel.h"

YOMCanvasViewGlobals& YOMGlobals()
{
    static YOMCanvasViewGlobals globals;
    return globals;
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
