/*
 * Runs a reference-counted window on top of GTK widgets: m_pOuter is the widget that is shown and
 * placed, m_pClient the one that paints and takes input, and both can be the same widget. A Build
 * method sets them and connects GTK's signals; the static handlers pass each signal to an On
 * method, and most of these make an event record that Dispatch carries to the listeners. Public
 * calls mostly go through YWSOnGtkThread and _Usable. The end comes in stages: m_bClosing silences
 * ordinary events, a destroy asked for during an event is deferred, then DESTROYED goes out and
 * _Finish sets m_bDead.
 */
#include "YWSWindowImpl.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YWSBars.h"
#include "yws/YWSEditText.h"
#include "YWSKeys.h"
#include "YWSMediaHost.h"
#include "YWSThreadRule.h"
#include "YWSWindowSystemImpl.h"

namespace
{
// GDK delivers just the event types a widget's mask names, so a new input handler in _MakeClient
// may need its bit here too.
constexpr int kWindowClientEvents = GDK_EXPOSURE_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                    GDK_POINTER_MOTION_MASK | GDK_SCROLL_MASK | GDK_KEY_PRESS_MASK |
                                    GDK_KEY_RELEASE_MASK | GDK_FOCUS_CHANGE_MASK | GDK_STRUCTURE_MASK;

// The user data of each connection below is the window itself, passed as a plain pointer without a
// reference. It stays good as long as the widget does not outlive the object.
YWSWindowImpl* WindowOf(gpointer data)
{
    return static_cast<YWSWindowImpl*>(data);
}

// The value returned here decides whether GTK goes on to its own expose handling; OnExpose gives
// FALSE, so the widgets inside the client are still drawn.
gboolean WindowOnExpose(GtkWidget*, GdkEventExpose* event, gpointer data)
{
    return WindowOf(data)->OnExpose(event);
}

void WindowOnSizeAllocate(GtkWidget*, GtkAllocation* allocation, gpointer data)
{
    WindowOf(data)->OnSizeAllocate(allocation->width, allocation->height);
}

// A cursor set before the client had its X window, or on the one it had
// before it was moved into another container (a frame of bars built round
// it), is on no window: each new one takes it.
void WindowOnRealize(GtkWidget*, gpointer data)
{
    WindowOf(data)->OnClientRealized();
}

gboolean WindowOnButton(GtkWidget*, GdkEventButton* event, gpointer data)
{
    return WindowOf(data)->OnButton(event);
}

gboolean WindowOnMotion(GtkWidget*, GdkEventMotion* event, gpointer data)
{
    return WindowOf(data)->OnMotion(event);
}

gboolean WindowOnScroll(GtkWidget*, GdkEventScroll* event, gpointer data)
{
    return WindowOf(data)->OnScroll(event);
}

gboolean WindowOnKey(GtkWidget*, GdkEventKey* event, gpointer data)
{
    return WindowOf(data)->OnKey(event);
}

// FALSE lets other handlers of the broken grab run as well; the window just forgets its held
// buttons.
gboolean WindowOnGrabBroken(GtkWidget*, GdkEvent*, gpointer data)
{
    WindowOf(data)->OnGrabBroken();
    return FALSE;
}

// Serves both focus-in and focus-out. FALSE is needed so that GTK's own focus handling still runs
// after it.
gboolean WindowOnFocus(GtkWidget*, GdkEventFocus*, gpointer data)
{
    WindowOf(data)->OnFocusChanged();
    return FALSE;
}

void WindowOnShownChanged(GtkWidget*, gpointer data)
{
    WindowOf(data)->OnShownChanged();
}

void WindowOnActiveChanged(GObject*, GParamSpec*, gpointer data)
{
    WindowOf(data)->OnActiveChanged();
}

// OnDeleteRequest answers TRUE, which stops GTK from destroying the top-level by itself; whether
// it goes is settled by the listeners' answer.
gboolean WindowOnDelete(GtkWidget*, GdkEvent*, gpointer data)
{
    return WindowOf(data)->OnDeleteRequest();
}

gboolean WindowOnConfigure(GtkWidget*, GdkEventConfigure* event, gpointer data)
{
    WindowOf(data)->OnConfigure(event);
    return FALSE;
}

// The one way back from GTK when a widget dies, whether RequestDestroy started it or a parent
// widget took this one along.
void WindowOnDestroy(GtkObject*, gpointer data)
{
    WindowOf(data)->OnWidgetDestroyed();
}

// One bit per button, counted from YWS_BUTTON_LEFT: that button gives 1, the next 2, the one after
// it 4. A byte outside the range gives 0, so or-ing it into the held set or clearing it changes
// nothing.
uint32_t WindowButtonBit(uint8_t button)
{
    return button >= YWS_BUTTON_LEFT && button <= YWS_BUTTON_LAST ? 1u << (button - YWS_BUTTON_LEFT) : 0;
}

// The button a move happens with: the first of left, right, middle held,
// by the server's word or by the presses this window saw (synthetic presses
// leave the server's word empty).
uint8_t WindowHeldButton(guint state, uint32_t held)
{
    // GDK numbers the right button 3 and the middle one 2, which is why the masks below are not in
    // numeric order.
    if ((state & GDK_BUTTON1_MASK) != 0 || (held & WindowButtonBit(YWS_BUTTON_LEFT)) != 0)
        return YWS_BUTTON_LEFT;
    if ((state & GDK_BUTTON3_MASK) != 0 || (held & WindowButtonBit(YWS_BUTTON_RIGHT)) != 0)
        return YWS_BUTTON_RIGHT;
    if ((state & GDK_BUTTON2_MASK) != 0 || (held & WindowButtonBit(YWS_BUTTON_MIDDLE)) != 0)
        return YWS_BUTTON_MIDDLE;
    // No button is held: the move is reported with button 0.
    return 0;
}

// Translates GDK's state word into the input bits of the events. Lock keys and held buttons in the
// state are dropped.
uint32_t WindowModifiers(guint state)
{
    uint32_t bits = 0;
    if ((state & GDK_SHIFT_MASK) != 0)
        bits |= YWS_INPUT_SHIFT;
    if ((state & GDK_CONTROL_MASK) != 0)
        bits |= YWS_INPUT_CONTROL;
    if ((state & GDK_MOD1_MASK) != 0)
        bits |= YWS_INPUT_ALT;
    return bits;
}

int WindowPixels(float value)
{
    return static_cast<int>(std::lround(value));
}

// What closing a message box answers: Cancel, else No, else OK.
uint32_t WindowCloseAnswer(uint32_t buttons)
{
    if ((buttons & YWS_MB_CANCEL) != 0)
        return YWS_MB_CANCEL;
    if ((buttons & YWS_MB_NO) != 0)
        return YWS_MB_NO;
    return YWS_MB_OK;
}
} // namespace

// Makes no widget; one of the Build methods does that afterwards. The window holds a reference to
// its parent, while the parent lists its children without holding them, so the two do not keep
// each other alive in a circle.
YWSWindowImpl::YWSWindowImpl(YWSWindowSystemImpl* system, uint32_t kind, uint16_t id, const wchar_t* name,
                             uint32_t style, uint32_t flags, YWSWindowImpl* parent)
    : m_pSystem(system), m_nKind(kind), m_nId(id), m_nStyle(style), m_nFlags(flags),
      m_text(name != nullptr ? name : L""), m_pParent(parent)
{
    m_pSystem->Retain();
    if (m_pParent != nullptr)
        m_pParent->Retain();
}

// Runs when the last reference goes, which can be long after the widget was destroyed. It gives
// back what the object still holds.
YWSWindowImpl::~YWSWindowImpl()
{
    for (GtkAdjustment* adjustment : {m_pAdjustX, m_pAdjustY})
        if (adjustment != nullptr)
            g_object_unref(adjustment);
    if (m_pCursor != nullptr)
        gdk_cursor_unref(m_pCursor);
    // _Finish empties this list, so there is something to release here just when the window was
    // dropped without having been destroyed.
    for (YOSEventListener* listener : m_listeners)
        listener->Release();
    if (m_pParent != nullptr)
        m_pParent->Release();
    // The number is returned here and not in _Finish: a destroyed window that somebody still holds
    // keeps its id, which its log lines go on using. The system is released last because this call
    // needs it.
    m_pSystem->ReleaseWindowId(m_nId);
    m_pSystem->Release();
}

// Makes the widgets for a plain window or child; scrolling windows and those with bars of their
// own take another route. A top-level stays hidden until Show, a child is shown at once.
bool YWSWindowImpl::Build(float x, float y, float width, float height)
{
    m_fX = x;
    m_fY = y;
    m_fWidth = width;
    m_fHeight = height;
    // This kind has no widget. m_pOuter stays null, and _Usable turns away the operations that
    // need one.
    if (m_nKind == YWS_KIND_MESSAGE)
        return true;
    if (IsScrolling() || HasOwnerBars())
        return BuildScrolling(x, y, width, height);
    // GTK takes no window size below one pixel. A width of 0.3 rounds to 0 and is raised to 1; the
    // member keeps the 0.3 that was asked for.
    const int pixelWidth = std::max(1, WindowPixels(width));
    const int pixelHeight = std::max(1, WindowPixels(height));
    GtkWidget* client = _MakeClient();

    if (m_nKind == YWS_KIND_WINDOW)
    {
        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        YWSApplyTopLevelStyle(window, m_nStyle);
        gtk_window_set_title(GTK_WINDOW(window), YDKToUTF8(m_text.c_str()).c_str());
        gtk_window_set_default_size(GTK_WINDOW(window), pixelWidth, pixelHeight);
        gtk_window_move(GTK_WINDOW(window), WindowPixels(x), WindowPixels(y));
        gtk_container_add(GTK_CONTAINER(window), client);
        // Showing a top-level shows that widget alone, not what is inside it, so the client is
        // made visible now and appears with the window later.
        gtk_widget_show(client);
        gtk_widget_grab_focus(client);
        g_signal_connect(window, "delete-event", G_CALLBACK(WindowOnDelete), this);
        g_signal_connect(window, "configure-event", G_CALLBACK(WindowOnConfigure), this);
        g_signal_connect(window, "notify::is-active", G_CALLBACK(WindowOnActiveChanged), this);
        m_pOuter = window;
    }
    else
    {
        gtk_widget_set_size_request(client, pixelWidth, pixelHeight);
        // The child goes into the parent's client, so x and y count from the client's corner and
        // not from the parent's frame. The parent must have been built already.
        YWSPutChild(m_pParent->m_pClient, client, WindowPixels(x), WindowPixels(y));
        m_pOuter = client;
        m_pParent->m_children.push_back(this);
    }
    // Connected before the child is shown below, so that OnShownChanged also counts this first
    // show.
    _ConnectOuter();
    if (m_nKind == YWS_KIND_CHILD)
        gtk_widget_show(client);
    return true;
}

// Makes the area that paints and takes input, and sets m_pClient itself. It connects no destroy
// signal: _ConnectOuter does that on the outer widget, which takes the client down with it.
GtkWidget* YWSWindowImpl::_MakeClient()
{
    GtkWidget* client = gtk_fixed_new();
    // A GtkFixed normally draws into its parent's window. With a window of its own the client gets
    // its own input, in coordinates that start at its corner, and _PaintExposed needs no shift for
    // it. This has to be set before the widget is realized.
    gtk_fixed_set_has_window(GTK_FIXED(client), TRUE);
    // A GtkFixed cannot take the focus by default, and without the focus no key event would reach
    // the handlers below.
    gtk_widget_set_can_focus(client, TRUE);
    gtk_widget_add_events(client, kWindowClientEvents);
    g_signal_connect(client, "expose-event", G_CALLBACK(WindowOnExpose), this);
    g_signal_connect(client, "size-allocate", G_CALLBACK(WindowOnSizeAllocate), this);
    g_signal_connect(client, "realize", G_CALLBACK(WindowOnRealize), this);
    // Press and release share one handler; OnButton tells them apart by the event's type. The key
    // signals below work the same way.
    g_signal_connect(client, "button-press-event", G_CALLBACK(WindowOnButton), this);
    g_signal_connect(client, "button-release-event", G_CALLBACK(WindowOnButton), this);
    g_signal_connect(client, "motion-notify-event", G_CALLBACK(WindowOnMotion), this);
    g_signal_connect(client, "scroll-event", G_CALLBACK(WindowOnScroll), this);
    g_signal_connect(client, "key-press-event", G_CALLBACK(WindowOnKey), this);
    g_signal_connect(client, "key-release-event", G_CALLBACK(WindowOnKey), this);
    g_signal_connect(client, "grab-broken-event", G_CALLBACK(WindowOnGrabBroken), this);
    g_signal_connect(client, "focus-in-event", G_CALLBACK(WindowOnFocus), this);
    g_signal_connect(client, "focus-out-event", G_CALLBACK(WindowOnFocus), this);
    m_pClient = client;
    return client;
}

// Connects what concerns the window as a whole. Each Build route calls it once, after m_pOuter is
// set; a second call would report each show and hide twice.
void YWSWindowImpl::_ConnectOuter()
{
    g_signal_connect(m_pOuter, "show", G_CALLBACK(WindowOnShownChanged), this);
    g_signal_connect(m_pOuter, "hide", G_CALLBACK(WindowOnShownChanged), this);
    g_signal_connect(m_pOuter, "destroy", G_CALLBACK(WindowOnDestroy), this);
}

// Makes a client that serves as outer widget too, for a layout to place. The widget is returned
// without being put into a container, and the sizes are raised to at least one pixel.
GtkWidget* YWSWindowImpl::BuildOwnerDrawn(int width, int height)
{
    GtkWidget* client = _MakeClient();
    gtk_widget_set_size_request(client, std::max(1, width), std::max(1, height));
    BuildFromLayout(client, client);
    return client;
}

// Adopts widgets made elsewhere. It connects the signals of the outer widget and none of the
// client's input or paint signals; a client from _MakeClient has those already.
void YWSWindowImpl::BuildFromLayout(GtkWidget* outer, GtkWidget* client)
{
    m_pOuter = outer;
    m_pClient = client;
    // The list holds a bare pointer. _Finish takes it out again, before the child can be deleted.
    if (m_pParent != nullptr)
        m_pParent->m_children.push_back(this);
    if (GTK_IS_WINDOW(outer))
    {
        g_signal_connect(outer, "delete-event", G_CALLBACK(WindowOnDelete), this);
        g_signal_connect(outer, "configure-event", G_CALLBACK(WindowOnConfigure), this);
        g_signal_connect(outer, "notify::is-active", G_CALLBACK(WindowOnActiveChanged), this);
    }
    _ConnectOuter();
}

// Builds the dialog without showing it; DoModal runs it and turns the response into an answer.
// Null caption or text counts as empty.
bool YWSWindowImpl::BuildMessageBox(const wchar_t* caption, const wchar_t* text, uint32_t flags)
{
    m_text = caption != nullptr ? caption : L"";
    uint32_t buttons = flags & YWS_MB_BUTTONS;
    if (buttons == 0)
    {
        YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"Message box flags 0x%X name no button: it shows OK",
                flags);
        buttons = YWS_MB_OK;
    }
    // The buttons really shown are stored, with OK filled in when none was named, because DoModal
    // checks the response against these bits.
    m_nMessageFlags = (flags & ~YWS_MB_BUTTONS) | buttons;
    GtkMessageType type = GTK_MESSAGE_OTHER;
    // With both icon flags set the error icon wins; with neither, GTK_MESSAGE_OTHER shows no icon.
    if ((flags & YWS_MB_ICON_ERROR) != 0)
        type = GTK_MESSAGE_ERROR;
    else if ((flags & YWS_MB_ICON_WARNING) != 0)
        type = GTK_MESSAGE_WARNING;
    // The text goes in as an argument of "%s", so a percent sign in it is shown as it is and not
    // read as a format. The dialog has no parent yet; DoModal sets it.
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE, "%s",
                                               YDKToUTF8(text != nullptr ? text : L"").c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), YDKToUTF8(m_text.c_str()).c_str());
    // Left to right: Cancel, No, Yes, OK; the affirmative button is the default.
    const struct
    {
        uint32_t bit;
        const char* stock;
    } order[] = {{YWS_MB_CANCEL, GTK_STOCK_CANCEL}, {YWS_MB_NO, GTK_STOCK_NO}, {YWS_MB_YES, GTK_STOCK_YES},
                 {YWS_MB_OK, GTK_STOCK_OK}};
    // Each button's flag bit serves as its response id. These ids are positive while GTK's own,
    // such as the one for closing the dialog, are negative, and DoModal tells a pressed button
    // from a closed box by that.
    for (const auto& button : order)
        if ((buttons & button.bit) != 0)
            gtk_dialog_add_button(GTK_DIALOG(dialog), button.stock, static_cast<gint>(button.bit));
    // Yes comes before OK. A box with just No and Cancel gets no default response from here.
    const uint32_t affirmative = (buttons & YWS_MB_YES) != 0 ? YWS_MB_YES : (buttons & YWS_MB_OK) != 0 ? YWS_MB_OK : 0;
    if (affirmative != 0)
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), static_cast<gint>(affirmative));
    g_signal_connect(dialog, "destroy", G_CALLBACK(WindowOnDestroy), this);
    m_pOuter = dialog;
    return true;
}

// Takes over a dialog that exists already. Just the destroy signal is connected, so showing,
// moving or activating it raises no event from this window.
void YWSWindowImpl::BuildCommonDialog(const wchar_t* title, GtkWidget* dialog)
{
    m_text = title != nullptr ? title : L"";
    g_signal_connect(dialog, "destroy", G_CALLBACK(WindowOnDestroy), this);
    m_pOuter = dialog;
}

bool YWSWindowImpl::PrepareFirstShow()
{
    // As layout dialogs do: its listeners may place it before it shows.
    if (m_bPrepared)
        return !m_bDead.load() && m_pOuter != nullptr;
    // Set before the event goes out, so a listener that comes back here during INITIALIZE does not
    // start it a second time.
    m_bPrepared = true;
    if (m_fWidth <= 0 || m_fHeight <= 0)
    {
        // Its natural size, so that a listener can centre it.
        GtkRequisition natural{0, 0};
        // Asks GTK for the size the content needs; the dialog has not been laid out yet, so it has
        // no real size to read.
        gtk_widget_size_request(m_pOuter, &natural);
        m_fWidth = static_cast<float>(natural.width);
        m_fHeight = static_cast<float>(natural.height);
    }
    Dispatch(YWS_GROUP_WINDOW, YWS_EVENT_INITIALIZE);
    // A listener of INITIALIZE may have destroyed the window. The caller must not touch m_pOuter
    // when this gives false.
    return !m_bDead.load() && m_pOuter != nullptr;
}

// Finds the implementation behind an interface pointer, or null for a null pointer or an object
// that does not know IID_YWSWindowImpl. The result is borrowed: the caller must hold the window
// some other way while using it.
YWSWindowImpl* YWSWindowImpl::From(YWSWindow* window)
{
    void* found = nullptr;
    if (window == nullptr || !window->QueryInterface(IID_YWSWindowImpl, &found) || found == nullptr)
        return nullptr;
    YWSWindowImpl* impl = static_cast<YWSWindowImpl*>(found);
    // QueryInterface added a reference, which is given back at once; the reference the caller
    // already has keeps the object alive.
    impl->Release();
    return impl;
}

int32_t YWSWindowImpl::Retain()
{
    return ++m_nRefCount;
}

// The count is copied first, since the member no longer exists once the object has deleted itself.
int32_t YWSWindowImpl::Release()
{
    const int32_t count = --m_nRefCount;
    if (count == 0)
        delete this;
    return count;
}

// Which interfaces the window admits to depends on its kind: a slider answers for
// IID_YWSSliderWindow and refuses IID_YWSGridWindow, though one class implements both. A success
// adds a reference the caller must release.
YOSBOOL YWSWindowImpl::QueryInterface(const YOSIID& id, void** out)
{
    if (out == nullptr)
        return 0;
    if (YOSIsEqualId(id, IID_YWSWindowImpl) || (m_nKind == YWS_KIND_MESSAGE_BOX && YOSIsEqualId(id, IID_YWSMessageBox)) ||
        (IsScrolling() && YOSIsEqualId(id, IID_YWSScrollWindow)) ||
        (m_nKind == YWS_KIND_VIRTUAL_SCROLL_WINDOW && YOSIsEqualId(id, IID_YWSVirtualScrollWindow)) ||
        (m_nKind == YWS_KIND_LIST && YOSIsEqualId(id, IID_YWSListWindow)) ||
        (m_nKind == YWS_KIND_SLIDER && YOSIsEqualId(id, IID_YWSSliderWindow)) ||
        (m_nKind == YWS_KIND_RICH_EDIT && YOSIsEqualId(id, IID_YWSRichEditWindow)) ||
        ((_IsLayoutTop() || m_nKind == YWS_KIND_PANEL) && YOSIsEqualId(id, IID_YWSLayoutWindow)) ||
        (m_nKind == YWS_KIND_GRID && YOSIsEqualId(id, IID_YWSGridWindow)) ||
        (m_nKind == YWS_KIND_TREE && YOSIsEqualId(id, IID_YWSTreeWindow)) ||
        (m_nKind == YWS_KIND_DIALOG && YOSIsEqualId(id, IID_YWSModalDialogWindow)))
    {
        // Each id accepted above gets this same pointer. From casts it straight back to
        // YWSWindowImpl, which holds only while the YWSMessageBox base sits at the start of the
        // object.
        Retain();
        *out = static_cast<YWSMessageBox*>(this);
        return 1;
    }
    // The text interface is not decided by the kind here; QueryEditText decides it.
    if (YOSIsEqualId(id, IID_YWSEditText))
        return QueryEditText(out);
    return YOSQueryInterfaceAs<YWSWindow>(this, id, out);
}

// The gate of most operations: false, with a log line, once the window is being destroyed. A
// window that is merely closing still passes, since m_bClosing is not tested. Callers that can
// work from the members alone pass false for needsWidget and then have to test m_pOuter
// themselves.
bool YWSWindowImpl::_Usable(const wchar_t* operation, bool needsWidget)
{
    if (m_bDead.load() || m_bDestroying)
    {
        YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"%ls on window %u, which is destroyed", operation,
                static_cast<unsigned>(m_nId));
        return false;
    }
    if (needsWidget && m_pOuter == nullptr)
    {
        YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"%ls on window %u, which shows nothing", operation,
                static_cast<unsigned>(m_nId));
        return false;
    }
    return true;
}

// A listener can be added once; a second try is refused, which keeps one removal enough and stops
// an event from reaching it twice.
YOSBOOL YWSWindowImpl::AddCallback(YOSEventListener* listener)
{
    return YWSOnGtkThread(L"AddCallback", [&]() -> YOSBOOL {
        if (!_Usable(L"AddCallback", false))
            return 0;
        if (listener == nullptr || std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"AddCallback on window %u: %ls",
                    static_cast<unsigned>(m_nId), listener == nullptr ? L"no listener" : L"added already");
            return 0;
        }
        // The list owns this reference. RemoveCallback or _Finish gives it back, or the destructor
        // when neither has run.
        listener->Retain();
        m_listeners.push_back(listener);
        return 1;
    });
}

YOSBOOL YWSWindowImpl::RemoveCallback(YOSEventListener* listener, uint32_t)
{
    return YWSOnGtkThread(L"RemoveCallback", [&]() -> YOSBOOL {
        // Allowed while the window hears 160/255: its listeners let go there.
        if (m_bDead.load())
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"RemoveCallback on window %u, which is destroyed",
                    static_cast<unsigned>(m_nId));
            return 0;
        }
        const auto found = std::find(m_listeners.begin(), m_listeners.end(), listener);
        if (listener == nullptr || found == m_listeners.end())
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"RemoveCallback on window %u: %ls",
                    static_cast<unsigned>(m_nId), listener == nullptr ? L"no listener" : L"not added");
            return 0;
        }
        // Taken off the list before it is released: the release may delete the listener, and its
        // destructor may call this window again. A Dispatch under way sees that it is gone and
        // passes over it.
        m_listeners.erase(found);
        listener->Release();
        return 1;
    });
}

YOSBOOL YWSWindowImpl::HasCallback(YOSEventListener* listener)
{
    return YWSOnGtkThread(L"HasCallback", [&]() -> YOSBOOL {
        return listener != nullptr && std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end()
                   ? 1
                   : 0;
    });
}

// The parent comes back with a reference the caller must release. A window without one sets the
// pointer to null and returns 0.
YOSBOOL YWSWindowImpl::GetParent(YWSWindow** out)
{
    if (out == nullptr)
        return 0;
    *out = m_pParent;
    if (m_pParent == nullptr)
        return 0;
    m_pParent->Retain();
    return 1;
}

uint32_t YWSWindowImpl::GetChildCount()
{
    return YWSOnGtkThread(L"GetChildCount", [&]() -> uint32_t { return static_cast<uint32_t>(m_children.size()); });
}

YOSBOOL YWSWindowImpl::GetChild(uint32_t index, YWSWindow** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return YWSOnGtkThread(L"GetChild", [&]() -> YOSBOOL {
        if (index >= m_children.size())
            return 0;
        // The child list holds no references, so the caller gets one of its own and the child
        // stays valid after it is destroyed.
        m_children[index]->Retain();
        *out = m_children[index];
        return 1;
    });
}

// Shows or hides the outer widget. The first show of a layout top-level is prepared first, so its
// size and place can be settled before it appears.
YOSBOOL YWSWindowImpl::Show(YOSBOOL show)
{
    return YWSOnGtkThread(L"Show", [&]() -> YOSBOOL {
        if (!_Usable(L"Show"))
            return 0;
        if (show != 0 && _IsLayoutTop() && !m_bPrepared)
            _PrepareFirstShow(nullptr);
        // The preparation can end with the window destroyed. Then m_pOuter is null and must not
        // reach GTK.
        if (show != 0 && m_bDead.load())
            return 0;
        if (show != 0)
        {
            _Redecorate();
            gtk_widget_show(m_pOuter);
        }
        else
            gtk_widget_hide(m_pOuter);
        return 1;
    });
}

YOSBOOL YWSWindowImpl::IsVisible()
{
    return YWSOnGtkThread(L"IsVisible", [&]() -> YOSBOOL {
        // This is the widget's own flag: a child marked visible inside a hidden parent still
        // counts as visible.
        if (!_Usable(L"IsVisible") || !gtk_widget_get_visible(m_pOuter))
            return 0;
        // A settings page is hidden while another page of the system window
        // is shown: pages that act on the window's buttons (Help) ask this.
        GtkWidget* parent = gtk_widget_get_parent(m_pOuter);
        if (parent != nullptr && GTK_IS_NOTEBOOK(parent) &&
            g_object_get_data(G_OBJECT(parent), kYWSSettingsPagesKey) != nullptr)
        {
            GtkNotebook* pages = GTK_NOTEBOOK(parent);
            // A notebook keeps its pages marked visible while it shows one of them, so the page
            // must also be the current one to count.
            return gtk_notebook_get_nth_page(pages, gtk_notebook_get_current_page(pages)) == m_pOuter ? 1 : 0;
        }
        return 1;
    });
}

// The event goes out just when the state really changes: enabling an enabled window returns 1 and
// tells nobody, so listeners that enable windows in answer to it do not loop.
YOSBOOL YWSWindowImpl::Enable(YOSBOOL enable)
{
    return YWSOnGtkThread(L"Enable", [&]() -> YOSBOOL {
        if (!_Usable(L"Enable"))
            return 0;
        const bool sensitive = enable != 0;
        if ((gtk_widget_get_sensitive(m_pOuter) != FALSE) != sensitive)
        {
            gtk_widget_set_sensitive(m_pOuter, sensitive ? TRUE : FALSE);
            Dispatch(YWS_GROUP_WINDOW, YWS_EVENT_ENABLED_CHANGED);
        }
        return 1;
    });
}

YOSBOOL YWSWindowImpl::IsEnabled()
{
    return YWSOnGtkThread(L"IsEnabled", [&]() -> YOSBOOL {
        return _Usable(L"IsEnabled") && gtk_widget_get_sensitive(m_pOuter) ? 1 : 0;
    });
}

YOSBOOL YWSWindowImpl::SetFocus()
{
    return YWSOnGtkThread(L"SetFocus", [&]() -> YOSBOOL {
        if (!_Usable(L"SetFocus") || m_pClient == nullptr)
            return 0;
        // FocusWidget names the widget that takes the keyboard, which need not be the client.
        // HasFocus asks about the same one.
        gtk_widget_grab_focus(FocusWidget());
        return 1;
    });
}

YOSBOOL YWSWindowImpl::HasFocus()
{
    return YWSOnGtkThread(L"HasFocus", [&]() -> YOSBOOL {
        // The further tests keep the answer at 1 in states where the widget itself does not have
        // GTK's focus, such as an open list or menu.
        return _Usable(L"HasFocus") && m_pClient != nullptr &&
                       (gtk_widget_has_focus(FocusWidget()) || IsListOpen() || IsFocusHeldByMenu() ||
                        IsFocusKeptAfterMenu())
                   ? 1
                   : 0;
    });
}

YOSBOOL YWSWindowImpl::Activate()
{
    return YWSOnGtkThread(L"Activate", [&]() -> YOSBOOL {
        if (!_Usable(L"Activate"))
            return 0;
        // A child raises the top-level it sits in. When the climb ends at something that is no
        // GtkWindow there is nothing to raise and the answer is 0.
        GtkWidget* top = _TopLevelWidget();
        if (top == nullptr || !GTK_IS_WINDOW(top))
            return 0;
        if (top == m_pOuter)
            _Redecorate();
        gtk_window_present(GTK_WINDOW(top));
        return 1;
    });
}

YOSBOOL YWSWindowImpl::IsActive()
{
    return YWSOnGtkThread(L"IsActive", [&]() -> YOSBOOL {
        if (!_Usable(L"IsActive"))
            return 0;
        GtkWidget* top = _TopLevelWidget();
        return top != nullptr && GTK_IS_WINDOW(top) && gtk_window_is_active(GTK_WINDOW(top)) ? 1 : 0;
    });
}

// Ends the window without asking its listeners; RequestClose is the call that asks. A running
// dialog or box is told to end and a window in the middle of an event is put off, so 1 can come
// back while the widget still exists.
YOSBOOL YWSWindowImpl::Close()
{
    return YWSOnGtkThread(L"Close", [&]() -> YOSBOOL {
        if (!_Usable(L"Close", false))
            return 0;
        if (m_nKind == YWS_KIND_SYSTEM)
            return RefuseSystemDestroy(L"Close");
        // A running dialog ends with Cancel; DoModal then destroys it.
        if (m_pLoop != nullptr)
        {
            // Set before EndDialog, so the flag is in place when the loop ends and the code after
            // it looks.
            m_bDestroyAfterRun = true;
            EndDialog(YWS_RESULT_CANCEL);
            return 1;
        }
        // A running box ends as if closed; DoModal destroys it.
        if (m_bRunning)
        {
            // The negative response ends gtk_dialog_run. DoModal maps it to WindowCloseAnswer, so
            // the caller of DoModal gets Cancel, No or OK as if the user had closed the box.
            gtk_dialog_response(GTK_DIALOG(m_pOuter), GTK_RESPONSE_DELETE_EVENT);
            return 1;
        }
        RequestDestroy();
        return 1;
    });
}

// Takes the same routes as Close, in the same order. A loop that is running must be left before
// its widget goes, so RequestDestroy comes last.
YOSBOOL YWSWindowImpl::Destroy()
{
    return YWSOnGtkThread(L"Destroy", [&]() -> YOSBOOL {
        if (!_Usable(L"Destroy", false))
            return 0;
        if (m_nKind == YWS_KIND_SYSTEM)
            return RefuseSystemDestroy(L"Destroy");
        // A running dialog ends with Cancel; DoModal then destroys it.
        if (m_pLoop != nullptr)
        {
            m_bDestroyAfterRun = true;
            EndDialog(YWS_RESULT_CANCEL);
            return 1;
        }
        if (m_bRunning)
        {
            gtk_dialog_response(GTK_DIALOG(m_pOuter), GTK_RESPONSE_DELETE_EVENT);
            return 1;
        }
        RequestDestroy();
        return 1;
    });
}

YOSBOOL YWSWindowImpl::SetText(const wchar_t* text)
{
    return YWSOnGtkThread(L"SetText", [&]() -> YOSBOOL {
        if (!_Usable(L"SetText", false))
            return 0;
        // Kept first, so that GetText has an answer for a window without a widget. Null counts as
        // empty.
        m_text = text != nullptr ? text : L"";
        // A control that takes the text itself is finished here; the title and caption steps below
        // are for the others.
        if (_SetControlText(m_text))
            return 1;
        if (m_nKind == YWS_KIND_SYSTEM)
            ShowTrayTip();
        // A dock's caption is its text (the notebook's side panel names the
        // tab it shows).
        if (m_nKind == YWS_KIND_DOCK_WINDOW && m_pBar && m_pBar->caption != nullptr)
        {
            gtk_label_set_text(GTK_LABEL(m_pBar->caption), YDKToUTF8(m_text.c_str()).c_str());
            // A floating dock has a second top-level whose title must follow the caption.
            if (m_pBar->floating != nullptr && GTK_IS_WINDOW(m_pBar->floating))
                gtk_window_set_title(GTK_WINDOW(m_pBar->floating), YDKToUTF8(m_text.c_str()).c_str());
            return 1;
        }
        if (m_pOuter != nullptr && GTK_IS_WINDOW(m_pOuter))
        {
            gtk_window_set_title(GTK_WINDOW(m_pOuter), YDKToUTF8(m_text.c_str()).c_str());
            // Window lists and waiting scripts go by the title: it goes out
            // now, not at the main loop's next turn, which a batch of posted
            // calls (a load's bookkeeping) can put off.
            if (gtk_widget_get_realized(m_pOuter))
                gdk_display_flush(gtk_widget_get_display(m_pOuter));
        }
        return 1;
    });
}

YOSBOOL YWSWindowImpl::GetText(YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return YWSOnGtkThread(L"GetText", [&]() -> YOSBOOL {
        if (!_Usable(L"GetText", false) || g_oObjectFactory.IsNull())
            return 0;
        std::wstring text = m_text;
        // m_text is the starting value; a control can put the text it currently holds in its
        // place.
        _GetControlText(&text);
        return g_oObjectFactory->CreateString(text.c_str(), out);
    });
}

// Tells whether x and y are screen coordinates and m_pOuter is a top-level to be moved and resized
// as one. A parent does not settle it: a dialog can have one and still be placed on the screen.
bool YWSWindowImpl::_IsScreenPlaced() const
{
    // A layout dialog is a top-level whatever its parent: its listeners size
    // and place it (before it shows, too).
    return m_nKind == YWS_KIND_WINDOW ||
           (m_nKind == YWS_KIND_LAYOUT_WINDOW && m_pParent == nullptr && m_pOuter != nullptr &&
            GTK_IS_WINDOW(m_pOuter)) ||
           (m_nKind == YWS_KIND_DIALOG && m_pOuter != nullptr && GTK_IS_WINDOW(m_pOuter));
}

YOSBOOL YWSWindowImpl::Move(float x, float y)
{
    return YWSOnGtkThread(L"Move", [&]() -> YOSBOOL {
        if (!_Usable(L"Move", false))
            return 0;
        if (IsBar() && BarMove(x, y))
            return 1;
        // Stored even when there is nothing to move yet. For whole pixels this also keeps quiet
        // about our own move: OnConfigure finds the position it already knows.
        m_fX = x;
        m_fY = y;
        // Message boxes and common dialogs are moved here but not resized by SetSize, which asks
        // _IsScreenPlaced alone; GTK goes on choosing their size.
        if (_IsScreenPlaced() || ((m_nKind == YWS_KIND_MESSAGE_BOX || m_nKind == YWS_KIND_COMMON_DIALOG) &&
                                  m_pOuter != nullptr && GTK_IS_WINDOW(m_pOuter)))
            gtk_window_move(GTK_WINDOW(m_pOuter), WindowPixels(x), WindowPixels(y));
        else if (IsPlacedChild())
            YWSMoveChild(m_pParent->m_pClient, m_pOuter, WindowPixels(x), WindowPixels(y));
        return 1;
    });
}

// A bar is asked for its real position; other windows answer with the stored one, which Move and
// OnConfigure keep up.
YOSBOOL YWSWindowImpl::GetPosition(float* x, float* y)
{
    if (IsBar())
        return YWSOnGtkThread(L"GetPosition", [&]() -> YOSBOOL {
            return _Usable(L"GetPosition", false) && BarGetPosition(x, y) ? 1 : 0;
        });
    return _GetPair(L"GetPosition", m_fX, m_fY, x, y);
}

YOSBOOL YWSWindowImpl::SetSize(float width, float height)
{
    return YWSOnGtkThread(L"SetSize", [&]() -> YOSBOOL {
        if (!_Usable(L"SetSize", false))
            return 0;
        if (IsBar() && BarSetSize(width, height))
            return 1;
        m_fWidth = width;
        m_fHeight = height;
        // The members keep the fractions while GTK gets whole pixels of at least 1: a width of
        // 100.6 is stored so and asked for as 101.
        const int pixelWidth = std::max(1, WindowPixels(width));
        const int pixelHeight = std::max(1, WindowPixels(height));
        if (_IsScreenPlaced())
        {
            gtk_window_resize(GTK_WINDOW(m_pOuter), pixelWidth, pixelHeight);
            // GTK resizes later, when the window manager has agreed. Until OnConfigure brings the
            // real size, GetFrameSize answers with the one asked for.
            m_fFrameWidth = static_cast<float>(pixelWidth);
            m_fFrameHeight = static_cast<float>(pixelHeight);
        }
        else if (IsPlacedChild())
            gtk_widget_set_size_request(m_pOuter, pixelWidth, pixelHeight);
        if (m_pParent != nullptr && m_pParent->IsScrolling())
            m_pParent->OnChildSized(this);
        return 1;
    });
}

YOSBOOL YWSWindowImpl::GetSize(float* width, float* height)
{
    if (IsBar())
        return YWSOnGtkThread(L"GetSize", [&]() -> YOSBOOL {
            return _Usable(L"GetSize", false) && BarGetSize(width, height) ? 1 : 0;
        });
    return _GetPair(L"GetSize", m_fWidth, m_fHeight, width, height);
}

// Takes the best size known: the last frame size stored by OnConfigure or SetSize, else what GTK
// reports, else the stored width and height. Either output may be null.
YOSBOOL YWSWindowImpl::GetFrameSize(float* width, float* height)
{
    return YWSOnGtkThread(L"GetFrameSize", [&]() -> YOSBOOL {
        if (!_Usable(L"GetFrameSize", false))
            return 0;
        float w = m_fWidth, h = m_fHeight;
        if (m_pOuter != nullptr && GTK_IS_WINDOW(m_pOuter) && !IsBar())
        {
            // Zero means that no frame size has been recorded. Both must be known, so that a width
            // is not paired with a height from another source.
            if (m_fFrameWidth > 0 && m_fFrameHeight > 0)
                w = m_fFrameWidth, h = m_fFrameHeight;
            else
            {
                gint pixelWidth = 0, pixelHeight = 0;
                gtk_window_get_size(GTK_WINDOW(m_pOuter), &pixelWidth, &pixelHeight);
                if (pixelWidth > 0 && pixelHeight > 0)
                    w = static_cast<float>(pixelWidth), h = static_cast<float>(pixelHeight);
            }
        }
        if (width != nullptr)
            *width = w;
        if (height != nullptr)
            *height = h;
        return 1;
    });
}

// The values come in as references and are read inside the handed-over call. Taken by value they
// would be the ones from before that call, and a move or resize in between could be missed.
YOSBOOL YWSWindowImpl::_GetPair(const wchar_t* operation, const float& first, const float& second, float* outFirst,
                                float* outSecond)
{
    return YWSOnGtkThread(operation, [&]() -> YOSBOOL {
        if (!_Usable(operation, false))
            return 0;
        if (outFirst != nullptr)
            *outFirst = first;
        if (outSecond != nullptr)
            *outSecond = second;
        return 1;
    });
}

YOSBOOL YWSWindowImpl::GetClientSize(float* width, float* height)
{
    // A dock's client is the part under its title once laid out.
    if (m_nKind == YWS_KIND_DOCK_WINDOW)
    {
        const bool placed = YWSOnGtkThread(L"GetClientSize", [&]() -> bool {
            GtkAllocation allocation{0, 0, 0, 0};
            if (!_Usable(L"GetClientSize", false) || m_pClient == nullptr || !gtk_widget_get_visible(m_pClient))
                return false;
            gtk_widget_get_allocation(m_pClient, &allocation);
            // GTK starts a widget at one pixel by one before its first layout. Such a size says
            // nothing, so the stored size is used instead.
            if (allocation.width <= 1 || allocation.height <= 1)
                return false;
            if (width != nullptr)
                *width = static_cast<float>(allocation.width);
            if (height != nullptr)
                *height = static_cast<float>(allocation.height);
            return true;
        });
        if (placed)
            return 1;
    }
    // A layout dialog's content sits inside the top-level's border.
    if (m_nKind == YWS_KIND_DIALOG)
    {
        // The border lies on both sides: a dialog 400 wide with a border of 12 has 400 - 2 * 12 =
        // 376 left for its client, and one smaller than its borders has 0.
        guint border = 0;
        YWSOnGtkThread(L"GetClientSize", [&]() -> bool {
            if (m_pOuter != nullptr && GTK_IS_WINDOW(m_pOuter))
                border = gtk_container_get_border_width(GTK_CONTAINER(m_pOuter));
            return true;
        });
        float w = 0, h = 0;
        if (!GetSize(&w, &h))
            return 0;
        if (width != nullptr)
            *width = std::max(0.0f, w - 2.0f * static_cast<float>(border));
        if (height != nullptr)
            *height = std::max(0.0f, h - 2.0f * static_cast<float>(border));
        return 1;
    }
    // No frame, menu or bars in the other windows: the client is the whole window.
    return GetSize(width, height);
}

YOSBOOL YWSWindowImpl::SetBounds(float x, float y, float width, float height)
{
    // A shown top-level gets both in one request: a move and a resize of
    // their own come back one at a time, the new place with the old size
    // first, and a reader between them sees a window that never stood there.
    YWSOnGtkThread(L"SetBounds", [&]() -> YOSBOOL {
        if (!_Usable(L"SetBounds", false) || IsBar() || !_IsScreenPlaced() || !gtk_widget_get_mapped(m_pOuter))
            return 0;
        GdkWindow* window = gtk_widget_get_window(m_pOuter);
        if (window == nullptr)
            return 0;
        gdk_window_move_resize(window, WindowPixels(x), WindowPixels(y), std::max(1, WindowPixels(width)),
                               std::max(1, WindowPixels(height)));
        return 1;
    });
    // SetSize does not run when Move fails.
    return Move(x, y) && SetSize(width, height) ? 1 : 0;
}

YOSBOOL YWSWindowImpl::Invalidate(uint32_t, const YOSRECT* rect)
{
    return YWSOnGtkThread(L"Invalidate", [&]() -> YOSBOOL {
        if (!_Usable(L"Invalidate") || m_pClient == nullptr)
            return 0;
        GdkWindow* window = gtk_widget_get_window(m_pClient);
        // Without an X window there is nothing to repaint, and the first expose will paint the
        // whole client anyway, so this is a success.
        if (window == nullptr)
            return 1;
        if (rect == nullptr)
        {
            gdk_window_invalidate_rect(window, nullptr, TRUE);
            return 1;
        }
        // The corners may come in either order, and the edges are rounded outward so that partly
        // covered pixels are repainted: 10.2 to 20.1 becomes 10 to 21, a width of 11.
        const int left = static_cast<int>(std::floor(std::min(rect->left, rect->right)));
        const int top = static_cast<int>(std::floor(std::min(rect->top, rect->bottom)));
        const int right = static_cast<int>(std::ceil(std::max(rect->left, rect->right)));
        const int bottom = static_cast<int>(std::ceil(std::max(rect->top, rect->bottom)));
        GdkRectangle area = {left, top, right - left, bottom - top};
        gdk_window_invalidate_rect(window, &area, TRUE);
        return 1;
    });
}

YOSBOOL YWSWindowImpl::Update()
{
    return YWSOnGtkThread(L"Update", [&]() -> YOSBOOL {
        if (!_Usable(L"Update") || m_pClient == nullptr)
            return 0;
        if (GdkWindow* window = gtk_widget_get_window(m_pClient))
        {
            // Paints the pending areas now: the expose handler and its listeners run inside this
            // call. TRUE takes the child windows along.
            gdk_window_process_updates(window, TRUE);
            // On to the X server now, not when the main loop next waits.
            gdk_display_flush(gdk_window_get_display(window));
        }
        return 1;
    });
}

// Runs a dialog or message box and returns when it has ended; GTK's main loop keeps turning
// inside, so other events and calls reach this window meanwhile. A message box is destroyed before
// the answer comes back and can be run once.
uint32_t YWSWindowImpl::DoModal(YWSWindow* parent)
{
    YWSWindowImpl* owner = YWSWindowImpl::From(parent);
    return YWSOnGtkThread(L"DoModal", [&]() -> uint32_t {
        // For a dialog that cannot run, Cancel is the answer its callers already handle; the
        // others get 0, which stands for no button.
        if (!_Usable(L"DoModal"))
            return m_nKind == YWS_KIND_DIALOG ? YWS_RESULT_CANCEL : 0;
        if (m_nKind == YWS_KIND_DIALOG)
            return _RunDialog(owner);
        if (m_nKind != YWS_KIND_MESSAGE_BOX || m_bRunning)
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"DoModal on window %u: %ls",
                    static_cast<unsigned>(m_nId), m_bRunning ? L"running already" : L"not a modal window");
            return 0;
        }
        // The owner may be a child, so its top-level is looked up. Without a usable owner the box
        // still runs, just not tied to a window.
        GtkWidget* top = owner != nullptr && !owner->IsDead() ? owner->_TopLevelWidget() : nullptr;
        if (top != nullptr && GTK_IS_WINDOW(top))
            gtk_window_set_transient_for(GTK_WINDOW(m_pOuter), GTK_WINDOW(top));
        // A listener or a nested call can drop the last outside reference while the box runs, and
        // members are still read after it.
        Retain();
        if (!PrepareFirstShow())
        {
            Release();
            // The window went while it was being prepared. The caller gets the same answer as for
            // a closed box.
            return WindowCloseAnswer(m_nMessageFlags & YWS_MB_BUTTONS);
        }
        // Tells Close and Destroy to end the loop by a response, and a second DoModal that the box
        // is taken. It is cleared as soon as the loop is left.
        m_bRunning = true;
        const gint response = gtk_dialog_run(GTK_DIALOG(m_pOuter));
        m_bRunning = false;
        const uint32_t buttons = m_nMessageFlags & YWS_MB_BUTTONS;
        // A pressed button returns its own bit, which the mask keeps. Closing the box gives a
        // negative response, hence 0, and the next step picks the answer for closing.
        uint32_t answer = response > 0 ? static_cast<uint32_t>(response) & buttons : 0;
        if (answer == 0)
            answer = WindowCloseAnswer(buttons);
        // Does nothing when the box was already destroyed while it ran.
        RequestDestroy();
        Release();
        return answer;
    });
}

YOSBOOL YWSWindowImpl::RestoreCursor()
{
    return YWSOnGtkThread(L"RestoreCursor", [&]() -> YOSBOOL {
        if (!_Usable(L"RestoreCursor"))
            return 0;
        // The client takes the stored cursor, and an outer widget around it gets null, which makes
        // it show its parent's cursor. When both are one widget it is set twice with the same
        // result.
        for (GtkWidget* widget : {m_pOuter, m_pClient})
            if (widget != nullptr && gtk_widget_get_window(widget) != nullptr)
                gdk_window_set_cursor(gtk_widget_get_window(widget), widget == m_pClient ? m_pCursor : nullptr);
        return 1;
    });
}

// The value is merely recorded; nothing on the screen changes here.
YOSBOOL YWSWindowImpl::SetBusy(uint32_t busy, uint32_t)
{
    return YWSOnGtkThread(L"SetBusy", [&]() -> YOSBOOL {
        if (!_Usable(L"SetBusy", false))
            return 0;
        m_nBusy = busy;
        return 1;
    });
}

// Climbs to the window that has no parent and returns its outer widget. That can be null or
// something other than a GtkWindow, so callers test it before the cast.
GtkWidget* YWSWindowImpl::_TopLevelWidget() const
{
    const YWSWindowImpl* window = this;
    while (window->m_pParent != nullptr)
        window = window->m_pParent;
    return window->m_pOuter;
}

void YWSWindowImpl::Dispatch(uint32_t group, uint32_t code)
{
    YWS_EVENT_RECORD record = YWSMakeEventRecord(m_pSystem->GetEventType(), group, code, this);
    Dispatch(record);
}

// Carries one event to the listeners in the order they were added, then to the hosted player.
// Listeners may add or remove listeners, raise further events or destroy this window while it
// runs, and the steps below are arranged for that. sender names another window as the source;
// heard collects who was told, across several calls.
void YWSWindowImpl::Dispatch(YWS_EVENT_RECORD& record, YWSWindowImpl* sender, std::vector<YOSEventListener*>* heard)
{
    // The one event a closing window still sends, so that its listeners learn of the end. After
    // m_bDead nothing goes out at all.
    const bool destroyedEvent =
        YOSEventGroup(record.id) == YWS_GROUP_WINDOW && YOSEventCode(record.id) == YWS_EVENT_DESTROYED;
    if (m_bDead.load() || (m_bClosing && !destroyedEvent) || (m_listeners.empty() && !m_pMedia) ||
        g_oEventFactory.IsNull())
        return;
    record.sender = static_cast<YWSWindow*>(sender != nullptr ? sender : this);
    record.senderAccessor = &YOSEventValueAccessor;
    YOSEvent* event = nullptr;
    if (!g_oEventFactory->CreateEvent(reinterpret_cast<const YOS_EVENT_RECORD*>(&record), &event) || event == nullptr)
        return;
    // A copy is walked because listeners may change the real list meanwhile. One added during this
    // event does not hear it. Each is retained, so one that is removed while it runs is not
    // deleted under its own call.
    std::vector<YOSEventListener*> listeners = m_listeners;
    for (YOSEventListener* listener : listeners)
        listener->Retain();
    Retain();
    // A counter and not a flag, because a listener can raise another event on the same window.
    // While it is above 0, RequestDestroy puts the destroy off.
    ++m_nDispatching;
    for (YOSEventListener* listener : listeners)
    {
        // An earlier listener may have closed the window; the rest do not hear an ordinary event
        // of a window that is going.
        if (m_bDead.load() || (m_bClosing && !destroyedEvent))
            break;
        // Removed by an earlier listener during this event. Having been told that it is off, it
        // must not be called again.
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
            continue;
        if (heard != nullptr)
        {
            if (std::find(heard->begin(), heard->end(), listener) != heard->end())
                continue;
            // Entered before the call, so that an event sent on to the parent windows passes over
            // this listener.
            heard->push_back(listener);
        }
        // An exception must not travel on through GTK's C code, and it would skip the release of
        // the listeners and leave the counter above 0, which would put off a destroy for good.
        try
        {
            listener->OnEvent(event);
        }
        catch (...)
        {
            YDK_LOG(YOS_LOG_ERROR, static_cast<YWSWindow*>(this), L"A listener of window %u threw on event 0x%08X",
                    static_cast<unsigned>(m_nId), static_cast<unsigned>(record.id));
        }
    }
    // The player draws over what the listeners painted and hears the input
    // they heard.
    if (m_pMedia && !m_bDead.load() && !m_bClosing && (sender == nullptr || sender == this))
        m_pMedia->OnWindowEvent(record);
    // Lowered before the deferred destroys run, or this window would still count as busy. Our own
    // reference is dropped last, since those destroys may give up the others and members are used
    // until here.
    --m_nDispatching;
    for (YOSEventListener* listener : listeners)
        listener->Release();
    event->Release();
    m_pSystem->RunDeferredDestroys();
    Release();
}

void YWSWindowImpl::DeliverCommand(uint16_t id)
{
    YWS_EVENT_RECORD record = YWSMakeEventRecord(m_pSystem->GetEventType(), YWS_GROUP_PAINT, YWS_EVENT_COMMAND, this);
    record.command.command = id;
    Dispatch(record);
}

// Looks at the windows below as well, because destroying this widget destroys theirs: a child
// whose listener is still running must not lose its widget under it.
bool YWSWindowImpl::IsDispatching() const
{
    if (m_nDispatching > 0)
        return true;
    for (const YWSWindowImpl* child : m_children)
        if (child->IsDispatching())
            return true;
    return false;
}

// The common way to end a window, harmless when repeated. If a child's listener destroys the
// parent, IsDispatching finds the child's count at 1, the parent is put on the system's list, and
// the end of the child's Dispatch runs that list.
void YWSWindowImpl::RequestDestroy()
{
    if (m_bDead.load() || m_bDestroying)
        return;
    // Read before the flag is set: a window that was closing already has been deferred once and
    // must not enter the list twice.
    const bool waiting = m_bClosing;
    m_bClosing = true;
    if (IsDispatching())
    {
        if (!waiting)
            m_pSystem->DeferDestroy(this);
        return;
    }
    _DestroyNow();
}

// With a widget, GTK's destroy signal leads to OnWidgetDestroyed, which does the rest. A window
// without one has no signal to wait for and takes the same closing steps here.
void YWSWindowImpl::_DestroyNow()
{
    if (m_bDead.load() || m_bDestroying)
        return;
    if (m_pOuter != nullptr)
    {
        // The destroy signals of this widget and those below it finish the windows.
        gtk_widget_destroy(m_pOuter);
        return;
    }
    // _Finish takes the window out of the system, which may give up the last reference while this
    // method still runs.
    Retain();
    m_bDestroying = true;
    Dispatch(YWS_GROUP_WINDOW, YWS_EVENT_DESTROYED);
    _Finish();
    Release();
}

// Runs whoever destroyed the widget, so it sets the flags RequestDestroy may not have set. A
// repeated destroy signal finds m_bDead set and does nothing.
void YWSWindowImpl::OnWidgetDestroyed()
{
    if (m_bDead.load())
        return;
    Retain();
    m_bDestroying = true;
    m_bClosing = true;
    // The widgets are on their way out. The pointers are cleared before listeners hear DESTROYED,
    // so that code they call finds null and not a dying widget.
    m_pOuter = nullptr;
    m_pClient = nullptr;
    m_control.widget = nullptr;
    // The boxes an owner-placed layout keeps aside go with it.
    m_pArranged.reset();
    // A dialog destroyed while it runs (with its parent, say) ends with Cancel.
    if (m_pLoop != nullptr)
    {
        m_nResult = YWS_RESULT_CANCEL;
        m_bEnded = true;
        g_main_loop_quit(m_pLoop);
    }
    Dispatch(YWS_GROUP_WINDOW, YWS_EVENT_DESTROYED);
    _Finish();
    Release();
}

// The last step, after the DESTROYED event. The caller must hold a reference, because the steps
// below can give up the others.
void YWSWindowImpl::_Finish()
{
    // Set first: releasing listeners can run their destructors, and calls these make on the window
    // are then refused instead of changing the list being walked.
    m_bDead.store(true);
    // A pending scroll stop has nobody left to tell.
    if (m_nStopSource != 0)
    {
        g_source_remove(m_nStopSource);
        m_nStopSource = 0;
        // The pending source owned a reference to this window. It will not run now, so its
        // reference is given back here.
        Release();
    }
    for (YOSEventListener* listener : m_listeners)
        listener->Release();
    m_listeners.clear();
    // The player can outlive the window, so it is cut loose from it here.
    if (m_pMedia)
        m_pMedia->Detach();
    if (m_pParent != nullptr)
    {
        // The parent keeps bare pointers. One left behind would be followed by GetChild or
        // IsDispatching after this object is deleted.
        auto& siblings = m_pParent->m_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    m_pSystem->RemoveWindow(this);
}

int YWSWindowImpl::OnExpose(GdkEventExpose* event)
{
    return _PaintExposed(event, m_pClient);
}

// For an outer widget that is not the client, such as a layout box whose listeners paint behind
// its contents.
int YWSWindowImpl::OnLayoutExpose(GdkEventExpose* event)
{
    return _PaintExposed(event, m_pOuter);
}

// Wraps the exposed part of the widget in a graphics object and sends it out as a PAINT event, in
// coordinates that start at the widget's corner or, when scrolled, at the content's. FALSE lets
// GTK draw the child widgets on top afterwards.
int YWSWindowImpl::_PaintExposed(GdkEventExpose* event, GtkWidget* area)
{
    if (m_bClosing || (m_listeners.empty() && !m_pMedia) || g_oGraphicsFactory.IsNull() || area == nullptr)
        return FALSE;
    GtkAllocation allocation;
    gtk_widget_get_allocation(area, &allocation);
    // A widget without a window of its own paints into its parent's, at its
    // allocation there, before its children draw over it.
    const bool own = gtk_widget_get_has_window(area) != FALSE;
    const int originX = own ? 0 : allocation.x;
    const int originY = own ? 0 : allocation.y;
    cairo_t* context = gdk_cairo_create(event->window);
    // Just the damaged region may be drawn on; what lies outside it is kept as it stands on the
    // screen.
    gdk_cairo_region(context, event->region);
    cairo_clip(context);
    if (!own)
    {
        // The parent's window shows other widgets too. This second clip narrows the first, so the
        // painting stays inside this widget's own rectangle.
        cairo_rectangle(context, originX, originY, allocation.width, allocation.height);
        cairo_clip(context);
    }
    YGS_GRAPHICS_INFO info{};
    info.size = sizeof(info);
    info.context = context;
    info.drawable = GDK_DRAWABLE(event->window);
    info.width = static_cast<uint32_t>(std::max(0, allocation.width));
    info.height = static_cast<uint32_t>(std::max(0, allocation.height));
    YGSGraphics* graphics = nullptr;
    g_oGraphicsFactory->CreateGraphics(&info, &graphics);
    // The graphics holds a reference of its own.
    cairo_destroy(context);
    if (graphics == nullptr)
        return FALSE;
    YWS_EVENT_RECORD record = YWSMakeEventRecord(m_pSystem->GetEventType(), YWS_GROUP_PAINT, YWS_EVENT_PAINT, this);
    // The record refers to the graphics while the listeners run; the reference from CreateGraphics
    // is released after Dispatch.
    record.paint.graphics = YWSReference(graphics);
    if (own)
    {
        // Shifts the drawing by the scroll offset. The rectangle moves the same way: an area from
        // 10 to 60 at an offset of 100 is reported as 110 to 160.
        TranslateToContent(graphics);
        const int32_t offsetX = static_cast<int32_t>(m_dOffsetX);
        const int32_t offsetY = static_cast<int32_t>(m_dOffsetY);
        record.paint.left = event->area.x + offsetX;
        record.paint.top = event->area.y + offsetY;
        record.paint.right = event->area.x + event->area.width + offsetX;
        record.paint.bottom = event->area.y + event->area.height + offsetY;
    }
    else
    {
        YOSTransform* transform = nullptr;
        if (!g_oGeometryFactory.IsNull() &&
            g_oGeometryFactory->CreateFromMatrix(YOSMATRIX{1, 0, double(originX), 0, 1, double(originY)}, &transform))
        {
            graphics->SetTransform(transform);
            transform->Release();
        }
        // The exposed area belongs to the parent's window and is cut to this widget. For a widget
        // at 30 that is 100 wide, an area from 20 to 60 becomes max(0, -10) = 0 to min(100, 30) =
        // 30.
        record.paint.left = std::max(0, event->area.x - originX);
        record.paint.top = std::max(0, event->area.y - originY);
        record.paint.right = std::min(allocation.width, event->area.x + event->area.width - originX);
        record.paint.bottom = std::min(allocation.height, event->area.y + event->area.height - originY);
    }
    // The exposed area can miss a widget that has no window of its own; then the rectangle is
    // empty and no event goes out.
    if (record.paint.right > record.paint.left && record.paint.bottom > record.paint.top)
        Dispatch(record);
    graphics->Release();
    return FALSE;
}

// GTK allocates again and again with the same size; just a new one is taken over and reported.
void YWSWindowImpl::OnSizeAllocate(int width, int height)
{
    if (width == m_nAllocatedWidth && height == m_nAllocatedHeight)
        return;
    // A dock's client gets its requisition from the dock's fixed first and
    // the dock's size right after: only the second is its size. Reporting
    // both made a client that lays out its children on 160/5 resize forever.
    if (m_pParent != nullptr && m_pParent->m_nKind == YWS_KIND_DOCK_WINDOW && m_pParent->BarData() != nullptr &&
        m_pParent->BarData()->client == this && m_pParent->m_pClient != nullptr)
    {
        GtkAllocation dock;
        gtk_widget_get_allocation(m_pParent->m_pClient, &dock);
        // The allocation that does not match the dock is passed over without being stored, so the
        // right one that follows still counts as a change.
        if (width != std::max(1, dock.width) || height != std::max(1, dock.height))
            return;
    }
    m_nAllocatedWidth = width;
    m_nAllocatedHeight = height;
    m_fWidth = static_cast<float>(width);
    m_fHeight = static_cast<float>(height);
    // The children are fitted before the event, so listeners of SIZE_CHANGED find them in their
    // new places. The size must be stored first, because _FillGroup reads it through
    // GetClientSize.
    _FillGroup();
    Dispatch(YWS_GROUP_WINDOW, YWS_EVENT_SIZE_CHANGED);
}

// Stretches each filling child over the client less its margins: a client 300 wide with margins 10
// and 20 gives the child 300 - 10 - 20 = 270 at x 10. Margins larger than the client leave a size
// of 1.
void YWSWindowImpl::_FillGroup()
{
    float width = 0, height = 0;
    if (m_groupFills.empty() || !GetClientSize(&width, &height))
        return;
    for (const auto& fill : m_groupFills)
    {
        // An entry can outlive its child. The address is looked up among the children first, and
        // the object is touched just when it was found there, so this order of the two tests must
        // stay.
        if (std::find(m_children.begin(), m_children.end(), fill.first) == m_children.end() || fill.first->IsDead())
            continue;
        const YWS_GROUP_PLACEMENT& margins = fill.second;
        fill.first->SetBounds(margins.left, margins.top, std::max(1.0f, width - margins.left - margins.right),
                              std::max(1.0f, height - margins.top - margins.bottom));
    }
}

// Makes a child fill its group now and after each resize. The group must be this window or belong
// to its layout, the child must sit directly in the group, and filling is the one placement taken.
// A layout structure of another size is refused.
YOSBOOL YWSWindowImpl::AddToGroup(YWSWindow* group, YWSWindow* child, uint32_t placement,
                                  const YWS_GROUP_PLACEMENT* layout)
{
    YWSWindowImpl* holder = From(group);
    YWSWindowImpl* filler = From(child);
    return YWSOnGtkThread(L"AddToGroup", [&]() -> YOSBOOL {
        if (!_Usable(L"AddToGroup", false) || holder == nullptr || filler == nullptr || holder->IsDead() ||
            filler->IsDead() || filler->m_pParent != holder || placement != YWS_GROUP_FILL ||
            (layout != nullptr && layout->size != sizeof(YWS_GROUP_PLACEMENT)) ||
            (holder != this && holder->m_pLayoutRoot != this))
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"AddToGroup: no child of the group to place");
            return 0;
        }
        // A copy, so the caller's structure may go away after the call. Null stands for default
        // margins.
        const YWS_GROUP_PLACEMENT margins = layout != nullptr ? *layout : YWS_GROUP_PLACEMENT();
        auto& fills = holder->m_groupFills;
        // Drops the child's earlier entry, so the newest margins count, and with it the entries of
        // children that have left the group.
        fills.erase(std::remove_if(fills.begin(), fills.end(),
                                   [&](const std::pair<YWSWindowImpl*, YWS_GROUP_PLACEMENT>& fill) {
                                       return fill.first == filler ||
                                              std::find(holder->m_children.begin(), holder->m_children.end(),
                                                        fill.first) == holder->m_children.end();
                                   }),
                    fills.end());
        fills.emplace_back(filler, margins);
        holder->_FillGroup();
        return 1;
    });
}

// Events carry content coordinates: the place in the client plus the scroll offset. A click at 20
// in a window scrolled by 100 is reported at 120.
void YWSWindowImpl::_FillMouse(YWS_MOUSE_PAYLOAD& mouse, uint8_t button, double x, double y, unsigned state) const
{
    mouse.button = button;
    mouse.x = static_cast<float>(x + m_dOffsetX);
    mouse.y = static_cast<float>(y + m_dOffsetY);
    mouse.input = YWS_INPUT_INFO_MOUSE;
    mouse.value = WindowModifiers(state);
}

int YWSWindowImpl::OnButton(GdkEventButton* event)
{
    const uint8_t button = YWSButtonByte(event->button);
    // A closing window swallows the click; a button the events have no byte for goes back to GTK
    // as not handled.
    if (m_bClosing || button == 0)
        return m_bClosing ? TRUE : FALSE;
    uint32_t code = 0;
    switch (event->type)
    {
    case GDK_BUTTON_PRESS:
        code = YWS_EVENT_MOUSE_DOWN;
        // Remembered for the moves that follow, where WindowHeldButton reads it.
        m_nHeldButtons |= WindowButtonBit(button);
        // A click gives the window the keyboard.
        if (m_pClient != nullptr && !gtk_widget_has_focus(m_pClient))
            gtk_widget_grab_focus(m_pClient);
        break;
    // GDK sends this after the second ordinary press, so listeners hear MOUSE_DOWN twice and then
    // DOUBLE_CLICK. The held bit is set already.
    case GDK_2BUTTON_PRESS:
        code = YWS_EVENT_DOUBLE_CLICK;
        break;
    case GDK_BUTTON_RELEASE:
        code = YWS_EVENT_MOUSE_UP;
        m_nHeldButtons &= ~WindowButtonBit(button);
        break;
    default:
        // A triple click comes on top of presses that were reported already and is dropped.
        return TRUE;
    }
    YWS_EVENT_RECORD record = YWSMakeEventRecord(m_pSystem->GetEventType(), YWS_GROUP_INPUT, code, this);
    _FillMouse(record.mouse, button, event->x, event->y, event->state);
    m_fPointerX = record.mouse.x;
    m_fPointerY = record.mouse.y;
    Dispatch(record);
    // Releasing the right button asks for the context menu there.
    if (code == YWS_EVENT_MOUSE_UP && button == YWS_BUTTON_RIGHT)
    {
        YWS_EVENT_RECORD menu = YWSMakeEventRecord(m_pSystem->GetEventType(), YWS_GROUP_INPUT, YWS_EVENT_BUTTON, this);
        _FillMouse(menu.mouse, YWS_BUTTON_CONTEXT_MENU, event->x, event->y, event->state);
        Dispatch(menu);
    }
    return TRUE;
}

int YWSWindowImpl::OnMotion(GdkEventMotion* event)
{
    if (m_bClosing)
        return TRUE;
    // A move to where the pointer already was (a warp, a grab) is no move.
    const float x = static_cast<float>(event->x);
    const float y = static_cast<float>(event->y);
    if (x == m_fPointerX && y == m_fPointerY)
        return TRUE;
    m_fPointerX = x;
    m_fPointerY = y;
    YWS_EVENT_RECORD record =
        YWSMakeEventRecord(m_pSystem->GetEventType(), YWS_GROUP_INPUT, YWS_EVENT_MOUSE_MOVE, this);
    _FillMouse(record.mouse, WindowHeldButton(event->state, m_nHeldButtons), event->x, event->y, event->state);
    Dispatch(record);
    return TRUE;
}

int YWSWindowImpl::OnScroll(GdkEventScroll* event)
{
    if (m_bClosing)
        return TRUE;
    YWS_EVENT_RECORD record = YWSMakeEventRecord(m_pSystem->GetEventType(), YWS_GROUP_INPUT, YWS_EVENT_WHEEL, this);
    record.wheel.direction = static_cast<uint8_t>(event->direction);
    record.wheel.x = static_cast<float>(event->x + m_dOffsetX);
    record.wheel.y = static_cast<float>(event->y + m_dOffsetY);
    // Up and right count as 1, down and left as -1; the direction byte tells which axis is meant.
    record.wheel.steps = event->direction == GDK_SCROLL_UP || event->direction == GDK_SCROLL_RIGHT ? 1 : -1;
    Dispatch(record);
    return TRUE;
}

// One press can raise two events, the key and then the character it types. When YWSKeyCode knows
// the key, pressing a gives KEY_DOWN and CHARACTER 97, Ctrl+A gives KEY_DOWN alone, and a release
// gives KEY_UP alone.
int YWSWindowImpl::OnKey(GdkEventKey* event)
{
    if (m_bClosing)
        return TRUE;
    const bool press = event->type == GDK_KEY_PRESS;
    bool handled = false;
    if (const uint8_t key = YWSKeyCode(event->keyval))
    {
        YWS_EVENT_RECORD record = YWSMakeEventRecord(m_pSystem->GetEventType(), YWS_GROUP_INPUT,
                                                     press ? YWS_EVENT_KEY_DOWN : YWS_EVENT_KEY_UP, this);
        record.key.key = key;
        // A listener may close the window, and the loop below still reads its members and names it
        // as the sender.
        Retain();
        std::vector<YOSEventListener*> heard;
        Dispatch(record, nullptr, &heard);
        // A key pressed in a child window is pressed in the windows around
        // it on the screen as well (a page turned from the keyboard while
        // the page has the focus): their listeners hear it after the
        // child's, the child the sender, each listener once.
        GtkWidget* top = m_pClient != nullptr ? gtk_widget_get_toplevel(m_pClient) : nullptr;
        // The climb stops at a parent in another top-level or without a client, and as soon as
        // this window closes or dies, since it is the sender of the event.
        for (YWSWindowImpl* around = m_pParent; around != nullptr && top != nullptr && !m_bDead.load() &&
                                                !m_bClosing && around->m_pClient != nullptr &&
                                                gtk_widget_get_toplevel(around->m_pClient) == top;
             around = around->m_pParent)
            around->Dispatch(record, this, &heard);
        Release();
        handled = true;
    }
    // Releases type nothing, and 0 also stands for keys without a character, such as the arrows.
    const gunichar character = press ? gdk_keyval_to_unicode(event->keyval) : 0;
    if (character != 0 && (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) == 0)
    {
        YWS_EVENT_RECORD record =
            YWSMakeEventRecord(m_pSystem->GetEventType(), YWS_GROUP_INPUT, YWS_EVENT_CHARACTER, this);
        record.value.value = character;
        Dispatch(record);
        handled = true;
    }
    // TRUE keeps GTK from offering the key to the parent widgets, whose listeners the loop above
    // has told already. A key that raised no event stays with GTK.
    return handled ? TRUE : FALSE;
}

void YWSWindowImpl::OnFocusChanged()
{
    // Counted even while the window closes and no event goes out, so code that compares the
    // counter still notices the change.
    ++m_nInputChanges;
    if (!m_bClosing)
        Dispatch(YWS_GROUP_WINDOW, YWS_EVENT_FOCUS_CHANGED);
}

// The releases of a lost grab may go to another window. Without this, later moves would go on
// reporting a button that is no longer down.
void YWSWindowImpl::OnGrabBroken()
{
    m_nHeldButtons = 0;
}

void YWSWindowImpl::OnShownChanged()
{
    ++m_nInputChanges;
    if (!m_bClosing)
        Dispatch(YWS_GROUP_WINDOW, YWS_EVENT_SHOWN_CHANGED);
}

void YWSWindowImpl::OnActiveChanged()
{
    if (!m_bClosing)
        Dispatch(YWS_GROUP_WINDOW, YWS_EVENT_ACTIVE_CHANGED);
}

// Does what the close button does: the listeners are asked and may refuse. It returns 1 when the
// window is closing or gone afterwards, and 0 when it stays or was closing before the call.
YOSBOOL YWSWindowImpl::RequestClose()
{
    if (m_bClosing || IsDestroyed())
        return 0;
    // Keeps the object alive across the listeners, because the flags are read once more after
    // them.
    YDKPtr<YWSWindowImpl> self(this);
    OnDeleteRequest();
    return m_bClosing || IsDestroyed() ? 1 : 0;
}

// Asks the listeners through CLOSE_REQUEST. An answer left at 0 lets the window go; any other
// value keeps it open.
int YWSWindowImpl::OnDeleteRequest()
{
    if (m_bClosing)
        return TRUE;
    uint8_t answer = 0;
    YWS_EVENT_RECORD record =
        YWSMakeEventRecord(m_pSystem->GetEventType(), YWS_GROUP_CLOSE, YWS_EVENT_CLOSE_REQUEST, this);
    // Points to a local variable, so a listener must write its answer during the event and not
    // keep the address.
    record.close.answer = &answer;
    Retain();
    Dispatch(record);
    // A running dialog just has its loop ended with Cancel; destroying it here would take the
    // widget from under that loop.
    if (answer == 0 && m_pLoop != nullptr)
        EndDialog(YWS_RESULT_CANCEL);
    else if (answer == 0)
        RequestDestroy();
    Release();
    // TRUE in each case: GTK's default would destroy the window even after a refusal.
    return TRUE;
}

// Takes over the place and frame size the window manager really gave. Just a move is reported from
// here; a new size is reported when the client gets its allocation in OnSizeAllocate.
void YWSWindowImpl::OnConfigure(GdkEventConfigure* event)
{
    const float x = static_cast<float>(event->x);
    const float y = static_cast<float>(event->y);
    // Compared before the members are overwritten. A resize without a move raises no event here.
    const bool moved = x != m_fX || y != m_fY;
    m_fX = x;
    m_fY = y;
    m_fFrameWidth = static_cast<float>(event->width);
    m_fFrameHeight = static_cast<float>(event->height);
    // Move sets the position at once: what differs here came from outside.
    if (moved && !m_bClosing)
        Dispatch(YWS_GROUP_WINDOW, YWS_EVENT_MOVED);
}

// Sets the player that from now on gets each event after the listeners, and lets the window paint
// even when it has none. A host set before is replaced and deleted.
void YWSWindowImpl::HostPlayer(YMSMultimediaPlayer* player)
{
    m_pMedia = std::make_unique<YWSMediaHost>(this, player);
}

YOSBOOL YWSWindowImpl::GetPlayer(YMSMultimediaPlayer** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return YWSOnGtkThread(L"GetPlayer", [&]() -> YOSBOOL {
        // The host object stays after the window has died, so m_bDead is tested too. On success
        // the caller owns a reference to the player and must release it.
        if (!m_pMedia || m_bDead.load())
            return 0;
        *out = m_pMedia->GetPlayer();
        (*out)->Retain();
        return 1;
    });
}
