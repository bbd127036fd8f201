// Window icons: a top-level's own icon list, and the process's fallback
// icon that every top-level without one of its own shows.
#include <gtk/gtk.h>

#include "YDKGlobals.h"
#include "YWSThreadRule.h"
#include "YWSWindowImpl.h"

namespace
{
// The sizes window lists and task bars ask for.
constexpr int kIconSizes[] = {48, 32, 24, 16};
} // namespace

GList* YWSIconList(GdkPixbuf* picture)
{
    if (picture == nullptr)
        return nullptr;
    const int width = gdk_pixbuf_get_width(picture);
    const int height = gdk_pixbuf_get_height(picture);
    const int side = width > height ? width : height;
    GList* icons = g_list_append(nullptr, g_object_ref(picture));
    for (int size : kIconSizes)
    {
        if (size >= side)
            continue;
        // Kept in proportion: a wide picture becomes a wide icon.
        const int w = width * size / side > 0 ? width * size / side : 1;
        const int h = height * size / side > 0 ? height * size / side : 1;
        if (GdkPixbuf* smaller = gdk_pixbuf_scale_simple(picture, w, h, GDK_INTERP_HYPER))
            icons = g_list_append(icons, smaller);
    }
    return icons;
}

void YWSOfferDefaultIcon(GdkPixbuf* picture)
{
    GList* current = gtk_window_get_default_icon_list();
    if (current != nullptr)
    {
        g_list_free(current);
        return;
    }
    GList* icons = YWSIconList(picture);
    if (icons == nullptr)
        return;
    // Windows shown already that have no icon of their own take it too.
    gtk_window_set_default_icon_list(icons);
    g_list_free_full(icons, g_object_unref);
}

YOSBOOL YWSWindowImpl::SetIcon(YGSBitmapImage* image)
{
    return YWSOnGtkThread(L"SetIcon", [&]() -> YOSBOOL {
        if (!_Usable(L"SetIcon"))
            return 0;
        if (!GTK_IS_WINDOW(m_pOuter))
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"SetIcon on window %u: not a top-level",
                    static_cast<unsigned>(m_nId));
            return 0;
        }
        if (image == nullptr)
        {
            gtk_window_set_icon_list(GTK_WINDOW(m_pOuter), nullptr);
            return 1;
        }
        GdkPixbuf* picture = YWSPixbuf(image);
        if (picture == nullptr)
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"SetIcon on window %u: a picture without pixels",
                    static_cast<unsigned>(m_nId));
            return 0;
        }
        GList* icons = YWSIconList(picture);
        gtk_window_set_icon_list(GTK_WINDOW(m_pOuter), icons);
        g_list_free_full(icons, g_object_unref);
        YWSOfferDefaultIcon(picture);
        g_object_unref(picture);
        return 1;
    });
}
