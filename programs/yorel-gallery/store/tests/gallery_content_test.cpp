// Gallery items made from objects of the document model, without a display:
// each kind of object gives its kind of item with a 50 x 50 preview that
// python3 reads and a content file that loads back; names come from the
// object, its file or the default; previews are placed, read and made
// again; files become objects and objects files; bad input makes nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>

#include "AllocationWatch.h"
#include "GalleryContentTestSupport.h"
#include "YorelCounted.h"

namespace
{
using gallerytest::Media;
using gallerytest::Narrow;
using gallerytest::StoredFiles;

::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new gallerytest::GalleryEnvironment(false));

// A preview as python3 reads it.
struct PreviewRead
{
    // Stays 0 when the tool prints nothing usable, so the size checks fail cleanly.
    int width = 0;
    int height = 0;
    // More than 1 is taken as proof that something was drawn, as a blank preview has a single
    // colour.
    int colours = 0;
    // One word of eight hex digits for each point asked for, in the same order: red, green, blue,
    // alpha. Opaque blue is "0000ffff".
    std::vector<std::string> pixels;
};

// The points are a flat list of x and y in turn, so six numbers ask for three pixels. The tool
// answers with width, height and colour count, followed by the pixel words.
PreviewRead ReadPreview(const std::string& path, const std::vector<int>& points = {})
{
    std::vector<std::string> arguments = {"read", path};
    for (int value : points)
        arguments.push_back(std::to_string(value));
    std::istringstream words(Media(arguments));
    PreviewRead read;
    words >> read.width >> read.height >> read.colours;
    for (std::string pixel; words >> pixel;)
        read.pixels.push_back(pixel);
    return read;
}

class GalleryContentTest : public gallerytest::GalleryCase
{
protected:
    // An item made from the object in the gallery folder and added, as
    // AddObjects adds it.
    YDKPtr<YSAGalleryItem> Import(YOMObject* object, uint32_t flags = 0)
    {
        YDKPtr<YSAGalleryItem> item;
        // A failure is reported here, but the null pointer still goes back to the caller, which
        // must check it before use.
        EXPECT_TRUE(CreateItemFromObject(object, flags, Store()->GetGalleryFolderPath(), nullptr, &item));
        if (!item.IsNull())
            Store()->AddItem(item, true);
        return item;
    }
    static std::string PreviewPath(YSAGalleryItem* item)
    {
        // The two parts are joined without a separator, so the storage folder has to end in one.
        return Narrow(item->GetStorageFolder() + item->GetPreviewFile());
    }
    // An object of the file, named by it as the insert command names it.
    static YDKPtr<YOMObject> FromFile(const std::string& path, uint32_t flags = 0)
    {
        YDKPtr<YOMObject> object;
        EXPECT_TRUE(CreateObjectFromFile(YDKFromUTF8(path.c_str()).c_str(), flags, &object)) << path;
        // CreateObjectFromFile is not relied on to record where the object came from. The path is
        // added here because the item's name is later taken from it.
        if (!object.IsNull())
            YSASetMetadataText(object, L"SOURCE_FILE", YDKFromUTF8(path.c_str()));
        return object;
    }
    static void Name(YOMObject* object, const std::wstring& name) { YSASetMetadataText(object, L"NAME", name); }
    static YDKPtr<YSAGalleryItem> ItemNamed(const std::wstring& name)
    {
        YSAGalleryItemList all;
        Store()->GetAllItems(all);
        // Folders are passed over, since a folder may carry the same name as an item. With several
        // matches the first one listed is returned, with none a null pointer.
        for (const YDKPtr<YSAGalleryItem>& item : all)
        {
            if (!item->IsFolder() && item->GetName() == name)
                return item;
        }
        return YDKPtr<YSAGalleryItem>();
    }
};

TEST_F(GalleryContentTest, EachKindOfObjectGivesItsItemWithAPreviewAndContentThatLoadsBack)
{
    const std::string png = TempFile("sunset.beach.png");
    Media({"png", png, "120", "80"});
    const std::string wav = TempFile("chime.wav");
    Media({"wav", wav});
    YDKPtr<YOMObject> sound = FromFile(wav);
    ASSERT_FALSE(sound.IsNull());
    YDKPtr<YOMMultimediaObject> soundMedia;
    // The clip inside the sound object is fetched because the vote objects below are built on the
    // same clip.
    ASSERT_TRUE(sound->QueryInterface(IID_YOMMultimediaObject, soundMedia.Receive()));
    YDKPtr<YMSMultimediaClip> soundClip;
    ASSERT_TRUE(soundMedia->GetClip(&soundClip));

    auto page = [&](const wchar_t* name) {
        YDKPtr<YOMPage> made = Page(400, 300, {Rectangle(20, 20, 200, 120)});
        Name(made, name);
        return YDKPtr<YOMObject>(made.Get());
    };
    auto lesson = [&](const wchar_t* name) {
        // Two pages are what make this a lesson; the count is checked again when the content is
        // loaded back.
        YDKPtr<YOMDocument> made =
            Document({Page(400, 300, {Rectangle(10, 10, 90, 90)}), Page(400, 300, {Rectangle(50, 50, 350, 250)})});
        Name(made, name);
        return YDKPtr<YOMObject>(made.Get());
    };
    // A vote object as the vote plug-ins make one: media carrying its
    // question or result.
    auto vote = [&](const wchar_t* key) {
        YDKPtr<YOMObject> made;
        YGSImage* preview = nullptr;
        EXPECT_EQ(soundClip->GetPreviewImage(&preview, nullptr), 0u);
        EXPECT_TRUE(m_objects->CreateMultimediaObject(0, 0, soundClip, preview, 255, &made));
        // The three vote objects share the clip of the plain sound, so this metadata key alone
        // makes them votes and tells them apart.
        YSASetMetadataText(made, key, L"<QUESTION/>");
        return made;
    };
    const struct
    {
        const char* label;
        YDKPtr<YOMObject> object;
        // With 0 the kind follows from the object itself. The same sort of page or document
        // becomes markup or group work only through its flag.
        uint32_t flags;
        int32_t type;
        const char* name;
        uint32_t contentKind; // what LoadContent hands out
        uint32_t pages;       // of a page item's document
    } cases[] = {
        {"picture", FromFile(png), 0, YSA_ITEM_IMAGE, "sunset.beach", YOM_OBJECT_IMAGE, 0},
        {"page", page(L"Lined paper"), 0, YSA_ITEM_BACKGROUND, "Lined paper", YOM_OBJECT_DOCUMENT, 1},
        {"markup page", page(L"Marked"), YSA_IMPORT_MARKUP, YSA_ITEM_MARKUP, "Marked", YOM_OBJECT_DOCUMENT, 1},
        {"lesson", lesson(L"Two pages"), 0, YSA_ITEM_LESSON, "Two pages", YOM_OBJECT_DOCUMENT, 2},
        {"group work", lesson(L"Together"), YSA_IMPORT_GROUP_WORK, YSA_ITEM_GROUP_WORK, "Together",
         YOM_OBJECT_DOCUMENT, 2},
        {"sound", sound, 0, YSA_ITEM_MULTIMEDIA, "chime", YOM_OBJECT_MULTIMEDIA, 0},
        {"question", vote(L"YM_VOTE_QUESTION"), 0, YSA_ITEM_VOTE, "New Vote Question", YOM_OBJECT_MULTIMEDIA, 0},
        {"question result", vote(L"YM_VOTE_QUESTION_RESULT"), 0, YSA_ITEM_VOTE, "New Question Result",
         YOM_OBJECT_MULTIMEDIA, 0},
        {"session result", vote(L"YM_VOTE_SESSION_RESULT"), 0, YSA_ITEM_VOTE, "New Session Result",
         YOM_OBJECT_MULTIMEDIA, 0},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.label);
        ASSERT_FALSE(entry.object.IsNull());
        YDKPtr<YSAGalleryItem> item = Import(entry.object, entry.flags);
        ASSERT_FALSE(item.IsNull());
        EXPECT_EQ(item->GetType(), entry.type);
        EXPECT_EQ(Narrow(item->GetName()), entry.name);
        EXPECT_EQ(*item->GetFolders().begin(), Store()->GetGalleryFolderPath());
        // The vote items hold an audio clip too, yet only the plain multimedia item gets a media
        // category; the rest have -1.
        EXPECT_EQ(item->GetCategory(), entry.type == YSA_ITEM_MULTIMEDIA ? int32_t(YMS_MEDIA_AUDIO) : -1);

        // The preview is 50 x 50 and shows something; a copy stays in the
        // build folder to be looked at.
        const PreviewRead preview = ReadPreview(PreviewPath(item));
        std::string shot = std::string("gallery_preview_") + entry.label + ".png";
        // Labels may hold blanks: "markup page" ends up as gallery_preview_markup_page.png.
        std::replace(shot.begin(), shot.end(), ' ', '_');
        yoreltest::WriteFile(std::string(YWS_SCREENSHOT_DIR) + "/" + shot, yoreltest::ReadFile(PreviewPath(item)));
        EXPECT_EQ(preview.width, 50);
        EXPECT_EQ(preview.height, 50);
        EXPECT_GT(preview.colours, 1);

        // The signature is the content file's, and the descriptor reads back.
        const YSA_ITEM_SIGNATURE signature = item->GetSignature();
        // Computes the signature afresh from the stored file. It must equal the copy taken just
        // before, or lookups by signature would miss the item.
        EXPECT_TRUE(item->ComputeSignature());
        EXPECT_EQ(item->GetSignatureText(), YSASignatureText(signature));
        YDKPtr<YSAGalleryItem> read;
        // Reads the descriptor into a second item, so the comparisons test what was written and
        // not what is in memory.
        ASSERT_TRUE(LoadItemDescriptor(item->GetDescriptorFile().c_str(), item->GetStorageFolder().c_str(), &read));
        EXPECT_EQ(read->GetType(), entry.type);
        EXPECT_EQ(read->GetName(), item->GetName());
        EXPECT_EQ(read->GetSignatureText(), item->GetSignatureText());

        YDKPtr<YOMObject> content;
        ASSERT_TRUE(item->LoadContent(&content));
        EXPECT_EQ(content->GetType(), entry.contentKind);
        // 0 marks content that is no document, for which a count of children says nothing about
        // pages.
        if (entry.pages != 0)
        {
            EXPECT_EQ(content->GetChildCount(), entry.pages);
        }
    }

    // The picture reopens as one image object of the picture's size.
    YDKPtr<YSAGalleryItem> picture = ItemNamed(L"sunset.beach");
    ASSERT_FALSE(picture.IsNull());
    YDKPtr<YOMObject> image;
    ASSERT_TRUE(picture->LoadContent(&image));
    // Left and top start at -1 because 0 is the expected answer; values that were never filled in
    // would otherwise pass.
    float left = -1, top = -1, right = 0, bottom = 0;
    ASSERT_TRUE(image->GetBounds(&left, &top, &right, &bottom, nullptr));
    EXPECT_EQ(std::vector<float>({left, top, right, bottom}), std::vector<float>({0, 0, 120, 80}));
    YDKPtr<YGSImage> bitmap;
    ASSERT_TRUE(image->GetImage(&bitmap));
    EXPECT_EQ(bitmap->GetWidth(), 120u);
    EXPECT_EQ(bitmap->GetHeight(), 80u);
}

TEST_F(GalleryContentTest, NamesComeFromTheObjectThenItsFileThenTheDefaultMadeUnique)
{
    // The default name, then made unique in the current folder's subtree.
    YDKPtr<YSAGalleryItem> first = Import(Rectangle(0, 0, 40, 40));
    // A different width from the first, so the two contents differ and so do the signatures made
    // from them.
    YDKPtr<YSAGalleryItem> second = Import(Rectangle(0, 0, 60, 40));
    EXPECT_EQ(Narrow(first->GetName()), "New Object");
    EXPECT_EQ(Narrow(second->GetName()), "New Object (1)");

    // The file's title, between its folder and its last dot; the copy the
    // item keeps forgets the file.
    YDKPtr<YOMObject> named = Rectangle(0, 0, 30, 30);
    YSASetMetadataText(named, L"SOURCE_FILE", L"/home/teacher/Pictures/sunset.beach.png");
    YDKPtr<YSAGalleryItem> fromFile = Import(named);
    EXPECT_EQ(Narrow(fromFile->GetName()), "sunset.beach");
    // The name was cut from this path, from the last slash to the last dot, so "sunset.beach.png"
    // gives "sunset.beach". The caller's object must keep the entry; only the item's copy drops
    // it.
    EXPECT_EQ(YSAGetMetadataText(named, L"SOURCE_FILE"), L"/home/teacher/Pictures/sunset.beach.png");
    YDKPtr<YOMObject> kept;
    ASSERT_TRUE(fromFile->LoadContent(&kept));
    YDKPtr<YOSObject> none;
    EXPECT_FALSE(kept->GetMetadata(L"SOURCE_FILE", &none));

    // A file name without a folder and a dot keeps the default, not made
    // unique although an item has it.
    YDKPtr<YOMObject> plain = Rectangle(0, 0, 70, 30);
    YSASetMetadataText(plain, L"SOURCE_FILE", L"README");
    EXPECT_EQ(Narrow(Import(plain)->GetName()), "New Object");

    // "NAME" first; what a descriptor cannot hold becomes "_", and a long
    // name is cut: the item saves and reads back.
    const struct
    {
        // Each control character becomes one "_", so "\r\n" gives two, and letters beyond ASCII
        // pass unchanged. Some literals are split after an escape because \x takes in every hex
        // digit that follows, and the "a" of "and" is one.
        std::wstring given;
        std::wstring taken;
    } names[] = {
        {L"Hello\r\nWorld\t!", L"Hello__World_!"},
        {L"bell\x07" L"and\x7f" L"del\x9b", L"bell_and_del_"},
        {std::wstring(200, L'x'), std::wstring(YSA_MAX_ITEM_NAME, L'x')},
        {L"Gr\u00fc\u00dfe \U0001F600", L"Gr\u00fc\u00dfe \U0001F600"},
    };
    float width = 80;
    for (const auto& name : names)
    {
        SCOPED_TRACE(Narrow(name.taken));
        // Widths run 80, 81, 82 and so on, so that no two objects here have the same content and
        // thus the same signature.
        YDKPtr<YOMObject> object = Rectangle(0, 0, width++, 20);
        Name(object, name.given);
        // Set as a rival: were the file to win over NAME, the item would be called "ignored".
        YSASetMetadataText(object, L"SOURCE_FILE", L"/tmp/ignored.png");
        YDKPtr<YSAGalleryItem> item = Import(object);
        ASSERT_FALSE(item.IsNull());
        EXPECT_EQ(item->GetName(), name.taken);
        YDKPtr<YSAGalleryItem> read;
        ASSERT_TRUE(LoadItemDescriptor(item->GetDescriptorFile().c_str(), item->GetStorageFolder().c_str(), &read));
        EXPECT_EQ(read->GetName(), name.taken);
    }
}

TEST_F(GalleryContentTest, APreviewFillsItsPictureCentredAsTheBoundsAsk)
{
    const struct
    {
        float left, top, right, bottom;
        bool transformed;
        // The longer side is scaled to 250. For 500 x 250 the scale is 0.5 and the height becomes
        // 125, which leaves (250 - 125) / 2 = 62.5 above; the expected offsets are one less than
        // that on both axes. The enlarged 100 x 50 gets the full 62.5 and 0.
        double scale, dx, dy;
    } cases[] = {
        {0, 0, 250, 250, false, 1, 0, 0},
        {0, 0, 500, 250, true, 0.5, -1, 61.5},
        {0, 0, 100, 50, true, 2.5, 0, 62.5},
        {10, 10, 260, 260, true, 1, -1, -1},
        {0, 0, 0, 0, false, 1, 0, 0},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(std::to_string(entry.right) + " x " + std::to_string(entry.bottom));
        const YSA_PREVIEW_PLACEMENT placement =
            YSAPreviewPlacement(entry.left, entry.top, entry.right, entry.bottom);
        // A box of 250 x 250 at the origin needs no transform, while one of the same size at 10,
        // 10 does. Empty bounds have no side to scale by and must come out untransformed too.
        EXPECT_EQ(placement.transformed, entry.transformed);
        // The numbers in the untransformed rows are fillers and are not compared.
        if (!entry.transformed)
            continue;
        EXPECT_DOUBLE_EQ(placement.scale, entry.scale);
        EXPECT_DOUBLE_EQ(placement.dx, entry.dx);
        EXPECT_DOUBLE_EQ(placement.dy, entry.dy);
    }

    // Drawn: a blue band of 500 x 250 fills the preview's middle rows only.
    YDKPtr<YSAGalleryItem> band = Import(Rectangle(0, 0, 500, 250, 0xFF0000FFu));
    // The band is half as high as it is wide, so it covers the middle half of the 50 rows, roughly
    // 12 to 37. Rows 2 and 47 lie well outside and row 25 inside.
    const PreviewRead read = ReadPreview(PreviewPath(band), {25, 2, 25, 25, 25, 47});
    ASSERT_EQ(read.pixels.size(), 3u);
    // From position 6 on, the word holds only the alpha value, so the colour of an undrawn pixel
    // does not matter.
    EXPECT_EQ(read.pixels[0].substr(6), "00") << "above the band: nothing drawn";
    EXPECT_EQ(read.pixels[1], "0000ffff");
    EXPECT_EQ(read.pixels[2].substr(6), "00") << "below the band: nothing drawn";
}

TEST_F(GalleryContentTest, APreviewThatIsGoneOrDoesNotReadIsMadeAgainFromTheContent)
{
    YDKPtr<YSAGalleryItem> item = Import(Rectangle(0, 0, 100, 100));
    const std::string preview = PreviewPath(item);

    for (const char* damage : {"deleted", "not a picture"})
    {
        SCOPED_TRACE(damage);
        // Done for both kinds of damage. The second round starts from the preview that the first
        // one had made again.
        std::remove(preview.c_str());
        if (std::string(damage) != "deleted")
            yoreltest::WriteFile(preview, "no picture at all");
        YDKPtr<YGSImage> image;
        ASSERT_TRUE(item->GetPreviewImage(&image));
        EXPECT_EQ(image->GetWidth(), 50u);
        // Looks at the file, because handing out a fresh image without storing it would pass the
        // check before.
        EXPECT_EQ(ReadPreview(preview).width, 50);
    }

    // Regenerate makes every file again from the content.
    std::remove(preview.c_str());
    std::remove(Narrow(item->GetDescriptorPath()).c_str());
    // Preview and descriptor are both gone by now, so the content file is the only one of the
    // three left to work from.
    item->Regenerate();
    EXPECT_EQ(ReadPreview(preview).width, 50);
    YDKPtr<YSAGalleryItem> read;
    EXPECT_TRUE(LoadItemDescriptor(item->GetDescriptorFile().c_str(), item->GetStorageFolder().c_str(), &read));

    // A folder shows the folder picture.
    YDKPtr<YSAGalleryItem> folder;
    // The folder item is never added to the store; its picture must come from the store all the
    // same.
    ASSERT_TRUE(CreateFolderItem(L"\\Gallery\\Animals", false, false, &folder));
    YDKPtr<YGSImage> picture;
    EXPECT_TRUE(folder->GetPreviewImage(&picture));
    // Compares pointers: the item hands out the store's own folder image and not a copy.
    EXPECT_EQ(picture.Get(), Store()->GetFolderImage());
}

TEST_F(GalleryContentTest, AContentPageOfTwoObjectsLoadsAsOneGroupAndAnEmptyOneAsNothing)
{
    YDKPtr<YSAGalleryItem> item = Import(Rectangle(0, 0, 40, 40));
    // Replaces the stored content behind the item's back. LoadContent has to read the file anew to
    // see the two rectangles.
    ASSERT_TRUE(SaveObjectToFile(
        Document({Page(300, 200, {Rectangle(10, 10, 50, 50), Rectangle(100, 20, 180, 90)})}),
        item->GetContentPath().c_str()));
    YDKPtr<YOMObject> group;
    ASSERT_TRUE(item->LoadContent(&group));
    EXPECT_EQ(group->GetType(), YOM_OBJECT_GROUP);
    EXPECT_EQ(group->GetChildCount(), 2u);
    float left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_TRUE(group->GetBounds(&left, &top, &right, &bottom, nullptr));
    // Together the rectangles span 10 to 180. The bounds may reach further out, but may fall short
    // by no more than half a unit.
    EXPECT_LE(left, 10.5f);
    EXPECT_GE(right, 179.5f);
    YDKPtr<YOMObject> parent;
    // Both a failing call and a null result count as having no parent.
    EXPECT_FALSE(group->GetParent(&parent) && !parent.IsNull()) << "handed out on its own";

    ASSERT_TRUE(SaveObjectToFile(Document({Page(300, 200, {})}), item->GetContentPath().c_str()));
    YDKPtr<YOMObject> nothing;
    EXPECT_FALSE(item->LoadContent(&nothing));
    EXPECT_TRUE(nothing.IsNull());
}

TEST_F(GalleryContentTest, InputThatGivesNoContentMakesNoItemAndWritesNothing)
{
    // Files no serializer, picture type or clip takes; a picture whose head
    // lies; a lesson that is garbage; an empty lesson; a folder.
    const std::string text = TempFile("notes.txt");
    yoreltest::WriteFile(text, "plain words");
    const std::string bmp = TempFile("offset.bmp");
    yoreltest::WriteFile(bmp, yoreltest::ReadFile(GALLERY_HOSTILE_BMP));
    const std::string garbage = TempFile("garbage.ink");
    yoreltest::WriteFile(garbage, std::string(4000, 'g'));
    const std::string empty = TempFile("empty.ink");
    // SaveObjectAsInk answers 0 for success, unlike SaveObjectToFile, which answers true.
    ASSERT_EQ(SaveObjectAsInk(YDKFromUTF8(empty.c_str()).c_str(), 0, Document({Page(400, 300, {})})), 0u);
    const std::string good = TempFile("Maths lesson.ink");
    ASSERT_EQ(SaveObjectAsInk(YDKFromUTF8(good.c_str()).c_str(), 0,
                              Document({Page(400, 300, {Rectangle(10, 10, 90, 60)})})),
              0u);
    {
        // Created after the test files are written, so that only the loading below is measured.
        yoreltest::AllocationWatch watch;
        // The empty lesson is not tried here; it comes in with the dropped files further down. The
        // home folder stands for a path that exists but is no file.
        for (const std::string& path : {text, bmp, garbage, std::string(std::getenv("HOME"))})
        {
            YDKPtr<YOMObject> object;
            EXPECT_FALSE(CreateObjectFromFile(YDKFromUTF8(path.c_str()).c_str(), 0, &object)) << path;
            EXPECT_TRUE(object.IsNull());
        }
        // Where allocations cannot be watched the limit is not checked, but the refusals above
        // still are.
        if (yoreltest::AllocationWatch::Available())
        {
            EXPECT_LE(watch.LargestBytes(), size_t(16) << 20) << "the BMP's claimed size was not allocated";
        }
    }

    // Files as a drop hands them over (kind 8): only the readable lesson
    // becomes an item, named after its file.
    YDKPtr<YOSList> files;
    ASSERT_TRUE(g_oObjectFactory->CreateList(&files));
    // The good lesson comes last, so it becomes an item only if none of the bad entries stops the
    // run. "missing.ink" is never written.
    for (const std::string& path : {garbage, empty, text, TempFile("missing.ink"), good})
    {
        YDKPtr<YOSString> name;
        g_oObjectFactory->CreateString(YDKFromUTF8(path.c_str()).c_str(), &name);
        files->AddTail(name);
    }
    Store()->AddObjects(Store()->GetGalleryFolderPath(), files, 8, 0);
    YDKPtr<YSAGalleryItem> lesson = OnlyItem();
    ASSERT_FALSE(lesson.IsNull());
    EXPECT_EQ(lesson->GetType(), YSA_ITEM_LESSON);
    EXPECT_EQ(Narrow(lesson->GetName()), "Maths lesson");
    // Exactly one content file, preview and descriptor, sharing a base name made from the title. A
    // leftover from any refused file would show up in this list.
    EXPECT_EQ(StoredFiles(), (std::vector<std::string>{"maths_lesson.ink", "maths_lesson.png", "maths_lesson.xml"}));

    // A content file past the lesson reader's limits (a sparse 5 GiB file)
    // loads as nothing, and its preview cannot be made again.
    const std::string huge = Narrow(lesson->GetContentPath());
    // Lengthening a file this way takes up hardly any disk space. The cast comes before the shift
    // because 5 << 30 does not fit a 32-bit int.
    ASSERT_EQ(::truncate(huge.c_str(), off_t(5) << 30), 0);
    // With the preview still in place GetPreviewImage could answer from it and never touch the
    // oversized content.
    std::remove(Narrow(lesson->GetStorageFolder() + lesson->GetPreviewFile()).c_str());
    YDKPtr<YOMObject> content;
    EXPECT_FALSE(lesson->LoadContent(&content));
    YDKPtr<YGSImage> preview;
    EXPECT_FALSE(lesson->GetPreviewImage(&preview));
    // Cut back to nothing, so the rest of the test does not carry a file of 5 GiB around.
    ASSERT_EQ(::truncate(huge.c_str(), 0), 0);

    // A page without objects, as a paste hands it over (kind 1).
    YDKPtr<YOSList> objects;
    ASSERT_TRUE(g_oObjectFactory->CreateList(&objects));
    objects->AddTail(Page(400, 300, {}));
    Store()->AddObjects(Store()->GetGalleryFolderPath(), objects, 1, 0);
    // The very same item as before is still the only one, so the empty page added none.
    EXPECT_EQ(OnlyItem().Get(), lesson.Get());
    // The PNG is missing because it was removed above and the failed attempt to make it again must
    // not leave a file.
    EXPECT_EQ(StoredFiles(), (std::vector<std::string>{"maths_lesson.ink", "maths_lesson.xml"}));
}

TEST_F(GalleryContentTest, OnlyInsertedPicturesOverTheLimitAreFittedIntoTheSizeOfTheirCode)
{
    YDKPtr<YGSGraphicsFactory> graphics = YSAGetGraphicsFactory();
    ASSERT_FALSE(graphics.IsNull());
    const struct
    {
        uint32_t width, height, flags;
        // The sides keep their ratio and the expected heights are rounded up: 100 * 640 / 671 is
        // 95.4 and gives 96, 800 * 1024 / 1100 is 744.7 and gives 745. Pictures slightly over the
        // target, such as 660 x 500 for the small size, stay as they are.
        float madeWidth, madeHeight;
    } cases[] = {
        {800, 600, YSA_IMAGE_INSERTED | YSA_IMAGE_SIZE_SMALL, 640, 480},
        {660, 500, YSA_IMAGE_INSERTED | YSA_IMAGE_SIZE_SMALL, 660, 500},
        {671, 100, YSA_IMAGE_INSERTED | YSA_IMAGE_SIZE_SMALL, 640, 96},
        {1100, 800, YSA_IMAGE_INSERTED | YSA_IMAGE_SIZE_LARGE, 1024, 745},
        {1000, 790, YSA_IMAGE_INSERTED | YSA_IMAGE_SIZE_LARGE, 1000, 790},
        {2000, 100, YSA_IMAGE_INSERTED | (3u << 8), 2000, 100},
        {2000, 100, YSA_IMAGE_INSERTED, 2000, 100},
        {800, 600, YSA_IMAGE_INSERTED | YSA_IMAGE_SIZE_SMALL | YSA_IMAGE_NO_RESIZE, 800, 600},
        {800, 600, YSA_IMAGE_INSERTED | YSA_IMAGE_SIZE_SMALL | YSA_IMAGE_KEEP_SIZE, 800, 600},
        {800, 600, 1 | YSA_IMAGE_SIZE_SMALL, 800, 600},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(std::to_string(entry.width) + " x " + std::to_string(entry.height) + " flags " +
                     std::to_string(entry.flags));
        YDKPtr<YGSBitmapImage> image;
        // No pixel data is given, since only the size of the picture matters here.
        ASSERT_TRUE(graphics->CreateBitmapImageFromData(entry.width, entry.height, nullptr, &image));
        YDKPtr<YOMObject> object;
        ASSERT_TRUE(CreateImageObject(image, entry.flags, &object));
        float left = 0, top = 0, right = 0, bottom = 0;
        ASSERT_TRUE(object->GetBounds(&left, &top, &right, &bottom, nullptr));
        // Taken as a difference, so the test does not depend on where the object is placed.
        EXPECT_EQ(right - left, entry.madeWidth);
        EXPECT_EQ(bottom - top, entry.madeHeight);
    }
}

TEST_F(GalleryContentTest, ObjectsGoBackIntoLessonsAndPictures)
{
    const std::string png = TempFile("stripes.png");
    Media({"png", png, "64", "32"});
    YDKPtr<YOMObject> picture = FromFile(png);
    ASSERT_FALSE(picture.IsNull());
    const std::string copy = TempFile("copy.png");
    // The ending of the file name decides the form: the same object becomes a picture here, a
    // lesson below, and is refused as .txt.
    EXPECT_TRUE(SaveObjectToFile(picture, YDKFromUTF8(copy.c_str()).c_str()));
    const PreviewRead read = ReadPreview(copy);
    EXPECT_EQ(read.width, 64);
    EXPECT_EQ(read.height, 32);

    const std::string lesson = TempFile("picture.ink");
    EXPECT_TRUE(SaveObjectToFile(picture, YDKFromUTF8(lesson.c_str()).c_str()));
    YDKPtr<YOMObject> document;
    EXPECT_EQ(LoadDocumentObject(YDKFromUTF8(lesson.c_str()).c_str(), 0, &document), 0u);
    ASSERT_FALSE(document.IsNull());
    // The lone picture comes back as a whole document, as a lesson file holds pages and not a bare
    // object.
    EXPECT_EQ(document->GetType(), YOM_OBJECT_DOCUMENT);

    // Only an image object becomes a picture; other types are no file.
    EXPECT_FALSE(SaveObjectToFile(Rectangle(0, 0, 10, 10), YDKFromUTF8(TempFile("shape.png").c_str()).c_str()));
    EXPECT_FALSE(SaveObjectToFile(picture, YDKFromUTF8(TempFile("picture.txt").c_str()).c_str()));
    // 0 means success for this function, so the expected 1 is a refusal.
    EXPECT_EQ(LoadDocumentObject(YDKFromUTF8(TempFile("picture.txt").c_str()).c_str(), 0, &document), 1u);
    // 15 sets the four lowest bits, among them kinds 1 and 8, which the tests pass to AddObjects
    // for pasted objects and dropped files.
    EXPECT_EQ(GetAcceptedDataKinds(), 15u);
}

// A player that lists the properties it was given, for a movie's vote kind.
class ListingPlayer final : public yoreldouble::Counted<YMSMultimediaPlayer>
{
public:
    ListingPlayer(std::wstring properties, uint32_t opened) : m_properties(std::move(properties)), m_opened(opened) {}
    YOSBOOL GetSize(float*, float*) override { return 0; }
    YOSBOOL SetSize(float, float) override { return 0; }
    // Gives the scripted result whatever the clip is, so a failed opening can be played through
    // without a broken file.
    uint32_t Open(YMSMultimediaClip*, const wchar_t*) override { return m_opened; }
    YOSBOOL Play() override { return 0; }
    YOSBOOL Pause() override { return 0; }
    YOSBOOL Stop() override { return 0; }
    uint32_t GetState() override { return YMS_PLAYER_STOPPED; }
    YOSBOOL Draw(YGSGraphics*) override { return 0; }
    void OnMouseMove(uint32_t, float, float) override {}
    void OnMouseDown(uint32_t, float, float) override {}
    void OnMouseUp(uint32_t, float, float) override {}
    void OnDoubleClick(uint32_t, float, float) override {}
    void OnCharacter(uint32_t) override {}
    void SetFocus(YOSBOOL) override {}
    YOSBOOL SetProperty(const wchar_t*, const wchar_t*) override { return 0; }
    YOSBOOL GetProperty(const wchar_t* name, YOSString** out) override
    {
        // Answers for this one name only. An empty list counts as a property the player does not
        // have, and the out pointer is left alone.
        if (std::wstring(name) != L"YM_PROPERTIES" || m_properties.empty())
            return 0;
        return g_oObjectFactory->CreateString(m_properties.c_str(), out);
    }

private:
    std::wstring m_properties;
    uint32_t m_opened;
};

// Stands in for the real factory and makes players that follow a script. It refuses to make clips,
// so a test needs one made elsewhere.
class ListingFactory final : public yoreldouble::Counted<YMSMultimediaFactory>
{
public:
    YOSBOOL CreateClip(const wchar_t*, const wchar_t*, const wchar_t*, uint32_t, YMSMultimediaClip** out) override
    {
        *out = nullptr;
        return 0;
    }
    YOSBOOL CreatePlayer(YMSMultimediaPlayer** out) override
    {
        *out = new ListingPlayer(properties, opened);
        return 1;
    }
    // Both values are copied into a player when it is created, so a change affects the next player
    // and not an earlier one.
    std::wstring properties;
    uint32_t opened = YMS_OPEN_OK;
};

TEST_F(GalleryContentTest, AMoviesVoteKindIsTheFirstVotePropertyItsPlayerLists)
{
    const std::string wav = TempFile("clip.wav");
    Media({"wav", wav, "660"});
    // Fetched before the global factory is replaced below, because the clip has to come from a
    // factory that makes clips.
    YDKPtr<YMSMultimediaFactory> real = YSAGetMultimediaFactory();
    YDKPtr<YMSMultimediaClip> clip;
    ASSERT_TRUE(real->CreateClip(YDKFromUTF8(wav.c_str()).c_str(), nullptr, L"wav", 0, &clip));
    YDKPtr<ListingFactory> listing;
    listing.Attach(new ListingFactory());
    // The kit's factory is the one a movie's player comes from.
    struct Bound
    {
        // Binds the listing factory for as long as this object lives. The destructor lets go of it
        // even when an ASSERT leaves the test early, and runs before `listing` itself is
        // destroyed.
        explicit Bound(YMSMultimediaFactory* factory) { g_oMultimediaFactory.Assign(factory); }
        ~Bound() { g_oMultimediaFactory.Release(); }
    } bound(listing.Get());
    const struct
    {
        // In the first row the background entry is skipped and the session result wins because it
        // stands before the question. The later rows give nothing: no vote property, a root other
        // than PROPERTIES, text that is not XML, an empty list, and a player that did not open.
        const wchar_t* properties;
        uint32_t opened;
        int32_t kind; // 0: none
    } cases[] = {
        {L"<PROPERTIES><PROPERTY NAME=\"YM_BACKGROUND\"/><PROPERTY NAME=\"YM_VOTE_SESSION_RESULT\"/>"
         L"<PROPERTY NAME=\"YM_VOTE_QUESTION\"/></PROPERTIES>",
         YMS_OPEN_OK, YSA_VOTE_SESSION_RESULT},
        {L"<PROPERTIES><PROPERTY NAME=\"YM_VOTE_QUESTION_RESULT\" TYPE=\"XML\"/></PROPERTIES>", YMS_OPEN_OK,
         YSA_VOTE_QUESTION_RESULT},
        {L"<PROPERTIES><PROPERTY NAME=\"YM_EDIT_MODE\"/></PROPERTIES>", YMS_OPEN_OK, 0},
        {L"<OTHER><PROPERTY NAME=\"YM_VOTE_QUESTION\"/></OTHER>", YMS_OPEN_OK, 0},
        {L"YM_VOTE_QUESTION, not XML", YMS_OPEN_OK, 0},
        {L"", YMS_OPEN_OK, 0},
        {L"<PROPERTIES><PROPERTY NAME=\"YM_VOTE_QUESTION\"/></PROPERTIES>", YMS_OPEN_NO_FLASH, 0},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(Narrow(entry.properties));
        // Set before the call below, which is where the player that reads them is created.
        listing->properties = entry.properties;
        listing->opened = entry.opened;
        // Starts at 0 in each round, so a kind left over from the row before cannot pass for an
        // answer.
        int32_t kind = 0;
        EXPECT_EQ(GetVoteObjectKind(clip, &kind), entry.kind != 0);
        EXPECT_EQ(kind, entry.kind);
    }
}

TEST_F(GalleryContentTest, AddedObjectsAreFiledShownSelectedAndTheContentPaneTakesTheFocus)
{
    gallerytest::RecordingViews views;
    Store()->SetViews(views.Views());
    const std::wstring animals = Store()->GetGalleryFolderPath() + L"\\Animals";
    Store()->_EnsureFolderPath(animals);
    YDKPtr<YOSList> objects;
    ASSERT_TRUE(g_oObjectFactory->CreateList(&objects));
    // Cat and Dog differ in width, which gives them different content and signatures.
    YDKPtr<YOMObject> cat = Rectangle(0, 0, 50, 50);
    Name(cat, L"Cat");
    YDKPtr<YOMObject> dog = Rectangle(0, 0, 80, 50);
    Name(dog, L"Dog");
    objects->AddTail(cat);
    objects->AddTail(dog);
    // Making the folder may already have called the views; from here on the record holds only what
    // AddObjects does.
    views.calls.clear();
    Store()->AddObjects(animals, objects, 1, 0);
    EXPECT_EQ(views.Of("selected"), (std::vector<std::string>{"selected Cat Dog"}));
    // Only the last three calls are compared, as their order is the point: the new items are
    // selected first and the focus moves afterwards. Earlier refreshes are left open.
    const std::vector<std::string> tail(views.calls.end() - 3, views.calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"selected Cat Dog", "prepare focus", "content focus"}));
    // The blank at the end of the prefix keeps the "selected ..." records out, so this shows that
    // the folder was selected exactly once.
    EXPECT_EQ(views.Of("select "), (std::vector<std::string>{"select " + Narrow(animals)}));
    // The target becomes the current folder even though the test never showed it itself.
    EXPECT_EQ(Store()->GetCurrentPath(), animals);
    YSAGalleryItemList shown;
    Store()->GetItems(animals.c_str(), shown, false, false, false);
    EXPECT_EQ(shown.size(), 2u);
}
} // namespace
