/*
 * Stacks texts, images, separators and titled groups in a scrolling child window and reports
 * clicks on link items through OnItemClicked. The add methods only store items in one map, where
 * afterId gives the order and parentId the group; UpdateLayout then gives them rectangles in
 * content coordinates. Painting and hit testing share those rectangles and both apply the scroll
 * position. Adding or removing items neither lays out nor repaints, so UpdateLayout has to run
 * after the panel is filled. A resize of the owner reaches the layout through the panel window's
 * own size event.
 */
#include "YSAInformationPanel.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "YDKFacilities.h"
#include "YDKGeometry.h"
#include "YDKServices.h"
#include "YOSGeometry.h"

namespace
{
constexpr uint32_t PANEL_STYLE = 0x4000 | YWS_SCROLL_BAR_VERTICAL;
constexpr YGSCOLOR WHITE = 0xFFFFFFFF;
constexpr YGSCOLOR IMAGE_FRAME = 0xFF000000;
constexpr YGSCOLOR IMAGE_FRAME_HOT = 0xFF0000FF;
constexpr uint8_t HOT_OPACITY = 128;
constexpr float ICON_GAP = 5.0f;
constexpr float SCROLL_STEP = 10.0f;
constexpr float TITLE_POINTS = 10.0f;

// Each line of the text cut to the limit.
std::wstring CutLines(const wchar_t* text)
{
    std::wstring out;
    size_t run = 0;
    // Null text gives an empty string. Line ends are kept, do not count towards the limit and
    // start the count again, so a long line loses its tail without affecting the next one.
    for (const wchar_t* c = text; c != nullptr && *c != 0; ++c)
    {
        const bool lineEnd = *c == L'\n' || *c == L'\r';
        if (lineEnd)
            run = 0;
        else if (run++ >= YSA_PANEL_LINE_LIMIT)
            continue;
        out += *c;
    }
    return out;
}

// Pass 0 takes everything except groups, pass 1 only the groups. A group's rectangle is computed
// from its children's, so they need their places first.
bool InPass(const YSA_PANEL_ITEM& item, int32_t pass)
{
    return (item.kind == YSA_PANEL_ITEM_GROUP) == (pass == 1);
}
} // namespace

YSAInformationPanel::YSAInformationPanel(YWSWindow* owner) : m_pOwner(owner)
{
    const YDKString font = YDKGetDefaultFontName();
    m_sFont = font.GetBuffer() != nullptr ? font.GetBuffer() : L"";
    float width = 0, height = 0;
    if (owner != nullptr)
        owner->GetClientSize(&width, &height);
    if (owner == nullptr || g_oWindowFactory.IsNull() ||
        !g_oWindowFactory->CreateWindow(L"CONST_STR_INFORMATION_PANEL_WINDOW", 0, 0, width, height, PANEL_STYLE, 0,
                                        owner, &m_pWindow))
    {
        // A panel without a window still accepts items; layout, scrolling and destruction test for
        // the null pointer.
        m_pWindow = nullptr;
        return;
    }
    UpdateLayout();
    if (m_pListener != nullptr)
    {
        // One listener serves both windows, which is why the handlers compare the window they are
        // given.
        owner->AddCallback(m_pListener);
        m_pWindow->AddCallback(m_pListener);
    }
}

YSAInformationPanel::~YSAInformationPanel()
{
    // Without a window the constructor attached no listener, so there is nothing to detach.
    if (m_pWindow == nullptr)
        return;
    if (m_pListener != nullptr)
    {
        if (m_pOwner != nullptr)
            m_pOwner->RemoveCallback(m_pListener, 1);
        m_pWindow->RemoveCallback(m_pListener, 1);
    }
    m_pWindow->Destroy();
    m_pWindow->Release();
    m_pWindow = nullptr;
}

int32_t YSAInformationPanel::Retain()
{
    return ++m_nRefCount;
}

int32_t YSAInformationPanel::Release()
{
    // The count goes into a local because the member no longer exists after the delete.
    const int32_t count = --m_nRefCount;
    if (count == 0)
        delete this;
    return count;
}

YOSBOOL YSAInformationPanel::QueryInterface(const YOSIID& id, void** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (!YOSIsEqualId(id, IID_YOSInterface))
        return 0;
    // The caller receives a counted reference and has to release it.
    Retain();
    *out = static_cast<YOSInterface*>(this);
    return 1;
}

// Ids start again at 0, so ids remembered from an earlier filling may now name different items.
// The hot item is cleared for the same reason: its old number would highlight a new item.
void YSAInformationPanel::RemoveAllItems()
{
    m_oItems.clear();
    m_nNextItemId = 0;
    m_nHotItem = -1;
}

int32_t YSAInformationPanel::_Add(YSA_PANEL_ITEM item)
{
    // A panel that was never emptied counts from 0 as well.
    if (m_nNextItemId < 0)
        m_nNextItemId = 0;
    item.id = m_nNextItemId++;
    m_oItems[item.id] = std::move(item);
    // The item has been moved away, so its id is taken from the counter: the first add stores id
    // 0, leaves the counter at 1 and returns 0.
    return m_nNextItemId - 1;
}

// Groups are chained separately from the other items because they are laid out in their own pass.
// The first group has afterId -1 and a later one names the group before it; the id of a text or
// image would never match there.
int32_t YSAInformationPanel::AddGroup(int32_t parentId, int32_t afterId, const wchar_t* title)
{
    YSA_PANEL_ITEM item;
    item.kind = YSA_PANEL_ITEM_GROUP;
    item.parentId = parentId;
    item.afterId = afterId;
    item.text = CutLines(title);
    return _Add(std::move(item));
}

int32_t YSAInformationPanel::AddText(int32_t parentId, int32_t afterId, const wchar_t* text, float pointSize,
                                     YGSCOLOR colour, YGSBitmapImage* icon, uint8_t opacity, uint32_t flags)
{
    YSA_PANEL_ITEM item;
    item.kind = YSA_PANEL_ITEM_TEXT;
    item.parentId = parentId;
    item.afterId = afterId;
    item.flags = flags;
    item.image.Assign(icon);
    item.opacity = opacity;
    // Plain text only: the factory escapes what rich text would read.
    YDKPtr<YOSString> rich;
    item.plain = CutLines(text);
    const std::wstring& plain = item.plain;
    // If the conversion fails, text stays empty: the item keeps its plain text, takes only its
    // icon's height and paints no words.
    if (!g_oGraphicsFactory.IsNull() &&
        g_oGraphicsFactory->ConvertRichText(plain.c_str(), m_sFont.c_str(), pointSize, colour, 0, 9, &rich) &&
        !rich.IsNull() && rich->GetBuffer() != nullptr)
        item.text = rich->GetBuffer();
    return _Add(std::move(item));
}

int32_t YSAInformationPanel::AddSeparator(int32_t parentId, int32_t afterId)
{
    YSA_PANEL_ITEM item;
    item.kind = YSA_PANEL_ITEM_SEPARATOR;
    item.parentId = parentId;
    item.afterId = afterId;
    return _Add(std::move(item));
}

int32_t YSAInformationPanel::AddImage(int32_t parentId, int32_t afterId, YGSBitmapImage* image, uint8_t opacity,
                                      uint32_t flags)
{
    YSA_PANEL_ITEM item;
    item.kind = YSA_PANEL_ITEM_IMAGE;
    item.parentId = parentId;
    item.afterId = afterId;
    item.image.Assign(image);
    item.opacity = opacity;
    item.flags = flags;
    return _Add(std::move(item));
}

// Answers an empty pointer when there is no window or no bar; callers have to test it.
YDKPtr<YWSScrollBar> YSAInformationPanel::_VerticalBar()
{
    YDKPtr<YWSScrollBar> bar;
    if (m_pWindow == nullptr || !m_pWindow->GetScrollBar(YWS_SCROLL_BAR_VERTICAL, &bar))
        return {};
    return bar;
}

int32_t YSAInformationPanel::GetScrollPosition()
{
    YDKPtr<YWSScrollBar> bar = _VerticalBar();
    // A hidden bar counts as position 0, so painting and hit testing do not shift content that
    // fits.
    return bar.IsNull() || !bar->IsVisible() ? 0 : static_cast<int32_t>(bar->GetPosition());
}

void YSAInformationPanel::UpdateLayout()
{
    if (m_pWindow == nullptr)
        return;
    // The window's whole size: the content does not narrow while the bar shows.
    float width = 0, height = 0;
    m_pWindow->GetSize(&width, &height);
    YDKPtr<YWSScrollBar> bar = _VerticalBar();
    const bool barShown = !bar.IsNull() && bar->IsVisible();
    // This one-by-one surface is never shown; it only measures the height of rich text.
    YDKPtr<YGSGraphics> surface;
    if (!g_oGraphicsFactory.IsNull())
        g_oGraphicsFactory->CreateBitmapImage(1, 1, &surface);
    // Both passes raise this value, so it has to be cleared once before them and not inside a
    // pass.
    m_fContentHeight = 0;
    for (int32_t pass = 0; pass < 2; ++pass)
        _LayOutPass(pass, width, surface, barShown);
    if (!bar.IsNull())
    {
        // Each layout, including one caused by a resize, returns to the top. Heights are cut to
        // whole units: content 612.7 high gives a range of 0 to 612.
        if (m_fContentHeight > height)
        {
            bar->Show(1);
            bar->SetRange(0, static_cast<float>(static_cast<int32_t>(m_fContentHeight)));
            bar->SetPageSize(static_cast<float>(static_cast<int32_t>(height)));
            bar->SetStep(SCROLL_STEP);
            bar->SetPosition(0);
        }
        else
        {
            bar->SetPosition(0);
            bar->Show(0);
        }
    }
    m_pWindow->Invalidate(1, nullptr);
}

// Places an item once its afterId equals the id placed last, and otherwise puts it back at the end
// of the queue. With item 0 after -1, item 1 after 2 and item 2 after 0, item 0 is placed, 1 is
// put back, 2 is placed and then 1. Two items naming the same predecessor break the chain, since
// that id is last only once.
void YSAInformationPanel::_LayOutPass(int32_t pass, float width, YGSGraphics* surface, bool barShown)
{
    std::deque<int32_t> queue;
    for (const auto& [id, item] : m_oItems)
        if (InPass(item, pass))
            queue.push_back(id);
    // The vertical position and the group state belong to a single pass; values left from the
    // previous one would shift the first items.
    m_fNextY = YSA_PANEL_MARGIN;
    m_nCurrentGroup = -1;
    m_groupsStarted.clear();
    int32_t last = -1;
    // Items put back since the last one placed: a whole queue of them means
    // the chain is broken, and the rest go in id order.
    size_t skipped = 0;
    bool broken = false;
    while (!queue.empty())
    {
        const int32_t id = queue.front();
        queue.pop_front();
        YSA_PANEL_ITEM& item = m_oItems[id];
        if (!broken && item.afterId != last)
        {
            queue.push_back(id);
            // One more put-back than there are items left proves that none fits: with two left,
            // the third put-back breaks the chain. From then on afterId is no longer checked, so
            // the loop is sure to end.
            if (++skipped <= queue.size())
                continue;
            broken = true;
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"An information panel's item %d follows no placed item", id);
            std::sort(queue.begin(), queue.end());
            continue;
        }
        _PlaceItem(item, pass, width, surface, barShown);
        last = id;
        skipped = 0;
    }
}

void YSAInformationPanel::_PlaceItem(YSA_PANEL_ITEM& item, int32_t pass, float width, YGSGraphics* surface,
                                     bool barShown)
{
    float x = YSA_PANEL_MARGIN, w = width - 2 * YSA_PANEL_MARGIN, y = m_fNextY, h = 0;
    if (pass == 0 && item.parentId != -1)
    {
        const int32_t group = item.parentId;
        x = YSA_PANEL_INDENT;
        w = width - 2 * YSA_PANEL_INDENT;
        // The first child placed leaves room above itself for the group's top margin and, if there
        // is one, its title bar. The group itself is placed later, around the child.
        if (!m_groupsStarted[group])
        {
            m_groupsStarted[group] = true;
            y += YSA_PANEL_MARGIN;
            const auto owner = m_oItems.find(group);
            if (owner != m_oItems.end() && !owner->second.text.empty())
                y += YSA_PANEL_TITLE_HEIGHT;
        }
        // The gap is added when the group changes, not before the first group. An ungrouped item
        // in between leaves m_nCurrentGroup alone, so the next group still gets its gap.
        if (m_nCurrentGroup != -1 && m_nCurrentGroup != group)
            y += YSA_PANEL_GROUP_GAP;
        m_nCurrentGroup = group;
    }
    switch (item.kind)
    {
    case YSA_PANEL_ITEM_TEXT:
    {
        YGSBitmapImage* icon = item.image.Get();
        const float iconWidth = icon != nullptr ? static_cast<float>(icon->GetWidth()) : 0;
        // The text wraps beside the icon: with w 200 and an icon 16 wide it gets 200 - (16 + 5) =
        // 179. _PaintItem indents the text by the same amount, so the two have to change together.
        const float textWidth = icon != nullptr ? w - (iconWidth + ICON_GAP) : w;
        h = surface != nullptr && !item.text.empty() ? surface->GetRichTextHeight(item.text.c_str(), textWidth) : 0;
        if (icon != nullptr)
            h = std::max(h, static_cast<float>(icon->GetHeight()));
        break;
    }
    case YSA_PANEL_ITEM_SEPARATOR:
        h = 1.0f;
        break;
    case YSA_PANEL_ITEM_IMAGE:
    {
        // Room for the bar while it is hidden, so the image keeps its place
        // when it shows.
        if (!barShown)
        {
            YOSSIZE size{};
            if (!g_oWindowSystem.IsNull() && g_oWindowSystem->GetSystemSize(YWS_SIZE_SCROLL_BAR, &size))
            {
                // For an image narrower than the room, centring cancels the allowance: with w 200,
                // a bar 16 wide and an image 100 wide, the offset is 8 + 92 - 50 = 50, the same as
                // 100 - 50 without it.
                w -= size.width;
                x += std::floor(size.width / 2);
            }
        }
        const float iw = item.image.IsNull() ? 0 : static_cast<float>(item.image->GetWidth());
        const float ih = item.image.IsNull() ? 0 : static_cast<float>(item.image->GetHeight());
        // A narrower image keeps its size and is centred; a wider one is scaled down to w with its
        // proportions kept, so 400 by 300 in a width of 200 becomes 150 high. The test on iw
        // avoids dividing by zero.
        if (w > iw)
        {
            x += 0.5f * w - 0.5f * iw;
            w = iw;
            h = ih;
        }
        else
            h = iw > 0 ? ih / iw * w : 0;
        break;
    }
    case YSA_PANEL_ITEM_GROUP:
    {
        // Start values for the search: any child placed above 65535 replaces the top, and any with
        // a positive bottom replaces the bottom.
        float top = 65535, bottom = 0;
        bool any = false;
        for (const auto& [id, child] : m_oItems)
        {
            if (child.parentId != item.id)
                continue;
            top = std::min(top, child.top);
            bottom = std::max(bottom, child.bottom);
            any = true;
        }
        // A group of nothing would span the whole content backwards: it
        // takes no room and paints nothing.
        if (!any)
        {
            item.left = item.top = item.right = item.bottom = 0;
            return;
        }
        // Takes back exactly the room the first child left above itself. If one of the two places
        // changes alone, the box no longer lines up with its contents.
        top -= YSA_PANEL_MARGIN;
        if (!item.text.empty())
            top -= YSA_PANEL_TITLE_HEIGHT;
        y = top;
        h = bottom - top + YSA_PANEL_MARGIN;
        break;
    }
    default:
        break;
    }
    item.left = x;
    item.top = y;
    item.right = x + w;
    item.bottom = y + h;
    m_fNextY = item.bottom + YSA_PANEL_MARGIN;
    // A group ends one margin below its lowest child, so the group pass can still raise the height
    // that the first pass found.
    m_fContentHeight = std::max(m_fContentHeight, m_fNextY);
}

// Takes window coordinates and answers the id of the item there, or -1. Groups are left out
// because they lie behind their children. Items that are not links are found too; TrackPointer
// checks the flag.
int32_t YSAInformationPanel::HitTest(float x, float y)
{
    const float contentY = y + static_cast<float>(GetScrollPosition());
    for (const auto& [id, item] : m_oItems)
        if (item.kind != YSA_PANEL_ITEM_GROUP && YDKPointInRect(x, contentY, item.left, item.top, item.right,
                                                                item.bottom))
            return id;
    return -1;
}

void YSAInformationPanel::OnWindowDraw(YWSWindow* window, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t)
{
    if (window != m_pWindow || graphics == nullptr)
        return;
    float width = 0, height = 0;
    m_pWindow->GetClientSize(&width, &height);
    // Filled before the shift is set, so the background covers the client area at every scroll
    // position.
    graphics->FillRectangle(0, 0, width, height, YSA_PANEL_BACKGROUND);
    graphics->SaveState();
    YDKPtr<YOSTransform> shift;
    if (!g_oGeometryFactory.IsNull() &&
        g_oGeometryFactory->CreateTranslation(0, -static_cast<double>(GetScrollPosition()), &shift))
        graphics->SetTransform(shift);
    // The reverse of the layout order: groups are painted first, as their fill would otherwise
    // cover their children.
    for (int32_t pass = 0; pass < 2; ++pass)
    {
        for (const auto& [id, item] : m_oItems)
        {
            if ((item.kind == YSA_PANEL_ITEM_GROUP) != (pass == 0))
                continue;
            const bool hot = id == m_nHotItem;
            const uint8_t opacity = graphics->GetOpacity();
            if (hot)
                graphics->SetOpacity(HOT_OPACITY);
            _PaintItem(graphics, item);
            if (hot)
                graphics->SetOpacity(opacity);
        }
    }
    graphics->RestoreState();
}

void YSAInformationPanel::_PaintItem(YGSGraphics* graphics, const YSA_PANEL_ITEM& item)
{
    const bool hot = item.id == m_nHotItem;
    switch (item.kind)
    {
    case YSA_PANEL_ITEM_GROUP:
        // A group without children was given an empty rectangle by the layout and is skipped.
        if (item.bottom <= item.top)
            break;
        graphics->FillRectangle(item.left, item.top, item.right, item.bottom, YSA_PANEL_GROUP_FILL);
        if (!item.text.empty())
        {
            graphics->FillRectangle(item.left, item.top, item.right, item.top + YSA_PANEL_TITLE_HEIGHT,
                                    YSA_PANEL_GROUP_FRAME);
            graphics->DrawText(item.text.c_str(), item.left + YSA_PANEL_MARGIN, item.top,
                               item.right - YSA_PANEL_MARGIN, item.top + YSA_PANEL_TITLE_HEIGHT, m_sFont.c_str(),
                               TITLE_POINTS, 0, 0, YGS_TEXT_ALIGN_VCENTER, WHITE);
        }
        graphics->DrawRectangle(item.left, item.top, item.right - 1, item.bottom - 1, YSA_PANEL_GROUP_FRAME, 1.0f, 0,
                                YGS_LINE_JOIN_STYLE_ROUND);
        break;
    case YSA_PANEL_ITEM_TEXT:
    {
        float textLeft = item.left;
        if (!item.image.IsNull())
        {
            const YOSBOOL antialias = graphics->GetAntialias();
            const uint8_t opacity = graphics->GetOpacity();
            // The icon uses the item's own opacity even while the item is hot. The caller's
            // opacity is put back before the text, so only the text fades under the pointer.
            graphics->SetOpacity(item.opacity);
            graphics->SetAntialias(1);
            graphics->DrawImage(item.image.Get(), item.left, item.top);
            graphics->SetAntialias(antialias);
            graphics->SetOpacity(opacity);
            textLeft += static_cast<float>(item.image->GetWidth()) + ICON_GAP;
        }
        if (!item.text.empty())
            graphics->DrawRichText(item.text.c_str(), textLeft, item.top, item.right, item.bottom);
        break;
    }
    case YSA_PANEL_ITEM_SEPARATOR:
        graphics->FillRectangle(item.left, item.top, item.right, item.bottom, WHITE);
        break;
    case YSA_PANEL_ITEM_IMAGE:
    {
        const YOSBOOL antialias = graphics->GetAntialias();
        const uint8_t opacity = graphics->GetOpacity();
        // This replaces the opacity set by the caller, so the hot state has to be applied again
        // here. The frame below is drawn at full opacity, and both settings are restored at the
        // end.
        graphics->SetOpacity(hot ? HOT_OPACITY : item.opacity);
        graphics->SetAntialias(1);
        graphics->DrawImageScaled(item.image.Get(), item.left, item.top, item.right, item.bottom);
        graphics->SetOpacity(255);
        graphics->SetAntialias(0);
        if ((item.flags & YSA_PANEL_ITEM_NO_BORDER) == 0)
            graphics->DrawRectangle(item.left, item.top, item.right - 1, item.bottom - 1,
                                    hot ? IMAGE_FRAME_HOT : IMAGE_FRAME, 1.0f, 0, YGS_LINE_JOIN_STYLE_ROUND);
        graphics->SetAntialias(antialias);
        graphics->SetOpacity(opacity);
        break;
    }
    default:
        break;
    }
}

// Handles moves and button releases: it updates the hot link, reports a click on release and
// repaints only the area that changed.
void YSAInformationPanel::TrackPointer(bool release, float x, float y)
{
    const int32_t hit = HitTest(x, y);
    // The hot item is always a link, so a move over a plain item gets past this test; if no link
    // was hot, it ends at the repaint test below without drawing.
    if (!release && hit == m_nHotItem)
        return;
    bool repaint = false;
    YOSRECT area{};
    // Joins the rectangles of the old and the new hot item. The first one is taken as it is,
    // because area still holds zeros that would stretch the union to the origin.
    const auto add = [&](const YSA_PANEL_ITEM& item) {
        if (!repaint)
            area = {item.left, item.top, item.right, item.bottom};
        else
            area = {std::min(area.left, item.left), std::min(area.top, item.top), std::max(area.right, item.right),
                    std::max(area.bottom, item.bottom)};
        repaint = true;
    };
    if (m_nHotItem != -1)
    {
        const auto old = m_oItems.find(m_nHotItem);
        if (old != m_oItems.end())
            add(old->second);
        m_nHotItem = -1;
    }
    if (hit != -1)
    {
        const auto now = m_oItems.find(hit);
        if (now != m_oItems.end() && (now->second.flags & YSA_PANEL_ITEM_LINK) != 0)
        {
            add(now->second);
            m_nHotItem = hit;
        }
    }
    // The old hot item was dropped above and the one under the pointer set anew, so the click goes
    // to the link where the button was released, even if no move came before.
    if (release && m_nHotItem != -1)
    {
        const int32_t clicked = m_nHotItem;
        // Cleared before the call because the handler may refill the panel and reuse the ids. The
        // repaint below needs only the copied rectangle, but it still uses the panel, so a handler
        // must not release the last reference to it.
        m_nHotItem = -1;
        OnItemClicked(clicked);
    }
    if (!repaint || m_pWindow == nullptr)
        return;
    // Read after the handler, which may have changed the scroll position. Rectangles are turned
    // back into window coordinates and widened by one: top 300 and bottom 320 at scroll 120
    // repaint 179 to 201.
    const float scroll = static_cast<float>(GetScrollPosition());
    m_lastInvalidation = {area.left - 1, area.top - 1 - scroll, area.right + 1, area.bottom + 1 - scroll};
    m_pWindow->Invalidate(1, &m_lastInvalidation);
}

void YSAInformationPanel::OnWindowMouseMove(YWSWindow* window, uint8_t, float x, float y, int32_t, int32_t, int32_t,
                                            int32_t, uint32_t)
{
    if (window == m_pWindow)
        TrackPointer(false, x, y);
}

void YSAInformationPanel::OnWindowMouseDown(YWSWindow* window, uint8_t, float, float, int32_t, int32_t, int32_t,
                                            int32_t, uint32_t)
{
    // Pressing only takes the focus; links react to the release.
    if (window == m_pWindow)
        m_pWindow->SetFocus();
}

void YSAInformationPanel::OnWindowMouseUp(YWSWindow* window, uint8_t, float x, float y, int32_t, int32_t, int32_t,
                                          int32_t, uint32_t)
{
    if (window == m_pWindow)
        TrackPointer(true, x, y);
}

void YSAInformationPanel::OnWindowSize(YWSWindow* window)
{
    if (window == nullptr || m_pWindow == nullptr)
        return;
    if (window == m_pOwner)
    {
        float width = 0, height = 0;
        // If the size cannot be read, the panel keeps its present one.
        if (m_pOwner->GetClientSize(&width, &height))
            m_pWindow->SetSize(width, height);
    }
    else if (window == m_pWindow)
        UpdateLayout();
}

void YSAInformationPanel::OnWindowPositionChanging(YWSWindow* window, int32_t)
{
    // Repainting is enough here: item rectangles are in content coordinates, so no new layout is
    // needed.
    if (window == m_pWindow)
        m_pWindow->Invalidate(1, nullptr);
}

void YSAInformationPanel::OnWindowPositionChanged(YWSWindow* window, int32_t)
{
    if (window == m_pWindow)
        m_pWindow->Invalidate(1, nullptr);
}
