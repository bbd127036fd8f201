// Grids: a GtkTreeView over a list store of (row id, check, picture, one
// text per column), the rows' ids and texts kept beside it; and what grids
// and trees share: the scrolled view, its presses, releases and size.
#include <gtk/gtk.h>

#include <algorithm>

#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YWSItemControls.h"
#include "YWSKeys.h"
#include "YWSListViews.h"
#include "YWSThreadRule.h"
#include "YWSWindowImpl.h"
#include "YWSWindowSystemImpl.h"

namespace
{
// Keeps a call's change of a grid or tree from passing as the user's.
struct GridQuiet
{
    explicit GridQuiet(YWSControlData& data) : control(data) { ++control.quiet; }
    ~GridQuiet() { --control.quiet; }
    GridQuiet(const GridQuiet&) = delete;
    GridQuiet& operator=(const GridQuiet&) = delete;
    YWSControlData& control;
};

gboolean GridOnButton(GtkWidget*, GdkEventButton* event, gpointer window)
{
    return static_cast<YWSWindowImpl*>(window)->OnListButton(event);
}

gboolean GridOnMotion(GtkWidget*, GdkEventMotion* event, gpointer window)
{
    return static_cast<YWSWindowImpl*>(window)->OnListMotion(event);
}

void GridOnSized(GtkWidget*, GtkAllocation* allocation, gpointer window)
{
    static_cast<YWSWindowImpl*>(window)->OnListSized(allocation->width, allocation->height);
}

void GridOnToggled(GtkCellRendererToggle*, gchar* path, gpointer window)
{
    static_cast<YWSWindowImpl*>(window)->OnGridToggled(path);
}

void GridOnSelection(GtkTreeSelection*, gpointer window)
{
    static_cast<YWSWindowImpl*>(window)->DispatchUserEvent(YWS_GROUP_LIST, 0);
}

// The row's index, or -1.
int GridRowIndex(const YWSGridData* grid, uint16_t row)
{
    for (size_t i = 0; i < grid->rows.size(); ++i)
        if (grid->rows[i].id == row)
            return static_cast<int>(i);
    return -1;
}

bool GridNthIter(const YWSGridData* grid, int index, GtkTreeIter* iter)
{
    return index >= 0 && gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(grid->store), iter, nullptr, index) != FALSE;
}
} // namespace

std::string YWSShownText(const wchar_t* text)
{
    std::wstring shown = text != nullptr ? text : L"";
    if (shown.size() > YWS_SHOWN_TEXT_MAX)
        shown.resize(YWS_SHOWN_TEXT_MAX);
    return YDKToUTF8(shown.c_str());
}

GtkWidget* YWSMakeListScroller(GtkWidget* view, YWSWindowImpl* window)
{
    GtkWidget* outer = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(outer), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(outer), GTK_SHADOW_IN);
    gtk_container_add(GTK_CONTAINER(outer), view);
    gtk_widget_show(view);
    gtk_tree_selection_set_mode(gtk_tree_view_get_selection(GTK_TREE_VIEW(view)), GTK_SELECTION_SINGLE);
    g_signal_connect(view, "button-press-event", G_CALLBACK(GridOnButton), window);
    g_signal_connect(view, "button-release-event", G_CALLBACK(GridOnButton), window);
    g_signal_connect(view, "motion-notify-event", G_CALLBACK(GridOnMotion), window);
    g_signal_connect(view, "size-allocate", G_CALLBACK(GridOnSized), window);
    g_signal_connect(gtk_tree_view_get_selection(GTK_TREE_VIEW(view)), "changed", G_CALLBACK(GridOnSelection), window);
    return outer;
}

void YWSChooseRowAt(GtkWidget* view, int x, int y)
{
    GtkTreePath* path = nullptr;
    if (!gtk_tree_view_get_path_at_pos(GTK_TREE_VIEW(view), x, y, &path, nullptr, nullptr, nullptr) || path == nullptr)
        return;
    gtk_widget_grab_focus(view);
    gtk_tree_view_set_cursor(GTK_TREE_VIEW(view), path, nullptr, FALSE);
    gtk_tree_path_free(path);
}

GtkTreePath* YWSListPathAt(GtkWidget* view, float x, float y)
{
    gint binX = 0;
    gint binY = 0;
    gtk_tree_view_convert_widget_to_bin_window_coords(GTK_TREE_VIEW(view), static_cast<gint>(x), static_cast<gint>(y),
                                                      &binX, &binY);
    GtkTreePath* path = nullptr;
    if (binY < 0 || !gtk_tree_view_get_path_at_pos(GTK_TREE_VIEW(view), binX, binY, &path, nullptr, nullptr, nullptr))
        return nullptr;
    return path;
}

int YWSWindowImpl::OnListButton(GdkEventButton* event)
{
    GtkWidget* view = m_control.widget;
    const uint8_t button = YWSButtonByte(event->button);
    if (m_bClosing || view == nullptr || button == 0)
        return FALSE;
    uint32_t code = 0;
    switch (event->type)
    {
    case GDK_BUTTON_PRESS:
        code = YWS_EVENT_MOUSE_DOWN;
        break;
    case GDK_2BUTTON_PRESS:
        code = YWS_EVENT_DOUBLE_CLICK;
        break;
    case GDK_BUTTON_RELEASE:
        code = YWS_EVENT_MOUSE_UP;
        break;
    default:
        return FALSE;
    }
    // Points of the rows' window are told in the view's own coordinates.
    const bool overRows = event->window == gtk_tree_view_get_bin_window(GTK_TREE_VIEW(view));
    gint x = static_cast<gint>(event->x);
    gint y = static_cast<gint>(event->y);
    if (overRows)
        gtk_tree_view_convert_bin_window_to_widget_coords(GTK_TREE_VIEW(view), x, y, &x, &y);
    YWS_EVENT_RECORD record = YWSMakeEventRecord(m_pSystem->GetEventType(), YWS_GROUP_INPUT, code, this);
    _FillMouse(record.mouse, button, x, y, event->state);
    Retain();
    DispatchUserRecord(record);
    const bool right = button == YWS_BUTTON_RIGHT;
    if (!m_bClosing && m_control.widget != nullptr)
    {
        if (code == YWS_EVENT_MOUSE_DOWN && right && overRows)
            YWSChooseRowAt(view, static_cast<int>(event->x), static_cast<int>(event->y));
        if (YWSTreeData* tree = m_pTree.get())
        {
            tree->pressed = false;
            GtkTreePath* path = nullptr;
            if (code == YWS_EVENT_MOUSE_DOWN && button == YWS_BUTTON_LEFT && overRows &&
                gtk_tree_view_get_path_at_pos(GTK_TREE_VIEW(view), static_cast<gint>(event->x),
                                              static_cast<gint>(event->y), &path, nullptr, nullptr, nullptr))
            {
                GtkTreeIter iter;
                gint id = YWS_ID_NONE;
                if (gtk_tree_model_get_iter(GTK_TREE_MODEL(tree->store), &iter, path))
                    gtk_tree_model_get(GTK_TREE_MODEL(tree->store), &iter, kTreeStoreId, &id, -1);
                tree->pressed = true;
                tree->pressX = static_cast<int>(event->x);
                tree->pressY = static_cast<int>(event->y);
                tree->pressItem = static_cast<uint16_t>(id);
            }
            if (path != nullptr)
                gtk_tree_path_free(path);
        }
        if (code == YWS_EVENT_MOUSE_UP && right)
        {
            YWS_EVENT_RECORD menu = YWSMakeEventRecord(m_pSystem->GetEventType(), YWS_GROUP_INPUT, YWS_EVENT_BUTTON, this);
            _FillMouse(menu.mouse, YWS_BUTTON_CONTEXT_MENU, x, y, event->state);
            DispatchUserRecord(menu);
        }
    }
    const bool gone = m_bClosing || m_control.widget == nullptr;
    Release();
    // The view chooses and checks rows on the left button itself, unless a
    // listener has closed it meanwhile.
    return right || gone ? TRUE : FALSE;
}

void YWSWindowImpl::OnListSized(int width, int height)
{
    if (static_cast<float>(width) == m_fWidth && static_cast<float>(height) == m_fHeight)
        return;
    m_fWidth = static_cast<float>(width);
    m_fHeight = static_cast<float>(height);
    YWS_EVENT_RECORD record =
        YWSMakeEventRecord(m_pSystem->GetEventType(), YWS_GROUP_WINDOW, YWS_EVENT_SIZE_CHANGED, this);
    DispatchUserRecord(record);
}

GtkWidget* YWSWindowImpl::BuildGrid(const YWSGridColumns& spec)
{
    auto grid = std::make_shared<YWSGridData>();
    grid->columns = spec.columns;
    if (grid->columns.empty())
        grid->columns.emplace_back();
    std::vector<GType> types = {G_TYPE_INT, G_TYPE_BOOLEAN, GDK_TYPE_PIXBUF};
    types.insert(types.end(), grid->columns.size(), G_TYPE_STRING);
    grid->store = gtk_list_store_newv(static_cast<gint>(types.size()), types.data());
    GtkWidget* view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(grid->store));
    g_object_unref(grid->store);
    bool headers = false;
    for (size_t i = 0; i < grid->columns.size(); ++i)
    {
        const YWSGridColumnSpec& spec = grid->columns[i];
        GtkTreeViewColumn* column = gtk_tree_view_column_new();
        gtk_tree_view_column_set_title(column, YDKToUTF8(spec.text.c_str()).c_str());
        headers = headers || !spec.text.empty();
        if (spec.checks)
        {
            GtkCellRenderer* check = gtk_cell_renderer_toggle_new();
            gtk_tree_view_column_pack_start(column, check, FALSE);
            gtk_tree_view_column_add_attribute(column, check, "active", kGridStoreCheck);
            g_signal_connect(check, "toggled", G_CALLBACK(GridOnToggled), this);
        }
        if (i == 0)
        {
            GtkCellRenderer* picture = gtk_cell_renderer_pixbuf_new();
            gtk_tree_view_column_pack_start(column, picture, FALSE);
            gtk_tree_view_column_add_attribute(column, picture, "pixbuf", kGridStoreImage);
        }
        GtkCellRenderer* text = gtk_cell_renderer_text_new();
        gtk_tree_view_column_pack_start(column, text, TRUE);
        gtk_tree_view_column_add_attribute(column, text, "text", kGridStoreFirstText + static_cast<gint>(i));
        gtk_tree_view_column_set_resizable(column, TRUE);
        if (spec.width > 0)
        {
            gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
            gtk_tree_view_column_set_fixed_width(column, spec.width);
        }
        gtk_tree_view_append_column(GTK_TREE_VIEW(view), column);
        grid->viewColumns.push_back(column);
    }
    gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(view), headers ? TRUE : FALSE);
    m_control.widget = view;
    m_pGrid = grid;
    GtkWidget* outer = YWSMakeListScroller(view, this);
    BuildFromLayout(outer, view);
    return outer;
}

void YWSWindowImpl::OnGridToggled(const char* path)
{
    YWSGridData* grid = m_pGrid.get();
    if (grid == nullptr || m_bClosing || m_control.quiet > 0)
        return;
    GtkTreePath* tree = gtk_tree_path_new_from_string(path);
    const int index = tree != nullptr && gtk_tree_path_get_depth(tree) == 1 ? gtk_tree_path_get_indices(tree)[0] : -1;
    if (tree != nullptr)
        gtk_tree_path_free(tree);
    GtkTreeIter iter;
    if (index < 0 || static_cast<size_t>(index) >= grid->rows.size() || !GridNthIter(grid, index, &iter))
        return;
    YWSGridRow& row = grid->rows[static_cast<size_t>(index)];
    row.check = !row.check;
    gtk_list_store_set(grid->store, &iter, kGridStoreCheck, row.check ? TRUE : FALSE, -1);
    DispatchUserEvent(YWS_GROUP_CHECK, 0);
}

uint32_t YWSWindowImpl::GetColumnCount()
{
    return YWSOnGtkThread(L"GetColumnCount", [&]() -> uint32_t {
        return _IsControl(L"GetColumnCount", YWS_KIND_GRID) ? static_cast<uint32_t>(m_pGrid->columns.size()) : 0;
    });
}

uint16_t YWSWindowImpl::GetColumnId(uint32_t index)
{
    return YWSOnGtkThread(L"GetColumnId", [&]() -> uint16_t {
        if (!_IsControl(L"GetColumnId", YWS_KIND_GRID))
            return YWS_ID_NONE;
        return index < m_pGrid->columns.size() ? static_cast<uint16_t>(index) : YWS_ID_NONE;
    });
}

float YWSWindowImpl::GetColumnWidth(uint16_t column)
{
    return YWSOnGtkThread(L"GetColumnWidth", [&]() -> float {
        if (!_IsControl(L"GetColumnWidth", YWS_KIND_GRID) || column >= m_pGrid->viewColumns.size())
            return 0;
        GtkTreeViewColumn* view = m_pGrid->viewColumns[column];
        // The width set, else the one the content gave it.
        if (gtk_tree_view_column_get_sizing(view) == GTK_TREE_VIEW_COLUMN_FIXED)
            return static_cast<float>(gtk_tree_view_column_get_fixed_width(view));
        return static_cast<float>(gtk_tree_view_column_get_width(view));
    });
}

YOSBOOL YWSWindowImpl::SetColumnWidth(uint16_t column, float width)
{
    return YWSOnGtkThread(L"SetColumnWidth", [&]() -> YOSBOOL {
        if (!_IsControl(L"SetColumnWidth", YWS_KIND_GRID))
            return 0;
        if (column >= m_pGrid->viewColumns.size() || !(width >= 0) || width > 32767)
        {
            YDK_LOG(YOS_LOG_ERROR, static_cast<YWSWindow*>(this), L"SetColumnWidth: no column %u or width %g in grid %u",
                    static_cast<unsigned>(column), static_cast<double>(width), static_cast<unsigned>(m_nId));
            return 0;
        }
        GtkTreeViewColumn* view = m_pGrid->viewColumns[column];
        gtk_tree_view_column_set_sizing(view, GTK_TREE_VIEW_COLUMN_FIXED);
        gtk_tree_view_column_set_fixed_width(view, std::max(1, static_cast<int>(width + 0.5f)));
        return 1;
    });
}

YOSBOOL YWSWindowImpl::InsertRow(uint16_t row, const wchar_t* text, YGSBitmapImage* image)
{
    return YWSOnGtkThread(L"InsertRow", [&]() -> YOSBOOL {
        if (!_IsControl(L"InsertRow", YWS_KIND_GRID))
            return 0;
        YWSGridData* grid = m_pGrid.get();
        if (row == YWS_ID_NONE || row == YWS_ID_ROOT || GridRowIndex(grid, row) >= 0)
        {
            YDK_LOG(YOS_LOG_ERROR, static_cast<YWSWindow*>(this), L"InsertRow %u on grid %u: %ls",
                    static_cast<unsigned>(row), static_cast<unsigned>(m_nId),
                    GridRowIndex(grid, row) >= 0 ? L"the id is in the grid already" : L"not a row id");
            return 0;
        }
        GridQuiet quiet(m_control);
        YWSGridRow added;
        added.id = row;
        added.texts.assign(grid->columns.size(), std::wstring());
        added.texts[0] = text != nullptr ? text : L"";
        GdkPixbuf* pixbuf = YWSPixbuf(image);
        GtkTreeIter iter;
        gtk_list_store_insert_with_values(grid->store, &iter, -1, kGridStoreId, static_cast<gint>(row), kGridStoreCheck,
                                          FALSE, kGridStoreImage, pixbuf, kGridStoreFirstText,
                                          YWSShownText(added.texts[0].c_str()).c_str(), -1);
        if (pixbuf != nullptr)
            g_object_unref(pixbuf);
        grid->rows.push_back(std::move(added));
        return 1;
    });
}

YOSBOOL YWSWindowImpl::SetCellText(uint16_t row, uint16_t column, const wchar_t* text)
{
    return YWSOnGtkThread(L"SetCellText", [&]() -> YOSBOOL {
        if (!_IsControl(L"SetCellText", YWS_KIND_GRID))
            return 0;
        YWSGridData* grid = m_pGrid.get();
        const int index = GridRowIndex(grid, row);
        GtkTreeIter iter;
        if (index < 0 || column >= grid->columns.size() || !GridNthIter(grid, index, &iter))
        {
            YDK_LOG(YOS_LOG_ERROR, static_cast<YWSWindow*>(this), L"SetCellText: no row %u or column %u in grid %u",
                    static_cast<unsigned>(row), static_cast<unsigned>(column), static_cast<unsigned>(m_nId));
            return 0;
        }
        std::wstring& cell = grid->rows[static_cast<size_t>(index)].texts[column];
        cell = text != nullptr ? text : L"";
        gtk_list_store_set(grid->store, &iter, kGridStoreFirstText + column, YWSShownText(cell.c_str()).c_str(), -1);
        return 1;
    });
}

YOSBOOL YWSWindowImpl::GetCellText(uint16_t row, uint16_t column, YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return YWSOnGtkThread(L"GetCellText", [&]() -> YOSBOOL {
        if (!_IsControl(L"GetCellText", YWS_KIND_GRID) || g_oObjectFactory.IsNull())
            return 0;
        const int index = GridRowIndex(m_pGrid.get(), row);
        if (index < 0 || column >= m_pGrid->columns.size())
            return 0;
        return g_oObjectFactory->CreateString(m_pGrid->rows[static_cast<size_t>(index)].texts[column].c_str(), out);
    });
}

YOSBOOL YWSWindowImpl::SetRowCheck(uint16_t row, uint32_t check)
{
    return YWSOnGtkThread(L"SetRowCheck", [&]() -> YOSBOOL {
        if (!_IsControl(L"SetRowCheck", YWS_KIND_GRID))
            return 0;
        YWSGridData* grid = m_pGrid.get();
        const int index = GridRowIndex(grid, row);
        GtkTreeIter iter;
        if (!GridNthIter(grid, index, &iter))
        {
            YDK_LOG(YOS_LOG_ERROR, static_cast<YWSWindow*>(this), L"SetRowCheck: no row %u in grid %u",
                    static_cast<unsigned>(row), static_cast<unsigned>(m_nId));
            return 0;
        }
        GridQuiet quiet(m_control);
        grid->rows[static_cast<size_t>(index)].check = check != 0;
        gtk_list_store_set(grid->store, &iter, kGridStoreCheck, check != 0 ? TRUE : FALSE, -1);
        return 1;
    });
}

uint32_t YWSWindowImpl::GetRowCheck(uint16_t row)
{
    return YWSOnGtkThread(L"GetRowCheck", [&]() -> uint32_t {
        if (!_IsControl(L"GetRowCheck", YWS_KIND_GRID))
            return 0;
        const int index = GridRowIndex(m_pGrid.get(), row);
        return index >= 0 && m_pGrid->rows[static_cast<size_t>(index)].check ? 1 : 0;
    });
}

YOSBOOL YWSWindowImpl::SelectRow(uint16_t row)
{
    return YWSOnGtkThread(L"SelectRow", [&]() -> YOSBOOL {
        if (!_IsControl(L"SelectRow", YWS_KIND_GRID))
            return 0;
        const int index = row == YWS_ID_NONE ? -1 : GridRowIndex(m_pGrid.get(), row);
        if (row != YWS_ID_NONE && index < 0)
        {
            YDK_LOG(YOS_LOG_ERROR, static_cast<YWSWindow*>(this), L"SelectRow: no row %u in grid %u",
                    static_cast<unsigned>(row), static_cast<unsigned>(m_nId));
            return 0;
        }
        GridQuiet quiet(m_control);
        YWSItemSetActive(m_control.widget, index);
        return 1;
    });
}

int32_t YWSWindowImpl::GetSelectedRow()
{
    return YWSOnGtkThread(L"GetSelectedRow", [&]() -> int32_t {
        if (!_IsControl(L"GetSelectedRow", YWS_KIND_GRID))
            return -1;
        const int index = YWSItemActive(m_control.widget);
        return index >= 0 && static_cast<size_t>(index) < m_pGrid->rows.size()
                   ? static_cast<int32_t>(m_pGrid->rows[static_cast<size_t>(index)].id)
                   : -1;
    });
}

YOSBOOL YWSWindowImpl::RemoveRow(uint16_t row)
{
    return YWSOnGtkThread(L"RemoveRow", [&]() -> YOSBOOL {
        if (!_IsControl(L"RemoveRow", YWS_KIND_GRID))
            return 0;
        YWSGridData* grid = m_pGrid.get();
        const int index = GridRowIndex(grid, row);
        GtkTreeIter iter;
        if (!GridNthIter(grid, index, &iter))
            return 0;
        GridQuiet quiet(m_control);
        gtk_list_store_remove(grid->store, &iter);
        grid->rows.erase(grid->rows.begin() + index);
        return 1;
    });
}

YOSBOOL YWSWindowImpl::RemoveAllRows()
{
    return YWSOnGtkThread(L"RemoveAllRows", [&]() -> YOSBOOL {
        if (!_IsControl(L"RemoveAllRows", YWS_KIND_GRID))
            return 0;
        GridQuiet quiet(m_control);
        gtk_list_store_clear(m_pGrid->store);
        m_pGrid->rows.clear();
        return 1;
    });
}

uint32_t YWSWindowImpl::GetRowCount()
{
    return YWSOnGtkThread(L"GetRowCount", [&]() -> uint32_t {
        return _IsControl(L"GetRowCount", YWS_KIND_GRID) ? static_cast<uint32_t>(m_pGrid->rows.size()) : 0;
    });
}

uint16_t YWSWindowImpl::GetRowIdAt(uint32_t index)
{
    return YWSOnGtkThread(L"GetRowIdAt", [&]() -> uint16_t {
        if (!_IsControl(L"GetRowIdAt", YWS_KIND_GRID) || index >= m_pGrid->rows.size())
            return YWS_ID_NONE;
        return m_pGrid->rows[index].id;
    });
}
