// Pictures found on the screen as a person finds them: where a picture (a
// button's image, a caption drawn by the test) shows in a screenshot.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace yoreltest
{
// Where the picture shows in the image (its top left corner); x -1 when it
// does not show there. Only the picture's opaque pixels are compared: where
// it is see-through the button shows its own ground, lighter or darker as
// the button is checked or not. One pixel in fifty may be off.
struct Found
{
    int x = -1, y = -1;
};

inline Found FindPicture(const std::string& image, const std::string& picture)
{
    Found found;
    GdkPixbuf* shot = gdk_pixbuf_new_from_file(image.c_str(), nullptr);
    GdkPixbuf* mark = gdk_pixbuf_new_from_file(picture.c_str(), nullptr);
    struct Pixel
    {
        int x, y;
        const guchar* rgb;
    };
    std::vector<Pixel> opaque;
    if (shot != nullptr && mark != nullptr && gdk_pixbuf_get_bits_per_sample(shot) == 8 &&
        gdk_pixbuf_get_bits_per_sample(mark) == 8)
    {
        const int markChannels = gdk_pixbuf_get_n_channels(mark);
        const bool alpha = gdk_pixbuf_get_has_alpha(mark) != FALSE;
        for (int y = 0; y < gdk_pixbuf_get_height(mark); ++y)
            for (int x = 0; x < gdk_pixbuf_get_width(mark); ++x)
            {
                const guchar* at = gdk_pixbuf_get_pixels(mark) + y * gdk_pixbuf_get_rowstride(mark) + x * markChannels;
                if (!alpha || at[3] == 255)
                    opaque.push_back(Pixel{x, y, at});
            }
    }
    if (!opaque.empty())
    {
        const int channels = gdk_pixbuf_get_n_channels(shot), stride = gdk_pixbuf_get_rowstride(shot);
        const guchar* pixels = gdk_pixbuf_get_pixels(shot);
        const size_t allowed = opaque.size() / 50;
        for (int y = 0; found.x < 0 && y + gdk_pixbuf_get_height(mark) <= gdk_pixbuf_get_height(shot); ++y)
            for (int x = 0; found.x < 0 && x + gdk_pixbuf_get_width(mark) <= gdk_pixbuf_get_width(shot); ++x)
            {
                size_t off = 0;
                for (size_t i = 0; i < opaque.size() && off <= allowed; ++i)
                {
                    const guchar* seen = pixels + (y + opaque[i].y) * stride + (x + opaque[i].x) * channels;
                    for (int c = 0; c < 3; ++c)
                        if (std::abs(static_cast<int>(seen[c]) - static_cast<int>(opaque[i].rgb[c])) > 16)
                        {
                            ++off;
                            break;
                        }
                }
                if (off <= allowed)
                    found = Found{x, y};
            }
    }
    if (shot != nullptr)
        g_object_unref(shot);
    if (mark != nullptr)
        g_object_unref(mark);
    return found;
}
} // namespace yoreltest
