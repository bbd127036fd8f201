/*
 * Shows the choice pool as a grid of cells, filled up with empty places, and lets the user reorder
 * it by dragging or act on items through context menus. BeginDrag writes the ids of the selected
 * items into the drag data; OnWindowDropOver finds the gap under the pointer and places the
 * marker; MoveItemsInChoicePool reads the ids back, plans the new order and hands the list to the
 * host, which keeps the pool. Geometry and ordering sit in YICDropPosition and YICPlanPoolMove,
 * which need no window. Menu commands are matched by the menu open at the time.
 */
#include "YICChoicePoolItemDisplay.h"

#include <unistd.h>

#include <algorithm>

#include "YDKGeometry.h"
#include "YDKGlobals.h"
#include "YDKServices.h"
#include "YICActivityItem.h"
#include "YICCollectionWalk.h"
#include "YICLessonWizardGlobals.h"
#include "YICLessonWizardManagerCallback.h"
#include "YICLessonWizardView.h"
#include "YOMClipboardManager.h"
#include "YOMObjectView.h"
#include "ygs/YGSGraphics.h"
#include "yws/YWSDataTransfer.h"

namespace
{
constexpr const char* kPoolUnit = "YICChoicePoolItemDisplay";
constexpr uint32_t kPoolStyle = 36866;
constexpr uint32_t kPoolBorder = 0xFFC0C0C0;
constexpr uint32_t kItemFrame = 0xFF000000;
constexpr uint32_t kEmptyFrame = 0xFFCCCCCC;
constexpr uint32_t kPoolMarker = 0xFF2668CE;
constexpr uint16_t kSeparator = 0xFFFF;
// The one effect this display offers and accepts; a drop whose allowed effects lack it is refused.
constexpr uint32_t kMoveEffect = 2;

YDKPtr<YGSBitmapImage> AsBitmap(YGSImage* image)
{
    YDKPtr<YGSBitmapImage> bitmap;
    if (image != nullptr)
        image->QueryInterface(IID_YGSBitmapImage, bitmap.Receive());
    return bitmap;
}

// Puts entityID in the upper and imageID in the lower 32 bits: 1 and 2 give 0x0000000100000002.
// The casts to uint32_t keep a negative imageID from spreading its sign into the upper half. Used
// for the log only.
uint64_t IdWord(const YIC_ACTIVITY_ITEM_IDS& ids)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(ids.entityID)) << 32) | static_cast<uint32_t>(ids.imageID);
}
} // namespace

// The position names the cell after which the drop goes, with -1 for before the first. A cell's
// area is shifted to the right to take in the gap behind it: left 10 and right 90 give 17 to 102.
// Where areas overlap the lower index wins. On false the position is not written.
bool YICDropPosition(const std::vector<YOSRECT>& cells, float clientWidth, float x, float y, int32_t* position)
{
    for (size_t t = 0; t < cells.size(); ++t)
    {
        const YOSRECT& c = cells[t];
        if (YDKPointInRect(x, y, c.left + 7, c.top, c.right + 12, c.bottom))
        {
            *position = static_cast<int32_t>(t);
            return true;
        }
    }
    if (!cells.empty() && YDKPointInRect(x, y, 0, cells[0].top, cells[0].left + 7, cells[0].bottom))
    {
        *position = -1;
        return true;
    }
    // Cells 9 and 10 are treated as neighbours across a row break: the space right of cell 9 and
    // the strip left of cell 10 are the same gap, so both give 9.
    if (cells.size() > 9 && YDKPointInRect(x, y, cells[9].right - 7, cells[9].top, clientWidth, cells[9].bottom))
    {
        *position = 9;
        return true;
    }
    if (cells.size() > 10 && YDKPointInRect(x, y, 0, cells[10].top, cells[10].left + 7, cells[10].bottom))
    {
        *position = 9;
        return true;
    }
    return false;
}

// Splits the pool into kept and moved entries, both in their old order, and puts the moved ones
// together behind the last kept entry up to the position. With four entries, entry 1 moved and
// position 2, the order becomes 0, 2, 1, 3, with firstMoved 2 and movedCount 1. Position -1 gives
// 1, 0, 2, 3.
YIC_POOL_MOVE YICPlanPoolMove(const std::vector<bool>& moved, int32_t position)
{
    YIC_POOL_MOVE plan;
    std::vector<size_t> kept, taken;
    int32_t anchor = -2; // -2: not yet known; -1: before everything
    const int32_t last = static_cast<int32_t>(moved.size()) - 1;
    for (int32_t i = 0; i <= last; ++i)
    {
        (moved[size_t(i)] ? taken : kept).push_back(size_t(i));
        // A position past the end, as from a drop on an empty place, is settled at the last entry:
        // position 9 with four entries and entry 1 moved gives 0, 2, 3, 1. If the entry at the
        // position is itself moved, the anchor is the last kept one before it, or -1 if there is
        // none.
        if (anchor == -2 && (i == position || (i == last && i < position && position != -1)))
            anchor = static_cast<int32_t>(kept.size()) - 1;
    }
    if (anchor == -2)
        anchor = -1;
    plan.order.assign(kept.begin(), kept.begin() + (anchor + 1));
    plan.order.insert(plan.order.end(), taken.begin(), taken.end());
    plan.order.insert(plan.order.end(), kept.begin() + (anchor + 1), kept.end());
    plan.firstMoved = anchor + 1;
    plan.movedCount = taken.size();
    return plan;
}

YICChoicePoolItemDisplay::YICChoicePoolItemDisplay(YICItemDisplayHost* host, YICLessonWizardManagerCallback* manager,
                                                   const YDKString& locale, float width, float height, float x,
                                                   float y, YWSWindow* stepWindow)
    : YICItemDisplay(host, manager, locale)
{
    YDKPtr<YGSBitmapImage> empty;
    YDKPtr<YGSBitmapImage> icon;
    YDKPtr<YGSGraphics> graphics;
    // The picture for empty places is scaled once into a bitmap of its own. Failing to make it
    // does not stop the window from being created; OnWindowDraw then leaves the icon out.
    if (!g_oGraphicsFactory.IsNull() && g_oGraphicsFactory->CreateBitmapImageFromData(16, 16, nullptr, &icon) &&
        !icon.IsNull())
    {
        if (YDKGetImage(L"IMAGE_EMPTY", &empty) && !empty.IsNull() &&
            g_oGraphicsFactory->CreateImageGraphics(icon, &graphics) && !graphics.IsNull())
            graphics->DrawImageScaled(empty, 0, 0, 16, 16);
        m_oEmptyIcon = YDKPtr<YGSImage>(icon.Get());
    }
    graphics.Release();
    if (g_oWindowFactory.IsNull() || stepWindow == nullptr ||
        !g_oWindowFactory->CreateVirtualScrollWindow(L"CHOICE_POOL_ITEM_DISPLAY", x, y, width, height, kPoolStyle,
                                                     0, stepWindow, &m_pWindow) ||
        m_pWindow == nullptr)
        return;
    m_pWindow->SetVirtualSize(width, height);
    float clientWidth = 0, clientHeight = 0;
    m_pWindow->GetClientSize(&clientWidth, &clientHeight);
    // Worked out once from the client width; SetItems passes the same offset to each layout.
    m_nColumnOffset = YICColumnOffset(clientWidth);
    MakeSelectionManager();
    if (!g_oRoot.IsNull())
        g_oRoot->GetInterface(IID_YOMClipboardManager, m_oClipboard.Receive());
    m_pWindow->EnableDragDrop(1);
    m_pWindow->AddCallback(m_pListener);
    m_pWindow->Show(1);
}

YICChoicePoolItemDisplay::~YICChoicePoolItemDisplay()
{
    ReleaseWindow();
    m_oEmptyMenu.Release();
    m_oEmptyIcon.Release();
    m_oClipboard.Release();
}

// Only fills the cells; the host's pool is not touched. Empty places are appended after the items,
// and OnSelectionChanged relies on the first of them having the pool's count as its index. A list
// that already fills YIC_POOL_PLACES gets none.
void YICChoicePoolItemDisplay::SetItems(YOSList* items)
{
    if (m_pWindow == nullptr)
        return;
    float width = 0, height = 0;
    m_pWindow->GetClientSize(&width, &height);
    LoadItems(items, width, height);
    while (m_cells.size() < YIC_POOL_PLACES)
        AppendEmptyPlace();
    LayoutItems(width, height, m_nColumnOffset);
    m_pWindow->Redraw(1, nullptr);
}

void YICChoicePoolItemDisplay::OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t left, int32_t top,
                                            int32_t right, int32_t bottom)
{
    if (sender == nullptr || graphics == nullptr || m_pWindow == nullptr || sender->GetId() != m_pWindow->GetId())
        return;
    graphics->FillRectangle(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                            static_cast<float>(bottom), 0xFFFFFFFF);
    float width = 0, height = 0;
    m_pWindow->GetClientSize(&width, &height);
    graphics->FillRectangle(0, 0, width - 1, height, 0xFFFFFFFF);
    graphics->DrawRectangle(0, 0, width - 1, height - 1, kPoolBorder, 0.0f, 0, 2);
    const YOSRECT visible = GetVisibleRect();
    bool iconDrawn = false;
    for (const YIC_ITEM_DISPLAY_INFO& record : m_cells)
    {
        if (!YDKRectsIntersect(record.picture, visible))
            continue;
        const YOSRECT& frame = record.frame;
        if (!record.item.IsNull())
        {
            DrawCellContent(graphics, record);
            graphics->DrawRectangle(frame.left, frame.top, frame.right, frame.bottom, kItemFrame, 1.0f, 0, 2);
            YDKPtr<YGSImage> badge;
            if (m_pHost != nullptr && m_pHost->GetInclusionImage(record.item->GetInclusion(), &badge) &&
                !badge.IsNull())
                graphics->DrawImageScaled(badge, record.badge.left, record.badge.top, record.badge.right,
                                          record.badge.bottom);
        }
        else
        {
            // Only the first empty place drawn gets the icon, 25 above its bubble area: a top of
            // 100 puts it at 75. Later empty places get just their frame.
            if (!iconDrawn && !m_oEmptyIcon.IsNull())
                graphics->DrawImageScaled(m_oEmptyIcon, record.bubble.left, record.bubble.top - 25,
                                          record.bubble.right, record.bubble.bottom - 25);
            iconDrawn = true;
            graphics->DrawRectangle(frame.left, frame.top, frame.right, frame.bottom, kEmptyFrame, 1.0f, 0, 2);
        }
        if (!record.bubbleImage.IsNull())
            graphics->DrawImageScaled(record.bubbleImage, record.bubble.left, record.bubble.top, record.bubble.right,
                                      record.bubble.bottom);
    }
    // Selection and drop marker come after the cells so that they lie on top of them.
    if (!m_oSelection.IsNull())
        m_oSelection->Draw(graphics);
    if (m_bDragging)
        graphics->DrawLines(m_marker, 2, kPoolMarker, 1.0f, 0, 2, 2, 2);
}

bool YICChoicePoolItemDisplay::_DropPosition(float x, float y, int32_t* position)
{
    // Empty places are included, so a drop can give a position beyond the pool's last item;
    // YICPlanPoolMove takes that as the end.
    std::vector<YOSRECT> cells;
    for (const YIC_ITEM_DISPLAY_INFO& record : m_cells)
        cells.push_back(record.cell);
    float width = 0, height = 0;
    if (m_pWindow != nullptr)
        m_pWindow->GetClientSize(&width, &height);
    return YICDropPosition(cells, width, x, y, position);
}

void YICChoicePoolItemDisplay::OnWindowDropEnter(YWSWindow* sender, uint8_t button, float x, float y,
                                                 YWSDataObject* data, uint32_t allowed, uint32_t* effect)
{
    // Must be set before the call below, as OnWindowDropOver refuses while no drag is on.
    m_bDragging = true;
    OnWindowDropOver(sender, button, x, y, data, allowed, effect);
}

void YICChoicePoolItemDisplay::OnWindowDropOver(YWSWindow* sender, uint8_t, float x, float y, YWSDataObject* data,
                                                uint32_t allowed, uint32_t* effect)
{
    // A refusal leaves effect as it was; OnWindowDropDrop depends on this and passes in a 0 of its
    // own.
    int32_t position = 0;
    if (data == nullptr || !data->HasFormat(g_nWizardDragFormat) || !_DropPosition(x, y, &position) || !m_bDragging)
        return;
    if (effect != nullptr)
        *effect = allowed & kMoveEffect;
    if (m_cells.empty())
        return;
    // The marker goes behind the nearest filled cell at or before the position, since the items
    // will land there. With three items and position 7 the search walks back to cell 2 and puts
    // the marker 3 right of it. If none is found, or the position is -1, it stands 2 left of the
    // first cell.
    YOSRECT cell = m_cells[0].cell;
    float markerX = cell.left - 2;
    for (int32_t t = std::min<int32_t>(position, int32_t(m_cells.size()) - 1); position >= 0 && t >= 0; --t)
        if (!m_cells[size_t(t)].item.IsNull())
        {
            cell = m_cells[size_t(t)].cell;
            markerX = cell.right + 3;
            break;
        }
    m_marker[0] = YOSPOINT{markerX, cell.top};
    m_marker[1] = YOSPOINT{markerX, cell.bottom};
    if (sender != nullptr)
        sender->Redraw(2, nullptr);
}

void YICChoicePoolItemDisplay::OnWindowDropLeave(YWSWindow*, uint8_t, float, float, YWSDataObject*, uint32_t,
                                                 uint32_t* effect)
{
    m_bDragging = false;
    if (effect != nullptr)
        *effect = 0;
    Redraw();
}

void YICChoicePoolItemDisplay::OnWindowDropDrop(YWSWindow* sender, uint8_t button, float x, float y,
                                                YWSDataObject* data, uint32_t allowed, uint32_t* effect)
{
    // The drop runs through the same checks as a drag over the window, which must happen while
    // m_bDragging is still set. The move effect is reported only if the pool was really changed;
    // otherwise the source gets 0.
    uint32_t accepted = 0;
    OnWindowDropOver(sender, button, x, y, data, allowed, &accepted);
    if (accepted == kMoveEffect && MoveItemsInChoicePool(data, x, y))
    {
        if (effect != nullptr)
            *effect = accepted;
    }
    else if (effect != nullptr)
        *effect = 0;
    m_bDragging = false;
    Redraw();
}

bool YICChoicePoolItemDisplay::_ReadDragData(YWSDataObject* data, std::vector<YIC_ACTIVITY_ITEM_IDS>& items)
{
    YDKPtr<YOSInterface> held;
    YDKPtr<YOSData> bytes;
    if (data == nullptr || !data->GetData(g_nWizardDragFormat, &held) || held.IsNull() ||
        !held->QueryInterface(IID_YOSData, bytes.Receive()) || bytes.IsNull())
    {
        YIC_WIZARD_LOG(kPoolUnit, YOS_LOG_ERROR, L"Drag data without the wizard's bytes dropped\n");
        return false;
    }
    // Process id and sequence number are the two values BeginDrag encodes, with 0 as the sequence
    // when there is no host.
    const int32_t sequence = m_pHost != nullptr ? m_pHost->GetSequenceNumber() : 0;
    const YICDragDataResult result = YICDecodeDragData(bytes->GetData(), bytes->GetSize(),
                                                       static_cast<uint32_t>(getpid()), sequence, nullptr, &items);
    if (result != YICDragDataResult::kOk)
    {
        YIC_WIZARD_LOG(kPoolUnit, YOS_LOG_ERROR, YICDragDataProblem(result));
        return false;
    }
    return true;
}

// Moves all dragged items or none: the pool is replaced only after the position, the drag data and
// the presence of each dragged id have been checked.
bool YICChoicePoolItemDisplay::MoveItemsInChoicePool(YWSDataObject* data, float x, float y)
{
    int32_t position = 0;
    if (m_pHost == nullptr || !_DropPosition(x, y, &position))
        return false;
    YIC_WIZARD_LOG(kPoolUnit, YOS_LOG_STATUS, L"Item was dropped at %f, %f\n", double(x), double(y));
    std::vector<YIC_ACTIVITY_ITEM_IDS> dragged;
    if (!_ReadDragData(data, dragged))
        return false;
    std::vector<YDKPtr<YOSInterface>> pool = YICElements(m_pHost->GetChoicePool());
    // One list is by pool index, the other by dragged index. The inner loop does not stop at a
    // match, so an id dragged twice is found twice, and pool entries that share an id all move.
    // Entries that are no activity items stay among the kept ones.
    std::vector<bool> moved(pool.size(), false);
    std::vector<bool> found(dragged.size(), false);
    for (size_t i = 0; i < pool.size(); ++i)
    {
        YDKPtr<YICActivityItemDAO> item;
        if (pool[i].IsNull() || !pool[i]->QueryInterface(YOSIdOf<YICActivityItemDAO>(), item.Receive()) ||
            item.IsNull())
            continue;
        const YIC_ACTIVITY_ITEM_IDS ids = item->GetIds();
        for (size_t d = 0; d < dragged.size(); ++d)
            if (dragged[d] == ids)
            {
                moved[i] = true;
                found[d] = true;
            }
    }
    if (dragged.empty() || std::find(found.begin(), found.end(), false) != found.end())
    {
        YIC_WIZARD_LOG(kPoolUnit, YOS_LOG_ERROR, L"Dragged items the choice pool does not hold dropped\n");
        return false;
    }
    const YIC_POOL_MOVE plan = YICPlanPoolMove(moved, position);
    YDKPtr<YOSList> list = YICNewList();
    if (list.IsNull())
        return false;
    for (size_t index : plan.order)
    {
        list->AddTail(pool[index].Get());
        YDKPtr<YICActivityItemDAO> item;
        if (!pool[index].IsNull() && pool[index]->QueryInterface(YOSIdOf<YICActivityItemDAO>(), item.Receive()) &&
            !item.IsNull())
            YIC_WIZARD_LOG(kPoolUnit, YOS_LOG_STATUS, L"Next item in list has ID: %.16llx\n",
                           static_cast<unsigned long long>(IdWord(item->GetIds())));
    }
    // The cells are rebuilt before anything is selected, because the indexes below are those of
    // the new order: firstMoved 2 with two moved items selects cells 2 and 3.
    SetItems(list);
    m_pHost->SetChoicePool(list);
    if (!m_oSelection.IsNull())
        for (size_t s = 0; s < plan.movedCount; ++s)
            m_oSelection->Select(static_cast<uint32_t>(plan.firstMoved + int32_t(s)));
    Redraw();
    return true;
}

// Answers 0, so that no drag starts, when only empty places are selected or the data cannot be
// stored. The ids go out in cell order, and m_bDragging is set only once the data holds them.
uint32_t YICChoicePoolItemDisplay::BeginDrag(YWSDataObject* data)
{
    std::vector<YIC_ACTIVITY_ITEM_IDS> ids;
    for (uint32_t i = 0; i < m_cells.size() && !m_oSelection.IsNull(); ++i)
        if (m_oSelection->IsSelected(i) && !m_cells[i].item.IsNull())
            ids.push_back(m_cells[i].item->GetIds());
    if (ids.empty() || data == nullptr || g_oObjectFactory.IsNull())
        return 0;
    const std::vector<uint8_t> bytes = YICEncodeDragData(static_cast<uint32_t>(getpid()),
                                                         m_pHost != nullptr ? m_pHost->GetSequenceNumber() : 0, ids);
    YDKPtr<YOSData> block;
    if (!g_oObjectFactory->CreateData(bytes.data(), static_cast<uint32_t>(bytes.size()), 0, &block) ||
        block.IsNull() || !data->SetData(g_nWizardDragFormat, block))
        return 0;
    m_bDragging = true;
    return kMoveEffect;
}

void YICChoicePoolItemDisplay::EndDrag(YWSDataObject*)
{
    m_bDragging = false;
    if (!m_oClipboard.IsNull())
        m_oClipboard->ClearDragData(0);
    Redraw();
}

// The ids noted in m_bucketIds are what _BucketCommand later accepts, so a caller has to clear the
// list before a new menu is filled. Elements that are not bucket infos are passed over.
void YICChoicePoolItemDisplay::_AddBucketEntries(YWSWindow* menu)
{
    YDKPtr<YOSArray> infos;
    if (m_pHost == nullptr || !m_pHost->GetBucketInfos(&infos))
        return;
    YICForEachElement(infos, [&](YOSInterface* element) {
        auto* box = dynamic_cast<YDKObject<YIC_BUCKET_INFO>*>(element);
        if (box == nullptr)
            return;
        const YIC_BUCKET_INFO& info = box->GetValue();
        menu->AppendItem(info.commandId, info.name.GetBuffer(), AsBitmap(info.bubble));
        m_bucketIds.push_back(info.commandId);
    });
}

void YICChoicePoolItemDisplay::OnContextMenu(float x, float y)
{
    m_bucketIds.clear();
    std::vector<YDKPtr<YICActivityItemDAO>> selected;
    GetSelectedItems(selected);
    // Selected empty places appear in the list as null items. One real item among them is enough
    // for the item menu; otherwise the menu for empty places is shown.
    const bool anyItem =
        std::any_of(selected.begin(), selected.end(), [](const YDKPtr<YICActivityItemDAO>& item) { return !item.IsNull(); });
    if (!anyItem)
        _ShowEmptyPlaceMenu(x, y);
    else if (!g_oWindowTable.IsNull() && m_pWindow != nullptr &&
             g_oWindowTable->CreateMenu(L"MENU_IMAGE_CONTEXT", YWS_MENU_POPUP, m_pWindow, &m_oMenu) &&
             !m_oMenu.IsNull())
    {
        m_oMenu->EnableItem(m_nIncludeId, 1);
        m_oMenu->EnableItem(m_nExcludeId, 1);
        m_oMenu->EnableItem(m_nClearId, 1);
        m_oMenu->AppendItem(kSeparator, nullptr, nullptr);
        _AddBucketEntries(m_oMenu);
        m_nLastMenu = 1;
        // The local pointer holds the menu while it is tracked. m_oMenu must stay set until then
        // as well, because OnWindowCommand tells by it which menu a command belongs to.
        YDKPtr<YWSWindow> menu = m_oMenu;
        m_pWindow->TrackPopupMenu(menu, x, y);
        m_oMenu.Release();
    }
    m_nEmptyClick = 0;
}

void YICChoicePoolItemDisplay::_ShowEmptyPlaceMenu(float x, float y)
{
    // Cleared here too, since OnSelectionChanged opens this menu without going through
    // OnContextMenu.
    m_bucketIds.clear();
    if (g_oWindowTable.IsNull() || m_pWindow == nullptr ||
        !g_oWindowTable->CreateMenu(L"MENU_IMAGE_CONTEXT_EMPTY", YWS_MENU_POPUP, m_pWindow, &m_oEmptyMenu) ||
        m_oEmptyMenu.IsNull())
        return;
    _AddBucketEntries(m_oEmptyMenu);
    m_nLastMenu = 2;
    YDKPtr<YWSWindow> menu = m_oEmptyMenu;
    m_pWindow->TrackPopupMenu(menu, x, y);
    m_oEmptyMenu.Release();
}

// Opens the bucket menu on the second selection of the first empty place. With six items in the
// pool only cell 6 qualifies, and it must be the sole selection: the first time sets m_nEmptyClick
// to 1, the next shows the menu at the middle of the cell and starts over. A pool that fills all
// cells has no such place.
void YICChoicePoolItemDisplay::OnSelectionChanged()
{
    std::vector<YDKPtr<YICActivityItemDAO>> selected;
    GetSelectedItems(selected);
    YOSList* pool = m_pHost != nullptr ? m_pHost->GetChoicePool() : nullptr;
    const int32_t poolSize = pool != nullptr ? static_cast<int32_t>(pool->GetCount()) : 0;
    const int32_t anchor = m_oSelection.IsNull() ? -1 : m_oSelection->GetFocusItem();
    if (selected.size() != 1 || anchor != poolSize || !selected[0].IsNull() || anchor < 0 ||
        size_t(anchor) >= m_cells.size())
        return;
    if (m_nEmptyClick == 0)
    {
        m_nEmptyClick = 1;
        return;
    }
    m_nEmptyClick = 0;
    const YOSRECT& cell = m_cells[size_t(anchor)].cell;
    _ShowEmptyPlaceMenu((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
}

void YICChoicePoolItemDisplay::OnWindowCommand(YWSWindow*, uint16_t id)
{
    if (!m_oMenu.IsNull())
    {
        // The host's settings are 1 for include, 2 for exclude and 3 for clear; 0 means the id is
        // none of these and may be a bucket's.
        const int32_t setting = id == m_nIncludeId ? 1 : id == m_nExcludeId ? 2 : id == m_nClearId ? 3 : 0;
        if (setting != 0)
        {
            if (m_pHost != nullptr)
                m_pHost->SetInclusion(setting, m_pWindow);
            return;
        }
        _BucketCommand(id);
    }
    else if (!m_oEmptyMenu.IsNull())
        _BucketCommand(id);
}

void YICChoicePoolItemDisplay::_BucketCommand(uint16_t id)
{
    // An id that the last menu did not list is ignored; the place in the list serves only the log,
    // while the host looks the bucket up by the id itself.
    const auto found = std::find(m_bucketIds.begin(), m_bucketIds.end(), id);
    if (found == m_bucketIds.end() || m_pHost == nullptr)
        return;
    YIC_WIZARD_LOG(kPoolUnit, YOS_LOG_STATUS, L"Change bucket context menu item %d was clicked",
                   static_cast<int>(found - m_bucketIds.begin()));
    YDKPtr<YICActivityBucketDAO> bucket;
    m_pHost->GetBucketById(id, &bucket);
    m_pHost->ReplaceSelectedItems(bucket);
}
