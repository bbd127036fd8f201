// Menus: popup menus and menu bars built from a window table's MENU or item
// by item, and what a menu window keeps besides the common state.
//
// The format (elements of resource.xml, under RESOURCE / WINDOWTABLE):
//
//   <MENU NAME="MENU_EDIT">
//     <ITEM NAME="MENU_ITEM_COPY" TEXT="STR_COPY" IMAGE="IMAGE_COPY"/>
//     <ITEM NAME="MENU_ITEM_GRID" TEXT="STR_GRID" CHECK="1" CHECKED="1"/>
//     <SEPARATOR/>
//     <POPUP TEXT="STR_MORE"><ITEM NAME="MENU_ITEM_HELP" COMMAND="4" TEXT="%HELP%"/></POPUP>
//   </MENU>
//
// An ITEM's id is its NAME's item id (YWSWindowTable::GetItemId), or its
// COMMAND; ENABLED="0" greys it; CHECK="1" gives it a check mark (CHECKED
// its first state). A POPUP is a sub-menu under an item with its TEXT and
// IMAGE (a NAME gives that item an id). Faults are logged at level 2 and
// skipped, as in layouts.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "yws/YWSWindowSystem.h"

typedef struct _GClosure GClosure;
typedef struct _GMainLoop GMainLoop;
typedef struct _GtkWidget GtkWidget;

class YWSWindowImpl;
class YWSWindowTableImpl;
struct YWSLayoutNode;

struct YWSMenuData
{
    GtkWidget* shell = nullptr;       // the GtkMenu or GtkMenuBar
    YWSWindowImpl* tracker = nullptr; // while TrackPopupMenu runs (retained by it)
    GMainLoop* loop = nullptr;        // TrackPopupMenu's
    uint16_t chosen = YWS_ID_NONE;    // the item chosen while tracked
    bool chose = false;
    int quiet = 0; // > 0 while a call changes an item: no command
};

// Builds the menu of the table's MENU node on the GTK thread; null (after a
// log line) without a display, for a menu bar without a window, or when the
// ids are used up. Problems of the node are added to `problems`; with
// lazyPictures, those of the pictures of a (sub-)menu's items are only
// logged, when the menu first opens and its pictures are resolved.
YWSWindowImpl* YWSBuildMenu(YWSWindowTableImpl* table, const std::wstring& name, const YWSLayoutNode& node,
                            uint32_t flags, YWSWindowImpl* parent, std::vector<std::wstring>& problems,
                            bool lazyPictures);

// The items of that id in the top-level's menu bar show the hot key of the
// closure (one of the top-level's accelerators) beside their text; an item
// that shows a key already keeps it (GTK thread).
void YWSMenuShowHotKey(GtkWidget* topLevel, uint16_t id, GClosure* closure);

// An item's number attribute (0 to 0xFFFF; the fallback without one) and
// its id (its COMMAND, else its NAME's item id; YWS_ID_NONE without
// either), for menus and toolbars; faults go to `problem`.
int YWSItemNumber(const YWSLayoutNode& node, const wchar_t* name, int fallback,
                  const std::function<void(const std::wstring&)>& problem);
uint16_t YWSItemId(YWSWindowTableImpl* table, const YWSLayoutNode& node, bool required,
                   const std::function<void(const std::wstring&)>& problem);
