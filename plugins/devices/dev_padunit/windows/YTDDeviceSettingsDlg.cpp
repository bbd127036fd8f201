/*
 * Lists the manager's tablets in a grid on a settings page and changes their roles from a context
 * menu. The constructor joins the page to the settings window, starts listening to the manager and
 * fills the grid; each later addition or removal fills it again from scratch. A right click notes
 * the selected row and its device, then runs the menu; the command checks that note against the
 * current rows before it touches a role. The rows hold bare device pointers, so they must be
 * rebuilt whenever a device goes.
 */
#include "YTDDeviceSettingsDlg.h"

#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKImage.h"
#include "YDKServices.h"
#include "YDKSettingsPage.h"
#include "YDKUtils.h"
#include "YOSIds.h"
#include "YTDWindowText.h"
#include "yws/YWSGridTree.h"

namespace
{
constexpr wchar_t kGridName[] = L"GRID_DEVICES";
constexpr wchar_t kMenuName[] = L"MENU_TEACHER_TOGGLE";
constexpr wchar_t kTeacherItemName[] = L"MENU_ITEM_TEACHER_TOGGLE";
constexpr wchar_t kStudentItemName[] = L"MENU_ITEM_STUDENT_TOGGLE";

bool IsWindow(YWSWindow* a, YWSWindow* b)
{
    return a != nullptr && b != nullptr && a->GetId() == b->GetId();
}
} // namespace

YTDDeviceSettingsDlg::YTDDeviceSettingsDlg(YTDDeviceManager* manager) : m_manager(manager)
{
    // Leaving here keeps the page window null and m_bAdded false, so IsBuilt tells the caller that
    // there is no page.
    if (m_manager.IsNull() || g_oWindowSystem.IsNull() || g_oWindowTable.IsNull() || m_pListener == nullptr ||
        !g_oWindowSystem->GetSettingsWindow(&m_settings) || m_settings.IsNull())
        return;
    if (!g_oWindowTable->CreateLayoutPanel(YTD_SETTINGS_LAYOUT, m_settings, 0, 0, 0, 0, &m_pWindow) ||
        m_pWindow == nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The layout %ls cannot be made: no tablet page", YTD_SETTINGS_LAYOUT);
        return;
    }
    m_nDeviceType = g_oEventFactory->RegisterEventType(&YTD_EVENT_TYPE_DEVICE);
    m_pWindow->AddCallback(m_pListener);
    m_settings->AddCallback(m_pListener);
    YDKPtr<YWSWindow> grid;
    if (m_pWindow->GetControl(kGridName, 1, &grid) && !grid.IsNull())
    {
        // If the control is no grid, m_grid stays null and both _Fill and the context menu do
        // nothing.
        grid->QueryInterface(IID_YWSGridWindow, reinterpret_cast<void**>(m_grid.Receive()));
        grid->Show(1);
    }
    m_bAdded = YDKAddSettingsPage(m_settings, YTDWindowText(L"STR_SLATE2"), L"IMAGE_SLATE2", m_pWindow);
    // Listening starts before the first fill, so a tablet that arrives between the two still
    // brings a refill.
    m_pEvents = new YDKEventManager(m_pWindow, m_pListener);
    if (m_pEvents->IsValid() && m_manager->GetEventSource(&m_managerSource) && !m_managerSource.IsNull())
        m_pEvents->AddListener(m_managerSource);
    _Fill();
}

YTDDeviceSettingsDlg::~YTDDeviceSettingsDlg()
{
    // The manager's events stop first, so none can start a refill while the rows and the grid are
    // being taken down.
    if (m_pEvents != nullptr && !m_managerSource.IsNull())
        m_pEvents->RemoveListener(m_managerSource);
    m_managerSource.Release();
    YDKRemoveSettingsPage(m_settings, m_pWindow, m_bAdded, m_pListener);
    if (!m_menu.IsNull())
    {
        m_menu->Destroy();
        m_menu.Release();
    }
    _ReleaseRows();
    m_grid.Release();
    if (m_pWindow != nullptr)
    {
        // The callback goes before the window, so destroying it does not call back into a
        // half-destroyed page.
        m_pWindow->RemoveCallback(m_pListener, 1);
        m_pWindow->Destroy();
        m_pWindow->Release();
        m_pWindow = nullptr;
    }
    if (m_pEvents != nullptr)
        m_pEvents->Release();
    m_settings.Release();
}

YTDDevice* YTDDeviceSettingsDlg::GetRowDevice(uint16_t row) const
{
    for (const auto& entry : m_rows)
        if (entry.first == row)
            return entry.second;
    return nullptr;
}

void YTDDeviceSettingsDlg::_ReleaseRows()
{
    if (!g_oWindowSystem.IsNull())
        for (const auto& entry : m_rows)
            g_oWindowSystem->ReleaseId(entry.first);
    m_rows.clear();
}

void YTDDeviceSettingsDlg::_Fill()
{
    if (m_grid.IsNull())
        return;
    // The grid drops its rows before their ids are given back, so no shown row carries a released
    // id.
    m_grid->ClearRows();
    _ReleaseRows();
    // The names take what the roles leave.
    const uint16_t roles = m_grid->GetColumnId(0);
    const uint16_t names = m_grid->GetColumnId(1);
    float width = 0, height = 0;
    m_grid->GetSize(&width, &height);
    // In a grid 300 wide with a role column of 80, the names get 220. When the roles already fill
    // the grid, the name column keeps its width.
    if (names != YWS_ID_NONE && width > m_grid->GetColumnWidth(roles))
        m_grid->SetColumnWidth(names, width - m_grid->GetColumnWidth(roles));
    const std::vector<YDKPtr<YTDDevice>> devices = YTDListDevices(m_manager);
    if (devices.empty())
    {
        m_grid->Enable(0);
        return;
    }
    YDKPtr<YGSBitmapImage> teacherImage, studentImage;
    YDKGetImage(L"IMAGE_TEACHER_24", &teacherImage);
    YDKGetImage(L"IMAGE_STUDENT_24", &studentImage);
    for (const YDKPtr<YTDDevice>& device : devices)
    {
        // When the ids run out the list is cut short; the rows already added stay usable.
        const uint16_t row = g_oWindowSystem->NewItemId();
        if (row == YWS_ID_NONE)
            break;
        // The reference held by the devices list ends with this function; the row keeps just the
        // pointer.
        m_rows.emplace_back(row, device.Get());
        const bool teacher = device->GetRole() == 1;
        m_grid->AddRow(row, YTDWindowText(teacher ? L"STR_TEACHER" : L"STR_STUDENT"),
                       teacher ? teacherImage : studentImage);
        m_grid->SetCellText(row, names, YTDDeviceName(device).c_str());
    }
    m_grid->Enable(1);
}

bool YTDDeviceSettingsDlg::_SwitchingAllowed() const
{
    // A teacher that cannot switch blocks everybody, since the role could not be taken from it.
    // Without a teacher one switchable tablet is enough, and an empty grid gives false.
    bool any = false;
    for (const auto& entry : m_rows)
    {
        const bool can = entry.second->CanSwitchRole() != 0;
        if (entry.second->GetRole() == 1 && !can)
            return false;
        any = any || can;
    }
    return any;
}

bool YTDDeviceSettingsDlg::_Shown()
{
    return m_pWindow != nullptr && !m_settings.IsNull() && m_pWindow->IsVisible() && m_settings->IsVisible();
}

void YTDDeviceSettingsDlg::OnEvent(YOSEvent* event)
{
    if (event == nullptr)
        return;
    // The kit's event manager gets the first look; what it handles goes no further.
    if (m_pEvents != nullptr && m_pEvents->DispatchEvent(event))
        return;
    const YOS_EVENT_ID id = event->GetCode();
    // Device events end here even when they need no refill; everything else goes to the base
    // class. A type number of 0 means that the type was not registered, so nothing is matched
    // against it.
    if (m_nDeviceType != 0 && YOSEventTypeNumber(id) == m_nDeviceType)
    {
        if (YOSEventGroup(id) == YTD_GROUP_MANAGER &&
            (YOSEventCode(id) == YTD_DEVICE_ADDED || YOSEventCode(id) == YTD_DEVICE_REMOVED))
            _Fill();
        return;
    }
    YDKWindow<YWSWindow>::OnEvent(event);
}

void YTDDeviceSettingsDlg::OnWindowContextMenu(YWSWindow* sender, float x, float y)
{
    if (m_grid.IsNull() || !IsWindow(sender, m_grid) || g_oWindowTable.IsNull())
        return;
    // A negative value means no selection, so it is tested before the cast to a row id.
    const int32_t selected = m_grid->GetSelectedRow();
    YTDDevice* device = selected >= 0 ? GetRowDevice(static_cast<uint16_t>(selected)) : nullptr;
    if (device == nullptr)
        return;
    if (!m_menu.IsNull())
    {
        m_menu->Destroy();
        m_menu.Release();
    }
    if (!g_oWindowTable->CreateMenu(kMenuName, YWS_MENU_POPUP, m_pWindow, &m_menu) || m_menu.IsNull())
        return;
    m_nTeacherItem = g_oWindowTable->GetItemId(kTeacherItemName);
    m_nStudentItem = g_oWindowTable->GetItemId(kStudentItemName);
    YDKPtr<YGSBitmapImage> teacherImage, studentImage;
    YDKGetImage(L"IMAGE_TEACHER_16", &teacherImage);
    YDKGetImage(L"IMAGE_STUDENT_16", &studentImage);
    m_menu->SetItemImage(m_nTeacherItem, teacherImage);
    m_menu->SetItemImage(m_nStudentItem, studentImage);
    // Both items share one state: the role must be movable at all, and this tablet must be able to
    // switch.
    const YOSBOOL enable = _SwitchingAllowed() && device->CanSwitchRole() ? 1 : 0;
    m_menu->EnableItem(m_nTeacherItem, enable);
    m_menu->EnableItem(m_nStudentItem, enable);
    const bool teacher = device->GetRole() == 1;
    m_menu->CheckItem(m_nTeacherItem, teacher ? 1 : 0);
    m_menu->CheckItem(m_nStudentItem, teacher ? 0 : 1);
    // The point is the grid's; the menu goes to the page, which hears its
    // command.
    YOSPOINT at = {x, y};
    // Both points go through screen coordinates. With the page at (100, 200) and the grid at (150,
    // 240), a click at (10, 20) in the grid becomes (160, 260) on screen and (60, 60) in the page.
    YOSPOINT origin = {0, 0};
    g_oWindowSystem->ClientToScreen(m_grid, &at);
    g_oWindowSystem->ClientToScreen(m_pWindow, &origin);
    // Noted before the menu opens, because the command arrives while PopupMenu is still running.
    m_nMenuRow = static_cast<uint16_t>(selected);
    m_pMenuDevice = device;
    // A copy on the stack, since the page may be deleted inside PopupMenu; once it has expired, no
    // member may be touched.
    const std::weak_ptr<bool> alive = m_alive;
    m_pWindow->PopupMenu(m_menu, at.x - origin.x, at.y - origin.y);
    if (alive.expired())
        return;
    m_nMenuRow = YWS_ID_NONE;
    m_pMenuDevice = nullptr;
}

void YTDDeviceSettingsDlg::OnWindowCommand(YWSWindow* sender, uint16_t id)
{
    if (sender == nullptr || m_pWindow == nullptr)
        return;
    if (IsWindow(sender, m_settings))
    {
        // The settings window's help command is answered only while this page is the one on view.
        if (id == YWS_ID_HELP && _Shown())
            YDKShowHelp(YTD_SETTINGS_HELP_TOPIC);
        return;
    }
    // The item ids are YWS_ID_NONE until a menu has been made, so that value must not count as a
    // match.
    if (id == YWS_ID_NONE || (id != m_nTeacherItem && id != m_nStudentItem))
        return;
    // The menu's loop may have refilled the grid meanwhile: the row must
    // still hold the device it was opened on.
    YTDDevice* device = GetRowDevice(m_nMenuRow);
    if (device == nullptr || device != m_pMenuDevice || !_SwitchingAllowed() || !device->CanSwitchRole())
        return;
    if (id == m_nTeacherItem)
    {
        if (device->GetRole() != 1)
        {
            // The old teacher steps down before the new one is set, so the grid's tablets do not
            // have two teachers in between.
            for (const auto& entry : m_rows)
                if (entry.second != device && entry.second->GetRole() == 1)
                    entry.second->SetRole(0);
            device->SetRole(1);
        }
    }
    else
        device->SetRole(0);
    // OnEvent refills for additions and removals only, so a changed role is shown from here.
    _Fill();
}
