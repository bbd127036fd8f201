#include "YPTGtkButton.h"

#include <gdkmm/cursor.h>
#include <gdkmm/general.h>

YPTGtkButton::YPTGtkButton(const Glib::RefPtr<Gdk::Pixbuf>& normal, const Glib::RefPtr<Gdk::Pixbuf>& pressed,
                           const Glib::RefPtr<Gdk::Pixbuf>& hover)
    : m_pNormal(normal), m_pPressed(pressed), m_pHover(hover)
{
    ShowPicture(PICTURE_NORMAL);
    if (m_pNormal)
        set_size_request(m_pNormal->get_width(), m_pNormal->get_height());
}

void YPTGtkButton::ShowPicture(Picture picture)
{
    m_eShown = picture;
    const Glib::RefPtr<Gdk::Pixbuf>& image =
        picture == PICTURE_PRESSED ? m_pPressed : picture == PICTURE_HOVER ? m_pHover : m_pNormal;
    if (!image)
    {
        m_pPicture.clear();
        queue_draw();
        return;
    }
    // An image without alpha is painted opaque; one with alpha blends.
    m_pPicture = Cairo::ImageSurface::create(image->get_has_alpha() ? Cairo::FORMAT_ARGB32 : Cairo::FORMAT_RGB24,
                                             image->get_width(), image->get_height());
    Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create(m_pPicture);
    Gdk::Cairo::set_source_pixbuf(cr, image, 0, 0);
    cr->paint();
    queue_draw();
}

bool YPTGtkButton::on_expose_event(GdkEventExpose* event)
{
    Glib::RefPtr<Gdk::Window> window = get_window();
    if (!window || !m_pPicture)
        return true;
    Cairo::RefPtr<Cairo::Context> cr = window->create_cairo_context();
    cr->rectangle(event->area.x, event->area.y, event->area.width, event->area.height);
    cr->clip();
    cr->save();
    const Gtk::Allocation allocation = get_allocation();
    cr->set_source(m_pPicture, allocation.get_x(), allocation.get_y());
    cr->paint();
    cr->restore();
    return true;
}

bool YPTGtkButton::on_configure_event(GdkEventConfigure* event)
{
    if (Glib::RefPtr<Gdk::Window> window = get_window())
        window->set_cursor(Gdk::Cursor(Gdk::ARROW));
    return Gtk::Button::on_configure_event(event);
}

void YPTGtkButton::on_enter()
{
    m_bHovered = true;
    ShowPicture(m_bPressed ? PICTURE_PRESSED : PICTURE_HOVER);
    Gtk::Button::on_enter();
}

void YPTGtkButton::on_leave()
{
    m_bHovered = false;
    ShowPicture(m_bPressed ? PICTURE_PRESSED : PICTURE_NORMAL);
    Gtk::Button::on_leave();
}

void YPTGtkButton::on_pressed()
{
    m_bPressed = true;
    ShowPicture(PICTURE_PRESSED);
    Gtk::Button::on_pressed();
}

void YPTGtkButton::on_released()
{
    m_bPressed = false;
    ShowPicture(m_bHovered ? PICTURE_HOVER : PICTURE_NORMAL);
    Gtk::Button::on_released();
}
