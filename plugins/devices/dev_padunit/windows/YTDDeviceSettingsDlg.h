// The tablet page of the settings window: a grid of every tablet with its
// role, and a context menu that moves the teacher role from tablet to
// tablet.
//
// Made, used and destroyed on the GTK thread; the manager's device events
// reach it through its kit event manager. Rows hold their devices without a
// reference (a held tablet would never go): the removal event, which holds
// the device until the page has heard it, refills the grid.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "YDKPtr.h"
#include "YDKWindow.h"
#include "YTDModel.h"

class YDKEventManager;
class YWSGridWindow;

constexpr wchar_t YTD_SETTINGS_LAYOUT[] = L"LAYOUT_SLATE2_SETTINGS";
constexpr wchar_t YTD_SETTINGS_HELP_TOPIC[] = L"Customizing/Tablet Devices Settings.htm";

class YTDDeviceSettingsDlg final : public YDKWindow<YWSWindow>
{
public:
    explicit YTDDeviceSettingsDlg(YTDDeviceManager* manager);
    ~YTDDeviceSettingsDlg() override;
    YTDDeviceSettingsDlg(const YTDDeviceSettingsDlg&) = delete;
    YTDDeviceSettingsDlg& operator=(const YTDDeviceSettingsDlg&) = delete;

    // False in a process without a settings window.
    bool IsBuilt() const { return m_bAdded; }

    void OnEvent(YOSEvent* event) override;
    void OnWindowContextMenu(YWSWindow* sender, float x, float y) override;
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;

    // What tests read.
    YWSWindow* GetPage() const { return m_pWindow; }
    YWSGridWindow* GetGrid() const { return m_grid.Get(); }
    // The row's device, null for a row the grid lacks.
    YTDDevice* GetRowDevice(uint16_t row) const;
    uint16_t GetTeacherItem() const { return m_nTeacherItem; }
    uint16_t GetStudentItem() const { return m_nStudentItem; }

private:
    void _Fill();
    void _ReleaseRows();
    // Whether the teacher role may move at all: the teacher (when there is
    // one) can switch, and at least one tablet can.
    bool _SwitchingAllowed() const;
    bool _Shown();

    YDKPtr<YTDDeviceManager> m_manager;
    YDKPtr<YOSEventSource> m_managerSource;
    YDKPtr<YWSWindow> m_settings;
    YDKPtr<YWSGridWindow> m_grid;
    YDKPtr<YWSWindow> m_menu;
    YDKEventManager* m_pEvents = nullptr;
    uint32_t m_nDeviceType = 0;
    // Row id -> its tablet, in the manager's order.
    std::vector<std::pair<uint16_t, YTDDevice*>> m_rows;
    uint16_t m_nTeacherItem = YWS_ID_NONE;
    uint16_t m_nStudentItem = YWS_ID_NONE;
    // The row the open menu was opened on.
    uint16_t m_nMenuRow = YWS_ID_NONE;
    YTDDevice* m_pMenuDevice = nullptr;
    // Gone with the page: the menu's loop may outlive it (the module closes
    // its windows when the suite ends while the menu is open).
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_bAdded = false;
};
