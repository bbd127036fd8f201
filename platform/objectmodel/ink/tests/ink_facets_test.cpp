// Lessons keep animations, page transitions, regions and item lists; a save
// during playback keeps the objects at rest.
#include <sys/stat.h>

#include <fstream>

#include "YorelRecordingMultimedia.h"
#include "InkTestFiles.h"
#include "InkTestFixtures.h"
#include "YOMInkFiles.h"
#include "YOMInkSerializer.h"
#include "YOMNode.h"

namespace
{
// A file that can't be opened gives an empty string, the same as an empty file. The checks below
// therefore compare with known contents or sizes, so a missing file fails them.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An existing file of that name is replaced. The temporary stream is closed at the end of the
// statement, so the bytes are in the file before the caller goes on to save or attach it.
void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

class InkFacetsTest : public yomtest::ModelTest
{
protected:
    // XDG_RUNTIME_DIR belongs to the whole process and is not put back afterwards. Each new
    // fixture overwrites it with its own folder, so a test sees no folders unpacked by another
    // one, and checks for an empty attachment root mean something.
    InkFacetsTest()
    {
        m_serializer.Attach(new YOMInkSerializer(&m_codec));
        m_dir = inktest::NewFolder("ink-facets");
        // Unpacked files go below a runtime folder of the test's own.
        m_runtime = inktest::NewFolder("runtime");
        ::setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
    }
    // The result is returned and not checked here, so callers wrap it in ASSERT_EQ and stop at
    // their own line. Only one object is saved per file, which is why Load looks no further than
    // the head of the list.
    uint32_t Save(YOMObject* object, const std::string& name)
    {
        return m_serializer->Save(inktest::ListOf({object}), YDKFromUTF8(Path(name).c_str()).c_str(), 0, 0, nullptr,
                                  nullptr, 1);
    }
    // Checks the result code without ending the test and returns null when the list has no head or
    // the head is no document. The tests of refused files rely on both halves: the expected code
    // here, and IsNull() on what comes back.
    YDKPtr<YOMDocument> Load(const std::string& name, uint32_t expected = YOM_SERIALIZER_OK)
    {
        YDKPtr<YOSList> list;
        g_oObjectFactory->CreateList(&list);
        EXPECT_EQ(expected, m_serializer->Load(list, YDKFromUTF8(Path(name).c_str()).c_str(), nullptr, nullptr, 1));
        YDKPtr<YOMDocument> document;
        // The document asks for its own reference through QueryInterface, because the list and the
        // reference it holds go away when this method returns.
        YOSInterface* head = nullptr; // borrowed
        if (list->GetHead(&head) && head != nullptr)
            head->QueryInterface(IID_YOMDocument, document.Receive());
        return document;
    }
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }
    // Saves a lesson of one page holding a multimedia object of the film's
    // bytes, with a file of the attached bytes in its "ATTACHMENT" list.
    void SaveWithFiles(const std::string& name, const std::string& attached, const std::string& film)
    {
        // The source files stay in m_dir after saving, but the saved lesson is what the tests
        // load, and unpacked copies lie below m_runtime instead.
        WriteAll(Path("attached.bin"), attached);
        WriteAll(Path("film.mp4"), film);
        YDKPtr<YOMAttachment> file;
        // A failed ASSERT in a helper ends the helper and not the test that called it. The test
        // then goes on and fails where it reads or loads the lesson that was not saved.
        ASSERT_TRUE(Factory()->CreateAttachment(YDKFromUTF8(Path("attached.bin").c_str()).c_str(), 0, 0, &file));
        YDKPtr<yomtest::RecordingClip> clip;
        clip.Attach(new yomtest::RecordingClip(YDKFromUTF8(Path("film.mp4").c_str()), L"mp4", Bitmap(7)));
        YDKPtr<YOMObject> object;
        ASSERT_TRUE(Factory()->CreateRotatedMultimediaObject(10, 10, 110, 90, 0, clip, nullptr, 255, &object));
        YDKPtr<YOMDocument> lesson = Document({Page({Layer({object})})});
        ASSERT_TRUE(lesson->SetMetadata(L"ATTACHMENT", inktest::ListOf({file.Get()}), 0));
        ASSERT_EQ(YOM_SERIALIZER_OK, Save(lesson, name));
    }
    // EXPECT and not ASSERT, since ASSERT returns without a value and can't be used in a function
    // that returns one.
    static YDKPtr<YOMAnimation> AnimationOf(YOSInterface* object)
    {
        YDKPtr<YOMAnimation> animation;
        EXPECT_TRUE(object->QueryInterface(IID_YOMAnimation, animation.Receive()));
        return animation;
    }

    // Declared before the serializer that is given its address: members are destroyed in reverse
    // order, so the codec outlives the serializer.
    inktest::PngCodec m_codec;
    YDKPtr<YOMSerializer> m_serializer;
    std::string m_dir;
    std::string m_runtime;
};

// Uses lstat, so a symbolic link counts as existing even if its target is gone. Any error, not
// just a missing name, counts as absent.
bool Exists(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

std::string PathOf(YOMAttachment* attachment)
{
    YDKPtr<YOSString> path;
    attachment->GetPath(&path);
    return YDKToUTF8(path->GetBuffer());
}

// The attachments of a document's "ATTACHMENT" list.
std::vector<YDKPtr<YOMAttachment>> AttachmentsOf(YOMDocument* document)
{
    // A document without the metadata, or with a value that is not a list, gives an empty vector.
    // Items of other types are skipped, so an index counts attachments and not list positions. The
    // returned pointers hold references of their own, which matters to the tests that check when
    // unpacked files disappear.
    std::vector<YDKPtr<YOMAttachment>> out;
    YDKPtr<YOSObject> value;
    YDKPtr<YOSList> list;
    if (!document->GetMetadata(L"ATTACHMENT", &value) || !value->QueryInterface(IID_YOSList, list.Receive()))
        return out;
    YDKPtr<YOSEnumeration> items;
    list->CreateEnumeration(&items);
    while (items->HasMore())
    {
        YOSInterface* item = nullptr; // borrowed
        items->GetNext(&item);
        YDKPtr<YOMAttachment> attachment;
        if (item->QueryInterface(IID_YOMAttachment, attachment.Receive()))
            out.push_back(attachment);
    }
    return out;
}

// Builds a page with every kind of facet, saves it while an animation plays, and compares the
// loaded lesson with the original put back to rest. Compare covers the whole, and the single
// checks after it name the facet that went wrong.
TEST_F(InkFacetsTest, AnimationsRegionsAndItemsRoundTrip)
{
    YDKPtr<YOMObject> rect = Rect(10, 10);
    YDKPtr<YOMObject> group = Group({Stroke(), Rect(30, 30)});
    YDKPtr<YOMPage> page = Page({Layer({rect, group})});
    YDKPtr<YOMDocument> lesson = Document({page});

    YDKPtr<YOMAnimation> animation = AnimationOf(rect);
    ASSERT_TRUE(animation->AddEffect(YOM_ANIMATION_ON_CLICK, 0, 0.5f, 110, 210, 1));
    ASSERT_TRUE(animation->AddStep(YOM_ANIMATION_ON_CLICK_2, 0.25f, 1, 0, 1));
    // Values chosen to expose a lossy format: a large unsigned word, and a negative zero that a
    // text form of the number could turn into plain zero.
    const YOM_TRANSITION odd{9, 77, 0xF0F0, 0, 1, 0xDEADBEEF, -0.0f};
    ASSERT_TRUE(animation->Add(YOM_ANIMATION_ON_SHOW, 0, &odd));
    ASSERT_TRUE(animation->SetOption(9, 3));
    ASSERT_TRUE(AnimationOf(group)->AddStep(YOM_ANIMATION_ON_SHOW, 0, 2, 20, 0));
    const YOM_TRANSITION wipe{1, 5, 0, 0, 1.5f, 7, 0};
    ASSERT_TRUE(AnimationOf(page)->Add(YOM_ANIMATION_TRANSITION, 0, &wipe));

    YDKPtr<YOMRegion> region;
    ASSERT_TRUE(page->QueryInterface(IID_YOMRegion, region.Receive()));
    const YOSPOINT corners[] = {{0, 0}, {50, 0}, {25, 40}};
    YDKPtr<YOSPolygonShape> polygon;
    ASSERT_TRUE(g_oGeometryFactory->CreatePolygonShape(corners, 3, nullptr, &polygon));
    // The first value holds an ampersand and quotes, which XML must escape. The second area has
    // empty texts, which must be written as present but empty: an area with no NAME and VALUE is
    // refused, as the next test shows.
    const struct
    {
        const wchar_t* name;
        const wchar_t* value;
        uint32_t flags;
    } areas[] = {{L"COLOR", L"red & \"blue\"", YOM_AREA_LAYOUT_TILE_VERTICAL},
                 {L"", L"", YOM_AREA_LAYOUT_TILE_HORIZONTAL}};
    for (const auto& a : areas)
    {
        YDKPtr<YOMRegionArea> area;
        ASSERT_TRUE(Factory()->CreateRegionArea(polygon, String(a.name), String(a.value), a.flags, &area));
        // 0xFFFFFFFF is the largest 32-bit value, so it survives only if it is written and read as
        // unsigned.
        area->AddItem(rect->GetId(), 1, 0xFFFFFFFFu);
        area->SetFeedback(3, 4, 5);
        ASSERT_TRUE(region->AddArea(area));
    }
    // One item is a text and the other an object that also stands on the page, so both sorts of
    // entry go through the file.
    YDKPtr<YOMItemList> items;
    ASSERT_TRUE(page->QueryInterface(IID_YOMItemList, items.Receive()));
    ASSERT_TRUE(items->Add(String(L"first")));
    ASSERT_TRUE(items->Add(rect));

    // Saved while playing: the file holds the rest state.
    ASSERT_TRUE(animation->Start(YOM_ANIMATION_ON_CLICK, 0));
    // Proves that the animation is really under way at the time of the save. Without this the test
    // could pass on an object that had not left its rest state.
    ASSERT_EQ(animation->Update(YOM_ANIMATION_ON_CLICK, 0, nullptr), YOM_ANIMATION_PLAYING);
    ASSERT_EQ(YOM_SERIALIZER_OK, Save(lesson, "facets.ink"));
    YDKPtr<YOMDocument> loaded = Load("facets.ink");
    ASSERT_FALSE(loaded.IsNull());
    // The original is still playing, whereas the file holds the rest state, so it has to be reset
    // before the two can compare equal.
    ASSERT_TRUE(animation->Reset(YOM_ANIMATION_ALL, 1));
    EXPECT_EQ(0, lesson->Compare(loaded));

    YDKPtr<YOMPage> loadedPage;
    ASSERT_TRUE(loaded->GetPage(0, &loadedPage));
    YDKPtr<YOMObject> loadedRect = Child(Child(loadedPage, 0), 0);
    YOSPOINT a{}, b{};
    loadedRect->GetGeometry(&a, &b, nullptr);
    // 10 is the x that Rect(10, 10) was given, so the position reached during playback did not get
    // into the file.
    EXPECT_FLOAT_EQ(a.x, 10.0f);
    YDKPtr<YOMAnimation> loadedAnimation = AnimationOf(loadedRect);
    EXPECT_FALSE(loadedAnimation->IsRunning(YOM_ANIMATION_ALL));
    YOM_TRANSITION got{};
    ASSERT_TRUE(loadedAnimation->GetAt(YOM_ANIMATION_ON_SHOW, 0, &got));
    // Compares bytes and not values: -0.0f == 0.0f is true, so a comparison of floats would miss a
    // lost sign.
    EXPECT_EQ(0, std::memcmp(&got, &odd, sizeof(odd)));
    EXPECT_EQ(loadedAnimation->GetOption(9), 3u);
    EXPECT_EQ(AnimationOf(loadedPage)->GetCount(YOM_ANIMATION_TRANSITION), 1u);
    YDKPtr<YOMRegion> loadedRegion;
    ASSERT_TRUE(loadedPage->QueryInterface(IID_YOMRegion, loadedRegion.Receive()));
    EXPECT_EQ(loadedRegion->GetAreaCount(), 2u);
    // The test does not set this state, so it checks that a region left as created comes back
    // active.
    EXPECT_TRUE(loadedRegion->IsActive());
    YDKPtr<YOMItemList> loadedItems;
    ASSERT_TRUE(loadedPage->QueryInterface(IID_YOMItemList, loadedItems.Receive()));
    EXPECT_EQ(loadedItems->GetCount(), 2u);
    // Loading is no edit.
    EXPECT_FALSE(loaded->CanUndo());
    EXPECT_FALSE(loaded->IsModified());

    // A second save of the loaded lesson reads back the same.
    ASSERT_EQ(YOM_SERIALIZER_OK, Save(loaded, "again.ink"));
    // Compared with the first loaded lesson, which already matched the original. Anything that
    // loading keeps but a later save drops shows up here.
    YDKPtr<YOMDocument> again = Load("again.ink");
    ASSERT_FALSE(again.IsNull());
    EXPECT_EQ(0, loaded->Compare(again));
}

// Puts one bad fragment at a time into a page that is otherwise valid, so a refusal can be put
// down to the fragment.
TEST_F(InkFacetsTest, BadFacetElementsAreRefused)
{
    YDKPtr<YOMDocument> lesson = Document({Page({Layer({Rect()})})});
    ASSERT_EQ(YOM_SERIALIZER_OK, Save(lesson, "plain.ink"));
    inktest::Entries entries = inktest::ReadEntries(Path("plain.ink"));
    // Points into entries, so changing *page changes what WriteEntries stores. It stays valid
    // through the loop because no entry is added or removed.
    std::string* page = inktest::Find(entries, "pages/p0001.xml");
    ASSERT_NE(nullptr, page);
    // A copy of the text, from which each case starts again; otherwise the fragments would pile up
    // and later cases would be refused for earlier ones.
    const std::string good = *page;
    // The seven words of W are the fields of a transition, with floats written as the decimal
    // value of their bits. 3212836864 is 0xBF800000, which is -1.0f, in the duration; 2143289344
    // is 0x7FC00000, a NaN, in the delay. K=4 has one bit set, while K=6 is 4 + 2 and so names two
    // kinds. 256 is one more than a byte holds.
    const struct
    {
        const char* name;
        const char* insert;
    } cases[] = {
        {"negative duration", "<ANIM><STEP K=\"4\" W=\"1 0 0 0 3212836864 0 0\"/></ANIM>"},
        {"not finite delay", "<ANIM><STEP K=\"4\" W=\"1 0 0 2143289344 0 0 0\"/></ANIM>"},
        {"two kinds", "<ANIM><STEP K=\"6\" W=\"1 0 0 0 0 0 0\"/></ANIM>"},
        {"six words", "<ANIM><STEP K=\"4\" W=\"1 0 0 0 0 0\"/></ANIM>"},
        {"option beyond a byte", "<ANIM><OPT ID=\"1\" V=\"256\"/></ANIM>"},
        {"two animations", "<ANIM/><ANIM/>"},
        {"area without texts", "<REGION><AREA F=\"0\"/></REGION>"},
        {"area shape not a shape", "<REGION><AREA F=\"0\" NAME=\"\" VALUE=\"\"><S>x</S></AREA></REGION>"},
        {"item without values", "<REGION><AREA F=\"0\" NAME=\"\" VALUE=\"\"><ITEM ID=\"1\"/></AREA></REGION>"},
        {"region active 2", "<REGION ACTIVE=\"2\"/>"},
        {"empty item slot", "<ITEMS><N/></ITEMS>"},
        {"item list twice", "<ITEMS/><ITEMS/>"},
    };
    for (const auto& c : cases)
    {
        *page = good;
        // The fragment goes in front of the layer, and the layer tag itself is put back behind it.
        inktest::ReplaceText(*page, "<LAYER", std::string(c.insert) + "<LAYER");
        ASSERT_TRUE(inktest::WriteEntries(Path("bad.ink"), entries));
        EXPECT_TRUE(Load("bad.ink", YOM_SERIALIZER_INVALID_FORMAT).IsNull()) << c.name;
    }
}

// Follows a file, a folder tree and a missing file through two rounds of saving and loading, then
// checks that the unpacked copies go away with their last holder.
TEST_F(InkFacetsTest, AttachedFilesAndFoldersTravelWithTheLesson)
{
    const std::string source = inktest::NewFolder("attached");
    WriteAll(source + "/notes.txt", "the notes");
    ASSERT_EQ(0, ::mkdir((source + "/pack").c_str(), 0700));
    ASSERT_EQ(0, ::mkdir((source + "/pack/sub").c_str(), 0700));
    WriteAll(source + "/pack/a.txt", "a");
    WriteAll(source + "/pack/b.bin", std::string(3u << 20, 'b')); // more than one piece
    WriteAll(source + "/pack/sub/c.txt", "c");
    YDKPtr<YOMAttachment> file, folder, gone;
    // The folder is created with both flags set, and both are checked after loading. Creating an
    // attachment for a path that does not exist succeeds too.
    ASSERT_TRUE(Factory()->CreateAttachment(YDKFromUTF8((source + "/notes.txt").c_str()).c_str(), 0, 0, &file));
    ASSERT_TRUE(Factory()->CreateAttachment(YDKFromUTF8((source + "/pack").c_str()).c_str(), 1, 1, &folder));
    ASSERT_TRUE(Factory()->CreateAttachment(L"/nowhere/lost.txt", 0, 0, &gone));
    YDKPtr<YOMDocument> lesson = Document({Page()});
    ASSERT_TRUE(lesson->SetMetadata(L"ATTACHMENT", inktest::ListOf({file.Get(), folder.Get(), gone.Get()}), 0));
    ASSERT_EQ(YOM_SERIALIZER_OK, Save(lesson, "attached.ink"));

    // Declared outside the block because it is needed after it. Leaving the block releases the
    // document and the vectors of attachments, and with them what keeps the folder in place.
    std::string unpacked;
    {
        YDKPtr<YOMDocument> loaded = Load("attached.ink");
        ASSERT_FALSE(loaded.IsNull());
        std::vector<YDKPtr<YOMAttachment>> attachments = AttachmentsOf(loaded);
        ASSERT_EQ(attachments.size(), 3u);
        const std::string root = m_runtime + "/yorel-attachments/";
        const std::string notes = PathOf(attachments[0]);
        const std::string pack = PathOf(attachments[1]);
        // The root ends in a slash, so a sibling folder whose name merely begins the same way
        // would not pass this prefix check.
        ASSERT_EQ(notes.compare(0, root.size(), root), 0) << notes;
        EXPECT_EQ(ReadAll(notes), "the notes");
        EXPECT_TRUE(attachments[1]->IsFolder());
        EXPECT_TRUE(attachments[1]->IsTemporary());
        EXPECT_EQ(ReadAll(pack + "/a.txt"), "a");
        EXPECT_EQ(ReadAll(pack + "/b.bin").size(), 3u << 20);
        EXPECT_EQ(ReadAll(pack + "/sub/c.txt"), "c");
        YDKPtr<YOSString> name;
        attachments[1]->GetName(&name);
        EXPECT_EQ(std::wstring(name->GetBuffer()), L"pack");
        // A missing file stays a path without a file.
        EXPECT_EQ(PathOf(attachments[2]), "/nowhere/lost.txt");
        // Cuts the path after the first folder below the root. The search starts at root.size(),
        // past the root's own slash, so root + "x/y/notes.txt" gives root + "x", the folder of
        // this one loaded document.
        unpacked = notes.substr(0, notes.find('/', root.size()));

        // Saved again from where they were unpacked.
        ASSERT_EQ(YOM_SERIALIZER_OK, Save(loaded, "again.ink"));
        YDKPtr<YOMDocument> again = Load("again.ink");
        std::vector<YDKPtr<YOMAttachment>> second = AttachmentsOf(again);
        ASSERT_EQ(second.size(), 3u);
        // A different path shows that the second load unpacked into a folder of its own and did
        // not reuse the first.
        EXPECT_NE(PathOf(second[0]), notes);
        EXPECT_EQ(ReadAll(PathOf(second[0])), "the notes");
        EXPECT_EQ(ReadAll(PathOf(second[1]) + "/sub/c.txt"), "c");
        // The first document is still held here, so its folder must survive the save and the
        // second load.
        EXPECT_TRUE(Exists(unpacked));
    }
    // Released with the document.
    EXPECT_FALSE(Exists(unpacked));
}

// The clone uses the same unpacked files as the original, so the folder has to stay until the last
// holder is gone, be it a document or a single attachment.
TEST_F(InkFacetsTest, ClonesKeepTheUnpackedFilesAfterTheOriginalGoes)
{
    SaveWithFiles("shared.ink", std::string(2u << 20, 'n'), "a film");

    // Returns the path as a plain string, so a call keeps no reference to the media object and
    // can't prolong the life of the folder.
    const auto mediaOf = [](YOMDocument* document) {
        YDKPtr<YOMPage> page;
        EXPECT_TRUE(document->GetPage(0, &page));
        YDKPtr<YOMMultimediaObject> media;
        EXPECT_TRUE(Child(Child(page, 0), 0)->QueryInterface(IID_YOMMultimediaObject, media.Receive()));
        YDKPtr<YOSString> path, entry;
        media->GetMediaSource(&path, &entry);
        return YDKToUTF8(path->GetBuffer());
    };
    YDKPtr<YOMDocument> clone;
    std::string unpacked;
    {
        YDKPtr<YOMDocument> loaded = Load("shared.ink");
        ASSERT_FALSE(loaded.IsNull());
        // The temporary vector is gone at the end of the statement and just the text of the path
        // is kept. After this block the clone alone holds the files. at(0) throws if the list came
        // back empty.
        const std::string notes = PathOf(AttachmentsOf(loaded).at(0));
        const std::string root = m_runtime + "/yorel-attachments/";
        unpacked = notes.substr(0, notes.find('/', root.size()));
        YDKPtr<YOSObject> copy;
        ASSERT_TRUE(loaded->Clone(&copy));
        ASSERT_TRUE(copy->QueryInterface(IID_YOMDocument, clone.Receive()));
        // Equal paths mean the clone shares the files and has no copies of them.
        EXPECT_EQ(PathOf(AttachmentsOf(clone).at(0)), notes);
    }
    // The original is gone; the clone's files stay where they were.
    ASSERT_TRUE(Exists(unpacked));
    EXPECT_EQ(ReadAll(PathOf(AttachmentsOf(clone).at(0))), std::string(2u << 20, 'n'));
    EXPECT_EQ(ReadAll(mediaOf(clone)), "a film");
    ASSERT_EQ(YOM_SERIALIZER_OK, Save(clone, "clone.ink"));
    {
        // Saving the clone had to read the shared files after the original was released, so the
        // full contents are compared again here.
        YDKPtr<YOMDocument> again = Load("clone.ink");
        ASSERT_FALSE(again.IsNull());
        EXPECT_EQ(ReadAll(PathOf(AttachmentsOf(again).at(0))), std::string(2u << 20, 'n'));
        EXPECT_EQ(ReadAll(mediaOf(again)), "a film");
    }

    // An attachment taken out of the clone holds the folder on its own.
    YDKPtr<YOMAttachment> kept = AttachmentsOf(clone).at(0);
    // From here kept is the sole holder, so the folder must outlast the document it came from and
    // go when kept is released.
    clone.Release();
    EXPECT_TRUE(Exists(unpacked));
    EXPECT_EQ(ReadAll(PathOf(kept)).size(), 2u << 20);
    kept.Release();
    EXPECT_FALSE(Exists(unpacked));
}

// An object without media (a question drawn by its player) keeps its type
// and preview, and asks for no clip after loading.
TEST_F(InkFacetsTest, AMediaObjectWithoutMediaRoundTrips)
{
    YDKPtr<YOMObject> card;
    ASSERT_TRUE(Factory()->CreateMediaObject(12, 12, 332, 252, 0, nullptr, L"yvq", Bitmap(5), 255, &card));
    YDKPtr<YOMDocument> lesson = Document({Page({Layer({card})})});
    ASSERT_EQ(YOM_SERIALIZER_OK, Save(lesson, "card.ink"));
    // compare gives 0 for a name that starts with "media/", so any such entry fails the test:
    // without media there is nothing to store.
    for (const auto& entry : inktest::ReadEntries(Path("card.ink")))
        EXPECT_NE(0u, entry.first.compare(0, 6, "media/")) << entry.first;
    YDKPtr<YOMDocument> loaded = Load("card.ink");
    ASSERT_FALSE(loaded.IsNull());
    YDKPtr<YOMPage> page;
    ASSERT_TRUE(loaded->GetPage(0, &page));
    YDKPtr<YOMMultimediaObject> media;
    ASSERT_TRUE(Child(Child(page, 0), 0)->QueryInterface(IID_YOMMultimediaObject, media.Receive()));
    YDKPtr<YOSString> type, source;
    YDKPtr<YGSImage> preview;
    media->GetMediaType(&type);
    EXPECT_STREQ(L"yvq", type->GetBuffer());
    media->GetMediaSource(&source, nullptr);
    // Either no string or an empty one is accepted as the absence of a source.
    EXPECT_TRUE(source.IsNull() || source->GetLength() == 0);
    ASSERT_TRUE(media->GetPreviewImage(&preview));
    EXPECT_EQ(0, lesson->Compare(loaded));
}

// Two objects on two pages name the same film. It must be stored once and still serve both after
// loading.
TEST_F(InkFacetsTest, MediaAreStoredOnceAndMakeClipsAfterLoading)
{
    WriteAll(Path("film.mp4"), "not really a film");
    YDKPtr<yomtest::RecordingClip> clip;
    clip.Attach(new yomtest::RecordingClip(YDKFromUTF8(Path("film.mp4").c_str()), L"mp4", Bitmap(7)));
    YDKPtr<YOMObject> film;
    ASSERT_TRUE(Factory()->CreateRotatedMultimediaObject(10, 10, 110, 90, 15, clip, nullptr, 200, &film));
    YDKPtr<YOSObject> copy;
    ASSERT_TRUE(film->Clone(&copy));
    YDKPtr<YOMObject> second;
    copy->QueryInterface(IID_YOMObject, second.Receive());
    YDKPtr<YOMDocument> lesson = Document({Page({Layer({film})}), Page({Layer({second})})});
    ASSERT_EQ(YOM_SERIALIZER_OK, Save(lesson, "media.ink"));
    size_t media = 0;
    for (const auto& entry : inktest::ReadEntries(Path("media.ink")))
        media += entry.first.compare(0, 6, "media/") == 0 ? 1 : 0;
    EXPECT_EQ(media, 1u);

    YDKPtr<YOMDocument> loaded = Load("media.ink");
    ASSERT_FALSE(loaded.IsNull());
    ::unlink(Path("media.ink").c_str());
    // The name media.ink is gone by now, so nothing below can depend on opening the lesson file
    // again.
    YDKPtr<YOMPage> page;
    // Takes the second page, the one with the cloned object, to show that the shared entry is
    // found from there as well.
    ASSERT_TRUE(loaded->GetPage(1, &page));
    YDKPtr<YOMObject> object = Child(Child(page, 0), 0);
    EXPECT_EQ(object->GetType(), YOM_OBJECT_MULTIMEDIA);
    EXPECT_EQ(object->GetTransparency(), 200u);
    YDKPtr<YOMMultimediaObject> loadedFilm;
    ASSERT_TRUE(object->QueryInterface(IID_YOMMultimediaObject, loadedFilm.Receive()));
    YDKPtr<YGSImage> preview;
    ASSERT_TRUE(loadedFilm->GetPreviewImage(&preview));
    EXPECT_EQ(preview->GetWidth(), 4u);
    YDKPtr<YMSMultimediaClip> made;
    // Without a registered factory there is no clip, yet the preview above was available. The
    // later success on the same object shows that this failure is not remembered.
    EXPECT_FALSE(loadedFilm->GetClip(&made)); // no multimedia plug-in

    YDKPtr<yomtest::RecordingMultimediaFactory> factory;
    factory.Attach(new yomtest::RecordingMultimediaFactory());
    ASSERT_TRUE(m_core.Root()->RegisterInterface(IID_YMSMultimediaFactory, factory));
    // The result is kept and the factory unregistered before anything is asserted, because a
    // failing ASSERT returns at once and would leave the factory registered.
    const bool got = loadedFilm->GetClip(&made) != 0;
    m_core.Root()->UnregisterInterface(IID_YMSMultimediaFactory);
    ASSERT_TRUE(got);
    ASSERT_EQ(factory->requests.size(), 1u);
    EXPECT_EQ(factory->requests[0].type, L"mp4");
    YDKPtr<YOSString> file;
    made->GetFileName(&file);
    EXPECT_EQ(ReadAll(YDKToUTF8(file->GetBuffer())), "not really a film");
    EXPECT_EQ(0, lesson->Compare(loaded));
}

// Changes the stored name of an attachment in ways that could lead out of the unpack folder. Every
// variant must be refused without writing anything there.
TEST_F(InkFacetsTest, UnpackedNamesStayInsideTheirFolder)
{
    YDKPtr<YOMAttachment> file;
    WriteAll(Path("a.txt"), "a");
    ASSERT_TRUE(Factory()->CreateAttachment(YDKFromUTF8(Path("a.txt").c_str()).c_str(), 0, 0, &file));
    YDKPtr<YOMDocument> lesson = Document({Page()});
    ASSERT_TRUE(lesson->SetMetadata(L"ATTACHMENT", inktest::ListOf({file.Get()}), 0));
    ASSERT_EQ(YOM_SERIALIZER_OK, Save(lesson, "good.ink"));
    const inktest::Entries good = inktest::ReadEntries(Path("good.ink"));
    // Three steps up from a folder two levels below yorel-attachments arrive at m_runtime, which
    // is where "../../../evil" would land.
    const std::string outside = m_runtime + "/evil";
    const struct
    {
        const char* name;
        const char* from;
        const char* to;
        // With an entry of exactly that name in the archive, the refusal has to come from the form
        // of the name and not from a missing entry.
        const char* extra; // an entry added under this name
    } cases[] = {
        {"parent in the name", "SRC=\"attachments/0/a.txt\"", "SRC=\"attachments/0/../../../evil\"", nullptr},
        {"absolute", "SRC=\"attachments/0/a.txt\"", "SRC=\"/etc/passwd\"", nullptr},
        {"outside the attachments", "SRC=\"attachments/0/a.txt\"", "SRC=\"mimetype\"", nullptr},
        {"empty part", "SRC=\"attachments/0/a.txt\"", "SRC=\"attachments/0//a.txt\"", "attachments/0//a.txt"},
        {"dot part", "SRC=\"attachments/0/a.txt\"", "SRC=\"attachments/./a.txt\"", "attachments/./a.txt"},
        {"missing entry", "SRC=\"attachments/0/a.txt\"", "SRC=\"attachments/9/x\"", nullptr},
        {"folder entry climbing", "FOLDER=\"0\" TMP=\"0\" SRC=\"attachments/0/a.txt\"",
         "FOLDER=\"1\" TMP=\"0\" SRC=\"attachments/0\"", "attachments/0/../../../evil"},
        {"both path and entry", "SRC=\"attachments/0/a.txt\"", "SRC=\"attachments/0/a.txt\" PATH=\"/x\"", nullptr},
    };
    for (const auto& c : cases)
    {
        // A fresh copy for each case, since a case may add an entry as well as change the
        // document.
        inktest::Entries entries = good;
        std::string* document = inktest::Find(entries, "document.xml");
        ASSERT_NE(nullptr, document);
        // Makes sure the text to be replaced is there. Otherwise nothing would change, and the
        // failure below would point at the loader.
        ASSERT_NE(std::string::npos, document->find(c.from)) << c.name;
        // The pointer into entries is used for the last time here: the push_back that follows may
        // move the strings.
        inktest::ReplaceText(*document, c.from, c.to);
        if (c.extra != nullptr)
            entries.push_back({c.extra, "x"});
        ASSERT_TRUE(inktest::WriteEntries(Path("bad.ink"), entries));
        EXPECT_TRUE(Load("bad.ink", YOM_SERIALIZER_INVALID_FORMAT).IsNull()) << c.name;
        EXPECT_FALSE(Exists(outside)) << c.name;
    }
    // Nothing is left behind by refused lessons.
    std::vector<std::string> left;
    yomink::ListFolder(m_runtime + "/yorel-attachments", left);
    EXPECT_TRUE(left.empty());
}

// Sets the uncompressed size an entry declares (central offset 24, local 22).
bool DeclareSize(std::string& zip, const std::string& entry, uint32_t size)
{
    // The current value from the central header; the bytes that differ are
    // flipped in both headers.
    const std::string signature("PK\x01\x02", 4);
    // Steps from one central header signature to the next until the name matches. In a header the
    // length of the name is at offset 28 and the name itself starts at 46.
    for (size_t at = zip.find(signature); at != std::string::npos; at = zip.find(signature, at + 4))
    {
        // Two bytes, low byte first: 0x0C 0x00 is a name of 12 characters.
        const size_t nameLength = uint8_t(zip[at + 28]) | uint8_t(zip[at + 29]) << 8;
        if (zip.compare(at + 46, nameLength, entry) != 0)
            continue;
        for (int i = 0; i < 4; ++i)
        {
            // The mask is the old byte XOR the wanted one. Going from 3 MiB (0x00300000) to 2 MiB
            // (0x00200000) gives 0x10 for the third byte and 0 for the others, which are skipped.
            // The same mask serves both headers, so they must hold the same size beforehand.
            const uint8_t mask = uint8_t(zip[at + 24 + i]) ^ uint8_t(size >> (8 * i));
            if (mask != 0 && !yoreltest::XorZipEntryField(&zip, entry, 24 + i, 22 + i, mask))
                return false;
        }
        return true;
    }
    // No entry of that name. Callers assert on the result, so a case can't run on an unchanged
    // archive.
    return false;
}

// A root that can't be opened gives an empty list, so the result is the same whether the root is
// missing or has nothing in it. Files are listed as well as folders.
std::vector<std::string> FoldersIn(const std::string& root)
{
    std::vector<std::string> out;
    if (DIR* dir = ::opendir(root.c_str()))
    {
        while (const dirent* entry = ::readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                out.push_back(entry->d_name);
        ::closedir(dir);
    }
    return out;
}

// Alters the sizes declared in the archive while the stored data stays as it was. Each load must
// be refused and must remove what it had already unpacked.
TEST_F(InkFacetsTest, SizesThatLieAndHugeTotalsFailCleanly)
{
    SaveWithFiles("sound.ink", std::string(3u << 20, 'b'), std::string(3u << 20, 'f'));
    const std::string sound = yoreltest::ReadFile(Path("sound.ink"));
    // The names under which the files were stored are looked up in the archive, so the test does
    // not depend on how the serializer numbers them.
    std::string media, attachment;
    for (const auto& entry : inktest::ReadEntries(Path("sound.ink")))
    {
        if (entry.first.compare(0, 6, "media/") == 0)
            media = entry.first;
        if (entry.first.compare(0, 12, "attachments/") == 0)
            attachment = entry.first;
    }
    ASSERT_FALSE(media.empty());
    ASSERT_FALSE(attachment.empty());

    // Both files really hold 3 MiB (3u << 20). Declaring 2 MiB leaves 1 MiB too much data, 1u <<
    // 30 promises 1 GiB that is not there, and 0xFFFFFFF0 is 16 bytes short of 4 GiB. The entry
    // member is a reference to the strings above, which outlive the table.
    const struct
    {
        const char* name;
        const std::string& entry;
        uint32_t declared;
    } cases[] = {
        {"media longer than declared", media, 2u << 20},
        {"media shorter than declared", media, 1u << 30},
        {"media declared empty", media, 0},
        {"attachment longer than declared", attachment, 1u << 20},
        {"attachment declared near 4 GiB", attachment, 0xFFFFFFF0u},
    };
    for (const auto& c : cases)
    {
        std::string bytes = sound;
        ASSERT_TRUE(DeclareSize(bytes, c.entry, c.declared)) << c.name;
        yoreltest::WriteFile(Path("bomb.ink"), bytes);
        EXPECT_TRUE(Load("bomb.ink", YOM_SERIALIZER_INVALID_FORMAT).IsNull()) << c.name;
        // Whatever was unpacked before the refusal is gone with it.
        EXPECT_TRUE(FoldersIn(m_runtime + "/yorel-attachments").empty()) << c.name;
    }

    // Two attachments whose declared sizes add up beyond the limit.
    inktest::Entries entries = inktest::ReadEntries(Path("sound.ink"));
    std::string* document = inktest::Find(entries, "document.xml");
    ASSERT_NE(nullptr, document);
    const size_t start = document->find("<ATT ");
    ASSERT_NE(std::string::npos, start);
    // Adds the two characters of "/>", so the range takes in the whole element and the copy can be
    // inserted directly behind it.
    const size_t end = document->find("/>", start) + 2;
    std::string second = document->substr(start, end - start);
    inktest::ReplaceText(second, attachment, "attachments/9/other.bin");
    document->insert(end, second);
    // Added after the last use of document, because growing the entries may move the string it
    // points to.
    entries.push_back({"attachments/9/other.bin", std::string(1u << 20, 'o')});
    ASSERT_TRUE(inktest::WriteEntries(Path("two.ink"), entries));
    std::string bytes = yoreltest::ReadFile(Path("two.ink"));
    // Sizes are patched in the finished archive, after WriteEntries has written the true ones.
    // 0xC0000000 is 3 GiB, so the two come to 6 GiB; a sum kept in 32 bits would wrap round to 2
    // GiB.
    ASSERT_TRUE(DeclareSize(bytes, attachment, 0xC0000000u));
    ASSERT_TRUE(DeclareSize(bytes, "attachments/9/other.bin", 0xC0000000u));
    yoreltest::WriteFile(Path("two.ink"), bytes);
    EXPECT_TRUE(Load("two.ink", YOM_SERIALIZER_INVALID_FORMAT).IsNull());
    EXPECT_TRUE(FoldersIn(m_runtime + "/yorel-attachments").empty());
    // The sound lesson still loads.
    EXPECT_FALSE(Load("sound.ink").IsNull());
}

// Sets up a folder of an ended process, one of this process and one with an unrelated name; the
// cleanup may remove just the first.
TEST_F(InkFacetsTest, FoldersOfEndedProcessesGoAtStart)
{
    const std::string root = yomink::AttachmentRoot();
    ASSERT_EQ(root, m_runtime + "/yorel-attachments");
    struct stat info;
    // The runtime folder was made for this test, so the root can be there only because
    // AttachmentRoot created it. The mask drops the file type bits, leaving 0700: access for the
    // owner alone.
    ASSERT_EQ(0, ::stat(root.c_str(), &info));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // No process has a number above the kernel's limit.
    const std::string dead = root + "/999999999-abcdef";
    const std::string mine = yomink::NewDocumentFolder();
    const std::string other = root + "/notes";
    ASSERT_EQ(0, ::mkdir(dead.c_str(), 0700));
    // A folder with something in it can't be removed by a plain rmdir, so this checks that the
    // cleanup works through the whole tree.
    ASSERT_EQ(0, ::mkdir((dead + "/sub").c_str(), 0700));
    WriteAll(dead + "/sub/file", "x");
    ASSERT_EQ(0, ::mkdir(other.c_str(), 0700));
    ASSERT_FALSE(mine.empty());
    yomink::RemoveDeadFolders();
    EXPECT_FALSE(Exists(dead));
    EXPECT_TRUE(Exists(mine));
    EXPECT_TRUE(Exists(other));
    // NewDocumentFolder hands back a mere path with no object to hold it, so the test removes the
    // folder itself.
    yomink::RemoveTree(mine);
    EXPECT_FALSE(Exists(mine));
}
} // namespace
