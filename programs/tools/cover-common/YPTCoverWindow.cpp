#include "YPTCoverWindow.h"

#include <gdkmm/cursor.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/main.h>
#include <gtkmm/separatormenuitem.h>

#include <cwchar>

#include "YDKGlobals.h"
#include "YDKPixbuf.h"
#include "YDKPlatform.h"
#include "YDKUtils.h"
#include "yws/YWSWindowSystem.h"

// After every gtkmm header: Xlib's macros clash with theirs.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

YWSWindowSystem* g_pWndSystem = nullptr;

namespace
{
std::unique_ptr<YPTGtkButton> MakeButton(const wchar_t* normal, const wchar_t* pressed, const wchar_t* hover)
{
    return std::make_unique<YPTGtkButton>(YDKGetPixbuf(normal), YDKGetPixbuf(pressed), YDKGetPixbuf(hover));
}

float WidthOf(const wchar_t* image)
{
    Glib::RefPtr<Gdk::Pixbuf> picture = YDKGetPixbuf(image);
    return picture ? static_cast<float>(picture->get_width()) : 0;
}

float HeightOf(const wchar_t* image)
{
    Glib::RefPtr<Gdk::Pixbuf> picture = YDKGetPixbuf(image);
    return picture ? static_cast<float>(picture->get_height()) : 0;
}
} // namespace

YPTCoverWindow::YPTCoverWindow() : Gtk::Window(Gtk::WINDOW_TOPLEVEL)
{
    add_events(Gdk::POINTER_MOTION_MASK);
    add_events(Gdk::POINTER_MOTION_HINT_MASK);
    add_events(Gdk::BUTTON_MOTION_MASK);
    add_events(Gdk::BUTTON_PRESS_MASK);
    add_events(Gdk::BUTTON_RELEASE_MASK);
    add_events(Gdk::ENTER_NOTIFY_MASK);
    add_events(Gdk::LEAVE_NOTIFY_MASK);
    set_app_paintable(true);
    Gdk::Color grey;
    grey.set_rgb(80 * 257, 80 * 257, 80 * 257);
    modify_bg(Gtk::STATE_NORMAL, grey);

    m_pMenuButton = MakeButton(L"IMAGE_MENU_UP", L"IMAGE_MENU_DOWN", L"IMAGE_MENU_HOVER");
    m_pMenuButton->signal_clicked().connect([this] { OnMenuButton(); });
    m_pExitButton = MakeButton(L"IMAGE_EXIT_UP", L"IMAGE_EXIT_DOWN", L"IMAGE_EXIT_HOVER");
    m_pExitButton->signal_clicked().connect([this] { OnExitButton(); });
    m_fMenuWidth = WidthOf(L"IMAGE_MENU_UP");
    m_fMenuHeight = HeightOf(L"IMAGE_MENU_UP");
    m_fExitWidth = WidthOf(L"IMAGE_EXIT_UP");
    m_fExitHeight = HeightOf(L"IMAGE_EXIT_UP");
    m_box.put(*m_pMenuButton, 0, 0);
    m_box.put(*m_pExitButton, 0, 0);
    add(m_box);
}

YPTCoverWindow::~YPTCoverWindow()
{
    if (m_pFiltered != nullptr)
        gdk_window_remove_filter(m_pFiltered, hidden_filter, m_pFiltered);
    m_pMenu.reset();
    hide();
    remove();
}

void YPTCoverWindow::RequestShutdown()
{
    // The shutdown runs the program's exit at once, which destroys this
    // window: it waits until the handler that asked has returned.
    static bool asked = false;
    if (asked)
        return;
    asked = true;
    YDKShutdownWhenIdle();
}

std::string YPTCoverWindow::MakeMenuLabel(const wchar_t* text)
{
    std::string label = YDKToUTF8(text);
    const size_t mark = label.find('&');
    if (mark != std::string::npos)
        label[mark] = '_';
    return label;
}

std::string YPTCoverWindow::MenuText(const wchar_t* key)
{
    const wchar_t* text = g_oStringTable.IsNull() ? nullptr : g_oStringTable->GetString(key);
    return MakeMenuLabel(text != nullptr ? text : key);
}

YOSRECT YPTCoverWindow::CoverArea() const
{
    YOSRECT area{0, 0, 0, 0};
    if (g_pWndSystem != nullptr && g_pWndSystem->GetMonitorRect(YWS_MONITOR_FULL, YWS_AREA_CURRENT_MONITOR, &area) &&
        area.right > area.left && area.bottom > area.top)
        return area;
    // Without a window system the whole screen.
    Glib::RefPtr<const Gdk::Screen> screen = get_screen();
    area.right = static_cast<float>(screen->get_width());
    area.bottom = static_cast<float>(screen->get_height());
    return area;
}

bool YPTCoverWindow::ShowOver(const YOSRECT& area)
{
    show_all();
    Glib::RefPtr<Gdk::Window> window = get_window();
    if (!window)
        return false;
    const int width = static_cast<int>(area.right - area.left);
    const int height = static_cast<int>(area.bottom - area.top);
    Gdk::Geometry hints{};
    set_geometry_hints(*this, hints, Gdk::HINT_POS);
    move(static_cast<int>(area.left), static_cast<int>(area.top));
    present();
    set_keep_above(true);
    fullscreen();
    set_size_request(width, height);
    // Without a window manager nothing makes the window full-screen.
    resize(width, height);
    return true;
}

void YPTCoverWindow::ApplyCoverHints(GdkEventConfigure* event, double opacity)
{
    Glib::RefPtr<Gdk::Window> window = get_window();
    if (!window)
        return;
    SetWindowOpacity(opacity);
    window->stick();
    window->set_skip_pager_hint(true);
    window->set_skip_taskbar_hint(true);
    GdkWindow* target = event != nullptr && event->window != nullptr ? event->window : window->gobj();
    if (m_pFiltered != target)
    {
        if (m_pFiltered != nullptr)
            gdk_window_remove_filter(m_pFiltered, hidden_filter, m_pFiltered);
        m_pFiltered = target;
        gdk_window_add_filter(target, hidden_filter, target);
    }
}

void YPTCoverWindow::SetCoverCursor(Gdk::CursorType type)
{
    if (Glib::RefPtr<Gdk::Window> window = get_window())
        window->set_cursor(Gdk::Cursor(type));
}

void YPTCoverWindow::SetWindowOpacity(double opacity)
{
    if (Glib::RefPtr<Gdk::Window> window = get_window())
        gdk_window_set_opacity(window->gobj(), opacity);
}

bool YPTCoverWindow::on_button_press_event(GdkEventButton* event)
{
    if (event->button == 1)
        OnCoverPrimaryPress({static_cast<float>(event->x), static_cast<float>(event->y)});
    return Gtk::Window::on_button_press_event(event);
}

bool YPTCoverWindow::on_button_release_event(GdkEventButton* event)
{
    const YOSPOINT point{static_cast<float>(event->x), static_cast<float>(event->y)};
    if (event->button == 1)
        OnCoverPrimaryRelease(point);
    else if (event->button == 3)
        OnCoverSecondaryRelease(point);
    return Gtk::Window::on_button_release_event(event);
}

bool YPTCoverWindow::on_motion_notify_event(GdkEventMotion* event)
{
    YOSPOINT point{static_cast<float>(event->x), static_cast<float>(event->y)};
    if (event->is_hint && event->window != nullptr)
    {
        int x = 0, y = 0;
        GdkModifierType state{};
        gdk_window_get_pointer(event->window, &x, &y, &state);
        point = {static_cast<float>(x), static_cast<float>(y)};
    }
    OnCoverMotion(point);
    return Gtk::Window::on_motion_notify_event(event);
}

YOSPOINT YPTCoverWindow::PointerNow()
{
    int x = 0, y = 0;
    get_pointer(x, y);
    return {static_cast<float>(x), static_cast<float>(y)};
}

bool YPTCoverWindow::KeyHeld(uint32_t code)
{
    return g_pWndSystem != nullptr && (g_pWndSystem->IsKeyDown(code) & YWS_KEY_HELD) != 0;
}

Gtk::Menu* YPTCoverWindow::NewMenu()
{
    // The menu shown last is hidden by now: it goes with the new one.
    m_pMenu = std::make_unique<Gtk::Menu>();
    return m_pMenu.get();
}

Gtk::Menu* YPTCoverWindow::AddSubmenu(Gtk::Menu* menu, const wchar_t* key, bool sensitive)
{
    Gtk::MenuItem* item = Gtk::manage(new Gtk::MenuItem(MenuText(key), true));
    Gtk::Menu* submenu = Gtk::manage(new Gtk::Menu());
    item->set_submenu(*submenu);
    item->set_sensitive(sensitive);
    menu->append(*item);
    item->show();
    return submenu;
}

void YPTCoverWindow::AddMenuItem(Gtk::Menu* menu, const std::string& label, uint32_t id, bool check, bool ticked)
{
    Gtk::MenuItem* item = nullptr;
    if (check)
    {
        Gtk::CheckMenuItem* checkItem = Gtk::manage(new Gtk::CheckMenuItem(label, true));
        // Ticked before the signal is connected: marking runs no command.
        checkItem->set_active(ticked);
        item = checkItem;
    }
    else
        item = Gtk::manage(new Gtk::MenuItem(label, true));
    item->signal_activate().connect([this, id] { OnCoverMenuCommand(id); });
    menu->append(*item);
    item->show();
}

void YPTCoverWindow::AddSeparator(Gtk::Menu* menu)
{
    Gtk::SeparatorMenuItem* separator = Gtk::manage(new Gtk::SeparatorMenuItem());
    menu->append(*separator);
    separator->show();
}

void YPTCoverWindow::AddOpacityMenu(Gtk::Menu* menu, uint32_t first, double opacity)
{
    // Without a compositing manager a window cannot be translucent.
    Gtk::Menu* submenu = AddSubmenu(menu, L"STR_TRANSPARENCY", gtk_widget_is_composited(GTK_WIDGET(gobj())) != FALSE);
    const char* labels[] = {"0%", "10%", "20%", "30%"};
    const double values[] = {1.0, 0.9, 0.8, 0.7};
    for (uint32_t i = 0; i < 4; ++i)
        AddMenuItem(submenu, labels[i], first + i, true, opacity == values[i]);
}

void YPTCoverWindow::PopupMenu()
{
    if (!m_pMenu)
        return;
    m_pMenu->show_all();
    m_pMenu->popup(0, gtk_get_current_event_time());
}

void YPTCoverWindow::MoveButtons(float x, float y)
{
    if (x == m_fButtonsX && y == m_fButtonsY)
        return;
    m_fButtonsX = x;
    m_fButtonsY = y;
    m_box.move(*m_pMenuButton, static_cast<int>(x), static_cast<int>(y));
    m_box.move(*m_pExitButton, static_cast<int>(x + m_fMenuWidth + 4), static_cast<int>(y));
}

bool YPTCoverWindow::on_window_state_event(GdkEventWindowState* event)
{
    // The cover cannot be minimised: it comes straight back.
    if ((event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0)
        present();
    return Gtk::Window::on_window_state_event(event);
}

GdkFilterReturn hidden_filter(GdkXEvent* xevent, GdkEvent*, gpointer data)
{
    GdkWindow* window = static_cast<GdkWindow*>(data);
    const XEvent* event = static_cast<const XEvent*>(xevent);
    if (window == nullptr || event == nullptr || event->type != PropertyNotify)
        return GDK_FILTER_CONTINUE;
    Display* display = GDK_WINDOW_XDISPLAY(window);
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom hidden = XInternAtom(display, "_NET_WM_STATE_HIDDEN", False);
    if (event->xproperty.atom != state)
        return GDK_FILTER_CONTINUE;
    gdk_error_trap_push();
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* bytes = nullptr;
    bool isHidden = false;
    if (XGetWindowProperty(display, GDK_WINDOW_XID(window), state, 0, 0x7FFFFFFF, False, XA_ATOM, &type, &format,
                           &count, &after, &bytes) == Success &&
        bytes != nullptr && type == XA_ATOM && format == 32)
    {
        const Atom* atoms = reinterpret_cast<const Atom*>(bytes);
        for (unsigned long i = 0; i < count; ++i)
            isHidden = isHidden || atoms[i] == hidden;
    }
    if (bytes != nullptr)
        XFree(bytes);
    gdk_flush();
    gdk_error_trap_pop();
    if (isHidden)
        gdk_window_show(window);
    return GDK_FILTER_CONTINUE;
}
