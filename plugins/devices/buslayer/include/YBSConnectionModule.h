// The module of a connection plug-in: its four connections for the device
// source, its enable flag, and the id the device source's loader looks for.
#pragma once

#include <atomic>

#include "YBSConnectionImpl.h"
#include "YDKModule.h"

class YBSConnectionModule : public YOSModuleImpl
{
public:
    YBSConnectionModule(YOSRoot* root, const wchar_t* name, const wchar_t* description);

    YOSBOOL HasInterface(const YOSIID& id) override;
    // Hands the connections back; a plug-in that overrides it calls this one
    // last.
    YOSBOOL Shutdown() override;

    YBSConnectionSet& Connections() { return m_connections; }

protected:
    // Four connections made by `make(&enabled)`.
    template <class Make> bool _OfferConnections(Make make)
    {
        return m_connections.Start(4, [&] { return make(&m_enabled); });
    }

private:
    std::atomic<bool> m_enabled{true};
    YBSConnectionSet m_connections{&m_enabled};
};
