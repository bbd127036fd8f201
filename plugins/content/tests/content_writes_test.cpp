// Writing two packs that share rows: what each insert adds or skips, what
// the look-ups answer, and which writes fail.
#include <gtest/gtest.h>

#include "ContentTestSupport.h"

using contenttest::NewAsset;
using contenttest::TestAsset;
using YICContentPackDTO::YICAssetDataDTO;
using YICContentPackDTO::YICAssetTagDTO;

namespace
{
// Each test starts from a new content database into which packs A and B have been written through
// the repository's own calls. The tests then add, look up or map rows through m_database and
// compare the outcome with what File() reads from the file by plain SQL. The row counts they
// expect build on those two packs, so a change to the packs' contents shifts kStored and the
// totals in the tests below.
class ContentWrites : public contenttest::ContentDatabaseTest
{
protected:
    // An ASSERT that fails here makes GoogleTest skip the test body, so no test runs on a
    // half-written pair of packs. Write answers an empty text on success and otherwise the name of
    // the call that failed, which is why it is compared with "".
    void SetUp() override
    {
        ContentDatabaseTest::SetUp();
        CreateAndOpen();
        for (const contenttest::TestPack& pack : contenttest::PacksAB())
            ASSERT_EQ(Write(pack), "") << contenttest::Narrow(pack.name.c_str());
    }

    // A look-up that fails is reported but does not stop the test, since ASSERT macros cannot be
    // used in a function that returns a value. The caller then goes on with ID 0.
    int32_t PackID(const wchar_t* name)
    {
        int32_t id = 0;
        EXPECT_TRUE(m_database->GetContentPackID(name, id));
        return id;
    }
    // Adds the asset and answers the ID its signature finds, 0 for none.
    int32_t AddAndFind(const TestAsset& source, bool* added = nullptr)
    {
        YDKPtr<YICAssetDataDTO> asset;
        asset.Attach(NewAsset(source));
        // The answer is kept apart from the look-up below because AddAsset can answer true without
        // storing a row. Only finding the signature afterwards shows that the asset is in the
        // file.
        const bool result = m_database->AddAsset(*asset);
        if (added != nullptr)
            *added = result;
        int32_t id = 0;
        // The result is ignored on purpose: a miss shows as ID 0, which is what the callers test.
        m_database->GetAssetID(source.signature.c_str(), id);
        return id;
    }
};

// What the file holds after packs A and B, each row read back by SQLite.
const contenttest::FileCase kStored[] = {
    {"the second subject insert adds nothing",
     "SELECT group_concat(Name) FROM (SELECT Name FROM Subject ORDER BY Name)", "Animals,Plants"},
    {"each pack keeps its name, version and date",
     "SELECT group_concat(Name || ' ' || Version || ' ' || Date, ';') FROM ContentPack",
     "Pack A 1.2 2024-03-01;Pack "
     "B 1.0 2024-03-01"},
    {"the subjects' locales, each once", "SELECT COUNT(*) FROM SubjectLanguage", "3"},
    {"a shared signature is one asset", "SELECT COUNT(*) FROM Asset WHERE Signature = 'SHARED0001'", "1"},
    {"and both packs map it",
     "SELECT COUNT(*) FROM AssetPackMap WHERE IDAsset = (SELECT ID FROM Asset WHERE Signature = 'SHARED0001')", "2"},
    {"OBJECT/IMAGE/PHOTOGRAPH",
     "SELECT IDPrimaryType, IDSecondaryType, IDTertiaryType FROM Asset WHERE Signature = "
     "'SHARED0001'",
     "1|1|1"},
    {"OBJECT/AUDIO/MUSIC",
     "SELECT IDPrimaryType, IDSecondaryType, IDTertiaryType FROM Asset WHERE Signature = "
     "'BONLY00001'",
     "1|2|1"},
    {"the data file below the asset folder", "SELECT DataFileName FROM Asset WHERE Signature = 'SHARED0001'",
     "00/01/SHARED0001.ink"},
    {"the asset's other fields",
     "SELECT Name, Owner, NameOverride, LocaleOverride, AccessControl, Source, "
     "hex(ThumbnailFile) FROM Asset WHERE Signature = 'SHARED0001'",
     "Shared photo|YOREL|Photo partagée|fr_fr|1|camera|7468756D626E61696C206279746573"},
    {"an empty name override is stored as ''",
     "SELECT NameOverride IS NULL, length(NameOverride) FROM Asset WHERE Signature = 'AONLY00001'", "0|0"},
    {"a missing plural is NULL",
     "SELECT TranslatedPlural IS NULL FROM ViewTranslation WHERE Text = 'red' AND "
     "LocaleID = 'en_us'",
     "1"},
    {"a plural is kept", "SELECT TranslatedPlural FROM ViewTranslation WHERE Text = 'dog'", "Dogs"},
    {"a shared translation is one row",
     "SELECT COUNT(*) FROM Translation WHERE IDText = (SELECT ID FROM Text WHERE DefaultText = 'red')", "2"},
    {"and both packs map the English one",
     "SELECT COUNT(*) FROM TranslationPackMap WHERE IDTranslation = (SELECT IDTranslation FROM ViewTranslation "
     "WHERE Text = 'red' AND LocaleID = 'en_us')",
     "2"},
    {"each pack maps the languages it brought", "SELECT COUNT(*) FROM LanguagePackMap", "3"},
    {"a shared fact is one row", "SELECT COUNT(*) FROM Fact", "3"},
    {"with two pack-map rows",
     "SELECT COUNT(*) FROM FactPackMap WHERE IDFact = (SELECT IDFact FROM ViewFact WHERE NameEntity = 'dog')", "2"},
    {"a shared entity, attribute or value is one row",
     "SELECT (SELECT COUNT(*) FROM Entity) || ' ' || (SELECT COUNT(*) FROM Attribute) || ' ' || (SELECT COUNT(*) "
     "FROM Value)",
     "3 1 3"},
    {"asset tags of both packs", "SELECT COUNT(*) FROM AssetTag", "4"},
    {"groups hang below the root", "SELECT group_concat(IDParent || ' ' || Name, ';') FROM AssetGroup WHERE ID > 0",
     "0 Group of A;0 Group of B"},
    {"group members, tags and pack maps",
     "SELECT (SELECT COUNT(*) FROM GroupAssetMap) || ' ' || (SELECT COUNT(*) FROM GroupTag) || ' ' || (SELECT "
     "COUNT(*) FROM GroupPackMap)",
     "3 1 2"},
};
} // namespace

TEST_F(ContentWrites, SharedRowsAreStoredOnceAndMappedByEveryPack)
{
    ExpectFile(kStored);
    EXPECT_EQ(File().Rows("PRAGMA foreign_key_check"), std::vector<std::string>());
}

// Adding goes by name alone: the differing version does not make "Pack A" a new pack.
// GetContentPack then takes the name from the record and fills in the other fields, so the 9.9 set
// here must give way to the stored 1.2.
TEST_F(ContentWrites, PacksAreFoundByNameAndAddedOnce)
{
    YICPackRecord pack;
    pack.Name = L"Pack A";
    pack.Version = L"9.9";
    EXPECT_FALSE(m_database->AddContentPack(pack));

    ASSERT_TRUE(m_database->GetContentPack(pack));
    EXPECT_EQ(pack.ID, PackID(L"Pack A"));
    EXPECT_NE(pack.ID, 0);
    EXPECT_EQ(contenttest::Narrow(pack.Version), "1.2");
    EXPECT_EQ(contenttest::Narrow(pack.Date), "2024-03-01");
    EXPECT_EQ(contenttest::Narrow(pack.DateInstalled), File().Value("SELECT DateInstalled FROM ContentPack WHERE "
                                                                    "Name = 'Pack A'"));
    // Nineteen characters is the length of a date with a time, as in "2024-03-01 12:00:00"; the
    // pack's own Date has only the ten of the day.
    EXPECT_EQ(pack.DateInstalled.GetLength(), 19u);

    // An unknown name: the record stays exactly as the caller left it.
    YICPackRecord unknown;
    // The values 77 and 3.0 occur in neither pack, so any write to the record would show.
    // GetContentPack answers true even for an unknown name, so a caller has to tell a hit from a
    // miss by the ID and not by the result.
    unknown.ID = 77;
    unknown.Name = L"Pack C";
    unknown.Version = L"3.0";
    ASSERT_TRUE(m_database->GetContentPack(unknown));
    EXPECT_EQ(unknown.ID, 77);
    EXPECT_EQ(contenttest::Narrow(unknown.Version), "3.0");
    EXPECT_TRUE(unknown.Date.IsEmpty());
    // The look-up by ID behaves differently from the one above: it answers false and sets the ID
    // to 0, overwriting the 5.
    int32_t id = 5;
    EXPECT_FALSE(m_database->GetContentPackID(L"Pack C", id));
    EXPECT_EQ(id, 0);
}

TEST_F(ContentWrites, AnAssetIsStoredOnlyUnderANamedTypeAndWithAThumbnail)
{
    // Here added is what AddAsset answers and stored is whether the signature is found afterwards.
    // The two differ for an unmatched type, where the call succeeds and no row appears; a missing
    // thumbnail makes the call itself fail.
    struct Case
    {
        const char* what;
        const wchar_t* primary;
        const wchar_t* secondary;
        const wchar_t* tertiary;
        const char* thumbnail;
        bool added;
        bool stored;
    };
    const Case cases[] = {
        {"a named type", L"PAGE", L"MASTER", L"BACKGROUND", "bytes", true, true},
        {"names in lower case match no type", L"object", L"image", L"photograph", "bytes", true, false},
        {"an empty tertiary name matches no type", L"OBJECT", L"IMAGE", L"", "bytes", true, false},
        {"no thumbnail bytes", L"OBJECT", L"IMAGE", L"PHOTOGRAPH", "", false, false},
    };
    int number = 0;
    for (const Case& c : cases)
    {
        TestAsset asset;
        // Every case gets its own signature, TYPED00001 to TYPED00004. With a shared one, the
        // later cases would find the row stored by the first and seem to be stored too.
        asset.signature = contenttest::Numbered(L"TYPED%05d", ++number);
        asset.primary = c.primary;
        asset.secondary = c.secondary;
        asset.tertiary = c.tertiary;
        asset.thumbnail = c.thumbnail;
        bool added = false;
        const int32_t id = AddAndFind(asset, &added);
        EXPECT_EQ(added, c.added) << c.what;
        EXPECT_EQ(id != 0, c.stored) << c.what;
    }
    // The three type IDs are joined without a separator: PAGE is 2, MASTER 2 and BACKGROUND 1,
    // giving "221".
    EXPECT_EQ(File().Value("SELECT IDPrimaryType || IDSecondaryType || IDTertiaryType FROM Asset WHERE Signature "
                           "= 'TYPED00001'"),
              "221");

    // An existing signature is not stored again: the first asset's row stays.
    TestAsset again;
    again.signature = L"SHARED0001";
    again.name = L"Another name";
    // AddAndFind gives the ID of the row that already held the signature. The name read next shows
    // that this row was not overwritten with "Another name".
    const int32_t before = AddAndFind(again);
    EXPECT_NE(before, 0);
    EXPECT_EQ(File().Value("SELECT Name FROM Asset WHERE Signature = 'SHARED0001'"), "Shared photo");
}

TEST_F(ContentWrites, LookUpsFindOnlyWhatMatchesExactly)
{
    // Starting from -1 rather than 0 lets the misses below show that a failed look-up really
    // writes 0.
    int32_t id = -1;
    EXPECT_TRUE(m_database->GetFactID(L"Animals", L"dog", L"colour", L"red", 5, 7, 0, id));
    EXPECT_EQ(std::to_string(id), File().Value("SELECT IDFact FROM ViewFact WHERE NameEntity = 'dog'"));
    struct Case
    {
        const char* what;
        const wchar_t* subject;
        const wchar_t* entity;
        int32_t ageMax;
        int32_t negate;
    };
    // Each case changes one argument of the successful call above, such as the upper age from 7 to
    // 8, so that argument alone explains the miss.
    const Case misses[] = {
        {"another negate", L"Animals", L"dog", 7, 1},
        {"another age", L"Animals", L"dog", 8, 0},
        {"names differ in case", L"animals", L"dog", 7, 0},
        {"an unknown entity", L"Animals", L"wolf", 7, 0},
    };
    for (const Case& c : misses)
    {
        id = -1;
        EXPECT_FALSE(m_database->GetFactID(c.subject, c.entity, L"colour", L"red", 5, c.ageMax, c.negate, id))
            << c.what;
        EXPECT_EQ(id, 0) << c.what;
    }

    YICLanguageRecord language;
    language.ID = 9;
    EXPECT_TRUE(m_database->GetLanguageID(L"fr_fr", language));
    EXPECT_NE(language.ID, 0);
    // A pack's own language; another pack's leaves the ID as it was.
    language.LocaleID = L"fr_fr";
    // The ID is saved because the record is used again for the pack look-ups, and the translation
    // look-up further down needs it too.
    const int32_t french = language.ID;
    language.ID = 0;
    EXPECT_TRUE(m_database->GetPackLanguageID(PackID(L"Pack A"), language));
    EXPECT_EQ(language.ID, french);
    // Unlike GetFactID, GetPackLanguageID leaves the ID alone on a miss. A caller that reuses a
    // record must clear it first or check the result, or it will take the old 42 for an answer.
    language.ID = 42;
    EXPECT_FALSE(m_database->GetPackLanguageID(PackID(L"Pack B"), language));
    EXPECT_EQ(language.ID, 42);

    // The text and the language both exist, so the translation look-up fails for their combination
    // and not for an unknown ID.
    int32_t text = 0;
    EXPECT_TRUE(m_database->GetTextID(L"dog", text));
    // "dog" has no French translation.
    EXPECT_FALSE(m_database->GetTranslationID(french, text, id));
    EXPECT_EQ(id, 0);
    YICAssetGroupRecord group;
    // Groups are found by parent and name together. "Group of B" hangs below the root, 0, so
    // searching for it below itself misses, and this look-up does reset the ID to 0.
    EXPECT_TRUE(m_database->GetAssetGroupID(0, L"Group of B", group));
    EXPECT_NE(group.ID, 0);
    EXPECT_FALSE(m_database->GetAssetGroupID(group.ID, L"Group of B", group));
    EXPECT_EQ(group.ID, 0);
}

// Inserts fall into two kinds. Pack maps answer false for a pair already present, while tags,
// subjects and facts skip what they cannot add and answer true. A broken foreign key is an error
// in both kinds.
TEST_F(ContentWrites, MapsAndForeignKeysRefuseBadRows)
{
    const int32_t packA = PackID(L"Pack A");
    int32_t fact = 0;
    ASSERT_TRUE(m_database->GetFactID(L"Animals", L"dog", L"colour", L"red", 5, 7, 0, fact));
    YICPackMapRecord map;
    // SetUp has already mapped this fact, and the shared asset used next, to pack A, so both
    // inserts repeat an existing pair.
    map.IDPack = packA;
    map.ID = fact;
    // Each pack map takes a row and a pack once.
    EXPECT_FALSE(m_database->AddFactPackMap(map));
    int32_t asset = 0;
    ASSERT_TRUE(m_database->GetAssetID(L"SHARED0001", asset));
    map.ID = asset;
    EXPECT_FALSE(m_database->AddAssetPackMap(map));
    // A map of a row a failed look-up left at 0.
    map.ID = 0;
    EXPECT_FALSE(m_database->AddFactPackMap(map));
    map.ID = fact;
    // The fact is valid again and only the pack is unknown, so this refusal comes from the other
    // column of the map.
    map.IDPack = 999;
    EXPECT_FALSE(m_database->AddFactPackMap(map));

    // Foreign keys hold even where an insert skips duplicates.
    YICAssetTagDTO tag;
    tag.Value = L"orphan";
    EXPECT_FALSE(m_database->AddAssetTag(0, tag));
    EXPECT_FALSE(m_database->AddGroupTag(12345, tag));
    YICSubjectRecord subject;
    // No subject has the numbers 7/7, so the locale row would have no parent.
    subject.IDMajor = 7;
    subject.IDMinor = 7;
    subject.LocaleID = L"en_us";
    EXPECT_FALSE(m_database->AddSubjectLanguage(subject));
    EXPECT_EQ(File().Count("AssetTag", "Value = 'orphan'") + File().Count("SubjectLanguage", "IDSubjectMajor = 7"), 0);

    // Natural keys skip without error: the second tag and subject add nothing.
    tag.Value = L"animal";
    EXPECT_TRUE(m_database->AddAssetTag(asset, tag));
    subject.Name = L"Animals";
    subject.IDMajor = 1;
    subject.IDMinor = 1;
    EXPECT_TRUE(m_database->AddSubject(subject));
    // Names differing in case are two subjects.
    subject.Name = L"ANIMALS";
    // The new minor number keeps this subject apart from the 1/1 used just above, leaving the
    // name's case as the point under test. The total of 3 below is Animals, Plants and ANIMALS.
    subject.IDMinor = 3;
    EXPECT_TRUE(m_database->AddSubject(subject));
    EXPECT_EQ(File().Count("AssetTag"), 4);
    EXPECT_EQ(File().Count("Subject"), 3);

    // A fact whose ages are reversed, or whose value is unknown, is skipped.
    YICContentPackDTO::YICFactDTO reversed;
    reversed.Subject = L"Animals";
    reversed.Entity.Name = L"dog";
    reversed.Attribute.Name = L"colour";
    reversed.Value.Name = L"red";
    // Ages 9 to 4 break the table's check that AgeMax is not below AgeMin.
    reversed.AgeMin = 9;
    reversed.AgeMax = 4;
    EXPECT_TRUE(m_database->AddFact(reversed));
    // AgeMax is still 4, so the range 1 to 4 is now valid and only the unknown value "purple"
    // keeps the fact out.
    reversed.AgeMin = 1;
    reversed.Value.Name = L"purple";
    EXPECT_TRUE(m_database->AddFact(reversed));
    // Both calls answered true, yet the count is still the 3 facts of the packs: a true result
    // from AddFact does not prove that a row was stored.
    EXPECT_EQ(File().Count("Fact"), 3);
}
