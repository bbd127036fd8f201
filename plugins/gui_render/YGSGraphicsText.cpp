// The drawing service's plain text: each line of the text a Pango paragraph
// of its own, all lines composited as one layer in one colour.
#include <pango/pangocairo.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "RichTextLayout.h"
#include "RtfDocument.h"
#include "RtfReader.h"
#include "YGSGraphicsImpl.h"

namespace YGSGraphicsTextDetail
{
// Larger sizes would overflow Pango's units.
constexpr float kMaxTextSize = 32767.0f;

// Owns the font description and the attribute list; either may still be null at destruction.
// NewLayout does not take them over: Pango copies the description and references the list.
struct TextPango
{
    PangoFontDescription* font = nullptr;
    PangoAttrList* attributes = nullptr;
    ~TextPango()
    {
        if (font != nullptr)
            pango_font_description_free(font);
        if (attributes != nullptr)
            pango_attr_list_unref(attributes);
    }
};

// The family, the integer part of the size in points, bold and italic; and
// bold, italic, underline and strikeout over the whole text, in that order.
void MakeStyle(const std::string& family, float size, uint32_t style, TextPango* out)
{
    const bool bold = (style & YGS_TEXT_STYLE_BOLD) != 0;
    const bool italic = (style & YGS_TEXT_STYLE_ITALIC) != 0;
    out->font = pango_font_description_new();
    pango_font_description_set_family(out->font, family.c_str());
    // A size of 12.7 is cut to 12 and becomes 12 * 1024 = 12288 Pango units.
    pango_font_description_set_size(out->font, static_cast<int>(size) * PANGO_SCALE);
    pango_font_description_set_weight(out->font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(out->font, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // New attributes span the whole text, so no ranges are set; the list takes ownership of each
    // one inserted.
    out->attributes = pango_attr_list_new();
    if (bold)
        pango_attr_list_insert(out->attributes, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
    if (italic)
        pango_attr_list_insert(out->attributes, pango_attr_style_new(PANGO_STYLE_ITALIC));
    if ((style & YGS_TEXT_STYLE_UNDERLINE) != 0)
        pango_attr_list_insert(out->attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if ((style & YGS_TEXT_STYLE_STRIKEOUT) != 0)
        pango_attr_list_insert(out->attributes, pango_attr_strikethrough_new(TRUE));
}

// The pieces between carriage returns and line feeds; runs of breaks count
// as one, so empty lines disappear. The single-line flag keeps the first.
std::vector<std::string> SplitLines(const wchar_t* text, uint32_t flags)
{
    // For the text a, CR, LF, LF, b the pieces are a and b, or a alone with the single-line flag.
    // Text made of breaks only gives no lines: it measures 1 x 1 and DrawText returns without
    // drawing.
    std::vector<std::string> lines;
    const wchar_t* start = text;
    for (const wchar_t* p = text;; ++p)
    {
        // The terminating null closes a piece just as a break does, so a last line without a break
        // is kept.
        if (*p == L'\r' || *p == L'\n' || *p == 0)
        {
            if (p > start)
            {
                lines.push_back(YGSWideRangeToUTF8(start, p));
                if ((flags & YGS_TEXT_SINGLE_LINE) != 0)
                    break;
            }
            if (*p == 0)
                break;
            start = p + 1;
        }
    }
    return lines;
}

PangoLayout* NewLayout(cairo_t* context, const TextPango& style)
{
    PangoLayout* layout = pango_cairo_create_layout(context);
    pango_layout_set_font_description(layout, style.font);
    pango_layout_set_attributes(layout, style.attributes);
    return layout;
}

// The unwrapped size of the lines plus one unit each way; 1 x 1 for none.
void MeasureLines(cairo_t* context, const TextPango& style, const std::vector<std::string>& lines, float* width,
                  float* height)
{
    int widest = 0;
    int total = 0;
    if (!lines.empty())
    {
        PangoLayout* layout = NewLayout(context, style);
        // The same options as in DrawText, or the measured height would not match what is drawn.
        RichTextLayout::SetFontOptions(context, layout, true);
        for (const std::string& line : lines)
        {
            int w = 0, h = 0;
            pango_layout_set_text(layout, line.c_str(), static_cast<int>(line.size()));
            pango_layout_get_size(layout, &w, &h);
            widest = std::max(widest, w);
            total += h;
        }
        g_object_unref(layout);
    }
    *width = static_cast<float>(widest) / PANGO_SCALE + 1.0f;
    *height = static_cast<float>(total) / PANGO_SCALE + 1.0f;
}

// A printer has no context before its job: a scratch surface measures the
// same, at the resolution the font options fix.
struct MeasuringContext
{
    // Borrows the context it is given, or makes its own on a 1 x 1 image when there is none.
    // scratch is set only in the second case and tells the destructor whether there is anything to
    // free.
    explicit MeasuringContext(cairo_t* own) : context(own)
    {
        if (context == nullptr)
        {
            scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
            context = cairo_create(scratch);
        }
    }
    ~MeasuringContext()
    {
        if (scratch != nullptr)
        {
            cairo_destroy(context);
            cairo_surface_destroy(scratch);
        }
    }
    MeasuringContext(const MeasuringContext&) = delete;
    MeasuringContext& operator=(const MeasuringContext&) = delete;
    cairo_t* context;
    cairo_surface_t* scratch = nullptr;
};

// The document of rich text: RTF read into paragraph markup. False (logged)
// for text that is not Unicode.
bool ReadRichText(const char* function, const wchar_t* rtf, RtfDocument* document)
{
    std::string bytes;
    if (!YGSWideToUTF8(rtf, &bytes))
    {
        YGSLogError("YGSGraphicsLinuxImpl", function, L"The text is not Unicode");
        return false;
    }
    const RtfReader reader(bytes);
    document->FromMarkup(reader.markup);
    return true;
}

// Checks what every text operation needs; false (logged) for bad input.
bool PrepareText(const char* function, const wchar_t* text, const wchar_t* face, float size, std::string* family)
{
    if (!YGSIsUnicode(text) || !YGSWideToUTF8(face, family))
    {
        YGSLogError("YGSGraphicsLinuxImpl", function, L"The text is not Unicode");
        return false;
    }
    // The limits are 1 and 32767 points, both allowed. Anything below 1 would be cut to zero by
    // MakeStyle, and isfinite turns away NaN, which would pass both comparisons.
    if (!std::isfinite(size) || size < 1.0f || size > kMaxTextSize)
    {
        YGSLogError("YGSGraphicsLinuxImpl", function, L"No text at a size of %g points", static_cast<double>(size));
        return false;
    }
    return true;
}
} // namespace YGSGraphicsTextDetail

void YGSGraphicsImpl::MeasureText(const wchar_t* text, const wchar_t* face, float size, uint32_t style,
                                  uint32_t flags, float* width, float* height)
{
    using namespace YGSGraphicsTextDetail;
    // Null, empty and refused text leave this 1 x 1, the size MeasureLines also gives for no
    // lines.
    float w = 1.0f, h = 1.0f;
    std::string family;
    if (text != nullptr && *text != 0 && PrepareText("MeasureText", text, face, size, &family))
    {
        TextPango pango;
        MakeStyle(family, size, style, &pango);
        MeasuringContext measuring(m_pContext);
        MeasureLines(measuring.context, pango, SplitLines(text, flags), &w, &h);
    }
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
}

void YGSGraphicsImpl::DrawText(const wchar_t* text, float x0, float y0, float x1, float y1, const wchar_t* face,
                               float size, uint32_t style, uint32_t flags, uint32_t alignment, YGSCOLOR color)
{
    using namespace YGSGraphicsTextDetail;
    if (text == nullptr || *text == 0)
        return;
    std::string family;
    if (!PrepareText("DrawText", text, face, size, &family))
        return;
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
    {
        YGSLogError("YGSGraphicsLinuxImpl", "DrawText", L"Text boxes that are not finite are not drawn");
        return;
    }
    // Subtracted as doubles, so that two finite floats far apart cannot overflow to infinity.
    const double boxWidth = static_cast<double>(x1) - x0;
    const double boxHeight = static_cast<double>(y1) - y0;
    // Boxes with no area or with swapped corners draw nothing.
    if (!(boxWidth > 0) || !(boxHeight > 0) || !_CanDraw())
        return;
    const std::vector<std::string> lines = SplitLines(text, flags);
    if (lines.empty())
        return;
    TextPango pango;
    MakeStyle(family, size, style, &pango);
    float measuredWidth, measuredHeight;
    MeasureLines(m_pContext, pango, lines, &measuredWidth, &measuredHeight);

    // The restore at the end undoes the shift and the clip. After the shift the box starts at 0,
    // 0, so line positions are relative to its top left corner.
    cairo_save(m_pContext);
    cairo_translate(m_pContext, x0, y0);
    cairo_new_path(m_pContext);
    cairo_rectangle(m_pContext, 0, 0, boxWidth, boxHeight);
    cairo_clip(m_pContext);
    cairo_set_antialias(m_pContext, CAIRO_ANTIALIAS_SUBPIXEL);
    // Glyphs from cairo's cache, drawn opaque; a translucent colour
    // composites the lines as one layer, so overlapping glyphs do not
    // darken. A printed page keeps its text as text.
    const double alpha = ((color >> 24) & 0xFF) / 255.0 * (m_nOpacity / 255.0);
    // The colour's alpha and the graphics' opacity multiply: 0x80 and 255 give 128 / 255, about
    // 0.5, and so a layer; only 255 with 255 makes 1.0 and draws directly.
    const bool layered = alpha < 1.0;
    if (layered)
        cairo_push_group(m_pContext);
    cairo_set_source_rgb(m_pContext, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0,
                         (color & 0xFF) / 255.0);
    // The unwrapped height places the text, so wrapped text starts where
    // unwrapped text would.
    double y = 0;
    // In a box 100 high with a measured height of 31, centred text starts at 34.5 and bottom text
    // at 69. Text taller than the box starts at the top and the clip cuts the rest. Centring wins
    // when both flags are set.
    if (boxHeight > measuredHeight)
    {
        if ((alignment & YGS_TEXT_ALIGN_VCENTER) != 0)
            y = (boxHeight - measuredHeight) / 2;
        else if ((alignment & YGS_TEXT_ALIGN_BOTTOM) != 0)
            y = boxHeight - measuredHeight;
    }
    PangoLayout* layout = NewLayout(m_pContext, pango);
    const double units = boxWidth * PANGO_SCALE;
    // Pango takes an int and reads -1 as no width. From a box width of 2097152 on, the product
    // with 1024 no longer fits an int and the layout is left unbounded.
    pango_layout_set_width(layout, units < INT_MAX ? static_cast<int>(units) : -1);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    // Ellipsis needs the box width to know where to cut, so the width stays even for a single
    // line; it also stops wrapping, each line taking one row. Without it a single line gets no
    // width and runs on to the clip.
    if ((flags & YGS_TEXT_ELLIPSIS) != 0)
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    else if ((flags & YGS_TEXT_SINGLE_LINE) != 0)
        pango_layout_set_width(layout, -1);
    // Left wins over centre and centre over right when several flags are set; with none the layout
    // keeps its default.
    if ((alignment & YGS_TEXT_ALIGN_LEFT) != 0)
        pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
    else if ((alignment & YGS_TEXT_ALIGN_CENTER) != 0)
        pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    else if ((alignment & YGS_TEXT_ALIGN_RIGHT) != 0)
        pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
    RichTextLayout::SetFontOptions(m_pContext, layout, true);
    for (const std::string& line : lines)
    {
        // One layout serves all lines: new text replaces the last line and keeps the width,
        // wrapping and alignment.
        pango_layout_set_text(layout, line.c_str(), static_cast<int>(line.size()));
        cairo_move_to(m_pContext, 0, y);
        pango_cairo_update_layout(m_pContext, layout);
        pango_cairo_show_layout(m_pContext, layout);
        int w = 0, h = 0;
        pango_layout_get_size(layout, &w, &h);
        // The height covers all rows of a wrapped line: two rows of 15 units move the next line
        // down by 30.
        y += static_cast<double>(h) / PANGO_SCALE;
    }
    if (layered)
    {
        // The pop pairs with the push and must come before cairo_restore, because the group was
        // opened inside the save. The box's clip still holds for the paint.
        cairo_pop_group_to_source(m_pContext);
        cairo_paint_with_alpha(m_pContext, alpha);
    }
    g_object_unref(layout);
    cairo_restore(m_pContext);
    _Recover();
}

// Rich text: no exception leaves the graphics; a failure draws nothing and
// measures the empty size.
void YGSGraphicsImpl::DrawRichText(const wchar_t* rtf, float x0, float y0, float x1, float y1)
{
    using namespace YGSGraphicsTextDetail;
    if (rtf == nullptr || *rtf == 0)
        return;
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
    {
        YGSLogError("YGSGraphicsLinuxImpl", "DrawRichText", L"Text boxes that are not finite are not drawn");
        return;
    }
    if (!(x1 - x0 > 0) || !(y1 - y0 > 0) || !_CanDraw())
        return;
    try
    {
        RtfDocument document;
        if (!ReadRichText("DrawRichText", rtf, &document))
            return;
        RichTextLayout::Draw(m_pContext, m_nOpacity, document, YOSRECT{x0, y0, x1, y1}, kRichTextNoIndex,
                             kRichTextNoIndex, kRichTextNoIndex, false);
    }
    catch (const std::exception& error)
    {
        // After a caught failure control goes on to _Recover, as after a success; text refused by
        // ReadRichText returns earlier, with nothing drawn.
        YGSLogError("YGSGraphicsLinuxImpl", "DrawRichText", L"Rich text not drawn: %s", error.what());
    }
    _Recover();
}

void YGSGraphicsImpl::MeasureRichText(const wchar_t* rtf, float* width, float* height)
{
    using namespace YGSGraphicsTextDetail;
    // Failures measure 0 x 0 here, not the 1 x 1 of MeasureText.
    float w = 0, h = 0;
    try
    {
        RtfDocument document;
        if (ReadRichText("MeasureRichText", rtf, &document))
        {
            MeasuringContext measuring(m_pContext);
            RichTextLayout::Measure(measuring.context, document, &w, &h);
        }
    }
    catch (const std::exception& error)
    {
        YGSLogError("YGSGraphicsLinuxImpl", "MeasureRichText", L"Rich text not measured: %s", error.what());
        // Measure may have set one of them before it threw.
        w = h = 0;
    }
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
}

// Lays the text out at the given width, on a scratch context if the graphics has none, and returns
// 0 when the text cannot be read or laid out.
float YGSGraphicsImpl::GetRichTextHeight(const wchar_t* rtf, float width)
{
    using namespace YGSGraphicsTextDetail;
    try
    {
        RtfDocument document;
        if (!ReadRichText("GetRichTextHeight", rtf, &document))
            return 0;
        MeasuringContext measuring(m_pContext);
        return RichTextLayout::GetHeight(measuring.context, document, width);
    }
    catch (const std::exception& error)
    {
        YGSLogError("YGSGraphicsLinuxImpl", "GetRichTextHeight", L"Rich text not measured: %s", error.what());
        return 0;
    }
}
