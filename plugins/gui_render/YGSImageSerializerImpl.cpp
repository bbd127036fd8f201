/*
 * Turns encoded images into bitmap images through gdk-pixbuf, and bitmap images back into encoded
 * bytes. The constructor finds the gdk-pixbuf format for its MIME type and registers the object
 * with the manager; loading and saving then work by that format's name. Decoded pixels pass
 * through SurfaceOfPixbuf, which converts them to cairo's layout inside the decoder's own buffer
 * and ties that buffer's life to the surface. LoadOnDemand puts off this work for a PNG that
 * passes PngFrame, while YGSDecodeSurface offers the same conversion for bytes held in memory.
 */
#include "YGSImageSerializerImpl.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <zlib.h>

#include <cstring>
#include <memory>
#include <vector>

#include "YDKImageDecode.h"
#include "YDKObject.h"
#include "YGSBitmapImageImpl.h"
#include "YGSImageManagerImpl.h"

namespace
{
// Only the address of this key matters: cairo uses it to tell one piece of user data on a surface
// from another.
const cairo_user_data_key_t kPixbufKey = {};

// The decoded pixels as a surface. The decoder's buffer becomes the
// surface: its red, green, blue, alpha are turned in place into
// premultiplied blue, green, red, alpha, so no second image-sized buffer is
// made; straight colours are kept when some pixel is translucent.
cairo_surface_t* SurfaceOfPixbuf(GdkPixbuf* decoded, std::vector<uint8_t>& straight)
{
    // A reference of its own is taken in either case, so the caller still releases the decoded
    // pixbuf. When that pixbuf is reused, its pixels are overwritten, and the caller must not read
    // them as red, green, blue, alpha afterwards.
    GdkPixbuf* pixbuf = nullptr;
    const int width = gdk_pixbuf_get_width(decoded);
    const int height = gdk_pixbuf_get_height(decoded);
    // The buffer can serve as it is only with four 8-bit channels and exactly the stride cairo
    // expects, for example 12 bytes for a width of 3. Otherwise gdk_pixbuf_add_alpha makes a copy
    // with an opaque alpha channel added where there was none.
    if (gdk_pixbuf_get_n_channels(decoded) == 4 && gdk_pixbuf_get_bits_per_sample(decoded) == 8 &&
        gdk_pixbuf_get_rowstride(decoded) == cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width))
        pixbuf = GDK_PIXBUF(g_object_ref(decoded));
    else
        pixbuf = gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0);
    if (pixbuf == nullptr)
        return nullptr;
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    if (stride != cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width))
    {
        g_object_unref(pixbuf);
        return nullptr;
    }
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    // An empty vector on return means that every pixel was opaque, so the surface alone holds the
    // exact colours.
    straight.clear();
    for (int y = 0; y < height; ++y)
    {
        guchar* p = pixels + static_cast<size_t>(y) * static_cast<size_t>(stride);
        for (int x = 0; x < width; ++x, p += 4)
        {
            // Red and alpha are read before the writes below, because p[0] is overwritten with
            // blue before red is stored in p[2].
            const guchar red = p[0];
            const guchar alpha = p[3];
            // Premultiplying loses colour precision, so the straight copy must be taken before
            // this pixel is changed. It covers the whole image at once, and the vector is then no
            // longer empty, so this runs at most once.
            if (alpha != 255 && straight.empty())
            {
                // The first translucent pixel: keep straight colours of all.
                straight.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
                for (int yy = 0; yy < height; ++yy)
                {
                    const guchar* source = pixels + static_cast<size_t>(yy) * static_cast<size_t>(stride);
                    uint8_t* target = straight.data() + static_cast<size_t>(yy) * static_cast<size_t>(width) * 4;
                    for (int xx = 0; xx < width; ++xx, source += 4, target += 4)
                    {
                        // The copy is blue, green, red, alpha throughout, though the buffer is
                        // half converted. In a 3 x 1 image whose pixel 1 is the first translucent
                        // one, pixel 0 is already turned and copied as it stands, while pixels 1
                        // and 2 still have red first and are swapped.
                        const bool done = yy < y || (yy == y && xx < x);
                        // Pixels already turned are opaque: their bytes are blue, green, red.
                        target[0] = done ? source[0] : source[2];
                        target[1] = source[1];
                        target[2] = done ? source[2] : source[0];
                        target[3] = source[3];
                    }
                }
            }
            // The row for this alpha maps a straight colour to its premultiplied value: with alpha
            // 128, a colour of 200 becomes about 100.
            const uint8_t* row = YGSPremultiplyTable[alpha];
            p[0] = row[p[2]];
            p[1] = row[p[1]];
            p[2] = row[red];
        }
    }
    // Cairo uses the pixels without copying them, so the pixbuf must live as long as the surface.
    // Attaching it as user data makes cairo release it along with the surface.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, width, height, stride);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(surface, &kPixbufKey, pixbuf, g_object_unref) != CAIRO_STATUS_SUCCESS)
    {
        // The pixbuf was not attached if either step failed, so it is released here separately,
        // after the surface that points into it.
        cairo_surface_destroy(surface);
        g_object_unref(pixbuf);
        return nullptr;
    }
    return surface;
}

YGSBitmapImageImpl* ImageOfPixbuf(GdkPixbuf* decoded)
{
    std::vector<uint8_t> straight;
    cairo_surface_t* surface = SurfaceOfPixbuf(decoded, straight);
    return surface != nullptr ? new YGSBitmapImageImpl(surface, std::move(straight)) : nullptr;
}

// Reads four bytes, most significant first, as PNG stores its numbers: 00 00 01 00 gives 256. The
// casts keep the shift by 24 out of signed arithmetic.
uint32_t Be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Whether the bytes are a whole PNG file, by its chunks alone (lengths,
// checksums, IHDR first, IEND last) and without inflating a byte: a file
// that passes decodes but for faults inside its compressed data. The size
// of its header, within the budget.
bool PngFrame(const std::string& bytes, uint32_t& width, uint32_t& height)
{
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t size = bytes.size();
    if (size < 8 || std::memcmp(data, kSignature, 8) != 0)
        return false;
    size_t at = 8;
    bool first = true;
    // A chunk takes at least 12 bytes: length, type and checksum at four each. The position never
    // passes the size, so the unsigned subtraction cannot wrap.
    while (size - at >= 12)
    {
        const uint32_t length = Be32(data + at);
        // Compared by subtraction, so that a huge claimed length cannot overflow a sum. This must
        // come before the checksum, which reads that many bytes.
        if (length > size - at - 12)
            return false;
        const uint8_t* type = data + at + 4;
        // The checksum covers the type and the data but not the length field, hence the start at
        // the type and the four extra bytes.
        const uLong crc = crc32(crc32(0L, Z_NULL, 0), type, uInt(length) + 4);
        if (crc != Be32(type + 4 + length))
            return false;
        if (first)
        {
            if (std::memcmp(type, "IHDR", 4) != 0 || length != 13)
                return false;
            // Both sizes are written before they are checked, so the caller may use them only when
            // the result is true.
            width = Be32(type + 4);
            height = Be32(type + 8);
            if (width == 0 || height == 0 || width > YGS_MAX_IMAGE_SIDE || height > YGS_MAX_IMAGE_SIDE ||
                uint64_t(width) * height > YGS_MAX_IMAGE_PIXELS)
                return false;
            first = false;
        }
        // An IHDR chunk of 13 data bytes at position 8 moves the position to 8 + 25 = 33.
        at += size_t(length) + 12;
        // Bytes after IEND make the answer false, as does running out of chunks before reaching
        // it.
        if (std::memcmp(type, "IEND", 4) == 0)
            return at == size;
    }
    return false;
}

// The save callback of gdk-pixbuf. The stream may take fewer bytes than offered, so the loop goes
// on from where it stopped; a write of 0 bytes counts as failure, since it would otherwise repeat
// forever.
gboolean WriteToStream(const gchar* bytes, gsize count, GError** error, gpointer data)
{
    YOSIO* stream = static_cast<YOSIO*>(data);
    while (count > 0)
    {
        // The stream counts in 32 bits while gsize may be wider. A count of 0x50000000 is offered
        // as 0x40000000 first, then the rest.
        const uint32_t chunk = count > 0x40000000u ? 0x40000000u : static_cast<uint32_t>(count);
        uint32_t written = 0;
        if (!stream->Write(bytes, 1, chunk, &written) || written == 0)
        {
            g_set_error_literal(error, G_FILE_ERROR, G_FILE_ERROR_IO, "write failed");
            return FALSE;
        }
        bytes += written;
        count -= written;
    }
    return TRUE;
}
} // namespace

YGSImageSerializerImpl::YGSImageSerializerImpl(YGSImageManagerImpl* manager, const wchar_t* mimeType,
                                               const wchar_t* description, const wchar_t* extensions,
                                               uint32_t typeFlags)
    : m_pManager(manager), m_mimeType(mimeType != nullptr ? mimeType : L""), m_nTypeFlags(typeFlags)
{
    const std::string type = YDKUTF8Buffer(m_mimeType.c_str()).GetBuffer();
    const std::wstring extensionText = extensions != nullptr ? extensions : L"";
    GSList* formats = gdk_pixbuf_get_formats();
    // The first enabled format that lists the MIME type is taken. With no match the name stays
    // empty, and loading and saving then return 0.
    for (GSList* item = formats; item != nullptr && m_formatName.empty(); item = item->next)
    {
        GdkPixbufFormat* format = static_cast<GdkPixbufFormat*>(item->data);
        if (gdk_pixbuf_format_is_disabled(format))
            continue;
        gchar** types = gdk_pixbuf_format_get_mime_types(format);
        for (gchar** candidate = types; candidate != nullptr && *candidate != nullptr; ++candidate)
        {
            if (type != *candidate)
                continue;
            gchar* name = gdk_pixbuf_format_get_name(format);
            m_formatName = name != nullptr ? name : "";
            g_free(name);
            // Icons are read only: their writer wants sizes the suite never gives.
            if (gdk_pixbuf_format_is_writable(format) && extensionText.find(L"ico") == std::wstring::npos)
                m_nCapabilities |= YGS_SERIALIZER_SAVE;
            // Leaves only the inner loop, so the type array is still freed; the outer loop ends
            // because the format name is now set.
            break;
        }
        g_strfreev(types);
    }
    // Frees just the list; the format records in it belong to gdk-pixbuf.
    g_slist_free(formats);

    YDKStringArray pieces;
    YDKString(extensionText.c_str()).Tokenize(L',', pieces, false);
    YDKList<YDKString> list;
    pieces.ForEach([&](const YDKString& piece) { list.AddTail(piece); });
    // Comes last because the manager copies the capabilities and may be asked for this serializer
    // as soon as it is registered.
    if (m_pManager != nullptr)
        m_bRegistered = m_pManager->RegisterSerializer(m_mimeType.c_str(), description, list.EnsureCollection(),
                                                       m_nCapabilities, this, 0) != 0;
}

YGSImageSerializerImpl::~YGSImageSerializerImpl()
{
    // The manager is held by plain pointer, so it must outlive this object.
    if (m_pManager != nullptr && m_bRegistered)
        m_pManager->UnregisterSerializer(m_mimeType.c_str());
}

YOSBOOL YGSImageSerializerImpl::QueryInterface(const YOSIID& id, void** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (!YOSIsEqualId(id, IID_YOSInterface))
        return 0;
    Retain();
    *out = static_cast<YOSInterface*>(this);
    return 1;
}

YOSBOOL YGSImageSerializerImpl::Load(YOSIO* stream, YGSBitmapImage** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (stream == nullptr || m_formatName.empty())
        return 0;
    // Checked before any decoder sees it: what the head claims, then the
    // size the decoder learns.
    GdkPixbuf* pixbuf = YDKDecodePixbuf(m_formatName, stream);
    YGSBitmapImageImpl* image = nullptr;
    if (pixbuf != nullptr)
    {
        image = ImageOfPixbuf(pixbuf);
        // The surface holds its own reference to whichever pixbuf it uses, so this one can go
        // whether or not the conversion worked.
        g_object_unref(pixbuf);
    }
    *out = image;
    return image != nullptr ? 1 : 0;
}

YOSBOOL YGSImageSerializerImpl::LoadOnDemand(std::shared_ptr<const std::string> bytes, YGSBitmapImage** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (bytes == nullptr || m_formatName.empty())
        return 0;
    uint32_t width = 0, height = 0;
    // Success is reported here before any pixel is decoded: the image receives the encoded bytes
    // and the size from the header. A PNG that fails the check is not refused but goes to the
    // decoder below.
    if (m_formatName == "png" && PngFrame(*bytes, width, height))
    {
        *out = new YGSBitmapImageImpl(std::move(bytes), m_mimeType, m_formatName, width, height);
        return 1;
    }
    // Anything else is decoded now, as a load would.
    GdkPixbuf* pixbuf = YDKDecodePixbuf(m_formatName, bytes->data(), bytes->size());
    if (pixbuf != nullptr)
    {
        *out = ImageOfPixbuf(pixbuf);
        g_object_unref(pixbuf);
    }
    return *out != nullptr ? 1 : 0;
}

cairo_surface_t* YGSDecodeSurface(const std::string& format, const std::string& bytes, std::vector<uint8_t>& straight)
{
    GdkPixbuf* pixbuf = YDKDecodePixbuf(format, bytes.data(), bytes.size());
    if (pixbuf == nullptr)
        return nullptr;
    cairo_surface_t* surface = SurfaceOfPixbuf(pixbuf, straight);
    g_object_unref(pixbuf);
    return surface;
}

YOSBOOL YGSImageSerializerImpl::Save(YGSImage* image, YOSIO* stream)
{
    if (image == nullptr || stream == nullptr || m_formatName.empty())
        return 0;
    YDKPtr<YGSBitmapImage> bitmap;
    if (!image->QueryInterface(IID_YGSBitmapImage, bitmap.Receive()) || bitmap.IsNull())
        return 0;
    const uint32_t width = bitmap->GetWidth();
    const uint32_t height = bitmap->GetHeight();
    if (width == 0 || height == 0)
        return 0;
    // The image's pixels as a pixbuf: blue, green, red, alpha rearranged
    // into red, green, blue, alpha.
    guchar* pixels = static_cast<guchar*>(g_try_malloc(static_cast<gsize>(width) * height * 4));
    if (pixels == nullptr)
        return 0;
    if (!bitmap->GetPixelData(pixels))
    {
        g_free(pixels);
        return 0;
    }
    for (guchar* p = pixels; p < pixels + static_cast<size_t>(width) * height * 4; p += 4)
    {
        const guchar blue = p[0];
        p[0] = p[2];
        p[2] = blue;
    }
    // The pixbuf takes the buffer over without copying it and frees it through the callback, so
    // from here on only the pixbuf is released.
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(pixels, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(width),
                                                 static_cast<int>(height), static_cast<int>(width * 4),
                                                 [](guchar* data, gpointer) { g_free(data); }, nullptr);
    GError* error = nullptr;
    const gboolean saved = gdk_pixbuf_save_to_callbackv(pixbuf, WriteToStream, stream, m_formatName.c_str(),
                                                        nullptr, nullptr, &error);
    // A failed write arrives here too, as the error set by WriteToStream. It is logged and
    // cleared, and the caller sees only the 0.
    if (error != nullptr)
    {
        YGSLogError("YGSImageSerializerImpl", "Save", L"Error %d - %ls", error->code,
                    YDKString(error->message).GetBuffer());
        g_clear_error(&error);
    }
    g_object_unref(pixbuf);
    return saved ? 1 : 0;
}
