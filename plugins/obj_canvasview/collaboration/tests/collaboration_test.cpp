// Pages flattened for the collaboration windows and the two files of a
// launch, against the object model's own code, its native serializer and the
// graphics plug-in in the test process.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "DocumentTestSupport.h"
#include "YDKPlatform.h"
#include "YOMDocumentFiles.h"
#include "YOMPageObjects.h"
#include "YOSCommandLine.h"
#include "YDKXMLUtils.h"
#include "YOSXML.h"
#include "YorelCounted.h"
#include "collaboration/YOMCollaboration.h"
#include "yom/YOMFacets.h"

namespace
{
using doctest::GraphicsTest;

// The \fs48 counts half-points, so the letters are 24 points high. A row of wide capitals gives
// ink much wider than high, which the upright check measures.
const wchar_t* const kWords = L"{\\rtf1\\ansi\\fs48 MMMMMMMMMMMM}";

// 7 March 2013, 14:05:09.123 (a Thursday).
const YOS_SYSTEM_TIME kLaunchTime = {2013, 3, 4, 7, 14, 5, 9, 123};

// Each test gets a graphics factory in the global the conversions draw with and an empty folder of
// its own. Both are undone afterwards, so tests can run one after another in the same process.
class Collaboration : public GraphicsTest
{
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        // The earlier value is kept before the global may be filled below, so that TearDown can
        // put back exactly what was there, null included.
        m_graphicsFactory = g_oGraphicsFactory;
        if (g_oGraphicsFactory.IsNull())
            m_core.Root()->GetInterface(IID_YGSGraphicsFactory, g_oGraphicsFactory.Receive());
        // A failed assertion here skips the test body, so the helpers may use the factory without
        // checking it.
        ASSERT_FALSE(g_oGraphicsFactory.IsNull());
        // The process id keeps test programs running side by side apart. Tests of one process
        // share the name, so the mkdir below succeeds only if the previous test's TearDown removed
        // the folder.
        m_folder = std::string(std::getenv("HOME")) + "/collaboration-" + std::to_string(::getpid());
        ASSERT_EQ(::mkdir(m_folder.c_str(), 0700), 0);
    }
    void TearDown() override
    {
        // The folder goes with whatever a test left in it; a leftover would make the next SetUp
        // fail at mkdir.
        std::system(("rm -rf '" + m_folder + "'").c_str());
        // Put back before the base class tears down, so that the global no longer holds the
        // factory this fixture obtained.
        g_oGraphicsFactory = m_graphicsFactory;
        GraphicsTest::TearDown();
    }

    YDKPtr<YOMObject> Text(float x1, float y1, float x2, float y2, float angle)
    {
        YDKPtr<YOMObject> text;
        // The result of the call is not looked at: when no text is made the pointer stays null,
        // and tests that depend on it assert that.
        m_factory->CreateText(nullptr, x1, y1, x2, y2, angle, 0.0f, 0xFF000000u, 0, YOM_COLOR_NONE, 255, kWords,
                              &text);
        return text;
    }
    // A picture of that many pixels shown in the box.
    YDKPtr<YOMObject> Picture(uint32_t width, uint32_t height, float shownWidth, float shownHeight)
    {
        YDKPtr<YGSGraphics> graphics;
        EXPECT_TRUE(g_oGraphicsFactory->CreateBitmapImage(width, height, &graphics));
        graphics->FillRectangle(0, 0, float(width), float(height), 0xFF3060C0u);
        YGSBitmapImage* drawn = nullptr;
        graphics->GetImage(&drawn);
        YDKPtr<YGSBitmapImage> image(drawn);
        YDKPtr<YOMObject> picture;
        // The box starts at (100, 100), so a shown width of 400 ends at x = 500. The corner checks
        // in the tests count from there.
        m_factory->CreateRotatedImageObject(nullptr, 100, 100, 100 + shownWidth, 100 + shownHeight, 0.0f, image, 255,
                                            &picture);
        return picture;
    }
    // Null for a null object, for one that gives no image and for an image that is not a bitmap,
    // so a test can assert once on the result.
    static YDKPtr<YGSBitmapImage> ImageOf(YOMObject* object)
    {
        YDKPtr<YGSImage> image;
        if (object == nullptr || !object->GetImage(&image))
            return YDKPtr<YGSBitmapImage>();
        return YOMAs<YGSBitmapImage>(image);
    }
    static std::vector<std::string> Files(const std::string& folder)
    {
        std::vector<std::string> names;
        // The lambda is run on the spot so that the listing can be const. With -A hidden files are
        // listed too, so a forgotten temporary file with a leading dot would also show up in the
        // comparisons.
        const std::string listed = [&] {
            std::string text;
            if (FILE* pipe = ::popen(("ls -A '" + folder + "'").c_str(), "r"))
            {
                char buffer[512];
                while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
                    text += buffer;
                ::pclose(pipe);
            }
            return text;
        }();
        // ls ends each name with a newline when it writes to a pipe, so the last name is found
        // like the others, and an empty folder gives an empty list.
        for (size_t at = 0, end = 0; (end = listed.find('\n', at)) != std::string::npos; at = end + 1)
            names.push_back(listed.substr(at, end - at));
        return names;
    }

    std::string m_folder;
    // The global's value from before the test, null when there was none.
    YDKPtr<YGSGraphicsFactory> m_graphicsFactory;
};

// The box of the dark pixels of a picture.
struct InkBox
{
    // The start values are an empty box: the first dark pixel replaces all four, and right stays
    // -1 when there is none.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

// Reads four bytes a pixel, row by row without padding. When the pixels cannot be read the box
// stays empty, which looks the same to the caller as a picture without ink.
InkBox DarkPixels(YGSBitmapImage* image)
{
    InkBox box;
    const uint32_t w = image->GetWidth(), h = image->GetHeight();
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    if (!image->GetPixelData(pixels.data()))
        return box;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
        {
            const uint8_t* p = &pixels[(size_t(y) * w + x) * 4];
            // The alpha test comes with the colour test because a fully transparent pixel may well
            // be stored as zeros and would otherwise count as black ink. The three colours share
            // one limit, so their order in memory does not matter.
            if (p[3] > 128 && p[0] < 100 && p[1] < 100 && p[2] < 100)
            {
                box.left = std::min(box.left, int(x));
                box.right = std::max(box.right, int(x));
                box.top = std::min(box.top, int(y));
                box.bottom = std::max(box.bottom, int(y));
            }
        }
    return box;
}

// The angle must travel as an attribute of the picture and not be drawn into its pixels; otherwise
// the text would be turned twice when shown.
TEST_F(Collaboration, ARotatedTextBecomesAnUprightPictureWithTheTextsCornersAndAngle)
{
    YDKPtr<YOMObject> text = Text(100, 100, 500, 160, 30.0f);
    ASSERT_FALSE(text.IsNull());
    YDKPtr<YOMObject> picture = RenderTextObjectAsImage(text);
    ASSERT_FALSE(picture.IsNull());
    EXPECT_EQ(picture->GetType(), YOM_OBJECT_IMAGE);
    YOSPOINT a{}, b{};
    float angle = 0.0f;
    ASSERT_TRUE(picture->GetGeometry(&a, &b, &angle));
    EXPECT_FLOAT_EQ(a.x, 100);
    EXPECT_FLOAT_EQ(a.y, 100);
    EXPECT_FLOAT_EQ(b.x, 500);
    EXPECT_FLOAT_EQ(b.y, 160);
    EXPECT_FLOAT_EQ(angle, 30.0f);
    YDKPtr<YGSBitmapImage> image = ImageOf(picture);
    ASSERT_FALSE(image.IsNull());
    // The box runs from 100 to 500 and from 100 to 160, one pixel to a unit: 400 by 60, whatever
    // the angle.
    EXPECT_EQ(image->GetWidth(), 400u);
    EXPECT_EQ(image->GetHeight(), 60u);
    // Upright: one line of letters, far wider than high, near the top.
    const InkBox ink = DarkPixels(image);
    // This must stop the test before the next check: with an empty box the differences are about
    // minus 2^30, and four times that overflows an int.
    ASSERT_GE(ink.right, 0) << "no text in the picture";
    // A line drawn at 30 degrees would be only about 1.7 times as wide as high (cosine 0.87 to
    // sine 0.5), so the factor of four tells upright letters from turned ones.
    EXPECT_GT(ink.right - ink.left, 4 * (ink.bottom - ink.top)) << ink.left << "," << ink.top << " " << ink.right
                                                                  << "," << ink.bottom;
}

TEST_F(Collaboration, APictureShownSmallerIsReducedToItsShownSizeAndOneShownLargerStays)
{
    // Ten times as many pixels each way as the 400 by 300 box needs.
    YDKPtr<YOMObject> small = Picture(4000, 3000, 400, 300);
    YDKPtr<YOMObject> reduced = DownsampleImageObject(small);
    ASSERT_FALSE(reduced.IsNull());
    YDKPtr<YGSBitmapImage> image = ImageOf(reduced);
    ASSERT_FALSE(image.IsNull());
    EXPECT_EQ(image->GetWidth(), 400u);
    EXPECT_EQ(image->GetHeight(), 300u);
    YOSPOINT a{}, b{};
    float angle = 0.0f;
    ASSERT_TRUE(reduced->GetGeometry(&a, &b, &angle));
    EXPECT_FLOAT_EQ(a.x, 100);
    EXPECT_FLOAT_EQ(b.x, 500);
    EXPECT_FLOAT_EQ(b.y, 400);
    // Factor 1 is the limit case: 400 pixels in 400 units is not smaller, so null is expected just
    // as for 1.5, where the picture is shown at 600 by 450.
    for (float side : {1.0f, 1.5f})
        EXPECT_TRUE(DownsampleImageObject(Picture(400, 300, 400 * side, 300 * side)).IsNull()) << side;
}

TEST_F(Collaboration, LinksAndSoundsGoAndOtherActionsStay)
{
    YDKPtr<YOMObject> linked = Rect(L"http://example.org/");
    // The link is stored twice over, as the object's address and as the click action that runs it.
    // Both have to go, or a click would still try to follow it.
    linked->SetMetadata(L"ONCLICK", String(L"HYPERLINK"), 0);
    linked->SetMetadata(L"AUDIO", String(L"/x/chime.wav"), 0);
    YDKPtr<YOMObject> animated = Rect();
    animated->SetMetadata(L"ONCLICK", String(L"ANIMATION"), 0);
    // One kept and one dropped action on the same object show that click and drag are judged
    // separately, by what they run.
    animated->SetMetadata(L"ONDRAG", String(L"AUDIO"), 0);
    YDKPtr<YOMPage> page = Page({linked.Get(), animated.Get()});
    YDKPtr<YOMObject> flat;
    ASSERT_TRUE(FlattenDocumentForCollaboration(page, &flat));
    YDKPtr<YOMObject> flatLayer;
    flat->GetChild(0, &flatLayer);
    // Removing links and sounds must not remove the objects that carried them.
    ASSERT_EQ(flatLayer->GetChildCount(), 2u);
    YDKPtr<YOMObject> shape, other;
    flatLayer->GetChild(0, &shape);
    flatLayer->GetChild(1, &other);
    EXPECT_EQ(shape->GetType(), linked->GetType()) << "the shape stays a shape";
    EXPECT_EQ(Link(shape), L"(none)");
    // An empty text is taken as no action left.
    EXPECT_EQ(YOMMetadataText(shape, L"ONCLICK"), L"");
    EXPECT_EQ(YOMMetadataText(shape, L"AUDIO"), L"");
    EXPECT_EQ(YOMMetadataText(other, L"ONCLICK"), L"ANIMATION");
    EXPECT_EQ(YOMMetadataText(other, L"ONDRAG"), L"");
    // The page itself is untouched.
    EXPECT_EQ(Link(linked), L"http://example.org/");
    EXPECT_EQ(YOMMetadataText(linked, L"ONCLICK"), L"HYPERLINK");
}

// Follows one group through both conversions in the order they build on each other: first its
// children are converted and it stays a group, then the group is drawn as a single picture.
TEST_F(Collaboration, AContainerOfTextAndPictureIsFlattenedThenOneOpaquePicture)
{
    YDKPtr<YOMObject> text = Text(100, 100, 400, 150, 0.0f);
    YDKPtr<YOMObject> picture = Picture(2000, 1000, 200, 100);
    YDKPtr<YOMObject> container;
    ASSERT_TRUE(m_factory->CreateContainer(nullptr, List({text.Get(), picture.Get()}), &container));
    // A value other than 255 lets the test see two things: flattening carries it over to the new
    // group, and the final picture is opaque again.
    container->SetTransparency(128);
    YDKPtr<YOMPage> page = Page({container.Get()});

    YDKPtr<YOMObject> flat;
    ASSERT_TRUE(FlattenDocumentForCollaboration(page, &flat));
    YDKPtr<YOMObject> layer, group;
    flat->GetChild(0, &layer);
    ASSERT_TRUE(layer->GetChild(0, &group));
    ASSERT_EQ(group->GetType(), YOM_OBJECT_GROUP);
    ASSERT_EQ(group->GetChildCount(), 2u);
    // The children are checked by position, so this also needs the new group to keep their order:
    // text first, picture second.
    const std::vector<YDKPtr<YOMObject>> children = YOMChildrenOf(group);
    EXPECT_EQ(children[0]->GetType(), YOM_OBJECT_IMAGE) << "the text is a picture";
    EXPECT_EQ(ImageOf(children[1])->GetWidth(), 200u) << "the picture is reduced";
    EXPECT_EQ(group->GetTransparency(), 128u);
    EXPECT_EQ(YOMChildrenOf(container).front()->GetType(), YOM_OBJECT_TEXT) << "the page keeps its text";

    // Works on the flattened copy itself. The layer fetched earlier therefore shows the change,
    // and must now hold the picture in the group's place, not beside it.
    ASSERT_TRUE(RasterizeContainersForCollaboration(flat));
    ASSERT_EQ(layer->GetChildCount(), 1u);
    YDKPtr<YOMObject> one;
    layer->GetChild(0, &one);
    EXPECT_EQ(one->GetType(), YOM_OBJECT_IMAGE);
    EXPECT_EQ(one->GetTransparency(), 255u);
}

TEST_F(Collaboration, AttributesAreCopiedWithTheSizeInWholeUnits)
{
    YDKPtr<YOMObject> source;
    // The size is 20.25 by 20.5, both fractional, so each side must go up to 21 while the first
    // corner stays at (10, 20). That gives the (31, 41) expected below.
    ASSERT_TRUE(m_factory->CreateRectangle(nullptr, 10, 20, 30.25f, 40.5f, 12.0f, 3.0f, 0xFF112233u, 2, 0xFF445566u,
                                           200, &source));
    source->SetLineEnds(1);
    source->SetStyleFlag(7);
    source->SetMetadata(L"NAME", String(L"box"), 0);
    YDKPtr<YOMAnimation> steps = YOMAs<YOMAnimation>(source);
    ASSERT_FALSE(steps.IsNull());
    // One step for each of two triggers, so that the counts show whether a copied step stayed with
    // its own trigger.
    ASSERT_TRUE(steps->AddStep(YOM_ANIMATION_ON_SHOW, 0.5f, 1.0f, 0, 0));
    ASSERT_TRUE(steps->AddEffect(YOM_ANIMATION_ON_CLICK, 0.0f, 2.0f, 5.0f, 6.0f, 0));

    // Starts with another place, size and angle than the source, so a geometry that was not copied
    // cannot pass by chance.
    YDKPtr<YOMObject> target = Picture(10, 10, 10, 10);
    CopyObjectAttributes(source, target, true);
    YOSPOINT a{}, b{};
    float angle = 0.0f;
    ASSERT_TRUE(target->GetGeometry(&a, &b, &angle));
    EXPECT_FLOAT_EQ(a.x, 10);
    EXPECT_FLOAT_EQ(a.y, 20);
    EXPECT_FLOAT_EQ(b.x, 31);
    EXPECT_FLOAT_EQ(b.y, 41);
    EXPECT_FLOAT_EQ(angle, 12.0f);
    EXPECT_FLOAT_EQ(target->GetLineWidth(), 3.0f);
    EXPECT_EQ(target->GetLineColor(), 0xFF112233u);
    EXPECT_EQ(target->GetLineStyle(), 2u);
    EXPECT_EQ(target->GetLineEnds(), 1u);
    EXPECT_EQ(target->GetFillColor(), 0xFF445566u);
    EXPECT_EQ(target->GetStyleFlag(), 7u);
    EXPECT_EQ(target->GetTransparency(), 200u);
    EXPECT_EQ(YOMMetadataText(target, L"NAME"), L"box");
    YDKPtr<YOMAnimation> copied = YOMAs<YOMAnimation>(target);
    ASSERT_FALSE(copied.IsNull());
    EXPECT_EQ(copied->GetCount(YOM_ANIMATION_ON_SHOW), 1u);
    EXPECT_EQ(copied->GetCount(YOM_ANIMATION_ON_CLICK), 1u);

    // Without geometry only transparency, metadata and steps.
    YDKPtr<YOMObject> plain = Picture(10, 10, 10, 10);
    // The picture keeps its own box, from 100 to 110, and angle 0, although the source is turned
    // by 12 degrees.
    CopyObjectAttributes(source, plain, false);
    ASSERT_TRUE(plain->GetGeometry(&a, &b, &angle));
    EXPECT_FLOAT_EQ(b.x, 110);
    EXPECT_FLOAT_EQ(angle, 0.0f);
    EXPECT_EQ(plain->GetTransparency(), 200u);
    EXPECT_EQ(YOMMetadataText(plain, L"NAME"), L"box");
}

TEST_F(Collaboration, SizesNoBitmapCanHoldLeaveTheObject)
{
    // A side of less than one unit, one very long side, and a square whose sides are shorter than
    // that but whose area is 400 million pixels, 1.6 billion bytes at four a pixel.
    for (const YOSRECT& box : {YOSRECT{0, 0, 0.5f, 40}, YOSRECT{0, 0, 40000, 20}, YOSRECT{0, 0, 20000, 20000}})
    {
        YDKPtr<YOMObject> text = Text(box.left, box.top, box.right, box.bottom, 0.0f);
        ASSERT_FALSE(text.IsNull());
        EXPECT_TRUE(RenderTextObjectAsImage(text).IsNull()) << box.right << " x " << box.bottom;
        YDKPtr<YOMPage> page = Page({text.Get()});
        YDKPtr<YOMObject> flat;
        // An object that cannot be drawn does not fail the page: the flattening succeeds and the
        // text stays in its place as text.
        ASSERT_TRUE(FlattenDocumentForCollaboration(page, &flat));
        YDKPtr<YOMObject> layer, kept;
        flat->GetChild(0, &layer);
        ASSERT_FALSE(layer.IsNull());
        layer->GetChild(0, &kept);
        ASSERT_FALSE(kept.IsNull()) << box.right << " x " << box.bottom;
        EXPECT_EQ(kept->GetType(), YOM_OBJECT_TEXT);
    }
}

// The serializer's answers, the first given.
class FailingSerializer final : public yoreldouble::Counted<YOMSerializer>
{
public:
    explicit FailingSerializer(YOMSerializer* real) : m_real(real) {}
    uint32_t Save(YOSList* objects, const wchar_t* path, float width, float height, YOSInterface* value,
                  YOMProgressReceiver* progress, uint32_t flags) override
    {
        // Counted before the choice, so the first call sees 1, and the refused call is part of the
        // total a test reads.
        ++saves;
        // The refused call never touches the path, so a file found afterwards comes from the
        // caller, which had already taken the name.
        return failFirst && saves == 1 ? YOM_SERIALIZER_FAILED
                                       : m_real->Save(objects, path, width, height, value, progress, flags);
    }
    uint32_t Load(YOSList* objects, const wchar_t* path, YOSInterface* value, YOMProgressReceiver* progress,
                  uint32_t flags) override
    {
        return m_real->Load(objects, path, value, progress, flags);
    }
    const wchar_t* GetExtension() override { return m_real->GetExtension(); }
    const wchar_t* GetDescription() override { return m_real->GetDescription(); }
    uint32_t GetCapabilities() override { return m_real->GetCapabilities(); }
    uint32_t GetFlags(uint32_t direction) override { return m_real->GetFlags(direction); }

    // Off by default: unless a test sets it before the first save, calls go straight through to
    // the real serializer.
    bool failFirst = false;
    int saves = 0;

private:
    YDKPtr<YOMSerializer> m_real;
};

YDKPtr<YOMSerializer> NativeSerializer()
{
    YDKPtr<YOMSerializer> serializer;
    YOMGlobals().serializerManager->FindSerializer(L"ink", &serializer);
    return serializer;
}

TEST_F(Collaboration, ALaunchWritesThePairNamedAfterTheTimeAndTheSecondFileHoldsNoText)
{
    // Millisecond 123, second 9, minute 5, hour 14, day 7, month 3, year 2013, without padding
    // zeros; the weekday 4 is left out. Other times can give the same digits: 04:51:09.123 that
    // day also reads 123 9 51 4 7 3 2013. The number after the digits covers that case too.
    EXPECT_EQ(YOMCollaborationStem(kLaunchTime), L"1239514732013");
    YDKPtr<YOMObject> text = Text(100, 100, 500, 160, 0.0f);
    // The pointer from Rect() ends with this statement, so the test relies on the page to keep the
    // rectangle alive until it is saved.
    YDKPtr<YOMPage> page = Page({text.Get(), Rect().Get()});
    const std::wstring folder = YDKFromUTF8(m_folder.c_str());
    YOMCollaborationFiles files;
    ASSERT_TRUE(YOMWriteCollaborationFiles(page, NativeSerializer(), folder, kLaunchTime, &files));
    EXPECT_EQ(files.full, folder + L"/1239514732013.ink");
    EXPECT_EQ(files.flat, folder + L"/1239514732013m.ink");

    // The same millisecond again: a pair of its own.
    YOMCollaborationFiles again;
    // The files of the first launch are still there, so this pair must move on to -1. The number
    // comes before the m, so both names of a pair share the same beginning.
    ASSERT_TRUE(YOMWriteCollaborationFiles(page, NativeSerializer(), folder, kLaunchTime, &again));
    EXPECT_EQ(again.full, folder + L"/1239514732013-1.ink");
    EXPECT_EQ(again.flat, folder + L"/1239514732013-1m.ink");
    // Exactly four names: neither launch left a temporary file behind. The order is that of ls,
    // where '-' sorts before '.' and '.' before 'm'.
    EXPECT_EQ(Files(m_folder), (std::vector<std::string>{"1239514732013-1.ink", "1239514732013-1m.ink",
                                                          "1239514732013.ink", "1239514732013m.ink"}));

    // Both are lessons a zip reader takes; the first keeps the text, the
    // second has a picture in its place.
    for (const std::wstring& path : {files.full, files.flat})
        EXPECT_EQ(std::system(("python3 -c \"import sys, zipfile; sys.exit(zipfile.ZipFile(sys.argv[1]).testzip() "
                               "is not None)\" '" +
                               YDKToUTF8(path.c_str()) + "'")
                                  .c_str()),
                  0);
    // The rectangle is in both lists because shapes are not converted; only the text's kind
    // differs between the files. The lists are compared in order, so the objects must also keep
    // their sequence.
    const std::vector<uint32_t> fullKinds = {YOM_OBJECT_TEXT, Rect()->GetType()};
    const std::vector<uint32_t> flatKinds = {YOM_OBJECT_IMAGE, Rect()->GetType()};
    for (const auto& expected : {std::make_pair(files.full, fullKinds), std::make_pair(files.flat, flatKinds)})
    {
        YDKPtr<YOMObject> document;
        ASSERT_TRUE(LoadNativeDocument(expected.first.c_str(), &document));
        std::vector<uint32_t> kinds;
        for (uint32_t i = 0; i < 2; ++i)
            kinds.push_back(Object(document, 0, i)->GetType());
        EXPECT_EQ(kinds, expected.second) << YDKToUTF8(expected.first.c_str());
    }
}

TEST_F(Collaboration, AFailedFirstWriteLeavesNoFile)
{
    YDKPtr<FailingSerializer> serializer;
    serializer.Attach(new FailingSerializer(NativeSerializer()));
    serializer->failFirst = true;
    YDKPtr<YOMPage> page = Page({Text(100, 100, 500, 160, 0.0f).Get()});
    YOMCollaborationFiles files;
    EXPECT_FALSE(YOMWriteCollaborationFiles(page, serializer, YDKFromUTF8(m_folder.c_str()), kLaunchTime, &files));
    EXPECT_EQ(serializer->saves, 1) << "the second file is not written";
    // The name is taken by creating the file before the serializer runs, so a failed save must
    // also remove that file. The folder was empty at the start, so any entry would be a leftover.
    EXPECT_TRUE(Files(m_folder).empty());
}

// The command reaches the system program as one command word whose element
// gives back both paths, whatever they hold.
TEST_F(Collaboration, TheCommandIsOneWordWhosePathsComeBackWhole)
{
    // The quote matters twice, to the command line and to an XML attribute; the ampersand and
    // angle brackets matter to XML alone.
    const YOMCollaborationFiles files = {L"/home/a\"b&c<d>/.yorel/tmp/1239514732013.ink",
                                         L"/home/a\"b&c<d>/.yorel/tmp/1239514732013m.ink"};
    const std::wstring command = YOMCollaborationCommand(files);
    ASSERT_FALSE(command.empty());
    YOS_APP_ARGUMENTS* arguments = SplitCommandLine(command.c_str());
    ASSERT_NE(arguments, nullptr);
    // A quote from a path that reached the command line unescaped would end the command word
    // early, and the rest of the path would turn up here as ordinary words.
    EXPECT_EQ(arguments->wordCount, 0u) << YDKToUTF8(command.c_str()) << "\n"
                                        << (arguments->wordCount > 0 ? YDKToUTF8(arguments->words[0]) : "");
    ASSERT_EQ(arguments->commandCount, 1u);
    // Copied into a string first, because the words belong to the arguments freed on the next
    // line.
    const std::wstring word = arguments->commands[0];
    YOSFreeAppArguments(arguments);
    // Splitting takes off the outer quotes and nothing else, so the word is the XML text exactly
    // as it was written.
    EXPECT_EQ(L"\"" + word + L"\"", command);

    YDKPtr<YOSXMLDocument> parsed;
    // Parsing undoes the escaping, so the comparisons below are with the plain paths.
    ASSERT_TRUE(YDKStringToXML(word.c_str(), &parsed));
    YDKPtr<YOSXMLElement> element;
    ASSERT_TRUE(parsed->GetDocumentElement(&element));
    std::wstring name, first, second;
    ASSERT_TRUE(YDKGetAttributeText(element, L"NAME", name));
    ASSERT_TRUE(YDKGetAttributeText(element, L"FILE1", first));
    ASSERT_TRUE(YDKGetAttributeText(element, L"FILE2", second));
    EXPECT_EQ(name, L"APS_COTEACH_LAUNCH");
    // The order counts: FILE1 is the page as it is and FILE2 the flattened one, and only the
    // attribute names tell the receiver which is which.
    EXPECT_EQ(first, files.full);
    EXPECT_EQ(second, files.flat);
}
} // namespace
