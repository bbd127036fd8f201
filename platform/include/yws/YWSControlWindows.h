// Rich edits, lists, sliders, owner-placed layout windows and the font
// dialog. The window system's windows share one class, so these interfaces
// continue the line of YWSMessageBox; each kind answers QueryInterface for
// its own interface only.
#pragma once

#include "YWSWindowSystem.h"

class YOSString;
class YOSTransform;

// 160/11: a top-level's show state (YWSWindow::GetShowState) changed.
constexpr uint32_t YWS_EVENT_SHOW_STATE_CHANGED = 11;

// Kinds of window (YWSWindow::GetKind).
constexpr uint32_t YWS_KIND_RICH_EDIT = 0x30020;
constexpr uint32_t YWS_KIND_LIST = 0x30021;
constexpr uint32_t YWS_KIND_SLIDER = 0x30022;

// Rich edit style: the width follows the longest line up to the parent's
// edge (or the width SetMaximumSize gives), then the text wraps. Without it
// the width is fixed.
constexpr uint32_t YWS_RICH_EDIT_GROW = 0x10000000;

// Text style values and masks.
constexpr uint32_t YWS_TEXT_BOLD = 0x1;
constexpr uint32_t YWS_TEXT_ITALIC = 0x2;
constexpr uint32_t YWS_TEXT_UNDERLINE = 0x4;
constexpr uint32_t YWS_TEXT_SUPERSCRIPT = 0x10;
constexpr uint32_t YWS_TEXT_SUBSCRIPT = 0x20;
constexpr uint32_t YWS_TEXT_STYLES = 0x37;
// What a style getter answers when the selection holds several values.
constexpr uint32_t YWS_MIXED_SIZE = 0;
constexpr uint32_t YWS_MIXED_COLOR = 0x00FFFFFF;
constexpr int32_t YWS_MIXED = -1;
// Paragraph alignments.
constexpr int32_t YWS_ALIGN_LEFT = 0;
constexpr int32_t YWS_ALIGN_RIGHT = 1;
constexpr int32_t YWS_ALIGN_CENTER = 2;
// SetBackgroundColor: no background of its own.
constexpr int64_t YWS_NO_BACKGROUND = -1;

// A list: one column of items (id, text, picture). Item calls are those of
// YWSWindow (AppendItem, InsertItem, DeleteItem, RemoveAllItems,
// GetItemCount, GetItemIdAt, GetItemText, FindItem, GetSelection,
// SetSelection). A user's choice raises 179/0; calls raise nothing.
class YWSListWindow : public YWSMessageBox
{
public:
    // The column header; an empty text hides it.
    virtual YOSBOOL SetHeaderText(const wchar_t* text) = 0;

    YOSBOOL ClearSelection() { return SetSelection(YWS_ID_NONE); }
    uint16_t GetSelectedItemAt() { return GetSelection(); }
};

// A horizontal slider of whole positions from min to max in steps.
// Positions set by a call are clamped and raise nothing; the user's drag
// raises 178/1 while it moves and 178/2 with the position once it ends.
class YWSSliderWindow : public YWSListWindow
{
public:
    virtual int32_t GetSliderPosition() = 0;
    virtual YOSBOOL SetSliderPosition(int32_t position) = 0;
    // False when min > max; a step of 0 counts as 1.
    virtual YOSBOOL SetRange(int32_t min, int32_t max, int32_t step) = 0;

    using YWSWindow::GetPosition;
    using YWSWindow::SetPosition;
    int32_t GetPosition() { return GetSliderPosition(); }
    YOSBOOL SetPosition(int32_t position) { return SetSliderPosition(position); }
};

// A rich text edit. Styles read from the selection (or at the caret when it
// is empty) answer the YWS_MIXED* values when the selection holds several;
// setters act on the selection, on an empty one on the text typed next.
// Typing and editing calls raise 176/0, caret and selection moves 176/1,
// keys 163/5; SetRichText raises nothing.
class YWSRichEditWindow : public YWSSliderWindow
{
public:
    // RTF (or plain text); false over 16 MiB. Until the first change
    // GetRichText answers the same text byte for byte.
    virtual YOSBOOL SetRichText(const wchar_t* rtf) = 0;
    virtual YOSBOOL GetRichText(YOSString** out) = 0;
    // Characters from the start; -1 is the end.
    virtual YOSBOOL GetTextSelection(int32_t* start, int32_t* end) = 0;
    virtual YOSBOOL GetFontFace(YOSString** out) = 0;
    virtual YOSBOOL SetFontFace(const wchar_t* face) = 0;
    // Whole points.
    virtual uint32_t GetFontSize() = 0;
    virtual YOSBOOL SetFontSize(uint32_t points) = 0;
    // ARGB (the alpha byte is 0xFF; 0x00FFFFFF mixed).
    virtual uint32_t GetTextColor() = 0;
    virtual YOSBOOL SetTextColor(uint32_t argb) = 0;
    // YWS_TEXT_* values, and the mask of the bits uniform over the selection.
    virtual YOSBOOL GetTextStyle(uint32_t* values, uint32_t* mask) = 0;
    virtual YOSBOOL SetTextStyle(uint32_t values, uint32_t mask) = 0;
    virtual int32_t GetParagraphAlignment() = 0;
    virtual YOSBOOL SetParagraphAlignment(int32_t alignment) = 0;
    // 1 bulleted, 0 not, -1 mixed.
    virtual int32_t GetBullets() = 0;
    virtual YOSBOOL SetBullets(int32_t bullets) = 0;
    virtual YOSBOOL Copy() = 0;
    virtual YOSBOOL Cut() = 0;
    virtual YOSBOOL Paste() = 0;
    virtual YOSBOOL Clear() = 0;
    virtual YOSBOOL Undo() = 0;
    virtual YOSBOOL Redo() = 0;
    virtual YOSBOOL CanPaste() = 0;
    virtual YOSBOOL CanUndo() = 0;
    virtual YOSBOOL CanRedo() = 0;
    // ARGB, or YWS_NO_BACKGROUND.
    virtual YOSBOOL SetBackgroundColor(int64_t argb) = 0;

    using YWSWindow::GetSelection;
    YOSBOOL GetSelection(int32_t* start, int32_t* end) { return GetTextSelection(start, end); }
    YOSBOOL GetColor(uint32_t* argb)
    {
        *argb = GetTextColor();
        return 1;
    }
};

// CreateLayoutWindow style: a layout window with a parent floats above the
// parent's top-level (undecorated, off the task bar, never taking the
// keyboard from it) at screen positions, instead of sitting in the parent's
// client area.
constexpr uint32_t YWS_LAYOUT_FLOATING = 0x400;

// How a control is packed in its box (YWS_CONTROL_LAYOUT::packing).
constexpr uint32_t YWS_PACK_EXPAND = 0x1; // takes a share of the room left
constexpr uint32_t YWS_PACK_FILL = 0x2;   // fills the room it takes
constexpr uint32_t YWS_PACK_END = 0x4;    // packed from the box's far end

// Where a control of a layout sits: the box that holds it (a number of the
// layout's own), its place among the box's children and its packing. A copy
// stays good while the layout lives, whatever moves meanwhile.
struct YWS_CONTROL_LAYOUT
{
    uint32_t size;     // sizeof(YWS_CONTROL_LAYOUT)
    uint16_t layout;   // the layout window's id
    uint16_t control;  // the control's id
    uint32_t box;
    uint32_t position; // from 0, the box's first child
    uint32_t packing;  // YWS_PACK_* bits
    uint32_t padding;  // pixels on either side
};

// A layout window (dialog, panel or layout window) that can stop arranging:
// flag 1 leaves its children at their natural sizes where Move and SetSize
// put them; flag 0 gives them back to the layout's boxes (false while windows
// its owner made there remain). Its controls can move between its boxes
// while it arranges (false, nothing moved, while its owner places them).
class YWSLayoutWindow : public YWSRichEditWindow
{
public:
    virtual YOSBOOL SetLayoutFlag(uint32_t flag) = 0;
    // The place of a control of this layout in its box; for a control taken
    // out, the place it left. False for controls of other layouts and
    // controls outside boxes (table cells, tab pages).
    virtual YOSBOOL GetControlLayout(YWSWindow* control, YWS_CONTROL_LAYOUT* out) = 0;
    // Takes the control out of its box: hidden and kept, with its id,
    // listeners and state. True for a control out already.
    virtual YOSBOOL RemoveControl(YWSWindow* control) = 0;
    // Puts the record's control (out, or still in its place) right after the
    // control `after` in after's box, or with null back at the record's
    // place, packed as the record says; a control taken out shows again if
    // it showed before. False, nothing moved, for a record of another layout
    // or an `after` that is not a control of this layout in a box.
    virtual YOSBOOL InsertControl(const YWS_CONTROL_LAYOUT* record, YWSWindow* after) = 0;
    // Lays the controls out again: 1 now (positions and sizes read after it
    // are the new ones), 0 at GTK's next turn.
    virtual YOSBOOL UpdateLayout(uint32_t now) = 0;

    YOSBOOL SetOption(uint32_t flag) { return SetLayoutFlag(flag); }
    // 1 the layout's boxes arrange the children, 0 their owner places them.
    YOSBOOL SetAutoArrange(uint32_t on) { return SetLayoutFlag(on != 0 ? 0 : 1); }
};

// A font chooser: the lists of faces and sizes, a colour button and the
// style check boxes. A mixed face (""), size (0) or colour (0x00FFFFFF) is
// answered as given unless the user picks one; style bits outside the mask
// show inconsistent and stay out of the mask unless the user sets them.
class YWSFontDialog : public YOSInterface
{
public:
    // 1 OK, 2 cancelled; Close from anywhere ends it with 2.
    virtual uint32_t DoModal(YWSWindow* parent) = 0;
    virtual YOSBOOL Close() = 0;
    virtual YOSBOOL GetFace(YOSString** out) = 0;
    virtual uint32_t GetSize() = 0;
    virtual uint32_t GetColor() = 0;
    virtual YOSBOOL GetStyle(uint32_t* values, uint32_t* mask) = 0;
};
