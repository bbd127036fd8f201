// The spotlight's window: the dark full-screen cover with the shaped hole
// cut out of it (X Shape), the ring around the hole that resizes it, and
// the two buttons at a corner away from the hole.
#pragma once

#include <gdkmm/pixmap.h>

#include "YPTCoverWindow.h"
#include "YPTSpotlightPainters.h"
#include "YPTSpotlightToolCommon.h"

// Joins the window to the shared pointer logic inherited from its second base. The window's
// pointer and menu callbacks are passed straight to that logic, which answers through the virtual
// methods overridden here for hit testing, the cursor, opacity and the hole's redraw. The exit
// button closes directly, while the menu's exit command gets to Close through Exit. On destruction
// this class and its members go first, then the logic base stores the settings, and the window
// base goes last.
class YPTSpotlightTool : public YPTCoverWindow, public YPTSpotlightToolCommon
{
public:
    YPTSpotlightTool();
    ~YPTSpotlightTool() override;

    bool ShowCover() override { return Show(); }

    bool Show() override;
    void Close() override;
    void ShowMenu(const YOSPOINT& point) override;
    void RebuildShape() override;
    bool HitTest(const YOSPOINT& point) override;
    void UpdateHole(const YOSPOINT* oldCentre, uint32_t oldHalfWidth, uint32_t oldHalfHeight) override;
    void SetScreenSize(const YOSSIZE& size) override;
    bool ApplyOpacity() override;
    bool SelectPainter(uint32_t shape) override;
    void SetCursor(uint32_t zone) override;
    bool IsKeyDown(uint32_t code) override { return KeyHeld(code); }

protected:
    bool on_expose_event(GdkEventExpose* event) override;
    bool on_enter_notify_event(GdkEventCrossing* event) override;
    bool on_leave_notify_event(GdkEventCrossing* event) override;
    bool on_configure_event(GdkEventConfigure* event) override;

    void OnCoverPrimaryPress(const YOSPOINT& point) override { OnPrimaryPress(point); }
    void OnCoverPrimaryRelease(const YOSPOINT& point) override { OnPrimaryRelease(point); }
    void OnCoverSecondaryRelease(const YOSPOINT& point) override { OnSecondaryRelease(point); }
    void OnCoverMotion(const YOSPOINT& point) override { OnPointerMotion(point); }
    void OnCoverMenuCommand(uint32_t id) override { OnMenuCommand(id); }
    // The button gives no pointer position, so the menu gets the origin.
    void OnMenuButton() override { ShowMenu({0, 0}); }
    void OnExitButton() override { Close(); }

private:
    void PlaceButtons();
    void ApplyHoleShape(const YOSPOINT* oldCentre, const YOSPOINT& newCentre);
    void FreeMask();

    YPTSpotlightPainter m_pPainter = nullptr;
    // A plain pointer, unlike the frame below, so its own destruction releases nothing.
    GdkPixmap* m_pMask = nullptr;
    Glib::RefPtr<Gdk::Pixmap> m_pFrame;
    float m_fCornerWidth = 0;
    float m_fCornerHeight = 0;
};
