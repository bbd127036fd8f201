// Any bytes as an image of every format the machine decodes, through the
// serializers the module makes and the kit's checked decode. Nothing may crash, leak or read out of bounds; what loads is
// within the size limits, hands out its pixels and saves as PNG to load
// again at the same size.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "YGSBitmapImageImpl.h"
#include "YGSImageManagerImpl.h"
#include "YGSImageSerializerImpl.h"
#include "YOSMemoryIOImpl.h"
#include "YOSSystemImpl.h"
#include "YOSValueObjects.h"

#define IMAGE_FUZZ_CHECK(condition)                                                                \
    do                                                                                             \
    {                                                                                              \
        if (!(condition))                                                                          \
        {                                                                                          \
            std::fprintf(stderr, "image_load_fuzzer: check failed: %s\n", #condition);             \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

namespace
{
// The kit services the serializers use, and one serializer per format.
struct ImageFuzzServices
{
    ImageFuzzServices()
    {
        g_oObjectFactory.Attach(new YOSObjectFactoryImpl());
        g_oSystem.Attach(new YOSSystemImpl());
        manager = new YGSImageManagerImpl();
        YGSSetImageManager(manager);
        // PNG first: what loads is saved and loaded again as PNG.
        serializers.push_back(new YGSImageSerializerImpl(manager, L"image/png", L"", L"", 0));
        GSList* formats = gdk_pixbuf_get_formats();
        for (GSList* item = formats; item != nullptr; item = item->next)
        {
            GdkPixbufFormat* format = static_cast<GdkPixbufFormat*>(item->data);
            gchar** types = gdk_pixbuf_format_get_mime_types(format);
            if (!gdk_pixbuf_format_is_disabled(format) && types != nullptr && types[0] != nullptr &&
                std::string(types[0]) != "image/png")
                serializers.push_back(new YGSImageSerializerImpl(
                    manager, std::wstring(types[0], types[0] + std::strlen(types[0])).c_str(), L"", L"", 0));
            g_strfreev(types);
        }
        g_slist_free(formats);
    }
    YGSImageManagerImpl* manager;
    std::vector<YGSImageSerializerImpl*> serializers;
};

YOSIO* ImageFuzzStream(const uint8_t* data, size_t size)
{
    YOSIO* stream = new YOSMemoryIOImpl();
    stream->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE);
    uint32_t written = 0;
    if (size > 0)
        stream->Write(data, 1, static_cast<uint32_t>(size), &written);
    stream->SetPosition(0);
    return stream;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Made once and kept for the process, as a loaded module keeps them.
    static ImageFuzzServices* services = new ImageFuzzServices();
    for (YGSImageSerializerImpl* serializer : services->serializers)
    {
        YDKPtr<YOSIO> stream;
        stream.Attach(ImageFuzzStream(data, size));
        YDKPtr<YGSBitmapImage> image;
        if (!serializer->Load(stream, &image))
        {
            IMAGE_FUZZ_CHECK(image.IsNull());
            continue;
        }
        const uint32_t width = image->GetWidth();
        const uint32_t height = image->GetHeight();
        IMAGE_FUZZ_CHECK(width <= YGS_MAX_IMAGE_SIDE && height <= YGS_MAX_IMAGE_SIDE);
        IMAGE_FUZZ_CHECK(uint64_t(width) * height <= YGS_MAX_IMAGE_PIXELS);
        std::vector<uint8_t> pixels(size_t(width) * height * 4);
        IMAGE_FUZZ_CHECK(image->GetPixelData(pixels.data()));
        if (width == 0 || height == 0)
            continue;
        YDKPtr<YOSIO> saved;
        saved.Attach(ImageFuzzStream(nullptr, 0));
        IMAGE_FUZZ_CHECK(services->serializers[0]->Save(image, saved));
        saved->SetPosition(0);
        YDKPtr<YGSBitmapImage> again;
        IMAGE_FUZZ_CHECK(services->serializers[0]->Load(saved, &again));
        IMAGE_FUZZ_CHECK(again->GetWidth() == width && again->GetHeight() == height);
    }
    return 0;
}
