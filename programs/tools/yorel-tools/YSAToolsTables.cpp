// Which button stands for which tool, group, command and mode bit; a
// button's choice, and the toolbox following its tool set's tool and mode.
#include <algorithm>

#include "YDKGlobals.h"
#include "YOMObjectView.h"
#include "YSAToolsWindow.h"

namespace
{
uint16_t TablesItemId(const wchar_t* name)
{
    return g_oWindowTable.IsNull() ? YWS_ID_NONE : g_oWindowTable->GetItemId(name);
}

// Read in both directions by _FillTables, so a tool code may stand here once: a second row would
// take over its button. The group rows name no real tool; a click on them is turned into the
// member chosen last.
const struct
{
    const wchar_t* item;
    uint32_t tool;
} kTablesItemTools[] = {
    {L"TOOLBAR_ITEM_PEN", YSA_TOOL_PEN_GROUP},
    {L"TOOLBAR_ITEM_INK_PEN", 0x10001},
    {L"TOOLBAR_ITEM_BRUSH_PEN", 0x10004},
    {L"TOOLBAR_ITEM_HIGHLIGHTER", 0x10002},
    {L"TOOLBAR_ITEM_SHAPE", YSA_TOOL_SHAPE_GROUP},
    {L"TOOLBAR_ITEM_LINE_ARROW_NONE", 0x20001},
    {L"TOOLBAR_ITEM_LINE_ARROW_BEGIN", 0x20002},
    {L"TOOLBAR_ITEM_LINE_ARROW_END", 0x20004},
    {L"TOOLBAR_ITEM_LINE_ARROW_BOTH", 0x20008},
    {L"TOOLBAR_ITEM_RECTANGLE", 0x40001},
    {L"TOOLBAR_ITEM_ELLIPSE", 0x40002},
    {L"TOOLBAR_ITEM_RIGHT_TRIANGLE", 0x40004},
    {L"TOOLBAR_ITEM_EQUILATERAL_TRIANGLE", 0x40008},
    {L"TOOLBAR_ITEM_FIVE_POINT_STAR", 0x40010},
    {L"TOOLBAR_ITEM_HEXAGON", 0x40020},
    {L"TOOLBAR_ITEM_PENTAGON", 0x40040},
    {L"TOOLBAR_ITEM_SHAPE_RECOGNITION", 0x800001},
    {L"TOOLBAR_ITEM_TEXT", 0x80001},
    {L"TOOLBAR_ITEM_FILL", 0x400001},
    {L"TOOLBAR_ITEM_ERASER", 0x100001},
    {L"TOOLBAR_ITEM_SELECT", 0x200001},
    {L"TOOLBAR_ITEM_ZOOM", YSA_TOOL_ZOOM_GROUP},
    {L"TOOLBAR_ITEM_ZOOM_IN", 0x200002},
    {L"TOOLBAR_ITEM_ZOOM_OUT", 0x200004},
};

// `first` is the member a group button selects until the user has chosen another, so it has to be
// one of `members`. The highlighter, 0x10002, belongs to no group and keeps a button of its own.
const struct
{
    uint32_t group;
    uint32_t first;
    std::vector<uint32_t> members;
} kTablesGroups[] = {
    {YSA_TOOL_PEN_GROUP, 0x10001, {0x10001, 0x10004}},
    {YSA_TOOL_SHAPE_GROUP,
     0x40001,
     {0x20001, 0x20002, 0x20004, 0x20008, 0x40001, 0x40002, 0x40004, 0x40008, 0x40010, 0x40020, 0x40040, 0x800001}},
    {YSA_TOOL_ZOOM_GROUP, 0x200002, {0x200002, 0x200004}},
};

const struct
{
    const wchar_t* item;
    uint32_t command;
} kTablesItemCommands[] = {
    {L"TOOLBAR_ITEM_IMPORT_FILE", 0xC003},
    {L"TOOLBAR_ITEM_SCREEN_CLIPPING", 0xA000},
    {L"TOOLBAR_ITEM_ZOOM_FULL", 0x4002},
};

// An item is enabled when at least one of its bits is in the tool set's mode. Group buttons carry
// the bits of all their members: 0xC is 0x4 | 0x8 for the pens, and 0x380 is 0x80 | 0x100 | 0x200
// for the shapes.
const struct
{
    const wchar_t* item;
    uint32_t bit;
} kTablesItemModes[] = {
    {L"TOOLBAR_ITEM_SELECT", 0x1},
    {L"TOOLBAR_ITEM_ZOOM", 0x2},
    {L"TOOLBAR_ITEM_INK_PEN", 0x4},
    {L"TOOLBAR_ITEM_BRUSH_PEN", 0x8},
    {L"TOOLBAR_ITEM_PEN", 0xC},
    {L"TOOLBAR_ITEM_HIGHLIGHTER", 0x10},
    {L"TOOLBAR_ITEM_ERASER", 0x20},
    {L"TOOLBAR_ITEM_TEXT", 0x40},
    {L"TOOLBAR_ITEM_LINE_ARROW_NONE", 0x80},
    {L"TOOLBAR_ITEM_LINE_ARROW_BEGIN", 0x80},
    {L"TOOLBAR_ITEM_LINE_ARROW_END", 0x80},
    {L"TOOLBAR_ITEM_LINE_ARROW_BOTH", 0x80},
    {L"TOOLBAR_ITEM_RECTANGLE", 0x100},
    {L"TOOLBAR_ITEM_ELLIPSE", 0x100},
    {L"TOOLBAR_ITEM_RIGHT_TRIANGLE", 0x100},
    {L"TOOLBAR_ITEM_EQUILATERAL_TRIANGLE", 0x100},
    {L"TOOLBAR_ITEM_FIVE_POINT_STAR", 0x100},
    {L"TOOLBAR_ITEM_HEXAGON", 0x100},
    {L"TOOLBAR_ITEM_PENTAGON", 0x100},
    {L"TOOLBAR_ITEM_SHAPE", 0x380},
    {L"TOOLBAR_ITEM_SHAPE_RECOGNITION", 0x200},
    {L"TOOLBAR_ITEM_IMAGE", 0x400},
    {L"TOOLBAR_ITEM_COLOR_PICKER", 0x800},
    {L"TOOLBAR_ITEM_FILL", 0x1000},
    {L"TOOLBAR_ITEM_LINE_STYLE", 0x2000},
    {L"TOOLBAR_ITEM_TRANSPARENCY", 0x4000},
    {L"TOOLBAR_ITEM_GALLERY_BROWSER", 0x8000},
    {L"TOOLBAR_ITEM_APPLICATIONS", 0x10000},
    {L"TOOLBAR_ITEM_RIGHT_CLICK", 0x20000},
    {L"TOOLBAR_ITEM_INTERACTIVE", 0x40000},
    {L"TOOLBAR_ITEM_SCREEN_MOUSE", 0x80000},
    {L"TOOLBAR_ITEM_SCREEN_MARKUP", 0x100000},
};

// The same bits by tool code, used to decide whether the active tool may stay. A tool missing here
// counts as not allowed, and a new one has to be added to FallbackTools as well to be offered as a
// replacement.
const std::pair<uint32_t, uint32_t> kTablesToolModes[] = {
    {0x10001, 0x4},    {0x10004, 0x8},    {0x10002, 0x10},  {0x20001, 0x80},  {0x20002, 0x80},
    {0x20004, 0x80},   {0x20008, 0x80},   {0x40001, 0x100}, {0x40002, 0x100}, {0x40004, 0x100},
    {0x40008, 0x100},  {0x40010, 0x100},  {0x40020, 0x100}, {0x40040, 0x100}, {0x800001, 0x200},
    {0x80001, 0x40},   {0x400001, 0x1000}, {0x100001, 0x20}, {0x200001, 0x1},  {0x200002, 0x2},
    {0x200004, 0x2},
};

constexpr uint32_t kTablesFillTool = 0x400001;

// Whether the toolbar holds the item on its bar or in a drop-down.
bool TablesHolds(YWSWindow* toolbar, uint16_t item)
{
    const uint32_t count = toolbar->GetSubItemCount(YWS_ID_ROOT);
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint16_t id = toolbar->GetSubItemId(YWS_ID_ROOT, i);
        if (id == item)
            return true;
        // Looks one level below the bar; items nested deeper than a direct drop-down are not
        // found.
        const uint32_t subs = toolbar->GetSubItemCount(id);
        for (uint32_t j = 0; j < subs; ++j)
            if (toolbar->GetSubItemId(id, j) == item)
                return true;
    }
    return false;
}

// Calls `visit` with every toolbar under the window holding the item, until
// it answers true.
template <class Visit> bool TablesEachToolbar(YWSWindow* window, uint16_t item, Visit&& visit)
{
    // An unresolved button name ends here, so callers may pass YWS_ID_NONE freely.
    if (window == nullptr || item == YWS_ID_NONE)
        return false;
    // A toolbar ends the descent: its own child windows are not searched.
    if (window->GetKind() == YWS_KIND_TOOLBAR)
        return TablesHolds(window, item) && visit(window);
    const uint32_t count = window->GetChildCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        YDKPtr<YWSWindow> child;
        if (window->GetChild(i, &child) && !child.IsNull() && TablesEachToolbar(child, item, visit))
            return true;
    }
    return false;
}
} // namespace

// The visitor answers false so that the walk goes on and a button present on several toolbars
// changes on all of them.
void YSAToolsWindow::CheckItem(YWSWindow* window, uint16_t item, bool state)
{
    TablesEachToolbar(window, item, [&](YWSWindow* toolbar) {
        toolbar->CheckItem(item, state ? 1 : 0);
        return false;
    });
}

// Reaches all toolbars under the window like CheckItem. It does not update m_shownEnabled, so a
// caller touching the property buttons has to see to _ForgetShownStates.
void YSAToolsWindow::EnableItem(YWSWindow* window, uint16_t item, bool state)
{
    TablesEachToolbar(window, item, [&](YWSWindow* toolbar) {
        toolbar->EnableItem(item, state ? 1 : 0);
        return false;
    });
}

// True as soon as one toolbar shows the item checked; false also when no toolbar holds it.
bool YSAToolsWindow::IsItemChecked(YWSWindow* window, uint16_t item)
{
    return TablesEachToolbar(window, item, [&](YWSWindow* toolbar) { return toolbar->IsItemChecked(item) != 0; });
}

bool YSAToolsWindow::IsItemEnabled(YWSWindow* window, uint16_t item)
{
    return TablesEachToolbar(window, item, [&](YWSWindow* toolbar) { return toolbar->IsItemEnabled(item) != 0; });
}

// Turns the static tables into lookups by item id and tool code. Names without an id are skipped,
// since they would all share the key YWS_ID_NONE and overwrite each other.
void YSAToolsWindow::_FillTables()
{
    for (const auto& entry : kTablesItemTools)
    {
        const uint16_t item = TablesItemId(entry.item);
        if (item == YWS_ID_NONE)
            continue;
        m_itemTool[item] = entry.tool;
        m_toolItem[entry.tool] = item;
    }
    for (const auto& group : kTablesGroups)
    {
        // Groups and tool modes go by tool code alone, so they are complete even when the window
        // table lacks some buttons.
        m_groupTool[group.group] = group.first;
        for (uint32_t member : group.members)
            m_groupOf[member] = group.group;
    }
    for (const auto& entry : kTablesItemCommands)
    {
        const uint16_t item = TablesItemId(entry.item);
        if (item != YWS_ID_NONE)
            m_itemCommand[item] = entry.command;
    }
    for (const auto& entry : kTablesItemModes)
    {
        const uint16_t item = TablesItemId(entry.item);
        if (item != YWS_ID_NONE)
            m_itemMode[item] = entry.bit;
    }
    for (const auto& entry : kTablesToolModes)
        m_toolMode[entry.first] = entry.second;
}

// The member chosen last, or the group's first one until then; 0 for an unknown group.
uint32_t YSAToolsWindow::GetGroupTool(uint32_t group) const
{
    const auto found = m_groupTool.find(group);
    return found != m_groupTool.end() ? found->second : 0;
}

// The order is a preference: ApplyModeMask takes the first entry the mode allows. In little-endian
// memory 0x800001 is 01 00 80 00 and 0x10002 is 02 00 01 00, which is why the larger number comes
// first.
const std::vector<uint32_t>& YSAToolsWindow::FallbackTools()
{
    // The tool-mode table's keys as the boxed 32-bit keys of a core map
    // enumerate them: by their bytes in memory, lowest first.
    static const std::vector<uint32_t> order = {0x10001,  0x20001,  0x40001,  0x80001,  0x100001, 0x200001,
                                                0x400001, 0x800001, 0x10002,  0x20002,  0x40002,  0x200002,
                                                0x10004,  0x20004,  0x40004,  0x200004, 0x20008,  0x40008,
                                                0x40010,  0x40020,  0x40040};
    return order;
}

// Carries out a click on a tool or command button. Tools are looked up first, and an id found
// there never reaches the commands; an id in neither table does nothing.
void YSAToolsWindow::_OnToolCommand(uint16_t id)
{
    if (m_oTools.IsNull())
        return;
    const auto tool = m_itemTool.find(id);
    if (tool != m_itemTool.end())
    {
        uint32_t code = tool->second;
        // A group code has the group flag and, apart from it, a value below 0x10000. It is
        // replaced by the group's chosen member, so the first click on the shape button selects
        // 0x40001.
        if ((code & YSA_TOOL_GROUP) != 0 && (code & ~YSA_TOOL_GROUP) < 0x10000)
            code = GetGroupTool(code);
        // The fill tool works with the fill colour, so the swatches are pointed at it before the
        // tool changes.
        if (code == kTablesFillTool)
            SetColorTarget(YSA_COLOR_FILL);
        // The button follows the tool set's event, not this click.
        m_oTools->SetTool(code);
        return;
    }
    const auto command = m_itemCommand.find(id);
    if (command != m_itemCommand.end())
        m_oTools->SendCommand(static_cast<int32_t>(command->second), nullptr);
}

// Finds the button on which a tool shows as checked: its group's button if it has one, else its
// own. YWS_ID_NONE means that the toolbox has no button for it.
uint16_t YSAToolsWindow::_ButtonOf(uint32_t tool) const
{
    const auto group = m_groupOf.find(tool);
    if (group != m_groupOf.end())
    {
        const auto button = m_toolItem.find(group->second);
        if (button != m_toolItem.end())
            return button->second;
    }
    const auto item = m_toolItem.find(tool);
    return item != m_toolItem.end() ? item->second : YWS_ID_NONE;
}

// Brings buttons and panel in line with the tool set after a change of tool. Values flow one way,
// from the tool set to the toolbox.
void YSAToolsWindow::SyncTool()
{
    if (m_oTools.IsNull())
        return;
    const uint32_t tool = m_oTools->GetTool(nullptr);
    const auto found = m_toolItem.find(tool);
    // A tool without a button leaves buttons and properties as they were.
    if (found == m_toolItem.end())
        return;
    const uint16_t item = found->second;
    // Comes before the width is shown, because _IsEraserChecked reads the m_nCurrentItem set in
    // here. YWS_ID_NONE means that the same tool is still shown, which also spares the early
    // repaint and the log line.
    const uint16_t button = item != m_nCurrentItem ? _CheckToolButton(tool, item) : YWS_ID_NONE;
    // The buttons show before the properties below are worked out.
    if (button != YWS_ID_NONE && m_pWindow != nullptr)
        m_pWindow->Update();
    // The tool's own properties, shown without sending them back.
    uint32_t mask = 0;
    float width = 0;
    uint32_t value = 0;
    uint8_t alpha = 0;
    // A getter that answers false means that the tool lacks the property: its bit stays out of the
    // mask and its control is greyed by UpdatePropertyState.
    if (m_oTools->GetCurrentLineWidth(&width))
    {
        mask |= YSA_PROPERTY_LINE_WIDTH;
        SetLineWidth(width, false);
    }
    if (m_oTools->GetCurrentLineColor(&value))
    {
        mask |= YSA_PROPERTY_LINE_COLOR;
        SetColor(value, false, YSA_COLOR_LINE);
    }
    if (m_oTools->GetCurrentFillColor(&value))
    {
        mask |= YSA_PROPERTY_FILL_COLOR;
        SetColor(value, false, YSA_COLOR_FILL);
    }
    if (m_oTools->GetCurrentTransparency(&alpha))
    {
        mask |= YSA_PROPERTY_TRANSPARENCY;
        SetTransparency(alpha, false);
    }
    if (m_oTools->GetCurrentLineStyle(&value))
    {
        mask |= YSA_PROPERTY_LINE_STYLE;
        SetLineStyle(value, false);
    }
    // The same mask serves twice because a tool's own properties have a value whenever they exist,
    // so no square shows a question mark. For the selection tool the next call replaces both
    // masks.
    UpdatePropertyState(mask, mask);
    // The selection tool shows the selection's style at once.
    SyncSelectionProperties();
    // The properties the change repainted show in this turn of the main
    // loop too.
    if (m_pWindow != nullptr)
        m_pWindow->Update();
    if (button != YWS_ID_NONE)
        YDK_LOG(YOS_LOG_STATUS, static_cast<YOSInterface*>(this), L"Tool 0x%X of input %u shows on button %u", tool,
                static_cast<unsigned>(m_oTools->GetUID()), static_cast<unsigned>(button));
}

// Remembers which toolbars hold an item, by area and item; a null area means the toolbox's own
// rows. Empty answers are kept as well, so the windows must be built before the first question.
// References to the entries must survive later insertions, as they do in std::map, because
// _CheckToolButton holds two at once.
const std::vector<YDKPtr<YWSWindow>>& YSAToolsWindow::_BarsHolding(YWSWindow* area, uint16_t item)
{
    const uint16_t areaId = area != nullptr ? area->GetId() : YWS_ID_NONE;
    const auto key = std::make_pair(areaId, item);
    const auto known = m_barsHolding.find(key);
    if (known != m_barsHolding.end())
        return known->second;
    std::vector<YDKPtr<YWSWindow>>& bars = m_barsHolding[key];
    if (item == YWS_ID_NONE)
        return bars;
    if (area == nullptr)
    {
        // The kind is tested because m_rows also contains the panel's slider.
        for (const YDKPtr<YWSWindow>& row : m_rows)
            if (!row.IsNull() && row->GetKind() == YWS_KIND_TOOLBAR && TablesHolds(row, item))
                bars.push_back(row);
    }
    else
        TablesEachToolbar(area, item, [&](YWSWindow* toolbar) {
            bars.push_back(YDKPtr<YWSWindow>(toolbar));
            return false;
        });
    return bars;
}

// Moves the check mark to the new tool's button and answers which button that is. Going from pen
// 0x10001 to ellipse 0x40002 unchecks the pen group's button, gives the shape group's button the
// ellipse's picture and text, checks it, and makes the ellipse that group's choice for the next
// click.
uint16_t YSAToolsWindow::_CheckToolButton(uint32_t tool, uint16_t item)
{
    uint32_t previousTool = 0;
    if (m_nCurrentItem != YWS_ID_NONE)
    {
        const auto current = m_itemTool.find(m_nCurrentItem);
        previousTool = current != m_itemTool.end() ? current->second : 0;
    }
    // The old tool is looked up through its group as well, since the group's button is the one
    // that was checked.
    const uint16_t previous = m_nCurrentItem != YWS_ID_NONE ? _ButtonOf(previousTool) : YWS_ID_NONE;
    const auto group = m_groupOf.find(tool);
    const uint16_t groupButton = group != m_groupOf.end() ? _ButtonOf(tool) : YWS_ID_NONE;
    // A group button that shows the member already keeps its picture: a
    // new one costs a repaint of the whole button.
    const auto shown = m_groupShown.find(groupButton);
    // Settled once before the loop: m_groupShown changes with the first row that takes the
    // picture, and further rows holding the button still need it.
    const bool showMember = groupButton != YWS_ID_NONE && (shown == m_groupShown.end() || shown->second != item);
    const std::vector<YDKPtr<YWSWindow>>& previousBars = _BarsHolding(nullptr, previous);
    const std::vector<YDKPtr<YWSWindow>>& bars = _BarsHolding(nullptr, groupButton != YWS_ID_NONE ? groupButton : item);
    for (const YDKPtr<YWSWindow>& row : m_rows)
    {
        if (row.IsNull())
            continue;
        const auto holds = [&](const std::vector<YDKPtr<YWSWindow>>& list) {
            return std::any_of(list.begin(), list.end(), [&](const YDKPtr<YWSWindow>& bar) { return bar.Get() == row.Get(); });
        };
        // Unchecking has to come before checking. From rectangle to ellipse both are the same
        // group button, and the other order would leave it unchecked.
        if (previous != YWS_ID_NONE && holds(previousBars))
            row->CheckItem(previous, 0);
        if (!holds(bars))
            continue;
        if (groupButton == YWS_ID_NONE)
        {
            row->CheckItem(item, 1);
            continue;
        }
        // The group's button shows its chosen member.
        YDKPtr<YGSBitmapImage> image;
        YDKPtr<YOSString> text;
        // The picture and text come from the member's entry on the same row. If one of them is
        // missing the button keeps its old look and m_groupShown stays, so the next change tries
        // again.
        if (showMember && row->GetItemImage(item, &image) && row->GetItemText(item, &text) && !image.IsNull() &&
            !text.IsNull())
        {
            row->SetItemImage(groupButton, image);
            row->SetItemText(groupButton, text->GetBuffer());
            m_groupShown[groupButton] = item;
        }
        row->CheckItem(groupButton, 1);
    }
    m_nCurrentItem = item;
    // From now on a click on the group's button selects this member.
    if (group != m_groupOf.end())
        m_groupTool[group->second] = tool;
    return groupButton != YWS_ID_NONE ? groupButton : item;
}

// Enables the buttons the tool set's mode allows, then makes sure that the active tool is one of
// the allowed ones.
void YSAToolsWindow::ApplyModeMask()
{
    if (m_oTools.IsNull() || m_pWindow == nullptr)
        return;
    const uint32_t mask = m_oTools->GetMode();
    // The walk below greys items the shown states know of.
    _ForgetShownStates();
    const uint16_t lineStyle = TablesItemId(L"TOOLBAR_ITEM_LINE_STYLE");
    const uint16_t transparency = TablesItemId(L"TOOLBAR_ITEM_TRANSPARENCY");
    for (const auto& entry : m_itemMode)
    {
        bool enabled = (mask & entry.second) != 0;
        // These two buttons also depend on a bit of m_nCapabilities, so the mode alone does not
        // enable them. UpdatePropertyState sets them again when the capabilities change.
        if (entry.first == lineStyle)
            enabled = enabled && (m_nCapabilities & 0x4) != 0;
        else if (entry.first == transparency)
            enabled = enabled && (m_nCapabilities & 0x20) != 0;
        else if (entry.first == m_nColorPickerItem)
            continue;
        else if (entry.first == m_nApplicationsItem)
            enabled = enabled && m_bApplicationsMenu;
        EnableItem(m_pWindow, entry.first, enabled);
    }
    _UpdateColorPickerItem();
    // The active tool stays if the mode has its bit; one unknown to m_toolMode is replaced like a
    // forbidden one.
    const uint32_t tool = m_oTools->GetTool(nullptr);
    const auto bit = m_toolMode.find(tool);
    if (bit != m_toolMode.end() && (mask & bit->second) != 0)
        return;
    // With a mode of 0x30, which allows the highlighter and the eraser, the eraser 0x100001 wins
    // because it stands earlier in the list. If the mode allows none of the tools, the active one
    // remains.
    for (uint32_t candidate : FallbackTools())
    {
        const auto candidateBit = m_toolMode.find(candidate);
        if (candidateBit != m_toolMode.end() && (mask & candidateBit->second) != 0)
        {
            // The button is not checked here; as after a click, it follows the tool set through
            // SyncTool.
            m_oTools->SetTool(candidate);
            return;
        }
    }
}
