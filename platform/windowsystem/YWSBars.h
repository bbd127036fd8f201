// Toolbars, dock windows, status bars, hot keys and buttons with state
// pictures, and the frame of a top-level that holds them.
//
// The format (elements of resource.xml, under RESOURCE / WINDOWTABLE):
//
//   <TOOLBAR NAME="TOOLBAR_NOTEBOOK">
//     <ITEM NAME="TOOLBAR_ITEM_SAVE" TEXT="STR_SAVE" IMAGE="IMAGE_SAVE" TOOLTIP="STR_SAVE_TIP"/>
//     <ITEM NAME="TOOLBAR_ITEM_GRID" TEXT="STR_GRID" CHECK="1" CHECKED="1"/>
//     <SEPARATOR/>
//     <ITEM NAME="TOOLBAR_ITEM_PEN" TEXT="STR_PEN">
//       <ITEM NAME="TOOLBAR_ITEM_HIGHLIGHTER" TEXT="STR_HIGHLIGHTER"/>
//     </ITEM>
//   </TOOLBAR>
//   <HOTKEYS NAME="HOT_KEY_NOTEBOOK">
//     <KEY ITEM="MENU_ITEM_SAVE" KEYS="Ctrl+S"/>
//   </HOTKEYS>
//
// A toolbar ITEM's id is its NAME's item id (the same as a menu item of that
// name) or its COMMAND; ENABLED="0" greys it; CHECK="1" makes it a toggle
// (CHECKED its first state); ITEMs inside an ITEM make it a drop-down whose
// menu holds them. KEYS is a GTK accelerator ("<Control>s") or modifiers and
// a key joined by '+' ("Ctrl+Shift+S"); its ITEM names a menu or toolbar
// item of the table. Faults are logged at level 2 and skipped, as in layouts.
//
// The top-level's frame: [menu bar] / top dock / [left dock | client | right
// dock] / bottom dock / status bar. Docked windows live in those slots; a
// floating one in an undecorated transient window of the top-level. The
// user drags a toolbar by its grip (its first GTK item) and a dock window by
// its title strip (YWSDrag.cpp).
#pragma once

#include <string>
#include <vector>

#include "yws/YWSWindowSystem.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkToolItem GtkToolItem;
typedef struct _GdkRectangle GdkRectangle;
class YWSWindowImpl;

// A toolbar's item: a button, a toggle, a drop-down (with sub-items) or a
// separator (id YWS_ID_NONE).
struct YWSToolItem
{
    uint16_t id = YWS_ID_NONE;
    std::wstring text;
    std::wstring tip;
    YGSBitmapImage* image = nullptr; // retained
    bool check = false;
    bool checked = false;
    bool enabled = true;
    bool separator = false;
    bool dropDown = false;
    std::vector<YWSToolItem> subs;
    GtkWidget* widget = nullptr; // the GtkToolItem, or the GtkMenuItem of a sub-item

    YWSToolItem() = default;
    YWSToolItem(const YWSToolItem& other);
    YWSToolItem& operator=(const YWSToolItem& other);
    ~YWSToolItem();
};

struct YWSStatusPane
{
    uint16_t id = YWS_ID_NONE;
    float width = 0; // 0: none set
    GtkWidget* box = nullptr;
    GtkWidget* label = nullptr;
    GtkWidget* image = nullptr;
};

struct YWSBarData
{
    GtkWidget* holder = nullptr;      // the outer widget that moves between slots
    GtkWidget* floating = nullptr;    // the transient window while floating
    uint32_t location = 0;            // YWS_DOCK_*; 0 for none (an item source)
    uint32_t allowed = 0;
    float floatX = 0, floatY = 0;     // the floating window's place on the screen
    // Toolbars.
    GtkWidget* toolbar = nullptr;
    bool placed = false; // one of its own in its parent's client (YWSToolWindows.cpp)
    std::vector<YWSToolItem> items;
    int quiet = 0; // > 0 while a call changes an item: no command
    // Dock windows.
    class YWSWindowImpl* client = nullptr; // a child of the dock
    GtkWidget* caption = nullptr;          // the title strip's label: the dock's text
    float width = 0, height = 0;
    float minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    // Status bars.
    std::vector<YWSStatusPane> panes;
    // Buttons with state pictures.
    YGSBitmapImage* pictures[4] = {nullptr, nullptr, nullptr, nullptr}; // retained
    uint32_t state = YWS_BUTTON_STATE_NORMAL;
    bool hover = false;
    bool held = false;
    uint16_t item = YWS_ID_NONE;

    ~YWSBarData();
};

// What the toolbars of their own share with the docked ones (YWSBars.cpp).
uint16_t YWSBarItemId(GtkWidget* widget);
void YWSSetBarItemId(GtkWidget* widget, uint16_t id);
// A shown picture of the image, or null for none.
GtkWidget* YWSBarImageWidget(YGSBitmapImage* image);
// The drop-down menu of the sub-items; choosing one sends its command.
GtkWidget* YWSBarMenu(YWSWindowImpl* window, std::vector<YWSToolItem>& subs);
YWSToolItem* YWSFindBarItem(std::vector<YWSToolItem>& items, uint16_t id);
void YWSSetBarImage(YGSBitmapImage*& slot, YGSBitmapImage* image);

// Toggle rows (YWSToolWindows.cpp): the item's widget, or null when the
// toolbar is none or the item is a separator; showing a check state.
GtkToolItem* YWSMakeToggleRowItem(YWSWindowImpl* window, YWSToolItem& item);
bool YWSShowToggleRowCheck(GtkWidget* widget, bool checked);

// The screen rectangles of the top-level's client and of its dock slots
// (top, bottom, left, right: the boxes bars dock in, a pixel thin when
// empty); false while it has no frame or is not realized.
bool YWSBarSlotRects(YWSWindowImpl* top, GdkRectangle* client, GdkRectangle slots[4]);
