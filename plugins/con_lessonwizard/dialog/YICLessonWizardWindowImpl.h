// The wizard dialog: the modal window in which a teacher builds, edits or
// refreshes a sorting activity in four steps, shown one at a time in its
// pane and moved through with Back and Next. It owns the run's wizard
// manager and the steps; the steps reach it only through a handle that is
// cleared when the run ends, so a late event of a step reaches nothing.
// GTK thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YDKString.h"
#include "YDKWindow.h"
#include "YICLessonWizardMgr.h"
#include "YICLessonWizardView.h"
#include "yic/YICLessonWizard.h"

class YICWizardHostHandle;

// The dialog's layout and its controls.
constexpr const wchar_t* YIC_WIZARD_LAYOUT = L"LAYOUT_WIZARD_WINDOW";
constexpr uint32_t YIC_WIZARD_BUTTON_COUNT = 5;
constexpr uint32_t YIC_WIZARD_BACK = 0;
constexpr uint32_t YIC_WIZARD_NEXT = 1;
constexpr uint32_t YIC_WIZARD_CANCEL = 2;
constexpr uint32_t YIC_WIZARD_HELP = 3;
constexpr uint32_t YIC_WIZARD_FINISH = 4;
constexpr uint32_t YIC_WIZARD_STEP_COUNT = 4;

// The help topic of a step (any other value: the wizard's own page).
const wchar_t* YICWizardHelpTopic(uint32_t step);

class YICLessonWizardWindowImpl final : public YDKCounted<YICLessonWizardWindow>, public YDKWindow<YWSWindow>
{
public:
    YICLessonWizardWindowImpl();
    ~YICLessonWizardWindowImpl() override;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YDKQueryInterfaceOnly(this, id, out); }

    uint32_t DoModal(YWSWindow* host, uint32_t mode, YOSObject* description) override;
    YOSBOOL GetPages(YOMObject** out) override;
    YOSBOOL GetActivityPage(YOMDocument** out) override;
    void Close() override;
    YOSBOOL ReleaseSteps() override;

    // ---- the host the manager reaches through the handle
    void EnableNextButton();
    void DisableNextButton();
    YWSWindow* GetDialogWindow() { return m_pWindow; }
    YWSWindow* GetWizardPane() { return m_oPane.Get(); }
    void RedrawDialog();

    // ---- for tests while a run is open
    YICLessonWizardMgr* GetManager() const { return m_oManager.Get(); }
    YICLessonWizardView* GetStep(uint32_t index) const
    {
        return index < m_steps.size() ? m_steps[index].Get() : nullptr;
    }
    YWSWindow* GetButton(uint32_t index) const
    {
        return index < YIC_WIZARD_BUTTON_COUNT ? m_buttons[index].Get() : nullptr;
    }
    YWSWindow* GetStepImage(uint32_t index) const
    {
        return index < YIC_WIZARD_STEP_COUNT ? m_stepImages[index].Get() : nullptr;
    }
    YWSWindow* GetInstruction() const { return m_oInstruction.Get(); }
    // Next, Back, Cancel and Help as their buttons' clicks run them.
    void Next();
    void Back();
    void Cancel();
    void Help();
    // The dialog running modally now, or null.
    static YICLessonWizardWindowImpl* Running() { return s_pRunning; }

    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;
    void OnWindowKeyDown(YWSWindow* sender, uint8_t key) override;

private:
    bool _SetUp();
    bool _CreateSteps();
    int32_t _RestoreChain();
    void _ShowStep(uint32_t shown);
    void _HighlightStep(uint32_t step);
    void _ShowInstruction(uint32_t step);
    void _EndRun(int32_t result);
    bool _SelectChoicesMade();
    bool _AnyBucketHasItems();
    void _Message(const wchar_t* key, YWSWindow* parent);
    uint32_t _Step() const { return m_oManager.IsNull() ? 0 : m_oManager->GetStep(); }

    static YICLessonWizardWindowImpl* s_pRunning;

    YDKPtr<YICLessonWizardMgr> m_oManager;
    YDKPtr<YICWizardHostHandle> m_oHandle;
    YDKPtr<YWSWindow> m_oPane;
    YDKPtr<YWSWindow> m_buttons[YIC_WIZARD_BUTTON_COUNT];
    uint16_t m_buttonIds[YIC_WIZARD_BUTTON_COUNT] = {};
    YDKPtr<YWSWindow> m_stepImages[YIC_WIZARD_STEP_COUNT];
    // Per step: the selected and the normal picture, either may be null.
    YDKPtr<YGSBitmapImage> m_selectedImages[YIC_WIZARD_STEP_COUNT];
    YDKPtr<YGSBitmapImage> m_normalImages[YIC_WIZARD_STEP_COUNT];
    std::vector<YDKPtr<YICLessonWizardView>> m_steps;
    YDKPtr<YWSWindow> m_oInstruction;
    uint32_t m_nMode = YIC_WIZARD_NEW;
    YDKPtr<YOSObject> m_oDescription;
    YDKString m_title;
    bool m_bRunning = false;
    // The run ended before the dialog showed (refresh, a failed restore).
    bool m_bEnded = false;
};
