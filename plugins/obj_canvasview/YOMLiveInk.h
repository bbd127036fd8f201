// Ink from pen to pixels within the event's own dispatch. The page under the
// pen is kept as an off-screen image of the window's size, drawn through the
// model once per change of page, view transform or window size (or when the
// view invalidates it); an expose copies its dirty rectangle from the image
// and draws the live line, shape or text tool over it.
//
// Ink flushes each new segment's bounds (Invalidate, then Update) before the
// handler returns: those bounds come back from an image of the page before
// the stroke and the live path is drawn again clipped to them, so that no
// pixel takes the ink twice (joints, translucent crossings) and the pixels
// are those of the finished stroke. Lines, shapes and text repaint their old and new
// bounds. After PenUp the caller adds the object to the page; the image
// already shows it.
//
// Several inputs ink at once: a restored rectangle takes every running
// stroke again, and what finishes while others run joins the image of the
// page before them, so that no stroke wipes out another's pixels.
//
// Threads: the GTK thread only.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "YDKPtr.h"
#include "YOSGeometry.h"
#include "yws/YWSEvents.h"

class YOMEditorToolsManager;
class YOMObject;
class YOMToolObject;
class YGSGraphics;
class YGSOffScreenGraphics;
class YWSWindow;
class YOSTransform;

// Draws what the image holds where a view shows more than the model's page
// (its background, grid and frames): the window rectangle `area` into a
// graphics whose pixel (0, 0) is the window's (originX, originY).
class YOMLiveInkPainter
{
public:
    virtual ~YOMLiveInkPainter() {}
    virtual void PaintPageImage(YGSGraphics* graphics, const YOSRECT& area, float originX, float originY) = 0;
};

class YOMLiveInk
{
public:
    // The manager hands out each input's tool set.
    explicit YOMLiveInk(YOMEditorToolsManager* manager);
    ~YOMLiveInk();
    YOMLiveInk(const YOMLiveInk&) = delete;
    YOMLiveInk& operator=(const YOMLiveInk&) = delete;

    // `transform` maps page units to the window's pixels (null: identity).
    // The image is drawn again when any of the three or the window's size
    // changed. False without a window or graphics.
    bool SetPage(YOMObject* page, YOSTransform* transform, YWSWindow* window);
    // The same, keeping only the part `area` of a window larger than any
    // image should be (a zoomed canvas): window coordinates.
    bool SetPage(YOMObject* page, YOSTransform* transform, YWSWindow* window, const YOSRECT* area);
    // The page's content changed: the image is drawn again before it is used.
    void InvalidatePage();
    // Only this window rectangle changed: drawn again into the image, clipped.
    void InvalidateRect(const YOSRECT& rect);
    // Not owned; null draws the page on white as the model draws it.
    void SetPainter(YOMLiveInkPainter* painter) { m_pPainter = painter; m_bStale = true; }
    // The window rectangle the image holds.
    YOSRECT GetArea() const
    {
        return {m_fOriginX, m_fOriginY, m_fOriginX + static_cast<float>(m_nWidth),
                m_fOriginY + static_cast<float>(m_nHeight)};
    }

    // Window coordinates; `tick` in milliseconds. False when the input has
    // no tool set, its tool makes nothing, or the point is no number.
    // `pressure` is not used: strokes keep no pressure; a brush thins with
    // its speed, from the ticks, as the model draws the finished stroke.
    bool PenDown(const YWS_INPUT_INFO& input, float x, float y, float pressure, uint32_t tick);
    bool PenMove(const YWS_INPUT_INFO& input, float x, float y, float pressure, uint32_t tick);
    // A press with a tool object the caller made (a view's tool of an
    // input, an outside pen); the input info is only the stroke's key.
    bool PenDown(const YWS_INPUT_INFO& input, YOMToolObject* tool, uint32_t code, float x, float y,
                 uint32_t value, uint32_t drawFlags, float grid);
    // Whether the input has a stroke running.
    bool IsDown(const YWS_INPUT_INFO& input) const;
    // The finished object, detached, for the caller to add to the page.
    bool PenUp(const YWS_INPUT_INFO& input, float x, float y, float pressure, uint32_t tick, YOMObject** out);

    // An expose of the window: the dirty rectangle in client coordinates.
    void Paint(YGSGraphics* graphics, const YOSRECT& dirty);

    // How often the page was drawn into the image (tests, benches).
    uint32_t GetPageDrawCount() const { return m_nPageDraws; }
    YGSOffScreenGraphics* GetImage() { return m_image.Get(); }

private:
    struct Live
    {
        YDKPtr<YOMToolObject> tool;
        bool ink = false;
        bool opaque = false; // ink drawn as plain lines
        uint32_t color = 0;
        float width = 0.0f;
        uint32_t style = 0;
        uint32_t drawnPoints = 0; // points already on the image
        YOSRECT bounds = {0, 0, 0, 0}; // what it covers on the window
        uint64_t started = 0; // running strokes are drawn in this order
    };

    bool _Start(const YWS_INPUT_INFO& input, YOMToolObject* object, uint32_t tool, const YOSPOINT& point,
                uint32_t value, uint32_t drawFlags, float grid);
    void _DropRunning(const YWS_INPUT_INFO& input);
    bool _EnsureImage();
    bool _ToPage(float x, float y, YOSPOINT* point);
    YOSRECT _Segment(const YOSPOINT* points, uint32_t count, float width);
    void _DrawInk(Live& live);
    // The rectangle back from the page before the running strokes, and
    // every running stroke drawn again clipped to it.
    void _RedrawInk(const YOSRECT& dirty);
    void _DrawPath(Live& live);
    bool _HasLiveInk() const;
    // A finished object joins the page before the running strokes.
    void _DrawBefore(YOMObject* made);
    void _Flush(const YOSRECT& rect);
    void _SetViewTransform(YGSGraphics* graphics);
    // Window to image coordinates.
    YOSRECT _ToImage(const YOSRECT& rect) const
    {
        return {rect.left - m_fOriginX, rect.top - m_fOriginY, rect.right - m_fOriginX, rect.bottom - m_fOriginY};
    }

    YDKPtr<YOMEditorToolsManager> m_manager;
    YDKPtr<YOMObject> m_page;
    YDKPtr<YOSTransform> m_transform;
    YDKPtr<YOSTransform> m_inverse;
    // Page units to the image's pixels.
    YDKPtr<YOSTransform> m_imageTransform;
    YOMLiveInkPainter* m_pPainter = nullptr;
    float m_fOriginX = 0;
    float m_fOriginY = 0;
    YDKPtr<YWSWindow> m_window;
    YDKPtr<YGSOffScreenGraphics> m_image;
    // The page before the running translucent strokes.
    YDKPtr<YGSOffScreenGraphics> m_before;
    uint32_t m_nWidth = 0;
    uint32_t m_nHeight = 0;
    bool m_bStale = true;
    uint32_t m_nPageDraws = 0;
    std::map<std::vector<int32_t>, Live> m_live;
    uint64_t m_nStarted = 0;
};
