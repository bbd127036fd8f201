/*
 * Lays out each paragraph of an RtfDocument as a Pango layout of its own and stacks them from top
 * to bottom to measure, draw and hit-test the text. Drawing, hit tests, character boxes and caret
 * positions each build a fresh PlacedDocument, so their geometry agrees for the same width. Its
 * document indices are byte offsets that run on through the paragraphs, with one trailing blank
 * counted for each. A list prefix is part of the layout's text but not of these indices, so
 * prefixBytes is added on the way into Pango and taken off on the way out. Pango's lengths are
 * divided by PANGO_SCALE to get cairo units.
 */
#include "RichTextLayout.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "RtfDocument.h"

// Starts from the context's own font options and changes only the hinting, so its other settings,
// such as antialiasing, carry over. Does nothing when either argument is null.
void RichTextLayout::SetFontOptions(cairo_t* context, PangoLayout* layout, bool hinting)
{
    if (context == nullptr || layout == nullptr)
        return;
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_get_font_options(context, options);
    cairo_font_options_set_hint_metrics(options, hinting ? CAIRO_HINT_METRICS_ON : CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, hinting ? CAIRO_HINT_STYLE_FULL : CAIRO_HINT_STYLE_NONE);
    PangoContext* pangoContext = pango_layout_get_context(layout);
    // At 96 dots per inch a 12 point font is 16 units high.
    pango_cairo_context_set_resolution(pangoContext, 96);
    pango_cairo_context_set_font_options(pangoContext, options);
    // The layout caches its lines, so it has to be told that its Pango context changed; otherwise
    // it could keep measurements made with the old options.
    pango_layout_context_changed(layout);
    cairo_font_options_destroy(options);
}

namespace
{
// Markup on the layout; markup Pango refuses shows as its plain text.
void SetLayoutMarkup(PangoLayout* layout, const std::string& markup)
{
    PangoAttrList* attributes = nullptr;
    char* text = nullptr;
    // Pango takes the length as an int, so a longer string is cut at INT_MAX.
    const int length = static_cast<int>(std::min<size_t>(markup.size(), INT_MAX));
    if (pango_parse_markup(markup.c_str(), length, 0, &attributes, &text, nullptr, nullptr))
    {
        pango_layout_set_text(layout, text, -1);
        pango_layout_set_attributes(layout, attributes);
        // The layout holds its own reference to the list, so the one from parsing is given up
        // here.
        pango_attr_list_unref(attributes);
        g_free(text);
        return;
    }
    const std::string plain = MarkupFallbackText(markup);
    pango_layout_set_text(layout, plain.c_str(), static_cast<int>(plain.size()));
}

// The byte length of the prefix's plain text.
int PrefixBytes(const std::string& prefix)
{
    if (prefix.empty())
        return 0;
    char* text = nullptr;
    // Tags do not count: "<b>1.</b> " has 3 bytes of text. A prefix Pango refuses is measured by
    // the same fallback that SetLayoutMarkup shows.
    if (!pango_parse_markup(prefix.c_str(), static_cast<int>(prefix.size()), 0, nullptr, &text, nullptr, nullptr))
        return static_cast<int>(MarkupFallbackText(prefix).size());
    const int length = static_cast<int>(std::strlen(text));
    g_free(text);
    return length;
}

// Pango takes -1 as no width limit, so NaN and widths too large for an int turn wrapping off. A
// negative width becomes 0, since passing it on would also remove the limit. With a PANGO_SCALE of
// 1024, 100 becomes 102400.
int ToPangoWidth(double width)
{
    const double units = width * PANGO_SCALE;
    if (std::isnan(units) || units >= static_cast<double>(INT_MAX))
        return -1;
    return units < 0 ? 0 : static_cast<int>(units);
}

PangoAlignment AlignmentOf(int32_t align)
{
    return align == 1 ? PANGO_ALIGN_CENTER : (align == 2 ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
}

void CommonSetUp(cairo_t* context, PangoLayout* layout, const RtfParagraph& paragraph, bool singleParagraph)
{
    pango_layout_set_single_paragraph_mode(layout, singleParagraph);
    pango_layout_set_alignment(layout, AlignmentOf(paragraph.align));
    // Lines break between words, and inside a word only where it does not fit on a line by itself.
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    RichTextLayout::SetFontOptions(context, layout, false);
}

// Measures a lone tab with the same font options as the text; PlacedDocument uses the result as
// the indent of one list level.
double TabWidth(cairo_t* context)
{
    PangoLayout* layout = pango_cairo_create_layout(context);
    RichTextLayout::SetFontOptions(context, layout, false);
    pango_layout_set_markup(layout, "\t", -1);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    return static_cast<double>(logical.width) / PANGO_SCALE;
}

// One paragraph laid out as drawing lays it out.
struct Placed
{
    // Owned by PlacedDocument, which releases it; copying a Placed copies only the pointer.
    PangoLayout* layout = nullptr;
    // Add this to an offset within the paragraph to get the index in the layout's text.
    int prefixBytes = 0;
    uint32_t start = 0; // document index of the first byte
    uint32_t bytes = 0; // text and trailing blank
    double indent = 0;
    double top = 0;
    double height = 0;
};

// Lays out everything in the constructor, with y and s as running totals of height and bytes. If
// the first paragraph's text with its blank is "ab ", it holds indices 0 to 2 and the next one
// starts at 3. Index 2, the blank, is where a caret stands after the last letter.
class PlacedDocument
{
public:
    PlacedDocument(cairo_t* context, RtfDocument& document, double width)
    {
        const double tab = TabWidth(context);
        double y = 0;
        uint32_t s = 0;
        for (unsigned i = 0; i < document.GetParagraphCount(); ++i)
        {
            RtfParagraph& paragraph = document.Paragraph(i);
            Placed placed;
            placed.layout = pango_cairo_create_layout(context);
            const std::string prefix = paragraph.GetListPrefix();
            // The added blank gives even an empty paragraph one byte, and so an index at which a
            // caret can be placed.
            SetLayoutMarkup(placed.layout, prefix + paragraph.GetMarkup() + " ");
            placed.prefixBytes = PrefixBytes(prefix);
            const int level = std::max(0, paragraph.level);
            if (level != 0)
            {
                PangoRectangle first;
                // Asked before a width or alignment is set, when left-to-right text begins at x 0.
                // In right-to-left text the first character's leading edge is on the right, so x
                // is not 0 and the paragraph is not shifted. The width shrinks in both cases:
                // level 2 with a tab of 32 in a width of 300 leaves 236.
                pango_layout_index_to_pos(placed.layout, 0, &first);
                if (first.x == 0)
                    placed.indent = level * tab;
                pango_layout_set_width(placed.layout, ToPangoWidth(width - level * tab));
            }
            else
                pango_layout_set_width(placed.layout, ToPangoWidth(width));
            CommonSetUp(context, placed.layout, paragraph, true);
            // Updated from the context before it is laid out, so that showing
            // it does not lay it out again.
            pango_cairo_update_layout(context, placed.layout);
            PangoRectangle logical;
            pango_layout_get_extents(placed.layout, nullptr, &logical);
            placed.top = y;
            placed.height = static_cast<double>(logical.height) / PANGO_SCALE;
            placed.start = s;
            // The layout's text is the prefix, the paragraph's text and the blank.
            placed.bytes = static_cast<uint32_t>(std::strlen(pango_layout_get_text(placed.layout))) -
                           static_cast<uint32_t>(placed.prefixBytes);
            y += placed.height;
            s += placed.bytes;
            m_placed.push_back(placed);
        }
    }
    ~PlacedDocument()
    {
        for (Placed& placed : m_placed)
            g_object_unref(placed.layout);
    }
    // A copy would release the same layouts twice.
    PlacedDocument(const PlacedDocument&) = delete;
    PlacedDocument& operator=(const PlacedDocument&) = delete;

    std::vector<Placed>& Items() { return m_placed; }
    // The paragraph holding the document index; null for none.
    Placed* Holding(uint32_t index)
    {
        for (Placed& placed : m_placed)
        {
            // Comparing the difference, after the check that it cannot be negative, avoids
            // overflow in start + bytes. An index at or past the document's end finds nothing.
            if (index >= placed.start && index - placed.start < placed.bytes)
                return &placed;
        }
        return nullptr;
    }

private:
    std::vector<Placed> m_placed;
};
} // namespace

// No width is set, so nothing wraps: the result is the widest paragraph and the sum of the
// heights. Level indents are not included. Either output may be null.
void RichTextLayout::Measure(cairo_t* context, RtfDocument& document, float* width, float* height)
{
    int widest = 0;
    double total = 0;
    for (unsigned i = 0; i < document.GetParagraphCount(); ++i)
    {
        RtfParagraph& paragraph = document.Paragraph(i);
        PangoLayout* layout = pango_cairo_create_layout(context);
        SetLayoutMarkup(layout, paragraph.GetListPrefix() + paragraph.GetMarkup() + " ");
        CommonSetUp(context, layout, paragraph, true);
        int w = 0, h = 0;
        pango_layout_get_size(layout, &w, &h);
        widest = std::max(widest, w);
        total += h;
        g_object_unref(layout);
    }
    if (width != nullptr)
        *width = static_cast<float>(static_cast<double>(widest) / PANGO_SCALE + 1);
    if (height != nullptr)
        *height = static_cast<float>(total / PANGO_SCALE + 1);
}

// Wraps each paragraph at the full width, whatever its level. Single paragraph mode is off, so a
// line break inside a paragraph starts a new line, unlike in Measure and PlacedDocument.
float RichTextLayout::GetHeight(cairo_t* context, RtfDocument& document, float width)
{
    double total = 0;
    for (unsigned i = 0; i < document.GetParagraphCount(); ++i)
    {
        RtfParagraph& paragraph = document.Paragraph(i);
        PangoLayout* layout = pango_cairo_create_layout(context);
        pango_layout_set_width(layout, ToPangoWidth(width));
        SetLayoutMarkup(layout, paragraph.GetListPrefix() + paragraph.GetMarkup() + " ");
        CommonSetUp(context, layout, paragraph, false);
        int w = 0, h = 0;
        pango_layout_get_size(layout, &w, &h);
        total += h;
        g_object_unref(layout);
    }
    return static_cast<float>(total / PANGO_SCALE + 1);
}

void RichTextLayout::Draw(cairo_t* context, uint8_t opacity, RtfDocument& document, const YOSRECT& rect,
                          uint32_t selectionStart, uint32_t selectionEnd, uint32_t caret, bool blockCaret)
{
    const double width = static_cast<double>(rect.right) - rect.left;
    const double height = static_cast<double>(rect.bottom) - rect.top;
    cairo_save(context);
    if (opacity != 255)
        cairo_push_group(context);
    cairo_translate(context, rect.left, rect.top);
    // Drops a path the caller may have left, which would otherwise become part of the clip.
    cairo_new_path(context);
    cairo_rectangle(context, 0, 0, width, height);
    cairo_clip(context);
    cairo_set_antialias(context, CAIRO_ANTIALIAS_SUBPIXEL);
    cairo_set_source_rgb(context, 0, 0, 0);
    PlacedDocument placed(context, document, width);
    for (Placed& p : placed.Items())
    {
        const uint32_t s = p.start;
        const uint32_t o = s + p.bytes;
        // The o - 1 leaves out the trailing blank. For a paragraph with indices 3 to 6, a
        // selection from 6 onwards covers only the blank and is not highlighted.
        const bool selected = selectionStart < o - 1 && s < selectionEnd;
        if (selected)
        {
            // A selection that began in an earlier paragraph includes the list prefix; one that
            // starts within this paragraph begins after it. In the paragraph with indices 3 to 6
            // and no prefix, a selection from 5 to 20 gives the range 2 to 3.
            const int from = selectionStart < s ? 0 : static_cast<int>(selectionStart - s) + p.prefixBytes;
            const int to = p.prefixBytes +
                           static_cast<int>(selectionEnd < o ? selectionEnd - s : p.bytes - 1);
            HighlightRange(p.layout, from, to, true, false);
        }
        const bool hasCaret = caret >= s && caret < o;
        const int k = hasCaret ? static_cast<int>(caret - s) + p.prefixBytes : 0;
        if (hasCaret && blockCaret)
        {
            const bool inSelection = caret >= selectionStart && caret < selectionEnd;
            // Selected text is already white, and inverting it again would make it black on the
            // black block, so inside the selection only the background is added.
            HighlightRange(p.layout, k, k + 1, !inSelection, true);
        }
        cairo_move_to(context, p.indent, p.top);
        pango_cairo_update_layout(context, p.layout);
        pango_cairo_show_layout(context, p.layout);
        if (hasCaret && !blockCaret)
        {
            PangoRectangle strong, weak;
            // Where text directions meet there are two positions, strong and weak; elsewhere they
            // coincide.
            pango_layout_get_cursor_pos(p.layout, k, &strong, &weak);
            cairo_save(context);
            cairo_set_operator(context, CAIRO_OPERATOR_XOR);
            cairo_set_source_rgb(context, 0, 0, 0);
            // Scaled so that Pango's units can be used directly. The cursor rectangles have no
            // width of their own, and the added PANGO_SCALE makes them one unit wide.
            cairo_scale(context, 1.0 / PANGO_SCALE, 1.0 / PANGO_SCALE);
            for (const PangoRectangle& r : {strong, weak})
                cairo_rectangle(context, r.x + p.indent * PANGO_SCALE, r.y + p.top * PANGO_SCALE,
                                r.width + PANGO_SCALE, r.height + PANGO_SCALE);
            // Both rectangles are in one path, so where they coincide cairo's default winding rule
            // covers the area once. Two separate XOR fills would cancel each other.
            cairo_fill(context);
            cairo_restore(context);
        }
    }
    if (opacity != 255)
    {
        // The group was opened after the save, so it must be closed before the restore. Closing it
        // also undoes the translation and clip set inside it.
        cairo_pop_group_to_source(context);
        cairo_paint_with_alpha(context, opacity / 255.0);
    }
    cairo_restore(context);
}

// Recolours the bytes from start up to but not including end, counted in the layout's text with
// its prefix. Inverting turns uncoloured text white and coloured text into its complement, so red
// (65535, 0, 0) becomes (0, 65535, 65535).
void RichTextLayout::HighlightRange(PangoLayout* layout, int start, int end, bool invert, bool background)
{
    if (start == end || layout == nullptr)
        return;
    PangoAttrList* current = pango_layout_get_attributes(layout);
    // The changes are made to a copy, which is then set on the layout, so that Pango notices them
    // and lays the text out anew.
    PangoAttrList* list = current != nullptr ? pango_attr_list_copy(current) : nullptr;
    if (list == nullptr)
        list = pango_attr_list_new();
    const unsigned from = static_cast<unsigned>(std::max(0, start));
    const unsigned to = static_cast<unsigned>(std::max(0, end));
    if (invert)
    {
        PangoAttribute* white = pango_attr_foreground_new(65535, 65535, 65535);
        white->start_index = from;
        white->end_index = to;
        // White goes in first, because each change replaces what it overlaps; the inverted colours
        // then overwrite it where the text had a colour. The list takes ownership of the
        // attribute.
        pango_attr_list_change(list, white);
        // Read from the current attributes rather than the changed list, where the original
        // colours are already covered by white.
        AttrCopies copies(current);
        for (PangoAttribute* attribute : copies.Items())
        {
            if (AttrType(attribute) != PANGO_ATTR_FOREGROUND)
                continue;
            // Only the part of the colour run inside the range is inverted: a run from 2 to 8 and
            // a range from 5 to 10 give 5 to 8.
            const unsigned s = std::max(attribute->start_index, from);
            const unsigned e = std::min(attribute->end_index, to);
            if (s >= e)
                continue;
            const PangoColor& c = reinterpret_cast<PangoAttrColor*>(attribute)->color;
            PangoAttribute* inverted = pango_attr_foreground_new(65535 - c.red, 65535 - c.green, 65535 - c.blue);
            inverted->start_index = s;
            inverted->end_index = e;
            pango_attr_list_change(list, inverted);
        }
    }
    if (background)
    {
        PangoAttribute* black = pango_attr_background_new(0, 0, 0);
        black->start_index = from;
        black->end_index = to;
        pango_attr_list_change(list, black);
    }
    pango_layout_set_attributes(layout, list);
    pango_attr_list_unref(list);
}

// Finds the paragraph that holds the index and lets Pango move within it. An index outside the
// document leaves both values unchanged.
void RichTextLayout::MoveCursorVisually(cairo_t* context, RtfDocument& document, int direction, int32_t* index,
                                        int32_t* trailing)
{
    int64_t s = 0;
    const unsigned count = document.GetParagraphCount();
    for (unsigned i = 0; i < count; ++i)
    {
        RtfParagraph& paragraph = document.Paragraph(i);
        const int64_t bytes = static_cast<int64_t>(paragraph.GetText().size());
        if (*index >= s && *index < s + bytes)
        {
            PangoLayout* layout = pango_cairo_create_layout(context);
            // Laid out without the list prefix, so an offset in the paragraph is the layout index
            // with no correction.
            SetLayoutMarkup(layout, paragraph.GetMarkup() + " ");
            int newIndex = 0, newTrailing = 0;
            const int old = static_cast<int>(*index - s);
            pango_layout_move_cursor_visually(layout, TRUE, old, *trailing, direction, &newIndex, &newTrailing);
            g_object_unref(layout);
            // Pango did not move the index, so step one byte on towards the next paragraph; in the
            // last paragraph it stays put.
            if (newIndex == old && i + 1 < count)
                ++newIndex;
            // Pango reports leaving the start as a negative index and leaving the end as G_MAXINT.
            // The first becomes the byte before this paragraph, so a start of 10 gives 9, and
            // stops at 0 in the first paragraph; the second becomes this paragraph's last byte.
            int64_t result;
            if (newIndex < 0)
                result = std::max<int64_t>(0, s - 1);
            else if (newIndex == G_MAXINT)
                result = s + bytes - 1;
            else
                result = s + newIndex;
            *index = static_cast<int32_t>(result);
            *trailing = newTrailing;
            return;
        }
        s += bytes;
    }
}

// Only the width of rect matters here: the boxes are relative to its top left corner.
uint32_t RichTextLayout::GetCharacterBoxes(cairo_t* context, RtfDocument& document, const YOSRECT& rect,
                                           uint32_t start, uint32_t end, std::vector<YOSRECT>* boxes)
{
    boxes->clear();
    PlacedDocument placed(context, document, static_cast<double>(rect.right) - rect.left);
    unsigned paragraphIndex = 0;
    for (Placed& p : placed.Items())
    {
        const std::string& text = document.Paragraph(paragraphIndex++).GetText();
        for (uint32_t i = std::max(start, p.start); i < end && i - p.start < p.bytes; ++i)
        {
            const unsigned char byte = static_cast<unsigned char>(text[i - p.start]);
            // Bytes 0x80 to 0xBF continue a UTF-8 character, so a character of several bytes gets
            // one box, made at its first byte.
            if (byte >= 128 && byte < 192)
                continue;
            PangoRectangle pos;
            pango_layout_index_to_pos(p.layout, static_cast<int>(i - p.start) + p.prefixBytes, &pos);
            YOSRECT box;
            box.left = static_cast<float>(pos.x / static_cast<double>(PANGO_SCALE) + p.indent);
            box.top = static_cast<float>(pos.y / static_cast<double>(PANGO_SCALE) + p.top);
            // Pango gives right-to-left characters a negative width, so right can be less than
            // left.
            box.right = box.left + static_cast<float>(pos.width / static_cast<double>(PANGO_SCALE));
            box.bottom = box.top + static_cast<float>(pos.height / static_cast<double>(PANGO_SCALE));
            boxes->push_back(box);
        }
    }
    return static_cast<uint32_t>(boxes->size());
}

// The point is relative to the top left corner of rect. Paragraphs are chosen by height alone,
// with the lower edge belonging to the next one; above or below the text the result is false and
// the outputs are not written.
bool RichTextLayout::HitTest(cairo_t* context, RtfDocument& document, const YOSRECT& rect, const YOSPOINT& point,
                             int32_t* index, int32_t* trailing, bool nearestBoundary)
{
    PlacedDocument placed(context, document, static_cast<double>(rect.right) - rect.left);
    for (Placed& p : placed.Items())
    {
        const double y = point.y - p.top;
        if (y < 0 || y >= p.height)
            continue;
        int layoutIndex = 0, layoutTrailing = 0;
        const double x = point.x - p.indent;
        pango_layout_xy_to_index(p.layout, static_cast<int>(x) * PANGO_SCALE, static_cast<int>(y) * PANGO_SCALE,
                                 &layoutIndex, &layoutTrailing);
        int32_t result = 0;
        // A hit on the list prefix counts as the paragraph's first byte, as the prefix has no
        // document index.
        if (layoutIndex >= p.prefixBytes)
        {
            result = layoutIndex - p.prefixBytes;
            PangoRectangle box;
            pango_layout_index_to_pos(p.layout, layoutIndex, &box);
            // From the middle of a character on, the boundary after it is nearer: for a box from
            // 10 to 20, an x of 16 moves to the next character and 14 does not. The check against
            // p.bytes keeps the result from leaving the paragraph.
            if (nearestBoundary && static_cast<uint32_t>(result) + 1 < p.bytes && box.width != 0 &&
                x >= (box.x + box.width / 2.0) / PANGO_SCALE)
            {
                const char* text = pango_layout_get_text(p.layout);
                // Steps over the whole UTF-8 character, which may have several bytes.
                result = static_cast<int32_t>(g_utf8_next_char(text + layoutIndex) - text) - p.prefixBytes;
            }
        }
        *index = static_cast<int32_t>(p.start) + result;
        *trailing = layoutTrailing;
        return true;
    }
    return false;
}

void RichTextLayout::GetCaretPosition(cairo_t* context, RtfDocument& document, const YOSRECT& rect, uint32_t index,
                                      YOSPOINT* point)
{
    PlacedDocument placed(context, document, static_cast<double>(rect.right) - rect.left);
    Placed* p = placed.Holding(index);
    // Without a paragraph for the index the point keeps the caller's values.
    if (p == nullptr)
        return;
    PangoRectangle pos;
    pango_layout_index_to_pos(p->layout, static_cast<int>(index - p->start) + p->prefixBytes, &pos);
    point->x = static_cast<float>(pos.x / static_cast<double>(PANGO_SCALE) + p->indent);
    // The point lies at the vertical middle of the character's box, not at its top.
    point->y = static_cast<float>((pos.y + pos.height / 2.0) / PANGO_SCALE + p->top);
}
