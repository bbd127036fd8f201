/*
 * Makes the byte-stream device source and the connection manager, registers them as services, and
 * passes start, stop and shutdown on to the source. CreateServices has to come first: until it has
 * made the source, starting and stopping return false. The module keeps its own pointer to the
 * source beside the registered service, but none to the connection manager.
 */
#include "YBSByteSourceModule.h"

#include "YBSConnectionManagerImpl.h"
#include "YBSDeviceSourceImpl.h"
#include "ycs/YCSDevices.h"
#include "YDKFacilities.h"

YBSByteSourceModule::YBSByteSourceModule(YOSRoot* root)
    : YOSModuleImpl(root, {L"Byte Stream Device Source", L"This module contains the byte stream device source.", nullptr,
                           0, YDK_FACILITY_DEVICE_SYSTEM | (YDK_FACILITY_DEVICE_SYSTEM << YDK_FACILITY_OPTIONAL_SHIFT),
                           {}, {}, {IID_YBSDeviceSource, IID_YBSConnectionManager}})
{
}

YOSBOOL YBSByteSourceModule::MergeInterfaces(YOSList* ids, int32_t flag)
{
    if (ids != nullptr)
        for (const YOSIID* id : {&IID_YBSConnection, &IID_YBSProtocolFactory, &IID_YBSHubProtocolFactory,
                                 &IID_YBSVoteProtocolFactory, &IID_YBSTesselProtocolFactory})
            YDKAddIdToList(ids, *id);
    YOSModuleImpl::MergeInterfaces(ids, flag);
    return 1;
}

YOSBOOL YBSByteSourceModule::CreateServices()
{
    if (g_oEventFactory.IsNull())
        return 0;
    m_nCaptureType = g_oEventFactory->RegisterEventType(&YCS_EVENT_TYPE_DEVICE);
    m_nVoteType = g_oEventFactory->RegisterEventType(&YBS_EVENT_TYPE_VOTE);
    m_nTabletType = g_oEventFactory->RegisterEventType(&YBS_EVENT_TYPE_TABLET);
    m_nHubType = g_oEventFactory->RegisterEventType(&YHD_EVENT_TYPE);
    // Needed before the manager is made below, which takes this number by value in its
    // constructor.
    m_nConnectionType = g_oEventFactory->RegisterEventType(&YBS_EVENT_TYPE_CONNECTION);

    m_source.Attach(new YBSDeviceSourceImpl());
    // Attach took over the first reference; this second one goes with the pointer passed to
    // RegisterService.
    m_source->Retain();
    // A failed registration fails the initialisation, which takes back
    // whatever was registered.
    return RegisterService(IID_YBSDeviceSource, static_cast<YBSDeviceSource*>(m_source.Get())) &&
           RegisterService(IID_YBSConnectionManager, new YBSConnectionManagerImpl(m_nConnectionType));
}

YOSBOOL YBSByteSourceModule::OnServiceStart()
{
    return !m_source.IsNull() && m_source->OnServiceStart();
}

YOSBOOL YBSByteSourceModule::OnServiceStop()
{
    return !m_source.IsNull() && m_source->OnServiceStop();
}

YOSBOOL YBSByteSourceModule::Shutdown()
{
    // The result is ignored: a source whose thread has already stopped returns false here.
    if (!m_source.IsNull())
        m_source->OnServiceStop();
    m_source.Release();
    return YOSModuleImpl::Shutdown();
}
