// The refine and review steps as far as they are built: each restores its
// share of a stored activity and keeps its choices (the choice pool, the
// page built with its objective), so that an edit reaches the review step
// and a refresh builds the page without a window. Their windows say only
// that the step is not here yet.
#include <memory>

#include "YDKGlobals.h"
#include "YDKServices.h"
#include "YICActivityPageBuilder.h"
#include "YICCollectionWalk.h"
#include "YICLessonWizardGlobals.h"
#include "YICTemplatePackage.h"
#include "YICTopicSelectionStep.h"
#include "YICWizardSteps.h"
#include "ygs/YGSGraphics.h"

namespace
{
constexpr uint32_t kPlaceholderStyle = 0x4002;
constexpr uint32_t kPlaceholderTextFlags = 18;

// A step window in the pane with its heading and a line saying that the
// step comes later.
class PlaceholderStep : public YDKCounted<YICLessonWizardView>, public YDKWindow<YWSWindow>
{
public:
    // The window takes the pane's client size as it is now. Without a manager, a pane, a window
    // factory or a successful CreateWindow the step goes on windowless: the callback is not
    // attached, and the destructor tests for a window before it touches one.
    PlaceholderStep(YICLessonWizardManagerCallback* manager, const wchar_t* name, const wchar_t* label)
        : m_oManager(manager), m_label(YICModuleText(label)), m_font(YDKGetDefaultFontName())
    {
        // Counts living step objects. The increment comes before anything that can go wrong with
        // the window, so it pairs with the destructor's decrement whether or not a window was
        // made.
        ++YICWizardObjectCount();
        YWSWindow* pane = manager != nullptr ? manager->GetWizardPane() : nullptr;
        float width = 0, height = 0;
        if (pane != nullptr)
            pane->GetClientSize(&width, &height);
        if (pane != nullptr && !g_oWindowFactory.IsNull() &&
            g_oWindowFactory->CreateWindow(name, 0, 0, width, height, kPlaceholderStyle, 0, pane, &m_pWindow) &&
            m_pWindow != nullptr)
            m_pWindow->AddCallback(m_pListener);
    }
    ~PlaceholderStep() override
    {
        if (m_pWindow != nullptr)
        {
            // Detached before Close, so that nothing the closing window sends arrives at a step
            // whose derived part is already destroyed. Release then gives up the pointer that
            // CreateWindow filled in.
            m_pWindow->RemoveCallback(m_pListener, 1);
            m_pWindow->Close();
            m_pWindow->Release();
            m_pWindow = nullptr;
        }
        --YICWizardObjectCount();
    }

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YICStepQueryInterface(this, id, out); }
    YDKString GetLabel() override { return m_label; }
    // Nothing is held at this level, so the answer is 0; RefineStep overrides this to drop its
    // pool and answers 1.
    YOSBOOL ReleasePanes() override { return 0; }
    YWSWindow* GetWindow() override { return m_pWindow; }
    // How often Initialize ran, for tests.
    uint32_t GetInitializeCount() const { return m_nInitialized; }

    void OnWindowKeyDown(YWSWindow*, uint8_t key) override { YICCloseOnWizardKey(m_oManager, key); }
    void OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t) override
    {
        if (sender != m_pWindow || graphics == nullptr)
            return;
        // Read again at each draw, so the fill and the lines follow the window's present size, not
        // the one it was created with.
        float width = 0, height = 0;
        m_pWindow->GetClientSize(&width, &height);
        graphics->FillRectangle(0, 0, width, height,
                                g_oWindowSystem.IsNull() ? 0xFFFFFFFF
                                                         : g_oWindowSystem->GetSystemColor(YWS_COLOR_PANEL));
        const YOSPOINT top[2] = {{0, 0}, {width, 0}};
        // One less than the height keeps the line inside the window: at a height of 400 it runs
        // along y = 399.
        const YOSPOINT bottom[2] = {{0, height - 1}, {width, height - 1}};
        graphics->DrawLines(top, 2, YIC_STEP_LINE_COLOR, 1.0f, 0, 0, 0, 0);
        graphics->DrawLines(bottom, 2, YIC_STEP_LINE_COLOR, 1.0f, 0, 0, 0, 0);
        graphics->DrawText(m_label.GetBuffer(), 10, 10, width - 10, 30, m_font.GetBuffer(), YIC_HEADING_SIZE,
                           YGS_TEXT_STYLE_BOLD, kPlaceholderTextFlags, YGS_TEXT_ALIGN_LEFT, YIC_HEADING_COLOR);
        graphics->DrawText(YICModuleText(L"STR_STEP_NOT_BUILT"), 10, 34, width - 10, height - 10, m_font.GetBuffer(),
                           YIC_HEADING_SIZE, 0, kPlaceholderTextFlags, YGS_TEXT_ALIGN_LEFT, 0xFF000000);
    }

protected:
    YDKPtr<YICLessonWizardManagerCallback> m_oManager;
    YDKString m_label;
    YDKString m_font;
    // Raised first thing in each derived Initialize, so runs that fail count too.
    uint32_t m_nInitialized = 0;
};

// The choice pool: restored from the description, else drawn anew.
class RefineStep final : public PlaceholderStep
{
public:
    explicit RefineStep(YICLessonWizardManagerCallback* manager)
        : PlaceholderStep(manager, L"****Refine Step Window****", L"STR_LABEL_REFINE")
    {
    }
    // Returns 0 once a non-empty pool is held, otherwise logs and returns 1. The mode is settled
    // first, because both ways of getting a pool take it and Store writes the two together.
    uint32_t Initialize(YICActivityData*, YICActivityDataDTO* description, YOSBOOL) override
    {
        ++m_nInitialized;
        // Drops the pool of an earlier visit, so that a failed run cannot leave it behind for
        // Store to write under the new mode.
        m_oPool.Release();
        m_nMode = description != nullptr ? description->mode : m_oManager->GetDefaultItemMode();
        const YOSBOOL drawn = description != nullptr ? m_oManager->RestoreChoicePool(m_nMode, description, &m_oPool)
                                                     : m_oManager->GetShuffledItems(m_nMode, &m_oPool);
        // Success of the call is not enough: a pool that arrives with 0 entries is treated as a
        // failure as well.
        if (drawn && !m_oPool.IsNull() && m_oPool->GetCount() > 0)
            return 0;
        YDK_LOG(YOS_LOG_ERROR, static_cast<YICLessonWizardView*>(this), L"No choice pool for mode %d",
                static_cast<int>(m_nMode));
        return 1;
    }
    YOSBOOL ReleasePanes() override
    {
        // From here until Initialize fills the pool again, Store changes nothing; the mode stays
        // but is not written alone.
        m_oPool.Release();
        return 1;
    }
    void Store(YICActivityData* data) override
    {
        if (data == nullptr || m_oPool.IsNull())
            return;
        data->SetMode(m_nMode);
        data->SetChoicePool(m_oPool);
    }

private:
    YDKPtr<YOSList> m_oPool;
    // The starting value never reaches an activity: Store needs a pool, and Initialize sets the
    // mode before it asks for one.
    int32_t m_nMode = YIC_ITEM_MODE_IMAGE;
};

// The activity page: emptied and built on each visit, finished on Store.
class ReviewStep final : public PlaceholderStep
{
public:
    explicit ReviewStep(YICLessonWizardManagerCallback* manager)
        : PlaceholderStep(manager, L"****Review Step Window****", L"STR_LABEL_REVIEW")
    {
    }
    // The builder goes first, while the data and the manager behind the raw pointers it was given
    // are still held by this step.
    ~ReviewStep() override { m_builder.reset(); }
    uint32_t Initialize(YICActivityData* data, YICActivityDataDTO* description, YOSBOOL) override
    {
        ++m_nInitialized;
        // Must come before m_oData changes: the old builder was made on the old data, and the
        // assignment may drop the last reference to that.
        m_builder.reset();
        m_oData = YDKPtr<YICActivityData>(data);
        // A cross-cast: the manager object must also implement the bucket source. If it does not,
        // or there is no data, Initialize returns 1 and no builder exists.
        auto* source = dynamic_cast<YICActivityBucketSource*>(m_oManager.Get());
        if (data == nullptr || source == nullptr)
            return 1;
        // Copied before the builder receives the data, so a restored activity's page starts from
        // its stored objective. Without a description the objective already in the data stays.
        if (description != nullptr)
            data->objective = description->objective;
        m_builder.reset(new YICActivityPageBuilder(data, source, m_oManager->GetLocaleCode()));
        return m_builder->BuildContent() ? 0 : 1;
    }
    void Store(YICActivityData* data) override
    {
        // Only the very object last given to Initialize is completed; other data is ignored. Null
        // cannot get through either, since Initialize makes no builder for it.
        if (m_builder && data == m_oData.Get())
            m_builder->Complete(data->objective);
    }

private:
    YDKPtr<YICActivityData> m_oData;
    std::unique_ptr<YICActivityPageBuilder> m_builder;
};
} // namespace

YICLessonWizardView* YICCreateRefineStep(YICLessonWizardManagerCallback* manager)
{
    return new RefineStep(manager);
}

YICLessonWizardView* YICCreateReviewStep(YICLessonWizardManagerCallback* manager)
{
    return new ReviewStep(manager);
}

// The refine and review steps share PlaceholderStep, which is visible only in this file, so the
// cast has to happen here. A step of neither type, or a null pointer, fails both casts and gives
// 0.
uint32_t YICStepInitializeCount(YICLessonWizardView* step)
{
    if (auto* select = dynamic_cast<YICTopicSelectionStep*>(step))
        return select->GetInitializeCount();
    auto* placeholder = dynamic_cast<PlaceholderStep*>(step);
    return placeholder != nullptr ? placeholder->GetInitializeCount() : 0;
}
