/*
 * Shows the interactive manager's options as a page of the settings window and carries the user's
 * choices back. List entries are known by item ids: m_actionItems maps an item to an action,
 * m_commandItems an item to a command id, and m_assignments joins the two while the user edits.
 * Load fills these from the manager, _SyncSelection follows the selections, and Store sends the
 * differences through the runner. Manager and device events refresh lists and buttons, and
 * YISPostSettingsUpdate reaches the page once YISSetSettingsPage has published it.
 */
#include "YISSettingsDlg.h"

#include <memory>

#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKRegistryKey.h"
#include "YDKServices.h"
#include "YDKSettingsPage.h"
#include "YDKUtils.h"
#include "YISCalibration.h"
#include "YISSettings.h"
#include "YOSIds.h"

namespace interactivepage
{
constexpr wchar_t kPicture[] = L"IMAGE_INTERACTIVE";
constexpr wchar_t kTitle[] = L"STR_INTERACTIVE";
constexpr wchar_t kDefaultsButtonName[] = L"BUTTON_DEFAULTS";
constexpr wchar_t kCalibrateButtonName[] = L"BUTTON_CALIBRATE";
constexpr wchar_t kEnableButtonName[] = L"BUTTON_ENABLE";

// The actions a user may give a command, with their labels; rows whose
// label text is empty are not listed.
const struct
{
    // The kind selects the manager's getter and setter, and the value is the number passed to
    // them, so a new row needs a kind that _UserCommand and _SetCommand handle.
    int32_t kind;
    int32_t value;
    const wchar_t* label;
} kActions[] = {
    {YIS_ACTION_PEN, 2, L"STR_ACTION_PEN_TIP"},
    {YIS_ACTION_PEN, 4, L"STR_ACTION_PEN_A"},
    {YIS_ACTION_PEN, 8, L"STR_ACTION_PEN_B"},
    {YIS_ACTION_FUNCTION, 0, L"STR_ACTION_FUNCTION_PAGE_NEW"},
    {YIS_ACTION_FUNCTION, 1, L"STR_ACTION_FUNCTION_PAGE_COPY"},
    {YIS_ACTION_FUNCTION, 2, L"STR_ACTION_FUNCTION_PAGE_PRINT"},
    {YIS_ACTION_FUNCTION, 0x20000, L"STR_ACTION_FUNCTION_APP_SIZE_TOGGLE"},
    {YIS_ACTION_FUNCTION, 0x40002, L"STR_ACTION_FUNCTION_IWB_LAUNCH"},
};

// Owner words of devices that map onto their own display: no monitor choice.
constexpr uint32_t kOwnDisplayOwners[] = {0x20001, 0x1020001, 0x1070001, 0x1070002, 0x1070003};

// Guards g_pPage and stays held while PostUpdate runs, so withdrawing a page waits for a post in
// progress. PostUpdate takes m_windowLock inside it; code that holds m_windowLock must therefore
// not take this one.
std::mutex g_pageLock;
YISSettingsDlg* g_pPage = nullptr;

const wchar_t* PageText(const wchar_t* key)
{
    // A missing string reads as empty and not as null, so callers can look at the first character
    // or pass the text on untested.
    const wchar_t* text = YDKGetModuleString(key);
    return text != nullptr ? text : L"";
}

std::wstring StringOf(YOSString* text)
{
    return text != nullptr && text->GetBuffer() != nullptr ? std::wstring(text->GetBuffer(), text->GetLength())
                                                          : std::wstring();
}

YCSDevice* PageDeviceOf(YOSEvent* event)
{
    // The cast checks nothing, so the event's type must be matched first, as OnEvent does. The
    // pointer is borrowed from the event.
    const YOS_EVENT_RECORD* record = event != nullptr ? event->GetData() : nullptr;
    return record != nullptr ? static_cast<YCSDevice*>(static_cast<YOSInterface*>(YOSEventData(record))) : nullptr;
}

bool SamePageDevice(YCSDevice* a, YCSDevice* b)
{
    // Devices are compared by instance number, not by address. Two null pointers do not count as
    // the same device.
    return a != nullptr && b != nullptr && a->GetInstanceNumber() == b->GetInstanceNumber();
}

YDKRegistryKey PageDisplaysKey(bool create)
{
    // This key is in the user's registry, while the manager's own settings are in the global one:
    // the choice of display is kept per user.
    return YDKRegistryKey(YOS_REGISTRY_USER, YOS_REGISTRY_ROOT_SYSTEM, YIS_DISPLAYS_PATH, create);
}
} // namespace interactivepage

using namespace interactivepage;

void YISSetSettingsPage(YISSettingsDlg* page)
{
    std::lock_guard<std::mutex> guard(g_pageLock);
    g_pPage = page;
}

void YISPostSettingsUpdate()
{
    std::lock_guard<std::mutex> guard(g_pageLock);
    if (g_pPage != nullptr)
        g_pPage->PostUpdate();
}

YISSettingsDlg::YISSettingsDlg(YISManager* manager, Runner runner) : m_manager(manager), m_runner(std::move(runner))
{
    if (!g_oEventFactory.IsNull())
    {
        // The type numbers are needed before _Build adds the listeners, because OnEvent tells the
        // events apart by them.
        m_nNotifyType = g_oEventFactory->RegisterEventType(&YIS_EVENT_TYPE_NOTIFY);
        m_nDeviceType = g_oEventFactory->RegisterEventType(&YCS_EVENT_TYPE_DEVICE);
    }
    _Build();
}

void YISSettingsDlg::_Build()
{
    // An early return leaves the page half made. The module then finds IsBuilt false and deletes
    // it, so the destructor has to cope with members that are still null.
    if (m_manager.IsNull() || g_oWindowSystem.IsNull() || g_oWindowTable.IsNull() ||
        m_pListener == nullptr || !g_oWindowSystem->CreateSystemWindow(&m_container) || m_container.IsNull())
        return;
    if (!g_oWindowTable->CreateLayoutPanel(YIS_SETTINGS_LAYOUT, m_container, 0, 0, 0, 0, &m_pWindow) ||
        m_pWindow == nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The layout %ls cannot be made: no interactive page", YIS_SETTINGS_LAYOUT);
        return;
    }
    m_pEvents = new YDKEventManager(m_pWindow, m_pListener);
    m_pWindow->AddCallback(m_pListener);
    m_container->AddCallback(m_pListener);
    // std::addressof gives the address of the smart pointer itself; a plain & on a YDKPtr gives
    // the slot that receives a raw pointer, which is what GetControl is handed below.
    const struct
    {
        const wchar_t* name;
        YDKPtr<YWSWindow>* control;
    } controls[] = {{L"CHECK_ENABLE_ON_DEVICE_CONNECT", std::addressof(m_enableOnConnect)},
                    {L"CHECK_USE_PREVIOUS_SETTINGS", std::addressof(m_usePrevious)},
                    {L"DROP_DOWN_ACTIVE", std::addressof(m_active)},
                    {L"DROP_DOWN_ACTION", std::addressof(m_action)},
                    {L"DROP_DOWN_COMMAND", std::addressof(m_command)},
                    {kCalibrateButtonName, std::addressof(m_calibrate)},
                    {kEnableButtonName, std::addressof(m_enable)}};
    // The results are not looked at: a control that the layout lacks leaves its pointer null,
    // which is why the other methods test each control before use.
    for (const auto& control : controls)
        m_pWindow->GetControl(control.name, 1, &*control.control);
    // These three ids belong to no layout item. The first is the command that PostUpdate sends to
    // the page; the others are the default and unassigned entries of the command list, so they
    // must exist before Load fills it.
    m_nUpdateId = g_oWindowSystem->CreateId();
    m_nUnassignedId = g_oWindowSystem->CreateId();
    m_nDefaultId = g_oWindowSystem->CreateId();
    m_nDefaultsButtonId = g_oWindowTable->GetItemId(kDefaultsButtonName);
    m_nCalibrateId = g_oWindowTable->GetItemId(kCalibrateButtonName);
    m_nEnableId = g_oWindowTable->GetItemId(kEnableButtonName);

    // The actions come before Load, which looks up an assignment for each action item.
    _FillActions(false);
    _FillDisplays();
    Load();

    m_bAdded = YDKAddSettingsPage(m_container, PageText(kTitle), kPicture, m_pWindow);

    if (m_pEvents->IsValid())
    {
        if (m_manager->GetEventSource(&m_managerSource) && !m_managerSource.IsNull())
            m_pEvents->AddListener(m_managerSource);
        if (!g_oDeviceManager.IsNull() && g_oDeviceManager->GetEventSource(&m_deviceSource) &&
            !m_deviceSource.IsNull())
            m_pEvents->AddListener(m_deviceSource);
    }
    // Listed after the listeners are added: a device that arrives in between is seen by the event,
    // the list or both, and _AddDevice drops the second sighting.
    for (const YDKPtr<YCSDevice>& device : YISListDevices())
        _AddDevice(device);
}

YISSettingsDlg::~YISSettingsDlg()
{
    // The page is taken down from the outside in: first the events, then its place in the settings
    // window, then the lists and controls, and last the window itself.
    if (m_pEvents != nullptr)
    {
        if (!m_managerSource.IsNull())
            m_pEvents->RemoveListener(m_managerSource);
        if (!m_deviceSource.IsNull())
            m_pEvents->RemoveListener(m_deviceSource);
    }
    YDKRemoveSettingsPage(m_container, m_pWindow, m_bAdded, m_pListener);
    if (m_pWindow != nullptr)
    {
        // Both lists are emptied while their controls are still held, which also gives the item
        // ids back to the window system.
        _FillActions(true);
        _FillCommands(true);
        m_pWindow->RemoveCallback(m_pListener, 1);
    }
    for (YDKPtr<YWSWindow>* control :
         {std::addressof(m_enableOnConnect), std::addressof(m_usePrevious), std::addressof(m_action),
          std::addressof(m_command), std::addressof(m_active), std::addressof(m_calibrate), std::addressof(m_enable)})
        control->Release();
    {
        // PostUpdate may run on another thread; under this lock it finds either the living window
        // or null.
        std::lock_guard<std::mutex> guard(m_windowLock);
        if (m_pWindow != nullptr)
        {
            m_pWindow->Destroy();
            m_pWindow->Release();
            m_pWindow = nullptr;
        }
    }
    // These ids are released here because _ReleaseItems leaves the default and unassigned ids
    // alone.
    if (!g_oWindowSystem.IsNull())
        for (uint16_t id : {m_nUpdateId, m_nUnassignedId, m_nDefaultId})
            if (id != YWS_ID_NONE)
                g_oWindowSystem->ReleaseId(id);
    if (m_pEvents != nullptr)
        m_pEvents->Release();
    m_container.Release();
    m_devices.clear();
}

YWSWindow* YISSettingsDlg::Control(const wchar_t* name)
{
    // Gives the page's own pointer without a new reference, so it is good as long as the page
    // holds the control. An unknown name gives null.
    const std::wstring n = name;
    if (n == L"CHECK_ENABLE_ON_DEVICE_CONNECT")
        return m_enableOnConnect;
    if (n == L"CHECK_USE_PREVIOUS_SETTINGS")
        return m_usePrevious;
    if (n == L"DROP_DOWN_ACTIVE")
        return m_active;
    if (n == L"DROP_DOWN_ACTION")
        return m_action;
    if (n == L"DROP_DOWN_COMMAND")
        return m_command;
    if (n == kCalibrateButtonName)
        return m_calibrate;
    if (n == kEnableButtonName)
        return m_enable;
    return nullptr;
}

void YISSettingsDlg::PostUpdate()
{
    std::lock_guard<std::mutex> guard(m_windowLock);
    // Off the GTK thread this only posts.
    if (m_pWindow != nullptr && !g_oWindowSystem.IsNull() && m_nUpdateId != YWS_ID_NONE)
        g_oWindowSystem->SendCommand(m_pWindow, m_nUpdateId, 0);
}

bool YISSettingsDlg::_Shown()
{
    return m_pWindow != nullptr && !m_container.IsNull() && m_pWindow->IsVisible() && m_container->IsVisible();
}

void YISSettingsDlg::_MarkModified()
{
    // Changes made while the page or its container is hidden do not set the modified mark.
    if (_Shown())
        m_container->SetSettingsModified(1);
}

// ---- lists

void YISSettingsDlg::_ReleaseItems(std::map<uint16_t, YIS_ACTION>* actions, std::map<uint16_t, std::wstring>* commands)
{
    // Gives the ids back but leaves the maps filled, so the caller clears them right after. The
    // default and unassigned ids serve every refill and are kept.
    if (g_oWindowSystem.IsNull())
        return;
    if (actions != nullptr)
        for (const auto& item : *actions)
            g_oWindowSystem->ReleaseId(item.first);
    if (commands != nullptr)
        for (const auto& item : *commands)
            if (item.first != m_nDefaultId && item.first != m_nUnassignedId)
                g_oWindowSystem->ReleaseId(item.first);
}

void YISSettingsDlg::_FillActions(bool clearOnly)
{
    // While m_bFilling is set, OnWindowListSelectionChanged ignores its calls, so emptying and
    // filling the list is not taken for a choice by the user.
    m_bFilling = true;
    _ReleaseItems(&m_actionItems, nullptr);
    m_actionItems.clear();
    // The assignments are keyed by the action items whose ids have just been given back, so they
    // have to go too.
    m_assignments.clear();
    if (!m_action.IsNull())
        m_action->RemoveAllItems();
    if (!clearOnly && !m_action.IsNull() && !g_oWindowSystem.IsNull())
        for (const auto& row : kActions)
        {
            const wchar_t* label = PageText(row.label);
            if (*label == L'\0')
                continue;
            const uint16_t id = g_oWindowSystem->CreateId();
            m_actionItems[id] = {row.kind, row.value};
            m_action->AddItem(id, label, nullptr);
        }
    m_bFilling = false;
}

void YISSettingsDlg::_FillCommands(bool clearOnly)
{
    m_bFilling = true;
    _ReleaseItems(nullptr, &m_commandItems);
    m_commandItems.clear();
    if (!m_command.IsNull())
        m_command->RemoveAllItems();
    if (!clearOnly && !m_command.IsNull() && !g_oWindowSystem.IsNull())
    {
        YDKPtr<YOSList> ids;
        if (m_manager->GetCommands(&ids) && !ids.IsNull())
        {
            YOSInterface* element = nullptr;
            while (ids->PopHead(&element))
            {
                YDKPtr<YOSString> id;
                // Attach takes over the reference of the popped element, so it is released at the
                // end of each round, also on continue.
                id.Attach(static_cast<YOSString*>(element));
                YDKPtr<YOSString> name;
                if (id.IsNull() || !m_manager->GetCommandName(id->GetBuffer(), &name) || name.IsNull())
                    continue;
                YDKStripProductName(g_oRoot, name);
                YIS_COMMAND parsed;
                parsed.id = StringOf(id);
                const bool key = YISParseKeyCommand(&parsed);
                // The type text comes from the parsed id: not a key command gives the application
                // label, key 0 or 0x93 to 0x9C the mouse label, and another key, such as 0x41, the
                // key label.
                const wchar_t* type = !key ? PageText(L"STR_COMMAND_TYPE_APP")
                                      : parsed.key == 0 || (parsed.key >= 0x93 && parsed.key <= 0x9C)
                                          ? PageText(L"STR_COMMAND_TYPE_MOUSE")
                                          : PageText(L"STR_COMMAND_TYPE_KEY");
                const std::wstring entry = std::wstring(type) + L": " + StringOf(name);
                const uint16_t item = g_oWindowSystem->CreateId();
                m_commandItems[item] = parsed.id;
                m_command->AddItem(item, entry.c_str(), nullptr);
            }
        }
        // Inserted after the loop, so that the default entry comes first and the unassigned one
        // last. Neither is put in m_commandItems.
        m_command->InsertItem(0, m_nDefaultId, PageText(L"STR_CMD_DEFAULT"), nullptr);
        m_command->AddItem(m_nUnassignedId, PageText(L"STR_CMD_UNASSIGNED"), nullptr);
    }
    m_bFilling = false;
}

uint16_t YISSettingsDlg::_FindCommandItem(const std::wstring& id, bool found)
{
    // A listed command wins. An empty id means "unassigned" if the manager did return an entry for
    // the action; an id that is not in the list gives YWS_ID_NONE.
    for (const auto& item : m_commandItems)
        if (item.second == id)
            return item.first;
    return found && id.empty() ? m_nUnassignedId : YWS_ID_NONE;
}

bool YISSettingsDlg::_UserCommand(const YIS_ACTION& action, std::wstring* id)
{
    // There are three outcomes: true with an id is the user's command, true with an empty id is an
    // action the user left unassigned, and false means no choice by the user, so the built-in
    // command applies.
    YDKPtr<YOSString> text;
    bool found = false;
    switch (action.kind)
    {
    case YIS_ACTION_PEN:
        found = m_manager->GetPenCommand(static_cast<uint32_t>(action.value), 0, &text) != 0;
        break;
    case YIS_ACTION_STYLUS:
        found = m_manager->GetStylusCommand(static_cast<uint32_t>(action.value), 0, &text) != 0;
        break;
    case YIS_ACTION_ERASER:
        // Eraser sizes are kept as whole hundredths: 250 is passed as 2.5.
        found = m_manager->GetEraserCommand(static_cast<float>(action.value) / 100.0f, 0, &text) != 0;
        break;
    default:
        found = m_manager->GetFunctionCommand(static_cast<uint32_t>(action.value), 0, &text) != 0;
        break;
    }
    *id = StringOf(text);
    return found;
}

void YISSettingsDlg::_SetCommand(const YIS_ACTION& action, const wchar_t* id)
{
    // Handed to the worker with its own copies: the page may be gone by then.
    YDKPtr<YISManager> manager = m_manager;
    // Null and the empty text say different things here, built-in command and unassigned. A string
    // copy cannot hold null, so the flag travels beside it.
    const bool none = id == nullptr;
    const std::wstring text = none ? std::wstring() : std::wstring(id);
    m_runner([manager, action, none, text] {
        const wchar_t* given = none ? nullptr : text.c_str();
        switch (action.kind)
        {
        case YIS_ACTION_PEN:
            manager->SetPenCommand(static_cast<uint32_t>(action.value), given, 0);
            break;
        case YIS_ACTION_STYLUS:
            manager->SetStylusCommand(static_cast<uint32_t>(action.value), given, 0);
            break;
        case YIS_ACTION_ERASER:
            manager->SetEraserCommand(static_cast<float>(action.value) / 100.0f, given, 0);
            break;
        default:
            manager->SetFunctionCommand(static_cast<uint32_t>(action.value), given, 0);
            break;
        }
    });
}

void YISSettingsDlg::_LoadAssignments()
{
    m_assignments.clear();
    for (const auto& item : m_actionItems)
    {
        std::wstring id;
        // An action without a choice by the user gets no entry, and _SyncSelection then shows the
        // default entry for it.
        if (!_UserCommand(item.second, &id))
            continue;
        const uint16_t command = _FindCommandItem(id, true);
        if (command != YWS_ID_NONE)
            m_assignments[item.first] = command;
    }
}

void YISSettingsDlg::_StoreAssignments()
{
    if (m_action.IsNull())
        return;
    const uint32_t count = m_action->GetItemCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint16_t item = m_action->GetItemIdAt(i);
        const auto action = m_actionItems.find(item);
        if (action == m_actionItems.end())
            continue;
        // No entry: back to the built-in command; the unassigned entry: the empty id.
        const auto assigned = m_assignments.find(item);
        const bool chosen = assigned != m_assignments.end();
        std::wstring chosenId;
        if (chosen)
        {
            const auto command = m_commandItems.find(assigned->second);
            chosenId = command != m_commandItems.end() ? command->second : std::wstring();
        }
        std::wstring userId;
        const bool user = _UserCommand(action->second, &userId);
        // Nothing is sent when choice and manager agree. If the user's command is "A" and "A" is
        // chosen, or there is neither, the row is skipped. With "A" set and no entry, null goes
        // out; with nothing set and the unassigned entry chosen, the empty id goes out.
        if ((user && chosen && userId == chosenId) || (!user && !chosen))
            continue;
        _SetCommand(action->second, chosen ? chosenId.c_str() : nullptr);
    }
}

void YISSettingsDlg::_Reload()
{
    // The order matters: _FillCommands gives the commands new item ids, which leaves the values in
    // m_assignments stale until _LoadAssignments rebuilds them. The selection can be shown after
    // that.
    _FillCommands(false);
    _LoadAssignments();
    _SyncSelection(m_action);
}

void YISSettingsDlg::_SyncSelection(YWSWindow* changed)
{
    if (changed == nullptr)
        return;
    // The list that changed is found by window id. A change of action shows its command, a change
    // of command edits the assignment, and a change of display is applied and stored at once,
    // without waiting for Store.
    if (!m_action.IsNull() && changed->GetId() == m_action->GetId())
    {
        if (m_command.IsNull())
            return;
        const uint16_t action = m_action->GetSelection();
        if (action == YWS_ID_NONE)
        {
            m_command->SelectItem(YWS_ID_NONE);
            return;
        }
        const auto assigned = m_assignments.find(action);
        const uint16_t wanted = assigned != m_assignments.end() ? assigned->second : m_nDefaultId;
        if (m_command->GetSelection() != wanted)
        {
            // Without the flag, a selection event from this call would be taken for the user's
            // choice and mark the page as modified.
            m_bFilling = true;
            m_command->SelectItem(wanted);
            m_bFilling = false;
        }
    }
    else if (!m_command.IsNull() && changed->GetId() == m_command->GetId())
    {
        const uint16_t action = m_action.IsNull() ? YWS_ID_NONE : m_action->GetSelection();
        if (action != YWS_ID_NONE)
        {
            const uint16_t command = m_command->GetSelection();
            // The default is kept as a missing entry, because _StoreAssignments reads a missing
            // entry as the built-in command.
            if (command == m_nDefaultId || command == YWS_ID_NONE)
                m_assignments.erase(action);
            else
                m_assignments[action] = command;
        }
        _MarkModified();
    }
    else if (!m_active.IsNull() && changed->GetId() == m_active->GetId())
    {
        const uint16_t selection = m_active->GetSelection();
        const uint32_t count = g_oWindowSystem->GetMonitorCount();
        // List items count from 1 and monitors from 0: item 2 activates monitor 1 and is stored as
        // 2. Item 0 is the "no change" entry and is refused here.
        if (selection != 0 && selection != YWS_ID_NONE && selection <= count)
        {
            g_oWindowSystem->SetActiveMonitor(static_cast<int32_t>(selection) - 1);
            YDKRegistryKey key = PageDisplaysKey(true);
            if (!key.IsNull())
            {
                key.SetUInt(L"Number", count);
                key.SetUInt(L"Active", selection);
                key.SetUInt(L"Primary", g_oWindowSystem->GetPrimaryMonitor() + 1);
            }
        }
        // The list is built again from the stored choice, so it shows the monitor that the window
        // system now reports as active.
        _FillDisplays();
    }
}

void YISSettingsDlg::_FillDisplays()
{
    if (m_active.IsNull() || g_oWindowSystem.IsNull())
        return;
    m_bFilling = true;
    m_active->RemoveAllItems();
    const uint32_t count = g_oWindowSystem->GetMonitorCount();
    int32_t current = g_oWindowSystem->GetActiveMonitor();
    YDKPtr<YCSDevice> device;
    if (m_manager->GetDevice(&device) && !device.IsNull())
    {
        const YISDeviceIdentity identity = YISIdentifyDevice(device);
        // For these devices the list holds the single item 0. This early return has to reset
        // m_bFilling itself, or later selections by the user would be ignored.
        for (uint32_t owner : kOwnDisplayOwners)
            if (identity.hasOwner && identity.owner == owner)
            {
                m_active->AddItem(0, PageText(L"STR_NO_CHANGE"), nullptr);
                m_active->SelectItem(0);
                m_bFilling = false;
                return;
            }
    }
    YDKRegistryKey key = PageDisplaysKey(false);
    uint32_t number = 0;
    uint32_t primary = 0;
    uint32_t active = 0;
    // The stored choice counts while the monitors are as they were. With Number 2, Primary 1 and
    // Active 2, two monitors and the first one primary, monitor 1 is activated; with a third
    // monitor attached the counts differ and the active monitor is left alone.
    if (!key.IsNull() && key.GetUInt(L"Number", &number) && key.GetUInt(L"Primary", &primary) &&
        key.GetUInt(L"Active", &active) && number == count && primary == g_oWindowSystem->GetPrimaryMonitor() + 1 &&
        active >= 1 && active <= count)
    {
        g_oWindowSystem->SetActiveMonitor(static_cast<int32_t>(active) - 1);
        current = g_oWindowSystem->GetActiveMonitor();
    }
    for (uint32_t i = 1; i <= count; ++i)
        m_active->AddItem(static_cast<uint16_t>(i), std::to_wstring(i).c_str(), nullptr);
    // A negative number means no active monitor, and nothing is selected.
    if (current >= 0)
        m_active->SelectItem(static_cast<uint16_t>(current + 1));
    m_bFilling = false;
}

// ---- load, store, defaults

void YISSettingsDlg::Load()
{
    // Also serves Cancel: the boxes and assignments are read again from the manager, which drops
    // edits that were not stored.
    const uint32_t style = m_manager->GetStyle();
    if (!m_enableOnConnect.IsNull())
        m_enableOnConnect->SetCheck((style & YIS_STYLE_ENABLE_ON_CONNECT) != 0 ? 1 : 0);
    if (!m_usePrevious.IsNull())
        m_usePrevious->SetCheck((style & YIS_STYLE_USE_PREVIOUS) != 0 ? 1 : 0);
    _Reload();
    if (!m_action.IsNull())
    {
        // The first action is selected and synchronised by hand, so the command list shows its
        // command whether or not SelectItem raises an event.
        m_action->SelectItem(m_action->GetItemIdAt(0));
        _SyncSelection(m_action);
    }
    _UpdateButtons();
}

void YISSettingsDlg::Store(bool keepAction)
{
    const bool onConnect = !m_enableOnConnect.IsNull() && m_enableOnConnect->GetCheck() != 0;
    const bool previous = !m_usePrevious.IsNull() && m_usePrevious->GetCheck() != 0;
    // The two masks together cover just the two boxes. With the first box on and the second off,
    // set holds the first bit and clear the second, so no other style bit is named in the call.
    const uint32_t set = (onConnect ? YIS_STYLE_ENABLE_ON_CONNECT : 0) | (previous ? YIS_STYLE_USE_PREVIOUS : 0);
    const uint32_t clear = (YIS_STYLE_ENABLE_ON_CONNECT | YIS_STYLE_USE_PREVIOUS) & ~set;
    YDKPtr<YISManager> manager = m_manager;
    m_runner([manager, clear, set] { manager->ModifyStyle(clear, set); });
    _StoreAssignments();
    // Apply leaves the user at the action being edited; OK goes back to the first one, for the
    // next time the page is shown.
    if (!keepAction && !m_action.IsNull())
    {
        m_action->SelectItem(m_action->GetItemIdAt(0));
        _SyncSelection(m_action);
    }
}

void YISSettingsDlg::RestoreDefaults()
{
    for (YWSWindow* box : {m_enableOnConnect.Get(), m_usePrevious.Get()})
        if (box != nullptr && box->GetCheck() != 0)
            box->SetCheck(0);
    // Nothing goes to the manager here. Emptying the map makes a later Store send null for each
    // listed action that has a command of the user's, and Cancel can still bring the old choices
    // back.
    const bool had = !m_assignments.empty();
    m_assignments.clear();
    _SyncSelection(m_action);
    if (had)
        _MarkModified();
}

void YISSettingsDlg::_UpdateButtons()
{
    // Both buttons need at least one available device. The label is read from the manager's style
    // and not from the last click, because the job that switches the mode runs later.
    const bool devices = !m_devices.empty();
    if (!m_enable.IsNull())
    {
        m_enable->SetText(PageText((m_manager->GetStyle() & YIS_STYLE_ENABLED) != 0 ? L"STR_DISABLE" : L"STR_ENABLE"));
        m_enable->Enable(devices ? 1 : 0);
    }
    if (!m_calibrate.IsNull())
        m_calibrate->Enable(devices ? 1 : 0);
}

// ---- devices

void YISSettingsDlg::_AddDevice(YCSDevice* device)
{
    // Unavailable devices are left out here; a later change event can still bring them in.
    if (device == nullptr || !YDKIsDeviceAvailable(device, true))
        return;
    for (const YDKPtr<YCSDevice>& held : m_devices)
        if (SamePageDevice(held, device))
            return;
    m_devices.push_back(YDKPtr<YCSDevice>(device));
    _UpdateButtons();
}

void YISSettingsDlg::_RemoveDevice(YCSDevice* device)
{
    for (auto held = m_devices.begin(); held != m_devices.end(); ++held)
        if (SamePageDevice(*held, device))
        {
            // The erase invalidates the iterator, so the loop has to end here. One removal is
            // enough, as _AddDevice lets no device in twice.
            m_devices.erase(held);
            break;
        }
    _UpdateButtons();
}

// ---- handlers

void YISSettingsDlg::OnWindowCheckChanged(YWSWindow* sender)
{
    if (sender == nullptr)
        return;
    for (YWSWindow* box : {m_enableOnConnect.Get(), m_usePrevious.Get()})
        if (box != nullptr && box->GetId() == sender->GetId())
            _MarkModified();
}

void YISSettingsDlg::OnWindowListSelectionChanged(YWSWindow* sender)
{
    if (!m_bFilling)
        _SyncSelection(sender);
}

void YISSettingsDlg::OnWindowCommand(YWSWindow* sender, uint16_t id)
{
    if (sender == nullptr || m_pWindow == nullptr)
        return;
    // Commands come from two windows. Those of the container are the settings window's own buttons
    // and end here; the rest belong to the page's controls.
    if (!m_container.IsNull() && sender->GetId() == m_container->GetId())
    {
        if (id == YWS_ID_OK || id == YWS_ID_APPLY)
            Store(id == YWS_ID_APPLY);
        else if (id == YWS_ID_CANCEL)
            Load();
        else if (id == YWS_ID_HELP && _Shown())
            YDKShowHelp(YIS_SETTINGS_HELP_TOPIC);
        return;
    }
    if (id == YWS_ID_NONE)
        return;
    YDKPtr<YISManager> manager = m_manager;
    if (id == m_nCalibrateId)
        m_runner([manager] { manager->Calibrate(); });
    else if (id == m_nEnableId)
    {
        // The wanted state is fixed at the click, so the job switches to what the user asked for
        // even if it runs later.
        const YOSBOOL on = manager->IsEnabled() ? 0 : 1;
        m_runner([manager, on] { manager->Enable(on); });
    }
    else if (id == m_nUpdateId)
        _UpdateButtons();
    else if (id == m_nDefaultsButtonId)
        RestoreDefaults();
}

void YISSettingsDlg::OnEvent(YOSEvent* event)
{
    if (event == nullptr)
        return;
    // The event manager goes first; what it handles is done, and the notifications of the manager
    // and the devices are sorted out below.
    if (m_pEvents != nullptr && m_pEvents->DispatchEvent(event))
        return;
    const YOS_EVENT_ID id = event->GetCode();
    const uint32_t type = YOSEventTypeNumber(id);
    const uint32_t group = YOSEventGroup(id);
    const uint32_t code = YOSEventCode(id);
    // The test against 0 keeps an event of type 0 from matching when the type has no number.
    if (type == m_nDeviceType && type != 0)
    {
        YCSDevice* device = PageDeviceOf(event);
        if (group == YCS_EVENT_GROUP_LIFETIME && code == 0)
            _AddDevice(device);
        else if (group == YCS_EVENT_GROUP_LIFETIME && code == 1)
            _RemoveDevice(device);
        else if (group == YCS_EVENT_GROUP_CHANGE && (code == 3 || code == 5) && device != nullptr)
        {
            // These changes can go either way, so the availability is asked again. Repeats do no
            // harm: a device already held is not added twice, and removing an unknown one just
            // refreshes the buttons.
            if (YDKIsDeviceAvailable(device, true))
                _AddDevice(device);
            else
                _RemoveDevice(device);
        }
    }
    else if (type == m_nNotifyType && type != 0 && group == YIS_GROUP_STATE)
    {
        if (code == YIS_NOTIFY_COMMANDS)
            _Reload();
        else if (code == YIS_NOTIFY_ASSIGNMENTS)
        {
            // The commands are the same here, so their item ids stay valid and the command list
            // need not be filled again.
            _LoadAssignments();
            _SyncSelection(m_action);
        }
    }
    else
        YDKWindow<YWSWindow>::OnEvent(event);
}
