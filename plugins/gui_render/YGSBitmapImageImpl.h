// The bitmap image: a cairo ARGB32 surface (premultiplied) whose pixels
// callers exchange with straight alpha. Every operation takes the image's
// re-entrant lock; counts are atomic. An image loaded on demand holds its
// file's bytes and makes the surface from them when first needed.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "YGSGraphicsCommon.h"

typedef struct _cairo_surface cairo_surface_t;

class YGSBitmapImageImpl final : public YGSBitmapImage
{
public:
    // A transparent image of that size; without a surface when cairo cannot
    // hold one that large.
    YGSBitmapImageImpl(uint32_t width, uint32_t height);
    // An image of a premultiplied ARGB32 surface (its reference taken over)
    // and, when some pixels are translucent, their straight colours.
    YGSBitmapImageImpl(cairo_surface_t* surface, std::vector<uint8_t> straight);
    // An image of that size decoded from the bytes of the gdk-pixbuf format
    // when its pixels are first needed. Until they change, a save in the
    // MIME type writes the bytes as they are.
    YGSBitmapImageImpl(std::shared_ptr<const std::string> encoded, std::wstring mimeType, std::string format,
                       uint32_t width, uint32_t height);

    YGS_IMPLEMENT_REFCOUNT()
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL Clone(YOSObject** out) override;
    int32_t Compare(YOSObject* other) override;
    const YOSIID* GetTypeId() override { return &IID_YGSBitmapImage; }

    YOSBOOL Save(YOSIO* stream, const wchar_t* mimeType) override;
    uint32_t GetWidth() override;
    uint32_t GetHeight() override;
    void SetFlags(uint32_t mask, uint32_t bits) override;
    uint32_t GetFlags() override;

    YOSBOOL GetPixelData(void* buffer) override;
    YOSBOOL SetPixelData(const void* buffer) override;
    YOSBOOL IsValid() override;

    // The MD5 digest of the premultiplied rows, computed when not current.
    void UpdateDigest();
    // Takes a shared reference to the surface (no copy), drops the straight
    // copy and sets the flags; the drawing service hands over its drawing so.
    void SetSurface(cairo_surface_t* surface, uint32_t flags);
    // The surface with one more reference (the caller destroys it), or null.
    cairo_surface_t* GetSurface();
    // The image behind an interface of this plug-in's bitmap images, or null.
    static YGSBitmapImageImpl* FromImage(YOSInterface* image);

    bool HasStraightCopy();
    // Whether the pixels are still to be decoded.
    bool IsPending();
    // Decodes the pixels of an image loaded on demand now, as its first use
    // would.
    void Decode();

private:
    ~YGSBitmapImageImpl() override;
    // Makes the surface of an image loaded on demand, once: a transparent
    // one of its size when the bytes do not decode after all (the bytes
    // stay, for a save to keep them).
    void _Decode();
    // Pixels are changed: what the image was loaded from no longer holds.
    void _DropEncoded();

    YGSRefCount m_refCount;
    std::recursive_mutex m_lock;
    uint32_t m_nFlags = 0;
    uint8_t m_digest[16] = {};
    bool m_bDigestCurrent = false;
    cairo_surface_t* m_pSurface = nullptr;
    std::vector<uint8_t> m_straight;
    std::shared_ptr<const std::string> m_pEncoded;
    std::wstring m_encodedType;
    std::string m_format;
    bool m_bPending = false;
    uint32_t m_nPendingWidth = 0;
    uint32_t m_nPendingHeight = 0;
};
