// The interchange serializer in this process, on the object model and the
// graphics plug-in that the test's core loads: the lesson saved through the
// serializer manager and read back by outside tools, the result codes, the
// conversion's cases, atomic saves, progress and cancel, the module's
// registration, and saves on two threads.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>

#include "IwbSaveTestSupport.h"
#include "LogRingReader.h"
#include "YOMIWBSave.h"
#include "YOSBECTABectaConversionFactory.h"
#include "YorelCounted.h"
#include "YorelRecordingProgress.h"
#include "ZipTestHelpers.h"

namespace
{
using iwbtest::CheckPackage;
using iwbtest::ObjectList;
using iwbtest::Outcome;
using iwbtest::RunTool;
using iwbtest::SaveTest;

using yoreltest::FolderNames;
using yoreltest::PathExists;

// The exit status of unzip is dropped here, so a missing entry is not reported as such. Callers
// find out because they compare or search what comes back. The string carries binary entries as
// well as text, so take its length from size() and not from a terminator.
std::string Entry(const std::string& file, const std::string& entry)
{
    return RunTool({"unzip", "-p", file, entry}).output;
}

// content.xml as UTF-8 (it is written in UTF-16 with its mark).
std::string Content(const std::string& file)
{
    const std::string bytes = Entry(file, "content.xml");
    std::wstring text;
    // Starting at 2 steps over the two bytes of the byte order mark. The i + 1 bound leaves out a
    // lone last byte, and empty output from unzip gives an empty text instead of a read past the
    // end.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
    {
        // The low byte comes first: the bytes 3C 00 give 0x003C, which is "<". The casts to
        // uint8_t keep bytes from 0x80 up from being sign-extended into the higher bits.
        uint32_t unit = uint8_t(bytes[i]) | uint32_t(uint8_t(bytes[i + 1])) << 8;
        // A high surrogate takes the following unit with it. For D83D DE00 the sum is 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600. The extra i += 2 skips the low half, which would
        // otherwise be added again as a character of its own. One wchar_t has to hold the whole
        // code point, which it does on Linux, where it is 32 bits wide.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size())
        {
            const uint32_t low = uint8_t(bytes[i + 2]) | uint32_t(uint8_t(bytes[i + 3])) << 8;
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        text += wchar_t(unit);
    }
    return YDKToUTF8(text.c_str());
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A bitmap that the image serializers never get to write.
class RefusingBitmap final : public yoreldouble::Counted<YGSBitmapImage, YGSImage, YOSObject>
{
public:
    // The clone refuses to be written too, so a bitmap that is copied on its way into an image
    // object or a save still brings about the failure the test wants.
    YOSBOOL Clone(YOSObject** out) override
    {
        *out = new RefusingBitmap();
        return 1;
    }
    int32_t Compare(YOSObject* other) override { return other == this ? 0 : 1; }
    const YOSIID* GetTypeId() override { return &IID_YGSBitmapImage; }
    // This is the one refusal. The size, the pixels and IsValid all answer like a usable bitmap,
    // so nothing but the attempt to write the picture gives a caller a reason to fail.
    YOSBOOL Save(YOSIO*, const wchar_t*) override { return 0; }
    uint32_t GetWidth() override { return 2; }
    uint32_t GetHeight() override { return 2; }
    void SetFlags(uint32_t, uint32_t) override {}
    uint32_t GetFlags() override { return 0; }
    YOSBOOL GetPixelData(void* buffer) override
    {
        // 16 bytes are 2 x 2 pixels of 4 bytes each. The number has to follow GetWidth and
        // GetHeight, since the caller provides the buffer and this call is not told how large it
        // is.
        std::memset(buffer, 0x5A, 16);
        return 1;
    }
    YOSBOOL SetPixelData(const void*) override { return 1; }
    YOSBOOL IsValid() override { return 1; }
};

using Progress = yoreldouble::RecordingProgress;

TEST_F(SaveTest, TheLessonSavedThroughTheManagerIsAPackageOtherReadersAccept)
{
    YDKPtr<YOMDocument> lesson = Lesson();
    ASSERT_FALSE(lesson.IsNull());
    YDKPtr<YOMSerializer> found;
    ASSERT_TRUE(m_manager->FindSerializer(L"iwb", &found));
    // The manager hands out the very object the fixture knows, not a second instance, so what the
    // tests below learn from Serializer() holds for saves through the manager as well.
    ASSERT_EQ(found.Get(), Serializer());
    const std::string file = m_home + "/lesson.iwb";
    ASSERT_EQ(0u, found->Save(ObjectList({lesson.Get()}), YDKFromUTF8(file.c_str()).c_str(), 0, 0, nullptr,
                              nullptr, 0));

    const std::string content = m_home + "/content.xml";
    // The path after --content is where the schema check below finds content.xml; nothing else in
    // this test puts a file there. CheckPackage therefore has to run before ValidateContent.
    const Outcome python =
        CheckPackage(file, {"--lesson", "--content", content},
                     {"images/image1.png", "images/image2.png", "images/image3.png", "videos/video1.mp4",
                      "audio/audio1.wav"});
    EXPECT_EQ(0, python.status) << python.output;
    const Outcome schema = iwbtest::ValidateContent(content);
    EXPECT_EQ(0, schema.status) << schema.output;
    const Outcome unzip = RunTool({"unzip", "-t", file});
    EXPECT_EQ(0, unzip.status) << unzip.output;
    for (const char* image : {"image1", "image2", "image3"})
    {
        const std::string picture = m_home + "/" + image + ".png";
        yoreltest::WriteFile(picture, Entry(file, std::string("images/") + image + ".png"));
        // The tool judges by the bytes and not by the .png name. With -b it leaves the file name
        // out, so the kind stands at the very start of the output and find has to return 0.
        const Outcome kind = RunTool({"file", "-b", picture});
        EXPECT_EQ(0u, kind.output.find("PNG image data")) << image << ": " << kind.output;
    }
    // The media's bytes as the object model keeps them.
    EXPECT_EQ(iwbtest::MediaBytes(300 * 1024 + 17, 1), Entry(file, "videos/video1.mp4"));
    // The lengths, 307217 and 20483 bytes, are not whole kilobytes, so a copy that loses its last
    // partial block fails the comparison. They have to stay equal to what the lesson's media are
    // written with.
    EXPECT_EQ(iwbtest::MediaBytes(20 * 1024 + 3, 2), Entry(file, "audio/audio1.wav"));
}

TEST_F(SaveTest, WhatTheListHoldsDecidesTheCodeAndNothingIsWrittenOnFailure)
{
    YDKPtr<YOMDocument> empty;
    ASSERT_TRUE(m_factory->CreateDocument(nullptr, nullptr, &empty));
    // The lesson's media files, lesson.mp4 and bell.wav, lie in m_home, which is why the folder
    // check at the end lets these two names pass.
    YDKPtr<YOMDocument> lesson = Lesson();
    YDKPtr<YOMObject> page, layer, rectangle;
    lesson->GetChild(0, &page);
    page->GetChild(0, &layer);
    // This rectangle belongs to no page or document, while page and layer are taken out of the
    // finished lesson. The table can thus put objects of different levels into one list.
    rectangle = iwbtest::Rectangle(m_factory, 1, 2, 3, 4);
    struct Row
    {
        const char* name;
        std::vector<YOSInterface*> list;
        // The first item separates the two failures. A layer in front gives 2 even though a page
        // follows it, while a rectangle behind a page gives 1, the same code as for a list with
        // nothing to save.
        uint32_t code;
    } rows[] = {
        {"an empty list", {}, 1},
        {"a document without pages", {empty.Get()}, 1},
        {"a layer first", {layer.Get(), page.Get()}, 2},
        {"an object first", {rectangle.Get()}, 2},
        {"pages mixed with other objects", {page.Get(), rectangle.Get(), page.Get()}, 1},
        {"pages", {page.Get()}, 0},
    };
    for (const Row& row : rows)
    {
        // Each row gets a file name of its own, so whether the file exists afterwards tells about
        // that row's save and not about an earlier one.
        const std::string file = m_home + "/" + row.name + ".iwb";
        YDKPtr<YOSList> list;
        g_oObjectFactory->CreateList(&list);
        for (YOSInterface* item : row.list)
            list->AddTail(item);
        EXPECT_EQ(row.code, Serializer()->Save(list, YDKFromUTF8(file.c_str()).c_str(), 0, 0, nullptr, nullptr, 0))
            << row.name;
        EXPECT_EQ(row.code == 0, PathExists(file)) << row.name;
    }
    EXPECT_EQ(1u, Serializer()->Save(nullptr, L"x.iwb", 0, 0, nullptr, nullptr, 0));
    // Only the file of the pages, and no temporary file beside it.
    for (const std::string& name : FolderNames(m_home))
        EXPECT_TRUE(name == "pages.iwb" || name == "lesson.mp4" || name == "bell.wav") << name;
}

// Callers mostly pass raw pointers taken from temporary YDKPtr objects. Those live until the end
// of the full expression containing the call, so the pages have to be in the document's hands
// before this returns; the initializer list must not be kept for later.
YDKPtr<YOMDocument> Document(YOMObjectFactory* factory, std::initializer_list<YOSInterface*> pages)
{
    YDKPtr<YOMDocument> document;
    factory->CreateDocument(nullptr, ObjectList(pages), &document);
    document->FinishBuild();
    document->PrepareForUse();
    return document;
}

// The metadata goes onto the object itself and the same object comes back, so calls can be nested
// to give one object several marks, as the row with LOCKED and CLONE does.
YDKPtr<YOMObject> Tagged(YDKPtr<YOMObject> object, const wchar_t* key, YOSObject* value)
{
    object->SetMetadata(key, value, 0);
    return object;
}

YDKPtr<YOMObject> Linked(YDKPtr<YOMObject> object, const std::wstring& text)
{
    return Tagged(object, L"HYPERLINK", iwbtest::LessonString(text.c_str()));
}

// One object (or a few) of a page, saved alone: what content.xml must and
// must not hold.
TEST_F(SaveTest, EachKindOfObjectBecomesItsElement)
{
    YOMObjectFactory* f = m_factory;
    YGSGraphicsFactory* g = g_oGraphicsFactory;
    // The small builders capture the factories by value and one another by copy. The rows further
    // down capture everything by reference, which works because the loop that calls them runs in
    // this same function.
    auto page = [f](std::initializer_list<YOSInterface*> objects, uint32_t color = YOM_COLOR_NONE) {
        return iwbtest::LessonPage(f, color, objects);
    };
    auto one = [f, page](YOMObject* object) { return Document(f, {page({object}).Get()}); };
    // The corners are passed on in the order given, since that order carries the mirroring. From
    // (50,10) to (10,40) x runs backwards: the save has to write x 10, width 40 and a horizontal
    // flip. With y running backwards too, the flip becomes "both".
    auto image = [f, g](float x1, float y1, float x2, float y2) {
        YDKPtr<YOMObject> object;
        f->CreateImage(nullptr, x1, y1, x2, y2, 0.0f, iwbtest::Picture(g, 8, 6, 1), &object);
        return object;
    };
    // Alpha is the one thing that varies because it decides what a stroke is saved as: 127 is
    // marked as a highlighter and 126 is not, so the two rows sit on both sides of the limit.
    auto stroke = [f](uint32_t alpha) { return iwbtest::Stroke(f, 10, 10, 0xFF000000u, 2.0f, alpha); };
    // The value is a style number and not a set of bits. Style 1 puts an arrow at the start alone,
    // while 3 does not mean both ends but gives no line end at all.
    auto line = [f](uint32_t ends) {
        YDKPtr<YOMObject> object;
        f->CreateLine(nullptr, 10, 20, 30, 40, 1.0f, 0xFF000000u, 0, ends, 255, &object);
        return object;
    };
    // The points and the box are separate, and the save fits the points to the box. Points with x
    // from 40000 to 40010 on a box from 100 to 200 are scaled by 10, so 40005 lands on 150; y from
    // -50 to -42 on 100 to 180 also scales by 10. Points that share one x have a width of 0, and a
    // division by it would show up as nan or inf; they are expected at the box's left edge, 30.
    auto polygon = [f](std::vector<YOSPOINT> points, float x1, float y1, float x2, float y2) {
        YDKPtr<YOMObject> object;
        f->CreatePolygon(nullptr, x1, y1, x2, y2, 0.0f, points.data(), uint32_t(points.size()), 1.0f, 0xFF000000u,
                         0, 0xFF0000FFu, 255, &object);
        return object;
    };
    auto rect = [f](float x1, float y1, float x2, float y2) { return iwbtest::Rectangle(f, x1, y1, x2, y2); };
    auto grouped = [f](std::initializer_list<YOSInterface*> members) {
        YDKPtr<YOMObject> group;
        f->CreateContainer(nullptr, ObjectList(members), &group);
        return group;
    };
    const std::string longLink(5000, 'w');
    struct Row
    {
        const char* name;
        // A function instead of a finished document, so that a lesson is built when its row's turn
        // comes and a row's files and objects do not exist before that.
        std::function<YDKPtr<YOMDocument>()> lesson;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    // Expected numbers follow from the corners. The ellipse from 10 to 50 has its centre at (10 +
    // 50) / 2 = 30 and its radius at 40 / 2 = 20, and swapping the corners must change neither.
    // The rectangle from x 110 to 10 starts at the smaller value, 10, and is 100 wide. Names such
    // as circle0 hold because each row is saved alone and numbering starts at 0.
    const Row rows[] = {
        {"a square ellipse is a circle of half its height",
         [&] { return one(iwbtest::Ellipse(f, 10, 10, 50, 50, 0.0f)); },
         {"<svg:circle id=\"circle0\" cx=\"30.000\" cy=\"30.000\" r=\"20.000\""},
         {"svg:ellipse"}},
        {"drawn from its far corner, too",
         [&] { return one(iwbtest::Ellipse(f, 50, 50, 10, 10, 0.0f)); },
         {"cx=\"30.000\" cy=\"30.000\" r=\"20.000\""},
         {"r=\"-"}},
        {"a rectangle drawn right to left", [&] { return one(rect(110, 10, 10, 60)); },
         {"x=\"10.000\" y=\"10.000\" width=\"100.000\" height=\"50.000\""}, {"width=\"-"}},
        {"a mirrored picture", [&] { return one(image(50, 10, 10, 40)); },
         {"flip=\"horizontal\"", "x=\"10.000\" y=\"10.000\" width=\"40.000\""}, {"width=\"-"}},
        {"a picture turned over both ways", [&] { return one(image(50, 40, 10, 10)); }, {"flip=\"both\""}, {}},
        {"a highlighter stroke", [&] { return one(stroke(127)); }, {"highlight=\"true\""}, {}},
        {"a stroke at 126 is no highlighter", [&] { return one(stroke(126)); }, {"<iwb:element ref=\"polyline0\" />"},
         {"highlight"}},
        {"arrow style 3 marks no line end", [&] { return one(line(3)); }, {"<iwb:element ref=\"line0\" />"},
         {"lineshape"}},
        {"arrow style 1 marks the start", [&] { return one(line(1)); }, {"stroke-lineshape-start=\"arrow\""},
         {"lineshape-end"}},
        {"a polygon on its box keeps its shape",
         [&] { return one(polygon({{10, 10}, {110, 10}, {60, 90}}, 10, 10, 110, 90)); },
         {"points=\"10.000,10.000 110.000,10.000 60.000,90.000\""}, {}},
        {"a polygon far out is placed on its box",
         [&] { return one(polygon({{40000, -50}, {40010, -50}, {40005, -42}}, 100, 100, 200, 180)); },
         {"points=\"100.000,100.000 200.000,100.000 150.000,180.000\""}, {}},
        {"a polygon with its points on one line",
         [&] { return one(polygon({{0, 0}, {0, 5}, {0, 10}}, 30, 40, 30, 50)); },
         {"points=\"30.000,40.000 30.000,45.000 30.000,50.000\""}, {"nan", "inf"}},
        {"no fill is a fill that lets everything through", [&] {
             // An absent fill cannot simply be left out of the file: the row wants a white fill
             // with opacity 0.0 written out, and a shape that still shows nothing inside its
             // outline.
             YDKPtr<YOMObject> object;
             f->CreateRectangle(nullptr, 0, 0, 5, 5, 0.0f, 1.0f, 0xFF000000u, 0, YOM_COLOR_NONE, 255, &object);
             return one(object);
         },
         {"fill=\"rgb(255,255,255)\" fill-opacity=\"0.0\""}, {}},
        {"a line and ink in a group lie where the page shows them",
         [&] {
             // The expected coordinates are those the members were created with. Putting them into
             // a container must not make them relative to the group's corner.
             YDKPtr<YOMObject> inner;
             f->CreateLine(nullptr, 120, 130, 160, 170, 1.0f, 0xFF000000u, 0, 0, 255, &inner);
             return one(grouped({inner.Get(), stroke(255).Get()}));
         },
         {"x1=\"120.000\" y1=\"130.000\" x2=\"160.000\" y2=\"170.000\"", "points=\"10.000,10.000 19.000,30.000",
          "<iwb:group>"},
         {}},
        {"a line of a turned group turns its end points",
         [&] {
             YDKPtr<YOMObject> inner, group;
             // The group's box runs from (0,-50) to (100,50), so its centre is (50,0). A quarter
             // turn about it, with y pointing down, takes the line's start from (0,0) to (50,-50)
             // and its end from (100,0) to (50,50). Since "rotate" must be absent, the turn has to
             // be in the end points themselves.
             f->CreateLine(nullptr, 0, 0, 100, 0, 1.0f, 0xFF000000u, 0, 0, 255, &inner);
             f->CreateGroup(nullptr, 0, -50, 100, 50, 0.0f, ObjectList({inner.Get()}), &group);
             group->SetGeometry(YOSPOINT{0, -50}, YOSPOINT{100, 50}, 90.0f);
             return one(group);
         },
         {"x1=\"50.000\" y1=\"-50.000\" x2=\"50.000\" y2=\"50.000\""},
         {"rotate"}},
        {"an address passes as it is", [&] { return one(Linked(rect(0, 0, 5, 5), L"https://example.org/a/b?c")); },
         {"xlink:href=\"https://example.org/a/b?c\"", "file=\"external\""}, {}},
        {"a plain http address", [&] { return one(Linked(rect(0, 0, 5, 5), L"http://host/path")); },
         {"xlink:href=\"http://host/path\""}, {}},
        {"mail and ftp addresses",
         [&] {
             return Document(f, {page({Linked(rect(0, 0, 5, 5), L"mailto:a@b.org").Get(),
                                       Linked(rect(0, 0, 5, 5), L"ftp://host/f.txt").Get()})
                                     .Get()});
         },
         {"xlink:href=\"mailto:a@b.org\"", "xlink:href=\"ftp://host/f.txt\""}, {}},
        {"www. marks an address", [&] { return one(Linked(rect(0, 0, 5, 5), L"www.example.org")); },
         {"xlink:href=\"www.example.org\"", "file=\"external\""}, {}},
        {"a file link loses its scheme", [&] { return one(Linked(rect(0, 0, 5, 5), L"file:///tmp/a.pdf")); },
         {"xlink:href=\"\\tmp\\a.pdf\""}, {"file:"}},
        {"a text without a mark is no link", [&] { return one(Linked(rect(0, 0, 5, 5), L"see the book")); }, {},
         {"svg:a", "iwb:link"}},
        {"a link text too long to be one",
         [&] { return one(Linked(rect(0, 0, 5, 5), L"https://" + std::wstring(longLink.begin(), longLink.end()))); },
         {}, {"svg:a"}},
        {"a hyperlink that is no text", [&] { return one(Tagged(rect(0, 0, 5, 5), L"HYPERLINK", iwbtest::Mark())); },
         {}, {"svg:a"}},
        {"a sound that is no clip",
         [&] { return one(Tagged(rect(0, 0, 5, 5), L"AUDIO", iwbtest::LessonString(L"bell.wav"))); }, {},
         {"svg:a", "audio/"}},
        {"page links by number, by id and to the last page",
         [&] {
             YDKPtr<YOMPage> second = page({});
             YDKPtr<YOMPage> first = page({Linked(rect(0, 0, 5, 5), L"page://1").Get(),
                                           Linked(rect(0, 0, 5, 5), L"page://0x" + [&] {
                                               wchar_t id[16];
                                               // %X prints at most eight digits for a 32-bit value,
                                               // so 16 characters leave room for the terminator.
                                               std::swprintf(id, 16, L"%X", second->GetId());
                                               return std::wstring(id);
                                           }()).Get(),
                                           Linked(rect(0, 0, 5, 5), L"page://last").Get(),
                                           Linked(rect(0, 0, 5, 5), L"page://7").Get()});
             return Document(f, {first.Get(), second.Get()});
         },
         {"<svg:a id=\"Link0\" xlink:href=\"#page1\">", "<svg:a id=\"Link1\" xlink:href=\"#page1\">",
          "<svg:a id=\"Link2\" xlink:href=\"#page1\">", "<iwb:link ref=\"Link0\" file=\"internal\" />"},
         {"Link3", "page://"}},
        {"marks count whatever they hold",
         [&] {
             // The text "no" still locks the object: the presence of the key counts, and its value
             // is not read as a yes or no.
             YDKPtr<YOMObject> object = Tagged(rect(0, 0, 5, 5), L"LOCKED", iwbtest::LessonString(L"no"));
             return one(Tagged(object, L"CLONE", iwbtest::LessonString(L"")));
         },
         {"locked=\"true\"", "replicate=\"true\""}, {}},
        {"a video with a hyperlink is its link in the switch",
         [&] {
             YDKPtr<YOMObject> video;
             f->CreateMultimedia(10, 10, 90, 70, 0.0f,
                                 iwbtest::Clip(m_multimedia, iwbtest::WriteLessonMedia(m_home).video, L"mp4"), nullptr,
                                 255, &video);
             // The link has to go inside the switch and around the video. The expected string
             // fixes this nesting, not just the presence of both elements.
             return one(Linked(video, L"https://example.org/film"));
         },
         {"<svg:switch><svg:a id=\"Link0\" xlink:href=\"https://example.org/film\"><svg:video"}, {}},
        {"a text box without text", [&] {
             YDKPtr<YOMObject> text;
             f->CreateText(nullptr, 0, 0, 50, 20, 0.0f, 0, 0, YOM_COLOR_NONE, 255, L"", &text);
             return one(text);
         },
         {"<svg:textarea id=\"text0\""}, {}},
        {"a centred background picture sits about the page centre",
         [&] {
             YDKPtr<YOMPage> centred = page({});
             // The picture is 100 x 50 on a page of 1024 x 768, so its corner is at (1024 - 100) /
             // 2 = 462 and (768 - 50) / 2 = 359. The position says it all, so no
             // background-posture is expected.
             centred->SetBackground(image(0, 0, 100, 50), YOM_BACKGROUND_CENTRE);
             return Document(f, {centred.Get()});
         },
         {"x=\"462.000\" y=\"359.000\" width=\"100.000\" height=\"50.000\"", "background=\"true\""},
         {"background-posture"}},
        {"the colour lies under the background picture",
         [&] {
             // 0xFF336699 gives red 0x33 = 51, green 0x66 = 102 and blue 0x99 = 153. SVG paints
             // elements in document order, so the coloured rectangle has to stand before the image
             // or it would cover it.
             YDKPtr<YOMPage> both = page({}, 0xFF336699u);
             both->SetBackground(image(0, 0, 1024, 768), YOM_BACKGROUND_TILE);
             return Document(f, {both.Get()});
         },
         {"<svg:page id=\"page0\"><svg:rect id=\"rect0\"", "fill=\"rgb(51,102,153)\" /><svg:image",
          "background-posture=\"repeated\""},
         {}},
    };
    for (const Row& row : rows)
    {
        // Every row overwrites the same file. The ASSERT on the save ends the whole test on a
        // failure, so the content read afterwards cannot be that of the row before.
        const std::string file = m_home + "/row.iwb";
        ASSERT_EQ(0u, Save({row.lesson().Get()}, file)) << row.name;
        // Elements one after the other, as the checks name them.
        std::string content = Content(file);
        std::string packed;
        bool between = false;
        for (char c : content)
        {
            // White space is dropped just between a ">" and the next "<", so a line break and
            // indent between two tags vanish while the blanks inside points="..." stay. Blanks in
            // an element's own text vanish as well, so a row that looks for such text must write
            // it without them.
            if (c == '>')
                between = true;
            else if (c == '<')
                between = false;
            else if (between && (c == '\n' || c == '\r' || c == ' ' || c == '\t'))
                continue;
            packed += c;
        }
        for (const std::string& part : row.present)
            EXPECT_TRUE(Contains(packed, part)) << row.name << ": no " << part << "\n" << packed;
        for (const std::string& part : row.absent)
            EXPECT_FALSE(Contains(packed, part)) << row.name << ": " << part << "\n" << packed;
    }
}

// Two different ways to fail are tried on one file: a picture that cannot be written, with code 1,
// and a receiver that cancels, with code 6. Both have to leave the bytes of the first, successful
// save.
TEST_F(SaveTest, AFailedSaveLeavesTheOldFileByteForByte)
{
    const std::string file = m_home + "/old.iwb";
    YDKPtr<YOMDocument> lesson = Lesson();
    ASSERT_EQ(0u, Save({lesson.Get()}, file));
    const std::string before = yoreltest::ReadFile(file);

    // Page 2 gets a picture the graphics cannot write.
    YDKPtr<YOMObject> second, layer, refused;
    // This layer is part of the lesson, so appending to it changes what the next save sees. The
    // first page stays good, which lets that save get under way before it meets the refused
    // picture.
    lesson->GetChild(1, &second);
    second->GetChild(0, &layer);
    YDKPtr<YGSImage> bitmap;
    bitmap.Attach(new RefusingBitmap());
    ASSERT_TRUE(m_factory->CreateImage(nullptr, 10, 10, 20, 20, 0.0f, bitmap, &refused));
    ASSERT_TRUE(layer->AppendChild(refused));
    EXPECT_EQ(1u, Save({lesson.Get()}, file));
    EXPECT_EQ(before, yoreltest::ReadFile(file));
    EXPECT_EQ((std::vector<std::string>{"bell.wav", "lesson.mp4", "old.iwb"}), FolderNames(m_home));
    // The blank behind the id keeps object 12 from matching a message about object 123. Exactly
    // one message is wanted, so the same failure must not be logged at several levels.
    EXPECT_EQ(1u, yoreltest::ErrorsHolding("object " + std::to_string(refused->GetId()) + " ").size());

    // A receiver that cancels at page 2.
    YDKPtr<Progress> cancel;
    cancel.Attach(new Progress(2));
    // The refused picture has to go first, so that the receiver is the one thing left that can
    // stop this save.
    ASSERT_TRUE(layer->RemoveChild(refused));
    EXPECT_EQ(6u, Save({lesson.Get()}, file, cancel));
    EXPECT_EQ(before, yoreltest::ReadFile(file));
    EXPECT_EQ((std::vector<std::string>{"bell.wav", "lesson.mp4", "old.iwb"}), FolderNames(m_home));
    // Two recorded steps mean that the save stopped at the cancel and did not announce page 3.
    EXPECT_EQ(2u, cancel->steps.size());
}

TEST_F(SaveTest, EachPageIsAnnouncedBeforeItIsWritten)
{
    YDKPtr<Progress> progress;
    progress.Attach(new Progress());
    YDKPtr<YOMDocument> lesson = Lesson();
    ASSERT_EQ(0u, Save({lesson.Get()}, m_home + "/progress.iwb", progress));
    EXPECT_EQ((std::vector<uint32_t>{0x800, 0x800, 0x800}), progress->ids);
    // Each step holds the percentage done, the kind of work, the page count and the page now
    // starting, counted from 1. The percentage covers the pages already finished, in whole
    // numbers: 0 of 3 is 0, 1 of 3 is 33 and 2 of 3 is 66. It therefore does not reach 100 in
    // these events.
    EXPECT_EQ((std::vector<std::vector<uint32_t>>{{0, YOM_PROGRESS_SAVE, 3, 1},
                                                  {33, YOM_PROGRESS_SAVE, 3, 2},
                                                  {66, YOM_PROGRESS_SAVE, 3, 3}}),
              progress->steps);
}

TEST_F(SaveTest, TheModuleRegistersTheSerializerUntilItShutsDown)
{
    YOMSerializer* serializer = Serializer();
    ASSERT_NE(nullptr, serializer);
    EXPECT_STREQ(L"iwb", serializer->GetExtension());
    EXPECT_STREQ(L"Interactive Whiteboard", serializer->GetDescription());
    EXPECT_EQ(YOM_SERIALIZER_READ | YOM_SERIALIZER_WRITE, serializer->GetCapabilities());
    EXPECT_EQ(0xC00u, serializer->GetFlags(YOM_SERIALIZER_WRITE));
    EXPECT_EQ(0xC00u, serializer->GetFlags(YOM_SERIALIZER_READ));
    yoreltest::ExpectInterfaceContract(serializer, {IID_YOMSerializer});
    // Among the writers the Save As dialog lists and the readers of Open
    // and Import.
    for (uint32_t direction : {YOM_SERIALIZER_WRITE, YOM_SERIALIZER_READ})
    {
        YDKPtr<YOSList> listedOnes;
        ASSERT_TRUE(m_manager->GetSerializers(direction, 0, 0xC00, &listedOnes, 1));
        bool listed = false;
        YOSInterface* one = nullptr;
        while (listedOnes->PopHead(&one))
        {
            // The loop goes on after a match instead of breaking off, because each popped item
            // brings a reference that has to be released. The cast makes both sides pointers to
            // the same base, so identity is what is compared.
            listed = listed || one == static_cast<YOSInterface*>(serializer);
            one->Release();
        }
        EXPECT_TRUE(listed) << direction;
    }
    YDKPtr<YOMSerializer> reader;
    // 0x800 is one of the two bits in the 0xC00 that the serializer reports, so a request for one
    // of them has to find it too.
    EXPECT_TRUE(m_manager->FindSerializerFor(L"iwb", YOM_SERIALIZER_READ, 0x800, &reader));
    reader.Release();

    EXPECT_TRUE(m_module->HasInterface(IID_YOMSerializer));
    // The module answers for the serializer alone, neither for the object factory it works with
    // nor for its own conversion factory.
    EXPECT_FALSE(m_module->HasInterface(IID_YOMObjectFactory));
    EXPECT_FALSE(m_module->HasInterface(IID_YOSBECTABectaConversionFactory));
    YDKPtr<YOSString> name;
    ASSERT_TRUE(m_module->GetName(&name));
    EXPECT_STREQ(L"iwbserializer", name->GetBuffer());

    YDKPtr<YOMSerializer> found;
    // The lookup has to ignore a leading dot and the case of the letters, so an extension cut from
    // a file name can be passed as it is.
    ASSERT_TRUE(m_manager->FindSerializer(L".IWB", &found));
    EXPECT_EQ(serializer, found.Get());
    // The reference is given back before the shutdown, and the pointer is then free to receive the
    // next lookup. The raw serializer pointer must not be used from here on, since the module lets
    // go of its object in Shutdown.
    found.Release();
    m_module->Shutdown();
    EXPECT_FALSE(m_manager->FindSerializer(L"iwb", &found));
    EXPECT_EQ(nullptr, m_module->GetSerializer());
    // A second start registers it again.
    ASSERT_TRUE(m_module->Initialize());
    EXPECT_TRUE(m_manager->FindSerializer(L"iwb", &found));
}

TEST_F(SaveTest, LessonsSavedOnTwoThreadsAtOnceAreTheFilesOfOneAfterTheOther)
{
    YDKPtr<YOMDocument> first = Lesson();
    // The second lesson differs from the first in page count, colour and objects, so anything the
    // two saves share by mistake shows up as a difference from the files saved one at a time
    // below.
    YDKPtr<YOMDocument> second = Document(m_factory, {iwbtest::LessonPage(m_factory, 0xFF102030u,
                                                                          {iwbtest::Stroke(m_factory, 5, 5, 0xFF00FF00u, 2, 255).Get(),
                                                                           iwbtest::Ellipse(m_factory, 1, 2, 30, 40, 10).Get()})
                                                          .Get()});
    ASSERT_EQ(0u, Save({first.Get()}, m_home + "/a1.iwb"));
    ASSERT_EQ(0u, Save({second.Get()}, m_home + "/b1.iwb"));
    for (int round = 0; round < 5; ++round)
    {
        // 9 is not the success code, so a slot that its thread did not fill fails the check. Each
        // thread writes its own slot, and both are read after the joins, so no lock is needed.
        uint32_t codes[2] = {9, 9};
        std::thread a([&] { codes[0] = Save({first.Get()}, m_home + "/a2.iwb"); });
        std::thread b([&] { codes[1] = Save({second.Get()}, m_home + "/b2.iwb"); });
        // Both joins come before the ASSERTs. An ASSERT returns from the test, and destroying a
        // thread that has not been joined ends the whole program.
        a.join();
        b.join();
        ASSERT_EQ(0u, codes[0]);
        ASSERT_EQ(0u, codes[1]);
        // Entry by entry: each entry carries the time of its save.
        EXPECT_TRUE(yoreltest::ReadZipEntries(m_home + "/a1.iwb") == yoreltest::ReadZipEntries(m_home + "/a2.iwb"))
            << round;
        EXPECT_TRUE(yoreltest::ReadZipEntries(m_home + "/b1.iwb") == yoreltest::ReadZipEntries(m_home + "/b2.iwb"))
            << round;
    }
}

TEST_F(SaveTest, MediaAndPicturesOfEveryKind)
{
    // A recorded drawing goes as a picture of its own size.
    YDKPtr<YGSGraphics> recording;
    ASSERT_TRUE(g_oGraphicsFactory->CreateGroupGraphics(30, 20, &recording));
    recording->FillRectangle(0, 0, 30, 20, 0xFF3060C0u);
    YDKPtr<YGSImage> drawing;
    ASSERT_TRUE(recording->QueryInterface(IID_YGSVectorImage, drawing.Receive()));
    YDKPtr<YOMObject> drawn, film;
    // The object is 60 x 40 on the page while the recording is 30 x 20. The PNG is expected at 30
    // x 20, so the recording's size decides and not the box it is shown in.
    ASSERT_TRUE(m_factory->CreateImage(nullptr, 0, 0, 60, 40, 0.0f, drawing, &drawn));
    // A video whose file is gone.
    const iwbtest::LessonMedia media = iwbtest::WriteLessonMedia(m_home);
    ASSERT_TRUE(m_factory->CreateMultimedia(100, 100, 200, 200, 0.0f, iwbtest::Clip(m_multimedia, media.video, L"mp4"),
                                            nullptr, 255, &film));
    // The clip is made while the file still exists and the file goes afterwards, so the loss is
    // first met during the save. It does not fail the save: the result stays 0, and one logged
    // error names the object.
    ASSERT_EQ(0, ::unlink(media.video.c_str()));
    YDKPtr<YOMDocument> lesson = Document(m_factory, {iwbtest::LessonPage(m_factory, YOM_COLOR_NONE,
                                                                          {drawn.Get(), film.Get()})
                                                          .Get()});
    const std::string file = m_home + "/media.iwb";
    ASSERT_EQ(0u, Save({lesson.Get()}, file));
    const Outcome python = CheckPackage(file, {"--pages", "1", "--missing", "videos/video1.mp4"}, {"images/image1.png"});
    EXPECT_EQ(0, python.status) << python.output;
    yoreltest::WriteFile(m_home + "/drawing.png", Entry(file, "images/image1.png"));
    EXPECT_EQ(0u, RunTool({"file", "-b", m_home + "/drawing.png"}).output.find("PNG image data, 30 x 20"));
    EXPECT_EQ(1u, yoreltest::ErrorsHolding("object " + std::to_string(film->GetId()) + " ").size());
}

TEST_F(SaveTest, AnExtensionMergedIntoAnEarlierOneStillWritesTheElement)
{
    YDKPtr<YOSIWBObjectFactory> factory;
    factory.Attach(new YOSIWBObjectFactory());
    YDKPtr<YOSBECTABectaConversionFactory> conversion;
    conversion.Attach(new YOSBECTABectaConversionFactory(factory));
    yoreltest::ExpectInterfaceContract(conversion, {IID_YOSBECTABectaConversionFactory});
    YOM_BECTA_SAVE_CONTEXT context;
    // Here 0 means success, unlike the m_factory calls around it, whose results are true on
    // success.
    ASSERT_EQ(0, factory->CreateDocument(true, &context.document));
    YDKPtr<YOMObject> locked = Tagged(iwbtest::Rectangle(m_factory, 0, 0, 5, 5), L"LOCKED", iwbtest::Mark());
    YDKPtr<YOMObject> cloned = Tagged(iwbtest::Rectangle(m_factory, 0, 0, 5, 5), L"CLONE", iwbtest::Mark());
    YDKPtr<YOSIWBObject> first, second;
    ASSERT_TRUE(conversion->ConvertRectangle(&first, locked, context));
    // The second element gets the first one's id.
    context.document->Counters().Reset();
    ASSERT_TRUE(conversion->ConvertRectangle(&second, cloned, context));
    ASSERT_FALSE(second.IsNull());
    YDKPtr<YOSIWBSvgExtension> merged = context.document->FindExtension(YOSIWBDocument::kElement, YDKString(L"rect0"));
    ASSERT_FALSE(merged.IsNull());
    // The cast is unchecked. It rests on the lookup above having asked for kElement, so the two
    // have to be changed together.
    YOSIWBElementExt* values = static_cast<YOSIWBElementExt*>(merged.Get());
    // The lock comes from the first rectangle and replicate from the second. Both being set shows
    // that the merge neither replaced the earlier values nor lost the later ones.
    EXPECT_EQ(1, values->locked);
    EXPECT_EQ(1, values->replicate);
}

// The schema is the project's reading of the format: what other programs
// write passes it as well as what we write.
TEST(InterchangeSchema, FilesOfOtherWritersPassIt)
{
    // These are stored files, so no core or serializer is needed and a plain TEST does.
    for (const char* fixture : {"other_writer.xml", "golden_content.xml"})
    {
        const Outcome outcome = iwbtest::ValidateContent(std::string(IWB_MODEL_TEST_DATA) + "/iwb/" + fixture);
        EXPECT_EQ(0, outcome.status) << fixture << ": " << outcome.output;
    }
}
} // namespace
