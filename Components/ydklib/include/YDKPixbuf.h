// Bridges between the graphics service's bitmap images and GTK pixbufs, for
// windows and dialogs that draw with GTK. On the GTK thread only.
//
// Graphics-service pixels are blue, green, red, alpha; pixbuf pixels red,
// green, blue, alpha; both with straight alpha.
#pragma once

#include <glibmm/refptr.h>

#include <cstdint>

#include "YDKGdkPixbuf.h"

namespace Gdk
{
class Pixbuf;
}
class YGSBitmapImage;
class YGSImageTable;

// An RGBA pixbuf owning a copy of the image's pixels; empty for null.
Glib::RefPtr<Gdk::Pixbuf> YDKImageToPixbuf(YGSBitmapImage* image);
// Fills width x height x 4 bytes with graphics-service pixels, following
// the pixbuf's row stride; a pixbuf without alpha comes out opaque.
void YDKPixbufToPixels(const Glib::RefPtr<Gdk::Pixbuf>& pixbuf, uint8_t* destination);
// A new bitmap image (one reference) of the pixbuf's pixels; null for an
// empty pixbuf or without the graphics factory.
YGSBitmapImage* YDKPixbufToImage(const Glib::RefPtr<Gdk::Pixbuf>& pixbuf);
// A named image of the table (or of the module's own table) as a pixbuf;
// empty when there is no table or no such image.
Glib::RefPtr<Gdk::Pixbuf> YDKGetPixbuf(YGSImageTable* table, const wchar_t* name);
Glib::RefPtr<Gdk::Pixbuf> YDKGetPixbuf(const wchar_t* name);
