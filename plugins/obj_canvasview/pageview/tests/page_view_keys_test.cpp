// Keys of the page view's canvas: arrows nudge the selection by a pixel or
// the grid spacing and scroll without one; the modifier keys reach a shape
// being drawn and a rubber band at once.
#include <gtest/gtest.h>

#include "PageViewFixture.h"

namespace keystest
{
using namespace pageviewtest;

constexpr uint8_t kLeft = YWS_KEY_LEFT, kUp = YWS_KEY_UP, kRight = YWS_KEY_RIGHT, kDown = YWS_KEY_DOWN;

class PageViewKeysTest : public PageViewInputTest
{
protected:
    // Calls the view's handlers directly with its canvas as the window, so no key message has to
    // be posted or pumped and the effect can be checked right after the call.
    void Key(uint8_t key, bool down = true)
    {
        if (down)
            m_view->OnWindowKeyDown(m_view->GetCanvas(), key);
        else
            m_view->OnWindowKeyUp(m_view->GetCanvas(), key);
    }
    // The object must be in the layer before it is selected. The selection is registered under the
    // tools' UID.
    YDKPtr<YOMObject> Selected(float x1, float y1, float x2, float y2)
    {
        YDKPtr<YOMObject> object = Rect(x1, y1, x2, y2, 0xFF0000FFu);
        Layer()->AppendChild(object);
        YDKPtr<YOMObject> selection;
        EXPECT_TRUE(m_view->GetFreeSelection(&selection));
        m_view->SelectOnly(selection, object, m_tools->GetUID());
        return object;
    }
    // Reads only the first point of the geometry. The result is not checked, so a failed call
    // would read as (0, 0).
    static YOSPOINT Corner(YOMObject* object)
    {
        YOSPOINT a = {0, 0};
        object->GetGeometry(&a, nullptr, nullptr);
        return a;
    }
};

TEST_F(PageViewKeysTest, ArrowsNudgeTheSelection)
{
    struct Case
    {
        uint8_t key;
        float dx, dy;
    };
    const Case cases[] = {{kLeft, -1, 0}, {kRight, 1, 0}, {kUp, 0, -1}, {kDown, 0, 1}};
    for (bool snapping : {false, true})
    {
        YOMGlobals().settingsManager->SetGridSettings(snapping ? 1 : 0, 0, 0, 10, nullptr);
        Open(YOM_TOOL_SELECTION);
        YDKPtr<YOMObject> object = Selected(100, 80, 150, 120);
        // One canvas pixel, or the grid spacing.
        const float step = snapping ? 10.0f : 1.0f / m_view->GetZoom();
        // The cases come in opposite pairs, so the object ends where it began: with the grid on, x
        // goes 100, 90, 100 and then y goes 80, 70, 80.
        for (const Case& c : cases)
        {
            // Read again for each key, so every check measures one nudge and not the sum of the
            // earlier ones.
            const YOSPOINT before = Corner(object);
            Key(c.key);
            Key(c.key, false);
            const YOSPOINT after = Corner(object);
            EXPECT_NEAR(after.x - before.x, c.dx * step, 0.001) << int(c.key) << " snapping " << snapping;
            EXPECT_NEAR(after.y - before.y, c.dy * step, 0.001) << int(c.key) << " snapping " << snapping;
        }
        // Keys of other windows and keys outside the table change nothing.
        const YOSPOINT kept = Corner(object);
        m_view->OnWindowKeyDown(m_host, kRight);
        Key(5);
        EXPECT_EQ(Corner(object).x, kept.x);
        // The next pass calls Open again, so the tool is reset and the active view cleared first.
        m_tools->SetTool(YOM_TOOL_SELECTION);
        m_manager->SetActiveView(nullptr);
    }
}

TEST_F(PageViewKeysTest, ArrowsScrollWithoutASelection)
{
    Open(YOM_TOOL_SELECTION);
    // The small tolerance ends the loop even if the zoom lands a rounding error below 4.
    while (m_view->GetZoom() < 4 - 0.0001f)
        m_view->ZoomIn();
    YDKPtr<YWSWindow> window;
    m_view->GetWindow(&window);
    YDKPtr<YWSScrollBar> bar;
    ASSERT_TRUE(static_cast<YWSScrollWindow*>(window.Get())->GetScrollBar(YWS_SCROLL_BAR_VERTICAL, &bar));
    // The bar becomes visible only once messages have been handled, so its range and step are read
    // after this wait.
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return bar->IsVisible() != 0; }));
    bar->SetPosition(0);
    const float step = bar->GetStep();
    ASSERT_GT(step, 0);
    Key(kDown);
    EXPECT_FLOAT_EQ(bar->GetPosition(), step);
    // A step that would reach an end does nothing.
    Key(kUp);
    EXPECT_FLOAT_EQ(bar->GetPosition(), step);
    // From two steps, one step up lands on step, short of the end at 0; from one step it would
    // land on 0 and is refused.
    bar->SetPosition(2 * step);
    Key(kUp);
    EXPECT_FLOAT_EQ(bar->GetPosition(), step);
    // At the bottom end a further step does nothing.
    const float end = bar->GetRange() - bar->GetPageSize();
    bar->SetPosition(end);
    // Read back instead of reusing end, so the check holds whatever position the bar actually
    // stored.
    const float at = bar->GetPosition();
    Key(kDown);
    EXPECT_FLOAT_EQ(bar->GetPosition(), at);
}

TEST_F(PageViewKeysTest, ModifierKeysReachADrawingAndARubberBandAtOnce)
{
    Open(YOM_TOOL_SELECTION);
    RecordingPen* pen = new RecordingPen();
    m_view->SetObjectPen(pen, nullptr, 0, 0);
    Drag({{50, 50}, {80, 70}}, YWS_INPUT_INFO_MOUSE, false);
    // Drops the moves recorded by the drag itself, so the sizes below count only those caused by
    // keys.
    pen->moveFlags.clear();
    Key(YWS_KEY_SHIFT);
    ASSERT_EQ(pen->moveFlags.size(), 1u);
    // Bit 4 of the move flags stands for Shift held down.
    EXPECT_EQ(pen->moveFlags[0] & 4, 4u);
    Key(YWS_KEY_SHIFT, false);
    ASSERT_EQ(pen->moveFlags.size(), 2u);
    EXPECT_EQ(pen->moveFlags[1] & 4, 0u);
    Drag({{80, 70}}, YWS_INPUT_INFO_MOUSE, true);
    m_view->SetObjectPen(nullptr, nullptr, 0, 0);
    // The test's own reference keeps the pen alive until here, after the view has let go of it.
    pen->Release();

    // A rubber band is evaluated again once per change of key.
    Drag({{20, 20}, {60, 60}}, YWS_INPUT_INFO_MOUSE, false);
    m_view->SetNotifySelectionState(YSA_INPUT_MOUSE, 2);
    // The drag may already have caused refreshes, so the checks count from this value.
    const uint32_t before = m_view->GetRubberBandRefreshCount();
    Key(YWS_KEY_CONTROL);
    EXPECT_EQ(m_view->GetRubberBandRefreshCount(), before + 1);
    Key(YWS_KEY_CONTROL);
    EXPECT_EQ(m_view->GetRubberBandRefreshCount(), before + 1) << "auto-repeat";
    // Control is still down, so this press is a new change of the modifiers and counts once more.
    Key(YWS_KEY_SHIFT);
    EXPECT_EQ(m_view->GetRubberBandRefreshCount(), before + 2);
    Key(YWS_KEY_SHIFT, false);
    EXPECT_EQ(m_view->GetRubberBandRefreshCount(), before + 3);
    // Modifier keys do not become the last key: it reads 0xFF even with Control still held.
    EXPECT_EQ(m_view->GetLastKey(), 0xFF);
    m_view->SetNotifySelectionState(YSA_INPUT_MOUSE, 0);
    Drag({{60, 60}}, YWS_INPUT_INFO_MOUSE, true);
}
} // namespace keystest
