// Circles, ellipses, lines and media elements: their ids per document,
// entry names, bounds and attributes, and the object factory.
#include <string>

#include "IwbTestSupport.h"
#include "YDKXMLUtils.h"
#include "YOSIWBObjectFactory.h"
#include "YOSSVGMedia.h"
#include "YorelTestSupport.h"

namespace
{
// Checks the ids, entry names, bounds and written attributes of circles, ellipses, lines and media
// elements. The first test makes objects through the factory with the counters of a document,
// twice over, to see the numbering start again. The second follows an entry name as it takes its
// number and then its file extension. The last serializes elements through Written, compares the
// text, and ends with a node that cannot take attributes.
class IwbMediaTest : public IwbModelTest
{
protected:
    // The tag comes from the caller, as an element fills in attributes on a node it is given.
    // EXPECT is used because ASSERT cannot stand in a function that returns a value; after a
    // failure the text is still returned.
    template <class T> static std::string Written(T* element, const wchar_t* tag)
    {
        YDKPtr<YOSXMLElement> node = NewElement(tag);
        EXPECT_EQ(1, element->Serialize(node.Get()));
        return Canonical(node.Get());
    }
    // Gives left, top, right and bottom. The casts cut off fractions, so it suits boxes with whole
    // numbers.
    static std::wstring Box(const YOSIWBRect& box)
    {
        return std::to_wstring(int(box.left)) + L"," + std::to_wstring(int(box.top)) + L"," +
               std::to_wstring(int(box.right)) + L"," + std::to_wstring(int(box.bottom));
    }
};

TEST_F(IwbMediaTest, IdsCountPerKindAndStartAgainPerDocument)
{
    YDKPtr<YOSIWBObjectFactory> factory;
    factory.Attach(new YOSIWBObjectFactory());
    yoreltest::ExpectInterfaceContract(factory.Get(), {IID_YOSIWBObjectFactory, IID_YOSInterface});
    // One factory serves both rounds, but each round makes a new document. The same ids the second
    // time show that the numbering belongs to the document.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        YDKPtr<YOSIWBDocument> document;
        ASSERT_EQ(0, factory->CreateDocument(true, &document));
        // A reference into the document, so the document has to outlive its use in this round.
        YOSIWBCounters& counters = document->Counters();
        // Each kind has its own count: after two circles the ellipse and the line still begin at
        // 0.
        YDKPtr<YOSSVGCircle> circle0, circle1;
        YDKPtr<YOSSVGEllipse> ellipse;
        YDKPtr<YOSSVGLine> line;
        factory->CreateCircle(counters, 0, 0, 1, &circle0);
        factory->CreateCircle(counters, 0, 0, 1, &circle1);
        factory->CreateEllipse(counters, 0, 0, 1, 2, &ellipse);
        factory->CreateLine(counters, 0, 0, 1, 1, &line);
        EXPECT_EQ(L"circle0", IwbWide(circle0->GetId()));
        EXPECT_EQ(L"circle1", IwbWide(circle1->GetId()));
        EXPECT_EQ(L"ellipse0", IwbWide(ellipse->GetId()));
        EXPECT_EQ(L"line0", IwbWide(line->GetId()));

        // An image made with an id still moves the image counter.
        YDKPtr<YOSSVGImage> named, first, second;
        // The image named mine uses up number 0 without showing it, so the next two become image1
        // and image2.
        factory->CreateImage(counters, 0, 0, 1, 1, L"mine", L"pics/a.png", false, &named);
        factory->CreateImage(counters, 0, 0, 1, 1, nullptr, nullptr, false, &first);
        factory->CreateImage(counters, 0, 0, 1, 1, nullptr, nullptr, false, &second);
        EXPECT_EQ(L"mine", IwbWide(named->GetId()));
        EXPECT_EQ(L"pics/a.png", IwbWide(named->GetPath()));
        EXPECT_EQ(L"image1", IwbWide(first->GetId()));
        EXPECT_EQ(L"image2", IwbWide(second->GetId()));
        // With no path given, the entry name is just folder and base name. It has no number yet,
        // even though the id already has one.
        EXPECT_EQ(L"images/image", IwbWide(first->GetPath()));

        YDKPtr<YOSSVGMedia> video, audio, flash;
        factory->CreateVideo(counters, 0, 0, 4, 3, nullptr, nullptr, true, &video);
        factory->CreateAudio(counters, nullptr, &audio);
        // Flash is built from the media class directly, with the same counters, and follows the
        // same pattern of id and path.
        flash.Attach(new YOSSVGMedia(counters, 0, 0, 1, 1, YOSSVGMedia::kFlash, nullptr, nullptr, false));
        EXPECT_EQ(L"video0", IwbWide(video->GetId()));
        EXPECT_EQ(L"audio0", IwbWide(audio->GetId()));
        EXPECT_EQ(L"audio/audio", IwbWide(audio->GetPath()));
        EXPECT_EQ(L"flash0", IwbWide(flash->GetId()));
        EXPECT_EQ(L"flash/flash", IwbWide(flash->GetPath()));
        // A kind outside 0 to 3 gets neither.
        YDKPtr<YOSSVGMedia> other;
        other.Attach(new YOSSVGMedia(counters, 0, 0, 1, 1, 7, nullptr, nullptr, false));
        EXPECT_EQ(L"", IwbWide(other->GetId()));
        EXPECT_EQ(L"", IwbWide(other->GetPath()));
    }
}

TEST_F(IwbMediaTest, EntryNamesTakeNumberAndExtension)
{
    YOSIWBCounters counters;
    // The expected value is the namespace, a slash and the file extension.
    const std::wstring required = std::wstring(kYOSIWBNamespace) + L"/";
    struct
    {
        int32_t kind;
        int32_t number;
        const wchar_t* extension;
        const wchar_t* entry;
    } cases[] = {
        {YOSSVGMedia::kImage, 1, L"png", L"images/image1.png"},
        {YOSSVGMedia::kVideo, 3, L"mpg", L"videos/video3.mpg"},
        {YOSSVGMedia::kVideo, 3, L"swf", L"flash/flash3.swf"},
        // The Flash folder's own entries keep their number.
        {YOSSVGMedia::kFlash, 1, L"swf", L"flash/flash1.swf"},
        {YOSSVGMedia::kAudio, 2, L"mp3", L"audio/audio2.mp3"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.entry);
        YDKPtr<YOSSVGMedia> media;
        // The null path makes the element start from the default entry name of its kind, such as
        // images/image.
        media.Attach(new YOSSVGMedia(counters, 0, 0, 1, 1, c.kind, nullptr, nullptr, true));
        // The number goes in before the extension: images/image becomes images/image1 and then
        // images/image1.png.
        media->AppendEntryNumber(c.number);
        // For a video the extension swf also changes folder and base name: videos/video3 ends as
        // flash/flash3.swf, with its number kept.
        media->SetFileExtension(c.extension);
        EXPECT_EQ(c.entry, IwbWide(media->GetPath()));
        EXPECT_EQ(required + c.extension, IwbWide(media->GetRequiredExtensions()));
    }
}

TEST_F(IwbMediaTest, ShapesAndMediaWriteTheirAttributes)
{
    YOSIWBCounters counters;
    YDKPtr<YOSSVGCircle> circle;
    circle.Attach(new YOSSVGCircle(counters, 10, 20, 5));
    // Centre minus and plus the radius: 10-5 and 20-5 give the corner 5,15, and 10+5 and 20+5 give
    // 15,25.
    EXPECT_EQ(L"5,15,15,25", Box(circle->GetBounds()));
    // A circle with no style set still writes a black stroke of width 0 and a black fill. Numbers
    // have three decimals.
    EXPECT_EQ("<svg:circle id=\"circle0\" cx=\"10.000\" cy=\"20.000\" r=\"5.000\" stroke=\"rgb(0,0,0)\" "
              "stroke-width=\"0.000\" fill=\"rgb(0,0,0)\"/>",
              Written(circle.Get(), L"svg:circle"));
    YDKPtr<YOSSVGEllipse> ellipse;
    ellipse.Attach(new YOSSVGEllipse(counters, 10, 20, 5, 8));
    // Each axis uses its own radius: 10-5 to 10+5 across, 20-8 to 20+8 down.
    EXPECT_EQ(L"5,12,15,28", Box(ellipse->GetBounds()));
    EXPECT_NE(std::string::npos, Written(ellipse.Get(), L"svg:ellipse").find("rx=\"5.000\" ry=\"8.000\""));
    YDKPtr<YOSSVGLine> line;
    line.Attach(new YOSSVGLine(counters, 30, 10, 0, 40));
    // The line runs from 30,10 to 0,40, so its ends must be sorted for left to come out below
    // right.
    EXPECT_EQ(L"0,10,30,40", Box(line->GetBounds()));
    EXPECT_EQ(0.0f, line->GetStart().y - 10.0f);
    const std::string lineText = Written(line.Get(), L"svg:line");
    // The attributes keep the direction the line was given in: x1 stays 30 and x2 stays 0. Only
    // the box is sorted.
    EXPECT_EQ(0u, lineText.find("<svg:line id=\"line0\" x1=\"30.000\" y1=\"10.000\" x2=\"0.000\" y2=\"40.000\" "
                                "stroke="));
    EXPECT_EQ(std::string::npos, lineText.find("fill"));

    // Opaque images write no fill; an opacity below 1 writes only that.
    YDKPtr<YOSSVGImage> image;
    image.Attach(new YOSSVGImage(counters, 1, 2, 3, 4, nullptr, L"images/image1.png", false));
    EXPECT_EQ("<svg:image id=\"image0\" x=\"1.000\" y=\"2.000\" width=\"3.000\" height=\"4.000\" "
              "xlink:href=\"images/image1.png\"/>",
              Written(image.Get(), L"svg:image"));
    image->SetOpacity(L"0.5");
    // The searched text stops before the closing quote, so it fixes how the value starts but not
    // how many decimals follow.
    EXPECT_NE(std::string::npos, Written(image.Get(), L"svg:image").find(" fill-opacity=\"0.5"));
    EXPECT_EQ(std::string::npos, Written(image.Get(), L"svg:image").find(" fill=\""));
    // An empty text makes the image opaque again, which shows as alpha 255.
    image->SetOpacity(L"");
    EXPECT_EQ(255, image->GetFillAlpha());
    EXPECT_EQ(4, image->GetBackgroundPosture());

    YDKPtr<YOSSVGMedia> quiet, loud;
    quiet.Attach(new YOSSVGMedia(counters, 0, 0, 1, 1, YOSSVGMedia::kVideo, L"v", L"videos/video1.mpg", false));
    // Built with the last argument true and a path that has no extension yet. SetFileExtension
    // then completes the path and supplies the end of the requiredExtensions value; quiet has
    // false there and writes no such attribute.
    loud.Attach(new YOSSVGMedia(counters, 0, 0, 1, 1, YOSSVGMedia::kVideo, L"w", L"videos/video1", true));
    loud->SetFileExtension(L"mpg");
    EXPECT_EQ(std::string::npos, Written(quiet.Get(), L"svg:video").find("requiredExtensions"));
    EXPECT_NE(std::string::npos, Written(loud.Get(), L"svg:video")
                                     .find("xlink:href=\"videos/video1.mpg\" requiredExtensions=\""
                                           "http://www.imsglobal.org/xsd/iwb_v1p0/mpg\""));

    // A text node is no element: nothing is written.
    YDKPtr<YOSXMLDocument> document;
    ASSERT_TRUE(YDKStringToXML(L"<a>text</a>", &document));
    YDKPtr<YOSXMLElement> root;
    document->GetDocumentElement(&root);
    YDKPtr<YOSXMLNode> text;
    root->GetFirstChild(&text);
    // The list's type is spelled out because the pointers are of different classes and only share
    // this base.
    for (YOSSVGElement* element : std::initializer_list<YOSSVGElement*>{circle.Get(), ellipse.Get(), line.Get(),
                                                                        image.Get(), loud.Get()})
        EXPECT_EQ(0, element->Serialize(text.Get()));
    // Saving the whole document also shows that no element wrote to the text's parent instead.
    YDKPtr<YOSString> saved;
    document->SaveToString(&saved);
    EXPECT_EQ(L"<a>text</a>", std::wstring(saved->GetBuffer()));
}
} // namespace
