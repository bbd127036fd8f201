// The toolbox's properties panel: two colour squares, the width slider and
// eight swatches drawn by the toolbox, and the line-style and transparency
// buttons. Values from the tool set are only shown; the user's choices go
// to the tool set, or to the selection while the selection tool is active.
#include <algorithm>
#include <cmath>
#include <memory>

#include "YDKGeometry.h"
#include "YDKGlobals.h"
#include "YOMObjectView.h"
#include "YSAColorPickerWindow.h"
#include "YSAToolsDialogs.h"
#include "YSAToolsWindow.h"
#include "ygs/YGSGraphics.h"
#include "yws/YWSControlWindows.h"
#include "yws/YWSDataTransfer.h"

// The index is the swatch's place in m_layout.swatches, so hits and drawing both depend on this
// order. Six entries are plain colours. YSA_SWATCH_NONE is passed to SetColor as it stands, while
// YSA_SWATCH_MORE is never used as a colour: a click on it opens the colour dialog.
const uint32_t YSA_SWATCHES[8] = {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                  0xFFFFFFFF, 0xFFFFFF00, YSA_SWATCH_NONE, YSA_SWATCH_MORE};
// The index is the transparency level, in the same order as kTransparencyNames and
// m_transparencyItems. The values must keep falling, because YSATransparencyLevel halves the
// distances between neighbours.
const uint8_t YSA_LEVEL_ALPHAS[6] = {255, 230, 192, 128, 64, 26};

namespace
{
constexpr uint32_t kPanelStyle = 0x5002;
constexpr uint32_t kSliderStyle = 0x1003;
// Provisional: _BuildPanel replaces this height once the layout has told how many rows of swatches
// there are.
constexpr float kPanelStartHeight = 50;
constexpr float kSquareSize = 24;
constexpr float kSwatchSize = 12;
constexpr float kSwatchPitch = 14;
constexpr float kSwatchTop = 67;
constexpr float kSliderTop = 40;
constexpr float kSliderHeight = 25;
// Lets a width that float arithmetic pushed slightly above a table entry still count as that
// entry: 4.00005 stays at the position of 4 instead of moving on to 6.
constexpr float kWidthTolerance = 0.0001f;
constexpr uint32_t kSelectionTool = 0x200001;
constexpr uint32_t kEraserTool = 0x100001;
constexpr uint32_t kModeLineStyle = 0x2000;
constexpr uint32_t kModeTransparency = 0x4000;
constexpr uint32_t kModeColorPicker = 0x800;
constexpr YGSCOLOR kGrey = 0xFFACACAC;
constexpr YGSCOLOR kUnknownFill = 0x80ACACAC;
constexpr YGSCOLOR kInnerFrame = 0xFFDEDEDE;
constexpr YGSCOLOR kQuestionMark = 0xFF5C5C5C;

// Both tables hold one width for each slider position 0 to 7 and must rise, since
// YSASliderPosition takes the first entry that is large enough.
const float kEraserWidths[8] = {2, 4, 8, 16, 32, 64, 128, 256};
const float kOtherWidths[8] = {1, 2, 4, 6, 12, 14, 28, 40};

const wchar_t* const kLineStyleNames[3] = {L"TOOLBAR_ITEM_LINE_STYLE_SOLID", L"TOOLBAR_ITEM_LINE_STYLE_DASH",
                                           L"TOOLBAR_ITEM_LINE_STYLE_DOT"};
const wchar_t* const kTransparencyNames[6] = {
    L"TOOLBAR_ITEM_TRANSPARENCY_0",  L"TOOLBAR_ITEM_TRANSPARENCY_10", L"TOOLBAR_ITEM_TRANSPARENCY_25",
    L"TOOLBAR_ITEM_TRANSPARENCY_50", L"TOOLBAR_ITEM_TRANSPARENCY_75", L"TOOLBAR_ITEM_TRANSPARENCY_90"};

// Answers YWS_ID_NONE without a window table; the users of the stored ids treat that value as an
// absent button.
uint16_t PanelItemId(const wchar_t* name)
{
    return g_oWindowTable.IsNull() ? YWS_ID_NONE : g_oWindowTable->GetItemId(name);
}

YOSRECT PanelRect(float left, float top, float size)
{
    return YOSRECT{left, top, left + size, top + size};
}

// A target that is neither line nor fill gives 0, which fails a capability test. YSA_COLOR_CURRENT
// therefore has to be resolved through m_nColorTarget first.
uint32_t TargetBit(int32_t target)
{
    return target == YSA_COLOR_LINE ? YSA_PROPERTY_LINE_COLOR
                                    : (target == YSA_COLOR_FILL ? YSA_PROPERTY_FILL_COLOR : 0u);
}
} // namespace

// Works out the geometry that drawing, hit tests and partial repaints share. With width 100 the
// fill square starts at (44, 14) and the line square at (32, 2), so they overlap; seven swatches
// fit in a row starting at x 2, the eighth goes to y 81, and the height is 67 + 26 + 2 = 95.
YSA_PANEL_LAYOUT YSAPanelLayout(float width)
{
    YSA_PANEL_LAYOUT layout;
    layout.squares[YSA_COLOR_FILL] = PanelRect(std::floor(width / 2 - 6), 14, kSquareSize);
    layout.squares[YSA_COLOR_LINE] = PanelRect(std::floor(width / 2 - 18), 2, kSquareSize);
    // A panel too narrow for one swatch still gets a column of them.
    const float fit = std::trunc((width - 2) / kSwatchPitch);
    // At least 1, because the column and row below come from a remainder and a division by this
    // number.
    layout.perRow = fit >= 1 ? static_cast<uint32_t>(fit) : 1u;
    // A row is perRow pitches less the gap of 2 after its last swatch; what is left of the width
    // is split between both sides.
    const float x0 = std::floor((width - (kSwatchPitch * static_cast<float>(layout.perRow) - 2)) / 2);
    for (uint32_t k = 0; k < 8; ++k)
        layout.swatches[k] = PanelRect(x0 + kSwatchPitch * static_cast<float>(k % layout.perRow),
                                       kSwatchTop + kSwatchPitch * static_cast<float>(k / layout.perRow), kSwatchSize);
    // 7 / perRow is the row of the last swatch, so this is the height from the top of the first
    // row to the bottom of the last.
    const float block = kSwatchSize + kSwatchPitch * static_cast<float>(7 / layout.perRow);
    layout.height = kSwatchTop + block + 2;
    return layout;
}

// Rounds up to the next table width: without the eraser, 5 lies between 4 and 6 and gives position
// 3. Anything at or below the first entry gives 0, and anything beyond the seventh gives 7.
int32_t YSASliderPosition(float width, bool eraser)
{
    const float* table = eraser ? kEraserWidths : kOtherWidths;
    for (int32_t k = 0; k < 7; ++k)
        if (width < table[k] + kWidthTolerance)
            return k;
    return 7;
}

// Gives back the width of a position, so a table width survives the trip through
// YSASliderPosition. Positions outside 0 to 7 are clamped and cannot read past the table.
float YSASliderWidth(int32_t position, bool eraser)
{
    const float* table = eraser ? kEraserWidths : kOtherWidths;
    return table[std::clamp(position, 0, 7)];
}

// Finds the level whose alpha is nearest, with borders halfway between neighbours. The bands come
// out as 243 to 255 for level 0, 211 to 242 for 1, 160 to 210 for 2, 96 to 159 for 3, 45 to 95 for
// 4, and the rest for 5. An alpha of 200 therefore gives level 2.
uint32_t YSATransparencyLevel(uint8_t alpha)
{
    const uint8_t* t = YSA_LEVEL_ALPHAS;
    // 242 is the upper end of level 1, 230 + (255 - 230) / 2 in whole numbers. Levels 0 and 5 stay
    // out of the loop because they lack a neighbour on one side.
    if (alpha > 242)
        return 0;
    for (uint32_t i = 1; i <= 4; ++i)
    {
        const int low = t[i] - (t[i] - t[i + 1]) / 2;
        const int high = t[i] + (t[i - 1] - t[i]) / 2;
        // Neighbouring bands can share a border value, such as 211 or 160; the ascending loop
        // gives it to the lower level, the more opaque one.
        if (low <= alpha && alpha <= high)
            return i;
    }
    return 5;
}

// ---- construction

void YSAToolsWindow::_BuildPanel()
{
    // Without the panel window the method leaves early, with no layout and no slider. The other
    // panel methods test m_oPanel and m_pSlider for that reason.
    g_oWindowFactory->CreateWindow(L"WINDOW_TOOL_AREA", 0, m_stackY, m_runningWidth, kPanelStartHeight, kPanelStyle, 0,
                                   m_pWindow, &m_oPanel);
    if (m_oPanel.IsNull())
        return;
    // Kept as a member: _DrawPanel, the mouse handlers and _RepaintSquare read the same
    // rectangles, so it has to be made again if the panel's width ever changes.
    m_layout = YSAPanelLayout(m_runningWidth);
    YDKPtr<YWSSliderWindow> slider;
    if (g_oWindowFactory->CreateSlider(L"WINDOW_TOOL_SLIDER", 0, kSliderTop, m_runningWidth, kSliderHeight,
                                       kSliderStyle, m_oPanel, 0, 7, 1, &slider) &&
        !slider.IsNull())
    {
        // m_pSlider is a bare pointer. The reference that outlives this method is the one in
        // m_rows, so the slider has to stay there for as long as m_pSlider is used.
        m_pSlider = slider.Get();
        m_rows.push_back(YDKPtr<YWSWindow>(slider.Get()));
        slider->Show(1);
    }
    m_oPanel->SetSize(m_runningWidth, m_layout.height);
    m_oPanel->Show(1);
}

// Resolves the button names to ids once and puts the controls in their starting state. Names the
// window table does not know leave YWS_ID_NONE, which the show methods pass over.
void YSAToolsWindow::_FillPanelTables()
{
    m_nColorPickerItem = PanelItemId(L"TOOLBAR_ITEM_COLOR_PICKER");
    m_nLineStyleItem = PanelItemId(L"TOOLBAR_ITEM_LINE_STYLE");
    m_nTransparencyItem = PanelItemId(L"TOOLBAR_ITEM_TRANSPARENCY");
    for (size_t i = 0; i < 3; ++i)
        m_lineStyleItems[i] = PanelItemId(kLineStyleNames[i]);
    for (size_t i = 0; i < 6; ++i)
        m_transparencyItems[i] = PanelItemId(kTransparencyNames[i]);
    // Greyed until a tool with these properties shows.
    EnableItem(m_oColorArea, m_nColorPickerItem, false);
    // Has to come before the two calls below: a remembered "disabled" would make _ShowEnabled
    // return without touching the buttons.
    _ForgetShownStates();
    _ShowEnabled(m_nLineStyleItem, false);
    _ShowEnabled(m_nTransparencyItem, false);
    if (m_pSlider != nullptr)
        m_pSlider->Enable(0);
}

// Sends a check state to the bars when it differs from the one last sent for this item. Code that
// changes these buttons by another way must call _ForgetShownStates, or a stale entry here
// suppresses the next update.
void YSAToolsWindow::_ShowChecked(uint16_t item, bool state)
{
    if (item == YWS_ID_NONE)
        return;
    // An item without an entry has an unknown state, so its first call always goes through.
    const auto shown = m_shownChecks.find(item);
    if (shown != m_shownChecks.end() && shown->second == state)
        return;
    if (!m_oPropertiesExArea.IsNull())
        for (const YDKPtr<YWSWindow>& bar : _BarsHolding(m_oPropertiesExArea, item))
            bar->CheckItem(item, state ? 1 : 0);
    m_shownChecks[item] = state;
}

// The counterpart of _ShowChecked for the enabled state, with its own memory and the same need for
// _ForgetShownStates after a direct change.
void YSAToolsWindow::_ShowEnabled(uint16_t item, bool state)
{
    if (item == YWS_ID_NONE)
        return;
    const auto shown = m_shownEnabled.find(item);
    if (shown != m_shownEnabled.end() && shown->second == state)
        return;
    if (!m_oPropertiesExArea.IsNull())
        for (const YDKPtr<YWSWindow>& bar : _BarsHolding(m_oPropertiesExArea, item))
            bar->EnableItem(item, state ? 1 : 0);
    m_shownEnabled[item] = state;
}

void YSAToolsWindow::_ShowSliderPosition(int32_t position)
{
    // After a drag by the user or _ForgetShownStates the shown position is kNoShownPosition, so
    // even an unchanged position is sent to the slider again.
    if (m_pSlider == nullptr || position == m_nShownPosition)
        return;
    // A position set by a call raises nothing; the guard covers a window
    // system that says so all the same.
    m_bSliderGuard = true;
    m_pSlider->SetSliderPosition(position);
    m_bSliderGuard = false;
    m_nShownPosition = position;
}

// Makes the next show call for any button or the slider reach its window, whatever was sent
// before.
void YSAToolsWindow::_ForgetShownStates()
{
    m_shownChecks.clear();
    m_shownEnabled.clear();
    m_nShownPosition = kNoShownPosition;
}

// ---- state

uint32_t YSAToolsWindow::GetColor(int32_t target) const
{
    // Any target but fill reads the line colour, YSA_COLOR_CURRENT included, so callers resolve
    // the current target beforehand.
    return target == YSA_COLOR_FILL ? m_colors[YSA_COLOR_FILL] : m_colors[YSA_COLOR_LINE];
}

bool YSAToolsWindow::_IsPanel(YWSWindow* window) const
{
    return window != nullptr && !m_oPanel.IsNull() && window->GetId() == m_oPanel->GetId();
}

// Asks the tool set itself rather than looking at m_nCurrentItem, so the answer holds even before
// the toolbox has followed a tool change.
bool YSAToolsWindow::_IsSelectionTool() const
{
    return !m_oTools.IsNull() && m_oTools->GetTool(nullptr) == kSelectionTool;
}

// Goes by the button last checked, not by the tool set. SyncTool therefore checks the new tool's
// button before it shows the width; otherwise the slider would use the width table of the tool
// before.
bool YSAToolsWindow::_IsEraserChecked() const
{
    const auto tool = m_itemTool.find(m_nCurrentItem);
    return tool != m_itemTool.end() && tool->second == kEraserTool;
}

// Invalidates one square's rectangle, which lies above the swatches, so _DrawPanel can skip all
// eight of them.
void YSAToolsWindow::_RepaintSquare(int32_t target)
{
    if (m_oPanel.IsNull())
        return;
    const YOSRECT& square = m_layout.squares[target == YSA_COLOR_FILL ? YSA_COLOR_FILL : YSA_COLOR_LINE];
    m_oPanel->Invalidate(1, &square);
}

// The picker button needs four things at once: the main toolbox, a picker with a window, the mode
// bit, and a tool or selection with a line or fill colour. ApplyModeMask leaves this button out of
// its own walk and calls here instead.
void YSAToolsWindow::_UpdateColorPickerItem()
{
    const bool colors = (m_nCapabilities & (YSA_PROPERTY_LINE_COLOR | YSA_PROPERTY_FILL_COLOR)) != 0;
    const bool allowed = !m_oTools.IsNull() && (m_oTools->GetMode() & kModeColorPicker) != 0;
    // Without its window (no display) the picker could only hide the toolbox.
    const bool picker = m_pPicker != nullptr && m_pPicker->GetWindow() != nullptr;
    if (!m_oColorArea.IsNull())
        for (const YDKPtr<YWSWindow>& bar : _BarsHolding(m_oColorArea, m_nColorPickerItem))
            bar->EnableItem(m_nColorPickerItem, picker && m_bMain && allowed && colors ? 1 : 0);
}

// Both endings bring back the toolbox that _OnPanelCommand hid; other codes leave it alone. Only a
// finished pick changes the colour, and it goes to the current target as a user's choice.
void YSAToolsWindow::_OnColorPickerEvent(uint32_t code)
{
    if (code != YSA_COLOR_PICKER_CANCELLED && code != YSA_COLOR_PICKER_PICKED)
        return;
    ShowWindow(false);
    if (code == YSA_COLOR_PICKER_PICKED && m_pPicker != nullptr)
        SetColor(m_pPicker->GetColor(), true, YSA_COLOR_CURRENT);
}

// Stores 0 for fill and 1 for any other target. The whole panel is repainted because the target
// decides which square has the black frame and whether the swatches are greyed.
void YSAToolsWindow::SetColorTarget(int32_t target)
{
    const uint32_t value = target == YSA_COLOR_FILL ? 0u : 1u;
    if (value == m_nColorTarget)
        return;
    m_nColorTarget = value;
    if (!m_oPanel.IsNull())
        m_oPanel->Invalidate(1, nullptr);
}

// With `apply` false the colour is merely shown. With `apply` true it also goes to the tool set:
// as the selection's style under the selection tool, as the tool's current colour otherwise.
void YSAToolsWindow::SetColor(uint32_t color, bool apply, int32_t target)
{
    if (target == YSA_COLOR_CURRENT)
        target = static_cast<int32_t>(m_nColorTarget);
    const int32_t index = target == YSA_COLOR_FILL ? YSA_COLOR_FILL : YSA_COLOR_LINE;
    // An unchanged colour saves the repaint but is still sent below, so choosing the shown colour
    // again reaches a selection whose objects do not have it yet.
    if (m_colors[index] != color)
    {
        m_colors[index] = color;
        _RepaintSquare(index);
    }
    if (!apply || m_oTools.IsNull())
        return;
    const uint32_t bit = TargetBit(index);
    if (_IsSelectionTool())
    {
        if (index == YSA_COLOR_LINE)
            m_oTools->SetStyleLineColor(color);
        else
            m_oTools->SetStyleFillColor(color);
        // A selection without a common colour shows a question mark. Now that one colour has been
        // given to it, the bit is set so that the square shows that colour.
        if ((m_nSetValues & bit) == 0)
            UpdatePropertyState(m_nCapabilities, m_nSetValues | bit);
    }
    else if (index == YSA_COLOR_LINE)
        m_oTools->SetCurrentLineColor(color);
    else
        m_oTools->SetCurrentFillColor(color);
}

// Runs the modal colour dialog for a target, starting from its present colour. Nothing opens when
// the tool or selection lacks that colour property.
void YSAToolsWindow::ChooseColor(int32_t target)
{
    if (target == YSA_COLOR_CURRENT)
        target = static_cast<int32_t>(m_nColorTarget);
    const uint32_t bit = TargetBit(target);
    if (bit == 0 || (m_nCapabilities & bit) == 0 || g_oWindowFactory.IsNull())
        return;
    YDKPtr<YWSColorDialog> dialog;
    if (!g_oWindowFactory->CreateColorDialog(GetColor(target), &dialog) || dialog.IsNull())
        return;
    // Placed beside the toolbox as it first shows.
    YDKPtr<YWSWindow> window;
    std::unique_ptr<YSADialogListener> placement;
    // Made before DoModal, which does not return until the dialog has ended, and dropped right
    // after it. Without a dialog window the dialog still runs, just without the placement.
    if (dialog->GetWindow(&window) && !window.IsNull())
        placement.reset(new YSADialogListener(m_pWindow, window, YSADialogListener::kBesideOwner));
    const uint32_t result = dialog->DoModal(m_pWindow);
    placement.reset();
    // Any result but 1 leaves the colour as it was.
    if (result == 1)
        SetColor(dialog->GetColor(), true, target);
}

// Showing and applying are separate paths here: an applied width goes to the tool set and leaves
// the slider alone, a shown one moves the slider to the nearest position upwards. Showing a width
// of 5 puts the slider on the place of 6 and changes nothing in the tool set.
void YSAToolsWindow::SetLineWidth(float width, bool apply)
{
    const int32_t position = YSASliderPosition(width, _IsEraserChecked());
    if (apply)
    {
        if (m_oTools.IsNull())
            return;
        if (_IsSelectionTool())
        {
            m_oTools->SetStyleLineWidth(width);
            // The selection now has one common width, so its bit is set as SetColor does for a
            // colour.
            if ((m_nSetValues & YSA_PROPERTY_LINE_WIDTH) == 0)
                UpdatePropertyState(m_nCapabilities, m_nSetValues | YSA_PROPERTY_LINE_WIDTH);
        }
        else
            m_oTools->SetCurrentLineWidth(width);
        return;
    }
    _ShowSliderPosition(position);
}

// Turns a drag of the slider into a width for the tool set. Moves made by _ShowSliderPosition are
// kept out by the guard, and other windows by their id.
void YSAToolsWindow::OnWindowPositionChanged(YWSWindow* window, int32_t position)
{
    if (m_bSliderGuard || m_pSlider == nullptr || window == nullptr || window->GetId() != m_pSlider->GetId())
        return;
    // The user moved it: it shows what the tool set may yet refuse.
    m_nShownPosition = kNoShownPosition;
    // Forgetting the shown position above makes sure that the width the tool set reports back
    // moves the slider, even to the place it had before the drag. Position 3 means 16 for the
    // eraser and 6 for the other tools.
    SetLineWidth(YSASliderWidth(position, _IsEraserChecked()), true);
}

// The style is also the index of its button, so a style of 3 or more leaves all three unchecked.
// Without the mode bit the style is neither sent nor shown.
void YSAToolsWindow::SetLineStyle(uint32_t style, bool apply)
{
    if (m_oTools.IsNull() || (m_oTools->GetMode() & kModeLineStyle) == 0)
        return;
    if (apply)
    {
        if (_IsSelectionTool())
            m_oTools->SetStyleLineStyle(style);
        else
            m_oTools->SetCurrentLineStyle(style);
    }
    for (uint32_t i = 0; i < 3; ++i)
        _ShowChecked(m_lineStyleItems[i], i == style);
}

// Snaps the alpha to one of the six levels; with `apply` an alpha of 200 reaches the tool set as
// 192. The button of that level is checked and the other five are unchecked.
void YSAToolsWindow::SetTransparency(uint8_t alpha, bool apply)
{
    if (m_oTools.IsNull() || (m_oTools->GetMode() & kModeTransparency) == 0)
        return;
    const uint32_t level = YSATransparencyLevel(alpha);
    if (apply)
    {
        if (_IsSelectionTool())
        {
            m_oTools->SetStyleTransparency(YSA_LEVEL_ALPHAS[level]);
            if ((m_nSetValues & YSA_PROPERTY_TRANSPARENCY) == 0)
                UpdatePropertyState(m_nCapabilities, m_nSetValues | YSA_PROPERTY_TRANSPARENCY);
        }
        else
            m_oTools->SetCurrentTransparency(YSA_LEVEL_ALPHAS[level]);
    }
    for (uint32_t i = 0; i < 6; ++i)
        _ShowChecked(m_transparencyItems[i], i == level);
}

// Takes the two masks that rule the panel: `capabilities` says which properties the tool or
// selection has, `setValues` which of them have a value to show. Buttons, slider, picker button,
// colour target and repaint all follow from these.
void YSAToolsWindow::UpdatePropertyState(uint32_t capabilities, uint32_t setValues)
{
    // A change of the mode alone stops here, because the masks are the same; ApplyModeMask handles
    // that case itself.
    if (capabilities == m_nCapabilities && setValues == m_nSetValues)
        return;
    // The panel draws the colour bits and the target only: a change of the
    // others repaints none of it.
    constexpr uint32_t kDrawn = YSA_PROPERTY_LINE_COLOR | YSA_PROPERTY_FILL_COLOR;
    // True when none of the drawn bits differ between the old and new masks. It must be worked out
    // before the members are overwritten below.
    const bool drawnBefore = ((m_nCapabilities ^ capabilities) & kDrawn) == 0 && ((m_nSetValues ^ setValues) & kDrawn) == 0;
    const uint32_t targetBefore = m_nColorTarget;
    m_nCapabilities = capabilities;
    m_nSetValues = setValues;
    const bool line = (capabilities & YSA_PROPERTY_LINE_COLOR) != 0;
    const bool fill = (capabilities & YSA_PROPERTY_FILL_COLOR) != 0;
    // With just one of the two colours available the target is forced to it, so that the swatches
    // stay usable. With both or neither the user's target stays.
    if (line != fill)
        m_nColorTarget = line ? 1u : 0u;
    const uint32_t mode = m_oTools.IsNull() ? 0u : m_oTools->GetMode();
    _ShowEnabled(m_nLineStyleItem, (mode & kModeLineStyle) != 0 && (capabilities & YSA_PROPERTY_LINE_STYLE) != 0);
    if (m_pSlider != nullptr)
    {
        const bool wanted = (capabilities & YSA_PROPERTY_LINE_WIDTH) != 0;
        // Compares with the slider's own state, since the slider is not part of m_shownEnabled.
        if ((m_pSlider->IsEnabled() != 0) != wanted)
            m_pSlider->Enable(wanted ? 1 : 0);
    }
    _UpdateColorPickerItem();
    if ((mode & kModeTransparency) != 0 && (capabilities & YSA_PROPERTY_TRANSPARENCY) != 0)
    {
        _ShowEnabled(m_nTransparencyItem, true);
        // The property exists but has no common value, so no level may look chosen.
        if ((setValues & YSA_PROPERTY_TRANSPARENCY) == 0)
            for (uint16_t item : m_transparencyItems)
                _ShowChecked(item, false);
    }
    else
        _ShowEnabled(m_nTransparencyItem, false);
    if (!m_oPanel.IsNull() && (!drawnBefore || m_nColorTarget != targetBefore))
        m_oPanel->Invalidate(1, nullptr);
}

// Shows the style of the selection, with `apply` false throughout so that nothing is written back
// to the selected objects. The first test also covers a missing tool set, which the calls below
// would otherwise dereference.
void YSAToolsWindow::SyncSelectionProperties()
{
    if (!_IsSelectionTool())
        return;
    const uint32_t caps = m_oTools->GetStyleMask();
    const uint32_t set = m_oTools->GetStyleFlags();
    // A value is read when the selection supports the property and has it set.
    const uint32_t both = caps & set;
    if ((both & YSA_PROPERTY_LINE_COLOR) != 0)
        SetColor(m_oTools->GetStyleLineColor(), false, YSA_COLOR_LINE);
    if ((both & YSA_PROPERTY_FILL_COLOR) != 0)
        SetColor(m_oTools->GetStyleFillColor(), false, YSA_COLOR_FILL);
    if ((both & YSA_PROPERTY_LINE_STYLE) != 0)
        SetLineStyle(m_oTools->GetStyleLineStyle(), false);
    if ((both & YSA_PROPERTY_TRANSPARENCY) != 0)
        SetTransparency(m_oTools->GetStyleTransparency(), false);
    // Unlike the others, the width is shown even without a common value: 1.0 puts the slider at
    // position 0.
    if ((caps & YSA_PROPERTY_LINE_WIDTH) != 0)
        SetLineWidth((set & YSA_PROPERTY_LINE_WIDTH) != 0 ? m_oTools->GetStyleLineWidth() : 1.0f, false);
    // Comes after the values, so the repaint it may cause already finds the new colours. Bits the
    // panel has no control for are cut off first.
    UpdatePropertyState(caps & YSA_PROPERTIES_PANEL, set & YSA_PROPERTIES_PANEL);
}

// ---- the panel's own events

bool YSAToolsWindow::_OnPanelCommand(uint16_t id)
{
    // Buttons missing from the window table are stored as YWS_ID_NONE, so this id would match them
    // in the loops below.
    if (id == YWS_ID_NONE)
        return false;
    if (id == m_nColorPickerItem)
    {
        // The toolbox steps aside; the picker's end event brings it back.
        if ((m_nCapabilities & TargetBit(static_cast<int32_t>(m_nColorTarget))) != 0 && m_pPicker != nullptr &&
            m_pPicker->GetWindow() != nullptr)
        {
            HideWindow();
            g_oWindowSystem->PostMessage(m_pPicker->GetWindow(), YSA_MSG_START_PICKING, 3);
        }
        return true;
    }
    for (uint32_t i = 0; i < 6; ++i)
        if (id == m_transparencyItems[i])
        {
            // Each level's alpha maps back to the same level in SetTransparency, so the pressed
            // button is the one that ends up checked.
            SetTransparency(YSA_LEVEL_ALPHAS[i], true);
            return true;
        }
    for (uint32_t i = 0; i < 3; ++i)
        if (id == m_lineStyleItems[i])
        {
            SetLineStyle(i, true);
            return true;
        }
    return false;
}

// Swatches react while the current target's colour is supported. The line square is tested before
// the fill square because they overlap and the line square is drawn on top; where the line colour
// is unsupported, the shared corner belongs to the fill square.
void YSAToolsWindow::_OnPanelMouseDown(float x, float y)
{
    if ((m_nCapabilities & TargetBit(static_cast<int32_t>(m_nColorTarget))) != 0)
        for (uint32_t k = 0; k < 8; ++k)
            if (YDKPointInRect(x, y, m_layout.swatches[k]))
            {
                if (YSA_SWATCHES[k] == YSA_SWATCH_MORE)
                    ChooseColor(YSA_COLOR_CURRENT);
                else
                    SetColor(YSA_SWATCHES[k], true, YSA_COLOR_CURRENT);
                return;
            }
    if ((m_nCapabilities & YSA_PROPERTY_LINE_COLOR) != 0 && YDKPointInRect(x, y, m_layout.squares[YSA_COLOR_LINE]))
    {
        SetColorTarget(YSA_COLOR_LINE);
        return;
    }
    if ((m_nCapabilities & YSA_PROPERTY_FILL_COLOR) != 0 && YDKPointInRect(x, y, m_layout.squares[YSA_COLOR_FILL]))
        SetColorTarget(YSA_COLOR_FILL);
}

// The first test looks at the current target, while ChooseColor tests the square that was hit, so
// an unsupported square opens no dialog.
void YSAToolsWindow::_OnPanelDoubleClick(float x, float y)
{
    if ((m_nCapabilities & TargetBit(static_cast<int32_t>(m_nColorTarget))) == 0)
        return;
    if (YDKPointInRect(x, y, m_layout.squares[YSA_COLOR_LINE]))
        ChooseColor(YSA_COLOR_LINE);
    else if (YDKPointInRect(x, y, m_layout.squares[YSA_COLOR_FILL]))
        ChooseColor(YSA_COLOR_FILL);
}

// Draws the panel from m_layout, the two property masks, the colours and the target, and changes
// none of them. Whoever changes one of these has to invalidate the panel.
void YSAToolsWindow::_DrawPanel(YGSGraphics* graphics, const YOSRECT& exposed)
{
    // What lies outside the exposed part would be cut away: a square's
    // repaint draws no swatch.
    const auto touches = [&](const YOSRECT& r) {
        // The extra 1 lets a swatch count as touched when the exposed part starts just past its
        // right or bottom edge.
        return r.left <= exposed.right && exposed.left <= r.right + 1 && r.top <= exposed.bottom &&
               exposed.top <= r.bottom + 1;
    };
    graphics->FillRectangle(exposed.left, exposed.top, exposed.right, exposed.bottom,
                            g_oWindowSystem->GetSystemColor(YWS_COLOR_PANEL) | 0xFF000000u);
    // Fill first and line second, so the line square covers the shared corner, matching the order
    // of the hit tests.
    for (int32_t index : {YSA_COLOR_FILL, YSA_COLOR_LINE})
    {
        const YOSRECT& r = m_layout.squares[index];
        const uint32_t bit = TargetBit(index);
        const bool supported = (m_nCapabilities & bit) != 0;
        if (!supported)
            graphics->FillRectangle(r.left, r.top, r.right, r.bottom, kGrey);
        else if ((m_nSetValues & bit) == 0)
        {
            // Supported but without a common value: a question mark on half-transparent grey
            // instead of the colour last shown.
            graphics->FillRectangle(r.left, r.top, r.right, r.bottom, kUnknownFill);
            graphics->DrawText(L"?", r.left, r.top, r.right, r.bottom, L"%DEFAULT_FONT%", 14, 1, 2, 18,
                               kQuestionMark);
        }
        else if ((m_colors[index] & 0xFF000000u) != 0)
            graphics->FillRectangle(r.left, r.top, r.right, r.bottom, m_colors[index]);
        // A colour with zero alpha matches none of the branches above, so the panel's background
        // shows through inside the frames.
        graphics->DrawRectangle(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1, kInnerFrame, 1.0f, 0, 0);
        const bool target = static_cast<uint32_t>(index) == m_nColorTarget;
        graphics->DrawRectangle(r.left, r.top, r.right, r.bottom, supported && target ? 0xFF000000u : kGrey, 1.0f,
                                0, 0);
    }
    const bool swatches = (m_nCapabilities & TargetBit(static_cast<int32_t>(m_nColorTarget))) != 0;
    for (uint32_t k = 0; k < 8; ++k)
    {
        const YOSRECT& r = m_layout.swatches[k];
        if (!touches(r))
            continue;
        if (!swatches)
            graphics->FillRectangle(r.left, r.top, r.right, r.bottom, kGrey);
        else if (YSA_SWATCHES[k] == YSA_SWATCH_NONE)
        {
            // Two crossing diagonals stand for the swatch without a plain colour.
            const YOSPOINT down[2] = {{r.left, r.top}, {r.right, r.bottom}};
            const YOSPOINT up[2] = {{r.left, r.bottom}, {r.right, r.top}};
            graphics->DrawLines(down, 2, kGrey, 1.0f, 0, 0, 0, 0);
            graphics->DrawLines(up, 2, kGrey, 1.0f, 0, 0, 0, 0);
        }
        else if (YSA_SWATCHES[k] == YSA_SWATCH_MORE)
        {
            // For a swatch of 12 this gives 12 / 4 + 1 = 4. The four small squares then cover 2 to
            // 6 and 7 to 11 both ways, with a gap of 1 between them, inside the frame.
            const float side = std::floor((r.right - r.left) / 4) + 1;
            const YGSCOLOR quarters[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFF8000};
            for (uint32_t q = 0; q < 4; ++q)
            {
                const float left = r.left + 2 + static_cast<float>(q % 2) * (side + 1);
                const float top = r.top + 2 + static_cast<float>(q / 2) * (side + 1);
                graphics->FillRectangle(left, top, left + side, top + side, quarters[q]);
            }
        }
        else
            graphics->FillRectangle(r.left, r.top, r.right, r.bottom, YSA_SWATCHES[k]);
        graphics->DrawRectangle(r.left, r.top, r.right, r.bottom, kGrey, 1.0f, 0, 0);
    }
}
