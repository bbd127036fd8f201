// The platform-free half of the screen shade: an opaque cover slid towards
// one edge at a time, never more than 90 % of the screen, and the pixel
// geometry that follows from its offset (the uncovered strip, the grip, the
// buttons, the arrows). The window draws and cuts what this reckons.
#pragma once

#include <cstdint>

#include "YOSGeometry.h"

enum : uint32_t
{
    YPT_SHADE_IDLE = 0,
    YPT_SHADE_OUTSIDE = 1,
    YPT_SHADE_DRAGGING = 2
};

// Directions, also the set of arrows drawn; none chosen draws all four.
enum : uint32_t
{
    YPT_SHADE_RIGHT = 1,
    YPT_SHADE_DOWN = 2,
    YPT_SHADE_LEFT = 4,
    YPT_SHADE_UP = 8,
    YPT_SHADE_UNCHOSEN = 255
};

// A strip of whole pixels; empty when width or height is 0.
struct YPTPixelRect
{
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

// The grip's two lines, 3 pixels each: rows when `rows`, else columns.
struct YPTShadeGrip
{
    bool shown;
    bool rows;
    int32_t light;
    int32_t dark;
};

class YPTBlindToolCommon
{
public:
    YPTBlindToolCommon() = default;
    virtual ~YPTBlindToolCommon() = default;
    YPTBlindToolCommon(const YPTBlindToolCommon&) = delete;
    YPTBlindToolCommon& operator=(const YPTBlindToolCommon&) = delete;

    virtual bool Show() = 0;
    virtual void Close() = 0;
    virtual bool Exit();
    virtual bool ApplyOpacity(double value) = 0;
    virtual void OnShadeChanged() {}
    virtual void Redraw() = 0;
    virtual void ShowMenu(const YOSPOINT& point) = 0;
    virtual void UpdateReveal(int32_t oldHorizontal, int32_t oldVertical) = 0;
    virtual void OnDragStart() {}
    virtual void OnDragEnd() {}
    // 0 arrow, 1 four-way, 2 and 3 the hand of a vertical or horizontal drag.
    virtual void SetCursor(uint32_t index) = 0;

    double GetOpacity() const { return m_fOpacity; }
    bool SetOpacity(double value);
    void OnMenuCommand(uint32_t id);

    uint32_t GetState() const { return m_nState; }
    uint32_t GetDirection() const { return m_nDirection; }
    int32_t GetHorizontalOffset() const { return m_nHorizontal; }
    int32_t GetVerticalOffset() const { return m_nVertical; }
    YOSSIZE GetScreenSize() const { return {m_fScreenWidth, m_fScreenHeight}; }

    // A press on the topmost row starts no drag.
    void OnPrimaryPress(const YOSPOINT& point);
    void OnPrimaryRelease(const YOSPOINT& point);
    void OnSecondaryRelease(const YOSPOINT& point);
    void OnPointerMotion(const YOSPOINT& point);
    void OnCrossing(bool leaving);
    // The window's new size: a drag in progress ends where the pointer is;
    // the offsets stay in pixels.
    void ResizeScreen(float width, float height, const YOSPOINT& pointer);

    // The uncovered strip cut out of the window (the topmost row stays).
    YPTPixelRect RevealedStrip() const;
    YPTShadeGrip Grip() const;
    // Top-left corner of the button row of the given size.
    YOSPOINT ButtonsOrigin(float rowWidth) const;
    // Top-left corner of the arrow of one direction bit and image size.
    YOSPOINT ArrowOrigin(uint32_t bit, int32_t width, int32_t height) const;

private:
    void SetDragging(bool start, const YOSPOINT& point);
    void DragTo(const YOSPOINT& point);

    uint32_t m_nState = YPT_SHADE_IDLE;
    float m_fLastX = 0;
    float m_fLastY = 0;
    double m_fOpacity = 1.0;
    uint32_t m_nDirection = YPT_SHADE_UNCHOSEN;
    int32_t m_nHorizontal = 0;
    int32_t m_nVertical = 0;
    float m_fScreenWidth = 0;
    float m_fScreenHeight = 0;
};
