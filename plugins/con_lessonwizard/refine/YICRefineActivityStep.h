// The refine step: the library of one bucket at a time (tabs, the text or
// picture filter and the include, exclude and clear buttons) over the
// choice pool with a bubble button per bucket and the update button. The
// step keeps the pool, the item mode, the chosen tab and the bucket infos;
// its panes and displays only call back into it, and it asks the wizard
// manager for every change of the pool. GTK thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YDKString.h"
#include "YDKWindow.h"
#include "YICItemDisplayHost.h"
#include "YICLessonWizardManagerCallback.h"
#include "YICLessonWizardView.h"

class YICChoicePoolItemDisplay;
class YICLibraryItemDisplay;
class YICRefineActivityStep;

// The record of a boxed bucket info, or null.
inline const YIC_BUCKET_INFO* YICBucketInfoOf(YOSInterface* element)
{
    auto* box = dynamic_cast<YDKObject<YIC_BUCKET_INFO>*>(element);
    return box != nullptr ? &box->GetValue() : nullptr;
}

// The pool's places the empty bubble counts from.
constexpr uint32_t YIC_REFINE_POOL_PLACES = 20;
// The bubble pictures in the step's order: nine for named buckets, the
// distractors' and the empty entry's.
constexpr uint32_t YIC_BUBBLE_IMAGE_COUNT = 11;
constexpr uint32_t YIC_BUBBLE_INVALID = 9;
constexpr uint32_t YIC_BUBBLE_EMPTY = 10;

// The picture of the n-th named bucket (from 0): its own up to the ninth,
// the distractors' picture for every one after.
uint32_t YICNamedBubbleImage(uint32_t n);
// A library tab's width in a library `width` wide over `infos` bucket
// infos (the last, the empty entry, has no tab): at most 150, 0 without a
// bucket.
uint32_t YICTabWidth(float width, size_t infos);
// The width of a tab's stretched middle between its two ends, never
// below 0.
float YICTabMiddleWidth(float tabWidth, float leftWidth, float rightWidth);
// The empty entry's count: the free places of the 20, never below 0.
uint32_t YICEmptyPlaces(uint32_t others);
// Where the pool pane's bubbles go: the buttons' width, their step and the
// first one's left edge, for the widest label rendered, the number of
// bubbles and the pane's width.
struct YIC_BUBBLE_ROW
{
    float buttonWidth = 0;
    float step = 0;
    float firstLeft = 0;
};
YIC_BUBBLE_ROW YICLayBubbleRow(float widest, size_t count, float paneWidth);
// The caption of a bubble: the name, a line break and the count.
YDKString YICBubbleCaption(const YDKString& name, uint32_t count);
// A pool with the items of `old` replaced by those of `added` in order (a
// null entry once `added` runs out), the rest of `added` appended; without
// `added` the old items are only taken out.
YDKPtr<YOSList> YICReplaceInPool(YOSList* pool, YOSList* old, YOSList* added);

// The choice pool pane under the pool display: the update button on the
// left, one bubble button per bucket info on the right.
class YICRefineChoicePool final : public YDKCounted<YOSInterface>, public YDKWindow<YWSWindow>
{
public:
    YICRefineChoicePool(YICRefineActivityStep* step, YICLessonWizardManagerCallback* manager, const YDKString& locale,
                        float width, float height, float x, float y);
    ~YICRefineChoicePool() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YDKQueryInterfaceOnly(this, id, out); }

    // The update button and the bubbles made again, repainted.
    void Rebuild();
    YWSWindow* GetWindow() const { return m_pWindow; }
    // ---- for tests
    YWSWindow* GetUpdateButton() const { return m_oUpdate; }
    const std::vector<YDKPtr<YWSWindow>>& GetBubbles() const { return m_bubbles; }
    const std::vector<std::wstring>& GetCaptions() const { return m_captions; }

    void OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t left, int32_t top, int32_t right,
                      int32_t bottom) override;
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;

private:
    void _CreateUpdateButton();
    void _CreateBubbles();
    void _DestroyButtons();

    YDKString m_locale;
    YICRefineActivityStep* m_pStep;
    YDKPtr<YICLessonWizardManagerCallback> m_oManager;
    std::vector<YDKPtr<YWSWindow>> m_bubbles;
    std::vector<uint16_t> m_bubbleIds;
    std::vector<std::wstring> m_captions;
    YDKPtr<YWSWindow> m_oUpdate;
    uint16_t m_nUpdateId = 0;
    YDKPtr<YGSBitmapImage> m_oRefreshImage;
};

// The library pane: the tabs above the library display, the filter and
// the inclusion buttons below it.
class YICRefineLibrary final : public YDKCounted<YOSInterface>, public YDKWindow<YWSWindow>
{
public:
    YICRefineLibrary(YICRefineActivityStep* step, YICLessonWizardManagerCallback* manager, const YDKString& locale,
                     float width, float height, float x, float y);
    ~YICRefineLibrary() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YDKQueryInterfaceOnly(this, id, out); }

    YWSWindow* GetWindow() const { return m_pWindow; }
    // The bottom of the area the library display covers.
    float GetItemGroupBottom();
    void SelectTab(uint32_t index);
    // ---- for tests
    YWSWindow* GetItemFilter() const { return m_oFilter; }
    uint16_t GetFilterId(int32_t mode) const { return mode == YIC_ITEM_MODE_IMAGE ? m_nImageId : m_nTextId; }
    YWSWindow* GetButton(int32_t setting) const;
    const std::vector<YDKPtr<YWSWindow>>& GetTabs() const { return m_tabs; }

    void OnWindowListSelectionChanged(YWSWindow* sender) override;
    void OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t left, int32_t top, int32_t right,
                      int32_t bottom) override;
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;

private:
    void _SetButtonImages();
    void _CreateTabs();
    YDKPtr<YGSBitmapImage> _TabImage(const wchar_t* left, const wchar_t* middle, const wchar_t* right,
                                     const YDKString& label, uint32_t width);

    YDKString m_locale;
    YICRefineActivityStep* m_pStep;
    YDKPtr<YICLessonWizardManagerCallback> m_oManager;
    YDKPtr<YWSWindow> m_oRow, m_oDropDownGroup, m_oTypeLabel, m_oFilter, m_oButtonGroup;
    YDKPtr<YWSWindow> m_oInclude, m_oExclude, m_oClear;
    uint16_t m_nTypeId = 0, m_nImageId = 0, m_nTextId = 0, m_nIncludeId = 0, m_nExcludeId = 0, m_nClearId = 0;
    std::vector<YDKPtr<YWSWindow>> m_tabs;
    std::vector<uint16_t> m_tabIds;
    float m_fX = 0, m_fY = 0;
    float m_fRowHeight = 0;
};

class YICRefineActivityStep final : public YDKCounted<YICLessonWizardView>,
                                    public YDKWindow<YWSWindow>,
                                    public YICItemDisplayHost
{
public:
    explicit YICRefineActivityStep(YICLessonWizardManagerCallback* manager);
    ~YICRefineActivityStep() override;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YICStepQueryInterface(this, id, out); }
    YDKString GetLabel() override { return m_label; }
    uint32_t Initialize(YICActivityData* data, YICActivityDataDTO* description, YOSBOOL refresh) override;
    YOSBOOL ReleasePanes() override;
    YWSWindow* GetWindow() override { return m_pWindow; }
    void Store(YICActivityData* data) override;

    // ---- what the panes and displays ask
    int32_t GetItemMode() override { return m_nMode; }
    uint32_t GetSelectedCategory() const { return m_nCategory; }
    YOSList* GetChoicePool() override { return m_oPool; }
    void SetChoicePool(YOSList* pool) override { m_oPool = YDKPtr<YOSList>(pool); }
    YOSBOOL GetBucketInfos(YOSArray** out) override;
    YOSBOOL GetBucketImage(const YDKString& name, YGSImage** out) override;
    YOSBOOL GetInclusionImage(int32_t setting, YGSImage** out) override;
    YOSBOOL GetBucketById(uint16_t commandId, YICActivityBucketDAO** out) override;
    void Refresh();
    void ReplaceSelectedItems(YICActivityBucketDAO* bucket) override;
    void SetInclusion(int32_t setting, YWSWindow* source) override { ApplyInclusion(setting, source); }
    YOSBOOL ApplyInclusion(int32_t setting, YWSWindow* source);
    void SetItemMode(int32_t mode);
    void SelectCategory(uint32_t index);
    int32_t GetSequenceNumber() override;

    void OnWindowKeyDown(YWSWindow* sender, uint8_t key) override;
    void OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t left, int32_t top, int32_t right,
                      int32_t bottom) override;

    // ---- for tests
    uint32_t GetInitializeCount() const { return m_nInitialized; }
    YICRefineLibrary* GetLibraryPane() const { return m_oLibrary; }
    YICRefineChoicePool* GetChoicePoolPane() const { return m_oPoolPane; }
    YICLibraryItemDisplay* GetLibraryDisplay() const { return m_oLibraryDisplay; }
    YICChoicePoolItemDisplay* GetPoolDisplay() const { return m_oPoolDisplay; }
    YOSList* GetLibraryItems() const { return m_oLibraryItems; }
    // The key of the message shown last, empty when none.
    const std::wstring& GetLastMessage() const { return m_lastMessage; }
    // The bubble pictures in their order.
    YGSBitmapImage* GetBubbleImage(uint32_t index) const
    {
        return index < m_bubbleImages.size() ? m_bubbleImages[index].Get() : nullptr;
    }

private:
    void _BuildBucketInfos();
    void _CreateChildWindows();
    void _ShowPool();
    void _UpdateNextButton();
    void _Message(const wchar_t* key);
    YDKPtr<YICActivityBucketDAO> _BucketAt(uint32_t index);

    YDKPtr<YICLessonWizardManagerCallback> m_oManager;
    YDKString m_locale;
    YDKPtr<YICRefineLibrary> m_oLibrary;
    YDKPtr<YICLibraryItemDisplay> m_oLibraryDisplay;
    YDKPtr<YICRefineChoicePool> m_oPoolPane;
    YDKPtr<YICChoicePoolItemDisplay> m_oPoolDisplay;
    float m_fWidth = 0, m_fHeight = 0;
    YDKPtr<YOSList> m_oLibraryItems;
    YDKPtr<YOSList> m_oPool;
    int32_t m_nMode = YIC_ITEM_MODE_IMAGE;
    int32_t m_nFilter = -1;
    uint32_t m_nCategory = 0;
    YDKPtr<YOSArray> m_oInfos;
    YDKString m_label, m_libraryHeading, m_poolHeading, m_font;
    YOSRECT m_libraryHeadingRect{0, 0, 0, 0}, m_poolHeadingRect{0, 0, 0, 0};
    YDKPtr<YGSBitmapImage> m_oIncludeImage, m_oExcludeImage;
    std::vector<YDKPtr<YGSBitmapImage>> m_bubbleImages;
    uint32_t m_nInitialized = 0;
    std::wstring m_lastMessage;
};
