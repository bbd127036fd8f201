// The "notebook" serializer and its module in this process, on a core that
// loads the object model and the graphics plug-in from a test installation:
// fixture notebooks zipped by Python become documents, attached files land
// in the document's unpack folder and nowhere else.
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "FileTestHelpers.h"
#include "NbImportTestSupport.h"
#include "RecordingLogger.h"
#include "RtfReader.h"
#include "SerializerModuleTest.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YOMInkFiles.h"
#include "YOMNbimporterImpl.h"
#include "YOMNbimporterModule.h"
#include "YorelRecordingMultimedia.h"
#include "YorelRecordingProgress.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMFacets.h"
#include "yom/YOMObjectModel.h"

namespace
{
namespace fs = std::filesystem;

std::string Utf8(const std::wstring& text)
{
    return YDKToUTF8(text.c_str());
}

// A null string and a null buffer both give an empty text. The length is passed along, so a zero
// character inside the text does not cut it short.
std::wstring Wide(YOSString* text)
{
    return text != nullptr && text->GetBuffer() != nullptr ? std::wstring(text->GetBuffer(), text->GetLength())
                                                           : std::wstring();
}

// The result of GetMetadata is not looked at. Callers test the returned pointer for null instead,
// so a missing key needs no separate path.
YDKPtr<YOSObject> Meta(YOMObject* object, const wchar_t* key)
{
    YDKPtr<YOSObject> value;
    object->GetMetadata(key, &value);
    return value;
}

// "(none)" stands for a missing key and for a value that is not a string, which keeps both apart
// from a string that is present but empty.
std::wstring MetaText(YOMObject* object, const wchar_t* key)
{
    YDKPtr<YOSObject> value = Meta(object, key);
    YDKPtr<YOSString> text;
    if (value.IsNull() || !value->QueryInterface(IID_YOSString, text.Receive()))
        return L"(none)";
    return Wide(text);
}

// The one byte of a flag; -1 when absent or not one byte.
int MetaByte(YOMObject* object, const wchar_t* key)
{
    YDKPtr<YOSObject> value = Meta(object, key);
    YDKPtr<YOSData> data;
    if (value.IsNull() || !value->QueryInterface(IID_YOSData, data.Receive()) || data->GetSize() != 1)
        return -1;
    return data->GetData()[0];
}

// Reads the ANIMATION array as 32-bit numbers in their stored order. Items that are not data of
// exactly four bytes are skipped, so a malformed step shows up as a shorter list in the
// comparison.
std::vector<uint32_t> Steps(YOMObject* object)
{
    std::vector<uint32_t> steps;
    YDKPtr<YOSObject> value = Meta(object, L"ANIMATION");
    YDKPtr<YOSArray> array;
    if (value.IsNull() || !value->QueryInterface(IID_YOSArray, array.Receive()))
        return steps;
    for (uint32_t i = 0; i < array->GetCount(); ++i)
    {
        YOSInterface* item = nullptr; // borrowed
        YDKPtr<YOSData> data;
        uint32_t kind = 0;
        if (array->GetAt(i, &item) && item != nullptr && item->QueryInterface(IID_YOSData, data.Receive()) &&
            data->GetSize() == sizeof kind)
        {
            // The bytes are copied because the data buffer need not be aligned for a 32-bit read.
            std::memcpy(&kind, data->GetData(), sizeof kind);
            steps.push_back(kind);
        }
    }
    return steps;
}

// The paths of the object's ATTACHMENT list; "(none)" without a list.
std::vector<std::string> Attachments(YOMObject* object)
{
    // An object with an empty list returns an empty vector, which differs from the single "(none)"
    // of an object without a list.
    std::vector<std::string> paths;
    YDKPtr<YOSObject> value = Meta(object, L"ATTACHMENT");
    YDKPtr<YOSList> list;
    YDKPtr<YOSEnumeration> walk;
    if (value.IsNull() || !value->QueryInterface(IID_YOSList, list.Receive()) || !list->CreateEnumeration(&walk))
        return {"(none)"};
    while (walk->HasMore())
    {
        // The pointer is reset in each round, so a step that delivers nothing is skipped and does
        // not repeat the previous item.
        YOSInterface* item = nullptr; // borrowed
        walk->GetNext(&item);
        YDKPtr<YOMAttachment> attachment;
        YDKPtr<YOSString> path;
        if (item != nullptr && item->QueryInterface(IID_YOMAttachment, attachment.Receive()) &&
            attachment->GetPath(&path))
            paths.push_back(Utf8(Wide(path)));
    }
    return paths;
}

// Every file and folder below the root, relative to it.
std::set<std::string> Tree(const fs::path& root)
{
    // The error-code overloads keep this from throwing. A root that does not exist gives an empty
    // set, and an error on the way ends the walk with the names found so far.
    std::set<std::string> names;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error))
        names.insert(fs::relative(it->path(), root, error).string());
    return names;
}

// The unpack folders of this process.
std::set<std::string> OwnFolders()
{
    // The dash belongs to the prefix: without it process 12 would also claim the folders of
    // process 123.
    std::set<std::string> folders;
    const std::string prefix = std::to_string(::getpid()) + "-";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(yomink::AttachmentRoot(), error))
        if (entry.path().filename().string().compare(0, prefix.size(), prefix) == 0)
            folders.insert(entry.path().string());
    return folders;
}

// The PNG signature and header of a picture 100000 pixels a side.
std::string HugePng()
{
    // The lengths are spelled out because the zero bytes inside would otherwise end the strings.
    // The first 33 bytes are the 8 of the signature and the 25 of the header chunk; the closing
    // chunk has 12. No pixel data lies between them.
    return std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\x01\x86\xa0\0\x01\x86\xa0\x08\x02\0\0\0\x5b\x6e\xc8\x36", 33) +
           std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12);
}

// %FILES% is the place where Manifest() puts the file elements. The resource is called "pages",
// the one that is read when the manifest names no page groups.
const char kPagesManifest[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<manifest><resources><resource identifier="pages">%FILES%</resource></resources></manifest>)";

// Names are written in the order given, with repeats and empty names kept, since some tests depend
// on them. Nothing is escaped, so a name must not contain a quote, "&" or "<". The 7 is the length
// of "%FILES%".
std::string Manifest(const std::vector<std::string>& files)
{
    std::string list;
    for (const std::string& file : files)
        list += "<file href=\"" + file + "\"/>";
    std::string manifest = kPagesManifest;
    return manifest.replace(manifest.find("%FILES%"), 7, list);
}

// The content sits in one top-level g, which the loader flattens, so shapes passed here become
// objects of the page's layer. A g inside the content is a nested one and becomes a group.
std::string Page(const std::string& content, int height = 600)
{
    return "<svg width=\"800\" height=\"" + std::to_string(height) + "\"><g>" + content + "</g></svg>";
}

// Each test builds an archive in m_scratch, loads it through the serializer and inspects the
// resulting objects. The global log sink is swapped for m_logger meanwhile, so messages can be
// counted, and both globals a test may change are put back afterwards.
class NotebookImport : public yoreltest::SerializerModuleTest<YOMNbimporterModule>
{
protected:
    // gtest calls this once before the first test of the suite, so all tests here run on the same
    // core.
    static void SetUpTestSuite()
    {
        s_core = new yoreltest::RunningCore({IID_YOMObjectFactory, IID_YGSGraphicsFactory});
    }

    void SetUp() override
    {
        // The base goes first because the scratch folder is built below m_home, which belongs to
        // it.
        yoreltest::SerializerModuleTest<YOMNbimporterModule>::SetUp();
        m_scratch = fs::path(m_home) / "notebook";
        fs::create_directories(m_scratch);
        // The current sink is kept before it is replaced. The multimedia factory is only
        // remembered here; tests that need another one, or none, change it themselves.
        m_kept = g_oDebug;
        g_oDebug.Assign(&m_logger);
        m_keptMultimedia = g_oMultimediaFactory;
    }
    // The globals are restored before the base tears down. m_logger is a member of the fixture, so
    // a global still pointing to it would outlive it.
    void TearDown() override
    {
        g_oMultimediaFactory = m_keptMultimedia;
        g_oDebug = m_kept;
        yoreltest::SerializerModuleTest<YOMNbimporterModule>::TearDown();
    }

    // Zips the fixture folder of this name afresh into the scratch folder, so the checked-in files
    // stay as they are. A failed zip is reported with the fixture's name and the path is returned
    // all the same.
    fs::path Fixture(const std::string& name)
    {
        const fs::path archive = m_scratch / (name + ".notebook");
        EXPECT_TRUE(nbtest::ZipFolder(fs::path(NB_FIXTURES) / name, archive)) << name;
        return archive;
    }
    fs::path Entries(const std::string& name, const std::map<std::string, std::string>& entries)
    {
        return nbtest::ZipEntries(m_scratch, name, entries);
    }

    static YOSRECT Bounds(YOMObject* object)
    {
        YOSRECT box{};
        object->GetBounds(&box.left, &box.top, &box.right, &box.bottom, nullptr);
        return box;
    }
    // The two corners as a rectangle (bounds add half the line width).
    static YOSRECT Box(YOMObject* object)
    {
        // Minimum and maximum are taken because the two points may come in any order, for example
        // for a line drawn from right to left.
        YOSPOINT a{}, b{};
        float angle = 0;
        object->GetGeometry(&a, &b, &angle);
        return YOSRECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    }
    // A group's child's corners in page coordinates.
    static YOSRECT ChildBox(YOMObject* group, YOMObject* child)
    {
        YOSPOINT a{}, b{};
        float angle = 0;
        group->GetChildBounds(child->GetId(), &a, &b, &angle);
        return YOSRECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    }
    // The unpack folder of a document: where its first attachment lies.
    static std::string FolderOf(YOMDocument* document)
    {
        // Cuts the first attachment's path after the folder that follows the root: with the root
        // "/r", "/r/12-1/attachments/a.pdf" gives "/r/12-1". The result is empty when the document
        // has no attachment or the first one lies outside the root.
        const std::vector<std::string> paths = Attachments(document);
        if (paths.empty() || paths[0] == "(none)")
            return std::string();
        // The closing slash keeps a sibling folder whose name merely begins like the root's from
        // matching, and lets the search for the next slash start at the folder's own name.
        const std::string root = yomink::AttachmentRoot() + "/";
        const std::string& path = paths[0];
        return path.compare(0, root.size(), root) == 0 ? path.substr(0, path.find('/', root.size())) : "";
    }

    fs::path m_scratch;
    yoreltest::RecordingLogger m_logger;
    // The two globals as they were before the test, held here so that they survive while the test
    // replaces them.
    YDKPtr<YOSDebug> m_kept;
    YDKPtr<YMSMultimediaFactory> m_keptMultimedia;
};

TEST_F(NotebookImport, LessonKeepsShapesLinksFadesLocksClonesAndAttachments)
{
    YDKPtr<yomtest::RecordingMultimediaFactory> multimedia;
    // The recorder has to be the global factory before the load starts, because the loader asks
    // for the sound's clip while it reads the page.
    multimedia.Attach(new yomtest::RecordingMultimediaFactory());
    g_oMultimediaFactory.Assign(multimedia.Get());
    YDKPtr<YOMDocument> document = LoadDocument(Fixture("lesson"));
    ASSERT_FALSE(document.IsNull());
    ASSERT_EQ(2u, document->GetChildCount()) << "page groups: the resource \"pages\" is not read";
    EXPECT_EQ(0, document->GetActiveChildIndex());

    // The attached files, unpacked into the document's own folder.
    const std::string folder = FolderOf(document);
    ASSERT_FALSE(folder.empty());
    // The list is compared as a whole, so an additional path or another order fails too. The
    // subfolder "sub" is kept below "attachments".
    EXPECT_EQ((std::vector<std::string>{folder + "/attachments/a.pdf", folder + "/attachments/sub/b.txt"}),
              Attachments(document));
    EXPECT_EQ("%PDF-1.2 attached\n", yoreltest::ReadFile(folder + "/attachments/a.pdf"));
    EXPECT_EQ("second attachment\n", yoreltest::ReadFile(folder + "/attachments/sub/b.txt"));

    YDKPtr<YOMObject> first, second;
    // Both fetches stand in one ASSERT because the pointers are used right below, and a null one
    // would end the whole test program instead of failing this test.
    ASSERT_TRUE(document->GetChild(0, &first) && document->GetChild(1, &second));
    YOSPOINT a{}, b{};
    float angle = 0;
    ASSERT_TRUE(first->GetGeometry(&a, &b, &angle));
    EXPECT_EQ(700.0f, b.y) << "a tall page is cut to its content";
    ASSERT_TRUE(second->GetGeometry(&a, &b, &angle));
    EXPECT_EQ(500.0f, b.y);

    EXPECT_EQ(L"(none)", MetaText(document, YOM_METADATA_LEFT_OUT)) << "nothing of the file is left out";

    // Top-level g flattened: its children are the layer's objects.
    std::vector<YDKPtr<YOMObject>> objects = Objects(document, 0);
    ASSERT_EQ(12u, objects.size()) << "the unknown tag gives nothing";
    // These plain pointers borrow from the objects vector and are valid until it is cleared near
    // the end of the test.
    YOMObject* rect = objects[0];
    EXPECT_EQ(1, MetaByte(rect, L"LOCKED"));
    EXPECT_EQ(0xFFFF0000u, rect->GetFillColor());
    YOMObject* line = objects[1];
    EXPECT_EQ(1, MetaByte(line, L"CLONE"));
    EXPECT_EQ(L"TOP", MetaText(line, L"CLONE_Z_ORDER"));
    EXPECT_EQ(L"CLONE", MetaText(line, L"ONDRAG"));
    EXPECT_EQ(YOM_LINE_END_END, line->GetLineEnds());
    EXPECT_EQ(L"page://1", MetaText(objects[2], L"HYPERLINK")) << "the second page, counted from 0";
    EXPECT_EQ(L"HYPERLINK", MetaText(objects[2], L"ONCLICK"));
    EXPECT_EQ(L"attach://a.pdf", MetaText(objects[3], L"HYPERLINK"));
    EXPECT_EQ(4u, objects[3]->GetPointCount()) << "the polygon closes";
    EXPECT_EQ(3u, objects[4]->GetPointCount());
    // The two numbers come in the opposite order for the group further down: 8 then 4 is the fade
    // out, 4 then 8 the fade in. The order of the steps therefore matters, not just their
    // presence.
    EXPECT_EQ((std::vector<uint32_t>{8, 4}), Steps(objects[5])) << "fade out";
    EXPECT_EQ(L"ANIMATION", MetaText(objects[5], L"ONCLICK"));

    // Two rectangles naming one defs entry: two copies of it.
    for (size_t i : {6u, 7u})
    {
        const YOSRECT box = Box(objects[i]);
        EXPECT_EQ(500.0f, box.left);
        EXPECT_EQ(80.0f, box.bottom);
        EXPECT_EQ(0xFF0000FFu, objects[i]->GetFillColor());
    }
    // Different pointers and different ids show that the entry was copied for each use. With one
    // shared object, a change to the first rectangle would show in the second.
    EXPECT_NE(objects[6].Get(), objects[7].Get());
    EXPECT_NE(objects[6]->GetId(), objects[7]->GetId());

    YOMObject* group = objects[8];
    EXPECT_EQ(2u, group->GetChildCount()) << "a nested g is a group";
    EXPECT_EQ(5u, group->GetTransparency());
    EXPECT_EQ(1, MetaByte(group, L"LOCKED"));
    EXPECT_EQ((std::vector<uint32_t>{4, 8}), Steps(group)) << "fade in";
    YDKPtr<YOMObject> faded;
    ASSERT_TRUE(group->GetChild(1, &faded));
    EXPECT_EQ(255u, faded->GetTransparency()) << "alpha 5 inside a fading group shows";

    // The mirrored picture: its left column is the file's right one (blue).
    YDKPtr<YGSImage> picture;
    YDKPtr<YGSBitmapImage> bitmap;
    ASSERT_TRUE(objects[9]->GetImage(&picture) && !picture.IsNull());
    ASSERT_TRUE(picture->QueryInterface(IID_YGSBitmapImage, bitmap.Receive()));
    ASSERT_EQ(4u, picture->GetWidth());
    // The picture is 4 pixels wide and 2 high with 4 bytes a pixel, 32 bytes in all. The checks
    // below read the first pixel, bytes 0 to 3, and the last one, bytes 28 to 31. Blue is stored
    // as 255, 0, 0, 255, so the blue byte comes first.
    std::vector<uint8_t> pixels(4 * 2 * 4);
    ASSERT_TRUE(bitmap->GetPixelData(pixels.data()));
    EXPECT_EQ((std::vector<uint8_t>{255, 0, 0, 255}), std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4));
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 255, 255}), std::vector<uint8_t>(pixels.end() - 4, pixels.end()));

    // The video on its unpacked file, its folder's companions attached.
    YDKPtr<YOMMultimediaObject> video;
    YDKPtr<YOSString> source, entry, type;
    ASSERT_TRUE(objects[10]->QueryInterface(IID_YOMMultimediaObject, video.Receive()));
    ASSERT_TRUE(video->GetMediaSource(&source, &entry));
    // Media lie below "media" in the unpack folder, apart from the "attachments" folder. The clip
    // and the sound keep their own subfolders there, "media" and "sounds".
    EXPECT_EQ(folder + "/media/media/clip.mp4", Utf8(Wide(source)));
    EXPECT_TRUE(video->GetMediaType(&type));
    EXPECT_EQ(L"mp4", Wide(type));
    EXPECT_EQ("not really a film", yoreltest::ReadFile(Utf8(Wide(source))));
    // The video's attachment is the folder itself and not a list of the files in it.
    EXPECT_EQ((std::vector<std::string>{folder + "/media/media"}), Attachments(objects[10]));
    EXPECT_TRUE(fs::exists(folder + "/media/media/clip.xml"));
    EXPECT_FALSE(fs::exists(folder + "/media/media/intro.flv")) << "Flash video stays in the archive";

    // The sound: a clip of its unpacked copy.
    YDKPtr<YOSObject> audio = Meta(objects[11], L"AUDIO");
    YDKPtr<YMSMultimediaClip> clip;
    YDKPtr<YOSString> clipFile;
    ASSERT_FALSE(audio.IsNull());
    ASSERT_TRUE(audio->QueryInterface(IID_YMSMultimediaClip, clip.Receive()) && clip->GetFileName(&clipFile));
    EXPECT_EQ(folder + "/media/sounds/ding.wav", Utf8(Wide(clipFile)));
    EXPECT_EQ(L"AUDIO", MetaText(objects[11], L"ONCLICK"));
    // The recorder saw a single request, the one for the sound. Loading the video made none, which
    // is why videos also work without a multimedia factory.
    ASSERT_EQ(1u, multimedia->requests.size());
    EXPECT_EQ(L"wav", multimedia->requests[0].type);

    // at() throws when the page has no object, which gtest reports as a failure of this test,
    // while [] would read past the end of the vector.
    EXPECT_EQ(L"page://prev", MetaText(Objects(document, 1).at(0), L"HYPERLINK"));
    EXPECT_EQ(1u, m_logger.Count(L"2 Nbimporter encountered an unknown tag: blink"));

    // The unpacked files go with the document.
    objects.clear();
    // The references are dropped by hand because they would otherwise live until the end of the
    // test, after the check that the folder is gone.
    first.Release();
    second.Release();
    video.Release();
    audio.Release();
    clip.Release();
    // The release of the document is what removes its unpack folder, so it has to come before the
    // last check.
    document.Release();
    // The global gives up the recorder before the test's own pointer does. TearDown assigns the
    // kept factory once more, which changes nothing.
    g_oMultimediaFactory = m_keptMultimedia;
    multimedia.Release();
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(NotebookImport, SoundsWithoutAMultimediaSystemAreCountedOnce)
{
    // This leaves the global factory null for the load. TearDown puts the kept one back for the
    // tests that follow.
    g_oMultimediaFactory.Release();
    YDKPtr<YOMDocument> document = LoadDocument(Fixture("lesson"));
    ASSERT_FALSE(document.IsNull());
    const std::vector<YDKPtr<YOMObject>> objects = Objects(document, 0);
    ASSERT_EQ(12u, objects.size());
    // Object 11 is the one that carries the sound in the lesson test. It still exists here, but
    // without the clip and without a click action that would have nothing to play.
    EXPECT_TRUE(Meta(objects[11], L"AUDIO").IsNull());
    EXPECT_EQ(L"(none)", MetaText(objects[11], L"ONCLICK"));
    EXPECT_EQ(1u, m_logger.Count(L"1 Diviveve file"));
    EXPECT_EQ(1u, m_logger.Count(L"1 sounds play only once a multimedia system exists"));
    // Videos need no multimedia system.
    YDKPtr<YOMMultimediaObject> video;
    EXPECT_TRUE(objects[10]->QueryInterface(IID_YOMMultimediaObject, video.Receive()));
}

TEST_F(NotebookImport, TextRunsBecomeRichTextThatReadsBack)
{
    YDKPtr<YOMDocument> document = LoadDocument(Fixture("text"));
    ASSERT_FALSE(document.IsNull());
    const std::vector<YDKPtr<YOMObject>> objects = Objects(document, 0);
    ASSERT_EQ(2u, objects.size());
    YDKPtr<YOSString> text;
    ASSERT_TRUE(objects[0]->GetText(&text));
    const std::string rtf = Utf8(Wide(text));
    for (const char* piece : {"\\fs43 ", "\\i \\b Hi\\b0 \\i0 ", "\\ul u\\ul0 ", "\\strike s\\strike0 ",
                              "\\sub sub\\nosupersub ", "\\super sup\\nosupersub ", "caf\\u233?", "\\'7bx\\'7d",
                              "\\'5cy", "\\qc", "\\qr", "\\pnlvlblt", "DejaVu Sans", "\\red255\\green0\\blue0;"})
        EXPECT_NE(std::string::npos, rtf.find(piece)) << piece << " in " << rtf;
    // U+00B7 is character 183. The list marker \pnlvlblt already draws a bullet, so the dot must
    // not remain in the text as well, or the line would show two.
    EXPECT_EQ(std::string::npos, rtf.find("\\u183?")) << "the bullet dot is the writer's";

    // The pieces above prove that single control words are present; reading the whole back proves
    // that they form a text a reader understands, with the escaped characters restored. \xC3\xA9
    // is the UTF-8 form of U+00E9.
    const std::string markup = RtfReader(rtf).markup;
    for (const char* shown : {">Big<", ">Hi<", ">caf\xC3\xA9 {x} \\y<", ">right<"})
        EXPECT_NE(std::string::npos, markup.find(shown)) << shown << " in " << markup;

    // A text without runs: Arial alone, no colour, no paragraph.
    YDKPtr<YOSString> empty;
    ASSERT_TRUE(objects[1]->GetText(&empty));
    const std::string bare = Utf8(Wide(empty));
    EXPECT_NE(std::string::npos, bare.find("Arial")) << bare;
    EXPECT_EQ(std::string::npos, bare.find("\\par")) << bare;
}

TEST_F(NotebookImport, OneRunPlacesItsText)
{
    YDKPtr<YOMDocument> document = LoadDocument(Entries(
        "one-run", {{"imsmanifest.xml", Manifest({"p.svg"})},
                    {"p.svg", Page("<text transform=\"translate(100,200) scale(1.5,1.5)\" editwidth=\"300\" "
                                   "editheight=\"40\"><tspan><tspan><tspan x=\"30\" y=\"12\" font-size=\"20\">"
                                   "One</tspan></tspan></tspan></text>")}}));
    ASSERT_FALSE(document.IsNull());
    const std::vector<YDKPtr<YOMObject>> objects = Objects(document, 0);
    ASSERT_EQ(1u, objects.size());
    YDKPtr<YOSString> text;
    ASSERT_TRUE(objects[0]->GetText(&text));
    // The size has to stand directly before the word, so no other control word may come between
    // them.
    EXPECT_NE(std::string::npos, Utf8(Wide(text)).find("\\fs43 One")) << Utf8(Wide(text));
    const YOSRECT box = Box(objects[0]);
    EXPECT_EQ(115.0f, box.left);
    // The editwidth of 300 times the scale of 1.5 gives 450. With the left edge at 115 and 10
    // more, the right edge lies at 575.
    EXPECT_EQ(115.0f + 450.0f + 10.0f, box.right);
}

TEST_F(NotebookImport, ManifestCasesAndResultCodes)
{
    const std::string shape = "<rect x=\"1\" y=\"1\" width=\"5\" height=\"5\"/>";
    // Each row is one archive with the expected result code and number of pages. One readable page
    // is enough for code 0, as "one-of-two" shows; without any, or without a manifest, the code is
    // 4. In "twice" the empty name is passed over, while the repeated one gives a second page.
    const struct
    {
        const char* name;
        std::map<std::string, std::string> entries;
        uint32_t code;
        uint32_t pages;
    } rows[] = {
        {"good", {{"imsmanifest.xml", Manifest({"p.svg"})}, {"p.svg", Page(shape)}}, 0, 1},
        {"no-manifest", {{"p.svg", Page(shape)}}, 4, 0},
        {"twice", {{"imsmanifest.xml", Manifest({"p.svg", "", "p.svg"})}, {"p.svg", Page(shape)}}, 0, 2},
        {"unreadable", {{"imsmanifest.xml", Manifest({"p.svg", "gone.svg"})}, {"p.svg", "<svg"}}, 4, 0},
        {"no-svg", {{"imsmanifest.xml", Manifest({"p.svg"})}, {"p.svg", "<html/>"}}, 4, 0},
        {"one-of-two", {{"imsmanifest.xml", Manifest({"bad.svg", "p.svg"})}, {"bad.svg", "<svg"}, {"p.svg", Page(shape)}},
         0, 1},
    };
    for (const auto& row : rows)
    {
        // The folders are listed anew for each row, so a failed load is compared with the state
        // just before it and not with what earlier rows did.
        const std::set<std::string> before = OwnFolders();
        YDKPtr<YOSList> list;
        EXPECT_EQ(row.code, Load(Entries(row.name, row.entries), list)) << row.name;
        ASSERT_FALSE(list.IsNull());
        // The list exists even after a failed load and is then empty, so a caller never finds half
        // a document in it.
        EXPECT_EQ(row.code == 0 ? 1u : 0u, list->GetCount()) << row.name;
        YOSInterface* head = nullptr; // borrowed
        YDKPtr<YOMDocument> document;
        // With an empty list the head stays null and the page count is skipped. The count check
        // above already makes sure that this happens for no row with code 0.
        if (list->GetHead(&head) && head != nullptr && head->QueryInterface(IID_YOMDocument, document.Receive()))
        {
            EXPECT_EQ(row.pages, document->GetChildCount()) << row.name;
        }
        if (row.code != 0)
        {
            EXPECT_EQ(before, OwnFolders()) << row.name << ": the unpack folder is removed";
        }
    }

    const fs::path text = m_scratch / "plain.notebook";
    yoreltest::WriteFile(text.string(), "no zip archive");
    YDKPtr<YOSList> list;
    EXPECT_EQ(2u, Load(text, list));
    EXPECT_EQ(0u, list->GetCount());
    // The path is the file that gave 2 a moment ago, so the 1 must come from the null list.
    EXPECT_EQ(1u, Serializer()->Load(nullptr, YDKFromUTF8(text.string().c_str()).c_str(), nullptr, nullptr, 0));
    EXPECT_EQ(2u, Serializer()->Save(list, L"x.notebook", 0, 0, nullptr, nullptr, 0));
    EXPECT_EQ(1u, Serializer()->GetCapabilities());
    EXPECT_STREQ(L"notebook", Serializer()->GetExtension());
}

// A page whose entry claims 1 GiB, a page the archive lacks and a picture
// it lacks are left out, and the document names each for the user; the
// rest opens.
TEST_F(NotebookImport, PartsLeftOutAreNamedForTheUser)
{
    const std::string shape = "<rect x=\"1\" y=\"1\" width=\"5\" height=\"5\"/>";
    const fs::path archive =
        Entries("left-out", {{"imsmanifest.xml", Manifest({"p.svg", "big.svg", "gone.svg"})},
                             {"p.svg", Page(shape + "<image x=\"9\" y=\"9\" width=\"9\" height=\"9\" "
                                                    "xlink:href=\"none.png\"/>")},
                             {"big.svg", Page(shape)}});
    // Sizes in a zip header are little-endian, so the high byte lies 3 after the field's start:
    // offset 24 in the central header, 22 in the local one. The small page has 0 there, and 0x40
    // in that byte adds 0x40000000, which is 1 GiB. Both headers are changed so that they agree.
    std::string bytes = yoreltest::ReadFile(archive.string());
    // The uncompressed size's high byte, in the central and the local header.
    ASSERT_TRUE(yoreltest::XorZipEntryField(&bytes, "big.svg", 24 + 3, 22 + 3, 0x40));
    yoreltest::WriteFile(archive.string(), bytes);
    YDKPtr<YOMDocument> document = LoadDocument(archive);
    ASSERT_FALSE(document.IsNull());
    EXPECT_EQ(1u, document->GetChildCount());
    // One line for each part: the reason, a tab and the name, with no newline after the last. The
    // order is that of reading: the first page's picture comes before the second and third page.
    EXPECT_EQ(L"missing\tnone.png\nlarge\tbig.svg\nmissing\tgone.svg", MetaText(document, YOM_METADATA_LEFT_OUT));
}

TEST_F(NotebookImport, PageGroupsChooseTheOtherResources)
{
    // The organization "pagegroups" points to the resource g1, so its two files become the pages
    // and a.svg of "pages" does not. The pages hold one and two objects, which shows that they
    // also keep the order of the file list.
    const std::string manifest =
        "<manifest><organizations><organization id=\"pagegroups\"><group identifierref=\"g1\"/></organization>"
        "</organizations><resources><resource identifier=\"pages\"><file href=\"a.svg\"/></resource>"
        "<resource identifier=\"g1\"><file href=\"b.svg\"/><file href=\"c.svg\"/></resource></resources></manifest>";
    YDKPtr<YOMDocument> document = LoadDocument(Entries(
        "groups", {{"imsmanifest.xml", manifest},
                   {"a.svg", Page("<rect x=\"0\" y=\"0\" width=\"1\" height=\"1\"/>")},
                   {"b.svg", Page("<line x1=\"1\" y1=\"2\" x2=\"3\" y2=\"4\"/>")},
                   {"c.svg", Page("<ellipse cx=\"9\" cy=\"9\" rx=\"2\" ry=\"2\"/><circle r=\"1\"/>")}}));
    ASSERT_FALSE(document.IsNull());
    ASSERT_EQ(2u, document->GetChildCount());
    EXPECT_EQ(1u, Objects(document, 0).size());
    EXPECT_EQ(2u, Objects(document, 1).size());
}

TEST_F(NotebookImport, ProgressCountsPagesAndMayStopTheLoad)
{
    const fs::path archive =
        Entries("progress", {{"imsmanifest.xml", Manifest({"p.svg", "p.svg", "p.svg"})},
                             {"p.svg", Page("<rect x=\"1\" y=\"1\" width=\"5\" height=\"5\"/>")}});
    YDKPtr<yoreldouble::RecordingProgress> all, stop;
    all.Attach(new yoreldouble::RecordingProgress());
    // The 2 makes this recorder stop the load at its second step, as the count of its steps below
    // shows.
    stop.Attach(new yoreldouble::RecordingProgress(2));
    const std::wstring path = YDKFromUTF8(archive.string().c_str());
    YDKPtr<YOSList> list;
    // The list is made here because both loads must share it: the second one has to leave the
    // first one's document alone.
    g_oObjectFactory->CreateList(&list);
    EXPECT_EQ(0u, Serializer()->Load(list, path.c_str(), nullptr, all, 0));
    ASSERT_EQ(3u, all->steps.size());
    // The same page is named three times and each naming counts as a page, so the last step
    // reports 3 of 3.
    EXPECT_EQ((std::vector<uint32_t>{66, YOM_PROGRESS_LOAD, 3, 3}), all->steps[2]);
    // Listed after the first load, whose document is still alive in the list, so the comparison
    // below concerns the cancelled load alone.
    const std::set<std::string> before = OwnFolders();
    EXPECT_EQ(YOM_SERIALIZER_CANCELLED, Serializer()->Load(list, path.c_str(), nullptr, stop, 0));
    EXPECT_EQ(2u, stop->steps.size());
    EXPECT_EQ(1u, list->GetCount()) << "only the first load's document";
    EXPECT_EQ(before, OwnFolders());
}

TEST_F(NotebookImport, ABackgroundRectangleNamesItsPicture)
{
    // The picture is taken from the lesson fixture. The stream is binary and the iterators read
    // raw bytes, because formatted reading would drop bytes that look like white space.
    std::ifstream png(std::string(NB_FIXTURES) + "/lesson/images/pic.png", std::ios::binary);
    const std::string picture((std::istreambuf_iterator<char>(png)), std::istreambuf_iterator<char>());
    // The rectangle stands outside the g, covers the whole page of 800 by 600, and has two fills:
    // none as the attribute, url(#bg) in the style. The picture is found through the style, from
    // the pattern's id to the image inside it.
    YDKPtr<YOMDocument> document = LoadDocument(Entries(
        "background",
        {{"imsmanifest.xml", Manifest({"p.svg"})},
         {"pic.png", picture},
         {"p.svg", "<svg width=\"800\" height=\"600\"><rect width=\"800\" height=\"600\" fill=\"none\" "
                   "style=\"fill:url(#bg);stroke:none\"/><defs><pattern id=\"bg\"><image width=\"4\" height=\"2\" "
                   "xlink:href=\"pic.png\"/></pattern></defs><g><line x1=\"1\" y1=\"1\" x2=\"2\" y2=\"2\"/></g></svg>"}}));
    ASSERT_FALSE(document.IsNull());
    YDKPtr<YOMPage> page;
    ASSERT_TRUE(document->GetPage(0, &page));
    YDKPtr<YOMObject> background;
    EXPECT_TRUE(page->GetBackgroundImage(&background));
    EXPECT_FALSE(background.IsNull());
    EXPECT_EQ(YOM_BACKGROUND_TILE, page->GetBackgroundMode());
    EXPECT_EQ(0xFFFFFFFFu, page->GetFillColor()) << "a fill of none keeps white";
    // The line is the one object left. The rectangle has turned into the page's background and is
    // not kept as a shape as well.
    EXPECT_EQ(1u, Objects(document, 0).size()) << "the defs picture is no object of the page";
}

TEST_F(NotebookImport, GroupOffsetsAsTheVendorWritesThem)
{
    YDKPtr<YOMDocument> document = LoadDocument(Entries(
        "offsets",
        {{"imsmanifest.xml", Manifest({"p.svg"})},
         {"p.svg", Page("<g transform=\"translate(100,50)\"><line x1=\"10\" y1=\"20\" x2=\"30\" y2=\"40\"/>"
                        "<ellipse cx=\"10\" cy=\"20\" rx=\"5\" ry=\"5\"/><rect x=\"1\" y=\"2\" width=\"3\" height=\"4\"/></g>"
                        "<g class=\"metafile\" transform=\"translate(100,50)\"><line x1=\"10\" y1=\"20\" x2=\"30\" y2=\"40\"/>"
                        "<ellipse cx=\"10\" cy=\"20\" rx=\"5\" ry=\"5\"/><rect x=\"1\" y=\"2\" width=\"3\" height=\"4\"/></g>")}}));
    ASSERT_FALSE(document.IsNull());
    const std::vector<YDKPtr<YOMObject>> groups = Objects(document, 0);
    ASSERT_EQ(2u, groups.size());
    const struct
    {
        // In the first group the new centre is the translation minus the shape's own centre. The
        // line's centre (20, 30) goes to (100 - 20, 50 - 30) = (80, 20), hence the box 70, 10, 90,
        // 30; the ellipse's (10, 20) goes to (90, 30). In the metafile group the line moves the
        // same way, but the ellipse stays where it was drawn.
        YOSRECT line, ellipse;
    } expected[] = {{{70, 10, 90, 30}, {85, 25, 95, 35}}, {{70, 10, 90, 30}, {5, 15, 15, 25}}};
    for (size_t g = 0; g < 2; ++g)
    {
        YDKPtr<YOMObject> line, ellipse, rect;
        ASSERT_TRUE(groups[g]->GetChild(0, &line) && groups[g]->GetChild(1, &ellipse) && groups[g]->GetChild(2, &rect));
        const YOSRECT l = ChildBox(groups[g], line), e = ChildBox(groups[g], ellipse), r = ChildBox(groups[g], rect);
        // The left edge depends on x alone and the bottom edge on y alone, so these two are enough
        // to show a wrong offset in either direction.
        EXPECT_EQ(expected[g].line.left, l.left) << g;
        EXPECT_EQ(expected[g].line.bottom, l.bottom) << g;
        EXPECT_EQ(expected[g].ellipse.left, e.left) << g;
        EXPECT_EQ(expected[g].ellipse.bottom, e.bottom) << g;
        EXPECT_EQ(1.0f, r.left) << "rectangles ignore offsets";
    }
}

TEST_F(NotebookImport, LoadingTwiceGivesEqualDocumentsInTwoFolders)
{
    // Without unpacked files the pages are equal; the documents differ by
    // their folders.
    const fs::path text = Fixture("text");
    YDKPtr<YOMDocument> first = LoadDocument(text), again = LoadDocument(text);
    ASSERT_FALSE(first.IsNull() || again.IsNull());
    YDKPtr<YOMObject> page, same;
    ASSERT_TRUE(first->GetChild(0, &page) && again->GetChild(0, &same));
    // Compare gives 0 for equal objects. The page is compared and not the document, since the
    // documents themselves may differ.
    EXPECT_EQ(0, page->Compare(same));

    // With them, each load has its own folder; what does not name an
    // unpacked file is equal.
    const fs::path archive = Fixture("lesson");
    YDKPtr<YOMDocument> one = LoadDocument(archive), two = LoadDocument(archive);
    ASSERT_FALSE(one.IsNull() || two.IsNull());
    ASSERT_EQ(one->GetChildCount(), two->GetChildCount());
    YDKPtr<YOMObject> a, b;
    // The second page can be compared as a whole. The first cannot, because its video and its
    // sound name files in the unpack folder.
    ASSERT_TRUE(one->GetChild(1, &a) && two->GetChild(1, &b));
    EXPECT_EQ(0, a->Compare(b));
    const std::vector<YDKPtr<YOMObject>> mine = Objects(one, 0), theirs = Objects(two, 0);
    ASSERT_EQ(mine.size(), theirs.size());
    // The loop stops before objects 10 and 11, the video and the sound, whose paths differ between
    // the two loads.
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(0, mine[i]->Compare(theirs[i])) << i;
    // Both documents are still alive here, so the two folders exist side by side and neither load
    // took over the other's.
    EXPECT_NE(FolderOf(one), FolderOf(two));
    EXPECT_FALSE(FolderOf(two).empty());
}

TEST_F(NotebookImport, HostileNotebookWritesNothingOutsideItsFolder)
{
    // 200 levels are well over the 64 at which the reader stops, which is logged once. The tags
    // are closed properly, so the page is sound XML and the depth alone is put to the test.
    std::string nested;
    for (int i = 0; i < 200; ++i)
        nested += "<g>";
    nested += "<rect x=\"1\" y=\"1\" width=\"2\" height=\"2\"/>";
    for (int i = 0; i < 200; ++i)
        nested += "</g>";
    // Defs inside defs nest without groups.
    std::string defs;
    for (int i = 0; i < 100; ++i)
        defs += "<defs><pattern id=\"d" + std::to_string(i) + "\">";
    for (int i = 0; i < 100; ++i)
        defs += "</pattern></defs>";
    // Each "<u/>" has 4 characters, so the reserve fits the 100000 of them exactly.
    std::string unknown;
    unknown.reserve(100000 * 4);
    for (int i = 0; i < 100000; ++i)
        unknown += "<u/>";
    // Three of the attachments have names that would lead out of their folder, by climbing or by
    // an absolute path, and one is plain. The four pages each strain another part of the reader:
    // depth, picture size, number of unknown tags and nested defs.
    const fs::path archive = Entries(
        "hostile", {{"imsmanifest.xml", Manifest({"deep.svg", "huge.svg", "flood.svg", "defs.svg"})},
                    {"attachments\\..\\..\\evil", "evil"},
                    {"attachments\\/etc/x", "evil"},
                    {"attachments\\a\\..\\..\\b", "evil"},
                    {"attachments\\ok.txt", "fine"},
                    {"huge.png", HugePng()},
                    {"deep.svg", Page("<line x1=\"0\" y1=\"0\" x2=\"9\" y2=\"9\"/>" + nested)},
                    {"huge.svg", Page("<image x=\"0\" y=\"0\" width=\"9\" height=\"9\" xlink:href=\"huge.png\"/>")},
                    {"flood.svg", Page(unknown)},
                    {"defs.svg", Page(defs)}});
    // A sparse 2 GiB attachment, declared as such in the archive.
    const fs::path sparse = m_scratch / "sparse.bin";
    {
        std::ofstream file(sparse, std::ios::binary);
    }
    // This is 1 MiB short of 2 GiB, 2146435072 bytes. The file is stretched and not written, so it
    // needs hardly any room on file systems with sparse files, and its zeros pack into a small
    // entry.
    fs::resize_file(sparse, (2ull << 30) - (1u << 20));
    ASSERT_EQ(0, std::system(("python3 -c 'import sys, zipfile\n"
                              "with zipfile.ZipFile(sys.argv[1], \"a\", zipfile.ZIP_DEFLATED, compresslevel=1) as z:\n"
                              "    z.write(sys.argv[2], \"attachments\\\\big.bin\")' '" +
                              archive.string() + "' '" + sparse.string() + "'")
                                 .c_str()));
    fs::remove(sparse);

    const fs::path cwd = fs::current_path();
    // Taken once the archive is complete, since the archive lies in the scratch folder below
    // m_home and would otherwise count as something the load wrote.
    const std::set<std::string> home = Tree(m_home), here = Tree(cwd), runtime = Tree(yomink::AttachmentRoot());
    const std::set<std::string> folders = OwnFolders();
    // The process's peak before the load: earlier cases and the sanitizer's
    // own holdings are not the load's.
    struct rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    // Both flags are shared between the test and the watcher thread, so they have to be atomic.
    std::atomic<bool> done{false}, moved{false};
    std::thread watcher([&] {
        while (!done)
        {
            // The overload with an error code does not throw; an exception leaving the thread
            // would end the process. On an error the path is empty, differs from cwd and counts as
            // a move.
            std::error_code error;
            if (fs::current_path(error) != cwd)
                moved = true;
            std::this_thread::yield();
        }
    });
    YDKPtr<YOMDocument> document = LoadDocument(archive);
    // The watcher has to be stopped and joined before the first ASSERT. A failing ASSERT returns
    // from the test, and destroying a thread that is still joinable ends the process.
    done = true;
    watcher.join();
    ASSERT_FALSE(document.IsNull());
    EXPECT_FALSE(moved) << "the process's folder never changes";
    EXPECT_EQ(4u, document->GetChildCount()) << "the picture's page is kept without it";

    const std::string folder = FolderOf(document);
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ((std::vector<std::string>{folder + "/attachments/ok.txt"}), Attachments(document));
    EXPECT_EQ(home, Tree(m_home));
    EXPECT_EQ(here, Tree(cwd));
    std::set<std::string> after = Tree(yomink::AttachmentRoot());
    const std::string own = fs::path(folder).filename().string();
    // The load's own folder and all that lies in it begin with its name and are taken out. What
    // remains must match the listing made before the load. erase returns the next position, so the
    // loop does not advance a removed iterator.
    for (auto it = after.begin(); it != after.end();)
        it = it->compare(0, own.size(), own) == 0 ? after.erase(it) : std::next(it);
    // The folder is shared by the user's processes: other tests running
    // beside this one unpack there too, each under "<its pid>-".
    const auto othersLeftOut = [](std::set<std::string> entries) {
        const std::string mine = std::to_string(::getpid()) + "-";
        for (auto it = entries.begin(); it != entries.end();)
        {
            // A name counts as another process's when digits alone stand before its first dash and
            // the number is not ours. With our id 700, "812-3/x" is dropped, while "700-2/x" and
            // "a-1" are kept and compared.
            const size_t dash = it->find('-');
            // The test for a dash beyond position 0 rules out names that begin with one, where no
            // digits come before it and the two positions would otherwise agree.
            const bool numbered = dash != std::string::npos && dash > 0 &&
                                  it->find_first_not_of("0123456789") == dash;
            it = numbered && it->compare(0, mine.size(), mine) != 0 ? entries.erase(it) : std::next(it);
        }
        return entries;
    };
    EXPECT_EQ(othersLeftOut(runtime), othersLeftOut(after)) << "nothing beside the unpack folder";
    // The complete content of the folder: neither the large attachment nor a part of it was left
    // behind.
    EXPECT_EQ((std::set<std::string>{"attachments", "attachments/ok.txt"}), Tree(folder));
    // The 4 is the length of "evil". The first test guards the second, because file_size throws
    // for a file that does not exist.
    EXPECT_FALSE(fs::exists("/etc/x") && fs::file_size("/etc/x") == 4);

    // 100000 unknown tags give a single line in the log, so a flood in the file does not become a
    // flood in the log.
    EXPECT_EQ(1u, m_logger.Count(L"Nbimporter encountered an unknown tag: u"));
    EXPECT_EQ(1u, m_logger.Count(L"elements nested deeper than 64"));
    EXPECT_EQ(1u, m_logger.Count(L"Failed to read image: huge.png"));
    EXPECT_EQ(1u, m_logger.Count(L"big.bin"));
    // One line covers the refused names, though the archive holds three of them.
    EXPECT_EQ(1u, m_logger.Count(L"whose name leaves its folder"));
    struct rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in kilobytes, so the limit is 512 MiB. The peak never falls, so the
    // difference is what the load added to it. Unpacking the attachment of almost 2 GiB in memory
    // would go over it, and so would the pixels of the huge picture, 100000 times 100000.
    EXPECT_LT(usage.ru_maxrss - before.ru_maxrss, 512 * 1024) << "kilobytes the load added to the peak";
}
} // namespace
