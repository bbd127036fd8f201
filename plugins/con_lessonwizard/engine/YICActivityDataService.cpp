// The activity data service, the selection it keeps and the chosen topics.
#include "YICActivityDataService.h"

#include <algorithm>
#include <climits>
#include <unordered_set>

#include "YDKGlobals.h"
#include "YDKObject.h"
#include "YICCollectionWalk.h"
#include "YICInferenceEngine.h"

// Tags the lines logged here with the service's name, so that the callers give just the level, the
// format and its arguments.
#define YIC_SERVICE_LOG(level, ...) YIC_WIZARD_LOG("YICActivityDataService", level, __VA_ARGS__)

namespace
{
// Key by which GetAttributes and GetIsaAttribute recognise the attribute that drives the
// inference. The comparison is on the key, not on a translated name, so it holds in any locale.
constexpr const wchar_t* kIsa = L"isa";

// Wraps the items in a new list in the same order. The result is null when no list can be made, so
// callers test it before use.
YDKPtr<YOSList> ItemList(const std::vector<YDKPtr<YICItem>>& items)
{
    YDKPtr<YOSList> list = YICNewList();
    if (!list.IsNull())
        for (const YDKPtr<YICItem>& item : items)
            list->AddTail(item.Get());
    return list;
}

// The items each once (by id), those without key left out with a line.
std::vector<YDKPtr<YICItem>> KeyedOnce(const std::vector<YDKPtr<YICItem>>& items, const wchar_t* what)
{
    // The vector carries the order and the set only answers whether an id was seen. Ids 7, 3, 7
    // therefore come out as 7, 3: the first appearance wins, and a repeat is dropped without a log
    // line.
    std::vector<YDKPtr<YICItem>> kept;
    std::unordered_set<int32_t> seen;
    for (const YDKPtr<YICItem>& item : items)
    {
        // The key test comes before the id is recorded, so an item without key never blocks a
        // later item that has the same id and a key.
        if (YICItemKey(item).IsEmpty())
        {
            YIC_SERVICE_LOG(YOS_LOG_ERROR, L"%ls without key left out [id=%d]\n", what, int(item->GetID()));
            continue;
        }
        if (seen.insert(item->GetID()).second)
            kept.push_back(item);
    }
    return kept;
}

// The selection stores ages unsigned while the knowledge base and the inference engine take signed
// ones. A plain cast of 4294967295 would arrive as -1; here it becomes INT32_MAX, so a range that
// is open at the top stays open.
int32_t ClampedAge(uint32_t age)
{
    return age > uint32_t(INT32_MAX) ? INT32_MAX : int32_t(age);
}

// With isNot false the filter asks for the value; with isNot true it asks for its absence. Only
// the partial intersect uses the second form.
YDKPtr<YICActivityBucketFilter> NewFilter(YICItem* attribute, YICItem* value, bool isNot)
{
    YDKPtr<YICActivityBucketFilter> filter;
    filter.Attach(new YICActivityBucketFilter(attribute, value, isNot));
    return filter;
}

// One chosen topic as the buckets use it: its attribute and its values,
// each value once and none without key.
struct Topic
{
    YDKPtr<YICItem> attribute;
    // May be empty when the chosen values had no key. Such a topic adds nothing to DistinctValues,
    // but makes the product of a full intersect 0.
    std::vector<YDKPtr<YICItem>> values;
};

// The chosen topics; false, with the message, when an entry has no
// attribute or no values.
bool TopicsOf(YOSList* entries, const wchar_t* missing, std::vector<Topic>& topics)
{
    // The walk has no early exit: a return inside the lambda skips just one element. The flag
    // remembers the failure, and the topics gathered so far are then incomplete, so callers must
    // drop them when the result is false.
    bool complete = true;
    YICForEachElement(entries, [&](YOSInterface* element) {
        YDKPtr<YICAttrValues> entry;
        Topic topic;
        YDKPtr<YOSList> values;
        if (element == nullptr || !element->QueryInterface(IID_YICAttrValues, entry.Receive()) ||
            !entry->GetAttribute(&topic.attribute) || !entry->GetValues(&values))
        {
            complete = false;
            return;
        }
        // Duplicates are removed per entry here. The same attribute may still appear in two
        // entries, which DistinctValues settles for the NONE and PARTIAL builds.
        topic.values = KeyedOnce(YICElementsAs<YICItem>(values), L"Value");
        topics.push_back(topic);
    });
    if (!complete)
        YIC_SERVICE_LOG(YOS_LOG_ERROR, L"%ls", missing);
    return complete;
}

// Each attribute's value once over all topics, in order: a category chosen
// twice would hold nothing, each of its entities matching both.
std::vector<std::pair<YDKPtr<YICItem>, YDKPtr<YICItem>>> DistinctValues(const std::vector<Topic>& topics)
{
    std::vector<std::pair<YDKPtr<YICItem>, YDKPtr<YICItem>>> values;
    for (const Topic& topic : topics)
        for (const YDKPtr<YICItem>& value : topic.values)
        {
            // Attribute and value are compared as a pair. Value 9 under attribute 4 and value 9
            // under attribute 6 stay two categories, while a second (4, 9) is dropped. The linear
            // search keeps the order in which the values were chosen, which becomes the bucket
            // order.
            const bool listed = std::any_of(values.begin(), values.end(), [&](const auto& known) {
                return known.first->GetID() == topic.attribute->GetID() && known.second->GetID() == value->GetID();
            });
            if (!listed)
                values.emplace_back(topic.attribute, value);
        }
    return values;
}
} // namespace

uint32_t YICAppendListItems(YOSCollection* source, YOSList* target)
{
    // The count is the source's own and comes back even without a target, so a call with a null
    // target merely counts.
    if (source == nullptr)
        return 0;
    if (target != nullptr)
        YICForEachElement(source, [&](YOSInterface* element) { target->AddTail(element); });
    return source->GetCount();
}

// The values list is made once, here. If that fails the entry still exists, and AddValue and
// GetValues report it by returning 0.
YICAttrValues::YICAttrValues(YICItem* attribute) : m_oAttribute(attribute), m_oValues(YICNewList())
{
}

YICAttrValues::~YICAttrValues()
{
    m_oValues.Release();
    m_oAttribute.Release();
}

YOSBOOL YICAttrValues::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YICAttrValues>(this, id, out);
}

YOSBOOL YICAttrValues::AddValue(YICItem* value)
{
    if (m_oValues.IsNull())
        return 0;
    m_oValues->AddTail(value);
    return 1;
}

YOSBOOL YICAttrValues::GetAttribute(YICItem** out)
{
    return YDKHandOut(m_oAttribute.Get(), out);
}

YOSBOOL YICAttrValues::GetValues(YOSList** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (m_oValues.IsNull())
        return 0;
    // The caller gets its own list, so adding to or removing from it leaves this entry as it was.
    // The items themselves are shared between both lists.
    YDKPtr<YOSList> copy = YICNewList();
    if (copy.IsNull())
        return 0;
    YICAppendListItems(m_oValues, copy);
    *out = copy.Detach();
    return 1;
}

bool YICAttrValues::ContainsValue(int32_t id, YOSList* list)
{
    for (const YDKPtr<YICItem>& item : YICElementsAs<YICItem>(list))
        if (item->GetID() == id)
            return true;
    return false;
}

bool YICAttrValues::SameValues(YOSList* a, YOSList* b)
{
    // A missing list equals nothing, not even another missing one. Order plays no part: ids 3, 7
    // match 7, 3, since each id is merely looked up in the other list.
    if (a == nullptr || b == nullptr || a->GetCount() != b->GetCount())
        return false;
    for (const YDKPtr<YICItem>& item : YICElementsAs<YICItem>(a))
        if (!ContainsValue(item->GetID(), b))
            return false;
    return true;
}

bool YICAttrValues::IsEqual(YICAttrValues* other)
{
    if (other == this)
        return true;
    // Entries without an attribute can be equal only by being the same object, which the test
    // above has already answered.
    if (other == nullptr || m_oAttribute.IsNull() || other->m_oAttribute.IsNull() ||
        m_oAttribute->GetID() != other->m_oAttribute->GetID())
        return false;
    return SameValues(m_oValues, other->m_oValues);
}

// The base is built afresh instead of copied, because the reference count belongs to one object
// and the copy must start its own. Sharing the lists is enough for a snapshot as long as nobody
// changes them in place; SetSelectedTopics keeps to that by installing new lists.
YICActivitySelectedData::YICActivitySelectedData(const YICActivitySelectedData& other)
    : YDKCounted<YOSInterface>(), subjectKey(other.subjectKey), minAge(other.minAge), maxAge(other.maxAge),
      topicCount(other.topicCount), minValues(other.minValues), intersectType(other.intersectType),
      attributes(other.attributes), attributeValues(other.attributeValues)
{
}

bool YICActivitySelectedData::IsEqual(YICActivitySelectedData* other)
{
    if (other == this)
        return true;
    if (other == nullptr)
        return false;
    // The attributes list can be left out because SetSelectedTopics derives it from the same
    // entries as attributeValues. A setting added to this class that affects the buckets must be
    // compared here too, or LoadActivityData will keep buckets built from the old setting.
    return subjectKey == other->subjectKey && minAge == other->minAge && maxAge == other->maxAge &&
           topicCount == other->topicCount && minValues == other->minValues &&
           intersectType == other->intersectType && SameAttributeValues(other->attributeValues);
}

bool YICActivitySelectedData::SameAttributeValues(YOSList* other)
{
    // Before topics are first set the list is null. Two null lists are equal, but null and an
    // empty list are not.
    if (attributeValues.IsNull() || other == nullptr)
        return attributeValues.IsNull() && other == nullptr;
    if (attributeValues->GetCount() != other->GetCount())
        return false;
    // Entries of the other list still waiting for a partner. Taking each one out once it is
    // matched makes repeats count: A, A against A, B has equal counts, yet the second A finds only
    // B left and the lists differ.
    std::vector<YDKPtr<YICAttrValues>> unmatched;
    YICForEachElement(other, [&](YOSInterface* element) {
        YDKPtr<YICAttrValues> entry;
        if (element != nullptr && element->QueryInterface(IID_YICAttrValues, entry.Receive()))
            unmatched.push_back(entry);
    });
    bool same = true;
    YICForEachElement(attributeValues, [&](YOSInterface* element) {
        YDKPtr<YICAttrValues> entry;
        // After the first mismatch the remaining elements fall through here at once, since the
        // walk itself cannot be stopped.
        if (!same || element == nullptr || !element->QueryInterface(IID_YICAttrValues, entry.Receive()))
        {
            same = false;
            return;
        }
        const auto partner = std::find_if(unmatched.begin(), unmatched.end(),
                                          [&](const YDKPtr<YICAttrValues>& candidate) {
                                              return entry->IsEqual(candidate);
                                          });
        if (partner == unmatched.end())
            same = false;
        else
            unmatched.erase(partner);
    });
    return same;
}

YICActivityDataService::YICActivityDataService(const wchar_t* locale, YICKnowledgeBase* knowledge,
                                               YICAssetBase* assets, YICRandom* random)
    : m_locale(locale), m_oKnowledge(knowledge), m_oAssets(assets), m_oRandom(random)
{
    // A null generator is replaced at once, so the bucket list is always given one.
    if (m_oRandom.IsNull())
        m_oRandom.Attach(new YICRandom());
    // The selection exists from here until the destructor, which is why the other methods use
    // m_oSelection without a null test. The snapshot in contrast stays null until a build
    // succeeds.
    m_oSelection.Attach(new YICActivitySelectedData());
}

YICActivityDataService::~YICActivityDataService()
{
    EmptyMaps();
    m_oBucketList.Release();
    m_oSnapshot.Release();
    m_oSelection.Release();
    m_oIsa.Release();
    m_oRandom.Release();
    m_oAssets.Release();
    m_oKnowledge.Release();
    m_locale.Clear();
}

// The three maps describe one build and must be emptied together. The two item maps have raw
// pointers as keys, and each keeps the other's keys alive: one holds the items, the other the
// handles. Clearing only one of them would leave dangling keys in the other.
void YICActivityDataService::EmptyMaps()
{
    m_buckets.clear();
    m_itemsOfDAOs.clear();
    m_daosOfItems.clear();
}

YOSBOOL YICActivityDataService::GetSubjects(YOSList** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YDKPtr<YOSList> subjects;
    if (m_oKnowledge.IsNull() || !m_oKnowledge->GetSubjects(m_locale.GetBuffer(), 0, 0, &subjects) ||
        subjects.IsNull())
        return 0;
    YDKPtr<YOSList> kept = YICNewList();
    if (kept.IsNull())
        return 0;
    // A vector searched in order is used because the subjects are compared by text and kept in the
    // order of the answer.
    std::vector<std::wstring> seen;
    YICForEachElement(subjects, [&](YOSInterface* element) {
        YDKPtr<YOSString> subject;
        if (element == nullptr || !element->QueryInterface(IID_YOSString, subject.Receive()))
            return;
        const std::wstring key = subject->GetBuffer();
        if (key.empty())
        {
            // A subject without key is worth a log line because it could not be chosen: SetSubject
            // works by key. A repeated key is skipped silently.
            YIC_SERVICE_LOG(YOS_LOG_ERROR, L"Subject without key left out\n");
            return;
        }
        if (std::find(seen.begin(), seen.end(), key) != seen.end())
            return;
        seen.push_back(key);
        kept->AddTail(subject.Get());
    });
    *out = kept.Detach();
    return 1;
}

void YICActivityDataService::SetSubject(const wchar_t* subject)
{
    // Only the selection changes. Existing buckets and handles stay usable until the next
    // LoadActivityData notices the difference and rebuilds.
    m_oSelection->subjectKey = YDKString(subject);
}

YOSBOOL YICActivityDataService::GetAges(YOSArray** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YDKPtr<YOSArray> ages;
    if (m_oKnowledge.IsNull() || !m_oKnowledge->GetAges(m_oSelection->subjectKey.GetBuffer(), &ages) ||
        ages.IsNull())
        return 0;
    // The answer is filtered into a new array, so the one received from the knowledge base is not
    // modified.
    YDKPtr<YOSArray> kept;
    if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateArray(&kept) || kept.IsNull())
        return 0;
    std::unordered_set<unsigned int> seen;
    YICForEachElement(ages, [&](YOSInterface* element) {
        YDKObject<unsigned int>* age = YDKObject<unsigned int>::FromElement(element);
        // Elements that are not unsigned numbers are passed over without a line.
        if (age == nullptr)
            return;
        // A stored age below 0 reads as a very large one.
        if (age->GetValue() > 99)
        {
            YIC_SERVICE_LOG(YOS_LOG_ERROR, L"Age outside 0 to 99 left out [%u]\n", age->GetValue());
            return;
        }
        if (seen.insert(age->GetValue()).second)
            kept->Add(age);
    });
    *out = kept.Detach();
    return 1;
}

YOSBOOL YICActivityDataService::SetSelectedAgeRange(uint32_t minAge, uint32_t maxAge)
{
    // Equal bounds are accepted, so 8 to 8 selects a single age.
    if (minAge > maxAge)
    {
        YIC_SERVICE_LOG(YOS_LOG_ERROR, L"Minimum age [%d] exceeds maximum age [%d]\n", int(minAge), int(maxAge));
        return 0;
    }
    m_oSelection->minAge = minAge;
    m_oSelection->maxAge = maxAge;
    return 1;
}

YOSBOOL YICActivityDataService::SetCapacities(uint32_t itemCapacity, uint32_t distractorCapacity)
{
    // The capacities are not part of the selection. They are handed to the bucket list when it is
    // made, so a new value takes effect at the next rebuild and does not cause one; set them
    // before LoadActivityData.
    m_nItemCapacity = itemCapacity;
    m_nDistractorCapacity = distractorCapacity;
    return 1;
}

YOSBOOL YICActivityDataService::SetTemplateSettings(uint32_t topicCount, uint32_t minValues, int32_t intersectType)
{
    // The checks come before the first assignment, so a refused call leaves the previous settings
    // whole. It also means CreateBuckets meets only the three known types when the type was set
    // through here.
    if (topicCount == 0 || minValues == 0 ||
        (intersectType != YIC_INTERSECT_NONE && intersectType != YIC_INTERSECT_PARTIAL &&
         intersectType != YIC_INTERSECT_FULL))
        return 0;
    m_oSelection->topicCount = topicCount;
    m_oSelection->minValues = minValues;
    m_oSelection->intersectType = intersectType;
    return 1;
}

int32_t YICActivityDataService::GetAttributes(YOSList** out)
{
    // The out-parameter is cleared before anything can fail, so a caller that sees any code other
    // than YIC_TOPICS_AVAILABLE finds null in it.
    if (out != nullptr)
        *out = nullptr;
    if (m_oKnowledge.IsNull() || out == nullptr)
        return YIC_TOPICS_GENERAL_ERROR;
    const YICActivitySelectedData& selection = *m_oSelection;
    YDKPtr<YOSList> answered;
    const int32_t code = m_oKnowledge->GetAttributes(
        m_locale.GetBuffer(), selection.subjectKey.GetBuffer(), ClampedAge(selection.minAge),
        ClampedAge(selection.maxAge), int32_t(std::min<uint32_t>(selection.minValues, INT32_MAX)), &answered);
    if (code == YIC_ATTRIBUTES_NO_LIST || code == YIC_ATTRIBUTES_DATABASE_ERROR)
        return YIC_TOPICS_GENERAL_ERROR;
    if (code == YIC_ATTRIBUTES_NONE)
        return YIC_TOPICS_NO_DATA;
    // A code not known here counts as a general error instead of being read as an answer with
    // attributes.
    if (code != YIC_ATTRIBUTES_FOUND && code != YIC_ATTRIBUTES_UNNAMED)
        return YIC_TOPICS_GENERAL_ERROR;
    // Chosen now, used only if no topic remains. An answer with unnamed attributes that still
    // yields one topic ends as YIC_TOPICS_AVAILABLE; with none left it tells the caller that
    // translations are missing, not data.
    const int32_t empty = code == YIC_ATTRIBUTES_UNNAMED ? YIC_TOPICS_NO_TRANSLATIONS : YIC_TOPICS_NO_DATA;
    std::vector<YDKPtr<YICItem>> topics;
    bool isaRemoved = false;
    for (const YDKPtr<YICItem>& attribute : KeyedOnce(YICElementsAs<YICItem>(answered), L"Attribute"))
    {
        if (YICItemKey(attribute) != kIsa)
        {
            topics.push_back(attribute);
            continue;
        }
        // The first "isa" is the one the inference uses; none is a topic.
        if (!isaRemoved)
            m_oIsa = attribute;
        isaRemoved = true;
    }
    if (topics.empty())
    {
        // The extra line marks the case where the knowledge base did answer, but with nothing that
        // can serve as a topic.
        if (isaRemoved)
            YIC_SERVICE_LOG(YOS_LOG_ERROR, empty == YIC_TOPICS_NO_TRANSLATIONS
                                                ? L"Removed ISA - no attributes available - no translations\n"
                                                : L"Removed ISA - no attributes available - no data\n");
        return empty;
    }
    YDKPtr<YOSList> list = ItemList(topics);
    if (list.IsNull())
        return YIC_TOPICS_GENERAL_ERROR;
    *out = list.Detach();
    return YIC_TOPICS_AVAILABLE;
}

// Fallback for callers that need the isa attribute before GetAttributes has set it aside. A null
// result is possible, and is passed on to the engine as it is.
YDKPtr<YICItem> YICActivityDataService::GetIsaAttribute()
{
    YDKPtr<YICItem> isa;
    if (m_oKnowledge.IsNull())
        return isa;
    const YICActivitySelectedData& selection = *m_oSelection;
    YDKPtr<YOSList> attributes;
    // Passes a minimum of 1 instead of the template's minValues, so finding the isa attribute does
    // not depend on how many values the template asks for.
    const int32_t code =
        m_oKnowledge->GetAttributes(m_locale.GetBuffer(), selection.subjectKey.GetBuffer(),
                                    ClampedAge(selection.minAge), ClampedAge(selection.maxAge), 1, &attributes);
    if (code != YIC_ATTRIBUTES_FOUND && code != YIC_ATTRIBUTES_UNNAMED)
        return isa;
    for (const YDKPtr<YICItem>& attribute : YICElementsAs<YICItem>(attributes))
        if (YICItemKey(attribute) == kIsa)
            return attribute;
    return isa;
}

YOSBOOL YICActivityDataService::GetAttributeValues(YICItem* attribute, YOSList** values, YOSMap** related)
{
    if (related != nullptr)
        *related = nullptr;
    if (values == nullptr)
        return 0;
    *values = nullptr;
    if (m_oKnowledge.IsNull())
        return 0;
    const YICActivitySelectedData& selection = *m_oSelection;
    const int32_t minAge = ClampedAge(selection.minAge);
    const int32_t maxAge = ClampedAge(selection.maxAge);
    YDKPtr<YOSList> answered;
    if (!m_oKnowledge->GetAttributeValues(m_locale.GetBuffer(), selection.subjectKey.GetBuffer(), minAge, maxAge,
                                          attribute, &answered))
        return 0;
    // From here on the filtered list is used, both for the caller and for the inference, so
    // related values are only sought for values the caller can see.
    YDKPtr<YOSList> kept = ItemList(KeyedOnce(YICElementsAs<YICItem>(answered), L"Value"));
    if (kept.IsNull())
        return 0;
    // The values are handed out before the inference starts. When the inference fails the method
    // returns 0 although the list is already set, so a caller must release it in that case as
    // well.
    YDKHandOut(kept.Get(), values);
    if (related == nullptr)
        return 1;
    if (m_oIsa.IsNull())
        m_oIsa = GetIsaAttribute();
    // The engine lives for this call only. It is loaded with just the attribute asked for, and
    // with the same subject, ages and isa attribute as the values above.
    YDKPtr<YICInferenceEngine> engine;
    engine.Attach(new YICInferenceEngineImpl());
    engine->SetKnowledgeBase(m_oKnowledge);
    const YDKPtr<YOSList> topics = ItemList({YDKPtr<YICItem>(attribute)});
    if (topics.IsNull() ||
        !engine->LoadData(m_locale.GetBuffer(), selection.subjectKey.GetBuffer(), minAge, maxAge, topics, m_oIsa))
        return 0;
    return engine->GetRelatedValues(kept, related);
}

YOSBOOL YICActivityDataService::SetSelectedTopics(YOSList* topics)
{
    if (topics == nullptr)
        return 0;
    // Both lists are built completely before the selection is touched, so a failure to make either
    // one leaves the earlier topics in place.
    YDKPtr<YOSList> attributes = YICNewList();
    YDKPtr<YOSList> entries = YICNewList();
    if (attributes.IsNull() || entries.IsNull())
        return 0;
    std::unordered_set<int32_t> seen;
    YICForEachElement(topics, [&](YOSInterface* element) {
        YDKPtr<YICAttrValues> entry;
        if (element == nullptr || !element->QueryInterface(IID_YICAttrValues, entry.Receive()))
            return;
        YDKPtr<YICItem> attribute;
        // The attribute goes into the list once even if two entries share it; the entries
        // themselves are both kept. Entries on attributes 4, 6, 4 give attributes 4, 6 and three
        // entries.
        if (entry->GetAttribute(&attribute) && seen.insert(attribute->GetID()).second)
            attributes->AddTail(attribute.Get());
        // A copy of its own, so that a later change of the caller's entry
        // cannot make the selection look unchanged.
        YDKPtr<YICAttrValues> copy;
        // An entry without attribute is copied too. It is not dropped here but makes TopicsOf
        // report the selection as incomplete when the buckets are built.
        copy.Attach(new YICAttrValues(attribute));
        YDKPtr<YOSList> values;
        if (entry->GetValues(&values))
            for (const YDKPtr<YICItem>& value : YICElementsAs<YICItem>(values))
                copy->AddValue(value);
        entries->AddTail(copy.Get());
    });
    // New lists replace the old ones instead of refilling them. The snapshot shares the old lists,
    // and refilling would change it along with the selection, so that IsEqual would never see a
    // difference.
    m_oSelection->attributes = attributes;
    m_oSelection->attributeValues = entries;
    return 1;
}

int32_t YICActivityDataService::LoadActivityData(int32_t* status)
{
    // Set first, so the early return for an unchanged selection reports success too.
    if (status != nullptr)
        *status = YIC_ACTIVITY_LOADED;
    // A snapshot exists only after a successful build. After a failed one this test cannot hold,
    // and the next call tries again even with the same selection.
    if (!m_oSnapshot.IsNull() && m_oSelection->IsEqual(m_oSnapshot))
        return m_nSequence;
    m_oSnapshot.Release();
    // Must be raised before the handles are made, because CreateBucketDAOs stamps them with the
    // current number. Emptying the maps right after makes the lookups forget the handles of the
    // previous build.
    ++m_nSequence;
    EmptyMaps();
    m_oBucketList.Attach(new YICActivityBucketList(m_locale.GetBuffer(), m_oAssets, m_nItemCapacity,
                                                   m_nDistractorCapacity, m_oRandom));
    int32_t result = CreateBuckets();
    // The order matters. CreateBucketDAOs fails when there is no bucket, which saves the pass over
    // the entities, and the filling needs the buckets in place. A refusal from CreateBuckets skips
    // both steps, so its own code reaches the caller.
    if (result == YIC_ACTIVITY_LOADED && (!CreateBucketDAOs() || !LoadActivityBuckets()))
        result = YIC_ACTIVITY_LOAD_FAILED;
    if (result == YIC_ACTIVITY_LOADED)
    {
        // A copy, since the setters go on changing m_oSelection itself. Sharing the object would
        // make every later comparison succeed.
        m_oSnapshot.Attach(new YICActivitySelectedData(*m_oSelection));
    }
    else
    {
        // A build that failed halfway leaves neither buckets nor handles. Other methods recognise
        // this state by the null bucket list or by the empty map.
        EmptyMaps();
        m_oBucketList.Release();
        YIC_SERVICE_LOG(YOS_LOG_ERROR, L"Create or loading of activity buckets has failed\n");
    }
    if (status != nullptr)
        *status = result;
    return m_nSequence;
}

int32_t YICActivityDataService::CreateBuckets()
{
    // The list is null until SetSelectedTopics has succeeded once, so topics must be set before
    // loading.
    if (m_oSelection->attributeValues.IsNull())
    {
        YIC_SERVICE_LOG(YOS_LOG_ERROR, L"NULL list of attribute/values");
        return YIC_ACTIVITY_LOAD_FAILED;
    }
    switch (m_oSelection->intersectType)
    {
    case YIC_INTERSECT_NONE:
        YIC_SERVICE_LOG(YOS_LOG_STATUS, L"Template intersect type=%ls\n", L"NONE");
        return CreateBucketsNoIntersect();
    case YIC_INTERSECT_PARTIAL:
        YIC_SERVICE_LOG(YOS_LOG_STATUS, L"Template intersect type=%ls\n", L"PARTIAL");
        return CreateBucketsPartialIntersect();
    case YIC_INTERSECT_FULL:
        YIC_SERVICE_LOG(YOS_LOG_STATUS, L"Template intersect type=%ls\n", L"FULL");
        return CreateBucketsFullIntersect();
    default:
        YIC_SERVICE_LOG(YOS_LOG_ERROR, L"Invalid template intersect type=%d\n", int(m_oSelection->intersectType));
        return YIC_ACTIVITY_LOAD_FAILED;
    }
}

int32_t YICActivityDataService::CreateBucketsNoIntersect()
{
    std::vector<Topic> topics;
    if (!TopicsOf(m_oSelection->attributeValues, L"NULL attribute or values\n", topics))
        return YIC_ACTIVITY_LOAD_FAILED;
    // One bucket per distinct category, with a single filter. An entity that matches two
    // categories is not kept out of either by these filters.
    for (const auto& value : DistinctValues(topics))
    {
        YDKPtr<YOSList> filters = YICNewList();
        if (filters.IsNull())
            return YIC_ACTIVITY_LOAD_FAILED;
        filters->AddTail(NewFilter(value.first, value.second, false).Get());
        if (!m_oBucketList->AddBucket(filters))
            return YIC_ACTIVITY_LOAD_FAILED;
    }
    return YIC_ACTIVITY_LOADED;
}

int32_t YICActivityDataService::CreateBucketsPartialIntersect()
{
    std::vector<Topic> topics;
    if (!TopicsOf(m_oSelection->attributeValues, L"NULL attribute or values\n", topics))
        return YIC_ACTIVITY_LOAD_FAILED;
    const std::vector<std::pair<YDKPtr<YICItem>, YDKPtr<YICItem>>> values = DistinctValues(topics);
    // Every combination of n values is a bucket, each filled by a pass over
    // every entity: n is held to what the wizard can fill.
    const size_t count = values.size();
    // Ten values make 1023 buckets and are accepted; eleven would make 2047 and are refused. The
    // limit also keeps the shift below far from the width of 64 bits.
    if (count > YIC_PARTIAL_MAX_VALUES)
    {
        YIC_SERVICE_LOG(YOS_LOG_ERROR, L"Too many values for a partial intersect [%d:%d]\n", int(count),
                        int(YIC_PARTIAL_MAX_VALUES));
        return YIC_ACTIVITY_NOT_ENOUGH_ITEMS;
    }
    // Each bit of the number stands for one value, so for 3 values the combinations run from 1 to
    // 7. Combination 0 is left out: it would ask for entities that match none of the values.
    const uint64_t last = (uint64_t(1) << count) - 1;
    for (uint64_t combination = 1; combination <= last; ++combination)
    {
        YDKPtr<YOSList> filters = YICNewList();
        if (filters.IsNull())
            return YIC_ACTIVITY_LOAD_FAILED;
        // A set bit asks for the value, a clear one excludes it. For 3 values, combination 5
        // (binary 101) wants the first and third and rejects the second. Naming the unwanted
        // values too is what keeps the buckets disjoint.
        for (size_t j = 0; j < count; ++j)
            filters->AddTail(
                NewFilter(values[j].first, values[j].second, ((combination >> j) & 1) == 0).Get());
        m_oBucketList->AddBucket(filters);
    }
    return YIC_ACTIVITY_LOADED;
}

int32_t YICActivityDataService::CreateBucketsFullIntersect()
{
    std::vector<Topic> topics;
    if (!TopicsOf(m_oSelection->attributeValues, L"NULL list unexpected\n", topics))
        return YIC_ACTIVITY_LOAD_FAILED;
    // With no topic the one combination has no filter: no bucket.
    if (topics.empty())
        return m_oBucketList->AddBucket(nullptr) ? YIC_ACTIVITY_LOADED : YIC_ACTIVITY_LOAD_FAILED;
    uint64_t combinations = 1;
    for (const Topic& topic : topics)
    {
        // Checked after each factor, so the product is at most the limit before the next
        // multiplication and cannot run away. Topics with 4, 5 and 6 values give 4, 20, 120. A
        // topic without values makes the product 0: no bucket is made, and CreateBucketDAOs then
        // fails the load.
        combinations *= topic.values.size();
        if (combinations > YIC_ACTIVITY_MAX_BUCKETS)
        {
            YIC_SERVICE_LOG(YOS_LOG_ERROR, L"Too many combinations for a full intersect [%d]\n",
                            int(YIC_ACTIVITY_MAX_BUCKETS));
            return YIC_ACTIVITY_NOT_ENOUGH_ITEMS;
        }
    }
    // The cartesian product, the first topic varying slowest.
    std::vector<size_t> position(topics.size(), 0);
    for (uint64_t made = 0; made < combinations; ++made)
    {
        YDKPtr<YOSList> filters = YICNewList();
        if (filters.IsNull())
            return YIC_ACTIVITY_LOAD_FAILED;
        for (size_t t = 0; t < topics.size(); ++t)
            filters->AddTail(NewFilter(topics[t].attribute, topics[t].values[position[t]], false).Get());
        m_oBucketList->AddBucket(filters);
        // Counts on like an odometer, from the last topic backwards: an index that runs over
        // returns to 0 and carries to the topic before it. With 2 and 3 values the positions run
        // 0-0, 0-1, 0-2, 1-0, 1-1, 1-2. The decrement inside the condition lets the unsigned index
        // stop cleanly after 0.
        for (size_t t = topics.size(); t-- > 0;)
        {
            if (++position[t] < topics[t].values.size())
                break;
            position[t] = 0;
        }
    }
    return YIC_ACTIVITY_LOADED;
}

YOSBOOL YICActivityDataService::CreateBucketDAOs()
{
    YDKPtr<YOSList> buckets;
    if (!m_oBucketList->GetBuckets(&buckets))
        return 0;
    YICForEachElement(buckets, [&](YOSInterface* element) {
        // The cast is unchecked and relies on the bucket list holding nothing but
        // YICActivityBucket objects.
        YICActivityBucket* bucket = static_cast<YICActivityBucket*>(element);
        YDKPtr<YICActivityBucketDAO> view;
        view.Attach(new YICActivityBucketDAO(bucket, this, m_nSequence));
        m_buckets.emplace_back(YDKPtr<YICActivityBucket>(bucket), view);
    });
    // An empty map means that the selection produced no category, for instance because none of its
    // values had a key. That is treated as a failed load.
    return m_buckets.empty() ? 0 : 1;
}

YOSBOOL YICActivityDataService::LoadActivityBuckets()
{
    const YICActivitySelectedData& selection = *m_oSelection;
    // Usually set by GetAttributes already; asked for here only when that has not happened.
    if (m_oIsa.IsNull())
        m_oIsa = GetIsaAttribute();
    YDKPtr<YICInferenceEngine> engine;
    engine.Attach(new YICInferenceEngineImpl());
    engine->SetKnowledgeBase(m_oKnowledge);
    if (!engine->LoadData(m_locale.GetBuffer(), selection.subjectKey.GetBuffer(), ClampedAge(selection.minAge),
                          ClampedAge(selection.maxAge), selection.attributes, m_oIsa))
        return 0;
    YDKPtr<YOSList> entities;
    if (!engine->GetEntities(selection.attributes, &entities))
        return 0;
    // Stays 0 unless the repository could be opened and the pass was run. LoadActivityData then
    // discards the buckets.
    YOSBOOL result = 0;
    YDKPtr<YICRepository> repository;
    // Open reports success with 0. The repository is held open around the whole pass, so that it
    // need not be opened anew for each entity, and is closed once after the loop.
    if (!m_oAssets.IsNull() && m_oAssets->GetRepository(&repository) && !repository.IsNull() &&
        repository->Open() == 0)
    {
        const std::vector<YDKPtr<YICItem>> attributes = YICElementsAs<YICItem>(selection.attributes);
        YIC_SERVICE_LOG(YOS_LOG_TRACE, L"Get Values - Begin\n");
        YIC_SERVICE_LOG(YOS_LOG_TRACE, L"Processing %d entities\n", int(entities->GetCount()));
        // The engine hands out no entity without key.
        for (const YDKPtr<YICItem>& entity : YICElementsAs<YICItem>(entities))
        {
            // Made only when the first attribute with values turns up. An entity without any
            // values is still passed to AddItem, with a null map.
            YDKPtr<YOSMap> values;
            for (const YDKPtr<YICItem>& attribute : attributes)
            {
                YDKPtr<YOSList> list;
                // Attributes for which the entity has no values get no entry in the map, so a
                // missing key means no values.
                if (!engine->GetValues(entity, attribute, &list) || list.IsNull() || list->IsEmpty())
                    continue;
                if (values.IsNull() && (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateMap(&values)))
                    break;
                // The map is keyed by the attribute's id wrapped in an object, with the list of
                // the entity's values as the element.
                YDKPtr<YDKObject<unsigned int>> id;
                id.Attach(new YDKObject<unsigned int>(static_cast<unsigned int>(attribute->GetID())));
                values->SetAt(id.Get(), list.Get());
            }
            m_oBucketList->AddItem(entity, values, selection.attributes);
        }
        YIC_SERVICE_LOG(YOS_LOG_TRACE, L"Get Values - End\n");
        repository->Close();
        result = 1;
    }
    // Comes after the last AddItem, when the buckets have received their items.
    m_oBucketList->PrepareForMode();
    return result;
}

bool YICActivityDataService::ValidSequenceNumber(int32_t sequence)
{
    if (sequence == m_nSequence)
        return true;
    YIC_SERVICE_LOG(YOS_LOG_ERROR, L"Sequence number mismatch [%d:%d]\n", int(sequence), int(m_nSequence));
    return false;
}

YOSBOOL YICActivityDataService::GetBuckets(YOSList** out)
{
    if (out == nullptr)
        return 1;
    *out = YICNewList().Detach();
    if (*out == nullptr)
        return 1;
    // Buckets without a name are held back and appended after the named ones, whatever their place
    // in m_buckets. The raw pointers are good here because m_buckets holds the handles meanwhile.
    std::vector<YICActivityBucketDAO*> unnamed;
    for (const auto& entry : m_buckets)
    {
        YDKString name;
        if (!entry.second->GetName(YIC_PROPERTY_KEY, name.Reset()) || name.IsEmpty())
            unnamed.push_back(entry.second.Get());
        else
            (*out)->AddTail(entry.second.Get());
    }
    for (YICActivityBucketDAO* view : unnamed)
        (*out)->AddTail(view);
    return 1;
}

YICActivityBucket* YICActivityDataService::GetBucketFromDAO(YICActivityBucketDAO* bucket)
{
    if (bucket == nullptr)
        return nullptr;
    // Compares addresses only, so a handle from an earlier build is simply not found. The returned
    // bucket is not retained for the caller; it lives as long as its entry in m_buckets.
    for (const auto& entry : m_buckets)
        if (entry.second.Get() == bucket)
            return entry.first.Get();
    YIC_SERVICE_LOG(YOS_LOG_ERROR, L"Bucket not found in map\n");
    return nullptr;
}

YICActivityBucketDAO* YICActivityDataService::GetDAOOfBucket(YICActivityBucket* bucket)
{
    for (const auto& entry : m_buckets)
        if (entry.first.Get() == bucket)
            return entry.second.Get();
    return nullptr;
}

YOSBOOL YICActivityDataService::ConvertActivityItemsToDAO(YOSList* items, YOSList** out)
{
    // Without an out-parameter nothing is converted and no handles are made, yet this counts as
    // success. Callers such as SetInclusionSetting can thus pass on an optional list.
    if (out == nullptr)
        return 1;
    YDKPtr<YOSList> handles = YICNewList();
    YICForEachElement(items, [&](YOSInterface* element) {
        YDKPtr<YICActivityItem> item;
        if (handles.IsNull() || element == nullptr ||
            !element->QueryInterface(IID_YICActivityItem, item.Receive()))
            return;
        // An item already handed out gets the same handle again. Within one build the steps can
        // therefore compare handles by address, even between lists from different calls.
        const auto known = m_daosOfItems.find(item.Get());
        if (known != m_daosOfItems.end())
        {
            handles->AddTail(known->second.Get());
            return;
        }
        YDKPtr<YICActivityBucket> bucket;
        item->GetBucket(&bucket);
        // An item is only handed out together with the handle of its bucket. When that is not in
        // the map the item is logged and left out, and the others are still converted.
        YICActivityBucketDAO* view = GetDAOOfBucket(bucket);
        if (view == nullptr)
        {
            YDKString name;
            if (!bucket.IsNull())
                bucket->GetName(YIC_PROPERTY_KEY, name.Reset());
            YIC_SERVICE_LOG(YOS_LOG_ERROR, L"Bucket not found in map [%ls]\n", name.GetBuffer());
            return;
        }
        YDKPtr<YICActivityItemDAO> handle;
        handle.Attach(new YICActivityItemDAO(item, view, this, m_nSequence));
        handles->AddTail(handle.Get());
        // Both directions are recorded together: this one lets ItemsOfDAOs turn the handle back
        // into its item, the next one lets a later conversion find the handle again.
        m_itemsOfDAOs[handle.Get()] = item;
        m_daosOfItems[item.Get()] = handle;
    });
    *out = handles.Detach();
    return 1;
}

YOSBOOL YICActivityDataService::ItemsOfDAOs(YOSList* handles, YDKPtr<YOSList>& items)
{
    items = YICNewList();
    if (items.IsNull())
        return 0;
    // One unknown handle refuses the whole list, so a caller never applies a change to a part of
    // it. Handles of an earlier build fail here because the maps were emptied at the rebuild.
    bool known = true;
    YICForEachElement(handles, [&](YOSInterface* element) {
        YDKPtr<YICActivityItemDAO> handle;
        if (!known)
            return;
        const auto found = element != nullptr && element->QueryInterface(IID_YICActivityItemDAO, handle.Receive())
                               ? m_itemsOfDAOs.find(handle.Get())
                               : m_itemsOfDAOs.end();
        if (found == m_itemsOfDAOs.end())
        {
            YIC_SERVICE_LOG(YOS_LOG_ERROR, L"Activity Item not found in map\n");
            known = false;
            return;
        }
        items->AddTail(found->second.Get());
    });
    return known ? 1 : 0;
}

YOSBOOL YICActivityDataService::GetBucketItems(YICActivityBucketDAO* bucket, int32_t mode, YOSList** out,
                                               int32_t inclusion)
{
    if (out != nullptr)
        *out = nullptr;
    // A null handle or one from another build gives no bucket, and the call returns 0 with the
    // out-parameter already cleared.
    YICActivityBucket* found = GetBucketFromDAO(bucket);
    YDKPtr<YOSList> items;
    if (found == nullptr || !found->GetItems(mode, &items, inclusion))
        return 0;
    return ConvertActivityItemsToDAO(items, out);
}

YOSBOOL YICActivityDataService::SelectChoicePoolItems(int32_t mode, YOSList** out)
{
    if (out != nullptr)
        *out = nullptr;
    YDKPtr<YOSList> items;
    if (m_oBucketList.IsNull() || !m_oBucketList->SelectAll(mode, &items))
        return 0;
    return ConvertActivityItemsToDAO(items, out);
}

YOSBOOL YICActivityDataService::RestoreChoicePool(int32_t mode, YOSArray* included, YOSArray* excluded,
                                                  YOSArray* chosen, YOSList** out)
{
    if (out != nullptr)
        *out = nullptr;
    if (m_oBucketList.IsNull())
        return 0;
    YDKPtr<YOSList> items;
    // The return value is that of LoadSelection. The items it hands back are converted
    // independently of it, so the list can be set even when the result is 0.
    const YOSBOOL result = m_oBucketList->LoadSelection(mode, included, excluded, chosen, &items);
    if (!items.IsNull())
        ConvertActivityItemsToDAO(items, out);
    return result;
}

YOSBOOL YICActivityDataService::SetInclusionSetting(int32_t mode, YOSList* items, int32_t inclusion,
                                                    YOSList** added, YOSList** removed)
{
    if (added != nullptr)
        *added = nullptr;
    if (removed != nullptr)
        *removed = nullptr;
    YDKPtr<YOSList> chosen;
    // The handles are translated before the bucket list is called, so an unknown one leaves the
    // pool untouched.
    if (items == nullptr || m_oBucketList.IsNull() || !ItemsOfDAOs(items, chosen))
        return 0;
    YDKPtr<YOSList> joined;
    YDKPtr<YOSList> left;
    const YOSBOOL result = m_oBucketList->SetInclusionSetting(mode, chosen, inclusion, &joined, &left);
    // The two lists are converted separately, each only if the bucket list returned it and the
    // caller asked for it.
    if (!joined.IsNull())
        ConvertActivityItemsToDAO(joined, added);
    if (!left.IsNull())
        ConvertActivityItemsToDAO(left, removed);
    return result;
}

YOSBOOL YICActivityDataService::ReplaceActivityItems(int32_t mode, YICActivityBucketDAO* bucket, uint32_t count,
                                                     YOSList* items, YOSList** out)
{
    if (out != nullptr)
        *out = nullptr;
    if (m_oBucketList.IsNull() || count == 0 || items == nullptr || out == nullptr)
        return 0;
    // Stays null when no bucket is given, which ReplaceItems receives as it is. A bucket that is
    // given but not valid ends the call instead of being treated as none.
    YICActivityBucket* from = nullptr;
    if (bucket != nullptr)
    {
        // The number is tested first so that a handle from an earlier build is logged as a
        // mismatch with both numbers, and not merely as missing from the map.
        if (!ValidSequenceNumber(bucket->GetSequenceNumber()))
            return 0;
        from = GetBucketFromDAO(bucket);
        if (from == nullptr)
            return 0;
    }
    YDKPtr<YOSList> replaced;
    if (!ItemsOfDAOs(items, replaced))
        return 0;
    YDKPtr<YOSList> picked;
    if (!m_oBucketList->ReplaceItems(mode, from, count, replaced, &picked))
        return 0;
    return ConvertActivityItemsToDAO(picked, out);
}

int32_t YICActivityDataService::GetDefaultMode()
{
    // Without a bucket list, before the first load or after a failed one, the answer is text mode.
    return !m_oBucketList.IsNull() && m_oBucketList->HasImageItems() ? YIC_ITEM_MODE_IMAGE : YIC_ITEM_MODE_TEXT;
}
