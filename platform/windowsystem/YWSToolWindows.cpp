// What floating tool windows are made of: toolbars of their own in a
// window's client, toggle rows whose check state only the program changes,
// items whose picture and text change at run time, undecorated utility
// top-levels and top-level icons.
#include <gtk/gtk.h>

#include <algorithm>

#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YWSBars.h"
#include "YWSMonitors.h"
#include "YWSThreadRule.h"
#include "YWSWindowImpl.h"
#include "YWSWindowSystemImpl.h"

namespace
{
// Builds the toggle buttons and drop-down arrows of toggle-row toolbars, puts toolbars at a
// position in a parent's client, and redraws items when their picture or text changes. The
// YWSToolItem record leads: SetItemImage and SetItemText write it first and then refresh the
// widget from it, while a click only sends a command. A toggle-row item is a plain GtkToolItem, so
// its inner button and menu hang on it as object data under the two keys here, which is how later
// calls find them. The bar's quiet count tells the program's own toggles from the user's.
constexpr const char* kToolToggle = "yws-tool-toggle"; // the toggle button of a toggle-row item
// Set only on items that have sub-items; without it ToolOnArrow has nothing to open.
constexpr const char* kToolMenu = "yws-tool-menu";     // its drop-down menu

bool ToolIsToggleRow(YWSWindowImpl* window)
{
    // The style bit alone is not enough: the bar must also be a placed one, as BuildChildToolbar
    // makes it.
    return window != nullptr && window->IsToolbar() && window->BarData() != nullptr && window->BarData()->placed &&
           (window->GetStyle() & YWS_TOOLBAR_TOGGLE_ROW) != 0;
}

// A click: the command goes out, the state stays what CheckItem made it.
void ToolOnToggled(GtkToggleButton* button, gpointer window)
{
    auto* self = static_cast<YWSWindowImpl*>(window);
    YWSBarData* data = self->BarData();
    // Setting the button below emits "toggled" again, which re-enters here with quiet at 1 and
    // must end at this test, or the handler would call itself and send the command twice.
    if (data == nullptr || data->quiet > 0 || self->IsDead())
        return;
    const uint16_t id = YWSBarItemId(GTK_WIDGET(button));
    YWSToolItem* item = YWSFindBarItem(data->items, id);
    ++data->quiet;
    // GTK has already flipped the button when "toggled" arrives, so it is put back. With checked
    // false, a click makes it active, this line makes it inactive again, and one command goes out.
    // An id without an item counts as unchecked.
    gtk_toggle_button_set_active(button, item != nullptr && item->checked ? TRUE : FALSE);
    --data->quiet;
    // Sent last, after quiet is back down, so nothing of the item or the bar is used once the
    // command's receivers have run.
    self->BarCommand(id);
}

// Under the item, or above it when it would not fit below, and inside the
// item's monitor.
void ToolPlaceMenu(GtkMenu* menu, gint* x, gint* y, gboolean* pushIn, gpointer tool)
{
    // A tool item has no GdkWindow of its own, so this is its parent's window and the allocation
    // is relative to it. Screen position is therefore the window's origin plus the allocation.
    GtkWidget* widget = GTK_WIDGET(tool);
    GdkWindow* window = gtk_widget_get_window(widget);
    GtkAllocation allocation{0, 0, 0, 0};
    gtk_widget_get_allocation(widget, &allocation);
    gint originX = 0;
    gint originY = 0;
    if (window != nullptr)
        gdk_window_get_origin(window, &originX, &originY);
    GtkRequisition size{0, 0};
    gtk_widget_size_request(GTK_WIDGET(menu), &size);
    GdkScreen* screen = gtk_widget_get_screen(widget);
    GdkRectangle monitor{};
    YWSMonitorGeometry(screen, YWSMonitorAtPoint(screen, originX + allocation.x, originY + allocation.y), &monitor);
    const gint top = originY + allocation.y;
    // On a monitor from 0 to 1080, an item at 1050 with height 24 gives below = 1074. A menu 200
    // high would end at 1274, so it opens above at 1050 - 200 = 850. If neither side has room, it
    // is pushed up to end at the monitor's bottom, but never starts above its top.
    const gint below = top + allocation.height;
    *x = std::max(monitor.x, std::min(originX + allocation.x, monitor.x + monitor.width - size.width));
    if (below + size.height <= monitor.y + monitor.height)
        *y = below;
    else if (top - size.height >= monitor.y)
        *y = top - size.height;
    else
        *y = std::max(monitor.y, monitor.y + monitor.height - size.height);
    *pushIn = FALSE;
}

void ToolOnArrow(GtkButton*, gpointer tool)
{
    GtkWidget* menu = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(tool), kToolMenu));
    if (menu == nullptr)
        return;
    // The whole item, not the arrow, goes to ToolPlaceMenu, so the menu lines up with the item's
    // left edge.
    gtk_menu_popup(GTK_MENU(menu), nullptr, nullptr, &ToolPlaceMenu, tool, 1, gtk_get_current_event_time());
}

GtkWidget* ToolFlatButton(GtkWidget* button)
{
    // Neither a click nor the Tab key can move the keyboard focus to these buttons, so using the
    // bar leaves the focus where it was.
    gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
    gtk_button_set_focus_on_click(GTK_BUTTON(button), FALSE);
    gtk_widget_set_can_focus(button, FALSE);
    gtk_widget_show(button);
    return button;
}

// The picture a toggle-row button shows: the image, else nothing.
void ToolSetPicture(GtkWidget* toggle, YGSBitmapImage* image)
{
    // A GtkBin holds a single child, so the old picture has to go before a new one can be added.
    if (GtkWidget* old = gtk_bin_get_child(GTK_BIN(toggle)))
        gtk_container_remove(GTK_CONTAINER(toggle), old);
    if (GtkWidget* picture = YWSBarImageWidget(image))
        gtk_container_add(GTK_CONTAINER(toggle), picture);
}

void ToolSetTip(GtkWidget* widget, const std::wstring& tip)
{
    // A null text takes the tooltip away. GTK copies the string, so the temporary may end with
    // this statement.
    gtk_widget_set_tooltip_text(widget, tip.empty() ? nullptr : YDKToUTF8(tip.c_str()).c_str());
}
} // namespace

GtkToolItem* YWSMakeToggleRowItem(YWSWindowImpl* window, YWSToolItem& item)
{
    // Null tells the caller that no toggle-row item was made, which covers separators and every
    // other kind of bar.
    if (!ToolIsToggleRow(window) || item.separator)
        return nullptr;
    GtkToolItem* tool = gtk_tool_item_new();
    GtkWidget* box = gtk_hbox_new(FALSE, 0);
    GtkWidget* toggle = ToolFlatButton(gtk_toggle_button_new());
    ToolSetPicture(toggle, item.image);
    // Set before the handler is connected, so showing the first check state sends no command.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(toggle), item.checked ? TRUE : FALSE);
    YWSSetBarItemId(toggle, item.id);
    g_signal_connect(toggle, "toggled", G_CALLBACK(ToolOnToggled), window);
    gtk_box_pack_start(GTK_BOX(box), toggle, FALSE, FALSE, 0);
    if (!item.subs.empty())
    {
        GtkWidget* arrow = ToolFlatButton(gtk_button_new());
        GtkWidget* shape = gtk_arrow_new(GTK_ARROW_DOWN, GTK_SHADOW_NONE);
        gtk_widget_show(shape);
        gtk_container_add(GTK_CONTAINER(arrow), shape);
        gtk_box_pack_start(GTK_BOX(box), arrow, FALSE, FALSE, 0);
        GtkWidget* menu = YWSBarMenu(window, item.subs);
        // Attaching makes the tool item the menu's holder, so the menu goes when the item does.
        // The object data set next is a bare pointer that owns nothing.
        gtk_menu_attach_to_widget(GTK_MENU(menu), GTK_WIDGET(tool), nullptr);
        g_object_set_data(G_OBJECT(tool), kToolMenu, menu);
        g_signal_connect(arrow, "clicked", G_CALLBACK(ToolOnArrow), tool);
    }
    gtk_widget_show(box);
    gtk_container_add(GTK_CONTAINER(tool), box);
    g_object_set_data(G_OBJECT(tool), kToolToggle, toggle);
    // The button shows only a picture, so an item without a tip offers its text there instead.
    ToolSetTip(GTK_WIDGET(tool), item.tip.empty() ? item.text : item.tip);
    // The id is on both widgets: ToolOnToggled reads it from the inner button, while the tool item
    // carries it for lookups by item widget.
    YWSSetBarItemId(GTK_WIDGET(tool), item.id);
    gtk_widget_set_sensitive(GTK_WIDGET(tool), item.enabled ? TRUE : FALSE);
    gtk_widget_show(GTK_WIDGET(tool));
    item.widget = GTK_WIDGET(tool);
    return tool;
}

bool YWSShowToggleRowCheck(GtkWidget* widget, bool checked)
{
    // False means the widget is no toggle-row item and nothing was changed. Changing the state
    // emits "toggled", so the caller has to hold the bar's quiet count above 0, or ToolOnToggled
    // would take it for a click.
    GtkWidget* toggle = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(widget), kToolToggle));
    if (toggle == nullptr)
        return false;
    // A new check state changes how the button is drawn and moves its child
    // by the theme's displacement; its size stays. GTK's own path queues a
    // resize for the button, which sizes the item or the whole toolbox again.
    // The button is given the pressed look GTK is about to give it, so GTK
    // sees nothing to lay out, and only the child is placed again.
    if ((gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(toggle)) != FALSE) == checked)
        return true;
    GtkButton* button = GTK_BUTTON(toggle);
    // The same rule GTK applies: an inconsistent button is never pressed, otherwise it is when
    // checked or held down by the mouse. Unchecking a button while it is held leaves it pressed,
    // so moves is false and the child stays put.
    const bool pressed =
        !GTK_TOGGLE_BUTTON(toggle)->inconsistent && (checked || (button->in_button && button->button_down));
    const bool moves = (button->depressed != 0) != pressed;
    button->depressed = pressed ? 1 : 0;
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(toggle), checked ? TRUE : FALSE);
    if (moves && gtk_widget_get_visible(toggle) && gtk_widget_get_realized(toggle))
    {
        GtkAllocation allocation{0, 0, 0, 0};
        gtk_widget_get_allocation(toggle, &allocation);
        // The class method is called directly because gtk_widget_size_allocate skips a widget
        // whose allocation has not changed, and the child would keep its old place.
        GTK_WIDGET_GET_CLASS(toggle)->size_allocate(toggle, &allocation);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Toolbars of their own

bool YWSWindowImpl::BuildChildToolbar(float x, float y)
{
    m_pBar = std::make_shared<YWSBarData>();
    // ToolIsToggleRow reads this, so it has to be set before BuildFromLayout.
    m_pBar->placed = true;
    // Rows of these sit flush against each other: no frame of their own.
    static bool s_bStyled = false;
    // A plain flag is enough because CreateToolbar carries this work to the GTK thread. The rc
    // text is global, and parsing it once serves every later toolbar with the widget name set
    // below.
    if (!s_bStyled)
    {
        gtk_rc_parse_string("style \"yws-placed-toolbar\" { GtkToolbar::shadow-type = GTK_SHADOW_NONE }\n"
                            "widget \"*.yws-placed-toolbar\" style \"yws-placed-toolbar\"\n");
        s_bStyled = true;
    }
    GtkWidget* toolbar = gtk_toolbar_new();
    gtk_widget_set_name(toolbar, "yws-placed-toolbar");
    gtk_toolbar_set_style(GTK_TOOLBAR(toolbar), GTK_TOOLBAR_ICONS);
    gtk_toolbar_set_show_arrow(GTK_TOOLBAR(toolbar), FALSE);
    m_pBar->toolbar = toolbar;
    m_pBar->holder = toolbar;
    m_fX = x;
    m_fY = y;
    // The position kept in m_fX and m_fY is the one asked for; the widget's is cut to whole pixels
    // and not below 0, so -3.5 becomes 0 and 12.9 becomes 12.
    YWSPutChild(m_pParent->GetClientWidget(), toolbar, std::max(0, static_cast<int>(x)),
                std::max(0, static_cast<int>(y)));
    BuildFromLayout(toolbar, toolbar);
    gtk_widget_show(toolbar);
    return true;
}

YOSBOOL YWSWindowSystemImpl::CreateToolbar(const wchar_t* name, uint32_t style, float x, float y, YWSWindow* parent,
                                           YWSWindow** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YWSWindowImpl* owner = YWSWindowImpl::From(parent);
    // The lambda may capture by reference because the call waits for it. The owner is tested
    // inside, on the GTK thread, so the answer still holds when the toolbar is built.
    return YWSOnGtkThread(L"CreateToolbar", [&]() -> YOSBOOL {
        if (!HasDisplay() || owner == nullptr || owner->IsDead() || owner->GetClientWidget() == nullptr ||
            !(GTK_IS_FIXED(owner->GetClientWidget()) || GTK_IS_LAYOUT(owner->GetClientWidget())))
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindowSystem*>(this),
                    L"CreateToolbar %ls: no display, or no parent that holds children", name != nullptr ? name : L"");
            return 0;
        }
        const uint16_t id = AllocateWindowId();
        if (id == YWS_ID_NONE)
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindowSystem*>(this), L"CreateToolbar: every id is in use");
            return 0;
        }
        YWSWindowImpl* window = new YWSWindowImpl(this, YWS_KIND_TOOLBAR, id, name, style, 0, owner);
        window->SetName(name != nullptr ? name : L"");
        window->BuildChildToolbar(x, y);
        // Registered only once its widgets exist, so the system's list never gains a half-built
        // toolbar here.
        AddWindow(window);
        *out = window;
        return 1;
    });
}

// ---------------------------------------------------------------------------
// Item pictures and texts

namespace
{
// Shows the item's picture, text and tip on its widget as it is.
void ToolRefreshItem(YWSToolItem& item, bool placed)
{
    // An item without a widget has nothing to redraw; its record already holds the new values.
    GtkWidget* widget = item.widget;
    if (widget == nullptr)
        return;
    const std::string label = YDKToUTF8(item.text.c_str());
    // Tested first because a toggle-row item is a GtkToolItem but no GtkToolButton. Its text is
    // not drawn, so only the picture changes here.
    if (GtkWidget* toggle = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(widget), kToolToggle)))
        ToolSetPicture(toggle, item.image);
    else if (GTK_IS_TOOL_BUTTON(widget))
    {
        gtk_tool_button_set_icon_widget(GTK_TOOL_BUTTON(widget), YWSBarImageWidget(item.image));
        gtk_tool_button_set_label(GTK_TOOL_BUTTON(widget), label.c_str());
    }
    else if (GTK_IS_MENU_ITEM(widget))
    {
        gtk_menu_item_set_label(GTK_MENU_ITEM(widget), label.c_str());
        if (GTK_IS_IMAGE_MENU_ITEM(widget))
        {
            gtk_image_menu_item_set_image(GTK_IMAGE_MENU_ITEM(widget), YWSBarImageWidget(item.image));
            // Without this the desktop's setting for menu images could hide the picture.
            gtk_image_menu_item_set_always_show_image(GTK_IMAGE_MENU_ITEM(widget), TRUE);
        }
        return;
    }
    // On a placed bar an empty tip clears the tooltip; on others it leaves the present one alone.
    if (GTK_IS_TOOL_ITEM(widget) && (placed || !item.tip.empty()))
        ToolSetTip(widget, item.tip);
}
} // namespace

YOSBOOL YWSWindowImpl::SetItemImage(uint16_t id, YGSBitmapImage* image)
{
    // Menus and trees share this entry point, and what is left is the toolbar case. The tests are
    // repeated in the lambda because the window may have changed before the GTK thread got to it.
    if (m_pMenu)
        return MenuSetItemImage(id, image);
    if (!IsToolbar())
        return TreeSetItemImage(id, image);
    return YWSOnGtkThread(L"SetItemImage", [&]() -> YOSBOOL {
        if (!_Usable(L"SetItemImage") || !IsToolbar() || !m_pBar)
            return 0;
        YWSToolItem* item = YWSFindBarItem(m_pBar->items, id);
        if (item == nullptr)
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"SetItemImage: no item %u on toolbar %u",
                    static_cast<unsigned>(id), static_cast<unsigned>(m_nId));
            return 0;
        }
        YWSSetBarImage(item->image, image);
        ToolRefreshItem(*item, m_pBar->placed);
        return 1;
    });
}

YOSBOOL YWSWindowImpl::SetItemText(uint16_t id, const wchar_t* text)
{
    if (m_pMenu)
        return MenuSetItemText(id, text);
    if (!IsToolbar())
        return TreeSetItemText(id, text);
    return YWSOnGtkThread(L"SetItemText", [&]() -> YOSBOOL {
        if (!_Usable(L"SetItemText") || !IsToolbar() || !m_pBar)
            return 0;
        YWSToolItem* item = YWSFindBarItem(m_pBar->items, id);
        if (item == nullptr)
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"SetItemText: no item %u on toolbar %u",
                    static_cast<unsigned>(id), static_cast<unsigned>(m_nId));
            return 0;
        }
        item->text = text != nullptr ? text : L"";
        // Placed bars show icons only, so the text is visible as the tip and has to follow it.
        if (m_pBar->placed)
            item->tip = item->text;
        ToolRefreshItem(*item, m_pBar->placed);
        return 1;
    });
}

// ---------------------------------------------------------------------------
// Top-levels

void YWSApplyTopLevelStyle(GtkWidget* window, uint32_t style)
{
    // Call this before the window is shown: window managers read the type hint when the window is
    // mapped.
    if ((style & YWS_STYLE_TOOL_WINDOW) == 0)
        return;
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), TRUE);
    gtk_window_set_skip_pager_hint(GTK_WINDOW(window), TRUE);
    gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_UTILITY);
}
