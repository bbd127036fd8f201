// Gallery items leaving the gallery, in this process on the real window
// system with the object view's selection manager: what the selection puts
// on drag and clipboard data (a recording data object and clipboard manager
// stand in for the window system's and the object view's, so that order and
// kinds show), where folders may be dropped, the command enablers over
// selections, the markup's copy, the context and drop menus as a person
// meets them, the drag the pane forgets when it goes, clicks with Ctrl and
// Shift, and the busy display of a large pack's import.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "GalleryTransferFixture.h"

namespace
{
using namespace gallerytransfer;

::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new gallerytest::GalleryEnvironment(true, TransferServices()));
::testing::Environment* const g_tableEnvironment = ::testing::AddGlobalTestEnvironment(new WindowTableEnvironment());

TEST_F(GalleryTransferTest, OneBackgroundOffersPictureBitmapAndBothItemFormatsInOrderWithItsPagesAsBackgrounds)
{
    const std::wstring folder = Folder(L"Shapes");
    YDKPtr<YSAGalleryItem> background = Background(folder);
    ASSERT_EQ(background->GetType(), YSA_ITEM_BACKGROUND);
    YDKPtr<RecordingData> data = Adopt(new RecordingData(YWS_DATA_KIND_DRAG));

    EXPECT_EQ(g_pContentWindow->BeginDrag(data), 3u);
    const std::vector<uint32_t> expected = {YWS_DATA_PICTURE, YWS_DATA_BITMAP, Store()->GetItemFormat(),
                                            g_nGalleryItemFormat};
    EXPECT_EQ(data->offers, expected);
    EXPECT_EQ(data->owner, g_pContentWindow->GetWindow());
    for (YWSWindow* owner : data->offerOwners)
        EXPECT_EQ(owner, g_pContentWindow->GetWindow());
    ASSERT_EQ(m_clipboard->calls.size(), 1u);
    EXPECT_EQ(m_clipboard->calls[0].dataKind, YWS_DATA_KIND_DRAG);
    EXPECT_EQ(m_clipboard->calls[0].kinds, 4u);
    EXPECT_EQ(m_clipboard->calls[0].tag, 0u);
    EXPECT_EQ(m_clipboard->calls[0].count, 1u);
    ASSERT_EQ(Store()->GetCutItems().size(), 1u);
    EXPECT_EQ(Store()->GetCutFolder(), folder);

    // The drag's end leaves the objects to a target that reads them late.
    g_pContentWindow->EndDrag(data);
    EXPECT_TRUE(m_clipboard->released.empty());
}

TEST_F(GalleryTransferTest, SelectionsCarryTheirKindsAndEffectsAsTheirTypesAndFoldersAllow)
{
    const std::wstring folder = Folder(L"Mixed");
    YDKPtr<YSAGalleryItem> first = Lesson(folder, 300);
    YDKPtr<YSAGalleryItem> second = Lesson(folder, 310);
    YDKPtr<YSAGalleryItem> background = Background(folder);
    YDKPtr<YSAGalleryItem> picture = Picture(folder);
    YDKPtr<YSAGalleryItem> markup = Markup(folder);
    ASSERT_EQ(first->GetType(), YSA_ITEM_LESSON);
    ASSERT_EQ(markup->GetType(), YSA_ITEM_MARKUP);
    ShowOpen(folder);

    // Two lessons: their content files as a file list, no objects.
    Select({first, second});
    YDKPtr<RecordingData> lessons = Adopt(new RecordingData(YWS_DATA_KIND_CLIPBOARD));
    EXPECT_EQ(Store()->PutSelectionOnDataObject(lessons), 3u);
    EXPECT_EQ(lessons->offers, std::vector<uint32_t>{g_nGalleryItemFormat});
    std::vector<std::wstring> paths = {first->GetContentPath(), second->GetContentPath()};
    std::vector<std::wstring> files = lessons->Files();
    std::sort(paths.begin(), paths.end());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, paths);
    EXPECT_TRUE(m_clipboard->calls.empty());

    // A lesson and a background: the gallery's own mark only, both cut.
    Select({first, background});
    YDKPtr<RecordingData> mixed = Adopt(new RecordingData(YWS_DATA_KIND_DRAG));
    EXPECT_EQ(Store()->PutSelectionOnDataObject(mixed), 3u);
    EXPECT_EQ(mixed->offers, std::vector<uint32_t>{g_nGalleryItemFormat});
    EXPECT_TRUE(mixed->set.empty());
    EXPECT_TRUE(m_clipboard->calls.empty());
    EXPECT_EQ(Store()->GetCutItems().size(), 2u);

    // A markup travels as pages of kind 2 tagged as markups; one picture
    // as its object, and it may move until it is filed in the vote tree too.
    Select({markup});
    YDKPtr<RecordingData> pages = Adopt(new RecordingData(YWS_DATA_KIND_DRAG));
    EXPECT_EQ(Store()->PutSelectionOnDataObject(pages), 3u);
    ASSERT_EQ(m_clipboard->calls.size(), 1u);
    EXPECT_EQ(m_clipboard->calls[0].kinds, 2u);
    EXPECT_EQ(m_clipboard->calls[0].tag, 1u);

    Select({picture});
    YDKPtr<RecordingData> one = Adopt(new RecordingData(YWS_DATA_KIND_DRAG));
    EXPECT_EQ(g_pContentWindow->BeginDrag(one), 3u);
    ASSERT_EQ(m_clipboard->calls.size(), 2u);
    EXPECT_EQ(m_clipboard->calls[1].kinds, 1u);
    EXPECT_EQ(m_clipboard->calls[1].count, 1u);
    g_pContentWindow->EndDrag(one);

    YSAStringSet both = picture->GetFolders();
    both.insert(Store()->GetVoteFolderPath());
    picture->SetFolders(both);
    Select({picture});
    YDKPtr<RecordingData> copyOnly = Adopt(new RecordingData(YWS_DATA_KIND_DRAG));
    EXPECT_EQ(g_pContentWindow->BeginDrag(copyOnly), 1u);
    g_pContentWindow->EndDrag(copyOnly);

    // A folder among the items (a search shows folders): nothing goes.
    const std::wstring sub = Folder(L"Mixed\\Sub");
    YSAGalleryItemList subItems;
    Store()->GetItems(sub.c_str(), subItems, true, true, false);
    ASSERT_EQ(subItems.size(), 1u) << Narrow(sub);
    const YSAGalleryItemList::iterator folderItem = subItems.begin();
    g_pContentWindow->SetItems({*folderItem, background});
    Select({*folderItem, background});
    YSAGalleryItemList selected;
    int32_t type = 7;
    bool hasFolder = false;
    g_pContentWindow->GetSelection(&selected, &type, &hasFolder);
    EXPECT_EQ(type, -1);
    EXPECT_TRUE(hasFolder);
    YDKPtr<RecordingData> refused = Adopt(new RecordingData(YWS_DATA_KIND_DRAG));
    EXPECT_EQ(Store()->PutSelectionOnDataObject(refused), 0u);
    EXPECT_TRUE(refused->offers.empty());
}

TEST_F(GalleryTransferTest, AFolderGoesAnywhereButIntoItsOwnSubtreeAndNothingIntoTheVoteTree)
{
    const std::wstring moved = Folder(L"Parent\\Moved");
    const std::wstring inside = Folder(L"Parent\\Moved\\Inside");
    const std::wstring uncle = Folder(L"Uncle");
    const std::wstring lookalike = Folder(L"Parent\\Moved Too");
    YDKPtr<RecordingData> data = Adopt(new RecordingData(YWS_DATA_KIND_DRAG));
    EXPECT_EQ(Store()->SetFolderDragData(data, moved), 3u);

    const struct
    {
        std::wstring target;
        bool allowed;
    } cases[] = {{moved, false},
                 {inside, false},
                 {m_gallery + L"\\Parent", true},
                 {uncle, true},
                 {lookalike, true},
                 {Store()->GetVoteFolderPath(), false},
                 {std::wstring(), false}};
    for (const auto& c : cases)
        EXPECT_EQ(Store()->CanPasteData(data, c.target), c.allowed) << Narrow(c.target);

    // Without a drag the target is the tree's selected folder; under the
    // vote folder nothing may be pasted, items neither.
    Store()->ShowFolder(inside);
    EXPECT_FALSE(Store()->CanPasteData(data));
    Store()->ShowFolder(uncle);
    EXPECT_TRUE(Store()->CanPasteData(data));
    YDKPtr<YSAGalleryItem> picture = Picture(uncle);
    YDKPtr<RecordingData> items = Adopt(new RecordingData(YWS_DATA_KIND_CLIPBOARD));
    EXPECT_EQ(Store()->PutSelectionOnDataObject(items), 3u);
    EXPECT_TRUE(Store()->CanPasteData(items));
    Store()->ShowFolder(Store()->GetVoteFolderPath());
    EXPECT_FALSE(Store()->CanPasteData(items));
    EXPECT_FALSE(Store()->CanPasteData(data));
    m_clipboard->pasteKind = 1;
    YDKPtr<RecordingData> objects = Adopt(new RecordingData(YWS_DATA_KIND_DRAG));
    EXPECT_FALSE(Store()->CanPasteData(objects));
    Store()->ShowFolder(uncle);
    EXPECT_TRUE(Store()->CanPasteData(objects));
}

// Copy puts the selection, and the tree's copy the current folder, on the
// window system's clipboard; paste is offered where it may go.
TEST_F(GalleryTransferTest, CopiesReachTheClipboardAndArePastableWhereTheyMayGo)
{
    const std::wstring folder = Folder(L"Copied");
    const std::wstring other = Folder(L"Elsewhere");
    Picture(folder);
    Store()->Copy();
    YDKPtr<YWSDataObject> board;
    ASSERT_TRUE(g_oWindowSystem->GetClipboard(&board));
    EXPECT_TRUE(board->HasFormat(g_nGalleryItemFormat));
    EXPECT_TRUE(board->HasFormat(Store()->GetItemFormat()));
    EXPECT_TRUE(Store()->CanPaste());
    Store()->ShowFolder(Store()->GetVoteFolderPath());
    EXPECT_FALSE(Store()->CanPaste());

    // The current folder, not into itself.
    Store()->ShowFolder(folder);
    Store()->CopyFolder();
    board.Release();
    ASSERT_TRUE(g_oWindowSystem->GetClipboard(&board));
    EXPECT_TRUE(board->HasFormat(g_nGalleryFolderFormat));
    EXPECT_FALSE(Store()->CanPaste());
    Store()->ShowFolder(other);
    EXPECT_TRUE(Store()->CanPaste());
    // A top folder stays where it is.
    Store()->ShowFolder(m_gallery);
    Store()->CopyFolder();
    board.Release();
    ASSERT_TRUE(g_oWindowSystem->GetClipboard(&board));
    Store()->ShowFolder(other);
    EXPECT_TRUE(board->HasFormat(g_nGalleryFolderFormat)) << "the last folder copied stays";
    YDKPtr<RecordingData> data = Adopt(new RecordingData(YWS_DATA_KIND_CLIPBOARD));
    Store()->SetFolderDragData(data, folder);
    EXPECT_TRUE(Store()->CanPasteData(data, other));
}

TEST_F(GalleryTransferTest, EnablersFollowTheSelection)
{
    const std::wstring folder = Folder(L"Lessons");
    const std::wstring other = Folder(L"Other");
    const std::wstring third = Folder(L"Third");
    YDKPtr<YSAGalleryItem> lesson = Lesson(folder);
    YDKPtr<YSAGalleryItem> picture = Picture(folder);
    YDKPtr<YSAGalleryItem> markup = Markup(folder, 320);
    YDKPtr<YSAGalleryItem> second = Markup(folder, 330);
    // Filed in the same two folders; the second markup in a third too.
    for (const YDKPtr<YSAGalleryItem>& item : {lesson, markup})
        item->SetFolders({folder, other});
    second->SetFolders({folder, other, third});
    ShowOpen(folder);

    struct Expected
    {
        const char* name;
        YSAGalleryItemList selection;
        bool multiKeyword;
        bool hasSelection, nonEmpty, pages, properties, editMarkup;
        size_t commonFolders;
    };
    const Expected cases[] = {
        {"none", {}, false, false, false, false, false, false, 0},
        {"one picture", {picture}, false, true, true, false, true, false, 1},
        {"lesson and markup", {lesson, markup}, false, false, true, true, false, false, 2},
        {"lesson and markup, multi keyword", {lesson, markup}, true, false, true, true, true, false, 2},
        {"one markup", {markup}, false, true, true, true, true, true, 2},
        {"two markups", {markup, second}, false, true, true, true, false, false, 0},
        {"picture and lesson", {picture, lesson}, false, false, true, false, false, false, 0},
    };
    for (const Expected& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_bMultiKeyword = c.multiKeyword;
        Select(c.selection);
        EXPECT_EQ(Store()->HasSelection(), c.hasSelection);
        EXPECT_EQ(Store()->IsSelectionNonEmpty(), c.nonEmpty);
        EXPECT_EQ(Store()->IsPageSelection(), c.pages);
        EXPECT_EQ(Store()->CanEditProperties(), c.properties);
        EXPECT_EQ(Store()->CanOpenMarkup(), c.editMarkup);
        YSAStringSet common;
        Store()->GetCommonFolders(common);
        EXPECT_EQ(common.size(), c.commonFolders);
        EXPECT_EQ(Store()->HasCommonFolders(), c.commonFolders != 0);
    }

    // Editing a markup copies it under its signature; while the copy is
    // there it is not opened again.
    g_bMultiKeyword = false;
    ShowOpen(folder);
    Select({markup});
    const std::wstring copy = Store()->GetMarkupCopyPath(markup);
    EXPECT_EQ(copy, Store()->GetMarkupsStorageFolder() + markup->GetSignatureText() + L".ink");
    EXPECT_EQ(markup->GetSignatureText().size(), 32u);
    Store()->OpenSelectedMarkup();
    struct stat info;
    EXPECT_EQ(::stat(Narrow(copy).c_str(), &info), 0);
    EXPECT_FALSE(Store()->CanOpenMarkup());
    ::unlink(Narrow(copy).c_str());
    EXPECT_TRUE(Store()->CanOpenMarkup());

    // A folder and one of its items: that item twice, folders never.
    YSAGalleryItemList top;
    Store()->GetItems(m_gallery.c_str(), top, true, false, false);
    YDKPtr<YSAGalleryItem> lessonsFolder;
    for (const YDKPtr<YSAGalleryItem>& item : top)
        if (item->IsFolder() && item->GetName() == L"Lessons")
            lessonsFolder = item;
    ASSERT_FALSE(lessonsFolder.IsNull());
    YSAGalleryItemList expanded;
    Store()->_CollectItemsRecursive({lessonsFolder, picture}, expanded);
    EXPECT_EQ(std::count(expanded.begin(), expanded.end(), picture), 2);
    EXPECT_EQ(expanded.size(), 5u);
    for (const YDKPtr<YSAGalleryItem>& item : expanded)
        EXPECT_FALSE(item->IsFolder());
}

TEST_F(GalleryTransferTest, APaneThatGoesDuringItsDragForgetsItAndItsDataStaysTheClipboardManagers)
{
    const std::wstring folder = Folder(L"Late");
    Picture(folder);
    YDKPtr<RecordingData> data = Adopt(new RecordingData(YWS_DATA_KIND_DRAG));
    ASSERT_EQ(g_pContentWindow->BeginDrag(data), 3u);
    ASSERT_EQ(Store()->GetCutItems().size(), 1u);
    YSAReleaseGalleryWindows();
    EXPECT_TRUE(Store()->GetCutItems().empty());
    ASSERT_FALSE(m_clipboard->released.empty());
    EXPECT_EQ(m_clipboard->released.back(), 0);
    // Without a pane nothing goes on data objects any more.
    YDKPtr<RecordingData> after = Adopt(new RecordingData(YWS_DATA_KIND_DRAG));
    EXPECT_EQ(Store()->PutSelectionOnDataObject(after), 0u);
    EXPECT_TRUE(after->offers.empty());
}
// Lessons open in a new notebook, untitled; a markup in the markup
// program from its copy, then the toolbox; the application manager's
// launches are recorded.
TEST_F(GalleryTransferTest, LessonsAndMarkupsStartTheirProgramsWithTheQuotedPaths)
{
    YDKPtr<YOSApplicationManager> saved = g_oApplicationManager;
    YDKPtr<yoreltest::FakeApplications> apps = Adopt(new yoreltest::FakeApplications());
    g_oApplicationManager = YDKPtr<YOSApplicationManager>(apps.Get());
    yoreltest::FakeApplication* notebook = apps->Add(L"bus:notebook", L"");
    yoreltest::FakeApplication* markupProgram = apps->Add(L"bus:markup", L"");
    yoreltest::FakeApplication* tools = apps->Add(L"bus:tools", L"");

    const std::wstring folder = Folder(L"Launches");
    YDKPtr<YSAGalleryItem> lesson = Lesson(folder);
    YDKPtr<YSAGalleryItem> markup = Markup(folder);
    YDKPtr<YSAGalleryItem> groupWork = Add(folder, {Document({Page(250, 200, {Rectangle(1, 1, 9, 9)})})}, 2).at(0);
    ASSERT_EQ(groupWork->GetType(), YSA_ITEM_GROUP_WORK);
    ShowOpen(folder);
    const auto indexOf = [](const YDKPtr<YSAGalleryItem>& item) {
        const YSAGalleryItemList& shown = g_pContentWindow->GetViewItems();
        return static_cast<uint32_t>(std::find(shown.begin(), shown.end(), item) - shown.begin());
    };
    g_pContentWindow->OnItemActivate(indexOf(lesson));
    g_pContentWindow->OnItemActivate(indexOf(groupWork));
    const std::vector<std::wstring> opened = {L"\"" + lesson->GetContentPath() + L"\" \"<CLEAR_FILENAME>\"",
                                              L"\"" + groupWork->GetContentPath() + L"\" \"<CLEAR_FILENAME>\""};
    EXPECT_EQ(notebook->launches, opened);
    // Past the last item nothing happens.
    g_pContentWindow->OnItemActivate(99);
    EXPECT_EQ(notebook->launches.size(), 2u);

    Select({markup});
    Store()->OpenSelectedMarkup();
    const std::wstring copy = Store()->GetMarkupCopyPath(markup);
    EXPECT_EQ(markupProgram->launches, std::vector<std::wstring>{L"\"" + copy + L"\""});
    EXPECT_EQ(tools->launches, std::vector<std::wstring>{L"-"});
    // A second edit waits for the copy to go.
    EXPECT_FALSE(Store()->CanOpenMarkup());
    Store()->OpenSelectedMarkup();
    EXPECT_EQ(markupProgram->launches.size(), 1u);
    ::unlink(Narrow(copy).c_str());
    g_oApplicationManager = saved;
}


TEST_F(GalleryMenuTest, TheContentMenuOpensTheCommonFolderAndTheMarkupsMenuEditsAMarkup)
{
    const std::wstring folder = Folder(L"Animals");
    const std::wstring other = Folder(L"Farm");
    YDKPtr<YSAGalleryItem> picture = Picture(folder);

    // One common folder: the entry opens it at once.
    Store()->ShowFolder(other);
    ShowOpen(other);
    picture->SetFolders({other});
    ShowOpen(other);
    Select({picture});
    std::vector<std::string> labels;
    bool openEnabled = false, editShown = true;
    {
        yoreltest::MenuVisit visit([&](GtkWidget* shown) {
            labels = Labels(shown);
            openEnabled = Sensitive(shown, "Open Folder");
            editShown = yoreltest::MenuItemLabeled(shown, "Edit") != nullptr;
            yoreltest::ChooseItem(shown, yoreltest::MenuItemLabeled(shown, "Open Folder"));
        });
        g_pContentWindow->ShowContextMenu(20, 20);
        EXPECT_TRUE(visit.visited);
    }
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.front(), "Open Folder");
    EXPECT_TRUE(openEnabled);
    EXPECT_FALSE(editShown);
    EXPECT_EQ(std::count(labels.begin(), labels.end(), "Move to My Gallery"), 0);
    EXPECT_EQ(Store()->GetCurrentPath(), other);
    EXPECT_TRUE(g_pContentWindow->GetOpenFolderIds().empty());

    // Two: one sub-entry each, the second opening its folder.
    picture->SetFolders({folder, other});
    ShowOpen(other);
    Select({picture});
    std::vector<std::string> subLabels;
    {
        yoreltest::MenuVisit visit([&](GtkWidget* shown) {
            GtkWidget* sub = yoreltest::OpenSubMenu(shown, "Open Folder");
            ASSERT_NE(sub, nullptr);
            subLabels = Labels(sub);
            yoreltest::PumpFor(std::chrono::milliseconds(100));
            yoreltest::SaveScreenOf("gallery_content_menu.png", sub, 160);
            yoreltest::ChooseItem(sub, yoreltest::MenuItemLabeled(sub, Narrow(folder)));
        });
        g_pContentWindow->ShowContextMenu(20, 20);
        EXPECT_TRUE(visit.visited);
    }
    EXPECT_EQ(subLabels, (std::vector<std::string>{Narrow(folder), Narrow(other)}));
    EXPECT_EQ(Store()->GetCurrentPath(), folder);
    ASSERT_TRUE(yoreltest::MenusLetGo());

    // Under the markups folder: the markups menu, Edit for one markup.
    const std::wstring markups = Store()->GetMarkupsFolderPath();
    ShowOpen(markups);
    YDKPtr<YSAGalleryItem> markup = Markup(markups);
    Select({markup});
    bool editEnabled = false, openShown = true, saveEnabled = false;
    {
        yoreltest::MenuVisit visit([&](GtkWidget* shown) {
            editEnabled = Sensitive(shown, "Edit");
            saveEnabled = Sensitive(shown, "Save as Lesson...");
            openShown = yoreltest::MenuItemLabeled(shown, "Open Folder") != nullptr;
            yoreltest::PumpFor(std::chrono::milliseconds(100));
            yoreltest::SaveScreenOf("gallery_markups_menu.png", shown, 160);
            yoreltest::DismissMenu(shown);
        });
        g_pContentWindow->ShowContextMenu(20, 20);
        EXPECT_TRUE(visit.visited);
    }
    EXPECT_TRUE(editEnabled);
    EXPECT_TRUE(saveEnabled);
    EXPECT_FALSE(openShown);
}

TEST_F(GalleryMenuTest, ObjectsDroppedFromOutsideBecomeItemsOrBackgroundsAsTheDropMenuChooses)
{
    YDKPtr<YOMClipboardManager> real;
    ASSERT_TRUE(yoreltest::Process().core->Root()->GetInterface(IID_YOMClipboardManager, real.Receive()));
    const std::wstring folder = Folder(L"Dropped");
    ShowOpen(folder);
    const auto drop = [&](const char* choice, bool separate, size_t objects) {
        YDKPtr<RecordingData> data = Adopt(new RecordingData(YWS_DATA_KIND_DRAG));
        data->OfferFormat(YWS_DATA_BITMAP, 0, nullptr);
        std::vector<std::string> labels;
        bool accepted = false;
        {
            yoreltest::MenuVisit visit([&](GtkWidget* shown) {
                labels = Labels(shown);
                yoreltest::ChooseItem(shown, yoreltest::MenuItemLabeled(shown, choice));
            });
            accepted = g_pContentWindow->ConfirmDrop(data, 30, 30);
            EXPECT_TRUE(visit.visited);
        }
        EXPECT_TRUE(yoreltest::MenusLetGo());
        YDKPtr<YOSList> list;
        EXPECT_TRUE(g_oObjectFactory->CreateList(&list));
        for (size_t i = 0; i < objects; ++i)
            list->AddTail(Rectangle(0, 0, 30 + 10.0f * i, 20, 0xFF000000u | (0x2040u * (i + 1))));
        if (accepted)
            g_pContentWindow->DropObjects(list, 1, 0, separate);
        EXPECT_FALSE(g_pContentWindow->IsInsertingAsBackground());
        return labels;
    };
    const auto count = [&](int32_t type) {
        YSAGalleryItemList items;
        Store()->GetItems(folder.c_str(), items, false, false, false);
        return std::count_if(items.begin(), items.end(),
                             [&](const YDKPtr<YSAGalleryItem>& item) { return item->GetType() == type; });
    };

    // The recording clipboard manager finds no objects: no background choice.
    const std::vector<std::string> plain = drop("Insert", false, 1);
    EXPECT_EQ(std::count(plain.begin(), plain.end(), "Insert as Background"), 0);
    EXPECT_EQ(count(YSA_ITEM_IMAGE), 1);

    Store()->SetClipboardManager(real);
    const std::vector<std::string> offered = drop("Insert as Background", true, 2);
    EXPECT_EQ(std::count(offered.begin(), offered.end(), "Insert as Background"), 1);
    EXPECT_EQ(count(YSA_ITEM_BACKGROUND), 2) << "one background per object delivered separately";
    drop("Insert as Background", false, 2);
    EXPECT_EQ(count(YSA_ITEM_BACKGROUND), 3) << "one for objects delivered together";
    // Cancelled: nothing more.
    drop("Cancel", false, 1);
    EXPECT_EQ(count(YSA_ITEM_IMAGE), 1);
    EXPECT_EQ(count(YSA_ITEM_BACKGROUND), 3);
    Store()->SetClipboardManager(m_clipboard);
}

// A picture file of one colour, written as a PNG (or as bytes that are none).
std::string PictureFile(const std::string& name, int width, int height, uint32_t rgb, bool readable = true)
{
    const std::string path = std::string(std::getenv("HOME")) + "/" + name;
    if (!readable)
    {
        std::ofstream(path) << "not a picture at all";
        return path;
    }
    GdkPixbuf* picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    gdk_pixbuf_fill(picture, rgb << 8 | 0xFF);
    EXPECT_TRUE(gdk_pixbuf_save(picture, path.c_str(), "png", nullptr, nullptr));
    g_object_unref(picture);
    return path;
}

TEST_F(GalleryMenuTest, DroppedPictureFilesBecomeItemsOrOneBackgroundEachAsTheDropMenuChooses)
{
    YDKPtr<YOMClipboardManager> real;
    ASSERT_TRUE(yoreltest::Process().core->Root()->GetInterface(IID_YOMClipboardManager, real.Receive()));
    Store()->SetClipboardManager(real);
    const std::wstring folder = Folder(L"Files");
    ShowOpen(folder);
    const std::string sunset = PictureFile("sunset.png", 90, 60, 0xE07020);
    const std::string meadow = PictureFile("meadow.png", 40, 70, 0x30A040);
    const std::string broken = PictureFile("broken.png", 0, 0, 0, false);
    // The file list of a drop from a file manager, delivered as the
    // selection manager delivers it: the clipboard manager's objects made
    // of the files, separately (its files flag).
    const auto drop = [&](std::initializer_list<std::string> paths, const char* choice) {
        YDKPtr<YWSDataObject> data;
        YDKPtr<YOSList> files;
        EXPECT_TRUE(g_oWindowFactory->CreateDataObject(YWS_DATA_KIND_DRAG, &data));
        EXPECT_TRUE(g_oObjectFactory->CreateList(&files));
        for (const std::string& path : paths)
        {
            YDKPtr<YOSString> text;
            EXPECT_TRUE(g_oObjectFactory->CreateString(YDKFromUTF8(path.c_str()).c_str(), &text));
            files->AddTail(text);
        }
        EXPECT_TRUE(data->SetData(YWS_DATA_FILES, files));
        const uint32_t format = real->GetDropFormat(data, g_pContentWindow->GetDropFormats());
        YOSList* pasted = nullptr;
        YOSBOOL fromFiles = 0;
        if (format == 0 || !real->Paste(data, nullptr, g_pContentWindow->GetDropFormats(),
                                        g_pContentWindow->GetPasteOptions(), &pasted, &fromFiles, nullptr))
            return std::vector<std::string>{"refused"};
        YDKPtr<YOSList> objects;
        objects.Attach(pasted);
        EXPECT_EQ(fromFiles, 1);
        std::vector<std::string> labels;
        {
            yoreltest::MenuVisit visit([&](GtkWidget* shown) {
                labels = Labels(shown);
                yoreltest::ChooseItem(shown, yoreltest::MenuItemLabeled(shown, choice));
            });
            g_pContentWindow->DropItems(0, 0, 30, 30, data, objects, format, 0, uint8_t(fromFiles));
            EXPECT_TRUE(visit.visited);
        }
        EXPECT_TRUE(yoreltest::MenusLetGo());
        EXPECT_FALSE(g_pContentWindow->IsInsertingAsBackground());
        return labels;
    };
    const auto items = [&](int32_t type) {
        YSAGalleryItemList all, found;
        Store()->GetItems(folder.c_str(), all, false, false, false);
        std::copy_if(all.begin(), all.end(), std::back_inserter(found),
                     [&](const YDKPtr<YSAGalleryItem>& item) { return item->GetType() == type; });
        return found;
    };

    // Insert: a picture item of each file, named after it.
    const std::vector<std::string> offered = drop({sunset}, "Insert");
    EXPECT_EQ(std::count(offered.begin(), offered.end(), "Insert as Background"), 1);
    ASSERT_EQ(items(YSA_ITEM_IMAGE).size(), 1u);
    EXPECT_EQ(items(YSA_ITEM_IMAGE)[0]->GetName(), L"sunset");

    // As background: one background page per file, the picture's size,
    // its picture as the page's background, named after its file.
    drop({sunset, meadow}, "Insert as Background");
    const YSAGalleryItemList backgrounds = items(YSA_ITEM_BACKGROUND);
    ASSERT_EQ(backgrounds.size(), 2u);
    std::vector<std::wstring> names;
    for (const YDKPtr<YSAGalleryItem>& item : backgrounds)
    {
        names.push_back(item->GetName());
        YDKPtr<YOMObject> content, first, picture;
        YDKPtr<YOMPage> page;
        ASSERT_TRUE(item->LoadContent(&content) && content->GetChild(0, &first) &&
                    first->QueryInterface(IID_YOMPage, page.Receive()));
        ASSERT_TRUE(page->GetBackground(&picture) && !picture.IsNull()) << "no background picture";
        const YOSRECT bounds = first->GetBoundingRect();
        const bool isSunset = item->GetName() == L"sunset";
        EXPECT_NEAR(bounds.right - bounds.left, isSunset ? 90 : 40, 1);
        EXPECT_NEAR(bounds.bottom - bounds.top, isSunset ? 60 : 70, 1);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"meadow", L"sunset"}));

    // Files that hold no picture make nothing, and the next drop works.
    EXPECT_EQ(drop({broken}, "Insert as Background"), std::vector<std::string>{"refused"});
    drop({meadow}, "Insert as Background");
    EXPECT_EQ(items(YSA_ITEM_BACKGROUND).size(), 3u);
    EXPECT_EQ(items(YSA_ITEM_IMAGE).size(), 1u);
    Store()->SetClipboardManager(m_clipboard);
}
} // namespace

namespace
{
// A point of the content pane on the screen.
YOSPOINT PaneOnScreen(float x, float y)
{
    YOSPOINT point{x, y};
    g_oWindowSystem->ClientToScreen(g_pContentWindow->GetWindow(), &point);
    return point;
}

// xdotool with the arguments while this thread serves the window system.
void ServedXdotool(const std::string& arguments)
{
    yoreltest::RunOnWorker([&] { std::system(("xdotool " + arguments).c_str()); }, std::chrono::seconds(30));
}

// A click of the real pointer on the cell of the item at the index, with
// the keys held ("ctrl", "shift") when there are any.
void ClickCell(uint32_t index, const std::string& keys = std::string())
{
    const YOSRECT cell = g_pContentWindow->GetItemRect(index);
    const YOSPOINT at = PaneOnScreen((cell.left + cell.right) / 2, cell.top + 20);
    std::string command = "mousemove " + std::to_string(static_cast<int>(at.x)) + " " +
                          std::to_string(static_cast<int>(at.y)) + " sleep 0.2";
    if (!keys.empty())
        command += " keydown " + keys + " sleep 0.2";
    command += " click 1 sleep 0.2";
    if (!keys.empty())
        command += " keyup " + keys;
    ServedXdotool(command);
}

YSAGalleryItemList Selected()
{
    YSAGalleryItemList items;
    g_pContentWindow->GetSelection(items);
    return items;
}

// The screen's pixels of the main window, row after row (0xRRGGBB).
std::vector<uint32_t> ShootMainWindow(int* width, int* height, const std::string& save = std::string())
{
    GdkWindow* window = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* item = all; item != nullptr && window == nullptr; item = item->next)
    {
        const gchar* title = gtk_window_get_title(GTK_WINDOW(item->data));
        if (title != nullptr && std::string(title) == "Gallery")
            window = gtk_widget_get_window(GTK_WIDGET(item->data));
    }
    g_list_free(all);
    std::vector<uint32_t> pixels;
    if (window == nullptr)
        return pixels;
    gdk_flush();
    gdk_drawable_get_size(window, width, height);
    GdkPixbuf* shot = gdk_pixbuf_get_from_drawable(nullptr, window, nullptr, 0, 0, 0, 0, *width, *height);
    if (shot == nullptr)
        return pixels;
    const int stride = gdk_pixbuf_get_rowstride(shot), channels = gdk_pixbuf_get_n_channels(shot);
    const guchar* data = gdk_pixbuf_get_pixels(shot);
    for (int y = 0; y < *height; ++y)
        for (int x = 0; x < *width; ++x)
        {
            const guchar* p = data + y * stride + x * channels;
            pixels.push_back((uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]);
        }
    if (!save.empty())
        gdk_pixbuf_save(shot, (std::string(YWS_SCREENSHOT_DIR) + "/" + save).c_str(), "png", nullptr, nullptr);
    g_object_unref(shot);
    return pixels;
}
} // namespace

namespace
{
TEST_F(GalleryMenuTest, ClicksCtrlAndShiftClicksSelectAsTheSelectionManagerDoesAndTheToolbarFollows)
{
    const std::wstring folder = Folder(L"Clicked");
    ShowOpen(folder);
    Add(folder, {Rectangle(0, 0, 40, 30), Rectangle(0, 0, 30, 40), Rectangle(0, 0, 20, 20), Rectangle(0, 0, 35, 25)});
    ShowOpen(folder);
    const YSAGalleryItemList view = g_pContentWindow->GetViewItems();
    ASSERT_EQ(view.size(), 4u);
    g_pContentWindow->GetSelectionManager()->ClearSelection();
    // The keys and the pointer go to the gallery (no window manager gives them).
    ServedXdotool("search --onlyvisible --name '^Gallery$' windowfocus --sync");
    YWSWindow* toolbar = g_pGalleryWindow->GetToolbar();
    ASSERT_NE(toolbar, nullptr);
    const uint16_t copy = Id(L"MENU_ITEM_COPY"), exportId = Id(L"MENU_ITEM_EXPORT");

    const auto pick = [&](const std::vector<size_t>& indexes) {
        YSAGalleryItemList items;
        for (size_t i : indexes)
            items.push_back(view[i]);
        return items;
    };
    // Each step: a click with its keys, the selection after it in view order.
    const struct
    {
        uint32_t cell;
        const char* keys;
        std::vector<size_t> selected;
    } steps[] = {
        {0, "", {0}},          // a plain click selects the one item
        {2, "ctrl", {0, 2}},   // Ctrl adds the next
        {0, "ctrl", {2}},      // and takes a selected one out
        {1, "", {1}},          // a plain click selects that one alone
        {3, "shift", {1, 2, 3}}, // Shift reaches from it to the one clicked
        {2, "", {2}},          // a plain click on a selected item keeps it alone
    };
    for (const auto& step : steps)
    {
        ClickCell(step.cell, step.keys);
        const YSAGalleryItemList wanted = pick(step.selected);
        EXPECT_TRUE(yoreltest::PumpUntil([&] { return Selected() == wanted; }, std::chrono::seconds(20)))
            << step.cell << " " << step.keys << ": " << Selected().size() << " selected";
        // The pane has the focus: copy and export follow the selection.
        EXPECT_TRUE(yoreltest::PumpUntil(
            [&] { return toolbar->IsItemEnabled(copy) && toolbar->IsItemEnabled(exportId); }))
            << step.cell << " " << step.keys;
    }
    // A click beside the cells selects nothing: copy and export go grey.
    const YOSRECT last = g_pContentWindow->GetItemRect(3);
    float width = 0, height = 0;
    g_pContentWindow->GetWindow()->GetClientSize(&width, &height);
    const YOSPOINT empty = PaneOnScreen(width / 2, std::min(height - 5, last.bottom + 30));
    ServedXdotool("mousemove " + std::to_string(static_cast<int>(empty.x)) + " " +
                  std::to_string(static_cast<int>(empty.y)) + " sleep 0.2 click 1");
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return Selected().empty(); }, std::chrono::seconds(20)));
    EXPECT_TRUE(yoreltest::PumpUntil(
        [&] { return !toolbar->IsItemEnabled(copy) && !toolbar->IsItemEnabled(exportId); }));
}

// A pack of `count` pictures of hand-written descriptors in \Gallery\Many,
// each with content of its own and one shared preview; its path.
std::string ManyPicturesPack(const std::string& name, int count)
{
    const std::string folder = std::string(std::getenv("HOME")) + "/" + name + "-files";
    EXPECT_EQ(std::system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "' && convert -size 50x50 xc:#3070c0 '" +
                           folder + "/p.png'")
                              .c_str()),
              0);
    std::ofstream descriptors(folder + "/many.xml");
    descriptors << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GALLERY VERSION=\"3,0\">\n";
    for (int i = 0; i < count; ++i)
    {
        std::ofstream(folder + "/" + std::to_string(i) + ".ink") << "content of picture " << i;
        char signature[33];
        std::snprintf(signature, sizeof(signature), "%032x", 0x200000 + i);
        descriptors << "  <IMAGE NAME=\"Many " << i << "\" SIGNATURE=\"" << signature << "\" FILE_NAME=\"" << i
                    << ".ink\" PREVIEW_FILE_NAME=\"p.png\" ATTRIBUTES=\"0x00000000\">"
                    << "<FOLDERS><FOLDER>[GALLERY]\\Many</FOLDER></FOLDERS><KEYWORDS/></IMAGE>\n";
    }
    descriptors << "</GALLERY>\n";
    descriptors.close();
    const std::string pack = std::string(std::getenv("HOME")) + "/" + name + ".ycf";
    EXPECT_EQ(std::system(("rm -f '" + pack + "' && cd '" + folder + "' && zip -q -r '" + pack + "' .").c_str()), 0);
    return pack;
}

TEST_F(GalleryMenuTest, WhileAPackOf2000ItemsImportsThePanesAreDisabledAndTheStripAdvancesAlone)
{
    const std::wstring folder = Folder(L"Before");
    ShowOpen(folder);
    YDKPtr<YSAGalleryItem> picture = Picture(folder);
    ShowOpen(folder);
    ASSERT_EQ(g_pContentWindow->GetViewItems().size(), 1u);
    g_pContentWindow->GetSelectionManager()->ClearSelection();
    ServedXdotool("search --onlyvisible --name '^Gallery$' windowfocus --sync");
    const std::string pack = ManyPicturesPack("many", 2000);

    ASSERT_TRUE(Store()->ImportFiles({YDKFromUTF8(pack.c_str())}, false));
    ASSERT_TRUE(Store()->IsWorking());
    // A click on the picture's cell while the job runs selects nothing.
    ClickCell(0);
    yoreltest::PumpFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(Selected().empty());

    // Where the strip stands in the main window: centred in the pane.
    YSA_PANE_RECT pane{};
    ASSERT_TRUE(g_pGalleryWindow->GetPaneRect(g_pContentWindow->GetWindow(), &pane));
    float clientWidth = 0, clientHeight = 0;
    g_pContentWindow->GetWindow()->GetClientSize(&clientWidth, &clientHeight);
    YOSPOINT strip = PaneOnScreen(std::floor((clientWidth - 32) / 2), std::floor((clientHeight - 32) / 2));
    YOSPOINT origin{0, 0};
    g_oWindowSystem->ClientToScreen(g_pGalleryWindow->GetWindow(), &origin);
    const int stripX = static_cast<int>(strip.x - origin.x), stripY = static_cast<int>(strip.y - origin.y);
    const int paneLeft = static_cast<int>(PaneOnScreen(0, 0).x - origin.x),
              paneRight = paneLeft + static_cast<int>(clientWidth);
    const int paneBottom = static_cast<int>(PaneOnScreen(0, 0).y - origin.y + clientHeight);

    // Screenshots a strip frame (200 ms) apart while the job runs: they
    // differ in the strip, and elsewhere only in the message's line below it.
    std::vector<std::vector<uint32_t>> shots;
    int width = 0, height = 0;
    while (Store()->IsWorking() && shots.size() < 12)
    {
        std::vector<uint32_t> shot =
            ShootMainWindow(&width, &height, shots.empty() ? "gallery_busy_import.png" : std::string());
        if (!Store()->IsWorking())
            break;
        shots.push_back(std::move(shot));
        yoreltest::PumpFor(std::chrono::milliseconds(260));
    }
    ASSERT_GE(shots.size(), 2u) << "the import ended before two screenshots";
    size_t inStrip = 0, elsewhere = 0;
    for (size_t i = 1; i < shots.size(); ++i)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                if (shots[i][y * width + x] == shots[i - 1][y * width + x])
                    continue;
                if (x >= stripX && x < stripX + 32 && y >= stripY && y < stripY + 32)
                    ++inStrip;
                else if (!(x >= paneLeft && x < paneRight && y >= stripY + 32 && y < paneBottom))
                    ++elsewhere;
            }
    EXPECT_GT(inStrip, 0u);
    EXPECT_EQ(elsewhere, 0u);

    // The panes come back with the folder's items, the 2,000 in the store.
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return !Store()->IsWorking() && g_pContentWindow->GetMessage().empty(); },
                                     std::chrono::minutes(5)));
    YSAGalleryItemList imported;
    Store()->GetItems(Store()->GetImportsFolderPath().c_str(), imported, false, false, false);
    EXPECT_EQ(imported.size(), 2000u);
    ASSERT_EQ(g_pContentWindow->GetViewItems().size(), 1u);
    ClickCell(0);
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return Selected() == YSAGalleryItemList{picture}; }));
}
} // namespace
