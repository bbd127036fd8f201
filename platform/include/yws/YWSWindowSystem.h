// The window system's services as the kit's window-system facility binds
// them: the factory, the manager and the window-system service, registered
// with the root by the window-system plug-in; an archive's "WINDOWTABLE" is
// its window table. Windows report what happens to them as window events
// (YWSEvents.h) to the listeners added with YWSWindow::AddCallback.
//
// Threads. Every GTK call happens on the GTK main thread. A window
// operation called on another thread is carried to the GTK thread and waits
// for it there (YOSSystem::RunOnMainThread, which lets go of the GDK lock
// while it waits; without a main loop it runs at once). PostCommand,
// SendCommand off the GTK thread, CreateId and ReleaseId are the exceptions:
// any thread, never waiting. Window events reach listeners on the GTK thread
// only, synchronously, between AddCallback and RemoveCallback.
//
// The rule against deadlocks: no caller may wait for the GTK thread while
// holding a lock the GTK thread may take. The window system holds none of its
// locks across such a wait. A caster's listeners run under whatever locks the
// casting thread holds (a document's, an application's), and the service
// manager holds its lock while its callbacks run, so such a listener, on
// another thread, must not make a waiting window call: it hands the work over
// with PostCommand. A call that has waited 2 s is
// logged (level 2) with the operation and the calling thread.
//
// Ids (commands, items, windows) come from one process-wide allocator: 1 to
// 0xFFFC; 1 to 4 (OK, Cancel, Apply, Help) are never handed out.
//
// Without a display the services are still registered; windows cannot be
// made (CreateWindow answers false), except the hidden message window.
#pragma once

#include <type_traits>

#include "YOSGeometry.h"
#include "YOSResource.h"
#include "YWSEvents.h"

class YWSMessageBox;
class YMSMultimediaClip;
class YMSMultimediaPlayer;
class YGSBitmapImage;
class YWSDataObject;
class YWSFileDialog;
class YWSColorDialog;
class YWSPrintDialog;
class YWSScrollBar;
class YWSRichEditWindow;
class YWSSliderWindow;
class YWSFontDialog;
class YWSTreeWindow;
class YOSList;
class YOSTransform;

constexpr uint16_t YWS_ID_OK = 1;
constexpr uint16_t YWS_ID_CANCEL = 2;
constexpr uint16_t YWS_ID_APPLY = 3;
constexpr uint16_t YWS_ID_HELP = 4;
constexpr uint16_t YWS_ID_LAST = 0xFFFC;
constexpr uint16_t YWS_ID_ROOT = 0xFFFE;
constexpr uint16_t YWS_ID_NONE = 0xFFFF;

// Kinds of window (YWSWindow::GetKind).
constexpr uint32_t YWS_KIND_WINDOW = 0x10001;      // top-level
constexpr uint32_t YWS_KIND_CHILD = 0x10002;       // owner-drawn child in its parent's client area
constexpr uint32_t YWS_KIND_MESSAGE = 0x10003;     // hidden; only receives commands
constexpr uint32_t YWS_KIND_MESSAGE_BOX = 0x10004;
// Windows built from a layout of a window table, and their controls. An
// owner-drawn WINDOW of a layout is a YWS_KIND_CHILD.
constexpr uint32_t YWS_KIND_DIALOG = 0x20001;        // top-level, modal (DoModal) or modeless (Show)
constexpr uint32_t YWS_KIND_PANEL = 0x20002;         // placed inside its host
constexpr uint32_t YWS_KIND_LAYOUT_WINDOW = 0x20003; // top-level without a parent, else a child
constexpr uint32_t YWS_KIND_BUTTON = 0x30001;
constexpr uint32_t YWS_KIND_CHECK_BOX = 0x30002;
constexpr uint32_t YWS_KIND_RADIO = 0x30003;
constexpr uint32_t YWS_KIND_TEXT = 0x30004;
constexpr uint32_t YWS_KIND_EDIT = 0x30005;
constexpr uint32_t YWS_KIND_DROP_DOWN = 0x30006;
constexpr uint32_t YWS_KIND_PROGRESS = 0x30007;
constexpr uint32_t YWS_KIND_IMAGE = 0x30008;
constexpr uint32_t YWS_KIND_GROUP = 0x30009;
constexpr uint32_t YWS_KIND_TAB = 0x3000A;
// Menus and the system window (YWSMenuWindow, YWSSystemWindow).
constexpr uint32_t YWS_KIND_MENU = 0x40001;     // a popup menu, the tray menu among them
constexpr uint32_t YWS_KIND_MENU_BAR = 0x40002; // on its top-level, above the client
constexpr uint32_t YWS_KIND_SYSTEM = 0x40003;   // the system window: tray icon, tray menu, settings window

// Results of a dialog.
constexpr uint32_t YWS_RESULT_OK = 1;
constexpr uint32_t YWS_RESULT_CANCEL = 2;

// Message box flags: the buttons, then the icon; the answer is the pressed
// button's bit. No button bit shows OK.
constexpr uint32_t YWS_MB_OK = 0x1;
constexpr uint32_t YWS_MB_CANCEL = 0x2;
constexpr uint32_t YWS_MB_YES = 0x4;
constexpr uint32_t YWS_MB_NO = 0x8;
constexpr uint32_t YWS_MB_BUTTONS = 0xF;
constexpr uint32_t YWS_MB_ICON_WARNING = 0x40000;
constexpr uint32_t YWS_MB_ICON_ERROR = 0x80000;

// GetMonitorRect: modes and the selectors besides a monitor index.
constexpr uint32_t YWS_MONITOR_FULL = 0;
constexpr uint32_t YWS_MONITOR_WORK_AREA = 1;
constexpr uint32_t YWS_AREA_NONE = 0xFFFF0000;
constexpr uint32_t YWS_AREA_DESKTOP = 0xFFFF0001;     // the whole screen
constexpr uint32_t YWS_AREA_ALL_SCREENS = 0xFFFF0002; // the whole screen
constexpr uint32_t YWS_AREA_WINDOW_MONITOR = 0xFFFF0003;
constexpr uint32_t YWS_AREA_CURRENT_MONITOR = 0xFFFF0004; // the active monitor, else the one under the pointer
// SetActiveMonitor: no monitor set.
constexpr int32_t YWS_MONITOR_NONE = -65535;
// A top-level's style (CreateWindow without a parent): a tool window has no
// decoration and no taskbar or pager entry, and is a utility window to the
// window manager.
constexpr uint32_t YWS_STYLE_TOOL_WINDOW = 0x08000000;

// GetSystemColor indices and GetSystemSize kinds.
constexpr uint32_t YWS_COLOR_WINDOW = 1;
constexpr uint32_t YWS_COLOR_SEPARATOR = 10;
constexpr uint32_t YWS_COLOR_NEUTRAL = 12;
constexpr uint32_t YWS_COLOR_PANEL = 13;
constexpr uint32_t YWS_SIZE_HORIZONTAL_SCROLL_BAR = 2;
constexpr uint32_t YWS_SIZE_SCROLL_BAR = 3;

// AddToGroup: the child fills the group's client, inset by the record's
// margins, and follows its size.
constexpr uint32_t YWS_GROUP_FILL = 2;
struct YWS_GROUP_PLACEMENT
{
    uint32_t size = sizeof(YWS_GROUP_PLACEMENT); // 24
    uint32_t flags = 0;
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
};

// YWSWindowTable::CreateMenu flags: a popup (context) menu or a menu bar.
constexpr uint32_t YWS_MENU_POPUP = 0x10001000;
constexpr uint32_t YWS_MENU_BAR = 0x1002;
// The system window's one tray icon.
constexpr uint32_t YWS_TRAY_ICON = 254;
// FindItem: no such item.
constexpr uint32_t YWS_NO_INDEX = 0xFFFFFFFF;
// Scroll and virtual-scroll windows (kinds), the style bits that allow each
// scroll bar, which are also the kinds GetScrollBar takes.
constexpr uint32_t YWS_KIND_SCROLL_WINDOW = 0x10005;
constexpr uint32_t YWS_KIND_VIRTUAL_SCROLL_WINDOW = 0x10006;
// A common dialog's window (YWSColorDialog::GetWindow): moved, sized and
// listened to like a top-level; its dialog runs it.
constexpr uint32_t YWS_KIND_COMMON_DIALOG = 0x10007;
constexpr uint32_t YWS_SCROLL_BAR_HORIZONTAL = 0x1000000;
constexpr uint32_t YWS_SCROLL_BAR_VERTICAL = 0x2000000;
// GetShowState answers, and SetShowState's restore.
constexpr uint32_t YWS_SHOW_NORMAL = 0;
constexpr uint32_t YWS_SHOW_MINIMIZED = 1;
constexpr uint32_t YWS_SHOW_MAXIMIZED = 2;
constexpr uint32_t YWS_SHOW_RESTORE = 3;
// IsKeyDown bits.
constexpr uint32_t YWS_KEY_HELD = 0x1;
constexpr uint32_t YWS_KEY_TOGGLED = 0x2;

// A window or control. Operations on a destroyed window answer false (or
// nothing) and log at level 0. Geometry is in pixels as floats; positions of
// a top-level are on the screen, of a child in its parent's client area.
class YWSWindow : public YOSInterface
{
public:
    // The listener hears every window event of this window from now on; false
    // for a null listener, one already added or a destroyed window.
    virtual YOSBOOL AddCallback(YOSEventListener* listener) = 0;
    // Once it has returned, the listener is not running for this window and
    // hears nothing more from it. flags are kept for callers; pass 1.
    virtual YOSBOOL RemoveCallback(YOSEventListener* listener, uint32_t flags) = 0;
    virtual YOSBOOL HasCallback(YOSEventListener* listener) = 0;

    // Unique among the windows of the process while this object lives.
    virtual uint16_t GetId() = 0;
    virtual uint32_t GetKind() = 0;
    // The style and flag words the window was made with, unchanged.
    virtual uint32_t GetStyle() = 0;
    virtual uint32_t GetFlags() = 0;
    // The parent with a reference; false for a top-level.
    virtual YOSBOOL GetParent(YWSWindow** out) = 0;
    virtual uint32_t GetChildCount() = 0;
    virtual YOSBOOL GetChild(uint32_t index, YWSWindow** out) = 0;

    // Top-levels start hidden, children shown. A change gives 160/6.
    virtual YOSBOOL Show(YOSBOOL show) = 0;
    virtual YOSBOOL IsVisible() = 0;
    // A change gives 160/7.
    virtual YOSBOOL Enable(YOSBOOL enable) = 0;
    virtual YOSBOOL IsEnabled() = 0;
    // Keyboard focus within the window's top-level; focus in and out give 160/2.
    virtual YOSBOOL SetFocus() = 0;
    virtual YOSBOOL HasFocus() = 0;
    // Raises the top-level and gives it the keyboard; a change gives 160/3.
    virtual YOSBOOL Activate() = 0;
    virtual YOSBOOL IsActive() = 0;
    // Both destroy the window and its children, each hearing 160/255 (the
    // parent first). A user's close request gives 161/0 first. Called while
    // the window is delivering an event, the destruction waits until that
    // delivery has returned; the window hears no other event meanwhile.
    virtual YOSBOOL Close() = 0;
    // Closes as a user's close does: 161/0 first, and a listener that keeps
    // the window keeps it open. True when the window went.
    virtual YOSBOOL RequestClose() = 0;
    virtual YOSBOOL Destroy() = 0;
    virtual YOSBOOL IsDestroyed() = 0;

    // A top-level's title; the name of other windows.
    virtual YOSBOOL SetText(const wchar_t* text) = 0;
    virtual YOSBOOL GetText(YOSString** out) = 0;

    virtual YOSBOOL Move(float x, float y) = 0;
    virtual YOSBOOL GetPosition(float* x, float* y) = 0;
    // A change of the client size gives 160/5 once GTK has laid it out.
    virtual YOSBOOL SetSize(float width, float height) = 0;
    virtual YOSBOOL GetSize(float* width, float* height) = 0;
    virtual YOSBOOL GetClientSize(float* width, float* height) = 0;
    virtual YOSBOOL SetBounds(float x, float y, float width, float height) = 0;
    // A top-level's whole size, its bars and docks included: what SetSize
    // sets and the screen shows. Other windows answer GetSize.
    virtual YOSBOOL GetFrameSize(float* width, float* height) { return GetSize(width, height); }

    // Repaints the rectangle (client coordinates, corners), the whole client
    // area for null, through 162/0 later. mode is kept for callers (1 or 2).
    virtual YOSBOOL Invalidate(uint32_t mode, const YOSRECT* rect) = 0;
    // Delivers the pending paints now.
    virtual YOSBOOL Update() = 0;

    // Runs a modal window over the parent (or none) until it ends; answers
    // its result (a message box: the pressed button's bit). 0 for a window
    // that is not modal.
    virtual uint32_t DoModal(YWSWindow* parent) = 0;

    // The end of a window's background processing: the normal pointer back;
    // SetBusy keeps the owner's word and changes nothing else.
    virtual YOSBOOL RestoreCursor() = 0;
    virtual YOSBOOL SetBusy(uint32_t busy, uint32_t flags) = 0;

    // Layouts: the control (or panel) of that name among this window's
    // children, or below them too when recursive; false and null when none.
    virtual YOSBOOL GetControl(const wchar_t* name, YOSBOOL recursive, YWSWindow** out) = 0;
    // Ends a dialog's DoModal with the result (before DoModal: DoModal
    // answers it at once). False for other windows.
    virtual YOSBOOL EndDialog(uint32_t result) = 0;

    // Controls. A call on a window of another kind does nothing, logs at
    // level 0 and answers false (or 0). Calls never raise 176/177/179: those
    // come from the user only.
    // Check boxes and radio buttons: 0 clear, 1 checked.
    virtual YOSBOOL SetCheck(uint32_t state) = 0;
    virtual uint32_t GetCheck() = 0;
    // Drop-downs (of layouts, or made at run time by CreateDropDown): items
    // by id; the image may be null.
    virtual YOSBOOL AppendItem(uint16_t id, const wchar_t* text, YGSBitmapImage* image) = 0;
    virtual YOSBOOL InsertItem(uint32_t index, uint16_t id, const wchar_t* text, YGSBitmapImage* image) = 0;
    virtual YOSBOOL DeleteItem(uint16_t id) = 0;
    virtual YOSBOOL RemoveAllItems() = 0;
    virtual uint32_t GetItemCount() = 0;
    // The chosen item's id, YWS_ID_NONE when none.
    virtual uint16_t GetSelection() = 0;
    // YWS_ID_NONE clears the choice; false for an id the list lacks.
    virtual YOSBOOL SetSelection(uint16_t id) = 0;
    // Edits (and rich edits): at most limit characters (0: no limit), the selected range
    // (end -1: to the end), read-only.
    virtual YOSBOOL SetTextLimit(uint32_t limit) = 0;
    virtual YOSBOOL SetTextSelection(int32_t start, int32_t end) = 0;
    virtual YOSBOOL SetReadOnly(YOSBOOL readOnly) = 0;
    // Progress bars: 0 to 100.
    virtual YOSBOOL SetValue(uint32_t value) = 0;
    virtual uint32_t GetValue() = 0;
    // Images and buttons: the picture shown (null shows none).
    virtual YOSBOOL SetImage(YGSBitmapImage* image) = 0;

    // Drags the data (allowed: bit 0 copy, bit 1 move) in a nested loop
    // until the drop or a cancel; answers the effect (YWS_DROP_*), 0 when the
    // drag ends outside a target, with Escape, or while another drag runs.
    virtual uint32_t DoDragDrop(YWSDataObject* data, uint32_t allowed) = 0;
    // Makes the window a drop target: its listeners hear 208/0 to 208/3.
    virtual YOSBOOL EnableDragDrop(YOSBOOL on) = 0;

    YOSBOOL SetSelection(int32_t start, int32_t end) { return SetTextSelection(start, end); }
    YOSBOOL EndModal(uint32_t result) { return EndDialog(result); }
    YOSBOOL AddItem(uint16_t id, const wchar_t* text, YGSBitmapImage* image) { return AppendItem(id, text, image); }
    YOSBOOL RemoveItem(uint16_t id) { return DeleteItem(id); }
    uint16_t GetSelectedItem() { return GetSelection(); }
    YOSBOOL SelectItem(uint16_t id) { return SetSelection(id); }
    YOSBOOL SetSelectedItem(uint16_t id) { return SetSelection(id); }
    YOSBOOL RemoveCallback(YOSEventListener* listener) { return RemoveCallback(listener, 1); }
    YOSBOOL SetVisible(YOSBOOL show) { return Show(show); }
    YOSBOOL IsShown() { return IsVisible(); }
    YOSBOOL BringToFront() { return Activate(); }
    YOSBOOL Raise() { return Activate(); }
    YOSBOOL SetPosition(float x, float y) { return Move(x, y); }
    YOSBOOL SetRect(float x, float y, float width, float height) { return SetBounds(x, y, width, height); }
    YOSBOOL Redraw(uint32_t mode, const YOSRECT* rect) { return Invalidate(mode, rect); }
    YOSBOOL SetCaption(const wchar_t* text) { return SetText(text); }
    YOSBOOL SetTitle(const wchar_t* text) { return SetText(text); }
    uint32_t RunModal(YWSWindow* parent) { return DoModal(parent); }
    uint32_t Run(YWSWindow* parent) { return DoModal(parent); }

    // Menus (YWS_KIND_MENU, YWS_KIND_MENU_BAR). AppendItem, InsertItem,
    // DeleteItem, RemoveAllItems and GetItemCount above serve them too: a null
    // text and image (or the id YWS_ID_NONE) make a separator, whose text is
    // empty. Operations by id reach into sub-menus; operations by index stay
    // on the menu's own level. An id the menu lacks: false and a level-0 line.
    // A chosen item is a 162/1 with its id, the menu the sender, to the window
    // tracking the menu, else the menu's owner (a menu bar's top-level, the
    // tray menu's system window, a popup's parent), else the menu itself.
    virtual YOSBOOL EnableItem(uint16_t id, YOSBOOL enable) = 0;
    virtual YOSBOOL IsItemEnabled(uint16_t id) = 0;
    virtual YOSBOOL CheckItem(uint16_t id, YOSBOOL check) = 0;
    virtual YOSBOOL IsItemChecked(uint16_t id) = 0;
    // YWS_ID_NONE past the end.
    virtual uint16_t GetItemIdAt(uint32_t index) = 0;
    virtual YOSBOOL GetItemText(uint16_t id, YOSString** out) = 0;
    // False and null for an item without an image.
    virtual YOSBOOL GetItemImage(uint16_t id, YGSBitmapImage** out) = 0;
    // The item's index on the menu's own level; YWS_NO_INDEX when none.
    virtual uint32_t FindItem(uint16_t id) = 0;
    // Sub-menus: GetSubItemCount and GetSubItemId (with the toolbars' below)
    // answer the items under the item of that id, YWS_ID_ROOT being the
    // menu's own level. InsertSubItem puts a new item under the parent at
    // the index (past the end: last); a parent without a sub-menu gets one.
    // When the last item of a sub-menu is deleted its parent becomes a plain
    // item again. An item with a sub-menu sends no command.
    virtual YOSBOOL InsertSubItem(uint16_t parent, uint32_t index, uint16_t id, const wchar_t* text,
                                  YGSBitmapImage* image) = 0;
    // Shows the popup menu at (x, y) of this window's client area and waits
    // (running the main loop) until it closes; the chosen item's command
    // reaches this window before the call returns. True when an item was
    // chosen. A hidden or destroyed window returns at once.
    virtual YOSBOOL TrackPopupMenu(YWSWindow* menu, float x, float y) = 0;

    // The system window (YWS_KIND_SYSTEM). It is the settings window: Show,
    // IsVisible and Activate act on that, and its listeners hear its buttons
    // OK, Cancel, Apply and Help as 162/1 with 1, 2, 3 and 4 (OK and Cancel
    // then hide it, Apply clears the modified mark; closing it is Cancel).
    // The tray icon (icon YWS_TRAY_ICON only) shows the tray menu when the
    // user activates it; without a notification area it does not show and
    // nothing fails.
    virtual YOSBOOL SetTrayIcon(uint32_t icon, uint32_t flags, YGSBitmapImage* image) = 0;
    virtual YOSBOOL GetTrayMenu(uint32_t icon, YWSWindow** out) = 0;
    // Pages: panels made with the system window as their parent
    // (YWSWindowTable::CreateLayoutPanel), listed with a title and an image.
    // The first page added is selected.
    virtual YOSBOOL AddPage(const wchar_t* title, YGSBitmapImage* image, YWSWindow* page) = 0;
    virtual YOSBOOL RemovePage(YWSWindow* page) = 0;
    virtual YOSBOOL SelectPage(YWSWindow* page) = 0;
    virtual YOSBOOL GetSelectedPage(YWSWindow** out) = 0;
    // Apply is enabled while modified.
    virtual YOSBOOL SetModified(YOSBOOL modified) = 0;
    virtual YOSBOOL IsModified() = 0;
    // A small popup near the tray icon that goes after a while; clicking it
    // sends the command (when not YWS_ID_NONE) to the system window. flags
    // are kept for callers.
    virtual YOSBOOL ShowNotification(const wchar_t* title, const wchar_t* text, uint32_t flags, uint16_t command) = 0;

    // A multimedia window's player (CreateMultimediaWindow), retained; false
    // and null for every other window.
    virtual YOSBOOL GetPlayer(YMSMultimediaPlayer** out)
    {
        if (out != nullptr)
            *out = nullptr;
        return 0;
    }

    YOSBOOL SetCheck(uint16_t id, uint32_t state) { return CheckItem(id, state != 0 ? 1 : 0); }
    uint32_t GetItemIndex(uint16_t id) { return FindItem(id); }
    YOSBOOL PopupMenu(YWSWindow* menu, float x, float y) { return TrackPopupMenu(menu, x, y); }
    YOSBOOL AddSettingsPage(const wchar_t* title, YGSBitmapImage* image, YWSWindow* page)
    {
        return AddPage(title, image, page);
    }
    YOSBOOL RemoveSettingsPage(YWSWindow* page) { return RemovePage(page); }
    YOSBOOL SelectSettingsPage(YWSWindow* page) { return SelectPage(page); }
    YOSBOOL SetSettingsModified(YOSBOOL modified) { return SetModified(modified); }
    // Scrolling: the bar of a scroll or virtual-scroll window
    // (YWS_SCROLL_BAR_*), with a reference; false for other windows or kinds.
    virtual YOSBOOL GetScrollBar(uint32_t kind, YWSScrollBar** out) = 0;
    // The pointer over the window: the picture with its hot spot (clamped into
    // the picture); null gives the arrow. RestoreCursor brings it back.
    virtual YOSBOOL SetCursor(YGSBitmapImage* image, float hotX, float hotY) = 0;
    // Whether the window takes the keyboard focus (a click gives it); while
    // it has the focus its key events are its own.
    virtual YOSBOOL SetFocusable(YOSBOOL focusable) = 0;
    virtual YOSBOOL SetTakesKeyboard(YOSBOOL takes) = 0;
    // A top-level's YWS_SHOW_* state. Without a window manager minimising
    // unmaps the window and maximising fills its monitor's work area;
    // YWS_SHOW_RESTORE brings back the state and rectangle of before.
    virtual uint32_t GetShowState() = 0;
    virtual YOSBOOL SetShowState(uint32_t state) = 0;
    virtual YOSBOOL Minimize() = 0;
    // A top-level over one monitor (an index), every monitor
    // (YWS_AREA_ALL_SCREENS) or its own (YWS_AREA_WINDOW_MONITOR), without
    // decoration; off gives back its rectangle and decoration.
    virtual YOSBOOL SetFullScreen(YOSBOOL on, uint32_t selector) = 0;
    virtual YOSBOOL IsFullScreen() = 0;
    // Tool tips over rectangles (client corners; content coordinates in a
    // virtual-scroll window): the first holding the pointer shows its text.
    virtual YOSBOOL AddToolTip(const wchar_t* text, const YOSRECT* rect) = 0;
    virtual YOSBOOL RemoveToolTips() = 0;

    YOSBOOL ClearToolTips() { return RemoveToolTips(); }

    // Toolbars, dock windows, status bars and buttons with state pictures
    // (YWSBars.h). A call on a window of another kind does nothing, logs at
    // level 0 and answers false (or 0). Toolbars answer the item operations
    // of menus above (EnableItem, CheckItem, GetItemText, AppendItem ...);
    // dock windows SetContent; buttons SetCheck and GetCheck.
    // Dock locations: YWS_DOCK_*. A toolbar or dock window moves only within
    // the locations it allows; GetDockLocation answers 0 while it floats.
    // The user moves them too, dragging a toolbar's grip or a dock window's
    // title strip: each change of place raises 160/6 as SetDockLocation does.
    virtual YOSBOOL SetDockLocation(uint32_t location, uint32_t flags) = 0;
    virtual uint32_t GetDockLocation() = 0;
    // Bounds of a dock window's size in its docked direction; 0 lifts one.
    // A growing rich edit takes the maximum width as its widest.
    virtual YOSBOOL SetMinimumSize(float width, float height) = 0;
    virtual YOSBOOL SetMaximumSize(float width, float height) = 0;
    // A toolbar's size with every item shown.
    virtual YOSBOOL GetIdealSize(YOSSIZE* out) = 0;
    // A toolbar's item tree: YWS_ID_ROOT is the bar itself; a drop-down
    // item's sub-items are the items of its menu. Menus answer these too.
    virtual uint32_t GetSubItemCount(uint16_t parent) = 0;
    virtual uint16_t GetSubItemId(uint16_t parent, uint32_t index) = 0;
    // Makes an item a drop-down (its arrow shows its sub-items) or a plain one.
    virtual YOSBOOL SetItemDropDown(uint16_t id, YOSBOOL dropDown) = 0;
    // The sub-items of the source toolbar's item (YWS_ID_ROOT: its items)
    // become the item's drop-down menu, in place of those it had.
    virtual YOSBOOL CopySubItems(uint16_t id, YWSWindow* source, uint16_t sourceId) = 0;
    // Status bar panes, keyed by id, at a position (past the end: last).
    virtual YOSBOOL InsertPane(uint32_t position, uint16_t id, const wchar_t* text, YGSBitmapImage* image) = 0;
    virtual YOSBOOL RemovePane(uint16_t id) = 0;
    virtual uint32_t GetPaneCount() = 0;
    // YWS_ID_NONE past the end.
    virtual uint16_t GetPaneIdAt(uint32_t position) = 0;
    virtual YOSBOOL SetPaneText(uint16_t id, const wchar_t* text) = 0;
    virtual YOSBOOL SetPaneImage(uint16_t id, YGSBitmapImage* image) = 0;
    // A minimum width; the first pane without one takes the room left.
    virtual YOSBOOL SetPaneWidth(uint16_t id, float width) = 0;
    // A button's pictures (any may be null) and the state it shows (YWS_BUTTON_STATE_*).
    virtual YOSBOOL SetImages(YGSBitmapImage* normal, YGSBitmapImage* pressed, YGSBitmapImage* checked,
                              YGSBitmapImage* highlighted) = 0;
    virtual YOSBOOL SetState(uint32_t state) = 0;
    virtual uint32_t GetState() = 0;
    // A dock window's client: a window that fills the dock (re-parented into
    // it when it had another parent); null takes it out.
    virtual YOSBOOL SetClient(YWSWindow* client) = 0;
    // A toolbar item's picture (null: none) and text, as a drop-down's
    // chosen member is shown on its group's button; false for an id the
    // toolbar lacks. A tree's items take theirs the same way (YWSGridTree.h),
    // and a menu's items, in place, shown or not.
    virtual YOSBOOL SetItemImage(uint16_t id, YGSBitmapImage* image) = 0;
    virtual YOSBOOL SetItemText(uint16_t id, const wchar_t* text) = 0;

    YOSBOOL EnableButton(uint16_t id, YOSBOOL enable) { return EnableItem(id, enable); }
    YOSBOOL CheckButton(uint16_t id, YOSBOOL check) { return CheckItem(id, check); }
    YOSBOOL GetPreferredSize(YOSSIZE* out) { return GetIdealSize(out); }
    YOSBOOL SetDropDown(uint16_t id, YOSBOOL dropDown) { return SetItemDropDown(id, dropDown); }
    // A top-level kept above others (X11 keep-above, global whatever the
    // monitor selector, which is only checked), across hide, minimise and
    // restore; false for other windows and bad selectors.
    virtual YOSBOOL SetTopMost(YOSBOOL on, uint32_t selector) = 0;
    virtual YOSBOOL IsTopMost() = 0;
    // A top-level's opacity, 0 (clear) to 255 (opaque, the start); it shows
    // only under a compositing manager, elsewhere the window stays opaque
    // and the value is kept all the same. False for other windows and
    // values above 255.
    virtual YOSBOOL SetAlpha(uint32_t alpha) = 0;
    virtual uint32_t GetAlpha() = 0;
    YOSBOOL SetOpacity(uint32_t alpha) { return SetAlpha(alpha); }
    // A top-level's icon for the window list and the window manager: the
    // picture itself and, made from it, those of 16, 24, 32 and 48 pixels
    // that are smaller. The first icon a process sets (this or its tray
    // icon) is also the icon of every top-level that has none of its own
    // (dialogs, message boxes, the settings window). Null takes the
    // window's own icon away; false for windows that are no top-level and
    // pictures without pixels.
    virtual YOSBOOL SetIcon(YGSBitmapImage* image) = 0;
    // Hands a pointer event (group 163) that another window heard on to this
    // window's listeners as this window's own: a view that leaves an input
    // to its host. The caller gives the point in this window's client
    // coordinates. False for other groups and for a destroyed window.
    virtual YOSBOOL ForwardInput(const YWS_EVENT_RECORD* record) = 0;
    // Places a child of the group control (a window of this window's
    // layout, or this window) as the placement code says (YWS_GROUP_FILL
    // only); false for a child of another window, another code or a record
    // of another size.
    virtual YOSBOOL AddToGroup(YWSWindow* group, YWSWindow* child, uint32_t placement,
                               const YWS_GROUP_PLACEMENT* layout)
    {
        (void)group, (void)child, (void)placement, (void)layout;
        return 0;
    }
};

// A scroll bar of a scroll window. Positions are content pixels from 0 to
// GetRange() - GetPageSize(). SetPosition reports nothing; the user's
// scrolling reports 178/1 while the bar moves and 178/2 once it stops.
class YWSScrollBar : public YOSInterface
{
public:
    virtual float GetPosition() = 0;
    virtual YOSBOOL SetPosition(float position) = 0;
    // The visible part and the whole content, in content pixels.
    virtual float GetPageSize() = 0;
    virtual float GetRange() = 0;
    // The step of the arrows and keys; 1/100 of the range until one is set.
    virtual float GetStep() = 0;
    virtual YOSBOOL SetStep(float step) = 0;
    // Shown only when allowed by the style and the content exceeds the window.
    virtual YOSBOOL IsVisible() = 0;

    // The bars of an owner-drawn child made with the style bits
    // YWS_SCROLL_BAR_HORIZONTAL/VERTICAL are its owner's: hidden until it shows
    // them, spanning what it sets; the client is what the shown bars leave.
    // Positions run from minimum to maximum - page + 1 (maximum is the last
    // content pixel, so GetRange is maximum - minimum + 1); a change that
    // leaves the position outside moves it in, reporting nothing. The bars of
    // scroll windows follow their content and refuse these (false).
    virtual YOSBOOL Show(YOSBOOL show) = 0;
    virtual YOSBOOL SetRange(float minimum, float maximum) = 0;
    virtual YOSBOOL SetPageSize(float page) = 0;
};

// A window that shows one content window, scrolled.
class YWSScrollWindow : public YWSWindow
{
public:
    // The content: a child of this window (CreateWindow with this window as
    // its parent) placed at the origin, the scrolled size its size (or the
    // given one when positive). False for another window's child.
    virtual YOSBOOL SetContent(YWSWindow* content, float width, float height) = 0;

    YOSBOOL SetContent(YWSWindow* content) { return SetContent(content, 0, 0); }
};

// A window that paints and hears input in content coordinates: 162/0 gives
// the dirty rectangle in content coordinates with the graphics translated,
// mouse events carry content coordinates. The content may exceed 32767
// pixels; only what is exposed is painted.
class YWSVirtualScrollWindow : public YWSScrollWindow
{
public:
    virtual YOSBOOL SetVirtualSize(float width, float height) = 0;
    virtual YOSBOOL GetContentSize(float* width, float* height) = 0;

    YOSBOOL SetContentSize(float width, float height) { return SetVirtualSize(width, height); }
};

// Menus and the system window are windows: every operation is a YWSWindow
// operation, answered by the windows of that kind (YWSWindow::GetKind).
using YWSMenuWindow = YWSWindow;
using YWSMenu = YWSWindow;
using YWSSystemWindow = YWSWindow;
using YWSSettingsWindow = YWSWindow;

// A message box: a window whose DoModal shows it over its parent and
// answers the pressed button's bit (closing it answers Cancel, else No,
// else OK). It is destroyed once it has run. (The system's windows share
// one class, so the interfaces of the kinds form one line; each kind
// answers QueryInterface for its own only.)
class YWSMessageBox : public YWSVirtualScrollWindow
{
};

class YWSWindowFactory : public YOSInterface
{
public:
    // A top-level window (no parent), an owner-drawn child of the parent, or,
    // for an empty rectangle with no style, flags or parent, the hidden
    // message window, which needs no display. The name is a top-level's
    // title. False without a display, for a destroyed parent or when the ids
    // are used up.
    virtual YOSBOOL CreateWindow(const wchar_t* name, float x, float y, float width, float height, uint32_t style,
                                 uint32_t flags, YWSWindow* parent, YWSWindow** out) = 0;
    // A message box (YWS_MB_* flags); false without a display.
    virtual YOSBOOL CreateMessageBox(const wchar_t* caption, const wchar_t* text, uint32_t flags,
                                     YWSMessageBox** out) = 0;
    // Data transfer and common dialogs (YWSDataTransfer.h). A data format
    // for a 16-byte id: the same number for the same id, stable in the
    // process, and the same X target in every process.
    virtual uint32_t RegisterDataFormat(const YOSGUID& id) = 0;
    // A new empty data object of the kind (0 clipboard data, 1 drag data).
    virtual YOSBOOL CreateDataObject(uint32_t kind, YWSDataObject** out) = 0;
    // Open and save dialogs starting in the folder (null: the current one).
    virtual YOSBOOL CreateFileDialog(const wchar_t* folder, YWSWindow* parent, YWSFileDialog** out) = 0;
    virtual YOSBOOL CreateSaveFileDialog(const wchar_t* folder, YWSWindow* parent, YWSFileDialog** out) = 0;
    virtual YOSBOOL CreateColorDialog(uint32_t argb, YWSColorDialog** out) = 0;
    // flags: pass 1; kinds: the YWS_PRINT_* range kinds offered.
    virtual YOSBOOL CreatePrintDialog(uint32_t flags, uint32_t pageCount, uint32_t kinds, YWSPrintDialog** out) = 0;

    uint32_t RegisterClipboardFormat(const YOSGUID& id) { return RegisterDataFormat(id); }
    YOSBOOL CreateDataObject(YWSDataObject** out) { return CreateDataObject(0, out); }
    YOSBOOL CreateSaveDialog(const wchar_t* folder, YWSWindow* parent, YWSFileDialog** out)
    {
        return CreateSaveFileDialog(folder, parent, out);
    }

    YOSBOOL CreateMessageBox(const wchar_t* caption, const wchar_t* text, uint32_t flags, YWSWindow** out)
    {
        YWSMessageBox* box = nullptr;
        const YOSBOOL made = CreateMessageBox(caption, text, flags, &box);
        if (out != nullptr)
            *out = box;
        else if (box != nullptr)
            box->Release();
        return made;
    }

    // A scroll window (style YWS_SCROLL_BAR_* bits allow its bars) or a
    // virtual-scroll window in the parent's client; false without a parent,
    // and as CreateWindow.
    virtual YOSBOOL CreateScrollWindow(const wchar_t* name, float x, float y, float width, float height,
                                       uint32_t style, uint32_t flags, YWSWindow* parent, YWSScrollWindow** out) = 0;
    virtual YOSBOOL CreateVirtualScrollWindow(const wchar_t* name, float x, float y, float width, float height,
                                              uint32_t style, uint32_t flags, YWSWindow* parent,
                                              YWSVirtualScrollWindow** out) = 0;

    // A dock window in the parent's top-level at the location (YWS_DOCK_*)
    // among the allowed ones; a status bar at the bottom of the parent's
    // top-level (one per top-level); a button showing state pictures in the
    // parent's client, whose click sends the item id. False without a
    // parent, and as CreateWindow.
    virtual YOSBOOL CreateDockWindow(const wchar_t* title, uint32_t style, float x, float y, float width, float height,
                                     uint32_t location, uint32_t allowed, YWSWindow* parent, YWSWindow** out) = 0;
    virtual YOSBOOL CreateStatusBar(const wchar_t* name, uint32_t flags, YWSWindow* parent, YWSWindow** out) = 0;
    virtual YOSBOOL CreateButtonWindow(const wchar_t* name, float x, float y, float width, float height,
                                       uint32_t style, uint32_t flags, YWSWindow* parent, uint16_t item,
                                       const wchar_t* text, YWSWindow** out) = 0;
    // A rich edit (YWSControlWindows.h) in the parent's client holding the
    // text (RTF or plain; null for none), drawn through the scale's x and y
    // factors (null: 1); sizes read and set stay unscaled.
    virtual YOSBOOL CreateRichEdit(const wchar_t* name, float x, float y, float width, float height, uint32_t style,
                                   uint32_t flags, YWSWindow* parent, const wchar_t* text, YOSTransform* scale,
                                   YWSRichEditWindow** out) = 0;
    // A slider in the parent's client; false when min > max.
    virtual YOSBOOL CreateSlider(const wchar_t* name, float x, float y, float width, float height, uint32_t style,
                                 YWSWindow* parent, int32_t min, int32_t max, int32_t step,
                                 YWSSliderWindow** out) = 0;
    // A font dialog starting on the face, size (points), ARGB colour and the
    // style values whose mask bits hold.
    virtual YOSBOOL CreateFontDialog(const wchar_t* face, uint32_t size, uint32_t argb, uint32_t values,
                                     uint32_t mask, YWSFontDialog** out) = 0;
    // A toolbar of its own in the parent's client at (x, y), never docked,
    // sized to its items (GetIdealSize) and shown. Items come with
    // AppendItem and InsertItem (and their drop-downs with CopySubItems);
    // they send 162/1 with their ids to the parent's top-level, the toolbar
    // the sender. Style YWS_TOOLBAR_TOGGLE_ROW: every item shows a check
    // state that only CheckItem changes (a click sends the command and
    // leaves the state as it was), and an item with sub-items shows an
    // arrow beside it that opens them. Items show their pictures, their
    // texts as tool tips. False without a parent, and as CreateWindow.
    virtual YOSBOOL CreateToolbar(const wchar_t* name, uint32_t style, float x, float y, YWSWindow* parent,
                                  YWSWindow** out) = 0;
    // An empty tree (YWSGridTree.h) in the parent's client, its items not
    // editable until SetEditable; false without a parent, and as CreateWindow.
    virtual YOSBOOL CreateTreeWindow(const wchar_t* name, float x, float y, float width, float height,
                                     uint32_t style, uint32_t flags, YWSWindow* parent, YWSTreeWindow** out) = 0;
    // A child of the parent's client that plays the clip: its paint draws
    // the player at the window's size over what its listeners painted, its
    // mouse, key and character events go to the player in client
    // coordinates, and it repaints after each of them and whenever the
    // player posts on its source. The player is the clip's own when the clip
    // answers YMSClipPlayerSource, else a player of the multimedia factory
    // that opens it. False and no window without a clip or a player for it,
    // and as CreateWindow.
    virtual YOSBOOL CreateMultimediaWindow(const wchar_t* name, float x, float y, float width, float height,
                                           uint32_t style, uint32_t flags, YWSWindow* parent,
                                           YMSMultimediaClip* clip, YWSWindow** out)
    {
        (void)name, (void)x, (void)y, (void)width, (void)height, (void)style, (void)flags, (void)parent, (void)clip;
        if (out != nullptr)
            *out = nullptr;
        return 0;
    }
    // A drop-down list (YWS_KIND_DROP_DOWN) made at run time in the parent's
    // client at the place, empty and shown: its items come with AppendItem,
    // InsertItem ... as those of a layout's drop-downs do, and a user's
    // choice gives 179/0. A height of 0 takes the list's natural height.
    // False without a parent, and as CreateWindow.
    virtual YOSBOOL CreateDropDown(const wchar_t* name, float x, float y, float width, float height, uint32_t style,
                                   uint32_t flags, YWSWindow* parent, YWSWindow** out)
    {
        (void)name, (void)x, (void)y, (void)width, (void)height, (void)style, (void)flags, (void)parent;
        if (out != nullptr)
            *out = nullptr;
        return 0;
    }
};

// Never called by anyone: an empty service the facility binds.
class YWSWindowManager : public YOSInterface
{
};

class YWSWindowSystem : public YOSInterface
{
public:
    // A new id, or YWS_ID_NONE when all are in use. Any thread.
    virtual uint16_t CreateId() = 0;
    // False for an id CreateId did not hand out. Any thread.
    virtual YOSBOOL ReleaseId(uint16_t id) = 0;
    // Any thread, returns at once: later, on the GTK thread and in posting
    // order, the window hears 162/1 with the id, itself the sender. Commands
    // for a window destroyed meanwhile are dropped. flags are kept for callers.
    virtual YOSBOOL PostCommand(YWSWindow* window, uint16_t id, uint32_t flags) = 0;
    // On the GTK thread delivers before returning; elsewhere as PostCommand.
    virtual YOSBOOL SendCommand(YWSWindow* window, uint16_t id, uint32_t flags) = 0;

    // The monitor (mode 0) or its work area (mode 1: the monitor within the
    // desktop's work area) of a selector: a monitor index or YWS_AREA_*.
    virtual YOSBOOL GetMonitorRect(uint32_t mode, uint32_t selector, YOSRECT* out) = 0;
    // The monitor holding the point, else the nearest one.
    virtual YOSBOOL GetMonitorRectAt(float x, float y, YOSRECT* out) = 0;
    virtual uint32_t GetMonitorCount() = 0;
    virtual uint32_t GetPrimaryMonitor() = 0;
    // The monitor under the pointer.
    virtual uint32_t GetCurrentMonitor() = 0;
    // The monitor YWS_AREA_CURRENT_MONITOR stands for: the one set here
    // (YWS_MONITOR_NONE lifts it), else the one under the pointer. False for
    // an index beyond the monitors. Any thread.
    virtual YOSBOOL SetActiveMonitor(int32_t index) = 0;
    virtual int32_t GetActiveMonitor() = 0;
    // The window system's own events: 16/0 (YWS_GROUP_SCREEN) of the kit
    // window event type, the source their sender, when the screen's size or
    // its monitors change. Posted on the GTK thread. False without a display.
    virtual YOSBOOL GetEventSource(YOSEventSource** out) = 0;
    // The server's pointer acceleration (a factor) and threshold (pixels a
    // motion must exceed before it is accelerated). Set rounds the factor to
    // thousandths and the threshold to whole pixels; both are the X server's
    // for every client until changed back. False without a display. Any thread.
    virtual YOSBOOL GetPointerValues(float* acceleration, float* threshold) = 0;
    virtual YOSBOOL SetPointerValues(float acceleration, float threshold) = 0;
    // ARGB of a YWS_COLOR_* index from the GTK theme; 0 for other indices.
    virtual uint32_t GetSystemColor(uint32_t index) = 0;
    // The size of a YWS_SIZE_* kind; false for other kinds.
    virtual YOSBOOL GetSystemSize(uint32_t kind, YOSSIZE* out) = 0;
    // The clipboard's data object (kind 0), which also answers YWSClipboard.
    virtual YOSBOOL GetClipboard(YWSDataObject** out) = 0;

    // Both forms under one name: integers are a mode and a selector, floating
    // values a point, whatever their exact types.
    template <class Mode, class Selector,
              std::enable_if_t<std::is_integral<Mode>::value && std::is_integral<Selector>::value, int> = 0>
    YOSBOOL GetMonitorRect(Mode mode, Selector selector, YOSRECT* out)
    {
        return GetMonitorRect(static_cast<uint32_t>(mode), static_cast<uint32_t>(selector), out);
    }
    template <class X, class Y,
              std::enable_if_t<std::is_floating_point<X>::value && std::is_floating_point<Y>::value, int> = 0>
    YOSBOOL GetMonitorRect(X x, Y y, YOSRECT* out)
    {
        return GetMonitorRectAt(static_cast<float>(x), static_cast<float>(y), out);
    }
    uint16_t AllocateId() { return CreateId(); }
    uint16_t NewItemId() { return CreateId(); }
    uint16_t RegisterCommand() { return CreateId(); }
    uint16_t RegisterMessage() { return CreateId(); }
    uint16_t AllocateMessageId() { return CreateId(); }
    YOSBOOL FreeId(uint16_t id) { return ReleaseId(id); }
    YOSBOOL UnregisterCommand(uint16_t id) { return ReleaseId(id); }
    YOSBOOL UnregisterMessage(uint16_t id) { return ReleaseId(id); }
    YOSBOOL FreeMessageId(uint16_t id) { return ReleaseId(id); }
    YOSBOOL PostMessage(YWSWindow* window, uint16_t id, uint32_t flags) { return PostCommand(window, id, flags); }
    YOSBOOL PostWindowMessage(YWSWindow* window, uint16_t id, uint32_t flags)
    {
        return PostCommand(window, id, flags);
    }
    YOSBOOL SendMessage(YWSWindow* window, uint16_t id, uint32_t flags) { return SendCommand(window, id, flags); }
    YOSBOOL GetScreenRect(uint32_t mode, uint32_t selector, YOSRECT* out)
    {
        return GetMonitorRect(mode, selector, out);
    }
    YOSBOOL GetDisplayRect(uint32_t mode, uint32_t selector, YOSRECT* out)
    {
        return GetMonitorRect(mode, selector, out);
    }
    YOSBOOL SetCurrentMonitor(int32_t index) { return SetActiveMonitor(index); }
    YOSBOOL SetInputDisplay(int32_t index) { return SetActiveMonitor(index); }
    uint32_t GetDisplayCount() { return GetMonitorCount(); }
    uint32_t GetScreenCount() { return GetMonitorCount(); }
    YOSBOOL GetMetric(uint32_t kind, YOSSIZE* out) { return GetSystemSize(kind, out); }

    // The system window of this process: made on the first call (hidden, no
    // tray icon yet), the same object on later ones; false without a display.
    virtual YOSBOOL CreateSystemWindow(YWSWindow** out) = 0;
    // The system window, where settings pages go; false in a process that has
    // not made one.
    virtual YOSBOOL GetSettingsWindow(YWSWindow** out) = 0;
    YOSBOOL GetSettingsParent(YWSWindow** out) { return GetSettingsWindow(out); }
    YOSBOOL GetSystemWindow(YWSWindow** out) { return GetSettingsWindow(out); }
    // The desktop's pixels in the rectangle as a new image; the part off the
    // desktop is transparent. False for an empty size or a rectangle wholly
    // off the desktop. GTK thread (carried there from others).
    virtual YOSBOOL CaptureScreen(float x, float y, float width, float height, YGSBitmapImage** out) = 0;
    // The desktop's pixels of the rectangle (left, top, right, bottom) into
    // the caller's buffer of (int)(right - left) x (int)(bottom - top)
    // 0xAARRGGBB words, rows top first; the part off the desktop is 0.
    // False for an empty or too large rectangle, one wholly off the desktop
    // or a failed read. Any thread: it reads through a connection of its
    // own, in shared memory where the server offers it.
    virtual YOSBOOL CaptureScreenPixels(float left, float top, float right, float bottom, uint32_t* pixels) = 0;
    // Types the text on the desktop as key input to whatever has the focus:
    // "\n", "\t" and "\b" as Return, Tab and BackSpace, other control
    // characters dropped; a character the keymap lacks goes through a spare
    // key code remapped for its press and restored after it. flags: 0. Any
    // thread (never waits for the GTK thread; from the GTK thread itself
    // remapped characters may be lost); calls never interleave. False for
    // null text, no display or no XTest.
    virtual YOSBOOL TypeText(const wchar_t* text, uint32_t flags) = 0;
    // A point of the window's client (content coordinates in a
    // virtual-scroll window) on the screen.
    virtual YOSBOOL ClientToScreen(YWSWindow* window, YOSPOINT* point) = 0;
    // Any thread. The key code's or button byte's YWS_KEY_* bits: held, and
    // toggled by each press this process saw. Presses made before the
    // process saw them (another program had the keyboard) count through the
    // server's key map and pointer.
    virtual uint32_t IsKeyDown(uint32_t code) = 0;
    // Any thread. The held buttons as bits from YWS_BUTTON_LEFT (bit 0).
    virtual uint32_t GetButtonState() = 0;
    // The pointer's position in screen coordinates; false without a display.
    virtual YOSBOOL GetPointerPosition(float* x, float* y) = 0;

    // The font families (YOSList of YOSString), sorted case-insensitively,
    // each once.
    virtual YOSBOOL GetFontNames(YOSList** out) = 0;
    // Opens a web address (http, https, ftp, mailto) or an existing regular
    // file that is not executable with the desktop's handler; answers
    // whether the handler started. Any thread.
    virtual YOSBOOL OpenURL(const wchar_t* target) = 0;
    // The file's 32 x 32 icon by its content type, a generic one when none.
    virtual YOSBOOL GetFileIcon(const wchar_t* path, YGSBitmapImage** out) = 0;
    // Milliseconds between the clicks of a double click.
    virtual uint32_t GetDoubleClickTime() = 0;
    // The font the window shows its text in: the face's name and its size
    // in points. False for a destroyed window.
    virtual YOSBOOL GetWindowFont(YWSWindow* window, YOSString** name, float* size)
    {
        (void)window;
        if (name != nullptr)
            *name = nullptr;
        if (size != nullptr)
            *size = 0;
        return 0;
    }

    YOSBOOL OpenDocument(const wchar_t* target) { return OpenURL(target); }
    YOSBOOL OpenWebPage(const wchar_t* target) { return OpenURL(target); }

    // Pointer and key injection (YWSInjection.cpp), any thread, each call
    // sent to the server at once. Only the process that hosts the bus moves
    // the desktop pointer: elsewhere every call answers false (one level-2
    // line). Points are desktop pixels, clamped to the screen. The button
    // code (YWS_BUTTON_*, 0 for none) chooses the button; each source, an
    // (owner word, unique number) pair, holds at most one, and an up
    // releases only its own. flags are kept for callers.
    virtual YOSBOOL PointerDown(uint32_t code, float x, float y, uint32_t owner, uint32_t unique,
                                uint32_t flags) = 0;
    virtual YOSBOOL PointerMove(uint32_t code, float x, float y, uint32_t owner, uint32_t unique,
                                uint32_t flags) = 0;
    virtual YOSBOOL PointerUp(uint32_t code, float x, float y, uint32_t owner, uint32_t unique,
                              uint32_t flags) = 0;
    // A key code of the table in YWSEvents.h; false for a code outside it or
    // a key the server's keymap cannot type.
    virtual YOSBOOL KeyDown(uint32_t code) = 0;
    virtual YOSBOOL KeyUp(uint32_t code) = 0;

    YOSBOOL MouseDown(uint32_t code, float x, float y, uint32_t owner, uint32_t unique, uint32_t flags)
    {
        return PointerDown(code, x, y, owner, unique, flags);
    }
    YOSBOOL MouseMove(uint32_t code, float x, float y, uint32_t owner, uint32_t unique, uint32_t flags)
    {
        return PointerMove(code, x, y, owner, unique, flags);
    }
    YOSBOOL MouseUp(uint32_t code, float x, float y, uint32_t owner, uint32_t unique, uint32_t flags)
    {
        return PointerUp(code, x, y, owner, unique, flags);
    }
    YOSBOOL SendPointerDown(uint32_t code, float x, float y, uint32_t owner, uint32_t unique, uint32_t flags)
    {
        return PointerDown(code, x, y, owner, unique, flags);
    }
    YOSBOOL SendPointerMove(uint32_t code, float x, float y, uint32_t owner, uint32_t unique, uint32_t flags)
    {
        return PointerMove(code, x, y, owner, unique, flags);
    }
    YOSBOOL SendPointerUp(uint32_t code, float x, float y, uint32_t owner, uint32_t unique, uint32_t flags)
    {
        return PointerUp(code, x, y, owner, unique, flags);
    }
    YOSBOOL SendKeyDown(uint32_t code) { return KeyDown(code); }
    YOSBOOL SendKeyUp(uint32_t code) { return KeyUp(code); }
};

// An archive's "WINDOWTABLE": layouts by name (the format is described in
// platform/windowsystem/YWSLayout.h). The facility binds it when an archive
// has one. Every Create answers false and null for a layout the table lacks.
class YWSWindowTable : public YOSResourceProperty
{
public:
    // One id per name for the whole process, whatever the archive; never 1
    // to 4; YWS_ID_NONE for an empty name or when the ids are used up. Any thread.
    virtual uint16_t GetItemId(const wchar_t* name) = 0;
    // A dialog: position and size 0 give its natural size, centred on the
    // parent (or on the monitor under the pointer). It hears 160/254 before
    // it is first shown (Show or DoModal).
    virtual YOSBOOL CreateDialog(const wchar_t* layout, float x, float y, float width, float height, uint32_t style,
                                 uint32_t flags, YWSWindow* parent, YWSWindow** out) = 0;
    // The layout placed inside the host at (x, y); size 0 is its natural size.
    virtual YOSBOOL CreateLayoutPanel(const wchar_t* layout, YWSWindow* parent, float x, float y, float width,
                                      float height, YWSWindow** out) = 0;
    // A top-level without a parent, else a child in the parent's client area;
    // the child's listeners hear 162/0 for its area, painted under its controls.
    virtual YOSBOOL CreateLayoutWindow(const wchar_t* layout, float x, float y, float width, float height,
                                       uint32_t style, uint32_t flags, YWSWindow* parent, YWSWindow** out) = 0;

    // For checks of the table: its layouts, and the problems of building one
    // (unknown elements and attributes, bad numbers, missing STR_ and IMAGE_
    // keys), one a line, empty when none. CheckLayout needs a display.
    virtual uint32_t GetLayoutCount() = 0;
    virtual YOSBOOL GetLayoutName(uint32_t index, YOSString** out) = 0;
    virtual YOSBOOL CheckLayout(const wchar_t* layout, YOSString** problems) = 0;

    // A menu of the table's MENU of that name: a popup (YWS_MENU_POPUP; the
    // parent, when given, is its owner) or the menu bar of the parent's
    // top-level (YWS_MENU_BAR). Other flag bits are kept for callers.
    virtual YOSBOOL CreateMenu(const wchar_t* name, uint32_t flags, YWSWindow* parent, YWSWindow** out) = 0;
    YOSBOOL CreateMenu(const wchar_t* name, YWSWindow** out) { return CreateMenu(name, YWS_MENU_POPUP, nullptr, out); }
    // Menus count among the table's layouts for checks (GetLayoutCount, CheckLayout).

    // A toolbar of the table's TOOLBAR of that name on the parent's
    // top-level, docked at the location (YWS_DOCK_*) among the allowed ones
    // (floating at (x, y) of the screen for YWS_DOCK_FLOATING). Its items
    // send 162/1 with their ids to the top-level. Style YWS_TOOLBAR_ITEM_SOURCE
    // makes a toolbar that is never shown. Toolbars and hot-key tables count
    // among the table's layouts for checks too.
    virtual YOSBOOL CreateToolbar(const wchar_t* name, uint32_t style, float x, float y, uint32_t location,
                                  uint32_t allowed, YWSWindow* parent, YWSWindow** out) = 0;
    YOSBOOL CreateToolbar(const wchar_t* name, uint32_t style, float x, float y, YWSWindow* parent, YWSWindow** out)
    {
        return CreateToolbar(name, style, x, y, 1, 0x13, parent, out);
    }
    // The HOTKEYS table of that name on the window's top-level: its chords
    // send 162/1 with their items' ids to the window it was first attached
    // to, from the main loop's next idle on (when GTK takes new accelerators).
    // Chords GTK cannot read are skipped with a level-2 line.
    virtual YOSBOOL AttachHotKeys(YWSWindow* window, const wchar_t* name) = 0;
};

// Toolbars, dock windows, status bars and buttons with state pictures are
// windows too (YWSBars.h for the format of toolbars and hot keys).
using YWSToolbarWindow = YWSWindow;
using YWSToolbar = YWSWindow;
using YWSDockWindow = YWSWindow;
using YWSStatusBarWindow = YWSWindow;
using YWSButtonWindow = YWSWindow;
constexpr uint32_t YWS_KIND_TOOLBAR = 0x60006;
constexpr uint32_t YWS_KIND_DOCK_WINDOW = 0x60007;
constexpr uint32_t YWS_KIND_STATUS_BAR = 0x60008;
constexpr uint32_t YWS_KIND_IMAGE_BUTTON = 0x60009;
constexpr uint32_t YWS_DOCK_FLOATING_NOW = 0; // GetDockLocation while floating
constexpr uint32_t YWS_DOCK_TOP = 1;
constexpr uint32_t YWS_DOCK_BOTTOM = 2;
constexpr uint32_t YWS_DOCK_LEFT = 4;
constexpr uint32_t YWS_DOCK_RIGHT = 8;
constexpr uint32_t YWS_DOCK_FLOATING = 16;
constexpr uint32_t YWS_TOOLBAR_ITEM_SOURCE = 0x20000000;
// YWSWindowFactory::CreateToolbar: items that show a check state.
constexpr uint32_t YWS_TOOLBAR_TOGGLE_ROW = 0x40000000;
// The picture a button with state pictures shows.
constexpr uint32_t YWS_BUTTON_STATE_NORMAL = 0;
constexpr uint32_t YWS_BUTTON_STATE_PRESSED = 1;
constexpr uint32_t YWS_BUTTON_STATE_CHECKED = 2;
constexpr uint32_t YWS_BUTTON_STATE_HIGHLIGHTED = 3;
