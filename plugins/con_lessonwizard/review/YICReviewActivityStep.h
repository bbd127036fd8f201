// The review step: the activity page built from the wizard's choices as a
// scaled preview, and the objective row below it (a label, the objective
// box of at most 450 characters and its help button). Each visit builds
// the page anew; the box is filled once, from a stored description or the
// template, so what the teacher typed survives going back and forth. Store
// finishes the page with the objective. GTK thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YDKString.h"
#include "YDKWindow.h"
#include "YICLessonWizardManagerCallback.h"
#include "YICLessonWizardView.h"

class YICActivityPageBuilder;

// The key that moves the focus from the objective box to Back.
constexpr uint8_t YIC_KEY_OBJECTIVE_TO_BACK = 73;

// The objective row's sizes: the box's width and the row's, from the width
// it may take, the label's margin m, the label's and the help button's
// widths; never below 1.
struct YIC_OBJECTIVE_ROW
{
    float boxWidth = 0;
    float rowWidth = 0;
};
YIC_OBJECTIVE_ROW YICLayObjectiveRow(float width, float margin, float labelWidth, float helpWidth);

class YICReviewActivityStep final : public YDKCounted<YICLessonWizardView>, public YDKWindow<YWSWindow>
{
public:
    explicit YICReviewActivityStep(YICLessonWizardManagerCallback* manager);
    ~YICReviewActivityStep() override;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YICStepQueryInterface(this, id, out); }
    YDKString GetLabel() override { return m_label; }
    uint32_t Initialize(YICActivityData* data, YICActivityDataDTO* description, YOSBOOL refresh) override;
    YOSBOOL ReleasePanes() override { return 0; }
    YWSWindow* GetWindow() override { return m_pWindow; }
    void Store(YICActivityData* data) override;

    void OnWindowKeyDown(YWSWindow* sender, uint8_t key) override;
    void OnWindowSize(YWSWindow* sender) override;
    void OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t left, int32_t top, int32_t right,
                      int32_t bottom) override;
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;

    // ---- for tests
    uint32_t GetInitializeCount() const { return m_nInitialized; }
    YWSWindow* GetObjectiveBox() const { return m_oBox; }
    YWSWindow* GetObjectiveLayout() const { return m_oLayout; }
    YWSWindow* GetHelpButton() const { return m_oHelp; }
    YOMPage* GetPage() const { return m_oPage; }
    const YOSRECT& GetPreviewRect() const { return m_preview; }

private:
    void _LayoutObjectiveControls();
    void _PositionObjectiveLayout();
    float _Margin();
    void _PlaceRow(float width);
    bool _EnsureTransform();
    YDKString _ObjectiveText();

    YDKPtr<YICLessonWizardManagerCallback> m_oManager;
    YDKString m_label;
    YDKString m_locale;
    float m_fWidth = 0, m_fHeight = 0;
    YOSRECT m_preview{0, 0, 0, 0};
    YDKPtr<YICActivityData> m_oData;
    YDKPtr<YOMPage> m_oPage;
    YDKPtr<YOSTransform> m_oTransform;
    std::unique_ptr<YICActivityPageBuilder> m_builder;
    YDKPtr<YWSWindow> m_oLayout, m_oLabel, m_oBox, m_oHelp;
    bool m_bFilled = false;
    uint32_t m_nInitialized = 0;
};
