// The "Devices" page of the system window's settings: for every connected
// capture device the mounting style and the surface size (a size of the
// style, or one typed or measured with the pen), the package's defaults,
// the device's own settings dialog, the ink of the styluses, and boards
// combined into one extended surface or split again. What the user chooses
// is kept per listed device and reaches the devices only when the settings
// window applies it (OK, Apply); Cancel shows the devices' own values again.
// The page follows the device manager: devices that connect, disconnect or
// change while it exists appear, leave and refresh at once.
//
// Threads: made, used and destroyed on the GTK thread. Device events come
// through the page's kit event manager, which hands them over there; the
// page never calls a window from a device's thread.
#pragma once

#include <map>
#include <vector>

#include "YCSDeviceData.h"
#include "YDKPtr.h"
#include "YDKWindow.h"

class YDKEventManager;

constexpr wchar_t YCS_DEVICE_SETTINGS_LAYOUT[] = L"LAYOUT_DEVICE_SETTINGS";
constexpr wchar_t YCS_DEVICE_SETTINGS_HELP_TOPIC[] = L"Customizing/Ink Capture Settings/Ink Capture Settings.htm";

class YCSDeviceSettingsWindow final : public YDKWindow<YWSWindow>
{
public:
    // Places itself in the process's settings window; without one, or
    // without its layout, it makes nothing (IsAdded answers false).
    YCSDeviceSettingsWindow();
    ~YCSDeviceSettingsWindow() override;
    YCSDeviceSettingsWindow(const YCSDeviceSettingsWindow&) = delete;
    YCSDeviceSettingsWindow& operator=(const YCSDeviceSettingsWindow&) = delete;

    bool IsAdded() const { return m_bAdded; }
    YWSWindow* GetPanel() const { return m_pWindow; }
    YWSWindow* GetHost() const { return m_host; }
    // For tests: the devices listed, in the list's order, and the pending
    // record of the chosen one (null when none is chosen).
    std::vector<YDKPtr<YCSDevice>> GetListedDevices();
    const YCSDeviceData* GetShownRecord() { return _SelectedRecord(); }

    void OnEvent(YOSEvent* event) override;
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;
    void OnWindowListSelectionChanged(YWSWindow* sender) override;
    void OnWindowTextChanged(YWSWindow* sender) override;
    void OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t) override;

private:
    struct Listed
    {
        YDKPtr<YCSDevice> device;
        uint16_t item;
    };
    // A drop-down's item and the position in the list it was made from.
    struct Item
    {
        uint16_t id;
        uint32_t index;
    };

    void _Build();
    void _LookUpControls();

    // The device manager's side.
    void _OnDeviceEvent(YOSEvent* event);
    void _AddDevice(YCSDevice* device);
    void _RemoveDevice(YCSDevice* device);
    void _ReadAgain(YCSDevice* device);
    // The listed entry of the device (by its instance), or null.
    Listed* _Find(YCSDevice* device);
    Listed* _FindItem(uint16_t item);

    // What the page shows.
    void _Refresh(bool rewriteEdits);
    void _ShowNothing();
    void _FillStyles(const YCSDeviceData& record);
    void _FillSizes(const YCSDeviceData& record);
    void _ClearItems(YWSWindow* list, std::vector<Item>& items);
    void _SelectSize(const YCSDeviceData& record, bool rewriteEdits);
    void _SetExtendedSurfaceButton(const YCSDeviceData* record);
    void _WriteEdit(YWSWindow* edit, float inches);
    void _Redraw();

    // What the user does.
    void _ChooseSize();
    void _ChooseStyle();
    void _TypeSize();
    void _ApplyCustomSize(float width, float height);
    void _Measure();
    void _Defaults();
    void _DeviceSettings();
    void _Pens();
    void _CombineOrSplit();
    void _Combine();
    void _Split(YCSDevice* surface);
    // Commands 1 and 3 (apply) and 2 (discard).
    void _ApplyRecords(bool apply);
    void _ShowHelp();

    void _DrawRecord(YGSGraphics* graphics, const YCSDeviceData& record, YOSTransform* transform);
    void _DrawDisplay(YGSGraphics* graphics);
    void _MarkModified();
    // The selected device's item and pending record; YWS_ID_NONE and null
    // when none is selected.
    uint16_t _SelectedItem();
    YCSDeviceData* _SelectedRecord();
    static bool _Is(YWSWindow* sender, YWSWindow* control);

    YDKPtr<YWSWindow> m_host;
    YDKEventManager* m_pEvents = nullptr;
    YDKPtr<YOSEventSource> m_deviceSource;
    bool m_bAdded = false;

    YDKPtr<YWSWindow> m_devicesList;
    YDKPtr<YWSWindow> m_sizesList;
    YDKPtr<YWSWindow> m_widthEdit;
    YDKPtr<YWSWindow> m_heightEdit;
    YDKPtr<YWSWindow> m_widthUnit;
    YDKPtr<YWSWindow> m_heightUnit;
    YDKPtr<YWSWindow> m_stylesList;
    YDKPtr<YWSWindow> m_display;
    YDKPtr<YWSWindow> m_pensButton;
    YDKPtr<YWSWindow> m_settingsButton;
    YDKPtr<YWSWindow> m_defaultsButton;
    YDKPtr<YWSWindow> m_autoSizeButton;
    YDKPtr<YWSWindow> m_extendedButton;
    uint16_t m_nPensId = YWS_ID_NONE;
    uint16_t m_nSettingsId = YWS_ID_NONE;
    uint16_t m_nDefaultsId = YWS_ID_NONE;
    uint16_t m_nAutoSizeId = YWS_ID_NONE;
    uint16_t m_nExtendedId = YWS_ID_NONE;

    // The devices list in its order, and each item's pending record.
    std::vector<Listed> m_listed;
    std::map<uint16_t, YCSDeviceData> m_records;
    // The sizes list: its items with their shapes' positions in the style's
    // surface shapes, the shapes, the style they came from, the custom item.
    std::vector<Item> m_sizeItems;
    YDKPtr<YOSArray> m_sizeShapes;
    YDKPtr<YCSMountingStyle> m_sizesStyle;
    uint16_t m_nCustomItem = YWS_ID_NONE;
    // The user chose the custom item for the shown device: it stays chosen
    // while the typed size equals one of the list.
    bool m_bCustomChosen = false;
    std::vector<Item> m_styleItems;
    bool m_bRefreshing = false;
    // The item of the device shown last.
    uint16_t m_nShown = YWS_ID_NONE;
};
