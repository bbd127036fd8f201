// The platform-free half of the spotlight cover: its settings, their pixel
// geometry on the current screen, and the pointer state machine that moves
// the hole when the cover is dragged and resizes it when its ring is. What
// touches the window system is left to the cover window.
#pragma once

#include <cstdint>
#include <optional>

#include "YOSGeometry.h"

// The stored form of the settings, each value missing or as stored.
struct YPTSpotlightStored
{
    std::optional<int32_t> shape;
    std::optional<int32_t> sizeX;
    std::optional<int32_t> sizeY;
    std::optional<int32_t> transparency;
};

enum : uint32_t
{
    YPT_SPOTLIGHT_IDLE = 0,
    YPT_SPOTLIGHT_OUTSIDE = 1,
    YPT_SPOTLIGHT_RESIZING = 2,
    YPT_SPOTLIGHT_MOVING = 3
};

// The window system's code of the key that keeps a rectangle's proportions.
const uint32_t YPT_PROPORTION_KEY = 78;

class YPTSpotlightToolCommon
{
public:
    // Reads the settings from the user registry (none without a system).
    YPTSpotlightToolCommon();
    // Stores the settings.
    virtual ~YPTSpotlightToolCommon();
    YPTSpotlightToolCommon(const YPTSpotlightToolCommon&) = delete;
    YPTSpotlightToolCommon& operator=(const YPTSpotlightToolCommon&) = delete;

    virtual bool Show() = 0;
    virtual void Close() = 0;
    virtual bool Exit();
    virtual void ShowMenu(const YOSPOINT& point) = 0;
    virtual void RebuildShape() = 0;
    // True on the ring (inside the outer outline).
    virtual bool HitTest(const YOSPOINT& point) = 0;
    virtual void UpdateHole(const YOSPOINT* oldCentre, uint32_t oldHalfWidth, uint32_t oldHalfHeight) = 0;
    virtual void SetScreenSize(const YOSSIZE& size) = 0;
    virtual bool ApplyOpacity() = 0;
    virtual bool SelectPainter(uint32_t shape) = 0;
    virtual void OnDragStart() {}
    virtual void OnDragEnd() {}
    virtual void SetMoveBounds(const YOSRECT*) {}
    virtual void SetCursor(uint32_t zone) = 0;
    // The window system's answer for a key code.
    virtual bool IsKeyDown(uint32_t code) = 0;

    double GetOpacity() const { return m_fOpacity; }
    uint32_t GetShape() const { return m_nShape; }
    double GetMeanSize() const { return (m_fSizeX + m_fSizeY) / 2; }
    double GetSizeX() const { return m_fSizeX; }
    double GetSizeY() const { return m_fSizeY; }
    uint32_t GetState() const { return m_nState; }
    uint32_t GetZone() const { return m_nZone; }
    uint32_t GetHalfWidth() const { return m_nHalfWidth; }
    uint32_t GetHalfHeight() const { return m_nHalfHeight; }
    uint32_t GetBorder() const { return m_nBorder; }
    YOSPOINT GetCentre() const { return {m_fCentreX, m_fCentreY}; }
    YOSSIZE GetScreenSize() const { return {m_fScreenWidth, m_fScreenHeight}; }

    bool SetOpacity(double value);
    bool SetSize(double value);
    bool SetShape(uint32_t shape);
    void UpdateLayout();
    void OnMenuCommand(uint32_t id);

    void OnPrimaryPress(const YOSPOINT& point);
    void OnPrimaryRelease(const YOSPOINT& point);
    void OnSecondaryRelease(const YOSPOINT& point);
    void OnPointerMotion(const YOSPOINT& point);
    void OnCrossing(bool leaving, const YOSPOINT& point);

    // The settings from their stored form, values out of range ignored, and
    // back. Both are what the registry sees.
    void LoadStored(const YPTSpotlightStored& stored);
    YPTSpotlightStored MakeStored() const;

protected:
    // The cover window places the hole and sizes the screen.
    void SetCentre(float x, float y);
    void SetScreenExtent(float width, float height);

private:
    void SetResizing(bool start, const YOSPOINT& point);
    void SetMoving(bool start, const YOSPOINT& point);
    void ResizeTo(const YOSPOINT& point);
    void MoveTo(const YOSPOINT& point);
    void UpdateZone(const YOSPOINT& point);
    uint32_t RingZone(const YOSPOINT& point) const;
    double ShorterSide() const;

    uint32_t m_nState = YPT_SPOTLIGHT_IDLE;
    float m_fLastX = 0;
    float m_fLastY = 0;
    uint32_t m_nZone = 0;
    double m_fOpacity = 0.9;
    uint32_t m_nShape = 1;
    double m_fSizeX = 0.3;
    double m_fSizeY = 0.3;
    double m_fStartSizeX = 0;
    double m_fStartSizeY = 0;
    uint32_t m_nHalfWidth = 0;
    uint32_t m_nHalfHeight = 0;
    double m_fStartDistance = 0;
    double m_fGripX = 0;
    double m_fGripY = 0;
    float m_fCentreX = 0;
    float m_fCentreY = 0;
    uint32_t m_nBorder = 0;
    float m_fScreenWidth = 0;
    float m_fScreenHeight = 0;
};
