/*
 * Converts between YGSBitmapImage objects and gdkmm pixbufs by way of the GdkPixbuf functions, and
 * finds images by name in a given table or the shared one. An empty reference stands for an image
 * that was not found.
 */
#include "YDKPixbuf.h"

#include <gdkmm/pixbuf.h>

#include "YDKFacilities.h"
#include "YDKGdkPixbuf.h"
#include "YDKImage.h"

Glib::RefPtr<Gdk::Pixbuf> YDKImageToPixbuf(YGSBitmapImage* image)
{
    // The false argument makes the wrapper take over the existing reference instead of adding one
    // that nobody would drop.
    return Glib::wrap(YDKImageToGdkPixbuf(image), false);
}

void YDKPixbufToPixels(const Glib::RefPtr<Gdk::Pixbuf>& pixbuf, uint8_t* destination)
{
    if (pixbuf)
        YDKGdkPixbufToPixels(pixbuf->gobj(), destination);
}

YGSBitmapImage* YDKPixbufToImage(const Glib::RefPtr<Gdk::Pixbuf>& pixbuf)
{
    return pixbuf ? YDKGdkPixbufToImage(pixbuf->gobj()) : nullptr;
}

Glib::RefPtr<Gdk::Pixbuf> YDKGetPixbuf(YGSImageTable* table, const wchar_t* name)
{
    YDKPtr<YGSBitmapImage> image;
    if (!YDKGetImage(name, table, &image))
        return Glib::RefPtr<Gdk::Pixbuf>();
    return YDKImageToPixbuf(image);
}

Glib::RefPtr<Gdk::Pixbuf> YDKGetPixbuf(const wchar_t* name)
{
    if (g_oImageTable.IsNull())
        return Glib::RefPtr<Gdk::Pixbuf>();
    return YDKGetPixbuf(g_oImageTable.Get(), name);
}
