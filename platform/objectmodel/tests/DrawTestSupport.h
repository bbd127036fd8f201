// The drawing tests' fixture: the model's tests with the graphics plug-in
// initialised in the test process, off-screen pictures and pixel probes.
#pragma once

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "ObjectModelTestSupport.h"
#include "YDKGlobals.h"
#include "YGSModuleImpl.h"
#include "YOMNode.h"
#include "ygs/YGSGraphics.h"

namespace yomtest
{
// A pixel with straight alpha.
struct Rgba
{
    int r, g, b, a;
};

inline std::ostream& operator<<(std::ostream& out, const Rgba& p)
{
    return out << "(r" << p.r << " g" << p.g << " b" << p.b << " a" << p.a << ")";
}

inline bool Near(const Rgba& p, uint32_t argb, int tolerance)
{
    return std::abs(p.a - int(argb >> 24)) <= tolerance && std::abs(p.r - int((argb >> 16) & 0xFF)) <= tolerance &&
           std::abs(p.g - int((argb >> 8) & 0xFF)) <= tolerance && std::abs(p.b - int(argb & 0xFF)) <= tolerance;
}

class DrawTest : public ModelTest
{
protected:
    void SetUp() override
    {
        m_graphics = new YGSModuleImpl(m_core.Root());
        ASSERT_TRUE(m_graphics->Initialize());
        ASSERT_TRUE(m_core.Root()->GetInterface(&m_drawing));
        ASSERT_TRUE(m_core.Root()->GetInterface(&m_geometry));
    }
    void TearDown() override
    {
        m_drawing.Release();
        m_geometry.Release();
        m_graphics->Shutdown();
        m_graphics->Release();
    }

    YDKPtr<YGSOffScreenGraphics> OffScreen(uint32_t width, uint32_t height)
    {
        YDKPtr<YGSOffScreenGraphics> graphics;
        EXPECT_TRUE(m_drawing->CreateOffScreenGraphics(width, height, &graphics));
        graphics->BeginDraw();
        graphics->SetAntialias(1);
        return graphics;
    }
    YDKPtr<YOSTransform> Scaling(double scale)
    {
        YDKPtr<YOSTransform> transform;
        m_geometry->CreateScaling(scale, scale, &transform);
        return transform;
    }
    // A bitmap of the graphics plug-in from 0xAARRGGBB words.
    YDKPtr<YGSBitmapImage> Bitmap(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb)
    {
        std::vector<uint8_t> bytes;
        for (uint32_t word : argb)
            bytes.insert(bytes.end(), {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)});
        YDKPtr<YGSBitmapImage> image;
        EXPECT_TRUE(m_drawing->CreateBitmapImageFromData(width, height, bytes.data(), &image));
        return image;
    }
    YDKPtr<YOSString> Rtf(const wchar_t* text, float size)
    {
        YDKPtr<YOSString> rtf;
        EXPECT_TRUE(m_drawing->ConvertRichText(text, L"DejaVu Sans", size, 0x000000, 0, 0, &rtf));
        return rtf;
    }
    // The straight pixel at (x, y) of an off-screen graphics.
    static Rgba At(YGSOffScreenGraphics* graphics, int x, int y)
    {
        uint32_t word = 0;
        std::memcpy(&word, graphics->GetPixelData() + (size_t(y) * graphics->GetWidth() + x) * 4, 4);
        const int a = int(word >> 24);
        auto straight = [a](int c) { return a == 0 ? 0 : std::min(255, (c * 255 + a / 2) / a); };
        return Rgba{straight(int((word >> 16) & 0xFF)), straight(int((word >> 8) & 0xFF)), straight(int(word & 0xFF)),
                    a};
    }
    // An object of a kind no creator makes yet (multimedia), or one without
    // its content (an image object without an image).
    static YDKPtr<YOMObject> Bare(uint32_t kind, float x1, float y1, float x2, float y2)
    {
        YOMNode* node = YOMNode::Create(kind);
        node->InitGeometry(x1, y1, x2, y2, 0.0f);
        YDKPtr<YOMObject> object;
        object.Attach(node->AsObject());
        return object;
    }

    YGSModuleImpl* m_graphics = nullptr;
    YDKPtr<YGSGraphicsFactory> m_drawing;
    YDKPtr<YOSGeometryFactory> m_geometry;
};
} // namespace yomtest
