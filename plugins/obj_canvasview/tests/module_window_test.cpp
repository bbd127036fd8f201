// The module "Object View" as programs load it: the real window-system and
// graphics plug-ins on the test's X server, and the object-model plug-in and
// a fake activity wizard loaded by the core's loader. A root in front of the
// core's answers the bus-host flag, hides services and refuses the n-th
// registration, so that each row of the tables below is one kind of process.
#include <algorithm>
#include <cstring>
#include <vector>

#include "WindowTestSupport.h"
#include "YDKCounted.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMCanvasViewModule.h"
#include "YorelTestSupport.h"
#include "yom/YOMObjectModel.h"
#include "yws/YWSWindowSystem.h"

namespace
{
YOSRoot* CoreRoot()
{
    return yoreltest::Process().core->Root();
}

// The object model and the wizard in the core, once for the process; taken
// out before the window system's environment ends.
class PluginEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(CoreRoot()->GetInterface(IID_YOSLoader, m_loader.Receive()));
        YDKPtr<YOSInterface> model;
        if (!CoreRoot()->GetInterface(IID_YOMObjectFactory, model.Receive()))
            Load(OBJECTMODEL_PLUGIN);
        Load(FAKE_WIZARD_PLUGIN);
    }
    void TearDown() override
    {
        for (auto it = m_modules.rbegin(); it != m_modules.rend(); ++it)
        {
            CoreRoot()->RemoveModule(*it);
            m_loader->UnloadModule(*it);
        }
        m_modules.clear();
        m_loader.Release();
    }

private:
    void Load(const char* path)
    {
        YOSModule* module = nullptr;
        ASSERT_TRUE(m_loader->LoadModule(yoreltest::Wide(path).c_str(), &module)) << path;
        ASSERT_TRUE(CoreRoot()->AddModule(module)) << path;
        m_modules.push_back(module);
    }

    YDKPtr<YOSLoader> m_loader;
    std::vector<YOSModule*> m_modules;
};

// Registered in this order: the plug-ins go before the window system does.
::testing::Environment* const g_windowEnvironment =
    ::testing::AddGlobalTestEnvironment(new yoreltest::WindowSystemEnvironment(true));
::testing::Environment* const g_pluginEnvironment = ::testing::AddGlobalTestEnvironment(new PluginEnvironment());

const YOSIID kObjectModel[] = {IID_YOMObjectFactory, IID_YOMSerializerManager, IID_YOMRecognizerManager};
// In the order they are registered; the first two only where there are windows.
const YOSIID kServices[] = {IID_YOMCanvasViewFactory, IID_YOMClipboardManager, IID_YOMSettingsManager,
                             IID_YOMDeviceManager, IID_YOMEditorToolsManager, IID_YOMWindowManager};

bool Contains(const std::vector<YOSIID>& ids, const YOSIID& id)
{
    return std::any_of(ids.begin(), ids.end(), [&](const YOSIID& each) { return YOSIsEqualId(each, id) != 0; });
}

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

bool Has(const YOSIID& id)
{
    YDKPtr<YOSInterface> service;
    return CoreRoot()->GetInterface(id, service.Receive()) && !service.IsNull();
}

// The core's root seen through a process of another kind: the host flag as
// asked, some services hidden, and the n-th registration refused (0: none).
class FrontRoot final : public YDKCounted<YOSRoot>
{
public:
    FrontRoot(bool host, std::vector<YOSIID> hidden, int refused)
        : m_bHost(host), m_hidden(std::move(hidden)), m_nRefused(refused)
    {
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YOSQueryInterfaceAs<YOSRoot>(this, id, out); }
    YOSBOOL GetInterface(const YOSIID& id, void** out) override
    {
        if (Contains(m_hidden, id))
        {
            *out = nullptr;
            return 0;
        }
        return CoreRoot()->GetInterface(id, out);
    }
    YOSBOOL RegisterInterface(const YOSIID& id, YOSInterface* object) override
    {
        if (++m_nCalls == m_nRefused || !CoreRoot()->RegisterInterface(id, object))
            return 0;
        registered.push_back(id);
        return 1;
    }
    YOSBOOL UnregisterInterface(const YOSIID& id) override
    {
        unregistered.push_back(id);
        return CoreRoot()->UnregisterInterface(id);
    }
    YOSBOOL AddModule(YOSModule* module) override { return CoreRoot()->AddModule(module); }
    YOSBOOL RemoveModule(YOSModule* module) override { return CoreRoot()->RemoveModule(module); }
    YOSBOOL AddModules(YOSList* modules, int32_t flag) override { return CoreRoot()->AddModules(modules, flag); }
    YOSBOOL RemoveModules(YOSList* modules, int32_t flag) override { return CoreRoot()->RemoveModules(modules, flag); }
    YOSBOOL GetModules(YOSList** out, int32_t flag) override { return CoreRoot()->GetModules(out, flag); }
    int32_t GetFlags() override { return (CoreRoot()->GetFlags() & ~1) | (m_bHost ? 1 : 0); }

    std::vector<YOSIID> registered;
    std::vector<YOSIID> unregistered;

private:
    bool m_bHost;
    std::vector<YOSIID> m_hidden;
    int m_nRefused;
    int m_nCalls = 0;
};

// The module over a front root; the test's kit globals are the module's.
class FrontModule
{
public:
    FrontModule(bool host, std::vector<YOSIID> hidden, int refused = 0)
    {
        m_root.Attach(new FrontRoot(host, std::move(hidden), refused));
        m_module = new YOMCanvasViewModule(m_root);
        YDKPtr<YOSInterface> windows;
        if (CoreRoot()->GetInterface(IID_YWSWindowSystem, windows.Receive()) && !windows.IsNull())
            windows->QueryInterface(IID_YWSWindowSystem, m_windows.Receive());
    }
    ~FrontModule() { m_module->Release(); }
    YOMCanvasViewModule* operator->() const { return m_module; }
    FrontRoot& Root() const { return *m_root.Get(); }
    YWSWindowSystem* Windows() const { return m_windows; }

private:
    YDKPtr<FrontRoot> m_root;
    YOMCanvasViewModule* m_module = nullptr;
    YDKPtr<YWSWindowSystem> m_windows;
};

std::vector<uint32_t> EventTypes()
{
    std::vector<uint32_t> types;
    for (uint32_t i = 0; i < YOM_TYPE_COUNT; ++i)
        types.push_back(YOMEventType(static_cast<YOMEventTypeIndex>(i)));
    return types;
}

TEST(CanvasViewModuleProcess, EachKindOfProcessGetsItsListsServicesEventTypesAndCommands)
{
    struct Row
    {
        bool host;
        std::vector<YOSIID> hidden;
        bool starts, views, wizard;
    };
    const std::vector<YOSIID> noModel(std::begin(kObjectModel), std::end(kObjectModel));
    const Row rows[] = {
        {true, {}, true, true, true},
        {true, {noModel[0], noModel[1], noModel[2], IID_YICLessonWizardFactory}, true, false, false},
        {false, {}, true, true, true},
        {false, {IID_YICLessonWizardFactory}, true, true, false},
        // A client without an object factory does not start.
        {false, {IID_YOMObjectFactory}, false, false, true},
    };
    ASSERT_EQ(YOM_TYPE_COUNT, 12);
    std::vector<uint32_t> firstTypes;
    for (size_t r = 0; r < std::size(rows); ++r)
    {
        const Row& row = rows[r];
        FrontModule module(row.host, row.hidden);
        YDKPtr<YOSList> list;
        ASSERT_TRUE(module->GetRequiredInterfaces(&list, 1));
        const std::vector<YOSIID> required = IdsOf(list);
        ASSERT_TRUE(module->GetOptionalInterfaces(&list, 1));
        const std::vector<YOSIID> optional = IdsOf(list);
        for (const YOSIID& id : kObjectModel)
        {
            EXPECT_EQ(Contains(required, id), !row.host) << r;
            EXPECT_EQ(Contains(optional, id), row.host) << r;
        }
        EXPECT_FALSE(Contains(required, IID_YICLessonWizardFactory)) << r;
        EXPECT_TRUE(Contains(optional, IID_YICLessonWizardFactory)) << r;

        ASSERT_EQ(module->Initialize() != 0, row.starts) << r;
        if (!row.starts)
        {
            EXPECT_TRUE(module.Root().registered.empty()) << r;
            EXPECT_TRUE(module.Root().unregistered.empty()) << r;
            EXPECT_EQ(YOMGlobals().windowMessage, 0xFFFFu) << r;
            continue;
        }
        // The event types keep their numbers in a process.
        const std::vector<uint32_t> types = EventTypes();
        if (firstTypes.empty())
            firstTypes = types;
        EXPECT_EQ(types, firstTypes) << r;
        std::vector<uint32_t> sorted = types;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end()) << r;

        std::vector<YOSIID> expected(std::begin(kServices) + (row.views ? 0 : 2), std::end(kServices));
        ASSERT_EQ(module.Root().registered.size(), expected.size()) << r;
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_TRUE(YOSIsEqualId(module.Root().registered[i], expected[i])) << r << " " << i;
            EXPECT_TRUE(Has(expected[i])) << r << " " << i;
        }
        EXPECT_EQ(!YOMGlobals().wizardFactory.IsNull(), row.wizard) << r;

        EXPECT_EQ(module->GetCommandTable().size(), 56u) << r;
        uint32_t code = 1;
        EXPECT_TRUE(module->FindCommand(L"OPEN", &code));
        EXPECT_EQ(code, 0u);
        EXPECT_TRUE(module->FindCommand(L"ANIMATION", &code));
        EXPECT_EQ(code, 0x90005u);
        EXPECT_FALSE(module->HandleCommand(L"yom_change_tool", nullptr));

        // The window message id comes from the window system and goes back.
        const uint16_t message = static_cast<uint16_t>(YOMGlobals().windowMessage);
        EXPECT_EQ(message != YWS_ID_NONE, row.views) << r;
        EXPECT_TRUE(module->Shutdown());
        EXPECT_EQ(module.Root().unregistered.size(), expected.size()) << r;
        for (const YOSIID& id : expected)
        {
            EXPECT_TRUE(Contains(module.Root().unregistered, id)) << r;
            EXPECT_FALSE(Has(id)) << r;
        }
        if (row.views)
        {
            EXPECT_FALSE(module.Windows()->ReleaseId(message)) << r << ": released once already";
        }
        EXPECT_EQ(YOMGlobals().windowMessage, 0xFFFFu) << r;
    }
}

TEST(CanvasViewModuleProcess, ARefusedRegistrationTakesBackOnlyWhatWasRegisteredAndTheWindowMessage)
{
    for (int refused = 1; refused <= 7; ++refused)
    {
        FrontModule module(false, {}, refused);
        ASSERT_NE(module.Windows(), nullptr);
        // Ids are handed out in turn: the module gets the one after this.
        const uint16_t before = module.Windows()->CreateId();
        ASSERT_TRUE(module.Windows()->ReleaseId(before));
        const uint16_t predicted = static_cast<uint16_t>(before + 1);

        const bool starts = refused > static_cast<int>(std::size(kServices));
        ASSERT_EQ(module->Initialize() != 0, starts) << refused;
        const size_t registered = starts ? std::size(kServices) : static_cast<size_t>(refused - 1);
        ASSERT_EQ(module.Root().registered.size(), registered) << refused;
        for (size_t i = 0; i < registered; ++i)
            EXPECT_TRUE(YOSIsEqualId(module.Root().registered[i], kServices[i])) << refused;
        if (starts)
        {
            EXPECT_EQ(YOMGlobals().windowMessage, predicted) << refused;
            EXPECT_TRUE(module.Root().unregistered.empty()) << refused;
            EXPECT_TRUE(module->Shutdown());
        }
        // Exactly the registered ids, the refused one left alone.
        EXPECT_EQ(module.Root().unregistered.size(), registered) << refused;
        for (size_t i = 0; i < registered; ++i)
            EXPECT_TRUE(Contains(module.Root().unregistered, kServices[i])) << refused;
        for (const YOSIID& id : kServices)
            EXPECT_FALSE(Has(id)) << refused;
        EXPECT_TRUE(YOMGlobals().settingsManager.IsNull()) << refused;
        EXPECT_TRUE(YOMGlobals().editorToolsManager.IsNull()) << refused;
        EXPECT_EQ(YOMGlobals().windowMessage, 0xFFFFu) << refused;
        EXPECT_FALSE(module.Windows()->ReleaseId(predicted)) << refused << ": the module gave it back";
    }
}
} // namespace
