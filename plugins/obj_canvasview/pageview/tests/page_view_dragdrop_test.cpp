// Drag and drop of the page view, driven through its drop handlers as the
// window system calls them: a manager of the test runs the drag loop of
// StartDrag as a script of enter, over, leave and drop calls. Moves and
// copies of own drags, leaving and coming back, the trash can, drops from
// elsewhere under the pointer and on the grid, pages of the program's own
// drags, dropped lesson files and what a drop refuses.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "ClipboardTestSupport.h"
#include "PageViewFixture.h"
#include "YOMClipboardManagerImpl.h"
#include "yws/YWSDataTransfer.h"

namespace dragdroptest
{
using namespace pageviewtest;

// A manager whose drag loop is the test's script.
class DragManager final : public canvastest::StubDocumentManager
{
public:
    // The references to document and host are held for the manager's life. The document reaches a
    // view through AddView and the window through GetHost.
    DragManager(YOMDocument* document, YWSWindow* host) : m_document(document), m_host(host) {}
    int32_t Retain() override { return ++m_count; }
    int32_t Release() override
    {
        // The count is copied to a local because the object may be deleted before the return, when
        // m_count can no longer be read.
        const int32_t count = --m_count;
        if (count == 0)
            delete this;
        return count;
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YOMDocumentManager>(this, id, out);
    }
    uint32_t GetFlags() override { return flags; }
    YOSBOOL GetSnapToGrid() override { return snap ? 1 : 0; }
    uint32_t GetGridSpacing() override { return 10; }
    // The caller gets a reference of its own and has to release it. Unlike GetDragSource, this
    // needs a real out pointer.
    YOSBOOL GetHost(YWSWindow** out) override
    {
        *out = m_host.Get();
        (*out)->Retain();
        return 1;
    }
    void AddView(YOMView* view) override { view->SetDocument(m_document); }
    // Nothing is opened or read here. The path is appended in call order and the kind overwrites
    // the last one, so a test can compare what the view asked for and in which order.
    YOSBOOL Import(const wchar_t* path, uint32_t kind) override
    {
        imported.emplace_back(path);
        importKind = kind;
        return 1;
    }
    // Tells the view whether the program itself is dragging, and from which window. A null out
    // only asks the question; otherwise the window is handed out with an added reference.
    YOSBOOL GetDragSource(YWSWindow** out) override
    {
        if (source.IsNull())
            return None(out);
        if (out != nullptr)
        {
            *out = source.Get();
            source->Retain();
        }
        return 1;
    }
    // Runs the whole drag synchronously: the script calls the view's drop handlers from inside
    // StartDrag, and its result becomes the drag's final effect. A drag started while a source is
    // still set ends at once with 0.
    uint32_t DoDragDrop(YWSWindow* from, YWSDataObject* data, uint32_t) override
    {
        if (!source.IsNull())
            return 0;
        // The source has to be set before the data is rendered and the script runs, so that
        // handlers asking GetDragSource meanwhile see a drag of the program. It is released before
        // the return, which lets the next drag start.
        source = YDKPtr<YWSWindow>(from);
        // The host answers the offers as the plug-in's manager does.
        YOMGlobals().clipboardManager->RenderData(data, YOMGlobals().objectDataFormat, 0xFFFFFFFFu);
        const uint32_t effect = script ? script(data) : 0;
        source.Release();
        return effect;
    }

    // Tests refuse one kind of drop by clearing one bit: 0x0B is 0x0F without 0x04 and refuses
    // pages, 0x0D is 0x0F without 0x02 and refuses page backgrounds.
    uint32_t flags = 0x0F;
    bool snap = false;
    std::vector<std::wstring> imported;
    uint32_t importKind = 0;
    // Not null while a drag of the program runs. Tests also set it by hand to pose as another
    // view's drag; they must release it again, or DoDragDrop would refuse and later drops would
    // not count as coming from elsewhere.
    YDKPtr<YWSWindow> source;
    std::function<uint32_t(YWSDataObject*)> script;

private:
    YDKPtr<YOMDocument> m_document;
    YDKPtr<YWSWindow> m_host;
    // Starts at one for the creator; SetUp passes that reference to m_manager with Attach, without
    // a further Retain.
    std::atomic<int32_t> m_count{1};
};

// One page of 300 by 200 with a single rectangle, shown by a view with a trash can. The helpers
// wrap the drop handlers and return the effect the view reports, so a test reads as a list of
// pointer steps.
class PageViewDragDropTest : public PageViewTest
{
protected:
    void SetUp() override
    {
        PageViewTest::SetUp();
        // The format must be registered before the clipboard manager is made, since the manager is
        // constructed with its id. DragManager::DoDragDrop later renders the drag data in this
        // same format.
        YOMGlobals().objectDataFormat = g_oWindowFactory->RegisterDataFormat(YOM_OBJECT_DATA_FORMAT_ID);
        ASSERT_NE(YOMGlobals().objectDataFormat, 0u);
        YOMGlobals().clipboardManager.Attach(new YOMClipboardManagerImpl(YOMGlobals().objectDataFormat));
        m_host = Host(600, 450);
        // Left, top, right and bottom in page units: the middle is (70, 60) and the corner (40,
        // 40), numbers the tests below rely on.
        m_rect = Rect(40, 40, 100, 80, 0xFFFF0000u);
        m_document = Document(300, 200, {m_rect.Get()});
        m_manager.Attach(new DragManager(m_document, m_host));
        m_managers.emplace_back(m_manager.Get());
        // The view comes last because it gets its document and host from the manager, which in
        // turn needs both when it is constructed.
        m_view = View(m_manager, YSA_VIEW_FLAG_TRASHCAN);
        ASSERT_NE(m_view, nullptr);
        ASSERT_TRUE(Place(m_view, 500, 375));
        Flush(m_view);
    }
    void TearDown() override
    {
        // m_view is a plain pointer to a view kept in m_views, so it is cleared along with that
        // list. Views go before the manager, document and clipboard manager they work with, and
        // the base fixture is torn down last.
        m_view = nullptr;
        m_views.clear();
        m_manager.Release();
        m_rect.Release();
        m_document.Release();
        YOMGlobals().clipboardManager.Release();
        YOMGlobals().objectDataFormat = 0;
        PageViewTest::TearDown();
    }
    // The active layer of the current page, fetched anew at each call because a dropped page can
    // change which page is current.
    YDKPtr<YOMObject> Layer()
    {
        YDKPtr<YOMPage> page;
        m_document->GetCurrentPage(&page);
        YDKPtr<YOMObject> layer;
        page->GetActiveChild(&layer);
        return layer;
    }
    // Counts the children of that layer. The test's rectangle is child 0, so a dropped object is
    // looked up as child 1.
    uint32_t Count() { return Layer()->GetChildCount(); }
    // Turns page units into canvas units, which the drop handlers take. StartDrag and
    // UpdateTrashHover take page units instead, so their callers pass (70, 60) directly.
    YOSPOINT Canvas(float x, float y)
    {
        YDKPtr<YOSTransform> t;
        m_view->GetViewTransform(3, &t);
        YOSPOINT p = {x, y};
        t->TransformPoint(p);
        return p;
    }
    // The middle of the trash can, already in canvas units, so it goes to the drop handlers
    // without Canvas(). For UpdateTrashHover it has to be transformed back to page units first.
    YOSPOINT TrashCan()
    {
        const YOSRECT can = m_view->GetTrashCanRect();
        return {(can.left + can.right) / 2, (can.top + can.bottom) / 2};
    }
    static YOSPOINT Corner(YOMObject* object)
    {
        float l = 0, t = 0, r = 0, b = 0;
        object->GetBounds(&l, &t, &r, &b, nullptr);
        return {l, t};
    }
    // Drag data of objects or pages, as another view's drag offers it.
    static YDKPtr<YWSDataObject> DataOf(uint32_t kinds, std::initializer_list<YOSInterface*> items)
    {
        return cliptest::DragDataOf(kinds, List(items));
    }
    // The allowed effects default to 3, which permits move and copy. The button can be set here
    // alone; Over, Leave and Drop pass 1.
    uint32_t Enter(YWSDataObject* data, const YOSPOINT& canvas, uint32_t allowed = 3, uint8_t button = 1)
    {
        uint32_t effect = 0;
        m_view->OnWindowDropEnter(m_view->GetCanvas(), button, canvas.x, canvas.y, data, allowed, &effect);
        return effect;
    }
    uint32_t Over(YWSDataObject* data, const YOSPOINT& canvas, uint32_t allowed = 3)
    {
        uint32_t effect = 0;
        m_view->OnWindowDropOver(m_view->GetCanvas(), 1, canvas.x, canvas.y, data, allowed, &effect);
        return effect;
    }
    // The handler wants a place for an effect, but the tests judge a leave by the view's state and
    // the rectangle's visibility, so the value is dropped.
    void Leave(YWSDataObject* data, const YOSPOINT& canvas)
    {
        uint32_t effect = 0;
        m_view->OnWindowDropLeave(m_view->GetCanvas(), 1, canvas.x, canvas.y, data, 3, &effect);
    }
    uint32_t Drop(YWSDataObject* data, const YOSPOINT& canvas, uint32_t allowed = 3)
    {
        uint32_t effect = 0;
        m_view->OnWindowDropDrop(m_view->GetCanvas(), 1, canvas.x, canvas.y, data, allowed, &effect);
        return effect;
    }
    // The rectangle selected by the mouse, dragged from its middle.
    YDKPtr<YOMObject> SelectRect()
    {
        YDKPtr<YOMObject> selection;
        EXPECT_TRUE(m_view->GetFreeSelection(&selection));
        // The object joins the free selection before that is tied to the mouse. StartDrag must
        // then be called with the same input and the returned selection.
        selection->AddChild(m_rect);
        m_view->AttachInputToSelection(YSA_INPUT_MOUSE, selection);
        return selection;
    }

    YDKPtr<YWSWindow> m_host;
    // Held by the test as well as by the page, so its place and visibility can still be read after
    // a drag has taken it off the page.
    YDKPtr<YOMObject> m_rect;
    YDKPtr<YOMDocument> m_document;
    YDKPtr<DragManager> m_manager;
    YSASinglePageWindow* m_view = nullptr;
};

// The own drag's rows: what the window system reports while the pointer
// goes from the rectangle's middle (70, 60) to (170, 110).
TEST_F(PageViewDragDropTest, OwnDragsMoveCopyLeaveAndTrash)
{
    enum Route
    {
        INSIDE,       // enter, over, drop at the end point
        OUTSIDE,      // enter, over, leave; another target takes it
        BACK_AGAIN,   // enter, over, leave, enter, over, drop
        TRASH,        // enter, over and drop on the trash can
    };
    const struct
    {
        const char* name;
        Route route;
        uint32_t allowed; // copy only stands for the copy key held
        uint32_t effect;  // the drag's final effect
        uint32_t count;   // objects on the page afterwards
        bool moved;       // the rectangle moved by the pointer's way
    } rows[] = {
        {"move inside", INSIDE, 3, YWS_DROP_MOVE, 1, true},
        {"copy inside", INSIDE, 1, YWS_DROP_COPY, 2, false},
        {"move outside", OUTSIDE, 3, YWS_DROP_MOVE, 0, false},
        {"leave and come back", BACK_AGAIN, 3, YWS_DROP_MOVE, 1, true},
        {"own objects on the trash can", TRASH, 3, YWS_DROP_NONE, 0, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        YDKPtr<YOMObject> selection = SelectRect();
        // The way is (100, 50) in page units, so a moved corner goes from (40, 40) to (140, 90).
        const YOSPOINT from = Canvas(70, 60), to = Canvas(170, 110);
        bool hiddenOutside = false, shownAgain = false;
        // Capturing by reference works because the script runs inside StartDrag below, while this
        // row's locals are still alive.
        m_manager->script = [&](YWSDataObject* data) -> uint32_t {
            Enter(data, from, row.allowed);
            if (row.route == TRASH)
            {
                Over(data, TrashCan(), row.allowed);
                return Drop(data, TrashCan(), row.allowed);
            }
            Over(data, to, row.allowed);
            if (row.route == INSIDE)
                return Drop(data, to, row.allowed);
            Leave(data, to);
            // Once the pointer has left, the source object must no longer show on this page,
            // although the drag is not decided yet.
            hiddenOutside = !m_rect->IsVisible();
            // Stands for a foreign target that accepted a move. The view then has to take the
            // rectangle off its page itself, which gives the count of 0.
            if (row.route == OUTSIDE)
                return YWS_DROP_MOVE;
            Enter(data, to, row.allowed);
            shownAgain = m_rect->IsVisible() != 0;
            Over(data, to, row.allowed);
            return Drop(data, to, row.allowed);
        };
        m_view->StartDrag(YSA_INPUT_MOUSE, 70, 60, selection);
        // StartDrag returns after the script has ended, so from here on the drag must have left
        // nothing behind: no running flag, no feedback state and no paused animations.
        EXPECT_FALSE(m_view->IsOwnDragRunning());
        EXPECT_EQ(m_view->GetDragFeedbackState(), 0u);
        EXPECT_FALSE(m_view->AreAnimationsPaused());
        EXPECT_EQ(Count(), row.count);
        if (row.route == OUTSIDE || row.route == BACK_AGAIN)
        {
            EXPECT_TRUE(hiddenOutside);
        }
        if (row.route == BACK_AGAIN)
        {
            EXPECT_TRUE(shownAgain);
        }
        const YOSPOINT corner = Corner(m_rect);
        if (row.moved)
        {
            EXPECT_NEAR(corner.x, 140, 0.01);
            EXPECT_NEAR(corner.y, 90, 0.01);
        }
        else if (row.count != 0)
        {
            // A copy leaves the original where it was. Rows with a count of 0 are not measured, as
            // the rectangle is off the page.
            EXPECT_NEAR(corner.x, 40, 0.01);
            EXPECT_NEAR(corner.y, 40, 0.01);
        }
        if (row.allowed == 1)
        {
            YDKPtr<YOMObject> copy;
            ASSERT_TRUE(Layer()->GetChild(1, &copy));
            EXPECT_NEAR(Corner(copy).x, 140, 0.01);
            EXPECT_NEAR(Corner(copy).y, 90, 0.01);
        }
        // One undo step puts the page back as it was.
        ASSERT_TRUE(m_document->Undo());
        // With nothing left to undo, the drag has recorded exactly one step, also on the route
        // that left the view and came back.
        EXPECT_FALSE(m_document->CanUndo());
        ASSERT_EQ(Count(), 1u);
        EXPECT_TRUE(m_rect->IsVisible());
        EXPECT_NEAR(Corner(m_rect).x, 40, 0.01);
        EXPECT_NEAR(Corner(m_rect).y, 40, 0.01);
        // The next row starts with an empty history and no selection, so its undo check sees its
        // own step and SelectRect adds the rectangle afresh.
        m_document->ResetUndo();
        m_view->DeselectAll();
    }
}

TEST_F(PageViewDragDropTest, ForeignObjectsLandCentredUnderThePointerAndOnTheGrid)
{
    for (bool snap : {false, true})
    {
        SCOPED_TRACE(snap ? "snapped" : "free");
        m_manager->snap = snap;
        // No source window is set, so this counts as a drag from elsewhere. The object measures 30
        // by 20, which puts its centre (15, 10) from its corner.
        YDKPtr<YOMObject> theirs = Rect(0, 0, 30, 20, 0xFF00FF00u);
        YDKPtr<YWSDataObject> data = DataOf(YOM_PASTE_OBJECTS, {theirs.Get()});
        const YOSPOINT at = Canvas(203, 147);
        EXPECT_EQ(Enter(data, at), YWS_DROP_MOVE);
        EXPECT_EQ(m_view->GetDragFeedbackState(), 5u);
        EXPECT_EQ(Over(data, at), YWS_DROP_MOVE);
        EXPECT_EQ(Drop(data, at), YWS_DROP_MOVE);
        ASSERT_EQ(Count(), 2u);
        YDKPtr<YOMObject> landed;
        Layer()->GetChild(1, &landed);
        const YOSPOINT corner = Corner(landed);
        if (snap)
        {
            // Centred under (203, 147) the corner would be (188, 137). On a grid of 10 only (190,
            // 140) passes both checks: its centre (205, 150) is 2 and 3 away, within half a grid
            // step.
            EXPECT_NEAR(std::fmod(corner.x, 10.0f), 0, 0.01);
            EXPECT_NEAR(std::fmod(corner.y, 10.0f), 0, 0.01);
            EXPECT_NEAR(corner.x + 15, 203, 5.01);
            EXPECT_NEAR(corner.y + 10, 147, 5.01);
        }
        else
        {
            // Without the grid the corner has to be (188, 137), so that the centre is the
            // pointer's own place.
            EXPECT_NEAR(corner.x + 15, 203, 0.01);
            EXPECT_NEAR(corner.y + 10, 147, 0.01);
        }
        // After the drop no input is tied to the drag any more, which 0xFFFF reports.
        EXPECT_EQ(m_view->GetDragInput(), 0xFFFFu);
        EXPECT_EQ(m_view->GetDragFeedbackState(), 0u);
        // One undo step takes the drop back.
        ASSERT_TRUE(m_document->Undo());
        EXPECT_EQ(Count(), 1u);
        m_document->ResetUndo();
    }
}

TEST_F(PageViewDragDropTest, TrashCanTakesObjectsOfAnotherViewAsAMove)
{
    // Another view of the program drags: its window is the drag's source.
    YDKPtr<YWSWindow> other = Host(100, 100);
    // GetDragSource now names a window other than this view's host, so the view can tell a drag of
    // the program from its own and from one from elsewhere.
    m_manager->source = other;
    YDKPtr<YOMObject> theirs = Rect(0, 0, 30, 20, 0);
    YDKPtr<YWSDataObject> data = DataOf(YOM_PASTE_OBJECTS, {theirs.Get()});
    Enter(data, Canvas(100, 100));
    Over(data, TrashCan());
    EXPECT_EQ(Drop(data, TrashCan()), YWS_DROP_MOVE); // its source removes them
    EXPECT_EQ(Count(), 1u);
    // The objects never belonged to this document, so discarding them must not record an undo step
    // here.
    EXPECT_FALSE(m_document->CanUndo());
    m_manager->source.Release();
}

TEST_F(PageViewDragDropTest, PagesOfTheProgramsOwnDragsOnlyOverTheTrashCan)
{
    YDKPtr<YOMPage> page;
    YOMGlobals().objectFactory->CreatePage(nullptr, 300, 200, 0xFFFFFFFFu, nullptr, &page);
    YDKPtr<YWSDataObject> data = DataOf(YOM_PASTE_PAGES, {page.Get()});
    // The sorter's drag: refused over the page, taken over the trash can.
    YDKPtr<YWSWindow> sorter = Host(100, 100);
    m_manager->source = sorter;
    EXPECT_EQ(Enter(data, Canvas(100, 100)), YWS_DROP_NONE);
    EXPECT_EQ(Over(data, Canvas(110, 100)), YWS_DROP_NONE);
    EXPECT_EQ(Over(data, TrashCan()), YWS_DROP_MOVE);
    EXPECT_EQ(Drop(data, TrashCan()), YWS_DROP_MOVE);
    EXPECT_EQ(m_document->GetPageCount(), 1u);
    // With the source gone the same kind of data counts as coming from outside, and the refusal
    // over the page no longer applies.
    m_manager->source.Release();
    // Pages from elsewhere go after the current page, which they become.
    YDKPtr<YWSDataObject> again = DataOf(YOM_PASTE_PAGES, {page.Get()});
    EXPECT_EQ(Enter(again, Canvas(100, 100)), YWS_DROP_MOVE);
    EXPECT_EQ(Drop(again, Canvas(100, 100)), YWS_DROP_MOVE);
    EXPECT_EQ(m_document->GetPageCount(), 2u);
    // The document had one page with index 0, so the new page is inserted at 1 and made current.
    EXPECT_EQ(m_document->GetCurrentPageIndex(), 1);
    // Without the manager's page flag pages are refused.
    m_manager->flags = 0x0B;
    YDKPtr<YWSDataObject> refused = DataOf(YOM_PASTE_PAGES, {page.Get()});
    EXPECT_EQ(Enter(refused, Canvas(100, 100)), YWS_DROP_NONE);
    EXPECT_EQ(Drop(refused, Canvas(100, 100)), YWS_DROP_NONE);
    EXPECT_EQ(m_document->GetPageCount(), 2u);
}

TEST_F(PageViewDragDropTest, BadDropsChangeNothing)
{
    YDKPtr<YOMObject> theirs = Rect(0, 0, 30, 20, 0);
    YDKPtr<YWSDataObject> nothing;
    g_oWindowFactory->CreateDataObject(YWS_DATA_KIND_DRAG, &nothing);
    YDKPtr<YWSDataObject> noFiles;
    g_oWindowFactory->CreateDataObject(YWS_DATA_KIND_DRAG, &noFiles);
    // The file format is offered but names no file, unlike the row before, where no format is
    // offered at all.
    noFiles->SetData(YWS_DATA_FILES, List({}));
    YDKPtr<YWSDataObject> garbage;
    g_oWindowFactory->CreateDataObject(YWS_DATA_KIND_DRAG, &garbage);
    const char junk[] = "not a block";
    YDKPtr<YOSData> bytes;
    g_oObjectFactory->CreateData(junk, sizeof(junk), 0, &bytes);
    // The right format with bytes that are no block: the refusal must come from parsing, not from
    // looking up the format.
    garbage->SetData(YOMGlobals().objectDataFormat, bytes);
    // This row carries good objects, so the bad x alone has to cause the refusal.
    const float nan = std::nanf("");
    const struct
    {
        const char* name;
        YDKPtr<YWSDataObject> data;
        YOSPOINT at;
    } rows[] = {
        {"no formats", nothing, Canvas(100, 100)},
        {"empty file list", noFiles, Canvas(100, 100)},
        {"a block that does not parse", garbage, Canvas(100, 100)},
        {"a point not finite", DataOf(YOM_PASTE_OBJECTS, {theirs.Get()}), {nan, 10}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Drop is called even though enter and over have refused, so it has to check the data and
        // point without relying on the source to respect their answer.
        EXPECT_EQ(Enter(row.data, row.at), YWS_DROP_NONE);
        EXPECT_EQ(Over(row.data, row.at), YWS_DROP_NONE);
        EXPECT_EQ(Drop(row.data, row.at), YWS_DROP_NONE);
        EXPECT_EQ(m_view->GetDragFeedbackState(), 0u);
        EXPECT_EQ(Count(), 1u);
        EXPECT_FALSE(m_document->CanUndo());
        EXPECT_TRUE(m_manager->imported.empty());
    }
}

// A folder, a FIFO and a link to a device among 40 lessons: only the first
// 32 lessons are imported, and nothing blocks on the FIFO.
TEST_F(PageViewDragDropTest, DroppedLessonFilesAreCheckedAndCapped)
{
    // Opening a FIFO for reading blocks until a writer appears, and none does here, so the test is
    // given a time limit.
    Watchdog watchdog(std::chrono::seconds(60), "the drop of files");
    // mkdtemp replaces the X letters in place, so this must be a writable array and not a pointer
    // to a literal.
    char pattern[] = "/tmp/yorel-drop-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    std::vector<std::string> made;
    // The three share the lessons' extension, so the name cannot tell them apart; the type of the
    // file has to. Reading the link's target would never reach an end.
    ASSERT_EQ(mkdir((dir + "/folder.ink").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo((dir + "/fifo.ink").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", (dir + "/zero.ink").c_str()), 0);
    YDKPtr<YOSList> paths = List({});
    auto add = [&](const std::string& path) {
        YDKPtr<YOSString> text;
        g_oObjectFactory->CreateString(yoreltest::Wide(path.c_str()).c_str(), &text);
        paths->AddTail(text);
    };
    // They lead the list on purpose. If they counted towards the limit of 32, only 29 lessons
    // would be imported, and if one were let through, the first import would not be lesson 00.
    add(dir + "/folder.ink");
    add(dir + "/fifo.ink");
    add(dir + "/zero.ink");
    std::vector<std::wstring> lessons;
    for (int i = 0; i < 40; ++i)
    {
        char name[64];
        std::snprintf(name, sizeof(name), "/lesson%02d.ink", i);
        const std::string path = dir + name;
        FILE* file = std::fopen(path.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("lesson", file);
        std::fclose(file);
        made.push_back(path);
        lessons.push_back(yoreltest::Wide(path.c_str()));
        add(path);
    }
    YDKPtr<YWSDataObject> data;
    g_oWindowFactory->CreateDataObject(YWS_DATA_KIND_DRAG, &data);
    ASSERT_TRUE(data->SetData(YWS_DATA_FILES, paths));
    EXPECT_NE(Enter(data, Canvas(100, 100)), YWS_DROP_NONE);
    // No effect at the drop: the files are imported all the same.
    EXPECT_EQ(Drop(data, Canvas(100, 100), 0), YWS_DROP_NONE);
    // The size is asserted first because the loop indexes lessons with it. The loop then proves
    // that the first files were taken, in the order of the drop.
    ASSERT_EQ(m_manager->imported.size(), YSASinglePageWindow::kMaxDroppedFiles);
    for (size_t i = 0; i < m_manager->imported.size(); ++i)
        EXPECT_EQ(m_manager->imported[i], lessons[i]);
    EXPECT_EQ(m_manager->importKind, 4u);
    // rmdir removes only empty directories, so the files, link, FIFO and inner folder go before
    // the directory itself.
    for (const std::string& path : made)
        unlink(path.c_str());
    unlink((dir + "/zero.ink").c_str());
    unlink((dir + "/fifo.ink").c_str());
    rmdir((dir + "/folder.ink").c_str());
    rmdir(dir.c_str());
}
// The feedback states of an own drag as the pointer goes over the page, the
// trash can and out, then a cancel that leaves the page as it was.
TEST_F(PageViewDragDropTest, OwnDragFeedbackFollowsThePointer)
{
    YDKPtr<YOMObject> selection = SelectRect();
    const YOSPOINT from = Canvas(70, 60), to = Canvas(170, 110);
    struct Seen
    {
        uint32_t state;
        bool visible;
        uint32_t selected;
    };
    std::vector<Seen> seen;
    // Records one row: feedback state, whether the rectangle shows, and how many objects the
    // selection holds. Each call must match one line of the expected table, in order.
    auto note = [&] { seen.push_back({m_view->GetDragFeedbackState(), m_rect->IsVisible() != 0,
                                      selection->GetChildCount()}); };
    m_manager->script = [&](YWSDataObject* data) -> uint32_t {
        Enter(data, from);
        note();
        Over(data, to);
        note();
        // Switching from move to copy in mid-drag must bring the original back into view and empty
        // the selection of it.
        Over(data, to, YWS_DROP_COPY); // the copy key
        note();
        // Over is called twice at the same point before the state is noted, so a repeated call
        // must keep the state and not toggle it.
        Over(data, TrashCan());
        Over(data, TrashCan());
        note();
        Over(data, to);
        Over(data, to);
        note();
        Leave(data, to);
        note();
        uint32_t flag = 0;
        // Outside the view the pointer is followed through feedback calls with the effect another
        // target offers. Copy shows the original again, and no effect selects it again as well.
        m_view->OnWindowDropFeedback(m_view->GetCanvas(), 1, 0, 0, data, YWS_DROP_COPY, &flag);
        note();
        m_view->OnWindowDropFeedback(m_view->GetCanvas(), 1, 0, 0, data, YWS_DROP_NONE, &flag);
        note();
        return YWS_DROP_NONE;
    };
    m_view->StartDrag(YSA_INPUT_MOUSE, 70, 60, selection);
    const Seen expected[] = {
        {1, true, 1},  // over the page, moving the source
        {1, true, 1},
        {2, true, 0},  // copies: not on the page yet, shown by the view
        {3, false, 0}, // over the trash can
        {1, true, 1},  // back over the page
        {3, false, 0}, // moved out
        {4, true, 0},  // out with the copy key
        {0, true, 1},  // no effect: the source objects selected again
    };
    // Equal sizes are asserted before the loop, which uses one index for both lists.
    ASSERT_EQ(seen.size(), std::size(expected));
    for (size_t i = 0; i < seen.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].state, expected[i].state);
        EXPECT_EQ(seen[i].visible, expected[i].visible);
        EXPECT_EQ(seen[i].selected, expected[i].selected);
    }
    EXPECT_EQ(Count(), 1u);
    EXPECT_TRUE(m_rect->IsVisible());
    EXPECT_NEAR(Corner(m_rect).x, 40, 0.01);
}

TEST_F(PageViewDragDropTest, GesturesOverTheTrashCanHideTheirSelection)
{
    YDKPtr<YOMObject> selection = SelectRect();
    YDKPtr<YOSTransform> t;
    m_view->GetViewTransform(3, &t);
    YOSPOINT can = TrashCan();
    // UpdateTrashHover takes page units, so the canvas point is transformed back.
    t->InverseTransformPoint(can);
    const struct
    {
        YOSPOINT at;
        // The second stay over the can checks that the selection remains hidden, and the last row
        // that going back shows it again.
        bool over;
    } rows[] = {{{70, 60}, false}, {can, true}, {can, true}, {{70, 60}, false}};
    for (const auto& row : rows)
    {
        // Set to the opposite of the expected answer, so a call that does not write its result
        // fails the check.
        bool over = !row.over;
        m_view->UpdateTrashHover(row.at.x, row.at.y, {YSA_INPUT_MOUSE}, selection, &over);
        EXPECT_EQ(over, row.over);
        EXPECT_EQ(m_rect->IsVisible() != 0, !row.over);
    }
}

TEST_F(PageViewDragDropTest, ASecondaryButtonDropOfACopyOnlySourceAsks)
{
    Watchdog watchdog(std::chrono::seconds(60), "the drag-drop menu");
    // The plug-in's menus, strings and their item ids.
    const YDKPtr<YOSResource> savedResource = g_oResource;
    const YDKPtr<YOSStringTable> savedStrings = g_oStringTable;
    const YDKPtr<YWSWindowTable> savedWindows = g_oWindowTable;
    YDKPtr<YOSResource> archive;
    ASSERT_TRUE(g_oResourceFactory->OpenResource(L"obj_canvasview.yrf", L"resource.xml", &archive));
    YDKPtr<YOSResourceProperty> strings, windows;
    ASSERT_TRUE(archive->GetProperty(L"STRINGTABLE", &strings));
    ASSERT_TRUE(archive->GetProperty(L"WINDOWTABLE", &windows));
    g_oResource = archive;
    ASSERT_TRUE(strings.QueryInterface(g_oStringTable));
    ASSERT_TRUE(windows.QueryInterface(g_oWindowTable));
    // Once the menu shows: notes whether "move" may be chosen, then closes
    // it or chooses "copy".
    struct Probe
    {
        bool choose = false;
        bool found = false;
        // Starts as true so that a menu with fewer than two items, where it is not read, fails the
        // check below.
        bool moveEnabled = true;
        int items = 0;
    };
    const struct
    {
        const char* name;
        bool choose;
        uint32_t effect;
        // The rows build on each other without undo: closing the menu leaves the one rectangle,
        // then choosing copy adds a second object.
        uint32_t count;
    } rows[] = {{"closed", false, YWS_DROP_NONE, 1}, {"copy chosen", true, YWS_DROP_COPY, 2}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        YDKPtr<YOMObject> theirs = Rect(0, 0, 30, 20, 0);
        YDKPtr<YWSDataObject> data = DataOf(YOM_PASTE_OBJECTS, {theirs.Get()});
        const YOSPOINT at = Canvas(150, 100);
        // The button is told at enter, while Drop passes 1 as elsewhere. The view has to remember
        // it from here to know that it must ask.
        Enter(data, at, YWS_DROP_COPY, 148);
        Probe probe;
        probe.choose = row.choose;
        // Drop does not return until the menu is closed, so the answer has to come from a timer
        // set up beforehand, which runs in the main loop while the menu waits.
        const guint timer = g_timeout_add(
            50,
            [](gpointer data) -> gboolean {
                auto* probe = static_cast<Probe*>(data);
                GList* windows = gtk_window_list_toplevels();
                // GTK keeps a menu inside a toplevel window of its own, so the open menu is found
                // as the visible child of one. The search stops at the first hit.
                for (GList* each = windows; each != nullptr && !probe->found; each = each->next)
                {
                    GtkWidget* child = gtk_bin_get_child(GTK_BIN(each->data));
                    if (child == nullptr || !GTK_IS_MENU(child) || !gtk_widget_get_visible(child))
                        continue;
                    GList* items = gtk_container_get_children(GTK_CONTAINER(child));
                    probe->items = static_cast<int>(g_list_length(items));
                    // The item at index 1 is "move". The source allows copying only, so it must be
                    // shown but greyed out.
                    if (probe->items >= 2)
                        probe->moveEnabled = gtk_widget_is_sensitive(GTK_WIDGET(g_list_nth_data(items, 1))) != 0;
                    probe->found = true;
                    if (probe->choose && probe->items >= 1)
                        gtk_menu_shell_activate_item(GTK_MENU_SHELL(child), GTK_WIDGET(g_list_nth_data(items, 0)),
                                                     TRUE);
                    else
                        gtk_menu_shell_cancel(GTK_MENU_SHELL(child));
                    // Only the list cells are freed here, as the widgets in them belong to GTK.
                    // The same holds for the list of windows.
                    g_list_free(items);
                }
                g_list_free(windows);
                // Until a menu is found the timer fires again after another 50 ms; after that it
                // removes itself.
                return probe->found ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
            },
            &probe);
        EXPECT_EQ(Drop(data, at, YWS_DROP_COPY), row.effect);
        // A timer that found the menu is already gone and must not be removed twice. One still
        // pending has to go, because it points to this row's probe on the stack.
        if (!probe.found)
            g_source_remove(timer);
        EXPECT_TRUE(probe.found);
        EXPECT_EQ(probe.items, 2);
        EXPECT_FALSE(probe.moveEnabled);
        EXPECT_EQ(Count(), row.count);
    }
    g_oWindowTable = savedWindows;
    g_oStringTable = savedStrings;
    g_oResource = savedResource;
}

TEST_F(PageViewDragDropTest, ADroppedPageHandsItsBackgroundAndObjectsOver)
{
    YDKPtr<YOMObject> layer;
    // The dropped page carries one object in its layer, which joins the rectangle on the current
    // page and makes the count 2.
    YOMGlobals().objectFactory->CreateLayer(nullptr, List({Rect(5, 5, 25, 25, 0).Get()}), &layer);
    YDKPtr<YOMPage> page;
    YOMGlobals().objectFactory->CreatePage(nullptr, 300, 200, 0xFF00FF00u, List({layer.Get()}), &page);
    YDKPtr<YWSDataObject> data = DataOf(YOM_PASTE_PAGE_PROPERTIES, {page.Get()});
    EXPECT_EQ(Enter(data, Canvas(100, 100)), YWS_DROP_MOVE);
    EXPECT_EQ(Drop(data, Canvas(100, 100)), YWS_DROP_MOVE);
    EXPECT_EQ(Count(), 2u);
    // Without the manager's background flag the same drop is refused.
    m_manager->flags = 0x0D;
    YDKPtr<YWSDataObject> refused = DataOf(YOM_PASTE_PAGE_PROPERTIES, {page.Get()});
    EXPECT_EQ(Enter(refused, Canvas(100, 100)), YWS_DROP_NONE);
    EXPECT_EQ(Drop(refused, Canvas(100, 100)), YWS_DROP_NONE);
    EXPECT_EQ(Count(), 2u);
}

// A drop elsewhere may close this view's notebook inside the drag loop.
TEST_F(PageViewDragDropTest, TheViewMayGoInsideItsOwnDragLoop)
{
    YDKPtr<YOMObject> selection = SelectRect();
    m_manager->script = [&](YWSDataObject* data) -> uint32_t {
        Enter(data, Canvas(70, 60));
        Over(data, Canvas(170, 110));
        Leave(data, Canvas(170, 110));
        // The host lets go of its view and its window.
        m_view = nullptr;
        m_views.clear();
        m_host->Destroy();
        return YWS_DROP_MOVE;
    };
    // A local copy, because the script clears m_view during the call. The pointer must not be used
    // after StartDrag has returned.
    YSASinglePageWindow* view = m_view;
    view->StartDrag(YSA_INPUT_MOUSE, 70, 60, selection);
    // The view is gone; the moved objects' document is left consistent.
    EXPECT_FALSE(m_document->CanRedo());
    // Whether the rectangle has been taken off the page or is still there is left open; a
    // duplicate would fail.
    EXPECT_LE(Count(), 1u);
}
// What a drag shows: objects from elsewhere under the pointer while it is
// over the page, and an opaque trash can while something hovers over it.
TEST_F(PageViewDragDropTest, DraggedObjectsAndTheTrashCanOnScreen)
{
    // Reads one pixel of the real screen, so the canvas point is first converted to screen
    // coordinates.
    auto pixel = [&](const YOSPOINT& canvas) {
        YOSPOINT p = canvas;
        g_oWindowSystem->ClientToScreen(m_view->GetCanvas(), &p);
        return yoreltest::ScreenPixel(static_cast<int>(p.x), static_cast<int>(p.y));
    };
    YDKPtr<YOMObject> theirs = Rect(0, 0, 40, 30, 0xFF00C000u);
    YDKPtr<YWSDataObject> data = DataOf(YOM_PASTE_OBJECTS, {theirs.Get()});
    // Centred here the object covers about (200, 135) to (240, 165), clear of the test's own
    // rectangle, which ends at (100, 80). The pixel is therefore white when nothing is dragged.
    const YOSPOINT at = Canvas(220, 150);
    Enter(data, at);
    Over(data, at);
    Flush(m_view);
    // What has been drawn may reach the screen later than the flush, so the pixel is polled for up
    // to ten seconds, with a tolerance of 8.
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return Near(pixel(at), 0x00C000, 8); }, std::chrono::seconds(10)))
        << std::hex << pixel(at);
    Leave(data, at);
    Flush(m_view);
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return Near(pixel(at), kWhite, 8); }, std::chrono::seconds(10)))
        << std::hex << pixel(at);

    const YOSRECT can = m_view->GetTrashCanRect();
    const YOSRECT visible = Visible(m_view);
    const YOSRECT shot = {can.left - visible.left, can.top - visible.top, can.right - visible.left,
                          can.bottom - visible.top};
    YOSPOINT origin = {can.left, can.top};
    g_oWindowSystem->ClientToScreen(m_view->GetCanvas(), &origin);
    Flush(m_view);
    // The picture for comparison has to be taken before anything hovers over the can.
    const std::vector<uint32_t> faint = Screen(m_view, can);
    YDKPtr<YOMObject> selection = SelectRect();
    YDKPtr<YOSTransform> t;
    m_view->GetViewTransform(3, &t);
    YOSPOINT over = TrashCan();
    t->InverseTransformPoint(over);
    bool hovering = false;
    m_view->UpdateTrashHover(over.x, over.y, {YSA_INPUT_MOUSE}, selection, &hovering);
    ASSERT_TRUE(hovering);
    Flush(m_view);
    std::vector<uint32_t> opaque;
    EXPECT_TRUE(yoreltest::PumpUntil([&] {
        opaque = Screen(m_view, can);
        // An empty capture would also differ from the first picture, so it is ruled out before
        // comparing.
        return !opaque.empty() && opaque != faint;
    }, std::chrono::seconds(10)));
    // The saved picture starts 200 to the left of the can and 150 above it and ends at the can's
    // lower right corner, so it shows part of the page as well.
    yoreltest::SaveScreen("page_view_trash_can_hover.png", static_cast<int>(origin.x) - 200,
                          static_cast<int>(origin.y) - 150, static_cast<int>(shot.right - shot.left) + 200,
                          static_cast<int>(shot.bottom - shot.top) + 150);
}
} // namespace dragdroptest
