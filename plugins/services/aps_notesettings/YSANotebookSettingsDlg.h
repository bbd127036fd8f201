// The notebook's page of the settings window, and wake on write.
//
// The page shows the nine notebook options of the object view's settings
// manager as check boxes; OK and Apply store them for every program, Cancel
// reads them again, the defaults button checks the built-in values (all
// on) without storing them. While it lives it watches the capture devices
// no notebook uses: a pen writing on one, with wake on write on, starts the
// notebook (or tells the running one) to open a window connected to it.
//
// Made and destroyed on the GTK thread, where every handler runs; device,
// settings and device-manager events reach it through its event manager.
#pragma once

#include <memory>
#include <string>

#include "YDKPtr.h"
#include "YDKWindow.h"
#include "YSAWakeOnWrite.h"

class YCSDevice;
class YDKEventManager;
class YOMDeviceManager;
class YOMSettingsManager;
class YOSApplication;

// The page's layout and names.
constexpr wchar_t YSA_NOTEBOOK_LAYOUT[] = L"LAYOUT_NOTEBOOK_SETTINGS";
constexpr wchar_t YSA_NOTEBOOK_DEFAULTS[] = L"BUTTON_NOTEBOOK_DEFAULTS";
constexpr wchar_t YSA_NOTEBOOK_HELP_TOPIC[] = L"Customizing/Diviveve Settings.htm";
constexpr int YSA_NOTEBOOK_OPTION_COUNT = 9;
// The check boxes in the order of the page's members.
extern const wchar_t* const YSA_NOTEBOOK_CHECK_BOXES[YSA_NOTEBOOK_OPTION_COUNT];

struct YSA_NOTEBOOK_SERVICES
{
    YOMSettingsManager* settings;
    YOMDeviceManager* devices;
    uint32_t settingsEventType;
    uint32_t deviceManagerEventType;
    uint32_t captureEventType;
};

class YSANotebookSettingsDlg : public YDKWindow<YWSWindow>
{
public:
    explicit YSANotebookSettingsDlg(const YSA_NOTEBOOK_SERVICES& services);
    ~YSANotebookSettingsDlg() override;

    // False when the layout or the settings window is missing.
    bool IsBuilt() const { return m_bAdded; }
    YWSWindow* GetPanel() const { return m_pWindow; }

    void LoadSettings();
    void LoadDefaults();
    void SaveSettings();
    void ShowHelp();
    YSAWakeOnWrite* GetWakeOnWrite() const { return m_pWake.get(); }

    void OnEvent(YOSEvent* event) override;
    void OnWindowCheckChanged(YWSWindow* sender) override;
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;

    // Hands the command line to the notebook.
    void SendConnect(const std::wstring& commandLine);

private:
    class Wake;
    void _Build();
    void _SetBoxes(const YOSBOOL (&values)[YSA_NOTEBOOK_OPTION_COUNT]);

    YSA_NOTEBOOK_SERVICES m_services;
    YDKEventManager* m_pEvents = nullptr;
    YDKPtr<YWSWindow> m_systemWindow;
    YDKPtr<YWSWindow> m_boxes[YSA_NOTEBOOK_OPTION_COUNT];
    YDKPtr<YWSWindow> m_defaults;
    uint16_t m_nDefaultsId = 0xFFFF;
    YDKPtr<YOSEventSource> m_settingsSource;
    YDKPtr<YOSEventSource> m_deviceManagerSource;
    YDKPtr<YOSEventSource> m_captureSource;
    std::unique_ptr<YSAWakeOnWrite> m_pWake;
    YDKPtr<YOSApplication> m_notebook;
    bool m_bAdded = false;
};
