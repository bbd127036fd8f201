// For the in-place text editing tests: the page view fixture with the
// object view's archive bound, a real text editor in the globals with the
// bar and editor hooks filled, a fake text editor that counts its reads, a
// notify target that records what the editor tells it, and input the way
// the X server gives it (clicks and keys at screen points).
#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "PageDialogTestSupport.h"
#include "PageViewFixture.h"
#include "YOMCursorManager.h"
#include "YOMEvents.h"
#include "YOMTextEditorImpl.h"
#include "YSAPageViewInterfaces.h"
#include "YorelCounted.h"
#include "text/YSATextControlWindowImpl.h"
#include "text/YSATextObjectEditorWindowImpl.h"

namespace texttest
{
using namespace pageviewtest;

// Plain words in a face the test's X server has, 12 points.
constexpr const wchar_t* kHelloRtf = L"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs24 Hello\\par}";
// Two runs of different sizes.
constexpr const wchar_t* kTwoSizesRtf =
    L"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs24 small \\fs48 large\\par}";

// The text editor as the formatting bar sees it, with its reads counted:
// every refresh of the bar reads the style flags once.
class FakeTextEditor final : public yoreldouble::Counted<YOMEditor>
{
public:
    FakeTextEditor() { g_oEventFactory->CreateEventCasterControl(&m_caster); }
    YOSBOOL AddListener(YOSEventListener* listener) override { return m_caster->AddListener(listener); }
    YOSBOOL RemoveListener(YOSEventListener* listener) override { return m_caster->RemoveListener(listener); }
    YOSBOOL HasListener(YOSEventListener* listener) override { return m_caster->HasListener(listener); }
    uint32_t GetStyleMask() override { return YOM_TEXT_PROPERTIES_ALL; }
    uint32_t GetStyleFlags() override
    {
        ++flagReads;
        return flags;
    }
    float GetStyleLineWidth() override { return 0; }
    uint32_t GetStyleLineColor() override { return 0; }
    uint32_t GetStyleLineStyle() override { return 0; }
    uint32_t GetStyleArrowStyle() override { return 0; }
    void SetStyleLineWidth(float) override {}
    void SetStyleLineColor(uint32_t) override {}
    void SetStyleLineStyle(uint32_t) override {}
    void SetStyleArrowStyle(uint32_t) override {}
    uint32_t GetStyleFillColor() override { return 0; }
    void SetStyleFillColor(uint32_t) override {}
    uint8_t GetStyleTransparency() override { return 0; }
    void SetStyleTransparency(uint8_t) override {}
    YOSBOOL GetFontFace(YOSString** out) override
    {
        *out = nullptr;
        return !face.empty() && g_oObjectFactory->CreateString(face.c_str(), out);
    }
    float GetFontSize() override { return size; }
    uint32_t GetTextColor() override { return color; }
    uint32_t GetTextStyle() override { return style; }
    uint32_t GetTextStyleMask() override { return styleMask; }
    int32_t GetTextAlignment() override { return alignment; }
    int32_t GetBullet() override { return bullet; }
    void SetFontFace(const wchar_t* value) override { faces.push_back(value != nullptr ? value : L""); }
    void SetFontSize(float value) override { sizes.push_back(value); }
    void SetTextColor(uint32_t value) override { colors.push_back(value); }
    void SetTextStyle(uint32_t values, uint32_t mask) override { styles.push_back({values, mask}); }
    void SetTextAlignment(int32_t value) override { alignments.push_back(value); }
    void SetBullet(int32_t value) override { bullets.push_back(value); }
    uint32_t GetUID() override { return 0xFFFFFFFFu; }

    // Tells the listeners that the bits changed, on the calling thread.
    void Announce(uint32_t bits) { PostTextPropertyEvent(m_caster.Get(), static_cast<YOMEditor*>(this), bits); }

    uint32_t flags = YOM_TEXT_PROPERTIES_ALL;
    std::wstring face = L"DejaVu Sans";
    float size = 18;
    uint32_t color = 0xFF000000u;
    uint32_t style = 0, styleMask = YWS_TEXT_STYLES;
    int32_t alignment = 0, bullet = 0;
    int flagReads = 0;
    std::vector<std::wstring> faces;
    std::vector<float> sizes;
    std::vector<uint32_t> colors;
    std::vector<std::pair<uint32_t, uint32_t>> styles;
    std::vector<int32_t> alignments, bullets;

private:
    YDKPtr<YOSEventCasterControl> m_caster;
};

// The page view's side as the editor needs it: a zoom, and the calls it hears.
class RecordingNotify final : public YSATextObjectEditorNotify
{
public:
    explicit RecordingNotify(float zoom) : m_fZoom(zoom) {}
    bool GetViewTransform(uint32_t, YOSTransform** out) override
    {
        if (!g_oGeometryFactory->CreateTransform(out) || *out == nullptr)
            return false;
        (*out)->SetScale(m_fZoom, m_fZoom);
        return true;
    }
    uint32_t OnTextEditorChanged() override
    {
        ++changed;
        return 0;
    }
    void OnTextEditorDone() override
    {
        ++done;
        if (onDone)
            onDone();
    }
    void OnTextEditorFramePressed(uint32_t input, float x, float y) override
    {
        presses.push_back({input, 0xFFFFFFFFu, x, y});
    }
    void OnTextEditorHandlePressed(uint32_t input, uint32_t handle, float x, float y) override
    {
        presses.push_back({input, handle, x, y});
    }
    struct Press
    {
        uint32_t input, handle;
        float x, y;
    };
    int changed = 0, done = 0;
    std::vector<Press> presses;
    std::function<void()> onDone;

private:
    float m_fZoom;
};

// Plain text of a rich edit or of RTF (read by a rich edit of its own).
inline std::string PlainOf(YWSRichEditWindow* edit)
{
    YDKPtr<YOSString> text;
    return edit != nullptr && edit->GetText(&text) && !text.IsNull() ? YDKToUTF8(text->GetBuffer()) : std::string();
}

inline std::wstring RichOf(YWSRichEditWindow* edit)
{
    YDKPtr<YOSString> text;
    return edit != nullptr && edit->GetRichText(&text) && !text.IsNull() ? std::wstring(text->GetBuffer())
                                                                          : std::wstring();
}

inline std::wstring TextOfObject(YOMObject* object)
{
    YDKPtr<YOSString> text;
    return object != nullptr && object->GetText(&text) && !text.IsNull() ? std::wstring(text->GetBuffer())
                                                                          : std::wstring();
}

// The widget of the GDK window of this process at the screen point.
inline GtkWidget* WidgetAt(int x, int y, GdkWindow** window = nullptr, int* lx = nullptr, int* ly = nullptr)
{
    GdkWindow* found = yoreltest::WindowUnderPointer(x, y, lx, ly);
    if (window != nullptr)
        *window = found;
    gpointer widget = nullptr;
    if (found != nullptr)
        gdk_window_get_user_data(found, &widget);
    return widget != nullptr ? GTK_WIDGET(widget) : nullptr;
}

// The screen point at (x, y) of a window's client area.
inline YOSPOINT OnScreen(YWSWindow* window, float x, float y)
{
    YOSPOINT point = {x, y};
    g_oWindowSystem->ClientToScreen(window, &point);
    return point;
}

// A left click at the centre of a window (a control among them), as the
// X server delivers it.
inline bool ClickCentre(YWSWindow* window)
{
    float w = 0, h = 0;
    window->GetSize(&w, &h);
    const YOSPOINT at = OnScreen(window, w / 2, h / 2);
    int lx = 0, ly = 0;
    GdkWindow* gdk = yoreltest::WindowUnderPointer(static_cast<int>(at.x), static_cast<int>(at.y), &lx, &ly);
    if (gdk == nullptr)
        return false;
    yoreltest::Click(gdk, lx, ly, 1);
    yoreltest::PumpFor(std::chrono::milliseconds(50));
    return true;
}

// Keys as the keyboard gives them to the focused widget of a GDK window.
inline void TypeKeys(GdkWindow* window, const std::string& text)
{
    for (char c : text)
    {
        const guint key = gdk_unicode_to_keyval(static_cast<guint32>(static_cast<unsigned char>(c)));
        gdk_test_simulate_key(window, -1, -1, key, static_cast<GdkModifierType>(0), GDK_KEY_PRESS);
        gdk_test_simulate_key(window, -1, -1, key, static_cast<GdkModifierType>(0), GDK_KEY_RELEASE);
        yoreltest::PumpFor(std::chrono::milliseconds(5));
    }
}

inline void PressKey(GdkWindow* window, guint key)
{
    gdk_test_simulate_key(window, -1, -1, key, static_cast<GdkModifierType>(0), GDK_KEY_PRESS);
    gdk_test_simulate_key(window, -1, -1, key, static_cast<GdkModifierType>(0), GDK_KEY_RELEASE);
    yoreltest::PumpFor(std::chrono::milliseconds(20));
}

// Sets GTK's double-click time for the test's scope.
class DoubleClickTime
{
public:
    explicit DoubleClickTime(int milliseconds)
    {
        g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &m_saved, nullptr);
        g_object_set(gtk_settings_get_default(), "gtk-double-click-time", milliseconds, nullptr);
    }
    ~DoubleClickTime() { g_object_set(gtk_settings_get_default(), "gtk-double-click-time", m_saved, nullptr); }

private:
    gint m_saved = 400;
};

// The page view fixture with the object view's archive, a real text editor
// and the two hooks as the module fills them.
class TextEditingTest : public PageViewInputTest
{
protected:
    void SetUp() override
    {
        PageViewInputTest::SetUp();
        m_savedResource = g_oResource;
        m_savedStrings = g_oStringTable;
        m_savedTable = g_oWindowTable;
        ASSERT_TRUE(pagedialogs::BindCanvasViewArchive());
        m_savedTextEditor = YOMGlobals().textEditor;
        YOMGlobals().textEditor.Attach(new YOMTextEditorImpl());
        if (YOMGlobals().cursorManager.IsNull())
        {
            YOMGlobals().cursorManager.Attach(new YOMCursorManager());
            m_bOwnCursors = true;
        }
        YOMSetTextControlFactory(&YSACreateTextControlWindow);
        YSASetTextObjectEditorCreator(&YSACreateTextObjectEditor);
    }
    void TearDown() override
    {
        if (m_view != nullptr)
            m_view->EndTextEditing(false);
        YSASetTextObjectEditorCreator(nullptr);
        YOMSetTextControlFactory(nullptr);
        m_parent.Release();
        if (!YOMGlobals().textEditor.IsNull())
            YOMGlobals().textEditor->EndEdit();
        YOMGlobals().textEditor = m_savedTextEditor;
        if (m_bOwnCursors)
            YOMGlobals().cursorManager.Release();
        g_oResource = m_savedResource;
        g_oStringTable = m_savedStrings;
        g_oWindowTable = m_savedTable;
        PageViewInputTest::TearDown();
    }

    YOMTextEditorImpl* TextEditor() { return YOMGlobals().textEditor.Get(); }

    // A text object of the rich text; on the page's layer unless detached.
    YDKPtr<YOMObject> MakeText(float x1, float y1, float x2, float y2, const wchar_t* rtf, bool onPage = true)
    {
        YDKPtr<YOMObject> text;
        YOMGlobals().objectFactory->CreateText(nullptr, x1, y1, x2, y2, 0.0f, 0xFF000000u, 0, YOM_COLOR_NONE, 255,
                                               rtf, &text);
        if (onPage && !text.IsNull())
        {
            Layer()->AppendChild(text);
            m_document->ResetUndo();
        }
        return text;
    }

    // A host with a plain child window the editor's frame goes in, and no
    // page view: for the editor on its own.
    YWSWindow* Parent()
    {
        if (m_parent.IsNull())
        {
            m_parentHost = Host(640, 480);
            EXPECT_TRUE(g_oWindowFactory->CreateWindow(L"CANVAS", 0, 0, 640, 480, 0x5002, 0, m_parentHost,
                                                       &m_parent));
            m_windows.push_back(m_parent);
        }
        return m_parent.Get();
    }

    // An editor of the object over Parent() (made visible at x, y), with
    // the outline and handle colours given.
    YDKPtr<YSATextObjectEditorWindowImpl> Edit(YOMObject* text, RecordingNotify& notify, float x = 40, float y = 60,
                                               uint32_t outline = 0xFF000000u, uint32_t handle = 0xFFFFFFFFu)
    {
        YDKPtr<YSATextObjectEditorWindowImpl> editor;
        editor.Attach(YSATextObjectEditorWindowImpl::Create(text, Parent(), outline, handle, &notify, nullptr));
        if (editor.IsNull())
            return editor;
        YDKPtr<YWSWindow> frame;
        editor->GetFrame(&frame);
        frame->Move(x, y);
        frame->Show(1);
        // Laid out where it was put: a click at its screen point finds it.
        yoreltest::PumpUntil([&] {
            float w = 0, h = 0;
            frame->GetSize(&w, &h);
            const YOSPOINT at = OnScreen(frame, 0, 0), expected = OnScreen(Parent(), x, y);
            return frame->IsVisible() && w > 0 && std::fabs(at.x - expected.x) < 0.5f &&
                   std::fabs(at.y - expected.y) < 0.5f;
        });
        return editor;
    }

    // Lets posted style events and repaints through.
    static void Settle() { yoreltest::PumpFor(std::chrono::milliseconds(60)); }

    YDKPtr<YOSResource> m_savedResource;
    YDKPtr<YOSStringTable> m_savedStrings;
    YDKPtr<YWSWindowTable> m_savedTable;
    YDKPtr<YOMTextEditorImpl> m_savedTextEditor;
    YDKPtr<YWSWindow> m_parentHost, m_parent;
    bool m_bOwnCursors = false;
};
} // namespace texttest
