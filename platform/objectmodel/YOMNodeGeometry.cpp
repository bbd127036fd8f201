// Geometry and style of model objects: boxes, scaling content into a new
// box, the frames of group children, and the style setters.
#include <algorithm>
#include <cmath>

#include "YDKGlobals.h"
#include "YOMObjectImpl.h"

namespace
{

bool Finite(std::initializer_list<float> values)
{
    for (float value : values)
        if (!std::isfinite(value))
            return false;
    return true;
}

YOSPOINT Centre(const YOMBox& box)
{
    return YOSPOINT{(box.first.x + box.second.x) / 2.0f, (box.first.y + box.second.y) / 2.0f};
}

// The point turned by the angle (degrees) about the centre.
YOSPOINT Turn(YOSPOINT point, YOSPOINT centre, float angle)
{
    const double radians = double(angle) * kYOMRadiansPerDegree;
    const double c = std::cos(radians), s = std::sin(radians);
    const double x = point.x - centre.x, y = point.y - centre.y;
    return YOSPOINT{float(centre.x + x * c - y * s), float(centre.y + x * s + y * c)};
}

// The box with its centre moved to `centre` (its corners shift alike).
YOMBox Recentre(const YOMBox& box, YOSPOINT centre)
{
    const YOSPOINT old = Centre(box);
    const float dx = centre.x - old.x, dy = centre.y - old.y;
    return YOMBox{YOSPOINT{box.first.x + dx, box.first.y + dy}, YOSPOINT{box.second.x + dx, box.second.y + dy},
                  box.angle};
}

// How a length of the old box maps to the new one; a collapsed old side
// keeps its content collapsed.
float Ratio(float from, float to)
{
    return from != 0.0f ? to / from : 1.0f;
}
} // namespace

// ---- boxes

YOMBox YOMNode::ToPage(const YOMBox& box) const
{
    YOMBox placed{YOSPOINT{box.first.x + m_first.x, box.first.y + m_first.y},
                  YOSPOINT{box.second.x + m_first.x, box.second.y + m_first.y}, box.angle};
    if (m_fAngle == 0.0f)
        return placed;
    placed = Recentre(placed, Turn(Centre(placed), Centre(Box()), m_fAngle));
    placed.angle += m_fAngle;
    return placed;
}

YOMBox YOMNode::FromPage(const YOMBox& box) const
{
    YOMBox placed = box;
    if (m_fAngle != 0.0f)
    {
        placed = Recentre(placed, Turn(Centre(placed), Centre(Box()), -m_fAngle));
        placed.angle -= m_fAngle;
    }
    return YOMBox{YOSPOINT{placed.first.x - m_first.x, placed.first.y - m_first.y},
                  YOSPOINT{placed.second.x - m_first.x, placed.second.y - m_first.y}, placed.angle};
}

YOSRECT YOMNode::GetBoundingRect()
{
    const float left = std::min(m_first.x, m_second.x), right = std::max(m_first.x, m_second.x);
    const float top = std::min(m_first.y, m_second.y), bottom = std::max(m_first.y, m_second.y);
    const double grow = BoxMargin();
    double hw = (right - left) / 2.0, hh = (bottom - top) / 2.0;
    if (m_fAngle != 0.0f)
    {
        const double radians = double(m_fAngle) * kYOMRadiansPerDegree;
        const double c = std::fabs(std::cos(radians)), s = std::fabs(std::sin(radians));
        const double w = hw, h = hh;
        hw = w * c + h * s;
        hh = w * s + h * c;
    }
    const double cx = (double(left) + right) / 2.0, cy = (double(top) + bottom) / 2.0;
    return YOSRECT{float(cx - hw - grow), float(cy - hh - grow), float(cx + hw + grow), float(cy + hh + grow)};
}

YOSRECT YOMNode::GetBoundsAt(YOSTransform* transform)
{
    const YOSRECT box = GetBoundingRect();
    if (transform == nullptr)
        return box;
    YOSPOINT corners[] = {{box.left, box.top}, {box.right, box.top}, {box.right, box.bottom}, {box.left, box.bottom}};
    transform->TransformPoints(corners, 4);
    YOSRECT mapped{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const YOSPOINT& point : corners)
    {
        mapped.left = std::min(mapped.left, point.x);
        mapped.top = std::min(mapped.top, point.y);
        mapped.right = std::max(mapped.right, point.x);
        mapped.bottom = std::max(mapped.bottom, point.y);
    }
    return mapped;
}

YOSBOOL YOMNode::GetChildBounds(uint32_t id, YOSPOINT* first, YOSPOINT* second, float* angle)
{
    YOMNode* found = nullptr;
    if (id != 0)
        Walk([&](YOMNode* node) {
            if (found == nullptr && node != this && node->m_nId == id)
                found = node;
        });
    if (found == nullptr)
        return 0;
    YOMBox box = found->Box();
    for (YOMNode* group = found->m_pParent; group != nullptr && group->m_nKind == YOM_OBJECT_GROUP;
         group = group->m_pParent)
        box = group->ToPage(box);
    if (first != nullptr)
        *first = box.first;
    if (second != nullptr)
        *second = box.second;
    if (angle != nullptr)
        *angle = box.angle;
    return 1;
}

// ---- changes of geometry

void YOMNode::Translate(float dx, float dy)
{
    m_first.x += dx;
    m_first.y += dy;
    m_second.x += dx;
    m_second.y += dy;
    if (m_points && !m_points->empty())
    {
        YOMPointsPtr moved = YOMPoints::Make(m_points->data(), m_points->size());
        for (YOSPOINT& point : *moved.Mutable())
        {
            point.x += dx;
            point.y += dy;
        }
        m_points = std::move(moved);
    }
}

void YOMNode::Place(const YOMBox& box)
{
    Translate(box.first.x - m_first.x, box.first.y - m_first.y);
    m_fAngle = box.angle;
}

void YOMNode::_ScaleContent(const YOMBox& from, const YOMBox& to, YOMChange& change)
{
    const float sx = Ratio(from.second.x - from.first.x, to.second.x - to.first.x);
    const float sy = Ratio(from.second.y - from.first.y, to.second.y - to.first.y);
    if (m_points && !m_points->empty())
    {
        YOMPointsPtr scaled = YOMPoints::Make(m_points->data(), m_points->size());
        for (YOSPOINT& point : *scaled.Mutable())
            point = YOSPOINT{to.first.x + (point.x - from.first.x) * sx, to.first.y + (point.y - from.first.y) * sy};
        m_points = std::move(scaled);
    }
    if (m_nKind != YOM_OBJECT_GROUP)
        return;
    // Children sit relative to the first corner, which maps onto the new
    // first corner: their corners scale, a mirror turns their angle over.
    for (YOMNode* child : *m_pChildren)
    {
        change.NoteState(child, true);
        const YOMBox old = child->Box();
        YOMBox scaled{YOSPOINT{old.first.x * sx, old.first.y * sy}, YOSPOINT{old.second.x * sx, old.second.y * sy},
                      (sx < 0.0f) != (sy < 0.0f) ? -old.angle : old.angle};
        child->_ScaleContent(old, scaled, change);
        child->InitGeometry(scaled.first.x, scaled.first.y, scaled.second.x, scaled.second.y, scaled.angle);
    }
}

YOSBOOL YOMNode::SetGeometry(const YOSPOINT& first, const YOSPOINT& second, float angle)
{
    if (!Finite({first.x, first.y, second.x, second.y, angle}))
    {
        YDK_LOG(YOS_LOG_STATUS, this, L"SetBounds refused on object %u: a coordinate or the angle is not finite",
                m_nId);
        return 0;
    }
    if (!_Writable(L"SetBounds"))
        return 0;
    YOMChange change(this);
    const YOMBox from = Box();
    if (from.first.x == first.x && from.first.y == first.y && from.second.x == second.x &&
        from.second.y == second.y && from.angle == angle)
        return 1;
    change.NoteState(this);
    _ScaleContent(from, YOMBox{first, second, angle}, change);
    InitGeometry(first.x, first.y, second.x, second.y, angle);
    change.Cast(YOM_EVENT_OBJECT_CHANGED, this);
    return 1;
}

YOSBOOL YOMNode::Offset(float dx, float dy)
{
    if (!Finite({dx, dy}))
    {
        YDK_LOG(YOS_LOG_STATUS, this, L"Offset refused on object %u: the offset is not finite", m_nId);
        return 0;
    }
    if (!_Writable(L"Offset"))
        return 0;
    YOMChange change(this);
    if (dx == 0.0f && dy == 0.0f)
        return 1;
    change.NoteState(this);
    Translate(dx, dy);
    change.Cast(YOM_EVENT_OBJECT_CHANGED, this);
    return 1;
}

// ---- style

namespace
{
// Sets a field, recorded, and casts 0/0 when it changed.
template <class T> YOSBOOL SetField(YOMNode* node, const wchar_t* operation, bool valid, T& field, T value)
{
    if (!valid)
    {
        YDK_LOG(YOS_LOG_STATUS, node, L"%ls refused on object %u: the value is out of range", operation,
                node->GetId());
        return 0;
    }
    if (node->IsReadOnly())
    {
        YDK_LOG(YOS_LOG_STATUS, node, L"%ls refused: object %u is a read-only snapshot", operation, node->GetId());
        return 0;
    }
    YOMChange change(node);
    if (field == value)
        return 1;
    change.NoteState(node);
    field = value;
    change.Cast(YOM_EVENT_OBJECT_CHANGED, node);
    return 1;
}
} // namespace

YOSBOOL YOMNode::SetLineWidth(float width)
{
    return SetField(this, L"SetLineWidth", std::isfinite(width) && width >= 0.0f, m_fLineWidth, width);
}

YOSBOOL YOMNode::SetLineColor(uint32_t color)
{
    return SetField(this, L"SetLineColor", true, m_nLineColor, color);
}

YOSBOOL YOMNode::SetLineStyle(uint32_t style)
{
    return SetField(this, L"SetLineStyle", style <= YOM_LINE_STYLE_LAST, m_nLineStyle, style);
}

YOSBOOL YOMNode::SetLineEnds(uint32_t ends)
{
    return SetField(this, L"SetLineEnds", (ends & ~(YOM_LINE_END_START | YOM_LINE_END_END)) == 0, m_nLineEnds, ends);
}

YOSBOOL YOMNode::SetStyleFlag(uint32_t flag)
{
    return SetField(this, L"SetStyleFlag", flag <= 255, m_nStyleFlag, static_cast<uint8_t>(flag));
}

YOSBOOL YOMNode::SetTransparency(uint32_t alpha)
{
    return SetField(this, L"SetTransparency", alpha <= 255, m_nTransparency, static_cast<uint8_t>(alpha));
}

YOSBOOL YOMNode::SetFillColor(uint32_t color)
{
    if (m_nKind != YOM_OBJECT_PAGE)
        return SetField(this, L"SetFillColor", true, m_nFillColor, color);
    // A page's fill is its background colour: the page is redrawn.
    if (!_Writable(L"SetBackgroundColor"))
        return 0;
    YOMChange change(this);
    if (m_nFillColor == color)
        return 1;
    change.NoteState(this);
    m_nFillColor = color;
    change.CastValue(YOM_EVENT_PAGE_REDRAW, this, YOM_PAGE_REDRAW_COLOR);
    return 1;
}

YOSBOOL YOMNode::SetVisible(YOSBOOL visible)
{
    if (!_Writable(L"SetVisible"))
        return 0;
    YOMChange change(this);
    if (m_bVisible == (visible != 0))
        return 1;
    change.NoteState(this);
    m_bVisible = visible != 0;
    change.Cast(YOM_EVENT_OBJECT_CHANGED, this);
    change.Cast(YOM_EVENT_VISIBILITY_CHANGED, this);
    return 1;
}

YOSBOOL YOMNode::SetMode(uint32_t mode)
{
    return SetAuxValuesAndMode(mode, m_nAux1, m_nAux2, L"SetMode");
}

YOSBOOL YOMNode::SetAuxValues(uint32_t value1, uint32_t value2)
{
    return SetAuxValuesAndMode(m_nMode, value1, value2, L"SetAuxValues");
}

YOSBOOL YOMNode::SetAuxValuesAndMode(uint32_t mode, uint32_t value1, uint32_t value2, const wchar_t* operation)
{
    if (!_Writable(operation))
        return 0;
    YOMChange change(this);
    if (m_nMode == mode && m_nAux1 == value1 && m_nAux2 == value2)
        return 1;
    change.NoteState(this);
    m_nMode = mode;
    m_nAux1 = value1;
    m_nAux2 = value2;
    change.Cast(YOM_EVENT_OBJECT_REDRAW, this);
    return 1;
}

// ---- plain state for the history

YOMNodeState YOMNode::CaptureState() const
{
    return YOMNodeState{m_first,      m_second,    m_fAngle, m_fLineWidth, m_nLineColor,    m_nLineStyle,
                        m_nLineEnds,  m_nFillColor, m_nMode, m_nAux1,      m_nAux2,         m_nTransparency,
                        m_nStyleFlag, m_bVisible,  m_points, m_times};
}

void YOMNode::RestoreState(const YOMNodeState& state)
{
    InitGeometry(state.first.x, state.first.y, state.second.x, state.second.y, state.angle);
    m_fLineWidth = state.lineWidth;
    m_nLineColor = state.lineColor;
    m_nLineStyle = state.lineStyle;
    m_nLineEnds = state.lineEnds;
    m_nFillColor = state.fillColor;
    m_nMode = state.mode;
    m_nAux1 = state.aux1;
    m_nAux2 = state.aux2;
    m_nTransparency = state.transparency;
    m_nStyleFlag = state.styleFlag;
    m_bVisible = state.visible;
    m_points = state.points;
    m_times = state.times;
}
