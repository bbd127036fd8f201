// The animation dialog: gives one object of a page an animation chosen from
// the templates of the "animations" folders (the per-user folder's first,
// then the installation's), played on a copy of the page in its preview;
// OK applies it to the object (YSAAnimationTemplate.h) or, for "none",
// removes the object's animation, in one undo step. GTK thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "YDKPtr.h"
#include "YDKWindow.h"
#include "YSAAnimationTemplate.h"

class YDKEventManager;
class YOMObject;
class YOSTimerEventSource;
class YSAFeatureDialog;
struct YSA_SAMPLE_FILE;

// Ticks of the preview, and the least time between two of its frames.
constexpr uint32_t YSA_ANIMATION_PREVIEW_INTERVAL = 50;
constexpr uint32_t YSA_ANIMATION_PREVIEW_MIN_STEP = 49;
// The help topic of the dialog.
constexpr const wchar_t* YSA_ANIMATION_HELP_TOPIC = L"Suite Software/Using Yorelsuite/Tools/Adding Animations to Objects.htm";

class YSAAnimationDlg final : public YDKWindow<YWSWindow>
{
public:
    // The object and the page whose object layer holds it.
    YSAAnimationDlg(YOMObject* object, YOMObject* page);
    ~YSAAnimationDlg() override;

    // 1 (OK) or 2 (cancel, or no dialog).
    uint32_t DoModal(YWSWindow* parent);

    // What the dialog shows, for its callers' tests.
    YWSWindow* GetDialog() const { return m_pWindow; }
    YOMObject* GetPreviewPage() const { return m_previewPage.Get(); }
    YOMObject* GetPreviewObject() const { return m_previewObject.Get(); }
    uint16_t GetNoneItem() const { return m_nNoneItem; }
    uint16_t GetCustomItem() const { return m_nCustomItem; }
    uint16_t GetTriggerNoneItem() const { return m_nTriggerNoneItem; }
    // The template items of the list in their order, with their names.
    std::vector<std::pair<uint16_t, std::wstring>> GetTemplateItems() const;
    bool IsPreviewRunning() const { return !m_timer.IsNull(); }
    uint32_t GetLastPreviewTick() const { return m_nLastTick; }
    // The milliseconds the preview reads (the system's tick count unless set).
    void SetClock(std::function<uint32_t()> clock) { m_clock = std::move(clock); }
    // One tick of the preview timer.
    void OnPreviewTimer();
    // The preview's picture at that size.
    void DrawPreview(YGSGraphics* graphics, float width, float height);

    void OnEvent(YOSEvent* event) override;
    void OnWindowInitialize(YWSWindow* sender) override;
    void OnWindowListSelectionChanged(YWSWindow* sender) override;
    void OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t left, int32_t top, int32_t right,
                      int32_t bottom) override;
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;

private:
    struct Template
    {
        uint16_t item;
        YDKPtr<YOMObject> page; // a copy
        std::wstring file;
    };

    void _PreparePreview();
    void _LoadAnimationTemplates();
    void _LoadAnimation(const YSA_SAMPLE_FILE& file);
    // The template entry and the animate-on item the object's animation
    // stands for (0xFFFF each when none).
    std::pair<uint16_t, uint16_t> _GetAnimationInfoFromObject();
    void _ResetTriggerList();
    void _PopulateTriggersListWindow(YOMObject* templatePage);
    // After a choice: the trigger list as the animate-on choice allows it.
    void _FollowAnimateOn();
    void _UpdateOkButton();
    void _ApplyChoiceToPreview();
    void _StartPreview();
    void _StopPreview();
    void _OnOK();
    void _OnCancel();
    bool _SetAnimationOnObject(YOMObject* object, YOMObject* page);
    const Template* _ChosenTemplate() const;
    YSAAnimateOn _AnimateOn() const;
    uint16_t _NewId();
    void _ReleaseId(uint16_t& id);
    uint32_t _Now() const;

    YDKPtr<YOMObject> m_object;
    YDKPtr<YOMObject> m_page;
    YDKPtr<YWSWindow> m_list;
    YDKPtr<YWSWindow> m_preview;
    YDKPtr<YWSWindow> m_animateOn;
    YDKPtr<YWSWindow> m_triggers;
    std::vector<Template> m_templates;
    std::vector<std::pair<uint16_t, YDKPtr<YOMObject>>> m_triggerCopies;
    uint16_t m_nNoneItem = 0xFFFF;
    uint16_t m_nCustomItem = 0xFFFF;
    uint16_t m_nTriggerNoneItem = 0xFFFF;
    uint16_t m_nAnimateOnSecond = 0xFFFF;
    // Every id handed out, released with the dialog.
    std::vector<uint16_t> m_ids;
    YDKPtr<YOMObject> m_previewPage;
    YDKPtr<YOMObject> m_previewObject;
    YDKEventManager* m_pEventManager = nullptr;
    YDKPtr<YOSTimerEventSource> m_timer;
    uint32_t m_nLastTick = 0;
    std::function<uint32_t()> m_clock;
};

// The page view's animation dialog for the object of the page.
std::unique_ptr<YSAFeatureDialog> YSACreateAnimationDialog(YOMObject* object, YOMObject* page);
