// Text elements: paragraphs, lines and runs of tspan elements into the RTF
// of one native text object, each run measured for the object's box.
#include <cfloat>
#include <cmath>

#include "RtfEscape.h"
#include "YDKGlobals.h"
#include "YDKXMLUtils.h"
#include "YOMNbimporterImpl.h"
#include "YOMNotebookXml.h"
#include "YOSRTFWriter.h"
#include "YOSXML.h"

using yomnb::ForEachElement;

namespace
{
// Marks a box edge that no run has set yet.
constexpr float kNoEdge = -32767.0f;

// A null buffer becomes an empty string, since a std::wstring must not be built from a null
// pointer.
std::wstring WideOf(const YDKString& text)
{
    return text.GetBuffer() != nullptr ? std::wstring(text.GetBuffer(), text.GetLength()) : std::wstring();
}

// Half points, held to what RTF sizes take.
int32_t HalfPoints(float sx, float size)
{
    // With sx 1 and size 20 this is 28.8, cut to 28 half points, which is 14 points. NaN,
    // infinite, zero and negative values give 0, and the upper limit keeps the cast in range.
    const float value = std::trunc(2.0f * 0.72f * sx * size);
    return std::isfinite(value) && value > 0 ? int32_t(std::fmin(value, 32767.0f)) : 0;
}
} // namespace

// Walks paragraphs, their lines and the runs in them, collecting the body apart from the header.
// The box goes in with its edges unset and comes back grown by each run that is not a bare bullet.
std::wstring YOMNbimporterImpl::_ConvertText(YOSXMLElement* element, float tx, float ty, float sx, float sy,
                                             float editWidth, float editHeight, YOMSVGRect& box)
{
    YOSRTFWriter writer;
    writer.AddFont(L"Arial");
    const YDKString start = writer.GetDocumentStart();
    std::wstring paragraphs;
    // Color, size and bullet live outside the walk, so a value that a later run or paragraph does
    // not replace stays in effect.
    uint32_t color = 0xFF000000u;
    float size = 0, x = 0, y = 0;
    std::wstring bullet;
    // Serves only to measure text; without it the heights stay 0 and the text is still converted.
    YDKPtr<YGSGraphics> surface;
    m_graphics->CreateBitmapImage(1, 1, &surface);
    ForEachElement(element, L"tspan", [&](YOSXMLElement* paragraph) {
        const std::wstring justification = YOMSVGAttributeReader::Text(paragraph, L"justification");
        int32_t kind = -1;
        m_reader.ReadInt(paragraph, L"bullet", kind);
        if (kind == 0)
            bullet = L"none";
        else if (kind == 1)
            bullet = L"bullet1";
        paragraphs += WideOf(writer.GetParagraphStart(justification.c_str(), L"false", bullet.c_str()));
        ForEachElement(paragraph, L"tspan", [&](YOSXMLElement* line) {
            ForEachElement(line, nullptr, [&](YOSXMLElement* run) {
                const std::wstring text = YOMSVGAttributeReader::GetText(run);
                // The writer draws the bullet itself.
                if (text == L"\u00B7")
                    return;
                // Read only after the bullet test, so a skipped bullet run changes neither size,
                // color and position nor the box.
                m_reader.ReadFloat(run, L"font-size", size);
                const std::wstring family = YOMSVGAttributeReader::Text(run, L"font-family");
                const std::wstring weight = YOMSVGAttributeReader::Text(run, L"font-weight");
                const std::wstring style = YOMSVGAttributeReader::Text(run, L"font-style");
                const std::wstring decoration = YOMSVGAttributeReader::Text(run, L"text-decoration");
                float shift = 0;
                m_reader.ReadFloat(run, L"baseline-shift", shift);
                m_reader.ReadFillColor(run, color);
                m_reader.ReadPosition(run, x, y);

                // Escaping comes before the wrappers: done later, it would turn their control
                // words and braces into visible text.
                YDKString wrapped(RtfEscapeWide(text.c_str(), text.size()).c_str());
                if (weight == L"bold")
                    wrapped = writer.GetBoldRun(wrapped);
                if (style == L"italic")
                    wrapped = writer.GetItalicRun(wrapped);
                if (decoration == L"underline")
                    wrapped = writer.GetUnderlineRun(wrapped);
                if (decoration == L"line-through")
                    wrapped = writer.GetStrikeRun(wrapped);
                // Only the sign of the shift counts; its amount is dropped.
                if (shift < 0)
                    wrapped = writer.GetSubscriptRun(wrapped);
                else if (shift > 0)
                    wrapped = writer.GetSuperscriptRun(wrapped);
                // Both indexes must exist before the run is written, and the font must be in the
                // table before the run is measured below.
                const int32_t colorIndex = writer.AddColor(color);
                const int32_t fontIndex = writer.AddFont(family.c_str());
                const std::wstring piece = WideOf(writer.GetTextRun(colorIndex, fontIndex, HalfPoints(sx, size), wrapped));
                paragraphs += piece;

                float height = 0;
                if (!surface.IsNull())
                {
                    // A complete document holding just this run, measured at unlimited width so
                    // that it does not wrap.
                    const std::wstring alone =
                        WideOf(writer.GetDocumentStart()) + WideOf(writer.GetFontTable()) +
                        WideOf(writer.GetParagraphStart(justification.c_str(), L"false", bullet.c_str())) + piece +
                        WideOf(writer.GetParagraphEnd()) + WideOf(writer.GetDocumentEnd());
                    height = surface->GetRichTextHeight(alone.c_str(), FLT_MAX);
                    if (!std::isfinite(height))
                        height = 0;
                }
                x = x * sx / 3;
                // SVG places text by its baseline, so the height is taken off to get the top. With
                // ty 50, y 40, height 25, sy 2 and editHeight 20, top is 65 and bottom 105.
                const float left = tx + x, top = ty + y - height;
                const float right = left + sx * editWidth, bottom = top + sy * editHeight;
                if (box.left == kNoEdge)
                    box = YOMSVGRect{left, top, right, bottom};
                else
                {
                    // Left and top keep the smallest value seen, while right and bottom follow the
                    // latest run: a run 30 lower keeps the top and moves the bottom down by 30.
                    box.left = std::fmin(box.left, left);
                    box.top = std::fmin(box.top, top);
                    box.right = right;
                    box.bottom = bottom;
                }
            });
            // Written once per line, whereas the start is written once per paragraph.
            paragraphs += WideOf(writer.GetParagraphEnd());
        });
    });
    // The tables are fetched only now because the walk fills them, yet they must precede the text
    // that refers to them by index.
    return WideOf(start) + WideOf(writer.GetFontTable()) + WideOf(writer.GetColorTable()) + paragraphs +
           WideOf(writer.GetDocumentEnd());
}

// The text is converted before the object is created, because the conversion also yields the
// object's box. A failed creation gives null.
YDKPtr<YOMObject> YOMNbimporterImpl::_ReadText(YOM_SMART_IMPORT_CONTEXT& context, YOSXMLElement* element)
{
    float strokeWidth = 0, rotation = 0, tx = 0, ty = 0, sx = 0, sy = 0, editWidth = 0, editHeight = 0;
    uint32_t stroke = 0, fill = 0, alpha = 255;
    m_reader.ReadStrokeWidth(element, strokeWidth);
    m_reader.ReadStrokeColor(element, stroke);
    m_reader.ReadFillColor(element, fill);
    m_reader.ReadOpacity(element, alpha);
    m_reader.ReadRotation(element, rotation);
    m_reader.ReadTranslation(element, tx, ty);
    m_reader.ReadScale(element, sx, sy);
    m_reader.ReadFloat(element, L"editwidth", editWidth);
    m_reader.ReadFloat(element, L"editheight", editHeight);
    YOMSVGRect box{kNoEdge, kNoEdge, kNoEdge, kNoEdge};
    const std::wstring rtf = _ConvertText(element, tx, ty, sx, sy, editWidth, editHeight, box);
    box.right += 10;
    YDKPtr<YOMObject> text;
    // A fill of 0, also the starting value, means no background; the color of the letters comes
    // from the runs and is already in the RTF.
    if (!m_objects->CreateText(nullptr, box.left, box.top, box.right, box.bottom, rotation, strokeWidth, stroke, 0,
                               fill == 0 ? YOM_COLOR_NONE : fill, alpha, rtf.c_str(), &text) ||
        text.IsNull())
        return YDKPtr<YOMObject>();
    _ReadVisibility(element, text);
    _ReadProperties(context, element, text);
    return text;
}
