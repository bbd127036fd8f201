// What in-place text editing asks of the window system: a layout window
// floating over its owner's top-level, toggle buttons and button pictures
// in a layout, and rich edits that report typing once the typed text has
// its style, grow only to the width given and as wide as their text is
// drawn at the zoom, keep the style set for an empty text's paragraph, show
// an RTF without paragraphs as its characters, and take no typing while
// read-only; a colour dialog that ends when told.
#include <algorithm>

#include "ControlsTestSupport.h"
#include "LogRingReader.h"
#include "YDKImage.h"
#include "ygs/YGSGraphics.h"

namespace
{
using namespace yoreltest;

// The LAYOUT_STRIP floated over a child of a shown host.
struct Strip
{
    // The layout floats over a child of the host, not over the host's top-level itself, so a test
    // can tell whether the top-level is found from there. If creation fails, toggle and plain stay
    // null, which is why the tests assert on the pointers before using them.
    Strip() : host(L"Strip host", 400, 200)
    {
        resource = OpenFixture("ws_controls");
        table = TableOf(resource);
        EXPECT_TRUE(g_oWindowFactory->CreateWindow(L"OWNER", 20, 20, 200, 100, 0x5002, 0, host.window, &owner));
        EXPECT_TRUE(table->CreateLayoutWindow(L"LAYOUT_STRIP", 0, 0, 0, 0, YWS_LAYOUT_FLOATING, 0, owner, &window));
        if (!window.IsNull())
        {
            window->GetControl(L"BUTTON_STRIP_TOGGLE", 1, &toggle);
            window->GetControl(L"BUTTON_STRIP_PLAIN", 1, &plain);
        }
    }
    // The floating window is a top-level of its own and outlives its owner, so it is destroyed
    // here by hand. This body runs before the members are released, so the host is still there at
    // that point.
    ~Strip()
    {
        if (!window.IsNull())
            window->Destroy();
    }
    // Finds the strip's top-level by its content, a button labelled "Toggle", because the window
    // interface gives out no GTK widget here. The result is null when no such window exists, and
    // the last match wins.
    GtkWindow* Top() const
    {
        GtkWidget* widget = nullptr;
        GList* all = gtk_window_list_toplevels();
        for (GList* item = all; item != nullptr; item = item->next)
            if (FindWidget(GTK_WIDGET(item->data), [](GtkWidget* w) {
                    // A button without a text label gives a null here, and building a std::string
                    // from null is undefined, so the null test has to come first.
                    return GTK_IS_BUTTON(w) && gtk_button_get_label(GTK_BUTTON(w)) != nullptr &&
                           std::string(gtk_button_get_label(GTK_BUTTON(w))) == "Toggle";
                }) != nullptr)
                widget = GTK_WIDGET(item->data);
        // Frees the list's links alone; the windows in it belong to GTK, so the widget found stays
        // valid.
        g_list_free(all);
        return widget != nullptr ? GTK_WINDOW(widget) : nullptr;
    }

    // Declared first and so destroyed last, after the references to the windows made inside it
    // have been released.
    ShownWindow host;
    YDKPtr<YOSResource> resource;
    YDKPtr<YWSWindowTable> table;
    YDKPtr<YWSWindow> owner, window, toggle, plain;
};

TEST(FloatingLayout, FloatsOverItsOwnersTopLevelAtScreenPositions)
{
    Strip strip;
    ASSERT_FALSE(strip.window.IsNull());
    EXPECT_EQ(strip.window->GetKind(), YWS_KIND_LAYOUT_WINDOW);
    YDKPtr<YWSWindow> parent;
    EXPECT_FALSE(strip.window->GetParent(&parent)) << "a top-level of its own";
    strip.window->Move(300, 250);
    strip.window->Show(1);
    GtkWindow* top = nullptr;
    // Mapping happens in the main loop, so the wait both fetches the top-level and checks it. The
    // assignment inside the condition leaves top set for the checks that follow.
    ASSERT_TRUE(PumpUntil([&] { return (top = strip.Top()) != nullptr && gtk_widget_get_mapped(GTK_WIDGET(top)); }));
    EXPECT_EQ(gtk_window_get_transient_for(top), strip.host.top);
    EXPECT_FALSE(gtk_window_get_decorated(top));
    EXPECT_FALSE(gtk_window_get_accept_focus(top)) << "the keyboard stays with the owner";
    EXPECT_TRUE(gtk_window_get_skip_taskbar_hint(top));
    int x = 0, y = 0;
    // The window manager carries out a move in its own time, so the origin is polled in screen
    // coordinates. On a timeout the message shows the last position read.
    ASSERT_TRUE(PumpUntil([&] {
        gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(top)), &x, &y);
        return x == 300 && y == 250;
    })) << x << "," << y;

    // Shown again over a window mapped since.
    strip.window->Show(0);
    ShownWindow later(L"Later", 500, 400, 250);
    strip.window->Show(1);
    GtkWidget* toggle = FindWidget(GTK_WIDGET(top), [](GtkWidget* widget) { return GTK_IS_TOGGLE_BUTTON(widget) != FALSE; });
    ASSERT_NE(toggle, nullptr);
    // A widget not yet laid out has a width of 1, so a greater width means that the rectangle read
    // next is the real one.
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(toggle) && ScreenRect(toggle).width > 1; }));
    const GdkRectangle button = ScreenRect(toggle);
    // Probes the middle of the button: at x 310 with a width of 40, the point is x 330. What lies
    // there may be a GDK window inside the strip, so its top-level is what gets compared.
    GdkWindow* under = WindowUnderPointer(button.x + button.width / 2, button.y + button.height / 2);
    ASSERT_NE(under, nullptr);
    EXPECT_EQ(gdk_window_get_toplevel(under), gtk_widget_get_window(GTK_WIDGET(top)));

    // It outlives the owner it was made over.
    strip.owner->Destroy();
    // Lets any teardown queued by the owner's destruction run before the strip is checked; without
    // the pause, a late destruction would go unseen.
    PumpFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(strip.window->IsDestroyed());
}

TEST(FloatingLayout, ToggleButtonsKeepAStateAndButtonsTakePictures)
{
    Strip strip;
    ASSERT_FALSE(strip.toggle.IsNull());
    EventRecorder events;
    // The layout is watched, not the button: the command arrives at the layout, and its record
    // tells the button by id.
    events.Watch(strip.window);
    strip.window->Show(1);
    GtkWindow* top = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (top = strip.Top()) != nullptr && gtk_widget_get_mapped(GTK_WIDGET(top)); }));
    // Set by a call: quiet.
    EXPECT_EQ(strip.toggle->GetCheck(), 0u);
    EXPECT_TRUE(strip.toggle->SetCheck(1));
    EXPECT_EQ(strip.toggle->GetCheck(), 1u);
    // An event could still be waiting in the loop, so it gets time to arrive before the count is
    // expected to be 0.
    PumpFor(std::chrono::milliseconds(30));
    EXPECT_EQ(events.Count(YWS_GROUP_PAINT, YWS_EVENT_COMMAND), 0u);
    // A click flips it, then tells its command.
    GtkWidget* widget = FindWidget(GTK_WIDGET(top), [](GtkWidget* w) { return GTK_IS_TOGGLE_BUTTON(w) != FALSE; });
    ASSERT_NE(widget, nullptr);
    bool flippedFirst = false;
    // The state has to be read while the command is being told; read afterwards, it would be 0 in
    // either order. The check was set to 1 above, so a flip that came first shows as 0 here.
    events.hook = [&](const HeardEvent& heard) {
        if (heard.group == YWS_GROUP_PAINT && heard.code == YWS_EVENT_COMMAND)
            flippedFirst = strip.toggle->GetCheck() == 0;
    };
    gtk_button_clicked(GTK_BUTTON(widget));
    ASSERT_TRUE(PumpUntil([&] { return events.Count(YWS_GROUP_PAINT, YWS_EVENT_COMMAND) == 1; }));
    EXPECT_TRUE(flippedFirst);
    EXPECT_EQ(events.Of(YWS_GROUP_PAINT, YWS_EVENT_COMMAND)[0].record.command.command, strip.toggle->GetId());
    // Ends the check, so that later events no longer write to flippedFirst.
    events.hook = nullptr;

    // A plain button shows the picture given.
    YDKPtr<YGSBitmapImage> picture;
    std::vector<uint32_t> red(16 * 16, 0xFFFF0000u);
    ASSERT_TRUE(g_oGraphicsFactory->CreateBitmapImageFromData(16, 16, red.data(), &picture));
    EXPECT_TRUE(strip.plain->SetImage(picture));
    // A toggle button is also a GtkButton, so it must be ruled out by name; otherwise a picture on
    // the wrong button would pass.
    GtkWidget* plain = FindWidget(GTK_WIDGET(top), [](GtkWidget* w) {
        return GTK_IS_BUTTON(w) && !GTK_IS_TOGGLE_BUTTON(w) && gtk_button_get_image(GTK_BUTTON(w)) != nullptr;
    });
    EXPECT_NE(plain, nullptr);
}

// A rich edit in a shown window, with the GTK text view behind it. The growing tests pass 1 by 1
// as the size, so whatever extent they read later comes from growth.
struct Edit
{
    explicit Edit(uint32_t style = 0x20001002, float width = 300, YOSTransform* scale = nullptr, float height = 40)
        : host(L"Editing test", 600, 300)
    {
        EXPECT_TRUE(g_oWindowFactory->CreateRichEdit(L"WINDOW_EDIT", 10, 10, width, height, style, 0, host.window,
                                                     nullptr, scale, &edit));
        // The view is null if creation failed or no text view was found, so tests assert on it
        // first. It takes the focus so that keys sent to it are handled as typing.
        view = FindTextView(host.top);
        if (view != nullptr)
            gtk_widget_grab_focus(view);
    }
    std::string Plain()
    {
        YDKPtr<YOSString> text;
        edit->GetText(&text);
        return StringOf(text);
    }
    // Reads the width through the interface, which is unscaled, unlike the view's allocation,
    // which is in pixels at the zoom.
    float Width()
    {
        float w = 0, h = 0;
        edit->GetSize(&w, &h);
        return w;
    }
    ShownWindow host;
    YDKPtr<YWSRichEditWindow> edit;
    // Borrowed from the widget tree without a reference; it is valid while the edit exists.
    GtkWidget* view = nullptr;
};

YDKPtr<YOSTransform> Scale(double factor)
{
    YDKPtr<YOSTransform> scale;
    g_oGeometryFactory->CreateTransform(&scale);
    scale->SetScale(factor, factor);
    return scale;
}

TEST(RichEditForEditing, TypingIsToldOnceTheTypedTextHasItsStyle)
{
    Edit fixture;
    ASSERT_NE(fixture.view, nullptr);
    ASSERT_TRUE(fixture.edit->SetFontSize(30));
    EventRecorder events;
    events.Watch(fixture.edit);
    std::vector<uint32_t> sizes;
    // The size is read inside the event. Read after typing, it would be 30 even if the event had
    // come before the style was applied.
    events.hook = [&](const HeardEvent& heard) {
        if (heard.group == YWS_GROUP_TEXT && heard.code == 0)
            sizes.push_back(fixture.edit->GetFontSize());
    };
    TypeInto(fixture.view, "ab");
    // sizes is declared after events and so destroyed before it; a hook left in place would refer
    // to a vector already gone.
    events.hook = nullptr;
    // Two characters typed make two reports, each already seeing size 30. One report for both, or
    // an extra one for the styling, would fail as well.
    EXPECT_EQ(sizes, (std::vector<uint32_t>{30, 30}));
}

TEST(RichEditForEditing, AGrowingEditIsAsWideAsItsTextAtTheZoomUpToItsMaximum)
{
    float widths[2] = {0, 0};
    int index = 0;
    for (double zoom : {1.0, 2.0})
    {
        YDKPtr<YOSTransform> scale = Scale(zoom);
        Edit fixture(0x30001002, 1, scale, 1);
        ASSERT_NE(fixture.view, nullptr);
        // RTF counts font sizes in half points, so \fs48 is 24 points, the size measured below.
        ASSERT_TRUE(fixture.edit->SetRichText(L"{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs48 Hello\\par}"));
        ASSERT_TRUE(PumpUntil([&] { return fixture.Width() > 10; }));
        // The width can pass 10 while the edit is still growing, so it gets time to settle before
        // it is compared.
        PumpFor(std::chrono::milliseconds(50));
        // Drawn at the zoom, the whole word shows: the view is as wide as its layout.
        GtkAllocation at{};
        gtk_widget_get_allocation(fixture.view, &at);
        // Measures the word independently of the edit, but with the view's own Pango context, so
        // both use the same resolution.
        PangoLayout* layout = gtk_widget_create_pango_layout(fixture.view, "Hello");
        PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans");
        // Pango takes sizes in units of 1/1024 point: at zoom 2 this is 24 * 1024 * 2 = 49152, or
        // 48 points.
        pango_font_description_set_size(font, static_cast<int>(24 * PANGO_SCALE * zoom));
        pango_layout_set_font_description(layout, font);
        pango_font_description_free(font);
        int textWidth = 0, textHeight = 0;
        pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
        g_object_unref(layout);
        // At least as wide, not equal, since the view may need room beyond the glyphs.
        EXPECT_GE(at.width, textWidth) << "zoom " << zoom;
        widths[index++] = fixture.Width();
    }
    // Sizes read stay unscaled.
    EXPECT_NEAR(widths[1], widths[0], 4);

    // Growing stops at the maximum given, and the text wraps.
    Edit capped(0x30001002, 1, nullptr, 1);
    // The width is capped at 80, while the 0 for the height sets no limit of nothing: the wrapped
    // text is expected to grow past 40 below.
    ASSERT_TRUE(capped.edit->SetMaximumSize(80, 0));
    capped.edit->SetRichText(L"a line that is much longer than eighty pixels");
    ASSERT_TRUE(PumpUntil([&] { return capped.Width() > 10; }));
    PumpFor(std::chrono::milliseconds(50));
    EXPECT_NEAR(capped.Width(), 80, 1);
    float w = 0, h = 0;
    capped.edit->GetSize(&w, &h);
    EXPECT_GT(h, 40) << "wrapped";
}

TEST(RichEditForEditing, AnEmptyTextKeepsItsParagraphStyleForTyping)
{
    Edit fixture;
    ASSERT_NE(fixture.view, nullptr);
    // An empty text has no characters to carry a paragraph style, so the edit has to remember it.
    // It is read back once before typing and once from the typed text.
    ASSERT_TRUE(fixture.edit->SetParagraphAlignment(YWS_ALIGN_CENTER));
    ASSERT_TRUE(fixture.edit->SetBullets(1));
    EXPECT_EQ(fixture.edit->GetParagraphAlignment(), YWS_ALIGN_CENTER);
    EXPECT_EQ(fixture.edit->GetBullets(), 1);
    TypeInto(fixture.view, "centred");
    // Selects the typed text, so that the getters answer for its paragraph and not for an
    // insertion point.
    fixture.edit->SetTextSelection(0, -1);
    EXPECT_EQ(fixture.edit->GetParagraphAlignment(), YWS_ALIGN_CENTER);
    EXPECT_EQ(fixture.edit->GetBullets(), 1);
}

TEST(RichEditForEditing, RtfWithoutParagraphsShowsItsCharactersAndReadOnlyTakesNoTyping)
{
    Edit fixture;
    ASSERT_NE(fixture.view, nullptr);
    ReadLogRing(100000);
    struct Case
    {
        const char* name;
        std::wstring rtf;
        std::string shown;
        size_t logged;
    };
    // Wraps the text in 300 balanced groups inside the document's own, so it sits 301 levels deep.
    // The escaped braces are characters of the text, hence "deep {text}" as the expected result.
    const std::wstring deep = L"{\\rtf1{\\fonttbl{\\f0 Sans;}}" + std::wstring(300, L'{') + L"deep \\{text\\}" +
                              std::wstring(300, L'}') + L"}";
    // In the first case the space after \fs36 ends the control word and is no text, so the
    // document is empty without being an error.
    const Case cases[] = {
        {"an empty document", L"{\\rtf1\\ansi{\\fonttbl{\\f0 Sans;}}{\\colortbl;\\red0\\green0\\blue0;}\\f0\\fs36 }", "", 0},
        {"text nested past the reader", deep, "deep {text}", 1},
    };
    for (const Case& c : cases)
    {
        // Must succeed even for the text that the reader gives up on. The nested case comes last
        // because the read-only checks below start from its text.
        ASSERT_TRUE(fixture.edit->SetRichText(c.rtf.c_str())) << c.name;
        EXPECT_EQ(fixture.Plain(), c.shown) << c.name;
        EXPECT_EQ(LoggedLines(YOS_LOG_ERROR, "cannot be read").size(), c.logged) << c.name;
        // Given back as it was.
        YDKPtr<YOSString> rich;
        ASSERT_TRUE(fixture.edit->GetRichText(&rich));
        EXPECT_EQ(std::wstring(rich->GetBuffer()), c.rtf) << c.name;
    }
    // Keys typed into it change nothing while it is read-only.
    ASSERT_TRUE(fixture.edit->SetReadOnly(1));
    HitKey(fixture.view, GDK_KEY_x);
    PumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(fixture.Plain(), "deep {text}");
    // The same key now has to change the text. This shows that the key does reach the view, so the
    // unchanged text above was due to the read-only state.
    ASSERT_TRUE(fixture.edit->SetReadOnly(0));
    HitKey(fixture.view, GDK_KEY_x);
    EXPECT_TRUE(PumpUntil([&] { return fixture.Plain() != "deep {text}"; }));
}

TEST(ColourDialog, CloseEndsItRunningOrBeforeItRuns)
{
    YDKPtr<YWSColorDialog> dialog;
    ASSERT_TRUE(g_oWindowFactory->CreateColorDialog(0xFF112233u, &dialog));
    // DoModal blocks, so the close has to come from a timer that its main loop runs. The timer
    // holds a plain pointer, valid because dialog lives until DoModal has returned; FALSE makes it
    // fire once.
    g_timeout_add(
        50,
        [](gpointer data) -> gboolean {
            static_cast<YWSColorDialog*>(data)->Close();
            return FALSE;
        },
        dialog.Get());
    EXPECT_EQ(dialog->DoModal(nullptr), YWS_RESULT_CANCEL);
    EXPECT_EQ(dialog->GetColor(), 0xFF112233u);
    YDKPtr<YWSColorDialog> early;
    ASSERT_TRUE(g_oWindowFactory->CreateColorDialog(0xFF112233u, &early));
    // Closing before the run has to be remembered: no timer is set here, so a DoModal that forgot
    // it would wait for a user.
    EXPECT_TRUE(early->Close());
    EXPECT_EQ(early->DoModal(nullptr), YWS_RESULT_CANCEL);
}
} // namespace
