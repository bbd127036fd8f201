// Tool objects of the editor tools: a press and its moves shape a live line,
// shape, text box or ink stroke, handed out as a model object at release.
#include <algorithm>
#include <cmath>
#include <string>

#include "YDKGlobals.h"
#include "YDKPtr.h"
#include "YOMObjectImpl.h"
#include "ygs/YGSGraphics.h"

namespace
{

// Rounds to the nearest multiple of the grid, halves away from zero: with a grid of 5, 7.5 gives
// 10 and -7.5 gives -10. The grid must not be 0; _Snapped sees to that before it calls.
float Snap(float value, float grid)
{
    return float(std::round(double(value) / grid) * grid);
}

// Rich text of plain text in a face, size (points) and style.
std::wstring RichText(const std::wstring& text, const std::wstring& face, float size, uint32_t style,
                      uint32_t color)
{
    // RTF counts font sizes in half points, so 12 points become \fs24. The colour is read as
    // 0xRRGGBB, and its top byte is left out.
    std::wstring rtf = L"{\\rtf1\\ansi{\\fonttbl{\\f0 " + face + L";}}{\\colortbl;\\red" +
                       std::to_wstring((color >> 16) & 0xFF) + L"\\green" + std::to_wstring((color >> 8) & 0xFF) +
                       L"\\blue" + std::to_wstring(color & 0xFF) + L";}\\f0\\cf1\\fs" +
                       std::to_wstring(long(std::lround(size * 2)));
    if (style & YOM_TEXT_BOLD)
        rtf += L"\\b";
    if (style & YOM_TEXT_ITALIC)
        rtf += L"\\i";
    if (style & YOM_TEXT_UNDERLINE)
        rtf += L"\\ul";
    // The space ends the last control word and is not part of the text: without it a text starting
    // with 5 would turn \fs24 into \fs245.
    rtf += L" ";
    for (wchar_t c : text)
    {
        if (c == L'\\' || c == L'{' || c == L'}')
            rtf += L'\\';
        if (c == L'\n')
            rtf += L"\\par ";
        else if (c < 0x80)
            rtf += c;
        else
            rtf += L"\\u" + std::to_wstring(int16_t(c)) + L"?";
    }
    return rtf + L"}";
}
} // namespace

// One press at a time: OnDown starts it, OnMove reshapes it through _Follow, and OnUp ends it and
// hands out the node _Make builds. Between press and release, Draw and GetBounds build a throwaway
// node from the same state with _Make and release it again, so the preview and the finished object
// share one way of construction.
class YOMToolImpl final : public YOMCounted<YOMObjectTool, YOMToolObject>
{
public:
    // A width that is zero, negative or not finite becomes 1, and style and alpha are cut to their
    // ranges. The setters below refuse such values instead, except that SetLineWidth takes 0.
    YOMToolImpl(uint32_t kind, float width, uint32_t color, uint32_t style, uint32_t fill, uint32_t alpha)
        : m_nKind(kind), m_fWidth(width > 0 && std::isfinite(width) ? width : 1.0f), m_nColor(color),
          m_nStyle(std::min(style, YOM_LINE_STYLE_LAST)), m_nFill(fill), m_nAlpha(std::min<uint32_t>(alpha, 255))
    {
    }
    // The polygon tool's outline and the text tool's text.
    std::vector<YOSPOINT> outline;
    std::wstring text;
    // An ink tool's strokes are brush strokes.
    bool brush = false;

    uint32_t GetObjectType() override { return m_nKind; }
    YOSBOOL OnDown(float x, float y, uint32_t value, uint32_t flags, float grid) override
    {
        if (!std::isfinite(x) || !std::isfinite(y))
            return 0;
        m_bDown = true;
        m_nFlags = flags;
        m_fGrid = grid;
        // Ink keeps the exact position, since snapping would turn handwriting into steps; the
        // other kinds start on the grid when it is on.
        m_start = m_nKind == YOM_OBJECT_STROKE ? YOSPOINT{x, y} : _Snapped(x, y, flags, grid);
        m_end = m_start;
        m_points.assign(1, m_start);
        m_nFirstTick = value;
        m_times.assign(1, 0);
        return 1;
    }
    YOSBOOL OnMove(float x, float y, uint32_t value, uint32_t flags, float grid) override
    {
        if (!m_bDown || !std::isfinite(x) || !std::isfinite(y))
            return 0;
        _Follow(x, y, value, flags, grid, false);
        return 1;
    }
    YOSBOOL OnUp(float x, float y, uint32_t value, uint32_t flags, float grid, YOMObject** out) override
    {
        if (out != nullptr)
            *out = nullptr;
        if (!m_bDown)
            return 0;
        // A release at a position that is not finite still ends the press, with the shape the last
        // move gave.
        if (std::isfinite(x) && std::isfinite(y))
            _Follow(x, y, value, flags, grid, true);
        m_bDown = false;
        YOMNode* made = _Make();
        if (made == nullptr)
            return 0;
        // Nobody would hold the object without an out pointer, so its node is released here and
        // the call reports that nothing was made.
        if (out == nullptr)
        {
            made->ReleaseNode();
            return 0;
        }
        *out = made->AsObject();
        return 1;
    }
    YOSRECT GetBounds(YOSTransform* transform) override
    {
        YOMNode* live = m_bDown ? _Make(true) : nullptr;
        if (live == nullptr)
            return YOSRECT{0, 0, 0, 0};
        YOSRECT r = live->GetBoundsAt(transform);
        live->ReleaseNode();
        // Arrow heads, round caps and anti-aliasing reach beyond the box.
        const YOMAffine map = YOMAffine::Of(transform);
        const double scale = std::sqrt(std::fabs(map.Determinant()));
        const double margin = (m_nKind == YOM_OBJECT_LINE ? std::max(10.0f, 4.0f * m_fWidth) : m_fWidth) * scale + 2;
        return YOSRECT{float(std::floor(r.left - margin)), float(std::floor(r.top - margin)),
                       float(std::ceil(r.right + margin)), float(std::ceil(r.bottom + margin))};
    }
    YOSBOOL Draw(YGSGraphics* graphics, uint32_t flags) override
    {
        if (graphics == nullptr)
            return 0;
        YOMNode* live = m_bDown ? _Make(true) : nullptr;
        if (live == nullptr)
            return 1;
        const YOSBOOL drawn = YOMDrawNode(live, graphics, flags);
        live->ReleaseNode();
        return drawn;
    }
    uint32_t GetPointCount() override
    {
        return m_nKind == YOM_OBJECT_STROKE ? static_cast<uint32_t>(m_points.size()) : 0;
    }
    const YOSPOINT* GetPoints() override
    {
        // The points stay readable after the release. The pointer holds until an event adds a
        // point or starts a press, since the vector may then move its storage.
        return m_nKind == YOM_OBJECT_STROKE && !m_points.empty() ? m_points.data() : nullptr;
    }

    float GetLineWidth() override { return m_fWidth; }
    YOSBOOL SetLineWidth(float width) override
    {
        if (!std::isfinite(width) || width < 0)
            return 0;
        m_fWidth = width;
        return 1;
    }
    uint32_t GetLineColor() override { return m_nColor; }
    YOSBOOL SetLineColor(uint32_t color) override
    {
        m_nColor = color;
        return 1;
    }
    uint32_t GetLineStyle() override { return m_nStyle; }
    YOSBOOL SetLineStyle(uint32_t style) override
    {
        if (style > YOM_LINE_STYLE_LAST)
            return 0;
        m_nStyle = style;
        return 1;
    }
    uint32_t GetFillColor() override { return m_nFill; }
    YOSBOOL SetFillColor(uint32_t color) override
    {
        m_nFill = color;
        return 1;
    }
    uint32_t GetTransparency() override { return m_nAlpha; }
    YOSBOOL SetTransparency(uint32_t alpha) override
    {
        if (alpha > 255)
            return 0;
        m_nAlpha = alpha;
        return 1;
    }

    float textSize = 12.0f;

private:
    YOSPOINT _Snapped(float x, float y, uint32_t flags, float grid) const
    {
        if ((flags & YOM_TOOL_SNAP_TO_GRID) && grid > 0 && std::isfinite(grid))
            return YOSPOINT{Snap(x, grid), Snap(y, grid)};
        return YOSPOINT{x, y};
    }
    void _Follow(float x, float y, uint32_t value, uint32_t flags, float grid, bool last)
    {
        m_nFlags = flags;
        m_fGrid = grid;
        if (m_nKind == YOM_OBJECT_STROKE)
        {
            const YOSPOINT& previous = m_points.back();
            // Jitter under half a unit adds no point. The distance runs from the last point kept,
            // so slow movement adds up: steps of 0.3 keep every second position. It is worked out
            // before push_back, which may move the vector and leave previous dangling.
            const bool moved = std::hypot(double(x) - previous.x, double(y) - previous.y) >= 0.5;
            // The last point always ends a dot, so a dot has two.
            if (moved || (last && m_points.size() == 1))
            {
                m_points.push_back(YOSPOINT{x, y});
                // Times count from the press; unsigned subtraction stays right when the tick
                // counter wraps between the two.
                m_times.push_back(value - m_nFirstTick);
            }
            m_end = m_points.back();
            return;
        }
        YOSPOINT end = _Snapped(x, y, flags, grid);
        if (flags & YOM_TOOL_CONSTRAIN)
        {
            const double dx = double(end.x) - m_start.x, dy = double(end.y) - m_start.y;
            if (m_nKind == YOM_OBJECT_LINE)
            {
                const double length = std::hypot(dx, dy);
                // The angle goes to the nearest multiple of 45 degrees and the length stays: a
                // drag of (10, 4), at about 22 degrees, becomes level and 10.77 long.
                const double step = std::round(std::atan2(dy, dx) / (45 * kYOMRadiansPerDegree)) * 45 * kYOMRadiansPerDegree;
                end = YOSPOINT{float(m_start.x + length * std::cos(step)), float(m_start.y + length * std::sin(step))};
                if (std::fabs(end.x - m_start.x) < 1e-3f)
                    end.x = m_start.x;
                if (std::fabs(end.y - m_start.y) < 1e-3f)
                    end.y = m_start.y;
            }
            else
            {
                // The longer side counts for both axes and each keeps its direction: a drag of
                // (-30, 10) becomes (-30, 30).
                const double side = std::max(std::fabs(dx), std::fabs(dy));
                end = YOSPOINT{float(m_start.x + (dx < 0 ? -side : side)), float(m_start.y + (dy < 0 ? -side : side))};
            }
        }
        m_end = end;
    }
    // The object the press so far makes; a click makes none (but is drawn
    // live as nothing), except a text without a box at the press, which its
    // editor grows.
    YOMNode* _Make(bool live = false)
    {
        const bool click = std::hypot(double(m_end.x) - m_start.x, double(m_end.y) - m_start.y) <
                           YOM_TOOL_CLICK_DISTANCE;
        const bool textAtPress = click && m_nKind == YOM_OBJECT_TEXT && !live;
        const YOSPOINT end = textAtPress ? m_start : m_end;
        const float left = std::min(m_start.x, end.x), right = std::max(m_start.x, end.x);
        const float top = std::min(m_start.y, end.y), bottom = std::max(m_start.y, end.y);
        if (click && m_nKind != YOM_OBJECT_STROKE && !textAtPress && !live)
            return nullptr;
        // From here on the node is the caller's: OnUp hands it out, while Draw and GetBounds
        // release it after use.
        YOMNode* node = YOMNode::Create(m_nKind);
        switch (m_nKind)
        {
        case YOM_OBJECT_LINE:
            // A line keeps its order from press to release, while the boxes below are sorted into
            // left, top, right and bottom. The low two bits of the fill go where the other kinds
            // pass 0, and the line's fill colour is none.
            node->InitGeometry(m_start.x, m_start.y, m_end.x, m_end.y, 0.0f);
            node->InitStyle(m_fWidth, m_nColor, m_nStyle, m_nFill & 3, YOM_COLOR_NONE, m_nAlpha);
            break;
        case YOM_OBJECT_STROKE: {
            // A stroke can run beyond the corners that press and release span, so its box comes
            // from all its points.
            float l = m_points[0].x, t = m_points[0].y, r = l, b = t;
            for (const YOSPOINT& p : m_points)
            {
                l = std::min(l, p.x);
                t = std::min(t, p.y);
                r = std::max(r, p.x);
                b = std::max(b, p.y);
            }
            node->InitGeometry(l, t, r, b, 0.0f);
            node->InitStyle(m_fWidth, m_nColor, 0, 0, YOM_COLOR_NONE, m_nAlpha);
            // A first tick of 0 counts as no timing, and the stroke then gets no times.
            node->SetPoints(m_points.data(), uint32_t(m_points.size()), m_nFirstTick != 0 ? m_times.data() : nullptr);
            if (brush)
                node->SetAuxValues(YOM_STROKE_BRUSH, 0);
            break;
        }
        case YOM_OBJECT_POLYGON: {
            node->InitGeometry(left, top, right, bottom, 0.0f);
            node->InitStyle(m_fWidth, m_nColor, m_nStyle, 0, m_nFill, m_nAlpha);
            // The outline's own box mapped onto the dragged one.
            std::vector<YOSPOINT> fitted;
            if (!outline.empty())
            {
                float ol = outline[0].x, ot = outline[0].y, orr = ol, ob = ot;
                for (const YOSPOINT& p : outline)
                {
                    ol = std::min(ol, p.x);
                    ot = std::min(ot, p.y);
                    orr = std::max(orr, p.x);
                    ob = std::max(ob, p.y);
                }
                // Each axis is scaled by itself: with an outline from 0 to 10 and a box from 100
                // to 300, x 5 lands on 200. An outline without extent on an axis goes to the left
                // or top edge, which avoids a division by zero.
                for (const YOSPOINT& p : outline)
                    fitted.push_back(YOSPOINT{orr > ol ? left + (p.x - ol) / (orr - ol) * (right - left) : left,
                                              ob > ot ? top + (p.y - ot) / (ob - ot) * (bottom - top) : top});
                // The corners of the box are on the grid already; so are
                // the outline's points, which keeps them inside it.
                for (YOSPOINT& p : fitted)
                    p = _Snapped(p.x, p.y, m_nFlags, m_fGrid);
            }
            node->SetPoints(fitted.data(), uint32_t(fitted.size()), nullptr);
            break;
        }
        case YOM_OBJECT_TEXT:
            node->InitGeometry(left, top, right, bottom, 0.0f);
            node->InitStyle(0.0f, m_nColor, 0, 0, YOM_COLOR_NONE, m_nAlpha);
            node->SetText(text.c_str());
            break;
        default:
            node->InitGeometry(left, top, right, bottom, 0.0f);
            node->InitStyle(m_fWidth, m_nColor, m_nStyle, 0, m_nFill, m_nAlpha);
            break;
        }
        return node;
    }

    const uint32_t m_nKind;
    float m_fWidth;
    uint32_t m_nColor;
    uint32_t m_nStyle;
    uint32_t m_nFill;
    uint32_t m_nAlpha;
    bool m_bDown = false;
    YOSPOINT m_start{0, 0};
    YOSPOINT m_end{0, 0};
    std::vector<YOSPOINT> m_points;
    // One entry for each of m_points, so the two are filled and appended together; SetPoints takes
    // both under one count.
    std::vector<uint32_t> m_times;
    uint32_t m_nFirstTick = 0;
    // The draw flags and grid of the last event.
    uint32_t m_nFlags = 0;
    float m_fGrid = 0;
};

YOMToolObject* YOMCreateTool(uint32_t kind, float width, uint32_t color, uint32_t style, uint32_t fill,
                             uint32_t alpha)
{
    return new YOMToolImpl(kind, width, color, style, fill, alpha);
}

YOMToolObject* YOMCreatePolygonTool(const YOSPOINT* points, uint32_t count, float width, uint32_t color,
                                    uint32_t style, uint32_t fill, uint32_t alpha)
{
    for (uint32_t i = 0; i < count; ++i)
        if (points == nullptr || !std::isfinite(points[i].x) || !std::isfinite(points[i].y))
            return nullptr;
    // Three corners are the least that enclose an area; a null array with a count of 0 ends here
    // too.
    if (count < 3)
        return nullptr;
    YOMToolImpl* tool = new YOMToolImpl(YOM_OBJECT_POLYGON, width, color, style, fill, alpha);
    // The outline is a copy, so the caller's array need not outlive the call. It keeps its own
    // coordinates until _Make fits it to the drag.
    tool->outline.assign(points, points + count);
    return tool;
}

YOMToolObject* YOMCreateTextTool(const wchar_t* text, const wchar_t* face, float size, uint32_t style,
                                 uint32_t color)
{
    if (!std::isfinite(size) || size <= 0)
        return nullptr;
    YOMToolImpl* tool = new YOMToolImpl(YOM_OBJECT_TEXT, 0.0f, color, 0, YOM_COLOR_NONE, 255);
    tool->text = RichText(text != nullptr ? text : L"", face != nullptr && *face ? face : L"Sans", size, style, color);
    tool->textSize = size;
    return tool;
}

YOMToolObject* YOMCreateInkTool(float width, uint32_t color, uint32_t alpha, uint32_t brush)
{
    YOMToolImpl* tool = new YOMToolImpl(YOM_OBJECT_STROKE, width, color, 0, YOM_COLOR_NONE, alpha);
    tool->brush = brush == 1;
    return tool;
}
