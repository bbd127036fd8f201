// The "Interactive" page of the settings window: interactive mode on or off,
// a calibration, whether the mode starts when a board connects and whether
// the previous settings are used, the monitor pen input maps onto, and the
// command of every pen button and function button.
//
// Made and destroyed on the GTK thread, where every handler runs; manager and
// device events reach it through its event manager. It reads the manager
// directly (those reads never wait for the manager's state mutex) and hands
// every change to the manager's worker, so the GTK thread never waits for a
// thread that may be waiting for it.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "YDKPtr.h"
#include "YDKWindow.h"
#include "YISCommandText.h"
#include "yis/YISManager.h"

class YCSDevice;
class YDKEventManager;

constexpr wchar_t YIS_SETTINGS_LAYOUT[] = L"LAYOUT_INTERACTIVE";
constexpr wchar_t YIS_SETTINGS_HELP_TOPIC[] = L"Customizing/Interactive Settings.htm";
// The user registry's record of the chosen monitor: "Number", "Active" and
// "Primary" under this key.
constexpr wchar_t YIS_DISPLAYS_PATH[] = L"YIS\\Displays";

class YISSettingsDlg final : public YDKWindow<YWSWindow>
{
public:
    // Runs a change on the manager's worker (the host's RunLater).
    using Runner = std::function<void(std::function<void()>)>;

    YISSettingsDlg(YISManager* manager, Runner runner);
    ~YISSettingsDlg() override;

    bool IsBuilt() const { return m_bAdded; }
    YWSWindow* GetPanel() const { return m_pWindow; }

    // Any thread: the page refreshes its buttons on the GTK thread.
    void PostUpdate();

    void OnEvent(YOSEvent* event) override;
    void OnWindowCheckChanged(YWSWindow* sender) override;
    void OnWindowListSelectionChanged(YWSWindow* sender) override;
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;

    // For tests: the controls by their layout names.
    YWSWindow* Control(const wchar_t* name);
    size_t DeviceCount() const { return m_devices.size(); }

    // The page's steps, as the container's buttons run them.
    void Store(bool keepAction);
    void Load();
    void RestoreDefaults();

private:
    struct Action
    {
        YIS_ACTION action;
        const wchar_t* label;
    };

    void _Build();
    void _FillActions(bool clearOnly);
    void _FillCommands(bool clearOnly);
    void _FillDisplays();
    uint16_t _FindCommandItem(const std::wstring& id, bool found);
    void _LoadAssignments();
    void _StoreAssignments();
    void _Reload();
    void _SyncSelection(YWSWindow* changed);
    void _UpdateButtons();
    void _AddDevice(YCSDevice* device);
    void _RemoveDevice(YCSDevice* device);
    void _MarkModified();
    bool _Shown();
    // The user's command of an action; false when none is assigned.
    bool _UserCommand(const YIS_ACTION& action, std::wstring* id);
    void _SetCommand(const YIS_ACTION& action, const wchar_t* id);
    void _ReleaseItems(std::map<uint16_t, YIS_ACTION>* actions, std::map<uint16_t, std::wstring>* commands);

    YDKPtr<YISManager> m_manager;
    Runner m_runner;
    YDKPtr<YWSWindow> m_container;
    YDKPtr<YWSWindow> m_enableOnConnect;
    YDKPtr<YWSWindow> m_usePrevious;
    YDKPtr<YWSWindow> m_action;
    YDKPtr<YWSWindow> m_command;
    YDKPtr<YWSWindow> m_active;
    YDKPtr<YWSWindow> m_calibrate;
    YDKPtr<YWSWindow> m_enable;
    std::vector<YDKPtr<YCSDevice>> m_devices;
    uint16_t m_nUpdateId = YWS_ID_NONE;
    uint16_t m_nUnassignedId = YWS_ID_NONE;
    uint16_t m_nDefaultId = YWS_ID_NONE;
    uint16_t m_nDefaultsButtonId = YWS_ID_NONE;
    uint16_t m_nCalibrateId = YWS_ID_NONE;
    uint16_t m_nEnableId = YWS_ID_NONE;
    YDKEventManager* m_pEvents = nullptr;
    YDKPtr<YOSEventSource> m_managerSource;
    YDKPtr<YOSEventSource> m_deviceSource;
    std::map<uint16_t, YIS_ACTION> m_actionItems;
    std::map<uint16_t, std::wstring> m_commandItems;
    // Action item -> command item.
    std::map<uint16_t, uint16_t> m_assignments;
    bool m_bFilling = false;
    bool m_bAdded = false;
    uint32_t m_nNotifyType = 0;
    uint32_t m_nDeviceType = 0;
    // PostUpdate may come from any thread while the page goes.
    std::mutex m_windowLock;
};

// The module's open page (null when none), and the host's way to refresh it.
void YISSetSettingsPage(YISSettingsDlg* page);
void YISPostSettingsUpdate();
