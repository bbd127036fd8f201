// The rich edit: RTF in and out (unchanged text byte for byte, the writer's
// output stable), styles of the selection, typing, undo, the clipboard, its
// events, growing, zoom and background.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "ControlsTestSupport.h"
#include "RtfDocument.h"
#include "RtfReader.h"

using namespace yoreltest;

namespace
{
// RTF counts font sizes in half points, so \fs24 is 12 points and \fs36 is 18. The colour table
// starts with an empty entry, which makes \cf1 the red one. Of two spaces after a control word the
// first ends the word and the second is text.
const wchar_t* const kStyled =
    L"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}{\\f1 DejaVu Serif;}}"
    L"{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
    L"\\pard\\ql\\f0\\fs24 Plain \\b bold\\b0  \\i italic\\i0  \\ul under\\ulnone\\par"
    L"\\pard\\qc\\f1\\fs36\\cf1 Red centred\\par}";
const wchar_t* const kMarked =
    L"{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}{\\colortbl;\\red0\\green128\\blue0;\\red255\\green255\\blue0;}"
    L"\\pard\\qj\\f0\\fs20 Justified \\strike gone\\strike0  \\cb2 marked\\cb0  x\\super 2\\par"
    L"\\pard\\qr\\cf1 right \\u233? accent\\par}";
// Odd but readable spacing: answered as given, not as the writer would put it.
const wchar_t* const kUntidy = L"{\\rtf1\\ansi   {\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs22  Untidy   text\\par }";
// The two paragraphs differ in face, size, colour and alignment, and bold covers just the first
// four characters. As plain text it is "Bold half", a break at offset 9 and "Second" from offset
// 10.
const wchar_t* const kMixed =
    L"{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}{\\f1 DejaVu Serif;}}"
    L"{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
    L"\\pard\\ql\\f0\\fs20\\cf1\\b Bold\\b0  half\\par\\pard\\qc\\f1\\fs32\\cf2 Second\\par}";

// The runs the reader makes of RTF: its markup without the paragraph
// properties (the writer keeps colour and size on the runs only).
std::string Runs(const std::string& rtf)
{
    std::string markup = RtfReader(rtf).markup;
    // Erases from behind "<par" up to the closing bracket, so "<par type='number1' size='24'>"
    // becomes "<par>". The end tags don't match, since a slash follows their bracket.
    for (size_t at = markup.find("<par"); at != std::string::npos; at = markup.find("<par", at + 1))
        markup.erase(at + 4, markup.find('>', at) - at - 4);
    return markup;
}

// Which pixels of a rectangle of the view's text window (window
// coordinates) are dark; empty when it cannot be read.
std::vector<bool> DarkIn(GtkWidget* view, const GdkRectangle& rect)
{
    // Pending redraws are carried out and sent to the X server first; otherwise the picture could
    // show the view before the last change.
    gdk_window_process_all_updates();
    gdk_flush();
    GdkWindow* text = gtk_text_view_get_window(GTK_TEXT_VIEW(view), GTK_TEXT_WINDOW_TEXT);
    GdkPixbuf* shot =
        gdk_pixbuf_get_from_drawable(nullptr, text, nullptr, rect.x, rect.y, 0, 0, rect.width, rect.height);
    std::vector<bool> dark;
    if (shot == nullptr)
        return dark;
    // A row of a pixbuf may be padded, so rows are reached by the stride and not by width times
    // channels.
    const int stride = gdk_pixbuf_get_rowstride(shot);
    const int channels = gdk_pixbuf_get_n_channels(shot);
    const guchar* pixels = gdk_pixbuf_get_pixels(shot);
    for (int y = 0; y < rect.height; ++y)
        for (int x = 0; x < rect.width; ++x)
        {
            const guchar* p = pixels + y * stride + x * channels;
            // Dark means that the three channels average below 128. White sums to 765 and is
            // light; pure red sums to 255, under the limit of 384, and counts as dark.
            dark.push_back(p[0] + p[1] + p[2] < 3 * 128);
        }
    g_object_unref(shot);
    return dark;
}

// Counts the dark pixels. A picture that can't be read gives -1 rather than 0, so a check for an
// empty slot fails instead of passing on a failed capture.
int InkIn(GtkWidget* view, const GdkRectangle& rect)
{
    const std::vector<bool> dark = DarkIn(view, rect);
    return dark.empty() ? -1 : static_cast<int>(std::count(dark.begin(), dark.end(), true));
}

// The first 20 pixels of a buffer line: the indent a list leaves for its glyph.
GdkRectangle BulletSlot(GtkWidget* view, int line)
{
    GtkTextIter at;
    gtk_text_buffer_get_iter_at_line(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), &at, line);
    int y = 0, height = 0;
    gtk_text_view_get_line_yrange(GTK_TEXT_VIEW(view), &at, &y, &height);
    int windowX = 0, windowY = 0;
    // The line's y counts from the top of the buffer, while the picture is taken from the window;
    // the two differ as soon as the view is scrolled.
    gtk_text_view_buffer_to_window_coords(GTK_TEXT_VIEW(view), GTK_TEXT_WINDOW_TEXT, 0, y, &windowX, &windowY);
    return GdkRectangle{windowX, windowY, 20, height};
}

// A shown host window with one rich edit in it, the GTK text view behind the edit and a recorder
// of its events. The constructor records failures but can't end the test, so tests check edit or
// view themselves before they rely on them.
struct RichFixture
{
    // A title such as "Zoom 2" moves the host from 40 to 540, so that two hosts 480 wide stand
    // side by side. The sixth character is read just for titles starting with Z, which therefore
    // need at least five characters.
    explicit RichFixture(uint32_t style = 0x20001002, float width = 300, float height = 80, YOSTransform* scale = nullptr,
                         const wchar_t* title = L"Rich edit test")
        : host(title, 480, 320, title[0] == L'Z' && title[5] == L'2' ? 540 : 40)
    {
        EXPECT_TRUE(g_oWindowFactory->CreateRichEdit(L"WINDOW_EDIT", 10, 10, width, height, style, 0, host.window,
                                                     nullptr, scale, &edit));
        if (!edit.IsNull())
            events.Watch(edit);
        view = host.top != nullptr ? FindTextView(host.top) : nullptr;
    }
    std::string Rich()
    {
        YDKPtr<YOSString> text;
        EXPECT_TRUE(edit->GetRichText(&text));
        return StringOf(text);
    }
    std::string Plain()
    {
        YDKPtr<YOSString> text;
        EXPECT_TRUE(edit->GetText(&text));
        return StringOf(text);
    }
    // The face of the selection, which is empty when the selection mixes several.
    std::string Face()
    {
        YDKPtr<YOSString> text;
        EXPECT_TRUE(edit->GetFontFace(&text));
        return StringOf(text);
    }
    // A change that leaves the text as it was: the writer's output comes next.
    void TouchAndUndo()
    {
        // Making all the text bold and taking it back leaves the same content, but the edit no
        // longer answers with the RTF it was given. Afterwards the whole text is what was last
        // selected here.
        edit->SetSelection(0, -1);
        edit->SetTextStyle(YWS_TEXT_BOLD, YWS_TEXT_BOLD);
        EXPECT_TRUE(edit->Undo());
    }

    // The host is declared before the edit because members are built in this order and the edit is
    // created inside the host's window.
    ShownWindow host;
    YDKPtr<YWSRichEditWindow> edit;
    GtkWidget* view = nullptr;
    EventRecorder events;
};
} // namespace

// Each document goes through two trips. The first answer has to be the given bytes; after a change
// and its undo the writer's RTF comes, and that RTF, set and written again, has to be identical.
TEST(RichEdit, TextGivenComesBackByteForByteAndTheWriterIsStable)
{
    RichFixture fixture;
    ASSERT_FALSE(fixture.edit.IsNull());
    for (const wchar_t* document : {kStyled, kMarked, kUntidy})
    {
        SCOPED_TRACE(YDKToUTF8(document));
        // Drops the events of the previous document, so the count below covers this SetRichText
        // alone.
        fixture.events.Clear();
        ASSERT_TRUE(fixture.edit->SetRichText(document));
        EXPECT_EQ(fixture.Rich(), YDKToUTF8(document));
        EXPECT_EQ(fixture.events.Count(YWS_GROUP_TEXT, 0), 0u) << "SetRichText is no change";
        fixture.TouchAndUndo();
        const std::string written = fixture.Rich();
        // Shows that the writer really ran: if the given bytes still came back, the comparisons
        // after this would prove nothing about it.
        EXPECT_NE(written, YDKToUTF8(document));
        // The same runs as the given text, and the same bytes on a second trip.
        EXPECT_EQ(Runs(written), Runs(YDKToUTF8(document)));
        ASSERT_TRUE(fixture.edit->SetRichText(YDKFromUTF8(written.c_str()).c_str()));
        fixture.TouchAndUndo();
        EXPECT_EQ(fixture.Rich(), written);
    }
    // Plain text in, plain text out.
    ASSERT_TRUE(fixture.edit->SetRichText(L"just words"));
    EXPECT_EQ(fixture.Plain(), "just words");
    // Over 16 MiB: refused, the text kept.
    std::wstring huge(16u * 1024u * 1024u + 1u, L'a');
    // The string is one character over 16 * 1024 * 1024. The refusal must come before the old text
    // is touched, as the next line checks.
    EXPECT_FALSE(fixture.edit->SetRichText(huge.c_str()));
    EXPECT_EQ(fixture.Plain(), "just words");
}

// The selection is what the formatting bar colours: it stays while a name is
// selected in the colour dialog, which takes the X primary selection.
TEST(RichEdit, TheSelectionStaysWhenAnotherWindowTakesThePrimarySelection)
{
    // The edit selects "Hello", then an entry in a second window takes the PRIMARY selection. A
    // GtkTextBuffer by itself drops its selection when it loses PRIMARY, so the edit has to work
    // against that default.
    RichFixture fixture;
    ASSERT_FALSE(fixture.edit.IsNull());
    ASSERT_NE(fixture.view, nullptr);
    ASSERT_TRUE(fixture.edit->SetRichText(L"Hello class"));
    fixture.edit->SetSelection(0, 5);
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(fixture.view));
    GtkWidget* other = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* entry = gtk_entry_new();
    gtk_container_add(GTK_CONTAINER(other), entry);
    gtk_widget_show_all(other);
    gtk_entry_set_text(GTK_ENTRY(entry), "#000000");
    // Selecting text in an entry claims PRIMARY for it, which is what a click on a name in another
    // window would do.
    gtk_editable_select_region(GTK_EDITABLE(entry), 0, -1);
    GtkClipboard* primary = gtk_widget_get_clipboard(entry, GDK_SELECTION_PRIMARY);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return gtk_clipboard_get_owner(primary) == G_OBJECT(entry); }));
    // A lost selection can't be waited for when it must not happen, so the loop runs a while
    // longer to let a late reaction show itself.
    yoreltest::PumpFor(std::chrono::milliseconds(100));
    GtkTextIter start, end;
    ASSERT_TRUE(gtk_text_buffer_get_selection_bounds(buffer, &start, &end));
    EXPECT_EQ(gtk_text_iter_get_offset(&start), 0);
    EXPECT_EQ(gtk_text_iter_get_offset(&end), 5);
    gtk_widget_destroy(other);
}

TEST(RichEdit, StylesOfAMixedSelectionAnswerMixed)
{
    RichFixture fixture;
    ASSERT_TRUE(fixture.edit->SetRichText(kMixed));
    fixture.edit->SetSelection(0, -1);
    // Mixed values have their own answers: 0 for the size, an empty face, and the two MIXED
    // constants for colour and alignment.
    EXPECT_EQ(fixture.edit->GetFontSize(), 0u);
    EXPECT_EQ(fixture.Face(), "");
    EXPECT_EQ(fixture.edit->GetTextColor(), YWS_MIXED_COLOR);
    EXPECT_EQ(fixture.edit->GetParagraphAlignment(), YWS_MIXED);
    uint32_t values = 0, mask = 0;
    ASSERT_TRUE(fixture.edit->GetTextStyle(&values, &mask));
    // A bit missing from the mask means that the selection disagrees on that style. Bold covers
    // part of the text, so its bit is missing; italic is off throughout, so its bit is there.
    EXPECT_EQ(mask & YWS_TEXT_BOLD, 0u);
    EXPECT_NE(mask & YWS_TEXT_ITALIC, 0u);
    // One run: its values.
    fixture.edit->SetSelection(0, 4);
    // The first run was given \fs20, which is 10 points.
    EXPECT_EQ(fixture.edit->GetFontSize(), 10u);
    EXPECT_EQ(fixture.Face(), "DejaVu Sans");
    EXPECT_EQ(fixture.edit->GetTextColor(), 0xFFFF0000u);
    ASSERT_TRUE(fixture.edit->GetTextStyle(&values, &mask));
    EXPECT_EQ(values & mask & YWS_TEXT_BOLD, YWS_TEXT_BOLD);
    // Offsets 12 to 14 lie inside "Second", which starts at 10, so the centred paragraph answers
    // alone.
    fixture.edit->SetSelection(12, 14);
    EXPECT_EQ(fixture.edit->GetParagraphAlignment(), YWS_ALIGN_CENTER);
    EXPECT_EQ(fixture.edit->GetBullets(), 0);
}

TEST(RichEdit, BoldAtTheCaretStylesTheNextWordAndUndoTakesStepsBack)
{
    RichFixture fixture;
    ASSERT_NE(fixture.view, nullptr);
    ASSERT_TRUE(fixture.edit->SetRichText(L"plain"));
    EXPECT_FALSE(fixture.edit->CanUndo());
    // A start and end of -1 put the caret at the end of the text with nothing selected, so the
    // style set next applies to what is typed there.
    fixture.edit->SetSelection(-1, -1);
    ASSERT_TRUE(fixture.edit->SetTextStyle(YWS_TEXT_BOLD, YWS_TEXT_BOLD));
    TypeInto(fixture.view, " loud");
    EXPECT_EQ(fixture.Plain(), "plain loud");
    uint32_t values = 0, mask = 0;
    // The typed space is at offset 5, so "loud" runs from 6 to 10.
    fixture.edit->SetSelection(6, 10);
    fixture.edit->GetTextStyle(&values, &mask);
    EXPECT_EQ(values & mask & YWS_TEXT_BOLD, YWS_TEXT_BOLD);
    fixture.edit->SetSelection(0, 5);
    fixture.edit->GetTextStyle(&values, &mask);
    // Not bold needs both checks: the value bit is clear and the mask bit is set. A clear mask bit
    // would mean a mixed selection.
    EXPECT_EQ(values & YWS_TEXT_BOLD, 0u);
    EXPECT_NE(mask & YWS_TEXT_BOLD, 0u);

    // Typing: a step per word; a style change: one step; undo and redo.
    fixture.edit->SetSelection(-1, -1);
    // This typing makes two steps, " more" and " words", and the style change below adds a third.
    // The first undo therefore leaves the text alone, the second takes " words" and the third
    // takes " more".
    TypeInto(fixture.view, " more words");
    fixture.edit->SetSelection(0, 5);
    fixture.edit->SetTextStyle(YWS_TEXT_ITALIC | YWS_TEXT_UNDERLINE, YWS_TEXT_ITALIC | YWS_TEXT_UNDERLINE);
    ASSERT_TRUE(fixture.edit->Undo());
    fixture.edit->GetTextStyle(&values, &mask);
    EXPECT_EQ(values & (YWS_TEXT_ITALIC | YWS_TEXT_UNDERLINE), 0u);
    EXPECT_EQ(fixture.Plain(), "plain loud more words");
    ASSERT_TRUE(fixture.edit->Undo());
    EXPECT_EQ(fixture.Plain(), "plain loud more");
    ASSERT_TRUE(fixture.edit->Undo());
    EXPECT_EQ(fixture.Plain(), "plain loud");
    ASSERT_TRUE(fixture.edit->Redo());
    EXPECT_EQ(fixture.Plain(), "plain loud more");
    // One of the two undone words is back, so " words" is still there to redo.
    EXPECT_TRUE(fixture.edit->CanRedo());
    // SetRichText forgets the steps.
    fixture.edit->SetRichText(L"new");
    EXPECT_FALSE(fixture.edit->CanUndo());
    EXPECT_FALSE(fixture.edit->CanRedo());
}

TEST(RichEdit, CopyOffersTextAndRtfAndPasteTakesRtfFromAnotherProgram)
{
    RichFixture fixture;
    ASSERT_TRUE(fixture.edit->SetRichText(kStyled));
    fixture.edit->SetSelection(6, 10); // "bold"
    ASSERT_TRUE(fixture.edit->Copy());
    YDKPtr<YWSDataObject> clipboard;
    ASSERT_TRUE(g_oWindowSystem->GetClipboard(&clipboard));
    EXPECT_TRUE(clipboard->HasFormat(YWS_DATA_TEXT));
    EXPECT_TRUE(clipboard->HasFormat(YWS_DATA_RICH_TEXT));
    EXPECT_TRUE(fixture.edit->CanPaste());
    // Paste at the end: bold.
    fixture.edit->SetSelection(-1, -1);
    ASSERT_TRUE(fixture.edit->Paste());
    // The pasted word follows "centred" directly, since a part of a paragraph is copied without a
    // paragraph break.
    EXPECT_EQ(fixture.Plain(), "Plain bold italic under\nRed centredbold");
    uint32_t values = 0, mask = 0;
    // The first line has 23 characters, its break makes 24 and "Red centred" 11 more, so the
    // pasted word runs from 35 to 39.
    fixture.edit->SetSelection(35, 39);
    fixture.edit->GetTextStyle(&values, &mask);
    EXPECT_EQ(values & mask & YWS_TEXT_BOLD, YWS_TEXT_BOLD);
    // The paste is a single step: one undo removes the word together with its bold.
    ASSERT_TRUE(fixture.edit->Undo());
    EXPECT_EQ(fixture.Plain(), "Plain bold italic under\nRed centred");

    // Rich text another program put on the clipboard.
    const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\i slanted\\i0\\par}";
    // xclip offers just text/rtf here, so the edit has to read the RTF itself and can't fall back
    // on plain text. It keeps serving the clipboard from the background after pclose returns.
    FILE* xclip = popen("xclip -selection clipboard -t text/rtf -i", "w");
    ASSERT_NE(xclip, nullptr);
    fwrite(rtf.data(), 1, rtf.size(), xclip);
    pclose(xclip);
    // The clipboard changes hands at its own pace, so the paste is tried again until the new word
    // has arrived in the text.
    ASSERT_TRUE(PumpUntil([&] {
        YDKPtr<YWSDataObject> board;
        return g_oWindowSystem->GetClipboard(&board) && board->HasFormat(YWS_DATA_RICH_TEXT) &&
               fixture.edit->Paste() && fixture.Plain().find("slanted") != std::string::npos;
    }));
    // The position counts bytes of UTF-8 but is used as a character offset. That works because the
    // text here is plain ASCII.
    const size_t at = fixture.Plain().find("slanted");
    fixture.edit->SetSelection(static_cast<int32_t>(at), static_cast<int32_t>(at + 7));
    fixture.edit->GetTextStyle(&values, &mask);
    EXPECT_EQ(values & mask & YWS_TEXT_ITALIC, YWS_TEXT_ITALIC);
    // The clipboard back in this process: xclip ends.
    fixture.edit->SetSelection(0, 5);
    EXPECT_TRUE(fixture.edit->Copy());
}

TEST(RichEdit, TypingArrowsAndEscapeGiveTheirEvents)
{
    RichFixture fixture;
    ASSERT_NE(fixture.view, nullptr);
    ASSERT_TRUE(fixture.edit->SetRichText(L"abc"));
    fixture.edit->SetSelection(-1, -1);
    gtk_widget_grab_focus(fixture.view);
    // Cleared after the caret and the focus are set, so that events from this preparation don't
    // count for the key.
    fixture.events.Clear();
    TypeInto(fixture.view, "d");
    EXPECT_GE(fixture.events.Count(YWS_GROUP_TEXT, 0), 1u);
    fixture.events.Clear();
    HitKey(fixture.view, GDK_Left);
    // An arrow key moves the caret without changing the text: code 1 is reported and code 0 has to
    // stay at zero.
    ASSERT_TRUE(PumpUntil([&] { return fixture.events.Count(YWS_GROUP_TEXT, 1) >= 1; }));
    EXPECT_EQ(fixture.events.Count(YWS_GROUP_TEXT, 0), 0u);
    HitKey(fixture.view, GDK_Escape);
    EXPECT_TRUE(PumpUntil([&] {
        bool escape = false;
        for (const HeardEvent& heard : fixture.events.Of(YWS_GROUP_INPUT, YWS_EVENT_KEY_DOWN))
            escape = escape || heard.record.key.key == YWS_KEY_ESCAPE;
        return escape;
    }));
    // Keys in the text keep their work.
    EXPECT_EQ(fixture.Plain(), "abcd");
}

TEST(RichEdit, GrowingModeWidensUpToTheParentsEdge)
{
    // The edit starts at 40 by 30, too narrow for even 10 letters m, so the first text already has
    // to widen it.
    RichFixture fixture(0x30001002, 40, 30);
    ASSERT_NE(fixture.view, nullptr);
    float width = 0, height = 0;
    float last = 40;
    for (size_t count : {10u, 20u, 40u})
    {
        fixture.events.Clear();
        fixture.edit->SetRichText(std::wstring(count, L'm').c_str());
        // Each text has to make the edit wider than the one before, not just wider than at the
        // start, which is why last moves along.
        ASSERT_TRUE(PumpUntil([&] {
            fixture.edit->GetSize(&width, &height);
            return width > last;
        })) << count;
        EXPECT_GE(fixture.events.Count(YWS_GROUP_WINDOW, YWS_EVENT_SIZE_CHANGED), 1u);
        last = width;
    }
    // 40 characters pass the edge: it stops there, and the text wraps taller.
    EXPECT_LE(width, 480 - 10);
    ASSERT_TRUE(PumpUntil([&] {
        fixture.edit->GetSize(&width, &height);
        return height > 30;
    }));
    GtkAllocation at{};
    // GTK gives the view its new size in a later pass of the loop. The result of the wait is not
    // used, because the comparison below reports the width it ended with.
    PumpUntil([&] {
        gtk_widget_get_allocation(fixture.view, &at);
        return at.width == static_cast<int>(width);
    });
    EXPECT_EQ(at.width, static_cast<int>(width));
}

TEST(RichEdit, ZoomDrawsTwiceAsTallWhileSizesStayAndTheBackgroundShows)
{
    YDKPtr<YOSTransform> zoom;
    ASSERT_TRUE(g_oGeometryFactory->CreateScaling(2, 2, &zoom));
    // Two edits with the same text and size, one with no transform and one scaled by 2, so the
    // zoom is measured against a real line and not against a fixed number of pixels.
    RichFixture plain(0x20001002, 200, 60, nullptr, L"Zoom 1");
    RichFixture zoomed(0x20001002, 200, 60, zoom, L"Zoom 2");
    ASSERT_NE(plain.view, nullptr);
    ASSERT_NE(zoomed.view, nullptr);
    for (RichFixture* fixture : {&plain, &zoomed})
        fixture->edit->SetRichText(L"{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs24 Zoomed\\par}");
    // The height of the first character as laid out in the view, in pixels, so it includes the
    // zoom.
    auto lineHeight = [](GtkWidget* view) {
        GtkTextIter start;
        gtk_text_buffer_get_start_iter(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), &start);
        GdkRectangle at{};
        gtk_text_view_get_iter_location(GTK_TEXT_VIEW(view), &start, &at);
        return at.height;
    };
    int one = 0, two = 0;
    ASSERT_TRUE(PumpUntil([&] {
        one = lineHeight(plain.view);
        two = lineHeight(zoomed.view);
        return one > 0 && two > one;
    }));
    // Fonts are fitted to whole pixels, so the doubled height may be off by 2: a line of 19 allows
    // 36 to 40.
    EXPECT_NEAR(two, 2 * one, 2);
    float width = 0, height = 0;
    zoomed.edit->GetSize(&width, &height);
    // The edit goes on answering its size before the zoom, 200 by 60, while its GTK view below is
    // 400 pixels wide.
    EXPECT_EQ(width, 200);
    EXPECT_EQ(height, 60);
    GtkAllocation at{};
    EXPECT_TRUE(PumpUntil([&] {
        gtk_widget_get_allocation(zoomed.view, &at);
        return at.width == 400;
    })) << at.width;

    // The background by a pixel away from the text.
    ASSERT_TRUE(plain.edit->SetBackgroundColor(0xFF00C000));
    const GdkRectangle rect = ScreenRect(plain.view);
    // The pixel is 5 in from the lower right corner, clear of the one short line. A screen pixel
    // carries no alpha, so 0xFF00C000 is read as 0x00C000.
    EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(rect.x + rect.width - 5, rect.y + rect.height - 5) == 0x00C000u; }));
    ASSERT_TRUE(plain.edit->SetBackgroundColor(YWS_NO_BACKGROUND));
    EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(rect.x + rect.width - 5, rect.y + rect.height - 5) != 0x00C000u; }));
}

TEST(RichEdit, BulletsShowAGlyphAndKeepThroughTheRtfRoundTrip)
{
    RichFixture fixture(0x20001002, 300, 100, nullptr, L"Bullets");
    ASSERT_NE(fixture.view, nullptr);
    ASSERT_TRUE(fixture.edit->SetRichText(L"listed\n\nplain"));
    // An empty selection is enough: bullets belong to the paragraph that holds the caret.
    fixture.edit->SetSelection(0, 0);
    ASSERT_TRUE(fixture.edit->SetBullets(1));
    EXPECT_EQ(fixture.edit->GetBullets(), 1);
    EXPECT_EQ(fixture.Plain(), "listed\n\nplain") << "the glyph is drawn, not put in the text";
    // The glyph in the listed line's indent; nothing in an unlisted line's.
    EXPECT_TRUE(PumpUntil([&] { return InkIn(fixture.view, BulletSlot(fixture.view, 0)) > 4; }));
    EXPECT_EQ(InkIn(fixture.view, BulletSlot(fixture.view, 1)), 0);

    // A centred line's glyph moves with its text, out of the left indent.
    fixture.edit->SetSelection(0, 0);
    ASSERT_TRUE(fixture.edit->SetParagraphAlignment(YWS_ALIGN_CENTER));
    EXPECT_TRUE(PumpUntil([&] { return InkIn(fixture.view, BulletSlot(fixture.view, 0)) == 0; }));
    GtkTextIter first;
    gtk_text_buffer_get_iter_at_line(gtk_text_view_get_buffer(GTK_TEXT_VIEW(fixture.view)), &first, 0);
    GdkRectangle textAt{};
    gtk_text_view_get_iter_location(GTK_TEXT_VIEW(fixture.view), &first, &textAt);
    // Takes over the row and height of the first line; its x is then moved to the 20 pixels
    // directly before the centred text.
    GdkRectangle before = BulletSlot(fixture.view, 0);
    int startX = 0, unusedY = 0;
    gtk_text_view_buffer_to_window_coords(GTK_TEXT_VIEW(fixture.view), GTK_TEXT_WINDOW_TEXT, textAt.x, 0, &startX,
                                          &unusedY);
    before.x = startX - 20;
    // With the text beyond 40, the slot before it starts beyond 20 and can't overlap the first 20
    // pixels, which were just found empty.
    EXPECT_GT(textAt.x, 40) << "the line is centred";
    EXPECT_TRUE(PumpUntil([&] { return InkIn(fixture.view, before) > 4; }));
    ASSERT_TRUE(fixture.edit->SetParagraphAlignment(YWS_ALIGN_LEFT));
    EXPECT_TRUE(PumpUntil([&] { return InkIn(fixture.view, BulletSlot(fixture.view, 0)) > 4; }));

    // Through RTF and back: the same list, drawn again; the writer stable.
    const std::string written = fixture.Rich();
    ASSERT_TRUE(fixture.edit->SetRichText(YDKFromUTF8(written.c_str()).c_str()));
    EXPECT_EQ(fixture.Plain(), "listed\n\nplain");
    fixture.edit->SetSelection(0, 0);
    EXPECT_EQ(fixture.edit->GetBullets(), 1);
    // "listed" has 6 characters and two breaks follow, so "plain" runs from 8 to 13.
    fixture.edit->SetSelection(8, 13);
    EXPECT_EQ(fixture.edit->GetBullets(), 0);
    fixture.edit->SetSelection(0, -1);
    EXPECT_EQ(fixture.edit->GetBullets(), YWS_MIXED);
    // Text set plain is written in the face and size it showed in.
    EXPECT_EQ(fixture.edit->GetFontSize(), 12u);
    EXPECT_EQ(fixture.Face(), "DejaVu Sans");
    EXPECT_TRUE(PumpUntil([&] { return InkIn(fixture.view, BulletSlot(fixture.view, 0)) > 4; }));
    fixture.TouchAndUndo();
    // The edit was given the written RTF, then touched, so this compares the writer's output with
    // its output from the first trip.
    EXPECT_EQ(fixture.Rich(), written);

    // Another program's list form reads as bullets too.
    ASSERT_TRUE(fixture.edit->SetRichText(
        L"{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs24{\\pntext\\f0\\'B7\\tab}"
        L"{\\*\\pn\\pnlvlblt\\pnindent0{\\pntxtb\\'B7}}\\fi-360\\li360 item\\par}"));
    // The \pntext group carries a ready-made bullet and tab for readers that know no lists. It
    // must not end up in the text, or the line would show its bullet twice.
    EXPECT_EQ(fixture.Plain(), "item");
    fixture.edit->SetSelection(0, 0);
    EXPECT_EQ(fixture.edit->GetBullets(), 1);
}

TEST(RichEdit, NumberedParagraphsShowTheirNumbers)
{
    RichFixture fixture(0x20001002, 300, 100, nullptr, L"Numbers");
    ASSERT_NE(fixture.view, nullptr);
    RtfDocument document;
    // The paragraph's size of 24 is in half points and matches the 12 points of the font. The list
    // is built with RtfDocument and reaches the edit as RTF.
    document.FromMarkup("<par type='number1' size='24'><span font='DejaVu Sans 12'>one</span></par>"
                       "<par type='number1' size='24'><span font='DejaVu Sans 12'>two</span></par>");
    ASSERT_TRUE(fixture.edit->SetRichText(document.GetRtfWide().c_str()));
    EXPECT_EQ(fixture.Plain(), "one\ntwo");
    // "1." and "2." in the indents, not the same glyphs twice.
    std::vector<bool> first, second;
    // Both slots are read in the same round and each needs more than 4 dark pixels, so two blank
    // slots can't pass for two numbers.
    EXPECT_TRUE(PumpUntil([&] {
        first = DarkIn(fixture.view, BulletSlot(fixture.view, 0));
        second = DarkIn(fixture.view, BulletSlot(fixture.view, 1));
        return std::count(first.begin(), first.end(), true) > 4 && std::count(second.begin(), second.end(), true) > 4;
    }));
    // The vectors are compared pixel by pixel. Both lines use the same font, so their slots have
    // the same height and a repeated number would give equal vectors.
    EXPECT_NE(first, second);
    const GdkRectangle rect = ScreenRect(fixture.view);
    SaveScreen("rich_edit_numbers.png", rect.x, rect.y, rect.width, rect.height / 2);
}

// A raised or lowered run ends at a zero parameter or \nosupersub.
TEST(RichEdit, RaisedAndLoweredTextEndsWhereTheRtfEndsIt)
{
    RichFixture fixture;
    // Each middle part stands between x and y. The space after its last control word ends that
    // word and is no text, so every case reads as "x2y".
    const struct
    {
        const wchar_t* middle;
        uint32_t raised;
    } cases[] = {
        {L"\\super 2\\super0", YWS_TEXT_SUPERSCRIPT}, {L"\\super 2\\nosupersub", YWS_TEXT_SUPERSCRIPT},
        {L"\\up6 2\\up0", YWS_TEXT_SUPERSCRIPT},      {L"\\sub 2\\sub0", YWS_TEXT_SUBSCRIPT},
        {L"\\sub 2\\nosupersub", YWS_TEXT_SUBSCRIPT}, {L"\\dn6 2\\dn0", YWS_TEXT_SUBSCRIPT},
        {L"\\super\\sub 2\\sub0", YWS_TEXT_SUBSCRIPT},
    };
    const uint32_t both = YWS_TEXT_SUPERSCRIPT | YWS_TEXT_SUBSCRIPT;
    for (const auto& c : cases)
    {
        const std::wstring rtf =
            std::wstring(L"{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}\\f0 x") + c.middle + L" y\\par}";
        SCOPED_TRACE(YDKToUTF8(rtf.c_str()));
        ASSERT_TRUE(fixture.edit->SetRichText(rtf.c_str()));
        ASSERT_EQ(fixture.Plain(), "x2y");
        uint32_t values = 0, mask = 0;
        fixture.edit->SetSelection(1, 2);
        ASSERT_TRUE(fixture.edit->GetTextStyle(&values, &mask));
        EXPECT_EQ(values & mask & both, c.raised);
        fixture.edit->SetSelection(2, 3);
        ASSERT_TRUE(fixture.edit->GetTextStyle(&values, &mask));
        // Both bits in the mask with both values clear says that the y is plainly neither raised
        // nor lowered, rather than mixed.
        EXPECT_EQ(mask & both, both);
        EXPECT_EQ(values & both, 0u);
    }
}

TEST(RichEdit, LayoutsBuildRichEditsThatReportToTheLayout)
{
    YDKPtr<YOSResource> resource = OpenFixture("ws_controls");
    YDKPtr<YWSWindowTable> table = TableOf(resource);
    ASSERT_FALSE(table.IsNull());
    YDKPtr<YOSString> problems;
    ASSERT_TRUE(table->CheckLayout(L"LAYOUT_NOTE", &problems));
    EXPECT_EQ(StringOf(problems), "");
    YDKPtr<YWSWindow> dialog;
    ASSERT_TRUE(table->CreateDialog(L"LAYOUT_NOTE", 40, 40, 0, 0, 160, 34, nullptr, &dialog));
    EventRecorder dialogEvents;
    dialogEvents.Watch(dialog);
    YDKPtr<YWSWindow> control;
    YDKPtr<YWSRichEditWindow> note, fixed;
    ASSERT_TRUE(dialog->GetControl(L"RICH_EDIT_NOTE", 1, &control));
    EXPECT_EQ(control->GetKind(), YWS_KIND_RICH_EDIT);
    ASSERT_TRUE(control.QueryInterface(note));
    // Lets go of the first control so the pointer can receive the next one; note holds its own
    // reference from QueryInterface.
    control.Release();
    // CONTROL with the name's prefix makes one too.
    ASSERT_TRUE(dialog->GetControl(L"RICH_EDIT_FIXED", 1, &control));
    ASSERT_TRUE(control.QueryInterface(fixed));

    // The layout's text, given byte for byte and read as RTF.
    YDKPtr<YOSString> text;
    ASSERT_TRUE(note->GetRichText(&text));
    EXPECT_EQ(StringOf(text), "{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs24 Dear \\b class\\b0 ,\\par}");
    text.Release();
    ASSERT_TRUE(note->GetText(&text));
    EXPECT_EQ(StringOf(text), "Dear class,");
    uint32_t values = 0, mask = 0;
    // "Dear " takes 5 characters, so "class" runs from 5 to 10.
    note->SetSelection(5, 10);
    ASSERT_TRUE(note->GetTextStyle(&values, &mask));
    EXPECT_EQ(values & mask & YWS_TEXT_BOLD, YWS_TEXT_BOLD);
    EXPECT_EQ(note->GetFontSize(), 12u);

    dialog->Show(1);
    GtkWindow* top = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (top = TopLevelTitled("Note")) != nullptr; }));
    // The dialog holds more than one text view, so the one wanted is found by how its text begins.
    // GTK hands out the text as a new string, which is freed before the answer.
    auto viewWith = [&](const char* start) {
        return FindWidget(GTK_WIDGET(top), [&](GtkWidget* widget) {
            if (!GTK_IS_TEXT_VIEW(widget))
                return false;
            GtkTextIter a, b;
            gtk_text_buffer_get_bounds(gtk_text_view_get_buffer(GTK_TEXT_VIEW(widget)), &a, &b);
            gchar* content = gtk_text_buffer_get_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(widget)), &a, &b, FALSE);
            const bool match = g_str_has_prefix(content, start);
            g_free(content);
            return match;
        });
    };
    GtkWidget* noteView = viewWith("Dear");
    GtkWidget* fixedView = viewWith("Read me");
    ASSERT_NE(noteView, nullptr);
    ASSERT_NE(fixedView, nullptr);
    // At least the layout's size, in a box: it scrolls rather than grows.
    GtkAllocation at{};
    ASSERT_TRUE(PumpUntil([&] {
        // The size is read from the view's parent, the scrolled window, because the view inside
        // may have another size than the box around it.
        gtk_widget_get_allocation(gtk_widget_get_parent(noteView), &at);
        return at.width >= 300 && at.height >= 120;
    })) << at.width << " x " << at.height;
    EXPECT_TRUE(GTK_IS_SCROLLED_WINDOW(gtk_widget_get_parent(noteView)));

    // Typing: 176/0 to the edit and, as from any control, to its layout.
    EventRecorder noteEvents;
    noteEvents.Watch(note);
    // The caret goes to the end, so the typed mark lands behind the comma.
    note->SetSelection(-1, -1);
    TypeInto(noteView, "!");
    text.Release();
    ASSERT_TRUE(note->GetText(&text));
    EXPECT_EQ(StringOf(text), "Dear class,!");
    EXPECT_GE(noteEvents.Count(YWS_GROUP_TEXT, 0), 1u);
    EXPECT_GE(dialogEvents.Count(YWS_GROUP_TEXT, 0), 1u);

    // READONLY: keys change nothing.
    EXPECT_FALSE(gtk_text_view_get_editable(GTK_TEXT_VIEW(fixedView)));
    gtk_widget_grab_focus(fixedView);
    HitKey(fixedView, GDK_x);
    // A key that is ignored gives nothing to wait for, so the loop runs for a fixed time before
    // the text is read.
    PumpFor(std::chrono::milliseconds(100));
    text.Release();
    ASSERT_TRUE(fixed->GetText(&text));
    EXPECT_EQ(StringOf(text), "Read me");

    PumpFor(std::chrono::milliseconds(200));
    gdk_window_process_all_updates();
    const GdkRectangle rect = ScreenRect(GTK_WIDGET(top));
    SaveScreen("rich_edit_layout.png", rect.x, rect.y, rect.width, rect.height);
    dialog->Destroy();
}

TEST(RichEdit, Screenshot)
{
    RichFixture fixture(0x20001002, 420, 120, nullptr, L"Rich edit screenshot");
    ASSERT_NE(fixture.view, nullptr);
    ASSERT_TRUE(fixture.edit->SetRichText(kStyled));
    // The caret moves to the end, so no selection colours the picture and the bullet goes to the
    // last paragraph, the centred one.
    fixture.edit->SetSelection(-1, -1);
    fixture.edit->SetBullets(1);
    // The picture is saved without being compared with anything. The waits and the forced redraw
    // let the bullet and the styled text reach the screen first.
    PumpFor(std::chrono::milliseconds(300));
    gdk_window_process_all_updates();
    PumpFor(std::chrono::milliseconds(100));
    const GdkRectangle rect = ScreenRect(fixture.view);
    SaveScreen("rich_edit.png", rect.x, rect.y, rect.width, rect.height);
}
