// What the wizard's steps see of one run: the manager's interface (the
// dialog's Next button, window and pane, the define and select steps'
// choice lists, the activity data and the data service's buckets and
// items), the entry of a define-step list, and the few operations of the
// dialog the manager calls, through a host interface the dialog implements.
//
// Used on the wizard's thread (the GTK thread) only; nothing locks, the
// counts are atomic.
#pragma once

#include <cstdint>

#include "YDKObject.h"
#include "YDKPtr.h"
#include "YDKString.h"
#include "YICActivityData.h"
#include "YICActivityDataDTO.h"
#include "YICTemplateInfo.h"
#include "ygs/YGSGraphics.h"

class YICActivityBucketDAO;
class YWSWindow;

// The ages of the wizard's four age ranges: 5 to 7, 8 to 10, 11 to 13 and
// 14 to 17; younger ages count to the first, older ones to the last.
constexpr uint32_t YIC_AGE_RANGE_COUNT = 4;
constexpr uint32_t YIC_YOUNGEST_AGE = 5;
constexpr uint32_t YIC_OLDEST_AGE = 17;

// The message the dialog shows when the repository gives no material.
constexpr const wchar_t* YIC_NO_DATA_MESSAGE = L"STR_ERROR_ACTIVITY_WIZARD_NO_DATA";

// Steps of a run, as the dialog moves through them.
constexpr uint32_t YIC_STEP_DEFINE = 0;
constexpr uint32_t YIC_STEP_SELECT = 1;
constexpr uint32_t YIC_STEP_REFINE = 2;
constexpr uint32_t YIC_STEP_REVIEW = 3;

// Result codes of a run.
constexpr int32_t YIC_WIZARD_RESULT_NONE = 0;
constexpr int32_t YIC_WIZARD_RESULT_FINISHED = 1;
constexpr int32_t YIC_WIZARD_RESULT_CANCELLED = 2;
constexpr int32_t YIC_WIZARD_RESULT_EDIT_UNUSABLE = 17;
constexpr int32_t YIC_WIZARD_RESULT_REFRESH_UNUSABLE = 18;

// Picture and hit rectangles of a list entry: left, top, right, bottom.
struct YIC_DEFINE_RECT
{
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
};

// One entry of a define-step list: a subject, an age range or a template.
// A copy retains the references, copies the strings and holds a new ages
// array with the same elements (an empty one where the original has none).
struct YIC_DEFINE_ACTIVITY_DATA
{
    YIC_DEFINE_ACTIVITY_DATA() = default;
    YIC_DEFINE_ACTIVITY_DATA(const YIC_DEFINE_ACTIVITY_DATA& other);
    YIC_DEFINE_ACTIVITY_DATA(YIC_DEFINE_ACTIVITY_DATA&&) = default;
    YIC_DEFINE_ACTIVITY_DATA& operator=(const YIC_DEFINE_ACTIVITY_DATA& other);
    YIC_DEFINE_ACTIVITY_DATA& operator=(YIC_DEFINE_ACTIVITY_DATA&&) = default;

    // The define step's own picture and places.
    YDKPtr<YGSImage> itemImage;
    YDKPtr<YGSImage> enabledImage;
    YDKPtr<YGSImage> disabledImage;
    YIC_DEFINE_RECT pictureRect;
    YIC_DEFINE_RECT hitRect;
    YDKString displayText;
    // The subject key; empty for the other entries.
    YDKString key;
    YDKPtr<YGSImage> shownImage;
    YDKPtr<YICTemplateInfo> templateInfo;
    // The ages of an age range (YDKObject<unsigned int>).
    YDKPtr<YOSArray> ages;
    uint8_t enabled = 0;
    uint8_t withoutDisabledImage = 0;
};

// Boxes of entries are equal only when they hold the same objects.
int32_t YDKBoxCompare(const YIC_DEFINE_ACTIVITY_DATA& a, const YIC_DEFINE_ACTIVITY_DATA& b);

// The entry of a boxed list element, or null.
YIC_DEFINE_ACTIVITY_DATA* YICDefineEntryOf(YOSInterface* element);
// List orders of entries: templates by type, a blank and name, trimmed;
// subjects and labels by their trimmed display texts; subjects by key.
bool YICTemplateRecordLess(YOSInterface* a, YOSInterface* b);
bool YICLabelRecordLess(YOSInterface* a, YOSInterface* b);
bool YICKeyRecordLess(YOSInterface* a, YOSInterface* b);

// The dialog as the manager reaches it. The dialog owns the manager and
// outlives it; the manager keeps it without a reference.
class YICLessonWizardHost : public YOSInterface
{
public:
    virtual void EnableNextButton() = 0;
    virtual void DisableNextButton() = 0;
    virtual YWSWindow* GetDialogWindow() = 0;
    virtual YWSWindow* GetWizardPane() = 0;
    virtual void RedrawDialog() = 0;
};

class YICLessonWizardManagerCallback : public YOSInterface
{
public:
    virtual void EnableNextButton() = 0;
    virtual void DisableNextButton() = 0;
    // Not retained.
    virtual YWSWindow* GetDialogWindow() = 0;
    virtual YWSWindow* GetWizardPane() = 0;

    // ---- the choice lists (arrays of YDKObject<YIC_DEFINE_ACTIVITY_DATA>,
    // made when null)
    virtual YOSBOOL AvailableSubjects(YOSArray** out) = 0;
    virtual YOSBOOL AvailableAgeRanges(const YDKString& subject, YOSArray** out) = 0;
    virtual YOSBOOL GetAllAgeRanges(YOSArray** out) = 0;
    virtual YOSBOOL AvailableTemplates(YOSArray** out) = 0;
    // Fills the topic's attributes; 0, 1 without a data service, else the
    // data service's code (YIC_TOPICS_...).
    virtual int32_t AvailableTopics(uint32_t minAge, uint32_t maxAge, uint32_t minValues, YIC_TOPIC_DATA* topic) = 0;
    virtual YOSBOOL LoadCategoryValues(YIC_TOPIC_DATA* topic) = 0;
    // 1 when the data service rebuilt its buckets.
    virtual YOSBOOL RefreshActivityData() = 0;
    virtual YOSBOOL GetActivityData(YICActivityData** out) = 0;

    virtual void RedrawDialog() = 0;
    virtual const YDKString& GetLocaleCode() = 0;
    virtual int32_t GetDefaultItemMode() = 0;
    virtual const YDKString& GetTitle() = 0;
    virtual void SetTitle(const wchar_t* title) = 0;

    // ---- the data service's material
    virtual YOSBOOL GetShuffledItems(int32_t mode, YOSList** out) = 0;
    virtual YOSBOOL RestoreChoicePool(int32_t mode, YICActivityDataDTO* saved, YOSList** out) = 0;
    virtual YOSBOOL ReplaceActivityItems(int32_t mode, YICActivityBucketDAO* bucket, uint32_t count, YOSList* items,
                                         YOSList** out) = 0;
    virtual YOSBOOL GetBuckets(YOSList** out) = 0;
    virtual YOSBOOL GetSortedItems(YICActivityBucketDAO* bucket, int32_t mode, YOSList** out, int32_t inclusion) = 0;
    virtual YOSBOOL SetInclusionSetting(int32_t mode, YOSList* items, int32_t inclusion, YOSList** added,
                                        YOSList** removed) = 0;
};
