// Bridges between the graphics service's bitmap images and GDK pixbufs in
// GDK's C interface, for code that does not load the C++ binding
// (YDKPixbuf.h has the binding's forms). On the GTK thread only.
//
// Graphics-service pixels are blue, green, red, alpha; pixbuf pixels red,
// green, blue, alpha; both with straight alpha.
#pragma once

#include <cstdint>

typedef struct _GdkPixbuf GdkPixbuf;
class YGSBitmapImage;

// Writes width x height pixels with bytes 0 and 2 exchanged; source and
// destination may be the same array.
void YDKSwapRedBlue(uint32_t width, uint32_t height, const uint8_t* source, uint8_t* destination);
// A new RGBA pixbuf (one reference) owning a copy of the image's pixels;
// null for null or an empty image.
GdkPixbuf* YDKImageToGdkPixbuf(YGSBitmapImage* image);
// Fills width x height x 4 bytes with graphics-service pixels, following
// the pixbuf's row stride; a pixbuf without alpha comes out opaque.
void YDKGdkPixbufToPixels(GdkPixbuf* pixbuf, uint8_t* destination);
// A new bitmap image (one reference) of the pixbuf's pixels; null for a
// null pixbuf or without the graphics factory.
YGSBitmapImage* YDKGdkPixbufToImage(GdkPixbuf* pixbuf);
