// The borderless picture button of the cover windows: one of three images
// (normal, hovered, pressed) painted by itself, so that only the picture
// sits on the dark cover and no frame of the theme.
#pragma once

#include <cairomm/surface.h>
#include <gdkmm/pixbuf.h>
#include <gtkmm/button.h>

class YPTGtkButton : public Gtk::Button
{
public:
    enum Picture
    {
        PICTURE_NORMAL,
        PICTURE_PRESSED,
        PICTURE_HOVER
    };

    YPTGtkButton(const Glib::RefPtr<Gdk::Pixbuf>& normal, const Glib::RefPtr<Gdk::Pixbuf>& pressed,
                 const Glib::RefPtr<Gdk::Pixbuf>& hover);
    ~YPTGtkButton() override = default;

    // Which of the three images the button paints now.
    Picture GetPicture() const { return m_eShown; }

protected:
    bool on_expose_event(GdkEventExpose* event) override;
    bool on_configure_event(GdkEventConfigure* event) override;
    void on_pressed() override;
    void on_released() override;
    void on_enter() override;
    void on_leave() override;

private:
    void ShowPicture(Picture picture);

    Glib::RefPtr<Gdk::Pixbuf> m_pNormal;
    Glib::RefPtr<Gdk::Pixbuf> m_pPressed;
    Glib::RefPtr<Gdk::Pixbuf> m_pHover;
    Cairo::RefPtr<Cairo::ImageSurface> m_pPicture;
    bool m_bHovered = false;
    bool m_bPressed = false;
    Picture m_eShown = PICTURE_NORMAL;
};
