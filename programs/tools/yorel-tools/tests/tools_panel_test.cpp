// The toolbox's properties panel in this process on the real window system:
// the widths, levels and layout it computes, what it shows of a tool set's
// tools and selection, what it sends back (only the user's choices) and the
// pixels it paints.
#include <gtk/gtk.h>
#include <sys/stat.h>

#include "MenuTestSupport.h"
#include "ToolsTestSupport.h"
#include "yws/YWSControlWindows.h"

namespace
{
using namespace toolstest;
using yoreltest::PumpUntil;
using Properties = RecordingTools::Properties;

::testing::Environment* const g_windowEnvironment =
    ::testing::AddGlobalTestEnvironment(new yoreltest::WindowSystemEnvironment(true, "en_US.UTF-8", ToolsServices()));
::testing::Environment* const g_archiveEnvironment =
    ::testing::AddGlobalTestEnvironment(new ToolsArchiveEnvironment());

constexpr uint32_t kPen = 0x10001;
constexpr uint32_t kRectangle = 0x40001;
constexpr uint32_t kEraser = 0x100001;
constexpr uint32_t kSelect = 0x200001;
constexpr uint32_t kFill = 0x400001;

TEST(PanelValues, WidthsGiveSliderPositionsAndAlphasTransparencyLevels)
{
    const struct
    {
        float width;
        bool eraser;
        int32_t position;
    } widths[] = {{5, false, 3}, {6.00005f, false, 3}, {50, false, 7}, {1, false, 0}, {16, true, 3}, {0, true, 0}};
    for (const auto& row : widths)
        EXPECT_EQ(YSASliderPosition(row.width, row.eraser), row.position) << row.width;
    EXPECT_EQ(YSASliderWidth(3, true), 16.0f);
    EXPECT_EQ(YSASliderWidth(3, false), 6.0f);
    const std::pair<uint8_t, uint32_t> levels[] = {{255, 0}, {243, 0}, {242, 1}, {211, 1}, {210, 2}, {160, 2},
                                                   {159, 3}, {96, 3},  {95, 4},  {45, 4},  {44, 5},  {0, 5}};
    for (const auto& [alpha, level] : levels)
        EXPECT_EQ(YSATransparencyLevel(alpha), level) << int(alpha);
}

TEST(PanelValues, SwatchesCentreInRowsAndANarrowPanelKeepsOnePerRow)
{
    const YSA_PANEL_LAYOUT wide = YSAPanelLayout(72);
    EXPECT_EQ(wide.perRow, 5u);
    EXPECT_EQ(wide.swatches[0].left, 2);
    EXPECT_EQ(wide.swatches[0].top, 67);
    EXPECT_EQ(wide.swatches[5].left, 2);
    EXPECT_EQ(wide.swatches[5].top, 81);
    EXPECT_EQ(wide.height, 67 + 26 + 2);
    EXPECT_EQ(wide.squares[1].left, 18);
    EXPECT_EQ(wide.squares[0].left, 30);
    // 15 px: (15 - 2) / 14 is no whole swatch.
    const YSA_PANEL_LAYOUT narrow = YSAPanelLayout(15);
    EXPECT_EQ(narrow.perRow, 1u);
    for (uint32_t k = 0; k < 8; ++k)
    {
        EXPECT_EQ(narrow.swatches[k].left, 1) << k;
        EXPECT_EQ(narrow.swatches[k].top, 67 + 14 * k) << k;
    }
    EXPECT_EQ(narrow.height, 67 + 12 + 98 + 2);
}

class Panel : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (m_pToolbox != nullptr)
        {
            m_pToolbox->Close();
            m_pToolbox->Release();
        }
        m_pToolbox = nullptr;
    }
    // A tool set like the editor's: the pen with a width, line colour,
    // style and transparency; the rectangle with all of them; the eraser
    // with a width only; the fill tool with a fill colour and transparency.
    void Make(uint32_t tool, bool mainToolbox = true)
    {
        TearDown();
        m_tools.Attach(new RecordingTools(7, tool));
        m_tools->properties[kPen] = Properties{0x27, 5, 0xFF336699, 0, 0, 255};
        m_tools->properties[kRectangle] = Properties{0x37, 2, 0xFF000000, 0xFFFFFFFF, 1, 192};
        m_tools->properties[kEraser] = Properties{0x1, 16, 0, 0, 0, 255};
        m_tools->properties[kFill] = Properties{0x30, 0, 0, 0xFF00FF00, 0, 255};
        Prepare();
        Open(mainToolbox);
    }
    // A new toolbox for the tool set as it is, its areas built afresh.
    void Open(bool mainToolbox = true)
    {
        if (m_pToolbox != nullptr)
        {
            m_pToolbox->Close();
            m_pToolbox->Release();
            m_pToolbox = nullptr;
        }
        m_pToolbox = new YSAToolsWindow(m_tools, mainToolbox);
        ASSERT_NE(m_pToolbox->GetMainWindow(), nullptr);
        ASSERT_NE(m_pToolbox->GetSlider(), nullptr);
        m_pToolbox->ShowWindow(true);
        ASSERT_TRUE(PumpUntil([&] { return (m_shell = ToolboxShell()) != nullptr; }));
        ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(m_shell) != FALSE; }));
    }
    virtual void Prepare() {}
    // The tool set takes the tool and says so; the toolbox follows later.
    void Report(uint32_t tool) { m_tools->ReportTool(tool); }
    void PressPanel(const YOSRECT& r)
    {
        m_pToolbox->OnWindowMouseDown(m_pToolbox->GetPanel(), 1, (r.left + r.right) / 2, (r.top + r.bottom) / 2, 0, 0,
                                      0, 0, 0);
    }
    // As the buttons of the colour and properties-ex areas show it.
    bool Enabled(const wchar_t* item)
    {
        return YSAToolsWindow::IsItemEnabled(m_pToolbox->GetColorArea(), Item(item)) ||
               YSAToolsWindow::IsItemEnabled(m_pToolbox->GetPropertiesExArea(), Item(item));
    }
    bool Checked(const wchar_t* item)
    {
        return YSAToolsWindow::IsItemChecked(m_pToolbox->GetPropertiesExArea(), Item(item));
    }
    // The screen point of a panel point.
    void PanelOrigin(int* x, int* y)
    {
        gdk_window_get_origin(gtk_widget_get_window(m_shell), x, y);
        float left = 0, top = 0;
        m_pToolbox->GetPanel()->GetPosition(&left, &top);
        *x += static_cast<int>(left);
        *y += static_cast<int>(top);
    }

    YDKPtr<RecordingTools> m_tools;
    YSAToolsWindow* m_pToolbox = nullptr;
    GtkWidget* m_shell = nullptr;
};

TEST_F(Panel, TheSliderShowsTheToolsWidthAndSendsOnlyTheUsersMoves)
{
    Make(kPen);
    EXPECT_EQ(m_pToolbox->GetSlider()->GetSliderPosition(), 3);
    EXPECT_NE(m_pToolbox->GetSlider()->IsEnabled(), 0);
    m_tools->properties[kPen].width = 50;
    m_tools->ReportProperties();
    ASSERT_TRUE(PumpUntil([&] { return m_pToolbox->GetSlider()->GetSliderPosition() == 7; }));
    // Shown, never sent back.
    EXPECT_TRUE(m_tools->propertiesSet.empty());
    // The user's move sends the pen table's width.
    m_pToolbox->OnWindowPositionChanged(m_pToolbox->GetSlider(), 3);
    ASSERT_EQ(m_tools->propertiesSet.size(), 1u);
    EXPECT_EQ(m_tools->propertiesSet.back(), L"width=" + std::to_wstring(6.0f));
    // With the eraser checked the same position means 16.
    Report(kEraser);
    ASSERT_TRUE(PumpUntil([&] { return m_pToolbox->GetCapabilities() == 0x1; }));
    EXPECT_EQ(m_pToolbox->GetSlider()->GetSliderPosition(), 3);
    m_pToolbox->OnWindowPositionChanged(m_pToolbox->GetSlider(), 3);
    EXPECT_EQ(m_tools->propertiesSet.back(), L"width=" + std::to_wstring(16.0f));
    EXPECT_EQ(m_tools->properties[kEraser].width, 16.0f);
    // A tool without a width greys the slider.
    Report(kFill);
    ASSERT_TRUE(PumpUntil([&] { return m_pToolbox->GetCapabilities() == 0x30; }));
    EXPECT_EQ(m_pToolbox->GetSlider()->IsEnabled(), 0);
}

TEST_F(Panel, TheToolsPropertiesDecideTargetButtonsAndWhatASwatchDoes)
{
    Make(kPen);
    // The pen has a line colour only: line is the target, its swatch sets it.
    EXPECT_EQ(m_pToolbox->GetColorTarget(), 1u);
    EXPECT_EQ(m_pToolbox->GetColor(YSA_COLOR_LINE), 0xFF336699u);
    EXPECT_TRUE(Enabled(L"TOOLBAR_ITEM_LINE_STYLE"));
    EXPECT_TRUE(Checked(L"TOOLBAR_ITEM_LINE_STYLE_SOLID"));
    EXPECT_TRUE(Checked(L"TOOLBAR_ITEM_TRANSPARENCY_0"));
    PressPanel(m_pToolbox->GetPanelLayout().swatches[1]);
    ASSERT_EQ(m_tools->propertiesSet.size(), 1u);
    EXPECT_EQ(m_tools->properties[kPen].line, 0xFFFF0000u);
    // The eraser has neither colour nor line style: a swatch does nothing.
    Report(kEraser);
    ASSERT_TRUE(PumpUntil([&] { return m_pToolbox->GetCapabilities() == 0x1; }));
    EXPECT_FALSE(Enabled(L"TOOLBAR_ITEM_LINE_STYLE"));
    EXPECT_FALSE(Enabled(L"TOOLBAR_ITEM_TRANSPARENCY"));
    EXPECT_FALSE(Enabled(L"TOOLBAR_ITEM_COLOR_PICKER"));
    PressPanel(m_pToolbox->GetPanelLayout().swatches[2]);
    PressPanel(m_pToolbox->GetPanelLayout().squares[0]);
    EXPECT_EQ(m_tools->propertiesSet.size(), 1u);
    // Fill without a line colour makes fill the target.
    Report(kFill);
    ASSERT_TRUE(PumpUntil([&] { return m_pToolbox->GetCapabilities() == 0x30; }));
    EXPECT_EQ(m_pToolbox->GetColorTarget(), 0u);
    PressPanel(m_pToolbox->GetPanelLayout().swatches[6]);
    EXPECT_EQ(m_tools->properties[kFill].fill, 0u);
    // The rectangle has both: a click on a square chooses the target.
    Report(kRectangle);
    ASSERT_TRUE(PumpUntil([&] { return m_pToolbox->GetCapabilities() == 0x37; }));
    EXPECT_TRUE(Checked(L"TOOLBAR_ITEM_LINE_STYLE_DASH"));
    EXPECT_TRUE(Checked(L"TOOLBAR_ITEM_TRANSPARENCY_25"));
    const YOSRECT line = m_pToolbox->GetPanelLayout().squares[1];
    m_pToolbox->OnWindowMouseDown(m_pToolbox->GetPanel(), 1, line.left + 2, line.top + 2, 0, 0, 0, 0, 0);
    EXPECT_EQ(m_pToolbox->GetColorTarget(), 1u);
    // The buttons of the properties-ex area send their values.
    g_oWindowSystem->SendCommand(m_pToolbox->GetMainWindow(), Item(L"TOOLBAR_ITEM_TRANSPARENCY_50"), 1);
    g_oWindowSystem->SendCommand(m_pToolbox->GetMainWindow(), Item(L"TOOLBAR_ITEM_LINE_STYLE_DOT"), 1);
    EXPECT_TRUE(PumpUntil([&] { return m_tools->properties[kRectangle].style == 2; }));
    EXPECT_EQ(m_tools->properties[kRectangle].alpha, 128);
    EXPECT_TRUE(Checked(L"TOOLBAR_ITEM_TRANSPARENCY_50"));
    EXPECT_FALSE(Checked(L"TOOLBAR_ITEM_TRANSPARENCY_25"));
    EXPECT_TRUE(Checked(L"TOOLBAR_ITEM_LINE_STYLE_DOT"));
}

TEST_F(Panel, TheModeKeepsLineStyleAndTransparencyOffAndThePickerIsMainOnly)
{
    Make(kRectangle, false);
    EXPECT_FALSE(Enabled(L"TOOLBAR_ITEM_COLOR_PICKER"));
    m_tools->ReportMode(0xFFFFFFFF & ~0x6000u);
    ASSERT_TRUE(PumpUntil([&] { return !Enabled(L"TOOLBAR_ITEM_LINE_STYLE"); }));
    EXPECT_FALSE(Enabled(L"TOOLBAR_ITEM_TRANSPARENCY"));
    EXPECT_FALSE(Enabled(L"TOOLBAR_ITEM_COLOR_PICKER"));
    // A refused style sends nothing.
    g_oWindowSystem->SendCommand(m_pToolbox->GetMainWindow(), Item(L"TOOLBAR_ITEM_LINE_STYLE_DOT"), 1);
    yoreltest::PumpFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(m_tools->propertiesSet.empty());
}

// The toolbox sets a check or the slider only when it shows something else;
// whatever it did not set itself is set again.
TEST_F(Panel, ShownStatesFollowEveryChangeAndARebuiltToolboxShowsTheToolSetAsItIs)
{
    const auto shows = [&](const wchar_t* style, const wchar_t* level, int32_t position) {
        const wchar_t* const styles[] = {L"TOOLBAR_ITEM_LINE_STYLE_SOLID", L"TOOLBAR_ITEM_LINE_STYLE_DASH",
                                         L"TOOLBAR_ITEM_LINE_STYLE_DOT"};
        const wchar_t* const levels[] = {L"TOOLBAR_ITEM_TRANSPARENCY_0",  L"TOOLBAR_ITEM_TRANSPARENCY_10",
                                         L"TOOLBAR_ITEM_TRANSPARENCY_25", L"TOOLBAR_ITEM_TRANSPARENCY_50",
                                         L"TOOLBAR_ITEM_TRANSPARENCY_75", L"TOOLBAR_ITEM_TRANSPARENCY_90"};
        for (const wchar_t* item : styles)
            if (Checked(item) != (std::wstring(item) == style))
                return false;
        for (const wchar_t* item : levels)
            if (Checked(item) != (std::wstring(item) == level))
                return false;
        return m_pToolbox->GetSlider()->GetSliderPosition() == position;
    };
    Make(kRectangle);
    EXPECT_TRUE(shows(L"TOOLBAR_ITEM_LINE_STYLE_DASH", L"TOOLBAR_ITEM_TRANSPARENCY_25", 1));
    // Tool by tool, and back to one shown before.
    Report(kPen);
    ASSERT_TRUE(PumpUntil([&] { return shows(L"TOOLBAR_ITEM_LINE_STYLE_SOLID", L"TOOLBAR_ITEM_TRANSPARENCY_0", 3); }));
    Report(kRectangle);
    ASSERT_TRUE(PumpUntil([&] { return shows(L"TOOLBAR_ITEM_LINE_STYLE_DASH", L"TOOLBAR_ITEM_TRANSPARENCY_25", 1); }));
    // The mode greys and ungreys the items over the toolbox's own states.
    m_tools->ReportMode(0xFFFFFFFF & ~0x6000u);
    ASSERT_TRUE(PumpUntil([&] { return !Enabled(L"TOOLBAR_ITEM_LINE_STYLE"); }));
    m_tools->ReportMode(0xFFFFFFFF);
    ASSERT_TRUE(PumpUntil([&] { return Enabled(L"TOOLBAR_ITEM_LINE_STYLE"); }));
    EXPECT_TRUE(Enabled(L"TOOLBAR_ITEM_TRANSPARENCY"));
    Report(kPen);
    ASSERT_TRUE(PumpUntil([&] { return m_pToolbox->GetCapabilities() == 0x27; }));
    EXPECT_TRUE(Enabled(L"TOOLBAR_ITEM_LINE_STYLE"));
    Report(kRectangle);
    ASSERT_TRUE(PumpUntil([&] { return m_pToolbox->GetCapabilities() == 0x37; }));
    // Bars changed behind the toolbox, then a click: the next report shows
    // the tool set's states again.
    YWSWindow* area = m_pToolbox->GetPropertiesExArea();
    YSAToolsWindow::CheckItem(area, Item(L"TOOLBAR_ITEM_LINE_STYLE_DASH"), false);
    YSAToolsWindow::CheckItem(area, Item(L"TOOLBAR_ITEM_TRANSPARENCY_25"), false);
    m_pToolbox->GetSlider()->SetSliderPosition(6);
    g_oWindowSystem->SendCommand(m_pToolbox->GetMainWindow(), Item(L"TOOLBAR_ITEM_ZOOM_FULL"), 1);
    ASSERT_TRUE(PumpUntil([&] { return !m_tools->commandsSent.empty(); }));
    m_tools->ReportProperties();
    ASSERT_TRUE(PumpUntil([&] { return shows(L"TOOLBAR_ITEM_LINE_STYLE_DASH", L"TOOLBAR_ITEM_TRANSPARENCY_25", 1); }));
    // A move of the user's that the tool set does not take goes back.
    m_pToolbox->GetSlider()->SetSliderPosition(5);
    m_pToolbox->OnWindowPositionChanged(m_pToolbox->GetSlider(), 5);
    ASSERT_EQ(m_tools->propertiesSet.back(), L"width=" + std::to_wstring(14.0f));
    m_tools->properties[kRectangle].width = 2;
    m_tools->ReportProperties();
    ASSERT_TRUE(PumpUntil([&] { return m_pToolbox->GetSlider()->GetSliderPosition() == 1; }));
    // A toolbox made again for the tool set, changed meanwhile.
    m_tools->properties[kRectangle] = Properties{0x37, 12, 0xFF000000, 0xFFFFFFFF, 2, 128};
    Open();
    EXPECT_TRUE(shows(L"TOOLBAR_ITEM_LINE_STYLE_DOT", L"TOOLBAR_ITEM_TRANSPARENCY_50", 4));
    EXPECT_TRUE(Enabled(L"TOOLBAR_ITEM_LINE_STYLE"));
    EXPECT_TRUE(Enabled(L"TOOLBAR_ITEM_TRANSPARENCY"));
    Report(kPen);
    ASSERT_TRUE(PumpUntil([&] { return shows(L"TOOLBAR_ITEM_LINE_STYLE_SOLID", L"TOOLBAR_ITEM_TRANSPARENCY_0", 3); }));
    Report(kRectangle);
    ASSERT_TRUE(PumpUntil([&] { return shows(L"TOOLBAR_ITEM_LINE_STYLE_DOT", L"TOOLBAR_ITEM_TRANSPARENCY_50", 4); }));
}

// The selection tool with objects of different line colours selected.
class SelectionPanel : public Panel
{
protected:
    void Prepare() override
    {
        m_tools->selection = Properties{0x37, 3, 0, 0xFF0000FF, 0, 64};
        m_tools->selectionFlags = 0x35;
    }
};

TEST_F(SelectionPanel, AMixedLineColourShowsUnknownUntilASwatchSetsItOnTheSelection)
{
    Make(kSelect);
    EXPECT_EQ(m_pToolbox->GetCapabilities(), 0x37u);
    EXPECT_EQ(m_pToolbox->GetSetValues(), 0x35u);
    EXPECT_EQ(m_pToolbox->GetColor(YSA_COLOR_FILL), 0xFF0000FFu);
    EXPECT_TRUE(Checked(L"TOOLBAR_ITEM_TRANSPARENCY_75"));
    PressPanel(m_pToolbox->GetPanelLayout().swatches[1]);
    EXPECT_EQ(m_tools->GetStyleLineColor(), 0xFFFF0000u);
    EXPECT_EQ(m_pToolbox->GetSetValues(), 0x37u);
    EXPECT_TRUE(m_tools->properties[kSelect].mask == 0);
    // A change of selection is shown.
    m_tools->selection.width = 12;
    m_tools->ReportStyle();
    EXPECT_TRUE(PumpUntil([&] { return m_pToolbox->GetSlider()->GetSliderPosition() == 4; }));
}

// The pixels of the panel once painted.
TEST_F(Panel, ThePanelPaintsTheLineColourAndTheSwatches)
{
    Make(kPen);
    int x = 0, y = 0;
    PanelOrigin(&x, &y);
    const YSA_PANEL_LAYOUT& layout = m_pToolbox->GetPanelLayout();
    const auto centre = [&](const YOSRECT& r) {
        return yoreltest::ScreenPixel(x + static_cast<int>((r.left + r.right) / 2),
                                      y + static_cast<int>((r.top + r.bottom) / 2));
    };
    ASSERT_TRUE(PumpUntil([&] { return centre(layout.squares[1]) == 0x336699u; }));
    const uint32_t expected[6] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0xFFFF00};
    for (uint32_t k = 0; k < 6; ++k)
        EXPECT_EQ(centre(layout.swatches[k]), expected[k]) << k;
    // The no-colour swatch's diagonals cross at its centre; the more-colours
    // swatch holds red top left and orange bottom right.
    EXPECT_EQ(centre(layout.swatches[6]), 0xACACACu);
    const YOSRECT more = layout.swatches[7];
    EXPECT_EQ(yoreltest::ScreenPixel(x + static_cast<int>(more.left) + 3, y + static_cast<int>(more.top) + 3),
              0xFF0000u);
    EXPECT_EQ(yoreltest::ScreenPixel(x + static_cast<int>(more.left) + 8, y + static_cast<int>(more.top) + 8),
              0xFF8000u);
    ::mkdir(YWS_SCREENSHOT_DIR, 0755);
    yoreltest::SaveScreenOf("tools_panel.png", m_shell);
    // Without a colour every swatch is grey.
    Report(kEraser);
    ASSERT_TRUE(PumpUntil([&] { return centre(layout.swatches[0]) == 0xACACACu; }));
    for (uint32_t k = 0; k < 8; ++k)
        EXPECT_EQ(centre(layout.swatches[k]), 0xACACACu) << k;
}
} // namespace
