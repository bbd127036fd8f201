// Content packs through the store, without a display: the export's entries
// as unzip lists them, packs that zip made of hand-written descriptors and
// of an older generation's catalog, repository packs handed to the real
// content repository (read back by sqlite3), hostile packs python3 writes,
// and imported content moved into the gallery folder.
#include <gtest/gtest.h>

#include "GalleryPackTestSupport.h"

namespace
{
using namespace gallerytest;
using yoreltest::PumpUntil;

::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new GalleryEnvironment(false, PackServices()));

// Adds nothing to PackCase; it only gives these tests a suite name of their own. The store, the
// views, the log and the temporary files all come from the base.
class GalleryPackTest : public PackCase
{
};

// The position in the exported list becomes the entry's number, and a top folder uses up its
// number without being written. The root is at 0 here, so the pack starts with "1.xml".
TEST_F(GalleryPackTest, AnExportWritesEachItemUnderItsPositionWithGapsForTopFolders)
{
    const std::wstring root = Store()->GetGalleryFolderPath();
    const std::wstring animals = root + L"\\Animals";
    YDKPtr<YSAGalleryItem> cat = Picture(L"Cat", animals, 0xFF808000u, {L"pet", L"fur"});
    // The second folder lies outside the exported one, so the descriptor has something to leave
    // out.
    cat->SetFolders({animals, root + L"\\Elsewhere"});
    cat->Save();
    YDKPtr<YSAGalleryItem> meadow = Background(L"Meadow", animals, 0xFF00A000u);
    // The order decides the entry names: root 0, Animals 1, Cat 2 and Meadow 3.
    const YSAGalleryItemList items = {FolderItem(root), FolderItem(animals), cat, meadow};
    ASSERT_FALSE(items[0].IsNull());
    // Being fixed is what marks the root as a top folder; if it were not, the gap at 0 would not
    // be tested.
    ASSERT_TRUE(items[0]->IsFixed());

    const std::string pack = TempFile("animals.ycf");
    ASSERT_TRUE(Export(items, animals, pack));
    // A folder has only its descriptor, so there is no "1.png" or "1.ink"; content brings its
    // preview and its content file as well.
    EXPECT_EQ(Entries(pack),
              (std::vector<std::string>{"1.xml", "2.xml", "2.png", "2.ink", "3.xml", "3.png", "3.ink"}));
    const std::string descriptor = EntryText(pack, "2.xml");
    // 3,00,0,0 lies in the range that YSAPackDocumentKind reads as descriptors, so an import can
    // read back what the export wrote.
    EXPECT_NE(descriptor.find("VERSION=\"3,00,0,0\""), std::string::npos) << descriptor;
    EXPECT_NE(descriptor.find("FILE_NAME=\"2.ink\""), std::string::npos) << descriptor;
    EXPECT_NE(descriptor.find("PREVIEW_FILE_NAME=\"2.png\""), std::string::npos) << descriptor;
    // Only the folders below the export's own go into the pack.
    EXPECT_NE(descriptor.find("[GALLERY]\\Animals"), std::string::npos) << descriptor;
    EXPECT_EQ(descriptor.find("Elsewhere"), std::string::npos) << descriptor;
    // The copies are the item's own files, byte for byte.
    EXPECT_EQ(Shell("unzip -p '" + pack + "' 2.ink | md5sum"),
              Shell("md5sum < '" + Narrow(cat->GetContentPath()) + "'"));
    // Once the export has returned, no pack is left waiting and the views accept input again.
    EXPECT_EQ(Store()->GetPendingPacks().size(), 0u);
    EXPECT_TRUE(m_views.enabled);

    // Only top folders: an archive without entries, and success.
    const std::string empty = TempFile("empty.ycf");
    ASSERT_TRUE(Export({FolderItem(root)}, root, empty));
    EXPECT_TRUE(Entries(empty).empty());
    EXPECT_TRUE(Exists(empty));

    // A pack that cannot be written says so and names it.
    EXPECT_FALSE(Export(items, animals, m_home + "/no such folder/x.ycf"));
    // The message may arrive after Export has returned, so the test pumps until it is there
    // instead of looking once.
    EXPECT_TRUE(PumpUntil([&] {
        return Shown(L"The content pack " + YDKFromUTF8((m_home + "/no such folder/x.ycf").c_str())) == 1;
    }));
}

// The pack folder takes its name from the file, so Animals.ycf gives "Animals Pack". The exported
// folder is kept below it, and Cat ends up in "Animals Pack\Animals".
TEST_F(GalleryPackTest, AnExportedFolderImportsBelowItsPackFolderAndASecondImportMerges)
{
    const std::wstring root = Store()->GetGalleryFolderPath();
    const std::wstring animals = root + L"\\Animals";
    Picture(L"Cat", animals, 0xFF808000u, {L"pet"});
    Picture(L"Lynx", animals + L"\\Wild", 0xFF800080u, {L"wild", L"cat"});
    Background(L"Meadow", animals, 0xFF00A000u);
    YSAGalleryItemList items;
    // The list has to reach below Animals, since Lynx lies in Wild and is expected again after the
    // import.
    Store()->GetItems(animals.c_str(), items, true, true, false);
    const std::string pack = TempFile("Animals.ycf");
    ASSERT_TRUE(Export(items, animals, pack));

    // A store of its own: the pack is all it gets.
    TearDown();
    // Paired with the TearDown before it, so the framework's own TearDown at the end again finds a
    // fixture that is set up. The pack has to outlast that first TearDown, because it is imported
    // next.
    SetUp();
    m_views.messages.clear();
    ASSERT_TRUE(Import({pack}));
    const std::wstring packFolder = Store()->GetImportsFolderPath() + L"\\Animals Pack";
    // Each line reads type, name, folders and keywords, with 1 for a picture and 2 for a
    // background. Keywords come out sorted: Lynx was given wild before cat and lists "cat,wild".
    EXPECT_EQ(Listing(), (std::vector<std::string>{
                             "1 Cat|" + Narrow(packFolder) + "\\Animals|pet",
                             "1 Lynx|" + Narrow(packFolder) + "\\Animals\\Wild|cat,wild",
                             "2 Meadow|" + Narrow(packFolder) + "\\Animals|",
                         }));
    EXPECT_EQ(FolderPaths(), (std::vector<std::string>{Narrow(packFolder), Narrow(packFolder) + "\\Animals",
                                                        Narrow(packFolder) + "\\Animals\\Wild"}));
    // The import folder is gone, and the files are the store's own.
    EXPECT_FALSE(Exists(gallerytest::GalleryFolder() + "/import"));
    // Pack entries are named by number, such as "2.ink", so a digit in a stored name would mean
    // that a file kept its name from the pack.
    for (const std::string& file : gallerytest::StoredFiles())
        EXPECT_EQ(file.find_first_of("0123456789"), std::string::npos) << file;
    ASSERT_FALSE(m_views.messages.empty());
    EXPECT_EQ(m_views.messages.back(), "Importing gallery content: 100%");

    // Again: the same content merges by signature.
    const size_t count = Store()->GetItemCount();
    // The files are compared as well as the item count, because a merge that left a second copy on
    // disk would not show in the count.
    const std::vector<std::string> files = gallerytest::StoredFiles();
    ASSERT_TRUE(Import({pack}));
    EXPECT_EQ(Store()->GetItemCount(), count);
    EXPECT_EQ(gallerytest::StoredFiles(), files);
}

// A descriptor is only partly believed: its name, folders and keywords are taken, but the
// signature is computed anew from the content.
TEST_F(GalleryPackTest, APackZipMakesOfHandWrittenDescriptorsImportsItsGoodItems)
{
    const std::string folder = TempFile("hand");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    Lesson(folder + "/cat.ink", 0xFFC08040u);
    gallerytest::Media({"png", folder + "/cat.png", "50", "50"});
    // UTF-8, a signature that is not the content's, keywords, a placeholder.
    yoreltest::WriteFile(folder + "/cat.xml",
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GALLERY VERSION=\"3,0\">\n"
                         "  <IMAGE NAME=\"Kätzchen\" SIGNATURE=\"0123456789abcdef0123456789abcdef\" "
                         "FILE_NAME=\"cat.ink\" PREVIEW_FILE_NAME=\"cat.png\" ATTRIBUTES=\"0x00000000\">\n"
                         "    <FOLDERS><FOLDER>[GALLERY]\\Pets</FOLDER></FOLDERS>\n"
                         "    <KEYWORDS><KEYWORD>kitten</KEYWORD></KEYWORDS>\n  </IMAGE>\n</GALLERY>\n");
    // Items that do not read are passed over, each alone.
    yoreltest::WriteFile(folder + "/lost.xml",
                         "<GALLERY VERSION=\"4,0\"><IMAGE NAME=\"Lost\" SIGNATURE=\"11111111111111111111111111111111\" "
                         "FILE_NAME=\"missing.ink\"><FOLDERS><FOLDER>[GALLERY]</FOLDER></FOLDERS></IMAGE>"
                         "<IMAGE NAME=\"Out\" SIGNATURE=\"22222222222222222222222222222222\" FILE_NAME=\"../cat.ink\">"
                         "<FOLDERS><FOLDER>[GALLERY]</FOLDER></FOLDERS></IMAGE></GALLERY>");
    const std::string pack = TempFile("hand.ycf");
    // Zipped from inside the folder, so that the entry names start at the pack's root; zipped by
    // its full path, the descriptors would lie several folders deep.
    Shell("cd '" + folder + "' && zip -q -r '" + pack + "' .");
    // Success although both items of lost.xml fail, one for a content file that is not in the pack
    // and one for a name that climbs out of it.
    ASSERT_TRUE(Import({pack}));
    // The placeholder stands for the pack folder and not for the gallery's root, so [GALLERY]\Pets
    // becomes "hand Pack\Pets" below the imports folder.
    EXPECT_EQ(Listing(), (std::vector<std::string>{"1 Kätzchen|" + Narrow(Store()->GetImportsFolderPath()) +
                                                   "\\hand Pack\\Pets|kitten"}));
    YDKPtr<YSAGalleryItem> cat = OnlyItem();
    ASSERT_FALSE(cat.IsNull());
    // The signature is the content's (its digest with the type after it),
    // not the pack's word for it, and the preview came along.
    EXPECT_EQ(Narrow(cat->GetSignatureText()) + "\n",
              Shell("python3 -c \"import hashlib, sys; print(hashlib.md5(open(sys.argv[1], 'rb').read() + "
                  "bytes([1, 0, 0, 0])).hexdigest())\" '" +
                  Narrow(cat->GetContentPath()) + "'"));
    // The signature the descriptor claimed must lead to no item, or later imports could merge with
    // the wrong content.
    YSA_ITEM_SIGNATURE claimed{};
    YSAParseSignatureText(L"0123456789abcdef0123456789abcdef", claimed);
    EXPECT_FALSE(Store()->FindItemBySignature(claimed, nullptr));
    // The reply starts with width and height; 50 by 50 is the size cat.png was made with above.
    EXPECT_EQ(gallerytest::Media({"read", Narrow(cat->GetStorageFolder() + cat->GetPreviewFile())}).substr(0, 5),
              "50 50");
    EXPECT_FALSE(Exists(gallerytest::GalleryFolder() + "/import"));
}

// Version 2,0,0,0 makes the index a catalog. Its content goes to the gallery's root and to folders
// named after its sections and collections, not below a pack folder as with descriptors.
TEST_F(GalleryPackTest, ACatalogPackOfAnOlderGenerationImportsItsSectionsCollectionsAndPages)
{
    const std::string folder = TempFile("old");
    Shell("mkdir -p '" + folder + "/animals' '" + folder + "/seasons/backgrounds' '" + folder + "/seasons/pictures'");
    Lesson(folder + "/sun.ink", 0xFFF0C000u);
    Lesson(folder + "/board.ink", 0xFF303030u);
    Lesson(folder + "/animals/cat.ink", 0xFF806040u);
    Lesson(folder + "/animals/meadow.ink", 0xFF40A040u);
    Lesson(folder + "/seasons/backgrounds/winter.ink", 0xFFE0E0FFu);
    Lesson(folder + "/seasons/pictures/snowman.ink", 0xFFFFFFF0u);
    // Of the entries with a file here only Sun and Board arrive. Shipped names another catalog,
    // Nowhere has no location, Film is of a kind that is not imported, and the file of Gone is not
    // in the pack.
    yoreltest::WriteFile(folder + "/index.xml",
                         "<CATALOG VERSION=\"2,0,0,0\">"
                         "<SECTION NAME=\"Animals\" LOCATION=\"animals\"/>"
                         "<COLLECTION NAME=\"Seasons\" LOCATION=\"seasons\"/>"
                         "<PICTURE NAME=\"Sun\" LOCATION=\"sun.ink\" ATTRIBUTES=\"0x10\"/>"
                         "<PICTURE NAME=\"Shipped\" LOCATION=\"sun.ink\" CATALOG=\"yorel Content\"/>"
                         "<PAGE NAME=\"Board\" LOCATION=\"board.ink\"/>"
                         "<PICTURE NAME=\"Nowhere\"/><VIDEO NAME=\"Film\" LOCATION=\"sun.ink\"/>"
                         "<PICTURE NAME=\"Gone\" LOCATION=\"gone.ink\"/></CATALOG>");
    // Reached through the Animals section; its locations are relative to its own folder, so
    // "cat.ink" is animals/cat.ink.
    yoreltest::WriteFile(folder + "/animals/index.xml",
                         "<CATALOG VERSION=\"1\"><PICTURE NAME=\"Cat\" LOCATION=\"cat.ink\"/>"
                         "<BACKGROUND NAME=\"Meadow\" LOCATION=\"meadow.ink\"/></CATALOG>");
    // The collection has no list of its own at its top. Backgrounds and pictures each keep one in
    // their folder, and both end up in the one gallery folder Seasons.
    yoreltest::WriteFile(folder + "/seasons/backgrounds/list.xml",
                         "<CATALOG VERSION=\"2,9\"><BACKGROUND NAME=\"Winter\" LOCATION=\"winter.ink\"/></CATALOG>");
    yoreltest::WriteFile(folder + "/seasons/pictures/list.xml",
                         "<CATALOG VERSION=\"2,9\"><PICTURE NAME=\"Snowman\" LOCATION=\"snowman.ink\"/></CATALOG>");
    const std::string pack = TempFile("old.ycf");
    Shell("cd '" + folder + "' && zip -q -r '" + pack + "' .");
    ASSERT_TRUE(Import({pack}));
    const std::string root = Narrow(Store()->GetGalleryFolderPath());
    EXPECT_EQ(Listing(), (std::vector<std::string>{
                             "1 Cat|" + root + "\\Animals|",
                             "1 Snowman|" + root + "\\Seasons|",
                             "1 Sun|" + root + "|",
                             "2 Meadow|" + root + "\\Animals|",
                             "2 Winter|" + root + "\\Seasons|",
                             "6 Board|" + root + "|",
                         }));
    // Sun and Board are the two items directly in the root. Only Sun declared attributes, so any
    // other item here has to read 0.
    YSAGalleryItemList sun;
    Store()->GetItems(Store()->GetGalleryFolderPath().c_str(), sun, false, false, false);
    for (const YDKPtr<YSAGalleryItem>& item : sun)
        EXPECT_EQ(item->GetAttributes(), item->GetName() == L"Sun" ? 0x10u : 0u) << Narrow(item->GetName());
    // The pack folders of the file and of the document read as sections stay empty.
    const std::string imports = Narrow(Store()->GetImportsFolderPath());
    EXPECT_EQ(FolderPaths(), (std::vector<std::string>{root + "\\Animals", root + "\\Seasons",
                                                        imports + "\\index Pack", imports + "\\old Pack"}));
}

// The root element of "0.xml" decides where a pack goes: from version 8,0 on, the whole pack is
// handed to the content repository; below that it is read as a gallery pack.
TEST_F(GalleryPackTest, RepositoryPacksGoWholeToTheContentRepositoryAndShowItsProgressInOrder)
{
    const std::string animals = StagedPack("animals.ycf");
    ASSERT_TRUE(Exists(animals));
    // The content repository's smallest fixture pack, once with a version at the root (8,0,5,0 is
    // exactly 8.0.0), once below it.
    const std::string minimal = std::string(CONTENT_PACKS_DIR) + "/minimal";
    const std::string repositoryCopy = TempFile("minimal");
    // The fixture is copied because the next step edits it. Removing an earlier copy first
    // matters, since cp -r into an existing folder would put the copy inside it.
    Shell("rm -rf '" + repositoryCopy + "' && cp -r '" + minimal + "' '" + repositoryCopy + "'");
    // sed succeeds without a change if the fixture's root is not exactly <GALLERY>; the pack would
    // then carry no version and not go to the repository.
    Shell("sed -i 's/<GALLERY>/<GALLERY VERSION=\"8,0,5,0\">/' '" + repositoryCopy + "/0.xml'");
    const std::string minimalPack = TempFile("minimal.ycf");
    Shell("cd '" + repositoryCopy + "' && zip -q -r '" + minimalPack + "' .");
    // Below 8.0.0 "0.xml" is a pack document like any other.
    const std::string older = TempFile("older");
    // Needs the edited copy from above, because it replaces the version text written there. This
    // pack holds nothing but its "0.xml".
    Shell("mkdir -p '" + older + "' && sed 's/VERSION=\"8,0,5,0\"/VERSION=\"7,9,9,9\"/' '" + repositoryCopy +
        "/0.xml' > '" + older + "/0.xml'");
    const std::string olderPack = TempFile("older.ycf");
    Shell("cd '" + older + "' && zip -q -r '" + olderPack + "' .");

    // The gallery pack comes first in the argument; the repository's go first.
    ASSERT_FALSE(Import({olderPack, animals, minimalPack})) << "the older one is a gallery pack, and fails";
    const std::string database = RepositoryDatabase();
    EXPECT_EQ(Shell("sqlite3 '" + database + "' 'SELECT Name, Version FROM ContentPack ORDER BY Name'"),
              "Animals|1.0\nPack M|1.0\n");
    EXPECT_GE(std::stoi(Shell("sqlite3 '" + database + "' 'SELECT COUNT(*) FROM Asset'")), 25);
    // The "0.xml" of version 7,9,9,9 read as a pack document: too new.
    EXPECT_TRUE(PumpUntil([&] { return Shown(kInvalidVersion) == 1; }));
    // A store without imports has 5 items. Repository packs add none, so the sixth is the folder
    // made for the older pack.
    EXPECT_EQ(Store()->GetItemCount(), 5u + 1u) << "only the older pack's folder";

    // The repository answers for its assets.
    YDKPtr<YICRepository> repository = FirstRepository();
    ASSERT_FALSE(repository.IsNull());
    YDKPtr<YICAssetBase> assets;
    ASSERT_TRUE(repository->GetAssetBase(&assets));
    YDKPtr<YOSList> cats;
    // Asked through the repository's own interface and not the database, which shows that the
    // imported assets can be searched for.
    ASSERT_TRUE(assets->GetAssets(L"[cat]", 0, 0, L"en_us", &cats));
    EXPECT_GE(cats->GetCount(), 1u);

    // The stages in the order the repository reports them.
    std::vector<std::string> stages;
    for (const std::string& message : m_views.messages)
    {
        // Two repository packs went in, so the messages for the other one are passed over.
        if (message.find("Animals") == std::string::npos)
            continue;
        // Cuts a message down to its stage, the text before " of " or, where there is none, before
        // " Animals".
        const std::string stage = message.substr(0, message.find(" of ") != std::string::npos
                                                        ? message.find(" of ")
                                                        : message.find(" Animals"));
        // Only neighbours that are equal are folded together. A stage that came back after another
        // one would be listed twice and fail the comparison.
        if (stages.empty() || stages.back() != stage)
            stages.push_back(stage);
    }
    EXPECT_EQ(stages, (std::vector<std::string>{"Importing the content pack", "Importing the pictures",
                                                 "Importing the facts", "Importing the translations"}));

    // A version already there answers true and changes nothing; a pack the
    // repository refuses tells the user, and the next pack still goes.
    const std::string counts = "sqlite3 '" + database + "' 'SELECT COUNT(*) FROM Asset; SELECT COUNT(*) FROM Fact'";
    // Taken before the second import, to compare with the same query after it.
    const std::string rows = Shell(counts);
    const std::string broken = TempFile("broken");
    // Version 8 sends this pack to the repository, but what it holds is not a pack the repository
    // accepts.
    Shell("mkdir -p '" + broken + "' && printf '<GALLERY VERSION=\"8\"><NOPACK/></GALLERY>' > '" + broken + "/0.xml'");
    const std::string brokenPack = TempFile("broken.ycf");
    Shell("cd '" + broken + "' && zip -q -r '" + brokenPack + "' .");
    // The first import logged a success for the same file, so the count of 1 below needs an empty
    // log.
    m_log.Clear();
    // True although the repository refuses one of the packs. The older pack above failed as a
    // gallery pack and turned the answer to false; a refusal by the repository does not.
    EXPECT_TRUE(Import({brokenPack, animals}));
    EXPECT_TRUE(PumpUntil([&] { return Shown(kInvalidFile) == 1; }));
    EXPECT_EQ(m_log.Count(L"Import of " + YDKFromUTF8(animals.c_str()) + L" was successful."), 1u);
    EXPECT_EQ(Shell(counts), rows);
}

// Each kind goes through the same steps: write the pack, import it, expect one message, then
// compare the store and the disk with the state before.
TEST_F(GalleryPackTest, HostilePacksAreRefusedWithTheMessageAndWriteNothingOutside)
{
    const std::wstring root = Store()->GetGalleryFolderPath();
    // Gives the store something to lose; with an empty store the comparisons below could not
    // notice a deletion.
    Picture(L"Kept", root, 0xFF102030u);
    const std::vector<std::string> before = Listing();
    const std::vector<std::string> files = gallerytest::StoredFiles();
    // Each word selects what the script writes, and also names the pack file and therefore the
    // pack folder that must not remain.
    const char* const kinds[] = {"dotdot", "absolute", "climb", "backslash", "drive", "link",
                                 "location", "loop", "bomb", "corrupt"};
    for (const char* kind : kinds)
    {
        SCOPED_TRACE(kind);
        // Aimed beside the import folder, and into HOME.
        const std::string outside = gallerytest::GalleryFolder() + "/escaped-" + kind;
        const std::string pack = TempFile(std::string(kind) + ".ycf");
        Shell(std::string(GALLERY_PYTHON) + " " + GALLERY_PACKS_SCRIPT + " " + kind + " '" + pack + "' '" + outside +
            "'");
        // Every pass expects the message exactly once, so what the kinds before it logged has to
        // go first.
        m_log.Clear();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(Import({pack}));
        // The limit is for packs that would keep an import busy, such as the loop and the bomb,
        // which have to be refused early and not worked through.
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
        EXPECT_TRUE(PumpUntil([&] { return Shown(kInvalidFile) == 1; }));
        // The three places a misplaced file could reach are beside the import folder, in HOME and
        // at the root of the file system.
        EXPECT_FALSE(Exists(outside));
        EXPECT_FALSE(Exists(m_home + "/escaped-" + kind));
        EXPECT_FALSE(Exists("/escaped-" + std::string(kind)));
        const std::wstring packFolder = Store()->GetImportsFolderPath() + L"\\" + YDKFromUTF8(kind) + L" Pack";
        EXPECT_TRUE(FolderItem(packFolder + L"\\Hostile").IsNull());
        // The pack folder itself has to be gone too, not only what was filed in it.
        EXPECT_FALSE(Store()->FolderExists(packFolder));
        // Nothing of the store is lost, and no part of the pack stays.
        EXPECT_EQ(Listing(), before);
        EXPECT_EQ(gallerytest::StoredFiles(), files);
        EXPECT_FALSE(Exists(gallerytest::GalleryFolder() + "/import"));
        Shell("rm -f '" + pack + "'");
    }
    // The next import works.
    const std::string good = TempFile("good.ycf");
    Shell(std::string(GALLERY_PYTHON) + " " + GALLERY_PACKS_SCRIPT + " harmless '" + good + "'");
    EXPECT_TRUE(Import({good}));
    // The harmless pack of the same script does create the folder Hostile, so its absence after
    // the refused packs means something.
    EXPECT_FALSE(FolderItem(Store()->GetImportsFolderPath() + L"\\good Pack\\Hostile").IsNull());
}

// The good pack comes first in the argument and still nothing of it arrives, so every file has to
// be checked before the first one is imported.
TEST_F(GalleryPackTest, AnArgumentWithAFileThatIsNoZipImportsNothing)
{
    const std::string folder = TempFile("one");
    Shell("mkdir -p '" + folder + "'");
    Lesson(folder + "/a.ink", 0xFF0000FFu);
    yoreltest::WriteFile(folder + "/a.xml",
                         "<GALLERY VERSION=\"3,0\"><IMAGE NAME=\"A\" SIGNATURE=\"33333333333333333333333333333333\" "
                         "FILE_NAME=\"a.ink\"><FOLDERS><FOLDER>[GALLERY]</FOLDER></FOLDERS></IMAGE></GALLERY>");
    const std::string good = TempFile("one.ycf");
    Shell("cd '" + folder + "' && zip -q -r '" + good + "' .");
    const std::string text = TempFile("notes.ycf");
    yoreltest::WriteFile(text, "just some notes");
    EXPECT_FALSE(Import({good, text}));
    EXPECT_TRUE(PumpUntil([&] { return Shown(kInvalidFile) == 1; }));
    // 5 is the count of a store without imports; not even a pack folder was added.
    EXPECT_EQ(Store()->GetItemCount(), 5u);
    // The same pack goes through alone, so it was the text file that stopped it before.
    EXPECT_TRUE(Import({good}));
    EXPECT_EQ(Listing().size(), 1u);
}

// Moving replaces the path of the pack folder with the gallery's root and keeps the rest, so
// "Animals Pack\Cats" becomes "Cats" below the root.
TEST_F(GalleryPackTest, ImportedContentMovesIntoTheGalleryFolderAndEmptiedPackFoldersGo)
{
    const std::wstring imports = Store()->GetImportsFolderPath();
    const std::wstring root = Store()->GetGalleryFolderPath();
    const std::wstring pack = imports + L"\\Animals Pack";
    Picture(L"Cat", pack + L"\\Cats", 0xFF111111u);
    Picture(L"Dog", pack, 0xFF222222u);
    Picture(L"Owl", imports + L"\\Birds Pack\\Night", 0xFF333333u);
    Picture(L"Elsewhere", root + L"\\Kept", 0xFF444444u);

    // Nothing to move outside the imports folder.
    Store()->ShowFolder(root);
    // The answer depends on the folder being shown, so each check needs its ShowFolder first.
    EXPECT_FALSE(Store()->CanMoveImportsToGallery());
    Store()->ShowFolder(pack);
    ASSERT_TRUE(Store()->CanMoveImportsToGallery());
    EXPECT_FALSE(Store()->CanMoveSelectionToGallery()) << "no selection";
    Store()->InstallImports();
    const std::string r = Narrow(root);
    // Only the shown pack is emptied: Owl stays in Birds Pack, and Elsewhere was never an import.
    EXPECT_EQ(Listing(), (std::vector<std::string>{"1 Cat|" + r + "\\Cats|", "1 Dog|" + r + "|",
                                                   "1 Elsewhere|" + r + "\\Kept|",
                                                   "1 Owl|" + Narrow(imports) + "\\Birds Pack\\Night|"}));
    EXPECT_FALSE(Store()->FolderExists(pack));
    EXPECT_TRUE(Store()->FolderExists(root + L"\\Cats"));

    // A selected folder's items move; the folder items below it keep their
    // paths, and so does the pack folder that still holds them.
    Picture(L"Bat", imports + L"\\Birds Pack\\Night\\Deep", 0xFF555555u);
    Store()->ShowFolder(imports + L"\\Birds Pack");
    // Only Night is selected, yet its name is kept in the target. Paths are counted from the pack
    // folder and not from the selection, so Bat goes to "Night\Deep" below the root.
    m_views.selection = {FolderItem(imports + L"\\Birds Pack\\Night")};
    ASSERT_TRUE(Store()->CanMoveSelectionToGallery());
    Store()->InstallSelection();
    EXPECT_EQ(Listing(), (std::vector<std::string>{"1 Bat|" + r + "\\Night\\Deep|", "1 Cat|" + r + "\\Cats|",
                                                   "1 Dog|" + r + "|", "1 Elsewhere|" + r + "\\Kept|",
                                                   "1 Owl|" + r + "\\Night|"}));
    EXPECT_TRUE(Store()->FolderExists(imports + L"\\Birds Pack"));
    EXPECT_TRUE(Store()->FolderExists(imports + L"\\Birds Pack\\Night\\Deep"));
    // What moved is saved so: a new store reads the same from the descriptors.
    const std::vector<std::string> moved = Listing();
    // Empty views replace the fixture's before this store is released.
    Store()->SetViews(YSA_GALLERY_VIEWS());
    g_pGalleryManager->Release();
    // Without this file the new store has to rebuild its list from the descriptors, so a folder
    // changed only in memory would show up as a difference.
    Shell("rm -f '" + gallerytest::CoreHome() + "/.yorel/app_gallery/gallery.dat'");
    g_pGalleryManager = new YSAGalleryManager();
    // The top folders are added before the content is loaded, in the order a new store is set up.
    g_pGalleryManager->AddTopFolders();
    g_pGalleryManager->_LoadGalleryContent();
    EXPECT_EQ(Listing(), moved);
}
} // namespace
