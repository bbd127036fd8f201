// Rich text through the drawing service and the layout on off-screen
// graphics, and the factory's conversion of plain text. Places are compared
// by relation, never as pixel counts another font version would change.
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "GraphicsTestSupport.h"
#include "LogRingReader.h"
#include "RichTextLayout.h"
#include "RtfDocument.h"
#include "RtfReader.h"
#include "YOSObject.h"

namespace
{
using yoreltest::Words;

// A cairo image surface of its own for the layout's operations.
struct Surface
{
    // Cairo clears a new image surface, so it starts fully transparent. The struct owns both
    // handles and has no copy handling, so it is kept as a local and never copied.
    Surface(int width, int height)
    {
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        context = cairo_create(surface);
    }
    // The context holds its own reference to the surface, so the pixels are freed by the second
    // call.
    ~Surface()
    {
        cairo_destroy(context);
        cairo_surface_destroy(surface);
    }
    cairo_surface_t* surface;
    cairo_t* context;
};

// Names its own font, so wrapping does not depend on a default, and has no par element, so each
// test can add its own attributes.
const char kLong[] = "<span font=\"DejaVu Sans 12\">words that wrap across the line many times over and over "
                     "again in the narrow rectangle</span>";

class RichTextLayoutTest : public yoreltest::GraphicsModuleTest
{
protected:
    // Builds the RTF with the document's own writer, since the drawing service takes RTF and not
    // markup.
    std::wstring Rtf(const std::string& markup)
    {
        RtfDocument document;
        document.FromMarkup(markup);
        return document.GetRtfWide();
    }
    // Turns a missing result into an empty string after recording the failure, so the caller can
    // go on without a null check.
    std::wstring Converted(const wchar_t* text, const wchar_t* face, float size, uint32_t color, uint32_t style,
                           int32_t alignment)
    {
        YDKPtr<YOSString> out;
        EXPECT_TRUE(m_factory->ConvertRichText(text, face, size, color, style, alignment, &out));
        return out.IsNull() ? std::wstring() : std::wstring(out->GetBuffer());
    }
};

// The painted pixels' column bounds.
std::pair<int, int> InkColumns(const Words& words, int width)
{
    // With nothing painted the result is (width, -1), left greater than right.
    int left = width, right = -1;
    for (size_t i = 0; i < words.size(); ++i)
    {
        if (words[i] != 0)
        {
            // The words run row by row, so in a width of 300 word 650 is column 50 of row 2.
            const int x = static_cast<int>(i % width);
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    return {left, right};
}

TEST_F(RichTextLayoutTest, ConvertsPlainTextToRtf)
{
    // Style 1 comes back as bold, alignment 16 as centered, and 12 points as size 24, in
    // half-points.
    const std::wstring hello = Converted(L"Hello", L"Sans", 12, 0xFF0000, 1, 16);
    const std::string markup = RtfReader(YDKToUTF8(hello.c_str())).markup;
    EXPECT_EQ(markup, "<par align='center' size='24'><span font=\"Sans 12\"><span "
                      "color='#ff0000'><b>Hello</b></span></span></par>");

    // Empty text still makes one paragraph, so a document has something to measure.
    RtfDocument empty;
    empty.FromMarkup(RtfReader(YDKToUTF8(Converted(L"", L"Sans", 12, 0, 0, 0).c_str())).markup);
    EXPECT_EQ(empty.GetParagraphCount(), 1u);

    // The blank line between the two texts makes no paragraph of its own: two are expected, not
    // three.
    RtfDocument lines;
    lines.FromMarkup(RtfReader(YDKToUTF8(Converted(L"a\r\n\r\nb", L"Sans", 12, 0, 0, 0).c_str())).markup);
    ASSERT_EQ(lines.GetParagraphCount(), 2u);
    EXPECT_EQ(lines.Paragraph(0).GetText(), "a\n");
    EXPECT_EQ(lines.Paragraph(1).GetText(), "b\n");

    // The direct conversion writes "Sans, 12" with a comma, while the text read back from RTF
    // above has none. Color 0xFF000000 writes no color span, just as 0 does below.
    EXPECT_EQ(PlainTextToMarkup("a", "Sans", 12, 0xFF000000, 0, 0),
              "<par align='left'><span font=\"Sans, 12\">a</span></par>");
    // Style 12 is 8 + 4 and gives both strikethrough and underline; alignment 32 is right.
    EXPECT_EQ(PlainTextToMarkup("a", "Sans", 12, 0, 12, 32),
              "<par align='right'><span font=\"Sans, 12\"><s><u>a</u></s></span></par>");
    const std::wstring struck = Converted(L"a", L"Sans", 12, 0, 12, 0);
    EXPECT_NE(struck.find(L"{\\strike"), std::wstring::npos);
    EXPECT_NE(struck.find(L"{\\ul"), std::wstring::npos);

    // Family names of every kind stay one paragraph and come back whole.
    const std::wstring quoted = Converted(L"x", L"Caf\u00e9 \"Q\" <&>; {}", 12, 0, 0, 0);
    // Characters beyond ASCII have to be written as RTF escapes, so none may remain in the output.
    for (wchar_t c : quoted)
        ASSERT_LT(static_cast<uint32_t>(c), 0x80u);
    RtfDocument family;
    family.FromMarkup(RtfReader(YDKToUTF8(quoted.c_str())).markup);
    // The name mixes characters special to markup (quote, ampersand, angle brackets) with ones
    // special to RTF (semicolon, braces). A missed escape in either form would cut the name or
    // split the paragraph.
    const std::string element = family.Paragraph(0).GetMarkup();
    EXPECT_NE(element.find("Caf\xC3\xA9 &quot;Q&quot; &lt;&amp;&gt;; {} 12"), std::string::npos) << element;
}

TEST_F(RichTextLayoutTest, MeasuresAndWrapsRichText)
{
    YDKPtr<YGSOffScreenGraphics> page = OffScreen(300, 200);
    float w = 0, h = 0;
    // An empty paragraph still has the size of a line, not zero.
    page->MeasureRichText(Rtf("<par></par>").c_str(), &w, &h);
    EXPECT_GT(w, 1);
    EXPECT_GT(h, 1);

    // A newline stays on one line when measured and breaks in a width.
    const std::wstring newline = Rtf("<par><span font=\"DejaVu Sans 12\">one\ntwo</span></par>");
    const std::wstring single = Rtf("<par><span font=\"DejaVu Sans 12\">one two</span></par>");
    float w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    page->MeasureRichText(newline.c_str(), &w1, &h1);
    page->MeasureRichText(single.c_str(), &w2, &h2);
    EXPECT_FLOAT_EQ(h1, h2);
    // The extra line must add more than 5 pixels, which rules out a difference by rounding.
    EXPECT_GT(page->GetRichTextHeight(newline.c_str(), 1000), page->GetRichTextHeight(single.c_str(), 1000) + 5);

    const std::wstring wrapping = Rtf(std::string("<par>") + kLong + "</par>");
    // In a width of 100 the text needs more than two lines' worth of the height it has in 1000.
    EXPECT_GT(page->GetRichTextHeight(wrapping.c_str(), 100), page->GetRichTextHeight(wrapping.c_str(), 1000) * 2);
    // The greatest float as a width means no limit.
    EXPECT_FLOAT_EQ(page->GetRichTextHeight(wrapping.c_str(), 3.4028235e38f),
                    page->GetRichTextHeight(wrapping.c_str(), 100000));
    // Empty input is measured like a document made from empty markup.
    EXPECT_FLOAT_EQ(page->GetRichTextHeight(L"", 100), page->GetRichTextHeight(Rtf("").c_str(), 100));
}

TEST_F(RichTextLayoutTest, IndentsByLevelWhenDrawingButNotWhenMeasuringTheHeight)
{
    Surface surface(400, 400);
    RtfDocument flat, nested;
    flat.FromMarkup(std::string("<par>") + kLong + "</par>");
    nested.FromMarkup(std::string("<par level='2'>") + kLong + "</par>");
    const YOSRECT rect{0, 0, 200, 400};
    YOSPOINT first{0, 0}, indented{0, 0};
    // The caret before the first character marks where the line starts, so the difference between
    // the two is the indent.
    RichTextLayout::GetCaretPosition(surface.context, flat, rect, 0, &first);
    RichTextLayout::GetCaretPosition(surface.context, nested, rect, 0, &indented);

    // A level is indented by the width of one tab. It is measured here with the same font options
    // instead of being written as a number, so the test holds for other fonts.
    PangoLayout* tab = pango_cairo_create_layout(surface.context);
    RichTextLayout::SetFontOptions(surface.context, tab, false);
    pango_layout_set_markup(tab, "\t", -1);
    int tabWidth = 0, tabHeight = 0;
    pango_layout_get_size(tab, &tabWidth, &tabHeight);
    g_object_unref(tab);
    // Pango sizes are in units of 1/PANGO_SCALE, and level 2 means two tabs: with a tab of 64
    // pixels the indent is 128.
    EXPECT_NEAR(indented.x - first.x, 2.0 * tabWidth / PANGO_SCALE, 0.01);

    // Drawn narrower: more lines, the last character lower than unindented.
    std::vector<YOSRECT> flatBoxes, nestedBoxes;
    // The length of 1000 is more than the text has; the result is the number of boxes found. Equal
    // counts make the last box the same character in both documents.
    const uint32_t count = RichTextLayout::GetCharacterBoxes(surface.context, flat, rect, 0, 1000, &flatBoxes);
    ASSERT_EQ(RichTextLayout::GetCharacterBoxes(surface.context, nested, rect, 0, 1000, &nestedBoxes), count);
    EXPECT_GT(nestedBoxes.back().top, flatBoxes.back().top);
    // Half a pixel is allowed for rounding at the right edge.
    for (const YOSRECT& box : nestedBoxes)
        EXPECT_LE(box.right, rect.right + 0.5f);
    // The height in a width wraps in the full width for both.
    EXPECT_FLOAT_EQ(RichTextLayout::GetHeight(surface.context, flat, 200),
                    RichTextLayout::GetHeight(surface.context, nested, 200));
}

TEST_F(RichTextLayoutTest, EditingOperationsAgreeOnAListDocument)
{
    Surface surface(400, 400);
    RtfDocument document;
    document.FromMarkup("<par type='number1'><span font=\"DejaVu Sans 12\">first line</span></par>"
                        "<par type='bullet1' level='1'><span font=\"DejaVu Sans 12\">second \xC3\xA9 line</span></par>");
    const YOSRECT rect{0, 0, 300, 300};
    // Indices count UTF-8 bytes across the paragraphs, line ends included: 11 for "first line" and
    // 15 for "second é line", 26 in all. Index 11 is thus the first byte of the second paragraph.
    const uint32_t total = static_cast<uint32_t>(document.Paragraph(0).GetText().size() +
                                                 document.Paragraph(1).GetText().size());
    for (uint32_t index = 0; index < total; ++index)
    {
        // Skips bytes of the form 10xxxxxx, which continue a character and have no caret place of
        // their own. Here that is index 19, the second byte of "é".
        if ((static_cast<unsigned char>(document.Paragraph(index < 11 ? 0 : 1)
                                            .GetText()[index < 11 ? index : index - 11]) &
             0xC0) == 0x80)
            continue;
        YOSPOINT point{-1, -1};
        RichTextLayout::GetCaretPosition(surface.context, document, rect, index, &point);
        int32_t hit = -1, trailing = -1;
        // Half a pixel to the right of the caret lies inside the character, so the hit must return
        // the index the caret came from.
        ASSERT_TRUE(RichTextLayout::HitTest(surface.context, document, rect, YOSPOINT{point.x + 0.5f, point.y}, &hit,
                                            &trailing, false))
            << index;
        EXPECT_EQ(static_cast<uint32_t>(hit), index);
    }
    YOSPOINT second{0, 0};
    RichTextLayout::GetCaretPosition(surface.context, document, rect, 11, &second);
    YOSPOINT start{0, 0};
    RichTextLayout::GetCaretPosition(surface.context, document, rect, 0, &start);
    // The second paragraph lies below the first.
    EXPECT_GT(second.y, start.y);
    // The prefix comes before the first character.
    EXPECT_GT(start.x, 5);
    // The point is inside the rectangle but below both lines, so nothing is hit.
    int32_t outside = 0, trailing = 0;
    EXPECT_FALSE(
        RichTextLayout::HitTest(surface.context, document, rect, YOSPOINT{5, 299}, &outside, &trailing, false));
    std::vector<YOSRECT> boxes;
    // "é" is two bytes and one box.
    EXPECT_EQ(RichTextLayout::GetCharacterBoxes(surface.context, document, rect, 11, total, &boxes), total - 11 - 1);

    // One step to the right over a one-byte character.
    int32_t index = 3, moved = 0;
    RichTextLayout::MoveCursorVisually(surface.context, document, 1, &index, &moved);
    EXPECT_EQ(index, 4);
}

TEST_F(RichTextLayoutTest, DrawsInsideTheRectangleAtTheOpacity)
{
    // Two wrapped paragraphs are far taller than the 40 pixels of the rectangle, so the clipping
    // at its lower edge is tested too.
    const std::wstring rtf = Rtf(std::string("<par>") + kLong + "</par><par>" + kLong + "</par>");
    YDKPtr<YGSOffScreenGraphics> page = OffScreen(200, 100);
    page->DrawRichText(rtf.c_str(), 40, 20, 140, 60);
    const Words opaque = yoreltest::ReadWords(page);
    size_t inside = 0;
    uint32_t darkest = 0;
    for (size_t i = 0; i < opaque.size(); ++i)
    {
        if (opaque[i] == 0)
            continue;
        // Word 5050 is x = 50, y = 25 on a page 200 wide.
        const int x = static_cast<int>(i % 200), y = static_cast<int>(i / 200);
        ASSERT_TRUE(x >= 40 && x < 140 && y >= 20 && y < 60) << x << "," << y;
        ++inside;
        // The top byte of a word is its alpha.
        darkest = std::max(darkest, opaque[i] >> 24);
    }
    // Without enough ink the bounds check in the loop would pass on an empty page.
    EXPECT_GT(inside, 100u);
    EXPECT_EQ(darkest, 255u);

    YDKPtr<YGSOffScreenGraphics> faint = OffScreen(200, 100);
    faint->SetOpacity(128);
    faint->DrawRichText(rtf.c_str(), 40, 20, 140, 60);
    const Words half = yoreltest::ReadWords(faint);
    uint32_t strongest = 0;
    for (uint32_t word : half)
        strongest = std::max(strongest, word >> 24);
    // Full ink has alpha 255, so at opacity 128 the strongest pixel is 128, give or take one for
    // rounding.
    EXPECT_NEAR(strongest, 128u, 1u);
    page->SaveState();
}

TEST_F(RichTextLayoutTest, ShowsTheBulletAtHalfTheParagraphSize)
{
    Surface surface(300, 100);
    RtfDocument document;
    // Size 24 half-points: the bullet in 12 points beside 24-point text.
    document.FromMarkup("<par type='bullet1' size='24'><span font=\"DejaVu Sans 24\">x</span></par>");
    const YOSRECT rect{0, 0, 300, 100};
    std::vector<YOSRECT> boxes;
    // One character asked for, one box returned.
    ASSERT_EQ(RichTextLayout::GetCharacterBoxes(surface.context, document, rect, 0, 1, &boxes), 1u);
    YOSPOINT caret{0, 0};
    RichTextLayout::GetCaretPosition(surface.context, document, rect, 0, &caret);
    // The text starts after the bullet and its blank.
    EXPECT_GT(caret.x, 5);
    PangoLayout* layout = pango_cairo_create_layout(surface.context);
    RichTextLayout::SetFontOptions(surface.context, layout, false);
    // The prefix is markup itself; parsing it in a layout turns its font into an attribute that
    // can be read.
    pango_layout_set_markup(layout, document.Paragraph(0).GetListPrefix().c_str(), -1);
    PangoAttrList* attributes = pango_layout_get_attributes(layout);
    AttrCopies copies(attributes);
    bool halfSize = false;
    // Each font attribute overwrites the result, so the last one decides. Sizes are in Pango
    // units, 12 * PANGO_SCALE for 12 points.
    for (PangoAttribute* attribute : copies.Items())
    {
        if (AttrType(attribute) == PANGO_ATTR_FONT_DESC)
            halfSize = pango_font_description_get_size(reinterpret_cast<PangoAttrFontDesc*>(attribute)->desc) ==
                       12 * PANGO_SCALE;
    }
    // The attribute list belongs to the layout, so the layout is released after the list was read.
    g_object_unref(layout);
    EXPECT_TRUE(halfSize);

    // Drawn, the bullet inks left of the text.
    YDKPtr<YGSOffScreenGraphics> page = OffScreen(300, 100);
    page->DrawRichText(Rtf(document.GetMarkup()).c_str(), 0, 0, 300, 100);
    const auto columns = InkColumns(yoreltest::ReadWords(page), 300);
    // The leftmost ink comes before the caret of the first character, so it belongs to the bullet.
    EXPECT_LT(columns.first, caret.x);
}

// Hostile RTF draws whatever it keeps, without a crash.
TEST_F(RichTextLayoutTest, HostileInputDraws)
{
    YDKPtr<YGSOffScreenGraphics> page = OffScreen(100, 50);
    // In order: deep nesting, a huge font size, a color index beyond the table with a negative
    // binary length, half a surrogate pair with a code one past the last Unicode character and a
    // lone backslash at the end, text that looks like markup, and a huge indent.
    const std::string cases[] = {
        "{\\rtf1 " + std::string(10000, '{') + "x" + std::string(10000, '}') + "}",
        "{\\rtf1\\fs2147483647 big\\par}",
        "{\\rtf1\\cf999 a\\bin-5 b\\par}",
        "{\\rtf1 \\u-10179 x\\u1114112?\\",
        "{\\rtf1 <b>not markup & more</i>\\par}",
        "{\\rtf1\\li2147483647 deep\\par}",
    };
    for (const std::string& rtf : cases)
    {
        const std::wstring wide = YDKFromUTF8(rtf.c_str());
        // Drawing, measuring and the height each read the RTF anew, which the log count below
        // relies on.
        page->DrawRichText(wide.c_str(), 0, 0, 100, 50);
        float w = 0, h = 0;
        page->MeasureRichText(wide.c_str(), &w, &h);
        // Only the first 40 characters go into the message, since the first case has over 20000.
        EXPECT_GE(h, 1) << rtf.substr(0, 40);
        EXPECT_GE(page->GetRichTextHeight(wide.c_str(), 50), 1) << rtf.substr(0, 40);
    }
    // Markup Pango refuses is drawn as its plain text.
    const Words before = yoreltest::ReadWords(page);
    YDKPtr<YGSOffScreenGraphics> clean = OffScreen(100, 50);
    // The closing tag does not match the opening one, so Pango cannot parse this; some ink must
    // appear all the same.
    clean->DrawRichText(Rtf("<par><b>x</i></par>").c_str(), 0, 0, 100, 50);
    EXPECT_GT(yoreltest::CountPainted(yoreltest::ReadWords(clean)), 0u);
    EXPECT_FALSE(before.empty());

    // What was skipped is logged once per document read.
    page->DrawRichText(L"{\\rtf1\\cf999\\cf998 a\\bin-5\\par}", 0, 0, 100, 50);
    // 0xD800 is one half of a surrogate pair and no character by itself. The array ends with its
    // own zero.
    const wchar_t lone[] = {L'a', static_cast<wchar_t>(0xD800), 0};
    page->DrawRichText(lone, 0, 0, 100, 50);
    const yoreltest::RingSnapshot ring = yoreltest::ReadLogRing();
    // The fourth entry comes from the text drawn just above: its two bad color indices and its
    // binary run share one message.
    const std::vector<std::string> read = yoreltest::TextsFrom(ring, "RtfReader");
    // The loop's third case was read three times (draw, measure, height).
    EXPECT_EQ(std::count(read.begin(), read.end(), "Rich text read in part; skipped: binary runs, table indices"), 4);
    const std::vector<std::string> drawn = yoreltest::TextsFrom(ring, "DrawRichText");
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "The text is not Unicode"), 1);
}

// A recording keeps rich text and draws it on replay.
TEST_F(RichTextLayoutTest, RecordingReplaysRichText)
{
    const std::wstring rtf = Rtf("<par><span font=\"DejaVu Sans 12\">recorded</span></par>");
    YDKPtr<YGSGraphics> recording = Recording(100, 40);
    recording->DrawRichText(rtf.c_str(), 0, 0, 100, 40);
    float w = 0, h = 0;
    // A recording can measure as well as record, without being replayed.
    recording->MeasureRichText(rtf.c_str(), &w, &h);
    EXPECT_GT(w, 10);
    YDKPtr<YGSImage> image;
    // The inner parentheses keep the assignment and the test one macro argument; the comma yields
    // the result of the test.
    ASSERT_TRUE((image = AsImage(recording), !image.IsNull()));
    YDKPtr<YGSOffScreenGraphics> page = OffScreen(100, 40);
    // The text reaches pixels only here, when the recording is drawn on a page.
    page->DrawImage(image, 0, 0);
    EXPECT_GT(yoreltest::CountPainted(yoreltest::ReadWords(page)), 10u);
}
} // namespace

namespace
{
// A right-to-left paragraph of level 1 starts away from x = 0: drawn with
// the narrower width but without the indent.
TEST_F(RichTextLayoutTest, RightToLeftLevelOneKeepsItsEdge)
{
    Surface surface(300, 100);
    const YOSRECT rect{0, 0, 300, 100};
    RtfDocument flat, nested;
    // Four Hebrew letters, two bytes each. Index 0 is the first letter read, which stands at the
    // right end of the line.
    flat.FromMarkup("<par><span font=\"DejaVu Sans 12\">\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D</span></par>");
    nested.FromMarkup("<par level='1'><span font=\"DejaVu Sans 12\">\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D</span></par>");
    std::vector<YOSRECT> flatBoxes, nestedBoxes;
    ASSERT_EQ(RichTextLayout::GetCharacterBoxes(surface.context, flat, rect, 0, 1, &flatBoxes), 1u);
    ASSERT_EQ(RichTextLayout::GetCharacterBoxes(surface.context, nested, rect, 0, 1, &nestedBoxes), 1u);
    PangoLayout* tab = pango_cairo_create_layout(surface.context);
    RichTextLayout::SetFontOptions(surface.context, tab, false);
    pango_layout_set_markup(tab, "\t", -1);
    int tabWidth = 0, tabHeight = 0;
    pango_layout_get_size(tab, &tabWidth, &tabHeight);
    g_object_unref(tab);
    // Without an indent the narrower width moves the right edge inward by one tab: with a tab of
    // 32 pixels, from 300 to 268.
    EXPECT_NEAR(flatBoxes[0].right - nestedBoxes[0].right, static_cast<float>(tabWidth) / PANGO_SCALE, 1.0f);
}

// A page of every kind of formatting, kept as rich_text_sample.png in the
// test's folder to look at.
TEST_F(RichTextLayoutTest, DrawsASamplePage)
{
    Surface surface(420, 300);
    // The surface starts transparent, so it is painted white to give the saved image a page color.
    cairo_set_source_rgb(surface.context, 1, 1, 1);
    cairo_paint(surface.context);
    RtfDocument document;
    // Pango counts rise and size in 1/1024 of a point: 5632 is 5.5 points and 7509 about 7.33,
    // which are half and two thirds of the 11-point text around them.
    document.FromMarkup(
        "<par align='center'><span font=\"DejaVu Sans 16\"><b>Rich text</b> sample</span></par>"
        "<par><span font=\"DejaVu Serif 11\">Plain, <i>italic</i>, <u>underlined</u>, <s>struck</s>, "
        "<span color='#C00000'>red</span> and <span bgcolor='#FFFF00'>marked</span> text, x<span rise='5632' "
        "size='7509'>2</span> and H<span rise='-5632' size='7509'>2</span>O.</span></par>"
        "<par type='number1' size='22'><span font=\"DejaVu Sans 11\">First numbered item</span></par>"
        "<par type='alpha2' level='1' size='22'><span font=\"DejaVu Sans 11\">nested lettered item</span></par>"
        "<par type='number1' size='22'><span font=\"DejaVu Sans 11\">Second numbered item</span></par>"
        "<par type='bullet1' color='#0060c0' size='22'><span font=\"DejaVu Sans 11\">A bullet in blue</span></par>"
        "<par type='bullet3' level='2' size='22'><span font=\"DejaVu Sans 11\">a diamond two levels in, long "
        "enough to wrap within the narrower width of its level</span></par>"
        "<par align='right'><span font=\"DejaVu Sans 10\">right-aligned close</span></par>");
    // Opaque, with a margin of 10 pixels on each side and no index given for any of the three
    // index arguments.
    RichTextLayout::Draw(surface.context, 255, document, YOSRECT{10, 10, 410, 290}, kRichTextNoIndex,
                         kRichTextNoIndex, kRichTextNoIndex, false);
    // Cairo may hold back drawing; the flush completes it before the pixels are written out.
    cairo_surface_flush(surface.surface);
    EXPECT_EQ(cairo_surface_write_to_png(surface.surface, "rich_text_sample.png"), CAIRO_STATUS_SUCCESS);
    float w = 0, h = 0;
    // Measure is given no width, so the long item counts as one line, and the whole page must fit
    // within 290 pixels.
    RichTextLayout::Measure(surface.context, document, &w, &h);
    EXPECT_LT(h, 290);
}
} // namespace
