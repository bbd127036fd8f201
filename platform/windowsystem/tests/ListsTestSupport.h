// For the tests of grids, trees, controls that move and bars that are
// dragged: the fixture's shown dialogs and the cells of a GtkTreeView as a
// user aims at them.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "ControlsTestSupport.h"
#include "LayoutTestSupport.h"
#include "MenuTestSupport.h"
#include "XdotoolHand.h"
#include "yws/YWSGridTree.h"

namespace yoreltest
{
// The table of the "ws_lists" fixture.
struct ListsTable
{
    ListsTable() : resource(OpenFixture("ws_lists")), table(TableOf(resource)) {}
    YDKPtr<YOSResource> resource;
    YDKPtr<YWSWindowTable> table;
};

// A dialog of the table, shown (where the window system centres it), and its GTK window.
struct ShownDialog
{
    ShownDialog(YWSWindowTable* table, const wchar_t* layout, const char* title)
    {
        EXPECT_TRUE(table->CreateDialog(layout, 0, 0, 0, 0, 160, 34, nullptr, &dialog));
        if (dialog.IsNull())
            return;
        dialog->Show(1);
        EXPECT_TRUE(PumpUntil([&] { return (top = TopLevelTitled(title)) != nullptr; }));
    }
    ~ShownDialog()
    {
        if (!dialog.IsNull() && !dialog->IsDestroyed())
            dialog->Destroy();
    }
    YDKPtr<YWSWindow> dialog;
    GtkWindow* top = nullptr;
};

// The window's control of that name through the interface of its kind.
template <class T> YDKPtr<T> ControlAs(YWSWindow* window, const wchar_t* name, const YOSIID& id)
{
    YDKPtr<YWSWindow> control;
    YDKPtr<T> typed;
    if (window != nullptr && window->GetControl(name, 1, &control) && !control.IsNull())
        control->QueryInterface(id, reinterpret_cast<void**>(typed.Receive()));
    return typed;
}

inline GtkWidget* FindTreeView(GtkWindow* top)
{
    return FindWidget(GTK_WIDGET(top), [](GtkWidget* widget) { return GTK_IS_TREE_VIEW(widget) != FALSE; });
}

// The middle of a cell (of the renderer's part, when given) in the view's
// rows window; false until the row is laid out.
inline bool CellPoint(GtkWidget* view, GtkTreePath* path, int column, GdkPoint* point,
                      GtkCellRenderer* renderer = nullptr)
{
    GtkTreeViewColumn* viewColumn = gtk_tree_view_get_column(GTK_TREE_VIEW(view), column);
    if (viewColumn == nullptr || path == nullptr || !gtk_widget_get_mapped(view))
        return false;
    GdkRectangle area{0, 0, 0, 0};
    gtk_tree_view_get_cell_area(GTK_TREE_VIEW(view), path, viewColumn, &area);
    if (area.height <= 0 || area.width <= 0)
        return false;
    point->x = area.x + area.width / 2;
    point->y = area.y + area.height / 2;
    gint start = 0;
    gint width = 0;
    if (renderer != nullptr && gtk_tree_view_column_cell_get_position(viewColumn, renderer, &start, &width))
        point->x = area.x + start + width / 2;
    return true;
}

inline bool RowPoint(GtkWidget* view, int row, int column, GdkPoint* point, GtkCellRenderer* renderer = nullptr)
{
    GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
    const bool found = CellPoint(view, path, column, point, renderer);
    gtk_tree_path_free(path);
    return found;
}

// The point of the view's rows window on the screen.
inline GdkPoint RowsToScreen(GtkWidget* view, GdkPoint point)
{
    gint x = 0;
    gint y = 0;
    gdk_window_get_origin(gtk_tree_view_get_bin_window(GTK_TREE_VIEW(view)), &x, &y);
    return GdkPoint{x + point.x, y + point.y};
}

// A left click (or another button) on the point of the view's rows window.
inline void ClickRows(GtkWidget* view, GdkPoint point, guint button = 1)
{
    Click(gtk_tree_view_get_bin_window(GTK_TREE_VIEW(view)), point.x, point.y, button);
}

} // namespace yoreltest
