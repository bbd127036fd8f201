// The knowledge-base and asset queries of the local repository, asked as
// the activity wizard and the gallery ask them, over packs written into the
// repository's file.
#include <algorithm>

#include "ContentRepositorySupport.h"
#include "YDKFacilities.h"
#include "YGSModuleImpl.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMObjectModel.h"

namespace contenttest
{
namespace
{
// The gaps in this pack are what the tests measure. Mauve has no text in any locale, blue has a
// neutral one alone, black is named in English but not in French, and size has a single value.
// Filling one of these gaps changes the lists several tests expect.
TestPack ZooPack()
{
    TestPack pack;
    pack.name = L"Zoo";
    // Each row holds a name, the major and minor subject numbers, and the locales the subject is
    // offered in. Plants names no locale, and the tests expect it in every locale they ask for.
    pack.subjects = {{L"Animals", 1, 1, {L"en_us", L"fr_fr"}},
                     {L"Plants", 1, 2, {}},
                     {L"Rocks", 1, 3, {L"en_us"}},
                     {L"Stars", 1, 4, {L"fr_fr"}}};
    // The columns are locale, key, text and plural. An empty plural means the singular text is
    // expected for both forms, while xx_xx marks the neutral texts that add to those of a resolved
    // locale.
    pack.translations = {{L"en_us", L"colour", L"Colour", L"Colours"},
                         {L"en_us", L"size", L"Size", L""},
                         {L"en_us", L"red", L"Red", L""},
                         {L"en_us", L"black", L"Black", L""},
                         {L"en_us", L"dog", L"Dog", L"Dogs"},
                         {L"en_us", L"cat", L"Cat", L""},
                         {L"en_us", L"fish", L"Fish", L""},
                         {L"en_us", L"small", L"Small", L""},
                         {L"fr_fr", L"colour", L"Couleur", L""},
                         {L"fr_fr", L"red", L"Rouge", L""},
                         {L"fr_fr", L"dog", L"Chien", L""},
                         {L"xx_xx", L"blue", L"Blue everywhere", L""}};
    // A row reads subject, entity, attribute, value, lowest age, highest age, negated. The fish is
    // the one negated fact. The five Animals facts all run from 5 to 7, so ages and age filters
    // for that subject are easy to predict.
    pack.facts = {{L"Animals", L"dog", L"colour", L"red", 5, 7, 0},
                  {L"Animals", L"cat", L"colour", L"black", 5, 7, 0},
                  {L"Animals", L"fish", L"colour", L"blue", 5, 7, 1},
                  {L"Animals", L"bird", L"colour", L"mauve", 5, 7, 0},
                  {L"Animals", L"dog", L"size", L"small", 5, 7, 0},
                  {L"Plants", L"leaf", L"colour", L"green", 3, 9, 0},
                  {L"Rocks", L"stone", L"colour", L"grey", 3, 9, 0},
                  {L"Stars", L"sun", L"colour", L"yellow", 3, 9, 0}};
    return pack;
}

// The fixture makes the repository but leaves it without a pack. Each test writes its own, because
// several of them first take translations out of the zoo pack.
class KnowledgeBaseTest : public LocalRepositoryTest
{
protected:
    void SetUp() override
    {
        LocalRepositoryTest::SetUp();
        MakeDefault();
    }
    // The attribute of the subject named `key`, as GetAttributes gives it.
    YDKPtr<YICItem> Attribute(const wchar_t* locale, const wchar_t* subject, const wchar_t* key)
    {
        YDKPtr<YOSList> attributes;
        Knowledge()->GetAttributes(locale, subject, 0, 99, 1, &attributes);
        for (YICItem* item : ElementsOf<YICItem>(attributes))
            if (Property(item, YIC_PROPERTY_KEY) == key)
                return YDKPtr<YICItem>(item);
        ADD_FAILURE() << "no attribute " << Narrow(key);
        return YDKPtr<YICItem>();
    }
};

// The locale is compared as given when subjects are listed: fr_ca gets Plants alone and none of
// the fr_fr subjects, whereas attribute queries resolve en_au to en_us.
TEST_F(KnowledgeBaseTest, SubjectsOfTheLocaleAndOfNone)
{
    Write({ZooPack()});
    struct Case
    {
        const wchar_t* locale;
        int32_t minAge;
        int32_t maxAge;
        std::vector<std::wstring> subjects;
    };
    // The range 0 to 0 does not filter: Animals is listed under it although its facts run from 5
    // to 7. The range 5 to 9 overlaps the facts of all three English subjects, so it gives the
    // same list. Names stand in alphabetical order because the result is sorted before the
    // comparison.
    const Case cases[] = {
        {L"fr_fr", 0, 0, {L"Animals", L"Plants", L"Stars"}},
        {L"en_us", 0, 0, {L"Animals", L"Plants", L"Rocks"}},
        {L"en_us", 5, 9, {L"Animals", L"Plants", L"Rocks"}},
        {L"fr_ca", 0, 0, {L"Plants"}},
    };
    for (const Case& c : cases)
    {
        YDKPtr<YOSList> subjects;
        ASSERT_TRUE(Knowledge()->GetSubjects(c.locale, c.minAge, c.maxAge, &subjects)) << Narrow(c.locale);
        EXPECT_EQ(Sorted(Strings(subjects)), c.subjects) << Narrow(c.locale) << " " << c.minAge;
    }
    EXPECT_GE(Logged(L"Subject [Rocks] not supported in locale [fr_fr]"), 1u);

    // The pack has no subject called Nothing, and the query still succeeds with an empty array
    // instead of a null one. For Animals the range 5 to 7 yields the three ages 5, 6 and 7.
    YDKPtr<YOSArray> ages;
    ASSERT_TRUE(Knowledge()->GetAges(L"Nothing", &ages));
    ASSERT_FALSE(ages.IsNull());
    EXPECT_EQ(ages->GetCount(), 0u) << "a subject without facts has no ages";
    ASSERT_TRUE(Knowledge()->GetAges(L"Animals", &ages));
    EXPECT_EQ(ages->GetCount(), 3u);
}

TEST_F(KnowledgeBaseTest, AttributesNamedInTheCallersLocale)
{
    Write({ZooPack()});
    YDKPtr<YOSList> attributes;
    // With a minimum of two values colour passes, as red, black and blue have names here, blue by
    // its neutral text. Size has just small and falls out.
    EXPECT_EQ(Knowledge()->GetAttributes(L"en_au", L"Animals", 0, 99, 2, &attributes), YIC_ATTRIBUTES_FOUND);
    ASSERT_EQ(Keys(attributes), std::vector<std::wstring>{L"colour"}) << "size has one value only";
    // This pointer is borrowed from the list. The later queries refill that list, so everything
    // asked of the item has to come before them.
    YICItem* colour = ElementsOf<YICItem>(attributes).front();
    EXPECT_EQ(colour->GetType(), YIC_ITEM_ATTRIBUTE);
    EXPECT_EQ(Property(colour, L"en_au"), L"Colour") << "resolved to en_us, stored under en_au";
    // The extra argument asks for the plural form, which this attribute has in English.
    EXPECT_EQ(Property(colour, L"en_au", true), L"Colours");
    EXPECT_EQ(Property(colour, L"en_us"), L"<none>");
    YDKPtr<YOSInterface> owner;
    ASSERT_TRUE(colour->GetRepository(&owner));
    // Two addresses are compared, so the repository is converted through YICRepository first.
    // Going through another base could give a different YOSInterface address for the same object.
    EXPECT_EQ(owner.Get(), static_cast<YOSInterface*>(static_cast<YICRepository*>(m_repository.Get())));

    // No attribute has a hundred values. That is an outcome with a code of its own, and the list
    // is still handed out, empty, so a caller can walk it without a null check.
    EXPECT_EQ(Knowledge()->GetAttributes(L"en_us", L"Animals", 0, 99, 100, &attributes), YIC_ATTRIBUTES_NONE);
    EXPECT_TRUE(attributes->IsEmpty());
    EXPECT_EQ(Logged(L"No attributes available"), 1u);

    // Without the table of facts the query itself fails.
    ASSERT_TRUE(File().Change("DROP TABLE FactPackMap; DROP TABLE Fact;"));
    // Before the tables were dropped, this same question with a minimum of one would have found
    // attributes. The error code therefore comes from the failed query and not from the arguments.
    EXPECT_EQ(Knowledge()->GetAttributes(L"en_us", L"Animals", 0, 99, 1, &attributes), YIC_ATTRIBUTES_DATABASE_ERROR);
    EXPECT_EQ(Logged(L"Failed to get attributes"), 1u);
}

// With no translations in the repository the result is the unnamed code, not the code for too few
// values, so a caller can tell missing language data from missing facts. The answer is the same
// for both locales Animals lists and for zz, which has no region part.
TEST_F(KnowledgeBaseTest, WithoutAnyLanguageNothingIsNamed)
{
    TestPack bare = ZooPack();
    bare.translations.clear();
    Write({bare});
    for (const wchar_t* locale : {L"en_us", L"fr_fr", L"zz"})
    {
        // Declared inside the loop so that each query starts from a null pointer. A list found
        // afterwards was made by that query and is not left over from the one before.
        YDKPtr<YOSList> attributes;
        EXPECT_EQ(Knowledge()->GetAttributes(locale, L"Animals", 0, 99, 1, &attributes), YIC_ATTRIBUTES_UNNAMED);
        ASSERT_FALSE(attributes.IsNull());
        EXPECT_TRUE(attributes->IsEmpty());
    }
}

TEST_F(KnowledgeBaseTest, ValuesNamedFromTheLocaleOrTheNeutralTexts)
{
    Write({ZooPack()});
    // The attribute item from one query is the argument of the next, the way a caller steps from
    // attributes to their values.
    YDKPtr<YICItem> colour = Attribute(L"fr_fr", L"Animals", L"colour");
    ASSERT_FALSE(colour.IsNull());
    YDKPtr<YOSList> values;
    ASSERT_TRUE(Knowledge()->GetAttributeValues(L"fr_fr", L"Animals", 0, 99, colour.Get(), &values));
    // black has only an English text, mauve none at all.
    EXPECT_EQ(Sorted(Keys(values)), (std::vector<std::wstring>{L"blue", L"red"}));
    for (YICItem* value : ElementsOf<YICItem>(values))
    {
        EXPECT_EQ(value->GetType(), YIC_ITEM_VALUE);
        // The check of the keys above has already pinned the list to blue and red, so whatever is
        // not red here is blue.
        const std::wstring expected = Property(value, YIC_PROPERTY_KEY) == L"red" ? L"Rouge" : L"Blue everywhere";
        EXPECT_EQ(Property(value, L"fr_fr"), expected);
        // Neither text has a plural in the pack. The singular is stored for the plural form too,
        // so a caller asking for the plural gets a usable word.
        EXPECT_EQ(Property(value, L"fr_fr", true), expected);
    }
    // At least one message is required instead of an exact count, since the attribute query made
    // beforehand may look at the same values.
    EXPECT_GE(Logged(L"Translation not available for \"mauve\" in locale [fr_fr]"), 1u);
}

// Neutral texts add to a locale that was resolved and do not replace one. The pack keeps French
// and neutral texts, de_de matches neither, and so even blue stays unnamed.
TEST_F(KnowledgeBaseTest, AnUnresolvableLocaleNamesNothing)
{
    TestPack french = ZooPack();
    // The usual erase and remove pair: remove_if moves the kept rows to the front and returns the
    // new end, and erase cuts off the rest. Without erase the vector would keep its old length.
    french.translations.erase(std::remove_if(french.translations.begin(), french.translations.end(),
                                             [](const TestTranslation& t) { return t.locale == L"en_us"; }),
                              french.translations.end());
    Write({french});
    YDKPtr<YOSList> attributes;
    EXPECT_EQ(Knowledge()->GetAttributes(L"de_de", L"Animals", 0, 99, 1, &attributes), YIC_ATTRIBUTES_UNNAMED);
    EXPECT_TRUE(attributes->IsEmpty());
    // The item is fetched in French because a German query has no attribute to give. The values
    // query below then fails to name anything because of its own locale, not for want of an
    // attribute.
    YDKPtr<YICItem> colour = Attribute(L"fr_fr", L"Animals", L"colour");
    ASSERT_FALSE(colour.IsNull());
    YDKPtr<YOSList> values;
    // Having nothing to name is not a failure: the call returns true with an empty list.
    ASSERT_TRUE(Knowledge()->GetAttributeValues(L"de_de", L"Animals", 0, 99, colour.Get(), &values));
    EXPECT_TRUE(values->IsEmpty()) << "not even the neutral text of blue";
}

TEST_F(KnowledgeBaseTest, FactsAndEntitiesOfAnAttribute)
{
    Write({ZooPack()});
    YDKPtr<YICItem> colour = Attribute(L"en_us", L"Animals", L"colour");
    ASSERT_FALSE(colour.IsNull());
    YDKPtr<YOSList> facts;
    // The attribute is the one filter given; entity and value are null. A fact query with a value
    // is refused, as the table of refusals further down shows.
    ASSERT_TRUE(Knowledge()->GetFacts(L"en_us", nullptr, colour.Get(), nullptr, L"Animals", 0, 99, &facts));
    std::vector<std::wstring> entities;
    for (YICFact* fact : ElementsOf<YICFact>(facts))
    {
        YDKPtr<YICItem> attribute;
        ASSERT_TRUE(fact->GetAttribute(&attribute));
        // Identity is checked, not equality. The facts refer to the very item the caller passed
        // in, so no second copy of the attribute can drift from it.
        EXPECT_EQ(attribute.Get(), colour.Get()) << "every fact shares the caller's attribute";
        YDKPtr<YICItem> entity;
        ASSERT_TRUE(fact->GetEntity(&entity));
        entities.push_back(Property(entity, YIC_PROPERTY_KEY));
        YDKPtr<YICItem> value;
        ASSERT_TRUE(fact->GetValue(&value));
        YDKPtr<YOSString> subject;
        ASSERT_TRUE(fact->GetSubject(&subject));
        EXPECT_EQ(TextOf(subject), L"Animals");
        // Negation belongs to the fact and not to its value: the pack says the fish is not blue,
        // and the value item itself is still the ordinary blue.
        EXPECT_EQ(fact->IsNegated(), Property(entity, YIC_PROPERTY_KEY) == L"fish" ? 1 : 0);
    }
    // The bird's value has no name, so its fact is left out.
    EXPECT_EQ(Sorted(entities), (std::vector<std::wstring>{L"cat", L"dog", L"fish"}));
    // Releasing the list drops the facts and their hold on the attribute. If a fact gave back a
    // reference it never took, the caller's item would be gone by the next line.
    facts.Release();
    EXPECT_EQ(colour->GetType(), YIC_ITEM_ATTRIBUTE) << "the attribute outlives the facts";

    YDKPtr<YOSList> values;
    ASSERT_TRUE(Knowledge()->GetAttributeValues(L"en_us", L"Animals", 0, 99, colour.Get(), &values));
    YDKPtr<YICItem> red;
    // Red is kept in its own pointer, because the later calls need it as an argument and the loop
    // variable is just borrowed from the list.
    for (YICItem* value : ElementsOf<YICItem>(values))
        if (Property(value, YIC_PROPERTY_KEY) == L"red")
            red = YDKPtr<YICItem>(value);
    ASSERT_FALSE(red.IsNull());
    YDKPtr<YOSList> found;
    // Colour and red together pick the dog alone. The plural Dogs on the result shows that
    // entities are named by the same translations as attributes and values.
    ASSERT_TRUE(Knowledge()->GetEntities(L"en_us", colour.Get(), red.Get(), L"Animals", 0, 99, &found));
    EXPECT_EQ(Keys(found), std::vector<std::wstring>{L"dog"});
    EXPECT_EQ(Property(ElementsOf<YICItem>(found).front(), L"en_us", true), L"Dogs");

    // Arguments the queries refuse before touching the file.
    struct Refusal
    {
        const char* what;
        bool result;
        const wchar_t* message;
    };
    // An item of the wrong kind, used below where an attribute is expected. The queries check the
    // type of the item and not merely that one was passed.
    YDKPtr<YICItem> entity = Item(YIC_ITEM_ENTITY, 1);
    // The calls run while this array is being built, so all five have finished and logged before
    // the loop starts. They share one output list, and the order of the rows decides which call
    // wrote to it last.
    const Refusal refusals[] = {
        {"facts with a value", Knowledge()->GetFacts(L"en_us", nullptr, colour.Get(), red.Get(), L"Animals", 0, 99,
                                                     &found) != 0,
         L"Unsupported command line arguments"},
        {"facts of an entity as attribute",
         Knowledge()->GetFacts(L"en_us", nullptr, entity.Get(), nullptr, L"Animals", 0, 99, &found) != 0,
         L"Invalid attribute"},
        {"entities with attribute and value swapped",
         Knowledge()->GetEntities(L"en_us", red.Get(), colour.Get(), L"Animals", 0, 99, &found) != 0,
         L"Invalid attribute"},
        {"entities without a value",
         Knowledge()->GetEntities(L"en_us", colour.Get(), nullptr, L"Animals", 0, 99, &found) != 0,
         L"Invalid value"},
        {"values of a value", Knowledge()->GetAttributeValues(L"en_us", L"Animals", 0, 99, red.Get(), &found) != 0,
         L"Invalid attribute"},
    };
    for (const Refusal& refusal : refusals)
    {
        EXPECT_FALSE(refusal.result) << refusal.what;
        // Three rows expect the invalid attribute message, so its count is above one by the time
        // the loop looks.
        EXPECT_GE(Logged(refusal.message), 1u) << refusal.what;
    }
    // The list held the dog before the refusals. Finding it empty shows that a refused query
    // clears old results, so a caller who ignores the return value does not show stale ones.
    ASSERT_FALSE(found.IsNull());
    EXPECT_TRUE(found->IsEmpty());
}

// The dog assets carry no default tag and the cat assets have one default among three, so the two
// tags exercise the two ways a query chooses. The asset named Untranslated has no text in any
// locale.
TestPack GalleryPack()
{
    TestPack pack;
    pack.name = L"Gallery";
    pack.translations = {{L"en_us", L"Dog photo", L"Photo of a dog", L""},
                         {L"en_us", L"Dog drawing", L"Drawing of a dog", L""},
                         {L"en_us", L"Dog bark", L"Barking", L""},
                         {L"en_us", L"Cat one", L"Cat one", L""},
                         {L"en_us", L"Cat two", L"Cat two", L""}};
    // Every asset gets a thumbnail that loads as a picture, so one that goes missing from a result
    // is missing for the reason under test. The type stays as TestAsset sets it, and just the bark
    // overrides its lower two parts.
    auto asset = [](const wchar_t* signature, const wchar_t* name, std::vector<TestTag> tags) {
        TestAsset a;
        a.signature = signature;
        a.name = name;
        a.tags = std::move(tags);
        a.thumbnail = kPngThumbnail;
        return a;
    };
    TestAsset photo = asset(L"ASSET00001", L"Dog photo", {{L"[dog]", 0, 0}});
    // An override carries both a name and the locale it is valid in. Dog photo has an English
    // translation as well, so the tests can tell which of the two was used.
    photo.nameOverride = L"Photo de chien";
    photo.localeOverride = L"fr_fr";
    photo.source = L"camera";
    TestAsset bark = asset(L"ASSET00003", L"Dog bark", {{L"[dog]", 0, 0}});
    bark.secondary = L"AUDIO";
    bark.tertiary = L"MUSIC";
    // The photo must stay first: WriteWithThumbnail changes the asset at index 0, and the
    // thumbnail test then updates ASSET00001 by signature, which has to be the same asset.
    pack.assets = {photo,
                   asset(L"ASSET00002", L"Dog drawing", {{L"[dog]", 0, 0}, {L"farm", 0, 0}}),
                   bark,
                   asset(L"ASSET00004", L"Untranslated", {{L"[dog]", 0, 0}}),
                   asset(L"CATSS00001", L"Cat one", {{L"[cat]", 0, 0}}),
                   asset(L"CATSS00002", L"Cat two", {{L"[cat]", 1, 0}}),
                   asset(L"CATSS00003", L"Cat one", {{L"[cat]", 0, 0}})};
    return pack;
}

// Keeps the order of the list, so a comparison with the result also checks the order in which the
// query returned its assets.
std::vector<std::wstring> Signatures(YOSList* assets)
{
    std::vector<std::wstring> signatures;
    for (YICAssetData* asset : ElementsOf<YICAssetData>(assets))
    {
        YDKPtr<YOSString> signature;
        asset->GetSignature(&signature);
        signatures.push_back(TextOf(signature));
    }
    return signatures;
}

class AssetBaseTest : public LocalRepositoryTest
{
protected:
    void SetUp() override
    {
        LocalRepositoryTest::SetUp();
        // The graphics plug-in's module, for its image loaders.
        m_graphics = new YGSModuleImpl(m_core->Root());
        // A failed assertion leaves SetUp at once, and gtest then skips the test body but still
        // runs TearDown. TearDown therefore has to cope with a fixture that is half set up.
        ASSERT_TRUE(m_graphics->Initialize());
        // The module bound the process's logger; the test reads its own.
        g_oDebug.Attach(&m_log);
        MakeDefault();
        Write({GalleryPack()});
    }
    void TearDown() override
    {
        // The order matters from here on. The repository and the graphics global go first, while
        // the module that made their images is still initialized; shutting it down earlier would
        // leave them holding objects of a stopped module.
        m_repository.Release();
        // The repository binds the kit's graphics global at its first thumbnail.
        g_oGraphicsFactory.Release();
        g_oDebug.Detach();
        if (m_graphics != nullptr)
        {
            m_graphics->Shutdown();
            m_graphics->Release();
        }
        // With the module shut down, the kit's globals are bound to the core again and the test's
        // log is attached once more, so the base TearDown runs with both in place.
        YDKBindCoreServices(m_core->Root(), nullptr);
        g_oDebug.Attach(&m_log);
        LocalRepositoryTest::TearDown();
    }
    // The pack with the first dog asset's thumbnail replaced.
    void WriteWithThumbnail(const std::string& bytes)
    {
        TestPack pack = GalleryPack();
        pack.assets[0].thumbnail = bytes;
        ::unlink(DefaultPath().c_str());
        // The file was unlinked just before, so the pack goes into a new repository. Otherwise the
        // assets of the earlier call would still be in it.
        Write({pack});
    }

    YGSModuleImpl* m_graphics = nullptr;
    std::vector<std::wstring> Assets(const wchar_t* tag, uint32_t type, const wchar_t* locale = L"en_us")
    {
        YDKPtr<YOSList> assets;
        // EXPECT is needed here: a gtest ASSERT returns without a value and does not compile in a
        // function that returns one.
        EXPECT_TRUE(AssetBase()->GetAssets(tag, type, 0, locale, &assets));
        return Signatures(assets);
    }
};

TEST_F(AssetBaseTest, AssetsOfATagAndType)
{
    EXPECT_EQ(Assets(L"[dog]", 0), (std::vector<std::wstring>{L"ASSET00001", L"ASSET00002", L"ASSET00003"}))
        << "in ID order; the untranslated asset is left out";
    // The word is read byte by byte, here primary 1, secondary 1 and tertiary 0, where 0 leaves
    // that level open. The bark is AUDIO and drops out, though it was listed under the word 0.
    EXPECT_EQ(Assets(L"[dog]", 0x10100), (std::vector<std::wstring>{L"ASSET00001", L"ASSET00002"}));
    // One cat asset carries the default flag, and its presence hides the other two. No dog asset
    // has the flag, so all the named ones are returned.
    EXPECT_EQ(Assets(L"[cat]", 0), std::vector<std::wstring>{L"CATSS00002"}) << "only the tag's default";
    EXPECT_TRUE(Assets(L"[DOG]", 0).empty());
    EXPECT_GE(Logged(L"Translation not available for \"Untranslated\""), 1u);
}

TEST_F(AssetBaseTest, AssetItemsCarryTheirRow)
{
    YDKPtr<YOSList> assets;
    ASSERT_TRUE(AssetBase()->GetAssets(L"[dog]", 0x10100, 0, L"en_us", &assets));
    ASSERT_EQ(assets->GetCount(), 2u);
    YICAssetData* photo = ElementsOf<YICAssetData>(assets).front();
    YICAssetData* drawing = ElementsOf<YICAssetData>(assets).back();
    EXPECT_EQ(photo->GetType(), YIC_ITEM_ASSET_DATA);
    // The mask removes the lowest byte, the tertiary type. A full word of 0x10101 would become
    // 0x10100 and still match.
    EXPECT_EQ(photo->GetAssetType() & 0xFFFF00u, 0x10100u);
    YDKPtr<YOSString> text;
    ASSERT_TRUE(photo->GetDataFile(&text));
    EXPECT_EQ(Narrow(text->GetBuffer()), AssetFolder() + "/00/01/ASSET00001.ink");
    ASSERT_TRUE(photo->GetSource(&text));
    EXPECT_EQ(TextOf(text), L"camera");
    EXPECT_EQ(Property(photo, L"en_us"), L"Photo of a dog");
    EXPECT_EQ(Property(photo, YIC_PROPERTY_KEY), L"Dog photo");
    YDKPtr<YOSList> tags;
    ASSERT_TRUE(drawing->GetTags(&tags));
    // The drawing is also tagged farm. That tag was not asked for, so the item does not report it.
    EXPECT_EQ(Strings(tags), std::vector<std::wstring>{L"[dog]"}) << "the tags that matched";
    YDKPtr<YGSImage> thumbnail;
    ASSERT_TRUE(photo->GetThumbnail(&thumbnail));
    YDKPtr<YGSBitmapImage> bitmap;
    // The general image interface is exchanged for the bitmap one to read the size in pixels. A
    // picture of 3 by 2 shows that the stored bytes were really decoded.
    ASSERT_TRUE(thumbnail->QueryInterface(IID_YGSBitmapImage, bitmap.Receive()));
    EXPECT_EQ(bitmap->GetWidth(), 3u);
    EXPECT_EQ(bitmap->GetHeight(), 2u);

    // The override names the asset in its own locale only.
    ASSERT_TRUE(AssetBase()->GetAssets(L"[dog]", 0x10100, 0, L"fr_fr", &assets));
    ASSERT_FALSE(assets->IsEmpty());
    // The pointer is fetched again, as the earlier one belonged to the list the second query
    // replaced.
    photo = ElementsOf<YICAssetData>(assets).front();
    EXPECT_EQ(Property(photo, L"fr_fr"), L"Photo de chien");
    // An override has no plural, so its one name serves for both forms. The key stays the
    // untranslated name and has no plural entry at all.
    EXPECT_EQ(Property(photo, L"fr_fr", true), L"Photo de chien");
    EXPECT_EQ(Property(photo, YIC_PROPERTY_KEY), L"Dog photo");
    EXPECT_EQ(Property(photo, YIC_PROPERTY_KEY, true), L"<none>");
}

TEST_F(AssetBaseTest, APlantedDataFileNameIsLeftOut)
{
    // Written straight into the table, past the pack writer. The name would lead out of the asset
    // folder; the query drops that one asset, logs it and still succeeds with the others.
    ASSERT_TRUE(File().Change("UPDATE Asset SET DataFileName = '../x.ink' WHERE Signature = 'ASSET00002';"));
    EXPECT_EQ(Assets(L"[dog]", 0), (std::vector<std::wstring>{L"ASSET00001", L"ASSET00003"}));
    EXPECT_EQ(Logged(L"Refused the asset data file name '../x.ink'"), 1u);
}

// Thumbnails are the stored PNG bytes: what does not load as a picture, or
// is larger than a thumbnail can be, leaves its asset out; an asset with no
// bytes goes out without one.
TEST_F(AssetBaseTest, ThumbnailsThatDoNotLoadLeaveTheirAssetOut)
{
    std::string wide = kPngThumbnail;
    // A PNG stores its width as four bytes, highest first, at offsets 16 to 19. The picture is 3
    // wide, so those bytes are 0, 0, 0, 3; setting the third to 7 gives 7 * 256 + 3 = 1795. The
    // height of 2 is untouched.
    wide[18] = '\x07'; // 1795 pixels wide, as the header says
    struct Row
    {
        const char* what;
        std::string bytes;
        bool listed;
        const wchar_t* logged;
        // Blobs the pack writer refuses, stored as another program could.
        const char* stored;
    };
    // 1048577 is 1 MiB plus one byte, the smallest size over the limit. The row without bytes has
    // to stay last, because the check after the loop reads the repository as that row left it.
    const std::vector<Row> rows = {
        {"garbage", "thumbnail bytes", false, nullptr, nullptr},
        {"a cut PNG", kPngThumbnail.substr(0, 40), false, nullptr, nullptr},
        {"over 1024 pixels wide", wide, false, L"Refused a thumbnail of 1795 x 2 pixels", nullptr},
        {"over 1 MiB", kPngThumbnail, false, L"Refused a thumbnail of 1048577 bytes", "zeroblob(1048577)"},
        {"no bytes", kPngThumbnail, true, nullptr, "zeroblob(0)"},
    };
    for (const Row& row : rows)
    {
        WriteWithThumbnail(row.bytes);
        // The pack is written with a good thumbnail first and the blob replaced afterwards, so the
        // query meets data the writer would not have stored.
        if (row.stored != nullptr)
        {
            ASSERT_TRUE(File().Change(std::string("UPDATE Asset SET ThumbnailFile = ") + row.stored +
                                      " WHERE Signature = 'ASSET00001';"));
        }
        const std::vector<std::wstring> assets = Assets(L"[dog]", 0x10100);
        EXPECT_EQ(assets, row.listed ? (std::vector<std::wstring>{L"ASSET00001", L"ASSET00002"})
                                     : std::vector<std::wstring>{L"ASSET00002"})
            << row.what;
        if (row.logged != nullptr)
        {
            // Each expected message names its own size and each row makes one query, so exactly
            // one entry must match even though the log runs on through all the rows.
            EXPECT_EQ(Logged(row.logged), 1u) << row.what;
        }
    }
    YDKPtr<YOSList> listed;
    ASSERT_TRUE(AssetBase()->GetAssets(L"[dog]", 0x10100, 0, L"en_us", &listed));
    YDKPtr<YGSImage> none;
    // The asset is listed, but asking for its thumbnail returns false. Callers must check that
    // result before they use the image.
    EXPECT_FALSE(ElementsOf<YICAssetData>(listed).front()->GetThumbnail(&none));
}

TEST_F(AssetBaseTest, EachQueryHandsOutThumbnailsOfItsOwn)
{
    YDKPtr<YOSList> first;
    YDKPtr<YOSList> second;
    ASSERT_TRUE(AssetBase()->GetAssets(L"[dog]", 0x10100, 0, L"en_us", &first));
    ASSERT_TRUE(AssetBase()->GetAssets(L"[dog]", 0x10100, 0, L"en_us", &second));
    YDKPtr<YGSImage> a;
    YDKPtr<YGSImage> b;
    ASSERT_TRUE(ElementsOf<YICAssetData>(first).front()->GetThumbnail(&a));
    ASSERT_TRUE(ElementsOf<YICAssetData>(second).front()->GetThumbnail(&b));
    // Different objects with equal content: nothing is shared between two results, so changing or
    // releasing one image leaves the other alone. Compare returns 0 for equal pictures.
    EXPECT_NE(a.Get(), b.Get());
    EXPECT_EQ(a->Compare(b.Get()), 0) << "equal pictures";
}

// Each missing piece gives a plain false: the serializers, the asset, or the place for the result.
// The object pointer stays null after a failure, so a caller can test either one.
TEST_F(AssetBaseTest, LoadingAnAssetsObjectNeedsADataFileAndTheSerializers)
{
    YDKPtr<YOSList> assets;
    ASSERT_TRUE(AssetBase()->GetAssets(L"[dog]", 0x10100, 0, L"en_us", &assets));
    YDKPtr<YOMObject> object;
    // This core has no object model: no serializer manager.
    EXPECT_FALSE(AssetBase()->LoadAssetObject(ElementsOf<YICAssetData>(assets).front(), &object));
    EXPECT_TRUE(object.IsNull());
    EXPECT_FALSE(AssetBase()->LoadAssetObject(nullptr, &object));
    EXPECT_FALSE(AssetBase()->LoadAssetObject(ElementsOf<YICAssetData>(assets).front(), nullptr));
}
} // namespace
} // namespace contenttest
