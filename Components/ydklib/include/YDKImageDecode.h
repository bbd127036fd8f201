// The one way images from outside reach gdk-pixbuf: inserted picture files,
// pasted images, page backgrounds, lesson and device-package pictures.
//
// Before any decoder sees a byte, what the file's head claims is judged
// against what the file holds: a BMP whose pixels are said to start beyond
// the file, an icon entry beyond it, an XPM or XBM claiming more pixels than
// the budget, an animated cursor whose frames point outside their chunks are
// refused. Decoders that learn the size on the way ("size-prepared") are
// stopped there when it passes the budget. QuickTime images and the large
// pictures of Mac OS icons are decoded from their inner image, checked the
// same way: gdk-pixbuf's own loaders for them would take that image
// unchecked. Each refusal leaves one log line; the decode then fails as any
// failed decode does. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

typedef struct _GdkPixbuf GdkPixbuf;
class YOSIO;

// The page view never shows more of one image; cairo holds no wider side.
constexpr uint32_t YDK_MAX_IMAGE_SIDE = 32767;
constexpr uint64_t YDK_MAX_IMAGE_PIXELS = uint64_t(64) << 20;
// At most this many bytes of a file are held back while its head is judged.
constexpr size_t YDK_MAX_IMAGE_HEAD = size_t(64) << 20;

// A new reference to the image that the gdk-pixbuf format `format` ("png",
// "bmp" ...; empty: the format the bytes look like) decodes from the rest
// of the stream, or from the bytes; null when it is refused or does not
// decode.
GdkPixbuf* YDKDecodePixbuf(const std::string& format, YOSIO* stream);
GdkPixbuf* YDKDecodePixbuf(const std::string& format, const void* bytes, size_t size);
