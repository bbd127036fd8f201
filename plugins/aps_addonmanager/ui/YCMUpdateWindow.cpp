/*
 * Runs the software update page among the system window's settings: it lists offered components
 * with their download sizes, lets the user tick and install them, and shows the progress. Requests
 * go to the manager, and their results come back as events that OnEvent passes to handlers, which
 * change the state flags and then the controls. Buttons, the notification and commands the page
 * posts to itself meet in OnWindowCommand. m_rows ties grid row ids to components and is rebuilt
 * with the list. m_bEngaged must be set before an installation's confirm event arrives; otherwise
 * the page cancels that installation and asks the user.
 */
#include "YCMUpdateWindow.h"

#include <cstdio>

#include "YCMComponentManagerImpl.h"
#include "YCMLicenseWindow.h"
#include "YCMPackageSecurity.h"
#include "YCMWindowTexts.h"
#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKSettingsPage.h"
#include "YDKUtils.h"
#include "yws/YWSGridTree.h"

namespace
{
constexpr wchar_t kUpdateLayout[] = L"LAYOUT_SOFTWARE_UPDATE";
constexpr wchar_t kUpdatePicture[] = L"IMAGE_SOFTWARE_UPDATE";
constexpr wchar_t kUpdateHelpTopic[] = L"Troubleshooting/Updating the Software.htm";
constexpr uint32_t kUpdateNotificationFlags = 0x10000;
// The recurrence the options check box stands for (kept by the scheduler).
constexpr uint32_t kUpdateAutomaticCheck = 4;
// Column 0 is the title, which InsertRow fills; these two are filled through SetCellText.
constexpr uint32_t kUpdateSizeColumn = 2;
constexpr uint32_t kUpdateVersionColumn = 1;

// A record too short to hold a value reads as 0, so a finished event without one counts as
// "nothing found" or "failed".
uint32_t ValueOf(const YOS_EVENT_RECORD* record)
{
    return record->size >= sizeof(YCM_EVENT_VALUE_RECORD) ? reinterpret_cast<const YCM_EVENT_VALUE_RECORD*>(record)->value
                                                          : 0;
}

bool IsChecked(YWSWindow* box)
{
    return box != nullptr && box->GetCheck() != 0;
}

void Enable(YWSWindow* window, bool enable)
{
    if (window != nullptr)
        window->Enable(enable ? 1 : 0);
}

std::wstring WebPage(YCMComponent* component)
{
    YDKPtr<YOSString> page;
    if (component == nullptr || !component->GetWebPage(&page))
        return std::wstring();
    return YCMStringText(page);
}

std::wstring License(YCMComponent* component)
{
    YDKPtr<YOSString> license;
    if (component == nullptr || !component->GetLicense(&license))
        return std::wstring();
    return YCMStringText(license);
}

// The build's dependencies with their components, in document order.
struct DependencyItems
{
    uint32_t action;
    std::vector<YDKPtr<YCMComponent>> components;
};

// An empty result can mean no dependencies or no implementation. A caller that must tell them
// apart looks at the implementation handed back, as GetDownloadSize does.
std::vector<DependencyItems> Dependencies(YCMComponent* component, YDKPtr<YCMImplementation>& implementation)
{
    std::vector<DependencyItems> items;
    YDKPtr<YOSList> list;
    if (component == nullptr || !component->GetImplementation(&implementation) || implementation.IsNull() ||
        !implementation->GetDependencies(&list))
        return items;
    for (const YDKPtr<YCMDependency>& dependency : YCMTakeItems<YCMDependency>(list))
    {
        YDKPtr<YOSList> members;
        dependency->GetComponents(&members);
        items.push_back(DependencyItems{dependency->GetAction(), YCMTakeItems<YCMComponent>(members)});
    }
    return items;
}
} // namespace

YCMUpdateWindow::YCMUpdateWindow(YCMComponentManagerImpl* manager) : m_pManager(manager)
{
    _Build();
}

// Leaves early, with no window, when a service or the layout is missing. Methods that can be
// reached in that state therefore test m_pWindow or the control they use.
void YCMUpdateWindow::_Build()
{
    if (m_pManager == nullptr || g_oWindowSystem.IsNull() || g_oWindowTable.IsNull() || m_pListener == nullptr ||
        !g_oWindowSystem->GetSystemWindow(&m_systemWindow) || m_systemWindow.IsNull())
        return;
    if (!g_oWindowTable->CreateLayoutPanel(kUpdateLayout, m_systemWindow, 0, 0, 0, 0, &m_pWindow) || m_pWindow == nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The layout %ls cannot be made: no software update page", kUpdateLayout);
        return;
    }
    m_pEvents = new YDKEventManager(m_pWindow, m_pListener);
    m_pWindow->AddCallback(m_pListener);
    YDKPtr<YWSWindow> grid;
    m_pWindow->GetControl(L"GRID_SOFTWARE_UPDATE", 1, &grid);
    if (!grid.IsNull())
        grid->QueryInterface(IID_YWSGridWindow, reinterpret_cast<void**>(m_grid.Receive()));
    m_pWindow->GetControl(L"BUTTON_INSTALL", 1, &m_install);
    m_pWindow->GetControl(L"BUTTON_CHECK", 1, &m_check);
    m_pWindow->GetControl(L"BUTTON_DETAILS", 1, &m_details);
    m_pWindow->GetControl(L"TEXT_DESCRIPTION", 1, &m_description);
    m_pWindow->GetControl(L"TEXT_TOTAL_DOWNLOAD_SIZE", 1, &m_totalSize);
    m_pWindow->GetControl(L"CHECK_BOX_UPDATE_OPTIONS", 1, &m_options);
    // Any interval other than 0 shows as ticked. OK or Apply then stores kUpdateAutomaticCheck,
    // whatever the interval was before.
    if (!m_options.IsNull())
        m_options->SetCheck(m_pManager->GetUpdateCheckInterval() != 0 ? 1 : 0);
    _UpdateControls();
    // The command ids and event types must be known before the listeners below are added, because
    // OnEvent and OnWindowCommand recognise their input by them. An event type left at 0 matches
    // nothing.
    m_nNotificationCommand = g_oWindowSystem->AllocateId();
    m_nActivityCommand = g_oWindowSystem->AllocateId();
    m_nShowCommand = g_oWindowSystem->AllocateId();
    m_nManagerEventType = m_pManager->EventType();
    if (!g_oEventFactory.IsNull())
        m_nSystemEventType = g_oEventFactory->RegisterEventType(&YOS_EVENT_TYPE_SYSTEM);
    if (m_pManager->GetEventSource(&m_managerSource) && m_pEvents->IsValid())
        m_bListening = m_pEvents->AddListener(m_managerSource);
    m_bAdded = YDKAddSettingsPage(m_systemWindow, YCMModuleText(L"STR_SOFTWARE_UPDATE").c_str(), kUpdatePicture,
                                  m_pWindow);
    // OK, Apply, Cancel, Help and the notification's command come from the system window, not from
    // the page, so the page listens to both.
    m_systemWindow->AddCallback(m_pListener);
    if (!g_oSystem.IsNull())
        g_oSystem->AddListener(m_pListener);
}

// Undoes _Build: the event sources and the settings page go first, while the page's window still
// exists, then the controls, then the window itself. The row ids are freed last, after the grid
// that used them is gone.
YCMUpdateWindow::~YCMUpdateWindow()
{
    if (!g_oSystem.IsNull() && m_pListener != nullptr)
        g_oSystem->RemoveListener(m_pListener);
    YDKRemoveSettingsPage(m_systemWindow, m_pWindow, m_bAdded, m_pListener);
    if (m_bListening)
        m_pEvents->RemoveListener(m_managerSource);
    m_managerSource.Release();
    if (!g_oWindowSystem.IsNull())
        for (uint16_t id : {m_nNotificationCommand, m_nActivityCommand, m_nShowCommand})
            if (id != YWS_ID_NONE)
                g_oWindowSystem->FreeId(id);
    m_grid.Release();
    m_install.Release();
    m_check.Release();
    m_details.Release();
    m_totalSize.Release();
    m_description.Release();
    m_options.Release();
    if (m_pWindow != nullptr)
    {
        m_pWindow->RemoveCallback(m_pListener, 1);
        m_pWindow->Destroy();
        m_pWindow->Release();
        m_pWindow = nullptr;
    }
    if (m_pEvents != nullptr)
        m_pEvents->Release();
    _FreeRows();
    m_current.Release();
    m_systemWindow.Release();
}

YWSGridWindow* YCMUpdateWindow::GetGrid() const
{
    return m_grid.Get();
}

// The pointer is borrowed from m_rows and holds no reference of its own; _FreeRows may end its
// life. Null for an unknown row id.
YCMComponent* YCMUpdateWindow::GetRowComponent(uint16_t row) const
{
    for (const auto& entry : m_rows)
        if (entry.first == row)
            return entry.second.Get();
    return nullptr;
}

// Without a system object the user counts as inactive, so no notification is shown.
bool YCMUpdateWindow::IsUserActive()
{
    return !g_oSystem.IsNull() && g_oSystem->IsUserActive() != 0;
}

// Without a system object the system counts as idle, the opposite default to IsUserActive.
bool YCMUpdateWindow::IsSystemIdle()
{
    return g_oSystem.IsNull() || g_oSystem->IsIdle() != 0;
}

// True says only that the command was queued. The page is shown and the check started later, in
// OnWindowCommand.
bool YCMUpdateWindow::ShowAndCheck()
{
    // Called on the bus's receiving thread: the showing waits for the GTK
    // thread there.
    return m_pWindow != nullptr && !g_oWindowSystem.IsNull() &&
           g_oWindowSystem->PostCommand(m_pWindow, m_nShowCommand, 0) != 0;
}

uint16_t YCMUpdateWindow::_ItemId(const wchar_t* name) const
{
    return g_oWindowTable.IsNull() ? YWS_ID_NONE : g_oWindowTable->GetItemId(name);
}

// Windows are compared by id, not by pointer. A control the layout did not supply matches nothing.
bool YCMUpdateWindow::_Is(YWSWindow* window, const YDKPtr<YWSWindow>& control) const
{
    return window != nullptr && !control.IsNull() && window->GetId() == control->GetId();
}

void YCMUpdateWindow::SetStatusText(const std::wstring& text)
{
    if (!m_description.IsNull())
        m_description->SetText(text.c_str());
}

// ---- events

void YCMUpdateWindow::OnEvent(YOSEvent* event)
{
    if (event == nullptr)
        return;
    // An event the manager takes here goes no further, so the handlers below see only what it
    // leaves.
    if (m_pEvents != nullptr && m_pEvents->DispatchEvent(event))
        return;
    YDKWindow<YWSWindow>::OnEvent(event);
    const YOS_EVENT_ID id = event->GetCode();
    if (m_nManagerEventType != 0 && YOSEventTypeNumber(id) == m_nManagerEventType)
        _OnManagerEvent(event);
    else if (m_nSystemEventType != 0 && YOSEventTypeNumber(id) == m_nSystemEventType && YOSEventGroup(id) == 0 &&
             YOSEventCode(id) == YOS_SYSTEM_EVENT_ACTIVITY_CHANGED && m_pWindow != nullptr &&
             !g_oWindowSystem.IsNull())
        g_oWindowSystem->PostCommand(m_pWindow, m_nActivityCommand, 0);
}

void YCMUpdateWindow::_OnManagerEvent(YOSEvent* event)
{
    const YOS_EVENT_RECORD* record = event->GetData();
    if (record == nullptr)
        return;
    // Group and code are packed into one number for the switch: group 1 with code 2 gives 0x102.
    const uint32_t code = YOSEventGroup(record->id) << 8 | YOSEventCode(record->id);
    switch (code)
    {
    case YCM_EVENT_CHECK_FINISHED:
        _OnCheckFinished((ValueOf(record) & 0xFF) != 0);
        break;
    case YCM_EVENT_INSTALL_STARTED:
        _OnInstallStarted();
        break;
    case YCM_EVENT_INSTALL_CONFIRM:
        // The total is signed in the record. A negative one becomes 0, since -1 cast directly
        // would read as 4294967295 kilobytes.
        if (record->size >= sizeof(YCM_EVENT_CONFIRM_RECORD))
            _OnInstallConfirm(static_cast<uint32_t>(
                std::max<int32_t>(0, reinterpret_cast<const YCM_EVENT_CONFIRM_RECORD*>(record)->totalSize)));
        break;
    case YCM_EVENT_PROGRESS:
        if (record->size >= sizeof(YCM_EVENT_PROGRESS_RECORD))
        {
            const YCM_EVENT_PROGRESS_RECORD* progress = reinterpret_cast<const YCM_EVENT_PROGRESS_RECORD*>(record);
            // When the record brings an accessor, the component must be taken through it; the
            // plain pointer is used only without one.
            YCMComponent* component =
                progress->componentAccessor != nullptr
                    ? static_cast<YCMComponent*>(progress->componentAccessor(progress->component, 1))
                    : progress->component;
            _OnProgress(progress->bytes, component);
        }
        break;
    case YCM_EVENT_INSTALLING:
        SetStatusText(YCMModuleText(L"STR_INSTALL_PROGRESS"));
        break;
    case YCM_EVENT_INSTALL_FINISHED:
        _OnInstallFinished((ValueOf(record) & 0xFF) != 0);
        break;
    case YCM_EVENT_STATUS:
        _OnStatus(ValueOf(record));
        break;
    default:
        break;
    }
}

void YCMUpdateWindow::_OnStatus(uint32_t status)
{
    if (status == YCM_STATUS_ALREADY_INSTALLED)
    {
        YDKMessageBox(nullptr, YCMModuleText(L"STR_ERROR_INSTALLED").c_str(),
                      YCMModuleText(L"STR_UPDATE_TITLE").c_str(), YWS_MB_OK);
        return;
    }
    // The text for every status not named below.
    const wchar_t* key = L"STR_ERROR_ADMINISTRATOR";
    if (status == YCM_STATUS_DOWNLOAD_FAILED)
        key = L"STR_ERROR_DOWNLOAD_PACKAGE";
    else if (status == YCM_STATUS_NO_SITE)
        key = L"STR_ERROR_CONNECTION";
    else if (status == YCM_STATUS_SOURCE_UNREADABLE)
        key = L"STR_ERROR_COMPONENTS_UNREADABLE";
    const std::wstring text = YCMModuleText(key);
    if (!text.empty())
        SetStatusText(text);
}

// ---- listing

void YCMUpdateWindow::_FreeRows()
{
    // Row ids come from the window system's pool and must be given back, or each refill of the
    // list would use up more of them.
    if (!g_oWindowSystem.IsNull())
        for (const auto& entry : m_rows)
            g_oWindowSystem->FreeId(entry.first);
    m_rows.clear();
    // The snapshot is keyed by the ids just freed, which may be handed out again for other rows.
    m_snapshot.clear();
}

// The set holds bare pointers without references. They serve only for comparing identity and must
// not be followed.
std::set<YCMComponent*> YCMUpdateWindow::_Installed()
{
    std::set<YCMComponent*> installed;
    YDKPtr<YOSList> list;
    if (m_pManager->GetComponents(YCM_STATUS_INSTALLED, &list))
        for (const YDKPtr<YCMComponent>& component : YCMTakeItems<YCMComponent>(list))
            installed.insert(component.Get());
    return installed;
}

// Builds the rows anew, updates before new components. Selection and ticks of the old rows are
// lost, as _AddRow ticks each row it inserts.
void YCMUpdateWindow::_FillList()
{
    if (m_grid.IsNull())
        return;
    _FreeRows();
    m_grid->RemoveAllRows();
    for (uint32_t status : {YCM_STATUS_UPDATE, YCM_STATUS_NEW})
    {
        YDKPtr<YOSList> list;
        if (m_pManager->GetComponents(status, &list))
            for (const YDKPtr<YCMComponent>& component : YCMTakeItems<YCMComponent>(list))
                _AddRow(component);
    }
}

void YCMUpdateWindow::_AddRow(YCMComponent* component)
{
    if (!YCMIsListable(component))
        return;
    const uint16_t row = g_oWindowSystem->AllocateId();
    if (row == YWS_ID_NONE)
        return;
    // The row keeps a reference, so the component stays alive as long as its row, even if the
    // manager lets go of it.
    m_rows.emplace_back(row, YDKPtr<YCMComponent>(component));
    std::wstring title = YCMComponentTitle(component);
    if (component->GetStatus() == YCM_STATUS_NEW)
        title += YCMModuleText(L"STR_NEW_SUFFIX");
    // A fresh set for each row, so each shows its full size. _UpdateControls shares one set over
    // all ticked rows instead: A with 500 KB and B with 200 KB that both group M with 100 KB show
    // 600 and 300, but the total is 800.
    std::set<YCMComponent*> visited;
    const uint32_t size =
        component->GetStatus() == YCM_STATUS_INSTALLED ? 0 : GetDownloadSize(component, &visited, true);
    m_grid->InsertRow(row, title.c_str(), nullptr);
    m_grid->SetCellText(row, kUpdateVersionColumn, YCMShortVersionText(component->GetVersion()).c_str());
    m_grid->SetCellText(row, kUpdateSizeColumn, FormatSize(size).c_str());
    m_grid->SetRowCheck(row, 1);
}

// Adds up, in kilobytes, the disk sizes of a component and its dependencies that are not
// installed. The visited set makes a component count once and ends dependency circles; with null
// there is no such guard. groupOnly limits the first level to group members, while deeper levels
// take every dependency.
uint32_t YCMUpdateWindow::GetDownloadSize(YCMComponent* component, std::set<YCMComponent*>* visited, bool groupOnly)
{
    if (component == nullptr)
        return 0;
    if (visited != nullptr && !visited->insert(component).second)
        return 0;
    const std::set<YCMComponent*> installed = _Installed();
    YDKPtr<YCMImplementation> implementation;
    const std::vector<DependencyItems> dependencies = Dependencies(component, implementation);
    // Tested after the dependencies were fetched, because that call fills the implementation in;
    // its disk size is needed below.
    if (implementation.IsNull())
        return 0;
    uint32_t size = 0;
    for (const DependencyItems& dependency : dependencies)
    {
        if (groupOnly && dependency.action != YCM_ACTION_GROUP)
            continue;
        for (const YDKPtr<YCMComponent>& member : dependency.components)
            if (installed.count(member.Get()) == 0)
                size += GetDownloadSize(member, visited, false);
    }
    // An installed component adds nothing itself, but its missing dependencies have been counted
    // above.
    if (installed.count(component) == 0)
        size += static_cast<uint32_t>(std::max<int32_t>(0, implementation->GetDiskSize()));
    return size;
}

// The rest after the separator is padded to three digits: 950 gives "950", 1005 gives "1,005" and
// 1234567 gives "1234,567", each followed by the unit.
std::wstring YCMUpdateWindow::FormatSize(uint32_t kilobytes)
{
    const std::wstring unit = YCMModuleText(L"STR_KILOBYTE_SUFFIX");
    wchar_t number[64];
    // One thousands separator only, as the page has always shown sizes.
    if (kilobytes >= 1000)
        std::swprintf(number, sizeof(number) / sizeof(number[0]), L"%u,%.3u", kilobytes / 1000, kilobytes % 1000);
    else
        std::swprintf(number, sizeof(number) / sizeof(number[0]), L"%u", kilobytes);
    return std::wstring(number) + L" " + unit;
}

// ---- controls

void YCMUpdateWindow::_UpdateControls()
{
    // During an installation the install button is the only way to stop it, so it stays enabled as
    // Cancel while the list and the check button are locked.
    if (m_bInstalling)
    {
        if (!m_install.IsNull())
            m_install->SetText(YCMMacroText(L"%CANCEL%").c_str());
        Enable(m_install, true);
        Enable(m_grid, false);
        Enable(m_check, false);
        return;
    }
    if (!m_install.IsNull())
        m_install->SetText(YCMModuleText(L"STR_BUTTON_INSTALL").c_str());
    Enable(m_grid, true);
    Enable(m_check, true);
    std::set<YCMComponent*> visited;
    uint32_t total = 0;
    bool anyChecked = false;
    for (const auto& entry : m_rows)
        if (!m_grid.IsNull() && m_grid->GetRowCheck(entry.first) != 0)
        {
            anyChecked = true;
            total += GetDownloadSize(entry.second, &visited, true);
        }
    if (!m_totalSize.IsNull())
        m_totalSize->SetText(
            YCMFillText(YCMModuleText(L"STR_TOTAL_DOWNLOAD_SIZE"), {FormatSize(total)}).substr(0, 4096).c_str());
    // Nothing ticked means nothing to install, so the button follows the ticks and not the
    // selection.
    Enable(m_install, anyChecked);
    const int32_t selected = m_grid.IsNull() ? -1 : m_grid->GetSelectedRow();
    if (selected < 0)
    {
        Enable(m_details, false);
        // Only a row's description goes with its selection; progress and
        // check results stay until replaced.
        if (m_bShowingAbstract)
            SetStatusText(std::wstring());
        m_bShowingAbstract = false;
        return;
    }
    YCMComponent* component = GetRowComponent(static_cast<uint16_t>(selected));
    // The page address comes from the component's descriptor; the button is offered only when it
    // passes as a web address.
    Enable(m_details, YCMIsWebAddress(WebPage(component)));
    YDKPtr<YOSString> abstract;
    SetStatusText(component != nullptr && component->GetAbstract(&abstract)
                   ? YCMCleanText(YCMStringText(abstract), YWS_SHOWN_TEXT_MAX)
                   : std::wstring());
    m_bShowingAbstract = true;
}

void YCMUpdateWindow::OnWindowSize(YWSWindow* sender)
{
    if (m_grid.IsNull() || !_Is(sender, YDKPtr<YWSWindow>(m_grid.Get())))
        return;
    float width = 0;
    float height = 0;
    if (!m_grid->GetClientSize(&width, &height))
        return;
    // The title column takes what the other two leave: a client width of 600 with columns of 80
    // and 100 gives 420. If nothing is left, its width stays as it was.
    const float first = width - m_grid->GetColumnWidth(kUpdateVersionColumn) - m_grid->GetColumnWidth(kUpdateSizeColumn);
    if (first > 0)
        m_grid->SetColumnWidth(0, first);
}

void YCMUpdateWindow::OnWindowMouseDown(YWSWindow*, uint8_t, float, float, int32_t, int32_t, int32_t, int32_t,
                                        uint32_t)
{
    // Remembers the ticks before the grid handles the click, so that OnWindowMouseUp can tell
    // which rows the click changed.
    m_snapshot.clear();
    if (m_grid.IsNull())
        return;
    for (const auto& entry : m_rows)
        m_snapshot[entry.first] = m_grid->GetRowCheck(entry.first);
}

void YCMUpdateWindow::OnWindowMouseUp(YWSWindow*, uint8_t, float, float, int32_t, int32_t, int32_t, int32_t,
                                      uint32_t)
{
    if (m_grid.IsNull())
        return;
    // Changes are gathered before any is propagated, with references held to their components. A
    // row missing from the snapshot counts as unticked before.
    std::vector<std::pair<YDKPtr<YCMComponent>, uint32_t>> changed;
    for (const auto& entry : m_rows)
    {
        const uint32_t now = m_grid->GetRowCheck(entry.first);
        const auto before = m_snapshot.find(entry.first);
        if (now != (before == m_snapshot.end() ? 0u : before->second))
            changed.emplace_back(entry.second, now);
    }
    // Rows changed by propagation are not propagated again.
    for (const auto& change : changed)
    {
        std::set<YCMComponent*> walked;
        _PropagateCheck(change.first, change.second, walked);
    }
    _UpdateControls();
}

// Carries a tick along the dependencies. Ticking a component ticks the rows of what it needs;
// unticking a group unticks the rows of its members. The other two cases change nothing: unticking
// A leaves the B it needs ticked, and ticking a group leaves its members alone.
void YCMUpdateWindow::_PropagateCheck(YCMComponent* component, uint32_t state, std::set<YCMComponent*>& walked)
{
    // Descriptors come from outside: a dependency circle ends here.
    if (component == nullptr || !walked.insert(component).second)
        return;
    YDKPtr<YCMImplementation> implementation;
    for (const DependencyItems& dependency : Dependencies(component, implementation))
        for (const YDKPtr<YCMComponent>& member : dependency.components)
        {
            const bool group = dependency.action == YCM_ACTION_GROUP;
            // The walk goes deeper only through needed components, and does so before the test
            // below, so an untick still reaches the groups further down.
            if (!group)
                _PropagateCheck(member, state, walked);
            // Skips ticking for a group (true == true) and unticking for a needed component (false
            // == false).
            if ((state != 0) == group)
                continue;
            for (const auto& entry : m_rows)
                if (entry.second.Get() == member.Get())
                    m_grid->SetRowCheck(entry.first, state);
        }
}

void YCMUpdateWindow::OnWindowListSelectionChanged(YWSWindow*)
{
    _UpdateControls();
}

// Only marks the settings as modified; the interval is stored when the system window sends OK or
// Apply.
void YCMUpdateWindow::OnWindowCheckChanged(YWSWindow* sender)
{
    if (_Is(sender, m_options) && !m_systemWindow.IsNull())
        m_systemWindow->SetSettingsModified(1);
}

void YCMUpdateWindow::OnWindowCommand(YWSWindow* sender, uint16_t id)
{
    if (sender == nullptr || m_pWindow == nullptr)
        return;
    if (_Is(sender, m_systemWindow))
    {
        if (id == YWS_ID_OK || id == YWS_ID_APPLY)
            m_pManager->SetUpdateCheckInterval(IsChecked(m_options) ? kUpdateAutomaticCheck : 0);
        else if (id == YWS_ID_CANCEL)
        {
            // Cancel in the settings also stops the manager's current operation, then puts the
            // check box back to the stored interval.
            m_pManager->CancelOperation();
            if (!m_options.IsNull())
                m_options->SetCheck(m_pManager->GetUpdateCheckInterval() != 0 ? 1 : 0);
        }
        else if (id == YWS_ID_HELP)
        {
            // The system window's Help command arrives here whichever page is open, so the topic
            // is shown only when this page is visible.
            if (m_pWindow->IsVisible() && m_systemWindow->IsVisible())
                YDKShowHelp(kUpdateHelpTopic);
        }
        else if (id == m_nNotificationCommand)
        {
            // Following the notification counts as the user's consent to act here, so
            // _OnInstallConfirm will not cancel an installation that comes after it.
            m_bEngaged = true;
            _ShowPage();
            _OnCheckFinished(true);
        }
        return;
    }
    // _ItemId also returns YWS_ID_NONE when there is no window table; without this test such a
    // command would match the install button.
    if (id == YWS_ID_NONE)
        return;
    if (id == _ItemId(L"BUTTON_INSTALL"))
        _Install();
    else if (id == _ItemId(L"BUTTON_DETAILS"))
        _ShowDetails();
    else if (id == _ItemId(L"BUTTON_CHECK"))
        _CheckNow();
    else if (id == m_nActivityCommand)
        _OnUserActivity();
    else if (id == m_nShowCommand)
    {
        // The check is posted rather than called, so it runs as if the button had been pressed,
        // after the page has been shown.
        _ShowPage();
        g_oWindowSystem->PostCommand(m_pWindow, _ItemId(L"BUTTON_CHECK"), 0);
    }
}

void YCMUpdateWindow::_ShowPage()
{
    if (m_systemWindow.IsNull())
        return;
    m_systemWindow->SetVisible(1);
    m_systemWindow->Activate();
    m_systemWindow->SelectSettingsPage(m_pWindow);
}

// ---- checks

void YCMUpdateWindow::_CheckNow()
{
    // Set before the check starts, so that its result finds the flag and shows no notification to
    // a user who is already waiting for it.
    m_bUserCheck = true;
    SetStatusText(YCMModuleText(L"STR_CHECKING_FOR_UPDATES"));
    m_pManager->CheckForUpdates();
}

void YCMUpdateWindow::_ShowDetails()
{
    if (m_grid.IsNull() || g_oWindowSystem.IsNull())
        return;
    const int32_t selected = m_grid->GetSelectedRow();
    // The selection and the address are read again at the click and tested again, independent of
    // the state the button was left in.
    const std::wstring page = selected < 0 ? std::wstring() : WebPage(GetRowComponent(static_cast<uint16_t>(selected)));
    if (YCMIsWebAddress(page))
        g_oWindowSystem->OpenWebPage(page.c_str());
}

// Ends a check, and is also called with true to show results the manager already has. Offered
// components that cannot be listed count as no updates; in that case the old rows stay.
void YCMUpdateWindow::_OnCheckFinished(bool found)
{
    bool listable = false;
    YDKPtr<YOSList> offered;
    if (found && m_pManager->GetComponents(YCM_STATUS_OFFERED, &offered))
        for (const YDKPtr<YCMComponent>& component : YCMTakeItems<YCMComponent>(offered))
            listable = listable || YCMIsListable(component);
    if (listable)
    {
        _FillList();
        _UpdateControls();
        // Must follow _UpdateControls, which writes or clears the same text according to the
        // selection.
        SetStatusText(YCMModuleText(L"STR_FOUND_UPDATES"));
        const bool pageShown = m_pWindow->IsVisible() && m_systemWindow->IsVisible();
        // Notifies only a user who is present, does not see the page and did not ask for the
        // check. If the user is away, the pending flag stays set and _OnUserActivity tries again
        // later.
        if (IsUserActive() && m_bNotificationPending && !pageShown && !m_bUserCheck)
        {
            m_bNotificationPending = false;
            m_systemWindow->ShowNotification(YCMModuleText(L"STR_UPDATE_TITLE").c_str(),
                                             YCMModuleText(L"STR_UPDATES_FOUND").c_str(), kUpdateNotificationFlags,
                                             m_nNotificationCommand);
            // The updates have been announced, so the next change of activity must not bring them
            // up again.
            m_pManager->SetUpdatesAvailable(false);
        }
    }
    else
        SetStatusText(YCMModuleText(L"STR_NO_UPDATES"));
    m_bUserCheck = false;
}

// Reached through the command that OnEvent posts when the user's activity changes; it shows
// results that came while nobody was there.
void YCMUpdateWindow::_OnUserActivity()
{
    if (m_pManager->GetUpdatesAvailable())
        _OnCheckFinished(true);
}

// ---- installation

void YCMUpdateWindow::_Cancel()
{
    // Lets _OnInstallFinished tell a stop the user asked for from a failure, whose message must
    // remain.
    m_bCancelRequested = true;
    m_pManager->CancelOperation();
}

void YCMUpdateWindow::_Install()
{
    // The same button serves as Cancel while an installation runs.
    if (m_bInstalling)
    {
        _Cancel();
        return;
    }
    std::vector<YDKPtr<YCMComponent>> chosen;
    for (const auto& entry : m_rows)
        if (!m_grid.IsNull() && m_grid->GetRowCheck(entry.first) != 0)
            chosen.push_back(entry.second);
    if (chosen.empty())
        return;
    // A dialog runs its own loop: the rows may be rebuilt meanwhile, so the
    // chosen components are held here.
    bool declined = false;
    bool refused = false;
    // Every licence is put to the user, even after one was declined. One refusal stops the whole
    // installation: with three chosen and the second declined, the third is still asked and none
    // is installed.
    for (const YDKPtr<YCMComponent>& component : chosen)
    {
        const std::wstring license = License(component);
        // A component without a licence text needs no agreement.
        if (license.empty())
            continue;
        YCMLicenseWindow agreement(license.c_str(), YCMComponentTitle(component).c_str(), component->GetStatus());
        if (agreement.Run(m_pWindow) != YWS_RESULT_OK)
            declined = true;
        refused = refused || agreement.IsRefused();
    }
    if (refused)
        SetStatusText(YCMModuleText(L"STR_ERROR_DOWNLOAD_PACKAGE"));
    if (declined)
        return;
    YDKPtr<YOSList> list;
    if (!YDKCreateList(&list))
        return;
    for (const YDKPtr<YCMComponent>& component : chosen)
        list->AddTail(component.Get());
    // Must be set before InstallComponents: the events that follow look at it, and
    // _OnInstallConfirm would cancel an installation it does not know.
    m_bEngaged = true;
    if (m_pManager->InstallComponents(list))
    {
        if (!m_install.IsNull())
            m_install->SetText(YCMMacroText(L"%CANCEL%").c_str());
        Enable(m_check, false);
    }
}

// The counters start over for every installation, but the page locks its controls only for one the
// user started here.
void YCMUpdateWindow::_OnInstallStarted()
{
    m_nTotalSize = 0;
    m_nCompletedSize = 0;
    m_nLastShownSize = 0;
    m_current.Release();
    m_bCancelRequested = false;
    if (!m_bEngaged)
        return;
    m_bInstalling = true;
    if (!m_install.IsNull())
        m_install->SetText(YCMMacroText(L"%CANCEL%").c_str());
    Enable(m_grid, false);
}

void YCMUpdateWindow::_OnInstallConfirm(uint32_t total)
{
    m_nTotalSize = total;
    if (m_bEngaged)
        return;
    // Started elsewhere (a descriptor opened): the user decides here.
    _Cancel();
    _FillList();
    _UpdateControls();
    SetStatusText(YCMModuleText(L"STR_INSTALL_COMPONENT"));
    _ShowPage();
}

// Bytes count within the current component. When another one begins, the full disk size of the
// last is added to the finished part: after one of 300 KB, 51200 bytes of the next show as 300 +
// 50 = 350.
void YCMUpdateWindow::_OnProgress(uint32_t bytes, YCMComponent* component)
{
    if (!m_current.IsNull() && m_current.Get() != component)
    {
        YDKPtr<YCMImplementation> implementation;
        if (m_current->GetImplementation(&implementation) && !implementation.IsNull())
            m_nCompletedSize += static_cast<uint32_t>(std::max<int32_t>(0, implementation->GetDiskSize()));
    }
    m_current.Assign(component);
    const uint32_t shown = m_nCompletedSize + bytes / 1024;
    // Skips rewriting the same number. A last value of 0 does not count as shown, so the first
    // report always sets the text, even at 0.
    if (shown == m_nLastShownSize && m_nLastShownSize != 0)
        return;
    SetStatusText(YCMFillText(YCMModuleText(L"STR_DOWNLOAD_PROGRESS"), {FormatSize(shown), FormatSize(m_nTotalSize)})
                   .substr(0, 1024));
    m_nLastShownSize = shown;
}

void YCMUpdateWindow::_OnInstallFinished(bool ok)
{
    if (ok)
    {
        // Clears the last progress text before the message box opens, since the box holds this
        // method until it is closed.
        SetStatusText(std::wstring());
        const wchar_t* key = IsSystemIdle() ? L"STR_INSTALL_COMPLETE_REBOOT" : L"STR_INSTALL_COMPLETE";
        YDKMessageBox(m_pWindow, YCMModuleText(key).c_str(), YCMModuleText(L"STR_UPDATE_TITLE").c_str(), YWS_MB_OK);
        // Busy work started meanwhile: no restart now.
        if (!IsSystemIdle())
            m_pManager->CancelOperation();
    }
    else if (m_bCancelRequested && m_bEngaged)
        SetStatusText(std::wstring());
    // Both flags must fall before _UpdateControls, which would otherwise take the installing
    // branch and leave the list locked and the button on Cancel.
    m_bEngaged = false;
    m_bInstalling = false;
    _UpdateControls();
}
