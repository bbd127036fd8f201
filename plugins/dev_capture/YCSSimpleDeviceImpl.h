// A simple device: one physical capture product, owned by its device class,
// with its own copy of a mounting style from which it computes the mapping
// every point of the device goes through. Its record lives under "Simple",
// keyed with the ProductID first.
#pragma once

#include "YCSDeviceCoreImpl.h"

class YCSSimpleDeviceImpl final : public YCSDeviceBase<YCSSimpleDevice>
{
public:
    // A new device of the class, registered with the manager; null when the
    // class has no default mounting style with a surface shape (logged).
    static YCSSimpleDeviceImpl* Create(const wchar_t* name, const wchar_t* description, YCSDeviceClass* deviceClass,
                                       uint32_t deviceId, uint32_t netId, uint32_t flags);

    YOSBOOL SetShape(YOSShape* shape) override;
    void Draw(YGSGraphics* graphics, uint32_t value) override;
    YOSBOOL SetMountingStyle(YCSMountingStyle* style) override;
    YOSBOOL GetMountingStyle(YCSMountingStyle** out) override;

    void SaveRecord(YDKRegistryKey& record) override;
    void LoadRecord(YDKRegistryKey& record) override;
    bool HasSelectableShape() override;

    // A copy of the mapping (null without one), for tests and drawing.
    YDKPtr<YOSTransform> GetMapping();

private:
    YCSSimpleDeviceImpl(const wchar_t* name, const wchar_t* description, YCSDeviceClass* deviceClass,
                        YCSMountingStyle* style, uint32_t deviceId, uint32_t netId, uint32_t flags);
    ~YCSSimpleDeviceImpl() override = default;
    bool _HasSelectableStyle();
    void _ComputeMapping();

    YDKPtr<YCSMountingStyle> m_oStyle;
    // The style as this device last wrote it to its record, under the device
    // lock: every change event saves, and rewriting an unchanged style folder
    // costs a disk sync per value on the event thread.
    YDKPtr<YCSMountingStyle> m_oRecordedStyle;
};
