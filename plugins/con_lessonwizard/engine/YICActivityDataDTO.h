// The activity description: a finished activity by repository keys only
// (never display texts, so it reopens under any interface language), made
// from a run's activity data, written as the "ACTIVITY" element that the
// page keeps under "SAVED_ACTIVITY_DATA", and read back from it to edit or
// refresh the activity. Other readers rely on the element's names and
// values (the object view reads "FEEDBACK"), so the format never changes.
//
// Stored elements come from files: the reader checks every part it needs
// and, when one fails, logs why and leaves the description as it was.
// Used on the wizard's thread only; nothing locks, the count is atomic.
#pragma once

#include <cstdint>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YDKString.h"
#include "YICActivityData.h"
#include "YICActivityTypes.h"

class YICActivityBucketDAO;

// One topic of a description: its attribute's key and its categories' value
// keys (YDKObject<YDKString>) in template order. A copy holds a new array
// with the same strings.
struct YIC_TOPIC_DATA_DTO
{
    YIC_TOPIC_DATA_DTO() = default;
    YIC_TOPIC_DATA_DTO(const YIC_TOPIC_DATA_DTO& other);
    YIC_TOPIC_DATA_DTO(YIC_TOPIC_DATA_DTO&&) = default;
    YIC_TOPIC_DATA_DTO& operator=(const YIC_TOPIC_DATA_DTO& other);
    YIC_TOPIC_DATA_DTO& operator=(YIC_TOPIC_DATA_DTO&&) = default;

    YDKString name;
    YDKPtr<YOSArray> categories;
};

int32_t YDKBoxCompare(const YIC_TOPIC_DATA_DTO& a, const YIC_TOPIC_DATA_DTO& b);

// What a description asks of the run it describes: the bucket handles
// (categories first, the distractors last) and a bucket's item handles of a
// mode and inclusion, in the order the run lists them. The wizard manager
// answers it.
class YICActivityBucketSource
{
public:
    virtual ~YICActivityBucketSource() {}
    virtual YOSBOOL GetBuckets(YOSList** out) = 0;
    virtual YOSBOOL GetSortedItems(YICActivityBucketDAO* bucket, int32_t mode, YOSList** out, int32_t inclusion) = 0;
};

class YICActivityDataDTO final : public YDKCounted<YOSInterface>
{
public:
    YICActivityDataDTO() = default;
    ~YICActivityDataDTO() override;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YDKQueryInterfaceOnly(this, id, out); }

    // Describes the run's activity; false without a template, for a topic
    // or category whose key cannot be read, or without a choice pool.
    YOSBOOL Initialize(const YDKString& locale, YICActivityData* data, YICActivityBucketSource* source);
    // A new document whose root is the "ACTIVITY" element.
    YOSBOOL ConvertToXML(YOSXMLDocument** out);
    // Reads a stored "ACTIVITY" element; false, changing nothing, when a
    // required part is missing or malformed.
    YOSBOOL LoadFromXML(YOSXMLElement* element);

    int32_t version[4] = {0, 0, 0, 0};
    YDKString localeId;
    YDKString subjectKey;
    int32_t minAge = 0;
    int32_t maxAge = 0;
    YDKString templateId;
    // YDKObject<YIC_TOPIC_DATA_DTO>, made on first use.
    YDKPtr<YOSArray> topics;
    int32_t feedback = YIC_FEEDBACK_IMMEDIATE;
    YDKString objective;
    int32_t mode = YIC_ITEM_MODE_IMAGE;
    // YDKObject<YIC_ACTIVITY_ITEM_DTO>, made on first use; the data service
    // restores a pool from the three.
    YDKPtr<YOSArray> includeItems;
    YDKPtr<YOSArray> excludeItems;
    YDKPtr<YOSArray> choicePoolItems;

private:
    YOSBOOL InitializeTemplate(YICTemplateInfo* info);
    YOSBOOL AddActivityItems(YOSList* items, YDKPtr<YOSArray>& array);
    YOSBOOL AddBucketItems(YICActivityBucketSource* source, int32_t inclusion, YDKPtr<YOSArray>& array);
    void SaveActivityAttributes(YOSXMLElement* root);
    void SaveTopics(YOSXMLElement* root);
    void SaveActivityItems(YOSXMLElement* root, const wchar_t* tag, YOSArray* items);
    void SaveInclude(YOSXMLElement* root) { SaveActivityItems(root, L"INCLUDE", includeItems); }
    void SaveExclude(YOSXMLElement* root) { SaveActivityItems(root, L"EXCLUDE", excludeItems); }
    void SaveChoicePool(YOSXMLElement* root) { SaveActivityItems(root, L"CHOICE_POOL", choicePoolItems); }
    YOSBOOL LoadActivityAttributes(YOSXMLElement* root);
    YOSBOOL LoadTopics(YOSXMLElement* root);
    YOSBOOL LoadActivityItems(YOSXMLElement* parent, YDKPtr<YOSArray>& array);
    // The items of the first child of that tag; without one false, the
    // message logged under the operation's name.
    YOSBOOL LoadItemList(YOSXMLElement* root, const wchar_t* tag, const char* operation, const wchar_t* missing,
                         YDKPtr<YOSArray>& array);
    YOSBOOL LoadInclude(YOSXMLElement* root)
    {
        return LoadItemList(root, L"INCLUDE", "LoadInclude", L"Missing required include element\n", includeItems);
    }
    YOSBOOL LoadExclude(YOSXMLElement* root)
    {
        return LoadItemList(root, L"EXCLUDE", "LoadExclude", L"Missing required exclude element\n", excludeItems);
    }
    YOSBOOL LoadChoicePool(YOSXMLElement* root)
    {
        return LoadItemList(root, L"CHOICE_POOL", "LoadChoicePool", L"Missing required choice pool element\n",
                            choicePoolItems);
    }
    YOSBOOL LoadObjective(YOSXMLElement* root);
    void TakeFrom(YICActivityDataDTO& other);
};
