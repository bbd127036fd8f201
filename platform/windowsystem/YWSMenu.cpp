// Menus: the menu window's item operations, menus from window tables, menu
// bars on top-levels and TrackPopupMenu's nested loop.
#include "YWSMenu.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cwchar>
#include <set>

#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YWSLayout.h"
#include "YWSThreadRule.h"
#include "YWSWindowImpl.h"
#include "YWSWindowSystemImpl.h"
#include "ygs/YGSGraphics.h"

namespace
{
// What each item widget carries.
constexpr const char* kMenuItemId = "yws-item-id";       // id | 0x10000, so never null
constexpr const char* kMenuItemText = "yws-item-text";   // std::wstring
constexpr const char* kMenuItemImage = "yws-item-image"; // YGSBitmapImage, retained
// A table's picture key, until the item's menu first opens.
constexpr const char* kMenuItemImageKey = "yws-item-image-key"; // std::wstring
// On a menu whose items have keys: the table they resolve in (retained).
constexpr const char* kMenuPictureTable = "yws-menu-picture-table";
// The value is the item itself or null, and what counts is whether it is null. It holds the
// checked state for items with a check box and for those without.
constexpr const char* kMenuItemChecked = "yws-item-checked";
// A top-level's box holding its menu bar above its old content.
constexpr const char* kMenuBarBox = "yws-menu-bar-box";
// Marks a check shown on an item that has no check box of its own.
constexpr const char* kMenuCheckMark = "\xE2\x9C\x93 ";

// One set serves MENU, ITEM, POPUP and SEPARATOR alike, so a name known for one of them passes on
// the others without a problem being reported.
const std::set<std::wstring> kMenuAttributes = {L"NAME",  L"TEXT",    L"IMAGE",  L"COMMAND",
                                                L"ENABLED", L"CHECK", L"CHECKED", L"TOOLTIP"};

// The added bit tells id 0 from no id at all: id 5 is stored as 0x10005 and masked back to 5,
// while a widget without the data gives a null pointer and so YWS_ID_NONE.
uint16_t MenuItemId(GtkWidget* item)
{
    const uintptr_t value = reinterpret_cast<uintptr_t>(g_object_get_data(G_OBJECT(item), kMenuItemId));
    return value != 0 ? static_cast<uint16_t>(value & 0xFFFF) : YWS_ID_NONE;
}

// The reference points into the item's own data and ends when the text is replaced or the item
// goes. An item without a text gets the static empty string.
const std::wstring& MenuItemText(GtkWidget* item)
{
    static const std::wstring none;
    const auto* text = static_cast<const std::wstring*>(g_object_get_data(G_OBJECT(item), kMenuItemText));
    return text != nullptr ? *text : none;
}

// A copy of the child list, so callers may destroy items while they walk it. Freeing the GList
// leaves the widgets alone.
std::vector<GtkWidget*> MenuItems(GtkWidget* shell)
{
    std::vector<GtkWidget*> items;
    GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
    for (GList* child = children; child != nullptr; child = child->next)
        items.push_back(GTK_WIDGET(child->data));
    g_list_free(children);
    return items;
}

// The item of that id on the shell's level, else in its sub-menus.
GtkWidget* MenuFind(GtkWidget* shell, uint16_t id)
{
    const std::vector<GtkWidget*> items = MenuItems(shell);
    for (GtkWidget* item : items)
        if (MenuItemId(item) == id)
            return item;
    for (GtkWidget* item : items)
        if (GtkWidget* sub = GTK_IS_MENU_ITEM(item) ? gtk_menu_item_get_submenu(GTK_MENU_ITEM(item)) : nullptr)
            if (GtkWidget* found = MenuFind(sub, id))
                return found;
    return nullptr;
}

// This and the two functions below are destroy notifies: GObject calls them when the data is
// replaced or cleared, or when the object is finalized. Setting a key to nullptr is therefore
// enough to give up what it held.
void MenuReleaseImage(gpointer image)
{
    static_cast<YGSBitmapImage*>(image)->Release();
}

void MenuDeleteText(gpointer text)
{
    delete static_cast<std::wstring*>(text);
}

void MenuReleaseTable(gpointer table)
{
    static_cast<YWSWindowTableImpl*>(table)->Release();
}

// Puts the picture on an item (retained by it).
void MenuSetPicture(GtkWidget* item, YGSBitmapImage* image)
{
    // Check items and separators have no place for a picture, so for them it is stored but not
    // shown. The GtkImage holds its own reference to the pixbuf, so the one from YWSPixbuf is
    // dropped.
    if (GTK_IS_IMAGE_MENU_ITEM(item))
        if (GdkPixbuf* pixbuf = YWSPixbuf(image))
        {
            gtk_image_menu_item_set_image(GTK_IMAGE_MENU_ITEM(item), gtk_image_new_from_pixbuf(pixbuf));
            gtk_image_menu_item_set_always_show_image(GTK_IMAGE_MENU_ITEM(item), TRUE);
            g_object_unref(pixbuf);
        }
    // Retained before it is stored: when the item gets the picture it already has, the old data's
    // release must not take the last reference.
    image->Retain();
    g_object_set_data_full(G_OBJECT(item), kMenuItemImage, image, &MenuReleaseImage);
}

// Resolves an item's picture key, if it still has one.
void MenuResolvePicture(GtkWidget* item)
{
    // The key is on the item but the table is on the menu directly holding it. An item without a
    // key, or one whose menu has already given up its table, is left as it is.
    auto* key = static_cast<std::wstring*>(g_object_get_data(G_OBJECT(item), kMenuItemImageKey));
    GtkWidget* menu = gtk_widget_get_parent(item);
    auto* table = menu != nullptr ? static_cast<YWSWindowTableImpl*>(
                                        g_object_get_data(G_OBJECT(menu), kMenuPictureTable))
                                  : nullptr;
    if (key == nullptr || table == nullptr)
        return;
    std::vector<std::wstring> problems;
    // The layout's problem list belongs to the build, which is over when a menu opens, so this
    // list is local and is dropped.
    YGSBitmapImage* image = table->ResolveImage(*key, problems);
    // Cleared whatever the result, so a picture that cannot be resolved is not tried again. This
    // deletes the string that key points to, so key must not be used after it.
    g_object_set_data(G_OBJECT(item), kMenuItemImageKey, nullptr);
    if (image == nullptr)
        return;
    MenuSetPicture(item, image);
    image->Release();
}

// Pictures of menu items decode when their menu first opens: most menus of
// a start are never opened.
void MenuOnFirstShow(GtkWidget* menu, gpointer)
{
    if (g_object_get_data(G_OBJECT(menu), kMenuPictureTable) == nullptr)
        return;
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* each = children; each != nullptr; each = each->next)
        MenuResolvePicture(GTK_WIDGET(each->data));
    g_list_free(children);
    // Releases the table once the menu's items are resolved. The handler stays connected, but the
    // test at the top ends it on later shows.
    g_object_set_data(G_OBJECT(menu), kMenuPictureTable, nullptr);
}

// GTK also emits activate when a sub-menu's item opens or a check is set by code.
// OnMenuItemActivated sorts those out.
void MenuOnActivate(GtkMenuItem* item, gpointer window)
{
    static_cast<YWSWindowImpl*>(window)->OnMenuItemActivated(GTK_WIDGET(item));
}

void MenuOnDeactivate(GtkMenuShell*, gpointer window)
{
    static_cast<YWSWindowImpl*>(window)->OnMenuDeactivated();
}

void MenuOnShellDestroyed(GtkWidget*, gpointer loop)
{
    // A menu destroyed while tracked ends its loop.
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
}

void MenuOnShellGone(GtkWidget*, gpointer data)
{
    // Item calls during the menu's last event find no items.
    static_cast<YWSMenuData*>(data)->shell = nullptr;
}

// At the point; opened upwards or leftwards where the monitor leaves too
// little room below or to the right, as desktop menus open (GTK would show
// the menu cut off with scroll arrows).
void MenuPlace(GtkMenu* menu, gint* x, gint* y, gboolean* pushIn, gpointer point)
{
    *x = static_cast<GdkPoint*>(point)->x;
    *y = static_cast<GdkPoint*>(point)->y;
    *pushIn = TRUE;
    GtkRequisition size{0, 0};
    // The menu has no allocation yet, so its requested size is what can be compared with the
    // monitor.
    gtk_widget_size_request(GTK_WIDGET(menu), &size);
    GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(menu));
    GdkRectangle monitor{0, 0, 0, 0};
    gdk_screen_get_monitor_geometry(screen, gdk_screen_get_monitor_at_point(screen, *x, *y), &monitor);
    // For a monitor from 0 to 1080, a point at y 1000 and a menu 200 high, 1200 passes the lower
    // edge and 800 is still on the monitor, so the menu opens at 800. With no room above either,
    // the point stays and push-in leaves the fitting to GTK.
    if (*y + size.height > monitor.y + monitor.height && *y - size.height >= monitor.y)
        *y -= size.height;
    // Judged apart from the height, so near the bottom right corner the menu moves both up and
    // left.
    if (*x + size.width > monitor.x + monitor.width && *x - size.width >= monitor.x)
        *x -= size.width;
}

// A text's "&" before a character marks its access key, as GTK's "_"
// does; "&&" is an "&".
std::string MenuMnemonicLabel(const std::wstring& text)
{
    // "&Save_As" becomes "_Save__As": the access key gets GTK's mark and the plain underscore is
    // doubled so that it shows. "R&&D" becomes "R&D", and an "&" at the very end has no character
    // to mark and stays as it is.
    std::wstring shown;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == L'_')
            shown += L"__";
        else if (text[i] == L'&' && i + 1 < text.size())
        {
            ++i;
            if (text[i] != L'&')
                shown += L'_';
            shown += text[i] == L'_' ? std::wstring(L"__") : std::wstring(1, text[i]);
        }
        else
            shown += text[i];
    }
    return YDKToUTF8(shown.c_str());
}

// The item's label: its text, after a check mark when it is checked but
// has no check box of its own.
void MenuLabel(GtkWidget* item)
{
    if (GTK_IS_SEPARATOR_MENU_ITEM(item))
        return;
    // Built anew from the stored text each time, so a check mark neither piles up nor gets into
    // what GetItemText answers.
    std::string label = MenuMnemonicLabel(MenuItemText(item));
    if (!GTK_IS_CHECK_MENU_ITEM(item) && g_object_get_data(G_OBJECT(item), kMenuItemChecked) != nullptr)
        label = kMenuCheckMark + label;
    gtk_menu_item_set_use_underline(GTK_MENU_ITEM(item), TRUE);
    gtk_menu_item_set_label(GTK_MENU_ITEM(item), label.c_str());
}

// A new item (shown): a separator for no text and no image or no id.
GtkWidget* MenuMakeItem(YWSWindowImpl* window, uint16_t id, const std::wstring& text, YGSBitmapImage* image,
                        bool check, bool activates, bool pictureLater = false)
{
    GtkWidget* item = nullptr;
    // pictureLater stands for a picture that is still only a key: without it, an item with a
    // picture but no text would become a separator.
    if (id == YWS_ID_NONE || (text.empty() && image == nullptr && !pictureLater))
        item = gtk_separator_menu_item_new();
    else if (check)
        item = gtk_check_menu_item_new_with_label("");
    else
        item = gtk_image_menu_item_new_with_label("");
    // Separators carry their id too, so one that has an id can be found and deleted by it.
    g_object_set_data(G_OBJECT(item), kMenuItemId, reinterpret_cast<gpointer>(uintptr_t(id) | 0x10000u));
    g_object_set_data_full(G_OBJECT(item), kMenuItemText, new std::wstring(text), &MenuDeleteText);
    if (image != nullptr)
        MenuSetPicture(item, image);
    // Reads the text from the item, so kMenuItemText has to be set before this.
    MenuLabel(item);
    if (activates && !GTK_IS_SEPARATOR_MENU_ITEM(item))
        g_signal_connect(item, "activate", G_CALLBACK(MenuOnActivate), window);
    // Showing a menu does not show its items, so each is made visible here.
    gtk_widget_show(item);
    return item;
}

// Fills a menu shell from a MENU node's children.
class MenuBuilder
{
public:
    // lazyPictures: items of a (sub-)menu get their pictures when it first
    // opens; a check of the layout wants their problems now.
    MenuBuilder(YWSWindowTableImpl* table, YWSWindowImpl* window, const std::wstring& name,
                std::vector<std::wstring>& problems, bool lazyPictures)
        : m_pTable(table), m_pWindow(window), m_name(name), m_problems(problems), m_bLazyPictures(lazyPictures)
    {
    }

    // Calls itself for each POPUP. A bad element or attribute is reported and skipped, and the
    // rest of the menu is still built, so the caller learns of trouble from the problem list and
    // not from a missing menu.
    void Fill(const YWSLayoutNode& node, GtkWidget* shell, int depth)
    {
        _Check(node);
        for (const YWSLayoutNode& child : node.children)
        {
            _Check(child);
            if (child.tag == L"SEPARATOR")
            {
                gtk_menu_shell_append(GTK_MENU_SHELL(shell),
                                      MenuMakeItem(m_pWindow, _Id(child, false), L"", nullptr, false, false));
                continue;
            }
            if (child.tag != L"ITEM" && child.tag != L"POPUP")
            {
                _Problem(L"unknown element " + child.tag + L" in MENU");
                continue;
            }
            const bool popup = child.tag == L"POPUP";
            // A POPUP may go without an id because opening it is no choice. An ITEM needs one: _Id
            // reports the problem and the item is left out.
            const uint16_t id = _Id(child, !popup);
            if (id == YWS_ID_NONE && !popup)
                continue;
            std::wstring text;
            if (child.Get(L"TEXT", &text))
                text = m_pTable->ResolveText(text, m_problems);
            YGSBitmapImage* image = nullptr;
            std::wstring key;
            // Items directly on a menu bar are in view as soon as the bar is, so they do not wait:
            // only a GtkMenu has a first opening to hang the work on.
            const bool later = m_bLazyPictures && GTK_IS_MENU(shell) && child.Get(L"IMAGE", &key) && !key.empty();
            // Reads IMAGE again because the test above stops before Get when pictures are not put
            // off, which leaves key empty.
            if (!later && child.Get(L"IMAGE", &key) && !key.empty())
                image = m_pTable->ResolveImage(key, m_problems);
            // A sub-menu's item needs its text even without an id.
            GtkWidget* item = MenuMakeItem(m_pWindow, popup && id == YWS_ID_NONE ? YWS_ID_LAST + 1 : id,
                                           text.empty() && image == nullptr && !later ? L" " : text, image,
                                           _Flag(child, L"CHECK", false), true, later);
            if (later)
                _Later(shell, item, key);
            // MenuMakeItem turns YWS_ID_NONE into a separator, so a POPUP without an id was made
            // under YWS_ID_LAST + 1. Its real lack of an id is put back here, and MenuItemId
            // answers YWS_ID_NONE for it.
            if (popup && id == YWS_ID_NONE)
                g_object_set_data(G_OBJECT(item), kMenuItemId, reinterpret_cast<gpointer>(uintptr_t(YWS_ID_NONE) | 0x10000u));
            // The item has retained the picture for itself, so the reference from ResolveImage
            // goes.
            if (image != nullptr)
                image->Release();
            if (_Flag(child, L"CHECKED", false))
            {
                // Set before the label is made, because MenuLabel looks at this mark to decide on
                // the check mark.
                g_object_set_data(G_OBJECT(item), kMenuItemChecked, item);
                // This emits activate, but no command comes of it: the window gets its m_pMenu in
                // BuildMenu, after the filling, and OnMenuItemActivated returns without one.
                if (GTK_IS_CHECK_MENU_ITEM(item))
                    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), TRUE);
                else
                    MenuLabel(item);
            }
            if (!_Flag(child, L"ENABLED", true))
                gtk_widget_set_sensitive(item, FALSE);
            std::wstring tip;
            if (child.Get(L"TOOLTIP", &tip))
                gtk_widget_set_tooltip_text(item, YDKToUTF8(m_pTable->ResolveText(tip, m_problems).c_str()).c_str());
            if (popup)
            {
                GtkWidget* sub = gtk_menu_new();
                // Bounds the recursion. The outermost level is 0 and levels down to 16 are filled;
                // a POPUP on level 16 still gets a sub-menu, but an empty one.
                if (depth < 16)
                    Fill(child, sub, depth + 1);
                gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), sub);
            }
            gtk_menu_shell_append(GTK_MENU_SHELL(shell), item);
        }
    }

private:
    void _Later(GtkWidget* menu, GtkWidget* item, const std::wstring& key)
    {
        // The key waits on the item and the table on the menu. The first such item of a menu sets
        // the table and connects the handler, and the ones after it find the table there and add
        // just their key.
        g_object_set_data_full(G_OBJECT(item), kMenuItemImageKey, new std::wstring(key), &MenuDeleteText);
        if (g_object_get_data(G_OBJECT(menu), kMenuPictureTable) != nullptr)
            return;
        // The menu may open long after the build, so it needs its own reference to the table.
        m_pTable->Retain();
        g_object_set_data_full(G_OBJECT(menu), kMenuPictureTable, m_pTable, &MenuReleaseTable);
        g_signal_connect(menu, "show", G_CALLBACK(MenuOnFirstShow), nullptr);
    }

    void _Problem(const std::wstring& text)
    {
        m_problems.push_back(text);
        YDK_LOG(YOS_LOG_ERROR, static_cast<YWSWindowTable*>(m_pTable), L"Menu %ls: %ls", m_name.c_str(),
                text.c_str());
    }

    void _Check(const YWSLayoutNode& node)
    {
        for (const auto& attribute : node.attributes)
            if (kMenuAttributes.count(attribute.first) == 0)
                _Problem(L"unknown attribute " + attribute.first + L" of " + node.tag);
    }

    int _Number(const YWSLayoutNode& node, const wchar_t* name, int fallback)
    {
        return YWSItemNumber(node, name, fallback, [this](const std::wstring& text) { _Problem(text); });
    }

    // A flag is a number: "0" is false, "1" or "7" is true, and a bad value is reported and gives
    // the fallback.
    bool _Flag(const YWSLayoutNode& node, const wchar_t* name, bool fallback)
    {
        return _Number(node, name, fallback ? 1 : 0) != 0;
    }

    // The COMMAND, else the NAME's item id; YWS_ID_NONE (a problem when
    // required) without either.
    uint16_t _Id(const YWSLayoutNode& node, bool required)
    {
        return YWSItemId(m_pTable, node, required, [this](const std::wstring& text) { _Problem(text); });
    }

    YWSWindowTableImpl* m_pTable;
    YWSWindowImpl* m_pWindow;
    std::wstring m_name;
    // The caller's own list, so it must outlive the builder.
    std::vector<std::wstring>& m_problems;
    bool m_bLazyPictures;
};
} // namespace

namespace
{
void MenuShowHotKey(GtkWidget* shell, uint16_t id, GClosure* closure)
{
    // Does not stop at the first match, so items sharing the id on different levels all show the
    // hot key.
    for (GtkWidget* item : MenuItems(shell))
    {
        if (!GTK_IS_MENU_ITEM(item))
            continue;
        GtkWidget* label = gtk_bin_get_child(GTK_BIN(item));
        // The text of an item made with a label sits in a GtkAccelLabel, while a plain separator
        // has no child to hold one. An item that already shows a hot key keeps it, so the first
        // closure given for an id stays.
        if (MenuItemId(item) == id && label != nullptr && GTK_IS_ACCEL_LABEL(label) &&
            GTK_ACCEL_LABEL(label)->accel_closure == nullptr)
            gtk_accel_label_set_accel_closure(GTK_ACCEL_LABEL(label), closure);
        if (GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(item)))
            MenuShowHotKey(sub, id, closure);
    }
}
} // namespace

void YWSMenuShowHotKey(GtkWidget* topLevel, uint16_t id, GClosure* closure)
{
    // The box is there once BuildMenu has put a bar on the top-level; on a window without one the
    // call does nothing.
    GtkWidget* box = topLevel != nullptr ? static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(topLevel), kMenuBarBox))
                                         : nullptr;
    if (box == nullptr || id == YWS_ID_NONE || closure == nullptr)
        return;
    for (GtkWidget* child : MenuItems(box))
        if (GTK_IS_MENU_BAR(child))
            MenuShowHotKey(child, id, closure);
}

int YWSItemNumber(const YWSLayoutNode& node, const wchar_t* name, int fallback,
                  const std::function<void(const std::wstring&)>& problem)
{
    std::wstring text;
    if (!node.Get(name, &text))
        return fallback;
    wchar_t* end = nullptr;
    // Base 0 takes the notation from the text: "10" is 10, "0x10" is 16 and "010" is 8. The end
    // pointer catches "12px", the empty text has its own test because it would read as 0, and the
    // range keeps the value within 16 bits.
    const long value = std::wcstol(text.c_str(), &end, 0);
    if (text.empty() || end == nullptr || *end != 0 || value < 0 || value > 0xFFFF)
    {
        problem(L"bad number " + std::wstring(name) + L"=\"" + text + L"\" of " + node.tag);
        return fallback;
    }
    return static_cast<int>(value);
}

uint16_t YWSItemId(YWSWindowTableImpl* table, const YWSLayoutNode& node, bool required,
                   const std::function<void(const std::wstring&)>& problem)
{
    // 0 stands for no COMMAND. That, a bad number and a value above YWS_ID_LAST all go on to the
    // NAME.
    const int command = YWSItemNumber(node, L"COMMAND", 0, problem);
    if (command > 0 && command <= YWS_ID_LAST)
        return static_cast<uint16_t>(command);
    std::wstring name;
    const uint16_t id = node.Get(L"NAME", &name) ? table->System()->GetNamedId(name) : YWS_ID_NONE;
    if (id == YWS_ID_NONE && required)
        problem(L"an " + node.tag + L" without a NAME or COMMAND");
    return id;
}

YWSWindowImpl* YWSBuildMenu(YWSWindowTableImpl* table, const std::wstring& name, const YWSLayoutNode& node,
                            uint32_t flags, YWSWindowImpl* parent, std::vector<std::wstring>& problems,
                            bool lazyPictures)
{
    YWSWindowSystemImpl* system = table->System();
    if (!YWSWindowSystemImpl::HasDisplay())
    {
        YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindowTable*>(table), L"Menu %ls: no display", name.c_str());
        return nullptr;
    }
    // 0x10000000 outweighs 0x2: with both set a popup menu is made, not a bar.
    const bool bar = (flags & 0x10000000u) == 0 && (flags & 0x2u) != 0;
    if (parent != nullptr && parent->IsDead())
    {
        YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindowTable*>(table), L"Menu %ls: the parent is destroyed",
                name.c_str());
        return nullptr;
    }
    const uint16_t id = system->AllocateWindowId();
    if (id == YWS_ID_NONE)
        return nullptr;
    // Made before the items, because each item's signal handler is given this window.
    YWSWindowImpl* window =
        new YWSWindowImpl(system, bar ? YWS_KIND_MENU_BAR : YWS_KIND_MENU, id, name.c_str(), 0, flags, parent);
    window->SetName(name);
    GtkWidget* shell = bar ? gtk_menu_bar_new() : gtk_menu_new();
    // A new widget's reference floats. Sinking it makes it this code's own, and BuildMenu settles
    // it: dropped for a bar once its box holds it, and for a popup when the menu is destroyed.
    g_object_ref_sink(shell);
    MenuBuilder(table, window, name, problems, lazyPictures).Fill(node, shell, 0);
    // On failure BuildMenu has already destroyed the shell and dropped its reference, so just the
    // window is left to release.
    if (!window->BuildMenu(shell))
    {
        window->Release();
        return nullptr;
    }
    system->AddWindow(window);
    return window;
}

bool YWSWindowImpl::BuildMenu(GtkWidget* shell)
{
    if (m_nKind == YWS_KIND_MENU_BAR)
    {
        // A menu bar goes above the content of its parent's top-level.
        YWSWindowImpl* top = m_pParent;
        // The parent may itself be a child window, so this climbs to the outermost one.
        while (top != nullptr && top->m_pParent != nullptr)
            top = top->m_pParent;
        GtkWidget* window = top != nullptr && !top->IsDead() ? top->m_pOuter : nullptr;
        // The bar needs a living GTK window; another menu and the system window are refused.
        if (window == nullptr || !GTK_IS_WINDOW(window) || top->IsMenu() || top->m_nKind == YWS_KIND_SYSTEM)
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"Menu bar %ls: no top-level window to go on",
                    m_name.c_str());
            gtk_widget_destroy(shell);
            g_object_unref(shell);
            return false;
        }
        GtkWidget* box = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(window), kMenuBarBox));
        if (box == nullptr)
        {
            // A GtkWindow holds one child, so the box takes that place and the old content moves
            // into it. It is made once and remembered on the window for the next bar.
            box = gtk_vbox_new(FALSE, 0);
            // Moving the content takes the focus from it: it comes back after.
            GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
            GtkWidget* content = gtk_bin_get_child(GTK_BIN(window));
            if (content != nullptr)
            {
                // Removing the content drops the container's reference, which may be the last.
                // This one keeps the widget alive until the box holds it.
                g_object_ref(content);
                gtk_container_remove(GTK_CONTAINER(window), content);
                gtk_box_pack_end(GTK_BOX(box), content, TRUE, TRUE, 0);
                g_object_unref(content);
            }
            gtk_container_add(GTK_CONTAINER(window), box);
            gtk_widget_show(box);
            g_object_set_data(G_OBJECT(window), kMenuBarBox, box);
            // The focus widget may have left the window during the move, so it is checked before
            // the focus goes back to it.
            if (focus != nullptr && gtk_widget_get_toplevel(focus) == window)
                gtk_widget_grab_focus(focus);
        }
        else
        {
            // A new bar replaces the old one.
            GList* children = gtk_container_get_children(GTK_CONTAINER(box));
            // The box holds the window's content as well, so it is just the bars that go.
            for (GList* child = children; child != nullptr; child = child->next)
                if (GTK_IS_MENU_BAR(child->data))
                    gtk_widget_destroy(GTK_WIDGET(child->data));
            g_list_free(children);
        }
        gtk_box_pack_start(GTK_BOX(box), shell, FALSE, FALSE, 0);
        gtk_box_reorder_child(GTK_BOX(box), shell, 0);
        gtk_widget_show(shell);
        // The box owns the bar now, so the reference sunk in YWSBuildMenu is no longer needed.
        g_object_unref(shell);
    }
    else
    {
        g_signal_connect(shell, "deactivate", G_CALLBACK(MenuOnDeactivate), this);
        // A popup menu has no container to own it: the window's reference
        // goes once it is destroyed.
        g_signal_connect_after(shell, "destroy", G_CALLBACK(g_object_unref), nullptr);
        // A popup's GTK window is not under its parent's: it goes with it.
        GtkWidget* owner = m_pParent != nullptr ? m_pParent->m_pOuter : nullptr;
        // Swapped, so the shell is what gets destroyed when the owner goes. Connecting with the
        // shell as object also drops the handler if the menu is finalized before its owner.
        if (owner != nullptr)
            g_signal_connect_object(owner, "destroy", G_CALLBACK(gtk_widget_destroy), shell, G_CONNECT_SWAPPED);
    }
    // Shared, because TrackPopupMenu holds a copy across its nested loop, in which the menu window
    // may be destroyed.
    m_pMenu = std::make_shared<YWSMenuData>();
    m_pMenu->shell = shell;
    // For a popup this runs before the g_object_unref above, though it is connected later: that
    // one was connected to run after. The pointer is thus cleared while the widget still has its
    // reference.
    g_signal_connect(shell, "destroy", G_CALLBACK(MenuOnShellGone), m_pMenu.get());
    BuildFromLayout(shell, shell);
    return true;
}

void YWSWindowImpl::OnMenuItemActivated(GtkWidget* item)
{
    // quiet is above zero while CheckItem sets a state from code, which is no choice of the user.
    if (!m_pMenu || m_pMenu->quiet > 0 || m_bClosing)
        return;
    // Opening a sub-menu is no choice.
    if (GTK_IS_MENU_ITEM(item) && gtk_menu_item_get_submenu(GTK_MENU_ITEM(item)) != nullptr)
        return;
    const uint16_t id = MenuItemId(item);
    // GTK has toggled the item by the time this handler runs, so the mark copies the new state and
    // IsItemChecked is right when the command arrives.
    if (GTK_IS_CHECK_MENU_ITEM(item))
        g_object_set_data(G_OBJECT(item), kMenuItemChecked,
                          gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item)) ? item : nullptr);
    if (m_pMenu->tracker != nullptr)
    {
        // TrackPopupMenu delivers it once the menu has closed.
        m_pMenu->chosen = id;
        // A flag of its own, so that no id has to stand for "nothing chosen".
        m_pMenu->chose = true;
        return;
    }
    // A bar's command goes to the outermost window and a popup's to its parent. A popup without a
    // parent gets the command itself.
    YWSWindowImpl* target = this;
    if (m_nKind == YWS_KIND_MENU_BAR)
        while (target->m_pParent != nullptr)
            target = target->m_pParent;
    else if (m_pParent != nullptr)
        target = m_pParent;
    YWS_EVENT_RECORD record = YWSMakeEventRecord(m_pSystem->GetEventType(), YWS_GROUP_PAINT, YWS_EVENT_COMMAND, target);
    record.command.command = id;
    // A listener may destroy either window during the dispatch, so both are held until it returns.
    target->Retain();
    Retain();
    target->Dispatch(record, this);
    Release();
    target->Release();
}

void YWSWindowImpl::OnMenuDeactivated()
{
    // loop is null except while TrackPopupMenu runs. Quitting does not cut short the dispatch
    // under way, so an activate raised just after the deactivate is still noted before the loop
    // returns.
    if (m_pMenu && m_pMenu->loop != nullptr)
        g_main_loop_quit(m_pMenu->loop);
}

YOSBOOL YWSWindowImpl::MenuInsertItem(uint32_t index, uint16_t id, const wchar_t* text, YGSBitmapImage* image)
{
    return InsertSubItem(YWS_ID_ROOT, index, id, text, image);
}

YOSBOOL YWSWindowImpl::InsertSubItem(uint16_t parent, uint32_t index, uint16_t id, const wchar_t* text,
                                     YGSBitmapImage* image)
{
    const wchar_t* operation = parent == YWS_ID_ROOT ? L"InsertItem" : L"InsertSubItem";
    return YWSOnGtkThread(operation, [&]() -> YOSBOOL {
        if (parent != YWS_ID_ROOT && IsToolbar() && m_pBar && _Usable(operation))
            return BarInsertSubItem(parent, index, id, text, image);
        if (!_Usable(operation) || !m_pMenu || m_pMenu->shell == nullptr)
        {
            if (!IsDead() && !m_pMenu)
                YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"%ls on window %u, which is no menu",
                        operation, static_cast<unsigned>(m_nId));
            return 0;
        }
        // The system window's listeners take 1 to 4 for its buttons.
        if (m_pParent != nullptr && m_pParent->m_nKind == YWS_KIND_SYSTEM && id >= YWS_ID_OK && id <= YWS_ID_HELP)
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"%ls %u on the tray menu: a button's command",
                    operation, static_cast<unsigned>(id));
            return 0;
        }
        // Looks through the sub-menus too: calls find an item by its id alone and take the first
        // match, so an id may occur once in the whole menu. YWS_ID_NONE is exempt, which allows
        // several separators.
        if (id != YWS_ID_NONE && MenuFind(m_pMenu->shell, id) != nullptr)
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"%ls %u on menu %u: the id is in the menu already",
                    operation, static_cast<unsigned>(id), static_cast<unsigned>(m_nId));
            return 0;
        }
        GtkWidget* level = m_pMenu->shell;
        if (parent != YWS_ID_ROOT)
        {
            GtkWidget* owner = MenuFind(m_pMenu->shell, parent);
            if (owner == nullptr || GTK_IS_SEPARATOR_MENU_ITEM(owner))
            {
                YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"%ls: no item %u to hold it in menu %u",
                        operation, static_cast<unsigned>(parent), static_cast<unsigned>(m_nId));
                return 0;
            }
            level = gtk_menu_item_get_submenu(GTK_MENU_ITEM(owner));
            // The first sub-item gives its owner a sub-menu, and MenuDeleteItem takes it away with
            // the last one. The checks that can refuse the call come before this, so a refused
            // call leaves the menu unchanged.
            if (level == nullptr)
            {
                level = gtk_menu_new();
                gtk_menu_item_set_submenu(GTK_MENU_ITEM(owner), level);
            }
        }
        const size_t count = MenuItems(level).size();
        // Items inserted by a call have no check box of their own; CheckItem shows their state as
        // a mark before the text.
        GtkWidget* item = MenuMakeItem(this, id, text != nullptr ? text : L"", image, false, true);
        // An index past the end appends: with 3 items, 3 and 0xFFFFFFFF both insert at 3.
        gtk_menu_shell_insert(GTK_MENU_SHELL(level), item, static_cast<gint>(std::min<size_t>(index, count)));
        return 1;
    });
}

namespace
{
// The items under the parent (YWS_ID_ROOT: the shell's own level); none for
// an item without a sub-menu or an id the menu lacks.
std::vector<GtkWidget*> MenuSubItems(GtkWidget* shell, uint16_t parent)
{
    if (shell == nullptr)
        return {};
    if (parent == YWS_ID_ROOT)
        return MenuItems(shell);
    GtkWidget* owner = MenuFind(shell, parent);
    GtkWidget* level = owner != nullptr && GTK_IS_MENU_ITEM(owner) ? gtk_menu_item_get_submenu(GTK_MENU_ITEM(owner))
                                                                    : nullptr;
    return level != nullptr ? MenuItems(level) : std::vector<GtkWidget*>();
}
} // namespace

uint32_t YWSWindowImpl::MenuSubItemCount(uint16_t parent)
{
    return YWSOnGtkThread(L"GetSubItemCount", [&]() -> uint32_t {
        if (!_Usable(L"GetSubItemCount", false) || !m_pMenu)
            return 0;
        // Separators count as well, so the count fits the indexes of MenuSubItemId and
        // InsertSubItem.
        return static_cast<uint32_t>(MenuSubItems(m_pMenu->shell, parent).size());
    });
}

uint16_t YWSWindowImpl::MenuSubItemId(uint16_t parent, uint32_t index)
{
    return YWSOnGtkThread(L"GetSubItemId", [&]() -> uint16_t {
        if (!_Usable(L"GetSubItemId", false) || !m_pMenu)
            return YWS_ID_NONE;
        const std::vector<GtkWidget*> items = MenuSubItems(m_pMenu->shell, parent);
        // YWS_ID_NONE answers an index past the end and also an item without an id, so callers
        // should go by the count to find the end.
        return index < items.size() ? MenuItemId(items[index]) : YWS_ID_NONE;
    });
}

namespace
{
// The menu's item of that id, or null after a level-0 line.
template <class Window> GtkWidget* MenuItemOf(Window* window, GtkWidget* shell, uint16_t id, const wchar_t* operation)
{
    GtkWidget* item = shell != nullptr ? MenuFind(shell, id) : nullptr;
    if (item == nullptr)
        YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(window), L"%ls: no item %u in menu %u", operation,
                static_cast<unsigned>(id), static_cast<unsigned>(window->GetId()));
    return item;
}
} // namespace

namespace
{
// Closes the open menus from the outermost shell the sub-menu hangs from.
void MenuCancelChain(GtkWidget* menu)
{
    GtkWidget* shell = menu;
    for (;;)
    {
        // Goes from a sub-menu to the item it is attached to, and from there to the shell holding
        // that item. A menu bar is no GtkMenu and ends the walk, as does a popup that hangs from
        // no item.
        GtkWidget* owner = GTK_IS_MENU(shell) ? gtk_menu_get_attach_widget(GTK_MENU(shell)) : nullptr;
        GtkWidget* above = owner != nullptr && GTK_IS_MENU_ITEM(owner) ? gtk_widget_get_parent(owner) : nullptr;
        if (above == nullptr || !GTK_IS_MENU_SHELL(above))
            break;
        shell = above;
    }
    gtk_menu_shell_cancel(GTK_MENU_SHELL(shell));
}
} // namespace

YOSBOOL YWSWindowImpl::MenuDeleteItem(uint16_t id)
{
    return YWSOnGtkThread(L"DeleteItem", [&]() -> YOSBOOL {
        if (!_Usable(L"DeleteItem") || !m_pMenu || m_pMenu->shell == nullptr)
            return 0;
        GtkWidget* item = MenuItemOf(this, m_pMenu->shell, id, L"DeleteItem");
        if (item == nullptr)
            return 0;
        // Read before the destroy, which takes the item off its menu.
        GtkWidget* level = gtk_widget_get_parent(item);
        gtk_widget_destroy(item);
        // A sub-menu left empty goes: its item is a plain one again.
        if (level != nullptr && level != m_pMenu->shell && GTK_IS_MENU(level) && MenuItems(level).empty())
        {
            // Taken away while shown, it would stay on the screen holding
            // the pointer: the whole open menu closes first.
            if (gtk_widget_get_mapped(level))
                MenuCancelChain(level);
            // Looked up after the cancel, which runs signal handlers, and checked to still hold
            // this very sub-menu before it is taken away.
            GtkWidget* owner = gtk_menu_get_attach_widget(GTK_MENU(level));
            if (owner != nullptr && GTK_IS_MENU_ITEM(owner) && gtk_menu_item_get_submenu(GTK_MENU_ITEM(owner)) == level)
                gtk_menu_item_set_submenu(GTK_MENU_ITEM(owner), nullptr);
        }
        return 1;
    });
}

YOSBOOL YWSWindowImpl::MenuRemoveAllItems()
{
    return YWSOnGtkThread(L"RemoveAllItems", [&]() -> YOSBOOL {
        if (!_Usable(L"RemoveAllItems") || !m_pMenu || m_pMenu->shell == nullptr)
            return 0;
        // Destroying an item takes its sub-menu along, so the outermost level is enough.
        for (GtkWidget* item : MenuItems(m_pMenu->shell))
            gtk_widget_destroy(item);
        return 1;
    });
}

uint32_t YWSWindowImpl::MenuItemCount()
{
    return YWSOnGtkThread(L"GetItemCount", [&]() -> uint32_t {
        return _Usable(L"GetItemCount") && m_pMenu && m_pMenu->shell != nullptr ? static_cast<uint32_t>(MenuItems(m_pMenu->shell).size()) : 0;
    });
}

namespace
{
// Runs `use` on the menu's item of that id on the GTK thread; false (after
// a level-0 line) for a window that is no menu or an id it lacks.
template <class Use> YOSBOOL MenuWithItem(YWSWindowImpl* window, const std::shared_ptr<YWSMenuData>& menu,
                                          const wchar_t* operation, uint16_t id, Use&& use)
{
    return YWSOnGtkThread(operation, [&]() -> YOSBOOL {
        if (window->IsDead() || !menu)
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(window), L"%ls on window %u, which is no menu", operation,
                    static_cast<unsigned>(window->GetId()));
            return 0;
        }
        // use is called with an item that exists, so the lambdas below need no null test, and what
        // they return becomes the answer of the call.
        GtkWidget* item = MenuItemOf(window, menu->shell, id, operation);
        return item != nullptr && use(item) ? 1 : 0;
    });
}
} // namespace

YOSBOOL YWSWindowImpl::EnableItem(uint16_t id, YOSBOOL enable)
{
    // The number picks the toolbar's operation: 0 enables, 1 asks whether enabled, 2 checks, 3
    // asks whether checked, 4 gets the text and 5 the image. The arguments an operation has no use
    // for are passed as 0 or null.
    if (IsToolbar())
        return ToolbarItemCall(L"EnableItem", id, 0, enable, nullptr, nullptr);
    return MenuWithItem(this, m_pMenu, L"EnableItem", id, [&](GtkWidget* item) {
        gtk_widget_set_sensitive(item, enable != 0 ? TRUE : FALSE);
        return true;
    });
}

YOSBOOL YWSWindowImpl::IsItemEnabled(uint16_t id)
{
    if (IsToolbar())
        return ToolbarItemCall(L"IsItemEnabled", id, 1, 0, nullptr, nullptr);
    // This is the item's own setting: one inside a disabled sub-menu still counts as enabled.
    return MenuWithItem(this, m_pMenu, L"IsItemEnabled", id,
                        [&](GtkWidget* item) { return gtk_widget_get_sensitive(item) != FALSE; });
}

YOSBOOL YWSWindowImpl::CheckItem(uint16_t id, YOSBOOL check)
{
    if (IsToolbar())
        return ToolbarItemCall(L"CheckItem", id, 2, check, nullptr, nullptr);
    return MenuWithItem(this, m_pMenu, L"CheckItem", id, [&](GtkWidget* item) {
        if (GTK_IS_SEPARATOR_MENU_ITEM(item))
            return false;
        // The mark is set for both sorts of item: IsItemChecked reads it, and MenuLabel needs it
        // for items without a check box.
        g_object_set_data(G_OBJECT(item), kMenuItemChecked, check != 0 ? item : nullptr);
        if (GTK_IS_CHECK_MENU_ITEM(item))
        {
            // Setting the state activates the item: no command for that.
            ++m_pMenu->quiet;
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), check != 0 ? TRUE : FALSE);
            --m_pMenu->quiet;
        }
        MenuLabel(item);
        return true;
    });
}

YOSBOOL YWSWindowImpl::IsItemChecked(uint16_t id)
{
    if (IsToolbar())
        return ToolbarItemCall(L"IsItemChecked", id, 3, 0, nullptr, nullptr);
    return MenuWithItem(this, m_pMenu, L"IsItemChecked", id, [&](GtkWidget* item) {
        // Read from the mark and not from the widget. Fill, CheckItem and OnMenuItemActivated each
        // keep it in step with the check box.
        return g_object_get_data(G_OBJECT(item), kMenuItemChecked) != nullptr;
    });
}

uint16_t YWSWindowImpl::GetItemIdAt(uint32_t index)
{
    return YWSOnGtkThread(L"GetItemIdAt", [&]() -> uint16_t {
        // Lists and drop-downs share this method and answer from their control, not from a menu
        // shell.
        if (m_control.widget != nullptr && (m_nKind == YWS_KIND_LIST || m_nKind == YWS_KIND_DROP_DOWN))
            return ItemIdAt(index);
        if (!_Usable(L"GetItemIdAt") || !m_pMenu || m_pMenu->shell == nullptr)
            return YWS_ID_NONE;
        const std::vector<GtkWidget*> items = MenuItems(m_pMenu->shell);
        return index < items.size() ? MenuItemId(items[index]) : YWS_ID_NONE;
    });
}

YOSBOOL YWSWindowImpl::GetItemText(uint16_t id, YOSString** out)
{
    // Trees and toolbars get out as it was passed. The other kinds set it to null first, so a
    // failed call leaves no stale pointer.
    if (IsTree())
        return TreeItemText(id, out);
    if (IsToolbar())
        return ToolbarItemCall(L"GetItemText", id, 4, 0, out, nullptr);
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (m_nKind == YWS_KIND_LIST || m_nKind == YWS_KIND_DROP_DOWN)
        return YWSOnGtkThread(L"GetItemText", [&]() -> YOSBOOL {
            std::wstring text;
            return !m_bDead.load() && m_control.widget != nullptr && ItemText(id, &text) &&
                   !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateString(text.c_str(), out);
        });
    return MenuWithItem(this, m_pMenu, L"GetItemText", id, [&](GtkWidget* item) {
        // The text as the caller set it, with its "&" marks and without the check mark that the
        // label may show.
        return !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateString(MenuItemText(item).c_str(), out);
    });
}

YOSBOOL YWSWindowImpl::MenuSetItemText(uint16_t id, const wchar_t* text)
{
    // In place, so a shown menu keeps the item.
    return MenuWithItem(this, m_pMenu, L"SetItemText", id, [&](GtkWidget* item) {
        if (GTK_IS_SEPARATOR_MENU_ITEM(item))
            return false;
        // Deletes the old string, and with it what a reference from an earlier MenuItemText call
        // pointed to.
        g_object_set_data_full(G_OBJECT(item), kMenuItemText, new std::wstring(text != nullptr ? text : L""),
                               &MenuDeleteText);
        MenuLabel(item);
        return true;
    });
}

YOSBOOL YWSWindowImpl::MenuSetItemImage(uint16_t id, YGSBitmapImage* image)
{
    return MenuWithItem(this, m_pMenu, L"SetItemImage", id, [&](GtkWidget* item) {
        // Separators and items with a check box cannot show a picture, so the call fails for them.
        if (!GTK_IS_IMAGE_MENU_ITEM(item))
            return false;
        // A picture its layout named and not yet decoded gives way.
        g_object_set_data(G_OBJECT(item), kMenuItemImageKey, nullptr);
        if (image != nullptr)
            MenuSetPicture(item, image);
        else
        {
            gtk_image_menu_item_set_image(GTK_IMAGE_MENU_ITEM(item), nullptr);
            g_object_set_data(G_OBJECT(item), kMenuItemImage, nullptr);
        }
        return true;
    });
}

YOSBOOL YWSWindowImpl::GetItemImage(uint16_t id, YGSBitmapImage** out)
{
    if (IsTree())
        return TreeItemImage(id, out);
    if (IsToolbar())
        return ToolbarItemCall(L"GetItemImage", id, 5, 0, nullptr, out);
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return MenuWithItem(this, m_pMenu, L"GetItemImage", id, [&](GtkWidget* item) {
        // An item whose menu has not been opened yet may still have just the key, so it is
        // resolved now and the answer does not depend on whether the user has seen the menu.
        MenuResolvePicture(item);
        auto* image = static_cast<YGSBitmapImage*>(g_object_get_data(G_OBJECT(item), kMenuItemImage));
        if (image == nullptr)
            return false;
        // The caller gets a reference of its own, beside the item's.
        image->Retain();
        *out = image;
        return true;
    });
}

uint32_t YWSWindowImpl::FindItem(uint16_t id)
{
    return YWSOnGtkThread(L"FindItem", [&]() -> uint32_t {
        if (m_control.widget != nullptr && (m_nKind == YWS_KIND_LIST || m_nKind == YWS_KIND_DROP_DOWN))
            return ItemIndex(id);
        if (!_Usable(L"FindItem") || !m_pMenu || m_pMenu->shell == nullptr)
            return YWS_NO_INDEX;
        // Searches the outermost level alone, unlike calls that use MenuFind: an item in a
        // sub-menu has no index here and gives YWS_NO_INDEX.
        const std::vector<GtkWidget*> items = MenuItems(m_pMenu->shell);
        for (size_t i = 0; i < items.size(); ++i)
            if (MenuItemId(items[i]) == id)
                return static_cast<uint32_t>(i);
        YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"FindItem: no item %u in menu %u",
                static_cast<unsigned>(id), static_cast<unsigned>(m_nId));
        return YWS_NO_INDEX;
    });
}

// Returns when the menu has closed, while a nested main loop keeps GTK running. The loop ends when
// the menu is deactivated or destroyed. The answer is 1 if an item was chosen, and its command has
// then already been dispatched to this window; it is 0 for a dismissed menu and for each refusal.
YOSBOOL YWSWindowImpl::TrackPopupMenu(YWSWindow* menu, float x, float y)
{
    YWSWindowImpl* popup = YWSWindowImpl::From(menu);
    return YWSOnGtkThread(L"TrackPopupMenu", [&]() -> YOSBOOL {
        if (!_Usable(L"TrackPopupMenu"))
            return 0;
        // A tracker that is set means an outer call is still running this menu, and a second loop
        // on it is refused.
        if (popup == nullptr || popup->IsDead() || popup->m_nKind != YWS_KIND_MENU || !popup->m_pMenu ||
            popup->m_pMenu->shell == nullptr || popup->m_pMenu->tracker != nullptr)
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"TrackPopupMenu on window %u: %ls",
                    static_cast<unsigned>(m_nId),
                    popup == nullptr || popup->IsDead() || !popup->m_pMenu ? L"no popup menu" : L"the menu is shown already");
            return 0;
        }
        GtkWidget* place = m_pClient != nullptr ? m_pClient : m_pOuter;
        GdkWindow* area = gtk_widget_get_window(place);
        if (area == nullptr || !gtk_widget_get_mapped(place))
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"TrackPopupMenu on window %u, which is hidden",
                    static_cast<unsigned>(m_nId));
            return 0;
        }
        // The position is worked out from the current allocation, so a pending layout is done
        // first.
        YWSLayOutNow(place);
        gint originX = 0;
        gint originY = 0;
        gdk_window_get_origin(area, &originX, &originY);
        // A widget without a GDK window of its own draws in its parent's, so its offset there is
        // added: an origin of 100, an allocation at 20 and x 5 give 125 on the screen.
        if (!gtk_widget_get_has_window(place))
        {
            GtkAllocation allocation;
            gtk_widget_get_allocation(place, &allocation);
            originX += allocation.x;
            originY += allocation.y;
        }
        // Fractions are cut, so 10.9 counts as 10. GTK keeps the address of this local for
        // MenuPlace, and it stays valid because the function does not return while the menu is
        // open.
        GdkPoint point{originX + static_cast<gint>(x), originY + static_cast<gint>(y)};
        // Events in the nested loop may destroy either window. The copy keeps the menu's data, and
        // the two references keep the windows, until the code after the loop has finished with
        // them.
        std::shared_ptr<YWSMenuData> data = popup->m_pMenu;
        Retain();
        popup->Retain();
        // Set before the menu opens: it makes OnMenuItemActivated note the choice instead of
        // dispatching it. The old choice is cleared as well, since the same data serves each
        // tracking.
        data->tracker = this;
        data->chose = false;
        data->chosen = YWS_ID_NONE;
        GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
        data->loop = loop;
        const gulong watch = g_signal_connect(data->shell, "destroy", G_CALLBACK(MenuOnShellDestroyed), loop);
        gtk_menu_popup(GTK_MENU(data->shell), nullptr, nullptr, &MenuPlace, &point, 0, gtk_get_current_event_time());
        // Without its grab GTK does not show the menu: no choice then.
        if (gtk_widget_get_visible(data->shell))
        {
            // The GDK lock is held here, and callbacks run by the nested loop take it themselves,
            // so it is given up for as long as the loop runs.
            gdk_threads_leave();
            g_main_loop_run(loop);
            gdk_threads_enter();
        }
        else
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"TrackPopupMenu on window %u: the menu did not show",
                    static_cast<unsigned>(m_nId));
        // A menu destroyed in the loop has no shell left to disconnect from or to close.
        if (!popup->IsDead())
        {
            g_signal_handler_disconnect(data->shell, watch);
            gtk_menu_popdown(GTK_MENU(data->shell));
        }
        // Cleared before the loop is freed, so a late deactivate cannot quit it, and before the
        // dispatch, so a listener may track the same menu again.
        data->loop = nullptr;
        data->tracker = nullptr;
        g_main_loop_unref(loop);
        // Copied, because such a new tracking resets the shared flag while this call still needs
        // it for its answer.
        const bool chose = data->chose;
        if (chose)
        {
            YWS_EVENT_RECORD record =
                YWSMakeEventRecord(m_pSystem->GetEventType(), YWS_GROUP_PAINT, YWS_EVENT_COMMAND, this);
            record.command.command = data->chosen;
            // Sent to the window that tracks the menu, which need not be the popup's parent, with
            // the popup as the source.
            Dispatch(record, popup);
        }
        popup->Release();
        Release();
        return chose ? 1 : 0;
    });
}
