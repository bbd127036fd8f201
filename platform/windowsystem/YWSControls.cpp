// The operations of windows built from layouts: dialogs (DoModal, EndDialog),
// finding controls, and what each kind of control answers to.
#include <gtk/gtk.h>


#include <algorithm>

#include "YDKGlobals.h"
#include "YDKGdkPixbuf.h"
#include "YDKPlatform.h"
#include "YWSMonitors.h"
#include "YWSThreadRule.h"
#include "YWSItemControls.h"
#include "YWSWindowImpl.h"
#include "YWSWindowSystemImpl.h"

namespace
{
// One pending reselection, made by SetTextSelection while a typed change is still being told. It
// carries the window and the range from that call to ControlsSelectAgain, and
// ControlsSelectionDone frees it.
struct ControlsSelection
{
    // The reference is taken by SetTextSelection before the idle source is added, so the window
    // object outlives the wait even if it is destroyed meanwhile.
    YWSWindowImpl* window; // retained
    int32_t start;
    int32_t end;
};

// Runs once from the main loop, after GTK has finished the key press and put its own caret down,
// and sets the wanted range over it.
gboolean ControlsSelectAgain(gpointer data)
{
    const ControlsSelection* selection = static_cast<ControlsSelection*>(data);
    // The window may have died between the request and this call. The retained object can still be
    // asked, but its widget must not be touched then.
    GtkWidget* widget = selection->window->IsDead() ? nullptr : selection->window->Control().widget;
    if (widget != nullptr && GTK_IS_ENTRY(widget))
    {
        // A call's selection raises no 176/1.
        ++selection->window->Control().quiet;
        gtk_editable_select_region(GTK_EDITABLE(widget), selection->start, selection->end);
        --selection->window->Control().quiet;
    }
    // FALSE makes this a one-shot source: GLib removes it and then calls ControlsSelectionDone.
    return FALSE;
}

// The source's destroy notify. GLib calls it when the source goes away, whether or not the
// callback ever ran, so the reference and the allocation are given back here and not in
// ControlsSelectAgain.
void ControlsSelectionDone(gpointer data)
{
    ControlsSelection* selection = static_cast<ControlsSelection*>(data);
    selection->window->Release();
    delete selection;
}

// Columns of a drop-down's list.
enum
{
    // These are the column numbers passed to GTK together with a gint, a UTF-8 string and a
    // GdkPixbuf. Their order has to match the column types of the store, since GTK reads each
    // variadic value by its column's type.
    kItemId,
    kItemText,
    kItemImage,
};

// Keeps a call's change of a control from passing as the user's.
struct QuietControl
{
    // GTK emits its change signals inside the setter, so raising the count for the length of a
    // scope covers them; DispatchUserRecord and OnButtonClicked send nothing while it is above 0.
    // It is a count and not a flag so that scopes can nest: an inner one ending leaves the outer
    // one still quiet.
    explicit QuietControl(YWSControlData& data) : control(data) { ++control.quiet; }
    ~QuietControl() { --control.quiet; }
    YWSControlData& control;
};
} // namespace

// The caller owns the returned reference and drops it once GTK has taken its own. A null image
// gives null, which the callers use to show no picture.
GdkPixbuf* YWSPixbuf(YGSBitmapImage* image)
{
    if (image == nullptr)
        return nullptr;
    return YDKImageToGdkPixbuf(image);
}

// The gate of operations that fit one kind of control: the window must be usable, have a widget
// and be of the given kind. A mismatch is logged with the operation's name, and the caller then
// returns its failure value.
bool YWSWindowImpl::_IsControl(const wchar_t* operation, uint32_t kind)
{
    if (!_Usable(operation))
        return false;
    if (m_control.widget != nullptr && m_nKind == kind)
        return true;
    YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"%ls on window %u, which is no control of that kind",
            operation, static_cast<unsigned>(m_nId));
    return false;
}

// Picks the setter by the widget's GTK type and not by the window's kind. Check boxes and radio
// buttons are GtkButtons too and take the button branch. A drop-down has no branch here and gives
// false, although _GetControlText can read one.
bool YWSWindowImpl::_SetControlText(const std::wstring& text)
{
    GtkWidget* widget = m_control.widget;
    if (widget == nullptr)
        return false;
    const std::string utf8 = YDKToUTF8(text.c_str());
    // Setting the text of an entry or a text buffer raises the same change signal as typing, so
    // the whole chain below runs quiet.
    QuietControl quiet(m_control);
    if (GTK_IS_LABEL(widget))
        gtk_label_set_text(GTK_LABEL(widget), utf8.c_str());
    else if (GTK_IS_ENTRY(widget))
        gtk_entry_set_text(GTK_ENTRY(widget), utf8.c_str());
    else if (GTK_IS_TEXT_VIEW(widget))
        gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(widget)), utf8.c_str(), -1);
    else if (GTK_IS_BUTTON(widget))
        gtk_button_set_label(GTK_BUTTON(widget), utf8.c_str());
    else if (GTK_IS_FRAME(widget))
        gtk_frame_set_label(GTK_FRAME(widget), utf8.c_str());
    else if (GTK_IS_PROGRESS_BAR(widget))
        gtk_progress_bar_set_text(GTK_PROGRESS_BAR(widget), utf8.c_str());
    else
        return false;
    return true;
}

// Gives false, with the output untouched, when the widget is of a type without text. A widget that
// has a text but none set, such as a button without a label, gives true and an empty string.
bool YWSWindowImpl::_GetControlText(std::wstring* text)
{
    GtkWidget* widget = m_control.widget;
    if (widget == nullptr)
        return false;
    // Two pointers because of ownership: labels, entries, buttons and frames lend their string,
    // while the text buffer and the list model hand out a copy. Only a copy is also put in the
    // second pointer.
    const char* utf8 = nullptr;
    gchar* owned = nullptr;
    if (GTK_IS_LABEL(widget))
        utf8 = gtk_label_get_text(GTK_LABEL(widget));
    else if (GTK_IS_ENTRY(widget))
        utf8 = gtk_entry_get_text(GTK_ENTRY(widget));
    else if (GTK_IS_TEXT_VIEW(widget))
    {
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(widget));
        GtkTextIter start;
        GtkTextIter end;
        gtk_text_buffer_get_bounds(buffer, &start, &end);
        utf8 = owned = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
    }
    else if (GTK_IS_BUTTON(widget))
        utf8 = gtk_button_get_label(GTK_BUTTON(widget));
    else if (GTK_IS_FRAME(widget))
        utf8 = gtk_frame_get_label(GTK_FRAME(widget));
    else if (GTK_IS_COMBO_BOX(widget))
    {
        // The chosen item's text; empty without a choice.
        GtkTreeIter iter;
        if (gtk_combo_box_get_active_iter(GTK_COMBO_BOX(widget), &iter))
            gtk_tree_model_get(gtk_combo_box_get_model(GTK_COMBO_BOX(widget)), &iter, kItemText, &owned, -1);
        utf8 = owned;
    }
    else
        return false;
    *text = YDKFromUTF8(utf8 != nullptr ? utf8 : "");
    // The text has been converted by now, so the copy can go. For a lent string this pointer is
    // still null, which g_free accepts.
    g_free(owned);
    return true;
}

// For events that need no more than a group and a code. ControlOnSelection sends caret moves this
// way, so those caused by a call such as SetTextSelection are dropped by the quiet count.
void YWSWindowImpl::DispatchUserEvent(uint32_t group, uint32_t code)
{
    YWS_EVENT_RECORD record = YWSMakeEventRecord(m_pSystem->GetEventType(), group, code, this);
    DispatchUserRecord(record);
}

// Tells the control's own listeners first and then those of the layout's root, so a dialog can
// hear its controls without listening to each one. Nothing is sent during a call's own change or
// once the window is closing.
void YWSWindowImpl::DispatchUserRecord(YWS_EVENT_RECORD& record)
{
    if (m_control.quiet > 0 || m_bClosing)
        return;
    // A listener may destroy the window or drop the last outside reference to it; this one keeps
    // the members readable until the end. The root is held for the same reason around its own
    // dispatch.
    Retain();
    // The root hears what the control heard, answers included.
    const YWS_EVENT_RECORD original = record;
    Dispatch(record);
    YWSWindowImpl* root = m_pLayoutRoot;
    if (root != nullptr && root != this && !root->IsDead())
    {
        root->Retain();
        YWS_EVENT_RECORD copy = original;
        root->Dispatch(copy, this);
        root->Release();
    }
    Release();
}

// Sends the button's command to the button and then to the layout's root, where it may also end
// the dialog.
void YWSWindowImpl::OnButtonClicked()
{
    if (m_control.quiet > 0 || m_bClosing)
        return;
    Retain();
    // Read before any listener runs, so the test for OK and Cancel below uses the command the
    // click was sent with, even if a listener changes the button's command.
    const uint16_t command = m_control.command;
    YWS_EVENT_RECORD record = YWSMakeEventRecord(m_pSystem->GetEventType(), YWS_GROUP_PAINT, YWS_EVENT_COMMAND, this);
    record.command.command = command;
    Dispatch(record);
    YWSWindowImpl* root = m_pLayoutRoot;
    if (root != nullptr && root != this && !root->IsDead())
    {
        root->Retain();
        YWS_EVENT_RECORD copy = record;
        root->Dispatch(copy, this);
        // OK and Cancel end a running dialog unless a listener ended it already.
        if ((command == YWS_ID_OK || command == YWS_ID_CANCEL) && root->m_pLoop != nullptr && !root->m_bEnded)
            root->EndDialog(command);
        // Released only after the test above, because the root's listeners may have let go of the
        // dialog, and m_pLoop and m_bEnded are read after they ran. Once ended, m_pLoop stays set
        // until _RunDialog gets control back, so m_bEnded is what keeps a listener's own result
        // from being overwritten: after its EndDialog(5) on an OK click, the result stays 5.
        root->Release();
    }
    Release();
}

// Finds a descendant by exact name. The result carries a reference that the caller must release;
// on failure the output is null. An empty or null name finds nothing.
YOSBOOL YWSWindowImpl::GetControl(const wchar_t* name, YOSBOOL recursive, YWSWindow** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    const std::wstring wanted = name != nullptr ? name : L"";
    return YWSOnGtkThread(L"GetControl", [&]() -> YOSBOOL {
        if (!_Usable(L"GetControl", false) || wanted.empty())
            return 0;
        // Breadth first: a control of this layout before one of a panel in it.
        std::vector<YWSWindowImpl*> level = m_children;
        // Each pass looks at one whole depth and then collects the children of it. With recursive
        // 0 the search stops after the direct children.
        while (!level.empty())
        {
            for (YWSWindowImpl* child : level)
            {
                if (!child->IsDead() && child->m_name == wanted)
                {
                    child->Retain();
                    *out = child;
                    return 1;
                }
            }
            if (recursive == 0)
                break;
            std::vector<YWSWindowImpl*> next;
            for (YWSWindowImpl* child : level)
                next.insert(next.end(), child->m_children.begin(), child->m_children.end());
            level.swap(next);
        }
        return 0;
    });
}

// Done once per dialog, before it is first shown: tells the listeners to initialize it, ties it to
// the owner and chooses its place. _RunDialog skips it on later runs, so the dialog then keeps the
// position it has.
void YWSWindowImpl::_PrepareFirstShow(YWSWindowImpl* owner)
{
    // Set before the listeners run, so that a nested call coming from the initialize event does
    // not start the preparation again.
    m_bPrepared = true;
    Retain();
    // Sent before the size is asked for below, so that texts and items filled in by the listeners
    // count towards the natural size the centring uses.
    Dispatch(YWS_GROUP_WINDOW, YWS_EVENT_INITIALIZE);
    // The listeners may have destroyed the window in the initialize event; nothing is left to
    // place then.
    if (m_bDead.load() || m_pOuter == nullptr || !GTK_IS_WINDOW(m_pOuter))
    {
        Release();
        return;
    }
    GtkWindow* window = GTK_WINDOW(m_pOuter);
    GtkWidget* top = owner != nullptr && !owner->IsDead() ? owner->_TopLevelWidget() : nullptr;
    if (top != nullptr && GTK_IS_WINDOW(top))
        gtk_window_set_transient_for(window, GTK_WINDOW(top));
    // Made with position and size 0: its natural size, centred on the parent
    // or on the monitor under the pointer.
    if (m_fX == 0 && m_fY == 0 && m_fWidth <= 0 && m_fHeight <= 0)
    {
        // Only the position is set from this size. For example, a 200x100 dialog over a parent at
        // (100, 100) of 400x300 goes to x = 100 + (400 - 200) / 2 = 200 and y = 100 + (300 - 100)
        // / 2 = 200.
        GtkRequisition size{0, 0};
        gtk_widget_size_request(m_pOuter, &size);
        GdkRectangle area{0, 0, 0, 0};
        GtkWindow* parent = gtk_window_get_transient_for(window);
        // A parent without a GdkWindow has no place on the screen yet, so the pointer's monitor is
        // used as if there were no parent.
        if (parent != nullptr && gtk_widget_get_window(GTK_WIDGET(parent)) != nullptr)
        {
            gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(parent)), &area.x, &area.y);
            gtk_window_get_size(parent, &area.width, &area.height);
        }
        else
        {
            GdkScreen* screen = gtk_window_get_screen(window);
            YWSMonitorGeometry(screen, YWSPointerMonitor(screen), &area);
        }
        // The offset is held at 0 or more, so a dialog larger than the area starts at the area's
        // corner and not to the left of it or above it.
        int x = area.x + std::max(0, (area.width - size.width) / 2);
        int y = area.y + std::max(0, (area.height - size.height) / 2);
        // A parent narrower than the dialog near the screen's edge (a side
        // bar) would push it off the monitor: it stays on the parent's one.
        GdkScreen* screen = gtk_window_get_screen(window);
        GdkRectangle monitor{0, 0, 0, 0};
        YWSMonitorGeometry(screen,
                           gdk_screen_get_monitor_at_point(screen, area.x + area.width / 2, area.y + area.height / 2),
                           &monitor);
        if (monitor.width > 0 && monitor.height > 0)
        {
            // For example, a 300 wide dialog over a 60 wide parent at x = 1860 on a 1920 wide
            // monitor starts with x = 1860; the inner min brings it to 1920 - 300 = 1620. The
            // outer max is applied last, so a dialog larger than the monitor keeps its top left
            // corner visible.
            x = std::max(monitor.x, std::min(x, monitor.x + monitor.width - size.width));
            y = std::max(monitor.y, std::min(y, monitor.y + monitor.height - size.height));
        }
        gtk_window_move(window, x, y);
        // Keeps the window's recorded position the same as the one just given to GTK.
        m_fX = static_cast<float>(x);
        m_fY = static_cast<float>(y);
    }
    Release();
}

// Shows the dialog modally and runs a nested main loop until EndDialog quits it, then hides the
// window without destroying it, so that it can be run again. The result is YWS_RESULT_CANCEL when
// the dialog was dead before it could run.
uint32_t YWSWindowImpl::_RunDialog(YWSWindowImpl* owner)
{
    // One loop per dialog: a second run would replace m_pLoop, and EndDialog could then no longer
    // reach the first loop.
    if (m_pLoop != nullptr)
    {
        YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"DoModal on dialog %u: running already",
                static_cast<unsigned>(m_nId));
        return 0;
    }
    Retain();
    if (!m_bPrepared)
        _PrepareFirstShow(owner);
    else if (owner != nullptr && !owner->IsDead() && owner->_TopLevelWidget() != nullptr &&
             GTK_IS_WINDOW(owner->_TopLevelWidget()))
        gtk_window_set_transient_for(GTK_WINDOW(m_pOuter), GTK_WINDOW(owner->_TopLevelWidget()));
    uint32_t result = YWS_RESULT_CANCEL;
    if (!m_bDead.load() && m_pOuter != nullptr)
    {
        // A listener may have called EndDialog during the initialize event, before there was a
        // loop to quit. The dialog is then never shown, and the result given there is returned.
        if (!m_bEnded)
        {
            gtk_window_set_modal(GTK_WINDOW(m_pOuter), TRUE);
            _Redecorate();
            gtk_widget_show(m_pOuter);
            m_pLoop = g_main_loop_new(nullptr, FALSE);
            GMainLoop* loop = m_pLoop;
            // GTK's event handling takes the GDK lock itself for each event, and the lock is not
            // recursive by default. Holding it through the nested loop would block the first event
            // for good, so it is given up before the loop and taken again after it.
            gdk_threads_leave();
            g_main_loop_run(loop);
            gdk_threads_enter();
            g_main_loop_unref(loop);
            m_pLoop = nullptr;
        }
        result = m_nResult;
        // Asked again because the loop ran arbitrary listeners, which may have destroyed the
        // window.
        if (m_pOuter != nullptr && !m_bDead.load())
        {
            gtk_window_set_modal(GTK_WINDOW(m_pOuter), FALSE);
            gtk_widget_hide(m_pOuter);
        }
    }
    // Cleared for the next run, which would otherwise take the dialog as ended and return at once.
    m_bEnded = false;
    // A destroy put off while the dialog was running is carried out here, with the loop gone and
    // the result already copied. The flag is cleared first, and the reference taken at the start
    // still holds the object during the call.
    if (m_bDestroyAfterRun)
    {
        m_bDestroyAfterRun = false;
        RequestDestroy();
    }
    Release();
    return result;
}

// Records the result and asks the loop to stop; the hiding happens in _RunDialog once the loop
// returns. If another dialog was opened from this one and still runs, that inner loop has to
// return first.
YOSBOOL YWSWindowImpl::EndDialog(uint32_t result)
{
    return YWSOnGtkThread(L"EndDialog", [&]() -> YOSBOOL {
        if (!_Usable(L"EndDialog", false))
            return 0;
        if (m_nKind != YWS_KIND_DIALOG)
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"EndDialog on window %u, which is no dialog",
                    static_cast<unsigned>(m_nId));
            return 0;
        }
        m_nResult = result;
        m_bEnded = true;
        if (m_pLoop != nullptr)
            g_main_loop_quit(m_pLoop);
        return 1;
    });
}

// Makes a button answer to Return. The search goes breadth first through the whole layout and
// skips dead windows together with what is in them.
YOSBOOL YWSWindowImpl::SetDefaultButton(uint16_t item)
{
    return YWSOnGtkThread(L"SetDefaultButton", [&]() -> YOSBOOL {
        if (!_Usable(L"SetDefaultButton", false))
            return 0;
        if (m_nKind != YWS_KIND_DIALOG || m_pOuter == nullptr || !GTK_IS_WINDOW(m_pOuter))
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"SetDefaultButton on window %u, which is no dialog",
                    static_cast<unsigned>(m_nId));
            return 0;
        }
        // The button of that id first, else the first sending it as its command.
        YWSWindowImpl* byCommand = nullptr;
        YWSWindowImpl* found = nullptr;
        std::vector<YWSWindowImpl*> level = m_children;
        while (!level.empty() && found == nullptr)
        {
            // The next depth is gathered while this one is searched. A match by id stops
            // everything, while a match by command is only remembered, because a button deeper
            // down may still have the id itself.
            std::vector<YWSWindowImpl*> next;
            for (YWSWindowImpl* child : level)
            {
                if (child->IsDead())
                    continue;
                if (child->m_nKind == YWS_KIND_BUTTON && child->m_control.widget != nullptr &&
                    GTK_IS_BUTTON(child->m_control.widget))
                {
                    if (child->m_nId == item)
                    {
                        found = child;
                        break;
                    }
                    if (byCommand == nullptr && child->m_control.command == item)
                        byCommand = child;
                }
                next.insert(next.end(), child->m_children.begin(), child->m_children.end());
            }
            level.swap(next);
        }
        if (found == nullptr)
            found = byCommand;
        if (found == nullptr)
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"SetDefaultButton: dialog %u has no button %u",
                    static_cast<unsigned>(m_nId), static_cast<unsigned>(item));
            return 0;
        }
        // GTK accepts only a widget marked as able to be the default, so the mark comes before the
        // call that sets it.
        gtk_widget_set_can_default(found->m_control.widget, TRUE);
        gtk_window_set_default(GTK_WINDOW(m_pOuter), found->m_control.widget);
        return 1;
    });
}

// Sets a check box or another toggle; every state other than 0 counts as checked, so after
// SetCheck(2) GetCheck gives 1.
YOSBOOL YWSWindowImpl::SetCheck(uint32_t state)
{
    if (m_nKind == YWS_KIND_IMAGE_BUTTON)
        return ButtonSetCheck(state);
    return YWSOnGtkThread(L"SetCheck", [&]() -> YOSBOOL {
        if (!_Usable(L"SetCheck") || m_control.widget == nullptr || !GTK_IS_TOGGLE_BUTTON(m_control.widget))
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"SetCheck on window %u, which has no check state",
                    static_cast<unsigned>(m_nId));
            return 0;
        }
        // GTK emits its clicked and toggled signals for a changed state set by a call as well;
        // quiet keeps that from being sent on as a user's click.
        QuietControl quiet(m_control);
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(m_control.widget), state != 0 ? TRUE : FALSE);
        return 1;
    });
}

uint32_t YWSWindowImpl::GetCheck()
{
    if (m_nKind == YWS_KIND_IMAGE_BUTTON)
        return ButtonGetCheck();
    return YWSOnGtkThread(L"GetCheck", [&]() -> uint32_t {
        if (m_bDead.load() || m_control.widget == nullptr || !GTK_IS_TOGGLE_BUTTON(m_control.widget))
            return 0;
        return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(m_control.widget)) ? 1 : 0;
    });
}

// The largest index is cut down to the item count by the insert, which puts the item at the end.
YOSBOOL YWSWindowImpl::AppendItem(uint16_t id, const wchar_t* text, YGSBitmapImage* image)
{
    return InsertItem(0xFFFFFFFFu, id, text, image);
}

// Adds an item to a list control and keeps two lists in step: row n of the GTK store belongs to
// the id at place n of m_control.items. The other item calls find rows by that place, so both must
// change together. Toolbars and menus have their own versions.
YOSBOOL YWSWindowImpl::InsertItem(uint32_t index, uint16_t id, const wchar_t* text, YGSBitmapImage* image)
{
    if (IsToolbar())
        return ToolbarInsertItem(index, id, text, image);
    if (IsMenu())
        return MenuInsertItem(index, id, text, image);
    return YWSOnGtkThread(L"InsertItem", [&]() -> YOSBOOL {
        if (!_IsControl(L"InsertItem", YWSItemKind(m_nKind)))
            return 0;
        // Ids have to be unique, because deleting and selecting look up the first match.
        // YWS_ID_NONE is refused since GetSelection returns it for no choice.
        if (id == YWS_ID_NONE || std::find(m_control.items.begin(), m_control.items.end(), id) != m_control.items.end())
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"InsertItem %u on drop-down %u: %ls",
                    static_cast<unsigned>(id), static_cast<unsigned>(m_nId),
                    id == YWS_ID_NONE ? L"not an item id" : L"the id is in the list already");
            return 0;
        }
        // With 3 items, index 1 stays 1, while 7 or 0xFFFFFFFF becomes 3, the place after the
        // last.
        const uint32_t position = std::min<uint32_t>(index, static_cast<uint32_t>(m_control.items.size()));
        QuietControl quiet(m_control);
        GtkListStore* store = YWSItemStore(m_control.widget);
        GdkPixbuf* pixbuf = YWSPixbuf(image);
        GtkTreeIter iter;
        gtk_list_store_insert_with_values(store, &iter, static_cast<gint>(position), kItemId, static_cast<gint>(id),
                                          kItemText, YDKToUTF8(text != nullptr ? text : L"").c_str(), kItemImage,
                                          pixbuf, -1);
        // The store has taken its own reference to the picture, so the one from YWSPixbuf is
        // dropped.
        if (pixbuf != nullptr)
            g_object_unref(pixbuf);
        m_control.items.insert(m_control.items.begin() + position, id);
        return 1;
    });
}

// Removes the item's row and its id. An id that is not in the list gives 0 without a log entry.
YOSBOOL YWSWindowImpl::DeleteItem(uint16_t id)
{
    if (IsTree())
        return TreeDeleteItem(id);
    if (IsMenu())
        return MenuDeleteItem(id);
    return YWSOnGtkThread(L"DeleteItem", [&]() -> YOSBOOL {
        if (!_IsControl(L"DeleteItem", YWSItemKind(m_nKind)))
            return 0;
        const auto found = std::find(m_control.items.begin(), m_control.items.end(), id);
        if (found == m_control.items.end())
            return 0;
        // Removing the chosen row changes the selection, which GTK tells like a choice of the
        // user.
        QuietControl quiet(m_control);
        GtkTreeModel* model = GTK_TREE_MODEL(YWSItemStore(m_control.widget));
        GtkTreeIter iter;
        if (gtk_tree_model_iter_nth_child(model, &iter, nullptr, static_cast<gint>(found - m_control.items.begin())))
            gtk_list_store_remove(GTK_LIST_STORE(model), &iter);
        // Comes last: the row's index is worked out from this iterator, and erasing makes the
        // iterator invalid.
        m_control.items.erase(found);
        return 1;
    });
}

// Empties the store and the id list together, so that later inserts again start with matching
// places. Losing the chosen row is not told as a user's choice.
YOSBOOL YWSWindowImpl::RemoveAllItems()
{
    if (IsTree())
        return TreeRemoveAllItems();
    if (IsMenu())
        return MenuRemoveAllItems();
    return YWSOnGtkThread(L"RemoveAllItems", [&]() -> YOSBOOL {
        if (!_IsControl(L"RemoveAllItems", YWSItemKind(m_nKind)))
            return 0;
        QuietControl quiet(m_control);
        gtk_list_store_clear(YWSItemStore(m_control.widget));
        m_control.items.clear();
        return 1;
    });
}

uint32_t YWSWindowImpl::GetItemCount()
{
    if (IsTree())
        return TreeItemCount();
    if (IsMenu())
        return MenuItemCount();
    return YWSOnGtkThread(L"GetItemCount", [&]() -> uint32_t {
        return _IsControl(L"GetItemCount", YWSItemKind(m_nKind)) ? static_cast<uint32_t>(m_control.items.size()) : 0;
    });
}

// Turns the active row into its id through the parallel list. A negative row means no choice, and
// a row outside the list gives YWS_ID_NONE too.
uint16_t YWSWindowImpl::GetSelection()
{
    if (IsTree())
        return TreeSelection();
    return YWSOnGtkThread(L"GetSelection", [&]() -> uint16_t {
        if (!_IsControl(L"GetSelection", YWSItemKind(m_nKind)))
            return YWS_ID_NONE;
        const gint active = YWSItemActive(m_control.widget);
        return active >= 0 && static_cast<size_t>(active) < m_control.items.size() ? m_control.items[active]
                                                                                   : YWS_ID_NONE;
    });
}

// YWS_ID_NONE clears the choice by passing -1 as the row. An unknown id returns 0 and leaves the
// present choice as it is. The listeners hear neither case.
YOSBOOL YWSWindowImpl::SetSelection(uint16_t id)
{
    if (IsTree())
        return TreeSelect(id);
    return YWSOnGtkThread(L"SetSelection", [&]() -> YOSBOOL {
        if (!_IsControl(L"SetSelection", YWSItemKind(m_nKind)))
            return 0;
        gint index = -1;
        if (id != YWS_ID_NONE)
        {
            const auto found = std::find(m_control.items.begin(), m_control.items.end(), id);
            if (found == m_control.items.end())
                return 0;
            index = static_cast<gint>(found - m_control.items.begin());
        }
        QuietControl quiet(m_control);
        YWSItemSetActive(m_control.widget, index);
        return 1;
    });
}

// Applies to one-line edits; a multi-line one returns 0. A limit of 0 means no limit to GTK, and
// 65535 is the largest it takes.
YOSBOOL YWSWindowImpl::SetTextLimit(uint32_t limit)
{
    return YWSOnGtkThread(L"SetTextLimit", [&]() -> YOSBOOL {
        if (!_IsControl(L"SetTextLimit", YWS_KIND_EDIT))
            return 0;
        if (!GTK_IS_ENTRY(m_control.widget))
            return 0;
        // GTK cuts a text that is already longer than the new limit, and that change is not the
        // user's.
        QuietControl quiet(m_control);
        gtk_entry_set_max_length(GTK_ENTRY(m_control.widget), static_cast<gint>(std::min<uint32_t>(limit, 65535)));
        return 1;
    });
}

// Offsets count characters, and a negative end means the end of the text. Rich edits have their
// own version, and the one-line and multi-line edits go through different GTK calls below.
YOSBOOL YWSWindowImpl::SetTextSelection(int32_t start, int32_t end)
{
    return YWSOnGtkThread(L"SetTextSelection", [&]() -> YOSBOOL {
        if (!_IsControl(L"SetTextSelection", IsRichEdit() ? YWS_KIND_RICH_EDIT : YWS_KIND_EDIT))
            return 0;
        if (IsRichEdit())
            return RichEditSelect(start, end);
        if (GTK_IS_ENTRY(m_control.widget))
        {
            {
                QuietControl quiet(m_control);
                gtk_editable_select_region(GTK_EDITABLE(m_control.widget), start, end);
            }
            // A listener of the user's typing: GTK puts the caret after the
            // typed text once the change is told, so the range is set again
            // before the next input.
            if (m_control.changing > 0)
            {
                // This reference belongs to the queued ControlsSelection and is released by
                // ControlsSelectionDone. The high priority puts the callback ahead of GDK's
                // events, which run at default priority.
                Retain();
                g_idle_add_full(G_PRIORITY_HIGH, &ControlsSelectAgain, new ControlsSelection{this, start, end},
                                &ControlsSelectionDone);
            }
            return 1;
        }
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(m_control.widget));
        GtkTextIter from;
        GtkTextIter to;
        gtk_text_buffer_get_iter_at_offset(buffer, &from, std::max(0, start));
        gtk_text_buffer_get_iter_at_offset(buffer, &to, end < 0 ? -1 : end);
        // The first iterator gets the caret and the second the other end of the selection, so
        // after a selection of 2 to 5 the caret stands at 2.
        gtk_text_buffer_select_range(buffer, &from, &to);
        return 1;
    });
}

// Stops the user's typing and leaves the text selectable. Rich edits are handled first because the
// check for YWS_KIND_EDIT below would log and refuse them.
YOSBOOL YWSWindowImpl::SetReadOnly(YOSBOOL readOnly)
{
    return YWSOnGtkThread(L"SetReadOnly", [&]() -> YOSBOOL {
        // Rich edits too: the user's typing, not the program's calls.
        if (m_nKind == YWS_KIND_RICH_EDIT && !m_bDead.load() && m_control.widget != nullptr &&
            GTK_IS_TEXT_VIEW(m_control.widget))
        {
            gtk_text_view_set_editable(GTK_TEXT_VIEW(m_control.widget), readOnly == 0);
            return 1;
        }
        if (!_IsControl(L"SetReadOnly", YWS_KIND_EDIT))
            return 0;
        if (GTK_IS_ENTRY(m_control.widget))
            gtk_editable_set_editable(GTK_EDITABLE(m_control.widget), readOnly == 0);
        else
            gtk_text_view_set_editable(GTK_TEXT_VIEW(m_control.widget), readOnly == 0);
        return 1;
    });
}

// A progress bar takes percent, and larger values count as 100: 40 sets the fraction 0.4 and 250
// sets 1.0. A slider gets the same bits as a signed number, so 0xFFFFFFFF reaches it as -1.
YOSBOOL YWSWindowImpl::SetValue(uint32_t value)
{
    if (m_nKind == YWS_KIND_SLIDER)
        return SetSliderPosition(static_cast<int32_t>(value));
    return YWSOnGtkThread(L"SetValue", [&]() -> YOSBOOL {
        if (!_IsControl(L"SetValue", YWS_KIND_PROGRESS))
            return 0;
        gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(m_control.widget), std::min<uint32_t>(value, 100) / 100.0);
        return 1;
    });
}

uint32_t YWSWindowImpl::GetValue()
{
    if (m_nKind == YWS_KIND_SLIDER)
        return static_cast<uint32_t>(GetSliderPosition());
    return YWSOnGtkThread(L"GetValue", [&]() -> uint32_t {
        if (!_IsControl(L"GetValue", YWS_KIND_PROGRESS))
            return 0;
        // The 0.5 rounds to the nearest percent, as the cast alone cuts off: 0.29 * 100.0 comes
        // out just below 29 and would read back as 28.
        return static_cast<uint32_t>(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(m_control.widget)) * 100.0 + 0.5);
    });
}

// Shows a picture in a layout's button or in an image control; a null image takes the present one
// away. GTK keeps its own reference to the pixbuf, so both branches drop theirs.
YOSBOOL YWSWindowImpl::SetImage(YGSBitmapImage* image)
{
    return YWSOnGtkThread(L"SetImage", [&]() -> YOSBOOL {
        // A layout's button shows the picture beside its text.
        if (m_nKind == YWS_KIND_BUTTON && !m_bDead.load() && m_control.widget != nullptr &&
            GTK_IS_BUTTON(m_control.widget))
        {
            GdkPixbuf* pixbuf = YWSPixbuf(image);
            gtk_button_set_image(GTK_BUTTON(m_control.widget),
                                 pixbuf != nullptr ? gtk_image_new_from_pixbuf(pixbuf) : nullptr);
            if (pixbuf != nullptr)
                g_object_unref(pixbuf);
            return 1;
        }
        if (!_IsControl(L"SetImage", YWS_KIND_IMAGE))
            return 0;
        GdkPixbuf* pixbuf = YWSPixbuf(image);
        gtk_image_set_from_pixbuf(GTK_IMAGE(m_control.widget), pixbuf);
        if (pixbuf != nullptr)
            g_object_unref(pixbuf);
        return 1;
    });
}
