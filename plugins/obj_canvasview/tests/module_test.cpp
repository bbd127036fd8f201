// The module "Object View" in a core of the test process, with doubles of
// the kit's facilities and of the object model: its interface lists in the
// bus host and elsewhere, what Initialize registers, the command table, and
// what a failed Initialize takes back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TestInstallation.h"
#include "YDKCounted.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMCanvasViewModule.h"
#include "YOMDocumentManager.h"
#include "YOMMessageManager.h"
#include "YOMTextEditorImpl.h"
#include "YOMSettingsManagerImpl.h"
#include "recovery/YSARecoveryManager.h"
#include "YorelFacilityDouble.h"
#include "YorelTestSupport.h"

namespace
{
constexpr uint32_t kFacilities = 0x1F;

std::vector<YOSIID> IdsOf(YOSList* list)
{
    std::vector<YOSIID> ids;
    YDKPtr<YOSEnumeration> items;
    if (list == nullptr || !list->CreateEnumeration(&items))
        return ids;
    while (items->HasMore())
    {
        YOSInterface* item = nullptr;
        items->GetNext(&item);
        YDKPtr<YOSData> data;
        item->QueryInterface(IID_YOSData, data.Receive());
        YOSIID id;
        std::memcpy(&id, data->GetData(), sizeof(id));
        ids.push_back(id);
    }
    return ids;
}

bool Contains(const std::vector<YOSIID>& ids, const YOSIID& id)
{
    for (const YOSIID& each : ids)
        if (YOSIsEqualId(each, id))
            return true;
    return false;
}

bool Has(YOSRoot* root, const YOSIID& id)
{
    YDKPtr<YOSInterface> service;
    return root->GetInterface(id, service.Receive()) && !service.IsNull();
}

class Placeholder final : public YDKCounted<YOSInterface>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YDKQueryInterfaceOnly(this, id, out); }
};

// A core (bus host or not) with the facility doubles and, on request, the
// object model double registered.
class ModuleCore
{
public:
    ModuleCore(bool host, bool objectModel) : m_core("en_US.UTF-8", host ? 1 : 2)
    {
        m_facilities = yoreldouble::RegisterFacilities(Root(), kFacilities);
        if (objectModel)
        {
            Root()->GetInterface(IID_YOSLoader, m_loader.Receive());
            m_loader->LoadModule(yoreltest::Wide(OBJECTMODEL_DOUBLE).c_str(), &m_objectModel);
            EXPECT_NE(m_objectModel, nullptr);
            EXPECT_TRUE(m_objectModel != nullptr && Root()->AddModule(m_objectModel));
        }
        m_module = new YOMCanvasViewModule(Root());
    }
    ~ModuleCore()
    {
        m_module->Release();
        if (m_objectModel != nullptr)
        {
            Root()->RemoveModule(m_objectModel);
            m_loader->UnloadModule(m_objectModel);
        }
        yoreldouble::UnregisterFacilities(Root(), m_facilities);
    }
    YOSRoot* Root() const { return m_core.Root(); }
    YOMCanvasViewModule* Module() const { return m_module; }

private:
    yoreltest::TestInstallation m_installation;
    yoreltest::TestCore m_core;
    std::vector<YOSIID> m_facilities;
    YDKPtr<YOSLoader> m_loader;
    YOSModule* m_objectModel = nullptr;
    YOMCanvasViewModule* m_module = nullptr;
};

// The system program's command manager, refusing the n-th registration
// (0: none).
class FakeCommands final : public YDKCounted<YCECommandManager>
{
public:
    explicit FakeCommands(int refused) : m_nRefused(refused) {}
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YCECommandManager>(this, id, out);
    }
    YOSBOOL RegisterCommand(const wchar_t* name, YCECommandCallback*) override
    {
        if (++m_nCalls == m_nRefused)
        {
            // Another program's handler holds the name.
            names.push_back(name);
            return 0;
        }
        names.push_back(name);
        return 1;
    }
    YOSBOOL UnregisterCommand(const wchar_t* name) override
    {
        names.erase(std::remove(names.begin(), names.end(), std::wstring(name)), names.end());
        return 1;
    }
    YOSBOOL GetCommands(YOSList** out) override
    {
        *out = nullptr;
        return 0;
    }
    YOSBOOL RunCommandFile(const wchar_t*) override { return 0; }
    YOSBOOL ExecuteCommand(const wchar_t*, YOSXMLElement*) override { return 0; }

    std::vector<std::wstring> names;

private:
    int m_nRefused;
    int m_nCalls = 0;
};

const YOSIID kServices[] = {IID_YOMCanvasViewFactory, IID_YOMSettingsManager, IID_YOMDeviceManager};

TEST(CanvasViewModule, TheObjectModelIsRequiredOutsideTheBusHostAndTheWizardNowhere)
{
    for (bool host : {true, false})
    {
        ModuleCore core(host, false);
        YDKPtr<YOSList> list;
        ASSERT_TRUE(core.Module()->GetRequiredInterfaces(&list, 1));
        const std::vector<YOSIID> required = IdsOf(list);
        ASSERT_TRUE(core.Module()->GetOptionalInterfaces(&list, 1));
        const std::vector<YOSIID> optional = IdsOf(list);
        for (const YOSIID& id : {IID_YOMObjectFactory, IID_YOMSerializerManager, IID_YOMRecognizerManager})
        {
            EXPECT_EQ(Contains(required, id), !host) << host;
            EXPECT_EQ(Contains(optional, id), host) << host;
        }
        EXPECT_FALSE(Contains(required, IID_YICLessonWizardFactory));
        EXPECT_TRUE(Contains(optional, IID_YICLessonWizardFactory));
        EXPECT_TRUE(Contains(required, IID_YWSWindowSystem)) << "the window system is a facility it needs";
        ASSERT_TRUE(core.Module()->GetProvidedInterfaces(&list, 1));
        const std::vector<YOSIID> provided = IdsOf(list);
        for (const YOSIID& id : kServices)
            EXPECT_TRUE(Contains(provided, id));
        YDKPtr<YOSString> name;
        ASSERT_TRUE(core.Module()->GetName(&name));
        EXPECT_EQ(std::wstring(name->GetBuffer()), L"Object View");
    }
}

TEST(CanvasViewModule, InitializeRegistersTheEventTypesTheServicesAndTheCommandTable)
{
    ModuleCore core(false, true);
    YOMCanvasViewModule* module = core.Module();
    // The object model registered the document type first: the same number.
    YDKPtr<YOSEventFactory> events;
    core.Root()->GetInterface(IID_YOSEventFactory, events.Receive());
    const uint32_t document = events->RegisterEventType(&YOM_EVENT_TYPE_DOCUMENT);
    ASSERT_TRUE(module->Initialize());

    const YOSGUID* const types[] = {
        &YOM_EVENT_TYPE_DOCUMENT,       &YDK_EVENT_TYPE_KIT,         &YCS_EVENT_TYPE_DEVICE,
        &YCS_EVENT_TYPE_MESSAGE_DEVICE, &YOM_EVENT_TYPE_OBJECT_VIEW, &YOM_EVENT_TYPE_SETTINGS,
        &YOM_EVENT_TYPE_DEVICE_MANAGER, &YMS_EVENT_TYPE_PLAYER,      &YIS_EVENT_TYPE_MANAGER,
        &YOM_EVENT_TYPE_EDITOR_TOOLS,   &YOS_EVENT_TYPE_APPLICATION, &YCM_EVENT_TYPE_COMPONENT_MANAGER};
    for (uint32_t i = 0; i < YOM_TYPE_COUNT; ++i)
        EXPECT_EQ(YOMEventType(static_cast<YOMEventTypeIndex>(i)), events->RegisterEventType(types[i])) << i;
    EXPECT_EQ(YOMEventType(YOM_TYPE_DOCUMENT), document);

    for (const YOSIID& id : kServices)
        EXPECT_TRUE(Has(core.Root(), id));
    EXPECT_FALSE(Has(core.Root(), IID_YOMClipboardManager)) << "no clipboard without its data format";
    YDKPtr<YOMSettingsManager> settings;
    core.Root()->GetInterface(&settings);
    yoreltest::ExpectInterfaceContract(settings, {IID_YOMSettingsManager});
    YDKPtr<YOMDeviceManager> devices;
    core.Root()->GetInterface(&devices);
    yoreltest::ExpectInterfaceContract(devices, {IID_YOMDeviceManager});
    YDKPtr<YOMCanvasViewFactory> factory;
    core.Root()->GetInterface(&factory);
    yoreltest::ExpectInterfaceContract(factory, {IID_YOMCanvasViewFactory});
    {
        // Without a host window the manager still holds its document.
        YDKPtr<YOMDocumentManager> manager;
        EXPECT_TRUE(factory->CreateDocumentManager(nullptr, L"", 0, &manager));
        yoreltest::ExpectInterfaceContract(manager, {IID_YOMDocumentManager});
        YDKPtr<YWSWindow> host;
        EXPECT_FALSE(manager->GetHost(&host));
    }

    // The text editor is reached through the module, not the root.
    ASSERT_FALSE(YOMGlobals().textEditor.IsNull());
    yoreltest::ExpectInterfaceContract(static_cast<YOMEditor*>(YOMGlobals().textEditor.Get()), {IID_YOMEditor});
    EXPECT_FALSE(Has(core.Root(), IID_YOMEditor));

    EXPECT_EQ(module->GetCommandTable().size(), 56u);
    uint32_t code = 1;
    EXPECT_TRUE(module->FindCommand(L"OPEN", &code));
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(module->FindCommand(L"ANIMATION", &code));
    EXPECT_EQ(code, 0x90005u);
    EXPECT_FALSE(module->FindCommand(L"open", &code));
    EXPECT_FALSE(module->FindCommand(nullptr, &code));
    EXPECT_FALSE(module->HandleCommand(L"yom_change_tool", nullptr));
    EXPECT_FALSE(module->HandleCommand(nullptr, nullptr));
    EXPECT_TRUE(module->HandleCommand(L"YOM_CHANGE_TOOL", nullptr));

    module->OnServiceStart();
    EXPECT_FALSE(YOMGetMessageManager().IsNull());
    module->OnServiceStop();
    EXPECT_TRUE(YOMGetMessageManager().IsNull());
    EXPECT_TRUE(module->Shutdown());
    for (const YOSIID& id : kServices)
        EXPECT_FALSE(Has(core.Root(), id));
    EXPECT_EQ(YOMGlobals().windowMessage, 0xFFFFu);
    EXPECT_TRUE(YOMGlobals().textEditor.IsNull());
}

TEST(CanvasViewModule, AProgramWithoutTheObjectModelDoesNotStartButTheBusHostDoes)
{
    {
        ModuleCore core(false, false);
        EXPECT_FALSE(core.Module()->Initialize());
        for (const YOSIID& id : kServices)
            EXPECT_FALSE(Has(core.Root(), id));
    }
    ModuleCore core(true, false);
    ASSERT_TRUE(core.Module()->Initialize());
    EXPECT_TRUE(Has(core.Root(), IID_YOMSettingsManager));
    EXPECT_TRUE(Has(core.Root(), IID_YOMDeviceManager));
    EXPECT_FALSE(Has(core.Root(), IID_YOMCanvasViewFactory)) << "views need the object model";
    EXPECT_TRUE(core.Module()->Shutdown());
}

TEST(CanvasViewModule, AFailedInitializeUnregistersOnlyWhatItRegistered)
{
    for (size_t refused = 0; refused < 3; ++refused)
    {
        ModuleCore core(false, true);
        // The id is taken already: its registration is refused.
        YDKPtr<Placeholder> taken;
        taken.Attach(new Placeholder());
        ASSERT_TRUE(core.Root()->RegisterInterface(kServices[refused], taken));
        EXPECT_FALSE(core.Module()->Initialize()) << refused;
        for (size_t i = 0; i < 3; ++i)
        {
            YDKPtr<YOSInterface> service;
            core.Root()->GetInterface(kServices[i], service.Receive());
            EXPECT_EQ(service.Get() == taken.Get(), i == refused) << refused << " " << i;
            if (i != refused)
            {
                EXPECT_TRUE(service.IsNull()) << refused << " " << i;
            }
        }
        EXPECT_TRUE(YOMGlobals().settingsManager.IsNull());
        core.Root()->UnregisterInterface(kServices[refused]);
    }
}
TEST(CanvasViewModule, TheToolCommandsAreRegisteredWhereACommandManagerIsAndTakenBackOnFailure)
{
    for (int refused : {0, 1, 2})
    {
        ModuleCore core(true, true);
        YDKPtr<FakeCommands> commands;
        commands.Attach(new FakeCommands(refused));
        ASSERT_TRUE(core.Root()->RegisterInterface(IID_YCECommandManager, static_cast<YCECommandManager*>(commands)));
        EXPECT_EQ(core.Module()->Initialize() != 0, refused == 0) << refused;
        if (refused == 0)
        {
            EXPECT_EQ(commands->names, (std::vector<std::wstring>{L"YOM_CHANGE_TOOL", L"YOM_SEND_COMMAND"}));
            EXPECT_TRUE(core.Module()->Shutdown());
        }
        // A refused name stays with its holder.
        const std::vector<std::wstring> kept[] = {{}, {L"YOM_CHANGE_TOOL"}, {L"YOM_SEND_COMMAND"}};
        EXPECT_EQ(commands->names, kept[refused]) << refused;
        for (const YOSIID& id : kServices)
            EXPECT_FALSE(Has(core.Root(), id)) << refused;
        core.Root()->UnregisterInterface(IID_YCECommandManager);
    }
}
TEST(CanvasViewModuleRecovery, TheWorkerRunsWhileTheServicesRunAndAutoRecoveryIsOn)
{
    ModuleCore core(false, true);
    YOMCanvasViewModule::SetRecoveryIntervalForTests(300);
    ASSERT_TRUE(core.Module()->Initialize());
    YDKPtr<YSARecoveryManager> recovery = YSAGetRecoveryManager();
    ASSERT_FALSE(recovery.IsNull());
    EXPECT_FALSE(recovery->IsRunning());
    core.Module()->OnServiceStart();
    EXPECT_TRUE(recovery->IsRunning());
    // The settings manager's change of options switches it at once.
    YOMSettingsManagerImpl* settings = YOMGlobals().settingsManager.Get();
    YOM_OPTIONS options = settings->Options();
    options.autoRecovery = false;
    settings->SetOptions(options, nullptr);
    EXPECT_FALSE(recovery->IsRunning());
    options.autoRecovery = true;
    settings->SetOptions(options, nullptr);
    EXPECT_TRUE(recovery->IsRunning());
    core.Module()->OnServiceStop();
    EXPECT_FALSE(recovery->IsRunning());
    EXPECT_TRUE(core.Module()->Shutdown());
    EXPECT_TRUE(YSAGetRecoveryManager().IsNull());
    YOMCanvasViewModule::SetRecoveryIntervalForTests(YSA_RECOVERY_INTERVAL_MS);
}
} // namespace
