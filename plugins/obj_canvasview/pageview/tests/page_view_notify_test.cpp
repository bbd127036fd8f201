// The page view's notifications: repaint collection, page changes, the
// mirroring of a remote copy by id text, the cursor of each tool and hover,
// in-place text editing with a scripted editor, and focus.
#include <gtest/gtest.h>

#include "PageViewFixture.h"
#include "YOMCursorManager.h"
#include "YOMPageObjects.h"
#include "YSATextObjectEditorWindow.h"

namespace notifytest
{
using namespace pageviewtest;

// Stands for the in-place editor: records where and at which zoom it was
// made, takes a scripted text and empties an existing text's container as
// the editor does.
class FakeEditor final : public YSATextObjectEditorWindow
{
public:
    // The frame is made in canvas pixels from the text's page geometry. The width is rounded down
    // and the height up: a text 33.3 wide and 20.2 high at zoom 1 gets a frame of 33 by 21, and
    // one of 100 by 40 at zoom 2 gets 200 by 80.
    FakeEditor(YOMObject* text, YWSWindow* parent, YSATextObjectEditorNotify* notify) : m_object(text)
    {
        YDKPtr<YOSTransform> transform;
        // The downcast holds because the tests install this creator for a YSASinglePageWindow,
        // which passes itself as notify. Another kind of notify object here would be undefined
        // behaviour.
        static_cast<YSASinglePageWindow*>(notify)->GetViewTransform(2, &transform);
        zoom = static_cast<float>(transform->GetM11());
        YOSPOINT a = {0, 0}, b = {0, 0};
        text->GetGeometry(&a, &b, nullptr);
        width = std::floor(std::fabs(b.x - a.x) * zoom);
        height = std::ceil(std::fabs(b.y - a.y) * zoom);
        g_oWindowFactory->CreateWindow(L"FAKE_TEXT_EDITOR", 0, 0, width, height, 0x9002, 0, parent, &m_frame);
        // Whether the text has a parent tells an edit of a text on the page from one just drawn
        // with the text tool. The second starts empty, so ending it untouched is the "left empty"
        // case.
        YDKPtr<YOMObject> up;
        text->GetParent(&up);
        // A text on a page starts with its own text.
        this->text = up.IsNull() ? L"" : L"old";
        ++made;
        // A plain pointer that holds no reference. It is good until Release drops the count to
        // zero, so a test must not read through it after an edit has ended.
        last = this;
    }
    int32_t Retain() override { return ++m_count; }
    int32_t Release() override
    {
        // The count is kept in a local because the member is gone once the object has deleted
        // itself.
        const int32_t count = --m_count;
        if (count == 0)
        {
            // Cleared only while it still names this editor, so an editor made later keeps its
            // entry.
            if (last == this)
                last = nullptr;
            ++released;
            // The frame is destroyed explicitly before the object goes, so the window does not
            // depend on who else still refers to it.
            if (!m_frame.IsNull())
                m_frame->Destroy();
            delete this;
        }
        return count;
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YOSInterface>(this, id, out);
    }
    // The temporary smart pointer is detached into the out parameter, so the caller receives a
    // reference of its own and has to release it. With no frame the result is null and the return
    // value 0.
    YOSBOOL GetFrame(YWSWindow** out) override
    {
        *out = YDKPtr<YWSWindow>(m_frame).Detach();
        return *out != nullptr;
    }
    // Succeeds in every case and hands back the text object, even one it has just taken out of its
    // parent. A text without a parent is left alone when empty; the view then decides not to add
    // it, as the text tool test checks.
    YOSBOOL CommitText(YOSBOOL, YOMObject** out) override
    {
        YDKPtr<YOMObject> up;
        m_object->GetParent(&up);
        if (text.empty() && !up.IsNull())
            up->RemoveChild(m_object);
        *out = YDKPtr<YOMObject>(m_object).Detach();
        return 1;
    }
    YOSBOOL IsEmpty() override { return text.empty(); }
    // From here on the queries answer no and the commands do nothing. The paragraph alignment is
    // the exception: it is stored, so a test can see that a page command reached the editor.
    YOSBOOL HasTextChanged() override { return 0; }
    void Copy() override {}
    void Cut() override {}
    void Paste() override {}
    void Clear() override {}
    void SelectAll() override {}
    void Undo() override {}
    void Redo() override {}
    YOSBOOL CanPaste() override { return 0; }
    YOSBOOL CanUndo() override { return 0; }
    YOSBOOL CanRedo() override { return 0; }
    YOSBOOL HasSelectionRange() override { return 0; }
    int32_t GetParagraphAlignment() override { return alignment; }
    void SetParagraphAlignment(int32_t value) override { alignment = value; }
    void ShowFontDialog() override {}

    // Has the signature that YSASetTextObjectEditorCreator takes. The new editor starts with a
    // count of one, and that reference passes to the caller.
    static YSATextObjectEditorWindow* Create(YOMObject* text, YWSWindow* parent, uint32_t, uint32_t,
                                             YSATextObjectEditorNotify* notify, YOMDocumentManager*)
    {
        return new FakeEditor(text, parent, notify);
    }
    YWSWindow* Frame() { return m_frame.Get(); }
    YOMObject* Object() { return m_object.Get(); }

    // Public so that a test can play the user: it sets or clears the text while the edit is open,
    // and IsEmpty and CommitText then act on the new value.
    std::wstring text;
    int32_t alignment = 0;
    float zoom = 0, width = 0, height = 0;
    // These three are shared by all editors. SetUp zeroes the two counters, so a test may compare
    // them with absolute numbers such as one release.
    static inline FakeEditor* last = nullptr;
    static inline int made = 0;
    static inline int released = 0;

private:
    // Holds a reference, so CommitText can still hand the text back after removing it from its
    // parent.
    YDKPtr<YOMObject> m_object;
    YDKPtr<YWSWindow> m_frame;
    std::atomic<int32_t> m_count{1};
};

// Counts the change events of a document that a peer would be sent.
class ChangeCounter final : public YOSEventListenerCallback
{
public:
    // Keeps a reference to the document, so that the destructor can still take the listener off.
    // Counting starts at once, so objects a test needs as a starting point must be put on the page
    // before the counter is made.
    explicit ChangeCounter(YOMDocument* document) : m_document(document)
    {
        g_oEventFactory->CreateEventListener(this, 0, &m_listener);
        m_document->AddListener(m_listener);
    }
    ~ChangeCounter() override { m_document->RemoveListener(m_listener); }
    void OnEvent(YOSEvent* event) override
    {
        const YOS_EVENT_ID id = event->GetCode();
        // Codes 6 and 7 are left out in group 0 alone; the same codes in another group count as
        // changes, provided the event is of the document type.
        const bool drawing = YOSEventGroup(id) == 0 && (YOSEventCode(id) == 6 || YOSEventCode(id) == 7);
        if (YOSEventTypeNumber(id) == YOMEventType(YOM_TYPE_DOCUMENT) && !drawing)
            ++changes;
    }
    int changes = 0;

private:
    YDKPtr<YOMDocument> m_document;
    YDKPtr<YOSEventListener> m_listener;
};

// A null object and a failed lookup both give an empty string, so two objects without an id text
// would compare as equal. Find depends on its objects having one.
std::wstring IdText(YOMObject* object)
{
    YDKPtr<YOSString> text;
    return object != nullptr && object->GetIdText(&text) ? std::wstring(text->GetBuffer()) : std::wstring();
}

YDKPtr<YOSString> Text(const wchar_t* value)
{
    YDKPtr<YOSString> text;
    g_oObjectFactory->CreateString(value, &text);
    return text;
}

class PageViewNotifyTest : public PageViewInputTest
{
protected:
    void SetUp() override
    {
        PageViewInputTest::SetUp();
        // The cursor manager is global and may already exist. The flag records that this fixture
        // made it, so that TearDown releases it in that case and leaves another owner's manager in
        // place.
        if (YOMGlobals().cursorManager.IsNull())
        {
            YOMGlobals().cursorManager.Attach(new YOMCursorManager());
            m_bOwnCursors = true;
        }
        FakeEditor::made = FakeEditor::released = 0;
    }
    // The order matters: the creator goes first so no new editor can open, then a running edit is
    // ended while the view and the document still exist, and the base fixture is taken down last.
    // The view may be null here, since one test releases it itself.
    void TearDown() override
    {
        YSASetTextObjectEditorCreator(nullptr);
        if (m_view != nullptr)
            m_view->EndTextEditing(false);
        if (m_bOwnCursors)
            YOMGlobals().cursorManager.Release();
        PageViewInputTest::TearDown();
    }
    // A rectangle on the current page, outside any undo step.
    YDKPtr<YOMObject> Put(float x1, float y1, float x2, float y2)
    {
        YDKPtr<YOMObject> object = Rect(x1, y1, x2, y2, 0xFFFF0000u);
        Layer()->AppendChild(object);
        // The result is dropped. Asking for the id text here puts whatever the call may record
        // ahead of the two resets, so later checks of undo and modified state start from a clean
        // document.
        IdText(object);
        m_document->ResetUndo();
        m_document->ResetModified();
        return object;
    }
    YDKPtr<YOMObject> Selection()
    {
        YDKPtr<YOMObject> selection;
        EXPECT_TRUE(m_view->GetFreeSelection(&selection));
        return selection;
    }
    // The selection is made under the UID of the test's own tools, which also makes the selection
    // tool their current one. A test that goes on with another tool has to set it again
    // afterwards.
    void Select(YOMObject* object) { m_view->SelectOnly(Selection(), object, m_tools->GetUID()); }
    // The out parameter may stay null when nothing is selected, which counts as zero.
    uint32_t SelectedCount()
    {
        YDKPtr<YOMObject> selected;
        m_view->GetSelectedObjects(&selected);
        return selected.IsNull() ? 0 : selected->GetChildCount();
    }
    // Takes page coordinates and recomputes the cursor for a mouse at that point. To see whether
    // an action updated the cursor by itself, read GetCursorKind directly instead.
    uint32_t CursorAt(float x, float y)
    {
        m_view->UpdateCursor(x, y, YWS_INPUT_INFO_MOUSE);
        return m_view->GetCursorKind();
    }
    static bool SameRect(const YOSRECT& a, const YOSRECT& b, float tolerance = 0.01f)
    {
        return std::fabs(a.left - b.left) < tolerance && std::fabs(a.top - b.top) < tolerance &&
               std::fabs(a.right - b.right) < tolerance && std::fabs(a.bottom - b.bottom) < tolerance;
    }

    bool m_bOwnCursors = false;
};

// ---- repaint collection and page changes

TEST_F(PageViewNotifyTest, DirtyRectangles)
{
    Open(YOM_TOOL_SELECTION);
    // Opening the view may have left a rectangle waiting, so it is flushed before the cases begin.
    m_view->UpdateDirtyRect(false);
    struct Case
    {
        const char* name;
        std::vector<YOSRECT> added;
        bool flushBetween;
        YOSRECT expected;
    };
    // The rules under test: a rectangle without area adds nothing, a second one extends the first
    // to the box around both, a flush starts afresh, and reversed corners are put in order. So
    // (10, 10, 0, 0) is collected as (0, 0, 10, 10).
    const Case cases[] = {
        {"zero width", {{5, 5, 5, 20}}, false, {0, 0, 0, 0}},
        {"zero height", {{5, 5, 20, 5}}, false, {0, 0, 0, 0}},
        {"union", {{0, 0, 10, 10}, {20, 20, 30, 30}}, false, {0, 0, 30, 30}},
        {"after a flush it replaces", {{0, 0, 10, 10}, {20, 20, 30, 30}}, true, {20, 20, 30, 30}},
        {"reversed corners", {{10, 10, 0, 0}}, false, {0, 0, 10, 10}},
    };
    for (const Case& c : cases)
    {
        m_view->UpdateDirtyRect(false);
        for (size_t i = 0; i < c.added.size(); ++i)
        {
            // The flush comes before the second rectangle, not after the last, or the collected
            // result would be gone before it is compared.
            if (c.flushBetween && i > 0)
                m_view->UpdateDirtyRect(false);
            m_view->AddDirtyRect(c.added[i]);
        }
        EXPECT_TRUE(SameRect(m_view->GetDirtyRect(), c.expected)) << c.name;
    }

    // Grown by 2 canvas pixels with its edges out to whole pixels.
    m_view->UpdateDirtyRect(false);
    // The dirty rectangle is kept in page units, so both it and the input are mapped to the canvas
    // before comparing. A left edge at canvas 20.6 must go to floor(18.6) = 18, and a right edge
    // at 80.4 to ceil(82.4) = 83.
    m_view->InvalidatePageRect({10.3f, 20.6f, 40.2f, 50.1f});
    const YOSRECT dirty = m_view->GetDirtyRect();
    const YOSPOINT a = Canvas(dirty.left, dirty.top), b = Canvas(dirty.right, dirty.bottom);
    const YOSPOINT c = Canvas(10.3f, 20.6f), d = Canvas(40.2f, 50.1f);
    EXPECT_NEAR(a.x, std::floor(c.x - 2), 0.01);
    EXPECT_NEAR(a.y, std::floor(c.y - 2), 0.01);
    EXPECT_NEAR(b.x, std::ceil(d.x + 2), 0.01);
    EXPECT_NEAR(b.y, std::ceil(d.y + 2), 0.01);

    // While another view has the user, each rectangle is repainted at once.
    YSASinglePageWindow* other = View(m_manager, 0);
    ASSERT_NE(other, nullptr);
    m_view->UpdateDirtyRect(false);
    // The same rectangle is added twice below, with the active view as the one difference, so an
    // empty result can come only from the immediate repaint.
    m_manager->SetActiveView(other);
    m_view->AddDirtyRect({0, 0, 10, 10});
    EXPECT_TRUE(SameRect(m_view->GetDirtyRect(), {0, 0, 0, 0})) << "flushed at once";
    m_manager->SetActiveView(m_view);
    m_view->AddDirtyRect({0, 0, 10, 10});
    EXPECT_TRUE(SameRect(m_view->GetDirtyRect(), {0, 0, 10, 10})) << "waits for the flush";
}

// A selection object of the view repaints its frame; a new page size lays
// the view out again.
TEST_F(PageViewNotifyTest, SelectionAndPageObjectChanges)
{
    Open(YOM_TOOL_SELECTION);
    YDKPtr<YOMObject> rect = Put(100, 60, 200, 140);
    YDKPtr<YOMObject> selection = Selection();
    Select(rect);
    // Selecting has itself asked for repaints. They are flushed here so that what is measured
    // below comes from the notification alone.
    m_view->UpdateDirtyRect(false);
    YDKPtr<YOMObject> stranger;
    // A selection object in the same document that was never given to the view. The view has to
    // tell it from its own and ignore it.
    ASSERT_TRUE(YOMGlobals().objectFactory->CreateSelection(nullptr, 16, 0, 0, 0, 0, m_document, &stranger));
    m_view->OnSelectionObjectChanged(stranger);
    EXPECT_TRUE(SameRect(m_view->GetDirtyRect(), {0, 0, 0, 0})) << "not one of the view's";
    m_view->OnSelectionObjectChanged(selection);
    const YOSRECT dirty = m_view->GetDirtyRect();
    // The check is that the object's bounds are covered, not that they match: the frame with its
    // handles may reach further out.
    EXPECT_LE(dirty.left, 100);
    EXPECT_LE(dirty.top, 60);
    EXPECT_GE(dirty.right, 200);
    EXPECT_GE(dirty.bottom, 140);

    YDKPtr<YOMPage> page;
    m_document->GetCurrentPage(&page);
    const YOSRECT before = m_view->GetPageRect();
    // Bounds of 600 by 200 have a ratio of 3, which the page's rectangle in the view must take on
    // after the notification. The height must also fall below 60 percent of what it was.
    ASSERT_TRUE(page->SetBounds(0, 0, 600, 200, 0));
    m_view->OnObjectChanged(page);
    const YOSRECT after = m_view->GetPageRect();
    EXPECT_NEAR((after.right - after.left) / (after.bottom - after.top), 3.0, 0.05);
    EXPECT_LT(after.bottom - after.top, (before.bottom - before.top) * 0.6f);
}

TEST_F(PageViewNotifyTest, PageChanges)
{
    Open(YOM_TOOL_PEN);
    YDKPtr<YOMObject> rect = Put(200, 120, 260, 180);
    YDKPtr<YOMPage> first;
    m_document->GetCurrentPage(&first);
    YDKPtr<YOMPage> second;
    YOMGlobals().objectFactory->CreatePage(nullptr, 300, 200, 0xFFFFFFFFu, List({}), &second);
    ASSERT_TRUE(m_document->AppendChild(second));

    // The current page again: only the previous-page index is reset.
    Select(rect);
    // Passing the page already shown must not be taken for a change: the selection survives, while
    // the index of the previous page goes to -1.
    m_view->OnCurrentPageChanged(m_document, first);
    EXPECT_EQ(m_view->GetPreviousPageIndex(), -1);
    EXPECT_EQ(SelectedCount(), 1u);

    // A held mouse ends with a release at its previous point, then the
    // selections are cleared. Selecting made the selection tool current:
    // the pen again, and a selection of tools of another input.
    m_tools->SetTool(YOM_TOOL_PEN);
    m_view->OnEditorToolChanged(m_tools);
    // Another UID is used because selecting for the test's own tools would switch them back to the
    // selection tool, and the drag below has to draw with the pen.
    m_view->SelectOnly(Selection(), rect, 0x7E57);
    ASSERT_EQ(SelectedCount(), 1u);
    const uint32_t before = Count();
    // The last argument leaves the button down, so the page change meets a stroke in progress. The
    // previous point is then (80, 60), one before the latest at (100, 70).
    Drag({{50, 50}, {80, 60}, {100, 70}}, YWS_INPUT_INFO_MOUSE, false);
    ASSERT_TRUE(m_view->IsInputDown(YSA_INPUT_MOUSE));
    m_view->OnCurrentPageChanged(m_document, second);
    EXPECT_FALSE(m_view->IsInputDown(YSA_INPUT_MOUSE));
    // The index of the page just left; the first page is child 0 of the document.
    EXPECT_EQ(m_view->GetPreviousPageIndex(), 0);
    EXPECT_EQ(SelectedCount(), 0u);
    YDKPtr<YOMObject> firstLayer;
    // The stroke is looked up through the first page's own layer, because the view has already
    // been told of the second page.
    first->GetActiveChild(&firstLayer);
    ASSERT_EQ(firstLayer->GetChildCount(), before + 1) << "the stroke stays on the page it was drawn on";
    YDKPtr<YOMObject> stroke;
    firstLayer->GetChild(before, &stroke);
    ASSERT_GT(stroke->GetPointCount(), 0u);
    // The stroke must end near (80, 60) and not at (100, 70), which shows that the release was
    // replayed at the previous point. The tolerance of one unit leaves room for rounding between
    // canvas and page.
    const YOSPOINT end = stroke->GetPoints()[stroke->GetPointCount() - 1];
    EXPECT_NEAR(end.x, 80, 1.0);
    EXPECT_NEAR(end.y, 60, 1.0);

    // A held tablet pen ends on its own path.
    m_view->OnCurrentPageChanged(m_document, first);
    // The tablet has a tool of its own, apart from the mouse's tools. It is set back to 0
    // afterwards so that the touch part below starts without it.
    m_view->SetTabletTool(nullptr, YOM_TOOL_PEN);
    m_view->OnTabletDown({150, 100}, 0, nullptr);
    m_view->OnTabletMove({170, 110}, 0, nullptr, 1);
    ASSERT_TRUE(m_view->IsInputDown(YSA_INPUT_TABLET));
    const uint32_t strokes = firstLayer->GetChildCount();
    m_view->OnCurrentPageChanged(m_document, second);
    EXPECT_FALSE(m_view->IsInputDown(YSA_INPUT_TABLET));
    EXPECT_EQ(firstLayer->GetChildCount(), strokes + 1);
    m_view->SetTabletTool(nullptr, 0);

    // A touch point gets no release, and the forced clear does nothing.
    m_tools->SetTool(YOM_TOOL_SELECTION);
    m_view->OnCurrentPageChanged(m_document, first);
    Select(rect);
    // With a finger down the page change must leave both the input and the selection as they were,
    // unlike the mouse and tablet cases above.
    YWS_TOUCH_POINT touch = Touch(5, YWS_TOUCH_PRESSED, 20, 20);
    m_view->OnWindowTouchBegin(m_view->GetCanvas(), 0, 0, 1, &touch, 0);
    ASSERT_EQ(m_view->GetNumberOfInputsDown(YSA_NO_INPUT), 1u);
    m_view->OnCurrentPageChanged(m_document, second);
    EXPECT_EQ(m_view->GetNumberOfInputsDown(YSA_NO_INPUT), 1u);
    EXPECT_EQ(SelectedCount(), 1u);
    // The touch is ended by hand, since the page change did not do it and the view would otherwise
    // be left with an input down.
    touch.state = YWS_TOUCH_RELEASED;
    m_view->OnWindowTouchEnd(m_view->GetCanvas(), 0, 0, 1, &touch, 0);
}

// A host that lets go of the view on the page change does not end it
// inside the sequence.
TEST_F(PageViewNotifyTest, ReleasedDuringAPageChange)
{
    Open(YOM_TOOL_PEN);
    // A reference beside the fixture's own. The callback drops this one in the middle of the page
    // change, and the view must still finish its sequence.
    YDKPtr<YOMView> extra(m_view);
    YDKPtr<YOMPage> second;
    YOMGlobals().objectFactory->CreatePage(nullptr, 300, 200, 0xFFFFFFFFu, List({}), &second);
    ASSERT_TRUE(m_document->AppendChild(second));
    // The release replayed at the page change lets go of the last extra
    // reference, as a host closing on the event would.
    class Dropper final : public YOMPenInputCallback
    {
    public:
        explicit Dropper(YDKPtr<YOMView>* view) : m_pView(view) {}
        void OnPenInputDown(uint32_t, float, float, uint32_t, float, uint32_t, uint32_t, uint32_t, uint32_t,
                            uint32_t) override
        {
        }
        void OnPenInputMove(uint32_t, float, float) override {}
        // Called for the release that the page change replays, so the reference is dropped while
        // the view is still running its own code.
        void OnPenInputUp(uint32_t, float, float) override { m_pView->Release(); }

    private:
        YDKPtr<YOMView>* m_pView;
    };
    // std::addressof gives the address of the smart pointer itself, where a plain & on such a
    // pointer is used throughout for out parameters.
    Dropper dropper(std::addressof(extra));
    m_view->SetPenInputCallback(&dropper, 1);
    Drag({{50, 50}, {60, 60}}, YWS_INPUT_INFO_MOUSE, false);
    m_view->OnCurrentPageChanged(m_document, second);
    // A null pointer proves that the callback did run. Without this check the test would also pass
    // if no release were replayed.
    EXPECT_TRUE(extra.IsNull());
    EXPECT_FALSE(m_view->IsInputDown(YSA_INPUT_MOUSE));
    // The callback lives on the stack, so the view has to forget it before the test returns.
    m_view->SetPenInputCallback(nullptr, 0);
}

// ---- mirroring a remote copy

class PageViewMirrorTest : public PageViewNotifyTest
{
protected:
    // The order matters: both objects are on the page before the copy is taken, so the copy
    // carries the same id texts, and the counter is made last so that none of this preparation is
    // counted.
    void SetUp() override
    {
        PageViewNotifyTest::SetUp();
        Open(YOM_TOOL_SELECTION);
        m_left = Put(20, 20, 60, 60);
        m_right = Put(100, 20, 140, 60);
        ASSERT_TRUE(m_document->CopyForSave(&m_remote));
        YDKPtr<YOMPage> page;
        m_remote->GetCurrentPage(&page);
        page->GetActiveChild(&m_remoteLayer);
        m_remoteLeft = Find(m_left);
        m_remoteRight = Find(m_right);
        ASSERT_FALSE(m_remoteLeft.IsNull());
        ASSERT_FALSE(m_remoteRight.IsNull());
        m_counter = std::make_unique<ChangeCounter>(m_document);
    }
    void TearDown() override
    {
        // The counter goes first, because it takes its listener off the document, which must
        // happen before the base fixture takes the document down.
        m_counter.reset();
        PageViewNotifyTest::TearDown();
    }
    // Goes through the direct children of the remote layer and gives null if none has the id text.
    // The copies are different objects, so comparing pointers would find nothing.
    YDKPtr<YOMObject> Find(YOMObject* local)
    {
        for (uint32_t i = 0; i < m_remoteLayer->GetChildCount(); ++i)
        {
            YDKPtr<YOMObject> child;
            m_remoteLayer->GetChild(i, &child);
            if (IdText(child) == IdText(local))
                return child;
        }
        return nullptr;
    }
    // Nothing mirrored enters the local history or goes back to the peer.
    void ExpectQuiet(const char* what)
    {
        // These checks hold only from the clean state that Put leaves, so a change made directly
        // to the local document must come after the last call of this method.
        EXPECT_FALSE(m_document->CanUndo()) << what;
        EXPECT_FALSE(m_document->IsModified()) << what;
        EXPECT_EQ(m_counter->changes, 0) << what;
    }

    YDKPtr<YOMObject> m_left, m_right;
    YDKPtr<YOMDocument> m_remote;
    YDKPtr<YOMObject> m_remoteLayer, m_remoteLeft, m_remoteRight;
    std::unique_ptr<ChangeCounter> m_counter;
};

TEST_F(PageViewMirrorTest, MovesAndMetadataArriveByIdText)
{
    // An unselected object takes the remote geometry.
    m_remoteLeft->SetBounds(30, 40, 70, 80, 0);
    m_view->ApplyRemoteObjectChanged(m_remoteLeft);
    YOSPOINT a = {0, 0}, b = {0, 0};
    float angle = 0;
    m_left->GetGeometry(&a, &b, &angle);
    EXPECT_EQ(a.x, 30);
    EXPECT_EQ(b.y, 80);
    // The window shows it moved: its old corner is page again.
    Flush(m_view);
    // The old bounds were 20 to 60 both ways, the new ones are 30 to 70 across and 40 to 80 down.
    // So (65, 75) lies in the new bounds only and must be red, and (25, 25) lies in the old only
    // and must be white.
    EXPECT_TRUE(Near(ScreenAt(65, 75), 0xFF0000, 8)) << std::hex << ScreenAt(65, 75);
    EXPECT_TRUE(Near(ScreenAt(25, 25), kWhite, 8)) << std::hex << ScreenAt(25, 25);

    // A selected one sets its follow-rotation flags only on an angle change.
    YDKPtr<YOMObject> selection = Selection();
    Select(m_right);
    struct Move
    {
        float angle;
        bool flagged;
    };
    // The object starts at angle 0. The move to 30 sets the flags, the repeated 30 clears them
    // again, and the return to 0 sets them once more: they describe the latest move and do not
    // stay set.
    for (const Move& move : {Move{30, true}, Move{30, false}, Move{0, true}})
    {
        m_remoteRight->SetBounds(110, 30, 150, 70, move.angle);
        EXPECT_TRUE(m_view->MirrorObjectChanged(m_remoteRight));
        m_right->GetGeometry(&a, &b, &angle);
        EXPECT_EQ(angle, move.angle);
        EXPECT_EQ(a.x, 110);
        EXPECT_EQ((selection->GetChildFlags(m_right) & 0x44) == 0x44, move.flagged) << move.angle;
    }
    m_remoteLeft->SetMetadata(L"ONCLICK", Text(L"HYPERLINK"), 0);
    EXPECT_TRUE(m_view->MirrorMetadataChanged(m_remoteLeft, L"ONCLICK"));
    YDKPtr<YOSObject> value;
    ASSERT_TRUE(m_left->GetMetadata(L"ONCLICK", &value));
    EXPECT_EQ(std::wstring(YOMAs<YOSString>(value)->GetBuffer()), L"HYPERLINK");
    ExpectQuiet("moves and metadata");
    // The counter hears a change of the user's own.
    m_left->Offset(1, 1);
    EXPECT_GT(m_counter->changes, 0);
}

TEST_F(PageViewMirrorTest, AddedAndRemovedObjects)
{
    YDKPtr<YOMObject> added = Rect(200, 100, 250, 150, 0xFF00FF00u);
    m_remoteLayer->AppendChild(added);
    const uint32_t count = Count();
    // An index past the end appends a copy with the same id text.
    m_view->ApplyRemoteObjectAdded(m_remoteLayer, added, 10000);
    ASSERT_EQ(Count(), count + 1);
    YDKPtr<YOMObject> local;
    Layer()->GetChild(count, &local);
    // The local object must be a copy. Were the remote object itself moved over, it would leave
    // its own document, which the parent check below rules out as well.
    EXPECT_NE(local.Get(), added.Get());
    EXPECT_EQ(IdText(local), IdText(added));
    YDKPtr<YOMObject> parent;
    added->GetParent(&parent);
    EXPECT_EQ(parent.Get(), m_remoteLayer.Get()) << "the peer keeps its own object";

    struct Refused
    {
        const char* name;
        YOMObject* parent;
        YOMObject* object;
    };
    YDKPtr<YOMObject> huge = Rect(0, 0, 2000000, 10, 0);
    const Refused refused[] = {
        {"an id text already here", m_remoteLayer, added},
        {"a parent that is no layer", m_remoteLeft, huge},
        {"bounds past the limit", m_remoteLayer, huge},
    };
    for (const Refused& r : refused)
    {
        // Index 0 is a valid place, so a refusal cannot be due to the index. The count is checked
        // too, since a refused object must not be left half added.
        EXPECT_FALSE(m_view->MirrorObjectAdded(r.parent, r.object, 0)) << r.name;
        EXPECT_EQ(Count(), count + 1) << r.name;
    }
    // The model keeps numbers only; a peer's geometry is checked all the same.
    struct Geometry
    {
        YOSPOINT a, b;
        float angle;
        bool sound;
    };
    // The limit is on the extent as well: in the fifth case neither coordinate goes beyond the
    // 1000000 that the last case allows, but from -600000 to 600000 is 1200000 wide and is
    // refused. A value that is not finite is refused wherever it stands.
    const Geometry geometries[] = {
        {{0, 0}, {10, 10}, 0, true},
        {{NAN, 0}, {10, 10}, 0, false},
        {{0, 0}, {10, INFINITY}, 0, false},
        {{0, 0}, {10, 10}, NAN, false},
        {{-600000, 0}, {600000, 10}, 0, false},
        {{0, 0}, {1000000, 10}, 0, true},
    };
    for (const Geometry& g : geometries)
        EXPECT_EQ(YSASinglePageWindow::IsSoundRemoteGeometry(g.a, g.b, g.angle), g.sound)
            << g.a.x << " " << g.b.y << " " << g.angle;
    // One object was added and one is now removed, so the count is back at its starting value. The
    // remote layer still holds its object; the second call fails because the local match is gone.
    EXPECT_TRUE(m_view->MirrorObjectRemoved(m_remoteLayer, m_remoteRight));
    EXPECT_EQ(Count(), count);
    EXPECT_FALSE(m_view->MirrorObjectRemoved(m_remoteLayer, m_remoteRight)) << "gone already";
    ExpectQuiet("adds and removes");
}

TEST_F(PageViewMirrorTest, SelectionsArriveByIdText)
{
    YDKPtr<YOMObject> group;
    YOMGlobals().objectFactory->CreateContainer(nullptr, List({}), &group);
    ASSERT_FALSE(group.IsNull());
    // Never put on the local page, so its id text matches nothing there. The other members must
    // still be selected when it is part of the remote selection.
    YDKPtr<YOMObject> stranger = Rect(1, 1, 2, 2, 0);
    struct Case
    {
        const char* name;
        std::vector<YOMObject*> remote;
        uint32_t selected;
    };
    const Case cases[] = {
        {"both", {m_remoteLeft, m_remoteRight}, 2},
        {"one with one unknown", {m_remoteRight, stranger}, 1},
        {"none", {}, 0},
    };
    for (const Case& c : cases)
    {
        YDKPtr<YOMObject> container;
        std::vector<YDKPtr<YOMObject>> copies;
        // The remote selection holds copies of the same id texts.
        YDKPtr<YOSList> members = List({});
        for (YOMObject* object : c.remote)
        {
            YDKPtr<YOSObject> copy;
            object->Clone(&copy);
            YDKPtr<YOMObject> made = YOMAs<YOMObject>(copy);
            // The id text is set explicitly so that the copy can be matched to the local object,
            // whatever a clone does with it.
            made->SetIdText(IdText(object).c_str());
            copies.push_back(made);
            members->AddTail(made);
        }
        YOMGlobals().objectFactory->CreateGroup(nullptr, 0, 0, 300, 200, 0, members, &container);
        ASSERT_FALSE(container.IsNull()) << c.name;
        EXPECT_EQ(container->GetType(), 256u);
        EXPECT_TRUE(m_view->MirrorSelection(container, 0)) << c.name;
        // In the second case two members arrive and one is known, giving 1. The empty group then
        // clears what the case before had selected.
        EXPECT_EQ(SelectedCount(), c.selected) << c.name;
    }
    // Not a group: false, but the mouse takes the state.
    EXPECT_FALSE(m_view->MirrorSelection(m_remoteLeft, 2));
    EXPECT_EQ(m_view->GetNotifySelectionState(YSA_INPUT_MOUSE), 2u);
    m_view->ApplyRemoteSelection(nullptr, 0);
    EXPECT_EQ(m_view->GetNotifySelectionState(YSA_INPUT_MOUSE), 0u);
    ExpectQuiet("selections");
}

// ---- cursors

TEST_F(PageViewNotifyTest, CursorOfEachTool)
{
    Open(YOM_TOOL_SELECTION);
    struct Case
    {
        uint32_t tool;
        uint32_t kind;
    };
    const Case cases[] = {
        {YOM_TOOL_PEN, 9},        {YOM_TOOL_SHAPE_RECOGNITION, 9}, {YOM_TOOL_HIGHLIGHTER, 10},
        {YOM_TOOL_BRUSH, 22},     {YOM_TOOL_LINE, 8},              {YOM_TOOL_ELLIPSE, 8},
        {YOM_TOOL_TEXT, 8},       {YOM_TOOL_ERASER, 11},           {YOM_TOOL_ZOOM_IN, 12},
        {YOM_TOOL_ZOOM_OUT, 13},  {YOM_TOOL_FILL, 21},             {YOM_TOOL_SELECTION, 4},
    };
    for (const Case& c : cases)
    {
        // The tool is set without notifying the view. The cursor is recomputed by CursorAt, which
        // has to read the current tool each time.
        m_tools->SetTool(c.tool);
        EXPECT_EQ(CursorAt(5, 5), c.kind) << std::hex << c.tool;
        EXPECT_EQ(m_view->GetShownCursorKind(), c.kind) << std::hex << c.tool;
    }
    // At the zoom limits the zoom tools show that they can go no further.
    while (m_view->GetZoom() < YSA_ZOOM_LEVELS[m_view->GetUsableZoomLevels() - 1] - 0.0001f)
        m_view->ZoomIn();
    // At the highest level zooming in shows the limit cursor, 14, while zooming out still shows
    // its normal 13. The limit belongs to one direction.
    m_tools->SetTool(YOM_TOOL_ZOOM_IN);
    EXPECT_EQ(CursorAt(5, 5), 14u);
    m_tools->SetTool(YOM_TOOL_ZOOM_OUT);
    EXPECT_EQ(CursorAt(5, 5), 13u);
    // The loop stops within 0.1 of the lowest level but still above it, as the 13 below confirms,
    // so that one more click is left to make.
    while (m_view->GetZoom() > YSA_ZOOM_LEVELS[0] + 0.1f)
        m_view->ZoomOut();
    // The click that reaches the lowest level shows it at once.
    EXPECT_EQ(CursorAt(5, 5), 13u);
    Drag({{5, 5}});
    EXPECT_NEAR(m_view->GetZoom(), YSA_ZOOM_LEVELS[0], 0.0001);
    // Read without moving the mouse again, so the click must have updated the cursor itself.
    EXPECT_EQ(m_view->GetCursorKind(), 14u);

    // Two devices with tool sets of their own: always the pointer.
    YDKPtr<YOMEditorTools> first, second;
    ASSERT_TRUE(YOMGlobals().editorToolsManager->GetEditorTools({3, YOM_DEVICE_TYPE_OWN_TOOLS, 1, 1}, &first));
    ASSERT_TRUE(YOMGlobals().editorToolsManager->GetEditorTools({3, YOM_DEVICE_TYPE_OWN_TOOLS, 2, 1}, &second));
    // The tool sets are counted after messages have been pumped, so the view must not be asked
    // before both are known.
    ASSERT_TRUE(yoreltest::PumpUntil([] { return YOMGlobals().editorToolsManager->CountEditorTools() >= 2; }));
    for (uint32_t tool : {YOM_TOOL_PEN, YOM_TOOL_ERASER, YOM_TOOL_FILL})
    {
        m_tools->SetTool(tool);
        m_view->UpdateCursor(5, 5, YWS_INPUT_INFO_MOUSE);
        // The same tools gave 9, 11 and 21 above with one set of tools. With two sets the one
        // shared pointer cannot stand for either, so the plain one is shown.
        EXPECT_EQ(m_view->GetShownCursorKind(), 4u) << std::hex << tool;
    }
    second->SetTool(YOM_TOOL_SELECTION);
    first->SetTool(YOM_TOOL_SELECTION);
}

// The tablet's pointer: its tool's picture with the hot spot on the pen's
// point, pressed or not, repainted where it was; the tablet selects too.
TEST_F(PageViewNotifyTest, TabletPointerFollowsThePen)
{
    Open(YOM_TOOL_SELECTION);
    // Rendered before the tablet has moved, so any pixel that differs later comes from the
    // tablet's pointer.
    YDKPtr<YGSGraphics> plain;
    ASSERT_TRUE(m_view->RenderPage(500, 375, &plain));
    // The box of the pixels a render shows apart from the plain page.
    const auto changed = [&]() {
        YDKPtr<YGSGraphics> shown;
        EXPECT_TRUE(m_view->RenderPage(500, 375, &shown));
        // The box starts inside out and grows with each differing pixel. If none differs, left
        // stays greater than right, which is how the cases without a pointer are recognised. One
        // pixel at (10, 20) gives (10, 20, 11, 21), as right and bottom are exclusive.
        YOSRECT box = {1e9f, 1e9f, -1e9f, -1e9f};
        for (int y = 0; y < 375; ++y)
            for (int x = 0; x < 500; ++x)
                if (RenderedPixel(shown, x, y) != RenderedPixel(plain, x, y))
                    box = {std::min(box.left, float(x)), std::min(box.top, float(y)), std::max(box.right, x + 1.0f),
                           std::max(box.bottom, y + 1.0f)};
        return box;
    };
    const YOSPOINT pen = {100, 80};
    const YOSPOINT at = Canvas(pen.x, pen.y);
    const struct
    {
        uint32_t tool;
        uint32_t kind; // 0: no pointer
    } cases[] = {{YOM_TOOL_PEN, 9},       {YOM_TOOL_HIGHLIGHTER, 9}, {YOM_TOOL_ERASER, 11},
                 {YOM_TOOL_SELECTION, 4}, {YOM_TOOL_BRUSH, 0},       {YOM_TOOL_FILL, 0}};
    for (const auto& c : cases)
    {
        m_view->SetTabletTool(nullptr, c.tool);
        // The last argument is 0 for a pen that hovers and 1 for one that is pressed down, as in
        // the stroke further on.
        m_view->OnTabletMove(pen, 0, nullptr, 0);
        const YOSRECT box = changed();
        if (c.kind == 0)
        {
            EXPECT_GT(box.left, box.right) << "no pointer for " << std::hex << c.tool;
            continue;
        }
        float hot[2] = {0, 0};
        YGSImage* image = YOMGlobals().cursorManager->GetCursor(c.kind, hot);
        ASSERT_NE(image, nullptr);
        // The picture is placed so that its hot spot falls on the pen: with the pen at 100, a hot
        // spot of 4 and a width of 32, it covers 96 to 128.
        const YOSRECT placed = {at.x - hot[0], at.y - hot[1], at.x - hot[0] + image->GetWidth(),
                                at.y - hot[1] + image->GetHeight()};
        ASSERT_LT(box.left, box.right) << "a pointer for " << std::hex << c.tool;
        // The changed pixels must lie within the picture's place, give or take a pixel for
        // rounding. They need not fill it, since transparent edges change nothing.
        EXPECT_GE(box.left, std::floor(placed.left) - 1) << std::hex << c.tool;
        EXPECT_GE(box.top, std::floor(placed.top) - 1) << std::hex << c.tool;
        EXPECT_LE(box.right, std::ceil(placed.right) + 1) << std::hex << c.tool;
        EXPECT_LE(box.bottom, std::ceil(placed.bottom) + 1) << std::hex << c.tool;
    }

    // The window drops the pointer where the pen was and shows it where it is.
    m_view->SetTabletTool(nullptr, YOM_TOOL_PEN);
    Flush(m_view);
    m_view->OnTabletMove({200, 150}, 0, nullptr, 0);
    Flush(m_view);
    // The window is compared with a fresh render. A trace of the old pointer, or a new one not yet
    // drawn, would leave pixels that differ.
    EXPECT_EQ(CompareWithRender(m_view), 0u);
    // A stroke: its pointer on screen after the pen is lifted, the stroke too.
    const uint32_t count = Count();
    m_view->OnTabletDown({60, 60}, 0, nullptr);
    m_view->OnTabletMove({120, 90}, 0, nullptr, 1);
    m_view->OnTabletUp({120, 90}, 0, nullptr);
    Flush(m_view);
    EXPECT_EQ(Count(), count + 1);
    EXPECT_EQ(CompareWithRender(m_view), 0u);
    const YOSPOINT corner = Canvas(40, 40);
    YOSPOINT origin = corner;
    ASSERT_TRUE(g_oWindowSystem->ClientToScreen(m_view->GetCanvas(), &origin));
    // Saves a picture of the area around the stroke for a person to look at; no check depends on
    // it. The corner is turned from canvas to screen coordinates first.
    yoreltest::SaveScreen("page_view_tablet_pointer.png", static_cast<int>(origin.x), static_cast<int>(origin.y),
                          static_cast<int>(Canvas(170, 140).x - corner.x), static_cast<int>(Canvas(170, 140).y - corner.y));

    // With the selection tool the tablet clicks and drags objects.
    YDKPtr<YOMObject> rect = Put(200, 120, 260, 180);
    m_view->SetTabletTool(nullptr, YOM_TOOL_SELECTION);
    // Down and up at the middle of the rectangle, with no move between them, make a click.
    m_view->OnTabletDown({230, 150}, 0, nullptr);
    m_view->OnTabletUp({230, 150}, 0, nullptr);
    EXPECT_EQ(SelectedCount(), 1u);
    YDKPtr<YOMObject> holding;
    EXPECT_TRUE(m_view->FindSelectionOf(rect, &holding));
}

// A tool change shows the new tool's cursor and ends an edit unselected.
TEST_F(PageViewNotifyTest, ToolChangeSetsTheCursor)
{
    Open(YOM_TOOL_SELECTION);
    struct Case
    {
        uint32_t tool;
        bool passTools;
        uint32_t kind;
    };
    const Case cases[] = {{YOM_TOOL_PEN, true, 9}, {YOM_TOOL_ERASER, false, 11}, {YOM_TOOL_FILL, true, 21}};
    for (const Case& c : cases)
    {
        m_tools->SetTool(c.tool);
        // Both forms of the notification are covered: with the tools that changed and with null,
        // where the view has to find the current tool itself.
        m_view->OnEditorToolChanged(c.passTools ? m_tools.Get() : nullptr);
        EXPECT_EQ(m_view->GetShownCursorKind(), c.kind) << std::hex << c.tool;
    }
    YSASetTextObjectEditorCreator(&FakeEditor::Create);
    YDKPtr<YOMObject> text;
    YOMGlobals().objectFactory->CreateText(nullptr, 20, 20, 120, 60, 0.0f, 0xFF000000u, 0, YOM_COLOR_NONE, 255, L"",
                                           &text);
    Layer()->AppendChild(text);
    m_view->BeginTextEditing(text);
    ASSERT_TRUE(m_view->IsTextEditing());
    m_tools->SetTool(YOM_TOOL_PEN);
    m_view->OnEditorToolChanged(m_tools);
    EXPECT_FALSE(m_view->IsTextEditing());
    // The editor holds the text "old", so the object is not removed. The empty selection therefore
    // comes from how the edit ended, not from a missing object.
    EXPECT_EQ(SelectedCount(), 0u);
}

TEST_F(PageViewNotifyTest, CursorOverHandlesAndFeatures)
{
    Open(YOM_TOOL_SELECTION);
    YDKPtr<YOMObject> rect = Put(100, 60, 200, 140);
    YDKPtr<YOMObject> linked = Put(20, 150, 60, 190);
    // The two objects differ in one value: here the click feature is not the drag feature, which
    // gives its own cursor, while on the other object both are the same.
    linked->SetMetadata(L"ONCLICK", Text(L"HYPERLINK"), 0);
    linked->SetMetadata(L"ONDRAG", Text(L"CLONE"), 0);
    YDKPtr<YOMObject> cloned = Put(240, 150, 280, 190);
    cloned->SetMetadata(L"ONCLICK", Text(L"CLONE"), 0);
    cloned->SetMetadata(L"ONDRAG", Text(L"CLONE"), 0);
    EXPECT_EQ(CursorAt(40, 170), 20u) << "a click and a drag feature that differ";
    EXPECT_EQ(CursorAt(260, 170), 19u) << "clone both ways";
    EXPECT_EQ(CursorAt(150, 100), 3u) << "an object";
    EXPECT_EQ(CursorAt(5, 5), 4u) << "the empty page";

    // Handles 0 to 3 run clockwise from the top-left corner; turned by 90
    // degrees each takes the cursor two handles on.
    YDKPtr<YOMObject> selection = Selection();
    struct Case
    {
        float angle;
        uint32_t kinds[4];
    };
    const Case cases[] = {{0, {1, 6, 2, 5}}, {90, {2, 5, 1, 6}}};
    for (const Case& c : cases)
    {
        rect->SetBounds(100, 60, 200, 140, c.angle);
        Select(rect);
        // The frame follows the turned object, as after a turn by its handle.
        selection->SetChildFlags(rect, c.angle != 0 ? 0x44 : 0);
        // The flags must be set and the selection refreshed before the handle points are read, or
        // they would be those of the frame as it was before the turn.
        selection->RefreshSelection();
        YDKPtr<YOSTransform> transform;
        m_view->GetViewTransform(3, &transform);
        YOSPOINT handles[YOM_HANDLE_COUNT];
        ASSERT_TRUE(selection->GetHandlePoints(transform, handles));
        for (uint32_t i = 0; i < 4; ++i)
            EXPECT_EQ(CursorAt(handles[i].x, handles[i].y), c.kinds[i]) << c.angle << " handle " << i;
        EXPECT_EQ(CursorAt(handles[8].x, handles[8].y), 7u) << "rotation handle at " << c.angle;
    }
    // A rubber band shows the pointer.
    m_view->SetNotifySelectionState(YSA_INPUT_MOUSE, 2);
    // The same point gave the object cursor earlier. The selection state comes before whatever
    // lies under the mouse, and is set back to 0 afterwards.
    EXPECT_EQ(CursorAt(150, 100), 4u);
    m_view->SetNotifySelectionState(YSA_INPUT_MOUSE, 0);
}

// ---- in-place text editing

class PageViewTextEditTest : public PageViewNotifyTest
{
protected:
    void SetUp() override
    {
        PageViewNotifyTest::SetUp();
        // Installed after the base fixture is up; its TearDown takes the creator out again, so the
        // other tests do not get the fake editor.
        YSASetTextObjectEditorCreator(&FakeEditor::Create);
    }
    YDKPtr<YOMObject> PutText(float x1, float y1, float x2, float y2)
    {
        YDKPtr<YOMObject> text;
        YOMGlobals().objectFactory->CreateText(nullptr, x1, y1, x2, y2, 0.0f, 0xFF000000u, 0, YOM_COLOR_NONE, 255,
                                               L"", &text);
        // Being on the page gives the text a parent, which makes the fake editor start with "old"
        // although the object's own text is empty. The undo reset lets a test check that editing
        // alone records no step.
        Layer()->AppendChild(text);
        m_document->ResetUndo();
        return text;
    }
};

TEST_F(PageViewTextEditTest, TextToolOpensTheEditorAtThePageZoom)
{
    Open(YOM_TOOL_TEXT);
    // The small slack keeps a rounding difference in the zoom from causing one step too many.
    while (m_view->GetZoom() < 2 - 0.0001f)
        m_view->ZoomIn();
    ASSERT_NEAR(m_view->GetZoom(), 2, 0.0001);
    const uint32_t count = Count();
    Drag({{50, 50}, {90, 60}, {120, 80}});
    ASSERT_TRUE(m_view->IsTextEditing());
    FakeEditor* editor = FakeEditor::last;
    ASSERT_NE(editor, nullptr);
    EXPECT_FLOAT_EQ(editor->zoom, 2);
    float w = 0, h = 0;
    editor->Frame()->GetSize(&w, &h);
    YOSPOINT a = {0, 0}, b = {0, 0};
    editor->Object()->GetGeometry(&a, &b, nullptr);
    // The expected size follows the same rounding as the editor's constructor, at a zoom of 2. One
    // pixel of difference is allowed.
    EXPECT_NEAR(w, std::floor(std::fabs(b.x - a.x) * 2), 1);
    EXPECT_NEAR(h, std::ceil(std::fabs(b.y - a.y) * 2), 1);
    EXPECT_TRUE(editor->Frame()->IsVisible());
    EXPECT_EQ(Count(), count) << "joins the page when the edit ends";
    // The page's paragraph commands reach the open editor.
    EXPECT_EQ(m_view->ExecuteCommand(YOM_COMMAND_PARAGRAPH_CENTER, nullptr), 1u);
    // The commands map to the editor's own alignment values: centre is 2 and right is 1.
    EXPECT_EQ(editor->alignment, 2);
    EXPECT_EQ(m_view->ExecuteCommand(YOM_COMMAND_PARAGRAPH_RIGHT, nullptr), 1u);
    EXPECT_EQ(editor->alignment, 1);

    // "Hello", then Escape: added and selected.
    editor->text = L"Hello";
    m_view->OnTextEditorDone();
    EXPECT_FALSE(m_view->IsTextEditing());
    EXPECT_EQ(FakeEditor::released, 1);
    ASSERT_EQ(Count(), count + 1);
    EXPECT_EQ(SelectedCount(), 1u);
    EXPECT_EQ(m_tools->GetTool(nullptr), YOM_TOOL_SELECTION) << "selected for the selection tool";
    EXPECT_TRUE(m_document->CanUndo()) << "one undo step";
    // Ending the edit left the selection tool current, so the text tool has to be chosen again
    // before the next drag can open an editor.
    m_tools->SetTool(YOM_TOOL_TEXT);
    m_view->OnEditorToolChanged(m_tools);

    // Left empty: not added.
    Drag({{150, 100}, {200, 130}});
    ASSERT_TRUE(m_view->IsTextEditing());
    // The new text has no parent and was never typed into, so it is empty and the page keeps its
    // count.
    m_view->OnTextEditorDone();
    EXPECT_EQ(Count(), count + 1);
    // Without an editor the TEXT tool does nothing.
    YSASetTextObjectEditorCreator(nullptr);
    Drag({{150, 100}, {200, 130}});
    EXPECT_FALSE(m_view->IsTextEditing());
    EXPECT_EQ(Count(), count + 1);
}

TEST_F(PageViewTextEditTest, WhatEndsAnEdit)
{
    Open(YOM_TOOL_SELECTION);
    YDKPtr<YOMObject> first = PutText(20, 20, 120, 60);
    YDKPtr<YOMObject> second = PutText(20, 100, 120, 140);
    YDKPtr<YWSWindow> window;
    m_view->GetWindow(&window);
    struct Case
    {
        const char* name;
        // Each case is a function that ends the edit in its own way and restores what it
        // disturbed, so that the next case can begin an edit on the same view.
        std::function<void()> end;
        bool selected;
    };
    const Case cases[] = {
        {"Escape", [&] { m_view->OnTextEditorDone(); }, true},
        {"a press on the frame", [&] { m_view->OnTextEditorFramePressed(YSA_INPUT_MOUSE, 1, 1); }, true},
        {"a press on a handle", [&] { m_view->OnTextEditorHandlePressed(YSA_INPUT_MOUSE, 2, 1, 1); }, true},
        {"another view active", [&] { m_view->SetActive(0); }, false},
        {"the view hidden",
         [&] {
             window->Show(0);
             m_view->OnWindowShow(window);
             // The window is shown again here because the next case needs a visible view. The edit
             // has already been ended by the notification above.
             window->Show(1);
         },
         false},
        {"a press on the canvas", [&] { Drag({{250, 180}}); }, false},
        {"the document detached",
         [&] {
             m_view->SetDocument(nullptr);
             // The document is attached again at once, since the checks after the case and those
             // that follow still work on it.
             m_view->SetDocument(m_document);
         },
         false},
    };
    for (const Case& c : cases)
    {
        // Clears what the case before selected; otherwise a case that expects no selection could
        // find an old one.
        m_view->DeselectAll();
        m_view->BeginTextEditing(first);
        ASSERT_TRUE(m_view->IsTextEditing()) << c.name;
        // The text itself is hidden while the editor's frame stands in its place. Each way of
        // ending the edit has to bring it back.
        EXPECT_FALSE(first->IsVisible()) << "hidden while edited";
        c.end();
        EXPECT_FALSE(m_view->IsTextEditing()) << c.name;
        EXPECT_TRUE(first->IsVisible()) << c.name;
        EXPECT_EQ(SelectedCount(), c.selected ? 1u : 0u) << c.name;
    }

    // A second edit commits the first without selecting it.
    const int released = FakeEditor::released;
    m_view->BeginTextEditing(first);
    m_view->BeginTextEditing(second);
    // Exactly one release more: the first editor is gone and the second is still open.
    EXPECT_EQ(FakeEditor::released, released + 1);
    EXPECT_TRUE(first->IsVisible());
    EXPECT_FALSE(second->IsVisible());
    EXPECT_EQ(FakeEditor::last->Object(), second.Get());

    // Hiding while edited is no step of the history.
    EXPECT_FALSE(m_document->CanUndo());
    // Emptying an existing text removes its object.
    const uint32_t count = Count();
    // The object has a parent, so committing it empty takes it off the page. That leaves nothing
    // to select, although this way of ending would normally select the text.
    FakeEditor::last->text.clear();
    m_view->OnTextEditorDone();
    EXPECT_EQ(Count(), count - 1);
    EXPECT_EQ(SelectedCount(), 0u);
}

// A view let go of while editing ends the edit first, keeping the text.
TEST_F(PageViewTextEditTest, ViewReleasedWhileEditing)
{
    Open(YOM_TOOL_SELECTION);
    YDKPtr<YOMObject> text = PutText(20, 20, 120, 60);
    m_view->BeginTextEditing(text);
    ASSERT_TRUE(m_view->IsTextEditing());
    FakeEditor::last->text = L"kept";
    // The manager and the fixture's list each let go of the view, and the pointer is then set to
    // null, which keeps TearDown from using a view that is gone.
    m_manager->SetActiveView(nullptr);
    m_views.clear();
    m_view = nullptr;
    // As many editors released as made means that the view left none behind.
    EXPECT_EQ(FakeEditor::released, FakeEditor::made);
    EXPECT_TRUE(text->IsVisible());
    YDKPtr<YOMObject> parent;
    text->GetParent(&parent);
    EXPECT_EQ(parent.Get(), Layer().Get());
}

TEST_F(PageViewTextEditTest, FocusLossReleasesAHeldButton)
{
    Open(YOM_TOOL_PEN);
    const uint32_t count = Count();
    Drag({{50, 50}, {80, 60}, {100, 70}}, YWS_INPUT_INFO_MOUSE, false);
    ASSERT_TRUE(m_view->IsInputDown(YSA_INPUT_MOUSE));
    // A finger is held down along with the mouse button, to show that losing the focus ends the
    // one and not the other.
    YWS_TOUCH_POINT touch = Touch(3, YWS_TOUCH_PRESSED, 200, 150);
    m_view->OnWindowTouchBegin(m_view->GetCanvas(), 0, 0, 1, &touch, 0);
    // Another window of the host takes the focus.
    YDKPtr<YWSWindow> other;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"OTHER", 0, 400, 50, 20, 0x9002, 0, m_host, &other));
    m_windows.push_back(other);
    other->SetFocusable(1);
    other->Show(1);
    other->SetFocus();
    // The focus moves by way of window messages, so the test pumps them until the canvas has
    // really lost it. The notification is then delivered directly.
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return !m_view->GetCanvas()->HasFocus(); }));
    m_view->OnWindowFocusChanged(m_view->GetCanvas());
    EXPECT_FALSE(m_view->IsInputDown(YSA_INPUT_MOUSE));
    EXPECT_EQ(m_view->GetNumberOfInputsDown(YSA_NO_INPUT), 1u) << "the touch goes on";
    ASSERT_GE(Count(), count + 1);
    YDKPtr<YOMObject> stroke;
    Layer()->GetChild(count, &stroke);
    // As with a page change, the stroke ends near the previous point, (80, 60), and not at the
    // latest one.
    const YOSPOINT end = stroke->GetPoints()[stroke->GetPointCount() - 1];
    EXPECT_NEAR(end.x, 80, 1.0);
    EXPECT_NEAR(end.y, 60, 1.0);
    touch.state = YWS_TOUCH_RELEASED;
    m_view->OnWindowTouchEnd(m_view->GetCanvas(), 0, 0, 1, &touch, 0);
}

// ---- a runaway stroke

TEST_F(PageViewNotifyTest, RunawayStrokeIsCutAtTheLimit)
{
    Open(YOM_TOOL_PEN);
    RecordingPen* pen = new RecordingPen();
    m_view->SetObjectPen(pen, nullptr, 0, 0);
    Drag({{10, 10}, {11, 10}}, YWS_INPUT_INFO_MOUSE, false);
    ASSERT_EQ(pen->downs, 1);
    // The stroke stands just short of the limit: the move that reaches it
    // finishes the stroke and the next one starts where it ended.
    pen->points = YSA_STROKE_POINT_LIMIT - 2;
    for (float x : {12.0f, 13.0f, 14.0f})
    {
        const YOSPOINT p = Canvas(x, 10);
        const YWS_INPUT_INFO in = YWS_INPUT_INFO_MOUSE;
        m_view->OnWindowMouseMove(m_view->GetCanvas(), YWS_BUTTON_LEFT, p.x, p.y, in.kind, in.id, in.device,
                                  in.flags, 0);
    }
    EXPECT_EQ(pen->pointsAtUp.size(), 1u);
    // One stroke finished and two begun means that the cut happened once and the second stroke is
    // still open, without the button having been released.
    EXPECT_EQ(pen->downs, 2);
    // Asserted again although expected above, because the next line reads the first element and
    // must not run on an empty list.
    ASSERT_EQ(pen->pointsAtUp.size(), 1u);
    EXPECT_GE(pen->pointsAtUp[0], YSA_STROKE_POINT_LIMIT);
    EXPECT_TRUE(m_view->IsInputDown(YSA_INPUT_MOUSE)) << "the input goes on drawing";
    const YOSPOINT end = Canvas(14, 10);
    // The real release ends the second stroke, which gives the second recorded end.
    m_view->OnWindowMouseUp(m_view->GetCanvas(), YWS_BUTTON_LEFT, end.x, end.y, 1, -1, -1, 1, 0);
    EXPECT_EQ(pen->pointsAtUp.size(), 2u);
    // The pen is taken from the view first, and then the test gives up the reference it got from
    // creating it.
    m_view->SetObjectPen(nullptr, nullptr, 0, 0);
    pen->Release();
}
} // namespace notifytest
