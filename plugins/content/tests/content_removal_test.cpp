// Removing a pack: its own rows go, what another pack maps stays, and the
// data files it lists are only ever names below the asset folder.
#include <gtest/gtest.h>

#include "ContentTestSupport.h"
#include "LogRingReader.h"

namespace
{
// Each test starts with an open database in which packs A and B have been written in that order,
// so that A has ID 1 and B has ID 2. The queries in these tests carry those numbers as literals,
// so a change in the writing order would break them.
class ContentRemoval : public contenttest::ContentDatabaseTest
{
protected:
    // A failed ASSERT leaves just this function, but gtest then skips the test body, so no test
    // runs on half-written packs.
    void SetUp() override
    {
        ContentDatabaseTest::SetUp();
        CreateAndOpen();
        for (const contenttest::TestPack& pack : contenttest::PacksAB())
            ASSERT_EQ(Write(pack), "");
    }

    // B also brings a language without any string.
    void AddLanguageWithoutStrings()
    {
        // The record is first added, then looked up again by its locale, because the lookup fills
        // in the ID that the pack map needs. The && keeps the lookup from running after a failed
        // add.
        YICLanguageRecord german;
        german.LocaleID = L"de_de";
        YICPackMapRecord map;
        map.IDPack = Pack(L"Pack B").ID;
        ASSERT_TRUE(m_database->AddLanguage(german) && m_database->GetLanguageID(L"de_de", german));
        map.ID = german.ID;
        ASSERT_TRUE(m_database->AddLanguagePackMap(map));
    }

    // The record goes in with its name and comes back with its ID. EXPECT is used because ASSERT
    // cannot be used in a function that returns a value.
    YICPackRecord Pack(const wchar_t* name)
    {
        YICPackRecord pack;
        pack.Name = name;
        EXPECT_TRUE(m_database->GetContentPack(pack));
        return pack;
    }

    // The whole removal, in the order the import runs it; "" or the failing step.
    std::string Remove(const YICPackRecord& pack, YDKPtr<YOSList>& files)
    {
        if (!m_database->BeginTransaction())
            return "BeginTransaction";
        // The chain stops at the first step that fails. The file names must be read before
        // DeletePackAssets, as they are stored in the Asset rows. The pack row goes last: deleting
        // it cascades to the pack maps, which tell what belongs to the pack.
        std::string failed;
        if (!m_database->DeletePackGroups(pack))
            failed = "DeletePackGroups";
        else if (!m_database->GetPackAssetFiles(pack, files))
            failed = "GetPackAssetFiles";
        else if (!m_database->DeletePackAssets(pack))
            failed = "DeletePackAssets";
        else if (!m_database->DeletePackTranslations(pack))
            failed = "DeletePackTranslations";
        else if (!m_database->DeletePackFacts(pack))
            failed = "DeletePackFacts";
        else if (!m_database->DeleteContentPack(pack))
            failed = "DeleteContentPack";
        if (failed.empty())
            return m_database->CommitTransaction() ? "" : "CommitTransaction";
        // Undoes the steps that had already succeeded, so that a failure part of the way does not
        // leave a half-removed pack behind.
        m_database->RollbackTransaction();
        return failed;
    }

    // Every row of every table.
    std::vector<std::string> Snapshot() const
    {
        // Each row is prefixed with its table's name, so equal rows of two tables stay distinct.
        // Tables are read from sqlite_master, which means a new table is covered without a change
        // here.
        std::vector<std::string> rows;
        for (const std::string& table : File().Rows("SELECT name FROM sqlite_master WHERE type = 'table'"))
            for (const std::string& row : File().Rows("SELECT * FROM " + table))
                rows.push_back(table + ":" + row);
        return rows;
    }
};

// Each case is a label, a query and the text expected from it. Several counts are joined into one
// text: "root,Group of B 1 0" means two groups left, one group member and no group tag. The five
// map counts are added up, so 0 means that each of them is 0. Inner ORDER BY clauses fix the order
// in which names are joined.
const contenttest::FileCase kAfterRemovingA[] = {
    {"the pack row", "SELECT group_concat(Name) FROM ContentPack", "Pack B"},
    {"A's pack-map rows",
     "SELECT (SELECT COUNT(*) FROM FactPackMap WHERE IDPack = 1) + (SELECT COUNT(*) FROM LanguagePackMap WHERE "
     "IDPack = 1) + (SELECT COUNT(*) FROM TranslationPackMap WHERE IDPack = 1) + (SELECT COUNT(*) FROM "
     "GroupPackMap WHERE IDPack = 1) + (SELECT COUNT(*) FROM AssetPackMap WHERE IDPack = 1)",
     "0"},
    {"the shared asset stays, A's own goes",
     "SELECT group_concat(Signature) FROM (SELECT Signature FROM Asset ORDER BY Signature)", "BONLY00001,SHARED0001"},
    {"with their tags", "SELECT COUNT(*) FROM AssetTag", "2"},
    {"only B maps the shared asset",
     "SELECT IDPack FROM AssetPackMap WHERE IDAsset = (SELECT ID FROM Asset WHERE Signature = 'SHARED0001')", "2"},
    {"A's group goes with its members and tags",
     "SELECT (SELECT group_concat(Name) FROM (SELECT Name FROM AssetGroup ORDER BY ID)) || ' ' || (SELECT COUNT(*) "
     "FROM GroupAssetMap) || ' ' || "
     "(SELECT COUNT(*) FROM GroupTag)",
     "root,Group of B 1 0"},
    {"the shared fact stays, A's own goes",
     "SELECT group_concat(NameEntity || '/' || NameValue) FROM (SELECT * FROM ViewFact ORDER BY IDFact)",
     "dog/red,leaf/green"},
    {"no fact lost a column", "SELECT COUNT(*) FROM Fact", "2"},
    {"entities, attributes and values other facts use",
     "SELECT (SELECT group_concat(Name) FROM Entity) || ' ' || (SELECT group_concat(Name) FROM Attribute) || ' ' "
     "|| (SELECT group_concat(Name) FROM Value)",
     "dog,leaf colour red,green"},
    {"the shared translation stays",
     "SELECT group_concat(LocaleID || ':' || Text || '=' || Translated) FROM (SELECT * FROM ViewTranslation ORDER "
     "BY Text)",
     "en_us:green=Green,en_us:red=Red"},
    {"no text without a translation", "SELECT COUNT(*) FROM Text WHERE ID NOT IN (SELECT IDText FROM Translation)",
     "0"},
    {"no language without a translation, even one B brought", "SELECT group_concat(LocaleID) FROM Language", "en_us"},
    {"B's language map lost the language that went", "SELECT COUNT(*) FROM LanguagePackMap", "1"},
};
} // namespace

TEST_F(ContentRemoval, RemovingOnePackKeepsWhatTheOtherUses)
{
    // Must come before the removal: the last two cases expect this language and its map row to be
    // gone, although B still exists.
    AddLanguageWithoutStrings();
    const YICPackRecord packA = Pack(L"Pack A");
    // The queries in kAfterRemovingA say IDPack = 1 and would check the wrong pack otherwise.
    ASSERT_EQ(packA.ID, 1);
    YDKPtr<YOSList> files;
    ASSERT_EQ(Remove(packA, files), "");
    // The asset shared with B is missing from the list, since its file is still needed after A has
    // gone.
    EXPECT_EQ(contenttest::TextsOf(files), std::vector<std::string>{"00/01/AONLY00001.ink"});
    ExpectFile(kAfterRemovingA);
    // SQLite returns one row for each broken reference, so an empty result means no row points to
    // a deleted one.
    EXPECT_EQ(File().Rows("PRAGMA foreign_key_check"), std::vector<std::string>());
}

TEST_F(ContentRemoval, APackWhoseAssetsAreAllSharedListsNoFile)
{
    contenttest::TestPack packC;
    packC.name = L"Pack C";
    // C reuses the first asset of the first pack and so has none of its own.
    packC.assets = {contenttest::PacksAB().front().assets.front()};
    ASSERT_EQ(Write(packC), "");
    YDKPtr<YOSList> files;
    EXPECT_TRUE(m_database->GetPackAssetFiles(Pack(L"Pack C"), files));
    // The call succeeds without creating a list, so callers must expect a null pointer when there
    // is no file to delete.
    EXPECT_TRUE(files.IsNull());
    // B's own asset only; the list is added to, never replaced.
    EXPECT_TRUE(m_database->GetPackAssetFiles(Pack(L"Pack B"), files));
    // The second call with the same list appends the name again; duplicates are not filtered out.
    EXPECT_TRUE(m_database->GetPackAssetFiles(Pack(L"Pack B"), files));
    EXPECT_EQ(contenttest::TextsOf(files), (std::vector<std::string>{"00/01/BONLY00001.ink", "00/01/BONLY00001.ink"}));
}

TEST_F(ContentRemoval, OnlyDataFileNamesBelowTheAssetFolderAreListed)
{
    struct Case
    {
        const char* name;
        bool listed;
    };
    // Accepted names have two folders of two characters, then a name and a lower-case ".ink".
    // Eight characters before the extension pass and five do not. "0/001/AONLY00001.ink" is as
    // long as the first name, but its slash is in the wrong place.
    const Case cases[] = {
        {"00/01/AONLY00001.ink", true},
        {"a-/_Z/abcdefgh.ink", true},
        {"../../x.ink", false},
        {"00/01/../../../../etc/passwd.ink", false},
        {"/tmp/01/AONLY00001.ink", false},
        {"00/01/AONLY0001", false},
        {"00/01/short.ink", false},
        {"00/01/AONLY 0001.ink", false},
        {"00\\01/AONLY00001.ink", false},
        {"00/01/AONLY00001.inkx", false},
        {"00/01/AONLY00001.INK", false},
        {"0/001/AONLY00001.ink", false},
        {"", false},
    };
    const YICPackRecord packA = Pack(L"Pack A");
    for (const Case& c : cases)
    {
        // The name is put into the SQL text as it is, so a new case must not contain a single
        // quote.
        ASSERT_TRUE(File().Change(std::string("UPDATE Asset SET DataFileName = '") + c.name +
                                  "' WHERE Signature = 'AONLY00001'"));
        YDKPtr<YOSList> files;
        // A refused name makes the whole call fail and leaves nothing in the list, instead of
        // being skipped.
        EXPECT_EQ(m_database->GetPackAssetFiles(packA, files), c.listed) << c.name;
        EXPECT_EQ(contenttest::TextsOf(files), c.listed ? std::vector<std::string>{c.name} : std::vector<std::string>())
            << c.name;
    }
    // Records come oldest first, so front and back belong to the first and the last refused case.
    // Adding a refused case at either end changes these two texts.
    const std::vector<std::string> logged = yoreltest::TextsFrom(yoreltest::ReadLogRing(), "GetPackAssetFiles");
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.back(), "Refused the asset data file name ''");
    EXPECT_EQ(logged.front(), "Refused the asset data file name '../../x.ink'");
}

TEST_F(ContentRemoval, DeletingAPackRowCascadesToEveryPackMap)
{
    const YICPackRecord packB = Pack(L"Pack B");
    // Called on its own, without the other steps of Remove, so that whatever disappears from the
    // maps is due to the cascade.
    ASSERT_TRUE(m_database->DeleteContentPack(packB));
    for (const char* map : {"FactPackMap", "LanguagePackMap", "TranslationPackMap", "GroupPackMap", "AssetPackMap"})
    {
        EXPECT_EQ(File().Count(map, "IDPack = 2"), 0) << map;
        // A's rows must survive, which shows that the cascade follows the pack's ID and does not
        // empty the tables.
        EXPECT_GT(File().Count(map, "IDPack = 1"), 0) << map;
    }
    // The rows themselves are left to the other deletes.
    EXPECT_EQ(File().Count("Asset", "Signature = 'BONLY00001'"), 1);
}

TEST_F(ContentRemoval, AnUnknownPackDeletesNothing)
{
    const std::vector<std::string> before = Snapshot();
    YICPackRecord unknown;
    // The fixture writes two packs, so no row refers to this ID.
    unknown.ID = 99;
    YDKPtr<YOSList> files;
    // Finding nothing to delete is no failure: each step succeeds and the transaction is
    // committed.
    EXPECT_EQ(Remove(unknown, files), "");
    EXPECT_TRUE(files.IsNull());
    EXPECT_EQ(Snapshot(), before);
}
