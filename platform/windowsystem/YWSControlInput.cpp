// Keys and focus of a layout's one-line edits and drop-downs, for owners
// that edit in place with them: Tab, Return and Escape reach the owner, and
// a key the owner acted on (moving the focus, hiding the control) is not
// acted on by GTK again.
#include <gtk/gtk.h>

#include "YWSKeys.h"
#include "YWSWindowImpl.h"

namespace
{
gboolean ControlOnKey(GtkWidget*, GdkEventKey* event, gpointer data)
{
    return static_cast<YWSWindowImpl*>(data)->OnControlKey(event);
}

gboolean ControlOnFocus(GtkWidget*, GdkEventFocus*, gpointer data)
{
    // A drop-down's open list holds the keyboard for the drop-down: the
    // focus has not left it.
    YWSWindowImpl* window = static_cast<YWSWindowImpl*>(data);
    if (!window->IsListOpen())
        window->OnFocusChanged();
    return FALSE;
}

// A drop-down takes the keyboard through the button GTK makes inside it.
void FindInnerButton(GtkWidget* widget, gpointer data)
{
    GtkWidget** found = static_cast<GtkWidget**>(data);
    if (*found == nullptr && GTK_IS_BUTTON(widget))
        *found = widget;
}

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
