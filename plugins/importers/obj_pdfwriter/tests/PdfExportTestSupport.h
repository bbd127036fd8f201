// What the tests of the "pdf" serializer share: a core of the test process
// that loads the object model and the graphics plug-in from a test
// installation (once per suite), the PDF module made in this process for
// each case (it binds this process's kit), lessons made through the object
// model's factory, and a graphics factory double that refuses a chosen
// surface or a chosen picture's pixels.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SerializerModuleTest.h"
#include "YDKGlobals.h"
#include "YOMPdfWriterModule.h"
#include "YorelCounted.h"
#include "YorelForwardingGraphics.h"
#include "YorelTestSupport.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMObjectModel.h"

namespace pdftest
{
// A surface that draws through the real one but whose picture gives no
// pixels.
class PixelRefusingGraphics final : public yoreldouble::ForwardingGraphics
{
public:
    explicit PixelRefusingGraphics(YGSGraphics* real) : ForwardingGraphics(real) {}

    YOSBOOL GetImage(YGSBitmapImage** out) override
    {
        YGSBitmapImage* real = nullptr;
        if (!Real()->GetImage(&real) || real == nullptr)
            return 0;
        m_refusing.Attach(new Refusing(real));
        *out = m_refusing.Get();
        return 1;
    }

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

    YDKPtr<Refusing> m_refusing;
};

// The real factory, but the surface of call `noSurfaceAt` is not made and
// that of call `noPixelsAt` gives a picture without pixels (0: never).
// `calls` counts the surfaces asked for.
class RefusingGraphicsFactory final : public yoreldouble::ForwardingGraphicsFactory
{
public:
    RefusingGraphicsFactory(YGSGraphicsFactory* real, int noSurfaceAt, int noPixelsAt)
        : ForwardingGraphicsFactory(real), m_nNoSurfaceAt(noSurfaceAt), m_nNoPixelsAt(noPixelsAt)
    {
    }

    YOSBOOL CreateBitmapImage(uint32_t width, uint32_t height, YGSGraphics** out) override
    {
        ++calls;
        *out = nullptr;
        if (calls == m_nNoSurfaceAt)
            return 0;
        YDKPtr<YGSGraphics> real;
        if (!Real()->CreateBitmapImage(width, height, &real) || real.IsNull())
            return 0;
        *out = calls == m_nNoPixelsAt ? new PixelRefusingGraphics(real) : real.Detach();
        return 1;
    }

    int calls = 0;

private:
    int m_nNoSurfaceAt;
    int m_nNoPixelsAt;
};

// Each case: the PDF module on a core (once per suite) that loaded the
// object model and the graphics plug-in.
class PdfExportTest : public yoreltest::SerializerModuleTest<YOMPdfWriterModule>
{
protected:
    static void SetUpTestSuite()
    {
        s_core = new yoreltest::RunningCore({IID_YOMObjectFactory, IID_YGSGraphicsFactory});
    }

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
};
} // namespace pdftest
