// The interchange serializer's load road in this process, on the object
// model, the graphics plug-in and the recording multimedia plug-in that the
// test's core loads: the lesson saved and opened again, files of other
// writers made with Python's zipfile, the result codes, the reader's and
// the conversion's cases through real native objects, progress, sounds, and
// loads on two threads.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "IwbLoadTestSupport.h"
#include "ZipTestHelpers.h"
#include "YOMIWBPackage.h"
#include "YOSBECTABectaConversionFactory.h"
#include "YOSBECTAYorelConversionFactory.h"

namespace
{
using iwbtest::LoadTest;
using iwbtest::Opened;

// Gives one entry's unpacked bytes, as "unzip -p" prints them without messages of its own.
// Comparing these instead of the archives leaves compression and zip headers out of the
// comparison. A failed run isn't reported here, so a caller must check that it got something.
std::string Entry(const std::string& file, const std::string& entry)
{
    return iwbtest::RunTool({"unzip", "-p", file, entry}).output;
}

// The lesson as the format carries it: boxes from their near corner,
// polygons' points on their boxes, groups inside groups merged into the
// outer one, metadata without flags.
YDKPtr<YOMDocument> AsTheFormatCarriesIt(YOMDocument* lesson)
{
    // Works on a clone, because everything below rewrites the objects it meets and the caller
    // still needs the lesson as it was. If the clone fails or is no document, the pointer returned
    // is null, which the caller has to check.
    YDKPtr<YOSObject> copy;
    YDKPtr<YOMDocument> document;
    if (!lesson->Clone(&copy) || !copy->QueryInterface(IID_YOMDocument, document.Receive()))
        return document;
    // The objects are gathered before any of them is changed, since dissolving groups further down
    // alters the very tree that Walk goes through. The list also keeps hold of a group once it has
    // left the tree.
    std::vector<YDKPtr<YOMObject>> all;
    iwbtest::Walk(document, [&](YOMObject* object) { all.emplace_back(object); });
    for (YOMObject* object : all)
    {
        YOSPOINT a{}, b{};
        float angle = 0.0f;
        object->GetGeometry(&a, &b, &angle);
        // The type is read once, up front, and decides all the steps below. Only rectangles and
        // ellipses have their corners put in order: corners (30, 40) and (10, 5) become (10, 5)
        // and (30, 40), with the angle kept. Other types keep the direction from the first point
        // to the second, which would be lost by sorting.
        const uint32_t type = object->GetType();
        if (type == YOM_OBJECT_RECTANGLE || type == YOM_OBJECT_ELLIPSE)
            object->SetGeometry(YOSPOINT{std::min(a.x, b.x), std::min(a.y, b.y)},
                                YOSPOINT{std::max(a.x, b.x), std::max(a.y, b.y)}, angle);
        if (type == YOM_OBJECT_POLYGON)
        {
            // The box is given by its first corner and its extent, not by two corners: corners
            // (10, 20) and (40, 60) give 10, 20, 30, 40. FitPointsToBox comes from the conversion
            // code itself, so the expected points are rounded in the same way as the loaded ones.
            YOMIWBObjectRect box{a.x, a.y, b.x - a.x, b.y - a.y, angle};
            std::vector<YOSIWBPoint> fitted = FitPointsToBox(object->GetPoints(), object->GetPointCount(), box);
            // The fitted points have the conversion's own point type and are copied one by one
            // into the type that SetPoints takes. They are already a vector apart from the object,
            // so setting them doesn't overwrite what is being read.
            std::vector<YOSPOINT> points;
            for (const YOSIWBPoint& p : fitted)
                points.push_back(YOSPOINT{p.x, p.y});
            object->SetPoints(points.data(), uint32_t(points.size()), nullptr);
        }
        // Each value is set again under its own key with flags of 0, as a loaded object would have
        // it. The keys come as a separate list that is emptied from its head, so setting metadata
        // inside the loop doesn't disturb the iteration.
        YDKPtr<YOSList> keys;
        object->GetMetadataKeys(&keys);
        YOSInterface* key = nullptr;
        while (!keys.IsNull() && keys->PopHead(&key))
        {
            // The name is copied before the key is released, as the buffer belongs to the key.
            // Each popped key is owned by this loop and would leak without the Release.
            const std::wstring name = static_cast<YOSString*>(key)->GetBuffer();
            key->Release();
            YDKPtr<YOSObject> value;
            object->GetMetadata(name.c_str(), &value);
            object->SetMetadata(name.c_str(), value, 0);
        }
        // The parent is asked for at this moment and not remembered from the walk, so the order of
        // the groups doesn't matter. With A holding B holding C, either C goes into B and then B
        // into A, or B goes first and C then finds A as its parent; both ways end with one group.
        // A group directly on a page is kept.
        YDKPtr<YOMObject> parent;
        if (type == YOM_OBJECT_GROUP && object->GetParent(&parent) && parent->GetType() == YOM_OBJECT_GROUP)
            parent->Ungroup(object, 0, nullptr);
    }
    return document;
}

// Round trip in two steps. The opened document is compared with what the format can hold of the
// lesson, not with the lesson itself, and then it is saved again and both archives are compared.
// The second step catches losses that the structure text doesn't show.
TEST_F(LoadTest, TheLessonSavedAndOpenedIsTheLessonAgain)
{
    YDKPtr<YOMDocument> lesson = Lesson();
    ASSERT_FALSE(lesson.IsNull());
    const std::string first = m_home + "/first.iwb", second = m_home + "/second.iwb";
    ASSERT_EQ(0u, Save({lesson.Get()}, first));
    Opened opened = Open(first);
    ASSERT_EQ(0u, opened.code);
    ASSERT_EQ(1u, opened.listed);
    ASSERT_FALSE(opened.document.IsNull());
    // Building the document goes through the same object model as editing, so the load must end
    // with no change pending and no step to undo. Otherwise a user who only opened a file would be
    // asked to save it, or could undo the load piece by piece.
    EXPECT_FALSE(opened.document->IsModified());
    EXPECT_FALSE(opened.document->CanUndo());

    YDKPtr<YOMDocument> expected = AsTheFormatCarriesIt(lesson);
    ASSERT_FALSE(expected.IsNull());
    // Both sides are turned into text and compared as a whole, so a failure shows the differing
    // objects and not just that something differs.
    EXPECT_EQ(iwbtest::Structure(expected), iwbtest::Structure(opened.document));

    // The video's media are the lesson's, copied into the unpack folder.
    std::vector<YDKPtr<YOMObject>> videos = iwbtest::ObjectsOf(opened.document, YOM_OBJECT_MULTIMEDIA);
    ASSERT_EQ(1u, videos.size());
    YDKPtr<YOMMultimediaObject> video;
    ASSERT_TRUE(videos[0]->QueryInterface(IID_YOMMultimediaObject, video.Receive()));
    YDKPtr<YOSString> path, entry, type;
    YDKPtr<YGSImage> preview;
    // The media source is a path and an optional entry. A null entry means that the path names the
    // media file itself and not an archive that holds it.
    ASSERT_TRUE(video->GetMediaSource(&path, &entry));
    EXPECT_TRUE(entry.IsNull());
    ASSERT_TRUE(video->GetMediaType(&type));
    EXPECT_STREQ(L"mp4", type->GetBuffer());
    const std::string media = YDKToUTF8(path->GetBuffer());
    // A find result of 0 means that the path begins with the folder; a match further along would
    // give another number and fail.
    EXPECT_EQ(0u, media.find(m_runtime + "/yorel-attachments/")) << media;
    // The media has 307217 bytes, which is no whole number of KiB, so a copy that loses its last
    // part block would fail here.
    EXPECT_EQ(iwbtest::MediaBytes(300 * 1024 + 17, 1), yoreltest::ReadFile(media));
    // What shows in its place without a player.
    ASSERT_TRUE(video->GetPreviewImage(&preview));
    EXPECT_EQ(32u, preview->GetWidth());
    EXPECT_EQ(24u, preview->GetHeight());

    // Saved again, the opened lesson writes the same content.xml.
    ASSERT_EQ(0u, Save({opened.document.Get()}, second));
    const std::string content = Entry(first, "content.xml");
    // Guards the comparison that follows: if unzip failed for both files, two empty strings would
    // be equal and the test would pass without having compared anything.
    ASSERT_GT(content.size(), 1000u);
    EXPECT_EQ(content, Entry(second, "content.xml"));
    // Compares the entries of both archives, media included. The comparison sits inside
    // EXPECT_TRUE, so a failure doesn't print the binary contents.
    EXPECT_TRUE(yoreltest::ReadZipEntries(first) == yoreltest::ReadZipEntries(second));
}

// The same content is packed several ways and must open alike. The first load is checked object by
// object on all twelve pages; the loads in other encodings are then compared with it by their
// structure text, so what is checked here in detail holds for them too.
TEST_F(LoadTest, FilesOfOtherWritersOpenWhereTheyPutThings)
{
    const std::string file = m_home + "/other.iwb";
    iwbtest::Pack(file, iwbtest::OtherWriterSpecs("@" + iwbtest::ModelData("other_writer.xml")));
    Opened opened = Open(file);
    ASSERT_EQ(0u, opened.code);
    ASSERT_EQ(12u, opened.document->GetChildCount());
    for (uint32_t index = 0; index < 12; ++index)
    {
        SCOPED_TRACE(index);
        YDKPtr<YOMObject> page = iwbtest::PageOf(opened.document, index);
        // Colours are compared as alpha, red, green and blue from the high byte down, so the
        // leading FF is a fully opaque page.
        EXPECT_EQ(0xFFFFEECCu, page->GetFillColor());
        float left = 0, top = 0, right = 0, bottom = 0;
        page->GetBounds(&left, &top, &right, &bottom, nullptr);
        EXPECT_EQ(1024.0f, right);
        EXPECT_EQ(768.0f, bottom);
        std::vector<YDKPtr<YOMObject>> objects = iwbtest::PageObjects(opened.document, index);
        ASSERT_EQ(4u, objects.size());
        // The picture: 200 x 100 at the origin under translate, rotate and
        // scale.
        ASSERT_EQ(YOM_OBJECT_IMAGE, objects[0]->GetType());
        YOSPOINT a{}, b{};
        float angle = 0.0f;
        objects[0]->GetGeometry(&a, &b, &angle);
        // The geometry is the unturned box and an angle about its centre, so the extent shows the
        // scale alone: 200 x 100 halved is 100 x 50. The half extent (50, 25) turned by 15 degrees
        // is (41.83, 37.09), and the centre at (141.83, 87.09) lies (100, 50) beyond that, which
        // is the translation's share. The tolerance covers float rounding in the sines and
        // cosines.
        EXPECT_NEAR(100.0f, b.x - a.x, 0.01f);
        EXPECT_NEAR(50.0f, b.y - a.y, 0.01f);
        EXPECT_NEAR(141.83f, (a.x + b.x) / 2, 0.01f);
        EXPECT_NEAR(87.09f, (a.y + b.y) / 2, 0.01f);
        EXPECT_NEAR(15.0f, angle, 0.01f);
        YDKPtr<YGSImage> picture;
        ASSERT_TRUE(objects[0]->GetImage(&picture));
        // The picture keeps its own 200 pixels of width; the scale went into the object's box and
        // didn't resample the image.
        EXPECT_EQ(200u, picture->GetWidth());
        // The text of three spans and a break.
        ASSERT_EQ(YOM_OBJECT_TEXT, objects[1]->GetType());
        YDKPtr<YOSString> rtf;
        ASSERT_TRUE(objects[1]->GetText(&rtf));
        const std::string runs = iwbtest::Runs(rtf->GetBuffer());
        // Spans side by side inherit nothing of each other.
        EXPECT_NE(std::string::npos, runs.find("[b0 i0 u0 list0 align0 17,34,51,255 size20.0 Arial]Page \n"))
            << runs;
        // The line break closes the match, so on page 1 a text of "11" or "10" would not pass for
        // "1". The number differs from page to page and shows that the text belongs to the page
        // being checked.
        EXPECT_NE(std::string::npos, runs.find(" Arial]" + std::to_string(index) + "\n")) << runs;
        EXPECT_NE(std::string::npos, runs.find("[b1 ")) << runs;
        EXPECT_NE(std::string::npos, runs.find("]second line")) << runs;
        // The ink, locked; freehand is a mark of its own that changes
        // nothing of the stroke.
        ASSERT_EQ(YOM_OBJECT_STROKE, objects[2]->GetType());
        EXPECT_TRUE(iwbtest::HasMeta(objects[2], L"LOCKED"));
        EXPECT_FALSE(iwbtest::HasMeta(objects[2], L"CLONE"));
        EXPECT_EQ(0xFF0000FFu, objects[2]->GetLineColor());
        EXPECT_EQ(4u, objects[2]->GetPointCount());
        // The "iwb:group" of the two shapes inside the "svg:g".
        ASSERT_EQ(YOM_OBJECT_GROUP, objects[3]->GetType());
        ASSERT_EQ(2u, objects[3]->GetChildCount());
        YDKPtr<YOMObject> rect, ellipse;
        objects[3]->GetChild(0, &rect);
        objects[3]->GetChild(1, &ellipse);
        EXPECT_EQ(YOM_OBJECT_RECTANGLE, rect->GetType());
        EXPECT_EQ(YOM_OBJECT_ELLIPSE, ellipse->GetType());
        EXPECT_EQ(0xFF00FF00u, rect->GetFillColor());
        // The group's stroke; its width only for a member of width 0.
        EXPECT_EQ(0xFFAA0000u, ellipse->GetLineColor());
        EXPECT_EQ(1.0f, ellipse->GetLineWidth());
        // The two points and the angle are the variables used for the picture above; the call
        // overwrites them with the ellipse's bounds inside its group.
        ASSERT_TRUE(objects[3]->GetChildBounds(ellipse->GetId(), &a, &b, &angle));
        EXPECT_EQ(170.0f, a.x);
        EXPECT_EQ(140.0f, b.y);
        EXPECT_FALSE(iwbtest::HasMeta(objects[3], L"LOCKED"));
    }

    // The same content as UTF-8 without a mark and as UTF-16 opens the same.
    const std::string structure = iwbtest::Structure(opened.document);
    for (const char* encoding : {"utf8:", "utf16:"})
    {
        // The files come out as "utf8:iwb" and "utf16:iwb", without a dot and an extension, so the
        // load has to recognise the package by something other than its file extension.
        const std::string again = m_home + "/" + encoding + "iwb";
        iwbtest::Pack(again, iwbtest::OtherWriterSpecs(encoding + iwbtest::ModelData("other_writer.xml")));
        Opened reopened = Open(again);
        ASSERT_EQ(0u, reopened.code) << encoding;
        EXPECT_EQ(structure, iwbtest::Structure(reopened.document)) << encoding;
    }

    // The draft namespace, another prefix for SVG, a view box of 800 x 600.
    const std::string draft = m_home + "/draft.iwb";
    iwbtest::Pack(draft, {"content.xml=@" + iwbtest::ModelData("draft_namespace.xml")});
    opened = Open(draft);
    ASSERT_EQ(0u, opened.code);
    ASSERT_EQ(2u, opened.document->GetChildCount());
    float left = 0, top = 0, right = 0, bottom = 0;
    // The page takes its size from the view box, so the 1024 x 768 of the other files is not a
    // fixed page size.
    iwbtest::PageOf(opened.document, 0)->GetBounds(&left, &top, &right, &bottom, nullptr);
    EXPECT_EQ(800.0f, right);
    EXPECT_EQ(600.0f, bottom);
    std::vector<YDKPtr<YOMObject>> first = iwbtest::PageObjects(opened.document, 0);
    ASSERT_EQ(1u, first.size());
    ASSERT_EQ(YOM_OBJECT_GROUP, first[0]->GetType());
    ASSERT_EQ(2u, first[0]->GetChildCount());
    // The circle has no object type of its own and arrives as an ellipse.
    YDKPtr<YOMObject> circle, rect;
    first[0]->GetChild(0, &circle);
    first[0]->GetChild(1, &rect);
    EXPECT_EQ(YOM_OBJECT_ELLIPSE, circle->GetType());
    EXPECT_EQ(0xFF102030u, rect->GetFillColor());
    EXPECT_TRUE(iwbtest::HasMeta(rect, L"LOCKED"));
    std::vector<YDKPtr<YOMObject>> second = iwbtest::PageObjects(opened.document, 1);
    ASSERT_EQ(1u, second.size());
    // Page links count from 0, so this link on the second page leads back to the first. ONCLICK
    // holds the name of the metadata key to act on, which is why its value is the word HYPERLINK
    // and not the address.
    EXPECT_EQ("page://0", iwbtest::MetaText(second[0], L"HYPERLINK"));
    EXPECT_EQ("HYPERLINK", iwbtest::MetaText(second[0], L"ONCLICK"));
}

// Runs one table of files through the same checks. The codes seen are 0 for a document, 1 for a
// path that can't be opened, 4 for content that can't be used and 6 for a cancelled load. Only
// code 0 may add a document to the list.
TEST_F(LoadTest, EachOutcomeHasItsCodeAndOnlySuccessChangesTheList)
{
    const std::string other = iwbtest::ModelData("other_writer.xml");
    const std::string none = m_home + "/none.iwb", malformed = m_home + "/malformed.iwb",
                      svgRoot = m_home + "/svgroot.iwb", noSvg = m_home + "/nosvg.iwb",
                      oversized = m_home + "/oversized.iwb", pages = m_home + "/pages.iwb";
    iwbtest::Pack(none, {"images/img0.png=png:2:2:ff0000"});
    // The svg:svg element is never closed, so the parser itself must refuse the file. The next two
    // files are well-formed XML and fail later, on the structure expected of the format.
    iwbtest::Pack(malformed, {"content.xml=text:<iwb><svg:svg></iwb>"});
    iwbtest::Pack(svgRoot, {"content.xml=text:<svg:svg xmlns:svg=\"http://www.w3.org/2000/svg\"><svg:rect/>"
                            "</svg:svg>"});
    // Here the root is right, but the shapes hang directly below it in an svg:g without an svg:svg
    // around them.
    iwbtest::Pack(noSvg, {"content.xml=text:<iwb xmlns=\"http://www.imsglobal.org/xsd/iwb_v1p0\" "
                          "xmlns:svg=\"http://www.w3.org/2000/svg\"><svg:g><svg:rect/></svg:g></iwb>"});
    // One byte more than 256 MiB, that is 268435457 bytes, so the entry is just past the limit.
    // Blanks pack well, which keeps the file on disk small.
    iwbtest::Pack(oversized, {"content.xml=blanks:" + std::to_string((256u << 20) + 1)});
    iwbtest::Pack(pages, {"content.xml=text:" + iwbtest::Content("<svg:pageset><svg:page/><svg:page/><svg:page/>"
                                                                 "</svg:pageset>")});
    // A row's cancelAt of 0 lets the load run to its end. The page count is compared only when the
    // code is 0, since a failed load has no document to ask. A null reason means that no message
    // is looked for.
    struct Row
    {
        const char* name;
        std::string path;
        uint32_t cancelAt;
        uint32_t code;
        uint32_t pages;
        const char* reason;
    } rows[] = {
        {"a missing path", m_home + "/missing.iwb", 0, 1, 0, nullptr},
        {"a bare content.xml, its media missing", other, 0, 0, 12, nullptr},
        {"a zip without content.xml", none, 0, 4, 0, "holds no content.xml"},
        {"malformed XML", malformed, 0, 4, 0, "not well-formed"},
        {"an svg:svg root", svgRoot, 0, 4, 0, "no root of the format"},
        {"a root without svg:svg", noSvg, 0, 4, 0, "no root of the format"},
        {"an oversized entry", oversized, 0, 4, 0, "larger than 256 MiB"},
        {"a cancel at page 2", pages, 2, 6, 0, nullptr},
        {"the pages", pages, 0, 0, 3, nullptr},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        YDKPtr<yoreldouble::RecordingProgress> progress;
        // Each row gets a recorder of its own, because the page at which it cancels is given when
        // it is made.
        progress.Attach(new yoreldouble::RecordingProgress(row.cancelAt));
        Opened opened = Open(row.path, progress);
        EXPECT_EQ(row.code, opened.code);
        EXPECT_EQ(row.code == 0 ? 1u : 0u, opened.listed);
        if (row.code == 0)
        {
            EXPECT_EQ(row.pages, opened.document->GetChildCount());
        }
        if (row.reason != nullptr)
        {
            // The search text is the path followed by a colon and a blank, which ties the message
            // to this row's file. Exactly one is expected, so a failure reported twice fails as
            // well.
            EXPECT_EQ(1u, iwbtest::ErrorsNaming(row.path + ": ", row.reason).size());
        }
        // The document must go first: its unpack folder lives as long as it does, and a successful
        // load would otherwise be reported as having left something behind. After that, a folder
        // still there means that a failing or cancelled load didn't tidy up.
        opened.document.Release();
        for (const std::string& folder : iwbtest::UnpackFolders(m_runtime))
            ADD_FAILURE() << "left behind: " << folder;
    }
    // The bare file's pictures are missing: the rest of each page is there,
    // each picture a grey box in its place, and the document names them
    // for the user.
    const std::string copy = m_home + "/copy.xml";
    // The table has already opened the model file once. The copy has a path of its own, so the
    // single message counted below can only come from this load.
    yoreltest::WriteFile(copy, yoreltest::ReadFile(other));
    Opened bare = Open(copy);
    ASSERT_EQ(0u, bare.code);
    const std::vector<YDKPtr<YOMObject>> kept = iwbtest::PageObjects(bare.document, 0);
    EXPECT_EQ(4u, kept.size());
    // One of the page's four objects must be the opaque grey box. The total of four shows that it
    // stands in place of the picture and was not added beside it.
    EXPECT_EQ(1, std::count_if(kept.begin(), kept.end(), [](const YDKPtr<YOMObject>& object) {
                  return object->GetType() == YOM_OBJECT_RECTANGLE && object->GetFillColor() == 0xFFC8C8C8u;
              }));
    // Twelve pages with one picture each make 12. The opening bracket belongs to the search text,
    // so a number merely ending in 12 would not match.
    EXPECT_EQ(1u, iwbtest::ErrorsNaming(copy + ": ", "(12 media missing").size());
    const std::string leftOut = iwbtest::MetaText(bare.document, YOM_METADATA_LEFT_OUT);
    // The names are separated by line breaks with none at the end, so 11 breaks make 12 names.
    // Each line starts with the reason and a tab, as the next check shows for the first.
    EXPECT_EQ(size_t(12), size_t(std::count(leftOut.begin(), leftOut.end(), '\n') + 1)) << leftOut;
    EXPECT_EQ(0u, leftOut.find("missing\t")) << leftOut;
    // An empty path and a null first argument both give the code of a path that can't be opened.
    // The second call names a file that does exist, so its code is due to the null argument and
    // not to the path.
    EXPECT_EQ(1u, iwbtest::OpenWith(Serializer(), "").code);
    EXPECT_EQ(1u, Serializer()->Load(nullptr, YDKFromUTF8(other.c_str()).c_str(), nullptr, nullptr, 0));
}
} // namespace

namespace
{
// The first point of the object's geometry, which for a box is its near corner. It is the unturned
// point: the angle is read because the call delivers it, and is then dropped.
YOSPOINT First(YOMObject* object)
{
    YOSPOINT a{}, b{};
    float angle = 0.0f;
    object->GetGeometry(&a, &b, &angle);
    return a;
}

// The second point of the same geometry. It is a position and not an extent, so a box from x 100
// with a width of 80 gives 180.
YOSPOINT Second(YOMObject* object)
{
    YOSPOINT a{}, b{};
    float angle = 0.0f;
    object->GetGeometry(&a, &b, &angle);
    return b;
}

// One input and the check of what it becomes. The body goes inside the drawing, and the records
// are the format's own elements that refer to shapes by id. The view box has a default and stands
// last, so the rows can be written as plain lists that leave it out; a member added after it would
// break the row that sets it.
struct CaseRow
{
    const char* name;
    std::string body;
    std::string records;
    // Entries beside content.xml (make_package.py specifications); none
    // opens content.xml as a bare file.
    std::vector<std::string> entries;
    // An ASSERT inside a check leaves only that lambda. The loop then goes on to release the
    // document and runs the remaining rows.
    std::function<void(YOMDocument*, const std::string& runtime)> check;
    std::string viewbox = "0 0 1024 768";
};

using ObjectList = std::vector<YDKPtr<YOMObject>>;

// Each row is written to a file and goes through the whole load, so the checks see finished native
// objects and not the reader's intermediate data. The checks refer to the helper lambda below by
// reference, which works because the table lives in the same function.
TEST_F(LoadTest, TheReaderAndTheConversionCasesGiveTheseObjects)
{
    auto objects = [](YOMDocument* document) { return iwbtest::PageObjects(document, 0); };
    const CaseRow rows[] = {
        {"a rectangle of a red group takes its fill; a width of 0 takes the group's, none keeps its own",
         "<svg:g fill=\"red\" stroke=\"blue\" stroke-width=\"3\"><svg:rect width=\"10\" height=\"10\" stroke-width=\"0\"/>"
         "<svg:rect width=\"10\" height=\"10\"/></svg:g>",
         "", {},
         [&](YOMDocument* d, const std::string&) {
             ObjectList o = objects(d);
             ASSERT_EQ(2u, o.size());
             EXPECT_EQ(0xFFFF0000u, o[0]->GetFillColor());
             EXPECT_EQ(0xFF0000FFu, o[0]->GetLineColor());
             EXPECT_EQ(3.0f, o[0]->GetLineWidth());
             EXPECT_EQ(0xFFFF0000u, o[1]->GetFillColor());
             EXPECT_NE(3.0f, o[1]->GetLineWidth());
         }},
        {"points split at runs of blanks", "<svg:polyline points=\"0,0 10,10  20,0\" stroke=\"black\"/>", "", {},
         [&](YOMDocument* d, const std::string&) {
             ObjectList o = objects(d);
             ASSERT_EQ(1u, o.size());
             // Two blanks stand before the last point. Splitting at every single blank would leave
             // an empty piece between them and could give a fourth point.
             EXPECT_EQ(3u, o[0]->GetPointCount());
         }},
        {"a span of an accented letter",
         "<svg:textarea x=\"0\" y=\"0\" width=\"100\" height=\"20\"><svg:tspan>\xC3\xA9</svg:tspan></svg:textarea>", "",
         {},
         [&](YOMDocument* d, const std::string&) {
             ObjectList o = objects(d);
             ASSERT_EQ(1u, o.size());
             YDKPtr<YOSString> rtf;
             ASSERT_TRUE(o[0]->GetText(&rtf));
             EXPECT_NE(std::wstring::npos, std::wstring(rtf->GetBuffer()).find(L"\\u233?"));
             EXPECT_NE(std::string::npos, iwbtest::Runs(rtf->GetBuffer()).find("]\xC3\xA9\n"));
         }},
        {"a switch of a picture and a video gives the picture",
         "<svg:switch><svg:image xlink:href=\"images/a.png\" width=\"10\" height=\"10\"/>"
         "<svg:video xlink:href=\"videos/v.mp4\" width=\"10\" height=\"10\"/></svg:switch>",
         "", {"images/a.png=png:4:4:00ff00", "videos/v.mp4=text:not a film"},
         [&](YOMDocument* d, const std::string& runtime) {
             ObjectList o = objects(d);
             ASSERT_EQ(1u, o.size());
             // The switch gives its first child and drops the rest. The picture was read without
             // making an unpack folder, so the folder's absence shows that the video wasn't
             // touched.
             EXPECT_EQ(YOM_OBJECT_IMAGE, o[0]->GetType());
             // The video was never copied.
             EXPECT_TRUE(iwbtest::UnpackFolders(runtime).empty());
         }},
        {"a page link by the id of the second page",
         "<svg:pageset><svg:page id=\"p1\"><svg:a xlink:href=\"#p2\"><svg:rect/></svg:a></svg:page>"
         "<svg:page id=\"p2\"/></svg:pageset>",
         "", {},
         [&](YOMDocument* d, const std::string&) {
             ObjectList o = objects(d);
             ASSERT_EQ(1u, o.size());
             // The link stands on the first page and its target comes later in the file, so the id
             // has to be resolved against the whole page set. The second page has index 1.
             EXPECT_EQ("page://1", iwbtest::MetaText(o[0], L"HYPERLINK"));
             EXPECT_EQ("HYPERLINK", iwbtest::MetaText(o[0], L"ONCLICK"));
         }},
        {"external files: a drive gives file://, a bare name file://./, an address stays itself, an absolute "
         "path stays absolute",
         "<svg:a id=\"x\" xlink:href=\"C:/docs/a.doc\"><svg:rect/></svg:a><svg:a id=\"y\" xlink:href=\"a.doc\">"
         "<svg:rect/></svg:a><svg:a id=\"z\" xlink:href=\"https://example.org/x?y\"><svg:rect/></svg:a>"
         "<svg:a id=\"w\" xlink:href=\"\\tmp\\a.pdf\"><svg:rect/></svg:a>",
         "<iwb:link ref=\"x\" file=\"external\"/><iwb:link ref=\"y\" file=\"external\"/>"
         "<iwb:link ref=\"z\" file=\"external\"/><iwb:link ref=\"w\" file=\"external\"/>",
         {},
         [&](YOMDocument* d, const std::string&) {
             ObjectList o = objects(d);
             ASSERT_EQ(4u, o.size());
             // The forward slashes of a drive path turn into backslashes, while the path that
             // starts with a backslash gets forward slashes. All four links are marked external by
             // records that name their ids, so none is looked up in the package.
             EXPECT_EQ("file://C:\\docs\\a.doc", iwbtest::MetaText(o[0], L"HYPERLINK"));
             EXPECT_EQ("file://./a.doc", iwbtest::MetaText(o[1], L"HYPERLINK"));
             EXPECT_EQ("https://example.org/x?y", iwbtest::MetaText(o[2], L"HYPERLINK"));
             // As this writer saves "file:///tmp/a.pdf".
             EXPECT_EQ("file:///tmp/a.pdf", iwbtest::MetaText(o[3], L"HYPERLINK"));
         }},
        {"background=\"yes\" is no background",
         "<svg:image id=\"i\" xlink:href=\"images/a.png\" width=\"5\" height=\"5\"/>",
         "<iwb:element ref=\"i\" background=\"yes\"/>", {"images/a.png=png:2:2:0000ff"},
         [&](YOMDocument* d, const std::string&) {
             ObjectList o = objects(d);
             ASSERT_EQ(1u, o.size());
             EXPECT_EQ(YOM_OBJECT_IMAGE, o[0]->GetType());
             YDKPtr<YOMPage> page;
             YDKPtr<YOMObject> background;
             ASSERT_TRUE(d->GetPage(0, &page));
             // Only the attribute's value differs from the next case's "true": the picture stays
             // an ordinary object and the page reports no background.
             EXPECT_FALSE(page->GetBackgroundImage(&background));
         }},
        {"a background colour and a background picture on one page",
         "<svg:page><svg:rect id=\"c\" width=\"1024\" height=\"768\" fill=\"#336699\"/>"
         "<svg:image id=\"i\" xlink:href=\"images/a.png\" width=\"1024\" height=\"768\"/></svg:page>",
         "<iwb:element ref=\"c\" background=\"true\"/>"
         "<iwb:element ref=\"i\" background=\"true\" background-posture=\"repeated\"/>",
         {"images/a.png=png:8:8:ff00ff"},
         [&](YOMDocument* d, const std::string&) {
             // Both shapes leave the page's object list. The rectangle survives only as the page's
             // fill colour and the picture as its background, with "repeated" turned into tiling.
             // Neither may replace the other.
             EXPECT_TRUE(objects(d).empty());
             YDKPtr<YOMPage> page;
             YDKPtr<YOMObject> background;
             ASSERT_TRUE(d->GetPage(0, &page));
             EXPECT_EQ(0xFF336699u, page->GetFillColor());
             ASSERT_TRUE(page->GetBackgroundImage(&background));
             EXPECT_EQ(YOM_BACKGROUND_TILE, page->GetBackgroundMode());
         }},
        {"svg:svg with neither pages nor a page set is the one page", "<svg:rect width=\"5\" height=\"5\"/>", "", {},
         [&](YOMDocument* d, const std::string&) {
             ASSERT_EQ(1u, d->GetChildCount());
             EXPECT_EQ(1u, objects(d).size());
         }},
        {"a page set without pages is a document without pages", "<svg:pageset/>", "", {},
         [&](YOMDocument* d, const std::string&) { EXPECT_EQ(0u, d->GetChildCount()); }},
        {"a revealer is a grey locked shade over the page that slides away",
         "<svg:rect id=\"r\" x=\"5\" y=\"5\" width=\"10\" height=\"10\" fill=\"red\"/><svg:ellipse rx=\"3\" ry=\"3\"/>",
         "<iwb:element ref=\"r\" revealer=\"true\"/>", {},
         [&](YOMDocument* d, const std::string&) {
             ObjectList o = objects(d);
             ASSERT_EQ(2u, o.size());
             // The rectangle comes first in the file but ends up last, which puts it on top of the
             // ellipse. Its own place, size and red fill are given up: 10 x 10 at (5, 5) becomes
             // the whole 1024 x 768 page in grey.
             YDKPtr<YOMObject> shade = o[1];
             EXPECT_EQ(YOM_OBJECT_RECTANGLE, shade->GetType());
             EXPECT_EQ(0.0f, First(shade).x);
             EXPECT_EQ(1024.0f, Second(shade).x);
             EXPECT_EQ(768.0f, Second(shade).y);
             EXPECT_EQ(0xFF808080u, shade->GetFillColor());
             EXPECT_TRUE(iwbtest::HasMeta(shade, L"LOCKED"));
             EXPECT_EQ("ANIMATION", iwbtest::MetaText(shade, L"ONCLICK"));
             YDKPtr<YOSObject> value;
             YDKPtr<YOSArray> effects;
             ASSERT_TRUE(shade->GetMetadata(L"ANIMATION", &value));
             ASSERT_TRUE(value->QueryInterface(IID_YOSArray, effects.Receive()));
             // The metadata holds both effects in one array, and the animation interface then
             // counts one for the first click and one for the second.
             EXPECT_EQ(2u, effects->GetCount());
             YDKPtr<YOMAnimation> animation;
             ASSERT_TRUE(shade->QueryInterface(IID_YOMAnimation, animation.Receive()));
             EXPECT_EQ(1u, animation->GetCount(YOM_ANIMATION_ON_CLICK));
             EXPECT_EQ(1u, animation->GetCount(YOM_ANIMATION_ON_CLICK_2));
         }},
        {"a highlighter stroke", "<svg:polyline id=\"h\" points=\"0,0 5,5\" stroke=\"yellow\" stroke-width=\"9\"/>",
         "<iwb:element ref=\"h\" highlight=\"true\"/>", {},
         [&](YOMDocument* d, const std::string&) {
             ObjectList o = objects(d);
             ASSERT_EQ(1u, o.size());
             // 127 of 255 is about half, so what lies under the stroke stays readable.
             EXPECT_EQ(127u, o[0]->GetTransparency());
         }},
        {"a text without width reaches the page's right side, without height is as tall as its text",
         "<svg:textarea x=\"10\" y=\"10\" width=\"0\" height=\"0\"><svg:tspan font-size=\"20\">Some text</svg:tspan>"
         "</svg:textarea>",
         "", {},
         [&](YOMDocument* d, const std::string&) {
             ObjectList o = objects(d);
             ASSERT_EQ(1u, o.size());
             // A width of 0 counts as not given: from x 10 the box runs to the page's edge at
             // 1024. The height depends on the font's metrics, so it is only bounded. From y 10,
             // one line of size 20 must end below 20 and well above 100.
             EXPECT_EQ(1024.0f, Second(o[0]).x);
             EXPECT_GT(Second(o[0]).y, 20.0f);
             EXPECT_LT(Second(o[0]).y, 100.0f);
         }},
        {"a cloneable picture and shape carry CLONE and ONDRAG",
         "<svg:rect id=\"c\" width=\"5\" height=\"5\"/><svg:image id=\"i\" xlink:href=\"images/a.png\" width=\"5\" "
         "height=\"5\"/>",
         "<iwb:element ref=\"c\" replicate=\"true\"/><iwb:element ref=\"i\" replicate=\"true\" locked=\"true\"/>",
         {"images/a.png=png:2:2:0000ff"},
         [&](YOMDocument* d, const std::string&) {
             ObjectList o = objects(d);
             ASSERT_EQ(2u, o.size());
             for (YOMObject* object : {o[0].Get(), o[1].Get()})
             {
                 EXPECT_TRUE(iwbtest::HasMeta(object, L"CLONE"));
                 // ONDRAG names the metadata key to act on, in the same way as ONCLICK does for
                 // links. The second object is locked too, and being locked must not cost it its
                 // cloning.
                 EXPECT_EQ("CLONE", iwbtest::MetaText(object, L"ONDRAG"));
             }
             EXPECT_TRUE(iwbtest::HasMeta(o[1], L"LOCKED"));
             EXPECT_FALSE(iwbtest::HasMeta(o[0], L"LOCKED"));
         }},
        {"a line moves with the shapes drawn with it, under the transform and a view box away from 0",
         "<svg:g transform=\"translate(10,20)\"><svg:line x1=\"100\" y1=\"50\" x2=\"200\" y2=\"50\" stroke=\"black\"/>"
         "<svg:rect x=\"100\" y=\"50\" width=\"100\" height=\"10\"/></svg:g>",
         "", {},
         [&](YOMDocument* d, const std::string&) {
             ObjectList o = objects(d);
             ASSERT_EQ(2u, o.size());
             // The view box starts at (100, 50), which is taken off before the page is reached:
             // 100 + 10 - 100 = 10 across and 50 + 20 - 50 = 20 down. The line's far end is 200 +
             // 10 - 100 = 110. The rectangle must give the same numbers, since lines and boxes
             // could be converted by different steps.
             EXPECT_EQ(10.0f, First(o[0]).x);
             EXPECT_EQ(20.0f, First(o[0]).y);
             EXPECT_EQ(110.0f, Second(o[0]).x);
             EXPECT_EQ(10.0f, First(o[1]).x);
             EXPECT_EQ(20.0f, First(o[1]).y);
             EXPECT_EQ(110.0f, Second(o[1]).x);
         },
         "100 50 1024 768"},
        {"other programs' transforms scale what they move",
         "<svg:rect x=\"0\" y=\"0\" width=\"40\" height=\"10\" transform=\"translate(100,100) scale(2,3)\"/>"
         "<svg:polygon points=\"0,0 10,0 10,10\" transform=\"matrix(2,0,0,2,5,5)\"/>",
         "", {},
         [&](YOMDocument* d, const std::string&) {
             ObjectList o = objects(d);
             ASSERT_EQ(2u, o.size());
             // The scale applies before the translation: 40 x 2 + 100 = 180 across and 10 x 3 +
             // 100 = 130 down. In the other order the left edge would be at 200. For the polygon,
             // the point (10, 10) becomes 10 x 2 + 5 = 25 both ways.
             EXPECT_EQ(100.0f, First(o[0]).x);
             EXPECT_EQ(180.0f, Second(o[0]).x);
             EXPECT_EQ(130.0f, Second(o[0]).y);
             ASSERT_EQ(3u, o[1]->GetPointCount());
             EXPECT_EQ(25.0f, o[1]->GetPoints()[2].x);
             EXPECT_EQ(25.0f, o[1]->GetPoints()[2].y);
         }},
        {"a group none of whose members is on the page makes no group",
         "<svg:rect id=\"here\" width=\"5\" height=\"5\"/>",
         "<iwb:group><iwb:element ref=\"gone\"/><iwb:element ref=\"away\"/></iwb:group>", {},
         [&](YOMDocument* d, const std::string&) {
             ObjectList o = objects(d);
             ASSERT_EQ(1u, o.size());
             EXPECT_EQ(YOM_OBJECT_RECTANGLE, o[0]->GetType());
         }},
        {"a group's members inside a link keep the link; one member on another page stays by itself",
         "<svg:pageset><svg:page><svg:a xlink:href=\"http://www.example.org\"><svg:rect id=\"m1\"/></svg:a>"
         "<svg:ellipse id=\"m2\" rx=\"2\" ry=\"2\"/></svg:page><svg:page><svg:rect id=\"m3\"/></svg:page></svg:pageset>",
         "<iwb:group><iwb:element ref=\"m1\"/><iwb:element ref=\"m2\"/><iwb:element ref=\"m3\"/></iwb:group>", {},
         [&](YOMDocument* d, const std::string&) {
             ObjectList o = objects(d);
             // The first page has one object, the group of m1 and m2, so the link around m1 didn't
             // keep it out. The third member is alone on its page and becomes a plain rectangle
             // instead of a group of one.
             ASSERT_EQ(1u, o.size());
             ASSERT_EQ(YOM_OBJECT_GROUP, o[0]->GetType());
             ASSERT_EQ(2u, o[0]->GetChildCount());
             YDKPtr<YOMObject> linked;
             o[0]->GetChild(0, &linked);
             EXPECT_EQ("http://www.example.org", iwbtest::MetaText(linked, L"HYPERLINK"));
             ObjectList second = iwbtest::PageObjects(d, 1);
             ASSERT_EQ(1u, second.size());
             EXPECT_EQ(YOM_OBJECT_RECTANGLE, second[0]->GetType());
         }},
        {"files a link opens are copied into the unpack folder once, under names of their own",
         "<svg:a xlink:href=\"docs/sheet.pdf\"><svg:rect/></svg:a><svg:a xlink:href=\"docs/sheet.pdf\"><svg:rect/>"
         "</svg:a><svg:a xlink:href=\"more/sheet.pdf\"><svg:rect/></svg:a><svg:a xlink:href=\"docs/none.pdf\">"
         "<svg:rect/></svg:a>",
         "", {"docs/sheet.pdf=text:first", "more/sheet.pdf=text:second"},
         [&](YOMDocument* d, const std::string& runtime) {
             ObjectList o = objects(d);
             ASSERT_EQ(4u, o.size());
             const std::vector<std::string> folders = iwbtest::UnpackFolders(runtime);
             ASSERT_EQ(1u, folders.size());
             // The first two links name the same entry and share one copy. The third has the same
             // file name in another folder, so its copy gets "-2" before the extension and doesn't
             // overwrite the first. The fourth names an entry that the package lacks, and its
             // shape stays without a link.
             EXPECT_EQ(folders[0] + "/sheet.pdf", iwbtest::MetaText(o[0], L"HYPERLINK"));
             EXPECT_EQ(folders[0] + "/sheet.pdf", iwbtest::MetaText(o[1], L"HYPERLINK"));
             EXPECT_EQ(folders[0] + "/sheet-2.pdf", iwbtest::MetaText(o[2], L"HYPERLINK"));
             EXPECT_FALSE(iwbtest::HasMeta(o[3], L"HYPERLINK"));
             EXPECT_EQ("first", yoreltest::ReadFile(folders[0] + "/sheet.pdf"));
             EXPECT_EQ("second", yoreltest::ReadFile(folders[0] + "/sheet-2.pdf"));
             // The list is compared in order, and "-" sorts before ".", which puts "sheet-2.pdf"
             // first.
             EXPECT_EQ((std::vector<std::string>{"sheet-2.pdf", "sheet.pdf"}), iwbtest::Tree(folders[0]));
         }},
    };
    int index = 0;
    for (const CaseRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The row's number goes into the file name, so no case reads what an earlier one wrote.
        const std::string content = m_home + "/case" + std::to_string(index) + ".xml";
        yoreltest::WriteFile(content, iwbtest::Content(row.body, row.records, row.viewbox));
        std::string file = content;
        // Rows without entries open the XML as a bare file, and the others open it packed as
        // content.xml. Both ways into the loader are thus used by the table.
        if (!row.entries.empty())
        {
            file = m_home + "/case" + std::to_string(index) + ".iwb";
            std::vector<std::string> specs{"content.xml=@" + content};
            specs.insert(specs.end(), row.entries.begin(), row.entries.end());
            iwbtest::Pack(file, specs);
        }
        ++index;
        Opened opened = Open(file);
        ASSERT_EQ(0u, opened.code);
        row.check(opened.document, m_runtime);
        // The object lists of the check were local to it and are gone by now, so releasing the
        // document drops the last hold on its unpack folder. Any folder found after that is a leak
        // of this row.
        opened.document.Release();
        EXPECT_TRUE(iwbtest::UnpackFolders(m_runtime).empty());
    }
    // Four characters carry three bytes, and each "=" takes one away, so "AQ==" gives one byte and
    // "AAAA" gives three. Without its padding, "AQ" is not a whole group of four and gives an
    // empty result instead of a guess.
    EXPECT_EQ(1u, YOSBECTAYorelConversionFactory::DecodeBase64(L"AQ==")->GetSize());
    EXPECT_EQ(1, YOSBECTAYorelConversionFactory::DecodeBase64(L"AQ==")->GetData()[0]);
    EXPECT_EQ(0u, YOSBECTAYorelConversionFactory::DecodeBase64(L"AQ")->GetSize());
    EXPECT_EQ(3u, YOSBECTAYorelConversionFactory::DecodeBase64(L"AAAA")->GetSize());
}

// The recorder keeps every progress event, so both their number and their order are compared. The
// load must announce a page before reading it, as the percentage counts only the pages already
// done.
TEST_F(LoadTest, FivePagesAreAnnouncedBeforeEachIsRead)
{
    const std::string file = m_home + "/five.xml";
    yoreltest::WriteFile(file, iwbtest::Content("<svg:pageset><svg:page/><svg:page/><svg:page/><svg:page/><svg:page/>"
                                                "</svg:pageset>"));
    YDKPtr<yoreldouble::RecordingProgress> progress;
    progress.Attach(new yoreldouble::RecordingProgress());
    ASSERT_EQ(0u, Open(file, progress).code);
    EXPECT_EQ(std::vector<uint32_t>(6, 0x800u), progress->ids);
    // The first event comes before the page count is known and has zeros there. Each later one has
    // the percentage first and, at the end, the count and the page from 1 on: page 3 of 5 gives 2
    // x 100 / 5 = 40. The last page is announced at 80, and no event for 100 follows.
    EXPECT_EQ((std::vector<std::vector<uint32_t>>{{0, 1, 0, 0},
                                                  {0, 1, 5, 1},
                                                  {20, 1, 5, 2},
                                                  {40, 1, 5, 3},
                                                  {60, 1, 5, 4},
                                                  {80, 1, 5, 5}}),
              progress->steps);
    // A page set without pages: the first event only.
    yoreltest::WriteFile(file, iwbtest::Content("<svg:pageset/>"));
    // A new recorder starts with empty lists; the old one would still hold the six events of the
    // first load.
    progress.Attach(new yoreldouble::RecordingProgress());
    ASSERT_EQ(0u, Open(file, progress).code);
    EXPECT_EQ(1u, progress->steps.size());
}

// Calls the sound lookup directly on an opened package, without building a document. The context
// remembers what was asked for and counts what was left out, so each new context below starts
// afresh while the package and its unpack folder stay the same.
TEST_F(LoadTest, ASoundIsMadeOncePerLoadThroughTheMultimediaFactory)
{
    const std::string file = m_home + "/sounds.iwb";
    iwbtest::Pack(file, {"content.xml=text:" + iwbtest::Content("<svg:rect/>"), "audio/bell.wav=text:ding",
                         "audio/big.wav=zeros:16"});
    YOMIWBPackage package(m_factory);
    std::string content;
    std::wstring reason;
    ASSERT_EQ(0u, package.Open(YDKFromUTF8(file.c_str()).c_str(), &content, &reason));
    YDKPtr<yomtest::RecordingMultimediaFactory> recording;
    recording.Attach(new yomtest::RecordingMultimediaFactory());
    // The context takes the package by plain pointer, so the package must outlive it; here it is
    // declared earlier in the same function.
    YOM_BECTA_LOAD_CONTEXT context;
    context.package = &package;
    context.multimedia.Assign(recording.Get());
    // The name has a backslash while the archive's entry has a slash, and the sound must be found
    // all the same. The second call with the same name has to return the very same clip, not
    // another one made from the same file.
    YDKPtr<YMSMultimediaClip> first = FindOrLoadClip(L"audio\\bell.wav", context);
    YDKPtr<YMSMultimediaClip> second = FindOrLoadClip(L"audio\\bell.wav", context);
    ASSERT_FALSE(first.IsNull());
    EXPECT_EQ(first.Get(), second.Get());
    ASSERT_EQ(1u, recording->requests.size());
    // The factory gets the copy in the unpack folder, never the archive.
    EXPECT_EQ(package.Folder() + L"/bell.wav", recording->requests[0].path);
    EXPECT_TRUE(recording->requests[0].entry.empty());
    EXPECT_EQ(L"wav", recording->requests[0].type);
    EXPECT_EQ(YMS_CLIP_COPY, recording->requests[0].flags);
    EXPECT_EQ("ding", yoreltest::ReadFile(YDKToUTF8(recording->requests[0].path.c_str())));
    // A sound the archive lacks is asked for once too, and gives nothing.
    EXPECT_TRUE(FindOrLoadClip(L"audio/none.wav", context).IsNull());
    // The failure is remembered as well: after two calls the factory has had no further request
    // and the missing sound is counted once, not twice.
    EXPECT_TRUE(FindOrLoadClip(L"audio/none.wav", context).IsNull());
    EXPECT_EQ(1u, recording->requests.size());
    EXPECT_EQ(1, context.skipped.missingMedia);
    EXPECT_EQ(0, context.skipped.silentSounds);
    // Without a factory nothing is copied.
    YOM_BECTA_LOAD_CONTEXT silent;
    silent.package = &package;
    EXPECT_TRUE(FindOrLoadClip(L"audio/big.wav", silent).IsNull());
    // Looks at the folder itself: it still holds the bell alone, so the sound asked for without a
    // factory wasn't unpacked for nothing.
    EXPECT_EQ(std::vector<std::string>{"bell.wav"}, iwbtest::Tree(YDKToUTF8(package.Folder().c_str())));
    // A factory that makes no clip leaves the sound out, counted once.
    YDKPtr<yomtest::RecordingMultimediaFactory> refusing;
    refusing.Attach(new yomtest::RecordingMultimediaFactory());
    refusing->refuse = true;
    // With a context of its own, the big sound is tried anew and does reach a factory, which
    // refuses it. The refusal is remembered like a clip would be, hence one request for two calls.
    // It counts as silent and not as missing, because the archive does hold the file.
    YOM_BECTA_LOAD_CONTEXT mute;
    mute.package = &package;
    mute.multimedia.Assign(refusing.Get());
    EXPECT_TRUE(FindOrLoadClip(L"audio/big.wav", mute).IsNull());
    EXPECT_TRUE(FindOrLoadClip(L"audio/big.wav", mute).IsNull());
    EXPECT_EQ(1u, refusing->requests.size());
    EXPECT_EQ(1, mute.skipped.silentSounds);
    EXPECT_EQ(0, mute.skipped.missingMedia);
}

// Two threads load different files at the same time, a hundred times each, and every result is
// compared with what one thread gave beforehand. State shared between loads, such as folder names
// or parser data, would show as a wrong structure or a failed load.
TEST_F(LoadTest, LoadsOnTwoThreadsGiveWhatOneThreadGives)
{
    const std::string lesson = m_home + "/lesson.iwb", other = m_home + "/other.iwb";
    ASSERT_EQ(0u, Save({Lesson().Get()}, lesson));
    iwbtest::Pack(other, iwbtest::OtherWriterSpecs("@" + iwbtest::ModelData("other_writer.xml")));
    // The documents are temporaries that end with this statement, so their unpack folders are gone
    // before the threads start.
    const std::string expected[2] = {iwbtest::Structure(Open(lesson).document),
                                     iwbtest::Structure(Open(other).document)};
    // Guards against a vacuous test: if loading gave next to nothing, each round would match it
    // and no mismatch would be counted.
    ASSERT_GT(expected[0].size(), 1000u);
    ASSERT_GT(expected[1].size(), 1000u);
    // Each thread adds to its own element, and the main thread reads them after joining, so no
    // lock is needed. Counting also keeps the test's assertions on the main thread.
    int mismatches[2] = {0, 0};
    std::thread threads[2];
    // The thread's number is captured by value because the loop goes on changing it. The rest is
    // captured by reference and outlives the threads, as they are joined before the function ends.
    for (int t = 0; t < 2; ++t)
        threads[t] = std::thread([&, t] {
            for (int round = 0; round < 100; ++round)
            {
                Opened opened = Open(t == 0 ? lesson : other);
                // The code is checked first, so the structure of a load that failed is not asked
                // for.
                if (opened.code != 0 || iwbtest::Structure(opened.document) != expected[t])
                    ++mismatches[t];
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, mismatches[0]);
    EXPECT_EQ(0, mismatches[1]);
    // Each round's document ended with its round, so after 200 loads side by side no folder may
    // remain.
    EXPECT_TRUE(iwbtest::UnpackFolders(m_runtime).empty());
}
} // namespace
