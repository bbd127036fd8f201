// The "Classroom Devices" page of the settings window: every device behind
// a connected hub and every device attached to the computer, each with its
// state (connected with its firmware, waiting to be bound, needing a wired
// upgrade, defective); a button that binds a waiting wireless device to its
// hub; a notice when a device asks to be bound or needs attention; pending
// entries dropped after 6 s without news; and one firmware upgrade dialog
// per running upgrade.
//
// GTK thread only: made, fed and deleted there. Hub and manager events come
// from device threads through the page's kit event manager, so the maps
// need no lock; the purge timer is a deadline on the device clock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "YBSClockTimer.h"
#include "YDKPtr.h"
#include "YDKWindow.h"

class YDKEventManager;
class YGSBitmapImage;
class YHDDevice;
class YHDFirmwareUpgradeWindow;
class YHDHub;
class YHDHubManager;
class YWSGridWindow;

constexpr wchar_t YHD_HUB_SETTINGS_LAYOUT[] = L"LAYOUT_HUB_SETTINGS";
constexpr wchar_t YHD_HUB_SETTINGS_HELP[] = L"Customizing/Classroom Devices Settings.htm";
constexpr uint32_t YHD_PENDING_MS = 6000;
constexpr uint32_t YHD_PURGE_MS = 500;

// Device statuses of the page.
constexpr uint32_t YHD_STATUS_NOT_CONNECTED = 0;
constexpr uint32_t YHD_STATUS_WIRED_UPGRADE = 1;
constexpr uint32_t YHD_STATUS_CONNECTED = 2;
constexpr uint32_t YHD_STATUS_DEFECTIVE = 3;

// An entry's key: a hub entry (kind 0: the hub's ids, hub product and hub id
// -1) or a device entry (kind 1) behind the hub it names.
struct YHD_DEVICE_DATA
{
    uint32_t productId;
    uint32_t deviceId;
    uint32_t kind;
    uint32_t hubProductId;
    uint32_t hubId;

    bool operator<(const YHD_DEVICE_DATA& other) const
    {
        return std::tie(productId, deviceId, kind, hubProductId, hubId) <
               std::tie(other.productId, other.deviceId, other.kind, other.hubProductId, other.hubId);
    }
};

struct YHD_DEVICE_INFO
{
    // YWS_ID_NONE: no row (hub entries and the placeholder of a hub listed
    // as its own device).
    uint16_t row;
    // Shown when the row is selected (connected devices: their firmware).
    std::wstring text;
    uint32_t status;
    // When a pending entry was made or last heard of; 0 for connected ones.
    uint32_t time;
    // The hub a hub entry follows.
    YDKPtr<YHDHub> hub;
};

class YHDHubSettingsWindow final : public YDKWindow<YWSWindow>
{
public:
    // Adds the page to the process's settings window; a null clock is the
    // system clock.
    YHDHubSettingsWindow(YHDHubManager* manager, YBSClock* clock = nullptr);
    ~YHDHubSettingsWindow() override;

    // False without a settings window, the layout, its controls or texts.
    bool IsAdded() const { return m_bAdded; }

    void AddDevice(YHDDevice* device);
    void RemoveDevice(const YHD_DEVICE_DATA& key);

    // What the page holds and shows, for tests.
    YWSWindow* GetPanel() const { return m_pWindow; }
    YWSGridWindow* GetGrid() const { return m_grid; }
    YWSWindow* GetConnectButton() const { return m_connect; }
    YWSWindow* GetStatusText() const { return m_status; }
    uint16_t GetNoticeCommand() const { return m_nNoticeCommand; }
    uint16_t GetConnectCommand() const { return m_nConnectId; }
    const std::map<YHD_DEVICE_DATA, YHD_DEVICE_INFO>& GetEntries() const { return m_entries; }
    YHDFirmwareUpgradeWindow* GetFirmwareDialog(uint32_t key) const;
    size_t GetFirmwareDialogCount() const { return m_firmware.size(); }
    bool IsPurging() const { return m_purge.IsRunning(); }

protected:
    void OnEvent(YOSEvent* event) override;
    void OnWindowSize(YWSWindow* sender) override;
    void OnWindowListSelectionChanged(YWSWindow* sender) override;
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;

private:
    void _OnHubEvent(YOSEvent* event, uint32_t group, uint32_t code);
    void _OnHubChanged(YHDHub* hub, uint32_t code);
    void _AddHub(YHDHub* hub);
    void _RemoveHub(YHDHub* hub);
    // Answers whether a row was made; an existing entry is copied out.
    bool _AddRow(const YHD_DEVICE_DATA& key, YHD_DEVICE_INFO& entry, const wchar_t* name, YGSBitmapImage* image);
    void _AddPendingDevice(YHDHub* hub, uint32_t productId, uint32_t deviceId, uint32_t status);
    void _RefreshVersions(YHDDevice* device);
    void _ShowNotice(uint32_t status);
    void _Purge();
    void _SelectionChanged();
    void _Connect();
    void _Size();
    void _OnFirmwareEvent(uint32_t code, uint32_t key, uint32_t productId, uint32_t percent);
    void _CloseFirmwareDialog(uint32_t key);
    void _EnableGrid();
    void _StopFollowing(YHDHub* hub);
    std::wstring _StatusText(YHDDevice* device) const;
    // The entry whose row it is; end() when none.
    std::map<YHD_DEVICE_DATA, YHD_DEVICE_INFO>::iterator _EntryOfRow(int32_t row);

    YDKPtr<YHDHubManager> m_manager;
    YBSClock* m_clock;
    YDKPtr<YWSWindow> m_settingsWindow;
    YDKPtr<YWSGridWindow> m_grid;
    YDKPtr<YWSWindow> m_gridWindow;
    YDKPtr<YWSWindow> m_connect;
    YDKPtr<YWSWindow> m_status;
    YDKPtr<YOSEventSource> m_managerSource;
    uint16_t m_columns[3] = {0, 1, 2};
    uint16_t m_nConnectId = 0xFFFF;
    uint16_t m_nNoticeCommand = 0xFFFF;
    YDKEventManager* m_pEvents = nullptr;
    YBSWindowTicks m_ticks;
    YBSClockTimer m_purge;
    uint32_t m_nHubType = 0;
    bool m_bAdded = false;
    std::map<YHD_DEVICE_DATA, YHD_DEVICE_INFO> m_entries;
    std::map<uint32_t, std::unique_ptr<YHDFirmwareUpgradeWindow>> m_firmware;
};
