// The engine's tests without a repository: a core of the test process with
// the kit bound and the content model's item factory, items named as a
// repository names them, a knowledge base that answers facts, subjects,
// ages, attributes and values from tables, an asset base that answers a
// number of tagged pictures per entity (and a repository that counts its
// openings), and the sequence number a data service would give.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "RecordingLogger.h"
#include "TestInstallation.h"
#include "YDKCounted.h"
#include "YDKGlobals.h"
#include "YDKObject.h"
#include "YDKServices.h"
#include "YICActivityTypes.h"
#include "YICCatalogServices.h"
#include "YICContentModel.h"
#include "YICInferenceEngine.h"

namespace wizardtest
{
// The elements of a core collection in its order, not retained.
template <class T> std::vector<T*> ElementsOf(YOSCollection* collection)
{
    std::vector<T*> elements;
    YDKPtr<YOSEnumeration> walk;
    if (collection == nullptr || !collection->CreateEnumeration(&walk))
        return elements;
    while (walk->HasMore())
    {
        YOSInterface* element = nullptr;
        walk->GetNext(&element);
        elements.push_back(static_cast<T*>(element));
    }
    return elements;
}

// A new list of the elements, in order.
template <class T> YDKPtr<YOSList> ListOf(const std::vector<T*>& elements)
{
    YDKPtr<YOSList> list;
    g_oObjectFactory->CreateList(&list);
    for (T* element : elements)
        list->AddTail(element);
    return list;
}
inline YDKPtr<YOSList> ListOf(std::initializer_list<YOSInterface*> elements)
{
    return ListOf(std::vector<YOSInterface*>(elements));
}

// A reference to an item, as a saved activity names it.
inline YIC_ACTIVITY_ITEM_DTO Reference(const wchar_t* name, const wchar_t* signature = L"")
{
    YIC_ACTIVITY_ITEM_DTO reference;
    reference.name = name;
    reference.signature = signature;
    return reference;
}

// The references boxed in an array, as a saved activity holds them.
inline YDKPtr<YOSArray> References(const std::vector<YIC_ACTIVITY_ITEM_DTO>& references)
{
    YDKPtr<YOSArray> array;
    g_oObjectFactory->CreateArray(&array);
    for (const YIC_ACTIVITY_ITEM_DTO& reference : references)
    {
        YDKPtr<YDKObject<YIC_ACTIVITY_ITEM_DTO>> box;
        box.Attach(new YDKObject<YIC_ACTIVITY_ITEM_DTO>(reference));
        array->Add(box.Get());
    }
    return array;
}

inline std::wstring KeyOf(YICItem* item)
{
    return YICItemKey(item).GetBuffer();
}

// The items' keys in order, joined by blanks.
inline std::wstring Keys(YOSCollection* items)
{
    std::wstring keys;
    for (YICItem* item : ElementsOf<YICItem>(items))
        keys += (keys.empty() ? L"" : L" ") + KeyOf(item);
    return keys;
}

// Ids as a repository gives them: one id per entity name and one per value
// name, whatever the attribute, in separate ranges.
class ItemMaker
{
public:
    explicit ItemMaker(YICItemFactory* factory) : m_factory(factory) {}

    YDKPtr<YICItem> Entity(const std::wstring& key, int32_t id = 0)
    {
        return Make(YIC_ITEM_ENTITY, key, id != 0 ? id : IdOf(m_entities, key, 1000));
    }
    YDKPtr<YICItem> Attribute(const std::wstring& key) { return Make(YIC_ITEM_ATTRIBUTE, key, IdOf(m_attributes, key, 100)); }
    YDKPtr<YICItem> Value(const std::wstring& key) { return Make(YIC_ITEM_VALUE, key, IdOf(m_values, key, 5000)); }
    YDKPtr<YOSList> List(const std::vector<YDKPtr<YICItem>>& items)
    {
        YDKPtr<YOSList> list;
        g_oObjectFactory->CreateList(&list);
        for (const YDKPtr<YICItem>& item : items)
            list->AddTail(item.Get());
        return list;
    }
    YICItemFactory* Factory() const { return m_factory; }

private:
    static int32_t IdOf(std::map<std::wstring, int32_t>& ids, const std::wstring& key, int32_t base)
    {
        const auto found = ids.find(key);
        if (found != ids.end())
            return found->second;
        const int32_t id = base + int32_t(ids.size()) * 7;
        ids[key] = id;
        return id;
    }
    YDKPtr<YICItem> Make(int32_t type, const std::wstring& key, int32_t id)
    {
        YDKPtr<YICItem> item;
        if (type == YIC_ITEM_ENTITY)
            m_factory->CreateEntity(id, nullptr, &item);
        else if (type == YIC_ITEM_ATTRIBUTE)
            m_factory->CreateAttribute(id, nullptr, &item);
        else
            m_factory->CreateValue(id, nullptr, &item);
        item->SetProperty(YIC_PROPERTY_KEY, key.c_str());
        item->SetProperty(L"en_us", (L"en " + key).c_str());
        item->SetExtendedProperty(YIC_PROPERTY_KEY, key.c_str());
        item->SetExtendedProperty(L"en_us", (L"en " + key + L"s").c_str());
        return item;
    }

    YICItemFactory* m_factory;
    std::map<std::wstring, int32_t> m_entities;
    std::map<std::wstring, int32_t> m_attributes;
    std::map<std::wstring, int32_t> m_values;
};

// One fact of a table; an entity id other than 0 makes a second entity of
// the same name, and `named` an attribute the fact names other than the one
// asked for.
struct FactRow
{
    FactRow(std::wstring entityKey, std::wstring attributeKey, std::wstring valueKey, bool isNegated = false,
            int32_t id = 0, std::wstring namedKey = std::wstring())
        : entity(std::move(entityKey)), attribute(std::move(attributeKey)), value(std::move(valueKey)),
          negated(isNegated), entityID(id), named(std::move(namedKey))
    {
    }
    std::wstring entity;
    std::wstring attribute;
    std::wstring value;
    bool negated = false;
    int32_t entityID = 0;
    std::wstring named;
};

// Hands out a new fact list per question, with new items each time, as the
// local repository does.
class FakeKnowledgeBase final : public YDKCounted<YICKnowledgeBase>
{
public:
    FakeKnowledgeBase(ItemMaker& maker, std::vector<FactRow> rows) : m_maker(maker), m_rows(std::move(rows)) {}

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YICKnowledgeBase>(this, id, out);
    }
    YOSBOOL GetSubjects(const wchar_t*, int32_t, int32_t, YOSList** out) override
    {
        *out = nullptr;
        if (subjects.empty())
            return 0;
        g_oObjectFactory->CreateList(out);
        for (const std::wstring& subject : subjects)
        {
            YDKPtr<YOSString> text;
            g_oObjectFactory->CreateString(subject.c_str(), &text);
            (*out)->AddTail(text.Get());
        }
        return 1;
    }
    YOSBOOL GetAges(const wchar_t*, YOSArray** out) override
    {
        *out = nullptr;
        if (ages.empty())
            return 0;
        g_oObjectFactory->CreateArray(out);
        for (unsigned int age : ages)
        {
            YDKPtr<YDKObject<unsigned int>> box;
            box.Attach(new YDKObject<unsigned int>(age));
            (*out)->Add(box.Get());
        }
        return 1;
    }
    // The attributes' keys answered with attributesCode.
    int32_t GetAttributes(const wchar_t*, const wchar_t*, int32_t minAge, int32_t maxAge, int32_t,
                          YOSList** out) override
    {
        ++m_nAttributeQuestions;
        m_ages = {minAge, maxAge};
        *out = nullptr;
        g_oObjectFactory->CreateList(out);
        for (const std::wstring& key : attributes)
            (*out)->AddTail(m_maker.Attribute(key).Get());
        return attributesCode;
    }
    // The values listed for the attribute's key.
    YOSBOOL GetAttributeValues(const wchar_t*, const wchar_t*, int32_t, int32_t, YICItem* attribute,
                               YOSList** out) override
    {
        *out = nullptr;
        const auto found = values.find(KeyOf(attribute));
        if (found == values.end())
            return 0;
        g_oObjectFactory->CreateList(out);
        for (const std::wstring& key : found->second)
            (*out)->AddTail(m_maker.Value(key).Get());
        return 1;
    }
    YOSBOOL GetFacts(const wchar_t*, YICItem* entity, YICItem* attribute, YICItem* value, const wchar_t*,
                     int32_t minAge, int32_t maxAge, YOSList** out) override
    {
        *out = nullptr;
        const std::wstring key = KeyOf(attribute);
        m_asked.push_back(key);
        m_ages = {minAge, maxAge};
        if (entity != nullptr || value != nullptr || key == m_failing)
            return 0;
        g_oObjectFactory->CreateList(out);
        for (const FactRow& row : m_rows)
            if (row.attribute == key)
            {
                YDKPtr<YICFact> fact;
                const YDKPtr<YICItem> named = row.named.empty() ? YDKPtr<YICItem>(attribute)
                                                                : m_maker.Attribute(row.named);
                m_maker.Factory()->CreateFact(int32_t(m_asked.size()), m_maker.Entity(row.entity, row.entityID),
                                              named.Get(), m_maker.Value(row.value), L"SCIENCE", 5, 13,
                                              row.negated ? 1 : 0, nullptr, &fact);
                (*out)->AddTail(fact.Get());
            }
        for (uint32_t i = 0; i < m_copies && m_copied != nullptr; ++i)
            (*out)->AddTail(m_copied);
        return 1;
    }
    YOSBOOL GetEntities(const wchar_t*, YICItem*, YICItem*, const wchar_t*, int32_t, int32_t, YOSList**) override
    {
        return 0;
    }
    YOSBOOL GetRepository(YICRepository** out) override
    {
        *out = nullptr;
        return 0;
    }

    // The attribute keys asked for, in order.
    const std::vector<std::wstring>& Asked() const { return m_asked; }
    // How often the attributes were asked for, and the ages of the last
    // question.
    int AttributeQuestions() const { return m_nAttributeQuestions; }
    std::pair<int32_t, int32_t> LastAges() const { return m_ages; }

    std::vector<std::wstring> subjects;
    std::vector<unsigned int> ages;
    std::vector<std::wstring> attributes;
    int32_t attributesCode = YIC_ATTRIBUTES_NONE;
    std::map<std::wstring, std::vector<std::wstring>> values;
    // Questions for this attribute fail.
    void FailFor(const std::wstring& key) { m_failing = key; }
    // Every answer also holds this element so many times.
    void AddCopies(YOSInterface* element, uint32_t copies)
    {
        m_copied = element;
        m_copies = copies;
    }

private:
    ItemMaker& m_maker;
    std::vector<FactRow> m_rows;
    std::vector<std::wstring> m_asked;
    std::wstring m_failing;
    YOSInterface* m_copied = nullptr;
    uint32_t m_copies = 0;
    int m_nAttributeQuestions = 0;
    std::pair<int32_t, int32_t> m_ages{0, 0};
};

// A repository that only counts how often it was opened and closed.
class FakeRepository final : public YDKCounted<YICRepository>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YICRepository>(this, id, out);
    }
    int32_t Open() override
    {
        ++opened;
        return opens ? 0 : 1;
    }
    int32_t Close() override
    {
        ++closed;
        return 0;
    }
    YOSBOOL IsOpen() override { return opened > closed; }
    YOSBOOL GetName(YOSString** out) override
    {
        *out = nullptr;
        return 0;
    }
    int32_t GetType() override { return YIC_LOCAL_REPOSITORY_TYPE; }
    YOSBOOL GetAssetBase(YICAssetBase** out) override
    {
        *out = nullptr;
        return 0;
    }
    YOSBOOL GetKnowledgeBase(YICKnowledgeBase** out) override
    {
        *out = nullptr;
        return 0;
    }
    YOSBOOL ImportContentPack(const wchar_t*, YICImportProgressCallback) override { return 0; }
    YOSBOOL ExportContentPack(int32_t, int32_t, int32_t) override { return 0; }

    bool opens = true;
    int opened = 0;
    int closed = 0;
};

// Answers "[key]" with the entity's number of pictures, signed "key-1",
// "key-2" ...; counts the questions.
class FakeAssetBase final : public YDKCounted<YICAssetBase>
{
public:
    FakeAssetBase(YICItemFactory* factory, std::map<std::wstring, int> pictures)
        : m_factory(factory), m_pictures(std::move(pictures))
    {
    }

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YICAssetBase>(this, id, out);
    }
    // The repository given with SetRepository.
    YOSBOOL GetRepository(YICRepository** out) override { return YDKHandOut(m_repository.Get(), out); }
    YOSBOOL LoadAssetObject(YICAssetData*, YOMObject** out) override
    {
        *out = nullptr;
        return 0;
    }
    YOSBOOL GetAssets(const wchar_t* tag, uint32_t type, int32_t, const wchar_t*, YOSList** out) override
    {
        *out = nullptr;
        m_tags.push_back(tag);
        if (type != YIC_ACTIVITY_PICTURE_TYPE)
            return 0;
        g_oObjectFactory->CreateList(out);
        const std::wstring text(tag);
        const auto found = m_pictures.find(text.size() > 2 ? text.substr(1, text.size() - 2) : text);
        for (int i = 1; found != m_pictures.end() && i <= found->second; ++i)
        {
            YDKPtr<YICAssetData> asset;
            m_factory->CreateAssetData(int32_t(m_tags.size()) * 100 + i, type, L"", nullptr, &asset);
            asset->SetSignature((found->first + L"-" + std::to_wstring(i)).c_str());
            (*out)->AddTail(asset.Get());
        }
        return 1;
    }
    const std::vector<std::wstring>& Tags() const { return m_tags; }
    void SetRepository(YICRepository* repository) { m_repository.Assign(repository); }

private:
    YDKPtr<YICRepository> m_repository;
    YICItemFactory* m_factory;
    std::map<std::wstring, int> m_pictures;
    std::vector<std::wstring> m_tags;
};

// The number a data service would raise at each rebuild.
class FakeSequence final : public YICActivitySequenceSource
{
public:
    int32_t GetSequenceNumber() override { return number; }
    int32_t number = 1;
};

// A core of the test process with the kit bound, the item factory
// registered and the kit's logger recording.
class EngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_core.reset(new yoreltest::TestCore());
        ASSERT_TRUE(YDKBindCoreServices(m_core->Root(), nullptr));
        m_factory.Attach(new YICItemFactoryImpl());
        ASSERT_TRUE(m_core->Root()->RegisterInterface(IID_YICItemFactory, m_factory.Get()));
        m_maker.reset(new ItemMaker(m_factory.Get()));
        m_pKitLogger = g_oDebug.Get();
        g_oDebug.Attach(&m_log);
    }
    void TearDown() override
    {
        g_oDebug.Detach();
        m_maker.reset();
        m_core->Root()->UnregisterInterface(IID_YICItemFactory);
        m_factory.Release();
        YDKReleaseCoreServices();
        m_core.reset();
        EXPECT_EQ(YICInferenceEngineImpl::GetLiveNodeCount(), 0) << "every engine's nodes are gone";
    }

    size_t Logged(const std::wstring& text) { return m_log.Count(text); }
    // The kit's own logger from here on, which writes the process's log ring.
    void UseLogRing()
    {
        g_oDebug.Detach();
        g_oDebug.Assign(m_pKitLogger);
    }

    std::unique_ptr<yoreltest::TestCore> m_core;
    YDKPtr<YICItemFactory> m_factory;
    std::unique_ptr<ItemMaker> m_maker;
    yoreltest::RecordingLogger m_log;
    YOSDebug* m_pKitLogger = nullptr;
};
} // namespace wizardtest
