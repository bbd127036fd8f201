/*
 * Ties the client manager's life to the module's services and hands out clients and requests
 * through a factory. Service start publishes a fresh manager and starts its worker; service stop
 * and shutdown withdraw it and join that worker. Both steps go through one helper, since Start and
 * Stop must not overlap.
 */
#include "YNSNetworkIOModule.h"

#include "YNSNetworkClientImpl.h"
#include "YNSNetworkClientManagerImpl.h"

namespace
{
YOSBOOL YNSStartManager(void*)
{
    YDKPtr<YNSNetworkClientManagerImpl> manager;
    manager.Attach(new YNSNetworkClientManagerImpl());
    // A manager still stored from an earlier start is stopped, not just
    // dropped with its worker running.
    YDKPtr<YNSNetworkClientManagerImpl> previous = YNSExchangeClientManager(nullptr);
    if (!previous.IsNull())
        previous->Stop();
    previous.Release();
    // Published only once the old worker has ended, so two managers never serve new transfers at
    // once. Until Start returns, AddRequest may still answer false.
    YNSExchangeClientManager(manager);
    manager->Start();
    return 1;
}

YOSBOOL YNSStopManager(void*)
{
    // Emptying the slot first means a listener called while Stop fails the remaining transfers
    // gets null from YNSGetClientManager. A second call finds null and does nothing.
    YDKPtr<YNSNetworkClientManagerImpl> manager = YNSExchangeClientManager(nullptr);
    if (!manager.IsNull())
        manager->Stop();
    return 1;
}

// The module's work on the GTK main thread, whichever thread runs the
// service manager; at once where no main loop runs.
void YNSRunOnMainThread(YOSMainThreadFn function)
{
    if (!g_oSystem.IsNull())
        g_oSystem->RunOnMainThread(function, nullptr);
    else
        function(nullptr);
}
} // namespace

YOSBOOL YNSNetworkIOFactoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YNSNetworkIOFactory>(this, id, out);
}

YOSBOOL YNSNetworkIOFactoryImpl::CreateClient(const wchar_t* url, YNSNetworkClient** out)
{
    // A URL the client cannot accept still yields an object and 1.
    if (out == nullptr)
        return 0;
    *out = new YNSNetworkClientImpl(url);
    return 1;
}

YOSBOOL YNSNetworkIOFactoryImpl::CreateRequest(YNSNetworkRequest** out)
{
    if (out == nullptr)
        return 0;
    *out = new YNSNetworkRequestImpl();
    return 1;
}

YNSNetworkIOModule::YNSNetworkIOModule(YOSRoot* root)
    : YOSModuleImpl(root, {L"Network IO", L"This module provides basic FTP and HTTP client and server capability.",
                           nullptr, 0, 0, {}, {}, {IID_YNSNetworkIOFactory}})
{
}

YOSBOOL YNSNetworkIOModule::CreateServices()
{
    // Clients read this type number when they cast, so it comes before the factory that creates
    // them.
    YNSRegisterNetworkEventType();
    return RegisterService(IID_YNSNetworkIOFactory, new YNSNetworkIOFactoryImpl());
}

YOSBOOL YNSNetworkIOModule::Shutdown()
{
    // Repeats OnServiceStop's work harmlessly, and covers a shutdown without it.
    YNSRunOnMainThread(&YNSStopManager);
    return YOSModuleImpl::Shutdown();
}

YOSBOOL YNSNetworkIOModule::OnServiceStart()
{
    YNSRunOnMainThread(&YNSStartManager);
    return YOSModuleImpl::OnServiceStart();
}

YOSBOOL YNSNetworkIOModule::OnServiceStop()
{
    YNSRunOnMainThread(&YNSStopManager);
    return YOSModuleImpl::OnServiceStop();
}
