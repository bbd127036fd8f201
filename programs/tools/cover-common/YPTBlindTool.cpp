/*
 * Connects window events to the shade logic of YPTBlindToolCommon and turns its offsets into
 * pixels on the screen. Pointer events reach the base, which changes an offset and calls back
 * UpdateReveal; that builds a mask the size of the uncovered strip, moves the buttons and
 * subtracts the mask from the window's shape. Exposes then paint the grip and the arrows on what
 * remains. A configure event supplies the screen size this geometry rests on, so until one has
 * arrived the strip is empty.
 */
#include "YPTBlindTool.h"

#include <gdkmm/general.h>

#include <algorithm>
#include <cmath>

#include "YDKPixbuf.h"

// After every gtkmm header: Xlib's macros clash with theirs.
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>

namespace
{
// The arrows in the order of their direction bits as drawn.
const uint32_t kArrowBits[4] = {YPT_SHADE_UP, YPT_SHADE_DOWN, YPT_SHADE_LEFT, YPT_SHADE_RIGHT};
} // namespace

YPTBlindTool::YPTBlindTool()
{
    // The 4 pixels beyond the two button widths belong to the row, because ButtonsOrigin subtracts
    // the whole width from the right edge.
    m_fRowWidth = m_fMenuWidth + 4 + m_fExitWidth;
    m_fRowHeight = std::max(m_fMenuHeight, m_fExitHeight);
    // Same order as kArrowBits: PaintArrows uses one index for both arrays.
    m_pArrows[0] = YDKGetPixbuf(L"IMAGE_ARROW_UP");
    m_pArrows[1] = YDKGetPixbuf(L"IMAGE_ARROW_DOWN");
    m_pArrows[2] = YDKGetPixbuf(L"IMAGE_ARROW_LEFT");
    m_pArrows[3] = YDKGetPixbuf(L"IMAGE_ARROW_RIGHT");
}

YPTBlindTool::~YPTBlindTool()
{
    if (m_pMask != nullptr)
        g_object_unref(m_pMask);
    m_pMask = nullptr;
    hide();
    for (Glib::RefPtr<Gdk::Pixbuf>& arrow : m_pArrows)
        arrow.reset();
}

bool YPTBlindTool::Show()
{
    return ShowOver(CoverArea());
}

void YPTBlindTool::Close()
{
    // The window is not deleted here; YPTCoverManager::CleanupWindow does that.
    RequestShutdown();
}

bool YPTBlindTool::ApplyOpacity(double value)
{
    SetWindowOpacity(value);
    return true;
}

void YPTBlindTool::SetCursor(uint32_t index)
{
    SetCoverCursor(index == 0 ? Gdk::ARROW : index == 1 ? Gdk::FLEUR : index <= 3 ? Gdk::HAND2 : Gdk::HAND1);
}

void YPTBlindTool::UpdateReveal(int32_t, int32_t)
{
    // The mask must be new before ApplyRevealShape subtracts it. The old offsets go unused, since
    // the strip is worked out afresh each time.
    RebuildMask();
    PlaceButtons();
    ApplyRevealShape();
}

void YPTBlindTool::RebuildMask()
{
    if (m_pMask != nullptr)
        g_object_unref(m_pMask);
    m_pMask = nullptr;
    Glib::RefPtr<Gdk::Window> window = get_window();
    const YPTPixelRect strip = RevealedStrip();
    // A null mask makes ApplyRevealShape restore the full rectangle and cut nothing, which is how
    // a shade pulled back to closed becomes whole again.
    if (!window || strip.width <= 0 || strip.height <= 0)
        return;
    // One bit per pixel, as X Shape requires. A new pixmap has undefined contents, so it is
    // painted full: every set bit is a pixel to cut.
    m_pMask = gdk_pixmap_new(window->gobj(), strip.width, strip.height, 1);
    cairo_t* cr = gdk_cairo_create(GDK_DRAWABLE(m_pMask));
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
}

void YPTBlindTool::ApplyRevealShape()
{
    Glib::RefPtr<Gdk::Window> window = get_window();
    if (!window)
        return;
    // The reset and the new cut reach the screen together.
    window->freeze_updates();
    Display* display = GDK_WINDOW_XDISPLAY(window->gobj());
    const ::Window xid = GDK_WINDOW_XID(window->gobj());
    // Without this reset the cuts would add up: a strip shrinking from 300 to 200 pixels would
    // leave the 100 between them open.
    XShapeCombineMask(display, xid, ShapeBounding, 0, 0, None, ShapeSet);
    if (m_pMask != nullptr)
    {
        const YPTPixelRect strip = RevealedStrip();
        XShapeCombineMask(display, xid, ShapeBounding, strip.x, strip.y, GDK_PIXMAP_XID(m_pMask), ShapeSubtract);
    }
    window->thaw_updates();
}

void YPTBlindTool::PlaceButtons()
{
    const YOSPOINT origin = ButtonsOrigin(m_fRowWidth);
    MoveButtons(origin.x, origin.y);
}

void YPTBlindTool::PaintArrows(cairo_t* cr)
{
    // YPT_SHADE_UNCHOSEN is 255 and so contains all four bits; YPT_SHADE_LEFT is 4 and matches the
    // left arrow alone.
    const uint32_t direction = GetDirection();
    for (uint32_t i = 0; i < 4; ++i)
    {
        const Glib::RefPtr<Gdk::Pixbuf>& arrow = m_pArrows[i];
        if ((direction & kArrowBits[i]) == 0 || !arrow)
            continue;
        const YOSPOINT at = ArrowOrigin(kArrowBits[i], arrow->get_width(), arrow->get_height());
        gdk_cairo_set_source_pixbuf(cr, arrow->gobj(), at.x, at.y);
        cairo_paint(cr);
    }
}

void YPTBlindTool::ShowMenu(const YOSPOINT&)
{
    Gtk::Menu* menu = NewMenu();
    // The ids come back through OnMenuCommand, which reads 200 to 203 as opacities and 100 as
    // close; change them in both places.
    AddOpacityMenu(menu, 200, GetOpacity());
    AddSeparator(menu);
    AddMenuItem(menu, MenuText(L"STR_EXIT"), 100, false, false);
    PopupMenu();
}

bool YPTBlindTool::on_enter_notify_event(GdkEventCrossing* event)
{
    OnCrossing(false);
    return Gtk::Window::on_enter_notify_event(event);
}

bool YPTBlindTool::on_leave_notify_event(GdkEventCrossing* event)
{
    OnCrossing(true);
    return Gtk::Window::on_leave_notify_event(event);
}

bool YPTBlindTool::on_expose_event(GdkEventExpose* event)
{
    Glib::RefPtr<Gdk::Window> window = get_window();
    if (window)
    {
        cairo_t* cr = gdk_cairo_create(window->gobj());
        cairo_rectangle(cr, event->area.x, event->area.y, event->area.width, event->area.height);
        cairo_clip(cr);
        const YPTShadeGrip grip = Grip();
        if (grip.shown)
        {
            // Each pair is a line's position and its grey level. With the shade 300 pixels to the
            // right, the light line fills columns 300 to 302 and the dark one 309 to 311.
            const double lines[2][2] = {{static_cast<double>(grip.light), 112.0 / 255},
                                        {static_cast<double>(grip.dark), 48.0 / 255}};
            for (const auto& line : lines)
            {
                cairo_set_source_rgb(cr, line[1], line[1], line[1]);
                if (grip.rows)
                    cairo_rectangle(cr, event->area.x, line[0], event->area.width, 3);
                else
                    cairo_rectangle(cr, line[0], event->area.y, 3, event->area.height);
                cairo_fill(cr);
            }
        }
        PaintArrows(cr);
        cairo_destroy(cr);
    }
    return Gtk::Window::on_expose_event(event);
}

bool YPTBlindTool::on_configure_event(GdkEventConfigure* event)
{
    // Ends a running drag and recomputes the strip for the new size, so it comes before the cursor
    // is set back to four-way.
    ResizeScreen(static_cast<float>(event->width), static_cast<float>(event->height), PointerNow());
    ApplyCoverHints(event, GetOpacity());
    SetCursor(1);
    return Gtk::Window::on_configure_event(event);
}
