// content.xml as a file: the golden text of a two-page document (UTF-16,
// mark, declaration, CR LF), checked by independent readers, read back into
// the same model; fixtures of other writers; two loads on two threads.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "FileTestHelpers.h"
#include "IwbTestSupport.h"
#include "YOSIOFactoryImpl.h"
#include "YOSIWBContentReader.h"
#include "YOSSVGGroup.h"
#include "YOSSVGMedia.h"
#include "YOSSVGShape.h"
#include "YOSSVGText.h"
#include "YorelTestSupport.h"

namespace
{
// The golden test both compares with and, when asked to update, writes through this path, so it
// has to lead into the source tree for a new golden text to end up beside the other fixtures.
std::string IwbDataPath(const std::string& name)
{
    return yoreltest::SourceDir() + "/plugins/obj_iwbserializer/model/tests/data/iwb/" + name;
}

// Takes a raw pointer straight from new and puts it in by Attach. It is not meant for a pointer
// borrowed from a page or another holder, which is why the callers in this test pass it new
// objects only.
template <class T> YDKPtr<T> Made(T* object)
{
    YDKPtr<T> held;
    held.Attach(object);
    return held;
}

// Gives an element a new element record, registered later.
YDKPtr<YOSIWBElementExt> Mark(YOSSVGElement* element, const wchar_t* background, const wchar_t* locked)
{
    YDKPtr<YOSIWBElementExt> record = Made(new YOSIWBElementExt());
    record->SetRef(element->GetId());
    record->SetBackground(YDKString(background));
    record->SetLocked(YDKString(locked));
    // This ties the record to its element only. The document learns of it when the caller passes
    // the returned record to AddExtension, and the id stored by SetRef above is what the caller
    // then uses as the key.
    element->SetExtension(record.Get());
    return record;
}

// The document of the golden file: two pages; a background colour and a
// background image on the first; shapes, a text of two styled runs, an
// image, a video in a switch with its preview, a sound link and a page link
// on the second; one group of three; element, link and span records.
YDKPtr<YOSIWBDocument> GoldenDocument()
{
    YDKPtr<YOSIWBDocument> document = Made(new YOSIWBDocument());
    // One set of counters serves the whole document, and the elements are handed it as they are
    // constructed. Ids such as page0, text0 and tspan1 come from it, so the order of the
    // constructor calls below is part of the golden text: moving or inserting an element can
    // renumber others and break the ids spelled out further down.
    YOSIWBCounters& counters = document->Counters();
    // The fractions are deliberate input: the golden text thereby also fixes how a size that is
    // not a whole number is written.
    document->GrowSize(1024.6f, 768.2f);

    YDKPtr<YOSSVGPage> first = Made(new YOSSVGPage(counters));
    document->AddPage(first.Get());
    YDKPtr<YOSSVGRectangle> backdrop = Made(new YOSSVGRectangle(counters, 0, 0, 1024, 768));
    backdrop->SetFillColor(0xFF336699u);
    backdrop->SetStroke(1.0f, 0xFF000000u);
    YDKPtr<YOSIWBElementExt> backdropRecord = Mark(backdrop.Get(), L"true", L"true");
    first->AddChild(backdrop.Get());
    YDKPtr<YOSSVGImage> picture = Made(new YOSSVGImage(counters, 0, 0, 1024, 768, nullptr, nullptr, false));
    // The entry number and the extension together give the file's name in the container: 1 and png
    // are what the checker script later expects as images/image1.png.
    picture->AppendEntryNumber(1);
    picture->SetFileExtension(L"png");
    YDKPtr<YOSIWBElementExt> pictureRecord = Mark(picture.Get(), L"true", L"");
    first->AddChild(picture.Get());

    YDKPtr<YOSSVGPage> second = Made(new YOSSVGPage(counters));
    document->AddPage(second.Get());
    YDKPtr<YOSSVGRectangle> rect = Made(new YOSSVGRectangle(counters, 10, 20, 100, 50));
    rect->SetStroke(2.0f, 0xFF102030u);
    rect->SetRotation(30.0f);
    second->AddChild(rect.Get());
    YDKPtr<YOSSVGCircle> circle = Made(new YOSSVGCircle(counters, 200, 100, 40));
    // Colours are alpha, red, green, blue from the top byte down. Here alpha is 0x80, or 128 of
    // 255, so this red is about half transparent, while the other colours in this document have
    // 0xFF and are opaque.
    circle->SetFillColor(0x80FF0000u);
    circle->SetStroke(1.5f, 0xFF00FF00u);
    second->AddChild(circle.Get());
    YDKPtr<YOSSVGEllipse> ellipse = Made(new YOSSVGEllipse(counters, 300, 100, 50, 25));
    ellipse->SetStroke(1.0f, 0xFF000000u);
    second->AddChild(ellipse.Get());
    YDKPtr<YOSSVGLine> line = Made(new YOSSVGLine(counters, 30, 10, 0, 40));
    line->SetStroke(3.0f, 0xFF0000FFu);
    YDKPtr<YOSIWBElementExt> lineRecord = Mark(line.Get(), L"", L"true");
    second->AddChild(line.Get());
    YDKPtr<YOSSVGPolygon> polygon = Made(new YOSSVGPolygon(counters, {{0, 0}, {10, 0}, {5, 8}}));
    polygon->SetStroke(1.0f, 0xFF000000u);
    second->AddChild(polygon.Get());
    YDKPtr<YOSSVGPolyline> polyline = Made(new YOSSVGPolyline(counters, {{1, 1}, {2, 3}, {4, 2}}));
    polyline->SetStroke(4.0f, 0xFF800080u);
    second->AddChild(polyline.Get());
    YDKPtr<YOSSVGText> text = Made(new YOSSVGText(counters, 50, 300, 200, 40));
    // The inner braces end the bold, so "Bold" and "Plain" become two runs without a blank between
    // them, and the plain text is "BoldPlain". RTF gives font sizes in half points, so fs24 means
    // 12 points. The runs draw their ids from the same counters as the elements.
    text->LoadRTF(YDKString(L"{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs24{\\b Bold}Plain\\par}"), counters, *document);
    second->AddChild(text.Get());
    YDKPtr<YOSSVGImage> photo = Made(new YOSSVGImage(counters, 400, 300, 64, 48, nullptr, nullptr, false));
    photo->AppendEntryNumber(2);
    photo->SetFileExtension(L"jpg");
    second->AddChild(photo.Get());

    YDKPtr<YOSSVGSwitch> choice = Made(new YOSSVGSwitch(counters));
    YDKPtr<YOSSVGMedia> video =
        Made(new YOSSVGMedia(counters, 500, 300, 320, 240, YOSSVGMedia::kVideo, nullptr, nullptr, true));
    video->AppendEntryNumber(1);
    video->SetFileExtension(L"mpg");
    choice->AddChild(video.Get());
    // The preview takes the video's exact frame, 320 by 240 at 500,300. It is entry 3 of the
    // images, after picture 1 and photo 2; the video is entry 1 because videos are numbered apart
    // from images.
    YDKPtr<YOSSVGImage> preview = Made(new YOSSVGImage(counters, 500, 300, 320, 240, nullptr, nullptr, false));
    preview->AppendEntryNumber(3);
    preview->SetFileExtension(L"png");
    choice->AddChild(preview.Get());
    second->AddChild(choice.Get());

    YDKPtr<YOSSVGLink> sound = Made(new YOSSVGLink(counters, L"audio/audio1.mp3", nullptr));
    YDKPtr<YOSSVGRectangle> speaker = Made(new YOSSVGRectangle(counters, 700, 20, 30, 30));
    speaker->SetStroke(1.0f, 0xFF000000u);
    sound->AddChild(speaker.Get());
    second->AddChild(sound.Get());
    // The link record needs the link's id twice, once inside the record and once as the key under
    // which the document files it. Both must name the same link, so both are read from the object
    // instead of being spelled out.
    YDKPtr<YOSIWBLinkExt> soundRecord = Made(new YOSIWBLinkExt(L"internal", sound->GetId()));
    document->AddExtension(YOSIWBDocument::kLink, sound->GetId(), soundRecord.Get());
    // The target is written by hand and relies on the first page having been constructed first,
    // which makes its id page0.
    YDKPtr<YOSSVGLink> back = Made(new YOSSVGLink(counters, L"#page0", nullptr));
    YDKPtr<YOSSVGRectangle> button = Made(new YOSSVGRectangle(counters, 740, 20, 30, 30));
    button->SetStroke(1.0f, 0xFF000000u);
    back->AddChild(button.Get());
    second->AddChild(back.Get());

    YDKPtr<YOSIWBGroup> group = Made(new YOSIWBGroup());
    group->AddMember(rect->GetId());
    group->AddMember(circle->GetId());
    group->AddMember(ellipse->GetId());
    document->AddGroup(group.Get());
    // The members' records come first, as a reader of the group makes them.
    for (YOSSVGElement* member : std::initializer_list<YOSSVGElement*>{rect.Get(), circle.Get(), ellipse.Get()})
    {
        // These records carry a reference and nothing else, unlike the ones made by Mark. Saving,
        // loading and saving again must give the same text, so the model built by hand has to hold
        // what a load would produce, in the same order.
        YDKPtr<YOSIWBElementExt> record = Made(new YOSIWBElementExt());
        record->SetRef(member->GetId());
        document->AddExtension(YOSIWBDocument::kElement, member->GetId(), record.Get());
    }
    // Each record already holds its element's id from Mark, so the key is taken from the record
    // itself. Registration waits until here because the group members' records have to precede
    // these three.
    for (YOSIWBElementExt* record : {backdropRecord.Get(), pictureRecord.Get(), lineRecord.Get()})
        document->AddExtension(YOSIWBDocument::kElement, record->GetRef(), record);

    // The bold run gets a highlight.
    const YDKString boldRun(L"tspan1");
    // The id of the run is assumed, not looked up. If the text or the counters change so that the
    // bold run gets another number, this record would point at a different run or at none.
    YDKPtr<YOSIWBTSpanExt> spanRecord = Made(new YOSIWBTSpanExt());
    spanRecord->SetRef(boldRun);
    YOSSVGColor yellow;
    yellow.SetARGB(0xFFFFFF00u);
    spanRecord->SetHighlightFill(&yellow);
    document->AddExtension(YOSIWBDocument::kTSpan, boldRun, spanRecord.Get());
    // The local pointers end with this function, so the pages, elements and records reach the
    // writer only through what the document itself holds.
    return document;
}

// Counts what the reader hands over; converted elements are numbered.
class CountingSink : public YOSIWBElementSink
{
public:
    void PageBegun(YOSSVGPage*) override { ++pages; }
    // The return value tells the reader which native object came of the element. Only a converted
    // element gets a number; grouped and kept ones answer 0, which stands for no object.
    int32_t ElementFinished(YOSIWBObject*, YOSIWBFinish how) override
    {
        if (how == YOSIWBFinish::Grouped)
            ++grouped;
        else if (how == YOSIWBFinish::Kept)
            ++kept;
        // Incrementing before returning makes the first number 1, so a converted element can never
        // be mistaken for the 0 of the others.
        return how == YOSIWBFinish::Convert ? ++converted : 0;
    }
    void LinkAction(int32_t native, YOSIWBLinkAction, const std::wstring& target) override
    {
        links += std::to_wstring(native) + L">" + target + L";";
    }

    int pages = 0;
    int grouped = 0;
    int kept = 0;
    int32_t converted = 0;
    std::wstring links;
};

class IwbContentFileTest : public IwbModelTest
{
protected:
    void SetUp() override
    {
        IwbModelTest::SetUp();
        // The base fixture is set up first and torn down last. Memory and everything built on it
        // need this factory, so no stream can be made outside the span between SetUp and TearDown.
        g_pYOSIOFactory.Set(new YOSIOFactoryImpl());
    }
    void TearDown() override
    {
        g_pYOSIOFactory.Clear();
        IwbModelTest::TearDown();
    }

    // Makes a stream that is ready to read from its start. Without an argument it is empty and
    // serves as the target of a save.
    static YDKPtr<YOSIO> Memory(const std::string& bytes = std::string())
    {
        YDKPtr<YOSIO> stream;
        EXPECT_TRUE(g_pYOSIOFactory->CreateMemoryIO(&stream));
        EXPECT_TRUE(stream->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE | YOS_IO_CREATE));
        uint32_t written = 0;
        if (!bytes.empty())
        {
            EXPECT_TRUE(stream->Write(bytes.data(), 1, static_cast<uint32_t>(bytes.size()), &written));
        }
        // Writing leaves the position behind the last byte, so without this step a loader would
        // begin at the end and find nothing.
        EXPECT_TRUE(stream->SetPosition(0));
        return stream;
    }

    // content.xml of the document as the core writes it.
    static std::string Saved(YOSIWBDocument& document)
    {
        YDKPtr<YOSXMLDocument> xml;
        EXPECT_TRUE(YOSIWBWriteContent(document, &xml));
        // A refused write gives an empty string, so the caller's comparison fails normally and the
        // null document is never dereferenced.
        if (xml.IsNull())
            return std::string();
        YDKPtr<YOSIO> stream = Memory();
        EXPECT_TRUE(xml->Save(stream.Get()));
        uint32_t size = 0;
        stream->GetSize(&size);
        std::string bytes(size, '\0');
        uint32_t read = 0;
        // Saving moved the position to the end; it has to go back before the bytes can be read out
        // again.
        stream->SetPosition(0);
        // The buffer is touched only when there is something to read, since an empty save leaves
        // no bytes to fill.
        if (size != 0)
            stream->Read(&bytes[0], 1, size, &read);
        return bytes;
    }

    // The bytes loaded and read into a new document; null when either fails.
    static YDKPtr<YOSIWBDocument> Loaded(const std::string& bytes, YOSIWBElementSink* sink = nullptr,
                                         YOSIWBReadReport* report = nullptr)
    {
        YDKPtr<YOSXMLDocument> xml;
        g_oXMLFactory->CreateDocument(&xml);
        YDKPtr<YOSIO> stream = Memory(bytes);
        YDKPtr<YOSXMLElement> root;
        YDKPtr<YOSIWBDocument> document = Made(new YOSIWBDocument());
        // The order counts: the root exists only after a successful load, and the reader needs the
        // root. The chain stops at the first step that fails, and the half-filled document is
        // dropped in favour of a null pointer.
        if (!xml->Load(stream.Get()) || !xml->GetDocumentElement(&root) ||
            !YOSIWBReadContent(root.Get(), *document, sink, report))
            return YDKPtr<YOSIWBDocument>();
        return document;
    }
};

TEST_F(IwbContentFileTest, GoldenContentIsReadByIndependentReadersAndReadBack)
{
    YDKPtr<YOSIWBDocument> document = GoldenDocument();
    const std::string written = Saved(*document);
    const std::string golden = IwbDataPath("golden_content.xml");
    // The update comes before the comparison, so in an update run the comparison matches the text
    // just written. The outside tools further down still judge that new text on their own.
    if (std::getenv("YOREL_UPDATE_GOLDEN") != nullptr)
        yoreltest::WriteFile(golden, written);
    ASSERT_EQ(written, yoreltest::ReadFile(golden)) << "YOREL_UPDATE_GOLDEN=1 writes the file anew";
    // The explicit length is needed because the literal contains zero bytes. Ten bytes cover the
    // mark FF FE and the four characters "<?xm", each with its low byte first.
    ASSERT_EQ(std::string("\xFF\xFE<\0?\0x\0m\0l\0", 10), written.substr(0, 10));

    // Another writer's second document numbers from 0 as well.
    EXPECT_EQ(written, Saved(*GoldenDocument()));

    // This must be a writable array, not a pointer to a literal, because mkdtemp replaces the six
    // X in place with the name it chose.
    char folder[] = "/tmp/iwb_content_XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(folder));
    const std::string file = std::string(folder) + "/content.xml";
    yoreltest::WriteFile(file, written);
    const yoreltest::ToolResult lint = yoreltest::RunTool("xmllint --noout " + yoreltest::Quoted(file) + " 2>&1");
    // From here to the removal of the folder the checks only record a failure and go on, so the
    // temporary file and folder are removed even when a tool complains. The tool's own messages
    // are sent to its standard output so that they appear in the failure text.
    EXPECT_EQ(0, lint.status) << lint.output;
    // The script gets the id of the text, the plain text of its two runs joined, and then the
    // media names that follow from the entry numbers and extensions set in GoldenDocument. A
    // change there has to be repeated here.
    const yoreltest::ToolResult check = yoreltest::RunTool(
        "python3 " + yoreltest::Quoted(IwbDataPath("check_content.py")) + " " + yoreltest::Quoted(file) +
        " text0 BoldPlain images/image1.png images/image2.jpg images/image3.png videos/video1.mpg "
        "audio/audio1.mp3 2>&1");
    EXPECT_EQ(0, check.status) << check.output;
    ::unlink(file.c_str());
    ::rmdir(folder);

    // Read back, the model writes the same text again.
    YDKPtr<YOSIWBDocument> read = Loaded(written);
    ASSERT_FALSE(read.IsNull());
    // The one change of a first trip: a text's "start" alignment comes back
    // as "left".
    std::string expected = written;
    // The quotes belong to the search, so only a whole attribute value is replaced, not a longer
    // word containing "start". Seven characters of two bytes make 14, and the six of the
    // replacement make 12.
    const std::string start("\"\0s\0t\0a\0r\0t\0\"\0", 14);
    const std::string left("\"\0l\0e\0f\0t\0\"\0", 12);
    // The search resumes where the replacement was put in. That text does not contain the searched
    // one, so the loop moves on and ends.
    for (size_t at = expected.find(start); at != std::string::npos; at = expected.find(start, at))
        expected.replace(at, start.size(), left);
    EXPECT_EQ(expected, Saved(*read));
}

TEST_F(IwbContentFileTest, OtherWritersFilesAreReadWhole)
{
    CountingSink sink;
    YOSIWBReadReport report;
    YDKPtr<YOSIWBDocument> document = Loaded(yoreltest::ReadFile(IwbDataPath("other_writer.xml")), &sink, &report);
    ASSERT_FALSE(document.IsNull());
    YOSSVGPageSet* pages = document->GetSVGDocument()->GetPageSet();
    // This has to hold before the loop, which fetches pages by index and casts their children.
    ASSERT_EQ(12u, pages->GetPageCount());
    EXPECT_EQ(12, sink.pages);
    // The repeated background record is merged, and the pass goes on to
    // every group and lock after it.
    EXPECT_EQ(11, report.extensions.merged);
    EXPECT_EQ(12u, document->GetGroups().size());
    // Over twelve pages this comes to two grouped elements a page, and the next line to one kept
    // element a page.
    EXPECT_EQ(24, sink.grouped);
    EXPECT_EQ(12, sink.kept);
    EXPECT_FLOAT_EQ(1024.0f, document->GetSVGDocument()->GetWidth());
    for (size_t i = 0; i < pages->GetPageCount(); ++i)
    {
        SCOPED_TRACE(i);
        YOSSVGPage* page = pages->GetPageAt(i);
        // The pages of this fixture share one id, so the test can tell them apart by index only.
        EXPECT_EQ(L"0", IwbWide(page->GetId()));
        EXPECT_EQ(1, page->GetBackgroundKind());
        EXPECT_EQ(0xFFFFEECCu, page->GetBackgroundColor());
        ASSERT_EQ(5u, page->GetChildCount());
        auto* image = static_cast<YOSSVGImage*>(page->GetChildAt(1));
        // The type is confirmed before any member of an image is used, because the static cast
        // above checks nothing itself. The casts below rely on the fixed order of the children in
        // the fixture.
        ASSERT_TRUE(YOSIsEqualId(*image->GetTypeId(), IID_YOSSVGImage));
        EXPECT_NEAR(15.0f, image->GetRotation(), 0.01f);
        auto* text = static_cast<YOSSVGText*>(page->GetChildAt(2));
        // The line break adds no character to the plain text: for the page at index 3 the result
        // is "Page 3second line".
        EXPECT_EQ(L"Page " + std::to_wstring(i) + L"second line", IwbWide(text->GetPlainText()));
        auto* ink = static_cast<YOSSVGPolyline*>(page->GetChildAt(3));
        EXPECT_EQ(1, ink->IsLocked());
        EXPECT_EQ(4u, ink->GetPointCount());
    }
}

TEST_F(IwbContentFileTest, TheDraftNamespaceAndAnotherSvgPrefix)
{
    CountingSink sink;
    YDKPtr<YOSIWBDocument> document = Loaded(yoreltest::ReadFile(IwbDataPath("draft_namespace.xml")), &sink);
    ASSERT_FALSE(document.IsNull());
    YOSSVGPageSet* pages = document->GetSVGDocument()->GetPageSet();
    ASSERT_EQ(2u, pages->GetPageCount());
    EXPECT_EQ(2, sink.grouped);
    // The converted element with number 1 links to the first page; page targets count from zero.
    EXPECT_EQ(L"1>page://0;", sink.links);
    EXPECT_EQ(1, static_cast<YOSSVGElement*>(pages->GetPageAt(0)->GetChildAt(0))->IsLocked());
}

// Each load keeps its own page links: two loads on two threads never see
// each other's.
TEST_F(IwbContentFileTest, LoadsOnTwoThreadsKeepTheirOwnPageLinks)
{
    const std::string draft = yoreltest::ReadFile(IwbDataPath("draft_namespace.xml"));
    const std::string golden = yoreltest::ReadFile(IwbDataPath("golden_content.xml"));
    // Every call makes its own sink, stream and document, so the threads have in common only the
    // input strings, which nobody changes, and the global factories.
    auto links = [this](const std::string& bytes) {
        CountingSink sink;
        // A failed load gives a text no real link list has, so it counts as a wrong result in the
        // loops. If both files failed, the two results would be equal and the check before the
        // threads would stop the test.
        return Loaded(bytes, &sink).IsNull() ? std::wstring(L"<failed>") : sink.links;
    };
    const std::wstring draftLinks = links(draft);
    const std::wstring goldenLinks = links(golden);
    // Were the two link lists alike, a mix-up between the threads could not be noticed.
    ASSERT_NE(draftLinks, goldenLinks);
    // Each thread writes only its own slot, and the slots are read after both joins, so no lock is
    // needed.
    int wrong[2] = {0, 0};
    std::thread first([&] {
        for (int i = 0; i < 200; ++i)
            wrong[0] += links(draft) != draftLinks ? 1 : 0;
    });
    std::thread second([&] {
        for (int i = 0; i < 200; ++i)
            wrong[1] += links(golden) != goldenLinks ? 1 : 0;
    });
    first.join();
    second.join();
    EXPECT_EQ(0, wrong[0]);
    EXPECT_EQ(0, wrong[1]);
}
} // namespace
