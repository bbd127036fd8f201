// Content packs described as data, written through the content database in
// the order an import writes them, and packs of any size generated from a
// few counts. Shared by the tests, their peer program and the benchmark.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "YDKGlobals.h"
#include "YICDatabase.h"

namespace contenttest
{
struct TestSubject
{
    std::wstring name;
    int32_t major = 1;
    int32_t minor = 1;
    std::vector<std::wstring> locales;
};

struct TestTranslation
{
    std::wstring locale;
    std::wstring text;
    std::wstring translated;
    std::wstring plural;
};

struct TestTag
{
    std::wstring value;
    int32_t defaultAsset = 0;
    int32_t userDefined = 0;
};

struct TestAsset
{
    std::wstring signature;
    std::wstring name;
    std::wstring primary = L"OBJECT";
    std::wstring secondary = L"IMAGE";
    std::wstring tertiary = L"PHOTOGRAPH";
    std::vector<TestTag> tags;
    std::wstring nameOverride;
    std::wstring localeOverride;
    std::wstring source;
    int32_t access = 0;
    std::string thumbnail = "thumbnail bytes";
};

struct TestGroup
{
    std::wstring name;
    std::vector<std::wstring> assets;
    std::vector<std::wstring> tags;
};

struct TestFact
{
    std::wstring subject;
    std::wstring entity;
    std::wstring attribute;
    std::wstring value;
    int32_t ageMin = 5;
    int32_t ageMax = 7;
    int32_t negate = 0;
};

struct TestPack
{
    std::wstring name;
    std::wstring version = L"1.0";
    std::wstring date = L"2024-03-01";
    std::vector<TestSubject> subjects;
    std::vector<TestTranslation> translations;
    std::vector<TestAsset> assets;
    std::vector<TestGroup> groups;
    std::vector<TestFact> facts;
};

inline YICContentPackDTO::YICAssetDataDTO* NewAsset(const TestAsset& source)
{
    YICContentPackDTO::YICAssetDataDTO* asset = new YICContentPackDTO::YICAssetDataDTO();
    asset->Signature = source.signature.c_str();
    asset->Name = source.name.c_str();
    asset->Type.NamePrimary = source.primary.c_str();
    asset->Type.NameSecondary = source.secondary.c_str();
    asset->Type.NameTertiary = source.tertiary.c_str();
    asset->NameOverride = source.nameOverride.c_str();
    asset->LocaleOverride = source.localeOverride.c_str();
    asset->Source = source.source.c_str();
    asset->AccessControl = source.access;
    if (!source.thumbnail.empty())
        g_oObjectFactory->CreateData(source.thumbnail.data(), static_cast<uint32_t>(source.thumbnail.size()), 0,
                                     &asset->Thumbnail);
    asset->BuildDataLocation();
    return asset;
}

// Writes the pack's rows inside the caller's transaction; "" on success,
// else the step that failed. Any database with YICDatabase's writes will do.
template <class Database> std::string WritePack(Database& db, const TestPack& pack)
{
    YICPackRecord record;
    record.Name = pack.name.c_str();
    record.Version = pack.version.c_str();
    record.Date = pack.date.c_str();
    if (!db.AddContentPack(record))
        return "AddContentPack";
    if (!db.GetContentPackID(pack.name.c_str(), record.ID))
        return "GetContentPackID";
    YICPackMapRecord map;
    map.IDPack = record.ID;

    for (const TestSubject& subject : pack.subjects)
    {
        YICSubjectRecord row;
        row.Name = subject.name.c_str();
        row.IDMajor = subject.major;
        row.IDMinor = subject.minor;
        if (!db.AddSubject(row))
            return "AddSubject";
        for (const std::wstring& locale : subject.locales)
        {
            row.LocaleID = locale.c_str();
            if (!db.AddSubjectLanguage(row))
                return "AddSubjectLanguage";
        }
    }

    for (const TestTranslation& translation : pack.translations)
    {
        YICLanguageRecord language;
        language.LocaleID = translation.locale.c_str();
        if (!db.GetPackLanguageID(record.ID, language))
        {
            if (!db.AddLanguage(language) || !db.GetLanguageID(translation.locale.c_str(), language))
                return "AddLanguage";
            map.ID = language.ID;
            if (!db.AddLanguagePackMap(map))
                return "AddLanguagePackMap";
        }
        YICTranslationRecord row;
        row.IDLanguage = language.ID;
        row.DefaultText = translation.text.c_str();
        row.TranslatedText = translation.translated.c_str();
        row.TranslatedTextPlural = translation.plural.c_str();
        if (!db.AddText(row) || !db.GetTextID(translation.text.c_str(), row.IDText))
            return "AddText";
        if (!db.AddTranslation(row) || !db.GetTranslationID(row.IDLanguage, row.IDText, map.ID))
            return "AddTranslation";
        if (!db.AddTranslationPackMap(map))
            return "AddTranslationPackMap";
    }

    for (const TestAsset& source : pack.assets)
    {
        YDKPtr<YICContentPackDTO::YICAssetDataDTO> asset;
        asset.Attach(NewAsset(source));
        if (!db.AddAsset(*asset))
            return "AddAsset";
        if (!db.GetAssetID(source.signature.c_str(), map.ID))
            return "GetAssetID";
        if (!db.AddAssetPackMap(map))
            return "AddAssetPackMap";
        for (const TestTag& tag : source.tags)
        {
            YICContentPackDTO::YICAssetTagDTO row;
            row.Value = tag.value.c_str();
            row.DefaultAsset = tag.defaultAsset;
            row.UserDefined = tag.userDefined;
            if (!db.AddAssetTag(map.ID, row))
                return "AddAssetTag";
        }
    }

    for (const TestGroup& group : pack.groups)
    {
        YICAssetGroupRecord row;
        row.Name = group.name.c_str();
        if (!db.AddAssetGroup(row) || !db.GetAssetGroupID(0, group.name.c_str(), row))
            return "AddAssetGroup";
        map.ID = row.ID;
        if (!db.AddGroupPackMap(map))
            return "AddGroupPackMap";
        for (const std::wstring& signature : group.assets)
        {
            YICGroupAssetRecord member;
            member.IDGroup = row.ID;
            if (!db.GetAssetID(signature.c_str(), member.IDAsset) || !db.AddGroupAssetMap(member))
                return "AddGroupAssetMap";
        }
        for (const std::wstring& value : group.tags)
        {
            YICContentPackDTO::YICAssetTagDTO tag;
            tag.Value = value.c_str();
            if (!db.AddGroupTag(row.ID, tag))
                return "AddGroupTag";
        }
    }

    for (const TestFact& source : pack.facts)
    {
        YICContentPackDTO::YICFactDTO fact;
        fact.Subject = source.subject.c_str();
        fact.Entity.Name = source.entity.c_str();
        fact.Attribute.Name = source.attribute.c_str();
        fact.Value.Name = source.value.c_str();
        fact.AgeMin = source.ageMin;
        fact.AgeMax = source.ageMax;
        fact.Negate = source.negate;
        if (!db.AddEntity(fact.Entity) || !db.AddAttribute(fact.Attribute) || !db.AddValue(fact.Value))
            return "AddEntity";
        if (!db.AddFact(fact))
            return "AddFact";
        if (!db.GetFactID(source.subject.c_str(), source.entity.c_str(), source.attribute.c_str(), source.value.c_str(),
                          source.ageMin, source.ageMax, source.negate, map.ID))
            return "GetFactID";
        if (!db.AddFactPackMap(map))
            return "AddFactPackMap";
    }
    return "";
}

// Begins, reads the installed pack of the name, writes and commits; rolls
// back on any failure.
template <class Database> std::string WritePackInTransaction(Database& db, const TestPack& pack)
{
    if (!db.BeginTransaction())
        return "BeginTransaction";
    YICPackRecord installed;
    installed.Name = pack.name.c_str();
    std::string failed = db.GetContentPack(installed) ? WritePack(db, pack) : "GetContentPack";
    if (failed.empty() && !db.CommitTransaction())
        failed = "CommitTransaction";
    if (!failed.empty())
        db.RollbackTransaction();
    return failed;
}

// The counts of a generated pack.
struct PackShape
{
    int facts = 1000;
    int entities = 500;
    int attributes = 20;
    int valuesPerAttribute = 10;
    int languages = 3;
    int assets = 50;
    int subjects = 4;
    // With a depth, every entity but the first is a kind of another ("isa"),
    // in a tree of at most that many levels below the first.
    int isaDepth = 0;
};

inline std::wstring Numbered(const wchar_t* format, int number)
{
    wchar_t text[64];
    std::swprintf(text, 64, format, number);
    return text;
}

// Facts spread over the subjects, entities and attributes; each attribute
// has its own values, named in every language; assets carry one of twenty
// tags. The same shape always gives the same pack.
inline TestPack GeneratePack(const std::wstring& name, const PackShape& shape)
{
    static const wchar_t* const kLocales[] = {L"en_us", L"fr_fr", L"de_de", L"es_es", L"it_it"};
    const int languages = shape.languages < 5 ? shape.languages : 5;
    TestPack pack;
    pack.name = name;
    for (int s = 0; s < shape.subjects; ++s)
    {
        TestSubject subject;
        subject.name = Numbered(L"Subject%d", s);
        subject.minor = s + 1;
        for (int l = 0; l < languages; ++l)
            subject.locales.push_back(kLocales[l]);
        pack.subjects.push_back(subject);
    }
    for (int a = 0; a < shape.attributes; ++a)
        for (int v = -1; v < shape.valuesPerAttribute; ++v)
        {
            const std::wstring text =
                v < 0 ? Numbered(L"attribute%03d", a) : Numbered(L"value%05d", a * shape.valuesPerAttribute + v);
            for (int l = 0; l < languages; ++l)
                pack.translations.push_back({kLocales[l], text, std::wstring(kLocales[l]) + L" " + text, L""});
        }
    for (int i = 0; i < shape.assets; ++i)
    {
        TestAsset asset;
        asset.signature = Numbered(L"GEN%07dA", i);
        asset.name = Numbered(L"Asset %d", i);
        asset.tags.push_back({Numbered(L"tag%02d", i % 20), i % 20 == i ? 1 : 0, 0});
        asset.thumbnail.assign(256, static_cast<char>('a' + i % 26));
        pack.assets.push_back(asset);
    }
    for (int i = 0; i < shape.facts; ++i)
    {
        TestFact fact;
        fact.subject = Numbered(L"Subject%d", i % shape.subjects);
        fact.entity = Numbered(L"entity%05d", i % shape.entities);
        const int attribute = i % shape.attributes;
        fact.attribute = Numbered(L"attribute%03d", attribute);
        fact.value = Numbered(L"value%05d",
                              attribute * shape.valuesPerAttribute + (i / shape.attributes) % shape.valuesPerAttribute);
        const int round = i / shape.attributes;
        fact.ageMin = 3 + round % 8;
        fact.ageMax = fact.ageMin + round % 5;
        pack.facts.push_back(fact);
    }
    if (shape.isaDepth > 0 && shape.entities > 1)
    {
        // Entity i's parent is (i - 1) / b: the least b whose complete tree
        // of that depth holds every entity.
        int branching = 2;
        const auto Holds = [&](int b) {
            long level = 1;
            long total = 1;
            for (int d = 0; d < shape.isaDepth && total < shape.entities; ++d)
                total += (level *= b);
            return total >= shape.entities;
        };
        while (!Holds(branching))
            ++branching;
        // The parents are values of isa: named in every language, as
        // attributes and values are.
        for (int l = 0; l < languages; ++l)
        {
            pack.translations.push_back({kLocales[l], L"isa", std::wstring(kLocales[l]) + L" isa", L""});
            for (int i = 0; i < shape.entities; ++i)
            {
                const std::wstring text = Numbered(L"entity%05d", i);
                pack.translations.push_back({kLocales[l], text, std::wstring(kLocales[l]) + L" " + text, L""});
            }
        }
        for (int i = 1; i < shape.entities; ++i)
        {
            TestFact fact;
            fact.subject = Numbered(L"Subject%d", i % shape.subjects);
            fact.entity = Numbered(L"entity%05d", i);
            fact.attribute = L"isa";
            fact.value = Numbered(L"entity%05d", (i - 1) / branching);
            fact.ageMin = 3;
            fact.ageMax = 13;
            pack.facts.push_back(fact);
        }
    }
    return pack;
}
} // namespace contenttest
