// Keys and focus of a layout's one-line edits and drop-downs, for owners
// that edit in place with them: Tab, Return and Escape reach the owner, and
// a key the owner acted on (moving the focus, hiding the control) is not
// acted on by GTK again.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <string>

#include "YDKCounted.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YWSKeys.h"
#include "YWSThreadRule.h"
#include "YWSWindowImpl.h"
#include "yws/YWSEditText.h"

namespace
{
gboolean ControlOnKey(GtkWidget*, GdkEventKey* event, gpointer data)
{
    return static_cast<YWSWindowImpl*>(data)->OnControlKey(event);
}

gboolean ControlOnFocus(GtkWidget*, GdkEventFocus* event, gpointer data)
{
    // A drop-down's open list holds the keyboard for the drop-down, and an
    // open menu of the program holds it for the control until it has closed:
    // the focus has not left it.
    YWSWindowImpl* window = static_cast<YWSWindowImpl*>(data);
    if (window->IsListOpen() || (event != nullptr && window->IsFocusChangeOfMenu(event->in != 0)))
        return FALSE;
    window->OnFocusChanged();
    return FALSE;
}

void ControlOnIsFocus(GObject*, GParamSpec*, gpointer data)
{
    static_cast<YWSWindowImpl*>(data)->OnFocusWidgetChanged();
}

// A drop-down takes the keyboard through the button GTK makes inside it.
void FindInnerButton(GtkWidget* widget, gpointer data)
{
    GtkWidget** found = static_cast<GtkWidget**>(data);
    if (*found == nullptr && GTK_IS_BUTTON(widget))
        *found = widget;
}

// The caret or the selection of a one-line edit moved.
void ControlOnSelection(GObject*, GParamSpec*, gpointer data)
{
    static_cast<YWSWindowImpl*>(data)->DispatchUserEvent(YWS_GROUP_TEXT, 1);
}

// A one-line edit's selection and text, holding its window.
class YWSEditTextImpl final : public YDKCounted<YWSEditText>
{
public:
    explicit YWSEditTextImpl(YWSWindowImpl* window) : m_pWindow(window) { m_pWindow->Retain(); }

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        if (out != nullptr && YOSIsEqualId(id, IID_YWSEditText))
        {
            Retain();
            *out = static_cast<YWSEditText*>(this);
            return 1;
        }
        return YDKQueryInterfaceOnly(this, id, out);
    }

    YOSBOOL GetTextSelection(int32_t* start, int32_t* end) override
    {
        return YWSOnGtkThread(L"GetTextSelection", [&]() -> YOSBOOL {
            GtkEditable* edit = _Edit();
            gint from = 0, to = 0;
            if (edit == nullptr)
                return 0;
            if (!gtk_editable_get_selection_bounds(edit, &from, &to))
                from = to = gtk_editable_get_position(edit);
            if (start != nullptr)
                *start = std::min(from, to);
            if (end != nullptr)
                *end = std::max(from, to);
            return 1;
        });
    }

    YOSBOOL GetTextRange(int32_t start, int32_t end, YOSString** out) override
    {
        if (out == nullptr)
            return 0;
        *out = nullptr;
        return YWSOnGtkThread(L"GetTextRange", [&]() -> YOSBOOL {
            GtkEditable* edit = _Edit();
            if (edit == nullptr || g_oObjectFactory.IsNull() || start < 0)
                return 0;
            gchar* utf8 = gtk_editable_get_chars(edit, start, end);
            const std::wstring text = YDKFromUTF8(utf8 != nullptr ? utf8 : "");
            g_free(utf8);
            return g_oObjectFactory->CreateString(text.c_str(), out);
        });
    }

    YOSBOOL ReplaceSelection(const wchar_t* text) override
    {
        return YWSOnGtkThread(L"ReplaceSelection", [&]() -> YOSBOOL {
            GtkEditable* edit = _Edit();
            if (edit == nullptr)
                return 0;
            gtk_editable_delete_selection(edit);
            const std::string utf8 = YDKToUTF8(text != nullptr ? text : L"");
            gint position = gtk_editable_get_position(edit);
            // GTK keeps the entry's limit: what does not fit is left out.
            gtk_editable_insert_text(edit, utf8.c_str(), static_cast<gint>(utf8.size()), &position);
            gtk_editable_set_position(edit, position);
            return 1;
        });
    }

private:
    ~YWSEditTextImpl() override { m_pWindow->Release(); }

    GtkEditable* _Edit() const
    {
        GtkWidget* widget = m_pWindow->IsDead() ? nullptr : m_pWindow->Control().widget;
        return widget != nullptr && GTK_IS_ENTRY(widget) ? GTK_EDITABLE(widget) : nullptr;
    }

    YWSWindowImpl* m_pWindow;
};

GtkWidget* InnerButton(GtkWidget* combo)
{
    GtkWidget* found = nullptr;
    if (GTK_IS_COMBO_BOX(combo))
        gtk_container_forall(GTK_CONTAINER(combo), FindInnerButton, &found);
    return found;
}
} // namespace

bool YWSWindowImpl::IsListOpen() const
{
    gboolean shown = FALSE;
    if (m_nKind == YWS_KIND_DROP_DOWN && m_control.widget != nullptr && GTK_IS_COMBO_BOX(m_control.widget))
        g_object_get(m_control.widget, "popup-shown", &shown, nullptr);
    return shown != FALSE;
}

bool YWSWindowImpl::IsFocusHeldByMenu() const
{
    // While a menu bar or pop-up menu is open it grabs the keyboard; the
    // window's focus widget gets the keys back when it closes (menu
    // commands such as Copy act on it meanwhile).
    GtkWidget* grab = gtk_grab_get_current();
    GtkWidget* focus = FocusWidget();
    return grab != nullptr && GTK_IS_MENU_SHELL(grab) && focus != nullptr && gtk_widget_is_focus(focus);
}

bool YWSWindowImpl::IsFocusChangeOfMenu(bool in)
{
    const bool lent = m_bFocusLentToMenu || m_bFocusKeptAfterMenu;
    if (in)
    {
        // Back to a control whose listeners never heard it go. Inside the
        // menu's grab the menu is still open; without a grab it is over.
        m_bFocusKeptAfterMenu = false;
        if (gtk_grab_get_current() == nullptr)
            m_bFocusLentToMenu = false;
        return lent;
    }
    if (IsFocusHeldByMenu())
    {
        m_bFocusLentToMenu = true;
        return true;
    }
    // As the menu closes, the end of its keyboard grab reaches GTK as one
    // more focus-out although the keyboard never left the window: keys still
    // come to this control, so an edit in it goes on after a menu command.
    m_bFocusLentToMenu = false;
    GtkWidget* focus = FocusWidget();
    m_bFocusKeptAfterMenu = lent && focus != nullptr && gtk_widget_is_focus(focus) && ToplevelHasInputFocus();
    return m_bFocusKeptAfterMenu;
}

void YWSWindowImpl::OnFocusWidgetChanged()
{
    // GTK, believing its window without the keyboard, tells a control kept
    // after a menu nothing when another control takes the focus: its
    // listeners hear it here.
    GtkWidget* focus = FocusWidget();
    if (!(m_bFocusLentToMenu || m_bFocusKeptAfterMenu) || focus == nullptr || gtk_widget_is_focus(focus))
        return;
    m_bFocusLentToMenu = m_bFocusKeptAfterMenu = false;
    OnFocusChanged();
}

bool YWSWindowImpl::IsFocusKeptAfterMenu() const
{
    GtkWidget* focus = FocusWidget();
    return m_bFocusKeptAfterMenu && focus != nullptr && gtk_widget_is_focus(focus) && ToplevelHasInputFocus();
}

bool YWSWindowImpl::ToplevelHasInputFocus() const
{
    GtkWidget* focus = FocusWidget();
    GtkWidget* top = focus != nullptr ? gtk_widget_get_toplevel(focus) : nullptr;
    if (top == nullptr || !GTK_IS_WINDOW(top) || top->window == nullptr)
        return false;
    Window xfocus = None;
    int revert = 0;
    XGetInputFocus(GDK_WINDOW_XDISPLAY(top->window), &xfocus, &revert);
    return xfocus == GDK_WINDOW_XID(top->window);
}

GtkWidget* YWSWindowImpl::FocusWidget() const
{
    if (m_nKind == YWS_KIND_DROP_DOWN && m_control.widget != nullptr)
        if (GtkWidget* button = InnerButton(m_control.widget))
            return button;
    return m_pClient;
}

void YWSWindowImpl::ConnectControlInput()
{
    GtkWidget* widget = FocusWidget();
    if (widget == nullptr)
        return;
    gtk_widget_add_events(widget, GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK | GDK_FOCUS_CHANGE_MASK);
    g_signal_connect(widget, "key-press-event", G_CALLBACK(ControlOnKey), this);
    g_signal_connect(widget, "key-release-event", G_CALLBACK(ControlOnKey), this);
    g_signal_connect(widget, "focus-in-event", G_CALLBACK(ControlOnFocus), this);
    g_signal_connect(widget, "focus-out-event", G_CALLBACK(ControlOnFocus), this);
    g_signal_connect(widget, "notify::is-focus", G_CALLBACK(ControlOnIsFocus), this);
    if (GTK_IS_ENTRY(widget))
    {
        g_signal_connect(widget, "notify::cursor-position", G_CALLBACK(ControlOnSelection), this);
        g_signal_connect(widget, "notify::selection-bound", G_CALLBACK(ControlOnSelection), this);
    }
}

YOSBOOL YWSWindowImpl::QueryEditText(void** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    const bool entry = YWSOnGtkThread(L"QueryInterface", [&]() -> bool {
        return !IsDead() && m_control.widget != nullptr && GTK_IS_ENTRY(m_control.widget);
    });
    if (!entry)
        return 0;
    *out = static_cast<YWSEditText*>(new YWSEditTextImpl(this));
    return 1;
}

int YWSWindowImpl::OnControlKey(GdkEventKey* event)
{
    const uint8_t code = YWSKeyCode(event->keyval);
    if (code == 0 || m_bClosing || m_bDead.load())
        return FALSE;
    const int before = m_nInputChanges;
    Retain();
    DispatchKey(code, event->type == GDK_KEY_PRESS);
    const bool taken = m_bDead.load() || m_bClosing || m_nInputChanges != before;
    Release();
    return taken ? TRUE : FALSE;
}
