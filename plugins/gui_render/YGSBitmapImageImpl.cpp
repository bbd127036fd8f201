/*
 * Holds a picture as encoded bytes, as a premultiplied cairo surface, or as both, and decodes the
 * bytes the first time pixels are needed. Size and validity are answered without decoding. Setting
 * pixels or a surface drops the encoded bytes and outdates the digest, so that Save and Compare do
 * not go by old content. Colours that premultiplying would lose are kept in a separate straight
 * copy. Public methods take the image's lock, which is recursive because they call one another.
 */
#include "YGSBitmapImageImpl.h"

#include <cairo.h>

#include <cstring>
#include <cwctype>

#include "YDKMD5.h"
#include "YGSImageManagerImpl.h"
#include "YGSImageSerializerImpl.h"

namespace
{
uint32_t SurfaceWidth(cairo_surface_t* surface)
{
    return surface != nullptr ? static_cast<uint32_t>(cairo_image_surface_get_width(surface)) : 0;
}

uint32_t SurfaceHeight(cairo_surface_t* surface)
{
    return surface != nullptr ? static_cast<uint32_t>(cairo_image_surface_get_height(surface)) : 0;
}

// Whether every pixel of the row is opaque; a branch-free pass the compiler
// vectorizes, so that opaque rows (screen captures, photos) copy whole.
bool IsOpaqueRow(const uint8_t* pixels, uint32_t width)
{
    // A single translucent pixel clears a bit for good: alpha 254 is 0xFE and removes the lowest
    // alpha bit. The copy through memcpy allows a buffer that is not aligned for 32-bit reads.
    uint32_t all = 0xFF000000u;
    for (uint32_t x = 0; x < width; ++x)
    {
        uint32_t pixel;
        std::memcpy(&pixel, pixels + static_cast<size_t>(x) * 4, 4);
        all &= pixel;
    }
    return (all & 0xFF000000u) == 0xFF000000u;
}

bool SameType(const std::wstring& a, const wchar_t* b)
{
    if (b == nullptr || a.size() != std::wcslen(b))
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towlower(a[i]) != std::towlower(b[i]))
            return false;
    return true;
}
} // namespace

YGSBitmapImageImpl::YGSBitmapImageImpl(uint32_t width, uint32_t height)
{
    YGSBuildPremultiplyTables();
    if (width > INT32_MAX || height > INT32_MAX)
        return;
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
    // cairo reports failure through an error surface, not a null pointer, so that object has to be
    // destroyed as well. The image then has no surface and IsValid answers 0.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(surface);
        return;
    }
    m_pSurface = surface;
}

// Takes over the caller's reference to the surface, unlike SetSurface, which adds its own. A
// surface in an error state is released here, and the straight copy goes with it.
YGSBitmapImageImpl::YGSBitmapImageImpl(cairo_surface_t* surface, std::vector<uint8_t> straight)
    : m_straight(std::move(straight))
{
    YGSBuildPremultiplyTables();
    if (surface != nullptr && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS)
        m_pSurface = surface;
    else if (surface != nullptr)
        cairo_surface_destroy(surface);
    if (m_pSurface == nullptr)
        m_straight.clear();
}

// Nothing is decoded yet; width and height are what callers are told until then. encoded must not
// be null, since _Decode dereferences it.
YGSBitmapImageImpl::YGSBitmapImageImpl(std::shared_ptr<const std::string> encoded, std::wstring mimeType,
                                       std::string format, uint32_t width, uint32_t height)
    : m_pEncoded(std::move(encoded)), m_encodedType(std::move(mimeType)), m_format(std::move(format)),
      m_bPending(true), m_nPendingWidth(width), m_nPendingHeight(height)
{
    YGSBuildPremultiplyTables();
}

// The caller holds m_lock. The encoded bytes stay after decoding, so an unchanged image can still
// be saved as it was loaded and compared by its bytes.
void YGSBitmapImageImpl::_Decode()
{
    if (!m_bPending)
        return;
    // Cleared before the attempt, so a picture that fails is not decoded again at each use.
    m_bPending = false;
    std::vector<uint8_t> straight;
    cairo_surface_t* surface = YGSDecodeSurface(m_format, *m_pEncoded, straight);
    // Callers may already have laid out the page by the announced size, so pixels of any other
    // size count as a failure.
    if (surface != nullptr &&
        (SurfaceWidth(surface) != m_nPendingWidth || SurfaceHeight(surface) != m_nPendingHeight))
    {
        cairo_surface_destroy(surface);
        surface = nullptr;
    }
    if (surface == nullptr)
    {
        YGSLogError("YGSBitmapImageImpl", "Decode", L"A %ls image of %u x %u does not decode: it shows transparent",
                    m_encodedType.c_str(), m_nPendingWidth, m_nPendingHeight);
        straight.clear();
        // A blank surface of the announced size keeps the reported size unchanged after a failure.
        // If even this cannot be made, the image becomes invalid.
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(m_nPendingWidth),
                                             static_cast<int>(m_nPendingHeight));
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
        {
            cairo_surface_destroy(surface);
            surface = nullptr;
        }
    }
    m_pSurface = surface;
    m_straight = std::move(straight);
}

// Gives up this image's share of the bytes; a clone that holds them keeps them. The caller holds
// m_lock.
void YGSBitmapImageImpl::_DropEncoded()
{
    m_pEncoded.reset();
    m_encodedType.clear();
    m_format.clear();
}

void YGSBitmapImageImpl::Decode()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    _Decode();
}

bool YGSBitmapImageImpl::IsPending()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_bPending;
}

YGSBitmapImageImpl::~YGSBitmapImageImpl()
{
    if (m_pSurface != nullptr)
        cairo_surface_destroy(m_pSurface);
}

YOSBOOL YGSBitmapImageImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YGSBitmapImage, YGSImage, YOSObject>(this, id, out);
}

YGSBitmapImageImpl* YGSBitmapImageImpl::FromImage(YOSInterface* image)
{
    YGSBitmapImage* bitmap = nullptr;
    if (image == nullptr || !image->QueryInterface(IID_YGSBitmapImage, reinterpret_cast<void**>(&bitmap)) ||
        bitmap == nullptr)
        return nullptr;
    // The caller still holds the image.
    bitmap->Release();
    // The interface alone does not tell which class implements it, so the type id is checked
    // before the downcast. The pointer returned carries no reference of its own.
    const YOSIID* type = bitmap->GetTypeId();
    if (type == nullptr || !YOSIsEqualId(*type, IID_YGSBitmapImage))
        return nullptr;
    return static_cast<YGSBitmapImageImpl*>(bitmap);
}

uint32_t YGSBitmapImageImpl::GetWidth()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_bPending ? m_nPendingWidth : SurfaceWidth(m_pSurface);
}

uint32_t YGSBitmapImageImpl::GetHeight()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_bPending ? m_nPendingHeight : SurfaceHeight(m_pSurface);
}

void YGSBitmapImageImpl::SetFlags(uint32_t mask, uint32_t bits)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // mask selects the bits to clear and bits is then added whole, even outside mask. Flags 6 with
    // mask 2 and bits 1 become 5; a mask of 0 only adds.
    m_nFlags = bits | (m_nFlags & ~mask);
}

uint32_t YGSBitmapImageImpl::GetFlags()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_nFlags;
}

YOSBOOL YGSBitmapImageImpl::IsValid()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // A pending image counts as valid, though decoding it may still leave it without a surface.
    return m_bPending || m_pSurface != nullptr ? 1 : 0;
}

bool YGSBitmapImageImpl::HasStraightCopy()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    _Decode();
    return !m_straight.empty();
}

// buffer receives straight colours, four bytes a pixel, with no padding between rows, so it needs
// width * height * 4 bytes.
YOSBOOL YGSBitmapImageImpl::GetPixelData(void* buffer)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    _Decode();
    if (buffer == nullptr || m_pSurface == nullptr)
        return 0;
    if (!m_straight.empty())
    {
        std::memcpy(buffer, m_straight.data(), m_straight.size());
        return 1;
    }
    // cairo may hold drawing back; flushing completes it before the pixels are read directly.
    cairo_surface_flush(m_pSurface);
    const uint32_t width = GetWidth();
    const uint32_t height = GetHeight();
    const int stride = cairo_image_surface_get_stride(m_pSurface);
    const uint8_t* rows = cairo_image_surface_get_data(m_pSurface);
    uint8_t* target = static_cast<uint8_t*>(buffer);
    for (uint32_t y = 0; y < height; ++y)
    {
        // Source rows start at multiples of the stride, which may be wider than the pixels, while
        // target simply runs on.
        const uint8_t* source = rows + static_cast<size_t>(y) * static_cast<size_t>(stride);
        for (uint32_t x = 0; x < width; ++x, source += 4, target += 4)
        {
            const uint8_t alpha = source[3];
            if (alpha == 255)
            {
                std::memcpy(target, source, 4);
                continue;
            }
            const uint8_t* row = YGSUnpremultiplyTable[alpha];
            target[0] = row[source[0]];
            target[1] = row[source[1]];
            target[2] = row[source[2]];
            target[3] = alpha;
        }
    }
    return 1;
}

YOSBOOL YGSBitmapImageImpl::SetPixelData(const void* buffer)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Decoding comes first although its pixels are about to be replaced: it makes the surface
    // written below, and it needs the bytes that _DropEncoded gives up.
    _Decode();
    _DropEncoded();
    m_straight.clear();
    m_straight.shrink_to_fit();
    m_bDigestCurrent = false;
    if (buffer == nullptr || m_pSurface == nullptr)
        return 0;
    cairo_surface_flush(m_pSurface);
    const uint32_t width = GetWidth();
    const uint32_t height = GetHeight();
    const int stride = cairo_image_surface_get_stride(m_pSurface);
    uint8_t* rows = cairo_image_surface_get_data(m_pSurface);
    const uint8_t* source = static_cast<const uint8_t*>(buffer);
    bool translucent = false;
    for (uint32_t y = 0; y < height; ++y)
    {
        uint8_t* target = rows + static_cast<size_t>(y) * static_cast<size_t>(stride);
        // Opaque colours are the same premultiplied or straight, so the row is copied in one
        // piece. source is advanced by hand because the pixel loop is skipped.
        if (IsOpaqueRow(source, width))
        {
            std::memcpy(target, source, static_cast<size_t>(width) * 4);
            source += static_cast<size_t>(width) * 4;
            continue;
        }
        for (uint32_t x = 0; x < width; ++x, source += 4, target += 4)
        {
            const uint8_t alpha = source[3];
            if (alpha == 255)
            {
                std::memcpy(target, source, 4);
                continue;
            }
            translucent = true;
            // The table row for this alpha scales the colours: with alpha 128, a value of 200 is
            // stored as about 100.
            const uint8_t* row = YGSPremultiplyTable[alpha];
            target[0] = row[source[0]];
            target[1] = row[source[1]];
            target[2] = row[source[2]];
            target[3] = alpha;
        }
    }
    // Tells cairo that the pixels changed without its knowledge; it has to follow the last write.
    cairo_surface_mark_dirty(m_pSurface);
    // Straight colours of translucent pixels do not survive premultiplying:
    // keep them to hand back exactly as they were set.
    if (translucent)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
        m_straight.assign(bytes, bytes + static_cast<size_t>(width) * height * 4);
    }
    return 1;
}

void YGSBitmapImageImpl::UpdateDigest()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_bDigestCurrent)
        return;
    _Decode();
    YDKMD5 md5;
    md5.Init();
    if (m_pSurface != nullptr)
    {
        cairo_surface_flush(m_pSurface);
        const uint32_t width = GetWidth();
        const uint32_t height = GetHeight();
        const int stride = cairo_image_surface_get_stride(m_pSurface);
        const uint8_t* rows = cairo_image_surface_get_data(m_pSurface);
        // Hashes only the pixels of each row, since stride padding could differ between equal
        // pictures. The size is not hashed, so Compare checks it first. As the surface is
        // premultiplied, images that differ only in colours lost that way share a digest.
        for (uint32_t y = 0; y < height; ++y)
            md5.Update(rows + static_cast<size_t>(y) * static_cast<size_t>(stride), static_cast<int64_t>(width) * 4);
    }
    md5.Final(m_digest);
    m_bDigestCurrent = true;
}

int32_t YGSBitmapImageImpl::Compare(YOSObject* other)
{
    if (other == this)
        return 0;
    const YOSIID* type = other != nullptr ? other->GetTypeId() : nullptr;
    // Objects of another type are ordered by address, the lower one first; a null other therefore
    // sorts before this image.
    if (type == nullptr || !YOSIsEqualId(*type, IID_YGSBitmapImage))
        return reinterpret_cast<uintptr_t>(other) < reinterpret_cast<uintptr_t>(this) ? 1 : -1;
    YGSBitmapImageImpl* image = static_cast<YGSBitmapImageImpl*>(static_cast<YGSBitmapImage*>(other));
    // Both locks in address order, so that two comparisons of one pair in
    // opposite directions cannot wait on each other.
    YGSBitmapImageImpl* first = this < image ? this : image;
    YGSBitmapImageImpl* second = this < image ? image : this;
    std::lock_guard<std::recursive_mutex> firstGuard(first->m_lock);
    std::lock_guard<std::recursive_mutex> secondGuard(second->m_lock);
    const uint32_t widths[2] = {GetWidth(), image->GetWidth()};
    // memcmp compares bytes, not numbers, so the order is consistent but not by size: on a
    // little-endian machine width 256 (00 01 00 00) sorts before width 1 (01 00 00 00).
    if (int result = std::memcmp(&widths[0], &widths[1], sizeof(uint32_t)))
        return result < 0 ? -1 : 1;
    const uint32_t heights[2] = {GetHeight(), image->GetHeight()};
    if (int result = std::memcmp(&heights[0], &heights[1], sizeof(uint32_t)))
        return result < 0 ? -1 : 1;
    // The same file's bytes are the same pixels, decoded or not.
    if (m_pEncoded != nullptr && image->m_pEncoded != nullptr && m_format == image->m_format &&
        (m_pEncoded == image->m_pEncoded || *m_pEncoded == *image->m_pEncoded))
        return 0;
    UpdateDigest();
    image->UpdateDigest();
    const int result = std::memcmp(m_digest, image->m_digest, sizeof(m_digest));
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

YOSBOOL YGSBitmapImageImpl::Clone(YOSObject** out)
{
    if (out == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const uint32_t width = GetWidth();
    const uint32_t height = GetHeight();
    // Still undecoded, the copy shares the bytes and decodes on its own.
    if (m_bPending)
    {
        YGSBitmapImageImpl* copy = new YGSBitmapImageImpl(m_pEncoded, m_encodedType, m_format, width, height);
        copy->SetFlags(0, m_nFlags);
        *out = copy;
        return 1;
    }
    YGSBitmapImageImpl* copy = new YGSBitmapImageImpl(width, height);
    if (m_pSurface != nullptr && copy->m_pSurface != nullptr)
    {
        cairo_surface_flush(m_pSurface);
        cairo_t* cr = cairo_create(copy->m_pSurface);
        cairo_rectangle(cr, 0, 0, width, height);
        cairo_clip(cr);
        // The new surface starts out transparent, so painting over it reproduces the premultiplied
        // pixels.
        cairo_set_source_surface(cr, m_pSurface, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(copy->m_pSurface);
    }
    // The pixels are the same, so a digest already worked out holds for the copy too, as do the
    // encoded bytes.
    std::memcpy(copy->m_digest, m_digest, sizeof(m_digest));
    copy->m_bDigestCurrent = m_bDigestCurrent;
    copy->m_pEncoded = m_pEncoded;
    copy->m_encodedType = m_encodedType;
    copy->m_format = m_format;
    copy->SetFlags(0, m_nFlags);
    *out = copy;
    return 1;
}

YOSBOOL YGSBitmapImageImpl::Save(YOSIO* stream, const wchar_t* mimeType)
{
    // A share taken under the lock keeps the bytes alive while they are written without it, even
    // if another thread replaces the pixels meanwhile.
    std::shared_ptr<const std::string> encoded;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        if (SameType(m_encodedType, mimeType))
            encoded = m_pEncoded;
    }
    // Unchanged since it was loaded: the file's own bytes, not a new encoding.
    if (encoded != nullptr)
    {
        if (stream == nullptr)
            return 0;
        const char* bytes = encoded->data();
        size_t left = encoded->size();
        while (left > 0)
        {
            // Write counts in 32 bits, so large files go out in pieces of at most 1 GiB; 2.5 GiB
            // takes three writes if each is taken whole. A short write goes on from where it
            // stopped, and one of zero bytes fails instead of looping.
            const uint32_t chunk = left > 0x40000000u ? 0x40000000u : static_cast<uint32_t>(left);
            uint32_t written = 0;
            if (!stream->Write(bytes, 1, chunk, &written) || written == 0)
                return 0;
            bytes += written;
            left -= written;
        }
        return 1;
    }
    YGSImageManagerImpl* manager = YGSGetImageManager();
    if (manager == nullptr || !manager->HasSerializer(mimeType, YGS_SERIALIZER_SAVE))
        return 0;
    YGSImageSerializerCallback* serializer = manager->GetSerializer(mimeType);
    return serializer != nullptr ? serializer->Save(this, stream) : 0;
}

void YGSBitmapImageImpl::SetSurface(cairo_surface_t* surface, uint32_t flags)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_bPending = false;
    _DropEncoded();
    m_straight.clear();
    m_straight.shrink_to_fit();
    // The new surface is referenced before the old one is released, so passing the surface already
    // held does not destroy it. Null is accepted and leaves the image invalid.
    if (surface != nullptr)
        cairo_surface_reference(surface);
    if (m_pSurface != nullptr)
        cairo_surface_destroy(m_pSurface);
    m_pSurface = surface;
    m_nFlags = flags;
    m_bDigestCurrent = false;
}

cairo_surface_t* YGSBitmapImageImpl::GetSurface()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    _Decode();
    // The caller gets a reference of its own and must destroy it; the surface thus outlives a
    // later SetSurface. The lock is no longer held once this returns.
    return m_pSurface != nullptr ? cairo_surface_reference(m_pSurface) : nullptr;
}
