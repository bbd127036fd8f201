#include "YPTSpotlightTool.h"

#include <gdkmm/image.h>

#include <algorithm>
#include <cmath>

#include "YDKGlobals.h"

// After every gtkmm header: Xlib's macros clash with theirs.
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>

YPTSpotlightTool::YPTSpotlightTool()
{
    m_fCornerWidth = m_fMenuWidth + 4 + m_fExitWidth + 50;
    m_fCornerHeight = m_fMenuHeight + 50;
}

YPTSpotlightTool::~YPTSpotlightTool()
{
    FreeMask();
    hide();
    m_pFrame.reset();
}

void YPTSpotlightTool::FreeMask()
{
    if (m_pMask != nullptr)
        g_object_unref(m_pMask);
    m_pMask = nullptr;
}

bool YPTSpotlightTool::Show()
{
    const YOSRECT area = CoverArea();
    const float width = area.right - area.left;
    const float height = area.bottom - area.top;
    SetScreenExtent(width, height);
    SetCentre(width * 0.5f, height * 0.5f);
    SelectPainter(GetShape());
    return ShowOver(area);
}

void YPTSpotlightTool::Close()
{
    RequestShutdown();
}

bool YPTSpotlightTool::ApplyOpacity()
{
    SetWindowOpacity(GetOpacity());
    return true;
}

bool YPTSpotlightTool::SelectPainter(uint32_t shape)
{
    if (YPTSpotlightPainter painter = PainterForShape(shape))
        m_pPainter = painter;
    return true;
}

void YPTSpotlightTool::SetCursor(uint32_t zone)
{
    SetCoverCursor(zone == 0 ? Gdk::ARROW : zone == 1 ? Gdk::HAND1 : Gdk::HAND2);
}

void YPTSpotlightTool::SetScreenSize(const YOSSIZE& size)
{
    const YOSSIZE old = GetScreenSize();
    if (GetState() == YPT_SPOTLIGHT_RESIZING || GetState() == YPT_SPOTLIGHT_MOVING)
        OnPrimaryRelease(PointerNow());
    const YOSPOINT centre = GetCentre();
    if (old.width > 0 && old.height > 0)
        SetCentre(size.width / old.width * centre.x, size.height / old.height * centre.y);
    SetScreenExtent(size.width, size.height);
    UpdateLayout();
    UpdateHole(nullptr, GetHalfWidth(), GetHalfHeight());
}

void YPTSpotlightTool::RebuildShape()
{
    Glib::RefPtr<Gdk::Window> window = get_window();
    if (!window || m_pPainter == nullptr)
        return;
    const int halfWidth = static_cast<int>(GetHalfWidth());
    const int halfHeight = static_cast<int>(GetHalfHeight());
    const int border = static_cast<int>(GetBorder());
    if (halfWidth <= 0 || halfHeight <= 0)
        return;
    // The frame: the cover's grey with the outer outline in blue.
    m_pFrame = Gdk::Pixmap::create(window, 2 * halfWidth + 2, 2 * halfHeight + 2);
    {
        cairo_t* cr = gdk_cairo_create(GDK_DRAWABLE(m_pFrame->gobj()));
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgb(cr, YPT_COVER_GREY, YPT_COVER_GREY, YPT_COVER_GREY);
        cairo_paint(cr);
        m_pPainter(cr, halfWidth + 1, halfHeight + 1, 2 * halfWidth, 2 * halfHeight);
        cairo_destroy(cr);
    }
    // The mask: the inner outline, cut out of the window.
    FreeMask();
    const int width = 2 * (halfWidth - border);
    const int height = 2 * (halfHeight - border);
    if (width <= 0 || height <= 0)
        return;
    m_pMask = gdk_pixmap_new(window->gobj(), width, height, 1);
    cairo_t* cr = gdk_cairo_create(GDK_DRAWABLE(m_pMask));
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    m_pPainter(cr, width / 2, height / 2, width, height);
    cairo_destroy(cr);
}

bool YPTSpotlightTool::HitTest(const YOSPOINT& point)
{
    if (!m_pFrame)
        return false;
    const YOSPOINT centre = GetCentre();
    const int x = static_cast<int>(std::trunc(point.x - centre.x + GetHalfWidth() + 1));
    const int y = static_cast<int>(std::trunc(point.y - centre.y + GetHalfHeight() + 1));
    int width = 0, height = 0;
    m_pFrame->get_size(width, height);
    if (x < 0 || y < 0 || x >= width || y >= height)
        return false;
    Glib::RefPtr<Gdk::Image> image = m_pFrame->get_image(x, y, 1, 1);
    return image && (image->get_pixel(0, 0) & 0xFF) > 0x80;
}

void YPTSpotlightTool::UpdateHole(const YOSPOINT* oldCentre, uint32_t oldHalfWidth, uint32_t oldHalfHeight)
{
    PlaceButtons();
    Glib::RefPtr<Gdk::Window> window = get_window();
    if (!window)
        return;
    const YOSPOINT centre = GetCentre();
    const YOSPOINT old = oldCentre != nullptr ? *oldCentre : centre;
    const float halfWidth = static_cast<float>(GetHalfWidth());
    const float halfHeight = static_cast<float>(GetHalfHeight());
    const float left = std::min(centre.x - halfWidth, old.x - oldHalfWidth) - 1;
    const float top = std::min(centre.y - halfHeight, old.y - oldHalfHeight) - 1;
    const float right = std::max(old.x + oldHalfWidth, centre.x + halfWidth) + 1;
    const float bottom = std::max(old.y + oldHalfHeight, centre.y + halfHeight) + 1;
    queue_draw_area(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                    static_cast<int>(bottom - top));
    // A growing hole is cut before the repaint, any other change after it,
    // so that no stale ring shows through.
    if (oldHalfWidth < GetHalfWidth() && oldHalfHeight < GetHalfHeight())
    {
        ApplyHoleShape(oldCentre, centre);
        window->process_updates(false);
    }
    else
    {
        window->process_updates(false);
        ApplyHoleShape(oldCentre, centre);
    }
}

void YPTSpotlightTool::ApplyHoleShape(const YOSPOINT* oldCentre, const YOSPOINT& newCentre)
{
    Glib::RefPtr<Gdk::Window> window = get_window();
    if (!window)
        return;
    Display* display = GDK_WINDOW_XDISPLAY(window->gobj());
    const ::Window xid = GDK_WINDOW_XID(window->gobj());
    const float a = static_cast<float>(GetHalfWidth()) - GetBorder();
    const float b = static_cast<float>(GetHalfHeight()) - GetBorder();
    const Pixmap mask = m_pMask != nullptr ? GDK_PIXMAP_XID(m_pMask) : None;
    if (oldCentre != nullptr && mask != None)
        XShapeCombineMask(display, xid, ShapeBounding, static_cast<int>(std::trunc(oldCentre->x - a)),
                          static_cast<int>(std::trunc(oldCentre->y - b)), mask, ShapeUnion);
    else
        XShapeCombineMask(display, xid, ShapeBounding, 0, 0, None, ShapeSet);
    if (mask != None)
        XShapeCombineMask(display, xid, ShapeBounding, static_cast<int>(std::trunc(newCentre.x - a)),
                          static_cast<int>(std::trunc(newCentre.y - b)), mask, ShapeSubtract);
}

void YPTSpotlightTool::PlaceButtons()
{
    const YOSSIZE screen = GetScreenSize();
    const YOSPOINT centre = GetCentre();
    const float holeLeft = centre.x - GetHalfWidth();
    const float holeRight = centre.x + GetHalfWidth();
    const float holeTop = centre.y - GetHalfHeight();
    const float holeBottom = centre.y + GetHalfHeight();
    const float w = m_fCornerWidth;
    const float h = m_fCornerHeight;
    float x = 25, y = 25;
    if (holeRight < screen.width - w || holeTop > h)
        x = screen.width - w + 25;
    else if (holeLeft > w)
        x = 25;
    else if (holeBottom < screen.height - h)
        y = screen.height - h + 25;
    MoveButtons(std::trunc(x), std::trunc(y));
}

void YPTSpotlightTool::ShowMenu(const YOSPOINT&)
{
    Gtk::Menu* menu = NewMenu();
    const uint32_t shape = GetShape();
    Gtk::Menu* shapes = AddSubmenu(menu, L"STR_SHAPE");
    const wchar_t* shapeKeys[] = {L"STR_CIRCLE",    L"STR_SQUARE",    L"STR_ROUNDEDSQUARE",
                                  L"STR_STAR",      L"STR_RECTANGLE", L"STR_ROUNDEDRECTANGLE"};
    for (uint32_t i = 0; i < 6; ++i)
    {
        if (i == 4)
            AddSeparator(shapes);
        AddMenuItem(shapes, MenuText(shapeKeys[i]), 200 + i, true, shape == i + 1);
    }
    Gtk::Menu* sizes = AddSubmenu(menu, L"STR_SIZE");
    const wchar_t* sizeKeys[] = {L"STR_SMALLEST", L"STR_SMALLER", L"STR_MEDIUM", L"STR_LARGER", L"STR_LARGEST"};
    const double sizeValues[] = {0.1, 0.3, 0.5, 0.7, 0.9};
    bool known = false;
    for (uint32_t i = 0; i < 5; ++i)
    {
        known = known || GetSizeX() == sizeValues[i];
        AddMenuItem(sizes, MenuText(sizeKeys[i]), 300 + i, true, GetSizeX() == sizeValues[i]);
    }
    if (!known)
    {
        AddSeparator(sizes);
        AddMenuItem(sizes, MenuText(L"STR_OTHER_SIZE"), 305, true, true);
    }
    AddOpacityMenu(menu, 400, GetOpacity());
    AddSeparator(menu);
    AddMenuItem(menu, MenuText(L"STR_EXIT"), 100, false, false);
    PopupMenu();
}

bool YPTSpotlightTool::on_enter_notify_event(GdkEventCrossing* event)
{
    OnCrossing(false, {static_cast<float>(event->x), static_cast<float>(event->y)});
    return Gtk::Window::on_enter_notify_event(event);
}

bool YPTSpotlightTool::on_leave_notify_event(GdkEventCrossing* event)
{
    OnCrossing(true, {static_cast<float>(event->x), static_cast<float>(event->y)});
    return Gtk::Window::on_leave_notify_event(event);
}

bool YPTSpotlightTool::on_expose_event(GdkEventExpose* event)
{
    Glib::RefPtr<Gdk::Window> window = get_window();
    if (window && m_pFrame)
    {
        cairo_t* cr = gdk_cairo_create(window->gobj());
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_rectangle(cr, event->area.x, event->area.y, event->area.width, event->area.height);
        cairo_clip(cr);
        const YOSPOINT centre = GetCentre();
        const double halfWidth = GetHalfWidth();
        const double halfHeight = GetHalfHeight();
        gdk_cairo_set_source_pixmap(cr, m_pFrame->gobj(), centre.x - halfWidth - 1, centre.y - halfHeight - 1);
        cairo_rectangle(cr, centre.x - halfWidth, centre.y - halfHeight, 2 * halfWidth, 2 * halfHeight);
        cairo_clip(cr);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    return Gtk::Window::on_expose_event(event);
}

bool YPTSpotlightTool::on_configure_event(GdkEventConfigure* event)
{
    SetScreenSize({static_cast<float>(event->width), static_cast<float>(event->height)});
    ApplyCoverHints(event, GetOpacity());
    return Gtk::Window::on_configure_event(event);
}
