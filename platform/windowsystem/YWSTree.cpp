// Trees: a GtkTreeView over a tree store of (item id, label, picture,
// editable), the items' parents, children, labels and pictures kept beside
// it; label editing (179/1), drags that begin on an item (179/2) and the
// item under a drop.
#include <gtk/gtk.h>

#include <algorithm>
#include <functional>

#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YWSListViews.h"
#include "YWSThreadRule.h"
#include "YWSWindowImpl.h"
#include "YWSWindowSystemImpl.h"

namespace
{
// Keeps a tree twice, as rows in a GtkTreeStore for display and as nodes by id for lookup, and
// changes both together. Each node holds the iterator of its row, so calls go from id to row
// through the node and from row to id through the store's id column. The public calls run on the
// GTK thread and raise the control's quiet count while they change the tree. User edits and drags
// come in from GTK, go out as list events, and may change the tree before the dispatch returns, so
// state is checked again afterwards.
struct TreeQuiet
{
    // A count rather than a flag, so guards can nest: the tree stays quiet until the outermost one
    // ends, on every return path. Copying is off because a copy would lower the count twice.
    explicit TreeQuiet(YWSControlData& data) : control(data) { ++control.quiet; }
    ~TreeQuiet() { --control.quiet; }
    TreeQuiet(const TreeQuiet&) = delete;
    TreeQuiet& operator=(const TreeQuiet&) = delete;
    YWSControlData& control;
};

void TreeOnEdited(GtkCellRendererText*, gchar* path, gchar* text, gpointer window)
{
    // Runs when the user finishes an edit; GTK leaves the store as it was, and OnTreeEdited
    // decides whether the text is taken.
    static_cast<YWSWindowImpl*>(window)->OnTreeEdited(path, text);
}

void TreeOnEditingStarted(GtkCellRenderer*, GtkCellEditable*, gchar*, gpointer window)
{
    static_cast<YWSWindowImpl*>(window)->OnTreeEditingStarted();
}

// The order of sorted insertion: texts compared with case folded, in the
// locale's collation.
int TreeCompare(const std::wstring& a, const std::wstring& b)
{
    // Both folded strings are newly allocated by GLib and are freed below.
    gchar* foldA = g_utf8_casefold(YDKToUTF8(a.c_str()).c_str(), -1);
    gchar* foldB = g_utf8_casefold(YDKToUTF8(b.c_str()).c_str(), -1);
    const int order = g_utf8_collate(foldA, foldB);
    g_free(foldA);
    g_free(foldB);
    return order;
}

// The children list of the parent (YWS_ID_ROOT: the top items); null for
// a parent the tree lacks.
std::vector<uint16_t>* TreeChildren(YWSTreeData* tree, uint16_t parent)
{
    // The root has no node of its own, so its list lives in the tree itself.
    if (parent == YWS_ID_ROOT)
        return &tree->top;
    const auto found = tree->nodes.find(parent);
    return found != tree->nodes.end() ? &found->second.children : nullptr;
}

YWSTreeNode* TreeNode(YWSTreeData* tree, uint16_t id)
{
    // The pointer reaches into the map and is good only until the entry is erased, as TreeForget
    // does.
    const auto found = tree->nodes.find(id);
    return found != tree->nodes.end() ? &found->second : nullptr;
}

// Forgets the item and everything below it (the store's rows go with
// their parent's removal).
void TreeForget(YWSTreeData* tree, uint16_t id)
{
    const auto found = tree->nodes.find(id);
    if (found == tree->nodes.end())
        return;
    // A copy, so the walk does not lean on map entries while the recursion erases them. The id is
    // not taken out of its parent's list here; the callers do that.
    const std::vector<uint16_t> children = found->second.children;
    for (uint16_t child : children)
        TreeForget(tree, child);
    // Gives back the reference that InsertItem or TreeSetItemImage took.
    if (found->second.image != nullptr)
        found->second.image->Release();
    tree->nodes.erase(found);
}

GtkTreePath* TreePath(YWSTreeData* tree, YWSTreeNode* node)
{
    // The caller frees the path. The iterator can be kept in the node because a GtkTreeStore's
    // iterators stay valid until their row is removed.
    return gtk_tree_model_get_path(GTK_TREE_MODEL(tree->store), &node->iter);
}

uint16_t TreeIdOfPath(YWSTreeData* tree, GtkTreePath* path)
{
    GtkTreeIter iter;
    // The column is G_TYPE_INT, so GTK writes a full gint; a uint16_t here would be overrun. It is
    // narrowed on return, and stays YWS_ID_NONE when the path is null or leads to no row.
    gint id = YWS_ID_NONE;
    if (path != nullptr && gtk_tree_model_get_iter(GTK_TREE_MODEL(tree->store), &iter, path))
        gtk_tree_model_get(GTK_TREE_MODEL(tree->store), &iter, kTreeStoreId, &id, -1);
    return static_cast<uint16_t>(id);
}

// Shows the node's row: its parents expanded.
void TreeReveal(GtkWidget* view, YWSTreeData* tree, YWSTreeNode* node)
{
    // A top item has no parent row that could hide it.
    if (node->parent == YWS_ID_ROOT)
        return;
    if (YWSTreeNode* parent = TreeNode(tree, node->parent))
    {
        GtkTreePath* path = TreePath(tree, parent);
        // Opens the parent and everything above it. The node's own row is left as it is, so
        // revealing an item does not open its children.
        gtk_tree_view_expand_to_path(GTK_TREE_VIEW(view), path);
        gtk_tree_path_free(path);
    }
}
} // namespace

YWSTreeData::~YWSTreeData()
{
    // Covers the items still in the tree at the end; removed ones had their picture released by
    // TreeForget.
    for (auto& entry : nodes)
        if (entry.second.image != nullptr)
            entry.second.image->Release();
}

GtkWidget* YWSWindowImpl::BuildTree(bool editable)
{
    auto tree = std::make_shared<YWSTreeData>();
    tree->editableDefault = editable;
    // The column types have to match the kTreeStore indexes: id, text, picture, editable.
    tree->store = gtk_tree_store_new(4, G_TYPE_INT, G_TYPE_STRING, GDK_TYPE_PIXBUF, G_TYPE_BOOLEAN);
    GtkWidget* view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(tree->store));
    // The view holds its own reference, so the store now lives as long as the view does, and
    // tree->store is a borrowed pointer.
    g_object_unref(tree->store);
    GtkTreeViewColumn* column = gtk_tree_view_column_new();
    GtkCellRenderer* picture = gtk_cell_renderer_pixbuf_new();
    gtk_tree_view_column_pack_start(column, picture, FALSE);
    gtk_tree_view_column_add_attribute(column, picture, "pixbuf", kTreeStoreImage);
    GtkCellRenderer* label = gtk_cell_renderer_text_new();
    gtk_tree_view_column_pack_start(column, label, TRUE);
    gtk_tree_view_column_add_attribute(column, label, "text", kTreeStoreText);
    // Bound to a store column, so each row decides for itself whether it can be edited.
    gtk_tree_view_column_add_attribute(column, label, "editable", kTreeStoreEditable);
    g_signal_connect(label, "edited", G_CALLBACK(TreeOnEdited), this);
    g_signal_connect(label, "editing-started", G_CALLBACK(TreeOnEditingStarted), this);
    gtk_tree_view_append_column(GTK_TREE_VIEW(view), column);
    gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(view), FALSE);
    // EditLabel needs the column and the renderer to put the cursor on the label's cell. Both
    // belong to the view.
    tree->column = column;
    tree->label = label;
    // The control is the view, not the scroller around it; the scroller is what the caller places
    // in the client.
    m_control.widget = view;
    m_pTree = tree;
    GtkWidget* outer = YWSMakeListScroller(view, this);
    BuildFromLayout(outer, view);
    return outer;
}

void YWSWindowImpl::BuildPlacedTree(float x, float y, float width, float height)
{
    m_fX = x;
    m_fY = y;
    // New items start out not editable; SetEditable turns it on one by one.
    GtkWidget* outer = BuildTree(false);
    // Sizes are rounded to the nearest pixel and kept at 1 or more: 99.6 becomes 100 and 0.2
    // becomes 1.
    gtk_widget_set_size_request(outer, std::max(1, static_cast<int>(width + 0.5f)),
                                std::max(1, static_cast<int>(height + 0.5f)));
    YWSPutChild(m_pParent->GetClientWidget(), outer, static_cast<int>(x + 0.5f), static_cast<int>(y + 0.5f));
    m_bPlacedControl = true;
    // Its listeners hear the focus come and go (160/2) and its keys.
    ConnectControlInput();
    gtk_widget_show(outer);
}

YOSBOOL YWSWindowSystemImpl::CreateTreeWindow(const wchar_t* name, float x, float y, float width, float height,
                                              uint32_t style, uint32_t flags, YWSWindow* parent, YWSTreeWindow** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    *out = MakeInClient(L"CreateTreeWindow", YWS_KIND_TREE, name, style, flags, parent, [&](YWSWindowImpl* window) {
        window->SetName(name != nullptr ? name : L"");
        window->BuildPlacedTree(x, y, width, height);
    });
    // MakeInClient answering null is the one failure reported here, and the caller's pointer is
    // then null too.
    return *out != nullptr ? 1 : 0;
}

YOSBOOL YWSWindowImpl::InsertItem(uint16_t parent, int32_t position, uint16_t id, const wchar_t* text,
                                  YGSBitmapImage* image)
{
    // Works out the place among the siblings, inserts the row, and only then records the node, so
    // that the node carries the iterator GTK filled in.
    return YWSOnGtkThread(L"InsertItem", [&]() -> YOSBOOL {
        if (!_IsControl(L"InsertItem", YWS_KIND_TREE))
            return 0;
        YWSTreeData* tree = m_pTree.get();
        // Null for an unknown parent, which is refused below before the list is used. An item
        // named as its own parent is refused the same way, since it is not in the tree yet.
        std::vector<uint16_t>* siblings = TreeChildren(tree, parent);
        const wchar_t* refused = nullptr;
        if (id == YWS_ID_NONE || id == YWS_ID_ROOT)
            refused = L"not an item id";
        else if (tree->nodes.count(id) != 0)
            refused = L"the id is in the tree already";
        else if (siblings == nullptr)
            refused = L"no such parent";
        else if (position < YWS_TREE_SORTED)
            refused = L"no such position";
        if (refused != nullptr)
        {
            YDK_LOG(YOS_LOG_ERROR, static_cast<YWSWindow*>(this), L"InsertItem %u under %u on tree %u: %ls",
                    static_cast<unsigned>(id), static_cast<unsigned>(parent), static_cast<unsigned>(m_nId), refused);
            return 0;
        }
        YWSTreeNode node;
        node.parent = parent;
        node.text = text != nullptr ? text : L"";
        node.editable = tree->editableDefault;
        // The default is the end. A position past the end is cut to it, so 7 among 3 siblings
        // becomes 3, and a negative position other than YWS_TREE_SORTED also appends.
        size_t at = siblings->size();
        if (position >= 0)
            at = std::min(at, static_cast<size_t>(position));
        else if (position == YWS_TREE_SORTED)
        {
            at = 0;
            // Equal texts count as before, so a new item goes after its equals: "banana" into
            // apple, Banana, cherry passes the first two and lands at 2. This finds the right
            // place only if the siblings are already in order.
            while (at < siblings->size() && TreeCompare(tree->nodes[(*siblings)[at]].text, node.text) <= 0)
                ++at;
        }
        TreeQuiet quiet(m_control);
        GdkPixbuf* pixbuf = YWSPixbuf(image);
        // A null parent iterator means the top level. For any other parent the node exists,
        // because its children list was found above.
        GtkTreeIter* above = parent == YWS_ID_ROOT ? nullptr : &tree->nodes[parent].iter;
        gtk_tree_store_insert_with_values(tree->store, &node.iter, above, static_cast<gint>(at), kTreeStoreId,
                                          static_cast<gint>(id), kTreeStoreText, YWSShownText(node.text.c_str()).c_str(),
                                          kTreeStoreImage, pixbuf, kTreeStoreEditable, node.editable ? TRUE : FALSE, -1);
        // The store took its own reference to the pixbuf, so ours is dropped.
        if (pixbuf != nullptr)
            g_object_unref(pixbuf);
        // The node keeps the image for TreeItemImage and holds a reference for as long as it does.
        if (image != nullptr)
            image->Retain();
        node.image = image;
        // The same index as in the store, which keeps GetItemChildId in step with the rows shown.
        siblings->insert(siblings->begin() + static_cast<std::ptrdiff_t>(at), id);
        tree->nodes.emplace(id, node);
        return 1;
    });
}

YOSBOOL YWSWindowImpl::TreeDeleteItem(uint16_t id)
{
    return YWSOnGtkThread(L"DeleteItem", [&]() -> YOSBOOL {
        if (!_IsControl(L"DeleteItem", YWS_KIND_TREE))
            return 0;
        YWSTreeData* tree = m_pTree.get();
        YWSTreeNode* node = TreeNode(tree, id);
        // An unknown id is answered with 0 and no log line, unlike the changes made through
        // TreeChange.
        if (node == nullptr)
            return 0;
        TreeQuiet quiet(m_control);
        // A press on the deleted item must not begin a drag later, as OnListMotion would report an
        // id that is gone.
        if (tree->pressItem == id)
            tree->pressed = false;
        if (std::vector<uint16_t>* siblings = TreeChildren(tree, node->parent))
            siblings->erase(std::remove(siblings->begin(), siblings->end(), id), siblings->end());
        // Removing a row moves the iterator on to the next one, so a copy is given. GTK removes
        // the rows below it as well, and TreeForget then does the same for the nodes.
        GtkTreeIter iter = node->iter;
        gtk_tree_store_remove(tree->store, &iter);
        TreeForget(tree, id);
        return 1;
    });
}

YOSBOOL YWSWindowImpl::TreeRemoveAllItems()
{
    return YWSOnGtkThread(L"RemoveAllItems", [&]() -> YOSBOOL {
        if (!_IsControl(L"RemoveAllItems", YWS_KIND_TREE))
            return 0;
        TreeQuiet quiet(m_control);
        gtk_tree_store_clear(m_pTree->store);
        // Forgetting the top items reaches every node through their children. The top list itself
        // is untouched by that and is cleared afterwards.
        for (uint16_t id : std::vector<uint16_t>(m_pTree->top))
            TreeForget(m_pTree.get(), id);
        m_pTree->top.clear();
        m_pTree->pressed = false;
        return 1;
    });
}

uint32_t YWSWindowImpl::TreeItemCount()
{
    return YWSOnGtkThread(L"GetItemCount", [&]() -> uint32_t {
        // Counts items at every level, not just the top ones.
        return _IsControl(L"GetItemCount", YWS_KIND_TREE) ? static_cast<uint32_t>(m_pTree->nodes.size()) : 0;
    });
}

uint16_t YWSWindowImpl::TreeSelection()
{
    return YWSOnGtkThread(L"GetSelection", [&]() -> uint16_t {
        if (!_IsControl(L"GetSelection", YWS_KIND_TREE))
            return YWS_ID_NONE;
        GtkTreeModel* model = nullptr;
        GtkTreeIter iter;
        // Stays YWS_ID_NONE when no row is selected.
        gint id = YWS_ID_NONE;
        if (gtk_tree_selection_get_selected(gtk_tree_view_get_selection(GTK_TREE_VIEW(m_control.widget)), &model, &iter))
            gtk_tree_model_get(model, &iter, kTreeStoreId, &id, -1);
        return static_cast<uint16_t>(id);
    });
}

YOSBOOL YWSWindowImpl::TreeSelect(uint16_t id)
{
    return YWSOnGtkThread(L"SetSelection", [&]() -> YOSBOOL {
        if (!_IsControl(L"SetSelection", YWS_KIND_TREE))
            return 0;
        GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(m_control.widget));
        TreeQuiet quiet(m_control);
        // YWS_ID_NONE clears the selection and succeeds; any other id the tree lacks fails and
        // leaves the selection alone.
        if (id == YWS_ID_NONE)
        {
            gtk_tree_selection_unselect_all(selection);
            return 1;
        }
        YWSTreeNode* node = TreeNode(m_pTree.get(), id);
        if (node == nullptr)
            return 0;
        // Has to come before the selection: GTK ignores a request to select a row inside a
        // collapsed parent.
        TreeReveal(m_control.widget, m_pTree.get(), node);
        gtk_tree_selection_select_iter(selection, &node->iter);
        GtkTreePath* path = TreePath(m_pTree.get(), node);
        gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(m_control.widget), path, nullptr, FALSE, 0, 0);
        gtk_tree_path_free(path);
        return 1;
    });
}

YOSBOOL YWSWindowImpl::TreeItemText(uint16_t id, YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return YWSOnGtkThread(L"GetItemText", [&]() -> YOSBOOL {
        if (!_IsControl(L"GetItemText", YWS_KIND_TREE) || g_oObjectFactory.IsNull())
            return 0;
        YWSTreeNode* node = TreeNode(m_pTree.get(), id);
        // The text comes from the node, as it was given. The store holds what YWSShownText made of
        // it, which may differ.
        return node != nullptr && g_oObjectFactory->CreateString(node->text.c_str(), out) ? 1 : 0;
    });
}

YOSBOOL YWSWindowImpl::TreeItemImage(uint16_t id, YGSBitmapImage** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return YWSOnGtkThread(L"GetItemImage", [&]() -> YOSBOOL {
        if (!_IsControl(L"GetItemImage", YWS_KIND_TREE))
            return 0;
        YWSTreeNode* node = TreeNode(m_pTree.get(), id);
        // An item without a picture and an unknown id both answer 0 with a null pointer.
        if (node == nullptr || node->image == nullptr)
            return 0;
        // The caller gets a reference of its own and has to release it.
        node->image->Retain();
        *out = node->image;
        return 1;
    });
}

uint32_t YWSWindowImpl::GetItemChildCount(uint16_t parent)
{
    return YWSOnGtkThread(L"GetItemChildCount", [&]() -> uint32_t {
        if (!_IsControl(L"GetItemChildCount", YWS_KIND_TREE))
            return 0;
        const std::vector<uint16_t>* children = TreeChildren(m_pTree.get(), parent);
        // An unknown parent answers 0, the same as an item without children.
        return children != nullptr ? static_cast<uint32_t>(children->size()) : 0;
    });
}

uint16_t YWSWindowImpl::GetItemChildId(uint16_t parent, uint32_t index)
{
    return YWSOnGtkThread(L"GetItemChildId", [&]() -> uint16_t {
        if (!_IsControl(L"GetItemChildId", YWS_KIND_TREE))
            return YWS_ID_NONE;
        const std::vector<uint16_t>* children = TreeChildren(m_pTree.get(), parent);
        // An index at or past the end answers YWS_ID_NONE, so a caller can walk the children until
        // it sees that value.
        return children != nullptr && index < children->size() ? (*children)[index] : YWS_ID_NONE;
    });
}

uint16_t YWSWindowImpl::GetItemParent(uint16_t id)
{
    return YWSOnGtkThread(L"GetItemParent", [&]() -> uint16_t {
        if (!_IsControl(L"GetItemParent", YWS_KIND_TREE))
            return YWS_ID_NONE;
        const YWSTreeNode* node = TreeNode(m_pTree.get(), id);
        // A top item answers YWS_ID_ROOT, which sets it apart from an unknown id.
        return node != nullptr ? node->parent : YWS_ID_NONE;
    });
}

namespace
{
// Runs the change on the item's node with the tree quiet; false (a
// level-2 line) for an id the tree lacks.
YOSBOOL TreeChange(YWSWindowImpl* window, YWSTreeData* tree, YWSControlData& control, const wchar_t* operation,
                   uint16_t id, const std::function<bool(YWSTreeNode&)>& change)
{
    YWSTreeNode* node = TreeNode(tree, id);
    if (node == nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YWSWindow*>(window), L"%ls: no item %u in tree %u", operation,
                static_cast<unsigned>(id), static_cast<unsigned>(window->GetId()));
        return 0;
    }
    // Held until the change has returned, so signals GTK sends during it fall in the quiet time.
    TreeQuiet quiet(control);
    return change(*node) ? 1 : 0;
}
} // namespace

YOSBOOL YWSWindowImpl::TreeSetItemText(uint16_t id, const wchar_t* text)
{
    return YWSOnGtkThread(L"SetItemText", [&]() -> YOSBOOL {
        if (!_IsControl(L"SetItemText", YWS_KIND_TREE))
            return 0;
        return TreeChange(this, m_pTree.get(), m_control, L"SetItemText", id, [&](YWSTreeNode& node) {
            node.text = text != nullptr ? text : L"";
            gtk_tree_store_set(m_pTree->store, &node.iter, kTreeStoreText, YWSShownText(node.text.c_str()).c_str(), -1);
            return true;
        });
    });
}

YOSBOOL YWSWindowImpl::TreeSetItemImage(uint16_t id, YGSBitmapImage* image)
{
    return YWSOnGtkThread(L"SetItemImage", [&]() -> YOSBOOL {
        if (!_IsControl(L"SetItemImage", YWS_KIND_TREE))
            return 0;
        return TreeChange(this, m_pTree.get(), m_control, L"SetItemImage", id, [&](YWSTreeNode& node) {
            // The new image is retained before the old one is released. If both are the same
            // object, the other order could drop its last reference.
            if (image != nullptr)
                image->Retain();
            if (node.image != nullptr)
                node.image->Release();
            node.image = image;
            GdkPixbuf* pixbuf = YWSPixbuf(image);
            // A null pixbuf empties the cell, so a null image takes the picture away.
            gtk_tree_store_set(m_pTree->store, &node.iter, kTreeStoreImage, pixbuf, -1);
            if (pixbuf != nullptr)
                g_object_unref(pixbuf);
            return true;
        });
    });
}

YOSBOOL YWSWindowImpl::Expand(uint16_t id, YOSBOOL expand)
{
    return YWSOnGtkThread(L"Expand", [&]() -> YOSBOOL {
        if (!_IsControl(L"Expand", YWS_KIND_TREE))
            return 0;
        return TreeChange(this, m_pTree.get(), m_control, L"Expand", id, [&](YWSTreeNode& node) {
            GtkTreePath* path = TreePath(m_pTree.get(), &node);
            // Expanding also opens every row above the item, while collapsing closes just this
            // one. The answer is 1 even for an item without children, where there is nothing to
            // open.
            if (expand != 0)
                gtk_tree_view_expand_to_path(GTK_TREE_VIEW(m_control.widget), path);
            else
                gtk_tree_view_collapse_row(GTK_TREE_VIEW(m_control.widget), path);
            gtk_tree_path_free(path);
            return true;
        });
    });
}

YOSBOOL YWSWindowImpl::IsExpanded(uint16_t id)
{
    return YWSOnGtkThread(L"IsExpanded", [&]() -> YOSBOOL {
        if (!_IsControl(L"IsExpanded", YWS_KIND_TREE))
            return 0;
        YWSTreeNode* node = TreeNode(m_pTree.get(), id);
        if (node == nullptr)
            return 0;
        GtkTreePath* path = TreePath(m_pTree.get(), node);
        const gboolean expanded = gtk_tree_view_row_expanded(GTK_TREE_VIEW(m_control.widget), path);
        gtk_tree_path_free(path);
        return expanded ? 1 : 0;
    });
}

YOSBOOL YWSWindowImpl::SetEditable(uint16_t id, YOSBOOL editable)
{
    return YWSOnGtkThread(L"SetEditable", [&]() -> YOSBOOL {
        if (!_IsControl(L"SetEditable", YWS_KIND_TREE))
            return 0;
        return TreeChange(this, m_pTree.get(), m_control, L"SetEditable", id, [&](YWSTreeNode& node) {
            node.editable = editable != 0;
            // The label renderer reads this column, so the change counts from the next attempt to
            // edit.
            gtk_tree_store_set(m_pTree->store, &node.iter, kTreeStoreEditable, node.editable ? TRUE : FALSE, -1);
            return true;
        });
    });
}

YOSBOOL YWSWindowImpl::EditLabel(uint16_t id)
{
    return YWSOnGtkThread(L"EditLabel", [&]() -> YOSBOOL {
        if (!_IsControl(L"EditLabel", YWS_KIND_TREE))
            return 0;
        return TreeChange(this, m_pTree.get(), m_control, L"EditLabel", id, [&](YWSTreeNode& node) {
            // The node's own flag is tested first, so the log names the right reason: an editable
            // item that fails here fails because the view is not realized.
            if (!node.editable || !gtk_widget_get_realized(m_control.widget))
            {
                YDK_LOG(YOS_LOG_ERROR, static_cast<YWSWindow*>(this), L"EditLabel: item %u of tree %u %ls",
                        static_cast<unsigned>(id),
                        static_cast<unsigned>(m_nId), node.editable ? L"is not shown" : L"is not editable");
                return false;
            }
            TreeReveal(m_control.widget, m_pTree.get(), &node);
            GtkTreePath* path = TreePath(m_pTree.get(), &node);
            // Cleared first, because setting the cursor with editing on sends "editing-started"
            // before it returns, and OnTreeEditingStarted sets the flag then. What is returned is
            // thus whether an editor really opened.
            m_pTree->editingStarted = false;
            gtk_widget_grab_focus(m_control.widget);
            gtk_tree_view_set_cursor_on_cell(GTK_TREE_VIEW(m_control.widget), path, m_pTree->column, m_pTree->label,
                                             TRUE);
            gtk_tree_path_free(path);
            return m_pTree->editingStarted;
        });
    });
}

void YWSWindowImpl::OnTreeEditingStarted()
{
    if (m_pTree)
        m_pTree->editingStarted = true;
}

void YWSWindowImpl::OnTreeEdited(const char* path, const char* text)
{
    YWSTreeData* tree = m_pTree.get();
    if (tree == nullptr || m_bClosing || path == nullptr)
        return;
    GtkTreePath* where = gtk_tree_path_new_from_string(path);
    // The path is turned into an id at once, since an id still names the item after a listener has
    // moved rows about, and a path might not.
    const uint16_t id = TreeIdOfPath(tree, where);
    if (where != nullptr)
        gtk_tree_path_free(where);
    if (TreeNode(tree, id) == nullptr)
        return;
    const std::wstring edited = YDKFromUTF8(text != nullptr ? text : "");
    // The edit is refused unless a listener sets this to 1. The record points at this local and at
    // the edited text, so both are good only until this method returns.
    uint8_t accept = 0;
    YWS_EVENT_RECORD record = YWSMakeEventRecord(m_pSystem->GetEventType(), YWS_GROUP_LIST, 1, this);
    record.label.item = id;
    record.label.text = edited.c_str();
    record.label.accept = &accept;
    // A listener may let go of the window during the dispatch; this reference keeps it alive for
    // the tests that follow.
    Retain();
    DispatchUserRecord(record);
    // A listener may have removed the item, or the tree, meanwhile.
    if (accept == 1 && !m_bClosing && m_pTree.get() == tree)
        if (YWSTreeNode* node = TreeNode(tree, id))
        {
            node->text = edited;
            gtk_tree_store_set(tree->store, &node->iter, kTreeStoreText, YWSShownText(edited.c_str()).c_str(), -1);
        }
    Release();
}

int YWSWindowImpl::OnListMotion(GdkEventMotion* event)
{
    YWSTreeData* tree = m_pTree.get();
    GtkWidget* view = m_control.widget;
    // The coordinates count from the view's bin window, so motion in any other window of the view
    // is passed over.
    if (tree == nullptr || view == nullptr || m_bClosing || !tree->pressed ||
        event->window != gtk_tree_view_get_bin_window(GTK_TREE_VIEW(view)))
        return FALSE;
    // The button went up without the press being cleared, so the press is over.
    if ((event->state & GDK_BUTTON1_MASK) == 0)
    {
        tree->pressed = false;
        return FALSE;
    }
    // Movement has to exceed GTK's drag threshold on one axis. With a threshold of 8 and a press
    // at (10, 10), (15, 12) is still a click and (20, 12) starts the drag.
    if (!gtk_drag_check_threshold(view, tree->pressX, tree->pressY, static_cast<gint>(event->x),
                                  static_cast<gint>(event->y)))
        return FALSE;
    // Once a press: the listener runs the drag from here.
    tree->pressed = false;
    YWS_EVENT_RECORD record = YWSMakeEventRecord(m_pSystem->GetEventType(), YWS_GROUP_LIST, 2, this);
    record.value.value = tree->pressItem;
    Retain();
    DispatchUserRecord(record);
    Release();
    // The event is never claimed, so GTK goes on to handle the motion itself. The tree is not
    // touched after the dispatch, as a listener may have removed it.
    return FALSE;
}

uint16_t YWSWindowImpl::GetItemAt(float x, float y)
{
    return YWSOnGtkThread(L"GetItemAt", [&]() -> uint16_t {
        if (!_IsControl(L"GetItemAt", YWS_KIND_TREE))
            return YWS_ID_NONE;
        // A point with no row under it gives a null path and so YWS_ID_NONE.
        GtkTreePath* path = YWSListPathAt(m_control.widget, x, y);
        const uint16_t id = path != nullptr ? TreeIdOfPath(m_pTree.get(), path) : YWS_ID_NONE;
        if (path != nullptr)
            gtk_tree_path_free(path);
        return id;
    });
}

uint16_t YWSWindowImpl::DropItemAt(float x, float y, uint32_t code)
{
    // Unlike GetItemAt this makes its GTK calls directly, so it has to be called on the GTK
    // thread.
    YWSTreeData* tree = m_pTree.get();
    GtkWidget* view = m_control.widget;
    if (tree == nullptr || view == nullptr || m_bClosing || code > 3)
        return YWS_ID_NONE;
    // Codes 0 and 1 look up the row and mark it as the target. Code 3 looks it up but clears the
    // mark, and code 2 clears the mark and answers YWS_ID_NONE.
    GtkTreePath* path = code <= 1 || code == 3 ? YWSListPathAt(view, x, y) : nullptr;
    const uint16_t id = path != nullptr ? TreeIdOfPath(tree, path) : YWS_ID_NONE;
    // The row under a drag over the tree shows as the drop's target.
    gtk_tree_view_set_drag_dest_row(GTK_TREE_VIEW(view), code <= 1 ? path : nullptr, GTK_TREE_VIEW_DROP_INTO_OR_AFTER);
    if (path != nullptr)
        gtk_tree_path_free(path);
    return id;
}
