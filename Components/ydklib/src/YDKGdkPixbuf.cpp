#include "YDKGdkPixbuf.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>
#include <vector>

#include "YDKFacilities.h"
#include "YDKImage.h"

void YDKSwapRedBlue(uint32_t width, uint32_t height, const uint8_t* source, uint8_t* destination)
{
    if (source == nullptr || destination == nullptr)
        return;
    const size_t count = size_t(width) * size_t(height);
    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t* in = source + i * 4;
        uint8_t* to = destination + i * 4;
        const uint8_t b0 = in[0], b1 = in[1], b2 = in[2], b3 = in[3];
        to[0] = b2;
        to[1] = b1;
        to[2] = b0;
        to[3] = b3;
    }
}

GdkPixbuf* YDKImageToGdkPixbuf(YGSBitmapImage* image)
{
    if (image == nullptr)
        return nullptr;
    const uint32_t w = image->GetWidth();
    const uint32_t h = image->GetHeight();
    if (w == 0 || h == 0)
        return nullptr;
    guint8* pixels = new guint8[size_t(w) * h * 4];
    if (!image->GetPixelData(pixels))
    {
        delete[] pixels;
        return nullptr;
    }
    YDKSwapRedBlue(w, h, pixels, pixels);
    return gdk_pixbuf_new_from_data(
        pixels, GDK_COLORSPACE_RGB, TRUE, 8, int(w), int(h), int(w * 4),
        [](guchar* data, gpointer) { delete[] data; }, nullptr);
}

void YDKGdkPixbufToPixels(GdkPixbuf* pixbuf, uint8_t* destination)
{
    if (pixbuf == nullptr || destination == nullptr)
        return;
    const int w = gdk_pixbuf_get_width(pixbuf);
    const int h = gdk_pixbuf_get_height(pixbuf);
    GdkPixbuf* source = pixbuf;
    if (gdk_pixbuf_get_n_channels(pixbuf) != 4 || !gdk_pixbuf_get_has_alpha(pixbuf) ||
        gdk_pixbuf_get_bits_per_sample(pixbuf) != 8)
    {
        // The copy makes the added alpha opaque.
        source = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, w, h);
        if (source == nullptr)
            return;
        gdk_pixbuf_fill(source, 0x000000FF);
        gdk_pixbuf_copy_area(pixbuf, 0, 0, w, h, source, 0, 0);
    }
    // A sub-pixbuf's rows lie further apart than its width.
    const int stride = gdk_pixbuf_get_rowstride(source);
    const guint8* rows = gdk_pixbuf_get_pixels(source);
    const size_t rowBytes = size_t(w) * 4;
    if (stride == int(rowBytes))
        YDKSwapRedBlue(uint32_t(w), uint32_t(h), rows, destination);
    else
        for (int y = 0; y < h; ++y)
            YDKSwapRedBlue(uint32_t(w), 1, rows + size_t(y) * size_t(stride), destination + size_t(y) * rowBytes);
    if (source != pixbuf)
        g_object_unref(source);
}

YGSBitmapImage* YDKGdkPixbufToImage(GdkPixbuf* pixbuf)
{
    if (pixbuf == nullptr || g_oGraphicsFactory.IsNull())
        return nullptr;
    const uint32_t w = uint32_t(gdk_pixbuf_get_width(pixbuf));
    const uint32_t h = uint32_t(gdk_pixbuf_get_height(pixbuf));
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    YDKGdkPixbufToPixels(pixbuf, pixels.data());
    YGSBitmapImage* image = nullptr;
    if (!g_oGraphicsFactory->CreateBitmapImageFromData(w, h, pixels.data(), &image))
        return nullptr;
    return image;
}
