/*
 * Creates the plug-in's graphics and images, loads images and image tables, and turns plain text
 * into rich text. The creating calls share one contract: a null out pointer gives 0, a failure
 * gives 0 and no object, and a success hands over a reference. Loading goes through the image
 * manager's serializers, either at once or with the decoding left for later, which
 * DecodeInBackground can do ahead of use. Named images come from two resource packages, so
 * LoadCoreResources has to run before GetResourceImage can find one.
 */
#include "YGSGraphicsFactoryImpl.h"

#include <gdk/gdk.h>

#include <cmath>
#include <memory>
#include <string>

#include "YGSBackgroundDecoder.h"
#include "YGSBitmapImageImpl.h"
#include "YGSGraphicsImpl.h"
#include "YGSGroupGraphicsImpl.h"
#include "YGSImageManagerImpl.h"
#include "YGSImageSerializerImpl.h"
#include "YGSImageTableImpl.h"
#include "YGSPrinting.h"
#include "RtfDocument.h"

namespace
{
// Sets the result to null and answers 0, so a refusal is one return statement; it accepts a null
// out pointer, which lets callers pass theirs unchecked.
template <class T> YOSBOOL Refuse(T** out)
{
    if (out != nullptr)
        *out = nullptr;
    return 0;
}
} // namespace

float YGSScreenScaleFor(double dotsPerInch)
{
    // GDK answers -1 until GTK's settings exist.
    if (!(dotsPerInch > 0.0) || !std::isfinite(dotsPerInch))
        return 1.0f;
    // At 96 dots per inch the scale is 1.0, at 120 it is 0.8 and at 192 it is 0.5.
    return static_cast<float>(96.0 / dotsPerInch);
}

YGSGraphicsFactoryImpl::YGSGraphicsFactoryImpl() = default;

YGSGraphicsFactoryImpl::~YGSGraphicsFactoryImpl() { StopDecoding(); }

YOSBOOL YGSGraphicsFactoryImpl::DecodeInBackground(YOSList* images)
{
    if (images == nullptr)
        return 0;
    // Held while the whole list is queued, so StopDecoding cannot take the decoder away halfway.
    std::lock_guard<std::mutex> guard(m_decoderLock);
    if (m_bDecodingStopped)
        return 0;
    if (m_decoder == nullptr)
        m_decoder = std::make_unique<YGSBackgroundDecoder>();
    bool started = false;
    YDKPtr<YOSEnumeration> elements;
    images->CreateEnumeration(&elements);
    while (!elements.IsNull() && elements->HasMore())
    {
        YOSInterface* element = nullptr; // borrowed
        elements->GetNext(&element);
        // Add stands left of the || so that it runs for each element; the other way round, the
        // first success would skip the rest.
        started = m_decoder->Add(YGSBitmapImageImpl::FromImage(element)) || started;
    }
    return started ? 1 : 0;
}

void YGSGraphicsFactoryImpl::StopDecoding()
{
    std::unique_ptr<YGSBackgroundDecoder> decoder;
    {
        std::lock_guard<std::mutex> guard(m_decoderLock);
        // The flag is set under the same lock that guards creation, so no new decoder can appear
        // once this one is moved out; a second call finds none and just returns.
        m_bDecodingStopped = true;
        decoder = std::move(m_decoder);
    }
    // Joined outside the lock: the image it decodes may take a while.
    decoder.reset();
}

YOSBOOL YGSGraphicsFactoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YGSGraphicsFactory, YOSResourcePropertyFactory, YGSGraphicsManager>(this, id, out);
}

YOSBOOL YGSGraphicsFactoryImpl::CreateGraphics(const YGS_GRAPHICS_INFO* info, YGSGraphics** out)
{
    if (out == nullptr)
        return 0;
    YGSGraphicsImpl* graphics = new YGSGraphicsImpl(info);
    // Only printer graphics are tested for validity; other kinds are handed out as they come.
    if (graphics->GetKind() == YGS_GRAPHICS_KIND_PRINTER && !graphics->IsValid())
    {
        YGSLogError("YGSGraphicsFactoryImpl", "CreatePrinterGraphics", L"The printer record names no printer");
        graphics->Release();
        return Refuse(out);
    }
    *out = graphics->AsGraphics();
    return 1;
}

YOSBOOL YGSGraphicsFactoryImpl::CreatePrinterGraphics(const YGS_GRAPHICS_INFO* info, YGSGraphics** out)
{
    return CreateGraphics(info, out);
}

YOSBOOL YGSGraphicsFactoryImpl::CreateDefaultPrinterGraphics(YGSGraphics** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    GtkPrinter* printer = YGSFindDefaultPrinter();
    if (printer == nullptr)
        return 0;
    YGS_GRAPHICS_INFO info{};
    info.size = sizeof(info);
    info.flags = YGS_GRAPHICS_FLAG_PRINTER;
    info.printer = printer;
    const YOSBOOL made = CreateGraphics(&info, out);
    // Drops the reference from YGSFindDefaultPrinter, only after CreateGraphics has used the
    // record that points at the printer.
    g_object_unref(printer);
    return made;
}

YOSBOOL YGSGraphicsFactoryImpl::CreateGroupGraphics(uint32_t width, uint32_t height, YGSGraphics** out)
{
    if (out == nullptr)
        return 0;
    *out = new YGSGroupGraphicsImpl(width, height);
    return 1;
}

YOSBOOL YGSGraphicsFactoryImpl::CreateImageGraphics(YGSBitmapImage* image, YGSGraphics** out)
{
    if (out == nullptr)
        return 0;
    YGSBitmapImageImpl* bitmap = YGSBitmapImageImpl::FromImage(image);
    if (bitmap == nullptr)
        return Refuse(out);
    *out = (new YGSGraphicsImpl(bitmap))->AsGraphics();
    return 1;
}

YOSBOOL YGSGraphicsFactoryImpl::CreateBitmapImage(uint32_t width, uint32_t height, YGSGraphics** out)
{
    if (out == nullptr)
        return 0;
    YDKPtr<YGSBitmapImage> image;
    if (!CreateBitmapImageFromData(width, height, nullptr, &image))
        return Refuse(out);
    // The graphics holds the only reference to its image, so it draws into
    // the image's own surface: no working copy of a blank picture.
    YGSBitmapImageImpl* bitmap = YGSBitmapImageImpl::FromImage(image);
    if (bitmap == nullptr)
        return Refuse(out);
    *out = (new YGSGraphicsImpl(bitmap, true))->AsGraphics();
    return 1;
}

YOSBOOL YGSGraphicsFactoryImpl::CreateOffScreenGraphics(uint32_t width, uint32_t height,
                                                        YGSOffScreenGraphics** out)
{
    if (out == nullptr)
        return 0;
    // cairo cannot hold a side above 32767: refused rather than a graphics
    // that silently draws nothing.
    if (width > 32767 || height > 32767)
        return Refuse(out);
    YGSGraphicsImpl* graphics = new YGSGraphicsImpl(width, height);
    // A graphics with a zero side is handed out even without pixels; missing pixel data counts as
    // a failure only when both sides are above zero.
    if (graphics->GetPixelData() == nullptr && width > 0 && height > 0)
    {
        graphics->Release();
        return Refuse(out);
    }
    *out = graphics;
    return 1;
}

YOSBOOL YGSGraphicsFactoryImpl::CreateSystemGraphics(YGSGraphics** out)
{
    return Refuse(out);
}

YOSBOOL YGSGraphicsFactoryImpl::LoadImage(YOSIO* stream, const wchar_t* mimeType, YGSBitmapImage** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YGSImageManagerImpl* manager = YGSGetImageManager();
    if (stream == nullptr || manager == nullptr)
        return 0;
    YGSImageSerializerCallback* serializer = nullptr;
    if (manager->HasSerializer(mimeType, YGS_SERIALIZER_LOAD) ||
        manager->HasSerializer(mimeType, YGS_SERIALIZER_LOAD_ALTERNATE))
        serializer = manager->GetSerializer(mimeType);
    if (serializer == nullptr)
    {
        YGSLogError("YGSGraphicsFactoryImpl", "LoadImage", L"No image format for %ls",
                    mimeType != nullptr ? mimeType : L"");
        return 0;
    }
    if (!serializer->Load(stream, out) || *out == nullptr)
    {
        YGSLogError("YGSGraphicsFactoryImpl", "LoadImage", L"The data is no %ls image",
                    mimeType != nullptr ? mimeType : L"");
        return 0;
    }
    return 1;
}

YOSBOOL YGSGraphicsFactoryImpl::LoadImageOnDemand(YOSIO* stream, const wchar_t* mimeType, YGSBitmapImage** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YGSImageManagerImpl* manager = YGSGetImageManager();
    // The cast picks out the plug-in's own serializer class, which offers LoadOnDemand; a type
    // with only an alternate loader, a serializer of another class, or a null manager or stream
    // gives null.
    YGSImageSerializerImpl* serializer =
        manager != nullptr && stream != nullptr && manager->HasSerializer(mimeType, YGS_SERIALIZER_LOAD)
            ? dynamic_cast<YGSImageSerializerImpl*>(manager->GetSerializer(mimeType))
            : nullptr;
    // The fallback comes before a byte is read, so LoadImage gets the stream where the caller left
    // it.
    if (serializer == nullptr)
        return LoadImage(stream, mimeType, out);
    auto bytes = std::make_shared<std::string>();
    char buffer[65536];
    // Each pass asks for up to 65536 bytes: 150000 bytes in full reads arrive as 65536, 65536 and
    // 18928, and a zero count then ends the loop.
    for (;;)
    {
        uint32_t count = 0;
        if (!stream->Read(buffer, 1, sizeof(buffer), &count) || count == 0)
            break;
        bytes->append(buffer, count);
    }
    if (!serializer->LoadOnDemand(std::move(bytes), out) || *out == nullptr)
    {
        YGSLogError("YGSGraphicsFactoryImpl", "LoadImageOnDemand", L"The data is no %ls image", mimeType);
        return 0;
    }
    return 1;
}

YOSBOOL YGSGraphicsFactoryImpl::CreateBitmapImageFromData(uint32_t width, uint32_t height, const void* pixels,
                                                          YGSBitmapImage** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    // The image starts transparent and stays so when pixels is null; the buffer comes without a
    // length, so it has to cover width by height pixels.
    YGSBitmapImageImpl* image = new YGSBitmapImageImpl(width, height);
    if (!image->IsValid())
    {
        image->Release();
        return 0;
    }
    if (pixels != nullptr)
        image->SetPixelData(pixels);
    *out = image;
    return 1;
}

YOSBOOL YGSGraphicsFactoryImpl::LoadImageResource(uint32_t, YGSBitmapImage** out)
{
    return Refuse(out);
}

YOSBOOL YGSGraphicsFactoryImpl::GetResourceImage(const wchar_t* name, YGSBitmapImage** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    // The OEM package is searched first, so its image hides a common one of the same name; a
    // package that did not open or has no image table is passed over.
    for (YOSResource* resource : {m_oem.Get(), m_common.Get()})
    {
        YDKPtr<YOSResourceProperty> property;
        YDKPtr<YGSImageTable> table;
        if (resource == nullptr || !resource->GetProperty(L"IMAGETABLE", &property) ||
            !property.QueryInterface(table))
            continue;
        if (table->GetImage(name, out) && *out != nullptr)
            return 1;
    }
    YGSLogError("YGSGraphicsFactoryImpl", "GetResourceImage", L"Image %ls not found", name != nullptr ? name : L"");
    return 0;
}

YOSBOOL YGSGraphicsFactoryImpl::CreateProperty(YOSResource* resource, YOSResourceProperty** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YGSImageTableImpl* table = new YGSImageTableImpl();
    if (!table->LoadFromResource(resource))
    {
        table->Release();
        return 0;
    }
    *out = table;
    return 1;
}

float YGSGraphicsFactoryImpl::GetScreenScale()
{
    GdkScreen* screen = gdk_screen_get_default();
    if (screen == nullptr)
        return 1.0f;
    return YGSScreenScaleFor(gdk_screen_get_resolution(screen));
}

void YGSGraphicsFactoryImpl::LoadCoreResources()
{
    // Lets go of the packages first, so a repeated call opens them afresh, and without a resource
    // factory both stay empty.
    ReleaseCoreResources();
    if (g_oResourceFactory.IsNull())
        return;
    // A package that fails to open is left null, which GetResourceImage skips; the other one is
    // still tried.
    if (!g_oResourceFactory->OpenResource(L"yos_oem.yrf", L"resource.xml", &m_oem))
        m_oem.Release();
    if (!g_oResourceFactory->OpenResource(L"yos_common.yrf", L"resource.xml", &m_common))
        m_common.Release();
}

void YGSGraphicsFactoryImpl::ReleaseCoreResources()
{
    m_oem.Release();
    m_common.Release();
}

YOSBOOL YGSGraphicsFactoryImpl::ConvertRichText(const wchar_t* text, const wchar_t* face, float size, uint32_t color,
                                                uint32_t style, int32_t alignment, YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    std::string utf8Text, family;
    // Null text or a null face passes as an empty string; a surrogate or a value out of range in
    // either stops the conversion.
    if (!YGSWideToUTF8(text, &utf8Text) || !YGSWideToUTF8(face, &family))
    {
        YGSLogError("YGSGraphicsFactoryImpl", "ConvertRichText", L"The text is not Unicode");
        return 0;
    }
    // RtfDocument is filled from markup, so the text is wrapped in it first; a std::exception
    // thrown on the way ends here as a logged 0 and does not reach the caller.
    try
    {
        RtfDocument document;
        document.FromMarkup(PlainTextToMarkup(utf8Text, family, size, color, style, alignment));
        return document.CreateRtfString(out);
    }
    catch (const std::exception& error)
    {
        // In a wide format %s takes a narrow string, as the exception's message is, while %ls
        // takes a wide one.
        YGSLogError("YGSGraphicsFactoryImpl", "ConvertRichText", L"No rich text: %s", error.what());
        return 0;
    }
}
