// Any bytes as an asset's stored thumbnail, read through the graphics
// plug-in's image loaders: nothing may crash or leak, and what loads is a
// picture of at most 1024 pixels a side.
#include <cstdlib>

#include "FuzzCore.h"
#include "YDKGlobals.h"
#include "YDKFacilities.h"
#include "YGSModuleImpl.h"
#include "YICLocalRepositoryImpl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static YGSModuleImpl* graphics = [] {
        yorelfuzz::FuzzCore& core = yorelfuzz::FuzzCore::Get("thumbnail");
        YGSModuleImpl* module = new YGSModuleImpl(core.Root());
        if (!module->Initialize())
            std::abort();
        std::atexit([] { g_oGraphicsFactory.Release(); });
        return module;
    }();
    (void)graphics;
    YDKPtr<YOSData> bytes;
    if (!g_oObjectFactory->CreateData(data, static_cast<uint32_t>(size), 0, &bytes))
        return 0;
    YDKPtr<YGSImage> image;
    if (YICCreateThumbnailImage(bytes.Get(), image))
    {
        YDKPtr<YGSBitmapImage> bitmap;
        if (image.IsNull() || !image->QueryInterface(IID_YGSBitmapImage, bitmap.Receive()) ||
            bitmap->GetWidth() > 1024 || bitmap->GetHeight() > 1024)
            std::abort();
    }
    return 0;
}
