// A graphics factory for the kit's tests that decodes without the graphics
// plug-in: a stream whose bytes begin with the PNG signature gives a 1 x 1
// image, anything else nothing. Every other operation refuses.
#pragma once

#include <cstring>
#include <cwchar>

#include "YDKCounted.h"
#include "ygs/YGSGraphics.h"
#include "YOSIO.h"

namespace ydktest
{
class FakeBitmap final : public YDKCounted<YGSBitmapImage>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YGSBitmapImage, YGSImage, YOSObject>(this, id, out);
    }
    YOSBOOL Clone(YOSObject** out) override
    {
        *out = new FakeBitmap();
        return 1;
    }
    int32_t Compare(YOSObject* other) override { return other == this ? 0 : 1; }
    const YOSIID* GetTypeId() override { return &IID_YGSBitmapImage; }
    YOSBOOL Save(YOSIO*, const wchar_t*) override { return 0; }
    uint32_t GetWidth() override { return 1; }
    uint32_t GetHeight() override { return 1; }
    void SetFlags(uint32_t, uint32_t) override {}
    uint32_t GetFlags() override { return 0; }
    YOSBOOL GetPixelData(void*) override { return 0; }
    YOSBOOL SetPixelData(const void*) override { return 0; }
    YOSBOOL IsValid() override { return 1; }
};

class FakeGraphicsFactory final : public YDKCounted<YGSGraphicsFactory>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YGSGraphicsFactory>(this, id, out);
    }
    YOSBOOL CreateGraphics(const YGS_GRAPHICS_INFO*, YGSGraphics** out) override { return Refuse(out); }
    YOSBOOL CreateImageGraphics(YGSBitmapImage*, YGSGraphics** out) override { return Refuse(out); }
    YOSBOOL CreateBitmapImage(uint32_t, uint32_t, YGSGraphics** out) override { return Refuse(out); }
    YOSBOOL CreateOffScreenGraphics(uint32_t, uint32_t, YGSOffScreenGraphics** out) override { return Refuse(out); }
    YOSBOOL CreatePrinterGraphics(const YGS_GRAPHICS_INFO*, YGSGraphics** out) override { return Refuse(out); }
    YOSBOOL CreateDefaultPrinterGraphics(YGSGraphics** out) override { return Refuse(out); }
    YOSBOOL CreateSystemGraphics(YGSGraphics** out) override { return Refuse(out); }
    YOSBOOL CreateGroupGraphics(uint32_t, uint32_t, YGSGraphics** out) override { return Refuse(out); }
    YOSBOOL LoadImage(YOSIO* stream, const wchar_t* mimeType, YGSBitmapImage** out) override
    {
        *out = nullptr;
        uint8_t head[4] = {};
        uint32_t read = 0;
        stream->Read(head, 1, sizeof(head), &read);
        if (std::wcscmp(mimeType, L"image/png") != 0 || read != 4 || std::memcmp(head, "\x89PNG", 4) != 0)
            return 0;
        *out = new FakeBitmap();
        return 1;
    }
    YOSBOOL CreateBitmapImageFromData(uint32_t, uint32_t, const void*, YGSBitmapImage** out) override
    {
        return Refuse(out);
    }
    YOSBOOL LoadImageResource(uint32_t, YGSBitmapImage** out) override { return Refuse(out); }
    YOSBOOL GetResourceImage(const wchar_t*, YGSBitmapImage** out) override { return Refuse(out); }
    YOSBOOL ConvertRichText(const wchar_t*, const wchar_t*, float, uint32_t, uint32_t, int32_t, YOSString** out) override
    {
        return Refuse(out);
    }

private:
    template <class T> static YOSBOOL Refuse(T** out)
    {
        *out = nullptr;
        return 0;
    }
};
} // namespace ydktest
