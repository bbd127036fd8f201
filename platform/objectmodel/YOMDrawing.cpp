// Drawing model objects into a graphics of the graphics plug-in: pages with
// their background and the views' passes, layers, groups and every kind of
// page object, each in its own rotated frame and, when translucent, as one
// layer.
#include "YOMDrawing.h"

#include <algorithm>
#include <cmath>

#include "YDKGlobals.h"
#include "YDKPtr.h"
#include "YOMFacetsImpl.h"
#include "YOMObjectImpl.h"
#include "ygs/YGSGraphics.h"

namespace
{
constexpr YGSCOLOR kMissingFill = 0xFFC8C8C8u;
constexpr YGSCOLOR kMissingLine = 0xFF808080u;
// The most calls one brush stroke is drawn with.
constexpr uint32_t kMaxBrushPieces = 4096;
// How far past an object's box the view's own marks of it may reach, in page
// units: the largest is an activity item's 24-unit validation mark.
constexpr double kViewMarkReach = 24.0;

bool HasFill(uint32_t color) { return color != YOM_COLOR_NONE && color != 0; }

bool HasLine(YOMNode* node) { return (node->GetLineColor() >> 24) != 0; }

YOSRECT Normalised(const YOMBox& box)
{
    return YOSRECT{std::min(box.first.x, box.second.x), std::min(box.first.y, box.second.y),
                   std::max(box.first.x, box.second.x), std::max(box.first.y, box.second.y)};
}

bool FiniteBox(const YOMBox& box)
{
    return std::isfinite(box.first.x) && std::isfinite(box.first.y) && std::isfinite(box.second.x) &&
           std::isfinite(box.second.y) && std::isfinite(box.angle);
}

// Points that are not finite would leave the graphics' context in an error
// state for good.
bool FinitePoints(YOMNode* node)
{
    const YOSPOINT* points = node->GetPoints();
    for (uint32_t i = 0, count = node->GetPointCount(); i < count; ++i)
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y))
            return false;
    return true;
}

// How far arrow heads reach beyond a line's end.
float ArrowLength(float width) { return std::max(10.0f, 4.0f * width); }

// What one call of the drawing sets up: the graphics, the flags, the
// document whose listeners hear the passes, and the transform last set.
class Painter
{
public:
    Painter(YGSGraphics* graphics, uint32_t flags, YOMDocumentImpl* document)
        : m_pGraphics(graphics), m_nFlags(flags), m_pDocument(document)
    {
    }

    bool Begin()
    {
        // A recording without a transform of its own answers none: the
        // identity.
        YDKPtr<YOSTransform> current;
        if ((!m_pGraphics->GetTransform(&current) || current.IsNull()) &&
            (g_oGeometryFactory.IsNull() || !g_oGeometryFactory->CreateTransform(&current) || current.IsNull()))
            return false;
        m_base = YOMAffine::Of(current);
        m_set = m_base;
        m_pScratch = current;
        m_nOpacity = m_pGraphics->GetOpacity();
        m_bClipped = m_pGraphics->GetVisibleBounds(&m_clip) != 0;
        return m_base.Invertible();
    }
    // Puts back the transform and opacity the caller had.
    void End()
    {
        Apply(m_base);
        m_pGraphics->SetOpacity(m_nOpacity);
    }
    const YOMAffine& Base() const { return m_base; }

    // Whether any of the object's ink can fall inside the clip; groups,
    // layers and pages answer for their children one by one.
    // `reach` grows the object's box first, in its own units.
    bool Shows(YOMNode* node, const YOMAffine& frame, double reach = 0) const;
    // Draws a page object, group or layer whose coordinates `frame` maps to
    // device space; the caller has asked Shows.
    void Node(YOMNode* node, const YOMAffine& frame, bool passes);
    void Page(YOMNode* page, const YOMAffine& frame);

private:
    void Apply(const YOMAffine& matrix)
    {
        if (matrix == m_set)
            return;
        m_pScratch->SetMatrix(matrix.Matrix());
        m_pGraphics->SetTransform(m_pScratch);
        m_set = matrix;
    }
    void Cast(YOMNode* node, uint32_t pass);
    // Draws the node's content at the opacity given.
    void Content(YOMNode* node, const YOMAffine& frame, uint8_t opacity, bool passes);
    // Draws the node into a recording and that onto the graphics at the
    // opacity, so that its parts overlap as one picture; false when no
    // recording can be made.
    bool Layered(YOMNode* node, const YOMAffine& frame, uint8_t opacity);
    void Leaf(YOMNode* node);
    void Line(YOMNode* node);
    void Brush(YOMNode* node);
    void Arrow(YOSPOINT tip, YOSPOINT from, float width, YGSCOLOR color);
    void Outline(YOMNode* node, const YOSRECT& r, bool ellipse);
    void Picture(YGSImage* image, const YOSRECT& r);
    void Background(YOMNode* page);

    YGSGraphics* m_pGraphics;
    uint32_t m_nFlags;
    YOMDocumentImpl* m_pDocument;
    YOMAffine m_base;
    YOMAffine m_set;
    YDKPtr<YOSTransform> m_pScratch;
    uint8_t m_nOpacity = 255;
    // The target's pixels drawing can reach, when the graphics tells.
    bool m_bClipped = false;
    YOSRECT m_clip{0, 0, 0, 0};
};

// Parts drawn by more than one call overlap; such objects take a layer when
// translucent.
bool DrawsParts(YOMNode* node)
{
    switch (node->GetType())
    {
    case YOM_OBJECT_RECTANGLE:
    case YOM_OBJECT_ELLIPSE:
    case YOM_OBJECT_POLYGON:
        return HasFill(node->GetFillColor()) && HasLine(node);
    case YOM_OBJECT_LINE:
        return node->GetLineEnds() != 0;
    case YOM_OBJECT_TEXT:
        return true;
    case YOM_OBJECT_GROUP:
        // Layers keep drawing their objects one by one: the views draw
        // their marks between them.
        return node->GetChildCount() > 1;
    case YOM_OBJECT_STROKE:
        // A brush's segments overlap where they meet.
        return node->GetAuxValue1() == YOM_STROKE_BRUSH && node->GetTimes() != nullptr && node->GetPointCount() > 2;
    default:
        return false;
    }
}

void Painter::Cast(YOMNode* node, uint32_t pass)
{
    if (m_pDocument == nullptr || !m_pDocument->HasListeners())
        return;
    // The listener draws under the caller's transform.
    Apply(m_base);
    YOM_DRAW_EVENT_RECORD record{};
    record.pass = pass;
    m_pDocument->CastView(YOM_EVENT_OBJECT_DRAW, node->AsObject(), m_pGraphics, m_nFlags, &record.event,
                          sizeof(record));
    // A listener may have changed the transform or opacity.
    m_set = YOMAffine{0, 0, 0, 0, 0, 0};
    Apply(m_base);
    m_pGraphics->SetOpacity(m_nOpacity);
}

bool Painter::Shows(YOMNode* node, const YOMAffine& frame, double reach) const
{
    const uint32_t kind = node->GetType();
    if (!m_bClipped || kind == YOM_OBJECT_GROUP || kind == YOM_OBJECT_LAYER || kind == YOM_OBJECT_PAGE ||
        kind == YOM_OBJECT_DOCUMENT || !FiniteBox(node->Box()))
        return true;
    // The box around the rotated corners, grown by half the line width, in
    // the parent frame; arrow heads reach further.
    const YOSRECT box = node->GetBoundingRect();
    const double grow =
        reach + (kind == YOM_OBJECT_LINE && node->GetLineEnds() != 0 ? ArrowLength(node->GetLineWidth()) : 0);
    const double xs[] = {box.left - grow, box.right + grow}, ys[] = {box.top - grow, box.bottom + grow};
    double left = HUGE_VAL, top = HUGE_VAL, right = -HUGE_VAL, bottom = -HUGE_VAL;
    for (double x : xs)
        for (double y : ys)
        {
            const double px = frame.a * x + frame.c * y + frame.e, py = frame.b * x + frame.d * y + frame.f;
            left = std::min(left, px);
            top = std::min(top, py);
            right = std::max(right, px);
            bottom = std::max(bottom, py);
        }
    if (!(std::isfinite(left) && std::isfinite(top) && std::isfinite(right) && std::isfinite(bottom)))
        return true;
    // Antialiased edges and one-pixel lines reach past the box.
    constexpr double kEdge = 2.0;
    return right + kEdge >= m_clip.left && left - kEdge <= m_clip.right && bottom + kEdge >= m_clip.top &&
           top - kEdge <= m_clip.bottom;
}

void Painter::Node(YOMNode* node, const YOMAffine& frame, bool passes)
{
    if (!node->IsVisible())
        return;
    if (node->GetType() == YOM_OBJECT_MULTIMEDIA && (m_nFlags & YOM_DRAW_MULTIMEDIA_BY_VIEW) != 0)
        return;
    if (!FiniteBox(node->Box()) || !FinitePoints(node))
    {
        YDK_LOG(YOS_LOG_STATUS, nullptr, L"Object %u has a box or points that are not finite; not drawn",
                node->GetId());
        return;
    }
    const uint32_t alpha = node->GetTransparency();
    if (alpha == 0)
        return;
    const uint8_t opacity = static_cast<uint8_t>((m_nOpacity * alpha + 127) / 255);
    if (alpha < 255 && DrawsParts(node) && Layered(node, frame, opacity))
        return;
    Content(node, frame, alpha < 255 ? opacity : m_nOpacity, passes);
}

void Painter::Content(YOMNode* node, const YOMAffine& frame, uint8_t opacity, bool passes)
{
    m_pGraphics->SetOpacity(opacity);
    const uint32_t kind = node->GetType();
    if (kind == YOM_OBJECT_GROUP || kind == YOM_OBJECT_LAYER)
    {
        const uint8_t kept = m_nOpacity;
        m_nOpacity = opacity;
        const YOMAffine inner = kind == YOM_OBJECT_GROUP ? frame * YOMGroupFrame(node) : frame;
        if (const std::vector<YOMNode*>* children = node->Children())
            for (YOMNode* child : *children)
            {
                if (!child->IsVisible())
                    continue;
                const bool cast = passes && kind == YOM_OBJECT_LAYER;
                // Objects the clip leaves out cost nothing: a small repaint
                // of a page of thousands of strokes draws the few it meets.
                const bool shows = Shows(child, inner);
                // The view's marks reach past a small object's box (an
                // activity item's mark sits centred on its bottom edge):
                // its pass still comes while they can meet the clip.
                if (!shows && !(cast && Shows(child, inner, kViewMarkReach)))
                    continue;
                if (shows)
                    Node(child, inner, false);
                if (cast)
                    Cast(child, YOM_DRAW_PASS_OBJECT);
            }
        m_nOpacity = kept;
    }
    else if (kind == YOM_OBJECT_PAGE)
        Page(node, frame);
    else
    {
        Apply(frame * YOMObjectRotation(node));
        Leaf(node);
    }
    m_pGraphics->SetOpacity(m_nOpacity);
}

bool Painter::Layered(YOMNode* node, const YOMAffine& frame, uint8_t opacity)
{
    YDKPtr<YGSGraphicsFactory> factory;
    if (g_oRoot.IsNull() || !g_oRoot->GetInterface(&factory) || factory.IsNull())
        return false;
    // The box in the parent frame, with room for arrow heads and line ends.
    YOSRECT box = node->GetBoundingRect();
    const float margin = ArrowLength(node->GetLineWidth()) + 2.0f;
    box = YOSRECT{std::floor(box.left - margin), std::floor(box.top - margin), std::ceil(box.right + margin),
                  std::ceil(box.bottom + margin)};
    const float width = box.right - box.left, height = box.bottom - box.top;
    if (!(width > 0 && height > 0 && width < 1e6f && height < 1e6f))
        return false;
    YDKPtr<YGSGraphics> recording;
    YDKPtr<YGSImage> picture;
    if (!factory->CreateGroupGraphics(uint32_t(width), uint32_t(height), &recording) || recording.IsNull() ||
        !recording->QueryInterface(IID_YGSVectorImage, reinterpret_cast<void**>(picture.Receive())) || picture.IsNull())
        return false;
    Painter inner(recording, m_nFlags, nullptr);
    if (!inner.Begin())
        return false;
    inner.Content(node, YOMAffine::Translation(-box.left, -box.top), 255, false);
    inner.End();
    Apply(frame);
    m_pGraphics->SetOpacity(opacity);
    m_pGraphics->DrawImageRect(picture, 0, 0, width, height, box.left, box.top, box.right, box.bottom);
    m_pGraphics->SetOpacity(m_nOpacity);
    return true;
}

void Painter::Picture(YGSImage* image, const YOSRECT& r)
{
    if (image != nullptr && image->GetWidth() > 0 && image->GetHeight() > 0)
    {
        m_pGraphics->DrawImageRect(image, 0, 0, float(image->GetWidth()), float(image->GetHeight()), r.left, r.top,
                                   r.right, r.bottom);
        return;
    }
    // No picture: a grey box with a cross, so that the object can be seen.
    m_pGraphics->FillRectangle(r.left, r.top, r.right, r.bottom, kMissingFill);
    const YOSPOINT one[] = {{r.left, r.top}, {r.right, r.bottom}};
    const YOSPOINT two[] = {{r.right, r.top}, {r.left, r.bottom}};
    m_pGraphics->DrawLines(one, 2, kMissingLine, 0, YGS_LINE_STYLE_SOLID, YGS_LINE_CAP_STYLE_FLAT,
                           YGS_LINE_CAP_STYLE_FLAT, YGS_LINE_JOIN_STYLE_MITER);
    m_pGraphics->DrawLines(two, 2, kMissingLine, 0, YGS_LINE_STYLE_SOLID, YGS_LINE_CAP_STYLE_FLAT,
                           YGS_LINE_CAP_STYLE_FLAT, YGS_LINE_JOIN_STYLE_MITER);
    m_pGraphics->DrawRectangle(r.left, r.top, r.right, r.bottom, kMissingLine, 0, YGS_LINE_STYLE_SOLID,
                               YGS_LINE_JOIN_STYLE_MITER);
}

void Painter::Outline(YOMNode* node, const YOSRECT& r, bool ellipse)
{
    if (!HasLine(node))
        return;
    const YGSCOLOR color = node->GetLineColor();
    const uint32_t style = std::min(node->GetLineStyle(), YOM_LINE_STYLE_LAST);
    if (ellipse)
        m_pGraphics->DrawEllipse(r.left, r.top, r.right, r.bottom, color, node->GetLineWidth(), style,
                                 YGS_LINE_JOIN_STYLE_ROUND);
    else
        m_pGraphics->DrawRectangle(r.left, r.top, r.right, r.bottom, color, node->GetLineWidth(), style,
                                   YGS_LINE_JOIN_STYLE_MITER);
}

void Painter::Arrow(YOSPOINT tip, YOSPOINT from, float width, YGSCOLOR color)
{
    const double dx = tip.x - from.x, dy = tip.y - from.y;
    const double length = std::hypot(dx, dy);
    if (length <= 0)
        return;
    const double ux = dx / length, uy = dy / length;
    const double reach = ArrowLength(width), half = reach / 2;
    const double bx = tip.x - ux * reach, by = tip.y - uy * reach;
    const YOSPOINT head[] = {
        tip, {float(bx - uy * half), float(by + ux * half)}, {float(bx + uy * half), float(by - ux * half)}};
    m_pGraphics->FillShape(head, 3, color);
}

void Painter::Line(YOMNode* node)
{
    const YOMBox box = node->Box();
    YOSPOINT ends[] = {box.first, box.second};
    const float width = node->GetLineWidth();
    const YGSCOLOR color = node->GetLineColor();
    const uint32_t arrows = node->GetLineEnds();
    const double length = std::hypot(double(ends[1].x) - ends[0].x, double(ends[1].y) - ends[0].y);
    // The line stops inside its arrow heads, so that its ends do not show
    // beside the points.
    const double inset = length > 0 ? std::min(ArrowLength(width) * 0.8, length / 2) / length : 0;
    YOSPOINT line[] = {ends[0], ends[1]};
    const float dx = float((ends[1].x - ends[0].x) * inset), dy = float((ends[1].y - ends[0].y) * inset);
    if (arrows & YOM_LINE_END_START)
        line[0] = YOSPOINT{ends[0].x + dx, ends[0].y + dy};
    if (arrows & YOM_LINE_END_END)
        line[1] = YOSPOINT{ends[1].x - dx, ends[1].y - dy};
    m_pGraphics->DrawLines(line, 2, color, width, std::min(node->GetLineStyle(), YOM_LINE_STYLE_LAST),
                           YGS_LINE_CAP_STYLE_FLAT, YGS_LINE_CAP_STYLE_FLAT, YGS_LINE_JOIN_STYLE_ROUND);
    if (arrows & YOM_LINE_END_START)
        Arrow(ends[0], ends[1], width, color);
    if (arrows & YOM_LINE_END_END)
        Arrow(ends[1], ends[0], width, color);
}

// A brush stroke segment by segment, each as wide as its speed allows.
void Painter::Brush(YOMNode* node)
{
    const YOSPOINT* points = node->GetPoints();
    const uint32_t* times = node->GetTimes();
    const uint32_t style = std::min(node->GetLineStyle(), YOM_LINE_STYLE_LAST);
    const uint32_t last = node->GetPointCount() - 1;
    // Each piece is one call with a width of its own: a brush stroke of
    // millions of points is drawn as at most kMaxBrushPieces chords, each
    // as wide as the speed along the points it spans.
    const uint32_t step = (last + kMaxBrushPieces - 1) / kMaxBrushPieces;
    for (uint32_t i = 0; i < last; i += step)
    {
        const uint32_t end = std::min(last, i + step);
        double length = 0;
        for (uint32_t k = i; k < end; ++k)
            length += std::hypot(double(points[k + 1].x) - points[k].x, double(points[k + 1].y) - points[k].y);
        const double elapsed = times[end] > times[i] ? double(times[end] - times[i]) : 0.0;
        const YOSPOINT chord[] = {points[i], points[end]};
        m_pGraphics->DrawLines(chord, 2, node->GetLineColor(), node->GetLineWidth() * YOMBrushScale(length, elapsed),
                               style, YGS_LINE_CAP_STYLE_ROUND, YGS_LINE_CAP_STYLE_ROUND, YGS_LINE_JOIN_STYLE_ROUND);
    }
}

void Painter::Leaf(YOMNode* node)
{
    const YOSRECT r = Normalised(node->Box());
    const uint32_t fill = node->GetFillColor();
    switch (node->GetType())
    {
    case YOM_OBJECT_LINE:
        Line(node);
        break;
    case YOM_OBJECT_RECTANGLE:
        if (HasFill(fill))
            m_pGraphics->FillRectangle(r.left, r.top, r.right, r.bottom, fill);
        Outline(node, r, false);
        break;
    case YOM_OBJECT_ELLIPSE:
        if (HasFill(fill))
            m_pGraphics->FillEllipse(r.left, r.top, r.right, r.bottom, fill);
        Outline(node, r, true);
        break;
    case YOM_OBJECT_POLYGON:
        if (node->GetPointCount() >= 2)
        {
            if (HasFill(fill))
                m_pGraphics->FillShape(node->GetPoints(), node->GetPointCount(), fill);
            if (HasLine(node))
                m_pGraphics->DrawShape(node->GetPoints(), node->GetPointCount(), node->GetLineColor(),
                                       node->GetLineWidth(), std::min(node->GetLineStyle(), YOM_LINE_STYLE_LAST),
                                       YGS_LINE_JOIN_STYLE_ROUND);
        }
        break;
    case YOM_OBJECT_STROKE:
        if (node->GetAuxValue1() == YOM_STROKE_BRUSH && node->GetTimes() != nullptr && node->GetPointCount() > 1)
            Brush(node);
        else if (node->GetPointCount() > 0)
            m_pGraphics->DrawLines(node->GetPoints(), node->GetPointCount(), node->GetLineColor(), node->GetLineWidth(),
                                   std::min(node->GetLineStyle(), YOM_LINE_STYLE_LAST), YGS_LINE_CAP_STYLE_ROUND,
                                   YGS_LINE_CAP_STYLE_ROUND, YGS_LINE_JOIN_STYLE_ROUND);
        break;
    case YOM_OBJECT_TEXT:
        if (HasFill(fill))
            m_pGraphics->FillRectangle(r.left, r.top, r.right, r.bottom, fill);
        if (!node->TextValue().empty())
            m_pGraphics->DrawRichText(node->TextValue().c_str(), r.left, r.top, r.right, r.bottom);
        // A text box shows its outline only when it has a width.
        if (node->GetLineWidth() > 0)
            Outline(node, r, false);
        break;
    case YOM_OBJECT_IMAGE:
        Picture(node->ImageValue(), r);
        break;
    case YOM_OBJECT_MULTIMEDIA:
    {
        // Left to the view, a clip plays; here it shows its preview.
        const YOMFacets* facets = YOMFacetsIf(node);
        Picture(facets != nullptr && facets->preview != nullptr ? facets->preview : node->ImageValue(), r);
        break;
    }
    default:
        break;
    }
}

void Painter::Background(YOMNode* page)
{
    const YOSRECT r = Normalised(page->Box());
    // A page's -1 is opaque white, the colour pages are made with; only a
    // colour without alpha leaves the page clear.
    const uint32_t color = page->GetFillColor();
    if ((color >> 24) != 0)
        m_pGraphics->FillRectangle(r.left, r.top, r.right, r.bottom, color);
    YOMNode* holder = page->BackgroundNode();
    YGSImage* image = holder != nullptr ? holder->ImageValue() : nullptr;
    const int32_t mode = page->GetBackgroundMode();
    if (image == nullptr || mode == YOM_BACKGROUND_NONE || !holder->IsVisible() || holder->GetTransparency() == 0)
        return;
    const float w = float(image->GetWidth()), h = float(image->GetHeight());
    if (!(w > 0 && h > 0))
        return;
    m_pGraphics->SetOpacity(static_cast<uint8_t>((m_nOpacity * holder->GetTransparency() + 127) / 255));
    switch (mode)
    {
    case YOM_BACKGROUND_STRETCH:
        m_pGraphics->DrawImageRect(image, 0, 0, w, h, r.left, r.top, r.right, r.bottom);
        break;
    case YOM_BACKGROUND_TILE:
        // The last row and column take only what fits on the page.
        for (float y = r.top; y < r.bottom; y += h)
            for (float x = r.left; x < r.right; x += w)
            {
                const float pw = std::min(w, r.right - x), ph = std::min(h, r.bottom - y);
                m_pGraphics->DrawImageRect(image, 0, 0, pw, ph, x, y, x + pw, y + ph);
            }
        break;
    case YOM_BACKGROUND_CENTRE: {
        const float x = (r.left + r.right - w) / 2, y = (r.top + r.bottom - h) / 2;
        m_pGraphics->DrawImageRect(image, 0, 0, w, h, x, y, x + w, y + h);
        break;
    }
    default: // placed at the top left
        m_pGraphics->DrawImageRect(image, 0, 0, w, h, r.left, r.top, r.left + w, r.top + h);
        break;
    }
    m_pGraphics->SetOpacity(m_nOpacity);
}

void Painter::Page(YOMNode* page, const YOMAffine& frame)
{
    Apply(frame);
    Background(page);
    Cast(page, YOM_DRAW_PASS_PAGE);
    if (const std::vector<YOMNode*>* layers = page->Children())
        for (YOMNode* layer : *layers)
            if (layer->IsVisible())
                Content(layer, frame, m_nOpacity, true);
    Cast(page, YOM_DRAW_PASS_PAGE_OVER);
}
} // namespace

// ---- frames

YOMAffine YOMAffine::RotationAt(double degrees, double px, double py)
{
    const double r = degrees * kYOMRadiansPerDegree, c = std::cos(r), s = std::sin(r);
    return YOMAffine{c, s, -s, c, px - c * px + s * py, py - s * px - c * py};
}

YOMAffine YOMAffine::Of(YOSTransform* transform)
{
    if (transform == nullptr)
        return YOMAffine{};
    YOSMATRIX m{};
    transform->GetMatrix(m);
    return YOMAffine{m.M11, m.M12, m.M21, m.M22, m.DX, m.DY};
}

YOMAffine YOMAffine::operator*(const YOMAffine& o) const
{
    return YOMAffine{a * o.a + c * o.b, b * o.a + d * o.b,     a * o.c + c * o.d,
                     b * o.c + d * o.d, a * o.e + c * o.f + e, b * o.e + d * o.f + f};
}

YOMAffine YOMAffine::Inverse() const
{
    const double det = Determinant();
    return YOMAffine{d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det};
}

YOMAffine YOMObjectRotation(YOMNode* node)
{
    const YOMBox box = node->Box();
    if (box.angle == 0.0f)
        return YOMAffine{};
    return YOMAffine::RotationAt(box.angle, (double(box.first.x) + box.second.x) / 2,
                                 (double(box.first.y) + box.second.y) / 2);
}

YOMAffine YOMGroupFrame(YOMNode* group)
{
    const YOMBox box = group->Box();
    return YOMObjectRotation(group) * YOMAffine::Translation(box.first.x, box.first.y);
}

YOMAffine YOMParentFrame(YOMNode* node)
{
    YOMAffine frame;
    for (YOMNode* parent = node->Parent(); parent != nullptr; parent = parent->Parent())
        if (parent->GetType() == YOM_OBJECT_GROUP)
            frame = YOMGroupFrame(parent) * frame;
    return frame;
}

// ---- drawing

YOSBOOL YOMDrawNode(YOMNode* node, YGSGraphics* graphics, uint32_t flags)
{
    if (graphics == nullptr)
    {
        YDK_LOG(YOS_LOG_STATUS, nullptr, L"Draw of object %u without a graphics", node->GetId());
        return 0;
    }
    YOMDocumentImpl* document = node->FindDocument();
    if (document != nullptr)
        document->Lock();
    Painter painter(graphics, flags, document);
    YOSBOOL drawn = 0;
    if (!painter.Begin())
        YDK_LOG(YOS_LOG_STATUS, nullptr, L"Draw of object %u under a transform that cannot be inverted", node->GetId());
    else
    {
        drawn = 1;
        if (node->GetType() == YOM_OBJECT_DOCUMENT)
        {
            if (YOMNode* page = node->ActiveNode())
                painter.Node(page, painter.Base(), true);
        }
        else
        {
            // A page, layer or object inside groups draws in page coordinates.
            const YOMAffine frame = painter.Base() * YOMParentFrame(node);
            if (painter.Shows(node, frame))
                painter.Node(node, frame, true);
        }
        painter.End();
    }
    if (document != nullptr)
        document->Unlock();
    return drawn;
}

// ---- the document's view events

bool YOMDocumentImpl::HasListeners() const { return m_nListeners > 0 && m_pCaster != nullptr; }

void YOMDocumentImpl::CastView(uint32_t what, YOMObject* object, void* value2, uint32_t value3,
                               YOM_DOCUMENT_EVENT_RECORD* record, uint32_t size)
{
    if (!HasListeners() || g_oEventFactory.IsNull())
        return;
    record->header.size = size;
    record->header.id = YOSMakeEventId(m_nTypeDocument, what >> 8, what & 0xFF);
    record->header.sender = m_pCaster;
    record->header.senderAccessor = &YOSEventValueAccessor;
    record->header.data = object;
    record->header.dataAccessor = &YOSEventValueAccessor;
    record->value2 = value2;
    record->accessor2 = &YOSEventValueAccessor;
    record->value3 = reinterpret_cast<void*>(static_cast<uintptr_t>(value3));
    record->accessor3 = &YOSEventValueAccessor;
    YOSEvent* event = nullptr;
    if (!g_oEventFactory->CreateEvent(&record->header, &event) || event == nullptr)
        return;
    m_pCaster->Cast(event);
    event->Release();
}
