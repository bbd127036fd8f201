// The module "USB Connection": four USB connections offered to the
// byte-stream device source.
#pragma once

#include <atomic>

#include "YBSConnectionImpl.h"
#include "YDKModule.h"
#include "YDKPtr.h"

class YOSStringTable;

class YBSUSBConnectionModule final : public YOSModuleImpl
{
public:
    explicit YBSUSBConnectionModule(YOSRoot* root);

    // The device source's loader looks for connection plug-ins by this.
    YOSBOOL HasInterface(const YOSIID& id) override;
    YOSBOOL Shutdown() override;

    YBSConnectionSet& Connections() { return m_connections; }

protected:
    YOSBOOL CreateServices() override;

private:
    std::atomic<bool> m_enabled{true};
    YBSConnectionSet m_connections{&m_enabled};
    YDKPtr<YOSStringTable> m_strings;
};
