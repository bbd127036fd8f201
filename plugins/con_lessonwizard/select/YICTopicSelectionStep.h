// The select step: the template's page as a preview with a drop-down on
// each category box, a row of one or two topic drop-downs above it and the
// feedback row below. A topic takes an attribute, which fills its
// categories with the attribute's values; a value chosen in one category
// takes every other category of the same attribute that holds it or a
// value related to it through "isa" back to its prompt. Next is enabled
// exactly while every topic and every category has a choice. GTK thread
// only.
#pragma once

#include <cstdint>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YDKString.h"
#include "YDKWindow.h"
#include "YICLessonWizardManagerCallback.h"
#include "YICLessonWizardView.h"

class YGSGraphics;

// What a drop-down of the step is 194 wide when its box is wider than 200
// on the screen; narrower boxes take the list inset by 3 on either side.
constexpr float YIC_CATEGORY_DROP_DOWN_WIDTH = 194.0f;

// Where a category's drop-down goes over its box (x, y, width, height in
// page units) under a uniform scale and offset, for a list dh high.
struct YIC_DROP_DOWN_PLACE
{
    float left = 0;
    float top = 0;
    float width = 0;
};
YIC_DROP_DOWN_PLACE YICPlaceCategoryDropDown(float scale, float dx, float dy, float x, float y, float width,
                                             float height, float dropDownHeight);

// The feedback row: the filter's width, the row's size and where it goes,
// from the two entry texts' widths, the label's, the filter's top offset
// and height and the step's width.
struct YIC_FEEDBACK_ROW
{
    float filterWidth = 0;
    float rowWidth = 0;
    float rowHeight = 0;
};
YIC_FEEDBACK_ROW YICLayFeedbackRow(float immediateWidth, float delayedWidth, float labelWidth, float margin,
                                   float filterHeight, float stepWidth);

class YICTopicSelectionStep final : public YDKCounted<YICLessonWizardView>, public YDKWindow<YWSWindow>
{
public:
    explicit YICTopicSelectionStep(YICLessonWizardManagerCallback* manager);
    ~YICTopicSelectionStep() override;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YICStepQueryInterface(this, id, out); }

    YDKString GetLabel() override { return m_label; }
    uint32_t Initialize(YICActivityData* data, YICActivityDataDTO* description, YOSBOOL refresh) override;
    YOSBOOL ReleasePanes() override { return 0; }
    YWSWindow* GetWindow() override { return m_pWindow; }
    void Store(YICActivityData* data) override;

    void OnWindowKeyDown(YWSWindow* sender, uint8_t key) override;
    void OnWindowSize(YWSWindow* sender) override;
    void OnWindowListSelectionChanged(YWSWindow* sender) override;
    void OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t left, int32_t top, int32_t right,
                      int32_t bottom) override;

    // ---- for tests
    uint32_t GetInitializeCount() const { return m_nInitialized; }
    const YOSRECT& GetPreviewRect() const { return m_preview; }
    YOSTransform* GetPageTransform() const { return m_oTransform; }
    YWSWindow* GetFeedbackLayout() const { return m_oFeedbackLayout; }
    YWSWindow* GetFeedbackFilter() const { return m_oFeedbackFilter; }
    YWSWindow* GetTopicLayout() const { return m_oTopicLayout; }
    YOMPage* GetTemplatePage() const { return m_oPage; }
    uint16_t GetImmediateId() const { return m_nImmediateId; }
    uint16_t GetDelayedId() const { return m_nDelayedId; }
    // The drop-down of a topic or of one of its categories; null when none.
    YWSWindow* GetTopicDropDown(uint32_t topic) const;
    YWSWindow* GetCategoryDropDown(uint32_t topic, uint32_t category) const;

private:
    void _LayFeedbackRow();
    void _PlaceTopicLayout();
    // The template's page from its package, its objects handed to the
    // template; false when none loads or the page leaves a category without
    // its box.
    bool _LoadTemplatePage();
    uint32_t _CreateDropDowns();
    bool _PositionCategoryDropDowns();
    void _FillCategories(uint32_t topic);
    void _ClearRelatedValues(uint32_t topic, uint32_t category);
    void _ValidateChoices(uint8_t force);
    bool _Restore(YICActivityDataDTO* description);
    void _CloseDropDowns();
    bool _EnsureTransform();

    YDKPtr<YICLessonWizardManagerCallback> m_oManager;
    uint32_t m_nInitialized = 0;
    float m_fWidth = 0, m_fHeight = 0;
    YDKString m_label;
    YOSRECT m_preview{0, 0, 0, 0};
    uint16_t m_nImmediateId = 0, m_nDelayedId = 0;
    YDKPtr<YWSWindow> m_oFeedbackLabel;
    YDKPtr<YWSWindow> m_oFeedbackLayout;
    YDKPtr<YWSWindow> m_oFeedbackFilter;
    YDKPtr<YOMPage> m_oPage;
    YDKPtr<YOSTransform> m_oTransform;
    YDKPtr<YICTemplateInfo> m_oTemplate;
    float m_fDropDownHeight = 0;
    float m_fFeedbackHeight = 0;
    YDKPtr<YWSWindow> m_oTopicLayout;
    YDKPtr<YWSWindow> m_oFirstTopicLabel, m_oSecondTopicLabel;
};
