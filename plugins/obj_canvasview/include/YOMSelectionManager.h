// The selection model shared by list-like views (page sorter, attachment
// list, wizards, gallery): a view hands its items' count and rectangles to a
// selection manager through YOMSelectionManagerCallback and the manager turns
// the window's pointer, keyboard and drop events into selection changes and
// actions on the view.
#pragma once

#include "YOSGeometry.h"
#include "YOSIds.h"
#include "YOSInterface.h"

class YGSGraphics;
class YOSList;
class YOSTransform;
class YWSDataObject;

// Kept beside the interface so that adding it does not rebuild every target.
YOS_DEFINE_IID(YOMSelectionManager, 0xF62552C3, 0x4654, 0x4361, 0x88, 0xC7, 0x18, 0xD4, 0x31, 0x35, 0x45, 0x85);

class YOMSelectionManager : public YOSInterface
{
public:
    virtual void Draw(YGSGraphics* graphics) = 0;
    virtual uint32_t GetSelectedCount() = 0;
    // The index at that position of the ascending selection; -1 past the end.
    virtual int32_t GetSelectedItem(uint32_t position) = 0;
    virtual YOSBOOL IsSelected(uint32_t index) = 0;
    // Also forgets the focus item.
    virtual void ClearSelection() = 0;
    // Adds the index and makes it the focus item.
    virtual void Select(uint32_t index) = 0;
    virtual void Deselect(uint32_t index) = 0;
    // -1 when none or no longer below the item count.
    virtual int32_t GetFocusItem() = 0;
    // Limited to the item count.
    virtual uint32_t GetInsertionIndex() = 0;
    virtual void SetInsertionIndex(uint32_t index) = 0;
    virtual void EnsureVisible(uint32_t index) = 0;
};

// What a list-like view does for its selection manager. Not counted; the
// manager never retains it. Rectangles are in the view's item coordinates.
class YOMSelectionManagerCallback
{
public:
    virtual uint32_t GetItemCount() = 0;
    // All zero for an index at or past the count.
    virtual YOSRECT GetItemRect(uint32_t index) = 0;
    virtual void OnItemActivate(uint32_t index) = 0;
    virtual void OnContextMenu(float x, float y) = 0;
    virtual void Redraw() = 0;
    // May replace the colours of one selected item.
    virtual void GetSelectionColors(uint32_t index, uint32_t* fill, uint32_t* border) = 0;
    virtual void OnSelectionChanging() = 0;
    virtual void OnSelectionChanged() = 0;
    // Fills the data with the selected items; the allowed effects (bit 0
    // copy, bit 1 move).
    virtual uint32_t BeginDrag(YWSDataObject* data) = 0;
    virtual void EndDrag(YWSDataObject* data) = 0;
    virtual void DeleteDraggedItems() = 0;
    virtual void MoveSelectedItems(uint32_t index) = 0;
    virtual void DropItems(uint32_t index, YOSBOOL ontoItem, float x, float y, YWSDataObject* data, YOSList* objects,
                           uint32_t format, uint32_t reserved, uint8_t pasteFlag) = 0;
    virtual void DrawDropTarget(YGSGraphics* graphics, uint32_t index, float x, float y, YOSList* objects,
                                uint32_t format) = 0;
    // 0 none, 1 copy, 2 move, -1 the standard move/copy menu.
    virtual int32_t ChooseDropEffect(YWSDataObject* data, uint32_t allowed, float x, float y) = 0;
    virtual uint32_t GetDropFormats() = 0;
    virtual uint32_t GetPasteOptions() = 0;
    // Bit 0 between items, bit 1 onto an item.
    virtual uint32_t GetDropTargets(uint32_t format) = 0;
    virtual YOSBOOL IsDropDisabled() { return 0; }
    // When true, event points go through the transform (retained) first.
    virtual YOSBOOL GetPointTransform(YOSTransform** out) = 0;

protected:
    ~YOMSelectionManagerCallback() = default;
};
