/*
 * Runs the dialog that collects the boards of one extended surface: the user picks a tiling, taps
 * the boards in cell order and types a name. Each candidate board gets an exclusive hook, whose
 * events reach OnDeviceEvent on the posting thread; there _Assign records the board under m_oLock
 * and posts a command, and the dialog's command handler redraws the preview and opens the name
 * edit once every cell has a board. A name that is not empty then enables OK. Run takes the hooks
 * down with the dialog, and the getters give the boards, tiling and name afterwards.
 */
#include "YCSExtendedSurfaceWindow.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "YCSCaptureGlobals.h"
#include "YCSDeviceManagerImpl.h"
#include "YCSExclusiveEventHook.h"
#include "YCSLengthText.h"
#include "YDKFacilities.h"
#include "YDKImage.h"
#include "YDKLog.h"
#include "ygs/YGSGraphics.h"

namespace ycsextended
{
constexpr wchar_t kLayout[] = L"LAYOUT_EXTENDED_SURFACE";
constexpr wchar_t kStyles[] = L"DROP_DOWN_EXTENDED_SURFACE_STYLES";
constexpr wchar_t kPreview[] = L"WINDOW_EXTENDED_SURFACE_DISPLAY";
constexpr wchar_t kNameEdit[] = L"EDIT_EXTENDED_SURFACE_NAME";
constexpr wchar_t kOk[] = L"BUTTON_OK";
constexpr wchar_t kHelpTopic[] = L"Customizing/Ink Capture Settings/Device Settings_Combine Surfaces.htm";
constexpr uint32_t kNameLimit = 220;
constexpr size_t kTilingTextMax = 256;
constexpr YGSCOLOR kAssignedCell = 0x80FFFFFF;
constexpr YGSCOLOR kOpenCell = 0xFFFFFFFF;
constexpr YGSCOLOR kRed = 0xFFFF0000;
constexpr YGSCOLOR kWhite = 0xFFFFFFFF;
constexpr YGSCOLOR kOutline = 0xFF000000;

void Take(YWSWindow* dialog, const wchar_t* name, YWSWindow** out)
{
    // A missing control is logged and its pointer may stay null, which is why the code below tests
    // each control before using it.
    if (!dialog->GetControl(name, 1, out) || *out == nullptr)
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The layout %ls has no control %ls\n", kLayout, name);
}
} // namespace ycsextended

// Ordered by number of cells (2, 2, 3, 4, 4): the fill loop in OnWindowInitialize stops at the
// first tiling that needs more boards than there are.
const YCSExtendedSurfaceWindow::Tiling YCSExtendedSurfaceWindow::kTilings[5] = {
    {1, 2}, {2, 1}, {1, 3}, {1, 4}, {2, 2}};

YCSExtendedSurfaceWindow::YCSExtendedSurfaceWindow()
{
    if (!g_oThreadFactory.IsNull())
        g_oThreadFactory->CreateThreadSync(&m_oLock);
}

YCSExtendedSurfaceWindow::~YCSExtendedSurfaceWindow() = default;

uint32_t YCSExtendedSurfaceWindow::Run(YWSWindow* parent)
{
    // Without the lock made in the constructor the board events could not be kept apart from the
    // dialog, so it does not open and counts as cancelled.
    if (m_oLock.IsNull() || g_oWindowSystem.IsNull())
        return YWS_RESULT_CANCEL;
    // The private command that _Assign posts. It is given back only after RunDialog returns, when
    // no hook is left to post it.
    m_nAssignedCommand = g_oWindowSystem->CreateId();
    const uint32_t result = RunDialog(ycsextended::kLayout, parent, [this] {
        // The hooks go first: no tap reaches the dialog after them.
        for (YCSExclusiveEventHook* hook : m_hooks)
        {
            // Detach waits out a hook call in progress; Release then gives up the reference that
            // came with new in OnWindowInitialize.
            hook->Detach();
            hook->Release();
        }
        m_hooks.clear();
        _ReleaseControls();
    });
    if (m_nAssignedCommand != YWS_ID_NONE)
        g_oWindowSystem->ReleaseId(m_nAssignedCommand);
    m_nAssignedCommand = YWS_ID_NONE;
    return result;
}

void YCSExtendedSurfaceWindow::_ReleaseControls()
{
    for (YWSWindow** control : {&m_pStyles, &m_pPreview, &m_pNameEdit, &m_pOk})
    {
        if (*control == nullptr)
            continue;
        (*control)->RemoveCallback(m_pListener, 1);
        (*control)->Release();
        *control = nullptr;
    }
}

std::vector<YDKPtr<YCSDevice>> YCSExtendedSurfaceWindow::GetBoards()
{
    // The getters lock because _Assign writes these members from device threads; the boards are
    // copied under the lock, so the caller gets its own references.
    YDKScopedLock guard(m_oLock);
    return m_boards;
}

uint32_t YCSExtendedSurfaceWindow::GetColumns()
{
    YDKScopedLock guard(m_oLock);
    return m_nColumns;
}

uint32_t YCSExtendedSurfaceWindow::GetRows()
{
    YDKScopedLock guard(m_oLock);
    return m_nRows;
}

std::wstring YCSExtendedSurfaceWindow::GetName()
{
    YDKScopedLock guard(m_oLock);
    return m_name;
}

bool YCSExtendedSurfaceWindow::_Is(YWSWindow* sender, YWSWindow* control)
{
    return sender != nullptr && control != nullptr && sender->GetId() == control->GetId();
}

void YCSExtendedSurfaceWindow::OnWindowInitialize(YWSWindow* sender)
{
    if (sender == nullptr || sender != m_pWindow)
        return;
    // Candidates: connected boards that are part of no surface yet.
    YDKPtr<YOSList> devices;
    if (g_pYCSDeviceManager != nullptr && g_pYCSDeviceManager->GetDevices(YCS_DEVICE_CONNECTED, 0, &devices) &&
        !devices.IsNull())
    {
        YDKPtr<YOSEnumeration> walk;
        devices->CreateEnumeration(&walk);
        while (!walk.IsNull() && walk->HasMore())
        {
            YOSInterface* item = nullptr;
            YDKPtr<YCSDevice> device;
            // The list holds the item; the enumeration hands it out unretained.
            if (!walk->GetNext(&item) || item == nullptr)
                continue;
            if (!item->QueryInterface(IID_YCSDevice, device.Receive()) || device.IsNull() || device->HasParent() ||
                device->HasChildren())
                continue;
            YDKPtr<YOSEventSource> source;
            // The vector owns the hook's first reference. Its size is also the number of boards
            // that decides which tilings are offered below.
            if (device->GetEventSource(&source) && !source.IsNull())
                m_hooks.push_back(new YCSExclusiveEventHook(source, m_pListener));
        }
    }

    ycsextended::Take(m_pWindow, ycsextended::kStyles, &m_pStyles);
    ycsextended::Take(m_pWindow, ycsextended::kPreview, &m_pPreview);
    ycsextended::Take(m_pWindow, ycsextended::kNameEdit, &m_pNameEdit);
    ycsextended::Take(m_pWindow, ycsextended::kOk, &m_pOk);
    for (YWSWindow* control : {m_pStyles, m_pPreview, m_pNameEdit})
        if (control != nullptr)
            control->AddCallback(m_pListener);
    // OK waits for a name and the name edit waits for the last board, so OK cannot be pressed
    // while a cell is still open.
    if (m_pOk != nullptr)
        m_pOk->Enable(0);
    if (m_pNameEdit != nullptr)
    {
        m_pNameEdit->Enable(0);
        m_pNameEdit->SetTextLimit(ycsextended::kNameLimit);
    }

    // As many tilings as there are boards for.
    m_items.clear();
    if (m_pStyles != nullptr)
    {
        const std::wstring format = YCSModuleText(L"STR_EXTENDED_SURFACE_TILING");
        for (size_t i = 0; i < sizeof(kTilings) / sizeof(kTilings[0]); ++i)
        {
            // With three boards the tilings of 2, 2 and 3 cells are added and the first one of 4
            // ends the loop.
            if (kTilings[i].rows * kTilings[i].columns > m_hooks.size())
                break;
            const uint16_t id = g_oWindowSystem->CreateId();
            if (id == YWS_ID_NONE)
                break;
            wchar_t text[ycsextended::kTilingTextMax + 1] = {};
            // The text resource gets the rows first and the columns second; a translation has to
            // keep that order.
            std::swprintf(text, ycsextended::kTilingTextMax + 1, format.c_str(), kTilings[i].rows,
                          kTilings[i].columns);
            m_pStyles->AppendItem(id, text, nullptr);
            // Pairs the item's id with its position in kTilings, which _Reset uses to turn the
            // selection back into rows and columns.
            m_items.emplace_back(id, i);
        }
        // The items keep their ids.
        for (const auto& item : m_items)
            g_oWindowSystem->ReleaseId(item.first);
        if (!m_items.empty())
            m_pStyles->SetSelection(m_items.front().first);
    }
    _Reset();
    // Set last, so that selection or text changes raised while the controls are being filled are
    // ignored; _Reset has already taken over the first tiling.
    m_bRunning = true;
}

void YCSExtendedSurfaceWindow::_Reset()
{
    uint32_t rows = 0;
    uint32_t columns = 0;
    // With no selection rows and columns stay 0: the preview then shows only its background and
    // _Assign takes no board.
    const uint16_t selected = m_pStyles != nullptr ? m_pStyles->GetSelection() : YWS_ID_NONE;
    for (const auto& item : m_items)
        if (item.first == selected)
        {
            rows = kTilings[item.second].rows;
            columns = kTilings[item.second].columns;
        }
    {
        // Boards, count and tiling change under one lock, so a tap on a device thread meets either
        // the old tiling or the new one, never a mix.
        YDKScopedLock guard(m_oLock);
        m_boards.clear();
        m_instances.clear();
        m_nAssigned = 0;
        m_nRows = rows;
        m_nColumns = columns;
        // A call does not raise the edit's change: the name goes here.
        m_name.clear();
    }
    if (m_pNameEdit != nullptr)
    {
        if (!YCSWindowText(m_pNameEdit).empty())
            m_pNameEdit->SetText(L"");
        if (m_pNameEdit->IsEnabled())
            m_pNameEdit->Enable(0);
    }
    if (m_pOk != nullptr && m_pOk->IsEnabled())
        m_pOk->Enable(0);
    if (m_pPreview != nullptr)
        m_pPreview->Invalidate(1, nullptr);
}

void YCSExtendedSurfaceWindow::OnWindowListSelectionChanged(YWSWindow* sender)
{
    if (m_bRunning && _Is(sender, m_pStyles))
        _Reset();
}

void YCSExtendedSurfaceWindow::OnWindowTextChanged(YWSWindow* sender)
{
    if (!m_bRunning || !_Is(sender, m_pNameEdit))
        return;
    const std::wstring text = YCSWindowText(m_pNameEdit);
    if (m_pOk != nullptr)
    {
        if (!text.empty())
        {
            if (!m_pOk->IsEnabled())
            {
                m_pOk->Enable(1);
                m_pWindow->SetDefaultButton(m_pOk->GetId());
            }
        }
        else if (m_pOk->IsEnabled())
        {
            m_pOk->Enable(0);
        }
    }
    // The lock covers only the copy; the window calls above run without it, so a tap on a device
    // thread does not wait for them.
    YDKScopedLock guard(m_oLock);
    m_name = text;
}

void YCSExtendedSurfaceWindow::OnWindowCommand(YWSWindow*, uint16_t id)
{
    if (m_pWindow == nullptr)
        return;
    // Also reached by the cancel that OnDeviceEvent posts when a board disconnects.
    if (id == YWS_ID_OK || id == YWS_ID_CANCEL)
        End(id);
    else if (id == YWS_ID_HELP)
    {
        if (m_pWindow->IsVisible())
            YDKShowHelp(ycsextended::kHelpTopic);
    }
    else if (id == m_nAssignedCommand && m_bRunning)
        _ShowAssigned();
}

void YCSExtendedSurfaceWindow::_ShowAssigned()
{
    bool complete = false;
    {
        YDKScopedLock guard(m_oLock);
        // Read from the shared state, not taken from the command: one posted before a _Reset may
        // arrive after it, and then finds 0 boards and leaves the name edit off. The first test
        // keeps an empty tiling, where 0 equals 0, from counting as complete.
        complete = m_nRows * m_nColumns != 0 && m_nAssigned == m_nRows * m_nColumns;
    }
    if (m_pPreview != nullptr)
        m_pPreview->Invalidate(1, nullptr);
    if (complete && m_pNameEdit != nullptr && !m_pNameEdit->IsEnabled())
        m_pNameEdit->Enable(1);
}

void YCSExtendedSurfaceWindow::OnDeviceEvent(YOSEvent* event)
{
    const YOS_EVENT_RECORD* record = event->GetData();
    YCSDevice* device = record != nullptr ? static_cast<YCSDevice*>(YOSEventData(record)) : nullptr;
    if (device == nullptr)
        return;
    const YOS_EVENT_ID id = event->GetCode();
    // The size is checked before the record is read as the longer button record; a button event
    // assigns the board only when its value is 0.
    if ((id & 0xFFFFu) == YCS_DEVICE_DATA_BUTTON && record->size >= sizeof(YCS_DEVICE_BUTTON_RECORD))
    {
        if (reinterpret_cast<const YCS_DEVICE_BUTTON_RECORD*>(record)->value == 0)
            _Assign(device);
    }
    // The teacher is told to tap each board with a pen: boards that report
    // a tap as pen data, as capture bars do, are assigned by its touch.
    else if ((id & 0xFFFFu) == YCS_DEVICE_DATA_DOWN)
    {
        _Assign(device);
    }
    else if (YOSEventGroup(id) == YCS_EVENT_GROUP_CHANGE && !device->IsConnected())
    {
        // Losing any hooked board ends the dialog, even one not assigned yet. This may be a
        // device's thread, so the cancel is posted and not carried out here.
        PostCommand(YWS_ID_CANCEL);
    }
}

void YCSExtendedSurfaceWindow::_Assign(YCSDevice* device)
{
    const uint32_t instance = device->GetInstanceNumber();
    {
        YDKScopedLock guard(m_oLock);
        // Ignores taps once every cell is taken, and with no tiling chosen, since 0 cells equal 0
        // assigned. A board already in the list is known by its instance number, so tapping it
        // twice, or a down followed by a button event, fills one cell.
        if (m_nRows * m_nColumns == m_nAssigned ||
            std::find(m_instances.begin(), m_instances.end(), instance) != m_instances.end())
            return;
        // The order of the taps is the layout: the board at position n belongs to cell n, counted
        // row by row from the top left as OnWindowDraw draws them.
        m_boards.emplace_back(device);
        m_instances.push_back(instance);
        ++m_nAssigned;
    }
    // Posted after the lock is released; the windows are touched only when the dialog handles the
    // command.
    PostCommand(m_nAssignedCommand);
}

void YCSExtendedSurfaceWindow::OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t,
                                            int32_t)
{
    if (graphics == nullptr || !_Is(sender, m_pPreview))
        return;
    float width = 0;
    float height = 0;
    m_pPreview->GetClientSize(&width, &height);
    graphics->SetAntialias(0);
    graphics->FillRectangle(0, 0, width, height, g_oWindowSystem->GetSystemColor(YWS_COLOR_NEUTRAL));
    uint32_t rows = 0;
    uint32_t columns = 0;
    uint32_t assigned = 0;
    {
        // Copies the three numbers together so the whole drawing shows one state, even if a board
        // is tapped meanwhile.
        YDKScopedLock guard(m_oLock);
        rows = m_nRows;
        columns = m_nColumns;
        assigned = m_nAssigned;
    }
    if (rows == 0 || columns == 0)
        return;
    // The side of a square cell in whole units, leaving 4 free in each direction. A preview of 196
    // by 104 with 1 row and 2 columns gives min(96, 100) = 96, so left is 2 and top is 4.
    const float t = std::min(std::floor((width - 4) / columns), std::floor((height - 4) / rows));
    // A preview too small for one unit per cell gives 0 or less, and nothing more is drawn.
    if (!(t > 0))
        return;
    const float left = std::floor((width - columns * t) / 2);
    const float top = std::floor((height - rows * t) / 2);
    // For a cell of 96 the ring is 10 and the disc 20: the target's circles are 92, 72 and 32
    // across.
    const float ring = std::ceil(0.1f * t);
    const float disc = std::ceil(0.2f * t);
    for (uint32_t n = 0; n < rows * columns; ++n)
    {
        const float x0 = left + static_cast<float>(n % columns) * t;
        const float y0 = top + static_cast<float>(n / columns) * t;
        const float x1 = x0 + t;
        const float y1 = y0 + t;
        graphics->FillRectangle(x0, y0, x1, y1, n < assigned ? ycsextended::kAssignedCell : ycsextended::kOpenCell);
        // Cells before this one have their board. Once all are assigned n never gets this far, so
        // the target disappears.
        if (n == assigned)
        {
            // The next board to tap.
            graphics->SetAntialias(1);
            graphics->FillEllipse(x0 + 2, y0 + 2, x1 - 2, y1 - 2, ycsextended::kRed);
            graphics->FillEllipse(x0 + 2 + ring, y0 + 2 + ring, x1 - 2 - ring, y1 - 2 - ring, ycsextended::kWhite);
            graphics->FillEllipse(x0 + 2 + ring + disc, y0 + 2 + ring + disc, x1 - 2 - ring - disc,
                                  y1 - 2 - ring - disc, ycsextended::kRed);
            // Off again so that the outline and the next cells keep hard edges.
            graphics->SetAntialias(0);
        }
        graphics->DrawRectangle(x0, y0, x1, y1, ycsextended::kOutline, 0, 0, 0);
    }
}
