// A capture device that answers nothing: every operation false, 0 or empty,
// every setter ignored. A test's device derives from it and scripts only
// what its case needs.
#pragma once

#include "YorelCounted.h"
#include "ycs/YCSDevices.h"

namespace yoreldouble
{
// Left open for derivation: a test overrides just the calls its case needs and inherits the rest.
// Counted supplies the count, which starts at 1 for whoever creates the device.
class Device : public Counted<YCSDevice>
{
public:
    YOSBOOL GetName(YOSString**) override { return 0; }
    // The name is dropped, so GetName still answers false after a SetName.
    void SetName(const wchar_t*) override {}
    YOSBOOL GetDescription(YOSString**) override { return 0; }
    void SetDescription(const wchar_t*) override {}
    uint32_t GetFlags() override { return 0; }
    YOSBOOL ModifyFlags(uint32_t, uint32_t) override { return 0; }
    YOSBOOL GetOwner(YCSDeviceClass**) override { return 0; }
    uint32_t GetInstanceNumber() override { return 0; }
    uint32_t GetDeviceID() override { return 0; }
    uint32_t GetNetID() override { return 0; }
    YOSBOOL Disconnect() override { return 0; }
    YOSBOOL Connect(YOSInterface*) override { return 0; }
    YOSBOOL IsConnected() override { return 0; }
    // The one call here that writes its out slot, setting it to null when there is one. The other
    // getters leave theirs untouched, so a caller has to initialise the variable or test the
    // answer before reading it.
    YOSBOOL QueryHardwareInterface(const YOSIID&, void** out) override
    {
        if (out != nullptr)
            *out = nullptr;
        return 0;
    }
    // Refuses instead of pretending to store: a shape given here cannot be read back through
    // GetShape.
    YOSBOOL SetShape(YOSShape*) override { return 0; }
    YOSBOOL GetShape(YOSShape**) override { return 0; }
    YOSBOOL HasParent() override { return 0; }
    YOSBOOL GetParent(YCSDevice**) override { return 0; }
    YOSBOOL SetParent(YCSDevice*, uint32_t, YOSTransform*) override { return 0; }
    uint32_t GetRelationship() override { return 0; }
    YOSBOOL SetRelationship(uint32_t) override { return 0; }
    YOSBOOL GetPlacement(YOSTransform**) override { return 0; }
    YOSBOOL SetPlacement(YOSTransform*) override { return 0; }
    YOSBOOL HasChildren() override { return 0; }
    YOSBOOL GetChildren(YOSArray**) override { return 0; }
    void Draw(YGSGraphics*, uint32_t) override {}
    YOSBOOL GetEventSource(YOSEventSource**) override { return 0; }
};
} // namespace yoreldouble
