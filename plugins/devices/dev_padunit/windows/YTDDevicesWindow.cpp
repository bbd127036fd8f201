/*
 * Shows a centred popup with one tile for each tablet and hands control of the board to the tablet
 * that is clicked. Each showing settles who has control, rebuilds the tiles and lays them out in
 * pages; device events then keep the tiles current while it is open. Whenever students are listed
 * without a teacher, a placeholder tile takes the teacher's place at the front. Layout, tooltips,
 * clicks and painting share the tile boxes and the page number, so a change to the tiles must be
 * followed by _Layout and a repaint. PostToggle only queues the work, and a mutex guards the
 * pointer it posts through.
 */
#include "YTDDevicesWindow.h"

#include <algorithm>
#include <memory>

#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKImage.h"
#include "YDKServices.h"
#include "YDKUtils.h"
#include "YOSIds.h"
#include "YTDWindowText.h"
#include "ygs/YGSGraphics.h"

namespace
{
// A popup without decoration or a taskbar entry.
constexpr uint32_t kPopupStyle = 0x39000 | YWS_STYLE_TOOL_WINDOW;
constexpr uint32_t kArrowStyle = 0x21000;
constexpr uint32_t kPopupAlpha = 240;
constexpr YGSCOLOR kGrey = 0xFF808080;
constexpr YGSCOLOR kDark = 0xFF1E1E1E;
constexpr YGSCOLOR kBlack = 0xFF000000;
constexpr YGSCOLOR kWhite = 0xFFFFFFFF;
constexpr float kFontSize = 12.0f;
constexpr float kInset = 3.0f;
// The room of a popup without icons, for the no-devices text.
constexpr float kEmptyHeight = 104.0f;
// Gives control (1, 1, 0, 2) or takes it (0, 0, 0, 2).
constexpr uint32_t kControlReasons = 2;

// A null on either side does not match, so an arrow that could not be made is not taken for the
// sender.
bool SameWindow(YWSWindow* a, YWSWindow* b)
{
    return a != nullptr && b != nullptr && a->GetId() == b->GetId();
}

// A missing image counts as zero wide, which lets the layout go on without it.
float ImageWidth(YGSBitmapImage* image)
{
    return image != nullptr ? static_cast<float>(image->GetWidth()) : 0.0f;
}

float ImageHeight(YGSBitmapImage* image)
{
    return image != nullptr ? static_cast<float>(image->GetHeight()) : 0.0f;
}
} // namespace

YTDDevicesWindow::YTDDevicesWindow(YTDDeviceManager* manager) : m_manager(manager)
{
    // Leaving early keeps m_pWindow and m_pEvents null; ShowPopup then does nothing and PostToggle
    // returns false.
    if (m_manager.IsNull() || g_oWindowFactory.IsNull() || g_oWindowSystem.IsNull() || m_pListener == nullptr)
        return;
    m_nDeviceType = g_oEventFactory->RegisterEventType(&YTD_EVENT_TYPE_DEVICE);
    if (!g_oWindowFactory->CreateWindow(YTDWindowText(L"STR_DEVICES_WINDOW"), 0, 0, 0, 0, kPopupStyle, 0, nullptr,
                                        &m_pWindow) ||
        m_pWindow == nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The tablet devices window cannot be made");
        return;
    }
    YDKGetImage(L"IMAGE_WINDOW_HEADER", &m_oHeader);
    YDKGetImage(L"IMAGE_NEXT_ARROW", &m_oNextImage);
    YDKGetImage(L"IMAGE_PREVIOUS_ARROW", &m_oPreviousImage);
    // Both arrows take the next arrow's size.
    const float arrowWidth = ImageWidth(m_oNextImage);
    const float arrowHeight = ImageHeight(m_oNextImage);
    g_oWindowFactory->CreateWindow(L"NEXT_ARROW_WINDOW", 0, 0, arrowWidth, arrowHeight, kArrowStyle, 0, m_pWindow,
                                   &m_oNext);
    g_oWindowFactory->CreateWindow(L"PREV_ARROW_WINDOW", 0, 0, arrowWidth, arrowHeight, kArrowStyle, 0, m_pWindow,
                                   &m_oPrevious);
    // The arrows start hidden, and _UpdateArrowsAndTips shows them when there is a page to go to.
    // They report to the popup's own listener, so their clicks and draws arrive here with the
    // arrow as sender.
    for (YWSWindow* arrow : {m_oNext.Get(), m_oPrevious.Get()})
        if (arrow != nullptr)
        {
            arrow->Show(0);
            arrow->AddCallback(m_pListener);
        }
    m_pWindow->SetAlpha(kPopupAlpha);
    m_pWindow->AddCallback(m_pListener);
    m_noDevices = YTDWindowText(L"STR_NO_DEVICES");
    const YDKString face = YDKGetDefaultFontName();
    if (face.GetBuffer() != nullptr)
        m_face = face.GetBuffer();
    // Made last, when the popup and its callbacks are ready, because PostToggle takes this pointer
    // as the sign that it can post.
    m_pEvents = new YDKEventManager(m_pWindow, m_pListener);
    if (m_pEvents->IsValid() && m_manager->GetEventSource(&m_managerSource) && !m_managerSource.IsNull())
        m_pEvents->AddListener(m_managerSource);
}

YTDDevicesWindow::~YTDDevicesWindow()
{
    // The pointer is taken away under the lock: a PostToggle in progress finishes its post first,
    // and a later one finds null and returns false. The object itself is released at the end,
    // after the window.
    YDKEventManager* events = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_postLock);
        events = m_pEvents;
        m_pEvents = nullptr;
    }
    if (events != nullptr && !m_managerSource.IsNull())
        events->RemoveListener(m_managerSource);
    m_managerSource.Release();
    m_icons.clear();
    // std::addressof gives the address of the smart pointer itself, even where its operator& is
    // overloaded for out parameters.
    for (YDKPtr<YWSWindow>* arrow : {std::addressof(m_oNext), std::addressof(m_oPrevious)})
        if (!arrow->IsNull())
        {
            (*arrow)->RemoveCallback(m_pListener, 1);
            arrow->Release();
        }
    if (m_pWindow != nullptr)
    {
        // The callback goes first, so destroying the window does not reach this half-destroyed
        // object.
        m_pWindow->RemoveCallback(m_pListener, 1);
        // Its children go with it.
        m_pWindow->Destroy();
        m_pWindow->Release();
        m_pWindow = nullptr;
    }
    if (events != nullptr)
        events->Release();
}

bool YTDDevicesWindow::IsPopupVisible()
{
    return m_pWindow != nullptr && m_pWindow->IsVisible() != 0;
}

bool YTDDevicesWindow::PostToggle()
{
    std::lock_guard<std::mutex> guard(m_postLock);
    // True means that the call was queued, not that the popup has changed; a negative result from
    // PostCall is a failure.
    return m_pEvents != nullptr && m_pEvents->PostCall(&YTDDevicesWindow::_PostedToggle, this) >= 0;
}

uint32_t YTDDevicesWindow::_PostedToggle(void* window)
{
    auto* self = static_cast<YTDDevicesWindow*>(window);
    // Visibility is read when the call runs, not when it was posted, so two queued toggles open
    // the popup and close it again.
    self->ShowPopup(!self->IsPopupVisible());
    return 0;
}

void YTDDevicesWindow::ShowPopup(bool show)
{
    if (m_pWindow == nullptr)
        return;
    if (!show)
    {
        if (IsPopupVisible())
            m_pWindow->Show(0);
        // Cleared so that the next showing waits for its own activation before losing it can hide
        // the popup.
        m_bWasActive = false;
        return;
    }
    // An open popup keeps its tiles and page, and control is not moved a second time.
    if (IsPopupVisible())
        return;
    m_icons.clear();
    const std::vector<YDKPtr<YTDDevice>> devices = YTDListDevices(m_manager);
    if (!devices.empty())
    {
        // The board goes back to the teacher; without one, nobody keeps it.
        YTDDevice* controlling = nullptr;
        YTDDevice* teacher = nullptr;
        for (const YDKPtr<YTDDevice>& device : devices)
        {
            // The first match in the manager's order wins for both searches, and the loop ends
            // once both are found.
            if (controlling == nullptr && device->HasControl())
                controlling = device;
            if (teacher == nullptr && device->GetRole() == 1)
                teacher = device;
            if (controlling != nullptr && teacher != nullptr)
                break;
        }
        // At most one call is made. A teacher that already has control is left alone, a teacher
        // without it is given it, and with no teacher the present holder loses it.
        if (teacher != nullptr && !teacher->HasControl())
            teacher->SetControl(1, 1, 0, kControlReasons);
        else if (teacher == nullptr && controlling != nullptr)
            controlling->SetControl(0, 0, 0, kControlReasons);
        for (const YDKPtr<YTDDevice>& device : devices)
            _AddIcon(_MakeIcon(device));
        if (teacher == nullptr)
            _AddIcon(_MakePlaceholder());
    }
    // Runs for an empty list too, which then gets room for the no-devices text.
    _Layout();
    // A new top-level shows above the others; taking the keyboard as well
    // would, without a window manager, take the pointer's activation away
    // and so hide it at once.
    m_pWindow->Show(1);
    m_pWindow->Invalidate(1, nullptr);
}

YDKPtr<YTDDeviceIcon> YTDDevicesWindow::_MakeIcon(YTDDevice* device)
{
    // Any other product leaves the image null, and the tile draws a grey outline instead.
    YDKPtr<YGSBitmapImage> image;
    const uint32_t product = device->GetProductId();
    if (product == YTD_PRODUCT_WIRELESS_PAD)
        YDKGetImage(L"IMAGE_PAD_DEVICE", &image);
    else if (product == YTD_PRODUCT_MOBILE)
        YDKGetImage(L"IMAGE_MOBILE_DEVICE", &image);
    YDKPtr<YTDDeviceIcon> icon;
    icon.Attach(new YTDDeviceIcon(device, image, YTDDeviceName(device), device->GetRole() == 1));
    return icon;
}

YDKPtr<YTDDeviceIcon> YTDDevicesWindow::_MakePlaceholder()
{
    YDKPtr<YGSBitmapImage> image;
    YDKGetImage(L"IMAGE_TEACHER_128", &image);
    YDKPtr<YTDDeviceIcon> icon;
    // The null device is what marks the placeholder, and the teacher flag puts it at the front and
    // gives it the badge.
    icon.Attach(new YTDDeviceIcon(nullptr, image, YTDWindowText(L"STR_TEACHER"), true));
    return icon;
}

void YTDDevicesWindow::_AddIcon(const YDKPtr<YTDDeviceIcon>& icon)
{
    // Students keep the order in which they are added: A, B and then teacher T become T, A, B. The
    // placeholder can therefore be added last and still come first.
    if (icon->IsTeacher())
        m_icons.insert(m_icons.begin(), icon);
    else
        m_icons.push_back(icon);
}

int32_t YTDDevicesWindow::_PlaceholderIndex() const
{
    for (size_t i = 0; i < m_icons.size(); ++i)
        if (m_icons[i]->IsPlaceholder())
            return static_cast<int32_t>(i);
    return -1;
}

void YTDDevicesWindow::_OnDeviceAdded(YTDDevice* device)
{
    // A hidden popup needs no new tile, because the next ShowPopup lists the devices afresh.
    if (device == nullptr || !IsPopupVisible())
        return;
    // A device listed when the popup showed may announce itself after.
    for (const YDKPtr<YTDDeviceIcon>& icon : m_icons)
        if (icon->GetDevice() == device)
            return;
    const YDKPtr<YTDDeviceIcon> icon = _MakeIcon(device);
    _AddIcon(icon);
    const int32_t placeholder = _PlaceholderIndex();
    // A real teacher replaces the placeholder: P, A becomes T, P, A and then T, A. A student
    // arriving in an empty popup brings a placeholder with it, so A becomes P, A.
    if (icon->IsTeacher() && m_icons.size() > 1 && placeholder >= 0)
        m_icons.erase(m_icons.begin() + placeholder);
    else if (!icon->IsTeacher() && m_icons.size() == 1)
        _AddIcon(_MakePlaceholder());
    _Layout();
    m_pWindow->Invalidate(1, nullptr);
}

void YTDDevicesWindow::_OnDeviceRemoved(YTDDevice* device)
{
    // Visibility is not tested before the tile is dropped: a hidden popup still holds tiles, and
    // they must not keep a pointer to a device that has gone.
    if (device == nullptr)
        return;
    // The icon of that very device: its ids may come back on another.
    for (size_t i = m_icons.size(); i-- > 0;)
    {
        if (m_icons[i]->GetDevice() != device)
            continue;
        const bool teacher = m_icons[i]->IsTeacher();
        m_icons.erase(m_icons.begin() + static_cast<std::ptrdiff_t>(i));
        // When T leaves T, A, the placeholder comes in and gives P, A. When A then leaves, the
        // placeholder would stand alone, so the list is emptied and the no-devices text shows. T
        // leaving alone also ends with an empty list.
        if (teacher && !m_icons.empty())
        {
            if (_PlaceholderIndex() < 0)
                _AddIcon(_MakePlaceholder());
        }
        else if (m_icons.size() == 1 && m_icons[0]->IsPlaceholder())
            m_icons.clear();
        break;
    }
    if (IsPopupVisible())
    {
        _Layout();
        m_pWindow->Invalidate(1, nullptr);
    }
}

void YTDDevicesWindow::_Layout()
{
    float cellWidth = 0;
    float cellHeight = 0;
    // First pass: each tile is placed at the origin in its narrowest cell to measure it. A picture
    // of 64 with margins of 20 and a label of 40 gives a cell of 104 by 104, and the largest
    // extent serves all tiles.
    for (const YDKPtr<YTDDeviceIcon>& icon : m_icons)
    {
        icon->Place(0, 0, YTD_ICON_IMAGE_SIZE);
        const YOSRECT extent = icon->GetExtent();
        cellWidth = std::max(cellWidth, extent.right - extent.left);
        cellHeight = std::max(cellHeight, extent.bottom - extent.top);
    }
    m_fCellWidth = cellWidth;
    m_fCellHeight = cellHeight;
    const float header = ImageHeight(m_oHeader);
    for (size_t i = 0; i < m_icons.size(); ++i)
    {
        // The position depends on the index within the page, so tiles of different pages share the
        // same places. Code that reads the boxes must limit itself to the shown page.
        const uint32_t inPage = static_cast<uint32_t>(i % YTD_ICONS_PER_PAGE);
        // With cells 104 wide, the columns start at 23, 147 and so on, a step of 124. With a
        // header 40 high, the first row starts at 59 and the next at 173.
        const float x = static_cast<float>(inPage % YTD_ICONS_PER_ROW) * (cellWidth + 20) + 23;
        const float y = static_cast<float>(inPage / YTD_ICONS_PER_ROW) * (cellHeight + 10) + header + 19;
        m_icons[i]->Place(x, y, cellWidth);
    }
    const uint32_t count = static_cast<uint32_t>(m_icons.size());
    const uint32_t columns = std::min(count, YTD_ICONS_PER_ROW);
    // A partly filled row counts as a whole one. With more than one page the height is that of a
    // full page, so the popup does not shrink on a short last page.
    const uint32_t rows =
        count > YTD_ICONS_PER_PAGE ? YTD_ICON_ROWS : (count + YTD_ICONS_PER_ROW - 1) / YTD_ICONS_PER_ROW;
    // Three columns of 104 need 3 * 124 + 26 = 398; a header 300 wide needs 309, so the columns
    // decide. With no tiles the header alone does.
    m_fWidth = std::max(static_cast<float>(columns) * (cellWidth + 20) + 26, ImageWidth(m_oHeader) + 9);
    m_fHeight = static_cast<float>(rows) * (cellHeight + 10) + header + 22;
    if (count == 0)
        m_fHeight += kEmptyHeight;
    if (count > YTD_ICONS_PER_PAGE)
    {
        // The arrows get a band of their own below the tiles, with 9 pixels under them, so they
        // cover no label.
        m_fHeight += std::max(ImageHeight(m_oNextImage), ImageHeight(m_oPreviousImage)) + 9;
        for (YWSWindow* arrow : {m_oNext.Get(), m_oPrevious.Get()})
        {
            if (arrow == nullptr)
                continue;
            float w = 0, h = 0;
            arrow->GetSize(&w, &h);
            // The next arrow goes to the bottom right corner and the previous one to the bottom
            // left, each 9 pixels from the edges.
            arrow->SetPosition(arrow == m_oNext.Get() ? m_fWidth - w - 9 : 9, m_fHeight - h - 9);
        }
    }
    // A page kept from an earlier show that no icon reaches now.
    if (m_nPage > 0 && m_nPage * YTD_ICONS_PER_PAGE >= count)
        m_nPage = count == 0 ? 0 : (count - 1) / YTD_ICONS_PER_PAGE;
    YOSRECT screen = {0, 0, 0, 0};
    g_oWindowSystem->GetDisplayRect(0, YWS_AREA_CURRENT_MONITOR, &screen);
    // The monitor's own left edge is added, as it need not be 0: a popup 398 wide on a monitor
    // from 1920 to 3840 starts at 1920 + 761 = 2681.
    const float x = screen.left + (screen.right - screen.left - m_fWidth) / 2;
    const float y = screen.top + (screen.bottom - screen.top - m_fHeight) / 2;
    m_pWindow->SetRect(x, y, m_fWidth, m_fHeight);
    // Comes last, since it needs the final boxes and the corrected page number.
    _UpdateArrowsAndTips();
}

void YTDDevicesWindow::_UpdateArrowsAndTips()
{
    const uint32_t count = static_cast<uint32_t>(m_icons.size());
    const uint32_t first = m_nPage * YTD_ICONS_PER_PAGE;
    // Next shows while more than one page of tiles remains, counted from the shown page's first
    // tile. The inner min keeps the unsigned subtraction from wrapping when the page starts past
    // the end: 5 tiles and a start of 8 give 0, not a huge number.
    if (!m_oNext.IsNull())
        m_oNext->Show(count > YTD_ICONS_PER_PAGE && count - std::min(count, first) > YTD_ICONS_PER_PAGE ? 1 : 0);
    if (!m_oPrevious.IsNull())
        m_oPrevious->Show(count > YTD_ICONS_PER_PAGE && m_nPage > 0 ? 1 : 0);
    // The shown page's cells: the pages lie on one another.
    m_pWindow->ClearToolTips();
    // Bounded by the tile count as well, because the last page may be short.
    for (uint32_t i = first; i < count && i < first + YTD_ICONS_PER_PAGE; ++i)
    {
        const YOSRECT cell = m_icons[i]->GetExtent();
        m_pWindow->AddToolTip(m_icons[i]->GetLabel().c_str(), &cell);
    }
}

void YTDDevicesWindow::_ChangePage(int32_t delta)
{
    const uint32_t count = static_cast<uint32_t>(m_icons.size());
    const uint32_t last = count == 0 ? 0 : (count - 1) / YTD_ICONS_PER_PAGE;
    // At either end the page stays as it is. No new layout is needed, as _Layout has already
    // placed the tiles of all pages.
    if (delta > 0 && m_nPage < last)
        ++m_nPage;
    else if (delta < 0 && m_nPage > 0)
        --m_nPage;
    _UpdateArrowsAndTips();
    m_pWindow->Invalidate(1, nullptr);
}

void YTDDevicesWindow::OnEvent(YOSEvent* event)
{
    if (event == nullptr)
        return;
    // The event manager gets the first look, and what it handles is not examined again.
    if (m_pEvents != nullptr && m_pEvents->DispatchEvent(event))
        return;
    const YOS_EVENT_RECORD* record = event->GetData();
    const YOS_EVENT_ID id = event->GetCode();
    if (m_nDeviceType != 0 && YOSEventTypeNumber(id) == m_nDeviceType)
    {
        // Device events of other groups are dropped here, before the data is read as a device.
        if (record == nullptr || YOSEventGroup(id) != YTD_GROUP_MANAGER)
            return;
        // The event carries the device as a YOSInterface, so the cast goes through that type
        // before it goes down to YTDDevice.
        auto* device = static_cast<YTDDevice*>(static_cast<YOSInterface*>(YOSEventData(record)));
        if (YOSEventCode(id) == YTD_DEVICE_ADDED)
            _OnDeviceAdded(device);
        else if (YOSEventCode(id) == YTD_DEVICE_REMOVED)
            _OnDeviceRemoved(device);
        return;
    }
    YDKWindow<YWSWindow>::OnEvent(event);
}

void YTDDevicesWindow::OnWindowActiveChanged(YWSWindow* sender)
{
    if (!SameWindow(sender, m_pWindow))
        return;
    // The popup opens without taking the keyboard, so it may first report that it is inactive.
    // Only a loss that follows a real activation hides it.
    if (m_pWindow->IsActive())
        m_bWasActive = true;
    else if (m_bWasActive)
        ShowPopup(false);
}

void YTDDevicesWindow::OnWindowMouseUp(YWSWindow* sender, uint8_t button, float x, float y, int32_t, int32_t,
                                       int32_t, int32_t, uint32_t)
{
    if (button != YWS_BUTTON_LEFT || m_pWindow == nullptr)
        return;
    // The arrows are windows of their own, so the sender tells a page change from a click on a
    // tile.
    if (SameWindow(sender, m_oNext))
        _ChangePage(1);
    else if (SameWindow(sender, m_oPrevious))
        _ChangePage(-1);
    else if (SameWindow(sender, m_pWindow))
    {
        // Without this start, a click on a later page would find the first page's tile at the same
        // place.
        const size_t first = static_cast<size_t>(m_nPage) * YTD_ICONS_PER_PAGE;
        for (size_t i = first; i < m_icons.size() && i < first + YTD_ICONS_PER_PAGE; ++i)
        {
            if (!m_icons[i]->Contains(x, y))
                continue;
            // The placeholder stands for nobody.
            if (YTDDevice* device = m_icons[i]->GetDevice())
            {
                // Control is given before the popup hides. A click on the placeholder does neither
                // and leaves the popup open.
                device->SetControl(1, 1, 0, kControlReasons);
                ShowPopup(false);
            }
            return;
        }
    }
}

void YTDDevicesWindow::OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t)
{
    if (graphics == nullptr)
        return;
    if (SameWindow(sender, m_pWindow))
        _PaintPopup(graphics);
    else if (SameWindow(sender, m_oNext))
        _PaintArrow(graphics, m_oNextImage, m_oNext);
    else if (SameWindow(sender, m_oPrevious))
        _PaintArrow(graphics, m_oPreviousImage, m_oPrevious);
}

void YTDDevicesWindow::_PaintPopup(YGSGraphics* graphics)
{
    // The caller's setting is kept and put back at the end; without antialiasing the one-pixel
    // lines stay sharp.
    const YOSBOOL antialias = graphics->GetAntialias();
    graphics->SetAntialias(0);
    const float w = m_fWidth;
    const float h = m_fHeight;
    graphics->FillRectangle(0, 0, w, h, kGrey);
    // The dark area leaves a grey frame 3 pixels wide, which the two black outlines then edge on
    // the outside and the inside. The outlines end one pixel short of the far edges so that they
    // stay within the filled areas.
    graphics->FillRectangle(kInset, kInset, w - kInset, h - kInset, kDark);
    graphics->DrawRectangle(0, 0, w - 1, h - 1, kBlack, 1.0f, YGS_LINE_STYLE_SOLID, YGS_LINE_JOIN_STYLE_MITER);
    graphics->DrawRectangle(kInset, kInset, w - kInset - 1, h - kInset - 1, kBlack, 1.0f, YGS_LINE_STYLE_SOLID,
                            YGS_LINE_JOIN_STYLE_MITER);
    const float header = ImageHeight(m_oHeader);
    if (!m_oHeader.IsNull())
        graphics->DrawImage(m_oHeader, (w - ImageWidth(m_oHeader)) / 2, 9);
    // The header image ends at its height plus 9 and the tiles begin at plus 19, so a line at plus
    // 11 parts them without touching either.
    const YOSPOINT line[] = {{kInset, header + 11}, {w - kInset, header + 11}};
    graphics->DrawLines(line, 2, kGrey, 1.0f, YGS_LINE_STYLE_SOLID, YGS_LINE_CAP_STYLE_FLAT, YGS_LINE_CAP_STYLE_FLAT,
                        YGS_LINE_JOIN_STYLE_MITER);
    // The same range as in OnWindowMouseUp, so what is drawn is what can be clicked.
    const size_t first = static_cast<size_t>(m_nPage) * YTD_ICONS_PER_PAGE;
    for (size_t i = first; i < m_icons.size() && i < first + YTD_ICONS_PER_PAGE; ++i)
        m_icons[i]->Draw(graphics, m_face.c_str());
    if (m_icons.empty())
        graphics->DrawText(m_noDevices.c_str(), kInset, header + 12, w - kInset, h - kInset, m_face.c_str(), kFontSize,
                           0, 0, YGS_TEXT_ALIGN_CENTER | YGS_TEXT_ALIGN_VCENTER, kWhite);
    graphics->SetAntialias(antialias);
}

void YTDDevicesWindow::_PaintArrow(YGSGraphics* graphics, YGSBitmapImage* image, YWSWindow* arrow)
{
    float w = 0, h = 0;
    // The image is scaled to the window's size, since the previous arrow's image may differ from
    // the next arrow's, which set the size of both. The fill matches the popup's inside and shows
    // alone when the image is missing.
    arrow->GetClientSize(&w, &h);
    graphics->FillRectangle(0, 0, w, h, kDark);
    if (image != nullptr)
        graphics->DrawImageScaled(image, 0, 0, w, h);
}
