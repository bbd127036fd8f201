// The drawing service's images: bitmaps painted from their surfaces, vector
// images replayed, translucent images composited as one layer, and copies of
// an off-screen surface into another graphics.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "YGSAffine.h"
#include "YGSBitmapImageImpl.h"
#include "YGSGraphicsImpl.h"
#include "YGSGroupGraphicsImpl.h"
#include "YDKPlatform.h"

namespace YGSGraphicsImagesDetail
{
// A recording that draws recordings may nest this deep.
constexpr int kMaxReplayDepth = 16;
// cairo's largest image side.
constexpr double kMaxSide = 32767;
YDK_PLUGIN_THREAD_LOCAL int t_replayDepth = 0;

bool AllFinite(std::initializer_list<double> values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// A stretch factor a hair off a round value (as the decomposition's
// iteration leaves it) is taken as that value, so that an unscaled image
// keeps cairo's exact copies.
double Snapped(double factor)
{
    const double rounded = std::round(factor * 1e6) / 1e6;
    return std::fabs(rounded - factor) <= 1e-9 * std::max(1.0, factor) ? rounded : factor;
}

// Corners in any order as (left, top, right, bottom).
void Order(double& a, double& b)
{
    if (b < a)
        std::swap(a, b);
}

// False (logged under the function's name) without an image or with a
// coordinate that is not finite.
bool CheckImageCall(const char* function, const void* image, std::initializer_list<double> coordinates)
{
    if (image == nullptr)
    {
        YGSLogError("YGSGraphicsLinuxImpl", function, L"No image to draw");
        return false;
    }
    if (!AllFinite(coordinates))
    {
        YGSLogError("YGSGraphicsLinuxImpl", function, L"Image rectangles that are not finite are not drawn");
        return false;
    }
    return true;
}
} // namespace YGSGraphicsImagesDetail

void YGSGraphicsImpl::DrawImageRect(YGSImage* image, float sx0, float sy0, float sx1, float sy1, float dx0,
                                    float dy0, float dx1, float dy1)
{
    using namespace YGSGraphicsImagesDetail;
    if (!CheckImageCall("DrawImageRect", image, {sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1}) || !_CanDraw())
        return;
    YGSGroupGraphicsImpl* group = YGSGroupGraphicsImpl::FromImage(image);
    YGSBitmapImageImpl* bitmap = group == nullptr ? YGSBitmapImageImpl::FromImage(image) : nullptr;
    if (group == nullptr && bitmap == nullptr)
    {
        YGSLogError("YGSGraphicsLinuxImpl", "DrawImageRect", L"The image is not one of the graphics plug-in");
        return;
    }
    // Below opacity 255 an image shows as one layer: a recording is
    // rasterised first; a bitmap is one layer already, painted at the
    // opacity in one pass (a mirrored destination draws nothing, as a
    // rasterised one would). A printer keeps every image at full size:
    // replayed or painted at the opacity, never rasterised.
    if (m_nKind != YGS_GRAPHICS_KIND_PRINTER && m_nOpacity != 255)
    {
        if (m_nOpacity == 0)
            return;
        if (group != nullptr)
            _RasteriseImage(image, sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1);
        else if (dx0 <= dx1 && dy0 <= dy1)
            DrawImageAlpha(bitmap, sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1);
        return;
    }
    if (group != nullptr)
        _ReplayVector(group, sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1);
    else
        DrawImageAlpha(bitmap, sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1);
}

void YGSGraphicsImpl::DrawImageAlpha(YGSBitmapImage* image, float sx0, float sy0, float sx1, float sy1, float dx0,
                                     float dy0, float dx1, float dy1)
{
    using namespace YGSGraphicsImagesDetail;
    YGSBitmapImageImpl* bitmap = YGSBitmapImageImpl::FromImage(image);
    if (!CheckImageCall("DrawImageAlpha", bitmap, {sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1}))
        return;
    // An extent under one unit draws nothing.
    for (float extent : {sx1 - sx0, sy1 - sy0, dx1 - dx0, dy1 - dy0})
        if (std::trunc(extent) == 0.0f)
            return;
    if (!_CanDraw())
        return;
    cairo_surface_t* surface = bitmap->GetSurface();
    if (surface == nullptr)
        return;
    _PaintSurface(surface, sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, m_nOpacity / 255.0);
    cairo_surface_destroy(surface);
}

void YGSGraphicsImpl::_PaintSurface(cairo_surface_t* surface, double sx0, double sy0, double sx1, double sy1,
                                    double dx0, double dy0, double dx1, double dy1, double alpha)
{
    using namespace YGSGraphicsImagesDetail;
    // The mapping from the surface onto the destination, after the current
    // transform: refused when cairo could not invert it.
    cairo_matrix_t placed;
    cairo_get_matrix(m_pContext, &placed);
    const double kx = (dx1 - dx0) / (sx1 - sx0);
    const double ky = (dy1 - dy0) / (sy1 - sy0);
    cairo_matrix_t mapping;
    cairo_matrix_init(&mapping, kx, 0, 0, ky, dx0 - kx * sx0, dy0 - ky * sy0);
    cairo_matrix_t combined;
    cairo_matrix_multiply(&combined, &mapping, &placed);
    if (!YGSIsInvertible(combined))
        return;
    Order(dx0, dx1);
    Order(dy0, dy1);
    cairo_save(m_pContext);
    cairo_new_path(m_pContext);
    cairo_rectangle(m_pContext, dx0, dy0, dx1 - dx0, dy1 - dy0);
    cairo_clip(m_pContext);
    cairo_set_matrix(m_pContext, &combined);
    cairo_set_source_surface(m_pContext, surface, 0, 0);
    // Scaled edges take the edge pixels, not transparency beyond them.
    cairo_pattern_set_extend(cairo_get_source(m_pContext), CAIRO_EXTEND_PAD);
    if (alpha >= 1.0)
        cairo_paint(m_pContext);
    else
        cairo_paint_with_alpha(m_pContext, alpha);
    cairo_restore(m_pContext);
    _Recover();
}

void YGSGraphicsImpl::_ReplayVector(YGSGroupGraphicsImpl* group, float sx0, float sy0, float sx1, float sy1,
                                    float dx0, float dy0, float dx1, float dy1)
{
    using namespace YGSGraphicsImagesDetail;
    const double sw = static_cast<double>(sx1) - sx0;
    const double sh = static_cast<double>(sy1) - sy0;
    // An empty source would need an infinite scale.
    if (YGSIsZero(sw) || YGSIsZero(sh) || g_oGeometryFactory.IsNull())
        return;
    if (t_replayDepth >= kMaxReplayDepth)
    {
        YGSLogError("YGSGraphicsLinuxImpl", "DrawImageRect", L"Vector images nested deeper than %d are not drawn",
                    kMaxReplayDepth);
        return;
    }
    // The source rectangle onto the destination, in user space: (sx0, sy0)
    // lands on (dx0, dy0).
    const double kx = (dx1 - dx0) / sw;
    const double ky = (dy1 - dy0) / sh;
    cairo_matrix_t current;
    cairo_get_matrix(m_pContext, &current);
    cairo_matrix_t mapping;
    cairo_matrix_init(&mapping, kx, 0, 0, ky, dx0 - kx * sx0, dy0 - ky * sy0);
    cairo_matrix_t composed;
    cairo_matrix_multiply(&composed, &mapping, &current);
    YDKPtr<YOSTransform> base;
    if (!g_oGeometryFactory->CreateFromMatrix(YGSFromCairoMatrix(composed), &base))
        return;

    // The recording may change the opacity and leave saves open or restore
    // too often: the caller finds its state as it left it.
    const uint8_t opacity = m_nOpacity;
    const size_t callerFloor = m_nRestoreFloor;
    SaveState();
    const size_t floor = m_saved.size();
    _SetMatrix(composed);
    m_nRestoreFloor = floor;
    ++t_replayDepth;
    group->Replay(AsGraphics(), base);
    --t_replayDepth;
    while (m_saved.size() > floor)
        RestoreState();
    m_nRestoreFloor = callerFloor;
    RestoreState();
    m_nOpacity = opacity;
}

bool YGSGraphicsImpl::_VisibleBounds(double* x0, double* y0, double* x1, double* y1)
{
    using namespace YGSGraphicsImagesDetail;
    cairo_clip_extents(m_pContext, x0, y0, x1, y1);
    // The target's own size bounds a window whose context does not clip.
    if (m_nWidth > 0 && m_nHeight > 0)
    {
        cairo_matrix_t toUser;
        cairo_get_matrix(m_pContext, &toUser);
        if (cairo_matrix_invert(&toUser) == CAIRO_STATUS_SUCCESS)
        {
            double left = HUGE_VAL, top = HUGE_VAL, right = -HUGE_VAL, bottom = -HUGE_VAL;
            const double corners[4][2] = {{0, 0}, {double(m_nWidth), 0}, {0, double(m_nHeight)},
                                          {double(m_nWidth), double(m_nHeight)}};
            for (const auto& corner : corners)
            {
                double x = corner[0], y = corner[1];
                cairo_matrix_transform_point(&toUser, &x, &y);
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
            *x0 = std::max(*x0, left);
            *y0 = std::max(*y0, top);
            *x1 = std::min(*x1, right);
            *y1 = std::min(*y1, bottom);
        }
    }
    return AllFinite({*x0, *y0, *x1, *y1}) && *x0 < *x1 && *y0 < *y1;
}

void YGSGraphicsImpl::_RasteriseImage(YGSImage* image, float sx0, float sy0, float sx1, float sy1, float dx0,
                                      float dy0, float dx1, float dy1)
{
    using namespace YGSGraphicsImagesDetail;
    // A mirrored or empty destination, or an empty source, draws nothing.
    if (dx0 > dx1 || dy0 > dy1 || YGSIsZero(static_cast<double>(dx1) - dx0) ||
        YGSIsZero(static_cast<double>(dy1) - dy0) || YGSIsZero(static_cast<double>(sx1) - sx0) ||
        YGSIsZero(static_cast<double>(sy1) - sy0))
        return;
    // Only the part of the destination that can show is rendered.
    double vx0, vy0, vx1, vy1;
    if (!_VisibleBounds(&vx0, &vy0, &vx1, &vy1))
        return;
    vx0 = std::max<double>(vx0, dx0);
    vy0 = std::max<double>(vy0, dy0);
    vx1 = std::min<double>(vx1, dx1);
    vy1 = std::min<double>(vy1, dy1);
    if (!(vx0 < vx1) || !(vy0 < vy1))
        return;
    // That part in source units (in the source's own order, so a mirrored
    // source stays mirrored).
    const double ux = (static_cast<double>(sx1) - sx0) / (static_cast<double>(dx1) - dx0);
    const double uy = (static_cast<double>(sy1) - sy0) / (static_cast<double>(dy1) - dy0);
    const double px0 = sx0 + (vx0 - dx0) * ux, px1 = sx0 + (vx1 - dx0) * ux;
    const double py0 = sy0 + (vy0 - dy0) * uy, py1 = sy0 + (vy1 - dy0) * uy;
    const double partLeft = std::min(px0, px1), partTop = std::min(py0, py1);
    const double partWidth = std::fabs(px1 - px0), partHeight = std::fabs(py1 - py0);

    // Device pixels per source unit: the stretch of the source's mapping to
    // the device.
    cairo_matrix_t device;
    cairo_get_matrix(m_pContext, &device);
    const YGSTransformParts parts = YGSDecomposeTransform(device.xx / ux, device.xy / uy, 0, device.yx / ux,
                                                          device.yy / uy, 0);
    double kx = Snapped(std::fabs(parts.kx));
    double ky = Snapped(std::fabs(parts.ky));
    if (!AllFinite({kx, ky}) || !(kx > 0) || !(ky > 0))
        return;
    // At most as many pixels as the target has (and sides cairo can hold):
    // beyond that the layer only loses resolution.
    double limit = static_cast<double>(m_nWidth) * m_nHeight;
    if (!(limit > 0))
        limit = (vx1 - vx0) * (vy1 - vy0) * std::fabs(device.xx * device.yy - device.xy * device.yx);
    limit = std::max(limit, 1.0);
    double w = std::ceil(partWidth * kx), h = std::ceil(partHeight * ky);
    if (w * h > limit || w > kMaxSide || h > kMaxSide)
    {
        const double shrink =
            std::min({std::sqrt(limit / (w * h)), kMaxSide / std::max(w, 1.0), kMaxSide / std::max(h, 1.0)});
        kx *= shrink;
        ky *= shrink;
        w = std::min(std::ceil(partWidth * kx), kMaxSide);
        h = std::min(std::ceil(partHeight * ky), kMaxSide);
    }
    if (!(w >= 1) || !(h >= 1))
        return;

    YGSGraphicsImpl* layer = new YGSGraphicsImpl(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
    if (layer->GetPixelData() == nullptr)
    {
        YGSLogError("YGSGraphicsLinuxImpl", "RasteriseImage", L"No layer of %.0f x %.0f pixels for a translucent image",
                    w, h);
        layer->Release();
        return;
    }
    layer->SetAntialias(GetAntialias());
    cairo_matrix_t toLayer;
    cairo_matrix_init(&toLayer, kx, 0, 0, ky, -partLeft * kx, -partTop * ky);
    layer->_SetMatrix(toLayer);
    layer->DrawImageRect(image, sx0, sy0, sx1, sy1, sx0, sy0, sx1, sy1);
    layer->_EndAllClipGroups();
    cairo_surface_flush(layer->m_pSurface);
    // The layer's pixels of the part's corners, in the part's order.
    _PaintSurface(layer->m_pSurface, (px0 - partLeft) * kx, (py0 - partTop) * ky, (px1 - partLeft) * kx,
                  (py1 - partTop) * ky, vx0, vy0, vx1, vy1, m_nOpacity / 255.0);
    layer->Release();
}

void YGSGraphicsImpl::DecomposeTransform(YOSTransform* transform, double* tx, double* ty, double* kx, double* ky,
                                         double* angle)
{
    YOSMATRIX m{1, 0, 0, 0, 1, 0};
    if (transform != nullptr)
        transform->GetMatrix(m);
    // The core's matrix names the factor of y in x' M21.
    const YGSTransformParts parts = YGSDecomposeTransform(m.M11, m.M21, m.DX, m.M12, m.M22, m.DY);
    *tx = parts.tx;
    *ty = parts.ty;
    *kx = parts.kx;
    *ky = parts.ky;
    *angle = parts.angle;
}

YOSBOOL YGSGraphicsImpl::GetCompatibleOffScreen(uint32_t width, uint32_t height, YGSOffScreenGraphics* reuse,
                                                YGSOffScreenGraphics** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (m_nKind == YGS_GRAPHICS_KIND_PRINTER || m_pContext == nullptr || width == 0 || height == 0 ||
        width > 32767 || height > 32767)
        return 0;
    cairo_surface_t* target = cairo_get_target(m_pContext);
    // cairo's image of an X surface lies in memory shared with the server
    // (MIT-SHM) where the server offers it and is local, else in ours.
    const bool forWindow = m_nKind == YGS_GRAPHICS_KIND_WINDOW && target != nullptr &&
                           cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_XLIB;
    YDKPtr<YGSGraphicsImpl> old;
    if (reuse != nullptr && reuse->QueryInterface(IID_YGSGraphicsImpl, old.Receive()) && !old.IsNull() &&
        old->m_nKind == YGS_GRAPHICS_KIND_OFFSCREEN && old->m_bForWindow == forWindow && old->m_nWidth >= width &&
        old->m_nHeight >= height && old->m_pSurface != nullptr)
    {
        reuse->Retain();
        *out = reuse;
        return 1;
    }
    cairo_surface_t* surface =
        forWindow ? cairo_surface_create_similar_image(target, CAIRO_FORMAT_ARGB32, int(width), int(height))
                  : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(width), int(height));
    if (surface == nullptr || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
    {
        if (surface != nullptr)
            cairo_surface_destroy(surface);
        return 0;
    }
    *out = new YGSGraphicsImpl(surface, forWindow);
    return 1;
}

void YGSGraphicsImpl::CopyFromGraphics(YGSGraphics* target, float x, float y)
{
    CopyFromGraphics(target, x, y, 0, 0);
}

void YGSGraphicsImpl::CopyFromGraphics(YGSGraphics* target, float x, float y, float sx, float sy)
{
    CopyFromGraphics(target, x, y, x + m_nWidth, y + m_nHeight, sx, sy);
}

void YGSGraphicsImpl::CopyFromGraphics(YGSGraphics* target, float x0, float y0, float x1, float y1, float sx,
                                       float sy)
{
    CopyFromGraphics(target, x0, y0, x1, y1, sx, sy, sx + x1 - x0, sy + y1 - y0);
}

void YGSGraphicsImpl::CopyFromGraphics(YGSGraphics* target, float x0, float y0, float x1, float y1, float sx0,
                                       float sy0, float sx1, float sy1)
{
    using namespace YGSGraphicsImagesDetail;
    YDKPtr<YGSGraphicsImpl> other;
    if (target == nullptr || !target->QueryInterface(IID_YGSGraphicsImpl, other.Receive()))
    {
        YGSLogError("YGSGraphicsLinuxImpl", "CopyFromGraphics", L"The target is not a graphics of the plug-in");
        return;
    }
    if (!AllFinite({x0, y0, x1, y1, sx0, sy0, sx1, sy1}))
    {
        YGSLogError("YGSGraphicsLinuxImpl", "CopyFromGraphics", L"Rectangles that are not finite are not copied");
        return;
    }
    if (!(x0 < x1) || !(y0 < y1) || !(sx0 < sx1) || !(sy0 < sy1) || m_pSurface == nullptr || !other->_CanDraw())
        return;
    cairo_surface_flush(m_pSurface);
    // A copy onto itself reads a snapshot, not the pixels it is writing.
    cairo_surface_t* source = m_pSurface;
    if (other.Get() == this)
    {
        source = cairo_surface_create_similar_image(m_pSurface, CAIRO_FORMAT_ARGB32, static_cast<int>(m_nWidth),
                                                    static_cast<int>(m_nHeight));
        cairo_t* copy = cairo_create(source);
        cairo_set_source_surface(copy, m_pSurface, 0, 0);
        cairo_set_operator(copy, CAIRO_OPERATOR_SOURCE);
        cairo_paint(copy);
        cairo_destroy(copy);
    }
    else
    {
        cairo_surface_reference(source);
    }
    cairo_t* cr = other->m_pContext;
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, x0, y0, static_cast<double>(x1) - x0, static_cast<double>(y1) - y0);
    cairo_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, source, static_cast<double>(x0) - sx0, static_cast<double>(y0) - sy0);
    cairo_rectangle(cr, x0, y0, static_cast<double>(sx1) - sx0, static_cast<double>(sy1) - sy0);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_surface_destroy(source);
    other->_Recover();
}
