// The eyedropper: a borderless window that, while picking, covers every
// screen with a snapshot taken as picking starts, samples the snapshot's
// pixel under the pointer (never the live screen) and shows it in a small
// swatch beside the pointer. A primary-button release takes the colour; any
// other button, the cancel key or message 1 gives up. Its listeners hear
// YSA_EVENT_TYPE_COLOR_PICKER events: started, then picked or cancelled,
// each end once.
//
// GTK thread only, except the reference count.
#pragma once

#include <atomic>
#include <cstdint>

#include "YDKPtr.h"
#include "YDKWindow.h"
#include "YOSEvents.h"
#include "YOSGeometry.h"

class YGSBitmapImage;
class YGSGraphics;

// Event codes (group 0 of the picker's event type).
constexpr uint32_t YSA_COLOR_PICKER_CANCELLED = 0;
constexpr uint32_t YSA_COLOR_PICKER_STARTED = 1;
constexpr uint32_t YSA_COLOR_PICKER_PICKED = 2;
// Window messages (YWSWindowSystem::PostMessage to GetWindow, flags 3).
constexpr uint16_t YSA_MSG_START_PICKING = 0;
constexpr uint16_t YSA_MSG_STOP_PICKING = 1;
// The cursor's hot spot: the dropper's tip.
constexpr float YSA_COLOR_PICKER_HOT_X = 2.0f;
constexpr float YSA_COLOR_PICKER_HOT_Y = 17.0f;

class YSAColorPickerWindow final : public YDKWindow<YWSWindow>, public YOSEventCaster
{
public:
    YSAColorPickerWindow();

    int32_t Retain() override;
    int32_t Release() override;
    // Answers only the event caster's id.
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL AddListener(YOSEventListener* listener) override;
    YOSBOOL RemoveListener(YOSEventListener* listener) override;
    YOSBOOL HasListener(YOSEventListener* listener) override;

    // The window (not retained); null without a display.
    YWSWindow* GetWindow() const { return m_pWindow; }
    // The last sampled colour, 0xAARRGGBB.
    uint32_t GetColor() const { return m_nColor; }
    bool IsActive() const { return m_bActive; }
    // The swatch in window coordinates (all 0 before the first sample).
    const YOSRECT& GetSwatch() const { return m_swatch; }

    void StartPicking();
    void EndPicking(bool cancelled);

    void OnWindowActiveChanged(YWSWindow* window) override;
    void OnWindowClose(YWSWindow* window, uint8_t* answer) override;
    void OnWindowMouseMove(YWSWindow* window, uint8_t button, float x, float y, int32_t, int32_t, int32_t, int32_t,
                           uint32_t) override;
    void OnWindowMouseUp(YWSWindow* window, uint8_t button, float x, float y, int32_t, int32_t, int32_t, int32_t,
                         uint32_t) override;
    void OnWindowKeyDown(YWSWindow* window, uint8_t key) override;
    void OnWindowDraw(YWSWindow* window, YGSGraphics* graphics, int32_t left, int32_t top, int32_t right,
                      int32_t bottom) override;
    void OnWindowCommand(YWSWindow* window, uint16_t id) override;

private:
    ~YSAColorPickerWindow() override;

    bool _Mine(YWSWindow* window) const;
    void _TrackPoint(float x, float y);
    void _SampleColor(float x, float y);
    void _Post(uint32_t code);

    std::atomic<int32_t> m_nRefCount{1};
    YDKPtr<YOSEventCasterControl> m_caster;
    YDKPtr<YGSBitmapImage> m_snapshot;
    YOSRECT m_swatch{0, 0, 0, 0};
    YDKPtr<YGSGraphics> m_sampler;
    bool m_bActive = false;
    uint32_t m_nColor = 0;
    // The desktop's top-left corner on the screen while picking.
    float m_originX = 0, m_originY = 0;
};
