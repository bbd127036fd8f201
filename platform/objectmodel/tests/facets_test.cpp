// Regions and item lists of pages, attachments, multimedia objects and the
// recognizer registry.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "FileTestHelpers.h"
#include "YorelRecordingMultimedia.h"
#include "ObjectModelTestSupport.h"
#include "YOMFacetsImpl.h"
#include "YOMServicesImpl.h"

namespace
{
using yomtest::EventLog;

// A null string or a null buffer falls back to a literal, because building a std::wstring from a
// null pointer is undefined. The text is copied, so the result stays valid after the YOSString is
// released.
std::wstring Text(YOSString* text)
{
    return text != nullptr && text->GetBuffer() != nullptr ? text->GetBuffer() : L"";
}

class FacetTest : public yomtest::ModelTest
{
protected:
    // The checks are EXPECT and not ASSERT because a failing ASSERT returns without a value, which
    // a function with a result can't do. A failure is still reported, and the caller goes on with
    // whatever the handle holds.
    YDKPtr<YOMRegionArea> Area(const wchar_t* name, uint32_t flags)
    {
        YDKPtr<YOSRectShape> shape;
        // The four numbers are two corners, not a corner and a size: the right bound read back
        // from the copy further down is 30, where a width of 30 from x = 1 would give 31.
        EXPECT_TRUE(g_oGeometryFactory->CreateRectShape(1, 2, 30, 40, nullptr, &shape));
        YDKPtr<YOMRegionArea> area;
        EXPECT_TRUE(Factory()->CreateRegionArea(shape, String(name), String(L"value"), flags, &area));
        return area;
    }
};

TEST_F(FacetTest, RegionAreasWithItemsAndFeedbackAreUndoableAndCopied)
{
    YDKPtr<YOMPage> page = Page();
    YDKPtr<YOMDocument> document = Document({page});
    YDKPtr<YOMRegion> region;
    ASSERT_TRUE(page->QueryInterface(IID_YOMRegion, region.Receive()));
    EXPECT_TRUE(region->IsActive());
    YDKPtr<YOMRegionArea> area = Area(L"COLOR", YOM_AREA_LAYOUT_TILE_HORIZONTAL);
    ASSERT_TRUE(area->AddItem(7, 1, 2));
    ASSERT_TRUE(area->AddItem(3, 4, 5));
    ASSERT_TRUE(area->AddItem(7, 8, 9)); // replaces
    ASSERT_TRUE(area->SetFeedback(1, 11, 12));

    // The log starts once the area is filled, so the lines compared below hold just the adding,
    // its undo and its redo.
    EventLog log(document);
    log.Name(page, "page");
    // Events name the area by its pointer.
    log.Name(static_cast<YOMObject*>(static_cast<void*>(area.Get())), "area");
    ASSERT_TRUE(region->AddArea(area));
    EXPECT_FALSE(region->AddArea(area)); // once
    EXPECT_EQ(region->GetAreaCount(), 1u);
    ASSERT_TRUE(document->Undo());
    EXPECT_EQ(region->GetAreaCount(), 0u);
    ASSERT_TRUE(document->Redo());
    // Adding and redoing give 11/0, undoing gives 11/1. The refused second AddArea leaves no line,
    // so a refusal must not send an event.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"edit 11/0 page area", "edit 11/1 page area",
                                                   "edit 11/0 page area"}));

    // The copy of a page (a clone, as the clipboard and files keep it)
    // carries an equal area.
    YDKPtr<YOSObject> copy;
    ASSERT_TRUE(page->Clone(&copy));
    YDKPtr<YOMRegion> copied;
    ASSERT_TRUE(copy->QueryInterface(IID_YOMRegion, copied.Receive()));
    YDKPtr<YOSList> areas;
    ASSERT_TRUE(copied->GetAreas(&areas));
    ASSERT_EQ(areas->GetCount(), 1u);
    YOSInterface* first = nullptr;
    areas->GetHead(&first);
    YDKPtr<YOMRegionArea> other;
    ASSERT_TRUE(first->QueryInterface(IID_YOMRegionArea, other.Receive()));
    // A different object with equal content: the clone must not share the area with its source, or
    // an edit of one page would show in the other.
    EXPECT_NE(other.Get(), area.Get());
    EXPECT_EQ(other->Compare(area), 0);
    EXPECT_EQ(other->GetLayout(), YOM_AREA_LAYOUT_TILE_HORIZONTAL);
    YDKPtr<YOSString> name, value;
    other->GetFirstText(&name);
    other->GetSecondText(&value);
    EXPECT_EQ(Text(name), L"COLOR");
    EXPECT_EQ(Text(value), L"value");
    uint32_t ids[4] = {};
    // Three adds left two items. Adding 7 again replaced its values (1, 2) by (8, 9) without
    // moving it, so 7 still comes before 3.
    ASSERT_EQ(other->GetItemIds(ids, 4), 2u);
    EXPECT_EQ(ids[0], 7u);
    EXPECT_EQ(ids[1], 3u);
    uint32_t v1 = 0, v2 = 0;
    ASSERT_TRUE(other->GetItem(7, &v1, &v2));
    EXPECT_EQ(v1, 8u);
    EXPECT_EQ(v2, 9u);
    EXPECT_FALSE(other->GetItem(99, &v1, &v2));
    ASSERT_TRUE(other->GetFeedback(1, &v1, &v2));
    EXPECT_EQ(v1, 11u);
    EXPECT_EQ(v2, 12u);
    // A missing feedback does more than fail: it sets both outputs to zero. They held 11 and 12
    // from the call before, so leftovers would show in the sum.
    EXPECT_FALSE(other->GetFeedback(2, &v1, &v2));
    EXPECT_EQ(v1 + v2, 0u);
    YDKPtr<YOSShape> shape;
    ASSERT_TRUE(other->GetShape(&shape));
    EXPECT_FLOAT_EQ(shape->GetBounds().right, 30.0f);
    // The change is made to the copy alone. If the two areas shared one item list, they would
    // still compare equal here.
    other->AddItem(1, 1, 1);
    EXPECT_NE(other->Compare(area), 0);

    // Only pages have regions.
    YDKPtr<YOMRegion> none;
    EXPECT_FALSE(Rect()->QueryInterface(IID_YOMRegion, none.Receive()));
}

TEST_F(FacetTest, ItemListKeepsCopiesUndoably)
{
    YDKPtr<YOMPage> page = Page();
    YDKPtr<YOMDocument> document = Document({page});
    YDKPtr<YOMItemList> items;
    ASSERT_TRUE(page->QueryInterface(IID_YOMItemList, items.Receive()));
    EXPECT_FALSE(items->HasItems());
    // The string is kept in a variable so that what the list gives back can be compared with what
    // went in, both by pointer and by content.
    YDKPtr<YOSString> item = String(L"one");
    ASSERT_TRUE(items->Add(item));
    ASSERT_TRUE(items->Add(String(L"two")));
    EXPECT_EQ(items->GetCount(), 2u);
    YDKPtr<YOSObject> got;
    ASSERT_TRUE(items->GetAt(0, &got));
    // The list stores a copy: the pointer differs while Compare finds no difference. A caller may
    // therefore not expect to get its own object back.
    EXPECT_NE(got.Get(), static_cast<YOSObject*>(item.Get()));
    EXPECT_EQ(got->Compare(item), 0);
    ASSERT_TRUE(items->Clear());
    EXPECT_FALSE(items->HasItems());
    // Clear is one undo step however many items it removed, so the first undo brings both back.
    // The second undo takes back the adding of "two", which leaves one.
    ASSERT_TRUE(document->Undo());
    EXPECT_EQ(items->GetCount(), 2u);
    ASSERT_TRUE(document->Undo());
    EXPECT_EQ(items->GetCount(), 1u);
    EXPECT_FALSE(items->Add(nullptr));
}

TEST_F(FacetTest, AttachmentsAreValuesOfTheirPath)
{
    // The name is the last part of the path. A slash at the end doesn't make it empty:
    // "/tmp/lesson/media/" gives "media", while GetPath still returns the path with its slash. A
    // path without a slash is its own name.
    const struct
    {
        const wchar_t* path;
        uint32_t folder;
        const wchar_t* name;
    } cases[] = {{L"/tmp/lesson/notes.txt", 0, L"notes.txt"}, {L"/tmp/lesson/media/", 1, L"media"},
                 {L"plain", 0, L"plain"}};
    for (const auto& c : cases)
    {
        YDKPtr<YOMAttachment> attachment;
        ASSERT_TRUE(Factory()->CreateAttachment(c.path, c.folder, 1, &attachment));
        YDKPtr<YOSString> path, name;
        attachment->GetPath(&path);
        attachment->GetName(&name);
        EXPECT_EQ(Text(path), c.path);
        EXPECT_EQ(Text(name), c.name);
        // Both sides are reduced to true or false first, so that the test holds for whatever
        // nonzero value IsFolder uses for yes.
        EXPECT_EQ(attachment->IsFolder() != 0, c.folder != 0);
        EXPECT_TRUE(attachment->IsTemporary());
        YDKPtr<YOSObject> copy;
        ASSERT_TRUE(attachment->Clone(&copy));
        EXPECT_EQ(copy->Compare(attachment), 0);
        YDKPtr<YOMObject> object;
        // An attachment can be cloned and compared, but it is no YOMObject, so code that walks
        // objects can't reach it through this interface.
        EXPECT_FALSE(attachment->QueryInterface(IID_YOMObject, object.Receive()));
    }
    YDKPtr<YOMAttachment> none;
    EXPECT_FALSE(Factory()->CreateAttachment(L"", 0, 0, &none));
    EXPECT_FALSE(Factory()->CreateAttachment(nullptr, 0, 0, &none));
}

TEST_F(FacetTest, MultimediaObjectsHoldTheirMediaAndMakeClipsWhenAsked)
{
    YDKPtr<YGSImage> preview = Bitmap(9);
    YDKPtr<yomtest::RecordingClip> clip;
    clip.Attach(new yomtest::RecordingClip(L"/tmp/media/film.mp4", L"mp4", preview));
    YDKPtr<YOMObject> object;
    // No preview is passed, so the clip's own is used, both as the image shown and for the size.
    // The object starts at (5,6), and a 4 x 3 preview puts the second corner at (5 + 4, 6 + 3) =
    // (9,9).
    ASSERT_TRUE(Factory()->CreateMultimediaObject(5, 6, clip, nullptr, 255, &object));
    EXPECT_EQ(object->GetType(), YOM_OBJECT_MULTIMEDIA);
    YOSPOINT a{}, b{};
    object->GetGeometry(&a, &b, nullptr);
    EXPECT_FLOAT_EQ(b.x, 9.0f); // the preview's 4 x 3
    EXPECT_FLOAT_EQ(b.y, 9.0f);
    YDKPtr<YOMMultimediaObject> media;
    ASSERT_TRUE(object->QueryInterface(IID_YOMMultimediaObject, media.Receive()));
    YDKPtr<YGSImage> shown;
    ASSERT_TRUE(media->GetPreviewImage(&shown));
    EXPECT_EQ(shown.Get(), preview.Get());
    YDKPtr<YMSMultimediaClip> got;
    ASSERT_TRUE(media->GetClip(&got));
    EXPECT_EQ(got.Get(), static_cast<YMSMultimediaClip*>(clip.Get()));
    YDKPtr<YOSString> path, entry, type;
    ASSERT_TRUE(media->GetMediaSource(&path, &entry));
    EXPECT_EQ(Text(path), L"/tmp/media/film.mp4");
    // Media taken from a clip is a file of its own, so there is a path but no entry. The bare
    // object below has both.
    EXPECT_TRUE(entry.IsNull());
    media->GetMediaType(&type);
    EXPECT_EQ(Text(type), L"mp4");

    // A copy without its clip asks the multimedia factory for one, and has
    // none without a factory.
    YDKPtr<YOMObject> bare;
    // The clip is passed here just to get an object made. YOMSetMedia then replaces the media with
    // a path, an entry and a type, and with null for the clip, so GetClip has nothing at hand and
    // must ask for one.
    ASSERT_TRUE(Factory()->CreateRotatedMultimediaObject(0, 0, 10, 10, 0, clip, nullptr, 255, &bare));
    YOMNode* node = YOMNode::Of(bare);
    YOMSetMedia(node, L"/tmp/lesson.ink", L"media/abc.mp4", L"mp4", nullptr, nullptr);
    YDKPtr<YOMMultimediaObject> bareMedia;
    bare->QueryInterface(IID_YOMMultimediaObject, bareMedia.Receive());
    EXPECT_FALSE(bareMedia->GetClip(&got));
    YDKPtr<yomtest::RecordingMultimediaFactory> factory;
    factory.Attach(new yomtest::RecordingMultimediaFactory());
    // The recording factory calls this for the file name of the clip it makes. The name is found
    // again in the clip at the end, which shows that the clip handed out is the factory's.
    factory->maker = [](const wchar_t*, const wchar_t*) { return std::wstring(L"/tmp/copied.mp4"); };
    ASSERT_TRUE(m_core.Root()->RegisterInterface(IID_YMSMultimediaFactory, factory));
    ASSERT_TRUE(bareMedia->GetClip(&got));
    m_core.Root()->UnregisterInterface(IID_YMSMultimediaFactory);
    // One request in all: the failed GetClip above came before the factory was registered, and the
    // successful one asked once.
    ASSERT_EQ(factory->requests.size(), 1u);
    EXPECT_EQ(factory->requests[0].path, L"/tmp/lesson.ink");
    EXPECT_EQ(factory->requests[0].entry, L"media/abc.mp4");
    EXPECT_EQ(factory->requests[0].type, L"mp4");
    // Besides the path, entry and type, which arrive as they were set, the request carries the
    // flag that asks for a copy.
    EXPECT_EQ(factory->requests[0].flags, YMS_CLIP_COPY);
    YDKPtr<YOSString> file;
    got->GetFileName(&file);
    EXPECT_EQ(Text(file), L"/tmp/copied.mp4");

    YDKPtr<YOMObject> refused;
    // A preview alone is not enough for this call: without a clip it fails and leaves the output
    // null. CreateMediaObject is the call that makes an object without a clip.
    EXPECT_FALSE(Factory()->CreateMultimediaObject(0, 0, nullptr, preview, 255, &refused));
    EXPECT_TRUE(refused.IsNull());
}

// Without a runtime folder of the session, the runtime folder is one in the
// temporary folder that every user may write to: it is used only when it is
// this user's alone (another user may have made it first).
TEST_F(FacetTest, TheRuntimeFolderInTheTemporaryFolderMustBeThisUsersAlone)
{
    const char* before = std::getenv("XDG_RUNTIME_DIR");
    // The value is copied before the variable is changed, since the pointer from getenv need not
    // stay valid after unsetenv or setenv.
    const std::string previous = before != nullptr ? before : "";
    ::unsetenv("XDG_RUNTIME_DIR");
    // Restoring is left to a destructor because a failing ASSERT and GTEST_SKIP both return from
    // the middle of the test. The variable was unset above, so there is nothing to do when it had
    // no value before.
    struct Restore
    {
        std::string value;
        ~Restore()
        {
            if (!value.empty())
                ::setenv("XDG_RUNTIME_DIR", value.c_str(), 1);
        }
    } restore{previous};
    // The folder carries the user's number, so user 1000 gets "yorel-runtime-1000". TMPDIR has to
    // be set, as a std::string can't be made from a null pointer.
    const std::string runtime = std::string(std::getenv("TMPDIR")) + "/yorel-runtime-" + std::to_string(::getuid());
    // Tries to make an unpack folder and gives its path, or an empty string when refused. The
    // keeper is local, so the unpack folder is let go on return, while the runtime folder around
    // it stays for the checks that follow.
    auto unpacks = [&]() -> std::string {
        YDKPtr<YOSString> path;
        YDKPtr<YOSObject> keeper;
        if (!Factory()->CreateUnpackFolder(&path, &keeper) || path.IsNull())
            return std::string();
        return YDKToUTF8(path->GetBuffer());
    };
    auto modeOf = [](const std::string& path) {
        // lstat looks at the name itself and doesn't follow a link. The mask drops the file type
        // and keeps the permission bits, so a plain private folder reads 0700; a name that isn't
        // there reads 0.
        struct stat info;
        return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0u;
    };
    // Made by us: 0700, and a folder of ours open to others is closed again.
    const std::string made = unpacks();
    // Position 0 means that the path begins with this folder, not merely that it contains it.
    EXPECT_EQ(0u, made.find(runtime + "/yorel-attachments/")) << made;
    EXPECT_EQ(0700u, modeOf(runtime));
    // Both levels are opened up, the outer to 0777 and the inner to 0755, so that the next call
    // has to close each of them and not just the first.
    ASSERT_EQ(0, ::chmod(runtime.c_str(), 0777));
    ASSERT_EQ(0, ::chmod((runtime + "/yorel-attachments").c_str(), 0755));
    EXPECT_FALSE(unpacks().empty());
    EXPECT_EQ(0700u, modeOf(runtime));
    EXPECT_EQ(0700u, modeOf(runtime + "/yorel-attachments"));

    // A link in its place, and a folder another user made first.
    const std::string elsewhere = std::string(std::getenv("HOME")) + "/elsewhere";
    ASSERT_EQ(0, ::mkdir(elsewhere.c_str(), 0700));
    // The name must be free before the next step, because symlink fails on one that exists. The
    // quotes keep a path with spaces in one piece for the shell.
    ASSERT_EQ(0, std::system(("rm -rf '" + runtime + "'").c_str()));
    ASSERT_EQ(0, ::symlink(elsewhere.c_str(), runtime.c_str()));
    // The link leads to a folder that belongs to this user and has mode 0700, so it is refused for
    // being a link and not for what it points to.
    EXPECT_EQ(unpacks(), "");
    struct stat info;
    EXPECT_NE(0, ::stat((elsewhere + "/yorel-attachments").c_str(), &info)) << "nothing made through the link";
    // unlink takes away the link and leaves its target. The name has to be free again for the
    // mkdir below.
    ASSERT_EQ(0, ::unlink(runtime.c_str()));
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's folder needs the test to run as root";
    ASSERT_EQ(0, ::mkdir(runtime.c_str(), 0777));
    // mkdir cuts the mode by the process's umask, so 0777 becomes 0755 under a umask of 022. chmod
    // sets the bits exactly, which the later comparison with 0777 needs.
    ASSERT_EQ(0, ::chmod(runtime.c_str(), 0777));
    ASSERT_EQ(0, ::chown(runtime.c_str(), 65534, 65534));
    // The test runs as root here, whom the permission bits don't stop. The refusal must therefore
    // come from looking at the owner and not from a failed write.
    EXPECT_EQ(unpacks(), "");
    EXPECT_EQ(0777u, modeOf(runtime)) << "another user's folder is left as it is";
    EXPECT_NE(0, ::stat((runtime + "/yorel-attachments").c_str(), &info));
    // rmdir takes only an empty folder, so it would fail too if something had been made inside.
    ASSERT_EQ(0, ::rmdir(runtime.c_str()));
}

TEST_F(FacetTest, AnUnpackFolderGoesWithTheLastOfWhatHoldsIt)
{
    const std::string runtime = std::string(std::getenv("HOME")) + "/run";
    ::mkdir(runtime.c_str(), 0700);
    const char* before = std::getenv("XDG_RUNTIME_DIR");
    const std::string previous = before != nullptr ? before : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // Unlike the one in the test before, this restorer has to unset the variable when it had no
    // value, because the test itself has set it.
    struct Restore
    {
        std::string value;
        ~Restore()
        {
            if (value.empty())
                ::unsetenv("XDG_RUNTIME_DIR");
            else
                ::setenv("XDG_RUNTIME_DIR", value.c_str(), 1);
        }
    } restore{previous};
    YDKPtr<YOSString> path;
    YDKPtr<YOSObject> keeper;
    ASSERT_TRUE(Factory()->CreateUnpackFolder(&path, &keeper));
    ASSERT_FALSE(keeper.IsNull());
    const std::string folder = YDKToUTF8(path->GetBuffer());
    // The folder's name starts with the process number and a dash, so process 1234 makes
    // ".../yorel-attachments/1234-" and a rest that the test leaves open.
    EXPECT_EQ(0u, folder.find(runtime + "/yorel-attachments/" + std::to_string(::getpid()) + "-")) << folder;
    struct stat info;
    ASSERT_EQ(0, ::stat(folder.c_str(), &info));
    EXPECT_EQ(0700u, info.st_mode & 07777);
    const std::string film = folder + "/film.mp4";
    // The file also means that the folder isn't empty when its last holder goes, so removing it
    // has to take the contents along.
    yoreltest::WriteFile(film, "frames");

    // A media object on a file without a clip; its clip comes when asked.
    YDKPtr<YOMObject> video, attachment, outside;
    // The object is made from a file name and needs no clip or factory yet. The numbers are
    // corners again: (1,2) and (41,32), with a turn of 15 degrees.
    ASSERT_TRUE(Factory()->CreateMediaObject(1, 2, 41, 32, 15.0f, YDKFromUTF8(film.c_str()).c_str(), L"mp4",
                                             Bitmap(3), 200, &video));
    EXPECT_EQ(YOM_OBJECT_MULTIMEDIA, video->GetType());
    YOSPOINT a{}, b{};
    float angle = 0.0f;
    video->GetGeometry(&a, &b, &angle);
    EXPECT_EQ(41.0f, b.x);
    EXPECT_EQ(15.0f, angle);
    EXPECT_EQ(200u, video->GetTransparency());
    YDKPtr<YOMMultimediaObject> media;
    ASSERT_TRUE(video->QueryInterface(IID_YOMMultimediaObject, media.Receive()));
    YDKPtr<YOSString> source, entry, type;
    YDKPtr<YGSImage> preview;
    ASSERT_TRUE(media->GetMediaSource(&source, &entry));
    EXPECT_EQ(YDKFromUTF8(film.c_str()), Text(source));
    EXPECT_TRUE(entry.IsNull());
    media->GetMediaType(&type);
    EXPECT_EQ(L"mp4", Text(type));
    EXPECT_TRUE(media->GetPreviewImage(&preview));
    YDKPtr<YMSMultimediaClip> clip;
    EXPECT_FALSE(media->GetClip(&clip));
    YDKPtr<yomtest::RecordingMultimediaFactory> multimedia;
    multimedia.Attach(new yomtest::RecordingMultimediaFactory());
    ASSERT_TRUE(m_core.Root()->RegisterInterface(IID_YMSMultimediaFactory, multimedia));
    // An EXPECT, so that the unregistering on the next line runs even when no clip comes.
    EXPECT_TRUE(media->GetClip(&clip));
    m_core.Root()->UnregisterInterface(IID_YMSMultimediaFactory);
    ASSERT_EQ(1u, multimedia->requests.size());
    EXPECT_EQ(YDKFromUTF8(film.c_str()), multimedia->requests[0].path);
    YDKPtr<YOMObject> none;
    EXPECT_FALSE(Factory()->CreateMediaObject(0, 0, 1, 1, 0, L"", L"mp4", nullptr, 255, &none));
    // A null path: an object without media, shown by its preview; it has no
    // clip to give.
    YDKPtr<YOMObject> card;
    ASSERT_TRUE(Factory()->CreateMediaObject(12, 12, 332, 252, 0, nullptr, L"yvq", Bitmap(3), 255, &card));
    YDKPtr<YOMMultimediaObject> cardMedia;
    ASSERT_TRUE(card->QueryInterface(IID_YOMMultimediaObject, cardMedia.Receive()));
    YDKPtr<YOSString> cardSource, cardType;
    YDKPtr<YGSImage> cardPreview;
    YDKPtr<YMSMultimediaClip> cardClip;
    // A null output for the entry is accepted by a caller that wants the path alone. Text then
    // makes the same of a null source and an empty one.
    cardMedia->GetMediaSource(&cardSource, nullptr);
    EXPECT_EQ(L"", Text(cardSource));
    cardMedia->GetMediaType(&cardType);
    EXPECT_EQ(L"yvq", Text(cardType));
    EXPECT_TRUE(cardMedia->GetPreviewImage(&cardPreview));
    EXPECT_FALSE(cardMedia->GetClip(&cardClip));

    // Holders: the media object, an attachment below the folder, a document
    // given the keeper, and their clones; a path outside holds nothing.
    YDKPtr<YOMAttachment> attached, elsewhere;
    ASSERT_TRUE(Factory()->CreateAttachment(YDKFromUTF8((folder + "/notes.txt").c_str()).c_str(), 0, 1, &attached));
    // This path begins with the same letters as the folder's but lies in a neighbour, "...x/".
    // Comparing plain prefixes would take it for a file inside and keep the folder alive.
    ASSERT_TRUE(Factory()->CreateAttachment(YDKFromUTF8((folder + "x/notes.txt").c_str()).c_str(), 0, 1, &elsewhere));
    YDKPtr<YOMDocument> document;
    ASSERT_TRUE(Factory()->CreateDocument(nullptr, nullptr, &document));
    // The document holds the keeper as metadata, and its clone below must hold it as well, because
    // the clone is the last holder to go.
    ASSERT_TRUE(document->SetMetadata(YOM_METADATA_UNPACK_FOLDER, keeper, YOM_METADATA_MODEL_ONLY));
    YDKPtr<YOSObject> copy;
    ASSERT_TRUE(document->Clone(&copy));
    YDKPtr<YOSObject> videoCopy;
    ASSERT_TRUE(video->Clone(&videoCopy));
    // Asks the file system anew at each call, so that it can be used between the releases.
    const auto exists = [&folder] {
        struct stat info;
        return ::stat(folder.c_str(), &info) == 0;
    };
    // The test's own hold ends here. From now on the folder lives through the objects alone.
    keeper.Release();
    const std::function<void()> releases[] = {[&] { video.Release(); }, [&] { videoCopy.Release(); },
                                              [&] { attached.Release(); }, [&] { document.Release(); }};
    // The folder is checked before each release, so it must outlast every holder but the last. The
    // check after the loop covers the release of the document.
    for (const std::function<void()>& release : releases)
    {
        EXPECT_TRUE(exists());
        release();
    }
    // media is a second reference to the video object, so releasing video alone did not end that
    // object. It and the clip have to go before the document's clone is left as the sole holder.
    media.Release();
    clip.Release();
    EXPECT_TRUE(exists());
    copy.Release();
    EXPECT_FALSE(exists());
    // Held until after the check on purpose: the folder is gone although the attachment outside it
    // still exists.
    elsewhere.Release();
}

// A recognizer that turns strokes into one rectangle around them.
class BoxRecognizer final : public yoreldouble::Counted<YOMInkRecognizer>
{
public:
    BoxRecognizer(int32_t id, uint32_t kind, YOMObjectFactory* factory) : m_nId(id), m_nKind(kind), m_pFactory(factory)
    {
    }
    int32_t GetId() override { return m_nId; }
    uint32_t GetKind() override { return m_nKind; }
    // Goes by the object's type alone and reads it at once, so the object must not be null.
    YOSBOOL CanRecognize(YOMObject* object) override { return object->GetType() == YOM_OBJECT_STROKE; }
    YOSBOOL Recognize(YOSList* strokes, YOSList** out, uint32_t, uint32_t) override
    {
        seen = strokes->GetCount();
        YDKPtr<YOMObject> box;
        // The rectangle is (0,0)-(5,5) wherever the strokes lie. The tests look at how many
        // results there are and of what type, not at their place.
        m_pFactory->CreateRectangle(nullptr, 0, 0, 5, 5, 0, 1, 0xFF000000u, 0, YOM_COLOR_NONE, 255, &box);
        g_oObjectFactory->CreateList(out);
        (*out)->AddTail(box);
        return 1;
    }
    // How many strokes the latest Recognize call was given, so that a test can tell one call with
    // two strokes from two calls with one.
    uint32_t seen = 0;

private:
    int32_t m_nId;
    uint32_t m_nKind;
    // A plain pointer without ownership: the factory must outlive the recognizer.
    YOMObjectFactory* m_pFactory;
};

// Keeps each event as "group/code" text and its data as a bare pointer. Both lists grow together,
// so an index into one fits the other. The pointers serve for comparing addresses and keep nothing
// alive.
class RecognizerEvents final : public YOSEventListenerCallback
{
public:
    void OnEvent(YOSEvent* event) override
    {
        const YOS_EVENT_ID id = event->GetCode();
        lines.push_back(std::to_string(YOSEventGroup(id)) + "/" + std::to_string(YOSEventCode(id)));
        data.push_back(YOSEventData(event->GetData()));
    }
    std::vector<std::string> lines;
    std::vector<void*> data;
};

TEST_F(FacetTest, RecognizersRegisterAndRecognizeInPlace)
{
    YDKPtr<YOMRecognizerManagerImpl> manager;
    manager.Attach(new YOMRecognizerManagerImpl());
    YDKPtr<YOSList> list;
    // With nothing registered, asking for a kind still succeeds and gives an empty list, while
    // asking for one recognizer by its number fails.
    ASSERT_TRUE(manager->GetRecognizers(YOM_RECOGNIZER_SHAPE, &list));
    EXPECT_TRUE(list->IsEmpty());
    YDKPtr<YOMInkRecognizer> found;
    EXPECT_FALSE(manager->GetRecognizer(1, &found));
    YDKPtr<YOMObject> stroke = Stroke();
    EXPECT_FALSE(manager->CanRecognize(1, stroke));
    EXPECT_FALSE(manager->Recognize(1, stroke, nullptr, nullptr, 0, 1));

    RecognizerEvents events;
    YDKPtr<YOSEventListener> listener;
    g_oEventFactory->CreateEventListener(&events, 0, &listener);
    ASSERT_TRUE(manager->AddListener(listener));
    YDKPtr<BoxRecognizer> shapes, writing, clash;
    shapes.Attach(new BoxRecognizer(1, YOM_RECOGNIZER_SHAPE, Factory()));
    writing.Attach(new BoxRecognizer(2, YOM_RECOGNIZER_HANDWRITING, Factory()));
    // The same number as the first but another kind: numbers must be unique over all kinds, so
    // this one is refused.
    clash.Attach(new BoxRecognizer(1, YOM_RECOGNIZER_HANDWRITING, Factory()));
    ASSERT_TRUE(manager->AddRecognizer(shapes));
    ASSERT_TRUE(manager->AddRecognizer(writing));
    EXPECT_FALSE(manager->AddRecognizer(clash));
    ASSERT_TRUE(manager->GetRecognizers(YOM_RECOGNIZER_SHAPE, 1, &list));
    ASSERT_EQ(list->GetCount(), 1u);
    ASSERT_TRUE(manager->GetRecognizer(2, &found));
    EXPECT_EQ(found.Get(), static_cast<YOMInkRecognizer*>(writing.Get()));
    EXPECT_TRUE(manager->CanRecognize(1, stroke));
    EXPECT_FALSE(manager->CanRecognize(1, Rect()));

    // Recognizing the layer's strokes replaces them, as one undo step.
    YDKPtr<YOMObject> other = Stroke(8, 40);
    YDKPtr<YOMObject> layer = Layer({stroke, other});
    YDKPtr<YOMDocument> document = Document({Page({layer})});
    // The layer is passed, not its strokes; the manager collects them and hands both to the
    // recognizer in one call, hence the 2 seen.
    ASSERT_TRUE(manager->Recognize(1, layer, layer, document, 0, 1));
    EXPECT_EQ(shapes->seen, 2u);
    ASSERT_EQ(layer->GetChildCount(), 1u);
    EXPECT_EQ(Child(layer, 0)->GetType(), YOM_OBJECT_RECTANGLE);
    ASSERT_TRUE(document->Undo());
    EXPECT_EQ(layer->GetChildCount(), 2u);
    // Taking out two strokes and putting in a rectangle was one step: a single undo restored both
    // strokes and left nothing more to undo.
    EXPECT_FALSE(document->CanUndo());

    ASSERT_TRUE(manager->RemoveRecognizer(shapes));
    EXPECT_FALSE(manager->RemoveRecognizer(shapes));
    EXPECT_FALSE(manager->GetRecognizer(1, &found));
    // Two adds and one removal. The refused add, the second removal and the recognizing itself
    // leave no line.
    EXPECT_EQ(events.lines, (std::vector<std::string>{"9/0", "9/0", "9/1"}));
    // The cast goes through YOMInkRecognizer first, because a base class can lie at another
    // address than the whole object, and a void pointer compares addresses alone.
    EXPECT_EQ(events.data[2], static_cast<void*>(static_cast<YOMInkRecognizer*>(shapes.Get())));
    // The manager is declared before the listener and the callback and so is destroyed after them.
    // The listener is taken off while both still exist.
    manager->RemoveListener(listener);
}
} // namespace
