// The drawing service: one class for window, off-screen, image and printer
// targets, drawing with cairo and laying out text with Pango. Used by one
// thread at a time; only the count is atomic. Image drawing and off-screen
// copies are in YGSGraphicsImages.cpp, text in YGSGraphicsText.cpp, the
// printer kind in YGSGraphicsPrinting.cpp.
//
// cairo keeps its first error for good, so nothing here hands it a matrix it
// cannot invert: a shape or ellipse that would need one draws nothing, and a
// transform that cannot be inverted makes the graphics draw nothing until the
// transform is replaced or the state restored.
#pragma once

#include <vector>

#include "YGSGraphicsCommon.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_matrix cairo_matrix_t;
typedef struct _GtkPrintJob GtkPrintJob;
class YGSBitmapImageImpl;
struct YGSDeviceBox;
struct YGSLinePlan;
class YGSGroupGraphicsImpl;
struct YGSPrintJobWatch;

// Whether cairo can take the matrix: finite, with a determinant it can
// divide by.
bool YGSIsInvertible(const cairo_matrix_t& matrix);
cairo_matrix_t YGSToCairoMatrix(const YOSMATRIX& matrix);
YOSMATRIX YGSFromCairoMatrix(const cairo_matrix_t& matrix);

class YGSGraphicsImpl final : public YGSPrinterGraphics, public YGSOffScreenGraphics
{
public:
    // A window graphics on the record's context and drawable, or with flag
    // bit 0 a printer graphics on the record's printer (valid only with
    // one), its page setup and print settings or new default ones.
    explicit YGSGraphicsImpl(const YGS_GRAPHICS_INFO* info);
    // An off-screen graphics with a transparent surface of its own.
    YGSGraphicsImpl(uint32_t width, uint32_t height);
    // An off-screen graphics on the surface (an image surface, taken over);
    // `forWindow` when it was made for a window's display.
    YGSGraphicsImpl(cairo_surface_t* surface, bool forWindow);
    // A graphics drawing into a working copy of the image; with `shared`,
    // into the image's own surface (for an image nobody else holds yet).
    explicit YGSGraphicsImpl(YGSBitmapImageImpl* image, bool shared = false);

    YGS_IMPLEMENT_REFCOUNT()
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    uint32_t GetWidth() override { return m_nWidth; }
    uint32_t GetHeight() override { return m_nHeight; }
    void DrawImageRect(YGSImage* image, float sx0, float sy0, float sx1, float sy1, float dx0, float dy0, float dx1,
                       float dy1) override;
    YOSBOOL GetImage(YGSBitmapImage** out) override;
    void DrawText(const wchar_t* text, float x0, float y0, float x1, float y1, const wchar_t* face, float size,
                  uint32_t style, uint32_t flags, uint32_t alignment, YGSCOLOR color) override;
    void MeasureText(const wchar_t* text, const wchar_t* face, float size, uint32_t style, uint32_t flags,
                     float* width, float* height) override;
    void DrawRichText(const wchar_t* rtf, float x0, float y0, float x1, float y1) override;
    void MeasureRichText(const wchar_t* rtf, float* width, float* height) override;
    float GetRichTextHeight(const wchar_t* rtf, float width) override;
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
    YOSBOOL GetVisibleBounds(YOSRECT* bounds) override;
    YOSBOOL GetCompatibleOffScreen(uint32_t width, uint32_t height, YGSOffScreenGraphics* reuse,
                                   YGSOffScreenGraphics** out) override;

    void GetPageSize(float* width, float* height) override;
    void BeginPrintJob(const wchar_t* title) override;
    void EndPrintJob() override;
    void StartPage() override {}
    void EndPage() override;

    void BeginDraw() override { ResetState(); }
    void EndDraw() override;
    void CopyFromGraphics(YGSGraphics* target, float x, float y) override;
    void CopyFromGraphics(YGSGraphics* target, float x, float y, float sx, float sy) override;
    void CopyFromGraphics(YGSGraphics* target, float x0, float y0, float x1, float y1, float sx, float sy) override;
    void CopyFromGraphics(YGSGraphics* target, float x0, float y0, float x1, float y1, float sx0, float sy0,
                          float sx1, float sy1) override;
    uint8_t* GetPixelData() override;

    // A bitmap image scaled from the source rectangle onto the destination
    // rectangle at the graphics' opacity; nothing when an extent, cut to an
    // integer, is 0.
    void DrawImageAlpha(YGSBitmapImage* image, float sx0, float sy0, float sx1, float sy1, float dx0, float dy0,
                        float dx1, float dy1);
    // The parts of a transform (translation, stretch, angle in degrees).
    static void DecomposeTransform(YOSTransform* transform, double* tx, double* ty, double* kx, double* ky,
                                   double* angle);

    uint32_t GetKind() const { return m_nKind; }
    bool IsValid() const { return m_bValid; }
    // A sent print job has not completed yet.
    bool IsPrinting() const;
    // Identity, the target's own clip, no antialiasing.
    void ResetState();
    // Ends a pending clip group and hands the drawing to the bound bitmap.
    void FlushToImage();
    YOSBOOL GetClipBounds(YOSRECT*) { return 0; }
    // The hairline width: the line width a width of 0 stands for.
    float GetHairlineWidth() const { return m_fHairline; }

    // The object as its one YGSGraphics (the printer view's).
    YGSGraphics* AsGraphics() { return static_cast<YGSPrinterGraphics*>(this); }

private:
    ~YGSGraphicsImpl() override;

    struct ClipGroup
    {
        int mode;  // 1 composed with IN, 2 with OUT
        int depth; // the save depth it was pushed at
    };
    // What SaveState keeps beside cairo's own state.
    struct SavedState
    {
        bool singular;
        float hairline;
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
    void _SetCap(uint32_t capStyle);
    // The runs of a simplified line (YGSLinePath.h) in user space, with the
    // path's colour, width, dash, join and cap set; `scale` is the device
    // pixels of a unit.
    void _StrokeRuns(const YGSLinePlan& plan, double scale);
    // The device box of what can show.
    YGSDeviceBox _DeviceClip(const cairo_matrix_t& toDevice);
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
    // SetTransform with a cairo matrix.
    void _SetMatrix(const cairo_matrix_t& matrix);
    // Ends every pending clip group, unwinding saves above them.
    void _EndAllClipGroups();

    // Images (YGSGraphicsImages.cpp).
    // The surface scaled from s onto d and painted at the alpha, clipped to d.
    void _PaintSurface(cairo_surface_t* surface, double sx0, double sy0, double sx1, double sy1, double dx0,
                       double dy0, double dx1, double dy1, double alpha);
    // The recording mapped from s onto d, its transforms composed with ours.
    void _ReplayVector(YGSGroupGraphicsImpl* group, float sx0, float sy0, float sx1, float sy1, float dx0,
                       float dy0, float dx1, float dy1);
    // A translucent image as one layer: rendered at device resolution into a
    // temporary surface covering the visible part of d, then painted.
    void _RasteriseImage(YGSImage* image, float sx0, float sy0, float sx1, float sy1, float dx0, float dy0,
                         float dx1, float dy1);
    // The user-space bounds of what can show: the clip, within the target.
    bool _VisibleBounds(double* x0, double* y0, double* x1, double* y1);

    // Printing (YGSGraphicsPrinting.cpp).
    void _InitPrinter(const YGS_GRAPHICS_INFO* info);
    void _DropPrintJob();
    void _ReleasePrinter();

    YGSRefCount m_refCount;
    bool m_bValid = false;
    uint32_t m_nWidth = 0;
    uint32_t m_nHeight = 0;
    uint32_t m_nKind;
    uint8_t m_nOpacity = 255;
    // An off-screen surface made for a window's display.
    bool m_bForWindow = false;
    GdkDrawable* m_pDrawable = nullptr;
    cairo_t* m_pContext = nullptr;
    cairo_surface_t* m_pSurface = nullptr;
    YGSBitmapImageImpl* m_pImage = nullptr;
    std::vector<ClipGroup> m_clipGroups;
    float m_fHairline = 1.0f;
    // A transform that cannot be inverted was set; its matrix as given.
    bool m_bSingular = false;
    double m_singular[6] = {};
    // One entry per SaveState, restored with it.
    std::vector<SavedState> m_saved;
    // A replay may not restore below the depth it began at.
    size_t m_nRestoreFloor = 0;

    // Printer kind.
    GtkPageSetup* m_pPageSetup = nullptr;
    GtkPrintSettings* m_pPrintSettings = nullptr;
    GtkPrinter* m_pPrinter = nullptr;
    GtkPrintJob* m_pPrintJob = nullptr;
    cairo_surface_t* m_pPrintSurface = nullptr;
    YGSPrintJobWatch* m_pJobWatch = nullptr;
};
