// Deleting folders with their subtree, deleting the folders left empty,
// unique names, and the texts of folder names and pack folders.
#include <gtest/gtest.h>

#include "GalleryStoreTestSupport.h"

namespace
{
using gallerytest::MakeItem;
using gallerytest::Names;
using gallerytest::Narrow;

// Drives a gallery store through deleting folders, clearing out empty ones, making unique names
// and shaping folder texts, and checks the store's answers along with the files left on disk. A
// test calls Start() first, which makes the store and attaches views that record their calls.
// Content then comes in through Add(), which files an item in its folders and saves it, so that
// deletions have real files to remove. TearDown() takes the recording views off again before the
// base class does its own cleaning up.
class GalleryChangesTest : public gallerytest::StoreTest
{
protected:
    YSAGalleryManager* Start()
    {
        YSAGalleryManager* store = MakeStore();
        // Cleared before the views are attached, so whatever SetViews sets off stays in the
        // record. A test that compares exact calls has to clear again right before the step it
        // looks at.
        m_views.calls.clear();
        store->SetViews(m_views.Views());
        return store;
    }
    void TearDown() override
    {
        // m_views is destroyed before the base part of the fixture, so the store gets empty views
        // here and nothing it does from now on reaches the recorder.
        if (Store() != nullptr)
            Store()->SetViews(YSA_GALLERY_VIEWS());
        StoreTest::TearDown();
    }
    // A content item filed in the folders, added and saved.
    static YDKPtr<YSAGalleryItem> Add(const std::wstring& name, const YSAStringSet& folders)
    {
        YDKPtr<YSAGalleryItem> item = MakeItem(YSA_ITEM_IMAGE, name, folders);
        Store()->AddItem(item, true);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has
        // to return the item.
        EXPECT_TRUE(item->Save());
        return item;
    }
    static bool Exists(const std::wstring& path) { return yoreltest::PathExists(Narrow(path)); }

    gallerytest::RecordingViews m_views;
};

TEST_F(GalleryChangesTest, DeletingAFolderTakesItsSubtreeAndKeepsWhatIsFiledElsewhere)
{
    YSAGalleryManager* store = Start();
    const std::wstring animals = store->GetGalleryFolderPath() + L"\\Animals";
    const std::wstring farm = animals + L"\\Farm";
    const std::wstring plants = store->GetGalleryFolderPath() + L"\\Plants";
    // Only the deepest paths are asked for; Animals is expected to appear as the parent of Farm.
    for (const std::wstring& path : {farm, plants})
        store->_EnsureFolderPath(path);
    // Cow and Cat are filed only inside the subtree to be deleted, Clover also in Plants. The
    // local pointers let the checks ask the items for signatures and paths after the deletion.
    YDKPtr<YSAGalleryItem> cow = Add(L"Cow", {farm});
    YDKPtr<YSAGalleryItem> cat = Add(L"Cat", {animals});
    YDKPtr<YSAGalleryItem> shared = Add(L"Clover", {farm, plants});
    YDKPtr<YSAGalleryItem> farmFolder = gallerytest::FolderItem(farm.c_str());
    ASSERT_FALSE(farmFolder.IsNull());
    // Taken while the folder is still there, so its file can be looked for afterwards.
    const std::wstring farmDescriptor = farmFolder->GetDescriptorPath();
    m_views.calls.clear();

    store->DeleteFolder(animals);

    EXPECT_FALSE(store->FolderExists(animals));
    EXPECT_FALSE(store->FolderExists(farm));
    EXPECT_TRUE(store->FolderExists(plants));
    EXPECT_FALSE(Exists(farmDescriptor));
    for (YSAGalleryItem* gone : {cow.Get(), cat.Get()})
    {
        EXPECT_FALSE(store->FindItemBySignature(gone->GetSignature(), nullptr)) << Narrow(gone->GetName());
        EXPECT_FALSE(Exists(gone->GetDescriptorPath()));
        EXPECT_FALSE(Exists(gone->GetContentPath()));
    }
    // The item filed elsewhere stays, saved without the deleted folder.
    EXPECT_TRUE(store->FindItemBySignature(shared->GetSignature(), nullptr));
    EXPECT_EQ(shared->GetFolders(), YSAStringSet{plants});
    YDKPtr<YSAGalleryItem> read;
    ASSERT_TRUE(LoadItemDescriptor(shared->GetDescriptorFile().c_str(), shared->GetStorageFolder().c_str(), &read));
    EXPECT_EQ(read->GetFolders(), YSAStringSet{plants});
    // Then the parent is shown.
    EXPECT_EQ(m_views.Of("select "), (std::vector<std::string>{"select " + Narrow(store->GetGalleryFolderPath())}));
    EXPECT_EQ(store->GetCurrentPath(), store->GetGalleryFolderPath());

    // A top folder is the store's own: it stays, whatever its subtree does.
    store->DeleteFolder(store->GetGalleryFolderPath());
    EXPECT_TRUE(store->FolderExists(store->GetGalleryFolderPath()));
    EXPECT_FALSE(store->FolderExists(plants));
    // Clover lost Farm in the first deletion, which left Plants as its last folder. With Plants
    // gone too, nothing holds the item and it goes as well.
    EXPECT_FALSE(store->FindItemBySignature(shared->GetSignature(), nullptr));
}

TEST_F(GalleryChangesTest, OnlyFoldersThatHoldNothingAreDeletedAsEmpty)
{
    YSAGalleryManager* store = Start();
    const std::wstring imports = store->GetImportsFolderPath();
    const std::wstring empty = imports + L"\\Empty Pack";
    const std::wstring nested = imports + L"\\Nested Pack";
    const std::wstring full = imports + L"\\Full Pack";
    for (const std::wstring& path : {empty, nested + L"\\Inner", full})
        store->_EnsureFolderPath(path);
    Add(L"Kept", {full});

    store->DeleteEmptyFolders({empty, nested, full});

    EXPECT_FALSE(store->FolderExists(empty));
    // A sub-folder is something: the folder holding it stays.
    EXPECT_TRUE(store->FolderExists(nested));
    // Inner holds nothing itself but was not in the list, so it stays, and with it the reason to
    // keep Nested Pack.
    EXPECT_TRUE(store->FolderExists(nested + L"\\Inner"));
    EXPECT_TRUE(store->FolderExists(full));
}

TEST_F(GalleryChangesTest, AUniqueNameCountsOnFromOneInTheCurrentFoldersSubtree)
{
    YSAGalleryManager* store = Start();
    const std::wstring gallery = store->GetGalleryFolderPath();
    store->_EnsureFolderPath(gallery + L"\\Sub");
    store->_EnsureFolderPath(store->GetImportsFolderPath() + L"\\Other");
    Add(L"Picture", {gallery});
    Add(L"Picture (1)", {gallery + L"\\Sub"});
    Add(L"Map", {store->GetImportsFolderPath() + L"\\Other"});
    Add(L"picture (2)", {gallery});
    // Names are made unique against the subtree of the current folder, so this call decides that
    // Sub counts and Imports does not.
    store->ShowFolder(gallery);

    const struct
    {
        const wchar_t* name;
        const wchar_t* unique;
    } cases[] = {
        {L"Picture", L"Picture (2)"}, // "picture (2)" differs in case
        {L"Map", L"Map"},            // outside the current subtree
        {L"Drawing", L"Drawing"},
        {L"Picture (1)", L"Picture (1) (1)"},
    };
    // "Picture" is taken in the gallery and "Picture (1)" in Sub, so the count stops at 2. A name
    // that already ends in a number is not counted on: "Picture (1)" gets a suffix of its own.
    for (const auto& entry : cases)
        EXPECT_EQ(store->MakeUniqueName(entry.name), entry.unique) << Narrow(entry.name);

    YSAGalleryItemList items;
    // The list reaches into sub-folders: "Picture (1)" is filed in Sub alone and must still be
    // found.
    store->GetItems(gallery.c_str(), items, false, false, false);
    EXPECT_TRUE(YSAGalleryManager::ContainsItemName(items, L"Picture (1)"));
    // The whole name has to match; a name that merely begins the same is not a hit.
    EXPECT_FALSE(YSAGalleryManager::ContainsItemName(items, L"Picture (1"));
    EXPECT_FALSE(YSAGalleryManager::ContainsItemName(items, L"Sub")) << "folders are not among them";
}

TEST_F(GalleryChangesTest, FolderNamesAndPackFoldersAreTrimmedAndNamedAsThePackSays)
{
    YSAGalleryManager* store = Start();
    const struct
    {
        const wchar_t* text;
        const wchar_t* trimmed;
        const wchar_t* withoutBackslashes;
    } texts[] = {
        {L"  Farm  ", L"Farm", L"  Farm  "},
        {L"\tFarm ", L"\tFarm", L"\tFarm "},
        {L"   ", L"", L"   "},
        {L"", L"", L""},
        {L"\\Farm\\Cows\\", L"\\Farm\\Cows\\", L"FarmCows"},
    };
    for (const auto& entry : texts)
    {
        // Only blanks at the ends are trimmed, so the leading tab stays. Removing backslashes in
        // turn leaves the blanks alone.
        EXPECT_EQ(YSAGalleryManager::TrimBlanks(entry.text), entry.trimmed) << Narrow(entry.text);
        EXPECT_EQ(YSAGalleryManager::RemoveBackslashes(entry.text), entry.withoutBackslashes) << Narrow(entry.text);
    }

    const std::wstring imports = store->GetImportsFolderPath() + L"\\";
    const struct
    {
        const wchar_t* pack;
        std::wstring folder;
    } packs[] = {
        {L"/home/teacher/Animals.ycf", imports + L"Animals Pack"},
        {L"/home/teacher/Farm Pack.ycf", imports + L"Farm Pack"},
        {L"/home/teacher/farm PACK.ycf", imports + L"farm PACK"},
        {L"/home/teacher/Trailing .ycf", imports + L"Trailing Pack"},
        {L"/home/teacher/Pack.ycf", imports + L"Pack Pack"},
        {L"/home/teacher/Backpack.ycf", imports + L"Backpack"},
        {L"/home/my.packs/Shapes.v2.ycf", imports + L"Shapes.v2 Pack"},
    };
    for (const auto& entry : packs)
    {
        std::wstring path = L"unchanged";
        // The title runs from the last slash to the last dot and gets " Pack" unless it already
        // ends in "pack" in any case, even inside a word as in Backpack. A title that is just
        // "Pack" still gets it.
        store->AppendPackFolderName(entry.pack, path);
        // The text from before the call must be gone: the result is the full folder path, not an
        // addition to "unchanged".
        EXPECT_EQ(path, entry.folder) << Narrow(entry.pack);
    }
    std::wstring path = L"unchanged";
    store->AppendPackFolderName(nullptr, path);
    EXPECT_EQ(path, L"unchanged");
}
} // namespace
