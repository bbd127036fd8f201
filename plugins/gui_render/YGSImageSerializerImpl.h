// One gdk-pixbuf image format for one MIME type: registers itself with the
// image manager when made (load always, save when the format is writable and
// is not an icon format) and unregisters when destroyed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "YDKImageDecode.h"
#include "YGSGraphicsCommon.h"

class YGSImageManagerImpl;
typedef struct _cairo_surface cairo_surface_t;

// Images wider or taller than this, or with more pixels than
// YGS_MAX_IMAGE_PIXELS, are refused before they are decoded (the kit's
// checked decode, YDKImageDecode.h).
constexpr uint32_t YGS_MAX_IMAGE_SIDE = YDK_MAX_IMAGE_SIDE;
constexpr uint64_t YGS_MAX_IMAGE_PIXELS = YDK_MAX_IMAGE_PIXELS;

class YGSImageSerializerImpl final : public YOSInterface, public YGSImageSerializerCallback
{
public:
    // extensions: the format's extensions joined with ",".
    YGSImageSerializerImpl(YGSImageManagerImpl* manager, const wchar_t* mimeType, const wchar_t* description,
                           const wchar_t* extensions, uint32_t typeFlags);

    YGS_IMPLEMENT_REFCOUNT()
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL Load(YOSIO* stream, YGSBitmapImage** out) override;
    YOSBOOL Save(YGSImage* image, YOSIO* stream) override;
    // A PNG whose chunks hold together becomes an image decoded when its
    // pixels are first needed; anything else is decoded now.
    YOSBOOL LoadOnDemand(std::shared_ptr<const std::string> bytes, YGSBitmapImage** out);

    int32_t GetCapabilities() const { return m_nCapabilities; }
    const std::string& GetFormatName() const { return m_formatName; }

private:
    ~YGSImageSerializerImpl() override;

    YGSRefCount m_refCount;
    YGSImageManagerImpl* m_pManager;
    std::wstring m_mimeType;
    int32_t m_nCapabilities = YGS_SERIALIZER_LOAD;
    uint32_t m_nTypeFlags;
    std::string m_formatName;
    // Only a serializer whose registration was taken takes it back.
    bool m_bRegistered = false;
};

// The bytes of the gdk-pixbuf format decoded (checked as any load is) into a
// premultiplied surface, the caller's reference, and the straight colours
// when some pixel is translucent; null when refused or not decoded.
cairo_surface_t* YGSDecodeSurface(const std::string& format, const std::string& bytes, std::vector<uint8_t>& straight);
