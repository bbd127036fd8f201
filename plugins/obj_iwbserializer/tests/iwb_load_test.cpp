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
#include "YOSBECTABectaConversionFactory.h"
#include "YOSBECTAYorelConversionFactory.h"

namespace
{
using iwbtest::LoadTest;
using iwbtest::Opened;

std::string Entry(const std::string& file, const std::string& entry)
{
    return iwbtest::RunTool({"unzip", "-p", file, entry}).output;
}

// The lesson as the format carries it: boxes from their near corner,
// polygons' points on their boxes, groups inside groups merged into the
// outer one, metadata without flags.
YDKPtr<YOMDocument> AsTheFormatCarriesIt(YOMDocument* lesson)
{
    YDKPtr<YOSObject> copy;
    YDKPtr<YOMDocument> document;
    if (!lesson->Clone(&copy) || !copy->QueryInterface(IID_YOMDocument, document.Receive()))
        return document;
    std::vector<YDKPtr<YOMObject>> all;
    iwbtest::Walk(document, [&](YOMObject* object) { all.emplace_back(object); });
    for (YOMObject* object : all)
    {
        YOSPOINT a{}, b{};
        float angle = 0.0f;
        object->GetGeometry(&a, &b, &angle);
        const uint32_t type = object->GetType();
        if (type == YOM_OBJECT_RECTANGLE || type == YOM_OBJECT_ELLIPSE)
            object->SetGeometry(YOSPOINT{std::min(a.x, b.x), std::min(a.y, b.y)},
                                YOSPOINT{std::max(a.x, b.x), std::max(a.y, b.y)}, angle);
        if (type == YOM_OBJECT_POLYGON)
        {
            YOMIWBObjectRect box{a.x, a.y, b.x - a.x, b.y - a.y, angle};
            std::vector<YOSIWBPoint> fitted = FitPointsToBox(object->GetPoints(), object->GetPointCount(), box);
            std::vector<YOSPOINT> points;
            for (const YOSIWBPoint& p : fitted)
                points.push_back(YOSPOINT{p.x, p.y});
            object->SetPoints(points.data(), uint32_t(points.size()), nullptr);
        }
        YDKPtr<YOSList> keys;
        object->GetMetadataKeys(&keys);
        YOSInterface* key = nullptr;
        while (!keys.IsNull() && keys->PopHead(&key))
        {
            const std::wstring name = static_cast<YOSString*>(key)->GetBuffer();
            key->Release();
            YDKPtr<YOSObject> value;
            object->GetMetadata(name.c_str(), &value);
            object->SetMetadata(name.c_str(), value, 0);
        }
        YDKPtr<YOMObject> parent;
        if (type == YOM_OBJECT_GROUP && object->GetParent(&parent) && parent->GetType() == YOM_OBJECT_GROUP)
            parent->Ungroup(object, 0, nullptr);
    }
    return document;
}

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
    EXPECT_FALSE(opened.document->IsModified());
    EXPECT_FALSE(opened.document->CanUndo());

    YDKPtr<YOMDocument> expected = AsTheFormatCarriesIt(lesson);
    ASSERT_FALSE(expected.IsNull());
    EXPECT_EQ(iwbtest::Structure(expected), iwbtest::Structure(opened.document));

    // The video's media are the lesson's, copied into the unpack folder.
    std::vector<YDKPtr<YOMObject>> videos = iwbtest::ObjectsOf(opened.document, YOM_OBJECT_MULTIMEDIA);
    ASSERT_EQ(1u, videos.size());
    YDKPtr<YOMMultimediaObject> video;
    ASSERT_TRUE(videos[0]->QueryInterface(IID_YOMMultimediaObject, video.Receive()));
    YDKPtr<YOSString> path, entry, type;
    YDKPtr<YGSImage> preview;
    ASSERT_TRUE(video->GetMediaSource(&path, &entry));
    EXPECT_TRUE(entry.IsNull());
    ASSERT_TRUE(video->GetMediaType(&type));
    EXPECT_STREQ(L"mp4", type->GetBuffer());
    const std::string media = YDKToUTF8(path->GetBuffer());
    EXPECT_EQ(0u, media.find(m_runtime + "/yorel-attachments/")) << media;
    EXPECT_EQ(iwbtest::MediaBytes(300 * 1024 + 17, 1), yoreltest::ReadFile(media));
    // What shows in its place without a player.
    ASSERT_TRUE(video->GetPreviewImage(&preview));
    EXPECT_EQ(32u, preview->GetWidth());
    EXPECT_EQ(24u, preview->GetHeight());

    // Saved again, the opened lesson writes the same content.xml.
    ASSERT_EQ(0u, Save({opened.document.Get()}, second));
    const std::string content = Entry(first, "content.xml");
    ASSERT_GT(content.size(), 1000u);
    EXPECT_EQ(content, Entry(second, "content.xml"));
    EXPECT_EQ(iwbtest::EntryDigests(first), iwbtest::EntryDigests(second));
}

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
        EXPECT_NEAR(100.0f, b.x - a.x, 0.01f);
        EXPECT_NEAR(50.0f, b.y - a.y, 0.01f);
        EXPECT_NEAR(141.83f, (a.x + b.x) / 2, 0.01f);
        EXPECT_NEAR(87.09f, (a.y + b.y) / 2, 0.01f);
        EXPECT_NEAR(15.0f, angle, 0.01f);
        YDKPtr<YGSImage> picture;
        ASSERT_TRUE(objects[0]->GetImage(&picture));
        EXPECT_EQ(200u, picture->GetWidth());
        // The text of three spans and a break.
        ASSERT_EQ(YOM_OBJECT_TEXT, objects[1]->GetType());
        YDKPtr<YOSString> rtf;
        ASSERT_TRUE(objects[1]->GetText(&rtf));
        const std::string runs = iwbtest::Runs(rtf->GetBuffer());
        // Spans side by side inherit nothing of each other.
        EXPECT_NE(std::string::npos, runs.find("[b0 i0 u0 list0 align0 17,34,51,255 size20.0 Arial]Page \n"))
            << runs;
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
        ASSERT_TRUE(objects[3]->GetChildBounds(ellipse->GetId(), &a, &b, &angle));
        EXPECT_EQ(170.0f, a.x);
        EXPECT_EQ(140.0f, b.y);
        EXPECT_FALSE(iwbtest::HasMeta(objects[3], L"LOCKED"));
    }

    // The same content as UTF-8 without a mark and as UTF-16 opens the same.
    const std::string structure = iwbtest::Structure(opened.document);
    for (const char* encoding : {"utf8:", "utf16:"})
    {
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
    iwbtest::PageOf(opened.document, 0)->GetBounds(&left, &top, &right, &bottom, nullptr);
    EXPECT_EQ(800.0f, right);
    EXPECT_EQ(600.0f, bottom);
    std::vector<YDKPtr<YOMObject>> first = iwbtest::PageObjects(opened.document, 0);
    ASSERT_EQ(1u, first.size());
    ASSERT_EQ(YOM_OBJECT_GROUP, first[0]->GetType());
    ASSERT_EQ(2u, first[0]->GetChildCount());
    YDKPtr<YOMObject> circle, rect;
    first[0]->GetChild(0, &circle);
    first[0]->GetChild(1, &rect);
    EXPECT_EQ(YOM_OBJECT_ELLIPSE, circle->GetType());
    EXPECT_EQ(0xFF102030u, rect->GetFillColor());
    EXPECT_TRUE(iwbtest::HasMeta(rect, L"LOCKED"));
    std::vector<YDKPtr<YOMObject>> second = iwbtest::PageObjects(opened.document, 1);
    ASSERT_EQ(1u, second.size());
    EXPECT_EQ("page://0", iwbtest::MetaText(second[0], L"HYPERLINK"));
    EXPECT_EQ("HYPERLINK", iwbtest::MetaText(second[0], L"ONCLICK"));
}

TEST_F(LoadTest, EachOutcomeHasItsCodeAndOnlySuccessChangesTheList)
{
    const std::string other = iwbtest::ModelData("other_writer.xml");
    const std::string none = m_home + "/none.iwb", malformed = m_home + "/malformed.iwb",
                      svgRoot = m_home + "/svgroot.iwb", noSvg = m_home + "/nosvg.iwb",
                      oversized = m_home + "/oversized.iwb", pages = m_home + "/pages.iwb";
    iwbtest::Pack(none, {"images/img0.png=png:2:2:ff0000"});
    iwbtest::Pack(malformed, {"content.xml=text:<iwb><svg:svg></iwb>"});
    iwbtest::Pack(svgRoot, {"content.xml=text:<svg:svg xmlns:svg=\"http://www.w3.org/2000/svg\"><svg:rect/>"
                            "</svg:svg>"});
    iwbtest::Pack(noSvg, {"content.xml=text:<iwb xmlns=\"http://www.imsglobal.org/xsd/iwb_v1p0\" "
                          "xmlns:svg=\"http://www.w3.org/2000/svg\"><svg:g><svg:rect/></svg:g></iwb>"});
    iwbtest::Pack(oversized, {"content.xml=blanks:" + std::to_string((256u << 20) + 1)});
    iwbtest::Pack(pages, {"content.xml=text:" + iwbtest::Content("<svg:pageset><svg:page/><svg:page/><svg:page/>"
                                                                 "</svg:pageset>")});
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
        YDKPtr<iwbtest::LoadProgress> progress;
        progress.Attach(new iwbtest::LoadProgress(row.cancelAt));
        Opened opened = Open(row.path, progress);
        EXPECT_EQ(row.code, opened.code);
        EXPECT_EQ(row.code == 0 ? 1u : 0u, opened.listed);
        if (row.code == 0)
        {
            EXPECT_EQ(row.pages, opened.document->GetChildCount());
        }
        if (row.reason != nullptr)
        {
            EXPECT_EQ(1u, iwbtest::LinesNaming(YOS_LOG_ERROR, row.path + ": ", row.reason).size());
        }
        opened.document.Release();
        for (const std::string& folder : iwbtest::UnpackFolders(m_runtime))
            ADD_FAILURE() << "left behind: " << folder;
    }
    // The bare file's pictures are missing: the rest of each page is there.
    const std::string copy = m_home + "/copy.xml";
    yoreltest::WriteFile(copy, yoreltest::ReadFile(other));
    Opened bare = Open(copy);
    ASSERT_EQ(0u, bare.code);
    EXPECT_EQ(3u, iwbtest::PageObjects(bare.document, 0).size());
    EXPECT_EQ(1u, iwbtest::LinesNaming(YOS_LOG_ERROR, copy + ": ", "(12 media missing").size());
    EXPECT_EQ(1u, iwbtest::OpenWith(Serializer(), "").code);
    EXPECT_EQ(1u, Serializer()->Load(nullptr, YDKFromUTF8(other.c_str()).c_str(), nullptr, nullptr, 0));
}
} // namespace
