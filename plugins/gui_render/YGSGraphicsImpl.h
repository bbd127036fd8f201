// The drawing service: one class for window, off-screen and image targets,
// drawing with cairo. Used by one thread at a time; only the count is atomic.
//
// cairo keeps its first error for good, so nothing here hands it a matrix it
// cannot invert: a shape or ellipse that would need one draws nothing, and a
// transform that cannot be inverted makes the graphics draw nothing until the
// transform is replaced or the state restored.
#pragma once

#include <vector>

#include "YGSGraphicsCommon.h"

typedef struct _cairo_surface cairo_surface_t;
class YGSBitmapImageImpl;

class YGSGraphicsImpl final : public YGSOffScreenGraphics
{
public:
    // A window graphics on the record's context and drawable.
    explicit YGSGraphicsImpl(const YGS_GRAPHICS_INFO* info);
    // An off-screen graphics with a transparent surface of its own.
    YGSGraphicsImpl(uint32_t width, uint32_t height);
    // A graphics drawing into a working copy of the image.
    explicit YGSGraphicsImpl(YGSBitmapImageImpl* image);

    YGS_IMPLEMENT_REFCOUNT()
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    uint32_t GetWidth() override { return m_nWidth; }
    uint32_t GetHeight() override { return m_nHeight; }
    YOSBOOL GetImage(YGSBitmapImage** out) override;
    void DrawLines(const YOSPOINT* points, uint32_t count, YGSCOLOR color, float width, uint32_t lineStyle,
                   uint32_t capStyle, uint32_t endCapStyle, uint32_t joinStyle) override;
    void DrawPolygon(YOSShape* shape, YGSCOLOR color, float width, uint32_t lineStyle, uint32_t joinStyle) override;
    void DrawRectangle(float x0, float y0, float x1, float y1, YGSCOLOR color, float width, uint32_t lineStyle,
                       uint32_t joinStyle) override;
    void DrawEllipse(float x0, float y0, float x1, float y1, YGSCOLOR color, float width, uint32_t lineStyle,
                     uint32_t joinStyle) override;
    void DrawShape(const YOSPOINT* points, uint32_t count, YGSCOLOR color, float width, uint32_t lineStyle,
                   uint32_t joinStyle) override;
    void FillPolygon(YOSShape* shape, YGSCOLOR color) override;
    void FillRectangle(float x0, float y0, float x1, float y1, YGSCOLOR color) override;
    void FillEllipse(float x0, float y0, float x1, float y1, YGSCOLOR color) override;
    void FillShape(const YOSPOINT* points, uint32_t count, YGSCOLOR color) override;
    void SetAntialias(YOSBOOL antialias) override;
    YOSBOOL GetAntialias() override;
    void SetClipPath(YOSShape* shape, uint32_t mode) override { SetClip(shape, 0, mode); }
    void SetClip(YOSShape* shape, float width, uint32_t mode) override;
    void SetTransform(YOSTransform* transform) override;
    YOSBOOL GetTransform(YOSTransform** out) override;
    YOSBOOL Lock() override { return 1; }
    YOSBOOL Unlock() override { return 1; }
    void SetOpacity(uint8_t opacity) override { m_nOpacity = opacity; }
    uint8_t GetOpacity() override { return m_nOpacity; }
    void SaveState() override;
    void RestoreState() override;

    void BeginDraw() override { ResetState(); }
    void EndDraw() override {}
    uint8_t* GetPixelData() override;

    uint32_t GetKind() const { return m_nKind; }
    bool IsValid() const { return m_bValid; }
    // Identity, the target's own clip, no antialiasing.
    void ResetState();
    // Ends a pending clip group and hands the drawing to the bound bitmap.
    void FlushToImage();
    YOSBOOL GetClipBounds(YOSRECT*) { return 0; }
    // The hairline width: the line width a width of 0 stands for.
    float GetHairlineWidth() const { return m_fHairline; }

private:
    ~YGSGraphicsImpl() override;

    struct ClipGroup
    {
        int mode;  // 1 composed with IN, 2 with OUT
        int depth; // the save depth it was pushed at
    };

    bool _CanDraw() const { return m_pContext != nullptr && !m_bSingular; }
    void _SetColor(YGSCOLOR color);
    // Line width for a stroke of the given width: the hairline (or 1.0) for
    // width 0, with antialiasing off for the call.
    double _BeginStroke(float width, bool hairline);
    void _SetDash(uint32_t lineStyle, double width);
    void _SetJoin(uint32_t joinStyle);
    // A new path with the colour, dash, join and line width of a stroke.
    void _BeginPath(YGSCOLOR color, uint32_t lineStyle, uint32_t joinStyle, double width);
    // DrawRectangle and DrawEllipse: the stroke, or the narrow fill.
    void _StrokeBox(float x0, float y0, float x1, float y1, YGSCOLOR color, float width, uint32_t lineStyle,
                    uint32_t joinStyle, bool ellipse);
    // False when the shape needs a transform that cannot be inverted.
    bool _AppendShapePath(YOSShape* shape);
    void _AppendEllipsePath(double x0, double y0, double x1, double y1);
    void _FillRect(double x0, double y0, double x1, double y1, YGSCOLOR color);
    void _FillEllipse(double x0, double y0, double x1, double y1, YGSCOLOR color);
    // The narrow fill of a stroke wider than its figure: the bounds grown by
    // half the width, as a rectangle or an ellipse by the join.
    void _FillGrown(double x0, double y0, double x1, double y1, double width, uint32_t joinStyle, bool ellipse,
                    YGSCOLOR color);
    void _ResetClip();
    void _EndClipGroup();
    void _PushClipGroup(int mode);
    // Last resort after cairo reports an error: a fresh context on the same
    // target, so that one bad call never blanks the graphics for good.
    void _Recover();

    YGSRefCount m_refCount;
    bool m_bValid = false;
    uint32_t m_nWidth = 0;
    uint32_t m_nHeight = 0;
    uint32_t m_nKind;
    uint8_t m_nOpacity = 255;
    GdkDrawable* m_pDrawable = nullptr;
    cairo_t* m_pContext = nullptr;
    cairo_surface_t* m_pSurface = nullptr;
    YGSBitmapImageImpl* m_pImage = nullptr;
    std::vector<ClipGroup> m_clipGroups;
    float m_fHairline = 1.0f;
    // A transform that cannot be inverted was set; its matrix as given.
    bool m_bSingular = false;
    double m_singular[6] = {};
    // The singular mark of each SaveState, restored with it.
    std::vector<bool> m_savedSingular;
};
