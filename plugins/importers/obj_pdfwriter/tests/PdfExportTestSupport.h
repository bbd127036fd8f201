// What the tests of the "pdf" serializer share: a core of the test process
// that loads the object model and the graphics plug-in from a test
// installation (once per suite), the PDF module made in this process for
// each case (it binds this process's kit), lessons made through the object
// model's factory, and a graphics factory double that refuses a chosen
// surface or a chosen picture's pixels.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestInstallation.h"
#include "YDKGlobals.h"
#include "YOMPdfWriterModule.h"
#include "YorelCounted.h"
#include "YorelTestSupport.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMObjectModel.h"

namespace pdftest
{
inline std::atomic<int>& CoreCode()
{
    static std::atomic<int> code{-1};
    return code;
}

inline uint32_t NoteCoreCode(void*, uint32_t kind, void* record)
{
    if (kind == YOS_CALLBACK_CORE)
        CoreCode() = static_cast<int>(static_cast<YOS_CALLBACK_EVENT*>(record)->code);
    return 1;
}

// A surface that draws through the real one but whose picture gives no
// pixels.
class PixelRefusingGraphics final : public yoreldouble::Counted<YGSGraphics>
{
public:
    explicit PixelRefusingGraphics(YGSGraphics* real) : m_real(real) {}

    uint32_t GetWidth() override { return m_real->GetWidth(); }
    uint32_t GetHeight() override { return m_real->GetHeight(); }
    void DrawImageRect(YGSImage* image, float a, float b, float c, float d, float e, float f, float g,
                       float h) override
    {
        m_real->DrawImageRect(image, a, b, c, d, e, f, g, h);
    }
    YOSBOOL GetImage(YGSBitmapImage** out) override
    {
        YGSBitmapImage* real = nullptr;
        if (!m_real->GetImage(&real) || real == nullptr)
            return 0;
        m_refusing.Attach(new Refusing(real));
        *out = m_refusing.Get();
        return 1;
    }
    void DrawText(const wchar_t* text, float x0, float y0, float x1, float y1, const wchar_t* face, float size,
                  uint32_t style, uint32_t flags, uint32_t alignment, YGSCOLOR color) override
    {
        m_real->DrawText(text, x0, y0, x1, y1, face, size, style, flags, alignment, color);
    }
    void MeasureText(const wchar_t* text, const wchar_t* face, float size, uint32_t style, uint32_t flags,
                     float* width, float* height) override
    {
        m_real->MeasureText(text, face, size, style, flags, width, height);
    }
    void DrawRichText(const wchar_t* rtf, float x0, float y0, float x1, float y1) override
    {
        m_real->DrawRichText(rtf, x0, y0, x1, y1);
    }
    void MeasureRichText(const wchar_t* rtf, float* width, float* height) override
    {
        m_real->MeasureRichText(rtf, width, height);
    }
    float GetRichTextHeight(const wchar_t* rtf, float width) override { return m_real->GetRichTextHeight(rtf, width); }
    void DrawLines(const YOSPOINT* points, uint32_t count, YGSCOLOR color, float width, uint32_t lineStyle,
                   uint32_t capStyle, uint32_t endCapStyle, uint32_t joinStyle) override
    {
        m_real->DrawLines(points, count, color, width, lineStyle, capStyle, endCapStyle, joinStyle);
    }
    void DrawPolygon(YOSShape* shape, YGSCOLOR color, float width, uint32_t lineStyle, uint32_t joinStyle) override
    {
        m_real->DrawPolygon(shape, color, width, lineStyle, joinStyle);
    }
    void DrawRectangle(float x0, float y0, float x1, float y1, YGSCOLOR color, float width, uint32_t lineStyle,
                       uint32_t joinStyle) override
    {
        m_real->DrawRectangle(x0, y0, x1, y1, color, width, lineStyle, joinStyle);
    }
    void DrawEllipse(float x0, float y0, float x1, float y1, YGSCOLOR color, float width, uint32_t lineStyle,
                     uint32_t joinStyle) override
    {
        m_real->DrawEllipse(x0, y0, x1, y1, color, width, lineStyle, joinStyle);
    }
    void DrawShape(const YOSPOINT* points, uint32_t count, YGSCOLOR color, float width, uint32_t lineStyle,
                   uint32_t joinStyle) override
    {
        m_real->DrawShape(points, count, color, width, lineStyle, joinStyle);
    }
    void FillPolygon(YOSShape* shape, YGSCOLOR color) override { m_real->FillPolygon(shape, color); }
    void FillRectangle(float x0, float y0, float x1, float y1, YGSCOLOR color) override
    {
        m_real->FillRectangle(x0, y0, x1, y1, color);
    }
    void FillEllipse(float x0, float y0, float x1, float y1, YGSCOLOR color) override
    {
        m_real->FillEllipse(x0, y0, x1, y1, color);
    }
    void FillShape(const YOSPOINT* points, uint32_t count, YGSCOLOR color) override
    {
        m_real->FillShape(points, count, color);
    }
    void SetAntialias(YOSBOOL on) override { m_real->SetAntialias(on); }
    YOSBOOL GetAntialias() override { return m_real->GetAntialias(); }
    void SetClipPath(YOSShape* shape, uint32_t mode) override { m_real->SetClipPath(shape, mode); }
    void SetClip(YOSShape* shape, float width, uint32_t mode) override { m_real->SetClip(shape, width, mode); }
    void SetTransform(YOSTransform* transform) override { m_real->SetTransform(transform); }
    YOSBOOL GetTransform(YOSTransform** out) override { return m_real->GetTransform(out); }
    YOSBOOL Lock() override { return m_real->Lock(); }
    YOSBOOL Unlock() override { return m_real->Unlock(); }
    void SetOpacity(uint8_t opacity) override { m_real->SetOpacity(opacity); }
    uint8_t GetOpacity() override { return m_real->GetOpacity(); }
    void SaveState() override { m_real->SaveState(); }
    void RestoreState() override { m_real->RestoreState(); }

private:
    class Refusing final : public yoreldouble::Counted<YGSBitmapImage, YGSImage, YOSObject>
    {
    public:
        explicit Refusing(YGSBitmapImage* real) : m_pReal(real) {}
        YOSBOOL Clone(YOSObject** out) override { return m_pReal->Clone(out); }
        int32_t Compare(YOSObject* other) override { return other == this ? 0 : 1; }
        const YOSIID* GetTypeId() override { return &IID_YGSBitmapImage; }
        YOSBOOL Save(YOSIO*, const wchar_t*) override { return 0; }
        uint32_t GetWidth() override { return m_pReal->GetWidth(); }
        uint32_t GetHeight() override { return m_pReal->GetHeight(); }
        void SetFlags(uint32_t, uint32_t) override {}
        uint32_t GetFlags() override { return 0; }
        YOSBOOL GetPixelData(void*) override { return 0; }
        YOSBOOL SetPixelData(const void*) override { return 0; }
        YOSBOOL IsValid() override { return 1; }

    private:
        YGSBitmapImage* m_pReal; // the surface's, valid while it lives
    };

    YDKPtr<YGSGraphics> m_real;
    YDKPtr<Refusing> m_refusing;
};

// The real factory, but the surface of call `noSurfaceAt` is not made and
// that of call `noPixelsAt` gives a picture without pixels (0: never).
// `calls` counts the surfaces asked for.
class RefusingGraphicsFactory final : public yoreldouble::Counted<YGSGraphicsFactory>
{
public:
    RefusingGraphicsFactory(YGSGraphicsFactory* real, int noSurfaceAt, int noPixelsAt)
        : m_real(real), m_nNoSurfaceAt(noSurfaceAt), m_nNoPixelsAt(noPixelsAt)
    {
    }

    YOSBOOL CreateBitmapImage(uint32_t width, uint32_t height, YGSGraphics** out) override
    {
        ++calls;
        *out = nullptr;
        if (calls == m_nNoSurfaceAt)
            return 0;
        YDKPtr<YGSGraphics> real;
        if (!m_real->CreateBitmapImage(width, height, &real) || real.IsNull())
            return 0;
        if (calls == m_nNoPixelsAt)
        {
            *out = new PixelRefusingGraphics(real);
            return 1;
        }
        *out = real.Detach();
        return 1;
    }
    YOSBOOL CreateGraphics(const YGS_GRAPHICS_INFO* info, YGSGraphics** out) override
    {
        return m_real->CreateGraphics(info, out);
    }
    YOSBOOL CreateImageGraphics(YGSBitmapImage* image, YGSGraphics** out) override
    {
        return m_real->CreateImageGraphics(image, out);
    }
    YOSBOOL CreateOffScreenGraphics(uint32_t width, uint32_t height, YGSOffScreenGraphics** out) override
    {
        return m_real->CreateOffScreenGraphics(width, height, out);
    }
    YOSBOOL CreatePrinterGraphics(const YGS_GRAPHICS_INFO* info, YGSGraphics** out) override
    {
        return m_real->CreatePrinterGraphics(info, out);
    }
    YOSBOOL CreateDefaultPrinterGraphics(YGSGraphics** out) override { return m_real->CreateDefaultPrinterGraphics(out); }
    YOSBOOL CreateSystemGraphics(YGSGraphics** out) override { return m_real->CreateSystemGraphics(out); }
    YOSBOOL CreateGroupGraphics(uint32_t width, uint32_t height, YGSGraphics** out) override
    {
        return m_real->CreateGroupGraphics(width, height, out);
    }
    YOSBOOL LoadImage(YOSIO* stream, const wchar_t* mimeType, YGSBitmapImage** out) override
    {
        return m_real->LoadImage(stream, mimeType, out);
    }
    YOSBOOL CreateBitmapImageFromData(uint32_t width, uint32_t height, const void* pixels,
                                      YGSBitmapImage** out) override
    {
        return m_real->CreateBitmapImageFromData(width, height, pixels, out);
    }
    YOSBOOL LoadImageResource(uint32_t number, YGSBitmapImage** out) override
    {
        return m_real->LoadImageResource(number, out);
    }
    YOSBOOL GetResourceImage(const wchar_t* name, YGSBitmapImage** out) override
    {
        return m_real->GetResourceImage(name, out);
    }
    YOSBOOL ConvertRichText(const wchar_t* text, const wchar_t* face, float size, uint32_t color, uint32_t style,
                            int32_t alignment, YOSString** out) override
    {
        return m_real->ConvertRichText(text, face, size, color, style, alignment, out);
    }

    int calls = 0;

private:
    YDKPtr<YGSGraphicsFactory> m_real;
    int m_nNoSurfaceAt;
    int m_nNoPixelsAt;
};

// Each case: the PDF module made on the suite's root and initialised, as the
// core's loader would, on a core (once per suite) that loaded the object
// model and the graphics plug-in.
class PdfExportTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_installation = new yoreltest::TestInstallation();
        s_core = new yoreltest::TestCore();
        s_owner = CreateCore(2);
        CoreCode() = -1;
        const YOSIID wanted[] = {IID_YOMObjectFactory, IID_YGSGraphicsFactory};
        s_running = s_owner->RunWithArguments(YOS_CORE_RUN_THREAD, &NoteCoreCode, nullptr, wanted, 2) &&
                    yoreltest::WaitFor([] { return CoreCode() == YOS_CORE_STARTED; }, std::chrono::seconds(60));
    }
    static void TearDownTestSuite()
    {
        if (s_running && s_owner->Quit())
            yoreltest::WaitFor([] { return CoreCode() == YOS_CORE_STOPPED; }, std::chrono::seconds(60));
        s_owner->Release();
        delete s_core;
        delete s_installation;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_running);
        m_module.reset(new YOMPdfWriterModule(s_core->Root()));
        ASSERT_TRUE(m_module->IsReady());
        ASSERT_TRUE(m_module->Initialize());
        m_home = std::getenv("HOME");
        g_oRoot->GetInterface(&m_factory);
        g_oRoot->GetInterface(&m_manager);
        ASSERT_FALSE(m_factory.IsNull());
        ASSERT_FALSE(m_manager.IsNull());
        ASSERT_FALSE(g_oGraphicsFactory.IsNull());
    }
    void TearDown() override
    {
        m_factory.Release();
        m_manager.Release();
        if (m_module)
            m_module->Shutdown();
        m_module.reset();
    }

    YOMSerializer* Serializer() { return m_module->GetSerializer(); }

    // A page of the size (white unless told), its objects on one layer.
    YDKPtr<YOMObject> Page(float width, float height, std::initializer_list<YOMObject*> objects = {},
                           uint32_t color = 0xFFFFFFFFu)
    {
        YDKPtr<YOMObject> layer;
        m_factory->CreateLayer(nullptr, nullptr, &layer);
        for (YOMObject* object : objects)
            layer->AppendChild(object);
        YDKPtr<YOSList> layers = List({layer.Get()});
        YDKPtr<YOMPage> page;
        m_factory->CreatePage(nullptr, width, height, color, layers, &page);
        return YDKPtr<YOMObject>(page.Get());
    }
    YDKPtr<YOMObject> Rectangle(float x1, float y1, float x2, float y2, uint32_t color)
    {
        YDKPtr<YOMObject> rectangle;
        m_factory->CreateRectangle(nullptr, x1, y1, x2, y2, 0, 1, color, 0, color, 255, &rectangle);
        return rectangle;
    }
    YDKPtr<YOMDocument> Document(std::initializer_list<YOMObject*> pages)
    {
        YDKPtr<YOSList> list = List({});
        for (YOMObject* page : pages)
            list->AddTail(page);
        YDKPtr<YOMDocument> document;
        m_factory->CreateDocument(nullptr, list, &document);
        document->FinishBuild();
        return document;
    }
    static YDKPtr<YOSList> List(std::initializer_list<YOSInterface*> items)
    {
        YDKPtr<YOSList> list;
        g_oObjectFactory->CreateList(&list);
        for (YOSInterface* item : items)
            list->AddTail(item);
        return list;
    }
    uint32_t Save(YOMSerializer* serializer, std::initializer_list<YOSInterface*> items, const std::string& path,
                  float width = 0, float height = 0, YOMProgressReceiver* progress = nullptr)
    {
        return serializer->Save(List(items), YDKFromUTF8(path.c_str()).c_str(), width, height, nullptr, progress, 0);
    }

    static yoreltest::TestInstallation* s_installation;
    static yoreltest::TestCore* s_core;
    static YOSCore* s_owner;
    static bool s_running;
    std::unique_ptr<YOMPdfWriterModule> m_module;
    std::string m_home;
    YDKPtr<YOMObjectFactory> m_factory;
    YDKPtr<YOMSerializerManager> m_manager;
};

inline yoreltest::TestInstallation* PdfExportTest::s_installation = nullptr;
inline yoreltest::TestCore* PdfExportTest::s_core = nullptr;
inline YOSCore* PdfExportTest::s_owner = nullptr;
inline bool PdfExportTest::s_running = false;
} // namespace pdftest
