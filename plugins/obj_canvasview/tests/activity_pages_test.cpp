// The document manager's activity commands with a scripted activity wizard,
// on the real window system and object model on the test's X server: new
// activities replace a blank page or go in after the current one, edits keep
// the page object and its transitions, failures show their message, and a
// cancel or an empty result leaves the lesson as it was.
#include <gtk/gtk.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ModelTestEnvironment.h"
#include "RecordingView.h"
#include "ScriptedWizard.h"
#include "WindowTestSupport.h"
#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YOMCanvasViewFactoryImpl.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMCodes.h"
#include "YOMDocumentManagerImpl.h"
#include "YOMEditorToolsManagerImpl.h"
#include "YOMEvents.h"
#include "YOMMessageManager.h"
#include "YOMPageObjects.h"
#include "YOMPageOperations.h"
#include "YorelTestSupport.h"
#include "yom/YOMFacets.h"

namespace
{
// The tests run activity commands through a real document manager, whose wizard factory and view
// are replaced by scripted ones. A command makes the wizard's dialog, which writes its run to the
// fixture's log, and new pages reach the document either in place of a blank page or through the
// view's insert callback. Each test sets the script, clears the undo history, executes a command,
// and then compares the log, the pages and the undo state. Message boxes are answered from a timer
// while the command is still running.
YOSRoot* CoreRoot()
{
    return yoreltest::Process().core->Root();
}

::testing::Environment* const g_windowEnvironment =
    ::testing::AddGlobalTestEnvironment(new yoreltest::WindowSystemEnvironment(true));
::testing::Environment* const g_modelEnvironment =
    ::testing::AddGlobalTestEnvironment(new canvastest::ModelEnvironment());

// The log tells the two commands apart by the mode the dialog is run with: 1 for this one and 2
// for the refresh.
constexpr uint32_t kEditActivity = 0x2003;
constexpr uint32_t kRefreshActivity = 0x2004;

// What a message box showed; it is answered OK.
struct ShownBox
{
    std::string title;
    std::string text;
    int type = -1;
    bool cancel = false;
};

// Answers and records message boxes for as long as it lives. The test is still inside
// ExecuteCommand while a box is up, so the work is done by a timeout of the main loop every 10 ms.
// Make it before the command that may show a box, or nobody answers.
class BoxWitness
{
public:
    BoxWitness() { m_source = g_timeout_add(10, &BoxWitness::Tick, this); }
    // The timeout holds a plain pointer to this object, so it has to be removed before the object
    // goes. For the same reason copying is ruled out: a copy would remove the same source a second
    // time.
    ~BoxWitness() { g_source_remove(m_source); }
    BoxWitness(const BoxWitness&) = delete;
    BoxWitness& operator=(const BoxWitness&) = delete;
    std::vector<ShownBox> boxes;

private:
    static gboolean Tick(gpointer data)
    {
        BoxWitness* self = static_cast<BoxWitness*>(data);
        GtkWidget* dialog = yoreltest::ShownMessageDialog();
        // A dialog can still be found by a later tick after it was answered; the mark set on it
        // keeps it from being recorded twice. TRUE keeps the timeout running for the next box.
        if (dialog == nullptr || g_object_get_data(G_OBJECT(dialog), "seen") != nullptr)
            return TRUE;
        g_object_set_data(G_OBJECT(dialog), "seen", dialog);
        ShownBox box;
        const gchar* title = gtk_window_get_title(GTK_WINDOW(dialog));
        box.title = title != nullptr ? title : "";
        gchar* text = nullptr;
        GtkMessageType type = GTK_MESSAGE_OTHER;
        g_object_get(dialog, "text", &text, "message-type", &type, nullptr);
        box.text = text != nullptr ? text : "";
        // g_object_get returned a copy of the text, which belongs to the caller.
        g_free(text);
        box.type = static_cast<int>(type);
        // A dialog without a button for this response gives null, so cancel is true only where
        // such a button exists.
        box.cancel = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), YWS_MB_CANCEL) != nullptr;
        self->boxes.push_back(box);
        // The box is recorded before it is answered, because the answer may take the dialog down.
        gtk_dialog_response(GTK_DIALOG(dialog), YWS_MB_OK);
        return TRUE;
    }
    guint m_source = 0;
};

std::string Utf8(const wchar_t* text)
{
    return YDKToUTF8(text);
}

// Builds the global services, a host window, a document manager and the recording view for each
// test, and takes them down again. The services live in process-wide globals, so whatever SetUp
// puts there TearDown must remove, or the next test starts with it.
class ActivityPagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(YOMRegisterEventTypes());
        ASSERT_TRUE(YDKEventManager::InitializeMessages());
        ASSERT_TRUE(yoreltest::BindModuleArchive(L"obj_canvasview.yrf"));
        YOMGlobals().objectFactory.Release();
        ASSERT_TRUE(CoreRoot()->GetInterface(IID_YOMObjectFactory, YOMGlobals().objectFactory.Receive()));
        YOMGlobals().editorToolsManager.Attach(new YOMEditorToolsManagerImpl(true));
        YOMGlobals().editorToolsManager->Initialize();
        YOMSetMessageManager(new YOMMessageManager(false));
        // The factory calls the first function each time it makes a dialog, so a test can change
        // script between two commands. Both functions point into this fixture and must not outlive
        // it; TearDown releases the factory for that reason.
        YOMGlobals().wizardFactory.Attach(new scriptedwizard::Factory(
            [this] { return script; }, [this](const std::string& line) { log.push_back(line); }));
        m_factory.Attach(new YOMCanvasViewFactoryImpl());
        ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"Notebook", 80, 80, 400, 300, 0x14000, 0, nullptr, &m_host));
        ASSERT_TRUE(m_factory->CreateDocumentManager(m_host, L"Notebook", 0x0F, &m_manager));
        // A plain pointer that owns the view's first reference; TearDown gives it back with
        // Release.
        m_view = new canvastest::RecordingView();
        m_view->window = m_host;
        // The page view's insert: after the current page, which it becomes.
        m_view->onInsert = [this](YOSInterface* item, uint32_t) {
            YDKPtr<YOMObject> page = YOMAs<YOMObject>(item);
            YDKPtr<YOMDocument> document = Document();
            // With page 0 current the new page goes to index 1 and becomes current, so the next
            // insert goes to 2. Three inserts in a row thus keep their order and leave page 3
            // current.
            const uint32_t at = static_cast<uint32_t>(document->GetCurrentPageIndex() + 1);
            ASSERT_TRUE(document->InsertPage(page, at));
            document->SetCurrentPageIndex(at);
        };
        // Kinds not listed here answer 0. Entries 7 and 8 are the ones a later test switches for
        // the edit and refresh commands.
        for (uint32_t kind : {2u, 7u, 8u})
            m_view->support[kind] = YOM_SUPPORT_ASK;
        m_view->enabled.insert(11);
        m_manager->AddView(m_view);
        m_manager->SetActiveView(m_view);
        m_host->Show(1);
        // Setting up may leave undo steps; without this CanUndo would not speak for the test's own
        // command alone.
        Document()->ResetUndo();
    }
    void TearDown() override
    {
        // The order matters: the view leaves the manager while both exist, and it gives up its
        // hold on the host window before that window is destroyed. The globals go last, after the
        // objects that were built on them.
        m_manager->RemoveView(m_view);
        m_manager.Release();
        m_view->Release();
        m_host->Destroy();
        m_host.Release();
        YOMGlobals().wizardFactory.Release();
        YOMSetMessageManager(nullptr);
        YOMGlobals().editorToolsManager->Shutdown();
        YOMGlobals().editorToolsManager.Release();
        YOMGlobals().objectFactory.Release();
        yoreltest::UnbindModuleArchive();
        YDKEventManager::UninitializeMessages();
    }

    YDKPtr<YOMDocument> Document()
    {
        YDKPtr<YOMDocument> document;
        m_manager->GetDocument(&document);
        return document;
    }
    YDKPtr<YOMPage> Page(uint32_t index)
    {
        YDKPtr<YOMPage> page;
        Document()->GetPage(index, &page);
        return page;
    }
    bool Enabled(uint32_t code)
    {
        YOM_COMMAND_STATE state{};
        state.code = code;
        m_manager->GetCommandState(&state);
        YOMClearCommandState(state);
        return state.enabled != 0;
    }
    static std::string Size(YOMObject* page)
    {
        YOSPOINT first{}, second{};
        float angle = 0;
        page->GetGeometry(&first, &second, &angle);
        // The distance between the two corners, cut to whole numbers: (0, 0) and (800, 600) give
        // "800x600". As text, a failed comparison shows both sizes.
        return std::to_string(static_cast<int>(second.x - first.x)) + "x" +
               std::to_string(static_cast<int>(second.y - first.y));
    }
    static bool IsActivity(YOMObject* page)
    {
        YDKPtr<YOSObject> description;
        // Both signs are needed. The colour is that of the scripted wizard's pages, so a page that
        // merely got a description from MakeActivity does not pass as the wizard's work.
        return page->GetMetadata(YIC_SAVED_ACTIVITY_DATA, &description) && !description.IsNull() &&
               page->GetFillColor() == scriptedwizard::kPageColor;
    }
    static uint32_t ObjectCount(YOMObject* page)
    {
        uint32_t count = 0;
        // Counts the direct children of the page's layers; the layers themselves are left out, and
        // a shape holding others would count as one.
        for (const YDKPtr<YOMObject>& layer : YOMChildrenOf(page))
            count += layer->GetChildCount();
        return count;
    }
    void MakeNotBlank(YOMPage* page)
    {
        YDKPtr<YOMObject> shape, layer;
        ASSERT_TRUE(YOMGlobals().objectFactory->CreateRectangle(nullptr, 10, 10, 60, 50, 0, 2, 0xFF0000FF, 0,
                                                                 0xFF00FF00, 255, &shape));
        // A failed assertion here ends only this helper, not the test that called it.
        ASSERT_TRUE(page->GetActiveChild(&layer) && layer->AppendChild(shape));
    }
    void MakeActivity(YOMPage* page)
    {
        YDKPtr<YOSString> text;
        ASSERT_TRUE(g_oObjectFactory->CreateString(L"<ACTIVITY/>", &text));
        // Gives the page the same description the scripted wizard uses, but no shapes and no
        // colour.
        ASSERT_TRUE(page->SetMetadata(YIC_SAVED_ACTIVITY_DATA, text, 0));
    }

    // By default the wizard finishes with one page.
    scriptedwizard::Script script;
    std::vector<std::string> log;
    YDKPtr<YOMCanvasViewFactoryImpl> m_factory;
    YDKPtr<YWSWindow> m_host;
    YDKPtr<YOMDocumentManager> m_manager;
    canvastest::RecordingView* m_view = nullptr;
};

using Log = std::vector<std::string>;

TEST_F(ActivityPagesTest, ANewActivityReplacesABlankFirstPageAsOneUndoStep)
{
    YDKPtr<YOMDocument> document = Document();
    ASSERT_EQ(document->GetPageCount(), 1u);
    YDKPtr<YOMPage> first = Page(0);
    // Sets a size that differs from the 1366x768 expected after the command, so that both the
    // change and its undoing can be seen.
    ResizeObjectTo(first, 800, 600);
    // The resize must not remain as a step of its own, or the last check for a single step would
    // fail.
    document->ResetUndo();
    ASSERT_TRUE(Enabled(YOM_COMMAND_PAGE_NEW_ACTIVITY));
    m_view->Take();

    m_manager->ExecuteCommand(YOM_COMMAND_PAGE_NEW_ACTIVITY, nullptr);
    EXPECT_EQ(log, (Log{"run 0 none", "pages", "release", "close"}));
    ASSERT_EQ(document->GetPageCount(), 1u);
    EXPECT_EQ(Page(0).Get(), first.Get()) << "the same page object";
    EXPECT_EQ(Size(first), "1366x768");
    EXPECT_TRUE(IsActivity(first));
    EXPECT_EQ(ObjectCount(first), 1u);
    const std::vector<std::string> calls = m_view->Take();
    // Looks for the one call that matters instead of comparing the whole log, as the view may be
    // told of other changes too.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "DeselectAll"), calls.end());

    ASSERT_TRUE(document->CanUndo());
    document->Undo();
    EXPECT_FALSE(IsActivity(first));
    EXPECT_EQ(ObjectCount(first), 0u);
    EXPECT_EQ(Size(first), "800x600");
    // One Undo brought back content and size together, so nothing may be left to undo.
    EXPECT_FALSE(document->CanUndo()) << "one step";
}

TEST_F(ActivityPagesTest, ThreePagesOfANewActivityGoInAfterANonBlankPage)
{
    YDKPtr<YOMDocument> document = Document();
    YDKPtr<YOMPage> last;
    ASSERT_TRUE(YOMGlobals().objectFactory->CreatePage(nullptr, 1366, 768, YOM_COLOR_NONE, nullptr, &last));
    ASSERT_TRUE(document->AppendChild(last));
    YDKPtr<YOMPage> first = Page(0);
    // A shape on the page keeps it from being replaced, which sends the new pages through the
    // view's insert.
    MakeNotBlank(first);
    document->SetCurrentPageIndex(0);
    document->ResetUndo();
    script.pages = 3;

    m_manager->ExecuteCommand(YOM_COMMAND_PAGE_NEW_ACTIVITY, nullptr);
    // Two pages before and three from the wizard.
    ASSERT_EQ(document->GetPageCount(), 5u);
    EXPECT_EQ(Page(0).Get(), first.Get());
    EXPECT_FALSE(IsActivity(first));
    for (uint32_t i = 1; i <= 3; ++i)
    {
        EXPECT_TRUE(IsActivity(Page(i))) << i;
        // Inserted pages keep the wizard's size, unlike the replaced blank page, which ends at
        // 1366x768.
        EXPECT_EQ(Size(Page(i)), "800x600") << i;
    }
    EXPECT_EQ(Page(4).Get(), last.Get());
    // The three inserts went to 1, 2 and 3, each making its page the current one.
    EXPECT_EQ(document->GetCurrentPageIndex(), 3);
    // The wizard's container lost nothing to the lesson: copies went in.
    document->Undo();
    // A single Undo takes all three pages out again.
    EXPECT_EQ(document->GetPageCount(), 2u);
    EXPECT_FALSE(document->CanUndo());
}

TEST_F(ActivityPagesTest, EditingKeepsThePageObjectAndItsTransitions)
{
    YDKPtr<YOMDocument> document = Document();
    YDKPtr<YOMPage> page = Page(0);
    MakeNotBlank(page);
    MakeActivity(page);
    // This is another interface of the same page object, so the count read through it after the
    // edit is the page's own.
    YDKPtr<YOMAnimation> steps = YOMAs<YOMAnimation>(page);
    ASSERT_FALSE(steps.IsNull());
    ASSERT_TRUE(steps->AddStep(YOM_ANIMATION_TRANSITION, 0, 1, 255, 16));
    document->ResetUndo();
    for (uint32_t code : {kEditActivity, kRefreshActivity})
        EXPECT_TRUE(Enabled(code)) << code;

    m_manager->ExecuteCommand(kEditActivity, nullptr);
    EXPECT_EQ(log, (Log{"run 1 description", "pages", "release", "close"}));
    ASSERT_EQ(document->GetPageCount(), 1u);
    EXPECT_EQ(Page(0).Get(), page.Get());
    EXPECT_TRUE(IsActivity(page));
    EXPECT_EQ(ObjectCount(page), 1u) << "the old rectangle went, the wizard's came";
    EXPECT_EQ(steps->GetCount(YOM_ANIMATION_TRANSITION), 1u);

    // Without this the second comparison would also see the lines of the first run.
    log.clear();
    m_manager->ExecuteCommand(kRefreshActivity, nullptr);
    EXPECT_EQ(log, (Log{"run 2 description", "pages", "release", "close"}));
    EXPECT_EQ(steps->GetCount(YOM_ANIMATION_TRANSITION), 1u);
}

TEST_F(ActivityPagesTest, EditingAPageWithoutADescriptionDoesNothing)
{
    MakeNotBlank(Page(0));
    Document()->ResetUndo();
    for (uint32_t code : {kEditActivity, kRefreshActivity})
    {
        EXPECT_FALSE(Enabled(code)) << code;
        // Also when the view leaves it to the manager without asking.
        m_view->support[7] = m_view->support[8] = YOM_SUPPORT_ALWAYS;
        m_manager->ExecuteCommand(code, nullptr);
        // Back to asking, so that the Enabled check for the second code runs under the same policy
        // as the first.
        m_view->support[7] = m_view->support[8] = YOM_SUPPORT_ASK;
    }
    // A dialog writes its first line when it is run, so an empty log shows that none was.
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(Document()->CanUndo());
}

TEST_F(ActivityPagesTest, WizardFailuresShowTheirMessageAndChangeNothing)
{
    YDKPtr<YOMDocument> document = Document();
    MakeActivity(Page(0));
    document->ResetUndo();
    // The change count is compared as well as the undo state, since a change could be made without
    // leaving an undo step.
    const uint64_t changes = document->GetChangeCount();
    const struct
    {
        uint32_t code;
        uint32_t result;
        const wchar_t* caption;
        const wchar_t* text;
    } rows[] = {
        {kEditActivity, 16, L"STR_EDIT_ACTIVITY", L"STR_ERROR_ACTIVITY_WIZARD_LOAD_GENERAL"},
        {kEditActivity, 17, L"STR_EDIT_ACTIVITY", L"STR_ERROR_ACTIVITY_WIZARD_EDIT_GENERAL"},
        {kRefreshActivity, 18, L"STR_UPDATE_CHOICES", L"STR_ERROR_ACTIVITY_WIZARD_REFRESH_GENERAL"},
        {kRefreshActivity, 17, L"STR_UPDATE_CHOICES", L"STR_ERROR_ACTIVITY_WIZARD_EDIT_GENERAL"},
    };
    // Result 17 appears under both commands: the text follows the result, while the caption
    // follows the command.
    for (const auto& row : rows)
    {
        script.result = row.result;
        log.clear();
        // A new witness for each row, so that exactly one box must belong to this result.
        BoxWitness witness;
        m_manager->ExecuteCommand(row.code, nullptr);
        ASSERT_EQ(witness.boxes.size(), 1u) << row.result;
        EXPECT_EQ(witness.boxes[0].title, Utf8(YDKGetModuleString(row.caption))) << row.result;
        EXPECT_EQ(witness.boxes[0].text, Utf8(YDKGetModuleString(row.text))) << row.result;
        // If the lookup merely gave back the name it was asked for, the comparisons with the
        // looked-up strings would still hold; this one would not.
        EXPECT_NE(witness.boxes[0].title, Utf8(row.caption)) << "a text of the string table";
        EXPECT_EQ(witness.boxes[0].type, GTK_MESSAGE_ERROR) << row.result;
        EXPECT_FALSE(witness.boxes[0].cancel) << "OK alone";
        // After a failure the pages are not asked for, but the dialog is still released and
        // closed.
        EXPECT_EQ(log, (Log{std::string("run ") + (row.code == kEditActivity ? "1" : "2") + " description",
                            "release", "close"}));
    }
    EXPECT_EQ(document->GetChangeCount(), changes);
    EXPECT_FALSE(document->CanUndo());
}

TEST_F(ActivityPagesTest, ACancelOrAnEmptyResultLeavesTheLessonAsItWas)
{
    YDKPtr<YOMDocument> document = Document();
    const uint64_t changes = document->GetChangeCount();
    // None of these results is a finish or one of the failures above, so no pages are fetched and
    // no box appears.
    for (uint32_t result : {2u, 0u, 99u})
    {
        script.result = result;
        log.clear();
        BoxWitness witness;
        m_manager->ExecuteCommand(YOM_COMMAND_PAGE_NEW_ACTIVITY, nullptr);
        EXPECT_EQ(log, (Log{"run 0 none", "release", "close"})) << result;
        EXPECT_TRUE(witness.boxes.empty()) << result;
    }
    EXPECT_EQ(document->GetChangeCount(), changes) << "no change group was opened";
    // Finished without a page: nothing goes in.
    script = {};
    // The wizard still hands out a container, but it holds only a layer. The pages are therefore
    // asked for, and yet nothing is inserted or replaced.
    script.pages = 0;
    log.clear();
    m_manager->ExecuteCommand(YOM_COMMAND_PAGE_NEW_ACTIVITY, nullptr);
    EXPECT_EQ(log, (Log{"run 0 none", "pages", "release", "close"}));
    EXPECT_EQ(document->GetPageCount(), 1u);
    EXPECT_FALSE(IsActivity(Page(0)));
    EXPECT_FALSE(document->CanUndo());
}

TEST_F(ActivityPagesTest, WithoutTheWizardTheCommandsAreOff)
{
    // With a description on the page, the absent factory is what turns the edit and refresh
    // commands off, not the lack of an activity.
    MakeActivity(Page(0));
    YOMGlobals().wizardFactory.Release();
    for (uint32_t code : {YOM_COMMAND_PAGE_NEW_ACTIVITY, kEditActivity, kRefreshActivity})
        EXPECT_FALSE(Enabled(code)) << code;
}
} // namespace
