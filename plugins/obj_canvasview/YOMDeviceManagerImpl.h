// The device manager service: whether a capture device is held by a
// document manager of any process, from the message manager's table.
#pragma once

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YOMObjectView.h"

class YOMDeviceManagerImpl final : public YDKCounted<YOMDeviceManager>
{
public:
    YOMDeviceManagerImpl();
    ~YOMDeviceManagerImpl() override;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL GetDeviceInfo(YCSDevice* device) override;
    YOSBOOL GetEventSource(YOSEventSource** out) override;

    // YOM_DEVICE_MANAGER_EVENT_TABLE on the source.
    void PostTableChanged();

private:
    YDKPtr<YOSEventSource> m_source;
};
