// The store without a window: its five localized top folders, the items of
// a folder's subtree, adding (merging by signature, replacing folders),
// the sorted order, removing, the cut list, the windows it tells, and the
// items' names, files and folder operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "GalleryStoreTestSupport.h"
#include "ygs/YGSGraphics.h"

namespace
{
using gallerytest::MakeItem;
using gallerytest::Names;
using gallerytest::RecordingViews;
using gallerytest::Narrow;
using gallerytest::StorageFolder;

// Starts a store on demand, so that a test can pick the language and whether graphics load, and
// fills it with folders and saved items.
class GalleryStoreTest : public gallerytest::StoreTest
{
protected:
    // The store lives as long as m_store holds it, so the returned pointer must not be used after
    // a reset.
    YSAGalleryManager* Start(const char* lang = "en_US.UTF-8", bool graphics = false)
    {
        return MakeStore(lang, graphics);
    }
    // Folder items for each path (and its parents), as a load makes them.
    static void Folders(YSAGalleryManager* store, std::initializer_list<const wchar_t*> paths)
    {
        for (const wchar_t* path : paths)
            store->_EnsureFolderPath(path);
    }
    // Adds in sorted order and then saves, so that tests can look for the descriptor on disk. The
    // returned pointer is the test's own reference and keeps the item alive after the store drops
    // it.
    static YDKPtr<YSAGalleryItem> Add(YSAGalleryManager* store, YDKPtr<YSAGalleryItem> item)
    {
        store->AddItem(item, true);
        EXPECT_TRUE(item->Save());
        return item;
    }
};

TEST_F(GalleryStoreTest, TopFoldersAreLocalizedFixedAndReadOnlyAsTheTableSays)
{
    const struct
    {
        const char* lang;
        // The order here is the order of the store's table; readOnly and paths below use the same
        // index.
        const wchar_t* names[5];
    } languages[] = {
        {"en_US.UTF-8", {L"\\Gallery", L"\\Votes", L"\\Imports", L"\\Markups", L"\\Group Work"}},
        {"de_DE.UTF-8", {L"\\Galerie", L"\\Abstimmungen", L"\\Importe", L"\\Markierungen", L"\\Gruppenarbeit"}},
    };
    // Votes, Markups and Group Work are read-only, Gallery and Imports are not.
    const bool readOnly[5] = {false, true, false, true, true};
    for (const auto& language : languages)
    {
        // The graphics plug-in loads without a display for the folder picture.
        YSAGalleryManager* store = Start(language.lang, true);
        ASSERT_TRUE(m_store->ImagesLoaded());
        const std::wstring paths[5] = {store->GetGalleryFolderPath(), store->GetVoteFolderPath(),
                                       store->GetImportsFolderPath(), store->GetMarkupsFolderPath(),
                                       store->GetGroupWorkFolderPath()};
        YSAGalleryItemList all;
        store->GetAllItems(all);
        // A new store holds nothing but its top folders, and the loop below relies on there being
        // five.
        ASSERT_EQ(all.size(), 5u);
        for (size_t i = 0; i < 5; ++i)
        {
            SCOPED_TRACE(Narrow(paths[i]));
            EXPECT_EQ(paths[i], language.names[i]);
            // Added in the table's order: equal sort keys keep it.
            EXPECT_EQ(*all[i]->GetFolders().begin(), paths[i]);
            EXPECT_TRUE(store->FolderExists(paths[i]));
            EXPECT_TRUE(store->IsFixedFolder(paths[i]));
            EXPECT_TRUE(store->IsTopFolderPath(paths[i]));
            EXPECT_EQ(store->IsReadOnlyTree(paths[i]), readOnly[i]);
            // No such folder was made: the answer comes from the path alone, and everything under
            // a top folder shares its flag.
            EXPECT_EQ(store->IsReadOnlyTree(paths[i] + L"\\Below\\Deeper"), readOnly[i]);
            EXPECT_FALSE(store->CanModifyFolder(paths[i]));
            // A top folder itself can never be changed, but what lies below it can if the tree is
            // writable: "\Gallery" gives false, "\Gallery\Below" true and "\Votes\Below" false.
            EXPECT_EQ(store->CanModifyFolder(paths[i] + L"\\Below"), !readOnly[i]);
        }
        YGSImage* folder = store->GetFolderImage();
        ASSERT_NE(folder, nullptr);
        EXPECT_EQ(folder->GetWidth(), 32u);
        EXPECT_EQ(store->GetItemFormat(), 0u);
        // The storage folders lie in the user's own folder.
        EXPECT_EQ(Narrow(store->GetGalleryStorageFolder()), StorageFolder() + "/");
        EXPECT_EQ(Narrow(store->GetMarkupsStorageFolder()), gallerytest::UserFolder() + "/markups/");
        EXPECT_EQ(Narrow(store->GetGroupWorkStorageFolder()), gallerytest::UserFolder() + "/collaborativesessions/");
    }
    // Top folders are never written: a store of only them lists no record.
    m_store.reset();
    const std::string index = yoreltest::ReadFile(gallerytest::IndexPath());
    // The store writes its index as it goes, and the last one ran in German. The language text is
    // stored with its terminator, so the count is 6 and the header takes 4 + 24 bytes; with the
    // four zero bytes after it the whole file has 32.
    const std::u32string expected = U"de_de";
    std::string header(4, '\0');
    const uint32_t count = static_cast<uint32_t>(expected.size() + 1);
    std::memcpy(&header[0], &count, 4);
    header.append(reinterpret_cast<const char*>(expected.c_str()), 4 * count);
    EXPECT_EQ(index, header + std::string(4, '\0'));
}

TEST_F(GalleryStoreTest, ItemsOfASubtreeByTheFourFlagCombinations)
{
    YSAGalleryManager* store = Start();
    // "AnimalsX" begins with the same letters as "Animals", so a plain prefix comparison would
    // wrongly take its items into the Animals subtree.
    Folders(store, {L"\\Gallery\\Animals\\Farm\\Cows", L"\\Gallery\\AnimalsX", L"\\Imports\\Old"});
    Add(store, MakeItem(YSA_ITEM_IMAGE, L"dog", {L"\\Gallery\\Animals"}));
    Add(store, MakeItem(YSA_ITEM_IMAGE, L"tractor", {L"\\Gallery\\Animals\\Farm"}));
    Add(store, MakeItem(YSA_ITEM_IMAGE, L"cow", {L"\\Gallery\\Animals\\Farm\\Cows"}));
    Add(store, MakeItem(YSA_ITEM_IMAGE, L"zebra", {L"\\Gallery\\AnimalsX"}));
    // Lies in two trees and must be found from either, but only once in each result.
    Add(store, MakeItem(YSA_ITEM_BACKGROUND, L"meadow", {L"\\Gallery", L"\\Imports\\Old"}));

    const struct
    {
        const wchar_t* folder;
        // The first flag lets folder items in at all, the second adds the asked folder's own item
        // and the third those of its parents. They are independent: for Cows with folders and
        // ancestors but not self, Gallery, Animals and Farm are listed and Cows is missing.
        bool folders, self, ancestors;
        std::set<std::string> names;
    } cases[] = {
        {L"\\Gallery\\Animals\\Farm", false, false, false, {"cow", "tractor"}},
        {L"\\Gallery\\Animals\\Farm", true, false, false, {"Cows", "cow", "tractor"}},
        {L"\\Gallery\\Animals\\Farm", true, true, false, {"Cows", "Farm", "cow", "tractor"}},
        {L"\\Gallery\\Animals\\Farm", true, true, true, {"Gallery", "Animals", "Cows", "Farm", "cow", "tractor"}},
        // Ancestors without folders: still no folder item.
        {L"\\Gallery\\Animals\\Farm", false, true, true, {"cow", "tractor"}},
        {L"\\Gallery\\Animals", false, false, false, {"cow", "dog", "tractor"}},
        {L"\\Gallery\\Animals\\Farm\\Cows", true, false, true, {"Gallery", "Animals", "Farm", "cow"}},
        {L"\\Gallery", false, false, false, {"cow", "dog", "meadow", "tractor", "zebra"}},
        {L"\\Imports", true, true, false, {"Imports", "Old", "meadow"}},
    };
    for (const auto& entry : cases)
    {
        YSAGalleryItemList items;
        store->GetItems(entry.folder, items, entry.folders, entry.self, entry.ancestors);
        const std::vector<std::string> names = Names(items);
        SCOPED_TRACE(Narrow(entry.folder) + " " + std::to_string(entry.folders) + std::to_string(entry.self) +
                     std::to_string(entry.ancestors));
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), entry.names);
        // The set above hides duplicates, so the count catches an item that is listed twice.
        EXPECT_EQ(names.size(), entry.names.size());
        // In store order.
        YSAGalleryItemList all;
        store->GetAllItems(all);
        // Walks the full list once and never goes back. An item out of store order is not found
        // again, so the index runs to the end and the check fails.
        size_t at = 0;
        for (const YDKPtr<YSAGalleryItem>& item : items)
        {
            while (at < all.size() && all[at].Get() != item.Get())
                ++at;
            EXPECT_LT(at, all.size()) << Narrow(item->GetName());
        }
    }

    const struct
    {
        const wchar_t* folder;
        const wchar_t* path;
        // A path is in a folder if it equals it or goes on with a backslash. "\Gallery\AnimalsX"
        // shares the letters but not the border, and a parent is not in its child.
        bool in;
    } paths[] = {
        {L"\\Gallery\\Animals", L"\\Gallery\\Animals", true},
        {L"\\Gallery\\Animals", L"\\Gallery\\Animals\\Cats", true},
        {L"\\Gallery\\Animals", L"\\Gallery\\AnimalsX", false},
        {L"\\Gallery\\Animals", L"\\Gallery\\Anim", false},
        {L"\\Gallery\\Animals", L"\\Gallery", false},
    };
    for (const auto& path : paths)
    {
        EXPECT_EQ(YSAGalleryManager::IsInFolder(path.folder, path.path), path.in) << Narrow(path.path);
        // Takes the same two paths in the opposite order and must agree.
        EXPECT_EQ(YSAGalleryManager::ContainsFolder(path.path, path.folder), path.in);
    }
}

TEST_F(GalleryStoreTest, AnEqualSignatureMergesIntoOneItemAndAFolderPathKeepsOneFolderItem)
{
    YSAGalleryManager* store = Start();
    Folders(store, {L"\\Gallery\\Fruit", L"\\Gallery\\Food"});
    YDKPtr<YSAGalleryItem> apple =
        Add(store, MakeItem(YSA_ITEM_IMAGE, L"Apple", {L"\\Gallery\\Fruit"}, {L"red"}, "the same picture"));
    YDKPtr<YSAGalleryItem> pear = Add(store, MakeItem(YSA_ITEM_IMAGE, L"Pear", {L"\\Gallery\\Fruit"}, {L"green"}));
    // Kept as texts, because the paths are needed after the merge has taken the item out of the
    // store.
    const std::string appleFiles[] = {Narrow(apple->GetDescriptorPath()), Narrow(apple->GetContentPath())};
    for (const std::string& file : appleFiles)
        ASSERT_TRUE(yoreltest::PathExists(file)) << file;

    YDKPtr<YSAGalleryItem> pomme =
        MakeItem(YSA_ITEM_IMAGE, L"Pomme", {L"\\Gallery\\Food"}, {L"sweet"}, "the same picture");
    // The names, folders and keywords differ, so the signature must come from the content. The
    // rest of the test builds on this.
    ASSERT_TRUE(pomme->GetSignature() == apple->GetSignature());
    EXPECT_TRUE(store->AddItem(pomme, true));
    YSAGalleryItem* found = nullptr;
    ASSERT_TRUE(store->FindItemBySignature(apple->GetSignature(), &found));
    // The newcomer stays and the older item goes. It takes over the older one's folders and
    // keywords, so nothing the user filed is lost.
    EXPECT_EQ(found, pomme.Get());
    EXPECT_EQ(pomme->GetFolders(), (YSAStringSet{L"\\Gallery\\Food", L"\\Gallery\\Fruit"}));
    EXPECT_EQ(pomme->GetKeywords(), (YSAStringSet{L"red", L"sweet"}));
    // The older item (made here, not read from a descriptor) gives no name.
    EXPECT_EQ(pomme->GetName(), L"Pomme");
    for (const std::string& file : appleFiles)
        EXPECT_FALSE(yoreltest::PathExists(file)) << file;
    // The test itself has not saved Pomme, yet its descriptor must be there once the older item's
    // files are deleted.
    EXPECT_TRUE(yoreltest::PathExists(Narrow(pomme->GetDescriptorPath())));
    EXPECT_TRUE(yoreltest::PathExists(Narrow(pomme->GetContentPath())));
    YSAGalleryItemList fruit;
    store->GetItems(L"\\Gallery\\Fruit", fruit, false, false, false);
    // Pomme was made for Food alone and is listed here only because it took over Apple's folder.
    EXPECT_EQ(Names(fruit), (std::vector<std::string>{"Pear", "Pomme"}));
    // Another content of the same folder is another item.
    EXPECT_TRUE(store->FindItemBySignature(pear->GetSignature(), &found));
    EXPECT_EQ(found, pear.Get());

    // One that names the same files takes over and loses none of them.
    yoreltest::WriteFile(StorageFolder() + "/copy.xml",
                         "<GALLERY><IMAGE SIGNATURE=\"" + Narrow(pomme->GetSignatureText()) +
                             "\" NAME=\"Pomme\" FILE_NAME=\"pomme.ink\" PREVIEW_FILE_NAME=\"pomme.png\">"
                             "<FOLDERS><FOLDER>[GALLERY]\\Fruit</FOLDER></FOLDERS></IMAGE></GALLERY>");
    YDKPtr<YSAGalleryItem> copy;
    // This descriptor has the signature of Pomme and names the same content and preview files, so
    // adding it replaces Pomme. Deleting the older item's files must then spare those that the new
    // one still uses.
    ASSERT_TRUE(LoadItemDescriptor(L"copy.xml", store->GetGalleryStorageFolder().c_str(), &copy));
    store->AddItem(copy, true);
    ASSERT_TRUE(store->FindItemBySignature(pomme->GetSignature(), &found));
    EXPECT_EQ(found, copy.Get());
    EXPECT_EQ(yoreltest::ReadFile(Narrow(copy->GetContentPath())), "the same picture");
    EXPECT_TRUE(yoreltest::PathExists(StorageFolder() + "/pomme.png"));
    EXPECT_TRUE(yoreltest::PathExists(Narrow(copy->GetDescriptorPath())));

    // A second folder item of a path replaces the first: its files go, the
    // tree keeps its node.
    RecordingViews views;
    // Set only now, so the recorded calls begin with the replacement of the folder item and not
    // with the adds above.
    store->SetViews(views.Views());
    // Holding the old item also keeps its address from being used again for the new one, which
    // matters as the searches below compare pointers.
    YDKPtr<YSAGalleryItem> keepOld = gallerytest::FolderItem(L"\\Gallery\\Fruit");
    ASSERT_FALSE(keepOld.IsNull());
    ASSERT_TRUE(yoreltest::PathExists(Narrow(keepOld->GetDescriptorPath())));
    YDKPtr<YSAGalleryItem> newFruit;
    ASSERT_TRUE(CreateFolderItem(L"\\Gallery\\Fruit", false, false, &newFruit));
    store->AddItem(newFruit, true);
    YSAGalleryItemList folders;
    store->GetItems(L"\\Gallery\\Fruit", folders, true, true, false);
    const auto folderCount = std::count_if(folders.begin(), folders.end(),
                                           [](const YDKPtr<YSAGalleryItem>& item) { return item->IsFolder(); });
    EXPECT_EQ(folderCount, 1);
    EXPECT_EQ(std::find(folders.begin(), folders.end(), keepOld), folders.end());
    EXPECT_NE(std::find(folders.begin(), folders.end(), newFruit), folders.end());
    // One descriptor for the path: the new one, where the old one was.
    const std::vector<std::string> names = yoreltest::FolderNames(StorageFolder());
    // Counts by prefix, so a leftover descriptor or a numbered one such as "fruit-folder (2).xml"
    // would show up.
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& name) { return name.rfind("fruit-folder", 0) == 0; }),
              1);
    EXPECT_EQ(Narrow(newFruit->GetDescriptorFile()), "fruit-folder.xml");
    // Exactly one call is expected: an add for the path and no remove before it, which would take
    // the node out of the tree.
    EXPECT_EQ(views.calls, (std::vector<std::string>{"add \\Gallery\\Fruit 0 sorted"}));
    // The recorder is a local and ends before the fixture's store does, so the store must forget
    // it first.
    store->SetViews(YSA_GALLERY_VIEWS());
}

TEST_F(GalleryStoreTest, SortedInsertionFollowsTheSortKeys)
{
    YSAGalleryManager* store = Start();
    Folders(store, {L"\\Gallery\\Sorted"});
    const YSAStringSet sorted{L"\\Gallery\\Sorted"};
    // The items are added out of order on purpose, so that the sorted result cannot come from the
    // order of the calls.
    YDKPtr<YSAGalleryItem> banana = Add(store, MakeItem(YSA_ITEM_IMAGE, L"Banana", sorted));
    YDKPtr<YSAGalleryItem> apple = Add(store, MakeItem(YSA_ITEM_IMAGE, L"apple", sorted));
    YDKPtr<YSAGalleryItem> kiwi = Add(store, MakeItem(YSA_ITEM_IMAGE, L"kiwi", sorted, {}, "kiwi one"));
    // The same name in another case but with other content, so the two have different signatures
    // and do not merge.
    YDKPtr<YSAGalleryItem> kiwi2 = Add(store, MakeItem(YSA_ITEM_IMAGE, L"KIWI", sorted, {}, "kiwi two"));
    YSAGalleryItemList all;
    store->GetAllItems(all);
    std::vector<std::wstring> keys;
    for (const YDKPtr<YSAGalleryItem>& item : all)
        keys.push_back(item->GetSortKey());
    // Neighbours with equal keys pass this check, which is needed because the top folders and the
    // new one share a key.
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end(), [](const std::wstring& a, const std::wstring& b) {
        return std::wcscmp(a.c_str(), b.c_str()) < 0;
    }));
    YSAGalleryItemList items;
    store->GetItems(L"\\Gallery\\Sorted", items, false, false, false);
    // Keys are lower-cased names and signatures: "kiwi" and "KIWI" go by
    // their signatures.
    const bool oneFirst = kiwi->GetSignatureText() < kiwi2->GetSignatureText();
    EXPECT_EQ(Names(items),
              (std::vector<std::string>{"apple", "Banana", oneFirst ? "kiwi" : "KIWI", oneFirst ? "KIWI" : "kiwi"}));
    // The signature follows the lower-cased name directly, so it decides only between items whose
    // names are equal without regard to case.
    EXPECT_EQ(apple->GetSortKey(), L"apple" + apple->GetSignatureText());
    // Folders have the zero signature alone as key: they keep the order they came in.
    YSAGalleryItemList folders;
    store->GetItems(L"\\Gallery", folders, true, true, false);
    std::vector<std::string> folderNames;
    for (const YDKPtr<YSAGalleryItem>& item : folders)
        if (item->IsFolder())
            folderNames.push_back(Narrow(item->GetName()));
    EXPECT_EQ(folderNames, (std::vector<std::string>{"Gallery", "Sorted"}));

    // A renamed item moves to its new place, unsorted adds go to the end.
    apple->SetName(L"Zucchini");
    // Its name would sort first, so finding it last proves that an unsorted add does not look at
    // the key.
    YDKPtr<YSAGalleryItem> unsorted = MakeItem(YSA_ITEM_IMAGE, L"aardvark", sorted);
    store->AddItem(unsorted, false);
    items.clear();
    store->GetItems(L"\\Gallery\\Sorted", items, false, false, false);
    EXPECT_EQ(Names(items).front(), "Banana");
    // Banana and the two kiwis take places 0 to 2, so the renamed apple comes fourth, before the
    // unsorted item.
    EXPECT_EQ(Names(items)[3], "Zucchini");
    EXPECT_EQ(Names(items).back(), "aardvark");
}

TEST_F(GalleryStoreTest, RemovingAnItemTakesItOutOfTheStoreTheCutListAndTheTree)
{
    YSAGalleryManager* store = Start();
    Folders(store, {L"\\Gallery\\Pets"});
    YDKPtr<YSAGalleryItem> cat = Add(store, MakeItem(YSA_ITEM_IMAGE, L"Cat", {L"\\Gallery\\Pets"}));
    YDKPtr<YSAGalleryItem> dog = Add(store, MakeItem(YSA_ITEM_IMAGE, L"Dog", {L"\\Gallery\\Pets"}));
    // The cut list holds references of its own, so removing an item from the store must also clear
    // it here.
    store->SetCutItems({cat, dog}, L"\\Gallery\\Pets");
    // Collected while the item is alive; after its removal it can no longer be asked for its
    // paths.
    const std::string catFiles[] = {Narrow(cat->GetDescriptorPath()), Narrow(cat->GetContentPath()),
                                    Narrow(cat->GetStorageFolder() + cat->GetPreviewFile())};
    const size_t before = store->GetItemCount();

    // Kept on disk when asked, gone from the maps and lists.
    store->RemoveItem(dog, false, true);
    EXPECT_EQ(store->GetItemCount(), before - 1);
    EXPECT_FALSE(store->FindItemBySignature(dog->GetSignature(), nullptr));
    EXPECT_TRUE(yoreltest::PathExists(Narrow(dog->GetDescriptorPath())));
    // Only the dog leaves the list. The cut folder stays as long as one cut item is left, and goes
    // with the last one further down.
    ASSERT_EQ(store->GetCutItems().size(), 1u);
    EXPECT_EQ(store->GetCutFolder(), L"\\Gallery\\Pets");

    // The store and the cut list held the last references: nothing is left
    // that a later paste could reach.
    YSAGalleryItem* raw = cat.Get();
    // After this the item lives only through the store and the cut list. The raw pointer is good
    // for the call that follows and must not be used after it.
    cat.Release();
    store->RemoveItem(raw, true, true);
    EXPECT_TRUE(store->GetCutItems().empty());
    EXPECT_TRUE(store->GetCutFolder().empty());
    for (const std::string& file : catFiles)
        EXPECT_FALSE(yoreltest::PathExists(file)) << file;

    // A folder leaves the map and the tree only when asked to.
    RecordingViews views;
    store->SetViews(views.Views());
    YSAGalleryItemList items;
    store->GetItems(L"\\Gallery\\Pets", items, true, true, false);
    // The cat and the dog are gone, so only the folder's own item is left. An ASSERT, since
    // items[0] is used from here on.
    ASSERT_EQ(items.size(), 1u);
    // The second argument decides whether the files are deleted, the third whether the folder
    // leaves the map and the tree. With both false only the item goes and the path still exists.
    store->RemoveItem(items[0], false, false);
    EXPECT_TRUE(store->FolderExists(L"\\Gallery\\Pets"));
    store->AddItem(items[0], true);
    store->RemoveItem(items[0], true, true);
    EXPECT_FALSE(store->FolderExists(L"\\Gallery\\Pets"));
    EXPECT_FALSE(yoreltest::PathExists(Narrow(items[0]->GetDescriptorPath())));
    // The first removal sends no call. Adding the item again sends the add, and the last removal
    // the remove.
    EXPECT_EQ(views.calls, (std::vector<std::string>{"add \\Gallery\\Pets 0 sorted", "remove \\Gallery\\Pets"}));
    store->SetViews(YSA_GALLERY_VIEWS());
}

TEST_F(GalleryStoreTest, ShowingAFolderMakesItCurrentOnceTheWindowsAreThere)
{
    YSAGalleryManager* store = Start();
    Folders(store, {L"\\Gallery\\Pets\\Cats", L"\\Votes\\Quiz"});
    Add(store, MakeItem(YSA_ITEM_IMAGE, L"Tom", {L"\\Gallery\\Pets\\Cats"}));
    // No windows are set yet, so the call leaves the current path empty.
    store->ShowFolder(L"\\Gallery\\Pets");
    EXPECT_EQ(store->GetCurrentPath(), L"");

    RecordingViews views;
    store->SetViews(views.Views());
    store->ShowFolder(L"\\Gallery\\Pets");
    // The order is part of the check: the old search is cleared before the new items are shown,
    // and the commands are updated last, after the folder is selected.
    EXPECT_EQ(views.calls, (std::vector<std::string>{"clear search", "key \\Gallery\\Pets", "items Tom",
                                                     "select \\Gallery\\Pets", "commands"}));
    EXPECT_EQ(store->GetCurrentPath(), L"\\Gallery\\Pets");
    EXPECT_TRUE(store->CanChangeFolder());
    EXPECT_TRUE(store->CanMoveFolder());
    EXPECT_TRUE(store->CanAddContent());
    EXPECT_TRUE(store->HasContent());
    YSAGalleryItemList current;
    // A null folder means the current one. Tom lies one level deeper, in Cats, and is found
    // because the whole subtree is searched.
    store->GetItems(nullptr, current, false, false, false);
    EXPECT_EQ(Names(current), (std::vector<std::string>{"Tom"}));

    const struct
    {
        const wchar_t* path;
        // Top folders cannot be changed even where content may be added. "\Votes\Quiz" is not a
        // top folder but lies in a read-only tree, so it refuses both.
        bool change, add, content;
    } folders[] = {
        {L"\\Gallery", false, true, true},
        {L"\\Votes", false, false, true},
        {L"\\Votes\\Quiz", false, false, true},
        {L"\\Imports", false, true, true},
    };
    for (const auto& folder : folders)
    {
        store->ShowFolder(folder.path);
        EXPECT_EQ(store->CanChangeFolder(), folder.change) << Narrow(folder.path);
        EXPECT_EQ(store->CanAddContent(), folder.add) << Narrow(folder.path);
        // The folder's own item counts as content.
        EXPECT_EQ(store->HasContent(), folder.content) << Narrow(folder.path);
    }
    store->SetViews(YSA_GALLERY_VIEWS());
}

TEST_F(GalleryStoreTest, FileNamesFollowTheNameThroughTheCharacterMap)
{
    YSAGalleryManager* store = Start();
    // Each of the fourteen characters becomes "_", every other character
    // its lower case.
    const wchar_t mapped[] = {L' ', L'\\', L'/', L'*', L'?', L'<', L'>', L'"', L'.', L':', L'\n', L'\r', L'\t', L'$'};
    for (const wchar_t c : mapped)
    {
        // Starts at 0 so that the "_" below can only have been written by the call.
        wchar_t replacement = 0;
        EXPECT_TRUE(YSAGalleryManager::GetFileNameReplacement(c, &replacement)) << int(c);
        EXPECT_EQ(replacement, L'_');
        // The character between the letters becomes "_" and the capital after it is lower-cased,
        // so one name checks both steps.
        EXPECT_EQ(YSAGalleryItem::MakeFileBaseName(std::wstring(L"a") + c + L"B"), L"a_b") << int(c);
    }
    // The output pointer may be null when only the answer matters. Capitals such as "Ö" have no
    // replacement, as lower-casing is a separate step.
    for (const wchar_t c : std::wstring(L"azAZ09-()_'!,;&%#@+=[]{}~^äÖß"))
        EXPECT_FALSE(YSAGalleryManager::GetFileNameReplacement(c, nullptr)) << int(c);
    EXPECT_EQ(YSAGalleryItem::MakeFileBaseName(L"Photo-(1) Ärger"), L"photo-(1)_ärger");
    // What the store writes its own reader takes: other control characters
    // go too, and a long name is cut below the file system's limit.
    EXPECT_EQ(YSAGalleryItem::MakeFileBaseName(std::wstring(L"bell") + wchar_t(7)), L"bell_");
    const std::wstring cut = YSAGalleryItem::MakeFileBaseName(std::wstring(300, L'ä'));
    // The cut counts characters and leaves room for what is added later. 100 times "ä" is 200
    // bytes, and the 19 of " (12345)-folder.xml" make 219, below the limit of 255.
    EXPECT_EQ(cut, std::wstring(100, L'ä'));
    EXPECT_TRUE(IsPlainFileName(cut + L" (12345)-folder.xml"));

    Folders(store, {L"\\Gallery\\Album"});
    const YSAStringSet album{L"\\Gallery\\Album"};
    YDKPtr<YSAGalleryItem> first = Add(store, MakeItem(YSA_ITEM_IMAGE, L"My Photo", album));
    EXPECT_EQ(first->GetDescriptorFile(), L"my_photo.xml");
    EXPECT_EQ(first->GetPreviewFile(), L"my_photo.png");
    EXPECT_EQ(first->GetContentFile(), L"my_photo.ink");
    // The base "my_photo" is taken, so the number goes in before the extension, and it is the same
    // in all three names so that an item's files stay recognizable as a group.
    YDKPtr<YSAGalleryItem> second = Add(store, MakeItem(YSA_ITEM_IMAGE, L"My Photo", album, {}, "another photo"));
    EXPECT_EQ(second->GetDescriptorFile(), L"my_photo (2).xml");
    EXPECT_EQ(second->GetPreviewFile(), L"my_photo (2).png");
    EXPECT_EQ(second->GetContentFile(), L"my_photo (2).ink");
    // Differs from the first name only in case, which the file name does not keep, so it competes
    // for the same base and gets 3.
    YDKPtr<YSAGalleryItem> another = Add(store, MakeItem(YSA_ITEM_IMAGE, L"my photo", album, {}, "a third photo"));
    EXPECT_EQ(another->GetDescriptorFile(), L"my_photo (3).xml");
    // A taken preview alone moves all three names on.
    yoreltest::WriteFile(StorageFolder() + "/holiday.png", "someone else's");
    YDKPtr<YSAGalleryItem> third = Add(store, MakeItem(YSA_ITEM_IMAGE, L"Holiday", album));
    EXPECT_EQ(third->GetContentFile(), L"holiday (2).ink");

    // Renaming moves the files; to the same name or another case, nothing.
    const std::string content = yoreltest::ReadFile(Narrow(first->GetContentPath()));
    // The new name maps to the same base, so the files must stay where they are and not step aside
    // for themselves to "my_photo (2)".
    first->SetName(L"my photo");
    EXPECT_EQ(first->GetContentFile(), L"my_photo.ink");
    first->SetName(L"Sunset");
    EXPECT_EQ(first->GetContentFile(), L"sunset.ink");
    // The content is compared as well, because a new file under the new name would pass a mere
    // check that it exists.
    EXPECT_EQ(yoreltest::ReadFile(Narrow(first->GetContentPath())), content);
    EXPECT_FALSE(yoreltest::PathExists(StorageFolder() + "/my_photo.ink"));
    EXPECT_FALSE(yoreltest::PathExists(StorageFolder() + "/my_photo.png"));
    // The descriptor went along and the next save writes it there.
    EXPECT_FALSE(yoreltest::PathExists(StorageFolder() + "/my_photo.xml"));
    EXPECT_TRUE(first->Save());
    EXPECT_TRUE(yoreltest::PathExists(StorageFolder() + "/sunset.xml"));
    // Now free, the plain names go to the next that asks.
    second->RenameFiles(nullptr);
    // The first item gave up "my_photo" when it became Sunset, so the second loses its number.
    EXPECT_EQ(second->GetDescriptorFile(), L"my_photo.xml");

    // A folder's descriptor follows its path and it has no other file.
    YDKPtr<YSAGalleryItem> folder = gallerytest::FolderItem(L"\\Gallery\\Album");
    ASSERT_FALSE(folder.IsNull());
    EXPECT_EQ(folder->GetDescriptorFile(), L"album-folder.xml");
    EXPECT_TRUE(folder->GetPreviewFile().empty());
    EXPECT_TRUE(folder->GetContentFile().empty());
    // The folder's path equals the prefix, so the item itself is renamed: its name is the last
    // part of the new path and the descriptor moves to match.
    folder->ReplaceFolderPrefix(L"\\Gallery\\Album", L"\\Gallery\\Trips");
    EXPECT_EQ(folder->GetName(), L"Trips");
    EXPECT_EQ(folder->GetDescriptorFile(), L"trips-folder.xml");
    EXPECT_TRUE(yoreltest::PathExists(StorageFolder() + "/trips-folder.xml"));
    EXPECT_FALSE(yoreltest::PathExists(StorageFolder() + "/album-folder.xml"));

    // Moving to another storage folder takes the files along.
    const std::wstring other = YDKFromUTF8((gallerytest::UserFolder() + "/markups/").c_str());
    // File names are chosen anew in the target folder. The foreign holiday.png that forced the
    // "(2)" lies in the old folder only, so here the plain name is free.
    EXPECT_TRUE(third->MoveToStorageFolder(other));
    EXPECT_EQ(third->GetStorageFolder(), other);
    EXPECT_EQ(third->GetContentFile(), L"holiday.ink");
    EXPECT_TRUE(yoreltest::PathExists(gallerytest::UserFolder() + "/markups/holiday.ink"));
    EXPECT_FALSE(yoreltest::PathExists(StorageFolder() + "/holiday (2).ink"));
    // Moving an item to the folder it is already in counts as success.
    EXPECT_TRUE(third->MoveToStorageFolder(other));
}

TEST_F(GalleryStoreTest, FolderSetsMergeMoveAndCopy)
{
    YSAGalleryManager* store = Start();
    Folders(store, {L"\\Gallery\\Animals\\Cats", L"\\Gallery\\AnimalsX", L"\\Gallery\\Old"});
    // Tom lies in the folder, in its sub-folder and in one that only shares the first letters, so
    // each operation below shows where its prefix ends.
    YDKPtr<YSAGalleryItem> tom =
        Add(store, MakeItem(YSA_ITEM_IMAGE, L"Tom",
                            {L"\\Gallery\\Animals", L"\\Gallery\\Animals\\Cats", L"\\Gallery\\AnimalsX"}));

    // The operations change the set in place, so it is put back before each further one.
    const YSAStringSet before = tom->GetFolders();
    // Only the matching front part changes and the rest is kept: "\Gallery\Animals\Cats" becomes
    // "\Gallery\Pets\Cats", while AnimalsX stays.
    tom->ReplaceFolderPrefix(L"\\Gallery\\Animals", L"\\Gallery\\Pets");
    EXPECT_EQ(tom->GetFolders(), (YSAStringSet{L"\\Gallery\\AnimalsX", L"\\Gallery\\Pets", L"\\Gallery\\Pets\\Cats"}));
    tom->SetFolders(before);
    // Without a replacement, the matching folders are dropped from the set, sub-folders included.
    // RemoveFromFolder below has the same result.
    tom->ReplaceFolderPrefix(L"\\Gallery\\Animals", nullptr);
    EXPECT_EQ(tom->GetFolders(), (YSAStringSet{L"\\Gallery\\AnimalsX"}));
    tom->SetFolders(before);
    tom->RemoveFromFolder(L"\\Gallery\\Animals");
    EXPECT_EQ(tom->GetFolders(), (YSAStringSet{L"\\Gallery\\AnimalsX"}));

    // The copy of Animals into Old keeps its own name: Old\Animals\Cats, made
    // with its parent when missing.
    tom->SetFolders({L"\\Gallery\\Animals\\Cats"});
    // The copy adds to the set and leaves the original folder in it. The part after the source's
    // parent, "Animals\Cats", is put behind the target.
    EXPECT_TRUE(tom->CopyToFolder(L"\\Gallery\\Animals", L"\\Gallery\\Old"));
    EXPECT_EQ(tom->GetFolders(), (YSAStringSet{L"\\Gallery\\Animals\\Cats", L"\\Gallery\\Old\\Animals\\Cats"}));
    EXPECT_TRUE(store->FolderExists(L"\\Gallery\\Old\\Animals"));
    EXPECT_TRUE(store->FolderExists(L"\\Gallery\\Old\\Animals\\Cats"));
    // Tom is in no folder under Dogs, so there is nothing to copy and the answer is false.
    EXPECT_FALSE(tom->CopyToFolder(L"\\Gallery\\Dogs", L"\\Gallery\\Old"));
    // With no source folder the target itself is added, without any part of an old path.
    EXPECT_TRUE(tom->CopyToFolder(nullptr, L"\\Gallery\\Loose"));
    EXPECT_EQ(tom->GetFolders().count(L"\\Gallery\\Loose"), 1u);

    // A folder item's copy makes the folder and leaves the item as it is.
    YDKPtr<YSAGalleryItem> animalsX = gallerytest::FolderItem(L"\\Gallery\\AnimalsX");
    ASSERT_FALSE(animalsX.IsNull());
    EXPECT_TRUE(animalsX->CopyToFolder(L"\\Gallery\\AnimalsX", L"\\Gallery\\Old"));
    EXPECT_TRUE(store->FolderExists(L"\\Gallery\\Old\\AnimalsX"));
    EXPECT_EQ(animalsX->GetFolders(), (YSAStringSet{L"\\Gallery\\AnimalsX"}));
    // Its path lies under "\Gallery", which would empty a content item's set, but a folder item is
    // its path and keeps it.
    animalsX->RemoveFromFolder(L"\\Gallery");
    EXPECT_EQ(animalsX->GetFolders(), (YSAStringSet{L"\\Gallery\\AnimalsX"}));

    // Merging takes the other's name only when asked or when it came from a
    // descriptor.
    YDKPtr<YSAGalleryItem> other = MakeItem(YSA_ITEM_IMAGE, L"Thomas", {L"\\Gallery\\Old"}, {L"grey", L"Tabby"});
    // Differs from the other item's "Tabby" only in case. Keyword sets tell the two apart, so both
    // are there after the merge.
    tom->SetKeywords({L"tabby"});
    tom->Merge(other, false);
    EXPECT_EQ(tom->GetName(), L"Tom");
    EXPECT_EQ(tom->GetKeywords(), (YSAStringSet{L"Tabby", L"grey", L"tabby"}));
    EXPECT_EQ(tom->GetFolders().count(L"\\Gallery\\Old"), 1u);
    // Only this flag differs from the merge before, so it alone makes the name change to Thomas
    // although the second argument is still false.
    other->SetFromDescriptor(true);
    tom->Merge(other, false);
    EXPECT_EQ(tom->GetName(), L"Thomas");
}

TEST_F(GalleryStoreTest, MatchingFindsALowerCasedPartOfTheNameOrAKeyword)
{
    YSAGalleryManager* store = Start();
    YDKPtr<YSAGalleryItem> black = MakeItem(YSA_ITEM_IMAGE, L"Black Cat", {L"\\Gallery"});
    YDKPtr<YSAGalleryItem> keyword = MakeItem(YSA_ITEM_IMAGE, L"Tiddles", {L"\\Gallery"}, {L"Cats", L"pets"});
    YDKPtr<YSAGalleryItem> dog = MakeItem(YSA_ITEM_IMAGE, L"Dog", {L"\\Gallery"}, {L"loyal"});
    YDKPtr<YSAGalleryItem> folder;
    // None of these items is added to the store, so matching has to work from the item's own name
    // and keywords.
    ASSERT_TRUE(CreateFolderItem(L"\\Gallery\\Big CATS", false, false, &folder));
    // An item answers only as a counted interface.
    yoreltest::ExpectInterfaceContract(folder.Get(), {});
    const struct
    {
        const wchar_t* text;
        // The query is lower-cased as well as the texts. "k c" matches across the blank in "Black
        // Cat", and an empty query matches everything. "gallery" finds nothing although all four
        // lie in that folder, because folder paths are not searched; the folder item answers by
        // its last part, "Big CATS".
        bool black, keyword, dog, folder;
    } queries[] = {
        {L"cat", true, true, false, true},
        {L"CAT", true, true, false, true},
        {L"k c", true, false, false, false},
        {L" ", true, false, false, true},
        {L"", true, true, true, true},
        {L"LOYAL", false, false, true, false},
        {L"gallery", false, false, false, false},
    };
    for (const auto& query : queries)
    {
        SCOPED_TRACE(Narrow(query.text));
        EXPECT_EQ(black->Matches(query.text), query.black);
        EXPECT_EQ(keyword->Matches(query.text), query.keyword);
        EXPECT_EQ(dog->Matches(query.text), query.dog);
        EXPECT_EQ(folder->Matches(query.text), query.folder);
    }
    (void)store;
}
} // namespace
