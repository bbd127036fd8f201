// The system window: one per process, made on request. It is the settings
// window (a page list beside the current page, OK, Cancel, Apply and Help),
// owns the tray icon and its menu, and shows small notifications.
#include <gtk/gtk.h>

#include <algorithm>

#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YDKString.h"
#include "YWSMenu.h"
#include "YWSMonitors.h"
#include "YWSThreadRule.h"
#include "YWSWindowImpl.h"
#include "YWSWindowSystemImpl.h"

// State that BuildSystemWindow sets up for the system window. pages doubles as the sign of life:
// OnSystemWidgetDestroyed sets it to null, and SystemCall and the page handlers then leave the
// rest alone, although the struct itself may still be held.
struct YWSSystemData
{
    GtkWidget* list = nullptr;     // the page list (GtkTreeView)
    GtkListStore* pages = nullptr; // picture, title, the page's outer widget
    GtkWidget* notebook = nullptr; // the pages, without tabs
    GtkWidget* apply = nullptr;
    std::vector<YWSWindowImpl*> added; // retained, in list order
    bool modified = false;
    GtkStatusIcon* icon = nullptr;  // once SetTrayIcon has run
    YWSWindowImpl* trayMenu = nullptr; // retained
    // No reference is held; a popup's destroy handler takes it out through CloseNotification.
    std::vector<GtkWidget*> notifications;
};

namespace
{
// Column numbers of the list store, in the order of the types given to gtk_list_store_new.
enum
{
    kPagePicture,
    kPageTitle,
    kPageWidget,
};

// How long a notification stays.
constexpr guint kSystemNotificationSeconds = 12;
// Lets tests reach the icon as the notification area would.
constexpr const char* kSystemStatusIcon = "yws-status-icon";
constexpr const char* kSystemNotification = "yws-notification";
constexpr const char* kSystemNotificationCommand = "yws-notification-command";
constexpr const char* kSystemNotificationTimer = "yws-notification-timer";

YWSWindowImpl* SystemOf(gpointer data)
{
    return static_cast<YWSWindowImpl*>(data);
}

// A core word (%OK% ...), or the fallback when the core has none.
std::string SystemWord(const wchar_t* macro, const char* fallback)
{
    // The core may hand the macro back unexpanded; that counts as no word, so "%APPLY%" for
    // %APPLY% gives the fallback Apply.
    YDKPtr<YOSString> text;
    if (!g_oObjectFactory.IsNull() && g_oObjectFactory->GetMacroValue(macro, &text) && !text.IsNull() &&
        text->GetLength() > 0 && std::wstring(text->GetBuffer()) != macro)
        return YDKToUTF8(text->GetBuffer());
    return fallback;
}

void SystemOnButton(GtkButton* button, gpointer data)
{
    // SystemButton stored the 16-bit command in the pointer itself, so nothing has to be allocated
    // or freed.
    SystemOf(data)->OnSettingsButton(
        static_cast<uint16_t>(reinterpret_cast<uintptr_t>(g_object_get_data(G_OBJECT(button), "yws-command"))));
}

gboolean SystemOnDelete(GtkWidget*, GdkEvent*, gpointer data)
{
    // The close button is Cancel; the window stays.
    SystemOf(data)->OnSettingsButton(YWS_ID_CANCEL);
    return TRUE;
}

void SystemOnDestroy(GtkWidget*, gpointer data)
{
    SystemOf(data)->OnSystemWidgetDestroyed();
}

void SystemOnChoice(GtkTreeSelection*, gpointer data)
{
    SystemOf(data)->OnSettingsPageChosen();
}

void SystemOnPageDestroyed(GtkWidget* outer, gpointer data)
{
    SystemOf(data)->OnPageWidgetDestroyed(outer);
}

void SystemOnIconActivate(GtkStatusIcon*, gpointer data)
{
    // activate names no button, so 0 goes on to gtk_menu_popup, which takes it for a menu not
    // opened by a button press.
    SystemOf(data)->OnTrayIconActivated(0, gtk_get_current_event_time());
}

void SystemOnIconPopup(GtkStatusIcon*, guint button, guint time, gpointer data)
{
    SystemOf(data)->OnTrayIconActivated(button, time);
}

gboolean SystemOnNotificationClick(GtkWidget* popup, GdkEventButton*, gpointer data)
{
    SystemOf(data)->OnNotificationClicked(popup);
    return TRUE;
}

gboolean SystemOnNotificationTimeout(gpointer popup)
{
    // The source ends with this call. The stored id is cleared before the destroy, or
    // SystemOnNotificationDestroyed would remove the running source as well.
    g_object_set_data(G_OBJECT(popup), kSystemNotificationTimer, nullptr);
    gtk_widget_destroy(GTK_WIDGET(popup));
    return G_SOURCE_REMOVE;
}

// Reached however the popup goes: by click, by timeout, by a newer notification or with the
// window. A timer still pending must go too, since it holds a bare pointer to the popup.
void SystemOnNotificationDestroyed(GtkWidget* popup, gpointer data)
{
    if (const guint timer = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(popup), kSystemNotificationTimer)))
        g_source_remove(timer);
    SystemOf(data)->CloseNotification(popup);
}

GtkWidget* SystemButton(GtkWidget* box, const std::string& label, uint16_t command, YWSWindowImpl* window)
{
    GtkWidget* button = gtk_button_new_with_label(label.c_str());
    g_object_set_data(G_OBJECT(button), "yws-command", reinterpret_cast<gpointer>(uintptr_t(command)));
    g_signal_connect(button, "clicked", G_CALLBACK(SystemOnButton), window);
    gtk_box_pack_start(GTK_BOX(box), button, FALSE, FALSE, 0);
    return button;
}
} // namespace

bool YWSWindowImpl::BuildSystemWindow()
{
    // Shared so that OnSettingsButton can hold the data across a delivered command.
    m_pSystemData = std::make_shared<YWSSystemData>();
    YWSSystemData& data = *m_pSystemData;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    const std::string title = SystemWord(L"%SETTINGS%", "Settings");
    m_text = YDKString(title.c_str()).GetBuffer();
    gtk_window_set_title(GTK_WINDOW(window), title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), 680, 460);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_container_set_border_width(GTK_CONTAINER(window), 8);

    GtkWidget* outer = gtk_vbox_new(FALSE, 8);
    GtkWidget* row = gtk_hbox_new(FALSE, 8);
    // The widget column is a plain pointer without a reference, so a row must go when its page's
    // widget does; SystemOnPageDestroyed sees to that.
    data.pages = gtk_list_store_new(3, GDK_TYPE_PIXBUF, G_TYPE_STRING, G_TYPE_POINTER);
    data.list = gtk_tree_view_new_with_model(GTK_TREE_MODEL(data.pages));
    gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(data.list), FALSE);
    GtkTreeViewColumn* column = gtk_tree_view_column_new();
    GtkCellRenderer* picture = gtk_cell_renderer_pixbuf_new();
    gtk_tree_view_column_pack_start(column, picture, FALSE);
    gtk_tree_view_column_add_attribute(column, picture, "pixbuf", kPagePicture);
    GtkCellRenderer* text = gtk_cell_renderer_text_new();
    gtk_tree_view_column_pack_start(column, text, TRUE);
    gtk_tree_view_column_add_attribute(column, text, "text", kPageTitle);
    gtk_tree_view_append_column(GTK_TREE_VIEW(data.list), column);
    GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(data.list));
    // At most one row is selected, and moving through the list selects as it goes; a change
    // reaches OnSettingsPageChosen, which turns the notebook.
    gtk_tree_selection_set_mode(selection, GTK_SELECTION_BROWSE);
    g_signal_connect(selection, "changed", G_CALLBACK(SystemOnChoice), this);
    GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroller), GTK_SHADOW_IN);
    gtk_widget_set_size_request(scroller, 180, -1);
    gtk_container_add(GTK_CONTAINER(scroller), data.list);
    gtk_box_pack_start(GTK_BOX(row), scroller, FALSE, TRUE, 0);
    data.notebook = gtk_notebook_new();
    // Its pages answer IsVisible only while shown (YWSWindowImpl::IsVisible).
    g_object_set_data(G_OBJECT(data.notebook), kYWSSettingsPagesKey, GINT_TO_POINTER(1));
    gtk_notebook_set_show_tabs(GTK_NOTEBOOK(data.notebook), FALSE);
    gtk_notebook_set_show_border(GTK_NOTEBOOK(data.notebook), FALSE);
    gtk_box_pack_start(GTK_BOX(row), data.notebook, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(outer), row, TRUE, TRUE, 0);

    GtkWidget* buttons = gtk_hbutton_box_new();
    gtk_button_box_set_layout(GTK_BUTTON_BOX(buttons), GTK_BUTTONBOX_END);
    gtk_box_set_spacing(GTK_BOX(buttons), 6);
    GtkWidget* help = SystemButton(buttons, SystemWord(L"%HELP%", "Help"), YWS_ID_HELP, this);
    // A secondary child sits at the opposite end of the row, apart from OK, Cancel and Apply.
    gtk_button_box_set_child_secondary(GTK_BUTTON_BOX(buttons), help, TRUE);
    GtkWidget* ok = SystemButton(buttons, SystemWord(L"%OK%", "OK"), YWS_ID_OK, this);
    SystemButton(buttons, SystemWord(L"%CANCEL%", "Cancel"), YWS_ID_CANCEL, this);
    data.apply = SystemButton(buttons, SystemWord(L"%APPLY%", "Apply"), YWS_ID_APPLY, this);
    // Nothing to apply yet; SetModified turns the button on and off.
    gtk_widget_set_sensitive(data.apply, FALSE);
    // The flag must be set before gtk_window_set_default, which needs a widget that can be the
    // default.
    gtk_widget_set_can_default(ok, TRUE);
    gtk_box_pack_start(GTK_BOX(outer), buttons, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), outer);
    // The contents are shown but the window is not, so it comes up only when someone shows it.
    gtk_widget_show_all(outer);
    gtk_window_set_default(GTK_WINDOW(window), ok);

    // Before the common handlers: closing hides, and the tray goes first.
    g_signal_connect(window, "delete-event", G_CALLBACK(SystemOnDelete), this);
    g_signal_connect(window, "destroy", G_CALLBACK(SystemOnDestroy), this);
    // Panels made with this window as their parent become its notebook's pages.
    BuildFromLayout(window, data.notebook);
    return true;
}

// Runs before the container destroys its children, as handlers of destroy come before GTK's own
// cleanup. The pages' widgets go after this, and by then pages is null, so OnPageWidgetDestroyed
// returns at once and no page is released twice.
void YWSWindowImpl::OnSystemWidgetDestroyed()
{
    if (!m_pSystemData)
        return;
    YWSSystemData& data = *m_pSystemData;
    m_pSystem->ForgetSystemWindow(this);
    // A copy, because each destroy calls CloseNotification, which erases from the list.
    for (GtkWidget* popup : std::vector<GtkWidget*>(data.notifications))
        gtk_widget_destroy(popup);
    if (data.icon != nullptr)
    {
        gtk_status_icon_set_visible(data.icon, FALSE);
        g_object_unref(data.icon);
        data.icon = nullptr;
    }
    if (data.trayMenu != nullptr)
    {
        // The menu is taken down as well as released, for others may still hold references to it.
        data.trayMenu->RequestDestroy();
        data.trayMenu->Release();
        data.trayMenu = nullptr;
    }
    for (YWSWindowImpl* page : data.added)
        page->Release();
    data.added.clear();
    if (data.pages != nullptr)
    {
        // Drops the reference from gtk_list_store_new; the tree view holds its own.
        g_object_unref(data.pages);
        data.pages = nullptr;
    }
}

YOSBOOL YWSWindowImpl::RefuseSystemDestroy(const wchar_t* operation)
{
    // Other plug-ins' pages live in it; the module's shutdown takes it down.
    YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"%ls on the system window, which lives until the process ends",
            operation);
    return 0;
}

// Makes the window on the first call and returns the same one while it exists. The caller gets a
// reference of its own; on failure *out is null.
YOSBOOL YWSWindowSystemImpl::CreateSystemWindow(YWSWindow** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return YWSOnGtkThread(L"CreateSystemWindow", [&]() -> YOSBOOL {
        if (m_pSystemWindow == nullptr)
        {
            if (!HasDisplay())
            {
                YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindowSystem*>(this), L"CreateSystemWindow: no display");
                return 0;
            }
            const uint16_t id = m_ids.Allocate(YWSIdAllocator::kWindow);
            if (id == YWS_ID_NONE)
            {
                YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindowSystem*>(this), L"CreateSystemWindow: every id is in use");
                return 0;
            }
            YWSWindowImpl* window = new YWSWindowImpl(this, YWS_KIND_SYSTEM, id, L"", 0, 0, nullptr);
            window->BuildSystemWindow();
            AddWindow(window);
            // The constructor's reference is given up once the window is registered.
            // m_pSystemWindow is a bare pointer, which ForgetSystemWindow clears when the widget
            // is destroyed.
            window->Release();
            m_pSystemWindow = window;
        }
        m_pSystemWindow->Retain();
        *out = m_pSystemWindow;
        return 1;
    });
}

// Unlike CreateSystemWindow it makes nothing: 0 means that there is no system window now.
YOSBOOL YWSWindowSystemImpl::GetSettingsWindow(YWSWindow** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return YWSOnGtkThread(L"GetSettingsWindow", [&]() -> YOSBOOL {
        if (m_pSystemWindow == nullptr)
            return 0;
        m_pSystemWindow->Retain();
        *out = m_pSystemWindow;
        return 1;
    });
}

// The comparison keeps the destruction of another window from clearing the current one.
void YWSWindowSystemImpl::ForgetSystemWindow(YWSWindowImpl* window)
{
    if (m_pSystemWindow == window)
        m_pSystemWindow = nullptr;
}

namespace
{
// Runs `use` on the system window's data on the GTK thread; false (after a
// level-0 line) for other windows or a destroyed one.
template <class Use> YOSBOOL SystemCall(YWSWindowImpl* window, const std::shared_ptr<YWSSystemData>& data,
                                        const wchar_t* operation, Use&& use)
{
    return YWSOnGtkThread(operation, [&]() -> YOSBOOL {
        if (window->IsDead() || !data || data->pages == nullptr)
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(window), L"%ls on window %u, which is no system window",
                    operation, static_cast<unsigned>(window->GetId()));
            return 0;
        }
        return use(*data) ? 1 : 0;
    });
}

// On true, iter stands on the row and can be used to select or remove it; on false it is not
// valid. The walk compares bare pointers and never follows them.
bool SystemRowOf(YWSSystemData& data, GtkWidget* outer, GtkTreeIter* iter)
{
    GtkTreeModel* model = GTK_TREE_MODEL(data.pages);
    for (gboolean more = gtk_tree_model_get_iter_first(model, iter); more; more = gtk_tree_model_iter_next(model, iter))
    {
        gpointer widget = nullptr;
        gtk_tree_model_get(model, iter, kPageWidget, &widget, -1);
        if (widget == outer)
            return true;
    }
    return false;
}
} // namespace

YOSBOOL YWSWindowImpl::SetTrayIcon(uint32_t icon, uint32_t, YGSBitmapImage* image)
{
    return SystemCall(this, m_pSystemData, L"SetTrayIcon", [&](YWSSystemData& data) {
        // YWS_TRAY_ICON is the one number accepted; for others the image is not even converted.
        GdkPixbuf* pixbuf = icon == YWS_TRAY_ICON ? YWSPixbuf(image) : nullptr;
        if (pixbuf == nullptr)
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"SetTrayIcon %u: %ls", icon,
                    icon != YWS_TRAY_ICON ? L"no such icon" : L"no image");
            return false;
        }
        // Made once; later calls only change picture and tooltip, so the handlers are connected a
        // single time.
        if (data.icon == nullptr)
        {
            data.icon = gtk_status_icon_new();
            g_signal_connect(data.icon, "activate", G_CALLBACK(SystemOnIconActivate), this);
            g_signal_connect(data.icon, "popup-menu", G_CALLBACK(SystemOnIconPopup), this);
            g_object_set_data(G_OBJECT(m_pOuter), kSystemStatusIcon, data.icon);
        }
        gtk_status_icon_set_from_pixbuf(data.icon, pixbuf);
        gtk_status_icon_set_tooltip_text(data.icon, YDKToUTF8(m_text.c_str()).c_str());
        gtk_status_icon_set_visible(data.icon, TRUE);
        // The settings window and the program's dialogs show it too.
        YWSOfferDefaultIcon(pixbuf);
        // YWSPixbuf's result is owned here, and the status icon keeps its own reference.
        g_object_unref(pixbuf);
        return true;
    });
}

YOSBOOL YWSWindowImpl::GetTrayMenu(uint32_t icon, YWSWindow** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return SystemCall(this, m_pSystemData, L"GetTrayMenu", [&](YWSSystemData& data) {
        if (icon != YWS_TRAY_ICON)
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"GetTrayMenu %u: no such icon", icon);
            return false;
        }
        // A menu that was destroyed is replaced on the next call. The id comes first, so when none
        // is free the old entry stays as it is.
        if (data.trayMenu == nullptr || data.trayMenu->IsDead())
        {
            const uint16_t id = m_pSystem->AllocateWindowId();
            if (id == YWS_ID_NONE)
                return false;
            if (data.trayMenu != nullptr)
                data.trayMenu->Release();
            YWSWindowImpl* menu = new YWSWindowImpl(m_pSystem, YWS_KIND_MENU, id, L"", 0, YWS_MENU_POPUP, this);
            GtkWidget* shell = gtk_menu_new();
            g_object_ref_sink(shell);
            menu->BuildMenu(shell);
            m_pSystem->AddWindow(menu);
            // No Release here, unlike CreateSystemWindow: the constructor's reference becomes the
            // one that trayMenu holds, and the caller gets another.
            data.trayMenu = menu;
        }
        data.trayMenu->Retain();
        *out = data.trayMenu;
        return true;
    });
}

// For a change of m_text after SetTrayIcon, which sets the tooltip only at that moment; without an
// icon it does nothing.
void YWSWindowImpl::ShowTrayTip()
{
    if (m_pSystemData && m_pSystemData->icon != nullptr)
        gtk_status_icon_set_tooltip_text(m_pSystemData->icon, YDKToUTF8(m_text.c_str()).c_str());
}

void YWSWindowImpl::OnTrayIconActivated(unsigned button, unsigned time)
{
    if (!m_pSystemData || m_bClosing)
        return;
    YWSSystemData& data = *m_pSystemData;
    YWSWindowImpl* menu = data.trayMenu;
    // The menu exists only after GetTrayMenu has made it; until then, and while it has no items, a
    // click on the icon does nothing.
    if (menu == nullptr || menu->IsDead() || !menu->m_pMenu || menu->MenuItemCount() == 0)
        return;
    // An embedded icon has a known place, and gtk_status_icon_position_menu expects the icon as
    // its data. Otherwise both are null and GTK opens the menu at the pointer.
    const bool placed = data.icon != nullptr && gtk_status_icon_is_embedded(data.icon);
    gtk_menu_popup(GTK_MENU(menu->m_pMenu->shell), nullptr, nullptr, placed ? &gtk_status_icon_position_menu : nullptr,
                   placed ? data.icon : nullptr, button, time);
}

YOSBOOL YWSWindowImpl::AddPage(const wchar_t* title, YGSBitmapImage* image, YWSWindow* page)
{
    YWSWindowImpl* panel = YWSWindowImpl::From(page);
    return SystemCall(this, m_pSystemData, L"AddPage", [&](YWSSystemData& data) {
        GtkTreeIter iter;
        // A row would be useless for a widget outside the notebook: gtk_notebook_page_num gives -1
        // for it, and OnSettingsPageChosen could not turn to it.
        const bool ours = panel != nullptr && !panel->IsDead() && panel->m_pOuter != nullptr &&
                          gtk_notebook_page_num(GTK_NOTEBOOK(data.notebook), panel->m_pOuter) >= 0;
        if (!ours || SystemRowOf(data, panel->m_pOuter, &iter))
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"AddPage: %ls",
                    ours ? L"the page is added already" : L"no panel made with the system window as its parent");
            return false;
        }
        GdkPixbuf* pixbuf = YWSPixbuf(image);
        gtk_list_store_insert_with_values(data.pages, &iter, -1, kPagePicture, pixbuf, kPageTitle,
                                          YDKToUTF8(title != nullptr ? title : L"").c_str(), kPageWidget,
                                          panel->m_pOuter, -1);
        if (pixbuf != nullptr)
            g_object_unref(pixbuf);
        panel->Retain();
        data.added.push_back(panel);
        // Clears the row and the reference if the page's widget is destroyed without RemovePage.
        g_signal_connect(panel->m_pOuter, "destroy", G_CALLBACK(SystemOnPageDestroyed), this);
        // Shown before the selection, because a notebook does not turn to a page whose widget is
        // hidden.
        gtk_widget_show(panel->m_pOuter);
        // The first page is selected right away; after RemovePage has emptied the list, the next
        // one counts as first again.
        if (data.added.size() == 1)
            gtk_tree_selection_select_iter(gtk_tree_view_get_selection(GTK_TREE_VIEW(data.list)), &iter);
        return true;
    });
}

// Takes the page off the list and hides it, but leaves its widget in the notebook, so AddPage
// accepts the panel again later.
YOSBOOL YWSWindowImpl::RemovePage(YWSWindow* page)
{
    YWSWindowImpl* panel = YWSWindowImpl::From(page);
    return SystemCall(this, m_pSystemData, L"RemovePage", [&](YWSSystemData& data) {
        const auto found = std::find(data.added.begin(), data.added.end(), panel);
        if (panel == nullptr || found == data.added.end())
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"RemovePage: the page was not added");
            return false;
        }
        data.added.erase(found);
        GtkTreeIter iter;
        if (panel->m_pOuter != nullptr)
        {
            // Without this a page removed and added again would have two handlers for its
            // destruction.
            g_signal_handlers_disconnect_by_func(panel->m_pOuter, reinterpret_cast<gpointer>(&SystemOnPageDestroyed),
                                                 this);
            if (SystemRowOf(data, panel->m_pOuter, &iter))
                gtk_list_store_remove(data.pages, &iter);
            // Hiding the current page makes the notebook turn to another visible one, if there is
            // one.
            gtk_widget_hide(panel->m_pOuter);
        }
        panel->Release();
        // The list follows the page the notebook shows now.
        const gint number = gtk_notebook_get_current_page(GTK_NOTEBOOK(data.notebook));
        GtkWidget* shown = number >= 0 ? gtk_notebook_get_nth_page(GTK_NOTEBOOK(data.notebook), number) : nullptr;
        if (shown != nullptr && SystemRowOf(data, shown, &iter))
            gtk_tree_selection_select_iter(gtk_tree_view_get_selection(GTK_TREE_VIEW(data.list)), &iter);
        return true;
    });
}

void YWSWindowImpl::OnPageWidgetDestroyed(GtkWidget* outer)
{
    if (!m_pSystemData || m_pSystemData->pages == nullptr)
        return;
    YWSSystemData& data = *m_pSystemData;
    GtkTreeIter iter;
    if (SystemRowOf(data, outer, &iter))
        gtk_list_store_remove(data.pages, &iter);
    // m_pOuter may have been cleared already by the time this runs, so an entry without a widget
    // is a match too.
    for (auto it = data.added.begin(); it != data.added.end(); ++it)
        if ((*it)->m_pOuter == outer || (*it)->m_pOuter == nullptr)
        {
            // Copied out because erase makes the iterator invalid; the list is in order again
            // before Release can delete the page.
            YWSWindowImpl* page = *it;
            data.added.erase(it);
            page->Release();
            break;
        }
}

YOSBOOL YWSWindowImpl::SelectPage(YWSWindow* page)
{
    YWSWindowImpl* panel = YWSWindowImpl::From(page);
    return SystemCall(this, m_pSystemData, L"SelectPage", [&](YWSSystemData& data) {
        GtkTreeIter iter;
        if (panel == nullptr || panel->m_pOuter == nullptr ||
            std::find(data.added.begin(), data.added.end(), panel) == data.added.end() ||
            !SystemRowOf(data, panel->m_pOuter, &iter))
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"SelectPage: the page was not added");
            return false;
        }
        gtk_tree_selection_select_iter(gtk_tree_view_get_selection(GTK_TREE_VIEW(data.list)), &iter);
        // The notebook is set directly as well, so the page comes up without relying on a changed
        // signal, which a row that is selected already need not give.
        gtk_notebook_set_current_page(GTK_NOTEBOOK(data.notebook),
                                      gtk_notebook_page_num(GTK_NOTEBOOK(data.notebook), panel->m_pOuter));
        return true;
    });
}

void YWSWindowImpl::OnSettingsPageChosen()
{
    if (!m_pSystemData || m_pSystemData->pages == nullptr)
        return;
    YWSSystemData& data = *m_pSystemData;
    GtkTreeModel* model = nullptr;
    GtkTreeIter iter;
    // Removing rows can leave nothing selected; the notebook then keeps its page.
    if (!gtk_tree_selection_get_selected(gtk_tree_view_get_selection(GTK_TREE_VIEW(data.list)), &model, &iter))
        return;
    gpointer widget = nullptr;
    gtk_tree_model_get(model, &iter, kPageWidget, &widget, -1);
    const gint number = widget != nullptr ? gtk_notebook_page_num(GTK_NOTEBOOK(data.notebook), GTK_WIDGET(widget)) : -1;
    if (number >= 0)
        gtk_notebook_set_current_page(GTK_NOTEBOOK(data.notebook), number);
}

YOSBOOL YWSWindowImpl::GetSelectedPage(YWSWindow** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return SystemCall(this, m_pSystemData, L"GetSelectedPage", [&](YWSSystemData& data) {
        // Asks the notebook, not the list's selection. A shown panel that was never added, or no
        // panel at all, gives 0 and a null *out.
        const gint number = gtk_notebook_get_current_page(GTK_NOTEBOOK(data.notebook));
        GtkWidget* shown = number >= 0 ? gtk_notebook_get_nth_page(GTK_NOTEBOOK(data.notebook), number) : nullptr;
        for (YWSWindowImpl* page : data.added)
            if (shown != nullptr && page->m_pOuter == shown)
            {
                page->Retain();
                *out = page;
                return true;
            }
        return false;
    });
}

YOSBOOL YWSWindowImpl::SetModified(YOSBOOL modified)
{
    return SystemCall(this, m_pSystemData, L"SetModified", [&](YWSSystemData& data) {
        data.modified = modified != 0;
        gtk_widget_set_sensitive(data.apply, data.modified ? TRUE : FALSE);
        return true;
    });
}

// 0 also comes back when the window is destroyed or is no system window, not only when nothing is
// modified.
YOSBOOL YWSWindowImpl::IsModified()
{
    return SystemCall(this, m_pSystemData, L"IsModified", [&](YWSSystemData& data) { return data.modified; });
}

void YWSWindowImpl::OnSettingsButton(uint16_t command)
{
    if (!m_pSystemData || m_bClosing)
        return;
    // The pages act first and still see the window shown.
    std::shared_ptr<YWSSystemData> data = m_pSystemData;
    // The command may run code that destroys this window or drops the last other reference. The
    // reference and the copy of the shared pointer keep both objects alive until Release, and
    // m_bDead and m_pOuter are checked afterwards to see whether the window is still there.
    Retain();
    DeliverCommand(command);
    if (!m_bDead.load() && m_pOuter != nullptr && data->apply != nullptr)
    {
        // Help only delivers its command; the window stays open and Apply keeps its state.
        if (command == YWS_ID_OK || command == YWS_ID_CANCEL)
            gtk_widget_hide(m_pOuter);
        if (command == YWS_ID_APPLY)
        {
            data->modified = false;
            gtk_widget_set_sensitive(data->apply, FALSE);
        }
    }
    Release();
}

YOSBOOL YWSWindowImpl::ShowNotification(const wchar_t* title, const wchar_t* text, uint32_t, uint16_t command)
{
    return SystemCall(this, m_pSystemData, L"ShowNotification", [&](YWSSystemData& data) {
        // One at a time: a new one replaces the shown one.
        for (GtkWidget* shown : std::vector<GtkWidget*>(data.notifications))
            gtk_widget_destroy(shown);
        GtkWidget* popup = gtk_window_new(GTK_WINDOW_POPUP);
        gtk_window_set_type_hint(GTK_WINDOW(popup), GDK_WINDOW_TYPE_HINT_NOTIFICATION);
        g_object_set_data(G_OBJECT(popup), kSystemNotification, popup);
        g_object_set_data(G_OBJECT(popup), kSystemNotificationCommand, reinterpret_cast<gpointer>(uintptr_t(command)));
        GtkWidget* frame = gtk_frame_new(nullptr);
        gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_OUT);
        // Labels have no window of their own to receive clicks; the event box gives them one.
        GtkWidget* events = gtk_event_box_new();
        GtkWidget* box = gtk_vbox_new(FALSE, 4);
        gtk_container_set_border_width(GTK_CONTAINER(box), 10);
        GtkWidget* heading = gtk_label_new(nullptr);
        // The title is escaped, so "a < b" appears as typed instead of breaking the markup.
        gchar* markup = g_markup_printf_escaped("<b>%s</b>", YDKToUTF8(title != nullptr ? title : L"").c_str());
        gtk_label_set_markup(GTK_LABEL(heading), markup);
        g_free(markup);
        gtk_misc_set_alignment(GTK_MISC(heading), 0, 0.5f);
        GtkWidget* body = gtk_label_new(YDKToUTF8(text != nullptr ? text : L"").c_str());
        gtk_label_set_line_wrap(GTK_LABEL(body), TRUE);
        gtk_misc_set_alignment(GTK_MISC(body), 0, 0.5f);
        gtk_widget_set_size_request(body, 260, -1);
        gtk_box_pack_start(GTK_BOX(box), heading, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(box), body, FALSE, FALSE, 0);
        gtk_container_add(GTK_CONTAINER(events), box);
        gtk_container_add(GTK_CONTAINER(frame), events);
        gtk_container_add(GTK_CONTAINER(popup), frame);
        gtk_widget_add_events(events, GDK_BUTTON_PRESS_MASK);
        g_signal_connect(events, "button-press-event",
                         G_CALLBACK(+[](GtkWidget* widget, GdkEventButton* event, gpointer window) -> gboolean {
                             // The click arrives on the event box, but the command is stored on
                             // the popup, hence the toplevel.
                             return SystemOnNotificationClick(gtk_widget_get_toplevel(widget), event, window);
                         }),
                         this);
        g_signal_connect(popup, "destroy", G_CALLBACK(SystemOnNotificationDestroyed), this);
        // The contents must be visible for the size request below to count them; the popup itself
        // stays hidden until it has been moved.
        gtk_widget_show_all(frame);

        // Near the icon when a notification area shows it, else in the
        // corner of the work area where such areas usually are.
        GtkRequisition size;
        gtk_widget_size_request(popup, &size);
        GdkScreen* screen = gdk_screen_get_default();
        GdkRectangle area{0, 0, gdk_screen_get_width(screen), gdk_screen_get_height(screen)};
        YWSMonitorGeometry(screen, YWSPrimaryMonitor(screen), &area);
        YOSRECT work{};
        if (m_pSystem->GetMonitorRect(YWS_MONITOR_WORK_AREA, static_cast<uint32_t>(YWSPrimaryMonitor(screen)), &work))
            area = GdkRectangle{static_cast<int>(work.left), static_cast<int>(work.top),
                                static_cast<int>(work.right - work.left), static_cast<int>(work.bottom - work.top)};
        // 12 pixels from the corner: in a work area of 1920 by 1040 at 0,0, a popup of 280 by 80
        // goes to 1628,948.
        int x = area.x + area.width - size.width - 12;
        int y = area.y + area.height - size.height - 12;
        GdkRectangle iconArea{};
        if (data.icon != nullptr && gtk_status_icon_is_embedded(data.icon) &&
            gtk_status_icon_get_geometry(data.icon, nullptr, &iconArea, nullptr))
        {
            // The popup's right edge follows the icon's and is kept inside the area; it opens
            // upwards from an icon in the lower half and downwards otherwise. In the same area, an
            // icon 24 wide and high at 1800,1048 gives x 1544 and y 1048 - 80 - 4 = 964; at 1800,2
            // y is 2 + 24 + 4 = 30.
            x = std::max(area.x, std::min(iconArea.x + iconArea.width - size.width, area.x + area.width - size.width));
            y = iconArea.y > area.y + area.height / 2 ? iconArea.y - size.height - 4 : iconArea.y + iconArea.height + 4;
        }
        gtk_window_move(GTK_WINDOW(popup), x, y);
        gtk_widget_show(popup);
        // The id is kept on the popup so that an earlier destroy can cancel the timer.
        g_object_set_data(G_OBJECT(popup), kSystemNotificationTimer,
                          GUINT_TO_POINTER(gdk_threads_add_timeout_seconds(kSystemNotificationSeconds,
                                                                 &SystemOnNotificationTimeout, popup)));
        data.notifications.push_back(popup);
        return true;
    });
}

void YWSWindowImpl::OnNotificationClicked(GtkWidget* popup)
{
    // Read before the destroy, as the data goes with the popup.
    const uint16_t command = static_cast<uint16_t>(
        reinterpret_cast<uintptr_t>(g_object_get_data(G_OBJECT(popup), kSystemNotificationCommand)));
    // The popup is closed before the command is delivered, so a notification shown by the command
    // is not affected; the reference keeps this window alive through both. A command of
    // YWS_ID_NONE makes the click close the popup and nothing more.
    Retain();
    gtk_widget_destroy(popup);
    if (command != YWS_ID_NONE && !m_bClosing)
        DeliverCommand(command);
    Release();
}

// Called from the destroy handler, so it only forgets the pointer; one that is not listed changes
// nothing.
void YWSWindowImpl::CloseNotification(GtkWidget* popup)
{
    if (!m_pSystemData)
        return;
    auto& shown = m_pSystemData->notifications;
    shown.erase(std::remove(shown.begin(), shown.end(), popup), shown.end());
}
