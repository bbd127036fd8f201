// The graphics factory, which is also the graphics manager and the maker of
// every archive's "IMAGETABLE". It keeps no state for its calls but the two
// core archives, opened once while the module initialises.
#pragma once

#include <memory>
#include <mutex>

#include "YGSGraphicsCommon.h"

class YGSBackgroundDecoder;

class YGSGraphicsFactoryImpl final : public YGSGraphicsFactory,
                                     public YOSResourcePropertyFactory,
                                     public YGSGraphicsManager
{
public:
    YGSGraphicsFactoryImpl();

    YGS_IMPLEMENT_REFCOUNT()
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL CreateGraphics(const YGS_GRAPHICS_INFO* info, YGSGraphics** out) override;
    YOSBOOL CreateImageGraphics(YGSBitmapImage* image, YGSGraphics** out) override;
    YOSBOOL CreateBitmapImage(uint32_t width, uint32_t height, YGSGraphics** out) override;
    YOSBOOL CreateOffScreenGraphics(uint32_t width, uint32_t height, YGSOffScreenGraphics** out) override;
    YOSBOOL CreatePrinterGraphics(const YGS_GRAPHICS_INFO* info, YGSGraphics** out) override;
    YOSBOOL CreateDefaultPrinterGraphics(YGSGraphics** out) override;
    YOSBOOL CreateSystemGraphics(YGSGraphics** out) override;
    YOSBOOL CreateGroupGraphics(uint32_t width, uint32_t height, YGSGraphics** out) override;
    YOSBOOL LoadImage(YOSIO* stream, const wchar_t* mimeType, YGSBitmapImage** out) override;
    YOSBOOL LoadImageOnDemand(YOSIO* stream, const wchar_t* mimeType, YGSBitmapImage** out) override;
    YOSBOOL DecodeInBackground(YOSList* images) override;
    YOSBOOL CreateBitmapImageFromData(uint32_t width, uint32_t height, const void* pixels,
                                      YGSBitmapImage** out) override;
    YOSBOOL LoadImageResource(uint32_t number, YGSBitmapImage** out) override;
    YOSBOOL GetResourceImage(const wchar_t* name, YGSBitmapImage** out) override;
    YOSBOOL ConvertRichText(const wchar_t* text, const wchar_t* face, float size, uint32_t color, uint32_t style,
                            int32_t alignment, YOSString** out) override;

    YOSBOOL CreateProperty(YOSResource* resource, YOSResourceProperty** out) override;

    YOSBOOL Startup() override { return 1; }
    YOSBOOL Shutdown() override { return 1; }
    float GetScreenScale() override;

    // Opens "yos_oem.yrf" and "yos_common.yrf" (after the "IMAGETABLE"
    // factory is registered, so that their tables are made).
    void LoadCoreResources();
    void ReleaseCoreResources();
    // Ends the background decoding (the module's shutdown).
    void StopDecoding();

private:
    ~YGSGraphicsFactoryImpl() override;

    YGSRefCount m_refCount;
    YDKPtr<YOSResource> m_oem;
    YDKPtr<YOSResource> m_common;
    std::mutex m_decoderLock;
    std::unique_ptr<YGSBackgroundDecoder> m_decoder;
    bool m_bDecodingStopped = false;
};

// 96 over the resolution; a resolution not above 0 (unknown) counts as 96.
float YGSScreenScaleFor(double dotsPerInch);
