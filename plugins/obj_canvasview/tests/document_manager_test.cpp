// The document manager on the real window system, graphics and object model
// on the test's X server, with a recording view and a recording control: its
// default document, views and the active view with the 66 command states,
// the relay of document, quiet and editor-tools events, the modified state,
// keys, activation, captured content, exclusive operations, clipboard render
// requests and commands sent through the editor tools.
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <stdlib.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "YDKCounted.h"
#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YOMCanvasViewFactoryImpl.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMClipboardManager.h"
#include "YOMCodes.h"
#include "YOMDocumentManagerImpl.h"
#include "YOMEditorToolsManagerImpl.h"
#include "YOMEvents.h"
#include "YOMMessageManager.h"
#include "YOMObjectGeometry.h"
#include "YOMPageObjects.h"
#include "YOMPageOperations.h"
#include "YDKPlatform.h"
#include "YOSFileSystem.h"
#include "YOSSystem.h"
#include "yom/YOMFacets.h"
#include "ygs/YGSGraphics.h"
#include "YorelCounted.h"
#include "YorelTestSupport.h"
#include "capture/YSAScreenCaptureWindow.h"
#include "yom/YOMObjectModel.h"
#include "yws/YWSDataTransfer.h"
#include "yws/YWSWindowSystem.h"

namespace
{
YOSRoot* CoreRoot()
{
    return yoreltest::Process().core->Root();
}

class ModelEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(CoreRoot()->GetInterface(IID_YOSLoader, m_loader.Receive()));
        YDKPtr<YOSInterface> model;
        if (!CoreRoot()->GetInterface(IID_YOMObjectFactory, model.Receive()))
        {
            ASSERT_TRUE(m_loader->LoadModule(yoreltest::Wide(OBJECTMODEL_PLUGIN).c_str(), &m_module));
            ASSERT_TRUE(CoreRoot()->AddModule(m_module));
        }
    }
    void TearDown() override
    {
        if (m_module != nullptr)
        {
            CoreRoot()->RemoveModule(m_module);
            m_loader->UnloadModule(m_module);
        }
        m_loader.Release();
    }

private:
    YDKPtr<YOSLoader> m_loader;
    YOSModule* m_module = nullptr;
};

::testing::Environment* const g_windowEnvironment =
    ::testing::AddGlobalTestEnvironment(new yoreltest::WindowSystemEnvironment(true));
::testing::Environment* const g_modelEnvironment = ::testing::AddGlobalTestEnvironment(new ModelEnvironment());

// Records every call by name; answers the policies and enabled ids it is
// given.
class RecordingView final : public YOMViewBase
{
public:
    int32_t Retain() override { return ++m_count; }
    int32_t Release() override
    {
        const int32_t count = --m_count;
        if (count == 0)
            delete this;
        return count;
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YOMView>(this, id, out);
    }

    YOSBOOL GetWindow(YWSWindow** out) override
    {
        Note("GetWindow");
        *out = window.Get();
        if (*out != nullptr)
            (*out)->Retain();
        return *out != nullptr;
    }
    YOSBOOL GetDocumentManager(YOMDocumentManager** out) override
    {
        *out = nullptr;
        return 0;
    }
    uint32_t GetCommandSupport(uint32_t index) override
    {
        auto it = support.find(index);
        return it != support.end() ? it->second : 0;
    }
    YOSBOOL QuerySelection(uint32_t query) override { return enabled.count(query) != 0; }
    YOSBOOL GetSelectedObjects(YOMObject** out) override
    {
        *out = nullptr;
        return 0;
    }
    void DeselectAll() override { Note("DeselectAll"); }
    void SetActive(YOSBOOL active) override
    {
        Note("SetActive " + std::to_string(active));
        if (!active && onDeactivate)
            onDeactivate();
    }
    void OnObjectChanged(YOMObject*) override { Note("OnObjectChanged"); }
    void OnObjectMetadataChanged(YOMObject*, const wchar_t*) override { Note("OnObjectMetadataChanged"); }
    void OnObjectNotify2(YOMObject*) override { Note("OnObjectNotify2"); }
    void OnObjectRedraw(YOMObject*) override { Note("OnObjectRedraw"); }
    void OnObjectNotify4(YOMObject*) override { Note("OnObjectNotify4"); }
    void OnObjectNotify5(YOMObject*) override { Note("OnObjectNotify5"); }
    void OnObjectDraw(YOMObject*, YGSGraphics*, uint32_t, uint32_t) override { Note("OnObjectDraw"); }
    void OnObjectHitTest(YOMObject*, float, float, uint32_t, YOSTransform*, uint32_t, uint32_t*) override
    {
        Note("OnObjectHitTest");
    }
    void OnObjectAdded(YOMObject*, YOMObject*) override { Note("OnObjectAdded"); }
    void OnObjectRemoved(YOMObject*, YOMObject*) override { Note("OnObjectRemoved"); }
    void OnPageRedraw(YOMObject*, uint32_t) override { Note("OnPageRedraw"); }
    void OnActiveContainerChanged(YOMObject*, YOMObject*) override { Note("OnActiveContainerChanged"); }
    void OnContainerRedraw(YOMObject*) override { Note("OnContainerRedraw"); }
    void OnRegionsChanged() override { Note("OnRegionsChanged"); }
    void SetDocument(YOMDocument* document) override
    {
        Note("SetDocument");
        this->document = document;
    }
    void OnCurrentPageChanged(YOMDocument*, YOMObject*) override { Note("OnCurrentPageChanged"); }
    void OnDocumentModified() override { Note("OnDocumentModified"); }
    void OnEditorToolChanged(YOMEditorTools*) override { Note("OnEditorToolChanged"); }
    void OnEditorToolNotify(YOMEditorTools*) override { Note("OnEditorToolNotify"); }
    void OnToolPropertiesChanged(YOMEditorTools*, uint32_t) override { Note("OnToolPropertiesChanged"); }
    void OnSelectionObjectChanged(YOMObject*) override { Note("OnSelectionObjectChanged"); }
    void OnSelectionNotify1() override { Note("OnSelectionNotify1"); }
    void OnSelectionNotify2() override { Note("OnSelectionNotify2"); }
    void PrepareMediaObject(YOMObject*) override { Note("PrepareMediaObject"); }
    YOSBOOL GetCommandState(YOM_COMMAND_STATE*) override { return 0; }
    uint32_t ExecuteCommand(uint32_t code, const wchar_t*) override
    {
        Note("ExecuteCommand " + std::to_string(code));
        return handles.count(code) != 0;
    }
    YOSBOOL RenderPage(float, float, YGSGraphics** out) override
    {
        *out = nullptr;
        return 0;
    }
    void RedrawTool(YOMToolObject*) override {}
    void Redraw() override { Note("Redraw"); }
    void Invalidate() override {}
    void ZoomToFit() override {}
    void SaveViewState() override {}
    void RestoreViewState() override {}
    void SetFullScreen(YOSBOOL) override {}
    void InsertObject(YOSInterface*, uint32_t kind) override { Note("InsertObject " + std::to_string(kind)); }
    void SetObjectPen(YOMObjectPen*, YGSBitmapImage*, float, float) override {}
    void SetTabletTool(YOMToolObject*, uint32_t) override {}
    void OnTabletDown(const YOSPOINT&, uint32_t, void*) override {}
    void OnTabletUp(const YOSPOINT&, uint32_t, void*) override {}
    void OnTabletMove(const YOSPOINT&, uint32_t, void*, uint32_t) override {}
    void ApplyRemoteObjectChanged(YOMObject*) override {}
    void ApplyRemoteMetadataChanged(YOMObject*, const wchar_t*) override {}
    void ApplyRemoteObjectAdded(YOMObject*, YOMObject*, uint32_t) override {}
    void ApplyRemoteObjectRemoved(YOMObject*, YOMObject*) override {}
    void ApplyRemoteAnimation(YOMObject*, uint32_t) override {}
    void ApplyRemoteSelection(YOSList*, uint32_t) override {}
    void SetPenInputCallback(YOMPenInputCallback*, YOSBOOL) override {}
    void SetFullScreenBorder(YOSBOOL on) override { Note("SetFullScreenBorder " + std::to_string(on)); }

    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(log);
        return taken;
    }
    std::vector<std::string> log;
    std::map<uint32_t, uint32_t> support;
    std::set<uint32_t> enabled;
    std::set<uint32_t> handles;
    YDKPtr<YWSWindow> window;
    YOMDocument* document = nullptr;
    std::function<void()> onDeactivate;

private:
    void Note(const std::string& line) { log.push_back(line); }
    std::atomic<int32_t> m_count{1};
};

class RecordingControl final : public YOMControl
{
public:
    void OnCommandStates(const YOM_COMMAND_STATE* states, uint32_t count) override
    {
        std::vector<uint32_t> codes;
        for (uint32_t i = 0; i < count; ++i)
        {
            codes.push_back(states[i].code);
            enabled[states[i].code] = states[i].enabled != 0;
        }
        batches.push_back(codes);
    }
    YOSBOOL ExecuteCommand(uint32_t code) override
    {
        executed.push_back(code);
        return 0;
    }
    void OnLoadBegin() override {}
    void OnLoadEnd() override {}
    void OnLoadProgress(uint32_t, uint32_t, uint32_t) override {}
    void OnSaveBegin() override {}
    void OnSaveEnd() override {}
    void OnSaveProgress(uint32_t, uint32_t, uint32_t) override {}
    void OnConvertBegin() override {}
    void OnConvertEnd() override {}
    void OnConvertProgress(uint32_t) override {}
    void OnDeviceConnected(YCSDevice*) override {}
    void OnDeviceDisconnected() override {}
    void OnDeviceConnection(YCSDevice*) override {}
    void OnDocumentChanged(YOMDocument*) override {}
    void UpdateTitle(YOSBOOL modified) override { titles.push_back(modified != 0); }
    void UpdatePageNumber(int32_t index, uint32_t count) override { pages.push_back({index, count}); }
    YOSBOOL OnOpenRequest(const wchar_t*, uint32_t, YOSBOOL, uint32_t*) override { return 0; }
    void OnClosing() override {}

    std::vector<std::vector<uint32_t>> batches;
    std::map<uint32_t, bool> enabled;
    std::vector<uint32_t> executed;
    std::vector<bool> titles;
    std::vector<std::pair<int32_t, uint32_t>> pages;
};

class RecordingClipboard final : public yoreldouble::Counted<YOMClipboardManager>
{
public:
    void SetObjects(uint32_t, uint32_t, uint32_t, YOSCollection*) override {}
    void RenderData(YWSDataObject* data, uint32_t format, uint32_t background) override
    {
        renders.push_back({data, format, background});
    }
    YOSBOOL RenderImage(YOSCollection*, uint32_t, YGSImage** out) override
    {
        *out = nullptr;
        return 0;
    }
    uint32_t GetDropEffect(uint32_t) override { return 0; }
    uint32_t GetPasteKind(YWSDataObject*, uint32_t, YOSBOOL*) override { return 0; }
    uint32_t GetPasteTag(YWSDataObject*, uint32_t, YOSBOOL*) override { return 0; }
    YOSBOOL Paste(YWSDataObject*, YOMObject*, uint32_t, uint32_t, YOSList** out, YOSBOOL*, YOSString**) override
    {
        *out = nullptr;
        return 0;
    }
    void ReleaseDragObjects(YOSBOOL) override {}

    struct Render
    {
        YWSDataObject* data;
        uint32_t format;
        uint32_t background;
    };
    std::vector<Render> renders;
};

// Runs a function as the exclusive operation.
class Operation final : public YDKCounted<YOMExclusiveOperation>
{
public:
    explicit Operation(std::function<uint32_t()> run) : m_run(std::move(run)) {}
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YDKQueryInterfaceOnly(this, id, out); }
    uint32_t Run(void*, void*) override
    {
        ++runs;
        return m_run();
    }
    int runs = 0;

private:
    std::function<uint32_t()> m_run;
};

class DocumentManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(YOMRegisterEventTypes());
        ASSERT_TRUE(YDKEventManager::InitializeMessages());
        YOMGlobals().objectFactory.Release();
        ASSERT_TRUE(CoreRoot()->GetInterface(IID_YOMObjectFactory, YOMGlobals().objectFactory.Receive()));
        YOMGlobals().editorToolsManager.Attach(new YOMEditorToolsManagerImpl(true));
        YOMGlobals().editorToolsManager->Initialize();
        YOMSetMessageManager(new YOMMessageManager(false));
        m_factory.Attach(new YOMCanvasViewFactoryImpl());
        m_host = TopLevel(L"Notebook");
        m_manager = Create(m_host, 0x0F);
        m_view = new RecordingView();
        m_view->window = m_host;
        m_host->Show(1);
    }
    void TearDown() override
    {
        if (m_clipboard != nullptr)
        {
            CoreRoot()->UnregisterInterface(IID_YOMClipboardManager);
            m_clipboard->Release();
        }
        if (!m_manager.IsNull())
        {
            m_manager->RemoveControl(&m_control);
            m_manager->RemoveView(m_view);
        }
        m_manager.Release();
        m_view->Release();
        for (YDKPtr<YWSWindow>& window : m_windows)
            window->Destroy();
        m_windows.clear();
        YOMSetMessageManager(nullptr);
        YOMGlobals().editorToolsManager->Shutdown();
        YOMGlobals().editorToolsManager.Release();
        YOMGlobals().objectFactory.Release();
        YDKEventManager::UninitializeMessages();
    }

    YDKPtr<YWSWindow> TopLevel(const wchar_t* title)
    {
        YDKPtr<YWSWindow> window;
        EXPECT_TRUE(g_oWindowFactory->CreateWindow(title, 80, 80, 400, 300, 0x14000, 0, nullptr, &window));
        m_windows.push_back(window);
        return window;
    }
    YDKPtr<YOMDocumentManager> Create(YWSWindow* host, uint32_t flags)
    {
        YDKPtr<YOMDocumentManager> manager;
        EXPECT_TRUE(m_factory->CreateDocumentManager(host, L"Notebook", flags, &manager));
        return manager;
    }
    YOMDocumentManagerImpl* Impl() { return static_cast<YOMDocumentManagerImpl*>(m_manager.Get()); }
    YDKPtr<YOMDocument> Document()
    {
        YDKPtr<YOMDocument> document;
        m_manager->GetDocument(&document);
        return document;
    }
    void AddPages(uint32_t count)
    {
        YDKPtr<YOMDocument> document = Document();
        for (uint32_t i = 0; i < count; ++i)
        {
            YDKPtr<YOMPage> page;
            ASSERT_TRUE(YOMGlobals().objectFactory->CreatePage(nullptr, 1366, 768, YOM_COLOR_NONE, nullptr, &page));
            ASSERT_TRUE(document->AppendChild(page));
        }
        document->ResetUndo();
    }
    void Activate()
    {
        m_manager->AddView(m_view);
        m_manager->SetActiveView(m_view);
        m_view->Take();
    }
    // Hands an event of the type (by number) straight to the manager.
    void Send(YOS_EVENT_RECORD* record)
    {
        YDKPtr<YOSEvent> event;
        ASSERT_TRUE(g_oEventFactory->CreateEvent(record, &event));
        Impl()->OnEvent(event);
    }
    void SendDocumentEvent(uint32_t type, uint32_t group, uint32_t code, void* first = nullptr, void* second = nullptr)
    {
        YOM_DOCUMENT_EVENT_RECORD record{};
        record.header.size = sizeof(record);
        record.header.id = YOSMakeEventId(type, group, code);
        record.header.data = first;
        record.header.dataAccessor = &YOMReturnValue;
        record.value2 = second;
        record.accessor2 = &YOMReturnValue;
        Send(&record.header);
    }
    void SendWindowEvent(uint32_t group, uint32_t code, YWSWindow* sender, uint8_t key = 0)
    {
        YWS_EVENT_RECORD record = YWSMakeEventRecord(YOMEventType(YOM_TYPE_KIT), group, code, sender);
        record.key.key = key;
        Send(reinterpret_cast<YOS_EVENT_RECORD*>(&record));
    }
    void SendObjectViewEvent(uint32_t group, uint32_t code, void* data)
    {
        YOS_EVENT_RECORD record{};
        record.size = YOS_EVENT_RECORD_LONG_SIZE;
        record.id = YOSMakeEventId(YOMEventType(YOM_TYPE_OBJECT_VIEW), group, code);
        record.data = data;
        record.dataAccessor = &YOMReturnValue;
        Send(&record);
    }
    RecordingClipboard* Clipboard()
    {
        if (m_clipboard == nullptr)
        {
            m_clipboard = new RecordingClipboard();
            EXPECT_TRUE(CoreRoot()->RegisterInterface(IID_YOMClipboardManager, m_clipboard));
        }
        return m_clipboard;
    }

    YDKPtr<YOMCanvasViewFactoryImpl> m_factory;
    YDKPtr<YWSWindow> m_host;
    YDKPtr<YOMDocumentManager> m_manager;
    RecordingView* m_view = nullptr;
    RecordingControl m_control;
    RecordingClipboard* m_clipboard = nullptr;
    std::vector<YDKPtr<YWSWindow>> m_windows;
};

const std::vector<uint32_t> kAllStates(std::begin(YOM_ALL_COMMAND_STATES), std::end(YOM_ALL_COMMAND_STATES));

TEST_F(DocumentManagerTest, MadeWithADefaultDocumentAndTemplate)
{
    YDKPtr<YOMDocument> document = Document();
    ASSERT_FALSE(document.IsNull());
    EXPECT_EQ(document->GetPageCount(), 1u);
    EXPECT_EQ(document->GetCurrentPageIndex(), 0);
    YDKPtr<YOMPage> page, pageTemplate;
    ASSERT_TRUE(document->GetCurrentPage(&page));
    ASSERT_TRUE(m_manager->GetPageTemplate(&pageTemplate));
    for (YOMObject* each : {static_cast<YOMObject*>(page.Get()), static_cast<YOMObject*>(pageTemplate.Get())})
    {
        float l = 0, t = 0, r = 0, b = 0;
        each->GetBounds(&l, &t, &r, &b, nullptr);
        EXPECT_EQ(r - l, 1366.0f);
        EXPECT_EQ(b - t, 768.0f);
    }
    YDKPtr<YOSString> name, path;
    ASSERT_TRUE(m_manager->GetName(&name));
    EXPECT_STREQ(name->GetBuffer(), L"Notebook");
    EXPECT_FALSE(m_manager->GetFilePath(&path));
    EXPECT_FALSE(m_manager->GetDocumentFolder(&path));
    EXPECT_FALSE(m_manager->IsModified());
    YDKPtr<YWSWindow> host;
    ASSERT_TRUE(m_manager->GetParentWindow(&host));
    EXPECT_EQ(host.Get(), m_host.Get());
    EXPECT_EQ(m_manager->GetFlags(), 0x0Fu);
    YDKPtr<YOMView> active;
    EXPECT_FALSE(m_manager->GetActiveView(&active));
}

TEST_F(DocumentManagerTest, ViewsAndTheActiveView)
{
    m_manager->AddControl(&m_control);
    ASSERT_EQ(m_control.batches.size(), 1u);
    m_control.batches.clear();

    m_manager->AddView(m_view);
    m_manager->AddView(m_view);
    EXPECT_EQ(m_view->Take(), std::vector<std::string>{"SetDocument"});
    EXPECT_EQ(m_view->document, Document().Get());

    RecordingView* second = new RecordingView();
    m_manager->AddView(second);
    m_manager->SetActiveView(m_view);
    EXPECT_EQ(m_view->Take(), (std::vector<std::string>{"GetWindow", "SetActive 1"}));
    ASSERT_EQ(m_control.batches.size(), 1u);
    EXPECT_EQ(m_control.batches[0], kAllStates) << "the 66 codes in their order";
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_host->IsActive() != 0; })) << "its window has the focus";

    m_manager->SetActiveView(m_view);
    EXPECT_TRUE(m_view->Take().empty()) << "the same view: nothing";
    EXPECT_EQ(m_control.batches.size(), 1u);

    second->Take();
    m_manager->SetActiveView(second);
    EXPECT_EQ(m_view->Take(), std::vector<std::string>{"SetActive 0"});
    EXPECT_EQ(second->Take(), (std::vector<std::string>{"GetWindow", "SetActive 1"}));

    m_manager->RemoveView(second);
    YDKPtr<YOMView> active;
    EXPECT_FALSE(m_manager->GetActiveView(&active)) << "removing the active view leaves none";
    EXPECT_EQ(second->Take(), std::vector<std::string>{"SetActive 0"});
    second->Release();

    RecordingControl later;
    m_manager->AddControl(&later);
    m_manager->AddControl(&later);
    ASSERT_EQ(later.batches.size(), 1u) << "a control added later gets the states once";
    EXPECT_EQ(later.batches[0], kAllStates);
    m_manager->RemoveControl(&later);
    m_manager->AddView(nullptr);
    m_manager->AddControl(nullptr);
    m_manager->SetActiveView(nullptr);
}

TEST_F(DocumentManagerTest, DocumentEventsReachTheViewsOnePerGroupAndCode)
{
    Activate();
    // Another manager serves the tools meanwhile.
    YDKPtr<YOMDocumentManager> other = Create(TopLevel(L"Other"), 0);
    YOMGetMessageManager()->SetCurrentManager(other.Get());
    YDKPtr<YOMDocument> document = Document();
    YDKPtr<YOMPage> page;
    document->GetCurrentPage(&page);
    const struct
    {
        uint32_t group;
        uint32_t code;
        const char* operation;
    } table[] = {
        {0, 0, "OnObjectChanged"},     {0, 1, "OnObjectMetadataChanged"}, {0, 2, "OnObjectNotify2"},
        {0, 3, "OnObjectRedraw"},      {0, 4, "OnObjectNotify4"},         {0, 5, "OnObjectNotify5"},
        {1, 0, "OnObjectAdded"},       {1, 1, "OnObjectRemoved"},         {2, 2, "OnPageRedraw"},
        {3, 0, "OnActiveContainerChanged"}, {3, 1, "OnContainerRedraw"}, {4, 0, "OnCurrentPageChanged"},
        {4, 1, "OnDocumentModified"},  {6, 0, "OnSelectionObjectChanged"}, {6, 1, "OnSelectionNotify1"},
        {6, 2, "OnSelectionNotify2"},  {11, 0, "OnRegionsChanged"},       {11, 1, "OnRegionsChanged"},
        {0, 6, nullptr}, // a draw event without its record
        {0, 9, nullptr},               {1, 2, nullptr},                   {2, 0, nullptr},
        {5, 0, nullptr}, // tool properties: this manager is not the current one
        {6, 3, nullptr},               {7, 0, nullptr},                   {9, 0, nullptr},
        {10, 0, nullptr},              {12, 0, nullptr},                  {255, 255, nullptr},
    };
    const uint32_t quiet = g_oEventFactory->RegisterEventType(&YOM_EVENT_TYPE_QUIET);
    for (uint32_t type : {YOMEventType(YOM_TYPE_DOCUMENT), quiet})
        for (const auto& row : table)
        {
            SCOPED_TRACE(std::to_string(row.group) + "/" + std::to_string(row.code));
            SendDocumentEvent(type, row.group, row.code, page.Get(), nullptr);
            const std::vector<std::string> expected =
                row.operation != nullptr ? std::vector<std::string>{row.operation} : std::vector<std::string>{};
            EXPECT_EQ(m_view->Take(), expected);
        }

    YOM_DRAW_EVENT_RECORD draw{};
    draw.event.header.size = sizeof(draw);
    draw.event.header.id = YOSMakeEventId(YOMEventType(YOM_TYPE_DOCUMENT), 0, 6);
    draw.pass = YOM_DRAW_PASS_OBJECT;
    Send(&draw.event.header);
    uint32_t code = 0;
    YOM_HIT_TEST_EVENT_RECORD hit{};
    hit.event.header.size = sizeof(hit);
    hit.event.header.id = YOSMakeEventId(YOMEventType(YOM_TYPE_DOCUMENT), 0, 7);
    hit.code = &code;
    Send(&hit.event.header);
    EXPECT_EQ(m_view->Take(), (std::vector<std::string>{"OnObjectDraw", "OnObjectHitTest"}));

    YDKPtr<YOMEditorTools> tools;
    ASSERT_TRUE(YOMGlobals().editorToolsManager->GetEditorTools(YWS_INPUT_INFO_MOUSE, &tools));
    for (uint32_t c : {0u, 1u, 2u})
        SendDocumentEvent(YOMEventType(YOM_TYPE_EDITOR_TOOLS), 0, c, tools.Get());
    SendDocumentEvent(YOMEventType(YOM_TYPE_EDITOR_TOOLS), 1, 0, tools.Get());
    EXPECT_EQ(m_view->Take(), (std::vector<std::string>{"OnEditorToolChanged", "OnEditorToolNotify"}));

    // Tool properties once this manager serves the tools.
    YOMGetMessageManager()->SetCurrentManager(m_manager.Get());
    SendDocumentEvent(YOMEventType(YOM_TYPE_DOCUMENT), 5, 0, tools.Get());
    EXPECT_EQ(m_view->Take(), std::vector<std::string>{"OnToolPropertiesChanged"});
    EXPECT_FALSE(m_manager->IsModified()) << "no event of the table set it";
}

TEST_F(DocumentManagerTest, RealChangesRelayAndSetModifiedOnlyWhenUndoable)
{
    Activate();
    m_manager->AddControl(&m_control);
    YDKPtr<YOMDocument> document = Document();
    YDKPtr<YOMPage> page;
    document->GetCurrentPage(&page);
    YDKPtr<YOMObject> layer;
    page->GetActiveChild(&layer);
    auto rect = [] {
        YDKPtr<YOMObject> object;
        YOMGlobals().objectFactory->CreateRectangle(nullptr, 10, 10, 60, 50, 0, 1, 0xFF000000u, 0, YOM_COLOR_NONE,
                                                    255, &object);
        return object;
    };

    // A remote copy's change arrives quiet: relayed, never modified.
    document->BeginRemoteChange();
    ASSERT_TRUE(layer->AppendChild(rect()));
    document->EndRemoteChange();
    std::vector<std::string> seen = m_view->Take();
    EXPECT_NE(std::find(seen.begin(), seen.end(), "OnObjectAdded"), seen.end());
    EXPECT_FALSE(m_manager->IsModified());

    // A history event with nothing to undo or redo.
    SendDocumentEvent(YOMEventType(YOM_TYPE_DOCUMENT), 4, 1, document.Get());
    EXPECT_FALSE(m_manager->IsModified());

    // An animation played on the page changes nothing a save would write.
    YDKPtr<YOMObject> animated = rect();
    ASSERT_TRUE(YOMAs<YOMAnimation>(animated)->AddEffect(YOM_ANIMATION_ON_SHOW, 0, 5, 300, 300, 0));
    document->BeginRemoteChange();
    ASSERT_TRUE(layer->AppendChild(animated));
    document->EndRemoteChange();
    m_view->Take();
    YDKPtr<YOMAnimation> playback = YOMAs<YOMAnimation>(page);
    ASSERT_TRUE(playback->Start(YOM_ANIMATION_ON_SHOW, 0));
    playback->Update(YOM_ANIMATION_ON_SHOW, 1, nullptr);
    EXPECT_FALSE(m_view->Take().empty()) << "views repaint on playback";
    EXPECT_FALSE(m_manager->IsModified());
    EXPECT_TRUE(m_control.titles.empty());

    // An edit: undoable, modified, told to the controls once.
    ASSERT_TRUE(layer->AppendChild(rect()));
    EXPECT_TRUE(m_manager->IsModified());
    ASSERT_TRUE(layer->AppendChild(rect()));
    EXPECT_EQ(m_control.titles, std::vector<bool>{true});
    Impl()->SetModified(false);
    EXPECT_EQ(m_control.titles, (std::vector<bool>{true, false}));
}

TEST_F(DocumentManagerTest, KeysTurnPagesAndLeaveFullScreen)
{
    AddPages(3);
    Activate();
    YDKPtr<YOMDocument> document = Document();
    const struct
    {
        uint8_t key;
        int32_t page;
    } keys[] = {{0x5B, 1}, {0x5B, 2}, {0x5C, 3}, {0x5B, 3}, {0x5A, 2}, {0x5D, 0}, {0x5A, 0}, {0x41, 0}};
    for (const auto& k : keys)
    {
        SCOPED_TRACE(int(k.key));
        SendWindowEvent(YWS_GROUP_INPUT, YWS_EVENT_KEY_DOWN, m_host, k.key);
        EXPECT_EQ(document->GetCurrentPageIndex(), k.page);
    }

    SendWindowEvent(YWS_GROUP_INPUT, YWS_EVENT_KEY_DOWN, m_host, 0x47);
    EXPECT_FALSE(m_host->IsFullScreen()) << "escape does not enter full screen";
    ASSERT_TRUE(m_host->SetFullScreen(1, YWS_AREA_WINDOW_MONITOR));
    SendWindowEvent(YWS_GROUP_INPUT, YWS_EVENT_KEY_DOWN, m_host, 0x47);
    EXPECT_FALSE(m_host->IsFullScreen()) << "escape leaves full screen";

    // Without an active view every command is dropped.
    m_manager->SetActiveView(nullptr);
    SendWindowEvent(YWS_GROUP_INPUT, YWS_EVENT_KEY_DOWN, m_host, 0x5B);
    EXPECT_EQ(document->GetCurrentPageIndex(), 0);
}

TEST_F(DocumentManagerTest, CommandsGoToTheViewThenTheControlsThenTheManager)
{
    AddPages(1);
    Activate();
    m_manager->AddControl(&m_control);
    YDKPtr<YOMDocument> document = Document();
    m_view->handles.insert(YOM_COMMAND_PAGE_FORWARD);
    m_manager->ExecuteCommand(YOM_COMMAND_PAGE_FORWARD, nullptr);
    EXPECT_EQ(document->GetCurrentPageIndex(), 0) << "the view handled it";
    EXPECT_TRUE(m_control.executed.empty());
    m_view->handles.clear();
    m_manager->ExecuteCommand(YOM_COMMAND_PAGE_FORWARD, nullptr);
    EXPECT_EQ(m_control.executed, std::vector<uint32_t>{YOM_COMMAND_PAGE_FORWARD});
    EXPECT_EQ(document->GetCurrentPageIndex(), 1);
    EXPECT_FALSE(m_control.pages.empty());
    EXPECT_EQ(m_control.pages.back(), (std::pair<int32_t, uint32_t>{1, 2}));
    EXPECT_FALSE(m_control.enabled[YOM_COMMAND_PAGE_FORWARD]) << "the last page";
    EXPECT_TRUE(m_control.enabled[YOM_COMMAND_PAGE_BACK]);

    m_control.executed.clear();
    m_manager->ExecuteCommand(YOM_COMMAND_PAGE_FORWARD, nullptr);
    EXPECT_TRUE(m_control.executed.empty()) << "disabled: dropped before anyone sees it";
}

TEST_F(DocumentManagerTest, ActivatingTheHostMakesTheManagerCurrent)
{
    YDKPtr<YOMDocumentManager> other = Create(TopLevel(L"Other"), 0);
    YOMGetMessageManager()->SetCurrentManager(other.Get());
    m_manager->SetEditMode(0x3000);
    EXPECT_FALSE(YOMGetMessageManager()->IsCurrentManager(m_manager.Get()));
    m_host->Show(1);
    m_host->Activate();
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_host->IsActive() != 0; }));
    SendWindowEvent(YWS_GROUP_WINDOW, YWS_EVENT_ACTIVE_CHANGED, m_host);
    EXPECT_TRUE(YOMGetMessageManager()->IsCurrentManager(m_manager.Get()));
    YDKPtr<YOMEditorTools> tools;
    ASSERT_TRUE(YOMGlobals().editorToolsManager->GetEditorTools(YWS_INPUT_INFO_MOUSE, &tools));
    EXPECT_EQ(tools->GetMode(), 0x3000u);
    m_manager->SetEditMode(0x1000);
    EXPECT_EQ(tools->GetMode(), 0x1000u) << "the current manager hands changes on";
    EXPECT_EQ(m_manager->GetEditMode(), 0x1000);

    // Another window's activation is not ours.
    SendWindowEvent(YWS_GROUP_WINDOW, YWS_EVENT_ACTIVE_CHANGED, m_windows.back());
    EXPECT_TRUE(YOMGetMessageManager()->IsCurrentManager(m_manager.Get()));
}

TEST_F(DocumentManagerTest, CapturedContentGoesInThroughTheViewsPolicy)
{
    YDKPtr<YOMObject> object;
    YOMGlobals().objectFactory->CreateRectangle(nullptr, 0, 0, 10, 10, 0, 1, 0xFF000000u, 0, YOM_COLOR_NONE, 255,
                                                &object);
    SendObjectViewEvent(0, 0, object.Get());
    EXPECT_TRUE(m_view->Take().empty()) << "no active view";
    Activate();
    const struct
    {
        uint32_t code;
        uint32_t kind;
        uint32_t id;
        uint32_t flags;
        const char* expected;
    } cases[] = {
        {0, 1, 10, 0x0F, "InsertObject 0"}, {1, 0, 9, 0x0F, "InsertObject 1"}, {2, 2, 11, 0x0F, "InsertObject 2"},
        {1, 0, 9, 0x00, nullptr},           {2, 2, 11, 0x00, nullptr},         {0, 3, 12, 0x0F, nullptr},
        {3, 1, 10, 0x0F, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        YDKPtr<YOMDocumentManager> manager = Create(m_host, c.flags);
        RecordingView* view = new RecordingView();
        view->support[c.kind] = YOM_SUPPORT_ASK;
        view->enabled.insert(c.id);
        manager->AddView(view);
        manager->SetActiveView(view);
        view->Take();
        std::swap(m_manager, manager);
        SendObjectViewEvent(0, c.code, object.Get());
        std::swap(m_manager, manager);
        const std::vector<std::string> expected =
            c.expected != nullptr ? std::vector<std::string>{c.expected} : std::vector<std::string>{};
        EXPECT_EQ(view->Take(), expected);
        manager->RemoveView(view);
        view->Release();
    }
}

TEST_F(DocumentManagerTest, OneExclusiveOperationAtATime)
{
    Operation* inner = new Operation([] { return 7u; });
    uint32_t nested = 99;
    bool visible = false;
    Operation* outer = new Operation([&] {
        visible = m_manager->GetExclusiveOperation(nullptr) != 0;
        nested = m_manager->RunExclusive(inner, nullptr, nullptr);
        return 5u;
    });
    EXPECT_EQ(m_manager->RunExclusive(outer, nullptr, nullptr), 5u);
    EXPECT_EQ(nested, 0u);
    EXPECT_EQ(inner->runs, 0);
    EXPECT_TRUE(visible);
    EXPECT_FALSE(m_manager->GetExclusiveOperation(nullptr));
    EXPECT_EQ(m_manager->RunExclusive(inner, nullptr, nullptr), 7u);
    inner->Release();
    outer->Release();

    // A host that lets go of the manager meanwhile: it lives until the end.
    YDKPtr<YOMDocumentManager> held = Create(m_host, 0);
    YOMDocumentManager* manager = held.Get();
    Operation* dropping = new Operation([&] {
        held.Release();
        return 3u;
    });
    EXPECT_EQ(manager->RunExclusive(dropping, nullptr, nullptr), 3u);
    dropping->Release();
}

TEST_F(DocumentManagerTest, AViewThatEditsWhileTheManagerGoesDoesNotBringItBack)
{
    YDKPtr<YOMDocumentManager> manager = Create(m_host, 0);
    RecordingView* view = new RecordingView();
    YDKPtr<YOMDocument> document;
    manager->GetDocument(&document);
    // Leaving its mode, the view commits an edit to the document.
    view->onDeactivate = [&] {
        YDKPtr<YOMPage> page;
        YDKPtr<YOMObject> layer, object;
        document->GetCurrentPage(&page);
        page->GetActiveChild(&layer);
        YOMGlobals().objectFactory->CreateRectangle(nullptr, 0, 0, 5, 5, 0, 1, 0xFF000000u, 0, YOM_COLOR_NONE, 255,
                                                    &object);
        layer->AppendChild(object);
    };
    manager->AddView(view);
    manager->SetActiveView(view);
    manager.Release();
    EXPECT_EQ(view->document, nullptr) << "the view was detached";
    EXPECT_TRUE(document->CanUndo());
    view->Release();
}

TEST_F(DocumentManagerTest, ClipboardRequestsOfTheHostRenderThroughTheClipboardManager)
{
    RecordingClipboard* clipboard = Clipboard();
    YDKPtr<YWSDataObject> data;
    ASSERT_TRUE(g_oWindowFactory->CreateDataObject(&data));
    YWS_EVENT_RECORD record = YWSMakeEventRecord(YOMEventType(YOM_TYPE_KIT), YWS_GROUP_DRAG, 0, m_host);
    record.drag.data = YWSReference(data.Get());
    record.drag.value = 2;
    Send(reinterpret_cast<YOS_EVENT_RECORD*>(&record));
    ASSERT_EQ(clipboard->renders.size(), 1u);
    EXPECT_EQ(clipboard->renders[0].data, data.Get());
    EXPECT_EQ(clipboard->renders[0].format, 2u);
    EXPECT_EQ(clipboard->renders[0].background, 0xFFFFFFFFu);

    YDKPtr<YWSWindow> other = TopLevel(L"Other");
    record.sender = other.Get();
    Send(reinterpret_cast<YOS_EVENT_RECORD*>(&record));
    EXPECT_EQ(clipboard->renders.size(), 1u) << "another window's request";
}

TEST_F(DocumentManagerTest, CommandsThroughTheToolsReachTheMostRecentManager)
{
    AddPages(2);
    Activate();
    YDKPtr<YOMDocumentManager> second = Create(TopLevel(L"Second"), 0);
    RecordingView* view = new RecordingView();
    second->AddView(view);
    second->SetActiveView(view);
    YDKPtr<YOMDocument> secondDocument;
    second->GetDocument(&secondDocument);
    YDKPtr<YOMPage> extra;
    ASSERT_TRUE(YOMGlobals().objectFactory->CreatePage(nullptr, 1366, 768, YOM_COLOR_NONE, nullptr, &extra));
    ASSERT_TRUE(secondDocument->AppendChild(extra));

    YOMMessageManager* messages = YOMGetMessageManager().Get();
    messages->SetCurrentManager(m_manager.Get());
    messages->SetCurrentManager(second.Get());
    auto send = [&](YOMDocumentManager* manager) {
        YOM_COMMAND_EVENT_RECORD record{};
        record.base.size = sizeof(record);
        record.base.id = YOSMakeEventId(YOMEventType(YOM_TYPE_OBJECT_VIEW), YOM_OBJECT_VIEW_GROUP_COMMAND, 0);
        record.base.data = reinterpret_cast<void*>(uintptr_t(YOM_COMMAND_PAGE_FORWARD));
        record.base.dataAccessor = &YOMReturnValue;
        YDKPtr<YOSEvent> event;
        ASSERT_TRUE(g_oEventFactory->CreateEvent(&record.base, &event));
        static_cast<YOMDocumentManagerImpl*>(manager)->OnEvent(event);
    };
    send(m_manager.Get());
    send(second.Get());
    EXPECT_EQ(Document()->GetCurrentPageIndex(), 0);
    EXPECT_EQ(secondDocument->GetCurrentPageIndex(), 1) << "the most recently activated one";

    second->AddUserValue(YOM_COMMAND_PAGE_FORWARD);
    messages->SetCurrentManager(second.Get());
    send(m_manager.Get());
    send(second.Get());
    EXPECT_EQ(Document()->GetCurrentPageIndex(), 1) << "the other, once the first passes it on";
    EXPECT_EQ(secondDocument->GetCurrentPageIndex(), 1);
    second->RemoveView(view);
    view->Release();
}

TEST_F(DocumentManagerTest, TheVisibleContentFollowsTheScrollBars)
{
    float width = 0, height = 0;
    m_host->GetClientSize(&width, &height);
    YOSRECT visible = GetVisibleContentRect(m_host);
    EXPECT_EQ(visible.left, 0.0f);
    EXPECT_EQ(visible.top, 0.0f);
    EXPECT_EQ(visible.right, width) << "a plain window: its client area";
    EXPECT_EQ(visible.bottom, height);

    YDKPtr<YWSScrollWindow> scroll;
    ASSERT_TRUE(g_oWindowFactory->CreateScrollWindow(L"VIEW", 0, 0, 300, 200,
                                                     YWS_SCROLL_BAR_HORIZONTAL | YWS_SCROLL_BAR_VERTICAL, 0, m_host,
                                                     &scroll));
    YWSWindow* content = nullptr;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"CONTENT", 0, 0, 2000, 1500, 0x5002, 0, scroll, &content));
    ASSERT_TRUE(scroll->SetContent(content));
    content->Release();
    YDKPtr<YWSScrollBar> across, down;
    ASSERT_TRUE(scroll->GetScrollBar(YWS_SCROLL_BAR_HORIZONTAL, &across));
    ASSERT_TRUE(scroll->GetScrollBar(YWS_SCROLL_BAR_VERTICAL, &down));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return across->IsVisible() && down->IsVisible(); }));
    ASSERT_TRUE(across->SetPosition(400));
    ASSERT_TRUE(down->SetPosition(250));
    scroll->GetClientSize(&width, &height);
    visible = GetVisibleContentRect(scroll);
    EXPECT_EQ(visible.left, 400.0f);
    EXPECT_EQ(visible.top, 250.0f);
    EXPECT_EQ(visible.right, 400.0f + width);
    EXPECT_EQ(visible.bottom, 250.0f + height);
}
} // namespace

namespace
{
bool IsFilePrinterForPages(GtkPrinter* printer, void* found)
{
    if (std::string(gtk_printer_get_name(printer)) != "Print to File")
        return FALSE;
    *static_cast<GtkPrinter**>(found) = GTK_PRINTER(g_object_ref(printer));
    return TRUE;
}

gboolean CollectFilePrinter(GtkPrinter* printer, gpointer found)
{
    return IsFilePrinterForPages(printer, found) ? TRUE : FALSE;
}

uint32_t PagePixel(GdkPixbuf* page, int x, int y)
{
    const guchar* p =
        gdk_pixbuf_get_pixels(page) + y * gdk_pixbuf_get_rowstride(page) + x * gdk_pixbuf_get_n_channels(page);
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

// A row with a dark run across most of the width between x0 and x1.
bool DarkRow(GdkPixbuf* page, int y, int x0, int x1)
{
    int dark = 0;
    for (int x = x0; x < x1; ++x)
        if ((PagePixel(page, x, y) & 0xFF) < 0xA0)
            ++dark;
    return dark > (x1 - x0) * 8 / 10;
}

TEST_F(DocumentManagerTest, PrintedPagesHaveAHeaderANumberAndAFrameAndEmptyPagesAreSkipped)
{
    GtkPrinter* printer = nullptr;
    gtk_enumerate_printers(&CollectFilePrinter, &printer, nullptr, FALSE);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return printer != nullptr; })) << "GTK's \"Print to File\" printer";
    std::string folder = std::string(std::getenv("HOME")) + "/print-XXXXXX";
    ASSERT_NE(::mkdtemp(&folder[0]), nullptr);
    const std::string pdf = folder + "/pages.pdf";
    GtkPrintSettings* settings = gtk_print_settings_new();
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, ("file://" + pdf).c_str());
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    GtkPageSetup* setup = gtk_page_setup_new();
    GtkPaperSize* a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
    gtk_page_setup_set_paper_size(setup, a4);
    gtk_paper_size_free(a4);
    gtk_page_setup_set_orientation(setup, GTK_PAGE_ORIENTATION_PORTRAIT);
    YGS_GRAPHICS_INFO info{};
    info.size = sizeof(info);
    info.flags = YGS_GRAPHICS_FLAG_PRINTER;
    info.printer = printer;
    info.pageSetup = setup;
    info.printSettings = settings;
    YDKPtr<YGSGraphicsFactory> factory;
    ASSERT_TRUE(CoreRoot()->GetInterface(IID_YGSGraphicsFactory, factory.Receive()));
    YDKPtr<YGSGraphics> graphics;
    ASSERT_TRUE(factory->CreatePrinterGraphics(&info, &graphics));
    g_object_unref(settings);
    g_object_unref(setup);
    g_object_unref(printer);
    YDKPtr<YGSPrinterGraphics> pages;
    ASSERT_TRUE(graphics->QueryInterface(IID_YGSPrinterGraphics, pages.Receive()));

    // A wide page, a page of no size (from a damaged file), another page.
    YOMObjectFactory* model = YOMGlobals().objectFactory.Get();
    YDKPtr<YOMPage> wide, empty, last;
    ASSERT_TRUE(model->CreatePage(nullptr, 1366, 768, YOM_COLOR_NONE, nullptr, &wide));
    ASSERT_TRUE(model->CreatePage(nullptr, 0, 0, YOM_COLOR_NONE, nullptr, &empty));
    ASSERT_TRUE(model->CreatePage(nullptr, 1366, 768, YOM_COLOR_NONE, nullptr, &last));
    pages->BeginPrintJob(L"Lesson");
    EXPECT_TRUE(DrawPrintPage(pages, wide, 0x0B, L"Lesson one", nullptr, 1));
    EXPECT_FALSE(DrawPrintPage(pages, empty, 0x0B, L"Lesson one", nullptr, 2));
    EXPECT_TRUE(DrawPrintPage(pages, last, 0x0B, L"Lesson one", nullptr, 3));
    pages->EndPrintJob();
    std::string info2;
    ASSERT_TRUE(yoreltest::PumpUntil([&] {
        info2.clear();
        return YDKRunProcess("pdfinfo", {"pdfinfo", pdf}, YDK_PROCESS_CAPTURE_OUTPUT, &info2) == 0 &&
               info2.find("Pages:") != std::string::npos;
    }, std::chrono::seconds(60)));
    const size_t count = info2.find_first_not_of(' ', info2.find("Pages:") + 6);
    EXPECT_EQ(info2.substr(count, 2), "2\n") << info2;

    std::string text;
    ASSERT_EQ(YDKRunProcess("pdftotext", {"pdftotext", "-layout", pdf, "-"}, YDK_PROCESS_CAPTURE_OUTPUT, &text), 0);
    const size_t header = text.find("Lesson one");
    const size_t one = text.find_first_of("1", header + 10);
    ASSERT_NE(header, std::string::npos) << text;
    EXPECT_NE(one, std::string::npos) << text;
    EXPECT_NE(text.find("3"), std::string::npos) << "the third page's number: " << text;
    EXPECT_EQ(text.find("2"), std::string::npos) << "the empty page is not printed: " << text;

    // 144 dots per inch: A4 is 1190 x 1684, the margins 60 and 86.
    ASSERT_EQ(YDKRunProcess("pdftoppm", {"pdftoppm", "-r", "144", "-f", "1", "-l", "1", "-png", pdf, folder + "/page"},
                            0, nullptr),
              0);
    GdkPixbuf* page = gdk_pixbuf_new_from_file((folder + "/page-1.png").c_str(), nullptr);
    ASSERT_NE(page, nullptr);
    const int width = gdk_pixbuf_get_width(page), height = gdk_pixbuf_get_height(page);
    const int x0 = 80, x1 = width - 80;
    int headerRule = -1, footerRule = -1;
    for (int y = 80; y < 200 && headerRule < 0; ++y)
        if (DarkRow(page, y, x0, x1))
            headerRule = y;
    for (int y = height - 88; y > height - 240 && footerRule < 0; --y)
        if (DarkRow(page, y, x0, x1))
            footerRule = y;
    EXPECT_GT(headerRule, 86) << "a rule under the header at the top margin";
    EXPECT_GT(footerRule, 0) << "a rule above the number at the bottom margin";
    // The page is wider than the band: scaled to its width, framed, centred
    // vertically.
    int frameTop = -1;
    for (int y = headerRule + 6; y < footerRule - 6 && frameTop < 0; ++y)
        if (DarkRow(page, y, x0, x1))
            frameTop = y;
    ASSERT_GT(frameTop, headerRule);
    int frameBottom = -1;
    for (int y = footerRule - 6; y > frameTop && frameBottom < 0; --y)
        if (DarkRow(page, y, x0, x1))
            frameBottom = y;
    ASSERT_GT(frameBottom, frameTop);
    const double frameWidth = width - 120.0;
    EXPECT_NEAR((frameBottom - frameTop) / frameWidth, 768.0 / 1366.0, 0.03) << "uniform scale";
    EXPECT_NEAR(frameTop - headerRule, footerRule - frameBottom, 60) << "centred in the band";
    EXPECT_EQ(PagePixel(page, width / 2, (frameTop + frameBottom) / 2), 0xFFFFFFu) << "a blank page inside";
    g_object_unref(page);
}
} // namespace

// A manager made with the screen capture flag keeps its window: SCREEN_CAPTURE
// is enabled and starts a capture over the whole desktop; the manager let go
// of mid-capture gives the desktop back. Without the flag the command is off.
TEST_F(DocumentManagerTest, ScreenCaptureWindowLivesWithItsManager)
{
    const auto enabled = [](YOMDocumentManager* manager) {
        YOM_COMMAND_STATE state{};
        state.code = YOM_COMMAND_SCREEN_CAPTURE;
        manager->GetCommandState(&state);
        YOMClearCommandState(state);
        return state.enabled != 0;
    };
    Activate();
    EXPECT_FALSE(enabled(m_manager));
    EXPECT_EQ(Impl()->GetScreenCaptureWindow(), nullptr);

    YDKPtr<YWSWindow> host = TopLevel(L"Capturing notebook");
    YDKPtr<YOMDocumentManager> manager = Create(host, 0x0F | YOM_DM_SCREEN_CAPTURE);
    auto* impl = static_cast<YOMDocumentManagerImpl*>(manager.Get());
    ASSERT_NE(impl->GetScreenCaptureWindow(), nullptr);
    RecordingView* view = new RecordingView();
    view->window = host;
    manager->AddView(view);
    manager->SetActiveView(view);
    EXPECT_TRUE(enabled(manager));
    YDKPtr<YWSWindow> window(impl->GetScreenCaptureWindow()->GetWindow());
    manager->ExecuteCommand(YOM_COMMAND_SCREEN_CAPTURE, nullptr);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return window->IsVisible() && window->IsFullScreen(); }));
    EXPECT_TRUE(impl->GetScreenCaptureWindow()->IsActive());
    // The notebook's window asked to close: the capture ends.
    std::swap(m_manager, manager);
    SendWindowEvent(YWS_GROUP_CLOSE, YWS_EVENT_CLOSE_REQUEST, host);
    std::swap(m_manager, manager);
    EXPECT_FALSE(impl->GetScreenCaptureWindow()->IsActive());
    EXPECT_FALSE(window->IsFullScreen());
    // Started again, and the manager let go of meanwhile.
    manager->ExecuteCommand(YOM_COMMAND_SCREEN_CAPTURE, nullptr);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return window->IsVisible() && window->IsFullScreen(); }));
    manager->RemoveView(view);
    view->Release();
    manager.Release();
    EXPECT_FALSE(window->IsFullScreen());
    EXPECT_TRUE(window->IsDestroyed());
}

// PAGE_TRANSITION_DIALOG runs the dialog over the document's current page:
// it starts on the sample that page matches ("No transition"), and OK (its
// default button) ends it, leaving the page as that sample.
TEST_F(DocumentManagerTest, PageTransitionCommandRunsTheDialogOnTheCurrentPage)
{
    // The object view's layouts and texts, and the built samples.
    ASSERT_TRUE(g_oResourceFactory->OpenResource(L"obj_canvasview.yrf", L"resource.xml", &g_oResource));
    ASSERT_TRUE(LoadWindowSystemFacility());
    ASSERT_TRUE(CoreRoot()->GetInterface(IID_YOMSerializerManager, YOMGlobals().serializerManager.Receive()));
    YDKPtr<YOSFileSystem> files;
    YDKPtr<YOSString> user;
    ASSERT_TRUE(g_oSystem->GetFileSystem(&files) && files->ChangeDirectory(YOS_FOLDER_USER) &&
                files->GetCurrentDirectory(&user));
    const std::string folder = YDKToUTF8(user->GetBuffer()) + "/transitions";
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "' && cp " TRANSITION_SAMPLES_DIR "/page_none.ink " TRANSITION_SAMPLES_DIR
                           "/page_fade.ink '" + folder + "/'")
                              .c_str()),
              0);
    YDKPtr<YWSWindow> host = TopLevel(L"Transitions notebook");
    YDKPtr<YOMDocumentManager> manager = Create(host, 0x0F | YOM_DM_PAGE_TRANSITIONS);
    RecordingView* view = new RecordingView();
    view->window = host;
    view->support[6] = YOM_SUPPORT_ALWAYS;
    manager->AddView(view);
    manager->SetActiveView(view);
    YDKPtr<YOMDocument> document;
    manager->GetDocument(&document);
    YDKPtr<YOMPage> page;
    ASSERT_TRUE(document->GetCurrentPage(&page));
    bool pressed = false;
    const guint source = g_timeout_add(
        20,
        [](gpointer data) -> gboolean {
            GtkWindow* dialog = yoreltest::TopLevelTitled("Page Transition");
            if (dialog == nullptr)
                return TRUE;
            *static_cast<bool*>(data) = true;
            gtk_window_activate_default(dialog);
            return FALSE;
        },
        &pressed);
    manager->ExecuteCommand(YOM_COMMAND_PAGE_TRANSITION_DIALOG, nullptr);
    if (!pressed)
        g_source_remove(source);
    EXPECT_TRUE(pressed);
    EXPECT_EQ(YOMAs<YOMAnimation>(page.Get())->GetCount(YOM_ANIMATION_TRANSITION), 0u);
    EXPECT_EQ(yoreltest::TopLevelTitled("Page Transition"), nullptr);
    manager->RemoveView(view);
    view->Release();
    manager.Release();
    YOMGlobals().serializerManager.Release();
    g_oResource.Release();
    LoadWindowSystemFacility();
    std::system(("rm -rf '" + folder + "'").c_str());
}
