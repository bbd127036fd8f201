// The define step: three picture lists stacked under their headings, the
// subjects, the age ranges and the activity templates. One subject, one or
// more ranges (Ctrl adds one) and one template; ranges without content for
// the subject are grey and cannot be chosen, templates only once a range
// is. Next is enabled exactly while each list has a choice. The lists are
// virtual-scroll windows whose selection is the object view's selection
// manager's. GTK thread only.
#pragma once

#include <cstdint>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YDKString.h"
#include "YDKWindow.h"
#include "YICLessonWizardManagerCallback.h"
#include "YICLessonWizardView.h"
#include "YOMSelectionManager.h"

class YGSGraphics;
class YOMCanvasViewFactory;

constexpr uint32_t YIC_DEFINE_LIST_COUNT = 3;
constexpr uint32_t YIC_LIST_SUBJECTS = 0;
constexpr uint32_t YIC_LIST_AGES = 1;
constexpr uint32_t YIC_LIST_TEMPLATES = 2;
// A list entry's picture: 64 wide, 64 high over its label.
constexpr float YIC_ENTRY_PICTURE = 64.0f;

class YICDefineActivityStep final : public YDKCounted<YICLessonWizardView>, public YDKWindow<YWSWindow>
{
public:
    explicit YICDefineActivityStep(YICLessonWizardManagerCallback* manager);
    ~YICDefineActivityStep() override;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YICStepQueryInterface(this, id, out); }

    YDKString GetLabel() override { return m_label; }
    uint32_t Initialize(YICActivityData* data, YICActivityDataDTO* description, YOSBOOL refresh) override;
    YOSBOOL ReleasePanes() override { return 0; }
    YWSWindow* GetWindow() override { return m_pWindow; }
    void Store(YICActivityData* data) override;

    // ---- the selection managers' callbacks
    uint32_t GetItemCount(uint32_t list);
    YOSRECT GetItemRect(uint32_t list, uint32_t index);
    void RedrawList(uint32_t list);
    void OnSubjectSelected(uint8_t value);
    void OnAgeSelected(uint8_t value);
    void OnTemplateSelected(uint8_t value);

    // ---- for tests: the layout and the lists as the step shows them
    float GetTextHeight() const { return m_fTextHeight; }
    uint16_t GetRowHeight() const { return m_nRowHeight; }
    float GetScrollBarHeight() const { return m_fScrollBar; }
    float GetListWidth() const { return m_fListWidth; }
    float GetListHeight() const { return m_fListHeight; }
    YWSVirtualScrollWindow* GetList(uint32_t list) const { return list < YIC_DEFINE_LIST_COUNT ? m_lists[list].Get() : nullptr; }
    YOMSelectionManager* GetSelection(uint32_t list) const
    {
        return list < YIC_DEFINE_LIST_COUNT ? m_selections[list].Get() : nullptr;
    }
    YIC_DEFINE_ACTIVITY_DATA* GetEntry(uint32_t list, uint32_t index) const;
    // The chosen age ranges' entries, in list order.
    uint32_t GetChosenAgeCount() const { return m_oChosenAges.IsNull() ? 0 : m_oChosenAges->GetCount(); }
    const YIC_DEFINE_ACTIVITY_DATA& GetChosenSubject() const { return m_chosenSubject; }
    const YIC_DEFINE_ACTIVITY_DATA& GetChosenTemplate() const { return m_chosenTemplate; }
    const YIC_DEFINE_RECT& GetLabelRect(uint32_t list) const { return m_labelRects[list]; }

    void OnWindowMouseDown(YWSWindow* sender, uint8_t, float, float, int32_t, int32_t, int32_t, int32_t,
                           uint32_t) override;
    void OnWindowKeyDown(YWSWindow* sender, uint8_t key) override;
    void OnWindowSize(YWSWindow* sender) override;
    void OnWindowPositionChanged(YWSWindow* sender, int32_t position) override;
    void OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t left, int32_t top, int32_t right,
                      int32_t bottom) override;

private:
    class ListCallback;

    void _Measure();
    void _Layout();
    YDKPtr<YOSArray> _Rebuild(uint32_t list, YOSArray* entries);
    void _RenderPicture(YIC_DEFINE_ACTIVITY_DATA& entry);
    float _ExtentWidth(uint32_t count) const;
    void _SetTemplatesEnabled(bool enabled);
    void _ApplyNextRule();
    void _DrawList(uint32_t list, YGSGraphics* graphics, int32_t left, int32_t top, int32_t right, int32_t bottom);
    float _ScrollBarHeight();

    YDKPtr<YICLessonWizardManagerCallback> m_oManager;
    YDKPtr<YOMCanvasViewFactory> m_oViewFactory;
    ListCallback* m_callbacks[YIC_DEFINE_LIST_COUNT] = {};
    YDKString m_label;
    YDKString m_headings[YIC_DEFINE_LIST_COUNT];
    YDKString m_font;
    float m_fWidth = 0, m_fHeight = 0;
    YIC_DEFINE_RECT m_labelRects[YIC_DEFINE_LIST_COUNT];
    float m_fListWidth = 0, m_fListHeight = 0;
    float m_listX[YIC_DEFINE_LIST_COUNT] = {}, m_listY[YIC_DEFINE_LIST_COUNT] = {};
    YDKPtr<YOSArray> m_entries[YIC_DEFINE_LIST_COUNT];
    YIC_DEFINE_ACTIVITY_DATA m_chosenSubject;
    YDKPtr<YOSArray> m_oChosenAges;
    YIC_DEFINE_ACTIVITY_DATA m_chosenTemplate;
    YDKPtr<YWSVirtualScrollWindow> m_lists[YIC_DEFINE_LIST_COUNT];
    uint8_t m_bSubjectChosen = 0, m_bAgesChosen = 0, m_bTemplateChosen = 0;
    YDKPtr<YOMSelectionManager> m_selections[YIC_DEFINE_LIST_COUNT];
    float m_fTextWidth = 0, m_fTextHeight = 0;
    uint16_t m_nRowHeight = 0;
    float m_fScrollBar = 0;
    // Rebuilding a list changes its selection; its handlers wait.
    bool m_bRebuilding = false;
};
