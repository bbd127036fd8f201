/*
 * Shows gallery items in collapsible groups, one group for each item type, under a title bar with
 * the current folder's name. SetItems sorts items into the groups; Layout then works out the
 * header and cell rectangles that drawing, header clicks and the selection manager all read. A
 * position in m_oViewItems is the index the selection manager uses, and it holds only until the
 * next Layout. Layout therefore has to run after a change of items, open state, message or window
 * size. While a message is set, it and an animated picture replace the groups.
 */
#include "YSAContentWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cwchar>

#include "YDKFormat.h"
#include "YDKImage.h"
#include "YDKServices.h"
#include "YOMObjectView.h"
#include "YSAGalleryProgram.h"
#include "YSAGalleryStorage.h"
#include "YSAGalleryWindow.h"
#include "ygs/YGSGraphics.h"

namespace
{
// The row number is the item type: the constructor builds m_groups in this order and SetItems
// files an item under m_groups[type]. It is also the order of the groups on screen. Moving a row
// without its type constant would put items under the wrong title.
const struct
{
    const wchar_t* title;
    const wchar_t* image;
} kGroups[YSA_CONTENT_GROUP_COUNT] = {
    {L"STR_CONTENT_GROUP_TITLE_FOLDERS", L"IMAGE_GROUP_FOLDERS"},
    {L"STR_CONTENT_GROUP_TITLE_IMAGES", L"IMAGE_GROUP_IMAGES"},
    {L"STR_CONTENT_GROUP_TITLE_BACKGROUNDS", L"IMAGE_GROUP_TEMPLATES"},
    {L"STR_CONTENT_GROUP_TITLE_MULTIMEDIA", L"IMAGE_GROUP_MULTIMEDIA"},
    {L"STR_CONTENT_GROUP_TITLE_VOTE", L"IMAGE_GROUP_VOTE"},
    {L"STR_CONTENT_GROUP_TITLE_LESSONS", L"IMAGE_GROUP_LESSONS"},
    {L"STR_CONTENT_GROUP_TITLE_MARKUPS", L"IMAGE_GROUP_MARKUPS"},
    {L"STR_CONTENT_GROUP_TITLE_GROUP_WORK", L"IMAGE_GROUP_GROUP_WORK"},
};

constexpr uint32_t kScrollStyle = 0x9000 | YWS_SCROLL_BAR_VERTICAL;
constexpr float kScrollStep = 50;
// What the selection manager is made with: spacing, highlight margins,
// spare values, no insertion mark, copies only from outside, its colours.
constexpr float kSelectionValues[6] = {10.0f, 10.0f, 4.0f, 4.0f, 10.0f, 20.0f};
constexpr uint32_t kSelectionFill = 0x280000FF;
constexpr uint32_t kSelectionLine = 0xFF0000FF;
constexpr uint32_t kInactiveFill = 0x285C5C5C;
constexpr uint32_t kInactiveLine = 0xFF5C5C5C;

constexpr YGSCOLOR kBackground = 0xFFC8C8C8;
constexpr YGSCOLOR kTitleBar = 0xFFD4DEF4;
constexpr YGSCOLOR kBlack = 0xFF000000;
constexpr float kTitlePoints = 12;
constexpr float kLabelPoints = 8;
constexpr float kMessagePoints = 10;
// Two lines of eleven letters, so the measured heights leave room for two lines of text and the
// width for eleven wide letters.
const wchar_t kMeasureText[] = L"XXXXXXXXXXX\nXXXXXXXXXXX";
constexpr uint32_t kOneLine = YGS_TEXT_SINGLE_LINE | YGS_TEXT_ELLIPSIS;
constexpr uint8_t kGroupImageOpacity = 128;
constexpr uint8_t kBadgeOpacity = 150;
constexpr float kBadgeSize = 20;
// The badge starts 15 inside the picture's lower right corner and is 20 wide, so it sticks out by
// 5 on both sides.
constexpr float kBadgeInset = 15;
// Press and release this close make a click on a header.
constexpr float kClickSlop = 5;

// Multimedia categories.
constexpr int32_t kAudio = 1;
constexpr int32_t kVideo = 2;
constexpr int32_t kFlash = 4;

// Rectangles that merely touch do not count as meeting, so a cell ending where the dirty area
// begins is not drawn.
bool Intersects(const YOSRECT& a, const YOSRECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The right and bottom edges are outside, so two rectangles that share an edge never both claim a
// point. A header from 34 to 58 holds y = 57 but not y = 58.
bool Contains(const YOSRECT& r, float x, float y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

float ImageWidth(YGSImage* image)
{
    return image != nullptr ? static_cast<float>(image->GetWidth()) : 0.0f;
}

float ImageHeight(YGSImage* image)
{
    return image != nullptr ? static_cast<float>(image->GetHeight()) : 0.0f;
}
} // namespace

// Fills headers with one entry per group, in order, and cells with one entry per item of the open
// groups only. Layout pairs both lists with the groups by position, so the two must keep the same
// counting. Returns the height the content needs.
float YSALayOutContent(float width, const YSA_CONTENT_METRICS& metrics,
                       const std::vector<YSA_CONTENT_GROUP_PLACE>& groups, std::vector<YOSRECT>& headers,
                       std::vector<YOSRECT>& cells)
{
    headers.clear();
    cells.clear();
    // Content starts below the title bar, which OnWindowDraw paints titleHeight + 10 high; the two
    // sums have to agree.
    float y = metrics.titleHeight + 10;
    const float cellWidth = std::max(50.0f, metrics.cellWidth);
    // Room for a picture 50 high, the gap of 5 that _DrawItem leaves under it, and the label.
    const float cellHeight = metrics.labelHeight + 55;
    for (const YSA_CONTENT_GROUP_PLACE& group : groups)
    {
        if (group.items == 0)
        {
            // An empty group takes no space but still gets a rectangle, so that headers[i] stays
            // the header of group i.
            headers.push_back(YOSRECT{0, 0, 0, 0});
            continue;
        }
        headers.push_back(YOSRECT{0, y, width, y + metrics.headerHeight});
        y += metrics.headerHeight + 2;
        if (!group.expanded)
            continue;
        float x = 0;
        float tallest = 0;
        for (size_t i = 0; i < group.items; ++i)
        {
            // Wraps when the cell and a margin of 10 on both sides no longer fit. With cells 80
            // wide in a pane of 300, x runs 0, 95, 190 and then 285; 285 + 100 is over 300, so the
            // fourth item starts a new row. In a pane narrower than one cell the items still get a
            // row each.
            if (x + cellWidth + 20 > width)
            {
                x = 0;
                y += tallest + 15;
                tallest = 0;
            }
            const YOSRECT cell{x + 10, y + 10, x + 10 + cellWidth, y + 10 + cellHeight};
            cells.push_back(cell);
            tallest = std::max(tallest, cellHeight);
            // The last item closes its row here, since no further item will wrap it; without this
            // the next header would lie over the last row.
            if (i + 1 == group.items)
            {
                x = 0;
                y += tallest + 20;
            }
            else
                x = cell.right + 5;
        }
    }
    return y;
}

uint32_t YSAProcessingFrameCount(const wchar_t* text)
{
    if (text == nullptr)
        return 1;
    wchar_t* end = nullptr;
    const long count = std::wcstol(text, &end, 10);
    // A count that does not read, or of none, is one frame: the picture is
    // divided by it.
    if (end == text || count <= 0)
        return 1;
    // The cap also takes in numbers too large for a long, for which wcstol returns the largest
    // long. "12" gives 12 and "5000" gives 4096.
    return static_cast<uint32_t>(std::min<long>(count, 4096));
}

void YSASortNewestFirst(YSAGalleryItemList& items)
{
    // The sort is stable, so items that compare as equally new keep the order in which they came.
    std::stable_sort(items.begin(), items.end(), [](const YDKPtr<YSAGalleryItem>& a, const YDKPtr<YSAGalleryItem>& b) {
        return YSAGalleryItem::NewerFirst(a.Get(), b.Get());
    });
}

// ---- groups

YSAContentGroup::YSAContentGroup(const wchar_t* titleKey, const wchar_t* imageName)
    : m_strTitle(YSAModuleText(titleKey))
{
    // The picture may be missing; the callers of GetImage test for null.
    YDKGetImage(imageName, &m_pImage);
}

YGSImage* YSAContentGroup::GetImage() const
{
    // The group keeps its reference, so the caller gets a borrowed pointer that is good as long as
    // the group holds the picture.
    return m_pImage.Get();
}

bool YSAContentGroup::IsExpanded() const
{
    // A state stored for the current folder wins over the shared default. With a default of closed
    // and an entry of open for this folder, the group is open here and closed in folders without
    // an entry.
    const auto own = m_oExpandedByFolder.find(m_strFolderKey);
    return own != m_oExpandedByFolder.end() ? own->second : m_bExpanded;
}

// ---- the pane

YSAContentWindow::YSAContentWindow(YWSWindow* parent)
{
    for (uint32_t type = 0; type < YSA_CONTENT_GROUP_COUNT; ++type)
    {
        m_groups.emplace_back(kGroups[type].title, kGroups[type].image);
        m_groups.back().SetDefaultExpanded(false);
    }
    // The vote folder opens on its votes.
    if (g_pGalleryManager != nullptr)
        m_groups[YSA_ITEM_VOTE].SetFolderExpanded(g_pGalleryManager->GetVoteFolderPath(), true);

    YDKGetImage(L"IMAGE_GALLERY_ITEM_OPEN", &m_oOpen);
    YDKGetImage(L"IMAGE_GALLERY_ITEM_CLOSED", &m_oClosed);
    YDKGetImage(L"IMAGE_GALLERY_GROUP_BACKGROUND", &m_oHeaderBand);
    YDKGetImage(L"IMAGE_FLASH_LOGO_ICON", &m_oFlash);
    YDKGetImage(L"IMAGE_VIDEO_ICON", &m_oVideo);
    YDKGetImage(L"IMAGE_AUDIO_ICON", &m_oAudio);
    YDKGetImage(L"IMAGE_AUDIO_PREVIEW", &m_oAudioPreview);
    YDKGetImage(L"IMAGE_PROCESSING", &m_oProcessing);
    // The count is at least 1, which _DrawProcessing needs because it divides by it.
    m_nProcessingFrames = YSAProcessingFrameCount(YSAModuleText(L"STR_NUMBER_OF_PROCESSING_FRAMES").c_str());

    // The band is one pixel wide: each row's colour draws a line.
    if (!m_oHeaderBand.IsNull() && m_oHeaderBand->GetWidth() > 0)
    {
        const uint32_t width = m_oHeaderBand->GetWidth(), height = m_oHeaderBand->GetHeight();
        // Four bytes a pixel, in the order blue, green, red, alpha.
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
        if (m_oHeaderBand->GetPixelData(pixels.data()))
            for (uint32_t row = 0; row < height; ++row)
            {
                const uint8_t* p = &pixels[static_cast<size_t>(row) * width * 4];
                // Takes the first pixel of the row and packs it with alpha on top: bytes 10 20 30
                // FF become 0xFF302010. If the pixels cannot be read, the list stays empty and the
                // headers are drawn without a band.
                m_oBandColors.push_back(static_cast<YGSCOLOR>(p[3]) << 24 | static_cast<YGSCOLOR>(p[2]) << 16 |
                                        static_cast<YGSCOLOR>(p[1]) << 8 | p[0]);
            }
    }

    // Text can only be measured through a graphics object, so a one pixel bitmap serves for it. If
    // none can be made, the text metrics keep their initial values, and YSALayOutContent still
    // makes cells at least 50 wide.
    YDKPtr<YGSGraphics> measure;
    if (!g_oGraphicsFactory.IsNull() && g_oGraphicsFactory->CreateBitmapImage(1, 1, &measure) && !measure.IsNull())
    {
        const YDKString font = YDKGetDefaultFontName();
        float width = 0, height = 0;
        measure->MeasureText(kMeasureText, font.GetBuffer(), kTitlePoints, 0, 0, &width, &height);
        // Rounded up, so that the text is not cut by a fraction of a pixel.
        m_metrics.titleHeight = std::ceil(height);
        measure->MeasureText(kMeasureText, font.GetBuffer(), kLabelPoints, 0, 0, &width, &height);
        m_metrics.cellWidth = std::ceil(width);
        m_metrics.labelHeight = std::ceil(height);
    }
    // Headers are as high as the band picture, so its rows fill a header exactly, one line for
    // each row.
    m_metrics.headerHeight = ImageHeight(m_oHeaderBand);

    if (g_oWindowFactory.IsNull() || parent == nullptr ||
        !g_oWindowFactory->CreateVirtualScrollWindow(L"GALLERY_CONTENT_SCROLL_WINDOW", 0, 0, 10, 10, kScrollStyle, 0,
                                                     parent, &m_pWindow) ||
        m_pWindow == nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The gallery's content pane cannot be made");
        // The object stays usable without a window: Layout, Redraw, Enable and SetFocus stop when
        // the pointer is null.
        m_pWindow = nullptr;
        return;
    }
    if (!g_oWindowTable.IsNull())
        g_oWindowTable->AttachHotKeys(m_pWindow, L"HOT_KEY_GALLERY");
    m_pWindow->SetFocusable(1);
    m_pWindow->EnableDragDrop(1);
    _LookUpCommandIds();

    // The selection comes from the object view; without it the pane only shows.
    YDKPtr<YOMCanvasViewFactory> factory;
    if (!g_pViewFactory.IsNull() &&
        g_pViewFactory->QueryInterface(IID_YOMCanvasViewFactory, reinterpret_cast<void**>(factory.Receive())) &&
        !factory.IsNull())
    {
        const float* v = kSelectionValues;
        // The pane passes itself in as the source of item rectangles, which GetItemRect answers by
        // index.
        factory->CreateSelectionManager(nullptr, m_pWindow, this, 0, v[0], v[1], v[2], v[3], v[4], v[5], 0, 1,
                                        kSelectionFill, kSelectionLine, kInactiveFill, kInactiveLine,
                                        &m_pSelectionManager);
    }
    YDKPtr<YWSScrollBar> bar;
    if (m_pWindow->GetScrollBar(YWS_SCROLL_BAR_VERTICAL, &bar) && !bar.IsNull())
        bar->SetStep(kScrollStep);
    if (m_pListener != nullptr)
        m_pWindow->AddCallback(m_pListener);
    Layout();
    m_pWindow->Show(1);
}

YSAContentWindow::~YSAContentWindow()
{
    // A drag whose data is read late finds the clipboard manager's copies,
    // never this pane.
    if (m_bDragging)
        CancelDrag();
    m_oMenu.Release();
    if (!g_oWindowSystem.IsNull())
        for (uint16_t id : {m_nOpenFolderItem, m_nOpenFolderSeparator})
            if (id != 0 && id != YWS_ID_NONE)
                g_oWindowSystem->ReleaseId(id);
    // Its listener leaves the window before the window goes.
    m_pSelectionManager.Release();
    YSAEndPaneWindow(m_pWindow, m_pListener);
    m_oPreviews.clear();
    m_oItemRects.clear();
    m_oViewItems.clear();
    m_groups.clear();
}

// Changes which stored state IsExpanded finds, but lays nothing out. SetItems or Layout has to
// follow, or the rectangles still match the former folder's open groups.
void YSAContentWindow::SetFolderKey(const std::wstring& path)
{
    for (YSAContentGroup& group : m_groups)
        group.SetFolderKey(path);
}

// Replaces the whole content. The pointers in the list must not be null, as the type is read from
// each one without a test.
void YSAContentWindow::SetItems(const YSAGalleryItemList& items)
{
    // Comes before the lists change, because the selection is kept as indexes into the old order
    // and would otherwise point at different items.
    if (!m_pSelectionManager.IsNull())
        m_pSelectionManager->ClearSelection();
    for (YSAContentGroup& group : m_groups)
        group.Items().clear();
    // Previews read anew: an item shown again may have a new one.
    m_oPreviews.clear();
    for (const YDKPtr<YSAGalleryItem>& item : items)
    {
        const int32_t type = item->GetType();
        // The type is used as an index into m_groups, so an item whose type has no group is left
        // out.
        if (type < 0 || type >= static_cast<int32_t>(YSA_CONTENT_GROUP_COUNT))
            continue;
        m_groups[type].Items().push_back(item);
    }
    YDK_LOG(YOS_LOG_TRACE, nullptr, L"The content pane shows %u items", static_cast<unsigned>(items.size()));
    YSASortNewestFirst(m_groups[YSA_ITEM_MARKUP].Items());
    YSASortNewestFirst(m_groups[YSA_ITEM_GROUP_WORK].Items());
    Layout();
}

// Rebuilds the rectangles and the flat list of shown items from the groups, then sets the scrolled
// area. Both are emptied first, so without a window, or with a message set, there is nothing to
// select or look up.
void YSAContentWindow::Layout()
{
    m_oItemRects.clear();
    m_oViewItems.clear();
    if (m_pWindow == nullptr)
        return;
    float width = 0, height = 0;
    m_pWindow->GetClientSize(&width, &height);
    float needed = height;
    if (m_strMessage.empty())
    {
        std::vector<YSA_CONTENT_GROUP_PLACE> places;
        for (const YSAContentGroup& group : m_groups)
            places.push_back(YSA_CONTENT_GROUP_PLACE{group.Items().size(), group.IsExpanded()});
        std::vector<YOSRECT> headers, cells;
        // Never less than the client height, so short content still fills the pane.
        needed = std::max(height, YSALayOutContent(width, m_metrics, places, headers, cells));
        size_t cell = 0;
        for (size_t i = 0; i < m_groups.size(); ++i)
        {
            m_groups[i].HeaderRect() = headers[i];
            if (!places[i].expanded)
                continue;
            for (const YDKPtr<YSAGalleryItem>& item : m_groups[i].Items())
            {
                // cells leaves out closed groups, so the counter moves on only for open ones. With
                // a closed group of 2 items before an open one of 3, cells 0 to 2 belong to the
                // second group.
                m_oItemRects[item.Get()] = cells[cell++];
                m_oViewItems.push_back(item);
            }
        }
    }
    m_pWindow->SetVirtualSize(width, needed);
    Redraw();
}

void YSAContentWindow::Enable(bool enable)
{
    if (m_pWindow != nullptr)
        m_pWindow->Enable(enable ? 1 : 0);
}

void YSAContentWindow::SetMessage(const std::wstring& text)
{
    // The same text again changes nothing, so it costs no layout and no redraw.
    if (text == m_strMessage)
        return;
    m_strMessage = text;
    Layout();
}

void YSAContentWindow::NextProcessingFrame()
{
    // Runs from 0 to the count less one and starts over: with 3 frames 0, 1, 2, 0. _DrawProcessing
    // relies on this range to stay inside the picture.
    m_nProcessingFrame = m_nProcessingFrame + 1 >= m_nProcessingFrames ? 0 : m_nProcessingFrame + 1;
    Redraw();
}

void YSAContentWindow::SelectItems(const YSAGalleryItemList& items)
{
    if (m_pSelectionManager.IsNull())
        return;
    // Added to the selection; only items laid out (their group open) can be.
    for (uint32_t i = 0; i < m_oViewItems.size(); ++i)
        if (std::find(items.begin(), items.end(), m_oViewItems[i]) != items.end())
            m_pSelectionManager->Select(i);
    // Scrolls to the first item of the caller's list, not to the topmost one on screen; if that
    // item is in a closed group, the pane does not scroll.
    if (!items.empty())
    {
        const auto first = std::find(m_oViewItems.begin(), m_oViewItems.end(), items.front());
        if (first != m_oViewItems.end())
            m_pSelectionManager->EnsureVisible(static_cast<uint32_t>(first - m_oViewItems.begin()));
    }
    OnSelectionChanged();
    Redraw();
}

void YSAContentWindow::GetSelection(YSAGalleryItemList& items)
{
    GetSelection(&items, nullptr, nullptr);
}

// Any of the three may be null. With nothing selected they are left untouched, and hasFolder is
// only ever set to true, so the caller must give them starting values. Found items are added to
// the end of the list. hasFolder is filled in only when type is asked for as well.
void YSAContentWindow::GetSelection(YSAGalleryItemList* items, int32_t* type, bool* hasFolder)
{
    if (m_pSelectionManager.IsNull() || m_pSelectionManager->GetSelectedCount() == 0)
        return;
    YSAGalleryItemList selected;
    for (uint32_t i = 0; i < m_pSelectionManager->GetSelectedCount(); ++i)
    {
        const int32_t index = m_pSelectionManager->GetSelectedItem(i);
        // The manager's index is checked against the present list, which Layout may have emptied
        // or shortened since the selection was made.
        if (index >= 0 && static_cast<size_t>(index) < m_oViewItems.size())
            selected.push_back(m_oViewItems[static_cast<size_t>(index)]);
    }
    if (selected.empty())
        return;
    int32_t common = selected.front()->GetType();
    for (const YDKPtr<YSAGalleryItem>& item : selected)
        if (item->GetType() != common)
            common = YSA_ITEM_UNKNOWN;
    if (type != nullptr)
    {
        *type = common;
        if (hasFolder != nullptr)
            for (const YDKPtr<YSAGalleryItem>& item : selected)
                if (item->IsFolder())
                    *hasFolder = true;
    }
    if (items != nullptr)
        items->insert(items->end(), selected.begin(), selected.end());
}

void YSAContentWindow::SetFocus()
{
    if (m_pWindow != nullptr)
        m_pWindow->SetFocus();
}

// Answers by position in m_oViewItems. An index past the end gives an empty rectangle.
YOSRECT YSAContentWindow::GetItemRect(uint32_t index)
{
    if (index >= m_oViewItems.size())
        return YOSRECT{0, 0, 0, 0};
    const auto found = m_oItemRects.find(m_oViewItems[index].Get());
    return found != m_oItemRects.end() ? found->second : YOSRECT{0, 0, 0, 0};
}

void YSAContentWindow::Redraw()
{
    if (m_pWindow != nullptr)
        m_pWindow->Invalidate(1, nullptr);
}

void YSAContentWindow::OnSelectionChanged()
{
    if (g_pGalleryWindow != nullptr)
        g_pGalleryWindow->UpdateCommands();
}

// Reports that there is no transform, and clears the output so the caller does not read a stale
// pointer.
YOSBOOL YSAContentWindow::GetPointTransform(YOSTransform** out)
{
    if (out != nullptr)
        *out = nullptr;
    return 0;
}

// ---- events

void YSAContentWindow::OnEvent(YOSEvent* event)
{
    if (event == nullptr)
        return;
    // A handler may let the last other holder go.
    Retain();
    YDKWindow<YWSVirtualScrollWindow>::OnEvent(event);
    Release();
}

void YSAContentWindow::OnWindowSize(YWSWindow* sender)
{
    if (sender == m_pWindow && m_pWindow != nullptr)
        Layout();
}

void YSAContentWindow::OnWindowMouseDown(YWSWindow* sender, uint8_t, float x, float y, int32_t, int32_t, int32_t,
                                         int32_t, uint32_t)
{
    if (sender != m_pWindow || m_pWindow == nullptr)
        return;
    // Remembers where the press was; OnWindowMouseUp compares the release with it to tell a click
    // from a drag.
    m_fAnchorX = x;
    m_fAnchorY = y;
    m_pWindow->SetFocus();
}

void YSAContentWindow::OnWindowMouseMove(YWSWindow* sender, uint8_t, float x, float y, int32_t, int32_t, int32_t,
                                         int32_t, uint32_t)
{
    if (sender != m_pWindow)
        return;
    if (std::fabs(std::trunc(x - m_fAnchorX)) > kClickSlop && std::fabs(std::trunc(y - m_fAnchorY)) > kClickSlop)
        m_fAnchorX = m_fAnchorY = 0;
}

void YSAContentWindow::OnWindowMouseUp(YWSWindow* sender, uint8_t, float x, float y, int32_t, int32_t, int32_t,
                                       int32_t, uint32_t)
{
    if (sender != m_pWindow)
        return;
    // The distance is cut to whole pixels first, so 4.9 counts as 4 and is a click, while 5.0 is
    // not. Both directions have to be close.
    if (std::fabs(std::trunc(x - m_fAnchorX)) < kClickSlop && std::fabs(std::trunc(y - m_fAnchorY)) < kClickSlop)
        _Toggle(x, y);
}

void YSAContentWindow::_Toggle(float x, float y)
{
    for (YSAContentGroup& group : m_groups)
    {
        // An empty group has no visible header, so it cannot be toggled.
        if (group.Items().empty() || !Contains(group.HeaderRect(), x, y))
            continue;
        // The new state holds for every folder without one of its own.
        const bool expanded = group.IsExpanded();
        group.ForgetFolder(group.GetFolderKey());
        group.SetDefaultExpanded(!expanded);
        Layout();
        // Layout has just moved the headers, so going on would test the same point against the new
        // places and could toggle a second group.
        return;
    }
}

void YSAContentWindow::OnWindowPositionChanged(YWSWindow*, int32_t)
{
    Redraw();
}

// ---- drawing

void YSAContentWindow::OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t left, int32_t top,
                                    int32_t right, int32_t bottom)
{
    if (sender != m_pWindow || graphics == nullptr || m_pWindow == nullptr)
        return;
    float width = 0, height = 0;
    m_pWindow->GetClientSize(&width, &height);
    const YOSRECT dirty{static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                        static_cast<float>(bottom)};
    // The background goes first, as everything else is painted over it.
    graphics->FillRectangle(dirty.left, dirty.top, dirty.right, dirty.bottom, kBackground);
    if (!m_strMessage.empty())
    {
        _DrawProcessing(graphics, dirty, width, height);
        return;
    }
    const YDKString font = YDKGetDefaultFontName();
    graphics->FillRectangle(0, 0, width, m_metrics.titleHeight + 10, kTitleBar);
    if (g_pGalleryManager != nullptr)
        graphics->DrawText(GetGalleryPathLeaf(g_pGalleryManager->GetCurrentPath()).c_str(), 4, 4, width - 8,
                           m_metrics.titleHeight + 4, font.GetBuffer(), kTitlePoints, 0, kOneLine,
                           YGS_TEXT_ALIGN_LEFT | YGS_TEXT_ALIGN_VCENTER, kBlack);
    for (YSAContentGroup& group : m_groups)
        _DrawGroup(graphics, group, dirty);
    // Drawn last, so that the highlight lies over the items and not under them.
    if (!m_pSelectionManager.IsNull())
        m_pSelectionManager->Draw(graphics);
}

void YSAContentWindow::_DrawProcessing(YGSGraphics* graphics, const YOSRECT&, float width, float height)
{
    float pictureTop = height / 2;
    float frameHeight = 0;
    if (!m_oProcessing.IsNull())
    {
        // The picture is a strip of equal frames side by side. At 480 wide with 12 frames each is
        // 40, and frame 3 is taken from 120 to 160. The division is in whole numbers, so left over
        // columns at the right end are not used.
        const float frameWidth = static_cast<float>(m_oProcessing->GetWidth() / m_nProcessingFrames);
        frameHeight = ImageHeight(m_oProcessing);
        const float x = std::floor((width - frameWidth) / 2);
        pictureTop = std::floor((height - frameHeight) / 2);
        const float from = frameWidth * static_cast<float>(m_nProcessingFrame);
        graphics->DrawImageRect(m_oProcessing, from, 0, from + frameWidth, frameHeight, x, pictureTop,
                                x + frameWidth, pictureTop + frameHeight);
    }
    const YDKString font = YDKGetDefaultFontName();
    // Without a picture frameHeight is 0, and the text starts 5 below the middle of the pane.
    graphics->DrawText(m_strMessage.c_str(), 0, pictureTop + frameHeight + 5, width, height, font.GetBuffer(),
                       kMessagePoints, 0, 0, YGS_TEXT_ALIGN_CENTER, kBlack);
}

void YSAContentWindow::_DrawGroup(YGSGraphics* graphics, YSAContentGroup& group, const YOSRECT& visible)
{
    if (group.Items().empty())
        return;
    const YOSRECT& header = group.HeaderRect();
    const bool expanded = group.IsExpanded();
    // Header and cells are tested against the dirty area separately, since a header may be
    // scrolled out while its items still need painting.
    if (Intersects(header, visible))
    {
        for (size_t row = 0; row < m_oBandColors.size(); ++row)
        {
            const float y = header.top + static_cast<float>(row);
            const YOSPOINT line[2] = {{header.left, y}, {header.right, y}};
            graphics->DrawLines(line, 2, m_oBandColors[row], 1, YGS_LINE_STYLE_SOLID, 2, 2, 2);
        }
        const float size = m_metrics.headerHeight;
        const float ow = ImageWidth(m_oOpen), oh = ImageHeight(m_oOpen);
        // Centres the arrow in a square as wide as the header is high. The open arrow's size
        // places both arrows, so they are expected to be equally large.
        const float cx = header.left + (size - ow) / 2;
        const float cy = header.top + (size - oh) / 2;
        YGSBitmapImage* arrow = expanded ? m_oOpen.Get() : m_oClosed.Get();
        if (arrow != nullptr)
            graphics->DrawImage(arrow, cx, cy);
        if (YGSImage* image = group.GetImage())
        {
            graphics->SetOpacity(kGroupImageOpacity);
            graphics->DrawImage(image, header.right - ImageWidth(image), header.top + (size - ImageHeight(image)) / 2);
            // The opacity stays set on the graphics object, so it is put back before the lines and
            // text that follow.
            graphics->SetOpacity(255);
        }
        const YOSPOINT topEdge[2] = {{header.left, header.top}, {header.right, header.top}};
        const YOSPOINT bottomEdge[2] = {{header.left, header.bottom - 1}, {header.right, header.bottom - 1}};
        graphics->DrawLines(topEdge, 2, kBlack, 1, YGS_LINE_STYLE_SOLID, 2, 2, 2);
        graphics->DrawLines(bottomEdge, 2, kBlack, 1, YGS_LINE_STYLE_SOLID, 2, 2, 2);
        const std::wstring title = YDKFormatModuleText(L"STR_CONTENT_GROUP_TITLE", {group.GetTitle()});
        const YDKString font = YDKGetDefaultFontName();
        // The title begins right after the arrow's square: with a header 24 high, an arrow 8 wide
        // and left at 0, cx is 8 and the text starts at 2 * 8 + 8 = 24.
        graphics->DrawText(title.c_str(), 2 * cx + ow + header.left, header.top, header.right, header.bottom,
                           font.GetBuffer(), kTitlePoints, 0, kOneLine, YGS_TEXT_ALIGN_LEFT | YGS_TEXT_ALIGN_VCENTER,
                           kBlack);
    }
    if (!expanded)
        return;
    for (const YDKPtr<YSAGalleryItem>& item : group.Items())
    {
        const auto cell = m_oItemRects.find(item.Get());
        // An item may have no rectangle when the open state changed after the last Layout; it is
        // then skipped until the next one.
        if (cell != m_oItemRects.end() && Intersects(cell->second, visible))
            _DrawItem(graphics, item, cell->second, group.GetImage());
    }
}

// Asks an item for its preview once and keeps the answer until SetItems empties the cache. The
// pointer returned is borrowed from the cache, so it must not be kept beyond that.
YGSImage* YSAContentWindow::_Preview(YSAGalleryItem* item)
{
    const auto cached = m_oPreviews.find(item);
    if (cached != m_oPreviews.end())
        return cached->second.Get();
    YDKPtr<YGSImage> preview;
    if (!item->GetPreviewImage(&preview))
        preview.Release();
    YGSImage* shown = preview.Get();
    // A failed attempt is stored as null as well, so an item without a preview is not asked again
    // on every redraw.
    m_oPreviews[item] = preview;
    return shown;
}

void YSAContentWindow::_DrawItem(YGSGraphics* graphics, YSAGalleryItem* item, const YOSRECT& cell,
                                 YGSImage* placeholder)
{
    // Category numbers count only for multimedia; -1 matches none of them, so other items get no
    // badge whatever their category says.
    const int32_t category = item->GetType() == YSA_ITEM_MULTIMEDIA ? item->GetCategory() : -1;
    // A sound shows the sound picture; an item without a preview its group's.
    YGSImage* picture = category == kAudio && !m_oAudioPreview.IsNull() ? m_oAudioPreview.Get() : _Preview(item);
    if (picture == nullptr)
        picture = placeholder;
    if (picture == nullptr)
        return;
    const float pw = ImageWidth(picture), ph = ImageHeight(picture);
    // Centred in the cell and rounded up to a whole pixel: a picture 50 wide in a cell from 10 to
    // 90 starts at 25. A wider picture than the cell sticks out on both sides.
    const float px = std::ceil(cell.left + (cell.right - cell.left - pw) / 2);
    const float py = std::ceil(cell.top);
    graphics->DrawImage(picture, px, py);
    YGSBitmapImage* badge = category == kAudio   ? m_oAudio.Get()
                            : category == kVideo ? m_oVideo.Get()
                            : category == kFlash ? m_oFlash.Get()
                                                 : nullptr;
    if (badge != nullptr)
    {
        // For a picture 50 by 50 at 100, 40 the badge covers 135 to 155 across and 75 to 95 down.
        const float bx = px + pw - kBadgeInset, by = py + ph - kBadgeInset;
        graphics->SetOpacity(kBadgeOpacity);
        graphics->DrawImageScaled(badge, bx, by, bx + kBadgeSize, by + kBadgeSize);
        graphics->SetOpacity(255);
    }
    const YDKString font = YDKGetDefaultFontName();
    // The name follows the picture's real height, so a picture higher than 50 leaves less of the
    // cell for the label.
    graphics->DrawText(item->GetName().c_str(), cell.left, cell.top + ph + 5, cell.right, cell.bottom,
                       font.GetBuffer(), kLabelPoints, 0, kOneLine, YGS_TEXT_ALIGN_CENTER, kBlack);
}
