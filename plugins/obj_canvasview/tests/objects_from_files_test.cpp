// Files become page objects: documents, pictures of a fitting size and
// media clips, and inserted objects shrink and centre on their page.
#include <fstream>

#include "DocumentTestSupport.h"
#include "YDKFacilities.h"
#include "YDKImage.h"
#include "YOMDocumentFiles.h"
#include "YOMObjectsFromFiles.h"
#include "YorelCounted.h"
#include "ygs/YGSGraphics.h"
#include "yms/YMSMultimedia.h"

namespace
{
using doctest::GraphicsTest;

// Stands in for a media clip with just a path and an optional preview. The preview may be null,
// which is how a clip without a picture is played.
class FakeClip final : public yoreldouble::Counted<YMSMultimediaClip, YOSObject>
{
public:
    FakeClip(std::wstring path, YGSImage* preview) : m_path(std::move(path)), m_preview(preview) {}
    YOSBOOL Clone(YOSObject** out) override
    {
        *out = new FakeClip(m_path, m_preview);
        return 1;
    }
    // Equality is identity here, so a clone counts as different from its source.
    int32_t Compare(YOSObject* other) override { return other == this ? 0 : 1; }
    const YOSIID* GetTypeId() override { return &IID_YMSMultimediaClip; }
    YOSBOOL GetType(YOSString** out) override { return g_oObjectFactory->CreateString(L"mp4", out); }
    YOSBOOL GetFileName(YOSString** out) override { return g_oObjectFactory->CreateString(m_path.c_str(), out); }
    uint32_t GetPreviewImage(YGSImage** out, const wchar_t*) override
    {
        *out = m_preview;
        // Success is 0 in this method and 2 stands for no preview, the reverse of the YOSBOOL
        // methods above, which return 1 on success.
        return m_preview != nullptr ? 0 : 2;
    }

private:
    std::wstring m_path;
    YDKPtr<YGSImage> m_preview;
};

// Clips of "mp4" files; a file named "refused.mp4" gets none, "blind.mp4"
// one without a preview.
class FakeMediaFactory final : public yoreldouble::Counted<YMSMultimediaFactory>
{
public:
    explicit FakeMediaFactory(YGSImage* preview) : m_preview(preview) {}
    YOSBOOL CreateClip(const wchar_t* path, const wchar_t*, const wchar_t*, uint32_t, YMSMultimediaClip** out) override
    {
        // The words are looked for in the whole path, so the installation folder's own path must
        // contain neither of them.
        const std::wstring name = path;
        if (name.find(L"refused") != std::wstring::npos)
        {
            *out = nullptr;
            return 0;
        }
        *out = new FakeClip(name, name.find(L"blind") != std::wstring::npos ? nullptr : m_preview.Get());
        return 1;
    }

private:
    YDKPtr<YGSImage> m_preview;
};

class FileObjectsMediaManager final : public yoreldouble::Counted<YMSMultimediaManager>
{
public:
    YOSBOOL EnumerateDevices(uint32_t, YMSDeviceEnumeration** out, uint32_t) override
    {
        *out = nullptr;
        return 0;
    }
    // The comparison is exact, so "mp4" is accepted in lower case and without a dot. The pointer
    // must not be null.
    YOSBOOL IsSupportedExtension(const wchar_t* extension) override { return std::wstring(extension) == L"mp4"; }
};

class ObjectsFromFiles : public GraphicsTest
{
protected:
    // No pixel data is passed, as the tests here depend on the picture's size and not on its
    // content.
    YDKPtr<YGSBitmapImage> Picture(uint32_t width, uint32_t height)
    {
        YDKPtr<YGSGraphicsFactory> graphics;
        m_core.Root()->GetInterface(IID_YGSGraphicsFactory, graphics.Receive());
        YDKPtr<YGSBitmapImage> image;
        graphics->CreateBitmapImageFromData(width, height, nullptr, &image);
        return image;
    }
    // Takes the difference of the two corners and leaves the angle aside, so this is the size
    // before rotation: corners 100,100 and 2100,600 give 2000 x 500 at 15 degrees too.
    static std::pair<float, float> Size(YOMObject* object)
    {
        YOSPOINT a{}, b{};
        float angle = 0;
        object->GetGeometry(&a, &b, &angle);
        return {b.x - a.x, b.y - a.y};
    }
    static std::pair<float, float> Centre(YOMObject* object)
    {
        YOSPOINT a{}, b{};
        float angle = 0;
        object->GetGeometry(&a, &b, &angle);
        return {(a.x + b.x) / 2, (a.y + b.y) / 2};
    }
    std::wstring File(const char* name)
    {
        return YDKFromUTF8((m_installation.Dir() + "/" + name).c_str());
    }
};

TEST_F(ObjectsFromFiles, PicturesGetTheSizeOfTheirCode)
{
    const struct
    {
        uint32_t width, height, flags;
        float expectWidth, expectHeight;
    } cases[] = {
        {660, 500, 0x102, 660, 500},    {1280, 960, 0x102, 640, 480},   {2732, 1000, 0x202, 1366, 500},
        {1390, 790, 0x202, 1390, 790},  {4000, 3000, 0x002, 4000, 3000}, {1280, 960, 0x502, 1280, 960},
        {1280, 960, 0x10102, 1280, 960}, {1280, 960, 0x101, 1280, 960},  {1000, 100, 0x102, 640, 64},
    };
    // With 0x102 a picture shrinks in proportion to fit 640 x 480: 1000 x 100 is scaled by 0.64 to
    // 640 x 64. With 0x202 the width 2732 is halved to 1366. Pictures slightly over the size, such
    // as 660 x 500 and 1390 x 790, are left as they are, and the remaining flag values keep the
    // original size.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " flags " + std::to_string(c.flags));
        YDKPtr<YOMObject> object;
        ASSERT_TRUE(CreatePictureObject(Picture(c.width, c.height), c.flags, &object));
        EXPECT_EQ(std::make_pair(c.expectWidth, c.expectHeight), Size(object));
        YOSPOINT a{}, b{};
        float angle = 0;
        object->GetGeometry(&a, &b, &angle);
        // The object starts at the origin; centring on a page is the work of FitObjectToPage.
        EXPECT_EQ(0.0f, a.x);
        EXPECT_EQ(0.0f, a.y);
    }
    YDKPtr<YOMObject> none;
    EXPECT_FALSE(CreatePictureObject(nullptr, 0x102, &none));
}

TEST_F(ObjectsFromFiles, ObjectsShrinkAboutTheirCentreAndCentreOnThePage)
{
    YDKPtr<YOMObject> wide = Rect();
    wide->SetGeometry(YOSPOINT{100, 100}, YOSPOINT{2100, 600}, 15.0f);
    FitObjectToPage(nullptr, wide, false);
    // Without a page the size 1366 x 768 is used, and an object may fill 90 % of it. The width
    // decides: 1229.4 / 2000 = 0.6147, and 500 x 0.6147 = 307.35. The rotation of 15 degrees does
    // not enter the calculation.
    EXPECT_NEAR(1229.4f, Size(wide).first, 0.01f);
    EXPECT_NEAR(307.35f, Size(wide).second, 0.01f);
    EXPECT_NEAR(1100.0f, Centre(wide).first, 0.01f);
    EXPECT_NEAR(350.0f, Centre(wide).second, 0.01f);
    FitObjectToPage(nullptr, wide, true);
    // The middle of the page is 1366 / 2 = 683 and 768 / 2 = 384. The centre had stayed at
    // 1100,350 before, because the first call asked for no centring.
    EXPECT_NEAR(683.0f, Centre(wide).first, 0.01f);
    EXPECT_NEAR(384.0f, Centre(wide).second, 0.01f);
    YOSPOINT a{}, b{};
    float angle = 0;
    wide->GetGeometry(&a, &b, &angle);
    EXPECT_EQ(15.0f, angle);

    // A smaller one is only centred, here on a page of its own size.
    YDKPtr<YOMPage> page = Page();
    YDKPtr<YOMObject> small = Rect();
    FitObjectToPage(page, small, true);
    EXPECT_EQ(std::make_pair(50.0f, 40.0f), Size(small));
    EXPECT_EQ(std::make_pair(683.0f, 384.0f), Centre(small));
    // Without centring an object that already fits is left where it is.
    FitObjectToPage(page, small, false);
    EXPECT_EQ(std::make_pair(683.0f, 384.0f), Centre(small));
    // A null object must be accepted without effect, so there is nothing to compare afterwards.
    FitObjectToPage(page, nullptr, true);
}

TEST_F(ObjectsFromFiles, FilesBecomeDocumentsPicturesAndClips)
{
    // The upper-case extension has to be recognised as a picture like a lower-case one.
    ASSERT_TRUE(YDKSaveImageToFile(Picture(1280, 960), File("big.PNG").c_str()));
    std::ofstream(YDKToUTF8(File("broken.png").c_str())) << "not a picture";
    std::ofstream(YDKToUTF8(File("noext").c_str())) << "x";
    {
        // A header claiming 100000 x 100000 pixels and no pixel data.
        const unsigned char huge[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0x0D, 'I', 'H', 'D', 'R',
                                      0, 1, 0x86, 0xA0, 0, 1, 0x86, 0xA0, 8, 6, 0, 0, 0, 0x5B, 0x2D, 0x6F, 0x7E};
        std::ofstream(YDKToUTF8(File("huge.png").c_str()), std::ios::binary)
            .write(reinterpret_cast<const char*>(huge), sizeof huge);
    }
    YDKPtr<YOMDocument> document = Document({Page().Get()});
    YDKPtr<YOMSerializer> ink;
    YOMGlobals().serializerManager->FindSerializer(L"ink", &ink);
    // Here 0 means success. The document is saved by the real serializer, so the load below gets a
    // genuine file.
    ASSERT_EQ(0u, SaveDocumentToPath(ink, List({document.Get()}), File("lesson.ink").c_str(), 0, 0, nullptr, nullptr));

    YDKPtr<YOMObject> object;
    ASSERT_TRUE(CreateObjectFromFile(File("big.PNG").c_str(), 0x100, &object));
    EXPECT_EQ(YOM_OBJECT_IMAGE, object->GetType());
    EXPECT_EQ(std::make_pair(640.0f, 480.0f), Size(object));
    ASSERT_TRUE(CreateObjectFromFile(File("lesson.ink").c_str(), 0, &object));
    EXPECT_EQ(YOM_OBJECT_DOCUMENT, object->GetType());
    EXPECT_FALSE(CreateObjectFromFile(File("broken.png").c_str(), 0, &object));
    // The pointer held the document from the step before, so null shows that a failed call leaves
    // no old object behind.
    EXPECT_TRUE(object.IsNull());
    EXPECT_FALSE(CreateObjectFromFile(File("missing.png").c_str(), 0, &object));
    // At four bytes a pixel the claimed size would need 40 GB, so the load has to fail without a
    // picture of that size.
    EXPECT_FALSE(CreateObjectFromFile(File("huge.png").c_str(), 0, &object));
    EXPECT_FALSE(CreateObjectFromFile(File("noext").c_str(), 0, &object));
    EXPECT_FALSE(CreateObjectFromFile(File("missing.ink").c_str(), 0, &object));
    // No multimedia services are set yet, so the clip is refused; the same path succeeds below
    // once they are.
    EXPECT_FALSE(CreateObjectFromFile(File("clip.mp4").c_str(), 0, &object));
    EXPECT_FALSE(CreateObjectFromFile(nullptr, 0, &object));

    // Clips through the multimedia services: shrunk and centred.
    YDKPtr<FileObjectsMediaManager> manager;
    manager.Attach(new FileObjectsMediaManager());
    YDKPtr<FakeMediaFactory> factory;
    factory.Attach(new FakeMediaFactory(Picture(1600, 900)));
    g_oMultimediaDevices = YDKPtr<YMSMultimediaManager>(manager.Get());
    g_oMultimediaFactory = YDKPtr<YMSMultimediaFactory>(factory.Get());
    ASSERT_TRUE(CreateObjectFromFile(File("clip.mp4").c_str(), 0, &object));
    EXPECT_EQ(YOM_OBJECT_MULTIMEDIA, object->GetType());
    // 1600 x 900 is held by the height: 90 % of 768.
    EXPECT_NEAR(691.2f, Size(object).second, 0.01f);
    // The factor is 691.2 / 900 = 0.768, and 1600 x 0.768 = 1228.8 is just within the 1229.4
    // allowed for the width.
    EXPECT_NEAR(1228.8f, Size(object).first, 0.01f);
    EXPECT_NEAR(683.0f, Centre(object).first, 0.01f);
    EXPECT_NEAR(384.0f, Centre(object).second, 0.01f);
    EXPECT_FALSE(CreateObjectFromFile(File("refused.mp4").c_str(), 0, &object));
    // A clip is created here, but without a preview picture no object can be made from it.
    EXPECT_FALSE(CreateObjectFromFile(File("blind.mp4").c_str(), 0, &object));
    // The globals outlast this test, so the fakes are taken out again before the next one runs.
    g_oMultimediaDevices.Release();
    g_oMultimediaFactory.Release();
}
} // namespace
