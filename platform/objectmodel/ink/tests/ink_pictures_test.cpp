// A lesson's pictures through the graphics plug-in: a lesson opens without
// decoding them, a page's pictures decode when the page is first drawn and
// look as they did, and a save writes each picture's file as it was read,
// however another writer encoded it.
#include <algorithm>

#include "DrawTestSupport.h"
#include "InkTestFiles.h"
#include "InkTestFixtures.h"
#include "YGSBitmapImageImpl.h"

namespace
{
using inktest::Entries;

constexpr float kWidth = 320, kHeight = 240;

class InkPicturesTest : public yomtest::DrawTest
{
protected:
    InkPicturesTest()
    {
        m_serializer.Attach(new YOMInkSerializer());
        m_dir = inktest::NewFolder("ink-pictures");
    }

    // A picture of its own colours on each page: one opaque, one with
    // translucent pixels, drawn at a scale and at half opacity.
    YDKPtr<YOMPage> PictureCard(uint32_t seed)
    {
        std::vector<uint32_t> opaque, translucent;
        for (uint32_t y = 0; y < 24; ++y)
            for (uint32_t x = 0; x < 32; ++x)
            {
                opaque.push_back(0xFF000000u | (x * 8 + seed) << 16 | (y * 10) << 8 | seed * 40);
                translucent.push_back(((x + y) * 5 + 20) << 24 | (0x3060C0u ^ seed));
            }
        YDKPtr<YOMObject> first, second;
        Factory()->CreateRotatedImageObject(nullptr, 10, 10, 170, 130, 0, Bitmap(32, 24, opaque), 255, &first);
        Factory()->CreateRotatedImageObject(nullptr, 120, 90, 300, 220, 10, Bitmap(32, 24, translucent), 128,
                                            &second);
        YDKPtr<YOMObject> layer;
        Factory()->CreateLayer(nullptr, List({first.Get(), second.Get()}), &layer);
        YDKPtr<YOMPage> page;
        Factory()->CreatePage(nullptr, kWidth, kHeight, 0xFFFFFFFFu, List({layer.Get()}), &page);
        return page;
    }
    uint32_t Save(YOMObject* object, const std::string& path)
    {
        return m_serializer->Save(inktest::ListOf({object}), YDKFromUTF8(path.c_str()).c_str(), 0, 0, nullptr,
                                  nullptr, 1);
    }
    YDKPtr<YOMDocument> Load(const std::string& path)
    {
        YDKPtr<YOSList> list;
        g_oObjectFactory->CreateList(&list);
        YDKPtr<YOMDocument> document;
        EXPECT_EQ(YOM_SERIALIZER_OK,
                  m_serializer->Load(list, YDKFromUTF8(path.c_str()).c_str(), nullptr, nullptr, 1));
        YOSInterface* head = nullptr; // borrowed
        if (list->GetHead(&head) && head != nullptr)
            head->QueryInterface(IID_YOMDocument, document.Receive());
        return document;
    }
    static YDKPtr<YOMPage> PageOf(YOMDocument* document, uint32_t index)
    {
        YDKPtr<YOMPage> page;
        document->GetPage(index, &page);
        return page;
    }
    // The pictures' images of a page, in order.
    static std::vector<YGSImage*> Images(YOMObject* page)
    {
        std::vector<YGSImage*> images;
        YOMNode::Of(page)->Walk([&images](YOMNode* node) {
            if (node->GetType() == YOM_OBJECT_IMAGE && node->ImageValue() != nullptr)
                images.push_back(node->ImageValue());
        });
        return images;
    }
    static bool Pending(YGSImage* image)
    {
        YGSBitmapImageImpl* bitmap = YGSBitmapImageImpl::FromImage(image);
        return bitmap != nullptr && bitmap->IsPending();
    }
    // The page drawn into a new image: its straight pixels.
    std::vector<uint8_t> Drawn(YOMPage* page)
    {
        YDKPtr<YGSGraphics> graphics;
        EXPECT_TRUE(m_drawing->CreateBitmapImage(uint32_t(kWidth), uint32_t(kHeight), &graphics));
        graphics->SetAntialias(1);
        EXPECT_TRUE(page->Draw(graphics, 0));
        YGSBitmapImage* image = nullptr; // the graphics'
        EXPECT_TRUE(graphics->GetImage(&image));
        return Pixels(image);
    }
    static std::vector<uint8_t> Pixels(YGSImage* image)
    {
        YDKPtr<YGSBitmapImage> bitmap;
        image->QueryInterface(IID_YGSBitmapImage, bitmap.Receive());
        std::vector<uint8_t> pixels(size_t(image->GetWidth()) * image->GetHeight() * 4);
        EXPECT_TRUE(bitmap->GetPixelData(pixels.data()));
        return pixels;
    }
    // The contents of the lesson's image entries, sorted.
    static std::vector<std::string> ImageFiles(const std::string& path)
    {
        std::vector<std::string> files;
        for (const auto& entry : inktest::ReadEntries(path))
            if (entry.first.compare(0, 7, "images/") == 0)
                files.push_back(entry.second);
        std::sort(files.begin(), files.end());
        return files;
    }
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }

    YDKPtr<YOMSerializer> m_serializer;
    std::string m_dir;
};

TEST_F(InkPicturesTest, PicturesDecodeWhenTheirPageIsFirstDrawnAndSaveAsTheyWereRead)
{
    YDKPtr<YOMDocument> original;
    Factory()->CreateDocument(nullptr, List({PictureCard(1).Get(), PictureCard(2).Get()}), &original);
    original->FinishBuild();
    original->PrepareForUse();
    const std::vector<uint8_t> firstPage = Drawn(PageOf(original, 0));
    const std::vector<uint8_t> secondPage = Drawn(PageOf(original, 1));
    ASSERT_EQ(YOM_SERIALIZER_OK, Save(original, Path("ours.ink")));

    // The same pictures as another writer encodes them (unfiltered rows,
    // zlib at its best), which a new encoding would not give back.
    inktest::PngCodec foreign;
    Entries entries = inktest::ReadEntries(Path("ours.ink"));
    for (auto& entry : entries)
        if (entry.first.compare(0, 7, "images/") == 0)
        {
            YDKPtr<YGSBitmapImage> image;
            YDKPtr<YOSIO> stream;
            m_core.Get<YOSIOFactory>()->CreateMemoryIO(&stream);
            stream->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE);
            uint32_t written = 0;
            stream->Write(entry.second.data(), 1, uint32_t(entry.second.size()), &written);
            stream->SetPosition(0);
            ASSERT_TRUE(m_drawing->LoadImage(stream, L"image/png", &image));
            std::string png;
            ASSERT_TRUE(foreign.Encode(image, png));
            ASSERT_NE(png, entry.second);
            entry.second = png;
        }
    ASSERT_TRUE(inktest::WriteEntries(Path("foreign.ink"), entries));
    const std::vector<std::string> read = ImageFiles(Path("foreign.ink"));
    ASSERT_EQ(4u, read.size());

    YDKPtr<YOMDocument> loaded = Load(Path("foreign.ink"));
    ASSERT_FALSE(loaded.IsNull());
    const std::vector<YGSImage*> first = Images(PageOf(loaded, 0)), second = Images(PageOf(loaded, 1));
    ASSERT_EQ(2u, first.size());
    ASSERT_EQ(2u, second.size());
    for (YGSImage* image : first)
    {
        EXPECT_TRUE(Pending(image)) << "nothing is decoded while the lesson opens";
        EXPECT_EQ(32u, image->GetWidth());
        EXPECT_EQ(24u, image->GetHeight());
    }

    // Drawing the first page decodes its pictures alone, and they look as
    // they did.
    EXPECT_EQ(firstPage, Drawn(PageOf(loaded, 0)));
    for (YGSImage* image : first)
        EXPECT_FALSE(Pending(image));
    for (YGSImage* image : second)
        EXPECT_TRUE(Pending(image)) << "a page nobody looked at";

    // Saved with one page decoded and one not: the files as they were read.
    ASSERT_EQ(YOM_SERIALIZER_OK, Save(loaded, Path("again.ink")));
    EXPECT_TRUE(ImageFiles(Path("again.ink")) == read);
    for (YGSImage* image : second)
        EXPECT_TRUE(Pending(image)) << "a save needs no pixels of an unchanged picture";

    // What exports read, the pixels, are the original's; then the page draws
    // as before.
    const std::vector<YGSImage*> made = Images(PageOf(original, 1));
    ASSERT_EQ(2u, made.size());
    for (size_t i = 0; i < made.size(); ++i)
    {
        EXPECT_EQ(Pixels(made[i]), Pixels(second[i])) << i;
        EXPECT_EQ(0, second[i]->Compare(made[i])) << i;
    }
    EXPECT_EQ(secondPage, Drawn(PageOf(loaded, 1)));

    // A picture whose pixels change is encoded afresh.
    std::vector<uint8_t> pixels = Pixels(second[0]);
    std::fill(pixels.begin(), pixels.begin() + 4 * 32, uint8_t(0xFF));
    YDKPtr<YGSBitmapImage> changed;
    second[0]->QueryInterface(IID_YGSBitmapImage, changed.Receive());
    ASSERT_TRUE(changed->SetPixelData(pixels.data()));
    ASSERT_EQ(YOM_SERIALIZER_OK, Save(loaded, Path("changed.ink")));
    const std::vector<std::string> after = ImageFiles(Path("changed.ink"));
    ASSERT_EQ(4u, after.size());
    EXPECT_EQ(3, std::count_if(after.begin(), after.end(), [&read](const std::string& file) {
                  return std::find(read.begin(), read.end(), file) != read.end();
              }));
    YDKPtr<YOMDocument> reloaded = Load(Path("changed.ink"));
    ASSERT_FALSE(reloaded.IsNull());
    EXPECT_EQ(pixels, Pixels(Images(PageOf(reloaded, 1))[0]));
}
} // namespace
