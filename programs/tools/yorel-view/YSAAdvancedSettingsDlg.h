// The camera's picture settings, docked under the viewer's toolbar: two
// sliders set the brightness and contrast as percentages, a button returns
// both to the camera's defaults. Made once without a camera only to learn
// its size. GTK thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "YDKPtr.h"
#include "YDKWindow.h"

class YDCDocumentCameraDevice;
class YWSSliderWindow;

class YSAAdvancedSettingsDlg final : public YDKWindow<YWSWindow>
{
public:
    // The camera may be null.
    YSAAdvancedSettingsDlg(YWSWindow* parent, YDCDocumentCameraDevice* camera);
    ~YSAAdvancedSettingsDlg() override;

    int32_t Retain();
    int32_t Release();

    YWSWindow* GetWindow() const { return m_pWindow; }
    YWSSliderWindow* GetBrightnessSlider() const { return m_pBrightness; }
    YWSSliderWindow* GetContrastSlider() const { return m_pContrast; }
    uint16_t GetDefaultButtonId() const { return m_nDefaultButton; }
    // The panel's layout size.
    bool GetLayoutSize(float* width, float* height);

    void OnSliderMoved(YWSWindow* slider, int32_t position) { OnSliderChanged(slider, position); }
    void OnSliderChanged(YWSWindow* slider, int32_t position);
    void OnButton(uint16_t id);

    void OnWindowPositionChanging(YWSWindow* window, int32_t position) override { OnSliderMoved(window, position); }
    void OnWindowPositionChanged(YWSWindow* window, int32_t position) override { OnSliderChanged(window, position); }
    void OnWindowCommand(YWSWindow* window, uint16_t id) override;

private:
    YWSSliderWindow* _Slider(const wchar_t* name);
    void _MoveSlider(YWSSliderWindow* slider, float percent);

    std::atomic<int32_t> m_nRefCount{1};
    YDKPtr<YDCDocumentCameraDevice> m_camera;
    YWSSliderWindow* m_pBrightness = nullptr;
    YWSSliderWindow* m_pContrast = nullptr;
    uint16_t m_nDefaultButton = 0xFFFF;
    uint16_t m_nDefaultButtonWindow = 0xFFFF;
    uint8_t m_bUpdating = 0;
};
