// The capture bar's settings dialog: its firmware versions, the test of the
// infrared and ultrasound conditions around it, and, for a bar with ink
// memory, how full the memory is with a button that clears it. Modal over
// the window it is asked from; it closes by itself when the bar goes.
//
// GTK thread only. The bar's events (posted on its device thread) reach it
// through its kit event manager.
#pragma once

#include <cstdint>

#include "YDKPtr.h"
#include "YDKWindow.h"

class YCSEnvironmentalTest;
class YCSLocalStorage;
class YDKEventManager;

constexpr wchar_t YCS_SETTINGS_LAYOUT[] = L"LAYOUT_DEVICE_SETTINGS";
constexpr wchar_t YCS_SETTINGS_STORAGE_LAYOUT[] = L"LAYOUT_DEVICE_SETTINGS_WITH_LOCAL_STORAGE";
// A result above this (or none, -1) shows as failed.
constexpr int32_t YCS_ENVIRONMENT_PASS_LIMIT = 65;

// The capture device plug-in has a class of this name too (its Devices
// page): this one lives in a namespace of its own where both are linked.
namespace ybsbar
{
// A version word as the dialog shows it: "%d.%02d" of bits 8-15 and 0-7.
void YCSFormatVersion(uint32_t word, wchar_t* text, size_t size);

class YCSDeviceSettingsWindow final : public YDKWindow<YWSWindow>
{
public:
    // The storage is null for a bar without ink memory.
    YCSDeviceSettingsWindow(YCSEnvironmentalTest* test, YCSLocalStorage* storage, uint32_t dspVersion,
                            uint32_t pmVersion, uint32_t scratchpadVersion);
    ~YCSDeviceSettingsWindow() override;

    // 1 for OK; 2 when cancelled, when the bar went, or when its layout,
    // texts or controls are missing.
    uint32_t Run(YWSWindow* parent);

    // The dialog shown now, for tests; null when none.
    static YCSDeviceSettingsWindow* Running() { return s_running; }
    YWSWindow* GetDialog() const { return m_pWindow; }
    YWSWindow* GetControl(const wchar_t* name) const;
    const wchar_t* GetLayout() const;
    // Its end was asked for.
    bool IsEnded() const { return m_bEnded; }

protected:
    void OnEvent(YOSEvent* event) override;
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;

private:
    bool _Build();
    void _Analyze();
    void _Clear();
    void _End(uint32_t result);

    static YCSDeviceSettingsWindow* s_running;
    YDKPtr<YCSEnvironmentalTest> m_test;
    YDKPtr<YCSLocalStorage> m_storage;
    uint32_t m_versions[3];
    YDKEventManager* m_pEvents = nullptr;
    YDKPtr<YOSEventSource> m_source;
    uint32_t m_nTestType = 0;
    uint32_t m_nClosedType = 0;
    uint16_t m_nAnalyzeId = 0xFFFF;
    uint16_t m_nClearId = 0xFFFF;
    YDKPtr<YWSWindow> m_infrared;
    YDKPtr<YWSWindow> m_ultrasound;
    YDKPtr<YWSWindow> m_analyze;
    YDKPtr<YWSWindow> m_analysis;
    YDKPtr<YWSWindow> m_dsp;
    YDKPtr<YWSWindow> m_pm;
    YDKPtr<YWSWindow> m_scratchpad;
    YDKPtr<YWSWindow> m_ok;
    YDKPtr<YWSWindow> m_memory;
    YDKPtr<YWSWindow> m_clear;
    bool m_bEnded = false;
};
} // namespace ybsbar

using ybsbar::YCSDeviceSettingsWindow;
using ybsbar::YCSFormatVersion;
