// Controls that move within their layout: the record of a control's place
// in its box, taking it out (it waits hidden in a box of the layout that
// never shows) and putting it after another control or back at its place.
#include <gtk/gtk.h>

#include <map>

#include "YDKGlobals.h"
#include "YWSThreadRule.h"
#include "YWSWindowImpl.h"
#include "YWSWindowSystemImpl.h"

namespace
{
// Boxes carry their number within the layout once a record names them.
constexpr const char* kMovesBoxNumber = "yws-layout-box";
} // namespace

// Per-layout record behind the moves. It does not exist until GetControlLayout first numbers a
// box, and RemoveControl relies on that call having made it. A control has an entry in out from
// RemoveControl until InsertControl puts it back. The entry keeps the place it left, because its
// parent widget is then the waiting box and no longer tells.
struct YWSMovesData
{
    struct Out
    {
        YWS_CONTROL_LAYOUT record{};
        // The widget's own visible flag before RemoveControl hid it, so that a control hidden
        // beforehand stays hidden when put back.
        bool shown = false;
    };
    GtkWidget* waiting = nullptr; // the box that never shows, in the layout's content
    // Starts at 1 because a box without a number reads as 0 from g_object_get_data.
    uint32_t nextBox = 1;
    std::map<uint16_t, Out> out; // controls taken out, by id
};

namespace
{
// Searches depth first, the root included, and stops at the first match. Null means that no box
// under the root carries the number, for instance because the box has been destroyed and its
// number with it.
GtkWidget* MovesFindBox(GtkWidget* root, uint32_t number)
{
    if (root == nullptr || !GTK_IS_CONTAINER(root))
        return nullptr;
    if (GTK_IS_BOX(root) && GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(root), kMovesBoxNumber)) == number)
        return root;
    GtkWidget* found = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(root));
    for (GList* item = children; item != nullptr && found == nullptr; item = item->next)
        found = MovesFindBox(GTK_WIDGET(item->data), number);
    // GTK hands over the list but not the widgets in it, so only the list is freed.
    g_list_free(children);
    return found;
}

// Packs the widget into the box at the position as the record says.
void MovesPack(GtkWidget* box, GtkWidget* widget, const YWS_CONTROL_LAYOUT& record, int position)
{
    const gboolean expand = (record.packing & YWS_PACK_EXPAND) != 0 ? TRUE : FALSE;
    const gboolean fill = (record.packing & YWS_PACK_FILL) != 0 ? TRUE : FALSE;
    const guint padding = record.padding <= 1000 ? record.padding : 1000;
    if ((record.packing & YWS_PACK_END) != 0)
        gtk_box_pack_end(GTK_BOX(box), widget, expand, fill, padding);
    else
        gtk_box_pack_start(GTK_BOX(box), widget, expand, fill, padding);
    // Packing appends the widget as the last child, so its place is set afterwards. A position
    // past the end leaves it last: 7 in a box of three children gives the end.
    gtk_box_reorder_child(GTK_BOX(box), widget, position);
}
} // namespace

namespace ywsmoves
{
// The layout's control behind the interface; null (a level-2 line) for
// another window.
YWSWindowImpl* Control(YWSWindowImpl* layout, const std::vector<YWSWindowImpl*>& children, YWSWindow* control,
                       const wchar_t* operation, uint16_t id = YWS_ID_NONE)
{
    // A given interface is matched by pointer alone. The id counts only when there is no
    // interface, as in InsertControl, which knows the control just by its record.
    YWSWindowImpl* found = YWSWindowImpl::From(control);
    for (YWSWindowImpl* child : children)
        if (!child->IsDead() && (child == found || (found == nullptr && id != YWS_ID_NONE && child->GetId() == id)))
            return child;
    YDK_LOG(YOS_LOG_ERROR, static_cast<YWSWindow*>(layout), L"%ls: window %u is no control of layout %u", operation,
            static_cast<unsigned>(found != nullptr ? found->GetId() : id), static_cast<unsigned>(layout->GetId()));
    return nullptr;
}
} // namespace ywsmoves

YOSBOOL YWSWindowImpl::GetControlLayout(YWSWindow* control, YWS_CONTROL_LAYOUT* out)
{
    if (out == nullptr)
        return 0;
    return YWSOnGtkThread(L"GetControlLayout", [&]() -> YOSBOOL {
        if (!_Usable(L"GetControlLayout") || !(_IsLayoutTop() || m_nKind == YWS_KIND_PANEL))
            return 0;
        YWSWindowImpl* child = ywsmoves::Control(this, m_children, control, L"GetControlLayout");
        if (child == nullptr)
            return 0;
        // A control already taken out answers with its saved record. Reading the widgets here
        // would describe the waiting box instead of the place to return to.
        if (m_pMoves)
        {
            const auto taken = m_pMoves->out.find(child->GetId());
            if (taken != m_pMoves->out.end())
            {
                *out = taken->second.record;
                return 1;
            }
        }
        GtkWidget* outer = child->m_pOuter;
        GtkWidget* box = outer != nullptr ? gtk_widget_get_parent(outer) : nullptr;
        if (box == nullptr || !GTK_IS_BOX(box) || m_pClient == nullptr ||
            (box != m_pClient && !gtk_widget_is_ancestor(box, m_pClient)))
        {
            YDK_LOG(YOS_LOG_ERROR, static_cast<YWSWindow*>(this), L"GetControlLayout: control %u of layout %u is in no box",
                    static_cast<unsigned>(child->GetId()), static_cast<unsigned>(m_nId));
            return 0;
        }
        if (!m_pMoves)
            m_pMoves = std::make_shared<YWSMovesData>();
        // The number stays on the box widget, so controls of one box share it and older records
        // keep finding it. The first box asked about gets 1, the next new one 2.
        uint32_t number = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(box), kMovesBoxNumber));
        if (number == 0)
        {
            number = m_pMoves->nextBox++;
            g_object_set_data(G_OBJECT(box), kMovesBoxNumber, GUINT_TO_POINTER(number));
        }
        gboolean expand = FALSE;
        gboolean fill = FALSE;
        guint padding = 0;
        GtkPackType pack = GTK_PACK_START;
        gtk_box_query_child_packing(GTK_BOX(box), outer, &expand, &fill, &padding, &pack);
        gint position = 0;
        // The position counts hidden children too, and is a snapshot. With A, B, C, taking out A
        // and then B records 0 for both; putting back B and then A restores A, B, C, while A first
        // and then B gives B, A, C.
        gtk_container_child_get(GTK_CONTAINER(box), outer, "position", &position, nullptr);
        *out = YWS_CONTROL_LAYOUT{};
        out->size = sizeof(YWS_CONTROL_LAYOUT);
        out->layout = m_nId;
        out->control = child->GetId();
        out->box = number;
        out->position = static_cast<uint32_t>(position);
        out->packing = (expand ? YWS_PACK_EXPAND : 0) | (fill ? YWS_PACK_FILL : 0) | (pack == GTK_PACK_END ? YWS_PACK_END : 0);
        out->padding = padding;
        return 1;
    });
}

YOSBOOL YWSWindowImpl::RemoveControl(YWSWindow* control)
{
    return YWSOnGtkThread(L"RemoveControl", [&]() -> YOSBOOL {
        if (!_Usable(L"RemoveControl") || !(_IsLayoutTop() || m_nKind == YWS_KIND_PANEL))
            return 0;
        if (m_bOwnerPlaced || m_pClient == nullptr || !GTK_IS_BOX(m_pClient))
        {
            YDK_LOG(YOS_LOG_ERROR, static_cast<YWSWindow*>(this), L"RemoveControl: layout %u %ls",
                    static_cast<unsigned>(m_nId), m_bOwnerPlaced ? L"is placed by its owner" : L"has no boxes");
            return 0;
        }
        YWSWindowImpl* child = ywsmoves::Control(this, m_children, control, L"RemoveControl");
        if (child == nullptr)
            return 0;
        // Taking a control out twice succeeds and changes nothing. A second pass would save shown
        // as false, since the widget is hidden by then, and InsertControl would leave it hidden.
        if (m_pMoves && m_pMoves->out.count(child->GetId()) != 0)
            return 1;
        YWS_CONTROL_LAYOUT record{};
        if (!GetControlLayout(child, &record))
            return 0;
        if (m_pMoves->waiting == nullptr)
        {
            m_pMoves->waiting = gtk_vbox_new(FALSE, 0);
            // Keeps gtk_widget_show_all on the layout from revealing the controls that wait here.
            gtk_widget_set_no_show_all(m_pMoves->waiting, TRUE);
            gtk_box_pack_end(GTK_BOX(m_pClient), m_pMoves->waiting, FALSE, FALSE, 0);
        }
        GtkWidget* outer = child->m_pOuter;
        // The visible flag has to be read before the hide below.
        m_pMoves->out[child->GetId()] = YWSMovesData::Out{record, gtk_widget_get_visible(outer) != FALSE};
        gtk_widget_hide(outer);
        // The parent's reference may be the last one, and gtk_container_remove drops it. This one
        // keeps the widget alive until the waiting box holds it.
        g_object_ref(outer);
        gtk_container_remove(GTK_CONTAINER(gtk_widget_get_parent(outer)), outer);
        gtk_box_pack_start(GTK_BOX(m_pMoves->waiting), outer, FALSE, FALSE, 0);
        g_object_unref(outer);
        return 1;
    });
}

YOSBOOL YWSWindowImpl::InsertControl(const YWS_CONTROL_LAYOUT* record, YWSWindow* after)
{
    return YWSOnGtkThread(L"InsertControl", [&]() -> YOSBOOL {
        if (!_Usable(L"InsertControl") || !(_IsLayoutTop() || m_nKind == YWS_KIND_PANEL))
            return 0;
        const wchar_t* refused = nullptr;
        if (m_bOwnerPlaced || m_pClient == nullptr)
            refused = L"the layout is placed by its owner";
        else if (record == nullptr || record->size < sizeof(YWS_CONTROL_LAYOUT))
            refused = L"no record";
        else if (record->layout != m_nId)
            refused = L"the record is of another layout";
        if (refused != nullptr)
        {
            YDK_LOG(YOS_LOG_ERROR, static_cast<YWSWindow*>(this), L"InsertControl on layout %u: %ls",
                    static_cast<unsigned>(m_nId), refused);
            return 0;
        }
        YWSWindowImpl* child = ywsmoves::Control(this, m_children, nullptr, L"InsertControl", record->control);
        YWSWindowImpl* anchor = after != nullptr ? ywsmoves::Control(this, m_children, after, L"InsertControl") : nullptr;
        if (child == nullptr || child->m_pOuter == nullptr || (after != nullptr && (anchor == nullptr || anchor == child)))
            return 0;
        GtkWidget* outer = child->m_pOuter;
        GtkWidget* box = nullptr;
        if (anchor != nullptr)
        {
            // With an anchor, its box and position win, and the record supplies only the packing
            // flags and padding. An anchor that is itself taken out has the waiting box as parent
            // and is refused.
            box = anchor->m_pOuter != nullptr ? gtk_widget_get_parent(anchor->m_pOuter) : nullptr;
            if (m_pMoves && box == m_pMoves->waiting)
                box = nullptr;
        }
        else
            box = MovesFindBox(m_pClient, record->box);
        // The box must be one of this layout's, and not inside the control itself.
        if (box == nullptr || !GTK_IS_BOX(box) || (box != m_pClient && !gtk_widget_is_ancestor(box, m_pClient)) ||
            box == outer || gtk_widget_is_ancestor(box, outer))
        {
            YDK_LOG(YOS_LOG_ERROR, static_cast<YWSWindow*>(this), L"InsertControl on layout %u: no box to put control %u in",
                    static_cast<unsigned>(m_nId), static_cast<unsigned>(child->GetId()));
            return 0;
        }
        // The control leaves its old box before the anchor's position is read, as leaving may
        // shift the anchor. Moving A after B in A, B, C, D: B is then at 0, so A goes to 1, giving
        // B, A, C, D. Reading first would give 2 and B, C, A, D.
        g_object_ref(outer);
        if (GtkWidget* old = gtk_widget_get_parent(outer))
            gtk_container_remove(GTK_CONTAINER(old), outer);
        // Capped before the cast, since a huge value could turn negative.
        gint position = static_cast<gint>(record->position > 10000 ? 10000 : record->position);
        if (anchor != nullptr)
        {
            gtk_container_child_get(GTK_CONTAINER(box), anchor->m_pOuter, "position", &position, nullptr);
            ++position;
        }
        MovesPack(box, outer, *record, position);
        g_object_unref(outer);
        // A control that was never taken out has no entry: it has simply moved, and its visibility
        // is untouched. Dropping the entry makes GetControlLayout read the live place again.
        if (m_pMoves)
        {
            const auto taken = m_pMoves->out.find(child->GetId());
            if (taken != m_pMoves->out.end())
            {
                if (taken->second.shown)
                    gtk_widget_show(outer);
                m_pMoves->out.erase(taken);
            }
        }
        return 1;
    });
}

YOSBOOL YWSWindowImpl::UpdateLayout(uint32_t now)
{
    return YWSOnGtkThread(L"UpdateLayout", [&]() -> YOSBOOL {
        if (!_Usable(L"UpdateLayout") || !(_IsLayoutTop() || m_nKind == YWS_KIND_PANEL) || m_pClient == nullptr)
            return 0;
        // This only queues the work, and GTK does it later from its main loop.
        gtk_widget_queue_resize(m_pClient);
        GtkWidget* top = gtk_widget_get_toplevel(m_pOuter);
        // Sizes are settled before returning only under a visible window. A panel not yet placed
        // in one has some other widget as its topmost parent, and the queued resize has to do.
        if (now != 0 && top != nullptr && GTK_IS_WINDOW(top) && gtk_widget_get_visible(top))
            gtk_container_check_resize(GTK_CONTAINER(top));
        return 1;
    });
}
