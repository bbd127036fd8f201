// The platform functions that speak GDK and Pango, apart from the others so
// that code using only those does not pull the toolkit in.
#include <gdk/gdk.h>
#include <gdkmm/color.h>
#include <glibmm/ustring.h>
#include <pango/pango.h>

#include "YDKPlatform.h"

Gdk::Color YDKColorFromRGB(uint32_t rgb)
{
    Gdk::Color color;
    auto channel = [rgb](int shift) { return static_cast<gushort>((((rgb >> shift) & 0xFF) << 8) | 0xFF); };
    color.set_rgb(channel(16), channel(8), channel(0));
    return color;
}

uint32_t YDKColorToARGB(const Gdk::Color& color)
{
    return 0xFF000000u | (static_cast<uint32_t>(color.get_red() >> 8) << 16) |
           (static_cast<uint32_t>(color.get_green() >> 8) << 8) | static_cast<uint32_t>(color.get_blue() >> 8);
}

Glib::ustring YDKGetFontFamily(const Glib::ustring& description)
{
    GdkScreen* screen = gdk_screen_get_default();
    if (screen == nullptr)
        return description;
    PangoContext* context = gdk_pango_context_get_for_screen(screen);
    if (context == nullptr)
        return description;
    Glib::ustring family = description;
    PangoFontDescription* wanted = pango_font_description_from_string(description.c_str());
    if (PangoFont* font = pango_context_load_font(context, wanted))
    {
        PangoFontDescription* loaded = pango_font_describe(font);
        if (const char* name = pango_font_description_get_family(loaded))
            family = name;
        pango_font_description_free(loaded);
        g_object_unref(font);
    }
    pango_font_description_free(wanted);
    g_object_unref(context);
    return family;
}
