// The in-place text editor on the real window system, graphics and object
// model of the test's X server: its size and mode at the page's zoom, the
// frame it draws and its handles, the presses it swallows and reports, the
// style going both ways between the rich edit and the text editor (from
// any thread), what CommitText writes and how one undo takes it back, the
// font dialog ended under it, the inputs it refuses, and the whole edit in
// a page view: a click with the TEXT tool, "Hello" typed, Escape.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include "RtfDocument.h"
#include "RtfReader.h"
#include "TextEditingTestSupport.h"
#include "YOMPageObjects.h"

namespace
{
using namespace texttest;

// The window-system and model environments are registered once for the
// program, in text_control_test.cpp.

class TextObjectEditorTest : public TextEditingTest
{
protected:
    void SetUp() override
    {
        TextEditingTest::SetUp();
        // A page for the objects; the page view stays out of it.
        m_document = Document(800, 600);
    }
    void TearDown() override
    {
        m_editor.Release();
        TextEditingTest::TearDown();
    }
    YWSWindow* Frame() const
    {
        YDKPtr<YWSWindow> frame;
        m_editor->GetFrame(&frame);
        return frame.Get();
    }
    YOSSIZE FrameSize() const
    {
        YOSSIZE size = {0, 0};
        Frame()->GetSize(&size.width, &size.height);
        return size;
    }
    // The rich edit's drawn size in pixels (its sizes are unscaled).
    YOSSIZE EditPixels(float zoom) const
    {
        YOSSIZE size = {0, 0};
        m_editor->GetEdit()->GetSize(&size.width, &size.height);
        return {std::round(size.width * zoom), std::round(size.height * zoom)};
    }
    GdkWindow* EditWindow()
    {
        float w = 0, h = 0;
        m_editor->GetEdit()->GetSize(&w, &h);
        const YOSPOINT at = OnScreen(m_editor->GetEdit(), 4, 4);
        GdkWindow* window = nullptr;
        WidgetAt(static_cast<int>(at.x), static_cast<int>(at.y), &window);
        return window;
    }
    YDKPtr<YSATextObjectEditorWindowImpl> m_editor;
};

TEST_F(TextObjectEditorTest, TheRichEditTakesTheBoxAtThePageZoom)
{
    struct Case
    {
        const char* name;
        float zoom;
        YOSRECT box;
        bool onPage;
        bool growing;
    };
    const Case cases[] = {
        {"on a page, zoom 1", 1.0f, {10, 10, 130.6f, 50}, true, false},
        {"on a page, zoom 2", 2.0f, {10, 10, 130.6f, 50}, true, false},
        {"dragged out wide", 2.0f, {10, 10, 210, 40}, false, false},
        {"clicked: narrower than the font size", 1.0f, {10, 10, 20, 40}, false, true},
        {"no box at all", 2.0f, {10, 10, 10, 10}, true, true},
    };
    for (const Case& c : cases)
    {
        RecordingNotify notify(c.zoom);
        YDKPtr<YOMObject> text = MakeText(c.box.left, c.box.top, c.box.right, c.box.bottom, kHelloRtf, c.onPage);
        m_editor = Edit(text, notify);
        ASSERT_FALSE(m_editor.IsNull()) << c.name;
        EXPECT_EQ(m_editor->IsGrowing(), c.growing) << c.name;
        EXPECT_EQ(m_editor->GetMargin(), 14.0f);
        // A growing edit takes its size once its text is laid out.
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return EditPixels(c.zoom).width > 1; })) << c.name;
        const YOSSIZE edit = EditPixels(c.zoom);
        if (!c.growing)
            EXPECT_EQ(edit.width, std::floor(c.zoom * (c.box.right - c.box.left))) << c.name;
        else
            EXPECT_GT(edit.width, 1.0f) << c.name << ": as wide as its text";
        // At least one line, however small the box.
        EXPECT_GE(edit.height, std::ceil(c.zoom * (c.box.bottom - c.box.top))) << c.name;
        EXPECT_GT(edit.height, 8 * c.zoom) << c.name;
        ASSERT_TRUE(yoreltest::PumpUntil([&] {
            const YOSSIZE e = EditPixels(c.zoom), f = FrameSize();
            return f.width == e.width + 28 && f.height == e.height + 28;
        })) << c.name << ": the frame is the edit and its margins";
        EXPECT_EQ(PlainOf(m_editor->GetEdit()), "Hello") << c.name;
        m_editor.Release();
    }

    // A visible outline wider than the margin widens it.
    RecordingNotify notify(1.0f);
    YDKPtr<YOMObject> framed;
    YOMGlobals().objectFactory->CreateText(nullptr, 10, 10, 200, 60, 0.0f, 19.5f, 0xFF0000FFu, 0, YOM_COLOR_NONE, 255,
                                           kHelloRtf, &framed);
    m_editor = Edit(framed, notify);
    ASSERT_FALSE(m_editor.IsNull());
    EXPECT_EQ(m_editor->GetMargin(), 20.0f);
}

TEST_F(TextObjectEditorTest, TheFrameDrawsItsOutlineAndFourRoundHandles)
{
    RecordingNotify notify(1.0f);
    YDKPtr<YOMObject> text = MakeText(10, 10, 200, 60, kHelloRtf);
    const uint32_t red = 0xFFD00000u, green = 0xFF00C000u;
    m_editor = Edit(text, notify, 40, 60, red, green);
    ASSERT_FALSE(m_editor.IsNull());
    Frame()->Update();
    yoreltest::PumpFor(std::chrono::milliseconds(100));
    const YOSSIZE size = FrameSize();
    const float b = 7;
    auto pixel = [&](float x, float y) {
        const YOSPOINT at = OnScreen(Frame(), x, y);
        return yoreltest::ScreenPixel(static_cast<int>(at.x), static_cast<int>(at.y));
    };
    const YOSPOINT corners[] = {{b, b}, {size.width - b, b}, {size.width - b, size.height - b}, {b, size.height - b}};
    for (const YOSPOINT& c : corners)
    {
        EXPECT_TRUE(Near(pixel(c.x, c.y), green & 0xFFFFFF, 40)) << c.x << "," << c.y << ": the handle's fill";
        // Round: the circle's edge at radius 5 straight out, the box's corner
        // beyond it diagonally is not drawn.
        const float dx = c.x < size.width / 2 ? -1.0f : 1.0f, dy = c.y < size.height / 2 ? -1.0f : 1.0f;
        const uint32_t beyond = pixel(c.x + dx * 4.2f, c.y + dy * 4.2f);
        EXPECT_FALSE(Near(beyond, green & 0xFFFFFF, 40)) << "no square corner of fill";
    }
    // The frame line between the handles.
    EXPECT_TRUE(Near(pixel(size.width / 2, b), red & 0xFFFFFF, 60));
    EXPECT_TRUE(Near(pixel(b, size.height / 2), red & 0xFFFFFF, 60));
    const YOSPOINT origin = OnScreen(Frame(), 0, 0);
    yoreltest::SaveScreen("text_editor_frame.png", static_cast<int>(origin.x) - 10, static_cast<int>(origin.y) - 10,
                          static_cast<int>(size.width) + 20, static_cast<int>(size.height) + 20);
}

TEST_F(TextObjectEditorTest, HandlesHitTestWithMirroredKindsAndCursors)
{
    struct Case
    {
        const char* name;
        YOSPOINT first, second;
        float angle;
        uint32_t kinds[4];
    };
    const Case cases[] = {
        {"as drawn", {10, 10}, {200, 60}, 0, {0, 2, 4, 6}},
        {"mirrored in x", {200, 10}, {10, 60}, 0, {2, 0, 6, 4}},
        {"mirrored in both", {200, 60}, {10, 10}, 0, {4, 6, 0, 2}},
        {"mirrored in y", {10, 60}, {200, 10}, 0, {6, 4, 2, 0}},
        {"upside down", {10, 10}, {200, 60}, 180, {6, 4, 0, 2}},
    };
    for (const Case& c : cases)
    {
        RecordingNotify notify(1.0f);
        YDKPtr<YOMObject> text = MakeText(10, 10, 200, 60, kHelloRtf);
        text->SetGeometry(c.first, c.second, c.angle);
        YOSPOINT a = {0, 0}, b = {0, 0};
        float angle = 0;
        text->GetGeometry(&a, &b, &angle);
        ASSERT_EQ(a.x, c.first.x) << c.name << ": the model keeps the corners as given";
        m_editor = Edit(text, notify);
        ASSERT_FALSE(m_editor.IsNull());
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(m_editor->HandleKind(i), c.kinds[i]) << c.name << " handle " << i;
        m_editor.Release();
    }

    RecordingNotify notify(1.0f);
    m_editor = Edit(MakeText(10, 10, 200, 60, kHelloRtf), notify);
    const YOSSIZE size = FrameSize();
    const float m = 7;
    struct Point
    {
        float x, y;
        int32_t handle;
        uint32_t cursor;
    };
    const Point points[] = {
        {m, m, 0, 1},
        {size.width - m, m, 1, 2},
        {size.width - m, size.height - m, 2, 1},
        {m, size.height - m, 3, 2},
        {m + 4.9f, m, 0, 1},
        {m + 5, m, -1, 3},
        {size.width / 2, m, -1, 3},
        {1, 1, -1, 3},
    };
    for (const Point& p : points)
    {
        EXPECT_EQ(m_editor->HitTestHandle(p.x, p.y), p.handle) << p.x << "," << p.y;
        EXPECT_EQ(m_editor->CursorKindAt(p.x, p.y), p.cursor) << p.x << "," << p.y;
    }
}

TEST_F(TextObjectEditorTest, TheOpeningPressIsSwallowedALaterOneReported)
{
    YDKPtr<YOMObject> text = MakeText(10, 10, 200, 60, kHelloRtf);
    {
        // Half a long double-click time: every press now is the opening one's twin.
        DoubleClickTime slow(60000);
        RecordingNotify notify(1.0f);
        m_editor = Edit(text, notify);
        ASSERT_FALSE(m_editor.IsNull());
        m_editor->OnWindowMouseDown(Frame(), YWS_BUTTON_LEFT, 3, 3, 1, -1, -1, 1, 0);
        const YOSPOINT margin = OnScreen(Frame(), FrameSize().width / 2, 3);
        int x = 0, y = 0;
        GdkWindow* gdk = yoreltest::WindowUnderPointer(static_cast<int>(margin.x), static_cast<int>(margin.y), &x, &y);
        ASSERT_NE(gdk, nullptr);
        yoreltest::Click(gdk, x, y, 1);
        yoreltest::PumpFor(std::chrono::milliseconds(100));
        EXPECT_TRUE(notify.presses.empty());
        m_editor.Release();
    }
    DoubleClickTime fast(2);
    RecordingNotify notify(1.0f);
    const uint32_t made = g_oSystem->GetTickCount();
    m_editor = Edit(text, notify, 40, 60);
    ASSERT_FALSE(m_editor.IsNull());
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return g_oSystem->GetTickCount() - made > 5; }));
    // A real click on the margin, away from the handles.
    const YOSSIZE size = FrameSize();
    const YOSPOINT at = OnScreen(Frame(), size.width / 2, 3);
    int lx = 0, ly = 0;
    GdkWindow* gdk = yoreltest::WindowUnderPointer(static_cast<int>(at.x), static_cast<int>(at.y), &lx, &ly);
    ASSERT_NE(gdk, nullptr);
    yoreltest::Click(gdk, lx, ly, 1);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return !notify.presses.empty(); }));
    EXPECT_EQ(notify.presses[0].input, 0xFFFEu);
    EXPECT_EQ(notify.presses[0].handle, 0xFFFFFFFFu) << "the frame, no handle";
    EXPECT_NEAR(notify.presses[0].x, 40 + size.width / 2, 1) << "in the parent's coordinates";
    EXPECT_NEAR(notify.presses[0].y, 63, 1);
    // A handle; and a touch point pressed.
    m_editor->OnWindowMouseDown(Frame(), YWS_BUTTON_LEFT, size.width - 7, size.height - 7, 1, -1, -1, 1, 0);
    ASSERT_EQ(notify.presses.size(), 2u);
    EXPECT_EQ(notify.presses[1].handle, 4u);
    YWS_TOUCH_POINT touch = {};
    touch.state = YWS_TOUCH_PRESSED;
    touch.canvasCurrent = {7, 7};
    m_editor->OnWindowTouchBegin(Frame(), 0, 0, 1, &touch, 0);
    ASSERT_EQ(notify.presses.size(), 3u);
    EXPECT_EQ(notify.presses[2].input, 0u);
    EXPECT_EQ(notify.presses[2].handle, 0u);

    // Escape in the rich edit ends the edit.
    GdkWindow* edit = EditWindow();
    ASSERT_NE(edit, nullptr);
    PressKey(edit, GDK_KEY_Escape);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return notify.done == 1; }));
}

TEST_F(TextObjectEditorTest, StylesGoBothWaysAndTheirEchoIsNotAppliedBack)
{
    RecordingNotify notify(1.0f);
    YDKPtr<YOMObject> text = MakeText(10, 10, 300, 60, kTwoSizesRtf);
    m_editor = Edit(text, notify);
    ASSERT_FALSE(m_editor.IsNull());
    YWSRichEditWindow* edit = m_editor->GetEdit();
    // The caret's style is published at once; the bar follows.
    EXPECT_NE(TextEditor()->GetStyleFlags() & YOM_TEXT_PROPERTY_SIZE, 0u);
    EXPECT_EQ(TextEditor()->GetFontSize(), 24.0f);
    ASSERT_TRUE(TextEditor()->HasTextControl());
    // A bar over the real text editor, as the hook makes one.
    YDKPtr<YSATextControlWindowImpl> bar;
    bar.Attach(YSATextControlWindowImpl::Create(TextEditor(), nullptr, Parent(), Frame()));
    ASSERT_FALSE(bar.IsNull());
    bar->ShowAbove(Frame());
    YWSWindow* sizes = bar->GetControlWindow(L"DROP_DOWN_FONT_SIZE");
    EXPECT_EQ(sizes->GetSelection(), 10u) << "24 points, the eleventh size";
    // Two sizes selected: no size published, the bar shows none.
    edit->SetTextSelection(0, -1);
    Settle();
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return sizes->GetSelection() == YWS_ID_NONE; }));
    EXPECT_EQ(TextEditor()->GetStyleFlags() & YOM_TEXT_PROPERTY_SIZE, 0u);
    EXPECT_NE(TextEditor()->GetStyleFlags() & YOM_TEXT_PROPERTY_FACE, 0u);
    EXPECT_GE(notify.changed, 1);
    // The publications' echoes changed nothing of the text.
    EXPECT_FALSE(m_editor->HasTextChanged());
    EXPECT_EQ(RichOf(edit), kTwoSizesRtf);

    // A change from the bar's side reaches the selection.
    TextEditor()->SetTextStyle(YWS_TEXT_BOLD, YWS_TEXT_BOLD);
    uint32_t values = 0, mask = 0;
    ASSERT_TRUE(yoreltest::PumpUntil([&] {
        edit->GetTextStyle(&values, &mask);
        return (values & mask & YWS_TEXT_BOLD) != 0;
    }));
    EXPECT_TRUE(m_editor->HasTextChanged());
    EXPECT_EQ(m_editor->GetApplyThread(), std::this_thread::get_id());
    // Once: its echo is no second change.
    Settle();
    EXPECT_EQ(edit->CanUndo(), 1);
    edit->Undo();
    EXPECT_FALSE(edit->CanUndo()) << "one step for the bold";

    // From a worker thread: applied on the GTK thread.
    edit->SetTextSelection(0, 5);
    Settle();
    std::thread worker([&] { TextEditor()->SetFontSize(36); });
    worker.join();
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return edit->GetFontSize() == 36u; }));
    EXPECT_EQ(m_editor->GetApplyThread(), std::this_thread::get_id());
    // Sizes the rich edit cannot take leave it alone.
    TextEditor()->SetFontSize(5000);
    Settle();
    EXPECT_EQ(edit->GetFontSize(), 36u);
}

TEST_F(TextObjectEditorTest, ANewTextTakesTheBarsStyle)
{
    TextEditor()->SetState(YOM_TEXT_PROPERTIES_ALL, YOM_TEXT_PROPERTIES_ALL, L"DejaVu Serif", 28, 0xFF0000C0u,
                           YWS_TEXT_ITALIC, YWS_TEXT_STYLES, 2, 0);
    RecordingNotify notify(1.0f);
    YDKPtr<YOMObject> text = MakeText(10, 10, 10, 10, L"", false);
    m_editor = Edit(text, notify);
    ASSERT_FALSE(m_editor.IsNull());
    EXPECT_TRUE(m_editor->IsGrowing());
    TypeKeys(EditWindow(), "Hi");
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return PlainOf(m_editor->GetEdit()) == "Hi"; }));
    YWSRichEditWindow* edit = m_editor->GetEdit();
    edit->SetTextSelection(0, -1);
    EXPECT_EQ(edit->GetFontSize(), 28u);
    EXPECT_EQ(edit->GetTextColor(), 0xFF0000C0u);
    EXPECT_EQ(edit->GetParagraphAlignment(), 2);
    uint32_t values = 0, mask = 0;
    edit->GetTextStyle(&values, &mask);
    EXPECT_EQ(values & mask & YWS_TEXT_ITALIC, YWS_TEXT_ITALIC);
    // It grew with its text, and is written back with the box it grew to.
    YDKPtr<YOMObject> out;
    ASSERT_TRUE(m_editor->CommitText(1, &out));
    float w = 0, h = 0;
    YOMAs<YOMTextObject>(out.Get())->GetTextBoxSize(&w, &h);
    float ew = 0, eh = 0;
    edit->GetClientSize(&ew, &eh);
    EXPECT_EQ(w, std::ceil(ew - 0.001f));
    EXPECT_GT(w, 10.0f);
}

TEST_F(TextObjectEditorTest, CommitWritesOnlyAChangeAndOneUndoTakesItBack)
{
    YDKPtr<YOMObject> text = MakeText(10, 10, 130.6f, 50, kHelloRtf);
    float boxW = 0, boxH = 0;
    YOMAs<YOMTextObject>(text.Get())->GetTextBoxSize(&boxW, &boxH);
    const uint64_t before = m_document->GetChangeCount();
    {
        // Untouched: nothing written, not even the box.
        RecordingNotify notify(2.0f);
        m_editor = Edit(text, notify);
        m_editor->GetEdit()->SetTextSelection(0, 3);
        Settle();
        EXPECT_FALSE(m_editor->HasTextChanged());
        YDKPtr<YOMObject> out;
        ASSERT_TRUE(m_editor->CommitText(1, &out));
        EXPECT_EQ(out.Get(), text.Get());
        EXPECT_EQ(m_document->GetChangeCount(), before);
        EXPECT_FALSE(m_document->CanUndo());
        m_editor.Release();
    }
    // Changed: the writer's RTF of the new text, the larger box width.
    RecordingNotify notify(1.0f);
    m_editor = Edit(text, notify);
    m_editor->GetEdit()->SetTextSelection(5, 5);
    TypeKeys(EditWindow(), "!");
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return PlainOf(m_editor->GetEdit()) == "Hello!"; }));
    EXPECT_TRUE(m_editor->HasTextChanged());
    EXPECT_FALSE(m_editor->CommitText(0, nullptr));
    YDKPtr<YOMObject> out;
    ASSERT_TRUE(m_editor->CommitText(0, &out));
    EXPECT_EQ(TextOfObject(text), kHelloRtf) << "without apply nothing is written";
    out.Release();
    ASSERT_TRUE(m_editor->CommitText(1, &out));
    // What the RTF writer makes of the same runs.
    std::string runs;
    PangoAttrList* attributes = nullptr;
    RtfDocument expected;
    expected.FromMarkup(RtfReader(YDKToUTF8(L"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs24 Hello!\\par}"))
                            .markup);
    expected.GetTextAndAttributes(&runs, &attributes);
    RtfDocument written;
    written.FromTextAndAttributes(runs, attributes);
    pango_attr_list_unref(attributes);
    EXPECT_EQ(YDKToUTF8(TextOfObject(text).c_str()), YDKToUTF8(written.GetRtfWide().c_str()));
    float w = 0, h = 0;
    YOMAs<YOMTextObject>(text.Get())->GetTextBoxSize(&w, &h);
    EXPECT_FLOAT_EQ(w, boxW) << "the larger of the box and the edit";
    ASSERT_TRUE(m_document->CanUndo());
    ASSERT_TRUE(m_document->Undo());
    EXPECT_EQ(TextOfObject(text), kHelloRtf) << "one undo: the old text";
    EXPECT_FALSE(m_document->CanUndo());
    m_editor.Release();

    // Emptied: the object leaves its page; one undo brings it back.
    RecordingNotify again(1.0f);
    m_editor = Edit(text, again);
    m_editor->SelectAll();
    m_editor->Clear();
    ASSERT_TRUE(m_editor->IsEmpty());
    out.Release();
    ASSERT_TRUE(m_editor->CommitText(1, &out));
    YDKPtr<YOMObject> parent;
    text->GetParent(&parent);
    EXPECT_TRUE(parent.IsNull());
    ASSERT_TRUE(m_document->Undo());
    text->GetParent(&parent);
    EXPECT_EQ(parent.Get(), Layer().Get());
    EXPECT_TRUE(text->IsVisible());
    EXPECT_EQ(TextOfObject(text), kHelloRtf);
    EXPECT_FALSE(m_document->CanUndo());
}

TEST_F(TextObjectEditorTest, EndingTheEditCloseTheFontDialogFirst)
{
    RecordingNotify notify(1.0f);
    m_editor = Edit(MakeText(10, 10, 200, 60, kHelloRtf), notify);
    ASSERT_FALSE(m_editor.IsNull());
    YDKPtr<YWSWindow> frame(Frame());
    YSATextObjectEditorWindowImpl* editor = m_editor.Get();
    bool returned = false;
    pagedialogs::Script script;
    script.Then("the font dialog", [&] { return editor->GetFontDialog() != nullptr; },
                [&] {
                    // The page view lets go of the editor: the dialog ends,
                    // the editor stays until the call returns.
                    m_editor.Release();
                    EXPECT_FALSE(returned);
                    EXPECT_FALSE(frame->IsDestroyed());
                });
    script.Run([&]() -> uint32_t {
        editor->ShowFontDialog();
        returned = true;
        return 0;
    });
    EXPECT_TRUE(returned);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return frame->IsDestroyed() != 0; }));
}

TEST_F(TextObjectEditorTest, TextItCannotReadOrHold)
{
    struct Case
    {
        const char* name;
        std::wstring rtf;
        const char* logged;
        std::string shown;
        bool readOnly;
    };
    std::wstring huge = L"{\\rtf1 ";
    huge.append(16u * 1024u * 1024u, L'a');
    huge += L"}";
    // Nested deeper than the reader follows.
    const std::wstring deep = L"{\\rtf1 " + std::wstring(300, L'{') + L"hello" + std::wstring(300, L'}') + L"}";
    const Case cases[] = {
        {"RTF the reader refuses", deep, "cannot be read", "hello", false},
        {"over 16 MiB", huge, "too large to edit", "", true},
    };
    for (const Case& c : cases)
    {
        RecordingNotify notify(1.0f);
        YDKPtr<YOMObject> text = MakeText(10, 10, 200, 60, c.rtf.c_str());
        yoreltest::LoggedLines(YOS_LOG_ERROR, c.logged);
        m_editor = Edit(text, notify);
        ASSERT_FALSE(m_editor.IsNull()) << c.name;
        EXPECT_EQ(yoreltest::LoggedLines(YOS_LOG_ERROR, c.logged).size(), 1u) << c.name;
        EXPECT_EQ(PlainOf(m_editor->GetEdit()), c.shown) << c.name;
        EXPECT_FALSE(m_editor->IsEmpty()) << c.name << ": the object keeps its text";
        const uint64_t before = m_document->GetChangeCount();
        YDKPtr<YOMObject> out;
        ASSERT_TRUE(m_editor->CommitText(1, &out));
        EXPECT_EQ(m_document->GetChangeCount(), before) << c.name << ": nothing written";
        if (c.readOnly)
        {
            TypeKeys(EditWindow(), "x");
            EXPECT_EQ(PlainOf(m_editor->GetEdit()), "") << "read-only";
            ASSERT_TRUE(m_editor->CommitText(1, &out));
            EXPECT_EQ(m_document->GetChangeCount(), before);
        }
        else
        {
            // A change of the user's is written.
            m_editor->GetEdit()->SetTextSelection(-1, -1);
            TypeKeys(EditWindow(), "x");
            ASSERT_TRUE(m_editor->CommitText(1, &out));
            EXPECT_GT(m_document->GetChangeCount(), before);
        }
        m_editor.Release();
    }
}

// ---- the whole edit in a page view

class TextEditingPageViewTest : public TextEditingTest
{
};

TEST_F(TextEditingPageViewTest, TheTextToolClickTypesAndEscapeLeavesAnObject)
{
    Open(YOM_TOOL_TEXT);
    const uint32_t count = Count();
    // A click on the page with the TEXT tool.
    const YOSPOINT page = {60, 60};
    YOSPOINT screen = Canvas(page.x, page.y);
    g_oWindowSystem->ClientToScreen(m_view->GetCanvas(), &screen);
    int lx = 0, ly = 0;
    GdkWindow* canvas = yoreltest::WindowUnderPointer(static_cast<int>(screen.x), static_cast<int>(screen.y), &lx, &ly);
    ASSERT_NE(canvas, nullptr);
    yoreltest::Click(canvas, lx, ly, 1);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_view->IsTextEditing(); }));
    YDKPtr<YSATextObjectEditorWindow> open;
    ASSERT_TRUE(m_view->GetTextEditor(&open));
    auto* editor = static_cast<YSATextObjectEditorWindowImpl*>(open.Get());
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return TextEditor()->HasTextControl(); }));
    const YOSPOINT at = OnScreen(editor->GetEdit(), 4, 4);
    GdkWindow* edit = nullptr;
    WidgetAt(static_cast<int>(at.x), static_cast<int>(at.y), &edit);
    ASSERT_NE(edit, nullptr);
    TypeKeys(edit, "Hello");
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return PlainOf(editor->GetEdit()) == "Hello"; }));
    // The open editor and its bar, for people.
    yoreltest::PumpFor(std::chrono::milliseconds(200));
    YDKPtr<YWSWindow> frame;
    editor->GetFrame(&frame);
    const YOSPOINT origin = OnScreen(frame, 0, 0);
    yoreltest::SaveScreen("text_editing_page_view.png", std::max(0, static_cast<int>(origin.x) - 60),
                          std::max(0, static_cast<int>(origin.y) - 80), 560, 240);
    open.Release();
    PressKey(edit, GDK_KEY_Escape);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return !m_view->IsTextEditing(); }));
    ASSERT_EQ(Count(), count + 1);
    YDKPtr<YOMObject> made;
    ASSERT_TRUE(Layer()->GetChild(count, &made));
    EXPECT_EQ(made->GetType(), YOM_OBJECT_TEXT);
    EXPECT_TRUE(made->IsVisible());
    // Its text reads back "Hello".
    YDKPtr<YWSRichEditWindow> reader;
    ASSERT_TRUE(g_oWindowFactory->CreateRichEdit(L"READER", 0, 0, 100, 20, 0x20001002, 0, m_view->GetCanvas(),
                                                 TextOfObject(made).c_str(), nullptr, &reader));
    EXPECT_EQ(PlainOf(reader), "Hello");
    reader->Destroy();
    ASSERT_TRUE(m_document->CanUndo()) << "one undo step";

    // A double click on it opens the editor again with that text: the
    // first click opens it, the second lands on it (a double-click time
    // no machine's load outlasts).
    DoubleClickTime slow(60000);
    YOSRECT bounds = made->GetBoundingRect();
    YOSPOINT inside = Canvas((bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2);
    g_oWindowSystem->ClientToScreen(m_view->GetCanvas(), &inside);
    for (int click = 0; click < 2; ++click)
    {
        GdkWindow* under =
            yoreltest::WindowUnderPointer(static_cast<int>(inside.x), static_cast<int>(inside.y), &lx, &ly);
        ASSERT_NE(under, nullptr);
        yoreltest::Click(under, lx, ly, 1);
        if (click == 0)
        {
            ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_view->IsTextEditing(); }));
        }
    }
    ASSERT_TRUE(m_view->GetTextEditor(&open));
    editor = static_cast<YSATextObjectEditorWindowImpl*>(open.Get());
    EXPECT_EQ(PlainOf(editor->GetEdit()), "Hello");
    yoreltest::PumpFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(m_view->IsTextEditing()) << "the double click's second press is swallowed";
    EXPECT_FALSE(made->IsVisible()) << "hidden under its editor";

    // Emptied: the object leaves the page, and one undo brings it back shown.
    editor->SelectAll();
    editor->Clear();
    open.Release();
    m_view->OnTextEditorDone();
    EXPECT_FALSE(m_view->IsTextEditing());
    EXPECT_EQ(Count(), count);
    ASSERT_TRUE(m_document->Undo());
    ASSERT_EQ(Count(), count + 1);
    YDKPtr<YOMObject> back;
    ASSERT_TRUE(Layer()->GetChild(count, &back));
    EXPECT_TRUE(back->IsVisible());
    EXPECT_EQ(TextOfObject(back), TextOfObject(made));
}
} // namespace
