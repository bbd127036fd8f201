// Lists and sliders: the item store lists share with drop-downs, a list's
// user choice (179/0), a slider's positions and its 178/1 and 178/2, and
// layout windows that stop arranging their children and start again.
#include <dlfcn.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YWSItemControls.h"
#include "YWSThreadRule.h"
#include "YWSWindowImpl.h"
#include "YWSWindowSystemImpl.h"

namespace
{
// The order is the column layout of the list store made in YWSMakeListView: an integer, a string
// and a pixbuf. ItemText reads kListText from a drop-down's store as well, so the text has to stay
// in that column for both controls.
enum ItemColumn
{
    kListId,
    kListText,
    kListImage,
};

void ListOnChanged(GtkTreeSelection*, gpointer data)
{
    static_cast<YWSWindowImpl*>(data)->DispatchUserEvent(YWS_GROUP_LIST, 0);
}

// Answers "change-value", which GTK raises for the user's own moves before the value is stored.
// With a range of 0 to 10 and steps of 4, 5.9 becomes round(1.475) = 1 step, so 4, while 10
// becomes round(2.5) = 3 steps, so 12, which the clamp cuts to 10. Steps are counted from the
// lower end, not from zero.
gboolean SliderOnChange(GtkRange* range, GtkScrollType, gdouble value, gpointer)
{
    // Whole positions on the steps, within the range.
    GtkAdjustment* adjustment = gtk_range_get_adjustment(range);
    const double lower = gtk_adjustment_get_lower(adjustment);
    const double upper = gtk_adjustment_get_upper(adjustment);
    const double step = std::max(1.0, gtk_adjustment_get_step_increment(adjustment));
    const double snapped = std::clamp(lower + std::round((value - lower) / step) * step, lower, upper);
    if (snapped != gtk_adjustment_get_value(adjustment))
        gtk_adjustment_set_value(adjustment, snapped);
    // TRUE ends the emission here. Otherwise GTK's default handler would run next and store the
    // value that was not snapped.
    return TRUE;
}

// "value-changed" comes for changes made from code too, so the sorting out is left to
// OnSliderMoved and its quiet count.
void SliderOnValue(GtkRange*, gpointer data)
{
    static_cast<YWSWindowImpl*>(data)->OnSliderMoved();
}

gboolean SliderOnButton(GtkWidget*, GdkEventButton* event, gpointer data)
{
    static_cast<YWSWindowImpl*>(data)->OnSliderButton(event->type == GDK_BUTTON_PRESS);
    // FALSE lets the event go on to GTK's own handler, which does the dragging. This one is
    // connected to the signal and runs first, so the held state is set before a press can move the
    // slider.
    return FALSE;
}

// Zero and negative steps become 1, so 0 and -5 both give 1 and 3 stays 3. The adjustment and
// m_slider.step both take their step from here, which keeps them equal.
int32_t SliderStep(int32_t step)
{
    return step <= 0 ? 1 : step;
}

// A horizontal scale that remembers the room its value text takes. GTK
// measures the texts of both ends with a new Pango layout whenever the
// value changes, twice a change; that room changes only with the ends, the
// digits, where the value shows, and the style or direction.
// It also keeps the value texts it showed last, laid out: GTK sets its one
// layout's text twice an expose, and shapes it anew each time.
struct SliderValueText
{
    // Owned, freed with g_free; null marks an empty entry. It is the key that SliderValueLayout
    // compares.
    gchar* text;
    // Holds one reference, and is set and cleared together with the text.
    PangoLayout* layout;
};

// Entries are replaced in turn, not by last use: after four different texts, a fifth takes the
// place of the first one made.
constexpr int kSliderValueTexts = 4;

struct SliderScale
{
    // Has to stay the first member: GObject treats a pointer to the instance as a pointer to its
    // parent type, and the casts in this code rely on the same address.
    GtkHScale parent;
    GtkBorder border;
    // Whether border holds a measurement. The fields from lower to direction are the conditions it
    // was measured under, and SliderRangeBorder compares them with the current ones.
    bool known;
    double lower, upper;
    gint digits;
    gboolean drawValue;
    GtkPositionType valuePosition;
    // Compared by address only and not referenced. A new style could get the address of a freed
    // one, so the "style-set" handler clears known as well.
    GtkStyle* style;
    GtkTextDirection direction;
    SliderValueText texts[kSliderValueTexts];
    int nextText;
};

struct SliderScaleClass
{
    // GObject wants a class structure that begins with the parent's. Nothing is added to it, but
    // its size is passed at registration.
    GtkHScaleClass parent;
};

void (*s_sliderParentBorder)(GtkRange*, GtkBorder*) = nullptr;

// Leaves the entries empty, so it can be called again at any time, also on a slider that has shown
// nothing. Layouts handed out by SliderValueLayout are borrowed from these entries and must not be
// used after this call.
void SliderForgetTexts(SliderScale* self)
{
    for (SliderValueText& entry : self->texts)
    {
        g_free(entry.text);
        if (entry.layout != nullptr)
            g_object_unref(entry.layout);
        entry = SliderValueText{nullptr, nullptr};
    }
    self->nextText = 0;
}

// The font, direction or screen changed: room and layouts are measured again.
void SliderForgetBorder(GtkWidget* widget)
{
    SliderScale* self = reinterpret_cast<SliderScale*>(widget);
    self->known = false;
    SliderForgetTexts(self);
}

void SliderOnStyleSet(GtkWidget* widget, GtkStyle*, gpointer)
{
    SliderForgetBorder(widget);
}

void SliderOnDirection(GtkWidget* widget, GtkTextDirection, gpointer)
{
    SliderForgetBorder(widget);
}

void SliderOnScreen(GtkWidget* widget, GdkScreen*, gpointer)
{
    SliderForgetBorder(widget);
}

// Stands in for GTK's measuring in the class. The saved border is returned as long as the ends,
// digits, value display, style and direction are all the same; a change in one of them calls the
// parent's method once and saves the result with its new conditions. A moved value is not among
// them, so dragging measures nothing.
void SliderRangeBorder(GtkRange* range, GtkBorder* border)
{
    SliderScale* self = reinterpret_cast<SliderScale*>(range);
    GtkScale* scale = GTK_SCALE(range);
    GtkWidget* widget = GTK_WIDGET(range);
    GtkAdjustment* adjustment = gtk_range_get_adjustment(range);
    const double lower = gtk_adjustment_get_lower(adjustment);
    const double upper = gtk_adjustment_get_upper(adjustment);
    const gint digits = gtk_scale_get_digits(scale);
    const gboolean drawValue = gtk_scale_get_draw_value(scale);
    const GtkPositionType position = gtk_scale_get_value_pos(scale);
    GtkStyle* style = gtk_widget_get_style(widget);
    const GtkTextDirection direction = gtk_widget_get_direction(widget);
    if (!self->known || self->lower != lower || self->upper != upper || self->digits != digits ||
        self->drawValue != drawValue || self->valuePosition != position || self->style != style ||
        self->direction != direction)
    {
        GtkBorder measured{0, 0, 0, 0};
        if (s_sliderParentBorder != nullptr)
            s_sliderParentBorder(range, &measured);
        self->border = measured;
        self->lower = lower;
        self->upper = upper;
        self->digits = digits;
        self->drawValue = drawValue;
        self->valuePosition = position;
        self->style = style;
        self->direction = direction;
        self->known = true;
    }
    *border = self->border;
}

// The value's text as GTK's scale makes it: a handler's, or the number with
// a left-to-right mark before it.
gchar* SliderFormatValue(GtkScale* scale, double value)
{
    gchar* text = nullptr;
    // A handler's string passes to this function and from here to the caller, just like the
    // printed one, so the caller frees the result with g_free in both cases.
    g_signal_emit_by_name(scale, "format-value", value, &text);
    if (text != nullptr)
        return text;
    return g_strdup_printf("\342\200\216%0.*f", gtk_scale_get_digits(scale), value);
}

// Finds the layout for the current value's text, or makes it in the next entry in turn. The result
// belongs to the entry: the caller must not unref it, and it lasts until the entry is reused or
// SliderForgetTexts runs. The text is either freed on a match or handed over to the entry.
PangoLayout* SliderValueLayout(SliderScale* self)
{
    GtkScale* scale = GTK_SCALE(self);
    gchar* text = SliderFormatValue(scale, gtk_adjustment_get_value(gtk_range_get_adjustment(GTK_RANGE(self))));
    for (SliderValueText& entry : self->texts)
        if (entry.text != nullptr && std::strcmp(entry.text, text) == 0)
        {
            g_free(text);
            return entry.layout;
        }
    SliderValueText& entry = self->texts[self->nextText];
    self->nextText = (self->nextText + 1) % kSliderValueTexts;
    g_free(entry.text);
    if (entry.layout != nullptr)
        g_object_unref(entry.layout);
    entry.text = text;
    entry.layout = gtk_widget_create_pango_layout(GTK_WIDGET(self), text);
    return entry.layout;
}

// Where the value's text goes, beside or over the trough as GTK's
// horizontal scale places it.
void SliderValueOffsets(SliderScale* self, PangoLayout* layout, gint* x, gint* y)
{
    GtkWidget* widget = GTK_WIDGET(self);
    GtkRange* range = GTK_RANGE(self);
    gint spacing = 0;
    gtk_widget_style_get(widget, "value-spacing", &spacing, nullptr);
    PangoRectangle logical{0, 0, 0, 0};
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    const GdkRectangle& trough = range->range_rect;
    // Centres the text on the slider and keeps it inside the widget. A slider from 40 to 70 with a
    // text 10 wide gives 40 + (30 - 10) / 2 = 50; from 0 to 30 with a text 50 wide it gives -10,
    // raised to 0. The inner max keeps the upper bound from going below 0 when the text is wider
    // than the widget, since std::clamp needs ordered bounds.
    const gint centred = std::clamp(range->slider_start + (range->slider_end - range->slider_start - logical.width) / 2,
                                    0, std::max(0, widget->allocation.width - logical.width));
    // The positions so far are relative to the widget. The allocation's origin is added after the
    // switch because a range draws in its parent's window.
    switch (gtk_scale_get_value_pos(GTK_SCALE(self)))
    {
    case GTK_POS_LEFT:
        *x = trough.x - spacing - logical.width;
        *y = trough.y + (trough.height - logical.height) / 2;
        break;
    case GTK_POS_RIGHT:
        *x = trough.x + trough.width + spacing;
        *y = trough.y + (trough.height - logical.height) / 2;
        break;
    case GTK_POS_TOP:
        *x = centred;
        *y = trough.y - logical.height - spacing;
        break;
    default:
        *x = centred;
        *y = trough.y + trough.height + spacing;
        break;
    }
    *x += widget->allocation.x;
    *y += widget->allocation.y;
}

// These three hold the GTK methods that SliderScaleClassInit reads from the classes. The expose
// method is GtkRange's own, not GtkHScale's, which would draw the value a second time.
gboolean (*s_sliderRangeExpose)(GtkWidget*, GdkEventExpose*) = nullptr;
void (*s_sliderLayoutOffsets)(GtkScale*, gint*, gint*) = nullptr;
void (*s_sliderParentFinalize)(GObject*) = nullptr;

// Answers GTK's question where the value's layout lies, from the same layout and arithmetic that
// SliderExpose draws with, so the reported and the drawn place agree. Without a shown value the
// question goes to GTK's method.
void SliderLayoutOffsets(GtkScale* scale, gint* x, gint* y)
{
    if (!gtk_scale_get_draw_value(scale))
    {
        if (s_sliderLayoutOffsets != nullptr)
            s_sliderLayoutOffsets(scale, x, y);
        return;
    }
    SliderScale* self = reinterpret_cast<SliderScale*>(scale);
    SliderValueOffsets(self, SliderValueLayout(self), x, y);
}

// Draws what GTK's horizontal scale draws, the value from the kept layouts.
gboolean SliderExpose(GtkWidget* widget, GdkEventExpose* event)
{
    // First the trough and slider: they set the range's geometry. The
    // scale's own drawing adds only the value (the window system sets no
    // marks), which GTK would lay out anew.
    if (s_sliderRangeExpose != nullptr)
        s_sliderRangeExpose(widget, event);
    GtkScale* scale = GTK_SCALE(widget);
    if (!gtk_scale_get_draw_value(scale))
        return FALSE;
    SliderScale* self = reinterpret_cast<SliderScale*>(widget);
    PangoLayout* layout = SliderValueLayout(self);
    gint x = 0, y = 0;
    SliderValueOffsets(self, layout, &x, &y);
    gtk_paint_layout(widget->style, widget->window,
                     gtk_widget_is_sensitive(widget) ? GTK_STATE_NORMAL : GTK_STATE_INSENSITIVE, FALSE, nullptr,
                     widget, "hscale", x, y, layout);
    return FALSE;
}

// The texts go first, because the parent's finalize leads to the end of the instance and nothing
// of it may be touched afterwards.
void SliderFinalize(GObject* object)
{
    SliderForgetTexts(reinterpret_cast<SliderScale*>(object));
    if (s_sliderParentFinalize != nullptr)
        s_sliderParentFinalize(object);
}

// A new class starts as a copy of its parent's, so the methods read here are still GtkHScale's.
// Each has to be saved before it is overwritten; the other way round, our method would call itself
// without end.
void SliderScaleClassInit(gpointer klass, gpointer)
{
    GtkRangeClass* range = GTK_RANGE_CLASS(klass);
    s_sliderParentBorder = range->get_range_border;
    range->get_range_border = SliderRangeBorder;
    // Peeking is enough: GtkRange is an ancestor of the class being set up, so its class exists by
    // now.
    GtkWidgetClass* rangeClass = GTK_WIDGET_CLASS(g_type_class_peek(GTK_TYPE_RANGE));
    s_sliderRangeExpose = rangeClass != nullptr ? rangeClass->expose_event : nullptr;
    GTK_WIDGET_CLASS(klass)->expose_event = SliderExpose;
    GtkScaleClass* scale = GTK_SCALE_CLASS(klass);
    s_sliderLayoutOffsets = scale->get_layout_offsets;
    scale->get_layout_offsets = SliderLayoutOffsets;
    GObjectClass* object = G_OBJECT_CLASS(klass);
    s_sliderParentFinalize = object->finalize;
    object->finalize = SliderFinalize;
}

// Runs for each new slider. The signals are connected on the instance itself and go with it, so
// nothing has to be disconnected.
void SliderScaleInit(GTypeInstance* instance, gpointer)
{
    SliderScale* self = reinterpret_cast<SliderScale*>(instance);
    self->known = false;
    for (SliderValueText& entry : self->texts)
        entry = SliderValueText{nullptr, nullptr};
    self->nextText = 0;
    g_signal_connect(instance, "style-set", G_CALLBACK(SliderOnStyleSet), nullptr);
    g_signal_connect(instance, "direction-changed", G_CALLBACK(SliderOnDirection), nullptr);
    g_signal_connect(instance, "screen-changed", G_CALLBACK(SliderOnScreen), nullptr);
}

GType SliderScaleType()
{
    // The static makes this run once, on first use, even when threads meet here.
    static const GType type = [] {
        // A registered type lives as long as the process: so must the code
        // its class calls, though the window system may be unloaded.
        Dl_info self{};
        // RTLD_NOLOAD opens nothing new but finds the library already loaded, and RTLD_NODELETE
        // then keeps it in memory. The handle is deliberately not closed.
        if (::dladdr(reinterpret_cast<void*>(&SliderRangeBorder), &self) != 0 && self.dli_fname != nullptr)
            ::dlopen(self.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        // GObject accepts a type name once per process, so a type already registered under this
        // name is taken as it is.
        GType registered = g_type_from_name("YWSSliderScale");
        if (registered == 0)
            registered = g_type_register_static_simple(GTK_TYPE_HSCALE, "YWSSliderScale", sizeof(SliderScaleClass),
                                                       SliderScaleClassInit, sizeof(SliderScale), SliderScaleInit,
                                                       static_cast<GTypeFlags>(0));
        return registered;
    }();
    return type;
}
} // namespace

uint32_t YWSItemKind(uint32_t kind)
{
    return kind == YWS_KIND_LIST ? YWS_KIND_LIST : YWS_KIND_DROP_DOWN;
}

// The store is borrowed from the control, with no reference added. A control that is not a tree
// view is taken to be a combo box.
GtkListStore* YWSItemStore(GtkWidget* control)
{
    if (GTK_IS_TREE_VIEW(control))
        return GTK_LIST_STORE(gtk_tree_view_get_model(GTK_TREE_VIEW(control)));
    return GTK_LIST_STORE(gtk_combo_box_get_model(GTK_COMBO_BOX(control)));
}

// Gives -1 when nothing is chosen, for both kinds of control. The store is flat, so the first
// index of the path is the row; it is read before the path is freed, because the indices belong to
// the path.
int YWSItemActive(GtkWidget* control)
{
    if (!GTK_IS_TREE_VIEW(control))
        return gtk_combo_box_get_active(GTK_COMBO_BOX(control));
    GtkTreeModel* model = nullptr;
    GtkTreeIter iter;
    if (!gtk_tree_selection_get_selected(gtk_tree_view_get_selection(GTK_TREE_VIEW(control)), &model, &iter))
        return -1;
    GtkTreePath* path = gtk_tree_model_get_path(model, &iter);
    const int row = gtk_tree_path_get_indices(path)[0];
    gtk_tree_path_free(path);
    return row;
}

// In a list, a negative row or one past the end clears the choice: with three items, row 3 finds
// no iterator and unselects. A valid row is also scrolled into view, and with alignment off GTK
// scrolls no further than it must.
void YWSItemSetActive(GtkWidget* control, int row)
{
    if (!GTK_IS_TREE_VIEW(control))
    {
        gtk_combo_box_set_active(GTK_COMBO_BOX(control), row);
        return;
    }
    GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(control));
    GtkTreeIter iter;
    if (row < 0 || !gtk_tree_model_iter_nth_child(gtk_tree_view_get_model(GTK_TREE_VIEW(control)), &iter, nullptr, row))
    {
        gtk_tree_selection_unselect_all(selection);
        return;
    }
    gtk_tree_selection_select_iter(selection, &iter);
    GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
    gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(control), path, nullptr, FALSE, 0, 0);
    gtk_tree_path_free(path);
}

// Returns the tree view and puts the scrolled window around it in *outer, which must not be null.
// The view is shown here, the scrolled window is left for the caller to show. A null or empty
// header gives a list without a header row.
GtkWidget* YWSMakeListView(const char* header, GtkWidget** outer)
{
    GtkListStore* store = gtk_list_store_new(3, G_TYPE_INT, G_TYPE_STRING, GDK_TYPE_PIXBUF);
    GtkWidget* view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
    // The view has taken its own reference to the store, so dropping this one makes the store live
    // as long as the view uses it.
    g_object_unref(store);
    GtkTreeViewColumn* column = gtk_tree_view_column_new();
    GtkCellRenderer* picture = gtk_cell_renderer_pixbuf_new();
    gtk_tree_view_column_pack_start(column, picture, FALSE);
    gtk_tree_view_column_add_attribute(column, picture, "pixbuf", kListImage);
    GtkCellRenderer* text = gtk_cell_renderer_text_new();
    gtk_tree_view_column_pack_start(column, text, TRUE);
    gtk_tree_view_column_add_attribute(column, text, "text", kListText);
    gtk_tree_view_column_set_title(column, header != nullptr ? header : "");
    gtk_tree_view_append_column(GTK_TREE_VIEW(view), column);
    gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(view), header != nullptr && *header != '\0');
    gtk_tree_selection_set_mode(gtk_tree_view_get_selection(GTK_TREE_VIEW(view)), GTK_SELECTION_SINGLE);
    *outer = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(*outer), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(*outer), GTK_SHADOW_IN);
    gtk_container_add(GTK_CONTAINER(*outer), view);
    gtk_widget_show(view);
    return view;
}

void YWSConnectListView(GtkWidget* view, YWSWindowImpl* window)
{
    g_signal_connect(gtk_tree_view_get_selection(GTK_TREE_VIEW(view)), "changed", G_CALLBACK(ListOnChanged), window);
}

GtkWidget* YWSMakeSlider(int32_t min, int32_t max, int32_t step)
{
    const double stepSize = SliderStep(step);
    // The value starts at min. If max is below min, the range shrinks to min alone. The page size
    // of 0 matters: GTK lets the value go up to the upper end less the page size, so a larger one
    // would make max unreachable.
    GtkObject* adjustment = gtk_adjustment_new(min, min, std::max(min, max), stepSize, stepSize, 0);
    GtkWidget* scale = GTK_WIDGET(g_object_new(SliderScaleType(), "adjustment", adjustment, nullptr));
    gtk_scale_set_digits(GTK_SCALE(scale), 0);
    gtk_scale_set_value_pos(GTK_SCALE(scale), GTK_POS_RIGHT);
    return scale;
}

// The window is passed as a plain pointer without a reference, so it must outlive the scale or its
// signal connections.
void YWSConnectSlider(GtkWidget* scale, YWSWindowImpl* window)
{
    g_signal_connect(scale, "change-value", G_CALLBACK(SliderOnChange), nullptr);
    g_signal_connect(scale, "value-changed", G_CALLBACK(SliderOnValue), window);
    g_signal_connect(scale, "button-press-event", G_CALLBACK(SliderOnButton), window);
    g_signal_connect(scale, "button-release-event", G_CALLBACK(SliderOnButton), window);
}

YOSBOOL YWSWindowSystemImpl::CreateSlider(const wchar_t* name, float x, float y, float width, float height,
                                          uint32_t style, YWSWindow* parent, int32_t min, int32_t max, int32_t step,
                                          YWSSliderWindow** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (min > max)
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YWSWindowSystem*>(this), L"CreateSlider: min %d above max %d", min, max);
        return 0;
    }
    *out = MakeInClient(L"CreateSlider", YWS_KIND_SLIDER, name, style, 0, parent, [&](YWSWindowImpl* window) {
        window->BuildSlider(x, y, width, height, min, max, step);
    });
    return *out != nullptr ? 1 : 0;
}

// Shared way to make a window inside a parent's client area: check, take an id, construct, build,
// register. The parent's client has to be a GtkFixed or GtkLayout, since children are put at
// coordinates. Null comes back without a display, without such a parent, or when no id is left.
YWSWindowImpl* YWSWindowSystemImpl::MakeInClient(const wchar_t* operation, uint32_t kind, const wchar_t* name,
                                                 uint32_t style, uint32_t flags, YWSWindow* parent,
                                                 const std::function<void(YWSWindowImpl*)>& build)
{
    YWSWindowImpl* owner = YWSWindowImpl::From(parent);
    return YWSOnGtkThread(operation, [&]() -> YWSWindowImpl* {
        if (!HasDisplay() || owner == nullptr || owner->IsDead() || owner->GetClientWidget() == nullptr ||
            !(GTK_IS_FIXED(owner->GetClientWidget()) || GTK_IS_LAYOUT(owner->GetClientWidget())))
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindowSystem*>(this), L"%ls: %ls", operation,
                    !HasDisplay() ? L"no display" : L"no parent window that holds children");
            return nullptr;
        }
        const uint16_t id = AllocateWindowId();
        if (id == YWS_ID_NONE)
            return nullptr;
        YWSWindowImpl* window = new YWSWindowImpl(this, kind, id, name, style, flags, owner);
        build(window);
        // Comes after build, so the window is registered only once its widgets are there.
        AddWindow(window);
        return window;
    });
}

// Makes the scale and puts it in the parent's client at rounded coordinates. The fields keep the
// exact floats while GTK gets whole pixels: an x of 10.5 becomes 11, and a width of 0.4 rounds to
// 0 and is raised to 1.
bool YWSWindowImpl::BuildSlider(float x, float y, float width, float height, int32_t min, int32_t max, int32_t step)
{
    m_fX = x;
    m_fY = y;
    m_fWidth = width;
    m_fHeight = height;
    GtkWidget* scale = YWSMakeSlider(min, max, step);
    m_control.widget = scale;
    m_slider.min = min;
    m_slider.max = max;
    m_slider.step = SliderStep(step);
    gtk_widget_set_size_request(scale, std::max(1, static_cast<int>(std::lround(width))),
                                std::max(1, static_cast<int>(std::lround(height))));
    YWSPutChild(m_pParent->GetClientWidget(), scale, static_cast<int>(std::lround(x)),
                static_cast<int>(std::lround(y)));
    m_bPlacedControl = true;
    BuildFromLayout(scale, scale);
    // The signals are connected after the range and starting value are set, so building the slider
    // reports no movement.
    YWSConnectSlider(scale, this);
    gtk_widget_show(scale);
    return true;
}

// For a scale that already exists in m_control.widget. The adjustment is not touched here, so the
// numbers must be those the scale was made with: user moves are snapped to the adjustment, while
// SetSliderPosition clamps to m_slider.
void YWSWindowImpl::InitSlider(int32_t min, int32_t max, int32_t step)
{
    m_slider.min = min;
    m_slider.max = max;
    m_slider.step = SliderStep(step);
    YWSConnectSlider(m_control.widget, this);
}

// Sends event 1 of the position group with the new position. Dragging from 3 to 5 with the button
// down sends it for each change and event 2 once on release; an arrow key sends 1 and then 2
// straight away.
void YWSWindowImpl::OnSliderMoved()
{
    if (m_slider.quiet > 0 || m_bClosing || m_bDead.load())
        return;
    const int32_t position = GetSliderPosition();
    m_slider.moved = true;
    // A handler may close or release the window during the dispatch. This reference keeps the
    // object valid for the lines that follow, until Release.
    Retain();
    YWS_EVENT_RECORD record = YWSMakeEventRecord(m_pSystem->GetEventType(), YWS_GROUP_POSITION, 1, this);
    record.value.value = static_cast<uint32_t>(position);
    // A layout's slider is heard by its dialog too, as its other controls are.
    DispatchUserRecord(record);
    // Keys and the wheel move it without a button: that change ends at once.
    if (!m_slider.held)
        OnSliderButton(false);
    Release();
}

// A release sends event 2 only if the slider moved since the last one, so a click that changes
// nothing stays silent. moved is cleared before the dispatch, so a handler that leads back here
// does not send the event twice.
void YWSWindowImpl::OnSliderButton(bool press)
{
    m_slider.held = press;
    if (press || !m_slider.moved || m_bClosing || m_bDead.load())
        return;
    m_slider.moved = false;
    YWS_EVENT_RECORD record = YWSMakeEventRecord(m_pSystem->GetEventType(), YWS_GROUP_POSITION, 2, this);
    record.value.value = static_cast<uint32_t>(GetSliderPosition());
    DispatchUserRecord(record);
}

// Gives 0 for a dead window or another kind of control, which a caller cannot tell from a real
// position 0.
int32_t YWSWindowImpl::GetSliderPosition()
{
    return YWSOnGtkThread(L"GetSliderPosition", [&]() -> int32_t {
        if (m_bDead.load() || m_nKind != YWS_KIND_SLIDER || m_control.widget == nullptr)
            return 0;
        return static_cast<int32_t>(std::lround(gtk_range_get_value(GTK_RANGE(m_control.widget))));
    });
}

YOSBOOL YWSWindowImpl::SetSliderPosition(int32_t position)
{
    return YWSOnGtkThread(L"SetSliderPosition", [&]() -> YOSBOOL {
        if (!_IsControl(L"SetSliderPosition", YWS_KIND_SLIDER))
            return 0;
        // GTK raises "value-changed" inside the call below, and OnSliderMoved ignores it while
        // quiet is above zero. It is a count and not a flag, so that nested changes from code stay
        // silent until the outermost is done.
        ++m_slider.quiet;
        // A value set from code does not pass through "change-value", so it is clamped but not
        // snapped: with 0 to 10 by 4, position 5 stays 5.
        gtk_range_set_value(GTK_RANGE(m_control.widget), std::clamp(position, m_slider.min, m_slider.max));
        --m_slider.quiet;
        return 1;
    });
}

YOSBOOL YWSWindowImpl::SetRange(int32_t min, int32_t max, int32_t step)
{
    return YWSOnGtkThread(L"SetRange", [&]() -> YOSBOOL {
        if (!_IsControl(L"SetRange", YWS_KIND_SLIDER))
            return 0;
        if (min > max)
        {
            YDK_LOG(YOS_LOG_ERROR, static_cast<YWSWindow*>(this), L"SetRange: min %d above max %d", min, max);
            return 0;
        }
        m_slider.min = min;
        m_slider.max = max;
        m_slider.step = SliderStep(step);
        ++m_slider.quiet;
        GtkAdjustment* adjustment = gtk_range_get_adjustment(GTK_RANGE(m_control.widget));
        // Bringing the old value into the new range comes first, and then everything is set in one
        // call. At position 8, a new range of 0 to 5 moves the slider to 5 without an event. The
        // value text's room follows by itself, because SliderRangeBorder compares the ends.
        const double value = std::clamp<double>(gtk_adjustment_get_value(adjustment), min, max);
        gtk_adjustment_configure(adjustment, value, min, max, m_slider.step, m_slider.step, 0);
        --m_slider.quiet;
        return 1;
    });
}

// Null and empty text both hide the header row, the same rule as in YWSMakeListView.
YOSBOOL YWSWindowImpl::SetHeaderText(const wchar_t* text)
{
    return YWSOnGtkThread(L"SetHeaderText", [&]() -> YOSBOOL {
        if (!_IsControl(L"SetHeaderText", YWS_KIND_LIST))
            return 0;
        const std::string header = YDKToUTF8(text != nullptr ? text : L"");
        GtkTreeViewColumn* column = gtk_tree_view_get_column(GTK_TREE_VIEW(m_control.widget), 0);
        gtk_tree_view_column_set_title(column, header.c_str());
        gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(m_control.widget), header.empty() ? FALSE : TRUE);
        return 1;
    });
}

uint16_t YWSWindowImpl::ItemIdAt(uint32_t index)
{
    return index < m_control.items.size() ? m_control.items[index] : YWS_ID_NONE;
}

// m_control.items holds the ids in row order, so the result is also the row in the store. If an id
// occurs twice, the first one counts; an unknown id gives YWS_NO_INDEX.
uint32_t YWSWindowImpl::ItemIndex(uint16_t id)
{
    const auto found = std::find(m_control.items.begin(), m_control.items.end(), id);
    return found == m_control.items.end() ? YWS_NO_INDEX : static_cast<uint32_t>(found - m_control.items.begin());
}

// Goes from id to index to row, which works only while the ids and the store's rows stay in step.
// On false, *text is left as it was; a row without a text gives an empty string and true.
bool YWSWindowImpl::ItemText(uint16_t id, std::wstring* text)
{
    const uint32_t index = ItemIndex(id);
    GtkTreeIter iter;
    if (index == YWS_NO_INDEX || m_control.widget == nullptr ||
        !gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(YWSItemStore(m_control.widget)), &iter, nullptr,
                                       static_cast<gint>(index)))
        return false;
    gchar* utf8 = nullptr;
    gtk_tree_model_get(GTK_TREE_MODEL(YWSItemStore(m_control.widget)), &iter, kListText, &utf8, -1);
    *text = YDKFromUTF8(utf8 != nullptr ? utf8 : "");
    g_free(utf8);
    return true;
}

// What switching owner placement on took out of the layout's boxes: the
// boxes themselves, held while the owner places, and where each control sat
// in them, so that switching it off puts everything back.
struct YWSArrangedLayout
{
    // One control taken out of its box: the widget, the box, its packing there, and the size
    // request and coordinates to give back.
    struct Child
    {
        GtkWidget* outer = nullptr;  // referenced
        GtkWidget* parent = nullptr; // referenced
        // Each GValue owns its content and is copied in bit by bit by Keep. The destructor of the
        // layout unsets it, and nothing else may.
        std::vector<std::pair<std::string, GValue>> properties;
        int requestWidth = -1, requestHeight = -1;
        float x = 0, y = 0, width = 0, height = 0;
    };

    YWSArrangedLayout() = default;
    // A copy would drop the same references and unset the same values a second time.
    YWSArrangedLayout(const YWSArrangedLayout&) = delete;
    YWSArrangedLayout& operator=(const YWSArrangedLayout&) = delete;
    ~YWSArrangedLayout()
    {
        for (Child& child : children)
        {
            for (auto& property : child.properties)
                g_value_unset(&property.second);
            g_object_unref(child.outer);
            g_object_unref(child.parent);
        }
        // content is still set here only if the boxes were not put back. They are in no container
        // then, so they are destroyed here; _ArrangeAgain clears the pointer first to prevent
        // this.
        if (content != nullptr)
        {
            gtk_widget_destroy(content);
            g_object_unref(content);
        }
    }

    // The control's place in its box, read before it leaves.
    void Keep(GtkWidget* outer, float x, float y, float width, float height)
    {
        Child child;
        child.outer = GTK_WIDGET(g_object_ref(outer));
        child.parent = GTK_WIDGET(g_object_ref(gtk_widget_get_parent(outer)));
        gtk_widget_get_size_request(outer, &child.requestWidth, &child.requestHeight);
        child.x = x;
        child.y = y;
        child.width = width;
        child.height = height;
        guint count = 0;
        GParamSpec** specs = gtk_container_class_list_child_properties(G_OBJECT_GET_CLASS(child.parent), &count);
        for (guint i = 0; i < count; ++i)
        {
            // Only a property that can be both read and written can be saved now and restored
            // later.
            if ((specs[i]->flags & G_PARAM_READWRITE) != G_PARAM_READWRITE)
                continue;
            GValue value = G_VALUE_INIT;
            g_value_init(&value, specs[i]->value_type);
            gtk_container_child_get_property(GTK_CONTAINER(child.parent), outer, specs[i]->name, &value);
            child.properties.emplace_back(specs[i]->name, value);
        }
        g_free(specs);
        children.push_back(std::move(child));
    }

    GtkWidget* content = nullptr; // referenced
    std::vector<Child> children;  // in the order they left
};

// 1 hands placing to the owner, 0 gives it back to the layout's boxes. Asking for the present
// state succeeds without doing anything, so _PlaceByOwner does not run twice and overwrite what it
// kept.
YOSBOOL YWSWindowImpl::SetLayoutFlag(uint32_t flag)
{
    return YWSOnGtkThread(L"SetLayoutFlag", [&]() -> YOSBOOL {
        if (!_Usable(L"SetLayoutFlag") || !_IsLayoutTop())
            return 0;
        if (flag > 1)
        {
            YDK_LOG(YOS_LOG_ERROR, static_cast<YWSWindow*>(this), L"SetLayoutFlag: no flag %u", flag);
            return 0;
        }
        if ((flag == 1) == m_bOwnerPlaced)
            return 1;
        return (flag == 1 ? _PlaceByOwner() : _ArrangeAgain()) ? 1 : 0;
    });
}

bool YWSWindowImpl::_PlaceByOwner()
{
    // The children leave the boxes for a fixed client, where they keep
    // the place and natural size the boxes gave them.
    GtkWidget* fixed = gtk_fixed_new();
    // The places of all children are read in a first pass, before one of them leaves its box.
    // Children without a widget or a parent are passed over.
    std::vector<std::pair<YWSWindowImpl*, GtkAllocation>> placed;
    for (YWSWindowImpl* child : m_children)
    {
        GtkWidget* outer = child->m_pOuter;
        if (outer == nullptr || gtk_widget_get_parent(outer) == nullptr)
            continue;
        GtkAllocation at{};
        gtk_widget_get_allocation(outer, &at);
        placed.emplace_back(child, at);
    }
    auto arranged = std::make_shared<YWSArrangedLayout>();
    GtkWidget* content = gtk_bin_get_child(GTK_BIN(m_pOuter));
    for (auto& [child, at] : placed)
    {
        GtkWidget* outer = child->m_pOuter;
        GtkRequisition natural{};
        gtk_widget_size_request(outer, &natural);
        int x = at.x, y = at.y;
        if (content != nullptr)
        {
            // Allocations are counted from the window, but a fixed container counts from its own
            // corner. A control at x 30 in boxes that start at 12 goes to 18; a negative result
            // becomes 0.
            GtkAllocation base{};
            gtk_widget_get_allocation(content, &base);
            x -= base.x;
            y -= base.y;
        }
        // Has to come before the removal, which ends the control's link to its box and its
        // packing. The positions kept are therefore those at the moment of leaving, with the
        // earlier controls already gone.
        arranged->Keep(outer, child->m_fX, child->m_fY, child->m_fWidth, child->m_fHeight);
        g_object_ref(outer);
        gtk_container_remove(GTK_CONTAINER(gtk_widget_get_parent(outer)), outer);
        gtk_fixed_put(GTK_FIXED(fixed), outer, std::max(0, x), std::max(0, y));
        g_object_unref(outer);
        gtk_widget_set_size_request(outer, natural.width, natural.height);
        child->m_fX = static_cast<float>(std::max(0, x));
        child->m_fY = static_cast<float>(std::max(0, y));
        child->m_fWidth = static_cast<float>(natural.width);
        child->m_fHeight = static_cast<float>(natural.height);
        child->m_bPlacedControl = true;
    }
    if (content != nullptr)
    {
        // The reference is taken before the removal, because the container drops its own.
        arranged->content = GTK_WIDGET(g_object_ref(content));
        gtk_container_remove(GTK_CONTAINER(m_pOuter), content);
    }
    gtk_container_add(GTK_CONTAINER(m_pOuter), fixed);
    gtk_widget_show(fixed);
    // With a fixed container as its client, the layout now passes MakeInClient's check and can be
    // the parent of new controls.
    m_pClient = fixed;
    m_pArranged = arranged;
    m_bOwnerPlaced = true;
    return true;
}

bool YWSWindowImpl::_ArrangeAgain()
{
    YWSArrangedLayout* arranged = m_pArranged.get();
    GtkWidget* fixed = m_pClient;
    if (arranged == nullptr || arranged->content == nullptr || fixed == nullptr)
        return false;
    // Windows the owner made here have no place in the boxes.
    for (YWSWindowImpl* child : m_children)
    {
        if (child->IsDead() || child->m_pOuter == nullptr || gtk_widget_get_parent(child->m_pOuter) != fixed)
            continue;
        if (std::none_of(arranged->children.begin(), arranged->children.end(),
                         [&](const YWSArrangedLayout::Child& kept) { return kept.outer == child->m_pOuter; }))
        {
            YDK_LOG(YOS_LOG_ERROR, static_cast<YWSWindow*>(this),
                    L"SetLayoutFlag(0): window %u was placed here by its owner and has no place in the layout",
                    static_cast<unsigned>(child->GetId()));
            return false;
        }
    }
    GtkWidget* content = arranged->content;
    // Back in reverse order, so that each goes to the position it left.
    for (auto kept = arranged->children.rbegin(); kept != arranged->children.rend(); ++kept)
    {
        GtkWidget* outer = kept->outer;
        // Destroyed meanwhile, or its box went with another control.
        if (gtk_widget_get_parent(outer) != fixed ||
            (kept->parent != content && !gtk_widget_is_ancestor(kept->parent, content)))
            continue;
        g_object_ref(outer);
        gtk_container_remove(GTK_CONTAINER(fixed), outer);
        gtk_container_add(GTK_CONTAINER(kept->parent), outer);
        // Adding gives the control the container's default packing. The kept properties, a box
        // position among them, can be set only now that it is a child again.
        for (const auto& property : kept->properties)
            gtk_container_child_set_property(GTK_CONTAINER(kept->parent), outer, property.first.c_str(),
                                             &property.second);
        gtk_widget_set_size_request(outer, kept->requestWidth, kept->requestHeight);
        g_object_unref(outer);
        for (YWSWindowImpl* child : m_children)
            if (child->m_pOuter == outer)
            {
                child->m_bPlacedControl = false;
                child->m_fX = kept->x;
                child->m_fY = kept->y;
                child->m_fWidth = kept->width;
                child->m_fHeight = kept->height;
            }
    }
    gtk_container_remove(GTK_CONTAINER(m_pOuter), fixed);
    gtk_container_add(GTK_CONTAINER(m_pOuter), content);
    // The outer window holds the boxes again, so the reference kept in the meantime is given up.
    // Clearing the pointer has to come before the reset below, or the destructor would destroy the
    // boxes just put back.
    g_object_unref(content);
    arranged->content = nullptr;
    m_pClient = content;
    m_pArranged.reset();
    m_bOwnerPlaced = false;
    return true;
}
