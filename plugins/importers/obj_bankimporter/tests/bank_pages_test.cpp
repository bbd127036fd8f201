// The "zip" serializer and its module in this process, on a core that loads
// the object model and the graphics plug-in from a test installation:
// packages zipped by Python become documents of one page per question.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "BankTestSupport.h"
#include "FakeMultimedia.h"
#include "FileTestHelpers.h"
#include "RecordingLogger.h"
#include "SerializerModuleTest.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YDKPlatform.h"
#include "YDKXMLUtils.h"
#include "YOMBankimporterImpl.h"
#include "YOMBankimporterModule.h"
#include "YOSXML.h"
#include "YorelTestSupport.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMObjectModel.h"

namespace
{
namespace fs = std::filesystem;

// Pool() puts one file element per image in the place of %FILES%. The base "res" makes the href
// 1.png stand for the entry res/1.png.
const char kManifest[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<manifest><resources><resource file="pool.dat" baseurl="res">%FILES%</resource></resources></manifest>)";

// A PNG signature and header of a picture 40000 pixels wide: refused before
// any pixel is decoded.
std::string HugePng()
{
    // The lengths are given because the literals hold zero bytes, at which a plain conversion to a
    // string would stop. The first part is 8 bytes of signature and the header chunk of 4 + 4 + 13
    // + 4 bytes, 33 in all; the width 0x9c40 is 40000 and the height 1. The end chunk of 12 bytes
    // follows at once, with no pixel data between them.
    return std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x9c\x40\0\0\0\x01\x08\x02\0\0\0\x2c\x32\x9e\x0b", 33) +
           std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12);
}

// The installation's vote question clip: media of type "yvq" in a file, a
// preview of 100 x 80.
class VoteClip final : public yoreldouble::Counted<YMSMultimediaClip, YOSObject>
{
public:
    VoteClip(std::wstring file, YGSImage* preview) : m_file(std::move(file)), m_preview(preview) {}
    YOSBOOL Clone(YOSObject** out) override
    {
        *out = new VoteClip(m_file, m_preview);
        return 1;
    }
    // Equal means the very same object, so a clone does not compare equal to its source.
    int32_t Compare(YOSObject* other) override { return other == this ? 0 : 1; }
    const YOSIID* GetTypeId() override { return &IID_YMSMultimediaClip; }
    YOSBOOL GetType(YOSString** out) override { return g_oObjectFactory->CreateString(L"yvq", out); }
    YOSBOOL GetFileName(YOSString** out) override { return g_oObjectFactory->CreateString(m_file.c_str(), out); }
    // Lends the preview without a Retain: it remains the clip's, and the caller must not release
    // it.
    uint32_t GetPreviewImage(YGSImage** out, const wchar_t*) override
    {
        *out = m_preview.Get();
        return 0;
    }

private:
    std::wstring m_file;
    YDKPtr<YGSImage> m_preview;
};

// A multimedia system that knows the vote question clip and whose players
// describe one serialisable property, the question.
class VoteMultimedia final : public yoreldouble::Counted<YMSMultimediaFactory>
{
public:
    explicit VoteMultimedia(YMSMultimediaClip* clip) : m_clip(clip) {}
    // Makes no clip from a file, so the vote question clip can be had from this factory through
    // FindClip alone.
    YOSBOOL CreateClip(const wchar_t*, const wchar_t*, const wchar_t*, uint32_t, YMSMultimediaClip** out) override
    {
        *out = nullptr;
        return 0;
    }
    // Knows one id, compared byte by byte; for any other the out pointer is cleared and the call
    // fails.
    YOSBOOL FindClip(const YOSGUID& id, YMSMultimediaClip** out) override
    {
        *out = nullptr;
        if (std::memcmp(&id, &kYOMVoteQuestionClipId, sizeof id) != 0)
            return 0;
        *out = m_clip.Get();
        (*out)->Retain();
        // The caller has a reference of its own by now, taken in the line above, while m_clip
        // keeps the factory's.
        return 1;
    }
    YOSBOOL CreatePlayer(YMSMultimediaPlayer** out) override
    {
        fakemultimedia::FakePlayer* player = new fakemultimedia::FakePlayer();
        // A size unlike that of the object on the page, so the size a player is asked to draw at
        // can be told from its own.
        player->width = player->height = 1000;
        // Two serialisable properties, of which the first alone is marked as not read-only. The
        // importer is expected to set that one and to leave YM_FIXED alone, which the clip test
        // checks.
        player->properties[L"YM_PROPERTIES"] =
            L"<PROPERTIES><PROPERTY NAME=\"YM_VOTE_QUESTION\" READ_ONLY=\"FALSE\" SERIALIZE=\"TRUE\" TYPE=\"XML\"/>"
            L"<PROPERTY NAME=\"YM_FIXED\" SERIALIZE=\"TRUE\"/></PROPERTIES>";
        // A second reference: one goes to the caller through out, the other to the list below by
        // Attach, which adds none. So a player can still be examined after the importer has let go
        // of it.
        player->Retain();
        players.push_back(YDKPtr<fakemultimedia::FakePlayer>());
        players.back().Attach(player);
        *out = player;
        return 1;
    }

    // In the order of their making, one for each page, so players[1] is that of the second page.
    std::vector<YDKPtr<fakemultimedia::FakePlayer>> players;

private:
    YDKPtr<YMSMultimediaClip> m_clip;
};

// Loads packages through the registered serializer and looks at the finished documents, with a
// recording logger in place of the kit's own for as long as a test runs.
class BankPages : public yoreltest::SerializerModuleTest<YOMBankimporterModule>
{
protected:
    static void SetUpTestSuite()
    {
        // One core serves all tests of the suite; it is asked for the two factories that building
        // pages needs, the object model's and the graphics'.
        s_core = new yoreltest::RunningCore({IID_YOMObjectFactory, IID_YGSGraphicsFactory});
    }

    void SetUp() override
    {
        // The base goes first, as the next line builds on its m_home.
        yoreltest::SerializerModuleTest<YOMBankimporterModule>::SetUp();
        m_scratch = fs::path(m_home) / "bank";
        fs::create_directories(m_scratch);
        // The old logger is kept before the global one is replaced, so that TearDown can put it
        // back.
        m_kept = g_oDebug;
        g_oDebug.Assign(&m_logger);
    }
    void TearDown() override
    {
        // Before the base's TearDown, so that its messages go to the old logger, and before the
        // fixture ends, because the global must not point to m_logger once that member is gone.
        g_oDebug = m_kept;
        yoreltest::SerializerModuleTest<YOMBankimporterModule>::TearDown();
    }

    fs::path Zip(const fs::path& folder, const std::string& name)
    {
        const fs::path archive = m_scratch / (name + ".zip");
        EXPECT_TRUE(banktest::ZipFolder(folder, archive)) << folder;
        return archive;
    }
    // The name stands for both the folder below BANK_FIXTURES and the archive made from it.
    fs::path Fixture(const std::string& name) { return Zip(fs::path(BANK_FIXTURES) / name, name); }
    // A package of the files (name → bytes).
    fs::path Package(const std::string& name, const std::map<std::string, std::string>& files)
    {
        return banktest::ZipFiles(m_scratch, name, files);
    }
    // The images are given as name → bytes. Each is entered twice, as a file element of the
    // manifest and as an entry below res/, since an image is looked up through the manifest.
    // Without images the marker is replaced by nothing.
    fs::path Pool(const std::string& name, const std::string& list, const std::string& questions,
                  std::map<std::string, std::string> images = {})
    {
        std::string files;
        for (const auto& image : images)
            files += "<file href=\"" + image.first + "\"/>";
        std::string manifest = kManifest;
        // 7 is the length of %FILES%.
        manifest.replace(manifest.find("%FILES%"), 7, files);
        std::map<std::string, std::string> all = {
            {"imsmanifest.xml", manifest},
            {"pool.dat", "<POOL><QUESTIONLIST>" + list + "</QUESTIONLIST>" + questions + "</POOL>"}};
        for (const auto& image : images)
            all["res/" + image.first] = image.second;
        return Package(name, all);
    }

    // The vote question element as text.
    static std::wstring QuestionXml(YOMObject* object)
    {
        // The element is cloned before it is put into a document of its own for writing, so the
        // object's metadata stays as it was.
        YDKPtr<YOSObject> value, copy;
        YDKPtr<YOSXMLNode> node;
        YDKPtr<YOSXMLDocument> holder;
        YDKPtr<YOSString> text;
        if (object == nullptr || !object->GetMetadata(L"YM_VOTE_QUESTION", &value) || value.IsNull() ||
            !value->Clone(&copy) || !copy->QueryInterface(IID_YOSXMLNode, node.Receive()) ||
            !g_oXMLFactory->CreateDocument(&holder) || !holder->AppendChild(node) ||
            !YDKXMLToString(holder, &text) || text.IsNull())
            return L"<none>";
        // Without the writer's indentation (CDATA holds bare line feeds).
        std::wstring xml;
        // Drops each CR LF together with the blanks after it: of ">\r\n  <TEXT>" there remains
        // "><TEXT>". The inner loop stops on the last blank, and the outer one steps past it. A
        // line feed without a CR, as in "One\nTwo", is copied.
        for (const wchar_t* p = text->GetBuffer(); *p != 0; ++p)
            if (p[0] == L'\r' && p[1] == L'\n')
                for (p += 1; p[1] == L' '; ++p)
                    ;
            else
                xml += *p;
        // Takes away what the writer leaves after the last element, so the golden texts can end
        // with </QUESTION>.
        while (!xml.empty() && (xml.back() == L'\n' || xml.back() == L' '))
            xml.pop_back();
        return xml;
    }

    // Gives the corners through pointers, since ASSERT_TRUE needs a function without a result. The
    // angle is fetched and not checked.
    static void Corners(YOMObject* object, float* x1, float* y1, float* x2, float* y2)
    {
        YOSPOINT a{}, b{};
        float angle = 0;
        ASSERT_TRUE(object->GetGeometry(&a, &b, &angle));
        *x1 = a.x;
        *y1 = a.y;
        *x2 = b.x;
        *y2 = b.y;
    }

    fs::path m_scratch;
    yoreltest::RecordingLogger m_logger;
    YDKPtr<YOSDebug> m_kept;
};

// Checks what other code finds when it asks the manager for "zip", and that the entry goes away
// with the module.
TEST_F(BankPages, TheModuleRegistersAReadOnlySerializerOfZipPackages)
{
    EXPECT_TRUE(m_module->HasInterface(IID_YOMSerializer));
    YDKPtr<YOSString> name;
    ASSERT_TRUE(m_module->GetName(&name));
    EXPECT_STREQ(L"bankimporter", name->GetBuffer());
    YDKPtr<YOMSerializer> found;
    ASSERT_TRUE(m_manager->FindSerializer(L"zip", &found));
    // The manager hands out the module's own serializer and not a second one.
    EXPECT_EQ(found.Get(), Serializer());
    EXPECT_STREQ(L"Blackboard 6.0-7.0 Files (zip)", found->GetDescription());
    EXPECT_EQ(1u, found->GetCapabilities());
    EXPECT_EQ(0xC00u, found->GetFlags(YOM_SERIALIZER_READ));
    yoreltest::ExpectInterfaceContract(found, {IID_YOMSerializer});
    YDKPtr<YOSList> list;
    g_oObjectFactory->CreateList(&list);
    // Saving is refused with the code 2, and the next check makes sure that no file was begun.
    EXPECT_EQ(2u, found->Save(list, YDKFromUTF8((m_home + "/out.zip").c_str()).c_str(), 0, 0, nullptr, nullptr, 0));
    EXPECT_FALSE(yoreltest::PathExists(m_home + "/out.zip"));

    // Shut down here and not in TearDown, to see the registration go.
    m_module->Shutdown();
    // "found" still holds the serializer, so a failing search shows that the entry was withdrawn
    // and not merely that the object had died.
    YDKPtr<YOMSerializer> gone;
    EXPECT_FALSE(m_manager->FindSerializer(L"zip", &gone));
    m_module.reset();
}

TEST_F(BankPages, EveryImportableQuestionBecomesOnePageInKeyOrder)
{
    const YDKPtr<YOMDocument> document = LoadDocument(Fixture("basic"));
    ASSERT_FALSE(document.IsNull());
    // Fatal, as the loop below fetches pages 0 to 2.
    ASSERT_EQ(3u, document->GetChildCount());
    EXPECT_EQ(0, document->GetActiveChildIndex());

    // q1, q2, q10: golden metadata, CDATA texts, CORRECT once.
    const std::vector<std::wstring> golden = {
        L"<QUESTION TYPE=\"ABCDE\" WEIGHT=\"250\" ANIMATION=\"CIRCLE\"><TEXT><![CDATA[One\nTwo $5 & \u263a &bogus; "
        L"\u00e9]]></TEXT><ANSWER><![CDATA[w1]]></ANSWER><ANSWER><![CDATA[w2]]></ANSWER><ANSWER><![CDATA[w3]]>"
        L"</ANSWER><ANSWER><![CDATA[w4]]></ANSWER><ANSWER CORRECT=\"YES\"><![CDATA[right]]></ANSWER></QUESTION>",
        L"<QUESTION TYPE=\"TF\" WEIGHT=\"1\" ANIMATION=\"CIRCLE\"><TEXT><![CDATA[Cats can climb trees.]]></TEXT>"
        L"<ANSWER><![CDATA[True]]></ANSWER><ANSWER CORRECT=\"YES\"><![CDATA[False]]></ANSWER></QUESTION>",
        L"<QUESTION TYPE=\"ABCD\" WEIGHT=\"2\" ANIMATION=\"CIRCLE\"><TEXT><![CDATA[Which animal is this? (see image "
        L"1)]]></TEXT><ANSWER><![CDATA[Fox]]></ANSWER><ANSWER CORRECT=\"YES\"><![CDATA[Robin]]></ANSWER><ANSWER>"
        L"<![CDATA[Cardinal (see image 2)]]></ANSWER><ANSWER><![CDATA[Ladybird]]></ANSWER></QUESTION>",
    };
    // Five answers give the type ABCDE, four ABCD, and a true/false question TF. An image within a
    // text becomes "(see image n)", counted through the whole question: in q10 the question's
    // picture is 1 and that of the third answer 2. The three text items of q2 are joined by blanks
    // here.
    for (uint32_t i = 0; i < 3; ++i)
    {
        const std::vector<YDKPtr<YOMObject>> objects = Objects(document, i);
        ASSERT_FALSE(objects.empty()) << i;
        // The vote question object is the first on every page; pictures and captions follow it.
        YOMObject* vote = objects[0];
        EXPECT_EQ(YOM_OBJECT_MULTIMEDIA, vote->GetType());
        EXPECT_EQ(golden[i], QuestionXml(vote)) << i;
        // 320 x 240 at (12, 12), the second corner then enlarged by 1.2.
        float x1, y1, x2, y2;
        Corners(vote, &x1, &y1, &x2, &y2);
        EXPECT_FLOAT_EQ(12, x1);
        EXPECT_FLOAT_EQ(12, y1);
        // The corner is enlarged, not the size: 12 + 320 = 332, times 1.2 gives 398.4. As the
        // first corner stays at 12, the object ends up 386.4 wide.
        EXPECT_FLOAT_EQ(332 * 1.2f, x2);
        EXPECT_FLOAT_EQ(252 * 1.2f, y2);
        // A media object without media, of the vote question type.
        YDKPtr<YOMMultimediaObject> media;
        ASSERT_TRUE(vote->QueryInterface(IID_YOMMultimediaObject, media.Receive()));
        YDKPtr<YOSString> type, path;
        ASSERT_TRUE(media->GetMediaType(&type));
        EXPECT_STREQ(L"yvq", type->GetBuffer());
        media->GetMediaSource(&path, nullptr);
        // No string and an empty one both count as no source.
        EXPECT_TRUE(path.IsNull() || path->GetLength() == 0);
        YDKPtr<YGSImage> preview;
        ASSERT_TRUE(media->GetPreviewImage(&preview));
        // This test installs no multimedia, so the preview is the drawn card with its fixed width.
        EXPECT_EQ(kYOMBankCardWidth, preview->GetWidth());
    }
    // Pages without images hold the vote question object alone.
    EXPECT_EQ(1u, Objects(document, 0).size());
    EXPECT_EQ(1u, Objects(document, 1).size());

    // One line for the left-out classes, one for the drawn card; a file
    // that is no image is passed over quietly.
    EXPECT_EQ(2u, m_logger.Count(L"1 Question bank"));
    EXPECT_EQ(1u, m_logger.Count(L"questions left out"));
    EXPECT_EQ(1u, m_logger.Count(L"class QUESTION_MULTIPLEANSWER"));
    EXPECT_EQ(1u, m_logger.Count(L"class QUESTION_ESSAY"));
    EXPECT_EQ(1u, m_logger.Count(L"class QUESTION_MATCH"));
    EXPECT_EQ(1u, m_logger.Count(L"drawn card"));
    // rfind from position 0 can match at the start alone, so this says that no record begins with
    // "2 ", the mark that the line on the oversized image carries in a later test.
    for (const std::wstring& record : m_logger.Records())
        EXPECT_NE(0u, record.rfind(L"2 ", 0)) << record;
}

// Looks at the third page, that of q10, which has one picture in the question and one in the third
// answer.
TEST_F(BankPages, PicturesOfTheQuestionAndOfTheThirdOfFourAnswersAreLaidOut)
{
    const YDKPtr<YOMDocument> document = LoadDocument(Fixture("basic"));
    ASSERT_FALSE(document.IsNull());
    // Six objects in a fixed order, which the indices below rely on.
    const std::vector<YDKPtr<YOMObject>> objects = Objects(document, 2);
    // Vote question; question picture and caption; label C, picture, caption.
    ASSERT_EQ(6u, objects.size());
    EXPECT_EQ(YOM_OBJECT_IMAGE, objects[1]->GetType());
    EXPECT_EQ(YOM_OBJECT_TEXT, objects[2]->GetType());
    EXPECT_EQ(YOM_OBJECT_IMAGE, objects[3]->GetType());
    EXPECT_EQ(YOM_OBJECT_IMAGE, objects[4]->GetType());
    EXPECT_EQ(YOM_OBJECT_TEXT, objects[5]->GetType());

    float x1, y1, x2, y2;
    // The question's 40 x 30 picture: one cell of the question area, not
    // enlarged, centred vertically with its caption above it.
    Corners(objects[1], &x1, &y1, &x2, &y2);
    // A picture smaller than its cell keeps its 40 x 30 and stands at the cell's left edge.
    EXPECT_FLOAT_EQ(10, x1);
    EXPECT_FLOAT_EQ(40, x2 - x1);
    EXPECT_FLOAT_EQ(30, y2 - y1);
    float cx1, cy1, cx2, cy2;
    Corners(objects[2], &cx1, &cy1, &cx2, &cy2);
    EXPECT_FLOAT_EQ(10, cx1);
    // The caption takes the full width of the cell, 10 to 495, and not that of the picture.
    EXPECT_FLOAT_EQ(10 + 485, cx2);
    EXPECT_GT(y1, cy1);
    // Caption and picture are centred as one block, from the caption's top to the picture's
    // bottom. The cell runs from 400 to 755 - 10 = 745, so the middle is at 572.5.
    EXPECT_NEAR((400 + 755 - 10) / 2.0f, (cy1 + y2) / 2, 1.0f);

    // Rows of 182 from 0: the third at 364, its label at x 550 centred in it.
    Corners(objects[3], &x1, &y1, &x2, &y2);
    EXPECT_FLOAT_EQ(550, x1);
    // Two rows of 182 lie above, so the third runs from 364 to 546 and has its middle at 455.
    EXPECT_FLOAT_EQ(364 + 91, (y1 + y2) / 2);
    // Kept because the next call overwrites x2; the picture starts 10 to the right of the label.
    const float labelRight = x2;
    Corners(objects[4], &x1, &y1, &x2, &y2);
    EXPECT_FLOAT_EQ(labelRight + 10, x1);
    EXPECT_FLOAT_EQ(20, x2 - x1);
    // Caption and picture share the row, so the picture starts below the row's top and ends before
    // the next row.
    EXPECT_GT(y1, 364);
    EXPECT_LT(y2, 546);
}

// Covers the grid that several question pictures need, the letters of a true/false question, and
// the counting of images.
TEST_F(BankPages, ThreeQuestionPicturesTakeTwoRowsAndTrueFalseAnswersTheirLetters)
{
    const std::string red = yoreltest::ReadFile(std::string(BANK_FIXTURES) + "/basic/res00001/red.png");
    const std::string blue = yoreltest::ReadFile(std::string(BANK_FIXTURES) + "/basic/res00001/blue.PNG");
    // Both answers use 4.png, so four files give five uses.
    const fs::path archive = Pool(
        "three", "<QUESTION id=\"q1\" class=\"QUESTION_TRUEFALSE\"/>",
        "<QUESTION_TRUEFALSE id=\"q1\"><BODY><TEXT>Three &lt;img src=\"1.png\"&gt;&lt;img src=\"2.png\"&gt;"
        "&lt;img src=\"3.png\"&gt;</TEXT></BODY>"
        "<ANSWER id=\"a\"><TEXT>Yes &lt;img src=\"4.png\"&gt;</TEXT></ANSWER>"
        "<ANSWER id=\"b\"><TEXT>No &lt;img src=\"4.png\"&gt;</TEXT></ANSWER>"
        "<GRADABLE><CORRECTANSWER answer_id=\"b\"/></GRADABLE></QUESTION_TRUEFALSE>",
        {{"1.png", red}, {"2.png", red}, {"3.png", red}, {"4.png", blue}});
    const YDKPtr<YOMDocument> document = LoadDocument(archive);
    ASSERT_FALSE(document.IsNull());
    const std::vector<YDKPtr<YOMObject>> objects = Objects(document, 0);
    // Vote; three pictures with captions; per answer a label, picture, caption.
    ASSERT_EQ(1u + 6 + 3 + 3, objects.size());
    // Cells of 237.5 x 167.5 in two rows: (10, 400), (257.5, 400), (10, 577.5).
    const float lefts[] = {10, 257.5f, 10}, tops[] = {400, 400, 577.5f};
    // Picture i is object 1 + 2i and its caption 2 + 2i, so the third pair is 5 and 6. Cells are
    // 10 apart: 10 + 237.5 + 10 = 257.5 across and 400 + 167.5 + 10 = 577.5 down.
    for (int i = 0; i < 3; ++i)
    {
        float x1, y1, x2, y2;
        Corners(objects[2 + 2 * i], &x1, &y1, &x2, &y2); // the caption keeps its cell's box
        EXPECT_FLOAT_EQ(lefts[i], x1) << i;
        EXPECT_FLOAT_EQ(lefts[i] + 237.5f, x2) << i;
        EXPECT_GT(y1, tops[i]) << i;
        EXPECT_LT(y1, tops[i] + 167.5f) << i;
        Corners(objects[1 + 2 * i], &x1, &y1, &x2, &y2);
        EXPECT_FLOAT_EQ(lefts[i], x1) << i;
        // The pictures are not enlarged to the width of their cells either.
        EXPECT_FLOAT_EQ(40, x2 - x1) << i;
    }
    // Two answer rows of 250 from 127, the letters T and F at x 550.
    for (int i = 0; i < 2; ++i)
    {
        float x1, y1, x2, y2;
        // The answers begin at object 7 with three each, so the labels are 7 and 10. Their rows
        // have their middles at 252 and 502.
        Corners(objects[7 + 3 * i], &x1, &y1, &x2, &y2);
        EXPECT_FLOAT_EQ(550, x1) << i;
        EXPECT_FLOAT_EQ(127 + 250 * i + 125, (y1 + y2) / 2) << i;
    }
    EXPECT_NE(std::wstring::npos,
              QuestionXml(objects[0]).find(L"Three (see image 1) (see image 2) (see image 3)]]>"));
    // Images are numbered by use and not by file: the second answer shows the same 4.png as the
    // first and still gets the number 5.
    EXPECT_NE(std::wstring::npos, QuestionXml(objects[0]).find(L"<![CDATA[Yes (see image 4)]]>"));
    EXPECT_NE(std::wstring::npos, QuestionXml(objects[0]).find(L"<ANSWER CORRECT=\"YES\"><![CDATA[No (see image 5)]]>"));

    // The page as a teacher sees it, kept to look at.
    YDKPtr<YOMObject> page;
    ASSERT_TRUE(document->GetChild(0, &page));
    YDKPtr<YGSGraphics> surface;
    ASSERT_TRUE(g_oGraphicsFactory->CreateBitmapImage(1024, 768, &surface));
    // The page is drawn over white, since a new surface need not be.
    surface->FillRectangle(0, 0, 1024, 768, 0xFFFFFFFFu);
    page->Draw(surface, 0);
    YGSBitmapImage* picture = nullptr; // the surface's
    ASSERT_TRUE(surface->GetImage(&picture));
    ::mkdir(BANK_SCREENSHOTS, 0755);
    const std::string kept = std::string(BANK_SCREENSHOTS) + "/bank-question-page.png";
    // Saving is what is checked. The result of mkdir above is not, because the folder may be there
    // already.
    EXPECT_TRUE(YDKSaveImageToFile(picture, YDKFromUTF8(kept.c_str()).c_str()));
}

// The other tests use pictures that fit; here one has to be made smaller, and in the last and
// lowest of the rows.
TEST_F(BankPages, ATallPictureOfTheFifthAnswerIsScaledIntoItsRow)
{
    // A picture of 10 x 400 (taller than any row) in the last of five answers.
    YDKPtr<YGSGraphics> drawing;
    // Drawn here so that its proportions, 1 to 40, are known exactly to the check below.
    ASSERT_TRUE(g_oGraphicsFactory->CreateBitmapImage(10, 400, &drawing));
    drawing->FillRectangle(0, 0, 10, 400, 0xFF3A7BD5u);
    YGSBitmapImage* drawn = nullptr; // the surface's
    ASSERT_TRUE(drawing->GetImage(&drawn));
    const std::string png = m_home + "/tall.png";
    // The picture goes through a real PNG file, whose bytes are then packed as res/tall.png.
    ASSERT_TRUE(YDKSaveImageToFile(drawn, YDKFromUTF8(png.c_str()).c_str()));
    std::string answers;
    // Answers w1 to w5, with the image tag in the fifth alone. The others get no label, picture or
    // caption.
    for (int i = 1; i <= 5; ++i)
        answers += "<ANSWER id=\"a" + std::to_string(i) + "\"><TEXT>w" + std::to_string(i) +
                   (i == 5 ? " &lt;img src=\"tall.png\"/&gt;" : "") + "</TEXT></ANSWER>";
    const fs::path archive = Pool("tall", "<QUESTION id=\"q1\" class=\"QUESTION_MULTIPLECHOICE\"/>",
                                  "<QUESTION_MULTIPLECHOICE id=\"q1\"><BODY><TEXT>Which?</TEXT></BODY>" + answers +
                                      "<GRADABLE><CORRECTANSWER answer_id=\"a5\"/></GRADABLE>"
                                      "</QUESTION_MULTIPLECHOICE>",
                                  {{"tall.png", yoreltest::ReadFile(png)}});
    const YDKPtr<YOMDocument> document = LoadDocument(archive);
    ASSERT_FALSE(document.IsNull());
    const std::vector<YDKPtr<YOMObject>> objects = Objects(document, 0);
    ASSERT_EQ(4u, objects.size()); // vote, label E, picture, caption
    // Rows of 150 from 8: the fifth at 608, the letter E centred in it.
    float x1, y1, x2, y2;
    Corners(objects[1], &x1, &y1, &x2, &y2);
    EXPECT_FLOAT_EQ(550, x1);
    // 8 + 4 x 150 = 608 is the top of the fifth row, and half a row more gives 683.
    EXPECT_FLOAT_EQ(608 + 75, (y1 + y2) / 2);
    // The cell is 140 high; picture and caption fill it, the picture keeps
    // its proportions.
    float px1, py1, px2, py2, cx1, cy1, cx2, cy2;
    Corners(objects[2], &px1, &py1, &px2, &py2);
    Corners(objects[3], &cx1, &cy1, &cx2, &cy2);
    // The caption takes part of the 140, so the picture has to be at least 10 lower than the cell.
    EXPECT_LT(py2 - py1, 140.0f - 10);
    // At 1 to 40 a picture 120 high would be 3 wide; the tolerance leaves room for rounding.
    EXPECT_NEAR((py2 - py1) / 40, px2 - px1, 1.0f);
    EXPECT_NEAR(608, cy1, 0.5f);
    // Caption at the top and picture at the bottom fill the cell from 608 to 748.
    EXPECT_NEAR(608 + 140, py2, 0.5f);
}

// With a multimedia system in place, the object takes its size and its preview from the clip and a
// player instead of from the drawn card.
TEST_F(BankPages, WithTheVoteQuestionClipThePlayerDrawsThePreviewFromTheQuestion)
{
    YDKPtr<YGSGraphics> drawing;
    ASSERT_TRUE(g_oGraphicsFactory->CreateBitmapImage(100, 80, &drawing));
    YGSBitmapImage* drawn = nullptr; // the surface's
    ASSERT_TRUE(drawing->GetImage(&drawn));
    YDKPtr<YOSObject> copy;
    YDKPtr<YGSImage> clipPreview;
    // The image belongs to the drawing surface, so the clip is given a clone, which is held on its
    // own.
    ASSERT_TRUE(drawn->Clone(&copy));
    ASSERT_TRUE(copy->QueryInterface(IID_YGSImage, clipPreview.Receive()));
    const std::string file = m_home + "/vote.yvq";
    yoreltest::WriteFile(file, "vote question clip");
    YDKPtr<VoteClip> clip;
    // Attach takes over the reference the new object starts with and adds none; the same goes for
    // the factory below.
    clip.Attach(new VoteClip(YDKFromUTF8(file.c_str()).c_str(), clipPreview.Get()));
    YDKPtr<VoteMultimedia> multimedia;
    multimedia.Attach(new VoteMultimedia(clip));
    // The global factory is replaced for the load alone and put back before the first assertion on
    // the result, so a failing test does not leave the double behind for the next one.
    YDKPtr<YMSMultimediaFactory> kept = g_oMultimediaFactory;
    g_oMultimediaFactory.Assign(multimedia.Get());
    const YDKPtr<YOMDocument> document = LoadDocument(Fixture("basic"));
    g_oMultimediaFactory = kept;
    ASSERT_FALSE(document.IsNull());
    ASSERT_EQ(3u, document->GetChildCount());
    // One player for each page. "multimedia" still holds the factory, so its players can be looked
    // at after the load.
    ASSERT_EQ(3u, multimedia->players.size());

    const std::vector<YDKPtr<YOMObject>> objects = Objects(document, 1);
    ASSERT_FALSE(objects.empty());
    YOMObject* vote = objects[0];
    // At the clip preview's size, the second corner enlarged by 1.2.
    float x1, y1, x2, y2;
    Corners(vote, &x1, &y1, &x2, &y2);
    EXPECT_FLOAT_EQ(12, x1);
    // The clip's preview of 100 x 80 takes the place of 320 x 240: (12 + 100) x 1.2 = 134.4 and
    // (12 + 80) x 1.2 = 110.4.
    EXPECT_FLOAT_EQ(112 * 1.2f, x2);
    EXPECT_FLOAT_EQ(92 * 1.2f, y2);
    // The player got the question (the one writable serialisable property)
    // at the object's size, and its drawing is the preview.
    fakemultimedia::FakePlayer* player = multimedia->players[1];
    // The size after the enlargement, 134.4 - 12 = 122.4 by 110.4 - 12 = 98.4, and not the clip's
    // 100 x 80.
    EXPECT_FLOAT_EQ(112 * 1.2f - 12, player->askedWidth);
    EXPECT_FLOAT_EQ(92 * 1.2f - 12, player->askedHeight);
    const std::wstring given = player->properties[L"YM_VOTE_QUESTION"];
    EXPECT_NE(std::wstring::npos, given.find(L"<QUESTION TYPE=\"TF\" WEIGHT=\"1\" ANIMATION=\"CIRCLE\">")) << given;
    EXPECT_NE(std::wstring::npos, given.find(L"<![CDATA[Cats can climb trees.]]>")) << given;
    // The property that is not marked as writable was never set.
    EXPECT_EQ(0u, player->properties.count(L"YM_FIXED"));
    EXPECT_EQ(1, player->draws);
    YDKPtr<YOMMultimediaObject> media;
    ASSERT_TRUE(vote->QueryInterface(IID_YOMMultimediaObject, media.Receive()));
    YDKPtr<YGSImage> preview;
    ASSERT_TRUE(media->GetPreviewImage(&preview));
    YDKPtr<YGSBitmapImage> bitmap;
    ASSERT_TRUE(preview->QueryInterface(IID_YGSBitmapImage, bitmap.Receive()));
    // The width of 122.4 cut to whole pixels.
    ASSERT_EQ(122u, bitmap->GetWidth());
    std::vector<uint32_t> pixels(size_t(bitmap->GetWidth()) * bitmap->GetHeight());
    ASSERT_TRUE(bitmap->GetPixelData(pixels.data()));
    // One pixel from the middle of the buffer, compared without its alpha, is enough to recognise
    // the player's picture.
    EXPECT_EQ(player->picture & 0xFFFFFFu, pixels[pixels.size() / 2] & 0xFFFFFFu);
    YDKPtr<YOSString> type;
    ASSERT_TRUE(media->GetMediaType(&type));
    EXPECT_STREQ(L"yvq", type->GetBuffer());
    // The card is not drawn, and not reported, when a player has made the preview.
    EXPECT_EQ(0u, m_logger.Count(L"drawn card"));
}

// A refused package must give its code, add nothing to the caller's list and say so once.
TEST_F(BankPages, BadPackagesGiveTheirCodesAndLeaveTheListAlone)
{
    struct Case
    {
        const char* name;
        fs::path archive;
        uint32_t code;
        const wchar_t* why;
    };
    yoreltest::WriteFile((m_scratch / "plain.zip").string(), "just some text\n");
    const std::string list = "<QUESTION id=\"q1\" class=\"QUESTION_TRUEFALSE\"/>";
    // The question is complete but for its text, which is all blanks and so counts as none. As it
    // is the only one, nothing remains to import.
    const std::string blank = "<QUESTION_TRUEFALSE id=\"q1\"><BODY><TEXT>   </TEXT></BODY>"
                              "<ANSWER id=\"a\"><TEXT>T</TEXT></ANSWER><ANSWER id=\"b\"><TEXT>F</TEXT></ANSWER>"
                              "<GRADABLE><CORRECTANSWER answer_id=\"a\"/></GRADABLE></QUESTION_TRUEFALSE>";
    // The code is 3 when the file is no archive at all, and 4 when it is one that yields no
    // question.
    const std::vector<Case> cases = {
        {"not a zip", m_scratch / "plain.zip", 3, L""},
        {"empty file attribute",
         Package("nofile", {{"imsmanifest.xml", "<manifest><resources><resource file=\"\"/></resources></manifest>"}}),
         4, L""},
        {"every question dropped", Pool("dropped", list, blank), 4, L""},
    };
    for (const Case& c : cases)
    {
        // Each case counts its own records.
        m_logger.Clear();
        YDKPtr<YOSList> read;
        EXPECT_EQ(c.code, Load(c.archive, read)) << c.name;
        EXPECT_EQ(0u, read->GetCount()) << c.name;
        EXPECT_EQ(1u, m_logger.Count(L"imports nothing")) << c.name;
        // One record and no second one: a package whose questions were all dropped gets no
        // separate line on what was left out.
        EXPECT_EQ(1u, m_logger.Records().size()) << c.name;
    }
}

// Both loads read the same archive, so a difference between the documents can come from the import
// alone.
TEST_F(BankPages, TheSamePackageLoadedTwiceGivesEqualDocuments)
{
    const fs::path archive = Fixture("basic");
    const YDKPtr<YOMDocument> first = LoadDocument(archive);
    const YDKPtr<YOMDocument> second = LoadDocument(archive);
    ASSERT_FALSE(first.IsNull());
    ASSERT_FALSE(second.IsNull());
    // Compare gives 0 for equal.
    EXPECT_EQ(0, first->Compare(second));
}

// The header alone tells that the picture is too large. The file has no pixel data, so it could
// not be decoded in any case.
TEST_F(BankPages, AnImageTooLargeIsSkippedBeforeDecodingAndTheQuestionStays)
{
    const fs::path archive =
        Pool("huge", "<QUESTION id=\"q1\" class=\"QUESTION_TRUEFALSE\"/>",
             "<QUESTION_TRUEFALSE id=\"q1\"><BODY><TEXT>Wide &lt;img src=\"wide.png\"/&gt;</TEXT></BODY>"
             "<ANSWER id=\"a\"><TEXT>T</TEXT></ANSWER><ANSWER id=\"b\"><TEXT>F</TEXT></ANSWER>"
             "<GRADABLE><CORRECTANSWER answer_id=\"a\"/></GRADABLE></QUESTION_TRUEFALSE>",
             {{"wide.png", HugePng()}});
    const YDKPtr<YOMDocument> document = LoadDocument(archive);
    ASSERT_FALSE(document.IsNull());
    ASSERT_EQ(1u, document->GetChildCount());
    const std::vector<YDKPtr<YOMObject>> objects = Objects(document, 0);
    // The vote question object by itself: an image that was refused leaves no picture and no
    // caption.
    ASSERT_EQ(1u, objects.size());
    // No "(see image 1)" is written for it, and the blank before the tag is gone as well.
    EXPECT_NE(std::wstring::npos, QuestionXml(objects[0]).find(L"<![CDATA[Wide]]>"));
    // Reported by name, unlike a file that is no image, which the basic package passes over
    // quietly.
    EXPECT_EQ(1u, m_logger.Count(L"2 Question bank: the image \"wide.png\""));
}

// Reads the card's pixels, so it notices a card that was made and left empty, which a check of its
// width would let pass.
TEST_F(BankPages, TheDrawnCardShowsTheQuestionInDarkTextOnWhite)
{
    const YDKPtr<YOMDocument> document = LoadDocument(Fixture("basic"));
    ASSERT_FALSE(document.IsNull());
    const std::vector<YDKPtr<YOMObject>> objects = Objects(document, 1);
    ASSERT_FALSE(objects.empty());
    YDKPtr<YOMMultimediaObject> media;
    ASSERT_TRUE(objects[0]->QueryInterface(IID_YOMMultimediaObject, media.Receive()));
    YDKPtr<YGSImage> card;
    ASSERT_TRUE(media->GetPreviewImage(&card));
    YDKPtr<YGSBitmapImage> bitmap;
    ASSERT_TRUE(card->QueryInterface(IID_YGSBitmapImage, bitmap.Receive()));
    const uint32_t w = bitmap->GetWidth(), h = bitmap->GetHeight();
    std::vector<uint32_t> pixels(size_t(w) * h);
    ASSERT_TRUE(bitmap->GetPixelData(pixels.data()));
    // Dark when every channel is low, with a little more room for blue. Alpha is ignored, as it is
    // for white.
    auto dark = [](uint32_t p) {
        return ((p >> 16) & 0xFF) < 0x80 && ((p >> 8) & 0xFF) < 0x80 && (p & 0xFF) < 0x90;
    };
    auto white = [](uint32_t p) { return (p & 0xFFFFFF) == 0xFFFFFF; };
    // The question's words in the upper half, the answers in the lower.
    size_t upper = 0, lower = 0, paper = 0;
    // Leaves out two pixels along each edge, so a frame would not count as text. The bound is
    // written y + 2 < h because h - 2 would wrap around for an unsigned h below 2.
    for (uint32_t y = 2; y + 2 < h; ++y)
        for (uint32_t x = 2; x + 2 < w; ++x)
        {
            const uint32_t p = pixels[size_t(y) * w + x];
            paper += white(p);
            if (dark(p))
                ++(y < h / 2 ? upper : lower);
        }
    // Low limits that hold for different fonts: some dark pixels in each half, and white over more
    // than half of the card.
    EXPECT_GT(upper, 50u);
    EXPECT_GT(lower, 50u);
    EXPECT_GT(paper, size_t(w) * h / 2);
    ::mkdir(BANK_SCREENSHOTS, 0755);
    const std::string kept = std::string(BANK_SCREENSHOTS) + "/bank-question-card.png";
    EXPECT_TRUE(YDKSaveImageToFile(card, YDKFromUTF8(kept.c_str()).c_str()));
    EXPECT_TRUE(yoreltest::PathExists(kept));
}

// The pages must not depend on the package once they are saved, so they are written as an ink
// file, read into a new list and compared with the originals.
TEST_F(BankPages, TheQuestionsSurviveAnInkLessonSavedAndReopened)
{
    const YDKPtr<YOMDocument> document = LoadDocument(Fixture("basic"));
    ASSERT_FALSE(document.IsNull());
    YDKPtr<YOMSerializer> ink;
    ASSERT_TRUE(m_manager->FindSerializer(L"ink", &ink));
    const std::string path = m_home + "/bank.ink";
    YDKPtr<YOSList> list;
    g_oObjectFactory->CreateList(&list);
    list->AddTail(document.Get());
    // Cleared after the import, so the check at the end sees the records of saving and reopening
    // alone.
    m_logger.Clear();
    ASSERT_EQ(0u, ink->Save(list, YDKFromUTF8(path.c_str()).c_str(), 0, 0, nullptr, nullptr, 0));
    YDKPtr<YOSList> read;
    g_oObjectFactory->CreateList(&read);
    ASSERT_EQ(0u, ink->Load(read, YDKFromUTF8(path.c_str()).c_str(), nullptr, nullptr, 0));
    // The list keeps its reference to the head; the query below gives "reopened" one of its own.
    YOSInterface* head = nullptr; // borrowed
    YDKPtr<YOMDocument> reopened;
    ASSERT_TRUE(read->GetHead(&head));
    ASSERT_TRUE(head->QueryInterface(IID_YOMDocument, reopened.Receive()));
    ASSERT_EQ(3u, reopened->GetChildCount());
    for (uint32_t i = 0; i < 3; ++i)
    {
        const std::vector<YDKPtr<YOMObject>> before = Objects(document, i), after = Objects(reopened, i);
        // Equal counts cover the pictures and captions; the vote question is compared in full.
        // Being fatal, this also guards the index 0 below.
        ASSERT_EQ(before.size(), after.size()) << i;
        EXPECT_EQ(QuestionXml(before[0]), QuestionXml(after[0])) << i;
        YDKPtr<YOMMultimediaObject> media;
        ASSERT_TRUE(after[0]->QueryInterface(IID_YOMMultimediaObject, media.Receive()));
        YDKPtr<YOSString> type;
        ASSERT_TRUE(media->GetMediaType(&type));
        EXPECT_STREQ(L"yvq", type->GetBuffer());
        YDKPtr<YGSImage> preview;
        // The object has no media source to draw from again, so the preview has to come back out
        // of the ink file.
        EXPECT_TRUE(media->GetPreviewImage(&preview)) << i;
    }
    // No media went missing on the way.
    for (const std::wstring& record : m_logger.Records())
        EXPECT_EQ(std::wstring::npos, record.find(L"not found")) << record;
}
} // namespace
