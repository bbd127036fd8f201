/*
 * Runs the notebook's settings page between service start and stop, and records the suite's
 * version in the registry. CreateServices comes first: it registers the event types and fetches
 * the two managers, which OnServiceStart then hands to the page along with the type numbers.
 * OnServiceStop undoes the start, and Shutdown repeats that stop before it releases the managers,
 * because the page holds plain pointers to them.
 */
#include "YSANotebookSettingsModule.h"

#include "YCMComponentManager.h"
#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKRegistryKey.h"
#include "YOMObjectView.h"
#include "YSANotebookSettingsDlg.h"

YSANotebookSettingsDlg* g_pNotebookSettingsDlg = nullptr;

namespace
{
constexpr wchar_t kSuiteComponent[] = L"app_yorelsuite";
// Graphics, window system, multimedia, help and the device system; without
// multimedia or help the page still works (no help plug-in need be there).
constexpr uint32_t kFacilities = YDK_FACILITY_GRAPHICS | YDK_FACILITY_WINDOW_SYSTEM | YDK_FACILITY_MULTIMEDIA |
                                 YDK_FACILITY_HELP | YDK_FACILITY_DEVICE_SYSTEM |
                                 (YDK_FACILITY_MULTIMEDIA | YDK_FACILITY_HELP) << YDK_FACILITY_OPTIONAL_SHIFT;
} // namespace

void YSAWriteNotebookVersion()
{
    YDKPtr<YCMComponentManager> components;
    if (g_oRoot.IsNull() || !g_oRoot->GetInterface(IID_YCMComponentManager, components.Receive()) ||
        components.IsNull())
        return;
    YDKPtr<YOSList> list;
    if (!components->GetComponents(YCM_STATUS_INSTALLED, &list) || list.IsNull())
        return;
    bool found = false;
    YCMVersion version = {};
    YOSInterface* element = nullptr;
    // The loop goes on after the match: each popped element carries a reference that has to be
    // released here, and found only ends the comparing of names.
    while (list->PopHead(&element))
    {
        YCMComponent* component = static_cast<YCMComponent*>(element);
        YDKPtr<YOSString> name;
        if (!found && component->GetName(&name) && !name.IsNull() && name->IsEqual(kSuiteComponent))
        {
            version = component->GetVersion();
            found = true;
        }
        element->Release();
    }
    if (!found || version.major == 0 || g_oObjectFactory.IsNull())
        return;
    const uint32_t bytes[4] = {version.major, version.minor, version.build, version.release};
    YDKRegistryKey key(YOS_REGISTRY_GLOBAL, 2, L"Diviveve", true);
    YDKPtr<YOSData> data;
    if (!key.IsNull() && g_oObjectFactory->CreateData(bytes, sizeof(bytes), 1, &data) && !data.IsNull())
        key.SetData(L"Version", data);
}

YSANotebookSettingsModule::YSANotebookSettingsModule(YOSRoot* root)
    : YOSModuleImpl(root, {L"Diviveve Application Service",
                           L"This module provides the options for the nootbook application.", L"aps_notesettings.yrf",
                           YDK_MODULE_FLAG_SETUP, kFacilities, {IID_YOMSettingsManager, IID_YOMDeviceManager},
                           {IID_YCMComponentManager}, {}})
{
}

YSANotebookSettingsModule::~YSANotebookSettingsModule() = default;

YOSBOOL YSANotebookSettingsModule::CreateServices()
{
    if (g_oEventFactory.IsNull() || g_oRoot.IsNull())
        return 0;
    g_oEventFactory->RegisterEventType(&YDK_EVENT_TYPE_KIT);
    m_nSettingsType = g_oEventFactory->RegisterEventType(&YOM_EVENT_TYPE_SETTINGS);
    m_nDeviceManagerType = g_oEventFactory->RegisterEventType(&YOM_EVENT_TYPE_DEVICE_MANAGER);
    m_nCaptureType = g_oEventFactory->RegisterEventType(&YCS_EVENT_TYPE_DEVICE);
    g_oRoot->GetInterface(IID_YOMSettingsManager, m_settings.Receive());
    g_oRoot->GetInterface(IID_YOMDeviceManager, m_devices.Receive());
    if (m_settings.IsNull() || m_devices.IsNull())
        return 0;
    // Reached only with both managers present; a version that can't be written does not make the
    // service fail.
    YSAWriteNotebookVersion();
    return 1;
}

YOSBOOL YSANotebookSettingsModule::OnServiceStart()
{
    // Without a window system the start still succeeds, and the page's global stays null.
    if (m_settings.IsNull() || g_oWindowSystem.IsNull())
        return 1;
    // Remembered so that the stop undoes the set-up only where it succeeded.
    m_bMessages = YDKEventManager::InitializeMessages();
    g_pNotebookSettingsDlg = new YSANotebookSettingsDlg(
        {m_settings, m_devices, m_nSettingsType, m_nDeviceManagerType, m_nCaptureType});
    return 1;
}

YOSBOOL YSANotebookSettingsModule::OnServiceStop()
{
    // The page goes before the messages are shut down, as its event manager is in use until then.
    // The null pointer and the cleared flag make a second call do nothing, which Shutdown relies
    // on after a normal stop.
    delete g_pNotebookSettingsDlg;
    g_pNotebookSettingsDlg = nullptr;
    if (m_bMessages)
        YDKEventManager::UninitializeMessages();
    m_bMessages = false;
    return 1;
}

YOSBOOL YSANotebookSettingsModule::Shutdown()
{
    OnServiceStop();
    m_settings.Release();
    m_devices.Release();
    return YOSModuleImpl::Shutdown();
}
