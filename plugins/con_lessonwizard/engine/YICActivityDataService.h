// The activity data service: turns the teacher's choices into sorted
// material. It answers the wizard's questions to the knowledge base
// (subjects, ages, topics, values), keeps the current selection (subject,
// age range, template settings, chosen topics and categories), builds from
// it the buckets of the activity (by the template's intersect type NONE,
// PARTIAL or FULL), fills them with the knowledge base's entities, and hands
// buckets and items to the steps only as data-access handles stamped with
// its sequence number. Each rebuild raises the number; every older handle is
// then refused. An unchanged selection keeps the buckets, the handles and
// the number.
//
// One service per wizard run, made by the wizard manager; used on the
// wizard's thread (the GTK thread) only, nothing locks, the counts are
// atomic. The handles do not hold the service: it must outlive every handle
// the steps hold. The knowledge base is opened once for a whole entity pass.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YDKString.h"
#include "YICActivityBucket.h"
#include "YICActivityBucketList.h"
#include "YICActivityItem.h"
#include "YICActivityTypes.h"
#include "YICContentModel.h"
#include "YICRandom.h"

// Result codes of YICActivityDataService::GetAttributes.
constexpr int32_t YIC_TOPICS_AVAILABLE = 0;
constexpr int32_t YIC_TOPICS_GENERAL_ERROR = 1;
constexpr int32_t YIC_TOPICS_NO_TRANSLATIONS = 2;
constexpr int32_t YIC_TOPICS_NO_DATA = 3;

// How the last LoadActivityData ended: built (or unchanged), failed, or
// refused because the selection makes more buckets than the wizard can
// fill (a PARTIAL intersect over more than YIC_PARTIAL_MAX_VALUES values, a
// FULL one of more than YIC_ACTIVITY_MAX_BUCKETS combinations).
constexpr int32_t YIC_ACTIVITY_LOADED = 0;
constexpr int32_t YIC_ACTIVITY_LOAD_FAILED = 1;
constexpr int32_t YIC_ACTIVITY_NOT_ENOUGH_ITEMS = 3;

// A partial intersect makes 2^n - 1 buckets over n values, each filled by a
// pass over every entity.
constexpr uint32_t YIC_PARTIAL_MAX_VALUES = 10;
constexpr uint64_t YIC_ACTIVITY_MAX_BUCKETS = (uint64_t(1) << YIC_PARTIAL_MAX_VALUES) - 1;

// One chosen topic: the attribute and the values of its chosen categories.
class YICAttrValues final : public YDKCounted<YOSInterface>
{
public:
    explicit YICAttrValues(YICItem* attribute);
    ~YICAttrValues() override;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    // Appends the value; false without a values list.
    YOSBOOL AddValue(YICItem* value);
    // Retained; false without one.
    YOSBOOL GetAttribute(YICItem** out);
    // A copy of the values list; false without a list or out-parameter.
    YOSBOOL GetValues(YOSList** out);
    // True when an item of the list has the id.
    static bool ContainsValue(int32_t id, YOSList* list);
    // True when both lists exist, have the same count and every id of the
    // first is in the second.
    static bool SameValues(YOSList* a, YOSList* b);
    // The same object, or the same attribute id with the same values.
    bool IsEqual(YICAttrValues* other);

private:
    YDKPtr<YICItem> m_oAttribute;
    YDKPtr<YOSList> m_oValues;
};

// The teacher's choices from which the buckets are built.
class YICActivitySelectedData final : public YDKCounted<YOSInterface>
{
public:
    YICActivitySelectedData() = default;
    // The texts and numbers copied, the two lists shared.
    explicit YICActivitySelectedData(const YICActivitySelectedData& other);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YDKQueryInterfaceOnly(this, id, out); }

    // The subject key, the ages, the template settings and the topics with
    // their categories (in any order of the topics); the attribute lists are
    // not compared.
    bool IsEqual(YICActivitySelectedData* other);

    YDKString subjectKey;
    uint32_t minAge = 0;
    uint32_t maxAge = 0;
    uint32_t topicCount = 0;
    uint32_t minValues = 0;
    int32_t intersectType = YIC_INTERSECT_NONE;
    // The distinct attributes of the chosen topics, in order of first
    // appearance.
    YDKPtr<YOSList> attributes;
    // YICAttrValues, in the manager's order.
    YDKPtr<YOSList> attributeValues;

private:
    bool SameAttributeValues(YOSList* other);
};

class YICActivityDataService final : public YDKCounted<YOSInterface>, public YICActivitySequenceSource
{
public:
    // Holds the knowledge base and the asset base. The buckets' pools are
    // drawn with `random`, the run's generator; without one the service
    // makes its own, seeded from the system's entropy.
    YICActivityDataService(const wchar_t* locale, YICKnowledgeBase* knowledge, YICAssetBase* assets,
                           YICRandom* random = nullptr);
    ~YICActivityDataService() override;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YDKQueryInterfaceOnly(this, id, out); }

    // ---- questions to the knowledge base
    // The subject keys for the locale, each once; empty keys are left out.
    YOSBOOL GetSubjects(YOSList** out);
    void SetSubject(const wchar_t* subject);
    // The subject's ages (YDKObject<unsigned int>), each once; ages above 99
    // are left out.
    YOSBOOL GetAges(YOSArray** out);
    // The topic attributes (YIC_TOPICS_...): the "isa" attribute is held
    // apart for the inference, attributes without key are left out with a
    // line, each attribute listed once. The list is handed out only with
    // YIC_TOPICS_AVAILABLE.
    int32_t GetAttributes(YOSList** out);
    // The attribute's values (each once, those without key left out) and,
    // for each value's id, the values that relate to it through the isa
    // hierarchy. `related` may be null.
    YOSBOOL GetAttributeValues(YICItem* attribute, YOSList** values, YOSMap** related);

    // ---- the selection
    // False, keeping the range, when the minimum is above the maximum.
    YOSBOOL SetSelectedAgeRange(uint32_t minAge, uint32_t maxAge);
    YOSBOOL SetCapacities(uint32_t itemCapacity, uint32_t distractorCapacity);
    // False, changing nothing, for no topic, a minimum of 0 or a type other
    // than NONE, PARTIAL or FULL.
    YOSBOOL SetTemplateSettings(uint32_t topicCount, uint32_t minValues, int32_t intersectType);
    // YICAttrValues, one per chosen topic; the service keeps its own copies.
    YOSBOOL SetSelectedTopics(YOSList* topics);

    // ---- the buckets
    // Rebuilds the buckets when the selection differs from the one they were
    // built from; the sequence number, raised at every rebuild (also one
    // that fails, which leaves no buckets). `status` receives
    // YIC_ACTIVITY_....
    int32_t LoadActivityData(int32_t* status = nullptr);
    int32_t GetSequenceNumber() override { return m_nSequence; }
    // Logs both numbers when the number is not the current one.
    bool ValidSequenceNumber(int32_t sequence);
    // The bucket handles: the categories in the order they were made, the
    // distractor bucket last. Always true.
    YOSBOOL GetBuckets(YOSList** out);
    // The bucket's items of the mode and inclusion (-1: any) as handles.
    YOSBOOL GetBucketItems(YICActivityBucketDAO* bucket, int32_t mode, YOSList** out, int32_t inclusion);
    // A new choice pool for the mode, as handles.
    YOSBOOL SelectChoicePoolItems(int32_t mode, YOSList** out);
    // The pool of a saved activity (arrays of YDKObject<YIC_ACTIVITY_ITEM_DTO>:
    // included, excluded, chosen), as handles.
    YOSBOOL RestoreChoicePool(int32_t mode, YOSArray* included, YOSArray* excluded, YOSArray* chosen,
                              YOSList** out);
    // Item handles of the current build to the inclusion setting; the items
    // that joined and left the pool, as handles.
    YOSBOOL SetInclusionSetting(int32_t mode, YOSList* items, int32_t inclusion, YOSList** added,
                                YOSList** removed);
    // Replaces the items (handles) by `count` items of the bucket (none: only
    // takes them out); the new items as handles.
    YOSBOOL ReplaceActivityItems(int32_t mode, YICActivityBucketDAO* bucket, uint32_t count, YOSList* items,
                                 YOSList** out);
    // Image mode when any bucket has an image item, else text mode.
    int32_t GetDefaultMode();

private:
    typedef std::vector<std::pair<YDKPtr<YICActivityBucket>, YDKPtr<YICActivityBucketDAO>>> BucketMap;

    YDKPtr<YICItem> GetIsaAttribute();
    int32_t CreateBuckets();
    int32_t CreateBucketsNoIntersect();
    int32_t CreateBucketsPartialIntersect();
    int32_t CreateBucketsFullIntersect();
    YOSBOOL CreateBucketDAOs();
    YOSBOOL LoadActivityBuckets();
    YICActivityBucket* GetBucketFromDAO(YICActivityBucketDAO* bucket);
    YICActivityBucketDAO* GetDAOOfBucket(YICActivityBucket* bucket);
    YOSBOOL ConvertActivityItemsToDAO(YOSList* items, YOSList** out);
    YOSBOOL ItemsOfDAOs(YOSList* handles, YDKPtr<YOSList>& items);
    void EmptyMaps();

    YDKString m_locale;
    YDKPtr<YICKnowledgeBase> m_oKnowledge;
    YDKPtr<YICAssetBase> m_oAssets;
    YDKPtr<YICRandom> m_oRandom;
    uint32_t m_nItemCapacity = 0;
    uint32_t m_nDistractorCapacity = 0;
    int32_t m_nSequence = 0;
    YDKPtr<YICItem> m_oIsa;
    YDKPtr<YICActivitySelectedData> m_oSelection;
    YDKPtr<YICActivitySelectedData> m_oSnapshot;
    YDKPtr<YICActivityBucketList> m_oBucketList;
    // One handle per bucket, in the bucket list's order.
    BucketMap m_buckets;
    std::unordered_map<YICActivityItemDAO*, YDKPtr<YICActivityItem>> m_itemsOfDAOs;
    std::unordered_map<YICActivityItem*, YDKPtr<YICActivityItemDAO>> m_daosOfItems;
};

// Appends every element of the source, in order, to the target; the
// source's count.
uint32_t YICAppendListItems(YOSCollection* source, YOSList* target);
