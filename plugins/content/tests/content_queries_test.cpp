// The knowledge-base and asset questions the local repository asks, on a
// repository built for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "ContentTestSupport.h"
#include "LogRingReader.h"
#include "YDKObject.h"

using contenttest::Narrow;
using contenttest::TestAsset;
using contenttest::TestFact;
using YICContentPackDTO::YICAssetDataDTO;
using YICContentPackDTO::YICAssetTagDTO;
using YICContentPackDTO::YICEAVDTO;
using YICContentPackDTO::YICFactDTO;

namespace
{
// Animals: colour has three values named in English; size two named and ten
// unnamed, and it shares all three colour values through Plants; shape's
// names are neutral. The Ages subjects hold only age ranges.
contenttest::TestPack QueryPack()
{
    contenttest::TestPack pack;
    pack.name = L"Queries";
    // The two numbers are the major and minor subject. The planted facts of the ages test use the
    // pair 2, 3 to reach Ages3. Empty has a locale but no facts, which separates being offered in
    // a locale from having anything to ask about.
    pack.subjects = {{L"Animals", 1, 1, {L"en_us", L"en_gb"}},
                     {L"Plants", 1, 2, {}},
                     {L"Ages1", 2, 1, {}},
                     {L"Ages2", 2, 2, {}},
                     {L"Ages3", 2, 3, {}},
                     {L"Empty", 3, 1, {L"en_us"}}};
    // British English names red and nothing else, so colour has one named value there against
    // three in American English. Differences like this are what the minimum counts are tested on.
    pack.translations = {{L"en_us", L"red", L"Red", L""},       {L"en_us", L"green", L"Green", L""},
                         {L"en_us", L"blue", L"Blue", L""},     {L"en_us", L"small", L"Small", L"Smalls"},
                         {L"en_us", L"big", L"Big", L""},       {L"xx_xx", L"round", L"Round", L""},
                         {L"xx_xx", L"square", L"Square", L""}, {L"xx_xx", L"oval", L"Oval", L""},
                         {L"en_gb", L"red", L"Red", L""}};
    pack.facts = {
        {L"Animals", L"dog", L"colour", L"red", 5, 7, 0},    {L"Animals", L"cat", L"colour", L"green", 6, 9, 0},
        {L"Animals", L"fish", L"colour", L"blue", 8, 12, 1}, {L"Animals", L"dog", L"size", L"small", 5, 7, 0},
        {L"Animals", L"cat", L"size", L"big", 5, 7, 0},      {L"Plants", L"leaf", L"size", L"red", 5, 7, 0},
        {L"Plants", L"leaf", L"size", L"green", 5, 7, 0},    {L"Plants", L"leaf", L"size", L"blue", 5, 7, 0},
        {L"Animals", L"dog", L"shape", L"round", 5, 7, 0},   {L"Animals", L"cat", L"shape", L"square", 5, 7, 0},
        {L"Animals", L"fish", L"shape", L"oval", 5, 7, 0},   {L"Ages1", L"dog", L"colour", L"red", 5, 7, 0},
        {L"Ages1", L"dog", L"colour", L"red", 6, 10, 0},     {L"Ages2", L"dog", L"colour", L"red", 0, 3, 0},
        {L"Ages3", L"dog", L"colour", L"red", 2, 4, 0}};
    // These values get no translation. With small and big they bring size to twelve values under
    // Animals, of which two have names, so counting all values and counting named values give very
    // different answers.
    for (int i = 1; i <= 10; ++i)
        pack.facts.push_back({L"Animals", L"mouse", L"size", contenttest::Numbered(L"size%d", i), 5, 7, 0});

    // Each row differs from the first in what one filter looks at: the default flag, the type, the
    // tag, or the user-defined flag in the last row. The tests expect the fifth and sixth rows in
    // no result for zoo.
    const struct
    {
        const wchar_t* primary;
        const wchar_t* secondary;
        const wchar_t* tertiary;
        const wchar_t* tag;
        int32_t defaultAsset;
        int32_t userDefined;
    } assets[] = {
        {L"OBJECT", L"IMAGE", L"PHOTOGRAPH", L"zoo", 0, 0},   {L"OBJECT", L"IMAGE", L"PICTURE", L"zoo", 1, 0},
        {L"OBJECT", L"AUDIO", L"MUSIC", L"zoo", 0, 0},        {L"PAGE", L"MASTER", L"BACKGROUND", L"zoo", 0, 0},
        {L"OBJECT", L"IMAGE", L"PHOTOGRAPH", L"other", 0, 0}, {L"OBJECT", L"IMAGE", L"PHOTOGRAPH", L"zoo", 0, 1},
    };
    int number = 0;
    for (const auto& source : assets)
    {
        TestAsset asset;
        // The counter is raised here and used again for the name, so signature ZOO0000001 goes
        // with Zoo 1. The asset tests also count on the database numbering its rows in this order,
        // from 1.
        asset.signature = contenttest::Numbered(L"ZOO%07d", ++number);
        asset.name = contenttest::Numbered(L"Zoo %d", number);
        asset.primary = source.primary;
        asset.secondary = source.secondary;
        asset.tertiary = source.tertiary;
        asset.tags = {{source.tag, source.defaultAsset, source.userDefined}};
        asset.nameOverride = L"Zoo";
        asset.localeOverride = L"fr_fr";
        asset.access = 2;
        asset.source = L"src";
        pack.assets.push_back(asset);
    }
    return pack;
}

class ContentQueries : public contenttest::ContentDatabaseTest
{
protected:
    void SetUp() override
    {
        ContentDatabaseTest::SetUp();
        CreateAndOpen();
        // Write returns the text of an error, so an empty string means the pack went in. A failed
        // assertion here keeps the test from running on a half-filled repository.
        ASSERT_EQ(Write(QueryPack()), "");
    }

    // IDs are given out at import, so tests look them up by name instead of fixing numbers. Both
    // arguments go into the SQL as they are and must be plain names without quotes.
    int32_t IDOf(const char* table, const char* name) const
    {
        return std::atoi(File().Value(std::string("SELECT ID FROM ") + table + " WHERE Name = '" + name + "'").c_str());
    }

    // Sorting makes the comparison independent of row order. Duplicates are kept, so a query that
    // returned an attribute twice would still fail its test.
    static std::vector<std::string> Names(YOSArray* array)
    {
        std::vector<std::string> names;
        for (YICEAVDTO* item : contenttest::ElementsOf<YICEAVDTO>(array))
            names.push_back(Narrow(item->Name));
        std::sort(names.begin(), names.end());
        return names;
    }
    // The order is left as it came, so the tests also check that ages ascend. An element that is
    // not an unsigned number turns into 1000, which no expected list contains.
    static std::vector<unsigned> Ages(YOSArray* array)
    {
        std::vector<unsigned> ages;
        for (YOSInterface* element : contenttest::ElementsOf<YOSInterface>(array))
        {
            YDKObject<unsigned int>* age = YDKObject<unsigned int>::FromElement(element);
            ages.push_back(age != nullptr ? age->GetValue() : 1000u);
        }
        return ages;
    }
};

// Both ends are included, so Range(5, 7) gives 5, 6 and 7, the way a fact's lowest and highest age
// are meant.
std::vector<unsigned> Range(unsigned from, unsigned to)
{
    std::vector<unsigned> ages;
    for (unsigned age = from; age <= to; ++age)
        ages.push_back(age);
    return ages;
}
} // namespace

TEST_F(ContentQueries, AgesAreTheUnionOfTheRangesFromOne)
{
    // Ranges the import never takes, planted by another writer.
    for (const char* range : {"0, 2000000000", "-1, 4", "-2147483648, -5"})
        ASSERT_TRUE(File().Change(std::string("INSERT INTO Fact (IDEntity, IDAttribute, IDValue, IDSubjectMajor, "
                                              "IDSubjectMinor, AgeMin, AgeMax, Negate) SELECT IDEntity, IDAttribute, "
                                              "IDValue, 2, 3, ") +
                                  range + ", 0 FROM Fact LIMIT 1"));
    struct Case
    {
        const wchar_t* subject;
        std::vector<unsigned> ages;
    };
    // Ages1 joins 5 to 7 with 6 to 10 and lists each age once. Ages2 has a fact from 0 to 3 and
    // starts at 1. Ages3 keeps 2 to 4: the planted ranges are skipped whole, since cutting them to
    // fit would have added age 1.
    const Case cases[] = {
        {L"Ages1", Range(5, 10)},
        {L"Ages2", Range(1, 3)},
        {L"Ages3", Range(2, 4)},
        {L"Animals", Range(5, 12)},
    };
    for (const Case& c : cases)
    {
        YDKPtr<YOSArray> ages;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(m_database->GetAges(c.subject, ages)) << Narrow(c.subject);
        // Counting through a range that ends at 2000000000 would make one array element per age.
        // The limit of five seconds catches a query that tries.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << Narrow(c.subject);
        EXPECT_EQ(Ages(ages), c.ages) << Narrow(c.subject);
    }
    // One message is expected for each planted range. Ages2 also starts at 0 and leaves no
    // message, so a lower end of 0 is accepted, and the third range is refused for its upper end.
    const std::vector<std::string> logged = yoreltest::TextsFrom(yoreltest::ReadLogRing(), "GetAges");
    EXPECT_EQ(logged, (std::vector<std::string>{"Skipped the age range -2147483648 to -5 of subject 'Ages3'",
                                                "Skipped the age range -1 to 4 of subject 'Ages3'",
                                                "Skipped the age range 0 to 2000000000 of subject 'Ages3'"}));

    // No facts: true, and no array.
    YDKPtr<YOSArray> none;
    EXPECT_TRUE(m_database->GetAges(L"Empty", none));
    EXPECT_TRUE(none.IsNull());
}

TEST_F(ContentQueries, AFactMatchesEveryAgeRangeItOverlaps)
{
    const int32_t colour = IDOf("Attribute", "colour");
    struct Case
    {
        int32_t minAge;
        int32_t maxAge;
        std::vector<std::string> values;
    };
    // Fish is blue from 8 to 12.
    const Case cases[] = {
        {5, 9, {"blue", "green", "red"}}, {12, 15, {"blue"}}, {13, 15, {}}, {1, 4, {}}, {7, 7, {"green", "red"}},
    };
    for (const Case& c : cases)
    {
        YDKPtr<YOSArray> values;
        ASSERT_TRUE(m_database->GetAttributeValues(L"Animals", c.minAge, c.maxAge, colour, values));
        EXPECT_EQ(Names(values), c.values) << c.minAge << "-" << c.maxAge;
        YDKPtr<YOSArray> facts;
        ASSERT_TRUE(m_database->GetFacts(L"Animals", c.minAge, c.maxAge, colour, facts));
        // Under Animals each colour value occurs in exactly one fact, so the number of facts must
        // equal the number of values. An empty result is still an array here, unlike the null one
        // for ages.
        EXPECT_EQ(facts->GetCount(), c.values.size()) << c.minAge << "-" << c.maxAge;
    }

    YDKPtr<YOSArray> facts;
    ASSERT_TRUE(m_database->GetFacts(L"Animals", 12, 15, colour, facts));
    ASSERT_EQ(facts->GetCount(), 1u);
    const YICFactDTO* fish = contenttest::ElementsOf<YICFactDTO>(facts).front();
    // The fact's ID is looked up through the view by names, so the test does not depend on how
    // many facts were imported before it.
    EXPECT_EQ(std::to_string(fish->ID), File().Value("SELECT IDFact FROM ViewFact WHERE NameEntity = 'fish' AND "
                                                     "NameAttribute = 'colour'"));
    EXPECT_EQ(fish->Entity.ID, IDOf("Entity", "fish"));
    EXPECT_EQ(Narrow(fish->Entity.Name), "fish");
    EXPECT_EQ(fish->Value.ID, IDOf("Value", "blue"));
    EXPECT_EQ(Narrow(fish->Value.Name), "blue");
    // One number checks both ends: 8 * 100 + 12 = 812. Swapped ends would give 1208.
    EXPECT_EQ(fish->AgeMin * 100 + fish->AgeMax, 812);
    EXPECT_EQ(fish->Negate, 1);
    // Subject and attribute were given by the caller, so the query leaves them unfilled. Code that
    // needs them has to keep its own arguments and not read them from the fact.
    EXPECT_TRUE(fish->Subject.IsEmpty() && fish->Attribute.Name.IsEmpty());
    EXPECT_EQ(fish->Attribute.ID, 0);

    YDKPtr<YOSArray> entities;
    // Red also occurs with the leaf's size under Plants and with a dog under Ages1. The single dog
    // shows that subject, attribute and value are all applied; a missing subject filter would add
    // a second row.
    ASSERT_TRUE(m_database->GetEntities(L"Animals", 5, 9, colour, IDOf("Value", "red"), entities));
    EXPECT_EQ(Names(entities), std::vector<std::string>{"dog"});
}

TEST_F(ContentQueries, AttributesNeedEnoughValuesNamedInTheLocale)
{
    struct Case
    {
        const wchar_t* locale;
        int32_t minCount;
        std::vector<std::string> attributes;
    };
    // For en_us colour has red, green and blue, size has small and big, and shape has three
    // neutral names. So a minimum of 3 drops size, 2 lets it in, and 4 leaves nothing, which is an
    // empty array and not a failure.
    const Case cases[] = {
        // size has two named values (and ten unnamed) among Animals' facts.
        {L"en_us", 3, {"colour", "shape"}},
        {L"en_us", 2, {"colour", "shape", "size"}},
        // Neutral names count for every locale.
        {L"de_de", 3, {"shape"}},
        {L"en_gb", 1, {"colour", "shape"}},
        {L"en_us", 4, {}},
    };
    for (const Case& c : cases)
    {
        YDKPtr<YOSArray> attributes;
        ASSERT_TRUE(m_database->GetAttributes(c.locale, L"Animals", 5, 9, c.minCount, attributes));
        EXPECT_EQ(Names(attributes), c.attributes) << Narrow(c.locale) << " " << c.minCount;
        // The ID must belong to the attribute named beside it, since callers pass it on to the
        // value and fact queries.
        for (YICEAVDTO* attribute : contenttest::ElementsOf<YICEAVDTO>(attributes))
            EXPECT_EQ(attribute->ID, IDOf("Attribute", Narrow(attribute->Name).c_str()));
    }
    // Outside the age range colour keeps only red.
    YDKPtr<YOSArray> young;
    // Red starts at 5, green at 6 and blue at 8, so up to age 5 colour has one value left of the
    // three required. The shape facts all start at 5 and still count.
    ASSERT_TRUE(m_database->GetAttributes(L"en_us", L"Animals", 1, 5, 3, young));
    EXPECT_EQ(Names(young), std::vector<std::string>{"shape"});

    // The older text let size through: its Plants facts carry the value that
    // the grouped sub-select picked for colour.
    const std::string older =
        "SELECT DISTINCT(IDAttribute), NameAttribute FROM ViewFact WHERE IDValue IN (SELECT "
        "DISTINCT(ViewFact.IDValue) FROM ViewFact, ViewTranslation WHERE ViewFact.NameSubject = 'Animals' AND 9 >= "
        "ViewFact.AgeMin AND 5 <= ViewFact.AgeMax AND (ViewTranslation.LocaleID='en_us' OR "
        "ViewTranslation.LocaleID=\"xx_xx\") AND ViewTranslation.Text=ViewFact.NameValue GROUP BY "
        "ViewFact.IDAttribute HAVING COUNT(DISTINCT ViewFact.IDValue) >= 3)AND ViewFact.IDAttribute IN (SELECT "
        "DISTINCT(Attribute.ID) FROM Attribute, Fact WHERE  Fact.IDSubjectMajor = (SELECT Subject.IDMajor FROM "
        "Subject WHERE Subject.Name = 'Animals')  AND Fact.IDSubjectMinor = (SELECT Subject.IDMinor FROM Subject "
        "WHERE Subject.Name = 'Animals') AND 9 >= Fact.AgeMin AND 5 <=  Fact.AgeMax AND Attribute.ID = "
        "Fact.IDAttribute GROUP BY Attribute.ID HAVING COUNT(DISTINCT Fact.IDValue) >= 3 )";
    std::vector<std::string> olderNames;
    for (const std::string& row : File().Rows(older))
        olderNames.push_back(row.substr(row.find('|') + 1));
    std::sort(olderNames.begin(), olderNames.end());
    EXPECT_EQ(olderNames, (std::vector<std::string>{"colour", "shape", "size"}));
}

TEST_F(ContentQueries, AssetsCarryingATagAreChosenByTheTypeWord)
{
    struct Case
    {
        uint32_t word;
        std::vector<std::string> signatures;
        bool hasDefault;
    };
    // The word holds primary, secondary and tertiary type in its lower three bytes, and the top
    // byte is ignored. A zero ends the filter at that level: 0x000101 has no primary type, so its
    // lower bytes do not count and all four assets match.
    const Case cases[] = {
        {0, {"ZOO0000001", "ZOO0000002", "ZOO0000003", "ZOO0000004"}, true},
        {0x000101, {"ZOO0000001", "ZOO0000002", "ZOO0000003", "ZOO0000004"}, true},
        {0x010000, {"ZOO0000001", "ZOO0000002", "ZOO0000003"}, true},
        {0x010100, {"ZOO0000001", "ZOO0000002"}, true},
        {0x010101, {"ZOO0000001"}, false},
        {0x7F010101, {"ZOO0000001"}, false},
        {0x020000, {"ZOO0000004"}, false},
        {0x010300, {}, false},
    };
    for (const Case& c : cases)
    {
        YDKPtr<YOSArray> assets;
        // Started at the opposite of the expected value, so a call that forgets to set the flag
        // fails in every case.
        bool hasDefault = !c.hasDefault;
        ASSERT_TRUE(m_database->GetAssets(L"zoo", c.word, hasDefault, assets)) << std::hex << c.word;
        std::vector<std::string> signatures;
        for (YICAssetDataDTO* asset : contenttest::ElementsOf<YICAssetDataDTO>(assets))
        {
            signatures.push_back(Narrow(asset->Signature));
            // Only the asset whose tag is the default is marked.
            EXPECT_EQ(asset->IsDefault, asset->Signature == L"ZOO0000002" ? 1 : 0);
        }
        EXPECT_EQ(signatures, c.signatures) << std::hex << c.word;
        // The flag describes the returned assets and not the tag as a whole. The tag zoo has a
        // default, ZOO0000002, but 0x010101 filters it out and the flag is false.
        EXPECT_EQ(hasDefault, c.hasDefault) << std::hex << c.word;
    }

    YDKPtr<YOSArray> assets;
    bool hasDefault = false;
    ASSERT_TRUE(m_database->GetAssets(L"zoo", 0x010101, hasDefault, assets));
    const YICAssetDataDTO* asset = contenttest::ElementsOf<YICAssetDataDTO>(assets).front();
    EXPECT_EQ(asset->ID, 1);
    EXPECT_EQ(Narrow(asset->Name), "Zoo 1");
    // The three type parts are read as the digits of one number, so 111 means 1, 1 and 1.
    EXPECT_EQ(asset->Type.IDPrimary * 100 + asset->Type.IDSecondary * 10 + asset->Type.IDTertiary, 111);
    EXPECT_EQ(Narrow(asset->Owner), "YOREL");
    // The database gives the path relative to the asset folder. The folder is put in front at a
    // higher level, as the repository's GetDataFile shows.
    EXPECT_EQ(Narrow(asset->DataFileName), "00/01/ZOO0000001.ink");
    ASSERT_FALSE(asset->Thumbnail.IsNull());
    // The blob is raw bytes without an ending zero, so the string is built with the blob's own
    // size.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(asset->Thumbnail->GetData()), asset->Thumbnail->GetSize()),
              "thumbnail bytes");
    // The three texts are checked as one string: Zoo, then fr_fr, then src.
    EXPECT_EQ(Narrow(asset->NameOverride) + Narrow(asset->LocaleOverride) + Narrow(asset->Source), "Zoofr_frsrc");
    EXPECT_EQ(asset->AccessControl, 2);
    ASSERT_EQ(asset->Tags->GetCount(), 1u);
    const YICAssetTagDTO* tag = contenttest::ElementsOf<YICAssetTagDTO>(asset->Tags).front();
    EXPECT_EQ(std::to_string(tag->ID), File().Value("SELECT ID FROM AssetTag WHERE IDAsset = 1"));
    EXPECT_EQ(Narrow(tag->Value), "zoo");
    EXPECT_EQ(tag->UserDefined + tag->DefaultAsset, 0);
}

TEST_F(ContentQueries, AnAssetReadStopsAtTheFirstColumnWithoutAValue)
{
    // A missing value ends the reading of the row without dropping the asset. The row still holds
    // a locale, access 2 and a source, yet these stay at their empty defaults because they are
    // read after NameOverride. The thumbnail is read before it and survives.
    ASSERT_TRUE(File().Change("UPDATE Asset SET NameOverride = NULL WHERE ID = 3"));
    YDKPtr<YOSArray> assets;
    bool hasDefault = false;
    // Primary 1, secondary 2 and tertiary 1 select the one audio asset, the row changed above.
    ASSERT_TRUE(m_database->GetAssets(L"zoo", 0x010201, hasDefault, assets));
    ASSERT_EQ(assets->GetCount(), 1u);
    const YICAssetDataDTO* asset = contenttest::ElementsOf<YICAssetDataDTO>(assets).front();
    EXPECT_EQ(Narrow(asset->Signature), "ZOO0000003");
    EXPECT_FALSE(asset->Thumbnail.IsNull());
    EXPECT_TRUE(asset->NameOverride.IsEmpty());
    EXPECT_TRUE(asset->LocaleOverride.IsEmpty());
    EXPECT_EQ(asset->AccessControl, 0);
    EXPECT_TRUE(asset->Source.IsEmpty());
    // The tag is still read.
    ASSERT_EQ(asset->Tags->GetCount(), 1u);
    EXPECT_EQ(std::to_string(contenttest::ElementsOf<YICAssetTagDTO>(asset->Tags).front()->ID),
              File().Value("SELECT ID FROM AssetTag WHERE IDAsset = 3"));
}

TEST_F(ContentQueries, TranslationsAndLocalesOfALanguage)
{
    struct TranslationCase
    {
        const wchar_t* locale;
        const wchar_t* text;
        const char* translated;
        const char* plural;
    };
    // The lookup takes the locale literally. Round has just a neutral text, so en_us finds nothing
    // while xx_xx does, though the attribute query counts neutral names for every locale. Falling
    // back to the neutral text is up to the caller.
    const TranslationCase translations[] = {
        {L"en_us", L"small", "Small", "Smalls"}, {L"en_us", L"red", "Red", ""}, {L"en_us", L"round", "", ""},
        {L"xx_xx", L"round", "Round", ""},       {L"fr_fr", L"red", "", ""},    {L"en_us", L"nothing", "", ""},
    };
    for (const TranslationCase& c : translations)
    {
        YDKString translated;
        YDKString plural;
        // True means the query ran, not that a text was found. A caller recognises a missing
        // translation by the empty string.
        EXPECT_TRUE(m_database->GetTranslation(c.locale, c.text, translated, plural)) << Narrow(c.text);
        EXPECT_EQ(Narrow(translated), c.translated) << Narrow(c.locale) << " " << Narrow(c.text);
        EXPECT_EQ(Narrow(plural), c.plural) << Narrow(c.locale) << " " << Narrow(c.text);
    }

    struct LocaleCase
    {
        const wchar_t* locale;
        bool found;
        std::vector<std::string> locales;
    };
    // The language part decides, whatever its case or region, so EN_AU brings both English
    // locales. A string without the underscore or with a one-letter language is turned down, even
    // though e_us begins like en_us.
    const LocaleCase locales[] = {
        {L"en_us", true, {"en_gb", "en_us"}},
        {L"EN_AU", true, {"en_gb", "en_us"}},
        {L"enus", false, {}},
        {L"e_us", false, {}},
        {L"de_de", false, {}},
        {L"", false, {}},
    };
    for (const LocaleCase& c : locales)
    {
        YDKPtr<YOSArray> found;
        EXPECT_EQ(m_database->GetMatchingLocales(c.locale, found), c.found) << Narrow(c.locale);
        EXPECT_EQ(contenttest::TextsOf(found), c.locales) << Narrow(c.locale);
    }
}

TEST_F(ContentQueries, SubjectsAreListedOnlyWithFacts)
{
    YDKPtr<YOSList> subjects;
    // The caller supplies the list here, in contrast to the array queries, which make their own.
    ASSERT_TRUE(g_oObjectFactory->CreateList(&subjects));
    ASSERT_TRUE(m_database->GetSubjects(subjects));
    std::vector<std::string> names = contenttest::TextsOf(subjects);
    std::sort(names.begin(), names.end());
    // Empty is missing although it is offered in en_us: a subject without facts gives the user
    // nothing to choose.
    EXPECT_EQ(names, (std::vector<std::string>{"Ages1", "Ages2", "Ages3", "Animals", "Plants"}));

    YDKPtr<YOSList> locales;
    ASSERT_TRUE(g_oObjectFactory->CreateList(&locales));
    ASSERT_TRUE(m_database->GetSubjectLocales(L"Animals", locales));
    names = contenttest::TextsOf(locales);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"en_gb", "en_us"}));

    // A repository whose subjects have no facts.
    ASSERT_TRUE(File().Change("DELETE FROM Fact"));
    // Emptied first so that the count of zero speaks for the second query and not for names left
    // from the first.
    subjects->RemoveAll();
    EXPECT_TRUE(m_database->GetSubjects(subjects));
    EXPECT_EQ(subjects->GetCount(), 0u);
    // Having no subjects is a success, but having no list to put them in is not.
    EXPECT_FALSE(m_database->GetSubjects(nullptr));
}
