// The text editor: its initial style, which changes are announced with which
// bits, the whole style pushed at the caret, listeners that read the editor,
// the formatting bar through the factory hook, and the tool sets' empty text
// style.
#include <gtest/gtest.h>

#include <thread>

#include "CanvasViewTestSupport.h"
#include "YOMEditorToolsImpl.h"
#include "YOMTextEditorImpl.h"

namespace
{
using canvastest::CanvasCore;

// Counts the editor's casts with their bits; `action` runs inside the call.
class TextEventRecorder final : public YOSEventListenerCallback
{
public:
    // The listener calls back into this object and the editor is held by a plain pointer, so the
    // editor must outlive the recorder. The tests declare the editor first, and locals are
    // destroyed in reverse order.
    explicit TextEventRecorder(YOMEditor* editor) : m_editor(editor)
    {
        g_oEventFactory->CreateEventListener(this, 0, &m_listener);
        EXPECT_TRUE(editor->AddListener(m_listener));
    }
    ~TextEventRecorder() override { m_editor->RemoveListener(m_listener); }
    void OnEvent(YOSEvent* event) override
    {
        const YOS_EVENT_RECORD* record = event->GetData();
        // The fatal form leaves OnEvent at once on a short record, so the cast below never reads
        // past its end.
        ASSERT_GE(record->size, sizeof(YOM_PROPERTY_EVENT_RECORD));
        EXPECT_EQ(event->GetCode(), YOSMakeEventId(YOMEventType(YOM_TYPE_DOCUMENT), 5, 0));
        // The event carries the editor as a YOMEditor pointer, which is why the recorder keeps
        // that type and not the implementation class.
        EXPECT_EQ(YOSEventData(record), static_cast<void*>(m_editor));
        bits.push_back(reinterpret_cast<const YOM_PROPERTY_EVENT_RECORD*>(record)->value);
        // The bits are stored before the action runs, so an action that looks at them already
        // finds the current event.
        if (action)
            action();
    }
    // What arrived since the last call.
    std::vector<uint32_t> Take()
    {
        std::vector<uint32_t> taken;
        // The swap leaves the member empty, so each check sees only the casts made since the
        // previous one.
        taken.swap(bits);
        return taken;
    }

    std::vector<uint32_t> bits;
    std::function<void()> action;

private:
    YOMEditor* m_editor;
    YDKPtr<YOSEventListener> m_listener;
};

// The returned pointer holds the only reference, so clearing it destroys the editor. The last step
// of the bar test depends on that.
YDKPtr<YOMTextEditorImpl> NewTextEditor()
{
    YDKPtr<YOMTextEditorImpl> editor;
    editor.Attach(new YOMTextEditorImpl());
    return editor;
}

// Gives "(none)" when the editor reports no face, which keeps that case apart from a face that is
// an empty string. The text is copied into the result before the YOSString is let go.
std::wstring FaceOf(YOMEditor* editor)
{
    YDKPtr<YOSString> face;
    if (!editor->GetFontFace(&face))
    {
        EXPECT_TRUE(face.IsNull());
        return L"(none)";
    }
    return face->GetBuffer();
}

TEST(TextEditor, AFreshEditorHoldsTheDefaultStyle)
{
    CanvasCore core;
    YDKPtr<YOMTextEditorImpl> editor = NewTextEditor();
    yoreltest::ExpectInterfaceContract(static_cast<YOMEditor*>(editor.Get()), {IID_YOMEditor});
    // 0x1F00 is 0x100 face, 0x200 size, 0x400 colour, 0x800 style and 0x1000 alignment. The
    // bullet's 0x2000 is missing, although GetBullet already answers 0.
    EXPECT_EQ(editor->GetStyleMask(), 0x1F00u);
    EXPECT_EQ(editor->GetStyleFlags(), 0x1F00u);
    EXPECT_EQ(FaceOf(editor), std::wstring(YDKGetDefaultFontName().GetBuffer()));
    EXPECT_NE(FaceOf(editor), L"");
    EXPECT_EQ(editor->GetFontSize(), 18.0f);
    EXPECT_EQ(editor->GetTextColor(), 0xFF000000u);
    EXPECT_EQ(editor->GetTextStyle(), 0u);
    EXPECT_EQ(editor->GetTextStyleMask(), 0u);
    EXPECT_EQ(editor->GetTextAlignment(), 0);
    EXPECT_EQ(editor->GetBullet(), 0);
    EXPECT_EQ(editor->GetUID(), 0xFFFFFFFFu);
    // No line style of its own.
    editor->SetStyleLineColor(0xFFFF0000u);
    EXPECT_EQ(editor->GetStyleLineColor(), 0u);
    EXPECT_EQ(editor->GetStyleLineWidth(), 0.0f);
    EXPECT_FALSE(editor->HasTextControl());
}

TEST(TextEditor, ASetterAnnouncesItsBitOnlyWhenTheValueChanges)
{
    CanvasCore core;
    YDKPtr<YOMTextEditorImpl> editor = NewTextEditor();
    TextEventRecorder events(editor.Get());
    struct Step
    {
        const char* what;
        std::function<void()> call;
        std::vector<uint32_t> posted;
    };
    // The steps run in order on one editor, so each starts from what the earlier ones left and
    // they cannot be reordered freely. The "same" steps for colour, alignment and bullet go
    // through the second setter name, which shows that both names work on one value.
    const Step steps[] = {
        {"size within 0.0001", [&] { editor->SetFontSize(18.00005f); }, {}},
        {"size beyond 0.0001", [&] { editor->SetFontSize(18.0002f); }, {0x200}},
        {"style", [&] { editor->SetTextStyle(1, 1); }, {0x800}},
        {"same style", [&] { editor->SetTextStyle(1, 1); }, {}},
        {"other mask", [&] { editor->SetTextStyle(1, 3); }, {0x800}},
        {"the default face", [&] { editor->SetFontFace(YDKGetDefaultFontName().GetBuffer()); }, {}},
        {"another face", [&] { editor->SetFontFace(L"Serif Test"); }, {0x100}},
        {"colour", [&] { editor->SetColor(0xFFFF0000u); }, {0x400}},
        {"same colour", [&] { editor->SetTextColor(0xFFFF0000u); }, {}},
        {"alignment", [&] { editor->SetAlignment(2); }, {0x1000}},
        {"same alignment", [&] { editor->SetTextAlignment(2); }, {}},
        // The bullet's bit is not held at first: the first value is news.
        {"first bullet", [&] { editor->SetBullet(0); }, {0x2000}},
        {"same bullet", [&] { editor->SetBullets(0); }, {}},
        {"bullet", [&] { editor->SetBullet(1); }, {0x2000}},
        {"no face", [&] { editor->SetFontFace(nullptr); }, {0x100}},
    };
    for (const Step& step : steps)
    {
        step.call();
        EXPECT_EQ(events.Take(), step.posted) << step.what;
    }
    // The first bullet added its bit: 0x1F00 with 0x2000 gives 0x3F00. Setting a null face at the
    // end did not take 0x100 away, so a set bit does not mean that a face is there.
    EXPECT_EQ(editor->GetStyleFlags(), 0x3F00u);
    EXPECT_EQ(editor->GetStyleMask(), 0x1F00u) << "the setters leave the mask";
    EXPECT_EQ(FaceOf(editor), L"(none)");
    const YOM_TEXT_STYLE style = editor->GetAllProperties();
    EXPECT_EQ(style.fontSize, 18.0002f);
    EXPECT_EQ(style.textStyle, 1u);
    EXPECT_EQ(style.textStyleMask, 3u);
    EXPECT_EQ(style.textColor, 0xFFFF0000u);
    EXPECT_EQ(style.alignment, 2);
    EXPECT_EQ(style.bullet, 1);
}

TEST(TextEditor, TheStyleAtTheCaretIsAnnouncedWholeWithTheBulletBit)
{
    CanvasCore core;
    YDKPtr<YOMTextEditorImpl> editor = NewTextEditor();
    TextEventRecorder events(editor.Get());
    // The stored values with no face, over an empty face: nothing.
    editor->SetAllProperties(0x1F00, 0x1F00, nullptr, 18.0f, 0xFF000000u, 0, 0, 0, 0);
    // Only the face differs, yet the cast carries all six bits, where SetFontFace would announce
    // 0x100 alone.
    EXPECT_EQ(events.Take(), std::vector<uint32_t>{0x3F00}) << "the default face is cleared";
    editor->SetAllProperties(0x1F00, 0x1F00, nullptr, 18.0f, 0xFF000000u, 0, 0, 0, 0);
    // A null face and an empty one count as the same here, so neither call is a change.
    editor->SetAllProperties(0x1F00, 0x1F00, L"", 18.0f, 0xFF000000u, 0, 0, 0, 0);
    EXPECT_TRUE(events.Take().empty());
    // With a face: only the face differs, and every bit goes out.
    editor->SetAllProperties(0x1F00, 0x1F00, L"Sans Test", 18.0f, 0xFF000000u, 0, 0, 0, 0);
    EXPECT_EQ(events.Take(), std::vector<uint32_t>{0x3F00});
    EXPECT_EQ(FaceOf(editor), L"Sans Test");
    editor->SetAllProperties(0x1F00, 0x1F00, L"Sans Test", 18.0f, 0xFF000000u, 0, 0, 0, 0);
    EXPECT_TRUE(events.Take().empty());
    // A bullet alone tells the bar, which would keep a stale bullet otherwise.
    editor->SetState(0x3F00, 0x3F00, L"Sans Test", 18.0f, 0xFF000000u, 0, 0, 0, 1);
    EXPECT_EQ(events.Take(), std::vector<uint32_t>{0x3F00});
    // The size is compared exactly here.
    editor->SetAllProperties(0x3F00, 0x3F00, L"Sans Test", 18.00001f, 0xFF000000u, 0, 0, 0, 1);
    // 18.00001 is 0.00001 away from the stored 18, well inside the 0.0001 that SetFontSize
    // ignores, and it still goes out.
    EXPECT_EQ(events.Take(), std::vector<uint32_t>{0x3F00});
    const YOM_TEXT_STYLE style = editor->GetAllProperties();
    // This call stores the mask it is given, unlike the single setters, which leave the mask
    // alone.
    EXPECT_EQ(style.styleMask, 0x3F00u);
    EXPECT_EQ(style.bullet, 1);
    EXPECT_EQ(style.fontSize, 18.00001f);
}

TEST(TextEditor, AListenerMayReadTheEditorAndWaitForAnotherThreadThatDoes)
{
    CanvasCore core;
    YDKPtr<YOMTextEditorImpl> editor = NewTextEditor();
    TextEventRecorder events(editor.Get());
    float seenHere = 0.0f, seenThere = 0.0f;
    // The join holds up the cast until the other thread has read the size. If the editor kept a
    // lock while casting, that thread would wait for the lock and the cast for the thread, so the
    // test would hang instead of failing.
    events.action = [&] {
        seenHere = editor->GetFontSize();
        std::thread other([&] { seenThere = editor->GetFontSize(); });
        other.join();
    };
    editor->SetFontSize(24.0f);
    EXPECT_EQ(events.Take(), std::vector<uint32_t>{0x200});
    // Both reads give 24, so the new value is stored before the listeners are told.
    EXPECT_EQ(seenHere, 24.0f);
    EXPECT_EQ(seenThere, 24.0f);
}

// ---- the formatting bar

struct BarCall
{
    // One entry for each call in the bar's life. For "show" and "hide" the first pointer is the
    // bar, and for "show" the second is the anchor; for "make" they are the manager and the parent
    // handed to the factory.
    std::string what;
    const void* first;
    const void* second;
};
// The factory hook takes a plain function, which cannot capture a fixture, so the log and the
// count are globals.
std::vector<BarCall> g_barCalls;
int g_barsAlive = 0;

class RecordingBar final : public YDKCounted<YSATextControlWindow>
{
public:
    RecordingBar() { ++g_barsAlive; }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YDKQueryInterfaceOnly(this, id, out); }
    void ShowAbove(YWSWindow* anchor) override { g_barCalls.push_back({"show", this, anchor}); }
    void Hide() override { g_barCalls.push_back({"hide", this, nullptr}); }

private:
    // Being private, the destructor can't be reached by a test, and a bar goes away only through
    // its reference count. The alive count therefore shows when the last reference is dropped.
    ~RecordingBar() override { --g_barsAlive; }
};

// The caller takes over the reference of the new bar: the tests never release one, and the alive
// count still returns to 0 after EndEdit. The third window is not recorded.
YSATextControlWindow* MakeRecordingBar(YOMDocumentManager* manager, YWSWindow* parent, YWSWindow*)
{
    RecordingBar* bar = new RecordingBar();
    g_barCalls.push_back({"make", manager, parent});
    return bar;
}

// A factory may also answer null, and the editor then has to go on without a bar.
YSATextControlWindow* RefuseBar(YOMDocumentManager*, YWSWindow*, YWSWindow*)
{
    return nullptr;
}

class TextEditorBar : public ::testing::Test
{
protected:
    // The globals outlast a test, so each one starts by clearing what the one before left.
    void SetUp() override
    {
        g_barCalls.clear();
        g_barsAlive = 0;
    }
    // The hook is global too. Googletest runs this even after a failed ASSERT, so no later test
    // finds a factory left over.
    void TearDown() override { YOMSetTextControlFactory(nullptr); }
    // Opaque to the editor and the fake bar: never dereferenced.
    static YWSWindow* Window(uintptr_t n) { return reinterpret_cast<YWSWindow*>(n); }

    CanvasCore m_core;
};

TEST_F(TextEditorBar, WithoutAFactoryNothingIsShown)
{
    YDKPtr<YOMTextEditorImpl> editor = NewTextEditor();
    editor->ShowTextControl(Window(0x10), Window(0x20));
    editor->HideTextControl();
    editor->EndEdit();
    EXPECT_FALSE(editor->HasTextControl());
    // From here a factory is set but yields nothing, which must leave the editor as it was with
    // none.
    YOMSetTextControlFactory(&RefuseBar);
    editor->ShowTextControl(Window(0x10), Window(0x20));
    EXPECT_FALSE(editor->HasTextControl());
    EXPECT_TRUE(g_barCalls.empty());
}

TEST_F(TextEditorBar, OneBarServesUntilEndEditAndTheNextShowMakesANewOne)
{
    YOMSetTextControlFactory(&MakeRecordingBar);
    YDKPtr<YOMTextEditorImpl> editor = NewTextEditor();
    editor->EndEdit(); // nothing to drop
    // An invented address that is only compared with what the factory received, never followed.
    YOMDocumentManager* manager = reinterpret_cast<YOMDocumentManager*>(0x30);
    editor->ShowTextControl(manager, Window(0x20));
    editor->HideTextControl();
    // Hiding keeps the bar, so this second show makes no new one. The log reads make, show, hide,
    // show.
    editor->ShowTextControl(manager, Window(0x21));
    // Fatal, because the checks below index the log up to entry 3.
    ASSERT_EQ(g_barCalls.size(), 4u);
    // The bar's identity comes from its first "show", since the "make" entry holds the manager in
    // that place. Entry 3 must name the same bar.
    const void* first = g_barCalls[1].first;
    EXPECT_EQ(g_barCalls[0].what, "make");
    EXPECT_EQ(g_barCalls[0].first, manager);
    // The manager form has no parent window to pass on, and the window form further down has no
    // manager.
    EXPECT_EQ(g_barCalls[0].second, nullptr);
    EXPECT_EQ(g_barCalls[1].what, "show");
    EXPECT_EQ(g_barCalls[1].second, Window(0x20));
    EXPECT_EQ(g_barCalls[2].what, "hide");
    EXPECT_EQ(g_barCalls[3].what, "show");
    EXPECT_EQ(g_barCalls[3].first, first);
    EXPECT_EQ(g_barCalls[3].second, Window(0x21));
    EXPECT_EQ(g_barsAlive, 1);

    // Ending the edit drops the bar itself, not just its display, and the count falls to 0 while
    // the editor lives on.
    editor->EndEdit();
    EXPECT_EQ(g_barsAlive, 0);
    EXPECT_FALSE(editor->HasTextControl());
    editor->HideTextControl(); // no bar: nothing
    // With the log emptied, a "make" at entry 0 proves that a new bar was built. Comparing
    // pointers would not, as a new object may land at the old address.
    g_barCalls.clear();
    // The window form: the parent reaches the factory.
    editor->ShowTextControl(Window(0x40), Window(0x22));
    ASSERT_EQ(g_barCalls.size(), 2u);
    EXPECT_EQ(g_barCalls[0].first, nullptr);
    EXPECT_EQ(g_barCalls[0].second, Window(0x40));
    EXPECT_EQ(g_barCalls[1].what, "show");
    EXPECT_EQ(g_barsAlive, 1);
    editor = nullptr; // the destructor lets the bar go
    EXPECT_EQ(g_barsAlive, 0);
}

TEST(TextEditor, AToolSetHasNoTextStyle)
{
    CanvasCore core;
    YDKPtr<YOMEditorToolsImpl> tools;
    tools.Attach(new YOMEditorToolsImpl(true, YWS_INPUT_INFO_MOUSE, 7, 0));
    tools->Connect();
    YOMEditor* editor = static_cast<YOMEditorTools*>(tools.Get());
    // Each value set here differs from the empty answer expected below, so a setter that did store
    // something would show up.
    editor->SetFontFace(L"Serif Test");
    editor->SetFontSize(30.0f);
    editor->SetTextColor(0xFFFF0000u);
    editor->SetTextStyle(1, 1);
    editor->SetTextAlignment(2);
    editor->SetBullet(1);
    EXPECT_EQ(FaceOf(editor), L"(none)");
    EXPECT_EQ(editor->GetFontSize(), 0.0f);
    EXPECT_EQ(editor->GetTextColor(), 0u);
    EXPECT_EQ(editor->GetTextStyle(), 0u);
    EXPECT_EQ(editor->GetTextStyleMask(), 0u);
    EXPECT_EQ(editor->GetTextAlignment(), 0);
    EXPECT_EQ(editor->GetBullet(), 0);
    // The third constructor argument comes back as the UID, so the tool set does keep state of its
    // own; only the text style is absent.
    EXPECT_EQ(editor->GetUID(), 7u);
    // Not even a flag is raised by the six setter calls, where a text editor adds 0x2000 on its
    // first bullet.
    EXPECT_EQ(tools->GetStyleFlags(), 0u);
}
} // namespace
