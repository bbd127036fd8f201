// Scroll windows (a GtkScrolledWindow over a GtkLayout holding the content
// window), virtual-scroll windows (a client with bars of our own: it paints
// and hears input in content coordinates, so a content beyond GDK's 32767
// pixel windows scrolls by moving the paint origin), their scroll bars,
// rectangle tool tips and picture cursors.
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YWSThreadRule.h"
#include "YWSWindowImpl.h"
#include "YWSWindowSystemImpl.h"
#include "ygs/YGSGraphics.h"

namespace
{
// Cursors made from pictures, kept for the process; the oldest go first.
constexpr size_t kScrollCursorCacheSize = 32;
// Content coordinates travel as 32-bit integers in paint events.
constexpr float kScrollLargestContent = 1073741824.0f;

// The pointer handed to g_signal_connect and g_idle_add must be a YWSWindowImpl* itself, because a
// void* may only be cast back to the type it came from.
YWSWindowImpl* ScrollWindowOf(gpointer data)
{
    return static_cast<YWSWindowImpl*>(data);
}

void ScrollOnHorizontalValue(GtkAdjustment*, gpointer data)
{
    ScrollWindowOf(data)->OnScrollValueChanged(false);
}

void ScrollOnVerticalValue(GtkAdjustment*, gpointer data)
{
    ScrollWindowOf(data)->OnScrollValueChanged(true);
}

// Both button signals of both bars land here. FALSE lets GTK's own handler run afterwards; with
// TRUE the bar could be neither dragged nor clicked.
gboolean ScrollOnBarButton(GtkWidget*, GdkEventButton* event, gpointer data)
{
    ScrollWindowOf(data)->OnScrollBarButton(event->type == GDK_BUTTON_PRESS);
    return FALSE;
}

void ScrollOnVirtualAllocate(GtkWidget*, GtkAllocation*, gpointer data)
{
    ScrollWindowOf(data)->OnVirtualAllocate();
}

// A layout inside a scrolled window is allocated the visible part, so the size passed on is that
// of the viewport and not of the content.
void ScrollOnLayoutAllocate(GtkWidget*, GtkAllocation* allocation, gpointer data)
{
    ScrollWindowOf(data)->OnSizeAllocate(allocation->width, allocation->height);
}

// A tip asked for by keyboard has no pointer position to test against the rectangles, so none is
// shown.
gboolean ScrollOnQueryToolTip(GtkWidget*, gint x, gint y, gboolean keyboard, GtkTooltip* tooltip, gpointer data)
{
    return keyboard ? FALSE : ScrollWindowOf(data)->OnQueryToolTip(x, y, tooltip);
}

void ScrollOnRealize(GtkWidget*, gpointer data)
{
    ScrollWindowOf(data)->OnClientRealized();
}

// Ends what OnScrollBarButton began: the reference taken there kept the window alive until now.
// Release may drop the last one, so the window must not be touched after it. FALSE removes the
// source, which agrees with OnScrollStopped having set m_nStopSource to 0.
gboolean ScrollStopIdle(gpointer data)
{
    YWSWindowImpl* window = ScrollWindowOf(data);
    window->OnScrollStopped();
    window->Release();
    return FALSE;
}

// The bar's width (vertical) or height (horizontal) as the theme asks for it.
int ScrollBarThickness(GtkWidget* bar, bool vertical)
{
    GtkRequisition requisition{0, 0};
    // The bar is measured even while hidden, since OnVirtualAllocate must know how much room it
    // would take before deciding to show it.
    gtk_widget_size_request(bar, &requisition);
    return vertical ? requisition.width : requisition.height;
}

// Cursors are found by their picture's content, so no picture is kept.
struct CachedCursor
{
    uint64_t picture; // a hash of the size and pixels
    int hotX;
    int hotY;
    // The cache's own reference, given up when the entry is pushed out.
    GdkCursor* cursor;
};

// Runs over the width, the height and then each pixel, byte by byte from the lowest, with an
// exclusive-or followed by a multiplication. The size goes in first so that a 2x8 and a 4x4
// picture with the same pixel sequence get different hashes.
uint64_t ScrollPictureHash(YGSBitmapImage* image)
{
    const uint32_t width = image->GetWidth();
    const uint32_t height = image->GetHeight();
    // The cast makes the product a size_t; multiplied as 32-bit values, a large picture's pixel
    // count could wrap.
    std::vector<uint32_t> pixels(size_t(width) * height);
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](uint32_t word) {
        for (int shift = 0; shift < 32; shift += 8)
            hash = (hash ^ ((word >> shift) & 0xFF)) * 1099511628211ull;
    };
    mix(width);
    mix(height);
    if (!pixels.empty() && image->GetPixelData(pixels.data()))
        for (uint32_t pixel : pixels)
            mix(pixel);
    return hash;
}

// Built on first use and guarded by no lock, so it relies on its users staying on the GTK thread.
std::deque<CachedCursor>& CursorCache()
{
    static std::deque<CachedCursor> cache;
    return cache;
}

// The cursor of the picture and hot spot, made once; null when the picture
// gives no pixbuf. GTK thread.
GdkCursor* ScrollCursorFor(YGSBitmapImage* image, int hotX, int hotY)
{
    // The result is borrowed from the cache: a caller that keeps it must take a reference, as
    // SetCursor does, before a later call can push the entry out. The hot spot belongs to the key,
    // so one picture with two hot spots takes two entries. The hot spot must already lie inside
    // the picture.
    std::deque<CachedCursor>& cache = CursorCache();
    const uint64_t picture = ScrollPictureHash(image);
    // A hit leaves the entry where it is, so age counts from creation and not from last use.
    for (const CachedCursor& entry : cache)
        if (entry.picture == picture && entry.hotX == hotX && entry.hotY == hotY)
            return entry.cursor;
    GdkPixbuf* pixbuf = YWSPixbuf(image);
    if (pixbuf == nullptr)
        return nullptr;
    GdkCursor* cursor = gdk_cursor_new_from_pixbuf(gdk_display_get_default(), pixbuf, hotX, hotY);
    g_object_unref(pixbuf);
    if (cursor == nullptr)
        return nullptr;
    cache.push_back(CachedCursor{picture, hotX, hotY, cursor});
    // The 33rd cursor pushes out the first. The new entry sits at the back, so the cursor about to
    // be returned is not the one released.
    if (cache.size() > kScrollCursorCacheSize)
    {
        // Windows hold their own reference to a cursor they show.
        gdk_cursor_unref(cache.front().cursor);
        cache.pop_front();
    }
    return cursor;
}

// A scroll bar of a scroll or virtual-scroll window, or of an owner-drawn
// child with bars: a view of the window's adjustment, which the window keeps.
class YWSScrollBarImpl final : public YWSScrollBar
{
public:
    // The reference lets this object outlive the window's widgets: a caller may hold a bar of a
    // destroyed window, and its calls then log and return 0.
    YWSScrollBarImpl(YWSWindowImpl* window, bool vertical) : m_pWindow(window), m_bVertical(vertical)
    {
        m_pWindow->Retain();
    }

    int32_t Retain() override { return ++m_nRefCount; }
    int32_t Release() override
    {
        // The decremented count is kept in a local because members are gone after the delete. The
        // destructor is private, so an object ends only through here.
        const int32_t count = --m_nRefCount;
        if (count == 0)
            delete this;
        return count;
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YWSScrollBar>(this, id, out);
    }

    float GetPosition() override
    {
        // Dragging gives fractions; positions are whole content pixels.
        return _Read(L"YWSScrollBar::GetPosition",
                     [](GtkAdjustment* a) { return std::round(gtk_adjustment_get_value(a)); });
    }
    YOSBOOL SetPosition(float position) override
    {
        // The lambda works on the caller's locals by reference and its result is returned, so the
        // call has to be finished before this method returns.
        return YWSOnGtkThread(L"YWSScrollBar::SetPosition", [&]() -> YOSBOOL {
            GtkAdjustment* adjustment = _Adjustment(L"YWSScrollBar::SetPosition");
            if (adjustment == nullptr)
                return 0;
            // Rounding and clamping would let a NaN through to the adjustment, so it is refused
            // beforehand.
            if (!std::isfinite(position))
            {
                YDK_LOG(YOS_LOG_STATUS, static_cast<YWSScrollBar*>(this), L"SetPosition: no position %f",
                        double(position));
                return 0;
            }
            // The highest position leaves one full page in view. With bounds 0 to 1000 and a page
            // of 300 it is 700: 650.4 becomes 650 and 900 becomes 700. The outer max covers a page
            // larger than the range, where the upper limit would fall below the lower one and
            // std::clamp would be undefined.
            const double last = std::max(gtk_adjustment_get_lower(adjustment),
                                         gtk_adjustment_get_upper(adjustment) - gtk_adjustment_get_page_size(adjustment));
            const double value = std::clamp(static_cast<double>(std::round(position)),
                                            gtk_adjustment_get_lower(adjustment), last);
            // Setting the value emits value-changed at once, inside this call. While the count is
            // above zero OnScrollValueChanged still moves the painted offset but sends no event,
            // so a program's own positioning isn't reported back to it as scrolling.
            ++m_pWindow->ScrollQuiet();
            gtk_adjustment_set_value(adjustment, value);
            --m_pWindow->ScrollQuiet();
            return 1;
        });
    }
    float GetPageSize() override
    {
        return _Read(L"YWSScrollBar::GetPageSize", [](GtkAdjustment* a) { return gtk_adjustment_get_page_size(a); });
    }
    // The whole extent, page included; the largest position is this less the page size.
    float GetRange() override
    {
        return _Read(L"YWSScrollBar::GetRange",
                     [](GtkAdjustment* a) { return gtk_adjustment_get_upper(a) - gtk_adjustment_get_lower(a); });
    }
    float GetStep() override
    {
        return YWSOnGtkThread(L"YWSScrollBar::GetStep", [&]() -> float {
            GtkAdjustment* adjustment = _Adjustment(L"YWSScrollBar::GetStep");
            if (adjustment == nullptr)
                return 0.0f;
            // Zero or less means nobody has set a step. A hundredth of the range stands in for it,
            // so a range of 2500 gives 25.
            const float step = m_pWindow->ScrollStep(m_bVertical);
            return step > 0 ? step
                            : static_cast<float>(
                                  (gtk_adjustment_get_upper(adjustment) - gtk_adjustment_get_lower(adjustment)) / 100.0);
        });
    }
    YOSBOOL SetStep(float step) override
    {
        return YWSOnGtkThread(L"YWSScrollBar::SetStep", [&]() -> YOSBOOL {
            GtkAdjustment* adjustment = _Adjustment(L"YWSScrollBar::SetStep");
            if (adjustment == nullptr)
                return 0;
            // Written as !(step > 0) so that NaN is refused along with zero and negative steps.
            if (!(step > 0) || !std::isfinite(step))
            {
                YDK_LOG(YOS_LOG_STATUS, static_cast<YWSScrollBar*>(this), L"SetStep: no step %f", double(step));
                return 0;
            }
            // ScrollStep returns a reference into the window. The step is stored there as well as
            // in the adjustment because OnVirtualAllocate and OnChildSized write the adjustment's
            // step anew, and would otherwise put the hundredth of the range back.
            m_pWindow->ScrollStep(m_bVertical) = step;
            gtk_adjustment_set_step_increment(adjustment, step);
            return 1;
        });
    }
    YOSBOOL IsVisible() override
    {
        return YWSOnGtkThread(L"YWSScrollBar::IsVisible", [&]() -> YOSBOOL {
            if (_Adjustment(L"YWSScrollBar::IsVisible") == nullptr)
                return 0;
            GtkWidget* bar = m_pWindow->ScrollBarWidget(m_bVertical);
            // This is the bar's own visible flag; it stays set while a parent of the bar is
            // hidden.
            return bar != nullptr && gtk_widget_get_visible(bar) ? 1 : 0;
        });
    }

    YOSBOOL Show(YOSBOOL show) override
    {
        return _Owner(L"YWSScrollBar::Show", [&] { return m_pWindow->OwnerBarShow(m_bVertical, show); });
    }
    YOSBOOL SetRange(float minimum, float maximum) override
    {
        return _Owner(L"YWSScrollBar::SetRange",
                      [&] { return m_pWindow->OwnerBarSetRange(m_bVertical, minimum, maximum); });
    }
    YOSBOOL SetPageSize(float page) override
    {
        return _Owner(L"YWSScrollBar::SetPageSize", [&] { return m_pWindow->OwnerBarSetPage(m_bVertical, page); });
    }

private:
    ~YWSScrollBarImpl() { m_pWindow->Release(); }

    // Runs the window's own bar operation only when the adjustment is there, so a destroyed window
    // yields a log line and 0.
    template <class Operation> YOSBOOL _Owner(const wchar_t* operation, Operation run)
    {
        return YWSOnGtkThread(operation, [&]() -> YOSBOOL {
            return _Adjustment(operation) != nullptr ? run() : YOSBOOL(0);
        });
    }

    GtkAdjustment* _Adjustment(const wchar_t* operation)
    {
        // The dead test comes first, so the adjustment of a destroyed window is not even looked
        // up.
        GtkAdjustment* adjustment = m_pWindow->IsDead() ? nullptr : m_pWindow->ScrollAdjustment(m_bVertical);
        if (adjustment == nullptr)
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSScrollBar*>(this), L"%ls: window %u is destroyed", operation,
                    static_cast<unsigned>(m_pWindow->GetId()));
        return adjustment;
    }

    // Shared by the getters that only read the adjustment. The 0 for a destroyed window looks the
    // same as a real 0; only the log tells them apart.
    template <class Reader> float _Read(const wchar_t* operation, Reader reader)
    {
        return YWSOnGtkThread(operation, [&]() -> float {
            GtkAdjustment* adjustment = _Adjustment(operation);
            return adjustment != nullptr ? static_cast<float>(reader(adjustment)) : 0.0f;
        });
    }

    std::atomic<int32_t> m_nRefCount{1};
    YWSWindowImpl* m_pWindow; // retained
    const bool m_bVertical;
};
} // namespace

// The client of a scroll window is a GtkLayout and other clients are taken to be GtkFixed. Each
// container has its own put function, and in a layout x and y are content positions that scroll
// along.
void YWSPutChild(GtkWidget* client, GtkWidget* child, int x, int y)
{
    if (GTK_IS_LAYOUT(client))
        gtk_layout_put(GTK_LAYOUT(client), child, x, y);
    else
        gtk_fixed_put(GTK_FIXED(client), child, x, y);
}

// The child must already have been put into this client, since both GTK calls only change the
// place of an existing child.
void YWSMoveChild(GtkWidget* client, GtkWidget* child, int x, int y)
{
    if (GTK_IS_LAYOUT(client))
        gtk_layout_move(GTK_LAYOUT(client), child, x, y);
    else
        gtk_fixed_move(GTK_FIXED(client), child, x, y);
}

// Builds either kind of window, then shares the signal wiring, sizing and placing. The parent must
// have been built before, because the new outer widget goes into its client.
bool YWSWindowImpl::BuildScrolling(float x, float y, float width, float height)
{
    m_fX = x;
    m_fY = y;
    m_fWidth = width;
    m_fHeight = height;
    const bool allowX = (m_nStyle & YWS_SCROLL_BAR_HORIZONTAL) != 0;
    const bool allowY = (m_nStyle & YWS_SCROLL_BAR_VERTICAL) != 0;
    if (m_nKind == YWS_KIND_SCROLL_WINDOW)
    {
        GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
        // A bar the style doesn't ask for gets the policy "never"; the other comes and goes with
        // the content's size.
        gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), allowX ? GTK_POLICY_AUTOMATIC : GTK_POLICY_NEVER,
                                       allowY ? GTK_POLICY_AUTOMATIC : GTK_POLICY_NEVER);
        GtkWidget* layout = gtk_layout_new(nullptr, nullptr);
        gtk_container_add(GTK_CONTAINER(scrolled), layout);
        gtk_widget_show(layout);
        // The references are this window's own, so the adjustments don't vanish with the scrolled
        // window. The bars below are plain pointers to widgets the scrolled window owns.
        m_pAdjustX = GTK_ADJUSTMENT(g_object_ref(gtk_scrolled_window_get_hadjustment(GTK_SCROLLED_WINDOW(scrolled))));
        m_pAdjustY = GTK_ADJUSTMENT(g_object_ref(gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scrolled))));
        m_pBarX = gtk_scrolled_window_get_hscrollbar(GTK_SCROLLED_WINDOW(scrolled));
        m_pBarY = gtk_scrolled_window_get_vscrollbar(GTK_SCROLLED_WINDOW(scrolled));
        g_signal_connect(layout, "size-allocate", G_CALLBACK(ScrollOnLayoutAllocate), this);
        m_pOuter = scrolled;
        m_pClient = layout;
    }
    else
    {
        GtkWidget* table = gtk_table_new(2, 2, FALSE);
        // Unlike the branch above, this one doesn't assign m_pClient itself; the connections
        // further down need _MakeClient to have set it.
        GtkWidget* client = _MakeClient();
        // New adjustments carry a floating reference. Sinking it makes it the window's own before
        // the bars take theirs. The numbers are placeholders until OnVirtualAllocate configures
        // them.
        m_pAdjustX = GTK_ADJUSTMENT(g_object_ref_sink(gtk_adjustment_new(0, 0, 1, 1, 1, 1)));
        m_pAdjustY = GTK_ADJUSTMENT(g_object_ref_sink(gtk_adjustment_new(0, 0, 1, 1, 1, 1)));
        m_pBarX = gtk_hscrollbar_new(m_pAdjustX);
        m_pBarY = gtk_vscrollbar_new(m_pAdjustY);
        const auto grow = static_cast<GtkAttachOptions>(GTK_EXPAND | GTK_FILL);
        // Only the client's cell grows both ways. A bar's cell is as thick as the bar, so hiding
        // the bar gives its room to the client. The bars are not shown here; OnVirtualAllocate
        // does that once it finds them needed.
        gtk_table_attach(GTK_TABLE(table), client, 0, 1, 0, 1, grow, grow, 0, 0);
        gtk_table_attach(GTK_TABLE(table), m_pBarX, 0, 1, 1, 2, grow, GTK_FILL, 0, 0);
        gtk_table_attach(GTK_TABLE(table), m_pBarY, 1, 2, 0, 1, GTK_FILL, grow, 0, 0);
        gtk_widget_show(client);
        // Both allocations matter: the table's size decides which bars are needed, and the
        // client's size is the page. Either can change without the other, as when a bar appears
        // inside an unchanged table.
        g_signal_connect(client, "size-allocate", G_CALLBACK(ScrollOnVirtualAllocate), this);
        g_signal_connect(table, "size-allocate", G_CALLBACK(ScrollOnVirtualAllocate), this);
        m_pOuter = table;
    }
    // A cursor can be set only on a GdkWindow, which exists from realization on, so one chosen
    // earlier is applied then.
    g_signal_connect(m_pClient, "realize", G_CALLBACK(ScrollOnRealize), this);
    g_signal_connect(m_pAdjustX, "value-changed", G_CALLBACK(ScrollOnHorizontalValue), this);
    g_signal_connect(m_pAdjustY, "value-changed", G_CALLBACK(ScrollOnVerticalValue), this);
    for (GtkWidget* bar : {m_pBarX, m_pBarY})
    {
        g_signal_connect(bar, "button-press-event", G_CALLBACK(ScrollOnBarButton), this);
        g_signal_connect(bar, "button-release-event", G_CALLBACK(ScrollOnBarButton), this);
    }
    // Kept to at least 1 pixel: a width of 0.4 rounds to 0 and is requested as 1.
    gtk_widget_set_size_request(m_pOuter, std::max(1, static_cast<int>(std::lround(width))),
                                std::max(1, static_cast<int>(std::lround(height))));
    YWSPutChild(m_pParent->m_pClient, m_pOuter, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
    m_pParent->m_children.push_back(this);
    _ConnectOuter();
    gtk_widget_show(m_pOuter);
    return true;
}

GtkAdjustment* YWSWindowImpl::ScrollAdjustment(bool vertical) const
{
    return vertical ? m_pAdjustY : m_pAdjustX;
}

// The bars live inside the outer widget, so once that is gone their pointers are not handed out.
GtkWidget* YWSWindowImpl::ScrollBarWidget(bool vertical) const
{
    return m_pOuter == nullptr ? nullptr : vertical ? m_pBarY : m_pBarX;
}

// Each success makes a new object with one reference, which the caller must release. Two calls for
// the same bar give two objects over one adjustment. Where out is given it is cleared first, so a
// failure leaves null there.
YOSBOOL YWSWindowImpl::GetScrollBar(uint32_t kind, YWSScrollBar** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return YWSOnGtkThread(L"GetScrollBar", [&]() -> YOSBOOL {
        if (!_Usable(L"GetScrollBar"))
            return 0;
        // kind must be exactly one of the two flags; both combined are refused as no such bar.
        const bool scrolls = IsScrolling() || HasOwnerBars();
        // An owner-drawn window has only the bars its style allows.
        if (!scrolls || (kind != YWS_SCROLL_BAR_HORIZONTAL && kind != YWS_SCROLL_BAR_VERTICAL) ||
            (HasOwnerBars() && (m_nStyle & kind) == 0))
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"GetScrollBar (0x%X) on window %u: %ls", kind,
                    static_cast<unsigned>(m_nId), scrolls ? L"no such bar" : L"not a scroll window");
            return 0;
        }
        *out = new YWSScrollBarImpl(this, kind == YWS_SCROLL_BAR_VERTICAL);
        return 1;
    });
}

// A dock window has its own way to take a client. For a scroll window the content must already be
// its child and still have its widget; this call picks it out and puts it at the origin, and
// doesn't reparent anything.
YOSBOOL YWSWindowImpl::SetContent(YWSWindow* content, float width, float height)
{
    YWSWindowImpl* child = YWSWindowImpl::From(content);
    if (m_nKind == YWS_KIND_DOCK_WINDOW)
        return DockSetClient(child);
    return YWSOnGtkThread(L"SetContent", [&]() -> YOSBOOL {
        if (!_Usable(L"SetContent"))
            return 0;
        if (m_nKind != YWS_KIND_SCROLL_WINDOW || child == nullptr || child->m_pParent != this || child->IsDead() ||
            child->m_pOuter == nullptr)
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"SetContent on window %u: %ls",
                    static_cast<unsigned>(m_nId),
                    m_nKind != YWS_KIND_SCROLL_WINDOW ? L"not a scroll window" : L"the content is no child of it");
            return 0;
        }
        m_pContent = child;
        YWSMoveChild(m_pClient, child->m_pOuter, 0, 0);
        child->m_fX = 0;
        child->m_fY = 0;
        // Both sizes must be positive to count: (800, 0) leaves the content at the size it has.
        if (width > 0 && height > 0)
        {
            child->m_fWidth = width;
            child->m_fHeight = height;
            gtk_widget_set_size_request(child->m_pOuter, static_cast<int>(std::lround(width)),
                                        static_cast<int>(std::lround(height)));
        }
        // The layout has to learn the content's extent even if the size was left alone, because
        // the content may be a different child than before.
        OnChildSized(child);
        return 1;
    });
}

// Sizes of children other than the content are ignored, as they don't decide how far the window
// scrolls.
void YWSWindowImpl::OnChildSized(YWSWindowImpl* child)
{
    if (child != m_pContent || m_nKind != YWS_KIND_SCROLL_WINDOW || m_pClient == nullptr)
        return;
    // The layout's size is what its adjustments take as their range, and it is kept to at least 1
    // pixel each way.
    gtk_layout_set_size(GTK_LAYOUT(m_pClient), static_cast<guint>(std::max(1L, std::lround(child->m_fWidth))),
                        static_cast<guint>(std::max(1L, std::lround(child->m_fHeight))));
    // A step nobody set follows the range.
    for (bool vertical : {false, true})
        if (ScrollStep(vertical) <= 0)
            gtk_adjustment_set_step_increment(ScrollAdjustment(vertical),
                                              (vertical ? child->m_fHeight : child->m_fWidth) / 100.0);
}

YOSBOOL YWSWindowImpl::SetVirtualSize(float width, float height)
{
    return YWSOnGtkThread(L"SetVirtualSize", [&]() -> YOSBOOL {
        if (!_Usable(L"SetVirtualSize"))
            return 0;
        // The negated comparisons also refuse NaN, and the upper limit refuses infinity. Zero is
        // allowed and means there is nothing to scroll.
        if (m_nKind != YWS_KIND_VIRTUAL_SCROLL_WINDOW || !(width >= 0) || !(height >= 0) ||
            !(width <= kScrollLargestContent) || !(height <= kScrollLargestContent))
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"SetVirtualSize (%f, %f) on window %u: %ls",
                    double(width), double(height), static_cast<unsigned>(m_nId),
                    m_nKind != YWS_KIND_VIRTUAL_SCROLL_WINDOW ? L"not a virtual-scroll window" : L"no such size");
            return 0;
        }
        m_fVirtualWidth = std::round(width);
        m_fVirtualHeight = std::round(height);
        // The bars and ranges are brought up to date at once from the present allocation; the
        // queued resize then lets the table settle.
        OnVirtualAllocate();
        gtk_widget_queue_resize(m_pOuter);
        return 1;
    });
}

YOSBOOL YWSWindowImpl::GetContentSize(float* width, float* height)
{
    if (m_nKind != YWS_KIND_VIRTUAL_SCROLL_WINDOW)
    {
        YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"GetContentSize on window %u: not a virtual-scroll window",
                static_cast<unsigned>(m_nId));
        return 0;
    }
    return _GetPair(L"GetContentSize", m_fVirtualWidth, m_fVirtualHeight, width, height);
}

void YWSWindowImpl::OnVirtualAllocate()
{
    // Allocations can still arrive while the window is being taken down, when the bars must no
    // longer be touched.
    if (m_nKind != YWS_KIND_VIRTUAL_SCROLL_WINDOW || m_pOuter == nullptr || m_bDestroying)
        return;
    // Which bars the content needs: showing one narrows the room for the other.
    GtkAllocation outer;
    // The table's size is used because the client's depends on which bars happen to be visible
    // now.
    gtk_widget_get_allocation(m_pOuter, &outer);
    const bool allowX = (m_nStyle & YWS_SCROLL_BAR_HORIZONTAL) != 0;
    const bool allowY = (m_nStyle & YWS_SCROLL_BAR_VERTICAL) != 0;
    const int barWidth = ScrollBarThickness(m_pBarY, true);
    const int barHeight = ScrollBarThickness(m_pBarX, false);
    // Take a 400x300 table, bars 15 thick and content of 500x290. The height fits at first (290
    // against 300), the width doesn't (500 against 400), and the horizontal bar leaves 285, so the
    // vertical bar is needed after all. needX needs no second look: the last test can turn needY
    // on only when needX is already true.
    bool needY = allowY && m_fVirtualHeight > outer.height;
    const bool needX = allowX && m_fVirtualWidth > outer.width - (needY ? barWidth : 0);
    needY = allowY && m_fVirtualHeight > outer.height - (needX ? barHeight : 0);
    // A real change makes the table lay out again, and the allocation that follows comes back here
    // with the client's new size.
    if ((gtk_widget_get_visible(m_pBarX) != FALSE) != needX)
        gtk_widget_set_visible(m_pBarX, needX ? TRUE : FALSE);
    if ((gtk_widget_get_visible(m_pBarY) != FALSE) != needY)
        gtk_widget_set_visible(m_pBarY, needY ? TRUE : FALSE);

    GtkAllocation client;
    gtk_widget_get_allocation(m_pClient, &client);
    // Configuring may move the value and so emit value-changed. The offset must follow, but this
    // isn't scrolling by the user, so no event goes out.
    ++m_nScrollQuiet;
    for (bool vertical : {false, true})
    {
        GtkAdjustment* adjustment = ScrollAdjustment(vertical);
        const double range = vertical ? m_fVirtualHeight : m_fVirtualWidth;
        const double page = std::max(1, vertical ? client.height : client.width);
        const double step = ScrollStep(vertical) > 0 ? ScrollStep(vertical) : range / 100.0;
        // Content that shrinks pulls the position back. At 700 with a page of 200, a range cut
        // from 1000 to 600 gives 400. Content smaller than the page gives 0.
        const double value = std::clamp(gtk_adjustment_get_value(adjustment), 0.0, std::max(0.0, range - page));
        // The upper bound is at least the page, so content that fits leaves nothing to scroll. A
        // page step of nine tenths keeps some of the old view: a page of 200 moves by 180.
        gtk_adjustment_configure(adjustment, value, 0, std::max(range, page), step, std::max(1.0, page * 0.9),
                                 page);
    }
    --m_nScrollQuiet;
}

void YWSWindowImpl::OnScrollValueChanged(bool vertical)
{
    GtkAdjustment* adjustment = ScrollAdjustment(vertical);
    // Whole pixels keep the painted offset in step with the pixels moved below, which GDK can
    // shift only by whole amounts.
    const double value = std::round(gtk_adjustment_get_value(adjustment));
    if (m_nKind == YWS_KIND_VIRTUAL_SCROLL_WINDOW)
    {
        double& offset = vertical ? m_dOffsetY : m_dOffsetX;
        // Going from 100 to 130 gives -30: the picture moves up and a strip 30 high is uncovered
        // at the bottom. The offset is stored before the window is scrolled so that the repaint
        // uses the new one.
        const double shift = offset - value;
        offset = value;
        // The shown pixels move along; only the uncovered strip is painted.
        GdkWindow* window = m_pClient != nullptr ? gtk_widget_get_window(m_pClient) : nullptr;
        if (window != nullptr && shift != 0)
        {
            // The clamp keeps the conversion to int in range. It costs nothing, as a million
            // pixels is already more than a GDK window can show.
            const int amount = static_cast<int>(std::clamp(shift, -1e6, 1e6));
            gdk_window_scroll(window, vertical ? 0 : amount, vertical ? amount : 0);
        }
    }
    // By now the offset and pixels have moved; only the report is held back.
    if (m_nScrollQuiet > 0 || m_bClosing)
        return;
    m_bScrollMoved = true;
    m_bLastScrollVertical = vertical;
    // Event 1 goes out for each move, and OnScrollStopped sends event 2 once when the movement
    // ends.
    YWS_EVENT_RECORD record = YWSMakeEventRecord(m_pSystem->GetEventType(), YWS_GROUP_POSITION, 1, this);
    record.value.value = static_cast<uint32_t>(std::max(0.0, value));
    Dispatch(record);
    // A wheel or key step has no button release to end it, so it is treated as released at once
    // and schedules its own stop.
    if (!m_bBarHeld)
        OnScrollBarButton(false);
}

void YWSWindowImpl::OnScrollBarButton(bool press)
{
    m_bBarHeld = press;
    // The stop comes once GTK has handled the release (or the wheel's step).
    if (!press && m_nStopSource == 0 && !m_bDead.load())
    {
        Retain();
        m_nStopSource = g_idle_add(ScrollStopIdle, this);
    }
}

void YWSWindowImpl::OnScrollStopped()
{
    // Cleared before anything else so that scrolling set off by the Dispatch below can schedule a
    // new stop.
    m_nStopSource = 0;
    // A click that moved nothing reports nothing. If the bar was pressed again before the idle
    // call ran, m_bScrollMoved stays set and the stop is reported after the next release.
    if (!m_bScrollMoved || m_bBarHeld || m_bClosing || m_bDead.load())
        return;
    m_bScrollMoved = false;
    YWS_EVENT_RECORD record = YWSMakeEventRecord(m_pSystem->GetEventType(), YWS_GROUP_POSITION, 2, this);
    // The position of the bar that moved last.
    record.value.value = static_cast<uint32_t>(
        std::max(0.0, std::round(gtk_adjustment_get_value(ScrollAdjustment(m_bLastScrollVertical)))));
    Dispatch(record);
}

YOSBOOL YWSWindowImpl::AddToolTip(const wchar_t* text, const YOSRECT* rect)
{
    return YWSOnGtkThread(L"AddToolTip", [&]() -> YOSBOOL {
        if (!_Usable(L"AddToolTip") || m_pClient == nullptr)
            return 0;
        if (text == nullptr || rect == nullptr || !(rect->right > rect->left) || !(rect->bottom > rect->top))
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"AddToolTip on window %u: %ls",
                    static_cast<unsigned>(m_nId), text == nullptr ? L"no text" : L"an empty rectangle");
            return 0;
        }
        // The mark on the client makes sure the handler is connected once. RemoveToolTips leaves
        // both mark and handler, so tips added later work without connecting again.
        if (g_object_get_data(G_OBJECT(m_pClient), "yws-tool-tips") == nullptr)
        {
            g_object_set_data(G_OBJECT(m_pClient), "yws-tool-tips", this);
            g_signal_connect(m_pClient, "query-tooltip", G_CALLBACK(ScrollOnQueryToolTip), this);
        }
        // The rectangle is kept in content coordinates and so needs no update when the window
        // scrolls.
        m_toolTips.emplace_back(*rect, text);
        // Needed for each tip and not just the first, since RemoveToolTips switches the flag off.
        gtk_widget_set_has_tooltip(m_pClient, TRUE);
        return 1;
    });
}

YOSBOOL YWSWindowImpl::RemoveToolTips()
{
    return YWSOnGtkThread(L"RemoveToolTips", [&]() -> YOSBOOL {
        if (!_Usable(L"RemoveToolTips") || m_pClient == nullptr)
            return 0;
        m_toolTips.clear();
        gtk_widget_set_has_tooltip(m_pClient, FALSE);
        return 1;
    });
}

int YWSWindowImpl::OnQueryToolTip(int x, int y, GtkTooltip* tooltip)
{
    // The pointer comes in window pixels. At offset 4900, a pointer at y 100 is over content row
    // 5000.
    const double contentX = x + m_dOffsetX;
    const double contentY = y + m_dOffsetY;
    // The first match wins, so of two overlapping tips the one added earlier is shown. The right
    // and bottom edges are outside, so rectangles that touch don't both claim the shared edge.
    for (const auto& tip : m_toolTips)
    {
        const YOSRECT& r = tip.first;
        if (contentX < r.left || contentX >= r.right || contentY < r.top || contentY >= r.bottom)
            continue;
        gtk_tooltip_set_text(tooltip, YDKToUTF8(tip.second.c_str()).c_str());
        // Leaving the rectangle asks again; the area is in window pixels.
        const double left = std::clamp(r.left - m_dOffsetX, -1e6, 1e6);
        const double top = std::clamp(r.top - m_dOffsetY, -1e6, 1e6);
        const double right = std::clamp(r.right - m_dOffsetX, -1e6, 1e6);
        const double bottom = std::clamp(r.bottom - m_dOffsetY, -1e6, 1e6);
        // The area is widened to whole pixels. From 10.5 to 20.2, x becomes 10 and the width the
        // ceiling of 10.2, which is 11, so the area reaches 21. Measuring from the floored left
        // edge is what keeps the right edge covered.
        GdkRectangle area{static_cast<int>(std::floor(left)), static_cast<int>(std::floor(top)),
                          static_cast<int>(std::ceil(right - std::floor(left))),
                          static_cast<int>(std::ceil(bottom - std::floor(top)))};
        gtk_tooltip_set_tip_area(tooltip, &area);
        return TRUE;
    }
    return FALSE;
}

// A null image takes the window's own cursor away, and GDK then shows that of the parent window.
// Any failure returns before m_pCursor changes, so the old cursor stays.
YOSBOOL YWSWindowImpl::SetCursor(YGSBitmapImage* image, float hotX, float hotY)
{
    return YWSOnGtkThread(L"SetCursor", [&]() -> YOSBOOL {
        if (!_Usable(L"SetCursor") || m_pClient == nullptr)
            return 0;
        GdkCursor* cursor = nullptr;
        if (image != nullptr)
        {
            const int width = static_cast<int>(image->GetWidth());
            const int height = static_cast<int>(image->GetHeight());
            if (width <= 0 || height <= 0)
            {
                YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"SetCursor on window %u: an empty picture",
                        static_cast<unsigned>(m_nId));
                return 0;
            }
            // The hot spot must lie within the picture for GDK to accept it: 40 on a picture 32
            // wide becomes 31. A value that isn't finite has no meaningful rounding and becomes 0.
            const int x = std::isfinite(hotX) ? static_cast<int>(std::clamp(std::lround(hotX), 0L, long(width - 1)))
                                              : 0;
            const int y = std::isfinite(hotY) ? static_cast<int>(std::clamp(std::lround(hotY), 0L, long(height - 1)))
                                              : 0;
            if (x != hotX || y != hotY)
                YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this),
                        L"SetCursor on window %u: hot spot (%f, %f) outside the %dx%d picture, (%d, %d) used",
                        static_cast<unsigned>(m_nId), double(hotX), double(hotY), width, height, x, y);
            cursor = ScrollCursorFor(image, x, y);
            if (cursor == nullptr)
            {
                YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"SetCursor on window %u: no cursor of the picture",
                        static_cast<unsigned>(m_nId));
                return 0;
            }
            // The window's own reference, because the cache may drop this cursor while it is still
            // shown. It is taken before the old one is released, so setting the same cursor twice
            // is fine.
            gdk_cursor_ref(cursor);
        }
        if (m_pCursor != nullptr)
            gdk_cursor_unref(m_pCursor);
        m_pCursor = cursor;
        // Applies the cursor now if the client is realized; if not, this does nothing and the
        // realize signal applies it later.
        OnClientRealized();
        return 1;
    });
}

// Moves the paint origin against the scroll offset, so a painter can go on using content
// coordinates: at a vertical offset of 4900, content row 5000 lands on window row 100. With no
// offset the graphics are left as they are.
void YWSWindowImpl::TranslateToContent(YGSGraphics* graphics) const
{
    if (m_dOffsetX == 0 && m_dOffsetY == 0)
        return;
    YOSTransform* transform = nullptr;
    if (g_oGeometryFactory.IsNull() ||
        !g_oGeometryFactory->CreateFromMatrix(YOSMATRIX{1, 0, -m_dOffsetX, 0, 1, -m_dOffsetY}, &transform))
        return;
    graphics->SetTransform(transform);
    // Gives up the reference that creating the transform returned.
    transform->Release();
}

// Reached from the realize signal and from SetCursor, so the client may have no GdkWindow yet.
void YWSWindowImpl::OnClientRealized()
{
    if (m_pClient != nullptr && gtk_widget_get_window(m_pClient) != nullptr)
        gdk_window_set_cursor(gtk_widget_get_window(m_pClient), m_pCursor);
}

YOSBOOL YWSWindowImpl::SetFocusable(YOSBOOL focusable)
{
    return YWSOnGtkThread(L"SetFocusable", [&]() -> YOSBOOL {
        if (!_Usable(L"SetFocusable") || m_pClient == nullptr)
            return 0;
        // Without it the keys go to the top-level's other windows.
        if (focusable == 0 && gtk_widget_has_focus(m_pClient))
        {
            GtkWidget* top = gtk_widget_get_toplevel(m_pClient);
            // For a widget that isn't inside a window, gtk_widget_get_toplevel returns its topmost
            // ancestor, which may not be a GtkWindow and then has no focus to clear.
            if (GTK_IS_WINDOW(top))
                gtk_window_set_focus(GTK_WINDOW(top), nullptr);
        }
        gtk_widget_set_can_focus(m_pClient, focusable != 0 ? TRUE : FALSE);
        return 1;
    });
}

// Another name for SetFocusable, with the same conditions and result.
YOSBOOL YWSWindowImpl::SetTakesKeyboard(YOSBOOL takes)
{
    return SetFocusable(takes);
}
