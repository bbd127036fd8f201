// The module "HID Connection": the HID device list with its hot-plug thread,
// and four HID connections offered to the byte-stream device source.
#pragma once

#include "YBSConnectionModule.h"
#include "YDKPtr.h"

class YBSHIDDeviceManagerCommonImpl;

class YBSHIDConnectionModule final : public YBSConnectionModule
{
public:
    explicit YBSHIDConnectionModule(YOSRoot* root);
    YOSBOOL Shutdown() override;

protected:
    YOSBOOL CreateServices() override;

private:
    YDKPtr<YBSHIDDeviceManagerCommonImpl> m_devices;
};
