// The screen shade's window: an opaque full-screen cover slid towards one
// edge; the strip it leaves behind is cut out of the window (X Shape), its
// moving edge carries a grip and, while it is closed, four arrows.
#pragma once

#include "YPTBlindToolCommon.h"
#include "YPTCoverWindow.h"

class YPTBlindTool : public YPTCoverWindow, public YPTBlindToolCommon
{
public:
    YPTBlindTool();
    ~YPTBlindTool() override;

    bool ShowCover() override { return Show(); }

    bool Show() override;
    void Close() override;
    bool ApplyOpacity(double value) override;
    void Redraw() override { queue_draw(); }
    void ShowMenu(const YOSPOINT& point) override;
    void UpdateReveal(int32_t oldHorizontal, int32_t oldVertical) override;
    void SetCursor(uint32_t index) override;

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
    void OnMenuButton() override { ShowMenu({0, 0}); }
    void OnExitButton() override { Close(); }

private:
    void RebuildMask();
    void PlaceButtons();
    void ApplyRevealShape();
    void PaintArrows(cairo_t* cr);

    GdkPixmap* m_pMask = nullptr;
    float m_fRowWidth = 0;
    float m_fRowHeight = 0;
    Glib::RefPtr<Gdk::Pixbuf> m_pArrows[4]; // up, down, left, right
};
