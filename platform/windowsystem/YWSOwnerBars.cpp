// The scroll bars of an owner-drawn child made with the style bits
// YWS_SCROLL_BAR_HORIZONTAL/VERTICAL: a window that scrolls its content by
// painting it shifted (a grid with a frozen column) needs bars that say what
// it shows, not what size a content window has. The owner shows, spans and
// pages them; moving a bar reports 178/1 while it moves and 178/2 once it
// stops, as the bars of scroll windows do. GTK thread; the bar checks that
// the window lives.
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

#include "YDKGlobals.h"
#include "YWSWindowImpl.h"

namespace
{
// Content coordinates travel as 32-bit integers in events.
constexpr double kOwnerBarLargest = 1073741824.0;

bool OwnerBarFinite(double value)
{
    return std::isfinite(value) && std::fabs(value) <= kOwnerBarLargest;
}

// Keeps the position inside the new span without telling the owner: the
// owner changed the span and knows.
void OwnerBarConfigure(YWSWindowImpl* window, GtkAdjustment* adjustment, double lower, double upper, double page)
{
    const double last = std::max(lower, upper - page);
    const double value = std::clamp(gtk_adjustment_get_value(adjustment), lower, last);
    ++window->ScrollQuiet();
    gtk_adjustment_configure(adjustment, value, lower, upper, gtk_adjustment_get_step_increment(adjustment),
                             std::max(1.0, page), page);
    --window->ScrollQuiet();
}

YOSBOOL OwnerBarRefused(YWSWindowImpl* window, const wchar_t* operation, const wchar_t* why)
{
    YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(window), L"%ls on a bar of window %u: %ls", operation,
            static_cast<unsigned>(window->GetId()), why);
    return 0;
}
} // namespace

YOSBOOL YWSWindowImpl::OwnerBarShow(bool vertical, YOSBOOL show)
{
    if (!HasOwnerBars())
        return OwnerBarRefused(this, L"Show", L"the content shows it");
    GtkWidget* bar = ScrollBarWidget(vertical);
    if (bar == nullptr)
        return 0;
    if ((gtk_widget_get_visible(bar) != FALSE) != (show != 0))
        gtk_widget_set_visible(bar, show != 0 ? TRUE : FALSE);
    return 1;
}

YOSBOOL YWSWindowImpl::OwnerBarSetRange(bool vertical, float minimum, float maximum)
{
    if (!HasOwnerBars())
        return OwnerBarRefused(this, L"SetRange", L"the content sets it");
    if (!OwnerBarFinite(minimum) || !OwnerBarFinite(maximum))
        return OwnerBarRefused(this, L"SetRange", L"no such range");
    GtkAdjustment* adjustment = ScrollAdjustment(vertical);
    const double lower = std::round(double(minimum));
    // An empty span (maximum below minimum) leaves nothing to scroll.
    const double upper = std::max(lower, std::round(double(maximum)) + 1);
    OwnerBarConfigure(this, adjustment, lower, upper, gtk_adjustment_get_page_size(adjustment));
    return 1;
}

YOSBOOL YWSWindowImpl::OwnerBarSetPage(bool vertical, float page)
{
    if (!HasOwnerBars())
        return OwnerBarRefused(this, L"SetPageSize", L"the content sets it");
    if (!OwnerBarFinite(page) || page < 0)
        return OwnerBarRefused(this, L"SetPageSize", L"no such page");
    GtkAdjustment* adjustment = ScrollAdjustment(vertical);
    OwnerBarConfigure(this, adjustment, gtk_adjustment_get_lower(adjustment), gtk_adjustment_get_upper(adjustment),
                      std::round(double(page)));
    return 1;
}
