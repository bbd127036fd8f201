// Grids and trees: GtkTreeViews over a list or a tree store, and what the
// window system keeps beside the store (ids, the texts as the caller set
// them, pictures). Everything here is touched on the GTK thread only.
#pragma once

#include <gtk/gtk.h>

#include <map>
#include <string>
#include <vector>

#include "yws/YWSGridTree.h"

class YWSWindowImpl;

// A COLUMN of a layout's GRID.
struct YWSGridColumnSpec
{
    std::wstring text; // the header
    int width = -1;    // pixels; -1 follows the content
    bool checks = false;
};

struct YWSGridColumns
{
    std::vector<YWSGridColumnSpec> columns;
};

struct YWSGridRow
{
    uint16_t id = YWS_ID_NONE;
    bool check = false;
    std::vector<std::wstring> texts; // one per column
};

struct YWSGridData
{
    GtkListStore* store = nullptr; // the view's
    std::vector<YWSGridColumnSpec> columns;
    std::vector<GtkTreeViewColumn*> viewColumns;
    std::vector<YWSGridRow> rows; // in the store's order
};

struct YWSTreeNode
{
    uint16_t parent = YWS_ID_ROOT;
    std::wstring text;
    YGSBitmapImage* image = nullptr; // retained
    bool editable = false;
    GtkTreeIter iter{}; // a tree store's iterators last as long as their rows
    std::vector<uint16_t> children;
};

struct YWSTreeData
{
    YWSTreeData() = default;
    YWSTreeData(const YWSTreeData&) = delete;
    YWSTreeData& operator=(const YWSTreeData&) = delete;
    ~YWSTreeData();

    GtkTreeStore* store = nullptr; // the view's
    GtkTreeViewColumn* column = nullptr;
    GtkCellRenderer* label = nullptr;
    bool editableDefault = false;
    std::map<uint16_t, YWSTreeNode> nodes;
    std::vector<uint16_t> top;
    // A left press on an item that may become a drag.
    bool pressed = false;
    int pressX = 0, pressY = 0;
    uint16_t pressItem = YWS_ID_NONE;
    bool editingStarted = false;
};

// Columns of the stores.
enum YWSGridStoreColumn
{
    kGridStoreId,
    kGridStoreCheck,
    kGridStoreImage,
    kGridStoreFirstText,
};

enum YWSTreeStoreColumn
{
    kTreeStoreId,
    kTreeStoreText,
    kTreeStoreImage,
    kTreeStoreEditable,
};

// The text as a view shows it: UTF-8, cut at YWS_SHOWN_TEXT_MAX characters.
std::string YWSShownText(const wchar_t* text);
// The view in a scrolled window (answered), its events going to the window:
// presses and releases (163/1, 163/2, the context menu), moves, size.
GtkWidget* YWSMakeListScroller(GtkWidget* view, YWSWindowImpl* window);
// A user's choice of the row under a point of the view's bin window (the
// right button's press), raising what the view's selection raises.
void YWSChooseRowAt(GtkWidget* view, int x, int y);
// The path under a point of the view's widget coordinates; null when none.
GtkTreePath* YWSListPathAt(GtkWidget* view, float x, float y);
