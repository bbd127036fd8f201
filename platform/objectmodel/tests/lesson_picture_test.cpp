// A lesson page of every kind drawn at two scales against the pictures
// kept in tests/data. YOM_UPDATE_PICTURES=1 writes them afresh.
#include <cstdlib>

#include "DrawTestSupport.h"
#include "YOSIO.h"

using namespace yomtest;

namespace
{
// Page size in page units. Picture multiplies it by the scale, so the bitmaps measure 400 x 300 at
// 1.0 and 1000 x 750 at 2.5.
constexpr float kWidth = 400, kHeight = 300;

std::string DataPath(const std::string& name)
{
    return yoreltest::SourceDir() + "/platform/objectmodel/tests/data/" + name;
}

std::string ReadFile(const std::string& path)
{
    // Binary mode keeps PNG bytes unchanged on platforms that translate line ends. A file that
    // cannot be opened gives an empty string, which the test later meets as a null image.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    // The temporary stream closes at the end of this statement, so a ReadFile of the same path
    // straight afterwards sees all the bytes.
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}
} // namespace

class LessonPictureTest : public DrawTest
{
protected:
    // One page holding every kind of page object, in two layers.
    YDKPtr<YOMPage> Lesson()
    {
        YOMObjectFactory* f = Factory();
        // The slots are filled by index because the position decides the layer: 0 to 5 go to the
        // back one, 6 to 11 to the front one.
        std::vector<YDKPtr<YOMObject>> objects(12);
        f->CreateLine(nullptr, 20, 20, 180, 60, 3, 0xFF202080u, 0, YOM_LINE_END_START | YOM_LINE_END_END, 255,
                      &objects[0]);
        f->CreateLine(nullptr, 20, 80, 180, 80, 2, 0xFF000000u, 2, 0, 255, &objects[1]);
        f->CreateRectangle(nullptr, 210, 20, 300, 80, 20, 3, 0xFF800000u, 1, 0xFFFFC040u, 255, &objects[2]);
        f->CreateEllipse(nullptr, 310, 20, 390, 90, 0, 4, 0xFF008000u, 0, 0x8040A0FFu, 255, &objects[3]);
        // Ten corners, alternately a tip and a notch, that touch all four sides of the bounds 20,
        // 110, 100, 190 passed below.
        const YOSPOINT star[] = {{60, 110}, {72, 140}, {100, 140}, {78, 158}, {88, 190},
                                 {60, 170}, {32, 190}, {42, 158},  {20, 140}, {48, 140}};
        f->CreatePolygon(nullptr, 20, 110, 100, 190, 0, star, 10, 2, 0xFF404040u, 0, 0xFFE0E000u, 255, &objects[4]);
        std::vector<YOSPOINT> wave;
        // 41 points, 5 units apart, run from x = 120 to x = 320 and swing 25 around y = 150, which
        // keeps them inside the stroke's bounds of 125 to 175.
        for (int i = 0; i <= 40; ++i)
            wave.push_back(YOSPOINT{120.0f + i * 5, 150.0f + 25.0f * std::sin(i * 0.4f)});
        f->CreateStroke(nullptr, 120, 125, 320, 175, 0, wave.data(), uint32_t(wave.size()), 8, 0xFF0060C0u, 0,
                        YOM_COLOR_NONE, 255, &objects[5]);
        // A highlighter: a wide translucent stroke.
        const YOSPOINT mark[] = {{120, 200}, {320, 205}};
        f->CreateStroke(nullptr, 120, 200, 320, 205, 0, mark, 2, 16, 0xFFFFFF00u, 0, YOM_COLOR_NONE, 110, &objects[6]);
        YDKPtr<YOSString> rtf;
        m_drawing->ConvertRichText(L"Fractions and\ndecimals", L"DejaVu Sans", 13, 0x800000, 1, 0, &rtf);
        f->CreateRotatedText(nullptr, 15, 205, 165, 265, -8, 1, 0xFF000000u, 0, 0xFFF0F0F0u, 255, rtf->GetBuffer(),
                             &objects[7]);
        std::vector<uint32_t> gradient;
        // Pixels are pushed row by row, as 0xAARRGGBB. Red grows with x and green with y, in steps
        // of 16 that end at 240 and so never spill into the next channel: x = 3, y = 2 gives
        // 0xFF302080.
        for (uint32_t y = 0; y < 16; ++y)
            for (uint32_t x = 0; x < 16; ++x)
                gradient.push_back(0xFF000000u | (x * 16) << 16 | (y * 16) << 8 | 0x80);
        f->CreateRotatedImageObject(nullptr, 330, 110, 390, 170, 15, Bitmap(16, 16, gradient), 200, &objects[8]);
        objects[9] = Bare(YOM_OBJECT_MULTIMEDIA, 330, 190, 390, 240);
        YDKPtr<YOMObject> left, right;
        f->CreateRectangle(nullptr, 180, 230, 230, 280, 0, 2, 0xFF000000u, 0, 0xFFFF8080u, 255, &left);
        f->CreateEllipse(nullptr, 210, 240, 270, 290, 0, 2, 0xFF000000u, 3, 0xFF80FF80u, 255, &right);
        f->CreateContainer(nullptr, List({left.Get(), right.Get()}), &objects[10]);
        // The children together span 180, 230 to 270, 290. The group gets bounds 2 units larger
        // each way and a last argument of 10, so the picture also covers a group whose bounds were
        // set after it was made.
        objects[10]->SetBounds(180, 230, 272, 292, 10);
        objects[10]->SetTransparency(160);
        f->CreateRectangle(nullptr, 280, 250, 320, 290, 45, 1, 0xFF000000u, 4, YOM_COLOR_NONE, 255, &objects[11]);

        YDKPtr<YOMObject> back, front;
        f->CreateLayer(nullptr, nullptr, &back);
        f->CreateLayer(nullptr, nullptr, &front);
        for (size_t i = 0; i < objects.size(); ++i)
            EXPECT_TRUE((i < 6 ? back : front)->AppendChild(objects[i])) << i;
        YDKPtr<YOMPage> page;
        f->CreatePage(nullptr, kWidth, kHeight, 0xFFFFFFF0u, List({back.Get(), front.Get()}), &page);
        return page;
    }

    // The page drawn at the scale into a new bitmap.
    YDKPtr<YGSBitmapImage> Picture(YOMPage* page, double scale)
    {
        YDKPtr<YGSGraphics> graphics;
        // Rounded up so that a fractional size would not cut off the page's last row or column.
        EXPECT_TRUE(m_drawing->CreateBitmapImage(uint32_t(std::ceil(kWidth * scale)),
                                                 uint32_t(std::ceil(kHeight * scale)), &graphics));
        graphics->SetAntialias(1);
        // The scale goes into the transform and the page keeps its own coordinates, so both
        // pictures come from the same unchanged objects.
        graphics->SetTransform(Scaling(scale));
        EXPECT_TRUE(page->Draw(graphics, 0));
        YGSBitmapImage* image = nullptr;
        EXPECT_TRUE(graphics->GetImage(&image));
        YDKPtr<YGSBitmapImage> kept;
        // The image lives with the graphics; a copy outlives it.
        YDKPtr<YOSObject> copy;
        EXPECT_TRUE(image->Clone(&copy));
        copy->QueryInterface(IID_YGSBitmapImage, kept.Receive());
        return kept;
    }

    std::string Png(YGSBitmapImage* image)
    {
        YDKPtr<YOSIO> stream;
        m_core.Get<YOSIOFactory>()->CreateMemoryIO(&stream);
        stream->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE);
        EXPECT_TRUE(image->Save(stream, L"image/png"));
        uint32_t size = 0, read = 0;
        stream->GetSize(&size);
        std::string bytes(size, '\0');
        // Saving leaves the position behind the last byte written, so the stream is rewound before
        // it is read back.
        stream->SetPosition(0);
        if (size > 0)
            stream->Read(&bytes[0], 1, size, &read);
        return bytes;
    }

    YDKPtr<YGSBitmapImage> LoadPng(const std::string& bytes)
    {
        YDKPtr<YOSIO> stream;
        m_core.Get<YOSIOFactory>()->CreateMemoryIO(&stream);
        stream->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE);
        uint32_t written = 0;
        if (!bytes.empty())
            stream->Write(bytes.data(), 1, uint32_t(bytes.size()), &written);
        stream->SetPosition(0);
        YDKPtr<YGSBitmapImage> image;
        // The result is not looked at here. Bytes that cannot be decoded show up as a null image,
        // which the caller has to test for.
        m_drawing->LoadImage(stream, L"image/png", &image);
        return image;
    }
};

TEST_F(LessonPictureTest, EveryKindMatchesTheKeptPicturesAtTwoScales)
{
    YDKPtr<YOMPage> page = Lesson();
    // Only the variable's presence counts, so any value, even 0, turns updating on.
    const bool update = std::getenv("YOM_UPDATE_PICTURES") != nullptr;
    // Kept as text because it serves twice, as the number for atof and as part of the file name,
    // such as lesson_2.5.png.
    for (const char* scale : {"1.0", "2.5"})
    {
        SCOPED_TRACE(scale);
        YDKPtr<YGSBitmapImage> picture = Picture(page, std::atof(scale));
        ASSERT_FALSE(picture.IsNull());
        const std::string name = std::string("lesson_") + scale + ".png";
        const std::string png = Png(picture);
        // Written before any comparison, so the drawn picture is there to look at even when the
        // test fails.
        if (std::string(scale) == "1.0")
            WriteFile(std::string(YOM_DRAW_TEST_OUTPUT) + "/" + name, png);
        // With updating on, the file is written first and then read back below, so the comparison
        // becomes a check of the PNG round trip.
        if (update)
            WriteFile(DataPath(name), png);
        YDKPtr<YGSBitmapImage> kept = LoadPng(ReadFile(DataPath(name)));
        ASSERT_FALSE(kept.IsNull()) << "no picture " << DataPath(name);
        // The sizes must agree before the pixels are fetched: both buffers are sized from the kept
        // picture, and a larger drawn one would write past the end of its buffer.
        ASSERT_EQ(kept->GetWidth(), picture->GetWidth());
        ASSERT_EQ(kept->GetHeight(), picture->GetHeight());
        const size_t count = size_t(kept->GetWidth()) * kept->GetHeight() * 4;
        std::vector<uint8_t> want(count), got(count);
        ASSERT_TRUE(kept->GetPixelData(want.data()));
        ASSERT_TRUE(picture->GetPixelData(got.data()));
        size_t differing = 0;
        // Steps through pixels of four bytes. A channel may be off by 8, so 100 against 108 passes
        // and 100 against 109 does not; the break counts a pixel once however many channels
        // differ.
        for (size_t i = 0; i < count; i += 4)
            for (size_t c = 0; c < 4; ++c)
                if (std::abs(int(want[i + c]) - int(got[i + c])) > 8)
                {
                    ++differing;
                    break;
                }
        // One pixel in a hundred may differ: 1200 of 120000 at scale 1.0, 7500 of 750000 at 2.5.
        EXPECT_LE(differing, count / 4 / 100) << differing << " pixels differ";
    }
}
