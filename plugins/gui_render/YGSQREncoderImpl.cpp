/*
 * Wraps a QR library that is loaded at run time. The constructor looks for it once and keeps the
 * handle until the destructor; each EncodeString call looks up the library's two entries, encodes
 * the text to a pixel buffer and has the graphics factory make a bitmap from it. A failed search
 * leaves m_pLibrary null, which EncodeString checks before anything else.
 */
#include "YGSQREncoderImpl.h"

#include <unistd.h>

#include "YDKPlatform.h"
#include "YDKString.h"
#include "YOSFileSystem.h"

YGSQREncoderImpl::YGSQREncoderImpl()
{
    YDKPtr<YOSFileSystem> files;
    YDKPtr<YOSString> path;
    if (g_oSystem.IsNull() || !g_oSystem->GetFileSystem(&files) || files.IsNull() ||
        !files->ChangeDirectory(YOS_FOLDER_SYSTEM) || !files->SetCurrentDirectory(L"gui_render") ||
        !files->GetFullPath(L"qrencoder.so", &path) || path.IsNull())
        return;
    // A missing library leaves the encoder without one; EncodeString says so.
    if (::access(YDKUTF8Buffer(path->GetBuffer()), F_OK) == 0)
        m_pLibrary = YDKLoadLibrary(path->GetBuffer());
}

YGSQREncoderImpl::~YGSQREncoderImpl()
{
    if (m_pLibrary != nullptr)
        YDKFreeLibrary(m_pLibrary);
}

YOSBOOL YGSQREncoderImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YGSQREncoder>(this, id, out);
}

YOSBOOL YGSQREncoderImpl::EncodeString(const wchar_t* text, int32_t level, YGSBitmapImage** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (m_pLibrary == nullptr)
    {
        YGSLogError("YGSQREncoderImpl", "EncodeString", L"The QR encoder library is missing");
        return 0;
    }
    YGSQREncodeFn encode = reinterpret_cast<YGSQREncodeFn>(YDKGetAddress(m_pLibrary, "QRcode_encodeStringToImage"));
    YGSQRFreeFn release = reinterpret_cast<YGSQRFreeFn>(YDKGetAddress(m_pLibrary, "QRcode_Image_free"));
    // Both entries are required before encoding starts, so no buffer is made that could not be
    // freed.
    if (encode == nullptr || release == nullptr)
        return 0;
    // Callers count levels from 1 and the library from 0: 1 to 4 become 0 to 3, and values outside
    // that range, such as 0 or 5, become 0.
    const int mapped = level >= 1 && level <= 4 ? level - 1 : 0;
    int side = 0;
    uint8_t* pixels = encode(YDKUTF8Buffer(text), 0, mapped, 2, 1, &side);
    // An empty text, or one too long for any version, encodes to nothing.
    if (pixels == nullptr || side <= 0)
    {
        // A buffer that came with an unusable side still has to go back to the library.
        if (pixels != nullptr)
            release(pixels);
        YGSLogError("YGSQREncoderImpl", "EncodeString", L"The text cannot be encoded as a QR code");
        return 0;
    }
    YDKPtr<YGSGraphicsFactory> factory;
    YOSBOOL made = 0;
    if (!g_oRoot.IsNull() && g_oRoot->GetInterface(&factory) && !factory.IsNull())
        made = factory->CreateBitmapImageFromData(static_cast<uint32_t>(side), static_cast<uint32_t>(side), pixels,
                                                  out);
    // Runs whether or not a factory was found or made the bitmap; made is still 0 when there was
    // no factory.
    release(pixels);
    return made;
}
