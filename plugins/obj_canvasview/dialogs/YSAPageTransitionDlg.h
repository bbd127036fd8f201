// The page transition dialog: lists the sample pages of the lesson files
// named "*page*" in the transitions folder (the per-user folder's first,
// then the application folder's), plays the chosen one in a preview, and on
// OK copies its transition steps (kind 1) onto the page, the selected pages
// or every page of the document in one undo step, and onto the page
// template when asked. GTK thread only.
#pragma once

#include <string>
#include <vector>

#include "YDKPtr.h"
#include "YDKWindow.h"
#include "yom/YOMObjectModel.h"

class YDKEventManager;
class YOSTimerEventSource;
struct YOM_TRANSITION;

// Two steps are equal by their set id, flags, effect, delay and duration
// (within 0.0001) and the words the effect reads.
bool YSATransitionsEqual(const YOM_TRANSITION& a, const YOM_TRANSITION& b);
// Both pages have the same kind-1 steps, in order (none on both counts).
bool YSAPagesHaveEqualTransitions(YOMObject* a, YOMObject* b);

// Item ids of the sample list: the sample at index i is 255 + i.
constexpr uint16_t YSA_TRANSITION_FIRST_ITEM = 255;
// Ticks of the preview.
constexpr uint32_t YSA_TRANSITION_PREVIEW_INTERVAL = 50;

class YSAPageTransitionDlg final : public YDKWindow<YWSWindow>
{
public:
    // selection: the selected pages (others in it are skipped), may be null; template:
    // the page template for new pages, may be null. With useCurrentPage the
    // document's current page is the dialog's page.
    YSAPageTransitionDlg(YOMDocument* document, YOSCollection* selection, YOMObject* pageTemplate,
                         bool useCurrentPage);
    ~YSAPageTransitionDlg() override;

    // 1 (OK) or 2; 2 at once when no sample loads.
    uint32_t DoModal(YWSWindow* parent);

    // The samples of the transitions folder; true when at least one loaded.
    bool LoadSamples();
    uint32_t GetSampleCount() const;
    YDKPtr<YOMObject> GetSample(uint32_t index) const;
    std::wstring GetSampleLabel(uint32_t index) const;
    // The dialog window while it runs (not retained).
    YWSWindow* GetDialog() const { return m_pWindow; }
    // The list's chosen sample index, -1 when none.
    int32_t GetSelectedSample() const;
    bool IsPreviewRunning() const { return !m_timer.IsNull(); }
    uint32_t GetLastFrameTime() const { return m_nLastFrame; }
    // One tick of the preview at `now` (milliseconds).
    void PreviewTick(uint32_t now);
    // The preview's picture at its size.
    void DrawPreview(YGSGraphics* graphics, float width, float height);

    void OnEvent(YOSEvent* event) override;
    void OnWindowInitialize(YWSWindow* sender) override;
    void OnWindowListSelectionChanged(YWSWindow* sender) override;
    void OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t left, int32_t top, int32_t right,
                      int32_t bottom) override;
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;

private:
    void _LoadSampleFile(const struct YSA_SAMPLE_FILE& file);
    void _InitDialog();
    void _StartPreview();
    void _StopPreview();
    void _UpdateOk();
    void _OnOK();
    std::vector<YDKPtr<YOMObject>> _SelectedPages() const;

    YDKPtr<YOMDocument> m_document;
    YDKPtr<YOMObject> m_page;
    YDKPtr<YOSCollection> m_selection;
    YDKPtr<YOMObject> m_template;
    YDKPtr<YWSWindow> m_list;
    YDKPtr<YWSWindow> m_preview;
    YDKPtr<YWSWindow> m_newPages;
    YDKPtr<YWSWindow> m_applyTo;
    YDKPtr<YOMDocument> m_samples;
    // The file each sample came from, in sample order.
    std::vector<std::wstring> m_sampleFiles;
    YDKEventManager* m_pEventManager = nullptr;
    YDKPtr<YOSTimerEventSource> m_timer;
    uint32_t m_nLastFrame = 0;
};
