/*
 * Writes polygons, polylines and rectangles, together with the stroke attributes and the point
 * list that shapes share. Constructors number the ids from the document's counters, and those
 * given points also derive the element's box from them. Each Serialize runs its steps in a fixed
 * order joined by "&&", so attributes appear in that order and the first failing step gives 0. The
 * point list comes from a second base class, which knows nothing of ids, stroke or fill.
 */
#include "YOSSVGShape.h"

#include <string>

namespace
{
// Draws the number as it builds the text, so an id is unique only among those made with the same
// prefix and counter.
YDKString CountedId(const wchar_t* prefix, YOSIWBCounters& counters, YOSIWBCounter kind)
{
    return YDKString((prefix + YOSIWBDecimal(counters.Next(kind))).c_str());
}

// "id" when the element has one, on a node that must be an element.
bool WriteIdIfAny(YOSXMLNode* node, const YDKString& id)
{
    // Ok() is asked even when there is no id to write, so a node the writer cannot use stops
    // polygons and polylines at their first step.
    YOSIWBAttributeWriter writer(node);
    if (!id.IsEmpty())
        writer.Set(L"id", id.GetBuffer());
    return writer.Ok();
}
} // namespace

// ---- YOSSVGShape

YOSBOOL YOSSVGShape::WriteStroke(YOSXMLNode* node)
{
    if (node == nullptr)
        return 0;
    YOSIWBAttributeWriter writer(node);
    const YOSSVGColor& color = m_stroke.GetColor();
    writer.Set(L"stroke", YOSIWBFormatRgb(color.GetRed(), color.GetGreen(), color.GetBlue()));
    writer.Set(L"stroke-width", YOSIWBFormat3(m_stroke.GetWidth()));
    // A fully opaque stroke needs no attribute, because SVG takes 1 as the default opacity.
    if (m_stroke.GetAlpha() < 255)
        writer.Set(L"stroke-opacity", YOSIWBFormatOpacity(m_stroke.GetAlpha()));
    // An empty name means there is nothing to state, and the attribute is left out.
    const YDKString join = m_stroke.GetLineJoinName();
    if (!join.IsEmpty())
        writer.Set(L"stroke-linejoin", join.GetBuffer());
    // An empty list stands for a solid line. The cap is written only together with dashes, so a
    // solid line's cap does not reach the output.
    const std::vector<int32_t> dashes = m_stroke.GetDashArray();
    if (!dashes.empty())
    {
        const YDKString cap = m_stroke.GetLineCapName();
        if (!cap.IsEmpty())
            writer.Set(L"stroke-linecap", cap.GetBuffer());
        std::wstring text;
        // The comma goes before every entry but the first, which leaves none at the end: dashes 4,
        // 2, 1 become "4,2,1".
        for (size_t i = 0; i < dashes.size(); ++i)
            text += (i == 0 ? L"" : L",") + YOSIWBDecimal(dashes[i]);
        writer.Set(L"stroke-dasharray", text);
    }
    return writer.Ok() ? 1 : 0;
}

// ---- YOSSVGMultipointElement

YOSBOOL YOSSVGMultipointElement::SerializePoints(YOSXMLNode* node)
{
    YOSIWBAttributeWriter writer(node);
    writer.Set(L"points", YOSIWBFormatPoints(GetPoints(), m_points.size()));
    return writer.Ok() ? 1 : 0;
}

// The smallest upright box around the points, with y growing downwards: (3, 8) and (10, 2) give
// left 3, top 2, right 10, bottom 8.
YOSIWBRect YOSSVGMultipointElement::PointBox() const
{
    // Without points the box is inverted: left and top are 32767, right and bottom 32767 - 65535 =
    // -32768. Right below left therefore marks an empty box, which no real point list produces.
    if (m_points.empty())
        return {32767.0f, 32767.0f, 32767.0f - 65535.0f, 32767.0f - 65535.0f};
    // Starts from the first point and not from 0, or the box would wrongly stretch to the origin.
    YOSIWBRect box = {m_points[0].x, m_points[0].y, m_points[0].x, m_points[0].y};
    for (const YOSIWBPoint& point : m_points)
    {
        if (point.y > box.bottom)
            box.bottom = point.y;
        if (point.y < box.top)
            box.top = point.y;
        if (point.x > box.right)
            box.right = point.x;
        if (point.x < box.left)
            box.left = point.x;
    }
    return box;
}

// ---- YOSSVGPolygon

YOSSVGPolygon::YOSSVGPolygon(YOSIWBCounters& counters) : YOSSVGShape(counters)
{
    // With no points yet, no box is set here, but a polygon number is used up all the same.
    m_id = CountedId(L"polygon", counters, YOSIWBCounter::Polygon);
}

YOSSVGPolygon::YOSSVGPolygon(YOSIWBCounters& counters, std::vector<YOSIWBPoint> points)
    : YOSSVGShape(counters), YOSSVGMultipointElement(std::move(points))
{
    // The parameter has been moved into the base class by now, so the box must be taken from the
    // stored points through PointBox and not from "points".
    const YOSIWBRect box = PointBox();
    SetRect(box.left, box.top, box.right, box.bottom);
    m_id = CountedId(L"polygon", counters, YOSIWBCounter::Polygon);
}

YOSBOOL YOSSVGPolygon::QueryInterface(const YOSIID& id, void** out)
{
    return QueryElement(id, out, IID_YOSSVGPolygon, static_cast<YOSSVGPolygon*>(this));
}

// No separate node test is needed, since writing the id already fails on an unusable node. The box
// set by the constructor is not written; the points alone give the position.
YOSBOOL YOSSVGPolygon::Serialize(YOSXMLNode* node)
{
    return WriteIdIfAny(node, m_id) && WriteFill(node, false) && SerializePoints(node) && WriteStroke(node) &&
                   WriteRotation(node)
               ? 1
               : 0;
}

// ---- YOSSVGPolyline

YOSSVGPolyline::YOSSVGPolyline(YOSIWBCounters& counters) : YOSSVGShape(counters)
{
    m_id = CountedId(L"polyline", counters, YOSIWBCounter::Polyline);
}

YOSSVGPolyline::YOSSVGPolyline(YOSIWBCounters& counters, std::vector<YOSIWBPoint> points)
    : YOSSVGShape(counters), YOSSVGMultipointElement(std::move(points))
{
    const YOSIWBRect box = PointBox();
    SetRect(box.left, box.top, box.right, box.bottom);
    m_id = CountedId(L"polyline", counters, YOSIWBCounter::Polyline);
}

YOSBOOL YOSSVGPolyline::QueryInterface(const YOSIID& id, void** out)
{
    return QueryElement(id, out, IID_YOSSVGPolyline, static_cast<YOSSVGPolyline*>(this));
}

// Same steps as the polygon but without a fill.
YOSBOOL YOSSVGPolyline::Serialize(YOSXMLNode* node)
{
    return WriteIdIfAny(node, m_id) && SerializePoints(node) && WriteStroke(node) && WriteRotation(node) ? 1 : 0;
}

// ---- YOSSVGRectangle

YOSSVGRectangle::YOSSVGRectangle(YOSIWBCounters& counters) : YOSSVGShape(counters) {}

YOSSVGRectangle::YOSSVGRectangle(YOSIWBCounters& counters, float x, float y, float width, float height)
    : YOSSVGShape(counters, x, y, width, height)
{
    // The constructor without a box assigns no id here and draws no rectangle number.
    m_id = CountedId(L"rect", counters, YOSIWBCounter::Rectangle);
}

YOSBOOL YOSSVGRectangle::QueryInterface(const YOSIID& id, void** out)
{
    return QueryElement(id, out, IID_YOSSVGRectangle, static_cast<YOSSVGRectangle*>(this));
}

// A rectangle has no point list, so its geometry goes out through the element's own position and
// size.
YOSBOOL YOSSVGRectangle::Serialize(YOSXMLNode* node)
{
    if (YOSIWBAsElement(node) == nullptr)
        return 0;
    return WritePosition(node) && WriteSize(node) && WriteStroke(node) && WriteFill(node, false) &&
                   WriteRotation(node)
               ? 1
               : 0;
}
