// The capture device system's module: registers the event types, makes the
// managers and factories and registers them with the root (the factories
// only in the process that hosts the message bus), and takes everything back
// at shutdown.
#pragma once

#include "YDKModule.h"

class YCSDeviceSettingsWindow;

// The module-wide values of the capture device system: its event types,
// managers and factories, made without registering them (the module
// registers them); false when a core service was missing. Released again,
// devices first, by YCSReleaseCaptureSystem.
bool YCSCreateCaptureSystem(bool owner);
void YCSReleaseCaptureSystem();

class YOSModuleDeviceImpl final : public YOSModuleImpl
{
public:
    explicit YOSModuleDeviceImpl(YOSRoot* root);

    YOSBOOL Shutdown() override;
    YOSBOOL OnServiceStart() override;
    YOSBOOL OnServiceStop() override;

    bool IsOwner() const { return m_bOwner; }

protected:
    YOSBOOL CreateServices() override;

private:
    // Unregisters and releases what was made, in the order it was made.
    void _TakeBack();
    void _OpenSettingsPage();
    void _CloseSettingsPage();
    static YOSBOOL _DeleteSettingsPage(void* module);

    const bool m_bOwner;
    // The "Devices" page, where this process has a settings window, from
    // service start to service stop; the kit's event-manager messages are
    // registered meanwhile where there is a window system.
    YCSDeviceSettingsWindow* m_pSettingsPage = nullptr;
    bool m_bMessages = false;
};
