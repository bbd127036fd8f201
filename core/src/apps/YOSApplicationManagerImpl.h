#pragma once

#include "YOSApplication.h"
#include "YOSCoreGlobals.h"

class YOSApplicationManagerImpl final : public YOSApplicationManager
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    // Registers the manager's event type, adds its service callback and reads the application archives.
    void Setup();
    void Shutdown();
};
