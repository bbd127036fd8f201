// The module "Network IO": registers the network I/O factory and runs the
// process's client manager while the module's services run.
#pragma once

#include "YDKModule.h"
#include "YNSCounted.h"
#include "YNSNetworkIO.h"

// Makes clients and requests; no state of its own, any thread.
class YNSNetworkIOFactoryImpl final : public YNSCounted<YNSNetworkIOFactory>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL CreateClient(const wchar_t* url, YNSNetworkClient** out) override;
    YOSBOOL CreateRequest(YNSNetworkRequest** out) override;

};

class YNSNetworkIOModule final : public YOSModuleImpl
{
public:
    explicit YNSNetworkIOModule(YOSRoot* root);

    // Stops a manager the services left running, then the kit's shutdown.
    YOSBOOL Shutdown() override;
    // On the GTK main thread: a new manager replaces (stops and releases)
    // the one stored, and starts.
    YOSBOOL OnServiceStart() override;
    // On the GTK main thread: stops and releases the stored manager.
    YOSBOOL OnServiceStop() override;

protected:
    // Registers the client event type and the factory.
    YOSBOOL CreateServices() override;
};
