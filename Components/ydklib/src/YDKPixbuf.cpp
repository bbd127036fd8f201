#include "YDKPixbuf.h"

#include <gdkmm/pixbuf.h>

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

Glib::RefPtr<Gdk::Pixbuf> YDKImageToPixbuf(YGSBitmapImage* image)
{
    if (image == nullptr)
        return Glib::RefPtr<Gdk::Pixbuf>();
    const uint32_t w = image->GetWidth();
    const uint32_t h = image->GetHeight();
    if (w == 0 || h == 0)
        return Glib::RefPtr<Gdk::Pixbuf>();
    guint8* pixels = new guint8[size_t(w) * h * 4];
    if (!image->GetPixelData(pixels))
    {
        delete[] pixels;
        return Glib::RefPtr<Gdk::Pixbuf>();
    }
    YDKSwapRedBlue(w, h, pixels, pixels);
    return Gdk::Pixbuf::create_from_data(pixels, Gdk::COLORSPACE_RGB, true, 8, int(w), int(h), int(w * 4),
                                         [](const guint8* data) { delete[] data; });
}

void YDKPixbufToPixels(const Glib::RefPtr<Gdk::Pixbuf>& pixbuf, uint8_t* destination)
{
    if (!pixbuf || destination == nullptr)
        return;
    const int w = pixbuf->get_width();
    const int h = pixbuf->get_height();
    Glib::RefPtr<Gdk::Pixbuf> source = pixbuf;
    if (pixbuf->get_n_channels() != 4 || !pixbuf->get_has_alpha() || pixbuf->get_bits_per_sample() != 8)
    {
        // copy_area makes the added alpha opaque.
        source = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, w, h);
        source->fill(0x000000FF);
        pixbuf->copy_area(0, 0, w, h, source, 0, 0);
    }
    // A sub-pixbuf's rows lie further apart than its width.
    const int stride = source->get_rowstride();
    const guint8* rows = source->get_pixels();
    const size_t rowBytes = size_t(w) * 4;
    if (stride == int(rowBytes))
    {
        YDKSwapRedBlue(uint32_t(w), uint32_t(h), rows, destination);
        return;
    }
    for (int y = 0; y < h; ++y)
        YDKSwapRedBlue(uint32_t(w), 1, rows + size_t(y) * size_t(stride), destination + size_t(y) * rowBytes);
}

YGSBitmapImage* YDKPixbufToImage(const Glib::RefPtr<Gdk::Pixbuf>& pixbuf)
{
    if (!pixbuf || g_oGraphicsFactory.IsNull())
        return nullptr;
    const uint32_t w = uint32_t(pixbuf->get_width());
    const uint32_t h = uint32_t(pixbuf->get_height());
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    YDKPixbufToPixels(pixbuf, pixels.data());
    YGSBitmapImage* image = nullptr;
    if (!g_oGraphicsFactory->CreateBitmapImageFromData(w, h, pixels.data(), &image))
        return nullptr;
    return image;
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
