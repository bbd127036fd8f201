// The activity being built in one run of the wizard: the chosen subject and
// ages, the template with its topics and categories, a copy of the template
// page, the feedback style, the item mode, the choice pool and the
// objective. The manager owns one; the steps fill it as the teacher goes.
//
// Used on the wizard's thread only; nothing locks, the count is atomic.
#pragma once

#include <cstdint>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YDKString.h"
#include "YICActivityTypes.h"
#include "YICTemplateInfo.h"

// Feedback styles: each drop judged at once, or all at the check.
constexpr uint16_t YIC_FEEDBACK_IMMEDIATE = 0;
constexpr uint16_t YIC_FEEDBACK_DELAYED = 1;

class YICActivityData final : public YDKCounted<YOSInterface>
{
public:
    // With a new empty template and image mode.
    YICActivityData();
    ~YICActivityData() override;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YDKQueryInterfaceOnly(this, id, out); }

    YOSBOOL SetSubjectKey(const YDKString& key);
    YOSBOOL SetSubjectName(const YDKString& text);
    // A copy of the array of ages (YDKObject<unsigned int>); none gives an
    // empty one.
    YOSBOOL SetAges(YOSArray* ages);
    // The smallest age, from 100 down; 100 without ages.
    uint32_t GetMinimumAge() const;
    // The largest age, from 0 up; 0 without ages.
    uint32_t GetMaximumAge() const;
    // The package path of the held template; whether it now reads so.
    YOSBOOL SetTemplatePath(const YDKString& path);
    YOSBOOL SetTemplateInfo(YICTemplateInfo* info);
    YOSBOOL SetFeedback(uint16_t style);
    void SetMode(int32_t itemMode) { mode = itemMode; }
    // Holds a copy of the page; false, holding none, when it cannot be
    // copied.
    YOSBOOL SetActivityPage(YOMPage* page);
    // Holds the list of item handles (YICActivityItemDAO).
    YOSBOOL SetChoicePool(YOSList* items);
    // A copy of the held list; false and none when none is held.
    YOSBOOL GetChoicePool(YOSList** out);
    void SetSelectFlag(uint8_t flag) { selectFlag = flag; }
    uint8_t GetSelectFlag() const { return selectFlag; }

    YDKString subjectKey;
    YDKString subjectName;
    YDKPtr<YOSArray> ages;
    YDKPtr<YICTemplateInfo> templateInfo;
    uint16_t feedback = YIC_FEEDBACK_IMMEDIATE;
    YDKPtr<YOMPage> activityPage;
    int32_t mode = YIC_ITEM_MODE_IMAGE;
    YDKPtr<YOSList> choicePool;
    YDKString objective;
    uint8_t selectFlag = 0;
};
