// The controller of one wizard run: the locale, the title, the step and the
// result, the age ranges, the repository with the activity data service
// built on it, and the activity data the steps fill. The dialog makes one
// per run and hands it to every step; the steps reach the dialog only
// through it.
//
// Used on the wizard's thread (the GTK thread) only; repository questions
// block on the disk, at most for the core database's busy time-out. The
// data service's handles do not hold the service: release the steps, and
// every handle they keep, before the manager.
#pragma once

#include <cstdint>
#include <string>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YDKString.h"
#include "YICActivityDataService.h"
#include "YICLessonWizardManagerCallback.h"
#include "YICRandom.h"

// A templates folder lists at most this many packages, the first in name
// order.
constexpr uint32_t YIC_MAX_TEMPLATE_PACKAGES = 500;

class YICLessonWizardMgr final : public YDKCounted<YICLessonWizardManagerCallback>, public YICActivityBucketSource
{
public:
    // `host` is kept without a reference. The repository is the first of
    // `repositories` (none: no data service). `locale` overrides the
    // system's; either is cut to 5 characters. The pools and shuffles draw
    // from `random`, the run's generator; without one the manager makes its
    // own.
    YICLessonWizardMgr(YICLessonWizardHost* host, YICRepositoryManager* repositories,
                       const wchar_t* locale = nullptr, YICRandom* random = nullptr);
    ~YICLessonWizardMgr() override;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YDKQueryInterfaceOnly(this, id, out); }

    void EnableNextButton() override;
    void DisableNextButton() override;
    YWSWindow* GetDialogWindow() override;
    YWSWindow* GetWizardPane() override;

    YOSBOOL AvailableSubjects(YOSArray** out) override;
    YOSBOOL AvailableAgeRanges(const YDKString& subject, YOSArray** out) override;
    YOSBOOL GetAllAgeRanges(YOSArray** out) override;
    YOSBOOL AvailableTemplates(YOSArray** out) override;
    int32_t AvailableTopics(uint32_t minAge, uint32_t maxAge, uint32_t minValues, YIC_TOPIC_DATA* topic) override;
    YOSBOOL LoadCategoryValues(YIC_TOPIC_DATA* topic) override;
    YOSBOOL RefreshActivityData() override;
    YOSBOOL GetActivityData(YICActivityData** out) override;

    void RedrawDialog() override;
    const YDKString& GetLocaleCode() override { return m_locale; }
    int32_t GetDefaultItemMode() override;
    const YDKString& GetTitle() override { return m_title; }
    void SetTitle(const wchar_t* title) override;

    YOSBOOL GetShuffledItems(int32_t mode, YOSList** out) override;
    YOSBOOL RestoreChoicePool(int32_t mode, YICActivityDataDTO* saved, YOSList** out) override;
    YOSBOOL ReplaceActivityItems(int32_t mode, YICActivityBucketDAO* bucket, uint32_t count, YOSList* items,
                                 YOSList** out) override;
    YOSBOOL GetBuckets(YOSList** out) override;
    YOSBOOL GetSortedItems(YICActivityBucketDAO* bucket, int32_t mode, YOSList** out, int32_t inclusion) override;
    YOSBOOL SetInclusionSetting(int32_t mode, YOSList* items, int32_t inclusion, YOSList** added,
                                YOSList** removed) override;

    // ---- the dialog's
    // 0 to 3; a later step is refused.
    YOSBOOL SetStep(uint32_t step);
    uint32_t GetStep() const { return m_nStep; }
    YOSBOOL SetResult(int32_t code);
    int32_t GetResult() const { return m_nResult; }
    // The message key of the last question that found no material (no
    // subjects, a repository that stayed busy, buckets that cannot be
    // filled); null while the questions answer.
    const wchar_t* GetErrorKey() const { return m_errorKey; }
    // How the last RefreshActivityData loaded (YIC_ACTIVITY_...).
    int32_t GetLoadStatus() const { return m_nLoadStatus; }
    // Null without a repository.
    YICActivityDataService* GetDataService() const { return m_oService.Get(); }
    // The folder of the template packages, absolute; by default the
    // installation's system folder's YIC_TEMPLATE_FOLDER.
    void SetTemplateFolder(const std::string& folder) { m_templateFolder = folder; }
    std::string GetTemplateFolder();

    // ---- helpers of the lists
    // Arrays of boxed 32-bit numbers (none counts as empty): the same
    // count and the same value at every index.
    static YOSBOOL IsSameValueList(YOSArray* a, YOSArray* b);
    // Appends the range's ages in ascending order; false when none.
    YOSBOOL GetAgesOfRange(YOSArray** out, uint32_t range);
    // The range an age counts to: below 5 the first, above 17 the last.
    static uint32_t RangeOfAge(uint32_t age);
    // Fisher-Yates with the run's generator; false for no list or an empty
    // one.
    YOSBOOL ShuffleList(YOSList* list);
    // One YICAttrValues per topic of the chosen template: its chosen
    // attribute and its categories' chosen values.
    YOSBOOL BuildTopicValues(YOSList** out);
    static void SortTopicAttributes(YIC_TOPIC_DATA* topic);
    static void SortCategoryValues(YIC_TOPIC_DATA* topic);

private:
    YOSBOOL AddAgeRanges(const bool (&enabled)[YIC_AGE_RANGE_COUNT], YOSArray* out);

    YICLessonWizardHost* m_pHost;
    YDKPtr<YICRandom> m_oRandom;
    YDKPtr<YICActivityDataService> m_oService;
    YDKPtr<YICRepository> m_oRepository;
    YDKPtr<YICActivityData> m_oData;
    uint32_t m_nStep = YIC_STEP_DEFINE;
    int32_t m_nResult = YIC_WIZARD_RESULT_NONE;
    YDKString m_locale;
    int32_t m_nDataToken = 0;
    int32_t m_nLoadStatus = YIC_ACTIVITY_LOADED;
    YDKString m_title;
    const wchar_t* m_errorKey = nullptr;
    std::string m_templateFolder;
};
