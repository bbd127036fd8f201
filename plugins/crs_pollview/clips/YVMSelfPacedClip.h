// The self-paced test's clip: a large Start/Stop control over the state
// text. It shows "YM_VOTE_QUESTION_MODE" ("START": Start, "POLLING": Stop),
// takes presses only while "YM_VOTE_DEVICE_CONNECTED" is "TRUE", and
// reports a press by setting "YM_QUESTION_CHANGE_MODE" to the mode it asks
// for ("POLLING" to start, "START" to stop). "YM_ENABLED" "FALSE" (the test
// is over) greys the control and ignores presses.
#pragma once

#include "YOSGeometry.h"
#include "YVMNativeClip.h"

class YVMSelfPacedClipPlayer final : public YVMClipPlayer
{
public:
    YVMSelfPacedClipPlayer();
    YOSBOOL Draw(YGSGraphics* graphics) override;
    void OnMouseDown(uint32_t button, float x, float y) override;
    // The control, in player coordinates.
    YOSRECT ControlRect() const;
    bool IsPolling() const { return Property(L"YM_VOTE_QUESTION_MODE") == L"POLLING"; }
    bool IsOver() const { return Property(L"YM_ENABLED") == L"FALSE"; }
    bool IsConnected() const { return Property(L"YM_VOTE_DEVICE_CONNECTED") == L"TRUE"; }
};

// The colours the control is drawn in: Start green, Stop red, grey without a device.
constexpr uint32_t YVM_SELF_PACED_START_COLOR = 0xFF2E9E44;
constexpr uint32_t YVM_SELF_PACED_STOP_COLOR = 0xFFC62828;
constexpr uint32_t YVM_SELF_PACED_IDLE_COLOR = 0xFF9E9E9E;
