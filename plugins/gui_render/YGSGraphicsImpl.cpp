/*
 * Draws lines, boxes, ellipses and shapes through one cairo context, whose target may be a window,
 * a printer, an off-screen surface or a bitmap image. A drawing call brackets its work in
 * cairo_save and cairo_restore, builds its path with the shared helpers for colour, dash, join and
 * shape, and ends in _Recover, which looks for a cairo error. SaveState and the clip groups are
 * recorded in m_saved and m_clipGroups, which have to stay in step with the stacks cairo keeps
 * inside the context. A clip cairo cannot express as a path is made with two nested groups, a mask
 * and the drawing, which are combined when the clip ends. A transform that cannot be inverted is
 * kept beside the context and never given to cairo.
 */
#include "YGSGraphicsImpl.h"

#include <cairo.h>
#include <gdk/gdk.h>

#include <algorithm>
#include <cmath>

#include "YDKGeometry.h"
#include "YDKString.h"
#include "YGSBitmapImageImpl.h"
#include "YGSLinePath.h"
#include "YDKPlatform.h"

namespace
{
// The length of the diagonal of a unit square, against which _SetMatrix measures how far a
// transform stretches.
constexpr double kSqrt2 = 1.4142135623730951;

bool Finite(double value)
{
    return std::isfinite(value);
}

// Lifts negative values to 0. NaN compares false and comes back unchanged, so callers test Finite
// first.
double Normalized(double value)
{
    return value < 0.0 ? 0.0 : value;
}
} // namespace

// cairo puts a context into a lasting error when it is given a matrix without an inverse, so
// matrices are tested here first.
bool YGSIsInvertible(const cairo_matrix_t& m)
{
    if (!Finite(m.xx) || !Finite(m.xy) || !Finite(m.yx) || !Finite(m.yy) || !Finite(m.x0) || !Finite(m.y0))
        return false;
    const double det = m.xx * m.yy - m.xy * m.yx;
    // The reciprocal is tested too: a determinant of 1e-310 is not zero, yet 1 over it overflows
    // to infinity and the inverse could not be used.
    return Finite(det) && det != 0.0 && Finite(1.0 / det);
}

// cairo_matrix_init takes its values column by column (xx, yx, xy, yy, x0, y0), so M12 becomes yx,
// the share of x in y', and M21 becomes xy.
cairo_matrix_t YGSToCairoMatrix(const YOSMATRIX& m)
{
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, m.M11, m.M12, m.M21, m.M22, m.DX, m.DY);
    return matrix;
}

// Filled by position and row by row: first what makes x' (xx, xy, x0), then what makes y'. The
// identity is therefore {1, 0, 0, 0, 1, 0} in this type.
YOSMATRIX YGSFromCairoMatrix(const cairo_matrix_t& m)
{
    return YOSMATRIX{m.xx, m.xy, m.x0, m.yx, m.yy, m.y0};
}

// Takes its own references on the context and the drawable, which the destructor gives back. A
// printer is set up by _InitPrinter alone and does not reach the ResetState below.
YGSGraphicsImpl::YGSGraphicsImpl(const YGS_GRAPHICS_INFO* info) : m_nKind(YGS_GRAPHICS_KIND_WINDOW)
{
    if (info != nullptr && (info->flags & YGS_GRAPHICS_FLAG_PRINTER) != 0)
    {
        m_nKind = YGS_GRAPHICS_KIND_PRINTER;
        _InitPrinter(info);
        return;
    }
    if (info != nullptr)
    {
        if (info->context != nullptr)
            m_pContext = cairo_reference(info->context);
        if (info->drawable != nullptr)
            m_pDrawable = GDK_DRAWABLE(g_object_ref(info->drawable));
        m_nWidth = info->width;
        m_nHeight = info->height;
    }
    ResetState();
}

// cairo returns an error surface, not null, when the size cannot be had. Its pixel pointer is
// null, so GetPixelData is the way for a caller to find out, as _RasteriseImage does.
YGSGraphicsImpl::YGSGraphicsImpl(uint32_t width, uint32_t height) : m_nKind(YGS_GRAPHICS_KIND_OFFSCREEN)
{
    m_nWidth = width;
    m_nHeight = height;
    m_pSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
    m_pContext = cairo_create(m_pSurface);
    ResetState();
}

// Takes over the caller's reference on the surface: none is added here, and the destructor drops
// it. The surface must be an image surface, since its size is read from it.
YGSGraphicsImpl::YGSGraphicsImpl(cairo_surface_t* surface, bool forWindow)
    : m_nKind(YGS_GRAPHICS_KIND_OFFSCREEN), m_bForWindow(forWindow)
{
    m_nWidth = static_cast<uint32_t>(cairo_image_surface_get_width(surface));
    m_nHeight = static_cast<uint32_t>(cairo_image_surface_get_height(surface));
    m_pSurface = surface;
    m_pContext = cairo_create(m_pSurface);
    ResetState();
}

// Draws either straight into the image's surface (shared) or on a copy that the image receives
// only at FlushToImage. The copy keeps unfinished drawing out of the image.
YGSGraphicsImpl::YGSGraphicsImpl(YGSBitmapImageImpl* image, bool shared)
    : m_nKind(YGS_GRAPHICS_KIND_IMAGE), m_pImage(image)
{
    // The image has to outlive this object's last FlushToImage, which runs in the destructor.
    m_pImage->Retain();
    // An image without surface stays so: the graphics draws nothing.
    cairo_surface_t* source = m_pImage->GetSurface();
    if (source == nullptr)
        return;
    m_nWidth = static_cast<uint32_t>(cairo_image_surface_get_width(source));
    m_nHeight = static_cast<uint32_t>(cairo_image_surface_get_height(source));
    if (shared)
    {
        // The reference that GetSurface gave is kept as m_pSurface, so it is not dropped here as
        // it is on the copying path.
        m_pSurface = source;
        m_pContext = cairo_create(m_pSurface);
        ResetState();
        return;
    }
    m_pSurface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(m_nWidth), static_cast<int>(m_nHeight));
    m_pContext = cairo_create(m_pSurface);
    // The new surface starts out transparent, so a plain paint copies the pixels. The save and
    // restore keep the clip and the source image out of the context's later state.
    cairo_save(m_pContext);
    cairo_rectangle(m_pContext, 0, 0, m_nWidth, m_nHeight);
    cairo_clip(m_pContext);
    cairo_set_source_surface(m_pContext, source, 0, 0);
    cairo_paint(m_pContext);
    cairo_restore(m_pContext);
    cairo_surface_destroy(source);
    ResetState();
}

// The order matters: pending groups are painted into the surface, the surface goes to the image,
// and only then are the image, the context and the surface let go.
YGSGraphicsImpl::~YGSGraphicsImpl()
{
    // Groups pending below unbalanced saves are ended too, so that an image
    // receives everything drawn.
    _EndAllClipGroups();
    if (m_pSurface != nullptr)
        FlushToImage();
    if (m_pImage != nullptr)
        m_pImage->Release();
    if (m_pContext != nullptr)
        cairo_destroy(m_pContext);
    if (m_pSurface != nullptr)
        cairo_surface_destroy(m_pSurface);
    if (m_pDrawable != nullptr)
        g_object_unref(m_pDrawable);
    _ReleasePrinter();
}

// For a graphics whose drawing is over. It unwinds saves without regard to m_nRestoreFloor and
// does not put back the hairline or the singular mark, as RestoreState would.
void YGSGraphicsImpl::_EndAllClipGroups()
{
    if (m_pContext == nullptr)
        return;
    while (!m_clipGroups.empty())
    {
        // Saves made after the group was pushed lie above it on cairo's stack and have to go
        // first. With three saves and a group at depth 1, two are restored and the group ends at
        // depth 1.
        while (m_saved.size() > static_cast<size_t>(m_clipGroups.back().depth))
        {
            cairo_restore(m_pContext);
            m_saved.pop_back();
        }
        // RestoreState ends a group before it drops the save beneath it, so a group's depth is
        // never above the number of saves. This call therefore removes one group and the outer
        // loop comes to an end.
        _EndClipGroup();
    }
}

// The answer depends on the kind as well as the id: only a printer gives the printer interface,
// only an off-screen graphics the off-screen one. The pointer is cast to the interface asked for
// before it becomes void*, because base classes can lie at different addresses.
// IID_YGSGraphicsImpl yields the object itself, by which CopyFromGraphics recognises its target.
YOSBOOL YGSGraphicsImpl::QueryInterface(const YOSIID& id, void** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (YOSIsEqualId(id, IID_YOSInterface) || YOSIsEqualId(id, IID_YGSGraphics))
        *out = AsGraphics();
    else if (YOSIsEqualId(id, IID_YGSGraphicsImpl))
        *out = this;
    else if (YOSIsEqualId(id, IID_YGSPrinterGraphics) && m_nKind == YGS_GRAPHICS_KIND_PRINTER)
        *out = static_cast<YGSPrinterGraphics*>(this);
    else if (YOSIsEqualId(id, IID_YGSOffScreenGraphics) && m_nKind == YGS_GRAPHICS_KIND_OFFSCREEN)
        *out = static_cast<YGSOffScreenGraphics*>(this);
    if (*out == nullptr)
        return 0;
    Retain();
    return 1;
}

// Sets the identity transform, no clip and no antialiasing. The opacity and the saved states stay
// as they are; a masking clip at the present depth is ended by SetClip.
void YGSGraphicsImpl::ResetState()
{
    SetTransform(nullptr);
    SetClip(nullptr, 0, YGS_CLIP_REPLACE);
    SetAntialias(0);
    m_bValid = true;
}

void YGSGraphicsImpl::_Recover()
{
    // An error in a cairo context is permanent and makes later calls on it do nothing, so the
    // status is read after the drawing and not after each step.
    if (m_pContext == nullptr || cairo_status(m_pContext) == CAIRO_STATUS_SUCCESS)
        return;
    YGSLogError("YGSGraphicsLinuxImpl", "Recover", L"Drawing failed (%ls); the drawing state is reset",
                YDKString(cairo_status_to_string(cairo_status(m_pContext))).GetBuffer());
    cairo_surface_t* target = cairo_surface_reference(cairo_get_target(m_pContext));
    cairo_destroy(m_pContext);
    m_pContext = cairo_create(target);
    cairo_surface_destroy(target);
    // A new context has no saves and no groups. Records left over from the former one would make
    // RestoreState or _EndClipGroup undo what was never pushed.
    m_clipGroups.clear();
    m_saved.clear();
    m_nRestoreFloor = 0;
    m_bSingular = false;
    ResetState();
}

// The colour is laid out as alpha, red, green, blue from the top byte down, and its alpha is
// multiplied by the graphics' opacity. 0x80FF0000 at opacity 128 is red at 128/255 * 128/255,
// about 0.25.
void YGSGraphicsImpl::_SetColor(YGSCOLOR color)
{
    const double alpha = ((color >> 24) & 0xFF) / 255.0 * (m_nOpacity / 255.0);
    cairo_set_source_rgba(m_pContext, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0,
                          (color & 0xFF) / 255.0, alpha);
}

// Gives the line width to use, in user units. A width of 0 becomes the one-pixel hairline or 1
// unit, as the caller chooses, and turns antialiasing off, so the caller must have saved the
// context first. Negative, infinite or NaN widths give 0.
double YGSGraphicsImpl::_BeginStroke(float width, bool hairline)
{
    if (YGSIsZero(width))
    {
        cairo_set_antialias(m_pContext, CAIRO_ANTIALIAS_NONE);
        return hairline ? m_fHairline : 1.0;
    }
    return Finite(width) ? Normalized(width) : 0.0;
}

void YGSGraphicsImpl::_SetDash(uint32_t lineStyle, double w)
{
    // cairo refuses dashes that are all zero or negative, for good.
    if (!(w > 0.0) || !Finite(w))
    {
        cairo_set_dash(m_pContext, nullptr, 0, 0);
        return;
    }
    // Lengths alternate between on and off and grow with the line width: at width 2 a dash is 10
    // on and 6 off, a dash-dot 6, 2, 2, 2.
    const double dash[] = {5 * w, 3 * w};
    const double dot[] = {w, w};
    const double dashDot[] = {3 * w, w, w, w};
    const double dashDotDot[] = {3 * w, w, w, w, w, w};
    switch (lineStyle)
    {
    case YGS_LINE_STYLE_DASH:
        cairo_set_dash(m_pContext, dash, 2, 0);
        break;
    case YGS_LINE_STYLE_DOT:
        cairo_set_dash(m_pContext, dot, 2, 0);
        break;
    case YGS_LINE_STYLE_DASH_DOT:
        cairo_set_dash(m_pContext, dashDot, 4, 0);
        break;
    case YGS_LINE_STYLE_DASH_DOT_DOT:
        cairo_set_dash(m_pContext, dashDotDot, 6, 0);
        break;
    default:
        cairo_set_dash(m_pContext, nullptr, 0, 0);
        break;
    }
}

void YGSGraphicsImpl::_SetJoin(uint32_t joinStyle)
{
    switch (joinStyle)
    {
    case YGS_LINE_JOIN_STYLE_MITER:
        cairo_set_line_join(m_pContext, CAIRO_LINE_JOIN_MITER);
        break;
    case YGS_LINE_JOIN_STYLE_BEVEL:
        cairo_set_line_join(m_pContext, CAIRO_LINE_JOIN_BEVEL);
        break;
    case YGS_LINE_JOIN_STYLE_ROUND:
        cairo_set_line_join(m_pContext, CAIRO_LINE_JOIN_ROUND);
        break;
    // An unknown style leaves the join the context already has.
    default:
        break;
    }
}

// Has to come before any point is added, because it drops the current path. The width should be
// the one from _BeginStroke, so that the dashes fit the line drawn.
void YGSGraphicsImpl::_BeginPath(YGSCOLOR color, uint32_t lineStyle, uint32_t joinStyle, double width)
{
    cairo_new_path(m_pContext);
    _SetColor(color);
    _SetDash(lineStyle, width);
    _SetJoin(joinStyle);
    cairo_set_line_width(m_pContext, width);
}

// Adds a unit circle under a temporary move and scale: the box (10, 20)-(50, 40) gives the centre
// (30, 30) and the scale 20 by 10. Corners in reverse order only make the scale negative, which
// yields the same outline.
void YGSGraphicsImpl::_AppendEllipsePath(double x0, double y0, double x1, double y1)
{
    const double halfWidth = (x1 - x0) / 2;
    const double halfHeight = (y1 - y0) / 2;
    // A flat ellipse would need a scale by zero: it has no outline.
    if (YGSIsZero(halfWidth) || YGSIsZero(halfHeight) || !Finite(halfWidth) || !Finite(halfHeight) ||
        !Finite(x0) || !Finite(y0))
        return;
    cairo_matrix_t kept;
    cairo_get_matrix(m_pContext, &kept);
    // Without a new sub-path cairo_arc would first draw a line from the current point to the start
    // of the circle.
    cairo_new_sub_path(m_pContext);
    cairo_translate(m_pContext, x0 + halfWidth, y0 + halfHeight);
    cairo_scale(m_pContext, halfWidth, halfHeight);
    cairo_arc(m_pContext, 0, 0, 1, 0, 2 * M_PI);
    cairo_close_path(m_pContext);
    cairo_set_matrix(m_pContext, &kept);
}

// Adds a shape to the current path under its own transform. False means that a transform in it
// could not be inverted; the path may then hold a part of the shape, and the caller has to drop
// it. A null shape adds nothing and counts as success.
bool YGSGraphicsImpl::_AppendShapePath(YOSShape* shape)
{
    if (shape == nullptr)
        return true;
    cairo_matrix_t kept;
    cairo_get_matrix(m_pContext, &kept);
    YDKPtr<YOSTransform> transform;
    if (shape->GetTransform(&transform) && !transform.IsNull() && !transform->IsIdentity())
    {
        YOSMATRIX m;
        transform->GetMatrix(m);
        const cairo_matrix_t own = YGSToCairoMatrix(m);
        // Nothing has changed the context's matrix yet, so this return has nothing to put back.
        if (!YGSIsInvertible(own))
            return false;
        cairo_transform(m_pContext, &own);
    }
    bool appended = true;
    switch (shape->GetShapeType())
    {
    case YOS_SHAPE_RECTANGLE:
    {
        YDKPtr<YOSRectShape> rect;
        if (shape->QueryInterface(IID_YOSRectShape, rect.Receive()) && !rect.IsNull())
        {
            const YOSRECT r = YDKNormalizeRect(rect->GetRect());
            cairo_rectangle(m_pContext, r.left, r.top, r.right - r.left, r.bottom - r.top);
        }
        break;
    }
    case YOS_SHAPE_ELLIPSE:
    {
        YDKPtr<YOSEllipticShape> ellipse;
        if (shape->QueryInterface(IID_YOSEllipticShape, ellipse.Receive()) && !ellipse.IsNull())
        {
            const YOSRECT r = YDKNormalizeRect(ellipse->GetRect());
            _AppendEllipsePath(r.left, r.top, r.right, r.bottom);
        }
        break;
    }
    case YOS_SHAPE_POLYGON:
    {
        YDKPtr<YOSPolygonShape> polygon;
        if (shape->QueryInterface(IID_YOSPolygonShape, polygon.Receive()) && !polygon.IsNull())
        {
            // The first call, without a buffer, only asks for the number of points. The loop below
            // goes by what the second call copied.
            const uint32_t count = polygon->GetPoints(nullptr, 0, 0);
            if (count > 0)
            {
                std::vector<YOSPOINT> points(count);
                const uint32_t copied = polygon->GetPoints(points.data(), count, 0);
                if (copied > 0)
                {
                    // Starting at the last point closes the outline without a further step: A, B,
                    // C is drawn as C to A, A to B, B to C.
                    cairo_move_to(m_pContext, points[copied - 1].x, points[copied - 1].y);
                    for (uint32_t i = 0; i < copied; ++i)
                        cairo_line_to(m_pContext, points[i].x, points[i].y);
                }
            }
        }
        break;
    }
    case YOS_SHAPE_COMPLEX:
    {
        YDKPtr<YOSComplexShape> complex;
        YDKPtr<YOSArray> members;
        if (shape->QueryInterface(IID_YOSComplexShape, complex.Receive()) && !complex.IsNull() &&
            complex->GetShapes(&members) && !members.IsNull())
        {
            for (uint32_t i = 0; i < members->GetCount(); ++i)
            {
                YOSInterface* element = nullptr;
                YDKPtr<YOSShape> member;
                // Members are added under the matrix in force, so their transforms work within
                // that of the complex shape. The call stands before the && so that a failed member
                // does not keep the following ones from being added.
                if (members->GetAt(i, &element) && element != nullptr &&
                    element->QueryInterface(IID_YOSShape, member.Receive()) && !member.IsNull())
                    appended = _AppendShapePath(member) && appended;
            }
        }
        break;
    }
    default:
        break;
    }
    // cairo transforms points as they are added, so putting the matrix back does not move the
    // path.
    cairo_set_matrix(m_pContext, &kept);
    return appended;
}

void YGSGraphicsImpl::_FillRect(double x0, double y0, double x1, double y1, YGSCOLOR color)
{
    // Written as negated comparisons so that NaN is refused along with empty and reversed boxes.
    if (!(x0 < x1) || !(y0 < y1) || YGSIsZero(x1 - x0) || YGSIsZero(y1 - y0))
        return;
    cairo_new_path(m_pContext);
    _SetColor(color);
    cairo_rectangle(m_pContext, x0, y0, x1 - x0, y1 - y0);
    cairo_fill(m_pContext);
}

void YGSGraphicsImpl::_FillEllipse(double x0, double y0, double x1, double y1, YGSCOLOR color)
{
    cairo_new_path(m_pContext);
    _AppendEllipsePath(x0, y0, x1, y1);
    _SetColor(color);
    cairo_fill(m_pContext);
}

// Stands in for a stroke whose pen is too wide for its box: the strokes of opposite sides would
// run into each other, so the box is filled, grown by half the width. (10, 10)-(12, 40) at width 4
// becomes (8, 8)-(14, 42). A round join fills an ellipse even for a rectangle, and an unknown join
// fills nothing.
void YGSGraphicsImpl::_FillGrown(double x0, double y0, double x1, double y1, double width, uint32_t joinStyle,
                                 bool ellipse, YGSCOLOR color)
{
    const YOSRECT r = YDKNormalizeRect(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1),
                                       static_cast<float>(y1));
    const double grow = width / 2;
    if (ellipse || joinStyle == YGS_LINE_JOIN_STYLE_ROUND)
        _FillEllipse(r.left - grow, r.top - grow, r.right + grow, r.bottom + grow, color);
    else if (joinStyle == YGS_LINE_JOIN_STYLE_MITER || joinStyle == YGS_LINE_JOIN_STYLE_BEVEL)
        _FillRect(r.left - grow, r.top - grow, r.right + grow, r.bottom + grow, color);
}

void YGSGraphicsImpl::DrawLines(const YOSPOINT* points, uint32_t count, YGSCOLOR color, float width,
                                uint32_t lineStyle, uint32_t capStyle, uint32_t, uint32_t joinStyle)
{
    if (!_CanDraw() || points == nullptr || count == 0)
        return;
    // Drawn at the resolution shown, and at a cost bounded by what the
    // target can show (YGSLinePath.h): a stroke of millions of points costs
    // what its length on the screen does, and one that goes over itself
    // millions of times no more than covering the clip twice. The kept
    // points are snapped to device pixels, so that thin strokes stay crisp.
    cairo_matrix_t toDevice;
    cairo_get_matrix(m_pContext, &toDevice);
    // The plan is made in device pixels, but its points go back to user space before stroking, so
    // that width, dashes and caps still follow the transform.
    cairo_matrix_t toUser = toDevice;
    cairo_matrix_invert(&toUser);
    cairo_save(m_pContext);
    const double w = _BeginStroke(width, true);
    const YGSDeviceBox clip = _DeviceClip(toDevice);
    const double scale = std::sqrt(std::fabs(toDevice.xx * toDevice.yy - toDevice.xy * toDevice.yx));
    // Kept per thread so that its buffers serve the next line without a new allocation.
    static YDK_PLUGIN_THREAD_LOCAL YGSLinePlan plan;
    YGSPlanLine(points, count, toDevice, w * scale, clip,
                YGSLineLimitsFor((clip.right - clip.left) * (clip.bottom - clip.top)), &plan);
    std::vector<double>& snapped = plan.points;
    for (size_t i = 0; i + 1 < snapped.size(); i += 2)
        cairo_matrix_transform_point(&toUser, &snapped[i], &snapped[i + 1]);
    const size_t kept = snapped.size() / 2;
    YGSNoteStrokedSegments(plan.segments);

    // A line whose points all fall on the first one has no direction, and cairo strokes nothing
    // for it with flat caps. It is filled by hand as a dot.
    bool dot = kept > 0 && Finite(snapped[0]) && Finite(snapped[1]);
    for (size_t i = 1; dot && i < kept; ++i)
        dot = YGSIsZero(snapped[2 * i] - snapped[0]) && YGSIsZero(snapped[2 * i + 1] - snapped[1]);
    if (kept == 0)
    {
        // Nothing of the simplified line inside the clip.
    }
    else if (dot)
    {
        // The dot is as wide as the line: at (5, 5) with width 4 it covers (3, 3)-(7, 7), round or
        // square by the cap. An unknown cap draws none.
        const double x = snapped[0];
        const double y = snapped[1];
        if (capStyle == YGS_LINE_CAP_STYLE_ROUND)
            _FillEllipse(x - w / 2, y - w / 2, x + w / 2, y + w / 2, color);
        else if (capStyle == YGS_LINE_CAP_STYLE_FLAT || capStyle == YGS_LINE_CAP_STYLE_SQUARE ||
                 capStyle == YGS_LINE_CAP_STYLE_TRIANGLE)
            _FillRect(x - w / 2, y - w / 2, x + w / 2, y + w / 2, color);
    }
    else
    {
        _BeginPath(color, lineStyle, joinStyle, w);
        _SetCap(capStyle);
        if (!plan.simplified)
        {
            cairo_move_to(m_pContext, snapped[0], snapped[1]);
            for (size_t i = 1; i < kept; ++i)
                cairo_line_to(m_pContext, snapped[2 * i], snapped[2 * i + 1]);
            cairo_stroke(m_pContext);
        }
        else
            _StrokeRuns(plan, scale);
    }
    cairo_restore(m_pContext);
    // What a simplified line needed is not kept for good.
    if (plan.simplified)
        plan = YGSLinePlan();
    _Recover();
}

void YGSGraphicsImpl::_SetCap(uint32_t capStyle)
{
    switch (capStyle)
    {
    case YGS_LINE_CAP_STYLE_FLAT:
        cairo_set_line_cap(m_pContext, CAIRO_LINE_CAP_BUTT);
        break;
    case YGS_LINE_CAP_STYLE_SQUARE:
        cairo_set_line_cap(m_pContext, CAIRO_LINE_CAP_SQUARE);
        break;
    case YGS_LINE_CAP_STYLE_ROUND:
        cairo_set_line_cap(m_pContext, CAIRO_LINE_CAP_ROUND);
        break;
    // The triangle has no counterpart in cairo; after the log the context keeps the cap it has.
    case YGS_LINE_CAP_STYLE_TRIANGLE:
        YGSLogError("YGSGraphicsLinuxImpl", "CreateCairoLineCap", L"Line cap %ls not supported",
                    L"YGS_LINE_CAP_STYLE_TRIANGLE");
        break;
    default:
        break;
    }
}

void YGSGraphicsImpl::_StrokeRuns(const YGSLinePlan& plan, double scale)
{
    // cairo's cost for one path grows with the square of what lies over
    // itself, so the runs are stroked a few segments at a time. The pieces
    // are drawn opaque into a group that then masks the colour: the line
    // shows as one path would, however much of it overlaps. Dashes go on
    // from piece to piece, and from run to run as far along as the line is.
    constexpr uint32_t kPieceSegments = 64;
    // The pattern that _BeginPath set is read back, because only its offset changes from piece to
    // piece.
    const int dashes = cairo_get_dash_count(m_pContext);
    std::vector<double> pattern(size_t(std::max(dashes, 0)));
    double offset = 0;
    if (dashes > 0)
        cairo_get_dash(m_pContext, pattern.data(), &offset);
    cairo_push_group(m_pContext);
    cairo_set_operator(m_pContext, CAIRO_OPERATOR_OVER);
    cairo_set_source_rgba(m_pContext, 0, 0, 0, 1);
    // The runs lie one after another in plan.points, and runs[r] is the number of points in run r.
    // A run of a single point strokes nothing but is still stepped over.
    const double* at = plan.points.data();
    for (size_t r = 0; r < plan.runs.size(); ++r)
    {
        const uint32_t run = plan.runs[r];
        // starts counts in device pixels, whereas cairo measures dashes in user units.
        double along = scale > 0 ? plan.starts[r] / scale : 0;
        for (uint32_t first = 0; first + 1 < run; first += kPieceSegments)
        {
            // Neighbouring pieces share a point, so no segment is lost between them. A run of 130
            // points is stroked as points 0-64, 64-128 and 128-129.
            const uint32_t end = std::min(run, first + kPieceSegments + 1);
            if (dashes > 0)
                cairo_set_dash(m_pContext, pattern.data(), dashes, offset + along);
            cairo_move_to(m_pContext, at[2 * first], at[2 * first + 1]);
            for (uint32_t i = first + 1; i < end; ++i)
            {
                cairo_line_to(m_pContext, at[2 * i], at[2 * i + 1]);
                along += std::hypot(at[2 * i] - at[2 * i - 2], at[2 * i + 1] - at[2 * i - 1]);
            }
            cairo_stroke(m_pContext);
        }
        at += 2 * size_t(run);
    }
    cairo_pattern_t* mask = cairo_pop_group(m_pContext);
    // Popping the group has also brought back the state from before the push, so the source is the
    // line's colour again. It is laid down once through the mask, and a translucent line does not
    // darken where it crosses itself.
    cairo_mask(m_pContext, mask);
    cairo_pattern_destroy(mask);
}

// The visible area as an upright box in device pixels. All four corners are transformed, since
// under a rotation any of them can be the outermost. The infinite box for missing bounds is what
// GetVisibleBounds reports as failure.
YGSDeviceBox YGSGraphicsImpl::_DeviceClip(const cairo_matrix_t& toDevice)
{
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // No bounds that read: nothing is left out for them.
    if (!_VisibleBounds(&x0, &y0, &x1, &y1))
        return YGSDeviceBox{-HUGE_VAL, -HUGE_VAL, HUGE_VAL, HUGE_VAL};
    const double xs[] = {x0, x1, x0, x1}, ys[] = {y0, y0, y1, y1};
    YGSDeviceBox box{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (int i = 0; i < 4; ++i)
    {
        double x = xs[i], y = ys[i];
        cairo_matrix_transform_point(&toDevice, &x, &y);
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x);
        box.bottom = std::max(box.bottom, y);
    }
    return box;
}

void YGSGraphicsImpl::DrawPolygon(YOSShape* shape, YGSCOLOR color, float width, uint32_t lineStyle,
                                  uint32_t joinStyle)
{
    if (!_CanDraw() || shape == nullptr)
        return;
    cairo_save(m_pContext);
    const double w = _BeginStroke(width, false);
    _SetDash(lineStyle, w);
    const YOSRECT bounds = shape->GetBounds();
    // A shape less than a third of the pen's width across, in either direction, is filled and not
    // stroked: at width 9 a shape 2 units wide is filled, one 4 units wide is outlined.
    if (width / 3 > std::fabs(bounds.right - bounds.left) || width / 3 > std::fabs(bounds.bottom - bounds.top))
    {
        _FillGrown(bounds.left, bounds.top, bounds.right, bounds.bottom, width, joinStyle, false, color);
    }
    else
    {
        cairo_new_path(m_pContext);
        _SetColor(color);
        if (_AppendShapePath(shape))
        {
            cairo_close_path(m_pContext);
            // The outline is always stroked with round joins; the join only
            // chooses the form of a narrow shape's fill.
            cairo_set_line_join(m_pContext, CAIRO_LINE_JOIN_ROUND);
            cairo_set_line_width(m_pContext, w);
            cairo_stroke(m_pContext);
        }
        // cairo_restore does not touch the path, so the part that a failed _AppendShapePath left
        // has to be dropped here, or it would stay current in the context.
        cairo_new_path(m_pContext);
    }
    cairo_restore(m_pContext);
    _Recover();
}

void YGSGraphicsImpl::DrawRectangle(float x0, float y0, float x1, float y1, YGSCOLOR color, float width,
                                    uint32_t lineStyle, uint32_t joinStyle)
{
    // Reversed, empty or NaN corners draw nothing here. DrawEllipse has no such test, as its path
    // comes out the same from reversed corners.
    if (!(x0 < x1) || !(y0 < y1))
        return;
    _StrokeBox(x0, y0, x1, y1, color, width, lineStyle, joinStyle, false);
}

void YGSGraphicsImpl::DrawEllipse(float x0, float y0, float x1, float y1, YGSCOLOR color, float width,
                                  uint32_t lineStyle, uint32_t joinStyle)
{
    _StrokeBox(x0, y0, x1, y1, color, width, lineStyle, joinStyle, true);
}

void YGSGraphicsImpl::_StrokeBox(float x0, float y0, float x1, float y1, YGSCOLOR color, float width,
                                 uint32_t lineStyle, uint32_t joinStyle, bool ellipse)
{
    if (!_CanDraw())
        return;
    cairo_save(m_pContext);
    // A width-0 ellipse is a hairline; a width-0 rectangle is 1 unit wide.
    const double w = _BeginStroke(width, ellipse);
    // The limit is the full width here, not a third of it as in DrawPolygon: width 6 on a box of 4
    // by 20 is filled. The fill is solid whatever the line style.
    if (width > std::fabs(x0 - x1) || width > std::fabs(y0 - y1))
    {
        _FillGrown(x0, y0, x1, y1, width, joinStyle, ellipse, color);
    }
    else
    {
        _BeginPath(color, lineStyle, joinStyle, w);
        // The ellipse's path is made under its scale and stroked without it,
        // so the line keeps its width all round. The rectangle runs from
        // (x0, y1) round to (x0, y0): a dash pattern starts there.
        if (ellipse)
            _AppendEllipsePath(x0, y0, x1, y1);
        else
            cairo_rectangle(m_pContext, x0, y1, static_cast<double>(x1) - x0, static_cast<double>(y0) - y1);
        cairo_stroke(m_pContext);
    }
    cairo_restore(m_pContext);
    _Recover();
}

// The points become a temporary polygon without a transform, so DrawPolygon closes the outline and
// applies its rule for narrow shapes.
void YGSGraphicsImpl::DrawShape(const YOSPOINT* points, uint32_t count, YGSCOLOR color, float width,
                                uint32_t lineStyle, uint32_t joinStyle)
{
    YDKPtr<YOSPolygonShape> shape;
    if (g_oGeometryFactory.IsNull() || !g_oGeometryFactory->CreatePolygonShape(points, count, nullptr, &shape))
        return;
    DrawPolygon(shape, color, width, lineStyle, joinStyle);
}

void YGSGraphicsImpl::FillShape(const YOSPOINT* points, uint32_t count, YGSCOLOR color)
{
    YDKPtr<YOSPolygonShape> shape;
    if (g_oGeometryFactory.IsNull() || !g_oGeometryFactory->CreatePolygonShape(points, count, nullptr, &shape))
        return;
    FillPolygon(shape, color);
}

void YGSGraphicsImpl::FillPolygon(YOSShape* shape, YGSCOLOR color)
{
    if (!_CanDraw() || shape == nullptr)
        return;
    cairo_save(m_pContext);
    cairo_new_path(m_pContext);
    _SetColor(color);
    // The members of a complex shape form one path and are filled in one go, so a translucent
    // colour is not laid twice where they overlap.
    if (_AppendShapePath(shape))
        cairo_fill(m_pContext);
    cairo_new_path(m_pContext);
    cairo_restore(m_pContext);
    _Recover();
}

void YGSGraphicsImpl::FillRectangle(float x0, float y0, float x1, float y1, YGSCOLOR color)
{
    if (!_CanDraw())
        return;
    cairo_save(m_pContext);
    _FillRect(x0, y0, x1, y1, color);
    cairo_restore(m_pContext);
    _Recover();
}

void YGSGraphicsImpl::FillEllipse(float x0, float y0, float x1, float y1, YGSCOLOR color)
{
    if (!_CanDraw())
        return;
    cairo_save(m_pContext);
    _FillEllipse(x0, y0, x1, y1, color);
    cairo_restore(m_pContext);
    _Recover();
}

void YGSGraphicsImpl::SetAntialias(YOSBOOL antialias)
{
    if (m_pContext != nullptr)
        cairo_set_antialias(m_pContext, antialias ? CAIRO_ANTIALIAS_SUBPIXEL : CAIRO_ANTIALIAS_NONE);
}

// Only the mode that SetAntialias(1) sets counts as on; a context in cairo's default mode reads as
// off.
YOSBOOL YGSGraphicsImpl::GetAntialias()
{
    return m_pContext != nullptr && cairo_get_antialias(m_pContext) == CAIRO_ANTIALIAS_SUBPIXEL ? 1 : 0;
}

// Replaces the whole transform and does not multiply onto the present one; null stands for the
// identity.
void YGSGraphicsImpl::SetTransform(YOSTransform* transform)
{
    if (m_pContext == nullptr)
        return;
    if (transform == nullptr)
    {
        cairo_identity_matrix(m_pContext);
        m_fHairline = 1.0f;
        m_bSingular = false;
        return;
    }
    YOSMATRIX m;
    transform->GetMatrix(m);
    _SetMatrix(YGSToCairoMatrix(m));
}

void YGSGraphicsImpl::_SetMatrix(const cairo_matrix_t& matrix)
{
    if (!YGSIsInvertible(matrix))
    {
        // The context keeps its former matrix. The refused one is stored for GetTransform, and the
        // mark makes SetClip and GetVisibleBounds refuse until a usable transform is set.
        m_bSingular = true;
        const double kept[6] = {matrix.xx, matrix.xy, matrix.x0, matrix.yx, matrix.yy, matrix.y0};
        std::copy(kept, kept + 6, m_singular);
        return;
    }
    m_bSingular = false;
    cairo_set_matrix(m_pContext, &matrix);
    // The width that makes a line one device pixel wide: sqrt(2) over the
    // length of the unit diagonal's image.
    const double a = matrix.xx + matrix.xy;
    // At a scale of 2 the diagonal (1, 1) lands on (2, 2), whose length 2.83 over 1.41 is 2; the
    // hairline is then 0.5 units, one pixel.
    const double b = matrix.yx + matrix.yy;
    // A diagonal that shrinks to almost nothing keeps the former hairline, since the division
    // would have no usable result.
    if (!(YGSIsZero(a) && YGSIsZero(b)))
        m_fHairline = static_cast<float>(1.0 / (std::sqrt(a * a + b * b) / kSqrt2));
}

YOSBOOL YGSGraphicsImpl::GetTransform(YOSTransform** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (g_oGeometryFactory.IsNull())
        return 0;
    YOSMATRIX m{1, 0, 0, 0, 1, 0};
    // The context still holds an older matrix in this case, so the answer comes from the stored
    // one.
    if (m_bSingular)
    {
        m = YOSMATRIX{m_singular[0], m_singular[1], m_singular[2], m_singular[3], m_singular[4], m_singular[5]};
    }
    else if (m_pContext != nullptr)
    {
        cairo_matrix_t matrix;
        cairo_get_matrix(m_pContext, &matrix);
        m = YOSMATRIX{matrix.xx, matrix.xy, matrix.x0, matrix.yx, matrix.yy, matrix.y0};
    }
    return g_oGeometryFactory->CreateFromMatrix(m, out);
}

void YGSGraphicsImpl::SaveState()
{
    if (m_pContext == nullptr)
        return;
    cairo_save(m_pContext);
    // One entry goes with one cairo_save, so the size of m_saved is the save depth that the clip
    // groups and the restore floor are measured by.
    m_saved.push_back({m_bSingular, m_fHairline});
}

void YGSGraphicsImpl::RestoreState()
{
    if (m_pContext == nullptr)
        return;
    // Comes first because cairo refuses a restore while a group pushed after the save is open. The
    // clip group therefore ends even when the restore itself is turned down below.
    _EndClipGroup();
    // An unbalanced restore would be an error cairo keeps for good; a
    // replayed one may not reach the states of the replay's caller.
    if (m_saved.size() <= m_nRestoreFloor)
        return;
    cairo_restore(m_pContext);
    // The hairline goes back with the transform it was made for.
    m_bSingular = m_saved.back().singular;
    m_fHairline = m_saved.back().hairline;
    m_saved.pop_back();
    _Recover();
}

YOSBOOL YGSGraphicsImpl::GetVisibleBounds(YOSRECT* bounds)
{
    if (bounds == nullptr || m_pContext == nullptr || m_bSingular)
        return 0;
    cairo_matrix_t toDevice;
    cairo_get_matrix(m_pContext, &toDevice);
    const YGSDeviceBox box = _DeviceClip(toDevice);
    if (!(std::isfinite(box.left) && std::isfinite(box.top) && std::isfinite(box.right) && std::isfinite(box.bottom)))
        return 0;
    // Whole pixels around it: a pixel the clip cuts still shows partly;
    // the way back from user space leaves a whole pixel a hair off.
    auto down = [](double v) { return static_cast<float>(std::floor(v + 1e-4)); };
    // 10.00003 stays 10 and 10.4 becomes 11; going down, 10.99995 counts as 11.
    auto up = [](double v) { return static_cast<float>(std::ceil(v - 1e-4)); };
    *bounds = YOSRECT{down(box.left), down(box.top), up(box.right), up(box.bottom)};
    return 1;
}

void YGSGraphicsImpl::_ResetClip()
{
    // A GDK window can share its parent's surface. GDK's own reset keeps the clip to the window,
    // where cairo's would open the whole surface.
    if (m_nKind == YGS_GRAPHICS_KIND_WINDOW && m_pDrawable != nullptr)
        gdk_cairo_reset_clip(m_pContext, m_pDrawable);
    else
        cairo_reset_clip(m_pContext);
}

// Opens the outer group, which takes the mask. Mode 1 shows drawing where the mask is opaque, mode
// 2 where it is clear. The depth ties the group to the saves present now.
void YGSGraphicsImpl::_PushClipGroup(int mode)
{
    cairo_push_group(m_pContext);
    m_clipGroups.push_back({mode, static_cast<int>(m_saved.size())});
}

void YGSGraphicsImpl::_EndClipGroup()
{
    // A group pushed below a later SaveState cannot be popped before it.
    if (m_pContext == nullptr || m_clipGroups.empty() ||
        m_clipGroups.back().depth != static_cast<int>(m_saved.size()))
        return;
    const int mode = m_clipGroups.back().mode;
    m_clipGroups.pop_back();
    cairo_pattern_t* content = cairo_pop_group(m_pContext);
    cairo_set_source(m_pContext, content);
    // IN multiplies the drawing by the mask's alpha, OUT by what is left of it to 1. Under an
    // opaque mask a pixel at 0.5 stays 0.5 with IN and vanishes with OUT.
    cairo_set_operator(m_pContext, mode == 1 ? CAIRO_OPERATOR_IN : CAIRO_OPERATOR_OUT);
    cairo_paint(m_pContext);
    cairo_pattern_destroy(content);
    // This second pop also brings back the state from before the first push, so the operator set
    // above does not reach the final paint onto the target.
    cairo_pattern_t* mask = cairo_pop_group(m_pContext);
    cairo_set_source(m_pContext, mask);
    cairo_paint(m_pContext);
    cairo_pattern_destroy(mask);
}

void YGSGraphicsImpl::SetClip(YOSShape* shape, float width, uint32_t mode)
{
    if (m_pContext == nullptr)
        return;
    // Drawing held back by a masking clip at this depth is painted now, even if the new mode is
    // then refused. It also means that no more than one such clip is open per save depth.
    _EndClipGroup();
    if (shape == nullptr)
    {
        // Without a shape only a replace has an effect: it lifts the clip.
        if (mode == YGS_CLIP_REPLACE)
            _ResetClip();
        return;
    }
    if (mode == YGS_CLIP_UNION || mode == YGS_CLIP_XOR)
    {
        YGSLogError("YGSGraphicsLinuxImpl", "SetClip", L"Combine mode %ls not supported",
                    mode == YGS_CLIP_UNION ? L"YGS_CLIP_UNION" : L"YGS_CLIP_XOR");
        return;
    }
    if (mode != YGS_CLIP_REPLACE && mode != YGS_CLIP_INTERSECT && mode != YGS_CLIP_EXCLUDE)
        return;
    // Under a transform that cannot be inverted nothing is placed.
    if (m_bSingular)
        return;
    // cairo_clip can only narrow the clip, so a replacement starts from a full reset.
    if (mode == YGS_CLIP_REPLACE)
        _ResetClip();
    // With a width the clip is not the inside of the shape but a band along its outline, half the
    // width to either side: width 6 reaches 3 units in and 3 out.
    const double band = Finite(width) ? Normalized(width) : 0.0;
    if (mode != YGS_CLIP_EXCLUDE && YGSIsZero(width))
    {
        cairo_new_path(m_pContext);
        if (_AppendShapePath(shape))
            cairo_close_path(m_pContext);
        else
            cairo_new_path(m_pContext);
        // Clipping to an empty path hides everything, so a shape that cannot be placed lets no
        // drawing through.
        cairo_clip(m_pContext);
    }
    else
    {
        // A masking group: drawing shows only where the mask is opaque
        // (inside the band), or where it is clear (outside the shape).
        _PushClipGroup(mode == YGS_CLIP_EXCLUDE ? 2 : 1);
        cairo_new_path(m_pContext);
        if (_AppendShapePath(shape))
            cairo_close_path(m_pContext);
        else
            cairo_new_path(m_pContext);
        // Only the alpha of the mask counts in _EndClipGroup, not its colour.
        cairo_set_source_rgba(m_pContext, 1, 1, 1, 1);
        if (mode == YGS_CLIP_EXCLUDE && YGSIsZero(width))
        {
            cairo_fill(m_pContext);
        }
        else
        {
            cairo_set_line_join(m_pContext, CAIRO_LINE_JOIN_ROUND);
            cairo_set_line_width(m_pContext, band);
            cairo_stroke(m_pContext);
        }
        // The inner group collects the drawing that follows. _EndClipGroup pops two groups for one
        // entry in m_clipGroups, so this push must go with the one in _PushClipGroup.
        cairo_push_group(m_pContext);
    }
    _Recover();
}

void YGSGraphicsImpl::EndDraw()
{
    // cairo keeps copies of a surface it has drawn elsewhere (an upload to
    // the X server) until told that its pixels changed.
    if (m_pSurface != nullptr)
        cairo_surface_mark_dirty(m_pSurface);
}

// The flush brings pending drawing into the bytes before they are used; a caller that writes to
// them has to call EndDraw afterwards. The memory belongs to the surface and lasts no longer than
// it does. Null without a surface or with one that failed.
uint8_t* YGSGraphicsImpl::GetPixelData()
{
    if (m_pSurface == nullptr)
        return nullptr;
    cairo_surface_flush(m_pSurface);
    return cairo_image_surface_get_data(m_pSurface);
}

void YGSGraphicsImpl::FlushToImage()
{
    // Ends only a group pushed at the present save depth. One that lies below later saves stays
    // pending until those are restored or the destructor unwinds them.
    _EndClipGroup();
    if (m_pSurface == nullptr || m_pImage == nullptr)
        return;
    cairo_surface_flush(m_pSurface);
    m_pImage->SetSurface(m_pSurface, 0);
}

YOSBOOL YGSGraphicsImpl::GetImage(YGSBitmapImage** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (m_nKind != YGS_GRAPHICS_KIND_IMAGE || m_pImage == nullptr)
        return 0;
    // Flushed first so that the image handed out shows what has been drawn so far, also when the
    // graphics works on a copy.
    FlushToImage();
    *out = m_pImage;
    return 1;
}
