// Drawing elements with an outline: the shape base with its stroke, and the
// polygon, polyline and rectangle.
#pragma once

#include <vector>

#include "YOSIWBText.h"
#include "YOSSVGElement.h"
#include "YOSSVGStroke.h"

class YOSSVGShape : public YOSSVGElement
{
public:
    using YOSSVGElement::YOSSVGElement;

    const YOSSVGStroke& GetStroke() const { return m_stroke; }
    YOSBOOL SetStrokeWidthColor(float width, uint32_t argb) { return m_stroke.SetWidthAndColor(width, argb); }
    YOSBOOL SetStrokeTexts(float width, const wchar_t* stroke, const wchar_t* opacity, const wchar_t* linecap,
                           const wchar_t* linejoin, const wchar_t* dasharray)
    {
        return m_stroke.SetFromText(width, stroke, opacity, linecap, linejoin, dasharray);
    }
    float GetStrokeWidth() const { return m_stroke.GetWidth(); }
    uint32_t GetStrokeColor(int32_t component) const { return m_stroke.GetColorComponent(component); }
    uint8_t GetStrokeAlpha() const { return m_stroke.GetAlpha(); }
    int32_t GetLineStyle() const { return m_stroke.GetDashStyle(); }
    // "stroke", "stroke-width", "stroke-opacity" below alpha 255,
    // "stroke-linejoin" when set, and with dashes "stroke-linecap" when set
    // and "stroke-dasharray".
    YOSBOOL WriteStroke(YOSXMLNode* node);

    YOSBOOL SetStroke(float width, uint32_t argb) { return SetStrokeWidthColor(width, argb); }
    YOSBOOL SetStrokeFromText(float width, const wchar_t* stroke, const wchar_t* opacity, const wchar_t* linecap,
                              const wchar_t* linejoin, const wchar_t* dasharray)
    {
        return SetStrokeTexts(width, stroke, opacity, linecap, linejoin, dasharray);
    }
    int32_t GetStrokeDashStyle() const { return GetLineStyle(); }
    YOSBOOL SerializeStroke(YOSXMLNode* node) { return WriteStroke(node); }

protected:
    YOSSVGStroke m_stroke;
};

// The point list of polygons and polylines.
class YOSSVGMultipointElement
{
public:
    const YOSIWBPoint* GetPoints() const { return m_points.empty() ? nullptr : m_points.data(); }
    uint32_t GetPointCount() const { return static_cast<uint32_t>(m_points.size()); }
    // "points": each point as "%.3f,%.3f", one blank between.
    YOSBOOL SerializePoints(YOSXMLNode* node);

protected:
    YOSSVGMultipointElement() = default;
    explicit YOSSVGMultipointElement(std::vector<YOSIWBPoint> points) : m_points(std::move(points)) {}
    virtual ~YOSSVGMultipointElement() = default;
    // The box of the points, from the first point on; without points x and
    // y 32767, width and height -65535.
    YOSIWBRect PointBox() const;

    std::vector<YOSIWBPoint> m_points;
};

class YOSSVGPolygon : public YOSSVGShape, public YOSSVGMultipointElement
{
public:
    // No points, box 0, id "polygon%d".
    explicit YOSSVGPolygon(YOSIWBCounters& counters);
    // The box is that of the points.
    YOSSVGPolygon(YOSIWBCounters& counters, std::vector<YOSIWBPoint> points);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    const YOSIID* GetTypeId() override { return &IID_YOSSVGPolygon; }
    // "id", fill, points, stroke, transform.
    YOSBOOL Serialize(YOSXMLNode* node) override;
};

class YOSSVGPolyline : public YOSSVGShape, public YOSSVGMultipointElement
{
public:
    explicit YOSSVGPolyline(YOSIWBCounters& counters);
    YOSSVGPolyline(YOSIWBCounters& counters, std::vector<YOSIWBPoint> points);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    const YOSIID* GetTypeId() override { return &IID_YOSSVGPolyline; }
    // "id", points, stroke, transform.
    YOSBOOL Serialize(YOSXMLNode* node) override;
};

class YOSSVGRectangle : public YOSSVGShape
{
public:
    // The element's own id.
    explicit YOSSVGRectangle(YOSIWBCounters& counters);
    // Id "rect%d".
    YOSSVGRectangle(YOSIWBCounters& counters, float x, float y, float width, float height);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    const YOSIID* GetTypeId() override { return &IID_YOSSVGRectangle; }
    // Position, size, stroke, fill, transform.
    YOSBOOL Serialize(YOSXMLNode* node) override;
};
