// Toolbars, dock windows, status bars, hot keys and buttons with state
// pictures: their widgets, the top-level's frame of dock slots, and the
// operations these kinds answer.
#include "YWSBars.h"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cwchar>
#include <functional>
#include <set>

#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YWSLayout.h"
#include "YWSMenu.h"
#include "YWSThreadRule.h"
#include "YWSWindowImpl.h"
#include "YWSWindowSystemImpl.h"
#include "ygs/YGSGraphics.h"

namespace
{
// The frame's slots on the top-level GtkWindow, and what widgets carry.
constexpr const char* kBarsFrame = "yws-bars-frame";
constexpr const char* kBarsItemId = "yws-bars-item-id"; // id | 0x10000
// The table's name is appended to this prefix to form the object data key, so one GtkWindow can
// carry the accelerator groups of several HOTKEYS tables side by side.
constexpr const char* kBarsHotKeys = "yws-bars-hot-keys-";

// The attribute names an ITEM may carry. BarsReader::Read reports a name outside this set as a
// problem, but still reads the item, so a typing error in a layout costs one attribute and not the
// whole button.
const std::set<std::wstring> kBarsItemAttributes = {L"NAME",    L"TEXT",  L"IMAGE",   L"TOOLTIP",
                                                    L"COMMAND", L"CHECK", L"CHECKED", L"ENABLED"};

// The boxes are borrowed: their GTK containers own them, and this struct just remembers where they
// are. From top to bottom the window shows top, the middle row (left, client, right), bottom and
// status. The struct itself belongs to the GtkWindow's object data under kBarsFrame.
struct BarsFrame
{
    GtkWidget* top = nullptr;    // VBox
    GtkWidget* bottom = nullptr; // VBox
    GtkWidget* left = nullptr;   // HBox
    GtkWidget* right = nullptr;  // HBox
    GtkWidget* status = nullptr; // VBox
};

// Destroy notifier of the kBarsFrame data. GLib hands it an untyped pointer, so the cast is what
// makes delete run for the right type. The slot boxes are left alone, since the widget tree takes
// them down.
void BarsDeleteFrame(gpointer frame)
{
    delete static_cast<BarsFrame*>(frame);
}

int BarsPixels(float value)
{
    return std::isfinite(value) ? static_cast<int>(std::lround(std::max(0.0f, std::min(value, 32767.0f)))) : 0;
}

// Compares with whole constants, so a value that joins several locations does not pass. Callers
// rely on this when they afterwards test the location against an `allowed` mask with a bit-and,
// which by itself would let a mixed value through.
bool BarsValidLocation(uint32_t location)
{
    return location == YWS_DOCK_TOP || location == YWS_DOCK_BOTTOM || location == YWS_DOCK_LEFT ||
           location == YWS_DOCK_RIGHT || location == YWS_DOCK_FLOATING;
}

// Reads back what BarsSetWidgetId stored: 0x10005 is masked to 5. A widget without the data yields
// a null pointer, which means "no id" and not id 0.
uint16_t BarsWidgetId(GtkWidget* widget)
{
    const uintptr_t value = reinterpret_cast<uintptr_t>(g_object_get_data(G_OBJECT(widget), kBarsItemId));
    return value != 0 ? static_cast<uint16_t>(value & 0xFFFF) : YWS_ID_NONE;
}

void BarsSetWidgetId(GtkWidget* widget, uint16_t id)
{
    // Bit 16 is set beside the id because GObject data cannot tell a stored null from a missing
    // entry. With the bit, an id of 0 is stored as 0x10000 and is still found.
    g_object_set_data(G_OBJECT(widget), kBarsItemId, reinterpret_cast<gpointer>(uintptr_t(id) | 0x10000u));
}

// The frame of the top-level's GtkWindow, made on first use: the client
// moves into the middle row, where the menu bar's box or the window held it.
BarsFrame* BarsFrameOf(YWSWindowImpl* owner, GtkWidget* window, GtkWidget* client)
{
    // Everything that can fail is checked before the first allocation or widget move, so a null
    // answer leaves the window exactly as it was.
    if (window == nullptr || !GTK_IS_WINDOW(window) || client == nullptr)
        return nullptr;
    // The restructuring happens once per GtkWindow. A second run would wrap the client in another
    // set of slots and lose the bars that sit in the first one.
    if (auto* frame = static_cast<BarsFrame*>(g_object_get_data(G_OBJECT(window), kBarsFrame)))
        return frame;
    GtkWidget* holder = gtk_widget_get_parent(client);
    if (holder == nullptr)
        return nullptr;
    auto* frame = new BarsFrame();
    GtkWidget* box = gtk_vbox_new(FALSE, 0);
    GtkWidget* middle = gtk_hbox_new(FALSE, 0);
    frame->top = gtk_vbox_new(FALSE, 0);
    frame->bottom = gtk_vbox_new(FALSE, 0);
    frame->left = gtk_hbox_new(FALSE, 0);
    frame->right = gtk_hbox_new(FALSE, 0);
    frame->status = gtk_vbox_new(FALSE, 0);
    // Boxes packed from the start appear in packing order, which fixes the rows as top, middle,
    // bottom, status. Just the middle row expands, so extra height goes to the client and the bars
    // keep the height they ask for.
    gtk_box_pack_start(GTK_BOX(box), frame->top, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), middle, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(box), frame->bottom, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), frame->status, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(middle), frame->left, FALSE, FALSE, 0);
    // Packed from the end, so it stays at the right edge although the client is packed into the
    // row later, at the bottom of this method.
    gtk_box_pack_end(GTK_BOX(middle), frame->right, FALSE, FALSE, 0);
    // Moving the client unrealizes it: the focus and its pointer come back after.
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
    // Removing a child drops the container's reference. Without this extra one the client could be
    // destroyed between leaving its holder and entering the middle row; it is given back once the
    // row holds the client.
    g_object_ref(client);
    if (GTK_IS_BOX(holder))
    {
        gboolean expand = TRUE;
        gboolean fill = TRUE;
        guint padding = 0;
        GtkPackType pack = GTK_PACK_START;
        // The packing and the position are properties of the client within this holder and vanish
        // when it is removed, so they have to be read first. The new box then takes over the same
        // place with the same expand and fill behaviour.
        gtk_box_query_child_packing(GTK_BOX(holder), client, &expand, &fill, &padding, &pack);
        gint position = 0;
        gtk_container_child_get(GTK_CONTAINER(holder), client, "position", &position, nullptr);
        gtk_container_remove(GTK_CONTAINER(holder), client);
        if (pack == GTK_PACK_START)
            gtk_box_pack_start(GTK_BOX(holder), box, expand, fill, padding);
        else
            gtk_box_pack_end(GTK_BOX(holder), box, expand, fill, padding);
        // Packing appends the box after its siblings. Moving it to the old index puts it back
        // where the client was, for example at 1 again when a menu bar holds index 0.
        gtk_box_reorder_child(GTK_BOX(holder), box, position);
    }
    else
    {
        gtk_container_remove(GTK_CONTAINER(holder), client);
        gtk_container_add(GTK_CONTAINER(holder), box);
    }
    gtk_box_pack_start(GTK_BOX(middle), client, TRUE, TRUE, 0);
    g_object_unref(client);
    gtk_widget_show_all(box);
    // Tied to the window's lifetime: GLib calls BarsDeleteFrame when the window goes or the data
    // is replaced. From here on the lookup at the top of the method finds the frame.
    g_object_set_data_full(G_OBJECT(window), kBarsFrame, frame, &BarsDeleteFrame);
    // The focused widget may have been somewhere other than in the client, or may have left the
    // window during the move, so it gets the focus back if it still belongs to this window.
    if (focus != nullptr && gtk_widget_get_toplevel(focus) == window)
        gtk_widget_grab_focus(focus);
    owner->OnClientRealized();
    return frame;
}

// Answers a borrowed box, or null for a location without a slot, floating included. BarsPlace
// therefore deals with floating before it asks for a slot.
GtkWidget* BarsSlot(BarsFrame* frame, uint32_t location)
{
    switch (location)
    {
    case YWS_DOCK_TOP:
        return frame->top;
    case YWS_DOCK_BOTTOM:
        return frame->bottom;
    case YWS_DOCK_LEFT:
        return frame->left;
    case YWS_DOCK_RIGHT:
        return frame->right;
    default:
        return nullptr;
    }
}

// Takes the pointer by reference and clears it, so calling it again on the same slot does nothing,
// and nobody is left with a pointer whose reference has been given up.
void BarsReleaseImage(YGSBitmapImage*& image)
{
    if (image != nullptr)
        image->Release();
    image = nullptr;
}

// The new image is retained before the old one is released. If both are the same image with a
// count of 1, the count goes to 2 and back to 1; the other order would drop it to 0 and free the
// image while it is being stored. Null empties the slot.
void BarsSetImage(YGSBitmapImage*& slot, YGSBitmapImage* image)
{
    if (image != nullptr)
        image->Retain();
    BarsReleaseImage(slot);
    slot = image;
}

// Answers null when the image gives no pixbuf, and callers treat that as "no icon". The GtkImage
// holds its own reference to the pixbuf, so ours is dropped at once. The widget has no parent yet;
// whoever packs it takes it over.
GtkWidget* BarsImageWidget(YGSBitmapImage* image)
{
    GdkPixbuf* pixbuf = YWSPixbuf(image);
    if (pixbuf == nullptr)
        return nullptr;
    GtkWidget* widget = gtk_image_new_from_pixbuf(pixbuf);
    g_object_unref(pixbuf);
    gtk_widget_show(widget);
    return widget;
}

// The item of that id in the tree, or null.
YWSToolItem* BarsFindItem(std::vector<YWSToolItem>& items, uint16_t id)
{
    // Separators made by BarsNewItem carry YWS_ID_NONE, so this value must not match: a search for
    // it would answer some arbitrary separator.
    if (id == YWS_ID_NONE)
        return nullptr;
    // The whole level is searched before its drop-downs, so with equal ids a bar's own button wins
    // over an entry in a menu. The result points into a vector and is no longer valid after items
    // are inserted into or erased from that vector.
    for (YWSToolItem& item : items)
        if (item.id == id)
            return &item;
    for (YWSToolItem& item : items)
        if (YWSToolItem* found = BarsFindItem(item.subs, id))
            return found;
    return nullptr;
}

// GTK emits "clicked" for a toggle button when code changes its state too, not just for the user.
// The `quiet` counter, raised by ToolbarItemCall around such a change, keeps those from being sent
// out as commands.
void BarsOnToolClicked(GtkWidget* widget, gpointer window)
{
    auto* self = static_cast<YWSWindowImpl*>(window);
    if (self->BarData() == nullptr || self->BarData()->quiet > 0)
        return;
    const uint16_t id = BarsWidgetId(widget);
    // The item's own flag follows the widget before the command goes out, so a listener that asks
    // for the check state while handling the command gets the new value.
    if (GTK_IS_TOGGLE_TOOL_BUTTON(widget))
        if (YWSToolItem* item = BarsFindItem(self->BarData()->items, id))
            item->checked = gtk_toggle_tool_button_get_active(GTK_TOGGLE_TOOL_BUTTON(widget)) != FALSE;
    self->BarCommand(id);
}

// Gets the window as its data and the id from the entry, not a pointer to the item, because items
// live in vectors and move when these change. It heeds `quiet` since changing a check entry from
// code emits "activate" as well.
void BarsOnSubItemActivated(GtkMenuItem* widget, gpointer window)
{
    auto* self = static_cast<YWSWindowImpl*>(window);
    if (self->BarData() == nullptr || self->BarData()->quiet > 0)
        return;
    self->BarCommand(BarsWidgetId(GTK_WIDGET(widget)));
}

// The drop-down menu of the item's sub-items.
GtkWidget* BarsMakeMenu(YWSWindowImpl* window, std::vector<YWSToolItem>& subs)
{
    // Builds the entries in item order and calls itself for nested sub-items. The menu has no
    // owner yet; the caller attaches it to a tool button or a parent entry, and its entries are
    // then destroyed along with it.
    GtkWidget* menu = gtk_menu_new();
    for (YWSToolItem& sub : subs)
    {
        GtkWidget* entry = nullptr;
        if (sub.separator)
            entry = gtk_separator_menu_item_new();
        else if (sub.check)
        {
            entry = gtk_check_menu_item_new_with_label(YDKToUTF8(sub.text.c_str()).c_str());
            // The initial check state is set before "activate" is connected below. In the other
            // order building the menu would already send the item's command.
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(entry), sub.checked ? TRUE : FALSE);
        }
        else
        {
            entry = gtk_image_menu_item_new_with_label(YDKToUTF8(sub.text.c_str()).c_str());
            if (GtkWidget* picture = BarsImageWidget(sub.image))
            {
                gtk_image_menu_item_set_image(GTK_IMAGE_MENU_ITEM(entry), picture);
                // Overrides the desktop setting that hides pictures in menus, so an entry with an
                // image shows it regardless of the user's theme settings.
                gtk_image_menu_item_set_always_show_image(GTK_IMAGE_MENU_ITEM(entry), TRUE);
            }
        }
        BarsSetWidgetId(entry, sub.id);
        gtk_widget_set_sensitive(entry, sub.enabled ? TRUE : FALSE);
        // A sub-item with sub-items of its own opens them and sends nothing.
        if (!sub.separator && !sub.subs.empty())
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(entry), BarsMakeMenu(window, sub.subs));
        else if (!sub.separator)
            g_signal_connect(entry, "activate", G_CALLBACK(BarsOnSubItemActivated), window);
        gtk_widget_show(entry);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
        // A borrowed pointer that ToolbarItemCall uses to update the entry in place. Each rebuild
        // of the menu writes it anew, so it has to point into the menu currently attached.
        sub.widget = entry;
    }
    return menu;
}

// The tool item widget of the item (shown, not yet on a toolbar).
GtkToolItem* BarsMakeToolItem(YWSWindowImpl* window, YWSToolItem& item)
{
    // When YWSMakeToggleRowItem answers a widget, that one is used as it is. The id, the
    // sensitivity and `item.widget` set at the end of this method are not applied to it here.
    if (GtkToolItem* own = YWSMakeToggleRowItem(window, item))
        return own;
    GtkToolItem* tool = nullptr;
    if (item.separator)
        tool = gtk_separator_tool_item_new();
    else
    {
        GtkWidget* icon = BarsImageWidget(item.image);
        const std::string label = YDKToUTF8(item.text.c_str());
        // The order of the tests decides for an item with both flags: drop-down wins over check,
        // so it becomes a button with a menu and not a toggle button.
        if (item.dropDown)
        {
            tool = gtk_menu_tool_button_new(icon, label.c_str());
            gtk_menu_tool_button_set_menu(GTK_MENU_TOOL_BUTTON(tool), BarsMakeMenu(window, item.subs));
        }
        else if (item.check)
        {
            tool = gtk_toggle_tool_button_new();
            gtk_tool_button_set_label(GTK_TOOL_BUTTON(tool), label.c_str());
            if (icon != nullptr)
                gtk_tool_button_set_icon_widget(GTK_TOOL_BUTTON(tool), icon);
            // Done before "clicked" is connected, so giving a button its initial state does not
            // count as a click.
            gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(tool), item.checked ? TRUE : FALSE);
        }
        else
            tool = gtk_tool_button_new(icon, label.c_str());
        // BuildToolbar uses the style GTK_TOOLBAR_BOTH_HORIZ, in which GTK shows labels for
        // important items alone. Without this line the buttons would appear without their text.
        gtk_tool_item_set_is_important(tool, TRUE);
        if (!item.tip.empty())
            gtk_tool_item_set_tooltip_text(tool, YDKToUTF8(item.tip.c_str()).c_str());
        g_signal_connect(tool, "clicked", G_CALLBACK(BarsOnToolClicked), window);
    }
    BarsSetWidgetId(GTK_WIDGET(tool), item.id);
    gtk_widget_set_sensitive(GTK_WIDGET(tool), item.enabled ? TRUE : FALSE);
    gtk_widget_show(GTK_WIDGET(tool));
    // Borrowed: the toolbar owns the widget once it is inserted. BarsRemakeItem and
    // ToolbarItemCall reach the button through this pointer, so the item passed in must be the
    // stored one and not a temporary copy.
    item.widget = GTK_WIDGET(tool);
    return tool;
}

// Reads a TOOLBAR's items, adding what is wrong with them to `problems`.
class BarsReader
{
public:
    // Keeps a reference to `problems`, so the list has to outlive the reader. Callers use a
    // temporary reader that is gone after a single Read.
    BarsReader(YWSWindowTableImpl* table, const std::wstring& name, std::vector<std::wstring>& problems)
        : m_pTable(table), m_name(name), m_problems(problems)
    {
    }

    // Appends the children of the node to `items` in document order and goes on past bad ones, so
    // a single pass reports all it finds. `depth` is 0 for the bar itself and 1 within a
    // drop-down.
    void Read(const YWSLayoutNode& node, std::vector<YWSToolItem>& items, int depth)
    {
        for (const YWSLayoutNode& child : node.children)
        {
            if (child.tag == L"SEPARATOR")
            {
                YWSToolItem separator;
                separator.separator = true;
                items.push_back(separator);
                continue;
            }
            if (child.tag != L"ITEM")
            {
                Problem(L"unknown element " + child.tag + L" in TOOLBAR");
                continue;
            }
            for (const auto& attribute : child.attributes)
                if (kBarsItemAttributes.count(attribute.first) == 0)
                    Problem(L"unknown attribute " + attribute.first + L" of ITEM");
            YWSToolItem item;
            item.id = Id(child);
            // Without an id the item could not be addressed or send a command, so it is dropped
            // together with its sub-items, and the reading continues with the next element.
            if (item.id == YWS_ID_NONE)
                continue;
            std::wstring value;
            if (child.Get(L"TEXT", &value))
                item.text = m_pTable->ResolveText(value, m_problems);
            if (child.Get(L"TOOLTIP", &value))
                item.tip = m_pTable->ResolveText(value, m_problems);
            // Stored without a Retain of its own, while ~YWSToolItem releases the image. This
            // counts on ResolveImage handing over a reference, which then belongs to the item.
            if (child.Get(L"IMAGE", &value) && !value.empty())
                item.image = m_pTable->ResolveImage(value, m_problems);
            // Absent attributes fall back to an unchecked, enabled, plain button. Any number other
            // than 0 counts as yes, so CHECK="2" makes a check item too.
            item.check = Number(child, L"CHECK", 0) != 0;
            item.checked = Number(child, L"CHECKED", 0) != 0;
            item.enabled = Number(child, L"ENABLED", 1) != 0;
            // Nesting ends after one level: an ITEM in the bar may hold items, but one inside a
            // drop-down (depth 1) that has children is reported, keeps its own text and image and
            // loses the children.
            if (!child.children.empty() && depth < 1)
            {
                item.dropDown = true;
                Read(child, item.subs, depth + 1);
            }
            else if (!child.children.empty())
                Problem(L"drop-down items inside a drop-down item");
            // Copies the item, sub-items included. The copy takes its own image references and the
            // local one gives up its own at the end of the loop, so the counts balance.
            items.push_back(item);
        }
    }

    // Each finding goes both into the list, for a caller that checks the layout, and into the log,
    // for one like BuildToolbar that does not look at the list.
    void Problem(const std::wstring& text)
    {
        m_problems.push_back(text);
        YDK_LOG(YOS_LOG_ERROR, static_cast<YWSWindowTable*>(m_pTable), L"Toolbar %ls: %ls", m_name.c_str(),
                text.c_str());
    }

private:
    // The fallback is the value for an absent attribute. The lambda sends what YWSItemNumber has
    // to report through Problem, so it is logged under this toolbar's name.
    int Number(const YWSLayoutNode& node, const wchar_t* name, int fallback)
    {
        return YWSItemNumber(node, name, fallback, [this](const std::wstring& text) { Problem(text); });
    }

    uint16_t Id(const YWSLayoutNode& node)
    {
        return YWSItemId(m_pTable, node, true, [this](const std::wstring& text) { Problem(text); });
    }

    YWSWindowTableImpl* m_pTable;
    std::wstring m_name;
    std::vector<std::wstring>& m_problems;
};

// "Ctrl+Shift+S" as GTK's "<Control><Shift>S"; GTK's own form as it is.
std::string BarsAccelerator(const std::wstring& keys)
{
    // "Ctrl+Shift+S" is cut at index 4 and index 10: "ctrl" adds <Control>, "shift" adds <Shift>,
    // and the rest "S" is the key. An empty result means that the text is no chord; BarsParseKeys
    // turns it into a failure.
    const std::string text = YDKToUTF8(keys.c_str());
    if (text.empty() || text[0] == '<')
        return text;
    std::string result;
    size_t start = 0;
    while (true)
    {
        const size_t plus = text.find('+', start);
        // The last part is the key; a '+' key ends the text as "++".
        if (plus == std::string::npos || plus + 1 == text.size())
        {
            // In "Ctrl++" the first plus ends the modifier and the part from index 5 is "+", which
            // GTK knows under the name "plus". A plus at the very end is taken as part of the key,
            // so no empty part arises.
            std::string key = text.substr(start);
            if (key == "+")
                key = "plus";
            return result + key;
        }
        std::string modifier = text.substr(start, plus - start);
        // Modifiers are matched without regard to case, while the key's name keeps its spelling.
        // Blanks are not trimmed: "Ctrl + S" gives the modifier "ctrl " and is refused.
        std::transform(modifier.begin(), modifier.end(), modifier.begin(), ::tolower);
        if (modifier == "ctrl" || modifier == "control")
            result += "<Control>";
        else if (modifier == "shift")
            result += "<Shift>";
        else if (modifier == "alt")
            result += "<Alt>";
        else if (modifier == "super")
            result += "<Super>";
        else
            return std::string(); // no such modifier: not a chord
        start = plus + 1;
    }
}

// Both outputs are written on each path, so a caller can pass them on without initializing them. A
// key of 0 is the sign of failure, both for an empty accelerator and for one that GTK cannot
// parse.
bool BarsParseKeys(const std::wstring& keys, guint* key, GdkModifierType* modifiers)
{
    const std::string accelerator = BarsAccelerator(keys);
    *key = 0;
    *modifiers = static_cast<GdkModifierType>(0);
    if (!accelerator.empty())
        gtk_accelerator_parse(accelerator.c_str(), key, modifiers);
    return *key != 0;
}

// What a hot key's closure carries: the window it was attached to, and
// whether it is the key the menus show for the item (its first in the table).
struct BarsHotKey
{
    YWSWindowImpl* window; // retained
    uint16_t id;
    bool shown;
};

// Runs when the accelerator group lets go of the closure. It gives back the reference
// AttachHotKeys took for this key, so a window stays alive at least as long as a hot key can still
// call it.
void BarsFreeHotKey(gpointer data, GClosure*)
{
    auto* hotKey = static_cast<BarsHotKey*>(data);
    hotKey->window->Release();
    delete hotKey;
}

// A focused text field or text box that can be typed in.
bool BarsTakesTyping(GtkWidget* focus)
{
    if (focus == nullptr)
        return false;
    // A read-only field answers false here, so it does not hold hot keys back although it has the
    // focus.
    if (GTK_IS_EDITABLE(focus))
        return gtk_editable_get_editable(GTK_EDITABLE(focus)) != FALSE;
    return GTK_IS_TEXT_VIEW(focus) && gtk_text_view_get_editable(GTK_TEXT_VIEW(focus)) != FALSE;
}

// The window's keys run before its focused widget sees them: while text is
// typed, keys without Ctrl or Alt (Delete, BackSpace, Space) stay the
// text's, and a text field's own Ctrl keys (copy, paste, select all) its
// own. A text box's Ctrl keys reach its editor through the commands.
gboolean BarsOnHotKey(GtkAccelGroup*, GObject* acceleratable, guint, GdkModifierType modifiers, gpointer data)
{
    auto* hotKey = static_cast<BarsHotKey*>(data);
    // Returning FALSE says the key was not handled, so GTK passes it on. The retained pointer
    // keeps the object valid, but a dead window must not receive commands any more.
    if (hotKey->window->IsDead())
        return FALSE;
    GtkWidget* focus = GTK_IS_WINDOW(acceleratable) ? gtk_window_get_focus(GTK_WINDOW(acceleratable)) : nullptr;
    if (BarsTakesTyping(focus))
    {
        // Shift is not tested, so Shift+Delete stays with the text as well. The same goes for
        // function keys: an "F5" hot key is left to the widget while the user is in an editable
        // field.
        if ((modifiers & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) == 0)
            return FALSE;
        if (GTK_IS_EDITABLE(focus))
        {
            // gtk_get_current_event answers a copy that has to be freed. The field's key bindings
            // are tried first: if it has one for the chord, it acts and the command is not sent;
            // for a chord it has no binding for, the command goes out as usual.
            GdkEvent* event = gtk_get_current_event();
            const bool own = event != nullptr && event->type == GDK_KEY_PRESS &&
                             gtk_bindings_activate_event(GTK_OBJECT(focus), &event->key) != FALSE;
            if (event != nullptr)
                gdk_event_free(event);
            if (own)
                return TRUE;
        }
    }
    hotKey->window->DeliverCommand(hotKey->id);
    // TRUE stops the key here, so the focused widget does not act on it a second time.
    return TRUE;
}

// The closure's data is the BarsHotKey that AttachHotKeys put there. Answering FALSE is what makes
// the search go on to the next key; TRUE would end it after the first.
gboolean BarsShowHotKey(GtkAccelKey*, GClosure* closure, gpointer shell)
{
    const auto* hotKey = static_cast<const BarsHotKey*>(closure->data);
    if (hotKey != nullptr && hotKey->shown)
        YWSMenuShowHotKey(static_cast<GtkWidget*>(shell), hotKey->id, closure);
    return FALSE;
}

// The menus of the top-level show the keys of the group beside their items.
void BarsShowHotKeys(GtkWidget* shell, GtkAccelGroup* group)
{
    // The search serves as a loop over the group: its callback does the work and the result is
    // ignored.
    gtk_accel_group_find(group, &BarsShowHotKey, shell);
}

// Serves "show" and "hide" alike and reads from the holder which of the two it was. A floating
// window has to follow its holder, or an empty frameless window would stay on the screen. The
// top-level is told afterwards.
void BarsOnHolderShown(GtkWidget* holder, gpointer window)
{
    auto* self = static_cast<YWSWindowImpl*>(window);
    YWSBarData* data = self->BarData();
    if (data == nullptr || self->IsDead())
        return;
    if (data->floating != nullptr)
    {
        if (gtk_widget_get_visible(holder))
            gtk_widget_show(data->floating);
        else
            gtk_widget_hide(data->floating);
    }
    self->BarShownChanged();
}

// The floating window can go without BarsPlace or the holder being involved, for it is destroyed
// with its transient parent. Clearing the pointer keeps later moves from touching a destroyed
// widget.
void BarsOnFloatingGone(GtkWidget*, gpointer window)
{
    if (YWSBarData* data = static_cast<YWSWindowImpl*>(window)->BarData())
        data->floating = nullptr;
}

// Remembers where the window manager or the user put the floating window; BarGetPosition answers
// this, and the bar returns there when it floats again. FALSE lets GTK handle the event as well,
// which it needs to keep track of the window's geometry.
gboolean BarsOnFloatingConfigure(GtkWidget*, GdkEventConfigure* event, gpointer window)
{
    if (YWSBarData* data = static_cast<YWSWindowImpl*>(window)->BarData())
    {
        data->floatX = static_cast<float>(event->x);
        data->floatY = static_cast<float>(event->y);
    }
    return FALSE;
}

void BarsOnHolderDestroyed(GtkWidget*, gpointer window)
{
    // The floating window goes with what it holds.
    YWSBarData* data = static_cast<YWSWindowImpl*>(window)->BarData();
    if (data != nullptr)
        data->caption = nullptr;
    // The pointer is taken out before the destroy call, because destroying emits signals whose
    // handlers look at the same data and must not find a window that is on its way out.
    if (data != nullptr && data->floating != nullptr)
    {
        GtkWidget* floating = data->floating;
        data->floating = nullptr;
        gtk_widget_destroy(floating);
    }
}

// Runs after the client area's own allocation, which gives the child just the size it asks for.
// This second allocation stretches it over the whole area, at least 1 by 1 pixel. A client that is
// dead or currently without a parent is left alone.
void BarsOnDockClientAllocated(GtkWidget*, GtkAllocation* allocation, gpointer window)
{
    // The dock's client fills it.
    YWSBarData* data = static_cast<YWSWindowImpl*>(window)->BarData();
    if (data == nullptr || data->client == nullptr || data->client->IsDead())
        return;
    GtkWidget* outer = data->client->GetClientWidget();
    if (outer == nullptr || gtk_widget_get_parent(outer) == nullptr)
        return;
    GtkAllocation area = {0, 0, std::max(1, allocation->width), std::max(1, allocation->height)};
    gtk_widget_size_allocate(outer, &area);
}

// The pane's id sits on the event box, so a single handler serves all the panes of a bar. The left
// button alone sends a command; the others are ignored.
void BarsOnPaneReleased(GtkWidget* box, GdkEventButton* event, gpointer window)
{
    if (event->button == 1)
        static_cast<YWSWindowImpl*>(window)->BarCommand(BarsWidgetId(box));
}

gboolean BarsOnPaneButton(GtkWidget* box, GdkEventButton* event, gpointer window)
{
    if (event->type == GDK_BUTTON_RELEASE)
        BarsOnPaneReleased(box, event, window);
    // FALSE passes the event on, so other handlers above the pane still get the click.
    return FALSE;
}

// Buttons with state pictures.
gboolean BarsOnButtonExpose(GtkWidget* area, GdkEventExpose*, gpointer window)
{
    auto* self = static_cast<YWSWindowImpl*>(window);
    YWSBarData* data = self->BarData();
    if (data == nullptr)
        return FALSE;
    // The resting state is what SetState stored. Holding the button down wins over it, while
    // hovering replaces just the normal state: a checked button keeps its checked picture under
    // the pointer.
    uint32_t shown = data->state < 4 ? data->state : YWS_BUTTON_STATE_NORMAL;
    if (data->held)
        shown = YWS_BUTTON_STATE_PRESSED;
    else if (data->hover && shown == YWS_BUTTON_STATE_NORMAL)
        shown = YWS_BUTTON_STATE_HIGHLIGHTED;
    // A state without a picture of its own falls back to the normal one, so a button with one
    // image still works in each state.
    YGSBitmapImage* picture = data->pictures[shown] != nullptr ? data->pictures[shown] : data->pictures[0];
    GtkAllocation allocation;
    gtk_widget_get_allocation(area, &allocation);
    cairo_t* context = gdk_cairo_create(gtk_widget_get_window(area));
    if (GdkPixbuf* pixbuf = YWSPixbuf(picture))
    {
        // Centres the picture: 32 pixels in an area of 40 start at 4. A larger one gets a negative
        // offset, so 32 in 20 starts at -6 and is cut equally on both sides.
        const int x = (allocation.width - gdk_pixbuf_get_width(pixbuf)) / 2;
        const int y = (allocation.height - gdk_pixbuf_get_height(pixbuf)) / 2;
        gdk_cairo_set_source_pixbuf(context, pixbuf, x, y);
        cairo_paint(context);
        g_object_unref(pixbuf);
    }
    else
    {
        // No picture: the text alone.
        std::wstring text;
        YDKPtr<YOSString> name;
        if (self->GetText(&name) && !name.IsNull())
            text = name->GetBuffer();
        PangoLayout* layout = gtk_widget_create_pango_layout(area, YDKToUTF8(text.c_str()).c_str());
        int width = 0;
        int height = 0;
        pango_layout_get_pixel_size(layout, &width, &height);
        GtkStyle* style = gtk_widget_get_style(area);
        // The colour is taken for the widget's current state, so the text of an insensitive button
        // is drawn in the style's insensitive colour.
        gdk_cairo_set_source_color(context, &style->fg[gtk_widget_get_state(area)]);
        cairo_move_to(context, (allocation.width - width) / 2.0, (allocation.height - height) / 2.0);
        pango_cairo_show_layout(context, layout);
        g_object_unref(layout);
    }
    cairo_destroy(context);
    return TRUE;
}

// One handler for entering, leaving, pressing and releasing. A click is a left press and a release
// within the area; releasing outside it cancels. Drawing is requested for each handled event,
// since `held` and `hover` decide the picture shown.
gboolean BarsOnButtonEvent(GtkWidget* area, GdkEvent* event, gpointer window)
{
    auto* self = static_cast<YWSWindowImpl*>(window);
    YWSBarData* data = self->BarData();
    if (data == nullptr || self->IsDead())
        return FALSE;
    bool click = false;
    switch (event->type)
    {
    case GDK_ENTER_NOTIFY:
        data->hover = true;
        break;
    case GDK_LEAVE_NOTIFY:
        data->hover = false;
        break;
    case GDK_BUTTON_PRESS:
        if (event->button.button == 1 && gtk_widget_is_sensitive(area))
            data->held = true;
        break;
    case GDK_BUTTON_RELEASE:
        if (event->button.button == 1 && data->held)
        {
            GtkAllocation allocation;
            gtk_widget_get_allocation(area, &allocation);
            // After a press GTK keeps sending the pointer's events to this widget, so the release
            // can carry coordinates outside it. In an area 40 wide an x of 39 still counts and 40
            // does not.
            click = event->button.x >= 0 && event->button.y >= 0 && event->button.x < allocation.width &&
                    event->button.y < allocation.height;
            data->held = false;
        }
        break;
    default:
        return FALSE;
    }
    gtk_widget_queue_draw(area);
    // The command goes last, after the flags are settled and the redraw is requested, because its
    // listeners may close this very window.
    if (click)
        self->BarCommand(data->item);
    return TRUE;
}
} // namespace

// The copy shares the image and takes a reference of its own, so each copy can release it. The
// widget pointer is copied as it is and still means the original's widget; a copy meant for
// another place has to clear it, as CopySubItems does.
YWSToolItem::YWSToolItem(const YWSToolItem& other)
    : id(other.id), text(other.text), tip(other.tip), image(other.image), check(other.check), checked(other.checked),
      enabled(other.enabled), separator(other.separator), dropDown(other.dropDown), subs(other.subs),
      widget(other.widget)
{
    if (image != nullptr)
        image->Retain();
}

YWSToolItem& YWSToolItem::operator=(const YWSToolItem& other)
{
    // Nothing to do for an assignment to itself. Otherwise the image goes through BarsSetImage,
    // which retains the new one before letting the old one go.
    if (this == &other)
        return *this;
    BarsSetImage(image, other.image);
    id = other.id;
    text = other.text;
    tip = other.tip;
    check = other.check;
    checked = other.checked;
    enabled = other.enabled;
    separator = other.separator;
    dropDown = other.dropDown;
    subs = other.subs;
    widget = other.widget;
    return *this;
}

YWSToolItem::~YWSToolItem()
{
    BarsReleaseImage(image);
}

// The pictures were retained one by one in SetImages, so each slot is released by itself; empty
// slots are skipped by BarsReleaseImage.
YWSBarData::~YWSBarData()
{
    for (YGSBitmapImage*& picture : pictures)
        BarsReleaseImage(picture);
}

// ---------------------------------------------------------------------------
// Common to the kinds

YWSWindowImpl* YWSWindowImpl::TopLevel()
{
    // Answers this window itself when it has no parent. The pointer is borrowed: callers that
    // dispatch events retain it first.
    YWSWindowImpl* top = this;
    while (top->m_pParent != nullptr)
        top = top->m_pParent;
    return top;
}

void YWSWindowImpl::BarCommand(uint16_t id)
{
    // A closing window sends nothing more, and YWS_ID_NONE stands for "no command", which is what
    // a widget without an id gives.
    if (m_bClosing || id == YWS_ID_NONE)
        return;
    // Buttons tell their own listeners and each window above them; bars
    // their top-level, as a menu bar does.
    std::vector<YWSWindowImpl*> targets;
    if (m_nKind == YWS_KIND_IMAGE_BUTTON)
        for (YWSWindowImpl* window = this; window != nullptr; window = window->m_pParent)
            targets.push_back(window);
    else
        targets.push_back(TopLevel());
    // All targets are retained before the first one hears the command. A listener may close
    // windows along the chain, and the list collected above would then hold pointers to freed
    // ones. This window is retained too, since it is passed as the source to each Dispatch.
    for (YWSWindowImpl* target : targets)
        target->Retain();
    Retain();
    for (YWSWindowImpl* target : targets)
    {
        // Each target gets a record of its own, because the record names its window.
        YWS_EVENT_RECORD record =
            YWSMakeEventRecord(m_pSystem->GetEventType(), YWS_GROUP_PAINT, YWS_EVENT_COMMAND, target);
        record.command.command = id;
        target->Dispatch(record, this);
    }
    Release();
    for (YWSWindowImpl* target : targets)
        target->Release();
}

void YWSWindowImpl::BarShownChanged()
{
    // The window's own listeners hear it through its widget's show and hide.
    YWSWindowImpl* top = TopLevel();
    // A window that is its own top-level would hear the event twice, once through its widget's
    // signals and once from here, so it is left out.
    if (m_bClosing || top == this)
        return;
    top->Retain();
    YWS_EVENT_RECORD record =
        YWSMakeEventRecord(m_pSystem->GetEventType(), YWS_GROUP_WINDOW, YWS_EVENT_SHOWN_CHANGED, top);
    top->Dispatch(record, this);
    top->Release();
}

namespace
{
// Whether the window is of the kind; a level-0 line when not.
bool BarsIsKind(YWSWindowImpl* window, const wchar_t* operation, uint32_t kind, bool alsoDock = false)
{
    // A true answer also tells the caller that the window is alive and has bar data, so the
    // operations use m_pBar afterwards without testing it. `alsoDock` opens those operations that
    // toolbars share with dock windows.
    if (window->IsDead() || window->BarData() == nullptr ||
        !(window->GetKind() == kind || (alsoDock && window->GetKind() == YWS_KIND_DOCK_WINDOW)))
    {
        YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(window), L"%ls on window %u, which is not of that kind",
                operation, static_cast<unsigned>(window->GetId()));
        return false;
    }
    return true;
}

// A dock window's size request in its place.
void BarsApplyDockSize(YWSBarData* data)
{
    // A limit of 0 means there is none. The minimum is applied first and the maximum after it, so
    // the maximum wins if they conflict: a width of 100 with minimum 150 and maximum 120 becomes
    // 150 and then 120.
    float width = data->width;
    float height = data->height;
    if (data->minWidth > 0)
        width = std::max(width, data->minWidth);
    if (data->maxWidth > 0)
        width = std::min(width, data->maxWidth);
    if (data->minHeight > 0)
        height = std::max(height, data->minHeight);
    if (data->maxHeight > 0)
        height = std::min(height, data->maxHeight);
    // At a side just the width is asked for, at the top or bottom just the height; -1 leaves the
    // other measure to the layout, which stretches the dock along its edge. A floating dock needs
    // both. The location must therefore be set before this is called.
    switch (data->location)
    {
    case YWS_DOCK_LEFT:
    case YWS_DOCK_RIGHT:
        gtk_widget_set_size_request(data->holder, std::max(1, BarsPixels(width)), -1);
        break;
    case YWS_DOCK_TOP:
    case YWS_DOCK_BOTTOM:
        gtk_widget_set_size_request(data->holder, -1, std::max(1, BarsPixels(height)));
        break;
    default:
        gtk_widget_set_size_request(data->holder, std::max(1, BarsPixels(width)), std::max(1, BarsPixels(height)));
        break;
    }
}
} // namespace

// Puts the holder where the location says: a slot of the top-level's frame
// or a floating window; answers false when the top-level has no frame.
static bool BarsPlace(YWSWindowImpl* window, YWSBarData* data, GtkWidget* topWindow, GtkWidget* topClient,
                      uint32_t location, bool vertical)
{
    // The frame is fetched before anything is changed, so a failure leaves the holder in its old
    // place and `location` as it was.
    BarsFrame* frame = BarsFrameOf(window->TopLevel(), topWindow, topClient);
    if (frame == nullptr)
        return false;
    GtkWidget* holder = data->holder;
    // The holder has no parent for a moment while it changes places, and this reference keeps it
    // alive through that.
    g_object_ref(holder);
    if (GtkWidget* old = gtk_widget_get_parent(holder))
        gtk_container_remove(GTK_CONTAINER(old), holder);
    // Kept aside so that it can be destroyed at the end. As long as the holder is inside it,
    // destroying it would take the holder along.
    GtkWidget* oldFloating = location == YWS_DOCK_FLOATING ? nullptr : data->floating;
    if (location == YWS_DOCK_FLOATING)
    {
        if (data->floating == nullptr)
        {
            GtkWidget* floating = gtk_window_new(GTK_WINDOW_TOPLEVEL);
            gtk_window_set_decorated(GTK_WINDOW(floating), FALSE);
            // Keeps the floating window above its top-level; with the following line it also goes
            // away when that one is destroyed.
            gtk_window_set_transient_for(GTK_WINDOW(floating), GTK_WINDOW(topWindow));
            gtk_window_set_destroy_with_parent(GTK_WINDOW(floating), TRUE);
            gtk_window_set_skip_taskbar_hint(GTK_WINDOW(floating), TRUE);
            gtk_window_set_type_hint(GTK_WINDOW(floating), GDK_WINDOW_TYPE_HINT_UTILITY);
            g_signal_connect(floating, "destroy", G_CALLBACK(BarsOnFloatingGone), window);
            g_signal_connect(floating, "configure-event", G_CALLBACK(BarsOnFloatingConfigure), window);
            data->floating = floating;
        }
        gtk_container_add(GTK_CONTAINER(data->floating), holder);
        gtk_window_move(GTK_WINDOW(data->floating), BarsPixels(data->floatX), BarsPixels(data->floatY));
        // Moving a visible holder does not emit "show" on it, so BarsOnHolderShown will not open
        // the new window; it is shown here. A hidden bar keeps its window hidden until it is
        // shown.
        if (gtk_widget_get_visible(holder))
            gtk_widget_show(data->floating);
    }
    else
    {
        // Added behind the bars already in that slot, so bars line up in the order they arrive and
        // a bar that returns to a slot comes last.
        gtk_box_pack_start(GTK_BOX(BarsSlot(frame, location)), holder, FALSE, FALSE, 0);
        data->floating = nullptr;
    }
    if (data->toolbar != nullptr)
        gtk_orientable_set_orientation(GTK_ORIENTABLE(data->toolbar),
                                       vertical ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL);
    g_object_unref(holder);
    if (oldFloating != nullptr)
        gtk_widget_destroy(oldFloating);
    data->location = location;
    return true;
}

// The second parameter is ignored. Docking where the bar already is succeeds without an event; a
// location outside `allowed` is logged and refused.
YOSBOOL YWSWindowImpl::SetDockLocation(uint32_t location, uint32_t)
{
    return YWSOnGtkThread(L"SetDockLocation", [&]() -> YOSBOOL {
        if (!_Usable(L"SetDockLocation") || !BarsIsKind(this, L"SetDockLocation", YWS_KIND_TOOLBAR, true))
            return 0;
        // A stored location of 0 marks a toolbar that has not gone through BarsPlace, such as an
        // item source. It has no slot to be moved from, so it cannot be docked.
        if (!BarsValidLocation(location) || (location & m_pBar->allowed) == 0 || m_pBar->location == 0)
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this),
                    L"SetDockLocation %u on window %u: not among its locations 0x%X", static_cast<unsigned>(location),
                    static_cast<unsigned>(m_nId), static_cast<unsigned>(m_pBar->allowed));
            return 0;
        }
        if (location == m_pBar->location)
            return 1;
        YWSWindowImpl* top = TopLevel();
        // Read from the live window before BarsPlace destroys it, so the bar returns to the same
        // spot when it is set floating again.
        if (m_pBar->location == YWS_DOCK_FLOATING && m_pBar->floating != nullptr)
        {
            gint x = 0;
            gint y = 0;
            gtk_window_get_position(GTK_WINDOW(m_pBar->floating), &x, &y);
            m_pBar->floatX = static_cast<float>(x);
            m_pBar->floatY = static_cast<float>(y);
        }
        if (!BarsPlace(this, m_pBar.get(), top->m_pOuter, top->m_pClient, location,
                       location == YWS_DOCK_LEFT || location == YWS_DOCK_RIGHT))
            return 0;
        // Width and height trade roles when a dock goes from a side to the top or bottom, so the
        // size request has to be worked out again for the new location.
        if (m_nKind == YWS_KIND_DOCK_WINDOW)
            BarsApplyDockSize(m_pBar.get());
        // Docked elsewhere: 160/6 to the window and its top-level, once.
        Retain();
        // Retained around both dispatches, because a listener of the first may drop the last
        // outside reference and the second one still uses this window.
        Dispatch(YWS_GROUP_WINDOW, YWS_EVENT_SHOWN_CHANGED);
        BarShownChanged();
        Release();
        return 1;
    });
}

uint32_t YWSWindowImpl::GetDockLocation()
{
    return YWSOnGtkThread(L"GetDockLocation", [&]() -> uint32_t {
        if (!_Usable(L"GetDockLocation", false) || !BarsIsKind(this, L"GetDockLocation", YWS_KIND_TOOLBAR, true))
            return 0;
        // A floating bar is reported as YWS_DOCK_FLOATING_NOW, not as the YWS_DOCK_FLOATING that
        // SetDockLocation takes. 0 stands for failure as well as for a toolbar without a place.
        return m_pBar->location == YWS_DOCK_FLOATING ? YWS_DOCK_FLOATING_NOW : m_pBar->location;
    });
}

bool YWSWindowImpl::BarMove(float x, float y)
{
    if (!m_pBar)
        return false;
    // Buttons and toolbars marked `placed` are children at a fixed spot in the parent's client, so
    // their coordinates are relative to it. The given values are kept as they are, while the
    // widget gets them rounded and cut off below 0.
    if (m_nKind == YWS_KIND_IMAGE_BUTTON || m_pBar->placed)
    {
        m_fX = x;
        m_fY = y;
        YWSMoveChild(m_pParent->m_pClient, m_pOuter, BarsPixels(x), BarsPixels(y));
        return true;
    }
    // Docked bars keep their slot; a floating one moves on the screen.
    m_pBar->floatX = x;
    // Stored even while the bar is docked; the coordinates then take effect when it next floats.
    m_pBar->floatY = y;
    if (m_pBar->floating != nullptr)
        gtk_window_move(GTK_WINDOW(m_pBar->floating), BarsPixels(x), BarsPixels(y));
    return true;
}

bool YWSWindowImpl::BarGetPosition(float* x, float* y)
{
    float left = 0;
    float top = 0;
    if (m_nKind == YWS_KIND_IMAGE_BUTTON || (m_pBar && m_pBar->placed))
    {
        left = m_fX;
        top = m_fY;
    }
    else if (m_pBar && m_pBar->location == YWS_DOCK_FLOATING)
    {
        left = m_pBar->floatX;
        top = m_pBar->floatY;
    }
    else if (m_pBar)
    {
        // Docked: in the top-level's client coordinates.
        YWSWindowImpl* topLevel = TopLevel();
        gint placeX = 0;
        gint placeY = 0;
        // Coordinates can be translated once the widget is realized; before that the answer stays
        // 0, 0. A bar in the top slot lies above the client, so its y is negative, for example -30
        // for a bar 30 pixels high directly above it.
        if (topLevel->m_pClient != nullptr && gtk_widget_get_realized(m_pOuter) &&
            gtk_widget_translate_coordinates(m_pOuter, topLevel->m_pClient, 0, 0, &placeX, &placeY))
        {
            left = static_cast<float>(placeX);
            top = static_cast<float>(placeY);
        }
    }
    if (x != nullptr)
        *x = left;
    if (y != nullptr)
        *y = top;
    return true;
}

bool YWSWindowImpl::BarGetSize(float* width, float* height)
{
    // What the bar takes on the screen once laid out (a shown top-level lays
    // out its bars before it maps them); before that what it asks for.
    float outWidth = m_fWidth;
    float outHeight = m_fHeight;
    GtkAllocation allocation{0, 0, 0, 0};
    if (m_pOuter != nullptr)
        gtk_widget_get_allocation(m_pOuter, &allocation);
    // GTK starts a widget with an allocation of 1 by 1, so a larger one shows that a layout has
    // taken place. A hidden bar may still hold an old allocation, hence the test for visibility.
    if (m_pOuter != nullptr && gtk_widget_get_visible(m_pOuter) && allocation.width > 1 && allocation.height > 1)
    {
        outWidth = static_cast<float>(allocation.width);
        outHeight = static_cast<float>(allocation.height);
    }
    else if (m_nKind == YWS_KIND_DOCK_WINDOW && m_pBar)
    {
        // Before the layout a dock answers the size it was given, without the minimum and maximum
        // applied. Toolbars and status bars ask GTK for their requisition instead, and a button
        // answers its stored size.
        outWidth = m_pBar->width;
        outHeight = m_pBar->height;
    }
    else if (m_pOuter != nullptr && m_nKind != YWS_KIND_IMAGE_BUTTON)
    {
        GtkRequisition requisition{0, 0};
        gtk_widget_size_request(m_pOuter, &requisition);
        outWidth = static_cast<float>(requisition.width);
        outHeight = static_cast<float>(requisition.height);
    }
    if (width != nullptr)
        *width = outWidth;
    if (height != nullptr)
        *height = outHeight;
    return true;
}

// False means that this window has no bar data and the call was not handled here. Toolbars and
// status bars answer true although nothing changes.
bool YWSWindowImpl::BarSetSize(float width, float height)
{
    if (!m_pBar)
        return false;
    if (m_nKind == YWS_KIND_IMAGE_BUTTON)
    {
        m_fWidth = width;
        m_fHeight = height;
        gtk_widget_set_size_request(m_pOuter, std::max(1, BarsPixels(width)), std::max(1, BarsPixels(height)));
        return true;
    }
    if (m_nKind == YWS_KIND_DOCK_WINDOW)
    {
        m_pBar->width = width;
        m_pBar->height = height;
        BarsApplyDockSize(m_pBar.get());
        return true;
    }
    // Toolbars and status bars take the size their content needs.
    return true;
}

YOSBOOL YWSWindowImpl::SetMinimumSize(float width, float height)
{
    return YWSOnGtkThread(L"SetMinimumSize", [&]() -> YOSBOOL {
        if (!_Usable(L"SetMinimumSize"))
            return 0;
        // A window with a frame of its own hands the minimum to the window manager as a geometry
        // hint. Dock windows keep it in their data, where BarsApplyDockSize applies it.
        if (m_nKind == YWS_KIND_WINDOW || _IsLayoutTop())
        {
            GdkGeometry hints{};
            hints.min_width = BarsPixels(width);
            hints.min_height = BarsPixels(height);
            gtk_window_set_geometry_hints(GTK_WINDOW(m_pOuter), nullptr, &hints, GDK_HINT_MIN_SIZE);
            return 1;
        }
        if (!BarsIsKind(this, L"SetMinimumSize", YWS_KIND_DOCK_WINDOW))
            return 0;
        // A negative value becomes 0 and so removes the limit. NaN does too, since the comparison
        // inside std::max fails and the first argument is returned.
        m_pBar->minWidth = std::max(0.0f, width);
        m_pBar->minHeight = std::max(0.0f, height);
        BarsApplyDockSize(m_pBar.get());
        return 1;
    });
}

YOSBOOL YWSWindowImpl::SetMaximumSize(float width, float height)
{
    // Rich edits are sorted out before the dock path, which would refuse them; just the width is
    // used for them.
    if (m_nKind == YWS_KIND_RICH_EDIT)
        return RichEditSetMaximumWidth(width);
    return YWSOnGtkThread(L"SetMaximumSize", [&]() -> YOSBOOL {
        if (!_Usable(L"SetMaximumSize") || !BarsIsKind(this, L"SetMaximumSize", YWS_KIND_DOCK_WINDOW))
            return 0;
        m_pBar->maxWidth = std::max(0.0f, width);
        m_pBar->maxHeight = std::max(0.0f, height);
        BarsApplyDockSize(m_pBar.get());
        return 1;
    });
}

// ---------------------------------------------------------------------------
// Toolbars

bool YWSWindowImpl::BuildToolbar(YWSWindowTableImpl* table, const YWSLayoutNode& node, float x, float y,
                                 uint32_t location, uint32_t allowed)
{
    // Not handed to anyone: BarsReader has also logged each problem, and a toolbar with faulty
    // items is still built from the good ones.
    std::vector<std::wstring> problems;
    m_pBar = std::make_shared<YWSBarData>();
    BarsReader(table, m_name, problems).Read(node, m_pBar->items, 0);
    GtkWidget* toolbar = gtk_toolbar_new();
    gtk_toolbar_set_style(GTK_TOOLBAR(toolbar), GTK_TOOLBAR_BOTH_HORIZ);
    // Without the overflow arrow GTK does not fold items away when room is short, and the
    // toolbar's size request covers all of its items.
    gtk_toolbar_set_show_arrow(GTK_TOOLBAR(toolbar), FALSE);
    // The vector is complete before the first widget is made, and the loop works on references, so
    // `widget` is written into the stored items.
    for (YWSToolItem& item : m_pBar->items)
        gtk_toolbar_insert(GTK_TOOLBAR(toolbar), BarsMakeToolItem(this, item), -1);
    gtk_widget_show(toolbar);
    m_pBar->toolbar = toolbar;
    // For a toolbar the holder that BarsPlace moves is the toolbar itself; a dock window has a
    // separate frame in this role.
    m_pBar->holder = toolbar;
    m_pBar->allowed = allowed;
    m_pBar->floatX = x;
    m_pBar->floatY = y;
    if ((m_nStyle & YWS_TOOLBAR_ITEM_SOURCE) != 0)
    {
        // An item source is never shown: nobody holds it but this window.
        g_object_ref_sink(toolbar);
        // g_object_unref is used as the handler directly, as the emitting toolbar arrives as its
        // first argument. It gives back the reference just taken, after the other "destroy"
        // handling has run.
        g_signal_connect_after(toolbar, "destroy", G_CALLBACK(g_object_unref), nullptr);
        BuildFromLayout(toolbar, toolbar);
        // Leaves before BarsPlace, so `location` is not set and SetDockLocation refuses this
        // window. Its items can still be read and copied by CopySubItems.
        return true;
    }
    AddToolbarGrip(toolbar);
    YWSWindowImpl* top = TopLevel();
    // Docked at a side from the start, it stands upright as after a move there.
    if (!BarsPlace(this, m_pBar.get(), top->m_pOuter, top->m_pClient, location,
                   location == YWS_DOCK_LEFT || location == YWS_DOCK_RIGHT))
    {
        // The toolbar has no parent at this point, so it has to be destroyed by hand. "destroy" is
        // connected below this, so BarsOnHolderDestroyed does not run for a bar that failed.
        gtk_widget_destroy(toolbar);
        return false;
    }
    g_signal_connect(toolbar, "destroy", G_CALLBACK(BarsOnHolderDestroyed), this);
    BuildFromLayout(toolbar, toolbar);
    // Connected last, so the showing that belongs to building the bar is not reported to the
    // top-level as a change.
    g_signal_connect(toolbar, "show", G_CALLBACK(BarsOnHolderShown), this);
    g_signal_connect(toolbar, "hide", G_CALLBACK(BarsOnHolderShown), this);
    return true;
}

namespace
{
// The top-level a bar goes on: the parent's, with a GtkWindow and a client.
YWSWindowImpl* BarsHost(YWSWindowSystemImpl* system, const wchar_t* operation, YWSWindow* parent)
{
    // The answer is the given parent itself, which need not be a top-level; the Build methods
    // climb to that with TopLevel(). The pointer is borrowed.
    YWSWindowImpl* owner = YWSWindowImpl::From(parent);
    if (owner == nullptr || owner->IsDead())
    {
        YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindowSystem*>(system), L"%ls: no parent window", operation);
        return nullptr;
    }
    if (!YWSWindowSystemImpl::HasDisplay())
    {
        YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindowSystem*>(system), L"%ls: no display", operation);
        return nullptr;
    }
    return owner;
}

bool BarsLocationAllowed(YWSWindowSystemImpl* system, const wchar_t* operation, uint32_t location, uint32_t allowed)
{
    // The first test makes sure of a single location, the second that its bit is in the mask. Both
    // are needed, as the bit test alone would accept a mixture that shares one bit with `allowed`.
    if (BarsValidLocation(location) && (location & allowed) != 0)
        return true;
    YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindowSystem*>(system), L"%ls: dock location %u not among 0x%X", operation,
            static_cast<unsigned>(location), static_cast<unsigned>(allowed));
    return false;
}

// Makes a window of the kind with `build`, registered with the system;
// null (the id given back) when it fails.
YWSWindowImpl* BarsMake(YWSWindowSystemImpl* system, uint32_t kind, const wchar_t* name, uint32_t style,
                        uint32_t flags, YWSWindowImpl* parent, const std::function<bool(YWSWindowImpl*)>& build)
{
    const uint16_t id = system->AllocateWindowId();
    if (id == YWS_ID_NONE)
        return nullptr;
    YWSWindowImpl* window = new YWSWindowImpl(system, kind, id, name, style, flags, parent);
    window->SetName(name != nullptr ? name : L"");
    // The window exists before `build` runs, since widgets connect their signals to it. If
    // building fails, the Release gives up the reference from its creation, and the system has not
    // been told of the window yet.
    if (!build(window))
    {
        window->Release();
        return nullptr;
    }
    system->AddWindow(window);
    return window;
}
} // namespace

YOSBOOL YWSWindowTableImpl::CreateToolbar(const wchar_t* name, uint32_t style, float x, float y, uint32_t location,
                                          uint32_t allowed, YWSWindow* parent, YWSWindow** out)
{
    // Without a place for the result nothing is made. Otherwise the result is set to null first,
    // so a caller finds null after any failure.
    if (out == nullptr)
        return 0;
    *out = nullptr;
    const std::wstring wanted = name != nullptr ? name : L"";
    // The lambda uses the parameters and locals by reference, so it has to finish before this
    // method returns; its value becomes the method's result. The other operations here follow the
    // same pattern.
    return YWSOnGtkThread(L"CreateToolbar", [&]() -> YOSBOOL {
        const YWSLayoutNode* node = FindNode(wanted);
        if (node == nullptr || node->tag != L"TOOLBAR")
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindowTable*>(this), L"No toolbar %ls in the window table",
                    wanted.c_str());
            return 0;
        }
        YWSWindowImpl* owner = BarsHost(m_pSystem, L"CreateToolbar", parent);
        // An item source is not docked, so its location is not checked, and 0 is passed on in its
        // place.
        const bool source = (style & YWS_TOOLBAR_ITEM_SOURCE) != 0;
        if (owner == nullptr || (!source && !BarsLocationAllowed(m_pSystem, L"CreateToolbar", location, allowed)))
            return 0;
        *out = BarsMake(m_pSystem, YWS_KIND_TOOLBAR, wanted.c_str(), style, 0, owner, [&](YWSWindowImpl* window) {
            return window->BuildToolbar(this, *node, x, y, source ? 0 : location, allowed);
        });
        return *out != nullptr ? 1 : 0;
    });
}

// The common body of the item operations, selected by `what`: 0 enables, 1 asks whether enabled, 2
// checks, 3 asks whether checked, 4 gets the text and any other value the image. `value` matters
// for 0 and 2 alone. For the questions, 0 can mean "no" as well as failure.
YOSBOOL YWSWindowImpl::ToolbarItemCall(const wchar_t* operation, uint16_t id, uint32_t what, YOSBOOL value,
                                       YOSString** text, YGSBitmapImage** image)
{
    if (text != nullptr)
        *text = nullptr;
    if (image != nullptr)
        *image = nullptr;
    // The two getters need somewhere to put their result. The outputs are already null here, so a
    // refused call does not leave old pointers behind.
    if ((what == 4 && text == nullptr) || (what == 5 && image == nullptr))
        return 0;
    return YWSOnGtkThread(operation, [&]() -> YOSBOOL {
        if (!_Usable(operation) || !BarsIsKind(this, operation, YWS_KIND_TOOLBAR))
            return 0;
        // Searches the whole tree, so entries of drop-down menus can be enabled, checked and read
        // by id like the buttons themselves.
        YWSToolItem* item = BarsFindItem(m_pBar->items, id);
        if (item == nullptr)
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"%ls: no item %u in toolbar %u", operation,
                    static_cast<unsigned>(id), static_cast<unsigned>(m_nId));
            return 0;
        }
        switch (what)
        {
        case 0: // EnableItem
            item->enabled = value != 0;
            if (item->widget != nullptr)
                gtk_widget_set_sensitive(item->widget, item->enabled ? TRUE : FALSE);
            return 1;
        case 1:
            return item->enabled ? 1 : 0;
        case 2: // CheckItem
            item->checked = value != 0;
            // GTK emits "clicked" or "activate" during set_active, within the same call. The
            // counter is raised for just that time, so BarsOnToolClicked and
            // BarsOnSubItemActivated stay silent and a check set by code sends no command.
            ++m_pBar->quiet;
            if (item->widget != nullptr && GTK_IS_TOGGLE_TOOL_BUTTON(item->widget))
                gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(item->widget), item->checked ? TRUE : FALSE);
            else if (item->widget != nullptr && GTK_IS_CHECK_MENU_ITEM(item->widget))
                gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item->widget), item->checked ? TRUE : FALSE);
            else if (item->widget != nullptr)
                YWSShowToggleRowCheck(item->widget, item->checked);
            --m_pBar->quiet;
            return 1;
        case 3:
            return item->checked ? 1 : 0;
        case 4:
            return !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateString(item->text.c_str(), text) ? 1 : 0;
        default:
            if (item->image == nullptr)
                return 0;
            // The caller receives a reference of its own and has to release it; the item keeps the
            // one it holds.
            item->image->Retain();
            *image = item->image;
            return 1;
        }
    });
}

namespace
{
// A new item of a bar or its drop-down: a separator without text and image.
YWSToolItem BarsNewItem(uint16_t id, const wchar_t* text, YGSBitmapImage* image)
{
    YWSToolItem item;
    item.id = id;
    item.text = text != nullptr ? text : L"";
    // Either a missing id or having nothing to show makes a separator. So id 7 with empty text and
    // no image becomes one too, and loses its id just below, which means it cannot be found as 7
    // later.
    item.separator = id == YWS_ID_NONE || (item.text.empty() && image == nullptr);
    if (item.separator)
        item.id = YWS_ID_NONE;
    BarsSetImage(item.image, image);
    return item;
}
} // namespace

YOSBOOL YWSWindowImpl::ToolbarInsertItem(uint32_t index, uint16_t id, const wchar_t* text, YGSBitmapImage* image)
{
    return YWSOnGtkThread(L"InsertItem", [&]() -> YOSBOOL {
        if (!_Usable(L"InsertItem") || !BarsIsKind(this, L"InsertItem", YWS_KIND_TOOLBAR))
            return 0;
        // The id must be new in the whole tree, drop-downs included, because lookups stop at the
        // first match. YWS_ID_NONE is exempt, so a bar can have many separators.
        if (id != YWS_ID_NONE && BarsFindItem(m_pBar->items, id) != nullptr)
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"InsertItem %u on toolbar %u: the id is there already",
                    static_cast<unsigned>(id), static_cast<unsigned>(m_nId));
            return 0;
        }
        YWSToolItem item = BarsNewItem(id, text, image);
        // A toolbar of its own shows pictures only: the text is the tip.
        if (m_pBar->placed)
            item.tip = item.text;
        // An index past the end appends: 10 on a bar with 3 items becomes 3.
        const size_t at = std::min<size_t>(index, m_pBar->items.size());
        m_pBar->items.insert(m_pBar->items.begin() + static_cast<std::ptrdiff_t>(at), item);
        // The widget is made from the stored element, not from the local `item`, so that `widget`
        // ends up in the vector. ToolbarLeadingItems() is added because the toolbar's positions
        // also count widgets that have no entry in `items`.
        gtk_toolbar_insert(GTK_TOOLBAR(m_pBar->toolbar), BarsMakeToolItem(this, m_pBar->items[at]),
                           static_cast<gint>(at) + ToolbarLeadingItems());
        return 1;
    });
}

YOSBOOL YWSWindowImpl::GetIdealSize(YOSSIZE* out)
{
    if (out == nullptr)
        return 0;
    return YWSOnGtkThread(L"GetIdealSize", [&]() -> YOSBOOL {
        // A layout panel: what its controls ask for, whatever size it was made at.
        if (GetKind() == YWS_KIND_PANEL && _Usable(L"GetIdealSize") && m_pClient != nullptr)
        {
            GtkRequisition requisition{0, 0};
            // Asks the widgets for the size they need at this moment, not for the size they
            // currently have.
            gtk_widget_size_request(m_pClient, &requisition);
            out->width = static_cast<float>(requisition.width);
            out->height = static_cast<float>(requisition.height);
            return 1;
        }
        if (!_Usable(L"GetIdealSize") || !BarsIsKind(this, L"GetIdealSize", YWS_KIND_TOOLBAR))
            return 0;
        GtkRequisition requisition{0, 0};
        gtk_widget_size_request(m_pBar->toolbar, &requisition);
        out->width = static_cast<float>(requisition.width);
        out->height = static_cast<float>(requisition.height);
        return 1;
    });
}

uint32_t YWSWindowImpl::GetSubItemCount(uint16_t parent)
{
    // Menus answer through their own method. For toolbars YWS_ID_ROOT stands for the bar itself,
    // and separators are counted too; an unknown id or an item without a drop-down gives 0.
    if (IsMenu())
        return MenuSubItemCount(parent);
    return YWSOnGtkThread(L"GetSubItemCount", [&]() -> uint32_t {
        if (!_Usable(L"GetSubItemCount", false) || !BarsIsKind(this, L"GetSubItemCount", YWS_KIND_TOOLBAR))
            return 0;
        if (parent == YWS_ID_ROOT)
            return static_cast<uint32_t>(m_pBar->items.size());
        YWSToolItem* item = BarsFindItem(m_pBar->items, parent);
        return item != nullptr ? static_cast<uint32_t>(item->subs.size()) : 0;
    });
}

uint16_t YWSWindowImpl::GetSubItemId(uint16_t parent, uint32_t index)
{
    if (IsMenu())
        return MenuSubItemId(parent, index);
    return YWSOnGtkThread(L"GetSubItemId", [&]() -> uint16_t {
        if (!_Usable(L"GetSubItemId", false) || !BarsIsKind(this, L"GetSubItemId", YWS_KIND_TOOLBAR))
            return YWS_ID_NONE;
        const std::vector<YWSToolItem>* level = &m_pBar->items;
        if (parent != YWS_ID_ROOT)
        {
            YWSToolItem* item = BarsFindItem(m_pBar->items, parent);
            level = item != nullptr ? &item->subs : nullptr;
        }
        // YWS_ID_NONE is the answer for an unknown parent and an index past the end, but also for
        // a separator made by BarsNewItem. To walk a level, go by GetSubItemCount and do not stop
        // at the first such answer.
        return level != nullptr && index < level->size() ? (*level)[index].id : YWS_ID_NONE;
    });
}

namespace
{
// Makes the top-level item's widget again after a change of its kind.
void BarsRemakeItem(YWSWindowImpl* window, GtkWidget* toolbar, YWSToolItem& item)
{
    // The position has to be read while the old widget is still on the toolbar. It is the
    // toolbar's own index, so no offset for leading widgets is added when the new one goes in. The
    // item must be one of the bar itself; entries of a menu have no such position.
    const gint at = gtk_toolbar_get_item_index(GTK_TOOLBAR(toolbar), GTK_TOOL_ITEM(item.widget));
    gtk_widget_destroy(item.widget);
    gtk_toolbar_insert(GTK_TOOLBAR(toolbar), BarsMakeToolItem(window, item), at);
}

// Unlike BarsFindItem it does not look into drop-downs. Its callers go on to BarsRemakeItem, which
// needs an item whose widget sits directly on the toolbar.
YWSToolItem* BarsTopItem(std::vector<YWSToolItem>& items, uint16_t id)
{
    for (YWSToolItem& item : items)
        if (item.id == id && !item.separator)
            return &item;
    return nullptr;
}
} // namespace

YOSBOOL YWSWindowImpl::BarInsertSubItem(uint16_t parent, uint32_t index, uint16_t id, const wchar_t* text,
                                        YGSBitmapImage* image)
{
    // Works on m_pBar straight away, without the check of the kind or the change of thread that
    // the neighbouring methods make. The caller has to have seen to both.
    if (id != YWS_ID_NONE && BarsFindItem(m_pBar->items, id) != nullptr)
    {
        YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"InsertSubItem %u on toolbar %u: the id is there already",
                static_cast<unsigned>(id), static_cast<unsigned>(m_nId));
        return 0;
    }
    YWSToolItem* owner = BarsFindItem(m_pBar->items, parent);
    if (owner == nullptr || owner->separator)
    {
        YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"InsertSubItem: no item %u on toolbar %u",
                static_cast<unsigned>(parent), static_cast<unsigned>(m_nId));
        return 0;
    }
    const size_t at = std::min<size_t>(index, owner->subs.size());
    // The insertion moves elements of `owner->subs`, but not `owner`, which lives in another
    // vector, so the comparison by address below still holds.
    owner->subs.insert(owner->subs.begin() + static_cast<std::ptrdiff_t>(at), BarsNewItem(id, text, image));
    // The top item's menu is made again with the new entry.
    for (YWSToolItem& top : m_pBar->items)
        if (&top == owner || BarsFindItem(top.subs, parent) != nullptr)
        {
            // Without a drop-down there is no menu to renew: the entry is just stored and appears
            // when SetItemDropDown turns the drop-down on.
            if (top.dropDown)
                BarsRemakeItem(this, m_pBar->toolbar, top);
            break;
        }
    return 1;
}

YOSBOOL YWSWindowImpl::SetItemDropDown(uint16_t id, YOSBOOL dropDown)
{
    return YWSOnGtkThread(L"SetItemDropDown", [&]() -> YOSBOOL {
        if (!_Usable(L"SetItemDropDown") || !BarsIsKind(this, L"SetItemDropDown", YWS_KIND_TOOLBAR))
            return 0;
        YWSToolItem* item = BarsTopItem(m_pBar->items, id);
        if (item == nullptr)
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"SetItemDropDown: no item %u on toolbar %u",
                    static_cast<unsigned>(id), static_cast<unsigned>(m_nId));
            return 0;
        }
        if (item->dropDown != (dropDown != 0))
        {
            item->dropDown = dropDown != 0;
            // Turning the drop-down off discards the sub-items for good; turning it on again
            // starts with an empty menu. Asking for the state the item already has changes
            // nothing.
            if (!item->dropDown)
                item->subs.clear();
            BarsRemakeItem(this, m_pBar->toolbar, *item);
        }
        return 1;
    });
}

YOSBOOL YWSWindowImpl::CopySubItems(uint16_t id, YWSWindow* source, uint16_t sourceId)
{
    // The source may be this same toolbar, and YWS_ID_ROOT as `sourceId` copies the source's top
    // level. This works with an item source that is not shown, as the items are read and not the
    // widgets.
    YWSWindowImpl* from = YWSWindowImpl::From(source);
    return YWSOnGtkThread(L"CopySubItems", [&]() -> YOSBOOL {
        if (!_Usable(L"CopySubItems") || !BarsIsKind(this, L"CopySubItems", YWS_KIND_TOOLBAR))
            return 0;
        YWSToolItem* item = BarsTopItem(m_pBar->items, id);
        const std::vector<YWSToolItem>* subs = nullptr;
        if (from != nullptr && !from->IsDead() && from->IsToolbar() && from->m_pBar)
        {
            if (sourceId == YWS_ID_ROOT)
                subs = &from->m_pBar->items;
            else if (YWSToolItem* found = BarsFindItem(from->m_pBar->items, sourceId))
                subs = &found->subs;
        }
        if (item == nullptr || subs == nullptr)
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"CopySubItems: no item %u or source item %u",
                    static_cast<unsigned>(id), static_cast<unsigned>(sourceId));
            return 0;
        }
        // Collected separately before the item is changed, because `subs` may point into this
        // toolbar, even at the very list that is replaced below.
        std::vector<YWSToolItem> copies;
        // Taken by value, so clearing the sub-items and the widget pointer leaves the source
        // untouched, while the copy holds its own image reference.
        for (YWSToolItem sub : *subs)
        {
            // One level of drop-down: the copies' own sub-items stay behind.
            sub.subs.clear();
            sub.dropDown = false;
            sub.widget = nullptr;
            // Skips the entry with the target's own id, so copying a bar's top level into one of
            // its buttons does not put that button into its own menu.
            if (sub.id != YWS_ID_NONE && sub.id == id)
                continue;
            copies.push_back(sub);
        }
        item->subs = copies;
        item->dropDown = true;
        BarsRemakeItem(this, m_pBar->toolbar, *item);
        return 1;
    });
}

// ---------------------------------------------------------------------------
// Hot keys

YOSBOOL YWSWindowTableImpl::AttachHotKeys(YWSWindow* window, const wchar_t* name)
{
    YWSWindowImpl* target = YWSWindowImpl::From(window);
    const std::wstring wanted = name != nullptr ? name : L"";
    return YWSOnGtkThread(L"AttachHotKeys", [&]() -> YOSBOOL {
        const YWSLayoutNode* node = FindNode(wanted);
        if (node == nullptr || node->tag != L"HOTKEYS")
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindowTable*>(this), L"No hot keys %ls in the window table",
                    wanted.c_str());
            return 0;
        }
        if (target == nullptr || target->IsDead())
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindowTable*>(this), L"AttachHotKeys %ls: no window",
                    wanted.c_str());
            return 0;
        }
        YWSWindowImpl* top = target->TopLevel();
        GtkWidget* client = top->GetClientWidget();
        // The accelerators belong to the GtkWindow around the top-level's client, so a client that
        // is not inside a window cannot take any.
        GtkWidget* shell = client != nullptr ? gtk_widget_get_toplevel(client) : nullptr;
        if (shell == nullptr || !GTK_IS_WINDOW(shell))
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindowTable*>(this), L"AttachHotKeys %ls: window %u has no top-level",
                    wanted.c_str(), static_cast<unsigned>(target->GetId()));
            return 0;
        }
        // One group per table on a top-level: a child of it adds nothing.
        const std::string key = kBarsHotKeys + YDKToUTF8(wanted.c_str());
        // The keys stay with the window they were first attached for; a later call with another
        // child of the same top-level does not redirect them, yet still answers 1.
        if (auto* attached = static_cast<GtkAccelGroup*>(g_object_get_data(G_OBJECT(shell), key.c_str())))
        {
            // A menu bar made since shows them too.
            BarsShowHotKeys(shell, attached);
            return 1;
        }
        GtkAccelGroup* group = gtk_accel_group_new();
        std::set<uint16_t> shownIds;
        for (const YWSLayoutNode& entry : node->children)
        {
            std::wstring item;
            std::wstring keys;
            guint keyval = 0;
            GdkModifierType modifiers = static_cast<GdkModifierType>(0);
            // An entry that is malformed is logged and skipped, and the remaining keys still work.
            if (entry.tag != L"KEY" || !entry.Get(L"ITEM", &item) || !entry.Get(L"KEYS", &keys) ||
                !BarsParseKeys(keys, &keyval, &modifiers))
            {
                YDK_LOG(YOS_LOG_ERROR, static_cast<YWSWindowTable*>(this), L"Hot keys %ls: %ls \"%ls\" skipped",
                        wanted.c_str(), entry.tag.c_str(), keys.c_str());
                continue;
            }
            const uint16_t id = m_pSystem->GetNamedId(item);
            if (id == YWS_ID_NONE)
                continue;
            // One reference per key, matching the one Release in BarsFreeHotKey.
            target->Retain();
            // True for the first key of an id. If an item has "Ctrl+S" and then "F2", both send
            // the command, but the menu shows Ctrl+S.
            const bool shown = shownIds.insert(id).second;
            GClosure* closure =
                g_cclosure_new(G_CALLBACK(BarsOnHotKey), new BarsHotKey{target, id, shown}, &BarsFreeHotKey);
            gtk_accel_group_connect(group, keyval, modifiers, GTK_ACCEL_VISIBLE, closure);
        }
        gtk_window_add_accel_group(GTK_WINDOW(shell), group);
        // Hands over the reference from gtk_accel_group_new, so it is dropped together with the
        // shell's data. The entry is also what a repeated attach finds.
        g_object_set_data_full(G_OBJECT(shell), key.c_str(), group, &g_object_unref);
        BarsShowHotKeys(shell, group);
        return 1;
    });
}

const YWSLayoutNode* YWSWindowTableImpl::FindNode(const std::wstring& name) const
{
    // Points into the table's own map and is null for an unknown name. Callers use it within the
    // call and do not keep it.
    const auto found = m_layouts.find(name);
    return found != m_layouts.end() ? &found->second : nullptr;
}

namespace
{
// Goes down through all levels, since an item named by a hot key may sit in a nested popup or
// drop-down. Elements without a NAME are passed over, but their children are still visited.
void BarsCollectNames(const YWSLayoutNode& node, std::set<std::wstring>& names)
{
    for (const YWSLayoutNode& child : node.children)
    {
        std::wstring name;
        if ((child.tag == L"ITEM" || child.tag == L"POPUP") && child.Get(L"NAME", &name))
            names.insert(name);
        BarsCollectNames(child, names);
    }
}
} // namespace

void YWSWindowTableImpl::CheckBar(const YWSLayoutNode& node, std::vector<std::wstring>& problems)
{
    std::wstring name;
    node.Get(L"NAME", &name);
    if (node.tag == L"TOOLBAR")
    {
        // The items are read just for the problems this turns up and then thrown away; no widget
        // is made.
        std::vector<YWSToolItem> items;
        BarsReader(this, name, problems).Read(node, items, 0);
        return;
    }
    // Names are gathered from all the menus and toolbars of the table, so a key may refer to an
    // item defined in a layout other than its own.
    std::set<std::wstring> names;
    for (const auto& entry : m_layouts)
        if (entry.second.tag == L"MENU" || entry.second.tag == L"TOOLBAR")
            BarsCollectNames(entry.second, names);
    for (const YWSLayoutNode& entry : node.children)
    {
        if (entry.tag != L"KEY")
        {
            problems.push_back(L"unknown element " + entry.tag + L" in HOTKEYS");
            continue;
        }
        for (const auto& attribute : entry.attributes)
            if (attribute.first != L"ITEM" && attribute.first != L"KEYS")
                problems.push_back(L"unknown attribute " + attribute.first + L" of KEY");
        std::wstring item;
        std::wstring keys;
        guint keyval = 0;
        GdkModifierType modifiers = static_cast<GdkModifierType>(0);
        if (!entry.Get(L"ITEM", &item) || names.count(item) == 0)
            problems.push_back(L"KEY ITEM=\"" + item + L"\" names no menu or toolbar item");
        // Uses the same parser as AttachHotKeys, so a chord that is reported here is one that
        // would be skipped there.
        if (!entry.Get(L"KEYS", &keys) || !BarsParseKeys(keys, &keyval, &modifiers))
            problems.push_back(L"KEY KEYS=\"" + keys + L"\" is no key chord");
    }
}

// ---------------------------------------------------------------------------
// Dock windows

bool YWSWindowImpl::BuildDockWindow(float x, float y, float width, float height, uint32_t location, uint32_t allowed)
{
    m_pBar = std::make_shared<YWSBarData>();
    m_pBar->allowed = allowed;
    m_pBar->floatX = x;
    m_pBar->floatY = y;
    m_pBar->width = width;
    m_pBar->height = height;
    m_fWidth = width;
    m_fHeight = height;
    // A frame around the title strip and the client sets the dock apart.
    GtkWidget* holder = gtk_frame_new(nullptr);
    gtk_frame_set_shadow_type(GTK_FRAME(holder), GTK_SHADOW_OUT);
    GtkWidget* column = gtk_vbox_new(FALSE, 0);
    gtk_container_add(GTK_CONTAINER(holder), column);
    GtkWidget* title = gtk_label_new(YDKToUTF8(m_text.c_str()).c_str());
    // Borrowed from the widget tree; BarsOnHolderDestroyed clears it when the holder goes.
    m_pBar->caption = title;
    gtk_misc_set_alignment(GTK_MISC(title), 0, 0.5);
    gtk_misc_set_padding(GTK_MISC(title), 4, 2);
    gtk_box_pack_start(GTK_BOX(column), MakeDragStrip(title), FALSE, FALSE, 0);
    GtkWidget* client = _MakeClient();
    gtk_box_pack_start(GTK_BOX(column), client, TRUE, TRUE, 0);
    // Connected to run after the default handling, because BarsOnDockClientAllocated has to
    // override the size that handling gives the child.
    g_signal_connect_after(client, "size-allocate", G_CALLBACK(BarsOnDockClientAllocated), this);
    // Shown before BarsPlace, which opens a floating window at once if its holder is visible.
    gtk_widget_show_all(holder);
    m_pBar->holder = holder;
    YWSWindowImpl* top = TopLevel();
    if (!BarsPlace(this, m_pBar.get(), top->m_pOuter, top->m_pClient, location,
                   location == YWS_DOCK_LEFT || location == YWS_DOCK_RIGHT))
    {
        gtk_widget_destroy(holder);
        return false;
    }
    // Has to follow BarsPlace, which sets the location that decides between width and height.
    BarsApplyDockSize(m_pBar.get());
    g_signal_connect(holder, "destroy", G_CALLBACK(BarsOnHolderDestroyed), this);
    BuildFromLayout(holder, client);
    g_signal_connect(holder, "show", G_CALLBACK(BarsOnHolderShown), this);
    g_signal_connect(holder, "hide", G_CALLBACK(BarsOnHolderShown), this);
    return true;
}

YOSBOOL YWSWindowSystemImpl::CreateDockWindow(const wchar_t* title, uint32_t style, float x, float y, float width,
                                              float height, uint32_t location, uint32_t allowed, YWSWindow* parent,
                                              YWSWindow** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return YWSOnGtkThread(L"CreateDockWindow", [&]() -> YOSBOOL {
        YWSWindowImpl* owner = BarsHost(this, L"CreateDockWindow", parent);
        if (owner == nullptr || !BarsLocationAllowed(this, L"CreateDockWindow", location, allowed))
            return 0;
        *out = BarsMake(this, YWS_KIND_DOCK_WINDOW, title, style, 0, owner, [&](YWSWindowImpl* window) {
            return window->BuildDockWindow(x, y, width, height, location, allowed);
        });
        return *out != nullptr ? 1 : 0;
    });
}

YOSBOOL YWSWindowImpl::SetClient(YWSWindow* client)
{
    return DockSetClient(YWSWindowImpl::From(client));
}

YOSBOOL YWSWindowImpl::DockSetClient(YWSWindowImpl* client)
{
    return YWSOnGtkThread(L"SetClient", [&]() -> YOSBOOL {
        if (!_Usable(L"SetClient") || !BarsIsKind(this, L"SetClient", YWS_KIND_DOCK_WINDOW))
            return 0;
        if (client == nullptr)
        {
            // Just forgets the client: it stays a child window in the dock, but is no longer
            // stretched with it.
            m_pBar->client = nullptr;
            return 1;
        }
        // Takes a living child window with a widget. Refusing the dock itself keeps the chain of
        // parents free of a loop, in which TopLevel() would not end.
        if (client->IsDead() || client == this || client->m_nKind != YWS_KIND_CHILD || client->m_pOuter == nullptr)
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"SetClient on dock %u: no child window",
                    static_cast<unsigned>(m_nId));
            return 0;
        }
        if (client->m_pParent != this)
        {
            // The client moves here with its widgets, listeners and children.
            YWSWindowImpl* old = client->m_pParent;
            if (old != nullptr)
            {
                auto& siblings = old->m_children;
                siblings.erase(std::remove(siblings.begin(), siblings.end(), client), siblings.end());
            }
            // A child holds a reference to its parent, so the new parent gains one and the old one
            // loses one. The old parent's Release comes last, after both lists and the pointer are
            // right, as it may be the final one.
            Retain();
            client->m_pParent = this;
            m_children.push_back(client);
            if (old != nullptr)
                old->Release();
        }
        GtkWidget* outer = client->m_pOuter;
        if (gtk_widget_get_parent(outer) != m_pClient)
        {
            // Removal drops the container's reference, so this one keeps the widget alive until
            // the dock's client holds it.
            g_object_ref(outer);
            if (GtkWidget* container = gtk_widget_get_parent(outer))
                gtk_container_remove(GTK_CONTAINER(container), outer);
            gtk_fixed_put(GTK_FIXED(m_pClient), outer, 0, 0);
            g_object_unref(outer);
        }
        // Done even when the widget is already here, since a child created inside the dock may
        // stand at another position.
        YWSMoveChild(m_pClient, outer, 0, 0);
        client->m_fX = 0;
        client->m_fY = 0;
        // Its size is the dock's from now on.
        gtk_widget_set_size_request(outer, -1, -1);
        m_pBar->client = client;
        // Brings about a new layout, and with it the "size-allocate" in which
        // BarsOnDockClientAllocated gives the client its size.
        gtk_widget_queue_resize(m_pClient);
        return 1;
    });
}

// ---------------------------------------------------------------------------
// Status bars

bool YWSWindowImpl::BuildStatusBar()
{
    m_pBar = std::make_shared<YWSBarData>();
    GtkWidget* holder = gtk_hbox_new(FALSE, 2);
    gtk_container_set_border_width(GTK_CONTAINER(holder), 1);
    gtk_widget_show(holder);
    m_pBar->holder = holder;
    YWSWindowImpl* top = TopLevel();
    // Goes straight to the frame and not through BarsPlace: a status bar has a fixed place below
    // the bottom docks, does not float and has no dock location.
    BarsFrame* frame = BarsFrameOf(top, top->m_pOuter, top->m_pClient);
    if (frame == nullptr)
    {
        gtk_widget_destroy(holder);
        return false;
    }
    gtk_box_pack_start(GTK_BOX(frame->status), holder, FALSE, FALSE, 0);
    BuildFromLayout(holder, holder);
    g_signal_connect(holder, "show", G_CALLBACK(BarsOnHolderShown), this);
    g_signal_connect(holder, "hide", G_CALLBACK(BarsOnHolderShown), this);
    return true;
}

YOSBOOL YWSWindowSystemImpl::CreateStatusBar(const wchar_t* name, uint32_t flags, YWSWindow* parent, YWSWindow** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return YWSOnGtkThread(L"CreateStatusBar", [&]() -> YOSBOOL {
        YWSWindowImpl* owner = BarsHost(this, L"CreateStatusBar", parent);
        if (owner == nullptr)
            return 0;
        *out = BarsMake(this, YWS_KIND_STATUS_BAR, name, 0, flags, owner,
                        [&](YWSWindowImpl* window) { return window->BuildStatusBar(); });
        return *out != nullptr ? 1 : 0;
    });
}

namespace
{
// Packs the panes in their order; the first without a width takes the room left.
void BarsArrangePanes(YWSBarData* data)
{
    // Run again for all panes after each change, because inserting, removing or resizing one can
    // move the filling role to another. With widths 0, 100 and 0 the first takes the spare room,
    // the second asks for 100 pixels and the third gets its natural width.
    bool filled = false;
    gint position = 0;
    for (YWSStatusPane& pane : data->panes)
    {
        const bool fill = !filled && pane.width <= 0;
        filled = filled || fill;
        gtk_box_set_child_packing(GTK_BOX(data->holder), pane.box, fill ? TRUE : FALSE, TRUE, 0, GTK_PACK_START);
        gtk_box_reorder_child(GTK_BOX(data->holder), pane.box, position++);
        gtk_widget_set_size_request(pane.box, pane.width > 0 ? BarsPixels(pane.width) : -1, -1);
    }
}

// An empty picture is hidden and not just cleared, so the row leaves no gap before the text.
void BarsSetPaneImage(YWSStatusPane& pane, YGSBitmapImage* image)
{
    GdkPixbuf* pixbuf = YWSPixbuf(image);
    if (pixbuf != nullptr)
    {
        gtk_image_set_from_pixbuf(GTK_IMAGE(pane.image), pixbuf);
        g_object_unref(pixbuf);
        gtk_widget_show(pane.image);
    }
    else
    {
        gtk_image_clear(GTK_IMAGE(pane.image));
        gtk_widget_hide(pane.image);
    }
}

YWSStatusPane* BarsFindPane(YWSWindowImpl* window, const wchar_t* operation, uint16_t id)
{
    // The answer points into the vector and holds until panes are inserted or removed. A miss is
    // logged here, so the callers need no message of their own.
    YWSBarData* data = window->BarData();
    for (YWSStatusPane& pane : data->panes)
        if (pane.id == id)
            return &pane;
    YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(window), L"%ls: no pane %u in status bar %u", operation,
            static_cast<unsigned>(id), static_cast<unsigned>(window->GetId()));
    return nullptr;
}

// Runs `use` on the status bar's pane of that id on the GTK thread.
template <class Use>
YOSBOOL BarsWithPane(YWSWindowImpl* window, const wchar_t* operation, uint16_t id, Use&& use)
{
    // The result is 1 if the pane was found and `use` answered true, so a callback can still
    // refuse a bad value, as SetPaneWidth does.
    return YWSOnGtkThread(operation, [&]() -> YOSBOOL {
        if (!BarsIsKind(window, operation, YWS_KIND_STATUS_BAR))
            return 0;
        YWSStatusPane* pane = BarsFindPane(window, operation, id);
        return pane != nullptr && use(*pane) ? 1 : 0;
    });
}
} // namespace

YOSBOOL YWSWindowImpl::InsertPane(uint32_t position, uint16_t id, const wchar_t* text, YGSBitmapImage* image)
{
    return YWSOnGtkThread(L"InsertPane", [&]() -> YOSBOOL {
        if (!_Usable(L"InsertPane") || !BarsIsKind(this, L"InsertPane", YWS_KIND_STATUS_BAR))
            return 0;
        const bool present = std::any_of(m_pBar->panes.begin(), m_pBar->panes.end(),
                                         [&](const YWSStatusPane& pane) { return pane.id == id; });
        // Ids have to be unique within the bar, since the other pane operations find a pane by its
        // id alone.
        if (id == YWS_ID_NONE || present)
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"InsertPane %u on status bar %u: %ls",
                    static_cast<unsigned>(id), static_cast<unsigned>(m_nId),
                    present ? L"the id is there already" : L"no id");
            return 0;
        }
        YWSStatusPane pane;
        pane.id = id;
        // Labels and images have no window of their own and get no mouse events, so the pane is
        // wrapped in an event box, which also carries the id for the click.
        pane.box = gtk_event_box_new();
        BarsSetWidgetId(pane.box, id);
        gtk_widget_add_events(pane.box, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
        g_signal_connect(pane.box, "button-release-event", G_CALLBACK(BarsOnPaneButton), this);
        GtkWidget* frame = gtk_frame_new(nullptr);
        gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_IN);
        GtkWidget* row = gtk_hbox_new(FALSE, 2);
        pane.image = gtk_image_new();
        pane.label = gtk_label_new(YDKToUTF8(text != nullptr ? text : L"").c_str());
        gtk_misc_set_alignment(GTK_MISC(pane.label), 0, 0.5);
        gtk_box_pack_start(GTK_BOX(row), pane.image, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(row), pane.label, TRUE, TRUE, 2);
        gtk_container_add(GTK_CONTAINER(frame), row);
        gtk_container_add(GTK_CONTAINER(pane.box), frame);
        gtk_widget_show_all(pane.box);
        // Must come after show_all, which would make the image visible again in a pane that has
        // none.
        BarsSetPaneImage(pane, image);
        // Packed at the end for now; BarsArrangePanes below moves the box to the place the pane
        // has in the vector.
        gtk_box_pack_start(GTK_BOX(m_pBar->holder), pane.box, FALSE, TRUE, 0);
        const size_t at = std::min<size_t>(position, m_pBar->panes.size());
        m_pBar->panes.insert(m_pBar->panes.begin() + static_cast<std::ptrdiff_t>(at), pane);
        BarsArrangePanes(m_pBar.get());
        return 1;
    });
}

YOSBOOL YWSWindowImpl::RemovePane(uint16_t id)
{
    return BarsWithPane(this, L"RemovePane", id, [&](YWSStatusPane& pane) {
        gtk_widget_destroy(pane.box);
        auto& panes = m_pBar->panes;
        // Compares with the captured `id` and not with `pane`, because that reference points into
        // the vector whose elements shift during the removal. The widget was destroyed before,
        // while the reference still meant this pane.
        panes.erase(std::remove_if(panes.begin(), panes.end(), [&](const YWSStatusPane& one) { return one.id == id; }),
                    panes.end());
        BarsArrangePanes(m_pBar.get());
        return true;
    });
}

uint32_t YWSWindowImpl::GetPaneCount()
{
    return YWSOnGtkThread(L"GetPaneCount", [&]() -> uint32_t {
        return BarsIsKind(this, L"GetPaneCount", YWS_KIND_STATUS_BAR) ? static_cast<uint32_t>(m_pBar->panes.size())
                                                                       : 0;
    });
}

uint16_t YWSWindowImpl::GetPaneIdAt(uint32_t position)
{
    return YWSOnGtkThread(L"GetPaneIdAt", [&]() -> uint16_t {
        if (!BarsIsKind(this, L"GetPaneIdAt", YWS_KIND_STATUS_BAR))
            return YWS_ID_NONE;
        // YWS_ID_NONE marks a position past the end; InsertPane refuses that id, so it cannot be a
        // real pane.
        return position < m_pBar->panes.size() ? m_pBar->panes[position].id : YWS_ID_NONE;
    });
}

YOSBOOL YWSWindowImpl::SetPaneText(uint16_t id, const wchar_t* text)
{
    return BarsWithPane(this, L"SetPaneText", id, [&](YWSStatusPane& pane) {
        gtk_label_set_text(GTK_LABEL(pane.label), YDKToUTF8(text != nullptr ? text : L"").c_str());
        return true;
    });
}

YOSBOOL YWSWindowImpl::SetPaneImage(uint16_t id, YGSBitmapImage* image)
{
    return BarsWithPane(this, L"SetPaneImage", id, [&](YWSStatusPane& pane) {
        BarsSetPaneImage(pane, image);
        return true;
    });
}

YOSBOOL YWSWindowImpl::SetPaneWidth(uint16_t id, float width)
{
    return BarsWithPane(this, L"SetPaneWidth", id, [&](YWSStatusPane& pane) {
        // NaN and infinity are refused and leave the old width. 0 or less means "no fixed width",
        // which makes the pane a candidate for the spare room.
        if (!std::isfinite(width))
            return false;
        pane.width = std::max(0.0f, width);
        BarsArrangePanes(m_pBar.get());
        return true;
    });
}

// ---------------------------------------------------------------------------
// Buttons with state pictures

bool YWSWindowImpl::BuildImageButton(float x, float y, float width, float height, uint16_t item)
{
    // The button is placed by coordinates, which needs a GtkFixed or GtkLayout as the parent's
    // client. On failure nothing has been created yet.
    if (m_pParent == nullptr || m_pParent->m_pClient == nullptr ||
        !(GTK_IS_FIXED(m_pParent->m_pClient) || GTK_IS_LAYOUT(m_pParent->m_pClient)))
    {
        YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"CreateButtonWindow: the parent cannot hold children");
        return false;
    }
    m_pBar = std::make_shared<YWSBarData>();
    // The command id that a click sends through BarCommand; it is separate from the window's own
    // id.
    m_pBar->item = item;
    m_fX = x;
    m_fY = y;
    m_fWidth = width;
    m_fHeight = height;
    GtkWidget* area = gtk_drawing_area_new();
    // A drawing area does not ask for these events by itself; without them neither clicks nor the
    // highlighted picture would work.
    gtk_widget_add_events(area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_ENTER_NOTIFY_MASK |
                                    GDK_LEAVE_NOTIFY_MASK);
    gtk_widget_set_size_request(area, std::max(1, BarsPixels(width)), std::max(1, BarsPixels(height)));
    g_signal_connect(area, "expose-event", G_CALLBACK(BarsOnButtonExpose), this);
    g_signal_connect(area, "button-press-event", G_CALLBACK(BarsOnButtonEvent), this);
    g_signal_connect(area, "button-release-event", G_CALLBACK(BarsOnButtonEvent), this);
    g_signal_connect(area, "enter-notify-event", G_CALLBACK(BarsOnButtonEvent), this);
    g_signal_connect(area, "leave-notify-event", G_CALLBACK(BarsOnButtonEvent), this);
    YWSPutChild(m_pParent->m_pClient, area, BarsPixels(x), BarsPixels(y));
    gtk_widget_show(area);
    BuildFromLayout(area, area);
    return true;
}

YOSBOOL YWSWindowSystemImpl::CreateButtonWindow(const wchar_t* name, float x, float y, float width, float height,
                                                uint32_t style, uint32_t flags, YWSWindow* parent, uint16_t item,
                                                const wchar_t* text, YWSWindow** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return YWSOnGtkThread(L"CreateButtonWindow", [&]() -> YOSBOOL {
        YWSWindowImpl* owner = BarsHost(this, L"CreateButtonWindow", parent);
        if (owner == nullptr)
            return 0;
        *out = BarsMake(this, YWS_KIND_IMAGE_BUTTON, text != nullptr ? text : L"", style, flags, owner,
                        [&](YWSWindowImpl* window) {
                            // BarsMake has been given the text and has also set it as the name, so
                            // the real name replaces it here.
                            window->SetName(name != nullptr ? name : L"");
                            return window->BuildImageButton(x, y, width, height, item);
                        });
        return *out != nullptr ? 1 : 0;
    });
}

YOSBOOL YWSWindowImpl::SetImages(YGSBitmapImage* normal, YGSBitmapImage* pressed, YGSBitmapImage* checked,
                                 YGSBitmapImage* highlighted)
{
    return YWSOnGtkThread(L"SetImages", [&]() -> YOSBOOL {
        if (!_Usable(L"SetImages") || !BarsIsKind(this, L"SetImages", YWS_KIND_IMAGE_BUTTON))
            return 0;
        // The order matters: BarsOnButtonExpose uses the state's value as the index into this
        // array. A null picture empties its slot, and that state is then drawn with the normal
        // one.
        YGSBitmapImage* pictures[4] = {normal, pressed, checked, highlighted};
        for (int i = 0; i < 4; ++i)
            BarsSetImage(m_pBar->pictures[i], pictures[i]);
        gtk_widget_queue_draw(m_pOuter);
        return 1;
    });
}

// Sets the resting state and sends no command. While the pointer hovers or holds the button,
// BarsOnButtonExpose may show another picture, but the stored state stays.
YOSBOOL YWSWindowImpl::SetState(uint32_t state)
{
    return YWSOnGtkThread(L"SetState", [&]() -> YOSBOOL {
        if (!_Usable(L"SetState") || !BarsIsKind(this, L"SetState", YWS_KIND_IMAGE_BUTTON))
            return 0;
        if (state > YWS_BUTTON_STATE_HIGHLIGHTED)
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"SetState %u on button %u: no such state",
                    static_cast<unsigned>(state), static_cast<unsigned>(m_nId));
            return 0;
        }
        m_pBar->state = state;
        gtk_widget_queue_draw(m_pOuter);
        return 1;
    });
}

uint32_t YWSWindowImpl::GetState()
{
    return YWSOnGtkThread(L"GetState", [&]() -> uint32_t {
        // Answers the stored state, not what is momentarily drawn because of hovering or holding.
        // A dead or wrong window gives 0.
        return !m_bDead.load() && BarsIsKind(this, L"GetState", YWS_KIND_IMAGE_BUTTON) ? m_pBar->state : 0;
    });
}

YOSBOOL YWSWindowImpl::ButtonSetCheck(uint32_t state)
{
    // Any value other than 0 checks the button. Unchecking returns it to the normal state,
    // whichever state it was in.
    return SetState(state != 0 ? YWS_BUTTON_STATE_CHECKED : YWS_BUTTON_STATE_NORMAL);
}

uint32_t YWSWindowImpl::ButtonGetCheck()
{
    // Just the checked state counts; a button set to pressed or highlighted answers 0.
    return GetState() == YWS_BUTTON_STATE_CHECKED ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Shared with the toolbars of their own

uint16_t YWSBarItemId(GtkWidget* widget)
{
    // The helpers above have internal linkage; this and the following functions make them callable
    // from other sources, with the same rules for ids and references.
    return BarsWidgetId(widget);
}

void YWSSetBarItemId(GtkWidget* widget, uint16_t id)
{
    BarsSetWidgetId(widget, id);
}

GtkWidget* YWSBarImageWidget(YGSBitmapImage* image)
{
    return BarsImageWidget(image);
}

GtkWidget* YWSBarMenu(YWSWindowImpl* window, std::vector<YWSToolItem>& subs)
{
    // The menu's entries send their commands through `window` and write their widgets into `subs`,
    // so both have to outlive the menu.
    return BarsMakeMenu(window, subs);
}

YWSToolItem* YWSFindBarItem(std::vector<YWSToolItem>& items, uint16_t id)
{
    // Points into `items`, so it must be looked up again after the vector changes.
    return BarsFindItem(items, id);
}

void YWSSetBarImage(YGSBitmapImage*& slot, YGSBitmapImage* image)
{
    BarsSetImage(slot, image);
}

bool YWSBarSlotRects(YWSWindowImpl* top, GdkRectangle* client, GdkRectangle slots[4])
{
    GtkWidget* clientWidget = top != nullptr && !top->IsDead() ? top->GetClientWidget() : nullptr;
    GtkWidget* window = clientWidget != nullptr ? gtk_widget_get_toplevel(clientWidget) : nullptr;
    auto* frame = window != nullptr ? static_cast<BarsFrame*>(g_object_get_data(G_OBJECT(window), kBarsFrame)) : nullptr;
    // Looks up the frame without creating it, so a top-level that has not held a bar answers
    // false, and so does one whose window is not realized. The outputs are then left untouched.
    if (frame == nullptr || gtk_widget_get_window(window) == nullptr)
        return false;
    gint originX = 0;
    gint originY = 0;
    gdk_window_get_origin(gtk_widget_get_window(window), &originX, &originY);
    // Takes just the size from the allocation; the position is translated to the window and added
    // to its origin on the screen. With the origin at 100, 200, a box at 0, 30 in the window gives
    // 100, 230.
    auto onScreen = [&](GtkWidget* widget, GdkRectangle* rect) {
        GtkAllocation at{};
        gtk_widget_get_allocation(widget, &at);
        gint x = 0;
        gint y = 0;
        gtk_widget_translate_coordinates(widget, window, 0, 0, &x, &y);
        *rect = GdkRectangle{originX + x, originY + y, at.width, at.height};
    };
    onScreen(clientWidget, client);
    // This order is the contract for `slots`: top, bottom, left, right. The status box is not
    // among them, since nothing can be docked there.
    GtkWidget* boxes[4] = {frame->top, frame->bottom, frame->left, frame->right};
    for (int i = 0; i < 4; ++i)
        onScreen(boxes[i], &slots[i]);
    return true;
}
