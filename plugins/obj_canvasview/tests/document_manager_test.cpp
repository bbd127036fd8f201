// The document manager on the real window system, graphics and object model
// on the test's X server, with a recording view and a recording control: its
// default document, views and the active view with the 66 command states,
// the relay of document, quiet and editor-tools events, the modified state,
// keys, activation, captured content, exclusive operations, clipboard render
// requests and commands sent through the editor tools.
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <stdlib.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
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
#include "YOMClipboardManagerImpl.h"
#include "YOMCodes.h"
#include "YOMDocumentManagerImpl.h"
#include "YOMDocumentFiles.h"
#include "YOMDocumentPrompts.h"
#include "YOMHyperlinks.h"
#include "ScriptedFileDialog.h"
#include "FileTestHelpers.h"
#include "InkTestFiles.h"
#include "YOSFileSystem.h"
#include "YOSSystem.h"
#include "YOMEditorToolsManagerImpl.h"
#include "YOMEvents.h"
#include "YOMFileDialogs.h"
#include "YOMMessageManager.h"
#include "YOMObjectGeometry.h"
#include "YOMPageObjects.h"
#include "YOMPageOperations.h"
#include "YOMSettingsManagerImpl.h"
#include "YDKResource.h"
#include "LogRingReader.h"
#include "YDKPlatform.h"
#include "ygs/YGSGraphics.h"
#include "YorelCounted.h"
#include "YorelTestSupport.h"
#include "yom/YOMObjectModel.h"
#include "yws/YWSDataTransfer.h"
#include "yws/YWSWindowSystem.h"
#include "yms/YMSMultimedia.h"
#include "yom/YOMFacets.h"
#include "capture/YSAScreenCaptureWindow.h"
#include "dialogs/YSAPageDialogBase.h"
#include "dialogs/YSAPagePrompts.h"
#include "PageDialogTestSupport.h"
#include "ModelTestEnvironment.h"
#include "YOMStructuralDump.h"
#include "ProcessPeer.h"
#include "RecordingView.h"
#include "CueTestSupport.h"
#include "YorelForwardingGraphics.h"

namespace
{
// The root belongs to the core that the process-wide environment started, so whatever a case
// registers there is seen by the cases after it until someone unregisters it. RecordingClipboard
// and the real clipboard manager further down are therefore both taken off again.
YOSRoot* CoreRoot()
{
    return yoreltest::Process().core->Root();
}

using canvastest::ModelEnvironment;

::testing::Environment* const g_windowEnvironment =
    ::testing::AddGlobalTestEnvironment(new yoreltest::WindowSystemEnvironment(true));
::testing::Environment* const g_modelEnvironment = ::testing::AddGlobalTestEnvironment(new ModelEnvironment());

using canvastest::RecordingView;

// A control that decides nothing on its own: its callbacks either do nothing or add to a list or
// map that the cases compare afterwards. How far a command travels is steered through handles. The
// fixture keeps one as a plain member and some cases keep one on the stack, so it has to be
// removed from its manager before it goes out of scope.
class RecordingControl final : public YOMControl
{
public:
    // Two records come out of one call. batches gets the codes in the order they were sent, one
    // entry per call, which shows both order and repetition; enabled keeps only the latest state
    // of a code, whichever call brought it.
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
    // The code is noted before the answer is worked out, so executed also shows commands that were
    // offered and declined. An empty executed list thus means that the command never got as far as
    // this control.
    YOSBOOL ExecuteCommand(uint32_t code) override
    {
        executed.push_back(code);
        return handles.count(code) != 0;
    }
    void OnLoadBegin() override { notes.push_back("OnLoadBegin"); }
    void OnLoadEnd() override { notes.push_back("OnLoadEnd"); }
    void OnLoadProgress(uint32_t, uint32_t, uint32_t) override {}
    // The hook runs inside the manager's own call, after the note. A case that edits the document
    // from it does so at the very moment the save is announced, with no main loop turn in between.
    void OnSaveBegin() override
    {
        notes.push_back("OnSaveBegin");
        if (onSaveBegin)
            onSaveBegin();
    }
    void OnSaveEnd() override { notes.push_back("OnSaveEnd"); }
    void OnSaveProgress(uint32_t, uint32_t, uint32_t) override {}
    void OnConvertBegin() override { notes.push_back("OnConvertBegin"); }
    void OnConvertEnd() override { notes.push_back("OnConvertEnd"); }
    // Percentages go to a list of their own. The cases compare notes exactly, and the number of
    // progress steps depends on how the copy is cut into pieces.
    void OnConvertProgress(uint32_t percent) override { converting.push_back(percent); }
    void OnDeviceConnected(YCSDevice*) override {}
    void OnDeviceDisconnected() override {}
    void OnDeviceConnection(YCSDevice*) override {}
    void OnDocumentChanged(YOMDocument*) override {}
    // One entry per call rather than the latest value, so that a title update sent twice for the
    // same state would show up as a second entry.
    void UpdateTitle(YOSBOOL modified) override { titles.push_back(modified != 0); }
    void UpdatePageNumber(int32_t index, uint32_t count) override { pages.push_back({index, count}); }
    // Notes the kind, whether the open is allowed and the mode on entry, for example
    // "OnOpenRequest 1 1 1" for the OPEN command. It answers 0 and leaves the mode untouched, and
    // the manager then goes on with the load itself.
    YOSBOOL OnOpenRequest(const wchar_t*, uint32_t kind, YOSBOOL allowed, uint32_t* mode) override
    {
        notes.push_back("OnOpenRequest " + std::to_string(kind) + " " + std::to_string(allowed) + " " +
                        std::to_string(*mode));
        return 0;
    }
    void OnClosing() override { notes.push_back("OnClosing"); }

    std::vector<std::vector<uint32_t>> batches;
    // Looked up with operator[], so a code that was never reported reads as disabled.
    std::map<uint32_t, bool> enabled;
    std::vector<uint32_t> executed;
    std::vector<bool> titles;
    std::vector<std::pair<int32_t, uint32_t>> pages;
    std::vector<std::string> notes;
    std::vector<uint32_t> converting;
    // The codes this control claims. ExecuteCommand answers non-zero for them, which stops the
    // manager from passing the command on.
    std::set<uint32_t> handles;
    std::function<void()> onSaveBegin;
};

// Takes the clipboard manager's place in the core once Clipboard() has registered it. It notes
// render requests and the masks of paste queries; pasting, rendering an image and drop effects are
// refused, so nothing a case sees can come from real clipboard content through it.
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
    // Answers only kinds that are both set here and asked for. With pasteKind 8 and mask 0x0F the
    // result is 8; with pasteKind 1 and mask 0, when the view allows none of the kinds, it is 0
    // and paste stays off.
    uint32_t GetPasteKind(YWSDataObject*, uint32_t mask, YOSBOOL*) override
    {
        masks.push_back(mask);
        return pasteKind & mask;
    }
    uint32_t GetPasteTag(YWSDataObject*, uint32_t, YOSBOOL*) override { return 0; }
    YOSBOOL Paste(YWSDataObject*, YOMObject*, uint32_t, uint32_t, YOSList** out, YOSBOOL*, YOSString**) override
    {
        *out = nullptr;
        return 0;
    }
    void ReleaseDragObjects(YOSBOOL) override {}

    struct Render
    {
        // Kept without a reference of its own. The pointer is good for comparing while the case
        // still holds the data object, and for nothing else.
        YWSDataObject* data;
        uint32_t format;
        uint32_t background;
    };
    std::vector<Render> renders;
    uint32_t pasteKind = 0;
    std::vector<uint32_t> masks;
};

// Runs a function as the exclusive operation.
class Operation final : public YDKCounted<YOMExclusiveOperation>
{
public:
    explicit Operation(std::function<uint32_t()> run) : m_run(std::move(run)) {}
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YDKQueryInterfaceOnly(this, id, out); }
    // The count goes up before the function is called, so a refused operation leaves runs at 0
    // while one that lets go of its manager halfway is still counted. The function's result is
    // what RunExclusive hands back to its caller.
    uint32_t Run(void*, void*) override
    {
        ++runs;
        return m_run();
    }
    int runs = 0;

private:
    std::function<uint32_t()> m_run;
};

// Puts a manager on a real window with a view that is made but not yet added. A case that needs
// the view in place calls Activate(); one that skips it sees the manager without an active view.
// Events are handed to the manager directly through the Send functions, and most results are read
// from the recordings of m_view and m_control.
class DocumentManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Event types and messages come first because the tools manager, the message manager and
        // the document manager made below all deal in events. TearDown undoes these steps broadly
        // in reverse, with the messages last.
        ASSERT_TRUE(YOMRegisterEventTypes());
        ASSERT_TRUE(YDKEventManager::InitializeMessages());
        YOMGlobals().objectFactory.Release();
        ASSERT_TRUE(CoreRoot()->GetInterface(IID_YOMObjectFactory, YOMGlobals().objectFactory.Receive()));
        YOMGlobals().editorToolsManager.Attach(new YOMEditorToolsManagerImpl(true));
        YOMGlobals().editorToolsManager->Initialize();
        // In place before the first manager is made and taken away only after the last one of the
        // fixture is gone. The cases ask it which manager is current and for the list of recent
        // files.
        YOMSetMessageManager(new YOMMessageManager(false));
        m_factory.Attach(new YOMCanvasViewFactoryImpl());
        m_host = TopLevel(L"Notebook");
        m_manager = Create(m_host, 0x0F);
        // The reference from new belongs to the fixture. The manager takes and drops its own, so
        // m_view can still be read after it was removed from a manager.
        m_view = new RecordingView();
        // The view names the host as its window, so making the view active can give the host the
        // focus, which ViewsAndTheActiveView waits for.
        m_view->window = m_host;
        m_host->Show(1);
    }
    // The order matters. The clipboard double leaves the core before its last reference goes,
    // control and view leave the manager before the manager is released, the windows are destroyed
    // once no manager of the fixture listens to them, and the globals go last because the objects
    // before them may still use them.
    void TearDown() override
    {
        if (m_clipboard != nullptr)
        {
            CoreRoot()->UnregisterInterface(IID_YOMClipboardManager);
            m_clipboard->Release();
        }
        if (!m_manager.IsNull())
        {
            // m_control is a member without a count that would keep it alive, so a manager that
            // outlives this call for some reason must no longer know it.
            m_manager->RemoveControl(&m_control);
            m_manager->RemoveView(m_view);
        }
        m_manager.Release();
        m_view->Release();
        // Some cases have destroyed one of these windows themselves, so Destroy is called on such
        // a window a second time here.
        for (YDKPtr<YWSWindow>& window : m_windows)
            window->Destroy();
        m_windows.clear();
        YOMSetMessageManager(nullptr);
        YOMGlobals().editorToolsManager->Shutdown();
        YOMGlobals().editorToolsManager.Release();
        YOMGlobals().objectFactory.Release();
        YDKEventManager::UninitializeMessages();
    }

    // Makes a top-level that stays hidden until somebody calls Show. The second reference in
    // m_windows lets a case drop its own and leaves the destruction to TearDown. New windows go to
    // the end of the list, and one case relies on m_windows.back() being the window it made last.
    YDKPtr<YWSWindow> TopLevel(const wchar_t* title)
    {
        YDKPtr<YWSWindow> window;
        EXPECT_TRUE(g_oWindowFactory->CreateWindow(title, 80, 80, 400, 300, 0x14000, 0, nullptr, &window));
        m_windows.push_back(window);
        return window;
    }
    // The flags are fixed for the life of a manager, so a case that needs other flags makes
    // another manager instead of changing m_manager. The name is the same for each of them and is
    // what GetName gives back.
    YDKPtr<YOMDocumentManager> Create(YWSWindow* host, uint32_t flags)
    {
        YDKPtr<YOMDocumentManager> manager;
        EXPECT_TRUE(m_factory->CreateDocumentManager(host, L"Notebook", flags, &manager));
        return manager;
    }
    // The factory hands out this class behind the interface, which makes the static cast valid. It
    // opens the way to functions the cases call on the class itself, such as OnEvent, IsBusy,
    // SetModified and NewPage.
    YOMDocumentManagerImpl* Impl() { return static_cast<YOMDocumentManagerImpl*>(m_manager.Get()); }
    YDKPtr<YOMDocument> Document()
    {
        YDKPtr<YOMDocument> document;
        m_manager->GetDocument(&document);
        return document;
    }
    // Adds to the page the default document already has: AddPages(3) gives four pages with indexes
    // 0 to 3. The current page is left to the document.
    void AddPages(uint32_t count)
    {
        YDKPtr<YOMDocument> document = Document();
        for (uint32_t i = 0; i < count; ++i)
        {
            YDKPtr<YOMPage> page;
            ASSERT_TRUE(YOMGlobals().objectFactory->CreatePage(nullptr, 1366, 768, YOM_COLOR_NONE, nullptr, &page));
            ASSERT_TRUE(document->AppendChild(page));
        }
        // Drops the history of the added pages, so the case starts with nothing to undo.
        document->ResetUndo();
    }
    // Takes the view's recording at the end, which throws away the calls caused by adding and
    // selecting it. The first Take() of the case then shows only what the case itself set off.
    // Calling it again for a view that is already added is fine: a second AddView does nothing.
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
        // The event is given to the manager in a direct call, not posted to a queue, so the relay
        // is finished when Send returns and the view can be read at once. It goes to whatever
        // m_manager holds at that moment, which is why some cases swap another manager in around a
        // call.
        Impl()->OnEvent(event);
    }
    // Builds the longer document record, which carries two values. YOMReturnValue is set as
    // accessor for both, and the size field tells the receiver that it got this record and not a
    // shorter one. The type is a parameter because the quiet and the editor-tools events use the
    // same layout.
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
    // The key is only meant for key events; the other callers leave it 0. The sender decides
    // whether the manager takes the event as one of its own host or ignores it.
    void SendWindowEvent(uint32_t group, uint32_t code, YWSWindow* sender, uint8_t key = 0)
    {
        YWS_EVENT_RECORD record = YWSMakeEventRecord(YOMEventType(YOM_TYPE_KIT), group, code, sender);
        record.key.key = key;
        Send(reinterpret_cast<YOS_EVENT_RECORD*>(&record));
    }
    // Sends just the header with its data, without the command record that
    // CommandsThroughTheToolsReachTheMostRecentManager builds for its own events.
    void SendObjectViewEvent(uint32_t group, uint32_t code, void* data)
    {
        YOS_EVENT_RECORD record{};
        record.size = YOS_EVENT_RECORD_LONG_SIZE;
        record.id = YOSMakeEventId(YOMEventType(YOM_TYPE_OBJECT_VIEW), group, code);
        record.data = data;
        record.dataAccessor = &YOMReturnValue;
        Send(&record);
    }
    // Made and registered at the first call, so a case that never asks for it runs without a
    // clipboard manager in the core. TearDown goes by m_clipboard being set to know whether there
    // is something to unregister.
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
    // A raw pointer that holds one reference, released in TearDown after the manager has let go of
    // the view.
    RecordingView* m_view = nullptr;
    RecordingControl m_control;
    RecordingClipboard* m_clipboard = nullptr;
    // All top-levels made through TopLevel(), in the order they were made.
    std::vector<YDKPtr<YWSWindow>> m_windows;
};

// What one complete update of the command states has to contain, in this order. The cases compare
// whole batches with it, so a code left out, added or moved is noticed.
const std::vector<uint32_t> kAllStates(std::begin(YOM_ALL_COMMAND_STATES), std::end(YOM_ALL_COMMAND_STATES));

// The starting state that the other cases build on: an untitled, unmodified document with one page
// of 1366 x 768, a template page of the same size, and no active view.
TEST_F(DocumentManagerTest, MadeWithADefaultDocumentAndTemplate)
{
    YDKPtr<YOMDocument> document = Document();
    ASSERT_FALSE(document.IsNull());
    EXPECT_EQ(document->GetPageCount(), 1u);
    EXPECT_EQ(document->GetCurrentPageIndex(), 0);
    YDKPtr<YOMPage> page, pageTemplate;
    ASSERT_TRUE(document->GetCurrentPage(&page));
    ASSERT_TRUE(m_manager->GetPageTemplate(&pageTemplate));
    // Page and template are measured through their bounds by the same code, because the template
    // has to match the page the default document starts with.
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
    // Without a file there is neither a path nor a folder, and both calls report that by failing
    // instead of handing out an empty text.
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

// Walks through adding, switching and removing views and checks the exact calls at each step, so
// an extra call fails the case just as a missing one does.
TEST_F(DocumentManagerTest, ViewsAndTheActiveView)
{
    m_manager->AddControl(&m_control);
    ASSERT_EQ(m_control.batches.size(), 1u);
    // The batch sent on registration is set aside, so the counts below belong to SetActiveView
    // alone.
    m_control.batches.clear();

    m_manager->AddView(m_view);
    // Added twice on purpose: the line below expects a single SetDocument.
    m_manager->AddView(m_view);
    EXPECT_EQ(m_view->Take(), std::vector<std::string>{"SetDocument"});
    EXPECT_EQ(m_view->document, Document().Get());

    RecordingView* second = new RecordingView();
    // Adding a view does not make it active. The second view has no window set here, yet it is
    // asked for one when it becomes active.
    m_manager->AddView(second);
    m_manager->SetActiveView(m_view);
    EXPECT_EQ(m_view->Take(), (std::vector<std::string>{"GetWindow", "SetActive 1"}));
    ASSERT_EQ(m_control.batches.size(), 1u);
    EXPECT_EQ(m_control.batches[0], kAllStates) << "the 66 codes in their order";
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_host->IsActive() != 0; })) << "its window has the focus";

    m_manager->SetActiveView(m_view);
    EXPECT_TRUE(m_view->Take().empty()) << "the same view: nothing";
    EXPECT_EQ(m_control.batches.size(), 1u);

    // Clears the SetDocument call from adding it, so that only the switch is compared. On a switch
    // the old view hears SetActive 0 and the new one is asked for its window before it hears
    // SetActive 1.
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
    // Removed by hand because the control lives on the stack of this case and the manager goes on
    // until TearDown.
    m_manager->RemoveControl(&later);

    // A view in a top-level its program has not shown yet leaves it hidden:
    // presenting it would map a window still being built.
    RecordingView* unshown = new RecordingView();
    // The window is never shown here. The view still becomes active in the usual three steps, and
    // the window has to stay hidden all the same.
    YDKPtr<YWSWindow> hidden = TopLevel(L"Not shown yet");
    unshown->window = hidden;
    m_manager->AddView(unshown);
    m_manager->SetActiveView(unshown);
    EXPECT_EQ(unshown->Take(), (std::vector<std::string>{"SetDocument", "GetWindow", "SetActive 1"}));
    EXPECT_FALSE(hidden->IsVisible());
    m_manager->RemoveView(unshown);
    unshown->Release();

    // Null is accepted by these three calls. For SetActiveView it is more than harmless: other
    // cases use it to leave the manager without an active view.
    m_manager->AddView(nullptr);
    m_manager->AddControl(nullptr);
    m_manager->SetActiveView(nullptr);
}

// Sends synthetic events and compares the complete list of calls after each one. A row with an
// operation expects exactly one call of that name, and a row with null expects silence, which
// covers unknown groups, unknown codes and events that lack the record they need.
TEST_F(DocumentManagerTest, DocumentEventsReachTheViewsOnePerGroupAndCode)
{
    Activate();
    // Another manager serves the tools meanwhile.
    YDKPtr<YOMDocumentManager> other = Create(TopLevel(L"Other"), 0);
    // With another manager current, the tool properties event 5/0 in the table must not reach this
    // view. The same event is sent again at the end, after this manager became current, and is
    // relayed then.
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
    // The quiet type gets its number by being registered. Each row runs once with the document
    // type and once with this one, since both are to be relayed in the same way; where they differ
    // is the modified state, which the next case covers.
    const uint32_t quiet = g_oEventFactory->RegisterEventType(&YOM_EVENT_TYPE_QUIET);
    for (uint32_t type : {YOMEventType(YOM_TYPE_DOCUMENT), quiet})
        for (const auto& row : table)
        {
            SCOPED_TRACE(std::to_string(row.group) + "/" + std::to_string(row.code));
            SendDocumentEvent(type, row.group, row.code, page.Get(), nullptr);
            // The braces matter: a vector made from one string holds one call, while the empty
            // vector stands for no call at all.
            const std::vector<std::string> expected =
                row.operation != nullptr ? std::vector<std::string>{row.operation} : std::vector<std::string>{};
            EXPECT_EQ(m_view->Take(), expected);
        }

    // A draw event is only relayed together with its full record. The bare 0/6 of the table had
    // the size of the plain document record and was dropped; here the size field covers the draw
    // record and the view gets its OnObjectDraw.
    YOM_DRAW_EVENT_RECORD draw{};
    draw.event.header.size = sizeof(draw);
    draw.event.header.id = YOSMakeEventId(YOMEventType(YOM_TYPE_DOCUMENT), 0, 6);
    draw.pass = YOM_DRAW_PASS_OBJECT;
    Send(&draw.event.header);
    uint32_t code = 0;
    YOM_HIT_TEST_EVENT_RECORD hit{};
    hit.event.header.size = sizeof(hit);
    hit.event.header.id = YOSMakeEventId(YOMEventType(YOM_TYPE_DOCUMENT), 0, 7);
    // The hit test record points at a variable of the case, which stays valid because Send does
    // not return before the view has been called.
    hit.code = &code;
    Send(&hit.event.header);
    EXPECT_EQ(m_view->Take(), (std::vector<std::string>{"OnObjectDraw", "OnObjectHitTest"}));

    YDKPtr<YOMEditorTools> tools;
    ASSERT_TRUE(YOMGlobals().editorToolsManager->GetEditorTools(YWS_INPUT_INFO_MOUSE, &tools));
    // Four tools events go in and two calls are expected to come out, so the other two have to
    // pass without a trace at the view.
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

// Uses real edits in place of hand-made events. The modified mark follows the undo history:
// changes that leave nothing to undo are relayed to the views but do not set it, and an ordinary
// edit does.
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
        // The arguments are the same for each rectangle, since only the fact that something was
        // added matters here.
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
    // Looks for the one call instead of comparing the whole list, because a real edit may send
    // other events next to the added one.
    EXPECT_NE(std::find(seen.begin(), seen.end(), "OnObjectAdded"), seen.end());
    EXPECT_FALSE(m_manager->IsModified());

    // A history event with nothing to undo or redo.
    SendDocumentEvent(YOMEventType(YOM_TYPE_DOCUMENT), 4, 1, document.Get());
    // The event 4/1 is relayed as OnDocumentModified, but its arrival alone is not enough. The
    // manager looks at the document's history, which is empty here.
    EXPECT_FALSE(m_manager->IsModified());

    // An animation played on the page changes nothing a save would write.
    YDKPtr<YOMObject> animated = rect();
    // The effect goes on before the object is in the page, and the object is then added as a
    // remote change. Neither step can set the modified mark, so a mark seen afterwards could only
    // come from the playback.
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
    // Up to this point no control has been told about a title, which shows that the state did not
    // flip back and forth unnoticed.
    EXPECT_TRUE(m_control.titles.empty());

    // An edit: undoable, modified, told to the controls once.
    ASSERT_TRUE(layer->AppendChild(rect()));
    EXPECT_TRUE(m_manager->IsModified());
    ASSERT_TRUE(layer->AppendChild(rect()));
    // Two edits and one entry: the controls are told when the state changes, not for each edit
    // that would set it.
    EXPECT_EQ(m_control.titles, std::vector<bool>{true});
    Impl()->SetModified(false);
    EXPECT_EQ(m_control.titles, (std::vector<bool>{true, false}));
}

// The default page and the three added ones give the indexes 0 to 3. The rows build on each other,
// with each one starting on the page the row before ended on.
TEST_F(DocumentManagerTest, KeysTurnPagesAndLeaveFullScreen)
{
    AddPages(3);
    Activate();
    YDKPtr<YOMDocument> document = Document();
    const struct
    {
        // Traced from page 0: 0x5B goes to 1 and then 2, 0x5C to 3, 0x5B stays on 3 because there
        // is no further page, 0x5A goes back to 2, 0x5D to 0, 0x5A stays on 0, and 0x41 turns
        // nothing.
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
    // Full screen is entered through the window, because the key only leaves it. The check before
    // this line makes sure that the same key does not switch it on.
    ASSERT_TRUE(m_host->SetFullScreen(1, YWS_AREA_WINDOW_MONITOR));
    SendWindowEvent(YWS_GROUP_INPUT, YWS_EVENT_KEY_DOWN, m_host, 0x47);
    EXPECT_FALSE(m_host->IsFullScreen()) << "escape leaves full screen";

    // Without an active view every command is dropped.
    m_manager->SetActiveView(nullptr);
    // The same key turned the page at the start of this case. Now the page stays where it is,
    // since commands need an active view even when the manager itself would carry them out.
    SendWindowEvent(YWS_GROUP_INPUT, YWS_EVENT_KEY_DOWN, m_host, 0x5B);
    EXPECT_EQ(document->GetCurrentPageIndex(), 0);
}

// A command is offered in a fixed order and stops at the first taker. Before that comes the check
// whether it is enabled at all, which the last step of this case shows.
TEST_F(DocumentManagerTest, CommandsGoToTheViewThenTheControlsThenTheManager)
{
    AddPages(1);
    Activate();
    m_manager->AddControl(&m_control);
    YDKPtr<YOMDocument> document = Document();
    // The view claims the command, so neither the control sees it nor does the manager turn the
    // page.
    m_view->handles.insert(YOM_COMMAND_PAGE_FORWARD);
    m_manager->ExecuteCommand(YOM_COMMAND_PAGE_FORWARD, nullptr);
    EXPECT_EQ(document->GetCurrentPageIndex(), 0) << "the view handled it";
    EXPECT_TRUE(m_control.executed.empty());
    m_view->handles.clear();
    m_manager->ExecuteCommand(YOM_COMMAND_PAGE_FORWARD, nullptr);
    EXPECT_EQ(m_control.executed, std::vector<uint32_t>{YOM_COMMAND_PAGE_FORWARD});
    EXPECT_EQ(document->GetCurrentPageIndex(), 1);
    EXPECT_FALSE(m_control.pages.empty());
    // Index and count after the turn: page index 1 of 2 pages. Being on the last page also
    // switches PAGE_FORWARD off and PAGE_BACK on in the states sent to the control.
    EXPECT_EQ(m_control.pages.back(), (std::pair<int32_t, uint32_t>{1, 2}));
    EXPECT_FALSE(m_control.enabled[YOM_COMMAND_PAGE_FORWARD]) << "the last page";
    EXPECT_TRUE(m_control.enabled[YOM_COMMAND_PAGE_BACK]);

    m_control.executed.clear();
    // Still on the last page. The control's list stays empty although it would be offered an
    // enabled command, which shows that the state is checked before the command is passed around.
    m_manager->ExecuteCommand(YOM_COMMAND_PAGE_FORWARD, nullptr);
    EXPECT_TRUE(m_control.executed.empty()) << "disabled: dropped before anyone sees it";
}

// PAGE_COTEACH writes the current page twice into the suite's temporary
// folder under names from the manager's clock and says so in one log line;
// without a system program nothing more happens.
TEST_F(DocumentManagerTest, CollaborateWritesTheCurrentPageTwiceNamedByTheClock)
{
    AddPages(2);
    Activate();
    YDKPtr<YOMDocument> document = Document();
    document->SetCurrentPageIndex(1);
    // A fixed clock makes the file names predictable, and makes the second command meet the names
    // the first one used.
    Impl()->SetCollaborationClock([] { return YOS_SYSTEM_TIME{2013, 3, 4, 7, 14, 5, 9, 123}; });
    YDKPtr<YOSFileSystem> files;
    // The temporary folder is asked of the same file system service the program uses, and not put
    // together here, so that both look in the same place.
    YDKPtr<YOSString> folder;
    ASSERT_TRUE(g_oSystem->GetFileSystem(&files) && files->ChangeDirectory(YOS_FOLDER_TEMP) &&
                files->GetCurrentDirectory(&folder));
    const std::string temp = YDKToUTF8(folder->GetBuffer());
    // Reads off what earlier steps logged, so that the comparison at the end deals with the lines
    // of this case.
    yoreltest::ReadLogRing(100000);

    m_manager->ExecuteCommand(0x2005, nullptr);
    // Run a second time with the clock standing still. The name is already taken, so the second
    // pair of files gets "-1" added.
    m_manager->ExecuteCommand(0x2005, nullptr);
    // The name joins the clock's values from last to first without padding: 123, 9, 5, 14, 7, 3
    // and 2013 make "1239514732013". The third value, 4, does not appear in it.
    const std::vector<std::string> names = {"1239514732013", "1239514732013-1"};
    std::vector<std::string> lines;
    for (const std::string& name : names)
    {
        // One command writes two files: the name alone and the same name with an "m" behind it.
        // The log line names both, in this order.
        const std::string full = temp + "/" + name + ".ink", flat = temp + "/" + name + "m.ink";
        lines.push_back("Created temp files " + full + " and " + flat + " for collaborate");
        YDKPtr<YOMObject> written;
        ASSERT_TRUE(LoadNativeDocument(YDKFromUTF8(full.c_str()).c_str(), &written)) << full;
        // The document has three pages by now and page index 1 is current, but the file holds a
        // single one.
        EXPECT_EQ(written->GetChildCount(), 1u) << "the current page alone";
        EXPECT_TRUE(LoadNativeDocument(YDKFromUTF8(flat.c_str()).c_str(), &written)) << flat;
        ::unlink(full.c_str());
        ::unlink(flat.c_str());
    }
    // Compared with the complete list, so there is one line per command and nothing else under
    // that name.
    EXPECT_EQ(yoreltest::TextsFrom(yoreltest::ReadLogRing(100000), "OnCollaborate"), lines);
}

// The current manager is the one that drives the shared editor tools. A manager that is not
// current keeps its edit mode to itself and hands it over when its host window becomes active.
TEST_F(DocumentManagerTest, ActivatingTheHostMakesTheManagerCurrent)
{
    YDKPtr<YOMDocumentManager> other = Create(TopLevel(L"Other"), 0);
    YOMGetMessageManager()->SetCurrentManager(other.Get());
    // Set while the other manager is current. The mode is only remembered at this point and must
    // turn up in the tools after the activation below.
    m_manager->SetEditMode(0x3000);
    EXPECT_FALSE(YOMGetMessageManager()->IsCurrentManager(m_manager.Get()));
    m_host->Show(1);
    m_host->Activate();
    // Waits for the window system to report the window as active before the event is sent, so the
    // event arrives in the state it describes.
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

// Content goes in only if three things agree: the event's code is a known one, the manager's flags
// allow it, and the view's policy says yes. The table changes one of these at a time.
TEST_F(DocumentManagerTest, CapturedContentGoesInThroughTheViewsPolicy)
{
    YDKPtr<YOMObject> object;
    YOMGlobals().objectFactory->CreateRectangle(nullptr, 0, 0, 10, 10, 0, 1, 0xFF000000u, 0, YOM_COLOR_NONE, 255,
                                                &object);
    // Sent before Activate(). The view exists but is not active, so there is nobody to take the
    // object.
    SendObjectViewEvent(0, 0, object.Get());
    EXPECT_TRUE(m_view->Take().empty()) << "no active view";
    Activate();
    // The rows name the event code, the kind whose policy the view sets, the id the view then
    // enables, and the manager's flags. Code 0 goes in with kind 1 and id 10 but not with kind 3
    // and id 12; codes 1 and 2 go in with flags 0x0F but not with 0; code 3 goes in under none of
    // them.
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
        // A manager per row, since the flags can only be given when it is made. It shares the host
        // window with m_manager.
        YDKPtr<YOMDocumentManager> manager = Create(m_host, c.flags);
        RecordingView* view = new RecordingView();
        // With the asking policy the manager has to come back to the view for the id, so the row's
        // id decides the outcome.
        view->support[c.kind] = YOM_SUPPORT_ASK;
        view->enabled.insert(c.id);
        manager->AddView(view);
        manager->SetActiveView(view);
        view->Take();
        // The send helper works on m_manager, so the row's manager takes that place for one event.
        // It is swapped back at once, otherwise TearDown would clean up the wrong manager.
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

// While one operation runs, a second one is turned away with the result 0 and without being run.
// The manager shows the running operation from inside it and forgets it afterwards.
TEST_F(DocumentManagerTest, OneExclusiveOperationAtATime)
{
    Operation* inner = new Operation([] { return 7u; });
    // Starts at a value that neither a refusal nor one of the operations returns, so the 0 found
    // later must have come from the nested call.
    uint32_t nested = 99;
    bool visible = false;
    Operation* outer = new Operation([&] {
        // Asked from within the running operation, with null for the out pointer: the return value
        // alone says whether there is one.
        visible = m_manager->GetExclusiveOperation(nullptr) != 0;
        nested = m_manager->RunExclusive(inner, nullptr, nullptr);
        return 5u;
    });
    EXPECT_EQ(m_manager->RunExclusive(outer, nullptr, nullptr), 5u);
    EXPECT_EQ(nested, 0u);
    EXPECT_EQ(inner->runs, 0);
    EXPECT_TRUE(visible);
    EXPECT_FALSE(m_manager->GetExclusiveOperation(nullptr));
    // The same operation that was refused before now runs and returns its 7, so a refusal leaves
    // nothing behind that would block it.
    EXPECT_EQ(m_manager->RunExclusive(inner, nullptr, nullptr), 7u);
    inner->Release();
    outer->Release();

    // A host that lets go of the manager meanwhile: it lives until the end.
    YDKPtr<YOMDocumentManager> held = Create(m_host, 0);
    // A plain pointer for the call, because the operation empties held while RunExclusive is still
    // on the stack. The manager has to keep itself alive until the result 3 has been returned.
    YOMDocumentManager* manager = held.Get();
    Operation* dropping = new Operation([&] {
        held.Release();
        return 3u;
    });
    EXPECT_EQ(manager->RunExclusive(dropping, nullptr, nullptr), 3u);
    dropping->Release();
}

// While a real message box of the manager shows, the host lets go of the
// manager; the box is answered afterwards and the manager goes only then.
TEST_F(DocumentManagerTest, AHostThatDropsTheManagerInsideAMessageBoxSurvives)
{
    struct Dropping
    {
        // Shared with the timer through a plain pointer. It lives on the stack of the case, which
        // is all right because ShowMessage does not return before the box is answered.
        YDKPtr<YOMDocumentManager> held;
        bool answered = false;
    } state;
    state.held = Create(m_host, 0);
    YOMDocumentManagerImpl* manager = static_cast<YOMDocumentManagerImpl*>(state.held.Get());
    const guint timer = g_timeout_add(
        20,
        [](gpointer data) -> gboolean {
            Dropping* dropping = static_cast<Dropping*>(data);
            // The timer starts before the box exists, so it keeps coming back every 20 ms until a
            // message dialog is on the screen.
            GtkWidget* box = yoreltest::ShownMessageDialog();
            if (box == nullptr)
                return G_SOURCE_CONTINUE;
            // At this moment ShowMessage of the same manager is waiting further down the stack.
            // Letting go here, before the button is pressed, makes the manager return from the box
            // without its host's reference.
            dropping->held.Release();
            // The button is looked up by its response and clicked, so the answer takes the same
            // way as one given by the user.
            GtkWidget* ok = gtk_dialog_get_widget_for_response(GTK_DIALOG(box), static_cast<gint>(YWS_MB_OK));
            if (ok != nullptr)
                gtk_button_clicked(GTK_BUTTON(ok));
            dropping->answered = ok != nullptr;
            return G_SOURCE_REMOVE;
        },
        &state);
    // Blocks until the box is answered. The main loop that runs meanwhile is what gives the timer
    // its turn.
    manager->ShowMessage(L"The host lets go meanwhile.", YWS_MB_OK);
    EXPECT_TRUE(state.answered);
    EXPECT_TRUE(state.held.IsNull());
    // After an answer the timer has already removed itself, and removing it again is left out.
    if (!state.answered)
        g_source_remove(timer);
}

TEST_F(DocumentManagerTest, AViewThatEditsWhileTheManagerGoesDoesNotBringItBack)
{
    YDKPtr<YOMDocumentManager> manager = Create(m_host, 0);
    RecordingView* view = new RecordingView();
    YDKPtr<YOMDocument> document;
    // The case holds the document, so it outlives the manager and can be examined after the
    // release.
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
    // The last steps of the manager switch the view off, which runs the hook above and edits the
    // document in the middle of the teardown. The events of that edit must not make anything use
    // or hold the manager again.
    manager.Release();
    EXPECT_EQ(view->document, nullptr) << "the view was detached";
    // The edit did reach the document, so the view was switched off while it could still work on
    // it.
    EXPECT_TRUE(document->CanUndo());
    view->Release();
}

// A render request arrives when somebody wants data the host only offered. The manager passes it
// to the registered clipboard manager with the requested format and a white, opaque background.
TEST_F(DocumentManagerTest, ClipboardRequestsOfTheHostRenderThroughTheClipboardManager)
{
    RecordingClipboard* clipboard = Clipboard();
    YDKPtr<YWSDataObject> data;
    ASSERT_TRUE(g_oWindowFactory->CreateDataObject(&data));
    YWS_EVENT_RECORD record = YWSMakeEventRecord(YOMEventType(YOM_TYPE_KIT), YWS_GROUP_DRAG, 0, m_host);
    // The record takes the data object by reference, and the format travels in the value field:
    // the 2 set below is what arrives as format.
    record.drag.data = YWSReference(data.Get());
    record.drag.value = 2;
    Send(reinterpret_cast<YOS_EVENT_RECORD*>(&record));
    ASSERT_EQ(clipboard->renders.size(), 1u);
    EXPECT_EQ(clipboard->renders[0].data, data.Get());
    EXPECT_EQ(clipboard->renders[0].format, 2u);
    EXPECT_EQ(clipboard->renders[0].background, 0xFFFFFFFFu);

    YDKPtr<YWSWindow> other = TopLevel(L"Other");
    // The same record again, changed in nothing but the sender, so the missing second render can
    // only be due to the other window.
    record.sender = other.Get();
    Send(reinterpret_cast<YOS_EVENT_RECORD*>(&record));
    EXPECT_EQ(clipboard->renders.size(), 1u) << "another window's request";
}

// A command sent through the tools reaches all managers as the same event, but one of them should
// act. The order of activation decides: the most recent manager acts, unless it has marked the
// command as one to pass on, in which case the next one does.
TEST_F(DocumentManagerTest, CommandsThroughTheToolsReachTheMostRecentManager)
{
    AddPages(2);
    Activate();
    YDKPtr<YOMDocumentManager> second = Create(TopLevel(L"Second"), 0);
    RecordingView* view = new RecordingView();
    second->AddView(view);
    second->SetActiveView(view);
    // The second document gets two pages so that there is a page to turn to. The first has three,
    // so each of the two could carry out the command.
    YDKPtr<YOMDocument> secondDocument;
    second->GetDocument(&secondDocument);
    YDKPtr<YOMPage> extra;
    ASSERT_TRUE(YOMGlobals().objectFactory->CreatePage(nullptr, 1366, 768, YOM_COLOR_NONE, nullptr, &extra));
    ASSERT_TRUE(secondDocument->AppendChild(extra));

    YOMMessageManager* messages = YOMGetMessageManager().Get();
    // Made current one after the other. This leaves the second manager as the most recent and the
    // first one right behind it.
    messages->SetCurrentManager(m_manager.Get());
    messages->SetCurrentManager(second.Get());
    // Gives the event to one manager, and the case calls it for both in turn as a broadcast would.
    // The command code travels in the data pointer itself, not in memory it points to.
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

    // A value added here tells the other managers that this one leaves the command alone. The page
    // of the first document then moves from 0 to 1, while the second document stays at 1.
    second->AddUserValue(YOM_COMMAND_PAGE_FORWARD);
    messages->SetCurrentManager(second.Get());
    send(m_manager.Get());
    send(second.Get());
    EXPECT_EQ(Document()->GetCurrentPageIndex(), 1) << "the other, once the first passes it on";
    EXPECT_EQ(secondDocument->GetCurrentPageIndex(), 1);
    second->RemoveView(view);
    view->Release();
}

// Checks the rectangle of content that can be seen: its corner is where the scroll bars stand and
// its size is the client size. A window without scroll bars starts at 0, 0.
TEST_F(DocumentManagerTest, TheVisibleContentFollowsTheScrollBars)
{
    float width = 0, height = 0;
    m_host->GetClientSize(&width, &height);
    YOSRECT visible = GetClientRectWithoutScrollBars(m_host);
    EXPECT_EQ(visible.left, 0.0f);
    EXPECT_EQ(visible.top, 0.0f);
    EXPECT_EQ(visible.right, width) << "a plain window: its client area";
    EXPECT_EQ(visible.bottom, height);

    YDKPtr<YWSScrollWindow> scroll;
    // The view measures 300 x 200 and the content 2000 x 1500, so it is too big in both directions
    // and both bars have a range to move in.
    ASSERT_TRUE(g_oWindowFactory->CreateScrollWindow(L"VIEW", 0, 0, 300, 200,
                                                     YWS_SCROLL_BAR_HORIZONTAL | YWS_SCROLL_BAR_VERTICAL, 0, m_host,
                                                     &scroll));
    YWSWindow* content = nullptr;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"CONTENT", 0, 0, 2000, 1500, 0x5002, 0, scroll, &content));
    ASSERT_TRUE(scroll->SetContent(content));
    // CreateWindow gave this reference to the case. The scroll window keeps the content from here
    // on.
    content->Release();
    YDKPtr<YWSScrollBar> across, down;
    ASSERT_TRUE(scroll->GetScrollBar(YWS_SCROLL_BAR_HORIZONTAL, &across));
    ASSERT_TRUE(scroll->GetScrollBar(YWS_SCROLL_BAR_VERTICAL, &down));
    // The bars appear once the layout has run in the main loop. Before that they could not be
    // placed, and the client size would still be the one without them.
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return across->IsVisible() && down->IsVisible(); }));
    ASSERT_TRUE(across->SetPosition(400));
    ASSERT_TRUE(down->SetPosition(250));
    // Measured again, since width and height still hold the size of the plain host window. With
    // the bars at 400 and 250, the rectangle has to run from 400 to 400 + width and from 250 to
    // 250 + height.
    scroll->GetClientSize(&width, &height);
    visible = GetClientRectWithoutScrollBars(scroll);
    EXPECT_EQ(visible.left, 400.0f);
    EXPECT_EQ(visible.top, 250.0f);
    EXPECT_EQ(visible.right, 400.0f + width);
    EXPECT_EQ(visible.bottom, 250.0f + height);
}
} // namespace

namespace
{
// Picks the printer by the English name GTK gives it. The printer is kept with a reference because
// the enumeration owns the one it passes in, and returning TRUE ends the enumeration.
bool IsFilePrinterForPages(GtkPrinter* printer, void* found)
{
    if (std::string(gtk_printer_get_name(printer)) != "Print to File")
        return FALSE;
    *static_cast<GtkPrinter**>(found) = GTK_PRINTER(g_object_ref(printer));
    return TRUE;
}

// Has the signature GTK wants, with gboolean as the result, and passes the work on to the function
// above.
gboolean CollectFilePrinter(GtkPrinter* printer, gpointer found)
{
    return IsFilePrinterForPages(printer, found) ? TRUE : FALSE;
}

// Steps over rows with the row stride, which may be larger than the width times the channels. The
// result is 0xRRGGBB, so white paper reads as 0xFFFFFF; an alpha channel is left out.
uint32_t PagePixel(GdkPixbuf* page, int x, int y)
{
    const guchar* p =
        gdk_pixbuf_get_pixels(page) + y * gdk_pixbuf_get_rowstride(page) + x * gdk_pixbuf_get_n_channels(page);
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

// A row with a dark run across most of the width between x0 and x1.
bool DarkRow(GdkPixbuf* page, int y, int x0, int x1)
{
    // Judged by the lowest byte of the pixel, which is the blue one. That is enough for the black
    // and grey lines on white paper that are looked for here.
    int dark = 0;
    for (int x = x0; x < x1; ++x)
        if ((PagePixel(page, x, y) & 0xFF) < 0xA0)
            ++dark;
    // More than eight tenths of the columns must be dark. On an A4 page of 1190 pixels, from 80 to
    // 1110, that is more than 824 of 1030, which a ruled line reaches and a line of text does not.
    return dark > (x1 - x0) * 8 / 10;
}

// GTK's "Print to File" printer writing a PDF to the path, on A4 in portrait
// when asked, else on GTK's default paper.
YDKPtr<YGSPrinterGraphics> FilePrinterGraphics(const std::string& pdf, bool a4 = false)
{
    YDKPtr<YGSPrinterGraphics> pages;
    GtkPrinter* printer = nullptr;
    // Does not wait for the result (the last argument), so the printers come in through the main
    // loop. That is why the pump below is needed.
    gtk_enumerate_printers(&CollectFilePrinter, &printer, nullptr, FALSE);
    // Without such a printer the returned pointer is empty. The callers test it before they print,
    // so the reason for the failure is visible there.
    if (!yoreltest::PumpUntil([&] { return printer != nullptr; }))
        return pages;
    GtkPrintSettings* settings = gtk_print_settings_new();
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, ("file://" + pdf).c_str());
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    GtkPageSetup* setup = gtk_page_setup_new();
    if (a4)
    {
        GtkPaperSize* paper = gtk_paper_size_new(GTK_PAPER_NAME_A4);
        gtk_page_setup_set_paper_size(setup, paper);
        gtk_paper_size_free(paper);
        gtk_page_setup_set_orientation(setup, GTK_PAGE_ORIENTATION_PORTRAIT);
    }
    // The record only lends printer, page setup and settings to the graphics factory. The
    // reference of this function to each of them is dropped further down.
    YGS_GRAPHICS_INFO info{};
    info.size = sizeof(info);
    info.flags = YGS_GRAPHICS_FLAG_PRINTER;
    info.printer = printer;
    info.pageSetup = setup;
    info.printSettings = settings;
    YDKPtr<YGSGraphicsFactory> factory;
    YDKPtr<YGSGraphics> graphics;
    if (CoreRoot()->GetInterface(IID_YGSGraphicsFactory, factory.Receive()) &&
        factory->CreatePrinterGraphics(&info, &graphics))
        graphics->QueryInterface(IID_YGSPrinterGraphics, pages.Receive());
    // Dropped whether or not the graphics were made. Graphics that are returned have to hold for
    // themselves what they still need for the print job.
    g_object_unref(settings);
    g_object_unref(setup);
    g_object_unref(printer);
    return pages;
}

// ---- page operations of the capture devices' buttons

using canvastest::CueClip;
using canvastest::CuePlayer;
using canvastest::CueTable;

// Adds what the page functions of the capture devices need: settings with the audio feedback
// option, a player that notes the cues, and a table of cue clips. The active view supports the
// page commands but does not carry them out.
class DevicePageTest : public DocumentManagerTest
{
protected:
    void SetUp() override
    {
        DocumentManagerTest::SetUp();
        YOMGlobals().settingsManager.Attach(new YOMSettingsManagerImpl());
        m_player = new CuePlayer();
        // Two references from here on: one goes to the global pointer through Attach, the other is
        // for m_player. The case without an audio player empties the global, and the pointer of
        // the fixture must survive that.
        m_player->Retain();
        g_pAudioPlayer.Attach(m_player);
        g_pAudioClipTable.Attach(new CueTable());
        // The view leaves the page commands to the manager.
        m_view->support[2] = m_view->support[4] = YOM_SUPPORT_ALWAYS;
        // Comes last, after the policies of the view are set, so the states worked out on
        // activation already reflect them.
        Activate();
    }
    void TearDown() override
    {
        // Already empty after the case that runs without a player; releasing an empty pointer does
        // nothing.
        g_pAudioPlayer.Release();
        g_pAudioClipTable.Release();
        m_player->Release();
        YOMGlobals().settingsManager.Release();
        DocumentManagerTest::TearDown();
    }
    // Reads the options, changes one and writes the set back, so that the others keep their
    // values.
    void AudioFeedback(bool on)
    {
        YOM_OPTIONS options = YOMGlobals().settingsManager->Options();
        options.audioFeedback = on;
        YOMGlobals().settingsManager->SetOptions(options, nullptr);
    }
    // The view's calls, past the redraws and window requests.
    std::vector<std::string> ViewCalls()
    {
        std::vector<std::string> calls;
        for (const std::string& call : m_view->Take())
            if (call.rfind("ExecuteCommand", 0) == 0 || call.rfind("InsertObject", 0) == 0)
                calls.push_back(call);
        return calls;
    }
    CuePlayer* m_player = nullptr;
};

// Runs the two page functions with and without the cue and with the feedback option on and off.
// The page is made in each of the rows, and the sound is heard only when both the caller and the
// option ask for it.
TEST_F(DevicePageTest, NewAndCopiedPagesPlayTheirCueOnlyWhenAskedAndAudioFeedbackIsOn)
{
    // 8192 and 8193 are the command codes 0x2000 and 0x2001. The view is offered the command first
    // and, having left it to the manager, gets the new page to insert.
    const std::vector<std::string> newPage = {"ExecuteCommand 8192", "InsertObject 0"};
    const std::vector<std::string> copyPage = {"ExecuteCommand 8193", "InsertObject 0"};
    const struct
    {
        const char* what;
        bool feedback;
        bool cue;
        // Holds a pointer to a member function, called as run(manager, cue), so that NewPage and
        // CopyPage go through the same loop. A copied page has the same cue as a new one.
        std::function<void(YOMDocumentManagerImpl*, bool)> run;
        std::vector<std::string> calls;
        std::vector<std::string> played;
    } cases[] = {
        {"new page with cue", true, true, &YOMDocumentManagerImpl::NewPage, newPage, {"AUDIO_NEW_PAGE/0"}},
        {"copied page with cue", true, true, &YOMDocumentManagerImpl::CopyPage, copyPage, {"AUDIO_NEW_PAGE/0"}},
        {"new page without cue", true, false, &YOMDocumentManagerImpl::NewPage, newPage, {}},
        {"feedback off", false, true, &YOMDocumentManagerImpl::NewPage, newPage, {}},
        {"feedback off, copy", false, true, &YOMDocumentManagerImpl::CopyPage, copyPage, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        AudioFeedback(c.feedback);
        // Leftovers of the row before are cleared from the view and the player, as both
        // comparisons below are exact.
        m_view->Take();
        m_player->played.clear();
        c.run(Impl(), c.cue);
        EXPECT_EQ(ViewCalls(), c.calls);
        EXPECT_EQ(m_player->played, c.played);
    }
    AudioFeedback(true);
    // The feedback option is on here, so the silence is due to the missing clip and not to the
    // setting.
    Impl()->PlayCue(L"AUDIO_NONE");
    EXPECT_TRUE(m_player->played.empty()) << "a key without a clip plays nothing";
}

// A missing player must not keep the page from being made. The view sees the same two calls as
// with a player, and the log says which cue was left out and why.
TEST_F(DevicePageTest, WithoutAnAudioPlayerTheCueIsSkippedWithALogLine)
{
    g_pAudioPlayer.Release();
    yoreltest::ReadLogRing(100000);
    Impl()->NewPage(true);
    EXPECT_EQ(ViewCalls(), (std::vector<std::string>{"ExecuteCommand 8192", "InsertObject 0"}));
    EXPECT_EQ(yoreltest::TextsFrom(yoreltest::ReadLogRing(100000), "PlayCue"),
              (std::vector<std::string>{"Audio cue AUDIO_NEW_PAGE skipped: no audio player"}));
}

// The cues through the multimedia plug-in itself: its audio table of the
// object view's archive and its audio player, with a serializer of the
// test's own that makes clips of the tones' bytes. The player plays nothing
// audible.
class ToneClip final : public yoreldouble::Counted<YMSAudioClip, YOSObject>
{
public:
    // Keeps the bytes the clip was made from for a later comparison and shares the counter of its
    // serializer.
    ToneClip(std::string bytes, std::atomic<int>* clones) : bytes(std::move(bytes)), m_pClones(clones) {}
    // Hands out itself with one more reference in place of a real copy, and counts the call. The
    // counter therefore tells how often somebody took a clip to play it. It is atomic because the
    // case waits for it while the player may be working on a thread of its own.
    YOSBOOL Clone(YOSObject** out) override
    {
        ++*m_pClones;
        Retain();
        *out = this;
        return 1;
    }
    int32_t Compare(YOSObject* other) override { return other == this ? 0 : 1; }
    const YOSIID* GetTypeId() override { return &IID_YMSAudioClip; }
    const std::string bytes;

private:
    std::atomic<int>* m_pClones;
};

// Claims the type "wav" and makes clips from streams, which is how the audio table reads the
// entries of the archive. Clips from files are refused. It is a plain member of the fixture, so it
// must be unregistered before the fixture goes.
class ToneSerializer final : public YMSAudioSerializerCallback
{
public:
    YOSBOOL GetType(YOSString** out) override { return g_oObjectFactory->CreateString(L"wav", out); }
    YOSBOOL GetDescription(YOSString** out) override { return g_oObjectFactory->CreateString(L"tones", out); }
    uint32_t GetFlags() override { return YMS_SERIALIZER_PLAYBACK | YMS_SERIALIZER_FILE; }
    YOSBOOL CreateClipFromFile(const wchar_t*, const wchar_t*, YMSAudioClip** out) override
    {
        *out = nullptr;
        return 0;
    }
    YOSBOOL CreateClipFromStream(YOSIO* stream, YMSAudioClip** out) override
    {
        std::string bytes;
        char buffer[4096];
        uint32_t read = 0;
        // Reads until the stream fails or gives nothing more. A block may come back shorter than
        // the buffer, so only the bytes reported as read are added.
        while (stream->Read(buffer, 1, sizeof(buffer), &read) && read > 0)
            bytes.append(buffer, read);
        // The reference from new goes to the caller through the out pointer, and made takes one of
        // its own. The clips can then be compared after the player has let go of them.
        ToneClip* clip = new ToneClip(bytes, &clones);
        // made is filled here and read by the case, possibly on different threads. Both sides take
        // this lock.
        std::lock_guard<std::mutex> guard(lock);
        made.push_back(YDKPtr<ToneClip>(clip));
        *out = clip;
        return 1;
    }
    YOSBOOL SaveClip(YMSAudioClip*, YOSIO*) override { return 0; }

    std::atomic<int> clones{0};
    std::mutex lock;
    std::vector<YDKPtr<ToneClip>> made;
};

// The multimedia plug-in (and the network plug-in it needs) loaded into
// the core for a case.
struct MediaPlugins
{
    // Loads the network plug-in first, as the multimedia plug-in needs it. A failed assertion only
    // leaves this function, so callers that go on to use the plug-ins have to check for it.
    void Load()
    {
        ASSERT_TRUE(CoreRoot()->GetInterface(IID_YOSLoader, loader.Receive()));
        for (const char* plugin : {NET_WEBCLIENT_PLUGIN, GUI_MEDIA_PLUGIN})
        {
            YOSModule* module = nullptr;
            ASSERT_TRUE(loader->LoadModule(yoreltest::Wide(plugin).c_str(), &module)) << plugin;
            // Noted before it is added to the core, so Unload still gets to it if AddModule fails.
            modules.push_back(module);
            ASSERT_TRUE(CoreRoot()->AddModule(module)) << plugin;
        }
    }
    void Unload()
    {
        // Goes backwards, so the multimedia plug-in leaves before the network plug-in it depends
        // on. Each module is taken off the core before it is unloaded.
        for (auto module = modules.rbegin(); module != modules.rend(); ++module)
        {
            CoreRoot()->RemoveModule(*module);
            loader->UnloadModule(*module);
        }
        modules.clear();
        loader.Release();
    }
    YDKPtr<YOSLoader> loader;
    std::vector<YOSModule*> modules;
};

// Runs the cues with the real audio table and the real player instead of the recording ones. The
// archive, the facility and the settings are bound in the order the comments below explain, and
// TearDown takes them back before the plug-ins go.
class MultimediaCueTest : public DocumentManagerTest
{
protected:
    void SetUp() override
    {
        DocumentManagerTest::SetUp();
        m_plugins.Load();
        // An assertion inside Load ends Load but not this function. Without the check the lines
        // below would ask for interfaces of a plug-in that is not there.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(CoreRoot()->GetInterface(IID_YMSAudioManager, m_audio.Receive()));
        // The module's own binding: its archive, opened once the plug-in
        // runs, gets the plug-in's audio table, and the kit takes the table
        // and the player as the module's start does.
        ASSERT_TRUE(g_oResourceFactory->OpenResource(L"obj_canvasview.yrf", L"resource.xml", &g_oResource));
        ASSERT_TRUE(LoadMultimediaFacility());
        ASSERT_FALSE(g_pAudioClipTable.IsNull());
        ASSERT_FALSE(g_pAudioPlayer.IsNull());
        YOMGlobals().settingsManager.Attach(new YOMSettingsManagerImpl());
        YOM_OPTIONS options = YOMGlobals().settingsManager->Options();
        options.audioFeedback = true;
        YOMGlobals().settingsManager->SetOptions(options, nullptr);
    }
    void TearDown() override
    {
        // Player, clip table, archive and audio manager come from the plug-in or hold objects of
        // it. They are let go before Unload, since their code is gone after it.
        UnloadMultimediaFacility();
        g_oResource.Release();
        YOMGlobals().settingsManager.Release();
        // Done for both cases although only one registers the serializer. The audio manager
        // belongs to the plug-in and would otherwise keep a pointer to a member of this fixture.
        m_audio->UnregisterSerializer(L"wav");
        m_audio.Release();
        m_plugins.Unload();
        DocumentManagerTest::TearDown();
    }

    MediaPlugins m_plugins;
    YDKPtr<YMSAudioManager> m_audio;
    ToneSerializer m_tones;
};

TEST_F(MultimediaCueTest, EveryCueHandsThePlayerTheArchivesToneAndWithoutASerializerNothing)
{
    // Pairs the cue's key with the entry of the archive it has to play. The bytes are compared
    // with that entry later on.
    const std::vector<std::pair<const wchar_t*, const wchar_t*>> cues = {
        {L"AUDIO_NEW_PAGE", L"sounds/new_page.wav"},
        {L"AUDIO_PRINT_PAGE", L"sounds/print_page.wav"},
        {L"AUDIO_DEVICE_DISCONNECTED", L"sounds/device_disconnected.wav"}};
    // As shipped no serializer reads the tones: nothing plays, nothing fails.
    for (const auto& cue : cues)
        Impl()->PlayCue(cue.first);
    // With no serializer there is no clip to copy, so the counter stays at 0 for all three keys.
    EXPECT_EQ(m_tones.clones, 0);

    // From here on the tones can be read. The table must look again for clips it failed to get in
    // the loop above, instead of remembering the failure.
    ASSERT_TRUE(m_audio->RegisterSerializer(&m_tones));
    YDKPtr<YOSZipFileIO> zip;
    g_oIOFactory->CreateZipFileIO(&zip);
    // Opens the same archive a second time as a plain zip, which gives the expected bytes without
    // going through the code under test.
    ASSERT_TRUE(zip->Open(yoreltest::Wide(yoreltest::StageDir() + "/resources/obj_canvasview.yrf").c_str(), YOS_IO_READ));
    for (size_t index = 0; index < cues.size(); ++index)
    {
        SCOPED_TRACE(YDKToUTF8(cues[index].first));
        if (index == 0)
            Impl()->NewPage(true); // the page code's own cue
        else
            Impl()->PlayCue(cues[index].first);
        // The player takes one copy of each cue's clip.
        ASSERT_TRUE(yoreltest::WaitFor([&] { return m_tones.clones == static_cast<int>(index) + 1; }));
        // Held until the end of the round, because the list and its clips are read below.
        std::lock_guard<std::mutex> guard(m_tones.lock);
        // One clip more per round: a cue reads its own entry and no other.
        ASSERT_EQ(m_tones.made.size(), index + 1);
        // The bytes of the archive's own entry.
        ASSERT_TRUE(zip->OpenEntry(cues[index].second));
        std::string tone;
        char buffer[4096];
        uint32_t read = 0;
        while (zip->Read(buffer, 1, sizeof(buffer), &read) && read > 0)
            tone.append(buffer, read);
        zip->CloseEntry();
        EXPECT_EQ(m_tones.made[index]->bytes, tone);
        // Makes sure that the comparison was made with a real wave file and not between two empty
        // texts.
        EXPECT_EQ(tone.substr(0, 4), "RIFF");
    }
}

// The insert dialog's audio filters are the plug-in's twelve supported
// types; it offers no video and no Flash.
TEST_F(MultimediaCueTest, TheInsertDialogListsThePluginsAudioTypes)
{
    // The filters ask this global for the supported types, so it is bound for the call and
    // released right after it. Other cases expect it to be empty.
    ASSERT_TRUE(YDKBindService(g_oMultimediaDevices));
    ScriptedFileDialog dialog;
    // The dialog is on the stack. The extra reference keeps its count from reaching zero, which
    // would delete it.
    dialog.Retain();
    AddInsertFileFilters(&dialog);
    g_oMultimediaDevices.Release();
    // The filters are told apart by position: 0 holds all files, 3 video, 4 audio and 5 Flash. An
    // empty kind keeps its place in the list, so the numbers stay the same.
    ASSERT_EQ(dialog.filters.size(), 6u);
    const std::vector<std::wstring> audio = {L"aac", L"aif", L"aiff", L"au",  L"caf", L"m4a",
                                             L"mp2", L"mp3", L"mpa",  L"snd", L"wav", L"wma"};
    EXPECT_EQ(dialog.filters[4].second, audio);
    EXPECT_TRUE(dialog.filters[3].second.empty()) << "video";
    EXPECT_TRUE(dialog.filters[5].second.empty()) << "Flash";
    const std::vector<std::wstring>& all = dialog.filters[0].second;
    // The audio types have to appear among all files as one unbroken run in the same order.
    EXPECT_TRUE(std::search(all.begin(), all.end(), audio.begin(), audio.end()) != all.end());
}

TEST_F(DevicePageTest, APageSizeReachesTheTemplateAndABlankPageAndLeavesAnUntouchedLessonNew)
{
    // Takes the size from the two corner points and cuts it to whole numbers, which gives texts
    // that are easy to compare and to read in a failure.
    const auto size = [](YOMObject* object) {
        YOSPOINT a{}, b{};
        float angle = 0;
        object->GetGeometry(&a, &b, &angle);
        return std::to_string(int(b.x - a.x)) + "x" + std::to_string(int(b.y - a.y));
    };
    YDKPtr<YOMDocument> document = Document();
    YDKPtr<YOMPage> page, pageTemplate;
    ASSERT_TRUE(document->GetCurrentPage(&page));
    ASSERT_TRUE(m_manager->GetPageTemplate(&pageTemplate));
    // A device of 640 x 480 units, in twentieths.
    Impl()->SetPageSize(12800, 9600);
    EXPECT_EQ(size(page), "12800x9600");
    EXPECT_EQ(size(pageTemplate), "12800x9600");
    // Fitting an empty page to a device is not an edit. Neither the manager nor the document is
    // modified by it, and there is nothing to undo.
    EXPECT_FALSE(m_manager->IsModified());
    EXPECT_FALSE(document->IsModified());
    EXPECT_FALSE(document->CanUndo());

    // Sizes that are no page's change nothing.
    for (const std::pair<float, float>& bad : {std::make_pair(0.0f, 768.0f), std::make_pair(1366.0f, -1.0f),
                                               std::make_pair(std::nanf(""), 768.0f),
                                               std::make_pair(1366.0f, std::numeric_limits<float>::infinity())})
        Impl()->SetPageSize(bad.first, bad.second);
    // Zero, negative, not-a-number and infinite sizes were all given above. The template still has
    // the last good size, and the calls failed quietly.
    EXPECT_EQ(size(pageTemplate), "12800x9600");

    // A page with something on it keeps its size; the lesson stays changed.
    YDKPtr<YOMObject> layer;
    ASSERT_TRUE(page->GetActiveChild(&layer));
    YDKPtr<YOMObject> shape;
    ASSERT_TRUE(YOMGlobals().objectFactory->CreateRectangle(nullptr, 10, 10, 60, 40, 0.0f, 2.0f, 0xFF0000FFu, 0,
                                                            0xFF00FF00u, 255, &shape));
    // From here on the page has content, and an ordinary edit has marked the manager as modified.
    ASSERT_TRUE(layer->AppendChild(shape));
    ASSERT_TRUE(m_manager->IsModified());
    Impl()->SetPageSize(1366, 768);
    // The two are treated differently now: the page with content stays at 12800 x 9600 while the
    // template, and so the next new page, goes to 1366 x 768. The undo history and the modified
    // mark survive this as well.
    EXPECT_EQ(size(page), "12800x9600");
    EXPECT_EQ(size(pageTemplate), "1366x768");
    EXPECT_TRUE(m_manager->IsModified());
    EXPECT_TRUE(document->CanUndo());
}

TEST_F(DocumentManagerTest, PrintedPagesHaveAHeaderANumberAndAFrameAndEmptyPagesAreSkipped)
{
    // mkdtemp writes the final name into the text it is given, which is why it gets the string's
    // own buffer and why folder is not const.
    std::string folder = std::string(std::getenv("HOME")) + "/print-XXXXXX";
    ASSERT_NE(::mkdtemp(&folder[0]), nullptr);
    const std::string pdf = folder + "/pages.pdf";
    YDKPtr<YGSPrinterGraphics> pages = FilePrinterGraphics(pdf, true);
    ASSERT_FALSE(pages.IsNull()) << "GTK's \"Print to File\" printer";

    // A wide page, a page of no size (from a damaged file), another page.
    YOMObjectFactory* model = YOMGlobals().objectFactory.Get();
    YDKPtr<YOMPage> wide, empty, last;
    ASSERT_TRUE(model->CreatePage(nullptr, 1366, 768, YOM_COLOR_NONE, nullptr, &wide));
    ASSERT_TRUE(model->CreatePage(nullptr, 0, 0, YOM_COLOR_NONE, nullptr, &empty));
    ASSERT_TRUE(model->CreatePage(nullptr, 1366, 768, YOM_COLOR_NONE, nullptr, &last));
    // The job holds three calls but only two sheets. A page without a size is refused before a
    // sheet is begun, so the file has no blank page in its place.
    pages->BeginPrintJob(L"Lesson");
    EXPECT_TRUE(DrawPrintPage(pages, wide, 0x0B, L"Lesson one", nullptr, 1));
    EXPECT_FALSE(DrawPrintPage(pages, empty, 0x0B, L"Lesson one", nullptr, 2));
    EXPECT_TRUE(DrawPrintPage(pages, last, 0x0B, L"Lesson one", nullptr, 3));
    pages->EndPrintJob();
    std::string info2;
    // GTK writes the file in the background after EndPrintJob, so pdfinfo is run again and again
    // until it can read the file and names a page count. The text is cleared each time because the
    // output is added to it.
    ASSERT_TRUE(yoreltest::PumpUntil([&] {
        info2.clear();
        return YDKRunProcess("pdfinfo", {"pdfinfo", pdf}, YDK_PROCESS_CAPTURE_OUTPUT, &info2) == 0 &&
               info2.find("Pages:") != std::string::npos;
    }, std::chrono::seconds(60)));
    // Skips the six characters of "Pages:" and the blanks behind it. The line break in the
    // comparison keeps a count such as 20 from passing for 2.
    const size_t count = info2.find_first_not_of(' ', info2.find("Pages:") + 6);
    EXPECT_EQ(info2.substr(count, 2), "2\n") << info2;

    std::string text;
    ASSERT_EQ(YDKRunProcess("pdftotext", {"pdftotext", "-layout", pdf, "-"}, YDK_PROCESS_CAPTURE_OUTPUT, &text), 0);
    const size_t header = text.find("Lesson one");
    // Starts looking behind the header, whose text is ten characters long. The lesson's title is
    // spelled out in letters, so the digits found in the text are page numbers.
    const size_t one = text.find_first_of("1", header + 10);
    ASSERT_NE(header, std::string::npos) << text;
    EXPECT_NE(one, std::string::npos) << text;
    EXPECT_NE(text.find("3"), std::string::npos) << "the third page's number: " << text;
    // The numbers come from the caller and are not counted up by the printing code. Leaving out
    // the empty page therefore gives 1 and 3, not 1 and 2.
    EXPECT_EQ(text.find("2"), std::string::npos) << "the empty page is not printed: " << text;

    // 144 dots per inch: A4 is 1190 x 1684, the margins 60 and 86.
    ASSERT_EQ(YDKRunProcess("pdftoppm", {"pdftoppm", "-r", "144", "-f", "1", "-l", "1", "-png", pdf, folder + "/page"},
                            0, nullptr),
              0);
    GdkPixbuf* page = gdk_pixbuf_new_from_file((folder + "/page-1.png").c_str(), nullptr);
    ASSERT_NE(page, nullptr);
    const int width = gdk_pixbuf_get_width(page), height = gdk_pixbuf_get_height(page);
    // The search for lines stays 80 pixels away from the paper's sides and thereby inside the
    // margins of 60. The upright lines of the frame are outside this range, while its top and
    // bottom edges cross it completely.
    const int x0 = 80, x1 = width - 80;
    int headerRule = -1, footerRule = -1;
    // Looks down from the top for the first line, and the loop below looks up from the bottom.
    // Both stop at the first hit because the condition also tests whether something was found.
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
    // Begins six rows below the rule, so that a rule more than one pixel thick is not taken for
    // the edge of the frame. The search for the lower edge keeps the same distance.
    for (int y = headerRule + 6; y < footerRule - 6 && frameTop < 0; ++y)
        if (DarkRow(page, y, x0, x1))
            frameTop = y;
    ASSERT_GT(frameTop, headerRule);
    int frameBottom = -1;
    for (int y = footerRule - 6; y > frameTop && frameBottom < 0; --y)
        if (DarkRow(page, y, x0, x1))
            frameBottom = y;
    ASSERT_GT(frameBottom, frameTop);
    // The paper's width less the two margins of 60. For 1190 pixels that is 1070, and a page of
    // 1366 x 768 scaled to it should be about 602 high.
    const double frameWidth = width - 120.0;
    EXPECT_NEAR((frameBottom - frameTop) / frameWidth, 768.0 / 1366.0, 0.03) << "uniform scale";
    // The space above the frame and below it should be the same. The tolerance of 60 pixels allows
    // for the different height of header and footer.
    EXPECT_NEAR(frameTop - headerRule, footerRule - frameBottom, 60) << "centred in the band";
    EXPECT_EQ(PagePixel(page, width / 2, (frameTop + frameBottom) / 2), 0xFFFFFFu) << "a blank page inside";
    g_object_unref(page);
}
} // namespace

// ---- command states, opening, importing, saving, asking, closing, printing

namespace
{
// Follows the convention of the interfaces used here: the out pointer is written in either case, a
// null object gives 0, and otherwise the caller gets a reference of its own to release.
template <class T> YOSBOOL HandOutRetained(T* object, T** out)
{
    *out = object;
    if (object == nullptr)
        return 0;
    object->Retain();
    return 1;
}

// Stands in for the print dialog. The manager's offer and preselection are noted, and the case
// decides beforehand what the user does: result for the button, chosen and typed for the range,
// graphics for the printer.
class ScriptedPrintDialog final : public yoreldouble::Counted<YWSPrintDialog>
{
public:
    YOSBOOL SetRange(uint32_t kind, uint32_t current, const uint32_t* pages, uint32_t count) override
    {
        preselected = kind;
        currentPage = current;
        preselectedPages.assign(pages, pages + count);
        return 1;
    }
    uint32_t DoModal(YWSWindow*) override { return result; }
    // With chosen left at 0 the user has changed nothing, and the range the manager preselected is
    // returned.
    uint32_t GetRangeKind() override { return chosen != 0 ? chosen : preselected; }
    // Returns the full number whatever the capacity is, so a caller can ask for the count with
    // null first and then for the pages. With {1, 3, 9} and a capacity of 2 it writes 1 and 3 and
    // returns 3.
    uint32_t GetPages(uint32_t* pages, uint32_t capacity) override
    {
        for (uint32_t i = 0; pages != nullptr && i < capacity && i < typed.size(); ++i)
            pages[i] = typed[i];
        return static_cast<uint32_t>(typed.size());
    }
    YOSBOOL GetPrinterGraphics(YGSPrinterGraphics** out) override
    {
        // Counts the request, so that a case can show that a cancelled dialog does not even ask
        // for the printer.
        ++graphicsAsked;
        return HandOutRetained(graphics.Get(), out);
    }

    uint32_t result = YWS_RESULT_OK;
    uint32_t chosen = 0;
    std::vector<uint32_t> typed;
    YDKPtr<YGSPrinterGraphics> graphics;
    uint32_t offered = 0;
    uint32_t pageCount = 0;
    uint32_t preselected = 0;
    uint32_t currentPage = 0;
    std::vector<uint32_t> preselectedPages;
    int graphicsAsked = 0;
};

// The real window factory with the file and print dialogs scripted.
class ScriptedWindowFactory final : public yoreldouble::Counted<YWSWindowFactory>
{
public:
    // Kept as a plain pointer. The fixture holds the real factory in its m_real and puts it back
    // before this object goes.
    explicit ScriptedWindowFactory(YWSWindowFactory* real) : m_real(real) {}

    YOSBOOL CreateWindow(const wchar_t* name, float x, float y, float w, float h, uint32_t style, uint32_t flags,
                         YWSWindow* parent, YWSWindow** out) override
    {
        return m_real->CreateWindow(name, x, y, w, h, style, flags, parent, out);
    }
    YOSBOOL CreateMessageBox(const wchar_t* caption, const wchar_t* text, uint32_t flags, YWSMessageBox** out) override
    {
        return m_real->CreateMessageBox(caption, text, flags, out);
    }
    uint32_t RegisterDataFormat(const YOSGUID& id) override { return m_real->RegisterDataFormat(id); }
    YOSBOOL CreateDataObject(uint32_t kind, YWSDataObject** out) override { return m_real->CreateDataObject(kind, out); }
    YOSBOOL CreateFileDialog(const wchar_t*, YWSWindow*, YWSFileDialog** out) override { return Next(false, out); }
    YOSBOOL CreateSaveFileDialog(const wchar_t*, YWSWindow*, YWSFileDialog** out) override { return Next(true, out); }
    YOSBOOL CreateColorDialog(uint32_t argb, YWSColorDialog** out) override
    {
        return m_real->CreateColorDialog(argb, out);
    }
    YOSBOOL CreatePrintDialog(uint32_t, uint32_t pageCount, uint32_t kinds, YWSPrintDialog** out) override
    {
        // Without a scripted dialog the call fails and nothing is printed. With one, the same
        // object is handed out each time with a fresh reference, so the case can change its
        // answers between two print commands.
        if (print.IsNull())
            return 0;
        print->offered = kinds;
        print->pageCount = pageCount;
        print->Retain();
        *out = print.Get();
        return 1;
    }
    YOSBOOL CreateScrollWindow(const wchar_t* name, float x, float y, float w, float h, uint32_t style, uint32_t flags,
                               YWSWindow* parent, YWSScrollWindow** out) override
    {
        return m_real->CreateScrollWindow(name, x, y, w, h, style, flags, parent, out);
    }
    YOSBOOL CreateVirtualScrollWindow(const wchar_t* name, float x, float y, float w, float h, uint32_t style,
                                      uint32_t flags, YWSWindow* parent, YWSVirtualScrollWindow** out) override
    {
        return m_real->CreateVirtualScrollWindow(name, x, y, w, h, style, flags, parent, out);
    }
    YOSBOOL CreateDockWindow(const wchar_t* title, uint32_t style, float x, float y, float w, float h,
                             uint32_t location, uint32_t allowed, YWSWindow* parent, YWSWindow** out) override
    {
        return m_real->CreateDockWindow(title, style, x, y, w, h, location, allowed, parent, out);
    }
    YOSBOOL CreateStatusBar(const wchar_t* name, uint32_t flags, YWSWindow* parent, YWSWindow** out) override
    {
        return m_real->CreateStatusBar(name, flags, parent, out);
    }
    YOSBOOL CreateButtonWindow(const wchar_t* name, float x, float y, float w, float h, uint32_t style,
                               uint32_t flags, YWSWindow* parent, uint16_t item, const wchar_t* text,
                               YWSWindow** out) override
    {
        return m_real->CreateButtonWindow(name, x, y, w, h, style, flags, parent, item, text, out);
    }
    YOSBOOL CreateRichEdit(const wchar_t* name, float x, float y, float w, float h, uint32_t style, uint32_t flags,
                           YWSWindow* parent, const wchar_t* text, YOSTransform* scale,
                           YWSRichEditWindow** out) override
    {
        return m_real->CreateRichEdit(name, x, y, w, h, style, flags, parent, text, scale, out);
    }
    YOSBOOL CreateSlider(const wchar_t* name, float x, float y, float w, float h, uint32_t style, YWSWindow* parent,
                         int32_t min, int32_t max, int32_t step, YWSSliderWindow** out) override
    {
        return m_real->CreateSlider(name, x, y, w, h, style, parent, min, max, step, out);
    }
    YOSBOOL CreateFontDialog(const wchar_t* face, uint32_t size, uint32_t argb, uint32_t values, uint32_t mask,
                             YWSFontDialog** out) override
    {
        return m_real->CreateFontDialog(face, size, argb, values, mask, out);
    }
    YOSBOOL CreateToolbar(const wchar_t* name, uint32_t style, float x, float y, YWSWindow* parent,
                          YWSWindow** out) override
    {
        return m_real->CreateToolbar(name, style, x, y, parent, out);
    }
    YOSBOOL CreateTreeWindow(const wchar_t* name, float x, float y, float w, float h, uint32_t style, uint32_t flags,
                             YWSWindow* parent, YWSTreeWindow** out) override
    {
        return m_real->CreateTreeWindow(name, x, y, w, h, style, flags, parent, out);
    }

    // The dialogs handed out next, in order; without one a dialog cancels.
    ScriptedFileDialog* Answer(const std::string& path, uint32_t result = YWS_RESULT_OK)
    {
        // Divides the path behind its last slash: "/a/b.ink" gives the folder "/a/" and the name
        // "b.ink". The pointer that is returned stays owned by the queue, and the caller may use
        // it to adjust the dialog before it is shown.
        ScriptedFileDialog* dialog = new ScriptedFileDialog();
        dialog->result = result;
        const size_t slash = path.rfind('/');
        dialog->folder = yoreltest::Wide(path.substr(0, slash + 1));
        dialog->name = yoreltest::Wide(path.substr(slash + 1));
        m_queue.push_back(YDKPtr<ScriptedFileDialog>());
        m_queue.back().Attach(dialog);
        return dialog;
    }
    // Each dialog that was asked for, with or without a prepared answer. Its size tells how often
    // the user would have been asked, and the entries keep the filters and the proposed name for
    // checking.
    std::vector<YDKPtr<ScriptedFileDialog>> shown;
    YDKPtr<ScriptedPrintDialog> print;

private:
    YOSBOOL Next(bool save, YWSFileDialog** out)
    {
        YDKPtr<ScriptedFileDialog> dialog;
        // An unexpected dialog is answered with Cancel, so it cannot leave the case hanging, and
        // it still turns up in shown.
        if (m_queue.empty())
        {
            dialog.Attach(new ScriptedFileDialog());
            dialog->result = YWS_RESULT_CANCEL;
        }
        else
        {
            dialog = m_queue.front();
            m_queue.erase(m_queue.begin());
        }
        dialog->save = save;
        shown.push_back(dialog);
        // One reference for the caller on top of the one in shown, so the dialog can be examined
        // after the manager has released it.
        dialog->Retain();
        *out = dialog.Get();
        return 1;
    }

    YWSWindowFactory* m_real;
    std::vector<YDKPtr<ScriptedFileDialog>> m_queue;
};

// Answers the message boxes the GTK thread shows, in order, noting each.
class BoxAnswers
{
public:
    struct Box
    {
        std::string text;
        bool cancel;
        int type;
    };
    // A timer on the GTK main loop, which also runs while a message box waits for its answer. The
    // object must be alive for as long as a box may come up, so the cases declare it before the
    // command that causes one.
    BoxAnswers() { m_source = g_timeout_add(10, &BoxAnswers::Tick, this); }
    // Tick keeps its timer going for good, so it is still there to be removed. Without this the
    // timer would go on with a pointer to an object that no longer exists.
    ~BoxAnswers() { g_source_remove(m_source); }
    // The timer holds the address of this object, which a copy would not share.
    BoxAnswers(const BoxAnswers&) = delete;
    BoxAnswers& operator=(const BoxAnswers&) = delete;

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const Box& box : boxes)
            texts.push_back(box.text);
        return texts;
    }
    // Pressed in order; once they run out, OK (or cancel).
    std::vector<uint32_t> answers;
    // The boxes in the order they came up, with their text, whether they had a Cancel button, and
    // GTK's message type.
    std::vector<Box> boxes;

private:
    static gboolean Tick(gpointer data)
    {
        BoxAnswers* self = static_cast<BoxAnswers*>(data);
        GtkWidget* dialog = yoreltest::ShownMessageDialog();
        // The dialog can still be on the screen at the next tick after it was answered. The mark
        // on it keeps it from being noted twice and from using up the answer meant for the next
        // box.
        if (dialog == nullptr || g_object_get_data(G_OBJECT(dialog), "answered") != nullptr)
            return TRUE;
        g_object_set_data(G_OBJECT(dialog), "answered", dialog);
        gchar* text = nullptr;
        GtkMessageType type = GTK_MESSAGE_OTHER;
        // g_object_get hands out a copy of the text, which is freed below once it is in the list.
        g_object_get(dialog, "text", &text, "message-type", &type, nullptr);
        const bool cancel = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), YWS_MB_CANCEL) != nullptr;
        self->boxes.push_back({text != nullptr ? text : "", cancel, static_cast<int>(type)});
        g_free(text);
        // The careful default: when the prepared answers run out, a question with a Cancel button
        // is cancelled, and a plain message is confirmed.
        uint32_t answer = cancel ? YWS_MB_CANCEL : YWS_MB_OK;
        if (!self->answers.empty())
        {
            answer = self->answers.front();
            self->answers.erase(self->answers.begin());
        }
        gtk_dialog_response(GTK_DIALOG(dialog), static_cast<gint>(answer));
        return TRUE;
    }
    guint m_source = 0;
};

// The sound the "media" serializer's lessons hold.
std::wstring g_lessonSound;

// A multimedia object of a clip of the file that has no working copy yet
// (made without the copy flag).
YDKPtr<YOMObject> UncopiedSoundObject(const std::wstring& path)
{
    YDKPtr<YMSMultimediaFactory> media;
    YDKPtr<YMSMultimediaClip> clip;
    YDKPtr<YOMObject> object;
    // Comes back empty when the multimedia plug-in is not loaded or cannot read the file. Callers
    // check for it before they use the object.
    if (CoreRoot()->GetInterface(IID_YMSMultimediaFactory, media.Receive()) && !media.IsNull() &&
        media->CreateClip(path.c_str(), nullptr, L"wav", 0, &clip) && !clip.IsNull())
        YOMGlobals().objectFactory->CreateMultimedia(100, 100, 200, 200, 0, clip, nullptr, 255, &object);
    return object;
}

// Empty for an object that is not a multimedia object, and for one without a clip.
YDKPtr<YMSMultimediaClip> ClipOfObject(YOMObject* object)
{
    YDKPtr<YMSMultimediaClip> clip;
    YDKPtr<YOMMultimediaObject> media = YOMAs<YOMMultimediaObject>(object);
    if (!media.IsNull())
        media->GetClip(&clip);
    return clip;
}

// A serializer of the test: "lock" reads only with the password "secret",
// "lsn" reads any file, "pdf" writes chosen pages at a size, "html" writes
// with a template, "bad" never writes; "slow" waits until let go; "media"
// reads a page holding the lesson sound.
class FakeSerializer final : public yoreldouble::Counted<YOMSerializer>
{
public:
    FakeSerializer(const wchar_t* extension, uint32_t capabilities, uint32_t writeKinds)
        : m_extension(extension), m_description(std::wstring(L"Fake ") + extension), m_capabilities(capabilities),
          m_writeKinds(writeKinds)
    {
    }
    const wchar_t* GetExtension() override { return m_extension.c_str(); }
    const wchar_t* GetDescription() override { return m_description.c_str(); }
    uint32_t GetCapabilities() override { return m_capabilities; }
    // Asked for both directions. Reading yields whole documents for each of the fakes, while the
    // kinds for writing are set per fake: pages for "pdf", the document for "html" and "bad".
    uint32_t GetFlags(uint32_t direction) override
    {
        return direction == YOM_SERIALIZER_WRITE ? m_writeKinds : YOM_OBJECT_DOCUMENT;
    }
    // Runs away from the GTK thread when the manager loads in the background, which is what lets
    // "slow" wait here while the window goes on working. The password arrives as a string in value
    // and is empty on the first try.
    uint32_t Load(YOSList* objects, const wchar_t*, YOSInterface* value, YOMProgressReceiver*, uint32_t) override
    {
        YDKPtr<YOSString> password = YOMAs<YOSString>(value);
        // Noted before anything is decided, so the list shows each attempt with what was tried. An
        // open without a password adds an empty text.
        passwords.push_back(password.IsNull() ? L"" : password->GetBuffer());
        // Holds the load until the case sets release. Its value is atomic because the case sets it
        // from another thread than the one that waits here.
        while (m_extension == L"slow" && !release.load())
            usleep(1000);
        // Says that a password is needed without adding an object, and the manager then asks and
        // calls again.
        if (m_extension == L"lock" && passwords.back() != L"secret")
            return YOM_SERIALIZER_PASSWORD_NEEDED;
        YDKPtr<YOMDocument> document;
        YDKPtr<YOMPage> page;
        YDKPtr<YOSList> pages = YOMNewList();
        YDKPtr<YOSList> layers;
        if (m_extension == L"media")
        {
            YDKPtr<YOSList> children = YOMNewList();
            // The sound is left out if it cannot be made. The lesson then loads with an empty
            // layer.
            if (YDKPtr<YOMObject> sound = UncopiedSoundObject(g_lessonSound))
                children->AddTail(sound.Get());
            YDKPtr<YOMObject> layer;
            YOMGlobals().objectFactory->CreateLayer(nullptr, children, &layer);
            layers = YOMNewList();
            layers->AddTail(layer.Get());
        }
        YOMGlobals().objectFactory->CreatePage(nullptr, 1366, 768, YOM_COLOR_NONE, layers, &page);
        pages->AddTail(static_cast<YOMObject*>(page.Get()));
        YOMGlobals().objectFactory->CreateDocument(nullptr, pages, &document);
        // The document has to be finished and prepared before it is handed out, in this order, as
        // for the lessons that Lesson() builds.
        document->FinishBuild();
        document->PrepareForUse();
        objects->AddTail(static_cast<YOMObject*>(document.Get()));
        return 0;
    }
    uint32_t Save(YOSList* objects, const wchar_t* path, float width, float height, YOSInterface* value,
                  YOMProgressReceiver*, uint32_t) override
    {
        // Cleared first, so the recorded values belong to the latest save alone. The types and
        // widths tell a case whether it was handed the document or single pages, and which ones.
        saved.clear();
        savedWidths.clear();
        for (const YDKPtr<YOMObject>& object : YOMObjectsOf(objects))
        {
            saved.push_back(object->GetType());
            float l = 0, t = 0, r = 0, b = 0;
            object->GetBounds(&l, &t, &r, &b, nullptr);
            savedWidths.push_back(r - l);
        }
        savedPath = path;
        savedWidth = width;
        savedHeight = height;
        YDKPtr<YOSString> text = YOMAs<YOSString>(value);
        savedTemplate = text.IsNull() ? L"" : text->GetBuffer();
        // Fails after the call has been recorded and before a file is written, so a case finds no
        // file but can see that the writer was used.
        if (m_extension == L"bad")
            return YOM_SERIALIZER_FAILED;
        // The content does not matter; the file only has to exist afterwards.
        yoreltest::WriteFile(YDKToUTF8(path), "fake");
        return 0;
    }

    std::vector<std::wstring> passwords;
    std::vector<uint32_t> saved;
    std::vector<float> savedWidths; // of each object written
    std::wstring savedPath;
    std::wstring savedTemplate;
    float savedWidth = 0;
    float savedHeight = 0;
    std::atomic<bool> release{false};

private:
    std::wstring m_extension;
    std::wstring m_description;
    uint32_t m_capabilities;
    uint32_t m_writeKinds;
};

class ScriptedPasswords final : public YOMPasswordPrompt
{
public:
    // No prepared answer means that the user pressed Cancel. asked counts that time too: with one
    // wrong password prepared it ends at 2.
    bool AskPassword(YWSWindow*, const wchar_t*, std::wstring* password) override
    {
        ++asked;
        if (answers.empty())
            return false;
        *password = answers.front();
        answers.erase(answers.begin());
        return true;
    }
    std::vector<std::wstring> answers;
    int asked = 0;
};

class ScriptedPages final : public YOMPageSelectionPrompt
{
public:
    // Notes which of the two questions the manager wanted answered, pages and size. The choice is
    // written even when the prompt is then cancelled, so a caller has to go by the result.
    bool ChoosePages(YWSWindow*, YOMDocument*, bool choosePages, bool askSize, YOMPageChoice* choice) override
    {
        asked.push_back({choosePages, askSize});
        *choice = answer;
        return !cancel;
    }
    YOMPageChoice answer;
    bool cancel = false;
    std::vector<std::pair<bool, bool>> asked;
};

// Puts scripted dialogs, prompts and serializers around a manager with recent files, and gives
// each case a folder of its own. The GTK message boxes stay real and are answered by BoxAnswers.
// Loads and saves run in the background, so a case calls Settled() before it looks at the outcome.
class DocumentFilesTest : public DocumentManagerTest
{
protected:
    void SetUp() override
    {
        DocumentManagerTest::SetUp();
        // The real factory is kept here, both for the scripted one to forward to and for putting
        // it back. All windows the cases make still come from it.
        m_real = g_oWindowFactory;
        m_dialogs.Attach(new ScriptedWindowFactory(m_real.Get()));
        g_oWindowFactory = YDKPtr<YWSWindowFactory>(m_dialogs.Get());
        ASSERT_TRUE(CoreRoot()->GetInterface(IID_YOMSerializerManager, m_serializers.Receive()));
        // None of the fakes claims "ink", so lessons are read and written by the real serializer.
        // One fake stands for each way a file type can behave: protected, foreign, written by
        // pages, written with a template, failing, slow, and with media.
        for (auto* fake : {Fake(L"lock", YOM_SERIALIZER_READ, 0), Fake(L"lsn", YOM_SERIALIZER_READ, 0),
                           Fake(L"pdf", YOM_SERIALIZER_WRITE | 0x04, YOM_OBJECT_PAGE),
                           Fake(L"html", YOM_SERIALIZER_WRITE | 0x08, YOM_OBJECT_DOCUMENT),
                           Fake(L"bad", YOM_SERIALIZER_WRITE, YOM_OBJECT_DOCUMENT),
                           Fake(L"slow", YOM_SERIALIZER_READ, 0), Fake(L"media", YOM_SERIALIZER_READ, 0)})
            m_serializers->AddSerializer(fake);
        // Both prompts are members of this fixture and are set as plain pointers, so TearDown sets
        // them back to null.
        YOMSetPasswordPrompt(&m_passwords);
        YOMSetPageSelectionPrompt(&m_pages);
        m_folder = inktest::NewFolder("files");
        // Recent files on, as the notebook makes its managers.
        m_manager->RemoveControl(&m_control);
        // Takes the place of the manager made by the base fixture, which goes with this
        // assignment. The control was taken off it first and is then added to the new one.
        m_manager = Create(m_host, 0x4F);
        m_manager->AddControl(&m_control);
        m_view->support[3] = YOM_SUPPORT_ALWAYS;
        Activate();
    }
    void TearDown() override
    {
        // The serializer manager belongs to the core and outlives the case, so the fakes must
        // leave it. They are removed by their extension before the references in the map are
        // dropped.
        for (auto& fake : m_fakes)
            m_serializers->RemoveSerializer(fake.first.c_str());
        m_fakes.clear();
        m_serializers.Release();
        YOMSetPasswordPrompt(nullptr);
        YOMSetPageSelectionPrompt(nullptr);
        // The real factory comes back before the base fixture tears down, and before the scripted
        // one that forwards to it is released.
        g_oWindowFactory = m_real;
        m_dialogs.Release();
        DocumentManagerTest::TearDown();
    }
    FakeSerializer* Fake(const wchar_t* extension, uint32_t capabilities, uint32_t writeKinds)
    {
        // The map owns the fake under its extension. The pointer returned is for immediate use,
        // and Serializer() finds the same object again later.
        YDKPtr<FakeSerializer>& fake = m_fakes[extension];
        fake.Attach(new FakeSerializer(extension, capabilities, writeKinds));
        return fake.Get();
    }
    FakeSerializer* Serializer(const wchar_t* extension) { return m_fakes[extension].Get(); }
    std::string Path(const std::string& name) const { return m_folder + "/" + name; }
    // A lesson of `pages` pages, the first holding `objects` rectangles.
    std::string Lesson(const std::string& name, uint32_t pages = 3, uint32_t objects = 1)
    {
        YDKPtr<YOSList> list = YOMNewList();
        for (uint32_t p = 0; p < pages; ++p)
        {
            YDKPtr<YOSList> children = YOMNewList();
            // The test for p == 0 is part of the loop condition, so pages after the first get an
            // empty layer. Each rectangle is moved 10 to the right of the one before.
            for (uint32_t i = 0; p == 0 && i < objects; ++i)
            {
                YDKPtr<YOMObject> rect;
                YOMGlobals().objectFactory->CreateRectangle(nullptr, 10.0f * i, 10, 10.0f * i + 40, 50, 0, 1,
                                                            0xFF000000u, 0, YOM_COLOR_NONE, 255, &rect);
                children->AddTail(rect.Get());
            }
            YDKPtr<YOMObject> layer;
            YOMGlobals().objectFactory->CreateLayer(nullptr, children, &layer);
            YDKPtr<YOSList> layers = YOMNewList();
            layers->AddTail(layer.Get());
            YDKPtr<YOMPage> page;
            YOMGlobals().objectFactory->CreatePage(nullptr, 1366, 768, 0xFFFFFFFFu, layers, &page);
            list->AddTail(static_cast<YOMObject*>(page.Get()));
        }
        YDKPtr<YOMDocument> document;
        YOMGlobals().objectFactory->CreateDocument(nullptr, list, &document);
        document->FinishBuild();
        document->PrepareForUse();
        YDKPtr<YOMSerializer> ink;
        m_serializers->FindSerializer(L"ink", &ink);
        YDKPtr<YOSList> one = YOMNewList();
        one->AddTail(static_cast<YOMObject*>(document.Get()));
        const std::string path = Path(name);
        // Written directly through the "ink" serializer, not through the manager. Neither the
        // manager's document nor its file path nor the recent files change by making a lesson.
        EXPECT_EQ(ink->Save(one, yoreltest::Wide(path).c_str(), 0, 0, nullptr, nullptr, 1), 0u);
        return path;
    }
    // Waits until the manager's load or save has ended.
    bool Settled()
    {
        // Runs the main loop while it waits, because the end of a load or save is delivered there.
        // A command that started nothing has settled at once, so cases may call this without
        // knowing whether there was something to wait for.
        return yoreltest::PumpUntil([&] { return !Impl()->IsBusy(); }, std::chrono::seconds(60));
    }
    std::wstring FilePath()
    {
        YDKPtr<YOSString> path;
        // Gives an empty text for an untitled document, whether the call fails or yields no
        // string.
        return m_manager->GetFilePath(&path) && !path.IsNull() ? path->GetBuffer() : L"";
    }
    // Adds one rectangle to the current page, as an ordinary edit that can be undone, and waits
    // until the manager is marked as modified. Some cases later count these rectangles in the
    // saved file, one per call.
    void Edit()
    {
        YDKPtr<YOMPage> page;
        YDKPtr<YOMObject> layer, object;
        Document()->GetCurrentPage(&page);
        page->GetActiveChild(&layer);
        YOMGlobals().objectFactory->CreateRectangle(nullptr, 0, 0, 5, 5, 0, 1, 0xFF000000u, 0, YOM_COLOR_NONE, 255,
                                                    &object);
        layer->AppendChild(object);
        yoreltest::PumpUntil([&] { return m_manager->IsModified() != 0; });
    }
    // Takes the view's whole recording and returns the inserts, so calling it twice in a row gives
    // an empty list the second time.
    std::vector<std::string> Inserts()
    {
        std::vector<std::string> inserts;
        for (const std::string& line : m_view->Take())
            if (line.rfind("InsertObject", 0) == 0)
                inserts.push_back(line);
        return inserts;
    }
    static bool Recent(const std::string& path)
    {
        const std::vector<std::wstring> recent = YOMGetMessageManager()->GetRecentFiles();
        return std::find(recent.begin(), recent.end(), yoreltest::Wide(path)) != recent.end();
    }
    static bool Exists(const std::string& path)
    {
        struct stat info;
        return ::stat(path.c_str(), &info) == 0;
    }
    // The window shown with a manager whose active view is `view`, loading
    // a file that the slow serializer holds until it is released.
    YDKPtr<YOMDocumentManager> SlowLoadIn(YWSWindow* host, RecordingView* view)
    {
        // Returns while the load is still held by the slow serializer. The case has to set
        // release, otherwise the load does not end and the manager stays busy.
        host->Show(1);
        YDKPtr<YOMDocumentManager> manager = Create(host, 0x4F);
        view->window = YDKPtr<YWSWindow>(host);
        manager->AddView(view);
        manager->SetActiveView(view);
        yoreltest::WriteFile(Path("long.slow"), "slow");
        manager->Open(yoreltest::Wide(Path("long.slow")).c_str(), 0, nullptr);
        return manager;
    }
    // earlier: what a listener before the manager answered (1 keeps).
    uint8_t RequestClose(YWSWindow* host, YOMDocumentManagerImpl* manager = nullptr, uint8_t earlier = 0)
    {
        // The answer is 1 when the window is to stay and 0 when it may go. The manager finds it
        // already set to what an earlier listener said.
        uint8_t answer = earlier;
        YWS_EVENT_RECORD record =
            YWSMakeEventRecord(YOMEventType(YOM_TYPE_KIT), YWS_GROUP_CLOSE, YWS_EVENT_CLOSE_REQUEST, host);
        // Points to a local variable, which works because OnEvent is called directly and has
        // finished before this function returns. Nothing is destroyed here: the request goes to
        // the manager alone, and only its answer is of interest.
        record.close.answer = &answer;
        YDKPtr<YOSEvent> event;
        EXPECT_TRUE(g_oEventFactory->CreateEvent(reinterpret_cast<YOS_EVENT_RECORD*>(&record), &event));
        (manager != nullptr ? manager : Impl())->OnEvent(event);
        return answer;
    }

    YDKPtr<YWSWindowFactory> m_real;
    YDKPtr<ScriptedWindowFactory> m_dialogs;
    YDKPtr<YOMSerializerManager> m_serializers;
    std::map<std::wstring, YDKPtr<FakeSerializer>> m_fakes;
    ScriptedPasswords m_passwords;
    ScriptedPages m_pages;
    std::string m_folder;
};

// Asks for one state by code. When the label is wanted, the state may come back with a text that
// the caller has to release through YOMClearCommandState.
YOM_COMMAND_STATE StateOf(YOMDocumentManager* manager, uint32_t code, bool label = false)
{
    YOM_COMMAND_STATE state{};
    state.code = code;
    state.wantsLabel = label ? 1 : 0;
    manager->GetCommandState(&state);
    return state;
}

TEST_F(DocumentManagerTest, CommandStatesFollowTheViewsPoliciesCodeByCode)
{
    // A row gives a command, the view's policy for each kind, the ids the view enables, and the
    // expected state. For code 0x3 and kind 3, policy 2 makes the command depend on id 12 being
    // enabled, while policy 1 enables it without asking. For code 0x2001, kind 2 is not enough as
    // long as kind 4 is 0.
    const struct
    {
        uint32_t code;
        std::map<uint32_t, uint32_t> support;
        std::set<uint32_t> enabled;
        bool expected;
    } table[] = {
        {0x0, {}, {}, true},
        {0x4, {}, {}, true},
        {0x2005, {}, {}, true},
        {0x3, {{3, 2}}, {12}, true},
        {0x3, {{3, 2}}, {}, false},
        {0x3, {{3, 1}}, {}, true},
        {0x1000, {}, {1}, true},
        {0x1003, {}, {}, false},
        {0x1004, {}, {2}, false},
        {0x1004, {}, {}, true},
        {0x1005, {}, {}, false},
        {0x2000, {{2, 2}}, {11}, true},
        {0x2001, {{2, 1}, {4, 0}}, {}, false},
        {0x2001, {{2, 1}, {4, 2}}, {13}, true},
        {0x2002, {{2, 1}}, {}, false}, // no wizard
        {0x2003, {{7, 1}}, {}, false},
        {0x3000, {}, {}, false},
        {0x3001, {}, {}, false},
        {0x6003, {}, {19}, true},
        {0x7000, {}, {3}, true},
        {0x7001, {}, {3}, false},
        {0x8002, {}, {5}, true},
        {0x9002, {}, {6}, true},
        {0x90005, {}, {20}, true},
        {0x9004, {}, {8}, true},
        {0xA000, {}, {}, false},
        {0xB000, {}, {}, false},
        {0xC001, {{0, 1}}, {}, true},
        {0xC002, {}, {}, true},
        {0xC003, {{1, 2}}, {10}, true},
        {0xC005, {{6, 1}}, {}, false}, // no page transitions flag
        {0xD000, {}, {}, true},
        {0xE002, {}, {17}, true},
        {0xF002, {}, {}, true},
        {0x80001000, {}, {}, false},
    };
    for (const auto& row : table)
    {
        SCOPED_TRACE(std::to_string(row.code));
        // Holds for each row, including those that are enabled for any view: without an active
        // view no command is on.
        EXPECT_FALSE(StateOf(m_manager, row.code).enabled) << "no active view: disabled";
        m_view->support = row.support;
        m_view->enabled = row.enabled;
        // Adding the view again has no effect after the first row; what counts is that it becomes
        // active with the new policies. It is taken off again below, so that the next row begins
        // without an active view.
        Activate();
        EXPECT_EQ(StateOf(m_manager, row.code).enabled != 0, row.expected);
        m_manager->SetActiveView(nullptr);
    }
}

TEST_F(DocumentManagerTest, PasteFollowsTheClipboardsContent)
{
    // The mask in the paste query is built from these four kinds, which is why all of them being
    // allowed gives 0x0F further down.
    m_view->support = {{0, 1}, {1, 1}, {2, 1}, {3, 1}};
    Activate();
    RecordingClipboard* manager = Clipboard();
    YDKPtr<YWSDataObject> data;
    // The real clipboard of the window system, although the clipboard manager is the recording
    // one. The last step depends on what is really on it.
    ASSERT_TRUE(g_oWindowSystem->GetClipboard(&data));
    YDKPtr<YWSClipboard> clipboard;
    ASSERT_TRUE(data->QueryInterface(IID_YWSClipboard, clipboard.Receive()));
    auto put = [&](uint32_t format) {
        // Puts a text under the given format on the clipboard. Paste only looks at which format is
        // there, so the content does not matter.
        YDKPtr<YWSDataObject> content;
        ASSERT_TRUE(g_oWindowFactory->CreateDataObject(&content));
        YDKPtr<YOSString> text;
        g_oObjectFactory->CreateString(L"/lessons/a.ink", &text);
        ASSERT_TRUE(content->SetFormatData(format, text, 0));
        ASSERT_TRUE(clipboard->SetDataObject(content));
    };
    EXPECT_FALSE(StateOf(m_manager, YOM_COMMAND_PASTE).enabled) << "nothing the manager can paste";
    ASSERT_FALSE(manager->masks.empty());
    EXPECT_EQ(manager->masks.back(), 0x0Fu) << "objects, pages, page data and documents";
    manager->pasteKind = 8;
    EXPECT_TRUE(StateOf(m_manager, YOM_COMMAND_PASTE).enabled) << "a file list the clipboard manager takes";
    // With kind 1 refused and the others no longer set, the mask becomes 0. The clipboard manager
    // would offer kind 1, but it is not asked for it.
    m_view->support = {{1, 0}};
    manager->pasteKind = 1;
    EXPECT_FALSE(StateOf(m_manager, YOM_COMMAND_PASTE).enabled) << "objects not allowed here";
    EXPECT_EQ(manager->masks.back(), 0x0u);

    YOMGlobals().objectDataFormat = g_oWindowFactory->RegisterDataFormat(YOM_OBJECT_DATA_FORMAT_ID);
    put(YOMGlobals().objectDataFormat);
    // The clipboard manager still answers 0 because of the empty mask, so the command can only be
    // on because of the format on the clipboard. The wait is there because the clipboard changes
    // hands through the main loop.
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return StateOf(m_manager, YOM_COMMAND_PASTE).enabled != 0; }))
        << "the object view's own format";
    // Set back, since the global would otherwise carry over to the cases after this one.
    YOMGlobals().objectDataFormat = 0;
}

TEST_F(DocumentFilesTest, RecentFilesHaveLabelsAndPagesTurnOnlyWhereThereAreMore)
{
    YOMMessageManager* messages = YOMGetMessageManager().Get();
    // Added last and therefore first in the list, so it gets the number 1 in the label although
    // the other file was added before it.
    messages->AddRecentFile(L"/lessons/old.ink");
    messages->AddRecentFile(L"/lessons/doc.ink");
    YOM_COMMAND_STATE first = StateOf(m_manager, 0x80000000u, true);
    EXPECT_TRUE(first.enabled);
    EXPECT_TRUE(first.hasLabel);
    ASSERT_NE(first.label, nullptr);
    EXPECT_STREQ(first.label->GetBuffer(), L"&1 doc.ink");
    YOMClearCommandState(first);
    // The low part of the code is the position in the list. With two files, position 2 has nothing
    // to show: the command is off and has no label.
    YOM_COMMAND_STATE third = StateOf(m_manager, 0x80000002u, true);
    EXPECT_FALSE(third.enabled);
    EXPECT_FALSE(third.hasLabel);
    EXPECT_EQ(third.label, nullptr);

    EXPECT_FALSE(StateOf(m_manager, YOM_COMMAND_PAGE_FORWARD).enabled) << "one page";
    m_manager->ExecuteCommand(YOM_COMMAND_PAGE_FORWARD, nullptr);
    EXPECT_EQ(Document()->GetCurrentPageIndex(), 0);
    // A command for a disabled state ends quietly. In particular it does not fall through to a
    // dialog.
    EXPECT_TRUE(m_dialogs->shown.empty());
}

// The scripted factory keeps a record of the dialogs, so an empty shown list proves that the
// manager's own handling did not start in either half of this case.
TEST_F(DocumentFilesTest, NoActiveViewMeansNoCommandAndAViewThatSavesItselfKeepsTheManagerOut)
{
    m_manager->SetActiveView(nullptr);
    m_manager->ExecuteCommand(YOM_COMMAND_OPEN, nullptr);
    EXPECT_TRUE(m_dialogs->shown.empty()) << "OPEN without a view does nothing";
    Activate();
    m_view->handles.insert(YOM_COMMAND_SAVE);
    m_manager->ExecuteCommand(YOM_COMMAND_SAVE, nullptr);
    EXPECT_TRUE(m_dialogs->shown.empty()) << "the view saved";
}

// Follows one open from the dialog to the recent files, and then checks with a second process that
// the list was stored where another program finds it.
TEST_F(DocumentFilesTest, OpenLoadsInTheBackgroundAndShowsTheFile)
{
    const std::string lesson = Lesson("lesson.ink");
    m_dialogs->Answer(lesson);
    bool disabledWhileLoading = false;
    m_control.notes.clear();
    // Held until the end, so the new document cannot be given the address of the old one and pass
    // for it.
    YDKPtr<YOMDocument> before = Document();
    m_manager->ExecuteCommand(YOM_COMMAND_OPEN, nullptr);
    // Asked right after the command, with no main loop turn in between. The load is still under
    // way at this point, and the host is disabled so that the user cannot change the document that
    // is about to be replaced.
    disabledWhileLoading = Impl()->IsBusy() && !m_host->IsEnabled();
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(disabledWhileLoading) << "the host waits for the load";
    EXPECT_TRUE(m_host->IsEnabled());
    ASSERT_EQ(m_dialogs->shown.size(), 1u);
    const ScriptedFileDialog& dialog = *m_dialogs->shown[0];
    YDKPtr<YOMSerializer> ink;
    m_serializers->FindSerializer(L"ink", &ink);
    ASSERT_FALSE(dialog.filters.empty());
    EXPECT_EQ(dialog.filters[0].first, ink->GetDescription()) << "the native filter first";
    EXPECT_EQ(dialog.filters[0].second, std::vector<std::wstring>{L"ink"});
    // The filter for all files is not the default here, unlike with a dialog that has no default
    // and reports -1.
    EXPECT_EQ(dialog.defaultFilter, 0) << "and selected";
    EXPECT_NE(Document().Get(), before.Get());
    EXPECT_EQ(Document()->GetPageCount(), 3u);
    EXPECT_EQ(FilePath(), yoreltest::Wide(lesson));
    YDKPtr<YOSString> name;
    ASSERT_TRUE(m_manager->GetFileName(&name));
    EXPECT_STREQ(name->GetBuffer(), L"lesson.ink");
    EXPECT_FALSE(m_manager->IsModified());
    EXPECT_EQ(m_control.pages.back(), (std::pair<int32_t, uint32_t>{0, 3}));
    EXPECT_EQ(m_view->loaded, 1);
    // The order is part of what is checked: the control is asked about the open before it hears of
    // the load, and there is one begin and one end.
    EXPECT_EQ(m_control.notes, (std::vector<std::string>{"OnOpenRequest 1 1 1", "OnLoadBegin", "OnLoadEnd"}));
    EXPECT_EQ(YOMGetMessageManager()->GetRecentFiles().front(), yoreltest::Wide(lesson));

    // A program started afterwards under the same home has it first too.
    // This process's core took its home when it started, before this case.
    YDKPtr<YOSFileSystem> files;
    YDKPtr<YOSString> user;
    ASSERT_TRUE(g_oSystem->GetFileSystem(&files) && files->ChangeDirectory(YOS_FOLDER_USER) &&
                files->GetCurrentDirectory(&user));
    const std::string userFolder = YDKToUTF8(user->GetBuffer());
    // The new process works out this folder from HOME. Stripping the last part of the path gives
    // the HOME it must be started with, so the folder's name has to be what is expected here.
    ASSERT_EQ(userFolder.substr(userFolder.rfind('/')), "/.yorel");
    // The process gets its environment when it starts, so HOME is changed just for that moment and
    // then put back for this case.
    const std::string caseHome = std::getenv("HOME");
    ::setenv("HOME", userFolder.substr(0, userFolder.rfind('/')).c_str(), 1);
    yoreltest::ProcessPeer peer(CANVASVIEW_PEER, {"client"});
    ::setenv("HOME", caseHome.c_str(), 1);
    ASSERT_FALSE(peer.WaitLine("ready", 0, std::chrono::seconds(120)).empty()) << ::testing::PrintToString(peer.Lines());
    // Only lines after this position are searched, so the answers cannot be mixed up with what the
    // process printed while starting.
    const size_t from = peer.LineCount();
    peer.Command("recent");
    const std::string recent = peer.WaitLine("recent", from, std::chrono::seconds(120));
    // The answer lists the files separated by "|". What stands before the first one is the most
    // recent file.
    EXPECT_EQ(recent.substr(0, recent.find('|')), "recent " + lesson);
    peer.Command("quit");
    EXPECT_FALSE(peer.WaitLine("bye", from, std::chrono::seconds(120)).empty());
    EXPECT_EQ(peer.WaitExit(std::chrono::seconds(120)), 0);
}

TEST_F(DocumentFilesTest, FilesThatDoNotLoadAreReportedAndKeepTheDocument)
{
    const std::string newer = Lesson("newer.ink");
    inktest::Entries entries = inktest::ReadEntries(newer);
    // Raises the reader version the file asks for from 1 to 3. The file is otherwise intact, so
    // the message must be the one about a newer version and not the one about a damaged file.
    inktest::ReplaceText(*inktest::Find(entries, "document.xml"), "MIN_READER=\"1\"", "MIN_READER=\"3\"");
    ASSERT_TRUE(inktest::WriteEntries(newer, entries));
    yoreltest::WriteFile(Path("garbled.ink"), "this is no zip");
    const struct
    {
        std::string path;
        // The boxes show the bare keys of the texts, since this fixture binds no archive with the
        // strings. DocumentDialogsTest below does bind one and looks the texts up.
        const char* text;
    } cases[] = {
        {Path("missing.ink"), "STR_LOAD_FAIL_FILE_NOT_FOUND"},
        {Path("garbled.ink"), "STR_LOAD_FAIL_INVALID_FILE_FORMAT"},
        {newer, "STR_LOAD_FAIL_NEWER_VERSION"},
    };
    YDKPtr<YOMDocument> before = Document();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        BoxAnswers boxes;
        // Putting the file at the top of the list makes the command 0x80000000 open exactly this
        // one. It also gives the manager an entry to take out again when the load fails.
        YOMGetMessageManager()->AddRecentFile(yoreltest::Wide(c.path).c_str());
        m_manager->ExecuteCommand(0x80000000u, nullptr);
        ASSERT_TRUE(Settled());
        // The box can appear after the load has ended, so the case waits for it before it compares
        // the texts.
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return !boxes.boxes.empty(); }));
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.text});
        EXPECT_EQ(boxes.boxes[0].type, GTK_MESSAGE_ERROR);
        EXPECT_EQ(Document().Get(), before.Get());
        EXPECT_FALSE(m_manager->IsModified());
        const std::vector<std::wstring> recent = YOMGetMessageManager()->GetRecentFiles();
        EXPECT_EQ(std::count(recent.begin(), recent.end(), yoreltest::Wide(c.path)), 0) << "out of the recent files";
    }
    EXPECT_TRUE(Exists(Path("garbled.ink"))) << "nothing deleted";
}

TEST_F(DocumentFilesTest, ForeignAndUntitledOpensStayOutOfTheRecentFiles)
{
    yoreltest::WriteFile(Path("other.lsn"), "other");
    // The "lsn" fake reads anything, so this is a successful load of a foreign type: the document
    // is replaced, but the file cannot be saved back under its own name.
    m_manager->Open(yoreltest::Wide(Path("other.lsn")).c_str(), 0, nullptr);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(m_view->loaded, 1);
    EXPECT_EQ(FilePath(), L"") << "a non-native file opens untitled";
    EXPECT_TRUE(m_manager->IsModified()) << "and modified, so that saving asks for a name";

    const std::string lesson = Lesson("kept.ink");
    BoxAnswers boxes;
    // The foreign file was opened as modified, so the next open asks about saving first. No lets
    // it go on.
    boxes.answers = {YWS_MB_NO};
    m_manager->Open(yoreltest::Wide(lesson).c_str(), 0x2, nullptr);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"STR_ASK_SAVE_DOCUMENT"});
    EXPECT_EQ(m_view->loaded, 2);
    EXPECT_EQ(FilePath(), L"") << "open flag 0x2";
    EXPECT_FALSE(Recent(lesson));
    m_manager->Open(yoreltest::Wide(lesson).c_str(), 0, nullptr);
    ASSERT_TRUE(Settled());
    // The untitled lesson before it was not modified, so this open went through without a
    // question. A question would have been cancelled, as the prepared answers are used up.
    EXPECT_EQ(FilePath(), yoreltest::Wide(lesson)) << "only the next document";
}

TEST_F(DocumentFilesTest, APasswordIsAskedUntilRightOrCancelled)
{
    yoreltest::WriteFile(Path("locked.lock"), "locked");
    YDKPtr<YOMDocument> before = Document();
    BoxAnswers boxes;
    m_passwords.answers = {L"wrong"};
    m_manager->Open(yoreltest::Wide(Path("locked.lock")).c_str(), 0, nullptr);
    ASSERT_TRUE(Settled());
    // The serializer is tried without a password first. It asks for one, gets "wrong", asks again
    // and finds no answer prepared, which counts as Cancel.
    EXPECT_EQ(m_passwords.asked, 2) << "wrong, then Cancel";
    EXPECT_EQ(Serializer(L"lock")->passwords, (std::vector<std::wstring>{L"", L"wrong"}));
    EXPECT_EQ(Document().Get(), before.Get());
    EXPECT_TRUE(boxes.boxes.empty()) << "Cancel ends silently";

    // The same file again with the right password at the first question. The loader starts over
    // with an empty one, since nothing is remembered from the attempt before.
    m_passwords.answers = {L"secret"};
    m_manager->Open(yoreltest::Wide(Path("locked.lock")).c_str(), 0, nullptr);
    ASSERT_TRUE(Settled());
    EXPECT_NE(Document().Get(), before.Get());
    EXPECT_EQ(Serializer(L"lock")->passwords.back(), L"secret");
}

TEST_F(DocumentFilesTest, ALessonReadAheadIsTheOpensFirstReadUnlessItsFileChangedSince)
{
    // Rewritten after the read began (perhaps while it read): read again.
    const std::string lesson = Lesson("ahead.ink", 3);
    ASSERT_TRUE(m_factory->LoadAhead(yoreltest::Wide(lesson).c_str()));
    // Written over after the read ahead was started. The file on disk has five pages and the one
    // read ahead had three, so the page count below tells which of the two was shown.
    Lesson("ahead.ink", 5);
    m_manager->Open(yoreltest::Wide(lesson).c_str(), 0, nullptr);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Document()->GetPageCount(), 5u);
    EXPECT_EQ(FilePath(), yoreltest::Wide(lesson));
    EXPECT_FALSE(m_manager->IsModified());

    // Gone after the read: the open reports it and keeps the document.
    const std::string gone = Lesson("gone.ink");
    ASSERT_TRUE(m_factory->LoadAhead(yoreltest::Wide(gone).c_str()));
    // The data read ahead would still be there, but a file that no longer exists must not open
    // from it.
    ASSERT_EQ(::unlink(gone.c_str()), 0);
    YDKPtr<YOMDocument> before = Document();
    {
        BoxAnswers boxes;
        m_manager->Open(yoreltest::Wide(gone).c_str(), 0, nullptr);
        ASSERT_TRUE(Settled());
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return !boxes.boxes.empty(); }));
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"STR_LOAD_FAIL_FILE_NOT_FOUND"});
    }
    EXPECT_EQ(Document().Get(), before.Get());

    // Another file's read is not wanted once an open is done.
    const std::wstring other = yoreltest::Wide(Lesson("other.ink"));
    ASSERT_TRUE(m_factory->LoadAhead(other.c_str()));
    m_manager->Open(yoreltest::Wide(lesson).c_str(), 0, nullptr);
    ASSERT_TRUE(Settled());
    // The open of one file throws away what was read ahead for another, so there is nothing left
    // to take for it.
    EXPECT_EQ(YOMTakeLoadAhead(other), nullptr);
    EXPECT_EQ(FilePath(), yoreltest::Wide(lesson));
    // An empty path is turned down at once, as there is nothing to read.
    EXPECT_FALSE(m_factory->LoadAhead(L""));

    // Taken: the file is read once before the password is asked, and the
    // controls hear of the load as always.
    yoreltest::WriteFile(Path("ahead.lock"), "locked");
    const std::wstring locked = yoreltest::Wide(Path("ahead.lock"));
    m_passwords.answers = {L"secret"};
    m_control.notes.clear();
    ASSERT_TRUE(m_factory->LoadAhead(locked.c_str()));
    m_manager->Open(locked.c_str(), 0, nullptr);
    ASSERT_TRUE(Settled());
    // The empty password was tried once, by the read ahead. The open takes over its answer that a
    // password is needed and goes straight to the question, otherwise an empty text would be
    // listed twice.
    EXPECT_EQ(Serializer(L"lock")->passwords, (std::vector<std::wstring>{L"", L"secret"}));
    EXPECT_EQ(m_passwords.asked, 1);
    EXPECT_EQ(std::count(m_control.notes.begin(), m_control.notes.end(), "OnLoadBegin"), 1);
    EXPECT_EQ(std::count(m_control.notes.begin(), m_control.notes.end(), "OnLoadEnd"), 1);

    // Changed while the read ahead was under way: read again.
    yoreltest::WriteFile(Path("ahead.slow"), "one");
    const std::wstring slow = yoreltest::Wide(Path("ahead.slow"));
    // The slow serializer keeps this read going while the file is changed below. The new content
    // has another length as well, so the change can be seen from more than the time of writing.
    ASSERT_TRUE(m_factory->LoadAhead(slow.c_str()));
    yoreltest::WriteFile(Path("ahead.slow"), "two, longer");
    Serializer(L"slow")->release = true;
    BoxAnswers boxes;
    boxes.answers = {YWS_MB_NO};
    m_manager->Open(slow.c_str(), 0, nullptr);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"STR_ASK_SAVE_DOCUMENT"}) << "the lock file opened modified";
    // Two reads: the one ahead, whose result is thrown away, and the one of the open itself.
    EXPECT_EQ(Serializer(L"slow")->passwords.size(), 2u);
}

// An import puts pages into the open document in place of replacing it. The document stays
// untitled and is modified afterwards, and the pages pass through the view like other inserted
// content.
TEST_F(DocumentFilesTest, ImportAndInsertGoThroughTheView)
{
    const std::string lesson = Lesson("part.ink");
    m_dialogs->Answer(lesson);
    m_manager->ExecuteCommand(YOM_COMMAND_IMPORT, nullptr);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Inserts(), std::vector<std::string>{"InsertObject 0"}) << "the pages through the view";
    EXPECT_TRUE(m_manager->IsModified());
    EXPECT_EQ(FilePath(), L"");
    ASSERT_EQ(m_dialogs->shown.size(), 1u);
    // The import dialog begins with all files and preselects nothing, where the open dialog
    // preselects the native type.
    EXPECT_EQ(m_dialogs->shown[0]->defaultFilter, -1) << "import has no default filter";
    EXPECT_EQ(m_dialogs->shown[0]->filters[0].first, L"STR_ALL_FILES");

    // The insert dialog: a document is imported, a file of no kind refused.
    m_view->support[1] = YOM_SUPPORT_ALWAYS;
    m_dialogs->Answer(lesson);
    m_manager->ExecuteCommand(YOM_COMMAND_INSERT_FILE_DIALOG, nullptr);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Inserts(), std::vector<std::string>{"InsertObject 0"});
    // A small real picture of 16 x 12 pixels, since the file has to be read as an image and not
    // just carry the name of one.
    GdkPixbuf* picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 16, 12);
    gdk_pixbuf_fill(picture, 0x336699FFu);
    ASSERT_TRUE(gdk_pixbuf_save(picture, Path("picture.png").c_str(), "png", nullptr, nullptr));
    g_object_unref(picture);
    m_dialogs->Answer(Path("picture.png"));
    m_manager->ExecuteCommand(YOM_COMMAND_INSERT_FILE_DIALOG, nullptr);
    EXPECT_EQ(Inserts(), std::vector<std::string>{"InsertObject 0"}) << "a picture as an object";
    // A picture is inserted within the command. There is no background load, so the case does not
    // wait before it checks.
    EXPECT_FALSE(Impl()->IsBusy());
    // A type that neither a serializer nor the picture or media code knows. It is answered with a
    // warning instead of an error, and nothing reaches the view.
    yoreltest::WriteFile(Path("clip.zzz"), "nothing");
    BoxAnswers boxes;
    m_dialogs->Answer(Path("clip.zzz"));
    m_manager->ExecuteCommand(YOM_COMMAND_INSERT_FILE_DIALOG, nullptr);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return !boxes.boxes.empty(); }));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"STR_INVALID_FILE_MESSAGE"});
    EXPECT_EQ(boxes.boxes[0].type, GTK_MESSAGE_WARNING);
    EXPECT_TRUE(Inserts().empty());
}

// Clips of "mp4" files are media here; none of them can be made.
class NoClipsMedia final : public yoreldouble::Counted<YMSMultimediaManager>
{
public:
    YOSBOOL EnumerateDevices(uint32_t, YMSDeviceEnumeration** out, uint32_t) override
    {
        *out = nullptr;
        return 0;
    }
    // Recognises the type, which makes the manager treat the file as a clip. Making the clip then
    // fails, and that is a different message from the one for an unknown file.
    YOSBOOL IsSupportedExtension(const wchar_t* extension) override { return std::wstring(extension) == L"mp4"; }
};

TEST_F(DocumentFilesTest, AClipThatCannotBeMadeIsReportedAsAnInvalidClip)
{
    YDKPtr<NoClipsMedia> media;
    media.Attach(new NoClipsMedia());
    // Set for this one command and released right after it, because other cases rely on no
    // multimedia manager being bound.
    g_oMultimediaDevices = YDKPtr<YMSMultimediaManager>(media.Get());
    m_view->support[1] = YOM_SUPPORT_ALWAYS;
    yoreltest::WriteFile(Path("clip.mp4"), "not a clip");
    BoxAnswers boxes;
    m_dialogs->Answer(Path("clip.mp4"));
    m_manager->ExecuteCommand(YOM_COMMAND_INSERT_FILE_DIALOG, nullptr);
    g_oMultimediaDevices.Release();
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return !boxes.boxes.empty(); }));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"STR_INVALID_MULTIMEDIA_CLIP_MESSAGE"});
    EXPECT_EQ(boxes.boxes[0].type, GTK_MESSAGE_WARNING) << "box flags 0x40001";
    EXPECT_FALSE(boxes.boxes[0].cancel);
    EXPECT_TRUE(Inserts().empty());
    // A failed insert must leave the document as it was, unmodified.
    EXPECT_FALSE(m_manager->IsModified());
}

// Objects a view copied are offered on the notebook's window and made when
// read; the close makes them at once, so that they paste after the window went.
TEST_F(DocumentFilesTest, CopiedObjectsStillPasteAfterTheNotebookClosed)
{
    const uint32_t format = g_oWindowFactory->RegisterDataFormat(YOM_OBJECT_DATA_FORMAT_ID);
    YDKPtr<YOMClipboardManagerImpl> objects;
    // The real clipboard manager this time, as the case depends on how objects are turned into
    // bytes. It is registered directly, and m_clipboard stays empty so that TearDown does not
    // unregister it as well.
    objects.Attach(new YOMClipboardManagerImpl(format));
    ASSERT_TRUE(CoreRoot()->RegisterInterface(IID_YOMClipboardManager, objects.Get()));
    struct Unregister
    {
        // Tied to a destructor so that the interface leaves the core even when an assertion ends
        // the case early. It is declared after the manager and is therefore destroyed before it.
        ~Unregister() { CoreRoot()->UnregisterInterface(IID_YOMClipboardManager); }
    } unregister;

    YDKPtr<YWSWindow> host = TopLevel(L"Copying notebook");
    host->Show(1);
    YDKPtr<YOMDocumentManager> manager = Create(host, 0x4F);
    YDKPtr<YOSList> copied = YOMNewList();
    for (float left : {10.0f, 200.0f})
    {
        YDKPtr<YOMObject> rect;
        YOMGlobals().objectFactory->CreateRectangle(nullptr, left, 20, left + 50, 70, 0, 1, 0xFF000000u, 0,
                                                    YOM_COLOR_NONE, 255, &rect);
        copied->AddTail(rect.Get());
    }
    YDKPtr<YWSDataObject> clipboard;
    ASSERT_TRUE(g_oWindowSystem->GetClipboard(&clipboard));
    objects->SetObjects(clipboard->GetKind(), YOM_PASTE_OBJECTS, 0, copied);
    // Only the format is offered and the window named as the one to ask. No bytes exist until
    // somebody reads them or the window is closed.
    ASSERT_TRUE(clipboard->Clear() && clipboard->OfferFormat(format, 0, host));
    // The objects now belong to the clipboard manager alone, so the paste below cannot work by way
    // of this list.
    copied.Release();

    // The close request is where the manager has the offered content made. It answers 0, because
    // there is nothing to save in this document.
    EXPECT_EQ(RequestClose(host, static_cast<YOMDocumentManagerImpl*>(manager.Get())), 0);
    // The window system destroys a window whose close was not refused.
    host->Destroy();
    manager.Release();
    yoreltest::PumpFor(std::chrono::milliseconds(100));
    // Read as another program reads them: from the clipboard's bytes alone.
    YDKPtr<YOMClipboardManagerImpl> reader;
    // A second clipboard manager that was never given the objects. What it pastes can only come
    // from the bytes on the clipboard.
    reader.Attach(new YOMClipboardManagerImpl(format));
    YDKPtr<YOSList> pasted;
    ASSERT_TRUE(reader->Paste(clipboard, nullptr, YOM_PASTE_OBJECTS, 0, &pasted, nullptr, nullptr));
    ASSERT_EQ(pasted->GetCount(), 2u);
    YOSInterface* last = nullptr;
    YDKPtr<YOMObject> object;
    // The last one copied is the rectangle at 200, so the order of the two has survived as well.
    // It runs from 200 to 250 across and from 20 to 70 down, which the two checks below sample.
    ASSERT_TRUE(pasted->GetTail(&last) && last->QueryInterface(IID_YOMObject, object.Receive()));
    YOSPOINT a{}, b{};
    float angle = 0;
    object->GetGeometry(&a, &b, &angle);
    EXPECT_EQ(a.x, 200.0f);
    EXPECT_EQ(b.y, 70.0f);
}

TEST_F(DocumentFilesTest, InsertFromFileTakesObjectsAPageOrTheDocument)
{
    const std::string one = Lesson("one.ink", 1, 1);
    const std::string three = Lesson("three.ink", 2, 3);
    // The code says what to take from the file, and the number behind InsertObject says as what it
    // went in. Code 0xF002 is the one that arrives as 1, and a file that does not exist inserts
    // nothing.
    const struct
    {
        uint32_t code;
        std::string path;
        const char* expected;
    } cases[] = {
        {0xF000, one, "InsertObject 0"},   {0xF000, three, "InsertObject 0"}, {0xF001, three, "InsertObject 0"},
        {0xF002, three, "InsertObject 1"}, {0xF003, three, "InsertObject 0"}, {0xF001, Path("none.ink"), nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.code) + " " + c.path);
        // The path comes with the command, so no dialog is involved, and the insert is done when
        // the call returns.
        m_manager->ExecuteCommand(c.code, yoreltest::Wide(c.path).c_str());
        const std::vector<std::string> expected =
            c.expected != nullptr ? std::vector<std::string>{c.expected} : std::vector<std::string>{};
        EXPECT_EQ(Inserts(), expected);
    }
}

TEST_F(DocumentFilesTest, RecoveryFilesGoOnlyOnceTheyLoaded)
{
    const std::string kept = Lesson("kept.ink");
    const std::string recovery = Path("kept.irf");
    // The extension alone makes it a recovery file. The content is an ordinary lesson of three
    // pages.
    ASSERT_EQ(::rename(kept.c_str(), recovery.c_str()), 0);
    m_manager->Open(yoreltest::Wide(recovery).c_str(), 0, nullptr);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Document()->GetPageCount(), 3u);
    EXPECT_EQ(FilePath(), L"") << "untitled";
    EXPECT_FALSE(Exists(recovery)) << "deleted once loaded";
    EXPECT_FALSE(Recent(recovery));

    const std::string damaged = Path("damaged.irf");
    yoreltest::WriteFile(damaged, "half a lesson");
    BoxAnswers boxes;
    boxes.answers = {YWS_MB_NO};
    YDKPtr<YOMDocument> before = Document();
    // Goes in by the other way, through Import with the recovery flag. For a recovery file this
    // replaces the document, so it asks about the modified one first.
    m_manager->Import(yoreltest::Wide(damaged).c_str(), YOM_IMPORT_RECOVERY);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Document().Get(), before.Get());
    EXPECT_TRUE(Exists(damaged)) << "the only copy of the work stays";
    // The order shows how it went: the question about the recovered lesson, answered with No, and
    // then the failure, which is confirmed by default. After that the recovered lesson is still
    // open.
    EXPECT_EQ(boxes.Texts(),
              (std::vector<std::string>{"STR_ASK_SAVE_DOCUMENT", "STR_LOAD_FAIL_INVALID_FILE_FORMAT"}));
}

TEST_F(DocumentFilesTest, SaveAsksForANameOnceAndClearsTheMark)
{
    Edit();
    const std::string target = Path("saved.ink");
    m_dialogs->Answer(target);
    m_manager->ExecuteCommand(YOM_COMMAND_SAVE, nullptr);
    ASSERT_TRUE(Settled());
    ASSERT_EQ(m_dialogs->shown.size(), 1u);
    const ScriptedFileDialog& dialog = *m_dialogs->shown[0];
    EXPECT_TRUE(dialog.save);
    // An untitled document proposes the text for "untitled" as its name, shown here as the key.
    EXPECT_EQ(dialog.proposed, L"STR_UNTITLED");
    ASSERT_GE(dialog.defaultFilter, 0);
    EXPECT_EQ(dialog.filters[static_cast<size_t>(dialog.defaultFilter)].second, std::vector<std::wstring>{L"ink"});
    EXPECT_TRUE(Exists(target));
    EXPECT_FALSE(m_manager->IsModified());
    EXPECT_EQ(FilePath(), yoreltest::Wide(target));
    EXPECT_EQ(YOMGetMessageManager()->GetRecentFiles().front(), yoreltest::Wide(target));

    // Edited again so that there is something to save. The path is known by now and the dialog
    // count must stay at 1.
    Edit();
    m_manager->ExecuteCommand(YOM_COMMAND_SAVE, nullptr);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(m_dialogs->shown.size(), 1u) << "a titled document saves without asking";
    EXPECT_FALSE(m_manager->IsModified());
    EXPECT_EQ(FilePath(), yoreltest::Wide(target));
    YDKPtr<YOMObject> back;
    // Read back from disk through the loader and not taken from the manager, so the count below is
    // of what was written.
    ASSERT_EQ(LoadDocumentFile(yoreltest::Wide(target).c_str(), nullptr, nullptr, &back), 0u);
    YDKPtr<YOMObject> page, layer;
    ASSERT_TRUE(back->GetChild(0, &page));
    ASSERT_TRUE(page->GetChild(0, &layer));
    EXPECT_EQ(layer->GetChildCount(), 2u) << "both edits are in the file";
}

TEST_F(DocumentFilesTest, AReadOnlyTargetIsNeitherReplacedNorMarkedSaved)
{
    // The file exists and may only be read. The check comes before anything is written, as its old
    // content must still be there afterwards.
    const std::string target = Path("locked.ink");
    yoreltest::WriteFile(target, "the old lesson");
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    Edit();
    BoxAnswers boxes;
    m_dialogs->Answer(target);
    m_manager->ExecuteCommand(YOM_COMMAND_SAVE_AS, nullptr);
    ASSERT_TRUE(Settled());
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return !boxes.boxes.empty(); }));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"STR_SAVE_FAIL_READ_ONLY"});
    EXPECT_EQ(yoreltest::ReadFile(target), "the old lesson");
    EXPECT_TRUE(m_manager->IsModified());
    // A failed save under a new name does not give the document that name.
    EXPECT_EQ(FilePath(), L"");

    // A folder given as the file.
    ::mkdir(Path("folder.ink").c_str(), 0755);
    // A folder cannot be replaced by a file. It gets the general message, not the one for a
    // read-only file.
    m_dialogs->Answer(Path("folder.ink"));
    m_manager->ExecuteCommand(YOM_COMMAND_SAVE_AS, nullptr);
    ASSERT_TRUE(Settled());
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return boxes.boxes.size() == 2; }));
    EXPECT_EQ(boxes.boxes[1].text, "STR_SAVE_FAIL_GENERIC");
    EXPECT_TRUE(m_manager->IsModified());
}

// A name no writer takes writes nothing and says so; a cancelled choice of
// pages says nothing.
TEST_F(DocumentFilesTest, ASaveUnderANameNoTypeWritesIsReported)
{
    Edit();
    BoxAnswers boxes;
    const std::vector<std::string> names = {"noextension", "x.qqq"};
    for (size_t i = 0; i < names.size(); ++i)
    {
        SCOPED_TRACE(names[i]);
        m_dialogs->Answer(Path(names[i]));
        m_manager->ExecuteCommand(YOM_COMMAND_SAVE_AS, nullptr);
        ASSERT_TRUE(Settled());
        // The list goes on across the rounds, so the box of round i is entry i and the count to
        // wait for is i + 1.
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return boxes.boxes.size() == i + 1; }));
        EXPECT_EQ(boxes.boxes[i].text, "STR_SAVE_FAIL_TYPE");
        EXPECT_FALSE(Exists(Path(names[i])));
    }
    EXPECT_TRUE(m_manager->IsModified());
    EXPECT_EQ(FilePath(), L"");

    m_pages.cancel = true;
    m_dialogs->Answer(Path("out.pdf"));
    m_manager->ExecuteCommand(YOM_COMMAND_SAVE_AS, nullptr);
    ASSERT_TRUE(Settled());
    // Nothing is expected to happen, so there is no condition to wait for. The main loop runs for
    // a moment so that a box that came late would be counted.
    yoreltest::PumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(boxes.boxes.size(), names.size()) << "the user cancelled: nothing to tell";
}

TEST_F(DocumentFilesTest, ExportsWriteChosenPagesOrATemplateAndLeaveTheDocumentAsItWas)
{
    AddPages(2);
    const std::string lesson = Path("lesson.ink");
    // Saved first so that the document has a path, and edited afterwards so that it is modified.
    // An export has to leave both as they are, since it is not a save of the lesson.
    ASSERT_TRUE(m_manager->Save(yoreltest::Wide(lesson).c_str()));
    Edit();
    // Counted from 0: the first and the third page. The writer must get two pages and the size
    // given here.
    m_pages.answer.pages = {0, 2};
    m_pages.answer.width = 800;
    m_pages.answer.height = 600;
    m_dialogs->Answer(Path("out.pdf"));
    m_manager->ExecuteCommand(YOM_COMMAND_SAVE_AS, nullptr);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(m_pages.asked, (std::vector<std::pair<bool, bool>>{{true, true}}));
    FakeSerializer* pdf = Serializer(L"pdf");
    EXPECT_EQ(pdf->saved, (std::vector<uint32_t>{YOM_OBJECT_PAGE, YOM_OBJECT_PAGE}));
    EXPECT_EQ(pdf->savedWidth, 800.0f);
    EXPECT_EQ(pdf->savedHeight, 600.0f);
    EXPECT_TRUE(m_manager->IsModified());
    EXPECT_EQ(FilePath(), yoreltest::Wide(lesson));

    // html: the application folder's template, '#' made '_'.
    YDKPtr<YOSFileSystem> fileSystem;
    ASSERT_TRUE(g_oSystem->GetFileSystem(&fileSystem));
    ASSERT_TRUE(fileSystem->ChangeDirectory(YOS_FOLDER_APPLICATION));
    YDKPtr<YOSString> application;
    ASSERT_TRUE(fileSystem->GetCurrentDirectory(&application));
    std::string html = YDKToUTF8(application->GetBuffer());
    // The folder may come with or without a slash at its end. Both lead to the same path for the
    // template folder.
    while (!html.empty() && html.back() == '/')
        html.pop_back();
    html += "/html";
    FakeSerializer* writer = Serializer(L"html");
    {
        BoxAnswers boxes;
        m_dialogs->Answer(Path("a#b.html"));
        m_manager->ExecuteCommand(YOM_COMMAND_SAVE_AS, nullptr);
        ASSERT_TRUE(Settled());
        // Without its template the writer is not even called, but the failure is still reported
        // like that of any other save.
        EXPECT_TRUE(writer->savedPath.empty()) << "no template: no export";
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return !boxes.boxes.empty(); }));
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"STR_SAVE_FAIL_GENERIC"}) << "and the user is told";
    }
    ::mkdir(html.c_str(), 0755);
    // The file "default" in this folder is the template. Its path, not its content, is handed to
    // the writer.
    yoreltest::WriteFile(html + "/default", "<html/>");
    m_dialogs->Answer(Path("a#b.html"));
    m_manager->ExecuteCommand(YOM_COMMAND_SAVE_AS, nullptr);
    ASSERT_TRUE(Settled());
    // The "#" of the chosen name would be read as the start of a fragment in a link, so the file
    // is written with "_" in its place.
    EXPECT_EQ(writer->savedPath, yoreltest::Wide(Path("a_b.html")));
    EXPECT_TRUE(Exists(Path("a_b.html")));
    EXPECT_EQ(writer->savedTemplate, yoreltest::Wide(html + "/default"));
    EXPECT_TRUE(m_manager->IsModified());
    EXPECT_EQ(FilePath(), yoreltest::Wide(lesson));
    ::unlink((html + "/default").c_str());
    ::rmdir(html.c_str());
}

TEST_F(DocumentFilesTest, OpeningAModifiedDocumentAsksFirst)
{
    const std::string next = Lesson("next.ink");
    struct Case
    {
        const char* name;
        std::vector<uint32_t> answers;
        std::string saveAs; // the save dialog's answer, empty: none
        bool opens;
        std::vector<std::string> boxes;
    } cases[] = {
        {"yes", {YWS_MB_YES}, Path("first.ink"), true, {"STR_ASK_SAVE_DOCUMENT"}},
        {"yes, save fails", {YWS_MB_YES}, Path("first.bad"), false,
         {"STR_ASK_SAVE_DOCUMENT", "STR_SAVE_FAIL_GENERIC"}},
        {"no", {YWS_MB_NO}, "", true, {"STR_ASK_SAVE_DOCUMENT"}},
        {"cancel", {YWS_MB_CANCEL}, "", false, {"STR_ASK_SAVE_DOCUMENT"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_manager->RemoveControl(&m_control);
        m_manager->RemoveView(m_view);
        // A new manager for each round, so that neither the path nor the modified mark of the
        // round before has an influence. The control stays off, and so is not asked about the
        // open.
        m_manager = Create(m_host, 0x4F);
        Activate();
        Edit();
        YDKPtr<YOMDocument> before = Document();
        BoxAnswers boxes;
        boxes.answers = c.answers;
        // The answers are used in the order of the dialogs: the file to open is chosen first, then
        // comes the question about saving, and a Yes leads to the save dialog. Queued the other
        // way round, the two names would be swapped.
        m_dialogs->Answer(next);
        if (!c.saveAs.empty())
            m_dialogs->Answer(c.saveAs);
        m_manager->ExecuteCommand(YOM_COMMAND_OPEN, nullptr);
        ASSERT_TRUE(Settled());
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return boxes.boxes.size() >= c.boxes.size(); }));
        EXPECT_EQ(boxes.Texts(), c.boxes);
        EXPECT_TRUE(boxes.boxes[0].cancel);
        // Compares whether the document was replaced with whether it should have been. A failed
        // save counts as a reason to stay, just like Cancel.
        EXPECT_EQ(Document().Get() != before.Get(), c.opens);
        if (c.opens)
            EXPECT_EQ(FilePath(), yoreltest::Wide(next));
        else
            EXPECT_TRUE(m_manager->IsModified()) << "the document as it was";
        if (c.saveAs == Path("first.ink"))
        {
            EXPECT_TRUE(Exists(c.saveAs));
        }
    }

    // Flag 0x400: never asked.
    m_manager->RemoveView(m_view);
    // The same flags as before with 0x400 added. The edited document is replaced without a
    // question.
    m_manager = Create(m_host, 0x44F);
    Activate();
    Edit();
    BoxAnswers boxes;
    m_manager->Open(yoreltest::Wide(next).c_str(), 0, nullptr);
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(FilePath(), yoreltest::Wide(next));
}

TEST_F(DocumentFilesTest, CloseWaitsForTheSaveAndStaysWhenItFails)
{
    Edit();
    {
        // A failing save, then a cancelled save dialog: the window stays.
        BoxAnswers boxes;
        // Yes opens the save dialog, where the "bad" type fails; OK confirms the message and the
        // question comes again. The second Yes gets a cancelled dialog, which leads to the
        // question for a third time, and Cancel then keeps the window.
        boxes.answers = {YWS_MB_YES, YWS_MB_OK, YWS_MB_YES, YWS_MB_CANCEL};
        m_dialogs->Answer(Path("close.bad"));
        m_dialogs->Answer(Path("close.ink"), YWS_RESULT_CANCEL);
        EXPECT_EQ(RequestClose(m_host), 1);
        EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"STR_ASK_SAVE_DOCUMENT", "STR_SAVE_FAIL_GENERIC",
                                                            "STR_ASK_SAVE_DOCUMENT", "STR_ASK_SAVE_DOCUMENT"}));
        EXPECT_TRUE(m_manager->IsModified());
        EXPECT_FALSE(Exists(Path("close.ink")));
    }
    BoxAnswers boxes;
    boxes.answers = {YWS_MB_YES};
    m_dialogs->Answer(Path("close.ink"));
    m_control.notes.clear();
    // The answer is only given after the file has been written. The close request waits for the
    // save, so the case checks for the file without a call to Settled().
    EXPECT_EQ(RequestClose(m_host), 0) << "closes once the file is written";
    EXPECT_TRUE(Exists(Path("close.ink")));
    EXPECT_FALSE(m_manager->IsModified());
    // The controls hear of the closing before the saving starts.
    EXPECT_EQ(m_control.notes.front(), "OnClosing");
}

TEST_F(DocumentFilesTest, AWindowAnotherListenerKeepsStaysKept)
{
    EXPECT_EQ(RequestClose(m_host), 0) << "nothing to save: it may go";
    // The manager has no objection, but it must not write its own 0 over the 1 that was there
    // before.
    EXPECT_EQ(RequestClose(m_host, nullptr, 1), 1) << "the host's own listener keeps it, the manager lets it";
}

// A process of its own (the state does not go back): at session end another
// program ends this one with SIGUSR1, which the core turns into a shutdown.
// Clips get their working copies (with conversion off, copies of their
// files) through the real multimedia plug-in: at once after a load, in the
// background when added later.
class MediaConversionTest : public DocumentFilesTest
{
protected:
    // The plug-ins are loaded on top of the files' fixture, and the sound is put where the "media"
    // serializer finds it. It has to be a real wave file, because the real plug-in reads it.
    void SetUp() override
    {
        DocumentFilesTest::SetUp();
        m_plugins.Load();
        const std::string sound = Path("tone.wav");
        // 32 seconds of silence, 8 kHz, 8 bits, one channel: copied in
        // several pieces.
        std::string wav = "RIFF....WAVEfmt ";
        // Adds a number with its lowest byte first, as wave files want it.
        const auto le = [&](uint32_t value, int bytes) {
            for (int i = 0; i < bytes; ++i)
                wav.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
        };
        // The format block has 16 bytes: plain samples, one channel, 8000 samples and so 8000
        // bytes a second, one byte per sample, 8 bits. Thirty-two seconds of it are the 256000
        // bytes named below.
        le(16, 4), le(1, 2), le(1, 2), le(8000, 4), le(8000, 4), le(1, 2), le(8, 2);
        wav += "data";
        le(256000, 4);
        // Samples of 8 bits have no sign, so silence is the middle value 0x80 and not 0.
        wav.append(256000, static_cast<char>(0x80));
        // The length in the header leaves out the first eight bytes of the file. With 44 bytes of
        // header it is 256044 - 8 = 256036, written over the four dots left for it above.
        const uint32_t riff = static_cast<uint32_t>(wav.size() - 8);
        for (int i = 0; i < 4; ++i)
            wav[4 + static_cast<size_t>(i)] = static_cast<char>((riff >> (8 * i)) & 0xFF);
        yoreltest::WriteFile(sound, wav);
        g_lessonSound = yoreltest::Wide(sound);
    }
    void TearDown() override
    {
        g_lessonSound.clear();
        // The documents and clips of the base fixture go first, while the plug-in their code
        // belongs to is still loaded.
        DocumentFilesTest::TearDown();
        m_plugins.Unload();
    }
    // The multimedia objects of the current page's layer.
    std::vector<YDKPtr<YOMObject>> PageMedia()
    {
        std::vector<YDKPtr<YOMObject>> media;
        YDKPtr<YOMPage> page;
        YDKPtr<YOMObject> layer;
        // An empty list is returned when there is no page or no layer, so the case fails on the
        // count and not on a null pointer.
        if (!Document()->GetCurrentPage(&page) || page.IsNull() || !page->GetObjectLayer(&layer) || layer.IsNull())
            return media;
        for (uint32_t i = 0; i < layer->GetChildCount(); ++i)
        {
            YDKPtr<YOMObject> child;
            if (layer->GetChild(i, &child) && child->GetType() == YOM_OBJECT_MULTIMEDIA)
                media.push_back(child);
        }
        return media;
    }

    MediaPlugins m_plugins;
};

// One case: the process's temporary folder, where clips keep their
// copies, is the first case's.
TEST_F(MediaConversionTest, ALoadedClipGetsItsCopyAtOnceAndAnAddedOneInTheBackground)
{
    const std::string lesson = Path("lesson.media");
    yoreltest::WriteFile(lesson, "any");
    m_dialogs->Answer(lesson);
    m_control.notes.clear();
    m_manager->ExecuteCommand(YOM_COMMAND_OPEN, nullptr);
    ASSERT_TRUE(Settled());
    const std::vector<YDKPtr<YOMObject>> media = PageMedia();
    ASSERT_EQ(media.size(), 1u);
    YDKPtr<YMSMultimediaClip> loaded = ClipOfObject(media[0]);
    ASSERT_FALSE(loaded.IsNull());
    EXPECT_TRUE(loaded->IsReady());
    EXPECT_TRUE(m_manager->IsModified()) << "the clip's copy is not in the file";
    // The notes of an ordinary load and nothing about converting. The copy was made as part of the
    // load.
    EXPECT_EQ(m_control.notes, (std::vector<std::string>{"OnOpenRequest 1 1 1", "OnLoadBegin", "OnLoadEnd"}))
        << "copied at once, not in the background";
    EXPECT_TRUE(m_control.converting.empty());

    YDKPtr<YOMObject> sound = UncopiedSoundObject(g_lessonSound);
    ASSERT_FALSE(sound.IsNull());
    YDKPtr<YMSMultimediaClip> clip = ClipOfObject(sound);
    ASSERT_FALSE(clip.IsNull());
    // Makes sure that the clip has no copy yet. With a ready one there would be nothing to
    // convert, and the wait below would not end well.
    ASSERT_FALSE(clip->IsReady());
    m_control.notes.clear();
    YDKPtr<YOMPage> page;
    YDKPtr<YOMObject> layer;
    ASSERT_TRUE(Document()->GetCurrentPage(&page) && page->GetObjectLayer(&layer));
    ASSERT_TRUE(layer->AppendChild(sound));
    // Waits for the last note as well as for the manager to be idle, since the run counts as
    // finished only when both are true.
    ASSERT_TRUE(yoreltest::PumpUntil(
        [&] { return !m_control.notes.empty() && m_control.notes.back() == "OnConvertEnd" && !Impl()->IsBusy(); },
        std::chrono::seconds(60)));
    EXPECT_TRUE(clip->IsReady());
    EXPECT_EQ(m_control.notes, (std::vector<std::string>{"OnConvertBegin", "OnConvertEnd"}));
    ASSERT_FALSE(m_control.converting.empty());
    EXPECT_EQ(m_control.converting.front(), 0u);
    // The clip is large enough to be copied in several pieces, so something has to be reported
    // between 0 and 100, and the numbers must not go down.
    EXPECT_GT(m_control.converting.size(), 2u) << "steps between";
    EXPECT_EQ(m_control.converting.back(), 100u);
    EXPECT_TRUE(std::is_sorted(m_control.converting.begin(), m_control.converting.end()));
    EXPECT_EQ(m_view->convertSteps, (std::vector<int32_t>{1}));
    // Unlike a load, converting leaves the window usable.
    EXPECT_TRUE(m_host->IsEnabled());

    // One taken out again before its turn is neither copied nor kept.
    YDKPtr<YOMObject> brief = UncopiedSoundObject(g_lessonSound);
    ASSERT_FALSE(brief.IsNull());
    YDKPtr<YMSMultimediaClip> briefClip = ClipOfObject(brief);
    m_control.notes.clear();
    ASSERT_TRUE(layer->AppendChild(brief));
    // Taken out again before the main loop has had a turn, so the background run has not started
    // yet. It must notice that the clip is no longer in the document.
    ASSERT_TRUE(layer->RemoveChild(brief));
    // The undo history would keep the removed object alive and hide whether the converter still
    // holds it.
    Document()->ResetUndo();
    // The condition is never true, so this lets the main loop run for 300 ms, in which a wrongly
    // started run would show.
    yoreltest::PumpUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_TRUE(m_control.notes.empty());
    EXPECT_FALSE(briefClip->IsReady());
    YOMObject* const held = brief.Get();
    held->Retain();
    // Release gives back the number of references that are left. Taking one and giving it back
    // makes the count readable without changing it, and the 1 is the pointer named brief.
    EXPECT_EQ(held->Release(), 1) << "only this case holds it";

    // A ready clip added again is left alone.
    m_control.notes.clear();
    YDKPtr<YOMObject> again;
    // A new object around the clip that was copied earlier. What counts is the state of the clip,
    // not whether the object is new to the page.
    ASSERT_TRUE(YOMGlobals().objectFactory->CreateMultimedia(300, 100, 400, 200, 0, clip, nullptr, 255, &again));
    ASSERT_TRUE(layer->AppendChild(again));
    yoreltest::PumpUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_TRUE(m_control.notes.empty());

    // The window goes while a copy runs: the run's end, which the window
    // would have carried, comes all the same.
    YDKPtr<YOMObject> late = UncopiedSoundObject(g_lessonSound);
    ASSERT_FALSE(late.IsNull());
    m_control.notes.clear();
    ASSERT_TRUE(layer->AppendChild(late));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return !m_control.notes.empty(); }, std::chrono::seconds(60)));
    EXPECT_EQ(m_control.notes.front(), "OnConvertBegin");
    // Destroyed right after the run has begun. The manager must not stay busy waiting for a
    // message to a window that no longer exists.
    m_host->Destroy();
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return !Impl()->IsBusy(); }, std::chrono::seconds(60)))
        << "the run ended and let go of the manager";
}

class DocumentShutdownTest : public DocumentFilesTest
{
protected:
    static bool BeginSessionEnd()
    {
        // Sends the signal to the process itself and waits until the system service reports the
        // shutdown. The result is false if either of the two fails.
        return ::kill(::getpid(), SIGUSR1) == 0 &&
               yoreltest::PumpUntil([] { return g_oSystem->IsShuttingDown() != 0; }, std::chrono::seconds(60));
    }
};

TEST_F(DocumentShutdownTest, WhileTheSystemShutsDownTheQuestionHasNoCancel)
{
    Edit();
    {
        // Before: yes, no and cancel; cancel keeps the window.
        BoxAnswers boxes;
        boxes.answers = {YWS_MB_CANCEL};
        // The ordinary question for comparison. Its Cancel button is there and keeps the window.
        EXPECT_EQ(RequestClose(m_host), 1);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_TRUE(boxes.boxes[0].cancel);
    }
    ASSERT_FALSE(g_oSystem->IsShuttingDown());
    ASSERT_TRUE(BeginSessionEnd());

    // An open asks yes or no only; no opens at once.
    const std::string next = Lesson("next.ink");
    {
        BoxAnswers boxes;
        boxes.answers = {YWS_MB_NO};
        m_manager->Open(yoreltest::Wide(next).c_str(), 0, nullptr);
        ASSERT_TRUE(Settled());
        ASSERT_EQ(boxes.Texts(), std::vector<std::string>{"STR_ASK_SAVE_DOCUMENT"});
        // During a shutdown the box has no Cancel, so the user cannot hold it up from here.
        // Whether the changes are kept is still asked.
        EXPECT_FALSE(boxes.boxes[0].cancel) << "no cancel while the system shuts down";
        EXPECT_EQ(FilePath(), yoreltest::Wide(next));
    }
    // The close: yes saves the lesson, and the window may go.
    Edit();
    BoxAnswers boxes;
    boxes.answers = {YWS_MB_YES};
    // The lesson has a path from the open above, so Yes saves it without a dialog and the window
    // may go.
    EXPECT_EQ(RequestClose(m_host), 0);
    ASSERT_EQ(boxes.Texts(), std::vector<std::string>{"STR_ASK_SAVE_DOCUMENT"});
    EXPECT_FALSE(boxes.boxes[0].cancel);
    EXPECT_FALSE(m_manager->IsModified()) << "written before the window goes";
    YDKPtr<YOMObject> back;
    ASSERT_EQ(LoadDocumentFile(yoreltest::Wide(next).c_str(), nullptr, nullptr, &back), 0u);
    YDKPtr<YOMObject> page, layer;
    back->GetChild(0, &page);
    page->GetChild(0, &layer);
    EXPECT_EQ(layer->GetChildCount(), 2u) << "the fixture's rectangle and the edit";
}

TEST_F(DocumentFilesTest, ACloseDuringALoadHappensWhenTheLoadEnds)
{
    YDKPtr<YWSWindow> host = TopLevel(L"Loading");
    RecordingView* view = new RecordingView();
    // A foreign file opens modified: the carried-out close asks.
    BoxAnswers boxes;
    boxes.answers = {YWS_MB_NO};
    YDKPtr<YOMDocumentManager> manager = SlowLoadIn(host, view);
    auto* impl = static_cast<YOMDocumentManagerImpl*>(manager.Get());
    ASSERT_TRUE(impl->IsBusy());
    // The manager cannot close while the background load is using it. It refuses the request and
    // remembers it, and the window is closed when the load has ended.
    EXPECT_EQ(RequestClose(host, impl), 1) << "refused while loading";
    EXPECT_TRUE(impl->IsClosePending());
    Serializer(L"slow")->release = true;
    // No further request is sent here; the manager does the rest after the load. The question
    // about the foreign file, which opened as modified, is answered with No on the way.
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return host->IsDestroyed() != 0; }, std::chrono::seconds(60)))
        << "carried out once the load ended";
    manager->RemoveView(view);
    view->Release();
}

// The close carried out after the load is a close request like the user's:
// another listener of the host (the notebook asking about a running poll)
// may keep the window.
TEST_F(DocumentFilesTest, ACloseCarriedOutAfterALoadIsAskedOfTheHostsOtherListeners)
{
    struct Keeper final : public YOSEventListenerCallback
    {
        // Sees all events of the host and picks out the close request. It sets the answer to 1 and
        // counts, so the case can tell how often the host was asked.
        void OnEvent(YOSEvent* event) override
        {
            const YWS_EVENT_RECORD* record = YWSEventRecord(event);
            if (record == nullptr || YOSEventGroup(event->GetCode()) != YWS_GROUP_CLOSE ||
                YOSEventCode(event->GetCode()) != YWS_EVENT_CLOSE_REQUEST || record->close.answer == nullptr)
                return;
            ++asked;
            *record->close.answer = 1;
        }
        int asked = 0;
    } keeper;
    YDKPtr<YWSWindow> host = TopLevel(L"Loading");
    YDKPtr<YOSEventListener> listener;
    ASSERT_TRUE(g_oEventFactory->CreateEventListener(&keeper, 0, &listener));
    ASSERT_TRUE(host->AddCallback(listener));
    RecordingView* view = new RecordingView();
    BoxAnswers boxes;
    boxes.answers = {YWS_MB_NO};
    YDKPtr<YOMDocumentManager> manager = SlowLoadIn(host, view);
    auto* impl = static_cast<YOMDocumentManagerImpl*>(manager.Get());
    ASSERT_TRUE(impl->IsBusy());
    // Goes through the window this time, not straight to the manager, so that both listeners are
    // asked. Both want to keep it: the manager because of the load, the keeper in principle.
    EXPECT_FALSE(host->RequestClose());
    EXPECT_TRUE(impl->IsClosePending());
    EXPECT_EQ(keeper.asked, 1);
    Serializer(L"slow")->release = true;
    // Ends when the second request arrives or when the window is gone, so a wrong outcome is found
    // at once and not after a minute.
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return keeper.asked == 2 || host->IsDestroyed() != 0; },
                                     std::chrono::seconds(60)));
    // The second time comes from the close the manager made up for. It went around to the
    // listeners again in place of destroying the window directly.
    EXPECT_EQ(keeper.asked, 2);
    EXPECT_FALSE(host->IsDestroyed()) << "kept by the other listener";
    // The remembered close has been used up by this attempt, even though the window was kept.
    EXPECT_FALSE(impl->IsClosePending());
    // The keeper is on the stack of this case, so the host must forget it before the end.
    host->RemoveCallback(listener, 1);
    manager->RemoveView(view);
    view->Release();
}

// Both controls are ready to take the command at first, so the one that gets it shows the order.
// When neither takes it, both have seen it and the manager opens its dialog.
TEST_F(DocumentFilesTest, ControlsGetCommandsInRegistrationOrder)
{
    RecordingControl second;
    m_manager->AddControl(&second);
    m_control.handles.insert(YOM_COMMAND_OPEN);
    second.handles.insert(YOM_COMMAND_OPEN);
    m_manager->ExecuteCommand(YOM_COMMAND_OPEN, nullptr);
    EXPECT_EQ(m_control.executed, std::vector<uint32_t>{YOM_COMMAND_OPEN});
    EXPECT_TRUE(second.executed.empty()) << "the first control handled it";
    EXPECT_TRUE(m_dialogs->shown.empty());
    m_control.handles.clear();
    second.handles.clear();
    m_manager->ExecuteCommand(YOM_COMMAND_OPEN, nullptr);
    EXPECT_EQ(second.executed, std::vector<uint32_t>{YOM_COMMAND_OPEN});
    EXPECT_EQ(m_dialogs->shown.size(), 1u) << "then the manager's own handler";
    m_manager->RemoveControl(&second);
}

TEST_F(DocumentFilesTest, ASaveWritesTheDocumentAsItWasWhenTheSaveBegan)
{
    // Many objects on the first page, with a page link by id to the second.
    AddPages(1);
    YDKPtr<YOMDocument> document = Document();
    YDKPtr<YOMObject> page, second, layer;
    document->GetChild(0, &page);
    document->GetChild(1, &second);
    page->GetChild(0, &layer);
    // Laid out in rows of 100, one unit apart: number 205 is at x 5 and y 2. The number of objects
    // makes the write long enough for edits to fall into it.
    for (int i = 0; i < 2000; ++i)
    {
        YDKPtr<YOMObject> rect;
        YOMGlobals().objectFactory->CreateRectangle(nullptr, float(i % 100), float(i / 100), float(i % 100) + 5,
                                                    float(i / 100) + 5, 0, 1, 0xFF000000u, 0, YOM_COLOR_NONE, 255,
                                                    &rect);
        layer->AppendChild(rect);
    }
    YDKPtr<YOMObject> linked;
    layer->GetChild(7, &linked);
    wchar_t pageLink[32];
    // The link names the page by its id in hexadecimal, while the file lists ids in decimal. Both
    // forms are looked for at the end.
    std::swprintf(pageLink, 32, L"page://0x%X", second->GetId());
    YDKPtr<YOSString> linkText;
    g_oObjectFactory->CreateString(pageLink, &linkText);
    linked->SetMetadata(L"HYPERLINK", linkText, 0);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_manager->IsModified() != 0; }));
    // Counted before the save, because the 200 objects added during it must be missing from the
    // file.
    const uint32_t atStart = layer->GetChildCount();
    const uint32_t firstId = [&] {
        YDKPtr<YOMObject> object;
        layer->GetChild(0, &object);
        return object->GetId();
    }();
    // The GTK thread edits once the write has its snapshot.
    m_control.onSaveBegin = [&] {
        for (int i = 0; i < 200; ++i)
        {
            YDKPtr<YOMObject> rect;
            YOMGlobals().objectFactory->CreateRectangle(nullptr, 0, 0, 5, 5, 0, 1, 0xFF000000u, 0, YOM_COLOR_NONE,
                                                        255, &rect);
            layer->AppendChild(rect);
        }
    };
    const std::string target = Path("race.ink");
    m_dialogs->Answer(target);
    m_manager->ExecuteCommand(YOM_COMMAND_SAVE, nullptr);
    ASSERT_TRUE(Settled());
    // The hook refers to variables of this case and is removed as soon as the save is over.
    m_control.onSaveBegin = nullptr;
    EXPECT_EQ(layer->GetChildCount(), atStart + 200);
    // The save succeeded and the document has its path, but it has to stay modified, as the file
    // is already out of date.
    EXPECT_TRUE(m_manager->IsModified()) << "the edits made meanwhile are not in the file";
    EXPECT_EQ(FilePath(), yoreltest::Wide(target));

    YDKPtr<YOMObject> back, backPage, backLayer;
    ASSERT_EQ(LoadDocumentFile(yoreltest::Wide(target).c_str(), nullptr, nullptr, &back), 0u);
    back->GetChild(0, &backPage);
    backPage->GetChild(0, &backLayer);
    EXPECT_EQ(backLayer->GetChildCount(), atStart);
    // Ids and the link as the document held them (a load in this process
    // gives the objects new ids).
    inktest::Entries entries = inktest::ReadEntries(target);
    // Read as text from the archive, one file per page. Loading would not do, since the loader
    // gives the objects new ids.
    const std::string* firstPage = inktest::Find(entries, "pages/p0001.xml");
    const std::string* secondPage = inktest::Find(entries, "pages/p0002.xml");
    ASSERT_TRUE(firstPage != nullptr && secondPage != nullptr);
    EXPECT_NE(firstPage->find(" ID=\"" + std::to_string(firstId) + "\""), std::string::npos) << "ids kept";
    EXPECT_NE(secondPage->find("<PAGE ID=\"" + std::to_string(second->GetId()) + "\""), std::string::npos);
    EXPECT_NE(firstPage->find(YDKToUTF8(pageLink)), std::string::npos) << "the page link names its page";
}

// The GTK thread draws strokes from a timer while a lesson of 5,000 strokes
// is written (under ThreadSanitizer: with no race reported): the file holds
// the lesson as it was when the save began, ids and the page link included.
TEST_F(DocumentFilesTest, StrokesDrawnWhileTheFileIsWrittenStayOutOfIt)
{
    AddPages(1);
    YDKPtr<YOMDocument> document = Document();
    YDKPtr<YOMObject> page, second, layer;
    document->GetChild(0, &page);
    document->GetChild(1, &second);
    page->GetChild(0, &layer);
    const auto stroke = [](int i) {
        // Spreads the strokes over a grid with 100 in a row, so that they do not lie on top of
        // each other. The points of a stroke move to the right in small zigzags.
        const float x = float(i % 100) * 12, y = float(i / 100) * 14;
        YOSPOINT points[16];
        for (int k = 0; k < 16; ++k)
            points[k] = YOSPOINT{x + float(k) * 0.5f, y + float(k % 3)};
        YDKPtr<YOMObject> object;
        // Only the first stroke is given an id text, which is looked for in the file at the end.
        YOMGlobals().objectFactory->CreateStroke(i == 0 ? L"first-stroke" : nullptr, x, y, x + 8, y + 2, 0, points, 16,
                                                 2.0f, 0xFF000000u, 0, YOM_COLOR_NONE, 255, &object);
        return object;
    };
    for (int i = 0; i < 5000; ++i)
        ASSERT_TRUE(layer->AppendChild(stroke(i)));
    YDKPtr<YOMObject> first, last;
    layer->GetChild(0, &first);
    layer->GetChild(4999, &last);
    wchar_t pageLink[32];
    std::swprintf(pageLink, 32, L"page://0x%X", second->GetId());
    YDKPtr<YOSString> linkText;
    g_oObjectFactory->CreateString(pageLink, &linkText);
    last->SetMetadata(L"HYPERLINK", linkText, 0);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_manager->IsModified() != 0; }));
    // A description of the whole document before the save. It is compared with that of the file,
    // and so covers more than a count of objects would.
    const std::string atStart = YOMStructuralDump(document.Get());

    struct Drawer
    {
        std::function<YDKPtr<YOMObject>(int)> stroke;
        YOMObject* layer;
        YOMDocumentManagerImpl* manager;
        int drawn = 0;
        int whileBusy = 0;
        guint timer = 0;
        // Removes a timer that is still running when an assertion ends the case early, before the
        // variables it uses are gone. A timer of 0 means that it has removed itself.
        ~Drawer()
        {
            if (timer != 0)
                g_source_remove(timer);
        }
    } drawer{stroke, layer.Get(), Impl()};
    drawer.timer = g_timeout_add(
        1,
        [](gpointer data) -> gboolean {
            Drawer* d = static_cast<Drawer*>(data);
            // Draws up to ten strokes per turn and stops at 1000. The main loop gets its turn in
            // between, so drawing and the end of the save are mixed.
            for (int i = 0; i < 10 && d->drawn < 1000; ++i, ++d->drawn)
            {
                d->layer->AppendChild(d->stroke(5000 + d->drawn));
                d->whileBusy += d->manager->IsBusy() ? 1 : 0;
            }
            if (d->drawn < 1000)
                return G_SOURCE_CONTINUE;
            d->timer = 0;
            return G_SOURCE_REMOVE;
        },
        &drawer);
    const std::string target = Path("drawn.ink");
    m_dialogs->Answer(target);
    m_manager->ExecuteCommand(YOM_COMMAND_SAVE, nullptr);
    ASSERT_TRUE(Settled());
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return drawer.drawn == 1000; }));
    // Without this check the case could pass with all strokes drawn before or after the write, and
    // would then say nothing about drawing during it.
    EXPECT_GT(drawer.whileBusy, 0) << "strokes were drawn while the file was written";
    // The 5000 strokes from the start and the 1000 drawn by the timer: the document itself has
    // lost nothing.
    EXPECT_EQ(layer->GetChildCount(), 6000u);
    EXPECT_TRUE(m_manager->IsModified()) << "the strokes drawn meanwhile are not in the file";
    EXPECT_EQ(FilePath(), yoreltest::Wide(target));

    YDKPtr<YOMObject> back;
    ASSERT_EQ(LoadDocumentFile(yoreltest::Wide(target).c_str(), nullptr, nullptr, &back), 0u);
    EXPECT_EQ(YOMStructuralDump(back.Get()), atStart) << "the lesson as it was when the save began";
    inktest::Entries entries = inktest::ReadEntries(target);
    const std::string* firstPage = inktest::Find(entries, "pages/p0001.xml");
    ASSERT_TRUE(firstPage != nullptr);
    for (YOMObject* kept : {first.Get(), last.Get()})
        EXPECT_NE(firstPage->find(" ID=\"" + std::to_string(kept->GetId()) + "\""), std::string::npos) << "ids kept";
    EXPECT_NE(firstPage->find(YDKToUTF8(pageLink)), std::string::npos) << "the page link names its page";
    EXPECT_NE(firstPage->find("first-stroke"), std::string::npos) << "id texts kept";
}

// ---- printing

std::string PdfPages(const std::string& pdf)
{
    std::string info;
    // Runs pdfinfo until the file can be read, as the printing is finished in the background. The
    // result is the page count as text, or "(none)" when no readable file came within a minute.
    if (!yoreltest::PumpUntil([&] {
            info.clear();
            return YDKRunProcess("pdfinfo", {"pdfinfo", pdf}, YDK_PROCESS_CAPTURE_OUTPUT, &info) == 0 &&
                   info.find("Pages:") != std::string::npos;
        }, std::chrono::seconds(60)))
        return "(none)";
    const size_t at = info.find_first_not_of(' ', info.find("Pages:") + 6);
    return info.substr(at, info.find('\n', at) - at);
}

// The graphics plug-in's factory with the default printer made a printer of
// the test's.
class DefaultPrinterFactory final : public yoreldouble::ForwardingGraphicsFactory
{
public:
    // Passes everything on to the real factory except for the default printer, which is replaced
    // by the one the case sets. Without one the call fails.
    explicit DefaultPrinterFactory(YGSGraphicsFactory* real) : ForwardingGraphicsFactory(real) {}
    YOSBOOL CreateDefaultPrinterGraphics(YGSGraphics** out) override
    {
        ++defaults;
        return HandOutRetained<YGSGraphics>(printer.Get(), out);
    }

    YDKPtr<YGSPrinterGraphics> printer;
    int defaults = 0;
};

// Goes through the print command with its dialog and then through the device's button, which has
// none. The files printed are checked for their number of pages.
TEST_F(DocumentFilesTest, PrintOffersTheRangesTheViewAllowsAndPrintsTheChosenPagesAndTheDeviceTheCurrentOne)
{
    AddPages(2);
    Document()->SetCurrentPageIndex(1);
    m_dialogs->print.Attach(new ScriptedPrintDialog());
    ScriptedPrintDialog* dialog = m_dialogs->print.Get();

    // Preselection: the current page when the view allows it, else the
    // selected pages, else all.
    dialog->result = YWS_RESULT_CANCEL;
    m_view->support[5] = YOM_SUPPORT_ALWAYS;
    m_manager->ExecuteCommand(YOM_COMMAND_PRINT, nullptr);
    // What the dialog offers depends on the view's policy: the current page is among the ranges
    // only if the view allows it. All pages and typed pages are offered in both halves.
    EXPECT_EQ(dialog->offered, YWS_PRINT_ALL | YWS_PRINT_TYPED | YWS_PRINT_CURRENT);
    EXPECT_EQ(dialog->pageCount, 3u);
    EXPECT_EQ(dialog->preselected, YWS_PRINT_CURRENT);
    // Page index 1 is given to the dialog as page 2, since the dialog counts from 1 as the user
    // does.
    EXPECT_EQ(dialog->currentPage, 2u);
    EXPECT_EQ(dialog->graphicsAsked, 0) << "Cancel prints nothing";

    m_view->support[5] = YOM_SUPPORT_NEVER;
    m_manager->ExecuteCommand(YOM_COMMAND_PRINT, nullptr);
    EXPECT_EQ(dialog->offered, YWS_PRINT_ALL | YWS_PRINT_TYPED);
    EXPECT_EQ(dialog->preselected, YWS_PRINT_ALL);

    // All three pages to a PDF file, then the typed pages 1 and 3.
    const std::string all = Path("all.pdf");
    dialog->result = YWS_RESULT_OK;
    // A new printer for each job, because the path of the file is part of the printer's settings.
    dialog->graphics = FilePrinterGraphics(all);
    ASSERT_FALSE(dialog->graphics.IsNull());
    m_manager->ExecuteCommand(YOM_COMMAND_PRINT, nullptr);
    EXPECT_EQ(PdfPages(all), "3");
    const std::string typed = Path("typed.pdf");
    dialog->graphics = FilePrinterGraphics(typed);
    dialog->chosen = YWS_PRINT_TYPED;
    // Pages 1 and 3 exist and page 9 does not. It is left out without failing the job, which gives
    // two sheets.
    dialog->typed = {1, 3, 9};
    m_manager->ExecuteCommand(YOM_COMMAND_PRINT, nullptr);
    EXPECT_EQ(PdfPages(typed), "2") << "page 9 does not exist";
    // The device's print button: the current page on the default printer.
    Document()->SetCurrentPageIndex(2);
    // The factory writes the number of pages here when a print dialog is made. If it is still 0
    // afterwards, no dialog was asked for.
    dialog->pageCount = 0;
    YDKPtr<YGSGraphicsFactory> real = g_oGraphicsFactory;
    YDKPtr<DefaultPrinterFactory> factory;
    factory.Attach(new DefaultPrinterFactory(real));
    const std::string current = Path("current.pdf");
    factory->printer = FilePrinterGraphics(current);
    ASSERT_FALSE(factory->printer.IsNull());
    g_oGraphicsFactory = YDKPtr<YGSGraphicsFactory>(factory.Get());
    Impl()->PrintCurrentPage();
    g_oGraphicsFactory = real;
    EXPECT_EQ(factory->defaults, 1);
    EXPECT_EQ(dialog->pageCount, 0u) << "no print dialog";
    EXPECT_EQ(PdfPages(current), "1");
    std::string text;
    ASSERT_EQ(YDKRunProcess("pdftotext", {"pdftotext", "-layout", current, "-"}, YDK_PROCESS_CAPTURE_OUTPUT, &text), 0);
    // The current page has the index 2, and its number on the paper is 3, although it is the only
    // sheet of the job.
    EXPECT_NE(text.find("3"), std::string::npos) << "the current page's number: " << text;
    EXPECT_NE(text.find("STR_UNTITLED"), std::string::npos) << "the job of an untitled lesson: " << text;
}

TEST_F(DocumentFilesTest, TheSynchronousLoadAndSaveFailSilently)
{
    const std::string lesson = Lesson("sync.ink");
    yoreltest::WriteFile(Path("garbled.ink"), "no zip");
    BoxAnswers boxes;
    YDKPtr<YOMDocument> before = Document();
    // A missing file, a damaged one, a name without a type and an unknown type. Each of them
    // returns false and leaves the document alone.
    for (const std::string& bad : {Path("missing.ink"), Path("garbled.ink"), Path("noextension"), Path("x.qqq")})
    {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(m_manager->LoadDocument(yoreltest::Wide(bad).c_str()));
        EXPECT_EQ(Document().Get(), before.Get());
    }
    EXPECT_FALSE(Recent(Path("missing.ink")));
    ASSERT_TRUE(m_manager->LoadDocument(yoreltest::Wide(lesson).c_str()));
    EXPECT_EQ(Document()->GetPageCount(), 3u);
    EXPECT_EQ(FilePath(), yoreltest::Wide(lesson));
    EXPECT_FALSE(m_manager->IsModified());
    EXPECT_TRUE(Recent(lesson));

    Edit();
    EXPECT_FALSE(m_manager->Save(yoreltest::Wide(Path("noextension")).c_str()));
    EXPECT_FALSE(m_manager->Save(yoreltest::Wide(Path("x.qqq")).c_str()));
    EXPECT_FALSE(m_manager->Save(yoreltest::Wide(Path("fails.bad")).c_str()));
    // Three failed saves later the mark is still there, so the user's changes are not taken for
    // saved.
    EXPECT_TRUE(m_manager->IsModified());
    const std::string copy = Path("copy.ink");
    ASSERT_TRUE(m_manager->Save(yoreltest::Wide(copy).c_str()));
    EXPECT_EQ(FilePath(), yoreltest::Wide(copy)) << "saved under a new name";
    EXPECT_FALSE(m_manager->IsModified());
    EXPECT_TRUE(Exists(copy));
    // Gives a box that might still be on its way the time to show up before the list is checked.
    yoreltest::PumpFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(boxes.boxes.empty()) << "no message on any of them";
}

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
    // The manager from SetUp has no capture flag: its command is off although a view is active,
    // and there is no capture window.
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
    // A reference of its own, because the window is looked at again after the manager, which owns
    // the capture, has gone.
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
    // The view has to leave before the manager is released, and the capture is still running at
    // that point. The release alone has to end full screen and destroy the window.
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
    // The dialog looks for its samples in this folder of the user. The two copied here, one
    // without a transition and one with a fade, are what it can offer.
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
    // Waits for the dialog and then activates its default button, as the Enter key would. The
    // command below does not return before the dialog has ended, so the answer has to come from a
    // timer.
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
    // The timer ends itself after pressing the button and is only removed here if the dialog never
    // came.
    if (!pressed)
        g_source_remove(source);
    EXPECT_TRUE(pressed);
    EXPECT_EQ(YOMAs<YOMAnimation>(page.Get())->GetCount(YOM_ANIMATION_TRANSITION), 0u);
    EXPECT_EQ(yoreltest::TopLevelTitled("Page Transition"), nullptr);
    manager->RemoveView(view);
    view->Release();
    manager.Release();
    // Bound by this case and not by SetUp, so it is this case that releases it. The same goes for
    // the archive below.
    YOMGlobals().serializerManager.Release();
    g_oResource.Release();
    // Binds the window-system facility again, now that the archive is gone, so that the following
    // cases do not use tables made from it.
    LoadWindowSystemFacility();
    std::system(("rm -rf '" + folder + "'").c_str());
}

// The files' fixture with the host's own page selection and password
// dialogs in place of the scripted answers, driven as the user drives them.
class DocumentDialogsTest : public DocumentFilesTest
{
protected:
    void SetUp() override
    {
        DocumentFilesTest::SetUp();
        ASSERT_TRUE(pagedialogs::BindCanvasViewArchive());
        // Puts the real dialogs in the place of the scripted prompts set by the base fixture. That
        // fixture's m_passwords and m_pages should then never be asked, which the cases check at
        // the end.
        YSARegisterPagePrompts();
    }
    void TearDown() override
    {
        // The real prompts go first, since they need the layouts and texts released below.
        YSAUnregisterPagePrompts();
        // The window table is the window-system plug-in's: it goes first.
        g_oWindowTable.Release();
        g_oStringTable.Release();
        g_oResource.Release();
        LoadWindowSystemFacility();
        DocumentFilesTest::TearDown();
    }
    // The text as the dialogs show it, looked up by its key in the bound archive.
    static std::string Text(const wchar_t* key) { return pagedialogs::Utf8(YSAModuleText(key)); }
    // The shown dialog of that title that no step has claimed yet.
    static GtkWindow* Fresh(const std::string& title)
    {
        GtkWindow* found = nullptr;
        GList* all = gtk_window_list_toplevels();
        // Skips windows without a title, those that are not on the screen and those already
        // marked. The list belongs to the caller and is freed, the windows in it do not.
        for (GList* item = all; item != nullptr; item = item->next)
        {
            GtkWindow* window = GTK_WINDOW(item->data);
            const gchar* text = gtk_window_get_title(window);
            if (text != nullptr && title == text && gtk_widget_get_mapped(GTK_WIDGET(window)) &&
                g_object_get_data(G_OBJECT(window), "answered") == nullptr)
                found = window;
        }
        g_list_free(all);
        return found;
    }
    // That dialog, claimed: the next step waits for the next one.
    static GtkWindow* Take(const std::string& title)
    {
        // Finds the dialog and marks it in one go. A second dialog with the same title, such as
        // the next password question, is then told apart from the one just answered.
        GtkWindow* window = Fresh(title);
        if (window != nullptr)
            g_object_set_data(G_OBJECT(window), "answered", window);
        return window;
    }
    // The dialog's one edit given the text, as the user types it.
    static bool TypeInto(GtkWindow* top, const std::string& text)
    {
        GtkWidget* entry = pagedialogs::FindIn(GTK_WIDGET(top), [](GtkWidget* widget) { return GTK_IS_ENTRY(widget); });
        if (entry == nullptr)
            return false;
        gtk_widget_grab_focus(entry);
        // Sets the text of the field in one step. The dialogs notice it through the change of the
        // entry, which for the page selection also switches to the custom pages.
        gtk_entry_set_text(GTK_ENTRY(entry), text.c_str());
        return true;
    }
    static bool Checked(GtkWindow* top, const std::string& label)
    {
        // Finds the button by its label. False also stands for a button that is not there, so a
        // wrong label fails the case.
        GtkWidget* radio = pagedialogs::FindIn(GTK_WIDGET(top), [&](GtkWidget* widget) {
            const gchar* text = GTK_IS_TOGGLE_BUTTON(widget) ? gtk_button_get_label(GTK_BUTTON(widget)) : nullptr;
            return text != nullptr && label == text;
        });
        return radio != nullptr && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(radio));
    }
    static std::string ChosenSize(GtkWindow* top)
    {
        GtkWidget* combo = pagedialogs::FindIn(GTK_WIDGET(top), [](GtkWidget* widget) { return GTK_IS_COMBO_BOX(widget); });
        GtkTreeIter iter;
        if (combo == nullptr || !gtk_combo_box_get_active_iter(GTK_COMBO_BOX(combo), &iter))
            return "<none>";
        gchar* label = nullptr;
        // The label is in column 1 of the list behind the box. The copy GTK hands out is freed
        // after it has been taken over.
        gtk_tree_model_get(gtk_combo_box_get_model(GTK_COMBO_BOX(combo)), &iter, 1, &label, -1);
        const std::string text = label != nullptr ? label : "";
        g_free(label);
        return text;
    }
};

// Save as a writer of pages at a picture size: the page selection dialog
// offers all pages at the medium size, and the pages and size picked there
// are what the writer gets; a range beyond the lesson is refused in the
// dialog, and Cancel writes nothing.
TEST_F(DocumentDialogsTest, ExportsWriteThePagesAndSizePickedInTheDialog)
{
    YDKPtr<YOMDocument> document = Document();
    // Different widths make the pages recognisable in what the writer gets: 1366 is the first
    // page, 1100 the second and 1200 the third.
    for (float width : {1100.0f, 1200.0f})
    {
        YDKPtr<YOMPage> page;
        ASSERT_TRUE(YOMGlobals().objectFactory->CreatePage(nullptr, width, 768, YOM_COLOR_NONE, nullptr, &page));
        ASSERT_TRUE(document->AppendChild(page));
    }
    // The second page is the current one, so the row for the current page expects the width 1100.
    document->SetCurrentPageIndex(1);
    document->ResetUndo();
    const std::string title = Text(L"STR_PAGE_SELECTION_WINDOW");
    struct ExportCase
    {
        const char* what;
        const char* typed;      // custom pages; null: none typed
        const wchar_t* radio;   // a page choice clicked; null: none
        const wchar_t* size;    // a size chosen; null: the offered one
        const wchar_t* button;
        std::vector<float> widths; // of the pages written; empty: nothing written
        float width, height;
    };
    // The rows give the input and what the writer should receive. "3,2-3" names page 3 twice and
    // out of order, and yields pages 2 and 3 once each in the order of the document. The original
    // size is handed on as 0 x 0.
    const ExportCase cases[] = {
        {"pages 1 and 3, large", "1,3", nullptr, L"STR_SIZE_LARGE", L"STR_PAGE_DIALOG_OK", {1366, 1200}, 1366, 768},
        {"all pages as offered", nullptr, nullptr, nullptr, L"STR_PAGE_DIALOG_OK", {1366, 1100, 1200}, 640, 480},
        {"the current page, small", nullptr, L"STR_SELECT_CURRENT_PAGE", L"STR_SIZE_SMALL", L"STR_PAGE_DIALOG_OK",
         {1100}, 448, 336},
        {"a range named twice, original size", "3,2-3", nullptr, L"STR_SIZE_ORIGINAL", L"STR_PAGE_DIALOG_OK",
         {1100, 1200}, 0, 0},
        {"cancelled", "1", nullptr, nullptr, L"STR_PAGE_DIALOG_CANCEL", {}, 0, 0},
    };
    FakeSerializer* pdf = Serializer(L"pdf");
    for (const ExportCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Cleared by hand, because a cancelled export does not reach the writer and would leave
        // the values of the row before.
        pdf->saved.clear();
        pdf->savedWidths.clear();
        m_dialogs->Answer(Path("out.pdf"));
        pagedialogs::Script script;
        GtkWindow* top = nullptr;
        // The script waits until the dialog is there and then runs the second function. The
        // pointer is set by the condition, so that both work on the same window.
        script.Then("the page selection", [&] { return (top = Take(title)) != nullptr; }, [&] {
            EXPECT_TRUE(Checked(top, Text(L"STR_SELECT_ALL_PAGES"))) << "all pages offered first";
            EXPECT_EQ(ChosenSize(top), Text(L"STR_SIZE_MEDIUM"));
            if (c.typed != nullptr)
            {
                // Typing into the field has to select the custom pages by itself, without a click
                // on that choice.
                EXPECT_TRUE(TypeInto(top, c.typed));
                EXPECT_TRUE(Checked(top, Text(L"STR_SELECT_CUSTOM_PAGES"))) << "typing picks the pages";
            }
            if (c.radio != nullptr)
            {
                EXPECT_TRUE(pagedialogs::Press(top, Text(c.radio)));
            }
            if (c.size != nullptr)
            {
                EXPECT_TRUE(pagedialogs::Choose(top, Text(c.size)));
            }
            EXPECT_TRUE(pagedialogs::Press(top, Text(c.button)));
        });
        // The command blocks while its dialog is open, and the script answers it from the main
        // loop meanwhile.
        script.Run([&] {
            m_manager->ExecuteCommand(YOM_COMMAND_SAVE_AS, nullptr);
            EXPECT_TRUE(Settled());
            return 0u;
        });
        EXPECT_EQ(pdf->savedWidths, c.widths);
        if (!c.widths.empty())
        {
            EXPECT_EQ(pdf->savedWidth, c.width);
            EXPECT_EQ(pdf->savedHeight, c.height);
        }
    }
    EXPECT_TRUE(m_pages.asked.empty()) << "the scripted answers stayed out";
    EXPECT_EQ(Document().Get(), document.Get());

    // A range beyond the last page: the dialog says so and stays open.
    pdf->saved.clear();
    m_dialogs->Answer(Path("out.pdf"));
    std::string message;
    pagedialogs::Script script;
    GtkWindow* top = nullptr;
    script.Then("the page selection", [&] { return (top = Take(title)) != nullptr; }, [&] {
        // The document has three pages, so "2-4" reaches one too far.
        EXPECT_TRUE(TypeInto(top, "2-4"));
        EXPECT_TRUE(pagedialogs::Press(top, Text(L"STR_PAGE_DIALOG_OK")));
    });
    script.Then("the error", [] { return yoreltest::ShownMessageDialog() != nullptr; },
                [&] { message = pagedialogs::AnswerMessageBox(); });
    // The message has been closed and the selection is still there. It is looked up without
    // claiming it, since the first step marked it already, and Cancel then ends the export.
    script.Then("still open", [&] {
        return yoreltest::ShownMessageDialog() == nullptr && yoreltest::TopLevelTitled(title) != nullptr;
    }, [&] { pagedialogs::Press(yoreltest::TopLevelTitled(title), Text(L"STR_PAGE_DIALOG_CANCEL")); });
    script.Run([&] {
        m_manager->ExecuteCommand(YOM_COMMAND_SAVE_AS, nullptr);
        EXPECT_TRUE(Settled());
        return 0u;
    });
    EXPECT_EQ(message, Text(L"STR_INVALID_PAGE_RANGE"));
    EXPECT_TRUE(pdf->saved.empty());
}

// Opening a protected file: the password dialog asks until the file opens
// or the user cancels; each typed text is tried once, and Cancel ends the
// open without a word, keeping the document.
TEST_F(DocumentDialogsTest, APasswordIsTypedUntilRightOrCancelled)
{
    const std::string locked = Path("locked.lock");
    yoreltest::WriteFile(locked, "locked");
    const std::string title = Text(L"STR_NOTEBOOK_PASSWORD_TITLE");
    struct Answer
    {
        const char* typed;
        bool ok;
    };
    struct PasswordCase
    {
        const char* what;
        std::vector<Answer> answers;
        std::vector<std::wstring> tried;
        bool opens;
    };
    // Each row gives what is typed and which button is pressed, and then the passwords the
    // serializer saw. The first of these is empty, tried before anyone is asked. A text that was
    // typed but cancelled is not among them, while an empty one confirmed with OK is tried like
    // any other.
    const PasswordCase cases[] = {
        {"cancelled at once", {{"secret", false}}, {L""}, false},
        {"wrong, then cancelled", {{"wrong", true}, {"secret", false}}, {L"", L"wrong"}, false},
        {"empty, then cancelled", {{"", true}, {"", false}}, {L"", L""}, false},
        {"wrong, then right", {{"wrong", true}, {"secret", true}}, {L"", L"wrong", L"secret"}, true},
    };
    FakeSerializer* lock = Serializer(L"lock");
    for (const PasswordCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        lock->passwords.clear();
        YDKPtr<YOMDocument> before = Document();
        // Answers a message that should not come, so that the case would end with a failed check
        // and not hang in a box.
        BoxAnswers boxes;
        pagedialogs::Script script;
        // Each step claims its dialog when it sees it: under load the next
        // step may look before this one acts.
        std::vector<GtkWindow*> claimed(c.answers.size(), nullptr);
        for (size_t i = 0; i < c.answers.size(); ++i)
            script.Then(std::string("asked, answering ") + c.answers[i].typed,
                        [&, i] { return (claimed[i] = Take(title)) != nullptr; },
                        [&, i, answer = c.answers[i]] {
                            GtkWindow* top = claimed[i];
                            // The user can start typing at once, which each new question has to
                            // allow again.
                            GtkWidget* focus = gtk_window_get_focus(top);
                            EXPECT_TRUE(focus != nullptr && GTK_IS_ENTRY(focus)) << "the edit has the focus";
                            EXPECT_TRUE(TypeInto(top, answer.typed));
                            EXPECT_TRUE(pagedialogs::Press(
                                top, Text(answer.ok ? L"STR_PAGE_DIALOG_OK" : L"STR_PAGE_DIALOG_CANCEL")));
                        });
        script.Run([&] {
            m_manager->Open(yoreltest::Wide(locked).c_str(), 0, nullptr);
            EXPECT_TRUE(Settled());
            return 0u;
        });
        EXPECT_EQ(lock->passwords, c.tried);
        EXPECT_EQ(Document().Get() != before.Get(), c.opens);
        EXPECT_TRUE(boxes.boxes.empty()) << "no message either way";
        // Looks for a dialog that no step has claimed, which would be a question too many.
        EXPECT_EQ(Fresh(title), nullptr) << "no dialog left over";
    }
    EXPECT_EQ(m_passwords.asked, 0) << "the scripted answers stayed out";
}
} // namespace
