// Grids and trees: the list controls with columns and with levels. They
// continue the line of YWSControlWindows.h (the window system's windows
// share one class); each kind answers QueryInterface for its own interface
// only. Row and item ids are the caller's 16-bit ids (from CreateId); an id
// twice in one control, or YWS_ID_NONE, is refused (false, a level-2 line).
// Texts show cut at YWS_SHOWN_TEXT_MAX characters; the getters answer what
// the caller set.
#pragma once

#include "YWSControlWindows.h"

constexpr uint32_t YWS_KIND_GRID = 0x30023;
constexpr uint32_t YWS_KIND_TREE = 0x30024;
constexpr uint32_t YWS_SHOWN_TEXT_MAX = 4096;

// Tree positions besides an index among the parent's children.
constexpr int32_t YWS_TREE_APPEND = -1;
constexpr int32_t YWS_TREE_SORTED = -2; // before the first sibling whose text sorts after

// A grid: rows of texts in the columns its layout's GRID names (COLUMN
// children by ID from 0, each with a TEXT for its header and a WIDTH; CHECKS
// gives the rows a check box there), the row's picture before its text in
// column 0. Column ids are the columns' indices.
//
// Events, from the user only (calls raise none): a press raises 163/1 before
// the check or the selection changes and its release 163/2 after; a check
// toggled 177/0, a row chosen 179/0, the right button's release 163/3 with
// YWS_BUTTON_CONTEXT_MENU (the row under it chosen first); a change of the
// grid's size 160/5. Each goes to the grid's listeners, then, the grid its
// sender, to its layout's window. Enable greys it.
class YWSGridWindow : public YWSLayoutWindow
{
public:
    virtual uint32_t GetColumnCount() = 0;
    // The column's id, YWS_ID_NONE past the last.
    virtual uint16_t GetColumnId(uint32_t index) = 0;
    // Pixels; 0 for a column the grid lacks.
    virtual float GetColumnWidth(uint16_t column) = 0;
    virtual YOSBOOL SetColumnWidth(uint16_t column, float width) = 0;
    // A row after the others: the text and picture (null for none) in column 0, unchecked.
    virtual YOSBOOL InsertRow(uint16_t row, const wchar_t* text, YGSBitmapImage* image) = 0;
    // False for a row or column the grid lacks.
    virtual YOSBOOL SetCellText(uint16_t row, uint16_t column, const wchar_t* text) = 0;
    virtual YOSBOOL GetCellText(uint16_t row, uint16_t column, YOSString** out) = 0;
    virtual YOSBOOL SetRowCheck(uint16_t row, uint32_t check) = 0;
    // 1 checked, 0 not (or no such row).
    virtual uint32_t GetRowCheck(uint16_t row) = 0;
    // YWS_ID_NONE clears the choice.
    virtual YOSBOOL SelectRow(uint16_t row) = 0;
    // The chosen row's id; -1 when none.
    virtual int32_t GetSelectedRow() = 0;
    virtual YOSBOOL RemoveRow(uint16_t row) = 0;
    virtual YOSBOOL RemoveAllRows() = 0;
    virtual uint32_t GetRowCount() = 0;
    // YWS_ID_NONE past the last.
    virtual uint16_t GetRowIdAt(uint32_t index) = 0;

    YOSBOOL AddRow(uint16_t row, const wchar_t* text, YGSBitmapImage* image) { return InsertRow(row, text, image); }
    YOSBOOL DeleteRow(uint16_t row) { return RemoveRow(row); }
    YOSBOOL ClearRows() { return RemoveAllRows(); }
};

// A tree of labelled items with pictures under an invisible root
// (YWS_ID_ROOT). The item calls of YWSWindow serve it too: DeleteItem (with
// the item's children), RemoveAllItems, GetItemCount (every item),
// GetItemText, GetItemImage, GetSelection and SetSelection (YWS_ID_NONE
// none). The layout element is TREE (EDITABLE: items start editable).
//
// Events, from the user only: an item chosen 179/0; a label edited 179/1
// (YWS_LABEL_PAYLOAD: the label takes the text only when a listener sets
// *accept to 1); an item dragged past the drag threshold 179/2 once (the
// item's id in value; a listener then runs DoDragDrop); the right button's
// release 163/3 with YWS_BUTTON_CONTEXT_MENU (the item under it chosen
// first); with EnableDragDrop, 208/0 to 208/3 carry the item under the
// pointer in YWS_DROP_PAYLOAD::item. As a grid's, they reach the tree's
// listeners, then its layout's window.
class YWSTreeWindow : public YWSGridWindow
{
public:
    // The new item under the parent (YWS_ID_ROOT for the top level) at the
    // position: an index among the parent's children (past the end: last),
    // YWS_TREE_APPEND or YWS_TREE_SORTED (by the text, case ignored, after
    // equal texts). False for a parent the tree lacks.
    virtual YOSBOOL InsertItem(uint16_t parent, int32_t position, uint16_t id, const wchar_t* text,
                               YGSBitmapImage* image) = 0;
    using YWSWindow::InsertItem;
    // The parent's children (YWS_ID_ROOT: the top items); 0 and YWS_ID_NONE
    // for a parent the tree lacks or an index past the last.
    virtual uint32_t GetItemChildCount(uint16_t parent) = 0;
    virtual uint16_t GetItemChildId(uint16_t parent, uint32_t index) = 0;
    // YWS_ID_ROOT for a top item, YWS_ID_NONE for an id the tree lacks.
    virtual uint16_t GetItemParent(uint16_t id) = 0;
    virtual YOSBOOL SetItemText(uint16_t id, const wchar_t* text) = 0;
    virtual YOSBOOL SetItemImage(uint16_t id, YGSBitmapImage* image) = 0;
    // Shows or hides the item's children (its parents are expanded first).
    virtual YOSBOOL Expand(uint16_t id, YOSBOOL expand) = 0;
    virtual YOSBOOL IsExpanded(uint16_t id) = 0;
    // Whether the user may edit the item's label (a click on the chosen
    // item, or EditLabel).
    virtual YOSBOOL SetEditable(uint16_t id, YOSBOOL editable) = 0;
    // Opens the item's label for editing, as the user's click does; false
    // for an item that is not editable.
    virtual YOSBOOL EditLabel(uint16_t id) = 0;
    // The item at a point of the tree's client; YWS_ID_NONE when none.
    virtual uint16_t GetItemAt(float x, float y) = 0;

    using YWSWindow::GetChildCount;
    uint32_t GetChildCount(uint16_t parent) { return GetItemChildCount(parent); }
    uint16_t GetChildId(uint16_t parent, uint32_t index) { return GetItemChildId(parent, index); }
    YOSBOOL Expand(uint16_t id) { return Expand(id, 1); }
    YOSBOOL SetItemEditable(uint16_t id, YOSBOOL editable) { return SetEditable(id, editable); }
    YOSBOOL EditItemLabel(uint16_t id) { return EditLabel(id); }
};
