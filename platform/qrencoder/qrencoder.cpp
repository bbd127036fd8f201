// The QR-code encoder library the graphics plug-in loads by name: texts to
// square images of black and white modules over libqrencode. Dark modules
// are opaque black, light ones opaque white, with a quiet zone of four
// modules all round; each module is kYQRScale pixels wide.
#include <qrencode.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#define YQR_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{
constexpr int kYQRQuietZone = 4;
constexpr int kYQRScale = 4;
} // namespace

// text: UTF-8; version 0 picks the smallest that fits; level 0 (lowest) to 3;
// mode 2 encodes bytes; side receives the image's side in pixels. Answers a
// buffer of side x side pixels (blue, green, red, alpha), or null with side
// 0 when the text cannot be encoded (empty, or too long for any version).
YQR_EXPORT uint8_t* QRcode_encodeStringToImage(const char* text, int version, int level, int mode,
                                               int caseSensitive, int* side)
{
    if (side != nullptr)
        *side = 0;
    if (text == nullptr || side == nullptr || level < QR_ECLEVEL_L || level > QR_ECLEVEL_H)
        return nullptr;
    QRcode* code = QRcode_encodeString(text, version, static_cast<QRecLevel>(level), static_cast<QRencodeMode>(mode),
                                       caseSensitive);
    if (code == nullptr)
        return nullptr;
    const int modules = code->width + 2 * kYQRQuietZone;
    const int pixels = modules * kYQRScale;
    uint8_t* image = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(pixels) * pixels * 4));
    if (image == nullptr)
    {
        QRcode_free(code);
        return nullptr;
    }
    // White everywhere, then the dark modules.
    std::memset(image, 0xFF, static_cast<size_t>(pixels) * pixels * 4);
    for (int row = 0; row < code->width; ++row)
    {
        for (int column = 0; column < code->width; ++column)
        {
            if ((code->data[row * code->width + column] & 1) == 0)
                continue;
            for (int dy = 0; dy < kYQRScale; ++dy)
            {
                uint8_t* pixel = image + ((static_cast<size_t>(row + kYQRQuietZone) * kYQRScale + dy) * pixels +
                                          static_cast<size_t>(column + kYQRQuietZone) * kYQRScale) *
                                             4;
                for (int dx = 0; dx < kYQRScale; ++dx, pixel += 4)
                {
                    pixel[0] = pixel[1] = pixel[2] = 0;
                    pixel[3] = 0xFF;
                }
            }
        }
    }
    QRcode_free(code);
    *side = pixels;
    return image;
}

YQR_EXPORT void QRcode_Image_free(uint8_t* image)
{
    std::free(image);
}
