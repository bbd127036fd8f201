// A window of the window system: a top-level (GtkWindow holding a client
// GtkFixed with a GDK window of its own), an owner-drawn child (such a
// GtkFixed placed in its parent's client), the hidden message window (no
// widget) or a message box (GtkMessageDialog). The client's GTK events become
// window events delivered to the listeners.
//
// Every operation runs on the GTK thread (carried there from others); the
// listener list, children and widgets are touched only there. The id, kind,
// style, flags and the destroyed flag are read from any thread.
#pragma once

#include <atomic>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "yws/YWSWindowSystem.h"
#include "yws/YWSControlWindows.h"
#include "yws/YWSGridTree.h"
#include "yws/YWSModalDialog.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GdkEventExpose GdkEventExpose;
typedef struct _GdkEventButton GdkEventButton;
typedef struct _GdkEventMotion GdkEventMotion;
typedef struct _GdkEventScroll GdkEventScroll;
typedef struct _GdkEventKey GdkEventKey;
typedef struct _GdkEventConfigure GdkEventConfigure;
typedef struct _GMainLoop GMainLoop;
typedef struct _GtkAdjustment GtkAdjustment;
typedef struct _GtkTooltip GtkTooltip;
typedef struct _GdkCursor GdkCursor;

// Object data key that marks the system window's notebook of settings pages.
constexpr char kYWSSettingsPagesKey[] = "yws-settings-pages";

class YWSWindowSystemImpl;
class YGSGraphics;
typedef struct _GdkPixbuf GdkPixbuf;
typedef struct _GList GList;
struct YWSMenuData;
struct YWSSystemData;
class YWSWindowTableImpl;
class YWSMediaHost;
struct YWSLayoutNode;
struct YWSRichEditData;

// The image as a new pixbuf (one reference) through the kit's bridge; null for none.
GdkPixbuf* YWSPixbuf(YGSBitmapImage* image);
// A new top-level GtkWindow as its YWS_STYLE_* bits ask (YWSToolWindows.cpp).
void YWSApplyTopLevelStyle(GtkWidget* window, uint32_t style);
// The picture and its smaller standard icon sizes, largest first; the list
// holds a reference on each (g_list_free_full with g_object_unref).
GList* YWSIconList(GdkPixbuf* picture);
// Makes the picture the icon of the process's top-levels that have none,
// unless an earlier picture already is (GTK thread).
void YWSOfferDefaultIcon(GdkPixbuf* picture);
// Places or moves a child widget in a client: a GtkFixed or a GtkLayout.
void YWSPutChild(GtkWidget* client, GtkWidget* child, int x, int y);
void YWSMoveChild(GtkWidget* client, GtkWidget* child, int x, int y);
// Runs the widget's top-level's pending size allocation now, as GTK's resize
// idle would later, so a child just shown or moved has its laid-out place;
// false while the widget has never been allocated (its top-level waits for
// the server's answer to a resize). GTK thread.
bool YWSLayOutNow(GtkWidget* widget);

// What a window built from a layout keeps besides the common state.
struct YWSControlData
{
    GtkWidget* widget = nullptr; // the GTK control its operations act on
    uint16_t command = 0;        // a button's command
    std::vector<uint16_t> items; // a drop-down's item ids, in its order
    int quiet = 0;               // > 0 while a call changes the control: no user event
    int changing = 0;            // > 0 while an edit tells its listeners of a change
};

// One class for every kind of this slice. It answers IID_YWSMessageBox only
// as a message box (that interface adds nothing to YWSWindow), and the
// interfaces of later kinds each for its own kind.
class YWSWindowImpl final : public YWSModalDialogWindow
{
public:
    // On the GTK thread; Build or BuildMessageBox makes the widgets.
    YWSWindowImpl(YWSWindowSystemImpl* system, uint32_t kind, uint16_t id, const wchar_t* name, uint32_t style,
                  uint32_t flags, YWSWindowImpl* parent);
    bool Build(float x, float y, float width, float height);
    bool BuildMessageBox(const wchar_t* caption, const wchar_t* text, uint32_t flags);
    // A common dialog's window around its GtkDialog (YWS_KIND_COMMON_DIALOG).
    void BuildCommonDialog(const wchar_t* title, GtkWidget* dialog);
    // Before a modal box or dialog first shows: its natural size, then 160/254
    // to its listeners, who may place it. False when a listener destroyed it.
    bool PrepareFirstShow();
    // A window of a layout: the outer widget (packed by the builder, or a
    // GtkWindow for a top-level) and the client; joins the parent's children.
    // An owner-drawn WINDOW makes its client as Build does (null outer).
    void BuildFromLayout(GtkWidget* outer, GtkWidget* client);
    GtkWidget* BuildOwnerDrawn(int width, int height);
    void SetName(const std::wstring& name) { m_name = name; }
    const std::wstring& GetName() const { return m_name; }
    // The window built from the layout this control belongs to (not retained).
    void SetLayoutRoot(YWSWindowImpl* root) { m_pLayoutRoot = root; }
    YWSControlData& Control() { return m_control; }
    // A user's action on this control: the event to this control's listeners,
    // then, this control its sender, to its layout's window.
    void DispatchUserEvent(uint32_t group, uint32_t code);
    // A button's click: 162/1 as above; OK and Cancel then end a running dialog.
    void OnButtonClicked();

    // The window system's own window behind an interface, or null (not retained).
    static YWSWindowImpl* From(YWSWindow* window);

    int32_t Retain() override;
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL AddCallback(YOSEventListener* listener) override;
    YOSBOOL RemoveCallback(YOSEventListener* listener, uint32_t flags) override;
    YOSBOOL HasCallback(YOSEventListener* listener) override;
    uint16_t GetId() override { return m_nId; }
    uint32_t GetKind() override { return m_nKind; }
    uint32_t GetStyle() override { return m_nStyle; }
    uint32_t GetFlags() override { return m_nFlags; }
    YOSBOOL GetParent(YWSWindow** out) override;
    uint32_t GetChildCount() override;
    YOSBOOL GetChild(uint32_t index, YWSWindow** out) override;
    YOSBOOL Show(YOSBOOL show) override;
    YOSBOOL IsVisible() override;
    YOSBOOL Enable(YOSBOOL enable) override;
    YOSBOOL IsEnabled() override;
    YOSBOOL SetFocus() override;
    YOSBOOL HasFocus() override;
    YOSBOOL Activate() override;
    YOSBOOL IsActive() override;
    YOSBOOL Close() override;
    YOSBOOL RequestClose() override;
    YOSBOOL Destroy() override;
    YOSBOOL IsDestroyed() override { return m_bDead.load() ? 1 : 0; }
    YOSBOOL SetText(const wchar_t* text) override;
    YOSBOOL GetText(YOSString** out) override;
    YOSBOOL Move(float x, float y) override;
    YOSBOOL GetPosition(float* x, float* y) override;
    YOSBOOL SetSize(float width, float height) override;
    YOSBOOL GetSize(float* width, float* height) override;
    YOSBOOL GetFrameSize(float* width, float* height) override;
    YOSBOOL GetClientSize(float* width, float* height) override;
    YOSBOOL SetBounds(float x, float y, float width, float height) override;
    YOSBOOL Invalidate(uint32_t mode, const YOSRECT* rect) override;
    YOSBOOL Update() override;
    uint32_t DoModal(YWSWindow* parent) override;
    YOSBOOL GetControl(const wchar_t* name, YOSBOOL recursive, YWSWindow** out) override;
    YOSBOOL EndDialog(uint32_t result) override;
    YOSBOOL SetDefaultButton(uint16_t item) override;
    YOSBOOL SetCheck(uint32_t state) override;
    uint32_t GetCheck() override;
    YOSBOOL AppendItem(uint16_t id, const wchar_t* text, YGSBitmapImage* image) override;
    YOSBOOL InsertItem(uint32_t index, uint16_t id, const wchar_t* text, YGSBitmapImage* image) override;
    YOSBOOL DeleteItem(uint16_t id) override;
    YOSBOOL RemoveAllItems() override;
    uint32_t GetItemCount() override;
    uint16_t GetSelection() override;
    YOSBOOL SetSelection(uint16_t id) override;
    using YWSWindow::SetSelection;
    YOSBOOL SetTextLimit(uint32_t limit) override;
    YOSBOOL SetTextSelection(int32_t start, int32_t end) override;
    YOSBOOL SetReadOnly(YOSBOOL readOnly) override;
    YOSBOOL SetValue(uint32_t value) override;
    uint32_t GetValue() override;
    YOSBOOL SetImage(YGSBitmapImage* image) override;
    YOSBOOL RestoreCursor() override;
    YOSBOOL SetBusy(uint32_t busy, uint32_t flags) override;
    uint32_t DoDragDrop(YWSDataObject* data, uint32_t allowed) override;
    YOSBOOL EnableDragDrop(YOSBOOL on) override;
    YOSBOOL GetScrollBar(uint32_t kind, YWSScrollBar** out) override;
    YOSBOOL SetCursor(YGSBitmapImage* image, float hotX, float hotY) override;
    YOSBOOL SetFocusable(YOSBOOL focusable) override;
    YOSBOOL SetTakesKeyboard(YOSBOOL takes) override;
    uint32_t GetShowState() override;
    YOSBOOL SetShowState(uint32_t state) override;
    YOSBOOL Minimize() override;
    YOSBOOL SetFullScreen(YOSBOOL on, uint32_t selector) override;
    YOSBOOL IsFullScreen() override;
    YOSBOOL AddToolTip(const wchar_t* text, const YOSRECT* rect) override;
    YOSBOOL RemoveToolTips() override;
    YOSBOOL SetContent(YWSWindow* content, float width, float height) override;
    using YWSScrollWindow::SetContent;
    YOSBOOL SetVirtualSize(float width, float height) override;
    YOSBOOL GetContentSize(float* width, float* height) override;

    // GTK thread. Delivers the record (its sender set here) to a copy of the
    // listeners, skipping any removed meanwhile; nothing once the window is
    // destroyed, nor, while its destruction waits, anything but 160/255.
    // With `heard`, listeners in it are skipped and those reached added.
    void Dispatch(YWS_EVENT_RECORD& record, YWSWindowImpl* sender = nullptr,
                  std::vector<YOSEventListener*>* heard = nullptr);
    void Dispatch(uint32_t group, uint32_t code);
    // 162/1 with the id, this window the sender.
    void DeliverCommand(uint16_t id);
    // Destroys now or, while the window or one below it delivers an event,
    // once that has returned.
    void RequestDestroy();
    // Whether this window or one below it is delivering an event.
    bool IsDispatching() const;
    bool IsDead() const { return m_bDead.load(); }
    YWSWindowImpl* GetParentImpl() const { return m_pParent; }
    GtkWidget* GetClientWidget() const { return m_pClient; }
    GtkWidget* GetOuterWidget() const { return m_pOuter; }

    // Signal handlers (GTK thread).
    int OnExpose(GdkEventExpose* event);
    // A layout window placed in a host: paint events under its controls.
    int OnLayoutExpose(GdkEventExpose* event);
    void OnSizeAllocate(int width, int height);
    int OnButton(GdkEventButton* event);
    int OnMotion(GdkEventMotion* event);
    int OnScroll(GdkEventScroll* event);
    int OnKey(GdkEventKey* event);
    // One-line edits and drop-downs of a layout (YWSControlInput.cpp): their
    // focus changes (160/2) and keys (163/5, 163/6) reach their listeners.
    // The key then goes on to the control unless a listener moved the focus
    // or showed or hid the control while it heard it (the key was its).
    void ConnectControlInput();
    int OnControlKey(GdkEventKey* event);
    // The widget that takes the keyboard: a drop-down's button, else the client.
    GtkWidget* FocusWidget() const;
    // A drop-down showing its list, which has the keyboard for it.
    bool IsListOpen() const;
    // An open menu of the program holds the keyboard while this window stays
    // its toplevel's focus widget.
    bool IsFocusHeldByMenu() const;
    // A focus change of this control that belongs to a menu of the program
    // opening or closing over it (the control keeps the keyboard), to be
    // ignored; follows the menu's focus changes.
    bool IsFocusChangeOfMenu(bool in);
    // The toplevel's focus widget changed (GTK's "is-focus").
    void OnFocusWidgetChanged();
    bool IsFocusKeptAfterMenu() const;
    bool ToplevelHasInputFocus() const;
    // A one-line edit's text selection (YWSEditText), as an object of its own
    // that holds the window; false for other windows.
    YOSBOOL QueryEditText(void** out);
    void OnFocusChanged();
    void OnGrabBroken();
    void OnShownChanged();
    void OnActiveChanged();
    int OnDeleteRequest();
    void OnConfigure(GdkEventConfigure* event);
    void OnWidgetDestroyed();

    // Menus and the system window (YWSMenu.cpp, YWSSystemWindow.cpp).
    YOSBOOL EnableItem(uint16_t id, YOSBOOL enable) override;
    YOSBOOL IsItemEnabled(uint16_t id) override;
    YOSBOOL CheckItem(uint16_t id, YOSBOOL check) override;
    YOSBOOL IsItemChecked(uint16_t id) override;
    uint16_t GetItemIdAt(uint32_t index) override;
    YOSBOOL GetItemText(uint16_t id, YOSString** out) override;
    YOSBOOL GetItemImage(uint16_t id, YGSBitmapImage** out) override;
    uint32_t FindItem(uint16_t id) override;
    YOSBOOL TrackPopupMenu(YWSWindow* menu, float x, float y) override;
    YOSBOOL SetTrayIcon(uint32_t icon, uint32_t flags, YGSBitmapImage* image) override;
    YOSBOOL GetTrayMenu(uint32_t icon, YWSWindow** out) override;
    YOSBOOL AddPage(const wchar_t* title, YGSBitmapImage* image, YWSWindow* page) override;
    YOSBOOL RemovePage(YWSWindow* page) override;
    YOSBOOL SelectPage(YWSWindow* page) override;
    YOSBOOL GetSelectedPage(YWSWindow** out) override;
    YOSBOOL SetModified(YOSBOOL modified) override;
    YOSBOOL IsModified() override;
    YOSBOOL ShowNotification(const wchar_t* title, const wchar_t* text, uint32_t flags, uint16_t command) override;
    YOSBOOL GetPlayer(YMSMultimediaPlayer** out) override;
    // Makes this owner-drawn child a multimedia window playing the player
    // (its reference taken).
    void HostPlayer(YMSMultimediaPlayer* player);
    bool IsMenu() const { return m_nKind == YWS_KIND_MENU || m_nKind == YWS_KIND_MENU_BAR; }
    // The item operations of YWSWindow on a menu (any thread).
    YOSBOOL MenuInsertItem(uint32_t index, uint16_t id, const wchar_t* text, YGSBitmapImage* image);
    YOSBOOL MenuDeleteItem(uint16_t id);
    YOSBOOL MenuSetItemText(uint16_t id, const wchar_t* text);
    YOSBOOL MenuSetItemImage(uint16_t id, YGSBitmapImage* image);
    YOSBOOL MenuRemoveAllItems();
    uint32_t MenuItemCount();
    uint32_t MenuSubItemCount(uint16_t parent);
    uint16_t MenuSubItemId(uint16_t parent, uint32_t index);
    YOSBOOL InsertSubItem(uint16_t parent, uint32_t index, uint16_t id, const wchar_t* text,
                          YGSBitmapImage* image) override;
    // Makes this window the menu (or menu bar) of the shell, taking over one
    // reference of it; a menu bar goes on its parent's top-level. GTK thread.
    bool BuildMenu(GtkWidget* shell);
    void OnMenuItemActivated(GtkWidget* item);
    void OnMenuDeactivated();
    // Makes this window the system window's settings window. GTK thread.
    bool BuildSystemWindow();
    void OnSettingsButton(uint16_t command);
    void OnSettingsPageChosen();
    void OnSystemWidgetDestroyed();
    void OnPageWidgetDestroyed(GtkWidget* outer);
    void OnTrayIconActivated(unsigned button, unsigned time);
    // The tray icon's tip is the system window's title: a new one shows at once.
    void ShowTrayTip();
    void OnNotificationClicked(GtkWidget* popup);
    void CloseNotification(GtkWidget* popup);
    // The system window lives until the process ends: false and a level-0 line.
    YOSBOOL RefuseSystemDestroy(const wchar_t* operation);
    // Scrolling (YWSScrolling.cpp). Builds a scroll or virtual-scroll window,
    // or an owner-drawn child with bars, in its parent's client.
    bool BuildScrolling(float x, float y, float width, float height);
    bool IsScrolling() const
    {
        return m_nKind == YWS_KIND_SCROLL_WINDOW || m_nKind == YWS_KIND_VIRTUAL_SCROLL_WINDOW;
    }
    // An owner-drawn child whose style allows bars: built like a virtual-
    // scroll window, but its owner shows and spans the bars (YWSOwnerBars.cpp).
    bool HasOwnerBars() const
    {
        return m_nKind == YWS_KIND_CHILD && (m_nStyle & (YWS_SCROLL_BAR_HORIZONTAL | YWS_SCROLL_BAR_VERTICAL)) != 0;
    }
    YOSBOOL OwnerBarShow(bool vertical, YOSBOOL show);
    YOSBOOL OwnerBarSetRange(bool vertical, float minimum, float maximum);
    YOSBOOL OwnerBarSetPage(bool vertical, float page);
    // Placed by position in its parent's client (a GtkFixed or a scroll
    // window's GtkLayout).
    bool IsPlacedChild() const { return m_nKind == YWS_KIND_CHILD || IsScrolling() || m_bPlacedControl; }
    // A layout window put at a place of its host's client: Move and SetSize
    // place it there.
    void MarkPlacedInHost(float x, float y)
    {
        m_bPlacedControl = true;
        m_fX = x;
        m_fY = y;
    }
    // The size a layout window in a client reports before its owner sizes it.
    void MarkLaidOutSize(float width, float height)
    {
        m_fWidth = width;
        m_fHeight = height;
    }
    // The scrolled bar's adjustment and widget; null for other windows.
    GtkAdjustment* ScrollAdjustment(bool vertical) const;
    GtkWidget* ScrollBarWidget(bool vertical) const;
    // The content position shown at the client's origin (virtual-scroll windows).
    double ContentOffsetX() const { return m_dOffsetX; }
    double ContentOffsetY() const { return m_dOffsetY; }
    // The step a bar's SetStep set, 0 when none.
    float& ScrollStep(bool vertical) { return vertical ? m_fStepY : m_fStepX; }
    // While > 0, value changes are the program's own: no 178 event.
    int& ScrollQuiet() { return m_nScrollQuiet; }
    void OnScrollValueChanged(bool vertical);
    void OnScrollBarButton(bool press);
    void OnScrollStopped();
    void OnVirtualAllocate();
    // A child changed its size: the content's size is the scrolled size.
    void OnChildSized(YWSWindowImpl* child);
    int OnQueryToolTip(int x, int y, GtkTooltip* tooltip);
    void OnClientRealized();
    void OnWindowState(unsigned changed, unsigned state);
    // A virtual-scroll window's paint graphics draws in content coordinates.
    void TranslateToContent(YGSGraphics* graphics) const;
    // Toolbars, dock windows, status bars and buttons with state pictures (YWSBars.cpp).
    YOSBOOL SetDockLocation(uint32_t location, uint32_t flags) override;
    uint32_t GetDockLocation() override;
    YOSBOOL SetMinimumSize(float width, float height) override;
    YOSBOOL SetMaximumSize(float width, float height) override;
    YOSBOOL GetIdealSize(YOSSIZE* out) override;
    uint32_t GetSubItemCount(uint16_t parent) override;
    uint16_t GetSubItemId(uint16_t parent, uint32_t index) override;
    YOSBOOL SetItemDropDown(uint16_t id, YOSBOOL dropDown) override;
    YOSBOOL CopySubItems(uint16_t id, YWSWindow* source, uint16_t sourceId) override;
    YOSBOOL InsertPane(uint32_t position, uint16_t id, const wchar_t* text, YGSBitmapImage* image) override;
    YOSBOOL RemovePane(uint16_t id) override;
    uint32_t GetPaneCount() override;
    uint16_t GetPaneIdAt(uint32_t position) override;
    YOSBOOL SetPaneText(uint16_t id, const wchar_t* text) override;
    YOSBOOL SetPaneImage(uint16_t id, YGSBitmapImage* image) override;
    YOSBOOL SetPaneWidth(uint16_t id, float width) override;
    YOSBOOL SetImages(YGSBitmapImage* normal, YGSBitmapImage* pressed, YGSBitmapImage* checked,
                      YGSBitmapImage* highlighted) override;
    YOSBOOL SetState(uint32_t state) override;
    uint32_t GetState() override;
    YOSBOOL SetClient(YWSWindow* client) override;
    bool IsToolbar() const { return m_nKind == YWS_KIND_TOOLBAR; }
    bool IsBar() const
    {
        return m_nKind == YWS_KIND_TOOLBAR || m_nKind == YWS_KIND_DOCK_WINDOW || m_nKind == YWS_KIND_STATUS_BAR ||
               m_nKind == YWS_KIND_IMAGE_BUTTON;
    }
    // Builds the kind's widgets (GTK thread); false after a log line.
    bool BuildToolbar(YWSWindowTableImpl* table, const YWSLayoutNode& node, float x, float y, uint32_t location,
                      uint32_t allowed);
    bool BuildDockWindow(float x, float y, float width, float height, uint32_t location, uint32_t allowed);
    bool BuildStatusBar();
    bool BuildImageButton(float x, float y, float width, float height, uint16_t item);
    // What the common operations do for these kinds; each answers whether
    // it took the call (GTK thread).
    bool BarMove(float x, float y);
    bool BarSetSize(float width, float height);
    bool BarGetPosition(float* x, float* y);
    bool BarGetSize(float* width, float* height);
    // Toolbar items by id (any thread).
    YOSBOOL ToolbarInsertItem(uint32_t index, uint16_t id, const wchar_t* text, YGSBitmapImage* image);
    YOSBOOL ToolbarItemCall(const wchar_t* operation, uint16_t id, uint32_t what, YOSBOOL value, YOSString** text,
                            YGSBitmapImage** image);
    YOSBOOL DockSetClient(YWSWindowImpl* client);
    YOSBOOL ButtonSetCheck(uint32_t state);
    uint32_t ButtonGetCheck();
    // 162/1 with the id from a bar's item, pane or button.
    void BarCommand(uint16_t id);
    // InsertSubItem on a toolbar (GTK thread): sub-items nest to any depth.
    YOSBOOL BarInsertSubItem(uint16_t parent, uint32_t index, uint16_t id, const wchar_t* text, YGSBitmapImage* image);
    // 160/6 to this window's listeners and its top-level's.
    void BarShownChanged();
    YWSWindowImpl* TopLevel();
    struct YWSBarData* BarData() const { return m_pBar.get(); }

private:
    ~YWSWindowImpl() override;
    // False (after a level-0 line naming the operation) when the window is
    // destroyed or has no widget.
    bool _Usable(const wchar_t* operation, bool needsWidget = true);
    // Reads two of the window's values on the GTK thread.
    YOSBOOL _GetPair(const wchar_t* operation, const float& first, const float& second, float* outFirst,
                     float* outSecond);
    void _DestroyNow();
    void _Finish();
    GtkWidget* _TopLevelWidget() const;
    void _FillMouse(YWS_MOUSE_PAYLOAD& mouse, uint8_t button, double x, double y, unsigned state) const;
    GtkWidget* _MakeClient();
    void _ConnectOuter();
    // A dialog's or layout window's first show: 160/254 once, then its place.
    void _PrepareFirstShow(YWSWindowImpl* owner);
    // Gives a top-level the decorations it got back while hidden.
    void _Redecorate();
    uint32_t _RunDialog(YWSWindowImpl* owner);
    // False (after a level-0 line) unless this is a control of the kind.
    bool _IsControl(const wchar_t* operation, uint32_t kind);
    // A control's own text (label, entry, drop-down entry); false for other windows.
    bool _SetControlText(const std::wstring& text);
    bool _GetControlText(std::wstring* text);
    // 162/0 over the exposed part of the area (the client, or a layout
    // window's outer widget).
    int _PaintExposed(GdkEventExpose* event, GtkWidget* area);
    bool _IsLayoutTop() const { return m_nKind == YWS_KIND_DIALOG || m_nKind == YWS_KIND_LAYOUT_WINDOW; }
    // Moved and sized on the screen: plain and layout top-levels.
    bool _IsScreenPlaced() const;

    std::atomic<int32_t> m_nRefCount{1};
    YWSWindowSystemImpl* m_pSystem;
    const uint32_t m_nKind;
    const uint16_t m_nId;
    const uint32_t m_nStyle;
    const uint32_t m_nFlags;
    std::wstring m_text;
    YWSWindowImpl* m_pParent; // retained
    std::vector<YWSWindowImpl*> m_children; // not retained: each leaves when destroyed
    std::vector<YOSEventListener*> m_listeners; // retained
    std::unique_ptr<YWSMediaHost> m_pMedia; // a multimedia window's player
    // The outermost widget (the GtkWindow, the child's GtkFixed, the dialog)
    // and the client that paints and takes input; null once destroyed.
    GtkWidget* m_pOuter = nullptr;
    GtkWidget* m_pClient = nullptr;
    float m_fX = 0, m_fY = 0, m_fWidth = 0, m_fHeight = 0;
    // A top-level's whole size as last set or configured (0: not yet known).
    float m_fFrameWidth = 0, m_fFrameHeight = 0;
    int m_nAllocatedWidth = -1, m_nAllocatedHeight = -1;
    // Children that fill this window (AddToGroup), not retained: one that
    // left m_children is skipped.
    std::vector<std::pair<YWSWindowImpl*, YWS_GROUP_PLACEMENT>> m_groupFills;
    void _FillGroup();
    // Buttons pressed here and not yet released (YWS button bytes as bits
    // from 0x93), and where the pointer was last reported.
    uint32_t m_nHeldButtons = 0;
    float m_fPointerX = -1, m_fPointerY = -1;
    uint32_t m_nMessageFlags = 0;
    uint32_t m_nBusy = 0;
    int m_nDispatching = 0;
    int m_nInputChanges = 0;    // focus and visibility changes, counted for control keys
    bool m_bClosing = false;   // destruction asked for
    bool m_bFocusLentToMenu = false;    // a menu's grab took the focus-out
    bool m_bFocusKeptAfterMenu = false; // the menu's closing focus-out ignored
    bool m_bDestroying = false; // the widgets are going
    bool m_bRunning = false;   // a message box in DoModal
    std::wstring m_name;        // a layout's or control's name
    YWSWindowImpl* m_pLayoutRoot = nullptr;
    YWSControlData m_control;
    bool m_bPrepared = false;   // 160/254 sent
    GMainLoop* m_pLoop = nullptr; // a dialog's DoModal
    bool m_bEnded = false;
    bool m_bDestroyAfterRun = false;
    uint32_t m_nResult = 0;
    std::atomic<bool> m_bDead{false};
    std::shared_ptr<YWSMenuData> m_pMenu;         // menus
    std::shared_ptr<YWSSystemData> m_pSystemData; // the system window
    // Scrolling: the bars' adjustments (retained) and widgets, the content.
    GtkAdjustment* m_pAdjustX = nullptr;
    GtkAdjustment* m_pAdjustY = nullptr;
    GtkWidget* m_pBarX = nullptr;
    GtkWidget* m_pBarY = nullptr;
    YWSWindowImpl* m_pContent = nullptr; // not retained: a child
    float m_fVirtualWidth = 0, m_fVirtualHeight = 0;
    double m_dOffsetX = 0, m_dOffsetY = 0;
    float m_fStepX = 0, m_fStepY = 0;
    int m_nScrollQuiet = 0;
    bool m_bBarHeld = false;     // a button is down on a bar
    bool m_bScrollMoved = false; // moved since the last 178/2
    bool m_bLastScrollVertical = false;
    unsigned m_nStopSource = 0;  // idle that reports 178/2
    // Rectangle tool tips.
    std::vector<std::pair<YOSRECT, std::wstring>> m_toolTips;
    // The window's own pointer (a cached cursor, not owned).
    GdkCursor* m_pCursor = nullptr;
    // Show state and full screen: our record and the bounds to go back to.
    uint32_t m_nShowState = YWS_SHOW_NORMAL;
    bool m_bFullScreen = false;
    bool m_bWasDecorated = true;
    // Decorations to give back at the next show: a hidden window's change of
    // decorations costs a round trip to the X server and matters to nobody.
    bool m_bRedecorate = false;
    float m_fSavedX = 0, m_fSavedY = 0, m_fSavedWidth = 0, m_fSavedHeight = 0;
    bool m_bBoundsSaved = false;
    std::shared_ptr<struct YWSBarData> m_pBar; // toolbars, dock windows, status bars, image buttons

public:
    // Keep-on-top (YWSControlWindowsDesktop.cpp).
    YOSBOOL SetTopMost(YOSBOOL on, uint32_t selector) override;
    YOSBOOL IsTopMost() override;
    YOSBOOL SetAlpha(uint32_t alpha) override;
    uint32_t GetAlpha() override;
    // Toolbars of their own in the parent's client, and the pictures and
    // texts of a toolbar's or a tree's items (YWSToolWindows.cpp).
    bool BuildChildToolbar(float x, float y);
    YOSBOOL SetItemImage(uint16_t id, YGSBitmapImage* image) override;
    YOSBOOL SetItemText(uint16_t id, const wchar_t* text) override;
    // Window icons (YWSWindowIcons.cpp).
    YOSBOOL SetIcon(YGSBitmapImage* image) override;
    // Opacity and inputs handed on (YWSOpenURL.cpp).
    YOSBOOL ForwardInput(const YWS_EVENT_RECORD* record) override;
    YOSBOOL AddToGroup(YWSWindow* group, YWSWindow* child, uint32_t placement,
                       const YWS_GROUP_PLACEMENT* layout) override;
    // Lists and sliders (YWSListSlider.cpp).
    YOSBOOL SetHeaderText(const wchar_t* text) override;
    int32_t GetSliderPosition() override;
    YOSBOOL SetSliderPosition(int32_t position) override;
    YOSBOOL SetRange(int32_t min, int32_t max, int32_t step) override;
    YOSBOOL SetLayoutFlag(uint32_t flag) override;
    // Builds a list or a slider, placed in its parent's client (GTK thread).
    bool BuildSlider(float x, float y, float width, float height, int32_t min, int32_t max, int32_t step);
    bool BuildDropDown(float x, float y, float width, float height);
    // The item calls of lists (false when this is not a list).
    bool IsList() const { return m_nKind == YWS_KIND_LIST; }
    void OnSliderMoved();
    void OnSliderButton(bool press);
    // Rich edits (YWSRichEdit.cpp).
    bool BuildRichEdit(float x, float y, float width, float height, YOSTransform* scale);
    // A rich edit in a layout's boxes, in a scrolled window (answered).
    GtkWidget* BuildLayoutRichEdit(bool readOnly);
    YOSBOOL SetRichText(const wchar_t* rtf) override;
    YOSBOOL GetRichText(YOSString** out) override;
    YOSBOOL GetTextSelection(int32_t* start, int32_t* end) override;
    YOSBOOL GetFontFace(YOSString** out) override;
    YOSBOOL SetFontFace(const wchar_t* face) override;
    uint32_t GetFontSize() override;
    YOSBOOL SetFontSize(uint32_t points) override;
    uint32_t GetTextColor() override;
    YOSBOOL SetTextColor(uint32_t argb) override;
    YOSBOOL GetTextStyle(uint32_t* values, uint32_t* mask) override;
    YOSBOOL SetTextStyle(uint32_t values, uint32_t mask) override;
    int32_t GetParagraphAlignment() override;
    YOSBOOL SetParagraphAlignment(int32_t alignment) override;
    int32_t GetBullets() override;
    YOSBOOL SetBullets(int32_t bullets) override;
    YOSBOOL Copy() override;
    YOSBOOL Cut() override;
    YOSBOOL Paste() override;
    YOSBOOL Clear() override;
    YOSBOOL Undo() override;
    YOSBOOL Redo() override;
    YOSBOOL CanPaste() override;
    YOSBOOL CanUndo() override;
    YOSBOOL CanRedo() override;
    YOSBOOL SetBackgroundColor(int64_t argb) override;
    bool IsRichEdit() const { return m_nKind == YWS_KIND_RICH_EDIT; }
    // 163/5 or 163/6 with the key code.
    void DispatchKey(uint8_t code, bool down);
    // Sizes the rich edit to its text once GTK has laid it out (160/5 on a change).
    void ScheduleRichFit();
    void FitRichEdit();
    YWSRichEditData* RichEdit() const { return m_pRichEdit.get(); }
    // The rich edit's plain text and selection for GetText and SetTextSelection.
    bool RichEditText(std::wstring* text);
    YOSBOOL RichEditSelect(int32_t start, int32_t end);
    // A growing edit's widest width (unscaled; 0: up to its parent's edge).
    YOSBOOL RichEditSetMaximumWidth(float width);
    void InitSlider(int32_t min, int32_t max, int32_t step);
    // The item calls of drop-downs and lists (GTK thread).
    uint16_t ItemIdAt(uint32_t index);
    uint32_t ItemIndex(uint16_t id);
    bool ItemText(uint16_t id, std::wstring* text);
    // Owner-placed layouts, and controls placed by position in their parent.
    bool m_bOwnerPlaced = false;
    bool m_bPlacedControl = false;

private:
    GtkWidget* _MakeRichEditView(float width, float height, YOSTransform* scale);
    // Owner placement on and off (YWSListSlider.cpp).
    bool _PlaceByOwner();
    bool _ArrangeAgain();
    std::shared_ptr<struct YWSArrangedLayout> m_pArranged;
    std::shared_ptr<YWSRichEditData> m_pRichEdit;
    std::atomic<bool> m_bTopMost{false};
    std::atomic<uint32_t> m_nAlpha{255};
    struct
    {
        int32_t min = 0, max = 100, step = 1;
        bool held = false, moved = false;
        int quiet = 0;
    } m_slider;

public:
    // A user's action on this control with its payload: as DispatchUserEvent.
    void DispatchUserRecord(YWS_EVENT_RECORD& record);
    // Grids and trees (YWSGrid.cpp, YWSTree.cpp).
    uint32_t GetColumnCount() override;
    uint16_t GetColumnId(uint32_t index) override;
    float GetColumnWidth(uint16_t column) override;
    YOSBOOL SetColumnWidth(uint16_t column, float width) override;
    YOSBOOL InsertRow(uint16_t row, const wchar_t* text, YGSBitmapImage* image) override;
    YOSBOOL SetCellText(uint16_t row, uint16_t column, const wchar_t* text) override;
    YOSBOOL GetCellText(uint16_t row, uint16_t column, YOSString** out) override;
    YOSBOOL SetRowCheck(uint16_t row, uint32_t check) override;
    uint32_t GetRowCheck(uint16_t row) override;
    YOSBOOL SelectRow(uint16_t row) override;
    int32_t GetSelectedRow() override;
    YOSBOOL RemoveRow(uint16_t row) override;
    YOSBOOL RemoveAllRows() override;
    uint32_t GetRowCount() override;
    uint16_t GetRowIdAt(uint32_t index) override;
    YOSBOOL InsertItem(uint16_t parent, int32_t position, uint16_t id, const wchar_t* text,
                       YGSBitmapImage* image) override;
    uint32_t GetItemChildCount(uint16_t parent) override;
    uint16_t GetItemChildId(uint16_t parent, uint32_t index) override;
    uint16_t GetItemParent(uint16_t id) override;
    // An item's text and picture in a tree; SetItemText and SetItemImage
    // come here for every window but a toolbar.
    YOSBOOL TreeSetItemText(uint16_t id, const wchar_t* text);
    YOSBOOL TreeSetItemImage(uint16_t id, YGSBitmapImage* image);
    YOSBOOL Expand(uint16_t id, YOSBOOL expand) override;
    using YWSTreeWindow::Expand;
    YOSBOOL IsExpanded(uint16_t id) override;
    YOSBOOL SetEditable(uint16_t id, YOSBOOL editable) override;
    YOSBOOL EditLabel(uint16_t id) override;
    uint16_t GetItemAt(float x, float y) override;
    bool IsGrid() const { return m_nKind == YWS_KIND_GRID; }
    bool IsTree() const { return m_nKind == YWS_KIND_TREE; }
    // Builds the widgets of a layout's GRID or TREE element (GTK thread) as
    // this control's; answers the outer widget to pack.
    GtkWidget* BuildGrid(const struct YWSGridColumns& columns);
    GtkWidget* BuildTree(bool editable);
    // A tree made by the factory, placed in its parent's client.
    void BuildPlacedTree(float x, float y, float width, float height);
    // What the views' signals bring (GTK thread).
    int OnListButton(GdkEventButton* event);
    int OnListMotion(GdkEventMotion* event);
    void OnListSized(int width, int height);
    void OnGridToggled(const char* path);
    void OnTreeEdited(const char* path, const char* text);
    void OnTreeEditingStarted();
    // The item operations of YWSWindow on a tree (any thread).
    YOSBOOL TreeDeleteItem(uint16_t id);
    YOSBOOL TreeRemoveAllItems();
    uint32_t TreeItemCount();
    uint16_t TreeSelection();
    YOSBOOL TreeSelect(uint16_t id);
    YOSBOOL TreeItemText(uint16_t id, YOSString** out);
    YOSBOOL TreeItemImage(uint16_t id, YGSBitmapImage** out);
    // The tree's item under a drop at (x, y) of its client for the 208 code,
    // shown as the drop row while the drag is over it; YWS_ID_NONE for
    // other windows.
    uint16_t DropItemAt(float x, float y, uint32_t code);
    // Layout control moves (YWSLayoutMoves.cpp).
    YOSBOOL GetControlLayout(YWSWindow* control, YWS_CONTROL_LAYOUT* out) override;
    YOSBOOL RemoveControl(YWSWindow* control) override;
    YOSBOOL InsertControl(const YWS_CONTROL_LAYOUT* record, YWSWindow* after) override;
    YOSBOOL UpdateLayout(uint32_t now) override;
    // Bars the user drags by a grip or title strip (YWSDrag.cpp): the grip
    // goes first on a toolbar, the strip wraps a dock window's title.
    void AddToolbarGrip(GtkWidget* toolbar);
    GtkWidget* MakeDragStrip(GtkWidget* title);
    // The toolbar items before the caller's (the grip).
    int ToolbarLeadingItems() const;

private:
    std::shared_ptr<struct YWSGridData> m_pGrid;
    std::shared_ptr<struct YWSTreeData> m_pTree;
    std::shared_ptr<struct YWSMovesData> m_pMoves; // a layout's controls taken out
};
