// The page sorter's drags and drops: its pages dragged out or moved inside
// the list, and pages, page backgrounds, objects and files dropped on it.
#include <algorithm>
#include <cstring>

#include "YDKGeometry.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKUtils.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMClipboardManager.h"
#include "YOMClipboardManagerImpl.h"
#include "YOMDocumentManager.h"
#include "YOMFileDialogs.h"
#include "YOMObjectDataBlock.h"
#include "YOMObjectGeometry.h"
#include "YOMPageObjects.h"
#include "YOMPastePlacement.h"
#include "YSAMultiPageWindow.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMObjectModel.h"
#include "yws/YWSDataTransfer.h"
#include "yws/YWSWindowSystem.h"

namespace
{
// The values are single bits. GetDropFormats joins them into one mask, while GetDropTargets,
// DropItems and DrawDropTarget compare their format with one value at a time.
constexpr uint32_t kSorterDropObjects = 1;
constexpr uint32_t kSorterDropPages = 2;
constexpr uint32_t kSorterDropBackground = 4;
constexpr uint32_t kSorterDropFiles = 8;

// The pointer is lent: its reference stays with the globals. It can be null, so both callers test
// it.
YOMClipboardManager* SorterClipboard()
{
    return YOMGlobals().clipboardManager.Get();
}
} // namespace

// Objects are accepted whatever the host's flags say; the other three kinds each need their flag.
// The flags are read at each call: with YOM_DM_PASTE_PAGES alone the answer is 1 | 2 = 3.
uint32_t YSAMultiPageWindow::GetDropFormats()
{
    const uint32_t flags = m_pManager->GetFlags();
    uint32_t formats = kSorterDropObjects;
    if ((flags & YOM_DM_PASTE_PAGES) != 0)
        formats |= kSorterDropPages;
    if ((flags & YOM_DM_PAGE_DATA) != 0)
        formats |= kSorterDropBackground;
    if ((flags & YOM_DM_IMPORT) != 0)
        formats |= kSorterDropFiles;
    return formats;
}

// The answers must agree with DropItems: objects are taken only on an item, a background both on
// an item and between items, and pages and files do not look at ontoItem to decide what to do.
uint32_t YSAMultiPageWindow::GetDropTargets(uint32_t format)
{
    if (format == kSorterDropObjects)
        return 2;
    if (format == kSorterDropBackground)
        return 3;
    return 1;
}

YOSBOOL YSAMultiPageWindow::GetPointTransform(YOSTransform** out)
{
    if (out != nullptr)
        *out = nullptr;
    return 0;
}

// ---- our pages dragged

uint32_t YSAMultiPageWindow::BeginDrag(YWSDataObject* data)
{
    // The pages are kept as references, not as indices, because indices may shift while the drag
    // runs. DeleteDraggedItems works from this list and EndDrag empties it.
    m_dragged = _SelectedPages();
    // The drag runs a nested loop in which the host may let go of us; the
    // hold ends with the drag.
    m_dragHold = YDKPtr<YOMView>(static_cast<YSASorterViewSide*>(this));
    m_dragManagerHold = YDKPtr<YOMDocumentManager>(m_pManager);
    if (data != nullptr)
    {
        YDKPtr<YWSWindow> owner;
        m_pManager->GetParentWindow(&owner);
        data->OfferFormat(YWS_DATA_PICTURE, 0, owner);
        data->OfferFormat(YWS_DATA_BITMAP, 0, owner);
        // A format of 0 means that there is no object format to offer; _CheckForeignPages reads it
        // the same way.
        if (YOMGlobals().objectDataFormat != 0)
            data->OfferFormat(YOMGlobals().objectDataFormat, 0, owner);
        // The pages themselves go to the clipboard manager, tied to this data's source. EndDrag is
        // the counterpart that clears the drag data.
        if (YOMClipboardManager* clipboard = SorterClipboard())
            clipboard->SetData(data->GetSource(), YOM_PASTE_PAGES, 0, YOMListOf(m_dragged));
    }
    return YWS_DROP_COPY | YWS_DROP_MOVE;
}

void YSAMultiPageWindow::DeleteDraggedItems()
{
    // What the drag carried, read again: pages that went meanwhile stay gone.
    const std::vector<YDKPtr<YOMObject>> dragged = m_dragged;
    // The local copy keeps the pages and the list steady even if a deletion leads to EndDrag,
    // which clears m_dragged.
    _DeletePages(dragged);
}

void YSAMultiPageWindow::EndDrag(YWSDataObject*)
{
    if (YOMClipboardManager* clipboard = SorterClipboard())
        clipboard->ClearDragData(0);
    m_dragged.clear();
    // The last reference may go here: nothing is touched afterwards.
    YDKPtr<YOMDocumentManager> manager = m_dragManagerHold;
    // Each member is emptied while a local still holds the reference, so no member is released on
    // a view that is already gone. At the closing brace the locals go in reverse order, self
    // before manager: if the view dies there, its destructor can still call RemoveView on the
    // manager.
    m_dragManagerHold.Release();
    YDKPtr<YOMView> self = m_dragHold;
    m_dragHold.Release();
}

void YSAMultiPageWindow::MoveSelectedItems(uint32_t index)
{
    // 0xFFFFFFFF means no place and is refused, whereas another index past the end is cut to the
    // page count.
    if (index == 0xFFFFFFFFu || m_document.IsNull() || m_selection.IsNull())
        return;
    YDKPtr<YOMDocument> document(m_document);
    const uint32_t count = document->GetChildCount();
    if (index > count)
        index = count;
    const std::vector<YDKPtr<YOMObject>> pages = _SelectedPages();
    int64_t first = -1, last = -1;
    // Counts the selected pages in front of the drop place, since removing them moves that place
    // forward. first and last note where their run lies.
    uint32_t before = 0;
    for (uint32_t i = 0; i < index && i < count; ++i)
        if (m_selection->IsSelected(i))
        {
            if (first == -1)
                first = i;
            last = i;
            ++before;
        }
    // The index counts the list before the removal, target the list after it. With six pages, 1
    // and 4 selected and index 5, before is 2 and target 3: pages 0, 2, 3, 5 remain and the result
    // is 0, 2, 3, 1, 4, 5.
    const uint32_t target = index - before;
    // Nothing to move, everything, or one run that ends where it would go.
    if (pages.empty() || pages.size() == count ||
        (first != -1 && static_cast<int64_t>(target) == first &&
         static_cast<int64_t>(pages.size()) == last - first + 1))
        return;
    YDKPtr<YOSList> list = YOMListOf(pages);
    // Removal and insertion form one change group. The insertion runs only after a successful
    // removal, or the pages would stand in the document twice, and the group is closed on both
    // paths.
    document->BeginChangeGroup(0);
    if (document->RemovePages(list, 1))
        document->InsertPages(target, list, 1);
    document->EndChangeGroup(0);
    // After the move the pages stand side by side from target on, so one range covers them however
    // scattered they were.
    _SelectRange(target, static_cast<uint32_t>(pages.size()));
    Layout();
    OnSelectionChanged();
}

// ---- drops

YOSPOINT YSAMultiPageWindow::_DropOffset(uint32_t index, float x, float y, YOSList* objects)
{
    // Without a fit the offset is zero, and DropItems then leaves the objects at their own
    // coordinates.
    YDKPtr<YOSTransform> fit = GetThumbnailTransform(index);
    if (fit.IsNull())
        return YOSPOINT{0, 0};
    const YOSRECT bounds = GetObjectsBounds(objects);
    const YOSPOINT middle = YDKGetRectCenter(bounds.left, bounds.top, bounds.right, bounds.bottom);
    YOSPOINT point{x, y};
    // x and y are in the cells' coordinates, and the inverse turns them into page coordinates. On
    // a page shown at half size with its left edge at 20, x = 70 becomes (70 - 20) / 0.5 = 100;
    // objects centred on 60 then move by 40.
    fit->InverseTransformPoint(point);
    return YOSPOINT{point.x - middle.x, point.y - middle.y};
}

void YSAMultiPageWindow::DropItems(uint32_t index, YOSBOOL ontoItem, float x, float y, YWSDataObject*,
                                   YOSList* objects, uint32_t format, uint32_t, uint8_t)
{
    if (m_document.IsNull() || m_selection.IsNull() || m_bDestroying)
        return;
    // The calls below reach the host, which may let go of the sorter; the hold keeps the members
    // valid up to the last Invalidate.
    YDKPtr<YOMView> hold(static_cast<YSASorterViewSide*>(this));
    YDKPtr<YOMDocument> document(m_document);
    const std::vector<YDKPtr<YOMObject>> dropped = YOMObjectsOf(objects);
    // A place past the last page is the end of the list.
    if (!ontoItem)
        index = std::min(index, document->GetChildCount());
    // The cases leave by break, not by return, so that activating the parent and repainting also
    // follow a drop that changed nothing.
    switch (format)
    {
    case kSorterDropPages:
        // Refused at its enter: the message comes after the drop.
        if (m_bRefusedDrop || dropped.empty())
            break;
        // The dropped pages themselves go in, without cloning. The selection moves only if the
        // document took them.
        if (document->InsertPages(index, YOMListOf(dropped), 1))
        {
            _SelectRange(index, static_cast<uint32_t>(dropped.size()));
            OnSelectionChanged();
        }
        break;
    case kSorterDropBackground:
        if (dropped.empty())
            break;
        // On a page only the first dropped object counts. _ApplyBackground receives no index, so
        // the target page is selected before the call.
        if (ontoItem)
        {
            _SelectRange(index, 1);
            _ApplyBackground(dropped.front());
        }
        else
        {
            // New pages of the template's size with the dropped backgrounds.
            YDKPtr<YOMPage> pageTemplate;
            YOSPOINT a{0, 0}, b{0, 0};
            float angle = 0;
            // Without a template, or when it gives no geometry, the clones keep their own size.
            const bool sized = m_pManager->GetPageTemplate(&pageTemplate) && !pageTemplate.IsNull() &&
                               pageTemplate->GetGeometry(&a, &b, &angle);
            std::vector<YDKPtr<YOMObject>> made;
            for (const YDKPtr<YOMObject>& object : dropped)
            {
                YDKPtr<YOSObject> copy;
                // Objects that are not pages and clones that fail are passed over, so made can be
                // shorter than dropped; the range selected below therefore uses its size.
                if (object->GetType() != YOM_OBJECT_PAGE || !object->Clone(&copy) || copy.IsNull())
                    continue;
                YDKPtr<YOMObject> page = YOMAs<YOMObject>(copy.Get());
                if (sized)
                    page->SetBounds(a.x, a.y, b.x, b.y, 0);
                made.push_back(page);
            }
            if (!made.empty() && document->InsertPages(index, YOMListOf(made), 1))
                _SelectRange(index, static_cast<uint32_t>(made.size()));
        }
        OnSelectionChanged();
        break;
    case kSorterDropObjects:
    {
        YDKPtr<YOMPage> page = _Page(index);
        YDKPtr<YOMObject> layer;
        if (!ontoItem || page.IsNull() || dropped.empty() || !page->GetObjectLayer(&layer) || layer.IsNull())
            break;
        // One offset serves the whole group, so the objects keep their distances. It has to be
        // found before the loop, because moving the objects changes the bounds it rests on.
        const YOSPOINT offset = _DropOffset(index, x, y, objects);
        for (const YDKPtr<YOMObject>& object : dropped)
            object->Offset(offset.x, offset.y);
        FilterVoteQuestionObjects(layer, YOMListOf(dropped));
        break;
    }
    case kSorterDropFiles:
    {
        YDKPtr<YOMDocumentManager> manager(m_pManager);
        // Items that are not strings are skipped, and each path is imported by itself. The drop
        // index plays no part here.
        for (const YDKPtr<YOSInterface>& item : YOMItemsOf(objects))
            if (YDKPtr<YOSString> path = YOMAs<YOSString>(item); !path.IsNull())
                manager->Import(path->GetBuffer(), YOM_IMPORT_DOCUMENT_FILE);
        break;
    }
    default: break;
    }
    YDKPtr<YWSWindow> parent;
    if (m_pManager->GetParentWindow(&parent) && !parent.IsNull())
        parent->Activate();
    Invalidate();
}

// Previews a drop of objects; other formats draw nothing here. It takes its offset from
// _DropOffset as DropItems does, so the preview and the landing place agree.
void YSAMultiPageWindow::DrawDropTarget(YGSGraphics* graphics, uint32_t index, float x, float y, YOSList* objects,
                                        uint32_t format)
{
    if (graphics == nullptr || format != kSorterDropObjects || m_selection.IsNull() ||
        m_selection->GetFocusItem() == -1 || objects == nullptr || objects->GetCount() == 0)
        return;
    YDKPtr<YOSTransform> fit = GetThumbnailTransform(index);
    YDKPtr<YOMPage> page = _Page(index);
    YDKPtr<YOSTransform> thumbnail, moved;
    if (fit.IsNull() || page.IsNull() || !g_oGeometryFactory->CreateTransform(&thumbnail) ||
        !g_oGeometryFactory->CreateTransform(&moved))
        return;
    const YOSPOINT offset = _DropOffset(index, x, y, objects);
    graphics->SaveState();
    YDKPtr<YOSTransform> kept;
    graphics->GetTransform(&kept);
    thumbnail->Assign(fit);
    // The order is page to cell first, then the transform the graphics already had; the other way
    // round, the fit would act on coordinates already moved.
    if (!kept.IsNull())
        thumbnail->Append(kept);
    graphics->SetTransform(thumbnail);
    // The objects where they will land, inside the page.
    const YOSRECT bounds = GetObjectBounds(page);
    // The clip is given in page coordinates and so must be set while the thumbnail transform is
    // active. Set after the next SetTransform, it would move along with the objects.
    YDKPtr<YOSRectShape> clip;
    if (g_oGeometryFactory->CreateRectShape(bounds.left, bounds.top, bounds.right, bounds.bottom, nullptr, &clip))
        graphics->SetClipPath(clip, YGS_CLIP_INTERSECT);
    // The offset is in page units, so it comes before the scaling: 40 units on a page shown at
    // half size move the objects by 20.
    moved->SetTranslation(offset.x, offset.y);
    moved->Append(thumbnail);
    graphics->SetTransform(moved);
    for (const YDKPtr<YOMObject>& object : YOMObjectsOf(objects))
        object->Draw(graphics, 0);
    graphics->SetTransform(kept);
    graphics->RestoreState();
}

// ---- page drops from elsewhere that cannot be taken

bool YSAMultiPageWindow::_CheckForeignPages(YWSDataObject* data)
{
    // True means that pages are offered but cannot be read. False leaves the drop to the usual
    // path, also when page drops are not accepted here at all.
    const uint32_t format = YOMGlobals().objectDataFormat;
    if (data == nullptr || format == 0 || !data->HasFormat(format) || (GetDropFormats() & kSorterDropPages) == 0)
        return false;
    // Our own drags are read from the copies this program keeps.
    YDKPtr<YWSWindow> source;
    if (m_pManager->GetDragSource(&source) && !source.IsNull())
        return false;
    YDKPtr<YOSInterface> raw;
    YDKPtr<YOSData> block;
    // The three words copied below take 12 bytes, so a shorter block is left alone.
    if (!data->GetData(format, &raw) || (block = YOMAs<YOSData>(raw.Get())).IsNull() || block->GetSize() < 12)
        return false;
    uint32_t words[3] = {0, 0, 0};
    std::memcpy(words, block->GetData(), sizeof(words));
    if ((words[0] & YOM_PASTE_PAGES) == 0)
        return false;
    // kinds, tag, count: a page count beyond the limit is not read at all.
    if (words[2] > YSA_SORTER_MAX_DROPPED_PAGES)
        return true;
    uint32_t kinds = 0, tag = 0;
    YOSList* read = nullptr;
    // The block is read only to learn whether it can be. The list that comes back belongs to this
    // method and is released at once.
    const bool readable = YOMReadObjectBlock(block->GetData(), block->GetSize(), &kinds, &tag, &read);
    if (read != nullptr)
        read->Release();
    return !readable;
}

// The data is checked once, at the enter, because it may mean reading the whole block. The result
// stays in m_bRefusedDrop, which the over handler reads and the leave or the drop clears.
void YSAMultiPageWindow::OnWindowDropEnter(YWSWindow* window, uint8_t, float, float, YWSDataObject* data,
                                           uint32_t allowed, uint32_t* effect)
{
    if (window != m_pWindow)
        return;
    m_bRefusedDrop = _CheckForeignPages(data);
    // The drop is let come so that the user hears why nothing arrives; a
    // copy, so the other program keeps its pages.
    if (m_bRefusedDrop && effect != nullptr)
        *effect = (allowed & YWS_DROP_COPY) != 0 ? YWS_DROP_COPY : (allowed & YWS_DROP_MOVE);
}

// Repeats the enter's choice, so the effect stays the same while the pointer moves.
void YSAMultiPageWindow::OnWindowDropOver(YWSWindow* window, uint8_t, float, float, YWSDataObject*,
                                          uint32_t allowed, uint32_t* effect)
{
    if (window == m_pWindow && m_bRefusedDrop && effect != nullptr)
        *effect = (allowed & YWS_DROP_COPY) != 0 ? YWS_DROP_COPY : (allowed & YWS_DROP_MOVE);
}

void YSAMultiPageWindow::OnWindowDropLeave(YWSWindow* window, uint8_t, float, float, YWSDataObject*, uint32_t,
                                           uint32_t*)
{
    // A flag left standing would make DropItems turn away a later drop of pages.
    if (window == m_pWindow)
        m_bRefusedDrop = false;
}

void YSAMultiPageWindow::OnWindowDropDrop(YWSWindow* window, uint8_t, float, float, YWSDataObject*, uint32_t,
                                          uint32_t* effect)
{
    if (window != m_pWindow || !m_bRefusedDrop)
        return;
    m_bRefusedDrop = false;
    // Nothing was taken: the other program must not remove its pages.
    if (effect != nullptr)
        *effect = YWS_DROP_NONE;
    // The message waits until the drop has ended.
    if (!g_oWindowSystem.IsNull() && m_nRefusedCommand != 0xFFFF)
        g_oWindowSystem->PostCommand(m_pWindow, m_nRefusedCommand, 0);
}

void YSAMultiPageWindow::_ReportRefusedDrop()
{
    YDKPtr<YWSWindow> parent;
    m_pManager->GetParentWindow(&parent);
    YDKMessageBox(parent, YOMModuleText(L"STR_PAGE_INSERT_FAILED"), YOMModuleText(L"STR_PAGE_INSERT_FAILED_TITLE"),
                  YWS_MB_OK | YWS_MB_ICON_ERROR);
}
