// The index file "gallery.dat": written at exit in the user's own folder,
// read by an independent reader, trusted at the next start only when its
// locale and count are current, removed once by the first change of a run,
// never trusted when damaged; file names from outside never reach a file
// beside the storage folder; a run killed while it writes leaves every
// file old or new. Processes are real: a peer builds, lists and exits.
#include <dirent.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "AllocationWatch.h"
#include "GalleryStoreTestSupport.h"
#include "ProcessPeer.h"

namespace
{
using gallerytest::IndexPath;
using gallerytest::MakeItem;
using gallerytest::Narrow;
using gallerytest::StorageFolder;

// Text after the last line feed is dropped, so "a\nb\nc" gives "a" and "b", and empty text gives
// no lines. The tools' output is expected to end each line with a feed; the line counts compared
// below depend on that.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t feed = text.find('\n'); feed != std::string::npos; feed = text.find('\n', start))
    {
        lines.push_back(text.substr(start, feed - start));
        start = feed + 1;
    }
    return lines;
}

// The bytes of an index file, as the store writes them.
struct IndexBytes
{
    // Each call below appends here and returns the object, so a record can be built in one
    // expression. On a temporary, as in IndexBytes().U32(0).bytes, the bytes must be copied before
    // the full expression ends.
    std::string bytes;
    // Writes the four bytes as they lie in memory, in the byte order of the machine that runs the
    // test.
    IndexBytes& U32(uint32_t value)
    {
        bytes.append(reinterpret_cast<const char*>(&value), 4);
        return *this;
    }
    // Characters alone, four bytes each, with no count in front. Damaged cases pair it with a
    // count that does not fit.
    IndexBytes& Text(const std::u32string& text)
    {
        bytes.append(reinterpret_cast<const char*>(text.data()), 4 * text.size());
        return *this;
    }
    // The header's count includes its closing zero, unlike String's. For "en_us" it is 6, followed
    // by five characters and the zero: 4 + 20 + 4 = 28 bytes, which puts the descriptor count at
    // offset 28 and the first record at 32.
    IndexBytes& Header(const std::u32string& text) { return U32(uint32_t(text.size() + 1)).Text(text).U32(0); }
    // No closing zero and none counted: an empty string is just the four bytes of a zero count.
    IndexBytes& String(const std::u32string& text) { return U32(uint32_t(text.size())).Text(text); }
    // A content item in one folder, without keywords.
    IndexBytes& Record(uint32_t type, uint8_t signatureByte, const std::u32string& name,
                       const std::u32string& descriptor, const std::u32string& content, const std::u32string& folder)
    {
        U32(type);
        // The signature is one byte sixteen times over, so records need different bytes to count
        // as different content.
        bytes.append(16, static_cast<char>(signatureByte));
        // The order must match what the store reads, as nothing in the bytes marks a field. The 1
        // before the folder is the size of the folder set; a wrong count would shift everything
        // read after it.
        return U32(0xFFFFFFFFu)
            .String(name)
            .String(descriptor)
            .String(U"")
            .String(content)
            .U32(0)
            .U32(1)
            .String(folder)
            .U32(0);
    }
};

class GalleryIndexTest : public gallerytest::StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // A case that plants descriptors of its own writes them after this and then calls Load()
        // itself.
        MakeStore();
    }
    // Two items in a folder, saved, and the store restarted from the index.
    void Fill()
    {
        Store()->_EnsureFolderPath(L"\\Gallery\\Fruit");
        for (const wchar_t* name : {L"Apple", L"Pear"})
        {
            YDKPtr<YSAGalleryItem> item = MakeItem(YSA_ITEM_IMAGE, name, {L"\\Gallery\\Fruit"}, {L"ripe"});
            Store()->AddItem(item, true);
            // ASSERT_TRUE returns from the function it stands in, so helpers that use it must
            // return void, and a failure here leaves Fill but not the test that called it.
            ASSERT_TRUE(item->Save());
        }
    }
    // The keywords of Apple as the store has it now.
    YSAStringSet AppleKeywords()
    {
        YSAGalleryItemList items;
        Store()->GetItems(L"\\Gallery\\Fruit", items, false, false, false);
        for (const YDKPtr<YSAGalleryItem>& item : items)
            if (item->GetName() == L"Apple")
                return item->GetKeywords();
        // A marker instead of an empty set, so that a missing Apple can't be taken for an Apple
        // without keywords. The locale case below expects exactly this value.
        return {L"(no Apple)"};
    }
    // Changes Apple's keywords on disk only: a start from the index still
    // has the old ones, one from the descriptors the new.
    static void ChangeAppleOnDisk(const wchar_t* keyword)
    {
        const std::wstring folder = YDKFromUTF8((StorageFolder() + "/").c_str());
        YDKPtr<YSAGalleryItem> apple;
        // Loads a second object from the file, apart from any item the store holds, so the store's
        // own Apple keeps its keywords.
        ASSERT_TRUE(LoadItemDescriptor(L"apple.xml", folder.c_str(), &apple));
        apple->SetKeywords({keyword});
        YDKPtr<YOSIO> io;
        ASSERT_TRUE(g_oIOFactory->CreateFileIO(&io));
        ASSERT_TRUE(io->Open((folder + L"apple.xml").c_str(), YOS_IO_WRITE | YOS_IO_CREATE));
        // Writes the descriptor directly instead of through Save(), because the first Save() of a
        // run also removes the index, which the cases need to keep.
        ASSERT_TRUE(apple->WriteDescriptor(io, nullptr));
        ASSERT_TRUE(io->Close());
    }
    // Counts names that end in ".xml" and have something before it. An index is used only when the
    // count it holds equals this one, so hand-made indexes take their count from here.
    static uint32_t DescriptorCount()
    {
        const std::vector<std::string> names = yoreltest::FolderNames(StorageFolder());
        return static_cast<uint32_t>(std::count_if(names.begin(), names.end(), [](const std::string& name) {
            return name.size() > 4 && name.substr(name.size() - 4) == ".xml";
        }));
    }
};

TEST_F(GalleryIndexTest, TheIndexIsTrustedOnlyWhenCurrentAndRemovedOnceByTheFirstSave)
{
    Fill();
    m_store->Stop();
    ASSERT_TRUE(yoreltest::PathExists(IndexPath()));
    ChangeAppleOnDisk(L"changed");
    m_store->Start();
    // The old keyword proves where the items came from: the descriptor on disk already says
    // "changed", so "ripe" can only have come from the index.
    EXPECT_EQ(AppleKeywords(), YSAStringSet{L"ripe"});
    // Five fixed items are in every store; the other three are the Fruit folder, Apple and Pear.
    EXPECT_EQ(Store()->GetItemCount(), 5u + 3u);
    EXPECT_TRUE(yoreltest::PathExists(IndexPath()));

    // The first save of the run removes it; a file that comes back later in
    // the same run stays.
    const std::string index = yoreltest::ReadFile(IndexPath());
    YSAGalleryItemList items;
    Store()->GetItems(L"\\Gallery\\Fruit", items, false, false, false);
    ASSERT_EQ(items.size(), 2u);
    ASSERT_TRUE(items[0]->Save());
    EXPECT_FALSE(yoreltest::PathExists(IndexPath()));
    // Puts the same bytes back so the next save has something it could remove. Only the first save
    // of a run may do so, and the file must outlast the second.
    yoreltest::WriteFile(IndexPath(), index);
    ASSERT_TRUE(items[1]->Save());
    EXPECT_TRUE(yoreltest::PathExists(IndexPath()));
    items.clear();

    // Without the index, the descriptors.
    m_store->Stop();
    ASSERT_EQ(std::remove(IndexPath().c_str()), 0);
    // Needed again although it was done above: both items were saved in between, which wrote
    // "ripe" back into Apple's descriptor.
    ChangeAppleOnDisk(L"changed");
    m_store->Start();
    EXPECT_EQ(AppleKeywords(), YSAStringSet{L"changed"});

    // Another count of descriptors: rebuilt, the stale file gone, nothing
    // else on disk touched.
    m_store->Stop();
    ASSERT_TRUE(yoreltest::PathExists(IndexPath()));
    ChangeAppleOnDisk(L"counted");
    // The index written by the last stop counts three descriptors, and this file makes four, so
    // the counts differ. Its path starts with a placeholder for the top folder, which the store
    // turns into the name of its locale, here \Gallery\Extra.
    yoreltest::WriteFile(StorageFolder() + "/extra.xml",
                         "<GALLERY><FOLDER><FOLDERS><FOLDER>[GALLERY]\\Extra</FOLDER></FOLDERS></FOLDER></GALLERY>");
    // The index is gone after the next start, yet both listings must be equal, so it isn't among
    // these names.
    const std::vector<std::string> before = yoreltest::FolderNames(StorageFolder());
    m_store->Start();
    EXPECT_EQ(AppleKeywords(), YSAStringSet{L"counted"});
    EXPECT_TRUE(Store()->FolderExists(L"\\Gallery\\Extra"));
    EXPECT_FALSE(yoreltest::PathExists(IndexPath()));
    EXPECT_EQ(yoreltest::FolderNames(StorageFolder()), before);

    // Another locale: rebuilt under its names, and written again under it.
    m_store->Stop();
    ASSERT_TRUE(yoreltest::PathExists(IndexPath()));
    ChangeAppleOnDisk(L"german");
    // Destroys the old store before the new one is built. With the assignment alone, make_unique
    // would run first and two stores would exist at once.
    m_store.reset();
    m_store = std::make_unique<gallerytest::GalleryStore>("de_DE.UTF-8");
    m_store->Load();
    EXPECT_FALSE(yoreltest::PathExists(IndexPath()));
    // AppleKeywords looks below \Gallery, which has another name in this locale, so it finds
    // nothing. The items themselves are checked below \Galerie.
    EXPECT_EQ(AppleKeywords(), YSAStringSet{L"(no Apple)"});
    EXPECT_TRUE(Store()->FolderExists(L"\\Galerie\\Fruit"));
    EXPECT_FALSE(Store()->FolderExists(L"\\Gallery\\Fruit"));
    YSAGalleryItemList fruit;
    Store()->GetItems(L"\\Galerie\\Fruit", fruit, false, false, false);
    EXPECT_EQ(gallerytest::Names(fruit), (std::vector<std::string>{"Apple", "Pear"}));
    EXPECT_EQ(fruit.front()->GetKeywords(), YSAStringSet{L"german"});
    m_store->Stop();
    // The header holds the locale in lower case and without its encoding: "de_DE.UTF-8" is written
    // as "de_de".
    EXPECT_EQ(
        yoreltest::RunTool(std::string(GALLERY_PYTHON) + " " + GALLERY_DAT_READER + " " + IndexPath() + " | head -1")
            .output,
        "locale de_de\n");
}

TEST_F(GalleryIndexTest, ADamagedIndexIsIgnoredAndWrittenAgainAtExit)
{
    Fill();
    // Takes off the five fixed items, which have no descriptors. This leaves 3, the count a valid
    // index needs here, so the cases below that carry it fail for their damage and not for their
    // count.
    const uint32_t count = static_cast<uint32_t>(Store()->GetItemCount() - 5);
    m_store->Stop();
    const std::string index = yoreltest::ReadFile(IndexPath());
    ASSERT_GT(index.size(), 100u);
    ChangeAppleOnDisk(L"changed");
    const std::u32string locale = U"en_us";
    // A folder record that is well formed up to its folder set. The "set count" case adds 2^31
    // right behind it, where Record() writes the number of folders.
    const std::string record =
        IndexBytes().U32(0).bytes + std::string(16, '\0') +
        IndexBytes().U32(0).String(U"").String(U"a-folder.xml").String(U"").String(U"").U32(0).bytes;
    // The cuts follow the layout of an "en_us" index: 28 bytes of header, the count up to 32, then
    // records. So substr(32) keeps the records alone and substr(28) the count as well. "fr_fr" is
    // as long as "en_us", so that case differs from a good index in its locale only.
    const struct
    {
        const char* label;
        std::string bytes;
    } damaged[] = {
        {"empty", ""},
        {"truncated in the header", index.substr(0, 10)},
        {"truncated in a record", index.substr(0, index.size() - 7)},
        {"no terminator", IndexBytes().U32(6).Text(locale).U32('x').U32(count).bytes + index.substr(32)},
        {"header count of 2^31", IndexBytes().U32(0x80000000u).Text(locale).bytes},
        {"name count of 2^31", IndexBytes().Header(locale).U32(count).U32(1).bytes + std::string(16, 'a') +
                                   IndexBytes().U32(0).U32(0x80000000u).bytes},
        {"set count of 2^31",
         IndexBytes().Header(locale).U32(count).bytes + record + IndexBytes().U32(0x80000000u).bytes},
        {"another locale", IndexBytes().Header(U"fr_fr").bytes + index.substr(28)},
    };
    for (const auto& entry : damaged)
    {
        SCOPED_TRACE(entry.label);
        // Replaces the good index that the stop at the end of the previous round wrote, so each
        // kind of damage is met on its own.
        yoreltest::WriteFile(IndexPath(), entry.bytes);
        {
            // Nothing is set aside for a count the file gives.
            yoreltest::AllocationWatch watch;
            // The watch lives only in this block, so it sees the start and not the checks that
            // follow.
            m_store->Start();
            if (yoreltest::AllocationWatch::Available())
            {
                // The limit is 16 MiB. Room for 2^31 characters of four bytes would be 8 GiB, so a
                // reader that reserves by the file's own count goes far past it.
                EXPECT_LT(watch.LargestBytes(), size_t(1) << 24);
            }
        }
        // "changed" stands only in the descriptor in the first round, so a start that used any
        // part of the damaged index would show "ripe".
        EXPECT_EQ(AppleKeywords(), YSAStringSet{L"changed"});
        EXPECT_EQ(Store()->GetItemCount(), 5u + count);
        EXPECT_FALSE(yoreltest::PathExists(IndexPath()));
        m_store->Stop();
        // The exit writes a good one again, which the next start trusts.
        EXPECT_EQ(yoreltest::RunTool(std::string(GALLERY_PYTHON) + " " + GALLERY_DAT_READER + " " + IndexPath()).status,
                  0);
    }
    // The last stop wrote an index with "changed". Now the descriptor differs from it while the
    // count stays the same, so finding "changed" after the start shows that the index was read.
    ChangeAppleOnDisk(L"from the descriptor");
    m_store->Start();
    EXPECT_EQ(AppleKeywords(), YSAStringSet{L"changed"});
}

TEST_F(GalleryIndexTest, NamesFromOutsideNeverReachAFileBesideTheStorageFolder)
{
    // Lies one level above the storage folder, which is where "../victim" leads from there.
    const std::string victim = gallerytest::UserFolder() + "/victim";
    yoreltest::WriteFile(victim, "not the gallery's");
    // Both descriptors carry this one signature, and only one item per signature loads. Finding
    // "Good" therefore also shows that the refused descriptor doesn't occupy the signature.
    const std::string signature(32, 'a');
    yoreltest::WriteFile(StorageFolder() + "/bad.xml",
                         "<GALLERY><IMAGE SIGNATURE=\"" + signature +
                             "\" NAME=\"Bad\" FILE_NAME=\"../victim\" PREVIEW_FILE_NAME=\"../victim\">"
                             "<FOLDERS><FOLDER>[GALLERY]\\Bad</FOLDER></FOLDERS></IMAGE></GALLERY>");
    yoreltest::WriteFile(StorageFolder() + "/good.xml",
                         "<GALLERY><IMAGE SIGNATURE=\"" + signature +
                             "\" NAME=\"Good\" FILE_NAME=\"good.ink\"><FOLDERS><FOLDER>[GALLERY]\\Bad</FOLDER>"
                             "</FOLDERS></IMAGE></GALLERY>");
    m_store->Load();
    YSAGalleryItemList items;
    Store()->GetItems(L"\\Gallery\\Bad", items, false, false, false);
    EXPECT_EQ(gallerytest::Names(items), std::vector<std::string>{"Good"});
    // Every item moved, renamed and deleted: the victim stays, and so does
    // the descriptor that named it.
    for (const YDKPtr<YSAGalleryItem>& item : items)
    {
        // Moving, renaming and removing with files are the steps that would touch a file by the
        // item's stored names, so each is tried before the victim is read again.
        item->MoveToStorageFolder(YDKFromUTF8((gallerytest::UserFolder() + "/markups/").c_str()));
        item->SetName(L"Renamed");
        Store()->RemoveItem(item, true, true);
    }
    EXPECT_EQ(yoreltest::ReadFile(victim), "not the gallery's");
    EXPECT_TRUE(yoreltest::PathExists(StorageFolder() + "/bad.xml"));

    // The same names in index records: those records are passed over.
    m_store->Stop();
    // These files are no descriptors at all. They only raise the count on disk, and a start that
    // uses the index has no need to parse them.
    for (int i = 0; i < 4; ++i)
        yoreltest::WriteFile(StorageFolder() + "/counted-" + std::to_string(i) + ".xml", "only counted");
    const uint32_t descriptors = DescriptorCount();
    // The four bad records take the first four places. With at least five in all, one good record
    // follows them and shows that reading goes on behind a refused one.
    ASSERT_GE(descriptors, 5u);
    IndexBytes bytes;
    // Locale and count must both be current, or the whole index would be dropped and the record
    // checks below would test nothing.
    bytes.Header(U"en_us").U32(descriptors);
    // The four refused records differ in their reason: a descriptor name that climbs out, an
    // absolute content path, a type outside the known range, and a folder item that names a top
    // folder.
    bytes.Record(1, 1, U"Escape", U"../victim", U"x.ink", U"\\Gallery\\Bad");
    bytes.Record(1, 2, U"Absolute", U"a.xml", U"/home/victim", U"\\Gallery\\Bad");
    bytes.Record(9, 3, U"Unknown", U"u.xml", U"u.ink", U"\\Gallery\\Bad");
    bytes.Record(0, 0, U"", U"top-folder.xml", U"", U"\\Gallery");
    // Fills up to the promised count, with a signature byte of its own per record (0x14 for the
    // first) so that none is taken for a duplicate.
    for (uint32_t i = 4; i < descriptors; ++i)
        bytes.Record(1, static_cast<uint8_t>(0x10 + i), U"Fine", U"fine.xml", U"fine.ink", U"\\Gallery\\Bad");
    yoreltest::WriteFile(IndexPath(), bytes.bytes);
    m_store->Start();
    // The file is still there, so the index as a whole was accepted: a refused record costs only
    // itself, while damage to the structure discards everything.
    EXPECT_TRUE(yoreltest::PathExists(IndexPath()));
    items.clear();
    Store()->GetAllItems(items);
    // Five fixed items plus the good records: with five descriptors, 5 + 5 - 4 = 6.
    EXPECT_EQ(gallerytest::Names(items).size(), 5u + descriptors - 4);
    for (const YDKPtr<YSAGalleryItem>& item : items)
    {
        EXPECT_TRUE(item->HasPlainFileNames()) << Narrow(item->GetName());
        if (!item->IsFixed())
            Store()->RemoveItem(item, true, true);
    }
    EXPECT_EQ(yoreltest::ReadFile(victim), "not the gallery's");
}

TEST_F(GalleryIndexTest, TwoDescriptorsOfOneContentOrOneFolderLoadOnceAndLoseNoFile)
{
    const std::string signature = "00112233445566778899aabbccddeeff";
    // The fourth character tells the two names apart: a dot in "cat.xml", a space in "cat
    // (2).xml". The first points to cat.ink in folder A, the second to other.ink in folder B, and
    // both share a signature and a preview.
    for (const char* name : {"cat.xml", "cat (2).xml"})
        yoreltest::WriteFile(StorageFolder() + "/" + name,
                             "<GALLERY><IMAGE SIGNATURE=\"" + signature +
                                 "\" NAME=\"Cat\" FILE_NAME=\"" + (name[3] == '.' ? "cat" : "other") +
                                 ".ink\" PREVIEW_FILE_NAME=\"cat.png\"><FOLDERS><FOLDER>[GALLERY]\\" +
                                 (name[3] == '.' ? "A" : "B") + "</FOLDER></FOLDERS></IMAGE></GALLERY>");
    // Two descriptors of one folder path, each with its own file name as keyword, so they differ
    // in content though they describe the same folder.
    for (const char* name : {"pets-folder.xml", "pets-folder (2).xml"})
        yoreltest::WriteFile(StorageFolder() + "/" + name,
                             "<GALLERY><FOLDER><FOLDERS><FOLDER>[GALLERY]\\Pets</FOLDER></FOLDERS><KEYWORDS><KEYWORD>" +
                                 std::string(name) + "</KEYWORD></KEYWORDS></FOLDER></GALLERY>");
    yoreltest::WriteFile(StorageFolder() + "/cat.ink", "one copy");
    yoreltest::WriteFile(StorageFolder() + "/other.ink", "another copy");
    yoreltest::WriteFile(StorageFolder() + "/cat.png", "its preview");
    const std::vector<std::string> before = yoreltest::FolderNames(StorageFolder());
    m_store->Load();
    YSAGalleryItemList items;
    Store()->GetItems(L"\\Gallery", items, false, false, false);
    ASSERT_EQ(items.size(), 1u);
    // The folders of the two descriptors are not joined: the item lies in A or in B. Which of them
    // wins is left open, as is the order in which the descriptors are read.
    EXPECT_EQ(items[0]->GetFolders().size(), 1u);
    YSAGalleryItemList pets;
    Store()->GetItems(L"\\Gallery\\Pets", pets, true, true, false);
    EXPECT_EQ(pets.size(), 1u);
    // Both descriptors of each stay, beside the folder items the load made.
    for (const std::string& name : before)
        EXPECT_TRUE(yoreltest::PathExists(StorageFolder() + "/" + name)) << name;
    EXPECT_EQ(yoreltest::ReadFile(StorageFolder() + "/cat.ink"), "one copy");
    EXPECT_EQ(yoreltest::ReadFile(StorageFolder() + "/other.ink"), "another copy");
}

// ---- Processes

class GalleryIndexProcessTest : public gallerytest::StoreTest
{
protected:
    void SetUp() override
    {
        // The peers' per-user folder is the one this process's cases share.
        ::setenv("HOME", gallerytest::PinnedHome().c_str(), 1);
        ::setenv("LANG", "en_US.UTF-8", 1);
        StoreTest::SetUp();
    }

    // A peer started as the program starts: "loaded N index|descriptors".
    std::unique_ptr<yoreltest::ProcessPeer> Peer(std::string* loaded)
    {
        // Waits until the peer has loaded, so the caller may change the environment or send
        // commands at once. The line goes out through the parameter because the peer is the return
        // value; it is empty if none came in time.
        auto peer = std::make_unique<yoreltest::ProcessPeer>(GALLERY_STORE_PEER, std::vector<std::string>{});
        *loaded = peer->WaitLine("loaded ", 0, std::chrono::seconds(120));
        return peer;
    }
    static std::vector<std::string> Dump(yoreltest::ProcessPeer& peer)
    {
        // Taken before the command goes out, so that the "dumped" line of an earlier dump can't
        // end the wait and its items aren't collected again.
        const size_t from = peer.LineCount();
        peer.Command("dump");
        EXPECT_FALSE(peer.WaitLine("dumped ", from, std::chrono::seconds(120)).empty());
        std::vector<std::string> items;
        for (const std::string& line : peer.Lines(from))
            if (line.rfind("item\t", 0) == 0)
                items.push_back(line);
        return items;
    }
    static std::vector<std::string> Sorted(std::vector<std::string> lines)
    {
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    // Content items only (unique sort keys): their order is the store's.
    static std::vector<std::string> ContentItems(const std::vector<std::string>& lines)
    {
        // Leaves out lines of type 0, the folders. A start from the descriptors may order those
        // differently, so they are compared only after sorting.
        std::vector<std::string> content;
        for (const std::string& line : lines)
            if (line.rfind("item\t0\t", 0) != 0)
                content.push_back(line);
        return content;
    }
    static std::string Reader(const std::string& path)
    {
        return yoreltest::RunTool(std::string(GALLERY_PYTHON) + " " + GALLERY_DAT_READER + " '" + path + "'").output;
    }
};

TEST_F(GalleryIndexProcessTest, AStoreOf200ItemsComesBackFromItsIndexOrItsDescriptors)
{
    std::string loaded;
    auto first = Peer(&loaded);
    ASSERT_EQ(loaded, "loaded 0 descriptors");
    first->Command("build 200");
    ASSERT_EQ(first->WaitLine("built ", 0, std::chrono::seconds(300)), "built 200");
    const std::vector<std::string> items = Dump(*first);
    ASSERT_GT(items.size(), 200u);
    ASSERT_EQ(first->Quit(), 0);

    // An independent reader finds the same items in the same order.
    const std::vector<std::string> read = Lines(Reader(IndexPath()));
    // Guards the two header lines read next and the begin() + 2 below, which would run past the
    // end of a shorter list.
    ASSERT_GE(read.size(), 2u);
    EXPECT_EQ(read[0], "locale en_us");
    EXPECT_EQ(read[1], "count " + std::to_string(items.size()));
    EXPECT_EQ(std::vector<std::string>(read.begin() + 2, read.end()), items);

    auto second = Peer(&loaded);
    EXPECT_EQ(loaded, "loaded " + std::to_string(items.size()) + " index");
    // Compared unsorted: a start from the index must keep the order of every item, folders
    // included.
    EXPECT_EQ(Dump(*second), items);
    ASSERT_EQ(second->Quit(), 0);

    ASSERT_EQ(std::remove(IndexPath().c_str()), 0);
    auto third = Peer(&loaded);
    EXPECT_EQ(loaded, "loaded " + std::to_string(items.size()) + " descriptors");
    const std::vector<std::string> rebuilt = Dump(*third);
    EXPECT_EQ(Sorted(rebuilt), Sorted(items));
    EXPECT_EQ(ContentItems(rebuilt), ContentItems(items));
    ASSERT_EQ(third->Quit(), 0);
}

TEST_F(GalleryIndexProcessTest, AKilledRunLeavesEveryFileOldOrNewAndTheNextStartLoadsEveryItem)
{
    std::string loaded;
    auto builder = Peer(&loaded);
    builder->Command("build 200");
    ASSERT_EQ(builder->WaitLine("built ", 0, std::chrono::seconds(300)), "built 200");
    const std::vector<std::string> items = Dump(*builder);
    ASSERT_EQ(builder->Quit(), 0);
    // The last accepted bytes of each file. A file that differs later must be wholly new, and then
    // takes its place here, so the second round is measured against what the first one left.
    std::map<std::string, std::string> old;
    for (const std::string& name : yoreltest::FolderNames(StorageFolder()))
        old[name] = yoreltest::ReadFile(StorageFolder() + "/" + name);

    // Killed while it saves the descriptors, then while it writes the index
    // at its exit (or just after: either way nothing may be half written).
    const struct
    {
        // The word is the new keyword. The first round is killed after 60 descriptors were saved,
        // the second once the peer announces the index. There quit is sent right behind the edit,
        // because the index is written only at exit.
        const char* word;
        const char* killAt;
        bool quit;
    } rounds[] = {{"one", "saved 60", false}, {"two", "writing index", true}};
    for (const auto& round : rounds)
    {
        SCOPED_TRACE(round.word);
        auto peer = Peer(&loaded);
        ASSERT_FALSE(loaded.empty());
        peer->Command(std::string("edit ") + round.word);
        if (round.quit)
            peer->Command("quit");
        ASSERT_FALSE(peer->WaitLine(round.killAt, 0, std::chrono::seconds(300)).empty());
        peer->Signal(SIGKILL);
        // A peer told to quit may have ended before the signal came.
        const int status = peer->WaitExit();
        // A process ended by a signal is reported as 128 plus its number, here 128 + 9 = 137.
        EXPECT_TRUE(status == 128 + SIGKILL || (round.quit && status == 0)) << status;

        const std::wstring edited = YDKFromUTF8((std::string("<![CDATA[") + round.word + "]]>").c_str());
        for (const std::string& name : yoreltest::FolderNames(StorageFolder()))
        {
            const std::string path = StorageFolder() + "/" + name;
            if (name.size() < 4 || name.substr(name.size() - 4) != ".xml")
                continue;
            const std::string bytes = yoreltest::ReadFile(path);
            // The count is checked first because old[name] would insert an empty entry for an
            // unknown file.
            if (old.count(name) != 0 && bytes == old[name])
                continue;
            // Descriptors are UTF-16, so the text is decoded before the search. The new keyword
            // together with the closing tag shows that the new version is there to its end.
            const std::wstring text = gallerytest::ReadUTF16(path);
            EXPECT_NE(text.find(edited), std::wstring::npos) << name;
            EXPECT_NE(text.find(L"</GALLERY>"), std::wstring::npos) << name;
            old[name] = bytes;
        }
        // The index may be missing, since the first save removes it. If it is there, it must be
        // complete: one line per item plus the locale and count lines.
        if (yoreltest::PathExists(IndexPath()))
        {
            EXPECT_EQ(Lines(Reader(IndexPath())).size(), items.size() + 2);
        }

        // The next start sweeps what the killed run left and has every item.
        auto next = Peer(&loaded);
        // Drops the last word, so "loaded 210 index" becomes "loaded 210". Either source is right
        // after a kill; only the number of items is fixed.
        EXPECT_EQ(loaded.substr(0, loaded.rfind(' ')), "loaded " + std::to_string(items.size()));
        std::vector<std::string> leftovers;
        for (const std::string& name : yoreltest::FolderNames(StorageFolder()))
            if (name.size() > 4 && name.substr(name.size() - 4) == ".tmp")
                leftovers.push_back(name);
        // The streamed message is evaluated only on failure, so front() is never called on an
        // empty list.
        EXPECT_TRUE(leftovers.empty()) << leftovers.front();
        const std::vector<std::string> after = Dump(*next);
        ASSERT_EQ(after.size(), items.size());
        // Names, signatures, files and folders as built; keywords old or new.
        for (size_t i = 0; i < after.size(); ++i)
        {
            // Keywords are the last field. Cutting at the last tab leaves the part that the edit
            // doesn't change, so items match whether their keyword was saved or not.
            const std::string kept = after[i].substr(0, after[i].rfind('\t'));
            const auto same = std::find_if(items.begin(), items.end(), [&](const std::string& item) {
                return item.substr(0, item.rfind('\t')) == kept;
            });
            EXPECT_NE(same, items.end()) << after[i];
        }
        ASSERT_EQ(next->Quit(), 0);
    }
}

TEST_F(GalleryIndexProcessTest, APackCarriesAFolderFromOneUserToAnotherAndASecondImportMerges)
{
    // Two users: each peer's per-user folder lies in a HOME of its own.
    const std::string sender = gallerytest::PinnedHome() + "/sender";
    const std::string receiver = gallerytest::PinnedHome() + "/receiver";
    yoreltest::RunTool("rm -rf '" + sender + "' '" + receiver + "' && mkdir -p '" + sender + "' '" + receiver + "'");
    // A child takes over the environment as it is when it starts, so HOME is switched just for the
    // start and then set back for this process.
    auto peerIn = [this](const std::string& home) {
        ::setenv("HOME", home.c_str(), 1);
        std::string loaded;
        auto peer = Peer(&loaded);
        ::setenv("HOME", gallerytest::PinnedHome().c_str(), 1);
        EXPECT_EQ(loaded, "loaded 0 descriptors");
        return peer;
    };
    // Returns the lines that begin with kind, without that prefix. The end line can itself be the
    // result: with "imported " as both, "imported 1" gives "1". The closing "files" line isn't
    // taken for an entry, as those begin with "file" and a tab.
    auto linesOf = [](yoreltest::ProcessPeer& peer, const std::string& command, const std::string& end,
                      const std::string& kind) {
        const size_t from = peer.LineCount();
        peer.Command(command);
        EXPECT_FALSE(peer.WaitLine(end, from, std::chrono::seconds(120)).empty()) << command;
        std::vector<std::string> lines;
        for (const std::string& line : peer.Lines(from))
            if (line.rfind(kind, 0) == 0)
                lines.push_back(line.substr(kind.size()));
        return lines;
    };
    const std::string pack = sender + "/animals.ycf";

    auto first = peerIn(sender);
    first->Command("animals");
    ASSERT_EQ(first->WaitLine("animals ", 0, std::chrono::seconds(120)), "animals 12");
    const std::vector<std::string> order = linesOf(*first, "export \\Gallery\\Animals " + pack, "exported ", "order\t");
    EXPECT_EQ(first->Lines().back(), "exported 1");
    const std::vector<std::string> sent = linesOf(*first, "files", "files", "file\t");
    ASSERT_EQ(sent.size(), 12u);
    const std::vector<std::string> sentItems = Dump(*first);
    ASSERT_EQ(first->Quit(), 0);

    // unzip lists each item's descriptor, preview and content in the list's
    // order; the top folder at 0 and the folders write less.
    ASSERT_EQ(order.size(), 15u) << "the top folder, Animals, Cats and twelve items";
    std::vector<std::string> expected;
    for (const std::string& line : order)
    {
        // The number before the first tab names the entries in the pack, and the last field tells
        // whether preview and content follow. Two folders with one entry and twelve items with
        // three give 2 + 36 = 38 names.
        const std::string number = line.substr(0, line.find('\t'));
        if (number == "0")
            continue;
        expected.push_back(number + ".xml");
        if (line.substr(line.rfind('\t') + 1) == "content")
        {
            expected.push_back(number + ".png");
            expected.push_back(number + ".ink");
        }
    }
    // Compared without sorting, because the order of the entries in the archive is part of what is
    // checked.
    EXPECT_EQ(Lines(yoreltest::RunTool("unzip -Z1 '" + pack + "'").output), expected);

    auto second = peerIn(receiver);
    const std::vector<std::string> imported = linesOf(*second, "import " + pack, "imported ", "imported ");
    ASSERT_EQ(imported, (std::vector<std::string>{"1"}));
    // The same names, keywords, previews and content, below the pack's folder.
    EXPECT_EQ(Sorted(linesOf(*second, "files", "files", "file\t")), Sorted(sent));
    std::vector<std::string> received = Dump(*second);
    std::vector<std::string> moved;
    for (std::string line : sentItems)
    {
        // Moves each path in the line, since an item may name more than one. The replacement holds
        // no \Gallery\Animals, so the search always gets past it: \Gallery\Animals\Cats becomes
        // \Imports\animals Pack\Animals\Cats.
        for (size_t at = line.find("\\Gallery\\Animals"); at != std::string::npos;
             at = line.find("\\Gallery\\Animals", at + 1))
            line.replace(at, std::strlen("\\Gallery"), "\\Imports\\animals Pack");
        moved.push_back(line);
    }
    // The import adds one folder item for the pack itself, which the sender never had. It is left
    // out here and counted separately below.
    std::vector<std::string> withoutPack;
    for (const std::string& line : received)
        if (line.find("animals_pack-folder.xml") == std::string::npos)
            withoutPack.push_back(line);
    EXPECT_EQ(Sorted(withoutPack), Sorted(moved));
    EXPECT_EQ(received.size(), sentItems.size() + 1) << "and the pack's own folder";

    // Again: merged by signature, nothing new.
    ASSERT_EQ(linesOf(*second, "import " + pack, "imported ", "imported "), (std::vector<std::string>{"1"}));
    // The whole dump is the same as after the first import, so the second neither added items nor
    // changed the fields the dump shows.
    EXPECT_EQ(Sorted(Dump(*second)), Sorted(received));
    ASSERT_EQ(second->Quit(), 0);
}
} // namespace
