// The store at start and the content it installs, without a display: the
// load from the index or the descriptors, REPAIR, a set-up run with packs
// and an older gallery waiting, the shipped packs at a user's first start
// (the real content repository takes the demo content, read back by
// sqlite3), and the two drop folders of the markup program and the
// collaboration windows. The installation ships nothing but what a case
// puts into its system folder, the staged packs linked.
#include <gtest/gtest.h>

#include <ctime>

#include "GalleryPackTestSupport.h"

namespace
{
using namespace gallerytest;
using yoreltest::PumpUntil;

::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new GalleryEnvironment(false, PackServices()));

std::string ShippedFolder()
{
    return yoreltest::Process().installation->Dir() + "/system/app_gallery/install";
}

std::string StagedShipped()
{
    return yoreltest::StageDir() + "/system/app_gallery/install";
}

std::string User()
{
    return CoreHome() + "/.yorel";
}

// Names and digests of a folder's files, one a line.
std::string Fingerprint(const std::string& folder)
{
    return Shell("cd '" + folder + "' && md5sum * 2>/dev/null | sort || true");
}

class GalleryInstallTest : public PackCase
{
protected:
    void SetUp() override
    {
        Shell("rm -rf '" + yoreltest::Process().installation->Dir() + "/system/app_gallery' '" + User() +
              "/markups' '" + User() + "/collaborativesessions' '" + User() + "/gallery-upgrade'");
        PackCase::SetUp();
        g_bRepair = false;
    }
    void TearDown() override
    {
        g_bRepair = false;
        PackCase::TearDown();
    }
    // The store goes as the program's exit lets it go, and a new one is made
    // as its next start makes it.
    void Restart()
    {
        Store()->SetViews(YSA_GALLERY_VIEWS());
        g_pGalleryManager->Release();
        g_pGalleryManager = new YSAGalleryManager();
        g_pGalleryManager->AddTopFolders();
        Store()->SetViews(m_views.Views(m_events->Manager()));
    }
    // The load job as the program's start runs it.
    void Load()
    {
        m_views.calls.clear();
        ASSERT_TRUE(Store()->LoadGallery());
        ASSERT_TRUE(PumpUntil([] { return !Store()->IsWorking(); }, std::chrono::seconds(120)));
    }
    // A pack of content items in their gallery folder, written as the
    // export writes it; the store forgets them afterwards.
    std::string MakePack(const std::string& name, const std::vector<std::pair<std::wstring, uint32_t>>& items)
    {
        const std::wstring root = Store()->GetGalleryFolderPath();
        YSAGalleryItemList list;
        for (const auto& item : items)
            list.push_back(Picture(item.first, root + L"\\Shipped", item.second));
        const std::string pack = TempFile(name);
        EXPECT_TRUE(Export(list, root, pack));
        for (const YDKPtr<YSAGalleryItem>& item : list)
            Store()->RemoveItem(item, true, true);
        return pack;
    }
};

TEST_F(GalleryInstallTest, TheStoreComesFromItsIndexWhenItMatchesAndElseFromTheDescriptors)
{
    const std::wstring root = Store()->GetGalleryFolderPath();
    Picture(L"One", root + L"\\A", 0xFF000011u);
    Picture(L"Two", root + L"\\A", 0xFF000022u);
    Restart();
    Load();
    ASSERT_EQ(Listing().size(), 2u);
    for (const std::string& item : Listing())
        EXPECT_EQ(item.substr(0, 2), "1 ") << item;
    YSAGalleryItemList all;
    Store()->GetAllItems(all);
    for (const YDKPtr<YSAGalleryItem>& item : all)
        EXPECT_FALSE(item->IsFromDescriptor()) << "read from gallery.dat: " << Narrow(item->GetName());

    // A descriptor the index does not count: the index goes, the
    // descriptors are read, and every folder they name gets its item.
    Restart();
    yoreltest::WriteFile(GalleryFolder() + "/three.ink", "three");
    yoreltest::WriteFile(GalleryFolder() + "/three.xml",
                         "<GALLERY VERSION=\"3,00,0,0\"><IMAGE NAME=\"Three\" "
                         "SIGNATURE=\"44444444444444444444444444444444\" FILE_NAME=\"three.ink\">"
                         "<FOLDERS><FOLDER>[GALLERY]\\B\\C</FOLDER></FOLDERS></IMAGE></GALLERY>");
    Load();
    EXPECT_EQ(Listing().size(), 3u);
    all.clear();
    Store()->GetAllItems(all);
    for (const YDKPtr<YSAGalleryItem>& item : all)
        EXPECT_TRUE(item->IsFolder() || item->IsFromDescriptor()) << Narrow(item->GetName());
    EXPECT_EQ(FolderPaths(), (std::vector<std::string>{Narrow(root) + "\\A", Narrow(root) + "\\B",
                                                        Narrow(root) + "\\B\\C"}));
    // The panes came back, and the current folder was shown again.
    EXPECT_TRUE(m_views.enabled);
}

TEST_F(GalleryInstallTest, RepairMakesEachItemAgainUnderTheSignatureOfItsContent)
{
    const std::wstring root = Store()->GetGalleryFolderPath();
    YDKPtr<YSAGalleryItem> broken = Picture(L"Broken", root, 0xFF305070u, {L"kept"});
    YDKPtr<YSAGalleryItem> empty = Picture(L"Empty", root, 0xFF705030u);
    const std::string descriptor = Narrow(broken->GetDescriptorPath());
    const std::string preview = Narrow(broken->GetStorageFolder() + broken->GetPreviewFile());
    const std::wstring emptySignature = empty->GetSignatureText();
    Restart();
    // A signature that is not the content's, a preview that is no picture,
    // and an item whose content file no longer loads.
    const std::string old = Shell("python3 -c \"import sys; t = open(sys.argv[1], 'rb').read().decode('utf-16'); "
                                  "import re; print(re.search('SIGNATURE=\\\"([0-9a-f]+)', t).group(1))\" '" +
                                  descriptor + "'");
    Shell("python3 -c \"import sys; p = sys.argv[1]; t = open(p, 'rb').read().decode('utf-16'); "
          "open(p, 'wb').write(t.replace(sys.argv[2], '5' * 32).encode('utf-16'))\" '" +
          descriptor + "' " + old.substr(0, 32));
    yoreltest::WriteFile(preview, "no picture");
    yoreltest::WriteFile(GalleryFolder() + "/empty.ink", "no lesson");
    Shell("rm -f '" + User() + "/app_gallery/gallery.dat'");

    g_bRepair = true;
    Load();
    YSA_ITEM_SIGNATURE bogus{};
    YSAParseSignatureText(std::wstring(32, L'5'), bogus);
    EXPECT_FALSE(Store()->FindItemBySignature(bogus, nullptr));
    YSAGalleryItemList all;
    Store()->GetAllItems(all);
    YDKPtr<YSAGalleryItem> repaired;
    YDKPtr<YSAGalleryItem> unloadable;
    size_t fixed = 0;
    for (const YDKPtr<YSAGalleryItem>& item : all)
    {
        fixed += item->IsFixed() ? 1 : 0;
        if (item->GetName() == L"Broken")
            repaired = item;
        if (item->GetName() == L"Empty")
            unloadable = item;
    }
    EXPECT_EQ(fixed, 5u) << "the top folders stay as they are";
    ASSERT_FALSE(repaired.IsNull());
    YSAGalleryItem* found = nullptr;
    ASSERT_TRUE(Store()->FindItemBySignature(repaired->GetSignature(), &found));
    EXPECT_EQ(found, repaired.Get()) << "the store finds it under its new signature";
    EXPECT_EQ(Narrow(repaired->GetSignatureText()) + "\n",
              Shell("python3 -c \"import hashlib, sys; print(hashlib.md5(open(sys.argv[1], 'rb').read() + "
                    "bytes([1, 0, 0, 0])).hexdigest())\" '" +
                    Narrow(repaired->GetContentPath()) + "'"));
    EXPECT_EQ(Media({"read", Narrow(repaired->GetStorageFolder() + repaired->GetPreviewFile())}).substr(0, 5), "50 50");
    EXPECT_EQ(repaired->GetKeywords(), (YSAStringSet{L"kept"}));
    // Nothing to make again of content that does not load: it keeps its own.
    ASSERT_FALSE(unloadable.IsNull());
    EXPECT_EQ(unloadable->GetSignatureText(), emptySignature);
}

TEST_F(GalleryInstallTest, ASetUpRunInstallsWhatWaitsOnceAndKeepsWhatFails)
{
    const std::string pack = MakePack("waiting.ycf", {{L"Circle", 0xFF0000AAu}, {L"Square", 0xFF00AA00u}});
    Restart();
    Shell("mkdir -p '" + GalleryFolder() + "/install' '" + GalleryFolder() + "/upgrade' && mv '" + pack + "' '" +
          GalleryFolder() + "/install/'");
    // The upgrade folder holds descriptors of the older store and their files.
    Lesson(GalleryFolder() + "/upgrade/star.ink", 0xFFAA0000u);
    yoreltest::WriteFile(GalleryFolder() + "/upgrade/star.xml",
                         "<GALLERY VERSION=\"3,00,0,0\"><IMAGE NAME=\"Star\" "
                         "SIGNATURE=\"66666666666666666666666666666666\" FILE_NAME=\"star.ink\">"
                         "<FOLDERS><FOLDER>[GALLERY]\\Old</FOLDER></FOLDERS></IMAGE></GALLERY>");
    EXPECT_TRUE(Store()->InstallGalleryContent());
    const std::string root = Narrow(Store()->GetGalleryFolderPath());
    EXPECT_EQ(Listing(), (std::vector<std::string>{"1 Circle|" + root + "\\Shipped|", "1 Square|" + root + "\\Shipped|",
                                                   "1 Star|" + root + "\\Old|"}));
    EXPECT_FALSE(Exists(GalleryFolder() + "/install"));
    EXPECT_FALSE(Exists(GalleryFolder() + "/upgrade"));
    // Once: the next run finds nothing to do.
    const std::vector<std::string> files = StoredFiles();
    EXPECT_TRUE(Store()->InstallGalleryContent());
    EXPECT_EQ(StoredFiles(), files);

    // A pack that fails stays for the next run; an empty folder goes.
    Shell("mkdir -p '" + GalleryFolder() + "/install'");
    yoreltest::WriteFile(GalleryFolder() + "/install/broken.ycf", "no zip");
    EXPECT_FALSE(Store()->InstallGalleryContent());
    EXPECT_TRUE(Exists(GalleryFolder() + "/install/broken.ycf"));
    Shell("rm '" + GalleryFolder() + "/install/broken.ycf'");
    EXPECT_TRUE(Store()->InstallGalleryContent());
    EXPECT_FALSE(Exists(GalleryFolder() + "/install"));
}

TEST_F(GalleryInstallTest, AnOlderGalleryMovesAsideAndLandsInTheGalleryFolders)
{
    const std::string gallery = GalleryFolder();
    Shell("mkdir -p '" + gallery + "/animals'");
    Lesson(gallery + "/animals/cat.ink", 0xFF806040u);
    Lesson(gallery + "/sun.ink", 0xFFF0C000u);
    yoreltest::WriteFile(gallery + "/index.xml", "<CATALOG VERSION=\"2,9\"><SECTION NAME=\"Animals\" LOCATION=\"animals\"/>"
                                                 "<PICTURE NAME=\"Sun\" LOCATION=\"sun.ink\"/></CATALOG>");
    yoreltest::WriteFile(gallery + "/animals/index.xml",
                         "<CATALOG VERSION=\"1\"><PICTURE NAME=\"Cat\" LOCATION=\"cat.ink\"/></CATALOG>");
    // A pack waiting in the older gallery's install folder waits on in the new one.
    const std::string pack = MakePack("old-install.ycf", {{L"Moon", 0xFF444400u}});
    Shell("mkdir -p '" + gallery + "/install' && mv '" + pack + "' '" + gallery + "/install/'");
    Restart();
    EXPECT_TRUE(Store()->InstallGalleryContent());
    const std::string root = Narrow(Store()->GetGalleryFolderPath());
    EXPECT_EQ(Listing(), (std::vector<std::string>{"1 Cat|" + root + "\\Animals|", "1 Moon|" + root + "\\Shipped|",
                                                   "1 Sun|" + root + "|"}));
    for (const char* gone : {"/index.xml", "/animals", "/upgrade", "/install"})
        EXPECT_FALSE(Exists(gallery + gone)) << gone;
    EXPECT_FALSE(Exists(User() + "/gallery-upgrade"));

    // A gallery of this generation, or a document that does not parse, stays.
    for (const char* index : {"<CATALOG VERSION=\"3,0\"/>", "not xml"})
    {
        yoreltest::WriteFile(gallery + "/index.xml", index);
        const std::vector<std::string> before = StoredFiles();
        EXPECT_TRUE(Store()->InstallGalleryContent());
        EXPECT_EQ(StoredFiles(), before) << index;
    }
    // Without a VERSION it is of the older generation; but as a pack
    // document it reads as none, so it waits in the upgrade folder.
    yoreltest::WriteFile(gallery + "/index.xml", "<CATALOG/>");
    EXPECT_FALSE(Store()->InstallGalleryContent());
    EXPECT_FALSE(Exists(gallery + "/index.xml"));
    EXPECT_TRUE(Exists(gallery + "/upgrade/index.xml"));
}

TEST_F(GalleryInstallTest, AFirstStartInstallsTheShippedPacksOnceForEachUser)
{
    // The installation ships the staged packs; "make run" has already given
    // the repository the demo content.
    const std::string before = Fingerprint(StagedShipped());
    ASSERT_NE(before.find("shapes.ycf"), std::string::npos) << before;
    ASSERT_NE(before.find("animals.ycf"), std::string::npos) << before;
    Shell("mkdir -p '" + ShippedFolder() + "' && ln -s '" + StagedShipped() + "/animals.ycf' '" + StagedShipped() +
          "/shapes.ycf' '" + ShippedFolder() + "/'");
    YDKPtr<YICRepository> repository = FirstRepository();
    ASSERT_FALSE(repository.IsNull());
    ASSERT_TRUE(repository->ImportContentPack(YDKFromUTF8(StagedPack("animals.ycf").c_str()).c_str(), nullptr));

    Load();
    YSAGalleryItemList shapes;
    const std::wstring folder = Store()->GetGalleryFolderPath() + L"\\Shapes";
    Store()->GetItems(folder.c_str(), shapes, false, false, false);
    EXPECT_EQ(shapes.size(), 37u);
    size_t backgrounds = 0;
    for (const YDKPtr<YSAGalleryItem>& item : shapes)
        backgrounds += item->GetType() == YSA_ITEM_BACKGROUND ? 1 : 0;
    EXPECT_EQ(backgrounds, 4u);
    EXPECT_TRUE(Store()->FolderExists(folder));
    EXPECT_EQ(m_log.Count(L"Import of " + YDKFromUTF8((GalleryFolder() + "/install/animals.ycf").c_str()) +
                          L" was successful."),
              1u);
    EXPECT_EQ(Shell("sqlite3 '" + RepositoryDatabase() + "' 'SELECT Name FROM ContentPack'"), "Animals\n");
    EXPECT_FALSE(Exists(GalleryFolder() + "/install")) << "both installed and gone";
    EXPECT_EQ(Fingerprint(StagedShipped()), before) << "the shipped folder is only read";
    EXPECT_EQ(Lines(yoreltest::ReadFile(User() + "/app_gallery/shipped-packs.txt")).size(), 2u);

    // The next start installs nothing.
    const size_t count = Store()->GetItemCount();
    const std::vector<std::string> files = StoredFiles();
    m_log.Clear();
    Restart();
    Load();
    EXPECT_EQ(Store()->GetItemCount(), count);
    EXPECT_EQ(StoredFiles(), files);
    EXPECT_EQ(m_log.Count(L"Attempt to import"), 0u);

    // Another user (a fresh per-user folder) gets them again.
    Shell("rm -rf '" + GalleryFolder() + "' '" + User() + "/app_gallery'");
    Restart();
    Load();
    shapes.clear();
    Store()->GetItems(folder.c_str(), shapes, false, false, false);
    EXPECT_EQ(shapes.size(), 37u);
    EXPECT_EQ(Fingerprint(StagedShipped()), before);
}

TEST_F(GalleryInstallTest, MarkupsDroppedByOtherProgramsBecomeItemsNamedWithTheirDate)
{
    const std::string markups = User() + "/markups";
    Shell("mkdir -p '" + markups + "'");
    Lesson(markups + "/03_14_2025_09_05_07.ink", 0xFF123456u);
    // Not loadable, or without pages: they stay for the next try.
    yoreltest::WriteFile(markups + "/02_01_2025_10_00_00.ink", "no lesson");
    YDKPtr<YOMDocument> noPages = Document({});
    ASSERT_EQ(SaveObjectAsInk(YDKFromUTF8((markups + "/01_01_2025_08_00_00.ink").c_str()).c_str(), 0, noPages), 0u);
    EXPECT_TRUE(Store()->ImportInkFolder(Store()->GetMarkupsStorageFolder(), YSA_INK_MARKUPS));

    YOS_SYSTEM_TIME date{2025, 3, 0, 14, 9, 5, 7, 0};
    const std::wstring name = FormatDateTime(date);
    YDKPtr<YSAGalleryItem> markup = OnlyItem();
    ASSERT_FALSE(markup.IsNull());
    EXPECT_EQ(markup->GetType(), YSA_ITEM_MARKUP);
    EXPECT_EQ(markup->GetName(), name);
    EXPECT_EQ(markup->GetFolders(), (YSAStringSet{Store()->GetMarkupsFolderPath()}));
    struct tm fields = {};
    fields.tm_year = 125;
    fields.tm_mon = 2;
    fields.tm_mday = 14;
    fields.tm_hour = 9;
    fields.tm_min = 5;
    fields.tm_sec = 7;
    fields.tm_isdst = -1;
    EXPECT_EQ(markup->GetDateTime(), static_cast<int64_t>(::mktime(&fields))) << "its date comes from its name";
    EXPECT_EQ(Lines(Shell("ls '" + markups + "'")),
              (std::vector<std::string>{"01_01_2025_08_00_00.ink", "02_01_2025_10_00_00.ink"}));

    // Edited elsewhere, it comes back under its signature and replaces its
    // item: same name, folders and keywords, new content.
    markup->SetKeywords({L"board"});
    markup->Save();
    const std::wstring signature = markup->GetSignatureText();
    Lesson(markups + "/" + Narrow(signature) + ".ink", 0xFF654321u);
    // Thirty-two characters that are not all hex name no item.
    Lesson(markups + "/" + std::string(31, 'a') + "g.ink", 0xFF111111u);
    EXPECT_TRUE(Store()->ImportInkFolder(Store()->GetMarkupsStorageFolder(), YSA_INK_MARKUPS));
    YSAGalleryItemList all;
    Store()->GetItems(Store()->GetMarkupsFolderPath().c_str(), all, false, false, false);
    ASSERT_EQ(all.size(), 2u);
    std::sort(all.begin(), all.end(), [](const YDKPtr<YSAGalleryItem>& a, const YDKPtr<YSAGalleryItem>& b) {
        return YSAGalleryItem::NewerFirst(a, b);
    });
    // The new one, named with the time of its import, comes first.
    EXPECT_LT(std::abs(all[0]->GetDateTime() - static_cast<int64_t>(std::time(nullptr))), 120);
    EXPECT_EQ(all[1]->GetName(), name);
    EXPECT_EQ(all[1]->GetKeywords(), (YSAStringSet{L"board"}));
    EXPECT_NE(all[1]->GetSignatureText(), signature);
    // The old item's files went with it: one content file an item.
    EXPECT_EQ(Lines(Shell("cd '" + GalleryFolder() + "' && ls *.ink")).size(), 2u);
    EXPECT_EQ(Lines(Shell("ls '" + markups + "'")).size(), 2u) << "only the two that failed stay";
}

TEST_F(GalleryInstallTest, GroupWorkKeepsEveryPageAndTheLoadImportsBothDropFolders)
{
    const std::string sessions = User() + "/collaborativesessions";
    Shell("mkdir -p '" + sessions + "' '" + User() + "/markups'");
    YDKPtr<YOMDocument> work = Document({Page(300, 200, {Rectangle(10, 10, 50, 50, 0xFF0000FFu)}),
                                         Page(300, 200, {Rectangle(60, 60, 90, 90, 0xFF00FF00u)})});
    ASSERT_EQ(SaveObjectAsInk(YDKFromUTF8((sessions + "/06_30_2024_14_00_00.ink").c_str()).c_str(), 0, work), 0u);
    Lesson(User() + "/markups/07_01_2024_08_30_00.ink", 0xFF777777u);
    Load();
    YSAGalleryItemList group;
    Store()->GetItems(Store()->GetGroupWorkFolderPath().c_str(), group, false, false, false);
    ASSERT_EQ(group.size(), 1u);
    EXPECT_EQ(group[0]->GetType(), YSA_ITEM_GROUP_WORK);
    YDKPtr<YOMObject> content;
    ASSERT_TRUE(group[0]->LoadContent(&content));
    EXPECT_EQ(content->GetChildCount(), 2u);
    YSAGalleryItemList marked;
    Store()->GetItems(Store()->GetMarkupsFolderPath().c_str(), marked, false, false, false);
    EXPECT_EQ(marked.size(), 1u);
    EXPECT_EQ(Shell("ls '" + sessions + "' '" + User() + "/markups'").find(".ink"), std::string::npos);
}
} // namespace
