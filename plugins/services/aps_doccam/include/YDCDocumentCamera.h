// A document camera on the teacher's desk: one device object per camera in
// every process that loads the camera plug-in. Percent values are 0 to 100
// of a control's range.
#pragma once

#include <cstdint>

#include "YDKString.h"
#include "YOSGeometry.h"
#include "YOSIds.h"
#include "YOSInterface.h"

class YGSGraphics;
class YOSEventSource;
class YOSList;

// Events of a device (type YDC_EVENT_TYPE_CAMERA, group 1); the payload is
// the event's data word.
constexpr uint32_t YDC_CAMERA_EVENT_GROUP = 1;
constexpr uint32_t YDC_CAMERA_CLOSED = 1;       // payload 1
constexpr uint32_t YDC_CAMERA_FRAME = 2;        // payload 2: redraw
constexpr uint32_t YDC_CAMERA_BUTTON = 3;       // payload 3 or 2
constexpr uint32_t YDC_CAMERA_SIZE_CHANGED = 4; // payload 32
// Between the processes that share a camera, on its message object: a
// client asks for the camera, the bus host has let it go.
constexpr uint32_t YDC_CAMERA_OPEN_REQUEST = 5;
constexpr uint32_t YDC_CAMERA_RELEASED = 6;
// Payloads of YDC_CAMERA_BUTTON.
constexpr uint32_t YDC_BUTTON_FREEZE = 3;
constexpr uint32_t YDC_BUTTON_ROTATE = 2;

// Events of the camera manager (type YDC_EVENT_TYPE_CAMERA, group 0), the
// device as the event's data.
constexpr uint32_t YDC_MANAGER_EVENT_GROUP = 0;
constexpr uint32_t YDC_CAMERA_ADDED = 0;
constexpr uint32_t YDC_CAMERA_REMOVED = 1;

class YDCDocumentCameraDevice : public YOSInterface
{
public:
    virtual YOSBOOL IsStreaming() = 0;
    virtual YOSBOOL Open() = 0;
    virtual YOSBOOL Close() = 0;
    virtual YDKString GetDevicePath() = 0;
    virtual YOSBOOL SetDevicePath(const wchar_t* path) = 0;
    virtual uint32_t GetProductId() = 0;
    virtual YOSBOOL QueryReserved() = 0;
    virtual YOSSIZE GetFrameSize() = 0;
    virtual YOSBOOL SetResolution(YOSSIZE size) = 0;
    virtual YOSBOOL Draw(YGSGraphics* graphics) = 0;
    virtual YOSBOOL SetBrightness(float percent, YOSBOOL useDefault) = 0;
    virtual float GetBrightness() = 0;
    virtual YOSBOOL SetContrast(float percent, YOSBOOL useDefault) = 0;
    virtual float GetContrast() = 0;
    virtual YOSBOOL SetHue(float percent) = 0;
    virtual float GetHue() = 0;
    virtual YOSBOOL SetSaturation(float percent) = 0;
    virtual float GetSaturation() = 0;
    virtual YOSBOOL SetSharpness(float percent) = 0;
    virtual float GetSharpness() = 0;
    virtual YOSBOOL SetGamma(float percent) = 0;
    virtual float GetGamma() = 0;
    virtual YOSBOOL SetSpareLevel(float value) = 0;
    virtual float GetSpareLevel() = 0;
    virtual YOSBOOL SetWhiteBalance(float percent) = 0;
    virtual float GetWhiteBalance() = 0;
    virtual YOSBOOL SetBacklightCompensation(float percent) = 0;
    virtual float GetBacklightCompensation() = 0;
    virtual YOSBOOL SetGain(float percent) = 0;
    virtual float GetGain() = 0;
    virtual YOSBOOL SetDisabledLevel(float percent) = 0;
    virtual float GetDisabledLevel() = 0;
    virtual YOSBOOL SetFocus(float percent) = 0;
    virtual float GetFocus() = 0;
    virtual YOSBOOL SetLight(YOSBOOL on) = 0;
    virtual YOSBOOL GetStatusFlag2() = 0;
    virtual YOSBOOL SetStatusFlag0() = 0;
    virtual YOSBOOL GetStatusFlag0() = 0;
    virtual YOSBOOL SendModeCommand(uint32_t mode) = 0;
    virtual YOSBOOL GetStatusFlag5() = 0;
    virtual YOSBOOL ResetPicture() = 0;
    virtual YOSBOOL AutoFocus() = 0;
    virtual YOSBOOL AutoTune() = 0;
    // Degrees, kept between 0 and 359.
    virtual YOSBOOL SetRotation(int32_t degrees) = 0;
    virtual YOSBOOL SetFreeze(YOSBOOL frozen) = 0;
    virtual YOSBOOL GetEventSource(YOSEventSource** out) = 0;
    virtual YOSBOOL ClearStreaming() = 0;
};

// The document cameras connected to this machine, one device each, found at
// start and followed as they come and go.
class YDCDocumentCameraManager : public YOSInterface
{
public:
    // A new list of every device; the flags are not read.
    virtual YOSBOOL GetDevices(YOSList** out, uint32_t flags) = 0;
    virtual YOSBOOL GetEventCaster(YOSEventSource** out) = 0;
    virtual YOSBOOL Start() = 0;
    virtual YOSBOOL Stop() = 0;
};
