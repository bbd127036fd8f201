// Bitmap images: straight and premultiplied pixels, digests and comparing,
// clones, images without surface, and loading and saving through the image
// formats, with images that claim more pixels than can be held or more
// than their file holds, in every format the machine decodes.
#include <glib/gstdio.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <thread>

#include "AllocationWatch.h"
#include "GraphicsTestSupport.h"
#include "LogRingReader.h"
#include "YGSBitmapImageImpl.h"
#include "YGSImageSerializerImpl.h"
#include "YorelTestSupport.h"

namespace
{
using yoreltest::GraphicsModuleTest;
using yoreltest::Pixel;

const Pixel kTranslucent{200, 100, 50, 128};
const Pixel kOpaque{1, 2, 3, 255};
const Pixel kClear{0, 0, 0, 0};

class BitmapTest : public GraphicsModuleTest
{
};

TEST_F(BitmapTest, TranslucentPixelsReadBackExactlyThenUnpremultipliedAfterADrawing)
{
    YDKPtr<YGSBitmapImage> image = Image(2, 1, {kTranslucent, kOpaque});
    yoreltest::ExpectInterfaceContract(image, {IID_YGSBitmapImage, IID_YGSImage, IID_YOSObject});
    EXPECT_EQ(Pixels(image), (std::vector<Pixel>{kTranslucent, kOpaque}));
    EXPECT_TRUE(YGSBitmapImageImpl::FromImage(image)->HasStraightCopy());

    // A drawing that ends hands the surface back: colours come out of it.
    YDKPtr<YGSGraphics> graphics;
    ASSERT_TRUE(m_factory->CreateImageGraphics(image, &graphics));
    graphics.Release();
    EXPECT_FALSE(YGSBitmapImageImpl::FromImage(image)->HasStraightCopy());
    // 200 * 128 / 255 = 100 -> 100 * 255 / 128 = 199; 100 -> 50 -> 99; 50 -> 25 -> 49.
    EXPECT_EQ(Pixels(image), (std::vector<Pixel>{Pixel{199, 99, 49, 128}, kOpaque}));
}

TEST_F(BitmapTest, OpaqueImagesKeepNoCopyAndRefusalsChangeNothing)
{
    YDKPtr<YGSBitmapImage> image = Image(2, 1, {kOpaque, Pixel{9, 8, 7, 255}});
    EXPECT_FALSE(YGSBitmapImageImpl::FromImage(image)->HasStraightCopy());
    EXPECT_EQ(Pixels(image), (std::vector<Pixel>{kOpaque, Pixel{9, 8, 7, 255}}));
    EXPECT_FALSE(image->GetPixelData(nullptr));
    EXPECT_FALSE(image->SetPixelData(nullptr));
    EXPECT_EQ(Pixels(image), (std::vector<Pixel>{kOpaque, Pixel{9, 8, 7, 255}}));

    image->SetFlags(0, 0x5);
    image->SetFlags(0x4, 0x2);
    EXPECT_EQ(image->GetFlags(), 0x3u);
}

// Opaque rows are copied whole; a row with one translucent pixel (past the
// first lanes of a vectorized scan) still premultiplies it.
TEST_F(BitmapTest, OpaqueRowsAndARowWithOneTranslucentPixelReadBackExactly)
{
    constexpr uint32_t kWidth = 37;
    std::vector<Pixel> pixels;
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
            pixels.push_back(Pixel{static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x + y), 255});
    pixels[kWidth + kWidth - 2] = kTranslucent;
    YDKPtr<YGSBitmapImage> image = Image(kWidth, 3, pixels);
    EXPECT_EQ(Pixels(image), pixels);
    EXPECT_TRUE(YGSBitmapImageImpl::FromImage(image)->HasStraightCopy());
    YDKPtr<YGSGraphics> graphics;
    ASSERT_TRUE(m_factory->CreateImageGraphics(image, &graphics));
    graphics.Release();
    std::vector<Pixel> surface = pixels;
    surface[kWidth + kWidth - 2] = Pixel{199, 99, 49, 128};
    EXPECT_EQ(Pixels(image), surface) << "what the surface holds";
}

TEST_F(BitmapTest, ImagesWithoutSurfaceAreEmptyAndRefused)
{
    YDKPtr<YGSBitmapImage> image;
    EXPECT_FALSE(m_factory->CreateBitmapImageFromData(40000, 2, nullptr, &image));
    EXPECT_TRUE(image.IsNull());
    YGSBitmapImageImpl* empty = new YGSBitmapImageImpl(40000, 2);
    EXPECT_FALSE(empty->IsValid());
    EXPECT_EQ(empty->GetWidth(), 0u);
    EXPECT_EQ(empty->GetHeight(), 0u);
    Pixel pixel{};
    EXPECT_FALSE(empty->GetPixelData(&pixel));
    EXPECT_FALSE(empty->SetPixelData(&pixel));
    YDKPtr<YGSGraphics> graphics;
    ASSERT_TRUE(m_factory->CreateImageGraphics(empty, &graphics));
    EXPECT_EQ(graphics->GetWidth(), 0u);
    graphics->FillRectangle(0, 0, 10, 10, 0xFFFFFFFF);
    graphics.Release();
    EXPECT_FALSE(empty->IsValid()) << "a drawing gives it no surface";
    empty->Release();
    YDKPtr<YGSOffScreenGraphics> offscreen;
    EXPECT_FALSE(m_factory->CreateOffScreenGraphics(40000, 10, &offscreen));
    EXPECT_FALSE(m_factory->CreateBitmapImage(10, 40000, &graphics));
}

TEST_F(BitmapTest, ComparingUsesSizeAndThePremultipliedDigest)
{
    const std::vector<Pixel> pixels{kOpaque, kClear, kTranslucent, Pixel{5, 5, 5, 255}};
    YDKPtr<YGSBitmapImage> a = Image(2, 2, pixels);
    YDKPtr<YGSBitmapImage> b = Image(2, 2, pixels);
    EXPECT_EQ(a->Compare(b), 0);
    EXPECT_EQ(a->Compare(a), 0);

    std::vector<Pixel> changed = pixels;
    changed[0].red = 99;
    b->SetPixelData(changed.data());
    EXPECT_NE(a->Compare(b), 0);
    EXPECT_EQ(a->Compare(b), -b->Compare(a));

    // A fully transparent pixel premultiplies to nothing, whatever its colour.
    changed = pixels;
    changed[1] = Pixel{10, 20, 30, 0};
    b->SetPixelData(changed.data());
    EXPECT_EQ(a->Compare(b), 0);

    YDKPtr<YGSBitmapImage> wider = Image(4, 1, pixels);
    EXPECT_NE(a->Compare(wider), 0);
    YDKPtr<YOSString> text;
    g_oObjectFactory->CreateString(L"x", &text);
    EXPECT_NE(a->Compare(text), 0);
    const bool lower = reinterpret_cast<uintptr_t>(static_cast<YOSObject*>(text.Get())) <
                       reinterpret_cast<uintptr_t>(static_cast<YOSObject*>(a.Get()));
    EXPECT_EQ(a->Compare(text), lower ? 1 : -1);

    // Two comparisons of one pair in opposite directions never wait on each other.
    std::thread other([&] {
        for (int i = 0; i < 2000; ++i)
            b->Compare(a);
    });
    for (int i = 0; i < 2000; ++i)
        a->Compare(b);
    other.join();
}

TEST_F(BitmapTest, ClonesCarryPixelsFlagsAndDigest)
{
    YDKPtr<YGSBitmapImage> image = Image(2, 1, {kTranslucent, kOpaque});
    image->SetFlags(0, 0x40);
    YDKPtr<YOSObject> copy;
    ASSERT_TRUE(image->Clone(&copy));
    YDKPtr<YGSBitmapImage> clone;
    ASSERT_TRUE(copy.QueryInterface(clone));
    EXPECT_EQ(clone->GetFlags(), 0x40u);
    EXPECT_EQ(clone->Compare(image), 0);
    // No straight copy: the translucent colour comes from the surface.
    EXPECT_EQ(Pixels(clone), (std::vector<Pixel>{Pixel{199, 99, 49, 128}, kOpaque}));
    EXPECT_EQ(Pixels(image), (std::vector<Pixel>{kTranslucent, kOpaque}));
}

TEST_F(BitmapTest, FixturesLoadSaveAndLoadAgain)
{
    // small.png: 4 x 3, straight RGBA rows.
    const std::vector<Pixel> png{
        {0, 0, 255, 255},   {0, 255, 0, 255},  {255, 0, 0, 255},    {255, 255, 255, 255},
        {200, 100, 50, 128}, {30, 20, 10, 64},  {100, 150, 200, 1},  {0, 0, 0, 255},
        {0, 0, 0, 0},       {0, 255, 255, 255}, {255, 255, 0, 200}, {128, 128, 128, 255}};
    YDKPtr<YGSBitmapImage> image = Load(yoreltest::ReadFixture("small.png"), L"image/png");
    ASSERT_FALSE(image.IsNull());
    EXPECT_EQ(Pixels(image), png);

    YDKPtr<YOSIO> saved = Stream("");
    ASSERT_TRUE(image->Save(saved, L"image/png"));
    YDKPtr<YGSBitmapImage> again = Load(Contents(saved), L"image/png");
    ASSERT_FALSE(again.IsNull());
    EXPECT_EQ(Pixels(again), png);

    struct Case
    {
        const char* file;
        const wchar_t* type;
        uint32_t width, height;
        Pixel probe; // the first pixel, within 3 per channel for JPEG
    };
    for (const Case& c : {Case{"small.bmp", L"image/bmp", 4, 3, Pixel{0, 0, 255, 255}},
                          Case{"small.jpg", L"image/jpeg", 16, 8, Pixel{30, 40, 220, 255}}})
    {
        SCOPED_TRACE(c.file);
        YDKPtr<YGSBitmapImage> first = Load(yoreltest::ReadFixture(c.file), c.type);
        ASSERT_FALSE(first.IsNull());
        EXPECT_EQ(first->GetWidth(), c.width);
        EXPECT_EQ(first->GetHeight(), c.height);
        const Pixel p = Pixels(first)[0];
        EXPECT_NEAR(p.blue, c.probe.blue, 3);
        EXPECT_NEAR(p.green, c.probe.green, 3);
        EXPECT_NEAR(p.red, c.probe.red, 3);
        EXPECT_EQ(p.alpha, 255);
        YDKPtr<YOSIO> written = Stream("");
        ASSERT_TRUE(first->Save(written, c.type));
        YDKPtr<YGSBitmapImage> second = Load(Contents(written), c.type);
        ASSERT_FALSE(second.IsNull());
        EXPECT_EQ(second->GetWidth(), c.width);
        const Pixel q = Pixels(second)[0];
        EXPECT_NEAR(q.red, p.red, 6);
        EXPECT_NEAR(q.blue, p.blue, 6);
    }
}

// small.png claiming a colour type PNG has not (7), its header's checksum
// made right again: whole by its chunks, undecodable.
std::string WithUnknownColourType(std::string png)
{
    const size_t header = png.find("IHDR");
    if (header == std::string::npos)
        return png;
    png[header + 4 + 9] = char(7);
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(&png[header]), 4 + 13);
    for (int i = 0; i < 4; ++i)
        png[header + 4 + 13 + size_t(i)] = char(crc >> (24 - 8 * i));
    return png;
}

TEST_F(BitmapTest, AnImageLoadedOnDemandDecodesWhenFirstNeededAndSavesItsOwnBytes)
{
    const std::string file = yoreltest::ReadFixture("small.png");
    YDKPtr<YGSBitmapImage> eager = Load(file, L"image/png");
    ASSERT_FALSE(eager.IsNull());
    YDKPtr<YGSBitmapImage> image;
    ASSERT_TRUE(m_factory->LoadImageOnDemand(Stream(file), L"image/png", &image));
    YGSBitmapImageImpl* bitmap = YGSBitmapImageImpl::FromImage(image);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_TRUE(bitmap->IsPending());
    EXPECT_EQ(image->GetWidth(), 4u);
    EXPECT_EQ(image->GetHeight(), 3u);
    EXPECT_TRUE(image->IsValid());
    YDKPtr<YOSIO> saved = Stream("");
    ASSERT_TRUE(image->Save(saved, L"IMAGE/PNG"));
    EXPECT_TRUE(Contents(saved) == file) << "the file's own bytes";
    YDKPtr<YOSObject> copy;
    ASSERT_TRUE(image->Clone(&copy));
    YDKPtr<YGSBitmapImage> clone;
    ASSERT_TRUE(copy.QueryInterface(clone));
    EXPECT_TRUE(YGSBitmapImageImpl::FromImage(clone)->IsPending());
    EXPECT_TRUE(bitmap->IsPending()) << "saving and copying need no pixels";

    EXPECT_EQ(image->Compare(eager), 0);
    EXPECT_FALSE(bitmap->IsPending());
    EXPECT_EQ(Pixels(image), Pixels(eager));
    EXPECT_TRUE(bitmap->HasStraightCopy());
    EXPECT_EQ(Pixels(clone), Pixels(eager));
    saved = Stream("");
    ASSERT_TRUE(image->Save(saved, L"image/png"));
    EXPECT_TRUE(Contents(saved) == file) << "decoded, still unchanged";
    // As another type, or once changed, it is encoded from its pixels.
    saved = Stream("");
    ASSERT_TRUE(clone->Save(saved, L"image/bmp"));
    EXPECT_EQ(Pixels(Load(Contents(saved), L"image/bmp"))[0], Pixels(eager)[0]);
    std::vector<Pixel> pixels = Pixels(image);
    pixels[0] = kOpaque;
    ASSERT_TRUE(image->SetPixelData(pixels.data()));
    saved = Stream("");
    ASSERT_TRUE(image->Save(saved, L"image/png"));
    EXPECT_FALSE(Contents(saved) == file);
    EXPECT_EQ(Pixels(Load(Contents(saved), L"image/png")), pixels);

    // Whole chunks that do not decode: a transparent image of its size,
    // logged, whose bytes a save keeps.
    const std::string damaged = WithUnknownColourType(file);
    ASSERT_NE(damaged, file);
    EXPECT_TRUE(Load(damaged, L"image/png").IsNull());
    YDKPtr<YGSBitmapImage> broken;
    ASSERT_TRUE(m_factory->LoadImageOnDemand(Stream(damaged), L"image/png", &broken));
    EXPECT_EQ(broken->GetWidth(), 4u);
    EXPECT_EQ(Pixels(broken), std::vector<Pixel>(12, kClear));
    const auto logged = yoreltest::TextsFrom(yoreltest::ReadLogRing(), "Decode");
    ASSERT_FALSE(logged.empty());
    EXPECT_NE(logged.back().find("does not decode"), std::string::npos) << logged.back();
    saved = Stream("");
    ASSERT_TRUE(broken->Save(saved, L"image/png"));
    EXPECT_TRUE(Contents(saved) == damaged);

    // What its chunks do not make whole is decoded at once, and refused or
    // taken as a load does; other types too.
    std::string badChecksum = file;
    badChecksum[badChecksum.find("IDAT") + 6] ^= 0x01;
    for (const std::string& bad : {std::string(), file.substr(0, file.size() / 2), file.substr(0, file.size() - 4),
                                   badChecksum, yoreltest::ReadFixture("corrupt.png"),
                                   yoreltest::ReadFixture("small.bmp")})
    {
        YDKPtr<YGSBitmapImage> taken;
        const bool loaded = m_factory->LoadImageOnDemand(Stream(bad), L"image/png", &taken);
        EXPECT_EQ(loaded, !Load(bad, L"image/png").IsNull()) << bad.size();
        EXPECT_EQ(loaded, !taken.IsNull());
        if (loaded)
        {
            EXPECT_FALSE(YGSBitmapImageImpl::FromImage(taken)->IsPending()) << bad.size();
        }
    }
    YDKPtr<YGSBitmapImage> garbage;
    EXPECT_FALSE(m_factory->LoadImageOnDemand(Stream(yoreltest::ReadFixture("corrupt.png")), L"image/png", &garbage));
    YDKPtr<YGSBitmapImage> bmp;
    ASSERT_TRUE(m_factory->LoadImageOnDemand(Stream(yoreltest::ReadFixture("small.bmp")), L"image/bmp", &bmp));
    EXPECT_FALSE(YGSBitmapImageImpl::FromImage(bmp)->IsPending());
    EXPECT_EQ(bmp->GetWidth(), 4u);
    EXPECT_FALSE(m_factory->LoadImageOnDemand(nullptr, L"image/png", &bmp));
    EXPECT_TRUE(bmp.IsNull());
}

TEST_F(BitmapTest, PicturesLoadedOnDemandDecodeInTheBackgroundWhileTheyAreDrawn)
{
    // A picture large enough that decoding it takes a while, as PNG.
    std::vector<Pixel> picture;
    for (uint32_t y = 0; y < 300; ++y)
        for (uint32_t x = 0; x < 400; ++x)
            picture.push_back(Pixel{uint8_t(x * 7 + y), uint8_t(y * 3), uint8_t(x ^ y), uint8_t(x % 5 == 0 ? 128 : 255)});
    YDKPtr<YOSIO> encoded = Stream("");
    ASSERT_TRUE(Image(400, 300, picture)->Save(encoded, L"image/png"));
    const std::string file = Contents(encoded);
    const std::vector<Pixel> expected = Pixels(Load(file, L"image/png"));

    auto AllDecoded = [](const std::vector<YDKPtr<YGSBitmapImage>>& pictures) {
        return yoreltest::WaitFor(
            [&] {
                return std::none_of(pictures.begin(), pictures.end(), [](const YDKPtr<YGSBitmapImage>& image) {
                    return YGSBitmapImageImpl::FromImage(image)->IsPending();
                });
            },
            std::chrono::seconds(60));
    };
    constexpr int kPictures = 24;
    std::vector<YDKPtr<YGSBitmapImage>> images(kPictures);
    YDKPtr<YOSList> list;
    ASSERT_TRUE(g_oObjectFactory->CreateList(&list));
    for (YDKPtr<YGSBitmapImage>& image : images)
    {
        ASSERT_TRUE(m_factory->LoadImageOnDemand(Stream(file), L"image/png", &image));
        list->AddTail(image);
    }
    // Decoded pictures and objects that are no pictures are passed over.
    list->AddTail(Image(1, 1, {kOpaque}));
    list->AddTail(OffScreen(2, 2));
    ASSERT_TRUE(m_factory->DecodeInBackground(list));
    list.Release();
    // Meanwhile they are drawn here, last first: each decodes once, by
    // whichever thread comes first, under its lock.
    YDKPtr<YGSOffScreenGraphics> graphics = OffScreen(400, 300);
    for (int i = kPictures - 1; i >= 0; --i)
    {
        graphics->DrawImage(images[size_t(i)], 0, 0);
        EXPECT_EQ(Pixels(images[size_t(i)]), expected) << i;
    }
    EXPECT_TRUE(AllDecoded(images));

    // Left to the thread without being drawn: all decode, as drawn.
    std::vector<YDKPtr<YGSBitmapImage>> later(kPictures);
    ASSERT_TRUE(g_oObjectFactory->CreateList(&list));
    for (YDKPtr<YGSBitmapImage>& image : later)
    {
        ASSERT_TRUE(m_factory->LoadImageOnDemand(Stream(file), L"image/png", &image));
        list->AddTail(image);
    }
    ASSERT_TRUE(m_factory->DecodeInBackground(list));
    EXPECT_TRUE(AllDecoded(later));
    EXPECT_EQ(Pixels(later.back()), expected);
    // Nothing left to decode, or no list: nothing started.
    EXPECT_FALSE(m_factory->DecodeInBackground(list));
    EXPECT_FALSE(m_factory->DecodeInBackground(nullptr));

    // The module's shutdown stops a queue it has not finished, and the
    // pictures still decode when they are drawn.
    for (YDKPtr<YGSBitmapImage>& image : later)
    {
        image.Release();
        ASSERT_TRUE(m_factory->LoadImageOnDemand(Stream(file), L"image/png", &image));
        list->AddTail(image);
    }
    ASSERT_TRUE(m_factory->DecodeInBackground(list));
    list.Release();
    m_factory.Release();
    m_images.Release();
    m_module->Shutdown();
    m_module->Release();
    m_module = nullptr;
    for (const YDKPtr<YGSBitmapImage>& image : later)
        if (YGSBitmapImageImpl::FromImage(image)->IsPending())
        {
            EXPECT_EQ(Pixels(image), expected);
            break;
        }
}

TEST_F(BitmapTest, BadDataLoadsNothing)
{
    YDKPtr<YGSBitmapImage> image;
    EXPECT_FALSE(m_factory->LoadImage(Stream(""), L"image/png", &image));
    EXPECT_TRUE(image.IsNull());
    EXPECT_FALSE(m_factory->LoadImage(Stream(yoreltest::ReadFixture("corrupt.png")), L"image/png", &image));
    EXPECT_FALSE(m_factory->LoadImage(Stream(yoreltest::ReadFixture("small.png")), L"image/jpeg", &image));
    EXPECT_FALSE(m_factory->LoadImage(nullptr, L"image/png", &image));
    EXPECT_TRUE(image.IsNull());
    // Saving as a type nothing writes, or into a stream that refuses.
    YDKPtr<YGSBitmapImage> small = Image(1, 1, {kOpaque});
    EXPECT_FALSE(small->Save(Stream(""), L"image/x-unknown"));
    YDKPtr<YOSIO> readOnly = Stream("");
    readOnly->Close();
    readOnly->Open(nullptr, YOS_IO_READ);
    EXPECT_FALSE(small->Save(readOnly, L"image/png"));
    const auto logged = yoreltest::TextsFrom(yoreltest::ReadLogRing(), "Save");
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.back().rfind("Error ", 0), 0u) << logged.back();
    if (m_images->HasSerializer(L"image/x-icon", YGS_SERIALIZER_LOAD))
    {
        EXPECT_FALSE(small->Save(Stream(""), L"image/x-icon"));
    }
}

double ThreadCpuSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

TEST_F(BitmapTest, AnImageClaimingFortyThousandSquaredIsRefusedBeforeDecoding)
{
    const std::string huge = yoreltest::ReadFixture("huge.png");
    ASSERT_LT(huge.size(), 4096u);
    YDKPtr<YOSIO> stream = Stream(huge);
    yoreltest::ResetPeak();
    const long before = yoreltest::ResidentKilobytes();
    // Time on this thread's CPU: a busy machine does not stretch it.
    const double start = ThreadCpuSeconds();
    YDKPtr<YGSBitmapImage> image;
    EXPECT_FALSE(m_factory->LoadImage(stream, L"image/png", &image));
    const double elapsed = ThreadCpuSeconds() - start;
    EXPECT_TRUE(image.IsNull());
    EXPECT_LT(elapsed, 0.1);
    EXPECT_LT(yoreltest::PeakKilobytes() - before, 64 * 1024);
}

TEST_F(BitmapTest, ABmpHeaderClaimingGigabytesIsRefusedBeforeTheDecoderSetsThemAside)
{
    // The 90-byte BMP with its info header's size (40) turned into about
    // 2.3 GB: the decoder would reserve that much for the header alone.
    std::string bmp = yoreltest::ReadFixture("small.bmp");
    ASSERT_EQ(bmp.substr(14, 4), std::string("\x28\0\0\0", 4));
    bmp.replace(14, 4, std::string("\x28\0\0\x89", 4));
    yoreltest::ResetPeak();
    const long before = yoreltest::ResidentKilobytes();
    YDKPtr<YGSBitmapImage> image;
    EXPECT_FALSE(m_factory->LoadImage(Stream(bmp), L"image/bmp", &image));
    EXPECT_TRUE(image.IsNull());
    EXPECT_LT(yoreltest::PeakKilobytes() - before, 64 * 1024);
    // The fixture itself still loads.
    EXPECT_TRUE(m_factory->LoadImage(Stream(yoreltest::ReadFixture("small.bmp")), L"image/bmp", &image));
}
// Files whose head claims more than they hold or than the page view shows,
// one or two for each format (tests/data/hostile): each is refused with a
// log line naming why, and no decoder sets more than a few MiB aside.
TEST_F(BitmapTest, HostileHeadsOfEveryFormatAreRefusedBeforeTheDecoderSetsMemoryAside)
{
    struct Case
    {
        const char* file;
        const wchar_t* type;
        const char* logged; // part of the refusal's line; null: the decoder's own failure
    };
    const Case cases[] = {
        {"bmp-offset.bmp", L"image/bmp", "its pixels are said to start at byte 2617245750, beyond its 91 bytes"},
        {"bmp-palette-offset.bmp", L"image/bmp", "its pixels are said to start at byte 2146435072"},
        {"ico-offset.ico", L"image/x-icon", "an icon's pixels are said to start at byte 2146435072"},
        {"ico-palette.ico", L"image/x-icon", "an icon's palette of 268435456 colours, beyond its 142 bytes"},
        {"ani-offset.ani", L"application/x-navi-animation", "a frame: an icon's pixels are said to start"},
        // A chunk the cursor decoder does not know, whose data it takes for
        // the next chunk's header: found by a fuzzing run.
        {"ani-unknown-chunk.ani", L"application/x-navi-animation",
         "a frame: an icon's pixels are said to start at byte 2146435072"},
        {"icns-huge.icns", L"image/x-icns", "30000 x 30000 pixels, more than 67108864"},
        {"icns-empty-block.icns", L"image/x-icns", "a block of 0 bytes, shorter than its header"},
        {"qtif-huge.qtif", L"image/x-quicktime", "30000 x 30000 pixels"},
        {"qtif-bmp.qtif", L"image/x-quicktime", "its pixels are said to start at byte 2617245750"},
        {"png-huge.png", L"image/png", "30000 x 30000 pixels"},
        {"png-over-budget.png", L"image/png", "8193 x 8192 pixels"},
        {"jpeg-huge.jpg", L"image/jpeg", "30000 x 30000 pixels"},
        {"gif-huge.gif", L"image/gif", "60000 x 60000 pixels"},
        {"pnm-huge.pnm", L"image/x-portable-anymap", "30000 x 30000 pixels"},
        {"tga-huge.tga", L"image/x-tga", "65535 x 65535 pixels"},
        {"xpm-huge.xpm", L"image/x-xpixmap", "it claims 30000 x 30000 pixels"},
        // The header's word "XPM" with a NUL and more after it, which the
        // decoder still takes for its word: found by a fuzzing run.
        {"xpm-nul-word.xpm", L"image/x-xpixmap", "it claims 8193 x 8192 pixels"},
        {"xpm-colours.xpm", L"image/x-xpixmap", "its 50000000 colours, beyond its"},
        {"xbm-huge.xbm", L"image/x-xbitmap", "it claims 60000 x 60000 pixels"},
        {"svg-huge.svg", L"image/svg+xml", "60000 x 60000 pixels"},
        {"tiff-huge.tiff", L"image/tiff", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        if (!m_images->HasSerializer(c.type, YGS_SERIALIZER_LOAD))
        {
            std::printf("no decoder of %ls here: %s not tried\n", c.type, c.file);
            continue;
        }
        const std::string bytes = yoreltest::ReadFixture(std::string("hostile/") + c.file);
        ASSERT_FALSE(bytes.empty());
        YDKPtr<YGSBitmapImage> image;
        {
            yoreltest::AllocationWatch watch;
            EXPECT_FALSE(m_factory->LoadImage(Stream(bytes), c.type, &image));
            EXPECT_LT(watch.LargestBytes(), size_t(16) << 20);
        }
        EXPECT_TRUE(image.IsNull());
        if (c.logged == nullptr)
            continue;
        const auto logged = yoreltest::TextsFrom(yoreltest::ReadLogRing(), "YDKLogImageRefusal");
        ASSERT_FALSE(logged.empty());
        EXPECT_NE(logged.back().find(c.logged), std::string::npos) << logged.back();
    }
}

// Images wrapped in others (an icon in an animated cursor, a PNG in a
// QuickTime image and in a Mac OS icon) and the text formats still load
// through the same checks.
TEST_F(BitmapTest, WrappedAndTextImagesStillLoadThroughTheChecks)
{
    struct Case
    {
        const char* file;
        const wchar_t* type;
        uint32_t width, height;
    };
    // The XPM and XBM decoders go through a temporary file in GLib's
    // temporary folder, which GLib fixes at its first use: a folder of an
    // earlier case, gone since.
    g_mkdir_with_parents(g_get_tmp_dir(), 0700);
    for (const Case& c : {Case{"ico-ok.ico", L"image/x-icon", 4, 4}, Case{"ani-ok.ani", L"application/x-navi-animation", 4, 4},
                          Case{"qtif-ok.qtif", L"image/x-quicktime", 4, 4}, Case{"icns-ok.icns", L"image/x-icns", 4, 4},
                          Case{"xpm-ok.xpm", L"image/x-xpixmap", 2, 2}, Case{"xbm-ok.xbm", L"image/x-xbitmap", 8, 2}})
    {
        SCOPED_TRACE(c.file);
        if (!m_images->HasSerializer(c.type, YGS_SERIALIZER_LOAD))
            continue;
        YDKPtr<YGSBitmapImage> image = Load(yoreltest::ReadFixture(std::string("hostile/") + c.file), c.type);
        ASSERT_FALSE(image.IsNull());
        EXPECT_EQ(image->GetWidth(), c.width);
        EXPECT_EQ(image->GetHeight(), c.height);
    }
    // The XPM's first pixel is its first colour, red.
    YDKPtr<YGSBitmapImage> xpm = Load(yoreltest::ReadFixture("hostile/xpm-ok.xpm"), L"image/x-xpixmap");
    ASSERT_FALSE(xpm.IsNull());
    EXPECT_EQ(Pixels(xpm)[0], (Pixel{0, 0, 255, 255}));
}
} // namespace
