// Drag and drop between windows of this and other programs (XDND through
// GTK 2). A drag runs in a nested main loop until GTK ends it; a drop target
// hears enter, over, leave and drop, and answers an effect. Within this
// process the target reads the source's own data object (no round trip).
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <memory>

#include "YDKGlobals.h"
#include "YWSDataObjectImpl.h"
#include "YWSSelectionReader.h"
#include "YWSThreadRule.h"
#include "YWSWindowImpl.h"
#include "YWSWindowSystemImpl.h"

namespace
{
// Runs both ends of a drag. DoDragDrop publishes a DragRun through g_drag, starts GTK's drag and
// waits in a nested loop until drag-end, while the source handlers and a feedback tick update that
// run. EnableDragDrop hangs a DropTarget on the client widget; its motion, leave and drop handlers
// turn GTK signals into events through DeliverDrop and pass the listener's effect back to GTK. A
// listener that reads foreign data enters a second nested loop, which OnTargetDataReceived or a
// watch tick ends. Listeners can therefore run inside either loop, so objects used afterwards are
// retained or checked first.
constexpr int kDropReadMilliseconds = 10000;

// The one drag of this process.
struct DragRun
{
    YWSWindowSystemImpl* system = nullptr;
    YWSWindowImpl* source = nullptr;
    YWSDataObjectImpl* data = nullptr;
    GdkDragContext* context = nullptr;
    GMainLoop* loop = nullptr;
    uint32_t allowed = 0;
    bool failed = false;
    bool deleted = false;
    // All bits set is none of the effects EffectOf answers, so the first tick always differs and
    // is reported, even when no target accepts yet.
    uint32_t lastAction = 0xFFFFFFFF;
    // The effect a target of this process answered on the drop.
    int32_t localEffect = -1;
};
// Points at a DragRun on DoDragDrop's stack and is null outside that call, which is why the source
// handlers test it first.
DragRun* g_drag = nullptr;

// Whether a drop target's context is this process's own drag. GTK gives
// the target a context of its own, whose source window is the drag's.
bool IsOwnDrag(GdkDragContext* context)
{
    // The context stays null until gtk_drag_begin has returned, so a run that is still starting
    // matches nothing.
    if (g_drag == nullptr || g_drag->context == nullptr || context == nullptr)
        return false;
    if (g_drag->context == context)
        return true;
    // Two contexts of one drag are matched by the X id of their source windows, not by pointer.
    GdkWindow* ours = gdk_drag_context_get_source_window(g_drag->context);
    GdkWindow* theirs = gdk_drag_context_get_source_window(context);
    return ours != nullptr && theirs != nullptr && GDK_WINDOW_XID(ours) == GDK_WINDOW_XID(theirs);
}

uint32_t EffectOf(GdkDragAction action)
{
    // Move wins when both bits are set, so this suits a chosen action; AllowedOf is the one that
    // keeps both bits of a mask.
    if (action & GDK_ACTION_MOVE)
        return YWS_DROP_MOVE;
    if (action & GDK_ACTION_COPY)
        return YWS_DROP_COPY;
    return YWS_DROP_NONE;
}

uint32_t AllowedOf(GdkDragAction actions)
{
    return ((actions & GDK_ACTION_COPY) ? YWS_DROP_COPY : 0) | ((actions & GDK_ACTION_MOVE) ? YWS_DROP_MOVE : 0);
}

// Takes a single effect: a mask holding both copy and move equals neither and yields 0.
GdkDragAction ActionOf(uint32_t effect)
{
    return effect == YWS_DROP_MOVE ? GDK_ACTION_MOVE : effect == YWS_DROP_COPY ? GDK_ACTION_COPY
                                                                                : static_cast<GdkDragAction>(0);
}

// 208/n to the window's listeners; answers the effect a listener set,
// counted only when it lies in the allowed mask.
uint32_t DeliverDrop(YWSWindowImpl* window, uint32_t eventType, uint32_t code, float x, float y, YWSDataObject* data,
                     uint32_t allowed, uint32_t effect)
{
    // The codes used here are 0 enter, 1 over, 2 leave and 3 drop for a target, and 4 for feedback
    // to the source.
    YWS_EVENT_RECORD record = YWSMakeEventRecord(eventType, YWS_GROUP_DROP, code, window);
    record.drop.mouse.button = YWS_BUTTON_LEFT;
    record.drop.mouse.x = x;
    record.drop.mouse.y = y;
    record.drop.mouse.input = YWS_INPUT_INFO_MOUSE;
    record.drop.data = YWSReference(data);
    record.drop.allowed = allowed;
    // Listeners write straight into this function's own parameter, so the value passed in is the
    // answer when nobody sets one, and the pointer is good only until this call returns.
    record.drop.effect = &effect;
    record.drop.item = window->DropItemAt(x, y, code);
    window->Dispatch(record);
    // An answer with both bits set is neither value and counts as none. Below, a move answered
    // where only copy is allowed becomes none too.
    if (effect != YWS_DROP_COPY && effect != YWS_DROP_MOVE)
        return YWS_DROP_NONE;
    return (effect & allowed) != 0 ? effect : YWS_DROP_NONE;
}

void OnSourceDataGet(GtkWidget*, GdkDragContext*, GtkSelectionData* selection, guint info, guint, gpointer)
{
    // DoDragDrop registers each target name with its format as the info number, so info arrives
    // here as the format to supply.
    if (g_drag != nullptr)
        g_drag->data->OnSelectionGet(selection, info);
}

void OnSourceEnd(GtkWidget*, GdkDragContext*, gpointer)
{
    if (g_drag != nullptr && g_drag->loop != nullptr)
        g_main_loop_quit(g_drag->loop);
}

gboolean OnSourceFailed(GtkWidget*, GdkDragContext*, GtkDragResult, gpointer)
{
    if (g_drag != nullptr)
        g_drag->failed = true;
    // FALSE leaves GTK's own handling of a failed drag in place; drag-end still follows and ends
    // the loop.
    return FALSE;
}

void OnSourceDelete(GtkWidget*, GdkDragContext*, gpointer)
{
    // GTK asks for this when the target finished with its delete flag set, which DoDragDrop reads
    // as a move.
    if (g_drag != nullptr)
        g_drag->deleted = true;
}

// Tells the source's listeners the effect the current target answers.
gboolean OnFeedbackTick(gpointer)
{
    if (g_drag == nullptr || g_drag->context == nullptr)
        return FALSE;
    const uint32_t effect = EffectOf(g_drag->context->action);
    // The tick runs every 30 ms but speaks only on a change: copy, copy, move gives two events.
    if (effect != g_drag->lastAction && !g_drag->source->IsDead())
    {
        g_drag->lastAction = effect;
        // The effect goes in as information for the source; whatever its listeners answer is
        // ignored.
        DeliverDrop(g_drag->source, g_drag->system->GetEventType(), 4, 0, 0, g_drag->data, g_drag->allowed, effect);
    }
    return TRUE;
}

// A drop target's state, kept on its client widget.
struct DropTarget
{
    YWSWindowImpl* window = nullptr; // not retained: the state dies with the widget
    YWSWindowSystemImpl* system = nullptr;
    // False once the state is gone: a drop's data object kept by a listener
    // then reads nothing.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    bool inside = false;
    // Id of the idle source that will deliver the leave; 0 when none waits.
    guint pendingLeave = 0;
    YWSDataObjectImpl* data = nullptr; // the drop's data object while a drag is over the window
    // Compared by pointer to tell whether a signal or a read still belongs to the same drag.
    GdkDragContext* context = nullptr;
    guint time = 0;
    // A read of another program's drop data.
    bool reading = false;
    // Answered means GTK called back at all, received means it brought data. A refusal sets the
    // first without the second, and the read then tries the next target name.
    bool answered = false;
    bool received = false;
    // The drag whose read was given up unanswered: GTK keeps waiting for it
    // and would hold every later read of that drag behind it.
    GdkDragContext* abandoned = nullptr;
    std::string bytes;
    GMainLoop* readLoop = nullptr;
    std::vector<gulong> handlers;

    void DropData()
    {
        // A listener may still hold its own reference; clearing the context below makes reads
        // through such an object fail from then on.
        if (data != nullptr)
            data->Release();
        data = nullptr;
        context = nullptr;
    }
};

const char kDropTargetKey[] = "yws-drop-target";

void FreeDropTarget(gpointer data)
{
    DropTarget* target = static_cast<DropTarget*>(data);
    // The idle callback holds a bare pointer to this state and must not run after the delete.
    if (target->pendingLeave != 0)
        g_source_remove(target->pendingLeave);
    *target->alive = false;
    target->DropData();
    delete target;
}

// The deadline is checked at this pace, so a read due to end at 10000 ms may last about 10100 ms.
constexpr int kDropReadTickMilliseconds = 100;

// Ends a drop read at its deadline, or at once when the drag's source has
// gone (nobody owns the drag selection any more): nothing can come then.
struct DropReadWatch
{
    GMainLoop* loop;
    // In microseconds of the monotonic clock, so a change of the wall clock does not move it.
    gint64 deadline;
    bool sourceGone = false;
};

gboolean OnDropReadTick(gpointer data)
{
    DropReadWatch* watch = static_cast<DropReadWatch*>(data);
    watch->sourceGone = !ywsselection::HasOwner("XdndSelection");
    if (watch->sourceGone || g_get_monotonic_time() >= watch->deadline)
        g_main_loop_quit(watch->loop);
    // The tick stays installed even after quitting the loop, because the reader removes it by id.
    return TRUE;
}

// The drop's data object: the source's own in this process, else one that
// reads the drag's data from the other program.
YWSDataObjectImpl* DropDataFor(DropTarget* target, GtkWidget* widget, GdkDragContext* context)
{
    if (IsOwnDrag(context))
    {
        // Takes a reference because DropData releases whatever this function returned.
        g_drag->data->Retain();
        return g_drag->data;
    }
    YWSDataObjectImpl* data = new YWSDataObjectImpl(target->system, YWS_DATA_KIND_DRAG, false);
    // The first callback answers whether a format is offered from the target list the context
    // already carries, without asking the other program; the second does the actual read.
    data->SetRemote(
        [context](uint32_t format) {
            for (GList* item = context->targets; item != nullptr; item = item->next)
            {
                gchar* name = gdk_atom_name(GDK_POINTER_TO_ATOM(item->data));
                const std::string target = name != nullptr ? name : "";
                g_free(name);
                // One format can travel under several target names; a single match is enough.
                for (const std::string& wanted : ywsdata::TargetsOf(format))
                    if (wanted == target)
                        return true;
            }
            return false;
        },
        [target, alive = target->alive, widget, context](uint32_t format, std::string* bytes) {
            // The alive flag comes first, since the target may already be freed. A listener
            // running inside the read's loop may ask again, and that nested read is refused
            // because the state below serves one read at a time.
            if (!*alive || target->context != context || target->reading)
                return false;
            if (target->abandoned == context)
            {
                YDK_LOG(YOS_LOG_ERROR, nullptr, L"The drop's data of format %u: an earlier read never ended",
                        static_cast<unsigned>(format));
                return false;
            }
            // Names are tried in the order TargetsOf gives. A refused or oversized answer moves on
            // to the next name, while silence ends the whole read.
            for (const std::string& wanted : ywsdata::TargetsOf(format))
            {
                target->reading = true;
                target->answered = false;
                target->received = false;
                target->bytes.clear();
                GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
                target->readLoop = loop;
                gtk_drag_get_data(widget, context, gdk_atom_intern(wanted.c_str(), FALSE), target->time);
                // The deadline is 10000 ms * 1000 = 10000000 microseconds from now.
                DropReadWatch watch{loop, g_get_monotonic_time() + gint64(kDropReadMilliseconds) * 1000};
                const guint tick = g_timeout_add(kDropReadTickMilliseconds, &OnDropReadTick, &watch);
                // The answer can arrive inside gtk_drag_get_data itself. The quit has then been
                // spent on a loop not yet running, and entering it would wait for the watch.
                if (!target->answered)
                    g_main_loop_run(loop);
                // The tick points at the watch on this stack frame, so it goes before the frame
                // does. Up to the alive check only locals are used, as the target may have been
                // freed.
                g_source_remove(tick);
                g_main_loop_unref(loop);
                // The window may have gone while the read waited.
                if (!*alive)
                    return false;
                target->readLoop = nullptr;
                target->reading = false;
                if (target->received && target->bytes.size() <= ywsdata::kReadMaxBytes)
                {
                    // Hands the bytes over without copying them; the target's buffer is cleared
                    // before the next request.
                    bytes->swap(target->bytes);
                    return true;
                }
                if (!target->answered)
                {
                    target->abandoned = context;
                    YDK_LOG(YOS_LOG_ERROR, nullptr, L"The drop's data of format %u: %ls", static_cast<unsigned>(format),
                            watch.sourceGone ? L"the drag's source has gone" : L"no answer within 10 s");
                    return false;
                }
            }
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"The drop's data of format %u did not arrive", static_cast<unsigned>(format));
            return false;
        });
    return data;
}

DropTarget* TargetOf(GtkWidget* widget)
{
    return static_cast<DropTarget*>(g_object_get_data(G_OBJECT(widget), kDropTargetKey));
}

gboolean OnTargetMotion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer)
{
    DropTarget* target = TargetOf(widget);
    if (target == nullptr || target->window->IsDead())
        return FALSE;
    // A motion before the idle turn cancels the leave, so with the same context listeners hear
    // over and never learn of the gap.
    if (target->pendingLeave != 0)
    {
        g_source_remove(target->pendingLeave);
        target->pendingLeave = 0;
    }
    // A different context means another drag, even when no leave was delivered for the previous
    // one.
    const bool entering = !target->inside || target->context != context;
    if (entering)
    {
        target->DropData();
        target->data = DropDataFor(target, widget, context);
        target->context = context;
        target->inside = true;
        target->abandoned = nullptr;
    }
    target->time = time;
    const uint32_t allowed = AllowedOf(context->actions);
    // The effect starts at none on each motion, so a listener has to answer every time, not just
    // on enter.
    const uint32_t effect = DeliverDrop(target->window, target->system->GetEventType(), entering ? 0 : 1,
                                        static_cast<float>(x), static_cast<float>(y), target->data, allowed, 0);
    // With no GTK defaults installed, this is the reply the source waits for; action 0 refuses the
    // position.
    gdk_drag_status(context, ActionOf(effect), time);
    return TRUE;
}

gboolean OnLeaveLater(gpointer data)
{
    DropTarget* target = static_cast<DropTarget*>(data);
    // Returning FALSE removes this source, so its id is forgotten first and cannot be removed a
    // second time.
    target->pendingLeave = 0;
    // The allowed mask is 0, so an effect set during a leave comes to nothing.
    if (target->inside && !target->window->IsDead())
        DeliverDrop(target->window, target->system->GetEventType(), 2, 0, 0, target->data, 0, 0);
    target->inside = false;
    target->DropData();
    return FALSE;
}

void OnTargetLeave(GtkWidget* widget, GdkDragContext*, guint, gpointer)
{
    // GTK sends a leave before every drop too: the leave waits for an idle
    // turn and is forgotten when the drop comes.
    DropTarget* target = TargetOf(widget);
    // Repeated leaves share one idle callback.
    if (target != nullptr && target->pendingLeave == 0)
        target->pendingLeave = g_idle_add(&OnLeaveLater, target);
}

gboolean OnTargetDrop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer)
{
    DropTarget* target = TargetOf(widget);
    if (target == nullptr || target->window->IsDead())
    {
        // The drag is finished as failed even for a dead window, so that the source is not left
        // waiting.
        gtk_drag_finish(context, FALSE, FALSE, time);
        return TRUE;
    }
    if (target->pendingLeave != 0)
    {
        g_source_remove(target->pendingLeave);
        target->pendingLeave = 0;
    }
    // Covers a drop whose data was never made by a motion, or was already let go by a delivered
    // leave.
    if (target->data == nullptr || target->context != context)
    {
        target->DropData();
        target->data = DropDataFor(target, widget, context);
        target->context = context;
    }
    target->time = time;
    YWSWindowImpl* window = target->window;
    // A listener may close or release the window while handling the drop.
    window->Retain();
    const uint32_t effect = DeliverDrop(window, target->system->GetEventType(), 3, static_cast<float>(x),
                                        static_cast<float>(y), target->data, AllowedOf(context->actions), 0);
    window->Release();
    // The source hears what the drop answered, not the last move's effect
    // (a view that moved its own items answers none, so nothing is deleted).
    if (IsOwnDrag(context))
        g_drag->localEffect = static_cast<int32_t>(effect);
    // Finishing comes after the listeners have run, because they read the data during the drop.
    // Copy gives success without delete, move gives both, and none gives neither.
    gtk_drag_finish(context, effect != YWS_DROP_NONE, effect == YWS_DROP_MOVE, time);
    target->inside = false;
    target->DropData();
    return TRUE;
}

void OnTargetDataReceived(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint,
                          guint, gpointer)
{
    DropTarget* target = TargetOf(widget);
    // An answer that comes after its read was given up finds reading false and is dropped.
    if (target == nullptr || !target->reading || target->context != context)
        return;
    // A negative length is a refusal; 0 is a valid empty answer and counts as received.
    const gint length = selection != nullptr ? gtk_selection_data_get_length(selection) : -1;
    if (length >= 0)
        target->bytes.assign(reinterpret_cast<const char*>(gtk_selection_data_get_data(selection)),
                             static_cast<size_t>(length));
    target->answered = true;
    target->received = length >= 0;
    if (target->readLoop != nullptr)
        g_main_loop_quit(target->readLoop);
}
} // namespace

uint32_t YWSWindowImpl::DoDragDrop(YWSDataObject* data, uint32_t allowed)
{
    return YWSOnGtkThread(L"DoDragDrop", [&]() -> uint32_t {
        // Data objects of another implementation, like null, come out as null here and end in no
        // effect below.
        YWSDataObjectImpl* object = dynamic_cast<YWSDataObjectImpl*>(data);
        allowed &= YWS_DROP_COPY | YWS_DROP_MOVE;
        // The nested loop keeps dispatching events, so a listener can get here again while a drag
        // runs.
        if (g_drag != nullptr)
        {
            YDK_LOG(YOS_LOG_ERROR, static_cast<YWSWindow*>(this), L"DoDragDrop: another drag is running");
            return YWS_DROP_NONE;
        }
        if (!_Usable(L"DoDragDrop") || object == nullptr || allowed == 0 || m_pClient == nullptr)
            return YWS_DROP_NONE;
        object->SetKind(YWS_DATA_KIND_DRAG);
        GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
        // Offers each format under all its target names, with the format number as the info that
        // OnSourceDataGet gets back.
        for (uint32_t format : object->Formats())
            for (const std::string& target : ywsdata::TargetsOf(format))
                gtk_target_list_add(targets, gdk_atom_intern(target.c_str(), FALSE), 0, format);
        DragRun run;
        run.system = m_pSystem;
        run.source = this;
        run.data = object;
        run.allowed = allowed;
        // Window, data object and widget are held across the nested loop, where listeners may
        // close or release them.
        Retain();
        object->Retain();
        GtkWidget* widget = m_pClient;
        g_object_ref(widget);
        // Connected for this drag alone and disconnected below; otherwise a second drag would run
        // each handler twice.
        const gulong handlers[] = {
            g_signal_connect(widget, "drag-data-get", G_CALLBACK(OnSourceDataGet), nullptr),
            g_signal_connect(widget, "drag-end", G_CALLBACK(OnSourceEnd), nullptr),
            g_signal_connect(widget, "drag-failed", G_CALLBACK(OnSourceFailed), nullptr),
            g_signal_connect(widget, "drag-data-delete", G_CALLBACK(OnSourceDelete), nullptr),
        };
        // Published before gtk_drag_begin, so that handlers called from within it find the run.
        g_drag = &run;
        // GTK hands out a copy of the event, or null when none is being handled; the copy is freed
        // below.
        GdkEvent* event = gtk_get_current_event();
        // ActionOf maps one effect at a time, hence the two calls: a mask of copy and move passed
        // at once would give 0.
        run.context = gtk_drag_begin(widget, targets, static_cast<GdkDragAction>(ActionOf(allowed & YWS_DROP_COPY) |
                                                                               ActionOf(allowed & YWS_DROP_MOVE)),
                                     1, event);
        if (event != nullptr)
            gdk_event_free(event);
        uint32_t effect = YWS_DROP_NONE;
        if (run.context != nullptr)
        {
            // Keeps the context readable after drag-end, when its final action is looked up.
            g_object_ref(run.context);
            run.loop = g_main_loop_new(nullptr, FALSE);
            const guint feedback = g_timeout_add(30, &OnFeedbackTick, nullptr);
            g_main_loop_run(run.loop);
            g_source_remove(feedback);
            g_main_loop_unref(run.loop);
            if (!run.failed)
            {
                // The answer of a target in this process ranks first, then a delete request, which
                // means move, and last the action the context ended with.
                if (run.localEffect >= 0)
                    effect = static_cast<uint32_t>(run.localEffect);
                else
                    effect = run.deleted ? YWS_DROP_MOVE : EffectOf(run.context->action);
                // A target that settled on move when only copy was allowed is reported as none.
                if ((effect & allowed) == 0)
                    effect = YWS_DROP_NONE;
            }
            g_object_unref(run.context);
        }
        // The run is about to leave the stack, so the handlers must not reach it any more.
        g_drag = nullptr;
        for (gulong handler : handlers)
            g_signal_handler_disconnect(widget, handler);
        g_object_unref(widget);
        gtk_target_list_unref(targets);
        object->Release();
        // This may drop the last reference to the window; only the local effect is used after it.
        Release();
        return effect;
    });
}

YOSBOOL YWSWindowImpl::EnableDragDrop(YOSBOOL on)
{
    return YWSOnGtkThread(L"EnableDragDrop", [&]() -> YOSBOOL {
        if (!_Usable(L"EnableDragDrop") || m_pClient == nullptr)
            return 0;
        GtkWidget* widget = m_pClient;
        DropTarget* target = TargetOf(widget);
        if (!on)
        {
            if (target != nullptr)
            {
                // The handler ids live in the state that clearing the key below frees, so they are
                // disconnected first.
                for (gulong handler : target->handlers)
                    g_signal_handler_disconnect(widget, handler);
                gtk_drag_dest_unset(widget);
                g_object_set_data(G_OBJECT(widget), kDropTargetKey, nullptr);
            }
            return 1;
        }
        // Enabling twice keeps the one state and its single set of handlers.
        if (target != nullptr)
            return 1;
        target = new DropTarget();
        target->window = this;
        target->system = m_pSystem;
        // Ties the state to the widget: FreeDropTarget runs when the widget goes or when the key
        // is set to null.
        g_object_set_data_full(G_OBJECT(widget), kDropTargetKey, target, &FreeDropTarget);
        // No defaults: the listeners decide every effect.
        gtk_drag_dest_set(widget, static_cast<GtkDestDefaults>(0), nullptr, 0,
                          static_cast<GdkDragAction>(GDK_ACTION_COPY | GDK_ACTION_MOVE));
        target->handlers = {
            g_signal_connect(widget, "drag-motion", G_CALLBACK(OnTargetMotion), nullptr),
            g_signal_connect(widget, "drag-leave", G_CALLBACK(OnTargetLeave), nullptr),
            g_signal_connect(widget, "drag-drop", G_CALLBACK(OnTargetDrop), nullptr),
            g_signal_connect(widget, "drag-data-received", G_CALLBACK(OnTargetDataReceived), nullptr),
        };
        return 1;
    });
}
